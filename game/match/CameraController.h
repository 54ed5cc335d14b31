#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/render/Camera.h"

namespace engine {
template <class T>
class TypeBuilder;
}

/// Jumps the camera between its two viewpoints: the arena and the menu stage.
class CameraController : public engine::Component {
 public:
  /// The controller of the scene (the one created last), or nullptr.
  static CameraController* Instance() { return instance_.Get(); }

  /// Viewpoint on the arena.
  engine::Ref<engine::SceneObject> gamePosition;
  /// Viewpoint on the menu stage.
  engine::Ref<engine::SceneObject> menuPosition;

  /// The camera on the controller's own object, found when created.
  engine::Camera* cam() const { return cam_.Get(); }

  /// Places the camera at the arena viewpoint at once.
  void SetToGamePosition();
  /// Places the camera at the menu viewpoint at once.
  void SetToMenuPosition();

  static void Describe(engine::TypeBuilder<CameraController>& t);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void MoveTo(const engine::Ref<engine::SceneObject>& marker);

  static inline engine::Ref<CameraController> instance_;
  engine::Ref<engine::Camera> cam_;
};
