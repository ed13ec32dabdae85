/*
 * Checks three layers in turn: the mapping from key events to knob codes, a timer set driven by
 * hand with chosen times, and the message loop that brings both together. The mapping depends on
 * which push keys are down, so the tests write the global g_HeldKeys before they ask for a code.
 * The loop tests steer the loop from inside: scripts run from OnIdle and OnTimer push events,
 * change timers, start nested loops or clear the run flag. Codes and firings are recorded in order
 * and compared once the loop has ended. The teardown then requires that no loop is still
 * registered, whichever way it ended.
 */
#include "YRB_SDL/sdl_common.h"
#include "YRB_SDL/sdl_globals.h"
#include "YRB_SDL/sdl_tls_item.h"
#include "YRB_YTL/common_globals.h"
#include "YRB_YTL/debug.h"
#include "YRB_YTL/globals.h"
#include "support/held_keys.h"
#include "support/test_clock.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <set>
#include <utility>
#include <vector>

namespace
{

// ---------------------------------------------------------------------------
// Knob codes

struct TKnobCase
{
    Uint8 uType;
    std::vector<unsigned> Keys; // each gives the same code
    // The push or turn keys that count as down during the call, whatever key the event itself
    // names.
    std::vector<unsigned> Held;
    unsigned uCode;
};

using KnobCodes = THeldKeysTest;

TEST_F(KnobCodes, MapEveryKeyAndHeldCombination)
{
    const unsigned RETURN = SDLK_RETURN, ENTER = SDLK_KP_ENTER, SPACE = SDLK_SPACE;
    const std::vector<unsigned> Push = {RETURN, ENTER, SPACE};
    // Keypad 2 turns right and keypad 8 turns left, like 6 and 4. The up and down arrows are in
    // neither list, as they give the pushed codes even with no push key held.
    const std::vector<unsigned> Right = {SDLK_RIGHT, SDLK_KP6, SDLK_KP2};
    const std::vector<unsigned> Left = {SDLK_LEFT, SDLK_KP4, SDLK_KP8};
    // Two rules run through the table. A push key gives a code only when no other push key is
    // held, and a turn key gives its pushed variant as soon as one of the three is held.
    const TKnobCase Cases[] = {
        {SDL_KEYDOWN, Push, {}, SDL_KNOB_PUSH_DOWN},
        {SDL_KEYUP, Push, {}, SDL_KNOB_PUSH_UP},
        // The key itself is not asked.
        {SDL_KEYDOWN, {RETURN}, {RETURN}, SDL_KNOB_PUSH_DOWN},
        {SDL_KEYUP, {SPACE}, {SPACE}, SDL_KNOB_PUSH_UP},
        // Overlapping push keys: only the first press and the last release.
        {SDL_KEYDOWN, {RETURN, ENTER}, {SPACE}, SDL_KNOB_NONE},
        {SDL_KEYDOWN, {SPACE}, {RETURN}, SDL_KNOB_NONE},
        {SDL_KEYDOWN, {SPACE, RETURN}, {ENTER}, SDL_KNOB_NONE},
        {SDL_KEYUP, {RETURN, ENTER}, {SPACE}, SDL_KNOB_NONE},
        {SDL_KEYUP, {SPACE}, {ENTER}, SDL_KNOB_NONE},
        {SDL_KEYDOWN, Right, {}, SDL_KNOB_RIGHT},
        {SDL_KEYDOWN, Left, {}, SDL_KNOB_LEFT},
        {SDL_KEYDOWN, Right, {RETURN}, SDL_KNOB_PUSHED_RIGHT},
        {SDL_KEYDOWN, Right, {ENTER}, SDL_KNOB_PUSHED_RIGHT},
        {SDL_KEYDOWN, Right, {SPACE}, SDL_KNOB_PUSHED_RIGHT},
        {SDL_KEYDOWN, Left, {RETURN}, SDL_KNOB_PUSHED_LEFT},
        {SDL_KEYDOWN, Left, {ENTER}, SDL_KNOB_PUSHED_LEFT},
        {SDL_KEYDOWN, Left, {SPACE, RETURN}, SDL_KNOB_PUSHED_LEFT},
        // A held turn key is no push key.
        {SDL_KEYDOWN, {SDLK_RIGHT}, {SDLK_LEFT}, SDL_KNOB_RIGHT},
        {SDL_KEYDOWN, {SDLK_UP}, {}, SDL_KNOB_PUSHED_RIGHT},
        {SDL_KEYDOWN, {SDLK_UP}, {SPACE}, SDL_KNOB_PUSHED_RIGHT},
        {SDL_KEYDOWN, {SDLK_DOWN}, {}, SDL_KNOB_PUSHED_LEFT},
        {SDL_KEYDOWN, {SDLK_DOWN}, {RETURN}, SDL_KNOB_PUSHED_LEFT},
        // Only key-downs turn; only push keys release.
        {SDL_KEYUP, Right, {}, SDL_KNOB_NONE},
        {SDL_KEYUP, Left, {}, SDL_KNOB_NONE},
        {SDL_KEYUP, {SDLK_UP, SDLK_DOWN}, {}, SDL_KNOB_NONE},
        {SDL_KEYDOWN, {SDLK_a, SDLK_ESCAPE, SDLK_KP5, SDLK_TAB}, {}, SDL_KNOB_NONE},
        {SDL_KEYDOWN, {SDLK_a}, {RETURN}, SDL_KNOB_NONE},
    };
    for (const TKnobCase& Case : Cases)
    {
        // The whole set is replaced for each case, so no key stays held from the case before.
        g_HeldKeys = std::set<unsigned>(Case.Held.begin(), Case.Held.end());
        for (unsigned uKey : Case.Keys)
            EXPECT_EQ(GetSDL_KnobCode(KeyEvent(Case.uType, uKey)), Case.uCode)
                << (Case.uType == SDL_KEYDOWN ? "down " : "up ") << uKey << " with "
                << Case.Held.size() << " held";
    }
}

TEST_F(KnobCodes, PushKeyHeldIsAnyOfTheThree)
{
    const struct
    {
        std::set<unsigned> m_Held;
        bool m_bHeld;
    } Cases[] = {
        {{}, false},
        {{SDLK_RETURN}, true},
        {{SDLK_KP_ENTER}, true},
        {{SDLK_SPACE}, true},
        {{SDLK_SPACE, SDLK_RETURN}, true},
        {{SDLK_LEFT, SDLK_RIGHT, SDLK_UP, SDLK_a}, false},
    };
    for (const auto& Case : Cases)
    {
        g_HeldKeys = Case.m_Held;
        EXPECT_EQ(IsSDL_PushKeyHeld(), Case.m_bHeld) << Case.m_Held.size() << " held";
    }
}

// Whatever their bytes hold where a key event has its key: a display's
// other events (focus, exposure) leave anything there.
TEST_F(KnobCodes, OtherEventsGiveNoCode)
{
    g_HeldKeys = {SDLK_RETURN};
    SDL_Event Event;
    // Fills the key field with meaningless bytes. The type has to be set after this, since the
    // fill overwrites it as well.
    memset(&Event, 0xFF, sizeof Event);
    for (Uint8 uType : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_ACTIVEEVENT, SDL_QUIT})
    {
        Event.type = uType;
        EXPECT_EQ(GetSDL_KnobCode(Event), SDL_KNOB_NONE) << int(uType);
    }
}

