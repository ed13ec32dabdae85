// The system calibration as the main menu offers it, driven by the knob's
// keys against the CU simulator: offered on an uncalibrated CU and no longer
// once the CU took a value, and a CU that refuses the value sends the unit
// back through the start screen, which connects again.

#include "app/main_loop.h"
#include "app/main_screen.h"

#include "YRB_YTL/termination.h"
#include "app/common.h"
#include "app/cu_link.h"
#include "app/project_device_globals.h"
#include "app/remote_control_handler.h"
#include "app/resource_uses.h"

#include "support/app_screen_fixture.h"
#include "support/cu_link_fixture.h"
#include "support/key_driver.h"
#include "support/observed_screen.h"
#include "support/settings_disk.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{

using std::chrono::milliseconds;

const unsigned short IDENTIFY_CODE = 61;
const unsigned short SET_SYS_CAL_CODE = 38;
const unsigned short SINGLE_TRACE_CODE = 14;
const unsigned short BUTTONS_CODE = 93;
// Where the simulator's air wave lies by default; any known air signal lets
// the live trace run.
const int AIR_SIGNAL_POSITION = 65535 - 8000;
// What the link puts in place of a missing calibration.
const double UNCALIBRATED = 0.1;
// Markers 100 and 200 over 0.5 m, as the screen opens.
const double MARKER_SPAN = 100;
const double DISTANCE = 0.5;
const milliseconds DRIVER_LIMIT(HANG_LIMIT);

const T_SDL_InterfaceDefinition& Layout(unsigned uScreen)
{
    return g_ProjectDeviceGlobals.m_Resources.GetInterfaceDef(uScreen);
}

// The push of the knob after the turns.
std::vector<SDLKey> AndPush(std::vector<SDLKey> Keys)
{
    Keys.push_back(SDLK_RETURN);
    return Keys;
}

} // namespace

// The English interface, the shipped configuration and settings live with an
// air signal known for the antenna, the configuration disk mounted without a
// "settings.conf", and the link opened to a CU that has no calibration, so
// that connecting writes the link's stand-in value to it.
class MainMenuCalibration : public TAppScreenTest<TScriptedSinkBase, TCuSimulatorTest>
{
protected:
    using TBase = TAppScreenTest<TScriptedSinkBase, TCuSimulatorTest>;

    void SetUp() override
    {
        TBase::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ("", ErrorTextOf([] { LoadInterfaceFile("interface.conf"); }));
        ASSERT_EQ("", LoadShippedSettings());
        m_pDisk = std::make_unique<TSettingsDisk>();
        TSettings& Live = g_ProjectDeviceGlobals.m_Settings;
        Live.SetAirSigPos(Live.m_pAntenna, Live.m_pAntenna->m_Slope[Live.m_Depth],
                          AIR_SIGNAL_POSITION);
        m_uFreqSteps = Live.m_pAntenna->m_FreqSteps[Live.m_Depth];
        ASSERT_EQ("", ErrorTextOf([] { Link().Allocate("eth0"); }));
        Sim().Request("set calibration 0");
    }

    void TearDown() override
    {
        StopMainScreenThreads();
        Link().Release();
        m_pDisk.reset();
        TBase::TearDown();
    }

    // How many commands of the code the CU received, and how many of them
    // after the last command of the other code.
    size_t Count(unsigned short wCode) { return CountAfter(wCode, 0); }
    size_t CountAfter(unsigned short wCode, unsigned short wAfter)
    {
        const std::vector<TCuJournalEntry> Journal = Sim().Journal();
        auto From = Journal.begin();
        if (wAfter)
            for (auto Iter = Journal.begin(); Iter != Journal.end(); ++Iter)
                if (Iter->wCode == wAfter)
                    From = Iter;
        return static_cast<size_t>(std::count_if(
            From, Journal.end(), [wCode](const TCuJournalEntry& E) { return E.wCode == wCode; }));
    }

    // Once the calibration screen's live trace runs, the knob goes from the
    // screen's first focus to OK and pushes.
    TKeyDriver::TStep PushOK_OnTheLiveTrace()
    {
        const std::vector<SDLKey> Keys =
            AndPush(TurnsToFocus(Layout(SCREEN_SYSTEM_CALIBRATION), CONTROL_OK));
        return {"the calibration screen's live trace",
                [this] { return Count(SINGLE_TRACE_CODE) > 0; }, [Keys] { PushKeys(Keys); }};
    }

    double Calibrated() const { return 2 * DISTANCE / (MARKER_SPAN * 300.0 * m_uFreqSteps); }

    std::unique_ptr<TSettingsDisk> m_pDisk;
    unsigned m_uFreqSteps = 0;
};

