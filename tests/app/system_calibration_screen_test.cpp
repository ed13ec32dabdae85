// The system calibration screen on the bench, from the English interface
// file against the CU simulator: the keys are pushed events and what the CU
// was asked is read from the simulator's journal.

#include "app/system_calibration_screen.h"

#include "YRB_SDL/sdl_tls_item.h"
#include "app/common.h"
#include "app/custom_controls.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"

#include "support/cu_link_fixture.h"
#include "support/live_trace_fixture.h"
#include "support/observed_screen.h"
#include "support/ytl_text.h"

#include <chrono>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{

using std::chrono::milliseconds;
using std::chrono::steady_clock;

const unsigned short SET_SYS_CAL_CODE = 38;
const unsigned short WINDOW_CODE = 3;
const unsigned short SINGLE_TRACE_CODE = 14;

class TObservedCalibrationScreen : public TObservedScreen<TSystemCalibrationScreen>
{
public:
    explicit TObservedCalibrationScreen(const TSettings& Settings)
        : TObservedScreen<TSystemCalibrationScreen>(Settings)
    {
    }

    // The focus on a button and a push on it.
    void Press(unsigned uID)
    {
        Do([this, uID] { m_Interface.SetFocus(m_Interface.GetControl(uID), true); });
        Do([] { PushKeys({SDLK_RETURN}); });
    }
    bool MessageShows() const { return m_Preview.m_pMessage->IsVisible(); }
    std::string TextOf(unsigned uID) { return Text(m_Interface[uID]->GetText()); }
};

} // namespace

class SystemCalibrationScreen : public TAirSignalSearchTest
{
protected:
    static TAntenna& EditableAntenna() { return const_cast<TAntenna&>(*Antenna()); }

    // The air signal the search must find for the simulator's pulse.
    static int ExpectedAirSignal()
    {
        int iPosition = -1;
        EXPECT_TRUE(Link().FindSignal(Slope(), Live().m_SignalSearchMode, iPosition));
        return iPosition;
    }

    // The air-signal search from its button: the instruction, a push, the
    // search.
    static void Search(TObservedCalibrationScreen& Screen)
    {
        Screen.Press(CONTROL_CAL_AIR_SIGNAL);
        Screen.Until([&] { return Screen.MessageShows(); });
        Screen.Do([] { PushKeys({SDLK_RETURN}); });
        Screen.Until([&] { return !Screen.MessageShows(); });
    }

    static int Run(TObservedCalibrationScreen& Screen)
    {
        return Screen.m_Interface.Activate(Screen, nullptr);
    }

    // Whether the CU was asked for a trace whose window starts there.
    bool WindowAsked(unsigned uWindow)
    {
        for (const TCuJournalEntry& Entry : Sim().Journal())
            if (Entry.wCode == WINDOW_CODE && Entry.P[0] == uWindow)
                return true;
        return false;
    }

    std::vector<double> SentSysCals()
    {
        std::vector<double> Values;
        for (const TCuJournalEntry& Entry : Sim().Journal())
            if (Entry.wCode == SET_SYS_CAL_CODE)
            {
                // The double's bytes lowest first, as p1's and p2's bytes
                // lie on the wire (each parameter big-endian).
                unsigned char Bytes[8];
                for (unsigned i = 0; i < 8; ++i)
                    Bytes[i] = static_cast<unsigned char>(Entry.P[i / 4] >> (8 * (3 - i % 4)));
                uint64_t qwBits = 0;
                for (unsigned i = 8; i-- > 0;)
                    qwBits = (qwBits << 8) | Bytes[i];
                double dValue = 0;
                memcpy(&dValue, &qwBits, sizeof dValue);
                Values.push_back(dValue);
            }
        return Values;
    }
};

