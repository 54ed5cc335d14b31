#include <gtest/gtest.h>

#include "game/character/Player.h"
#include "game/hud/HitFeedback.h"
#include "tests/game/match/MatchFixture.h"

namespace {

using engine::Vec3;

// A match on its way, the local player on the arena, and the feedback over the match's camera.
class HitFeedbackTest : public arena::testing::MatchFixture {
 protected:
  void SetUp() override {
    Build();
    PlayToPlaying();
    camera = match.camera->Owner().GetComponent<engine::Camera>();
    engine::SceneObject& flash = scene->CreateObject("Hit Flash", &match.canvas->Owner());
    image = flash.AddComponent<engine::Image>();
    image->SetEnabled(false);
    feedback = flash.AddComponent<HitFeedback>();
    feedback->flash_img = image;
    feedback->_cam = camera;
    Step();
    ASSERT_NE(game->localPlayer(), nullptr);
    cameraAt = camera->Owner().Position();
  }

  // The largest view offset and flash seen over `seconds`, and whether both end at rest.
  struct Seen {
    float shake = 0;
    float flash = 0;
    engine::Color flashColor{0, 0, 0, 0};
  };
  Seen Watch(float seconds) {
    Seen seen;
    for (int i = 0; i < static_cast<int>(seconds / dt); ++i) {
      Step();
      seen.shake = std::max(seen.shake, glm::length(camera->viewOffset));
      if (image->Enabled() && image->color.a > seen.flash) {
        seen.flash = image->color.a;
        seen.flashColor = image->color;
      }
      // The view shakes; the camera itself stays where the match put it.
      EXPECT_EQ(camera->Owner().Position(), cameraAt);
    }
    return seen;
  }

  engine::Camera* camera = nullptr;
  engine::Image* image = nullptr;
  HitFeedback* feedback = nullptr;
  Vec3 cameraAt{0};
};

TEST_F(HitFeedbackTest, QuietWhileNothingHappensToTheLocalPlayer) {
  Player* enemy = game->enemies().front().Get();
  enemy->Hit(Vec3(0, 0, 1));
  enemy->Kill();
  const Seen seen = Watch(0.5f);
  EXPECT_EQ(seen.shake, 0);
  EXPECT_EQ(seen.flash, 0);
  EXPECT_FALSE(image->Enabled());
}

struct BlowCase {
  const char* name;
  bool kill;
};

class Blow : public HitFeedbackTest, public ::testing::WithParamInterface<BlowCase> {};

TEST_P(Blow, FlashesAndShakesTheViewThenComesToRest) {
  Player& local = *game->localPlayer();
  if (GetParam().kill) {
    local.Kill();
  } else {
    local.Hit(Vec3(0, 0, 1));
    ASSERT_EQ(local.state(), Player::State::Hitted);
  }
  const engine::Color wanted =
      GetParam().kill ? feedback->killedFlashColor : feedback->knockedFlashColor;
  const float strength = GetParam().kill ? feedback->killedShake : feedback->knockedShake;
  const Seen seen = Watch(feedback->shakeTime + 2 * dt);
  EXPECT_GT(seen.shake, strength * 0.5f);
  EXPECT_LE(seen.shake, strength);
  EXPECT_GT(seen.flash, wanted.a * 0.8f);
  EXPECT_LE(seen.flash, wanted.a);
  EXPECT_EQ(seen.flashColor.r, wanted.r);
  EXPECT_EQ(seen.flashColor.g, wanted.g);
  // At rest: no offset at all, the flash switched off.
  EXPECT_EQ(camera->viewOffset, Vec3(0));
  EXPECT_FALSE(image->Enabled());
  // The same state going on is no new blow.
  const Seen after = Watch(0.3f);
  EXPECT_EQ(after.shake, 0);
  EXPECT_EQ(after.flash, 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Blow,
                         ::testing::Values(BlowCase{"KnockedOver", false},
                                           BlowCase{"Killed", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
