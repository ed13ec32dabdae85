// The general settings screen on the bench, from the shipped interface files
// against the CU simulator: the keys are pushed events and what the CU was
// asked is read from the simulator's journal.

#include "app/general_settings_screen.h"

#include "YRB_SDL/list_control.h"
#include "YRB_SDL/sdl_tls_item.h"
#include "app/common.h"
#include "app/custom_controls.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"

#include "support/app_screen_fixture.h"
#include "support/cu_link_fixture.h"
#include "support/general_settings.h"
#include "support/held_keys.h"
#include "support/observed_screen.h"
#include "support/ytl_text.h"

#include <chrono>
#include <cmath>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

using std::chrono::milliseconds;
using std::chrono::steady_clock;

const double SYS_CAL = 0.0005;
// The CU time of the simulator's air pulse.
const int AIR_TIME = 9000;
const std::string SAVED_SETTINGS = "/mnt/hda3/settings.conf";

class TObservedGeneralScreen : public TObservedScreen<TGeneralSettingsScreen>
{
public:
    explicit TObservedGeneralScreen(TProjectType Type)
        : TObservedScreen<TGeneralSettingsScreen>(Type)
    {
        m_Deadline = steady_clock::now() + milliseconds(30000);
    }

    // The focus on a button and a push on it.
    void Press(unsigned uID)
    {
        Do([this, uID] { m_Interface.SetFocus(m_Interface.GetControl(uID), true); });
        Do([] { PushKeys({SDLK_RETURN}); });
    }
    // Keys pushed one step each.
    void Keys(std::initializer_list<SDLKey> Keys)
    {
        for (const SDLKey Key : Keys)
            Do([Key] { PushKeys({Key}); });
    }
    // Every key pushed so far was handled, with whatever it opened.
    static bool KeysHandled()
    {
        return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_ALLEVENTS) == 0;
    }
    bool MessageShows() const { return m_Preview.m_pMessage->IsVisible(); }
    std::string TextOf(unsigned uID) { return Text(m_Interface[uID]->GetText()); }
    bool Shown(unsigned uID) { return m_Interface[uID]->IsVisible(); }
    unsigned Focused() const { return (*m_Interface.m_FocusedControl)->GetID(); }
};

} // namespace

class GeneralSettingsScreen
    : public TAppScreenTest<TScriptedSinkBase, THeldKeysTestBase<TCuSimulatorTest>>
{
protected:
    using TBase = TAppScreenTest<TScriptedSinkBase, THeldKeysTestBase<TCuSimulatorTest>>;

    void SetUp() override
    {
        TBase::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ("", ErrorTextOf([] { LoadInterfaceFile("interface.conf"); }));
        ASSERT_EQ("", LoadShippedSettings());
        m_pDisk = std::make_unique<TMountedDisk>("/dev/hdc3", "/mnt/hda3");
        std::filesystem::remove_all(SAVED_SETTINGS);
        ASSERT_TRUE(ConnectToRadar(Sim(), {"set calibration " + std::to_string(SYS_CAL),
                                           "radar noise 0", "radar ground 0",
                                           "radar air " + std::to_string(AIR_TIME) + " 0.5"}));
        ASSERT_LT(Live().GetAirSigPos(Antenna(), Slope()), 0) << "no air signal to start with";
    }

    void TearDown() override
    {
        Link().Release();
        if (m_pDisk)
            std::filesystem::remove_all(SAVED_SETTINGS);
        m_pDisk.reset();
        Globals().m_Settings = TSettings();
        Globals().m_Cfg = TCfg();
        TBase::TearDown();
    }

    static TProjectDeviceGlobals& Globals() { return g_ProjectDeviceGlobals; }
    static TSettings& Live() { return Globals().m_Settings; }
    static const TAntenna* Antenna() { return Live().m_pAntenna; }
    static unsigned Slope() { return Antenna()->m_Slope[Live().m_Depth]; }
    static bool Saved() { return std::filesystem::exists(SAVED_SETTINGS); }

    static int Run(TObservedGeneralScreen& Screen)
    {
        return Screen.m_Interface.Activate(Screen, nullptr);
    }

    std::unique_ptr<TMountedDisk> m_pDisk;
};

// ---------------------------------------------------------------------------
// Building

