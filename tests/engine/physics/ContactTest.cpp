/*
 * Checks which collision and trigger messages reach which objects, how often and with what
 * contents. Probes on scene objects record what they hear, and the tests compare those records
 * with expectations after running some steps. In the two table-driven tests the parameters hold
 * functions that build the scene and return expectations pointing into it. Further tests cover a
 * trigger carried by a moving body, colliders switched between solid and trigger, and a trigger
 * fast enough to pass a body within one step. Asking for an object's probe again gives the same
 * one, which the comparisons rely on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>

#include "tests/engine/physics/PhysicsTestSupport.h"

namespace arena::testing {
namespace {

using engine::Collider;
using engine::Rigidbody;
using engine::SceneObject;
using engine::Vec3;

using ContactTest = PhysicsTest;

/// One collision a probe must receive: from `other`, through `self`, normal along `normal`.
struct ExpectedCollision {
  PhysicsProbe* probe;
  Collider* self;
  Collider* other;
  // Null when the other side has no body, as with the floor.
  Rigidbody* otherBody;
  // The object that holds the other side's body, or the collider's own object if there is none:
  // for a plank this is the raft.
  SceneObject* otherObject;
  // Points toward the receiver, so the two sides of one contact expect opposite vectors.
  Vec3 normal;
};

struct CollisionCase {
  const char* name;
  friend void PrintTo(const CollisionCase& c, std::ostream* os) { *os << c.name; }
  // gtest creates the parameters before any fixture or scene exists, so a case cannot hold
  // pointers to objects. It builds them when the test runs and returns the expectations then.
  std::function<std::vector<ExpectedCollision>(ContactTest&)> build;
};

class CollisionBeginTest : public ContactTest,
                           public ::testing::WithParamInterface<CollisionCase> {};

TEST_P(CollisionBeginTest, FiresOncePerTouchingPairWithNormalTowardReceiver) {
  // Has to come before the steps, so that the probes are in place when the touch happens.
  const std::vector<ExpectedCollision> expected = GetParam().build(*this);
  StepSeconds(2);

  std::vector<PhysicsProbe*> probes;
  for (const ExpectedCollision& e : expected) {
    // The raft's probe is listed twice, once per plank; collecting distinct probes checks its
    // whole record once.
    if (std::find(probes.begin(), probes.end(), e.probe) == probes.end())
      probes.push_back(e.probe);
  }
  for (PhysicsProbe* probe : probes) {
    SCOPED_TRACE(probe->Owner().name);
    const auto mine =
        std::count_if(expected.begin(), expected.end(),
                      [probe](const ExpectedCollision& e) { return e.probe == probe; });
    // The exact count catches repeats: a ball that goes on resting on the floor must not add a
    // second message for the same pair.
    ASSERT_EQ(probe->collisions.size(), static_cast<size_t>(mine));
    for (const ExpectedCollision& e : expected) {
      if (e.probe != probe)
        continue;
      // Matches on both colliders, because the raft hears two collisions with the same floor that
      // differ in its own plank. The empty check goes first, as front() needs at least one
      // contact.
      auto got = std::find_if(probe->collisions.begin(), probe->collisions.end(),
                              [&e](const engine::Collision& c) {
                                return c.collider == e.other && !c.contacts.empty() &&
                                       c.contacts.front().thisCollider == e.self;
                              });
      ASSERT_NE(got, probe->collisions.end()) << e.other->Owner().name;
      EXPECT_EQ(got->rigidbody, e.otherBody);
      EXPECT_EQ(got->gameObject, e.otherObject);
      for (const engine::ContactPoint& p : got->contacts) {
        EXPECT_EQ(p.thisCollider, e.self);
        EXPECT_EQ(p.otherCollider, e.other);
        // For unit vectors, 0.99 allows about 8 degrees between the two directions.
        EXPECT_GT(glm::dot(p.normal, e.normal), 0.99f);
      }
      // Approaching sides: the other side moves toward the receiver along the normal.
      EXPECT_GT(glm::dot(got->relativeVelocity, e.normal), 1.0f);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CollisionBeginTest,
    ::testing::Values(
        CollisionCase{
            "BallOnFloor",
            [](ContactTest& t) {
              SceneObject& floor = builders::BuildFloor(*t.scene);
              // With a radius of 0.5 the ball falls 1 unit and lands at about 4.4 units per
              // second, clear of the minimum of 1 asked of the relative velocity.
              SceneObject& ball = t.Ball("Ball", Vec3(0, 1.5f, 0));
              Collider* floorCollider = floor.GetComponent<Collider>();
              Collider* ballCollider = ball.GetComponent<Collider>();
              Rigidbody* ballBody = ball.GetComponent<Rigidbody>();
              return std::vector<ExpectedCollision>{
                  {&t.Probe(ball), ballCollider, floorCollider, nullptr, &floor, engine::kUp},
                  {&t.Probe(floor), floorCollider, ballCollider, ballBody, &ball, -engine::kUp}};
            }},
        CollisionCase{"CompoundChildrenOnFloor",
                      [](ContactTest& t) {
                        SceneObject& floor = builders::BuildFloor(*t.scene);
                        SceneObject& raft = t.Object("Raft", Vec3(0, 1, 0));
                        Rigidbody* body = raft.AddComponent<Rigidbody>();
                        // The planks span x = -1.1 to -0.1 and 0.1 to 1.1, so they do not meet
                        // each other and make two separate pairs with the floor.
                        SceneObject& left = t.Box("Left", Vec3(-0.6f, 1, 0), Vec3(1, 0.2f, 1));
                        SceneObject& right = t.Box("Right", Vec3(0.6f, 1, 0), Vec3(1, 0.2f, 1));
                        left.SetParent(&raft);
                        right.SetParent(&raft);
                        Collider* floorCollider = floor.GetComponent<Collider>();
                        Collider* l = left.GetComponent<Collider>();
                        Collider* r = right.GetComponent<Collider>();
                        return std::vector<ExpectedCollision>{
                            {&t.Probe(raft), l, floorCollider, nullptr, &floor, engine::kUp},
                            {&t.Probe(raft), r, floorCollider, nullptr, &floor, engine::kUp},
                            {&t.Probe(floor), floorCollider, l, body, &raft, -engine::kUp},
                            {&t.Probe(floor), floorCollider, r, body, &raft, -engine::kUp}};
                      }},
        CollisionCase{"TwoBodiesHeadOn",
                      [](ContactTest& t) {
                        SceneObject& a = t.Ball("A", Vec3(-2, 3, 0));
                        SceneObject& b = t.Ball("B", Vec3(2, 3, 0));
                        // Without gravity the balls stay level and meet centre to centre. The gap
                        // of 4 - 1 = 3 closes at 6 units per second, so they touch after half a
                        // second.
                        for (SceneObject* o : {&a, &b})
                          o->GetComponent<Rigidbody>()->SetUseGravity(false);
                        a.GetComponent<Rigidbody>()->SetVelocity(Vec3(3, 0, 0));
                        b.GetComponent<Rigidbody>()->SetVelocity(Vec3(-3, 0, 0));
                        Collider* ca = a.GetComponent<Collider>();
                        Collider* cb = b.GetComponent<Collider>();
                        return std::vector<ExpectedCollision>{
                            {&t.Probe(a), ca, cb, b.GetComponent<Rigidbody>(), &b, -engine::kRight},
                            {&t.Probe(b), cb, ca, a.GetComponent<Rigidbody>(), &a, engine::kRight}};
                      }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ContactTest, KinematicAndStaticCollidersSendNoCollisions) {
  builders::BuildFloor(*scene);
  // The block reaches 0.1 into the floor and the other one overlaps half of it, so the scene holds
  // kinematic-static and kinematic-kinematic pairs.
  SceneObject& block = Box("Block", Vec3(0, 0.4f, 0), Vec3(1), true);
  Get<Rigidbody>(block).SetKinematic(true);
  SceneObject& other = Box("Other", Vec3(0.5f, 0.4f, 0), Vec3(1), true);
  Get<Rigidbody>(other).SetKinematic(true);
  StepSeconds(0.5);
  EXPECT_TRUE(Probe(block).collisions.empty());
  EXPECT_TRUE(Probe(other).collisions.empty());
}

/// Who must hear a trigger entry, and from whom.
struct ExpectedEntry {
  PhysicsProbe* probe;
  // Null where no entry is expected; it is then compared with nothing, since the record has to be
  // empty.
  Collider* other;
  int count;
};

struct TriggerCase {
  const char* name;
  friend void PrintTo(const TriggerCase& c, std::ostream* os) { *os << c.name; }
  std::function<std::vector<ExpectedEntry>(ContactTest&)> build;
  /// Runs before every frame (moves things by code).
  std::function<void(ContactTest&, int frame)> beforeFrame;
};

class TriggerEnterTest : public ContactTest, public ::testing::WithParamInterface<TriggerCase> {};

TEST_P(TriggerEnterTest, FiresOncePerEntryToBothSides) {
  const std::vector<ExpectedEntry> expected = GetParam().build(*this);
  for (int frame = 0; frame < 120; ++frame) {
    // The callback goes before the step, so the same frame's simulation sees what it moved. A
    // nullptr in a case leaves the function empty, and calling an empty std::function throws.
    if (GetParam().beforeFrame)
      GetParam().beforeFrame(*this, frame);
    Step();
  }
  for (const ExpectedEntry& e : expected) {
    SCOPED_TRACE(e.probe->Owner().name);
    // Counts entries, not steps spent inside: a ball that takes many steps to cross a zone still
    // adds one.
    EXPECT_EQ(e.probe->triggers.size(), static_cast<size_t>(e.count));
    for (const PhysicsProbe::Trigger& t : e.probe->triggers)
      EXPECT_EQ(t.other, e.other);
    EXPECT_TRUE(e.probe->collisions.empty());
  }
}

SceneObject& TriggerBox(ContactTest& t, const char* name, Vec3 position, Vec3 size) {
  SceneObject& o = t.Box(name, position, size);
  // Set before the caller's first step, so the box is a trigger from the start. It has no
  // Rigidbody, which makes it the static side of a pair.
  o.GetComponent<Collider>()->SetTrigger(true);
  return o;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TriggerEnterTest,
    ::testing::Values(
        TriggerCase{"BodyFallsThroughStaticTrigger",
                    [](ContactTest& t) {
                      // The zone spans y = -0.5 to 0.5 and there is no floor. The ball's underside
                      // starts at 1.5, so it enters after falling 1 unit and then drops out at the
                      // bottom.
                      SceneObject& zone = TriggerBox(t, "Zone", Vec3(0, 0, 0), Vec3(4, 1, 4));
                      SceneObject& ball = t.Ball("Ball", Vec3(0, 2, 0));
                      return std::vector<ExpectedEntry>{
                          {&t.Probe(zone), ball.GetComponent<Collider>(), 1},
                          {&t.Probe(ball), zone.GetComponent<Collider>(), 1}};
                    },
                    nullptr},
        TriggerCase{"BodyEntersTwice",
                    [](ContactTest& t) {
                      SceneObject& zone = TriggerBox(t, "Zone", Vec3(0, 0, 0), Vec3(4, 1, 4));
                      SceneObject& ball = t.Ball("Ball", Vec3(0, 2, 0));
                      return std::vector<ExpectedEntry>{
                          {&t.Probe(zone), ball.GetComponent<Collider>(), 2},
                          {&t.Probe(ball), zone.GetComponent<Collider>(), 2}};
                    },
                    [](ContactTest& t, int frame) {
                      // After 60 steps the ball has fallen about 5 units to y = -3, wholly below
                      // the zone, so putting it back makes a real second entry. The 60 frames left
                      // are enough to fall in again.
                      if (frame != 60)
                        return;
                      Rigidbody* body = t.scene->Find("Ball")->GetComponent<Rigidbody>();
                      body->SetPosition(Vec3(0, 2, 0));
                      // Removes the speed of about 9.8 gained so far, so that the second fall
                      // repeats the first.
                      body->SetVelocity(Vec3(0));
                    }},
        TriggerCase{"ChargeEntersStaticTrigger",
                    [](ContactTest& t) {
                      SceneObject& zone = TriggerBox(t, "Zone", Vec3(0, 1, 0), Vec3(1));
                      SceneObject& charge = builders::BuildCharge(*t.scene, Vec3(-3, 1, 0));
                      return std::vector<ExpectedEntry>{
                          {&t.Probe(zone), charge.GetComponent<Collider>(), 1},
                          {&t.Probe(charge), zone.GetComponent<Collider>(), 1}};
                    },
                    [](ContactTest& t, int) {
                      SceneObject& charge = *t.scene->Find("Charge");
                      // Five units per second for two seconds: the charge goes from x = -3 to 7,
                      // in on one side of the zone and out on the other.
                      charge.SetPosition(charge.Position() + Vec3(5 * t.dt, 0, 0));
                    }},
        TriggerCase{"ChargeEntersStaticCollider",
                    [](ContactTest& t) {
                      // The wall is solid, so the charge brings the trigger to this pair. Both
                      // sides are still expected to hear a trigger entry and no collision.
                      SceneObject& wall = t.Box("Wall", Vec3(0, 1, 0), Vec3(0.5f, 2, 2));
                      SceneObject& charge = builders::BuildCharge(*t.scene, Vec3(-3, 1, 0));
                      return std::vector<ExpectedEntry>{
                          {&t.Probe(wall), charge.GetComponent<Collider>(), 1},
                          {&t.Probe(charge), wall.GetComponent<Collider>(), 1}};
                    },
                    [](ContactTest& t, int) {
                      SceneObject& charge = *t.scene->Find("Charge");
                      charge.SetPosition(charge.Position() + Vec3(5 * t.dt, 0, 0));
                    }},
        TriggerCase{"StaticTriggerOverStaticColliderStaysSilent",
                    [](ContactTest& t) {
                      // The two overlap by 1.5 along x from the start, but neither has a body, so
                      // no entry is expected.
                      SceneObject& zone = TriggerBox(t, "Zone", Vec3(0, 0, 0), Vec3(2));
                      SceneObject& wall = t.Box("Wall", Vec3(0.5f, 0, 0), Vec3(2));
                      return std::vector<ExpectedEntry>{{&t.Probe(zone), nullptr, 0},
                                                        {&t.Probe(wall), nullptr, 0}};
                    },
                    nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ContactTest, TriggerPushesNothing) {
  TriggerBox(*this, "Zone", Vec3(0, 0, 0), Vec3(4, 1, 4));
  engine::SceneObject& ball = Ball("Ball", Vec3(0, 2, 0));
  // Called for its effect: the probe has to be on the ball before the steps to record the entry.
  Probe(ball);
  Step(60);
  // Free fall all the way through the trigger.
  EXPECT_NEAR(Get<Rigidbody>(ball).Velocity().y, -9.81f * 60 * dt, 1e-3f);
  EXPECT_NEAR(Get<Rigidbody>(ball).Velocity().x, 0, 1e-6f);
  EXPECT_EQ(Probe(ball).triggers.size(), 1u);
}

TEST_F(ContactTest, TriggerFollowsItsObjectUnderABody) {
  // A detection sphere added at run time under a character's body.
  engine::SceneObject& character = Box("Character", Vec3(0, 1, 0), Vec3(0.5f, 1.8f, 0.5f), true);
  // There is no floor here, so with gravity on the character would drop away from the charge's
  // height.
  Get<Rigidbody>(character).SetUseGravity(false);
  engine::SceneObject& sensor = Object("Sensor", Vec3(0, 1, 0), &character);
  auto* sphere = sensor.AddComponent<engine::SphereCollider>();
  sphere->SetTrigger(true);
  sphere->SetRadius(2);
  engine::SceneObject& charge = builders::BuildCharge(*scene, Vec3(6, 1, 0));
  // In place before the first step, when the sphere already overlaps the character's own box. The
  // single entry found at the end shows that this pair, on one body, is not reported.
  for (engine::SceneObject* o : {&character, &sensor, &charge})
    Probe(*o);
  Step();
  EXPECT_EQ(sphere->AttachedRigidbody(), &Get<Rigidbody>(character));
  EXPECT_NEAR(Get<Rigidbody>(character).Velocity().x, 0, 1e-6f);

  // Moves the body, and the sensor has to follow as its child: the sphere's reach along x goes
  // from -2..2 to 0..4.
  Get<Rigidbody>(character).SetPosition(Vec3(2, 1, 0));
  // 30 frames at 4 units per second bring the charge from 6 to 4, to the edge of the moved sphere
  // but still 2 units beyond the old one.
  for (int frame = 0; frame < 30; ++frame) {
    charge.SetPosition(charge.Position() - Vec3(4 * dt, 0, 0));
    Step();
  }
  // The charge at x = 4 is inside the sphere around x = 2, not around the old place.
  ASSERT_EQ(Probe(sensor).triggers.size(), 1u);
  EXPECT_EQ(Probe(sensor).triggers.front().other, charge.GetComponent<Collider>());
  EXPECT_EQ(Probe(charge).triggers.size(), 1u);
  // The body's own object hears its trigger too; the solid character collider met no charge.
  EXPECT_EQ(Probe(character).triggers.size(), 1u);
}

struct SwitchCase {
  const char* name;
  friend void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }
  bool startsAsTrigger;
};

class TriggerSwitchTest : public ContactTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(TriggerSwitchTest, TakesEffectAtNextStep) {
  const bool trigger = GetParam().startsAsTrigger;
  // The top is at y = 0 and the ball of radius 0.5 starts at 0.5, so the two just touch.
  engine::SceneObject& platform = Box("Platform", Vec3(0, -0.5f, 0), Vec3(4, 1, 4));
  Collider& collider = Get<Collider>(platform);
  collider.SetTrigger(trigger);
  engine::SceneObject& ball = Ball("Ball", Vec3(0, 0.5f, 0));
  Rigidbody& body = Get<Rigidbody>(ball);
  // Holds the ball at the surface during the first phase; with gravity it would sink through a
  // platform that starts as a trigger.
  body.SetUseGravity(false);
  Probe(ball);
  Step(10);
  ASSERT_EQ(Probe(ball).triggers.size(), trigger ? 1u : 0u);
  // Clears both records, so what is counted below belongs to the switched collider.
  Probe(ball).triggers.clear();
  Probe(ball).collisions.clear();

  // The flag reads back at once, while the simulation acts on it from the next step.
  collider.SetTrigger(!trigger);
  EXPECT_EQ(collider.IsTrigger(), !trigger);
  body.SetUseGravity(true);
  // A body at rest may have fallen asleep, and a sleeping one would hang in place although its
  // support has gone.
  body.WakeUp();
  // Free fall for one second is about 4.9 units, which takes the ball from 0.5 to roughly -4.4,
  // past the -3 checked below.
  StepSeconds(1);
  if (trigger) {
    // Solid now: the ball rests on it and its landing is a collision.
    EXPECT_NEAR(ball.Position().y, 0.5f, 0.02f);
    EXPECT_EQ(Probe(ball).collisions.size(), 1u);
    EXPECT_TRUE(Probe(ball).triggers.empty());
  } else {
    // A trigger now: the ball falls through it, entering it once.
    EXPECT_LT(ball.Position().y, -3.0f);
    ASSERT_EQ(Probe(ball).triggers.size(), 1u);
    EXPECT_EQ(Probe(ball).triggers.front().other, &collider);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, TriggerSwitchTest,
                         ::testing::Values(SwitchCase{"SolidBecomesTrigger", false},
                                           SwitchCase{"TriggerBecomesSolid", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ContactTest, ABodysColliderBackFromATriggerIsSolidWhereverTheBodyGoes) {
  // A character knocked over and standing up again: its collider is a trigger for a while.
  Box("Floor", Vec3(0, -0.5f, 0), Vec3(20, 1, 20));
  engine::SceneObject& character = Box("Character", Vec3(0, 0.5f, 0), Vec3(0.5f, 1, 0.5f), true);
  Collider& collider = Get<Collider>(character);
  // Each switch gets its own step, because a flag set and reset between two steps would leave the
  // simulation no change to see.
  Step();
  collider.SetTrigger(true);
  Step();
  collider.SetTrigger(false);
  Step();
  // Walking places the body directly; the collider goes along and rests on the floor there.
  Get<Rigidbody>(character).SetPosition(Vec3(3, 1, 0));
  // From y = 1 the box has 0.5 to fall, about a third of a second. A collider left behind at x =
  // 0, or still a trigger, would let it drop through the floor.
  StepSeconds(1.5);
  EXPECT_NEAR(character.Position().x, 3, 1e-3f);
  EXPECT_NEAR(character.Position().y, 0.5f, 0.02f);
}

TEST_F(ContactTest, FastSmallTriggerReportsBodyItPassedInOneStep) {
  // A thin, character-sized body and a small charge flying through it at 40 units per second:
  // at neither end of the step do the two overlap.
  engine::SceneObject& target = Box("Target", Vec3(0, 1, 0), Vec3(0.1f, 1.8f, 0.5f), true);
  Get<Rigidbody>(target).SetUseGravity(false);
  engine::SceneObject& charge = builders::BuildCharge(*scene, Vec3(-0.35f, 1, 0), 0.1f);
  Probe(target);
  Probe(charge);
  // Runs once with the charge still short of the target, so that the crossing starts from a place
  // the simulation knows and no entry exists yet.
  Step();
  ASSERT_TRUE(Probe(charge).triggers.empty());

  for (int frame = 0; frame < 3; ++frame) {
    // One frame covers 40 / 60, about 0.67. The first move goes from -0.35 to 0.32 and so jumps
    // the whole target, which spans -0.05 to 0.05.
    charge.SetPosition(charge.Position() + Vec3(40 * dt, 0, 0));
    Step();
  }
  ASSERT_EQ(Probe(charge).triggers.size(), 1u);
  EXPECT_EQ(Probe(charge).triggers.front().other, target.GetComponent<Collider>());
  // Counting the step before the loop, the crossing is in step 2. The two later moves lead further
  // away and add no entry.
  EXPECT_EQ(Probe(charge).triggers.front().step, 2);
  ASSERT_EQ(Probe(target).triggers.size(), 1u);
  EXPECT_EQ(Probe(target).triggers.front().other, charge.GetComponent<Collider>());
  // The target hears the charge but is not pushed by it, since the charge is a trigger.
  EXPECT_NEAR(glm::length(Get<Rigidbody>(target).Velocity()), 0, 1e-6f);
}

}  // namespace
}  // namespace arena::testing
