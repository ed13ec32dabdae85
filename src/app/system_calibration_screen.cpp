/*
 * Runs the calibration dialog around a live trace preview. A push opens an editor in Edit, whose
 * steps come back through EditValueCallback and go into the preview's trace settings or move a
 * guide line. Those trace settings are shared with the preview's thread, so changes to them here
 * are made under m_Preview.m_CriticalSection. ComputeSysCal turns the markers, distance and
 * frequency steps into m_dSysCal, and Accept sends that to the CU before it stores anything. The
 * air signal search pauses the trace first, because it talks to the CU itself.
 */
#include "app/system_calibration_screen.h"

#include "YRB_SDL/sdl_control.h"
#include "YRB_YTL/tokens.h"
#include "app/common.h"
#include "app/custom_controls.h"
#include "app/empty_button_processor.h"
#include "app/helpers.h"
#include "app/message_screens.h"
#include "app/project_device_globals.h"
#include "app/project_tls_item.h"
#include "app/resource_uses.h"
#include "app/stepped_editors.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace
{

const unsigned MARKER_1_START = 100;
const unsigned MARKER_2_START = 200;
const double DISTANCE_START = 0.5;
// Marker A stays at least this many samples above marker B.
const unsigned MARKER_MIN_GAP = 2;
// The ground sample stored with a found air signal.
const int AIR_SIGNAL_GROUND_SAMPLE = 25;
// Metres per microsecond: with the distance in metres, SysCal comes out in microseconds, which is
// why its reciprocal in FrequencyText reads as MHz.
const float LIGHT_SPEED_M_PER_US = 300.0f;

// Exponents, not stack counts: 0 to 9 stand for 1 to 512 stacks.
const TSegment<unsigned> STACKS_RANGE(0, 9);
const TSteps<unsigned> STACKS_STEPS = {1, 1};
const TSegment<double> SIGNAL_POS_RANGE(0, 65535);
const TSteps<double> SIGNAL_POS_STEPS = {1000, 100};
// The lower bound of 1 matters, since the frequency steps are a factor of the divisor in both
// ComputeSysCal and FrequencyText.
const TSegment<unsigned> FREQ_STEPS_RANGE(1, 1000);
const TSteps<unsigned> FREQ_STEPS_STEPS = {10, 1};
// Both ends and both steps are even, so a count that starts even stays even while it is stepped.
const TSegment<unsigned> SAMPLES_RANGE(32, 2048);
const TSteps<unsigned> SAMPLES_STEPS = {10, 2};
const TSteps<unsigned> MARKER_STEPS = {10, 1};
// Starts above zero, because a distance of 0 would compute a SysCal of 0 and leave FrequencyText
// dividing by it.
const TSegment<double> DISTANCE_RANGE(0.001, 3.0);
const unsigned DISTANCE_DECIMALS = 2;
const TFracSteps DISTANCE_STEPS = {{1, 1}, {0.1, 0.01}};
const char* const DISTANCE_UNITS = "m";

// Each button with the label that shows its value; the constructor hands these pairs to the
// highlight manager. A new editable value needs a row here as well as a case in Edit.
const struct
{
    unsigned m_uButton;
    unsigned m_uLabel;
} HIGHLIGHT_PAIRS[] = {
    {CONTROL_CAL_FREQ_STEPS, CONTROL_CAL_FREQ_STEPS_VALUE},
    {CONTROL_CAL_SAMPLES, CONTROL_CAL_SAMPLES_VALUE},
    {CONTROL_CAL_STACKS, CONTROL_CAL_STACKS_VALUE},
    {CONTROL_CAL_MARKER_1, CONTROL_MARKER_1},
    {CONTROL_CAL_MARKER_2, CONTROL_MARKER_2},
    {CONTROL_CAL_DISTANCE, CONTROL_CAL_DISTANCE_VALUE},
    {CONTROL_CAL_COMPUTE, CONTROL_CAL_SYS_CAL_VALUE},
};

const YString& String(unsigned uID)
{
    return g_ProjectDeviceGlobals.m_Resources.GetString(uID);
}

// The sampling rate that the steps give, with the steps in brackets. With 10 steps and a SysCal of
// 1/300000 the product is 1/30000, so the text is "30000.00MHz (10)".
YString FrequencyText(unsigned uFreqSteps, double dSysCal)
{
    return NumberOrDash("%6.2f", 1.0 / (uFreqSteps * dSysCal)) +
           YString::Formatted("MHz (%d)", static_cast<int>(uFreqSteps));
}

// Takes the exponent and shows the count, so 3 gives "8".
YString StacksText(unsigned uStacksPow)
{
    return YString::Formatted("%u", static_cast<unsigned>(std::pow(2.0, uStacksPow)));
}

// Adds the lowest bit to the value: 33 becomes 34, while 32 stays 32.
unsigned RoundUpToEven(unsigned uValue)
{
    return uValue + (uValue & 1);
}

} // namespace

