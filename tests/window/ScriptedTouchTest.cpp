#include <gtest/gtest.h>

#include "app/sandbox/DragMover.h"
#include "engine/render/MeshRenderer.h"
#include "tests/window/WindowTest.h"

namespace {

using arena::testing::Describe;
using arena::testing::LitColor;
using arena::testing::LoadedScene;
using arena::testing::Near;
using arena::testing::Picture;
using engine::Color;
using engine::Vec2;
using engine::Vec3;

constexpr float kTolerance = 0.06f;

// A finger put down at (300, 900), dragged to (700, 950) and lifted, in reference pixels.
constexpr const char* kDragScript =
    "0.1 touch began 300 900\n"
    "0.2 touch moved 450 900\n"
    "0.3 touch moved 700 950\n"
    "0.4 touch ended 700 950\n";
constexpr Vec2 kDrag{400, 50};

// What stands at a floor position in the drag scene's picture: the box's lit top, or the floor.
struct Sight {
  Color box;
  Color floor;
};

Sight Expected(LoadedScene& scene) {
  engine::SceneObject& box = scene.Object("Box");
  const engine::DirectionalLight& sun = scene.Light();
  const Color boxColor = box.GetComponent<engine::MeshRenderer>()->sharedMaterial->color;
  const Color floorColor =
      scene.Object("Floor").GetComponent<engine::MeshRenderer>()->sharedMaterial->color;
  return {LitColor(boxColor, sun, Vec3(0, 1, 0)), LitColor(floorColor, sun, Vec3(0, 1, 0))};
}

class ScriptedTouch : public arena::testing::WindowTest {
 protected:
  // The box's top at `position`, as the picture shows it.
  Color TopAt(const Picture& picture, LoadedScene& scene, Vec3 position) {
    return picture.MeanAt(scene.Project(position + Vec3(0, 0.5f, 0)));
  }
};

TEST_F(ScriptedTouch, DragMovesTheBoxInThePicture) {
  // A stand-in for the character until it walks: DragMover slides the box with the finger.
  const std::string script = dir.Write("drag.txt", kDragScript);
  LoadedScene scene(ARENA_CONTENT_DIR, "test_drag");
  engine::SceneObject& box = scene.Object("Box");
  const float unitsPerPixel = box.GetComponent<arena::DragMover>()->unitsPerPixel;
  const Vec3 start = box.Position();
  const Vec3 end = start + Vec3(kDrag.x, 0, kDrag.y) * unitsPerPixel;
  const Sight sight = Expected(scene);

  const Picture still = Shoot(ARENA_CONTENT_DIR, "test_drag", 40);
  const Picture dragged = Shoot(ARENA_CONTENT_DIR, "test_drag", 40, {"--script", script});
  ASSERT_FALSE(still.Empty());
  ASSERT_FALSE(dragged.Empty());

  struct Case {
    const char* name;
    const Picture& picture;
    Vec3 at;
    Color wanted;
  };
  const Case cases[] = {
      {"untouched box at its start", still, start, sight.box},
      {"nothing yet where the drag ends", still, end, sight.floor},
      {"dragged box at the end of the drag", dragged, end, sight.box},
      {"nothing left at the start", dragged, start, sight.floor},
  };
  for (const Case& c : cases) {
    const Color seen = TopAt(c.picture, scene, c.at);
    EXPECT_TRUE(Near(seen, c.wanted, kTolerance))
        << c.name << ": expected " << Describe(c.wanted) << ", seen " << Describe(seen);
  }
}

}  // namespace
