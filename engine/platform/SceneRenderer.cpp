/*
 * Draws a scene in passes: Gather turns the scene's renderers into sorted mesh items, flat
 * triangle ranges and one instance list, which Render uploads before it draws them. Then come the
 * shadow map as seen from the light, the opaque meshes in groups, their outlines, the opaque
 * lines, the blended items from the farthest, and last the unsorted sprites and trails. Draws
 * address the uploaded data by position, so the order in which the lists are filled and the order
 * in which they are drawn must agree. The GL context must be current for construction, drawing and
 * destruction.
 */
#include "engine/platform/SceneRenderer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <limits>
#include <tuple>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/platform/Gl.h"
#include "engine/platform/Shaders.h"
#include "engine/platform/TextureCache.h"
#include "engine/render/Camera.h"
#include "engine/render/DirectionalLight.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderLists.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TrailRenderer.h"
#include "engine/ui/ReferenceScreen.h"

namespace engine::platform {

namespace {

// Both counts are taken from the last enumerator, so Quad and Coarse must stay last and the values
// must run from 0 without gaps.
constexpr size_t kMeshKinds = static_cast<size_t>(PrimitiveMesh::Quad) + 1;
constexpr size_t kMeshDetails = static_cast<size_t>(MeshDetail::Coarse) + 1;
// A round shape drawn smaller than this (its bounding sphere's diameter, in pixels) is drawn
// coarse: its outline still looks round, with an eighth of the triangles.
constexpr float kCoarseBelowPixels = 20;
// Per instance: four vec4 columns of the model matrix, then the colour.
constexpr GLuint kModelLocation = 3;
// Outline widths are pixels of a screen this high.
constexpr float kOutlineReferenceHeight = 1920;

const void* ByteOffset(size_t bytes) {
  return reinterpret_cast<const void*>(static_cast<uintptr_t>(bytes));
}

// A vertex buffer refilled every frame. Its storage is specified again only when a frame needs
// more than it holds (then with room to grow), so a steady frame only writes into it.
struct StreamBuffer {
  GLuint name = 0;
  size_t capacity = 0;  // bytes

  void Upload(const void* data, size_t bytes) {
    glBindBuffer(GL_ARRAY_BUFFER, name);
    if (bytes > capacity) {
      // Half as much again is reserved, with a floor of 4096 bytes: a need of 10000 bytes reserves
      // 15000, and a need of 100 reserves 4096.
      capacity = std::max(bytes + bytes / 2, size_t{4096});
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
    }
    if (bytes > 0)
      glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
  }
};

struct GpuMesh {
  GLuint vao = 0;
  GLuint vertices = 0;
  GLuint indices = 0;
  GLsizei indexCount = 0;
  Vec3 boundsMin{0};
  Vec3 boundsMax{0};
  float radius = 0;  // of the sphere about the origin that holds every vertex
};

// How a surface is drawn, but for its colour, which every instance carries: meshes of one look
// are drawn at once whatever their colours (characters painted apart, floors and walls).
struct Look {
  const Texture* texture = nullptr;
  Vec2 textureScale{1};
  Vec3 emission{0};
  bool unlit = false;
  float outlineWidth = 0;
  Color outlineColor{0, 0, 0, 1};

  explicit Look(const Material* m) {
    if (!m)
      return;
    texture = m->mainTexture.get();
    textureScale = m->mainTextureScale;
    emission = Vec3(m->emission.r, m->emission.g, m->emission.b);
    unlit = m->unlit;
    outlineWidth = m->outlineWidth;
    outlineColor = m->outlineColor;
  }
  // Outlines first, so that the outlined looks of one mesh lie side by side.
  auto Key() const {
    // Every surface value that UseMaterial takes from the material has to be in here, since a
    // whole group is drawn with the material of its first item. A value left out would let meshes
    // that differ in it merge and take the wrong look.
    return std::make_tuple(outlineWidth, outlineColor.r, outlineColor.g, outlineColor.b,
                           outlineColor.a, reinterpret_cast<uintptr_t>(texture), textureScale.x,
                           textureScale.y, emission.x, emission.y, emission.z, unlit);
  }
  // Compares just the leading five values of Key, the outline's, so meshes that differ in texture
  // or emission can still share an outline draw.
  bool SameOutline(const Look& o) const {
    return outlineWidth == o.outlineWidth && outlineColor.r == o.outlineColor.r &&
           outlineColor.g == o.outlineColor.g && outlineColor.b == o.outlineColor.b &&
           outlineColor.a == o.outlineColor.a;
  }
};

struct MeshItem {
  PrimitiveMesh mesh = PrimitiveMesh::Box;
  MeshDetail detail = MeshDetail::Fine;
  const Material* material = nullptr;  // the look of its group, colour aside
  Look look{nullptr};
  Color color{1, 1, 1, 1};
  bool receiveShadows = true;
  Mat4 model{1};
  float distance = 0;
  uint32_t order = 0;  // place in the list it was gathered into
};

// What each drawn mesh instance hands the shaders.
struct Instance {
  // Read by the vertex attributes as five vec4 in a row: the matrix columns at bytes 0, 16, 32 and
  // 48 and the colour at 64. The member order is therefore part of the layout.
  Mat4 model;
  Color color;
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
  // Into transparent for a mesh, into flatRanges otherwise; neither list may be reordered once
  // this is set.
  size_t index = 0;
  uint32_t order = 0;  // place in the gathering order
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
  const auto ka = a.look.Key();
  const auto kb = b.look.Key();
  if (ka != kb)
    return ka < kb;
  return a.receiveShadows < b.receiveShadows;
}

// True exactly when MeshOrder puts neither item first. The two have to change together, or groups
// would no longer be single runs in the sorted list.
bool SameGroup(const MeshItem& a, const MeshItem& b) {
  return SameMesh(a, b) && a.look.Key() == b.look.Key() && a.receiveShadows == b.receiveShadows;
}

Vec3 Rgb(Color c) {
  return Vec3(c.r, c.g, c.b);
}

}  // namespace

// Holds the GL objects for the renderer's lifetime and the per-frame lists, which keep their
// memory between frames. The texture cache is only referenced and must outlive it.
struct SceneRenderer::Impl {
  Impl(TextureCache& cache, RenderQuality q) : textures(cache), quality(q) {}

