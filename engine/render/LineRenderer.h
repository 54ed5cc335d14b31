#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Renderer.h"

namespace engine {

template <class T>
class TypeBuilder;

/// Draws a polyline through world-space points as a flat ribbon of `width` that faces the
/// camera (or lies flat, facing up), unlit, in `color`; the inherited material is not used.
/// Fewer than two points draw nothing.
class LineRenderer : public Renderer {
 public:
  LineRenderer() : Renderer(RendererKind::Line) {}

  /// The points in world space, in order.
  std::vector<Vec3> positions;
  /// Ribbon width in world units.
  float width = 0.1f;
  /// Colour of the whole line.
  Color color{1, 1, 1, 1};
  /// Also joins the last point back to the first.
  bool loop = false;
  /// Lies flat, facing up, like a line painted on the floor, instead of turning to the camera.
  bool faceUp = false;

  /// Number of points.
  int PositionCount() const { return static_cast<int>(positions.size()); }
  /// Sets the number of points; kept points stay, new ones start at the origin.
  void SetPositionCount(int count);
  /// Sets point `index`; an index outside the points is ignored.
  void SetPosition(int index, Vec3 position);
  /// Point `index`, or the origin for an index outside the points.
  Vec3 GetPosition(int index) const;

  static void Describe(TypeBuilder<LineRenderer>& t);
};

}  // namespace engine
