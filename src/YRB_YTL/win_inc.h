#ifndef YRB_YTL_WIN_INC_H
#define YRB_YTL_WIN_INC_H

#include <cstdint>

// The numeric types and wait results of the synchronisation interface the
// application is written against. Their widths are fixed by that interface,
// not by the platform.
typedef uint32_t DWORD;
typedef int BOOL; // 0 false, 1 true

// Wait results: the object (or all of them) was taken, or the time ran out.
// A wait on any of several objects answers the index of the one it took.
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;

// As a time-out: wait without limit.
constexpr DWORD INFINITE = 0xFFFFFFFFu;

#endif