  TextureCache& textures;
  RenderQuality quality;
  GLuint meshProgram = 0;
  GLuint depthProgram = 0;
  GLuint flatProgram = 0;
  GLuint flatDepthProgram = 0;
  GLuint outlineProgram = 0;
  // Create fills these by position, so the order of the members must match the order of the names
  // there.
  struct {
    GLint viewProjection, lightMatrix, textureScale, normalOffset, texture, shadowMap, emission,
        unlit, shadowed, toLight, lightColor, ambient, shadowStrength, shadowTexel, shadowKernel;
  } mesh{};
  GLint depthLightMatrix = -1;
  GLint flatViewProjection = -1;
  GLint flatTexture = -1;
  GLint flatDepthLightMatrix = -1;
  struct {
    GLint viewProjection, offset, color;
  } outline{};
  std::array<std::array<GpuMesh, kMeshDetails>, kMeshKinds> meshes;
  StreamBuffer instanceBuffer;
  GLuint flatVao = 0;
  StreamBuffer flatBuffer;
  GLuint shadowFbo = 0;
  GLuint shadowTexture = 0;
  GLuint samplers[2][2] = {};  // [repeat][point]

  // Gathered anew every frame.
  std::vector<MeshItem> opaque;
  std::vector<MeshItem> transparent;
  std::vector<MeshItem> casters;
  std::vector<Instance> instances;
  std::vector<FlatVertex> flatVertices;
  std::vector<FlatRange> flatRanges;
  std::vector<BlendedItem> blended;
  std::vector<size_t> spriteCasters;   // flat ranges of sprites that cast shadows
  std::vector<FlatRange> looseRanges;  // unsorted sprites and trails, as gathered
  std::vector<FlatRange> looseDraws;   // the same merged by picture, after every other range
  std::vector<Vec3> ribbonSides;       // scratch of one ribbon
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
  void AddMesh(const MeshRenderer& mesh, Vec3 eye, float pixelsPerUnitAtOne);
  void AddSprite(const SpriteRenderer& sprite, const Camera& camera, Vec3 eye);
  template <class PointAt, class HalfWidthAt, class ColorAt>
  FlatRange AddStrip(size_t count, bool loop, bool faceUp, const PointAt& point,
                     const HalfWidthAt& halfWidth, const ColorAt& colorAt, Vec3 eye,
                     Vec3 fallbackSide);
  void AddRibbon(const LineRenderer& line, Vec3 eye, Vec3 fallbackSide);
  void AddTrail(const TrailRenderer& trail, Vec3 eye, Vec3 fallbackSide, double now);
  void MergeLooseRanges();
  void DrawOutlines(const Mat4& viewProjection, PixelRect viewport);
  Mat4 FitLight(const LightSetup& light, float& texelWorld) const;
  void DrawShadowPass(const Mat4& lightMatrix);
  void DrawInstances(const GpuMesh& mesh, size_t first, size_t count);
  void UseMaterial(const Material* material, bool receiveShadows);
  void DrawFlat(const FlatRange& range);
  GLuint Sampler(bool repeat, TextureFilter filter) const {
    return samplers[repeat ? 1 : 0][filter == TextureFilter::Point ? 1 : 0];
  }
};

// Interleaves position, normal and texture coordinates into 8 floats per vertex and records all
// bindings in the mesh's vertex array. The instance buffer must already have its name, because the
// array's per-instance attributes are tied to it here.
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
    // Measured from the origin rather than from the middle of the bounds, because AddMesh takes
    // the model's translation as the sphere's centre.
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
  // 32 bytes per vertex: position at 0, normal at 12, texture coordinates at 24.
  const GLsizei stride = 8 * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, ByteOffset(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, ByteOffset(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, ByteOffset(6 * sizeof(float)));
  // Each attribute pointer remembers the buffer bound when it is set, so from here on they read
  // the instance buffer.
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer.name);
  for (GLuint c = 0; c <= 4; ++c) {
    glEnableVertexAttribArray(kModelLocation + c);
    glVertexAttribPointer(kModelLocation + c, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          ByteOffset(c * sizeof(Vec4)));
    glVertexAttribDivisor(kModelLocation + c, 1);
  }
  glGenBuffers(1, &g.indices);
  // The vertex array stores this binding, so it has to be made while the array is bound and not
  // undone before the array is released.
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
  outlineProgram = CompileProgram("outline", kOutlineVertexShader, kOutlineFragmentShader);
  outline = {glGetUniformLocation(outlineProgram, "u_viewProjection"),
             glGetUniformLocation(outlineProgram, "u_offset"),
             glGetUniformLocation(outlineProgram, "u_color")};
  auto at = [this](const char* name) { return glGetUniformLocation(meshProgram, name); };
  mesh = {at("u_viewProjection"), at("u_lightMatrix"), at("u_textureScale"), at("u_normalOffset"),
          at("u_texture"),        at("u_shadowMap"),   at("u_emission"),     at("u_unlit"),
          at("u_shadowed"),       at("u_toLight"),     at("u_lightColor"),   at("u_ambient"),
          at("u_shadowStrength"), at("u_shadowTexel"), at("u_shadowKernel")};
  depthLightMatrix = glGetUniformLocation(depthProgram, "u_lightMatrix");
  flatViewProjection = glGetUniformLocation(flatProgram, "u_viewProjection");
  flatTexture = glGetUniformLocation(flatProgram, "u_texture");
  flatDepthLightMatrix = glGetUniformLocation(flatDepthProgram, "u_lightMatrix");
  // Samplers keep their texture unit for the life of the program, so they are set once: pictures
  // on unit 0, the shadow map on unit 1.
  glUseProgram(meshProgram);
  glUniform1i(mesh.texture, 0);
  glUniform1i(mesh.shadowMap, 1);
  glUseProgram(flatProgram);
  glUniform1i(flatTexture, 0);
  glUseProgram(flatDepthProgram);
  glUniform1i(glGetUniformLocation(flatDepthProgram, "u_texture"), 0);
  glUseProgram(0);

