#include "engine/platform/SceneRenderer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <limits>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/platform/Gl.h"
#include "engine/platform/Shaders.h"
#include "engine/platform/TextureCache.h"
#include "engine/render/Camera.h"
#include "engine/render/DirectionalLight.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/ReferenceScreen.h"

namespace engine::platform {

namespace {

constexpr size_t kMeshKinds = static_cast<size_t>(PrimitiveMesh::Quad) + 1;
constexpr size_t kMeshDetails = static_cast<size_t>(MeshDetail::Coarse) + 1;
// A round shape drawn smaller than this (its bounding sphere's diameter, in pixels) is drawn
// coarse: its outline still looks round, with an eighth of the triangles.
constexpr float kCoarseBelowPixels = 20;
constexpr GLuint kModelLocation = 3;  // four vec4 columns, one per instance

const void* ByteOffset(size_t bytes) {
  return reinterpret_cast<const void*>(static_cast<uintptr_t>(bytes));
}

struct GpuMesh {
  GLuint vao = 0;
  GLuint vertices = 0;
  GLuint indices = 0;
  GLsizei indexCount = 0;
  Vec3 boundsMin{0};
  Vec3 boundsMax{0};
  float radius = 0;  // of the sphere about the origin that holds every vertex
};

struct MeshItem {
  PrimitiveMesh mesh = PrimitiveMesh::Box;
  MeshDetail detail = MeshDetail::Fine;
  const Material* material = nullptr;
  bool receiveShadows = true;
  Mat4 model{1};
  float distance = 0;
};

struct FlatVertex {
  Vec3 position;
  Vec2 uv;
  Color color;
};

// A run of flat triangles drawn with one texture.
struct FlatRange {
  GLint first = 0;
  GLsizei count = 0;
  GLuint texture = 0;
  TextureFilter filter = TextureFilter::Bilinear;
};

// Something drawn blended, in order from the farthest: a see-through mesh or a flat range.
struct BlendedItem {
  float distance = 0;
  bool mesh = false;
  size_t index = 0;
};

struct LightSetup {
  Vec3 toLight{0, 1, 0};
  Vec3 color{1};
  Vec3 ambient{0};
  float shadowStrength = 0;
  bool castsShadows = false;
};

bool SameMesh(const MeshItem& a, const MeshItem& b) {
  return a.mesh == b.mesh && a.detail == b.detail;
}

bool MeshFirst(const MeshItem& a, const MeshItem& b) {
  return a.mesh != b.mesh ? a.mesh < b.mesh : a.detail < b.detail;
}

bool MeshOrder(const MeshItem& a, const MeshItem& b) {
  if (!SameMesh(a, b))
    return MeshFirst(a, b);
  if (a.material != b.material)
    return std::less<const Material*>()(a.material, b.material);
  return a.receiveShadows < b.receiveShadows;
}

bool SameGroup(const MeshItem& a, const MeshItem& b) {
  return SameMesh(a, b) && a.material == b.material && a.receiveShadows == b.receiveShadows;
}

Vec3 Rgb(Color c) {
  return Vec3(c.r, c.g, c.b);
}

}  // namespace

struct SceneRenderer::Impl {
  Impl(TextureCache& cache, RenderQuality q) : textures(cache), quality(q) {}

  TextureCache& textures;
  RenderQuality quality;
  GLuint meshProgram = 0;
  GLuint depthProgram = 0;
  GLuint flatProgram = 0;
  GLuint flatDepthProgram = 0;
  struct {
    GLint viewProjection, lightMatrix, textureScale, normalOffset, texture, shadowMap, color,
        emission, unlit, shadowed, toLight, lightColor, ambient, shadowStrength, shadowTexel,
        shadowKernel;
  } mesh{};
  GLint depthLightMatrix = -1;
  GLint flatViewProjection = -1;
  GLint flatTexture = -1;
  GLint flatDepthLightMatrix = -1;
  std::array<std::array<GpuMesh, kMeshDetails>, kMeshKinds> meshes;
  GLuint instanceBuffer = 0;
  GLuint flatVao = 0;
  GLuint flatBuffer = 0;
  GLuint shadowFbo = 0;
  GLuint shadowTexture = 0;
  GLuint samplers[2][2] = {};  // [repeat][point]

