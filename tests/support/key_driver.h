#ifndef TESTS_SUPPORT_KEY_DRIVER_H
#define TESTS_SUPPORT_KEY_DRIVER_H

// Keys for screens that a test cannot reach from a screen of its own: a
// screen that another screen opens runs its own loop, so the steps and the
// time limit of the outer screen's idle pass stand still meanwhile. The
// driver is a thread that waits for what the test can see from outside the
// screens (the CU simulator, the disk) and then acts, typically by pushing
// key events, which the innermost loop takes in order. When a step does not
// come within the time limit the driver unwinds every loop with the
// display's quit event, and a key press for main's wait after it, until the
// test finishes it; a program that even so does not come back is aborted.

#include "YRB_SDL/sdl_interface.h"
#include "support/hang_limit.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class TKeyDriver
{
public:
    struct TStep
    {
        std::string m_Name;
        // Asked every 10 ms until it answers true; it must be safe to ask from
        // a thread of its own.
        std::function<bool()> m_Ready;
        std::function<void()> m_Act;
    };

    TKeyDriver(std::vector<TStep> Steps, std::chrono::milliseconds Limit)
        : m_Steps(std::move(Steps)), m_Deadline(std::chrono::steady_clock::now() + Limit),
          m_Thread([this] { Drive(); })
    {
    }

    ~TKeyDriver() { Finish(); }

    TKeyDriver(const TKeyDriver&) = delete;
    TKeyDriver& operator=(const TKeyDriver&) = delete;

    // Ends the driver: the name of the step it was still waiting for, or
    // empty when it took them all and the test finished it in time.
    std::string Finish()
    {
        {
            std::lock_guard<std::mutex> Lock(m_Mutex);
            m_bFinished = true;
        }
        m_Wake.notify_all();
        if (m_Thread.joinable())
            m_Thread.join();
        return m_Pending;
    }

private:
    static constexpr std::chrono::milliseconds POLL{10};
    static constexpr std::chrono::milliseconds UNWIND_PERIOD{500};
    // Beyond the limit, the loops get this long to unwind.
    static constexpr std::chrono::seconds ABORT_AFTER{60};

    // Waits a period; false once the test has finished the driver.
    bool Wait(std::chrono::milliseconds Period)
    {
        std::unique_lock<std::mutex> Lock(m_Mutex);
        return !m_Wake.wait_for(Lock, Period, [this] { return m_bFinished; });
    }

    void Drive()
    {
        for (TStep& Step : m_Steps)
        {
            m_Pending = Step.m_Name;
            while (!Step.m_Ready())
            {
                if (std::chrono::steady_clock::now() > m_Deadline)
                    return Unwind();
                if (!Wait(POLL))
                    return;
            }
            Step.m_Act();
        }
        // Then the screens must end in time as well.
        m_Pending = "the end of the screens";
        {
            std::unique_lock<std::mutex> Lock(m_Mutex);
            if (m_Wake.wait_until(Lock, m_Deadline, [this] { return m_bFinished; }))
            {
                m_Pending.clear();
                return;
            }
        }
        Unwind();
    }

    void Unwind()
    {
        fprintf(stderr, "the screens did not come to \"%s\" in time; unwinding them\n",
                m_Pending.c_str());
        fflush(stderr);
        const auto Abort = std::chrono::steady_clock::now() + ABORT_AFTER;
        do
        {
            if (std::chrono::steady_clock::now() > Abort)
            {
                fprintf(stderr, "the screens did not unwind; aborting\n");
                fflush(stderr);
                std::abort();
            }
            SDL_Event Quit{};
            Quit.type = SDL_QUIT;
            SDL_PushEvent(&Quit);
            SDL_Event Key{};
            Key.type = SDL_KEYDOWN;
            Key.key.type = SDL_KEYDOWN;
            Key.key.state = SDL_PRESSED;
            Key.key.keysym.sym = SDLK_LEFT;
            SDL_PushEvent(&Key);
        } while (Wait(UNWIND_PERIOD));
    }

    std::vector<TStep> m_Steps;
    const std::chrono::steady_clock::time_point m_Deadline;
    std::string m_Pending;
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    bool m_bFinished = false;
    std::thread m_Thread;
};

// The left turns (the focus forwards) that take a screen of the layout from
// its first focus to the control, the controls shown and enabled as the
// layout has them and those named shown as well.
inline std::vector<SDLKey> TurnsToFocus(const T_SDL_InterfaceDefinition& Layout, unsigned uTarget,
                                        std::initializer_list<unsigned> Shown = {})
{
    T_SDL_Interface Screen;
    Screen.Setup(Layout);
    for (const unsigned uID : Shown)
        Screen[uID]->Show(true);
    std::vector<SDLKey> Turns;
    for (T_SDL_ControlIterator Focus = Screen.m_FocusedControl;
         Focus.IsValid() && (*Focus)->GetID() != uTarget; Focus = Screen.GetNextFocus(Focus))
    {
        if (Turns.size() > Screen.m_Controls.GetN())
        {
            ADD_FAILURE() << "the focus never comes to control " << uTarget;
            return {};
        }
        Turns.push_back(SDLK_LEFT);
    }
    return Turns;
}

#endif
