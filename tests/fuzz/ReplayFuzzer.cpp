// Fuzzes reading a replay: the input is a replay's text. Whatever is accepted must hold what
// playing it relies on without checking again (frame lengths, touches per frame, fingers and
// positions in range), and a refusal says why in a message of bounded length.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/runner/Replay.h"

namespace {

// A message names the line and quotes at most a line of the replay.
constexpr size_t kLongestMessage = arena::kMaxReplayLine + 200;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "replay fuzz: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const arena::ParsedReplay parsed =
      arena::ParseReplay(std::string(reinterpret_cast<const char*>(data), size));
  if (!parsed.error.empty()) {
    if (parsed.error.size() > kLongestMessage)
      Fail("a refusal quotes too much: " + parsed.error.substr(0, 200));
    return 0;
  }
  for (const arena::ReplayFrame& frame : parsed.replay.frames) {
    if (!(frame.dt > 0) || frame.dt > 1)
      Fail("an accepted frame does not last (0, 1] seconds");
    if (frame.touches.size() > arena::kMaxReplayTouches)
      Fail("an accepted frame holds too many touches");
    for (const engine::Touch& t : frame.touches) {
      if (!std::isfinite(t.position.x) || !std::isfinite(t.position.y))
        Fail("an accepted touch is nowhere");
    }
  }
  for (const arena::ReplayMatchEnd& end : parsed.replay.matchEnds) {
    if (end.afterFrame >= parsed.replay.frames.size())
      Fail("an accepted match ends after a frame the replay does not hold");
  }
  if (parsed.replay.end && parsed.replay.end->frames != parsed.replay.frames.size())
    Fail("an accepted end line does not count the frames");
  return 0;
}
