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
