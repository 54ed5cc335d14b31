/*
 * Copies the name and flag of the character it refers to into the tag when UpdateUI is called;
 * setting the character alone changes nothing on screen.
 */
#include "game/hud/PlayerUI.h"

#include "engine/content/TypeBuilder.h"
#include "game/character/Player.h"

Player* PlayerUI::player() const {
  return player_.Get();
}

void PlayerUI::player(Player* p) {
  player_ = p;
}

void PlayerUI::UpdateUI() {
  const Player* p = player_.Get();
  if (name_txt)
    name_txt->text = p && p->info ? p->info->Name : std::string();
  if (flag_img)
    flag_img->sprite = p && p->info ? p->info->flag : nullptr;
}

void PlayerUI::ShowAsLocal(bool local) {
  // Switches only on a difference, so it can be called every frame.
  if (localMark && localMark->ActiveSelf() != local)
    localMark->SetActive(local);
}

void PlayerUI::Describe(engine::TypeBuilder<PlayerUI>& t) {
  t.Field("name_txt", &PlayerUI::name_txt);
  t.Field("flag_img", &PlayerUI::flag_img);
  t.Field("localMark", &PlayerUI::localMark);
}
