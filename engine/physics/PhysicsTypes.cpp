/*
 * Binds each component class to a string key in the single shared TypeRegistry instance; the keys
 * are plain literals, so renaming a class leaves its key unchanged.
 */
#include "engine/physics/PhysicsTypes.h"

#include "engine/content/TypeBuilder.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

void RegisterPhysicsTypes() {
  TypeRegistry& r = TypeRegistry::Instance();
  r.Register<Rigidbody>("Rigidbody");
  r.Register<Collider>("Collider");
  r.Register<BoxCollider>("BoxCollider");
  r.Register<SphereCollider>("SphereCollider");
  r.Register<CapsuleCollider>("CapsuleCollider");
  r.Register<CharacterJoint>("CharacterJoint");
}

}  // namespace engine
