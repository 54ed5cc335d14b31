// A game killed at any moment of a Save (a phone closing the app, a power button) must find its
// progress whole on the next start: the last saved set of keys or the one before, never a mix.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "engine/core/Log.h"
#include "engine/prefs/PrefsStore.h"
#include "tests/fixtures/SimRun.h"

namespace {

namespace fs = std::filesystem;
using arena::testing::TempDir;
using engine::SqlitePrefs;

// The set saved for counter n: all three keys follow from it, so a mix shows.
int SkinOf(int n) {
  return n * 7 % 13 - 1;
}
int NewSkinOf(int n) {
  return n % 2;
}

// Whether a rollback journal still holds a transaction (its header starts with SQLite's magic
// until the transaction is over).
bool IsHotJournal(const std::string& journal) {
  const std::string head = arena::testing::ReadFile(journal).substr(0, 8);
  return head == "\xd9\xd5\x05\xf9\x20\xa1\x63\xd7";
}

// The child: opens the store, says so on `ready`, then saves set after set, as fast as it can,
// until it is killed.
[[noreturn]] void SaveForever(const std::string& path, int ready) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  SqlitePrefs store(path);
  int n = store.GetInt("progress_level", 0);
  const char byte = 1;
  if (write(ready, &byte, 1) != 1)
    _exit(1);
  for (;;) {
    ++n;
    store.SetInt("progress_level", n);
    store.SetInt("progress_skin", SkinOf(n));
    store.SetInt("progress_isNewSkin", NewSkinOf(n));
    store.Save();
  }
}

// Kills and reaps the child if a failed check leaves the loop early.
struct Reaper {
  pid_t pid = 0;
  ~Reaper() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
};

TEST(SqlitePrefsKilled, EveryKillLeavesTheOldSetOrTheNew) {
  TempDir dir;
  const std::string path = dir.File("prefs.sqlite");
  std::mt19937 random(20240611);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  int last = 0;
  int kills = 0;
  int hotJournals = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
      SaveForever(path, ready[1]);
    Reaper reaper{child};
    close(ready[1]);
    // Opening takes longer than a Save (more so under the sanitizers), so the delay counts from
    // the moment the child starts saving.
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 15000));
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    reaper.pid = 0;
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saving process ended by itself";
    ++kills;
    hotJournals += IsHotJournal(path + "-journal") ? 1 : 0;

    engine::Log::Capture log;
    SqlitePrefs store(path);
    ASSERT_TRUE(store.IsOpen()) << "after kill " << kills;
    ASSERT_FALSE(store.MovedAside()) << "after kill " << kills;
    ASSERT_TRUE(log.ErrorTexts().empty()) << ::testing::PrintToString(log.ErrorTexts());
    if (!store.HasKey("progress_level")) {
      // Killed before its first Save ever finished.
      ASSERT_EQ(last, 0);
      ASSERT_FALSE(store.HasKey("progress_skin"));
      ASSERT_FALSE(store.HasKey("progress_isNewSkin"));
      continue;
    }
    const int n = store.GetInt("progress_level");
    ASSERT_GE(n, last) << "a saved set went missing";
    ASSERT_EQ(store.GetInt("progress_skin", -100), SkinOf(n)) << "a mixed set at " << n;
    ASSERT_EQ(store.GetInt("progress_isNewSkin", -100), NewSkinOf(n)) << "a mixed set at " << n;
    last = n;
    // Besides the store only SQLite's own journal may stay (spent, once the store has opened).
    for (const auto& entry : fs::directory_iterator(dir.Path())) {
      const std::string name = entry.path().filename().string();
      ASSERT_TRUE(name == "prefs.sqlite" || name == "prefs.sqlite-journal") << name;
    }
  }
  RecordProperty("kills", kills);
  RecordProperty("killsInsideASave", hotJournals);
  RecordProperty("setsSaved", last);
  EXPECT_GT(kills, 10);
  EXPECT_GT(last, 0);
  EXPECT_GT(hotJournals, 0) << "no kill landed inside a Save";
}

}  // namespace
