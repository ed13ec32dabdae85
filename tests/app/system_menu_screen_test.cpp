// The system menu from the English interface file on the bench, run by the
// knob on the shipped configuration and settings with the link open to the
// CU simulator: its pages and what hides on them, the labels, the switches,
// the values edited live (the battery voltage per step, the backlight sent
// once the knob rests, on the test clock), saving (the clock set through the
// stand-in tools, the live values kept, the JPEG note, the beep flag),
// leaving with and without the question, the screens and lists it opens and
// the wheel check after the wheel list. Then the main menu's switch-off
// question opening it through the hidden sequence, and opening a new one
// after a language was chosen. Last, the maintenance: formatting the project
// disk, the system upgrade's answers and the restores of the settings,
// checked against the stand-in tools' journal and the disks' files, and a
// language switch and back under the main menu.

#include "app/system_menu_screen.h"

#include "YRB_SDL/list_control.h"
#include "YRB_SDL/sdl_text.h"
#include "YRB_YTL/date_time.h"
#include "YRB_YTL/process.h"
#include "YRB_YTL/time_globals.h"
#include "app/cfg.h"
#include "app/common.h"
#include "app/custom_controls.h"
#include "app/helpers.h"
#include "app/linux_functions.h"
#include "app/main_loop.h"
#include "app/main_screen.h"
#include "app/project_device_globals.h"
#include "app/remote_control_handler.h"
#include "app/resource_uses.h"

#include "support/app_screen_fixture.h"
#include "support/box_answers.h"
#include "support/cu_link_fixture.h"
#include "support/drawn_lines.h"
#include "support/key_driver.h"
#include "support/live_settings.h"
#include "support/observed_screen.h"
#include "support/own_bench.h"
#include "support/settings_disk.h"
#include "support/test_clock.h"
#include "support/watched_run.h"
#include "support/wheel_screens.h"
#include "support/ytl_text.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <unistd.h>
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

TCfg& Cfg()
{
    return g_ProjectDeviceGlobals.m_Cfg;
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
// link open to the CU simulator, the configuration disk on "/mnt/hda3"
// without a "settings.conf" or "main.conf" of the user, and the program
// folder, where the language files lie, the working folder, as on the unit.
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
        m_StartFolder = std::filesystem::current_path();
        std::filesystem::current_path(PROGRAM_FOLDER);
    }

    void TearDown() override
    {
        if (!m_StartFolder.empty())
            std::filesystem::current_path(m_StartFolder);
        g_RemoteControlHandler.Stop();
        std::filesystem::remove_all(SAVED_SETTINGS);
        m_pDisk.reset();
        Live() = TSettings();
        Cfg() = TCfg();
        TAppScreenTest::TearDown();
    }

    size_t Backlights() { return CommandCount(BACKLIGHT_CODE); }

    std::unique_ptr<TConfigDisk> m_pDisk;
    std::filesystem::path m_StartFolder;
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

// From the main menu's switch-off button: switch off asked, then the hidden
// sequence keyed.
std::vector<SDLKey> OpenKeys()
{
    return Then({SDLK_RETURN}, SequenceKeys(SERVICE_SEQUENCE_SYSTEM_MENU));
}

// The main menu as the program runs it, its keys given all at once: each
// loop that opens takes them in order.
class SystemMenuFromTheMainMenu : public SystemMenu
{
protected:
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

// A menu that chose another language, a date entered before, asks for a
// new one, which the main menu opens at once; the date was set with the
// language, once, and leaving the new menu asks nothing and closes the main
// menu with 5.
TEST_F(SystemMenuFromTheMainMenu, AChosenLanguageOpensANewMenu)
{
    std::vector<SDLKey> Keys = OpenKeys();
    Keys = Then(Keys, AndPush(MenuTurns(CONTROL_SM_REMOTE_CONTROL, CONTROL_SM_DATE_TIME)));
    Keys = Then(Keys, DateKeys(true));
    // Right turns walk the focus back to the language.
    const size_t szBack = MenuTurns(CONTROL_SM_LANGUAGE, CONTROL_SM_DATE_TIME).size();
    Keys = Then(Keys, AndPush(std::vector<SDLKey>(szBack, SDLK_RIGHT)));
    // The instruction, the next row, the choice.
    Keys = Then(Keys, {SDLK_RETURN, SDLK_LEFT, SDLK_RETURN});
    // The new menu, left unchanged.
    Keys = Then(Keys, AndPush(MenuTurns(CONTROL_SM_REMOTE_CONTROL, CONTROL_CANCEL)));
    int nLeft = -1;
    EXPECT_EQ(5, RunMainMenu(Keys, nLeft));
    EXPECT_EQ(0, nLeft);
    EXPECT_EQ("Deutsch", SavedValue("Language"));
    const std::vector<std::string> Journal = NewJournalLines();
    EXPECT_EQ(1,
              std::count_if(Journal.begin(), Journal.end(),
                            [](const std::string& Line) { return Line.rfind("date ", 0) == 0; }));
}

// ---------------------------------------------------------------------------
// Maintenance: the project disk, the upgrade, the settings' copies

namespace
{

const unsigned short BEEP_CODE = 20;
const char* const PREDEFINED_FOLDER = "/mnt/hda2/root/";
const char* const USER_FOLDER = "/mnt/hda3/";
// What a file that is not there reads as.
const std::string NONE = "(none)";

// The unit does not come back from a restart, and the stand-in for it would
// end the bench: while the catcher lives, "reboot" throws this instead of
// running, out of the screens that asked for it.
struct TRebooted
{
};

class TRebootCatcher
{
public:
    TRebootCatcher() : m_pPrevious(SetShellCommandRunner(Run)) { ms_pPrevious = m_pPrevious; }
    ~TRebootCatcher() { SetShellCommandRunner(m_pPrevious); }
    TRebootCatcher(const TRebootCatcher&) = delete;
    TRebootCatcher& operator=(const TRebootCatcher&) = delete;

private:
    static int Run(const char* pszCommand)
    {
        if (std::string(pszCommand).rfind("reboot", 0) == 0)
            throw TRebooted();
        return ms_pPrevious(pszCommand);
    }

