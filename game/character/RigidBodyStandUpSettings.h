#pragma once

#include "engine/anim/AnimationCurve.h"
#include "engine/core/Ref.h"

namespace engine {
class Rigidbody;
template <class T>
class TypeBuilder;
}  // namespace engine

/// One ragdoll body a skin lifts while its character stands up, with the force that lifts it.
struct RigidBodyStandUpSettings {
  /// The ragdoll body lifted.
  engine::Ref<engine::Rigidbody> rb;
  /// Force scale of this body.
  float standUpPower = 10000;
  /// Multiplier over [0, 1] as a function of the body's balance reading.
  engine::AnimationCurve standUpPowerCurve;

  /// The curve at `power` (clamped to [0, 1]) times `standUpPower` times `factor`.
  float GetStandUpPower(float power, float factor) const;

  static void Describe(engine::TypeBuilder<RigidBodyStandUpSettings>& t);
};
