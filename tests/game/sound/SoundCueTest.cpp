// Where the game raises its sound cues: templates and screens coming into being, bound calls,
// the countdown's numbers, characters knocked over and killed, charges passing close to the
// local player, and the menu's sound switch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/SoundCue.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/hazards/WeaponCharge.h"
#include "game/hud/TimerUI.h"
#include "game/match/Game.h"
#include "game/sound/CountdownSound.h"
#include "game/sound/MatchSounds.h"
#include "game/sound/SoundToggle.h"
#include "tests/fixtures/builders/HazardBuilders.h"
#include "tests/game/match/MatchFixture.h"

namespace arena::testing {
namespace {

class SoundCueTest : public SceneFixture {};

TEST_F(SoundCueTest, ACueOnEnableSoundsEachTimeItsObjectComesOn) {
  engine::SceneObject& screen = scene->CreateObject("Screen");
  // Switched off before the component is added, so nothing can sound until the cue and its flag
  // are set.
  screen.SetActive(false);
  auto* cue = screen.AddComponent<engine::SoundCue>();
  cue->cue = "win";
  cue->playOnEnable = true;
  EXPECT_EQ(audio.Raised("win"), 0);
  screen.SetActive(true);
  screen.SetActive(false);
  // Two activations give two sounds; the deactivation between them adds none.
  screen.SetActive(true);
  EXPECT_EQ(audio.Raised("win"), 2);
  // With the flag down, coming on again stays silent, so the one further sound, from 2 to 3, is
  // due to Play().
  cue->playOnEnable = false;
  screen.SetActive(false);
  screen.SetActive(true);
  cue->Play();  // as a button's bound call does
  EXPECT_EQ(audio.Raised("win"), 3);
}

TEST_F(SoundCueTest, TheCountdownSoundsEachNumberAndItsFinalWord) {
  engine::SceneObject& countdown = scene->CreateObject("Countdown");
  // Kept off while its components are added and set up, so the countdown starts when a round
  // switches it on.
  countdown.SetActive(false);
  countdown.AddComponent<engine::Text>();
  auto* timer = countdown.AddComponent<TimerUI>();
  timer->timeStep = 0.5f;
  countdown.AddComponent<CountdownSound>();
  // The second round shows that the countdown starts afresh when its object is switched on again.
  for (int round = 1; round <= 2; ++round) {
    countdown.SetActive(true);
    std::vector<std::string> heard;
    int raised = 0;
    // Each frame compares the total of both cues with the last one seen and notes the latest cue
    // when it changed. That turns counters into a sequence, so the order can be checked as well as
    // the number. The 200 frames leave time for the whole countdown and for its object to go off.
    for (int frame = 0; frame < 200; ++frame) {
      Step();
      const int now = audio.Raised("count") + audio.Raised("go");
      if (now != raised)
        heard.push_back(audio.LastRaised());
      raised = now;
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"count", "count", "count", "go"})) << round;
    EXPECT_FALSE(countdown.ActiveSelf());
  }
}

class MatchSoundsTest : public MatchFixture {
 protected:
  void SetUp() override {
    Build({1}, 30);
    // Added before the match is played in, so the component is already in the scene when play
    // begins.
    scene->CreateObject("Audio").AddComponent<MatchSounds>();
    PlayToPlaying();
    // A fatal failure in SetUp() keeps the test body from running, so the tests can use the local
    // player and the first enemy without checking them.
    ASSERT_NE(game->localPlayer(), nullptr);
    ASSERT_FALSE(game->enemies().empty());
  }
};

TEST_F(MatchSoundsTest, AKnockOverSoundsOnceAndTheLocalPlayersHasItsOwnCue) {
  Player& enemy = *game->enemies()[0];
  enemy.Hit(engine::Vec3(1, 0, 0));
  // Several frames pass after the hit, so a cue repeated while the character lies down would push
  // the count above one.
  Step(3);
  EXPECT_EQ(audio.Raised("hit"), 1);
  EXPECT_EQ(audio.Raised("hit_you"), 0);
  game->localPlayer()->Hit(engine::Vec3(1, 0, 0));
  Step(3);
  EXPECT_EQ(audio.Raised("hit"), 1);
  EXPECT_EQ(audio.Raised("hit_you"), 1);
}

TEST_F(MatchSoundsTest, ADeathSoundsAtOnceAndTheLocalPlayersHasItsOwnCue) {
  // No step follows the kill, so the cue must be raised within the call itself.
  game->enemies()[1]->Kill();
  EXPECT_EQ(audio.Raised("death"), 1);
  game->localPlayer()->Kill();
  EXPECT_EQ(audio.Raised("death_you"), 1);
  // The local player's death uses its own cue in place of the common one, whose count stays at 1.
  EXPECT_EQ(audio.Raised("death"), 1);
}

TEST_F(MatchSoundsTest, AChargeThatPassesCloseSoundsOnceItHasGoneBy) {
  const engine::Vec3 at = game->localPlayer()->Owner().Position();
  // One passes a metre in front of the player, one three metres away, one flies away from it.
  builders::BuildFlyingCharge(*scene, at + engine::Vec3(-4, 0, 1), engine::Vec3(1, 0, 0), 8);
  builders::BuildFlyingCharge(*scene, at + engine::Vec3(-4, 0, 3), engine::Vec3(1, 0, 0), 8);
  builders::BuildFlyingCharge(*scene, at + engine::Vec3(0, 0, 1.2f), engine::Vec3(0, 0, 1), 8);
  StepSeconds(0.4);
  EXPECT_EQ(audio.Raised("whoosh"), 0);  // still on its way in
  StepSeconds(0.4);
  EXPECT_EQ(audio.Raised("whoosh"), 1);
  // A further second shows that the near charge is not counted again and that the other two never
  // sound.
  StepSeconds(1);
  EXPECT_EQ(audio.Raised("whoosh"), 1);
}

TEST_F(SoundCueTest, TheSoundSwitchMutesAndShowsIt) {
  engine::SceneObject& button = scene->CreateObject("Sound Toggle");
  auto* icon = button.AddComponent<engine::Image>();
  auto* toggle = button.AddComponent<SoundToggle>();
  toggle->icon = icon;
  toggle->onSprite = std::make_shared<engine::Texture>();
  toggle->offSprite = std::make_shared<engine::Texture>();
  // Switching the button off and on makes the component show the current state, now that its icon
  // and both sprites are set.
  button.SetActive(false);
  button.SetActive(true);
  EXPECT_EQ(icon->sprite, toggle->onSprite);

  toggle->Toggle();
  EXPECT_TRUE(audio.Muted());
  EXPECT_EQ(icon->sprite, toggle->offSprite);
  EXPECT_EQ(settings.GetInt(engine::Audio::kMutedKey), 1);
  // The sound is muted before the tap is raised, so the tap that switches it off is not counted.
  EXPECT_EQ(audio.Raised("tap"), 0);

  toggle->Toggle();
  EXPECT_FALSE(audio.Muted());
  EXPECT_EQ(icon->sprite, toggle->onSprite);
  EXPECT_EQ(audio.Raised("tap"), 1);  // heard, now that the sound is back
  // The setting is kept apart from the progress.
  EXPECT_TRUE(prefs.Values().empty());
}

}  // namespace
}  // namespace arena::testing