    static inline TShellCommandRunner ms_pPrevious = nullptr;
    TShellCommandRunner m_pPrevious;
};

// Stands in for the upgrade: it writes its progress on the notice, as the
// upgrade does, and ends with the result the test sets.
class TUpgradeStandIn
{
public:
    TUpgradeStandIn() : m_pPrevious(g_pSystemUpgrade)
    {
        ms_pThis = this;
        g_pSystemUpgrade = Upgrade;
    }
    ~TUpgradeStandIn()
    {
        g_pSystemUpgrade = m_pPrevious;
        ms_pThis = nullptr;
    }
    TUpgradeStandIn(const TUpgradeStandIn&) = delete;
    TUpgradeStandIn& operator=(const TUpgradeStandIn&) = delete;

    int m_iResult = 0;

private:
    static int Upgrade(TMessageSDL_Control* pMessage, T_SDL_Interface*)
    {
        pMessage->SetText(g_ProjectDeviceGlobals.m_Resources.GetString(STRING_UPGRADE_COPYING));
        pMessage->ShowOverlaid(false);
        return ms_pThis->m_iResult;
    }

    static inline TUpgradeStandIn* ms_pThis = nullptr;
    int (*m_pPrevious)(TMessageSDL_Control*, T_SDL_Interface*);
};

std::string Factory(const char* pszFile)
{
    std::ifstream File(std::string(YRB_DATA_FOLDER) + pszFile, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
}

std::string Changed(std::string Text, const std::string& From, const std::string& To)
{
    const size_t szAt = Text.find(From);
    EXPECT_NE(std::string::npos, szAt) << From;
    return szAt == std::string::npos ? Text : Text.replace(szAt, From.size(), To);
}

// Copies that differ from the factory files where the tests look: another
// wheel in the configuration, the kill switch on in the settings.
const std::string OTHER_CFG = Changed(Factory("main.conf"), "Cart wheel", "Preset wheel");
const std::string OTHER_SETTINGS =
    Changed(Factory("settings.conf"), "KillswitchActive  = false", "KillswitchActive  = true");
const std::string BROKEN_CFG = "Wheels\n{\n";
const std::string BROKEN_SETTINGS = "General\n{\n\tDepth = nowhere\n}\n";

bool HasWheel(const char* pszName)
{
    return FindRecord<TWheel>(Cfg().m_Wheels, pszName, nullptr) != nullptr;
}

// The live configuration's first wheel record: a load replaces it.
const TWheel* FirstWheel()
{
    return &*Cfg().m_Wheels.GetFirst();
}

class SystemMenuMaintenance : public SystemMenu
{
protected:
    void SetUp() override
    {
        SystemMenu::SetUp();
        if (HasFatalFailure())
            return;
        Link().m_bBeepEnabled = true;
        m_szJournal = ToolJournal().size();
    }

    // An upgrade or a restore can change the factory files of the program
    // folder, which the next test on this bench reads.
    void TearDown() override
    {
        RestoreProgramFolder();
        SystemMenu::TearDown();
    }

    static int Shell(const std::string& Command) { return RunShellCommand(Command.c_str()); }

    // The tools that ran since the last call.
    std::vector<std::string> Tools()
    {
        const std::vector<std::string> Journal = ToolJournal();
        const std::vector<std::string> New(Journal.begin() + static_cast<long>(m_szJournal),
                                           Journal.end());
        m_szJournal = Journal.size();
        return New;
    }

    // A file of a partition that the menu mounts and unmounts itself.
    static std::string OnDisk(const char* pszDevice, const char* pszFolder, const std::string& Path)
    {
        TMountedDisk Disk(pszDevice, pszFolder);
        return std::filesystem::exists(Path) ? FileText(Path) : NONE;
    }

    static std::string Predefined(const char* pszFile)
    {
        return OnDisk("/dev/hdc2", "/mnt/hda2", PREDEFINED_FOLDER + std::string(pszFile));
    }

    static std::string User(const char* pszFile)
    {
        const std::string Path = USER_FOLDER + std::string(pszFile);
        return std::filesystem::exists(Path) ? FileText(Path) : NONE;
    }

    static void Write(const std::string& Path, const std::string& Text)
    {
        std::filesystem::create_directories(std::filesystem::path(Path).parent_path());
        std::ofstream(Path, std::ios::binary) << Text;
    }

    // NONE removes the file.
    static void Lay(const std::string& Path, const std::string& Text)
    {
        if (Text == NONE)
            std::filesystem::remove(Path);
        else
            Write(Path, Text);
    }

    static void LayPredefined(const std::string& CfgText, const std::string& SettingsText)
    {
        TMountedDisk Disk("/dev/hdc2", "/mnt/hda2");
        Lay(PREDEFINED_FOLDER + std::string(CFG_FILE_NAME), CfgText);
        Lay(PREDEFINED_FOLDER + std::string(SETTINGS_FILE_NAME), SettingsText);
    }

    // The stick in the third slot with the files.
    void PlugInTheStick(const std::vector<std::pair<std::string, std::string>>& Files)
    {
        const std::string Stick = std::string(Path("stick"));
        std::filesystem::remove_all(Stick);
        std::filesystem::create_directories(Stick);
        for (const auto& File : Files)
            Write(Stick + "/" + File.first, File.second);
        ASSERT_EQ(0, Shell("tar -cf /dev/sdc1 -C " + Stick + " ."));
    }

    // A packed system of the version on the stick, beside the files;
    // answers the image's bytes.
    std::string PlugInASystemStick(const std::string& Version,
                                   std::vector<std::pair<std::string, std::string>> Files = {})
    {
        const std::string System = std::string(Path("system"));
        Write(System + "/boot/vmlinuz", "new kernel");
        Write(System + "/boot/grub/grub.conf", "new boot configuration");
        Write(System + "/root/mon1/fZRVER_005", Version);
        const std::string Image = std::string(Path("ram10img.gz"));
        EXPECT_EQ(0, Shell("tar -cf - -C " + System + " . | gzip >" + Image));
        Files.push_back({"ram10img.gz", FileText(Image)});
        PlugInTheStick(Files);
        return FileText(Image);
    }

    size_t m_szJournal = 0;
};

} // namespace

// A yes to the question formats the project disk, whose files are then
// gone, says so and restarts the unit with the display dark and the disks
// left clean; a no formats nothing; a disk that does not unmount or that
// mke2fs refuses is reported, and the menu stays with the focus back on the
// button and the recordings mounted.
TEST_F(SystemMenuMaintenance, FormattingTheProjectDiskRestartsTheUnit)
{
    const std::vector<SDLKey> YES = {SDLK_RIGHT, SDLK_RETURN};
    const struct
    {
        const char* pszCase;
        std::vector<SDLKey> Keys;
        bool bBusy;
        bool bRefused;
        std::vector<std::string> Tools;
        std::vector<std::string> Box;
        bool bRestarts;
    } Cases[] = {
        {"no", {SDLK_RETURN}, false, false, {}, {}, false},
        {"a busy disk",
         Then(YES, {SDLK_RETURN}),
         true,
         false,
         {"umount /mnt/hda1"},
         {"Error", "Unable to format project disk"},
         false},
        {"refused by mke2fs",
         Then(YES, {SDLK_RETURN}),
         false,
         true,
         {"umount /mnt/hda1", "mke2fs /dev/hdc1", "mount /dev/hdc1 /mnt/hda1"},
         {"Error", "Unable to format project disk"},
         false},
        {"yes",
         Then(YES, {SDLK_RETURN}),
         false,
         false,
         {"umount /mnt/hda1", "mke2fs /dev/hdc1", "mount /dev/hdc1 /mnt/hda1", "umount /mnt/hda1",
          "umount /mnt/hda3"},
         {"Information", "Project data disk has been formated.", "System will now reboot"},
         true},
    };
    const TRebootCatcher Catcher;
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszCase);
        ASSERT_EQ(0, Shell("mount /dev/hdc1 /mnt/hda1"));
        Write("/mnt/hda1/line1.qv3", "traces");
        const int iFd = Case.bBusy ? open("/mnt/hda1/line1.qv3", O_RDONLY) : -1;
        if (Case.bRefused)
            ScriptToolStatus("mke2fs", 1, 1);
        std::filesystem::remove("/mnt/hda3/hda1_ok");
        Tools();
        const size_t szBacklights = Backlights();
        TDrawnLines Drawn;
        TMenu Menu;
        Menu.Press(CONTROL_SM_FORMAT_DISK, Case.Keys);
        if (Case.bRestarts)
        {
            EXPECT_THROW(Menu.Run(), TRebooted);
        }
        else
        {
            Menu.Do(
                [&] {
                    EXPECT_EQ(CONTROL_SM_FORMAT_DISK,
                              (*Menu.m_Interface.m_FocusedControl)->GetID());
                });
            EXPECT_EQ(0, Menu.Run());
        }
        ClearToolScript();
        EXPECT_EQ(0, TMenu::DropKeys());
        EXPECT_TRUE(
            Drawn.Drew(Lines({String(STRING_QUESTION_CAPTION), String(STRING_FORMAT_QUESTION)})))
            << Drawn.Describe();
        EXPECT_EQ(!Case.Tools.empty(), Drawn.Drew({"Formating project disk ..."}))
            << Drawn.Describe();
        EXPECT_TRUE(Drawn.Drew(Case.Box)) << Drawn.Describe();
        EXPECT_EQ(Case.Tools, Tools());
        EXPECT_EQ(szBacklights + Case.bRestarts, Backlights());
        if (iFd >= 0)
            close(iFd);
        if (Case.bRestarts)
        {
            EXPECT_EQ("255", Get("backlight"));
            EXPECT_EQ(NONE, OnDisk("/dev/hdc1", "/mnt/hda1", "/mnt/hda1/line1.qv3"));
            EXPECT_NE(NONE, OnDisk("/dev/hdc3", "/mnt/hda3", "/mnt/hda3/hda1_ok"));
            ASSERT_EQ(0, Shell("mount /dev/hdc3 /mnt/hda3"));
        }
        else
        {
            EXPECT_EQ("traces", FileText("/mnt/hda1/line1.qv3"));
            ASSERT_EQ(0, Shell("umount /mnt/hda1"));
        }
    }
}