TEST(SDL_KeyActivity, OnlyKeyEventsCountAndReadingClears)
{
    // The activity flag outlives a single test, so one read clears whatever earlier events left in
    // it.
    HasReceivedSDLEvent();
    SDL_Event Other{};
    Other.type = SDL_MOUSEMOTION;
    SetSDLEvent(Other);
    EXPECT_FALSE(HasReceivedSDLEvent());
    for (Uint8 uType : {SDL_KEYDOWN, SDL_KEYUP})
    {
        SetSDLEvent(KeyEvent(uType, SDLK_a));
        EXPECT_TRUE(HasReceivedSDLEvent());
        // The read just before has cleared the flag, so a second read without a new event gives
        // false.
        EXPECT_FALSE(HasReceivedSDLEvent());
    }
}

// ---------------------------------------------------------------------------
// Timer sets on their own

class TimerSet : public testing::Test
{
protected:
    // Declared before the timers, so the common globals are set up before the set is built and
    // released only after it is gone.
    TGlobalsInitializer m_Common{g_CommonGlobals};
    T_SDL_Timers m_Timers;
};

TEST_F(TimerSet, MissingTimersChangeNothing)
{
    m_Timers.Add(nullptr, 1, 100);
    const uint64_t qwLastTime = m_Timers[0].m_qwLastTime;
    EXPECT_FALSE(m_Timers.Remove(nullptr, 2));
    // UINT_MAX stands for "no such timer" here, but it is also what Resume returns for a timer
    // that was not suspended. The return value of Resume alone can't tell the two apart.
    EXPECT_EQ(m_Timers.Suspend(nullptr, 2), UINT_MAX);
    EXPECT_EQ(m_Timers.Resume(nullptr, 2), UINT_MAX);
    m_Timers.Reset(nullptr, 2, 0);
    ASSERT_EQ(m_Timers.GetN(), 1u);
    EXPECT_EQ(m_Timers[0].m_uSuspendCount, 0u);
    EXPECT_EQ(m_Timers[0].m_qwLastTime, qwLastTime);
}

