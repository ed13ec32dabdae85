// The system menu from the English interface file on the bench, run by the
// knob on the shipped configuration and settings with the link open to the
// CU simulator: its pages and what hides on them, the labels, the switches,
// the values edited live (the battery voltage per step, the backlight sent
// once the knob rests, on the test clock), saving (the clock set through the
// stand-in tools, the live values kept, the JPEG note, the beep flag),
// leaving with and without the question, the screens and lists it opens and
// the wheel check after the wheel list. Last, the main menu's switch-off
// question opening it through the hidden sequence, and opening a new one
// after a language was chosen.

#include "app/system_menu_screen.h"

#include "YRB_SDL/list_control.h"
#include "YRB_YTL/date_time.h"
#include "YRB_YTL/time_globals.h"
#include "app/cfg.h"
#include "app/common.h"
#include "app/custom_controls.h"
#include "app/helpers.h"
#include "app/main_screen.h"
#include "app/project_device_globals.h"
#include "app/remote_control_handler.h"
#include "app/resource_uses.h"

#include "support/app_screen_fixture.h"
#include "support/cu_link_fixture.h"
#include "support/key_driver.h"
#include "support/observed_screen.h"
#include "support/settings_disk.h"
#include "support/test_clock.h"
#include "support/watched_run.h"
#include "support/wheel_screens.h"
#include "support/ytl_text.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace
{

const unsigned short BACKLIGHT_CODE = 96;
const unsigned BACKLIGHT_P1 = 500;

// What each page shows.
const std::vector<unsigned> PAGE_0 = {CONTROL_SM_LANGUAGE,       CONTROL_SM_LANGUAGE_TEXT,
                                      CONTROL_SM_REMOTE_CONTROL, CONTROL_SM_REMOTE_CONTROL_TEXT,
                                      CONTROL_SM_BATTERY,        CONTROL_SM_BATTERY_TEXT,
                                      CONTROL_SM_POWER_SAVE,     CONTROL_SM_POWER_SAVE_TEXT,
                                      CONTROL_SM_KILL_SWITCH,    CONTROL_SM_KILL_SWITCH_TEXT,
                                      CONTROL_SM_FILTERS_BUTTON, CONTROL_SM_FILTERS_BUTTON_TEXT,
                                      CONTROL_SM_AUTO_STACK,     CONTROL_SM_AUTO_STACK_TEXT,
                                      CONTROL_SM_STACKS,         CONTROL_SM_STACKS_TEXT,
                                      CONTROL_SM_SCREENSHOT_EXT, CONTROL_SM_SCREENSHOT_EXT_TEXT};
const std::vector<unsigned> PAGE_1 = {
    CONTROL_SM_UNITS,         CONTROL_SM_BACKLIGHT, CONTROL_SM_BACKLIGHT_TEXT,
    CONTROL_SM_WHEELS,        CONTROL_SM_GPS,       CONTROL_SM_COLORMAP,
    CONTROL_SM_COLORMAP_TEXT, CONTROL_SM_BEEPER,    CONTROL_SM_BEEPER_TEXT};
// On both pages.
const std::vector<unsigned> BOTH_PAGES = {CONTROL_SM_DATE_TIME,
                                          CONTROL_SM_DATE_TIME_TEXT,
                                          CONTROL_SM_MISSED_TRACES,
                                          CONTROL_SM_MISSED_TRACES_TEXT,
                                          CONTROL_SM_SIGNAL_SEARCH,
                                          CONTROL_SM_SIGNAL_SEARCH_TEXT,
                                          CONTROL_SM_FORMAT_DISK,
                                          CONTROL_SM_UPGRADE,
                                          CONTROL_SM_RESTORE_PREDEFINED,
                                          CONTROL_SM_RESTORE_FACTORY,
                                          CONTROL_SM_PAGE,
                                          CONTROL_OK,
                                          CONTROL_CANCEL};

TSettings& Live()
{
    return g_ProjectDeviceGlobals.m_Settings;
}

TCfg& Cfg()
{
    return g_ProjectDeviceGlobals.m_Cfg;
}

std::string String(unsigned uID)
{
    return Text(g_ProjectDeviceGlobals.m_Resources.GetString(uID));
}

std::string OnOff(bool bOn)
{
    return Text(GetOnOffString(bOn));
}

const T_SDL_InterfaceDefinition& Layout(unsigned uScreen)
{
    return g_ProjectDeviceGlobals.m_Resources.GetInterfaceDef(uScreen);
}

// The turns of the system menu from one control to another along its focus
// order, its first page shown.
std::vector<SDLKey> MenuTurns(unsigned uFrom, unsigned uTo)
{
    const size_t szFrom = TurnsToFocus(Layout(SCREEN_SYSTEM_MENU), uFrom).size();
    std::vector<SDLKey> Turns = TurnsToFocus(Layout(SCREEN_SYSTEM_MENU), uTo);
    Turns.erase(Turns.begin(), Turns.begin() + static_cast<long>(szFrom));
    return Turns;
}

// The hidden sequence's knob codes as the turns that key them.
std::vector<SDLKey> SequenceKeys(TServiceSequence Sequence)
{
    std::vector<SDLKey> Keys;
    const TKnobCodes& Codes = Cfg().m_ServiceSequences[Sequence];
    for (size_t i = 0; i < Codes.GetN(); ++i)
        Keys.push_back(Codes[i] == SDL_KNOB_LEFT ? SDLK_LEFT : SDLK_RIGHT);
    return Keys;
}

std::vector<SDLKey> Then(std::vector<SDLKey> First, const std::vector<SDLKey>& Second)
{
    First.insert(First.end(), Second.begin(), Second.end());
    return First;
}

// The date editor run through: a turn on the year when asked, then a push
// on each of the six fields.
std::vector<SDLKey> DateKeys(bool bNextYear)
{
    std::vector<SDLKey> Keys;
    if (bNextYear)
        Keys.push_back(SDLK_RIGHT);
    Keys.insert(Keys.end(), 6, SDLK_RETURN);
    return Keys;
}

QWORD Now()
{
    unsigned uMilliseconds = 0;
    TDateTime Time;
    return Time.GetCurrentLocal(uMilliseconds);
}

unsigned ThisYear()
{
    TDateTime Time;
    Time = Now();
    return Time.GetYear();
}

class TMenu : public TKnobScreen<TSystemMenuScreen>
{
public:
    // The controls of the list that are shown.
    std::vector<unsigned> Shown(const std::vector<unsigned>& IDs)
    {
        std::vector<unsigned> Result;
        for (const unsigned uID : IDs)
            if (m_Interface[uID]->IsVisible())
                Result.push_back(uID);
        return Result;
    }

    // The push that ends the screen's own loop and the key its question, if
    // any, takes; the keys no loop took are counted afterwards.
    void Leave(std::vector<SDLKey> Answer = {}) { Press(CONTROL_CANCEL, std::move(Answer)); }
};

// The saved settings' value of a key, "(none)" without the file.
std::string SavedValue(const char* pszKey)
{
    if (!Saved())
        return "(none)";
    std::ifstream File(SAVED_SETTINGS);
    const std::regex Line(std::string("\\s*") + pszKey + "\\s*=\\s*(.*)");
    std::smatch Match;
    for (std::string Text; std::getline(File, Text);)
        if (std::regex_match(Text, Match, Line))
            return Match[1];
    return "(no key)";
}

// The English interface, the shipped configuration and settings live, the
// link open to the CU simulator, and the configuration disk on "/mnt/hda3"
// without a "settings.conf" or "main.conf" of the user.
class SystemMenu : public TAppScreenTest<TScriptedSinkBase, TCuLinkOnBenchTest>
{
protected:
    void SetUp() override
    {
        TAppScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ("", ErrorTextOf([] { LoadInterfaceFile("interface.conf"); }));
        ASSERT_EQ("", LoadShippedSettings());
        Live().m_bRemoteControl = false;
        m_pDisk = std::make_unique<TConfigDisk>();
        std::filesystem::remove_all(SAVED_SETTINGS);
    }

    void TearDown() override
    {
        g_RemoteControlHandler.Stop();
        std::filesystem::remove_all(SAVED_SETTINGS);
        m_pDisk.reset();
        Live() = TSettings();
        Cfg() = TCfg();
        TAppScreenTest::TearDown();
    }

    size_t Backlights() { return CommandCount(BACKLIGHT_CODE); }

    std::unique_ptr<TConfigDisk> m_pDisk;
};

} // namespace

