#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/core/Random.h"
#include "engine/physics/Collision.h"
#include "game/character/Player.h"
#include "tests/fixtures/CharacterFixture.h"

namespace {

using engine::Vec3;
using State = Player::State;

// Two characters without gravity, `a` at the origin and `b` one unit ahead along +Z.
class PlayerContact : public arena::testing::CharacterFixture {
 protected:
  void SetUp() override {
    a = &Spawn(Vec3(0, 3, 0));
    b = &Spawn(Vec3(0, 3, 1));
    for (Player* p : {a, b})
      p->rb()->SetUseGravity(false);
    Step();
  }

  // A contact as `self` receives it from `other`'s collider at `part` (its root by default),
  // the normal pointing from the other side toward `self`.
  static engine::Collision ContactFrom(engine::SceneObject& part, Vec3 normal) {
    engine::Collision c;
    c.collider = part.GetComponentInChildren<engine::Collider>(true);
    c.rigidbody = part.GetComponentInParent<engine::Rigidbody>();
    c.gameObject = c.rigidbody ? &c.rigidbody->Owner() : &part;
    engine::ContactPoint point;
    point.normal = normal;
    c.contacts.push_back(point);
    return c;
  }
  static void Face(Player& p, Vec3 forward) {
    p.Owner().SetRotation(engine::LookRotation(forward));
  }
  // The first roll a seed gives.
  static int FirstRoll(uint64_t seed) {
    engine::Random::Seed(seed);
    return engine::Random::Range(0, 100);
  }

  Player* a = nullptr;
  Player* b = nullptr;
};

TEST_F(PlayerContact, KnocksTheOtherOverElevenTimesInAHundredRolls) {
  // One seed for every roll from 0 to 99.
  std::map<int, uint64_t> seedOf;
  for (uint64_t seed = 1; seedOf.size() < 100; ++seed)
    seedOf.emplace(FirstRoll(seed), seed);
  Face(*a, Vec3(0, 0, 1));
  Face(*b, Vec3(1, 0, 0));
  const engine::Collision fromB = ContactFrom(b->Owner(), Vec3(0, 0, -1));
  int hits = 0;
  for (const auto& [roll, seed] : seedOf) {
    engine::Random::Seed(seed);
    a->OnCollisionEnter(fromB);
    const bool hit = b->state() == State::Hitted;
    EXPECT_EQ(hit, roll <= 10) << "roll " << roll;
    hits += hit ? 1 : 0;
    b->Restore();
    Face(*b, Vec3(1, 0, 0));
  }
  EXPECT_EQ(hits, 11);
}

struct FacingCase {
  const char* name;
  Vec3 aForward;
  Vec3 bForward;
  bool aFallsOver;
  bool bFallsOver;
};

class Facing : public PlayerContact, public ::testing::WithParamInterface<FacingCase> {};

TEST_P(Facing, OnlyTheOneFacingTheContactMoreDirectlyKnocksTheOtherOver) {
  for (Player* p : {a, b})
    p->chanceToHitPlayer = 100;  // every roll passes
  Face(*a, GetParam().aForward);
  Face(*b, GetParam().bForward);
  // Both sides of one contact, each with its own view of the normal.
  const engine::Collision fromB = ContactFrom(b->Owner(), Vec3(0, 0, -1));
  const engine::Collision fromA = ContactFrom(a->Owner(), Vec3(0, 0, 1));
  a->OnCollisionEnter(fromB);
  b->OnCollisionEnter(fromA);
  EXPECT_EQ(a->state() == State::Hitted, GetParam().aFallsOver);
  EXPECT_EQ(b->state() == State::Hitted, GetParam().bFallsOver);
  // The one knocked over is pushed away from the other by the other's hit power.
  if (GetParam().bFallsOver) {
    EXPECT_NEAR(glm::length(b->rb()->Velocity() - Vec3(0, 0, 10)), 0, 1e-4f);
  }
  if (GetParam().aFallsOver) {
    EXPECT_NEAR(glm::length(a->rb()->Velocity() - Vec3(0, 0, -10)), 0, 1e-4f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Facing,
    ::testing::Values(FacingCase{"AFacesTheContact", Vec3(0, 0, 1), Vec3(1, 0, 0), false, true},
                      FacingCase{"AFacesAway", Vec3(0, 0, -1), Vec3(1, 0, 0), true, false},
                      FacingCase{"HeadOn", Vec3(0, 0, 1), Vec3(0, 0, -1), false, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct RollCase {
  const char* name;
  bool otherRootIsPlayer;
  bool rollDrawn;
};

class RollDrawn : public PlayerContact, public ::testing::WithParamInterface<RollCase> {};

TEST_P(RollDrawn, OnlyForAnotherCharacterAndEvenForItsLimbs) {
  a->chanceToHitPlayer = 100;
  engine::SceneObject& limb = Part(*b, "Body/Shirt");
  if (!GetParam().otherRootIsPlayer)
    b->Owner().tag = "Untagged";
  engine::Random::Seed(7);
  const int first = engine::Random::Range(0, 100);
  const int second = engine::Random::Range(0, 100);
  engine::Random::Seed(7);
  // The limb has no body of its own: the contact names the character's root, which has a
  // Player; a ragdoll limb names its own object, which has none.
  engine::Collision c = ContactFrom(limb, Vec3(0, 0, -1));
  c.gameObject = &limb;
  a->OnCollisionEnter(c);
  EXPECT_EQ(engine::Random::Range(0, 100), GetParam().rollDrawn ? second : first);
  EXPECT_EQ(b->state(), State::Wait);
}

INSTANTIATE_TEST_SUITE_P(Cases, RollDrawn,
                         ::testing::Values(RollCase{"LimbOfACharacter", true, true},
                                           RollCase{"SomethingElse", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerContact, ATestBallKnocksTheCharacterOverTowardTheOtherSide) {
  engine::SceneObject& ball = arena::builders::BuildTestBall(*scene, Vec3(2, 3, 0), Vec3(0));
  a->OnCollisionEnter(ContactFrom(ball, Vec3(-1, 0, 0)));
  EXPECT_EQ(a->state(), State::Hitted);
  EXPECT_EQ(CountLog("Hit"), 1);
  EXPECT_NEAR(glm::length(a->rb()->Velocity() - Vec3(a->hitPower, 0, 0)), 0, 1e-4f);
  // Already down: a second ball changes nothing.
  a->OnCollisionEnter(ContactFrom(ball, Vec3(1, 0, 0)));
  EXPECT_EQ(CountLog("Hit"), 1);
}

TEST_F(PlayerContact, ARealBallThrownAtTheCharacterKnocksItOver) {
  Floor();
  a->Owner().SetPosition(Vec3(0, 0.58f, -3));
  a->rb()->SetUseGravity(true);
  Step(10);
  arena::builders::BuildTestBall(*scene, Vec3(0, 0.8f, -4.5f), Vec3(0, 0, 6));
  StepSeconds(0.5);
  EXPECT_EQ(a->state(), State::Hitted);
  EXPECT_EQ(CountLog("Hit"), 1);
  EXPECT_TRUE(RagdollShown(*a));
}

}  // namespace
