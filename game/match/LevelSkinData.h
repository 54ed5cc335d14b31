#pragma once

#include <memory>

#include "engine/content/Template.h"
#include "game/ai/AISkinSettings.h"
#include "game/character/PlayerSkin.h"

namespace engine {
template <class T>
class TypeBuilder;
}

/// One row of the per-level skin table: the enemies' skin set from a level on, and the skin
/// given to the local player on reaching exactly that level.
class LevelSkinData {
 public:
  /// The level number the row is for.
  int levelId = 0;
  /// Skin set for enemies from this level on (may be none).
  std::shared_ptr<AISkinSettings> aiSkinSettings;
  /// Skin given to the local player on reaching exactly this level (may be none).
  engine::TemplateRef<PlayerSkin> playerSkinReward;

  static void Describe(engine::TypeBuilder<LevelSkinData>& t);
};
