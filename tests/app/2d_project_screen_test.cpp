// The measuring screens' recording machinery and the 2D view pipeline: the
// interval and position rules, the element callback fed with batches built
// here, the ring's admission rule, the loader over a stored profile against
// an independent filter and resampling, the markers, the small utilities, and
// whole recordings against the CU simulator through a test screen that
// carries the controls the machinery addresses.

#include "app/2d_project_screen.h"

#include "YRB_SDL/basic_controls.h"
#include "YRB_SDL/sdl_draw.h"
#include "YRB_YTL/critical_section.h"
#include "YRB_YTL/time_globals.h"
#include "app/custom_controls.h"
#include "app/data_buffer.h"
#include "app/ethernet.h"
#include "app/filters.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"

#include "support/box_answers.h"
#include "support/cu_link_fixture.h"
#include "support/filter_references.h"
#include "support/hang_limit.h"
#include "support/held_receiver.h"
#include "support/lossy_cable.h"
#include "support/meas_elements.h"
#include "support/measuring_bench.h"
#include "support/watched_run.h"
#include "support/ytl_text.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

using std::chrono::milliseconds;

// The factory configuration's default antenna at every depth range.
const unsigned SAMPLES = 512;
// Copies of the ring's layout that a test may pass by reference.
const unsigned RING_SLOTS = TDataBuffer::SLOTS;
const unsigned EM_SLOT_OFFSET = TDataBuffer::EM_OFFSET;

// A segment as "first-last", for comparisons.
std::string Seg(const TSegment<unsigned>& Segment)
{
    return std::to_string(Segment.m_First) + "-" + std::to_string(Segment.m_Last);
}

// The events waiting in SDL's queue.
int QueuedEvents()
{
    SDL_Event Events[16];
    return SDL_PeepEvents(Events, 16, SDL_PEEKEVENT, SDL_ALLEVENTS);
}

TDataBuffer& Ring()
{
    return g_ProjectDeviceGlobals.m_DataBuffer;
}

const YString& ResourceString(unsigned uID)
{
    return g_ProjectDeviceGlobals.m_Resources.GetString(uID);
}

// ---------------------------------------------------------------------------
// The test screen

// The 2D screen's machinery and pipeline on a layout of the controls it
// addresses: the view across the top, the buttons in a row below. A script
// of steps drives it: each runs on an idle pass, before the screen's own idle
// work, until it answers true.
class TTestMeasScreen : public T_2D_ProjectScreen
{
public:
    typedef std::function<bool()> TStep;

    struct TTick
    {
        unsigned m_uID;
        bool m_bRecording;
    };

    TTestMeasScreen() : T_2D_ProjectScreen(TMeasScreenTraits(), T2D_ScreenTraits())
    {
        const T_SDL_ResourceStorage& R = g_ProjectDeviceGlobals.m_Resources;
        TMeasViewSDL_Control::TDefinition View;
        View.m_ID = CONTROL_MEAS_VIEW;
        View.m_Rect = TRect<int>(0, 0, 640, 300);
        View.m_pNoDataImage = R.GetImage(IMAGE_MEAS_VIEW_NO_DATA);
        View.m_pLeftScrollImage = R.GetImage(IMAGE_MEAS_VIEW_SCROLL_LEFT);
        View.m_pRightScrollImage = R.GetImage(IMAGE_MEAS_VIEW_SCROLL_RIGHT);
        m_Interface.AddControl(View.CreateControl());
        TMessageSDL_Control::TDefinition Message;
        Message.m_ID = CONTROL_MEAS_MESSAGE;
        Message.m_bVisible = false;
        Message.m_pFont = R.GetFont(FONT_MESSAGE);
        m_Interface.AddControl(Message.CreateControl());
        const struct
        {
            unsigned m_uID;
            const char* m_pszText;
        } Buttons[] = {{CONTROL_MEAS_EXIT, "Exit"},       {CONTROL_START_STOP, ""},
                       {CONTROL_NEW_PROFILE, "New"},      {CONTROL_MARKER, "Marker"},
                       {CONTROL_MIGRATION, "Migration "}, {CONTROL_MIGRATION_VELOCITY, "v 100"}};
        int x = 0;
        for (const auto& Button : Buttons)
        {
            TButtonSDL_Control::TDefinition Definition;
            Definition.m_ID = Button.m_uID;
            Definition.m_Rect = TRect<int>(x, 320, x + 100, 360);
            Definition.m_Text = Button.m_pszText;
            Definition.m_pNormalFont = R.GetFont(FONT_BUTTON_SMALL);
            m_Interface.AddControl(Definition.CreateControl());
            x += 106;
        }
        BindControls();
        m_MigrationText = "Migration ";
    }

    ~TTestMeasScreen() override { StopMeasThread(); }

    // A new project of the settings, its files started, the view set up for
    // it and the ring empty.
    void NewRecording(const TProject::TSettings& Settings)
    {
        ASSERT_TRUE(m_Project.Create(Settings)) << Text(GetErrorText());
        SetupView();
        ASSERT_TRUE(m_Project.InitDataFiles()) << Text(GetErrorText());
        m_ViewCopy = TViewCopy();
    }

    void OnActivate() override
    {
        UpdateStartStopButton();
        m_Interface.m_Timers.Add(nullptr, FREE_SPACE_TIMER_ID, 2000);
    }

    void OnIdle() override
    {
        RunStep();
        if (!m_bHoldRun)
            T_2D_ProjectScreen::OnIdle();
    }

    void OnTimer(unsigned uID) override
    {
        m_Ticks.push_back({uID, IsRecording()});
        T_2D_ProjectScreen::OnTimer(uID);
    }

    bool ProcessTrace(long lTrace, long lInterval, int16_t* pSamples, const int16_t* pEM) override
    {
        m_Received.emplace_back(pSamples, pSamples + SAMPLES);
        return T_2D_ProjectScreen::ProcessTrace(lTrace, lInterval, pSamples, pEM);
    }

    // A load that throws, as an unexpected failure inside the idle
    // handler's work would.
    bool LoaderCallback(TSegment<unsigned> Range, unsigned uRows, bool bWithEM,
                        int iDirection) override
    {
        if (m_bThrowOnLoad)
            ThrowErrorText("The load threw.");
        return T_2D_ProjectScreen::LoaderCallback(Range, uRows, bWithEM, iDirection);
    }

    bool IsRecording() const
    {
        return m_hMeasThread && WaitForSingleObject(m_StopEvent, 0) != WAIT_OBJECT_0;
    }

    unsigned TraceCount()
    {
        TCriticalSectionLocker Locker(m_Lock);
        return m_Project.m_szNTraces;
    }

    bool ErrorFlags(bool bProject, bool bLink)
    {
        TCriticalSectionLocker Locker(m_Lock);
        return (m_bProjectError || !bProject) && (m_bLinkError || !bLink);
    }

    TButtonSDL_Control& Button(unsigned uID)
    {
        return *dynamic_cast<TButtonSDL_Control*>(m_Interface[uID]);
    }

    std::deque<TStep> m_Steps;
    // The screen's own idle work waits (errors are not yet reported).
    bool m_bHoldRun = false;
    bool m_bThrowOnLoad = false;
    std::vector<TTick> m_Ticks;
    // The samples of every trace the callback stored, in order (measurement
    // thread; read once the thread was joined).
    std::vector<std::vector<int16_t>> m_Received;

protected:
    void UpdateInterface() override
    {
        UpdateStartStopButton();
        UpdateMigrationInterface();
    }
    // The layout has no labels.
    void UpdateAntennaLabel() override {}
    void UpdateMemoryLabel() override {}

private:
    // A step may run the screen's idle handler itself (Stop does): the
    // steps do not run again inside it.
    void RunStep()
    {
        if (m_Steps.empty() || m_bInStep)
            return;
        m_bInStep = true;
        const bool bDone = m_Steps.front()();
        m_bInStep = false;
        const uint64_t qwNow = g_TimeGlobals.GetMSEC();
        if (m_qwStepStart == UINT64_MAX)
            m_qwStepStart = qwNow;
        if (bDone)
        {
            m_Steps.pop_front();
            m_qwStepStart = UINT64_MAX;
        }
        else if (qwNow - m_qwStepStart > HANG_LIMIT_MS)
        {
            ADD_FAILURE() << "a step waited too long";
            m_Steps.clear();
            m_Interface.Deactivate(-1);
        }
    }

    uint64_t m_qwStepStart = UINT64_MAX;
    bool m_bInStep = false;
};

// ---------------------------------------------------------------------------
// Fixtures

