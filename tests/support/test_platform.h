// What the tests know of the platform and the build they run in, as
// constants, so that a test body reads `if (kWindows)` where it must differ,
// not an #ifdef; and the declaration of a test that only Linux can run.
#pragma once

#include <cstdlib>  // the C library's own header, which tells __GLIBC__

// A test that needs what only Linux has (inotify, /dev/full, ptrace, a
// pseudo-terminal, POSIX signals).  On Linux it is TEST(suite, name), in a
// file built only there.  Elsewhere the build makes, from these very
// declarations, a test of the same name skipped with `reason`
// (linux_only_tests.cmake), so that the gap shows in every run and no
// list of them is kept by hand.  `reason` is one or more string literals,
// without braces.
#define LINUX_TEST(suite, name, reason) TEST(suite, name)

#if defined(__SANITIZE_ADDRESS__)
#define CUBECASES_TESTS_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CUBECASES_TESTS_UNDER_ASAN 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define CUBECASES_TESTS_UNDER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define CUBECASES_TESTS_UNDER_TSAN 1
#endif
#endif

namespace cubecases::testing {

#ifdef _WIN32
inline constexpr bool kWindows = true;
#else
inline constexpr bool kWindows = false;
#endif

// Built with AddressSanitizer, whose run-time reserves address space and
// holds memory of its own, and probes memory with system calls.
#ifdef CUBECASES_TESTS_UNDER_ASAN
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif

// Built with ThreadSanitizer, whose run-time maps shadow memory over
// much of the address space, holds memory of its own and removes a file of
// its own at the start (/tmp/tsan.rodata.<pid>).
#ifdef CUBECASES_TESTS_UNDER_TSAN
inline constexpr bool kThreadSanitizer = true;
#else
inline constexpr bool kThreadSanitizer = false;
#endif

// The GNU C library, whose wording of getopt_long's messages the tests know.
#ifdef __GLIBC__
inline constexpr bool kGlibc = true;
#else
inline constexpr bool kGlibc = false;
#endif

}  // namespace cubecases::testing
