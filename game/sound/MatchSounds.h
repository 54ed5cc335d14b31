#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/character/Player.h"

namespace engine {
template <class T>
class TypeBuilder;
}

class WeaponCharge;

/// The sounds of a match that come from the characters and the charges: a character knocked
/// over, a death, a charge passing close to the local player (placed left or right of it). The
/// local player's own fall and death have cues of their own (which may vibrate the phone).
class MatchSounds : public engine::Component {
 public:
  /// Cue of a character of the roster knocked over, and of the local player knocked over.
  std::string hitCue = "hit";
  std::string localHitCue = "hit_you";
  /// Cue of a character's death, and of the local player's.
  std::string deathCue = "death";
  std::string localDeathCue = "death_you";
  /// Cue of a flying charge passing close to the living local player.
  std::string closePassCue = "whoosh";
  /// How close a charge's path must come to the local player (world units, along the floor).
  float closePassDistance = 1.6f;

  static void Describe(engine::TypeBuilder<MatchSounds>& t);

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  struct Character {
    engine::Ref<Player> player;
    Player::State state;
  };
  struct Passing {
    engine::Ref<WeaponCharge> charge;
    // The nearest it has come so far, and whether it has come nearer since it was first seen.
    float nearest;
    bool approached;
  };

  void OnDead(Player* player);
  void OnLaunch(WeaponCharge* charge);
  void Watch(Player* player, bool local);
  void FollowCharges(const Player& local);

  std::vector<Character> characters_;
  std::vector<Passing> charges_;
};
