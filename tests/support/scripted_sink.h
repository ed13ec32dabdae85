#ifndef TESTS_SUPPORT_SCRIPTED_SINK_H
#define TESTS_SUPPORT_SCRIPTED_SINK_H

#include "YRB_SDL/sdl_interface.h"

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

#endif
