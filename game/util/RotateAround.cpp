/*
 * Carries the object around the target's position on each update, turning its orientation by the
 * same angle.
 */
#include "game/util/RotateAround.h"

#include "engine/content/TypeBuilder.h"
#include "engine/core/Scene.h"

void RotateAround::Describe(engine::TypeBuilder<RotateAround>& t) {
  t.Field("target", &RotateAround::target);
  t.Field("axis", &RotateAround::axis);
  t.Field("speed", &RotateAround::speed);
  t.Field("rotateAroundParent", &RotateAround::rotateAroundParent);
}

void RotateAround::Update() {
  engine::SceneObject& self = Owner();
  if (!target) {
    if (!rotateAroundParent || !self.Parent())
      return;
    // Kept from here on, so a later change of parent does not move the centre while this target
    // exists.
    target = self.Parent();
  }
  // Speed is in degrees per second: 90 over a frame of 0.02 seconds turns 1.8 degrees.
  const float degrees = speed * GetScene().time.deltaTime;
  // A turn of nothing leaves the pose exactly as it is (no round trip through the parent).
  if (degrees == 0 || axis == engine::Vec3(0))
    return;
  const engine::Quat turn = engine::AngleAxis(degrees, axis);
  const engine::Vec3 centre = target->Position();
  self.SetPositionAndRotation(centre + turn * (self.Position() - centre), turn * self.Rotation());
}
