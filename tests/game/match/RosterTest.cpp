/*
 * Spawns whole groups of characters through RespawnPlayers() and checks who appears, what they
 * wear and how calls to the group reach them. BuildRoster() prepares the match and runs start-up
 * but spawns nobody, which leaves tests free to change the skins, names, colours or spawn ring
 * before they ask for a roster. Each respawn replaces the previous roster, whose characters leave
 * the scene when the frame ends. The table at the end shrinks one supply at a time to find how
 * many enemies are left and which shortage is reported.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/content/Template.h"
#include "engine/render/Renderer.h"
#include "game/ai/AISkinSettings.h"
#include "game/ai/AI_Player.h"
#include "game/character/PlayerSkin.h"
#include "game/character/PlayerSpawner.h"
#include "tests/fixtures/builders/CharacterBuilder.h"
#include "tests/game/match/MatchFixture.h"

namespace {

using engine::Color;

// A match whose characters are real rigs (kTestCharacter wearing the test skin, id 1) on the
// test level's ring of eight points, with seven names, flags and colours.
class Roster : public arena::testing::MatchFixture {
 protected:
  // The templates have to be registered before BuildRoster() loads the rig by its path.
  Roster() { arena::builders::AddCharacterTemplates(*content); }

  engine::TemplateRef<PlayerSkin> Skin(const char* path) {
    return engine::TemplateRef<PlayerSkin>(Assets().LoadTemplate(path));
  }

  // Prepares a match that will ask for the given number of enemies. The local player and the
  // enemies share one rig, so a difference in their looks comes from the spawning code and not
  // from the template. The settings are in place before the Step() that runs start-up.
  void BuildRoster(int enemies) {
    Build({1});
    const engine::TemplateRef<Player> rig(Assets().LoadTemplate(arena::builders::kTestCharacter));
    game->localPlayerPrefab = rig;
    game->enemyPrefab = rig;
    game->enemiesCount = enemies;
    game->enemyAI = std::make_shared<AISettings_Player>();
    Step();  // start-up: the level and its ring stand in the scene
  }

  // Gives -100 for a character with no skin, a value that equals none of the ids in these tests,
  // nor the -1 that stands for no saved skin.
  static int SkinId(const Player& p) { return p.Skin() ? p.Skin()->id : -100; }

  int Characters() const { return static_cast<int>(scene->FindAll<Player>().size()); }
};

TEST_F(Roster, NoEnemiesGivesOnlyTheLocalPlayer) {
  BuildRoster(0);
  game->RespawnPlayers();
  EXPECT_TRUE(game->enemies().empty());
  ASSERT_NE(game->localPlayer(), nullptr);
  EXPECT_EQ(game->localPlayer()->Owner().name, "LocalPlayer");
  EXPECT_TRUE(log.ErrorTexts().empty());
}

TEST_F(Roster, EnemiesGetColoursInOrderAndDistinctSkinsWhileTheSetLasts) {
  BuildRoster(3);
  auto set = std::make_shared<AISkinSettings>();
  // Two skins for three enemies, so the set runs out at the third.
  set->skins = {Skin(arena::builders::kBlueSkin), Skin(arena::builders::kPlainSkin)};
  game->currentAISkinSettings = set;
  game->RespawnPlayers();
  ASSERT_EQ(game->enemies().size(), 3u);
  const Player& e0 = *game->enemies()[0];
  const Player& e1 = *game->enemies()[1];
  const Player& e2 = *game->enemies()[2];
  // Compared as a set because either of the first two enemies may get either skin; what matters is
  // that they differ.
  EXPECT_EQ((std::set<int>{SkinId(e0), SkinId(e1)}), (std::set<int>{2, 3}));
  EXPECT_EQ(SkinId(e2), 1);  // the template's own skin
  for (int i = 0; i < 3; ++i) {
    const Player& e = *game->enemies()[static_cast<size_t>(i)];
    EXPECT_EQ(e.Owner().name, "enemy_" + std::to_string(e.InstanceId()));
    auto* ai = e.Owner().GetComponent<AI_Player>();
    ASSERT_NE(ai, nullptr);
    EXPECT_TRUE(ai->Enabled());
  }
  // The plain skin has no coloured renderer; the others show the enemy's colour.
  for (int i = 0; i < 3; ++i) {
    const Player& e = *game->enemies()[static_cast<size_t>(i)];
    if (SkinId(e) == 3)
      continue;
    const auto& renderers = e.Skin()->coloredRenderers;
    ASSERT_FALSE(renderers.empty());
    // Colours go by position: enemy 0 shows enemyColors[0], enemy 1 shows enemyColors[1], and so
    // on.
    EXPECT_EQ(renderers[0]->GetMaterial()->color, game->enemyColors[static_cast<size_t>(i)]);
  }
}

TEST_F(Roster, NamesAndFlagsAreDistinctAndTheLocalPlayerHasItsOwn) {
  BuildRoster(5);
  game->RespawnPlayers();
  // Sets drop duplicates, so a size of 5 for five enemies proves that no name or flag was given
  // twice. Flags are told apart by address, as separate textures.
  std::set<std::string> names;
  std::set<const engine::Texture*> flags;
  for (const auto& e : game->enemies()) {
    names.insert(e->info->Name);
    flags.insert(e->info->flag.get());
  }
  EXPECT_EQ(names.size(), 5u);
  EXPECT_EQ(flags.size(), 5u);
  EXPECT_EQ(game->localPlayer()->info, match.data->localPlayerInfo);
}

TEST_F(Roster, TheLocalPlayerWearsTheSavedSkinOrTheStandardOne) {
  BuildRoster(1);
  // The skins can be set this late because they are looked up when the roster is spawned, not at
  // start-up.
  match.data->skinStandart = Skin(arena::builders::kPlainSkin);
  match.data->skins = {Skin(arena::builders::kBlueSkin)};
  game->RespawnPlayers();
  EXPECT_EQ(SkinId(*game->localPlayer()), 3);  // skin -1: the standard skin
  prefs.SetInt("progress_skin", 2);
  // Start-up has already read the store, so the new skin id has to be loaded before the next
  // roster can wear it.
  game->LoadProgress();
  game->RespawnPlayers();
  EXPECT_EQ(SkinId(*game->localPlayer()), 2);
}

TEST_F(Roster, ANewRosterLeavesNoCharacterOfTheLastOne) {
  BuildRoster(3);
  game->RespawnPlayers();
  // These references turn false once their object is gone, so they can be tested after the
  // respawn, when a raw pointer would dangle.
  const engine::Ref<Player> oldLocal(game->localPlayer());
  const engine::Ref<Player> oldEnemy(game->enemies()[0].Get());
  game->RespawnPlayers();
  Step();
  EXPECT_FALSE(oldLocal);
  EXPECT_FALSE(oldEnemy);
  // Three enemies and the local player; any leftover of the first roster would raise the count.
  EXPECT_EQ(Characters(), 4);
  // Every character stands on a point of its own.
  std::set<std::pair<float, float>> spots;
  for (Player* p : scene->FindAll<Player>()) {
    // Height is left out, so two characters on the same point count once even if one stands
    // higher. Four different pairs mean four different points.
    spots.insert({p->Owner().Position().x, p->Owner().Position().z});
  }
  EXPECT_EQ(spots.size(), 4u);
}

TEST_F(Roster, StoppingTheEnemiesKeepsTheLocalPlayerWalking) {
  BuildRoster(2);
  game->RespawnPlayers();
  Player* local = game->localPlayer();
  local->Move(engine::Vec3(1, 0, 0));
  for (const auto& e : game->enemies())
    e->Move(engine::Vec3(0, 0, 1));
  // The argument says whether the local player is stopped as well. With false the enemies go to
  // Wait and the local player keeps moving; with true, as below, it stops too.
  game->StopPlayersMove(false);
  EXPECT_EQ(local->state(), Player::State::Moving);
  for (const auto& e : game->enemies())
    EXPECT_EQ(e->state(), Player::State::Wait);
  game->StopPlayersMove(true);
  EXPECT_EQ(local->state(), Player::State::Wait);
}

TEST_F(Roster, ImmortalityGoesOnAndOffForEveryone) {
  BuildRoster(2);
  game->RespawnPlayers();
  game->EnableImmortal(true);
  // Kill() on an immortal character has no effect, and nothing is stored up for later.
  game->localPlayer()->Kill();
  game->enemies()[0]->Kill();
  EXPECT_FALSE(game->localPlayer()->isDead());
  EXPECT_FALSE(game->enemies()[0]->isDead());
  game->EnableImmortal(false);
  // The same call kills once immortality is off.
  game->enemies()[1]->Kill();
  EXPECT_TRUE(game->enemies()[1]->isDead());
}

// One shortage: the supplies to leave, the number of enemies that can still be spawned from them,
// and the words the error must contain.
struct ShortDataCase {
  const char* name;
  int names;     // names and flags in the data manager
  int colours;   // enemy colours
  int ring;      // points on the spawn ring
  int expected;  // enemies spawned
  const char* shortage;
};

class RosterShortData : public Roster, public ::testing::WithParamInterface<ShortDataCase> {};

TEST_P(RosterShortData, SpawnsWhatTheDataAllowsAndNamesWhatIsShort) {
  const ShortDataCase& c = GetParam();
  // Four enemies are asked for in each case. The supplies are cut after start-up, since the ring
  // does not exist in the scene before it, and before the first respawn, which uses them.
  BuildRoster(4);
  match.data->names.resize(static_cast<size_t>(c.names));
  match.data->flags.resize(static_cast<size_t>(c.names));
  game->enemyColors.resize(static_cast<size_t>(c.colours));
  auto* ring = scene->FindFirst<PlayerSpawner>();
  ring->spawnPoints.resize(static_cast<size_t>(c.ring));
  game->RespawnPlayers();
  // The second respawn shows two things: the points of the first roster are free again, as the
  // count stays the same, and the shortage is not reported a second time.
  game->RespawnPlayers();
  EXPECT_EQ(game->enemies().size(), static_cast<size_t>(c.expected));
  EXPECT_NE(game->localPlayer(), nullptr);
  const auto errors = log.ErrorTexts();
  ASSERT_EQ(errors.size(), 1u);  // once, not every match
  EXPECT_NE(errors[0].find(c.shortage), std::string::npos) << errors[0];
}

// The smallest supply decides. The local player takes one point of the ring, so SmallRing with 3
// points leaves 2 for enemies although names and colours would do for 7. With no colours there are
// no enemies, but the local player still appears.
INSTANTIATE_TEST_SUITE_P(
    Cases, RosterShortData,
    ::testing::Values(ShortDataCase{"FewNames", 2, 7, 8, 2, "2 names and flags"},
                      ShortDataCase{"FewColours", 7, 1, 8, 1, "1 enemy colours"},
                      ShortDataCase{"SmallRing", 7, 7, 3, 2, "2 free spawn points"},
                      ShortDataCase{"NoColours", 7, 0, 8, 0, "0 enemy colours"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
