/*
 * Runs a scene's timed routines and recycles their coroutine frames. Start takes the handle out of
 * a Routine, runs the body to its first suspension and has Park record what it waits for, or
 * destroy the frame if it ended or was cancelled; ResumeDue does the same for entries that are
 * due. Finished entries are only emptied, and Compact removes them when no body is running, so
 * indexes hold while a body starts or stops routines.
 */
#include "engine/core/Routine.h"

#include <new>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"

namespace engine {

namespace {
// Routine frames by size class of kFrameGrain bytes; larger frames use the heap directly, and
// so do all under AddressSanitizer, which then still sees each frame's life.
#if defined(__SANITIZE_ADDRESS__)
#define ARENA_ROUTINE_FRAMES_ON_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ARENA_ROUTINE_FRAMES_ON_HEAP 1
#endif
#endif
#ifdef ARENA_ROUTINE_FRAMES_ON_HEAP
constexpr bool kPooledFrames = false;
#else
constexpr bool kPooledFrames = true;
#endif
constexpr std::size_t kFrameGrain = 64;
constexpr std::size_t kFrameClasses = 32;

struct FreeFrame {
  FreeFrame* next;
};

/// Frames given back, one list per size class. They are kept for the process's life: their
/// number is the most routines of a class ever alive at once.
FreeFrame*& FreeList(std::size_t sizeClass) {
  static FreeFrame* lists[kFrameClasses] = {};
  return lists[sizeClass];
}

// Rounds up to whole grains: 100 bytes give (100 + 63) / 64 = 2, a block of 128. The largest
// pooled class is 31, so frames above 1984 bytes go to the heap.
std::size_t SizeClass(std::size_t size) {
  return (size + kFrameGrain - 1) / kFrameGrain;
}
}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
  const std::size_t sizeClass = SizeClass(size);
  if (!kPooledFrames || sizeClass >= kFrameClasses)
    return ::operator new(size);
  FreeFrame*& list = FreeList(sizeClass);
  if (FreeFrame* frame = list) {
    list = frame->next;
    return frame;
  }
  // Allocated at the full class size, since the block may later serve a larger frame of the same
  // class.
  return ::operator new(sizeClass* kFrameGrain);
}

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
  const std::size_t sizeClass = SizeClass(size);
  if (!kPooledFrames || sizeClass >= kFrameClasses) {
    ::operator delete(frame);
    return;
  }
  // The link is written into the dead frame's own memory, so the list needs no storage of its own.
  FreeList(sizeClass) = new (frame) FreeFrame{FreeList(sizeClass)};
}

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
  // A Routine suspends before its first statement, so under an inactive owner none of the body
  // ever runs.
  if (!owner.ActiveInHierarchy()) {
    h.destroy();
    return;
  }
  const size_t index = entries_.size();
  entries_.push_back(Entry{h, Ref<SceneObject>(&owner), nextSequence_++, scene_.time.frameCount,
                           scene_.time.time, 0, false});
  // Indexed afresh after resume: the body may call Start, whose push_back can move the entries.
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

// A wait of 0.5 s begun in frame 10 at time 2.0 is never due in frame 10; from frame 11 on it is
// due once time reaches 2.5, less the epsilon.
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
    // A running body cannot be destroyed under itself; the mark makes Park destroy it once it
    // suspends or returns.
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

// Keeps the surviving entries in start order, which is the order ResumeDue runs them in.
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
