/*
 * Applies a character's colour to its skin, hangs its ragdoll from the character's root body and
 * restores the ragdoll's rest pose. Awake records the local transform of every object under the
 * ragdoll, and ResetRagdollPose writes those records back, so a reset has nothing to restore until
 * Awake has run. Hanging the ragdoll is a separate step that needs the skin to be parented under a
 * Player first.
 */
#include "game/character/PlayerSkin.h"

#include "engine/anim/Animator.h"
#include "engine/content/TypeBuilder.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "game/character/Player.h"

void PlayerSkin::Describe(engine::TypeBuilder<PlayerSkin>& t) {
  t.Field("id", &PlayerSkin::id);
  t.Field("standUpPowerFactor", &PlayerSkin::standUpPowerFactor);
  t.Field("standUpRbList", &PlayerSkin::standUpRbList);
  t.Field("obj", &PlayerSkin::obj);
  t.Field("ragdoll", &PlayerSkin::ragdoll);
  t.Field("isCustomedColor", &PlayerSkin::isCustomedColor);
  t.Field("customColor", &PlayerSkin::customColor);
  t.Field("coloredRenderers", &PlayerSkin::coloredRenderers);
  t.Method("PlayAnimation", &PlayerSkin::PlayAnimation);
}

void PlayerSkin::Awake() {
  if (isCustomedColor)
    SetColor(customColor);
  ragdollRestPose_.clear();
  if (engine::SceneObject* doll = ragdoll.Get()) {
    // Walks the hierarchy with an explicit stack instead of recursion; the ragdoll's own root is
    // recorded too, so its local offset is also restored.
    std::vector<engine::SceneObject*> open = {doll};
    while (!open.empty()) {
      engine::SceneObject* o = open.back();
      open.pop_back();
      ragdollRestPose_.push_back({o, o->LocalPosition(), o->LocalRotation()});
      open.insert(open.end(), o->Children().begin(), o->Children().end());
    }
  }
}

void PlayerSkin::ResetRagdollPose() {
  for (const RestPose& rest : ragdollRestPose_) {
    // Objects whose reference no longer resolves are skipped, so a partly dismantled ragdoll can
    // still be reset.
    if (engine::SceneObject* o = rest.object.Get()) {
      o->SetLocalPosition(rest.position);
      o->SetLocalRotation(rest.rotation);
    }
  }
}

void PlayerSkin::SetColor(engine::Color color) {
  for (const engine::Ref<engine::Renderer>& r : coloredRenderers) {
    engine::Renderer* renderer = r.Get();
    if (!renderer || !renderer->HasMaterial())
      continue;
    renderer->GetMaterial()->color = color;
  }
}

void PlayerSkin::ConnectToPlayer() {
  Player* player = Owner().GetComponentInParent<Player>();
  if (!player)
    return;
  engine::Rigidbody* own = Owner().GetComponent<engine::Rigidbody>();
  engine::Rigidbody* root = player->Owner().GetComponent<engine::Rigidbody>();
  for (engine::CharacterJoint* joint :
       Owner().GetComponentsInChildren<engine::CharacterJoint>(true)) {
    engine::Rigidbody* connected = joint->ConnectedBody();
    // Joints that link two limbs keep their connection; only the loose ends move to the
    // character's body.
    if (!connected || (own && connected == own))
      joint->SetConnectedBody(root);
  }
}

void PlayerSkin::PlayAnimation(const std::string& name) {
  // Searched again on each call, so an animator that has been exchanged since the last call is
  // found.
  _animator = Owner().GetComponentInChildren<engine::Animator>(true);
  if (engine::Animator* a = _animator.Get())
    a->Play(name, 0);
}

engine::Collider* PlayerSkin::GetCollider() const {
  return Owner().GetComponent<engine::Collider>();
}
