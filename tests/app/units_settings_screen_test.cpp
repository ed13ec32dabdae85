// The units screen run by knob events on a copy of the factory settings: the
// unit system switched there and back with the velocities converted, each
// small-unit flag flipped by its own button with the label of the focused
// button highlighted, and the results of OK and back.

#include "app/units_settings_screen.h"

#include "YRB_SDL/sdl_consts.h"
#include "app/common.h"
#include "app/resource_uses.h"

#include "support/settings_screen_fixture.h"
#include "support/ytl_text.h"

#include <string>
#include <vector>

namespace
{

using TScreen = TScriptedScreen<TUnitsSettingsScreen>;

class UnitsScreen : public TSettingsScreenTest
{
protected:
    // The screen on a copy of the live settings, as the system menu opens it.
    std::unique_ptr<TScreen> NewScreen()
    {
        auto pScreen = std::make_unique<TScreen>();
        pScreen->m_Settings = g_ProjectDeviceGlobals.m_Settings;
        return pScreen;
    }

    static std::string LabelText(TScreen& Screen, unsigned uID)
    {
        return Text(Screen.m_Interface[uID]->GetText());
    }

    static std::string Long(TUnits Units, bool bSmall)
    {
        return Text(GetLongUnitDesc(Units, bSmall));
    }

    // The four unit labels: depth, 2D, 3D and CS lengths.
    static std::vector<std::string> UnitLabels(TScreen& Screen)
    {
        return {LabelText(Screen, CONTROL_UNITS_DEPTH_TEXT),
                LabelText(Screen, CONTROL_UNITS_2D_TEXT), LabelText(Screen, CONTROL_UNITS_3D_TEXT),
                LabelText(Screen, CONTROL_UNITS_CS_TEXT)};
    }

    // The focus onto the control, then a push of the knob.
    static std::deque<std::function<void()>> PushAt(TScreen& Screen, unsigned uID)
    {
        std::deque<std::function<void()>> Steps = {[&Screen, uID] {
            Screen.m_Interface.SetFocus(Screen.m_Interface.GetControl(uID), true);
        }};
        return Then(Steps, Knob({SDLK_RETURN}));
    }
};

} // namespace

// With the factory units (depth cm, 2D m, 3D cm, CS m) imperial shows in,
// ft, in, ft and converts the velocity into the imperial range of the
// material; back to SI restores cm, m, cm, m and a metric velocity. OK hands
// the edited copy back with 1.
TEST_F(UnitsScreen, TheUnitSystemKeepsTheSmallUnitFlagsAndConvertsTheVelocity)
{
    const TSettings& Live = g_ProjectDeviceGlobals.m_Settings;
    ASSERT_EQ(UNITS_SI, Live.m_Units);
    const std::vector<std::string> Metric = {Long(UNITS_SI, true), Long(UNITS_SI, false),
                                             Long(UNITS_SI, true), Long(UNITS_SI, false)};
    const std::vector<std::string> Imperial = {Long(UNITS_IMP, true), Long(UNITS_IMP, false),
                                               Long(UNITS_IMP, true), Long(UNITS_IMP, false)};
    const TSegment<double> ImperialRange = Live.m_pMaterial->m_Velocities[UNITS_IMP];
    const TSegment<double> MetricRange = Live.m_pMaterial->m_Velocities[UNITS_SI];
    auto pScreen = NewScreen();
    TScreen& Screen = *pScreen;
    std::deque<std::function<void()>> Steps = {
        [&]
        {
            EXPECT_EQ(Metric, UnitLabels(Screen));
            EXPECT_EQ(Text(GetUnitsDesc(UNITS_SI)), LabelText(Screen, CONTROL_UNITS_SYSTEM_TEXT));
        }};
    Steps = Then(Steps, Knob({SDLK_RETURN}));
    Steps.push_back(
        [&]
        {
            EXPECT_EQ(Imperial, UnitLabels(Screen));
            EXPECT_EQ(Text(GetUnitsDesc(UNITS_IMP)), LabelText(Screen, CONTROL_UNITS_SYSTEM_TEXT));
            EXPECT_EQ(UNITS_IMP, Screen.m_Settings.m_Units);
            EXPECT_GE(Screen.m_Settings.m_dVelocity, ImperialRange.m_First);
            EXPECT_LE(Screen.m_Settings.m_dVelocity, ImperialRange.m_Last);
            EXPECT_NE(Live.m_dVelocity, Screen.m_Settings.m_dVelocity);
        });
    Steps = Then(Steps, Knob({SDLK_RETURN}));
    Steps.push_back(
        [&]
        {
            EXPECT_EQ(Metric, UnitLabels(Screen));
            EXPECT_GE(Screen.m_Settings.m_dVelocity, MetricRange.m_First);
            EXPECT_LE(Screen.m_Settings.m_dVelocity, MetricRange.m_Last);
        });
    Steps = Then(Steps, Knob({SDLK_RETURN}));
    Steps = Then(Steps, PushAt(Screen, CONTROL_OK));
    EXPECT_EQ(1, Screen.Run(Steps, 0));
    EXPECT_EQ(UNITS_IMP, Screen.m_Settings.m_Units);
    EXPECT_EQ(UNITS_SI, Live.m_Units) << "the screen saves nothing itself";
}

// Each button flips its own flag and label alone, the label beside the
// focused button highlighted; back ends with 2 whatever was pushed.
TEST_F(UnitsScreen, EachLengthButtonFlipsItsOwnUnit)
{
    const struct
    {
        unsigned uButton;
        unsigned uLabel;
        bool TSettings::*pbFlag;
    } Cases[] = {
        {CONTROL_UNITS_DEPTH, CONTROL_UNITS_DEPTH_TEXT, &TSettings::m_bSmallDepthUnits},
        {CONTROL_UNITS_2D, CONTROL_UNITS_2D_TEXT, &TSettings::m_bSmall2D_LengthUnits},
        {CONTROL_UNITS_3D, CONTROL_UNITS_3D_TEXT, &TSettings::m_bSmall3D_LengthUnits},
        {CONTROL_UNITS_CS, CONTROL_UNITS_CS_TEXT, &TSettings::m_bSmallCS_LengthUnits},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.uButton);
        auto pScreen = NewScreen();
        TScreen& Screen = *pScreen;
        const TSettings Before = Screen.m_Settings;
        std::deque<std::function<void()>> Steps = PushAt(Screen, Case.uButton);
        Steps.push_back(
            [&]
            {
                EXPECT_EQ(Case.uLabel, Screen.m_HighlightManager.m_szHighlightedLabelID);
                const TRect<int> Rect = Screen.m_Interface[Case.uLabel]->GetRect();
                EXPECT_TRUE(
                    HasPixel(Rect.left + 1, Rect.top + 1, g_SDL_Consts.m_uLabelSelectionBG_Color));
                for (const auto& Other : Cases)
                {
                    const bool bFlipped = &Other == &Case;
                    EXPECT_EQ(Before.*Other.pbFlag != bFlipped, Screen.m_Settings.*Other.pbFlag);
                    EXPECT_EQ(Long(UNITS_SI, Screen.m_Settings.*Other.pbFlag),
                              LabelText(Screen, Other.uLabel));
                }
            });
        Steps = Then(Steps, PushAt(Screen, CONTROL_CANCEL));
        EXPECT_EQ(2, Screen.Run(Steps, 0));
    }
}
