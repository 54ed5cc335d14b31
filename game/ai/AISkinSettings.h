#pragma once

#include <vector>

#include "engine/content/Record.h"
#include "engine/content/Template.h"
#include "game/character/PlayerSkin.h"

namespace engine {
template <class T>
class TypeBuilder;
}

/// A pool of skins enemies are dressed from.
class AISkinSettings : public engine::Asset {
 public:
  /// The skin templates of the pool.
  std::vector<engine::TemplateRef<PlayerSkin>> skins;

  /// Up to `count` distinct skins of the pool in random order (every skin once when `count`
  /// exceeds the pool, none when it is 0 or less); the pool itself is left as it is.
  std::vector<engine::TemplateRef<PlayerSkin>> GetRandomSkins(int count);

  static void Describe(engine::TypeBuilder<AISkinSettings>& t);
};
