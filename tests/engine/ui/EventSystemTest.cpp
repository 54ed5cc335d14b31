/*
 * Feeds made-up touches to a scene frame by frame and checks when a button counts as pressed and
 * when it is clicked. The fixture puts an event system and a canvas on one object and a button
 * below it, and a listener counts the clicks. Each frame first replaces the scene's touches and
 * then steps the scene, which lets the event system act on them. A table covers whole gestures,
 * and the remaining tests look at the pressed state and at parts being disabled in the middle of a
 * touch.
 */
#include "engine/ui/EventSystem.h"

#include <gtest/gtest.h>

#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "tests/fixtures/SceneFixture.h"

namespace {

using engine::Touch;
using engine::TouchPhase;
using engine::Vec2;

// The button is centred here and measures 300 by 120, so it covers x from 390 to 690 and y from
// 900 to 1020. That leaves room for the 20 unit slide in the cases below, while kOff is well
// outside.
constexpr Vec2 kOn{540, 960};
constexpr Vec2 kOff{100, 100};

// The id tells fingers apart across frames; the default suits gestures with a single finger.
Touch T(TouchPhase phase, Vec2 at, int id = 0) {
  return Touch{id, phase, at};
}

// A Play button in the middle of the screen and the scene's event system.
class ButtonTouches : public arena::testing::SceneFixture {
 protected:
  ButtonTouches() {
    engine::SceneObject& ui = scene->CreateObject("UI");
    canvas = ui.AddComponent<engine::Canvas>();
    ui.AddComponent<engine::EventSystem>();
    play = scene->CreateObject("Play", &ui).AddComponent<engine::Button>();
    play->position = kOn;
    play->size = {300, 120};
    play->onClick.AddListener([this] { ++clicks; });
  }

  // Runs one frame with the given touches (none: no finger down).
  void Frame(std::vector<Touch> touches) {
    // The touches must be in place before the step, or the event system would work on those of the
    // frame before.
    scene->input.SetTouches(std::move(touches));
    Step();
  }

  engine::Canvas* canvas;
  engine::Button* play;
  int clicks = 0;
};

// The outer list has one entry for each frame and the inner one holds the touches of that frame.
// An empty inner list is a frame without fingers, not a skipped one.
struct GestureCase {
  const char* name;
  std::vector<std::vector<Touch>> frames;
  int clicks;
};

// Uses WithParamInterface because the fixture already derives from the test base class;
// TestWithParam would bring in that base a second time.
class ButtonGesture : public ButtonTouches, public ::testing::WithParamInterface<GestureCase> {};

TEST_P(ButtonGesture, ClicksOnlyWhenATouchBeginsAndEndsOnTheButton) {
  for (const auto& touches : GetParam().frames)
    Frame(touches);
  EXPECT_EQ(clicks, GetParam().clicks);
}

// The press belongs to the finger that began it. In OtherFingerEnds, finger 2 lifts over the
// button without a click, and the one click comes when finger 1 lifts. In FingerVanished a single
// frame without the touch drops the press, so the later end on the button counts for nothing.
INSTANTIATE_TEST_SUITE_P(
    Gestures, ButtonGesture,
    ::testing::Values(
        GestureCase{"Tap", {{T(TouchPhase::Began, kOn)}, {T(TouchPhase::Ended, kOn)}}, 1},
        GestureCase{"HeldThenReleased",
                    {{T(TouchPhase::Began, kOn)},
                     {T(TouchPhase::Stationary, kOn)},
                     {T(TouchPhase::Moved, kOn + Vec2(20, 0))},
                     {T(TouchPhase::Ended, kOn + Vec2(20, 0))}},
                    1},
        GestureCase{"DraggedOff",
                    {{T(TouchPhase::Began, kOn)},
                     {T(TouchPhase::Moved, kOff)},
                     {T(TouchPhase::Ended, kOff)}},
                    0},
        GestureCase{"SlidOn", {{T(TouchPhase::Began, kOff)}, {T(TouchPhase::Ended, kOn)}}, 0},
        GestureCase{"Cancelled", {{T(TouchPhase::Began, kOn)}, {T(TouchPhase::Canceled, kOn)}}, 0},
        GestureCase{
            "FingerVanished", {{T(TouchPhase::Began, kOn)}, {}, {T(TouchPhase::Ended, kOn)}}, 0},
        GestureCase{"OtherFingerEnds",
                    {{T(TouchPhase::Began, kOn, 1)},
                     {T(TouchPhase::Stationary, kOn, 1), T(TouchPhase::Began, kOff, 2)},
                     {T(TouchPhase::Stationary, kOn, 1), T(TouchPhase::Ended, kOn, 2)},
                     {T(TouchPhase::Ended, kOn, 1)}},
                    1},
        GestureCase{"TwoTaps",
                    {{T(TouchPhase::Began, kOn)},
                     {T(TouchPhase::Ended, kOn)},
                     {T(TouchPhase::Began, kOn)},
                     {T(TouchPhase::Ended, kOn)}},
                    2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ButtonTouches, ButtonIsPressedWhileTheFingerIsDown) {
  Frame({T(TouchPhase::Began, kOn)});
  EXPECT_TRUE(play->IsPressed());
  Frame({T(TouchPhase::Moved, kOff)});
  // Pressed follows the finger that is held, not its position: sliding off keeps the state until
  // the touch ends, though that end gives no click.
  EXPECT_TRUE(play->IsPressed());
  Frame({T(TouchPhase::Ended, kOff)});
  EXPECT_FALSE(play->IsPressed());
}

TEST_F(ButtonTouches, HidingTheInterfaceMidTouchCancelsTheClick) {
  Frame({T(TouchPhase::Began, kOn)});
  // Disabled between the two frames, so the touch begins on a shown button and ends on a hidden
  // one. The press must be let go as well, or the button would remain pressed.
  canvas->SetEnabled(false);
  Frame({T(TouchPhase::Ended, kOn)});
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(play->IsPressed());
}

TEST_F(ButtonTouches, ClickThatDisablesTheEventSystemIsSafe) {
  auto* events = play->Owner().Parent()->GetComponent<engine::EventSystem>();
  // This listener runs while the event system is still handling the touch that caused the click,
  // so the component is disabled in the middle of its own work. The click must still be counted
  // exactly once.
  play->onClick.AddListener([events] { events->SetEnabled(false); });
  Frame({T(TouchPhase::Began, kOn)});
  Frame({T(TouchPhase::Ended, kOn)});
  EXPECT_EQ(clicks, 1);
}

}  // namespace
