#ifndef YRB_APP_PROJECT_DEVICE_GLOBALS_H
#define YRB_APP_PROJECT_DEVICE_GLOBALS_H

#include "YRB_SDL/sdl_resource_storage.h"
#include "YRB_YTL/globals.h"
#include "app/cfg.h"
#include "app/cu_link.h"
#include "app/data_buffer.h"
#include "app/settings.h"

// Everything of the instrument that lives for the whole run: the live
// device configuration, the live user settings, which point into it, the
// interface resources of the chosen language, the display trace ring and the
// link to the CU.
// Screens, controls and threads reach the live state through its one
// instance. It installs the language-text lookup of the configuration and
// settings, which reads its resource storage.
class TProjectDeviceGlobals : public TGlobals
{
public:
    TProjectDeviceGlobals();

    void OnInitialize() override;
    void OnUninitialize() override;

    TCfg m_Cfg;
    TSettings m_Settings;
    T_SDL_ResourceStorage m_Resources;
    TDataBuffer m_DataBuffer;
    T_CU_Link m_CU_Link;
};

extern TProjectDeviceGlobals g_ProjectDeviceGlobals;

#endif
