/*
 * Wraps each store's own Commit in a shared Save that records the outcome, and gives the in-memory
 * store a Commit that counts attempts and can refuse.
 */
#include "engine/prefs/PrefsStore.h"

#include "engine/core/Log.h"

namespace engine {

bool PrefsStore::Save() {
  lastSaveFailed_ = !Commit();
  if (lastSaveFailed_)
    ++failedSaves_;
  return !lastSaveFailed_;
}

bool MemoryPrefs::Commit() {
  ++saves_;
  if (failSaves)
    Log::Error("prefs: saving failed (the test store refuses saves)");
  return !failSaves;
}

int MemoryPrefs::GetInt(const std::string& key, int fallback) const {
  auto it = values_.find(key);
  return it != values_.end() ? it->second : fallback;
}

}  // namespace engine