TEST_F(TimerSet, LookupsTakeTheFirstMatch)
{
    m_Timers.Add(nullptr, 1, 100);
    m_Timers.Add(nullptr, 1, 200);
    // The same control and ID may be added twice. Both calls reach the timer at index 0, whose
    // count goes to 1 and then 2, and Remove takes that one too, leaving the timer with period
    // 200.
    EXPECT_EQ(m_Timers.Suspend(nullptr, 1), 1u);
    EXPECT_EQ(m_Timers.Suspend(nullptr, 1), 2u);
    EXPECT_EQ(m_Timers[1].m_uSuspendCount, 0u);
    EXPECT_TRUE(m_Timers.Remove(nullptr, 1));
    ASSERT_EQ(m_Timers.GetN(), 1u);
    EXPECT_EQ(m_Timers[0].m_uPeriod, 200u);
}

TEST_F(TimerSet, ResumeOfARunningTimerWraps)
{
    m_Timers.Add(nullptr, 1, 100);
    // The count is unsigned and goes from 0 down to UINT_MAX. Any count other than 0 keeps a timer
    // from firing, so this one is silent until a Suspend wraps the count back to 0.
    EXPECT_EQ(m_Timers.Resume(nullptr, 1), UINT_MAX);
    EXPECT_EQ(m_Timers[0].m_uSuspendCount, UINT_MAX);
    EXPECT_FALSE(m_Timers.TakeIfDue(0, m_Timers[0].m_qwLastTime + 1000));
    EXPECT_EQ(m_Timers.Suspend(nullptr, 1), 0u);
    EXPECT_TRUE(m_Timers.TakeIfDue(0, m_Timers[0].m_qwLastTime + 1000));
}

TEST_F(TimerSet, DueTimersDropTheMissedPeriods)
{
    m_Timers.Add(nullptr, 1, 100);
    m_Timers.Reset(nullptr, 1, 1000);
    // The steps share one timer, so each starts from the last time the step before left. At 1450
    // the last time is 1100: 350 ms hold three whole periods, so it moves to 1400 and not to 1450,
    // which keeps the timer on its grid. The second look at 1450 finds only 50 ms gone.
    const struct
    {
        uint64_t qwNow;
        bool bDue;
        uint64_t qwLastTime;
    } Steps[] = {
        {1099, false, 1000},
        {1100, true, 1100},
        {1450, true, 1400},
        {1450, false, 1400},
        // The clock went back: the period starts again from there.
        {500, false, 500},
        {600, true, 600},
    };
    for (const auto& Step : Steps)
    {
        EXPECT_EQ(m_Timers.TakeIfDue(0, Step.qwNow), Step.bDue) << Step.qwNow;
        EXPECT_EQ(m_Timers[0].m_qwLastTime, Step.qwLastTime) << Step.qwNow;
    }
}

