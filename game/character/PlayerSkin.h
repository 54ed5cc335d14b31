#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "game/character/RigidBodyStandUpSettings.h"

namespace engine {
class Animator;
class Collider;
class Renderer;
class SceneObject;
template <class T>
class TypeBuilder;
}  // namespace engine

/// The exchangeable body of a character, on the root of every skin template: an animated body
/// and a ragdoll (one of them shown at a time), the renderers that carry the character's colour,
/// the settings for standing up, and the skin's collider on its own object.
class PlayerSkin : public engine::Component {
 public:
  /// Animation kinds of a skin (kept for content; no operation takes them).
  enum class AnimationType { idle = 0, Talk = 1, Run = 2, Win = 3, Defeat = 4, None = 5 };

  /// Identifier the skin catalogue and the skin rewards look the skin up by.
  int id = 0;
  /// Multiplier of every stand-up force of this skin.
  float standUpPowerFactor = 1;
  /// The ragdoll bodies lifted while standing up.
  std::vector<RigidBodyStandUpSettings> standUpRbList;
  /// The animated body; the animator is found in its hierarchy.
  engine::Ref<engine::SceneObject> obj;
  /// The ragdoll: rigid bodies linked by character joints.
  engine::Ref<engine::SceneObject> ragdoll;
  /// Paint the skin with `customColor` when it is created.
  bool isCustomedColor = false;
  /// The skin's own colour.
  engine::Color customColor{1, 1, 1, 1};
  /// The renderers whose material colour is the character's colour.
  std::vector<engine::Ref<engine::Renderer>> coloredRenderers;

  /// Gives every coloured renderer that has a material its own copy of it in `color`.
  void SetColor(engine::Color color);
  /// Hangs the ragdoll from the character's root body: joints connected to nothing or to the
  /// skin's own body are connected to the body of the nearest Player above.
  void ConnectToPlayer();
  /// Plays `name` on layer 0 of the first animator of the skin.
  void PlayAnimation(const std::string& name);
  /// Puts every object of the ragdoll back to the local pose it had when the skin was made, so a
  /// ragdoll shown again starts from its rest pose and not from the pose of its last fall.
  void ResetRagdollPose();
  /// The collider on the skin's own object, or nullptr.
  engine::Collider* GetCollider() const;

  static void Describe(engine::TypeBuilder<PlayerSkin>& t);

 protected:
  void Awake() override;

 private:
  struct RestPose {
    engine::Ref<engine::SceneObject> object;
    engine::Vec3 position{0};
    engine::Quat rotation{1, 0, 0, 0};
  };

  engine::Ref<engine::Animator> _animator;
  std::vector<RestPose> ragdollRestPose_;
};
