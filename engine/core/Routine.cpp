#include "engine/core/Routine.h"

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"

namespace engine {

namespace {
// Game time is summed frame by frame; this absorbs the rounding of those sums.
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

Routine& Routine::operator=(Routine&& o) noexcept {
  if (this != &o) {
    if (handle_)
      handle_.destroy();
    handle_ = o.handle_;
    o.handle_ = {};
  }
  return *this;
}

Routine::~Routine() {
  if (handle_)
    handle_.destroy();
}

RoutineScheduler::~RoutineScheduler() {
  for (Entry& e : entries_) {
    if (e.handle)
      e.handle.destroy();
  }
}

void RoutineScheduler::Start(Routine routine, SceneObject& owner) {
  Routine::Handle h = routine.Release();
  if (!h)
    return;
  if (!owner.ActiveInHierarchy()) {
    h.destroy();
    return;
  }
  const size_t index = entries_.size();
  entries_.push_back(Entry{h, Ref<SceneObject>(&owner), nextSequence_++, scene_.time.frameCount,
                           scene_.time.time, 0, false});
  entries_[index].running = true;
  ++resumeDepth_;
  h.resume();
  --resumeDepth_;
  Park(entries_[index]);
}

void RoutineScheduler::Park(Entry& e) {
  e.running = false;
  if (e.cancelled || e.handle.done()) {
    e.handle.destroy();
    e.handle = {};
    needsCompact_ = true;
    return;
  }
  auto& p = e.handle.promise();
  e.registeredFrame = scene_.time.frameCount;
  e.registeredTime = scene_.time.time;
  e.waitsSeconds = p.wait == Routine::promise_type::Wait::Seconds;
  e.seconds = p.seconds;
  p.wait = Routine::promise_type::Wait::None;
}

bool RoutineScheduler::IsDue(const Entry& e) const {
  if (scene_.time.frameCount <= e.registeredFrame)
    return false;
  if (!e.waitsSeconds)
    return true;
  return scene_.time.time - e.registeredTime >= static_cast<double>(e.seconds) - kTimeEpsilon;
}

void RoutineScheduler::ResumeDue() {
  const size_t count = entries_.size();
  for (size_t i = 0; i < count; ++i) {
    if (!entries_[i].handle || entries_[i].cancelled || !IsDue(entries_[i]))
      continue;
    SceneObject* owner = entries_[i].owner.Get();
    if (!owner || !owner->ActiveInHierarchy()) {
      entries_[i].cancelled = true;
      Park(entries_[i]);
      continue;
    }
    Routine::Handle h = entries_[i].handle;
    entries_[i].running = true;
    ++resumeDepth_;
    h.resume();
    --resumeDepth_;
    Park(entries_[i]);
  }
  if (resumeDepth_ == 0)
    Compact();
}

void RoutineScheduler::StopOwnedBy(const SceneObject& owner) {
  for (Entry& e : entries_) {
    if (!e.handle || e.cancelled || e.owner.Get() != &owner)
      continue;
    e.cancelled = true;
    if (!e.running) {
      e.handle.destroy();
      e.handle = {};
      needsCompact_ = true;
    }
  }
}

size_t RoutineScheduler::Count() const {
  size_t n = 0;
  for (const Entry& e : entries_)
    n += e.handle && !e.cancelled ? 1 : 0;
  return n;
}

void RoutineScheduler::Compact() {
  if (!needsCompact_)
    return;
  size_t out = 0;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].handle)
      entries_[out++] = entries_[i];
  }
  entries_.resize(out);
  needsCompact_ = false;
}

}  // namespace engine
