/*
 * Edits a copy of the device's settings beside a live trace and writes it back when the user
 * accepts. Pushes change values in place, while clicks open lists, child screens or the air-signal
 * search; each then refreshes the display from the copy, and the trace settings where the trace is
 * affected. Accepting, and opening the material or filters screen, first needs an air signal
 * stored for the current antenna and depth. A found air signal does not wait for acceptance: it
 * goes into the live settings at once. The limits and the step of the point interval follow from
 * the wheel and the units, so they are worked out again when the wheel changes.
 */
#include "app/general_settings_screen.h"

#include "YRB_SDL/list_control.h"
#include "YRB_SDL/sdl_control.h"
#include "YRB_YTL/debug.h"
#include "YRB_YTL/tokens.h"
#include "app/cfg.h"
#include "app/common.h"
#include "app/custom_controls.h"
#include "app/filters_settings_screen.h"
#include "app/material_type_screen.h"
#include "app/message_screens.h"
#include "app/project_device_globals.h"
#include "app/record_lists.h"
#include "app/resource_uses.h"
#include "app/stepped_editors.h"
#include "app/system_calibration_screen.h"

#include <cmath>
#include <exception>
#include <iterator>
#include <vector>

namespace
{

// Message and child screens end with this value when the CU link is lost.
const int LOST_LINK_RESULT = 6;
// The ID the calibration's hidden key sequence is registered under.
const unsigned CALIBRATION_SEQUENCE_ID = 3;
// The ground sample stored with a found air signal.
const int AIR_SIGNAL_GROUND_SAMPLE = 25;
// Slack for limits, as converted values can miss a limit by a rounding error.
const double LIMIT_TOLERANCE = 1e-8;

const TSegment<double> TIME_INTERVAL_RANGE(0.01, 60.0);
const unsigned TIME_INTERVAL_DECIMALS = 3;
// The finest step, 0.001, matches the last of the three decimals shown.
const TFracSteps TIME_INTERVAL_STEPS = {{10, 1}, {0.02, 0.001}};
// Whole numbers, because the editor gets the size of one step separately, as m_dPointIntervalStep.
const TSteps<unsigned> POINT_INTERVAL_STEPS = {10, 1};

// A 3D grid needs this many wheel pulses per recording point; the refusal
// names the wheel diameter that gives them.
const int MIN_PULSES_PER_POINT = 2;
// Kept in metres and converted for the message: where the small unit is the centimetre, it reads
// 20.0.
const float REFUSAL_WHEEL_DIAMETER_M = 0.2f;

// The constructor hands these pairs to the highlight manager; a button missing here gets no
// highlighted label.
const struct
{
    unsigned m_uButton;
    unsigned m_uLabel;
} HIGHLIGHT_PAIRS[] = {
    {CONTROL_GS_PROJECT_TYPE, CONTROL_GS_PROJECT_TYPE_TEXT},
    {CONTROL_GS_ANTENNA, CONTROL_ANTENNA_TEXT},
    {CONTROL_GS_MATERIAL, CONTROL_GS_MATERIAL_TEXT},
    {CONTROL_GS_DEPTH, CONTROL_CAL_DEPTH_TEXT},
    {CONTROL_GS_ACQ_MODE, CONTROL_GS_ACQ_MODE_TEXT},
    {CONTROL_GS_TIME_INTERVAL, CONTROL_GS_TIME_INTERVAL_VALUE},
    {CONTROL_GS_POINT_INTERVAL, CONTROL_GS_POINT_INTERVAL_VALUE},
    {CONTROL_GS_WHEEL, CONTROL_GS_WHEEL_TEXT},
};

// Shown only for the project types that choose an acquisition mode.
const unsigned ACQUISITION_CONTROLS[] = {
    CONTROL_GS_ACQ_MODE,       CONTROL_GS_ACQ_MODE_TEXT,
    CONTROL_GS_TIME_INTERVAL,  CONTROL_GS_TIME_INTERVAL_VALUE,
    CONTROL_GS_POINT_INTERVAL, CONTROL_GS_POINT_INTERVAL_VALUE};

// These are locked together in UpdateInterface, which may both show or hide a control and change
// its text.
const unsigned INTERVAL_CONTROLS[] = {CONTROL_GS_TIME_INTERVAL,  CONTROL_GS_TIME_INTERVAL_VALUE,
                                      CONTROL_GS_POINT_INTERVAL, CONTROL_GS_POINT_INTERVAL_VALUE,
                                      CONTROL_GS_WHEEL,          CONTROL_GS_WHEEL_TEXT};

const YString& String(unsigned uID)
{
    return g_ProjectDeviceGlobals.m_Resources.GetString(uID);
}

// Redraw locks of several controls for the scope: each redraws once.
class TControlsRedrawLock
{
public:
    // The number of exceptions in flight is noted at the start, so that the destructor can tell a
    // new one from one that was already under way.
    TControlsRedrawLock(T_SDL_Interface& Interface, const unsigned* pIDs, size_t szN)
        : m_iUncaught(std::uncaught_exceptions())
    {
        for (size_t i = 0; i < szN; ++i)
        {
            m_Controls.push_back(Interface[pIDs[i]]);
            m_Controls.back()->LockRedraw();
        }
    }
    // An exception from unlocking may leave this destructor, hence noexcept(false). During
    // unwinding a second one would end the program, so the locks are then dropped instead. With a
    // count of 0 at the start and 1 here, they are dropped; with 1 at both ends, as when the lock
    // is used inside a cleanup, they are released normally.
    ~TControlsRedrawLock() noexcept(false)
    {
        const bool bDrop = std::uncaught_exceptions() > m_iUncaught;
        for (T_SDL_Control* pControl : m_Controls)
        {
            if (bDrop)
                pControl->DropRedrawLock();
            else
                pControl->UnlockRedraw();
        }
    }
    // A copy would release each lock a second time.
    TControlsRedrawLock(const TControlsRedrawLock&) = delete;
    TControlsRedrawLock& operator=(const TControlsRedrawLock&) = delete;

private:
    // The controls belong to the interface; only pointers to them are kept, so the interface must
    // outlive the lock.
    std::vector<T_SDL_Control*> m_Controls;
    int m_iUncaught;
};

// One row per record, showing its name; the record of the settings selected.
template <class T>
void FillList(T_SDL_Interface& Interface, unsigned uList, const TList<T>& Records,
              const T* pSelected)
{
    // The interface hands out plain controls, so the check stops an ID that does not name a list.
    // The filling itself is left to the overload that takes the list control.
    TListSDL_Control* pList = dynamic_cast<TListSDL_Control*>(Interface[uList]);
    YRB_CHECK(pList);
    FillList(*pList, Records, pSelected);
}

double SmallUnitsPerMetre(TUnits Units)
{
    // The indexes are the source system, its small-unit flag, the target system and its small-unit
    // flag. A value in the source unit times the factor gives the value in the target unit.
    return g_UnitsConv[UNITS_SI][false][Units][true];
}

bool IsWithin(double dValue, const TSegment<double>& Range)
{
    // For a range of 1 to 10, 10.000000005 still counts as inside and 10.1 does not. A range whose
    // first limit lies well above its last holds nothing.
    return dValue > Range.m_First - LIMIT_TOLERANCE && dValue < Range.m_Last + LIMIT_TOLERANCE;
}

// Compares the texts the screen would show, so digits beyond the shown decimals make no
// difference: with one decimal, 0.396 and 0.4 both read 0.4.
bool ShowAlike(double dA, double dB, unsigned uDecimals)
{
    const YString Format = GetEditedValueFormat(uDecimals, nullptr);
    return FormatEditedValue(Format, dA) == FormatEditedValue(Format, dB);
}

} // namespace

