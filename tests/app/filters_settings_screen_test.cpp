// The filter settings screen and its live trace, run from the English
// interface file against the CU simulator: the keys are pushed events, the
// clock is the real one, and what the CU was asked is read from the
// simulator's journal.

#include "app/filters_settings_screen.h"

#include "YRB_SDL/sdl_tls_item.h"
#include "YRB_YTL/time_globals.h"
#include "app/common.h"
#include "app/custom_controls.h"
#include "app/filters.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"

#include "support/cu_link_fixture.h"
#include "support/held_keys.h"
#include "support/live_trace_fixture.h"
#include "support/observed_screen.h"
#include "support/ytl_text.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// The filter settings screen, its pushes recorded with the screen's answers.
class TObservedFiltersScreen : public TObservedScreen<TFiltersSettingsScreen>
{
public:
    TObservedFiltersScreen(const TSettings& Settings, TProjectType ProjectType)
        : TObservedScreen<TFiltersSettingsScreen>(Settings, ProjectType)
    {
    }

    // The real handler runs first, because its answer is part of the record. Pushes a test makes
    // by calling this directly are recorded like those that come from keys.
    bool OnPush(T_SDL_Control* pControl) override
    {
        const bool bAnswer = TFiltersSettingsScreen::OnPush(pControl);
        m_Pushes.push_back({pControl->GetID(), bAnswer});
        return bAnswer;
    }

    // An edit counts as running only while this thread-local item holds the filter screen's own
    // callback; the tests wait on it before sending edit keys and after ending the edit.
    bool EditRuns() const
    {
        return TProjectTLS_Item::Get().m_pEditValueCallback == StaticEditFilterValueCallback;
    }

    // Returns a copy, so a caller can keep it while later traces replace the view's data. An empty
    // result means that no trace has been shown yet.
    std::vector<float> Shown() const
    {
        const TArray<float, true>& Trace = m_Preview.m_pTraceView->GetTrace();
        return std::vector<float>(Trace.GetDataPtr(), Trace.GetDataPtr() + Trace.GetN());
    }

    void Focus(unsigned uID) { m_Interface.SetFocus(m_Interface.GetControl(uID), true); }

    struct TPush
    {
        unsigned uID;
        bool bAnswer;
    };

    // In the order in which the handlers returned, since an entry is added only after the answer
    // is known.
    std::vector<TPush> m_Pushes;
};

// Makes a step for Do: the key is pushed when the step runs, not when this is called. The key is
// captured by value because the step outlives the call.
std::function<void()> Key(SDLKey Key)
{
    return [Key] { PushKeys({Key}); };
}

size_t TraceRequests(const std::vector<TCuJournalEntry>& Journal)
{
    return CountCommands(Journal, 14);
}

// The definition the screens are built from, changed for one test.
void SetMaxTracesPerSecond(const char* pszValue)
{
    // This is the shared definition, not a copy, so the change affects every screen built from it
    // afterwards. Call it before constructing the screen under test.
    auto& Definition = const_cast<T_SDL_InterfaceDefinition&>(
        g_ProjectDeviceGlobals.m_Resources.GetInterfaceDef(SCREEN_FILTERS_SETTINGS));
    // Whether the entry was new does not matter: the value is written through the returned pointer
    // either way, so a second call in a loop replaces the earlier rate.
    bool bAdded = false;
    *Definition.m_ExtraValues.Add("MaxTracesPerSecond", bAdded) = pszValue;
}

} // namespace