// ---------------------------------------------------------------------------
// Pages and labels

// Each page shows its own controls and the ones of both pages; one language
// hides the language's pair, automatic stacking the stacking's pair.
TEST_F(SystemMenu, EachPageShowsItsOwnControls)
{
    const struct
    {
        const char* pszCase;
        bool bOneLanguage;
        bool bAutoStack;
        std::vector<unsigned> Hidden;
    } Cases[] = {
        {"two languages", false, false, {}},
        {"one language", true, false, {CONTROL_SM_LANGUAGE, CONTROL_SM_LANGUAGE_TEXT}},
        {"automatic stacking", false, true, {CONTROL_SM_STACKS, CONTROL_SM_STACKS_TEXT}},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszCase);
        if (Case.bOneLanguage)
            Cfg().m_Languages.Del(Cfg().m_Languages.GetIndexed(1));
        Live().m_bAutoStack = Case.bAutoStack;
        std::vector<unsigned> Page0;
        for (const unsigned uID : PAGE_0)
            if (std::find(Case.Hidden.begin(), Case.Hidden.end(), uID) == Case.Hidden.end())
                Page0.push_back(uID);
        TMenu Menu;
        const auto ExpectPage = [&](int iPage)
        {
            Menu.Do(
                [&, iPage]
                {
                    EXPECT_EQ(iPage == 0 ? Page0 : std::vector<unsigned>(), Menu.Shown(PAGE_0));
                    EXPECT_EQ(iPage == 1 ? PAGE_1 : std::vector<unsigned>(), Menu.Shown(PAGE_1));
                    EXPECT_EQ(BOTH_PAGES, Menu.Shown(BOTH_PAGES));
                    EXPECT_EQ(iPage == 0 ? "Next Menu..." : "Go Back ...",
                              Menu.TextOf(CONTROL_SM_PAGE));
                });
        };
        ExpectPage(0);
        Menu.Press(CONTROL_SM_PAGE);
        ExpectPage(1);
        Menu.Press(CONTROL_SM_PAGE);
        ExpectPage(0);
        EXPECT_EQ(0, Menu.Run());
        ASSERT_EQ("", LoadShippedSettings());
        Live().m_bRemoteControl = false;
    }
}