// The project disk's bench with the test screen. TBase is TOnBenchTest or
// one derived from it.
template <class TBase> class TMeasScreenTestBase : public TProjectDiskScreenTest<TBase>
{
protected:
    void SetUp() override
    {
        TProjectDiskScreenTest<TBase>::SetUp();
        if (testing::Test::HasFatalFailure())
            return;
        m_pMeas = std::make_unique<TTestMeasScreen>();
    }

    void TearDown() override
    {
        m_pMeas.reset();
        TProjectDiskScreenTest<TBase>::TearDown();
    }

    // A 2D project of the live settings in the mode; wheel mode takes 0.01 m
    // between traces, which the standard wheel makes 10 pulses.
    static TProject::TSettings Settings(TAcqMode Mode, bool bEM, const char* pszName = "2D_0001")
    {
        TSettings Live = g_ProjectDeviceGlobals.m_Settings;
        Live.m_AcqMode = Mode;
        Live.m_Units = UNITS_SI;
        Live.m_bSmall2D_LengthUnits = false;
        Live.m_dPointIntervals[UNITS_SI][false] = 0.01;
        Live.m_dTimeInterval = 0.02;
        Live.m_bMissedTracesMode = true;
        return TProject::TSettings(Live, pszName, PT_2D, 0.001, bEM, 0, 0);
    }

    TTestMeasScreen& Meas() { return *m_pMeas; }

    // Hands the batch to the element callback as the CU link would.
    bool Feed(const TBytes& Batch, long lInterval = 10)
    {
        T_CU_Link::TMeasElemEnum Enum(Batch.data(), Batch.size());
        ++Enum;
        return Meas().MeasCallback(Enum, lInterval);
    }

    // Trace t's samples: a pattern that differs from trace to trace.
    static std::vector<int16_t> Samples(unsigned uTrace)
    {
        std::vector<int16_t> Values(SAMPLES);
        for (unsigned i = 0; i < SAMPLES; ++i)
            Values[i] = static_cast<int16_t>(((uTrace * 37 + i * 101) % 2001) * 16 - 16000);
        return Values;
    }

    // The stored trace and its EM values, read back through a project
    // opened from the disk.
    static std::vector<std::vector<int16_t>> StoredTraces(const char* pszName,
                                                          std::vector<int16_t>* pEM = nullptr)
    {
        TProject Stored;
        EXPECT_TRUE(Stored.Open(pszName, g_ProjectDeviceGlobals.m_Settings, PT_2D))
            << Text(GetErrorText());
        std::vector<std::vector<int16_t>> Traces;
        for (unsigned t = 0; t < Stored.m_szNTraces && Stored.m_szNTraces != UINT_MAX; ++t)
        {
            std::vector<int16_t> Trace(SAMPLES);
            int16_t EM[TProject::EM_VALUES] = {};
            EXPECT_TRUE(Stored.LoadTraces(TSegment<unsigned>(t, t + 1), Trace.data(), EM));
            Traces.push_back(Trace);
            if (pEM)
                pEM->insert(pEM->end(), EM, EM + TProject::EM_VALUES);
        }
        return Traces;
    }

    std::unique_ptr<TTestMeasScreen> m_pMeas;
};

using MeasCallback = TMeasScreenTestBase<TOnBenchTest>;
using ViewPipeline = TMeasScreenTestBase<TOnBenchTest>;

} // namespace

// ---------------------------------------------------------------------------
// Rules without a project

TEST(MeasInterval, TimeTicksAndWheelPulses)
{
    TWheel Wheel;
    struct TCase
    {
        TAcqMode Mode;
        double dTimeInterval;
        double dPointInterval;
        bool bSmall;
        double dPulsesPerMeter;
        unsigned uInterval;
    } Cases[] = {
        {AM_TIME, 0.1, 0, false, 0, 102},      {AM_TIME, 0.01, 0, false, 0, 10},
        {AM_TIME, 60, 0, false, 0, 61440},     {AM_WHEEL, 0, 0.01, false, 1000, 10},
        {AM_WHEEL, 0, 1, true, 1000, 10},      {AM_WHEEL, 0, 0.02, false, -1024, 20},
        {AM_WHEEL, 0, 0.0001, false, 1000, 1},
    };
    for (const TCase& Case : Cases)
    {
        TProject::TSettings Settings;
        Settings.m_Units = UNITS_SI;
        Settings.m_AcqMode = Case.Mode;
        Settings.m_dTimeInterval = Case.dTimeInterval;
        Settings.m_bSmall2D_LengthUnits = Case.bSmall;
        Settings.m_dPointIntervals[UNITS_SI][Case.bSmall] = Case.dPointInterval;
        Wheel.m_dPulsesPerMeter = Case.dPulsesPerMeter;
        Settings.m_pWheel = &Wheel;
        EXPECT_EQ(Case.uInterval, GetMeasInterval(Settings, PT_2D))
            << Case.dTimeInterval << " s, " << Case.dPointInterval << " x " << Case.dPulsesPerMeter;
    }
}

class MeasUtilities : public TScreenTest<>
{
};

TEST_F(MeasUtilities, UpdateButtonTextReplacesTheLastNumber)
{
    const struct
    {
        const char* pszBefore;
        const char* pszNumber;
        const char* pszAfter;
    } Cases[] = {{"v = 100 m/us", "98.5", "v = 98.5 m/us"},
                 {"10 cm 20", "7", "10 cm 7"},
                 {"12 m", "3", "3 m"},
                 {"depth -1.5", "+2", "depth +2"},
                 // A point after the value is a number character, and so
                 // is a hyphen: the run ends with them.
                 {"Slices.", "12", "Slices12"},
                 {"3-D view", "2", "2D view"}};
    for (const auto& Case : Cases)
    {
        TButtonSDL_Control::TDefinition Definition;
        Definition.m_Text = Case.pszBefore;
        std::unique_ptr<T_SDL_Control> pButton(Definition.CreateControl());
        UpdateButtonText(pButton.get(), Case.pszNumber);
        EXPECT_EQ(std::string(Case.pszAfter), Text(pButton->GetText())) << Case.pszBefore;
    }
    for (const char* pszText : {"no digits", ""})
    {
        TButtonSDL_Control::TDefinition Definition;
        Definition.m_Text = pszText;
        std::unique_ptr<T_SDL_Control> pButton(Definition.CreateControl());
        EXPECT_EQ(ErrorOf([&] { UpdateButtonText(pButton.get(), "1"); }),
                  "Verification failed: \"\"Number not found\" && i != UINT_MAX\".")
            << pszText;
        EXPECT_EQ(Text(pButton->GetText()), pszText);
    }
}

TEST_F(MeasUtilities, ClearKnobEventQueueKeepsOnlyThePushAndItsRelease)
{
    struct TKey
    {
        SDLKey Key;
        Uint8 uType;
    };
    const TKey ReturnDown{SDLK_RETURN, SDL_KEYDOWN}, ReturnUp{SDLK_RETURN, SDL_KEYUP};
    const TKey Left{SDLK_LEFT, SDL_KEYDOWN}, Right{SDLK_RIGHT, SDL_KEYDOWN};
    const struct
    {
        const char* pszName;
        std::vector<TKey> Queue;
        std::vector<TKey> Kept;
    } Cases[] = {
        {"turns around a push", {Left, Left, ReturnDown, ReturnUp, Right}, {ReturnDown, ReturnUp}},
        {"a turn between press and release", {ReturnDown, Left, ReturnUp}, {ReturnDown}},
        {"two pushes", {ReturnDown, ReturnUp, ReturnDown, ReturnUp}, {ReturnDown, ReturnUp}},
        {"turns only", {Left, Right}, {}},
        {"nothing", {}, {}},
    };
    for (const auto& Case : Cases)
    {
        for (const TKey& Key : Case.Queue)
            PushKey(Key.Key, Key.uType);
        ClearKnobEventQueue();
        std::vector<TKey> Kept;
        SDL_Event Event;
        while (SDL_PollEvent(&Event))
            if (Event.type == SDL_KEYDOWN || Event.type == SDL_KEYUP)
                Kept.push_back({Event.key.keysym.sym, Event.type});
        ASSERT_EQ(Case.Kept.size(), Kept.size()) << Case.pszName;
        for (size_t i = 0; i < Kept.size(); ++i)
        {
            EXPECT_EQ(Case.Kept[i].Key, Kept[i].Key) << Case.pszName;
            EXPECT_EQ(Case.Kept[i].uType, Kept[i].uType) << Case.pszName;
        }
    }
}

// ---------------------------------------------------------------------------
// The element callback

