/*
 * Edits the trace filters and the time gain with the knob while a live trace shows the effect. A
 * table ties each value button to the control that shows the value, its range, its steps and its
 * units, and drawing, highlighting and editing all go by it. A push on such a button runs an
 * editor; each step comes back through a static callback that stores the value and refreshes the
 * trace settings, and the editor's result is stored once more at the end. The work is done on the
 * screen's own settings copy, so leaving by Cancel needs no undoing here.
 */
#include "app/filters_settings_screen.h"

#include "YRB_SDL/sdl_control.h"
#include "app/common.h"
#include "app/custom_controls.h"
#include "app/helpers.h"
#include "app/project_device_globals.h"
#include "app/project_tls_item.h"
#include "app/resource_uses.h"
#include "app/stepped_editors.h"

#include <climits>

namespace
{

// A value edited with the knob: the button that starts the edit and the
// control that shows the value.
struct TFilterValue
{
    unsigned m_uButton;
    unsigned m_uValueControl;
    TSegment<unsigned> m_Range;
    TSteps<unsigned> m_Steps;
    // Selects the band filter's unit text; without it the value is written with a null unit.
    bool m_bFIR_Units;
};

// A new row also needs its own case in GetValue and SetValue: a button without one falls to their
// default and would read and overwrite the overall time gain.
const TFilterValue FILTER_VALUES[] = {
    {CONTROL_FIR_HIGH, CONTROL_FIR_HIGH_VALUE, {10, 50}, {10, 1}, true},
    {CONTROL_FIR_LOW, CONTROL_FIR_LOW_VALUE, {1, 20}, {1, 1}, true},
    {CONTROL_TG_LIN, CONTROL_TG_LIN_VALUE, {100, 3000}, {100, 10}, false},
    {CONTROL_TG_EXP, CONTROL_TG_EXP_VALUE, {1, 1000}, {50, 1}, false},
    {CONTROL_TG_START, CONTROL_TG_START_VALUE, {0, 1000}, {50, 1}, false},
    {CONTROL_TG_GAIN, CONTROL_TG_GAIN_VALUE, {0, 255}, TO_SZ(TSteps<double>{20.0, 7.0}), false},
};

// The controls of the band filter, shown only while it is on.
const unsigned FIR_CONTROLS[] = {CONTROL_FIR_HIGH, CONTROL_FIR_HIGH_VALUE, CONTROL_FIR_LOW,
                                 CONTROL_FIR_LOW_VALUE};

// Null means that the button edits no table value. OnPush and the edit callback use that as their
// test.
const TFilterValue* FindValue(unsigned uButton)
{
    for (const TFilterValue& Value : FILTER_VALUES)
        if (Value.m_uButton == uButton)
            return &Value;
    return nullptr;
}

const char* FIR_Units()
{
    return g_ProjectDeviceGlobals.m_Resources.GetString(STRING_FIR_UNITS);
}

} // namespace

// Members are initialised in the order of their declaration, so m_Interface exists by the time
// SetUpInterface fills it. That call sits among the arguments of m_Preview, which therefore
// receives an interface that is already set up. Moving m_Preview above m_Interface in the class
// would break this.
TFiltersSettingsScreen::TFiltersSettingsScreen(const TSettings& Settings, TProjectType ProjectType)
    : m_Settings(Settings), m_ProjectType(ProjectType), m_HighlightManager(m_Interface),
      m_Preview(TPK_FILTERS_SETTINGS, SetUpInterface(),
                g_ProjectDeviceGlobals.m_Resources.GetInterfaceDef(SCREEN_FILTERS_SETTINGS),
                m_Settings, ProjectType)
{
    m_Preview.m_pEditCallback = StaticEditFilterValueCallback;
    m_Preview.m_pEditContext = this;
    m_HighlightManager.m_Items.Add(1) = {CONTROL_USE_FIR, CONTROL_USE_FIR_VALUE};
    for (const TFilterValue& Value : FILTER_VALUES)
        m_HighlightManager.m_Items.Add(1) = {Value.m_uButton, Value.m_uValueControl};
}

