#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Rigidbody;
template <class T>
class TypeBuilder;
}  // namespace engine

/// Sits on a ragdoll: on its first frame it collects the bodies of the ragdoll's joints, gives
/// every joint a JointToggler and, when asked, switches the bodies off.
class RagdollController : public engine::Component {
 public:
  /// The rigid bodies of the ragdoll's joints, rebuilt on the first frame.
  std::vector<engine::Ref<engine::Rigidbody>> rbList;
  /// Switch the bodies to kinematic triggers on the first frame.
  bool disableOnStart = true;

  /// true: the bodies are simulated, colliding bodies; false: kinematic triggers. Bodies already
  /// in the requested mode are left alone.
  void EnablePhysics(bool value);

  static void Describe(engine::TypeBuilder<RagdollController>& t);

 protected:
  void Start() override;
};
