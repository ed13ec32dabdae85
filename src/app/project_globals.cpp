/*
 * Ties the modules' globals together under one object, whose constructor runs during static
 * initialisation and registers them from the base library up to the devices.
 */
#include "app/project_globals.h"

#include "YRB_SDL/sdl_globals.h"
#include "YRB_YTL/common_globals.h"
#include "YRB_YTL/ytl_globals.h"
#include "app/project_device_globals.h"
#include "image/image_globals.h"

TProjectGlobals g_ProjectGlobals;

TProjectGlobals::TProjectGlobals() : TModuleGlobals("Project globals")
{
    AddSubGlobals(g_YTL_Globals);
    AddSubGlobals(g_CommonGlobals);
    AddSubGlobals(g_ImageGlobals);
    AddSubGlobals(g_SDL_Globals);
    AddSubGlobals(g_ProjectDeviceGlobals);
}
