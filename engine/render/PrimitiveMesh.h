#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

/// The built-in shapes a mesh renderer draws, each centred on its object's origin and sized
/// by the object's scale.
enum class PrimitiveMesh {
  /// Cube of side 1.
  Box,
  /// Sphere of diameter 1.
  Sphere,
  /// Capsule along Y: radius 0.5, height 2 from tip to tip.
  Capsule,
  /// Cylinder along Y: radius 0.5, height 2.
  Cylinder,
  /// Cone along Y: base of radius 0.5 at y = -0.5, tip at y = 0.5.
  Cone,
  /// Square of side 1 in the XZ plane, facing up (+Y).
  Plane,
  /// Square of side 1 in the XY plane, facing -Z (toward a camera looking along +Z).
  Quad
};

/// Triangles of a mesh with per-vertex normals and texture coordinates ((0, 0) bottom-left of
/// the picture). Each triangle (a, b, c) is wound so that cross(b - a, c - a) points out of the
/// surface; with the world's +X right, +Y up, +Z forward view this appears clockwise on screen,
/// so the window program culls with clockwise front faces.
struct MeshData {
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;
  std::vector<Vec2> uvs;
  /// Three vertex indices per triangle.
  std::vector<uint32_t> indices;

  size_t TriangleCount() const { return indices.size() / 3; }
};

/// Segments around the round primitives.
inline constexpr int kPrimitiveSegments = 24;
/// Rings from pole to pole of spheres (and of the two caps of a capsule together).
inline constexpr int kPrimitiveRings = 16;

/// Builds the mesh of a primitive shape.
MeshData BuildPrimitiveMesh(PrimitiveMesh kind);

}  // namespace engine
