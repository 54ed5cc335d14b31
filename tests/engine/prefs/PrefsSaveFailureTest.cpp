// Saves that fail on a store that opened well: another program holds the lock, the disk has no
// room. Each failed save says why, keeps its values for the next save and marks the store as
// not keeping progress; once the cause is gone the next save stores them.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <csignal>
#include <functional>
#include <string>

#include "engine/core/Log.h"
#include "engine/prefs/PrefsStore.h"
#include "tests/fixtures/SimRun.h"

namespace {

using arena::testing::TempDir;
using engine::SqlitePrefs;

// Makes saves to the store at a path fail; the returned call takes the cause away.
using Cause = std::function<std::function<void()>(const std::string& path)>;

struct SaveFailure {
  const char* name;
  Cause cause;
  const char* why;       // what the error line names
  const char* contents;  // what the store keeps, as its error line says
};

void PrintTo(const SaveFailure& c, std::ostream* os) {
  *os << c.name;
}

std::function<void()> LockedByAnotherProgram(const std::string& path) {
  sqlite3* other = nullptr;
  EXPECT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  return [other] {
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
  };
}

// No file may grow: what a full disk does to a save (the journal cannot be written).
std::function<void()> NoRoomToWrite(const std::string&) {
  rlimit before{};
  EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  const auto signal = std::signal(SIGXFSZ, SIG_IGN);
  rlimit none = before;
  none.rlim_cur = 0;
  EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
  return [before, signal] {
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, signal);
  };
}

class PrefsSaveFailure : public ::testing::TestWithParam<SaveFailure> {};

TEST_P(PrefsSaveFailure, SaysWhyKeepsTheValuesAndStoresThemOnceItCan) {
  const SaveFailure& c = GetParam();
  TempDir dir;
  const std::string path = dir.File("prefs.sqlite");
  {
    SqlitePrefs first(path);
    first.SetInt("progress_level", 4);
    ASSERT_TRUE(first.Save());
  }
  engine::Log::Capture log;
  SqlitePrefs store(path, c.contents);
  ASSERT_TRUE(store.IsOpen());
  EXPECT_TRUE(store.Keeping());
  store.SetInt("progress_level", 5);
  const std::function<void()> removeCause = c.cause(path);
  const bool saved = store.Save();
  removeCause();
  EXPECT_FALSE(saved);
  ASSERT_EQ(log.ErrorTexts().size(), 1u);
  const std::string line = log.ErrorTexts()[0];
  EXPECT_NE(line.find("saving to " + path + " failed: " + c.why + "; " + c.contents + " not saved"),
            std::string::npos)
      << line;
  EXPECT_EQ(line.find("not an error"), std::string::npos) << line;
  EXPECT_FALSE(store.Keeping());
  EXPECT_EQ(store.FailedSaves(), 1);
  EXPECT_EQ(store.GetInt("progress_level"), 5);
  EXPECT_EQ(SqlitePrefs(path).GetInt("progress_level"), 4) << "a failed save changed the file";

  // The next save tries again.
  EXPECT_TRUE(store.Save());
  EXPECT_TRUE(store.Keeping());
  EXPECT_EQ(store.FailedSaves(), 1);
  EXPECT_EQ(SqlitePrefs(path).GetInt("progress_level"), 5);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrefsSaveFailure,
    ::testing::Values(SaveFailure{"LockedByAnotherProgram", LockedByAnotherProgram,
                                  "database is locked", "progress"},
                      SaveFailure{"NoRoomToWrite", NoRoomToWrite, "disk I/O error", "progress"},
                      SaveFailure{"SettingsWithNoRoomToWrite", NoRoomToWrite, "disk I/O error",
                                  "settings"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
