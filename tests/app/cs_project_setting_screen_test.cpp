// The CS project settings run by knob events on a project of the factory
// settings: the line spacing edited in each length unit, the direction
// toggled, a cancel, the view-only layout.

#include "app/cs_project_setting_screen.h"

#include "YRB_SDL/sdl_consts.h"
#include "app/common.h"
#include "app/project.h"
#include "app/resource_uses.h"

#include "support/settings_screen_fixture.h"
#include "support/ytl_text.h"

#include <string>

namespace
{

using TScreen = TScriptedScreen<T_CS_ProjectSettingScreen>;

class CSProjectSettings : public TSettingsScreenTest
{
protected:
    void SetUp() override
    {
        TSettingsScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        m_Project.m_Settings = TProject::TSettings(g_ProjectDeviceGlobals.m_Settings, "ZEP_0007",
                                                   PT_ZEP, 1.5, false, 0, 0);
    }

    // The project's line spacing in its CS length unit.
    double& LineSpacing()
    {
        TProject::TSettings& S = m_Project.m_Settings;
        return S.m_dLineSpacings[S.m_Units][S.m_bSmallCS_LengthUnits];
    }

    static std::string LabelText(TScreen& Screen, unsigned uID)
    {
        return Text(Screen.m_Interface[uID]->GetText());
    }

    static std::string String(unsigned uID)
    {
        return Text(g_ProjectDeviceGlobals.m_Resources.GetString(uID));
    }

    // Whether the label shows the highlight on its face.
    static bool IsHighlighted(TScreen& Screen, unsigned uID)
    {
        const TRect<int> Rect = Screen.m_Interface[uID]->GetRect();
        return HasPixel(Rect.left + 1, Rect.top + 1, g_SDL_Consts.m_uLabelSelectionBG_Color);
    }

    TProject m_Project;
};

// The live settings stay in metres throughout: the project's own unit gives
// the decimals, limits, steps and unit text.
TEST_F(CSProjectSettings, EditsTheLineSpacingWithinTheLimitsAndStepsOfEachUnit)
{
    const struct
    {
        TUnits Units;
        bool bSmall;
        double dStart;
        const char* pszShown;
        std::initializer_list<SDLKey> Keys;
        double dEdited;
        const char* pszEdited;
    } Cases[] = {
        // Two stages: the fraction reaches the lower limit and no further.
        {UNITS_SI,
         false,
         0.5,
         "0.50 m",
         {SDLK_RETURN, SDLK_RETURN, SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_DOWN,
          SDLK_DOWN, SDLK_RETURN},
         0.05,
         "0.05 m"},
        {UNITS_SI,
         false,
         49.5,
         "49.50 m",
         {SDLK_RETURN, SDLK_RIGHT, SDLK_RIGHT, SDLK_RETURN, SDLK_RIGHT, SDLK_RETURN},
         50,
         "50.00 m"},
        // Centimetres have no fraction stage: the first push ends the edit.
        {UNITS_SI,
         true,
         100,
         "100 cm",
         {SDLK_RETURN, SDLK_UP, SDLK_RIGHT, SDLK_RETURN},
         121,
         "121 cm"},
        {UNITS_SI, true, 10, "10 cm", {SDLK_RETURN, SDLK_DOWN, SDLK_RETURN}, 5, "5 cm"},
        {UNITS_IMP,
         false,
         1,
         "1.00 ft",
         {SDLK_RETURN, SDLK_DOWN, SDLK_RETURN, SDLK_RIGHT, SDLK_RETURN},
         0.16,
         "0.16 ft"},
        {UNITS_IMP,
         true,
         10,
         "10.0 in",
         {SDLK_RETURN, SDLK_UP, SDLK_RETURN, SDLK_LEFT, SDLK_RETURN},
         19.9,
         "19.9 in"},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszEdited);
        m_Project.m_Settings.m_Units = Case.Units;
        m_Project.m_Settings.m_bSmallCS_LengthUnits = Case.bSmall;
        LineSpacing() = Case.dStart;
        TScreen Screen(m_Project, false);
        std::string Shown;
        bool bHighlighted = false;
        Screen.Run(Then({[&]
                         {
                             Shown = LabelText(Screen, CONTROL_LINE_SPACING_VALUE);
                             bHighlighted = IsHighlighted(Screen, CONTROL_LINE_SPACING_VALUE);
                         }},
                        Knob(Case.Keys)),
                   0);
        EXPECT_EQ(Shown, Case.pszShown);
        EXPECT_TRUE(bHighlighted);
        EXPECT_NEAR(LineSpacing(), Case.dEdited, 1e-8);
        EXPECT_EQ(LabelText(Screen, CONTROL_LINE_SPACING_VALUE), Case.pszEdited);
        EXPECT_EQ(LabelText(Screen, CONTROL_PROJECT_NAME), "ZEP_0007");
    }
}

