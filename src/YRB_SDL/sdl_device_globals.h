#ifndef YRB_SDL_SDL_DEVICE_GLOBALS_H
#define YRB_SDL_SDL_DEVICE_GLOBALS_H

#include "YRB_SDL/sdl_control.h"
#include "YRB_YTL/array.h"
#include "YRB_YTL/critical_section.h"
#include "YRB_YTL/globals.h"
#include "YRB_YTL/tire.h"

#include <SDL.h>

#include <cstdint>

class T_SDL_Timers;

// Starts SDL, the video mode and the font engine, and keeps the registry of
// every screen's timer set. Its shut-down leaves SDL and the font engine
// running: the display stays as it is until the process ends.
class T_SDL_DeviceGlobals : public TGlobals
{
public:
    T_SDL_DeviceGlobals();

    void OnInitialize() override;
    void OnUninitialize() override;

    // No check for duplicates.
    void RegisterTimers(T_SDL_Timers* pTimers);
    // The last equal entry goes; unknown sets, and any call while the module
    // is not initialised, change nothing.
    void UnregisterTimers(T_SDL_Timers* pTimers);
    void ResetAllTimers(uint64_t qwTime);

    // Control loaders by node name, compared whole and case-sensitively. A
    // name registered already is an error and keeps its first loader.
    void RegisterControlLoader(const char* pszName, T_SDL_ControlLoader pLoader);
    // Unknown names change nothing.
    void UnregisterControlLoader(const char* pszName);
    // A name without loader is an error.
    T_SDL_ControlLoader GetControlLoader(const char* pszName) const;

    // The display surface; null outside start-up and shut-down.
    SDL_Surface* m_pScreen = nullptr;
    bool m_bSDL_Initialized = false;
    bool m_bSGE_TTF_Initialized = false;
    // The timer sets of all screens that exist; not owning.
    TArray<T_SDL_Timers*, true> m_RegisteredTimers;
    TCriticalSection m_TimersCS;
    TTire<T_SDL_ControlLoader> m_ControlLoaders;
};

extern T_SDL_DeviceGlobals g_SDL_DeviceGlobals;

// The display surface every routine draws on; null outside start-up and shut-down.
inline SDL_Surface* GetSDL_Screen()
{
    return g_SDL_DeviceGlobals.m_pScreen;
}

#endif
