#include "engine/render/TrailRenderer.h"

#include "engine/content/TypeBuilder.h"

namespace engine {

void TrailRenderer::Record(Vec3 position, double now) const {
  if (count_ > 0 && Point(0).time >= now) {
    // The same moment drawn again (a paused game, a second picture): the head only follows.
    points_[newest_].position = position;
  } else {
    newest_ = (newest_ + 1) % kMaxPoints;
    points_[newest_] = PathPoint{position, now};
    if (count_ < kMaxPoints)
      ++count_;
  }
  // Keep one point at or beyond the trail's end, so the ribbon reaches all the way back.
  while (count_ > 2 && now - Point(count_ - 2).time >= time)
    --count_;
}

void TrailRenderer::OnEnable() {
  count_ = 0;
  Renderer::OnEnable();
}

void TrailRenderer::Describe(TypeBuilder<TrailRenderer>& t) {
  t.Base<Renderer>();
  t.Field("time", &TrailRenderer::time);
  t.Field("width", &TrailRenderer::width);
  t.Field("color", &TrailRenderer::color);
}

}  // namespace engine
