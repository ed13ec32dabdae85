#ifndef TESTS_SUPPORT_TEST_CLOCK_H
#define TESTS_SUPPORT_TEST_CLOCK_H

#include "YRB_YTL/basic_types.h"
#include "YRB_YTL/time_globals.h"

// A clock of the test's own under g_TimeGlobals.GetMSEC and Sleep for the
// life of the object, so that periodic checks, quiet times and dimming are
// tested without waiting: Sleep(n) moves it n ms and returns at once, and
// every read moves it 1 ms, so that a loop waiting for the clock still ends.
// It starts where the real clock stands, and GetMSEC goes on from the value it
// reached, without a jump, when the clock is put in and taken out again.
// Timed waits on events keep real time. One at a time, put in and taken out
// while no other thread reads the clock.
class TTestClock
{
public:
    TTestClock();
    ~TTestClock();

    TTestClock(const TTestClock&) = delete;
    TTestClock& operator=(const TTestClock&) = delete;

    // Moves the clock as a Sleep would.
    static void Advance(QWORD qwMS);

private:
    TModuleClock m_Saved;
};

#endif
