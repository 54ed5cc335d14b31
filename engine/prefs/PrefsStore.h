#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

struct sqlite3;

namespace engine {

/// A persistent key-value store of integers. Writes are visible at once and reach persistent
/// storage on Save.
class PrefsStore {
 public:
  virtual ~PrefsStore() = default;
  virtual bool HasKey(const std::string& key) const = 0;
  /// The stored integer, or `fallback` when the key is missing.
  virtual int GetInt(const std::string& key, int fallback = 0) const = 0;
  virtual void SetInt(const std::string& key, int value) = 0;
  /// Writes every pending change to persistent storage before it returns; false on failure
  /// (an error line says why).
  virtual bool Save() = 0;
};

/// A store that lives in memory only (tests, replays, balance plays; on every platform).
class MemoryPrefs : public PrefsStore {
 public:
  bool HasKey(const std::string& key) const override { return values_.count(key) > 0; }
  int GetInt(const std::string& key, int fallback = 0) const override {
    auto it = values_.find(key);
    return it != values_.end() ? it->second : fallback;
  }
  void SetInt(const std::string& key, int value) override { values_[key] = value; }
  bool Save() override {
    ++saves_;
    return true;
  }
  /// How many times Save ran.
  int SaveCount() const { return saves_; }
  const std::map<std::string, int>& Values() const { return values_; }

 private:
  std::map<std::string, int> values_;
  int saves_ = 0;
};

/// The desktop store: one SQLite file. Every Save writes its keys in one transaction with
/// bound parameters and synchronous=FULL, so a crash leaves the old set or the new one. A file
/// that is not a readable store (not a database, damaged, or a prefs table not made by the game)
/// is moved aside (never deleted), an error line says so, and the store starts empty. A store
/// that cannot be used now (locked by another program, in a read-only folder) and a path that is
/// no regular file are left alone, with an error line, and the store stays closed.
class SqlitePrefs : public PrefsStore {
 public:
  /// Opens (or creates) the store at `path`, creating missing folders.
  explicit SqlitePrefs(std::string path);
  ~SqlitePrefs() override;
  SqlitePrefs(const SqlitePrefs&) = delete;
  SqlitePrefs& operator=(const SqlitePrefs&) = delete;

  bool HasKey(const std::string& key) const override { return values_.count(key) > 0; }
  int GetInt(const std::string& key, int fallback = 0) const override;
  void SetInt(const std::string& key, int value) override;
  bool Save() override;

  /// Whether a database is open (false when the file cannot be used and was left in place, or
  /// when even a fresh file could not be made).
  bool IsOpen() const { return db_ != nullptr; }
  const std::string& Path() const { return path_; }
  /// Where an unreadable file was moved, if one was.
  const std::optional<std::string>& MovedAside() const { return movedAside_; }

  /// The default location: $XDG_DATA_HOME/arena/prefs.sqlite, else
  /// ~/.local/share/arena/prefs.sqlite.
  static std::string DefaultPath();

 private:
  /// What opening found: a usable store, a file that is no store, or a store out of reach.
  enum class OpenResult { kOk, kNotAStore, kUnavailable };

  OpenResult Open();
  OpenResult CheckShape();
  OpenResult LoadAll();
  /// Classifies the last SQLite failure and remembers its message in problem_.
  OpenResult Failure();
  /// Renames the file (and its journal) out of the way; false, with an error line, if it cannot.
  bool MoveAside();
  void Close();

  std::string path_;
  sqlite3* db_ = nullptr;
  std::map<std::string, int> values_;
  std::map<std::string, int> pending_;
  std::optional<std::string> movedAside_;
  std::string problem_;  // why the last Open failed
};

}  // namespace engine
