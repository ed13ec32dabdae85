#include "YRB_SDL/sdl_globals.h"

#include "YRB_SDL/sdl_device_globals.h"
#include "YRB_YTL/common_globals.h"
#include "YRB_YTL/ytl_globals.h"
#include "image/image_globals.h"

T_SDL_Globals g_SDL_Globals;

T_SDL_Globals::T_SDL_Globals() : TModuleGlobals("SDL globals")
{
    AddSubGlobals(g_YTL_Globals);
    AddSubGlobals(g_CommonGlobals);
    AddSubGlobals(g_ImageGlobals);
    AddSubGlobals(g_SDL_DeviceGlobals);
}

// The loaders arrive with the controls they load; until then the toolkit
// starts without any.
void RegisterBuiltInControlLoaders() {}

void UnregisterBuiltInControlLoaders() {}