// Markers A 100 and B 200 over 0.5 m at one frequency step give 1/30000.
TEST_F(SystemCalibrationScreen, ComputeShowsTheWorkedExample)
{
    EditableAntenna().m_FreqSteps[Live().m_Depth] = 1;
    TObservedCalibrationScreen Screen(Live());
    Screen.Do([&] { EXPECT_EQ("100", Screen.TextOf(CONTROL_MARKER_1)); });
    Screen.Press(CONTROL_CAL_COMPUTE);
    Screen.Until([&] { return Screen.TextOf(CONTROL_CAL_SYS_CAL_VALUE) != "0.0005000000"; });
    EXPECT_EQ(0, Run(Screen));
    EXPECT_EQ("0.0000333333", Screen.TextOf(CONTROL_CAL_SYS_CAL_VALUE));
    EXPECT_EQ("30000.00MHz (1)", Screen.TextOf(CONTROL_CAL_FREQ_STEPS_VALUE));
    EXPECT_EQ("200", Screen.TextOf(CONTROL_MARKER_2));
    EXPECT_EQ("0.50 m", Screen.TextOf(CONTROL_CAL_DISTANCE_VALUE));
    EXPECT_TRUE(SentSysCals().empty()) << "computing sends nothing";
}

// A calibration of 0 gives no frequency: a dash stands in for it, not
// "inf".
TEST_F(SystemCalibrationScreen, AZeroCalibrationShowsNoFrequency)
{
    EditableAntenna().m_FreqSteps[Live().m_Depth] = 1;
    {
        TCriticalSectionLocker Locker(Link().m_StateLock);
        Link().m_dSysCal = 0;
    }
    TObservedCalibrationScreen Screen(Live());
    Screen.Do([&] { EXPECT_EQ("-MHz (1)", Screen.TextOf(CONTROL_CAL_FREQ_STEPS_VALUE)); });
    EXPECT_EQ(0, Run(Screen));
}

// Without an air signal OK refuses: the notice, then the focus on the
// search; nothing is sent or stored.
TEST_F(SystemCalibrationScreen, OK_WithoutAnAirSignalPointsToTheSearch)
{
    const TSettings Before = Live();
    TObservedCalibrationScreen Screen(Live());
    std::string Shown;
    Screen.Press(CONTROL_OK);
    Screen.Until([&] { return Screen.MessageShows(); });
    Screen.Do([&] { Shown = Text(Screen.m_Preview.m_pMessage->GetText()); });
    Screen.Do([] { PushKeys({SDLK_RETURN}); });
    Screen.Until([&] { return !Screen.MessageShows(); });
    Screen.Do(
        [&]
        { EXPECT_EQ(CONTROL_CAL_AIR_SIGNAL, (*Screen.m_Interface.m_FocusedControl)->GetID()); });
    EXPECT_EQ(0, Run(Screen));
    EXPECT_EQ(Text(Globals().m_Resources.GetString(STRING_CAL_NO_AIR_SIGNAL)), Shown);
    EXPECT_TRUE(SentSysCals().empty());
    EXPECT_TRUE(Live() == Before);
    EXPECT_FALSE(std::filesystem::exists(SAVED_SETTINGS));
}

// The search stores what the CU finds, with ground sample 25, in the copy
// and, since the live settings knew none, there too, saved at once; OK then
// sends the value, stores the antenna's values and ends with 1.
TEST_F(SystemCalibrationScreen, TheSearchThenOK_CalibratesAndSaves)
{
    const int iExpected = ExpectedAirSignal();
    EXPECT_NEAR(65535 - AIR_TIME, iExpected, 2);
    Sim().Request("clear-journal");
    TObservedCalibrationScreen Screen(Live());
    Search(Screen);
    Screen.Do(
        [&]
        {
            EXPECT_EQ(iExpected, Screen.m_Settings.GetAirSigPos(Antenna(), Slope()));
            EXPECT_EQ(25, Screen.m_Settings.GetZSample(Antenna(), Live().m_Depth));
            EXPECT_EQ(iExpected, Live().GetAirSigPos(Antenna(), Slope()));
            EXPECT_EQ(25, Live().GetZSample(Antenna(), Live().m_Depth));
            EXPECT_TRUE(std::filesystem::exists(SAVED_SETTINGS));
            std::filesystem::remove_all(SAVED_SETTINGS);
        });
    Screen.Press(CONTROL_OK);
    Screen.Until([] { return false; });
    EXPECT_EQ(1, Run(Screen));
    const unsigned uFreqSteps = Antenna()->m_FreqSteps[Live().m_Depth];
    const double dExpected = 1.0 / (100 * 300.0 * uFreqSteps);
    ASSERT_EQ(1u, SentSysCals().size());
    EXPECT_NEAR(dExpected, SentSysCals()[0], 1e-15);
    EXPECT_NEAR(dExpected, GetCU_SysCal(PT_2D), 1e-15);
    EXPECT_TRUE(Live() == Screen.m_Settings);
    EXPECT_TRUE(std::filesystem::exists(SAVED_SETTINGS));
    EXPECT_EQ(nullptr, Screen.m_Preview.m_hTraceThread);
}

