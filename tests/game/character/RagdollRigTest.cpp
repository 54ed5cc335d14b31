/*
 * Checks the two components that switch a ragdoll on and off. On its first frame RagdollController
 * collects the bodies that have joints, gives each a JointToggler and can make them all kinematic.
 * A JointToggler remembers the body its joint is connected to, cuts the joint loose when its
 * object is deactivated and connects it again on activation. With a Player, Hit shows the ragdoll
 * and ReturnBalance hides it, which sets the togglers off.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/physics/CharacterJoint.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/character/JointToggler.h"
#include "game/character/RagdollController.h"
#include "tests/fixtures/CharacterFixture.h"

namespace {

using engine::Vec3;
namespace builders = arena::builders;

class RagdollRig : public arena::testing::CharacterFixture {};

class RagdollStart : public RagdollRig, public ::testing::WithParamInterface<bool> {};

TEST_P(RagdollStart, CollectsTheJointBodiesOnItsFirstFrameAndTogglesEachJoint) {
  const bool disableOnStart = GetParam();
  builders::Ragdoll doll = builders::BuildRagdollCharacter(*scene, Vec3(0, 2, 0));
  auto* controller = doll.root->AddComponent<RagdollController>();
  // Has to be set before the first step, because the controller acts on it in its first frame.
  controller->disableOnStart = disableOnStart;
  EXPECT_TRUE(controller->rbList.empty());
  Step();
  // Every limb but the pelvis has a joint, in hierarchy order.
  ASSERT_EQ(controller->rbList.size(), doll.joints.size());
  // Entry i of rbList must belong to joint i of the doll, so this checks the order as well as the
  // contents.
  for (size_t i = 0; i < doll.joints.size(); ++i) {
    engine::SceneObject& limb = doll.joints[i]->Owner();
    EXPECT_EQ(controller->rbList[i].Get(), limb.GetComponent<engine::Rigidbody>());
    auto* toggler = limb.GetComponent<JointToggler>();
    ASSERT_NE(toggler, nullptr) << limb.name;
    EXPECT_EQ(toggler->joint(), doll.joints[i].Get());
    EXPECT_EQ(toggler->connectedBody(), doll.joints[i]->ConnectedBody());
    // A switched-off limb is both kinematic and a trigger, so it neither falls nor pushes other
    // bodies.
    EXPECT_EQ(controller->rbList[i]->IsKinematic(), disableOnStart);
    EXPECT_EQ(limb.GetComponent<engine::Collider>()->IsTrigger(), disableOnStart);
  }
  EXPECT_FALSE(doll.bodies[0]->IsKinematic());  // the pelvis has no joint
}

INSTANTIATE_TEST_SUITE_P(Cases, RagdollStart, ::testing::Values(true, false), [](const auto& info) {
  return std::string(info.param ? "DisabledOnStart" : "LeftSimulated");
});

TEST_F(RagdollRig, EnablingPhysicsTouchesOnlyBodiesInTheOtherMode) {
  builders::Ragdoll doll = builders::BuildRagdollCharacter(*scene, Vec3(0, 2, 0));
  auto* controller = doll.root->AddComponent<RagdollController>();
  Step();
  engine::Collider& head = *doll.joints[1]->Owner().GetComponent<engine::Collider>();
  // disableOnStart was left at its default, so the first frame has already switched the limbs off.
  ASSERT_TRUE(head.IsTrigger());
  // Already kinematic: a second switch-off leaves its collider as it finds it.
  head.SetTrigger(false);
  controller->EnablePhysics(false);
  EXPECT_FALSE(head.IsTrigger());
  // The limbs are all kinematic here, so each is switched, including the head whose trigger was
  // changed by hand.
  controller->EnablePhysics(true);
  for (const auto& body : controller->rbList) {
    EXPECT_FALSE(body->IsKinematic());
    EXPECT_FALSE(body->Owner().GetComponent<engine::Collider>()->IsTrigger());
  }
}

TEST_F(RagdollRig, HidingTheRagdollCutsItsJointsLooseAndShowingItReconnectsThem) {
  Floor();
  Player& p = Spawn();
  Step();
  p.Hit(Vec3(0));
  // Gives the ragdoll its first frame while it is shown. The togglers are added then, and without
  // them hiding the ragdoll would leave the joints connected.
  Step();
  engine::CharacterJoint& pelvis =
      *Part(p, "Ragdoll/Pelvis").GetComponent<engine::CharacterJoint>();
  engine::CharacterJoint& chest =
      *Part(p, "Ragdoll/Pelvis/Chest").GetComponent<engine::CharacterJoint>();
  ASSERT_NE(Part(p, "Ragdoll/Pelvis").GetComponent<JointToggler>(), nullptr);
  EXPECT_EQ(pelvis.ConnectedBody(), p.rb());
  p.ReturnBalance();
  EXPECT_EQ(pelvis.ConnectedBody(), nullptr);
  EXPECT_EQ(chest.ConnectedBody(), nullptr);
  p.Hit(Vec3(0));
  // No step is needed, since the joints are connected again as soon as the ragdoll is activated.
  // Each goes back to its own body: the pelvis to the character's, the chest to the pelvis.
  EXPECT_EQ(pelvis.ConnectedBody(), p.rb());
  EXPECT_EQ(chest.ConnectedBody(), &Body(p, "Ragdoll/Pelvis"));
}

TEST_F(RagdollRig, ATogglerCanSwitchAJointElsewhere) {
  // The toggler sits on "Switch" but names the joint of "Limb", so the joint can be cut while the
  // limb itself stays active.
  AddContent("templates/test/switch.json", R"({
    "children": [
      { "name": "Anchor", "components": [{ "type": "Rigidbody", "isKinematic": true }] },
      { "name": "Limb", "position": [0, -1, 0],
        "components": [{ "type": "Rigidbody" }, { "type": "SphereCollider" },
                       { "type": "CharacterJoint", "connectedBody": "Anchor" }] },
      { "name": "Switch", "components": [{ "type": "JointToggler", "joint": "Limb" }] }
    ]
  })");
  engine::SceneObject& rig =
      engine::Instantiate(*scene, *Assets().LoadTemplate("templates/test/switch.json"));
  auto& joint = *rig.Find("Limb")->GetComponent<engine::CharacterJoint>();
  auto* anchor = rig.Find("Anchor")->GetComponent<engine::Rigidbody>();
  rig.Find("Switch")->SetActive(false);
  EXPECT_EQ(joint.ConnectedBody(), nullptr);
  rig.Find("Switch")->SetActive(true);
  EXPECT_EQ(joint.ConnectedBody(), anchor);
}

TEST_F(RagdollRig, ATogglerWithoutAJointSaysSoOnceAndDoesNothing) {
  engine::SceneObject& lonely = scene->CreateObject("Lonely");
  lonely.AddComponent<JointToggler>();
  // Switching off and on again runs the toggler without a joint both ways; the single error shows
  // that neither adds a second message.
  lonely.SetActive(false);
  lonely.SetActive(true);
  ASSERT_EQ(log.ErrorTexts(), std::vector<std::string>{"No joint found."});
  EXPECT_EQ(log.Lines().back().context, "Lonely (JointToggler)");
}

TEST_F(RagdollRig, EachFallStartsFromTheRestPoseNotFromTheLastOne) {
  Floor();
  Player& p = Spawn();
  Step();
  p.Hit(Vec3(4, 0, 0));
  StepSeconds(1.5);
  // However the fall left the limbs, say folded over.
  Part(p, "Ragdoll/Pelvis").SetLocalPosition(Vec3(0.1f, -0.3f, 0.2f));
  Part(p, "Ragdoll/Pelvis/Chest").SetLocalRotation(engine::AngleAxis(80, engine::kRight));
  p.ReturnBalance();
  p.Hit(Vec3(0));
  // The template's prototype holds the rest pose. No frame runs after the second Hit, so physics
  // hasn't moved the limbs yet and the poses can be compared exactly.
  engine::SceneObject* rest = SkinTemplate(builders::kTestSkin).PrototypeRoot();
  for (const char* limb : {"Ragdoll/Pelvis", "Ragdoll/Pelvis/Chest"}) {
    SCOPED_TRACE(limb);
    EXPECT_EQ(Part(p, limb).LocalPosition(), rest->Find(limb)->LocalPosition());
    EXPECT_EQ(Part(p, limb).LocalRotation(), rest->Find(limb)->LocalRotation());
  }
}

}  // namespace
