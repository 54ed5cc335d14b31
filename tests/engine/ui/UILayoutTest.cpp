/*
 * Checks where interface elements are placed, which of them are shown and in what order, which
 * button a point hits, and how the reference screen fits a window. One fixture builds a tree of
 * nested elements and canvases for the placement, visibility and fill tests, and another stacks
 * three buttons for the hit tests. Tables hold the expected rectangles, fills and fits. An
 * element's rectangle starts at its parent's bottom-left corner plus its position, less its pivot
 * times its size.
 */
#include <gtest/gtest.h>

#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/ReferenceScreen.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIScreen.h"
#include "tests/fixtures/SceneFixture.h"

namespace {

using engine::Rect;
using engine::UIElement;
using engine::Vec2;

// A canvas with a centred panel holding a title, an icon behind a plain grouping object and a
// badge whose image and button share one object; a corner image sits on the canvas itself; a
// second canvas nested in the panel starts its own placement.
class UILayout : public arena::testing::SceneFixture {
 protected:
  // Runs from the top down, since each path needs its parent to exist already. The order also
  // matters to the drawing order test, which expects siblings in the order they are made here.
  UILayout() {
    ui = &scene->CreateObject("UI");
    canvas = ui->AddComponent<engine::Canvas>();
    Place<UIElement>("UI/Panel", {540, 960}, {600, 400}, {0.5f, 0.5f});
    Place<engine::Text>("UI/Panel/Title", {300, 350}, {400, 80}, {0.5f, 0.5f});
    Create("UI/Panel/Group");
    Place<engine::Image>("UI/Panel/Group/Icon", {0, 0}, {50, 50}, {0, 0});
    Place<engine::Image>("UI/Panel/Badge", {10, 10}, {20, 20}, {0, 0});
    Place<engine::Button>("UI/Panel/Badge", {100, 100}, {40, 40}, {1, 1});
    Place<engine::Image>("UI/Corner", {0, 0}, {100, 100}, {0, 0});
    Create("UI/Panel/Popup")->AddComponent<engine::Canvas>();
    Place<engine::Image>("UI/Panel/Popup/Window", {10, 20}, {30, 30}, {0, 0});
  }

  // Splits the path at its last slash: "UI/Panel/Group" makes an object "Group" under "UI/Panel".
  // The path needs a slash, so the root is created separately.
  engine::SceneObject* Create(const std::string& path) {
    const size_t slash = path.rfind('/');
    engine::SceneObject* parent = scene->Find(path.substr(0, slash));
    return &scene->CreateObject(path.substr(slash + 1), parent);
  }
  template <class T>
  T* Place(const std::string& path, Vec2 position, Vec2 size, Vec2 pivot) {
    // Reuses an object that is already there. The second call for "UI/Panel/Badge" thus adds its
    // button to the object that holds the image.
    engine::SceneObject* o = scene->Find(path);
    if (!o)
      o = Create(path);
    T* e = o->AddComponent<T>();
    e->position = position;
    e->size = size;
    e->pivot = pivot;
    return e;
  }
  template <class T = UIElement>
  T* Element(const std::string& path) {
    // Asking for UIElement also matches the derived types and gives the first one on the object,
    // which for Badge is the image. The button there has to be asked for by its own type.
    return scene->Find(path)->GetComponent<T>();
  }

