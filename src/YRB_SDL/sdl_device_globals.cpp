/*
 * Brings up the display in a fixed order (thread item type, SDL, video mode, font engine, control
 * loaders) and serves two registries. Screens enter their timer sets in one, so that a single call
 * can restart the timing of all of them; the other maps node names to the loaders that read
 * control descriptions. The display settings must be loaded before start-up, which reads them
 * once.
 */
#include "YRB_SDL/sdl_device_globals.h"

#include "YRB_SDL/sdl_common.h"
#include "YRB_SDL/sdl_consts.h"
#include "YRB_SDL/sdl_globals.h"
#include "YRB_SDL/sdl_tls_item.h"
#include "YRB_YTL/debug.h"

#include <sge.h>

T_SDL_DeviceGlobals g_SDL_DeviceGlobals;

T_SDL_DeviceGlobals::T_SDL_DeviceGlobals() : TGlobals("SDL globals"), m_TimersCS(true) {}

void T_SDL_DeviceGlobals::OnInitialize()
{
    T_SDL_TLS_Item::ReserveItemType();
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO) != 0)
        ThrowErrorText("Error initializing SDL.");
    m_bSDL_Initialized = true;
    // SDL_ANYFORMAT lets SDL return a surface in the display's own depth when the requested one is
    // not available, so drawing code must go by the surface's format, not by the setting.
    m_pScreen =
        SDL_SetVideoMode(static_cast<int>(g_SDL_Consts.m_Resolution.width),
                         static_cast<int>(g_SDL_Consts.m_Resolution.height),
                         static_cast<int>(g_SDL_Consts.m_uBPP), SDL_HWSURFACE | SDL_ANYFORMAT);
    if (!m_pScreen)
        ThrowErrorText("Error setting SDL video mode.");
    // The unit has no mouse: a pointer would only stand over the screen.
    SDL_ShowCursor(SDL_DISABLE);
    if (sge_TTF_Init() != 0)
        ThrowErrorText("Error initializing SGE TTF.");
    m_bSGE_TTF_Initialized = true;
    SDL_FillRect(m_pScreen, nullptr, 0);
    // Four zeros make SDL update the whole screen, which brings the cleared surface to the
    // display.
    SDL_UpdateRect(m_pScreen, 0, 0, 0, 0);
    if (g_SDL_Consts.m_bFontAntiAliasing)
    {
        sge_TTF_AAOn();
        sge_TTF_AA_Alpha();
    }
    // The message loop relies on one key-down per press.
    SDL_EnableKeyRepeat(0, 0);
    RegisterBuiltInControlLoaders();
}

void T_SDL_DeviceGlobals::OnUninitialize()
{
    UnregisterBuiltInControlLoaders();
    m_pScreen = nullptr;
    m_bSDL_Initialized = false;
    T_SDL_TLS_Item::FreeItemType();
}

void T_SDL_DeviceGlobals::RegisterTimers(T_SDL_Timers* pTimers)
{
    TCriticalSectionLocker Locker(m_TimersCS);
    m_RegisteredTimers.Add(1) = pTimers;
}

void T_SDL_DeviceGlobals::UnregisterTimers(T_SDL_Timers* pTimers)
{
    if (!GetRefCount())
        return;
    TCriticalSectionLocker Locker(m_TimersCS);
    // The index runs one past the entry tested, so the unsigned counter can stop at 0 without
    // wrapping. With three entries the first test is of index 2, removed as the range 2 to 3.
    for (size_t szI = m_RegisteredTimers.GetN(); szI > 0; --szI)
    {
        if (m_RegisteredTimers[szI - 1] == pTimers)
        {
            m_RegisteredTimers.DelNoFix(szI - 1, szI);
            return;
        }
    }
}

void T_SDL_DeviceGlobals::ResetAllTimers(uint64_t qwTime)
{
    // Held for the whole pass, so no screen can enter or withdraw its set while the array is
    // walked.
    TCriticalSectionLocker Locker(m_TimersCS);
    for (size_t szI = 0; szI < m_RegisteredTimers.GetN(); ++szI)
        m_RegisteredTimers[szI]->ResetAll(qwTime);
}

void T_SDL_DeviceGlobals::RegisterControlLoader(const char* pszName, T_SDL_ControlLoader pLoader)
{
    if (m_ControlLoaders.Has(pszName))
        ThrowErrorText(YString("Attempt to register SDL control loader \"") + pszName +
                       "\" more than once.");
    bool bAdded;
    *m_ControlLoaders.Add(pszName, bAdded) = pLoader;
}

void T_SDL_DeviceGlobals::UnregisterControlLoader(const char* pszName)
{
    if (m_ControlLoaders.Has(pszName))
        m_ControlLoaders.Del(pszName);
}

T_SDL_ControlLoader T_SDL_DeviceGlobals::GetControlLoader(const char* pszName) const
{
    // Tested first, so that the result of Find below is dereferenced only for a registered name.
    if (!m_ControlLoaders.Has(pszName))
        ThrowErrorText(YString("No SDL control loader registered for \"") + pszName + "\".");
    return *m_ControlLoaders.Find(pszName);
}
