/*
 * Hands out the text of content files by relative path, either from a folder on disk or from files
 * held in memory. Both kinds of source put a path through the same textual check and hold the text
 * to the same size limit, and a refusal comes back as no text plus a reason. The disk source also
 * follows links to see where they end, then judges the file it has opened before reading it.
 * Listings are sorted, so their order does not hang on the file system or on the order of adding.
 */
#include "engine/content/ContentSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/content/ContentLimits.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// Keeps `problem` (when asked for) and gives no file.
std::optional<std::string> NoFile(std::string* problem, std::string why) {
  if (problem)
    *problem = std::move(why);
  return std::nullopt;
}

// Closes a file descriptor when it goes.
class OpenFile {
 public:
  // Takes the result of open as it is, including the negative number of a failure, which is then
  // not closed. Copying is barred because two owners would close the same descriptor twice.
  explicit OpenFile(int fd) : fd_(fd) {}
  ~OpenFile() {
    if (fd_ >= 0)
      close(fd_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::string ContentSource::PathProblem(const std::string& path) {
  if (path.empty())
    return "the path is empty";
  // The system would stop reading the path at the zero and open another file.
  if (path.find('\0') != std::string::npos)
    return "the path holds a zero byte";
  if (path.front() == '/')
    return "the path is not relative to the content folder";
  // Compares whole parts, so a name like a..b passes, while a/../b is refused even though it would
  // stay inside. This looks at the text alone; links are left to LinkProblem.
  for (const auto& part : fs::path(path)) {
    if (part == "..")
      return "the path climbs out of the content folder";
  }
  return "";
}

std::string ContentSource::SizeProblem(unsigned long long bytes) {
  // An empty answer means no problem, and a file of exactly the limit still passes.
  if (bytes <= content_limits::kMaxFileBytes)
    return "";
  return "the file is larger than " + std::to_string(content_limits::kMaxFileBytes >> 20) + " MiB";
}

std::optional<std::string> DirectorySource::Read(const std::string& path,
                                                 std::string* problem) const {
  if (std::string why = PathProblem(path); !why.empty())
    return NoFile(problem, std::move(why));
  if (std::string why = LinkProblem(path); !why.empty())
    return NoFile(problem, std::move(why));
  const fs::path file = fs::path(root_) / path;
  // Non-blocking, so a pipe is looked at, not waited on.
  const OpenFile in(open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (in.Get() < 0)
    return NoFile(problem, std::strerror(errno));
  struct stat info {};
  // Asks about the open descriptor, not the path, so the type and size belong to the very file
  // that is read below.
  if (fstat(in.Get(), &info) != 0)
    return NoFile(problem, std::strerror(errno));
  // A folder can be opened for reading too, so it is turned away here.
  if (!S_ISREG(info.st_mode))
    return NoFile(problem, "it is not a regular file");
  if (std::string why = SizeProblem(static_cast<unsigned long long>(info.st_size)); !why.empty())
    return NoFile(problem, std::move(why));
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(in.Get(), buffer, sizeof buffer);
    // A signal cut the call short before any data came; that is no fault, so the read is tried
    // again.
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      return NoFile(problem, std::strerror(errno));
    if (got == 0)
      break;
    text.append(buffer, static_cast<size_t>(got));
    // A file that grows while it is read is held to the same limit.
    if (std::string why = SizeProblem(text.size()); !why.empty())
      return NoFile(problem, std::move(why));
  }
  return text;
}

std::string DirectorySource::LinkProblem(const std::string& path) const {
  // Most paths hold no link at all, and a look at each part settles them.
  fs::path at(root_);
  bool linked = false;
  for (const auto& part : fs::path(path)) {
    // Grows the path part by part, so a linked folder halfway down is noticed as well as a linked
    // file. The root itself is not examined and may be a link. A part that does not exist is
    // passed over here, and open reports it later.
    at /= part;
    struct stat info {};
    if (lstat(at.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
      linked = true;
      break;
    }
  }
  if (!linked)
    return "";
  std::error_code ec;
  // Resolved at the first link met and kept for later calls. A failure leaves it empty, so the
  // next call tries again.
  if (canonicalRoot_.empty()) {
    canonicalRoot_ = fs::canonical(root_, ec);
    if (ec)
      return "the content folder " + root_ + " cannot be read";
  }
  // The weak form accepts a path whose end does not exist, leaving a missing file to be reported
  // by open.
  const fs::path target = fs::weakly_canonical(fs::path(root_) / path, ec);
  if (ec)
    return ec.message();
  // With the root at /game/content, a target /game/content/ui/a.json gives ui/a.json and passes,
  // while /game/content2/a.json gives ../content2/a.json and is refused. Working on parts avoids
  // taking content2 for content, as comparing plain prefixes would.
  const fs::path inside = target.lexically_relative(canonicalRoot_);
  return inside.empty() || *inside.begin() == ".." ? "it leads outside the content folder" : "";
}

std::vector<std::string> DirectorySource::List(const std::string& folder) const {
  std::vector<std::string> out;
  std::error_code ec;
  const fs::path base = fs::path(root_) / folder;
  // An error ends the walk without throwing, so a folder that does not exist gives an empty list.
  for (fs::recursive_directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file()) {
      out.push_back(fs::relative(it->path(), root_).generic_string());
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

void MemorySource::Add(std::string path, std::string text) {
  files_.emplace_back(std::move(path), std::move(text));
}

std::optional<std::string> MemorySource::Read(const std::string& path, std::string* problem) const {
  if (std::string why = PathProblem(path); !why.empty())
    return NoFile(problem, std::move(why));
  // Searches from the back, so of several texts added under one path the latest counts. If that
  // one is too large the read fails; an earlier one is not tried.
  for (auto it = files_.rbegin(); it != files_.rend(); ++it) {
    if (it->first != path)
      continue;
    if (std::string why = SizeProblem(it->second.size()); !why.empty())
      return NoFile(problem, std::move(why));
    return it->second;
  }
  return NoFile(problem, "no such file");
}

std::vector<std::string> MemorySource::List(const std::string& folder) const {
  std::vector<std::string> out;
  // The closing slash keeps ui from matching uikit/a.json. An empty folder gives an empty prefix,
  // which matches every path.
  const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  for (const auto& f : files_) {
    // A path added more than once is listed once.
    if (f.first.rfind(prefix, 0) == 0 && std::find(out.begin(), out.end(), f.first) == out.end()) {
      out.push_back(f.first);
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace engine
