/*
 * Feeds a TouchInput raw finger events in window points and checks the touches it hands out, frame
 * by frame, on the 1080 x 1920 reference screen. NextFrame both reports the state gathered since
 * the last frame and moves it on, so the order of event calls and frame checks is the substance of
 * a test. Between them the tests cover borders and insets, the phases of one finger, the numbering
 * of several, and the ways a touch can end: lifted, cancelled, or lost with the focus.
 */
#include "engine/input/TouchInput.h"

#include <gtest/gtest.h>

namespace {

using engine::FingerKey;
using engine::Touch;
using engine::TouchInput;
using engine::TouchPhase;
using engine::Vec2;

constexpr FingerKey kMouse{-1, 0};
// Thumb and index share the first value, so the whole key has to be compared to tell them apart.
constexpr FingerKey kThumb{7, 1};
constexpr FingerKey kIndex{7, 2};

// A portrait window of half the reference size: window points are reference pixels / 2, with y
// counted from the top.
TouchInput HalfSizeWindow() {
  TouchInput input;
  // Here (x, y) becomes (2x, 2(960 - y)): a press at (100, 900) is expected at (200, 120).
  input.SetWindowSize(Vec2(540, 960));
  return input;
}

struct Expected {
  int fingerId;
  TouchPhase phase;
  Vec2 position;
};

// Takes one frame from the input, so two calls check two successive frames. Order counts: touch i
// is compared with entry i.
void ExpectFrame(TouchInput& input, const std::vector<Expected>& expected, const char* when) {
  const std::vector<Touch> frame = input.NextFrame();
  // Stops before the loop when the counts differ, since the loop would read past the end of a
  // shorter frame. It leaves this helper, not the test that called it.
  ASSERT_EQ(frame.size(), expected.size()) << when;
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(frame[i].fingerId, expected[i].fingerId) << when << ", touch " << i;
    EXPECT_EQ(frame[i].phase, expected[i].phase) << when << ", touch " << i;
    EXPECT_EQ(frame[i].position, expected[i].position) << when << ", touch " << i;
  }
}

TEST(TouchInput, PositionsLandOnTheReferenceScreenWithYUp) {
  TouchInput input;
  // A wide window: the portrait reference screen sits in the middle, 960 points high.
  input.SetWindowSize(Vec2(1200, 960));
  // The scale is 1920 / 960 = 2, so the screen is 540 points wide and (1200 - 540) / 2 = 330
  // points stay free on either side.
  EXPECT_EQ(input.ToReference(Vec2(330, 960)), Vec2(0, 0));
  EXPECT_EQ(input.ToReference(Vec2(600, 480)), Vec2(540, 960));
  EXPECT_EQ(input.ToReference(Vec2(870, 0)), Vec2(1080, 1920));
  // A phone whose notch covers the top 60 points and whose home bar the bottom 20: the screen
  // fits in the 960 points between them.
  input.SetWindowSize(Vec2(540, 1040), engine::ScreenInsets{0, 60, 0, 20});
  // The scale is 2 again. The bottom edge lies at 1040 - 20 = 1020, and y = 540 is the middle of
  // the usable part, not of the window.
  EXPECT_EQ(input.ToReference(Vec2(0, 1020)), Vec2(0, 0));
  EXPECT_EQ(input.ToReference(Vec2(270, 540)), Vec2(540, 960));
  EXPECT_EQ(input.ToReference(Vec2(540, 60)), Vec2(1080, 1920));
}

TEST(TouchInput, OneFingerGoesThroughItsPhasesFrameByFrame) {
  TouchInput input = HalfSizeWindow();
  input.FingerDown(kMouse, Vec2(100, 900));
  ExpectFrame(input, {{0, TouchPhase::Began, Vec2(200, 120)}}, "down");
  ExpectFrame(input, {{0, TouchPhase::Stationary, Vec2(200, 120)}}, "held");
  input.FingerMove(kMouse, Vec2(110, 900));
  input.FingerMove(kMouse, Vec2(120, 880));
  // Moves between two frames merge into one touch at the last position: (120, 880) gives (240,
  // 160).
  ExpectFrame(input, {{0, TouchPhase::Moved, Vec2(240, 160)}}, "moved twice");
  // The lift brings a position of its own, which the Ended touch carries: x = 125 becomes 250
  // without a Moved frame in between.
  input.FingerUp(kMouse, Vec2(125, 880));
  ExpectFrame(input, {{0, TouchPhase::Ended, Vec2(250, 160)}}, "up");
  ExpectFrame(input, {}, "after");
}

TEST(TouchInput, ATapBetweenTwoFramesBeginsInOneAndEndsInTheNext) {
  TouchInput input = HalfSizeWindow();
  input.FingerDown(kMouse, Vec2(100, 900));
  input.FingerMove(kMouse, Vec2(105, 900));
  input.FingerUp(kMouse, Vec2(110, 900));
  // A touch has one phase per frame, so the lift waits for the next one. Began shows the last
  // move, 105 * 2 = 210, not the press at 200 or the lift at 220.
  ExpectFrame(input, {{0, TouchPhase::Began, Vec2(210, 120)}}, "tap");
  ExpectFrame(input, {{0, TouchPhase::Ended, Vec2(220, 120)}}, "after the tap");
  ExpectFrame(input, {}, "later");
}

