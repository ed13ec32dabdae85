/*
 * Composes one module from six parts, registered in its constructor; the class itself overrides no
 * start or stop hook, so it adds no such work of its own.
 */
#include "YRB_YTL/common_globals.h"

#include "YRB_YTL/common_device_globals.h"
#include "YRB_YTL/common_tokens.h"
#include "YRB_YTL/random_globals.h"
#include "YRB_YTL/startup_globals.h"
#include "YRB_YTL/time_globals.h"
#include "YRB_YTL/ytl_globals.h"

TCommonGlobals g_CommonGlobals;

TCommonGlobals::TCommonGlobals() : TModuleGlobals("Common globals")
{
    AddSubGlobals(g_YTL_Globals);
    AddSubGlobals(g_StartupGlobals);
    AddSubGlobals(g_CommonTokens);
    AddSubGlobals(g_CommonDeviceGlobals);
    AddSubGlobals(g_TimeGlobals);
    AddSubGlobals(g_RandomGlobals);
}