TEST_F(TimerSet, PeriodZeroCountsAsOneMillisecond)
{
    m_Timers.Add(nullptr, 1, 0);
    EXPECT_EQ(m_Timers[0].m_uPeriod, 1u);
    m_Timers.Reset(nullptr, 1, 10);
    // With a period of 1 ms, no time passed means not due. At 13 three periods have gone by, which
    // give one firing and a last time of 10 + 3 = 13.
    EXPECT_FALSE(m_Timers.TakeIfDue(0, 10));
    EXPECT_TRUE(m_Timers.TakeIfDue(0, 13));
    EXPECT_EQ(m_Timers[0].m_qwLastTime, 13u);
}

TEST_F(TimerSet, RemovalsKeepRunningLoopsOnTheirTimer)
{
    for (unsigned uID = 0; uID < 5; ++uID)
        m_Timers.Add(nullptr, uID, 100);
    // Three loops: one outside a callback, two inside at timers 1 and 3.
    m_Timers.m_NextIndices.Add(3);
    // Each running loop has one entry here: the index of the timer it visits next, or YRB_NPOS
    // while it is outside a callback. A loop inside the callback of timer 1 therefore holds 2.
    m_Timers.m_NextIndices[0] = YRB_NPOS;
    m_Timers.m_NextIndices[1] = 2;
    m_Timers.m_NextIndices[2] = 4;
    // Timer 4 moves down to index 3, so the loop that was to go on at 4 now goes on at 3. The
    // entry 2 lies before the gap and stays.
    m_Timers.Remove(nullptr, 3);
    EXPECT_EQ(m_Timers.m_NextIndices[0], YRB_NPOS);
    EXPECT_EQ(m_Timers.m_NextIndices[1], 2u);
    EXPECT_EQ(m_Timers.m_NextIndices[2], 3u);
    // Everything behind index 0 moves down by one, so both entries inside a callback follow: 2
    // becomes 1 and 3 becomes 2.
    m_Timers.Remove(nullptr, 0);
    EXPECT_EQ(m_Timers.m_NextIndices[1], 1u);
    EXPECT_EQ(m_Timers.m_NextIndices[2], 2u);
    // After a clear the loops inside a callback go on at index 0, where the next timer added will
    // stand. YRB_NPOS has to stay as it is, for it is no index.
    m_Timers.Clear();
    EXPECT_EQ(m_Timers.GetN(), 0u);
    EXPECT_EQ(m_Timers.m_NextIndices[0], YRB_NPOS);
    EXPECT_EQ(m_Timers.m_NextIndices[1], 0u);
    EXPECT_EQ(m_Timers.m_NextIndices[2], 0u);
    // The entries were added by hand, so no registerer takes them out. The list is emptied before
    // the set is destroyed.
    m_Timers.m_NextIndices.SetN(0, true);
}

TEST(SDL_TimersNextRegistererDeathTest, LoopsMustEndInReverseOrder)
{
    // The outer registerer is on the heap because scopes alone would always end the inner one
    // first. Deleting it while the inner one is still the last entry breaks the check on the
    // index. The expected text is a regular expression, hence the escaped brackets.
    EXPECT_DEATH(
        {
            T_SDL_Timers Timers;
            auto* pOuter = new T_SDL_TimersNextRegisterer(Timers);
            T_SDL_TimersNextRegisterer Inner(Timers);
            delete pOuter;
        },
        "m_szIndex == m_Timers.m_NextIndices.GetLast\\(\\)");
}

// ---------------------------------------------------------------------------
// The message loop, on SDL's dummy video driver

class TKnobTarget
{
public:
    unsigned HandleEvent(T_YSDL_Event Kind, unsigned uCode)
    {
        EXPECT_EQ(Kind, YSDL_KNOB_EVENT);
        m_Codes.push_back(uCode);
        return 0;
    }

