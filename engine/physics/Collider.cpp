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

Rigidbody* Collider::AttachedRigidbody() const {
  for (const SceneObject* o = &Owner(); o; o = o->Parent()) {
    for (Rigidbody* body : o->GetComponents<Rigidbody>()) {
      if (body->IsActiveAndEnabled())
        return body;
    }
  }
  return nullptr;
}

Vec3 LossyScale(const SceneObject& o) {
  const Mat4 m = o.LocalToWorld();
  return Vec3(glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2])));
}

Vec3 Collider::WorldCenter() const {
  const SceneObject& o = Owner();
  return o.Position() + o.Rotation() * (center * LossyScale(o));
}

void Collider::Describe(TypeBuilder<Collider>& t) {
  t.Field("isTrigger", &Collider::isTrigger);
  t.Field("center", &Collider::center);
  t.Field("queryOnly", &Collider::queryOnly);
  t.Method("SetTrigger", &Collider::SetTrigger);
}

ColliderShape BoxCollider::Shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Box;
  s.center = center;
  s.size = size;
  return s;
}

void BoxCollider::Describe(TypeBuilder<BoxCollider>& t) {
  t.Base<Collider>();
  t.Field("size", &BoxCollider::size);
}

ColliderShape SphereCollider::Shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Sphere;
  s.center = center;
  s.radius = radius;
  return s;
}

float SphereCollider::WorldRadius() const {
  const Vec3 k = glm::abs(LossyScale(Owner()));
  return std::max(std::abs(radius) * std::max({k.x, k.y, k.z}), kMinColliderExtent);
}

void SphereCollider::Describe(TypeBuilder<SphereCollider>& t) {
  t.Base<Collider>();
  t.Field("radius", &SphereCollider::radius);
  t.Method("SetRadius", &SphereCollider::SetRadius);
}

ColliderShape CapsuleCollider::Shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Capsule;
  s.center = center;
  s.radius = radius;
  s.height = height;
  s.direction = direction;
  return s;
}

void CapsuleCollider::Describe(TypeBuilder<CapsuleCollider>& t) {
  t.Base<Collider>();
  t.Field("radius", &CapsuleCollider::radius);
  t.Field("height", &CapsuleCollider::height);
  t.Field("direction", &CapsuleCollider::direction);
}

}  // namespace engine
