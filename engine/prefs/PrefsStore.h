#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

struct sqlite3;

namespace engine {

/// A persistent key-value store of integers. Writes are visible at once and reach persistent
/// storage on Save.
///
/// A store that fails never stops the game: a Save that fails logs an error line saying why,
/// keeps its changes pending (the next Save tries them again) and returns false. While the
/// store is not keeping what is written (it could not be opened, or its last Save failed)
/// Keeping() is false, so the game can tell the player; the next Save that succeeds makes it
/// true again.
class PrefsStore {
 public:
  /// `contents` names what the store keeps ("progress", "settings") in its error lines.
  explicit PrefsStore(std::string contents = "progress") : contents_(std::move(contents)) {}
  virtual ~PrefsStore() = default;
  virtual bool HasKey(const std::string& key) const = 0;
  /// The stored integer, or `fallback` when the key is missing.
  virtual int GetInt(const std::string& key, int fallback = 0) const = 0;
  virtual void SetInt(const std::string& key, int value) = 0;
  /// Writes every pending change to persistent storage before it returns; false on failure.
  bool Save();
  /// Whether what is written reaches storage: the store is usable and its last Save succeeded.
  bool Keeping() const { return Usable() && !lastSaveFailed_; }
  /// How many saves have failed since the store was made.
  int FailedSaves() const { return failedSaves_; }
  /// Whether the store could be opened (a store that could not never writes anything, so it
  /// never overwrites progress it could not read).
  virtual bool Usable() const { return true; }
  /// What the store keeps, as its error lines name it.
  const std::string& Contents() const { return contents_; }

 protected:
  /// Writes the pending changes and flushes them; false (with an error line) on failure.
  virtual bool Commit() = 0;

 private:
  std::string contents_;
  bool lastSaveFailed_ = false;
  int failedSaves_ = 0;
};

/// A store that lives in memory only (tests; the browser keeps its own).
class MemoryPrefs : public PrefsStore {
 public:
  bool HasKey(const std::string& key) const override { return values_.count(key) > 0; }
  int GetInt(const std::string& key, int fallback = 0) const override;
  void SetInt(const std::string& key, int value) override { values_[key] = value; }
  /// How many times Save ran.
  int SaveCount() const { return saves_; }
  const std::map<std::string, int>& Values() const { return values_; }
  /// Makes every Save fail (as a full disk would) until cleared.
  bool failSaves = false;

 protected:
  bool Commit() override;

 private:
  std::map<std::string, int> values_;
  int saves_ = 0;
};

/// The desktop store: one SQLite file. Every Save writes its keys in one transaction with
/// bound parameters and synchronous=FULL, so a crash leaves the old set or the new one. A file
/// that is not a readable store (not a database, damaged, or a prefs table not made by the game)
/// is moved aside (never deleted), an error line says so, and the store starts empty. A file it
/// can read but not write (a read-only file or folder) opens with what it holds, and its saves
/// fail. A store out of reach (locked by another program, unreadable, a damaged file it may not
/// move, a path that is no regular file) is left alone, with an error line: the store stays
/// closed and empty, and every Save fails. Opening waits up to 2 s for another program's lock;
/// a Save waits at most 100 ms (the game waits on it), and the next Save tries again.
class SqlitePrefs : public PrefsStore {
 public:
  /// Opens (or creates) the store at `path`, creating missing folders; `contents` as for
  /// PrefsStore.
  explicit SqlitePrefs(std::string path, std::string contents = "progress");
  ~SqlitePrefs() override;
  SqlitePrefs(const SqlitePrefs&) = delete;
  SqlitePrefs& operator=(const SqlitePrefs&) = delete;

  bool HasKey(const std::string& key) const override { return values_.count(key) > 0; }
  int GetInt(const std::string& key, int fallback = 0) const override;
  void SetInt(const std::string& key, int value) override;
  bool Usable() const override { return IsOpen(); }

  /// Whether a database is open (false when the file cannot be used and was left in place, or
  /// when even a fresh file could not be made).
  bool IsOpen() const { return db_ != nullptr; }
  const std::string& Path() const { return path_; }
  /// Where an unreadable file was moved, if one was.
  const std::optional<std::string>& MovedAside() const { return movedAside_; }

  /// The default location: $XDG_DATA_HOME/arena/prefs.sqlite, else
  /// ~/.local/share/arena/prefs.sqlite.
  static std::string DefaultPath();

 protected:
  bool Commit() override;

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
