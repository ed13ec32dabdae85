/*
 * Turns the ticks counted over a known distance into pulses per metre and a direction. Start
 * prepares the counter and locks the settings, idle passes then read the counter into m_nTicks,
 * and Stop unlocks the settings while the last count stays. The result is worked out from m_nTicks
 * and m_dDistance each time it is shown or accepted, so after a change of either it is enough to
 * call UpdateTickerMeter. The wheel given to the constructor is written by SaveWheelSettings
 * alone, on accept.
 */
#include "app/wheel_calibration_screen.h"

#include "YRB_SDL/sdl_control.h"
#include "YRB_YTL/debug.h"
#include "YRB_YTL/tokens.h"
#include "app/character_editor.h"
#include "app/common.h"
#include "app/message_screens.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"
#include "app/stepped_editors.h"

#include <cmath>

namespace
{

const unsigned COUNT_SEQUENCE_ID = 1;
const char* const NAME_CHARS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_ ";
const unsigned NAME_MAX_LENGTH = 20;
const unsigned PER_METRE_DECIMALS = 2;
// Fewer whole pulses per metre than this make no usable wheel.
const long long MIN_PULSES_PER_METRE = 6;
const char* const TICKS_FORMAT = "%d ticks";
const char* const TICKS_TEXT = "ticks";
const char* const TICKS_PER_METRE_TEXT = "ticks/meter";
// The name label opens on a grey ground of its own; the highlight takes it
// over once the focus moves on.
const unsigned NAME_LABEL_BG = 0x505050;

// What counting locks: nothing of the calibration may change meanwhile, and
// it cannot be left.
const unsigned SETTINGS_CONTROLS[] = {CONTROL_WHEEL_NAME, CONTROL_CAL_DISTANCE, CONTROL_OK,
                                      CONTROL_CANCEL};

const YString& String(unsigned uID)
{
    return g_ProjectDeviceGlobals.m_Resources.GetString(uID);
}

T_CU_Link& Link()
{
    return g_ProjectDeviceGlobals.m_CU_Link;
}

// The operator hears counting start and stop when working by the hand grip.
void BeepForRemoteControl()
{
    if (g_ProjectDeviceGlobals.m_Settings.m_bRemoteControl)
        Link().Beep();
}

} // namespace

// The start distance is the whole number of units in a metre, rounded up
// from 0.01 below: 1 m, 100 cm, 4 ft, 40 in.
T_WheelCalibrationScreen::T_WheelCalibrationScreen(TWheel& Wheel)
    : m_HighlightManager(m_Interface), m_Units(g_ProjectDeviceGlobals.m_Settings.m_Units),
      m_bSmallUnits(g_ProjectDeviceGlobals.m_Settings.m_bSmall2D_LengthUnits),
      m_dDistance(std::trunc(g_UnitsConv[UNITS_SI][false][m_Units][m_bSmallUnits] + 0.99)),
      m_Wheel(Wheel)
{
    m_Interface.Setup(g_ProjectDeviceGlobals.m_Resources.GetInterfaceDef(SCREEN_WHEEL_CALIBRATION));
    m_HighlightManager.m_Items.Add(1) = {CONTROL_WHEEL_NAME, CONTROL_WHEEL_NAME_TEXT};
    m_HighlightManager.m_Items.Add(1) = {CONTROL_CAL_DISTANCE, CONTROL_CAL_DISTANCE_VALUE};
    m_Interface.SetControlText(CONTROL_WHEEL_NAME_TEXT, m_Wheel.m_Name);
    T_SDL_InterfacePassword Sequence;
    Sequence.m_ID = COUNT_SEQUENCE_ID;
    Sequence.m_Codes =
        g_ProjectDeviceGlobals.m_Cfg.m_ServiceSequences[SERVICE_SEQUENCE_WHEEL_CALIBRATION];
    m_Interface.AddPassword(Sequence);
}

// Every run counts from its own start: a failure here shows at the first
// counter read.
void T_WheelCalibrationScreen::OnActivate()
{
    m_Interface.SetFocus(m_Interface.GetControl(CONTROL_WHEEL_NAME), false);
    m_HighlightManager.Update();
    auto* pNameLabel = dynamic_cast<TButtonSDL_Control*>(m_Interface[CONTROL_WHEEL_NAME_TEXT]);
    YRB_CHECK(pNameLabel);
    // Done after the highlight's update, so that this colour is the one left standing when the
    // screen opens.
    pNameLabel->SetBG_Color(NAME_LABEL_BG);
    Link().InitWheelCalibration();
    UpdateInterface();
}