// Every project type builds from either language's layout; the acquisition
// rows belong to 2D only, their caption to 2D and CS.
TEST_F(GeneralSettingsScreen, BuildsInBothLanguagesForEveryProjectType)
{
    for (const char* pszFile : {"interface.conf", "interface_de.conf"})
    {
        ASSERT_EQ("", ErrorTextOf([&] { LoadInterfaceFile(pszFile); })) << pszFile;
        for (const TProjectType Type : {PT_2D, PT_3D, PT_ZEP})
        {
            SCOPED_TRACE(std::string(pszFile) + ", type " + std::to_string(Type));
            TGeneralSettingsScreen Screen(Type);
            EXPECT_EQ(Type == PT_2D, Screen.m_Interface[CONTROL_GS_ACQ_MODE]->IsVisible());
            EXPECT_EQ(Type == PT_2D,
                      Screen.m_Interface[CONTROL_GS_POINT_INTERVAL_VALUE]->IsVisible());
            EXPECT_EQ(Type != PT_3D,
                      Screen.m_Interface[CONTROL_GS_ACQUISITION_CAPTION]->IsVisible());
            EXPECT_EQ(CONTROL_OK, (*Screen.m_Interface.m_FocusedControl)->GetID());
            EXPECT_EQ(200u, Screen.m_Preview.m_szTracePeriod);
        }
    }
}

// ---------------------------------------------------------------------------
// Leaving

// With an air signal one push on the initial focus accepts: the live
// settings become the copy and are saved, the worker is gone.
TEST_F(GeneralSettingsScreen, APushAcceptsAndSaves)
{
    GiveAirSignal(Live());
    TObservedGeneralScreen Screen(PT_2D);
    Screen.Do([&] { Screen.m_Settings.m_dTimeInterval = 0.5; });
    Screen.Do(PushAcceptGeneralSettings);
    Screen.Until([] { return false; });
    EXPECT_EQ(1, Run(Screen));
    EXPECT_DOUBLE_EQ(0.5, Live().m_dTimeInterval);
    EXPECT_TRUE(Live() == Screen.m_Settings);
    EXPECT_TRUE(Saved());
    EXPECT_EQ(nullptr, Screen.m_Preview.m_hTraceThread);
}

// Back with nothing changed: 2 at once, nothing saved.
TEST_F(GeneralSettingsScreen, BackWithoutChangesEndsAtOnce)
{
    const TSettings Before = Live();
    TObservedGeneralScreen Screen(PT_ZEP);
    Screen.Do(PushLeaveGeneralSettings);
    Screen.Until([] { return false; });
    EXPECT_EQ(2, Run(Screen));
    EXPECT_TRUE(Live() == Before);
    EXPECT_FALSE(Saved());
    EXPECT_EQ(nullptr, Screen.m_Preview.m_hTraceThread);
}

// Leaving with a changed copy asks: Yes saves and gives 3, No gives 2 and
// saves nothing, the third button keeps the screen (Back then asks again).
TEST_F(GeneralSettingsScreen, BackAfterChangesAsksAboutSaving)
{
    const struct
    {
        const char* pszCase;
        std::initializer_list<SDLKey> Answer;
        int iResult;
        bool bSaved;
    } Cases[] = {
        {"yes", {SDLK_RETURN}, 3, true},
        {"no", {SDLK_LEFT, SDLK_RETURN}, 2, false},
        // Ends only at the second question: the third button kept it.
        {"stay, then yes", {SDLK_LEFT, SDLK_LEFT, SDLK_RETURN}, 3, true},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszCase);
        std::filesystem::remove_all(SAVED_SETTINGS);
        const TSettings Before = Live();
        TObservedGeneralScreen Screen(PT_2D);
        Screen.Do([&] { Screen.m_Settings.m_dTimeInterval = 0.5; });
        Screen.Do(
            [&]
            {
                Screen.m_Interface.SetFocus(Screen.m_Interface.GetControl(CONTROL_CANCEL), true);
                PushKeys({SDLK_RETURN});
                PushKeys(Case.Answer);
            });
        // A screen that stayed is asked once more, and Yes it is.
        Screen.Until(TObservedGeneralScreen::KeysHandled);
        Screen.Do([] { PushKeys({SDLK_RETURN, SDLK_RETURN}); });
        Screen.Until([] { return false; });
        EXPECT_EQ(Case.iResult, Run(Screen));
        EXPECT_EQ(Case.bSaved, Saved());
        EXPECT_EQ(Case.bSaved, Live().m_dTimeInterval == 0.5);
        EXPECT_EQ(nullptr, Screen.m_Preview.m_hTraceThread);
        Live() = Before;
    }
}

// ---------------------------------------------------------------------------
// The point interval

