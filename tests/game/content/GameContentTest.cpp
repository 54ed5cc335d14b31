#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/content/AssetDatabase.h"
#include "engine/content/ContentSource.h"
#include "engine/content/TypeRegistry.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/ai/AISkinSettings.h"
#include "game/character/Player.h"
#include "game/character/PlayerSkin.h"
#include "game/character/PlayerSpawner.h"
#include "game/hazards/Cannon.h"
#include "game/hazards/CannonSpawner.h"
#include "game/hazards/EventSpawner.h"
#include "game/hazards/IEventSignalPoint.h"
#include "game/hazards/SpawnPoint.h"
#include "game/hazards/WeaponCharge.h"
#include "game/match/DataManager.h"
#include "game/match/Game.h"
#include "game/match/Level.h"
#include "game/util/GameTags.h"
#include "tests/fixtures/SceneFixture.h"
#include "tests/fixtures/builders/Builders.h"

namespace {

using engine::Vec3;
using State = Player::State;

constexpr int kCatalogueSize = 20;

// The game's own content folder. Its main scene is built in a scene of its own that is never
// stepped, so its controller starts no match beside the scene under test.
class GameContent : public arena::testing::SceneFixture {
 protected:
  GameContent() {
    assets = std::make_unique<engine::AssetDatabase>(
        std::make_unique<engine::DirectorySource>(ARENA_CONTENT_DIR));
    main.prefs = &prefs;
    assets->LoadScene("scenes/main.json", main);
    game = main.FindFirst<Game>();
    data = main.FindFirst<DataManager>();
  }
  ~GameContent() override { scene.reset(); }

  // The catalogue record of level `id`, or none.
  std::shared_ptr<LevelSettings> Record(int id) const {
    for (const auto& record : game->levels) {
      if (record && record->id == id)
        return record;
    }
    return nullptr;
  }

  // A new instance of level `id`, initialised with its record as the start of a match does.
  Level& SpawnLevel(int id) {
    const std::shared_ptr<LevelSettings> record = Record(id);
    Level* level = record->prefab.Instantiate(*scene);
    level->Initialize(record);
    Step();
    return *level;
  }

  // Whether a place is closed in: from chest height, a ray in every direction round it meets
  // something solid besides the floor.
  bool Enclosed(Vec3 at) {
    at.y = 0.6f;
    for (int k = 0; k < 24; ++k) {
      const Vec3 dir =
          engine::AngleAxis(15.0f * static_cast<float>(k), engine::kUp) * engine::kForward;
      bool walled = false;
      for (const engine::RaycastHit& hit :
           engine::Physics::RaycastAll(*scene, at, dir, 30, engine::Physics::kDefaultRaycastLayers,
                                       engine::QueryTriggerInteraction::Ignore)) {
        walled |= hit.collider->Owner().tag != GameTags::Ground;
      }
      if (!walled)
        return false;
    }
    return true;
  }

  // Whether a character can stand at a place: the first solid thing under it is a floor with
  // its top at height 0.
  bool OnTheFloor(Vec3 at) {
    const auto hit = engine::Physics::Raycast(*scene, Vec3(at.x, 5, at.z), -engine::kUp, 10,
                                              engine::Physics::kDefaultRaycastLayers,
                                              engine::QueryTriggerInteraction::Ignore);
    return hit && hit->collider->Owner().tag == GameTags::Ground && std::abs(hit->point.y) < 1e-3f;
  }

  static std::set<std::string> AllowedKinds(const EventSpawnerSettings& e) {
    std::set<std::string> kinds;
    if (e.saw)
      kinds.emplace(GameTags::Obstacle_saw);
    if (e.laser)
      kinds.emplace(GameTags::Obstacle_laser);
    if (e.cannons)
      kinds.emplace(GameTags::Obstacle_cannons);
    if (e.spikes)
      kinds.emplace(GameTags::Obstacle_spikes);
    return kinds;
  }