// Automatic stacking hides the stacking at once; the second page and back
// keep it hidden until automatic stacking is off again.
TEST_F(SystemMenu, AutomaticStackingHidesTheStackingOnEveryPage)
{
    const std::vector<unsigned> Stacking = {CONTROL_SM_STACKS, CONTROL_SM_STACKS_TEXT};
    TMenu Menu;
    const auto ExpectShown = [&](bool bShown)
    {
        Menu.Do([&, bShown]
                { EXPECT_EQ(bShown ? Stacking : std::vector<unsigned>(), Menu.Shown(Stacking)); });
    };
    ExpectShown(true);
    Menu.Press(CONTROL_SM_AUTO_STACK);
    ExpectShown(false);
    Menu.Press(CONTROL_SM_PAGE);
    ExpectShown(false);
    Menu.Press(CONTROL_SM_PAGE);
    ExpectShown(false);
    Menu.Press(CONTROL_SM_AUTO_STACK);
    ExpectShown(true);
    EXPECT_EQ(0, Menu.Run());
}

// Every label from the settings: the working copy's, but for the battery
// voltage and the backlight, which are the live ones.
TEST_F(SystemMenu, LabelsShowTheSettings)
{
    const struct
    {
        const char* pszCase;
        std::function<void(TSettings&)> Set;
        unsigned uLabel;
        std::function<std::string()> Expected;
    } Cases[] = {
        {"no stacking", [](TSettings& S) { S.m_szStacksPow = 0; }, CONTROL_SM_STACKS_TEXT,
         [] { return "1"; }},
        {"most stacking", [](TSettings& S) { S.m_szStacksPow = 9; }, CONTROL_SM_STACKS_TEXT,
         [] { return "512"; }},
        {"TIFF", [](TSettings& S) { S.m_ScreenshotExt = SE_TIFF; }, CONTROL_SM_SCREENSHOT_EXT_TEXT,
         [] { return "TIF"; }},
        {"filters shown", [](TSettings& S) { S.m_bShowFiltersButton = true; },
         CONTROL_SM_FILTERS_BUTTON_TEXT, [] { return String(STRING_FILTERS_BUTTON_SHOWN); }},
        {"filters hidden", [](TSettings& S) { S.m_bShowFiltersButton = false; },
         CONTROL_SM_FILTERS_BUTTON_TEXT, [] { return String(STRING_FILTERS_BUTTON_HIDDEN); }},
        {"threshold search", [](TSettings& S) { S.m_SignalSearchMode = SSM_THRESHOLD; },
         CONTROL_SM_SIGNAL_SEARCH_TEXT, [] { return Text(GetSS_ModeDesc(SSM_THRESHOLD)); }},
        {"whole volts", [](TSettings& S) { S.m_dBatteryVoltage = 14; }, CONTROL_SM_BATTERY_TEXT,
         [] { return "14 " + String(STRING_VOLTS); }},
        {"a stored half volt", [](TSettings& S) { S.m_dBatteryVoltage = 12.5; },
         CONTROL_SM_BATTERY_TEXT, [] { return "12.5 " + String(STRING_VOLTS); }},
        {"backlight", [](TSettings& S) { S.m_BacklightingValue = 60; }, CONTROL_SM_BACKLIGHT_TEXT,
         [] { return "60 " + String(STRING_PERCENT); }},
        {"language", [](TSettings& S) { S.m_pLanguage = &*Cfg().m_Languages.GetIndexed(1); },
         CONTROL_SM_LANGUAGE_TEXT, [] { return std::string("Deutsch"); }},
        {"colour map", [](TSettings& S) { S.m_pColorMap = &*Cfg().m_Colormaps.GetIndexed(3); },
         CONTROL_SM_COLORMAP_TEXT, [] { return std::string("Thermal"); }},
        {"beeper", [](TSettings& S) { S.m_bSummerOn = false; }, CONTROL_SM_BEEPER_TEXT,
         [] { return OnOff(false); }},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszCase);
        Case.Set(Live());
        TMenu Menu;
        Menu.Do([&] { EXPECT_EQ(Case.Expected(), Menu.TextOf(Case.uLabel)); });
        EXPECT_EQ(0, Menu.Run());
    }
}

