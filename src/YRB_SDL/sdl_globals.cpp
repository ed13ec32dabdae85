/*
 * Defines the toolkit's global module object, which takes in the YTL, common, image and SDL device
 * modules, and enters the built-in control loaders by name in the device globals or takes them out
 * again.
 */
#include "YRB_SDL/sdl_globals.h"

#include "YRB_SDL/basic_controls.h"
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

void RegisterBuiltInControlLoaders()
{
    // The names must match those in UnregisterBuiltInControlLoaders, which removes loaders by name
    // alone, so a new loader needs a line in both functions.
    g_SDL_DeviceGlobals.RegisterControlLoader("Button", ButtonSDL_ControlLoader);
    g_SDL_DeviceGlobals.RegisterControlLoader("Label", LabelSDL_ControlLoader);
    g_SDL_DeviceGlobals.RegisterControlLoader("Image", ImageSDL_ControlLoader);
    g_SDL_DeviceGlobals.RegisterControlLoader("ProgressBar", ProgressBarSDL_ControlLoader);
    g_SDL_DeviceGlobals.RegisterControlLoader("List", ListSDL_ControlLoader);
}

// Each only if registered: a start-up that failed half-way shuts down too.
void UnregisterBuiltInControlLoaders()
{
    g_SDL_DeviceGlobals.UnregisterControlLoader("ProgressBar");
    g_SDL_DeviceGlobals.UnregisterControlLoader("List");
    g_SDL_DeviceGlobals.UnregisterControlLoader("Image");
    g_SDL_DeviceGlobals.UnregisterControlLoader("Label");
    g_SDL_DeviceGlobals.UnregisterControlLoader("Button");
}
