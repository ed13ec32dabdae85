#ifndef TESTS_SUPPORT_SCRIPTED_SINK_H
#define TESTS_SUPPORT_SCRIPTED_SINK_H

#include "YRB_SDL/sdl_interface.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

// A screen class run by a script: each OnIdle, of the screen's loop or of a
// control's nested loop, takes the next step; with no step left the screen
// ends with m_iEnd. Tests derive from it to record the calls they check.
class TScriptedSinkBase : public T_SDL_InterfaceEventSink
{
public:
    explicit TScriptedSinkBase(T_SDL_Interface& Interface) : m_Interface(Interface) {}

    void OnIdle() override
    {
        if (m_Steps.empty())
        {
            m_Interface.Deactivate(m_iEnd);
            return;
        }
        std::function<void()> Step = std::move(m_Steps.front());
        m_Steps.pop_front();
        Step();
    }

    T_SDL_Interface& m_Interface;
    std::deque<std::function<void()>> m_Steps;
    int m_iEnd = 0;
};

// A key event as the keyboard driver delivers it; the loop polls it in the
// cycle of the step that pushed it.
inline void PushKey(SDLKey Key, Uint8 uType = SDL_KEYDOWN)
{
    SDL_Event Event{};
    Event.type = uType;
    Event.key.type = uType;
    Event.key.state = uType == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    Event.key.keysym.sym = Key;
    ASSERT_EQ(SDL_PushEvent(&Event), 0);
}

// Every key pushed so far was handled, with whatever it opened: no event is
// left for a loop to poll.
inline bool KeysHandled()
{
    return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_ALLEVENTS) == 0;
}

// A hidden key sequence of a screen: the ID it reports and its key codes.
inline T_SDL_InterfacePassword Password(unsigned uID, std::initializer_list<unsigned> Codes)
{
    T_SDL_InterfacePassword Result;
    Result.m_ID = uID;
    for (const unsigned uCode : Codes)
        Result.m_Codes.Add(1) = uCode;
    return Result;
}

// Key presses and releases, one after the other, for a loop that runs later
// (a nested one such as a message box's).
inline void PushKeys(std::initializer_list<SDLKey> Keys)
{
    for (const SDLKey Key : Keys)
    {
        PushKey(Key);
        PushKey(Key, SDL_KEYUP);
    }
}

// The same for keys put together at run time.
inline void PushKeys(const std::vector<SDLKey>& Keys)
{
    for (const SDLKey Key : Keys)
    {
        PushKey(Key);
        PushKey(Key, SDL_KEYUP);
    }
}

// Script steps pressing and releasing one key.
inline std::function<void()> Down(SDLKey Key)
{
    return [Key] { PushKey(Key, SDL_KEYDOWN); };
}

inline std::function<void()> Up(SDLKey Key)
{
    return [Key] { PushKey(Key, SDL_KEYUP); };
}

#endif
