#pragma once

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "game/match/PlayerInfo.h"

namespace engine {
template <class T>
class TypeBuilder;
}

/// The character shared by the local player and the enemies. This is the match-facing part
/// only: states, death, immortality and steering requests; the physics body, balance and
/// skins come with the character's rig.
class Player : public engine::Component {
 public:
  /// What the character is doing.
  enum class State { Moving = 0, Hitted = 1, StandUp = 2, Wait = 3, Dead = 4 };

  /// Raised when a character is restored, which happens once when it is created.
  static inline engine::Event<Player*> OnRestored;
  /// Raised once per death, by Kill.
  static inline engine::Event<Player*> OnDead;

  /// Display name of the character, replaced by the match roster.
  std::shared_ptr<PlayerInfo> info = std::make_shared<PlayerInfo>();

  State state() const { return state_; }
  bool isDead() const { return isDead_; }
  bool isImmortal() const { return isImmortal_; }
  /// Direction requested by the last accepted Move.
  engine::Vec3 newMoveDirection() const { return newMoveDirection_; }

  /// Starts walking along `direction`; accepted only while waiting or moving.
  void Move(engine::Vec3 direction);
  /// Ends a walk; acts only while moving.
  void Stop();
  /// Kills the character unless it is immortal or already dead, then raises OnDead.
  void Kill();
  /// Brings the character back: alive, waiting, and announced through OnRestored.
  void Restore();
  /// While set, Kill has no effect.
  void SetIsImmortal(bool value);

  static void Describe(engine::TypeBuilder<Player>& t);

 protected:
  void Awake() override;

 private:
  State state_ = State::Moving;
  bool isDead_ = false;
  bool isImmortal_ = false;
  engine::Vec3 newMoveDirection_{0};
};
