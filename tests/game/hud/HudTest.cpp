/*
 * Checks the countdown text and the frame-rate text by stepping a scene and reading engine::Text
 * afterwards. The countdown cases share one body that records the frame of every text change, so a
 * case is a table of frames and strings. The frame-rate tests build their own engine::Scene
 * because they choose the duration of each frame themselves. Their numbers follow a running
 * average that starts at 0 and moves a tenth of the way to the new duration every frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "game/hud/FPSshower.h"
#include "game/hud/TimerUI.h"
#include "tests/fixtures/SceneFixture.h"

namespace {

using Changes = std::vector<std::pair<int, std::string>>;  // (frame, text shown from then)

struct CountdownCase {
  const char* name;
  float time;
  float timeStep;
  bool disableOnEnd;
  Changes expected;
  int hiddenAtFrame;  // -1: stays visible
};

class Countdown : public arena::testing::SceneFixture,
                  public ::testing::WithParamInterface<CountdownCase> {};

TEST_P(Countdown, ShowsEachCountForItsStepThenTheFinalText) {
  const CountdownCase& c = GetParam();
  engine::SceneObject& o = scene->CreateObject("timer");
  // Kept inactive until the fields are set, since activation starts the countdown and writes the
  // first text at once.
  o.SetActive(false);
  auto* text = o.AddComponent<engine::Text>();
  auto* timer = o.AddComponent<TimerUI>();
  timer->time = c.time;
  timer->timeStep = c.timeStep;
  timer->disableOnEnd = c.disableOnEnd;
  o.SetActive(true);
  Changes seen{{0, text->text}};
  int hiddenAt = -1;
  for (int frame = 1; frame <= 300; ++frame) {
    Step();
    if (text->text != seen.back().second)
      seen.emplace_back(frame, text->text);
    if (hiddenAt < 0 && !o.ActiveSelf())
      hiddenAt = frame;
  }
  EXPECT_EQ(seen, c.expected);
  EXPECT_EQ(hiddenAt, c.hiddenAtFrame);
  EXPECT_FALSE(timer->isStarted());
  // A finished timer has its full starting time back, the fraction of 2.5 included.
  EXPECT_EQ(timer->timeLeft(), c.time);
}

// The final text stays for 60 frames whatever the timeStep: 180 to 240 by default, 90 to 150 with
// half-second steps. A start of 2.5 passes through 1.5 and 0.5, shown as 1 and 0, so it needs
// three steps to reach GO.
INSTANTIATE_TEST_SUITE_P(
    Cases, Countdown,
    ::testing::Values(
        CountdownCase{"Default", 3, 1, true, {{0, "3"}, {60, "2"}, {120, "1"}, {180, "GO"}}, 240},
        CountdownCase{"FractionalStartIsTruncated",
                      2.5f,
                      1,
                      true,
                      {{0, "2"}, {60, "1"}, {120, "0"}, {180, "GO"}},
                      240},
        CountdownCase{
            "HalfSecondSteps", 3, 0.5f, true, {{0, "3"}, {30, "2"}, {60, "1"}, {90, "GO"}}, 150},
        CountdownCase{"NothingToCount", 0, 1, true, {{0, "GO"}}, 60},
        CountdownCase{
            "KeepsTheFinalTextWhenNotHiding", 2, 1, false, {{0, "2"}, {60, "1"}, {120, "GO"}}, -1}),
    [](const auto& info) { return std::string(info.param.name); });

using Timer = arena::testing::SceneFixture;

TEST_F(Timer, StartWhileRunningDoesNothingAndAFinishedTimerRestarts) {
  engine::SceneObject& o = scene->CreateObject("timer");
  auto* text = o.AddComponent<engine::Text>();
  auto* timer = o.AddComponent<TimerUI>();
  timer->disableOnEnd = false;
  Step(30);
  timer->StartTimer();  // already running: no second countdown
  Step(300);
  EXPECT_EQ(text->text, "GO");
  EXPECT_FALSE(timer->isStarted());
  timer->StartTimer();
  EXPECT_EQ(text->text, "3");
  EXPECT_TRUE(timer->isStarted());
}

TEST(FrameRate, SettlesAtSixtyOneAtASteadySixtiethOfASecond) {
  engine::Scene scene;
  engine::SceneObject& o = scene.CreateObject("fps");
  auto* text = o.AddComponent<engine::Text>();
  o.AddComponent<FPSshower>();
  std::vector<std::string> readings;
  for (int i = 0; i < 60; ++i) {
    scene.Step(1.0f / 60.0f);
    readings.push_back(text->text);
  }
  // The first frame moves the average from 0 to a tenth of 1/60 s, which reads as 600.
  EXPECT_EQ(readings[0], "FPS 600");
  EXPECT_NE(readings[38], "FPS 61");
  // After n frames the rate is 60 / (1 - 0.9^n). That is just above 61 at frame 39 and about 60.9
  // at frame 40, index 39 here; it then nears 60 from above, so the ceiling stays 61.
  for (int i = 39; i < 60; ++i)
    EXPECT_EQ(readings[i], "FPS 61") << "frame " << i + 1;
}

TEST(FrameRate, TheTextFollowsEveryChangeOfTheRate) {
  engine::Scene scene;
  engine::SceneObject& o = scene.CreateObject("fps");
  auto* first = o.AddComponent<engine::Text>();
  auto* second = scene.CreateObject("other").AddComponent<engine::Text>();
  auto* fps = o.AddComponent<FPSshower>();
  // Steady runs, a jump, a return, and a text swapped in while the rate holds still.
  const struct {
    int frames;
    float dt;
    bool swapText;
  } kRuns[] = {{45, 1.0f / 60, false},
               {30, 1.0f / 20, false},
               {10, 1.0f / 20, true},
               {60, 1.0f / 60, false},
               {3, 0.5f, false}};
  float average = 0;
  int frame = 0;
  std::string lastOnFirst;
  for (const auto& run : kRuns) {
    if (run.swapText) {
      lastOnFirst = first->text;
      // The rate reads 21 before and after the swap, so comparing only the number with the last
      // one written would leave the new text empty.
      fps->fps_txt = second;
    }
    for (int i = 0; i < run.frames; ++i) {
      scene.Step(run.dt);
      ++frame;
      // The same float steps as the component are needed, as the texts are compared exactly.
      average += (run.dt - average) * 0.1f;
      char expected[32];
      std::snprintf(expected, sizeof expected, "FPS %.0f",
                    static_cast<double>(std::ceil(1.0f / average)));
      EXPECT_EQ(fps->fps_txt->text, expected) << "frame " << frame;
    }
  }
  EXPECT_EQ(first->text, lastOnFirst) << "the text swapped out is left as it was";
}

TEST(FrameRate, ATinyFrameDurationShowsItsWholeCeiling) {
  engine::Scene scene;
  engine::SceneObject& o = scene.CreateObject("fps");
  auto* text = o.AddComponent<engine::Text>();
  o.AddComponent<FPSshower>();
  // The rate of frames of 1e-30 s is far beyond any integer type; the text keeps every digit.
  scene.Step(1e-30f);
  const std::string& shown = text->text;
  ASSERT_EQ(shown.rfind("FPS ", 0), 0u) << shown;
  const std::string digits = shown.substr(4);
  ASSERT_FALSE(digits.empty());
  EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << shown;
  EXPECT_NEAR(std::stod(digits) / 1e31, 1.0, 1e-6) << shown;
}

TEST(FrameRate, WithoutATextDoesNothing) {
  engine::Scene scene;
  auto* fps = scene.CreateObject("fps").AddComponent<FPSshower>();
  scene.Step(1.0f / 60.0f);
  // Without a text the average is not advanced either.
  EXPECT_EQ(fps->deltaTime, 0.0f);
}

}  // namespace
