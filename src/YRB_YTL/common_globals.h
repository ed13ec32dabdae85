#ifndef YRB_YTL_COMMON_GLOBALS_H
#define YRB_YTL_COMMON_GLOBALS_H

#include "YRB_YTL/globals.h"

// The common library as one module.
class TCommonGlobals : public TModuleGlobals
{
public:
    TCommonGlobals();
};

extern TCommonGlobals g_CommonGlobals;

#endif
