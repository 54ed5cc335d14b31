// An image on an object turned about the screen's axis (a spinner) is drawn turned about its
// rectangle's centre; UI placement itself ignores transforms.
#include <gtest/gtest.h>

#include <string>

#include "tests/window/WindowTest.h"

namespace {

using arena::testing::Describe;
using arena::testing::Near;
using arena::testing::Picture;
using engine::Color;
using engine::Vec2;

const Color kRed{0.9f, 0.1f, 0.1f, 1};
const Color kBlue{0.1f, 0.2f, 0.9f, 1};

// A scene of one 600×600 image in the screen's middle: a red band on the left, a blue one on the
// right, its object turned by `degrees` about the screen's axis.
std::string Scene(int degrees) {
  return R"({ "objects": [ { "name": "Canvas", "components": [{ "type": "Canvas" }], "children": [
    { "name": "Bands", "rotation": [0, 0, )" +
         std::to_string(degrees) + R"(], "components": [
      { "type": "Image", "position": [540, 960], "size": [600, 600],
        "sprite": "assets/bands.json" } ] } ] } ] })";
}

constexpr const char* kBands = R"({ "type": "Texture", "kind": "Stripes",
  "stripeDirection": "Vertical", "colors": [[0.9, 0.1, 0.1], [0.1, 0.2, 0.9]],
  "filter": "Point" })";

class TurnedImage : public arena::testing::WindowTest {};

TEST_F(TurnedImage, IsDrawnTurnedAboutItsCentre) {
  struct Case {
    int degrees;
    Color bottomLeft, topRight, bottomRight, topLeft;
  };
  // Turned a quarter counter-clockwise, the red band lies along the bottom.
  const Case cases[] = {
      {0, kRed, kBlue, kBlue, kRed},
      {90, kRed, kBlue, kRed, kBlue},
      {180, kBlue, kRed, kRed, kBlue},
  };
  dir.Write("content/assets/bands.json", kBands);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    dir.Write("content/scenes/turned.json", Scene(c.degrees));
    const Picture picture = Shoot(dir.File("content"), "turned", 2);
    ASSERT_FALSE(picture.Empty());
    const struct {
      const char* where;
      Vec2 at;
      Color wanted;
    } looks[] = {{"bottom left", {390, 810}, c.bottomLeft},
                 {"top right", {690, 1110}, c.topRight},
                 {"bottom right", {690, 810}, c.bottomRight},
                 {"top left", {390, 1110}, c.topLeft}};
    for (const auto& look : looks) {
      const Color seen = picture.MeanAt(look.at);
      EXPECT_TRUE(Near(seen, look.wanted, 0.06f))
          << look.where << ": expected " << Describe(look.wanted) << ", seen " << Describe(seen);
    }
  }
}

}  // namespace
