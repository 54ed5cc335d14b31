#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/anim/ClipAnimation.h"
#include "engine/content/AssetDatabase.h"
#include "engine/content/ContentSource.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/character/Player.h"
#include "game/hazards/Cannon.h"
#include "game/hazards/CannonSpawner.h"
#include "game/hazards/EventSpawner.h"
#include "game/hazards/WeaponCharge.h"
#include "game/util/GameTags.h"
#include "tests/fixtures/SceneFixture.h"

namespace {

using engine::Vec3;

// These paths are relative to ARENA_CONTENT_DIR, the folder that the fixture's asset database
// reads.
constexpr const char* kCannon = "templates/hazards/cannon.json";
constexpr const char* kCharge = "templates/hazards/charge.json";
constexpr const char* kSignal = "templates/hazards/signal.json";
constexpr const char* kArena = "templates/levels/arena.json";

// Ties an event template to the tag that its root object must carry.
struct EventTemplate {
  const char* path;
  std::string_view tag;
};
// A new row is picked up by the tests that loop over this table, but the arena test spells out its
// set of kinds separately and must be extended by hand.
const EventTemplate kEvents[] = {
    {"templates/hazards/events/saw.json", GameTags::Obstacle_saw},
    {"templates/hazards/events/laser.json", GameTags::Obstacle_laser},
    {"templates/hazards/events/cannons.json", GameTags::Obstacle_cannons},
    {"templates/hazards/events/spikes.json", GameTags::Obstacle_spikes}};

// The game's own content folder.
class HazardContent : public arena::testing::SceneFixture {
 protected:
  // Replaces the fixture's asset database with one that reads the content folder from disk.
  HazardContent() {
    assets = std::make_unique<engine::AssetDatabase>(
        std::make_unique<engine::DirectorySource>(ARENA_CONTENT_DIR));
  }
  // The scene is released here, before the base class destroys its members, so the spawned objects
  // go while the asset database still exists.
  ~HazardContent() override { scene.reset(); }

  // Places the instance's root at `at`, which defaults to the origin, so a position stored in the
  // template's root does not survive. The rotation is left as the template has it.
  engine::SceneObject& Spawn(const char* path, Vec3 at = Vec3(0)) {
    engine::SceneObject& o = engine::Instantiate(*scene, *assets->LoadTemplate(path));
    o.SetPosition(at);
    return o;
  }

