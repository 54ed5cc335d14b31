#include "engine/platform/ImageFile.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <fstream>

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
  const std::string png = engine::platform::EncodePng(BottomUpStripes());
  ASSERT_FALSE(png.empty());
  std::ofstream(file, std::ios::binary) << png;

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

// The start of a PNG file that claims a picture of `width` by `height` pixels.
std::string PngHeader(uint32_t width, uint32_t height) {
  std::string bytes = "\x89PNG\r\n\x1a\n";
  bytes += std::string("\0\0\0\x0dIHDR", 8);
  for (const uint32_t side : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8)
      bytes += static_cast<char>((side >> shift) & 0xff);
  }
  bytes += std::string("\x08\x06\0\0\0", 5);  // 8 bits per channel, RGBA
  return bytes + std::string(4, '\0');        // the checksum, which decoders pass over
}

TEST(ImageFile, UnreadableImagesSayWhy) {
  engine::MemorySource content;
  content.Add("textures/not_an_image.png", "plain text");
  // A few bytes of header claim a picture of a gigabyte: never decoded.
  content.Add("textures/huge.png", PngHeader(16384, 16384));
  content.Add("textures/tall.png", PngHeader(1, 4097));
  struct Case {
    const char* path;
    const char* message;
  };
  for (const Case& c :
       {Case{"textures/missing.png", "cannot read textures/missing.png"},
        Case{"textures/not_an_image.png", "textures/not_an_image.png: "},
        Case{"textures/huge.png",
             "textures/huge.png: the picture is 16384x16384 pixels, larger than 4096 on a side"},
        Case{"textures/tall.png", "textures/tall.png: the picture is 1x4097 pixels"}}) {
    std::string error;
    EXPECT_TRUE(engine::platform::ReadImage(content, c.path, error).Empty()) << c.path;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

}  // namespace
