// arena-sim on a hostile copy of the game's content, with a built-in player that has nothing to
// play, and with a progress or settings store that does not keep what is saved: each run ends,
// with a message and exit status 1, instead of crashing, hanging or reporting success.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "engine/audio/Audio.h"
#include "engine/prefs/PrefsStore.h"
#include "tests/fixtures/SimRun.h"

namespace {

namespace fs = std::filesystem;
using arena::testing::RunSim;
using arena::testing::TempDir;
using Json = nlohmann::json;

// A copy of the game's content in a folder of its own, to spoil.
class ContentCopy {
 public:
  // The member dir_ is built before this body runs, so Root() is usable here. The copy creates the
  // content folder itself, and a failed copy throws, which fails the test.
  ContentCopy() { fs::copy(ARENA_CONTENT_DIR, Root(), fs::copy_options::recursive); }
  std::string Root() const { return dir_.File("content"); }
  std::string File(const std::string& path) const { return Root() + "/" + path; }
  // Replaces the whole file, whose folder must already exist. The stream is a temporary and closes
  // at the end of the statement, so a caller can resize the file straight afterwards.
  void Write(const std::string& path, const std::string& text) const {
    std::ofstream(File(path), std::ios::binary | std::ios::trunc) << text;
  }
  // Changes every component of the main scene's objects (and their children) with `edit`.
  void EditMainScene(const std::function<void(Json& component)>& edit) const {
    // The scene is parsed, changed in place through references and written back over the copy's
    // file. The game's own content is left alone.
    Json scene = Json::parse(arena::testing::ReadFile(File("scenes/main.json")));
    // A lambda has no name to call itself by; held in a std::function and captured by reference,
    // it can walk down to children of children.
    std::function<void(Json&)> walk = [&](Json& object) {
      // Indexing a mutable Json object with a missing key would add that key with a null value.
      // The check keeps such additions out of the scene that is written back.
      if (object.contains("components")) {
        for (Json& component : object["components"])
          edit(component);
      }
      if (object.contains("children")) {
        for (Json& child : object["children"])
          walk(child);
      }
    };
    for (Json& object : scene["objects"])
      walk(object);
    Write("scenes/main.json", scene.dump(1));
  }
  // Gives access to the folder around the content, where a test can keep files that are no part of
  // it.
  const TempDir& Dir() const { return dir_; }

