#include "YRB_YTL/time_globals.h"
#include "YRB_YTL/timer.h"

#include "YRB_YTL/event.h"
#include "support/hang_limit.h"
#include "support/test_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

namespace
{

void SleepMs(int iMs)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(iMs));
}

// An hour: slept for real, it would be taken for a hang.
const QWORD LONG_SLEEP_MS = 3600000;

// Runs the module clock for each test, as main does for the program.
class TimerTest : public testing::Test
{
protected:
    void SetUp() override { g_TimeGlobals.Initialize(); }
    void TearDown() override { g_TimeGlobals.UnInitialize(); }
};

// --- the module clock --------------------------------------------------------

TEST_F(TimerTest, ModuleClockCountsFromItsStart)
{
    EXPECT_EQ("Time globals", g_TimeGlobals.GetName());
    EXPECT_EQ(1u, g_TimeGlobals.GetRefCount());

    // Started again, it counts no more than the real time since its start.
    g_TimeGlobals.UnInitialize();
    const QWORD qwRealStart = GetRealTimeMS();
    g_TimeGlobals.Initialize();
    const uint64_t qwStart = g_TimeGlobals.GetMSEC();
    EXPECT_LE(qwStart, GetRealTimeMS() - qwRealStart);
    SleepMs(60);
    EXPECT_GE(g_TimeGlobals.GetMSEC(), qwStart + 50);
}

TEST_F(TimerTest, SuspendedModuleClockStandsStill)
{
    ASSERT_TRUE(g_TimeGlobals.Suspend());
    const uint64_t qwFrozen = g_TimeGlobals.GetMSEC();
    SleepMs(200);
    EXPECT_EQ(qwFrozen, g_TimeGlobals.GetMSEC());

    // The time spent suspended is not counted.
    const QWORD qwRealResume = GetRealTimeMS();
    ASSERT_TRUE(g_TimeGlobals.Resume());
    SleepMs(20);
    const uint64_t qwResumed = g_TimeGlobals.GetMSEC();
    EXPECT_GE(qwResumed, qwFrozen + 15);
    EXPECT_LE(qwResumed - qwFrozen, GetRealTimeMS() - qwRealResume + 1);
}

TEST(TimeGlobals, StoppedModuleRefusesSuspension)
{
    TTimeGlobals Clock;
    EXPECT_FALSE(Clock.Suspend());
    EXPECT_EQ(0u, Clock.GetSuspendCount());

    Clock.Initialize();
    EXPECT_TRUE(Clock.Suspend());
    Clock.UnInitialize();
    EXPECT_EQ(0u, Clock.GetRefCount());

    // Starting again resets the suspension and the count.
    const QWORD qwRealStart = GetRealTimeMS();
    Clock.Initialize();
    EXPECT_EQ(0u, Clock.GetSuspendCount());
    EXPECT_LE(Clock.GetMSEC(), GetRealTimeMS() - qwRealStart);
    Clock.UnInitialize();
}

TEST(TimeGlobals, StoppedModuleRefusesResumption)
{
    TTimeGlobals Clock;
    EXPECT_FALSE(Clock.OnResume());

    Clock.Initialize();
    EXPECT_TRUE(Clock.OnResume());
    ASSERT_TRUE(Clock.Suspend());
    Clock.UnInitialize();
    EXPECT_FALSE(Clock.OnResume());
    // Still counted as suspended: a refused resumption keeps the count.
    EXPECT_FALSE(Clock.Resume());
    EXPECT_EQ(1u, Clock.GetSuspendCount());
}

TEST(TimeGlobalsDeathTest, ClockIsFatalBeforeItStarts)
{
    const TTimeGlobals Clock;
    EXPECT_DEATH(Clock.GetMSEC(), "qwFrequency == 1000");
    EXPECT_DEATH(TTimeGlobals::GetSystemTimerValue(1), "qwFrequency == 1000");
}

// --- the test's own clock ----------------------------------------------------

