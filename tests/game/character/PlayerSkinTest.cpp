/*
 * Exchanges the skin of a Player and checks what carries over: colour, animator, ragdoll joints
 * and the character's state. A skin is built from a template as a child of the character, and
 * RespawnSkin marks the old one for destruction, puts the new one in its place and paints it with
 * the old one's colour. The old object lasts until the end of the frame, so a test can still look
 * at both before it steps. Some tests register small templates of their own to get a skin with one
 * special trait.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/physics/CharacterJoint.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "game/character/Player.h"
#include "tests/fixtures/CharacterFixture.h"

namespace {

using engine::Color;
using engine::Vec3;
using State = Player::State;
namespace builders = arena::builders;

class PlayerSkins : public arena::testing::CharacterFixture {
 protected:
  // Reads whichever material the renderer uses now: the template's shared one until the shirt is
  // painted, its own copy after that. The animated body and the ragdoll each have a shirt, so both
  // need checking.
  static Color ShirtColor(Player& p, const char* path = "Body/Shirt") {
    return Part(p, path).GetComponent<engine::Renderer>()->sharedMaterial->color;
  }
};

TEST_F(PlayerSkins, TheFirstSkinIsTheStandardOneWithItsOwnLook) {
  Player& p = Spawn();
  EXPECT_EQ(p.currentSkinPrefab(), p.standartSkinPrefab);
  ASSERT_NE(p.Skin(), nullptr);
  EXPECT_EQ(p.Skin()->Owner().Parent(), &p.Owner());
  EXPECT_EQ(p.Skin()->id, 1);
  EXPECT_EQ(p.animator(), Part(p, "Body").GetComponent<engine::Animator>());
  EXPECT_FALSE(RagdollShown(p));
  // No colour carried over: the shirt still shares the template's material.
  EXPECT_FALSE(Part(p, "Body/Shirt").GetComponent<engine::Renderer>()->HasOwnMaterial());
  EXPECT_EQ(ShirtColor(p), (Color{1, 1, 1, 0.9f}));
}

TEST_F(PlayerSkins, ASkinWithItsOwnColourPaintsItselfWhenItIsTheFirst) {
  // This rig names the blue skin as its standard one, so blue comes first and there is no earlier
  // skin to take a colour from.
  AddContent("templates/test/rig_blue.json", R"({
    "tag": "Player",
    "components": [{ "type": "Rigidbody" },
                   { "type": "Player", "standartSkinPrefab": "templates/test/skin_blue.json",
                     "killed_mat": "assets/test/killed.json" }]
  })");
  Player& p = Spawn(Vec3(0, 0.58f, 0), "templates/test/rig_blue.json");
  EXPECT_EQ(ShirtColor(p), (Color{0, 0, 1, 1}));
  EXPECT_EQ(ShirtColor(p, "Ragdoll/Pelvis/Shirt"), (Color{0, 0, 1, 1}));
  // Only the shirts are painted; the face keeps its colour.
  EXPECT_EQ(ShirtColor(p, "Body/Face"), (Color{0.9f, 0.7f, 0.6f, 1}));
}

TEST_F(PlayerSkins, AnExchangeCarriesTheColourOverEvenOntoASkinWithItsOwn) {
  Player& p = Spawn();
  p.SetColor(Color{1, 0, 0, 1});
  PlayerSkin* old = p.Skin();
  // The reference turns empty once the object is gone, while the raw `old` pointer may be used
  // only until the next Step.
  const engine::Ref<engine::SceneObject> oldObject(&old->Owner());
  const auto blue = SkinTemplate(builders::kBlueSkin);
  p.RespawnSkin(blue);
  EXPECT_TRUE(old->Owner().IsDestroying());
  ASSERT_NE(p.Skin(), old);
  EXPECT_EQ(p.Skin()->id, 2);
  EXPECT_EQ(p.currentSkinPrefab(), blue);
  EXPECT_EQ(p.Skin()->Owner().LocalPosition(), Vec3(0));
  EXPECT_EQ(p.animator(), Part(p, "Body").GetComponent<engine::Animator>());
  // Red, not the new skin's own blue: a carried-over colour wins.
  EXPECT_EQ(ShirtColor(p), (Color{1, 0, 0, 1}));
  EXPECT_EQ(ShirtColor(p, "Ragdoll/Pelvis/Shirt"), (Color{1, 0, 0, 1}));
  Step();
  EXPECT_FALSE(oldObject);  // gone at the end of the frame
}

TEST_F(PlayerSkins, AnExchangeFromASkinWithoutColouredRenderersPaintsWhite) {
  Player& p = Spawn();
  p.RespawnSkin(SkinTemplate(builders::kPlainSkin));
  p.SetColor(Color{1, 0, 0, 1});  // nothing to paint
  // The plain skin has no renderer to hold the red or to read a colour back from, so the exchange
  // falls back to white. The result is neither the red that was set nor the skin's own blue.
  p.RespawnSkin(SkinTemplate(builders::kBlueSkin));
  EXPECT_EQ(ShirtColor(p), (Color{1, 1, 1, 1}));
}

TEST_F(PlayerSkins, NoTemplateMeansTheStandardSkin) {
  Player& p = Spawn();
  p.RespawnSkin(SkinTemplate(builders::kBlueSkin));
  // An empty template reference selects the standard skin instead of leaving the character bare.
  p.RespawnSkin({});
  EXPECT_EQ(p.Skin()->id, 1);
  EXPECT_EQ(p.currentSkinPrefab(), p.standartSkinPrefab);
}

TEST_F(PlayerSkins, ColoursAreCopiesOfTheirOwnAndSkipRenderersWithoutMaterial) {
  // "Bare" has no material and stands before "Shirt" in the list, so both painting and reading the
  // colour have to pass over it and go on. Stopping at the first entry would leave the shirt
  // unpainted or lose its colour in the next exchange.
  AddContent("templates/test/skin_patchy.json", R"({
    "components": [
      { "type": "PlayerSkin", "obj": "Body", "ragdoll": "Ragdoll",
        "coloredRenderers": ["Body/Bare", "Body/Shirt"] },
      { "type": "CapsuleCollider" }
    ],
    "children": [
      { "name": "Body", "children": [
        { "name": "Bare", "components": [{ "type": "MeshRenderer" }] },
        { "name": "Shirt", "components": [{ "type": "MeshRenderer", "sharedMaterial": "assets/test/shirt.json" }] }] },
      { "name": "Ragdoll", "active": false }
    ]
  })");
  Player& red = Spawn(Vec3(0, 0.58f, 0));
  // The second character shows whether painting stays local: it and the asset must keep white at
  // 0.9 while the first one turns red.
  Player& other = Spawn(Vec3(3, 0.58f, 0));
  red.RespawnSkin(SkinTemplate("templates/test/skin_patchy.json"));
  red.SetColor(Color{1, 0, 0, 1});
  EXPECT_FALSE(Part(red, "Body/Bare").GetComponent<engine::Renderer>()->HasMaterial());
  EXPECT_EQ(ShirtColor(red), (Color{1, 0, 0, 1}));
  EXPECT_EQ(ShirtColor(other), (Color{1, 1, 1, 0.9f}));
  const auto shared =
      std::static_pointer_cast<engine::Material>(Assets().LoadAsset("assets/test/shirt.json"));
  EXPECT_EQ(shared->color, (Color{1, 1, 1, 0.9f}));
  // The carry-over skips the renderer without material too.
  red.RespawnSkin({});
  EXPECT_EQ(ShirtColor(red), (Color{1, 0, 0, 1}));
}

struct ExchangeCase {
  const char* name;
  std::function<void(Player&)> reach;
  // `before` is the state half a second after `reach`, and `after` is the state right after the
  // exchange, with no frame between.
  State before;
  State after;
};

class ExchangeDuring : public PlayerSkins, public ::testing::WithParamInterface<ExchangeCase> {};

TEST_P(ExchangeDuring, ShowsTheAnimatedBodyAndStandsOnlyAKnockedOverCharacterUp) {
  Floor();
  Player& p = Spawn();
  Step();
  GetParam().reach(p);
  StepSeconds(0.5);
  ASSERT_EQ(p.state(), GetParam().before);
  p.RespawnSkin(SkinTemplate(builders::kBlueSkin));
  EXPECT_EQ(p.state(), GetParam().after);
  EXPECT_FALSE(RagdollShown(p));
  if (GetParam().before == State::Hitted) {
    // The height is exact because standing up places the root there, wherever the fall left it.
    // The new collider must be solid, as a trigger wouldn't rest on the floor.
    EXPECT_EQ(p.Owner().Position().y, p.height);
    EXPECT_FALSE(p.Skin()->GetCollider()->IsTrigger());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExchangeDuring,
    ::testing::Values(ExchangeCase{"Hitted", [](Player& p) { p.Hit(Vec3(0, 0, 3)); }, State::Hitted,
                                   State::Wait},
                      ExchangeCase{"StandUp",
                                   [](Player& p) {
                                     // A character that is already getting up stays in StandUp;
                                     // the exchange doesn't cut that short.
                                     p.Hit(Vec3(0));
                                     p.StandUp();
                                   },
                                   State::StandUp, State::StandUp},
                      ExchangeCase{"Moving", [](Player& p) { p.Move(Vec3(1, 0, 0)); },
                                   State::Moving, State::Moving},
                      ExchangeCase{"Wait", [](Player&) {}, State::Wait, State::Wait}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerSkins, RagdollJointsHangFromTheCharactersRootBody) {
  // The pelvis is joined to ".", the body on the skin's own root, and the tail to the pelvis. In
  // the exchange only the joint to the root body is moved to the character's body; the joint
  // between two limbs has to stay as it is.
  AddContent("templates/test/skin_rooted.json", R"({
    "components": [
      { "type": "PlayerSkin", "obj": "Body", "ragdoll": "Ragdoll" },
      { "type": "Rigidbody", "isKinematic": true },
      { "type": "CapsuleCollider" }
    ],
    "children": [
      { "name": "Body" },
      { "name": "Ragdoll", "active": false, "children": [
        { "name": "Pelvis", "components": [{ "type": "Rigidbody" }, { "type": "SphereCollider" },
                                           { "type": "CharacterJoint", "connectedBody": "." }],
          "children": [
            { "name": "Tail", "position": [0, -1, 0],
              "components": [{ "type": "Rigidbody" }, { "type": "SphereCollider" },
                             { "type": "CharacterJoint", "connectedBody": "Ragdoll/Pelvis" }] }] }] }
    ]
  })");
  Player& p = Spawn();
  const auto joint = [&p](const char* path) {
    return Part(p, path).GetComponent<engine::CharacterJoint>()->ConnectedBody();
  };
  // A joint connected to nothing in the template.
  EXPECT_EQ(joint("Ragdoll/Pelvis"), p.rb());
  EXPECT_EQ(joint("Ragdoll/Pelvis/Chest"), &Body(p, "Ragdoll/Pelvis"));
  // A joint connected to the skin's own body.
  p.RespawnSkin(SkinTemplate("templates/test/skin_rooted.json"));
  EXPECT_EQ(joint("Ragdoll/Pelvis"), p.rb());
  EXPECT_EQ(joint("Ragdoll/Pelvis/Tail"), &Body(p, "Ragdoll/Pelvis"));
}

TEST_F(PlayerSkins, ASkinPlaysAnimationsOnItsFirstAnimator) {
  Player& p = Spawn();
  p.Skin()->PlayAnimation("Defeat");
  EXPECT_EQ(p.animator()->CurrentState(0), "Defeat");
  // Each entry differs from the animation played just before it, starting after "Defeat", so a
  // call that did nothing would show.
  const struct {
    void (Player::*play)();
    const char* state;
  } menu[] = {{&Player::PlayWinAnimation, "Win"},
              {&Player::PlayDefeatAnimation, "Defeat"},
              {&Player::PlayWaitAnimation, "Wait"}};
  for (const auto& m : menu) {
    (p.*m.play)();
    EXPECT_EQ(p.animator()->CurrentState(0), m.state);
    // These calls change only what the animator plays, not the character's state.
    EXPECT_EQ(p.state(), State::Wait);
  }
}

}  // namespace
