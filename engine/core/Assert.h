#pragma once

/// ENGINE_ASSERT(condition, message): an invariant whose breach would otherwise be undefined
/// behaviour further on (a stale handle dereferenced, an element removed from a list it is not
/// in, a time step that is not a positive finite number). Checked in debug and test builds, where
/// a breach names the condition, the message and the place on standard error and aborts;
/// compiled out where NDEBUG is set (release and the browser build), with the condition not
/// evaluated, so it must have no side effects.
#ifdef NDEBUG
#define ENGINE_ASSERT(condition, message) static_cast<void>(sizeof(!(condition)))
#else
#define ENGINE_ASSERT(condition, message) \
  ((condition) ? static_cast<void>(0)     \
               : ::engine::AssertionFailed(#condition, message, __FILE__, __LINE__))
#endif

namespace engine {

/// Reports a broken invariant and aborts (see ENGINE_ASSERT).
[[noreturn]] void AssertionFailed(const char* condition, const char* message, const char* file,
                                  int line);

}  // namespace engine