// A push switches its own value of the working copy alone and its label;
// the live settings keep theirs until the menu is saved. Signal search and
// the screenshot format go round their choices.
TEST_F(SystemMenu, SwitchesChangeTheWorkingCopyAlone)
{
    const struct
    {
        unsigned uButton;
        unsigned uLabel;
        std::function<bool(const TSettings&)> Get;
        std::function<std::string(const TSettings&)> Label;
    } Cases[] = {
        {CONTROL_SM_POWER_SAVE, CONTROL_SM_POWER_SAVE_TEXT,
         [](const TSettings& S) { return bool(S.m_bPowerSaveMode); },
         [](const TSettings& S) { return OnOff(S.m_bPowerSaveMode); }},
        {CONTROL_SM_KILL_SWITCH, CONTROL_SM_KILL_SWITCH_TEXT,
         [](const TSettings& S) { return S.m_bKillswitchActive; },
         [](const TSettings& S) { return OnOff(S.m_bKillswitchActive); }},
        {CONTROL_SM_MISSED_TRACES, CONTROL_SM_MISSED_TRACES_TEXT,
         [](const TSettings& S) { return S.m_bMissedTracesMode; },
         [](const TSettings& S) { return OnOff(S.m_bMissedTracesMode); }},
        {CONTROL_SM_AUTO_STACK, CONTROL_SM_AUTO_STACK_TEXT,
         [](const TSettings& S) { return S.m_bAutoStack; },
         [](const TSettings& S) { return OnOff(S.m_bAutoStack); }},
        {CONTROL_SM_FILTERS_BUTTON, CONTROL_SM_FILTERS_BUTTON_TEXT,
         [](const TSettings& S) { return S.m_bShowFiltersButton; },
         [](const TSettings& S)
         {
             return String(S.m_bShowFiltersButton ? STRING_FILTERS_BUTTON_SHOWN
                                                  : STRING_FILTERS_BUTTON_HIDDEN);
         }},
        {CONTROL_SM_SIGNAL_SEARCH, CONTROL_SM_SIGNAL_SEARCH_TEXT,
         [](const TSettings& S) { return S.m_SignalSearchMode == SSM_THRESHOLD; },
         [](const TSettings& S) { return Text(GetSS_ModeDesc(S.m_SignalSearchMode)); }},
        {CONTROL_SM_BEEPER, CONTROL_SM_BEEPER_TEXT,
         [](const TSettings& S) { return S.m_bSummerOn; },
         [](const TSettings& S) { return OnOff(S.m_bSummerOn); }},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.uButton);
        const bool bBefore = Case.Get(Live());
        TMenu Menu;
        if (Case.uButton == CONTROL_SM_BEEPER)
            Menu.Press(CONTROL_SM_PAGE);
        Menu.Press(Case.uButton);
        Menu.Do(
            [&]
            {
                EXPECT_NE(bBefore, Case.Get(Menu.m_Settings));
                EXPECT_EQ(Case.Label(Menu.m_Settings), Menu.TextOf(Case.uLabel));
                EXPECT_EQ(bBefore, Case.Get(Live()));
                EXPECT_TRUE(Menu.m_Settings != Live() || Case.uButton == CONTROL_SM_BEEPER);
            });
        EXPECT_EQ(0, Menu.Run());
    }
    Live().m_ScreenshotExt = SE_PNG;
    TMenu Menu;
    std::vector<std::string> Labels;
    for (int i = 0; i < 5; ++i)
    {
        Menu.Press(CONTROL_SM_SCREENSHOT_EXT);
        Menu.Do([&] { Labels.push_back(Menu.TextOf(CONTROL_SM_SCREENSHOT_EXT_TEXT)); });
    }
    Menu.Do([&] { EXPECT_EQ(SE_PNG, Menu.m_Settings.m_ScreenshotExt); });
    EXPECT_EQ(0, Menu.Run());
    EXPECT_EQ(std::vector<std::string>({"BMP", "TGA", "TIF", "JPG", "PNG"}), Labels);
}

// The stacking editor walks the powers of two: nine steps up from 1 give
// 512, and back.
TEST_F(SystemMenu, StackingIsEditedAsAPowerOfTwo)
{
    Live().m_szStacksPow = 0;
    TMenu Menu;
    Menu.Press(CONTROL_SM_STACKS, AndPush(std::vector<SDLKey>(9, SDLK_RIGHT)));
    Menu.Do(
        [&]
        {
            EXPECT_EQ(9u, Menu.m_Settings.m_szStacksPow);
            EXPECT_EQ("512", Menu.TextOf(CONTROL_SM_STACKS_TEXT));
        });
    Menu.Press(CONTROL_SM_STACKS, AndPush(std::vector<SDLKey>(8, SDLK_LEFT)));
    Menu.Do(
        [&]
        {
            EXPECT_EQ(1u, Menu.m_Settings.m_szStacksPow);
            EXPECT_EQ("2", Menu.TextOf(CONTROL_SM_STACKS_TEXT));
            EXPECT_EQ(0u, Live().m_szStacksPow);
        });
    EXPECT_EQ(0, Menu.Run());
}

// ---------------------------------------------------------------------------
// Values edited live

// Each step of the full battery voltage is live at once, for the battery
// indicator; leaving without saving puts the voltage back.
TEST_F(SystemMenu, TheBatteryVoltageIsLiveStepByStepAndPutBackOnLeaving)
{
    Live().m_dBatteryVoltage = 12;
    TMenu Menu;
    Menu.Press(CONTROL_SM_BATTERY, {SDLK_RIGHT});
    Menu.Do([&] { EXPECT_EQ(13, Live().m_dBatteryVoltage); });
    Menu.Keys({SDLK_RIGHT});
    Menu.Do([&] { EXPECT_EQ(14, Live().m_dBatteryVoltage); });
    Menu.Keys({SDLK_RETURN});
    Menu.Do(
        [&]
        {
            EXPECT_EQ(14, Live().m_dBatteryVoltage);
            EXPECT_EQ(12, Menu.m_Settings.m_dBatteryVoltage);
            EXPECT_EQ("14 " + String(STRING_VOLTS), Menu.TextOf(CONTROL_SM_BATTERY_TEXT));
        });
    // The leave question, answered with no.
    Menu.Leave({SDLK_RETURN});
    EXPECT_EQ(CONTROL_CANCEL, Menu.Run());
    EXPECT_EQ(0, TMenu::DropKeys());
    EXPECT_EQ(12, Live().m_dBatteryVoltage);
    EXPECT_FALSE(Saved());
}