  // Named before the meshes are made, as their vertex arrays refer to it; its storage comes with
  // the first upload.
  glGenBuffers(1, &instanceBuffer.name);
  for (size_t k = 0; k < kMeshKinds; ++k) {
    for (size_t d = 0; d < kMeshDetails; ++d)
      CreateMesh(static_cast<PrimitiveMesh>(k), static_cast<MeshDetail>(d));
  }

  glGenVertexArrays(1, &flatVao);
  glBindVertexArray(flatVao);
  glGenBuffers(1, &flatBuffer.name);
  glBindBuffer(GL_ARRAY_BUFFER, flatBuffer.name);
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
  // A lookup compares the given depth with the stored one and returns how much passes, not the
  // depth itself. With linear filtering OpenGL ES 3.0 accepts a depth texture only in this mode.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glBindTexture(GL_TEXTURE_2D, 0);
  // The caller's framebuffer is put back afterwards, since it need not be 0.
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
      // A bound sampler object overrides the filter and wrap settings of the texture itself, so
      // one texture can serve repeated on meshes and clamped on sprites.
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
  glDeleteBuffers(1, &flatBuffer.name);
  glDeleteBuffers(1, &instanceBuffer.name);
  glDeleteProgram(meshProgram);
  glDeleteProgram(depthProgram);
  glDeleteProgram(flatProgram);
  glDeleteProgram(flatDepthProgram);
  glDeleteProgram(outlineProgram);
}