  // Gathered anew every frame.
  std::vector<MeshItem> opaque;
  std::vector<MeshItem> transparent;
  std::vector<MeshItem> casters;
  std::vector<Mat4> instances;
  std::vector<FlatVertex> flatVertices;
  std::vector<FlatRange> flatRanges;
  std::vector<BlendedItem> blended;
  std::vector<size_t> spriteCasters;  // flat ranges of sprites that cast shadows
  FlatRange opaqueLines;
  FrameStats stats;
  bool shadowsOn = false;
  const ContentSource* content = nullptr;  // during Render only

  void Create();
  void Destroy();
  void CreateMesh(PrimitiveMesh kind, MeshDetail detail);
  const GpuMesh& Mesh(const MeshItem& item) const {
    return meshes[static_cast<size_t>(item.mesh)][static_cast<size_t>(item.detail)];
  }
  void Gather(const Scene& scene, Vec3 eye, const Camera& camera, float pixelsPerUnitAtOne);
  void AddSprite(const SpriteRenderer& sprite, const Camera& camera, Vec3 eye);
  void AddRibbon(const LineRenderer& line, Vec3 eye, Vec3 fallbackSide);
  Mat4 FitLight(const LightSetup& light, float& texelWorld) const;
  void DrawShadowPass(const Mat4& lightMatrix);
  void DrawInstances(const GpuMesh& mesh, size_t first, size_t count);
  void UseMaterial(const Material* material, bool receiveShadows);
  void DrawFlat(const FlatRange& range);
  GLuint Sampler(bool repeat, TextureFilter filter) const {
    return samplers[repeat ? 1 : 0][filter == TextureFilter::Point ? 1 : 0];
  }
};

void SceneRenderer::Impl::CreateMesh(PrimitiveMesh kind, MeshDetail detail) {
  const MeshData data = BuildPrimitiveMesh(kind, detail);
  GpuMesh& g = meshes[static_cast<size_t>(kind)][static_cast<size_t>(detail)];
  std::vector<float> interleaved;
  interleaved.reserve(data.positions.size() * 8);
  g.boundsMin = Vec3(std::numeric_limits<float>::max());
  g.boundsMax = Vec3(std::numeric_limits<float>::lowest());
  for (size_t i = 0; i < data.positions.size(); ++i) {
    const Vec3 p = data.positions[i];
    g.boundsMin = glm::min(g.boundsMin, p);
    g.boundsMax = glm::max(g.boundsMax, p);
    g.radius = std::max(g.radius, glm::length(p));
    interleaved.insert(interleaved.end(), {p.x, p.y, p.z, data.normals[i].x, data.normals[i].y,
                                           data.normals[i].z, data.uvs[i].x, data.uvs[i].y});
  }
  glGenVertexArrays(1, &g.vao);
  glBindVertexArray(g.vao);
  glGenBuffers(1, &g.vertices);
  glBindBuffer(GL_ARRAY_BUFFER, g.vertices);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(float)),
               interleaved.data(), GL_STATIC_DRAW);
  const GLsizei stride = 8 * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, ByteOffset(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, ByteOffset(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, ByteOffset(6 * sizeof(float)));
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
  for (GLuint c = 0; c < 4; ++c) {
    glEnableVertexAttribArray(kModelLocation + c);
    glVertexAttribPointer(kModelLocation + c, 4, GL_FLOAT, GL_FALSE, sizeof(Mat4),
                          ByteOffset(c * sizeof(Vec4)));
    glVertexAttribDivisor(kModelLocation + c, 1);
  }
  glGenBuffers(1, &g.indices);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.indices);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)), data.indices.data(),
               GL_STATIC_DRAW);
  g.indexCount = static_cast<GLsizei>(data.indices.size());
  glBindVertexArray(0);
}