// Turning the backlight from 50 through 60 to 70 inside the knob's rest
// sends one level, 70's, once the rest has passed on the program's clock; a
// step after it sends its own. The value is live from the first step.
TEST_F(SystemMenu, TheBacklightReachesTheCU_OnceTheKnobRests)
{
    const TTestClock Clock;
    Live().m_BacklightingValue = 50;
    const QWORD qwRest =
        static_cast<QWORD>(g_ProjectDeviceGlobals.m_Resources.GetValue(VALUE_BACKLIGHT_DELAY));
    Sim().Request("clear-journal");
    TMenu Menu;
    QWORD qwTurned = 0;
    Menu.Press(CONTROL_SM_PAGE);
    Menu.Press(CONTROL_SM_BACKLIGHT, {SDLK_RIGHT});
    Menu.Do(
        [&]
        {
            EXPECT_EQ(60, Live().m_BacklightingValue);
            EXPECT_EQ(0u, Backlights());
            qwTurned = g_TimeGlobals.GetMSEC();
            PushKeys({SDLK_RIGHT});
        });
    Menu.Until(TMenu::KeysTaken);
    Menu.Do(
        [&]
        {
            EXPECT_EQ(70, Live().m_BacklightingValue);
            EXPECT_EQ(0u, Backlights());
        });
    Menu.Until([&] { return Backlights() > 0; });
    Menu.Do(
        [&]
        {
            EXPECT_GE(g_TimeGlobals.GetMSEC(), qwTurned + qwRest);
            EXPECT_EQ(1u, Backlights());
            EXPECT_EQ("77", Get("backlight"));
            TTestClock::Advance(qwRest);
            PushKeys({SDLK_RIGHT});
        });
    Menu.Until([&] { return Backlights() > 1; });
    Menu.Do([&] { EXPECT_EQ("51", Get("backlight")); });
    Menu.Keys({SDLK_RETURN});
    Menu.Do(
        [&]
        {
            EXPECT_EQ(80, Live().m_BacklightingValue);
            EXPECT_EQ(2u, Backlights());
            EXPECT_EQ("80 " + String(STRING_PERCENT), Menu.TextOf(CONTROL_SM_BACKLIGHT_TEXT));
        });
    EXPECT_EQ(0, Menu.Run());
    for (const TCuJournalEntry& Entry : Sim().Journal())
    {
        if (Entry.wCode == BACKLIGHT_CODE)
        {
            EXPECT_EQ(BACKLIGHT_P1, Entry.P[0]);
        }
    }
}

// The level of each brightness the editor reaches: 0 the brightest.
TEST(BacklightLevels, FollowTheBrightnessDownToDark)
{
    const unsigned Levels[] = {255, 230, 204, 179, 153, 128, 102, 77, 51, 26, 0};
    for (unsigned uValue = 0; uValue <= 100; uValue += 10)
        EXPECT_EQ(Levels[uValue / 10], GetBacklightLevel(uValue)) << uValue;
}

// ---------------------------------------------------------------------------
// Saving and leaving

// Saving sets the clock through "date" and then the hardware clock, keeps
// the live battery voltage and backlight, writes every pending change and
// the beep flag, and notes a change to JPEG once; saving again with JPEG
// kept shows no note.
TEST_F(SystemMenu, SavingSetsTheClockAndKeepsTheLiveValues)
{
    Live().m_dBatteryVoltage = 12;
    Live().m_BacklightingValue = 100;
    Live().m_ScreenshotExt = SE_TIFF;
    ASSERT_TRUE(Live().m_bSummerOn);
    TMenu Menu;
    Menu.Press(CONTROL_SM_DATE_TIME, DateKeys(true));
    Menu.Press(CONTROL_SM_BATTERY, {SDLK_RIGHT, SDLK_RETURN});
    Menu.Press(CONTROL_SM_SCREENSHOT_EXT);
    Menu.Press(CONTROL_SM_PAGE);
    Menu.Press(CONTROL_SM_BEEPER);
    Menu.Do([&] { Live().m_BacklightingValue = 30; });
    Menu.Press(CONTROL_OK);
    Menu.Until([&] { return Menu.m_pMessage->IsVisible(); });
    Menu.Do([&] { EXPECT_EQ(String(STRING_JPEG_NOTE), Menu.TextOf(CONTROL_SM_MESSAGE)); });
    Menu.Keys({SDLK_RETURN});
    EXPECT_EQ(1, Menu.Run());
    // The release of the push that closed the note.
    EXPECT_EQ(1, TMenu::DropKeys());

    const std::vector<std::string> Journal = NewJournalLines();
    const auto Date =
        std::find_if(Journal.begin(), Journal.end(),
                     [](const std::string& Line) { return Line.rfind("date ", 0) == 0; });
    ASSERT_NE(Journal.end(), Date);
    EXPECT_EQ(std::to_string(ThisYear() + 1), Date->substr(Date->size() - 4)) << *Date;
    ASSERT_NE(Journal.end(), Date + 1);
    EXPECT_EQ("hwclock --systohc", *(Date + 1));
    EXPECT_EQ(13, Live().m_dBatteryVoltage);
    EXPECT_EQ(30, Live().m_BacklightingValue);
    EXPECT_EQ(SE_JPEG, Live().m_ScreenshotExt);
    EXPECT_FALSE(Live().m_bSummerOn);
    EXPECT_FALSE(Link().m_bBeepEnabled);
    EXPECT_EQ("13", SavedValue("BatteryVoltage"));
    EXPECT_EQ("30", SavedValue("BacklightingValue"));
    EXPECT_EQ("false", SavedValue("SummerOn"));

    TMenu Again;
    Again.Press(CONTROL_SM_KILL_SWITCH);
    Again.Press(CONTROL_OK);
    Again.Do(
        [&]
        {
            EXPECT_FALSE(Again.m_pMessage->IsVisible()) << "a note for a format kept";
            if (Again.m_pMessage->IsVisible())
                PushKeys({SDLK_RETURN});
        });
    EXPECT_EQ(1, Again.Run());
    const std::vector<std::string> Lines = NewJournalLines();
    EXPECT_EQ(1, std::count_if(Lines.begin(), Lines.end(),
                               [](const std::string& Line) { return Line.rfind("date ", 0) == 0; }))
        << "the clock was set again without a change";
}

