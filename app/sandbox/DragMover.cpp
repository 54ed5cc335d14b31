/*
 * Drags its object by the first touch's change in position between updates, keeping the finger and
 * its last position as the anchor.
 */
#include "app/sandbox/DragMover.h"

#include "engine/content/TypeBuilder.h"
#include "engine/core/Scene.h"

namespace arena {

void DragMover::Describe(engine::TypeBuilder<DragMover>& t) {
  t.Field("unitsPerPixel", &DragMover::unitsPerPixel);
}

void DragMover::Update() {
  const engine::Input& input = GetScene().input;
  if (input.TouchCount() == 0) {
    dragging_ = false;
    return;
  }
  const engine::Touch& touch = input.GetTouch(0);
  // A new or different finger only sets the anchor, so the object does not jump to it.
  if (touch.phase == engine::TouchPhase::Began || !dragging_ || touch.fingerId != fingerId_) {
    dragging_ =
        touch.phase != engine::TouchPhase::Ended && touch.phase != engine::TouchPhase::Canceled;
    fingerId_ = touch.fingerId;
    last_ = touch.position;
    return;
  }
  const engine::Vec2 delta = (touch.position - last_) * unitsPerPixel;
  last_ = touch.position;
  engine::SceneObject& self = Owner();
  // Screen y becomes world z: at 0.01 units per pixel, 50 pixels up adds 0.5 to z.
  self.SetPosition(self.Position() + engine::Vec3(delta.x, 0, delta.y));
  if (touch.phase == engine::TouchPhase::Ended || touch.phase == engine::TouchPhase::Canceled)
    dragging_ = false;
}

}  // namespace arena