    std::vector<unsigned> m_Codes;
};

// Timer firings as (ID, number of loops running on the set).
typedef std::vector<std::pair<unsigned, size_t>> TFirings;

// Receives the loop's calls and passes them on to scripts, which may be left empty. A nested loop
// gets a sink of its own on the same timer set and the same list of firings, so one list shows the
// order across both loops.
class TLoopSink
{
public:
    TLoopSink(T_SDL_Timers& Timers, TFirings& Firings) : m_Timers(Timers), m_Firings(Firings) {}

    void OnIdle()
    {
        // Counted before the script runs, so the first cycle a script sees is 1.
        ++m_uCycles;
        if (m_Idle)
            m_Idle(m_uCycles);
    }
    void OnTimer(unsigned uID)
    {
        // Recorded before the script runs: a firing comes before those of a loop nested in its
        // callback, and it is kept even if the script throws.
        m_Firings.emplace_back(uID, m_Timers.m_NextIndices.GetN());
        if (m_Timer)
            m_Timer(uID);
    }

    std::function<void(unsigned uCycle)> m_Idle;
    std::function<void(unsigned uID)> m_Timer;
    unsigned m_uCycles = 0;

private:
    T_SDL_Timers& m_Timers;
    TFirings& m_Firings;
};

class SDLMessageLoop : public THeldKeysTest
{
protected:
    void SetUp() override
    {
        THeldKeysTest::SetUp();
        // Runs after the base set-up, and the teardown releases the toolkit before the base
        // teardown, so the two nest.
        m_Toolkit.Allocate(g_SDL_Globals);
    }
    void TearDown() override
    {
        // Checked after every loop test. A loop has to take its entry and its exit flag away
        // however it ends: by its run flag, by the exit flag or by an exception.
        EXPECT_EQ(m_Timers.m_NextIndices.GetN(), 0u);
        EXPECT_EQ(T_SDL_TLS_Item::Get().m_pExitFlag, nullptr);
        m_Toolkit.Release();
        THeldKeysTest::TearDown();
    }

    // The run flag is passed by reference and watched by the loop, so a script ends the loop by
    // clearing the same variable.
    void Run(TLoopSink& Sink, bool& bRun)
    {
        RunSDL_MessageLoop(m_Target, &TKnobTarget::HandleEvent, m_Timers, Sink, bRun);
    }

    // One cycle: the loop ends in the second OnIdle.
    void RunOnePass()
    {
        bool bRun = true;
        // The first call leaves the flag true (1 < 2), so one pass over the timers follows, and
        // the second call clears it. This replaces any idle script set before, so tests that use
        // this helper script only the timers.
        m_Sink.m_Idle = [&](unsigned uCycle) { bRun = uCycle < 2; };
        Run(m_Sink, bRun);
    }

    // Timers with this period, all due now and none again within the test.
    void AddDueTimers(std::initializer_list<unsigned> IDs, unsigned uPeriod = 300)
    {
        // The clock must have reached the period, or the unsigned subtraction below would wrap to
        // a huge last time.
        while (g_TimeGlobals.GetMSEC() < uPeriod)
            Sleep(5);
        for (unsigned uID : IDs)
        {
            m_Timers.Add(nullptr, uID, uPeriod);
            // Puts the last time exactly one period back: due at once, and next due a whole period
            // later.
            m_Timers.Reset(nullptr, uID, g_TimeGlobals.GetMSEC() - uPeriod);
        }
    }

    TOuterBlockGuard m_Guard;
    TGlobalsInitializer m_Toolkit;
    T_SDL_Timers m_Timers;
    TKnobTarget m_Target;
    TFirings m_Firings;
    TLoopSink m_Sink{m_Timers, m_Firings};
};