// Entry 184 is there while the CU has no calibration; once a calibration was
// accepted the menu no longer offers it, without being left, and the focus
// stands on its first entry.
TEST_F(MainMenuCalibration, TheEntryIsOfferedUntilTheCU_IsCalibrated)
{
    ASSERT_TRUE(Link().zrConnect(false));
    ASSERT_NEAR(UNCALIBRATED, GetCU_SysCal(PT_2D), 1e-8);
    g_ProjectDeviceGlobals.m_Settings.m_bRemoteControl = false;
    Sim().Request("clear-journal");
    TObservedScreen<TMainScreen> Menu;
    Menu.m_Deadline = std::chrono::steady_clock::now() + DRIVER_LIMIT;
    Menu.Do(
        [&]
        {
            EXPECT_TRUE(Menu.m_Interface[CONTROL_SYSTEM_CALIBRATION]->IsVisible());
            Menu.m_Interface.SetFocus(Menu.m_Interface.GetControl(CONTROL_SYSTEM_CALIBRATION),
                                      true);
            PushKeys({SDLK_RETURN});
        });
    // Back in the menu after the calibration.
    Menu.Until([] { return std::fabs(GetCU_SysCal(PT_2D) - UNCALIBRATED) > 1e-8; });
    Menu.Do(
        [&]
        {
            EXPECT_FALSE(Menu.m_Interface[CONTROL_SYSTEM_CALIBRATION]->IsVisible());
            // The band went from the hidden entry to the first one shown.
            EXPECT_TRUE(Menu.m_Interface[CONTROL_NEW_2D]->IsFocused());
        });
    TKeyDriver Driver({PushOK_OnTheLiveTrace()}, DRIVER_LIMIT);
    int iResult = -1;
    EXPECT_NO_THROW(iResult = Menu.m_Interface.Activate(Menu, nullptr));
    EXPECT_EQ(0, iResult);
    EXPECT_EQ("", Driver.Finish());
    EXPECT_NEAR(Calibrated(), GetCU_SysCal(PT_2D), 1e-15);
    EXPECT_NEAR(Calibrated(), std::stod(Sim().Request("get calibration")), 1e-15);
    EXPECT_TRUE(Saved());
}

// The CU refuses the value: the calibration screen tells so and ends with 6,
// the menu closes with 6, and the start screen runs again and connects before
// the menu comes back; there switching off is confirmed, which ends the loop.
// Nothing of the calibration is stored.
TEST_F(MainMenuCalibration, ARefusedValueTakesTheUnitBackThroughTheStartScreen)
{
    // The menu is up once the hand grip is polled.
    g_ProjectDeviceGlobals.m_Settings.m_bRemoteControl = true;
    // The CU stays uncalibrated: the menu offers the calibration both times.
    const std::vector<SDLKey> ToCalibration = AndPush(TurnsToFocus(
        Layout(SCREEN_MAIN), CONTROL_SYSTEM_CALIBRATION, {CONTROL_SYSTEM_CALIBRATION}));
    const std::vector<SDLKey> SwitchOff = AndPush(
        TurnsToFocus(Layout(SCREEN_MAIN), CONTROL_SWITCH_OFF, {CONTROL_SYSTEM_CALIBRATION}));
    std::vector<TKeyDriver::TStep> Steps = {
        {"the main menu", [this] { return Count(BUTTONS_CODE) > 0; },
         [&]
         {
             // Queued only now: connecting to the uncalibrated CU sent a 38
             // of its own, which would have taken an earlier refusal.
             Sim().Request("next 38 error 3");
             PushKeys(ToCalibration);
         }},
        PushOK_OnTheLiveTrace(),
        {"the refusal", [this] { return Count(SET_SYS_CAL_CODE) >= 2; },
         [] { PushKeys({SDLK_RETURN}); }},
        {"the main menu after a new connection",
         [this]
         { return Count(IDENTIFY_CODE) >= 2 && CountAfter(BUTTONS_CODE, IDENTIFY_CODE) > 0; },
         [&]
         {
             PushKeys(SwitchOff);
             // From no to yes.
             PushKeys({SDLK_RIGHT, SDLK_RETURN});
         }},
    };
    const TAntenna& Antenna = *g_ProjectDeviceGlobals.m_Settings.m_pAntenna;
    const TSettings Before = g_ProjectDeviceGlobals.m_Settings;
    TKeyDriver Driver(Steps, DRIVER_LIMIT);
    try
    {
        RunMainLoop();
    }
    catch (const TTerminationException&)
    {
        ADD_FAILURE() << "the loop was unwound";
    }
    EXPECT_EQ("", Driver.Finish());
    EXPECT_NEAR(UNCALIBRATED, GetCU_SysCal(PT_2D), 1e-8);
    EXPECT_NEAR(UNCALIBRATED, std::stod(Sim().Request("get calibration")), 1e-8);
    EXPECT_EQ(m_uFreqSteps, Antenna.m_FreqSteps[Before.m_Depth]);
    EXPECT_TRUE(g_ProjectDeviceGlobals.m_Settings == Before);
    EXPECT_FALSE(Saved());
}
