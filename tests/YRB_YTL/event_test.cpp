/*
 * Checks Win32-style events, waits, sleeps and thread handles, both on one thread by polling and
 * between threads. Handles are plain pointers to sync objects: a wait takes the signal of an
 * auto-reset event, leaves a manual-reset one set, and joins a thread. Setting an event wakes the
 * waiters, which look at their objects again and go on with the time they have left, measured by
 * the replaceable g_WaitClock. Tests that start threads join them or wait for their signal before
 * the shared local variables go away. Waits that could hang are mostly bounded by HANG_LIMIT, so
 * that a broken wait fails the test instead of blocking it.
 */
#include "YRB_YTL/event.h"

#include "YRB_YTL/debug.h"
#include "YRB_YTL/termination.h"
#include "support/hang_limit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

namespace
{

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Every thread of the system opens its outer block first; test threads too.
template <class TFunction>
std::thread StartGuarded(TFunction Function)
{
    // The function is copied into the thread, but what it captured by reference is not, so the
    // caller has to join before those variables end.
    return std::thread([Function] {
        TOuterBlockGuard Guard;
        Function();
    });
}

milliseconds ElapsedSince(steady_clock::time_point Start)
{
    return std::chrono::duration_cast<milliseconds>(steady_clock::now() - Start);
}

// Probing with a zero time-out takes the signal of an auto-reset event.
bool Taken(void* hObject)
{
    return WaitForSingleObject(hObject, 0) == WAIT_OBJECT_0;
}

// ---------------------------------------------------------------- one object

TEST(Event, ZeroTimeOutPollsAndAutoResetGivesItsSignalAway)
{
    // Two polls in a row tell the kinds apart: the first shows whether the event was set, the
    // second whether the first poll used up the signal.
    struct TCase
    {
        bool bManualReset;
        bool bInitialState;
        DWORD dwFirst;
        DWORD dwSecond;
    };
    // The result 0 is WAIT_OBJECT_0 and 258 is WAIT_TIMEOUT. A set auto-reset event gives 0 and
    // then 258, a set manual-reset one gives 0 twice, and an unset event of either kind gives 258
    // twice.
    const TCase Cases[] = {
        {false, true, 0, 258},
        {true, true, 0, 0},
        {false, false, 258, 258},
        {true, false, 258, 258},
    };
    for (const TCase& Case : Cases)
    {
        SCOPED_TRACE(testing::Message() << "manual " << Case.bManualReset << ", set "
                                        << Case.bInitialState);
        // The constructor takes the initial state first and the reset kind second, the reverse of
        // the order in TCase.
        TEvent Event(Case.bInitialState, Case.bManualReset);
        EXPECT_EQ(Case.dwFirst, WaitForSingleObject(Event, 0));
        EXPECT_EQ(Case.dwSecond, WaitForSingleObject(Event, 0));
    }
}

TEST(Event, SetAndResetChangeTheStateAndRefuseANullHandle)
{
    // The event is manual-reset, so the successful probe leaves it set and the failing probe after
    // ResetEvent is due to the reset alone.
    TEvent Event(false, true);
    EXPECT_EQ(1, SetEvent(Event));
    EXPECT_TRUE(Taken(Event));
    EXPECT_EQ(1, ResetEvent(Event));
    EXPECT_FALSE(Taken(Event));

    EXPECT_EQ(0, SetEvent(nullptr));
    EXPECT_EQ(0, ResetEvent(nullptr));
}

TEST(Event, AllocateReplacesAndReleaseEmptiesTheHandle)
{
    TEvent Event;
    EXPECT_EQ(nullptr, static_cast<void*>(Event));

    // This event starts set and is never waited for. Had Create below kept it, the probe after
    // Create would find a signal.
    void* hFirst = Event.Allocate(true, false);
    EXPECT_EQ(hFirst, static_cast<void*>(Event));
    EXPECT_TRUE(Event.Create("ignored name", false, true));
    EXPECT_FALSE(Taken(Event)) << "Create must make a new event in its own initial state";

    Event.Release();
    EXPECT_EQ(nullptr, static_cast<void*>(Event));
}

TEST(Event, TimedWaitWithoutSignalEndsAfterItsTime)
{
    TEvent Event(false, false);
    const auto Start = steady_clock::now();
    EXPECT_EQ(258u, WaitForSingleObject(Event, 100));
    // The bound is 5 ms below the time-out, which leaves room for rounding in the clocks.
    EXPECT_GE(ElapsedSince(Start), milliseconds(95));
}

TEST(Event, WaitEndsWhenAnotherThreadSetsTheEvent)
{
    // The same steps run once with a time limit and once without one.
    for (DWORD dwMS : {HANG_LIMIT_MS, INFINITE})
    {
        SCOPED_TRACE(dwMS);
        TEvent Event(false, false);
        std::thread Setter = StartGuarded(
            [&Event]
            {
                // The pause gives the main thread time to enter its wait. If the signal comes
                // earlier it is not lost, because an auto-reset event stays set until a wait takes
                // it.
                std::this_thread::sleep_for(milliseconds(50));
                SetEvent(Event);
            });
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(Event, dwMS));
        EXPECT_FALSE(Taken(Event)) << "the waiter must have taken the signal";
        Setter.join();
    }
}