// The order of the members in the class matters here. m_Interface must exist before the highlight
// manager takes it, and m_Settings before the preview does. SetUpInterface runs as an argument of
// the preview's constructor, so the preview receives an interface that is already set up.
TSystemCalibrationScreen::TSystemCalibrationScreen(const TSettings& Settings)
    : m_HighlightManager(m_Interface), m_Settings(Settings),
      m_Preview(TPK_SYSTEM_CALIBRATION, SetUpInterface(),
                g_ProjectDeviceGlobals.m_Resources.GetInterfaceDef(SCREEN_SYSTEM_CALIBRATION),
                m_Settings, PT_2D)
{
    for (const auto& Pair : HIGHLIGHT_PAIRS)
        m_HighlightManager.m_Items.Add(1) = {Pair.m_uButton, Pair.m_uLabel};
}

// Returns the interface so that the setup can be done inside the constructor's initializer list.
T_SDL_Interface& TSystemCalibrationScreen::SetUpInterface()
{
    m_Interface.Setup(
        g_ProjectDeviceGlobals.m_Resources.GetInterfaceDef(SCREEN_SYSTEM_CALIBRATION));
    return m_Interface;
}

void TSystemCalibrationScreen::OnActivate()
{
    // Markers and distance go back to their starting values on each activation, so nothing entered
    // in an earlier run of the same object carries over.
    m_Preview.m_szMarker1 = MARKER_1_START;
    m_Preview.m_szMarker2 = MARKER_2_START;
    m_dDistance = DISTANCE_START;
    TTraceViewSDL_Control& View = *m_Preview.m_pTraceView;
    View.m_bShowZeroLine = false;
    View.m_bShowGuideLines = true;
    m_Preview.Start();
    m_Preview.UpdateTraceView();
    // Must come before UpdateInterface, which prints m_dSysCal itself and derives the frequency
    // text from it.
    m_dSysCal = GetCU_SysCal(m_ProjectType);
    UpdateInterface();
    m_HighlightManager.Update();
}

void TSystemCalibrationScreen::UpdateInterface()
{
    T_SDL_RedrawLocker<T_SDL_Interface> Lock(m_Interface);
    // The labels show the values being edited, including a computed SysCal that has not been sent.
    // The depth further down is the exception and does not move when Compute is pressed.
    const T_CU_Link::TTraceSettings& Request = Trace();
    m_Interface.SetControlText(CONTROL_CAL_FREQ_STEPS_VALUE,
                               FrequencyText(Request.m_szFreqStep, m_dSysCal));
    m_Interface.SetControlText(CONTROL_CAL_SAMPLES_VALUE,
                               YString::Formatted("%u", Request.m_szNSamples));
    m_Interface.SetControlText(CONTROL_MARKER_1, YString::Formatted("%u", m_Preview.m_szMarker1));
    m_Interface.SetControlText(CONTROL_MARKER_2, YString::Formatted("%u", m_Preview.m_szMarker2));
    m_Interface.SetControlText(CONTROL_CAL_DISTANCE_VALUE,
                               YString::Formatted("%1.2f m", m_dDistance));
    m_Interface.SetControlText(CONTROL_CAL_SYS_CAL_VALUE, YString::Formatted("%1.10f", m_dSysCal));
    const TAntenna& Antenna = *m_Settings.m_pAntenna;
    const TDepth Depth = m_Settings.m_Depth;
    m_Interface.SetControlText(CONTROL_ANTENNA_TEXT, Antenna.m_Name);
    // The CU's value and the configured count: what a recording would get.
    const double dDepth =
        m_Settings.GetDepthOfSampleMeters(m_ProjectType, GetCU_SysCal(m_ProjectType),
                                          static_cast<int>(Antenna.m_NSamples[Depth])) *
        g_UnitsConv[UNITS_SI][false][m_Settings.m_Units][m_Settings.m_bSmallDepthUnits];
    m_Interface.SetControlText(
        CONTROL_CAL_DEPTH_TEXT,
        GetDepthValueDesc(Depth, dDepth, m_Settings.m_Units, m_Settings.m_bSmallDepthUnits));
    m_Interface.SetControlText(CONTROL_CAL_STACKS_VALUE, StacksText(Request.m_szNStacks));
}

