/*
 * Checks when EventsBaseCaller invokes its four event lists and which pending calls survive
 * deactivation, disabling or destruction. Each list gets a listener that appends its name and the
 * current frame number to a shared log, so one comparison covers both order and timing. The object
 * stays inactive until a test has set the delays, because activation is what starts Awake and
 * OnEnable.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "game/util/EventsBaseCaller.h"
#include "tests/fixtures/SceneFixture.h"

namespace {

using Names = std::vector<std::string>;

class EventsBaseCallerTest : public arena::testing::SceneFixture {
 protected:
  EventsBaseCallerTest() {
    dt = 0.25f;
    object.SetActive(false);
    caller = object.AddComponent<EventsBaseCaller>();
    Record(caller->OnAwake_event, "Awake");
    Record(caller->OnStart_event, "Start");
    Record(caller->OnEnable_event, "Enable");
    Record(caller->OnDisable_event, "Disable");
  }
  // Members of this class are destroyed before those of the base, so without the reset the log
  // would be gone by the time the base tears down the scene.
  ~EventsBaseCallerTest() override { scene.reset(); }  // OnDisable_event records into `log`

  void Record(engine::Callbacks<>& list, const std::string& name) {
    // The scene is reached directly: the listener also runs while the scene is torn down.
    list.AddListener([this, name, &s = *scene] {
      log.push_back(name + "@" + std::to_string(s.time.frameCount));
    });
  }
  void Delays(float awake, float start, float enable) {
    caller->onAwake_delay = awake;
    caller->onStart_delay = start;
    caller->onEnable_delay = enable;
  }

  engine::SceneObject& object = scene->CreateObject("caller");
  EventsBaseCaller* caller = nullptr;
  Names log;
};

TEST_F(EventsBaseCallerTest, WithoutDelaysFiresAwakeEnableStartAndTheFirstTwoBeforeAnyFrame) {
  object.SetActive(true);
  EXPECT_EQ(log, (Names{"Awake@0", "Enable@0"}));
  Step(3);
  EXPECT_EQ(log, (Names{"Awake@0", "Enable@0", "Start@1"}));
}

TEST_F(EventsBaseCallerTest, EachListWaitsItsOwnDelay) {
  Delays(0.25f, 0.5f, 0.75f);
  object.SetActive(true);
  // Frame 0 has no duration to count, so Awake uses up 0.25 in frame 1 and fires in frame 2. Start
  // counts frames 1 and 2 and fires in 3; OnEnable needs frames 1 to 3 and fires in 4.
  Step(6);
  // Awake and OnEnable start before the first frame, Start in frame 1.
  EXPECT_EQ(log, (Names{"Awake@2", "Start@3", "Enable@4"}));
}

TEST_F(EventsBaseCallerTest, DeactivationDropsPendingListsAndReactivationOnlyEnablesAgain) {
  Delays(0.5f, 0.5f, 0.5f);
  object.SetActive(true);
  Step();
  object.SetActive(false);
  Step(8);
  EXPECT_EQ(log, (Names{"Disable@1"}));

  object.SetActive(true);
  // Reactivation happens in frame 9; frames 9 and 10 use up the 0.5 s, which gives Enable@11.
  // Awake and Start were dropped while pending and do not come back.
  Step(8);
  EXPECT_EQ(log, (Names{"Disable@1", "Enable@11"}));
}

TEST_F(EventsBaseCallerTest, DisablingOnlyTheComponentKeepsItsPendingCall) {
  Delays(0, 0, 0.5f);
  object.SetActive(true);
  Step();
  // Both waits end in frame 3: the first has nothing to count in frame 0, and the second starts in
  // frame 1, whose duration counts at once.
  caller->SetEnabled(false);
  caller->SetEnabled(true);
  Step(4);
  // The first enabling's call still comes, beside the one the second enabling started.
  EXPECT_EQ(log, (Names{"Awake@0", "Start@1", "Disable@1", "Enable@3", "Enable@3"}));
}

TEST_F(EventsBaseCallerTest, DestructionFiresDisableAndDropsPendingLists) {
  Delays(0.5f, 0.5f, 0.5f);
  object.SetActive(true);
  Step();
  // Destroy takes effect during the next frame, so the disable event is logged in frame 2, not 1.
  scene->Destroy(object);
  Step();
  EXPECT_EQ(log, (Names{"Disable@2"}));
}

TEST_F(EventsBaseCallerTest, EmptyListsAreSkipped) {
  engine::SceneObject& bare = scene->CreateObject("bare");
  bare.AddComponent<EventsBaseCaller>();
  Step(2);
  bare.SetActive(false);
  EXPECT_FALSE(bare.ActiveSelf());
}

}  // namespace