// On the unit nothing comes after the restart: the format ends with the
// reboot stand-in, which ends the unit's bench once the disks are clean.
TEST_F(SystemMenuMaintenance, AFormatEndsWithTheUnitsReboot)
{
    if (InOwnBench())
    {
        ASSERT_EQ(0, Shell("mount /dev/hdc1 /mnt/hda1"));
        TMenu Menu;
        Menu.Press(CONTROL_SM_FORMAT_DISK, {SDLK_RIGHT, SDLK_RETURN, SDLK_RETURN});
        Menu.Run();
        ADD_FAILURE() << "the unit did not restart";
        return;
    }
    m_pDisk.reset();
    const TOwnBenchRun Ended = RunInOwnBench(std::string(Folder()));
    EXPECT_EQ(BENCH_REBOOTED_STATUS, Ended.iStatus) << Ended.Output;
    EXPECT_EQ(1u, ChildFolders().size()) << "the reboot's run made its test folder elsewhere";
    EXPECT_NE(std::string::npos, Ended.Output.find("bench: the unit rebooted: reboot -f"))
        << Ended.Output;
    EXPECT_EQ(std::string::npos, Ended.Output.find("Failure")) << Ended.Output;
    const std::vector<std::string> End = {"umount /mnt/hda1",          "mke2fs /dev/hdc1",
                                          "mount /dev/hdc1 /mnt/hda1", "umount /mnt/hda1",
                                          "umount /mnt/hda3",          "reboot -f"};
    ASSERT_GE(Ended.Journal.size(), End.size());
    EXPECT_EQ(End, std::vector<std::string>(Ended.Journal.end() - static_cast<long>(End.size()),
                                            Ended.Journal.end()));
}

