/*
 * Binds the character components and two of their enums to the text names the type registry knows
 * them by, in one call on its single shared instance.
 */
#include "game/character/CharacterTypes.h"

#include "engine/content/TypeBuilder.h"
#include "game/character/JointToggler.h"
#include "game/character/Player.h"
#include "game/character/PlayerInput.h"
#include "game/character/PlayerSkin.h"
#include "game/character/PlayerSpawner.h"
#include "game/character/RagdollController.h"
#include "game/character/RigidBodyStandUpSettings.h"

void RegisterCharacterTypes() {
  engine::TypeRegistry& r = engine::TypeRegistry::Instance();
  // The numbers repeat the values declared in Player::State, so a state added or renumbered there
  // needs the same change here.
  r.RegisterEnum<Player::State>(
      "Player.State", {{"Moving", 0}, {"Hitted", 1}, {"StandUp", 2}, {"Wait", 3}, {"Dead", 4}});
  r.RegisterEnum<PlayerSkin::AnimationType>(
      "PlayerSkin.AnimationType",
      {{"idle", 0}, {"Talk", 1}, {"Run", 2}, {"Win", 3}, {"Defeat", 4}, {"None", 5}});
  r.Register<RigidBodyStandUpSettings>("RigidBodyStandUpSettings");
  r.Register<PlayerSkin>("PlayerSkin");
  r.Register<RagdollController>("RagdollController");
  r.Register<JointToggler>("JointToggler");
  r.Register<Player>("Player");
  r.Register<PlayerInput>("PlayerInput");
  r.Register<PlayerSpawner>("PlayerSpawner");
}
