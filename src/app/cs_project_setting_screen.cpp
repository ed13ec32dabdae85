/*
 * Shows and edits the line spacing and the direction flag of one project. The screen keeps a
 * pointer to the project and a reference to its name, so the project must outlive it. Activation
 * fills in the texts; after that OnPush edits the spacing and OnClick flips the direction or ends
 * the screen, and each change is followed by a rewrite of its text. No copy of the earlier values
 * is kept, so there is nothing to restore on leaving.
 */
#include "app/cs_project_setting_screen.h"

#include "app/comdefs.h"
#include "app/common.h"
#include "app/helpers.h"
#include "app/project.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"
#include "app/stepped_editors.h"

// The line spacing's decimals, limits and steps are those of the unit the
// project holds it in, so that the value, its unit text and its steps always
// belong together.

T_CS_ProjectSettingScreen::T_CS_ProjectSettingScreen(TProject& Project, bool bViewOnly)
    : m_LabelHighlightManager(m_Interface), m_ProjectName(Project.m_Settings.m_Name),
      m_pProject(&Project), m_bViewOnly(bViewOnly)
{
    Init();
}

void T_CS_ProjectSettingScreen::Init()
{
    m_Interface.Setup(g_ProjectDeviceGlobals.m_Resources.GetInterfaceDef(SCREEN_CS_SETTINGS));
    m_LabelHighlightManager.m_Items.Add(1) = {CONTROL_LINE_SPACING, CONTROL_LINE_SPACING_VALUE};
    m_LabelHighlightManager.m_Items.Add(1) = {CONTROL_CS_DIRECTION, CONTROL_CS_DIRECTION_VALUE};
}

// Returns a writable reference into the project even though the method is const. Only the entry of
// the project's current unit system and size is reached, so an edit leaves the spacings held for
// the other units as they were.
double& T_CS_ProjectSettingScreen::LineSpacing() const
{
    TProject::TSettings& Settings = m_pProject->m_Settings;
    return Settings.m_dLineSpacings[Settings.m_Units][Settings.m_bSmallCS_LengthUnits];
}

void T_CS_ProjectSettingScreen::OnActivate()
{
    // OnPush and OnClick do not test m_bViewOnly; disabling both controls here is what keeps a
    // view-only screen from changing the project.
    if (m_bViewOnly)
    {
        m_Interface[CONTROL_LINE_SPACING]->Enable(false);
        m_Interface[CONTROL_CS_DIRECTION]->Enable(false);
        ShowOK_Only(m_Interface);
    }
    UpdateInterface();
    // Written here too, so that the text never shows another direction than
    // the project's.
    UpdateDirectionButton();
    m_LabelHighlightManager.Update();
}

void T_CS_ProjectSettingScreen::UpdateInterface()
{
    const TProject::TSettings& Settings = m_pProject->m_Settings;
    const TUnits Units = Settings.m_Units;
    const bool bSmall = Settings.m_bSmallCS_LengthUnits;
    m_Interface[CONTROL_PROJECT_NAME]->SetText(m_ProjectName);
    WriteEditedFloat(m_Interface[CONTROL_LINE_SPACING_VALUE], LineSpacing(),
                     static_cast<unsigned>(g_CS_LengthsPrecision[Units][bSmall]),
                     GetUnitDesc(Units, bSmall));
}

void T_CS_ProjectSettingScreen::UpdateDirectionButton()
{
    const unsigned uText =
        m_pProject->m_Settings.m_CS_Direction ? STRING_CS_DIRECTION_SET : STRING_CS_DIRECTION_CLEAR;
    m_Interface[CONTROL_CS_DIRECTION_VALUE]->SetText(
        g_ProjectDeviceGlobals.m_Resources.GetString(uText));
}

bool T_CS_ProjectSettingScreen::OnPush(T_SDL_Control* pControl)
{
    if (pControl->GetID() != CONTROL_LINE_SPACING)
        return true;
    const TProject::TSettings& Settings = m_pProject->m_Settings;
    const TUnits Units = Settings.m_Units;
    const bool bSmall = Settings.m_bSmallCS_LengthUnits;
    LineSpacing() = EditFloatValue(m_Interface[CONTROL_LINE_SPACING_VALUE], LineSpacing(),
                                   static_cast<unsigned>(g_CS_LengthsPrecision[Units][bSmall]),
                                   g_CSLineSpacingLimits[Units][bSmall],
                                   g_LineSpacingSteps[Units][bSmall], GetUnitDesc(Units, bSmall));
    // Reads the spacing back from the project, so the text shows what was stored.
    UpdateInterface();
    return true;
}

void T_CS_ProjectSettingScreen::OnClick(T_SDL_Control* pControl)
{
    switch (pControl->GetID())
    {
    case CONTROL_OK:
        // T_CS_ProjectScreen goes on with its set-up only after a 1; any other result ends that
        // screen too.
        m_Interface.Deactivate(1);
        break;
    case CONTROL_CANCEL:
        m_Interface.Deactivate(2);
        break;
    case CONTROL_CS_DIRECTION:
    {
        int& iDirection = m_pProject->m_Settings.m_CS_Direction;
        // Any nonzero flag turns to 0, in step with UpdateDirectionButton, which shows the same
        // text for every nonzero value.
        iDirection = iDirection == 0 ? 1 : 0;
        UpdateDirectionButton();
        break;
    }
    default:
        break;
    }
}

void T_CS_ProjectSettingScreen::OnFocusChange(T_SDL_Control* /*pOld*/, T_SDL_Control* /*pNew*/)
{
    m_LabelHighlightManager.Update();
}
