#ifndef YRB_YTL_YTL_CONSTS_H
#define YRB_YTL_YTL_CONSTS_H

#include <cstddef>

// Constants of the template library. Constant-initialised, so any static
// constructor may use them.
struct T_YTL_Consts
{
    // Size of each thread's formatting work buffer.
    size_t m_szFormatBufferSize;
};

inline constexpr T_YTL_Consts g_YTL_Consts = {65536};

#endif
