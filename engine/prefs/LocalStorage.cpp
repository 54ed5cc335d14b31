// The page's localStorage through Emscripten's JavaScript bridge (browser builds only).
#include <emscripten/emscripten.h>

#include <cstdlib>

#include "engine/prefs/BrowserPrefs.h"

// JavaScript, which clang-format would mangle.
// clang-format off
// The item under the key as a string the caller frees, null when there is none; sets
// *reachable to 0 when localStorage cannot be read at all.
EM_JS(char*, ArenaStorageGet, (const char* key, int* reachable), {
  try {
    var item = window.localStorage.getItem(UTF8ToString(key));
    if (item === null)
      return 0;
    var size = lengthBytesUTF8(item) + 1;
    var text = _malloc(size);
    stringToUTF8(item, text, size);
    return text;
  } catch (e) {
    HEAP32[reachable >> 2] = 0;
    return 0;
  }
});

// Stores the text under the key; 0 when the browser refuses.
EM_JS(int, ArenaStorageSet, (const char* key, const char* text), {
  try {
    window.localStorage.setItem(UTF8ToString(key), UTF8ToString(text));
    return 1;
  } catch (e) {
    return 0;
  }
});
// clang-format on

namespace {

class PageLocalStorage : public engine::WebStorage {
 public:
  std::optional<std::string> Get(const std::string& key, bool& reachable) const override {
    int canRead = 1;
    char* item = ArenaStorageGet(key.c_str(), &canRead);
    reachable = canRead != 0;
    if (!item)
      return std::nullopt;
    std::string text(item);
    std::free(item);
    return text;
  }

  bool Set(const std::string& key, const std::string& text) override {
    return ArenaStorageSet(key.c_str(), text.c_str()) != 0;
  }
};

}  // namespace

namespace engine {

std::unique_ptr<WebStorage> LocalStorage() {
  return std::make_unique<PageLocalStorage>();
}

}  // namespace engine
