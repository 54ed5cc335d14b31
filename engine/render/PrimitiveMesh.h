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

/// How finely the round primitives (sphere, capsule, cylinder, cone) are divided. A shape that
/// covers a few pixels looks the same coarse, and its triangles are what a software
/// rasteriser pays for.
enum class MeshDetail { Fine, Coarse };

/// Segments around a round primitive and rings from pole to pole of a sphere (and of the two
/// caps of a capsule together).
struct RoundDivisions {
  int segments;
  int rings;
};

constexpr RoundDivisions DivisionsOf(MeshDetail detail) {
  return detail == MeshDetail::Fine ? RoundDivisions{24, 16} : RoundDivisions{12, 8};
}

/// Builds the mesh of a primitive shape; `detail` only changes the round ones.
MeshData BuildPrimitiveMesh(PrimitiveMesh kind, MeshDetail detail = MeshDetail::Fine);

}  // namespace engine