// A "settings.conf" that cannot be written is reported in a box; the menu
// closes as after a save, and the live settings keep what it saved.
TEST_F(SystemMenu, AFailedSaveIsShownAndTheMenuGoesOn)
{
    std::filesystem::create_directory(SAVED_SETTINGS);
    ASSERT_FALSE(Live().m_bKillswitchActive);
    TMenu Menu;
    Menu.Press(CONTROL_SM_KILL_SWITCH);
    // The box of the failure, closed.
    Menu.Press(CONTROL_OK, {SDLK_RETURN});
    EXPECT_EQ(1, Menu.Run());
    EXPECT_EQ(0, TMenu::DropKeys());
    EXPECT_TRUE(Live().m_bKillswitchActive);
    EXPECT_TRUE(std::filesystem::is_directory(SAVED_SETTINGS));
    EXPECT_EQ("", Text(GetErrorText()));
}

// Leaving asks only when the menu changed what is compared or the date and
// time; the colour map, the beeper and the remote control alone are dropped
// without a question, the hand grip staying as the switch left it. No
// leaves with 2, yes saves with 3, the third button stays.
TEST_F(SystemMenu, LeavingAsksOnlyAfterAComparedChangeOrTheDate)
{
    const struct
    {
        const char* pszCase;
        std::function<void(TMenu&)> Change;
        bool bAsks;
    } Cases[] = {
        {"nothing", [](TMenu&) {}, false},
        {"the date", [](TMenu& Menu) { Menu.Press(CONTROL_SM_DATE_TIME, DateKeys(true)); }, true},
        {"the kill switch", [](TMenu& Menu) { Menu.Press(CONTROL_SM_KILL_SWITCH); }, true},
        {"the colour map",
         [](TMenu& Menu)
         {
             Menu.Press(CONTROL_SM_PAGE);
             Menu.Press(CONTROL_SM_COLORMAP, {SDLK_LEFT, SDLK_RETURN});
         },
         false},
        {"the beeper",
         [](TMenu& Menu)
         {
             Menu.Press(CONTROL_SM_PAGE);
             Menu.Press(CONTROL_SM_BEEPER);
         },
         false},
        {"the remote control", [](TMenu& Menu) { Menu.Press(CONTROL_SM_REMOTE_CONTROL); }, false},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszCase);
        const TSettings Before = Live();
        TMenu Menu;
        Case.Change(Menu);
        // With a question: no.
        Menu.Leave({SDLK_RETURN});
        EXPECT_EQ(CONTROL_CANCEL, Menu.Run());
        EXPECT_EQ(Case.bAsks ? 0 : 2, TMenu::DropKeys());
        EXPECT_FALSE(Saved());
        EXPECT_TRUE(Before == Live());
        EXPECT_EQ(Before.m_pColorMap, Live().m_pColorMap);
        EXPECT_EQ(Before.m_bSummerOn, Live().m_bSummerOn);
        EXPECT_FALSE(Live().m_bRemoteControl);
    }
    // The hand grip polls on after the menu.
    EXPECT_FALSE(g_RemoteControlHandler.Start());

    TMenu Menu;
    Menu.Press(CONTROL_SM_KILL_SWITCH);
    // The third button, then yes.
    Menu.Leave({SDLK_LEFT, SDLK_RETURN});
    Menu.Do([&] { EXPECT_FALSE(Saved()); });
    Menu.Leave({SDLK_RIGHT, SDLK_RETURN});
    EXPECT_EQ(CONTROL_YES, Menu.Run());
    EXPECT_EQ(0, TMenu::DropKeys());
    EXPECT_EQ("true", SavedValue("KillswitchActive"));
    EXPECT_TRUE(Live().m_bKillswitchActive);
}

// An edit of the date and time that changes nothing keeps the change made
// before, though the clock has moved on meanwhile.
TEST_F(SystemMenu, AnUnchangedDateEditKeepsTheEarlierChange)
{
    TMenu Menu;
    int64_t Offset = 0;
    QWORD qwOpened = 0;
    Menu.Press(CONTROL_SM_DATE_TIME, DateKeys(true));
    Menu.Do(
        [&]
        {
            Offset = Menu.m_qwDT_Offset;
            EXPECT_GT(Offset, 364 * 24 * 3600);
            qwOpened = Now();
            Menu.m_Interface.SetFocus(Menu.m_Interface.GetControl(CONTROL_SM_DATE_TIME), true);
            PushKeys({SDLK_RETURN});
        });
    Menu.Until([&] { return Now() > qwOpened; });
    Menu.Keys(DateKeys(false));
    Menu.Do([&] { EXPECT_EQ(Offset, Menu.m_qwDT_Offset); });
    EXPECT_EQ(0, Menu.Run());
}

// ---------------------------------------------------------------------------
// Screens and lists

