#include "engine/render/Camera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/core/Scene.h"
#include "tests/fixtures/SceneFixture.h"

namespace {

using engine::Vec2;
using engine::Vec3;
using engine::Vec4;

struct ProjectionCase {
  const char* name;
  Vec3 cameraPosition;
  Vec3 cameraEuler;
  Vec3 world;
  Vec3 screen;
};

// A 90-degree camera on a 1000 × 500 screen: at depth d the view spans ±d vertically and
// ±2d across.
class CameraProjection : public arena::testing::SceneFixture,
                         public ::testing::WithParamInterface<ProjectionCase> {
 protected:
  engine::Camera& MakeCamera(const ProjectionCase& c) {
    engine::SceneObject& o = scene->CreateObject("Camera");
    o.SetLocalPosition(c.cameraPosition);
    o.SetLocalRotation(engine::EulerDegrees(c.cameraEuler));
    auto* camera = o.AddComponent<engine::Camera>();
    camera->fieldOfView = 90;
    return *camera;
  }
  const Vec2 screen{1000, 500};
};

TEST_P(CameraProjection, WorldPointLandsOnTheHandComputedPixel) {
  const ProjectionCase& c = GetParam();
  const Vec3 p = MakeCamera(c).WorldToScreenPoint(c.world, screen);
  EXPECT_NEAR(p.x, c.screen.x, 1e-3f);
  EXPECT_NEAR(p.y, c.screen.y, 1e-3f);
  EXPECT_NEAR(p.z, c.screen.z, 1e-4f);
}

TEST_P(CameraProjection, MatricesAgreeWithTheScreenPoint) {
  const ProjectionCase& c = GetParam();
  const engine::Camera& camera = MakeCamera(c);
  const Vec4 clip =
      camera.ProjectionMatrix(screen.x / screen.y) * camera.ViewMatrix() * Vec4(c.world, 1);
  const Vec2 ndc = Vec2(clip) / clip.w;
  EXPECT_NEAR((ndc.x + 1) * 0.5f * screen.x, c.screen.x, 1e-2f);
  EXPECT_NEAR((ndc.y + 1) * 0.5f * screen.y, c.screen.y, 1e-2f);
  EXPECT_NEAR(clip.w, c.screen.z, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Points, CameraProjection,
    ::testing::Values(
        ProjectionCase{
            "StraightAheadIsTheCentre", {0, 0, 0}, {0, 0, 0}, {0, 0, 10}, {500, 250, 10}},
        ProjectionCase{"RightIsRight", {0, 0, 0}, {0, 0, 0}, {10, 0, 10}, {750, 250, 10}},
        ProjectionCase{"UpIsUp", {0, 0, 0}, {0, 0, 0}, {0, 5, 10}, {500, 375, 10}},
        ProjectionCase{"ViewCornerIsTheOrigin", {0, 0, 0}, {0, 0, 0}, {-20, -10, 10}, {0, 0, 10}},
        ProjectionCase{"MovedCamera", {3, 2, -10}, {0, 0, 0}, {3, 2, 0}, {500, 250, 10}},
        ProjectionCase{"TurnedCameraLooksAlongX", {0, 0, 0}, {0, 90, 0}, {8, 0, -8}, {750, 250, 8}},
        ProjectionCase{"CameraLookingDown", {0, 10, 0}, {90, 0, 0}, {0, 0, 10}, {500, 500, 10}},
        ProjectionCase{"BehindHasNegativeDepth", {0, 0, 0}, {0, 0, 0}, {0, 0, -5}, {500, 250, -5}}),
    [](const auto& info) { return std::string(info.param.name); });

using CameraScene = arena::testing::SceneFixture;

TEST_F(CameraScene, MainCameraIsTheFirstEnabledOneOnAnActiveObject) {
  auto* off = scene->CreateObject("Off").AddComponent<engine::Camera>();
  off->SetEnabled(false);
  engine::SceneObject& hidden = scene->CreateObject("Hidden");
  hidden.AddComponent<engine::Camera>();
  hidden.SetActive(false);
  auto* main = scene->CreateObject("Main").AddComponent<engine::Camera>();
  EXPECT_EQ(engine::Camera::Main(*scene), main);
}

// A screen of another shape than the 1000 × 500 one the game is framed for: every world point
// lands as far from the screen's centre, in pixels of its height, as on the kept screen, so the
// scene lines up with screens placed on the kept one; a narrower screen keeps the width in view,
// a wider one shows more at the sides.
struct ReshapedCase {
  const char* name;
  Vec2 screen;  // pixels of the screen drawn on
};

class ReshapedScreen : public arena::testing::SceneFixture,
                       public ::testing::WithParamInterface<ReshapedCase> {};

TEST_P(ReshapedScreen, PointsLandWhereTheKeptScreenPutsThem) {
  engine::SceneObject& o = scene->CreateObject("Camera");
  o.SetLocalRotation(engine::EulerDegrees(Vec3(20, 10, 0)));
  auto* camera = o.AddComponent<engine::Camera>();
  camera->fieldOfView = 90;
  const Vec2 kept{1000, 500};
  const Vec2 shape = GetParam().screen;
  // The kept screen as the drawn one holds it: as wide as it, or as tall, centred.
  const float scale = std::min(shape.x / kept.x, shape.y / kept.y);
  for (const Vec3 world : {Vec3(0, 0, 5), Vec3(3, 1, 4), Vec3(-8, -3, 6), Vec3(2, 4, 3)}) {
    const Vec4 clip = camera->ProjectionMatrix(shape.x / shape.y, kept.x / kept.y) *
                      camera->ViewMatrix() * Vec4(world, 1);
    const Vec2 drawn = (Vec2(clip) / clip.w + 1.0f) * 0.5f * shape;
    const Vec3 onKept = camera->WorldToScreenPoint(world, kept);
    const Vec2 expected = shape * 0.5f + (Vec2(onKept) - kept * 0.5f) * scale;
    EXPECT_NEAR(drawn.x, expected.x, 1e-2f) << world.x << " " << world.y << " " << world.z;
    EXPECT_NEAR(drawn.y, expected.y, 1e-2f) << world.x << " " << world.y << " " << world.z;
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, ReshapedScreen,
                         ::testing::Values(ReshapedCase{"TheSame", {1000, 500}},
                                           ReshapedCase{"Taller", {600, 900}},
                                           ReshapedCase{"Wider", {1600, 400}},
                                           ReshapedCase{"Smaller", {500, 250}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