// A line spacing pushed through its edit without a turn stays as the project
// holds it, also where its label shows it rounded; OK lies two turns on.
TEST_F(CSProjectSettings, AnUntouchedLineSpacingStaysAsStored)
{
    const struct
    {
        TUnits Units;
        bool bSmall;
        double dStored;
        const char* pszShown;
        // The push that opens the edit, then one to end each stage: whole
        // centimetres have no fraction.
        std::initializer_list<SDLKey> Edit;
    } Cases[] = {
        {UNITS_SI, false, 0.504, "0.50 m", {SDLK_RETURN, SDLK_RETURN, SDLK_RETURN}},
        {UNITS_SI, true, 25.4, "25 cm", {SDLK_RETURN, SDLK_RETURN}},
        {UNITS_IMP, false, 0.333, "0.33 ft", {SDLK_RETURN, SDLK_RETURN, SDLK_RETURN}},
        {UNITS_IMP, true, 12.04, "12.0 in", {SDLK_RETURN, SDLK_RETURN, SDLK_RETURN}},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszShown);
        m_Project.m_Settings.m_Units = Case.Units;
        m_Project.m_Settings.m_bSmallCS_LengthUnits = Case.bSmall;
        LineSpacing() = Case.dStored;
        TScreen Screen(m_Project, false);
        std::string Shown;
        EXPECT_EQ(
            Screen.Run(Then(Then({[&] { Shown = LabelText(Screen, CONTROL_LINE_SPACING_VALUE); }},
                                 Knob(Case.Edit)),
                            Knob({SDLK_LEFT, SDLK_LEFT, SDLK_RETURN})),
                       0),
            1);
        EXPECT_EQ(Shown, Case.pszShown);
        EXPECT_EQ(LineSpacing(), Case.dStored);
    }
}

// The label shows the project's flag from the start; the highlight follows
// the focus to the direction's label.
TEST_F(CSProjectSettings, TheDirectionButtonTogglesTheFlagBetweenZeroAndOne)
{
    const struct
    {
        int iStart;
        int iToggled;
    } Cases[] = {{0, 1}, {1, 0}, {5, 0}};
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.iStart);
        m_Project.m_Settings.m_CS_Direction = Case.iStart;
        TScreen Screen(m_Project, false);
        std::string AtStart, Toggled;
        bool bDirectionHighlighted = false, bSpacingHighlighted = true;
        Screen.Run(Then(Then({[&] { AtStart = LabelText(Screen, CONTROL_CS_DIRECTION_VALUE); }},
                             Knob({SDLK_LEFT, SDLK_RETURN})),
                        Then({[&]
                              {
                                  Toggled = LabelText(Screen, CONTROL_CS_DIRECTION_VALUE);
                                  bDirectionHighlighted =
                                      IsHighlighted(Screen, CONTROL_CS_DIRECTION_VALUE);
                                  bSpacingHighlighted =
                                      IsHighlighted(Screen, CONTROL_LINE_SPACING_VALUE);
                              }},
                             Knob({SDLK_RETURN}))),
                   0);
        EXPECT_EQ(AtStart,
                  String(Case.iStart ? STRING_CS_DIRECTION_SET : STRING_CS_DIRECTION_CLEAR));
        EXPECT_EQ(Toggled,
                  String(Case.iToggled ? STRING_CS_DIRECTION_SET : STRING_CS_DIRECTION_CLEAR));
        EXPECT_TRUE(bDirectionHighlighted);
        EXPECT_FALSE(bSpacingHighlighted);
        // Pressed twice: back to the toggled value's opposite.
        EXPECT_EQ(m_Project.m_Settings.m_CS_Direction, 1 - Case.iToggled);
        EXPECT_EQ(LabelText(Screen, CONTROL_CS_DIRECTION_VALUE),
                  String(Case.iToggled ? STRING_CS_DIRECTION_CLEAR : STRING_CS_DIRECTION_SET));
    }
}

