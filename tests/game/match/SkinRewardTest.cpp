/*
 * Checks how winning a match can hand the player a skin, how that skin is stored and shown, and
 * how the data manager looks up skins and draws player details. BuildWithRewards() stores the
 * starting level and fills the table of level and skin pairs, but leaves start-up to the test's
 * own Step(). WinOnce() then plays one match to a win, which moves the level up by one and looks
 * for a row for the level just reached. The last tests leave out the matches and call the effect
 * and data functions directly.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/content/Template.h"
#include "game/match/DataManager.h"
#include "game/match/FXController.h"
#include "game/match/UI.h"
#include "tests/game/match/MatchFixture.h"

namespace {

// Skin templates by id, a data manager whose standard skin is id 0, the new-skin effect and
// text, and a match controller over a catalogue of levels 1 to 30.
class SkinRewards : public arena::testing::MatchFixture {
 protected:
  // The skin files differ in nothing but their id, so the id is enough to tell which skin was
  // given.
  SkinRewards() {
    for (int id : {0, 3, 7}) {
      AddContent("templates/test/skin" + std::to_string(id) + ".json",
                 R"({"components": [{"type": "PlayerSkin", "id": )" + std::to_string(id) + "}]}");
    }
    AddContent("templates/test/fx.json", R"({"name": "NewSkinFx"})");
  }

  engine::TemplateRef<PlayerSkin> Skin(int id) {
    return engine::TemplateRef<PlayerSkin>(
        Assets().LoadTemplate("templates/test/skin" + std::to_string(id) + ".json"));
  }

  // Each pair is a level and the id of the skin for reaching it. Rows keep their order in the
  // list, which matters when two name the same level. The starting level goes into the store first
  // so that the start-up load finds it.
  void BuildWithRewards(std::vector<std::pair<int, int>> rewards, int startLevel) {
    prefs.SetInt("progress_level", startLevel);
    std::vector<int> ids;
    for (int i = 1; i <= 30; ++i)
      ids.push_back(i);
    Build(ids);
    auto& dataObject = scene->CreateObject("Data");
    data = dataObject.AddComponent<DataManager>();
    data->skinStandart = Skin(0);
    data->skins = {Skin(3), Skin(7)};
    for (const auto& [level, skin] : rewards) {
      LevelSkinData row;
      row.levelId = level;
      row.playerSkinReward = Skin(skin);
      game->levelSkinDataList.push_back(row);
    }
    game->loopLevelsFrom = 16;
  }

  // Plays from the current state to the end of one won match, so it can be called repeatedly.
  void WinOnce() {
    PlayToPlaying();
    FinishMatch(GameResult::Win);
  }

  DataManager* data = nullptr;
};

TEST_F(SkinRewards, AWinLandingOnARewardLevelGivesANewSkinAndStoresIt) {
  // The reward belongs to the level reached, not to the one played: a win on level 4 moves to 5,
  // row 5 matches, and skin 7 is worn, marked as new and saved.
  BuildWithRewards({{5, 7}}, 4);
  Step();
  WinOnce();
  EXPECT_EQ(game->currentLevelId(), 5);
  EXPECT_EQ(game->localPlayerSkin(), 7);
  EXPECT_TRUE(Game::playerProgress()->isNewSkin);
  EXPECT_EQ(prefs.GetInt("progress_skin"), 7);
  EXPECT_EQ(prefs.GetInt("progress_isNewSkin"), 1);
  EXPECT_EQ(CountLog("currentLevelId: 5, levelSkinData: LevelSkinData"), 1);
}

// A case where a win must leave the new-skin mark down, with the skin worn before and after.
struct NoNewSkinCase {
  const char* name;
  std::vector<std::pair<int, int>> rewards;
  int wornSkin;  // stored before start-up
  int expectedSkin;
};

class SkinRewardsWithoutFlag : public SkinRewards,
                               public ::testing::WithParamInterface<NoNewSkinCase> {};

TEST_P(SkinRewardsWithoutFlag, SwitchOrKeepTheSkinWithoutRaisingTheFlag) {
  // Stored before the build, so the game starts up already wearing this skin.
  prefs.SetInt("progress_skin", GetParam().wornSkin);
  BuildWithRewards(GetParam().rewards, 4);
  Step();
  WinOnce();
  EXPECT_EQ(game->localPlayerSkin(), GetParam().expectedSkin);
  EXPECT_FALSE(Game::playerProgress()->isNewSkin);
  EXPECT_EQ(prefs.GetInt("progress_isNewSkin"), 0);
}

// The start is level 4, so each win lands on 5. A reward of 7 while wearing 7 changes nothing. A
// reward of 0, the standard skin, is put on in place of 3 but does not count as new. A row for
// level 6 is not met yet, so skin 3 stays.
INSTANTIATE_TEST_SUITE_P(Cases, SkinRewardsWithoutFlag,
                         ::testing::Values(NoNewSkinCase{"RewardIsTheWornSkin", {{5, 7}}, 7, 7},
                                           NoNewSkinCase{"RewardIsTheStandardSkin", {{5, 0}}, 3, 0},
                                           NoNewSkinCase{"NoRecordForTheLevel", {{6, 7}}, 3, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two rows for level 5 offer skins 3 and 7; the earlier row decides and the later one is ignored.
TEST_F(SkinRewards, TheFirstRecordForALevelApplies) {
  BuildWithRewards({{5, 3}, {5, 7}}, 4);
  Step();
  WinOnce();
  EXPECT_EQ(game->localPlayerSkin(), 3);
}

TEST_F(SkinRewards, StartingOnOrLosingOnARewardLevelGivesNothing) {
  // Starting on 5 loads that level without reaching it by a win, and a defeat does not move on, so
  // the row for 5 is never applied and the skin stays -1.
  BuildWithRewards({{5, 7}}, 5);
  Step();
  EXPECT_EQ(game->localPlayerSkin(), -1);
  PlayToPlaying();
  FinishMatch(GameResult::Defeat);
  EXPECT_EQ(game->localPlayerSkin(), -1);
  EXPECT_FALSE(Game::playerProgress()->isNewSkin);
}

TEST_F(SkinRewards, NoSecondRewardOnceTheCatalogueLoops) {
  // Level numbers keep growing past the catalogue, so the row for 5 is never met again.
  BuildWithRewards({{5, 7}}, 4);
  Step();
  WinOnce();
  // Takes the mark down after the first reward, so finding it up at the end could mean nothing but
  // a second one.
  game->MarkPlayerSkinAsNew(false);
  for (int match = 0; match < 30; ++match)
    WinOnce();
  // The first win gives 5 and thirty more give 35, beyond the 30 levels of the catalogue.
  EXPECT_EQ(game->currentLevelId(), 35);
  EXPECT_FALSE(Game::playerProgress()->isNewSkin);
}

TEST_F(SkinRewards, TheEffectIsShownOnceAtATimeWithTheText) {
  BuildWithRewards({}, 1);
  auto& fxObject = scene->CreateObject("Fx");
  auto* fx = fxObject.AddComponent<FXController>();
  AddContent("templates/test/fxcontroller.json",
             R"({"components": [{"type": "FXController", "newSkinFX_prefab":
                 "templates/test/fx.json"}]})");
  scene->Destroy(fxObject);
  // This controller comes from a template because its effect prefab is filled in from the JSON.
  fx = engine::Instantiate(*scene, *Assets().LoadTemplate("templates/test/fxcontroller.json"))
           .GetComponent<FXController>();
  auto& uiObject = scene->CreateObject("Ui");
  auto* ui = uiObject.AddComponent<UI>();
  auto& textObject = scene->CreateObject("NewSkinText");
  ui->newSkin_txt = textObject.AddComponent<engine::Text>();
  // Hidden at first, so that seeing it active later proves the effect call switched it on.
  textObject.SetActive(false);
  Step();

  // Two calls in one frame: the second effect takes the place of the first. The Step() after them
  // lets the replaced one leave the scene before the roots are counted.
  game->EnableNewSkinFX(engine::Vec3(1, 0, 0));
  game->EnableNewSkinFX(engine::Vec3(2, 0, 0));
  Step();
  int effects = 0;
  for (engine::SceneObject* root : scene->Roots())
    effects += root->name == "NewSkinFx" ? 1 : 0;
  EXPECT_EQ(effects, 1);
  ASSERT_TRUE(fx->newSkin_fx);
  EXPECT_EQ(fx->newSkin_fx->Position(), engine::Vec3(2, 0, 0));
  EXPECT_TRUE(textObject.ActiveSelf());

  game->DisableNewSkinFX();
  Step();
  EXPECT_FALSE(fx->newSkin_fx);
  EXPECT_FALSE(textObject.ActiveSelf());
  game->DisableNewSkinFX();  // nothing left to remove
}

TEST_F(SkinRewards, SkinsAreLookedUpById) {
  BuildWithRewards({}, 1);
  // The second argument chooses what an unknown id gives: an empty reference with false, the
  // standard skin with true.
  EXPECT_EQ(data->GetSkin(7, false), Skin(7));
  EXPECT_FALSE(data->GetSkin(-1, false));
  EXPECT_EQ(data->GetSkin(-1, true), Skin(0));
  EXPECT_TRUE(data->isStandartSkin(0));
  EXPECT_FALSE(data->isStandartSkin(3));
}

TEST_F(SkinRewards, RandomPlayersInfoPicksDistinctNamesAndFlagsAndCopesWithShortPools) {
  BuildWithRewards({}, 1);
  data->names = {"Ann", "Bo", "Cy", "Di"};
  for (int i = 0; i < 4; ++i)
    data->flags.push_back(std::make_shared<engine::Texture>());
  // Three of four names are drawn without repeats, and the draw works on copies or positions,
  // since the manager's own list still has four entries afterwards.
  const auto infos = data->GetRandomPlayersInfo(3);
  ASSERT_EQ(infos.size(), 3u);
  EXPECT_NE(infos[0]->Name, infos[1]->Name);
  EXPECT_NE(infos[1]->Name, infos[2]->Name);
  EXPECT_NE(infos[0]->Name, infos[2]->Name);
  EXPECT_NE(infos[0]->flag, infos[1]->flag);
  EXPECT_EQ(data->names.size(), 4u);  // the pools stay whole
  // The shorter pool sets the limit: with four names and two flags, a request for three gives two.
  data->flags.resize(2);
  EXPECT_EQ(data->GetRandomPlayersInfo(3).size(), 2u);
  EXPECT_TRUE(data->GetRandomPlayersInfo(0).empty());
}

}  // namespace