YString GetWheelTooCoarseText(TUnits Units)
{
    // The metres become small units of the chosen system, the same unit that the [unit] token
    // names below.
    const float fDiameter =
        REFUSAL_WHEEL_DIAMETER_M * static_cast<float>(SmallUnitsPerMetre(Units));
    TTokens Tokens;
    Tokens.Add("[wheeldiameter]", YString::Formatted("%.1f", static_cast<double>(fDiameter)));
    Tokens.Add("[unit]", GetUnitDesc(Units, true));
    return Tokens.Process(String(STRING_GS_WHEEL_TOO_COARSE));
}

bool IsWheelTooCoarseFor3D(const TSettings& Settings)
{
    // Both records are read just below, so settings without an antenna or a wheel must not get
    // here.
    YRB_CHECK(Settings.m_pAntenna && Settings.m_pWheel);
    const double dPulses =
        Settings.m_pAntenna->m_dRecPointInterval * Settings.m_pWheel->m_dPulsesPerMeter;
    // The cast drops the fraction, so only full pulses count. An interval of 0.02 m with 75 pulses
    // per metre gives 1.5, cut to 1, which is too coarse; 125 pulses give 2.5, cut to 2, which is
    // enough.
    return static_cast<int>(dPulses) < MIN_PULSES_PER_POINT;
}

