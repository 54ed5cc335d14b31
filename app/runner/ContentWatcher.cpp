#include "app/runner/ContentWatcher.h"

#include <filesystem>
#include <utility>

#include "app/runner/StateHash.h"

namespace arena {

namespace fs = std::filesystem;

ContentWatcher::ContentWatcher(std::string folder)
    : folder_(std::move(folder)), last_(Fingerprint()) {}

bool ContentWatcher::Changed() {
  const uint64_t now = Fingerprint();
  const bool changed = now != last_;
  last_ = now;
  return changed;
}

uint64_t ContentWatcher::Fingerprint() const {
  StateHash hash;
  std::error_code ec;
  // A file that goes away mid-walk, or a folder that cannot be read, ends the walk: the
  // fingerprint differs and the next look sees the folder as it settled.
  for (fs::recursive_directory_iterator
           it(folder_, fs::directory_options::skip_permission_denied, ec),
       end;
       !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec))
      continue;
    hash.Text(it->path().string());
    hash.Value(static_cast<uint64_t>(it->file_size(ec)));
    hash.Value(static_cast<int64_t>(it->last_write_time(ec).time_since_epoch().count()));
  }
  return hash.Value();
}

}  // namespace arena
