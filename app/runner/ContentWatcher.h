#pragma once

#include <cstdint>
#include <string>

namespace arena {

/// Notices changes to the files under a content folder (added, removed, rewritten) by comparing
/// a fingerprint of their names, sizes and modification times from one look to the next.
class ContentWatcher {
 public:
  /// Takes the first look at `folder`.
  explicit ContentWatcher(std::string folder);

  /// Looks again: whether anything changed since the last look.
  bool Changed();

 private:
  uint64_t Fingerprint() const;

  std::string folder_;
  uint64_t last_ = 0;
};

}  // namespace arena
