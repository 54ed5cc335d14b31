#include "engine/prefs/PrefsStore.h"

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <limits>

#include "engine/core/Log.h"

namespace engine {

namespace fs = std::filesystem;

int MemoryPrefs::GetInt(const std::string& key, int fallback) const {
  auto it = values_.find(key);
  return it != values_.end() ? it->second : fallback;
}

SqlitePrefs::SqlitePrefs(std::string path) : path_(std::move(path)) {
  std::error_code ec;
  const fs::path parent = fs::path(path_).parent_path();
  if (!parent.empty())
    fs::create_directories(parent, ec);
  if (Open() && LoadAll())
    return;
  // Not a readable store: keep the file for inspection and start afresh.
  Close();
  MoveAside();
  values_.clear();
  if (!Open() || !LoadAll()) {
    Log::Error("prefs: cannot create a store at " + path_ + "; progress will not be kept");
    Close();
  }
}

SqlitePrefs::~SqlitePrefs() {
  Close();
}

std::string SqlitePrefs::DefaultPath() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg)
    return (fs::path(xdg) / "arena" / "prefs.sqlite").string();
  const char* home = std::getenv("HOME");
  return (fs::path(home && *home ? home : ".") / ".local" / "share" / "arena" / "prefs.sqlite")
      .string();
}

bool SqlitePrefs::Open() {
  if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    return false;
  }
  sqlite3_busy_timeout(db_, 2000);
  const char* setup =
      "PRAGMA synchronous=FULL;"
      "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL);";
  return sqlite3_exec(db_, setup, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool SqlitePrefs::LoadAll() {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT key, value FROM prefs", -1, &stmt, nullptr) != SQLITE_OK) {
    return false;
  }
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    if (!key)
      continue;
    if (sqlite3_column_type(stmt, 1) != SQLITE_INTEGER) {
      Log::Error(std::string("prefs: ignoring key ") + key + ": its value is not an integer");
      continue;
    }
    const sqlite3_int64 v = sqlite3_column_int64(stmt, 1);
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
      Log::Error(std::string("prefs: ignoring key ") + key + ": its value is out of range");
      continue;
    }
    values_[key] = static_cast<int>(v);
  }
  sqlite3_finalize(stmt);
  return rc == SQLITE_DONE;
}

void SqlitePrefs::MoveAside() {
  std::error_code ec;
  if (!fs::exists(path_, ec))
    return;
  std::string target;
  for (int n = 1;; ++n) {
    target = path_ + ".unreadable-" + std::to_string(n);
    if (!fs::exists(target, ec))
      break;
  }
  fs::rename(path_, target, ec);
  if (ec) {
    Log::Error("prefs: " + path_ + " is not a readable store and could not be moved aside (" +
               ec.message() + ")");
    return;
  }
  // A leftover journal belongs to the moved file.
  for (const char* suffix : {"-journal", "-wal", "-shm"}) {
    if (fs::exists(path_ + suffix, ec))
      fs::rename(path_ + suffix, target + suffix, ec);
  }
  movedAside_ = target;
  Log::Error("prefs: " + path_ + " is not a readable store; moved it to " + target +
             " and starting from defaults");
}

void SqlitePrefs::Close() {
  if (db_)
    sqlite3_close(db_);
  db_ = nullptr;
}

int SqlitePrefs::GetInt(const std::string& key, int fallback) const {
  auto it = values_.find(key);
  return it != values_.end() ? it->second : fallback;
}

void SqlitePrefs::SetInt(const std::string& key, int value) {
  values_[key] = value;
  pending_[key] = value;
}

bool SqlitePrefs::Save() {
  if (pending_.empty())
    return true;
  if (!db_)
    return false;
  bool ok = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_stmt* stmt = nullptr;
  ok = ok && sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO prefs (key, value) VALUES (?1, ?2)",
                                -1, &stmt, nullptr) == SQLITE_OK;
  for (auto it = pending_.begin(); ok && it != pending_.end(); ++it) {
    sqlite3_bind_text(stmt, 1, it->first.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(stmt, 2, it->second);
    ok = sqlite3_step(stmt) == SQLITE_DONE;
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  ok = ok && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
  if (!ok) {
    Log::Error(std::string("prefs: saving to ") + path_ + " failed: " + sqlite3_errmsg(db_));
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  }
  pending_.clear();
  return true;
}

}  // namespace engine
