#ifndef YRB_YTL_YTL_GLOBALS_H
#define YRB_YTL_YTL_GLOBALS_H

#include "YRB_YTL/globals.h"

// The template library as one module.
class T_YTL_Globals : public TModuleGlobals
{
public:
    T_YTL_Globals();
};

extern T_YTL_Globals g_YTL_Globals;

#endif