// The limits follow the wheel: one pulse is the least step and two pulses the
// least interval; the stored interval snaps to whole steps within them.
TEST_F(GeneralSettingsScreen, PointIntervalLimitsFollowTheWheel)
{
    const struct
    {
        const char* pszCase;
        TUnits Units;
        bool bSmall2D;
        double dPulsesPerMeter;
        double dStored;
        double dMin, dMax, dStep, dSnapped;
    } Cases[] = {
        {"SI, 100 pulses: one pulse a centimetre", UNITS_SI, true, 100, 1.5, 2, 100, 1, 2},
        {"SI, 1000 pulses: the table's step", UNITS_SI, true, 1000, 1.5, 0.4, 100, 0.1, 1.5},
        {"SI in metres, 100 pulses", UNITS_SI, false, 100, 0.015, 2, 100, 1, 0.02},
        {"imperial, 500 pulses", UNITS_IMP, true, 500, 3.14, 0.2, 40, 0.1, 3.1},
        {"above the limit", UNITS_SI, true, 1000, 150, 0.4, 100, 0.1, 100},
        {"below the limit", UNITS_SI, true, 100, 0.5, 2, 100, 1, 2},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszCase);
        TGeneralSettingsScreen Screen(PT_2D);
        TWheel Wheel;
        Wheel.m_dPulsesPerMeter = Case.dPulsesPerMeter;
        TSettings& Settings = Screen.m_Settings;
        Settings.m_pWheel = &Wheel;
        Settings.m_Units = Case.Units;
        Settings.m_bSmall2D_LengthUnits = Case.bSmall2D;
        Settings.m_dPointIntervals[Case.Units][Case.bSmall2D] = Case.dStored;
        Screen.UpdatePointIntervalLimits();
        EXPECT_NEAR(Case.dMin, Screen.m_PointIntervalRange.m_First, 1e-9);
        EXPECT_NEAR(Case.dMax, Screen.m_PointIntervalRange.m_Last, 1e-9);
        EXPECT_NEAR(Case.dStep, Screen.m_dPointIntervalStep, 1e-9);
        EXPECT_NEAR(Case.dSnapped, Settings.m_dPointIntervals[Case.Units][Case.bSmall2D], 1e-9);
    }
}

// A live interval off the steps is snapped at activation, so the copy
// already differs and Back asks; Yes stores the snapped interval.
TEST_F(GeneralSettingsScreen, SnappingAtActivationMakesBackAsk)
{
    Live().m_dPointIntervals[UNITS_SI][false] = 0.01234;
    TObservedGeneralScreen Screen(PT_2D);
    Screen.Do([&] { EXPECT_EQ("1.2 cm", Screen.TextOf(CONTROL_GS_POINT_INTERVAL_VALUE)); });
    Screen.Do(PushLeaveGeneralSettings);
    Screen.Do([] { PushKeys({SDLK_RETURN}); });
    Screen.Until([] { return false; });
    EXPECT_EQ(3, Run(Screen));
    EXPECT_NEAR(0.012, Live().m_dPointIntervals[UNITS_SI][false], 1e-12);
    EXPECT_TRUE(Saved());
}

// ---------------------------------------------------------------------------
// The air signal

// Accept without an air signal: the notice, then the focus on the search;
// the search stores the position (ground sample 25) in the copy and the
// live settings and saves at once, and brings the focus back to accept.
TEST_F(GeneralSettingsScreen, AcceptWithoutAnAirSignalLeadsThroughTheSearch)
{
    TObservedGeneralScreen Screen(PT_2D);
    std::string Notice;
    Screen.Do(PushAcceptGeneralSettings);
    Screen.Until([&] { return Screen.MessageShows(); });
    Screen.Do([&] { Notice = Text(Screen.m_Preview.m_pMessage->GetText()); });
    Screen.Do([] { PushKeys({SDLK_RETURN}); });
    Screen.Until([&] { return !Screen.MessageShows(); });
    Screen.Do(
        [&]
        {
            EXPECT_EQ(CONTROL_CAL_AIR_SIGNAL, Screen.Focused());
            EXPECT_TRUE(Screen.m_bAirSignalRequested);
            EXPECT_FALSE(Saved());
            PushKeys({SDLK_RETURN});
        });
    Screen.Until([&] { return Screen.MessageShows(); });
    Screen.Do([] { PushKeys({SDLK_RETURN}); });
    Screen.Until([&] { return !Screen.MessageShows(); });
    Screen.Do(
        [&]
        {
            EXPECT_EQ(CONTROL_OK, Screen.Focused());
            EXPECT_TRUE(Saved());
            EXPECT_NEAR(65535 - AIR_TIME, Live().GetAirSigPos(Antenna(), Slope()), 2);
            EXPECT_EQ(25, Live().GetZSample(Antenna(), Live().m_Depth));
            EXPECT_EQ(Live().GetAirSigPos(Antenna(), Slope()),
                      Screen.m_Settings.GetAirSigPos(Antenna(), Slope()));
        });
    // The trace follows with the new position.
    Screen.Until([&] { return Screen.Shown(CONTROL_TRACE_VIEW); });
    Screen.Do(PushAcceptGeneralSettings);
    Screen.Until([] { return false; });
    EXPECT_EQ(1, Run(Screen));
    EXPECT_EQ(Text(Globals().m_Resources.GetString(STRING_CAL_NO_AIR_SIGNAL)), Notice);
}

