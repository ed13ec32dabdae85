#ifndef YRB_YTL_YTL_DEVICE_GLOBALS_H
#define YRB_YTL_YTL_DEVICE_GLOBALS_H

#include "YRB_YTL/globals.h"

// The template library's device layer; it holds no state of its own and is
// the first module of the library to start.
class T_YTL_DeviceGlobals : public TGlobals
{
public:
    T_YTL_DeviceGlobals();

    void OnUninitialize() override;
    void OnInitialize() override;
};

extern T_YTL_DeviceGlobals g_YTL_DeviceGlobals;

#endif
