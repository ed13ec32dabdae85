// The 3D grid settings run by knob events on the factory configuration and
// settings: sides snapped to the line spacing, the size limit of the
// antenna, the default grid, OK saving to the configuration disk, a failed
// save, the view of a recorded grid.

#include "app/3d_project_settings_screen.h"

#include "app/cfg.h"
#include "app/custom_controls.h"
#include "app/project.h"
#include "app/resource_uses.h"

#include "support/settings_screen_fixture.h"
#include "support/ytl_text.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

namespace
{

using TScreen = TScriptedScreen<T_3D_ProjectSettingsScreen>;

struct TGrid
{
    TUnits Units;
    bool bSmall;
    double dSpacing;
    double dWidth;
    double dHeight;
};

class GridSettings : public TSettingsScreenTest
{
protected:
    // The grid of the settings' unit, which becomes their 3D length unit.
    static void SetGrid(TSettings& Settings, const TGrid& Grid)
    {
        Settings.m_Units = Grid.Units;
        Settings.m_bSmall3D_LengthUnits = Grid.bSmall;
        Settings.m_dLineSpacings[Grid.Units][Grid.bSmall] = Grid.dSpacing;
        Settings.m_GridSizes[Grid.Units][Grid.bSmall] = TSize<double>(Grid.dWidth, Grid.dHeight);
    }

    static TSize<double> LiveGrid(const TGrid& Grid)
    {
        return g_ProjectDeviceGlobals.m_Settings.m_GridSizes[Grid.Units][Grid.bSmall];
    }

    static std::string LabelText(TScreen& Screen, unsigned uID)
    {
        return Text(Screen.m_Interface[uID]->GetText());
    }

    // The three values as the labels show them: width, height, spacing.
    static std::string Values(TScreen& Screen)
    {
        return LabelText(Screen, CONTROL_GRID_WIDTH_VALUE) + " x " +
               LabelText(Screen, CONTROL_GRID_HEIGHT_VALUE) + " / " +
               LabelText(Screen, CONTROL_LINE_SPACING_VALUE);
    }

    static std::function<void()> Focus(TScreen& Screen, unsigned uID)
    {
        return [&Screen, uID]
        { Screen.m_Interface.SetFocus(Screen.m_Interface.FindControl(uID), true); };
    }

    // Every antenna records a point every dInterval metres.
    static void SetRecPointInterval(double dInterval)
    {
        TList<TAntenna>& Antennas = g_ProjectDeviceGlobals.m_Cfg.m_Antennas;
        for (TListIterator<TAntenna> Iter = Antennas.GetFirst(); Iter.IsValid();
             Iter = Iter.GetNext())
            Iter->m_dRecPointInterval = dInterval;
    }
};

// Each side is a whole multiple of the spacing within the side limits: after
// its own edit, at the start and when the spacing changes.
TEST_F(GridSettings, SidesAreSnappedToTheLineSpacing)
{
    const struct
    {
        TGrid Grid;
        const char* pszShown;
        std::initializer_list<SDLKey> Keys;
        const char* pszEdited;
    } Cases[] = {
        // 3.3 / 0.5 rounds to 7.
        {{UNITS_SI, false, 0.5, 3, 2},
         "3.00 m x 2.00 m / 0.50 m",
         {SDLK_RETURN, SDLK_RETURN, SDLK_UP, SDLK_UP, SDLK_UP, SDLK_RETURN},
         "3.50 m x 2.00 m / 0.50 m"},
        // 9.9 is the highest multiple of 0.3, 0.3 the lowest.
        {{UNITS_SI, false, 0.3, 10, 2},
         "9.90 m x 2.10 m / 0.30 m",
         {SDLK_RETURN, SDLK_DOWN, SDLK_RETURN, SDLK_RETURN},
         "0.30 m x 2.10 m / 0.30 m"},
        // A new spacing re-snaps both sides.
        {{UNITS_SI, false, 0.5, 3.5, 2},
         "3.50 m x 2.00 m / 0.50 m",
         {SDLK_LEFT, SDLK_LEFT, SDLK_RETURN, SDLK_RETURN, SDLK_DOWN, SDLK_RETURN},
         "3.60 m x 2.00 m / 0.40 m"},
        // Whole centimetres, edited in one stage.
        {{UNITS_SI, true, 10, 300, 200},
         "300 cm x 200 cm / 10 cm",
         {SDLK_LEFT, SDLK_RETURN, SDLK_UP, SDLK_RIGHT, SDLK_RETURN},
         "300 cm x 300 cm / 10 cm"},
        {{UNITS_IMP, true, 12, 200, 100},
         "204.0 in x 96.0 in / 12.0 in",
         {SDLK_RETURN, SDLK_RETURN, SDLK_UP, SDLK_RETURN},
         "204.0 in x 96.0 in / 12.0 in"},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszEdited);
        SetGrid(g_ProjectDeviceGlobals.m_Settings, Case.Grid);
        TScreen Screen("3D_0004");
        std::string Shown;
        Screen.Run(Then({[&] { Shown = Values(Screen); }}, Knob(Case.Keys)), 0);
        EXPECT_EQ(Shown, Case.pszShown);
        EXPECT_EQ(Values(Screen), Case.pszEdited);
        EXPECT_EQ(LabelText(Screen, CONTROL_PROJECT_NAME), "3D_0004");
        // The edits stay in the screen's copy.
        EXPECT_EQ(LiveGrid(Case.Grid).width, Case.Grid.dWidth);
        EXPECT_EQ(LiveGrid(Case.Grid).height, Case.Grid.dHeight);
    }
}

