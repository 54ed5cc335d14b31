// Pictures of the main scene's screens in the window program: the menu, a match in progress and
// the win screen each show a varied picture with their labels' letters where the scene file
// places them, and the Play button only where the menu is up.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/GameTypes.h"
#include "tests/window/WindowTest.h"

namespace {

using arena::testing::Join;
using arena::testing::LoadedScene;
using arena::testing::Near;
using arena::testing::Picture;
using engine::Color;
using engine::Rect;
using engine::Vec2;

constexpr const char* kPlayButton = "Canvas/Menu/PlayButton";
constexpr const char* kLevelLabel = "Canvas/Level Badge/Level Label";

// The share of a reference rectangle's picture pixels within `tolerance` of `color`.
float ShareOf(const Picture& picture, const Rect& rect, Color color, float tolerance) {
  const Vec2 from = picture.ToPicture(rect.min);
  const Vec2 to = picture.ToPicture(rect.Max());
  int near = 0;
  int total = 0;
  for (int y = static_cast<int>(from.y); y < static_cast<int>(to.y); ++y) {
    for (int x = static_cast<int>(from.x); x < static_cast<int>(to.x); ++x) {
      near += Near(picture.At(x, y), color, tolerance) ? 1 : 0;
      ++total;
    }
  }
  return total > 0 ? static_cast<float>(near) / static_cast<float>(total) : 0;
}

// What is wrong with a picture that should show `labels` (Text objects of the scene): one flat
// colour, or labels without letters (a label's letters cover part of its rectangle, and
// something else shows between them).
std::vector<std::string> Faults(const Picture& picture, LoadedScene& scene,
                                const std::vector<std::string>& labels) {
  std::vector<std::string> faults;
  std::map<int, int> colours;
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      const Color c = picture.At(x, y);
      ++colours[(static_cast<int>(c.r * 31) << 10) | (static_cast<int>(c.g * 31) << 5) |
                static_cast<int>(c.b * 31)];
    }
  }
  int commonest = 0;
  for (const auto& [colour, count] : colours)
    commonest = std::max(commonest, count);
  const int pixels = picture.Width() * picture.Height();
  if (colours.size() < 64 || commonest > pixels * 3 / 4) {
    faults.push_back("a flat picture: " + std::to_string(colours.size()) +
                     " colours, the commonest on " + std::to_string(commonest * 100 / pixels) +
                     "% of it");
  }
  for (const std::string& path : labels) {
    const engine::Text& text = *scene.Object(path).GetComponent<engine::Text>();
    const float letters = ShareOf(picture, text.ScreenRect(), text.color, 0.12f);
    if (letters < 0.02f || letters > 0.6f) {
      faults.push_back(path + " \"" + text.text + "\": letters on " +
                       std::to_string(static_cast<int>(letters * 100)) + "% of its rectangle");
    }
  }
  return faults;
}

class MainScreensPicture : public arena::testing::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    if (IsSkipped())
      return;
    RegisterGameTypes();
    scene = std::make_unique<LoadedScene>(ARENA_CONTENT_DIR, "main");
  }

  // A script that taps the Play button, then runs `more` lines.
  std::string TapPlayThen(const std::string& more) {
    const Vec2 at = Button().ScreenRect().Center();
    const std::string x = std::to_string(static_cast<int>(at.x));
    const std::string y = std::to_string(static_cast<int>(at.y));
    return dir.Write("road.txt", "0.1 touch began " + x + " " + y + "\n0.2 touch ended " + x + " " +
                                     y + "\n" + more);
  }

  // A picture of the main scene after `frames` frames, with `script` when one is given; the run
  // lasts until the frames are done.
  Picture Shoot(int frames, const std::string& script = "") {
    // Frames of 1/30 s keep the runs short; the physics still steps at its own rate.
    std::vector<std::string> args = {"--seed", "1", "--dt", "0.033333", "--seconds", "100"};
    if (!script.empty())
      args.insert(args.end(), {"--script", script});
    return WindowTest::Shoot(ARENA_CONTENT_DIR, "main", frames, args);
  }

  const engine::Image& Button() {
    return *scene->Object(kPlayButton).GetComponent<engine::Image>();
  }

  // How much of the Play button's rectangle shows the button's colour.
  float ButtonShare(const Picture& picture) {
    return ShareOf(picture, Button().ScreenRect(), Button().color, 0.1f);
  }

  std::unique_ptr<LoadedScene> scene;
};

TEST_F(MainScreensPicture, TheMenuShowsTheLevelTheTitleAndThePlayButton) {
  const Picture menu = Shoot(15);
  ASSERT_FALSE(menu.Empty());
  EXPECT_EQ(Join(Faults(menu, *scene, {kLevelLabel, "Canvas/Title/Title Text", kPlayButton})), "");
  EXPECT_GT(ButtonShare(menu), 0.5f);
}

TEST_F(MainScreensPicture, AMatchShowsTheLevelAndTheTimeLeftWithoutThePlayButton) {
  // Play begins 3.2 s in; the picture is taken 3 s later.
  const Picture match = Shoot(186, TapPlayThen(""));
  ASSERT_FALSE(match.Empty());
  EXPECT_EQ(Join(Faults(match, *scene, {kLevelLabel, "Canvas/HUD/Level Time Left"})), "");
  EXPECT_LT(ButtonShare(match), 0.02f);
}

TEST_F(MainScreensPicture, AMatchFoundAtTimeZeroShowsNoMenu) {
  // Found on the first frame, after the scene's start-up; play begins 3 s in.
  const Picture match = Shoot(120, dir.Write("zero.txt", "0 findgame\n"));
  ASSERT_FALSE(match.Empty());
  EXPECT_EQ(Join(Faults(match, *scene, {kLevelLabel, "Canvas/HUD/Level Time Left"})), "");
  EXPECT_LT(ButtonShare(match), 0.02f);
}

TEST_F(MainScreensPicture, TheWinScreenShowsTheVictoryAndThePlayButtonAgain) {
  // Won 5 s in; the end step follows 2 s later.
  const Picture won = Shoot(240, TapPlayThen("5 win\n"));
  ASSERT_FALSE(won.Empty());
  EXPECT_EQ(Join(Faults(won, *scene,
                        {kLevelLabel, "Canvas/Victory/Banner/Result",
                         "Canvas/Victory/Banner/Detail", kPlayButton})),
            "");
  EXPECT_GT(ButtonShare(won), 0.5f);
}

}  // namespace
