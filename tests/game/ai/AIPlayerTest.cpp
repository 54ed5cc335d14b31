#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "game/ai/AI_Player.h"
#include "game/character/Player.h"
#include "game/hazards/WeaponCharge.h"
#include "game/match/Game.h"
#include "tests/fixtures/SceneFixture.h"
#include "tests/fixtures/builders/HazardBuilders.h"
#include "tests/fixtures/builders/MatchBuilder.h"

namespace {

using engine::Vec3;

// Opens the protected parts of the AI to the tests.
class OpenAI : public AI_Player {
 public:
  using AI_Player::_allBullets;
  using AI_Player::_dangerBullets;
  using AI_Player::_trigger;
  using AI_Player::isDangerBullet;
};

// A match controller (for the delayed dodge), and a stand-in enemy at the origin with its AI.
// The default patrol here never walks, so every Move the enemy receives is a dodge.
class AIPlayerTest : public arena::testing::SceneFixture {
 protected:
  // A frame of 1/64 s is an exact binary fraction, so a timer of 0.5 s takes exactly 32
  // subtractions to reach zero and the tests can count frames and compare floats for equality. The
  // AI's target is the character it steers, not one it hunts, which is why the tests read the
  // dodge from the enemy itself.
  AIPlayerTest() {
    dt = 1.0f / 64;
    Game::DiscardPlayerProgress();
    arena::builders::AddMatchTemplates(*content);
    match = arena::builders::BuildMatchScene(*scene, Assets(),
                                             arena::builders::MakeCatalogue(Assets(), {1}, 60));
    Step();  // the controller's start-up, before the AI draws anything
    tuning = std::make_shared<AISettings_Player>();
    tuning->patrolTimeMin = tuning->patrolTimeMax = 0;
    enemy = &arena::builders::BuildStandInCharacter(*scene, Vec3(0), "Enemy");
    ai = enemy->Owner().AddComponent<OpenAI>();
    ai->target = enemy;
  }
  // The launch event is static and outlives the fixture, so it is emptied after the scene has
  // gone; a listener left in it would carry over into the next test.
  ~AIPlayerTest() override {
    scene.reset();
    WeaponCharge::OnLaunchBullet.Clear();
  }

  // Initialises the AI and runs one frame, so the detection sphere has its radius.
  void Ready() {
    ai->Initialize(tuning);
    Step();
  }

  // The ten seconds before self-destruction are 640 frames, more than these tests run, so a charge
  // does not vanish on its own in the middle of one.
  WeaponCharge& Launch(Vec3 position, Vec3 direction, float speed = 5) {
    WeaponCharge& c = arena::builders::BuildFlyingCharge(*scene, position, direction, speed);
    c.autoDestroyDelay = 10;
    return c;
  }

  // A seed whose first integer draw in [0, 2) is `side`.
  static uint64_t SeedForSide(int side) {
    // Tries seeds from 1 upward on a generator of its own, which leaves the global random state
    // alone.
    for (uint64_t seed = 1;; ++seed) {
      engine::RandomGenerator probe(seed);
      if (probe.Range(0, 2) == side)
        return seed;
    }
  }

