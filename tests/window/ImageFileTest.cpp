#include "engine/platform/ImageFile.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include "tests/fixtures/SimRun.h"

namespace {

using engine::Color;
using engine::PixelBuffer;

// Two columns, three rows: the bottom row red, the top row blue, green between.
PixelBuffer BottomUpStripes() {
  PixelBuffer p;
  p.width = 2;
  p.height = 3;
  p.rgba = {255, 0,   0,   255, 255, 0,   0,   255,   // bottom
            0,   255, 0,   255, 0,   255, 0,   255,   //
            0,   0,   255, 255, 0,   0,   255, 128};  // top, its right pixel half see-through
  return p;
}

TEST(ImageFile, PngKeepsTheBottomRowAtTheBottom) {
  arena::testing::TempDir dir;
  const std::string file = dir.File("stripes.png");
  ASSERT_TRUE(engine::platform::WritePng(file, BottomUpStripes()));

  engine::DirectorySource content(dir.Path());
  std::string error;
  const PixelBuffer back = engine::platform::ReadImage(content, "stripes.png", error);
  ASSERT_FALSE(back.Empty()) << error;
  EXPECT_EQ(back.width, 2);
  EXPECT_EQ(back.height, 3);
  EXPECT_EQ(back.rgba, BottomUpStripes().rgba);
  EXPECT_EQ(back.At(0, 0), (Color{1, 0, 0, 1}));
  EXPECT_EQ(back.At(0, 2), (Color{0, 0, 1, 1}));

  // In the file itself the first row stored is the top of the picture.
  const std::string bytes = arena::testing::ReadFile(file);
  int width = 0;
  int height = 0;
  int channels = 0;
  stbi_uc* raw =
      stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                            static_cast<int>(bytes.size()), &width, &height, &channels, 4);
  ASSERT_TRUE(raw);
  EXPECT_EQ(std::vector<uint8_t>(raw, raw + 8),
            std::vector<uint8_t>({0, 0, 255, 255, 0, 0, 255, 128}));
  stbi_image_free(raw);
}

TEST(ImageFile, UnreadableImagesSayWhy) {
  engine::MemorySource content;
  content.Add("textures/not_an_image.png", "plain text");
  struct Case {
    const char* path;
    const char* message;
  };
  for (const Case& c : {Case{"textures/missing.png", "cannot read textures/missing.png"},
                        Case{"textures/not_an_image.png", "textures/not_an_image.png: "}}) {
    std::string error;
    EXPECT_TRUE(engine::platform::ReadImage(content, c.path, error).Empty()) << c.path;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

}  // namespace
