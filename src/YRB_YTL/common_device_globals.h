/*
 * Ties two per-thread item types to the module's life: OnInitialize stores their reserved indices,
 * which OnUninitialize checks before freeing.
 */
#ifndef YRB_YTL_COMMON_DEVICE_GLOBALS_H
#define YRB_YTL_COMMON_DEVICE_GLOBALS_H

#include "YRB_YTL/globals.h"

// Reserves the common module's per-thread item types.
class TCommonDeviceGlobals : public TGlobals
{
public:
    TCommonDeviceGlobals() : TGlobals("Common device globals") {}

    void OnInitialize() override;
    void OnUninitialize() override;
};

extern TCommonDeviceGlobals g_CommonDeviceGlobals;

#endif