  arena::builders::MatchScene match;
  std::shared_ptr<AISettings_Player> tuning;
  // Both pointers refer to objects the scene owns and dangle once it is reset.
  Player* enemy = nullptr;
  OpenAI* ai = nullptr;
};

// The radius and delay are exact binary fractions, so they can be compared with plain equality.
// The AI is disabled first to show that initialising it switches it on again.
TEST_F(AIPlayerTest, CreatesItsDetectionSphereOnATaggedChildAndSizesItOnInitialize) {
  ASSERT_TRUE(ai->_trigger);
  const engine::SceneObject& sensor = ai->_trigger->Owner();
  EXPECT_EQ(sensor.name, "_aiTrigger");
  EXPECT_EQ(sensor.tag, "AI_trigger");
  EXPECT_EQ(sensor.Parent(), &enemy->Owner());
  EXPECT_EQ(sensor.LocalPosition(), Vec3(0));
  EXPECT_TRUE(ai->_trigger->IsTrigger());
  tuning->detectionRadius = 1.75f;
  tuning->stopDodgeDelay = 0.25f;
  ai->SetEnabled(false);
  ai->Initialize(tuning);
  EXPECT_EQ(ai->_trigger->Radius(), 1.75f);
  EXPECT_EQ(ai->stopDodgeTimeLeft(), 0.25f);
  EXPECT_TRUE(ai->Enabled());
  EXPECT_EQ(ai->state(), AI_Player::State::Wait);

  // Removing the AI removes its sensor.
  engine::Ref<engine::SceneObject> sensorRef = &ai->_trigger->Owner();
  // The sensor and the component go during the next step, so the weak reference is tested only
  // after it.
  scene->Destroy(*ai);
  Step();
  EXPECT_FALSE(sensorRef);
  EXPECT_FALSE(enemy->Owner().IsDestroying());
}

struct DangerCase {
  const char* name;
  Vec3 position;
  Vec3 direction;
  bool wall;  // a wall stands between the charge and the enemy
  bool dangerous;
};

// Each case gets a fresh fixture, with the enemy at the origin and the charge's position and
// direction as given.
class AIDanger : public AIPlayerTest, public ::testing::WithParamInterface<DangerCase> {};

TEST_P(AIDanger, IsAPathCrossingTheDetectionSphereWithinTwiceItsDistance) {
  // The wall is centred at x = 2.5, across the straight path from the charge at x = 5 to the
  // enemy. The case still expects danger: a wall does not hide a charge.
  if (GetParam().wall) {
    engine::SceneObject& wall = scene->CreateObject("Wall");
    wall.SetPosition(Vec3(2.5f, 0, 0));
    wall.AddComponent<engine::BoxCollider>()->SetSize(Vec3(0.2f, 3, 3));
  }
  Ready();
  WeaponCharge& charge = Launch(GetParam().position, GetParam().direction);
  EXPECT_EQ(ai->isDangerBullet(charge), GetParam().dangerous);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AIDanger,
    ::testing::Values(DangerCase{"FlyingAway", Vec3(5, 0, 0), Vec3(1, 0, 0), false, false},
                      DangerCase{"PassingBeside", Vec3(5, 0, 1.5f), Vec3(-1, 0, 0), false, false},
                      DangerCase{"Crossing", Vec3(5, 0, 0.5f), Vec3(-1, 0, 0), false, true},
                      DangerCase{"CrossingSlantwise", Vec3(4, 0, 4), Vec3(-1, 0, -1), false, true},
                      DangerCase{"ShortDirectionStillReaches", Vec3(6, 0, 0), Vec3(-0.1f, 0, 0),
                                 false, true},
                      DangerCase{"ZeroDirection", Vec3(0.5f, 0, 0), Vec3(0), false, false},
                      DangerCase{"BehindAWall", Vec3(5, 0, 0), Vec3(-1, 0, 0), true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The other character stands at x = 3 with a detection sphere of its own, between the charge at x
// = 6 and the enemy. A search that stopped at the first sphere it met would miss the danger.
TEST_F(AIPlayerTest, AnotherCharactersSphereInTheWayDoesNotHideTheDanger) {
  Player& other = arena::builders::BuildStandInCharacter(*scene, Vec3(3, 0, 0), "Other");
  other.Owner().AddComponent<OpenAI>()->Initialize(tuning);
  Ready();
  WeaponCharge& charge = Launch(Vec3(6, 0, 0), Vec3(-1, 0, 0));
  EXPECT_TRUE(ai->isDangerBullet(charge));
}

class AIDodgeSide : public AIPlayerTest, public ::testing::WithParamInterface<int> {};

TEST_P(AIDodgeSide, TurnsAwayFromTheChargeByTheDrawnAngleToTheDrawnSide) {
  const int side = GetParam();
  Ready();
  Launch(Vec3(4, 0, 3), Vec3(-4, 0, -3));
  const uint64_t seed = SeedForSide(side);
  // Seeding comes after the set-up and right before the step, so the draws made while preparing do
  // not shift the ones predicted here.
  engine::Random::Seed(seed);
  engine::RandomGenerator draws(seed);
  // Throws away the side draw, already known from the seed, to bring this generator to the angle
  // draw.
  draws.Range(0, 2);
  const float magnitude = draws.Range(tuning->dodgeAngleMin, tuning->dodgeAngleMax);
  Step();  // the charge's first frame: launch, danger, dodge

  EXPECT_EQ(ai->state(), AI_Player::State::Dodge);
  EXPECT_EQ(match.game->stats.dodges, 1);
  // The charge's direction (-4, 0, -3) has length 5, which normalises to (-0.8, 0, -0.6): away
  // from the charge is the way it flies.
  const Vec3 away(-0.8f, 0, -0.6f);
  const float angle = side == 1 ? magnitude : -magnitude;
  // The magnitude is drawn from the settings and would follow a change there, so the bounds pin
  // the default angles themselves.
  EXPECT_GE(magnitude, 60);
  EXPECT_LE(magnitude, 100);
  const Vec3 expected = engine::AngleAxis(angle, engine::kUp) * away;
  EXPECT_NEAR(glm::length(ai->dodgeDir() - expected), 0, 1e-5f);
  // A positive turn about +Y takes +Z toward +X: the sign shows in the cross product.
  EXPECT_EQ(glm::cross(away, ai->dodgeDir()).y > 0, side == 1);
}

INSTANTIATE_TEST_SUITE_P(Sides, AIDodgeSide, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 1 ? "Plus" : "Minus"; });

// The character still waits in the launch frame and the one after it, and moves in the third,
// while the AI itself is dodging from the first.
TEST_F(AIPlayerTest, TheDodgeReachesTheCharacterTwoFramesAfterTheLaunch) {
  Ready();
  ASSERT_EQ(enemy->state(), Player::State::Wait);
  Launch(Vec3(5, 0, 0), Vec3(-1, 0, 0));
  std::vector<Player::State> states;
  for (int i = 0; i < 3; ++i) {
    Step();
    states.push_back(enemy->state());
  }
  EXPECT_EQ(states, (std::vector<Player::State>{Player::State::Wait, Player::State::Wait,
                                                Player::State::Moving}));
  EXPECT_EQ(enemy->newMoveDirection(), ai->dodgeDir());
}

// At speed 0.5 a charge covers only about 0.05 units in six frames, so the first is still a danger
// when the second arrives and both are listed.
TEST_F(AIPlayerTest, ASecondDangerousLaunchReaimsTheDodge) {
  Ready();
  Launch(Vec3(5, 0, 0), Vec3(-1, 0, 0), 0.5f);
  Step(3);
  const Vec3 first = ai->dodgeDir();
  ASSERT_EQ(enemy->newMoveDirection(), first);
  // From the other side: away from it now points the opposite way.
  Launch(Vec3(-5, 0, 0), Vec3(1, 0, 0), 0.5f);
  Step(3);
  EXPECT_EQ(match.game->stats.dodges, 2);
  EXPECT_EQ(ai->_dangerBullets.size(), 2u);
  // Angles are measured from the direction straight away from each charge, and have no sign, so
  // either side passes. The small tolerance absorbs rounding at the ends of the range.
  const float firstTurn = engine::AngleDegrees(Vec3(-1, 0, 0), first);
  const float secondTurn = engine::AngleDegrees(Vec3(1, 0, 0), ai->dodgeDir());
  EXPECT_TRUE(firstTurn >= 60 - 1e-3f && firstTurn <= 100 + 1e-3f) << firstTurn;
  EXPECT_TRUE(secondTurn >= 60 - 1e-3f && secondTurn <= 100 + 1e-3f) << secondTurn;
  EXPECT_NE(ai->dodgeDir(), first);
  EXPECT_EQ(enemy->newMoveDirection(), ai->dodgeDir());
  EXPECT_EQ(ai->state(), AI_Player::State::Dodge);
}

// The charge flies past sideways. It is still kept in the list of all bullets, and only the danger
// list stays empty.
TEST_F(AIPlayerTest, ALaunchThatIsNoDangerLeavesTheAIAlone) {
  Ready();
  WeaponCharge& charge = Launch(Vec3(5, 0, 0), Vec3(0, 0, 1));
  Step(3);
  EXPECT_EQ(ai->state(), AI_Player::State::Patrol);
  EXPECT_EQ(match.game->stats.dodges, 0);
  ASSERT_EQ(ai->_allBullets.size(), 1u);
  EXPECT_EQ(ai->_allBullets.front().Get(), &charge);
  EXPECT_TRUE(ai->_dangerBullets.empty());
}

struct StopCase {
  const char* name;
  int launchFrame;      // the charge's first frame, counted from the AI's first
  int lastDangerFrame;  // the charge goes at the end of this frame
  int stopFrame;        // the frame whose tick ends the dodge
};

class AIStopDodge : public AIPlayerTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(AIStopDodge, EndsAtTheFirstTickWithoutDangerOnceTheTimerHasRunOut) {
  // The check runs every 0.5 s (32 frames): its timer is reloaded in the ticks of frames 33,
  // 65, ... while there is no danger, and runs on below zero while there is.
  ai->Initialize(tuning);
  engine::Ref<engine::SceneObject> charge;
  std::vector<AI_Player::State> states;
  for (int frame = 1; frame <= 70; ++frame) {
    // Launching before the step makes this frame the charge's first; destroying it before the step
    // likewise lets it go at the end of that frame.
    if (frame == GetParam().launchFrame)
      charge = &Launch(Vec3(6, 0, 0), Vec3(-1, 0, 0), 0.5f).Owner();
    if (frame == GetParam().lastDangerFrame)
      scene->Destroy(*charge);
    Step();
    states.push_back(ai->state());
    if (frame == GetParam().stopFrame) {
      EXPECT_EQ(enemy->state(), Player::State::Wait);  // stopped
      // The timer is reloaded and then reduced in the same tick, so one frame is already missing
      // from it.
      EXPECT_EQ(ai->stopDodgeTimeLeft(), tuning->stopDodgeDelay - dt);
    }
  }
  for (int frame = GetParam().launchFrame; frame < GetParam().stopFrame; ++frame)
    EXPECT_EQ(states[frame - 1], AI_Player::State::Dodge) << frame;
  // Waiting again, and patrolling from the same tick.
  EXPECT_EQ(states[GetParam().stopFrame - 1], AI_Player::State::Patrol);
  EXPECT_TRUE(ai->_allBullets.empty());  // the destroyed charge is no longer scanned
}

// In the first case the timer passes zero while the charge of frames 10 to 50 is a danger, so the
// dodge ends at the next tick, 51. In the second the timer is reloaded in frame 33 and the danger
// is gone after 37, yet the dodge lasts until the timer runs out 32 frames later, in 65.
INSTANTIATE_TEST_SUITE_P(Cases, AIStopDodge,
                         ::testing::Values(StopCase{"TimerRanOutDuringTheDanger", 10, 50, 51},
                                           StopCase{"TimerStillRunning", 34, 37, 65}),
                         [](const auto& info) { return std::string(info.param.name); });

struct PatrolCase {
  const char* name;
  float walkMin, walkMax, pauseMin, pauseMax;
};

class AIPatrol : public AIPlayerTest, public ::testing::WithParamInterface<PatrolCase> {};

TEST_P(AIPatrol, WalksADrawnDirectionThenPausesThenStartsAFreshPatrol) {
  const PatrolCase& c = GetParam();
  tuning->patrolTimeMin = c.walkMin;
  tuning->patrolTimeMax = c.walkMax;
  tuning->changePatrolDirTimeMin = c.pauseMin;
  tuning->changePatrolDirTimeMax = c.pauseMax;
  ai->Initialize(tuning);
  // The draws of a patrol, in order: x, z, walk time, pause time.
  engine::RandomGenerator draws = engine::Random::Source();
  const auto drawPatrol = [&](Vec3& dir, int& walkFrames, int& pauseFrames) {
    // Drawn in separate statements because C++ leaves the order of evaluating function arguments
    // open, and swapping x and z would change the direction.
    const float x = draws.Range(-1.0f, 1.0f);
    const float z = draws.Range(-1.0f, 1.0f);
    dir = engine::SafeNormalize(Vec3(x, 0, z));
    walkFrames = 0;
    // Counts frames by the same repeated subtraction a timer does, rather than dividing, so
    // rounding falls the same way. A draw of 0.25 gives 16 frames and a draw of 0 gives none; the
    // draw is made even for an empty range, to keep the sequence in step.
    for (float t = draws.Range(c.walkMin, c.walkMax); t > 0; t -= dt)
      ++walkFrames;
    pauseFrames = 0;
    for (float t = draws.Range(c.pauseMin, c.pauseMax); t > 0; t -= dt)
      ++pauseFrames;
  };
  Vec3 dir;
  int walk = 0;
  int pause = 0;
  drawPatrol(dir, walk, pause);

  // Frames 1..walk move the character, the next one stops it; the pause ends a frame after
  // its last subtraction, and the tick after that begins the next patrol.
  for (int frame = 1; frame <= walk; ++frame) {
    Step();
    ASSERT_EQ(enemy->state(), Player::State::Moving) << frame;
    ASSERT_EQ(enemy->newMoveDirection(), dir);
    ASSERT_EQ(ai->state(), AI_Player::State::Patrol);
  }
  // With no pause this loop is skipped, and the step below both stops the character and ends the
  // patrol.
  for (int frame = walk + 1; frame <= walk + pause; ++frame) {
    Step();
    ASSERT_EQ(enemy->state(), Player::State::Wait) << frame;
    ASSERT_EQ(ai->state(), AI_Player::State::Patrol) << frame;
  }
  Step();
  EXPECT_EQ(ai->state(), AI_Player::State::Wait);
  // Continues the same sequence, so an extra or missing draw in the first patrol shows up as a
  // wrong direction here.
  drawPatrol(dir, walk, pause);
  Step();
  EXPECT_EQ(ai->state(), AI_Player::State::Patrol);
  // Without a walk the character receives no direction to compare.
  if (walk > 0) {
    EXPECT_EQ(enemy->newMoveDirection(), dir);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, AIPatrol,
                         ::testing::Values(PatrolCase{"Defaults", 0, 2, 3, 7},
                                           PatrolCase{"NoWalk", 0, 0, 0.5f, 1},
                                           PatrolCase{"NoPause", 0.25f, 0.5f, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct SelfDisableCase {
  const char* name;
  bool killTarget;
  bool dropSettings;
};

class AISelfDisable : public AIPlayerTest, public ::testing::WithParamInterface<SelfDisableCase> {};

// A slow charge first puts the AI in a dodge with one listed danger, so that clearing the danger
// list can be seen. Switching off empties that list but leaves the list of all bullets and the
// state untouched.
TEST_P(AISelfDisable, WithoutSettingsOrALivingTargetTheAISwitchesItselfOff) {
  Ready();
  Launch(Vec3(5, 0, 0), Vec3(-1, 0, 0), 0.5f);
  Step();
  ASSERT_EQ(ai->_dangerBullets.size(), 1u);
  if (GetParam().killTarget)
    enemy->Kill();
  if (GetParam().dropSettings)
    ai->settings = nullptr;
  Step();
  EXPECT_FALSE(ai->Enabled());
  EXPECT_TRUE(ai->_dangerBullets.empty());
  EXPECT_EQ(ai->_allBullets.size(), 1u);
  EXPECT_EQ(ai->state(), AI_Player::State::Dodge);  // left as it was
  // Switched off, it no longer hears launches.
  Launch(Vec3(-5, 0, 0), Vec3(1, 0, 0));
  Step();
  EXPECT_EQ(ai->_allBullets.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, AISelfDisable,
                         ::testing::Values(SelfDisableCase{"DeadTarget", true, false},
                                           SelfDisableCase{"NoSettings", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AIPlayerTest, TheRosterGivesEveryEnemyItsOwnRunningAIAndSwitchesThemTogether) {
  Game& game = *match.game;
  // Set before the respawn, so that the enemies created by it get these settings.
  game.enemyAI = tuning;
  game.RespawnPlayers();
  ASSERT_EQ(game.enemies().size(), 3u);
  // Looks the components up afresh at each call, so every check sees what the enemies hold at that
  // moment.
  const auto ais = [&game] {
    std::vector<AI_Player*> out;
    for (const engine::Ref<Player>& e : game.enemies())
      out.push_back(e->Owner().GetComponent<AI_Player>());
    return out;
  };
  for (size_t i = 0; i < 3; ++i) {
    AI_Player* own = ais()[i];
    ASSERT_NE(own, nullptr) << i;
    EXPECT_TRUE(own->Enabled());
    EXPECT_EQ(own->settings, tuning);
    // Each AI must steer its own character; a shared or shifted target would pass the checks
    // above.
    EXPECT_EQ(own->target.Get(), game.enemies()[i].Get());
  }
  EXPECT_EQ(game.localPlayer()->Owner().GetComponent<AI_Player>(), nullptr);
  game.StopAI();
  for (AI_Player* own : ais())
    EXPECT_FALSE(own->Enabled());
  game.StartAI();
  for (AI_Player* own : ais())
    EXPECT_TRUE(own->Enabled());
}

}  // namespace
