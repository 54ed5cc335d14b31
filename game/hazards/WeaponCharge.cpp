/*
 * Carries a charge from launch to removal. Start enters it in the scene's ChargeTable, announces
 * it and may start the removal routine; Update moves it and refreshes its row, and OnDestroy gives
 * the row up. Collisions and triggers both end in Touch, which decides whether a character dies.
 */
#include "game/hazards/WeaponCharge.h"

#include <algorithm>

#include "engine/anim/ClipAnimation.h"
#include "engine/content/TypeBuilder.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "game/character/Player.h"
#include "game/hazards/ChargeTable.h"
#include "game/match/MatchStats.h"

void WeaponCharge::Describe(engine::TypeBuilder<WeaponCharge>& t) {
  t.Field("autoDestroy", &WeaponCharge::autoDestroy);
  t.Field("autoDestroyDelay", &WeaponCharge::autoDestroyDelay).Seconds();
  t.Field("removeType", &WeaponCharge::removeType);
  t.Field("destroyAnimation", &WeaponCharge::destroyAnimation);
  t.Field("moveDirection", &WeaponCharge::moveDirection);
  t.Field("moveSpeed", &WeaponCharge::moveSpeed);
  t.Field("moving", &WeaponCharge::moving);
  t.Field("exclusiveHiTags", &WeaponCharge::exclusiveHiTags);
  t.Method("DestroyObject", &WeaponCharge::DestroyObject);
}

engine::Rigidbody* WeaponCharge::rb() {
  if (!_rb)
    _rb = Owner().GetComponent<engine::Rigidbody>();
  return _rb.Get();
}

engine::Vec3 WeaponCharge::position() const {
  return Owner().LocalPosition();
}

void WeaponCharge::Awake() {
  // A charge is a body in the physics world; templates give it one with their own settings.
  if (!rb())
    _rb = Owner().AddComponent<engine::Rigidbody>();
}

void WeaponCharge::Start() {
  MatchStats::Count(&MatchStats::charges);
  table_ = &GetScene().GetSystem<ChargeTable>();
  // The row is added before the event is raised, so subscribers already find the charge in the
  // table.
  table_->Add(*this);
  if (OnLaunchBullet.HasSubscribers())
    OnLaunchBullet.Raise(this);
  if (autoDestroy)
    DestroyObject(autoDestroyDelay);
}

void WeaponCharge::Update() {
  if (moving) {
    engine::SceneObject& self = Owner();
    // A direction of (0, 0, 2) at speed 3 moves the charge 0.12 units along z in a frame of 0.02
    // seconds.
    self.SetPosition(self.Position() + moveDirection * moveSpeed * GetScene().time.deltaTime);
  }
  // Refreshed even when the charge does not fly itself, since a moving parent can still change its
  // world position.
  table_->Refresh(*this);
}

void WeaponCharge::OnDestroy() {
  // A charge destroyed before its first frame has no table and no row to give up.
  if (table_)
    table_->Remove(*this);
}

void WeaponCharge::DestroyObject(float delay) {
  StartRoutine(Removal(delay));
}

engine::Routine WeaponCharge::Removal(float delay) {
  co_await engine::WaitSeconds{delay};
  engine::Ref<engine::ClipAnimation> clips =
      Owner().GetComponentInChildren<engine::ClipAnimation>();
  if (clips && destroyAnimation) {
    clips->Play(destroyAnimation->name);
    // The reference is tested again after every frame, because the animation component may be
    // destroyed while the routine waits.
    while (clips && clips->IsPlaying())
      co_await engine::NextFrame{};
  }
  if (removeType == RemoveType::Disable) {
    // A deactivated charge keeps its table row, which is given up only in OnDestroy.
    Owner().SetActive(false);
  } else {
    GetScene().Destroy(Owner());
  }
}

void WeaponCharge::OnCollisionEnter(const engine::Collision& collision) {
  // The tag is checked on the collider's own object, while the character is searched from the
  // collision's object upwards; a trigger passes one object for both.
  if (collision.collider && collision.gameObject)
    Touch(collision.collider->Owner(), *collision.gameObject);
}

void WeaponCharge::OnTriggerEnter(engine::Collider& other) {
  Touch(other.Owner(), other.Owner());
}

void WeaponCharge::Touch(const engine::SceneObject& colliderObject,
                         const engine::SceneObject& side) {
  if (std::find(exclusiveHiTags.begin(), exclusiveHiTags.end(), colliderObject.tag) !=
      exclusiveHiTags.end()) {
    return;
  }
  // A limb or a skin part counts as the character it belongs to.
  Player* player = side.GetComponentInParent<Player>();
  if (!player)
    return;
  const bool wasDead = player->isDead();
  player->Kill();
  // Comparing the state before and after Kill raises the event once per death: not for a character
  // already dead, nor for one that Kill leaves alive.
  if (!wasDead && player->isDead() && OnKill.HasSubscribers())
    OnKill.Raise(this, player);
}
