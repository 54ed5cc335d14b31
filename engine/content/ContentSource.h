#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine {

/// Where content files come from: a folder on the desktop, a preloaded bundle in the browser.
/// Paths are relative, with '/' separators ("templates/player.json"). A path that is empty,
/// absolute, climbs out with "..", or holds a zero byte names no file; nor does a file larger
/// than content_limits::kMaxFileBytes.
class ContentSource {
 public:
  virtual ~ContentSource() = default;
  /// The whole file, or nothing when it cannot be read; `problem` (when given) says why.
  virtual std::optional<std::string> Read(const std::string& path,
                                          std::string* problem = nullptr) const = 0;
  /// The files below a folder (recursively), as paths relative to the content root, sorted.
  virtual std::vector<std::string> List(const std::string& folder) const = 0;
  /// A description of the source for messages (the folder it reads).
  virtual std::string Describe() const = 0;

 protected:
  /// Why `path` cannot name a content file ("" when it can).
  static std::string PathProblem(const std::string& path);
  /// Why a file of `bytes` bytes is not read ("" when it is).
  static std::string SizeProblem(unsigned long long bytes);
};

/// Content read from a folder of the file system. Only regular files are read, and a symbolic
/// link inside the folder must lead to a file inside it.
class DirectorySource : public ContentSource {
 public:
  explicit DirectorySource(std::string root) : root_(std::move(root)) {}
  std::optional<std::string> Read(const std::string& path,
                                  std::string* problem = nullptr) const override;
  std::vector<std::string> List(const std::string& folder) const override;
  std::string Describe() const override { return root_; }
  const std::string& Root() const { return root_; }

 private:
  /// Why the symbolic links on `path` keep it from being read ("" when they do not).
  std::string LinkProblem(const std::string& path) const;

  std::string root_;
  mutable std::filesystem::path canonicalRoot_;  // found on the first link met
};

/// Content held in memory (tests, bundles).
class MemorySource : public ContentSource {
 public:
  void Add(std::string path, std::string text);
  std::optional<std::string> Read(const std::string& path,
                                  std::string* problem = nullptr) const override;
  std::vector<std::string> List(const std::string& folder) const override;
  std::string Describe() const override { return "(memory)"; }

 private:
  std::vector<std::pair<std::string, std::string>> files_;
};

}  // namespace engine