// A CS entry may stand in the other unit of the system than the 2D entry: it
// is converted, not copied.
double GetMaterialScreenPointInterval(const TSettings& Settings, TProjectType ProjectType)
{
    const TUnits Units = Settings.m_Units;
    const bool bSmall2D = Settings.m_bSmall2D_LengthUnits;
    const double dMetresTo2D = g_UnitsConv[UNITS_SI][false][Units][bSmall2D];
    switch (ProjectType)
    {
    case PT_ZEP:
    {
        const bool bSmallCS = Settings.m_bSmallCS_LengthUnits;
        // The value goes through metres: 5 cm with a 2D entry in metres gives 5 * 0.01 * 1 = 0.05.
        return Settings.m_dPointIntervals[Units][bSmallCS] *
               g_UnitsConv[Units][bSmallCS][UNITS_SI][false] * dMetresTo2D;
    }
    case PT_3D:
        // The antenna's recording interval is in metres and takes the place of any stored
        // interval.
        return Settings.m_pAntenna->m_dRecPointInterval * dMetresTo2D;
    default:
        // This entry already stands in the 2D unit and needs no conversion.
        return Settings.m_dPointIntervals[Units][bSmall2D];
    }
}

// The point interval range starts as 1.0 to 0.0, which holds no value, and stays so until
// OnActivate works out the real limits. SetUpInterface runs among the preview's arguments, so the
// controls are in place before the constructor's body hides some of them.
TGeneralSettingsScreen::TGeneralSettingsScreen(TProjectType ProjectType)
    : m_ProjectType(ProjectType), m_HighlightManager(m_Interface),
      m_Settings(g_ProjectDeviceGlobals.m_Settings),
      m_Preview(TPK_GENERAL_SETTINGS, SetUpInterface(),
                g_ProjectDeviceGlobals.m_Resources.GetInterfaceDef(SCREEN_GENERAL_SETTINGS),
                m_Settings, ProjectType),
      m_PointIntervalRange(1.0, 0.0)
{
    if (m_ProjectType != PT_2D)
        for (const unsigned uID : ACQUISITION_CONTROLS)
            m_Interface[uID]->Show(false);
    if (m_ProjectType == PT_3D)
        m_Interface[CONTROL_GS_ACQUISITION_CAPTION]->Show(false);
    for (const auto& Pair : HIGHLIGHT_PAIRS)
        m_HighlightManager.m_Items.Add(1) = {Pair.m_uButton, Pair.m_uLabel};
    T_SDL_InterfacePassword Sequence;
    // OnPassword ignores the ID it is given, as this is the one sequence the constructor
    // registers. A second sequence would need a test there.
    Sequence.m_ID = CALIBRATION_SEQUENCE_ID;
    Sequence.m_Codes =
        g_ProjectDeviceGlobals.m_Cfg.m_ServiceSequences[SERVICE_SEQUENCE_SYSTEM_CALIBRATION];
    m_Interface.AddPassword(Sequence);
}

T_SDL_Interface& TGeneralSettingsScreen::SetUpInterface()
{
    m_Interface.Setup(g_ProjectDeviceGlobals.m_Resources.GetInterfaceDef(SCREEN_GENERAL_SETTINGS));
    return m_Interface;
}

void TGeneralSettingsScreen::OnActivate()
{
    m_Interface[CONTROL_GS_FILTERS]->Show(m_Settings.m_bShowFiltersButton);
    const TCfg& Cfg = g_ProjectDeviceGlobals.m_Cfg;
    // The lists are filled in the order of the configuration's records; ChooseFromList relies on
    // this when it uses the selected row as a record index.
    FillList(m_Interface, CONTROL_GS_ANTENNA_LIST, Cfg.m_Antennas, m_Settings.m_pAntenna);
    FillList(m_Interface, CONTROL_GS_WHEEL_LIST, Cfg.m_Wheels, m_Settings.m_pWheel);
    m_Preview.Start();
    // The limits come before the display, because they may correct the stored point interval that
    // UpdateInterface is about to write.
    UpdatePointIntervalLimits();
    UpdateInterface();
    m_HighlightManager.Update();
    // Cleared on entry, so that a search started before any refusal leaves the focus on its own
    // button.
    m_bAirSignalRequested = false;
}

