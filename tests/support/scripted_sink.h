#ifndef TESTS_SUPPORT_SCRIPTED_SINK_H
#define TESTS_SUPPORT_SCRIPTED_SINK_H

#include "YRB_SDL/sdl_interface.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <utility>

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