// OK hands the grid to the live settings and saves them; Cancel changes
// nothing.
TEST_F(GridSettings, OkSavesTheEditedGridAndCancelLeavesEverything)
{
    const TGrid Grid{UNITS_SI, false, 0.5, 3, 2};
    for (const bool bOK : {true, false})
    {
        SCOPED_TRACE(bOK);
        SetGrid(g_ProjectDeviceGlobals.m_Settings, Grid);
        TScreen Screen("3D_0004");
        const int iResult = Screen.Run(
            Then(Knob({SDLK_RETURN, SDLK_RETURN, SDLK_UP, SDLK_UP, SDLK_UP, SDLK_RETURN}),
                 Then({Focus(Screen, bOK ? CONTROL_OK : CONTROL_CANCEL)}, Knob({SDLK_RETURN}))),
            0);
        EXPECT_EQ(iResult, bOK ? 1 : 2);
        EXPECT_EQ(LiveGrid(Grid).width, bOK ? 3.5 : 3.0);
        ASSERT_EQ(Saved(), bOK);
        if (!bOK)
            continue;
        TSettings Stored;
        ASSERT_TRUE(Stored.Load(SAVED_SETTINGS.c_str()));
        EXPECT_NEAR(Stored.m_GridSizes[UNITS_SI][false].width, 3.5, 1e-8);
        EXPECT_NEAR(Stored.m_GridSizes[UNITS_SI][false].height, 2.0, 1e-8);
        std::filesystem::remove(SAVED_SETTINGS);
    }
}

// Values pushed through their edits without a turn stay as stored, in each
// unit the factory grid is kept in: OK saves them as they were.
TEST_F(GridSettings, UntouchedEditsKeepTheStoredGrid)
{
    const struct
    {
        TUnits Units;
        bool bSmall;
        // The push that opens the edit, then one to end each stage: whole
        // centimetres have no fraction.
        std::initializer_list<SDLKey> Edit;
    } Cases[] = {
        {UNITS_SI, false, {SDLK_RETURN, SDLK_RETURN, SDLK_RETURN}},
        {UNITS_SI, true, {SDLK_RETURN, SDLK_RETURN}},
        {UNITS_IMP, false, {SDLK_RETURN, SDLK_RETURN, SDLK_RETURN}},
        {UNITS_IMP, true, {SDLK_RETURN, SDLK_RETURN, SDLK_RETURN}},
    };
    TSettings& Live = g_ProjectDeviceGlobals.m_Settings;
    const TSettings Factory = Live;
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(std::string(ToString(Case.Units, Case.bSmall)));
        Live = Factory;
        Live.SetUnits(Case.Units);
        Live.m_bSmall3D_LengthUnits = Case.bSmall;
        const TSize<double> Size = Live.m_GridSizes[Case.Units][Case.bSmall];
        const double dSpacing = Live.m_dLineSpacings[Case.Units][Case.bSmall];
        TScreen Screen("3D_0004");
        std::deque<std::function<void()>> Steps;
        for (const unsigned uButton :
             {CONTROL_GRID_WIDTH, CONTROL_GRID_HEIGHT, CONTROL_LINE_SPACING})
            Steps = Then(Then(Steps, {Focus(Screen, uButton)}), Knob(Case.Edit));
        EXPECT_EQ(
            Screen.Run(Then(Then(Steps, {Focus(Screen, CONTROL_OK)}), Knob({SDLK_RETURN})), 0), 1);
        EXPECT_TRUE(Saved());
        EXPECT_EQ(Size.width, Live.m_GridSizes[Case.Units][Case.bSmall].width);
        EXPECT_EQ(Size.height, Live.m_GridSizes[Case.Units][Case.bSmall].height);
        EXPECT_EQ(dSpacing, Live.m_dLineSpacings[Case.Units][Case.bSmall]);
        std::filesystem::remove(SAVED_SETTINGS);
    }
}