void SceneRenderer::Impl::Create() {
  meshProgram = CompileProgram("mesh", kMeshVertexShader, kMeshFragmentShader);
  depthProgram = CompileProgram("shadow", kDepthVertexShader, kDepthFragmentShader);
  flatProgram = CompileProgram("flat", kFlatVertexShader, kFlatFragmentShader);
  flatDepthProgram =
      CompileProgram("sprite shadow", kFlatDepthVertexShader, kFlatDepthFragmentShader);
  auto at = [this](const char* name) { return glGetUniformLocation(meshProgram, name); };
  mesh = {
      at("u_viewProjection"), at("u_lightMatrix"),    at("u_textureScale"), at("u_normalOffset"),
      at("u_texture"),        at("u_shadowMap"),      at("u_color"),        at("u_emission"),
      at("u_unlit"),          at("u_shadowed"),       at("u_toLight"),      at("u_lightColor"),
      at("u_ambient"),        at("u_shadowStrength"), at("u_shadowTexel"),  at("u_shadowKernel")};
  depthLightMatrix = glGetUniformLocation(depthProgram, "u_lightMatrix");
  flatViewProjection = glGetUniformLocation(flatProgram, "u_viewProjection");
  flatTexture = glGetUniformLocation(flatProgram, "u_texture");
  flatDepthLightMatrix = glGetUniformLocation(flatDepthProgram, "u_lightMatrix");
  glUseProgram(meshProgram);
  glUniform1i(mesh.texture, 0);
  glUniform1i(mesh.shadowMap, 1);
  glUseProgram(flatProgram);
  glUniform1i(flatTexture, 0);
  glUseProgram(flatDepthProgram);
  glUniform1i(glGetUniformLocation(flatDepthProgram, "u_texture"), 0);
  glUseProgram(0);

  glGenBuffers(1, &instanceBuffer);
  for (size_t k = 0; k < kMeshKinds; ++k) {
    for (size_t d = 0; d < kMeshDetails; ++d)
      CreateMesh(static_cast<PrimitiveMesh>(k), static_cast<MeshDetail>(d));
  }

  glGenVertexArrays(1, &flatVao);
  glBindVertexArray(flatVao);
  glGenBuffers(1, &flatBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, flatBuffer);
  const GLsizei stride = sizeof(FlatVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                        ByteOffset(offsetof(FlatVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, ByteOffset(offsetof(FlatVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, ByteOffset(offsetof(FlatVertex, color)));
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);

  glGenTextures(1, &shadowTexture);
  glBindTexture(GL_TEXTURE_2D, shadowTexture);
  const GLsizei shadowSize = quality.shadowMapSize;
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowSize, shadowSize, 0,
               GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glBindTexture(GL_TEXTURE_2D, 0);
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  glGenFramebuffers(1, &shadowFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture, 0);
  const GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));

  glGenSamplers(4, &samplers[0][0]);
  for (int repeat = 0; repeat < 2; ++repeat) {
    for (int point = 0; point < 2; ++point) {
      const GLuint s = samplers[repeat][point];
      const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
      glSamplerParameteri(s, GL_TEXTURE_WRAP_S, wrap);
      glSamplerParameteri(s, GL_TEXTURE_WRAP_T, wrap);
      glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, point ? GL_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
      glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, point ? GL_NEAREST : GL_LINEAR);
    }
  }
}

void SceneRenderer::Impl::Destroy() {
  for (auto& details : meshes) {
    for (GpuMesh& g : details) {
      glDeleteVertexArrays(1, &g.vao);
      glDeleteBuffers(1, &g.vertices);
      glDeleteBuffers(1, &g.indices);
    }
  }
  glDeleteSamplers(4, &samplers[0][0]);
  glDeleteFramebuffers(1, &shadowFbo);
  glDeleteTextures(1, &shadowTexture);
  glDeleteVertexArrays(1, &flatVao);
  glDeleteBuffers(1, &flatBuffer);
  glDeleteBuffers(1, &instanceBuffer);
  glDeleteProgram(meshProgram);
  glDeleteProgram(depthProgram);
  glDeleteProgram(flatProgram);
  glDeleteProgram(flatDepthProgram);
}

void SceneRenderer::Impl::AddSprite(const SpriteRenderer& sprite, const Camera& camera, Vec3 eye) {
  const Mat4 model = sprite.Owner().LocalToWorld();
  const Vec2 half = sprite.size * 0.5f;
  std::array<Vec3, 4> corners;  // bottom-left, bottom-right, top-right, top-left
  if (sprite.billboard) {
    const Vec3 centre(model[3]);
    const Vec3 right = camera.Owner().Right() * (half.x * glm::length(Vec3(model[0])));
    const Vec3 up = camera.Owner().Up() * (half.y * glm::length(Vec3(model[1])));
    corners = {centre - right - up, centre + right - up, centre + right + up, centre - right + up};
  } else {
    const std::array<Vec2, 4> local = {Vec2(-half.x, -half.y), Vec2(half.x, -half.y),
                                       Vec2(half.x, half.y), Vec2(-half.x, half.y)};
    for (size_t i = 0; i < 4; ++i)
      corners[i] = Vec3(model * Vec4(local[i], 0, 1));
  }
  const std::array<Vec2, 4> uvs = {Vec2(0, 0), Vec2(1, 0), Vec2(1, 1), Vec2(0, 1)};
  FlatRange range;
  range.first = static_cast<GLint>(flatVertices.size());
  range.count = 6;
  range.texture = textures.Get(sprite.sprite, content);
  range.filter = sprite.sprite ? sprite.sprite->filter : TextureFilter::Bilinear;
  for (size_t i : {0, 1, 2, 0, 2, 3})
    flatVertices.push_back({corners[i], uvs[i], sprite.color});
  blended.push_back({glm::length(Vec3(model[3]) - eye), false, flatRanges.size()});
  if (sprite.castShadows)
    spriteCasters.push_back(flatRanges.size());
  flatRanges.push_back(range);
}