// Builds two triangles for the sprite and files them either as loose, to be merged by picture, or
// as a blended item with its distance. Only the Object facing keeps the object's rotation; the
// others take its position and use the lengths of the matrix columns as scale.
void SceneRenderer::Impl::AddSprite(const SpriteRenderer& sprite, const Camera& camera, Vec3 eye) {
  const Mat4 model = sprite.Owner().LocalToWorld();
  const Vec2 half = sprite.size * 0.5f;
  std::array<Vec3, 4> corners;  // bottom-left, bottom-right, top-right, top-left
  if (sprite.facing == SpriteFacing::Object) {
    const std::array<Vec2, 4> local = {Vec2(-half.x, -half.y), Vec2(half.x, -half.y),
                                       Vec2(half.x, half.y), Vec2(-half.x, half.y)};
    for (size_t i = 0; i < 4; ++i)
      corners[i] = Vec3(model * Vec4(local[i], 0, 1));
  } else {
    const bool ground = sprite.facing == SpriteFacing::Ground;
    Vec3 centre(model[3]);
    if (ground)
      centre.y = sprite.groundHeight;
    // These are half extents: a size of 2 on an object scaled by 3 gives half.x 1 and a vector 3
    // long, so the sprite is 6 wide.
    const Vec3 right =
        (ground ? Vec3(1, 0, 0) : camera.Owner().Right()) * (half.x * glm::length(Vec3(model[0])));
    // A ground sprite spans its object's X and Z, a camera-facing one its X and Y.
    const Vec3 up = (ground ? Vec3(0, 0, 1) : camera.Owner().Up()) *
                    (half.y * glm::length(Vec3(model[ground ? 2 : 1])));
    corners = {centre - right - up, centre + right - up, centre + right + up, centre - right + up};
  }
  const std::array<Vec2, 4> uvs = {Vec2(0, 0), Vec2(1, 0), Vec2(1, 1), Vec2(0, 1)};
  FlatRange range;
  range.first = static_cast<GLint>(flatVertices.size());
  range.count = 6;
  range.texture = textures.Get(sprite.sprite, content);
  range.filter = sprite.sprite ? sprite.sprite->filter : TextureFilter::Bilinear;
  for (size_t i : {0, 1, 2, 0, 2, 3})
    flatVertices.push_back({corners[i], uvs[i], sprite.color});
  // Loose ranges stay out of flatRanges and blended, so they are neither sorted by distance nor
  // entered as casters.
  if (!sprite.sortByDistance) {
    looseRanges.push_back(range);
    return;
  }
  blended.push_back({glm::length(Vec3(model[3]) - eye), false, flatRanges.size(),
                     static_cast<uint32_t>(blended.size())});
  if (sprite.castShadows)
    spriteCasters.push_back(flatRanges.size());
  flatRanges.push_back(range);
}

template <class PointAt, class HalfWidthAt, class ColorAt>
FlatRange SceneRenderer::Impl::AddStrip(size_t n, bool loop, bool faceUp, const PointAt& point,
                                        const HalfWidthAt& halfWidth, const ColorAt& colorAt,
                                        Vec3 eye, Vec3 fallbackSide) {
  // Each point's side vector lies across the strip and across the view (or, facing up, across
  // the strip on the ground), half the width long. A loop's last point is its first again.
  ribbonSides.resize(n);
  std::vector<Vec3>& sides = ribbonSides;
  for (size_t i = 0; i < n; ++i) {
    // A loop repeats its first point as its last, so the neighbours across the seam are n - 2 and
    // 1. With 4 points given n is 5: both point 0 and point 4 look from point 3 to point 1 and get
    // the same side, which closes the ring without a notch.
    const bool closed = loop && (i == 0 || i == n - 1);
    const Vec3 here = point(i);
    const Vec3 prev = i > 0 ? point(i - 1) : (closed ? point(n - 2) : here);
    const Vec3 next = i + 1 < n ? point(i + 1) : (closed ? point(1) : here);
    const Vec3 facing = faceUp ? kUp : SafeNormalize(eye - here);
    Vec3 side = SafeNormalize(glm::cross(SafeNormalize(next - prev), facing));
    // The cross product vanishes when the neighbours coincide or the strip runs straight at the
    // eye; the fallback keeps its width there.
    if (side == Vec3(0))
      side = fallbackSide;
    sides[i] = side * halfWidth(i);
  }
  FlatRange range;
  range.first = static_cast<GLint>(flatVertices.size());
  range.texture = textures.White();
  // Each pair of neighbours becomes a quad of 6 vertices that shares its side vectors with the
  // next quad, so no gaps open at the bends: 5 points give 24 vertices. Fewer than 2 points give
  // an empty range.
  for (size_t i = 0; i + 1 < n; ++i) {
    const FlatVertex a0{point(i) - sides[i], Vec2(0), colorAt(i)};
    const FlatVertex a1{point(i) + sides[i], Vec2(0), colorAt(i)};
    const FlatVertex b0{point(i + 1) - sides[i + 1], Vec2(0), colorAt(i + 1)};
    const FlatVertex b1{point(i + 1) + sides[i + 1], Vec2(0), colorAt(i + 1)};
    for (const FlatVertex& v : {a0, a1, b1, a0, b1, b0})
      flatVertices.push_back(v);
  }
  range.count = static_cast<GLsizei>(flatVertices.size()) - range.first;
  return range;
}

// Opaque ribbons grow one shared range, while blended ones become separate items sorted by their
// mean point. Gather passes only lines with at least 2 points, so n is never 0 in the division
// below.
void SceneRenderer::Impl::AddRibbon(const LineRenderer& line, Vec3 eye, Vec3 fallbackSide) {
  const std::vector<Vec3>& given = line.positions;
  const size_t n = given.size() + (line.loop ? 1 : 0);
  auto point = [&](size_t i) { return given[i < given.size() ? i : 0]; };
  const float half = line.width * 0.5f;
  const FlatRange range = AddStrip(
      n, line.loop, line.faceUp, point, [half](size_t) { return half; },
      [&line](size_t) { return line.color; }, eye, fallbackSide);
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
  Vec3 centre(0);
  for (size_t i = 0; i < n; ++i)
    centre += point(i);
  blended.push_back({glm::length(centre / static_cast<float>(n) - eye), false, flatRanges.size(),
                     static_cast<uint32_t>(blended.size())});
  flatRanges.push_back(range);
}

