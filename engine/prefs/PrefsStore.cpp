#include "engine/prefs/PrefsStore.h"

namespace engine {

int MemoryPrefs::GetInt(const std::string& key, int fallback) const {
  auto it = values_.find(key);
  return it != values_.end() ? it->second : fallback;
}

}  // namespace engine