// The units screen works on a copy that comes back only with OK; the GPS
// status only shows.
TEST_F(SystemMenu, TheUnitsScreenHandsItsCopyBackOnlyWithOK)
{
    ASSERT_EQ(UNITS_SI, Live().m_Units);
    const std::vector<SDLKey> ToOK = AndPush(TurnsToFocus(Layout(SCREEN_UNITS), CONTROL_OK));
    const std::vector<SDLKey> ToBack = AndPush(TurnsToFocus(Layout(SCREEN_UNITS), CONTROL_CANCEL));
    TMenu Menu;
    Menu.Press(CONTROL_SM_PAGE);
    Menu.Press(CONTROL_SM_UNITS, Then({SDLK_RETURN}, ToBack));
    Menu.Do([&] { EXPECT_EQ(UNITS_SI, Menu.m_Settings.m_Units); });
    Menu.Press(CONTROL_SM_UNITS, Then({SDLK_RETURN}, ToOK));
    Menu.Do(
        [&]
        {
            EXPECT_EQ(UNITS_IMP, Menu.m_Settings.m_Units);
            EXPECT_EQ(UNITS_SI, Live().m_Units);
        });
    Menu.Press(CONTROL_SM_GPS, {SDLK_RETURN});
    Menu.Do([&] { EXPECT_EQ(UNITS_IMP, Menu.m_Settings.m_Units); });
    EXPECT_EQ(0, Menu.Run());
    EXPECT_EQ(0, TMenu::DropKeys());
}

// A colour map of another name is taken into the working copy; the cancel
// row and the current map change nothing. The language list does the same
// after its instruction, and another language saves everything pending and
// asks for a new menu.
TEST_F(SystemMenu, TheListsChooseAColourMapAndALanguage)
{
    const TColormap* pFirst = Live().m_pColorMap;
    ASSERT_EQ(pFirst, &*Cfg().m_Colormaps.GetFirst());
    const size_t szMaps = Cfg().m_Colormaps.GetN();
    TMenu Menu;
    Menu.Press(CONTROL_SM_PAGE);
    Menu.Press(CONTROL_SM_COLORMAP, {SDLK_RETURN});
    Menu.Do([&] { EXPECT_EQ(pFirst, Menu.m_Settings.m_pColorMap); });
    Menu.Press(CONTROL_SM_COLORMAP, AndPush(std::vector<SDLKey>(szMaps, SDLK_LEFT)));
    Menu.Do([&] { EXPECT_EQ(pFirst, Menu.m_Settings.m_pColorMap); });
    // The list keeps its row: from the cancel row back to the third map.
    Menu.Press(CONTROL_SM_COLORMAP, {SDLK_RIGHT, SDLK_RIGHT, SDLK_RETURN});
    Menu.Do(
        [&]
        {
            EXPECT_EQ(&*Cfg().m_Colormaps.GetIndexed(2), Menu.m_Settings.m_pColorMap);
            EXPECT_EQ(Text(Cfg().m_Colormaps.GetIndexed(2)->m_Name),
                      Menu.TextOf(CONTROL_SM_COLORMAP_TEXT));
            EXPECT_EQ(pFirst, Live().m_pColorMap);
            EXPECT_EQ(CONTROL_SM_COLORMAP, (*Menu.m_Interface.m_FocusedControl)->GetID());
        });
    Menu.Press(CONTROL_SM_PAGE);
    // The instruction, then the current language and the cancel row.
    Menu.Press(CONTROL_SM_LANGUAGE, {SDLK_RETURN, SDLK_RETURN});
    Menu.Press(CONTROL_SM_LANGUAGE, {SDLK_RETURN, SDLK_LEFT, SDLK_LEFT, SDLK_RETURN});
    Menu.Do(
        [&]
        {
            EXPECT_EQ(Live().m_pLanguage, Menu.m_Settings.m_pLanguage);
            EXPECT_FALSE(Saved());
        });
    Menu.Press(CONTROL_SM_KILL_SWITCH);
    Menu.Press(CONTROL_SM_LANGUAGE, {SDLK_RETURN, SDLK_RIGHT, SDLK_RETURN});
    EXPECT_EQ(5, Menu.Run());
    EXPECT_EQ(0, TMenu::DropKeys());
    EXPECT_EQ("Deutsch", SavedValue("Language"));
    EXPECT_EQ(Text(Cfg().m_Colormaps.GetIndexed(2)->m_Name), SavedValue("ColorMap"));
    EXPECT_EQ("true", SavedValue("KillswitchActive"));
    EXPECT_EQ("Deutsch", Text(Live().m_pLanguage->m_Name));
}