// The upgrade's failures each in a box under the error caption, with a text
// of their own or their number; a decline in silence. Each time the notice
// the upgrade left is gone, the focus is back on the button and the menu
// stays; nothing else runs. After every result that may have unpacked the
// image over partition 3 the live configuration and settings are on it
// again.
TEST_F(SystemMenuMaintenance, TheUpgradesFailuresAreShownEachWithItsText)
{
    const struct
    {
        int iResult;
        std::string Text;
        bool bSaved;
    } Cases[] = {
        {UPGRADE_NO_STICK, String(STRING_NO_USB_STICK), false},
        {UPGRADE_NOTHING_TO_DO_OR_UNPACK_FAILED, String(STRING_NO_SYSTEM_ON_STICK), true},
        {UPGRADE_IMAGE_NOT_MOUNTED, String(STRING_STICK_SYSTEM_DAMAGED), true},
        {UPGRADE_NO_VERSION, "Upgrade error 4!", true},
        {UPGRADE_DECLINED, "", true},
        {UPGRADE_STORE_NOT_MOUNTED, "Upgrade error 6!", true},
        {UPGRADE_COPY_FAILED, "Upgrade error 7!", true},
        {UPGRADE_REPLACE_FAILED, "Upgrade error 8!", true},
        {UPGRADE_BOOT_LOADER_FAILED, "Upgrade error 9!", true},
        {UPGRADE_CONFIG_NOT_UNMOUNTED, "Upgrade error 11!", false},
        {UPGRADE_INSTALL_FAILED, "Upgrade error 12!", true},
    };
    TUpgradeStandIn StandIn;
    TDrawnLines Drawn;
    TMenu Menu;
    for (const auto& Case : Cases)
    {
        Menu.Do(
            [&]
            {
                StandIn.m_iResult = Case.iResult;
                Drawn.Clear();
            });
        Menu.Press(CONTROL_SM_UPGRADE,
                   Case.Text.empty() ? std::vector<SDLKey>() : std::vector<SDLKey>{SDLK_RETURN});
        Menu.Do(
            [&]
            {
                SCOPED_TRACE(Case.iResult);
                EXPECT_TRUE(Drawn.Drew({String(STRING_UPGRADE_COPYING)})) << Drawn.Describe();
                if (Case.Text.empty())
                    EXPECT_FALSE(Drawn.Drew({String(STRING_ERROR_CAPTION)})) << Drawn.Describe();
                else
                    EXPECT_TRUE(Drawn.Drew(Lines({String(STRING_ERROR_CAPTION), Case.Text})))
                        << Drawn.Describe();
                EXPECT_FALSE(Menu.m_pMessage->IsVisible());
                EXPECT_EQ(CONTROL_SM_UPGRADE, (*Menu.m_Interface.m_FocusedControl)->GetID());
                EXPECT_EQ(Case.bSaved, Saved());
                EXPECT_EQ(Case.bSaved, std::filesystem::exists(SAVED_CFG));
                std::filesystem::remove(SAVED_SETTINGS);
                std::filesystem::remove(SAVED_CFG);
            });
    }
    EXPECT_EQ(0, Menu.Run());
    EXPECT_EQ(0, TMenu::DropKeys());
    EXPECT_EQ(std::vector<std::string>(), Tools());
}

// A declined upgrade gave partition 3 up, empty: the live configuration and
// settings are on it again at once, byte for byte as the shut-down writes
// them (not the stick's "main.conf"), so that neither a power cut nor an
// immediate switch-off loses them. A partition 3 that did not mount again
// is reported.
TEST_F(SystemMenuMaintenance, AnUpgradeThatGaveUpPartition3WritesTheLiveConfigurationBack)
{
    // The restore's mount, after the stick's three slots, the predefined
    // partition's and the unpacked image's.
    const unsigned RESTORE_MOUNT_CALL = 6;
    const struct
    {
        const char* pszCase;
        bool bRestoreMountFails;
    } Cases[] = {{"declined", false}, {"partition 3 not mounted again", true}};
    const std::string LiveFolder = std::string(Path("live")) + "/";
    std::filesystem::create_directories(LiveFolder);
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszCase);
        Live().m_bKillswitchActive = true;
        SaveConfigurations(LiveFolder.c_str());
        Write("/root/mon1/fZRVER_005", "1.07abcd");
        PlugInASystemStick("1.07efgh", {{"main.conf", OTHER_CFG}});
        if (Case.bRestoreMountFails)
            ScriptToolStatus("mount", RESTORE_MOUNT_CALL, 32);
        TBoxAnswers Answers({String(STRING_QUESTION_CAPTION), String(STRING_ERROR_CAPTION)});
        TMenu Menu;
        Menu.Press(CONTROL_SM_UPGRADE);
        EXPECT_EQ(0, Menu.Run());
        ClearToolScript();
        EXPECT_EQ(0, TMenu::DropKeys());
        std::string Question = String(STRING_OLDER_SYSTEM);
        std::replace(Question.begin(), Question.end(), '\n', ' ');
        EXPECT_NE(std::string::npos, Answers.m_Texts.find(Question)) << Answers.m_Texts;
        if (Case.bRestoreMountFails)
        {
            EXPECT_EQ(2u, Answers.m_nBoxes) << Answers.m_Texts;
            EXPECT_NE(std::string::npos, Answers.m_Texts.find("/mnt/hda3/settings.conf"))
                << Answers.m_Texts;
            ASSERT_EQ(0, Shell("mount /dev/hdc3 /mnt/hda3"));
        }
        else
        {
            EXPECT_EQ(1u, Answers.m_nBoxes) << Answers.m_Texts;
            EXPECT_EQ(FileText(LiveFolder + CFG_FILE_NAME), User(CFG_FILE_NAME));
            EXPECT_EQ(FileText(LiveFolder + SETTINGS_FILE_NAME), User(SETTINGS_FILE_NAME));
        }
        EXPECT_EQ(OTHER_CFG, Predefined(CFG_FILE_NAME));
    }
}