// A CU that refuses the value keeps its old one: the lost-link notice, 6,
// and nothing of the calibration stored.
TEST_F(SystemCalibrationScreen, ARefusedValueIsReportedAndNothingStored)
{
    TObservedCalibrationScreen Screen(Live());
    Search(Screen);
    Screen.Do(
        [&]
        {
            std::filesystem::remove_all(SAVED_SETTINGS);
            EditableAntenna().m_FreqSteps[Live().m_Depth] = 3;
            Sim().Request("next 38 error 3");
        });
    Screen.Press(CONTROL_CAL_FREQ_STEPS);
    Screen.Do([] { PushKeys({SDLK_RIGHT}); });
    Screen.Do([] { PushKeys({SDLK_RETURN}); });
    Screen.Press(CONTROL_OK);
    // The notice of the lost link is a message box of its own.
    Screen.Do([] { PushKeys({SDLK_RETURN}); });
    Screen.Until([] { return false; });
    const TSettings Before = Live();
    EXPECT_EQ(6, Run(Screen));
    EXPECT_EQ(3u, Antenna()->m_FreqSteps[Live().m_Depth]);
    EXPECT_NEAR(SYS_CAL, GetCU_SysCal(PT_2D), 1e-12);
    EXPECT_FALSE(std::filesystem::exists(SAVED_SETTINGS));
    EXPECT_EQ(nullptr, Screen.m_Preview.m_hTraceThread);
}

// Fewer samples than the view has rows shrink it; more give it back.
TEST_F(SystemCalibrationScreen, TheViewShrinksAndGrowsWithTheSampleEditor)
{
    // Odd: the editor starts at the next even count.
    EditableAntenna().m_NSamples[Live().m_Depth] = 449;
    TObservedCalibrationScreen Screen(Live());
    const TRect<int> Full = Screen.m_Preview.m_pTraceView->GetRect();
    const unsigned uRows = Screen.m_Preview.m_szTraceViewRows;
    ASSERT_EQ(444u, uRows) << "the layout's view";
    std::vector<int> Bottoms;
    const auto Note = [&] { Bottoms.push_back(Screen.m_Preview.m_pTraceView->GetRect().bottom); };
    Screen.Press(CONTROL_CAL_SAMPLES);
    Screen.Do([&] { EXPECT_EQ("450", Screen.TextOf(CONTROL_CAL_SAMPLES_VALUE)); });
    for (const SDLKey Key : {SDLK_LEFT, SDLK_LEFT, SDLK_LEFT, SDLK_LEFT, SDLK_RIGHT})
    {
        Screen.Do([Key] { PushKeys({Key}); });
        Screen.Do(Note);
    }
    Screen.Do([] { PushKeys({SDLK_RETURN}); });
    Screen.Do(Note);
    EXPECT_EQ(0, Run(Screen));
    EXPECT_EQ((std::vector<int>{Full.bottom, Full.bottom, Full.bottom, Full.bottom - 2, Full.bottom,
                                Full.bottom}),
              Bottoms);
    EXPECT_EQ(444u, Screen.m_Preview.m_TraceSettings.m_szNSamples);
}

