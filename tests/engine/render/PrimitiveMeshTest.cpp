/*
 * Builds each primitive mesh at both details and checks its geometry without drawing anything. The
 * fixture makes the mesh from the test's parameters, and the tests then look at the vertex
 * streams, the bounds and the direction of the triangles. Two further tests build their own
 * meshes, to compare triangle counts between details and to check which way the flat shapes face.
 * Expected bounds and convexity come from one table of shapes.
 */
#include "engine/render/PrimitiveMesh.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace {

using engine::MeshDetail;
using engine::PrimitiveMesh;
using engine::Vec3;

struct ShapeCase {
  const char* name;
  PrimitiveMesh kind;
  Vec3 min, max;  // bounds of the shape
  // False for the flat shapes, which pass through the origin: there the dot product of face and
  // centroid is 0, not positive.
  bool convex;    // a solid around the origin: every face plane has the origin behind it
};

// Every shape at every detail.
class PrimitiveShape : public ::testing::TestWithParam<std::tuple<ShapeCase, MeshDetail>> {
 protected:
  const ShapeCase& Shape() const { return std::get<0>(GetParam()); }
  // Built anew for each test, as the fixture is constructed, when GetParam is already valid.
  engine::MeshData mesh = engine::BuildPrimitiveMesh(Shape().kind, std::get<1>(GetParam()));
};

TEST_P(PrimitiveShape, HasConsistentVertexStreams) {
  ASSERT_GT(mesh.TriangleCount(), 0u);
  EXPECT_EQ(mesh.indices.size() % 3, 0u);
  // One index picks the position, normal and uv of a vertex, so the three streams must be equally
  // long.
  EXPECT_EQ(mesh.normals.size(), mesh.positions.size());
  EXPECT_EQ(mesh.uvs.size(), mesh.positions.size());
  for (uint32_t i : mesh.indices)
    ASSERT_LT(i, mesh.positions.size());
  for (const Vec3& n : mesh.normals)
    EXPECT_NEAR(glm::length(n), 1, 1e-5f);
  for (const engine::Vec2& uv : mesh.uvs) {
    EXPECT_TRUE(uv.x >= 0 && uv.x <= 1 && uv.y >= 0 && uv.y <= 1) << uv.x << ", " << uv.y;
  }
}

TEST_P(PrimitiveShape, FillsItsDocumentedBounds) {
  // Starts inside out, so the first vertex replaces both corners.
  Vec3 lo(1e9f), hi(-1e9f);
  for (const Vec3& p : mesh.positions) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  for (int a = 0; a < 3; ++a) {
    EXPECT_NEAR(lo[a], Shape().min[a], 1e-5f) << "axis " << a;
    EXPECT_NEAR(hi[a], Shape().max[a], 1e-5f) << "axis " << a;
  }
}

TEST_P(PrimitiveShape, TrianglesFaceOutwardAndHaveArea) {
  for (size_t t = 0; t < mesh.TriangleCount(); ++t) {
    const uint32_t a = mesh.indices[3 * t], b = mesh.indices[3 * t + 1],
                   c = mesh.indices[3 * t + 2];
    // The order a, b, c decides which way this points, and its length is twice the triangle's
    // area. The limit below therefore rejects areas under 0.0000005, such as slivers where
    // vertices meet at a pole.
    const Vec3 face =
        glm::cross(mesh.positions[b] - mesh.positions[a], mesh.positions[c] - mesh.positions[a]);
    ASSERT_GT(glm::length(face), 1e-6f) << "triangle " << t;
    // Summing the three normals allows for smooth shading, where each one leans away from the flat
    // face a little.
    EXPECT_GT(glm::dot(face, mesh.normals[a] + mesh.normals[b] + mesh.normals[c]), 0)
        << "triangle " << t;
    // Faces of a solid also point away from its centre, so normals cannot both be inward.
    const Vec3 centroid = (mesh.positions[a] + mesh.positions[b] + mesh.positions[c]) / 3.0f;
    // On the top of the box the face points to +y and the centroid has y = 0.5, so the product is
    // positive; with the winding reversed it would be negative.
    if (Shape().convex) {
      EXPECT_GT(glm::dot(face, centroid), 0) << "triangle " << t;
    }
  }
}

const ShapeCase kShapes[] = {
    ShapeCase{"Box", PrimitiveMesh::Box, Vec3(-0.5f), Vec3(0.5f), true},
    ShapeCase{"Sphere", PrimitiveMesh::Sphere, Vec3(-0.5f), Vec3(0.5f), true},
    ShapeCase{"Capsule", PrimitiveMesh::Capsule, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, true},
    ShapeCase{"Cylinder", PrimitiveMesh::Cylinder, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, true},
    ShapeCase{"Cone", PrimitiveMesh::Cone, Vec3(-0.5f), Vec3(0.5f), true},
    ShapeCase{"Plane", PrimitiveMesh::Plane, {-0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, false},
    ShapeCase{"Quad", PrimitiveMesh::Quad, {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, false}};

// Seven shapes at two details give 14 runs of each test, named like BoxFine or ConeCoarse. Names
// must be unique, so a new shape needs its own.
INSTANTIATE_TEST_SUITE_P(Shapes, PrimitiveShape,
                         ::testing::Combine(::testing::ValuesIn(kShapes),
                                            ::testing::Values(MeshDetail::Fine,
                                                              MeshDetail::Coarse)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == MeshDetail::Fine ? "Fine" : "Coarse");
                         });

TEST(PrimitiveMesh, CoarseRoundShapesHaveFewerTrianglesAndTheOthersStayTheSame) {
  for (const ShapeCase& shape : kShapes) {
    const size_t fine = engine::BuildPrimitiveMesh(shape.kind, MeshDetail::Fine).TriangleCount();
    const size_t coarse =
        engine::BuildPrimitiveMesh(shape.kind, MeshDetail::Coarse).TriangleCount();
    const bool round = shape.kind == PrimitiveMesh::Sphere ||
                       shape.kind == PrimitiveMesh::Capsule ||
                       shape.kind == PrimitiveMesh::Cylinder || shape.kind == PrimitiveMesh::Cone;
    if (round) {
      // Coarse must save at least half: with 100 fine triangles, at most 50 coarse ones.
      EXPECT_LE(coarse * 2, fine) << shape.name;
    } else {
      EXPECT_EQ(coarse, fine) << shape.name;
    }
  }
}

TEST(PrimitiveMesh, FlatShapesFaceTheirDocumentedSide) {
  for (const auto& [kind, facing] : {std::pair{PrimitiveMesh::Plane, Vec3(0, 1, 0)},
                                     std::pair{PrimitiveMesh::Quad, Vec3(0, 0, -1)}}) {
    const engine::MeshData m = engine::BuildPrimitiveMesh(kind);
    // Compared exactly, without a tolerance, so these normals must be written as constants or come
    // out of the arithmetic without rounding.
    for (const Vec3& n : m.normals)
      EXPECT_EQ(n, facing);
  }
}

}  // namespace
