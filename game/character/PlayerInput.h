#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/character/Player.h"

namespace engine {
template <class T>
class TypeBuilder;
}

/// Touch steering of the local player. For now it only holds the steered character; the
/// match controller hands it over and switches the component on and off.
class PlayerInput : public engine::Component {
 public:
  /// The character steered.
  engine::Ref<Player> target;

  static void Describe(engine::TypeBuilder<PlayerInput>& t);
};