// ---------------------------------------------------------------------------
// What the screen shows

void TGeneralSettingsScreen::UpdateInterface()
{
    const TUnits Units = m_Settings.m_Units;
    const bool bWheel = m_Settings.m_AcqMode == AM_WHEEL;
    // Held to the end of the function, so a control that is shown and then given a new text
    // redraws once.
    TControlsRedrawLock Lock(m_Interface, INTERVAL_CONTROLS, std::size(INTERVAL_CONTROLS));
    if (m_ProjectType != PT_3D)
    {
        m_Interface[CONTROL_GS_TIME_INTERVAL]->Show(!bWheel);
        m_Interface[CONTROL_GS_TIME_INTERVAL_VALUE]->Show(!bWheel);
        m_Interface[CONTROL_GS_POINT_INTERVAL]->Show(bWheel);
        m_Interface[CONTROL_GS_POINT_INTERVAL_VALUE]->Show(bWheel);
    }
    m_Interface[CONTROL_GS_WHEEL]->Show(bWheel);
    m_Interface[CONTROL_GS_WHEEL_TEXT]->Show(bWheel);
    m_Interface.SetControlText(CONTROL_GS_PROJECT_TYPE_TEXT, GetProjectTypeDesc(m_ProjectType));
    m_Interface.SetControlText(CONTROL_ANTENNA_TEXT, m_Settings.m_pAntenna->m_Name);
    m_Interface.SetControlText(CONTROL_GS_MATERIAL_TEXT,
                               m_Settings.m_pMaterial->GetDesc(m_Settings.m_dVelocity, Units));
    m_Interface.SetControlText(CONTROL_CAL_DEPTH_TEXT,
                               GetDepthValueDesc(m_Settings.m_Depth, m_Preview.GetEndDepth(), Units,
                                                 m_Settings.m_bSmallDepthUnits));
    if (m_ProjectType != PT_3D)
    {
        m_Interface.SetControlText(CONTROL_GS_ACQ_MODE_TEXT, GetAcqModeDesc(m_Settings.m_AcqMode));
        WriteEditedFloat(m_Interface[CONTROL_GS_TIME_INTERVAL_VALUE], m_Settings.m_dTimeInterval,
                         TIME_INTERVAL_DECIMALS, String(STRING_TIME_RULER_UNITS));
        // The stored interval is converted to the small unit but not moved onto the steps; the
        // shown decimals do the rounding.
        WriteEditedFloat(m_Interface[CONTROL_GS_POINT_INTERVAL_VALUE],
                         PointInterval() * PointIntervalFactor(), PointIntervalDecimals(),
                         GetUnitDesc(Units, true));
    }
    m_Interface.SetControlText(CONTROL_GS_WHEEL_TEXT, m_Settings.m_pWheel->m_Name);
}

// Derives the range and step in the small unit. The minimum is at least two wheel pulses and the
// step at least one. With 40 pulses per metre and centimetres, one pulse is 100 / 40 = 2.5 cm, so
// the step becomes 2.5 and the minimum 5, unless the tables already ask for more. The maximum
// comes from the table alone.
void TGeneralSettingsScreen::UpdatePointIntervalLimits()
{
    const TUnits Units = m_Settings.m_Units;
    double dMin = g_PointIntervalLimits[Units][true].m_First;
    const double dMax = g_PointIntervalLimits[Units][true].m_Last;
    double dStep = g_PointIntervalSteps[Units][true].m_Frac.m_Small;
    // A wheel without pulses would make one pulse endless: it sets no limit.
    const double dPulsesPerMeter = m_Settings.m_pWheel->m_dPulsesPerMeter;
    if (dPulsesPerMeter > 0)
    {
        const double dPulse = SmallUnitsPerMetre(Units) / dPulsesPerMeter;
        if (dPulse > dStep)
            dStep = dPulse;
        if (2 * dPulse > dMin)
            dMin = 2 * dPulse;
    }
    m_PointIntervalRange = TSegment<double>(dMin, dMax);
    m_dPointIntervalStep = dStep;
    // ShownPointInterval reads the range and the step, so both must be set by now.
    StorePointInterval(ShownPointInterval());
}

