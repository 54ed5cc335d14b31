#pragma once

#include <memory>
#include <string>

#include "engine/content/Record.h"
#include "engine/render/Texture.h"

namespace engine {
template <class T>
class TypeBuilder;
}

/// The display identity of a character, shown on its name tag.
class PlayerInfo : public engine::Record {
 public:
  /// Display name of the character.
  std::string Name;
  /// Flag shown next to the name (none: no flag).
  std::shared_ptr<engine::Texture> flag;

  static void Describe(engine::TypeBuilder<PlayerInfo>& t);
};
