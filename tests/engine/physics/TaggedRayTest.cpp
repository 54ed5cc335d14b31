/*
 * Holds RayHitsTagged, which only answers yes or no for a tag, to the hits RaycastAll lists and to
 * hand-worked edge cases. The first suite builds one ground shape per case, casts 2000 random rays
 * at it while moving it now and then, and compares the two queries wherever a small change of the
 * ray does not alter the listed answer. The second places rays a hundredth or two to either side
 * of a surface, where the first suite draws no conclusion, and states the answer outright. Both
 * move the ground without stepping, so an answer taken from the world's last step would show up as
 * a mismatch.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <random>
#include <string>

#include "engine/physics/Physics.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

namespace arena::testing {
namespace {

using engine::QueryTriggerInteraction;
using engine::SceneObject;
using engine::Vec3;
namespace Physics = engine::Physics;

/// One ground collider, tagged "Ground", of one shape and kind, built about the origin.
struct GroundCase {
  const char* name;
  friend void PrintTo(const GroundCase& c, std::ostream* os) { *os << c.name; }
  // Returns the object that carries the collider, since the test tags and moves that one. It takes
  // PhysicsTest because the helpers it builds with are public there.
  std::function<SceneObject&(PhysicsTest&)> build;
  // The members from here on have defaults, so a case that should be hit under the usual query
  // gives only its name and builder.
  int layerMask = Physics::kDefaultRaycastLayers;
  QueryTriggerInteraction query = QueryTriggerInteraction::Collide;
  bool everHit = true;  // false where the mask or trigger choice hides the ground
};

// Makes the bare object with its pose and scale; the caller adds the collider, whose size and
// centre are then given in the object's own space.
SceneObject& TurnedObject(PhysicsTest& t, Vec3 position, Vec3 degrees, Vec3 scale) {
  SceneObject& o = t.Object("Ground", position);
  o.SetRotation(engine::EulerDegrees(degrees));
  o.SetLocalScale(scale);
  return o;
}

// The object's centre is at y = -0.5, so a box 1 high has its top at 0, while the 0.06 thick one
// has its top at -0.47.
SceneObject& GroundBox(PhysicsTest& t, Vec3 size) {
  SceneObject& o = t.Object("Ground", Vec3(0, -0.5f, 0));
  o.AddComponent<engine::BoxCollider>()->SetSize(size);
  return o;
}

// Direction 0, 1 or 2 lays the capsule along the object's X, Y or Z. The scale differs on each
// axis and the centre is off the origin, so a query that drops the turn, the scale or the offset
// would disagree with RaycastAll.
SceneObject& GroundCapsule(PhysicsTest& t, int direction, Vec3 degrees) {
  SceneObject& o = TurnedObject(t, Vec3(0.2f, -0.4f, 0.1f), degrees, Vec3(1.2f, 0.9f, 1.1f));
  auto* capsule = o.AddComponent<engine::CapsuleCollider>();
  capsule->SetRadius(0.6f);
  capsule->SetHeight(3);
  capsule->SetDirection(direction);
  capsule->SetCenter(Vec3(0.1f, -0.2f, 0.3f));
  return o;
}

class TaggedRayTest : public PhysicsTest, public ::testing::WithParamInterface<GroundCase> {
 protected:
  // The reference answer: whether any listed hit has the ground's tag, under the case's own mask
  // and trigger choice. Hits on the untagged wall and ball are passed over.
  bool ListedByRaycastAll(Vec3 origin, Vec3 direction, float reach) {
    const GroundCase& c = GetParam();
    for (const engine::RaycastHit& hit :
         Physics::RaycastAll(*scene, origin, direction, reach, c.layerMask, c.query)) {
      if (hit.collider->Owner().tag == "Ground")
        return true;
    }
    return false;
  }
};

// Rays from all around the ground (many straight down, as a character's grounded test casts
// them), with the ground moved now and then before the ray and no step in between: wherever
// RaycastAll's answer stands when the ray is shifted by a tenth in any direction or made a
// tenth longer or shorter (Bullet's own ray test may report a hit a little beside an edge),
// RayHitsTagged gives the same answer.
TEST_P(TaggedRayTest, AgreesWithRaycastAllAwayFromTheSurface) {
  const GroundCase& c = GetParam();
  SceneObject& ground = c.build(*this);
  ground.tag = "Ground";
  // Untagged colliders across the rays' way, which never count.
  Box("Wall", Vec3(1.5f, 0, 0), Vec3(0.3f, 3, 3));
  // Without gravity the ball keeps its place in the rays' way when the scene steps.
  Ball("Ball", Vec3(-1, 1, 1)).GetComponent<engine::Rigidbody>()->SetUseGravity(false);
  Step();

  // A fixed seed makes a build cast the same rays on every run, so a failing ray can be found
  // again by its number.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> unit(-1, 1);
  std::uniform_real_distribution<float> length(0.2f, 4);
  // Moves are measured from this pose and not from the last one, so the ground never drifts out of
  // the rays' reach.
  const Vec3 home = ground.Position();
  const engine::Quat homeRotation = ground.Rotation();
  constexpr float kShift = 0.1f;
  const Vec3 shifts[] = {Vec3(kShift, 0, 0),  Vec3(-kShift, 0, 0), Vec3(0, kShift, 0),
                         Vec3(0, -kShift, 0), Vec3(0, 0, kShift),  Vec3(0, 0, -kShift)};
  int hits = 0;
  int misses = 0;
  int nearTheSurface = 0;
  int wrong = 0;
  for (int i = 0; i < 2000; ++i) {
    // Every seventh ray, the first included, moves the ground by up to 0.3 on each axis. One
    // random factor scales all three angles, so it turns up to 40 degrees about the vertical with
    // a slight tilt, on top of its home rotation.
    if (i % 7 == 0) {
      ground.SetPosition(home + 0.3f * Vec3(unit(random), unit(random), unit(random)));
      ground.SetRotation(engine::EulerDegrees(Vec3(4, 40, -3) * unit(random)) * homeRotation);
    }
    // Origins lie within 2.5 of home sideways and from 1 below to 3 above it, so some start inside
    // or under the ground.
    const Vec3 origin = home + Vec3(2.5f * unit(random), 1 + 2 * unit(random), 2.5f * unit(random));
    // One ray in three takes any direction; the others point down with a slight lean. Neither kind
    // is normalised.
    const Vec3 direction = i % 3 == 0 ? Vec3(unit(random), unit(random), unit(random))
                                      : Vec3(0.2f * unit(random), -1, 0.2f * unit(random));
    // At least 0.2, so that the reach stays positive when the check below shortens it by 0.1.
    const float reach = length(random);
    // Asked first: the ground's move is not pushed until RaycastAll syncs the world.
    const bool answer =
        Physics::RayHitsTagged(*scene, origin, direction, reach, "Ground", c.layerMask, c.query);
    const bool listed = ListedByRaycastAll(origin, direction, reach);
    // The ray counts as plain only if eight variations, two of reach and six of origin, all repeat
    // the listed answer. For a straight ray down whose end lies 0.05 above the top, the longer
    // reach hits and the ray itself does not, so it is set aside.
    bool plain = ListedByRaycastAll(origin, direction, reach + kShift) == listed &&
                 ListedByRaycastAll(origin, direction, reach - kShift) == listed;
    // Once one variation differs, the && skips the remaining casts.
    for (const Vec3& shift : shifts)
      plain = plain && ListedByRaycastAll(origin + shift, direction, reach) == listed;
    // Set aside but counted, so the test can tell if too few rays were really compared.
    if (!plain) {
      ++nearTheSurface;
      continue;
    }
    (listed ? hits : misses) += 1;
    // Every disagreement is counted, because the increment runs whenever the answers differ, but
    // only the first five are printed.
    if (answer != listed && ++wrong <= 5) {
      ADD_FAILURE() << "ray " << i << " from " << origin.x << " " << origin.y << " " << origin.z
                    << " along " << direction.x << " " << direction.y << " " << direction.z
                    << " for " << reach << ": RaycastAll " << listed;
    }
  }
  EXPECT_EQ(wrong, 0);
  // These bounds keep the comparison from passing on too little: fewer than 500 rays set aside
  // leaves at least 1501 compared, with a fair share of misses and, where the ground can be seen,
  // of hits.
  EXPECT_GT(misses, 200);
  EXPECT_LT(nearTheSurface, 500);
  if (c.everHit) {
    EXPECT_GT(hits, 50);
  } else {
    // A hidden ground must never be listed. As the answers also agree, RayHitsTagged is held to
    // the same mask and trigger choice.
    EXPECT_EQ(hits, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, TaggedRayTest,
    ::testing::Values(
        GroundCase{"StaticBox",
                   [](PhysicsTest& t) -> SceneObject& { return GroundBox(t, Vec3(6, 1, 6)); }},
        GroundCase{"TurnedScaledBoxOffCentre",
                   [](PhysicsTest& t) -> SceneObject& {
                     // Turn, uneven scale and an offset centre all apply at once, so the ray has
                     // to be judged in the box's own space.
                     SceneObject& o = TurnedObject(t, Vec3(0.3f, -0.6f, -0.2f), Vec3(10, 30, 0),
                                                   Vec3(2, 0.5f, 1.5f));
                     auto* box = o.AddComponent<engine::BoxCollider>();
                     box->SetSize(Vec3(3, 1, 2));
                     box->SetCenter(Vec3(0.2f, 0.1f, -0.3f));
                     return o;
                   }},
        GroundCase{"ThinBox",
                   [](PhysicsTest& t) -> SceneObject& { return GroundBox(t, Vec3(5, 0.06f, 5)); }},
        GroundCase{"ScaledSphere",
                   [](PhysicsTest& t) -> SceneObject& {
                     SceneObject& o = TurnedObject(t, Vec3(0, -1, 0), Vec3(0), Vec3(1.5f));
                     o.AddComponent<engine::SphereCollider>()->SetRadius(1.2f);
                     o.GetComponent<engine::SphereCollider>()->SetCenter(Vec3(0.2f, 0, 0));
                     return o;
                   }},
        GroundCase{
            "CapsuleAlongX",
            [](PhysicsTest& t) -> SceneObject& { return GroundCapsule(t, 0, Vec3(0, 20, 5)); }},
        GroundCase{
            "CapsuleAlongY",
            [](PhysicsTest& t) -> SceneObject& { return GroundCapsule(t, 1, Vec3(70, 0, 10)); }},
        GroundCase{
            "CapsuleAlongZ",
            [](PhysicsTest& t) -> SceneObject& { return GroundCapsule(t, 2, Vec3(-8, 45, 0)); }},
        GroundCase{"TriggerBoxSeen",
                   [](PhysicsTest& t) -> SceneObject& {
                     // The same box as in the next case; this one keeps the default Collide, so
                     // the trigger counts as ground.
                     SceneObject& o = GroundBox(t, Vec3(6, 1, 6));
                     o.GetComponent<engine::Collider>()->SetTrigger(true);
                     return o;
                   }},
        GroundCase{"TriggerBoxSkipped",
                   [](PhysicsTest& t) -> SceneObject& {
                     // Only the query differs from the case before: Ignore hides the trigger, so
                     // no ray may hit.
                     SceneObject& o = GroundBox(t, Vec3(6, 1, 6));
                     o.GetComponent<engine::Collider>()->SetTrigger(true);
                     return o;
                   },
                   Physics::kDefaultRaycastLayers, QueryTriggerInteraction::Ignore, false},
        GroundCase{"QueryOnlyBox",
                   [](PhysicsTest& t) -> SceneObject& {
                     SceneObject& o = GroundBox(t, Vec3(6, 1, 6));
                     // Query-only colliders must still answer rays, so this case keeps the default
                     // expectation of hits.
                     o.GetComponent<engine::Collider>()->SetQueryOnly(true);
                     return o;
                   }},
        GroundCase{"BoxOnTheIgnoreRaycastLayer",
                   [](PhysicsTest& t) -> SceneObject& {
                     SceneObject& o = GroundBox(t, Vec3(6, 1, 6));
                     // The default mask leaves this layer out, so the box is hidden although it is
                     // solid.
                     o.SetLayer(engine::Layers::kIgnoreRaycast);
                     return o;
                   },
                   Physics::kDefaultRaycastLayers, QueryTriggerInteraction::Collide, false},
        GroundCase{"BoxOfABody",
                   [](PhysicsTest& t) -> SceneObject& {
                     // The collider belongs to its parent's body, and the test moves the child
                     // within that body while the raft stays. Kinematic keeps the raft from
                     // falling in the step. Only the child is tagged.
                     SceneObject& raft = t.Object("Raft", Vec3(0, -0.5f, 0));
                     raft.AddComponent<engine::Rigidbody>()->SetKinematic(true);
                     SceneObject& o = GroundBox(t, Vec3(6, 1, 6));
                     o.SetParent(&raft);
                     return o;
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

/// A ray against a box of edges 2, a sphere of radius 1 and a capsule along Y of radius 0.5 and
/// height 3, each centred at the origin, a hundredth inside or outside a surface.
struct GroundEdgeCase {
  const char* name;
  friend void PrintTo(const GroundEdgeCase& c, std::ostream* os) { *os << c.name; }
  // Compared as text, and anything other than "box" or "sphere" builds the capsule.
  const char* shape;  // "box", "sphere" or "capsule"
  Vec3 origin;
  Vec3 direction;
  float length;
  bool hits;
};

class TaggedRayEdgeTest : public PhysicsTest,
                          public ::testing::WithParamInterface<GroundEdgeCase> {};

// Asks three times: after a step, after ground and ray have both moved up by 5, and with the ray
// back at its old place. The mask and trigger choice are left at their defaults.
TEST_P(TaggedRayEdgeTest, HitsExactlyWhereTheRayEntersTheShape) {
  const GroundEdgeCase& c = GetParam();
  SceneObject& ground = Object("Ground", Vec3(0));
  ground.tag = "Ground";
  const std::string shape = c.shape;
  if (shape == "box") {
    ground.AddComponent<engine::BoxCollider>()->SetSize(Vec3(2));
  } else if (shape == "sphere") {
    ground.AddComponent<engine::SphereCollider>()->SetRadius(1);
  } else {
    auto* capsule = ground.AddComponent<engine::CapsuleCollider>();
    capsule->SetRadius(0.5f);
    capsule->SetHeight(3);
  }
  Step();
  EXPECT_EQ(Physics::RayHitsTagged(*scene, c.origin, c.direction, c.length, "Ground"), c.hits);
  // Moved without a step: the answer follows the ground.
  ground.SetPosition(Vec3(0, 5, 0));
  EXPECT_EQ(
      Physics::RayHitsTagged(*scene, c.origin + Vec3(0, 5, 0), c.direction, c.length, "Ground"),
      c.hits);
  // The shapes now begin at y = 3.5 or higher, while the rays start at 3 or lower and run level or
  // down, so one that still hits has met the old pose.
  EXPECT_FALSE(Physics::RayHitsTagged(*scene, c.origin, c.direction, c.length, "Ground"));
}

// The box and sphere reach 1 from the origin and the capsule 1.5 along Y, its height including the
// caps. From y = 2 a length of 0.99 ends at 1.01, above the top, and 1.01 ends at 0.99, inside;
// from y = 3 the capsule's 1.49 and 1.51 do the same around 1.5. At x = 0.99 the sphere's surface
// is only at y = 0.14, so the ray must follow the curve and not a box around it. A ray that starts
// inside a shape does not hit it.
INSTANTIATE_TEST_SUITE_P(
    Edges, TaggedRayEdgeTest,
    ::testing::Values(
        GroundEdgeCase{"BoxEndsJustAboveTheTop", "box", Vec3(0, 2, 0), Vec3(0, -1, 0), 0.99f,
                       false},
        GroundEdgeCase{"BoxEndsJustBelowTheTop", "box", Vec3(0, 2, 0), Vec3(0, -1, 0), 1.01f, true},
        GroundEdgeCase{"BoxPassesJustBesideASide", "box", Vec3(1.01f, 2, 0), Vec3(0, -1, 0), 5,
                       false},
        GroundEdgeCase{"BoxFallsJustInsideASide", "box", Vec3(0.99f, 2, 0), Vec3(0, -1, 0), 5,
                       true},
        GroundEdgeCase{"BoxGrazesJustAboveTheTop", "box", Vec3(-3, 1.01f, 0.5f), Vec3(1, 0, 0), 6,
                       false},
        GroundEdgeCase{"BoxSkimsJustUnderTheTop", "box", Vec3(-3, 0.99f, 0.5f), Vec3(1, 0, 0), 6,
                       true},
        GroundEdgeCase{"BoxPassesBesideACorner", "box", Vec3(1.02f, 2, 1.02f), Vec3(0, -1, 0), 5,
                       false},
        GroundEdgeCase{"BoxFromInside", "box", Vec3(0, 0.5f, 0), Vec3(0, -1, 0), 3, false},
        GroundEdgeCase{"BoxBelowAndAway", "box", Vec3(0, -1.5f, 0), Vec3(0, -1, 0), 3, false},
        GroundEdgeCase{"SphereEndsJustAbove", "sphere", Vec3(0, 2, 0), Vec3(0, -1, 0), 0.99f,
                       false},
        GroundEdgeCase{"SphereEndsJustInside", "sphere", Vec3(0, 2, 0), Vec3(0, -1, 0), 1.01f,
                       true},
        GroundEdgeCase{"SpherePassesJustBeside", "sphere", Vec3(1.01f, 2, 0), Vec3(0, -1, 0), 5,
                       false},
        GroundEdgeCase{"SphereClipsItsRim", "sphere", Vec3(0.99f, 2, 0), Vec3(0, -1, 0), 5, true},
        GroundEdgeCase{"SphereFromInside", "sphere", Vec3(0, 0.5f, 0), Vec3(0, -1, 0), 3, false},
        GroundEdgeCase{"CapsuleEndsJustAboveItsCap", "capsule", Vec3(0, 3, 0), Vec3(0, -1, 0),
                       1.49f, false},
        GroundEdgeCase{"CapsuleEndsJustInsideItsCap", "capsule", Vec3(0, 3, 0), Vec3(0, -1, 0),
                       1.51f, true},
        GroundEdgeCase{"CapsulePassesJustBesideItsSide", "capsule", Vec3(0.51f, 3, 0),
                       Vec3(0, -1, 0), 6, false},
        GroundEdgeCase{"CapsuleFallsJustInsideItsSide", "capsule", Vec3(0.49f, 3, 0),
                       Vec3(0, -1, 0), 6, true},
        GroundEdgeCase{"CapsuleFromInside", "capsule", Vec3(0, 0.5f, 0), Vec3(0, -1, 0), 3, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace arena::testing