// Missed traces are filled with zero traces a whole interval apart, in the
// project and in the ring, only with the mode on and never before the first
// trace.
TEST_F(MeasCallback, MissedTracesAreFilledWithZeroTraces)
{
    const struct
    {
        uint32_t dwNext;
        bool bMode;
        unsigned uFilled;
    } Cases[] = {{1040, true, 3}, {1045, true, 4}, {1010, true, 0},
                 {1000, true, 0}, {990, true, 0},  {1040, false, 0}};
    for (const auto& Case : Cases)
    {
        TProject::TSettings Settings = this->Settings(AM_TIME, false);
        Settings.m_bMissedTracesMode = Case.bMode;
        Meas().NewRecording(Settings);
        ASSERT_TRUE(Feed(TraceOf(1000, Samples(0))));
        EXPECT_EQ(1000, Meas().m_FirstTraceNumber);
        ASSERT_TRUE(Feed(TraceOf(Case.dwNext, Samples(1))));
        const unsigned uCount = 2 + Case.uFilled;
        ASSERT_EQ(uCount, Meas().m_Project.m_szNTraces) << Case.dwNext;
        EXPECT_EQ(Seg(TSegment<unsigned>(0, uCount)), Seg(Ring().m_Window)) << Case.dwNext;
        std::vector<int16_t> Trace(SAMPLES);
        for (unsigned t = 1; t + 1 < uCount; ++t)
        {
            ASSERT_TRUE(
                Meas().m_Project.LoadTraces(TSegment<unsigned>(t, t + 1), Trace.data(), nullptr));
            EXPECT_EQ(std::vector<int16_t>(SAMPLES), Trace) << Case.dwNext << ": trace " << t;
            EXPECT_EQ(0.0f, Ring().GetSlot(t)[0]) << Case.dwNext << ": trace " << t;
        }
        ASSERT_TRUE(Meas().m_Project.LoadTraces(TSegment<unsigned>(uCount - 1, uCount),
                                                Trace.data(), nullptr));
        EXPECT_EQ(Samples(1), Trace) << Case.dwNext;
    }
}

// With EM every trace needs its EM block in the same batch; without EM the
// blocks are ignored. A refused batch ends the run (the link-error path).
TEST_F(MeasCallback, TracesPairWithTheirEmBlocks)
{
    const struct
    {
        const char* pszName;
        bool bEM;
        TBytes Batch;
        bool bAccepted;
        unsigned uStored;
    } Cases[] = {
        {"trace, EM, trace, EM", true,
         Join({TraceOf(10, Samples(0)), EM({1, 2, 3, 4}), TraceOf(20, Samples(1)),
               EM({5, 6, 7, 8})}),
         true, 2},
        {"a trace without its EM block", true, TraceOf(10, Samples(0)), false, 0},
        {"an EM block first", true, Join({EM(), TraceOf(10, Samples(0)), EM()}), false, 0},
        {"two traces, one block", true,
         Join({TraceOf(10, Samples(0)), TraceOf(20, Samples(1)), EM()}), false, 0},
        {"a trace of another length", true,
         Join({TraceOf(10, std::vector<int16_t>(SAMPLES - 2)), EM()}), false, 0},
        {"EM blocks without EM", false,
         Join({EM(), TraceOf(10, Samples(0)), EM(), TraceOf(20, Samples(1))}), true, 2},
    };
    for (const auto& Case : Cases)
    {
        Meas().NewRecording(Settings(AM_TIME, Case.bEM));
        EXPECT_EQ(Case.bAccepted, Feed(Case.Batch)) << Case.pszName;
        EXPECT_EQ(Case.uStored, Meas().m_Project.m_szNTraces) << Case.pszName;
    }
    // The EM values of the stored pair, in the file and in the ring.
    Meas().NewRecording(Settings(AM_TIME, true));
    ASSERT_TRUE(Feed(Join({TraceOf(10, Samples(0)), EM({100, 200, 300, 32767})})));
    int16_t EM[TProject::EM_VALUES] = {};
    ASSERT_TRUE(Meas().m_Project.LoadTraces(TSegment<unsigned>(0, 1), nullptr, EM));
    EXPECT_EQ(std::vector<int16_t>({100, 200, 300, 32767}), std::vector<int16_t>(EM, EM + 4));
    EXPECT_EQ(SAMPLE_TO_FLOAT * 100, Ring().GetSlot(0)[EM_SLOT_OFFSET]);
    EXPECT_EQ(SAMPLE_TO_FLOAT * 32767, Ring().GetSlot(0)[EM_SLOT_OFFSET + 3]);
}

// Position elements set the cursor in traces and raise the data-changed flag,
// only once the project has a trace and only in their own mode; a battery
// element sets both battery values.
TEST_F(MeasCallback, PositionsAndBattery)
{
    const struct
    {
        const char* pszName;
        TAcqMode Mode;
        bool bReverse;
        TBytes Position;
        uint32_t dwCursor;
    } Cases[] = {
        {"time, four intervals on", AM_TIME, false, TimePosition(1040), 5},
        {"time, at the first trace", AM_TIME, false, TimePosition(1000), 1},
        {"wheel, four intervals on", AM_WHEEL, false, WheelPosition(1040), 5},
        {"wheel, back before the start", AM_WHEEL, false, WheelPosition(900), 0},
        {"reversed wheel, four intervals on", AM_WHEEL, true,
         WheelPosition(static_cast<uint32_t>(-1040)), 5},
    };
    TWheel Reverse = *g_ProjectDeviceGlobals.m_Settings.m_pWheel;
    Reverse.m_bIsReverse = true;
    for (const auto& Case : Cases)
    {
        TProject::TSettings Settings = this->Settings(Case.Mode, false);
        if (Case.bReverse)
            Settings.m_pWheel = &Reverse;
        Meas().NewRecording(Settings);
        Meas().m_WheelSign = Case.bReverse ? 1 : -1;
        Meas().m_CurPos = 77;
        // Before the first trace nothing moves.
        ASSERT_TRUE(Feed(Case.Position));
        EXPECT_EQ(77u, Meas().m_CurPos) << Case.pszName;
        EXPECT_FALSE(Meas().TakeDataChanged()) << Case.pszName;
        ASSERT_TRUE(Feed(TraceOf(1000, Samples(0))));
        EXPECT_FALSE(Meas().TakeDataChanged()) << Case.pszName;
        ASSERT_TRUE(Feed(Case.Position));
        EXPECT_EQ(Case.dwCursor, Meas().m_CurPos) << Case.pszName;
        EXPECT_TRUE(Meas().TakeDataChanged()) << Case.pszName;
        // The other mode's position is ignored.
        Meas().m_CurPos = 77;
        ASSERT_TRUE(Feed(Case.Mode == AM_TIME ? WheelPosition(1040) : TimePosition(1040)));
        EXPECT_EQ(77u, Meas().m_CurPos) << Case.pszName;
    }
    ASSERT_TRUE(Feed(Join({Element('@', Words({7})), Element('M', Words({402}))})));
    EXPECT_TRUE(Meas().TakeDataChanged());
    EXPECT_EQ(10.0, g_ProjectDeviceGlobals.m_dBatteryVoltages[0]);
    EXPECT_EQ(10.0, g_ProjectDeviceGlobals.m_dBatteryVoltages[1]);
}

// A new trace enters the ring only where it overwrites no trace on screen:
// with 2048 traces in the ring and the view at its oldest, the trace goes to
// the project alone; scrolled on by one, it enters.
TEST_F(MeasCallback, TheRingNeverOverwritesATraceOnScreen)
{
    Meas().NewRecording(Settings(AM_TIME, false));
    for (unsigned t = 0; t < RING_SLOTS; ++t)
        ASSERT_TRUE(Feed(TraceOf(t * 10, Samples(t))));
    ASSERT_EQ(Seg(TSegment<unsigned>(0, RING_SLOTS)), Seg(Ring().m_Window));
    Meas().m_ViewCopy.m_uOffset = 0;
    Meas().m_ViewCopy.m_uTotal = RING_SLOTS;
    Meas().m_ViewCopy.m_uDataWidth = 600;
    const float fOldest = Ring().GetSlot(0)[5];
    ASSERT_TRUE(Feed(TraceOf(RING_SLOTS * 10, Samples(1))));
    EXPECT_EQ(RING_SLOTS + 1, Meas().m_Project.m_szNTraces);
    EXPECT_EQ(Seg(TSegment<unsigned>(0, RING_SLOTS)), Seg(Ring().m_Window));
    EXPECT_EQ(fOldest, Ring().GetSlot(0)[5]);
    // The ring no longer ends with the project's newest trace: it stays.
    Meas().m_ViewCopy.m_uOffset = 1;
    ASSERT_TRUE(Feed(TraceOf(RING_SLOTS * 10 + 10, Samples(2))));
    EXPECT_EQ(Seg(TSegment<unsigned>(0, RING_SLOTS)), Seg(Ring().m_Window));

    // A fresh recording with the view one trace on from the ring's oldest.
    Meas().NewRecording(Settings(AM_TIME, false, "2D_0002"));
    for (unsigned t = 0; t < RING_SLOTS; ++t)
        ASSERT_TRUE(Feed(TraceOf(t * 10, Samples(t))));
    Meas().m_ViewCopy.m_uOffset = 1;
    Meas().m_ViewCopy.m_uTotal = RING_SLOTS;
    Meas().m_ViewCopy.m_uDataWidth = 600;
    ASSERT_TRUE(Feed(TraceOf(RING_SLOTS * 10, Samples(1))));
    EXPECT_EQ(Seg(TSegment<unsigned>(1, RING_SLOTS + 1)), Seg(Ring().m_Window));
}

