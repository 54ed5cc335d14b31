#pragma once

#include <string>

namespace engine {

/// Base of plain data records shared by reference (settings records of levels and spawners,
/// display records). Records are described with a static Describe like components.
class Record {
 public:
  virtual ~Record() = default;
};

/// Base of settings assets: typed records loaded from their own content file and shared by
/// every reference to that path.
class Asset {
 public:
  virtual ~Asset() = default;
  /// The content path the asset was loaded from ("" for one made in code or inline).
  const std::string& ContentPath() const { return contentPath_; }
  void SetContentPath(std::string path) { contentPath_ = std::move(path); }

 private:
  std::string contentPath_;
};

}  // namespace engine
