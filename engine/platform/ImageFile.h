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

/// Writes pixels stored bottom row first as a PNG file (which stores the top row first).
bool WritePng(const std::string& file, const PixelBuffer& pixels);

}  // namespace engine::platform
