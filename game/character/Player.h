#pragma once

#include <memory>
#include <vector>

#include "engine/content/Template.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/physics/Physics.h"
#include "game/character/PlayerSkin.h"
#include "game/character/RigidBodyStandUpSettings.h"
#include "game/match/PlayerInfo.h"

namespace engine {
class Animator;
class Material;
class Rigidbody;
template <class T>
class TypeBuilder;
}  // namespace engine

/// The physics character shared by the local player and the enemies. It sits on the
/// character's root next to the root rigid body and wears one skin as a child object. Steering
/// only calls Move and Stop: the frame tick then walks the body directly while it stands on the
/// ground, physics supplies gravity and collisions. A hit swaps the animated body for the
/// skin's ragdoll; after a time on the ground stand-up forces lift it until the root is upright
/// enough, and the character snaps back to its animated, standing self.
class Player : public engine::Component {
 public:
  /// What the character is doing.
  enum class State { Moving = 0, Hitted = 1, StandUp = 2, Wait = 3, Dead = 4 };

  /// Raised at the end of Restore, that is once when a character is created.
  static inline engine::Event<Player*> OnRestored;
  /// Raised once per death, by Kill.
  static inline engine::Event<Player*> OnDead;

  // Data ---------------------------------------------------------------------------------------
  /// Display name and flag of the character, replaced by the match roster.
  std::shared_ptr<PlayerInfo> info = std::make_shared<PlayerInfo>();

  // Tuning -------------------------------------------------------------------------------------
  /// Skin worn when RespawnSkin is given none.
  engine::TemplateRef<PlayerSkin> standartSkinPrefab;
  /// Walking speed per unit length of moveDirection, world units per second.
  float moveSpeed = 3;
  /// Rate at which moveDirection follows newMoveDirection, per second.
  float rotateSmoothSpeed = 3;
  /// Seconds from death to the hide step.
  float hideAfterKillDelay = 2;
  /// World height the root is put back to when balance returns; the ground ray is 0.2 longer.
  float height = 0.58f;
  /// Rate of the upright stabilisation while waiting, per second.
  float stabilizationAnglePower = 2.5f;
  /// Seconds on the ground a hit lasts before standing up.
  float hitTime = 2;
  /// Knock-over threshold on contact with another character, against a roll in [0, 100).
  float chanceToHitPlayer = 10;
  /// Impulse of a knock-over on contact.
  float hitPower = 10;
  /// Tuning kept for the editor; standing up uses the skin's list.
  std::vector<RigidBodyStandUpSettings> standUpRbList;
  /// Tuning kept for the editor; nothing reads it.
  float isLostBalanceAngleMin = 30;
  /// Balance below which the character counts as off balance; the editor keeps it in
  /// [0.25, 0.9].
  float minBalanceFactor = 0.7f;
  /// Tuning kept for the editor; nothing reads it.
  float isLostBalanceSpeedFactor = 0.5f;
  /// Effect instantiated where the character dies (optional).
  engine::TemplateRef<engine::SceneObject> killFX_prefab;
  /// Material the character's renderers take on death.
  std::shared_ptr<engine::Material> killed_mat;
  /// Always show the ragdoll instead of the animated body.
  bool ragdollOnly = false;

  // State (read only) --------------------------------------------------------------------------
  /// Template of the skin worn.
  const engine::TemplateRef<PlayerSkin>& currentSkinPrefab() const { return currentSkinPrefab_; }
  /// The skin instance, a child of the character (nullptr when missing).
  PlayerSkin* Skin() const { return skin_.Get(); }
  /// Smoothed walking direction; its length scales the speed.
  engine::Vec3 moveDirection() const { return moveDirection_; }
  /// Direction requested by the last accepted Move.
  engine::Vec3 newMoveDirection() const { return newMoveDirection_; }
  /// Never set (kept for content that reads it).
  bool isMoving() const { return isMoving_; }
  /// From Kill until Restore.
  bool isDead() const { return isDead_; }
  /// While set, Kill has no effect.
  bool isImmortal() const { return isImmortal_; }
  /// Whether the last balance update found the character off balance.
  bool isLostBalance() const { return isLostBalance_; }
  /// Latest balance reading.
  float balanceVaue() const { return balanceVaue_; }
  /// What the character is doing.
  State state() const { return state_; }
  /// The root rigid body (nullptr when the character has none).
  engine::Rigidbody* rb() const { return rb_.Get(); }
  /// The animator of the skin's animated body (nullptr when missing).
  engine::Animator* animator() const { return animator_.Get(); }