// The screen edits the project itself: Cancel ends with 2 and leaves the
// edits in place, OK ends with 1.
TEST_F(CSProjectSettings, CancelKeepsTheEditsAndOkAccepts)
{
    const struct
    {
        unsigned uTurnsToButton;
        int iResult;
    } Cases[] = {{1, 1}, {2, 2}};
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.iResult);
        m_Project.m_Settings.m_Units = UNITS_SI;
        m_Project.m_Settings.m_bSmallCS_LengthUnits = false;
        LineSpacing() = 0.5;
        m_Project.m_Settings.m_CS_Direction = 1;
        TScreen Screen(m_Project, false);
        std::deque<std::function<void()>> Steps =
            Knob({SDLK_RETURN, SDLK_RIGHT, SDLK_RETURN, SDLK_RETURN, SDLK_LEFT, SDLK_RETURN});
        for (unsigned u = 0; u < Case.uTurnsToButton; ++u)
            Steps = Then(Steps, Knob({SDLK_LEFT}));
        EXPECT_EQ(Screen.Run(Then(Steps, Knob({SDLK_RETURN})), 0), Case.iResult);
        EXPECT_NEAR(LineSpacing(), 1.5, 1e-8);
        EXPECT_EQ(m_Project.m_Settings.m_CS_Direction, 0);
        EXPECT_FALSE(Saved());
    }
}

TEST_F(CSProjectSettings, ViewOnlyShowsTheValuesWithOkAlone)
{
    m_Project.m_Settings.m_Units = UNITS_SI;
    m_Project.m_Settings.m_bSmallCS_LengthUnits = false;
    LineSpacing() = 2.5;
    m_Project.m_Settings.m_CS_Direction = 1;
    TScreen Screen(m_Project, true);
    const TRect<int> OK = Screen.m_Interface[CONTROL_OK]->GetRect();
    const TRect<int> Cancel = Screen.m_Interface[CONTROL_CANCEL]->GetRect();
    bool bFocusOnOK = false;
    // A turn finds nothing else to focus; the push on OK ends the screen.
    EXPECT_EQ(Screen.Run(Then({[&] {
                                  bFocusOnOK =
                                      (*Screen.m_Interface.m_FocusedControl)->GetID() == CONTROL_OK;
                              }},
                              Knob({SDLK_LEFT, SDLK_RETURN})),
                         0),
              1);
    EXPECT_TRUE(bFocusOnOK);
    EXPECT_FALSE(Screen.m_Interface[CONTROL_LINE_SPACING]->IsEnabled());
    EXPECT_FALSE(Screen.m_Interface[CONTROL_CS_DIRECTION]->IsEnabled());
    EXPECT_FALSE(Screen.m_Interface[CONTROL_CANCEL]->IsVisible());
    EXPECT_EQ(RectText(Screen.m_Interface[CONTROL_OK]->GetRect()),
              RectText(TRect<int>(OK.left, OK.top, Cancel.right, OK.bottom)));
    EXPECT_EQ(LabelText(Screen, CONTROL_LINE_SPACING_VALUE), "2.50 m");
    EXPECT_EQ(LabelText(Screen, CONTROL_CS_DIRECTION_VALUE), String(STRING_CS_DIRECTION_SET));
    EXPECT_NEAR(LineSpacing(), 2.5, 1e-8);
    EXPECT_EQ(m_Project.m_Settings.m_CS_Direction, 1);
}

} // namespace
