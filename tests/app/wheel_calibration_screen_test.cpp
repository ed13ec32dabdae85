// The wheel calibration screen from the English interface file on the bench,
// against the CU simulator's wheel counter: the start distance and the pulse
// arithmetic of each unit, the accept threshold and the direction, a counter
// that fails while counting, the raw count behind the service sequence, the
// name label's grey ground at each run, and the name and distance edited
// with the knob.

#include "app/wheel_calibration_screen.h"

#include "app/common.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"

#include "support/app_screen_fixture.h"
#include "support/cu_link_fixture.h"
#include "support/key_driver.h"
#include "support/live_settings.h"
#include "support/wheel_screens.h"
#include "support/ytl_text.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{

const unsigned short BEEP_CODE = 20;

using TCalibrationScreen = TKnobScreen<T_WheelCalibrationScreen>;

// The English interface, the shipped configuration and settings live (the
// remote control on, so counting beeps) and the link open to the CU
// simulator.
class WheelCalibrationScreen : public TAppScreenTest<TScriptedSinkBase, TCuLinkOnBenchTest>
{
protected:
    void SetUp() override
    {
        TAppScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ("", ErrorTextOf([] { LoadInterfaceFile("interface.conf"); }));
        ASSERT_EQ("", LoadShippedSettings());
        ASSERT_TRUE(Live().m_bRemoteControl);
    }

    void TearDown() override
    {
        Live() = TSettings();
        g_ProjectDeviceGlobals.m_Cfg = TCfg();
        TAppScreenTest::TearDown();
    }

    static void SetUnits(TUnits Units, bool bSmall)
    {
        Live().m_Units = Units;
        Live().m_bSmall2D_LengthUnits = bSmall;
    }

    // Counting from the start button: the wheel turns by nPulses once the
    // start has set the CU's counter up, the result once the counter was
    // read after the turn, then the stop.
    void Count(TCalibrationScreen& Screen, int32_t nPulses, const std::string& Shown)
    {
        Screen.Press(CONTROL_WHEEL_START_STOP);
        auto pReads = std::make_shared<size_t>(0);
        Screen.Do(
            [this, nPulses, pReads]
            {
                Sim().TurnWheel(nPulses);
                *pReads = CommandCount(WHEEL_POSITION_CODE);
            });
        Screen.Until([this, pReads] { return CommandCount(WHEEL_POSITION_CODE) > *pReads; });
        Screen.Do([&Screen, Shown] { EXPECT_EQ(Shown, Screen.TextOf(CONTROL_WHEEL_PULSES)); });
        Screen.Press(CONTROL_WHEEL_START_STOP);
    }
};

} // namespace

// The distance starts at the whole units of a metre; the pulses per metre
// are the count over that distance in metres, taken in single precision
// (4 ft are 1.2192 m). Fewer than 6 whole pulses per metre are refused with
// the error box and the screen stays; a negative count is a reversed wheel.
// Counting beeps at its start and its stop, and each run and each start
// prepare the CU's counter.
TEST_F(WheelCalibrationScreen, AcceptsSixPulsesPerMetreOrMoreInEachUnit)
{
    const struct
    {
        TUnits Units;
        bool bSmall;
        const char* pszDistance;
        int32_t nCount;
        const char* pszShown;
        bool bAccepted;
        double dPulsesPerMetre;
    } Cases[] = {
        {UNITS_SI, false, "1.00 m", 5, "5.00", false, 0},
        {UNITS_SI, false, "1.00 m", 6, "6.00", true, 6},
        {UNITS_SI, true, "100 cm", -123, "123.00", true, 123},
        {UNITS_IMP, false, "4.00 ft", 100, "82.02", true, 100 / double(float(4 * 0.3048))},
        {UNITS_IMP, true, "40.0 in", 1000, "984.25", true, 1000 / double(float(40 * 0.0254))},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszDistance + std::string(" ") + std::to_string(Case.nCount));
        SetUnits(Case.Units, Case.bSmall);
        Sim().Request("clear-journal");
        TWheel Wheel;
        Wheel.m_Name = "W1";
        Wheel.m_bEditable = true;
        TCalibrationScreen Screen(Wheel);
        const std::string Shown = Case.pszShown + (" " + String(STRING_PULSES_PER_METRE));
        Screen.Do(
            [&]
            {
                EXPECT_EQ(Case.pszDistance, Screen.TextOf(CONTROL_CAL_DISTANCE_VALUE));
                EXPECT_EQ("W1", Screen.TextOf(CONTROL_WHEEL_NAME_TEXT));
                EXPECT_EQ(1u, CommandCount(WHEEL_MODE_CODE));
            });
        Count(Screen, Case.nCount, Shown);
        Screen.Do(
            [&]
            {
                EXPECT_EQ(2u, CommandCount(WHEEL_MODE_CODE));
                EXPECT_EQ(2u, CommandCount(BEEP_CODE));
                EXPECT_EQ(String(STRING_WHEEL_START), Screen.TextOf(CONTROL_WHEEL_START_STOP));
            });
        // The refusal's box takes a second push.
        Screen.Press(CONTROL_OK,
                     Case.bAccepted ? std::vector<SDLKey>{} : std::vector<SDLKey>{SDLK_RETURN});
        if (!Case.bAccepted)
        {
            Screen.Do([&] { EXPECT_EQ(Shown, Screen.TextOf(CONTROL_WHEEL_PULSES)); });
            Screen.Press(CONTROL_CANCEL);
        }
        Screen.Until([] { return false; });
        EXPECT_EQ(Case.bAccepted ? 1 : 2, Screen.Run());
        EXPECT_EQ(0, TCalibrationScreen::DropKeys());
        EXPECT_EQ("W1", Text(Wheel.m_Name));
        EXPECT_TRUE(Wheel.m_bEditable);
        if (!Case.bAccepted)
        {
            EXPECT_EQ(0, Wheel.m_dPulsesPerMeter) << "a refused or cancelled run keeps the wheel";
            continue;
        }
        EXPECT_NEAR(Case.dPulsesPerMetre, Wheel.m_dPulsesPerMeter, 1e-9);
        EXPECT_TRUE(Wheel.m_bHasDirection);
        EXPECT_EQ(Case.nCount < 0, Wheel.m_bIsReverse);
    }
}

