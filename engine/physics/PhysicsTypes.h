#pragma once

namespace engine {

/// Registers the physics components (Rigidbody, the colliders, CharacterJoint) with the type
/// registry.
void RegisterPhysicsTypes();

}  // namespace engine