TEST(TouchInput, FingersKeepTheirNumbersAndAFreedNumberIsReused) {
  TouchInput input = HalfSizeWindow();
  input.FingerDown(kThumb, Vec2(0, 960));
  input.FingerDown(kIndex, Vec2(540, 0));
  ExpectFrame(input, {{0, TouchPhase::Began, Vec2(0, 0)}, {1, TouchPhase::Began, Vec2(1080, 1920)}},
              "two down");
  // Number 0 stays taken through the frame that reports Ended and is free after it.
  input.FingerUp(kThumb, Vec2(0, 960));
  ExpectFrame(input,
              {{0, TouchPhase::Ended, Vec2(0, 0)}, {1, TouchPhase::Stationary, Vec2(1080, 1920)}},
              "thumb up");
  input.FingerDown(kMouse, Vec2(270, 480));
  // The list follows the order of arrival, not the numbers: the index finger came first, so 1
  // stands before the reused 0.
  ExpectFrame(
      input,
      {{1, TouchPhase::Stationary, Vec2(1080, 1920)}, {0, TouchPhase::Began, Vec2(540, 960)}},
      "mouse takes the free number");
  // Events of a finger that is not down change nothing.
  input.FingerMove(kThumb, Vec2(10, 10));
  input.FingerUp(kThumb, Vec2(10, 10));
  ExpectFrame(
      input,
      {{1, TouchPhase::Stationary, Vec2(1080, 1920)}, {0, TouchPhase::Stationary, Vec2(540, 960)}},
      "stray events");
}

TEST(TouchInput, LosingFocusCancelsFingersAndPausesUntilTheNextTouch) {
  TouchInput input = HalfSizeWindow();
  input.FingerDown(kThumb, Vec2(100, 900));
  ExpectFrame(input, {{0, TouchPhase::Began, Vec2(200, 120)}}, "down");
  input.FingerDown(kIndex, Vec2(200, 900));  // never reaches a frame before the focus goes
  EXPECT_FALSE(input.Paused());
  // The thumb has been reported and still owes a Canceled; the index finger has not, so it is
  // dropped and number 1 is free again.
  input.Suspend();
  EXPECT_TRUE(input.Paused());
  // The lost fingers' late events are ignored; the pause holds.
  input.FingerMove(kThumb, Vec2(150, 900));
  input.FingerUp(kThumb, Vec2(150, 900));
  EXPECT_TRUE(input.Paused());
  input.FingerDown(kMouse, Vec2(270, 480));
  EXPECT_FALSE(input.Paused());
  // The mouse gets 1 because the thumb holds 0 until its Canceled is delivered. That touch stays
  // at (200, 120), as the move to (150, 900) came after the loss.
  ExpectFrame(input,
              {{0, TouchPhase::Canceled, Vec2(200, 120)}, {1, TouchPhase::Began, Vec2(540, 960)}},
              "resumed");
  ExpectFrame(input, {{1, TouchPhase::Stationary, Vec2(540, 960)}}, "after");
}

TEST(TouchInput, ACancelledFingerEndsAsCancelledAndAnUnseenOneVanishes) {
  TouchInput input = HalfSizeWindow();
  input.FingerDown(kThumb, Vec2(100, 900));
  ExpectFrame(input, {{0, TouchPhase::Began, Vec2(200, 120)}}, "down");
  input.FingerDown(kIndex, Vec2(200, 900));
  input.FingerCancel(kIndex);  // taken away before any frame saw it
  // A move made before the cancel still counts: x = 110 shows up as 220 in the Canceled touch.
  input.FingerMove(kThumb, Vec2(110, 900));
  input.FingerCancel(kThumb);
  ExpectFrame(input, {{0, TouchPhase::Canceled, Vec2(220, 120)}}, "cancelled");
  // A cancel is no pause, and a cancelled finger's late events change nothing.
  EXPECT_FALSE(input.Paused());
  input.FingerUp(kThumb, Vec2(110, 900));
  ExpectFrame(input, {}, "after");
}

TEST(TouchInput, TheSameFingerMayTouchAgainBeforeItsEndIsSeen) {
  TouchInput input = HalfSizeWindow();
  input.FingerDown(kMouse, Vec2(100, 900));
  ExpectFrame(input, {{0, TouchPhase::Began, Vec2(200, 120)}}, "first press");
  input.FingerUp(kMouse, Vec2(100, 900));
  input.FingerDown(kMouse, Vec2(300, 900));
  // The first press holds 0 until its Ended is read, so the second gets 1, and one key has two
  // touches in the same frame.
  ExpectFrame(input,
              {{0, TouchPhase::Ended, Vec2(200, 120)}, {1, TouchPhase::Began, Vec2(600, 120)}},
              "second press");
}

}  // namespace