class FiltersSettingsScreen : public TKnownAirSignalTest<THeldKeysTestBase<TCuSimulatorTest>>
{
protected:
    // The trace the screen must show for the settings of its copy, from a
    // trace of the CU as the screen asks for it: filtered, resampled onto
    // the view's rows, gained and clipped, then normalised as the view does.
    std::vector<float> Expected(TObservedFiltersScreen& Screen)
    {
        T_CU_Link::TTraceSettings Request;
        {
            // The request is copied under the preview's lock, which is released before the CU is
            // asked below, so the lock is not held for the length of a round trip.
            TCriticalSectionLocker Locker(Screen.m_Preview.m_CriticalSection);
            Request = Screen.m_Preview.m_TraceSettings;
        }
        const unsigned n = Request.m_szNSamples;
        std::vector<short> Samples(n);
        EXPECT_TRUE(Link().GetTrace(Request, Samples.data()));
        std::vector<float> Raw(n), Filtered(n);
        // The factor is 1/32767: a sample of 32767 becomes about 1.0, and one of -32768 falls just
        // beyond -1.0.
        for (unsigned i = 0; i < n; ++i)
            Raw[i] = Samples[i] * 3.0518509e-5f;
        const TFiltersSettings& F = Screen.m_Settings.GetFiltersSettings(Screen.m_Settings.m_Depth);
        // The on/off switch is passed in rather than tested here, and the steps below read
        // Filtered in both cases.
        DC_FIR_FilterTraceData(Raw.data(), Filtered.data(), n, F.m_bUseFIR, F.m_szFIR_High,
                               F.m_szFIR_Low);
        const TResampMap& Map = Screen.m_Preview.m_ResampMap;
        std::vector<float> Out(Map.GetNOut());
        Map.ResampleData(Filtered.data(), Out.data());
        TTimeGainFilter Gain;
        // The gain gets one factor for each output row of the map, the same length as Out, so that
        // the loop below can pair them by index.
        Gain.SetNAndZeroNewData(Map.GetNOut(), false);
        std::fill(Gain.GetDataPtr(), Gain.GetDataPtr() + Gain.GetN(), 1.0f);
        // The overall gain comes from the settings themselves, while the linear, exponential and
        // start values belong to the filter settings of the current depth.
        Gain.Generate(Map, Request.m_szFreqStep * SYS_CAL, F.m_iTG_MaxLinCoef, F.m_iTG_MaxExpCoef,
                      F.m_iTG_StartPoint, Screen.m_Settings.m_iTimeGainValue);
        float fLargest = 0;
        for (size_t i = 0; i < Out.size(); ++i)
        {
            // Clipping has to come before the search for the peak. With rows of 7.0 and 0.5 the
            // first is clipped to 1.0, the peak is 1.0, and the rows end as 0.8 and 0.4; without
            // the clip the second would shrink to about 0.06.
            Out[i] = ClipGainedSample(Out[i] * Gain[i]);
            fLargest = std::max(fLargest, std::fabs(Out[i]));
        }
        // A trace of zeros has to be reported here, as dividing by a zero peak below gives no
        // usable numbers. It is not an ASSERT because those need a function that returns void.
        EXPECT_GT(fLargest, 0.0f) << "the CU sent a trace";
        for (float& fValue : Out)
            fValue = fValue * 0.8f / fLargest;
        return Out;
    }

    // An empty view never matches a real expectation, because the sizes are compared first;
    // waiting for a match therefore also waits for the first trace. The tolerance is absolute,
    // against values of at most 0.8.
    static bool Matches(const std::vector<float>& Shown, const std::vector<float>& Expected)
    {
        if (Shown.size() != Expected.size())
            return false;
        for (size_t i = 0; i < Shown.size(); ++i)
            if (std::fabs(Shown[i] - Expected[i]) > 1e-5f)
                return false;
        return true;
    }

    // Steps handed to Do and Until beforehand are carried out during this call. It returns 0 when
    // the steps run out with the screen still up, otherwise the result the screen ended with.
    static int Run(TObservedFiltersScreen& Screen)
    {
        return Screen.m_Interface.Activate(Screen, nullptr);
    }
};

// ---------------------------------------------------------------------------
// Building and showing

