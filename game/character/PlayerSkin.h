#pragma once

#include "engine/core/Component.h"

namespace engine {
template <class T>
class TypeBuilder;
}

/// The exchangeable body of a character, on the root of every skin template. For now it only
/// names the skin; the body, ragdoll and colouring come with the character's rig.
class PlayerSkin : public engine::Component {
 public:
  /// Identifier the skin catalogue and the skin rewards look the skin up by.
  int id = 0;

  static void Describe(engine::TypeBuilder<PlayerSkin>& t);
};