void SceneRenderer::Impl::AddRibbon(const LineRenderer& line, Vec3 eye, Vec3 fallbackSide) {
  std::vector<Vec3> points = line.positions;
  if (line.loop)
    points.push_back(points.front());
  const size_t n = points.size();
  // Each point's side vector lies across the line and across the view, half the width long.
  std::vector<Vec3> sides(n);
  Vec3 centre(0);
  for (size_t i = 0; i < n; ++i) {
    const bool closed = line.loop && (i == 0 || i == n - 1);
    const Vec3 prev = i > 0 ? points[i - 1] : (closed ? points[n - 2] : points[i]);
    const Vec3 next = i + 1 < n ? points[i + 1] : (closed ? points[1] : points[i]);
    Vec3 side =
        SafeNormalize(glm::cross(SafeNormalize(next - prev), SafeNormalize(eye - points[i])));
    if (side == Vec3(0))
      side = fallbackSide;
    sides[i] = side * (line.width * 0.5f);
    centre += points[i];
  }
  FlatRange range;
  range.first = static_cast<GLint>(flatVertices.size());
  range.texture = textures.White();
  for (size_t i = 0; i + 1 < n; ++i) {
    const Vec3 a0 = points[i] - sides[i];
    const Vec3 a1 = points[i] + sides[i];
    const Vec3 b0 = points[i + 1] - sides[i + 1];
    const Vec3 b1 = points[i + 1] + sides[i + 1];
    for (const Vec3& p : {a0, a1, b1, a0, b1, b0})
      flatVertices.push_back({p, Vec2(0), line.color});
  }
  range.count = static_cast<GLsizei>(flatVertices.size()) - range.first;
  if (line.color.a >= 1) {
    // Opaque lines all share one draw in the opaque pass.
    if (opaqueLines.count == 0) {
      opaqueLines = range;
    } else {
      // Keep opaque ribbons contiguous: they are gathered before any blended range starts.
      opaqueLines.count += range.count;
    }
    return;
  }
  blended.push_back({glm::length(centre / static_cast<float>(n) - eye), false, flatRanges.size()});
  flatRanges.push_back(range);
}