  engine::Scene main;
  Game* game = nullptr;
  DataManager* data = nullptr;
};

TEST_F(GameContent, EveryTemplateAssetAndLevelRecordLoadsAndEachRecordIsInTheCatalogue) {
  ASSERT_TRUE(game && data);
  EXPECT_NO_THROW(assets->LoadEverything());
  const engine::TypeInfo* type = engine::TypeRegistry::Instance().Find(typeid(LevelSettings));
  ASSERT_NE(type, nullptr);
  std::set<const engine::Record*> catalogue;
  for (const auto& record : game->levels)
    catalogue.insert(record.get());
  for (const std::string& path : assets->Source().List("levels")) {
    SCOPED_TRACE(path);
    std::shared_ptr<engine::Record> record;
    EXPECT_NO_THROW(record = assets->LoadRecord(path, *type));
    EXPECT_EQ(catalogue.count(record.get()), 1u);
  }
}

TEST_F(GameContent, TheCatalogueHoldsEveryLevelOnceAndLoopsInsideItself) {
  const int count = static_cast<int>(game->levels.size());
  const int loopFrom = game->loopLevelsFrom;
  EXPECT_EQ(count, kCatalogueSize);
  EXPECT_GE(loopFrom, 1);
  EXPECT_LE(loopFrom, count);
  EXPECT_GE(2 * loopFrom, count + 1);
  std::map<int, int> ids;
  for (const auto& record : game->levels) {
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->prefab && record->cannonSpawner && record->eventSpawner) << record->id;
    ++ids[record->id];
  }
  for (int id = 1; id <= kCatalogueSize; ++id)
    EXPECT_EQ(ids[id], 1) << id;
  EXPECT_EQ(ids.size(), static_cast<size_t>(kCatalogueSize));
}

TEST_F(GameContent, EveryEnemyGetsANameAFlagAndAColourOfItsOwn) {
  const size_t enemies = static_cast<size_t>(game->enemiesCount);
  ASSERT_GE(enemies, 1u);
  EXPECT_GE(std::set<std::string>(data->names.begin(), data->names.end()).size(), enemies);
  EXPECT_GE(data->flags.size(), enemies);
  for (const auto& flag : data->flags)
    EXPECT_TRUE(flag);
  EXPECT_GE(game->enemyColors.size(), enemies);
}

TEST_F(GameContent, SkinsHaveDistinctIdsAndEveryRewardAndEnemySkinIsOnOffer) {
  ASSERT_TRUE(data->skinStandart.Prototype());
  std::set<int> ids;
  std::set<const engine::Template*> offered;
  for (const auto& skin : data->skins) {
    ASSERT_TRUE(skin.Prototype());
    EXPECT_TRUE(ids.insert(skin.Prototype()->id).second) << skin.Get()->Path();
    offered.insert(skin.Get());
  }
  EXPECT_GE(ids.size(), 8u);
  EXPECT_EQ(offered.count(data->skinStandart.Get()), 1u);
  // Every skin template of the content is on offer.
  for (const std::string& path : assets->Source().List("templates/skins")) {
    const auto t = assets->LoadTemplate(path);
    if (t->Root().GetComponent<PlayerSkin>()) {
      EXPECT_EQ(offered.count(t.get()), 1u) << path;
    }
  }
  int rewards = 0;
  for (const LevelSkinData& row : game->levelSkinDataList) {
    SCOPED_TRACE(row.levelId);
    if (row.playerSkinReward) {
      ++rewards;
      EXPECT_EQ(offered.count(row.playerSkinReward.Get()), 1u);
    }
    ASSERT_TRUE(row.aiSkinSettings);
    EXPECT_FALSE(row.aiSkinSettings->skins.empty());
    for (const auto& skin : row.aiSkinSettings->skins)
      EXPECT_EQ(offered.count(skin.Get()), 1u) << skin.Get()->Path();
  }
  EXPECT_GE(rewards, 5);
  EXPECT_TRUE(game->currentAISkinSettings);
}

TEST_F(GameContent, NoLevelIsEasierThanTheOneBeforeAndEveryScheduleFitsItsLevel) {
  std::shared_ptr<LevelSettings> before;
  for (int id = 1; id <= kCatalogueSize; ++id) {
    SCOPED_TRACE(id);
    const std::shared_ptr<LevelSettings> r = Record(id);
    ASSERT_TRUE(r);
    const CannonSpawnerSettings& c = *r->cannonSpawner;
    const EventSpawnerSettings& e = *r->eventSpawner;
    EXPECT_LE(c.spawnTotalTime, r->time);
    EXPECT_LE(e.spawnStartDelay + e.spawnTotalTime, r->time + 1e-3f);
    EXPECT_LE(c.startCannons, c.maxCannons);
    EXPECT_LE(c.spawnGroupDelayMin, c.spawnGroupDelayMax);
    EXPECT_LE(e.eventDelayMin, e.eventDelayMax);
    EXPECT_FALSE(AllowedKinds(e).empty());
    if (before) {
      const CannonSpawnerSettings& bc = *before->cannonSpawner;
      const EventSpawnerSettings& be = *before->eventSpawner;
      EXPECT_GE(r->time, before->time);
      EXPECT_GE(c.startCannons, bc.startCannons);
      EXPECT_GE(c.maxCannons, bc.maxCannons);
      EXPECT_LE(c.upCannonsCountTime, bc.upCannonsCountTime);
      EXPECT_LE(c.spawnGroupDelayMin, bc.spawnGroupDelayMin);
      EXPECT_LE(c.spawnGroupDelayMax, bc.spawnGroupDelayMax);
      EXPECT_LE(e.eventSignalTime, be.eventSignalTime);
      EXPECT_GE(AllowedKinds(e).size(), AllowedKinds(be).size());
    }
    before = r;
  }
  EXPECT_LT(AllowedKinds(*Record(1)->eventSpawner).size(), 4u);
  EXPECT_EQ(AllowedKinds(*Record(kCatalogueSize)->eventSpawner).size(), 4u);
}

