/*
 * Draws random skins from the pool, never asking for more than it holds.
 */
#include "game/ai/AISkinSettings.h"

#include "game/util/SystemExt.h"

std::vector<engine::TemplateRef<PlayerSkin>> AISkinSettings::GetRandomSkins(int count) {
  // With 4 skins, a count of 9 becomes 4 and -2 becomes 0.
  const int picks = SystemExt::Clamp(count, 0, static_cast<int>(skins.size()));
  return SystemExt::RandomValues(skins, picks, true);
}
