/*
 * Steps a scene with one object and checks the frame count.
 */
#include "tests/fixtures/SceneFixture.h"

namespace {
using Smoke = arena::testing::SceneFixture;
TEST_F(Smoke, SceneSteps) {
  scene->CreateObject("a");
  Step(3);
  EXPECT_EQ(scene->time.frameCount, 3);
}
}  // namespace