bool TSystemCalibrationScreen::OnPush(T_SDL_Control* pControl)
{
    // The editor's loop runs inside this call, so the push is answered only after the edit has
    // ended. Controls without an editor fall through Edit's default case.
    Edit(pControl->GetID());
    return true;
}

// Each editor runs its own loop on the value's label; the callback applies
// every step to the live trace at once.
void TSystemCalibrationScreen::Edit(unsigned uButton)
{
    T_CU_Link::TTraceSettings& Request = Trace();
    unsigned& uMarker1 = m_Preview.m_szMarker1;
    unsigned& uMarker2 = m_Preview.m_szMarker2;
    // Handled before the callback is installed, because the distance is no part of the trace
    // request and EditValueCallback has no case for it. The new value takes effect at the next
    // ComputeSysCal.
    if (uButton == CONTROL_CAL_DISTANCE)
    {
        m_dDistance = EditFloatValue(m_Interface[CONTROL_CAL_DISTANCE_VALUE], m_dDistance,
                                     DISTANCE_DECIMALS, DISTANCE_RANGE, DISTANCE_STEPS,
                                     DISTANCE_UNITS);
        return;
    }
    // Has to outlive the editor calls below, which report their steps through it; "this" comes
    // back as pThis in StaticEditValueCallback.
    TEditValueCallbackScope Callback(StaticEditValueCallback, this, nullptr);
    switch (uButton)
    {
    case CONTROL_CAL_STACKS:
    {
        const unsigned uResult = EditIntegerValue(m_Interface[CONTROL_CAL_STACKS_VALUE],
                                                  Request.m_szNStacks, STACKS_RANGE, STACKS_STEPS,
                                                  nullptr);
        // Taken after the editor has returned. Holding it across the editor's loop would keep the
        // trace thread out for the whole edit; the callback takes it separately for each step.
        TCriticalSectionLocker Locker(m_Preview.m_CriticalSection);
        Request.m_szNStacks = uResult;
        break;
    }
    case CONTROL_CAL_SIGNAL_POS:
        // A negative position, such as the -1 set by PauseTrace, lies outside the range, so the
        // editor starts from 0 instead. The result arrives through the callback alone.
        ProcessEmptyButton(m_Interface[CONTROL_CAL_SIGNAL_POS],
                           std::max(Request.m_iSignalPos, 0), SIGNAL_POS_RANGE, SIGNAL_POS_STEPS,
                           false);
        break;
    case CONTROL_CAL_FREQ_STEPS:
        // The returned value is not used: the callback has already written the steps into the
        // request.
        EditIntegerValue(m_Interface[CONTROL_CAL_FREQ_STEPS_VALUE], Request.m_szFreqStep,
                         FREQ_STEPS_RANGE, FREQ_STEPS_STEPS, nullptr);
        UpdateInterface();
        break;
    case CONTROL_CAL_SAMPLES:
    {
        const unsigned uResult = EditIntegerValue(m_Interface[CONTROL_CAL_SAMPLES_VALUE],
                                                  RoundUpToEven(Request.m_szNSamples),
                                                  SAMPLES_RANGE, SAMPLES_STEPS, nullptr);
        {
            // The count and the view change under one lock, so that the trace thread cannot take
            // the section between the two and meet a new count with an old view.
            TCriticalSectionLocker Locker(m_Preview.m_CriticalSection);
            Request.m_szNSamples = uResult;
            m_Preview.UpdateTraceView();
        }
        UpdateInterface();
        break;
    }
    case CONTROL_CAL_MARKER_1:
        // With marker 2 at 200 the range is 0 to 198. The test for a small marker 2 prevents the
        // unsigned subtraction from wrapping round to a huge upper bound. The marker is assigned
        // when the editor closes; until then only its guide line moves.
        uMarker1 = EditIntegerValue(
            m_Interface[CONTROL_MARKER_1], uMarker1,
            TSegment<unsigned>(0, uMarker2 < MARKER_MIN_GAP ? 0 : uMarker2 - MARKER_MIN_GAP),
            MARKER_STEPS, nullptr);
        break;
    case CONTROL_CAL_MARKER_2:
        uMarker2 = EditIntegerValue(m_Interface[CONTROL_MARKER_2], uMarker2,
                                    TSegment<unsigned>(uMarker1 + 1,
                                                       m_Preview.m_pTraceView->GetRows()),
                                    MARKER_STEPS, nullptr);
        break;
    default:
        break;
    }
}

