#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/render/MeshRenderer.h"
#include "engine/ui/Text.h"
#include "tests/window/WindowTest.h"

namespace {

using arena::testing::Describe;
using arena::testing::Join;
using arena::testing::LitColor;
using arena::testing::LoadedScene;
using arena::testing::Near;
using arena::testing::Picture;
using engine::Color;
using engine::Vec2;
using engine::Vec3;

constexpr float kTolerance = 0.06f;

float Luminance(Color c) {
  return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
}

// Checks a picture of the render test scene against what the scene file says should be seen:
// the sky, the lit top of the box, its shadow on the floor beside the lit floor, and the title.
// Returns what does not match.
std::vector<std::string> CheckRenderPicture(const Picture& picture, LoadedScene& scene) {
  std::vector<std::string> faults;
  const engine::DirectionalLight& sun = scene.Light();
  auto expect = [&](const char* what, Vec3 world, Color wanted) {
    const Color seen = picture.MeanAt(scene.Project(world));
    if (!Near(seen, wanted, kTolerance)) {
      faults.push_back(std::string(what) + ": expected " + Describe(wanted) + ", seen " +
                       Describe(seen));
    }
    return seen;
  };

  const Color sky = scene.Camera().backgroundColor;
  const Color skySeen = picture.MeanAt(Vec2(540, 1900));
  if (!Near(skySeen, sky, 0.02f))
    faults.push_back("background: expected " + Describe(sky) + ", seen " + Describe(skySeen));

  engine::SceneObject& box = scene.Object("Box");
  const Color boxColor = box.GetComponent<engine::MeshRenderer>()->sharedMaterial->color;
  const Vec3 boxTop = box.Position() + Vec3(0, 0.5f, 0);
  expect("lit top of the box", boxTop, LitColor(boxColor, sun, Vec3(0, 1, 0)));

  // The shadow of the top's centre falls where the sunbeam through it meets the floor.
  const Color floorColor =
      scene.Object("Floor").GetComponent<engine::MeshRenderer>()->sharedMaterial->color;
  const Vec3 beam = sun.Direction();
  const Vec3 shadow = boxTop + beam * (boxTop.y / -beam.y);
  const Vec3 litFloor = box.Position() - Vec3(2, box.Position().y, 0);
  const Color lit = expect("lit floor", litFloor, LitColor(floorColor, sun, Vec3(0, 1, 0)));
  const Color shaded = picture.MeanAt(scene.Project(shadow));
  if (!(Luminance(shaded) < Luminance(lit) * 0.7f)) {
    faults.push_back("shadow on the floor: seen " + Describe(shaded) + " beside the lit floor " +
                     Describe(lit));
  }

  const engine::Text& title = *scene.Object("Canvas/Title").GetComponent<engine::Text>();
  const engine::Rect rect = title.ScreenRect();
  const Vec2 from = picture.ToPicture(rect.min);
  const Vec2 to = picture.ToPicture(rect.Max());
  int letters = 0;
  int background = 0;
  int total = 0;
  for (int y = static_cast<int>(from.y); y < static_cast<int>(to.y); ++y) {
    for (int x = static_cast<int>(from.x); x < static_cast<int>(to.x); ++x) {
      const Color c = picture.At(x, y);
      letters += Near(c, title.color, 0.15f) ? 1 : 0;
      background += Near(c, sky, 0.05f) ? 1 : 0;
      ++total;
    }
  }
  // Letters cover part of their rectangle, the sky shows between them.
  if (letters < total / 50 || background < total / 3) {
    faults.push_back("title text: " + std::to_string(letters) + " letter and " +
                     std::to_string(background) + " sky pixels of " + std::to_string(total));
  }
  return faults;
}

class RenderPicture : public arena::testing::WindowTest {};

TEST_F(RenderPicture, ShowsTheLitBoxItsShadowAndTheTitle) {
  const Picture picture = Shoot(ARENA_CONTENT_DIR, "test_render", 3);
  ASSERT_FALSE(picture.Empty());
  EXPECT_EQ(picture.Width(), 540);
  EXPECT_EQ(picture.Height(), 960);
  LoadedScene scene(ARENA_CONTENT_DIR, "test_render");
  const std::vector<std::string> faults = CheckRenderPicture(picture, scene);
  EXPECT_TRUE(faults.empty()) << Join(faults);
  // The window program leaves no settings file behind.
  EXPECT_FALSE(std::filesystem::exists(dir.File("imgui.ini")));
}

TEST_F(RenderPicture, SlantedEdgesAreSmoothed) {
  // An unlit white square turned 30 degrees on black: without anti-aliasing every pixel is black
  // or white; with it, the pixels along each edge take the share of them the square covers.
  dir.Write("content/scenes/edges.json", R"({ "objects": [
    { "name": "Camera", "position": [0, 0, -5],
      "components": [{ "type": "Camera", "backgroundColor": [0, 0, 0] }] },
    { "name": "Square", "rotation": [0, 0, 30], "scale": [2, 2, 2],
      "components": [{ "type": "MeshRenderer", "mesh": "Quad", "castShadows": false,
                       "sharedMaterial": { "color": [1, 1, 1], "unlit": true } }] }
  ] })");
  const Picture picture = Shoot(dir.File("content"), "edges", 2);
  ASSERT_FALSE(picture.Empty());
  int rows = 0;
  int smoothed = 0;
  for (int y = picture.Height() / 2 - 40; y < picture.Height() / 2 + 40; y += 4) {
    bool crossed = false;
    bool between = false;
    for (int x = 1; x < picture.Width(); ++x) {
      const float here = picture.At(x, y).r;
      crossed = crossed || std::abs(here - picture.At(x - 1, y).r) > 0.5f;
      between = between || (here > 0.15f && here < 0.85f);
    }
    rows += crossed || between ? 1 : 0;
    smoothed += between ? 1 : 0;
  }
  // Where an edge meets a row at a pixel's border the row has nothing to blend; most rows do.
  ASSERT_GE(rows, 15) << rows;
  EXPECT_GE(smoothed * 2, rows) << smoothed << " of " << rows << " rows";
}

TEST_F(RenderPicture, CheckRejectsAPictureWithTheBoxElsewhere) {
  // The same scene with the box moved, in a content folder of its own.
  nlohmann::json moved =
      nlohmann::json::parse(arena::testing::ReadFile(ARENA_CONTENT_DIR "/scenes/test_render.json"));
  bool found = false;
  for (nlohmann::json& object : moved["objects"]) {
    if (object["name"] == "Box") {
      object["position"] = {-3, 0.5, 2};
      found = true;
    }
  }
  ASSERT_TRUE(found);
  dir.Write("content/scenes/test_render.json", moved.dump(2));

  const Picture picture = Shoot(dir.File("content"), "test_render", 3);
  ASSERT_FALSE(picture.Empty());
  LoadedScene expected(ARENA_CONTENT_DIR, "test_render");
  const std::string faults = Join(CheckRenderPicture(picture, expected));
  EXPECT_NE(faults.find("lit top of the box"), std::string::npos) << faults;
  EXPECT_NE(faults.find("shadow on the floor"), std::string::npos) << faults;
  EXPECT_EQ(faults.find("title text"), std::string::npos) << faults;
}

}  // namespace
