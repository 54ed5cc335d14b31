/*
 * Loads a whole menu from JSON and checks that its interface components get their fields, their
 * place on the screen and a working button binding. The fixture registers a striped flag texture
 * and then a template whose full-screen panel holds a text, a partly filled image and a button.
 * The single test instantiates the menu, reads the components by path, and at the end clicks the
 * button to run the call described in the JSON.
 */
#include <gtest/gtest.h>

#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "tests/fixtures/SceneFixture.h"

namespace {

using engine::Color;
using engine::Vec2;

class UIContent : public arena::testing::SceneFixture {
 protected:
  // The panel is 1080 by 1920 and centred at (540, 960), so its bottom-left corner is at (0, 0).
  // Positions of its children are therefore screen positions too, which the rectangle checks below
  // make use of.
  UIContent() {
    AddContent("assets/flags/de.json", R"({"type": "Texture", "kind": "Stripes",
      "colors": [[0, 0, 0], [1, 0, 0], [1, 0.8, 0]], "width": 30, "height": 18})");
    AddContent("templates/menu.json", R"({
      "name": "Menu", "layer": "UI",
      "components": [{"type": "Canvas", "sortOrder": 2}, {"type": "EventSystem"}],
      "children": [
        {"name": "Panel", "components": [{"type": "UIElement", "position": [540, 960],
                                          "size": [1080, 1920]}],
         "children": [
           {"name": "Level", "components": [{"type": "Text", "text": "LEVEL 7", "fontSize": 64,
             "color": [1, 1, 0], "alignment": "Left", "bold": true, "position": [20, 1800],
             "size": [500, 80], "pivot": [0, 0.5]}]},
           {"name": "Progress", "components": [{"type": "Image", "sprite": "assets/flags/de.json",
             "color": [0.2, 1, 0.2, 0.8], "fillAmount": 0.4, "fillDirection": "BottomToTop"}]},
           {"name": "Play", "components": [
             {"type": "Image", "color": [0, 0.6, 1]},
             {"type": "Button", "interactable": true, "position": [540, 300], "size": [400, 150],
              "onClick": [{"object": "Panel", "component": "SceneObject", "method": "SetActive",
                           "arg": false}]}]}
         ]}
      ]})");
  }
};

TEST_F(UIContent, EveryUITypeLoadsItsFieldsAndButtonsCallTheirBindings) {
  engine::SceneObject& menu =
      engine::Instantiate(*scene, *Assets().LoadTemplate("templates/menu.json"));
  auto* canvas = menu.GetComponent<engine::Canvas>();
  ASSERT_TRUE(canvas && menu.GetComponent<engine::EventSystem>());
  EXPECT_EQ(canvas->sortOrder, 2);

  auto* level = menu.Find("Panel/Level")->GetComponent<engine::Text>();
  ASSERT_TRUE(level);
  EXPECT_EQ(level->text, "LEVEL 7");
  EXPECT_EQ(level->fontSize, 64);
  EXPECT_EQ(level->color, (Color{1, 1, 0, 1}));
  EXPECT_EQ(level->alignment, engine::TextAlignment::Left);
  EXPECT_TRUE(level->bold);
  // The pivot (0, 0.5) puts the middle of the left edge at (20, 1800). Half of the height 80 is
  // 40, so the bottom edge is at 1800 - 40 = 1760.
  EXPECT_EQ(level->ScreenRect().min, Vec2(20, 1760));

  auto* progress = menu.Find("Panel/Progress")->GetComponent<engine::Image>();
  ASSERT_TRUE(progress && progress->sprite);
  // Compares the pointer: loading the path again must give the very object that the image refers
  // to, not an equal copy.
  EXPECT_EQ(progress->sprite, Assets().LoadAsset("assets/flags/de.json"));
  EXPECT_EQ(progress->fillAmount, 0.4f);
  EXPECT_EQ(progress->fillDirection, engine::FillDirection::BottomToTop);

  auto* play = menu.Find("Panel/Play")->GetComponent<engine::Button>();
  ASSERT_TRUE(play);
  // The JSON sets no pivot, so this also fixes the default at the centre: 540 - 400 / 2 = 340 and
  // 300 - 150 / 2 = 225.
  EXPECT_EQ(play->ScreenRect(), (engine::Rect{{340, 225}, {400, 150}}));
  // Calls the button directly, without touches. Its binding passes false to SetActive on Panel,
  // the button's own parent, so the click hides the button along with everything else in the
  // panel.
  play->Click();
  // The panel has to be found by path even though it is now inactive.
  EXPECT_FALSE(menu.Find("Panel")->ActiveSelf());
}

}  // namespace