// The longer side must stay below 281 recording points of the antenna (5.62
// m at 0.02 m); a longer grid is refused in the message control, with the
// limit in the unit's decimals and the unit's long name, and the screen
// stays open.
TEST_F(GridSettings, OkRefusesAGridOfTheAntennasRecordingPointsAndStaysOpen)
{
    SetRecPointInterval(0.02);
    const struct
    {
        TGrid Grid;
        const char* pszLimit; // none: accepted
        const char* pszUnit;
    } Cases[] = {
        {{UNITS_SI, false, 0.05, 5.6, 2}, nullptr, nullptr},
        {{UNITS_SI, false, 0.05, 5.65, 2}, "5.62", "Meters"},
        // The limit itself is refused; the height counts as much as the width.
        {{UNITS_SI, false, 0.01, 2, 5.62}, "5.62", "Meters"},
        {{UNITS_SI, true, 5, 560, 100}, nullptr, nullptr},
        {{UNITS_SI, true, 5, 565, 100}, "562", "Centimeters"},
        {{UNITS_IMP, true, 2, 222, 10}, "221.3", "Inches"},
        {{UNITS_IMP, true, 2, 220, 10}, nullptr, nullptr},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.Grid.dWidth);
        SetGrid(g_ProjectDeviceGlobals.m_Settings, Case.Grid);
        TScreen Screen("3D_0004");
        TMessageSDL_Control* pMessage =
            dynamic_cast<TMessageSDL_Control*>(Screen.m_Interface[CONTROL_GRID_MESSAGE]);
        ASSERT_TRUE(pMessage);
        std::string Notice;
        bool bShown = false, bStillOpen = false;
        const int iResult =
            Screen.Run(Then(Then({Focus(Screen, CONTROL_OK)}, Knob({SDLK_RETURN})),
                            Then({[&]
                                  {
                                      Notice = Text(pMessage->GetText());
                                      bShown = pMessage->IsVisible();
                                  }},
                                 Then(Knob({SDLK_RETURN}), {[&] { bStillOpen = true; }}))),
                       0);
        EXPECT_EQ(Saved(), !Case.pszLimit);
        if (!Case.pszLimit)
        {
            EXPECT_EQ(iResult, 1);
            std::filesystem::remove(SAVED_SETTINGS);
            continue;
        }
        std::string Expected =
            Text(g_ProjectDeviceGlobals.m_Resources.GetString(STRING_GRID_TOO_LONG));
        Expected = std::regex_replace(Expected, std::regex("\\[MaxDistance\\]"), Case.pszLimit);
        Expected = std::regex_replace(Expected, std::regex("\\[Unit\\]"), Case.pszUnit);
        EXPECT_EQ(Notice, Expected);
        EXPECT_TRUE(bShown);
        EXPECT_TRUE(bStillOpen);
        EXPECT_FALSE(pMessage->IsVisible());
        EXPECT_EQ(iResult, 0);
        EXPECT_EQ(LiveGrid(Case.Grid).width, Case.Grid.dWidth);
    }
}

// The configured grid of the current unit, its sides snapped to its spacing.
TEST_F(GridSettings, TheDefaultGridButtonTakesTheConfiguredGridSnapped)
{
    const struct
    {
        TGrid Grid;
        TGrid Default;
        const char* pszShown;
    } Cases[] = {
        {{UNITS_SI, false, 0.5, 3, 2}, {UNITS_SI, false, 0.3, 1, 2}, "0.90 m x 2.10 m / 0.30 m"},
        {{UNITS_SI, true, 10, 300, 200}, {UNITS_SI, true, 25, 510, 490}, "500 cm x 500 cm / 25 cm"},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszShown);
        SetGrid(g_ProjectDeviceGlobals.m_Settings, Case.Grid);
        TCfg& Cfg = g_ProjectDeviceGlobals.m_Cfg;
        Cfg.m_dDefaultLineSpacings[Case.Default.Units][Case.Default.bSmall] = Case.Default.dSpacing;
        Cfg.m_DefaultGridSizes[Case.Default.Units][Case.Default.bSmall] =
            TSize<double>(Case.Default.dWidth, Case.Default.dHeight);
        TScreen Screen("3D_0004");
        Screen.Run(Then({Focus(Screen, CONTROL_DEFAULT_GRID)}, Knob({SDLK_RETURN})), 0);
        EXPECT_EQ(Values(Screen), Case.pszShown);
        EXPECT_FALSE(Saved());
    }
}

