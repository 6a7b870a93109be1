#pragma once

// The standard coroutine support. An older libc++ (the browser build's) ships it only as the
// experimental header; its names are then brought into std, so the rest of the code spells them
// one way.
#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