void SceneRenderer::Impl::Gather(const Scene& scene, Vec3 eye, const Camera& camera,
                                 float pixelsPerUnitAtOne) {
  opaque.clear();
  transparent.clear();
  casters.clear();
  flatVertices.clear();
  flatRanges.clear();
  blended.clear();
  spriteCasters.clear();
  opaqueLines = FlatRange{};
  std::vector<const SpriteRenderer*> sprites;
  std::vector<const LineRenderer*> translucentLines;
  for (const Renderer* r : scene.FindAll<Renderer>()) {
    if (!r->Enabled())
      continue;
    if (const auto* m = dynamic_cast<const MeshRenderer*>(r)) {
      MeshItem item{m->mesh,           MeshDetail::Fine,          m->sharedMaterial.get(),
                    m->receiveShadows, m->Owner().LocalToWorld(), 0};
      item.distance = glm::length(Vec3(item.model[3]) - eye);
      // The shadow map's texels are about as fine as the screen's pixels at the arena, so the
      // shadow of a shape takes the detail of the shape.
      const GpuMesh& fine = Mesh(item);
      const float scale =
          std::max({glm::length(Vec3(item.model[0])), glm::length(Vec3(item.model[1])),
                    glm::length(Vec3(item.model[2]))});
      const float radius = scale * fine.radius;
      if (item.distance > radius &&
          2 * radius * pixelsPerUnitAtOne / item.distance < kCoarseBelowPixels) {
        item.detail = MeshDetail::Coarse;
      }
      if (m->castShadows)
        casters.push_back(item);
      (item.material && item.material->IsTransparent() ? transparent : opaque).push_back(item);
    } else if (const auto* s = dynamic_cast<const SpriteRenderer*>(r)) {
      sprites.push_back(s);
    } else if (const auto* l = dynamic_cast<const LineRenderer*>(r)) {
      if (l->positions.size() < 2)
        continue;
      if (l->color.a >= 1) {
        AddRibbon(*l, eye, camera.Owner().Right());
      } else {
        translucentLines.push_back(l);
      }
    }
  }
  for (const SpriteRenderer* s : sprites)
    AddSprite(*s, camera, eye);
  for (const LineRenderer* l : translucentLines)
    AddRibbon(*l, eye, camera.Owner().Right());
  std::stable_sort(opaque.begin(), opaque.end(), MeshOrder);
  std::stable_sort(casters.begin(), casters.end(), MeshFirst);
  for (size_t i = 0; i < transparent.size(); ++i)
    blended.push_back({transparent[i].distance, true, i});
  std::stable_sort(blended.begin(), blended.end(), [](const BlendedItem& a, const BlendedItem& b) {
    return a.distance > b.distance;
  });

  // One instance buffer: the opaque groups, then the casters, then the see-through meshes.
  instances.clear();
  for (const auto* list : {&opaque, &casters, &transparent}) {
    for (const MeshItem& item : *list)
      instances.push_back(item.model);
  }
}

Mat4 SceneRenderer::Impl::FitLight(const LightSetup& light, float& texelWorld) const {
  const Vec3 along = -light.toLight;
  const Quat facing = LookRotation(along, std::abs(along.y) > 0.99f ? kForward : kUp);
  const Mat4 view = glm::inverse(glm::mat4_cast(facing));
  Vec3 lo(std::numeric_limits<float>::max());
  Vec3 hi(std::numeric_limits<float>::lowest());
  float nearZ = lo.z;
  float farZ = hi.z;
  auto include = [&](Vec3 world, bool caster) {
    const Vec3 p(view * Vec4(world, 1));
    if (caster) {
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
    }
    nearZ = std::min(nearZ, p.z);
    farZ = std::max(farZ, p.z);
  };
  auto visit = [&](const MeshItem& item, bool caster) {
    const GpuMesh& g = Mesh(item);
    for (int corner = 0; corner < 8; ++corner) {
      const Vec3 local((corner & 1) ? g.boundsMax.x : g.boundsMin.x,
                       (corner & 2) ? g.boundsMax.y : g.boundsMin.y,
                       (corner & 4) ? g.boundsMax.z : g.boundsMin.z);
      include(Vec3(item.model * Vec4(local, 1)), caster);
    }
  };
  // The map spans the casters across the light; in depth it reaches every receiver too.
  for (const MeshItem& item : casters)
    visit(item, true);
  for (size_t index : spriteCasters) {
    const FlatRange& range = flatRanges[index];
    for (GLint v = range.first; v < range.first + range.count; ++v)
      include(flatVertices[static_cast<size_t>(v)].position, true);
  }
  for (const auto* list : {&opaque, &transparent}) {
    for (const MeshItem& item : *list)
      visit(item, false);
  }
  const Vec2 pad = Vec2(hi - lo) * 0.01f + Vec2(0.05f);
  const Vec2 min = Vec2(lo) - pad;
  const Vec2 max = Vec2(hi) + pad;
  texelWorld = std::max(max.x - min.x, max.y - min.y) / static_cast<float>(quality.shadowMapSize);
  const Mat4 projection = glm::orthoLH_NO(min.x, max.x, min.y, max.y, nearZ - 0.5f, farZ + 0.5f);
  return projection * view;
}

void SceneRenderer::Impl::DrawInstances(const GpuMesh& g, size_t first, size_t count) {
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
  for (GLuint c = 0; c < 4; ++c) {
    glVertexAttribPointer(kModelLocation + c, 4, GL_FLOAT, GL_FALSE, sizeof(Mat4),
                          ByteOffset(first * sizeof(Mat4) + c * sizeof(Vec4)));
  }
  glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr,
                          static_cast<GLsizei>(count));
  ++stats.drawCalls;
}