// Rounds the stored interval to the nearest step, then holds it within the range. With a step of
// 2.5, 6.0 gives trunc(2.4 + 0.5) = 2 steps, or 5.0, while 6.3 gives trunc(2.52 + 0.5) = 3 steps,
// or 7.5. Beyond a limit the result is the limit itself, even if that is no multiple of the step.
double TGeneralSettingsScreen::ShownPointInterval()
{
    const double dStep = m_dPointIntervalStep;
    double dValue = PointInterval() * PointIntervalFactor();
    dValue = dStep * std::trunc(dValue / dStep + 0.5);
    if (IsWithin(dValue, m_PointIntervalRange))
        return dValue;
    return dValue < m_PointIntervalRange.m_First ? m_PointIntervalRange.m_First
                                                 : m_PointIntervalRange.m_Last;
}

// The stored interval may hold more digits than the screen shows, as the
// factory 0.033 ft does (0.4 in): rewriting it with the value on the steps
// would report a change nobody made and lose the stored digits. One beyond
// the limits, such as fewer than two wheel pulses, is put right even so.
void TGeneralSettingsScreen::StorePointInterval(double dShown)
{
    // The comparison is made in the small unit and the entry keeps its own, so a new value is
    // divided by the factor again: 6 in becomes 6 / 12 = 0.5 ft.
    const double dStored = PointInterval() * PointIntervalFactor();
    if (!IsWithin(dStored, m_PointIntervalRange) ||
        !ShowAlike(dShown, dStored, PointIntervalDecimals()))
        PointInterval() = dShown / PointIntervalFactor();
}

// Returns a reference into the settings copy, so an assignment changes the setting directly. The
// entry depends on the units and the project type, so ask again after either changes instead of
// keeping the reference.
double& TGeneralSettingsScreen::PointInterval()
{
    return m_Settings
        .m_dPointIntervals[m_Settings.m_Units][m_Settings.GetSmallLengthUnits(m_ProjectType)];
}

double TGeneralSettingsScreen::PointIntervalFactor() const
{
    const TUnits Units = m_Settings.m_Units;
    // The factor from the entry's own unit to the small one: 12 for feet shown as inches, 1 if the
    // entry is in the small unit already.
    return g_UnitsConv[Units][m_Settings.GetSmallLengthUnits(m_ProjectType)][Units][true];
}

unsigned TGeneralSettingsScreen::PointIntervalDecimals() const
{
    return static_cast<unsigned>(g_PointIntervalPrecision[m_Settings.m_Units][true]);
}

// ---------------------------------------------------------------------------
// Knob

bool TGeneralSettingsScreen::OnPush(T_SDL_Control* pControl)
{
    switch (pControl->GetID())
    {
    case CONTROL_GS_DEPTH:
        // After the last depth the remainder is 0, which leads back to the first.
        m_Settings.m_Depth = static_cast<TDepth>((m_Settings.m_Depth + 1) % NUM_DEPTHS);
        // Remembered under the antenna's name; ChooseFromList reads it back when that antenna is
        // picked again.
        m_Settings.SetDefaultAntennaDepth(m_Settings.m_pAntenna->m_Name, m_Settings.m_Depth);
        UpdateTraceSettings();
        UpdateInterface();
        break;
    case CONTROL_GS_ACQ_MODE:
        // A mode other than AM_TIME turns into AM_TIME, so the button always ends on one of the
        // two.
        m_Settings.m_AcqMode = m_Settings.m_AcqMode == AM_TIME ? AM_WHEEL : AM_TIME;
        UpdateInterface();
        break;
    case CONTROL_GS_TIME_INTERVAL:
        m_Settings.m_dTimeInterval =
            EditFloatValue(m_Interface[CONTROL_GS_TIME_INTERVAL_VALUE], m_Settings.m_dTimeInterval,
                           TIME_INTERVAL_DECIMALS, TIME_INTERVAL_RANGE, TIME_INTERVAL_STEPS,
                           String(STRING_TIME_RULER_UNITS));
        break;
    case CONTROL_GS_POINT_INTERVAL:
        if (m_ProjectType != PT_3D)
        {
            // The edit starts from a value on the steps and within the limits. If it ends on a
            // value that looks the same as the stored one, StorePointInterval keeps the stored
            // digits.
            StorePointInterval(EditFixedFloatValue(
                m_Interface[CONTROL_GS_POINT_INTERVAL_VALUE], ShownPointInterval(),
                PointIntervalDecimals(), m_PointIntervalRange, POINT_INTERVAL_STEPS,
                m_dPointIntervalStep, GetUnitDesc(m_Settings.m_Units, true)));
        }
        break;
    default:
        break;
    }
    return true;
}