void TSystemCalibrationScreen::StaticEditValueCallback(double dValue, void* pThis, void*)
{
    // The cast is valid only because Edit registers a pointer of exactly this type.
    static_cast<TSystemCalibrationScreen*>(pThis)->EditValueCallback(dValue);
}

void TSystemCalibrationScreen::EditValueCallback(double dValue)
{
    T_CU_Link::TTraceSettings& Request = Trace();
    TTraceViewSDL_Control& View = *m_Preview.m_pTraceView;
    // Drops any fraction. The ranges in use start at 0 or above, so no negative value is
    // converted.
    const unsigned uValue = static_cast<unsigned>(dValue);
    // The callback is not told which value is being edited, so the focused button decides. The
    // focus must therefore stay on the button while its editor runs; with any other focus the step
    // is ignored.
    const unsigned uFocused = FocusedID();
    TCriticalSectionLocker Locker(m_Preview.m_CriticalSection);
    switch (uFocused)
    {
    case CONTROL_CAL_STACKS:
        Request.m_szNStacks = uValue;
        m_Interface.SetControlText(CONTROL_CAL_STACKS_VALUE,
                                   YString() + std::pow(2.0, static_cast<double>(uValue)));
        break;
    case CONTROL_CAL_SIGNAL_POS:
        Request.m_iSignalPos = static_cast<int>(uValue);
        break;
    case CONTROL_CAL_FREQ_STEPS:
        Request.m_szFreqStep = uValue;
        m_Interface.SetControlText(CONTROL_CAL_FREQ_STEPS_VALUE, FrequencyText(uValue, m_dSysCal));
        break;
    case CONTROL_CAL_SAMPLES:
        Request.m_szNSamples = uValue;
        m_Preview.UpdateTraceView();
        break;
    case CONTROL_CAL_MARKER_1:
    case CONTROL_CAL_MARKER_2:
    {
        // The guide line is held within the rows that both the view and the trace have. With 400
        // rows and 512 samples a value of 500 puts it on row 399, and an empty trace puts it on
        // row 0.
        const unsigned uShown =
            std::min(View.GetRows(), static_cast<unsigned>(View.GetTrace().GetN()));
        View.SetGuideRow(uFocused == CONTROL_CAL_MARKER_1 ? 1 : 2,
                         std::min(uValue, uShown == 0 ? 0 : uShown - 1));
        break;
    }
    default:
        break;
    }
}