void SceneRenderer::Impl::DrawShadowPass(const Mat4& lightMatrix) {
  glViewport(0, 0, quality.shadowMapSize, quality.shadowMapSize);
  glDisable(GL_SCISSOR_TEST);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  // Closed shapes cast from the faces turned to the light (half the triangles); open ones (planes,
  // quads) from both sides. The offset keeps lit faces from shadowing themselves.
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 2.0f);
  glUseProgram(depthProgram);
  glUniformMatrix4fv(depthLightMatrix, 1, GL_FALSE, glm::value_ptr(lightMatrix));
  const size_t base = opaque.size();
  for (size_t i = 0; i < casters.size();) {
    size_t j = i;
    while (j < casters.size() && SameMesh(casters[j], casters[i]))
      ++j;
    const PrimitiveMesh kind = casters[i].mesh;
    if (kind == PrimitiveMesh::Plane || kind == PrimitiveMesh::Quad) {
      glDisable(GL_CULL_FACE);
    } else {
      glEnable(GL_CULL_FACE);
    }
    DrawInstances(Mesh(casters[i]), base + i, j - i);
    i = j;
  }
  glDisable(GL_CULL_FACE);
  if (!spriteCasters.empty()) {
    glUseProgram(flatDepthProgram);
    glUniformMatrix4fv(flatDepthLightMatrix, 1, GL_FALSE, glm::value_ptr(lightMatrix));
    glBindVertexArray(flatVao);
    for (size_t index : spriteCasters)
      DrawFlat(flatRanges[index]);
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
}

void SceneRenderer::Impl::UseMaterial(const Material* material, bool receiveShadows) {
  const Color color = material ? material->color : Color{};
  const Color emission = material ? material->emission : Color{0, 0, 0, 1};
  const Vec2 scale = material ? material->mainTextureScale : Vec2(1);
  glUniform4f(mesh.color, color.r, color.g, color.b, color.a);
  glUniform3f(mesh.emission, emission.r, emission.g, emission.b);
  glUniform1i(mesh.unlit, material && material->unlit ? 1 : 0);
  glUniform1i(mesh.shadowed, receiveShadows && shadowsOn ? 1 : 0);
  glUniform2f(mesh.textureScale, scale.x, scale.y);
  const std::shared_ptr<Texture> texture = material ? material->mainTexture : nullptr;
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, textures.Get(texture, content));
  glBindSampler(0, Sampler(true, texture ? texture->filter : TextureFilter::Bilinear));
}

void SceneRenderer::Impl::DrawFlat(const FlatRange& range) {
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, range.texture);
  glBindSampler(0, Sampler(false, range.filter));
  glDrawArrays(GL_TRIANGLES, range.first, range.count);
  ++stats.drawCalls;
}

SceneRenderer::SceneRenderer(TextureCache& textures, RenderQuality quality)
    : impl_(std::make_unique<Impl>(textures, quality)) {
  impl_->Create();
}

SceneRenderer::~SceneRenderer() {
  impl_->Destroy();
}

