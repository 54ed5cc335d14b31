#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "engine/content/ContentSource.h"
#include "engine/render/Texture.h"

namespace engine::platform {

/// The GL textures of Texture assets, each uploaded once when first drawn and kept while the
/// asset lives. File textures are read from the content; one that cannot be read logs an error
/// once and draws white. Needs a current GL context for its whole life.
class TextureCache {
 public:
  TextureCache();
  ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  /// The GL texture name of `texture`, a plain white one for none; a file texture seen for the
  /// first time is read from `content` (none: it draws white).
  unsigned Get(const std::shared_ptr<Texture>& texture, const ContentSource* content);
  /// The plain white texture.
  unsigned White() const { return white_; }
  /// Releases the textures of assets that are gone.
  void Prune();

 private:
  struct Entry {
    std::weak_ptr<Texture> asset;
    unsigned name = 0;
  };

  unsigned Upload(const Texture& texture, const ContentSource* content);

  unsigned white_ = 0;
  std::unordered_map<const Texture*, Entry> entries_;
};

}  // namespace engine::platform
