#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "game/character/Player.h"

namespace engine {
template <class T>
class TypeBuilder;
}

/// Touch steering of the local player: one finger dragged over the screen walks the target in
/// the direction of the finger's travel since the last accepted point (screen right is world +X,
/// screen up world +Z); lifting the finger stops it. The match controller hands over the target
/// and switches the component on and off.
class PlayerInput : public engine::Component {
 public:
  /// The character steered.
  engine::Ref<Player> target;

  /// Never written (kept for content that reads it).
  engine::Vec2 moveDirection() const { return moveDirection_; }

  /// A finger touched down at `position` (screen pixels): it becomes the anchor.
  void OnPointerDown(engine::Vec2 position);
  /// Walks the target along the screen direction `direction`, mapped onto the ground plane.
  void OnPointerMove(engine::Vec2 direction);
  /// The finger left the screen: the target stops.
  void OnPointerUp();

  static void Describe(engine::TypeBuilder<PlayerInput>& t);

 protected:
  void Update() override;

 private:
  // Finger travel from the anchor, in screen pixels, before a new direction is sent.
  float _moveMinDistance = 10;
  engine::Vec2 moveDirection_{0};
  // The finger position at touch-down or at the last accepted move.
  engine::Vec2 _lastPointerPos{0};
};
