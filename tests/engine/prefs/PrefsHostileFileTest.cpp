// Store files the game may find on a player's disk: empty, cut short, overwritten, edited by
// hand, left behind by a crash. Each opens without a crash, keeps what it can and moves aside
// (never deletes) what it cannot read.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>

#include "engine/core/Log.h"
#include "engine/prefs/PrefsStore.h"
#include "tests/fixtures/SimRun.h"

namespace {

namespace fs = std::filesystem;
using arena::testing::ReadFile;
using arena::testing::TempDir;
using engine::SqlitePrefs;
using Keys = std::map<std::string, int>;

// These values differ from the 7, 9 and 99 written later, so a check can tell the saved set from
// anything put over it.
const Keys kSaved = {{"progress_level", 4}, {"progress_skin", 2}, {"progress_isNewSkin", 1}};
// The last key is not in kSaved; it shows up only where a case inserts its own row for it.
const char* const kProbedKeys[] = {"progress_level", "progress_skin", "progress_isNewSkin",
                                   "other"};

// Runs SQL through plain SQLite, past the checks of the store class. The message is copied and the
// handle closed before the result is asserted, so a failing statement leaves no connection holding
// the file. A failed assertion returns from this function only; the parameterized tests notice it
// through HasFatalFailure.
void Exec(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* message = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
  const std::string text = message ? message : "";
  sqlite3_free(message);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << text;
}

// Goes through the game's own class, so the damaged files built from it have the layout the game
// really writes.
void WriteRealStore(const std::string& path) {
  SqlitePrefs store(path);
  for (const auto& [key, value] : kSaved)
    store.SetInt(key, value);
  ASSERT_TRUE(store.Save());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  // The stream is a temporary, so it is flushed and closed by the end of this statement and the
  // next reader sees all the bytes.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The store is made in a folder of its own, so the path under test receives nothing but the bytes
// a case writes there.
std::string RealStoreBytes() {
  TempDir dir;
  WriteRealStore(dir.File("real.sqlite"));
  return ReadFile(dir.File("real.sqlite"));
}

// A real store cut short at `length` bytes (a full disk, a copy that stopped half way).
std::function<void(const std::string&)> Truncated(size_t length) {
  return [length](const std::string& path) {
    const std::string bytes = RealStoreBytes();
    // Guards the case itself: if real stores became shorter than the cut, substr would return the
    // whole file and nothing would be damaged.
    ASSERT_LT(length, bytes.size());
    WriteBytes(path, bytes.substr(0, length));
  };
}

// A real store with `bytes` written over it at `offset`.
std::function<void(const std::string&)> Patched(size_t offset, std::string bytes) {
  return [offset, bytes](const std::string& path) {
    std::string store = RealStoreBytes();
    // The patch has to fit inside the file, so that it overwrites bytes without changing the
    // length; otherwise the case would test a different kind of damage.
    ASSERT_LE(offset + bytes.size(), store.size());
    store.replace(offset, bytes.size(), bytes);
    WriteBytes(path, store);
  };
}

// A real store whose index of keys names a key the table does not hold: the table still reads
// and SQLite's quick check passes, but saving would add a second row for the key.
void WriteIndexOutOfStep(const std::string& path) {
  std::string store = RealStoreBytes();
  // Pages are 4096 bytes and the index is the third, starting at byte 8192. Searching from there
  // skips the copy of the key in the table page, which must stay as it was.
  const size_t indexPage = 2 * 4096;
  const size_t at = store.find("progress_level", indexPage);
  ASSERT_NE(at, std::string::npos);
  // Offset 13 is the last letter of the 14-letter key, so the index now says "progress_levem". The
  // length is the same and the entry still sorts between "progress_isNewSkin" and "progress_skin",
  // so the page stays well formed and only disagrees with the table.
  store[at + 13] = 'm';
  WriteBytes(path, store);
}

// A file kept in the fuzz corpus.
std::function<void(const std::string&)> FromCorpus(std::string name) {
  return [name](const std::string& path) {
    const std::string bytes =
        ReadFile(std::string(ARENA_CONTENT_DIR) + "/../tests/fuzz/corpus/prefs/" + name);
    // An empty read fails here by name instead of quietly repeating the empty-file case.
    ASSERT_FALSE(bytes.empty()) << name;
    WriteBytes(path, bytes);
  };
}

std::string NoiseBytes(size_t size, unsigned seed) {
  // The standard fixes the output of mt19937 for a given seed, so each case gets the same bytes on
  // every run and platform.
  std::mt19937 random(seed);
  std::string out(size, '\0');
  for (char& c : out)
    c = static_cast<char>(random() & 0xff);
  return out;
}

// A store saved with `sql` run on it afterwards.
std::function<void(const std::string&)> Edited(std::string sql) {
  // The real store is closed before the SQL runs on it, so the edit works on a finished file and
  // is committed before the test opens it.
  return [sql](const std::string& path) {
    WriteRealStore(path);
    Exec(path, sql);
  };
}

// A database made only by `sql`, never by the game.
std::function<void(const std::string&)> Foreign(std::string sql) {
  // The path does not exist yet; sqlite3_open creates the database, so its schema is whatever the
  // SQL makes.
  return [sql](const std::string& path) { Exec(path, sql); };
}

// The files of a store whose process died inside a Save: the database already holds part of the
// new pages and the journal the old ones.
void WriteCrashedMidSave(const std::string& path) {
  // Works on a live store in another folder and copies its files out while the transaction is
  // still open. The result is a database with some values already 99, and beside it the journal
  // needed to undo them.
  TempDir live;
  const std::string livePath = live.File("prefs.sqlite");
  WriteRealStore(livePath);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(livePath.c_str(), &db), SQLITE_OK);
  // A tiny page cache makes SQLite write changed pages into the database before the commit.
  std::string sql =
      "PRAGMA cache_size=2; BEGIN IMMEDIATE;"
      "UPDATE prefs SET value = 99;";
  // Two hundred keys of over 500 characters come to about 100 KB, far more than two cached pages
  // can hold, so SQLite has to spill changed pages to the file.
  for (int i = 0; i < 200; ++i)
    sql +=
        "INSERT INTO prefs VALUES ('padding" + std::to_string(i) + std::string(500, 'x') + "', 0);";
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  // Without a journal on disk the copy would not be a crashed save, and the case would prove
  // nothing.
  ASSERT_TRUE(fs::exists(livePath + "-journal"));
  // Both copies must be taken before the rollback, which restores the old pages and removes the
  // live journal. The copied journal must carry the database's name plus "-journal", or SQLite
  // will not find it.
  fs::copy_file(livePath, path);
  fs::copy_file(livePath + "-journal", path + "-journal");
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// One damaged file and what opening it must give. A file moved aside yields no keys, since the
// store then starts afresh; a file kept in place may still lose single values.
struct HostileFile {
  const char* name;
  std::function<void(const std::string& path)> make;
  bool movedAside;  // the file is unreadable: kept beside under another name
  Keys keys;        // the keys the store opens with (of kProbedKeys)
  // One line for a file moved aside, or one for each value skipped. Of the out-of-range values,
  // 2147483648 is one past the largest int and is skipped with a line, while -2147483648 just fits
  // and is kept without one.
  size_t errorLines;
};

void PrintTo(const HostileFile& c, std::ostream* os) {
  *os << c.name;
}

class SqlitePrefsHostileFile : public ::testing::TestWithParam<HostileFile> {};

// Builds the file, opens it as the game would and compares keys, log and moved file with the case.
// It then saves new values and opens the store a second time, to show that recovery left something
// lasting.
TEST_P(SqlitePrefsHostileFile, OpensWithWhatItCanReadAndKeepsTheRest) {
  const HostileFile& c = GetParam();
  TempDir dir;
  const std::string path = dir.File("prefs.sqlite");
  c.make(path);
  // An assertion inside make only leaves make, so the test has to stop here itself when the file
  // could not be built.
  if (HasFatalFailure())
    return;
  // Read before the store opens, because opening may move the file away or roll back a journal.
  const std::string original = ReadFile(path);

  engine::Log::Capture log;
  SqlitePrefs store(path);
  ASSERT_TRUE(store.IsOpen());
  Keys opened;
  for (const char* key : kProbedKeys) {
    // HasKey is asked first so that a key the store skipped stays out of the map instead of
    // appearing with a default value.
    if (store.HasKey(key))
      opened[key] = store.GetInt(key);
  }
  EXPECT_EQ(opened, c.keys);
  EXPECT_EQ(log.ErrorTexts().size(), c.errorLines) << ::testing::PrintToString(log.ErrorTexts());
  ASSERT_EQ(store.MovedAside().has_value(), c.movedAside);
  if (c.movedAside) {
    // Comparing inside EXPECT_TRUE keeps thousands of raw bytes out of the failure output.
    EXPECT_TRUE(ReadFile(*store.MovedAside()) == original) << "the moved file changed";
    EXPECT_NE(log.ErrorTexts().back().find("moved it to " + *store.MovedAside()),
              std::string::npos);
  }
  // Holds for both journal cases: a valid journal is used up by the rollback, and a junk one must
  // not linger beside the store.
  EXPECT_FALSE(fs::exists(path + "-journal"));

  // Whatever it found, the store keeps progress from now on.
  for (const char* key : kProbedKeys)
    store.SetInt(key, 7);
  EXPECT_TRUE(store.Save());
  // Reads the values back from disk through a second store. It must open without any error line,
  // which also shows that the bad values logged the first time were replaced by the save.
  engine::Log::Capture quiet;
  SqlitePrefs again(path);
  for (const char* key : kProbedKeys)
    EXPECT_EQ(again.GetInt(key), 7) << key;
  EXPECT_FALSE(again.MovedAside());
  EXPECT_TRUE(quiet.ErrorTexts().empty()) << ::testing::PrintToString(quiet.ErrorTexts());
}

// A real store is three pages of 4096 bytes, so the cuts at 4096 and 8192 fall on page borders and
// the one at 12000 inside the last page. An empty file is not damage: it opens as a new store with
// no error. Foreign rows that could be read are still not taken over when the table's shape could
// make later saves fail or change values.
INSTANTIATE_TEST_SUITE_P(
    Cases, SqlitePrefsHostileFile,
    ::testing::Values(
        HostileFile{"Empty", [](const std::string& p) { WriteBytes(p, ""); }, false, {}, 0},
        HostileFile{"CutInsideTheHeader", Truncated(16), true, {}, 1},
        HostileFile{"CutAfterTheHeader", Truncated(100), true, {}, 1},
        HostileFile{"CutInsideTheFirstPage", Truncated(1000), true, {}, 1},
        HostileFile{"CutAfterTheFirstPage", Truncated(4096), true, {}, 1},
        HostileFile{"CutInsideTheTablePage", Truncated(6000), true, {}, 1},
        HostileFile{"CutAfterTheTablePage", Truncated(8192), true, {}, 1},
        HostileFile{"CutInsideTheLastPage", Truncated(12000), true, {}, 1},
        HostileFile{"Text", [](const std::string& p) { WriteBytes(p, "level=9\n"); }, true, {}, 1},
        HostileFile{
            "Noise", [](const std::string& p) { WriteBytes(p, NoiseBytes(8192, 1)); }, true, {}, 1},
        HostileFile{"NoiseAfterTheMagic",
                    [](const std::string& p) {
                      // The length 16 takes in the literal's closing zero, which belongs to the
                      // magic. With 8176 bytes of noise the file comes to exactly two pages.
                      WriteBytes(p, std::string("SQLite format 3", 16) + NoiseBytes(8176, 2));
                    },
                    true,
                    {},
                    1},
        HostileFile{"SchemaOfANewerFormat", Patched(44, std::string("\0\0\0\x05", 4)), true, {}, 1},
        HostileFile{"WriteFormatOfANewerVersion", Patched(18, "\x03"), true, {}, 1},
        HostileFile{"IndexOutOfStepWithTheTable", WriteIndexOutOfStep, true, {}, 1},
        HostileFile{
            "RecordTooLargeToHold", FromCorpus("failed-record-too-large-to-hold"), true, {}, 1},
        HostileFile{"ValuesThatAreNotIntegers",
                    Edited("UPDATE prefs SET value = 'seven' WHERE key = 'progress_level';"
                           "UPDATE prefs SET value = 2.5 WHERE key = 'progress_skin';"
                           "UPDATE prefs SET value = x'01' WHERE key = 'progress_isNewSkin';"
                           "INSERT INTO prefs VALUES ('other', 3.0);"),
                    false,
                    {{"other", 3}},
                    3},
        HostileFile{"ValuesOutOfRange",
                    Edited("UPDATE prefs SET value = 2147483648 WHERE key = 'progress_level';"
                           "UPDATE prefs SET value = -2147483649 WHERE key = 'progress_skin';"
                           "UPDATE prefs SET value = 9223372036854775807"
                           " WHERE key = 'progress_isNewSkin';"
                           "INSERT INTO prefs VALUES ('other', -2147483648);"),
                    false,
                    {{"other", -2147483648}},
                    3},
        HostileFile{"HugeKeyBesideTheProgress",
                    Edited("INSERT INTO prefs VALUES (hex(zeroblob(1000000)), 1);"), false, kSaved,
                    0},
        HostileFile{"TableOfOtherColumns",
                    Foreign("CREATE TABLE prefs (name TEXT, amount INTEGER);"
                            "INSERT INTO prefs VALUES ('progress_level', 3);"),
                    true,
                    {},
                    1},
        HostileFile{"TableThatTurnsValuesIntoText",
                    Foreign("CREATE TABLE prefs (key TEXT PRIMARY KEY, value TEXT);"
                            "INSERT INTO prefs VALUES ('progress_level', 3);"),
                    true,
                    {},
                    1},
        HostileFile{"TableWithoutAUniqueKey",
                    Foreign("CREATE TABLE prefs (key TEXT, value INTEGER);"
                            "INSERT INTO prefs VALUES ('progress_level', 3);"),
                    true,
                    {},
                    1},
        HostileFile{"TableWithAnExtraRequiredColumn",
                    Foreign("CREATE TABLE prefs (key TEXT PRIMARY KEY, value INTEGER,"
                            " stamp INTEGER NOT NULL);"
                            "INSERT INTO prefs VALUES ('progress_level', 3, 0);"),
                    true,
                    {},
                    1},
        HostileFile{"TableThatRefusesSomeValues",
                    Foreign("CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL,"
                            " value INTEGER NOT NULL CHECK (value < 5));"
                            "INSERT INTO prefs VALUES ('progress_level', 3);"),
                    true,
                    {},
                    1},
        HostileFile{"TriggerThatUndoesSaves",
                    Edited("CREATE TRIGGER undo AFTER INSERT ON prefs"
                           " BEGIN DELETE FROM prefs WHERE key = 'progress_skin'; END;"),
                    true,
                    {},
                    1},
        HostileFile{"IndexThatRefusesRepeatedValues",
                    Edited("CREATE UNIQUE INDEX one_each ON prefs (value);"),
                    true,
                    {},
                    1},
        HostileFile{"ViewInsteadOfATable",
                    Foreign("CREATE VIEW prefs AS SELECT 'progress_level' AS key, 3 AS value;"),
                    true,
                    {},
                    1},
        HostileFile{"DatabaseOfAnotherProgram",
                    Foreign("CREATE TABLE scores (player TEXT, points INTEGER);"),
                    true,
                    {},
                    1},
        HostileFile{"OurTableBesideOthers",
                    Edited("CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('hi');"),
                    false, kSaved, 0},
        HostileFile{"HotJournalOfACrashedSave", WriteCrashedMidSave, false, kSaved, 0},
        HostileFile{"JunkJournalBesideAGoodStore",
                    [](const std::string& p) {
                      // The store comes first: were the junk already there, the game's class would
                      // meet it while creating the store.
                      WriteRealStore(p);
                      WriteBytes(p + "-journal", NoiseBytes(1024, 3));
                    },
                    false, kSaved, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Takes away root's right to write anywhere while it lives, so file modes mean something.
class Unprivileged {
 public:
  static constexpr uid_t kNobody = 65534;
  // The group is dropped first, because a process that has given up user 0 may no longer change
  // its group. Only the effective ids change, so the destructor can take root back. For a user who
  // is not root nothing happens and neither flag is set.
  Unprivileged() {
    if (geteuid() != 0)
      return;
    dropped_ = setegid(kNobody) == 0 && seteuid(kNobody) == 0;
    failed_ = !dropped_;
  }
  // Goes in the reverse order: user 0 has to be regained before the group may be changed back.
  ~Unprivileged() {
    if (dropped_) {
      EXPECT_EQ(seteuid(0), 0);
      EXPECT_EQ(setegid(0), 0);
    }
  }
  // A copy would switch back to root when destroyed, while the first guard was still meant to
  // hold.
  Unprivileged(const Unprivileged&) = delete;
  Unprivileged& operator=(const Unprivileged&) = delete;
  // True only when the process is root and could not step down; file modes would not bind it then,
  // so the test skips.
  bool Failed() const { return failed_; }

 private:
  bool dropped_ = false;
  bool failed_ = false;
};

// Hands a file or folder to the unprivileged user (a no-op for one who is not root).
void GiveAway(const std::string& path) {
  // Changing the owner takes root, so this has to run before an Unprivileged guard is made.
  if (geteuid() == 0) {
    ASSERT_EQ(chown(path.c_str(), Unprivileged::kNobody, Unprivileged::kNobody), 0);
  }
}

struct OutOfReach {
  const char* name;
  // Fills `folder` (given away, mode 0755) with the store at `path`, then sets the modes.
  std::function<void(const std::string& folder, const std::string& path)> make;
  // Whether the store can be read at all; a store may open and still be unable to save.
  bool opens;
  bool saves;
  bool goodStore;  // what the folder holds is a store that must come back intact
};

void PrintTo(const OutOfReach& c, std::ostream* os) {
  *os << c.name;
}

class SqlitePrefsOutOfReach : public ::testing::TestWithParam<OutOfReach> {};

// Sets up the folder as the starting user, uses the store as the unprivileged one, then restores
// the modes and looks at what is left. Being unable to write must not be taken for damage, so
// nothing may be moved aside in any case.
TEST_P(SqlitePrefsOutOfReach, LeavesTheFilesAsTheyAre) {
  const OutOfReach& c = GetParam();
  TempDir dir;
  // The unprivileged user has to pass through this outer folder to reach the store, so others need
  // the right to enter it.
  ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
  const std::string folder = dir.File("arena");
  const std::string path = folder + "/prefs.sqlite";
  fs::create_directory(folder);
  GiveAway(folder);
  c.make(folder, path);
  if (HasFatalFailure())
    return;
  const std::string before = ReadFile(path);
  {
    // Declared first in the block and so destroyed last: the log capture and the store are gone
    // before root's rights return, and the store never touches the files with them.
    Unprivileged guard;
    if (guard.Failed())
      GTEST_SKIP() << "cannot act as an unprivileged user here";
    engine::Log::Capture log;
    SqlitePrefs store(path);
    EXPECT_EQ(store.IsOpen(), c.opens);
    EXPECT_EQ(store.HasKey("progress_level"), c.opens);
    EXPECT_FALSE(store.MovedAside());
    EXPECT_EQ(log.ErrorTexts().size(), c.opens ? 0u : 1u)
        << ::testing::PrintToString(log.ErrorTexts());
    // A store that could not be opened tells the game at once that nothing will be kept.
    EXPECT_EQ(store.Keeping(), c.opens);
    // Values set now are readable from memory even when the store did not open, so the game can go
    // on for this session.
    store.SetInt("progress_level", 9);
    EXPECT_EQ(store.GetInt("progress_level"), 9);
    EXPECT_EQ(store.Save(), c.saves);
    // A store that opens but cannot save logs one line in all; one that never opened logs two, the
    // first at opening and the second here.
    EXPECT_EQ(log.ErrorTexts().size(), (c.opens ? 0u : 1u) + (c.saves ? 0u : 1u));
    EXPECT_EQ(store.Keeping(), c.saves);
    EXPECT_EQ(store.FailedSaves(), c.saves ? 0 : 1);
  }
  EXPECT_TRUE(fs::exists(path));
  // Gives the owner full rights again, so that the store below can open normally and the temporary
  // folder can be emptied. The file's own mode is reset only for a regular file, as the path may
  // be a folder.
  fs::permissions(folder, fs::perms::owner_all);
  if (fs::is_regular_file(path))
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  if (c.goodStore) {
    // Nothing was lost: once within reach again the store reads the last saved set.
    SqlitePrefs again(path);
    // For the crashed save this open is the one that rolls the journal back, so the values are 4
    // and 2 again rather than 99.
    EXPECT_FALSE(again.MovedAside());
    EXPECT_EQ(again.GetInt("progress_level"), 4);
    EXPECT_EQ(again.GetInt("progress_skin"), 2);
  } else {
    EXPECT_TRUE(ReadFile(path) == before) << "the file changed";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SqlitePrefsOutOfReach,
    ::testing::Values(OutOfReach{"ReadOnlyFile",
                                 [](const std::string&, const std::string& path) {
                                   WriteRealStore(path);
                                   GiveAway(path);
                                   // The mode is set last, after the store has been written and
                                   // handed over.
                                   fs::permissions(path, fs::perms::owner_read);
                                 },
                                 true, false, true},
                      OutOfReach{"ReadOnlyFolder",
                                 [](const std::string& folder, const std::string& path) {
                                   WriteRealStore(path);
                                   GiveAway(path);
                                   // Reading needs only the file, but a save needs a journal
                                   // created beside it, which this folder refuses. The store
                                   // therefore opens and cannot save.
                                   fs::permissions(folder,
                                                   fs::perms::owner_read | fs::perms::owner_exec);
                                 },
                                 true, false, true},
                      OutOfReach{"NoiseInAReadOnlyFolder",
                                 [](const std::string& folder, const std::string& path) {
                                   WriteBytes(path, NoiseBytes(4096, 4));
                                   GiveAway(path);
                                   // Moving a file aside means renaming it, which needs a writable
                                   // folder, so the noise stays where it is and the store does not
                                   // open.
                                   fs::permissions(folder,
                                                   fs::perms::owner_read | fs::perms::owner_exec);
                                 },
                                 false, false, false},
                      OutOfReach{"HotJournalInAReadOnlyFolder",
                                 [](const std::string& folder, const std::string& path) {
                                   WriteCrashedMidSave(path);
                                   GiveAway(path);
                                   GiveAway(path + "-journal");
                                   // The journal can be neither played back nor removed here.
                                   // Opening has to fail, since reading on would show the
                                   // half-written values of the broken save.
                                   fs::permissions(folder,
                                                   fs::perms::owner_read | fs::perms::owner_exec);
                                 },
                                 false, false, true},
                      OutOfReach{"PathIsAFolder",
                                 [](const std::string&, const std::string& path) {
                                   // A folder stands where the file should be, so there is no
                                   // database to open and nothing may be renamed.
                                   fs::create_directory(path);
                                   GiveAway(path);
                                 },
                                 false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SqlitePrefs, ADeviceGivenAsTheStoreIsNeverOpenedOrMoved) {
  TempDir dir;
  const std::string path = dir.File("null");
  // On Linux, character device 1, 3 is the null device. Making a node usually takes root, hence
  // the skip.
  if (mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
    GTEST_SKIP() << "cannot make a device node here";
  engine::Log::Capture log;
  SqlitePrefs store(path);
  EXPECT_FALSE(store.IsOpen());
  EXPECT_FALSE(store.MovedAside());
  ASSERT_EQ(log.ErrorTexts().size(), 1u);
  EXPECT_NE(log.ErrorTexts()[0].find("not a regular file"), std::string::npos);
  EXPECT_TRUE(fs::is_character_file(path));
  // One entry means the node is alone: no renamed copy, journal or new store was made beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

// A lock is a passing state and not damage, so the store must report it without moving the file.
TEST(SqlitePrefs, AStoreLockedByAnotherProgramIsLeftAlone) {
  TempDir dir;
  const std::string path = dir.File("prefs.sqlite");
  WriteRealStore(path);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  // In SQLite's rollback-journal mode an exclusive transaction keeps out readers as well as
  // writers, so even the opening checks cannot read the file.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  {
    engine::Log::Capture log;
    SqlitePrefs store(path);  // waits out its busy timeout
    EXPECT_FALSE(store.IsOpen());
    EXPECT_FALSE(store.MovedAside());
    ASSERT_EQ(log.ErrorTexts().size(), 1u);
    EXPECT_NE(log.ErrorTexts()[0].find("database is locked"), std::string::npos);
  }
  // The refused store is already closed by its block. Once the lock is released, a new store must
  // find the saved value in place.
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  SqlitePrefs again(path);
  EXPECT_EQ(again.GetInt("progress_level"), 4);
}

}  // namespace
