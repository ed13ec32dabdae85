#ifndef YRB_YTL_BASIC_TYPES_H
#define YRB_YTL_BASIC_TYPES_H

#include <cstdint>

// An unsigned 64-bit number: millisecond counts of the clocks and seconds of
// the calendar. DWORD and BOOL, the types of the synchronisation interface,
// are in win_inc.h.
typedef uint64_t QWORD;

#endif
