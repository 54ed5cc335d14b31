#pragma once

// The one place that picks the coroutine header: g++ and recent libc++ ship <coroutine>,
// clang 14's libc++ only <experimental/coroutine>.
#if __has_include(<coroutine>) && !defined(__clang__)
#include <coroutine>
namespace engine::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace engine::coro
#elif __has_include(<coroutine>) && defined(__cpp_impl_coroutine)
#include <coroutine>
namespace engine::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace engine::coro
#else
#include <experimental/coroutine>
namespace engine::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace engine::coro
#endif
