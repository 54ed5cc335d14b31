/*
 * Colliders register with the scene's PhysicsWorld when enabled and leave it when disabled or
 * destroyed. Setters store their value and report it through MarkEdited, and Shape gives the
 * current fields in local, unscaled terms. World-space answers apply the object's scale through
 * LossyScale.
 */
#include "engine/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include "engine/content/TypeBuilder.h"
#include "engine/core/Scene.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

Collider::~Collider() {
  if (world_)
    world_->RemoveCollider(*this);
}

void Collider::OnEnable() {
  GetScene().GetSystem<PhysicsWorld>().AddCollider(*this);
}

void Collider::OnDisable() {
  if (world_)
    world_->RemoveCollider(*this);
}

void Collider::SetTrigger(bool trigger) {
  isTrigger_ = trigger;
  MarkEdited();
}

void Collider::SetCenter(Vec3 center) {
  center_ = center;
  MarkEdited();
}

void Collider::SetQueryOnly(bool queryOnly) {
  queryOnly_ = queryOnly;
  MarkEdited();
}

void Collider::OnValidate() {
  MarkEdited();
}

void Collider::MarkEdited() {
  // The record belongs to the world, so it is touched only while the collider is registered.
  // Otherwise the edit simply stays in the fields.
  if (world_)
    world_->NoteColliderEdit(*record_);
}

Rigidbody* Collider::AttachedRigidbody() const {
  for (const SceneObject* o = &Owner(); o; o = o->Parent()) {
    // A disabled body does not end the search: the next one on the same object is tried, then
    // those of the parent.
    for (Rigidbody* body : o->GetComponents<Rigidbody>()) {
      if (body->IsActiveAndEnabled())
        return body;
    }
  }
  return nullptr;
}

Vec3 LossyScale(const SceneObject& o) {
  const Mat4 m = o.LocalToWorld();
  // The first three matrix columns are the object's axes in world space, and their lengths are the
  // scale. Lengths carry no sign, so a scale of -2 reads as 2.
  return Vec3(glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2])));
}

Vec3 Collider::WorldCenter() const {
  const SceneObject& o = Owner();
  // Scale comes first, then rotation, then position: centre (1, 0, 0) on an unrotated object at
  // (5, 0, 0) with scale 2 lands at (7, 0, 0).
  return o.Position() + o.Rotation() * (center_ * LossyScale(o));
}

void Collider::Describe(TypeBuilder<Collider>& t) {
  t.Field("isTrigger", &Collider::isTrigger_);
  t.Field("center", &Collider::center_);
  t.Field("queryOnly", &Collider::queryOnly_);
  t.Method("SetTrigger", &Collider::SetTrigger);
}

void BoxCollider::SetSize(Vec3 size) {
  size_ = size;
  MarkEdited();
}

ColliderShape BoxCollider::Shape() const {
  // Fields that a box does not use keep their defaults, so they cannot make two equal boxes
  // compare as different.
  ColliderShape s;
  s.kind = ColliderShape::Kind::Box;
  s.center = Center();
  s.size = size_;
  return s;
}

void BoxCollider::Describe(TypeBuilder<BoxCollider>& t) {
  t.Base<Collider>();
  t.Field("size", &BoxCollider::size_);
}

void SphereCollider::SetRadius(float value) {
  radius_ = value;
  MarkEdited();
}

ColliderShape SphereCollider::Shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Sphere;
  s.center = Center();
  s.radius = radius_;
  return s;
}

float SphereCollider::WorldRadius() const {
  const Vec3 k = glm::abs(LossyScale(Owner()));
  // A sphere stays round under uneven scale by taking the largest axis: radius 0.5 with scale (1,
  // 3, 2) gives 1.5. A zero radius gives kMinColliderExtent.
  return std::max(std::abs(radius_) * std::max({k.x, k.y, k.z}), kMinColliderExtent);
}

void SphereCollider::Describe(TypeBuilder<SphereCollider>& t) {
  t.Base<Collider>();
  t.Field("radius", &SphereCollider::radius_);
  t.Method("SetRadius", &SphereCollider::SetRadius);
}

void CapsuleCollider::SetRadius(float value) {
  radius_ = value;
  MarkEdited();
}

void CapsuleCollider::SetHeight(float value) {
  height_ = value;
  MarkEdited();
}

void CapsuleCollider::SetDirection(int axis) {
  direction_ = axis;
  MarkEdited();
}

ColliderShape CapsuleCollider::Shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Capsule;
  s.center = Center();
  s.radius = radius_;
  // The height goes out as stored, caps included, with no check here against the radius.
  s.height = height_;
  s.direction = direction_;
  return s;
}

void CapsuleCollider::Describe(TypeBuilder<CapsuleCollider>& t) {
  t.Base<Collider>();
  t.Field("radius", &CapsuleCollider::radius_);
  t.Field("height", &CapsuleCollider::height_);
  t.Field("direction", &CapsuleCollider::direction_);
}

}  // namespace engine