bool T_WheelCalibrationScreen::OnPush(T_SDL_Control* pControl)
{
    // The edited name lives in the label's text until SaveWheelSettings reads it from there; the
    // wheel itself is not touched yet.
    if (pControl->GetID() == CONTROL_WHEEL_NAME)
        EditString(m_Interface[CONTROL_WHEEL_NAME_TEXT], NAME_CHARS, NAME_MAX_LENGTH);
    else if (pControl->GetID() == CONTROL_CAL_DISTANCE)
        EditDistance();
    return true;
}

void T_WheelCalibrationScreen::OnClick(T_SDL_Control* pControl)
{
    switch (pControl->GetID())
    {
    case CONTROL_OK:
        Accept();
        break;
    case CONTROL_CANCEL:
        m_Interface.Deactivate(CONTROL_CANCEL);
        break;
    case CONTROL_WHEEL_START_STOP:
        // One button does both, and m_bCounting decides which.
        if (m_bCounting)
            Stop();
        else
            Start();
        break;
    case CONTROL_WHEEL_COUNT_MODE:
        SwitchDisplay();
        break;
    default:
        break;
    }
}

void T_WheelCalibrationScreen::OnFocusChange(T_SDL_Control*, T_SDL_Control*)
{
    m_HighlightManager.Update();
}

// The constructor registers a single sequence, so the ID need not be looked at. Besides changing
// to the raw count, this shows the switch button, with which SwitchDisplay can go back to pulses
// per metre.
void T_WheelCalibrationScreen::OnPassword(unsigned)
{
    m_bShowPerMetre = false;
    T_SDL_Control* pSwitch = m_Interface[CONTROL_WHEEL_COUNT_MODE];
    pSwitch->SetText(TICKS_TEXT);
    pSwitch->Show(true);
    UpdateTickerMeter();
}

void T_WheelCalibrationScreen::OnIdle()
{
    if (!m_bCounting)
        return;
    long lPosition = 0;
    if (!Link().GetWheelPosition(lPosition))
    {
        // Stopped before the message, so the settings are unlocked and m_bCounting is off by the
        // time it appears. m_nTicks keeps the last count that was read successfully.
        Stop();
        ShowMessage(String(STRING_ERROR_CAPTION), String(STRING_WHEEL_COUNT_FAILED), &m_Interface,
                    nullptr);
        return;
    }
    // The sign is kept, because it becomes the wheel's direction on accept.
    m_nTicks = static_cast<int32_t>(lPosition);
    UpdateTickerMeter();
}

// ---------------------------------------------------------------------------
// Counting

void T_WheelCalibrationScreen::Start()
{
    T_SDL_RedrawLocker<T_SDL_Interface> Lock(m_Interface);
    EnableSettings(false);
    // The counter is prepared at each start, not just on activation. m_nTicks still holds the
    // earlier count until the first idle read succeeds.
    Link().InitWheelCalibration();
    BeepForRemoteControl();
    m_Interface.SetControlText(CONTROL_WHEEL_START_STOP, String(STRING_WHEEL_STOP));
    // From here on OnIdle reads the counter, which by now has been prepared.
    m_bCounting = true;
}

void T_WheelCalibrationScreen::Stop()
{
    T_SDL_RedrawLocker<T_SDL_Interface> Lock(m_Interface);
    m_Interface.SetControlText(CONTROL_WHEEL_START_STOP, String(STRING_WHEEL_START));
    // The count is left as it is, since both the display and Accept work from it after the stop.
    m_bCounting = false;
    BeepForRemoteControl();
    EnableSettings(true);
}

// The start/stop button is not in the list, so counting can still be ended while the rest is
// locked.
void T_WheelCalibrationScreen::EnableSettings(bool bEnable)
{
    for (const unsigned uID : SETTINGS_CONTROLS)
        m_Interface[uID]->Enable(bEnable);
}

// ---------------------------------------------------------------------------
// What the screen shows

