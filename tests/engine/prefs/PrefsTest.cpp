/*
 * Exercises SqlitePrefs on real files in temporary directories: what survives a save and a reopen,
 * and what the store does with content it cannot use. Values are set in memory, Save writes them,
 * and a second SqlitePrefs on the same path shows what reached the file. Two tests prepare the
 * file without the store, as plain text or through raw SQLite calls, and capture the log so that
 * the number of errors is checked too. The last test covers the choice of the default path from
 * the environment.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>

#include "engine/core/Log.h"
#include "engine/prefs/PrefsStore.h"
#include "tests/fixtures/SimRun.h"

namespace {

using arena::testing::TempDir;
using engine::SqlitePrefs;

TEST(SqlitePrefs, SavedValuesAreReadBackByTheNextOpen) {
  TempDir dir;
  const std::string path = dir.File("nested/folder/prefs.sqlite");
  {
    SqlitePrefs store(path);
    ASSERT_TRUE(store.IsOpen());
    EXPECT_FALSE(store.HasKey("progress_level"));
    EXPECT_EQ(store.GetInt("progress_level", 7), 7);
    store.SetInt("progress_level", 6);
    store.SetInt("progress_skin", -1);
    EXPECT_EQ(store.GetInt("progress_level"), 6);  // visible before Save
    EXPECT_TRUE(store.Save());
    store.SetInt("unsaved", 1);  // never saved: lost with the process
  }
  SqlitePrefs again(path);
  EXPECT_EQ(again.GetInt("progress_level"), 6);
  EXPECT_EQ(again.GetInt("progress_skin"), -1);
  EXPECT_FALSE(again.HasKey("unsaved"));
}

TEST(SqlitePrefs, AFileThatIsNotAStoreIsMovedAsideAndTheStoreStartsEmpty) {
  TempDir dir;
  const std::string path = dir.Write("prefs.sqlite", "this is not a database, just text\n");
  engine::Log::Capture log;
  SqlitePrefs store(path);
  ASSERT_TRUE(store.IsOpen());
  EXPECT_FALSE(store.HasKey("progress_level"));
  // Asserted, since the next check dereferences the result.
  ASSERT_TRUE(store.MovedAside());
  EXPECT_EQ(arena::testing::ReadFile(*store.MovedAside()), "this is not a database, just text\n");
  ASSERT_EQ(log.ErrorTexts().size(), 1u);
  EXPECT_NE(log.ErrorTexts()[0].find("moved it to"), std::string::npos);
  store.SetInt("k", 1);
  EXPECT_TRUE(store.Save());
  EXPECT_EQ(SqlitePrefs(path).GetInt("k"), 1);
}

TEST(SqlitePrefs, ValuesThatAreNotIntegersAreIgnoredWithAnError) {
  TempDir dir;
  const std::string path = dir.File("prefs.sqlite");
  {
    SqlitePrefs create(path);
    create.SetInt("good", 3);
    create.Save();
  }
  // The rows go in through SQLite itself because SetInt takes only integers. 99999999999 is an
  // integer to SQLite but exceeds 2147483647, the largest 32-bit int.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_exec(db,
               "INSERT INTO prefs VALUES ('text', 'seven');"
               "INSERT INTO prefs VALUES ('huge', 99999999999);",
               nullptr, nullptr, nullptr);
  sqlite3_close(db);
  engine::Log::Capture log;
  SqlitePrefs store(path);
  EXPECT_EQ(store.GetInt("good"), 3);
  EXPECT_FALSE(store.HasKey("text"));
  EXPECT_FALSE(store.HasKey("huge"));
  // One error for each bad row; this also shows that both inserts worked, as absent keys alone
  // would not.
  EXPECT_EQ(log.ErrorTexts().size(), 2u);
}

TEST(SqlitePrefs, KeysAreBoundNotSpliced) {
  TempDir dir;
  const std::string path = dir.File("prefs.sqlite");
  const std::string hostile = "x'); DROP TABLE prefs; --";
  {
    SqlitePrefs store(path);
    store.SetInt(hostile, 5);
    store.SetInt("other", 1);
    ASSERT_TRUE(store.Save());
  }
  SqlitePrefs again(path);
  EXPECT_EQ(again.GetInt(hostile), 5);
  EXPECT_EQ(again.GetInt("other"), 1);
}

TEST(SqlitePrefs, DefaultPathFollowsXdgDataHome) {
  const char* old = std::getenv("XDG_DATA_HOME");
  // Copied before setenv runs, because the storage getenv points to may change with the
  // environment. Later `old` is only tested for null, which tells an unset variable from an empty
  // one.
  const std::string saved = old ? old : "";
  setenv("XDG_DATA_HOME", "/tmp/xdg-test", 1);
  EXPECT_EQ(SqlitePrefs::DefaultPath(), "/tmp/xdg-test/arena/prefs.sqlite");
  unsetenv("XDG_DATA_HOME");
  EXPECT_NE(SqlitePrefs::DefaultPath().find(".local/share/arena/prefs.sqlite"), std::string::npos);
  if (old)
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
}

}  // namespace
