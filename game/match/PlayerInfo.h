#pragma once

#include <string>

#include "engine/content/Record.h"

namespace engine {
template <class T>
class TypeBuilder;
}

/// The display identity of a character, shown on its name tag.
class PlayerInfo : public engine::Record {
 public:
  /// Display name of the character.
  std::string Name;

  static void Describe(engine::TypeBuilder<PlayerInfo>& t);
};