T_SDL_Interface& TFiltersSettingsScreen::SetUpInterface()
{
    m_Interface.Setup(g_ProjectDeviceGlobals.m_Resources.GetInterfaceDef(SCREEN_FILTERS_SETTINGS));
    return m_Interface;
}

void TFiltersSettingsScreen::OnActivate()
{
    // The map has to be built before the start point is turned into a trace row through it.
    m_Preview.BuildFixedMap();
    m_TG_StartRow = m_Preview.m_ResampMap.GetCoord(Filters().m_iTG_StartPoint);
    YString Text = m_Settings.m_pAntenna->m_Name;
    // A 3D project shows the antenna's name alone; the others add the depth after a comma.
    if (m_ProjectType != PT_3D)
    {
        Text += ", ";
        Text += GetDepthValueDesc(m_Settings.m_Depth, m_Preview.GetEndDepth(), m_Settings.m_Units,
                                  m_Settings.m_bSmallDepthUnits);
    }
    m_Interface.SetControlText(CONTROL_ANTENNA_TEXT, Text);
    m_Preview.Start();
    UpdateInterface();
    m_HighlightManager.Update();
}

void TFiltersSettingsScreen::UpdateInterface()
{
    T_SDL_RedrawLocker<T_SDL_Interface> Lock(m_Interface);
    const TFiltersSettings& Settings = Filters();
    m_Interface.SetControlText(CONTROL_USE_FIR_VALUE, GetOnOffString(Settings.m_bUseFIR));
    for (const unsigned uID : FIR_CONTROLS)
        m_Interface[uID]->Show(Settings.m_bUseFIR);
    // The band filter's values are written even while hidden, so they are current when the filter
    // is switched on.
    for (const TFilterValue& Value : FILTER_VALUES)
        WriteEditedInteger(m_Interface[Value.m_uValueControl], GetValue(Value.m_uButton),
                           Value.m_bFIR_Units ? FIR_Units() : nullptr);
}

// Returns false only when the preview reports a link error after an edit; switching the band
// filter, or a button without a value, gives true.
bool TFiltersSettingsScreen::OnPush(T_SDL_Control* pControl)
{
    const unsigned uID = pControl->GetID();
    if (uID == CONTROL_USE_FIR)
    {
        Filters().m_bUseFIR = !Filters().m_bUseFIR;
        UpdateTraceSettings();
        UpdateInterface();
        return true;
    }
    // OK and Cancel come here too; they have no table row and are handled in OnClick.
    if (!FindValue(uID))
        return true;
    EditValue(uID);
    return !m_Preview.HasCU_LinkError();
}

// A lost link ends the edit early; its value is stored all the same.
void TFiltersSettingsScreen::EditValue(unsigned uButton)
{
    // Dereferenced without a test, since OnPush has already found the button in the table.
    const TFilterValue& Value = *FindValue(uButton);
    unsigned uResult = 0;
    {
        // The inner block limits the callback to the edit itself, so it is gone before the result
        // is stored below.
        TEditValueCallbackScope Callback(StaticEditFilterValueCallback, this, nullptr);
        uResult =
            EditIntegerValue(m_Interface[Value.m_uValueControl], GetValue(uButton), Value.m_Range,
                             Value.m_Steps, Value.m_bFIR_Units ? FIR_Units() : nullptr);
    }
    SetValue(uButton, uResult);
}

void TFiltersSettingsScreen::StaticEditFilterValueCallback(double dValue, void* pThis, void*)
{
    static_cast<TFiltersSettingsScreen*>(pThis)->EditFilterValueCallback(dValue);
}