// An exception that ends the measurement thread is shown and ends the run as
// a failed measurement: the link-error flag and the finished event, so a dead
// thread never looks like a running recording.
TEST_F(MeasCallback, AnExceptionInTheThreadEndsTheRunAsALinkError)
{
    Meas().NewRecording(Settings(AM_TIME, false));
    const TAntenna* pAntenna = Meas().m_Project.m_Settings.m_pAntenna;
    Meas().m_Project.m_Settings.m_pAntenna = nullptr;
    testing::internal::CaptureStdout();
    Meas().StartMeasThread();
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(Meas().m_FinishedEvent, HANG_LIMIT_MS));
    Meas().StopMeasThread();
    const std::string Printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, Printed.find("Project.m_Settings.m_pAntenna")) << Printed;
    EXPECT_TRUE(Meas().ErrorFlags(false, true));
    Meas().m_Project.m_Settings.m_pAntenna = pAntenna;
}

// The marker button's marker lies at the current position, in the project's
// list and file.
TEST_F(MeasCallback, MarkerAtTheCurrentPosition)
{
    Meas().NewRecording(Settings(AM_TIME, false));
    ASSERT_TRUE(
        Feed(Join({TraceOf(1000, Samples(0)), TraceOf(1010, Samples(1)), TimePosition(1010)})));
    ASSERT_EQ(2u, Meas().m_CurPos);
    Meas().SetMarkerAtCurrentPosition();
    const TArray<long, true>& Markers = Meas().m_Project.m_Settings.m_Markers;
    ASSERT_EQ(1u, Markers.GetN());
    EXPECT_EQ(2, Markers[0]);
    Meas().m_Project.SyncDataFile();
    const std::string Lines = FileText(Text(TProject::Get2D_MarkerFileName("2D_0001")));
    EXPECT_NE(std::string::npos, Lines.find("\n2\t")) << Lines;
}

// ---------------------------------------------------------------------------
// The view pipeline

// The loader over a stored profile fills the ring slots with what an
// independent band filter and resampling make of the stored traces.
TEST_F(ViewPipeline, LoaderMatchesAnIndependentFilterAndResampling)
{
    const unsigned TRACES = 300;
    TProject::TSettings Settings = this->Settings(AM_WHEEL, true);
    TFiltersSettings& Filters = Settings.InternalGetFiltersSettings(Settings.m_Depth);
    Filters.m_bUseFIR = true;
    Filters.m_szFIR_High = 20;
    Filters.m_szFIR_Low = 3;
    Meas().NewRecording(Settings);
    for (unsigned t = 0; t < TRACES; ++t)
        ASSERT_TRUE(Feed(Join({TraceOf(t * 10, Samples(t)), EM({t, 2, 3, 4})})));
    const unsigned uRows = Meas().GetDataRows();
    Meas().m_ResampMap.AllocateLinear(SAMPLES, uRows, false);
    Ring().m_Window = TSegment<unsigned>(0, 0);

    ASSERT_TRUE(Meas().LoaderCallback(TSegment<unsigned>(100, 140), uRows, true, 0));
    EXPECT_EQ(Seg(TSegment<unsigned>(100, 140)), Seg(Ring().m_Window));
    std::vector<float> Raw(SAMPLES), Filtered(SAMPLES), Expected(uRows);
    for (unsigned t = 100; t < 140; ++t)
    {
        const std::vector<int16_t> Stored = Samples(t);
        for (unsigned i = 0; i < SAMPLES; ++i)
            Raw[i] = Stored[i] * SAMPLE_TO_FLOAT;
        reference::BandFilter(Raw.data(), Filtered.data(), SAMPLES, 20, 3);
        reference::Resample(Filtered.data(), SAMPLES, Expected.data(), uRows);
        const float* pSlot = Ring().GetSlot(t);
        for (unsigned r = 0; r < uRows; ++r)
            ASSERT_NEAR(Expected[r], pSlot[r], 1e-4) << "trace " << t << ", row " << r;
        EXPECT_EQ(t * SAMPLE_TO_FLOAT, pSlot[EM_SLOT_OFFSET]) << "trace " << t;
    }

    // Scrolling widens the request to a ring's worth in its direction,
    // within the profile; a covered request reads nothing and keeps the
    // queued input.
    const struct
    {
        TSegment<unsigned> Request;
        int iDirection;
        TSegment<unsigned> Window;
    } Scrolls[] = {
        {{250, 290}, -1, {0, 290}}, {{100, 140}, +1, {100, TRACES}}, {{100, 140}, 0, {100, 140}}};
    for (const auto& Scroll : Scrolls)
    {
        Ring().m_Window = TSegment<unsigned>(0, 0);
        ASSERT_TRUE(Meas().LoaderCallback(Scroll.Request, uRows, false, Scroll.iDirection));
        EXPECT_EQ(Seg(Scroll.Window), Seg(Ring().m_Window)) << Scroll.iDirection;
    }
    PushKey(SDLK_LEFT);
    Meas().m_Project.Release();
    EXPECT_TRUE(Meas().LoaderCallback(TSegment<unsigned>(110, 130), uRows, false, 1));
    EXPECT_EQ(1, QueuedEvents());
    // A request beyond the ring must read, which fails now.
    EXPECT_FALSE(Meas().LoaderCallback(TSegment<unsigned>(150, 160), uRows, false, 1));
    SDL_Event Event;
    while (SDL_PollEvent(&Event))
    {
    }
}

// With migration every request loads whole, under the wait notice, which
// goes on every way out; the queued input is dropped.
TEST_F(ViewPipeline, MigrationLoadsTheWholeRequestUnderTheNotice)
{
    Meas().NewRecording(Settings(AM_WHEEL, false));
    for (unsigned t = 0; t < 200; ++t)
        ASSERT_TRUE(Feed(TraceOf(t * 10, Samples(t))));
    Meas().m_bMigration = true;
    Ring().m_Window = TSegment<unsigned>(0, 0);
    PushKey(SDLK_LEFT);
    const unsigned uRows = Meas().GetDataRows();
    ASSERT_TRUE(Meas().LoaderCallback(TSegment<unsigned>(20, 120), uRows, false, 1));
    EXPECT_EQ(Seg(TSegment<unsigned>(20, 120)), Seg(Ring().m_Window));
    EXPECT_EQ(0, QueuedEvents());
    EXPECT_EQ(Text(ResourceString(STRING_MIGRATION_WAIT)), Text(Meas().m_pMessage->GetText()));
    EXPECT_FALSE(Meas().m_pMessage->IsVisible());
    EXPECT_TRUE(Meas().m_bShowMarkers);
    Meas().m_Project.Release();
    EXPECT_FALSE(Meas().LoaderCallback(TSegment<unsigned>(20, 120), uRows, false, 1));
    EXPECT_FALSE(Meas().m_pMessage->IsVisible());
}

// The gain curve is made anew only when the time-gain value changed; a
// velocity edit that ends with another velocity rebuilds the depth scale.
TEST_F(ViewPipeline, GainCurveAndDepthScaleFollowTheirValues)
{
    Meas().NewRecording(Settings(AM_WHEEL, false));
    EXPECT_FALSE(Meas().UpdateTimeGainFilter());
    Meas().m_Project.m_Settings.m_iTimeGainValue += 10;
    EXPECT_TRUE(Meas().UpdateTimeGainFilter());
    EXPECT_FALSE(Meas().UpdateTimeGainFilter());

    const int iZero = Meas().m_ResampMap.m_ZeroIndex;
    Meas().VelocityEditEnded();
    EXPECT_EQ(iZero, Meas().m_ResampMap.m_ZeroIndex);
    Meas().m_Project.m_Settings.m_dVelocity *= 0.5;
    Meas().VelocityEditEnded();
    EXPECT_EQ(Meas().m_Project.m_Settings.m_dVelocity, Meas().m_dMapVelocity);
    EXPECT_EQ(Meas().m_ResampMap.m_ZeroIndex, Meas().m_pMeasView->m_ZeroRow);
}

