/*
 * Moves its own object, and with it the camera component beside it, to the position and rotation
 * of one of two marker objects. A marker that is not set leaves the view where it is.
 */
#include "game/match/CameraController.h"

#include "engine/content/TypeBuilder.h"
#include "engine/core/SceneObject.h"

void CameraController::Describe(engine::TypeBuilder<CameraController>& t) {
  t.Field("gamePosition", &CameraController::gamePosition);
  t.Field("menuPosition", &CameraController::menuPosition);
  t.Method("SetToGamePosition", &CameraController::SetToGamePosition);
  t.Method("SetToMenuPosition", &CameraController::SetToMenuPosition);
}

void CameraController::Awake() {
  instance_ = this;
  cam_ = Owner().GetComponent<engine::Camera>();
}

void CameraController::OnDestroy() {
  // A controller created later may have taken the place already; only the current one may empty
  // it.
  if (instance_.Get() == this)
    instance_ = nullptr;
}

void CameraController::SetToGamePosition() {
  MoveTo(gamePosition);
}

void CameraController::SetToMenuPosition() {
  MoveTo(menuPosition);
}

void CameraController::MoveTo(const engine::Ref<engine::SceneObject>& marker) {
  if (!marker)
    return;
  Owner().SetPosition(marker->Position());
  Owner().SetRotation(marker->Rotation());
}