TEST_F(FiltersSettingsScreen, ShowsTheValuesAndTheFIR_ControlsOnlyWhileTheFilterIsOn)
{
    for (const bool bUseFIR : {true, false})
    {
        SCOPED_TRACE(bUseFIR);
        TFiltersSettings& F = m_Settings.InternalGetFiltersSettings(m_Settings.m_Depth);
        F.m_bUseFIR = bUseFIR;
        F.m_szFIR_High = 30;
        F.m_iTG_MaxLinCoef = 1200;
        m_Settings.m_iTimeGainValue = 77;
        TObservedFiltersScreen Screen(m_Settings, PT_2D);
        std::string Antenna;
        // Visibility and the antenna text are read in a step, while the screen is up; the value
        // texts are read after the run.
        Screen.Do(
            [&]
            {
                for (const unsigned uID : {CONTROL_FIR_HIGH, CONTROL_FIR_HIGH_VALUE,
                                           CONTROL_FIR_LOW, CONTROL_FIR_LOW_VALUE})
                    EXPECT_EQ(bUseFIR, Screen.m_Interface[uID]->IsVisible()) << uID;
                Antenna = Text(Screen.m_Interface[CONTROL_ANTENNA_TEXT]->GetText());
            });
        EXPECT_EQ(0, Run(Screen));
        const auto TextOf = [&](unsigned uID) { return Text(Screen.m_Interface[uID]->GetText()); };
        EXPECT_EQ(bUseFIR ? "On" : "Off", TextOf(CONTROL_USE_FIR_VALUE));
        EXPECT_EQ("30 samples", TextOf(CONTROL_FIR_HIGH_VALUE));
        EXPECT_EQ("1200", TextOf(CONTROL_TG_LIN_VALUE));
        EXPECT_EQ("77", TextOf(CONTROL_TG_GAIN_VALUE));
        // Only the start of the text is fixed: a find result of 0 means that it begins with the
        // antenna name and the medium, whatever follows the bracket.
        EXPECT_EQ(0u, Antenna.find(Text(m_Settings.m_pAntenna->m_Name) + ", Medium ("));
    }
}

TEST_F(FiltersSettingsScreen, NoTracesPerSecondFailsTheConstruction)
{
    SetMaxTracesPerSecond("0");
    EXPECT_EQ("Verification failed: \"szMaxTracesPerSec > 0\".",
              ErrorOf([&] { TFiltersSettingsScreen Screen(m_Settings, PT_2D); }));
}

TEST_F(FiltersSettingsScreen, GainedValuesNearTheBoundsStayAsTheyAre)
{
    // The pairs enclose the tolerance around 1: an excess of 0.00005 passes unchanged, one of
    // 0.0002 is cut to exactly 1, and the same holds on the negative side.
    const struct
    {
        float fIn, fOut;
    } Cases[] = {{1.00005f, 1.00005f},   {1.0002f, 1.0f}, {-1.0002f, -1.0f},
                 {-1.00005f, -1.00005f}, {0.5f, 0.5f},    {7.0f, 1.0f}};
    for (const auto& Case : Cases)
        EXPECT_EQ(Case.fOut, ClipGainedSample(Case.fIn)) << Case.fIn;
}

// ---------------------------------------------------------------------------
// The live trace

// Without setting changes: between the first and the last trace request no
// more than one per period, give or take two; above 1000 a second only the
// worker's 20 ms pause limits them.
TEST_F(FiltersSettingsScreen, TheCU_IsAskedNoMoreOftenThanTheRateAllows)
{
    const size_t REQUESTS_WATCHED = 8;
    const struct
    {
        const char* pszRate;
        // In milliseconds: 1000 / 5 is 200 and 1000 / 40 is 25. For 2000 the quotient would be
        // 0.5, so the worker's pause sets the period instead.
        double dPeriod;
    } Cases[] = {{"5", 200.0}, {"40", 25.0}, {"2000", 20.0}};
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszRate);
        SetMaxTracesPerSecond(Case.pszRate);
        // The counts below are totals of the journal, so requests from the previous rate must be
        // gone first.
        Sim().Request("clear-journal");
        struct TSeen
        {
            steady_clock::time_point Time;
            size_t szCount;
        };
        // Written by the watcher alone and read only after the join, so it needs no lock. The two
        // values used by both threads while they run are atomic.
        std::vector<TSeen> Seen;
        std::atomic<size_t> szLatest(0);
        std::atomic<bool> bStop(false);
        std::thread Watcher(
            [&]
            {
                while (!bStop)
                {
                    const size_t szCount = TraceRequests(Sim().Journal());
                    // An entry is made only when the total has grown, so the first and last
                    // entries mark the first and last requests noticed.
                    if (szCount && (Seen.empty() || szCount > Seen.back().szCount))
                        Seen.push_back({steady_clock::now(), szCount});
                    szLatest = szCount;
                    std::this_thread::sleep_for(milliseconds(2));
                }
            });
        TObservedFiltersScreen Screen(m_Settings, PT_2D);
        Screen.Until([&] { return szLatest >= REQUESTS_WATCHED; });
        EXPECT_EQ(0, Run(Screen));
        // The worker stops before the watcher does. No fatal assertion may stand between the start
        // of the watcher and its join, since leaving the scope with a joinable std::thread
        // terminates the program.
        Screen.m_Preview.StopTraceThread();
        bStop = true;
        Watcher.join();
        ASSERT_FALSE(Seen.empty());
        const double dSpan =
            std::chrono::duration<double, std::milli>(Seen.back().Time - Seen.front().Time).count();
        // The one added counts the first request itself. Totals running from 1 to 8 make 8
        // requests; at 5 a second they span about 1400 ms, which allows 2 + 7 = 9.
        const size_t szRequests = Seen.back().szCount - Seen.front().szCount + 1;
        EXPECT_LE(static_cast<double>(szRequests), 2 + dSpan / Case.dPeriod) << dSpan;
        EXPECT_GE(Seen.back().szCount, REQUESTS_WATCHED);
    }
}