// After a new system both configuration files go from the predefined and
// the user's copies, so that the unit starts on the new system's factory
// files; the CU beeps, a box says so, and the unit restarts with the notice
// up and the display dark.
TEST_F(SystemMenuMaintenance, ANewSystemTakesTheSettingsFilesAwayAndRestarts)
{
    LayPredefined(OTHER_CFG, OTHER_SETTINGS);
    Write("/mnt/hda3/main.conf", OTHER_CFG);
    Write("/mnt/hda3/settings.conf", OTHER_SETTINGS);
    const size_t szBeeps = CommandCount(BEEP_CODE);
    TUpgradeStandIn StandIn;
    StandIn.m_iResult = UPGRADE_INSTALLED;
    const TRebootCatcher Catcher;
    TDrawnLines Drawn;
    Tools();
    TMenu Menu;
    Menu.Press(CONTROL_SM_UPGRADE, {SDLK_RETURN});
    EXPECT_THROW(Menu.Run(), TRebooted);
    EXPECT_EQ(0, TMenu::DropKeys());
    EXPECT_EQ(szBeeps + 1, CommandCount(BEEP_CODE));
    EXPECT_TRUE(Drawn.Drew(Lines({String(STRING_UPGRADE_DONE), String(STRING_RESTARTING)})))
        << Drawn.Describe();
    EXPECT_EQ("255", Get("backlight"));
    EXPECT_EQ((std::vector<std::string>{"mount /dev/hdc2 /mnt/hda2", "umount /mnt/hda2",
                                        "umount /mnt/hda1", "umount /mnt/hda3"}),
              Tools());
    EXPECT_EQ(NONE, Predefined("main.conf"));
    EXPECT_EQ(NONE, Predefined("settings.conf"));
    EXPECT_EQ(NONE, OnDisk("/dev/hdc3", "/mnt/hda3", "/mnt/hda3/main.conf"));
    EXPECT_EQ(NONE, OnDisk("/dev/hdc3", "/mnt/hda3", "/mnt/hda3/settings.conf"));
    ASSERT_EQ(0, Shell("mount /dev/hdc3 /mnt/hda3"));
}

// A system upgrade on the bench from a stick with a newer system: the new
// boot image installed, the box, and the restart.
TEST_F(SystemMenuMaintenance, AnUpgradeOnTheBenchInstallsTheStickSystemAndRestarts)
{
    {
        TMountedDisk Boot("/dev/hdc2", "/mnt/hda2");
        std::filesystem::create_directories("/mnt/hda2/boot/grub");
    }
    const std::string Image = PlugInASystemStick("99.0abcd");
    const TRebootCatcher Catcher;
    TDrawnLines Drawn;
    TMenu Menu;
    Menu.Press(CONTROL_SM_UPGRADE, {SDLK_RETURN});
    EXPECT_THROW(Menu.Run(), TRebooted);
    EXPECT_EQ(0, TMenu::DropKeys());
    EXPECT_TRUE(Drawn.Drew(Lines(
        {String(STRING_UPGRADE_COPYING), String(STRING_UPGRADE_DONE), String(STRING_RESTARTING)})))
        << Drawn.Describe();
    const std::vector<std::string> Journal = Tools();
    ASSERT_GE(Journal.size(), 4u);
    EXPECT_NE(Journal.end(), std::find(Journal.begin(), Journal.end(), "my-grub-install"));
    EXPECT_EQ((std::vector<std::string>{"mount /dev/hdc2 /mnt/hda2", "umount /mnt/hda2",
                                        "umount /mnt/hda1", "umount /mnt/hda3"}),
              std::vector<std::string>(Journal.end() - 4, Journal.end()));
    EXPECT_EQ(Image, OnDisk("/dev/hdc2", "/mnt/hda2", "/mnt/hda2/boot/ram10img.gz"));
    EXPECT_EQ("255", Get("backlight"));
}

// A stick with configuration files only: those that load become the user's
// and the live ones; damaged, they give way to the factory files, after a
// box that says so. Either way the working copy takes the live settings
// again.
TEST_F(SystemMenuMaintenance, SettingsFromAStickAreTakenWhenTheyLoad)
{
    const struct
    {
        const char* pszCase;
        std::string StickCfg;
        std::vector<std::string> Box;
        std::string UserCfg, UserSettings;
        bool bPresetWheel;
    } Cases[] = {
        {"good", OTHER_CFG, Lines({String(STRING_STICK_SETTINGS_TAKEN)}), OTHER_CFG, OTHER_SETTINGS,
         true},
        {"damaged", BROKEN_CFG,
         Lines({String(STRING_ERROR_CAPTION), String(STRING_STICK_SETTINGS_DAMAGED)}),
         Factory("main.conf"), Factory("settings.conf"), false},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszCase);
        LayPredefined(NONE, NONE);
        PlugInTheStick({{"main.conf", Case.StickCfg}, {"settings.conf", OTHER_SETTINGS}});
        Tools();
        TDrawnLines Drawn;
        TMenu Menu;
        Menu.Press(CONTROL_SM_POWER_SAVE);
        Menu.Press(CONTROL_SM_UPGRADE, {SDLK_RETURN});
        Menu.Do(
            [&]
            {
                EXPECT_TRUE(Drawn.Drew(Case.Box)) << Drawn.Describe();
                EXPECT_FALSE(Drawn.Drew({String(STRING_RESTORE_FAILED)})) << Drawn.Describe();
                EXPECT_TRUE(Menu.m_Settings == Live());
                EXPECT_EQ(Live().m_bPowerSaveMode, Menu.m_Settings.m_bPowerSaveMode);
            });
        EXPECT_EQ(0, Menu.Run());
        EXPECT_EQ(0, TMenu::DropKeys());
        EXPECT_EQ(Case.UserCfg, User("main.conf"));
        EXPECT_EQ(Case.UserSettings, User("settings.conf"));
        EXPECT_EQ(Case.bPresetWheel, HasWheel("Preset wheel"));
        EXPECT_EQ(Case.bPresetWheel, Live().m_bKillswitchActive);
        const std::vector<std::string> Journal = Tools();
        EXPECT_NE(Journal.end(),
                  std::find(Journal.begin(), Journal.end(), "mount -t vfat /dev/sdc1 /mnt/usb"));
        EXPECT_EQ((std::vector<std::string>{"mount /dev/hdc2 /mnt/hda2", "umount /mnt/hda2"}),
                  std::vector<std::string>(Journal.end() - 2, Journal.end()));
        ASSERT_EQ("", LoadShippedSettings());
        Live().m_bRemoteControl = false;
    }
}