TEST_F(TimerTest, TestClockMovesOnlyBySleepsAndReads)
{
    const QWORD qwBefore = g_TimeGlobals.GetMSEC();
    QWORD qwUnder;
    QWORD qwRealUnder;
    QWORD qwRealSpent;
    {
        TTestClock Clock;
        const QWORD qwRealStart = GetRealTimeMS();
        const QWORD qwStart = g_TimeGlobals.GetMSEC();
        EXPECT_GE(qwStart, qwBefore);
        Sleep(LONG_SLEEP_MS);
        EXPECT_GE(g_TimeGlobals.GetMSEC(), qwStart + LONG_SLEEP_MS);
        // A pause of a worker loop passes as fast.
        EXPECT_FALSE(IsTerminated(nullptr, LONG_SLEEP_MS));
        EXPECT_GE(g_TimeGlobals.GetMSEC(), qwStart + 2 * LONG_SLEEP_MS);

        // Every read moves the clock, so a loop waiting for it ends.
        const QWORD qwSpinStart = g_TimeGlobals.GetMSEC();
        while (g_TimeGlobals.GetMSEC() < qwSpinStart + 100)
        {
        }
        const QWORD qwFirstRead = g_TimeGlobals.GetMSEC();
        EXPECT_LT(qwFirstRead, g_TimeGlobals.GetMSEC());

        TTimer Timer(true);
        TTestClock::Advance(500);
        EXPECT_GE(Timer.GetElapsedTime(), 500u);
        qwUnder = g_TimeGlobals.GetMSEC();
        qwRealUnder = GetRealTimeMS();
        qwRealSpent = qwRealUnder - qwRealStart;
    }
    // Two hours of sleeps took no longer than a hang.
    EXPECT_LT(qwRealSpent, QWORD(std::chrono::milliseconds(HANG_LIMIT).count()));
    // Taken out again, the clock goes on from where it stood, by the real
    // time since.
    const QWORD qwAfter = g_TimeGlobals.GetMSEC();
    EXPECT_GE(qwAfter, qwUnder);
    EXPECT_LE(qwAfter - qwUnder, GetRealTimeMS() - qwRealUnder + 1);
}

// --- the stopwatch -----------------------------------------------------------

TEST_F(TimerTest, SpeedChangeKeepsTheElapsedTime)
{
    TTimer Timer(true, 1000);
    Timer.SetSpeedCoef(2.0f, 1000);
    EXPECT_EQ(200u, Timer.GetElapsedTime(1100));

    Timer.SetSpeedCoef(0.5f, 1200);
    EXPECT_EQ(400u, Timer.GetElapsedTime(1200));
    EXPECT_EQ(450u, Timer.GetElapsedTime(1300));
    EXPECT_EQ(500u, Timer.GetElapsedTime(1400));

    // Allocating again starts over at normal speed.
    Timer.Allocate(5000);
    EXPECT_EQ(1.0f, Timer.GetSpeedCoef());
    EXPECT_EQ(30u, Timer.GetElapsedTime(5030));
    Timer.Reset(6000);
    EXPECT_EQ(7u, Timer.GetElapsedTime(6007));
}

// A running stretch is scaled in single precision; a new stretch is exact
// again.
TEST_F(TimerTest, LongStretchLosesPrecisionBeyond2To24Ms)
{
    const uint64_t qwLimit = uint64_t(1) << 24;
    TTimer Timer(true, 0);
    EXPECT_EQ(qwLimit, Timer.GetElapsedTime(qwLimit));
    EXPECT_EQ(qwLimit, Timer.GetElapsedTime(qwLimit + 1));

    Timer.SetSpeedCoef(1.0f, qwLimit + 1);
    EXPECT_EQ(qwLimit + 1, Timer.GetElapsedTime(qwLimit + 2));
}

// When the clock is set back, the stretch counts backwards instead of
// producing an arbitrary value.
TEST_F(TimerTest, StretchRunningBackwardsSubtracts)
{
    TTimer Timer(true, 1000);
    Timer.SetSpeedCoef(1.0f, 1100);
    EXPECT_EQ(95u, Timer.GetElapsedTime(1095));
}

TEST_F(TimerTest, SuspendedTimerStandsStill)
{
    TTimer Timer(true);
    SleepMs(30);
    ASSERT_TRUE(Timer.Suspend());
    const uint64_t qwFrozen = Timer.GetElapsedTime();
    EXPECT_GE(qwFrozen, 25u);
    EXPECT_EQ(qwFrozen, Timer.GetElapsedTime(g_TimeGlobals.GetMSEC() + 100000));
    SleepMs(200);

    const QWORD qwRealResume = GetRealTimeMS();
    ASSERT_TRUE(Timer.Resume());
    const uint64_t qwLater = Timer.GetElapsedTime(g_TimeGlobals.GetMSEC() + 1000);
    EXPECT_GE(qwLater, qwFrozen + 1000);
    EXPECT_LE(qwLater - qwFrozen - 1000, GetRealTimeMS() - qwRealResume + 1);
}

TEST_F(TimerTest, UnallocatedTimerRefusesSuspension)
{
    TTimer Timer;
    EXPECT_FALSE(Timer.IsAllocated());
    EXPECT_FALSE(Timer.Suspend());
    EXPECT_EQ(0u, Timer.GetSuspendCount());

    Timer.Allocate();
    Timer.Release();
    EXPECT_FALSE(Timer.Suspend());
}

} // namespace