// The CU holds its answer while a setting changes: that trace is never
// shown, and the next request, at once, carries the new parameters.
TEST_F(FiltersSettingsScreen, ATraceFetchedWithOlderSettingsIsNeverShown)
{
    // One hold for each of the first two trace requests. Each needs its own release, or the worker
    // goes on waiting for the answer.
    Sim().Request("next 14 hold");
    Sim().Request("next 14 hold");
    TObservedFiltersScreen Screen(m_Settings, PT_2D);
    bool bShownTooEarly = false;
    Screen.Until([&] { return TraceRequests(Sim().Journal()) == 1; });
    Screen.Do(
        [&]
        {
            // The order matters: the new value is handed to the preview while the answer is still
            // held, and only then is the answer released, so it is certain to be out of date on
            // arrival.
            Screen.m_Settings.m_szStacksPow = 3;
            Screen.UpdateTraceSettings();
            Sim().Request("release 14");
        });
    Screen.Until(
        [&]
        {
            // Once set, the flag stays set, so a trace that appears for a single pass is still
            // caught.
            bShownTooEarly = bShownTooEarly || !Screen.Shown().empty();
            return TraceRequests(Sim().Journal()) == 2;
        });
    // The worker dropped or published the first trace before it sent the
    // second request; the screen shows what was published at its next idle
    // pass. Two passes more: nothing may come up while the second waits.
    unsigned uPasses = 0;
    Screen.Until(
        [&]
        {
            bShownTooEarly = bShownTooEarly || !Screen.Shown().empty();
            return ++uPasses == 2;
        });
    Screen.Do([&] { Sim().Request("release 14"); });
    Screen.Until([&] { return !Screen.Shown().empty(); });
    EXPECT_EQ(0, Run(Screen));
    EXPECT_FALSE(bShownTooEarly);
    std::vector<unsigned> Stacks;
    // The first parameter of command 2 is the stack setting sent to the CU: 0 for the first
    // request, 3 after the change.
    for (const TCuJournalEntry& Entry : Sim().Journal())
        if (Entry.wCode == 2)
            Stacks.push_back(Entry.P[0]);
    ASSERT_GE(Stacks.size(), 2u);
    EXPECT_EQ(0u, Stacks[0]);
    EXPECT_EQ(3u, Stacks[1]);
}

// Each change reaches the next trace shown: the band filter switched on and
// off, the overall time gain stepped.
TEST_F(FiltersSettingsScreen, TheTraceShownFollowsTheFilters)
{
    m_Settings.InternalGetFiltersSettings(m_Settings.m_Depth).m_bUseFIR = false;
    m_Settings.m_iTimeGainValue = 40;
    Sim().Request("radar object 0 0.5 0.4");
    TObservedFiltersScreen Screen(m_Settings, PT_2D);
    // The first change does nothing and gives the baseline. The last switches the filter off again
    // with the gain left at 120, so it is not a return to the baseline.
    const std::function<void()> Changes[] = {
        [] {},
        [&] { Screen.OnPush(Screen.m_Interface[CONTROL_USE_FIR]); },
        [&]
        {
            Screen.m_Settings.m_iTimeGainValue = 120;
            Screen.UpdateTraceSettings();
        },
        [&] { Screen.OnPush(Screen.m_Interface[CONTROL_USE_FIR]); },
    };
    std::vector<std::vector<float>> Expectations;
    for (const std::function<void()>& Change : Changes)
    {
        Screen.Do(
            [&, Change]
            {
                Change();
                // Worked out inside the step, after the change, because it reads the screen's
                // current settings. The Until that follows looks at the newest entry, which is
                // this one.
                Expectations.push_back(Expected(Screen));
            });
        Screen.Until([&] { return Matches(Screen.Shown(), Expectations.back()); });
    }
    EXPECT_EQ(0, Run(Screen));
    ASSERT_EQ(4u, Expectations.size());
    // If neighbouring expectations were equal, the wait above would be satisfied by the trace of
    // the previous settings and would prove nothing.
    EXPECT_FALSE(Matches(Expectations[0], Expectations[1])) << "the filter changes the trace";
    EXPECT_FALSE(Matches(Expectations[1], Expectations[2])) << "the gain changes the trace";
}