// Point 0 is the newest and the last one the oldest. The trail narrows to nothing and fades out
// toward its end, and goes to the loose ranges, so it is drawn after everything sorted.
void SceneRenderer::Impl::AddTrail(const TrailRenderer& trail, Vec3 eye, Vec3 fallbackSide,
                                   double now) {
  trail.Record(trail.Owner().Position(), now);
  const size_t n = trail.PointCount();
  // Written as a negation so that a NaN time is refused too; time is a divisor below.
  if (n < 2 || !(trail.time > 0))
    return;
  // How far back along the trail point i is, 0 at the object and 1 at the trail's end.
  auto along = [&](size_t i) {
    return static_cast<float>(std::min(1.0, (now - trail.Point(i).time) / trail.time));
  };
  // The oldest point is cut back to where the trail ends.
  auto point = [&](size_t i) {
    if (i + 1 < n || along(i) < 1)
      return trail.Point(i).position;
    // Finds where between the last two points the age equals the trail's time. With time 0.5 and
    // points aged 0.4 and 0.6, before is 0.8 and span 0.2, so t is (1 - 0.8) * 0.5 / 0.2 = 0.5 and
    // the end lies halfway.
    const float before = along(i - 1);
    const double span = trail.Point(i - 1).time - trail.Point(i).time;
    const float t = span > 0 ? static_cast<float>((1 - before) * trail.time / span) : 1;
    return glm::mix(trail.Point(i - 1).position, trail.Point(i).position, std::min(t, 1.0f));
  };
  const FlatRange range = AddStrip(
      n, false, false, point, [&](size_t i) { return trail.width * 0.5f * (1 - along(i)); },
      [&](size_t i) {
        Color c = trail.color;
        c.a *= 1 - along(i);
        return c;
      },
      eye, fallbackSide);
  if (range.count > 0)
    looseRanges.push_back(range);
}

// Reorders the loose ranges by picture so that each pair of picture and filter needs one draw. It
// has to run after the last sprite, ribbon and trail is gathered and before the vertices are
// uploaded. Drawing order among different pictures then follows the texture names, not distance.
void SceneRenderer::Impl::MergeLooseRanges() {
  looseDraws.clear();
  if (looseRanges.empty())
    return;
  std::sort(looseRanges.begin(), looseRanges.end(), [](const FlatRange& a, const FlatRange& b) {
    if (a.texture != b.texture)
      return a.texture < b.texture;
    if (a.filter != b.filter)
      return a.filter < b.filter;
    return a.first < b.first;
  });
  // Their vertices are copied after all others, side by side for each picture.
  for (const FlatRange& r : looseRanges) {
    // For example A at 0, B at 6 and A at 12, of 6 vertices each and with A sorting first, are
    // copied to 18, 30 and 24. That leaves two draws: A from 18 with 12 vertices and B from 30
    // with 6.
    const GLint at = static_cast<GLint>(flatVertices.size());
    for (GLint v = r.first; v < r.first + r.count; ++v) {
      const FlatVertex copy = flatVertices[static_cast<size_t>(v)];
      flatVertices.push_back(copy);
    }
    FlatRange* last = looseDraws.empty() ? nullptr : &looseDraws.back();
    if (last && last->texture == r.texture && last->filter == r.filter) {
      last->count += r.count;
    } else {
      looseDraws.push_back({at, r.count, r.texture, r.filter});
    }
  }
}

// Picks the detail, files the mesh as opaque or see-through, and adds a second copy for the shadow
// pass. A see-through mesh casts like any other if castShadows is set.
void SceneRenderer::Impl::AddMesh(const MeshRenderer& m, Vec3 eye, float pixelsPerUnitAtOne) {
  MeshItem item;
  item.mesh = m.mesh;
  item.material = m.sharedMaterial.get();
  item.look = Look(item.material);
  item.color = item.material ? item.material->color : Color{1, 1, 1, 1};
  item.receiveShadows = m.receiveShadows;
  item.model = m.Owner().LocalToWorld();
  item.distance = glm::length(Vec3(item.model[3]) - eye);
  // The shadow map's texels are about as fine as the screen's pixels at the arena, so the
  // shadow of a shape takes the detail of the shape.
  const GpuMesh& fine = Mesh(item);
  // The columns' lengths are the scales along the three axes; the largest keeps the sphere around
  // an unevenly scaled shape.
  const float scale = std::max({glm::length(Vec3(item.model[0])), glm::length(Vec3(item.model[1])),
                                glm::length(Vec3(item.model[2]))});
  const float radius = scale * fine.radius;
  // An eye inside the sphere keeps the fine mesh, which also rules out a division by 0. With
  // pixelsPerUnitAtOne 1920 and radius 0.5, a shape at distance 100 measures 19.2 pixels and turns
  // coarse, while at 80 it measures 24 and stays fine.
  if (item.distance > radius &&
      2 * radius * pixelsPerUnitAtOne / item.distance < kCoarseBelowPixels) {
    item.detail = MeshDetail::Coarse;
  }
  const bool seeThrough = item.material && item.material->IsTransparent();
  std::vector<MeshItem>& list = seeThrough ? transparent : opaque;
  item.order = static_cast<uint32_t>(list.size());
  list.push_back(item);
  if (m.castShadows) {
    item.order = static_cast<uint32_t>(casters.size());
    casters.push_back(item);
  }
}

