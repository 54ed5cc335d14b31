/*
 * Checks which colliders a ray reports, in what order and with what hit data, against one row of
 * boxes along +X. The fixture builds the row, and the parameterised suites each run their cases on
 * a fresh copy of it, varying the layer mask and trigger choice or moving something on a
 * collider's chain. Most queries come right after objects are built or moved, with no step in
 * between, so they also check that a query brings the physics world up to date itself. The global
 * trigger setting outlives a scene, so the fixture puts it back after each test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/physics/Physics.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

namespace arena::testing {
namespace {

using engine::QueryTriggerInteraction;
using engine::SceneObject;
using engine::Vec3;
namespace Physics = engine::Physics;

/// Along +X from the origin: a static wall at 2, a trigger at 4, a body of two child boxes at
/// 6 and 8, a wall on the ignore-raycast layer at 10, and a wall beside the ray.
class RaycastTest : public PhysicsTest {
 public:
  // Boxes on the ray are 0.5 thick, so each begins 0.25 before its centre: the wall at 1.75, the
  // trigger at 3.75, the raft's boxes at 5.75 and 7.75, the hidden wall at 9.75. Distances and
  // reaches in the tests rest on these numbers.
  RaycastTest() {
    wall = &Box("Wall", Vec3(2, 0, 0), Vec3(0.5f, 2, 2));
    trigger = &Box("Trigger", Vec3(4, 0, 0), Vec3(0.5f, 2, 2));
    trigger->GetComponent<engine::Collider>()->SetTrigger(true);
    // The raft has a body but no collider of its own. Without gravity it stays on the ray's line
    // when a test steps the scene.
    raft = &Object("Raft", Vec3(7, 0, 0));
    raft->AddComponent<engine::Rigidbody>()->SetUseGravity(false);
    near = &Box("Near", Vec3(6, 0, 0), Vec3(0.5f, 2, 2));
    far = &Box("Far", Vec3(8, 0, 0), Vec3(0.5f, 2, 2));
    // Both boxes are placed in world space before they are parented, and the tests expect them
    // still at 6 and 8 afterwards, which is one unit either side of the raft at 7.
    near->SetParent(raft);
    far->SetParent(raft);
    hidden = &Box("Hidden", Vec3(10, 0, 0), Vec3(0.5f, 2, 2));
    hidden->SetLayer(engine::Layers::kIgnoreRaycast);
    // Spans y from 2.5 to 3.5, so a ray along y = 0 passes under it; no list of expected hits
    // names it.
    Box("Beside", Vec3(5, 3, 0), Vec3(1));
  }
  // The setting is global and some cases turn it off. Restoring it here works even when a failed
  // ASSERT leaves the test body early.
  ~RaycastTest() override { Physics::queriesHitTriggers = true; }

  SceneObject* wall;
  SceneObject* trigger;
  SceneObject* raft;
  SceneObject* near;
  SceneObject* far;
  SceneObject* hidden;
};

// One choice of mask and trigger handling, with the hits it should give.
struct RayCase {
  const char* name;
  // GoogleTest finds this through argument-dependent lookup and prints the case's name in place of
  // its raw bytes.
  friend void PrintTo(const RayCase& c, std::ostream* os) { *os << c.name; }
  int layerMask;
  // Collide and Ignore decide for themselves; only UseGlobal looks at the global flag below.
  QueryTriggerInteraction query;
  bool globalHitsTriggers;
  std::vector<const char*> hits;  // objects of the colliders hit, nearest first
};

class RaycastAllTest : public RaycastTest, public ::testing::WithParamInterface<RayCase> {};

// The direction has length 3, yet distances are expected in world units: the wall is hit at 1.75,
// not at a third of that. No step runs before the query.
TEST_P(RaycastAllTest, ReturnsEveryHitAlongTheRay) {
  const RayCase& c = GetParam();
  Physics::queriesHitTriggers = c.globalHitsTriggers;
  const std::vector<engine::RaycastHit> hits =
      Physics::RaycastAll(*scene, Vec3(0), Vec3(3, 0, 0), 20, c.layerMask, c.query);

  // Must stop the test on a mismatch, since the loop indexes the expected list by the position of
  // each hit.
  ASSERT_EQ(hits.size(), c.hits.size());
  for (size_t i = 0; i < hits.size(); ++i) {
    const engine::RaycastHit& hit = hits[i];
    // Names the scene lookup does not return are looked for under the raft, the parent of Near and
    // Far.
    const SceneObject& o =
        scene->Find(c.hits[i]) ? *scene->Find(c.hits[i]) : *raft->Find(c.hits[i]);
    SCOPED_TRACE(o.name);
    EXPECT_EQ(hit.collider, o.GetComponent<engine::Collider>());
    // Each box's near face is 0.25 in front of its centre.
    EXPECT_NEAR(hit.distance, o.Position().x - 0.25f, 1e-3f);
    EXPECT_NEAR(glm::length(hit.point - Vec3(hit.distance, 0, 0)), 0, 1e-3f);
    EXPECT_GT(glm::dot(hit.normal, Vec3(-1, 0, 0)), 0.999f);
    // The raft's boxes carry no Rigidbody themselves, so the hit must report the one on their
    // parent. The walls and the trigger have no body and report null.
    const bool onRaft = o.Parent() == raft;
    EXPECT_EQ(hit.rigidbody, onRaft ? raft->GetComponent<engine::Rigidbody>() : nullptr);
  }
}

// Tagged: each object's own name as its tag, and "Box" on every box: a ray asking for one tag
// meets it exactly when RaycastAll lists a collider with that tag.
TEST_P(RaycastAllTest, RayHitsTaggedAgreesWithTheHitsListed) {
  const RayCase& c = GetParam();
  Physics::queriesHitTriggers = c.globalHitsTriggers;
  const std::vector<const char*> tags = {"Wall", "Trigger", "Near", "Far", "Hidden", "Beside"};
  for (const char* name : tags)
    (scene->Find(name) ? *scene->Find(name) : *raft->Find(name)).tag = name;
  // Tags on or off the ray and in or out of the mask are all asked for, so the two queries must
  // agree on misses as well: Beside is never listed, and Hidden only when the mask takes in its
  // layer.
  for (const char* tag : tags) {
    SCOPED_TRACE(tag);
    bool listed = false;
    for (const engine::RaycastHit& hit :
         Physics::RaycastAll(*scene, Vec3(0), Vec3(3, 0, 0), 20, c.layerMask, c.query))
      listed = listed || hit.collider->Owner().tag == tag;
    EXPECT_EQ(Physics::RayHitsTagged(*scene, Vec3(0), Vec3(3, 0, 0), 20, tag, c.layerMask, c.query),
              listed);
  }
  // A tag no longer on its object no longer counts.
  wall->tag = "Untagged";
  EXPECT_FALSE(
      Physics::RayHitsTagged(*scene, Vec3(0), Vec3(3, 0, 0), 20, "Wall", c.layerMask, c.query));
}

// The two UseGlobal cases differ only in the flag, and TriggersIgnored shows that an explicit
// Ignore wins over a flag that is on. AllLayers adds Hidden, which the default mask leaves out,
// and the last mask has just that layer's bit set. The names become test name suffixes, so they
// must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, RaycastAllTest,
                         ::testing::Values(RayCase{"DefaultLayersWithTriggers",
                                                   Physics::kDefaultRaycastLayers,
                                                   QueryTriggerInteraction::Collide,
                                                   true,
                                                   {"Wall", "Trigger", "Near", "Far"}},
                                           RayCase{"TriggersIgnored",
                                                   Physics::kDefaultRaycastLayers,
                                                   QueryTriggerInteraction::Ignore,
                                                   true,
                                                   {"Wall", "Near", "Far"}},
                                           RayCase{"GlobalSettingSkipsTriggers",
                                                   Physics::kDefaultRaycastLayers,
                                                   QueryTriggerInteraction::UseGlobal,
                                                   false,
                                                   {"Wall", "Near", "Far"}},
                                           RayCase{"GlobalSettingHitsTriggers",
                                                   Physics::kDefaultRaycastLayers,
                                                   QueryTriggerInteraction::UseGlobal,
                                                   true,
                                                   {"Wall", "Trigger", "Near", "Far"}},
                                           RayCase{"AllLayers",
                                                   Physics::kAllLayers,
                                                   QueryTriggerInteraction::Ignore,
                                                   true,
                                                   {"Wall", "Near", "Far", "Hidden"}},
                                           RayCase{"OnlyIgnoreRaycastLayer",
                                                   1 << engine::Layers::kIgnoreRaycast,
                                                   QueryTriggerInteraction::Collide,
                                                   true,
                                                   {"Hidden"}}),
                         [](const auto& info) { return std::string(info.param.name); });

/// A move on a collider's chain after the world was last in step, and what the +X ray from the
/// origin then meets with the default mask.
struct ChainMoveCase {
  const char* name;
  friend void PrintTo(const ChainMoveCase& c, std::ostream* os) { *os << c.name; }
  // May be null when the fixture's row is enough; the test checks before calling, as calling an
  // empty std::function throws.
  std::function<void(RaycastTest&)> build;  // before the step
  // Called without a check, so a case that moves nothing still passes an empty lambda.
  std::function<void(RaycastTest&)> move;   // after it
  std::vector<const char*> hits;
};

class ChainMoveTest : public RaycastTest, public ::testing::WithParamInterface<ChainMoveCase> {};

// Only the objects that moved are pushed to the world: whatever on a collider's chain moves
// it (its own object, a parent, its body, a part within its body), the ray finds it there.
TEST_P(ChainMoveTest, RaysFindEveryColliderWhereAMoveOnItsChainPutIt) {
  const ChainMoveCase& c = GetParam();
  if (c.build)
    c.build(*this);
  // Brings the world in step with the scene first, so that the move below is the only change the
  // query has to pick up.
  Step();
  c.move(*this);
  std::vector<std::string> names;
  for (const engine::RaycastHit& hit : Physics::RaycastAll(*scene, Vec3(0), Vec3(1, 0, 0), 20))
    names.push_back(hit.collider->Owner().name);
  // Comparing whole lists catches a missing hit, an extra one and a wrong order alike.
  EXPECT_EQ(names, std::vector<std::string>(c.hits.begin(), c.hits.end()));
}

// Moving something aside lifts it by 5, which leaves a box 2 high spanning y from 4 to 6, clear of
// the ray. Far's local (1, 5, 0) under the raft at 7 is (8, 5, 0) in the world. The trigger moved
// to 9 begins at 8.75, behind Far's 7.75, so it comes last.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChainMoveTest,
    ::testing::Values(
        ChainMoveCase{
            "NothingMoves", nullptr, [](RaycastTest&) {}, {"Wall", "Trigger", "Near", "Far"}},
        ChainMoveCase{"TheBodyMovesAside",
                      nullptr,
                      [](RaycastTest& t) { t.raft->SetPosition(Vec3(7, 5, 0)); },
                      {"Wall", "Trigger"}},
        ChainMoveCase{"APartMovesAsideWithinItsBody",
                      nullptr,
                      [](RaycastTest& t) { t.far->SetLocalPosition(Vec3(1, 5, 0)); },
                      {"Wall", "Trigger", "Near"}},
        ChainMoveCase{"AStaticCollidersParentMovesIt",
                      [](RaycastTest& t) { t.wall->SetParent(&t.Object("Stand", Vec3(0))); },
                      [](RaycastTest& t) { t.wall->Parent()->SetPosition(Vec3(0, 5, 0)); },
                      {"Trigger", "Near", "Far"}},
        ChainMoveCase{"ATriggerMovesPastTheBody",
                      nullptr,
                      [](RaycastTest& t) { t.trigger->SetPosition(Vec3(9, 0, 0)); },
                      {"Wall", "Near", "Far", "Trigger"}},
        ChainMoveCase{"AChargesCarrierBringsItIntoTheRay",
                      [](RaycastTest& t) {
                        // The charge starts 5 above the ray. Dropping the carrier to the origin
                        // brings it to (3, 0, 0), between the wall and the trigger.
                        SceneObject& carrier = t.Object("Carrier", Vec3(0, 5, 0));
                        builders::BuildCharge(*t.scene, Vec3(3, 5, 0)).SetParent(&carrier);
                      },
                      [](RaycastTest& t) { t.scene->Find("Carrier")->SetPosition(Vec3(0)); },
                      {"Wall", "Charge", "Trigger", "Near", "Far"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The post spans 0.75 to 1.25 and the reach of 1.5 ends before the wall at 1.75, so the post alone
// can be hit. Neither the adding nor the move is followed by a step.
TEST_F(RaycastTest, SeesCollidersAddedAndMovedThisFrame) {
  SceneObject& post = Box("Post", Vec3(1, 0, 0), Vec3(0.5f, 2, 2));
  std::vector<engine::RaycastHit> hits = Physics::RaycastAll(*scene, Vec3(0), Vec3(1, 0, 0), 1.5f);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits.front().collider, post.GetComponent<engine::Collider>());

  post.SetPosition(Vec3(0, 5, 0));
  EXPECT_TRUE(Physics::RaycastAll(*scene, Vec3(0), Vec3(1, 0, 0), 1.5f).empty());
}

// A zero direction gives no hits, and nothing in the row lies behind the origin. The wall's face
// at 1.75 falls between the reaches 1.7 and 1.8, so only the longer one meets it.
TEST_F(RaycastTest, MaxDistanceAndDirectionLimitTheRay) {
  EXPECT_TRUE(Physics::RaycastAll(*scene, Vec3(0), Vec3(0), 20).empty());
  EXPECT_TRUE(Physics::RaycastAll(*scene, Vec3(0), Vec3(1, 0, 0), 1.7f).empty());
  EXPECT_TRUE(Physics::RaycastAll(*scene, Vec3(0), Vec3(-1, 0, 0), 20).empty());
  EXPECT_EQ(Physics::RaycastAll(*scene, Vec3(0), Vec3(1, 0, 0), 1.8f).size(), 1u);

  // From x = 5 both raft boxes lie ahead; the single-hit query must pick Near at 5.75 over Far at
  // 7.75.
  const std::optional<engine::RaycastHit> nearest =
      Physics::Raycast(*scene, Vec3(5, 0, 0), Vec3(1, 0, 0), 20);
  ASSERT_TRUE(nearest.has_value());
  EXPECT_EQ(nearest->collider, near->GetComponent<engine::Collider>());
}

}  // namespace
}  // namespace arena::testing
