// arena: the game in a window. The same content, options and scripts as arena-sim, with the
// frame duration taken from the clock, touches from the mouse and the touch screen, and a
// picture on screen (or in a PNG with --screenshot). Every run is recorded as a replay, and the
// content reloads while the game runs when its files change (or on F5).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "app/runner/CommandLine.h"
#include "app/runner/ContentWatcher.h"
#include "app/runner/ReplayFiles.h"
#include "app/runner/RunEnd.h"
#include "app/runner/Session.h"
#include "app/runner/TextFiles.h"
#include "engine/content/ContentError.h"
#include "engine/core/Log.h"
#include "engine/platform/GameWindow.h"
#include "engine/platform/ImageFile.h"
#include "engine/prefs/PrefsStore.h"

namespace {

// How often the content folder is looked at for changes.
constexpr std::chrono::seconds kContentLookInterval{1};

int Fault(const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "arena: %s\n", message.c_str());
  return 1;
}

// Starts recording the run into a replay kept beside the progress store (or into the file
// --record names), and names it on standard error. A run that cannot be recorded plays on.
void StartRecording(arena::Session& session, arena::ReplayFile& file) {
  const arena::RunOptions& options = session.Options();
  std::string error;
  bool made = false;
  if (options.recordFile) {
    made = file.Create(*options.recordFile, error);
  } else {
    const std::string store =
        options.prefsFile.empty() ? engine::SqlitePrefs::DefaultPath() : options.prefsFile;
    const int level = options.resetProgress ? 1 : session.StartingProgress().currentLevel;
    made = arena::CreateKeptReplay(arena::ReplayFolderFor(store), std::time(nullptr), level, file,
                                   error);
  }
  if (!made) {
    std::fprintf(stderr, "arena: %s; the run is not recorded\n", error.c_str());
    return;
  }
  std::fprintf(stderr, "replay: %s\n", file.Path().c_str());
  session.Record([&file](std::string_view lines) { file.Write(lines); }, "arena");
}

// Reloads the content when its files change or F5 is pressed, and keeps the window's notice
// saying how it went.
class ContentReloads {
 public:
  ContentReloads(arena::Session& session, engine::platform::GameWindow& window)
      : session_(session),
        window_(window),
        watcher_(arena::Session::ResolveContentDir(session.Options().contentDir)),
        nextLook_(std::chrono::steady_clock::now() + kContentLookInterval) {
    std::fprintf(stderr, "content: %s (reloads when its files change; F5 reloads it now)\n",
                 arena::Session::ResolveContentDir(session.Options().contentDir).c_str());
  }

  /// Before a frame: asks for a reload when one is due.
  void BeforeFrame() {
    bool wanted = window_.TakeReloadRequest();
    const auto now = std::chrono::steady_clock::now();
    if (now >= nextLook_) {
      nextLook_ = now + kContentLookInterval;
      wanted = watcher_.Changed() || wanted;
    }
    if (wanted)
      session_.RequestReload();
  }

  /// After a frame: shows what a reload gave.
  void AfterFrame() {
    if (const std::optional<std::string> outcome = session_.TakeReloadOutcome()) {
      faultShown_ = !outcome->empty();
      if (faultShown_) {
        engine::Log::Error("content reload: " + *outcome);
        window_.SetNotice("Content fault; the game plays on with the content it had.\n" + *outcome,
                          true);
      } else {
        std::fprintf(stderr, "arena: content reloaded\n");
        window_.SetNotice("", false);
      }
    } else if (session_.ReloadPending() && !faultShown_) {
      window_.SetNotice("The content changed: it reloads when this match ends.", false);
    }
  }

 private:
  arena::Session& session_;
  engine::platform::GameWindow& window_;
  arena::ContentWatcher watcher_;
  std::chrono::steady_clock::time_point nextLook_;
  bool faultShown_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  arena::CommandLine line = arena::ReadCommandLine("arena", argc, argv, true);
  if (line.exitStatus)
    return *line.exitStatus;
  const arena::RunOptions& options = line.options;

  engine::Log::SetSink(&engine::Log::WriteToStandardStreams);
  try {
    arena::Session session(options, std::move(line.script), std::move(line.replay));
    // Standard output is the engine log; the seed, to play this game again with --seed.
    std::fprintf(stderr, "seed: %llu\n", static_cast<unsigned long long>(session.Seed()));
    const bool replaying = session.Playback() != nullptr;
    arena::ReplayFile record;
    if (!replaying)
      StartRecording(session, record);

    engine::platform::GameWindow window;
    engine::platform::WindowSettings windowSettings;
    windowSettings.width = options.width;
    windowSettings.height = options.height;
    std::string error;
    if (!window.Open(windowSettings, error))
      return Fault(error);
    // Without a sound output the game is played silent.
    if (!window.StartSound(session.Audio(), error))
      std::fprintf(stderr, "arena: %s; playing without sound\n", error.c_str());
    // A replay plays what was recorded, whatever the content folder does meanwhile.
    std::optional<ContentReloads> reloads;
    if (!replaying)
      reloads.emplace(session, window);

    // A capture (a screenshot, or a set number of frames) steps by --dt like arena-sim, so the
    // same command line gives the same picture.
    engine::platform::LoopSettings loop;
    loop.frames = options.frames;
    loop.capture = options.screenshotFile.has_value();
    if (options.frames || options.screenshotFile)
      loop.fixedFrameDuration = options.dt;
    // Without a length, a script or autoplay, the game runs until the window is closed.
    const bool runEnds = options.seconds || options.scriptFile || options.autoplay || replaying;
    const engine::platform::LoopEnd end = window.Run(
        [&session] {
          return engine::platform::LoopScene{&session.Scene(), &session.Assets().Source()};
        },
        [&session, &reloads](float dt, const std::vector<engine::Touch>& touches) {
          if (reloads)
            reloads->BeforeFrame();
          session.Frame(dt, touches);
          if (reloads)
            reloads->AfterFrame();
        },
        [&session, runEnds] { return runEnds && session.Finished(); }, loop);
    std::fflush(stdout);

    // A screenshot that fails still leaves the report and the store's verdict to come.
    int status = 0;
    if (options.screenshotFile) {
      const std::string png = end == engine::platform::LoopEnd::Closed
                                  ? std::string()
                                  : engine::platform::EncodePng(window.Captured());
      std::string error;
      if (end == engine::platform::LoopEnd::Closed) {
        status = Fault("the window closed before the screenshot was taken");
      } else if (png.empty()) {
        status = Fault("no frame was captured for the screenshot");
      } else if (!arena::WriteTextFile(*options.screenshotFile, png, error)) {
        status = Fault("cannot write the screenshot to " + *options.screenshotFile + ": " + error);
      }
    }
    return std::max(status, arena::EndRun("arena", session, false));
  } catch (const engine::ContentError& e) {
    return Fault(std::string("content fault: ") + e.what());
  }
}