// A failed save is shown in a box, which takes the push that closes it, and
// the screen ends as after a save: the live settings hold the grid.
TEST_F(GridSettings, AFailedSaveIsShownAndTheScreenEndsAsAccepted)
{
    std::filesystem::create_directory(SAVED_SETTINGS);
    const TGrid Grid{UNITS_SI, false, 0.5, 3, 2};
    SetGrid(g_ProjectDeviceGlobals.m_Settings, Grid);
    TScreen Screen("3D_0004");
    const int iResult =
        Screen.Run(Then(Knob({SDLK_RETURN, SDLK_RETURN, SDLK_UP, SDLK_UP, SDLK_UP, SDLK_RETURN}),
                        {Focus(Screen, CONTROL_OK), Down(SDLK_RETURN),
                         []
                         {
                             PushKey(SDLK_RETURN, SDL_KEYUP);
                             // For the box.
                             PushKeys({SDLK_RETURN});
                         }}),
                   0);
    EXPECT_EQ(iResult, 1);
    EXPECT_EQ(LiveGrid(Grid).width, 3.5);
    EXPECT_TRUE(std::filesystem::is_directory(SAVED_SETTINGS));
    SDL_Event Left[4];
    EXPECT_EQ(SDL_PeepEvents(Left, 4, SDL_PEEKEVENT, SDL_ALLEVENTS), 0);
    EXPECT_EQ(Text(GetErrorText()), "");
}

// A recorded grid is shown as stored, unsnapped, with OK alone; nothing is
// saved or changed.
TEST_F(GridSettings, AViewShowsTheProjectsGridAsStoredAndOkChangesNothing)
{
    const TGrid Live{UNITS_SI, false, 0.25, 5, 5};
    SetGrid(g_ProjectDeviceGlobals.m_Settings, Live);
    TProject Project;
    Project.m_Settings = TProject::TSettings(g_ProjectDeviceGlobals.m_Settings, "3D_0002", PT_3D,
                                             1.5, false, 0.25, 0.125);
    SetGrid(Project.m_Settings, {UNITS_SI, false, 0.5, 3.3, 2});
    TScreen Screen(Project);
    const TRect<int> OK = Screen.m_Interface[CONTROL_OK]->GetRect();
    const TRect<int> Cancel = Screen.m_Interface[CONTROL_CANCEL]->GetRect();
    EXPECT_EQ(Screen.Run(Knob({SDLK_LEFT, SDLK_RETURN}), 0), 1);
    EXPECT_EQ(Values(Screen), "3.30 m x 2.00 m / 0.50 m");
    EXPECT_EQ(LabelText(Screen, CONTROL_PROJECT_NAME), "3D_0002");
    EXPECT_FALSE(Screen.m_Interface[CONTROL_DEFAULT_GRID]->IsVisible());
    for (const unsigned uButton : {CONTROL_GRID_WIDTH, CONTROL_GRID_HEIGHT, CONTROL_LINE_SPACING})
        EXPECT_FALSE(Screen.m_Interface[uButton]->IsEnabled()) << uButton;
    EXPECT_FALSE(Screen.m_Interface[CONTROL_CANCEL]->IsVisible());
    EXPECT_EQ(RectText(Screen.m_Interface[CONTROL_OK]->GetRect()),
              RectText(TRect<int>(OK.left, OK.top, Cancel.right, OK.bottom)));
    EXPECT_FALSE(Saved());
    EXPECT_EQ(LiveGrid(Live).width, 5.0);
    EXPECT_EQ(g_ProjectDeviceGlobals.m_Settings.m_dLineSpacings[UNITS_SI][false], 0.25);
}

// Control 102 must be a message control.
TEST_F(GridSettings, AScreenWhoseControl102IsNoMessageControlFailsToBuild)
{
    std::ifstream In(std::string(YRB_DATA_FOLDER) + "interface.conf", std::ios::binary);
    std::string File((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    File = std::regex_replace(File, std::regex("Message\\s*\\{\\s*ID = CTL_GRID_MESSAGE[^}]*\\}"),
                              "VDS_Label\n{\nID = CTL_GRID_MESSAGE\nSize = small\n"
                              "Rect = [0;0 - 10;10)\n}");
    std::ofstream(Text(Path("interface.conf")), std::ios::binary) << File;
    std::filesystem::copy_file(std::string(YRB_DATA_FOLDER) + "interface_ids.h",
                               Text(Path("interface_ids.h")));
    ASSERT_EQ(
        "", ErrorTextOf([&] { g_ProjectDeviceGlobals.m_Resources.Load(Path("interface.conf")); }));
    EXPECT_EQ(ErrorOf([] { T_3D_ProjectSettingsScreen Screen("3D_0004"); }),
              "Verification failed: \"\"Message control expected\" && m_pMessage\".");
}

} // namespace
