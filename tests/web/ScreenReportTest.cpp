#include "app/runner/ScreenReport.h"

#include <gtest/gtest.h>

#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "tests/fixtures/SceneFixture.h"

namespace {

using engine::Vec2;

// A menu: a level label near the top, a Play button near the bottom and a hidden text.
class MenuScreen : public arena::testing::SceneFixture {
 protected:
  MenuScreen() {
    engine::SceneObject& ui = scene->CreateObject("Canvas");
    ui.AddComponent<engine::Canvas>();
    auto* label = scene->CreateObject("Level Label", &ui).AddComponent<engine::Text>();
    label->position = {540, 1820};
    label->size = {600, 80};
    label->text = "LEVEL 1";
    engine::SceneObject& play = scene->CreateObject("PlayButton", &ui);
    button = play.AddComponent<engine::Button>();
    button->position = {540, 360};
    button->size = {640, 200};
    engine::SceneObject& hidden = scene->CreateObject("Hidden", &ui);
    hidden.AddComponent<engine::Text>()->text = "not shown";
    hidden.SetActive(false);
  }

  static void ExpectRect(const nlohmann::json& rect, float x, float y, float w, float h) {
    ASSERT_EQ(rect.size(), 4u);
    EXPECT_NEAR(rect[0].get<float>(), x, 1e-3);
    EXPECT_NEAR(rect[1].get<float>(), y, 1e-3);
    EXPECT_NEAR(rect[2].get<float>(), w, 1e-3);
    EXPECT_NEAR(rect[3].get<float>(), h, 1e-3);
  }

  engine::Button* button = nullptr;
};

TEST_F(MenuScreen, RectanglesAreWindowPointsFromTheTopLeftThroughTheLetterbox) {
  // A phone's page: the reference screen is as wide as the page, with bars above and below.
  const float scale = 390.0f / 1080.0f;
  const float bar = (844.0f - 1920.0f * scale) / 2;
  const nlohmann::json report = arena::ScreenReport(*scene, Vec2(390, 844));
  ASSERT_EQ(report["texts"].size(), 1u) << "the hidden text is left out";
  EXPECT_EQ(report["texts"][0]["object"], "Level Label");
  EXPECT_EQ(report["texts"][0]["text"], "LEVEL 1");
  ExpectRect(report["texts"][0]["rect"], 240 * scale, bar + 60 * scale, 600 * scale, 80 * scale);
  ASSERT_EQ(report["buttons"].size(), 1u);
  EXPECT_EQ(report["buttons"][0]["object"], "PlayButton");
  EXPECT_EQ(report["buttons"][0]["interactable"], true);
  ExpectRect(report["buttons"][0]["rect"], 220 * scale, bar + 1460 * scale, 640 * scale,
             200 * scale);
}

TEST_F(MenuScreen, TheScreenKeepsClearOfTheSafeAreaInsets) {
  // A phone of the reference shape with a notch (40 points at the top, 20 at the bottom): the
  // screen fits in the 580 points between them and is centred across.
  const engine::ScreenInsets insets{0, 40, 0, 20};
  const float scale = 580.0f / 1920.0f;
  const float left = (360 - 1080 * scale) / 2;
  const nlohmann::json report = arena::ScreenReport(*scene, Vec2(360, 640), insets);
  ExpectRect(report["texts"][0]["rect"], left + 240 * scale, 40 + 60 * scale, 600 * scale,
             80 * scale);
  ExpectRect(report["buttons"][0]["rect"], left + 220 * scale, 40 + 1460 * scale, 640 * scale,
             200 * scale);
}

TEST_F(MenuScreen, AWideWindowPutsTheBarsAtTheSides) {
  button->interactable = false;
  const nlohmann::json report = arena::ScreenReport(*scene, Vec2(1200, 960));
  ExpectRect(report["buttons"][0]["rect"], 330 + 110, 730, 320, 100);
  EXPECT_EQ(report["buttons"][0]["interactable"], false);
}

}  // namespace