TEST_F(SDLMessageLoop, OverlappingPushKeysGiveOnePressAndOneRelease)
{
    // Each cycle handles one event, so the keyboard is set as its event is pushed.
    const std::pair<Uint8, unsigned> Keys[] = {{SDL_KEYDOWN, SDLK_RETURN},
                                               {SDL_KEYDOWN, SDLK_SPACE},
                                               {SDL_KEYUP, SDLK_RETURN},
                                               {SDL_KEYUP, SDLK_SPACE}};
    bool bRun = true;
    HasReceivedSDLEvent();
    m_Sink.m_Idle = [&](unsigned uCycle)
    {
        // Cycles 1 to 4 push the four events and the fifth call ends the loop, when the last event
        // has been handled.
        if (uCycle > std::size(Keys))
        {
            bRun = false;
            return;
        }
        const auto& [uType, uKey] = Keys[uCycle - 1];
        if (uType == SDL_KEYDOWN)
            g_HeldKeys.insert(uKey);
        else
            g_HeldKeys.erase(uKey);
        SDL_Event Event = KeyEvent(uType, uKey);
        ASSERT_EQ(SDL_PushEvent(&Event), 0);
    };
    Run(m_Sink, bRun);
    // A failed ASSERT inside the lambda leaves only the lambda, so the test has to ask for it
    // here.
    ASSERT_FALSE(HasFatalFailure());
    // Space goes down while Return is held, and Return goes up while Space is held, so the two
    // events in the middle give no code.
    EXPECT_EQ(m_Target.m_Codes, (std::vector<unsigned>{SDL_KNOB_PUSH_DOWN, SDL_KNOB_PUSH_UP}));
    EXPECT_TRUE(HasReceivedSDLEvent());
}

TEST_F(SDLMessageLoop, TurnKeysReachTheHandler)
{
    bool bRun = true;
    m_Sink.m_Idle = [&](unsigned uCycle)
    {
        if (uCycle == 1)
        {
            for (unsigned uKey : {SDLK_RIGHT, SDLK_a, SDLK_KP8, SDLK_UP})
            {
                SDL_Event Event = KeyEvent(SDL_KEYDOWN, uKey);
                SDL_PushEvent(&Event);
            }
        }
        // All four events are queued in the first cycle, but each cycle takes one. The flag
        // therefore stays true through cycle 4, and an earlier end would leave events unhandled.
        bRun = uCycle < 5;
    };
    Run(m_Sink, bRun);
    // Three codes come from four events, as SDLK_a has no code and the handler is not called for
    // it. The up arrow gives the pushed code although no push key is held.
    EXPECT_EQ(m_Target.m_Codes,
              (std::vector<unsigned>{SDL_KNOB_RIGHT, SDL_KNOB_LEFT, SDL_KNOB_PUSHED_RIGHT}));
}

TEST_F(SDLMessageLoop, QuitEventUnwindsEveryLoop)
{
    bool bRun = true;
    bool bInnerRun = true;
    TLoopSink Inner(m_Timers, m_Firings);
    Inner.m_Idle = [&](unsigned)
    {
        SDL_Event Event{};
        Event.type = SDL_QUIT;
        SDL_PushEvent(&Event);
    };
    // Runs the second loop from within the first, so the exception that the quit event causes has
    // to pass through both.
    m_Sink.m_Idle = [&](unsigned) { Run(Inner, bInnerRun); };
    try
    {
        Run(m_Sink, bRun);
        ADD_FAILURE() << "the loops returned";
    }
    catch (const TTerminationException& Exception)
    {
        EXPECT_STREQ(Exception.m_pSourceName, "sdl_common");
        EXPECT_EQ(Exception.m_iLine, 679);
    }
    // Neither loop ended by its run flag: both variables still hold true after the exception.
    EXPECT_TRUE(bRun);
    EXPECT_TRUE(bInnerRun);
}

TEST_F(SDLMessageLoop, LoopEnteredWithRunFalseCallsNothing)
{
    bool bRun = false;
    m_Timers.Add(nullptr, 1, 1);
    // Makes the timer due as soon as the clock has passed 1 ms, so an empty list of firings can't
    // be put down to a timer that was merely early.
    m_Timers.Reset(nullptr, 1, 0);
    Run(m_Sink, bRun);
    EXPECT_EQ(m_Sink.m_uCycles, 0u);
    EXPECT_TRUE(m_Firings.empty());
}