// Setting any event wakes every waiter; each must go on waiting only for what
// is left of its own time.
TEST(Event, WakeUpsByOtherEventsDoNotExtendATimedWait)
{
    // Nobody waits for Other; it only causes wake-ups. With one every 20 ms, the 300 ms wait is
    // disturbed about 15 times.
    TEvent Awaited(false, false), Other(false, false);
    std::atomic<bool> bDone(false);
    std::thread Setter = StartGuarded([&] {
        const auto Start = steady_clock::now();
        // The second condition ends the loop even if the wait never returns by itself.
        while (!bDone && ElapsedSince(Start) < HANG_LIMIT)
        {
            SetEvent(Other);
            std::this_thread::sleep_for(milliseconds(20));
        }
    });
    const auto Start = steady_clock::now();
    EXPECT_EQ(258u, WaitForSingleObject(Awaited, 300));
    // The flag is set before the checks so that the setter stops soon and the join at the end is
    // short.
    bDone = true;
    const milliseconds Waited = ElapsedSince(Start);
    EXPECT_GE(Waited, milliseconds(295));
    // Had each wake-up started the wait over, it would have lasted until the
    // setter gave up.
    EXPECT_LT(Waited, HANG_LIMIT);
    Setter.join();
}

// Every waiter is woken by the broadcast, but an auto-reset event's signal
// goes to one of them only; the others wait on.
TEST(Event, OneSignalOfAnAutoResetEventWakesOneWaiter)
{
    TEvent Event(false, false);
    std::atomic<int> iDone(0);
    std::vector<std::thread> Waiters;
    for (int i = 0; i < 3; ++i)
    {
        Waiters.push_back(StartGuarded(
            [&]
            {
                EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(Event, HANG_LIMIT_MS));
                ++iDone;
            }));
    }
    // This gives the three threads time to block, so that the first signal meets several waiters
    // and not just one.
    std::this_thread::sleep_for(milliseconds(50));
    for (int iSignals = 1; iSignals <= 3; ++iSignals)
    {
        SetEvent(Event);
        const auto Start = steady_clock::now();
        while (iDone < iSignals && ElapsedSince(Start) < HANG_LIMIT)
            std::this_thread::sleep_for(milliseconds(5));
        // The loop above ends as soon as the expected count is reached. The further 100 ms lets a
        // second waiter that was woken by the same signal show up as a count that is too high.
        std::this_thread::sleep_for(milliseconds(100));
        EXPECT_EQ(iSignals, iDone);
    }
    for (std::thread& Waiter : Waiters)
        Waiter.join();
}

// ------------------------------------------------------------ several objects

