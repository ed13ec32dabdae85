#ifndef YRB_YTL_COMMON_CONSTS_H
#define YRB_YTL_COMMON_CONSTS_H

#include "YRB_YTL/list.h"
#include "YRB_YTL/ystring.h"

#include <cstddef>

// Constants of the common module. Constant-initialised (texts are plain
// pointers, the list starts empty), so static constructors of other files may
// read them.
struct TCommonConsts
{
    // Lets the time module start its clock.
    bool m_bStartTimeCounter = true;
    size_t m_szCopyBufferSize = 65536;
    // Token "[TempFileNamePrefix]".
    const char* m_pTempFileNamePrefix = "Temp";
    // Token "[DefinitionsFolder]".
    const char* m_pDefinitionsFolder = "Definitions\\";
    // Every command-line argument, the program path first; filled by main
    // before any module starts.
    TList<YString> m_CommandLine;
};

extern TCommonConsts g_CommonConsts;

inline constexpr double g_PI = 3.14159265358979323846;

#endif
