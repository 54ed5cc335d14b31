// arena: the game in a window. The same content, options and scripts as arena-sim, with the
// frame duration taken from the clock, touches from the mouse and the touch screen, and a
// picture on screen (or in a PNG with --screenshot).
#include <cstdio>
#include <string>
#include <vector>

#include "app/runner/CommandLine.h"
#include "app/runner/RunEnd.h"
#include "app/runner/Session.h"
#include "engine/content/ContentError.h"
#include "engine/core/Log.h"
#include "engine/platform/GameWindow.h"
#include "engine/platform/ImageFile.h"

namespace {

int Fault(const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "arena: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  arena::CommandLine line = arena::ReadCommandLine("arena", argc, argv, true);
  if (line.exitStatus)
    return *line.exitStatus;
  const arena::RunOptions& options = line.options;

  engine::Log::SetSink(&engine::Log::WriteToStandardStreams);
  try {
    arena::Session session(options, std::move(line.script));
    // Standard output is the engine log; the seed, to play this game again with --seed.
    std::fprintf(stderr, "seed: %llu\n", static_cast<unsigned long long>(session.Seed()));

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

    // A capture (a screenshot, or a set number of frames) steps by --dt like arena-sim, so the
    // same command line gives the same picture.
    engine::platform::LoopSettings loop;
    loop.frames = options.frames;
    loop.capture = options.screenshotFile.has_value();
    if (options.frames || options.screenshotFile)
      loop.fixedFrameDuration = options.dt;
    // Without a length, a script or autoplay, the game runs until the window is closed.
    const bool runEnds = options.seconds || options.scriptFile || options.autoplay;
    const engine::platform::LoopEnd end = window.Run(
        session.Scene(), session.Assets().Source(),
        [&session](float dt, const std::vector<engine::Touch>& touches) {
          session.Frame(dt, touches);
        },
        [&session, runEnds] { return runEnds && session.Finished(); }, loop);
    std::fflush(stdout);

    if (options.screenshotFile) {
      if (end == engine::platform::LoopEnd::Closed)
        return Fault("the window closed before the screenshot was taken");
      if (!engine::platform::WritePng(*options.screenshotFile, window.Captured()))
        return Fault("cannot write the screenshot to " + *options.screenshotFile);
    }
    return arena::EndRun("arena", session, false);
  } catch (const engine::ContentError& e) {
    return Fault(std::string("content fault: ") + e.what());
  }
}
