#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"

namespace engine {
template <class T>
class TypeBuilder;
}

/// Spins its object about a world axis through a target's position, every frame.
class RotateAround : public engine::Component {
 public:
  /// The object whose position is the centre of rotation.
  engine::Ref<engine::SceneObject> target;
  /// World-space rotation axis.
  engine::Vec3 axis{0, 1, 0};
  /// Degrees per second.
  float speed = 0;
  /// When `target` is missing, take the object's parent as the target (kept from then on).
  bool rotateAroundParent = true;

  /// Describes the target, axis, speed and parent fallback.
  static void Describe(engine::TypeBuilder<RotateAround>& t);

 protected:
  void Update() override;
};