// Stick settings that load but cannot be copied onto a configuration disk
// that is read-only are not reported as taken: the restore failed, and the
// live configuration stays. Damaged ones are reported, and so is the
// factory restore that fails after them.
TEST_F(SystemMenuMaintenance, AFailedRestoreOfStickSettingsIsReported)
{
    const struct
    {
        const char* pszCase;
        std::string PredefinedCfg;
        std::vector<SDLKey> Keys;
        std::vector<std::string> Boxes;
    } Cases[] = {
        {"good",
         OTHER_CFG,
         {SDLK_RETURN},
         Lines({String(STRING_ERROR_CAPTION), String(STRING_RESTORE_FAILED)})},
        {"damaged",
         BROKEN_CFG,
         {SDLK_RETURN, SDLK_RETURN},
         Lines({String(STRING_ERROR_CAPTION), String(STRING_STICK_SETTINGS_DAMAGED),
                String(STRING_ERROR_CAPTION), String(STRING_RESTORE_FAILED)})},
    };
    ASSERT_EQ(0, Shell("umount /mnt/hda3 && mount -r /dev/hdc3 /mnt/hda3"));
    // The next test on this bench finds the user partition writable again.
    const std::shared_ptr<void> Writable(
        nullptr, [](void*) { Shell("umount /mnt/hda3 && mount /dev/hdc3 /mnt/hda3"); });
    TUpgradeStandIn StandIn;
    StandIn.m_iResult = UPGRADE_CONFIG_ONLY;
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszCase);
        LayPredefined(Case.PredefinedCfg, OTHER_SETTINGS);
        const TWheel* pFirstWheel = FirstWheel();
        TDrawnLines Drawn;
        TMenu Menu;
        Menu.Press(CONTROL_SM_UPGRADE, Case.Keys);
        EXPECT_EQ(0, Menu.Run());
        EXPECT_EQ(0, TMenu::DropKeys());
        EXPECT_TRUE(Drawn.Drew(Case.Boxes)) << Drawn.Describe();
        EXPECT_FALSE(Drawn.Drew({String(STRING_STICK_SETTINGS_TAKEN)})) << Drawn.Describe();
        EXPECT_EQ(pFirstWheel, FirstWheel());
        EXPECT_FALSE(Live().m_bKillswitchActive);
    }
}

// The predefined files are tried in a configuration and settings of their
// own: whether they load or not, the live configuration keeps its records,
// the settings point at them still, and the partition is mounted only
// meanwhile.
TEST_F(SystemMenuMaintenance, TestingThePredefinedFilesLeavesTheLiveOnesAlone)
{
    const struct
    {
        const char* pszCase;
        std::string CfgText;
        std::string SettingsText;
        bool bLoads;
    } Cases[] = {
        {"both load", OTHER_CFG, OTHER_SETTINGS, true},
        {"main.conf damaged", BROKEN_CFG, OTHER_SETTINGS, false},
        {"settings.conf damaged", OTHER_CFG, BROKEN_SETTINGS, false},
        {"settings.conf missing", OTHER_CFG, NONE, false},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszCase);
        LayPredefined(Case.CfgText, Case.SettingsText);
        const TWheel* pFirstWheel = FirstWheel();
        const TLanguage* pLanguage = Live().m_pLanguage;
        Tools();
        TSystemMenuScreen Menu;
        EXPECT_EQ(Case.bLoads, Menu.TestConfFiles());
        EXPECT_EQ((std::vector<std::string>{"mount /dev/hdc2 /mnt/hda2", "umount /mnt/hda2"}),
                  Tools());
        EXPECT_EQ(pFirstWheel, FirstWheel());
        EXPECT_FALSE(HasWheel("Preset wheel"));
        EXPECT_EQ(pLanguage, Live().m_pLanguage);
        EXPECT_EQ("English", Text(Live().m_pLanguage->m_Name));
        EXPECT_FALSE(Live().m_bKillswitchActive);
        EXPECT_EQ("", Text(GetErrorText()));
    }
}