// Each level of the catalogue, by its number.
class EveryLevel : public GameContent, public ::testing::WithParamInterface<int> {};

TEST_P(EveryLevel, HasItsStartRingCannonRingAndEventsInsideItsWalls) {
  const std::shared_ptr<LevelSettings> record = Record(GetParam());
  ASSERT_TRUE(record);
  Level& level = SpawnLevel(GetParam());
  EXPECT_EQ(level.settings, record);
  const engine::SceneObject& root = level.Owner();
  const auto* players = root.GetComponent<PlayerSpawner>();
  const auto* cannons = root.GetComponent<CannonSpawner>();
  const auto* events = root.GetComponent<EventSpawner>();
  ASSERT_TRUE(players && cannons && events);
  EXPECT_EQ(cannons->settings, record->cannonSpawner);
  EXPECT_EQ(events->settings, record->eventSpawner);

  // A free place on the floor for every character of the roster, at a character's height.
  const float height = game->enemyPrefab.Prototype()->height;
  EXPECT_GE(players->spawnPoints.size(), static_cast<size_t>(game->enemiesCount + 1));
  for (const PlayerSpawner::SpawnPoint& p : players->spawnPoints) {
    SCOPED_TRACE(p.angle);
    EXPECT_TRUE(OnTheFloor(p.position));
    EXPECT_TRUE(Enclosed(p.position));
    EXPECT_NEAR(p.position.y, height, 1e-4f);
  }

  // The cannon ring: every point names the record's cannon, is numbered once, and the numbers
  // run round the ring.
  ASSERT_TRUE(cannons->place);
  const Vec3 centre = cannons->place->Position();
  for (const SpawnPoint* p : cannons->place->GetComponentsInChildren<SpawnPoint>())
    EXPECT_EQ(p->prefab.Get(), record->cannonSpawner->prefab.Get()) << p->Owner().Path();
  std::vector<const CannonSpawner::SpawnPointData*> ring;
  for (const CannonSpawner::SpawnPointData& d : cannons->spawnPointsData())
    ring.push_back(&d);
  ASSERT_GE(ring.size(), 4u);
  std::sort(ring.begin(), ring.end(),
            [](const auto* a, const auto* b) { return a->obj->number < b->obj->number; });
  int clockwise = 0;
  int counterclockwise = 0;
  for (size_t i = 0; i < ring.size(); ++i) {
    SCOPED_TRACE(ring[i]->obj->Owner().Path());
    EXPECT_TRUE(Enclosed(ring[i]->position));
    if (i > 0) {
      EXPECT_LT(ring[i - 1]->obj->number, ring[i]->obj->number);
      const Vec3 a = ring[i - 1]->position - centre;
      const Vec3 b = ring[i]->position - centre;
      (a.z * b.x - a.x * b.z > 0 ? clockwise : counterclockwise) += 1;
    }
  }
  EXPECT_TRUE(clockwise == 0 || counterclockwise == 0) << clockwise << " " << counterclockwise;

  // Events: a point for each kind the record allows, and every element of every event inside.
  std::set<std::string> kinds;
  for (const engine::Ref<SpawnPoint>& p : events->spawnPoints()) {
    const engine::SceneObject* event = p->prefab.PrototypeRoot();
    ASSERT_NE(event, nullptr) << p->Owner().Path();
    kinds.insert(event->tag);
    for (const IEventSignalPoint* s : event->GetComponentsInChildren<IEventSignalPoint>(true))
      EXPECT_TRUE(Enclosed(p->Owner().Position() + s->position())) << p->Owner().Path();
  }
  EXPECT_EQ(kinds, AllowedKinds(*record->eventSpawner));
}

