/*
 * Runs a cannon's shot and its removal as two independent delayed routines. Start launches them
 * according to the flags, and outside callers can launch more through Shoot and DestroyObject;
 * nothing here makes one routine wait for the other.
 */
#include "game/hazards/Cannon.h"

#include "engine/anim/ClipAnimation.h"
#include "engine/content/TypeBuilder.h"
#include "engine/core/Scene.h"

void Cannon::Describe(engine::TypeBuilder<Cannon>& t) {
  t.Field("autoShoot", &Cannon::autoShoot);
  t.Field("autoDestroy", &Cannon::autoDestroy);
  t.Field("autoShootDelay", &Cannon::autoShootDelay).Seconds();
  t.Field("autoDestroyDelay", &Cannon::autoDestroyDelay).Seconds();
  t.Field("destroyAnimation", &Cannon::destroyAnimation);
  t.Field("chargePrefab", &Cannon::chargePrefab);
  t.Field("chargeSpeed", &Cannon::chargeSpeed);
  t.Field("chargeSpawnPoint", &Cannon::chargeSpawnPoint);
  t.Method("Shoot", &Cannon::Shoot);
  t.Method("DestroyObject", &Cannon::DestroyObject);
}

void Cannon::Start() {
  // Both delays count from the same frame: with 0.8 and 1.5 seconds the shot comes about 0.7
  // seconds before the removal begins.
  if (autoShoot)
    Shoot(autoShootDelay);
  if (autoDestroy)
    DestroyObject(autoDestroyDelay);
}

void Cannon::Shoot(float delay) {
  StartRoutine(ShootAfter(delay));
}

void Cannon::DestroyObject(float delay) {
  StartRoutine(RemoveAfter(delay));
}

engine::Routine Cannon::ShootAfter(float delay) {
  co_await engine::WaitSeconds{delay};
  if (!chargePrefab || !chargeSpawnPoint)
    co_return;
  WeaponCharge* charge = chargePrefab.Instantiate(GetScene());
  if (!charge)
    co_return;
  // Position and facing are read after the wait, so the charge follows where the cannon points
  // when it fires.
  charge->Owner().SetPosition(chargeSpawnPoint->Position());
  charge->moveSpeed = chargeSpeed;
  charge->moveDirection = Owner().Forward();
  charge->moving = true;
}

engine::Routine Cannon::RemoveAfter(float delay) {
  co_await engine::WaitSeconds{delay};
  engine::Ref<engine::ClipAnimation> clips =
      Owner().GetComponentInChildren<engine::ClipAnimation>();
  if (clips && destroyAnimation) {
    clips->Play(destroyAnimation->name);
    // The reference is tested again after every frame, because the animation component may
    // disappear while the routine is suspended.
    while (clips && clips->IsPlaying())
      co_await engine::NextFrame{};
  }
  GetScene().Destroy(Owner());
}