// A wheel that has turned before counts from the start of the calibration
// run: 1024 pulses over 1 m are 1024 pulses per metre, whatever the CU's
// counter stood at.
TEST_F(WheelCalibrationScreen, CountsThePulsesOfItsOwnRunAfterTheWheelHasTurned)
{
    SetUnits(UNITS_SI, false);
    Sim().TurnWheel(2080);
    TWheel Wheel;
    Wheel.m_Name = "W1";
    TCalibrationScreen Screen(Wheel);
    Count(Screen, 1024, "1024.00 " + String(STRING_PULSES_PER_METRE));
    Screen.Press(CONTROL_OK);
    Screen.Until([] { return false; });
    EXPECT_EQ(1, Screen.Run());
    EXPECT_EQ(1024, Wheel.m_dPulsesPerMeter);
}

// While counting, name, distance, accept and cancel wait; a counter that
// cannot be read stops the counting with the error box, after which they
// are usable again.
TEST_F(WheelCalibrationScreen, AFailingCounterStopsTheCountingWithTheErrorBox)
{
    TWheel Wheel;
    TCalibrationScreen Screen(Wheel);
    Screen.Press(CONTROL_WHEEL_START_STOP);
    Screen.Until([this] { return CommandCount(WHEEL_POSITION_CODE) > 0; });
    Screen.Do(
        [&]
        {
            for (const unsigned uID :
                 {CONTROL_WHEEL_NAME, CONTROL_CAL_DISTANCE, CONTROL_OK, CONTROL_CANCEL})
                EXPECT_FALSE(Screen.m_Interface[uID]->IsEnabled()) << uID;
            EXPECT_EQ(String(STRING_WHEEL_STOP), Screen.TextOf(CONTROL_WHEEL_START_STOP));
        });
    // The box comes once the stop's beep was sent, unanswered like the read.
    std::vector<TKeyDriver::TStep> Box = {{"the stop's beep",
                                           [this] { return CommandCount(BEEP_CODE) >= 2; },
                                           [] { PushKeys({SDLK_RETURN}); }}};
    std::unique_ptr<TKeyDriver> pDriver;
    Screen.Do(
        [&]
        {
            Sim().Request("mute on");
            pDriver = std::make_unique<TKeyDriver>(Box, HANG_LIMIT);
        });
    Screen.Until([&] { return !Screen.m_bCounting; });
    Screen.Do(
        [&]
        {
            EXPECT_EQ("", pDriver->Finish());
            Sim().Request("mute off");
            for (const unsigned uID :
                 {CONTROL_WHEEL_NAME, CONTROL_CAL_DISTANCE, CONTROL_OK, CONTROL_CANCEL})
                EXPECT_TRUE(Screen.m_Interface[uID]->IsEnabled()) << uID;
            EXPECT_EQ(String(STRING_WHEEL_START), Screen.TextOf(CONTROL_WHEEL_START_STOP));
        });
    Screen.Press(CONTROL_CANCEL);
    Screen.Until([] { return false; });
    EXPECT_EQ(2, Screen.Run());
}