void TGeneralSettingsScreen::OnClick(T_SDL_Control* pControl)
{
    switch (pControl->GetID())
    {
    case CONTROL_OK:
        Accept();
        break;
    case CONTROL_CANCEL:
        Back();
        break;
    case CONTROL_GS_ANTENNA:
        ChooseFromList(CONTROL_GS_ANTENNA, CONTROL_GS_ANTENNA_LIST);
        break;
    case CONTROL_GS_WHEEL:
        ChooseFromList(CONTROL_GS_WHEEL, CONTROL_GS_WHEEL_LIST);
        break;
    case CONTROL_GS_MATERIAL:
        RunMaterialScreen();
        break;
    case CONTROL_CAL_AIR_SIGNAL:
        SearchAirSignal();
        break;
    case CONTROL_GS_FILTERS:
        RunFiltersScreen();
        break;
    default:
        break;
    }
}

void TGeneralSettingsScreen::OnFocusChange(T_SDL_Control*, T_SDL_Control*)
{
    // Moving on to another control gives up the refused action, so a later search no longer sends
    // the focus to OK.
    m_bAirSignalRequested = false;
    m_HighlightManager.Update();
}

void TGeneralSettingsScreen::OnIdle()
{
    m_Preview.OnIdle();
}

// ---------------------------------------------------------------------------
// Leaving

void TGeneralSettingsScreen::Accept()
{
    if (!CheckAirSignal(true))
        return;
    // The trace thread is stopped before the live settings are replaced and saved; the interface
    // is left last, once the new settings are in place.
    StopTraceThread();
    g_ProjectDeviceGlobals.m_Settings = m_Settings;
    SaveLiveSettings(&m_Interface);
    m_Interface.Deactivate(CONTROL_OK);
}

void TGeneralSettingsScreen::Back()
{
    m_Preview.LeaveAsking();
}

bool TGeneralSettingsScreen::HasAirSignal() const
{
    const TAntenna* pAntenna = m_Settings.m_pAntenna;
    // A negative position means that none is stored. Positions are kept by antenna and slope, and
    // the slope depends on the depth, so a change of antenna or depth can make a new search
    // necessary.
    return m_Settings.GetAirSigPos(pAntenna, pAntenna->m_Slope[m_Settings.m_Depth]) >= 0;
}

// The notice closes on a push or after its time; the focus then waits on the
// search, without a notice, so that a remembered refusal survives it.
bool TGeneralSettingsScreen::CheckAirSignal(bool bRemember)
{
    // Returns true without a notice if a signal is stored. Otherwise the caller must give up its
    // action. bRemember notes the refusal, so that a successful search moves the focus on to OK;
    // the filters screen passes false and the focus stays on the search.
    if (HasAirSignal())
        return true;
    const double dTimeOut = g_ProjectDeviceGlobals.m_Resources.GetValue(VALUE_NOTICE_TIME);
    m_Preview.m_pMessage->ShowMessage(String(STRING_CAL_NO_AIR_SIGNAL), true, false, false,
                                      static_cast<unsigned>(dTimeOut), false);
    m_Interface.SetFocus(m_Interface.GetControl(CONTROL_CAL_AIR_SIGNAL), false);
    if (bRemember)
        m_bAirSignalRequested = true;
    return false;
}

// ---------------------------------------------------------------------------
// Antenna and wheel