void TSystemCalibrationScreen::ComputeSysCal()
{
    // Unsigned, so marker 2 has to lie above marker 1: equal markers would give a zero divisor and
    // swapped ones a huge span. With markers at 100 and 200, 0.5 m and 10 frequency steps, the
    // result is 1.0 / (100 x 300 x 10), about 0.0000033333.
    const unsigned uSpan = m_Preview.m_szMarker2 - m_Preview.m_szMarker1;
    const long double ldDivisor = static_cast<long double>(uSpan) * LIGHT_SPEED_M_PER_US *
                                  static_cast<long double>(Trace().m_szFreqStep);
    m_dSysCal = static_cast<double>((m_dDistance + m_dDistance) / ldDivisor);
}

void TSystemCalibrationScreen::OnClick(T_SDL_Control* pControl)
{
    switch (pControl->GetID())
    {
    case CONTROL_OK:
        Accept();
        break;
    case CONTROL_CANCEL:
        Back();
        break;
    case CONTROL_CAL_COMPUTE:
        PauseTrace();
        // Changes m_dSysCal and the labels only; the CU keeps its value. Accept computes again, so
        // OK does not depend on Compute having been pressed.
        ComputeSysCal();
        ResumeTrace();
        UpdateInterface();
        break;
    case CONTROL_CAL_AIR_SIGNAL:
        SearchAirSignal();
        break;
    default:
        break;
    }
}

void TSystemCalibrationScreen::Accept()
{
    const TAntenna* pAntenna = m_Settings.m_pAntenna;
    // A negative position means that none is stored for this antenna's slope. The operator is then
    // led to the search button and the screen stays open.
    if (m_Settings.GetAirSigPos(pAntenna, pAntenna->m_Slope[m_Settings.m_Depth]) < 0)
    {
        const double dTimeOut = g_ProjectDeviceGlobals.m_Resources.GetValue(VALUE_NOTICE_TIME);
        m_Preview.m_pMessage->ShowMessage(String(STRING_CAL_NO_AIR_SIGNAL), true, false, false,
                                          static_cast<unsigned>(dTimeOut), false);
        m_Interface.SetFocus(m_Interface.GetControl(CONTROL_CAL_AIR_SIGNAL), true);
        return;
    }
    ComputeSysCal();
    // A CU that did not take the value still has the old one: nothing of the
    // calibration may be stored as if it had.
    if (!g_ProjectDeviceGlobals.m_CU_Link.SetCU_SysCal(m_dSysCal))
    {
        ReportCU_LinkError();
        return;
    }
    // UpdateSettings reads the trace request without taking the lock, so the thread is stopped
    // first. UpdateSettings must in turn run before the copy below, as it puts the stack settings
    // into m_Settings.
    m_Preview.StopTraceThread();
    UpdateSettings();
    g_ProjectDeviceGlobals.m_Settings = m_Settings;
    SaveLiveSettings(&m_Interface);
    m_Interface.Deactivate(CONTROL_OK);
}

// The antenna record belongs to the live configuration, which is saved at
// shut-down.
void TSystemCalibrationScreen::UpdateSettings()
{
    const T_CU_Link::TTraceSettings& Request = Trace();
    // Written through the shared pointer, not into a copy, so whoever holds the same antenna sees
    // the new values at once.
    TAntenna& Antenna = const_cast<TAntenna&>(*m_Settings.m_pAntenna);
    Antenna.m_FreqSteps[m_Settings.m_Depth] = Request.m_szFreqStep;
    Antenna.m_NSamples[m_Settings.m_Depth] = Request.m_szNSamples;
    // Despite its name the request's field holds the exponent, so it is stored without conversion.
    m_Settings.m_szStacksPow = Request.m_szNStacks;
    m_Settings.m_bAutoStack = Request.m_bAutoStacking;
}

void TSystemCalibrationScreen::PauseTrace()
{
    TCriticalSectionLocker Locker(m_Preview.m_CriticalSection);
    // There is one saved position, so pauses must not nest: a second pause before the resume would
    // save -1 and lose the real position.
    m_nSavedSignalPos = Trace().m_iSignalPos;
    Trace().m_iSignalPos = -1;
}

