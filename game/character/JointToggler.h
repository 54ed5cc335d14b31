#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class CharacterJoint;
class Rigidbody;
template <class T>
class TypeBuilder;
}  // namespace engine

/// Cuts a joint loose from its connected body while disabled (its object deactivated with the
/// ragdoll) and reconnects it when enabled, waking the body it let go of.
class JointToggler : public engine::Component {
 public:
  /// The joint toggled (unset: the joint on the toggler's own object).
  engine::CharacterJoint* joint() const { return joint_.Get(); }
  /// The body the joint is connected to while the toggler is enabled.
  engine::Rigidbody* connectedBody() const { return connectedBody_.Get(); }

  static void Describe(engine::TypeBuilder<JointToggler>& t);

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::Ref<engine::CharacterJoint> joint_;
  engine::Ref<engine::Rigidbody> connectedBody_;
  bool hasJoint_ = false;  // a joint was found when created
};
