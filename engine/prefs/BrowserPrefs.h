#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/prefs/PrefsStore.h"

namespace engine {

/// Text items under string keys that outlive the page: the browser's Web Storage.
class WebStorage {
 public:
  virtual ~WebStorage() = default;
  /// The item stored under `key`, or nothing when there is none. Sets `reachable` to false
  /// when the storage cannot be read at all (blocked by the browser).
  virtual std::optional<std::string> Get(const std::string& key, bool& reachable) const = 0;
  /// Stores `text` under `key`; false when the browser refuses (storage full or blocked).
  virtual bool Set(const std::string& key, const std::string& text) = 0;
};

/// The page's localStorage (browser builds only).
std::unique_ptr<WebStorage> LocalStorage();

/// The browser's store: one Web Storage item per key holding the integer in decimal, the same
/// keys and values the desktop store keeps. Items are read the first time a key is asked for;
/// writes are visible at once and reach the storage on Save. An item that is not an integer in
/// range is ignored with an error line, and the key reads as missing until it is written.
class BrowserPrefs : public PrefsStore {
 public:
  /// `contents` as for PrefsStore.
  explicit BrowserPrefs(std::unique_ptr<WebStorage> storage, std::string contents = "progress")
      : PrefsStore(std::move(contents)), storage_(std::move(storage)) {}

  bool HasKey(const std::string& key) const override { return Lookup(key).has_value(); }
  int GetInt(const std::string& key, int fallback = 0) const override;
  void SetInt(const std::string& key, int value) override;
  /// False once the storage has turned out unreadable (the browser blocks it).
  bool Usable() const override { return !unreachableReported_; }

  /// How the store writes an integer into an item.
  static std::string Encode(int value);
  /// The integer an item holds, or nothing when it is not a decimal integer in range.
  static std::optional<int> Decode(const std::string& text);

 protected:
  bool Commit() override;

 private:
  std::optional<int> Lookup(const std::string& key) const;

  std::unique_ptr<WebStorage> storage_;
  // Keys read or written so far (nothing: no usable item).
  mutable std::map<std::string, std::optional<int>> values_;
  std::map<std::string, int> pending_;
  mutable bool unreachableReported_ = false;
};

}  // namespace engine