TEST(MultipleWait, AnyTakesOnlyTheFirstSignalledObject)
{
    // Both events start set and are auto-reset. The wait answers with index 0 and must leave
    // Second untouched, which the probe then proves by taking its signal.
    TEvent First(true, false), Second(true, false);
    void* const Handles[] = {First, Second};
    EXPECT_EQ(0u, WaitForMultipleObjects(2, Handles, 0, 0));
    EXPECT_FALSE(Taken(First));
    EXPECT_TRUE(Taken(Second));

    // With First used up, setting Second gives index 1. The wait after that finds both unset and
    // times out with 258.
    SetEvent(Second);
    EXPECT_EQ(1u, WaitForMultipleObjects(2, Handles, 0, 0));
    EXPECT_EQ(258u, WaitForMultipleObjects(2, Handles, 0, 0));
}

// A wait for all that cannot take every object gives back what it took, for
// auto-reset and manual-reset events alike.
TEST(MultipleWait, AllTakesNothingUntilEveryObjectIsSignalled)
{
    for (bool bManualFirst : {false, true})
    {
        SCOPED_TRACE(bManualFirst);
        // First is set and Second is not, so a wait for all can take the one and then fails on the
        // other.
        TEvent First(true, bManualFirst), Second(false, false);
        void* const Handles[] = {First, Second};

        EXPECT_EQ(258u, WaitForMultipleObjects(2, Handles, 1, 0));
        EXPECT_EQ(258u, WaitForMultipleObjects(2, Handles, 1, 30));

        SetEvent(Second);
        // This succeeds only if the two failed waits above gave the signal of First back.
        EXPECT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(2, Handles, 1, 0));
        // After a successful wait a manual-reset First is still set, while an auto-reset one has
        // been used up.
        EXPECT_EQ(bManualFirst, Taken(First));
        EXPECT_FALSE(Taken(Second));
    }
}

TEST(MultipleWait, AllEndsWhenTheLastObjectIsSetByAnotherThread)
{
    for (DWORD dwMS : {HANG_LIMIT_MS, INFINITE})
    {
        SCOPED_TRACE(dwMS);
        // First is set from the start, so the end of the wait depends on Second alone.
        TEvent First(true, false), Second(false, false);
        void* const Handles[] = {First, Second};
        std::thread Setter = StartGuarded([&Second] {
            std::this_thread::sleep_for(milliseconds(50));
            SetEvent(Second);
        });
        EXPECT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(2, Handles, 1, dwMS));
        EXPECT_FALSE(Taken(First));
        EXPECT_FALSE(Taken(Second));
        Setter.join();
    }
}

// ---------------------------------------------------------- clock set back

std::atomic<uint64_t> g_qwFakeNow(1000000);
// Counts readings of the clock, which tells a test whether a wait has already noted its start
// time.
std::atomic<int> g_iFakeClockReads(0);

uint64_t FakeClock()
{
    ++g_iFakeClockReads;
    return g_qwFakeNow;
}

class WaitClockTest : public testing::Test
{
protected:
    // Starts each test from the same time and count and puts the fake clock in place of the real
    // one.
    void SetUp() override
    {
        g_qwFakeNow = 1000000;
        g_iFakeClockReads = 0;
        g_WaitClock = FakeClock;
    }
    // The clock is a global, so it has to be put back or waits in later tests would run on a time
    // that stands still.
    void TearDown() override { g_WaitClock = GetRealTimeMS; }
};

TEST_F(WaitClockTest, ClockSetBackEndsARunningTimedWait)
{
    TEvent Awaited(false, false), Other(false, false);
    std::atomic<bool> bDone(false);
    DWORD dwResult = 0;
    std::thread Waiter = StartGuarded([&] {
        // The 20 seconds are counted on the fake clock, which does not move by itself, so they
        // never run out in this test.
        dwResult = WaitForSingleObject(Awaited, 20000);
        bDone = true;
    });
    // The clock must not be changed before the waiter has read it once. Otherwise the earlier time
    // would become its start, and it would see no step back.
    EXPECT_TRUE(Eventually([] { return g_iFakeClockReads > 0; }));

    // The time goes from 1000000 to 995000, which is before the start of the wait.
    g_qwFakeNow = 1000000 - 5000;
    // Setting any event wakes every waiter to look at its objects again.
    EXPECT_TRUE(Eventually(
        [&]
        {
            // The signal is repeated because a single one could come before the waiter blocks and
            // would then wake nobody.
            SetEvent(Other);
            return bDone.load();
        }))
        << "the wait must end at the first wake-up after the clock went back";
    // If the wait did not end as expected, this ends it, so that the join below cannot hang. The
    // result is then not 258 and the test fails.
    if (!bDone)
        SetEvent(Awaited);
    // The join comes before dwResult is read, since that is a plain variable written by the other
    // thread.
    Waiter.join();
    EXPECT_EQ(258u, dwResult);
    EXPECT_FALSE(Taken(Awaited));
}