TEST_F(SDLMessageLoop, ExitFlagEndsOnlyTheInnermostLoop)
{
    bool bRun = true;
    bool bInnerRun = true;
    TLoopSink Inner(m_Timers, m_Firings);
    Inner.m_Idle = [&](unsigned)
    {
        bool* pExitFlag = T_SDL_TLS_Item::Get().m_pExitFlag;
        // Without the flag the loop would never end.
        bInnerRun = pExitFlag != nullptr;
        ASSERT_NE(pExitFlag, nullptr);
        *pExitFlag = true;
    };
    bool* pOuterFlag = nullptr;
    m_Sink.m_Idle = [&](unsigned uCycle)
    {
        if (uCycle == 1)
        {
            pOuterFlag = T_SDL_TLS_Item::Get().m_pExitFlag;
            Run(Inner, bInnerRun);
            // The nested loop put its own flag in this place while it ran and has to put the outer
            // loop's back, or a later exit request would miss the loop that is running.
            EXPECT_EQ(T_SDL_TLS_Item::Get().m_pExitFlag, pOuterFlag);
        }
        bRun = uCycle < 2;
    };
    Run(m_Sink, bRun);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(Inner.m_uCycles, 1u);
    EXPECT_EQ(m_Sink.m_uCycles, 2u);
    // The run flag was never cleared, so it was the exit flag that ended the nested loop.
    EXPECT_TRUE(bInnerRun);
}

// On the test's clock, so that the pass comes before a fourth period is due
// however slowly the machine runs.
TEST_F(SDLMessageLoop, LateTimerFiresOnceAndDropsMissedPeriods)
{
    TTestClock Clock;
    // Waits for more than the 350 ms subtracted below, which would otherwise wrap.
    while (g_TimeGlobals.GetMSEC() < 400)
        Sleep(5);
    m_Timers.Add(nullptr, 7, 100);
    const uint64_t qwLastTime = g_TimeGlobals.GetMSEC() - 350;
    m_Timers.Reset(nullptr, 7, qwLastTime);
    RunOnePass();
    EXPECT_EQ(m_Firings, (TFirings{{7, 1}}));
    // 350 ms late at a period of 100 makes three whole periods. The last time moves by 300 and not
    // to the present, so the next firing is due 50 ms later, on the old grid.
    EXPECT_EQ(m_Timers[0].m_qwLastTime, qwLastTime + 300);
}

// Under the test's clock the idle loop's sleeps pass at once: a timer of a
// minute fires after its minute without a minute's wait.
TEST_F(SDLMessageLoop, LongTimerFiresWithoutWaitingUnderTheTestClock)
{
    TTestClock Clock;
    m_Timers.Add(nullptr, 3, 60000);
    const QWORD qwStart = g_TimeGlobals.GetMSEC();
    bool bRun = true;
    // The firing itself is the only thing that ends this loop, so a timer that never came due
    // would leave the test running.
    m_Sink.m_Timer = [&](unsigned) { bRun = false; };
    Run(m_Sink, bRun);
    EXPECT_EQ(m_Firings, (TFirings{{3, 1}}));
    EXPECT_GE(g_TimeGlobals.GetMSEC(), qwStart + 60000);
}

TEST_F(SDLMessageLoop, PeriodZeroTimerFires)
{
    AddDueTimers({1});
    m_Timers.Add(nullptr, 2, 0);
    // Three periods late, yet it fires once. AddDueTimers has already waited until the clock
    // reached 300, so the subtraction can't wrap.
    m_Timers.Reset(nullptr, 2, g_TimeGlobals.GetMSEC() - 3);
    RunOnePass();
    EXPECT_EQ(m_Firings, (TFirings{{1, 1}, {2, 1}}));
}

TEST_F(SDLMessageLoop, SuspendedAndWrappedTimersDoNotFire)
{
    AddDueTimers({1, 2, 3});
    m_Timers.Suspend(nullptr, 1);
    // Timer 3 was not suspended, so its count wraps to UINT_MAX and it counts as suspended too.
    m_Timers.Resume(nullptr, 3);
    RunOnePass();
    EXPECT_EQ(m_Firings, (TFirings{{2, 1}}));
}