  // Steering -----------------------------------------------------------------------------------
  /// Starts or goes on walking along `direction` (not normalised); accepted only while waiting
  /// or moving.
  void Move(engine::Vec3 direction);
  /// Ends a walk and plays "Wait"; acts only while moving.
  void Stop();
  /// Whether a collider tagged "Ground" lies within height + 0.2 below the root.
  bool isGrounded() const;

  // Balance, hits and standing up --------------------------------------------------------------
  /// Knocks the character over with the world impulse `force`, unless it is down or dead.
  void Hit(engine::Vec3 force);
  /// Ends a knock-over at once: a Hitted character starts standing up.
  void StandUp();
  /// Snaps back to standing: ragdoll off, animator on, rotation locked, at rest, at height.
  void ReturnBalance();
  /// Puts the root at world height `height`, keeping x and z.
  void ReturnHeight();
  /// true: the root body turns only about the vertical axis; false: it turns freely.
  void FreezeRotation(bool value);

  // Death and presentation ---------------------------------------------------------------------
  /// Kills the character unless it is immortal or already dead, then raises OnDead and hides it
  /// after hideAfterKillDelay.
  void Kill();
  /// Brings the character back to its living look: waiting, upright, visible, OnRestored.
  void Restore();
  /// Shows the ragdoll (true) or the animated body (false); ragdollOnly keeps the ragdoll.
  void EnableRagdoll(bool value);
  /// While set, Kill has no effect.
  void SetIsImmortal(bool value);
  /// Plays "Win" on layer 0.
  void PlayWinAnimation();
  /// Plays "Defeat" on layer 0.
  void PlayDefeatAnimation();
  /// Plays "Wait" on layer 0.
  void PlayWaitAnimation();

  // Skins --------------------------------------------------------------------------------------
  /// Wears a new instance of `prefab` (none: the standard skin), keeping the colour.
  void RespawnSkin(const engine::TemplateRef<PlayerSkin>& prefab);
  /// Paints the skin's coloured renderers.
  void SetColor(engine::Color color);

  void OnCollisionEnter(const engine::Collision& collision) override;
  void OnValidate() override;

  static void Describe(engine::TypeBuilder<Player>& t);

 protected:
  void Awake() override;
  void Update() override;

  /// Which way the body's up direction leans, 0 along world X to 1 along world Z; also stored
  /// as the balance reading.
  float getRigidBodyBalance(const engine::Rigidbody& body);
  /// Measures the root's tilt and acts when it crosses minBalanceFactor.
  void UpdateBalanceState();
  /// Called when balance is lost (nothing to do).
  void OnLostBalance();
  /// Called when balance returns: stands the character up unless it is still Hitted.
  void OnReturnBalance();

 private:
  static engine::Routine HitTimer(engine::Ref<Player> self);
  void Walk(float dt);
  void ApplyStandUpForces(float dt);
  void StabilizeUpright(float dt);
  void Hide();
  engine::Collider* SkinCollider() const;
  void PlayOnBaseLayer(const char* state);

  engine::TemplateRef<PlayerSkin> currentSkinPrefab_;
  engine::Ref<PlayerSkin> skin_;
  engine::Vec3 moveDirection_{0};
  engine::Vec3 newMoveDirection_{0};
  bool isMoving_ = false;
  bool isDead_ = false;
  bool isImmortal_ = false;
  bool isLostBalance_ = false;
  float balanceVaue_ = 0;
  State state_ = State::Moving;
  engine::Ref<engine::Rigidbody> rb_;
  engine::Ref<engine::Animator> animator_;
  std::vector<engine::Rigidbody*> bodies_;  // ReturnBalance's look over the bodies
};