// A marker is a green disc half-way down the air gap, clipped to the data
// area, its box put on the display; the redraw callback draws the markers
// the view shows.
TEST_F(ViewPipeline, MarkersSitInTheAirGapAndAreClipped)
{
    Meas().NewRecording(Settings(AM_WHEEL, false));
    TMeasViewSDL_Control& View = *Meas().m_pMeasView;
    View.m_szDataOffset = 100;
    const TRect<int> Data = View.GetDataRect();
    struct TUpdates
    {
        static void Note(const TRect<int>& Rect, void* pThis)
        {
            static_cast<TUpdates*>(pThis)->m_Rects.push_back(Rect);
        }
        std::vector<TRect<int>> m_Rects;
    } Updates;
    SetSDL_UpdateObserver(TUpdates::Note, &Updates);
    // The disc's rows are centred on its row; its columns run from five
    // left of its column to four right of it.
    const struct
    {
        const char* pszName;
        long lTrace;
        int iZeroRow;
        int iDepth;
        bool bSeen;
    } Cases[] = {
        {"zero row 30", 110, 30, 15, true},
        {"zero row 10", 110, 10, 7, true},
        {"partly left of the view", 97, 30, 15, true},
        {"wholly left of the view", 94, 30, 15, false},
    };
    for (const auto& Case : Cases)
    {
        FillSDL_Image(Display(), 0x000000, false);
        Updates.m_Rects.clear();
        DrawMeasViewMarker(View, Case.iZeroRow, Case.lTrace, MARKER_STYLE_2D);
        const int x = Data.left - 100 + static_cast<int>(Case.lTrace);
        const int y = Data.top + Case.iDepth;
        const TRect<int> Disc = BoundsOf(0x00FF00, WholeDisplay());
        if (Case.bSeen)
        {
            EXPECT_EQ(std::max(x - 5, Data.left), Disc.left) << Case.pszName;
            EXPECT_EQ(x + 5, Disc.right) << Case.pszName;
            EXPECT_TRUE(HasPixel(Disc.left, y, 0x00FF00)) << Case.pszName;
        }
        else
            EXPECT_EQ(0u, Area(Disc)) << Case.pszName;
        if (x >= Data.left)
        {
            EXPECT_EQ(y - 5, Disc.top) << Case.pszName;
            EXPECT_EQ(y + 6, Disc.bottom) << Case.pszName;
        }
        ASSERT_EQ(1u, Updates.m_Rects.size()) << Case.pszName;
        TRect<int> Update(x - 7, y - 7, x + 7, y + 7);
        Update &= Data;
        EXPECT_EQ(Update, Updates.m_Rects[0]) << Case.pszName;
    }
    SetSDL_UpdateObserver(nullptr, nullptr);

    FillSDL_Image(Display(), 0x000000, false);
    Meas().m_Project.m_Settings.m_Markers.Add(1) = 50;
    Meas().m_Project.m_Settings.m_Markers.Add(1) = 300;
    Meas().m_Project.m_Settings.m_Markers.Add(1) = 100 + Meas().GetDataWidth();
    View.m_szTotalData = 1000;
    EXPECT_TRUE(TMeasuringScreen::StaticRedrawCallback(&Meas()));
    const TRect<int> Drawn = BoundsOf(0x00FF00, WholeDisplay());
    EXPECT_EQ(Data.left + 200 - 5, Drawn.left);
    EXPECT_EQ(Data.left + 200 + 5, Drawn.right);
    View.m_szTotalData = TMeasViewSDL_Control::NONE;
}

// ---------------------------------------------------------------------------
// Recordings against the CU simulator

namespace
{

class MeasScreenOnBench : public TMeasScreenTestBase<TCuSimulatorTest>
{
protected:
    void SetUp() override
    {
        TMeasScreenTestBase<TCuSimulatorTest>::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ("", ErrorTextOf([] { Link().Allocate("eth0"); }));
        Sim().Request("set em-values 11 22 33 44");
        Sim().Request("radar object 0.3 0.5");
    }

    void TearDown() override
    {
        m_pMeas.reset();
        if (m_bTmpfs)
            TOnBenchTest::Run("command -p umount /mnt/hda1");
        TMeasScreenTestBase<TCuSimulatorTest>::TearDown();
    }

    // The steps in order, then the screen's run; its result.
    int RunScreen(const std::vector<TTestMeasScreen::TStep>& Steps)
    {
        for (const TTestMeasScreen::TStep& Step : Steps)
            Meas().m_Steps.push_back(Step);
        return RunWatched([this] { return Meas().m_Interface.Activate(Meas(), nullptr); });
    }

    TTestMeasScreen::TStep Start()
    {
        return [this]
        {
            Meas().Start();
            return true;
        };
    }

    TTestMeasScreen::TStep AwaitTraces(unsigned uCount)
    {
        return [this, uCount] { return Meas().TraceCount() >= uCount; };
    }

    // Until the timer has ticked so many times in all.
    TTestMeasScreen::TStep AwaitTicks(unsigned uID, size_t szCount)
    {
        return [this, uID, szCount]
        {
            const std::vector<TTestMeasScreen::TTick>& Ticks = Meas().m_Ticks;
            return static_cast<size_t>(std::count_if(Ticks.begin(), Ticks.end(),
                                                     [uID](const TTestMeasScreen::TTick& Tick)
                                                     { return Tick.m_uID == uID; })) >= szCount;
        };
    }

    // Once the flags are set, the key that closes the report's message box;
    // the screen's idle work goes on, which reports.
    // The report's box is answered once it is drawn: a key pushed when the
    // flags are set could go to the screen under it first.
    TTestMeasScreen::TStep AwaitReport(bool bProjectError)
    {
        m_pReportAnswers = std::make_unique<TBoxAnswers>(
            Text(ResourceString(STRING_ERROR_CAPTION)).c_str());
        return [this, bProjectError]
        {
            if (!Meas().ErrorFlags(bProjectError, true))
                return false;
            Meas().m_bHoldRun = false;
            return true;
        };
    }

    std::string HeaderFile() const { return Text(TProject::GetCommonHeadersFileName("2D_0001")); }

    unsigned long TracesSent() { return std::stoul(Sim().Request("get traces")); }

    // A profile recorded in time mode at the unit's fastest interval, its
    // view set up.
    void NewFastestRecording()
    {
        TProject::TSettings ProjectSettings = Settings(AM_TIME, false);
        ProjectSettings.m_dTimeInterval = TIME_INTERVAL_LIMITS.m_First;
        ASSERT_TRUE(Meas().m_Project.Create(ProjectSettings));
        Meas().SetupView();
    }

    // RunScreen with the steps, then the run stopped and the screen closed
    // once the run finished.
    int RunThenStop(std::vector<TTestMeasScreen::TStep> Steps)
    {
        Steps.insert(Steps.end(),
                     {Do([this] { Meas().Stop(); }), [this] { return Meas().m_bFinished; },
                      Do([this] { Meas().m_Interface.Deactivate(1); })});
        return RunScreen(Steps);
    }

    // Every trace the CU sent reached the project as the CU sent it (the
    // antenna stands still, so each is the same trace), and none was filled
    // in as missed. The project is released.
    void ExpectEveryTraceStoredAsSent()
    {
        const unsigned uCount = Meas().m_Project.m_szNTraces;
        EXPECT_EQ(TracesSent(), uCount);
        EXPECT_EQ(uCount, Meas().m_Received.size()) << "traces were filled in as missed";
        Meas().m_Project.Release();
        const std::vector<std::vector<int16_t>> Stored = StoredTraces("2D_0001");
        EXPECT_EQ(Meas().m_Received, Stored);
        ASSERT_FALSE(Stored.empty());
        EXPECT_NE(std::vector<int16_t>(SAMPLES), Stored[0]);
        for (size_t t = 0; t < Stored.size(); ++t)
            ASSERT_EQ(Stored[0], Stored[t]) << "trace " << t;
    }

    bool m_bTmpfs = false;
    std::unique_ptr<TBoxAnswers> m_pReportAnswers;
};

} // namespace

