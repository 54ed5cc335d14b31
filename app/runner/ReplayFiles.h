#pragma once

#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

namespace arena {

/// How many replays the window keeps in its replay folder.
inline constexpr size_t kKeptReplays = 20;

/// Writes a recording to a file as it is made, so a run that stops abruptly keeps what it
/// played. A write that fails is said once on standard error and the recording stops.
class ReplayFile {
 public:
  ReplayFile() = default;
  ~ReplayFile();
  ReplayFile(const ReplayFile&) = delete;
  ReplayFile& operator=(const ReplayFile&) = delete;

  /// Creates `path` (never overwriting a file that exists); false with `error` set when it
  /// cannot be made.
  bool Create(const std::string& path, std::string& error);
  /// Appends replay lines; all but frame lines reach the file at once.
  void Write(std::string_view lines);
  const std::string& Path() const { return path_; }

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
};

/// The folder the window keeps its replays in: `replays` beside the progress store file.
std::string ReplayFolderFor(const std::string& storeFile);
/// Makes a new replay file in `folder` named for `when` and `level` (with a number added when
/// a replay of that name exists) and removes the oldest replays beyond kKeptReplays; false with
/// `error` set when the folder or the file cannot be made.
bool CreateKeptReplay(const std::string& folder, std::time_t when, int level, ReplayFile& file,
                      std::string& error);

}  // namespace arena
