/*
 * Edits the two sides and the line spacing of a 3D grid in the screen's own copy of the settings,
 * which reaches the live settings only through Accept. The constructor used decides the mode: a
 * null m_pProject means a new grid, any other value a recorded one, and OnActivate and Accept
 * branch on it. The unit and the small-unit flag of the copy select the entry in the tables of
 * limits, steps and decimals, so OnActivate has to load the copy before a value is shown or
 * edited. Pushes change a value, snap the sides and rewrite the labels; clicks restore the
 * defaults or end the screen.
 */
#include "app/3d_project_settings_screen.h"

#include "YRB_YTL/debug.h"
#include "YRB_YTL/tokens.h"
#include "app/comdefs.h"
#include "app/common.h"
#include "app/custom_controls.h"
#include "app/helpers.h"
#include "app/message_screens.h"
#include "app/project.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"
#include "app/stepped_editors.h"

namespace
{

// The longest grid side is kept below this many of the antenna's recording
// points.
const double MAX_LINE_POINTS = 281;

} // namespace

T_3D_ProjectSettingsScreen::T_3D_ProjectSettingsScreen(const char* pszName)
    : m_LabelHighlightManager(m_Interface), m_ProjectName(pszName)
{
    Init();
}

// Keeps a pointer, not a copy: the project must still exist when OnActivate reads its settings.
// Accept only tests the pointer for null.
T_3D_ProjectSettingsScreen::T_3D_ProjectSettingsScreen(const TProject& Project)
    : m_LabelHighlightManager(m_Interface), m_ProjectName(Project.m_Settings.m_Name),
      m_pProject(&Project)
{
    Init();
}

void T_3D_ProjectSettingsScreen::Init()
{
    m_Interface.Setup(g_ProjectDeviceGlobals.m_Resources.GetInterfaceDef(SCREEN_3D_SETTINGS));
    m_LabelHighlightManager.m_Items.Add(1) = {CONTROL_GRID_WIDTH, CONTROL_GRID_WIDTH_VALUE};
    m_LabelHighlightManager.m_Items.Add(1) = {CONTROL_GRID_HEIGHT, CONTROL_GRID_HEIGHT_VALUE};
    m_LabelHighlightManager.m_Items.Add(1) = {CONTROL_LINE_SPACING, CONTROL_LINE_SPACING_VALUE};
    // The cast gives null for a control of another type, so a wrong screen definition shows up at
    // set-up and not when CheckLimitation first needs the message.
    m_pMessage = dynamic_cast<TMessageSDL_Control*>(m_Interface[CONTROL_GRID_MESSAGE]);
    YRB_CHECK("Message control expected" && m_pMessage);
}

unsigned T_3D_ProjectSettingsScreen::Decimals() const
{
    return static_cast<unsigned>(g_3D_LengthsPrecision[Units()][Small()]);
}

const char* T_3D_ProjectSettingsScreen::UnitText() const
{
    return GetUnitDesc(Units(), Small());
}

// The result depends on the spacing held in the copy, so a change of spacing calls for a new snap
// of both sides. With a spacing of 0.5, a side of 2.3 becomes 2.5 if the limits allow it.
double T_3D_ProjectSettingsScreen::Snapped(double dSide) const
{
    return TSettings::AdjustedValue(dSide, m_Settings.m_dLineSpacings[Units()][Small()],
                                    g_GridSizeLimits[Units()][Small()], Round);
}

void T_3D_ProjectSettingsScreen::UpdateGridValues()
{
    TSize<double>& Size = GridSize();
    Size.width = Snapped(Size.width);
    Size.height = Snapped(Size.height);
}

void T_3D_ProjectSettingsScreen::UpdateInterface()
{
    const TSize<double>& Size = GridSize();
    WriteEditedFloat(m_Interface[CONTROL_GRID_WIDTH_VALUE], Size.width, Decimals(), UnitText());
    WriteEditedFloat(m_Interface[CONTROL_GRID_HEIGHT_VALUE], Size.height, Decimals(), UnitText());
    WriteEditedFloat(m_Interface[CONTROL_LINE_SPACING_VALUE], LineSpacing(), Decimals(),
                     UnitText());
    m_Interface[CONTROL_PROJECT_NAME]->SetText(m_ProjectName);
}

void T_3D_ProjectSettingsScreen::OnActivate()
{
    if (m_pProject)
    {
        // Shown as stored, not snapped.
        m_Settings = m_pProject->m_Settings;
        m_Interface[CONTROL_DEFAULT_GRID]->Show(false);
        for (const unsigned uButton :
             {CONTROL_GRID_WIDTH, CONTROL_GRID_HEIGHT, CONTROL_LINE_SPACING})
            m_Interface[uButton]->Enable(false);
        ShowOK_Only(m_Interface);
    }
    else
    {
        m_Settings = g_ProjectDeviceGlobals.m_Settings;
        // The live sides need not be multiples of the live spacing; snapping them first makes the
        // labels show what OK would store.
        UpdateGridValues();
    }
    UpdateInterface();
    m_LabelHighlightManager.Update();
}

