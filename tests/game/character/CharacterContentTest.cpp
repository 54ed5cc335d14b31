/*
 * Checks the shipped character templates as data and then as moving bodies. The first test walks
 * every file in the characters folder and follows its references from body to skin, animator and
 * ragdoll; the second feeds in a broken template and reads the error. The last ones put a real
 * character on a floor, throw a ball at it twice and wait for it to get up without help. Shipped
 * templates come from the fixture's own database over the content directory, while made-up ones go
 * through AddContent and Assets().
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/content/AssetDatabase.h"
#include "engine/content/ContentError.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Renderer.h"
#include "game/character/RagdollController.h"
#include "tests/fixtures/CharacterFixture.h"

namespace {

using engine::Vec3;
using State = Player::State;

// The characters of the game's own content folder.
class CharacterContent : public arena::testing::CharacterFixture {
 protected:
  CharacterContent() : real(std::make_unique<engine::DirectorySource>(ARENA_CONTENT_DIR)) {}

  std::vector<std::string> CharacterPaths() const {
    return real.Source().List("templates/characters");
  }
  engine::TemplateRef<Player> Real(const std::string& path) {
    return engine::TemplateRef<Player>(real.LoadTemplate(path));
  }

  engine::AssetDatabase real;
};

TEST_F(CharacterContent, EveryCharacterIsAPhysicsBodyWearingTheStandardSkin) {
  const std::vector<std::string> paths = CharacterPaths();
  // Without a minimum, an empty folder would let the loop below pass with nothing checked.
  ASSERT_GE(paths.size(), 2u);
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    const engine::TemplateRef<Player> character = Real(path);
    const engine::SceneObject& root = *character.PrototypeRoot();
    EXPECT_EQ(root.tag, "Player");
    const auto* body = root.GetComponent<engine::Rigidbody>();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->Constraints(), 80);
    EXPECT_NEAR(body->Mass(), 1, 0.5f);
    const Player& player = *character.Prototype();
    ASSERT_TRUE(player.killed_mat);
    ASSERT_TRUE(player.standartSkinPrefab);

    const PlayerSkin& skin = *player.standartSkinPrefab.Prototype();
    const engine::SceneObject& skinRoot = skin.Owner();
    EXPECT_EQ(skin.id, 0);
    // The skin's collider stands on the floor under a root at the character's height.
    const auto* capsule = skinRoot.GetComponent<engine::CapsuleCollider>();
    ASSERT_NE(capsule, nullptr);
    // The root's height plus the capsule's centre offset, less half the capsule's height, is the
    // capsule's lowest point. A height of 0.58, an offset of 0.02 and a capsule 1.2 tall give 0.58
    // + 0.02 - 0.6 = 0.
    EXPECT_NEAR(player.height + capsule->Center().y - capsule->Height() / 2, 0, 1e-4f);
    const auto* animator = skin.obj->GetComponentInChildren<engine::Animator>(true);
    ASSERT_NE(animator, nullptr);
    // These four must be on layer 0, while "Die" below is looked up without naming a layer.
    for (const char* state : {"Run", "Wait", "Win", "Defeat"}) {
      EXPECT_TRUE(animator->HasState(state, 0)) << state;
    }
    EXPECT_TRUE(animator->HasState("Die"));
    for (const engine::AnimatorLayer& layer : animator->layers) {
      for (const engine::AnimatorState& state : layer.states) {
        ASSERT_TRUE(state.clip) << state.name;
        EXPECT_GE(state.clip->tracks.size(), 4u) << state.name;
      }
    }
    for (const auto& renderer : skin.coloredRenderers) {
      ASSERT_TRUE(renderer);
      EXPECT_TRUE(renderer->HasMaterial());
    }
    // The ragdoll: one body per limb, the pelvis left to hang from the character's body.
    const auto* controller = skin.ragdoll->GetComponent<RagdollController>();
    ASSERT_NE(controller, nullptr);
    EXPECT_FALSE(controller->disableOnStart);
    const auto joints = skin.ragdoll->GetComponentsInChildren<engine::CharacterJoint>(true);
    EXPECT_GE(joints.size(), 10u);
    int hanging = 0;
    for (const engine::CharacterJoint* joint : joints) {
      EXPECT_NE(joint->Owner().GetComponent<engine::Rigidbody>(), nullptr);
      // Counts joints that name no body. Exactly one may do so: a second would leave a limb cut
      // off from the rest of the ragdoll.
      hanging += joint->connectedBody.IsSet() ? 0 : 1;
    }
    EXPECT_EQ(hanging, 1);
    EXPECT_FALSE(skin.standUpRbList.empty());
    for (const RigidBodyStandUpSettings& entry : skin.standUpRbList) {
      ASSERT_TRUE(entry.rb);
      // A stand-up entry must point into this skin's own ragdoll, since its forces are meant to
      // raise those limbs.
      EXPECT_TRUE(entry.rb->Owner().IsChildOf(*skin.ragdoll));
      EXPECT_FALSE(entry.standUpPowerCurve.keys.empty());
    }
  }
}

TEST_F(CharacterContent, ACharacterWithoutItsDeathMaterialIsAContentFault) {
  // The Player component is the first in the list and lacks killed_mat, so the error must point at
  // "/components/0" and name the field.
  AddContent("templates/test/no_death.json",
             R"({ "tag": "Player", "components": [{ "type": "Player" }] })");
  try {
    Assets().LoadTemplate("templates/test/no_death.json");
    FAIL() << "loaded";
  } catch (const engine::ContentError& e) {
    EXPECT_EQ(e.File(), "templates/test/no_death.json");
    EXPECT_EQ(e.Pointer(), "/components/0");
    EXPECT_NE(e.Problem().find("killed_mat"), std::string::npos) << e.what();
  }
}

struct KnockOverCase {
  const char* name;
  float flightDegrees;  // the ball's flight, turned from +Z (from behind) toward +X
};

class KnockedOver : public CharacterContent, public ::testing::WithParamInterface<KnockOverCase> {};

TEST_P(KnockedOver, ByATestBallTheCharacterLiesAsARagdollAndGetsUpByItselfInSixSeconds) {
  Floor();
  Player& p = *Real("templates/characters/enemy.json").Instantiate(*scene);
  // Lets the character settle on the floor before the first ball.
  Step(30);
  ASSERT_EQ(p.state(), State::Wait);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // The second round comes from another side, so "FromTheLeft" flies at 90 and then at 190
    // degrees. It also proves that a character which has got up can be knocked over again.
    const float degrees = GetParam().flightDegrees + 100.0f * static_cast<float>(round);
    const Vec3 toward = engine::AngleAxis(degrees, engine::kUp) * engine::kForward;
    const Vec3 at = p.Owner().Position();
    // The ball starts one unit back along its own flight and a little above the root, so at speed
    // 6 it arrives well within the first second.
    engine::SceneObject& ball =
        arena::builders::BuildTestBall(*scene, at + Vec3(0, 0.3f, 0) - toward, toward * 6.0f);
    StepSeconds(1);
    ASSERT_EQ(p.state(), State::Hitted);
    EXPECT_TRUE(RagdollShown(p));
    EXPECT_FALSE(p.animator()->Enabled());
    EXPECT_TRUE(p.isLostBalance());
    EXPECT_LT(p.Owner().Position().y, 0.3f);
    // Removed while the character lies, so that it cannot strike again once the character is up
    // and spoil the count of hits.
    scene->Destroy(ball);
    StepSeconds(5);
    EXPECT_EQ(p.state(), State::Wait);
    EXPECT_FALSE(RagdollShown(p));
    EXPECT_TRUE(p.animator()->Enabled());
    EXPECT_LT(engine::AngleDegrees(p.Owner().Up(), engine::kUp), 1.0f);
    EXPECT_NEAR(p.Owner().Position().y, p.height, 0.01f);
    EXPECT_LT(glm::length(p.rb()->Velocity()), 0.1f);
  }
  // One line per round: further contact with the ball while the character is down must not log
  // another hit.
  EXPECT_EQ(CountLog("Hit"), 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, KnockedOver,
                         ::testing::Values(KnockOverCase{"FromBehind", 0},
                                           KnockOverCase{"FromTheLeft", 90},
                                           KnockOverCase{"FromTheFront", 180},
                                           KnockOverCase{"FromBehindRight", 315}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
