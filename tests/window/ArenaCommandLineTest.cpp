/*
 * Runs the real arena program through the shell with arguments or content that must make it fail,
 * then checks its exit status and what it wrote to stderr. Each case gets a temporary folder
 * holding the prefs file, the captured errors and a scene with an unknown component type.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>

#include "tests/fixtures/SimRun.h"

namespace {

using arena::testing::ReadFile;
using arena::testing::TempDir;

struct Outcome {
  int exitCode;
  std::string err;
};

// Runs arena with no display at all: what it must do before it ever opens a window.
Outcome RunWithoutDisplay(const TempDir& dir, const std::string& args) {
  // Both display variables are removed and SDL is held to x11, so video cannot start even on a
  // desktop machine. Paths stand in single quotes for the shell, so they must not contain one
  // themselves.
  const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 '" +
                          std::string(ARENA_PATH) + "' --prefs '" + dir.File("prefs.sqlite") +
                          "' " + args + " >/dev/null 2>'" + dir.File("err") + "' </dev/null";
  const int status = std::system(cmd.c_str());
  // An end by signal has no exit status and becomes -1, which no case expects.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(dir.File("err"))};
}

struct Case {
  const char* name;
  std::string args;
  int exitCode;
  const char* message;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class ArenaCommandLine : public ::testing::TestWithParam<Case> {};

TEST_P(ArenaCommandLine, FailsWithTheSimulatorsStatusAndAMessage) {
  TempDir dir;
  dir.Write("content/scenes/broken.json", R"({"objects": [{"name": "A", "components": [
    {"type": "NoSuchComponent"}]}]})");
  std::string args = GetParam().args;
  // The search restarts from the beginning after each replacement, so it ends only if the folder's
  // path doesn't contain "CONTENT" itself.
  for (size_t at = args.find("CONTENT"); at != std::string::npos; at = args.find("CONTENT"))
    args.replace(at, 7, dir.File("content"));
  const Outcome r = RunWithoutDisplay(dir, args);
  EXPECT_EQ(r.exitCode, GetParam().exitCode) << r.err;
  EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
  // A sanitizer report fails the case even when the status and message match.
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
}

// Status 2 goes with bad options, and status 1 with faults met while starting, in content or
// video.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArenaCommandLine,
    ::testing::Values(Case{"UnknownOption", "--bogus", 2, "usage: arena"},
                      Case{"BadFrameCount", "--frames 0", 2, "--frames needs a count"},
                      Case{"FrameCountPastItsRange", "--frames 1000000", 2,
                           "--frames needs a count from 1 to 100000, not '1000000'"},
                      Case{"ContentFaultBeforeAnyWindow", "--content 'CONTENT' --scene broken", 1,
                           "arena: content fault: scenes/broken.json: /objects/0/components/0"},
                      Case{"NoDisplay",
                           "--content '" ARENA_CONTENT_DIR "' --scene test_render --frames 1", 1,
                           "arena: cannot start SDL video"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