  engine::SceneObject* ui;
  engine::Canvas* canvas;
};

// Expected rectangles are written as the bottom-left corner followed by the size.
struct RectCase {
  const char* path;
  bool button;  // the Button rather than the first element of the object
  Rect expected;
};

class ElementRect : public UILayout, public ::testing::WithParamInterface<RectCase> {};

TEST_P(ElementRect, FollowsThePlacementRule) {
  const RectCase& c = GetParam();
  const UIElement* e = c.button ? Element<engine::Button>(c.path) : Element(c.path);
  EXPECT_EQ(e->ScreenRect(), c.expected);
}

// Two cases traced: Panel starts at 540 - 300 = 240 and 960 - 200 = 760. The badge's button has
// its pivot at the top-right corner, so it starts at 240 + 100 - 40 = 300 and 760 + 100 - 40 =
// 820.
INSTANTIATE_TEST_SUITE_P(
    Elements, ElementRect,
    ::testing::Values(
        // A top-level element is placed on the screen: its pivot at its position.
        RectCase{"UI/Panel", false, {{240, 760}, {600, 400}}},
        RectCase{"UI/Corner", false, {{0, 0}, {100, 100}}},
        // Children are measured from the parent's bottom-left corner.
        RectCase{"UI/Panel/Title", false, {{340, 1070}, {400, 80}}},
        // Objects without an element pass placement through.
        RectCase{"UI/Panel/Group/Icon", false, {{240, 760}, {50, 50}}},
        // Elements sharing an object are each placed from the parent, not from each other.
        RectCase{"UI/Panel/Badge", false, {{250, 770}, {20, 20}}},
        RectCase{"UI/Panel/Badge", true, {{300, 820}, {40, 40}}},
        // A nested canvas starts from the screen again.
        RectCase{"UI/Panel/Popup/Window", false, {{10, 20}, {30, 30}}}));

TEST_F(UILayout, ParentAndCanvasLookups) {
  // The search upward skips Group, which has no element. It finds nothing for Panel, whose parent
  // holds just a canvas, and stops at the nested canvas for Window although Panel lies further up.
  EXPECT_EQ(Element("UI/Panel/Group/Icon")->ParentElement(), Element("UI/Panel"));
  EXPECT_EQ(Element("UI/Panel")->ParentElement(), nullptr);
  EXPECT_EQ(Element("UI/Panel/Popup/Window")->ParentElement(), nullptr);
  EXPECT_EQ(Element("UI/Panel/Title")->GetCanvas(), canvas);
  EXPECT_NE(Element("UI/Panel/Popup/Window")->GetCanvas(), canvas);
}

TEST_F(UILayout, ShownUnderAnEnabledCanvasOnly) {
  UIElement* title = Element("UI/Panel/Title");
  EXPECT_TRUE(title->IsShown());
  canvas->SetEnabled(false);
  EXPECT_FALSE(title->IsShown());
  // Each switch is turned back on before the next one is turned off, so every check has a single
  // cause.
  canvas->SetEnabled(true);
  scene->Find("UI/Panel")->SetActive(false);
  EXPECT_FALSE(title->IsShown());
  scene->Find("UI/Panel")->SetActive(true);
  title->SetEnabled(false);
  EXPECT_FALSE(title->IsShown());

  // An enabled element on an active object is still not shown when there is no canvas above it.
  auto* loose = scene->CreateObject("Loose").AddComponent<engine::Image>();
  EXPECT_FALSE(loose->IsShown());
}

TEST_F(UILayout, ShownElementsAreInDrawingOrder) {
  // Corner is disabled to show that hidden elements are left out of the list.
  Element("UI/Corner")->SetEnabled(false);
  std::vector<std::string> order;
  // Parents come before their children, so children are drawn over them. Badge appears twice
  // because its object holds two elements, and the nested canvas adds its window to the same list.
  for (UIElement* e : engine::ShownElements(*scene))
    order.push_back(e->Owner().name);
  EXPECT_EQ(order,
            (std::vector<std::string>{"Panel", "Title", "Icon", "Badge", "Badge", "Window"}));
}

// Buttons stacked on the reference screen: Low is drawn first, High over it, and a canvas
// sorted below holds Floor under both.
class ButtonHit : public arena::testing::SceneFixture {
 protected:
  // Low covers 0 to 100 and High 50 to 150 on both axes, so they overlap between 50 and 100. Floor
  // fills the whole screen.
  ButtonHit() {
    engine::SceneObject& front = scene->CreateObject("Front");
    front.AddComponent<engine::Canvas>();
    low = MakeButton(front, "Low", {0, 0});
    high = MakeButton(front, "High", {50, 50});
    engine::SceneObject& back = scene->CreateObject("Back");
    // The back canvas is created last, yet its lower sort order puts it underneath; creation order
    // alone would have drawn it on top.
    back.AddComponent<engine::Canvas>()->sortOrder = -1;
    floor = MakeButton(back, "Floor", {0, 0});
    floor->size = {1080, 1920};
  }
  engine::Button* MakeButton(engine::SceneObject& parent, const char* name, Vec2 corner) {
    auto* b = scene->CreateObject(name, &parent).AddComponent<engine::Button>();
    b->position = corner;
    // The pivot at the bottom-left makes the position the button's corner, so the edges tested
    // below are round numbers.
    b->pivot = {0, 0};
    b->size = {100, 100};
    return b;
  }

