/*
 * Generates textures in memory and checks their size and chosen pixels, without any graphics
 * device. Each test builds a texture through a factory or by setting its fields, calls
 * GeneratePixels and reads the resulting buffer. Stripes are checked pixel by pixel through a
 * table of cases, while solid and radial textures and the size limits have tests of their own.
 * Rows count from the bottom in all of them.
 */
#include "engine/render/Texture.h"

#include <gtest/gtest.h>

namespace {

using engine::Color;
using engine::StripeDirection;
using engine::Texture;

const Color kBlack{0, 0, 0, 1};
const Color kRed{1, 0, 0, 1};
const Color kGold{1, 0.8f, 0, 1};

// Colours survive the trip through bytes to within one step.
void ExpectColor(Color actual, Color expected) {
  // One byte step is 1/255. For example 0.25 * 255 is 63.75, which is stored as 64 and reads back
  // as about 0.251, so an exact comparison would fail.
  EXPECT_NEAR(actual.r, expected.r, 1.0f / 255);
  EXPECT_NEAR(actual.g, expected.g, 1.0f / 255);
  EXPECT_NEAR(actual.b, expected.b, 1.0f / 255);
  EXPECT_NEAR(actual.a, expected.a, 1.0f / 255);
}

// One pixel to look up in a three-band picture of the given size. The name becomes part of the
// test's name, so it has to be unique and made of letters, digits or underscores.
struct PixelCase {
  const char* name;
  StripeDirection direction;
  int width, height;
  int x, y;  // y counts rows from the bottom
  Color expected;
};

class StripePixels : public ::testing::TestWithParam<PixelCase> {};

TEST_P(StripePixels, BandsCoverTheirShareOfThePicture) {
  const PixelCase& c = GetParam();
  const auto flag = Texture::Stripes(c.direction, {kBlack, kRed, kGold}, c.width, c.height);
  const engine::PixelBuffer pixels = flag->GeneratePixels();
  ASSERT_EQ(pixels.width, c.width);
  ASSERT_EQ(pixels.height, c.height);
  // Four bytes for each pixel, with no padding between rows.
  ASSERT_EQ(pixels.rgba.size(), static_cast<size_t>(c.width * c.height * 4));
  ExpectColor(pixels.At(c.x, c.y), c.expected);
}

// The cases sit on both sides of the band edges. With 6 rows each horizontal band takes 2: rows 5
// and 4 are black, 3 and 2 red, 1 and 0 gold. With 7 columns the bands take columns 0 to 2, 3 to 4
// and 5 to 6.
INSTANTIATE_TEST_SUITE_P(
    Flags, StripePixels,
    ::testing::Values(
        // Horizontal bands are listed from the top: black over red over gold.
        PixelCase{"TopRowIsTheFirstBand", StripeDirection::Horizontal, 6, 6, 0, 5, kBlack},
        PixelCase{"FirstBandEnds", StripeDirection::Horizontal, 6, 6, 5, 4, kBlack},
        PixelCase{"MiddleBand", StripeDirection::Horizontal, 6, 6, 2, 3, kRed},
        PixelCase{"MiddleBandEnds", StripeDirection::Horizontal, 6, 6, 2, 2, kRed},
        PixelCase{"BottomRowIsTheLastBand", StripeDirection::Horizontal, 6, 6, 3, 0, kGold},
        // Vertical bands from the left; 7 columns split 3, 2, 2.
        PixelCase{"LeftColumnIsTheFirstBand", StripeDirection::Vertical, 7, 2, 0, 0, kBlack},
        PixelCase{"UnevenFirstBandEnds", StripeDirection::Vertical, 7, 2, 2, 1, kBlack},
        PixelCase{"UnevenMiddleBandStarts", StripeDirection::Vertical, 7, 2, 3, 0, kRed},
        PixelCase{"UnevenMiddleBandEnds", StripeDirection::Vertical, 7, 2, 4, 1, kRed},
        PixelCase{"UnevenLastBand", StripeDirection::Vertical, 7, 2, 5, 0, kGold}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Texture, SolidFillsEveryPixel) {
  const engine::PixelBuffer pixels =
      Texture::Solid(Color{0.5f, 0.25f, 1, 0.5f}, 3)->GeneratePixels();
  ASSERT_EQ(pixels.width, 3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x)
      ExpectColor(pixels.At(x, y), Color{0.5f, 0.25f, 1, 0.5f});
  }
  // 0.5 * 255 is 127.5; cutting off the fraction would give 127, which the tolerance above would
  // still accept.
  EXPECT_EQ(pixels.rgba[0], 128);  // 0.5 rounds to the nearer byte
}

TEST(Texture, GeneratedSizeDefaultsAndFilesHaveNoPixels) {
  // Neither colours nor a size are set, so the buffer falls back to white and to the default side
  // in both directions.
  Texture stripes;
  stripes.kind = engine::TextureKind::Stripes;
  const engine::PixelBuffer white = stripes.GeneratePixels();
  EXPECT_EQ(white.width, Texture::kDefaultGeneratedSize);
  EXPECT_EQ(white.height, Texture::kDefaultGeneratedSize);
  ExpectColor(white.At(10, 10), Color{1, 1, 1, 1});

  const auto file = Texture::FromFile("textures/flag.png");
  EXPECT_FALSE(file->IsGenerated());
  // A texture that names a file yields an empty buffer here, so callers have to tell the two kinds
  // apart with IsGenerated.
  EXPECT_TRUE(file->GeneratePixels().Empty());
}

TEST(Texture, RadialFadesFromItsColourInTheMiddleToNothingAtTheEdge) {
  const Color glow{1, 0.3f, 0.1f, 0.8f};
  const engine::PixelBuffer pixels = Texture::Radial(glow, 32)->GeneratePixels();
  ASSERT_EQ(pixels.width, 32);
  ASSERT_EQ(pixels.height, 32);
  // The colour stays; only its alpha fades, falling outward and alike in every direction.
  const Color middle = pixels.At(16, 16);
  EXPECT_NEAR(middle.r, 1, 1.0f / 255);
  EXPECT_NEAR(middle.g, 0.3f, 1.0f / 255);
  // The middle of 32 pixels lies between columns 15 and 16, so pixel 16 is already slightly off
  // centre and its alpha may have begun to fall.
  EXPECT_NEAR(middle.a, 0.8f, 0.02f);
  // Column 24 is about halfway out. The wide bounds leave the exact shape of the fade open.
  const float half = pixels.At(24, 16).a;
  EXPECT_GT(half, 0.2f);
  EXPECT_LT(half, 0.6f);
  EXPECT_NEAR(pixels.At(16, 24).a, half, 1.0f / 255);
  // Measured from pixel centres, (7, 15) mirrors (24, 16): 7.5 and 24.5 both lie 8.5 from the
  // middle at 16, and 15.5 and 16.5 both lie 0.5 from it.
  EXPECT_NEAR(pixels.At(7, 15).a, half, 1.0f / 255);
  // Tighter than a straight-line fade over a radius of 16 would allow: at 15.5 from the middle
  // that would still leave about 0.8 * 0.5 / 16 = 0.025.
  EXPECT_LT(pixels.At(31, 16).a, 0.01f);
  // Corners lie outside the circle.
  EXPECT_EQ(pixels.At(0, 0).a, 0);
  EXPECT_EQ(pixels.At(31, 31).a, 0);
}

}  // namespace

// Each side is limited by itself: the height stays 3 and is not scaled down in proportion to the
// width.
TEST(GeneratedTexture, AHugeSizeIsCutToTheLargestGeneratedSide) {
  engine::Texture t;
  t.kind = engine::TextureKind::Solid;
  t.width = 100000;
  t.height = 3;
  const engine::PixelBuffer pixels = t.GeneratePixels();
  EXPECT_EQ(pixels.width, engine::Texture::kMaxGeneratedSize);
  EXPECT_EQ(pixels.height, 3);
}