// The configured sequence shows the signed count as "%d ticks" and the
// switch beside it, which goes back and forth between the count and the
// pulses per metre, naming what it shows.
TEST_F(WheelCalibrationScreen, TheServiceSequenceShowsTheRawCount)
{
    SetUnits(UNITS_SI, false);
    const std::string PerMetre = "25.00 " + String(STRING_PULSES_PER_METRE);
    TWheel Wheel;
    TCalibrationScreen Screen(Wheel);
    Count(Screen, -25, PerMetre);
    Screen.Do([&] { EXPECT_FALSE(Screen.m_Interface[CONTROL_WHEEL_COUNT_MODE]->IsVisible()); });
    std::vector<SDLKey> Sequence;
    const TKnobCodes& Codes =
        g_ProjectDeviceGlobals.m_Cfg.m_ServiceSequences[SERVICE_SEQUENCE_WHEEL_CALIBRATION];
    for (size_t i = 0; i < Codes.GetN(); ++i)
        Sequence.push_back(Codes[i] == SDL_KNOB_LEFT ? SDLK_LEFT : SDLK_RIGHT);
    ASSERT_EQ(9u, Sequence.size());
    Screen.Keys(Sequence);
    std::vector<std::pair<std::string, std::string>> Shown;
    const auto Note = [&]
    {
        Shown.push_back({Screen.TextOf(CONTROL_WHEEL_PULSES),
                         Screen.m_Interface[CONTROL_WHEEL_COUNT_MODE]->IsVisible()
                             ? Screen.TextOf(CONTROL_WHEEL_COUNT_MODE)
                             : "(hidden)"});
    };
    Screen.Do(Note);
    Screen.Press(CONTROL_WHEEL_COUNT_MODE);
    Screen.Do(Note);
    Screen.Press(CONTROL_WHEEL_COUNT_MODE);
    Screen.Do(Note);
    EXPECT_EQ(0, Screen.Run());
    const std::vector<std::pair<std::string, std::string>> Expected = {
        {"-25 ticks", "ticks"}, {PerMetre, "ticks/meter"}, {"-25 ticks", "ticks"}};
    EXPECT_EQ(Expected, Shown);
}

// Each run opens with the name label on its grey ground, drawn at once,
// also after the focus took the highlight to the distance in the run before.
TEST_F(WheelCalibrationScreen, EachRunOpensWithTheNameLabelOnItsGreyGround)
{
    const unsigned GREY = 0x505050;
    TWheel Wheel;
    TCalibrationScreen Screen(Wheel);
    const auto OnGrey = [&]
    {
        const auto& Label =
            dynamic_cast<const TButtonSDL_Control&>(*Screen.m_Interface[CONTROL_WHEEL_NAME_TEXT]);
        const TRect<int> Rect = Label.GetRect();
        return Label.GetBG_Color() == GREY && HasPixel(Rect.left + 1, Rect.top + 1, GREY);
    };
    for (int iRun = 0; iRun < 2; ++iRun)
    {
        SCOPED_TRACE("run " + std::to_string(iRun + 1));
        Screen.Do([&] { EXPECT_TRUE(OnGrey()); });
        Screen.Do(
            [&] {
                Screen.m_Interface.SetFocus(Screen.m_Interface.GetControl(CONTROL_CAL_DISTANCE),
                                            true);
            });
        Screen.Do([&] { EXPECT_FALSE(OnGrey()); });
        EXPECT_EQ(0, Screen.Run());
    }
}

// The name is typed with the knob and the distance edited within the unit's
// steps; the result follows the new distance, and accepting stores the
// typed name.
TEST_F(WheelCalibrationScreen, NameAndDistanceAreEditedWithTheKnob)
{
    SetUnits(UNITS_SI, false);
    TWheel Wheel;
    Wheel.m_Name = "OLD";
    TCalibrationScreen Screen(Wheel);
    Count(Screen, 300, "300.00 " + String(STRING_PULSES_PER_METRE));
    Screen.Press(CONTROL_WHEEL_NAME);
    // The old name's first character, and the rest deleted.
    Screen.Keys({SDLK_RIGHT, SDLK_RETURN, SDLK_UP, SDLK_UP, SDLK_RETURN});
    Screen.Do([&] { EXPECT_EQ("P", Screen.TextOf(CONTROL_WHEEL_NAME_TEXT)); });
    // Two whole metres more, then the fraction left as it is.
    Screen.Press(CONTROL_CAL_DISTANCE);
    Screen.Keys({SDLK_RIGHT, SDLK_RIGHT, SDLK_RETURN, SDLK_RETURN});
    Screen.Do(
        [&]
        {
            EXPECT_EQ("3.00 m", Screen.TextOf(CONTROL_CAL_DISTANCE_VALUE));
            EXPECT_EQ("100.00 " + String(STRING_PULSES_PER_METRE),
                      Screen.TextOf(CONTROL_WHEEL_PULSES));
        });
    Screen.Press(CONTROL_OK);
    Screen.Until([] { return false; });
    EXPECT_EQ(1, Screen.Run());
    EXPECT_EQ("P", Text(Wheel.m_Name));
    EXPECT_DOUBLE_EQ(100, Wheel.m_dPulsesPerMeter);
}
