/*
 * Puts a menu stage, its marker, a text and an effect controller by hand on top of a built match,
 * then drives the stage directly and looks at the character it shows. The fixture's constructor
 * registers the templates, builds, wires the parts together and steps one frame, so start-up has
 * already run when a test body begins. A test that changes the stored progress must therefore load
 * it again itself. Destroyed objects stay in the scene until the frame ends, so tests call Step()
 * before they check that something is gone.
 */
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/physics/Rigidbody.h"
#include "game/character/PlayerSkin.h"
#include "game/match/FXController.h"
#include "game/match/MenuScene.h"
#include "game/match/UI.h"
#include "tests/fixtures/builders/CharacterBuilder.h"
#include "tests/game/match/MatchFixture.h"

namespace {

using engine::Vec3;

// A match controller whose local player is the test rig, a menu stage with its marker, the
// new-skin effect and text, and skins 2 (blue) and 3 (plain, the standard one).
class MenuStage : public arena::testing::MatchFixture {
 protected:
  MenuStage() {
    arena::builders::AddCharacterTemplates(*content);
    AddContent("templates/test/sparkle.json", R"({"name": "Sparkle"})");
    AddContent("templates/test/fx.json",
               R"({"components": [{"type": "FXController",
                   "newSkinFX_prefab": "templates/test/sparkle.json"}]})");
    // The template files must be registered before this point, and game and match are used right
    // after it, so the build sits between the two.
    Build({1});
    game->localPlayerPrefab =
        engine::TemplateRef<Player>(Assets().LoadTemplate(arena::builders::kTestCharacter));
    match.data->skinStandart = Skin(arena::builders::kPlainSkin);
    // Blue is the one skin in the list. A saved id of 2 is found here, while plain (id 3) can be
    // reached just through skinStandart, so a test can tell a lookup from the fallback.
    match.data->skins = {Skin(arena::builders::kBlueSkin)};
    engine::Instantiate(*scene, *Assets().LoadTemplate("templates/test/fx.json"));
    ui = scene->CreateObject("Ui").AddComponent<UI>();
    engine::SceneObject& text = scene->CreateObject("NewSkinText");
    ui->newSkin_txt = text.AddComponent<engine::Text>();
    text.SetActive(false);
    marker = &scene->CreateObject("MenuSpot");
    // The marker stands away from the origin and is turned by 90 degrees, so a character left at a
    // default position or rotation fails the checks.
    marker->SetPositionAndRotation(Vec3(100, 0.58f, 0), engine::EulerDegrees({0, 90, 0}));
    stage = scene->CreateObject("Stage").AddComponent<MenuScene>();
    stage->playerPosition = marker;
    Step();  // start-up loads progress
  }

  engine::TemplateRef<PlayerSkin> Skin(const char* path) {
    return engine::TemplateRef<PlayerSkin>(Assets().LoadTemplate(path));
  }

  // Gives the first live effect among the root objects, or null. The IsDestroying() test leaves
  // out one that is already removed but still listed until the frame ends.
  engine::SceneObject* Sparkle() const {
    for (engine::SceneObject* root : scene->Roots()) {
      if (root->name == "Sparkle" && !root->IsDestroying())
        return root;
    }
    return nullptr;
  }

  UI* ui = nullptr;
  engine::SceneObject* marker = nullptr;
  MenuScene* stage = nullptr;
};

TEST_F(MenuStage, RespawningTwiceLeavesOneWaitingCharacterAtTheMarkerInTheSavedSkin) {
  // The start-up load ran in the constructor, so this value reaches the game through the explicit
  // LoadProgress() below.
  prefs.SetInt("progress_skin", 2);
  game->LoadProgress();
  stage->RespawnLocalPlayer();
  stage->RespawnLocalPlayer();
  Player* p = stage->localPlayer();
  ASSERT_NE(p, nullptr);
  // The menu's character is an object of its own, apart from the match's local player.
  EXPECT_NE(p, game->localPlayer());
  EXPECT_EQ(p->Owner().Position(), marker->Position());
  EXPECT_NEAR(engine::AngleDegrees(p->Owner().Forward(), marker->Forward()), 0, 0.1);
  EXPECT_EQ(p->Skin()->id, 2);
  EXPECT_TRUE(p->isImmortal());
  EXPECT_EQ(p->rb()->Constraints(), engine::RigidbodyConstraints::FreezeRotation);
  EXPECT_EQ(p->animator()->CurrentState(0), "Wait");
  Step();  // the first character goes at the end of the frame
  EXPECT_EQ(scene->FindAll<Player>(), std::vector<Player*>{p});
}

// With no skin stored the record holds -1, which matches no skin in the list, so the stage falls
// back to the standard one, id 3.
TEST_F(MenuStage, NoSavedSkinShowsTheStandardSkinAndAnimationsFollowTheCalls) {
  stage->EnableScene();
  EXPECT_TRUE(stage->Enabled());
  ASSERT_NE(stage->localPlayer(), nullptr);
  EXPECT_EQ(stage->localPlayer()->Skin()->id, 3);
  stage->PlayWinAnimation();
  EXPECT_EQ(stage->localPlayer()->animator()->CurrentState(0), "Win");
  stage->PlayDefeatAnimation();
  EXPECT_EQ(stage->localPlayer()->animator()->CurrentState(0), "Defeat");
}

TEST_F(MenuStage, APendingRewardIsCelebratedOnceThenHidden) {
  game->MarkPlayerSkinAsNew(true);
  stage->RespawnLocalPlayer();
  stage->UpdatePlayerRewardState();
  ASSERT_NE(Sparkle(), nullptr);
  EXPECT_EQ(Sparkle()->Position(), stage->localPlayer()->Skin()->Owner().Position());
  Step();
  EXPECT_TRUE(ui->newSkin_txt->Owner().ActiveSelf());
  // Celebrating uses up the mark. That is why the second UpdatePlayerRewardState() below takes the
  // other path and removes the effect and the text.
  EXPECT_FALSE(Game::playerProgress()->isNewSkin);
  stage->UpdatePlayerRewardState();
  Step();
  EXPECT_EQ(Sparkle(), nullptr);
  EXPECT_FALSE(ui->newSkin_txt->Owner().ActiveSelf());
}

TEST_F(MenuStage, DisablingWithoutACharacterOnlyClearsTheFlag) {
  stage->DisableScene();
  EXPECT_FALSE(stage->Enabled());
  stage->PlayWaitAnimation();  // nothing to animate
  // Enabling creates a character, as an earlier test shows, so this second disable has one to
  // remove.
  stage->EnableScene();
  stage->DisableScene();
  Step();
  EXPECT_TRUE(scene->FindAll<Player>().empty());
}

TEST_F(MenuStage, TheCameraJumpsExactlyToTheLastMarkerAskedFor) {
  // Both requests fall in the same frame with no step after them, so the camera must take the last
  // pose at once, without a blend.
  match.camera->SetToGamePosition();
  match.camera->SetToMenuPosition();
  EXPECT_EQ(match.camera->Owner().Position(), match.menuMarker->Position());
  EXPECT_EQ(match.camera->Owner().Rotation(), match.menuMarker->Rotation());
}

}  // namespace
