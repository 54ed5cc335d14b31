/*
 * Gives bounds-checked access to a line's points and registers its fields after those of the
 * Renderer base.
 */
#include "engine/render/LineRenderer.h"

#include "engine/content/TypeBuilder.h"

namespace engine {

void LineRenderer::SetPositionCount(int count) {
  // A negative count becomes 0 before the cast, which would otherwise turn it into an enormous
  // unsigned size.
  positions.resize(static_cast<size_t>(count < 0 ? 0 : count), Vec3(0));
}

void LineRenderer::SetPosition(int index, Vec3 position) {
  if (index >= 0 && index < PositionCount())
    positions[static_cast<size_t>(index)] = position;
}

Vec3 LineRenderer::GetPosition(int index) const {
  return index >= 0 && index < PositionCount() ? positions[static_cast<size_t>(index)] : Vec3(0);
}

void LineRenderer::Describe(TypeBuilder<LineRenderer>& t) {
  t.Base<Renderer>();
  t.Field("positions", &LineRenderer::positions);
  t.Field("width", &LineRenderer::width);
  t.Field("color", &LineRenderer::color);
  t.Field("loop", &LineRenderer::loop);
  t.Field("faceUp", &LineRenderer::faceUp);
}

}  // namespace engine
