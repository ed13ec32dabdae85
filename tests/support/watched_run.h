#ifndef TESTS_SUPPORT_WATCHED_RUN_H
#define TESTS_SUPPORT_WATCHED_RUN_H

// A screen's run where the test's steps cannot reach everything: a message
// box the test did not expect waits for a key in a loop of its own. Past
// the hang limit a watchdog fails the test and keys the push key until the
// run has ended, so that the test fails instead of hanging.

#include "support/hang_limit.h"
#include "support/scripted_sink.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

template <class TRun> auto RunWatched(TRun Run) -> decltype(Run())
{
    std::promise<void> Done;
    std::thread Watchdog(
        [Finished = Done.get_future()]
        {
            if (Finished.wait_for(HANG_LIMIT) == std::future_status::ready)
                return;
            ADD_FAILURE() << "the screen waited for a key: an unexpected message box";
            do
                PushKeys({SDLK_RETURN});
            while (Finished.wait_for(std::chrono::seconds(1)) != std::future_status::ready);
        });
    struct TJoin
    {
        std::promise<void>& m_Done;
        std::thread& m_Watchdog;
        ~TJoin()
        {
            m_Done.set_value();
            m_Watchdog.join();
        }
    } Join{Done, Watchdog};
    return Run();
}

#endif
