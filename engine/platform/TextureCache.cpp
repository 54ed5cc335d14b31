/*
 * Turns Texture assets into GL texture names, uploading on the first request and answering later
 * ones from a map keyed by the asset's address. Entries hold weak pointers, so the cache keeps no
 * asset alive and can tell a reused address from the asset it knew. A failed read is stored as the
 * shared white texture, which is why entry names are compared with white_ before they are deleted.
 */
#include "engine/platform/TextureCache.h"

#include "engine/core/Log.h"
#include "engine/platform/Gl.h"
#include "engine/platform/ImageFile.h"

namespace engine::platform {

namespace {

GLuint UploadPixels(const PixelBuffer& pixels, TextureFilter filter) {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, pixels.width, pixels.height, 0, GL_RGBA,
               GL_UNSIGNED_BYTE, pixels.rgba.data());
  // The mipmapped minifying filter below needs the full chain; without it the texture would be
  // incomplete.
  glGenerateMipmap(GL_TEXTURE_2D);
  // The texture's own sampling serves the UI; the scene renderer binds samplers of its own.
  const bool point = filter == TextureFilter::Point;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                  point ? GL_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, point ? GL_NEAREST : GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  return name;
}

PixelBuffer WhitePixels() {
  PixelBuffer white;
  white.width = white.height = 1;
  white.rgba = {255, 255, 255, 255};
  return white;
}

}  // namespace

TextureCache::TextureCache() : white_(UploadPixels(WhitePixels(), TextureFilter::Point)) {}

TextureCache::~TextureCache() {
  for (auto& [key, entry] : entries_) {
    if (entry.name != white_)
      glDeleteTextures(1, &entry.name);
  }
  glDeleteTextures(1, &white_);
}

// Get stores the white fallback like any other name, so a failed file is not tried again while its
// entry stands, even if `content` is given later.
unsigned TextureCache::Upload(const Texture& texture, const ContentSource* content) {
  if (texture.IsGenerated())
    return UploadPixels(texture.GeneratePixels(), texture.filter);
  std::string error;
  const PixelBuffer pixels = content ? ReadImage(*content, texture.file, error) : PixelBuffer{};
  if (pixels.Empty()) {
    Log::Error("texture not drawn: " + (content ? error : texture.file));
    return white_;
  }
  return UploadPixels(pixels, texture.filter);
}

unsigned TextureCache::Get(const std::shared_ptr<Texture>& texture, const ContentSource* content) {
  if (!texture)
    return white_;
  auto it = entries_.find(texture.get());
  if (it != entries_.end()) {
    // The same address may belong to a new asset once the old one is gone.
    if (it->second.asset.lock() == texture)
      return it->second.name;
    if (it->second.name != white_)
      glDeleteTextures(1, &it->second.name);
    entries_.erase(it);
  }
  const unsigned name = Upload(*texture, content);
  entries_.emplace(texture.get(), Entry{texture, name});
  return name;
}

// Compares no addresses and never follows the keys, which may dangle by now; the weak pointer
// alone decides.
void TextureCache::Prune() {
  std::erase_if(entries_, [this](auto& item) {
    if (!item.second.asset.expired())
      return false;
    if (item.second.name != white_)
      glDeleteTextures(1, &item.second.name);
    return true;
  });
}

}  // namespace engine::platform
