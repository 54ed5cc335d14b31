#include "engine/content/ContentSource.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace engine {

namespace fs = std::filesystem;

namespace {
// Content paths never leave the content root.
bool IsSafeRelative(const std::string& path) {
  if (path.empty() || path.front() == '/')
    return false;
  for (const auto& part : fs::path(path)) {
    if (part == "..")
      return false;
  }
  return true;
}
}  // namespace

std::optional<std::string> DirectorySource::Read(const std::string& path) const {
  if (!IsSafeRelative(path))
    return std::nullopt;
  std::ifstream in(fs::path(root_) / path, std::ios::binary);
  if (!in)
    return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad())
    return std::nullopt;
  return ss.str();
}

std::vector<std::string> DirectorySource::List(const std::string& folder) const {
  std::vector<std::string> out;
  std::error_code ec;
  const fs::path base = fs::path(root_) / folder;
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

std::optional<std::string> MemorySource::Read(const std::string& path) const {
  for (auto it = files_.rbegin(); it != files_.rend(); ++it) {
    if (it->first == path)
      return it->second;
  }
  return std::nullopt;
}

std::vector<std::string> MemorySource::List(const std::string& folder) const {
  std::vector<std::string> out;
  const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  for (const auto& f : files_) {
    if (f.first.rfind(prefix, 0) == 0 && std::find(out.begin(), out.end(), f.first) == out.end()) {
      out.push_back(f.first);
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace engine
