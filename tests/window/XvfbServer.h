#pragma once

#include <sys/types.h>

#include <string>

namespace arena::testing {

/// A private virtual X server (Xvfb) for one test: it picks a free display number itself, so
/// tests running side by side never race for one, and it is stopped when the object goes.
class XvfbServer {
 public:
  /// Whether an Xvfb program is on the PATH.
  static bool Installed();

  /// Starts the server and waits until it accepts clients.
  XvfbServer();
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  /// The display name (":7"), or empty when the server did not start.
  const std::string& Display() const { return display_; }
  /// Why the server did not start.
  const std::string& Error() const { return error_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
  std::string error_;
};

}  // namespace arena::testing
