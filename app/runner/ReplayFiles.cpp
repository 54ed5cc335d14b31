/*
 * Keeps recordings on disk while they are made and limits how many pile up. CreateKeptReplay finds
 * a free name, has the ReplayFile create it and then removes the oldest ones, after which the
 * caller hands lines to Write. A null file_ means nothing is being recorded, either because no
 * Create succeeded or because a write failed.
 */
#include "app/runner/ReplayFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "app/runner/Replay.h"

namespace arena {

namespace fs = std::filesystem;

ReplayFile::~ReplayFile() {
  if (file_)
    std::fclose(file_);
}

bool ReplayFile::Create(const std::string& path, std::string& error) {
  // "x": fails when the file exists, so a replay is never written over.
  file_ = std::fopen(path.c_str(), "wx");
  if (!file_) {
    error = "cannot create the replay " + path + ": " + std::strerror(errno);
    return false;
  }
  path_ = path;
  return true;
}

void ReplayFile::Write(std::string_view lines) {
  if (!file_)
    return;
  // Frame lines may wait in the stdio buffer. Flushing any other line also pushes out the frames
  // before it, so a match end reaches the file together with the frames that led to it.
  const bool ok = std::fwrite(lines.data(), 1, lines.size(), file_) == lines.size() &&
                  (lines.starts_with("frame ") || std::fflush(file_) == 0);
  if (!ok) {
    std::fprintf(stderr, "arena: cannot write the replay %s: %s; recording stops\n", path_.c_str(),
                 std::strerror(errno));
    // Closing comes after the message because fclose may change errno. The null pointer then makes
    // later calls return at once and keeps the destructor from closing the file twice.
    std::fclose(file_);
    file_ = nullptr;
  }
}

// A store at "saves/p.sqlite" gives "saves/replays"; a bare file name has no parent, so the folder
// is then relative to the working directory.
std::string ReplayFolderFor(const std::string& storeFile) {
  return (fs::path(storeFile).parent_path() / "replays").string();
}

bool CreateKeptReplay(const std::string& folder, std::time_t when, int level, ReplayFile& file,
                      std::string& error) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    error = "cannot make the replay folder " + folder + ": " + ec.message();
    return false;
  }
  const std::string name = ReplayFileName(when, level);
  const std::string stem = name.substr(0, name.size() - std::string(".replay").size());
  std::string made;
  // The plain name is tried first, then "-2" up to "-99" before the extension. A taken name is
  // skipped without setting `error`, and Create still refuses a file that appears after the check.
  for (int n = 1; n < 100 && made.empty(); ++n) {
    const std::string candidate =
        (fs::path(folder) / (n == 1 ? name : stem + "-" + std::to_string(n) + ".replay")).string();
    if (!fs::exists(candidate, ec) && file.Create(candidate, error))
      made = candidate;
  }
  if (made.empty()) {
    if (error.empty())
      error = "cannot find a free name for a replay in " + folder;
    return false;
  }
  // Names sort by date: the oldest go first. Only files named as replays are touched.
  std::vector<std::string> kept;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    const std::string fileName = entry.path().filename().string();
    if (entry.is_regular_file(ec) && IsReplayFileName(fileName))
      kept.push_back(fileName);
  }
  std::sort(kept.begin(), kept.end());
  // Adding to i instead of subtracting from the size keeps the unsigned arithmetic from wrapping
  // when few replays exist. With 23 names, i runs from 0 to 2 and 20 stay. A failed removal does
  // not fail the call, since the new file is already open.
  for (size_t i = 0; i + kKeptReplays < kept.size(); ++i)
    fs::remove(fs::path(folder) / kept[i], ec);
  return true;
}

}  // namespace arena
