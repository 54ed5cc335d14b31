#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

template <class T>
class TypeBuilder;
class PhysicsWorld;
class Rigidbody;
class SceneObject;
struct ColliderRecord;

/// The smallest extent a collider's shape is built with (radius, half edge).
inline constexpr float kMinColliderExtent = 1e-4f;

/// The object's world scale along its own axes (the lengths of its local-to-world axes).
Vec3 LossyScale(const SceneObject& object);

/// The shape a collider describes in its object's local terms (before the object's scale).
struct ColliderShape {
  enum class Kind { Box, Sphere, Capsule };
  Kind kind = Kind::Box;
  Vec3 center{0};
  /// Box: edge lengths.
  Vec3 size{1};
  /// Sphere and capsule.
  float radius = 0.5f;
  /// Capsule: total height, caps included.
  float height = 2;
  /// Capsule: 0, 1, 2 for the X, Y, Z axis.
  int direction = 1;

  friend bool operator==(const ColliderShape&, const ColliderShape&) = default;
};

/// Base of the collider shapes. A non-trigger collider is part of the nearest Rigidbody above
/// it (on its object or an ancestor), or static when there is none. A trigger is a collision
/// object of its own that follows its scene object, pushes nothing and reports entries.
/// Colliders touch only where the scene's layer matrix lets their layers touch (a body's layer
/// is its Rigidbody's object's). Edits through the setters (trigger and query-only flags, shape)
/// and of the object's layer take effect at the next physics step.
class Collider : public Component {
 public:
  ~Collider() override;

  /// Whether the collider is a trigger (reports entries, pushes nothing).
  bool IsTrigger() const { return isTrigger_; }
  /// Switches between trigger and solid collider.
  void SetTrigger(bool trigger);
  /// Offset of the shape from the object's origin, in local coordinates.
  Vec3 Center() const { return center_; }
  void SetCenter(Vec3 center);
  /// A query-only collider is seen by ray casts and nothing else: it never touches another
  /// collider, so it stays out of the search for touching pairs (a sensor that is only
  /// ray-tested). It is its own object, whatever its trigger flag.
  bool QueryOnly() const { return queryOnly_; }
  void SetQueryOnly(bool queryOnly);
  /// The nearest enabled Rigidbody on this object or its ancestors, or nullptr (static).
  Rigidbody* AttachedRigidbody() const;
  /// The shape as the fields describe it now.
  virtual ColliderShape Shape() const = 0;
  /// The world position of the shape's centre (`center` moved with the object).
  Vec3 WorldCenter() const;

  static void Describe(TypeBuilder<Collider>& t);

 protected:
  void OnEnable() override;
  void OnDisable() override;
  /// The inspector wrote a field: the world looks at it at the next step.
  void OnValidate() override;
  /// Tells the world that a field changed (every setter calls it).
  void MarkEdited();

 private:
  friend class PhysicsWorld;

  bool isTrigger_ = false;
  Vec3 center_{0};
  bool queryOnly_ = false;
  PhysicsWorld* world_ = nullptr;     // set while the collider is registered
  ColliderRecord* record_ = nullptr;  // owned by world_
};

/// A box collider.
class BoxCollider final : public Collider {
 public:
  /// Edge lengths in local units.
  Vec3 Size() const { return size_; }
  void SetSize(Vec3 size);

  ColliderShape Shape() const override;
  static void Describe(TypeBuilder<BoxCollider>& t);

 private:
  Vec3 size_{1};
};

/// A sphere collider.
class SphereCollider final : public Collider {
 public:
  float Radius() const { return radius_; }
  void SetRadius(float value);
  /// The radius in world units: the object's largest scale applied, as the physics world
  /// builds the sphere.
  float WorldRadius() const;
  ColliderShape Shape() const override;
  static void Describe(TypeBuilder<SphereCollider>& t);

 private:
  float radius_ = 0.5f;
};

/// A capsule collider: a cylinder with round caps along one local axis.
class CapsuleCollider final : public Collider {
 public:
  float Radius() const { return radius_; }
  void SetRadius(float value);
  /// Total height, caps included.
  float Height() const { return height_; }
  void SetHeight(float value);
  /// Axis of the capsule: 0 = X, 1 = Y, 2 = Z.
  int Direction() const { return direction_; }
  void SetDirection(int axis);

  ColliderShape Shape() const override;
  static void Describe(TypeBuilder<CapsuleCollider>& t);

 private:
  float radius_ = 0.5f;
  float height_ = 2;
  int direction_ = 1;
};

}  // namespace engine
