#pragma once

#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Collider;
class Rigidbody;
class SceneObject;

/// One point of a contact, seen from the receiving side.
struct ContactPoint {
  /// World position of the contact.
  Vec3 point{0};
  /// Unit normal pointing from the other side toward the receiver.
  Vec3 normal{0};
  /// The receiver's collider at this point.
  Collider* thisCollider = nullptr;
  /// The other side's collider at this point.
  Collider* otherCollider = nullptr;
  /// Signed distance between the surfaces (negative when they overlap).
  float separation = 0;
};

/// A collision that began, as OnCollisionEnter receives it. Every member names the other side.
struct Collision {
  /// The other side's collider.
  Collider* collider = nullptr;
  /// The other side's rigid body (nullptr for a static collider).
  Rigidbody* rigidbody = nullptr;
  /// The other rigid body's scene object, else the other collider's.
  SceneObject* gameObject = nullptr;
  /// The touching points between this pair of colliders.
  std::vector<ContactPoint> contacts;
  /// The other side's velocity minus the receiver's, just before the step.
  Vec3 relativeVelocity{0};
};

}  // namespace engine
