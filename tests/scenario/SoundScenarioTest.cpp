// The sound cues of whole matches in the game's own content, heard through the silent sound of
// a session: the countdown, the music of the menu and of the match, the hazards, the result,
// and the menu's sound switch kept in a settings store beside the progress.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/runner/Script.h"
#include "app/runner/Session.h"
#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/prefs/PrefsStore.h"
#include "tests/fixtures/SimRun.h"

namespace {

using arena::testing::TempDir;

// Runs the script in a session until `seconds` of game time, checking `during` after every frame.
template <class Check>
void Play(const TempDir& dir, const std::string& script, float seconds, Check during) {
  arena::RunOptions options;
  options.contentDir = ARENA_CONTENT_DIR;
  options.prefsFile = dir.File("prefs.sqlite");
  options.seed = 4;
  options.seconds = seconds;
  const arena::ParsedScript parsed = arena::ParseScript(script);
  ASSERT_EQ(parsed.error, "");
  arena::Session session(options, parsed.commands);
  while (!session.Finished()) {
    session.Frame(options.dt);
    during(session);
  }
}

TEST(SoundScenario, AMatchCountsDownPlaysItsMusicAndItsHazardsAndEndsWithItsResult) {
  TempDir dir;
  std::string musicWhilePlaying;
  Play(dir, "0.5 findgame\n20 kill local\n", 23.5f, [&](arena::Session& s) {
    engine::Audio& audio = s.Audio();
    if (s.Scene().time.time < 0.4) {
      EXPECT_EQ(audio.Music(), "menu");
    }
    if (s.Scene().time.time > 5 && s.Scene().time.time < 19)
      musicWhilePlaying = audio.Music();
    if (s.Scene().time.time > 23.4) {
      EXPECT_EQ(audio.Raised("count"), 3);
      EXPECT_EQ(audio.Raised("go"), 1);
      EXPECT_GE(audio.Raised("cannon_rise"), 1);
      EXPECT_GE(audio.Raised("shot"), 1);
      EXPECT_GE(audio.Raised("warning"), 1);
      EXPECT_EQ(audio.Raised("death_you"), 1);
      EXPECT_EQ(audio.Raised("defeat"), 1);
      EXPECT_EQ(audio.Raised("win"), 0);
      EXPECT_EQ(audio.Music(), "menu");  // back on the menu
    }
  });
  EXPECT_EQ(musicWhilePlaying, "match");
}

TEST(SoundScenario, AWonMatchPlaysTheWinningJingle) {
  TempDir dir;
  Play(dir, "0.5 findgame\n5 win\n", 7.6f, [](arena::Session& s) {
    if (s.Scene().time.time > 7.5) {
      EXPECT_EQ(s.Audio().Raised("win"), 1);
      EXPECT_EQ(s.Audio().Raised("defeat"), 0);
    }
  });
}

TEST(SoundScenario, TheMenusSoundSwitchIsKeptInSettingsOfItsOwn) {
  TempDir dir;
  // A tap on the switch in the menu's top right corner, and a tap on Play.
  const std::string tapSwitch = "0.5 touch began 985 1830\n0.6 touch ended 985 1830\n";
  Play(dir, tapSwitch + "1 touch began 540 360\n1.1 touch ended 540 360\n", 2.5f,
       [](arena::Session& s) {
         if (s.Scene().time.time > 0.7) {
           EXPECT_TRUE(s.Audio().Muted());
         }
       });
  {
    engine::SqlitePrefs settings(dir.File("settings.sqlite"));
    EXPECT_EQ(settings.GetInt(engine::Audio::kMutedKey), 1);
  }
  // A new run starts muted; a second tap brings the sound back.
  Play(dir, tapSwitch, 1.0f, [](arena::Session& s) {
    if (s.Scene().time.time < 0.4) {
      EXPECT_TRUE(s.Audio().Muted());
    }
    if (s.Scene().time.time > 0.7) {
      EXPECT_FALSE(s.Audio().Muted());
    }
  });
  engine::SqlitePrefs progress(dir.File("prefs.sqlite"));
  EXPECT_FALSE(progress.HasKey(engine::Audio::kMutedKey));
}

// Where the settings cannot be kept (the progress store is unusable, so there is none; or the
// settings file is unusable), the switch still mutes the run and the log says it is not kept.
TEST(SoundScenario, TheSoundSwitchWorksWhereItsSettingCannotBeKept) {
  struct Case {
    const char* unusable;  // made a folder, which no store can use
    const char* why;
  };
  for (const Case& c : {Case{"prefs.sqlite", "there is no settings store"},
                        Case{"settings.sqlite", "the settings could not be saved"}}) {
    SCOPED_TRACE(c.unusable);
    TempDir dir;
    std::filesystem::create_directory(dir.File(c.unusable));
    engine::Log::Capture log;
    Play(dir, "0.5 touch began 985 1830\n0.6 touch ended 985 1830\n", 1.0f, [](arena::Session& s) {
      if (s.Scene().time.time > 0.7) {
        EXPECT_TRUE(s.Audio().Muted());
      }
    });
    const std::vector<std::string> errors = log.ErrorTexts();
    EXPECT_EQ(std::count(errors.begin(), errors.end(),
                         std::string("audio: the sound is muted for this run only: ") + c.why),
              1);
  }
}

}  // namespace
