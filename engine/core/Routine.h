#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

#include "engine/core/Coroutine.h"
#include "engine/core/Ref.h"

namespace engine {

class SceneObject;
class Scene;

/// A timed routine: a coroutine a component starts with StartRoutine. The body runs at once up
/// to its first suspension; it then resumes in the routine step of a later frame:
///   co_await NextFrame{};       resumes in the next frame;
///   co_await WaitSeconds{t};    resumes in the first later frame by which t seconds of game
///                               time have passed since the wait began (t <= 0: next frame).
/// A routine belongs to the scene object of the component that started it. It ends, its frame
/// destroyed and never resumed, when that object is deactivated or destroyed.
class Routine {
 public:
  struct promise_type {
    enum class Wait { None, NextFrame, Seconds };
    Wait wait = Wait::None;
    float seconds = 0;

    /// Coroutine frames come from a free list: routines start all through play, and a frame
    /// given back serves the next routine of its size class without a heap allocation.
    static void* operator new(std::size_t size);
    static void operator delete(void* frame, std::size_t size) noexcept;

    Routine get_return_object() {
      return Routine(coro::coroutine_handle<promise_type>::from_promise(*this));
    }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
  using Handle = coro::coroutine_handle<promise_type>;

  Routine() = default;
  Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
  Routine& operator=(Routine&& o) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  /// Hands the coroutine frame to the caller (the scheduler), leaving this empty.
  Handle Release() {
    Handle h = handle_;
    handle_ = {};
    return h;
  }

 private:
  explicit Routine(Handle h) : handle_(h) {}
  Handle handle_;
};

/// Awaitable: resume in the next frame's routine step.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    h.promise().wait = Routine::promise_type::Wait::NextFrame;
  }
  void await_resume() const noexcept {}
};

/// Awaitable: resume once `seconds` of game time have passed (at least one frame later).
struct WaitSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    h.promise().wait = Routine::promise_type::Wait::Seconds;
    h.promise().seconds = seconds;
  }
  void await_resume() const noexcept {}
};

/// Runs the timed routines of one scene, in the order they were started.
class RoutineScheduler {
 public:
  explicit RoutineScheduler(Scene& scene) : scene_(scene) {}
  ~RoutineScheduler();

  /// Takes the routine, runs it up to its first suspension, and keeps it if it suspended.
  void Start(Routine routine, SceneObject& owner);
  /// The routine step of a frame: resumes every routine that is due.
  void ResumeDue();
  /// Ends every routine owned by `owner` (called when it leaves the active hierarchy or dies).
  void StopOwnedBy(const SceneObject& owner);
  /// Number of routines waiting.
  size_t Count() const;

 private:
  struct Entry {
    Routine::Handle handle;
    Ref<SceneObject> owner;
    uint64_t sequence;
    int64_t registeredFrame;
    double registeredTime;
    float seconds;
    bool waitsSeconds;
    bool running = false;
    bool cancelled = false;
  };
  void Park(Entry& e);
  bool IsDue(const Entry& e) const;
  void Compact();

  Scene& scene_;
  std::vector<Entry> entries_;
  uint64_t nextSequence_ = 0;
  int resumeDepth_ = 0;
  bool needsCompact_ = false;
};

}  // namespace engine
