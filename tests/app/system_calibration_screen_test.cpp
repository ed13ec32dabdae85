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

class TObservedCalibrationScreen : public TObservedScreen<TSystemCalibrationScreen>
{
public:
    explicit TObservedCalibrationScreen(const TSettings& Settings)
        : TObservedScreen<TSystemCalibrationScreen>(Settings)
    {
        m_Deadline = steady_clock::now() + milliseconds(30000);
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
