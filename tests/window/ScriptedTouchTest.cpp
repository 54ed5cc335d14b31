#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "engine/render/MeshRenderer.h"
#include "tests/window/WindowTest.h"

namespace {

using arena::testing::LitColor;
using arena::testing::LoadedScene;
using arena::testing::Near;
using arena::testing::Picture;
using engine::Color;
using engine::Vec2;
using engine::Vec3;

constexpr float kTolerance = 0.08f;
constexpr int kFrames = 100;

// A finger put down, dragged right and held there for a second, then lifted: the character
// walks right while it is held.
constexpr const char* kDragScript =
    "0.1 touch began 300 900\n"
    "0.2 touch moved 450 900\n"
    "1.2 touch moved 460 900\n"
    "1.3 touch ended 460 900\n";

// The centre, in picture pixels, of everything drawn over the floor: the character, as the drag
// scene has nothing else on it and casts no shadows.
std::optional<Vec2> CharacterCentre(const Picture& picture, Color floor, Color background) {
  Vec2 sum{0};
  int count = 0;
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      const Color c = picture.At(x, y);
      if (Near(c, floor, kTolerance) || Near(c, background, kTolerance))
        continue;
      sum += Vec2(x, y);
      ++count;
    }
  }
  if (count == 0)
    return std::nullopt;
  return sum / float(count);
}

class ScriptedTouch : public arena::testing::WindowTest {};

TEST_F(ScriptedTouch, DragWalksTheCharacterAcrossThePicture) {
  const std::string script = dir.Write("drag.txt", kDragScript);
  LoadedScene scene(ARENA_CONTENT_DIR, "test_drag");
  const Color floorColor =
      scene.Object("Floor").GetComponent<engine::MeshRenderer>()->sharedMaterial->color;
  const Color floor = LitColor(floorColor, scene.Light(), Vec3(0, 1, 0));
  const Color background = scene.Camera().backgroundColor;
  const Vec3 start = scene.Object("LocalPlayer").Position();

  const Picture still = Shoot(ARENA_CONTENT_DIR, "test_drag", kFrames);
  const Picture dragged = Shoot(ARENA_CONTENT_DIR, "test_drag", kFrames, {"--script", script});
  ASSERT_FALSE(still.Empty());
  ASSERT_FALSE(dragged.Empty());
  const Vec2 startPixel = still.ToPicture(scene.Project(start));
  // How far one world unit to the right (the drag's direction) moves a point in the picture.
  const Vec2 unitRight = still.ToPicture(scene.Project(start + Vec3(1, 0, 0))) - startPixel;
  ASSERT_GT(unitRight.x, 0) << "the drag scene's camera must look with world +X to the right";

  const std::optional<Vec2> before = CharacterCentre(still, floor, background);
  const std::optional<Vec2> after = CharacterCentre(dragged, floor, background);
  ASSERT_TRUE(before) << "no character in the untouched picture";
  ASSERT_TRUE(after) << "no character in the dragged picture";
  // Untouched, the character stands where the scene puts it.
  EXPECT_NEAR(before->x, startPixel.x, unitRight.x * 0.5f);
  // Dragged, it has walked right by more than two units and kept its depth on the floor.
  const Vec2 moved = *after - *before;
  EXPECT_GT(moved.x, 2 * unitRight.x) << "moved " << moved.x << " px, a unit is " << unitRight.x;
  EXPECT_LT(std::abs(moved.y), std::abs(moved.x) / 4) << "walked " << moved.y << " px up or down";
}

}  // namespace