// A recording in time mode (with EM) and in wheel mode reaches the project
// complete and in order: every trace the CU sent, as the callback got it.
TEST_F(MeasScreenOnBench, RecordingReachesTheProjectCompleteAndInOrder)
{
    const struct
    {
        const char* pszName;
        TAcqMode Mode;
        bool bEM;
    } Cases[] = {{"time mode", AM_TIME, true}, {"wheel mode", AM_WHEEL, false}};
    for (const auto& Case : Cases)
    {
        m_pMeas = std::make_unique<TTestMeasScreen>();
        Meas().m_Received.clear();
        Sim().Request("wheel-speed 1000");
        ASSERT_TRUE(Meas().m_Project.Create(Settings(Case.Mode, Case.bEM)));
        Meas().SetupView();
        EXPECT_EQ(1, RunScreen({Start(), AwaitTraces(40), Do([this] { Meas().Stop(); }),
                                [this] { return Meas().m_bFinished; },
                                // A profile that holds traces is not started
                                // again: only a new profile is.
                                Start(), Do([this] { EXPECT_FALSE(Meas().HasMeasThread()); }),
                                Do([this] { Meas().m_Interface.Deactivate(1); })}))
            << Case.pszName;
        Sim().Request("wheel-speed 0");
        EXPECT_FALSE(Meas().m_Interface[CONTROL_START_STOP]->IsVisible()) << Case.pszName;
        EXPECT_TRUE(Meas().m_Interface[CONTROL_NEW_PROFILE]->IsVisible()) << Case.pszName;
        EXPECT_TRUE(Meas().m_Interface[CONTROL_MEAS_EXIT]->IsEnabled()) << Case.pszName;
        const unsigned uCount = Meas().m_Project.m_szNTraces;
        EXPECT_GE(uCount, 40u) << Case.pszName;
        // The finished view shows the end of the profile, without a cursor.
        const TMeasViewSDL_Control& View = *Meas().m_pMeasView;
        EXPECT_EQ(uCount, View.m_szTotalData) << Case.pszName;
        EXPECT_EQ(TMeasViewSDL_Control::NONE, View.m_szCurPos) << Case.pszName;
        EXPECT_EQ(uCount > Meas().GetDataWidth() ? uCount - Meas().GetDataWidth() : 0,
                  View.m_szDataOffset)
            << Case.pszName;
        EXPECT_EQ(TracesSent(), uCount) << Case.pszName;
        EXPECT_EQ(uCount, Meas().m_Received.size()) << Case.pszName;
        Meas().m_Project.Release();
        std::vector<int16_t> EM;
        const std::vector<std::vector<int16_t>> Stored = StoredTraces("2D_0001", &EM);
        EXPECT_EQ(Meas().m_Received, Stored) << Case.pszName;
        if (Case.bEM && !EM.empty())
        {
            EXPECT_EQ(std::vector<int16_t>({11, 22, 33, 44}),
                      std::vector<int16_t>(EM.begin(), EM.begin() + 4));
        }
        m_pMeas.reset();
    }
}

// The data-file flush runs every 2 s while recording and never otherwise; the
// free-space timer only while not recording. The project has EM, whose file
// the thread writes while the flush syncs it.
TEST_F(MeasScreenOnBench, FlushTimerRunsOnlyWhileRecording)
{
    ASSERT_TRUE(Meas().m_Project.Create(Settings(AM_TIME, true)));
    Meas().SetupView();
    testing::internal::CaptureStdout();
    EXPECT_EQ(1,
              RunScreen({AwaitTicks(FREE_SPACE_TIMER_ID, 1), Start(),
                         AwaitTicks(SYNC_GPR_DATA_TIMER_ID, 2), Do([this] { Meas().Stop(); }),
                         [this] { return Meas().m_bFinished; }, AwaitTicks(FREE_SPACE_TIMER_ID, 2),
                         Do([this] { Meas().m_Interface.Deactivate(1); })}));
    const std::string Printed = testing::internal::GetCapturedStdout();
    unsigned nFlushes = 0, nFreeSpace = 0;
    for (const TTestMeasScreen::TTick& Tick : Meas().m_Ticks)
    {
        if (Tick.m_uID == SYNC_GPR_DATA_TIMER_ID)
        {
            ++nFlushes;
            EXPECT_TRUE(Tick.m_bRecording);
        }
        else if (Tick.m_uID == FREE_SPACE_TIMER_ID)
        {
            ++nFreeSpace;
            EXPECT_FALSE(Tick.m_bRecording);
        }
    }
    EXPECT_GE(nFlushes, 2u);
    EXPECT_GE(nFreeSpace, 2u);
    size_t nLines = 0;
    for (size_t i = Printed.find("T_2D_ProjectScreen::OnTimer():SYNC_GPR_DATA_TIMER_ID\n");
         i != std::string::npos;
         i = Printed.find("T_2D_ProjectScreen::OnTimer():SYNC_GPR_DATA_TIMER_ID\n", i + 1))
        ++nLines;
    EXPECT_EQ(nFlushes, nLines);
}

// A lost CU ends the run through the link-error report: the screen closes
// with 6 and the headers are saved.
TEST_F(MeasScreenOnBench, LostCuReportsAndSavesTheHeaders)
{
    ASSERT_TRUE(Meas().m_Project.Create(Settings(AM_TIME, false)));
    Meas().SetupView();
    EXPECT_EQ(6, RunScreen({Start(), AwaitTraces(5),
                            Do(
                                [this]
                                {
                                    std::filesystem::remove(HeaderFile());
                                    Sim().Request("mute on");
                                }),
                            AwaitReport(false)}));
    Sim().Request("mute off");
    EXPECT_FALSE(Meas().HasMeasThread());
    EXPECT_TRUE(std::filesystem::exists(HeaderFile()));
}

// Trace processing that throws once while the CU streams ends the run as a
// failed one, reported with the exception's text: the CU got the stop, so
// the link never waits for room the CU fills. A command is answered, and
// the next recording stores every trace the CU sent.
TEST_F(MeasScreenOnBench, AnExceptionFromTraceProcessingLeavesTheLinkWhole)
{
    class TThrowingMeasScreen : public TTestMeasScreen
    {
    public:
        bool ProcessTrace(long lTrace, long lInterval, int16_t* pSamples,
                          const int16_t* pEM) override
        {
            if (m_Received.size() == 5 && !m_bThrown)
            {
                m_bThrown = true;
                ThrowErrorText("The trace threw.");
            }
            return TTestMeasScreen::ProcessTrace(lTrace, lInterval, pSamples, pEM);
        }

        // The measuring thread's.
        bool m_bThrown = false;
    };
    m_pMeas = std::make_unique<TThrowingMeasScreen>();
    TProject::TSettings Throwing = Settings(AM_TIME, false, "2D_0002");
    Throwing.m_dTimeInterval = TIME_INTERVAL_LIMITS.m_First;
    ASSERT_TRUE(Meas().m_Project.Create(Throwing));
    Meas().SetupView();
    EXPECT_EQ(6, RunScreen({Start(), AwaitReport(false)}));
    EXPECT_NE(std::string::npos, m_pReportAnswers->m_Texts.find("The trace threw."))
        << m_pReportAnswers->m_Texts;
    EXPECT_FALSE(IsMeasuring());
    // What the CU would have sent meanwhile overflows the data ring.
    const unsigned long ulRingTraces = ETH_DATA_RING_WORDS / SAMPLES + 20;
    ASSERT_TRUE(Eventually(
        [this, ulRingTraces]
        { return Sim().Request("get streaming") == "0" || TracesSent() > ulRingTraces; }));
    ASSERT_TRUE(Link().Beep());

    m_pMeas = std::make_unique<TTestMeasScreen>();
    NewFastestRecording();
    EXPECT_EQ(1, RunThenStop({Start(), AwaitTraces(20)}));
    ExpectEveryTraceStoredAsSent();
}

// A write that fails on a full disk is a project error, which wins over the
// link error it causes: the screen closes with 6, and the traces written
// before stay with a header, in the room they left for it, that counts them.
TEST_F(MeasScreenOnBench, FullDiskReportsTheProjectErrorFirst)
{
    m_bTmpfs = TOnBenchTest::Run("command -p mount -t tmpfs -o size=96k tmpfs /mnt/hda1") == 0;
    ASSERT_TRUE(m_bTmpfs);
    ASSERT_TRUE(Meas().m_Project.Create(Settings(AM_TIME, false)));
    Meas().SetupView();
    EXPECT_EQ(6, RunScreen({Start(), AwaitTraces(3),
                            Do(
                                [this]
                                {
                                    std::filesystem::remove(HeaderFile());
                                    Meas().m_bHoldRun = true;
                                }),
                            AwaitReport(true)}));
    const unsigned uCount = Meas().m_Project.m_szNTraces;
    EXPECT_GT(uCount, 3u);
    EXPECT_EQ(uCount * SAMPLES * sizeof(int16_t),
              std::filesystem::file_size(Text(TProject::Get2D_TraceFileName("2D_0001"))));
    TProject::THeaders Header;
    Header.Load(HeaderFile().c_str());
    EXPECT_EQ(int(uCount), Header.GetInt("LAST TRACE", "-1"));
}

