#pragma once

#include <array>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"

namespace engine {
class Scene;
}

namespace engine::platform {

/// The debug inspector (F1): the scene tree, the selected object's transform and components
/// with their described fields, plain kinds editable in place (the component's OnValidate runs
/// after each edit), and a graph of recent frame times. Drawn with ImGui.
class Inspector {
 public:
  /// Whether it is drawn; off at start.
  bool visible = false;

  /// Records the wall-clock duration of a frame for the graph.
  void RecordFrameTime(float seconds);
  /// Draws the inspector's window (when visible) for `scene`.
  void Draw(Scene& scene);
  /// Whether a window point (from the top-left, y down) lies on the inspector's window.
  bool Covers(Vec2 windowPoint) const;

 private:
  static constexpr size_t kFrameHistory = 240;

  void DrawTree(SceneObject& object);
  void DrawSelected(SceneObject& object);
  void DrawComponent(Component& component, int index);

  Ref<SceneObject> selected_;
  std::array<float, kFrameHistory> frameMs_{};
  size_t nextFrame_ = 0;
  size_t recorded_ = 0;
  Vec2 windowMin_{0};
  Vec2 windowMax_{0};
  bool drawn_ = false;
};

}  // namespace engine::platform