TEST_F(WaitClockTest, ClockPastTheTimeOutEndsTheWaitWithoutWaiting)
{
    TEvent Event(false, false);
    // Only the first reading gives 0. The next one gives 86400000, far past the limit of 3600000,
    // so no time is left before the wait has blocked at all.
    g_WaitClock = []
    {
        // The first reading is the start; every later one is a day on.
        return uint64_t(g_iFakeClockReads++ == 0 ? 0 : 86400000);
    };
    const auto Start = steady_clock::now();
    // An hour's wait, which would be taken for a hang had it really waited.
    EXPECT_EQ(258u, WaitForSingleObject(Event, 3600000));
    EXPECT_LT(ElapsedSince(Start), HANG_LIMIT);
}

// ---------------------------------------------------------- termination

TEST(WaitWithTermination, EventWinsOverTerminationAndTimeOutAnswersFalse)
{
    enum TOutcome
    {
        TAKEN,
        TIMED_OUT,
        TERMINATED
    };
    struct TCase
    {
        bool bEventSet;
        bool bTerminationSet;
        TOutcome Outcome;
    };
    // The last row sets both events: the awaited one is taken and no exception is thrown, so work
    // that is ready is not lost to a termination.
    const TCase Cases[] = {
        {true, false, TAKEN},
        {false, false, TIMED_OUT},
        {false, true, TERMINATED},
        {true, true, TAKEN},
    };
    for (const TCase& Case : Cases)
    {
        SCOPED_TRACE(testing::Message() << "event " << Case.bEventSet << ", termination "
                                        << Case.bTerminationSet);
        // Event is auto-reset and Termination manual-reset, so one termination signal can stop
        // many waits.
        TEvent Event(Case.bEventSet, false), Termination(Case.bTerminationSet, true);
        try
        {
            const bool bTaken = Event.WaitWithTermination(Termination, 20);
            EXPECT_EQ(Case.Outcome == TAKEN, bTaken);
            // This line is reached only when nothing was thrown, so a case that expects
            // termination fails here.
            EXPECT_NE(TERMINATED, Case.Outcome);
        }
        catch (const TTerminationException& Exception)
        {
            EXPECT_EQ(TERMINATED, Case.Outcome);
            EXPECT_STREQ("event", Exception.m_pSourceName);
            // The exception names the place that threw it. The name and the number are fixed
            // values that the library has to keep.
            EXPECT_EQ(113, Exception.m_iLine);
        }
        EXPECT_EQ(Case.bTerminationSet, Taken(Termination)) << "termination must stay set";
    }
}

TEST(WaitWithTermination, WithoutTerminationHandleItWaitsForTheEventAlone)
{
    TEvent Event(true, false);
    // The first wait takes the only signal. The second then runs into its time-out and answers
    // false, with no termination event to look at.
    EXPECT_TRUE(Event.WaitWithTermination(nullptr, 0));
    EXPECT_FALSE(Event.WaitWithTermination(nullptr, 20));
}

TEST(WaitWithTermination, TerminationSetByAnotherThreadEndsTheWait)
{
    // Nothing sets Event, so the wait can end early only through Termination.
    TEvent Event(false, false), Termination(false, true);
    std::thread Stopper = StartGuarded([&Termination] {
        std::this_thread::sleep_for(milliseconds(50));
        SetEvent(Termination);
    });
    EXPECT_THROW(Event.WaitWithTermination(Termination, HANG_LIMIT_MS), TTerminationException);
    Stopper.join();
}