// The callback gets a value but no button, so the focused control tells which setting is meant.
// The focus must therefore stay on the button during its edit; with the focus elsewhere nothing is
// stored, though the trace settings are still refreshed.
void TFiltersSettingsScreen::EditFilterValueCallback(double dValue)
{
    const unsigned uFocused = FocusedID();
    if (FindValue(uFocused))
        SetValue(uFocused, static_cast<unsigned>(dValue));
    if (uFocused == CONTROL_TG_START)
    {
        // The row is kept as well as shown, so that OnFocusChange can bring the marker back later
        // without asking the map again.
        m_TG_StartRow = m_Preview.m_ResampMap.GetCoord(Filters().m_iTG_StartPoint);
        SetStartMarker(m_TG_StartRow);
    }
    UpdateTraceSettings();
}

void TFiltersSettingsScreen::OnFocusChange(T_SDL_Control*, T_SDL_Control*)
{
    m_HighlightManager.Update();
    // Row -1 stands for no marker; it shows only while the start point's button has the focus.
    SetStartMarker(FocusedID() == CONTROL_TG_START ? m_TG_StartRow : -1);
}

void TFiltersSettingsScreen::SetStartMarker(int iRow)
{
    TTraceViewSDL_Control& View = *m_Preview.m_pTraceView;
    // Focus changes and edit steps often ask for the row already shown; returning here saves a
    // redraw.
    if (View.m_nHighlightRow == iRow)
        return;
    View.m_nHighlightRow = iRow;
    View.Redraw(false);
}

void TFiltersSettingsScreen::OnClick(T_SDL_Control* pControl)
{
    const unsigned uID = pControl->GetID();
    if (uID != CONTROL_OK && uID != CONTROL_CANCEL)
        return;
    // The trace thread is stopped before the interface is left. The button's ID becomes the result
    // that the caller's Activate returns.
    m_Preview.StopTraceThread();
    m_Interface.Deactivate(static_cast<int>(uID));
}

void TFiltersSettingsScreen::OnIdle()
{
    m_Preview.OnIdle();
}

unsigned TFiltersSettingsScreen::FocusedID() const
{
    // With nothing focused the result is UINT_MAX, which is meant to match no control, so
    // FindValue gives null for it.
    return m_Interface.m_FocusedControl.IsValid() ? (*m_Interface.m_FocusedControl)->GetID()
                                                  : UINT_MAX;
}

unsigned TFiltersSettingsScreen::GetValue(unsigned uButton) const
{
    const TFiltersSettings& Settings = Filters();
    switch (uButton)
    {
    case CONTROL_FIR_HIGH:
        return Settings.m_szFIR_High;
    case CONTROL_FIR_LOW:
        return Settings.m_szFIR_Low;
    case CONTROL_TG_LIN:
        return static_cast<unsigned>(Settings.m_iTG_MaxLinCoef);
    case CONTROL_TG_EXP:
        return static_cast<unsigned>(Settings.m_iTG_MaxExpCoef);
    case CONTROL_TG_START:
        return static_cast<unsigned>(Settings.m_iTG_StartPoint);
    // CONTROL_TG_GAIN ends up here: its value belongs to the settings as a whole, not to the
    // filters of one depth.
    default:
        return static_cast<unsigned>(m_Settings.m_iTimeGainValue);
    }
}

void TFiltersSettingsScreen::SetValue(unsigned uButton, unsigned uValue)
{
    TFiltersSettings& Settings = Filters();
    // The table's largest limit is 3000, so an edited value fits an int.
    const int iValue = static_cast<int>(uValue);
    switch (uButton)
    {
    case CONTROL_FIR_HIGH:
        Settings.m_szFIR_High = uValue;
        break;
    case CONTROL_FIR_LOW:
        Settings.m_szFIR_Low = uValue;
        break;
    case CONTROL_TG_LIN:
        Settings.m_iTG_MaxLinCoef = iValue;
        break;
    case CONTROL_TG_EXP:
        Settings.m_iTG_MaxExpCoef = iValue;
        break;
    case CONTROL_TG_START:
        Settings.m_iTG_StartPoint = iValue;
        break;
    default:
        m_Settings.m_iTimeGainValue = iValue;
        break;
    }
}