void TGeneralSettingsScreen::ChooseFromList(unsigned uButton, unsigned uList)
{
    TListSDL_Control* pList = dynamic_cast<TListSDL_Control*>(m_Interface[uList]);
    YRB_CHECK(pList);
    pList->ShowOverlaid(true);
    // The choice is made inside this call; the list is hidden and the focus goes back to the
    // button before the selected row is read.
    pList->EnterSelectMode();
    pList->HideOverlaid();
    m_Interface.SetFocus(m_Interface.GetControl(uButton), false);
    const size_t szRow = pList->GetSelectedItem();
    const TCfg& Cfg = g_ProjectDeviceGlobals.m_Cfg;
    if (uList == CONTROL_GS_ANTENNA_LIST)
    {
        // A row without a record gives null, and the present antenna stays.
        if (const TAntenna* pAntenna = RecordAt(Cfg.m_Antennas, szRow))
            m_Settings.m_pAntenna = pAntenna;
        // The depth last used with this antenna replaces the current one. It has to be set before
        // the trace settings are refreshed.
        m_Settings.m_Depth = m_Settings.GetDefaultAntennaDepth(m_Settings.m_pAntenna->m_Name);
        UpdateTraceSettings();
    }
    else
    {
        if (const TWheel* pWheel = RecordAt(Cfg.m_Wheels, szRow))
            m_Settings.m_pWheel = pWheel;
        // Another wheel has another pulse length, so the limits change and the stored interval may
        // be moved into them.
        UpdatePointIntervalLimits();
    }
    UpdateInterface();
}

// ---------------------------------------------------------------------------
// The air-signal search

void TGeneralSettingsScreen::SearchAirSignal()
{
    // The preview's requests are held back first, because the search below uses the CU link
    // itself.
    m_Preview.SuspendRequests();
    TMessageSDL_Control& Message = *m_Preview.m_pMessage;
    TTokens Tokens;
    Tokens.Add("[units]", GetLongUnitDescLC(m_Settings.m_Units, true));
    // Waits without a time limit until the user has prepared the search. Only a lost link ends it
    // here; any other result goes on to the search.
    if (Message.ShowMessage(Tokens.Process(String(STRING_CAL_AIR_SIGNAL_PREPARE)), true, false,
                            false, TMessageSDL_Control::INFINITE_TIME_OUT,
                            true) == LOST_LINK_RESULT)
    {
        ReportCU_LinkError();
        return;
    }
    Message.SetText(String(STRING_CAL_AIR_SIGNAL_SEARCH));
    Message.ShowOverlaid(true);
    T_CU_Link& Link = g_ProjectDeviceGlobals.m_CU_Link;
    const unsigned uSlope = m_Settings.m_pAntenna->m_Slope[m_Settings.m_Depth];
    int iPosition = -1;
    const bool bFound = Link.FindSignal(uSlope, m_Settings.m_SignalSearchMode, iPosition);
    if (bFound)
    {
        // Stored in the copy and in the live settings, then saved, so the position remains even if
        // the user later leaves without accepting. The other edits in the copy do not reach the
        // live settings this way.
        StoreAirSignal(m_Settings, iPosition);
        StoreAirSignal(g_ProjectDeviceGlobals.m_Settings, iPosition);
        SaveLiveSettings(&m_Interface);
    }
    // The beep is tried only after a successful search. If it alone fails, the link error is
    // reported although the position has been stored by then.
    const bool bLinkOK = bFound && Link.Beep();
    Message.HideOverlaid();
    if (!bLinkOK)
    {
        ReportCU_LinkError();
        return;
    }
    {
        // The block frees the preview's lock before the focus and the display are changed.
        TCriticalSectionLocker Locker(m_Preview.m_CriticalSection);
        UpdateTraceSettings();
    }
    // After a remembered refusal the focus goes to OK, where the user can go on; otherwise it
    // stays on the search.
    const unsigned uFocus = m_bAirSignalRequested ? CONTROL_OK : CONTROL_CAL_AIR_SIGNAL;
    m_Interface.SetFocus(m_Interface.GetControl(uFocus), false);
    UpdateInterface();
}

void TGeneralSettingsScreen::StoreAirSignal(TSettings& Settings, int iPosition) const
{
    // The antenna and the depth come from this screen's copy whichever settings are written. The
    // live settings thus get the position under the antenna that was searched, even if they still
    // have another one selected.
    const TAntenna* pAntenna = m_Settings.m_pAntenna;
    Settings.SetAirSigPos(pAntenna, pAntenna->m_Slope[m_Settings.m_Depth], iPosition);
    Settings.SetZSample(pAntenna, m_Settings.m_Depth, AIR_SIGNAL_GROUND_SAMPLE);
}

// ---------------------------------------------------------------------------
// Child screens

