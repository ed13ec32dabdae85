#ifndef TESTS_SUPPORT_TEST_TOOLKIT_H
#define TESTS_SUPPORT_TEST_TOOLKIT_H

#include "YRB_SDL/sdl_consts.h"
#include "YRB_SDL/sdl_globals.h"
#include "YRB_YTL/globals.h"

#include "support/held_keys.h"

// The toolkit started on the dummy display for one test. A fixture sets the
// display settings it cares about, then starts; stopping puts the settings
// and the keyboard back, so the next test of the same process starts from
// the defaults with no key pending or held.
class TTestToolkit
{
public:
    void Start(const TSize<unsigned>& Resolution, unsigned uBPP)
    {
        g_SDL_Consts.m_Resolution = Resolution;
        g_SDL_Consts.m_uBPP = uBPP;
        Start();
    }

    // With the display settings as they stand.
    void Start()
    {
        ResetSDL_Keyboard();
        m_Toolkit.Allocate(g_SDL_Globals);
    }

    void Stop()
    {
        m_Toolkit.Release();
        g_SDL_Consts = T_SDL_Consts();
        ResetSDL_Keyboard();
    }

private:
    TGlobalsInitializer m_Toolkit;
};

#endif