void TSystemCalibrationScreen::ResumeTrace()
{
    TCriticalSectionLocker Locker(m_Preview.m_CriticalSection);
    Trace().m_iSignalPos = m_nSavedSignalPos;
}

void TSystemCalibrationScreen::SearchAirSignal()
{
    // Remembered because the settings are refreshed after the search, and the steps being edited
    // must survive that.
    const unsigned uFreqSteps = Trace().m_szFreqStep;
    PauseTrace();
    TMessageSDL_Control& Message = *m_Preview.m_pMessage;
    TTokens Tokens;
    Tokens.Add("[units]", GetLongUnitDescLC(m_Settings.m_Units, true));
    Message.ShowMessage(Tokens.Process(String(STRING_CAL_AIR_SIGNAL_PREPARE)), true, false, false,
                        TMessageSDL_Control::INFINITE_TIME_OUT, true);
    Message.SetText(String(STRING_CAL_AIR_SIGNAL_SEARCH));
    Message.ShowOverlaid(true);
    T_CU_Link& Link = g_ProjectDeviceGlobals.m_CU_Link;
    const unsigned uSlope = m_Settings.m_pAntenna->m_Slope[m_Settings.m_Depth];
    int iPosition = -1;
    const bool bFound = Link.FindSignal(uSlope, m_Settings.m_SignalSearchMode, iPosition);
    if (bFound)
        StoreAirSignal(iPosition);
    // Beeps only after a signal was found. A failed beep is reported as a link error too, although
    // the position has been stored by then.
    const bool bLinkOK = bFound && Link.Beep();
    Message.HideOverlaid();
    if (!bLinkOK)
    {
        ReportCU_LinkError();
        return;
    }
    {
        TCriticalSectionLocker Locker(m_Preview.m_CriticalSection);
        // ResumeTrace is not called on this path, since the position it would restore is the one
        // from before the search. The refresh is followed by putting back the frequency steps
        // taken on entry, all under one lock so that the thread does not pick up a state in
        // between.
        m_Preview.UpdateTraceSettings();
        Trace().m_szFreqStep = uFreqSteps;
        m_Preview.UpdateTraceView();
    }
    UpdateInterface();
}

// Into the screen's copy, and into the live settings at once when they know
// no air signal for the antenna's slope yet.
void TSystemCalibrationScreen::StoreAirSignal(int iPosition)
{
    const TAntenna* pAntenna = m_Settings.m_pAntenna;
    const TDepth Depth = m_Settings.m_Depth;
    const unsigned uSlope = pAntenna->m_Slope[Depth];
    m_Settings.SetAirSigPos(pAntenna, uSlope, iPosition);
    m_Settings.SetZSample(pAntenna, Depth, AIR_SIGNAL_GROUND_SAMPLE);
    TSettings& Live = g_ProjectDeviceGlobals.m_Settings;
    // A position already known to the live settings is left alone here and is replaced only when
    // Accept copies m_Settings over them. A first one is saved at once and so survives leaving the
    // screen without saving.
    if (Live.GetAirSigPos(pAntenna, uSlope) < 0)
    {
        Live.SetAirSigPos(pAntenna, uSlope, iPosition);
        Live.SetZSample(pAntenna, Depth, AIR_SIGNAL_GROUND_SAMPLE);
        SaveLiveSettings(&m_Interface);
    }
}

void TSystemCalibrationScreen::Back()
{
    m_Preview.LeaveAsking();
}

void TSystemCalibrationScreen::OnFocusChange(T_SDL_Control*, T_SDL_Control*)
{
    m_HighlightManager.Update();
}

void TSystemCalibrationScreen::OnIdle()
{
    m_Preview.OnIdle();
}

unsigned TSystemCalibrationScreen::FocusedID() const
{
    // UINT_MAX stands for no focus and matches no case in EditValueCallback.
    return m_Interface.m_FocusedControl.IsValid() ? (*m_Interface.m_FocusedControl)->GetID()
                                                  : UINT_MAX;
}
