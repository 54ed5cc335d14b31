#include "engine/prefs/BrowserPrefs.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "engine/core/Log.h"

namespace engine {

std::string BrowserPrefs::Encode(int value) {
  return std::to_string(value);
}

std::optional<int> BrowserPrefs::Decode(const std::string& text) {
  // Only what Encode writes: an optional minus sign and digits, nothing around them.
  const size_t digits = !text.empty() && text[0] == '-' ? 1 : 0;
  if (text.size() == digits || text.find_first_not_of("0123456789", digits) != std::string::npos)
    return std::nullopt;
  errno = 0;
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  if (errno == ERANGE || value < INT_MIN || value > INT_MAX)
    return std::nullopt;
  return static_cast<int>(value);
}

std::optional<int> BrowserPrefs::Lookup(const std::string& key) const {
  auto it = values_.find(key);
  if (it != values_.end())
    return it->second;
  bool reachable = true;
  const std::optional<std::string> item = storage_->Get(key, reachable);
  std::optional<int> value;
  if (!reachable && !unreachableReported_) {
    unreachableReported_ = true;
    Log::Error("prefs: the browser's storage cannot be read; starting from defaults");
  }
  if (item) {
    value = Decode(*item);
    if (!value)
      Log::Error("prefs: ignoring key " + key + ": its value is not an integer");
  }
  values_.emplace(key, value);
  return value;
}

int BrowserPrefs::GetInt(const std::string& key, int fallback) const {
  return Lookup(key).value_or(fallback);
}

void BrowserPrefs::SetInt(const std::string& key, int value) {
  values_[key] = value;
  pending_[key] = value;
}

bool BrowserPrefs::Commit() {
  // Storage that could not be read is never written: it may hold progress this run never saw.
  if (!Usable() && !pending_.empty()) {
    Log::Error("prefs: the browser's storage cannot be read; " + Contents() + " not saved");
    return false;
  }
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (!storage_->Set(it->first, Encode(it->second))) {
      // What was not written stays pending, so the next Save tries again.
      Log::Error("prefs: the browser's storage refused " + it->first + " (full or blocked); " +
                 Contents() + " not saved");
      return false;
    }
    it = pending_.erase(it);
  }
  return true;
}

}  // namespace engine
