#pragma once

#include <optional>
#include <string>
#include <vector>

namespace arena {

/// Options shared by `arena` and `arena-sim`.
struct RunOptions {
  std::string contentDir;  // empty: found next to the program or in the working folder
  std::string scene = "main";
  std::string prefsFile;  // empty: the default store location
  uint64_t seed = 1;
  float dt = 1.0f / 60.0f;
  std::optional<float> seconds;
  std::optional<std::string> scriptFile;  // "-" is standard input
  std::optional<std::string> reportFile;  // "-" is standard output
  bool autoplay = false;
  int matches = 1;
  bool resetProgress = false;
  // Window program only.
  std::optional<std::string> screenshotFile;
  std::optional<int> frames;
  int width = 540;
  int height = 960;
};

/// The outcome of reading the command line: options, or a message for a bad one.
struct ParsedOptions {
  RunOptions options;
  std::string error;  // non-empty: the command line is bad
  bool help = false;
};

/// Reads the command line; `windowed` admits the options only `arena` has.
ParsedOptions ParseOptions(const std::vector<std::string>& args, bool windowed);
/// The usage text of the program.
std::string Usage(const std::string& program, bool windowed);

/// Reads a number the whole text must consist of.
std::optional<double> ParseNumber(const std::string& text);
std::optional<long long> ParseInteger(const std::string& text);

}  // namespace arena
