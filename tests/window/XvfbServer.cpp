/*
 * Starts an Xvfb process and learns its display name through a pipe. The constructor spawns it,
 * waits for the number it writes and sets either display_ or error_; the destructor ends the
 * process by pid_. Installed only searches the PATH, so a test can skip before it tries to start
 * anything.
 */
#include "tests/window/XvfbServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

extern char** environ;

namespace arena::testing {

namespace {
constexpr int kStartTimeoutMs = 20000;
}

bool XvfbServer::Installed() {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (!dir.empty() && access((std::filesystem::path(dir) / "Xvfb").c_str(), X_OK) == 0)
      return true;
  }
  return false;
}

XvfbServer::XvfbServer() {
  int fds[2];
  if (pipe(fds) != 0) {
    error_ = "cannot make a pipe for Xvfb";
    return;
  }
  // Xvfb writes the display number it chose to the descriptor named by -displayfd.
  const std::string fd = std::to_string(fds[1]);
  std::vector<std::string> args = {"Xvfb", "-displayfd",   fd,          "-screen",
                                   "0",    "1280x1024x24", "-nolisten", "tcp"};
  std::vector<char*> argv;
  // argv points into the strings of args, which must stay unchanged until the spawn.
  for (std::string& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With this end closed here, an Xvfb that dies gives an end of file at once instead of a full
  // timeout.
  close(fds[1]);
  if (spawned != 0) {
    pid_ = -1;
    close(fds[0]);
    error_ = "cannot start Xvfb";
    return;
  }
  std::string number;
  pollfd readable{fds[0], POLLIN, 0};
  // The number may come in pieces; the timeout applies to each wait.
  while (number.find('\n') == std::string::npos && poll(&readable, 1, kStartTimeoutMs) > 0) {
    char buffer[16];
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0)
      break;
    number.append(buffer, static_cast<size_t>(n));
  }
  close(fds[0]);
  if (number.find('\n') == std::string::npos) {
    // pid_ stays set, so the destructor still stops this process.
    error_ = "Xvfb did not report a display";
    return;
  }
  display_ = std::string(":").append(number, 0, number.find('\n'));
}

XvfbServer::~XvfbServer() {
  if (pid_ <= 0)
    return;
  kill(pid_, SIGTERM);
  int status = 0;
  // Waiting reaps the process, so no zombie is left.
  waitpid(pid_, &status, 0);
}

}  // namespace arena::testing