TEST_P(EveryLevel, KeepsBallsThrownFromItsCentreInsideItsWalls) {
  Level& level = SpawnLevel(GetParam());
  const Vec3 centre = level.Owner().GetComponent<CannonSpawner>()->place->Position();
  for (int round = 0; round < 2; ++round) {
    std::vector<engine::SceneObject*> balls;
    std::vector<Vec3> flights;
    for (int k = 0; k < 8; ++k) {
      const float degrees = 45.0f * static_cast<float>(k) + 22.5f * static_cast<float>(round);
      const Vec3 dir = engine::AngleAxis(degrees, engine::kUp) * engine::kForward;
      engine::SceneObject& ball = scene->CreateObject("Ball");
      ball.SetPosition(centre + dir * 0.6f + Vec3(0, 0.5f, 0));
      ball.AddComponent<engine::SphereCollider>()->radius = 0.2f;
      ball.AddComponent<engine::Rigidbody>()->continuousCollision = true;
      balls.push_back(&ball);
      flights.push_back(dir * 20.0f);
    }
    Step();
    for (size_t k = 0; k < balls.size(); ++k)
      balls[k]->GetComponent<engine::Rigidbody>()->SetVelocity(flights[k]);
    StepSeconds(3);
    for (size_t k = 0; k < balls.size(); ++k) {
      SCOPED_TRACE(::testing::Message() << "flight " << flights[k].x << ", " << flights[k].z);
      EXPECT_TRUE(Enclosed(balls[k]->Position()));
      EXPECT_GT(balls[k]->Position().y, 0.0f);
      scene->Destroy(*balls[k]);
    }
    Step();
  }
}

TEST_P(EveryLevel, EveryChargeOfItsCannonsAndEventsEndsInsideItsWalls) {
  Level& level = SpawnLevel(GetParam());
  auto* cannons = level.Owner().GetComponent<CannonSpawner>();
  auto* events = level.Owner().GetComponent<EventSpawner>();
  // A cannon on every point of the ring, and every event at its point, all at once.
  for (size_t i = 0; i < cannons->spawnPointsData().size(); ++i)
    cannons->SpawnCannon();
  for (const engine::Ref<SpawnPoint>& p : events->spawnPoints()) {
    engine::SceneObject* event = p->prefab.Instantiate(*scene);
    event->SetPosition(p->Owner().Position());
  }
  std::map<const WeaponCharge*, Vec3> last;
  for (int frame = 0; frame < 600; ++frame) {
    Step();
    for (const WeaponCharge* charge : scene->FindAll<WeaponCharge>())
      last[charge] = charge->Owner().Position();
  }
  EXPECT_GE(last.size(), cannons->spawnPointsData().size());
  EXPECT_TRUE(scene->FindAll<WeaponCharge>().empty());
  for (const auto& [charge, at] : last)
    EXPECT_TRUE(Enclosed(at)) << at.x << ", " << at.z;
}

INSTANTIATE_TEST_SUITE_P(Catalogue, EveryLevel, ::testing::Range(1, kCatalogueSize + 1),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

TEST_F(GameContent, ACharacterKnockedOverInAnySkinGetsUpByItselfWithinSixSeconds) {
  arena::builders::BuildFloor(*scene, 0);
  std::vector<Player*> characters;
  for (size_t i = 0; i < data->skins.size(); ++i) {
    Player* p = game->enemyPrefab.Instantiate(*scene);
    p->Owner().SetPosition(Vec3(2.4f * (static_cast<float>(i) - 3.5f), p->height, 0));
    p->RespawnSkin(data->skins[i]);
    characters.push_back(p);
  }
  Step(30);
  std::vector<engine::SceneObject*> balls;
  for (Player* p : characters) {
    ASSERT_EQ(p->state(), State::Wait);
    const Vec3 at = p->Owner().Position();
    balls.push_back(
        &arena::builders::BuildTestBall(*scene, at + Vec3(0, 0.3f, -1), engine::kForward * 6.0f));
  }
  StepSeconds(1);
  for (size_t i = 0; i < characters.size(); ++i) {
    SCOPED_TRACE(data->skins[i].Get()->Path());
    EXPECT_EQ(characters[i]->state(), State::Hitted);
    EXPECT_TRUE(characters[i]->Skin()->ragdoll->ActiveSelf());
    scene->Destroy(*balls[i]);
  }
  StepSeconds(5);
  for (size_t i = 0; i < characters.size(); ++i) {
    SCOPED_TRACE(data->skins[i].Get()->Path());
    const Player& p = *characters[i];
    EXPECT_EQ(p.state(), State::Wait);
    EXPECT_TRUE(p.Skin()->obj->ActiveSelf());
    EXPECT_LT(engine::AngleDegrees(p.Owner().Up(), engine::kUp), 1.0f);
    EXPECT_NEAR(p.Owner().Position().y, p.height, 0.01f);
  }
}

}  // namespace
