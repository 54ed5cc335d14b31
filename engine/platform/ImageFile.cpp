/*
 * Turns encoded pictures into RGBA pixels whose first row is the bottom one, and such pixels back
 * into PNG bytes, with the stb libraries as the codecs. Reading goes from the content source to
 * raw bytes to the decoder, and each step that fails hands back an empty buffer with the reason in
 * the error text. Both directions pass through the same row flip, because stb works from the top
 * row down.
 */
#include "engine/platform/ImageFile.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <string>

#include "engine/content/ContentLimits.h"

namespace engine::platform {

namespace {

// Reverses the order of the rows in place (top-down files, bottom-up textures).
void FlipRows(std::vector<uint8_t>& rgba, int width, int height) {
  const size_t stride = static_cast<size_t>(width) * 4;
  // The two indices meet in the middle: with 5 rows, 0 swaps with 4 and 1 with 3, and row 2 stays.
  for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
    std::swap_ranges(
        rgba.begin() + static_cast<std::ptrdiff_t>(stride * static_cast<size_t>(top)),
        rgba.begin() + static_cast<std::ptrdiff_t>(stride * static_cast<size_t>(top + 1)),
        rgba.begin() + static_cast<std::ptrdiff_t>(stride * static_cast<size_t>(bottom)));
  }
}

}  // namespace

PixelBuffer DecodeImage(const std::string& bytes, std::string& error) {
  PixelBuffer out;
  int width = 0;
  int height = 0;
  int channels = 0;
  // The header alone says how large the picture is, before anything is decoded.
  constexpr int kMaxSide = content_limits::kMaxPictureSide;
  // A header that cannot be read skips this check and leaves the failure to the decoder below,
  // which has the reason to report.
  if (stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                            static_cast<int>(bytes.size()), &width, &height, &channels) &&
      (width > kMaxSide || height > kMaxSide)) {
    error = "the picture is " + std::to_string(width) + "x" + std::to_string(height) +
            " pixels, larger than " + std::to_string(kMaxSide) + " on a side";
    return out;
  }
  // The last argument asks for four channels whatever the file holds, so the copy below can count
  // on 4 bytes per pixel.
  stbi_uc* data =
      stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                            static_cast<int>(bytes.size()), &width, &height, &channels, 4);
  if (!data) {
    error = stbi_failure_reason() ? stbi_failure_reason() : "cannot decode the image";
    return out;
  }
  out.width = width;
  out.height = height;
  out.rgba.assign(data, data + static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  stbi_image_free(data);
  FlipRows(out.rgba, width, height);
  return out;
}

PixelBuffer ReadImage(const ContentSource& content, const std::string& path, std::string& error) {
  const std::optional<std::string> bytes = content.Read(path);
  if (!bytes) {
    error = "cannot read " + path + " in " + content.Describe();
    return PixelBuffer{};
  }
  PixelBuffer pixels = DecodeImage(*bytes, error);
  if (pixels.Empty())
    error = path + ": " + error;
  return pixels;
}

std::string EncodePng(const PixelBuffer& pixels) {
  if (pixels.Empty())
    return {};
  // The flip works in place and the caller's pixels are const, so it is done on a copy.
  std::vector<uint8_t> topDown = pixels.rgba;
  FlipRows(topDown, pixels.width, pixels.height);
  std::string bytes;
  const auto append = [](void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<size_t>(size));
  };
  if (!stbi_write_png_to_func(append, &bytes, pixels.width, pixels.height, 4, topDown.data(),
                              pixels.width * 4))
    return {};
  return bytes;
}

}  // namespace engine::platform