void T_WheelCalibrationScreen::UpdateInterface()
{
    WriteEditedFloat(m_Interface[CONTROL_CAL_DISTANCE_VALUE], m_dDistance,
                     static_cast<unsigned>(g_WCLengthsPrecision[m_Units][m_bSmallUnits]),
                     GetUnitDesc(m_Units, m_bSmallUnits));
    UpdateTickerMeter();
}

void T_WheelCalibrationScreen::UpdateTickerMeter()
{
    // The same count in two views: -250 ticks over 2 m are 125 pulses per metre here, without the
    // sign, and "-250 ticks" in the other branch.
    if (m_bShowPerMetre)
        WriteEditedFloat(m_Interface[CONTROL_WHEEL_PULSES], PulsesPerMetre(), PER_METRE_DECIMALS,
                         String(STRING_PULSES_PER_METRE));
    else
        m_Interface.SetControlText(CONTROL_WHEEL_PULSES,
                                   YString::Formatted(TICKS_FORMAT, m_nTicks));
}

void T_WheelCalibrationScreen::SwitchDisplay()
{
    m_bShowPerMetre = !m_bShowPerMetre;
    m_Interface.SetControlText(CONTROL_WHEEL_COUNT_MODE,
                               m_bShowPerMetre ? TICKS_PER_METRE_TEXT : TICKS_TEXT);
    UpdateTickerMeter();
}

float T_WheelCalibrationScreen::DistanceMetres() const
{
    // The first two indices name the unit converted from and the last two the unit converted to,
    // the reverse of the constructor's use of the table. A distance of 4 ft comes to about 1.22 m.
    return static_cast<float>(m_dDistance * g_UnitsConv[m_Units][m_bSmallUnits][UNITS_SI][false]);
}

double T_WheelCalibrationScreen::PulsesPerMetre() const
{
    const float fMetres = DistanceMetres();
    // The test keeps a zero distance from being divided by.
    return fMetres != 0 ? std::fabs(static_cast<double>(m_nTicks)) / fMetres : 0;
}

// ---------------------------------------------------------------------------
// Editing and accepting

void T_WheelCalibrationScreen::EditDistance()
{
    // Precision, limits and step are all looked up for the unit fixed at construction, so a later
    // change of the live settings does not mix units here.
    m_dDistance = EditFloatValue(
        m_Interface[CONTROL_CAL_DISTANCE_VALUE], m_dDistance,
        static_cast<unsigned>(g_WCLengthsPrecision[m_Units][m_bSmallUnits]),
        g_WCLineLimits[m_Units][m_bSmallUnits], g_WCLineSpacingSteps[m_Units][m_bSmallUnits],
        GetUnitDesc(m_Units, m_bSmallUnits));
    // The count stays valid for a corrected distance: 500 ticks show as 500 per metre over 1 m and
    // as 250 once the distance is set to 2 m.
    UpdateTickerMeter();
}

// The box has no parent: the whole screen is drawn again after it.
void T_WheelCalibrationScreen::Accept()
{
    // The cast drops the fraction, so 5.99 counts as 5 and is refused, while 12 ticks over 2 m
    // give 6 and pass. With no ticks counted the value is 0, so an unmeasured wheel is refused
    // too.
    if (static_cast<long long>(PulsesPerMetre()) >= MIN_PULSES_PER_METRE)
    {
        // Stored before the screen ends, because the caller reads the wheel as soon as it has the
        // result.
        SaveWheelSettings();
        m_Interface.Deactivate(CONTROL_OK);
        return;
    }
    TTokens Tokens;
    Tokens.Add("[Pulses]", YString::Formatted("%lld", MIN_PULSES_PER_METRE));
    ShowMessage(String(STRING_ERROR_CAPTION), Tokens.Process(String(STRING_TOO_FEW_PULSES)),
                nullptr, nullptr);
    m_Interface.Redraw(true);
}

// Whatever else the wheel holds (whether it may be edited) stays.
void T_WheelCalibrationScreen::SaveWheelSettings()
{
    m_Wheel.m_Name = m_Interface[CONTROL_WHEEL_NAME_TEXT]->GetText();
    m_Wheel.m_dPulsesPerMeter = PulsesPerMetre();
    m_Wheel.m_bHasDirection = true;
    // PulsesPerMetre drops the sign, so the direction is kept apart: -250 ticks over 2 m are
    // stored as 125 with the reverse flag set.
    m_Wheel.m_bIsReverse = m_nTicks < 0;
}