void TGeneralSettingsScreen::RunMaterialScreen()
{
    // Each test shows its own message. The air signal comes first, so the wheel is not judged
    // until a signal is stored.
    if (!CheckAirSignal(true) || RefuseMaterialFor3D())
        return;
    const TUnits Units = m_Settings.m_Units;
    // The child screen gets its point interval through the 2D entry. The entry is lent to it with
    // the interval this project type uses, and its own value is put back at the end.
    double& d2D_Interval = m_Settings.m_dPointIntervals[Units][m_Settings.m_bSmall2D_LengthUnits];
    const double dRemembered = d2D_Interval;
    d2D_Interval = GetMaterialScreenPointInterval(m_Settings, m_ProjectType);
    StopTraceThread();
    TSettings& Live = g_ProjectDeviceGlobals.m_Settings;
    const TAcqMode LiveAcqMode = Live.m_AcqMode;
    // The live acquisition mode follows the edited one only while the child screen is open. The
    // change is not accepted yet, so the old mode is restored below.
    Live.m_AcqMode = m_Settings.m_AcqMode;
    int iResult = 0;
    {
        // The block destroys the child screen before the live mode is restored and the worker
        // started again.
        TMaterialTypeScreen Screen(m_Settings, true);
        iResult = Screen.m_Interface.Activate(Screen, &m_Interface);
        if (iResult == CONTROL_OK)
            m_Settings = Screen.m_Settings;
    }
    Live.m_AcqMode = LiveAcqMode;
    if (iResult == CONTROL_OK || iResult == CONTROL_CANCEL || iResult == LOST_LINK_RESULT)
        UpdateTraceSettings();
    // The worker stopped above starts again only after the trace settings have been brought up to
    // date.
    m_Preview.StartWorker();
    // Must follow the copy from the child screen, which carries the lent interval and would
    // otherwise overwrite the remembered one. The entry is looked up again, since the copied
    // settings hold the unit flag.
    m_Settings.m_dPointIntervals[Units][m_Settings.m_bSmall2D_LengthUnits] = dRemembered;
    UpdateInterface();
}

// A 3D grid records by the wheel: fewer than two pulses per recording point
// is refused before the material screen opens.
bool TGeneralSettingsScreen::RefuseMaterialFor3D()
{
    // True means that the refusal has been shown and the caller must not open the screen. Other
    // project types pass whatever their wheel.
    if (m_ProjectType != PT_3D || !IsWheelTooCoarseFor3D(m_Settings))
        return false;
    ShowMessage(String(STRING_ERROR_CAPTION), GetWheelTooCoarseText(m_Settings.m_Units), nullptr,
                nullptr);
    m_Interface.Redraw(true);
    return true;
}

void TGeneralSettingsScreen::RunFiltersScreen()
{
    if (!CheckAirSignal(false))
        return;
    m_Preview.SuspendRequests();
    // Holds back this interface's redraws until the function ends, so that the changes after the
    // child screen appear together.
    T_SDL_RedrawLocker<T_SDL_Interface> Lock(m_Interface);
    TFiltersSettingsScreen Screen(m_Settings, m_ProjectType);
    const int iResult = Screen.m_Interface.Activate(Screen, &m_Interface);
    // A lost link keeps the edits just as OK does, because the filters screen stores the value of
    // an interrupted edit. Cancel drops them. The copy is made before the error is reported, as
    // that path returns early.
    if (iResult == CONTROL_OK || iResult == LOST_LINK_RESULT)
        m_Settings = Screen.m_Settings;
    if (iResult == LOST_LINK_RESULT)
    {
        ReportCU_LinkError();
        return;
    }
    UpdateTraceSettings();
    UpdateInterface();
}

// The calibration screen has a worker of its own; this one keeps running.
void TGeneralSettingsScreen::OnPassword(unsigned)
{
    TSystemCalibrationScreen Screen(m_Settings);
    const int iResult = Screen.m_Interface.Activate(Screen, &m_Interface);
    // The lost link is passed on as this screen's own result, and nothing is taken over from the
    // calibration.
    if (iResult == LOST_LINK_RESULT)
    {
        m_Interface.Deactivate(LOST_LINK_RESULT);
        return;
    }
    if (iResult != CONTROL_OK)
        return;
    // Only OK gets here, so after any other result the copy stays as it was before the
    // calibration.
    m_Settings = Screen.m_Settings;
    UpdateTraceSettings();
    UpdateInterface();
}