// Leaving: edits that never reach the settings leave without a question;
// with a changed copy the question comes, and Yes saves and gives 3.
TEST_F(SystemCalibrationScreen, BackAsksOnlyAfterTheSettingsChanged)
{
    {
        TObservedCalibrationScreen Screen(Live());
        Screen.Press(CONTROL_CAL_STACKS);
        Screen.Do([] { PushKeys({SDLK_RIGHT}); });
        Screen.Do([] { PushKeys({SDLK_RETURN}); });
        Screen.Press(CONTROL_CANCEL);
        Screen.Until([] { return false; });
        EXPECT_EQ(2, Run(Screen));
        EXPECT_FALSE(std::filesystem::exists(SAVED_SETTINGS));
    }
    // Opened on a copy that differs from the live settings (the signal
    // parameters a search changes are not compared).
    TSettings Copy = Live();
    ++Copy.m_szStacksPow;
    TObservedCalibrationScreen Screen(Copy);
    Search(Screen);
    Screen.Press(CONTROL_CANCEL);
    // Yes has the focus.
    Screen.Do([] { PushKeys({SDLK_RETURN}); });
    Screen.Until([] { return false; });
    EXPECT_EQ(3, Run(Screen));
    EXPECT_EQ(Copy.m_szStacksPow, Live().m_szStacksPow);
    EXPECT_EQ(Screen.m_Settings.GetAirSigPos(Antenna(), Slope()),
              Live().GetAirSigPos(Antenna(), Slope()));
    EXPECT_TRUE(std::filesystem::exists(SAVED_SETTINGS));
}

// The signal position moves the live trace's window by 100 a turn, 1000
// with the push key held, within 0 to 65535. Without an air signal the
// worker fetches nothing until the first step gives it a position; the
// position is never stored.
TEST_F(SystemCalibrationScreen, TheSignalPositionEditorMovesTheLiveTraceOnly)
{
    const TSettings Before = Live();
    const unsigned uSpan =
        Antenna()->m_NSamples[Live().m_Depth] * Antenna()->m_FreqSteps[Live().m_Depth];
    ASSERT_LT(uSpan, 20000u) << "the stepped windows lie beyond the earliest one";
    TObservedCalibrationScreen Screen(Live());
    Screen.Do([&] { EXPECT_EQ(0u, CommandCount(SINGLE_TRACE_CODE)) << "no signal position"; });
    Screen.Press(CONTROL_CAL_SIGNAL_POS);
    // A turn down at the lower end leaves 0: the earliest window the samples
    // allow.
    Screen.Do([] { PushKeys({SDLK_LEFT}); });
    Screen.Until([&] { return WindowAsked(uSpan - 1); });
    const struct
    {
        std::vector<SDLKey> Keys;
        unsigned uWindow;
    } Steps[] = {
        {std::vector<SDLKey>(20, SDLK_UP), 20000},
        {std::vector<SDLKey>(3, SDLK_RIGHT), 20300},
        {std::vector<SDLKey>(50, SDLK_UP), 65535},
        {{SDLK_RIGHT, SDLK_LEFT}, 65435},
    };
    for (const auto& Step : Steps)
    {
        Screen.Do([Keys = Step.Keys] { PushKeys(Keys); });
        Screen.Until([&, uWindow = Step.uWindow] { return WindowAsked(uWindow); });
    }
    Screen.Do([] { PushKeys({SDLK_RETURN}); });
    Screen.Press(CONTROL_CANCEL);
    Screen.Until([] { return false; });
    EXPECT_EQ(2, Run(Screen)) << "left without a question";
    EXPECT_TRUE(Live() == Before);
    EXPECT_LT(Live().GetAirSigPos(Antenna(), Slope()), 0);
    EXPECT_FALSE(std::filesystem::exists(SAVED_SETTINGS));
}

