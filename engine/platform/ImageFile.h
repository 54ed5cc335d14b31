#pragma once

#include <string>

#include "engine/content/ContentSource.h"
#include "engine/render/Texture.h"

namespace engine::platform {

/// Decodes an image file of the content (PNG, JPEG, ...) into RGBA pixels with rows from the
/// bottom up, as textures take them. An empty buffer and `error` set when it cannot be read.
PixelBuffer ReadImage(const ContentSource& content, const std::string& path, std::string& error);

/// Decodes an image held in memory, as ReadImage.
PixelBuffer DecodeImage(const std::string& bytes, std::string& error);

/// The bytes of a PNG file of pixels stored bottom row first (a PNG stores the top row first);
/// empty when there are no pixels.
std::string EncodePng(const PixelBuffer& pixels);

}  // namespace engine::platform
