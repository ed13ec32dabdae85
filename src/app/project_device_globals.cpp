#include "app/project_device_globals.h"

#include "YRB_SDL/sdl_device_globals.h"
#include "YRB_SDL/sdl_draw.h"
#include "YRB_YTL/debug.h"
#include "app/common.h"
#include "app/custom_controls.h"

#include <SDL.h>

TProjectDeviceGlobals g_ProjectDeviceGlobals;

namespace
{

const YString& GetResourceString(unsigned uID)
{
    return g_ProjectDeviceGlobals.m_Resources.GetString(uID);
}

} // namespace

const TCfg& GetLiveCfg()
{
    return g_ProjectDeviceGlobals.m_Cfg;
}

const TSettings& GetLiveSettings()
{
    return g_ProjectDeviceGlobals.m_Settings;
}

double GetCU_SysCal(TProjectType)
{
    T_CU_Link& Link = g_ProjectDeviceGlobals.m_CU_Link;
    TCriticalSectionLocker Locker(Link.m_StateLock);
    return Link.m_dSysCal;
}

unsigned MapDisplayColor(unsigned uColor)
{
    YRB_CHECK(GetSDL_Screen());
    return MapSDL_Color(GetSDL_Screen(), uColor);
}

unsigned ReadDisplayColor(unsigned uPixel)
{
    YRB_CHECK(GetSDL_Screen());
    Uint8 Red, Green, Blue;
    SDL_GetRGB(uPixel, GetSDL_Screen()->format, &Red, &Green, &Blue);
    return static_cast<unsigned>(Red | (Green << 8) | (Blue << 16));
}

TProjectDeviceGlobals::TProjectDeviceGlobals() : TGlobals("Project device globals")
{
    SetStringLookup(GetResourceString);
}

// The loaders come before any interface file is read: its screens name the
// application's controls.
void TProjectDeviceGlobals::OnInitialize()
{
    RegisterApplicationControlLoaders();
    m_DataBuffer.Allocate();
}

void TProjectDeviceGlobals::OnUninitialize()
{
    m_DataBuffer.Release();
    m_Resources.Clear();
    UnregisterApplicationControlLoaders();
}
