/*
 * Checks how the player's level, worn skin and new-skin mark travel between the key-value store
 * and the progress record that Game keeps. Values are put in the store before the first Step(),
 * because start-up is when they are loaded; later changes need an explicit LoadProgress(). Saving
 * goes the other way, from the record to the three keys, followed by a flush that the store counts
 * and can be told to fail. The record is static and outlives a scene, so the last test replaces
 * the scene to see what carries over. Log texts serve as evidence of which loads and saves ran,
 * and in what order.
 */
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/game/match/MatchFixture.h"

namespace {

using arena::testing::MatchFixture;

using Progress = MatchFixture;

// One row of the loading table: what the store holds at start-up and what the record must hold
// after it. PrintTo makes a failure report show the row's name instead of the raw bytes of the
// struct.
struct StoredCase {
  const char* name;
  std::map<std::string, int> stored;
  int level;
  int skin;
  bool isNewSkin;
  friend void PrintTo(const StoredCase& c, std::ostream* os) { *os << c.name; }
};

class LoadingProgress : public MatchFixture, public ::testing::WithParamInterface<StoredCase> {};

// The game's own accessors are checked beside the record, so a value that is loaded but not passed
// on is caught too.
TEST_P(LoadingProgress, ReadsEachKeyAndKeepsTheRecordsValueForAMissingOne) {
  const StoredCase& c = GetParam();
  for (const auto& [key, value] : c.stored)
    prefs.SetInt(key, value);
  Build();
  Step();
  ASSERT_NE(Game::playerProgress(), nullptr);
  EXPECT_EQ(Game::playerProgress()->currentLevel, c.level);
  EXPECT_EQ(Game::playerProgress()->currentSkin, c.skin);
  EXPECT_EQ(Game::playerProgress()->isNewSkin, c.isNewSkin);
  EXPECT_EQ(game->currentLevelId(), c.level);
  EXPECT_EQ(game->localPlayerSkin(), c.skin);
  // The load message is the first info text of the run, and it shows -1 when no skin was stored.
  EXPECT_EQ(log.InfoTexts().at(0), "load skin id: " + std::to_string(c.skin));
}

// A key that is absent leaves the record's default: level 1, skin -1, no new skin. The mark reads
// as true for values above zero, so 2 gives true while 0 and -3 give false. A level is taken as it
// is, so a stored 0 stays 0.
INSTANTIATE_TEST_SUITE_P(
    Store, LoadingProgress,
    ::testing::Values(
        StoredCase{"Empty", {}, 1, -1, false},
        StoredCase{"OnlyLevel", {{"progress_level", 8}}, 8, -1, false},
        StoredCase{"OnlySkin", {{"progress_skin", 3}}, 1, 3, false},
        StoredCase{"AllThree",
                   {{"progress_level", 6}, {"progress_skin", 3}, {"progress_isNewSkin", 1}},
                   6,
                   3,
                   true},
        StoredCase{"NewSkinTwoIsTrue", {{"progress_isNewSkin", 2}}, 1, -1, true},
        StoredCase{"NewSkinZeroIsFalse", {{"progress_isNewSkin", 0}}, 1, -1, false},
        StoredCase{"NewSkinNegativeIsFalse", {{"progress_isNewSkin", -3}}, 1, -1, false},
        StoredCase{"LevelBelowOneIsKept", {{"progress_level", 0}}, 0, -1, false}),
    [](const ::testing::TestParamInfo<StoredCase>& info) { return info.param.name; });

// A level number below one is not corrected in the record or on screen. The fallback happens when
// the level is chosen: -2 is shown as "LEVEL -2", yet the match uses the first entry of levels.
TEST_F(Progress, ALevelStoredBelowOnePlaysTheFirstLevelButShowsAsStored) {
  prefs.SetInt("progress_level", -2);
  Build();
  Step();
  EXPECT_EQ(match.levelText->text, "LEVEL -2");
  PlayToPlaying();
  EXPECT_EQ(game->currentLevel()->settings, game->levels[0]);
}

TEST_F(Progress, SavingWritesTheThreeKeysWithTheirEncodingsAndFlushes) {
  prefs.SetInt("progress_level", 6);
  prefs.SetInt("progress_skin", 3);
  // A stored 2 is loaded as true and written back as 1, so the save below shows that the mark is
  // normalised, not copied.
  prefs.SetInt("progress_isNewSkin", 2);
  Build();
  Step();
  // Drops the message of the start-up load, so the exact comparison further down sees just what
  // the save logs.
  log.Clear();
  game->SaveProgress();
  EXPECT_EQ(prefs.Values(),
            (std::map<std::string, int>{
                {"progress_isNewSkin", 1}, {"progress_level", 6}, {"progress_skin", 3}}));
  EXPECT_EQ(prefs.SaveCount(), 1);
  EXPECT_EQ(log.InfoTexts(), std::vector<std::string>{"save skin id: 3"});

  // The negative case of the same round trip: -3 loads as false and is saved as 0.
  prefs.SetInt("progress_isNewSkin", -3);
  game->LoadProgress();
  game->SaveProgress();
  EXPECT_EQ(prefs.GetInt("progress_isNewSkin"), 0);
  EXPECT_EQ(prefs.SaveCount(), 2);
}

TEST_F(Progress, AFailedSaveLetsTheGameGoOnAndTheNextMatchSavesAgain) {
  Build();
  Step();
  // Set after start-up, so the first save to fail is the one that follows the win.
  prefs.failSaves = true;
  PlayToPlaying();
  FinishMatch(GameResult::Win);
  // The win counts in the game and in the store's pending values, though nothing was kept.
  EXPECT_EQ(game->currentLevelId(), 2);
  EXPECT_EQ(prefs.GetInt("progress_level"), 2);
  EXPECT_FALSE(prefs.Keeping());
  EXPECT_EQ(prefs.FailedSaves(), 1);

  // The second win counts on from the level held in memory: 1 became 2 despite the failed save,
  // and now 2 becomes 3 and is kept.
  prefs.failSaves = false;
  PlayToPlaying();
  EXPECT_EQ(game->state(), GameState::Playing);
  FinishMatch(GameResult::Win);
  EXPECT_EQ(prefs.GetInt("progress_level"), 3);
  EXPECT_TRUE(prefs.Keeping());
  EXPECT_EQ(prefs.SaveCount(), 2);
}

TEST_F(Progress, ResetStartsAtLevelOneAndKeepsTheWornSkin) {
  prefs.SetInt("progress_level", 4);
  prefs.SetInt("progress_skin", 3);
  prefs.SetInt("progress_isNewSkin", 1);
  Build();
  Step();
  // The record was loaded with skin 3 before this call. The reset puts the level back to 1 and
  // clears the mark but writes the skin it finds in the record.
  game->ResetProgress();
  EXPECT_EQ(prefs.Values(),
            (std::map<std::string, int>{
                {"progress_isNewSkin", 0}, {"progress_level", 1}, {"progress_skin", 3}}));
  EXPECT_EQ(game->currentLevelId(), 1);
  EXPECT_EQ(Game::playerProgress()->currentSkin, 3);
  EXPECT_FALSE(Game::playerProgress()->isNewSkin);
}

TEST_F(Progress, ResetAtStartUpStoresTheDefaultsAndLoadsThemBack) {
  prefs.SetInt("progress_level", 5);
  prefs.SetInt("progress_skin", 3);
  prefs.SetInt("progress_isNewSkin", 1);
  Build();
  // Must be set before the first Step(), since start-up acts on it. The reset then runs before
  // anything is loaded, so the record still has its default skin and -1 overwrites the stored 3.
  // The order of the two log texts below, save and then load, shows this.
  game->resetProgress = true;
  Step();
  EXPECT_EQ(prefs.Values(),
            (std::map<std::string, int>{
                {"progress_isNewSkin", 0}, {"progress_level", 1}, {"progress_skin", -1}}));
  EXPECT_EQ(log.InfoTexts(), (std::vector<std::string>{"save skin id: -1", "load skin id: -1"}));
  EXPECT_EQ(game->currentLevelId(), 1);
  EXPECT_EQ(match.levelText->text, "LEVEL 1");
}

TEST_F(Progress, TheRecordLivesForTheWholeRunAcrossScenes) {
  prefs.SetInt("progress_level", 8);
  prefs.SetInt("progress_isNewSkin", 1);
  Build();
  Step();
  const PlayerProgress* record = Game::playerProgress();

  // A later scene whose store lacks the keys keeps the values of the one record.
  scene = std::make_unique<engine::Scene>();
  // Emptying the store means that the level 8 expected below can come from nowhere but the
  // surviving record. The new scene also needs its prefs pointer set before Build().
  prefs = engine::MemoryPrefs();
  scene->prefs = &prefs;
  Build();
  Step();
  // Comparing addresses shows that it is the same object, not a new one filled with equal values.
  EXPECT_EQ(Game::playerProgress(), record);
  EXPECT_EQ(game->currentLevelId(), 8);
  EXPECT_TRUE(Game::playerProgress()->isNewSkin);

  // Discarding it is a fresh run.
  scene = std::make_unique<engine::Scene>();
  scene->prefs = &prefs;
  // Neither the fresh store nor the record now knows the old level, so the next start-up makes a
  // new record with the defaults, level 1 and no mark.
  Game::DiscardPlayerProgress();
  EXPECT_EQ(Game::playerProgress(), nullptr);
  Build();
  Step();
  EXPECT_EQ(game->currentLevelId(), 1);
  EXPECT_FALSE(Game::playerProgress()->isNewSkin);
}

}  // namespace