TEST(IsTerminated, AnswersWhetherTheEventWasSetAndSleepsWithoutOne)
{
    TEvent Termination(false, true);
    auto Start = steady_clock::now();
    // An unset event makes the call wait for its whole time before it answers false, so it can
    // serve as a pause in a loop that must stop quickly.
    EXPECT_FALSE(IsTerminated(Termination, 30));
    EXPECT_GE(ElapsedSince(Start), milliseconds(25));

    SetEvent(Termination);
    EXPECT_TRUE(IsTerminated(Termination, 0));

    Start = steady_clock::now();
    // Without a handle there is nothing to ask, so the call just sleeps and answers false.
    EXPECT_FALSE(IsTerminated(nullptr, 30));
    EXPECT_GE(ElapsedSince(Start), milliseconds(30));
    EXPECT_FALSE(IsTerminated(nullptr, 0));
}

// ---------------------------------------------------------------- sleep

TEST(Sleep, SleepsAtLeastItsTimeAndZeroMeansOneMillisecond)
{
    // The values include zero, which must still sleep 1 ms, and 1010 ms, which is longer than a
    // full second.
    for (unsigned long ulMS : {0ul, 1ul, 40ul, 1010ul})
    {
        SCOPED_TRACE(ulMS);
        const auto Start = steady_clock::now();
        Sleep(ulMS);
        EXPECT_GE(ElapsedSince(Start), milliseconds(ulMS == 0 ? 1 : ulMS));
    }
}

// ---------------------------------------------------------------- threads

void* SetFlagProc(void* pArgument)
{
    TOuterBlockGuard Guard;
    // The delay makes it likely that a wait which does not really join returns while the flag is
    // still false.
    std::this_thread::sleep_for(milliseconds(30));
    *static_cast<std::atomic<bool>*>(pArgument) = true;
    return nullptr;
}

TEST(Thread, UnlimitedWaitOnAThreadHandleJoinsIt)
{
    std::atomic<bool> bRan(false);
    void* hThread = StartThread(SetFlagProc, &bRan);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(hThread, INFINITE));
    EXPECT_TRUE(bRan);
    // Waiting joins the thread but does not free its handle. That belongs to the caller and is
    // deleted after the join through its base type.
    delete static_cast<TSyncObject*>(hThread);
}

// In a wait for all without limit, threads are joined first and then count
// as signalled.
TEST(Thread, WaitForAllJoinsThreadsThenTakesTheEvents)
{
    // The event is unset until the thread sets it as its last step, so the wait for all must not
    // give up on it before the thread has been joined.
    TEvent Event(false, false);
    std::atomic<bool> bRan(false);
    // The thread gets a pointer to this local pair, which is sound here because the unlimited wait
    // below joins it before the pair goes away.
    std::pair<std::atomic<bool>*, void*> Work(&bRan, Event);
    void* hThread = StartThread(
        [](void* pArgument) -> void* {
            TOuterBlockGuard Guard;
            auto* pWork = static_cast<std::pair<std::atomic<bool>*, void*>*>(pArgument);
            std::this_thread::sleep_for(milliseconds(30));
            *pWork->first = true;
            SetEvent(pWork->second);
            return nullptr;
        },
        &Work);
    void* const Handles[] = {hThread, Event};
    EXPECT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(2, Handles, 1, INFINITE));
    EXPECT_TRUE(bRan);
    // The wait counted the event as one of its objects and so took its auto-reset signal.
    EXPECT_FALSE(Taken(Event));
    delete static_cast<TSyncObject*>(hThread);
}

// A handle deleted before its thread ends detaches it; the thread still runs.
// Nothing can join it, so its outer block ends before it reports: the test,
// and the process after it, may end as soon as it has.
TEST(Thread, DeletingAnUnjoinedHandleLetsTheThreadRunOn)
{
    // Go holds the thread back until its handle has been deleted, so the deletion always meets a
    // thread that is still running.
    TEvent Go(false, true), Done(false, true);
    void* Events[] = {Go, Done};
    void* hThread = StartThread(
        [](void* pArgument) -> void* {
            void** pEvents = static_cast<void**>(pArgument);
            {
                // The inner block closes the guard before Done is set, because the test may return
                // right after that signal.
                TOuterBlockGuard Guard;
                WaitForSingleObject(pEvents[0], INFINITE);
            }
            SetEvent(pEvents[1]);
            return nullptr;
        },
        Events);
    delete static_cast<TSyncObject*>(hThread);
    SetEvent(Go);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(Done, HANG_LIMIT_MS));
}

