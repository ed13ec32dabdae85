#ifndef YRB_APP_PROJECT_GLOBALS_H
#define YRB_APP_PROJECT_GLOBALS_H

#include "YRB_YTL/globals.h"

// The application as one module: the library, the toolkit with the display,
// then the device globals. main starts it first and releases it last.
class TProjectGlobals : public TModuleGlobals
{
public:
    TProjectGlobals();
};

extern TProjectGlobals g_ProjectGlobals;

#endif