// Fills the lists in an order the drawing relies on: all opaque ribbons before other flat
// vertices, the merge after the last flat vertex, and the instances after every sort.
void SceneRenderer::Impl::Gather(const Scene& scene, Vec3 eye, const Camera& camera,
                                 float pixelsPerUnitAtOne) {
  opaque.clear();
  transparent.clear();
  casters.clear();
  flatVertices.clear();
  flatRanges.clear();
  blended.clear();
  spriteCasters.clear();
  looseRanges.clear();
  opaqueLines = FlatRange{};
  const RenderLists* lists = scene.FindSystem<RenderLists>();
  if (!lists)
    return;
  for (const Renderer* r : lists->Of(RendererKind::Mesh))
    AddMesh(static_cast<const MeshRenderer&>(*r), eye, pixelsPerUnitAtOne);
  // Opaque ribbons first, so that they lie side by side in one range drawn at once.
  const std::vector<Renderer*>& lines = lists->Of(RendererKind::Line);
  for (const Renderer* r : lines) {
    const auto& l = static_cast<const LineRenderer&>(*r);
    if (l.positions.size() >= 2 && l.color.a >= 1)
      AddRibbon(l, eye, camera.Owner().Right());
  }
  for (const Renderer* r : lists->Of(RendererKind::Sprite))
    AddSprite(static_cast<const SpriteRenderer&>(*r), camera, eye);
  for (const Renderer* r : lines) {
    const auto& l = static_cast<const LineRenderer&>(*r);
    if (l.positions.size() >= 2 && l.color.a < 1)
      AddRibbon(l, eye, camera.Owner().Right());
  }
  for (const Renderer* r : lists->Of(RendererKind::Trail))
    AddTrail(static_cast<const TrailRenderer&>(*r), eye, camera.Owner().Right(), scene.time.time);
  MergeLooseRanges();
  // Sorting allocates nothing: every item carries its place in its list, so the order is total
  // and an unstable sort keeps the gathering order among equals.
  std::sort(opaque.begin(), opaque.end(), [](const MeshItem& a, const MeshItem& b) {
    return MeshOrder(a, b) || (!MeshOrder(b, a) && a.order < b.order);
  });
  // The depth pass needs no look, so casters are grouped by mesh alone, which makes larger groups.
  std::sort(casters.begin(), casters.end(), [](const MeshItem& a, const MeshItem& b) {
    return MeshFirst(a, b) || (!MeshFirst(b, a) && a.order < b.order);
  });
  for (size_t i = 0; i < transparent.size(); ++i)
    blended.push_back({transparent[i].distance, true, i, static_cast<uint32_t>(blended.size())});
  std::sort(blended.begin(), blended.end(), [](const BlendedItem& a, const BlendedItem& b) {
    return a.distance != b.distance ? a.distance > b.distance : a.order < b.order;
  });

  // One instance buffer: the opaque groups, then the casters, then the see-through meshes in
  // drawing order, so that neighbours of one mesh and material are drawn at once.
  instances.clear();
  for (const auto* list : {&opaque, &casters}) {
    for (const MeshItem& item : *list)
      instances.push_back({item.model, item.color});
  }
  // Walks blended rather than transparent, so that Render can count through these instances as it
  // draws.
  for (const BlendedItem& item : blended) {
    if (item.mesh)
      instances.push_back({transparent[item.index].model, transparent[item.index].color});
  }
}

// Builds the light's orthographic projection around what was gathered, and reports the world size
// of one shadow texel. It needs at least one caster, or the bounds stay at their inverted start
// values; Render calls it only when there is one.
Mat4 SceneRenderer::Impl::FitLight(const LightSetup& light, float& texelWorld) const {
  const Vec3 along = -light.toLight;
  // With the light nearly vertical, up would be almost parallel to the view direction and give no
  // stable orientation, so forward takes its place.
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
    // The three bits of corner choose the maximum or minimum on each axis: corner 5 is binary 101,
    // so maximum x, minimum y, maximum z.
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
  // A margin of one percent plus 0.05 units on each side keeps casters off the map's edge. Casters
  // 10 units wide get 0.15 on each side, 10.3 in all, and on a map of 2048 texels one texel then
  // covers about 0.005 units.
  const Vec2 pad = Vec2(hi - lo) * 0.01f + Vec2(0.05f);
  const Vec2 min = Vec2(lo) - pad;
  const Vec2 max = Vec2(hi) + pad;
  texelWorld = std::max(max.x - min.x, max.y - min.y) / static_cast<float>(quality.shadowMapSize);
  // The extra half unit of depth keeps the nearest and farthest surfaces off the clip planes. The
  // projection is left-handed, with depth from -1 to 1 as GL clips it.
  const Mat4 projection = glm::orthoLH_NO(min.x, max.x, min.y, max.y, nearZ - 0.5f, farZ + 0.5f);
  return projection * view;
}

