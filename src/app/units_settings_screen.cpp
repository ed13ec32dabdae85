/*
 * Lets the user switch the unit system and four large-or-small unit flags, button by button, in
 * the screen's own settings object. One table pairs the buttons with their labels and serves both
 * the highlight and the refresh of the texts, while SmallUnitsFlag leads from a button to the flag
 * behind it. A push changes m_Settings first and rewrites the labels from it afterwards.
 */
#include "app/units_settings_screen.h"

#include "app/common.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"

namespace
{

// Each button with the label that shows its value.
const struct
{
    unsigned m_uButton;
    unsigned m_uLabel;
} HIGHLIGHT_PAIRS[] = {
    {CONTROL_UNITS_SYSTEM, CONTROL_UNITS_SYSTEM_TEXT},
    {CONTROL_UNITS_DEPTH, CONTROL_UNITS_DEPTH_TEXT},
    {CONTROL_UNITS_2D, CONTROL_UNITS_2D_TEXT},
    {CONTROL_UNITS_3D, CONTROL_UNITS_3D_TEXT},
    {CONTROL_UNITS_CS, CONTROL_UNITS_CS_TEXT},
};

const int UNIT_SYSTEMS = 2;

// The small-unit flag a button switches.
bool* SmallUnitsFlag(TSettings& Settings, unsigned uButton)
{
    switch (uButton)
    {
    case CONTROL_UNITS_DEPTH:
        return &Settings.m_bSmallDepthUnits;
    case CONTROL_UNITS_2D:
        return &Settings.m_bSmall2D_LengthUnits;
    case CONTROL_UNITS_3D:
        return &Settings.m_bSmall3D_LengthUnits;
    case CONTROL_UNITS_CS:
        return &Settings.m_bSmallCS_LengthUnits;
    // Both callers rely on the null: OnPush ignores such a button, and UpdateInterface passes over
    // the unit system's pair.
    default:
        return nullptr;
    }
}

} // namespace

TUnitsSettingsScreen::TUnitsSettingsScreen() : m_HighlightManager(m_Interface)
{
    m_Interface.Setup(g_ProjectDeviceGlobals.m_Resources.GetInterfaceDef(SCREEN_UNITS));
    for (const auto& Pair : HIGHLIGHT_PAIRS)
        m_HighlightManager.m_Items.Add(1) = {Pair.m_uButton, Pair.m_uLabel};
}

void TUnitsSettingsScreen::OnActivate()
{
    UpdateInterface();
    m_HighlightManager.Update();
}

// The unit system converts the velocities with it (SetUnits); the
// small-unit flags stay, so cm become inches and m feet.
bool TUnitsSettingsScreen::OnPush(T_SDL_Control* pControl)
{
    const unsigned uID = pControl->GetID();
    // The remainder makes the button go round: 0 becomes 1, and 1 becomes 0 again.
    if (uID == CONTROL_UNITS_SYSTEM)
        m_Settings.SetUnits(static_cast<TUnits>((m_Settings.m_Units + 1) % UNIT_SYSTEMS));
    else if (bool* pbSmall = SmallUnitsFlag(m_Settings, uID))
        *pbSmall = !*pbSmall;
    else
        return true;
    // All labels are rewritten, since a new unit system also changes the unit names beside the
    // four flags.
    UpdateInterface();
    return true;
}

void TUnitsSettingsScreen::OnClick(T_SDL_Control* pControl)
{
    const unsigned uID = pControl->GetID();
    // The control's ID is itself the result the caller receives.
    if (uID == CONTROL_OK || uID == CONTROL_CANCEL)
        m_Interface.Deactivate(static_cast<int>(uID));
}

void TUnitsSettingsScreen::OnFocusChange(T_SDL_Control*, T_SDL_Control*)
{
    m_HighlightManager.Update();
}

void TUnitsSettingsScreen::UpdateInterface()
{
    const TUnits Units = m_Settings.m_Units;
    m_Interface.SetControlText(CONTROL_UNITS_SYSTEM_TEXT, GetUnitsDesc(Units));
    for (const auto& Pair : HIGHLIGHT_PAIRS)
        if (const bool* pbSmall = SmallUnitsFlag(m_Settings, Pair.m_uButton))
            m_Interface.SetControlText(Pair.m_uLabel, GetLongUnitDesc(Units, *pbSmall));
}
