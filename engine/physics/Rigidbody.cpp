/*
 * Passes a body component's settings, velocities and pushes on to the Bullet body that the physics
 * world keeps for it. Enabling registers the component; disabling or destroying it takes it out
 * again. Calls made while it is unregistered store settings and velocities but have no Bullet body
 * to reach. While it is registered, plain settings are applied at once, whereas a kinematic switch
 * or an inspector edit is only noted for the next step.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/content/TypeBuilder.h"
#include "engine/core/Scene.h"
#include "engine/physics/PhysicsRecords.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

Rigidbody::~Rigidbody() {
  if (world_)
    world_->RemoveBody(*this);
}

void Rigidbody::OnEnable() {
  GetScene().GetSystem<PhysicsWorld>().AddBody(*this);
}

void Rigidbody::OnDisable() {
  if (world_)
    world_->RemoveBody(*this);
}

Vec3 Rigidbody::Velocity() const {
  // While registered, the answer is Bullet's own, so gravity, contacts and locked axes can make it
  // differ from the value last set.
  return record_ ? FromBt(record_->rigid->getLinearVelocity()) : velocity_;
}

void Rigidbody::SetVelocity(Vec3 velocity) {
  velocity_ = velocity;
  if (!record_ || isKinematic_)
    return;
  btRigidBody& rigid = *record_->rigid;
  // The factor scales each axis: with (1, 0, 1), a velocity of (3, 5, 2) reaches Bullet as (3, 0,
  // 2).
  rigid.setLinearVelocity(ToBt(velocity) * rigid.getLinearFactor());
  // Setting a velocity does not wake a sleeping Bullet body, which would stay where it is.
  rigid.activate(true);
}

Vec3 Rigidbody::AngularVelocity() const {
  return record_ ? FromBt(record_->rigid->getAngularVelocity()) : angularVelocity_;
}

void Rigidbody::SetAngularVelocity(Vec3 velocity) {
  angularVelocity_ = velocity;
  if (!record_ || isKinematic_)
    return;
  btRigidBody& rigid = *record_->rigid;
  rigid.setAngularVelocity(ToBt(velocity) * rigid.getAngularFactor());
  rigid.activate(true);
}

void Rigidbody::AddForce(Vec3 force, ForceMode mode) {
  // Unlike a velocity, a force is not kept for later: here it is dropped.
  if (!record_ || isKinematic_)
    return;
  btRigidBody& rigid = *record_->rigid;
  if (mode == ForceMode::Impulse) {
    rigid.applyCentralImpulse(ToBt(force));
  } else {
    rigid.applyCentralForce(ToBt(force));
  }
  rigid.activate(true);
}

void Rigidbody::WakeUp() {
  if (record_)
    record_->rigid->activate(true);
}

Vec3 Rigidbody::Position() const {
  return Owner().Position();
}

Quat Rigidbody::Rotation() const {
  return Owner().Rotation();
}

void Rigidbody::SetPosition(Vec3 position) {
  // The object moves first, because Teleport hands the world only the record and no pose.
  Owner().SetPosition(position);
  Teleport();
}

void Rigidbody::SetRotation(Quat rotation) {
  Owner().SetRotation(rotation);
  Teleport();
}

void Rigidbody::Teleport() {
  // A kinematic body is left to the next push, which moves it there and pushes what it meets.
  if (world_ && !isKinematic_)
    world_->Teleport(*record_);
}

void Rigidbody::SetMass(float value) {
  mass_ = value;
  ApplySettings();
}

void Rigidbody::SetDrag(float value) {
  drag_ = value;
  ApplySettings();
}

void Rigidbody::SetAngularDrag(float value) {
  angularDrag_ = value;
  ApplySettings();
}

void Rigidbody::SetUseGravity(bool use) {
  useGravity_ = use;
  ApplySettings();
}

void Rigidbody::SetKinematic(bool kinematic) {
  isKinematic_ = kinematic;
  // The switch rebuilds the body, which waits for the step like every structure change.
  if (world_)
    world_->NoteBodyEdit(*record_);
}

void Rigidbody::SetConstraints(int flags) {
  constraints_ = flags;
  ApplySettings();
}

void Rigidbody::SetContinuousCollision(bool on) {
  continuousCollision_ = on;
  ApplySettings();
}

void Rigidbody::ApplySettings() {
  if (world_)
    world_->ApplySettings(*record_);
}

void Rigidbody::OnValidate() {
  // Edits written straight to the fields bypass the setters and may include isKinematic_, so
  // ApplySettings alone is not used here.
  if (world_)
    world_->NoteBodyEdit(*record_);
}

void Rigidbody::Describe(TypeBuilder<Rigidbody>& t) {
  t.Field("mass", &Rigidbody::mass_);
  t.Field("drag", &Rigidbody::drag_);
  t.Field("angularDrag", &Rigidbody::angularDrag_);
  t.Field("useGravity", &Rigidbody::useGravity_);
  t.Field("isKinematic", &Rigidbody::isKinematic_);
  t.Field("constraints", &Rigidbody::constraints_);
  t.Field("continuousCollision", &Rigidbody::continuousCollision_);
  t.Method("WakeUp", &Rigidbody::WakeUp);
  t.Method("SetKinematic", &Rigidbody::SetKinematic);
  t.Method("SetUseGravity", &Rigidbody::SetUseGravity);
}

}  // namespace engine
