#pragma once
// <coroutine> where the standard library has it; otherwise (the browser toolchain's libc++
// keeps it as <experimental/coroutine>) the same names brought into std. Include this, not
// <coroutine>.
#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::noop_coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
