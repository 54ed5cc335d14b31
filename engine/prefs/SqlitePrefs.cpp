#include "engine/prefs/PrefsStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <limits>

#include "engine/core/Log.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// How long opening and saving wait for a lock another program holds, in milliseconds.
constexpr int kOpenBusyMs = 2000;
constexpr int kSaveBusyMs = 100;

// The one table of a store, as the game makes it (SQLite keeps this text in its schema).
constexpr const char* kCreateTable =
    "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL)";

// A prepared statement, finalized when it goes.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    prepared_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) == SQLITE_OK;
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool Prepared() const { return prepared_; }
  sqlite3_stmt* Get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  bool prepared_ = false;
};

// The column as text, embedded zero bytes included.
std::string ColumnText(sqlite3_stmt* stmt, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
  return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, column))) : "";
}

}  // namespace

SqlitePrefs::SqlitePrefs(std::string path, std::string contents)
    : PrefsStore(std::move(contents)), path_(std::move(path)) {
  std::error_code ec;
  const fs::path parent = fs::path(path_).parent_path();
  if (!parent.empty())
    fs::create_directories(parent, ec);
  const OpenResult result = Open();
  if (result == OpenResult::kOk)
    return;
  Close();
  values_.clear();
  if (result == OpenResult::kUnavailable) {
    // The file may be a good store that is only out of reach now: never move it or write it.
    Log::Error("prefs: cannot use the store at " + path_ + " (" + problem_ + "); " + Contents() +
               " will not be kept");
    return;
  }
  // Not a readable store: keep the file for inspection and start afresh.
  if (!MoveAside())
    return;
  if (Open() != OpenResult::kOk) {
    Log::Error("prefs: cannot create a store at " + path_ + " (" + problem_ + "); " + Contents() +
               " will not be kept");
    Close();
    values_.clear();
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

SqlitePrefs::OpenResult SqlitePrefs::Failure() {
  if (!db_) {
    problem_ = "out of memory";
    return OpenResult::kUnavailable;
  }
  problem_ = sqlite3_errmsg(db_);
  // A file can claim records too large to hold, so SQLite's "out of memory" counts as the
  // file's fault; the rest is what the machine does now (locks, modes, disk), not the file.
  switch (sqlite3_errcode(db_) & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_NOLFS:
    case SQLITE_PROTOCOL:
    case SQLITE_INTERRUPT:
      return OpenResult::kUnavailable;
    default:
      return OpenResult::kNotAStore;
  }
}

SqlitePrefs::OpenResult SqlitePrefs::Open() {
  problem_.clear();
  // A device or a pipe given as the path (--prefs /dev/null) is never opened, written or moved.
  std::error_code ec;
  const fs::file_status status = fs::status(path_, ec);
  if (fs::exists(status) && !fs::is_regular_file(status)) {
    problem_ = "not a regular file";
    return OpenResult::kUnavailable;
  }
  if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    return Failure();
  }
  // Opening comes once, before the first frame, and may wait out another program's save.
  sqlite3_busy_timeout(db_, kOpenBusyMs);
  if (sqlite3_exec(db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr) != SQLITE_OK)
    return Failure();
  // A damaged tree can leave the table readable while every later Save fails or duplicates
  // rows, so the whole file is checked before it is trusted.
  Statement check(db_, "PRAGMA integrity_check");
  if (!check.Prepared())
    return Failure();
  if (sqlite3_step(check.Get()) != SQLITE_ROW)
    return Failure();
  const std::string verdict = ColumnText(check.Get(), 0);
  if (verdict != "ok") {
    problem_ = "damaged: " + verdict;
    return OpenResult::kNotAStore;
  }
  // A header that claims a newer write format makes SQLite open a writable file read-only, and
  // every Save would then fail.
  if (sqlite3_db_readonly(db_, "main") == 1 &&
      faccessat(AT_FDCWD, path_.c_str(), W_OK, AT_EACCESS) == 0) {
    problem_ = "its format is one this SQLite cannot write";
    return OpenResult::kNotAStore;
  }
  if (const OpenResult shape = CheckShape(); shape != OpenResult::kOk)
    return shape;
  const OpenResult loaded = LoadAll();
  // A save comes inside a frame: it waits little for a lock, and the next save tries again.
  sqlite3_busy_timeout(db_, kSaveBusyMs);
  return loaded;
}

SqlitePrefs::OpenResult SqlitePrefs::CheckShape() {
  // Only the table exactly as we make it is trusted: other columns could turn integers into text
  // or repeat keys, and constraints, indexes or triggers on it could refuse or undo a Save.
  bool table = false;
  bool foreign = false;
  {
    Statement schema(db_,
                     "SELECT type, name, sql FROM sqlite_master WHERE tbl_name = 'prefs' COLLATE "
                     "NOCASE OR name = 'prefs' COLLATE NOCASE");
    if (!schema.Prepared())
      return Failure();
    int rc;
    while ((rc = sqlite3_step(schema.Get())) == SQLITE_ROW) {
      const std::string type = ColumnText(schema.Get(), 0);
      const std::string name = ColumnText(schema.Get(), 1);
      const bool noSql = sqlite3_column_type(schema.Get(), 2) == SQLITE_NULL;
      if (type == "table" && name == "prefs" && ColumnText(schema.Get(), 2) == kCreateTable) {
        table = true;
      } else if (!(type == "index" && name == "sqlite_autoindex_prefs_1" && noSql)) {
        foreign = true;
      }
    }
    if (rc != SQLITE_DONE)
      return Failure();
  }
  if (foreign) {
    problem_ = "its prefs table is not the one the game makes";
    return OpenResult::kNotAStore;
  }
  if (table)
    return OpenResult::kOk;
  // A fresh file gets the table; a database that holds anything else belongs to someone else.
  Statement objects(db_, "SELECT count(*) FROM sqlite_master");
  if (!objects.Prepared() || sqlite3_step(objects.Get()) != SQLITE_ROW)
    return Failure();
  if (sqlite3_column_int(objects.Get(), 0) != 0) {
    problem_ = "it holds no prefs table";
    return OpenResult::kNotAStore;
  }
  if (sqlite3_exec(db_, kCreateTable, nullptr, nullptr, nullptr) != SQLITE_OK)
    return Failure();
  return OpenResult::kOk;
}

SqlitePrefs::OpenResult SqlitePrefs::LoadAll() {
  Statement select(db_, "SELECT key, value FROM prefs");
  if (!select.Prepared())
    return Failure();
  sqlite3_stmt* stmt = select.Get();
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    if (sqlite3_column_type(stmt, 0) == SQLITE_NULL)
      continue;
    const std::string key = ColumnText(stmt, 0);
    if (sqlite3_column_type(stmt, 1) != SQLITE_INTEGER) {
      Log::Error("prefs: ignoring key " + key + ": its value is not an integer");
      continue;
    }
    const sqlite3_int64 v = sqlite3_column_int64(stmt, 1);
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
      Log::Error("prefs: ignoring key " + key + ": its value is out of range");
      continue;
    }
    values_[key] = static_cast<int>(v);
  }
  return rc == SQLITE_DONE ? OpenResult::kOk : Failure();
}

