/*
 * Holds layer names and a symmetric collision matrix, one 32-bit mask per layer, starting with
 * every pair colliding.
 */
#include "engine/core/LayerTable.h"

#include "engine/core/SceneObject.h"

namespace engine {

LayerTable::LayerTable() {
  masks_.fill(~uint32_t{0});
  names_[Layers::kDefault] = "Default";
  names_[Layers::kIgnoreRaycast] = "IgnoreRaycast";
  names_[Layers::kUI] = "UI";
}

int LayerTable::Find(std::string_view name) const {
  // Unnamed layers hold empty strings, so an empty name would match the first of them.
  if (name.empty())
    return -1;
  for (int i = 0; i < kCount; ++i) {
    if (names_[static_cast<size_t>(i)] == name)
      return i;
  }
  return -1;
}

const std::string& LayerTable::Name(int layer) const {
  static const std::string kNone;
  return InRange(layer) ? names_[static_cast<size_t>(layer)] : kNone;
}

void LayerTable::SetName(int layer, std::string name) {
  if (InRange(layer))
    names_[static_cast<size_t>(layer)] = std::move(name);
}

void LayerTable::SetCollide(int a, int b, bool collide) {
  if (!InRange(a) || !InRange(b))
    return;
  // SetCollide(0, 5, false) clears bit 5 of mask 0 and bit 0 of mask 5, so Collide gives the same
  // answer both ways round.
  const auto set = [collide](uint32_t& mask, int bit) {
    mask = collide ? mask | uint32_t{1} << bit : mask & ~(uint32_t{1} << bit);
  };
  set(masks_[static_cast<size_t>(a)], b);
  set(masks_[static_cast<size_t>(b)], a);
  ++version_;
}

}  // namespace engine