FrameStats SceneRenderer::Render(const Scene& scene, PixelRect viewport,
                                 const ContentSource* content, const ScreenFit& screen) {
  Impl& r = *impl_;
  r.stats = FrameStats{};
  r.content = content;
  const Camera* camera = Camera::Main(scene);
  const Color background = camera ? camera->backgroundColor : Color{0, 0, 0, 1};
  GLint target = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
  if (!camera || viewport.width <= 0 || viewport.height <= 0) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(viewport.x, viewport.y, viewport.width, viewport.height);
    glClearColor(background.r, background.g, background.b, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    return r.stats;
  }

  const Vec3 eye = camera->Owner().Position();
  const Mat4 projection = camera->ProjectionMatrix(
      Vec2(static_cast<float>(viewport.width), static_cast<float>(viewport.height)), screen.offset,
      screen.WindowSize());
  // Pixels per world unit across the view, one unit in front of the camera.
  const float pixelsPerUnitAtOne = static_cast<float>(viewport.height) * 0.5f * projection[1][1];
  r.Gather(scene, eye, *camera, pixelsPerUnitAtOne);
  glBindBuffer(GL_ARRAY_BUFFER, r.instanceBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(r.instances.size() * sizeof(Mat4)),
               r.instances.data(), GL_STREAM_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, r.flatBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(r.flatVertices.size() * sizeof(FlatVertex)),
               r.flatVertices.data(), GL_STREAM_DRAW);

  // Without a light in the scene, surfaces are lit by a soft default sun that casts no shadow.
  LightSetup light;
  light.toLight = -(EulerDegrees(Vec3(50, -30, 0)) * kForward);
  light.color = Vec3(1, 0.96f, 0.9f);
  light.ambient = Vec3(0.35f, 0.38f, 0.45f);
  if (const DirectionalLight* sun = DirectionalLight::Main(scene)) {
    light.toLight = -SafeNormalize(sun->Direction());
    light.color = Rgb(sun->color) * sun->intensity;
    light.ambient = Rgb(sun->ambientColor);
    light.shadowStrength = sun->shadowStrength;
    light.castsShadows = sun->shadowStrength > 0 && !(r.casters.empty() && r.spriteCasters.empty());
  }

  Mat4 lightMatrix(1);
  float texelWorld = 0;
  r.shadowsOn = light.castsShadows;
  if (r.shadowsOn) {
    lightMatrix = r.FitLight(light, texelWorld);
    glBindFramebuffer(GL_FRAMEBUFFER, r.shadowFbo);
    r.DrawShadowPass(lightMatrix);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
  }

  glViewport(viewport.x, viewport.y, viewport.width, viewport.height);
  glEnable(GL_SCISSOR_TEST);
  glScissor(viewport.x, viewport.y, viewport.width, viewport.height);
  glClearColor(background.r, background.g, background.b, 1);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDisable(GL_BLEND);
  // Primitive meshes wind their outer faces clockwise as seen through this camera.
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);

  const Mat4 viewProjection = projection * camera->ViewMatrix();
  glUseProgram(r.meshProgram);
  glUniformMatrix4fv(r.mesh.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
  glUniformMatrix4fv(r.mesh.lightMatrix, 1, GL_FALSE, glm::value_ptr(lightMatrix));
  glUniform1f(r.mesh.normalOffset, texelWorld * 1.5f);
  glUniform3f(r.mesh.toLight, light.toLight.x, light.toLight.y, light.toLight.z);
  glUniform3f(r.mesh.lightColor, light.color.x, light.color.y, light.color.z);
  glUniform3f(r.mesh.ambient, light.ambient.x, light.ambient.y, light.ambient.z);
  glUniform1f(r.mesh.shadowStrength, light.shadowStrength);
  const float texel = 1.0f / static_cast<float>(r.quality.shadowMapSize);
  glUniform2f(r.mesh.shadowTexel, texel, texel);
  glUniform1i(r.mesh.shadowKernel, r.quality.shadowKernel == 1 ? 1 : 3);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, r.shadowTexture);
  glBindSampler(1, 0);
  for (size_t i = 0; i < r.opaque.size();) {
    size_t j = i;
    while (j < r.opaque.size() && SameGroup(r.opaque[j], r.opaque[i]))
      ++j;
    r.UseMaterial(r.opaque[i].material, r.opaque[i].receiveShadows);
    r.DrawInstances(r.Mesh(r.opaque[i]), i, j - i);
    i = j;
  }

  glUseProgram(r.flatProgram);
  glUniformMatrix4fv(r.flatViewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
  glBindVertexArray(r.flatVao);
  glDisable(GL_CULL_FACE);
  if (r.opaqueLines.count > 0) {
    r.opaqueLines.texture = r.textures.White();
    r.DrawFlat(r.opaqueLines);
  }

  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  const size_t transparentBase = r.opaque.size() + r.casters.size();
  for (const BlendedItem& item : r.blended) {
    if (item.mesh) {
      const MeshItem& m = r.transparent[item.index];
      glUseProgram(r.meshProgram);
      glEnable(GL_CULL_FACE);
      r.UseMaterial(m.material, m.receiveShadows);
      r.DrawInstances(r.Mesh(m), transparentBase + item.index, 1);
    } else {
      glUseProgram(r.flatProgram);
      glBindVertexArray(r.flatVao);
      glDisable(GL_CULL_FACE);
      r.DrawFlat(r.flatRanges[item.index]);
    }
  }
  r.stats.meshInstances = static_cast<int>(r.opaque.size() + r.transparent.size());

  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_SCISSOR_TEST);
  glFrontFace(GL_CCW);
  glBindVertexArray(0);
  glBindSampler(0, 0);
  glBindSampler(1, 0);
  glActiveTexture(GL_TEXTURE0);
  glUseProgram(0);
  r.content = nullptr;
  return r.stats;
}

}  // namespace engine::platform