// A restore copies "main.conf", then "settings.conf", onto the user's
// copies, from the predefined ones or from the program folder's by way of
// them, and loads both; the working copy takes the live settings again,
// pending edits dropped. A missing file stops the copying where it is and
// nothing is loaded; a "main.conf" that does not load leaves the live
// configuration as it was, while the settings are loaded. Failures are
// shown.
TEST_F(SystemMenuMaintenance, RestoresCopyTheFilesAndLoadThem)
{
    const std::string FACTORY_CFG = Factory("main.conf");
    const std::string FACTORY_SETTINGS = Factory("settings.conf");
    const struct
    {
        const char* pszCase;
        unsigned uButton;
        std::string PredefinedCfg, PredefinedSettings;
        bool bNoFactorySettings;
        bool bRestored;
        std::string UserCfg, UserSettings;
        std::string PredefinedCfgAfter, PredefinedSettingsAfter;
        bool bCfgLoaded;
        // The live kill switch before and after: a load of the settings
        // changes it.
        bool bKillswitchBefore, bKillswitch;
    } Cases[] = {
        {"predefined", CONTROL_SM_RESTORE_PREDEFINED, OTHER_CFG, OTHER_SETTINGS, false, true,
         OTHER_CFG, OTHER_SETTINGS, OTHER_CFG, OTHER_SETTINGS, true, false, true},
        {"predefined without settings.conf", CONTROL_SM_RESTORE_PREDEFINED, OTHER_CFG, NONE, false,
         false, OTHER_CFG, NONE, OTHER_CFG, NONE, false, false, false},
        {"predefined main.conf damaged", CONTROL_SM_RESTORE_PREDEFINED, BROKEN_CFG, OTHER_SETTINGS,
         false, false, BROKEN_CFG, OTHER_SETTINGS, BROKEN_CFG, OTHER_SETTINGS, false, false, true},
        {"factory", CONTROL_SM_RESTORE_FACTORY, OTHER_CFG, OTHER_SETTINGS, false, true, FACTORY_CFG,
         FACTORY_SETTINGS, FACTORY_CFG, FACTORY_SETTINGS, true, true, false},
        {"factory without settings.conf", CONTROL_SM_RESTORE_FACTORY, OTHER_CFG, OTHER_SETTINGS,
         true, false, FACTORY_CFG, NONE, FACTORY_CFG, OTHER_SETTINGS, false, true, true},
    };
    const std::string FactorySettingsPath = std::string(PROGRAM_FOLDER) + SETTINGS_FILE_NAME;
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszCase);
        LayPredefined(Case.PredefinedCfg, Case.PredefinedSettings);
        Lay(FactorySettingsPath, Case.bNoFactorySettings ? NONE : FACTORY_SETTINGS);
        Live().m_bKillswitchActive = Case.bKillswitchBefore;
        const TWheel* pFirstWheel = FirstWheel();
        Tools();
        testing::internal::CaptureStdout();
        TDrawnLines Drawn;
        TMenu Menu;
        Menu.Press(CONTROL_SM_POWER_SAVE);
        Menu.Press(Case.uButton, {SDLK_RETURN});
        Menu.Do(
            [&]
            {
                EXPECT_TRUE(Menu.m_Settings == Live());
                EXPECT_EQ(Live().m_bPowerSaveMode, Menu.m_Settings.m_bPowerSaveMode);
            });
        EXPECT_EQ(0, Menu.Run());
        const std::string Printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(0, TMenu::DropKeys());
        EXPECT_TRUE(Drawn.Drew(
            Case.bRestored ? Lines({String(STRING_SETTINGS_RESTORED)})
                           : Lines({String(STRING_ERROR_CAPTION), String(STRING_RESTORE_FAILED)})))
            << Drawn.Describe();
        EXPECT_EQ(Case.uButton == CONTROL_SM_RESTORE_FACTORY,
                  Printed.find("System menu: restore factory settings: OnClick\n") !=
                      std::string::npos)
            << Printed;
        EXPECT_EQ((std::vector<std::string>{"mount /dev/hdc2 /mnt/hda2", "umount /mnt/hda2"}),
                  Tools());
        EXPECT_EQ(Case.UserCfg, User("main.conf"));
        EXPECT_EQ(Case.UserSettings, User("settings.conf"));
        EXPECT_EQ(Case.PredefinedCfgAfter, Predefined("main.conf"));
        EXPECT_EQ(Case.PredefinedSettingsAfter, Predefined("settings.conf"));
        EXPECT_EQ(Case.bCfgLoaded, pFirstWheel != FirstWheel());
        EXPECT_EQ(Case.bCfgLoaded && Case.UserCfg == OTHER_CFG, HasWheel("Preset wheel"));
        EXPECT_EQ(Case.bKillswitch, Live().m_bKillswitchActive);
        std::filesystem::remove(SAVED_CFG);
        std::filesystem::remove(SAVED_SETTINGS);
        ASSERT_EQ("", LoadShippedSettings());
        Live().m_bRemoteControl = false;
    }
}

namespace
{

// Whether a line of text was drawn since the watch began; a key driver's
// thread asks.
class TLineDrawn
{
public:
    explicit TLineDrawn(const std::string& Line)
    {
        g_SDL_TextWatcher = [this, Line](const T_SDL_DrawnText& Drawn)
        {
            if (Text(Drawn.m_Text) == Line)
                m_bDrawn = true;
        };
    }
    ~TLineDrawn() { g_SDL_TextWatcher = nullptr; }
    TLineDrawn(const TLineDrawn&) = delete;
    TLineDrawn& operator=(const TLineDrawn&) = delete;

    std::atomic<bool> m_bDrawn{false};
};

} // namespace

