/*
 * Builds the template library's module from its parts, adding the device layer first.
 */
#include "YRB_YTL/ytl_globals.h"

#include "YRB_YTL/auto_holder.h"
#include "YRB_YTL/ytl_device_globals.h"

T_YTL_Globals g_YTL_Globals;

T_YTL_Globals::T_YTL_Globals() : TModuleGlobals("YTL globals")
{
    AddSubGlobals(g_YTL_DeviceGlobals);
    AddSubGlobals(g_AutoHolderGlobals);
}