  // The fastest charge of the content: a cannon's shot or an event's charge.
  float FastestCharge() {
    // The cannon's speed is read from the prototype of the template, so nothing has to be spawned
    // or fired. It is the starting value that the event charges below can only raise.
    float fastest =
        engine::TemplateRef<Cannon>(assets->LoadTemplate(kCannon)).Prototype()->chargeSpeed;
    for (const EventTemplate& e : kEvents) {
      for (const WeaponCharge* c :
           assets->LoadTemplate(e.path)->Root().GetComponentsInChildren<WeaponCharge>(true)) {
        // A charge covers its direction times its speed, and the direction need not have length 1:
        // speed 3 with a direction of length 2 counts as 6. Charges that do not move are left out.
        if (c->moving)
          fastest = std::max(fastest, c->moveSpeed * glm::length(c->moveDirection));
      }
    }
    return fastest;
  }
};

TEST_F(HazardContent, EveryContentFileLoads) {
  EXPECT_NO_THROW(assets->LoadEverything());
}

TEST_F(HazardContent, TheCannonFiresAlongItsBarrelAndGoesAfterItsRemovalClip) {
  dt = 1.0f / 64;
  engine::SceneObject& cannon = Spawn(kCannon, Vec3(3, 0.1f, 0));
  cannon.SetRotation(engine::EulerDegrees(Vec3(0, -90, 0)));  // facing -X, toward the centre
  // The plain reference cannot tell when the cannon is destroyed, so the test watches it through a
  // Ref, which then reads as false.
  engine::Ref<engine::SceneObject> alive = &cannon;
  auto* clips = cannon.GetComponent<engine::ClipAnimation>();
  ASSERT_NE(clips, nullptr);
  const Cannon& c = *cannon.GetComponent<Cannon>();
  ASSERT_TRUE(c.destroyAnimation);
  EXPECT_TRUE(clips->GetClip(c.destroyAnimation->name));
  // One frame past 0.8 s there must be exactly one charge: a later shot finds none, a second shot
  // finds two.
  StepSeconds(0.8 + dt);
  const std::vector<WeaponCharge*> charges = scene->FindAll<WeaponCharge>();
  ASSERT_EQ(charges.size(), 1u);
  const Vec3 muzzle = charges.front()->Owner().Position();
  // The shot leaves the barrel's end, ahead of the cannon along its facing.
  const Vec3 ahead = muzzle - cannon.Position();
  // The cannon stands at x = 3 and faces -X, so the charge must be below x = 2.5 here. The height
  // check below likewise asks for more than 0.4, as the cannon stands at 0.1.
  EXPECT_GT(-ahead.x, 0.5f);
  EXPECT_NEAR(ahead.z, 0, 1e-4f);
  EXPECT_GT(ahead.y, 0.3f);
  EXPECT_NEAR(glm::length(charges.front()->moveDirection - Vec3(-1, 0, 0)), 0, 1e-5f);
  // Brings the total to 1.5 s plus the extra frame from above. The cannon must still exist then,
  // with its removal clip already playing.
  StepSeconds(1.5 - 0.8);
  EXPECT_TRUE(alive);
  EXPECT_TRUE(clips->IsPlaying(c.destroyAnimation->name));
  // The duration is read before the steps run, while the cannon still exists. The two extra frames
  // leave room for the removal to follow the clip's end.
  StepSeconds(c.destroyAnimation->Duration() + 2 * dt);
  EXPECT_FALSE(alive);
}

TEST_F(HazardContent, TheChargeIsAKinematicBallWithATrigger) {
  engine::SceneObject& charge = Spawn(kCharge);
  auto* body = charge.GetComponent<engine::Rigidbody>();
  ASSERT_NE(body, nullptr);
  EXPECT_TRUE(body->IsKinematic());
  // The sphere may sit on a child, whereas the body and the WeaponCharge are looked up on the root
  // itself.
  auto* sphere = charge.GetComponentInChildren<engine::SphereCollider>();
  ASSERT_NE(sphere, nullptr);
  EXPECT_TRUE(sphere->IsTrigger());
  EXPECT_NE(charge.GetComponent<WeaponCharge>(), nullptr);
}

TEST_F(HazardContent, TheSignalPulsesUntilItIsRemoved) {
  engine::SceneObject& signal = Spawn(kSignal, Vec3(1, 0, 1));
  StepSeconds(5);
  auto* clips = signal.GetComponent<engine::ClipAnimation>();
  ASSERT_NE(clips, nullptr);
  EXPECT_TRUE(clips->IsPlaying());
}

TEST_F(HazardContent, EachEventCarriesItsKindTagAnnouncesItsChargesAndRemovesItself) {
  for (const EventTemplate& e : kEvents) {
    SCOPED_TRACE(e.path);
    // Tag and signal points are checked on the prototype, before an instance has run.
    const engine::SceneObject& prototype = assets->LoadTemplate(e.path)->Root();
    EXPECT_EQ(prototype.tag, e.tag);
    EXPECT_FALSE(prototype.GetComponentsInChildren<IEventSignalPoint>(true).empty());
    engine::Ref<engine::SceneObject> instance = &Spawn(e.path);
    // Ten seconds is the upper limit for an event's whole life. As each one must be gone by then,
    // the next event starts without the previous one in the scene.
    StepSeconds(10);
    EXPECT_FALSE(instance);
  }
}

// The event templates of the content: the four kinds and the levels' own aimed and sized ones.
std::vector<std::string> EventTemplatePaths() {
  std::vector<std::string> paths;
  for (const EventTemplate& e : kEvents)
    paths.push_back(e.path);
  // Takes each directory entry whatever its extension, so the folder must hold nothing but
  // templates. The iterator throws if the folder is missing.
  for (const auto& entry :
       std::filesystem::directory_iterator(ARENA_CONTENT_DIR "/templates/levels/events"))
    paths.push_back("templates/levels/events/" + entry.path().filename().string());
  // Directory order is unspecified, so the found paths are sorted to keep runs comparable. The
  // sort starts after the rows of kEvents, which stay in front in table order.
  std::sort(paths.begin() + static_cast<long>(std::size(kEvents)), paths.end());
  return paths;
}

// The farthest any point of the segment from `a` to `b` lies from the nearest of `marks`.
float WidestGap(Vec3 a, Vec3 b, const std::vector<Vec3>& marks) {
  float widest = 0;
  constexpr int kSteps = 64;
  // Samples 65 points, both ends included. For a segment from x = 0 to x = 4 with marks at its two
  // ends, the worst sample is the midpoint, i = 32, and the result is 2. A peak between samples is
  // missed by at most half their spacing, about 0.16 on a segment 20 long.
  for (int i = 0; i <= kSteps; ++i) {
    const Vec3 p = glm::mix(a, b, static_cast<float>(i) / kSteps);
    // With no marks this value stays as it is, so an event without signals fails the distance
    // check for any path it has.
    float nearest = std::numeric_limits<float>::max();
    for (const Vec3& m : marks)
      nearest = std::min(nearest, glm::length(p - m));
    widest = std::max(widest, nearest);
  }
  return widest;
}

TEST_F(HazardContent, AnEventsSignalsLineTheWholePathOfWhatWillCome) {
  // Signals at most this far apart read as one dotted path on the floor.
  constexpr float kMostApart = 1.5f;
  for (const std::string& path : EventTemplatePaths()) {
    SCOPED_TRACE(path);
    const engine::SceneObject& root = assets->LoadTemplate(path)->Root();
    std::vector<Vec3> marks;
    // Heights are dropped here and from the path starts below, so only distance across the floor
    // counts.
    for (const IEventSignalPoint* p : root.GetComponentsInChildren<IEventSignalPoint>(true))
      marks.push_back(p->position() * Vec3(1, 0, 1));
    int paths = 0;
    // Saws and lasers sweep their charge along its whole flight.
    for (const WeaponCharge* c : root.GetComponentsInChildren<WeaponCharge>(true)) {
      // A charge that stands still has no path to mark.
      if (!c->moving || c->moveSpeed <= 0)
        continue;
      const Vec3 from = c->Owner().LocalPosition() * Vec3(1, 0, 1);
      // The flight ends when the charge's own delay runs out: direction (1, 0, 0), speed 4 and a
      // delay of 3 s give a path 12 long.
      const Vec3 to = from + c->moveDirection * c->moveSpeed * c->autoDestroyDelay;
      EXPECT_LE(WidestGap(from, to, marks), kMostApart) << c->Owner().name;
      ++paths;
    }
    // Cannons fire along their facing: past the event's middle, or down a lane beside it, and
    // on across the arena as far again.
    for (const Cannon* cannon : root.GetComponentsInChildren<Cannon>(true)) {
      const Vec3 from = cannon->Owner().LocalPosition() * Vec3(1, 0, 1);
      // Needs a barrel with some horizontal part, since a vertical one would leave a zero vector
      // to normalize.
      const Vec3 facing = glm::normalize(cannon->Owner().Forward() * Vec3(1, 0, 1));
      // Removing the part of `from` that lies along the facing gives the point of the firing line
      // closest to the event's origin. From (-6, 0, 2) facing +X that point is (0, 0, 2), and
      // mirroring the start in it ends the path at (6, 0, 2).
      const Vec3 nearestTheMiddle = from - facing * glm::dot(from, facing);
      const Vec3 to = 2.0f * nearestTheMiddle - from;
      EXPECT_LE(WidestGap(from, to, marks), kMostApart) << cannon->Owner().name;
      ++paths;
    }
    // Spikes may have no path at all. For the other kinds the count must be above zero, or the
    // loops above could pass without having checked anything.
    if (root.tag == GameTags::Obstacle_spikes)
      continue;
    EXPECT_GT(paths, 0);
  }
}

TEST_F(HazardContent, TheArenaHasANumberedCannonRingEventPointsOfEveryKindAndBothSpawners) {
  engine::SceneObject& arena = Spawn(kArena);
  auto* cannons = arena.GetComponent<CannonSpawner>();
  auto* events = arena.GetComponent<EventSpawner>();
  ASSERT_TRUE(cannons && events);
  ASSERT_EQ(cannons->spawnPointsData().size(), 12u);
  // A set drops duplicates, so 12 entries from 12 points prove that no two cannons share a number.
  std::set<int> numbers;
  for (const CannonSpawner::SpawnPointData& d : cannons->spawnPointsData())
    numbers.insert(d.obj->number);
  EXPECT_EQ(numbers.size(), 12u);
  // Several points of one kind collapse into one entry. Comparing whole sets catches a missing
  // kind as well as an unexpected one.
  std::set<std::string> kinds;
  for (const engine::Ref<SpawnPoint>& p : events->spawnPoints())
    kinds.insert(p->prefab.PrototypeRoot()->tag);
  EXPECT_EQ(kinds, (std::set<std::string>{"Obstacle_saw", "Obstacle_laser", "Obstacle_cannons",
                                          "Obstacle_spikes"}));
}

TEST_F(HazardContent, TheArenaWallsKeepABodyInside) {
  Spawn(kArena);
  // Four pushes go straight at the sides and the last goes diagonally into a corner. Unhindered, a
  // ball at speed 12 would be 36 units out after the three seconds, far beyond the limit of 10.
  for (const Vec3 push :
       {Vec3(12, 0, 0), Vec3(-12, 0, 0), Vec3(0, 0, 12), Vec3(0, 0, -12), Vec3(9, 0, 9)}) {
    engine::SceneObject& ball = scene->CreateObject("Ball");
    ball.SetPosition(Vec3(0, 0.5f, 0));
    ball.AddComponent<engine::SphereCollider>()->SetRadius(0.4f);
    auto* body = ball.AddComponent<engine::Rigidbody>();
    // Keeps a fast ball from skipping through a wall between two physics steps.
    body->SetContinuousCollision(true);
    Step();
    body->SetVelocity(push);
    StepSeconds(3);
    EXPECT_LT(std::abs(ball.Position().x), 10.0f) << push.x << " " << push.z;
    EXPECT_LT(std::abs(ball.Position().z), 10.0f) << push.x << " " << push.z;
    // The ball starts above the floor, so a height of zero or less means that it fell through.
    EXPECT_GT(ball.Position().y, 0.0f);
    // The next ball starts from the same spot, so this one is removed first to keep the two from
    // colliding.
    scene->Destroy(ball);
    Step();
  }
}

// The parameter is the frame duration in seconds.
class FastChargeTunnelling : public HazardContent, public ::testing::WithParamInterface<float> {};

TEST_P(FastChargeTunnelling, TheFastestChargeNeverPassesThroughALimb) {
  dt = GetParam();
  const float speed = FastestCharge();
  // The test proves little with a slow charge, so content without one of at least speed 5 stops it
  // here.
  ASSERT_GE(speed, 5.0f);
  // A thin limb midway between two of the charge's frame positions, where neither end of the
  // frame overlaps it: only the sweep between physics steps can find it.
  const float perFrame = speed * dt;
  engine::SceneObject& character = scene->CreateObject("Character");
  character.tag = "Player";
  auto* player = character.AddComponent<Player>();
  engine::SceneObject& limb = scene->CreateObject("Arm", &character);
  // At speed 5 and 0.1 s per frame the charge moves 0.5 a frame. The limb then sits at 0.5 * (4 +
  // 0.5) = 2.25, halfway between the frame positions 2.0 and 2.5.
  limb.SetPosition(Vec3(perFrame * (std::ceil(2 / perFrame) + 0.5f), 0.7f, 0));
  // Only the limb has a collider while the Player sits on its parent, so a kill must find its way
  // from the limb up to the character.
  limb.AddComponent<engine::BoxCollider>()->SetSize(Vec3(0.04f, 0.4f, 0.4f));

  engine::SceneObject& charge = Spawn(kCharge, Vec3(0, 0.7f, 0));
  auto* c = charge.GetComponent<WeaponCharge>();
  // Overrides the template's own flight so that the charge heads straight for the limb at the
  // fastest speed found.
  c->moveDirection = Vec3(1, 0, 0);
  c->moveSpeed = speed;
  StepSeconds(1.5);
  // Shows that the charge really went past the limb, so the kill below is not owed to a charge
  // that stopped there.
  EXPECT_GT(charge.Position().x, limb.Position().x + 1);
  EXPECT_TRUE(player->isDead());
}

// The name comes from the index, and any index but 0 is called "Slow". A third duration needs a
// name of its own, as GoogleTest rejects duplicates.
INSTANTIATE_TEST_SUITE_P(FrameDurations, FastChargeTunnelling,
                         ::testing::Values(1.0f / 60, 1.0f / 10),
                         [](const auto& info) { return info.index == 0 ? "Steady" : "Slow"; });

}  // namespace
