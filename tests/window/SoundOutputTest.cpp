// The window's sound end to end, through SDL's disk driver (which writes the samples it is given
// to a file): a scripted shot is heard, and the menu's switch, kept between runs, silences it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/prefs/PrefsStore.h"
#include "tests/window/WindowTest.h"

namespace arena::testing {
namespace {

// The disk driver writes what arena asks for: 48 kHz stereo 32-bit floats.
constexpr size_t kRate = 48000;

class SoundOutput : public WindowTest {
 protected:
  // Runs the test scene, whose charge is shot after one second, and returns what was written.
  std::vector<float> Listen() {
    const std::string file = dir.File("sound.raw");
    soundEnvironment = "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + ShellQuote(file);
    const SimResult r =
        RunArena({"--content", ARENA_CONTENT_DIR, "--scene", "test_sound", "--seconds", "2"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string bytes = ReadFile(file);
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
  }
};

TEST_F(SoundOutput, AShotIsHeardAfterSilenceAndTheMenuSwitchSilencesItInTheNextRun) {
  const std::vector<float> heard = Listen();
  ASSERT_GT(heard.size(), kRate * 2) << "the device wrote less than a second";
  const auto loud =
      std::find_if(heard.begin(), heard.end(), [](float x) { return std::abs(x) > 0.01f; });
  ASSERT_NE(loud, heard.end()) << "nothing was heard";
  // Nothing sounds before the shot, a second into the game: the file starts silent.
  EXPECT_GT(static_cast<size_t>(loud - heard.begin()), kRate / 2 * 2);
  float peak = 0;
  double energy = 0;
  for (auto it = loud; it != heard.end() && it < loud + kRate / 2 * 2; ++it) {
    peak = std::max(peak, std::abs(*it));
    energy += *it * *it;
  }
  // The shot at its level: clearly there, well inside full scale.
  EXPECT_GT(peak, 0.1f);
  EXPECT_LT(peak, 0.9f);
  EXPECT_GT(std::sqrt(energy / (kRate / 2 * 2)), 0.005);

  // The menu's sound switch, tapped in the main scene, is kept beside the progress store.
  const std::string script =
      dir.Write("tap.txt", "0.3 touch began 985 1830\n0.4 touch ended 985 1830\n");
  const SimResult tap = RunArena({"--content", ARENA_CONTENT_DIR, "--script", script});
  ASSERT_EQ(tap.exitCode, 0) << tap.err;
  {
    engine::SqlitePrefs settings(dir.File("settings.sqlite"));
    EXPECT_EQ(settings.GetInt(engine::Audio::kMutedKey), 1);
  }
  const std::vector<float> muted = Listen();
  ASSERT_GT(muted.size(), kRate * 2) << "the device wrote less than a second";
  EXPECT_TRUE(std::all_of(muted.begin(), muted.end(), [](float x) { return x == 0; }));
}

}  // namespace
}  // namespace arena::testing