// An exception out of the idle handler's work while a run records unwinds
// the screen without holding its lock: the measurement thread goes on
// storing traces, and the screen still joins it.
TEST_F(MeasScreenOnBench, AnExceptionWhileFollowingTheRunReleasesTheLock)
{
    ASSERT_TRUE(Meas().m_Project.Create(Settings(AM_TIME, false)));
    Meas().SetupView();
    Meas().m_Steps = {Start(), AwaitTraces(5), Do([this] { Meas().m_bThrowOnLoad = true; })};
    EXPECT_EQ("The load threw.",
              ErrorTextOf([this] { Meas().m_Interface.Activate(Meas(), nullptr); }));
    // The measuring thread still runs and takes the lock for moments of its
    // own: a lock left held is one no other thread ever gets.
    const bool bFree = Eventually(
        [this]
        {
            return std::async(std::launch::async,
                              [this]
                              {
                                  TCriticalSectionTryLocker Locker(Meas().m_Lock);
                                  return Locker.IsHeld();
                              })
                .get();
        });
    EXPECT_TRUE(bFree) << "the screen's lock stayed held";
    if (!bFree)
        Meas().m_Lock.Unlock();
    const unsigned uCount = Meas().TraceCount();
    EXPECT_TRUE(Eventually([this, uCount] { return Meas().TraceCount() > uCount; }));
    Meas().StopMeasThread();
    EXPECT_FALSE(Meas().HasMeasThread());
}

// The receiver held while the CU streams at the unit's fastest time
// interval, until it has sent a second's traces: the capture keeps what
// came meanwhile, so every trace the CU sent reaches the project as the CU
// sent it, and none is filled in as missed.
TEST_F(MeasScreenOnBench, AStalledReceiverLosesNoTrace)
{
    THeldReceiver Receiver;
    NewFastestRecording();
    unsigned long ulSentBefore = 0;
    EXPECT_EQ(1, RunThenStop({Start(), AwaitTraces(20), Do([&] { Receiver.Hold(); }),
                              [] { return THeldReceiver::IsHeld(); },
                              Do([&] { ulSentBefore = TracesSent(); }),
                              [&] { return TracesSent() >= ulSentBefore + 100; },
                              Do([&] { Receiver.Release(); }),
                              [&] { return Meas().TraceCount() >= ulSentBefore + 100; }}));
    ExpectEveryTraceStoredAsSent();
}

// A measuring thread held before it stores a trace, as a slow disk holds
// it, while the CU streams at the unit's fastest time interval: the link's
// data ring fills, and what the CU sends beyond it waits in the capture
// until the thread has made room. Every trace the CU sent reaches the
// project as the CU sent it, and none is filled in as missed.
TEST_F(MeasScreenOnBench, AHeldMeasuringThreadLosesNoTrace)
{
    class THeldMeasScreen : public TTestMeasScreen
    {
    public:
        ~THeldMeasScreen() override
        {
            m_bHold = false;
            StopMeasThread();
        }

        bool ProcessTrace(long lTrace, long lInterval, int16_t* pSamples,
                          const int16_t* pEM) override
        {
            while (m_bHold)
            {
                m_bHeld = true;
                std::this_thread::sleep_for(milliseconds(1));
            }
            return TTestMeasScreen::ProcessTrace(lTrace, lInterval, pSamples, pEM);
        }

        std::atomic<bool> m_bHold{false};
        std::atomic<bool> m_bHeld{false};
    };
    auto pHeld = std::make_unique<THeldMeasScreen>();
    THeldMeasScreen& Held = *pHeld;
    m_pMeas = std::move(pHeld);
    NewFastestRecording();
    // Full: not two traces' packets (samples, number, position) free.
    const unsigned uFull = ETH_DATA_RING_WORDS - 2 * (SAMPLES + 8);
    const auto RingWords = []
    {
        unsigned uBegin = 0, uEnd = 0;
        g_Ethernet.data_come(uBegin, uEnd);
        return DataRingWords(uBegin, uEnd);
    };
    unsigned long ulSentWhenFull = 0;
    EXPECT_EQ(1, RunThenStop({Start(), AwaitTraces(20), Do([&] { Held.m_bHold = true; }),
                              [&] { return Held.m_bHeld.load(); },
                              [&] { return RingWords() > uFull; },
                              Do([&] { ulSentWhenFull = TracesSent(); }),
                              [&] { return TracesSent() >= ulSentWhenFull + 20; },
                              Do([&] { Held.m_bHold = false; }),
                              [&] { return Meas().TraceCount() >= ulSentWhenFull + 20; }}));
    ExpectEveryTraceStoredAsSent();
}

// The view reads stored traces back from the file while the CU streams, as
// it does once a recording has outrun the trace ring: on every idle pass,
// and at every fifth trace between its copy off the link and its store.
// Each stored trace is the one the CU sent under its number.
TEST_F(MeasScreenOnBench, TheViewLoadingFromTheFileNeverChangesATraceBeingStored)
{
    static const unsigned LOADS_BETWEEN = 8;
    class TLoadingMeasScreen : public TTestMeasScreen
    {
    public:
        bool ProcessTrace(long lTrace, long lInterval, int16_t* pSamples,
                          const int16_t* pEM) override
        {
            m_Sent.emplace_back(lTrace, std::vector<int16_t>(pSamples, pSamples + SAMPLES));
            if (m_Sent.size() % 5 == 0 && m_nLoadsBetween < LOADS_BETWEEN)
                AwaitLoad();
            return TTestMeasScreen::ProcessTrace(lTrace, lInterval, pSamples, pEM);
        }

        // A step of the user-interface side: the load the thread waits for,
        // or one of its own; done once the thread had all its loads.
        bool ServeLoads()
        {
            LoadFromFile();
            if (m_bLoadAsked.exchange(false))
                ++m_nLoadsBetween;
            return m_nLoadsBetween >= LOADS_BETWEEN;
        }

        // The trace numbers and samples the callback got, in order
        // (measurement thread; read once the thread was joined).
        std::vector<std::pair<long, std::vector<int16_t>>> m_Sent;
        std::atomic<unsigned> m_nLoadsBetween{0};

    private:
        void AwaitLoad()
        {
            m_bLoadAsked = true;
            const auto End = HangDeadline();
            while (m_bLoadAsked && std::chrono::steady_clock::now() < End &&
                   WaitForSingleObject(m_AbortEvent, 1) != WAIT_OBJECT_0)
            {
            }
        }

        // The newest stored traces from the file into a ring that forgot
        // them, through the view's loader.
        void LoadFromFile()
        {
            TCriticalSectionLocker Locker(m_Lock);
            const unsigned uCount = m_Project.m_szNTraces;
            if (uCount == 0)
                return;
            Ring().m_Window = TSegment<unsigned>(0, 0);
            EXPECT_TRUE(LoaderCallback(TSegment<unsigned>(uCount > 8 ? uCount - 8 : 0, uCount),
                                       GetDataRows(), false, 0));
        }

        std::atomic<bool> m_bLoadAsked{false};
    };
    auto pLoading = std::make_unique<TLoadingMeasScreen>();
    TLoadingMeasScreen& Loading = *pLoading;
    m_pMeas = std::move(pLoading);
    Sim().Request("wheel-speed 1000");
    ASSERT_TRUE(Meas().m_Project.Create(Settings(AM_WHEEL, false)));
    Meas().SetupView();
    EXPECT_EQ(1, RunThenStop({Start(), [&] { return Loading.ServeLoads(); }}));
    Sim().Request("wheel-speed 0");
    EXPECT_EQ(LOADS_BETWEEN, Loading.m_nLoadsBetween.load());
    Meas().m_Project.Release();
    const std::vector<std::vector<int16_t>> Stored = StoredTraces("2D_0001");
    ASSERT_FALSE(Loading.m_Sent.empty());
    // Wheel mode numbers the traces by the pulses counted, 10 a trace.
    const long lFirst = Loading.m_Sent.front().first;
    for (const auto& [lNumber, Samples] : Loading.m_Sent)
    {
        const size_t t = static_cast<size_t>((lNumber - lFirst) / 10);
        ASSERT_LT(t, Stored.size()) << "trace " << lNumber;
        EXPECT_EQ(Samples, Stored[t]) << "trace " << lNumber;
    }
}

