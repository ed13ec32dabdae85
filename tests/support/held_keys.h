#ifndef TESTS_SUPPORT_HELD_KEYS_H
#define TESTS_SUPPORT_HELD_KEYS_H

// A keyboard of the test's own: events a test pushes leave SDL's key table
// alone, so the keys it holds are read from here instead. Header-only: only
// the toolkit's tests link SDL.

#include "YRB_SDL/sdl_common.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <set>

inline std::set<unsigned> g_HeldKeys;

inline bool ReadHeldKeys(unsigned uKey)
{
    return g_HeldKeys.count(uKey) != 0;
}

// SDL's keyboard as a fresh process finds it: the toolkit's shut-down leaves
// SDL running, so a key event a test pushed and no loop took, a key SDL
// still counts as held, or the key activity flag would otherwise reach the
// next test of the same process.
inline void ResetSDL_Keyboard()
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
    {
        SDL_Event Events[64];
        while (SDL_PeepEvents(Events, 64, SDL_GETEVENT, SDL_ALLEVENTS) > 0)
        {
        }
    }
    int iNKeys = 0;
    Uint8* pKeys = SDL_GetKeyState(&iNKeys);
    if (pKeys)
        memset(pKeys, 0, static_cast<size_t>(iNKeys));
    SDL_SetModState(KMOD_NONE);
    HasReceivedSDLEvent();
}

// Installs the keyboard, empty, for the test; TBase is set up first.
template <class TBase = testing::Test> class THeldKeysTestBase : public TBase
{
protected:
    void SetUp() override
    {
        TBase::SetUp();
        g_HeldKeys.clear();
        g_pSDL_KeyStateReader = ReadHeldKeys;
    }
    void TearDown() override
    {
        g_pSDL_KeyStateReader = ReadSDL_KeyTable;
        g_HeldKeys.clear();
        TBase::TearDown();
    }
};

using THeldKeysTest = THeldKeysTestBase<>;

// A key event as SDL delivers it.
inline SDL_Event KeyEvent(Uint8 uType, unsigned uKey)
{
    SDL_Event Event{};
    Event.type = uType;
    Event.key.type = uType;
    Event.key.state = uType == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    Event.key.keysym.sym = static_cast<SDLKey>(uKey);
    return Event;
}

#endif