bool T_3D_ProjectSettingsScreen::OnPush(T_SDL_Control* pControl)
{
    switch (pControl->GetID())
    {
    case CONTROL_GRID_WIDTH:
        EditSide(CONTROL_GRID_WIDTH_VALUE, GridSize().width);
        break;
    case CONTROL_GRID_HEIGHT:
        EditSide(CONTROL_GRID_HEIGHT_VALUE, GridSize().height);
        break;
    case CONTROL_LINE_SPACING:
        EditLineSpacing();
        break;
    default:
        break;
    }
    return true;
}

void T_3D_ProjectSettingsScreen::EditSide(unsigned uLabel, double& dSide)
{
    // dSide refers into the settings copy. The value kept can differ from the one entered, because
    // it is snapped after the editor returns, so the labels are written again.
    dSide = Snapped(EditFloatValue(m_Interface[uLabel], dSide, Decimals(),
                                   g_GridSizeLimits[Units()][Small()],
                                   g_GridSizeSteps[Units()][Small()], UnitText()));
    UpdateInterface();
}

void T_3D_ProjectSettingsScreen::EditLineSpacing()
{
    LineSpacing() = EditFloatValue(m_Interface[CONTROL_LINE_SPACING_VALUE], LineSpacing(),
                                   Decimals(), g_LineSpacingLimits[Units()][Small()],
                                   g_LineSpacingSteps[Units()][Small()], UnitText());
    // The new spacing has to be stored before the sides are snapped to it, and the labels come
    // last. Going from 0.5 to 0.4 turns a side of 2.5 into 2.4, within the limits.
    UpdateGridValues();
    UpdateInterface();
}

void T_3D_ProjectSettingsScreen::OnClick(T_SDL_Control* pControl)
{
    switch (pControl->GetID())
    {
    case CONTROL_CANCEL:
        m_Interface.Deactivate(2);
        break;
    case CONTROL_DEFAULT_GRID:
        SetDefaultGrid();
        break;
    case CONTROL_OK:
        Accept();
        break;
    default:
        break;
    }
}

void T_3D_ProjectSettingsScreen::SetDefaultGrid()
{
    const TCfg& Cfg = g_ProjectDeviceGlobals.m_Cfg;
    // The spacing goes first because Snapped reads it for the default sides below. Only the
    // entries of the current unit and unit size change.
    LineSpacing() = Cfg.m_dDefaultLineSpacings[Units()][Small()];
    const TSize<double>& Default = Cfg.m_DefaultGridSizes[Units()][Small()];
    GridSize() = TSize<double>(Snapped(Default.width), Snapped(Default.height));
    UpdateInterface();
}

// A failed save has been shown by then; the grid is live all the same, and
// the acquisition goes on with it.
void T_3D_ProjectSettingsScreen::Accept()
{
    if (!m_pProject)
    {
        // A refusal returns before the live settings are touched and leaves the screen open for
        // another try.
        if (!CheckLimitation())
            return;
        g_ProjectDeviceGlobals.m_Settings = m_Settings;
        SaveLiveSettings(&m_Interface);
    }
    m_Interface.Deactivate(1);
}

bool T_3D_ProjectSettingsScreen::CheckLimitation()
{
    YRB_CHECK(m_Settings.m_pAntenna);
    const TSize<double>& Size = GridSize();
    const double dLongest = Compare(Size.height, Size.width) > 0 ? Size.height : Size.width;
    // The antenna's interval is converted from the SI unit to the unit of the sides before the two
    // are compared. An interval of 0.01 shown in that same SI unit gives a limit of 2.81, and a
    // longest side equal to the limit is already refused.
    const double dMax = m_Settings.m_pAntenna->m_dRecPointInterval *
                        g_UnitsConv[UNITS_SI][false][Units()][Small()] * MAX_LINE_POINTS;
    if (Compare(dLongest, dMax) < 0)
        return true;
    TTokens Tokens;
    // The limit is formatted with the decimals of the grid values but without a unit, since the
    // text has its own token for that.
    Tokens.Add("[MaxDistance]", FormatEditedValue(GetEditedValueFormat(Decimals(), nullptr), dMax));
    Tokens.Add("[Unit]", GetLongUnitDesc(Units(), Small()));
    const YString Text =
        Tokens.Process(g_ProjectDeviceGlobals.m_Resources.GetString(STRING_GRID_TOO_LONG));
    m_pMessage->ShowMessage(Text, true, false, false, TMessageSDL_Control::INFINITE_TIME_OUT, true);
    return false;
}

void T_3D_ProjectSettingsScreen::OnFocusChange(T_SDL_Control* /*pOld*/, T_SDL_Control* /*pNew*/)
{
    m_LabelHighlightManager.Update();
}