// Marker B stays from A + 1 to the view's rows, marker A at most B - 2, and
// at 0 while B is below 2. Steps of 10, with the push key held.
TEST_F(SystemCalibrationScreen, TheMarkersKeepTheirLimits)
{
    TObservedCalibrationScreen Screen(Live());
    const unsigned uRows = Screen.m_Preview.m_pTraceView->GetRows();
    ASSERT_EQ(444u, uRows) << "the layout's view, fewer rows than samples";
    const struct
    {
        unsigned uButton;
        std::vector<SDLKey> Keys;
        unsigned uMarker1;
        unsigned uMarker2;
    } Edits[] = {
        {CONTROL_CAL_MARKER_2, std::vector<SDLKey>(20, SDLK_DOWN), 100, 101},
        {CONTROL_CAL_MARKER_1, std::vector<SDLKey>(20, SDLK_UP), 99, 101},
        {CONTROL_CAL_MARKER_2, std::vector<SDLKey>(40, SDLK_UP), 99, uRows},
        {CONTROL_CAL_MARKER_1, std::vector<SDLKey>(20, SDLK_DOWN), 0, uRows},
        {CONTROL_CAL_MARKER_2, std::vector<SDLKey>(50, SDLK_DOWN), 0, 1},
        {CONTROL_CAL_MARKER_1, std::vector<SDLKey>(5, SDLK_UP), 0, 1},
    };
    for (const auto& Edit : Edits)
    {
        Screen.Press(Edit.uButton);
        Screen.Do([Keys = Edit.Keys] { PushKeys(Keys); });
        Screen.Do([] { PushKeys({SDLK_RETURN}); });
        Screen.Until(KeysHandled);
        Screen.Do(
            [&Screen, &Edit]
            {
                EXPECT_EQ(Edit.uMarker1, Screen.m_Preview.m_szMarker1);
                EXPECT_EQ(Edit.uMarker2, Screen.m_Preview.m_szMarker2);
                EXPECT_EQ(std::to_string(Edit.uMarker1), Screen.TextOf(CONTROL_MARKER_1));
                EXPECT_EQ(std::to_string(Edit.uMarker2), Screen.TextOf(CONTROL_MARKER_2));
            });
    }
    EXPECT_EQ(0, Run(Screen));
}

// A CU failure during the screen's own search: the worker stops and the
// screen ends with 6, after the notice when the settings are as they live,
// after the question that saves them on Yes when they changed. What the
// search found before a refused beep is kept.
TEST_F(SystemCalibrationScreen, ACU_FailureDuringTheSearchEndsTheScreen)
{
    const struct
    {
        const char* pszName;
        const char* pszFailure;
        bool bChanged;
        bool bFound;
    } Cases[] = {
        {"no trace, settings as they live", "next 14 error 3", false, false},
        {"no trace, changed settings, yes", "next 14 error 3", true, false},
        {"beep refused", "next 20 error 3", false, true},
    };
    Link().m_bBeepEnabled = true;
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszName);
        std::filesystem::remove_all(SAVED_SETTINGS);
        Live().SetAirSigPos(Antenna(), Slope(), -1);
        Live().m_szStacksPow = 0;
        TSettings Settings = Live();
        if (Case.bChanged)
            Settings.m_szStacksPow = 5;
        Sim().Request(Case.pszFailure);
        TObservedCalibrationScreen Screen(Settings);
        Screen.Press(CONTROL_CAL_AIR_SIGNAL);
        Screen.Until([&] { return Screen.MessageShows(); });
        // The push that starts the search, then Yes or OK in the box that
        // the failure brings up.
        Screen.Do([] { PushKeys({SDLK_RETURN, SDLK_RETURN}); });
        Screen.Until([] { return false; });
        EXPECT_EQ(6, Run(Screen));
        EXPECT_EQ(nullptr, Screen.m_Preview.m_hTraceThread);
        EXPECT_EQ(Case.bChanged ? 5u : 0u, Live().m_szStacksPow);
        EXPECT_EQ(Case.bChanged || Case.bFound, std::filesystem::exists(SAVED_SETTINGS));
        EXPECT_EQ(Case.bFound, Live().GetAirSigPos(Antenna(), Slope()) >= 0);
    }
    Link().m_bBeepEnabled = false;
}
