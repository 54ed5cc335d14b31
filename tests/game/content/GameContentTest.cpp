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
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/ReferenceScreen.h"
#include "engine/ui/Text.h"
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
#include "game/hud/PlayersUIController.h"
#include "game/match/CameraController.h"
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

// What a phone shows of the scene through a camera, as shares of its screen: x from the left,
// y from the bottom. The scene fills the screen: a phone taller than the reference screen sees
// more above and below it, the same across.
class PhoneView {
 public:
  PhoneView(const engine::Camera& camera, float aspect)
      : window_(engine::kReferenceScreenSize.x, engine::kReferenceScreenSize.x / aspect),
        fit_(engine::FitReferenceScreen(window_)),
        toClip_(camera.ProjectionMatrix(window_, fit_.offset, fit_.WindowSize()) *
                camera.ViewMatrix()),
        fromClip_(glm::inverse(toClip_)) {}

  // The screen point of a world point; z is positive in front of the camera.
  Vec3 ToScreen(Vec3 world) const {
    const glm::vec4 clip = toClip_ * glm::vec4(world, 1);
    return Vec3((clip.x / clip.w + 1) / 2, (clip.y / clip.w + 1) / 2, clip.w);
  }
  // The screen height of a height on the reference screen, where the window places it.
  float FromReference(float y) const { return fit_.ToWindow(engine::Vec2(0, y)).y / window_.y; }
  // The world ray through a screen point: its start on the near plane and its direction.
  std::pair<Vec3, Vec3> Ray(float x, float y) const {
    auto at = [&](float depth) {
      const glm::vec4 p = fromClip_ * glm::vec4(2 * x - 1, 2 * y - 1, depth, 1);
      return Vec3(p) / p.w;
    };
    const Vec3 near = at(-1);
    return {near, at(1) - near};
  }

 private:
  engine::Vec2 window_;
  engine::ScreenFit fit_;
  glm::mat4 toClip_;
  glm::mat4 fromClip_;
};

// The screen's shape as width over height: the reference screen's 9:16 and a tall phone's 9:19.5.
const float kPhoneAspects[] = {9.0f / 16.0f, 9.0f / 19.5f};

// The smallest screen rectangle around points.
struct ScreenBox {
  float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f;
  bool behind = false;  // some point lies behind the camera

  void Add(Vec3 p) {
    behind |= p.z <= 0;
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    bottom = std::min(bottom, p.y);
    top = std::max(top, p.y);
  }
  float Width() const { return right - left; }
};

// The corners of a box given in an object's own space.
std::vector<Vec3> Corners(const glm::mat4& toWorld, Vec3 centre, Vec3 size) {
  std::vector<Vec3> out;
  for (int k = 0; k < 8; ++k) {
    const Vec3 sign((k & 1) ? 0.5f : -0.5f, (k & 2) ? 0.5f : -0.5f, (k & 4) ? 0.5f : -0.5f);
    out.push_back(Vec3(toWorld * glm::vec4(centre + sign * size, 1)));
  }
  return out;
}

// A mesh's bounds in its object's space.
Vec3 MeshSize(engine::PrimitiveMesh mesh) {
  switch (mesh) {
    case engine::PrimitiveMesh::Capsule:
    case engine::PrimitiveMesh::Cylinder:
      return Vec3(1, 2, 1);
    case engine::PrimitiveMesh::Plane:
      return Vec3(1, 0, 1);
    case engine::PrimitiveMesh::Quad:
      return Vec3(1, 1, 0);
    default:
      return Vec3(1);
  }
}