// A German unit restored to the preset copy, whose settings are English,
// under the main menu: the restore opens the menu anew in English at once,
// as a language chosen in the list does. Nothing else changes: the restored
// "settings.conf" stays as it came, and a date and time entered before the
// restore is still pending in the new menu, whose Back asks and whose yes
// sets the clock.
TEST_F(SystemMenuMaintenance, ARestoreThatBringsAnotherLanguageOpensTheMenuInIt)
{
    const std::string FACTORY_SETTINGS = Factory("settings.conf");
    const std::string EnglishOff = String(STRING_OFF);
    const std::vector<SDLKey> Back = AndPush(MenuTurns(CONTROL_SM_REMOTE_CONTROL, CONTROL_CANCEL));
    for (const bool bDated : {false, true})
    {
        SCOPED_TRACE(bDated ? "a date entered" : "nothing pending");
        // The records of the configuration each case loads anew.
        Live().m_pLanguage = FindRecord<TLanguage>(Cfg().m_Languages, "Deutsch", nullptr);
        ASSERT_NE(nullptr, Live().m_pLanguage);
        ASSERT_EQ("", ErrorTextOf([] { LoadInterfaceFile("interface_de.conf"); }));
        LayPredefined(Factory("main.conf"), FACTORY_SETTINGS);
        Tools();
        // From the main menu's first button round to switching off; the
        // restore and its box.
        std::vector<SDLKey> Keys = Then({SDLK_RIGHT}, OpenKeys());
        unsigned uFocus = CONTROL_SM_REMOTE_CONTROL;
        if (bDated)
        {
            Keys = Then(Keys, AndPush(MenuTurns(uFocus, CONTROL_SM_DATE_TIME)));
            Keys = Then(Keys, DateKeys(true));
            uFocus = CONTROL_SM_DATE_TIME;
        }
        Keys = Then(Keys, AndPush(MenuTurns(uFocus, CONTROL_SM_RESTORE_PREDEFINED)));
        Keys.push_back(SDLK_RETURN);
        PushKeys(Keys);
        // Back in the new menu, and yes to its question.
        const std::vector<SDLKey> Leave = bDated ? Then(Back, {SDLK_RIGHT, SDLK_RETURN}) : Back;
        const TLineDrawn English(EnglishOff);
        TKeyDriver Driver(
            {{"the menu anew in English", [&English] { return English.m_bDrawn.load(); },
              [Leave] { PushKeys(Leave); }}},
            HANG_LIMIT / 2);
        int iResult = -1;
        EXPECT_NO_THROW(iResult = RunMainScreen());
        EXPECT_EQ("", Driver.Finish());
        EXPECT_EQ(5, iResult);
        EXPECT_EQ(0, TMenu::DropKeys());
        EXPECT_EQ(EnglishOff, String(STRING_OFF));
        EXPECT_EQ("English", Text(Live().m_pLanguage->m_Name));
        const std::vector<std::string> Ran = Tools();
        const auto Date =
            std::find_if(Ran.begin(), Ran.end(),
                         [](const std::string& Line) { return Line.rfind("date ", 0) == 0; });
        if (bDated)
        {
            ASSERT_TRUE(Date != Ran.end()) << "the clock was not set";
            EXPECT_EQ(std::to_string(ThisYear() + 1), Date->substr(Date->size() - 4)) << *Date;
        }
        else
        {
            EXPECT_TRUE(Date == Ran.end()) << *Date;
            // Nothing was saved over the restored copy.
            EXPECT_EQ(FACTORY_SETTINGS, User("settings.conf"));
        }
        std::filesystem::remove(SAVED_CFG);
        std::filesystem::remove(SAVED_SETTINGS);
        ASSERT_EQ("", LoadShippedSettings());
        Live().m_bRemoteControl = false;
    }
}

// The main menu as main runs it, the system menu switched to German and
// back, the first time with a change to JPEG pending. Each new menu is built
// from the new texts, while the menus beneath go on drawing from the
// resources they were built from: the first one shows the note on JPEG, in
// the new language, after the switch. Main frees the old resources once the
// main menu is gone.
TEST_F(SystemMenuFromTheMainMenu, ALanguageAndBackKeepsTheOldResourcesUntilTheMainMenuIsGone)
{
    ASSERT_EQ(SE_PNG, Live().m_ScreenshotExt);
    T_SDL_ResourceStorage German;
    German.Load((std::string(YRB_DATA_FOLDER) + "interface_de.conf").c_str());
    // The notice wraps its lines to its width: its first word starts one.
    const std::string GermanNote = Text(German.GetString(STRING_JPEG_NOTE));
    const std::vector<std::string> Drawn = {String(STRING_OFF),
                                            String(STRING_PLEASE_WAIT),
                                            GermanNote.substr(0, GermanNote.find(' ')),
                                            Text(German.GetString(STRING_OFF)),
                                            Text(German.GetString(STRING_PLEASE_WAIT)),
                                            String(STRING_OFF)};
    // From the main menu's first button round to switching off.
    std::vector<SDLKey> Keys = Then({SDLK_RIGHT}, OpenKeys());
    // PNG on to JPEG; the instruction, the row after English, the note.
    Keys = Then(Keys, AndPush(MenuTurns(CONTROL_SM_REMOTE_CONTROL, CONTROL_SM_SCREENSHOT_EXT)));
    Keys = Then(Keys, {SDLK_RETURN, SDLK_RETURN, SDLK_RETURN});
    Keys = Then(Keys, AndPush(MenuTurns(CONTROL_SM_SCREENSHOT_EXT, CONTROL_SM_LANGUAGE)));
    Keys = Then(Keys, {SDLK_RETURN, SDLK_LEFT, SDLK_RETURN, SDLK_RETURN});
    // The instruction and the row before German.
    Keys = Then(Keys, AndPush(MenuTurns(CONTROL_SM_REMOTE_CONTROL, CONTROL_SM_LANGUAGE)));
    Keys = Then(Keys, {SDLK_RETURN, SDLK_RIGHT, SDLK_RETURN});
    Keys = Then(Keys, AndPush(MenuTurns(CONTROL_SM_REMOTE_CONTROL, CONTROL_CANCEL)));
    PushKeys(Keys);
    TDrawnLines Shown;
    EXPECT_EQ(5, RunWatched([] { return RunMainScreen(); }));
    EXPECT_EQ(0, TMenu::DropKeys());
    EXPECT_TRUE(Shown.Drew(Drawn)) << Shown.Describe();
    EXPECT_TRUE(g_ProjectDeviceGlobals.m_RetiredResources.empty());
    EXPECT_EQ(Drawn[0], String(STRING_OFF));
    EXPECT_EQ("English", SavedValue("Language"));
    EXPECT_EQ("JPEG", SavedValue("ScreenshotExt"));
}
