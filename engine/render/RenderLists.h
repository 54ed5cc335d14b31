#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "engine/core/Scene.h"

namespace engine {

class Renderer;

/// What a renderer draws; the render lists keep each kind apart.
enum class RendererKind {
  /// Draws nothing (a plain Renderer, which only carries flags and a material).
  None,
  Mesh,
  Sprite,
  Line,
  Trail,
};

constexpr size_t kRendererKinds = static_cast<size_t>(RendererKind::Trail) + 1;

/// The scene's renderers that draw (enabled, on an object active in the hierarchy), kept by
/// kind as they are enabled and disabled, so that drawing a frame neither walks the scene nor
/// asks each component what it is. Within a kind the order is not the hierarchy's.
class RenderLists : public SceneSystem {
 public:
  explicit RenderLists(Scene&) {}
  ~RenderLists() override;
  RenderLists(const RenderLists&) = delete;
  RenderLists& operator=(const RenderLists&) = delete;

  /// Nothing to advance: the lists change as renderers are enabled and disabled.
  void Step(float) override {}

  /// The drawing renderers of `kind`; each is of the class the kind names.
  const std::vector<Renderer*>& Of(RendererKind kind) const {
    return lists_[static_cast<size_t>(kind)];
  }

  /// Lists a renderer that started drawing; one already listed stays listed once.
  void Add(Renderer& renderer);
  /// Takes a renderer off its list (the last one takes its place); one not listed is ignored.
  void Remove(Renderer& renderer);

 private:
  std::array<std::vector<Renderer*>, kRendererKinds> lists_;
};

}  // namespace engine
