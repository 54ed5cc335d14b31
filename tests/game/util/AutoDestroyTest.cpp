/*
 * Checks how AutoDestroy ends its object, by destroying it or, in disable mode, by deactivating
 * it: at once for a zero delay, otherwise after counted frames. The fixture attaches the component
 * while the object is inactive, so a test can set the fields before activation starts the
 * countdown. Step then advances the scene in frames of 0.25 s.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "game/util/AutoDestroy.h"
#include "tests/fixtures/SceneFixture.h"

namespace {

class AutoDestroyTest : public arena::testing::SceneFixture {
 protected:
  AutoDestroyTest() {
    dt = 0.25f;
    object.SetActive(false);
    destroyer = object.AddComponent<AutoDestroy>();
  }

  engine::SceneObject& object = scene->CreateObject("doomed");
  engine::Ref<engine::SceneObject> ref{&object};
  AutoDestroy* destroyer = nullptr;
};

TEST_F(AutoDestroyTest, ZeroDelayDestroysInTheMomentOfEnabling) {
  destroyer->delay = 0;
  object.SetActive(true);
  EXPECT_TRUE(object.IsDestroying());
  // Enabling only marks the object; it is gone, and ref empty, once a frame has run.
  Step();
  EXPECT_FALSE(ref);
}

TEST_F(AutoDestroyTest, ZeroDelayInDisableModeHidesInTheMomentOfEnabling) {
  destroyer->delay = 0;
  destroyer->disable = true;
  object.SetActive(true);
  EXPECT_FALSE(object.ActiveSelf());
  EXPECT_FALSE(object.IsDestroying());
}

TEST_F(AutoDestroyTest, DisableModeHidesTheObjectAfterEveryActivation) {
  destroyer->delay = 0.5f;
  destroyer->disable = true;
  Step();
  for (int showing = 0; showing < 3; ++showing) {
    SCOPED_TRACE(showing);
    object.SetActive(true);
    // With a delay of 0.5 the first frame leaves 0.25 to wait and the second leaves nothing, in
    // each showing alike.
    Step();
    EXPECT_TRUE(object.ActiveSelf());
    Step();
    EXPECT_FALSE(object.ActiveSelf());
    Step(2);
  }
  EXPECT_TRUE(ref);
}

TEST_F(AutoDestroyTest, DeactivationDropsTheCountdownAndReactivationRestartsIt) {
  destroyer->delay = 0.5f;
  Step();
  object.SetActive(true);
  Step();
  object.SetActive(false);
  Step(10);
  ASSERT_TRUE(ref);

  object.SetActive(true);
  Step();
  EXPECT_FALSE(object.IsDestroying());
  Step();
  EXPECT_FALSE(ref);
}

}  // namespace