// OpenGL 3.3 and ES 3.0 have no first-instance argument, so the instance attributes are pointed
// anew at the group's start: with 80 bytes per instance, a first of 3 begins at byte 240. The
// mesh's vertex array stays bound, so flat draws must bind theirs again.
void SceneRenderer::Impl::DrawInstances(const GpuMesh& g, size_t first, size_t count) {
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer.name);
  for (GLuint c = 0; c <= 4; ++c) {
    glVertexAttribPointer(kModelLocation + c, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          ByteOffset(first * sizeof(Instance) + c * sizeof(Vec4)));
  }
  glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr,
                          static_cast<GLsizei>(count));
  ++stats.drawCalls;
}

// Expects the shadow framebuffer bound and the instances uploaded. It changes the viewport and the
// cull state, which Render sets again for the main pass.
void SceneRenderer::Impl::DrawShadowPass(const Mat4& lightMatrix) {
  glViewport(0, 0, quality.shadowMapSize, quality.shadowMapSize);
  // glClear obeys both the scissor box and the depth mask, so either left over from earlier
  // drawing would keep old depths in the map.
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
  // The casters' instances lie behind the opaque ones in the shared buffer.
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

// Walks the same sorted list as the opaque pass, and i is both the item and its slot in the
// instance buffer, where the opaque meshes come first. See-through meshes are not in that list and
// get no outline.
void SceneRenderer::Impl::DrawOutlines(const Mat4& viewProjection, PixelRect viewport) {
  // Outlines are the back faces of outlined shapes pushed out across the screen by a fixed
  // number of pixels: only their rim shows around the shape in front of them.
  bool started = false;
  for (size_t i = 0; i < opaque.size();) {
    // The outlined looks of one mesh lie side by side: one outline of theirs is one draw.
    size_t j = i;
    // SameOutline is looser than SameGroup, so one outline draw may span several opaque groups.
    while (j < opaque.size() && SameMesh(opaque[j], opaque[i]) &&
           opaque[j].look.SameOutline(opaque[i].look))
      ++j;
    const Look& look = opaque[i].look;
    if (look.outlineWidth > 0) {
      if (!started) {
        glUseProgram(outlineProgram);
        glUniformMatrix4fv(outline.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
        glCullFace(GL_FRONT);
        started = true;
      }
      // The width is given in pixels of the reference screen's height.
      const float pixels =
          look.outlineWidth * static_cast<float>(viewport.height) / kOutlineReferenceHeight;
      // Clip space is 2 units across, hence the factor 2. A width of 4 in a viewport of 540 by 960
      // is 2 pixels, an offset of 4/540 across and 4/960 up.
      glUniform2f(outline.offset, 2 * pixels / static_cast<float>(viewport.width),
                  2 * pixels / static_cast<float>(viewport.height));
      const Color c = look.outlineColor;
      glUniform4f(outline.color, c.r, c.g, c.b, c.a);
      DrawInstances(Mesh(opaque[i]), i, j - i);
    }
    i = j;
  }
  // See-through meshes drawn later cull their back faces and do not set the face themselves.
  if (started)
    glCullFace(GL_BACK);
}

// The mesh program must be in use, as glUniform writes to the current program. A null material
// means no emission, lit, a texture scale of 1 and whatever the cache gives for no texture.
void SceneRenderer::Impl::UseMaterial(const Material* material, bool receiveShadows) {
  const Color emission = material ? material->emission : Color{0, 0, 0, 1};
  const Vec2 scale = material ? material->mainTextureScale : Vec2(1);
  glUniform3f(mesh.emission, emission.r, emission.g, emission.b);
  glUniform1i(mesh.unlit, material && material->unlit ? 1 : 0);
  glUniform1i(mesh.shadowed, receiveShadows && shadowsOn ? 1 : 0);
  glUniform2f(mesh.textureScale, scale.x, scale.y);
  const std::shared_ptr<Texture> texture = material ? material->mainTexture : nullptr;
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, textures.Get(texture, content));
  glBindSampler(0, Sampler(true, texture ? texture->filter : TextureFilter::Bilinear));
}

// The caller binds the flat vertex array and a program that samples unit 0, as both the main and
// the shadow pass draw through here.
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
  // The target is whatever framebuffer the caller has bound; it is looked up so that it can be
  // bound again after the shadow pass.
  GLint target = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
  // With no camera or no area there is nothing to project, and an empty viewport would put a 0
  // into divisions by its size; the area is only cleared.
  if (!camera || viewport.width <= 0 || viewport.height <= 0) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(viewport.x, viewport.y, viewport.width, viewport.height);
    glClearColor(background.r, background.g, background.b, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    return r.stats;
  }

  const Vec3 eye = camera->ViewPosition();
  const Mat4 projection = camera->ProjectionMatrix(
      Vec2(static_cast<float>(viewport.width), static_cast<float>(viewport.height)), screen.offset,
      screen.WindowSize());
  // Pixels per world unit across the view, one unit in front of the camera.
  const float pixelsPerUnitAtOne = static_cast<float>(viewport.height) * 0.5f * projection[1][1];
  r.Gather(scene, eye, *camera, pixelsPerUnitAtOne);
  // Both uploads come after Gather has sorted and merged everything; later changes to the lists
  // would no longer match the buffers.
  r.instanceBuffer.Upload(r.instances.data(), r.instances.size() * sizeof(Instance));
  r.flatBuffer.Upload(r.flatVertices.data(), r.flatVertices.size() * sizeof(FlatVertex));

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
    // Without a caster FitLight would have nothing to fit, so shadows are off then too.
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
  // The depth mask must be on for the clear to reach the depth buffer, and the scissor box keeps
  // the clear inside the viewport.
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
  // One and a half texels of the shadow map in world units; without shadows texelWorld is 0 and so
  // is this.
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
  // No sampler object on unit 1: one would override the comparison mode set on the shadow texture
  // itself.
  glBindSampler(1, 0);
  for (size_t i = 0; i < r.opaque.size();) {
    size_t j = i;
    while (j < r.opaque.size() && SameGroup(r.opaque[j], r.opaque[i]))
      ++j;
    r.UseMaterial(r.opaque[i].material, r.opaque[i].receiveShadows);
    r.DrawInstances(r.Mesh(r.opaque[i]), i, j - i);
    i = j;
  }

  // Drawn after the opaque meshes, whose depths then hide all of the pushed-out back faces but the
  // rim.
  r.DrawOutlines(viewProjection, viewport);

  glUseProgram(r.flatProgram);
  glUniformMatrix4fv(r.flatViewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
  glBindVertexArray(r.flatVao);
  glDisable(GL_CULL_FACE);
  // Flat things are drawn a hair toward the camera: a line or a picture painted on the floor
  // wins over the floor it lies on.
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(-1.0f, -2.0f);
  if (r.opaqueLines.count > 0) {
    r.opaqueLines.texture = r.textures.White();
    r.DrawFlat(r.opaqueLines);
  }

  glEnable(GL_BLEND);
  // Alpha blends with the source factor ONE so that coverage adds up: 0.5 over an opaque 1 gives
  // 0.5 + 1 * 0.5 = 1, where GL_SRC_ALPHA would leave 0.75 in the target.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // Blended things test depth but do not write it, so that one drawn earlier cannot cut out
  // another behind or crossing it.
  glDepthMask(GL_FALSE);
  // The see-through meshes' instances follow the casters' in drawing order.
  size_t nextInstance = r.opaque.size() + r.casters.size();
  for (size_t b = 0; b < r.blended.size();) {
    const BlendedItem& item = r.blended[b];
    if (item.mesh) {
      const MeshItem& m = r.transparent[item.index];
      // Only direct neighbours in drawing order are joined, so a flat item between two equal
      // meshes splits them into two draws and the far-to-near order holds.
      size_t e = b + 1;
      while (e < r.blended.size() && r.blended[e].mesh &&
             SameGroup(r.transparent[r.blended[e].index], m))
        ++e;
      glUseProgram(r.meshProgram);
      glEnable(GL_CULL_FACE);
      r.UseMaterial(m.material, m.receiveShadows);
      r.DrawInstances(r.Mesh(m), nextInstance, e - b);
      // Steps past the instances just drawn; this stays right because Gather stored them in the
      // order of blended. For two equal meshes, a flat item and a third mesh, the mesh draws start
      // 0 and 2 places in.
      nextInstance += e - b;
      b = e;
    } else {
      glUseProgram(r.flatProgram);
      glBindVertexArray(r.flatVao);
      glDisable(GL_CULL_FACE);
      r.DrawFlat(r.flatRanges[item.index]);
      ++b;
    }
  }
  if (!r.looseDraws.empty()) {
    glUseProgram(r.flatProgram);
    glBindVertexArray(r.flatVao);
    glDisable(GL_CULL_FACE);
    for (const FlatRange& range : r.looseDraws)
      r.DrawFlat(range);
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  // Each gathered mesh counts once, without the extra copy drawn into the shadow map; drawCalls
  // does include the shadow pass.
  r.stats.meshInstances = static_cast<int>(r.opaque.size() + r.transparent.size());

  // Puts back the state that later drawing in this context may take for granted. A depth mask left
  // off would stop depth clears, and a sampler left on a unit would override the settings of the
  // next texture there.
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
