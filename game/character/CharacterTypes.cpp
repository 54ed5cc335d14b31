#include "game/character/CharacterTypes.h"

#include "engine/content/TypeBuilder.h"
#include "game/character/Player.h"
#include "game/character/PlayerInput.h"
#include "game/character/PlayerSkin.h"

void PlayerSkin::Describe(engine::TypeBuilder<PlayerSkin>& t) {
  t.Field("id", &PlayerSkin::id);
}

void PlayerInput::Describe(engine::TypeBuilder<PlayerInput>& t) {
  t.Field("target", &PlayerInput::target);
}

void RegisterCharacterTypes() {
  engine::TypeRegistry& r = engine::TypeRegistry::Instance();
  r.RegisterEnum<Player::State>(
      "Player.State", {{"Moving", 0}, {"Hitted", 1}, {"StandUp", 2}, {"Wait", 3}, {"Dead", 4}});
  r.Register<Player>("Player");
  r.Register<PlayerInput>("PlayerInput");
  r.Register<PlayerSkin>("PlayerSkin");
}
