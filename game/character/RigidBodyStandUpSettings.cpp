/*
 * Computes the force that lifts one ragdoll body.
 */
#include "game/character/RigidBodyStandUpSettings.h"

#include <algorithm>

#include "engine/content/TypeBuilder.h"
#include "engine/physics/Rigidbody.h"

float RigidBodyStandUpSettings::GetStandUpPower(float power, float factor) const {
  // A power of 1.4 is read at 1; if the curve gives 0.5 there, standUpPower 10000 and factor 1.2
  // yield 6000.
  return standUpPowerCurve.Evaluate(std::clamp(power, 0.0f, 1.0f)) * standUpPower * factor;
}

void RigidBodyStandUpSettings::Describe(engine::TypeBuilder<RigidBodyStandUpSettings>& t) {
  t.Field("rb", &RigidBodyStandUpSettings::rb);
  t.Field("standUpPower", &RigidBodyStandUpSettings::standUpPower);
  t.Field("standUpPowerCurve", &RigidBodyStandUpSettings::standUpPowerCurve);
}
