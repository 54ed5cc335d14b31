/*
 * Creates a name tag when a character is restored, destroys it on the death event and moves the
 * tags each frame. The static Player events are heard only while the component is enabled, and
 * disabling it clears the tags. A destroyed tag leaves an empty reference in uiList, which a later
 * Update notices and has UpdateUIList drop.
 */
#include "game/hud/PlayersUIController.h"

#include "engine/content/TypeBuilder.h"
#include "engine/core/Scene.h"
#include "engine/ui/ReferenceScreen.h"
#include "engine/ui/UIElement.h"
#include "game/character/Player.h"
#include "game/match/Game.h"

void PlayersUIController::Start() {
  if (!_cam)
    _cam = engine::Camera::Main(GetScene());
}

void PlayersUIController::OnEnable() {
  for (const auto& tag : uiList) {
    if (tag)
      tag->Owner().SetActive(true);
  }
  Player::OnRestored.Subscribe(this, &PlayersUIController::OnPlayerRestored);
  Player::OnDead.Subscribe(this, &PlayersUIController::OnPlayerDead);
}

void PlayersUIController::OnDisable() {
  ClearUI();
  Player::OnRestored.Unsubscribe(this, &PlayersUIController::OnPlayerRestored);
  Player::OnDead.Unsubscribe(this, &PlayersUIController::OnPlayerDead);
}

void PlayersUIController::CreateUI(Player* player) {
  PlayerUI* tag = uiPrefab.Instantiate(GetScene(), uiParent.Get());
  if (!tag)
    return;
  tag->player(player);
  tag->UpdateUI();
  uiList.emplace_back(tag);
}

void PlayersUIController::RemoveUI(Player* player) {
  for (const auto& tag : uiList) {
    // One tag per call: the first that belongs to this character goes, and its list entry stays
    // until the list is compacted.
    if (tag && tag->player() == player) {
      GetScene().Destroy(tag->Owner());
      return;
    }
  }
}

void PlayersUIController::ClearUI() {
  for (const auto& tag : uiList) {
    if (tag)
      GetScene().Destroy(tag->Owner());
  }
  uiList.clear();
}

void PlayersUIController::UpdateUIList() {
  // Survivors go into a new list, so nothing is erased from uiList while it is walked and creation
  // order is kept.
  std::vector<engine::Ref<PlayerUI>> kept;
  for (const auto& tag : uiList) {
    if (!tag)
      continue;
    if (!tag->player()) {
      GetScene().Destroy(tag->Owner());
      continue;
    }
    tag->UpdateUI();
    kept.push_back(tag);
  }
  uiList = std::move(kept);
}

void PlayersUIController::Update() {
  const Game* game = Game::Instance();
  const Player* local = game ? game->localPlayer() : nullptr;
  bool needsCleaning = false;
  for (const auto& tag : uiList) {
    Player* player = tag ? tag->player() : nullptr;
    if (!player) {
      // Only noted here, because compacting replaces uiList and must wait until this loop over it
      // is done.
      needsCleaning = true;
      continue;
    }
    // The local player's tag looks its own and is drawn over the others.
    tag->ShowAsLocal(player == local);
    if (player == local) {
      const engine::SceneObject* parent = tag->Owner().Parent();
      // The tag is itself a child of parent, so the list of children is not empty and back() is
      // valid.
      if (parent && parent->Children().back() != &tag->Owner())
        tag->Owner().SetAsLastSibling();
    }
    if (_cam) {
      // The point is asked for in the reference screen's size, so screenPosOffset counts in those
      // units too.
      const engine::Vec3 p =
          _cam->WorldToScreenPoint(player->Owner().Position(), engine::kReferenceScreenSize);
      if (auto* element = tag->Owner().GetComponent<engine::UIElement>()) {
        element->position = engine::Vec2(p.x, p.y) + screenPosOffset;
      }
    }
    // Compared in place: a copy of the name and the flag's handle each frame is the cost.
    const PlayerInfo* info = player->info.get();
    // A character without info should have a blank tag, so leftover text or a leftover flag also
    // counts as a difference.
    const bool nameDiffers =
        tag->name_txt && (info ? tag->name_txt->text != info->Name : !tag->name_txt->text.empty());
    const bool flagDiffers =
        tag->flag_img && tag->flag_img->sprite.get() != (info ? info->flag.get() : nullptr);
    if (nameDiffers || flagDiffers)
      tag->UpdateUI();
  }
  if (needsCleaning)
    UpdateUIList();
}

void PlayersUIController::Describe(engine::TypeBuilder<PlayersUIController>& t) {
  t.Field("_cam", &PlayersUIController::_cam);
  t.Field("uiPrefab", &PlayersUIController::uiPrefab);
  t.Field("uiParent", &PlayersUIController::uiParent);
  t.Field("screenPosOffset", &PlayersUIController::screenPosOffset);
}
