/*
 * Defines the library's device-layer module, whose start and stop hooks do nothing.
 */
#include "YRB_YTL/ytl_device_globals.h"

T_YTL_DeviceGlobals g_YTL_DeviceGlobals;

T_YTL_DeviceGlobals::T_YTL_DeviceGlobals() : TGlobals("YTL device globals") {}

void T_YTL_DeviceGlobals::OnUninitialize() {}

void T_YTL_DeviceGlobals::OnInitialize() {}
