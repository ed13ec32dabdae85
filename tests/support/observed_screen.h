#ifndef TESTS_SUPPORT_OBSERVED_SCREEN_H
#define TESTS_SUPPORT_OBSERVED_SCREEN_H

// A screen of the program run by the test's steps while it keeps running on
// its own (a live trace, a worker): every idle pass, of its own loop or of a
// nested one (an edit, a button), first does what the screen does and then
// looks at the test's first step, which is taken again until it answers
// true. With no step left the screen ends with 0; a screen still up after
// the hang limit fails the test and ends every loop. A step may run the
// screen's idle handler itself (a measuring screen's Stop does): the steps
// do not run again inside it.

#include "YRB_SDL/sdl_tls_item.h"
#include "support/hang_limit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <utility>

template <class TScreen> class TObservedScreen : public TScreen
{
public:
    using TScreen::TScreen;

    void OnIdle() override
    {
        TScreen::OnIdle();
        if (m_bInStep)
            return;
        if (std::chrono::steady_clock::now() > m_Deadline)
        {
            ADD_FAILURE() << "the screen did not end within its time";
            m_Deadline = std::chrono::steady_clock::time_point::max();
            m_Steps.clear();
            if (bool* pExit = T_SDL_TLS_Item::Get().m_pExitFlag)
                *pExit = true;
            this->m_Interface.Deactivate(-1);
            return;
        }
        if (m_Steps.empty())
        {
            this->m_Interface.Deactivate(0);
            return;
        }
        m_bInStep = true;
        const bool bDone = m_Steps.front()();
        m_bInStep = false;
        if (bDone)
            m_Steps.pop_front();
    }

    // A step taken once.
    void Do(std::function<void()> Step)
    {
        m_Steps.push_back(
            [Step = std::move(Step)]
            {
                Step();
                return true;
            });
    }
    void Until(std::function<bool()> Step) { m_Steps.push_back(std::move(Step)); }

    std::deque<std::function<bool()>> m_Steps;
    std::chrono::steady_clock::time_point m_Deadline = HangDeadline();

private:
    bool m_bInStep = false;
};

#endif