// ---------------------------------------------------------------------------
// Edits

TEST_F(FiltersSettingsScreen, TheGainStartMarkerFollowsItsEditAndLeavesWithTheFocus)
{
    m_Settings.InternalGetFiltersSettings(m_Settings.m_Depth).m_iTG_StartPoint = 30;
    TObservedFiltersScreen Screen(m_Settings, PT_2D);
    const TResampMap& Map = Screen.m_Preview.m_ResampMap;
    // A row of the view, not a sample number; -1 means that no row is marked.
    const auto Marker = [&] { return Screen.m_Preview.m_pTraceView->m_nHighlightRow; };
    Screen.Do([&] { EXPECT_EQ(-1, Marker()); });
    Screen.Do([&] { Screen.Focus(CONTROL_TG_START); });
    Screen.Do([&] { EXPECT_EQ(Map.GetCoord(30), Marker()); });
    Screen.Do(Key(SDLK_RETURN));
    Screen.Until([&] { return Screen.EditRuns(); });
    std::vector<int> Steps;
    for (int i = 0; i < 3; ++i)
    {
        // The key and the look at its effect are separate steps, so the screen can handle the
        // event in between.
        Screen.Do([] { PushKey(SDLK_RIGHT); });
        Screen.Do(
            [&]
            {
                Steps.push_back(Marker());
                EXPECT_TRUE(Screen.EditRuns());
            });
    }
    Screen.Do(Key(SDLK_RETURN));
    Screen.Until([&] { return !Screen.EditRuns(); });
    Screen.Do([&] { Screen.Focus(CONTROL_TG_GAIN); });
    Screen.Do([&] { EXPECT_EQ(-1, Marker()); });
    EXPECT_EQ(0, Run(Screen));
    // Three steps to the right from 30 give 31, 32 and 33, each turned into a row by the same map
    // the view uses.
    EXPECT_EQ((std::vector<int>{Map.GetCoord(31), Map.GetCoord(32), Map.GetCoord(33)}), Steps);
    EXPECT_EQ(33, Screen.m_Settings.GetFiltersSettings(m_Settings.m_Depth).m_iTG_StartPoint);
}

TEST_F(FiltersSettingsScreen, AcceptAndCancelLeaveTheOpenersCopyAlone)
{
    const struct
    {
        unsigned uButton;
        int iResult;
    } Cases[] = {{CONTROL_OK, 1}, {CONTROL_CANCEL, 2}};
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.iResult);
        const TSettings Before = m_Settings;
        TObservedFiltersScreen Screen(m_Settings, PT_2D);
        // The filter is toggled first so that the screen's copy really differs from the opener's;
        // otherwise the comparison below would hold trivially.
        Screen.Do([&] { Screen.OnPush(Screen.m_Interface[CONTROL_USE_FIR]); });
        Screen.Do([&] { Screen.Focus(Case.uButton); });
        Screen.Do(Key(SDLK_RETURN));
        // A condition that is never met keeps the steps from running out, so the run can only end
        // through the screen's own result.
        Screen.Until([] { return false; });
        EXPECT_EQ(Case.iResult, Run(Screen));
        EXPECT_TRUE(m_Settings == Before);
        // The copy keeps the change after Cancel too, so here only the result, 1 or 2, tells the
        // two endings apart.
        EXPECT_NE(m_Settings.GetFiltersSettings(m_Settings.m_Depth).m_bUseFIR,
                  Screen.m_Settings.GetFiltersSettings(m_Settings.m_Depth).m_bUseFIR);
    }
}

// ---------------------------------------------------------------------------
// Failures