// A capture too small for a stall drops frames: the traces they carried are
// filled in as missed, and the recording's end names how many the link lost
// in a box under the error caption, and prints the same line.
TEST_F(MeasScreenOnBench, TracesTheCaptureDroppedAreReportedAtTheEnd)
{
    struct TSmallCapture
    {
        TSmallCapture()
        {
            Link().Release();
            g_iCaptureBufferBytes = 16 * 1024;
            EXPECT_EQ("", ErrorTextOf([] { Link().Allocate("eth0"); }));
        }
        ~TSmallCapture()
        {
            Link().Release();
            g_iCaptureBufferBytes = ETH_CAPTURE_BUFFER_BYTES;
        }
    } SmallCapture;
    THeldReceiver Receiver;
    NewFastestRecording();
    TBoxAnswers Answers(Text(ResourceString(STRING_ERROR_CAPTION)).c_str());
    unsigned long ulSentBefore = 0;
    testing::internal::CaptureStdout();
    const int iResult =
        RunThenStop({Start(), AwaitTraces(20), Do([&] { Receiver.Hold(); }),
                     [] { return THeldReceiver::IsHeld(); },
                     Do([&] { ulSentBefore = TracesSent(); }),
                     [&] { return TracesSent() >= ulSentBefore + 60; },
                     Do([&] { Receiver.Release(); }),
                     [&] { return Meas().TraceCount() >= ulSentBefore + 60; }});
    const std::string Printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(1, iResult);
    const unsigned long ulSent = TracesSent();
    ASSERT_LT(Meas().m_Received.size(), ulSent) << "the capture dropped nothing";
    EXPECT_EQ(ulSent, Meas().m_Project.m_szNTraces) << "the lost traces are filled in as missed";
    ExpectLostTracesReported(ulSent - Meas().m_Received.size(), Answers, Printed);
}

namespace
{

// The test screen at the CU's finest time interval, a trace every tick,
// finer than the unit's settings ever ask for.
class TFinestMeasScreen : public TTestMeasScreen
{
public:
    void FillMeasSettings(T_CU_Link::TMeasSettings& Settings) const override
    {
        TTestMeasScreen::FillMeasSettings(Settings);
        Settings.m_szInterval = 1;
    }
};

// Traces a run records while the cable loses frames, and after.
const unsigned long LOSSY_TRACES = 300;
const unsigned long CLEAN_TRACES = 60;

} // namespace

// Over each loss on the cable, a recording at the CU's finest interval,
// whose packets hold four traces in three frames, keeps a place for every
// trace the CU sent: the trace sent under its number, or a zero trace
// where the link lost it. The traces the link lost are those zero traces,
// and the run's end reports them. Traces lost at the run's edges have no
// place: those before the first trace move every trace, which the report
// says, and those after the last are counted from the stream's last
// position, or said to be lost when it was lost too.
TEST_F(MeasScreenOnBench, TracesLostOnTheCableAreZeroTracesAndCounted)
{
    for (const TCableLoss& Loss : CableLosses())
    {
        SCOPED_TRACE(Loss.m_pszName);
        EmptyDisk();
        TLossyCable Cable(Sim(), Loss);
        ASSERT_TRUE(Cable.IsReady());
        ReopenLink();
        m_pMeas = std::make_unique<TFinestMeasScreen>();
        ASSERT_TRUE(Meas().m_Project.Create(Settings(AM_TIME, false)));
        Meas().SetupView();
        TBoxAnswers Answers(Text(ResourceString(STRING_ERROR_CAPTION)).c_str());
        unsigned long ulClean = 0;
        testing::internal::CaptureStdout();
        const int iResult =
            RunThenStop({Do([&] { Cable.StartLosing(); }), Start(),
                         [&] { return TracesSent() >= LOSSY_TRACES && Cable.HasLostOrWaits(); },
                         Do(
                             [&]
                             {
                                 Cable.StopLosing();
                                 ulClean = TracesSent() + CLEAN_TRACES;
                             }),
                         [&] { return TracesSent() >= ulClean; }});
        const std::string Printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(1, iResult) << Printed << Answers.m_Texts;
        if (Cable.StrikesAtStop())
        {
            EXPECT_TRUE(Cable.HasLost()) << "the stop lost nothing";
        }
        Meas().m_Project.Release();
        const T_CU_Link::TLosses Expected =
            ExpectedLosses(Loss, StoredTraces("2D_0001"), TracesSent(), 1, true, true);
        if (Loss.m_Where == TCableLoss::AMID)
        {
            EXPECT_EQ(0u, Expected.m_ulAfterLast) << "a place for every trace sent";
            if (Cable.Loses())
            {
                EXPECT_GT(Expected.m_ulTraces, 0u) << "the recording lost nothing";
            }
        }
        EXPECT_EQ(Expected.m_ulTraces, Link().GetLostTraces());
        ExpectLossesReported(Expected, Answers, Printed);
        m_pMeas.reset();
    }
    ReopenLink();
}

// A run whose measuring thread ends on an exception names the traces the
// link lost before it, in a box under the error caption and printed, as a
// run that finished does: a trace's packet loses its last frame on the
// cable, and the trace after the gap throws.
TEST_F(MeasScreenOnBench, TracesLostBeforeAnExceptionAreReported)
{
    class TThrowingMeasScreen : public TTestMeasScreen
    {
    public:
        bool ProcessTrace(long lTrace, long lInterval, int16_t* pSamples,
                          const int16_t* pEM) override
        {
            if (m_bTraceSeen && lTrace - m_lLastTrace > lInterval)
                ThrowErrorText("The trace after the gap threw.");
            m_bTraceSeen = true;
            m_lLastTrace = lTrace;
            return TTestMeasScreen::ProcessTrace(lTrace, lInterval, pSamples, pEM);
        }

    private:
        bool m_bTraceSeen = false;
        long m_lLastTrace = 0;
    };
    m_pMeas = std::make_unique<TThrowingMeasScreen>();
    ASSERT_TRUE(Meas().m_Project.Create(Settings(AM_TIME, false)));
    Meas().SetupView();
    const TBoxAnswers Answers(Text(ResourceString(STRING_ERROR_CAPTION)).c_str());
    testing::internal::CaptureStdout();
    const int iResult = RunScreen({Start(), AwaitTraces(5),
                                   Do(
                                       [this]
                                       {
                                           Sim().Request("max-frame 200");
                                           Sim().Request("fault drop-last-frame");
                                       }),
                                   [] { return false; }});
    const std::string Printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(6, iResult);
    std::string Report = Text(ResourceString(STRING_TRACES_LOST));
    Report.replace(Report.find("[count]"), 7, "1");
    EXPECT_NE(std::string::npos, Answers.m_Texts.find("The trace after the gap threw."))
        << Answers.m_Texts;
    EXPECT_NE(std::string::npos, Answers.m_Texts.find(Report)) << Answers.m_Texts;
    EXPECT_NE(std::string::npos, Printed.find(Report + "\n")) << Printed;
}

// A stop the CU holds back: the button shows the stopping text, disabled,
// and the run is not finished; once the CU acknowledges, the next idle pass
// finalises it.
TEST_F(MeasScreenOnBench, HeldStopShowsStoppingUntilTheCuAcknowledges)
{
    ASSERT_TRUE(Meas().m_Project.Create(Settings(AM_TIME, false)));
    Meas().SetupView();
    Sim().Request("next 13 hold");
    IgnoreStopRepeats(Sim());
    const auto ExpectStopping = [this]
    {
        TButtonSDL_Control& Button = Meas().Button(CONTROL_START_STOP);
        EXPECT_EQ(Text(ResourceString(STRING_STOPPING)), Text(Button.GetText()));
        EXPECT_FALSE(Button.IsEnabled());
        EXPECT_TRUE(Button.IsVisible());
        EXPECT_FALSE(Meas().m_bFinished);
        EXPECT_TRUE(Meas().HasMeasThread());
    };
    EXPECT_EQ(1, RunScreen({Start(), AwaitTraces(5),
                            Do(
                                [this]
                                {
                                    EXPECT_EQ(Text(ResourceString(STRING_STOP)),
                                              Text(Meas().Button(CONTROL_START_STOP).GetText()));
                                    Meas().Stop();
                                }),
                            Do(ExpectStopping), [this] { return CommandCount(13) > 0; },
                            Do(ExpectStopping),
                            Do(
                                [this]
                                {
                                    std::filesystem::remove(HeaderFile());
                                    EXPECT_EQ("1", Sim().Request("release 13"));
                                }),
                            [this] { return Meas().m_bFinished; },
                            Do([this] { Meas().m_Interface.Deactivate(1); })}));
    EXPECT_FALSE(Meas().m_Interface[CONTROL_START_STOP]->IsVisible());
    EXPECT_TRUE(Meas().m_Interface[CONTROL_NEW_PROFILE]->IsVisible());
    EXPECT_TRUE(std::filesystem::exists(HeaderFile()));
}