// Number of guarded threads still at work: raised when one is started through StartGuardedThread
// and lowered by the thread itself.
long volatile g_lGuardedCount = 0;
std::atomic<int> g_iGuardedFinished(0);

void* GuardedProc(void*)
{
    TOuterBlockGuard Guard;
    try
    {
        std::this_thread::sleep_for(milliseconds(60));
        ++g_iGuardedFinished;
    }
    catch (...)
    {
        HandleOuterBlockException();
    }
    // The count is lowered after the try block, so it also goes down when the work threw. Without
    // that, WaitGuardedThreads would wait for ever.
    InterlockedDecrement(&g_lGuardedCount);
    return nullptr;
}

TEST(Thread, GuardedThreadsAreCountedAndWaitedFor)
{
    g_iGuardedFinished = 0;
    std::vector<void*> Threads;
    for (int i = 0; i < 3; ++i)
        Threads.push_back(StartGuardedThread(g_lGuardedCount, GuardedProc, nullptr));
    // Each thread sleeps 60 ms before it lowers the count, which leaves time to see all three
    // counted.
    EXPECT_EQ(3, g_lGuardedCount);

    WaitGuardedThreads(g_lGuardedCount, 10);
    EXPECT_EQ(0, g_lGuardedCount);
    // A thread raises this number before it lowers the guarded count, so a count of zero means
    // that all three have finished their work.
    EXPECT_EQ(3, g_iGuardedFinished);

    for (void* hThread : Threads)
    {
        // A count of zero does not mean that the threads have ended, since they still return and
        // close their guards. They are joined before their handles are deleted.
        WaitForSingleObject(hThread, INFINITE);
        delete static_cast<TSyncObject*>(hThread);
    }
}

// ---------------------------------------------------------- broken rules

void* ReturnProc(void*)
{
    TOuterBlockGuard Guard;
    return nullptr;
}

TEST(EventDeathTest, BrokenPreconditionsEndTheProcess)
{
    // EXPECT_DEATH runs its statement in a child process and matches the error output against a
    // pattern, so brackets and stars in the expected conditions are escaped. The threads are
    // started inside the statements so that they live in the child.
    TEvent Event(false, false);
    EXPECT_DEATH(WaitForSingleObject(nullptr, 0), "hObject");
    EXPECT_DEATH(WaitForMultipleObjects(0, nullptr, 0, 0), "dwN");
    // A thread can only be waited for without a limit; even a short time-out of 10 ms breaks the
    // rule.
    EXPECT_DEATH(
        {
            void* hThread = StartThread(ReturnProc, nullptr);
            WaitForSingleObject(hThread, 10);
        },
        "!dynamic_cast<TThreadSyncObject\\*>\\(\\(TSyncObject\\*\\)hObject\\)");
    // The first wait joins the thread, and a thread cannot be joined twice.
    EXPECT_DEATH(
        {
            void* hThread = StartThread(ReturnProc, nullptr);
            WaitForSingleObject(hThread, INFINITE);
            WaitForSingleObject(hThread, INFINITE);
        },
        "m_Thread");
    // A thread handle is a sync object too, but not an event, so it can be neither set nor reset.
    EXPECT_DEATH(
        {
            void* hThread = StartThread(ReturnProc, nullptr);
            SetEvent(hThread);
        },
        "dynamic_cast<TEventSyncObject\\*>\\(\\(TSyncObject\\*\\)hEvent\\)");
    EXPECT_DEATH(
        {
            void* hThread = StartThread(ReturnProc, nullptr);
            ResetEvent(hThread);
        },
        "dynamic_cast<TEventSyncObject\\*>\\(\\(TSyncObject\\*\\)hEvent\\)");
}

} // namespace