// A lost link during an edit ends the edit first: the press goes no further,
// and the screen then ends with 6.
TEST_F(FiltersSettingsScreen, ALostLinkEndsARunningEditThenTheScreen)
{
    TObservedFiltersScreen Screen(m_Settings, PT_2D);
    Screen.Do([&] { Screen.Focus(CONTROL_TG_LIN); });
    Screen.Do(Key(SDLK_RETURN));
    Screen.Until([&] { return Screen.EditRuns(); });
    // Scripted only once the edit is running, so that the failure falls inside it and not before.
    Screen.Do([&] { Sim().Request("next 14 error 3"); });
    Screen.Until([] { return false; });
    EXPECT_EQ(6, Run(Screen));
    // The single push is the one that opened the edit. It returns only when the edit is over, and
    // its false answer shows that it was taken no further.
    ASSERT_EQ(1u, Screen.m_Pushes.size());
    EXPECT_EQ(CONTROL_TG_LIN, Screen.m_Pushes[0].uID);
    EXPECT_FALSE(Screen.m_Pushes[0].bAnswer);
    EXPECT_EQ(nullptr, TProjectTLS_Item::Get().m_pEditValueCallback);
    EXPECT_EQ(nullptr, Screen.m_Preview.m_hTraceThread);
}

TEST_F(FiltersSettingsScreen, ALostLinkOutsideAnEditEndsTheScreen)
{
    // Scripted before the screen exists, so the first trace request already fails and no key is
    // ever pushed.
    Sim().Request("next 14 error 3");
    TObservedFiltersScreen Screen(m_Settings, PT_2D);
    Screen.Until([] { return false; });
    EXPECT_EQ(6, Run(Screen));
    EXPECT_TRUE(Screen.m_Pushes.empty());
}

// The worker's error is shown; the screen stays usable.
TEST_F(FiltersSettingsScreen, AWorkerErrorIsShownAndTheScreenGoesOn)
{
    // An odd count fails the worker's check: 511 & 1 is 1. The value is changed in the antenna the
    // settings point to, before the screen is built.
    const_cast<TAntenna*>(m_Settings.m_pAntenna)->m_NSamples[m_Settings.m_Depth] = 511;
    TObservedFiltersScreen Screen(m_Settings, PT_2D);
    testing::internal::CaptureStdout();
    Screen.Until(
        [&]
        {
            // The cleared flag shows that the worker has taken up the settings, and the empty
            // journal that it sent no request for them. The flag is shared with the worker, hence
            // the lock.
            TCriticalSectionLocker Locker(Screen.m_Preview.m_CriticalSection);
            return TraceRequests(Sim().Journal()) == 0 && !Screen.m_Preview.m_bSettingsChanged;
        });
    // The worker ends on its error, which it has printed by then.
    Screen.Do([&] { Screen.m_Preview.StopTraceThread(); });
    Screen.Do([&] { Screen.Focus(CONTROL_CANCEL); });
    Screen.Do(Key(SDLK_RETURN));
    Screen.Until([] { return false; });
    EXPECT_EQ(2, Run(Screen));
    const std::string Shown = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos,
              Shown.find("Verification failed: \"!(Settings.m_szNSamples & 1)\"."))
        << Shown;
    // A failed check in the worker is not a link error; one of those would have ended the screen
    // with 6 instead of letting Cancel return 2.
    EXPECT_FALSE(Screen.m_Preview.HasCU_LinkError());
}

// Starting and stopping at once, again and again, never hangs; a stop with
// no worker, or a second one, does nothing.
TEST_F(FiltersSettingsScreen, StartAndStopInALoopNeverHang)
{
    TFiltersSettingsScreen Screen(m_Settings, PT_2D);
    TTracePreview& Preview = Screen.m_Preview;
    Preview.StopTraceThread();
    // The screen is never activated here; the test drives the preview directly and builds the map
    // itself before the first start.
    Preview.BuildFixedMap();
    for (int i = 0; i < 50; ++i)
    {
        Preview.Start();
        // Odd rounds suspend the requests before stopping and even rounds stop at once, so both
        // ways into the stop are run 25 times.
        if (i % 2)
            Preview.SuspendRequests();
        Preview.StopTraceThread();
        Preview.StopTraceThread();
        EXPECT_EQ(nullptr, Preview.m_hTraceThread);
    }
}
