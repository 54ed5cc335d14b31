/*
 * Turns one finger's drag into walking commands for the target player: a touch sets an anchor, a
 * long enough move from it sends a direction, and lifting the finger stops the walk.
 */
#include "game/character/PlayerInput.h"

#include "engine/content/TypeBuilder.h"
#include "engine/core/Scene.h"

void PlayerInput::Describe(engine::TypeBuilder<PlayerInput>& t) {
  t.Field("target", &PlayerInput::target);
  t.Field("_moveMinDistance", &PlayerInput::_moveMinDistance);
  t.Method("OnPointerUp", &PlayerInput::OnPointerUp);
}

void PlayerInput::OnPointerDown(engine::Vec2 position) {
  _lastPointerPos = position;
}

void PlayerInput::OnPointerMove(engine::Vec2 direction) {
  if (Player* player = target.Get())
    player->Move(engine::Vec3(direction.x, 0, direction.y));
}

void PlayerInput::OnPointerUp() {
  if (Player* player = target.Get())
    player->Stop();
}

void PlayerInput::Update() {
  if (!target)
    return;
  const engine::Input& input = GetScene().input;
  // Two fingers or more steer nothing, not even when they lift.
  if (input.TouchCount() != 1)
    return;
  const engine::Touch& touch = input.GetTouch(0);
  switch (touch.phase) {
    case engine::TouchPhase::Began:
      OnPointerDown(touch.position);
      break;
    case engine::TouchPhase::Ended:
    case engine::TouchPhase::Canceled:
      OnPointerUp();
      break;
    case engine::TouchPhase::Moved:
      // Short moves leave the anchor where it is, so they add up.
      if (glm::distance(_lastPointerPos, touch.position) < _moveMinDistance)
        break;
      // Drag length does not affect speed: an offset of (30, 40) becomes (0.6, 0.8) and reaches
      // Move as (0.6, 0, 0.8). Moving the anchor afterwards makes the next direction depend on
      // newer motion only.
      OnPointerMove(engine::SafeNormalize(touch.position - _lastPointerPos));
      _lastPointerPos = touch.position;
      break;
    case engine::TouchPhase::Stationary:
      break;
  }
}
