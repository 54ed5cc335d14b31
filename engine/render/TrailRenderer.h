#pragma once

#include <array>
#include <cstddef>

#include "engine/core/Math.h"
#include "engine/render/Renderer.h"

namespace engine {

template <class T>
class TypeBuilder;

/// Draws a fading ribbon along the path its object took lately: `width` wide and in `color`
/// where the object is, narrowing and fading to nothing `time` seconds of game time back. Unlit
/// and blended, after the sorted see-through surfaces and in any order (the order of soft trails
/// does not show); the inherited material is not used. The path is recorded as the trail is
/// drawn, so a scene that no window draws keeps none.
class TrailRenderer : public Renderer {
 public:
  /// Most points of the path kept; a trail longer than this many drawn frames loses its end.
  static constexpr size_t kMaxPoints = 24;

  /// One recorded place of the path.
  struct PathPoint {
    Vec3 position{0};
    double time = 0;
  };

  TrailRenderer() : Renderer(RendererKind::Trail) {}

  /// How long the trail lasts behind its object, in seconds of game time.
  float time = 0.2f;
  /// Ribbon width in world units where the object is.
  float width = 0.2f;
  /// Colour where the object is; the alpha fades to 0 along the trail.
  Color color{1, 1, 1, 1};

  /// Records the object's place at game time `now` and forgets what is older than `time`. The
  /// recorded path is what the picture shows, not part of the scene's state, so drawing a const
  /// scene records it.
  void Record(Vec3 position, double now) const;
  /// Number of recorded points, the newest first.
  size_t PointCount() const { return count_; }
  /// Recorded point `i`, 0 the newest.
  const PathPoint& Point(size_t i) const {
    return points_[(newest_ + kMaxPoints - i) % kMaxPoints];
  }

  static void Describe(TypeBuilder<TrailRenderer>& t);

 protected:
  /// A trail starts afresh each time it is shown.
  void OnEnable() override;

 private:
  mutable std::array<PathPoint, kMaxPoints> points_{};
  mutable size_t newest_ = 0;
  mutable size_t count_ = 0;
};

}  // namespace engine
