#include "engine/render/PrimitiveMesh.h"

#include <cmath>

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979f;

class MeshBuilder {
 public:
  explicit MeshBuilder(int segments) : segments_(segments) {}

  uint32_t Vertex(Vec3 position, Vec3 normal, Vec2 uv) {
    mesh_.positions.push_back(position);
    mesh_.normals.push_back(normal);
    mesh_.uvs.push_back(uv);
    return static_cast<uint32_t>(mesh_.positions.size() - 1);
  }

  // Adds a triangle facing the way its vertex normals point; one of no area is left out (the
  // pole rows of round shapes).
  void Triangle(uint32_t a, uint32_t b, uint32_t c) {
    const Vec3& pa = mesh_.positions[a];
    const Vec3 face = glm::cross(mesh_.positions[b] - pa, mesh_.positions[c] - pa);
    if (glm::dot(face, face) < 1e-12f)
      return;
    const Vec3 normal = mesh_.normals[a] + mesh_.normals[b] + mesh_.normals[c];
    if (glm::dot(face, normal) < 0)
      std::swap(b, c);
    mesh_.indices.insert(mesh_.indices.end(), {a, b, c});
  }

  void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    Triangle(a, b, c);
    Triangle(a, c, d);
  }

  // A unit square facing `normal`, centred at `centre`, with `up` as the picture's up.
  void Face(Vec3 centre, Vec3 normal, Vec3 up) {
    // Seen from outside (looking along -normal), the right hand is up × (-normal).
    const Vec3 right = glm::cross(up, -normal);
    const uint32_t first = Vertex(centre - right * 0.5f - up * 0.5f, normal, {0, 0});
    Vertex(centre + right * 0.5f - up * 0.5f, normal, {1, 0});
    Vertex(centre + right * 0.5f + up * 0.5f, normal, {1, 1});
    Vertex(centre - right * 0.5f + up * 0.5f, normal, {0, 1});
    Quad(first, first + 1, first + 2, first + 3);
  }

  // Rows of vertices around the Y axis, joined row to row. Each row is (y, radius, normal
  // tilt): the normal of a row points outward, raised by the tilt angle toward +Y.
  struct Row {
    float y;
    float radius;
    float tilt;
  };
  void Revolve(const std::vector<Row>& rows, float yMin, float yMax) {
    const uint32_t first = static_cast<uint32_t>(mesh_.positions.size());
    const uint32_t stride = static_cast<uint32_t>(segments_) + 1;
    for (const Row& row : rows) {
      for (int j = 0; j <= segments_; ++j) {
        const float phi = 2 * kPi * static_cast<float>(j) / static_cast<float>(segments_);
        const Vec3 around(std::sin(phi), 0, std::cos(phi));
        const Vec3 normal = around * std::cos(row.tilt) + kUp * std::sin(row.tilt);
        const float u = 1 - static_cast<float>(j) / static_cast<float>(segments_);
        const float v = (row.y - yMin) / (yMax - yMin);
        Vertex(around * row.radius + kUp * row.y, glm::normalize(normal), {u, v});
      }
    }
    for (uint32_t r = 0; r + 1 < rows.size(); ++r) {
      for (uint32_t j = 0; j < static_cast<uint32_t>(segments_); ++j) {
        const uint32_t a = first + r * stride + j;
        const uint32_t b = a + stride;
        Quad(a, b, b + 1, a + 1);
      }
    }
  }

  // A flat disc at height y facing up (+1) or down (-1).
  void Cap(float y, float radius, float facing) {
    const Vec3 normal = kUp * facing;
    const uint32_t centre = Vertex(kUp * y, normal, {0.5f, 0.5f});
    for (int j = 0; j <= segments_; ++j) {
      const float phi = 2 * kPi * static_cast<float>(j) / static_cast<float>(segments_);
      const Vec3 around(std::sin(phi), 0, std::cos(phi));
      Vertex(around * radius + kUp * y, normal, {0.5f + around.x * 0.5f, 0.5f + around.z * 0.5f});
    }
    for (uint32_t j = 0; j < static_cast<uint32_t>(segments_); ++j) {
      Triangle(centre, centre + 1 + j, centre + 2 + j);
    }
  }

  MeshData Take() { return std::move(mesh_); }

 private:
  int segments_;
  MeshData mesh_;
};

// Rows of a half sphere of radius 0.5 whose equator sits at `equatorY`; `upper` runs from the
// pole down to the equator, otherwise from the equator down to the pole.
std::vector<MeshBuilder::Row> HemisphereRows(float equatorY, bool upper, int rings) {
  std::vector<MeshBuilder::Row> rows;
  const int half = rings / 2;
  for (int i = 0; i <= half; ++i) {
    const float fromPole = 0.5f * kPi * static_cast<float>(upper ? i : half - i) / half;
    const float tilt = (upper ? 1.0f : -1.0f) * (0.5f * kPi - fromPole);
    rows.push_back({equatorY + 0.5f * std::sin(tilt), 0.5f * std::cos(tilt), tilt});
  }
  return rows;
}

}  // namespace

MeshData BuildPrimitiveMesh(PrimitiveMesh kind, MeshDetail detail) {
  const RoundDivisions divisions = DivisionsOf(detail);
  MeshBuilder b(divisions.segments);
  switch (kind) {
    case PrimitiveMesh::Box:
      b.Face({0, 0, -0.5f}, {0, 0, -1}, kUp);
      b.Face({0, 0, 0.5f}, {0, 0, 1}, kUp);
      b.Face({-0.5f, 0, 0}, {-1, 0, 0}, kUp);
      b.Face({0.5f, 0, 0}, {1, 0, 0}, kUp);
      b.Face({0, 0.5f, 0}, {0, 1, 0}, {0, 0, 1});
      b.Face({0, -0.5f, 0}, {0, -1, 0}, {0, 0, -1});
      break;
    case PrimitiveMesh::Sphere: {
      auto rows = HemisphereRows(0, true, divisions.rings);
      auto lower = HemisphereRows(0, false, divisions.rings);
      rows.insert(rows.end(), lower.begin() + 1, lower.end());
      b.Revolve(rows, -0.5f, 0.5f);
      break;
    }
    case PrimitiveMesh::Capsule: {
      auto rows = HemisphereRows(0.5f, true, divisions.rings);
      auto lower = HemisphereRows(-0.5f, false, divisions.rings);
      rows.insert(rows.end(), lower.begin(), lower.end());
      b.Revolve(rows, -1, 1);
      break;
    }
    case PrimitiveMesh::Cylinder:
      b.Revolve({{1, 0.5f, 0}, {-1, 0.5f, 0}}, -1, 1);
      b.Cap(1, 0.5f, 1);
      b.Cap(-1, 0.5f, -1);
      break;
    case PrimitiveMesh::Cone: {
      // The slant faces outward and up by atan(radius / height).
      const float tilt = std::atan2(0.5f, 1.0f);
      b.Revolve({{0.5f, 0, tilt}, {-0.5f, 0.5f, tilt}}, -0.5f, 0.5f);
      b.Cap(-0.5f, 0.5f, -1);
      break;
    }
    case PrimitiveMesh::Plane:
      b.Face({0, 0, 0}, kUp, {0, 0, 1});
      break;
    case PrimitiveMesh::Quad:
      b.Face({0, 0, 0}, {0, 0, -1}, kUp);
      break;
  }
  return b.Take();
}

}  // namespace engine