TEST_F(SDLMessageLoop, CallbackRemovingItselfAndTheNextGoesOnWithTheFollowing)
{
    AddDueTimers({1, 2, 3, 4});
    m_Sink.m_Timer = [&](unsigned uID)
    {
        if (uID == 1)
        {
            // The pass is in the callback at index 0 and holds 1 as its next index. Removing timer
            // 1 turns that into 0, where timer 2 now stands. Removing timer 2 leaves the 0 alone,
            // and timer 3 moves in there.
            EXPECT_TRUE(m_Timers.Remove(nullptr, 1));
            EXPECT_TRUE(m_Timers.Remove(nullptr, 2));
        }
    };
    RunOnePass();
    EXPECT_EQ(m_Firings, (TFirings{{1, 1}, {3, 1}, {4, 1}}));
    EXPECT_EQ(m_Timers.GetN(), 2u);
}

TEST_F(SDLMessageLoop, CallbackRemovingAnEarlierTimerSkipsNothing)
{
    AddDueTimers({1, 2, 3});
    m_Sink.m_Timer = [&](unsigned uID)
    {
        // Timer 2 stands at index 1, so the pass would go on at 2. Removing index 0 turns that
        // into 1, which is where timer 3 has moved.
        if (uID == 2)
            m_Timers.Remove(nullptr, 1);
    };
    RunOnePass();
    EXPECT_EQ(m_Firings, (TFirings{{1, 1}, {2, 1}, {3, 1}}));
}

TEST_F(SDLMessageLoop, ClearInACallbackEndsThePass)
{
    AddDueTimers({1, 2, 3});
    m_Sink.m_Timer = [&](unsigned)
    {
        // Sets the next index of the pass to 0, the place the new timer takes.
        m_Timers.Clear();
        // Added during the pass: reached, but not due for a whole period.
        m_Timers.Add(nullptr, 9, 300);
    };
    RunOnePass();
    EXPECT_EQ(m_Firings, (TFirings{{1, 1}}));
    EXPECT_EQ(m_Timers.GetN(), 1u);
}

TEST_F(SDLMessageLoop, NestedLoopInACallbackSharesTheTimerSet)
{
    AddDueTimers({1, 2, 3});
    // Keeps timer 2 from firing in the nested loop, so that it is left for the outer pass.
    m_Timers.Suspend(nullptr, 2);
    TLoopSink Inner(m_Timers, m_Firings);
    bool bInnerRun = true;
    // The nested loop removes the fired timer, fires timer 3 itself and lets
    // timer 2 go before it returns.
    Inner.m_Idle = [&](unsigned uCycle)
    {
        // Removing timer 1 turns the outer loop's next index from 1 into 0. The nested pass then
        // skips the suspended timer 2 and fires timer 3 with two loops registered. The second
        // cycle frees timer 2 and ends the nested loop, and timer 3 is not due again when the
        // outer pass reaches it.
        if (uCycle == 1)
            m_Timers.Remove(nullptr, 1);
        else
        {
            m_Timers.Resume(nullptr, 2);
            bInnerRun = false;
        }
    };
    m_Sink.m_Timer = [&](unsigned uID)
    {
        if (uID == 1)
            Run(Inner, bInnerRun);
    };
    RunOnePass();
    // The outer pass goes on with timer 2, which now stands where 1 was.
    EXPECT_EQ(m_Firings, (TFirings{{1, 1}, {3, 2}, {2, 1}}));
}

TEST_F(SDLMessageLoop, ExceptionsFromCallbacksLeaveTheLoopTidy)
{
    AddDueTimers({1});
    bool bRun = true;
    m_Sink.m_Timer = [&](unsigned) { throw 5; };
    // The exception has to come out unchanged as an int. That the loop has left no entry and no
    // exit flag behind is checked in the teardown.
    EXPECT_THROW(Run(m_Sink, bRun), int);
}

} // namespace
