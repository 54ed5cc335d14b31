/*
 * Checks that the world pose an object keeps equals the one worked out afresh from its parent
 * chain, and that the scene lists the watched objects whose pose may have changed. Each edit case
 * runs in two tests, on a fresh Rig each time: one compares poses and version numbers, the other
 * the list of moves. Both use the same set of moved names. A watch starts with WatchMoves, is
 * emptied by TakeMoves and has to be ended with UnwatchMoves before its object is destroyed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/Scene.h"

namespace {

using engine::Mat4;
using engine::Quat;
using engine::Scene;
using engine::SceneObject;
using engine::Vec3;
using engine::Vec4;

// The world pose worked out from the local transforms along the parent chain, the way the
// kept pose must come out, bit for bit.
Mat4 ChainMatrix(const SceneObject& o) {
  // Scaling the rotation's columns gives rotation times scale, and the translation fills the last
  // column. The results are compared with ==, so a rewrite that is equal on paper but rounds
  // differently would fail the tests.
  Mat4 local = glm::mat4_cast(o.LocalRotation());
  local[0] *= o.LocalScale().x;
  local[1] *= o.LocalScale().y;
  local[2] *= o.LocalScale().z;
  local[3] = Vec4(o.LocalPosition(), 1);
  return o.Parent() ? ChainMatrix(*o.Parent()) * local : local;
}
// An object's own rotation and scale do not move it; only the parent's matrix acts on its local
// position. The arm's x scale of 2 puts the hand, at a local x of 0.5, one unit away from the arm.
Vec3 ChainPosition(const SceneObject& o) {
  return o.Parent() ? Vec3(ChainMatrix(*o.Parent()) * Vec4(o.LocalPosition(), 1))
                    : o.LocalPosition();
}
// Rotations are multiplied by themselves and not read out of the matrix, so the arm's uneven scale
// does not enter.
Quat ChainRotation(const SceneObject& o) {
  return o.Parent() ? ChainRotation(*o.Parent()) * o.LocalRotation() : o.LocalRotation();
}

/// A chain root > arm > hand > finger with a bystander beside it; every pose has been read.
struct Rig {
  Rig() {
    root.SetLocalPosition(Vec3(1, 2, 3));
    root.SetLocalRotation(engine::AngleAxis(30, engine::kUp));
    arm.SetLocalPosition(Vec3(0, 1, 0));
    arm.SetLocalScale(Vec3(2, 1, 1));
    hand.SetLocalPosition(Vec3(0.5f, 0, 0));
    hand.SetLocalRotation(engine::AngleAxis(45, Vec3(1, 0, 0)));
    finger.SetLocalPosition(Vec3(0, 0, 0.25f));
    // Reading fills in the kept poses, so that an edit has something to make stale.
    ReadAll();
  }
  void ReadAll() {
    for (SceneObject* o : All())
      (void)o->LocalToWorld();
  }
  // The position in this list doubles as the watch key: 0 is the root, 3 the finger, 4 the
  // bystander.
  std::vector<SceneObject*> All() { return {&root, &arm, &hand, &finger, &bystander}; }

  // Has to stay the first member: the references below are initialized from it in the order of
  // declaration, each parent before its child.
  Scene scene;
  SceneObject& root = scene.CreateObject("Root");
  SceneObject& arm = scene.CreateObject("Arm", &root);
  SceneObject& hand = scene.CreateObject("Hand", &arm);
  SceneObject& finger = scene.CreateObject("Finger", &hand);
  SceneObject& bystander = scene.CreateObject("Bystander");
};

struct EditCase {
  const char* name;
  friend void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }
  std::function<void(Rig&)> edit;
  std::vector<const char*> moved;  // objects whose world pose changes
};

class WorldPoseTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(WorldPoseTest, KeptPoseFollowsEveryChangeOnTheChain) {
  Rig rig;
  std::vector<uint64_t> versions;
  // Taken before the edit, to be compared by position with the versions afterwards.
  for (SceneObject* o : rig.All())
    versions.push_back(o->WorldVersion());
  GetParam().edit(rig);
  const std::vector<SceneObject*> all = rig.All();
  for (size_t i = 0; i < all.size(); ++i) {
    const SceneObject& o = *all[i];
    SCOPED_TRACE(o.name);
    EXPECT_EQ(o.LocalToWorld(), ChainMatrix(o));
    EXPECT_EQ(o.Position(), ChainPosition(o));
    EXPECT_EQ(o.Rotation(), ChainRotation(o));
    bool moved = false;
    for (const char* name : GetParam().moved)
      moved |= o.name == name;
    // The version must change for the named objects and stay for the others, so both a missed
    // change and a needless one fail.
    EXPECT_EQ(o.WorldVersion() != versions[i], moved);
  }
}

/// The names of the objects whose keys (their index in the rig) the scene hands over.
std::vector<std::string> TakeMoved(Rig& rig) {
  std::vector<uint32_t> keys;
  rig.scene.TakeMoves(keys);
  std::vector<std::string> names;
  for (const uint32_t key : keys)
    names.push_back(rig.All().at(key)->name);
  // The order in which the scene hands over the keys is not part of the check. Duplicates survive
  // the sorting, so an object listed twice still fails the comparison.
  std::sort(names.begin(), names.end());
  return names;
}

// The physics world pushes the poses of the objects the scene lists: every object whose kept
// pose an edit makes stale is listed, once, however many edits reach it.
TEST_P(WorldPoseTest, WatchedObjectsAreListedOnceWhenTheirPoseMayHaveChanged) {
  Rig rig;
  const std::vector<SceneObject*> all = rig.All();
  for (size_t i = 0; i < all.size(); ++i)
    rig.scene.WatchMoves(*all[i], static_cast<uint32_t>(i));
  ASSERT_EQ(TakeMoved(rig).size(), all.size());  // listed as the watch starts
  GetParam().edit(rig);
  // Turned into strings, because sorting and comparing const char* would go by address.
  std::vector<std::string> expected(GetParam().moved.begin(), GetParam().moved.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(TakeMoved(rig), expected);
  // Taking the list empties it, and without a new edit nothing comes back.
  EXPECT_TRUE(TakeMoved(rig).empty());
  // An object no longer watched is taken off the list at once.
  rig.root.SetLocalPosition(Vec3(0, -1, 0));
  // The root's move has just listed the root, arm, hand and finger; ending their watches must drop
  // those entries too.
  for (SceneObject* o : all)
    rig.scene.UnwatchMoves(*o);
  EXPECT_TRUE(TakeMoved(rig).empty());
}

TEST(WorldPose, AWatchedObjectIsListedAgainAtEachMoveAfterTheListIsTaken) {
  Rig rig;
  rig.scene.WatchMoves(rig.finger, 0);
  rig.scene.WatchMoves(rig.bystander, 4);
  std::vector<uint32_t> keys;
  // Takes away the entries made when the watches started, so the loop sees only its own moves.
  rig.scene.TakeMoves(keys);
  for (int move = 1; move <= 3; ++move) {
    // The root moves; nothing reads the finger's pose in between.
    rig.root.SetLocalPosition(Vec3(static_cast<float>(move), 0, 0));
    // The vector is reused: it still holds the keys of the call before, and TakeMoves has to
    // replace them, not add to them.
    rig.scene.TakeMoves(keys);
    // Key 4 is missing because the bystander does not hang under the root.
    EXPECT_EQ(keys, std::vector<uint32_t>{0}) << "move " << move;
  }
  rig.scene.UnwatchMoves(rig.finger);
  rig.root.SetLocalPosition(Vec3(0));
  rig.scene.TakeMoves(keys);
  EXPECT_TRUE(keys.empty());
  rig.scene.UnwatchMoves(rig.bystander);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WorldPoseTest,
    ::testing::Values(EditCase{"RootMoves",
                               [](Rig& r) { r.root.SetLocalPosition(Vec3(-4, 0, 1)); },
                               {"Root", "Arm", "Hand", "Finger"}},
                      EditCase{"MiddleTurns",
                               [](Rig& r) {
                                 // The arm's scale of (2, 1, 1) does not commute with a turn about
                                 // Y, as it does with the rig's turn about X, so a wrong order of
                                 // the factors shows up here.
                                 r.hand.SetLocalRotation(engine::AngleAxis(-70, engine::kUp));
                               },
                               {"Hand", "Finger"}},
                      EditCase{"MiddleScales",
                               [](Rig& r) { r.arm.SetLocalScale(Vec3(1, 3, 0.5f)); },
                               {"Arm", "Hand", "Finger"}},
                      EditCase{"LeafMovedInWorldSpace",
                               [](Rig& r) { r.finger.SetPosition(Vec3(7, 7, 7)); },
                               {"Finger"}},
                      EditCase{"RootMovedTwiceBeforeAnyRead",
                               [](Rig& r) {
                                 // The finger is reached by all three edits, its own and the two
                                 // of the root, yet must be listed once.
                                 r.root.SetLocalPosition(Vec3(5, 0, 0));
                                 r.finger.SetLocalPosition(Vec3(0, 1, 0));
                                 r.root.SetLocalRotation(engine::AngleAxis(90, engine::kUp));
                               },
                               {"Root", "Arm", "Hand", "Finger"}},
                      EditCase{"ReadBetweenChanges",
                               [](Rig& r) {
                                 // The read that follows brings the finger's pose up to date after
                                 // this move, so the root's later move has to make it stale a
                                 // second time.
                                 r.arm.SetLocalPosition(Vec3(0, 2, 0));
                                 (void)r.finger.Position();
                                 r.root.SetLocalPosition(Vec3(0, 0, 9));
                               },
                               {"Root", "Arm", "Hand", "Finger"}},
                      EditCase{"ReparentedKeepingTheWorldPose",
                               [](Rig& r) { r.hand.SetParent(&r.bystander); },
                               // The world pose stays, but the kept one is worked out again.
                               {"Hand", "Finger"}},
                      EditCase{"ReparentedKeepingTheLocalPose",
                               [](Rig& r) { r.hand.SetParent(&r.bystander, false); },
                               {"Hand", "Finger"}},
                      EditCase{"MovedToTheTop",
                               [](Rig& r) { r.arm.SetParent(nullptr, false); },
                               {"Arm", "Hand", "Finger"}},
                      EditCase{"BystanderMoves",
                               [](Rig& r) { r.bystander.SetLocalPosition(Vec3(3, 3, 3)); },
                               {"Bystander"}},
                      EditCase{"NothingChanges", [](Rig&) {}, {}},
                      EditCase{"TheSameTransformWrittenAgain",
                               [](Rig& r) {
                                 // Writing equal values must neither change a version nor put the
                                 // object on the list.
                                 r.arm.SetLocalPosition(r.arm.LocalPosition());
                                 r.arm.SetLocalScale(r.arm.LocalScale());
                                 r.hand.SetLocalRotation(r.hand.LocalRotation());
                               },
                               {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WorldPose, AChildCreatedUnderAMovedParentStartsFromTheParentsNewPose) {
  Scene scene;
  SceneObject& parent = scene.CreateObject("Parent");
  (void)parent.Position();
  parent.SetLocalPosition(Vec3(2, 0, 0));
  // Created while the parent's kept pose is out of date: it was read before the move and not
  // since.
  SceneObject& child = scene.CreateObject("Child", &parent);
  child.SetLocalPosition(Vec3(0, 1, 0));
  EXPECT_EQ(child.Position(), Vec3(2, 1, 0));
  // The child's pose has just been read, so this move has to reach a child that joined after the
  // parent's first read.
  parent.SetLocalPosition(Vec3(0, 0, 0));
  EXPECT_EQ(child.Position(), Vec3(0, 1, 0));
}

}  // namespace
