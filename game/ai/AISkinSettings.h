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

  static void Describe(engine::TypeBuilder<AISkinSettings>& t);
};