  engine::Button* low;
  engine::Button* high;
  engine::Button* floor;
};

TEST_F(ButtonHit, TopmostButtonUnderThePointWins) {
  struct Case {
    Vec2 point;
    engine::Button* expected;
  };
  // The lower edges belong to a button and the upper ones do not: (50, 50) already hits High,
  // while (150, 150) is just past it and falls to Floor. A point off every button gives null.
  for (const Case& c : {Case{{10, 10}, low}, Case{{75, 75}, high}, Case{{50, 50}, high},
                        Case{{149.9f, 149.9f}, high}, Case{{150, 150}, floor},
                        Case{{500, 500}, floor}, Case{{-1, 10}, nullptr}}) {
    EXPECT_EQ(engine::ButtonAt(*scene, c.point), c.expected) << c.point.x << ", " << c.point.y;
  }
}

// The point (75, 75) lies in all three buttons. Taking them out from the top down shows that a
// button that cannot be clicked does not block the one below it.
TEST_F(ButtonHit, NonInteractableOrHiddenButtonsLetThePointThrough) {
  high->interactable = false;
  EXPECT_EQ(engine::ButtonAt(*scene, {75, 75}), low);
  low->Owner().SetActive(false);
  EXPECT_EQ(engine::ButtonAt(*scene, {75, 75}), floor);
}

TEST_F(ButtonHit, ClickInvokesOnClickOnlyWhenInteractableAndShown) {
  int clicks = 0;
  low->onClick.AddListener([&clicks] { ++clicks; });
  low->Click();
  low->interactable = false;
  low->Click();
  // Restored so that the disabled canvas is the one reason left for the last click to be ignored.
  // Of the three clicks the first alone counts.
  low->interactable = true;
  low->Owner().Parent()->GetComponent<engine::Canvas>()->SetEnabled(false);
  low->Click();
  EXPECT_EQ(clicks, 1);
}

// Besides the rectangle, a case holds the part of the picture to draw, with (0, 0) as its
// bottom-left and (1, 1) as its top-right corner.
struct FillCase {
  engine::FillDirection direction;
  Rect rect;
  Vec2 uvMin, uvMax;
};

class ImageFill : public UILayout, public ::testing::WithParamInterface<FillCase> {};

TEST_P(ImageFill, DrawsTheFilledShareFromItsSide) {
  auto* bar = Element<engine::Image>("UI/Corner");
  // Corner sits at the origin with its pivot at the bottom-left, so the full bar runs from (0, 0)
  // to (200, 40).
  bar->size = {200, 40};
  bar->fillAmount = 0.25f;
  bar->fillDirection = GetParam().direction;
  const engine::FillRegion r = bar->Filled();
  EXPECT_EQ(r.rect, GetParam().rect);
  EXPECT_EQ(r.uvMin, GetParam().uvMin);
  EXPECT_EQ(r.uvMax, GetParam().uvMax);
}

// A quarter of the width is 50 and of the height 10. Filling from the right starts at 200 - 50 =
// 150 and takes the picture from 0.75 to 1, so the picture is cut off and not squeezed into the
// smaller area.
INSTANTIATE_TEST_SUITE_P(
    Directions, ImageFill,
    ::testing::Values(
        FillCase{engine::FillDirection::LeftToRight, {{0, 0}, {50, 40}}, {0, 0}, {0.25f, 1}},
        FillCase{engine::FillDirection::RightToLeft, {{150, 0}, {50, 40}}, {0.75f, 0}, {1, 1}},
        FillCase{engine::FillDirection::BottomToTop, {{0, 0}, {200, 10}}, {0, 0}, {1, 0.25f}},
        FillCase{engine::FillDirection::TopToBottom, {{0, 30}, {200, 10}}, {0, 0.75f}, {1, 1}}));

TEST_F(UILayout, FillAmountIsClampedWhenDrawn) {
  auto* bar = Element<engine::Image>("UI/Corner");
  bar->fillAmount = 1.5f;
  // The element is 100 by 100. An amount of 1.5 draws as 1 and -1 draws as 0, which leaves no
  // width but the full height, since the direction is not set here and fills along the width.
  EXPECT_EQ(bar->Filled().rect.size, Vec2(100, 100));
  bar->fillAmount = -1;
  EXPECT_EQ(bar->Filled().rect.size, Vec2(0, 100));
}

TEST(ReferenceScreen, FitsWindowsOfAnyShape) {
  struct Case {
    Vec2 window;
    float scale;
    Vec2 offset;
  };
  // The scale is the smaller of width / 1080 and height / 1920, and what is left over is halved on
  // both sides: 2160 wide gives (2160 - 1080) / 2 = 540. An empty window gets scale 1 and no
  // offset.
  for (const Case& c : {Case{{1080, 1920}, 1, {0, 0}}, Case{{540, 960}, 0.5f, {0, 0}},
                        Case{{2160, 1920}, 1, {540, 0}}, Case{{1080, 3840}, 1, {0, 960}},
                        Case{{0, 0}, 1, {0, 0}}}) {
    const engine::ScreenFit fit = engine::FitReferenceScreen(c.window);
    EXPECT_EQ(fit.scale, c.scale);
    EXPECT_EQ(fit.offset, c.offset);
  }
  // Insets shrink the clear part of the window; the screen fits there, centred in it. Insets
  // that leave nothing clear are ignored.
  struct InsetCase {
    Vec2 window;
    engine::ScreenInsets insets;
    float scale;
    Vec2 offset;
  };
  // Insets are listed as left, top, right, bottom, and the offset counts from the bottom-left. In
  // the second case 2400 - 100 - 60 = 2240 is clear, 320 more than needed, so the offset is 60 +
  // 160 = 220. In the last case 600 + 600 exceeds the width of 1080, so the insets are dropped.
  for (const InsetCase& c :
       {InsetCase{{1080, 1920}, {0, 192, 0, 0}, 0.9f, {54, 0}},
        InsetCase{{1080, 2400}, {0, 100, 0, 60}, 1, {0, 220}},
        InsetCase{{1080, 2400}, {0, 300, 0, 100}, 1, {0, 140}},
        InsetCase{{1920, 1080}, {100, 0, 20, 0}, 0.5625f, {100 + (1800 - 607.5f) / 2, 0}},
        InsetCase{{1080, 1920}, {600, 0, 600, 0}, 1, {0, 0}}}) {
    const engine::ScreenFit fit = engine::FitReferenceScreen(c.window, c.insets);
    // Scales such as 0.9 have no exact float value, so these comparisons allow for rounding,
    // unlike those of the first table.
    EXPECT_FLOAT_EQ(fit.scale, c.scale);
    EXPECT_FLOAT_EQ(fit.offset.x, c.offset.x);
    EXPECT_FLOAT_EQ(fit.offset.y, c.offset.y);
  }
  const engine::ScreenFit wide = engine::FitReferenceScreen({2160, 1920});
  // The scale is 1 here, so the two conversions differ by the side offset of 540 alone: 100 + 540
  // = 640, and back again.
  EXPECT_EQ(wide.ToWindow({100, 200}), Vec2(640, 200));
  EXPECT_EQ(wide.ToReference({640, 200}), Vec2(100, 200));
}

}  // namespace
