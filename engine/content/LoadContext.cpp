/*
 * Tracks the place of the value being read as a stack of segments, which Scope pushes and pops,
 * and puts it into the errors that Fail throws. Defer saves that place with each fixup, and
 * RunDeferred restores it. CloneContext::Map translates prototype addresses during cloning.
 */
#include "engine/content/LoadContext.h"

#include <algorithm>

#include "engine/content/ContentError.h"
#include "engine/content/ContentJson.h"
#include "engine/core/Object.h"

namespace engine {

std::string LoadContext::PointerSegment(std::string_view member) {
  std::string out;
  // Shortened before escaping, so no escape is cut in half. "a/b~c" becomes "a~1b~0c".
  for (char c : Shortened(member)) {
    if (c == '~') {
      out += "~0";
    } else if (c == '/') {
      out += "~1";
    } else {
      out += c;
    }
  }
  return out;
}

std::string LoadContext::Pointer() const {
  std::string p;
  for (const std::string& s : segments_)
    p += "/" + s;
  return p;
}

LoadContext::Scope::Scope(LoadContext& ctx, std::string_view member) : ctx_(ctx) {
  ctx_.segments_.push_back(PointerSegment(member));
}

LoadContext::Scope::Scope(LoadContext& ctx, size_t index) : ctx_(ctx) {
  ctx_.segments_.push_back(std::to_string(index));
}

LoadContext::Scope::~Scope() {
  ctx_.segments_.pop_back();
}

void LoadContext::Fail(const std::string& problem) const {
  throw ContentError(file_, Pointer(), problem);
}

void LoadContext::Defer(std::function<void()> fixup) {
  deferred_.emplace_back(segments_, std::move(fixup));
}

void LoadContext::RunDeferred() {
  // Goes by index and moves each fixup out before calling it, because a fixup may defer more and
  // make the vector reallocate.
  for (size_t i = 0; i < deferred_.size(); ++i) {
    auto saved = std::move(segments_);
    segments_ = deferred_[i].first;
    auto fixup = std::move(deferred_[i].second);
    fixup();
    segments_ = std::move(saved);
  }
  deferred_.clear();
}

SceneObject* LoadContext::FindObject(std::string_view path) const {
  return findObject_ ? findObject_(path) : nullptr;
}

Object* CloneContext::Map(const Object* source) const {
  const auto it =
      std::lower_bound(sources_.begin(), sources_.end(), source,
                       [](const std::pair<const Object*, uint32_t>& entry, const Object* s) {
                         // std::less orders unrelated pointers consistently, which a plain < does
                         // not guarantee.
                         return std::less<const Object*>()(entry.first, s);
                       });
  if (it != sources_.end() && it->first == source)
    return copies_[it->second];
  return const_cast<Object*>(source);
}

}  // namespace engine