// Refused through the filters button the focus stays on the search after it.
TEST_F(GeneralSettingsScreen, FiltersWithoutAnAirSignalLeaveTheFocusOnTheSearch)
{
    Live().m_bShowFiltersButton = true;
    TObservedGeneralScreen Screen(PT_2D);
    Screen.Press(CONTROL_GS_FILTERS);
    Screen.Until([&] { return Screen.MessageShows(); });
    Screen.Do([] { PushKeys({SDLK_RETURN}); });
    Screen.Until([&] { return !Screen.MessageShows(); });
    Screen.Do(
        [&]
        {
            EXPECT_EQ(CONTROL_CAL_AIR_SIGNAL, Screen.Focused());
            EXPECT_FALSE(Screen.m_bAirSignalRequested);
            PushKeys({SDLK_RETURN});
        });
    Screen.Until([&] { return Screen.MessageShows(); });
    Screen.Do([] { PushKeys({SDLK_RETURN}); });
    Screen.Until([&] { return !Screen.MessageShows(); });
    Screen.Do([&] { EXPECT_EQ(CONTROL_CAL_AIR_SIGNAL, Screen.Focused()); });
    EXPECT_EQ(0, Run(Screen));
    EXPECT_TRUE(Screen.Shown(CONTROL_GS_FILTERS));
}

// What the search found stays saved when the screen is left.
TEST_F(GeneralSettingsScreen, TheSearchIsSavedEvenWhenTheScreenIsLeft)
{
    TObservedGeneralScreen Screen(PT_ZEP);
    Screen.Press(CONTROL_CAL_AIR_SIGNAL);
    Screen.Until([&] { return Screen.MessageShows(); });
    Screen.Do([] { PushKeys({SDLK_RETURN}); });
    Screen.Until([&] { return !Screen.MessageShows(); });
    Screen.Press(CONTROL_CANCEL);
    Screen.Until([] { return false; });
    EXPECT_EQ(2, Run(Screen));
    TSettings Stored;
    ASSERT_TRUE(Stored.Load(SAVED_SETTINGS.c_str()));
    EXPECT_NEAR(65535 - AIR_TIME, Stored.GetAirSigPos(Stored.m_pAntenna, Slope()), 2);
    EXPECT_EQ(25, Stored.GetZSample(Stored.m_pAntenna, Live().m_Depth));
}

// A CU that fails during the search ends the screen with 6 after the
// lost-link notice; a changed copy is offered for saving first.
TEST_F(GeneralSettingsScreen, ACU_FailureInTheSearchEndsWithSix)
{
    const struct
    {
        const char* pszCase;
        const char* pszFailure;
        bool bChanged;
        bool bSaved;
    } Cases[] = {
        {"the search fails", "next 14 error 3", false, false},
        {"the beep fails, changed copy, yes", "next 20 error 3", true, true},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszCase);
        std::filesystem::remove_all(SAVED_SETTINGS);
        const TSettings Before = Live();
        TObservedGeneralScreen Screen(PT_2D);
        if (Case.bChanged)
            Screen.Do([&] { Screen.m_Settings.m_dTimeInterval = 0.5; });
        Screen.Press(CONTROL_CAL_AIR_SIGNAL);
        Screen.Until([&] { return Screen.MessageShows(); });
        // The instruction's push, then the answer to the lost-link box.
        Screen.Do(
            [&]
            {
                Sim().Request(Case.pszFailure);
                PushKeys({SDLK_RETURN, SDLK_RETURN});
            });
        Screen.Until([] { return false; });
        EXPECT_EQ(6, Run(Screen));
        EXPECT_EQ(Case.bSaved, Live().m_dTimeInterval == 0.5);
        EXPECT_EQ(nullptr, Screen.m_Preview.m_hTraceThread);
        Live() = Before;
    }
}

// A save that fails is shown and the screen goes on as after a saved one.
TEST_F(GeneralSettingsScreen, AFailedSaveIsShownNotFatal)
{
    // A folder where the file should be: it cannot be written.
    std::filesystem::create_directory(SAVED_SETTINGS);
    GiveAirSignal(Live());
    TObservedGeneralScreen Screen(PT_2D);
    Screen.Do([&] { Screen.m_Settings.m_dTimeInterval = 0.5; });
    // Accept, then the error box's push.
    Screen.Do([] { PushKeys({SDLK_RETURN, SDLK_RETURN}); });
    Screen.Until([] { return false; });
    EXPECT_EQ(1, Run(Screen));
    EXPECT_DOUBLE_EQ(0.5, Live().m_dTimeInterval);
    EXPECT_TRUE(std::filesystem::is_directory(SAVED_SETTINGS));
}