// Whether a ray meets a mesh's bounds (a box in its object's space).
bool Meets(const std::pair<Vec3, Vec3>& ray, const engine::MeshRenderer& mesh) {
  const glm::mat4 toLocal = glm::inverse(mesh.Owner().LocalToWorld());
  const Vec3 from = Vec3(toLocal * glm::vec4(ray.first, 1));
  const Vec3 dir = Vec3(toLocal * glm::vec4(ray.second, 0));
  const Vec3 half = MeshSize(mesh.mesh) * 0.5f + Vec3(1e-4f);
  float enter = 0;
  float leave = 1;
  for (int a = 0; a < 3; ++a) {
    if (std::abs(dir[a]) < 1e-9f) {
      if (std::abs(from[a]) > half[a])
        return false;
      continue;
    }
    float t0 = (-half[a] - from[a]) / dir[a];
    float t1 = (half[a] - from[a]) / dir[a];
    if (t0 > t1)
      std::swap(t0, t1);
    enter = std::max(enter, t0);
    leave = std::min(leave, t1);
  }
  return enter <= leave;
}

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

  // The camera at the game viewpoint: the main scene's camera moved to its game marker.
  engine::Camera& GameCamera() {
    auto* rig = main.FindFirst<CameraController>();
    rig->SetToGamePosition();
    return *rig->Owner().GetComponent<engine::Camera>();
  }

  // The reference heights between which the HUD of a match leaves the arena in sight: the
  // bottom of what it draws mostly opaque at the top of the screen, and the top of what it draws
  // so at the bottom. Name tags follow their characters and are not counted.
  std::pair<float, float> ClearOfTheHud() {
    // Without anything drawn at an edge the arena may reach that edge of the phone's screen.
    float below = -engine::kReferenceScreenSize.y;
    float above = 2 * engine::kReferenceScreenSize.y;
    for (const char* path : {"Canvas/HUD", "Canvas/Level Badge"}) {
      const engine::SceneObject* screen = main.Find(path);
      for (const engine::UIElement* e : screen->GetComponentsInChildren<engine::UIElement>(true)) {
        bool shown = true;
        for (const engine::SceneObject* o = &e->Owner(); o != screen; o = o->Parent())
          shown &= o->ActiveSelf();
        const auto* image = dynamic_cast<const engine::Image*>(e);
        const auto* text = dynamic_cast<const engine::Text*>(e);
        const float alpha = image ? image->color.a : (text ? text->color.a : 0);
        if (!shown || alpha < 0.7f || (text && text->text.empty()))
          continue;
        const engine::Rect r = e->ScreenRect();
        if (r.Center().y > engine::kReferenceScreenSize.y / 2)
          above = std::min(above, r.min.y);
        else
          below = std::max(below, r.Max().y);
      }
    }
    return {below, above};
  }

  // How a level looks on a phone through the game viewpoint.
  struct Framing {
    // A character standing at the arena's centre: the height of its capsule on screen.
    float character = 0;
    // The walls and obstacles.
    ScreenBox arena;
    // They with the cannon ring, every event point and every warning.
    ScreenBox mustShow;
    // Rows of the screen below and above the level with no floor at all.
    float emptyBelow = 0;
    float emptyAbove = 0;
  };

  Framing Frame(const Level& level, float aspect) {
    const engine::Camera& camera = GameCamera();
    const PhoneView view(camera, aspect);
    Framing f;
    const engine::SceneObject& root = level.Owner();

    const Vec3 centre = root.GetComponent<PlayerSpawner>()->place->Position();
    Player* p = game->localPlayerPrefab.Instantiate(*scene);
    p->Owner().SetPosition(Vec3(centre.x, p->height, centre.z));
    const auto* capsule = p->Skin()->Owner().GetComponent<engine::CapsuleCollider>();
    const glm::mat4 skin = p->Skin()->Owner().LocalToWorld();
    const Vec3 up = camera.Owner().Up() * capsule->Radius();
    const Vec3 spine = engine::kUp * (capsule->Height() / 2 - capsule->Radius());
    const Vec3 middle = Vec3(skin * glm::vec4(capsule->Center(), 1));
    f.character = view.ToScreen(middle + spine + up).y - view.ToScreen(middle - spine - up).y;
    scene->Destroy(p->Owner());

    for (const engine::Collider* c : root.GetComponentsInChildren<engine::Collider>()) {
      if (c->IsTrigger() || c->Owner().tag == GameTags::Ground)
        continue;
      Vec3 size(1);
      if (const auto* box = dynamic_cast<const engine::BoxCollider*>(c))
        size = box->Size();
      if (const auto* pillar = dynamic_cast<const engine::CapsuleCollider*>(c))
        size = Vec3(2 * pillar->Radius(), pillar->Height(), 2 * pillar->Radius());
      for (const Vec3& corner : Corners(c->Owner().LocalToWorld(), c->Center(), size)) {
        f.arena.Add(view.ToScreen(corner));
        f.mustShow.Add(view.ToScreen(corner));
      }
    }
    // A cannon stands about as high as a character's waist; a warning covers a unit square.
    for (const CannonSpawner::SpawnPointData& d :
         root.GetComponent<CannonSpawner>()->spawnPointsData()) {
      f.mustShow.Add(view.ToScreen(d.position));
      f.mustShow.Add(view.ToScreen(d.position + Vec3(0, 0.6f, 0)));
    }
    for (const engine::Ref<SpawnPoint>& point : root.GetComponent<EventSpawner>()->spawnPoints()) {
      std::vector<Vec3> places{point->Owner().Position()};
      for (const IEventSignalPoint* s :
           point->prefab.PrototypeRoot()->GetComponentsInChildren<IEventSignalPoint>(true))
        places.push_back(point->Owner().Position() + s->position());
      for (const Vec3& at : places) {
        for (const Vec3 d : {Vec3(-0.5f, 0, -0.5f), Vec3(0.5f, 0, -0.5f), Vec3(-0.5f, 0, 0.5f),
                             Vec3(0.5f, 0, 0.5f)})
          f.mustShow.Add(view.ToScreen(at + d));
      }
    }

    // Rows of the screen, each looked along at a few places across it.
    const std::vector<engine::MeshRenderer*> meshes =
        root.GetComponentsInChildren<engine::MeshRenderer>();
    constexpr int kRows = 200;
    std::vector<bool> floored(kRows);
    for (int row = 0; row < kRows; ++row) {
      for (int column = 0; column <= 8 && !floored[row]; ++column) {
        const auto ray =
            view.Ray(static_cast<float>(column) / 8, (static_cast<float>(row) + 0.5f) / kRows);
        for (const engine::MeshRenderer* m : meshes)
          floored[row] = floored[row] || Meets(ray, *m);
      }
    }
    const auto first = std::find(floored.begin(), floored.end(), true);
    const auto last = std::find(floored.rbegin(), floored.rend(), true);
    f.emptyBelow = static_cast<float>(first - floored.begin()) / kRows;
    f.emptyAbove = static_cast<float>(last - floored.rbegin()) / kRows;
    return f;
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
      ball.AddComponent<engine::SphereCollider>()->SetRadius(0.2f);
      ball.AddComponent<engine::Rigidbody>()->SetContinuousCollision(true);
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

TEST_P(EveryLevel, FillsAPortraitPhoneWithItsArenaAndItsCharactersLargeEnoughToRead) {
  Level& level = SpawnLevel(GetParam());
  const auto [clearBelow, clearAbove] = ClearOfTheHud();
  for (const float aspect : kPhoneAspects) {
    SCOPED_TRACE(::testing::Message() << "screen 9:" << 9 / aspect);
    const Framing f = Frame(level, aspect);
    const PhoneView view(GameCamera(), aspect);
    SCOPED_TRACE(::testing::Message() << "character " << f.character << ", arena " << f.arena.left
                                      << ".." << f.arena.right << " across and " << f.arena.bottom
                                      << ".." << f.arena.top << " up, empty rows " << f.emptyBelow
                                      << " below and " << f.emptyAbove << " above");
    EXPECT_GE(f.character, 0.06f);
    EXPECT_GE(f.arena.Width(), 0.9f);
    EXPECT_FALSE(f.mustShow.behind);
    EXPECT_GE(f.mustShow.left, 0.0f);
    EXPECT_LE(f.mustShow.right, 1.0f);
    EXPECT_GE(f.mustShow.bottom, std::max(0.0f, view.FromReference(clearBelow)));
    EXPECT_LE(f.mustShow.top, std::min(1.0f, view.FromReference(clearAbove)));
    EXPECT_LE(f.emptyBelow + f.emptyAbove, 0.15f);
  }
}

TEST_P(EveryLevel, ShowsEachNameTagClearAboveItsCharacterAndNoTallerThanItsHead) {
  Level& level = SpawnLevel(GetParam());
  const engine::Camera& camera = GameCamera();
  const auto* tags = main.FindFirst<PlayersUIController>();
  const engine::UIElement* tag = tags->uiPrefab.PrototypeRoot()->GetComponent<engine::UIElement>();
  ASSERT_TRUE(tag);
  const Vec3 centre = level.Owner().GetComponent<PlayerSpawner>()->place->Position();
  float nearest = 1e9f;
  for (const engine::Collider* c : level.Owner().GetComponentsInChildren<engine::Collider>()) {
    if (!c->IsTrigger() && c->Owner().tag != GameTags::Ground)
      nearest = std::min(nearest, c->Owner().Position().z);
  }
  auto toScreen = [&](Vec3 world) {
    return camera.WorldToScreenPoint(world, engine::kReferenceScreenSize);
  };
  // Where a character stands closest to the camera, every skin's top stays below its tag.
  for (const auto& skin : data->skins) {
    SCOPED_TRACE(skin.Get()->Path());
    for (const Vec3 at : {centre, Vec3(centre.x, 0, nearest + 0.8f)}) {
      Player* p = game->enemyPrefab.Instantiate(*scene);
      p->Owner().SetPosition(Vec3(at.x, p->height, at.z));
      p->RespawnSkin(skin);
      float top = -1e9f;
      for (const engine::MeshRenderer* m :
           p->Skin()->obj->GetComponentsInChildren<engine::MeshRenderer>()) {
        for (const Vec3& corner : Corners(m->Owner().LocalToWorld(), Vec3(0), MeshSize(m->mesh)))
          top = std::max(top, toScreen(corner).y);
      }
      const float tagBottom =
          toScreen(p->Owner().Position()).y + tags->screenPosOffset.y - tag->pivot.y * tag->size.y;
      EXPECT_GT(tagBottom, top) << "at " << at.z;
      scene->Destroy(p->Owner());
    }
  }
  // The standard character's head at the centre, as high on screen as the tag may be.
  Player* p = game->enemyPrefab.Instantiate(*scene);
  p->Owner().SetPosition(Vec3(centre.x, p->height, centre.z));
  const engine::MeshRenderer* head = nullptr;
  for (const engine::MeshRenderer* m :
       p->Skin()->obj->GetComponentsInChildren<engine::MeshRenderer>()) {
    if (!head && m->Owner().name == "HeadMesh")
      head = m;
  }
  ASSERT_TRUE(head);
  const glm::mat4 at = head->Owner().LocalToWorld();
  const Vec3 middle(at[3]);
  const Vec3 up = camera.Owner().Up() * (glm::length(Vec3(at[1])) / 2);
  EXPECT_LE(tag->size.y, toScreen(middle + up).y - toScreen(middle - up).y);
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