bool SqlitePrefs::MoveAside() {
  std::error_code ec;
  if (!fs::exists(path_, ec))
    return true;
  std::string target;
  for (int n = 1;; ++n) {
    target = path_ + ".unreadable-" + std::to_string(n);
    if (!fs::exists(target, ec))
      break;
  }
  fs::rename(path_, target, ec);
  if (ec) {
    Log::Error("prefs: " + path_ + " is not a readable store (" + problem_ +
               ") and could not be moved aside (" + ec.message() + "); " + Contents() +
               " will not be kept");
    return false;
  }
  // A leftover journal belongs to the moved file.
  for (const char* suffix : {"-journal", "-wal", "-shm"}) {
    if (fs::exists(path_ + suffix, ec))
      fs::rename(path_ + suffix, target + suffix, ec);
  }
  movedAside_ = target;
  Log::Error("prefs: " + path_ + " is not a readable store (" + problem_ + "); moved it to " +
             target + " and starting from defaults");
  return true;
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

bool SqlitePrefs::Commit() {
  if (pending_.empty())
    return true;
  if (!db_) {
    Log::Error("prefs: the store at " + path_ + " is not open; " + Contents() + " not saved");
    return false;
  }
  // The cause is read where the first step fails: later calls (a ROLLBACK, a statement
  // prepared after a failed BEGIN) would overwrite it with their own.
  std::string failure;
  auto step = [&](bool ok) {
    if (!ok && failure.empty())
      failure = sqlite3_errmsg(db_);
    return failure.empty();
  };
  if (step(sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK)) {
    Statement insert(db_, "INSERT OR REPLACE INTO prefs (key, value) VALUES (?1, ?2)");
    step(insert.Prepared());
    for (auto it = pending_.begin(); failure.empty() && it != pending_.end(); ++it) {
      sqlite3_bind_text(insert.Get(), 1, it->first.data(), static_cast<int>(it->first.size()),
                        SQLITE_TRANSIENT);
      sqlite3_bind_int64(insert.Get(), 2, it->second);
      step(sqlite3_step(insert.Get()) == SQLITE_DONE);
      sqlite3_reset(insert.Get());
    }
  }
  if (failure.empty())
    step(sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK);
  if (!failure.empty()) {
    Log::Error("prefs: saving to " + path_ + " failed: " + failure + "; " + Contents() +
               " not saved");
    if (!sqlite3_get_autocommit(db_))
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  }
  pending_.clear();
  return true;
}

}  // namespace engine