 private:
  TempDir dir_;
};

// The spoil function turns a good copy into the faulty one, so a row holds just the difference
// from the real content.
struct HostileLevel {
  const char* name;
  std::function<void(const ContentCopy&)> spoil;
  const char* message;
};

void PrintTo(const HostileLevel& c, std::ostream* os) {
  *os << c.name;
}

class SimHostileContent : public ::testing::TestWithParam<HostileLevel> {};

TEST_P(SimHostileContent, ExitsOneNamingTheFileAndPlace) {
  ContentCopy content;
  GetParam().spoil(content);
  // The store lies beside the content folder and not in it, so the run's own files do not mix with
  // the content being tested.
  const auto r = RunSim({"--content", content.Root(), "--prefs", content.Dir().File("prefs.sqlite"),
                         "--seconds", "1"});
  EXPECT_EQ(r.exitCode, 1);
  // The prefix and the message are looked for separately, so a row need only give the file, the
  // place and the reason.
  EXPECT_NE(r.err.find("arena-sim: content fault: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
}

// The rows cover a record that contains itself, files that are not plain files inside the content
// folder, and sizes, counts and times beyond their limits. The numeric ones change a single value
// in otherwise good JSON, so that nothing else can be the cause.
INSTANTIATE_TEST_SUITE_P(
    Cases, SimHostileContent,
    ::testing::Values(
        HostileLevel{"LevelNamingItself",
                     [](const ContentCopy& c) {
                       // The whole file becomes one JSON string that holds its own path. A string
                       // here is followed as a reference to a record, so loading it leads straight
                       // back to the same file.
                       c.Write("levels/level01.json", R"("levels/level01.json")");
                     },
                     "levels/level01.json: /: record \"levels/level01.json\" contains itself"},
        HostileLevel{"LevelThatIsAFifo",
                     [](const ContentCopy& c) {
                       // The real level has to go first, since mkfifo fails when the name is
                       // taken. Reading the FIFO would wait for a writer that does not come.
                       fs::remove(c.File("levels/level01.json"));
                       mkfifo(c.File("levels/level01.json").c_str(), 0644);
                     },
                     "cannot read \"levels/level01.json\": it is not a regular file"},
        HostileLevel{"LevelLinkedToDevUrandom",
                     [](const ContentCopy& c) {
                       // A symbolic link cannot be made over an existing file either. The refusal
                       // expected is for leaving the content folder, which is a different reason
                       // from the FIFO's.
                       fs::remove(c.File("levels/level01.json"));
                       fs::create_symlink("/dev/urandom", c.File("levels/level01.json"));
                     },
                     "cannot read \"levels/level01.json\": it leads outside the content folder"},
        HostileLevel{"HugeLevelFile",
                     [](const ContentCopy& c) {
                       c.Write("levels/level01.json", "[");
                       // 500 MiB against a limit of 4 MiB. The part added after the bracket is
                       // zero bytes, and the message has to be about the size, not about bad JSON.
                       fs::resize_file(c.File("levels/level01.json"), size_t{500} << 20);
                     },
                     "cannot read \"levels/level01.json\": the file is larger than 4 MiB"},
        HostileLevel{"GroupOfTwoBillionCannons",
                     [](const ContentCopy& c) {
                       Json level =
                           Json::parse(arena::testing::ReadFile(c.File("levels/level01.json")));
                       // Two billion still fits a signed 32-bit integer, whose maximum is
                       // 2147483647. It is therefore the limit of 1000 that refuses it, not an
                       // overflow.
                       level["cannonSpawner"]["startCannons"] = 2000000000;
                       c.Write("levels/level01.json", level.dump());
                     },
                     "levels/level01.json: /cannonSpawner/startCannons: count 2000000000 is above "
                     "the limit of 1000"},
        HostileLevel{"LevelThatNeverEnds",
                     [](const ContentCopy& c) {
                       Json level =
                           Json::parse(arena::testing::ReadFile(c.File("levels/level01.json")));
                       // 3e38 is just below the largest float, about 3.4e38, so it remains a
                       // finite number and has to be caught by the limit of 3600 seconds.
                       level["time"] = 3e38;
                       c.Write("levels/level01.json", level.dump());
                     },
                     "levels/level01.json: /time: time 3e+38 is above the limit of 3600 "
                     "seconds"},
        HostileLevel{"SoundThatNeverEnds",
                     [](const ContentCopy& c) {
                       Json bank = Json::parse(
                           arena::testing::ReadFile(c.File("assets/audio/sounds.json")));
                       // The first voice of the first sound, which the message gives as
                       // /sounds/0/voices/0. The run has to check sound lengths as well as levels.
                       bank["sounds"][0]["voices"][0]["duration"] = 1e30;
                       c.Write("assets/audio/sounds.json", bank.dump());
                     },
                     "assets/audio/sounds.json: /sounds/0/voices/0/duration: time 1e+30 is above "
                     "the limit of 3600 seconds"}),
    [](const auto& info) { return std::string(info.param.name); });

struct NothingToPlay {
  const char* name;
  std::function<void(const ContentCopy&)> spoil;
  const char* message;
};

void PrintTo(const NothingToPlay& c, std::ostream* os) {
  *os << c.name;
}

class SimCannotGoOn : public ::testing::TestWithParam<NothingToPlay> {};

// No --seconds is given, so the run has to notice by itself that it cannot go on. If it did not,
// the test would hang instead of failing.
TEST_P(SimCannotGoOn, AutoplayStopsWithAMessage) {
  ContentCopy content;
  GetParam().spoil(content);
  // Long frames: a stalled run is found after the same game time in fewer frames.
  const auto r = RunSim({"--content", content.Root(), "--prefs", content.Dir().File("prefs.sqlite"),
                         "--autoplay", "--dt", "0.1"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
}

// The rows go from early to late: no match controller in the scene, a controller without levels,
// and a game that loads but does not start a match. In the last, 125 s of game time takes 1250
// frames of 0.1 s, where frames of a sixtieth would need 7500.
INSTANTIATE_TEST_SUITE_P(
    Cases, SimCannotGoOn,
    ::testing::Values(
        NothingToPlay{
            "SceneWithoutAMatchController",
            [](const ContentCopy& c) { c.Write("scenes/main.json", R"({"objects": []})"); },
            "--autoplay cannot play scenes/main.json: the scene has no match "
            "controller (Game) to play"},
        NothingToPlay{"EmptyLevelCatalogue",
                      [](const ContentCopy& c) {
                        // The Game component stays and only its list is emptied, so the run gets
                        // past the check for a match controller that the row above fails.
                        c.EditMainScene([](Json& component) {
                          if (component["type"] == "Game")
                            component["levels"] = Json::array();
                        });
                      },
                      "the level catalogue (Game.levels) holds no level to play"},
        NothingToPlay{"NoPlayButton",
                      [](const ContentCopy& c) {
                        // The buttons are still there but do nothing when tapped. No fault is
                        // reported on loading, and the stall limit is what ends the run.
                        c.EditMainScene([](Json& component) {
                          if (component["type"] == "Button")
                            component["onClick"] = Json::array();
                        });
                      },
                      "--autoplay: no match ended in 125 s of game time; the run cannot go on"}),
    [](const auto& info) { return std::string(info.param.name); });

// A store the run can read but not write, or cannot use at all: the progress store, or the
// settings store beside it where the run keeps the sound switch it taps. The run as an
// unprivileged user when the tests run as root, so file modes hold.
struct UnkeptStore {
  const char* name;
  // Makes the stores in `folder` (owned by the user the run acts as) and returns the progress
  // store's path; sets `release` to take away, once the run is over, what keeps a store out of
  // reach.
  std::function<std::string(const std::string& folder, std::function<void()>& release)> make;
  int storedLevel;  // what the progress store holds after the run (-100: none)
  // The expected progressSaved and settingsSaved of the report. The test derives the exit status
  // from the two, which is 0 when both are true and 1 otherwise, and also which error messages
  // must appear.
  bool saved;
  bool settingsSaved;
};

void PrintTo(const UnkeptStore& c, std::ostream* os) {
  *os << c.name;
}

// The same number is written out in the setpriv command of the test below. The two must agree, or
// the run would not own the files given to it.
constexpr uid_t kNobody = 65534;

// The store starts at level 1 and the run wins one match, so a later read of 2 means that the win
// was kept and 1 that it was lost. The store object is gone when this returns, leaving the file
// for others to open.
std::string RealStore(const std::string& folder) {
  const std::string path = folder + "/prefs.sqlite";
  engine::SqlitePrefs store(path);
  store.SetInt("progress_level", 1);
  EXPECT_TRUE(store.Save());
  return path;
}

// The run is given just the progress store's path, and the tests expect its settings under this
// name in the same folder.
std::string SettingsBeside(const std::string& folder) {
  return folder + "/settings.sqlite";
}

// Changing a file's owner needs root. When the tests run as an ordinary user, the run acts as that
// same user and already owns the files.
void GiveAway(const std::string& path) {
  if (geteuid() == 0) {
    EXPECT_EQ(chown(path.c_str(), kNobody, kNobody), 0);
  }
}

// Another program holds the store's lock until `release` runs.
void HoldLock(const std::string& path, std::function<void()>& release) {
  // BEGIN EXCLUSIVE takes the lock at once, where a plain BEGIN would wait for the first statement
  // that needs it.
  sqlite3* other = nullptr;
  sqlite3_open(path.c_str(), &other);
  sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
  // The connection is captured by value because the local variable ends with this function. From
  // here on the release function owns it: it must be called, and just once, since it also closes
  // the connection.
  release = [other] {
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
  };
}

// A good progress store beside a settings store that `spoil` makes (at the path it is given).
std::function<std::string(const std::string&, std::function<void()>&)> WithSettings(
    std::function<void(const std::string& settings, std::function<void()>& release)> spoil) {
  // The result has the signature of UnkeptStore::make, so it can stand in a row directly. It keeps
  // its own copy of spoil, as it is called long after this function has returned.
  return [spoil](const std::string& folder, std::function<void()>& release) {
    const std::string path = RealStore(folder);
    // Only the progress store changes owner here; spoil has to give away whatever it makes.
    GiveAway(path);
    spoil(SettingsBeside(folder), release);
    return path;
  };
}

class SimProgressNotSaved : public ::testing::TestWithParam<UnkeptStore> {};

TEST_P(SimProgressNotSaved, PlaysOnAndExitsOneWhenNothingWasKept) {
  const UnkeptStore& c = GetParam();
  TempDir dir;
  // The run may act as another user, who must be able to pass through this folder to reach the
  // store and the script.
  ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
  const std::string folder = dir.File("store");
  fs::create_directory(folder);
  // The folder goes to that user too, because SQLite creates its journal beside the database and
  // needs to write there.
  GiveAway(folder);
  // Rows that hold nothing leave this as it is. It starts as a function that does nothing because
  // calling an empty std::function throws.
  std::function<void()> release = [] {};
  const std::string store = c.make(folder, release);
  // A tap on the menu's sound switch, then a won match.
  const std::string script = dir.Write(
      "script.txt",
      "0.5 touch began 985 1830\n0.6 touch ended 985 1830\n1 findgame\n4.5 win\n7.5 quit\n");
  // Root may write a file whatever its mode, which would defeat the read-only rows. The text goes
  // in front of the command, hence the space at its end.
  const std::string asNobody =
      geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  const auto r = RunSim(
      {"--content", ARENA_CONTENT_DIR, "--prefs", store, "--script", script, "--report", "-"}, "",
      asNobody);
  // Has to come before the stores are read below, which a held lock would hinder, and before the
  // next assertion, whose failure would leave the test with the connection still open.
  release();
  const size_t reportStart = r.out.find("{\n");
  ASSERT_NE(reportStart, std::string::npos) << r.out << r.err;
  const Json report = Json::parse(r.out.substr(reportStart));
  // The game went on: the win counts in the run, whether or not it was kept.
  EXPECT_EQ(report["progress"]["currentLevel"], 2);
  EXPECT_EQ(report["progressSaved"], c.saved);
  EXPECT_EQ(report["settingsSaved"], c.settingsSaved);
  EXPECT_EQ(r.exitCode, c.saved && c.settingsSaved ? 0 : 1) << r.err;
  // Compares two truths, so the message must be there when the progress was lost and absent when
  // it was kept.
  EXPECT_EQ(r.err.find("progress was not saved") != std::string::npos, !c.saved) << r.err;
  EXPECT_EQ(r.err.find("the sound setting was not saved") != std::string::npos, !c.settingsSaved)
      << r.err;
  // The settings store's error lines speak of the settings, not of the progress.
  std::istringstream lines(r.err);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("settings.sqlite") != std::string::npos) {
      EXPECT_EQ(line.find("progress"), std::string::npos) << line;
    }
  }
  // When the store is a folder there is nothing to read, so the row's -100 is not compared. For a
  // real store the same number is the default, returned when the key is missing.
  if (fs::is_regular_file(store)) {
    EXPECT_EQ(engine::SqlitePrefs(store).GetInt("progress_level", -100), c.storedLevel);
  }
  // The script taps the switch once, so a kept setting reads 1 for muted.
  if (c.settingsSaved) {
    EXPECT_EQ(engine::SqlitePrefs(SettingsBeside(folder)).GetInt(engine::Audio::kMutedKey), 1);
  }
}

// The first row is the good case that the others are measured against. The next three spoil the
// progress store; the last four spoil the settings and still expect level 2 to be kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, SimProgressNotSaved,
    ::testing::Values(
        UnkeptStore{"WritableStore",
                    [](const std::string& folder, std::function<void()>&) {
                      const std::string path = RealStore(folder);
                      GiveAway(path);
                      return path;
                    },
                    2, true, true},
        UnkeptStore{"ReadOnlyStore",
                    [](const std::string& folder, std::function<void()>&) {
                      // The level is written before the mode is changed. Mode 0444 stops even the
                      // owner from writing but still lets the run read level 1.
                      const std::string path = RealStore(folder);
                      GiveAway(path);
                      chmod(path.c_str(), 0444);
                      return path;
                    },
                    1, false, true},
        UnkeptStore{"StoreLockedByAnotherProgram",
                    [](const std::string& folder, std::function<void()>& release) {
                      const std::string path = RealStore(folder);
                      GiveAway(path);
                      // The lock is on the progress store alone, yet this row expects the settings
                      // to be lost as well. In the rows that spoil the settings, the progress is
                      // still saved.
                      HoldLock(path, release);
                      return path;
                    },
                    1, false, false},
        UnkeptStore{"StoreThatIsAFolder",
                    [](const std::string& folder, std::function<void()>&) { return folder; }, -100,
                    false, false},
        UnkeptStore{"ReadOnlySettings",
                    WithSettings([](const std::string& settings, std::function<void()>&) {
                      // Saving first makes a real store file, which GiveAway needs, as chown fails
                      // on a path that does not exist.
                      engine::SqlitePrefs(settings, "settings").Save();
                      GiveAway(settings);
                      chmod(settings.c_str(), 0444);
                    }),
                    2, true, false},
        UnkeptStore{"SettingsLockedByAnotherProgram",
                    WithSettings([](const std::string& settings, std::function<void()>& release) {
                      engine::SqlitePrefs(settings, "settings").Save();
                      GiveAway(settings);
                      // The lock is taken last, once the file is complete and has its owner, and
                      // lasts until the test calls release.
                      HoldLock(settings, release);
                    }),
                    2, true, false},
        UnkeptStore{"SettingsThatAreAFolder",
                    WithSettings([](const std::string& settings, std::function<void()>&) {
                      fs::create_directory(settings);
                      GiveAway(settings);
                    }),
                    2, true, false},
        UnkeptStore{"SettingsThatAreNoStore",
                    WithSettings([](const std::string& settings, std::function<void()>&) {
                      // Plain text where a database belongs. Unlike the locked or read-only store,
                      // this one must end up usable: the test reads the muted key from it as a
                      // store afterwards and expects 1.
                      std::ofstream(settings) << "muted=1\n";
                      GiveAway(settings);
                    }),
                    2, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
