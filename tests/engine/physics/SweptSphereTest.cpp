#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/physics/Physics.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

namespace arena::testing {
namespace {

using engine::Collider;
using engine::Rigidbody;
using engine::SceneObject;
using engine::Vec3;

using SweptSphereTest = PhysicsTest;

// Charges: sphere triggers on kinematic bodies, which the world sweeps itself.

/// A character part the charge flies through: a capsule, a sphere, a box turned about its
/// vertical axis, each on a body of its own that does not fall.
struct CrossingCase {
  const char* name;
  friend void PrintTo(const CrossingCase& c, std::ostream* os) { *os << c.name; }
  std::function<Collider&(SceneObject&)> shape;
  float halfWidth;  // the part's half extent along the charge's flight
};

class SweptCrossingTest : public SweptSphereTest,
                          public ::testing::WithParamInterface<CrossingCase> {};

// A small charge crossing a thin part at 40 units a second: at neither end of the crossing step
// do the two overlap, and the entry is reported in that step, to both sides, once.
TEST_P(SweptCrossingTest, AFastChargeIsReportedInTheStepItCrosses) {
  const CrossingCase& c = GetParam();
  SceneObject& part = Object("Part", Vec3(0, 1, 0));
  Collider& collider = c.shape(part);
  part.AddComponent<Rigidbody>()->SetUseGravity(false);
  const float radius = 0.05f;
  const float stepMove = 40 * dt;  // 0.667 a step
  // The crossing step starts just clear of the part and ends just past it.
  const float start = -(c.halfWidth + radius + 0.05f);
  ASSERT_GT(start + stepMove, c.halfWidth + radius);
  SceneObject& charge = builders::BuildCharge(*scene, Vec3(start - 2 * stepMove, 1, 0), radius);
  Probe(part);
  Probe(charge);
  for (int frame = 0; frame < 5; ++frame) {
    charge.SetPosition(charge.Position() + Vec3(stepMove, 0, 0));
    Step();
  }
  ASSERT_EQ(Probe(charge).triggers.size(), 1u);
  EXPECT_EQ(Probe(charge).triggers.front().other, &collider);
  EXPECT_EQ(Probe(charge).triggers.front().step, 3);  // the third step moves it across
  ASSERT_EQ(Probe(part).triggers.size(), 1u);
  EXPECT_EQ(Probe(part).triggers.front().other, charge.GetComponent<Collider>());
  EXPECT_EQ(Probe(part).triggers.front().step, 3);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SweptCrossingTest,
    ::testing::Values(CrossingCase{"Capsule",
                                   [](SceneObject& o) -> Collider& {
                                     auto* capsule = o.AddComponent<engine::CapsuleCollider>();
                                     capsule->SetRadius(0.1f);
                                     capsule->SetHeight(1.8f);
                                     return *capsule;
                                   },
                                   0.1f},
                      CrossingCase{"Sphere",
                                   [](SceneObject& o) -> Collider& {
                                     auto* sphere = o.AddComponent<engine::SphereCollider>();
                                     sphere->SetRadius(0.15f);
                                     return *sphere;
                                   },
                                   0.15f},
                      CrossingCase{"TurnedBox",
                                   [](SceneObject& o) -> Collider& {
                                     o.SetRotation(engine::AngleAxis(90, engine::kUp));
                                     auto* box = o.AddComponent<engine::BoxCollider>();
                                     box->SetSize(
                                         Vec3(0.5f, 1.8f, 0.1f));  // thin along x once turned
                                     return *box;
                                   },
                                   0.05f}),
    [](const auto& info) { return std::string(info.param.name); });

/// One entry a charge hears: the object of the collider it entered, and the step.
struct ChargeEntry {
  std::string object;
  int64_t step;
  friend bool operator==(const ChargeEntry&, const ChargeEntry&) = default;
  friend void PrintTo(const ChargeEntry& e, std::ostream* os) { *os << e.object << "@" << e.step; }
};

/// A charge of radius 0.1 moved by `move` before every step, from `start`, and what it enters.
struct ChargeFlight {
  const char* name;
  friend void PrintTo(const ChargeFlight& c, std::ostream* os) { *os << c.name; }
  Vec3 start;
  Vec3 move;
  int steps;
  std::vector<ChargeEntry> expected;
};

class ChargeFlightTest : public SweptSphereTest,
                         public ::testing::WithParamInterface<ChargeFlight> {
 protected:
  /// A character standing at `feet`: a capsule body 1.8 high and 0.3 wide on its root, a head
  /// sphere of radius 0.2 above it and a thin shield box in front (+z), both child objects
  /// that are parts of the root's body. The body does not fall.
  SceneObject& Character(const std::string& name, Vec3 feet) {
    SceneObject& root = Object(name.c_str(), feet);
    auto* capsule = root.AddComponent<engine::CapsuleCollider>();
    capsule->SetRadius(0.3f);
    capsule->SetHeight(1.8f);
    capsule->SetCenter(Vec3(0, 0.9f, 0));
    root.AddComponent<Rigidbody>()->SetUseGravity(false);
    SceneObject& head = scene->CreateObject(name + "Head", &root);
    head.SetLocalPosition(Vec3(0, 2.05f, 0));
    head.AddComponent<engine::SphereCollider>()->SetRadius(0.2f);
    SceneObject& shield = scene->CreateObject(name + "Shield", &root);
    shield.SetLocalPosition(Vec3(0, 1, 0.45f));
    shield.AddComponent<engine::BoxCollider>()->SetSize(Vec3(0.6f, 0.8f, 0.1f));
    return root;
  }
};

// Which part of which character a charge enters, and in which step: the step whose move first
// brings the two together, even when neither end of that move overlaps the part. A part it
// stays in is not entered again.
TEST_P(ChargeFlightTest, EntersThePartsItsPathMeetsInTheStepItMeetsThem) {
  const ChargeFlight& c = GetParam();
  SceneObject& red = Character("Red", Vec3(0, 0, 0));
  SceneObject& blue = Character("Blue", Vec3(3, 0, 0));
  SceneObject& charge = builders::BuildCharge(*scene, c.start, 0.1f);
  Probe(red);
  Probe(blue);
  Probe(charge);
  for (int step = 0; step < c.steps; ++step) {
    charge.SetPosition(charge.Position() + c.move);
    Step();
  }
  std::vector<ChargeEntry> entries;
  for (const PhysicsProbe::Trigger& t : Probe(charge).triggers)
    entries.push_back({t.other->Owner().name, t.step});
  EXPECT_EQ(entries, c.expected);
  // The character's root hears every entry into its parts, in the same step.
  for (SceneObject* character : {&red, &blue}) {
    std::vector<int64_t> expectedSteps;
    for (const ChargeEntry& e : c.expected) {
      if (e.object.rfind(character->name, 0) == 0)
        expectedSteps.push_back(e.step);
    }
    std::vector<int64_t> heard;
    for (const PhysicsProbe::Trigger& t : Probe(*character).triggers) {
      EXPECT_EQ(t.other, charge.GetComponent<Collider>());
      heard.push_back(t.step);
    }
    EXPECT_EQ(heard, expectedSteps) << character->name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChargeFlightTest,
    ::testing::Values(
        // 0.1 a step: the body's surface is within reach after the twelfth move.
        ChargeFlight{"SlowIntoTheBody", Vec3(-1.55f, 1, 0), Vec3(0.1f, 0, 0), 14, {{"Red", 12}}},
        // 1 a step: the second move ends 0.05 short of the body, the third beyond it; the same
        // through the second character three steps later.
        ChargeFlight{"FastThroughBothBodies",
                     Vec3(-2.45f, 1, 0),
                     Vec3(1, 0, 0),
                     7,
                     {{"Red", 3}, {"Blue", 6}}},
        // Level with the heads, above the bodies' caps.
        ChargeFlight{"OverTheBodiesIntoTheHeads",
                     Vec3(-1.55f, 2.05f, 0),
                     Vec3(0.5f, 0, 0),
                     10,
                     {{"RedHead", 3}, {"BlueHead", 9}}},
        // One move crosses the shield and ends in the body: both in that step, in the order the
        // parts were registered.
        ChargeFlight{"ThroughTheShieldIntoTheBody",
                     Vec3(0, 1, 2.05f),
                     Vec3(0, 0, -1),
                     4,
                     {{"Red", 2}, {"RedShield", 2}}},
        // Past both characters 0.15 beyond their shields.
        ChargeFlight{"BesideBothCharacters", Vec3(-1.55f, 1, 0.75f), Vec3(0.5f, 0, 0), 12, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SweptSphereTest, APathThatPassesBesideAPartTouchesNothing) {
  // The sweep is the capsule the sphere passes through, not the box around its path: a charge
  // crossing diagonally past a ball's side misses it, one crossing its middle does not.
  SceneObject& ball = Object("Ball", Vec3(0, 1, 0));
  ball.AddComponent<engine::SphereCollider>()->SetRadius(0.3f);
  ball.AddComponent<Rigidbody>()->SetUseGravity(false);
  SceneObject& charge = builders::BuildCharge(*scene, Vec3(-0.7f, 1, -0.1f), 0.1f);
  Probe(charge);
  Step();
  charge.SetPosition(Vec3(0.1f, 1, 0.7f));  // passes 0.424 from the centre: clear by 0.024
  Step();
  EXPECT_TRUE(Probe(charge).triggers.empty());
  charge.SetPosition(Vec3(0.1f, 1, -0.7f));  // passes 0.1 from the centre
  Step();
  EXPECT_EQ(Probe(charge).triggers.size(), 1u);
}

/// Appends "receiver<-other" for every trigger entry its object hears, to one shared log.
class EntryLog : public engine::Component {
 public:
  void OnTriggerEnter(Collider& other) override {
    log->push_back(Owner().name + "<-" + other.Owner().name);
  }
  std::vector<std::string>* log = nullptr;
};

TEST_F(SweptSphereTest, EntriesOfOneStepComeByRowThenByTheOtherCollider) {
  // Two posts registered first, then three charges (rows in that order). In one step the first
  // charge enters both posts, the second enters the first post, the third nothing.
  std::vector<std::string> log;
  const auto logged = [&log](SceneObject& o) -> SceneObject& {
    o.AddComponent<EntryLog>()->log = &log;
    return o;
  };
  logged(Box("PostA", Vec3(0, 1, 0), Vec3(0.4f, 2, 0.4f)));
  logged(Box("PostB", Vec3(2, 1, 0), Vec3(0.4f, 2, 0.4f)));
  // Built in the reverse of where they start, so the order is the table's, not the places'.
  SceneObject& third = logged(builders::BuildCharge(*scene, Vec3(-1, 3, 0), 0.1f));
  third.name = "Third";
  SceneObject& second = logged(builders::BuildCharge(*scene, Vec3(-1, 1.5f, -1), 0.1f));
  second.name = "Second";
  SceneObject& first = logged(builders::BuildCharge(*scene, Vec3(-1, 0.5f, 0), 0.1f));
  first.name = "First";
  Step();
  ASSERT_TRUE(log.empty());
  first.SetPosition(Vec3(3, 0.5f, 0));   // through both posts
  second.SetPosition(Vec3(0, 1.5f, 0));  // into the first post
  third.SetPosition(Vec3(3, 3, 0));      // above them
  Step();
  const std::vector<std::string> expected = {
      // Rows in registration order (Third, Second, First); Third touched nothing.
      "Second<-PostA", "PostA<-Second",                                  // the second row
      "First<-PostA",  "PostA<-First",  "First<-PostB", "PostB<-First",  // the third row
  };
  EXPECT_EQ(log, expected);
}

TEST_F(SweptSphereTest, ChargesMeetEachOtherOnlyWhereTheMatrixLetsThem) {
  // Two charges flying head on through each other within one step: neither end overlaps.
  SceneObject& left = builders::BuildCharge(*scene, Vec3(-1, 1, 0), 0.1f);
  SceneObject& right = builders::BuildCharge(*scene, Vec3(1, 1, 0), 0.1f);
  left.SetLayer(8);
  right.SetLayer(8);
  Probe(left);
  Probe(right);
  Step();
  left.SetPosition(Vec3(1, 1, 0));
  right.SetPosition(Vec3(-1, 1, 0));
  Step();
  ASSERT_EQ(Probe(left).triggers.size(), 1u);
  EXPECT_EQ(Probe(left).triggers.front().other, right.GetComponent<Collider>());
  EXPECT_EQ(Probe(right).triggers.size(), 1u);
  // Kept apart by the matrix, they fly back through each other unseen.
  scene->layers.SetCollide(8, 8, false);
  Step();
  left.SetPosition(Vec3(-1, 1, 0));
  right.SetPosition(Vec3(1, 1, 0));
  Step();
  EXPECT_EQ(Probe(left).triggers.size(), 1u);
  EXPECT_EQ(Probe(right).triggers.size(), 1u);
}

TEST_F(SweptSphereTest, AChargeBecomesABulletTriggerWhenItsBodyIsNoLongerKinematic) {
  // The same sphere on a dynamic body is an ordinary trigger: it falls and enters the floor.
  SceneObject& floor = Box("Floor", Vec3(0, -0.5f, 0), Vec3(10, 1, 10));
  SceneObject& charge = builders::BuildCharge(*scene, Vec3(0, 2, 0), 0.2f);
  Probe(charge);
  Step(10);
  EXPECT_TRUE(Probe(charge).triggers.empty());
  Rigidbody& body = Get<Rigidbody>(charge);
  body.SetKinematic(false);
  body.SetUseGravity(true);
  StepSeconds(1);
  ASSERT_EQ(Probe(charge).triggers.size(), 1u);
  EXPECT_EQ(Probe(charge).triggers.front().other, floor.GetComponent<Collider>());
  EXPECT_LT(charge.Position().y, 0.0f);
}

TEST_F(SweptSphereTest, RaysSeeChargesAsTheySeeTriggers) {
  SceneObject& charge = builders::BuildCharge(*scene, Vec3(3, 1, 0), 0.5f);
  Collider& sphere = Get<Collider>(charge);
  const auto hits = engine::Physics::RaycastAll(*scene, Vec3(0, 1, 0), engine::kRight, 10);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].collider, &sphere);
  EXPECT_NEAR(hits[0].distance, 2.5f, 1e-5f);
  EXPECT_NEAR(hits[0].normal.x, -1, 1e-5f);
  EXPECT_EQ(hits[0].rigidbody, charge.GetComponent<Rigidbody>());
  EXPECT_TRUE(engine::Physics::RaycastAll(*scene, Vec3(0, 1, 0), engine::kRight, 10,
                                          engine::Physics::kDefaultRaycastLayers,
                                          engine::QueryTriggerInteraction::Ignore)
                  .empty());
  // From inside, as from inside any shape, a ray does not hit it.
  EXPECT_TRUE(engine::Physics::RaycastAll(*scene, Vec3(3, 1, 0), engine::kRight, 10).empty());
  // It follows its object.
  charge.SetPosition(Vec3(6, 1, 0));
  const auto moved =
      engine::Physics::RaycastCollider(*scene, sphere, Vec3(0, 1, 0), engine::kRight, 10);
  ASSERT_TRUE(moved.has_value());
  EXPECT_NEAR(moved->distance, 5.5f, 1e-5f);
}

}  // namespace
}  // namespace arena::testing