// After the wheel list, a working copy whose wheel is gone takes the first
// wheel, the live settings too, and they are saved at once, whatever the
// menu does afterwards; a wheel still listed changes nothing. The wheel
// deleted is the current one, which the list moves to the default first.
TEST_F(SystemMenu, AWheelDeletedInTheListGivesWayToTheFirstOne)
{
    const TWheel* pUserWheel = FindRecord<TWheel>(Cfg().m_Wheels, "User wheel", nullptr);
    ASSERT_NE(nullptr, pUserWheel);
    const TWheel* pFirst = &*Cfg().m_Wheels.GetFirst();
    ASSERT_NE(pFirst, pUserWheel);
    Live().m_pWheel = pUserWheel;
    const T_SDL_InterfaceDefinition& Wheels = Layout(SCREEN_WHEELS);
    const std::vector<SDLKey> Back = AndPush(TurnsToFocus(Wheels, CONTROL_CANCEL));
    TMenu Menu;
    Menu.Press(CONTROL_SM_PAGE);
    Menu.Press(CONTROL_SM_WHEELS, Back);
    Menu.Do(
        [&]
        {
            EXPECT_EQ("User wheel", Text(Menu.m_Settings.m_pWheel->m_Name));
            EXPECT_FALSE(Saved());
        });
    // The third row chosen and deleted with yes, then back.
    std::vector<SDLKey> Delete = {SDLK_RETURN, SDLK_LEFT, SDLK_LEFT, SDLK_RETURN};
    Delete = Then(Delete, AndPush(TurnsToFocus(Wheels, CONTROL_WHEEL_DELETE)));
    Delete = Then(Delete, {SDLK_RIGHT, SDLK_RETURN});
    const size_t szFromDelete = TurnsToFocus(Wheels, CONTROL_WHEEL_DELETE).size();
    Delete = Then(Delete, std::vector<SDLKey>(Back.size() - 1 - szFromDelete, SDLK_LEFT));
    Delete.push_back(SDLK_RETURN);
    Menu.Press(CONTROL_SM_WHEELS, Delete);
    Menu.Do(
        [&]
        {
            pFirst = &*Cfg().m_Wheels.GetFirst();
            EXPECT_EQ(nullptr, FindRecord<TWheel>(Cfg().m_Wheels, "User wheel", nullptr));
            EXPECT_EQ(pFirst, Menu.m_Settings.m_pWheel);
            EXPECT_EQ(pFirst, Live().m_pWheel);
            EXPECT_EQ(Text(pFirst->m_Name), SavedValue("Wheel"));
        });
    Menu.Leave();
    EXPECT_EQ(CONTROL_CANCEL, Menu.Run());
    EXPECT_EQ(0, TMenu::DropKeys());
    EXPECT_EQ(Text(pFirst->m_Name), SavedValue("Wheel"));
}

// ---------------------------------------------------------------------------
// From the main menu

// The main menu as the program runs it, its keys given all at once: each
// loop that opens takes them in order.
class SystemMenuFromTheMainMenu : public SystemMenu
{
protected:
    // Switch off asked, then the hidden sequence keyed.
    static std::vector<SDLKey> OpenKeys()
    {
        return Then({SDLK_RETURN}, SequenceKeys(SERVICE_SEQUENCE_SYSTEM_MENU));
    }

    // The main menu's result once the keys are taken; those left over are
    // dropped and counted.
    int RunMainMenu(const std::vector<SDLKey>& Keys, int& nLeft)
    {
        TObservedScreen<TMainScreen> Main;
        Main.Do(
            [&]
            {
                Main.m_Interface.SetFocus(Main.m_Interface.GetControl(CONTROL_SWITCH_OFF), false);
                PushKeys(Keys);
            });
        Main.Until(TMenu::KeysTaken);
        const int iResult = RunWatched([&] { return Main.m_Interface.Activate(Main, nullptr); });
        nLeft = TMenu::DropKeys();
        return iResult;
    }
};

// The sequence keyed at the switch-off question opens the system menu; the
// date set there and saved reaches the system clock and the hardware clock
// through the stand-in tools, and the main menu closes with 5 for the start
// screen to connect again.
TEST_F(SystemMenuFromTheMainMenu, TheHiddenSequenceOpensTheMenuAndSavingSetsTheClock)
{
    std::vector<SDLKey> Keys = OpenKeys();
    Keys = Then(Keys, AndPush(MenuTurns(CONTROL_SM_REMOTE_CONTROL, CONTROL_SM_DATE_TIME)));
    Keys = Then(Keys, DateKeys(true));
    Keys = Then(Keys, AndPush(MenuTurns(CONTROL_SM_DATE_TIME, CONTROL_OK)));
    int nLeft = -1;
    EXPECT_EQ(5, RunMainMenu(Keys, nLeft));
    EXPECT_EQ(0, nLeft);
    const std::vector<std::string> Journal = NewJournalLines();
    const auto Date =
        std::find_if(Journal.begin(), Journal.end(),
                     [](const std::string& Line) { return Line.rfind("date ", 0) == 0; });
    ASSERT_NE(Journal.end(), Date);
    EXPECT_EQ(std::to_string(ThisYear() + 1), Date->substr(Date->size() - 4));
    ASSERT_NE(Journal.end(), Date + 1);
    EXPECT_EQ("hwclock --systohc", *(Date + 1));
    EXPECT_TRUE(Saved());
}

// A menu that chose another language asks for a new one, which the main
// menu opens at once; leaving that one closes the main menu with 5.
TEST_F(SystemMenuFromTheMainMenu, AChosenLanguageOpensANewMenu)
{
    std::vector<SDLKey> Keys = OpenKeys();
    Keys = Then(Keys, AndPush(MenuTurns(CONTROL_SM_REMOTE_CONTROL, CONTROL_SM_LANGUAGE)));
    // The instruction, the next row, the choice.
    Keys = Then(Keys, {SDLK_RETURN, SDLK_LEFT, SDLK_RETURN});
    // The new menu, left unchanged.
    Keys = Then(Keys, AndPush(MenuTurns(CONTROL_SM_REMOTE_CONTROL, CONTROL_CANCEL)));
    int nLeft = -1;
    EXPECT_EQ(5, RunMainMenu(Keys, nLeft));
    EXPECT_EQ(0, nLeft);
    EXPECT_EQ("Deutsch", SavedValue("Language"));
}
