/*
 * Records traces on a thread of their own while the screen shows them. The thread sits in the CU
 * link's Measure call, whose callback stores traces in the project and, where they fit, filtered
 * and resampled in a ring buffer that the view draws from. m_Lock guards what the thread and the
 * screen share: project, ring, cursor position, error flags and a copy of the view's position.
 * Three events steer a run: stop asks for an orderly end, abort cuts it short, finished tells that
 * it is over. The thread shows nothing itself; it sets flags, and FollowRun picks them up, updates
 * the view, and joins the thread or reports the error. Traces scrolled into view are read back
 * from the project by the loader callback.
 */
#include "app/measuring_screen.h"

#include "YRB_SDL/basic_controls.h"
#include "YRB_SDL/sdl_control.h"
#include "YRB_SDL/sdl_device_globals.h"
#include "YRB_SDL/sdl_draw.h"
#include "YRB_SDL/sdl_text.h"
#include "YRB_SDL/sdl_tls_item.h"
#include "YRB_YTL/debug.h"
#include "YRB_YTL/time_globals.h"
#include "YRB_YTL/tokens.h"
#include "app/common.h"
#include "app/custom_controls.h"
#include "app/data_buffer.h"
#include "app/general_settings_screen.h"
#include "app/helpers.h"
#include "app/message_screens.h"
#include "app/project_device_globals.h"
#include "app/project_tls_item.h"
#include "app/resource_uses.h"
#include "app/stepped_editors.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace
{

// The longest RequestStop holds up the screen for the run's end before it goes on.
const DWORD STOP_WAIT_MS = 100;
const DWORD LEFT_RUN_POLL_MS = 50;
// The cursor stays this many columns from the view's right edge.
const unsigned CURSOR_MARGIN = 3;
// The push key's key symbol: only its press and release survive a reload.
const int PUSH_KEY_SYM = SDLK_RETURN;
// A marker's colour, which the circle routine maps into the display format.
const unsigned MARKER_COLOR = 0x00FF00;
// ContrastGain multiplies the base by the step once for each unit of contrast.
const double GAIN_BASE = 0.3;
const double GAIN_STEP = 1.11;
// The background slider shows a wide window at its low end: slider value and
// window add up to this.
const int DELMEAN_SLIDER_SUM = 83;
// The limits add up to DELMEAN_SLIDER_SUM, so subtracting from the sum maps the range onto itself
// in reverse: 3 becomes 80 and 80 becomes 3.
const TSegment<int> DELMEAN_WINDOWS(3, 80);
const TSegment<double> TIME_GAIN_RANGE(0, 255);
const TSteps<double> TIME_GAIN_STEPS = {20, 7};
// Time intervals go to the CU in ticks of this rate: 0.5 s makes 512.
const long double TICKS_PER_SECOND = 1024;
// Added before rounding down, so that a product just short of a whole number does not lose a
// pulse: 99.99995 counts as 100.
const long double WHOLE_PULSE_TOLERANCE = 0.0001;
const long double FLOOR_TOLERANCE = 1e-8;
// The acquisition label's time interval.
const int TIME_INTERVAL_DECIMALS = 3;

// One ring for the whole program. The run's thread adds to it and the view's loader refills it,
// both with m_Lock held.
TDataBuffer& Ring()
{
    return g_ProjectDeviceGlobals.m_DataBuffer;
}

const TAntenna& ProjectAntenna(const TProject& Project)
{
    YRB_CHECK(Project.m_Settings.m_pAntenna);
    return *Project.m_Settings.m_pAntenna;
}

const TFiltersSettings& ProjectFilters(const TProject& Project)
{
    return Project.m_Settings.GetFiltersSettings(Project.m_Settings.m_Depth);
}

// The 16-bit samples become floats, the last one first, so that samples
// widened in place (at the start of the floats' own buffer) are read before
// they are overwritten. Each sample is read bytewise, so that no read moves
// past the write of a float that overlaps it.
void WidenSamples(const int16_t* pSamples, float* pFloats, unsigned uCount)
{
    const unsigned char* pBytes = reinterpret_cast<const unsigned char*>(pSamples);
    // Float i covers the bytes of samples 2i and 2i + 1. Counting down, those have been read
    // before they are overwritten; for i = 0 the sample is copied out first. Counting up, float 0
    // would destroy sample 1 before its turn.
    for (unsigned i = uCount; i-- > 0;)
    {
        int16_t Sample;
        memcpy(&Sample, pBytes + i * sizeof(int16_t), sizeof Sample);
        pFloats[i] = static_cast<float>(Sample) * SAMPLE_TO_FLOAT;
    }
}

// The EM values share the slot with the trace's rows, from EM_OFFSET on, and are scaled like the
// samples.
void SetSlotEM(float* pSlot, const int16_t* pEM)
{
    for (unsigned i = 0; i < TProject::EM_VALUES; ++i)
        pSlot[TDataBuffer::EM_OFFSET + i] = static_cast<float>(pEM[i]) * SAMPLE_TO_FLOAT;
}

// The factor that turns a length in the given unit into metres; dividing by it goes the other way.
double ToMetres(TUnits Units, bool bSmall)
{
    return g_UnitsConv[Units][bSmall][UNITS_SI][false];
}

// A wait of zero only tests the event. The test must not reset it: FollowRun finds the stop event
// set on one pass and has to find it set again on the next while the run is still ending.
bool IsSignalled(void* hEvent)
{
    return WaitForSingleObject(hEvent, 0) == WAIT_OBJECT_0;
}

bool IsPushKeyEvent(const SDL_Event& Event)
{
    return (Event.type == SDL_KEYDOWN || Event.type == SDL_KEYUP) &&
           Event.key.keysym.sym == PUSH_KEY_SYM;
}

bool IsNumberChar(char c)
{
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

} // namespace

// Samples per trace for the project's antenna at its chosen depth. The trace buffers are sized
// with it, and a trace from the link with another count is refused.
unsigned ProjectSamples(const TProject& Project)
{
    return ProjectAntenna(Project).m_NSamples[Project.m_Settings.m_Depth];
}

// Used both for traces as they arrive and for those read back, so a trace looks the same whichever
// way it reached the ring.
void FilterTrace(const TProject& Project, const float* pIn, float* pOut)
{
    const TFiltersSettings& Filters = ProjectFilters(Project);
    DC_FIR_FilterTraceData(pIn, pOut, ProjectSamples(Project), Filters.m_bUseFIR,
                           Filters.m_szFIR_High, Filters.m_szFIR_Low);
}

TButtonSDL_Control* StartStopButton(T_SDL_Interface& Interface)
{
    auto* pButton = dynamic_cast<TButtonSDL_Control*>(Interface[CONTROL_START_STOP]);
    YRB_CHECK("Button control expected" && pButton);
    return pButton;
}

// Takes three images with consecutive IDs starting at uFirstImage, so the resource IDs must stay
// in that order.
void SetStartStopLook(TButtonSDL_Control& Button, unsigned uText, unsigned uFirstImage)
{
    Button.SetText(Resources().GetString(uText));
    Button.SetTextImages(Resources().GetImage(uFirstImage), Resources().GetImage(uFirstImage + 1),
                         Resources().GetImage(uFirstImage + 2), nullptr);
}

// The resource value is in milliseconds, as is the clock it is added to.
uint64_t DeadlineAfter(unsigned uValueID)
{
    return g_TimeGlobals.GetMSEC() + static_cast<uint64_t>(Resources().GetValue(uValueID));
}

// The gain grows geometrically: contrast 0 gives 0.3 and contrast 10 gives 0.3 * 1.11^10, about
// 0.85. Negative contrasts give less than 0.3.
double ContrastGain(int iContrast)
{
    return GAIN_BASE * std::pow(GAIN_STEP, iContrast);
}

// The slider runs against the window: position 3 gives a window of 80, position 63 one of 20. Zero
// and the off position both mean no background removal. Other positions outside 3 to 80 are
// clamped, so position 1 also gives 80.
int DelmeanFromSlider(int iSlider)
{
    if (iSlider == DELMEAN_SLIDER_OFF || iSlider == 0)
        return 0;
    return DELMEAN_SLIDER_SUM -
           std::clamp(iSlider, DELMEAN_WINDOWS.m_First, DELMEAN_WINDOWS.m_Last);
}

// The inverse of DelmeanFromSlider for windows from 3 to 80: 20 gives position 63. A window of 0
// becomes position 0, and a larger one is clamped, so 100 shows as position 3.
int SliderFromDelmean(int iDelmean)
{
    if (iDelmean == 0)
        return 0;
    return DELMEAN_SLIDER_SUM -
           std::clamp(iDelmean, DELMEAN_WINDOWS.m_First, DELMEAN_WINDOWS.m_Last);
}

// The distance between traces in the CU's own counts: clock ticks in time mode, wheel pulses
// otherwise. With 400 pulses per metre, 0.05 m makes 20. The wheel's pulse count may be negative,
// so its magnitude is used. Wheel mode needs a wheel in the settings.
unsigned GetMeasInterval(const TProject::TSettings& Settings, TProjectType LengthType)
{
    long double Interval;
    if (Settings.m_AcqMode == AM_TIME)
        Interval = std::floor(Settings.m_dTimeInterval * TICKS_PER_SECOND + FLOOR_TOLERANCE);
    else
    {
        YRB_CHECK(Settings.m_pWheel);
        const bool bSmall = Settings.GetSmallLengthUnits(LengthType);
        const long double Metres =
            static_cast<long double>(Settings.m_dPointIntervals[Settings.m_Units][bSmall]) *
            ToMetres(Settings.m_Units, bSmall);
        Interval = std::floor(Metres * std::fabs(Settings.m_pWheel->m_dPulsesPerMeter) +
                              WHOLE_PULSE_TOLERANCE + FLOOR_TOLERANCE);
    }
    // An interval below one count is raised to 1, since the cursor positions are worked out by
    // dividing by it. At 400 pulses per metre, 0.001 m gives 0.4, which rounds down to 0.
    return Interval < 1 ? 1u : static_cast<unsigned>(Interval);
}

// Draws straight to the screen, one column per trace. With the data area starting at 40 and the
// view's offset at 100, trace 130 lands at column 70. The height is half the zero row but at least
// the style's minimum: zero row 30 and minimum 10 give 15 rows below the top.
void DrawMeasViewMarker(const TMeasViewSDL_Control& View, int iZeroRow, long lTrace,
                        const TMarkerStyle& Style)
{
    SDL_Surface* pScreen = GetSDL_Screen();
    const TRect<int> Data = View.GetDataRect();
    const TPoint<int> Centre(Data.left - static_cast<int>(View.m_szDataOffset) +
                                 static_cast<int>(lTrace),
                             Data.top + std::max(Style.m_iMinDepth, iZeroRow / 2));
    {
        T_SDL_Clipper Clip(pScreen, Data);
        {
            // The inner scope releases the surface before the screen update below, while the
            // clipping to the data area lasts until after it.
            T_SDL_SurfaceLocker Lock(pScreen);
            DrawSDL_FillCircleNoLock(pScreen, Centre, Style.m_iRadius, MARKER_COLOR);
        }
        const int h = Style.m_iUpdateHalf;
        TRect<int> Update(Centre.x - h, Centre.y - h, Centre.x + h, Centre.y + h);
        // A marker near the screen's edge would give the update rectangle a negative corner, so it
        // is cut at zero.
        Update.left = std::max(Update.left, 0);
        Update.top = std::max(Update.top, 0);
        UpdateSDL_Rect(pScreen, Update, true);
    }
}

// Result 6 must reach the caller unchanged, so that the screens close one after another; all other
// results become 2.
int LeftSettingsResult(int iResult)
{
    return iResult == 6 ? 6 : 2;
}

// Replaces the last number in a button's text and keeps what stands around it: "Gain 12 %" with
// "15" becomes "Gain 15 %". The text must contain a number character already. Signs and points
// count as part of the number.
void UpdateButtonText(T_SDL_Control* pControl, const YString& Text)
{
    // A named copy, because p points into it until the new text has been put together.
    const YString Old = pControl->GetText();
    const char* p = Old;
    unsigned i = UINT_MAX;
    for (unsigned j = static_cast<unsigned>(Old.GetLength()); j-- > 0;)
        if (IsNumberChar(p[j]))
        {
            i = j;
            break;
        }
    YRB_CHECK("Number not found" && i != UINT_MAX);
    // The first scan found the number's last character; this one walks left to its start.
    unsigned uFirst = i;
    while (uFirst > 0 && IsNumberChar(p[uFirst - 1]))
        --uFirst;
    YString New(p, uFirst);
    New += Text;
    New += p + i + 1;
    pControl->SetText(New);
}

// Empties SDL's event queue, keeping at most the first press-key event and the one straight after
// it if that is the same key's.
void ClearKnobEventQueue()
{
    std::vector<SDL_Event> Kept;
    SDL_Event Event;
    while (SDL_PollEvent(&Event))
    {
        if (!Kept.empty() || !IsPushKeyEvent(Event))
            continue;
        Kept.push_back(Event);
        // Only the event right after the press may be its release.
        if (SDL_PollEvent(&Event) && IsPushKeyEvent(Event))
            Kept.push_back(Event);
    }
    // Put back after the queue is drained; pushed inside the loop, they would be polled again.
    for (SDL_Event& Survivor : Kept)
        SDL_PushEvent(&Survivor);
}

TMeasuringScreen::TMeasuringScreen(const TMeasScreenTraits& Traits) : m_Traits(Traits)
{
    // The events last as long as the screen. StartMeasThread resets them for each run instead of
    // creating new ones.
    m_StopEvent.Allocate(false, true);
    m_AbortEvent.Allocate(false, true);
    m_FinishedEvent.Allocate(false, true);
}

TMeasuringScreen::~TMeasuringScreen()
{
    // The thread works on this object through a plain pointer, so it must have ended before the
    // members go.
    StopMeasThread();
}

// Joins a run still going, resets what the last one left behind and starts the next. The order
// matters: events and counters are reset after the old thread is gone and before the new one
// exists.
void TMeasuringScreen::StartMeasThread()
{
    StopMeasThread();
    ResetEvent(m_StopEvent);
    ResetEvent(m_AbortEvent);
    ResetEvent(m_FinishedEvent);
    m_ThreadFailure = "";
    m_LastTraceNumber = 0;
    const TWheel* pWheel = m_Project.m_Settings.m_pWheel;
    // The opposite sign to the direction sent to the CU. SetWheelPosition negates the position as
    // well, so with a forward wheel the two cancel out.
    m_WheelSign = pWheel && pWheel->m_bIsReverse ? 1 : -1;
    // The thread consults this copy before it adds to the ring, so it has to be right from the
    // first trace on.
    UpdateViewCopy();
    m_hMeasThread = StartThread(StaticMeasThreadProc, this);
}

void TMeasuringScreen::StopMeasThread()
{
    AbortAndJoin(m_hMeasThread);
}

// Aborts the run and waits without limit for the thread. The caller must not hold m_Lock unless
// the run has already signalled its end, since the thread may need the lock to finish. The handle
// is passed by reference and cleared, so a second call does nothing.
void TMeasuringScreen::AbortAndJoin(void*& hThread)
{
    if (!hThread)
        return;
    SetEvent(m_AbortEvent);
    WaitForSingleObject(hThread, INFINITE);
    // The handle is a TSyncObject owned by the screen; it is deleted once the wait has shown that
    // the thread is over.
    delete static_cast<TSyncObject*>(hThread);
    hThread = nullptr;
}

void TMeasuringScreen::RemoveProject()
{
    // Releasing and removing may leave an error text of their own, while the one that led here is
    // still to be shown. The name is copied too, because it is needed after the release.
    const YString Reason = GetErrorText();
    const YString Name = m_Project.m_Settings.m_Name;
    m_Project.Release();
    TProject::Remove(Name);
    GetErrorText() = Reason;
}

// Ends a recording that the screen is being left with, without disturbing the reason for leaving.
// The error text at entry is set aside, Finish runs with an empty one, and the old text is put
// back. Without a thread nothing is touched.
void TMeasuringScreen::EndLeftRecording(const std::function<bool()>& Finish)
{
    if (!m_hMeasThread)
        return;
    const YString Unwinding = GetErrorText();
    GetErrorText() = "";
    StopRunAndJoin();
    try
    {
        if (!Finish())
            ShowErrorText(GetErrorText());
    }
    catch (...)
    {
        // An exception from Finish is dealt with here, so that the text set aside is still
        // restored and the caller carries on leaving.
        HandleOuterBlockException();
    }
    GetErrorText() = Unwinding;
}

// The orderly end, in contrast to StopMeasThread alone: stop is set first and the finished event
// awaited, so traces on their way are still stored. The abort that StopMeasThread then sets comes
// after the run is over.
void TMeasuringScreen::StopRunAndJoin()
{
    if (!m_hMeasThread)
        return;
    SetEvent(m_StopEvent);
    AwaitLeftRun();
    StopMeasThread();
}

// A unit that fell behind the CU hands on what the CU sent before it heard
// the stop for as long as that takes: the program that is quitting aborts
// the run once the last stop has waited as long as a lost CU is waited
// for, when the link gives up a CU that heard none of the stops. The link
// ends the aborted run as it would itself, so what reached the unit before
// the deadline is stored, and an answer that waits in the capture still
// ends the run as stopped.
void TMeasuringScreen::AwaitLeftRun()
{
    const T_CU_Link& Link = g_ProjectDeviceGlobals.m_CU_Link;
    // The loop ends through the finished event alone, which the thread sets on its way out both
    // after a stop and after a failure. It may therefore be entered only when a thread was
    // started. Setting the abort event repeatedly does no harm.
    while (WaitForSingleObject(m_FinishedEvent, LEFT_RUN_POLL_MS) != WAIT_OBJECT_0)
        if (Link.StopsUnheard())
            SetEvent(m_AbortEvent);
}

int TMeasuringScreen::RunGeneralSettings()
{
    TGeneralSettingsScreen Screen(m_Traits.m_LengthType);
    return Screen.m_Interface.Activate(Screen, &m_Interface);
}

bool TMeasuringScreen::IsStopRequested() const
{
    return IsSignalled(m_StopEvent);
}

// Asks the run to stop and gives it a moment, so that a quick end shows at once through the idle
// pass called here. A run that takes longer is left to later idle passes.
void TMeasuringScreen::RequestStop()
{
    SetEvent(m_StopEvent);
    WaitForSingleObject(m_FinishedEvent, STOP_WAIT_MS);
    OnIdle();
}

void TMeasuringScreen::SetMarkerAtCurrentPosition()
{
    uint32_t Position;
    {
        TCriticalSectionLocker Locker(m_Lock);
        // The thread moves the cursor and writes the project, so the position is read and the
        // marker stored under one lock. The drawing uses the local copy and needs none.
        Position = m_CurPos;
        m_Project.SetMarker(static_cast<long>(Position));
    }
    if (m_pMeasView)
        DrawMarker(static_cast<long>(Position));
}

void* TMeasuringScreen::StaticMeasThreadProc(void* pScreen)
{
    static_cast<TMeasuringScreen*>(pScreen)->MeasThreadProc();
    return nullptr;
}

// Whatever ends the run, the traces the link lost in it are its own count,
// once the link began the run.
void TMeasuringScreen::MeasThreadProc()
{
    TOuterBlockGuard Guard;
    T_CU_Link& Link = g_ProjectDeviceGlobals.m_CU_Link;
    // Filling in the settings can throw before the link has begun; the losses it would then report
    // are not this run's.
    bool bMeasureCalled = false;
    try
    {
        T_CU_Link::TMeasSettings Settings;
        FillMeasSettings(Settings);
        bMeasureCalled = true;
        // Blocks for the whole run and calls back with each batch. True means the run ended
        // because it was stopped; anything else is treated as a failure.
        const bool bStopped =
            Link.Measure(Settings, StaticMeasCallback, this, m_StopEvent, m_AbortEvent);
        TakeLostTraces(Link);
        if (bStopped)
        {
            // A stopped run is no error, whatever text it left. The losses were taken before the
            // finished event is set, so whoever waits for the event finds them in place.
            GetErrorText() = "";
            SetEvent(m_FinishedEvent);
            return;
        }
    }
    catch (...)
    {
        // A thread that died must not look like a running recording: it
        // ends as a failed measurement, which is reported with the
        // exception's own text.
        m_ThreadFailure = HandleOuterBlockException();
        if (bMeasureCalled)
            TakeLostTraces(Link);
    }
    MeasThreadFailed();
}

void TMeasuringScreen::TakeLostTraces(const T_CU_Link& Link)
{
    TCriticalSectionLocker Locker(m_Lock);
    m_Losses = Link.GetLosses();
}

// The flag and the event are set under one lock. FollowRun checks both while holding it, so it
// cannot see a failed run as finished without seeing the error.
void TMeasuringScreen::MeasThreadFailed()
{
    TCriticalSectionLocker Locker(m_Lock);
    m_bLinkError = true;
    SetEvent(m_FinishedEvent);
}

void TMeasuringScreen::FillMeasSettings(T_CU_Link::TMeasSettings& Settings) const
{
    const TProject::TSettings& S = m_Project.m_Settings;
    const TAntenna& Antenna = ProjectAntenna(m_Project);
    Settings.m_szSlope = Antenna.m_Slope[S.m_Depth];
    Settings.m_iSignalPos = S.GetMaterialSigPos(m_Traits.m_LengthType, S.m_dSysCal);
    Settings.m_szNSamples = Antenna.m_NSamples[S.m_Depth];
    Settings.m_szFreqStep = Antenna.m_FreqSteps[S.m_Depth];
    Settings.m_szNStacks = S.m_szStacksPow;
    Settings.m_bAutoStacking = S.m_bAutoStack;
    Settings.m_bEM_Enabled = m_Project.HasEM();
    Settings.m_MeasMode = S.m_AcqMode;
    // The same function gives the step of the horizontal ruler, which therefore matches the
    // distance the CU really uses.
    Settings.m_szInterval = GetMeasInterval(S, m_Traits.m_LengthType);
    Settings.m_iDirection = S.m_pWheel && S.m_pWheel->m_bIsReverse ? -1 : 1;
    Settings.m_bMissedTraces = S.m_bMissedTracesMode;
    Settings.m_dwReserved = 5;
    // Waiting for the hand grip's button needs both a kind of screen that starts that way and the
    // remote control switched on; -1 stands for no button.
    Settings.m_iWaitButton = m_Traits.m_bHandGripStart && S.m_bRemoteControl ? 1 : -1;
    Settings.m_bNoButtonWait = true;
    // The beep depends on two settings: the project's remote control and the device's sounder.
    const bool bBeep = S.m_bRemoteControl && g_ProjectDeviceGlobals.m_Settings.m_bSummerOn;
    Settings.m_bStartBeep = bBeep;
    Settings.m_bStopBeep = bBeep;
}

bool TMeasuringScreen::StaticMeasCallback(T_CU_Link::TMeasElemEnum& Enum, long lInterval,
                                          void* pScreen)
{
    return static_cast<TMeasuringScreen*>(pScreen)->MeasCallback(Enum, lInterval);
}

// Works through one batch of elements; false ends the run. The loop stops at the first kind not
// above MEK_ERROR, so the order of that enumeration matters. Positions of the mode not in use are
// skipped.
bool TMeasuringScreen::MeasCallback(T_CU_Link::TMeasElemEnum& Enum, long lInterval)
{
    // Set while a trace waits for its EM block. It lives for this batch only.
    bool bPending = false;
    const bool bWheel = m_Project.m_Settings.m_AcqMode == AM_WHEEL;
    for (; Enum.m_Kind > T_CU_Link::MEK_ERROR; ++Enum)
    {
        switch (Enum.m_Kind)
        {
        case T_CU_Link::MEK_TRACE:
        case T_CU_Link::MEK_EM:
            if (!StoreTraceElement(Enum, lInterval, bPending))
                return false;
            break;
        case T_CU_Link::MEK_TIME_POSITION:
            if (!bWheel)
                SetTimePosition(Enum.m_lPosition, lInterval);
            break;
        case T_CU_Link::MEK_WHEEL_POSITION:
            if (bWheel)
                SetWheelPosition(Enum.m_lPosition, lInterval);
            break;
        case T_CU_Link::MEK_VALUE:
        {
            TCriticalSectionLocker Locker(m_Lock);
            // A value element stores nothing here; it just causes the view to be refreshed.
            RaiseDataChanged();
            break;
        }
        case T_CU_Link::MEK_BATTERY:
            g_ProjectDeviceGlobals.SetBatteryVoltage(Enum.m_dVoltage);
            break;
        default:
            break;
        }
    }
    // A trace whose EM block did not come in the same batch ends the run.
    return !bPending;
}

// A trace waits for its EM block when the project has EM; the block stores it.
bool TMeasuringScreen::StoreTraceElement(T_CU_Link::TMeasElemEnum& Enum, long lInterval,
                                         bool& bPending)
{
    const bool bEM = m_Project.HasEM();
    if (Enum.m_Kind == T_CU_Link::MEK_EM)
    {
        // Without EM in the project the trace was stored on its own, and the block is passed over.
        if (!bEM)
            return true;
        // An EM block with no trace before it has nothing to belong to and ends the run.
        if (!bPending)
            return false;
        bPending = false;
        return TraceStored(lInterval, Enum.m_EM);
    }
    // The sample count is checked before the copy, so that m_MeasTrace cannot overflow. A second
    // trace while the first still waits for its EM block means the block is missing.
    if (Enum.m_szSampleCount != ProjectSamples(m_Project) || bPending ||
        Enum.m_szSampleCount > MAX_TRACE_SAMPLES)
        return false;
    Enum.CopySamples(m_MeasTrace, Enum.m_szSampleCount);
    // Kept in a member because the trace may be stored only with the next element, which is its EM
    // block.
    m_PendingTraceNumber = static_cast<long>(Enum.m_dwTraceNumber);
    if (bEM)
    {
        bPending = true;
        return true;
    }
    return TraceStored(lInterval, nullptr);
}

// The GPS position is added after the trace is in the project; if storing failed, none is set.
bool TMeasuringScreen::TraceStored(long lInterval, const int16_t* pEM)
{
    if (!ProcessTrace(m_PendingTraceNumber, lInterval, m_MeasTrace, pEM))
        return false;
    if (m_Traits.m_bSetGPSPosition)
        m_Project.SetGPSPosition();
    return true;
}

void TMeasuringScreen::SetTimePosition(long lPosition, long lInterval)
{
    TCriticalSectionLocker Locker(m_Lock);
    // Until the first trace is stored there is no first number to count from.
    if (m_Project.m_szNTraces == 0)
        return;
    const uint32_t uInterval = static_cast<uint32_t>(lInterval);
    // Counts traces from the first one, starting at 1: first number 1000, interval 512 and
    // position 2024 give (1024 + 512) / 512 = 3. The unsigned subtraction stays right when the
    // CU's counter wraps between the two numbers.
    const uint32_t uPos =
        (static_cast<uint32_t>(lPosition) - static_cast<uint32_t>(m_FirstTraceNumber) + uInterval) /
        uInterval;
    m_CurPos = uPos >= 0x80000000u ? 0 : uPos;
    RaiseDataChanged();
}

// The counterpart of SetTimePosition for the wheel, which can also run backwards. With a forward
// wheel, first number 100, interval 20 and position 140, the sum is 60 and the cursor 3.
void TMeasuringScreen::SetWheelPosition(long lPosition, long lInterval)
{
    TCriticalSectionLocker Locker(m_Lock);
    if (m_Project.m_szNTraces == 0)
        return;
    // Formed in 64 bits and wrapped to 32, as the CU's counters wrap.
    const int64_t Sum = -static_cast<int64_t>(lPosition) * m_WheelSign -
                        static_cast<int64_t>(m_FirstTraceNumber) + lInterval;
    // Taken as signed, so a wheel rolled back behind the first trace gives a negative count, which
    // the cursor turns into 0.
    const int32_t iSum = static_cast<int32_t>(static_cast<uint32_t>(Sum));
    const int32_t q = iSum / static_cast<int32_t>(lInterval);
    m_CurPos = q > 0 ? static_cast<uint32_t>(q) : 0;
    RaiseDataChanged();
}

void TMeasuringScreen::RaiseDataChanged()
{
    // Several changes between two idle passes merge into one refresh, as the flag is set again
    // without being counted.
    InterlockedExchange(&m_bDataChanged, 1);
}

bool TMeasuringScreen::TakeDataChanged()
{
    return InterlockedExchange(&m_bDataChanged, 0) != 0;
}

// Stores one trace in the project and, if possible, in the ring, all under one lock so that the
// loader sees both or neither. The project comes first: a trace missing from the ring can be read
// back from there. False means a write failed and the project error is set.
bool TMeasuringScreen::ProcessTrace(long lTrace, long lInterval, int16_t* pSamples,
                                    const int16_t* pEM)
{
    TCriticalSectionLocker Locker(m_Lock);
    const TDataBuffer& Buffer = Ring();
    const unsigned uRingEnd = Buffer.m_Window.m_Last;
    const unsigned uCount = m_Project.m_szNTraces;
    const bool bEM = m_Project.HasEM();
    unsigned uMissing = 0;
    // The first trace sets the origin for the cursor and has no gap before it to fill.
    if (uCount == 0)
        m_FirstTraceNumber = lTrace;
    else if (m_Project.m_Settings.m_bMissedTracesMode &&
             !FillMissedTraces(lTrace, lInterval, UINT_MAX, uMissing))
        return false;
    m_LastTraceNumber = lTrace;
    if (!m_Project.SaveTraces(pSamples, bEM ? pEM : nullptr, 1))
    {
        SetProjectError();
        return false;
    }
    WidenSamples(pSamples, m_RawTrace.GetDataPtr(), ProjectSamples(m_Project));
    // Kept for the traces filled in later, which repeat the last EM values measured.
    if (bEM)
        std::copy(pEM, pEM + TProject::EM_VALUES, m_LastEM);
    // The ring continues only if it reached the project's end before this trace. With 500 traces
    // stored, a window from 200 to 500 takes the new one; a window from 100 to 400, left by
    // scrolling back, would get a hole and stays as it is.
    if (uCount == uRingEnd)
    {
        AddMissingToRing(uMissing);
        // Asked again after the gap was filled: if the ring refused one of the missing traces it
        // refuses this one too, so that no trace lands in another's place.
        if (MayTakeRingSlot())
            AddTraceToRing(bEM ? pEM : nullptr);
    }
    return true;
}

// Writes zero traces for the numbers the CU skipped. With the last trace at 100, an interval of 20
// and the new one at 160, it writes 120 and 140, and uMissing grows by 2. The new trace itself is
// left to the caller.
bool TMeasuringScreen::FillMissedTraces(long lTrace, long lInterval, unsigned uMaxCount,
                                        unsigned& uMissing)
{
    // An interval of zero or less would keep the loop below from ever reaching lTrace.
    if (lInterval <= 0)
        return true;
    YRB_CHECK(ProjectSamples(m_Project) <= MAX_TRACE_SAMPLES);
    const int16_t Zeros[MAX_TRACE_SAMPLES] = {};
    const int16_t* pEM = m_Project.HasEM() ? m_LastEM : nullptr;
    for (long lNumber = m_LastTraceNumber + lInterval;
         lNumber < lTrace && m_Project.m_szNTraces < uMaxCount; lNumber += lInterval)
    {
        if (!m_Project.SaveTraces(Zeros, pEM, 1))
        {
            SetProjectError();
            return false;
        }
        ++uMissing;
    }
    return true;
}

// Refuses a slot just when the ring is full and the view shows its oldest trace, which the next
// one would push out. It reads the copy of the view's position, because it runs on the measuring
// thread.
bool TMeasuringScreen::MayTakeRingSlot() const
{
    const TDataBuffer& Buffer = Ring();
    const TViewCopy& View = m_ViewCopy;
    // The view shows something if at least one trace lies at or after its offset. The sum is
    // formed in 64 bits so that it cannot wrap.
    const bool bShows = View.m_uTotal != TMeasViewSDL_Control::NONE &&
                        std::min<uint64_t>(View.m_uTotal, uint64_t(View.m_uOffset) +
                                                              View.m_uDataWidth) > View.m_uOffset;
    const bool bFull = Buffer.m_Window.m_Last - Buffer.m_Window.m_First >= TDataBuffer::SLOTS;
    return !(bShows && bFull && View.m_uOffset <= Buffer.m_Window.m_First);
}

// The missing traces go in as plain zero rows, with no filtering or resampling. The loop stops at
// the first refusal, which keeps the ring's traces in an unbroken row.
void TMeasuringScreen::AddMissingToRing(unsigned uMissing)
{
    TDataBuffer& Buffer = Ring();
    const unsigned uRows = m_ResampMap.GetNOut();
    for (unsigned i = 0; i < uMissing && MayTakeRingSlot(); ++i)
    {
        float* pSlot = Buffer.GetSlot(Buffer.AddTrace());
        std::fill(pSlot, pSlot + uRows, 0.0f);
        if (m_Project.HasEM())
            SetSlotEM(pSlot, m_LastEM);
    }
}

// Filter, then resample, then EM values: the same steps as in LoadTraceIntoRing, which must stay
// alike or a trace would change its look once it is read back.
void TMeasuringScreen::AddTraceToRing(const int16_t* pEM)
{
    TDataBuffer& Buffer = Ring();
    float* pSlot = Buffer.GetSlot(Buffer.AddTrace());
    FilterTrace(m_Project, m_RawTrace.GetDataPtr(), m_FilteredTrace.GetDataPtr());
    m_ResampMap.ResampleData(m_FilteredTrace.GetDataPtr(), pSlot);
    if (pEM)
        SetSlotEM(pSlot, pEM);
}

// To be called from the screen's side whenever the view's offset or total has changed. Callers
// such as LoaderCallback already hold m_Lock, so the lock must allow the same thread to enter it
// again.
void TMeasuringScreen::UpdateViewCopy()
{
    if (!m_pMeasView)
        return;
    TCriticalSectionLocker Locker(m_Lock);
    m_ViewCopy.m_uOffset = m_pMeasView->m_szDataOffset;
    m_ViewCopy.m_uTotal = m_pMeasView->m_szTotalData;
    m_ViewCopy.m_uDataWidth = static_cast<unsigned>(m_pMeasView->GetDataRect().GetWidth());
}

bool TMeasuringScreen::StaticRedrawCallback(void* pScreen)
{
    return static_cast<TMeasuringScreen*>(pScreen)->RedrawCallback();
}

bool TMeasuringScreen::RedrawCallback()
{
    if (!m_pMeasView || !m_pMeasView->HasData())
        return true;
    DrawOverlay();
    return true;
}

void TMeasuringScreen::DrawOverlay()
{
    const unsigned uFirst = m_pMeasView->m_szDataOffset;
    const uint64_t Last = uint64_t(uFirst) + m_pMeasView->GetDataRect().GetWidth();
    const TArray<long, true>& Markers = m_Project.m_Settings.m_Markers;
    for (size_t i = 0; i < Markers.GetN(); ++i)
    {
        const long lMarker = Markers[i];
        // The markers are taken to be in ascending order: those left of the view are skipped, and
        // the first one beyond its right edge ends the loop.
        if (lMarker < 0 || uint64_t(lMarker) < uFirst)
            continue;
        if (uint64_t(lMarker) >= Last)
            break;
        DrawMarker(lMarker);
    }
}

void TMeasuringScreen::DrawMarker(long lTrace)
{
    DrawMeasViewMarker(*m_pMeasView, m_ResampMap.m_ZeroIndex, lTrace, m_Traits.m_MarkerStyle);
}

void TMeasuringScreen::StaticEditFilterValueCallback(double dValue, void* pScreen,
                                                     void* /*pContext2*/)
{
    static_cast<TMeasuringScreen*>(pScreen)->EditFilterValue(dValue);
}

// The callback registered for the thread may belong to another screen's editor, so the function
// and its context must both match.
bool TMeasuringScreen::IsOwnEditorOpen() const
{
    const TProjectTLS_Item& Item = TProjectTLS_Item::Get();
    return Item.m_pEditValueCallback == StaticEditFilterValueCallback &&
           Item.m_pEditValueContext1 == this;
}

// One step of following a run, meant to be called repeatedly. Errors are looked at first, then new
// traces, then the end, so a failed run is not taken for a finished one.
TMeasuringScreen::TRunFollow TMeasuringScreen::FollowRun(bool bRedrawNew)
{
    TCriticalSectionLocker Locker(m_Lock);
    if (HandleRunError(Locker))
        return RF_ERROR;
    // With no run there is nothing to follow, and the answer is the same as for a run that simply
    // goes on.
    if (!m_hMeasThread)
        return RF_RUNNING;
    // A failed load has set the project error.
    if (TakeDataChanged() && !ShowNewTraces(bRedrawNew))
    {
        HandleRunError(Locker);
        return RF_ERROR;
    }
    if (!IsSignalled(m_StopEvent) || !IsSignalled(m_FinishedEvent))
        return RF_RUNNING;
    // Joining with m_Lock held works here because the finished event is already set: the thread
    // takes the lock for the last time no later than when it sets that event.
    StopMeasThread();
    m_bFinished = true;
    return RF_FINISHED;
}

// Brings the view up to the project's trace count and the cursor. False means that traces could
// not be loaded.
bool TMeasuringScreen::ShowNewTraces(bool bRedrawNew)
{
    if (!m_pMeasView)
        return true;
    TMeasViewSDL_Control& View = *m_pMeasView;
    const unsigned uCount = m_Project.m_szNTraces;
    if (!View.SetTotalData(uCount, bRedrawNew))
        return false;
    if (uCount != 0)
        View.SetCurPos(m_CurPos);
    const int64_t Width = View.GetDataRect().GetWidth();
    // No cursor counts as one before the first trace.
    const int64_t Cursor =
        View.m_szCurPos == TMeasViewSDL_Control::NONE ? -1 : int64_t(View.m_szCurPos);
    const int64_t Offset = View.m_szDataOffset;
    bool bLoaded = true;
    // Scrolls only when the cursor has left the visible columns. With a width of 400 and the
    // cursor at 500 the offset becomes 103, which puts the cursor in column 397.
    if (Cursor < Offset || Cursor >= Offset + Width)
        bLoaded = View.SetDataOffset(
            static_cast<unsigned>(std::max<int64_t>(0, Cursor + CURSOR_MARGIN - Width)));
    // The measuring thread decides by this copy which traces it may push out, so it follows the
    // scroll at once.
    UpdateViewCopy();
    return bLoaded;
}

// With an error pending the lock is released before it is handled and stays released on return.
// Handling it joins the thread, which may itself be waiting for the lock, and opens message boxes.
// Without an error the lock stays held.
bool TMeasuringScreen::HandleRunError(TCriticalSectionLocker& Locker)
{
    if (!m_bProjectError && !m_bLinkError)
        return false;
    // If both flags are set, the project error is the one reported.
    const bool bProjectError = m_bProjectError;
    Locker.Unlock();
    HandleErrorFlag(bProjectError);
    return true;
}

void TMeasuringScreen::HandleErrorFlag(bool bProjectError)
{
    if (m_Interface.IsNestedLoopOpen())
    {
        // A press, an edit or a scroll of the screen ends first, so that
        // nothing it would do next acts on a screen that is closing: a
        // button's release would start the project's files afresh. The
        // screen's own loop reports the error.
        *T_SDL_TLS_Item::Get().m_pExitFlag = true;
        return;
    }
    // Joined before the report, so that the failure texts and losses read there no longer change.
    StopMeasThread();
    if (bProjectError)
        ReportProjectError();
    else
        ReportCU_LinkError();
}

bool TMeasuringScreen::TakesClicks()
{
    TCriticalSectionLocker Locker(m_Lock);
    return m_Interface.IsRunning() && !m_bProjectError && !m_bLinkError;
}

// The thread goes first: headers are never written while it writes the
// project.
void TMeasuringScreen::SaveHeadersIfOpen()
{
    StopMeasThread();
    // A trace count of UINT_MAX marks a project that is not open, which has no headers to save.
    if (m_Project.m_szNTraces != UINT_MAX)
        SaveHeadersShowingError(&m_Interface, m_Project, "", false);
}

// Result 6 closes the screen and is handed on by the screens beneath it.
void TMeasuringScreen::Report(const char* pszText)
{
    ShowMessage(Resources().GetString(STRING_ERROR_CAPTION), pszText, &m_Interface, nullptr);
    m_Interface.Deactivate(6);
}

void TMeasuringScreen::ReportLostTraces()
{
    T_CU_Link::TLosses Losses;
    {
        TCriticalSectionLocker Locker(m_Lock);
        // The swap leaves the member empty, so the same losses are told once even if several
        // reports follow each other. The box is opened after the lock is released.
        std::swap(Losses, m_Losses);
    }
    const YString Report = LostTracesText(Losses);
    if (Report.IsEmpty())
        return;
    printf("%s\n", static_cast<const char*>(Report));
    fflush(stdout);
    ShowMessage(Resources().GetString(STRING_ERROR_CAPTION), Report, &m_Interface, nullptr);
}

// One line for each kind of loss, joined by line breaks, and empty when nothing was lost. Just the
// first kind has a count; the others say that traces are or may be missing at the start or the
// end.
YString TMeasuringScreen::LostTracesText(const T_CU_Link::TLosses& Losses) const
{
    YString Text;
    const auto Add = [&Text](const YString& Line)
    {
        if (!Text.IsEmpty())
            Text += "\n";
        Text += Line;
    };
    if (Losses.m_ulTraces)
        Add(TTokens("[count]", YString::Formatted("%lu", Losses.m_ulTraces))
                .Process(Resources().GetString(STRING_TRACES_LOST)));
    if (Losses.m_bBeforeFirst)
        Add(Resources().GetString(m_Traits.m_uLostAtStartText));
    if (Losses.m_bMayBeforeFirst)
        Add(Resources().GetString(m_Traits.m_uMayBeLostAtStartText));
    if (Losses.m_bAfterLastUncounted)
        Add(Resources().GetString(STRING_TRACES_LOST_AT_END));
    return Text;
}

// The thread is joined before its failure is read. The headers come before
// any box: a quit while one is up unwinds the screen past everything after
// it.
void TMeasuringScreen::ReportCU_LinkError()
{
    SaveHeadersIfOpen();
    ReportLostTraces();
    Report(m_ThreadFailure.IsEmpty() ? Resources().GetString(STRING_CU_LINK_LOST)
                                     : m_ThreadFailure);
}

// The text alone guesses at a full disk: the reason the failed call left
// (a refused header, a file the disk did not take) stands under it.
void TMeasuringScreen::ReportProjectError()
{
    // False means that no write of the run had failed; the reason is then in the calling thread's
    // own error text, which is kept before the other boxes can change it.
    if (!ReportRunFailure())
    {
        YString Failure;
        KeepErrorText(Failure);
        ReportLostTraces();
        ShowFileError(&m_Interface, STRING_PROJECT_WRITE_FAILED, Failure);
    }
    m_Interface.Deactivate(6);
}

// A run's failure comes first, the failures of its headers after it.
bool TMeasuringScreen::ReportRunFailure()
{
    YString Failure;
    if (!TakeRunFailure(Failure))
        return false;
    // A header save that succeeds clears the error text.
    KeepErrorText(Failure);
    SaveRunHeaders();
    KeepErrorText(Failure);
    ReportLostTraces();
    ShowFileError(&m_Interface, STRING_PROJECT_WRITE_FAILED, Failure);
    return true;
}

// A failing thread's own error text would end with the thread.
void TMeasuringScreen::SetProjectError()
{
    // Callers hold m_Lock: the flag and its text belong together, and TakeRunFailure reads both in
    // one go.
    m_bProjectError = true;
    KeepErrorText(m_ProjectFailure);
}

bool TMeasuringScreen::TakeRunFailure(YString& Failure)
{
    TCriticalSectionLocker Locker(m_Lock);
    if (!m_bProjectError)
        return false;
    // Moves the text out but leaves the flag set, so clicks stay refused while the screen closes.
    std::swap(Failure, m_ProjectFailure);
    return true;
}

void TMeasuringScreen::SaveRunHeaders() {}

void TMeasuringScreen::ReportFileError(unsigned uText)
{
    ShowFileError(&m_Interface, uText);
    m_Interface.Deactivate(6);
}

// The picture's failure is taken before the headers add theirs. A picture
// the disk did not take is no reason to drop what a recording has on its
// way: the run ends as its stop ends it, so that every trace that reached
// the unit is stored, or told as lost. What the picture took of the disk
// may have failed a write of the run meanwhile, whichever failed first:
// the traces that were not stored are told as a project error's are.
void TMeasuringScreen::ReportScreenshotError()
{
    YString Failure;
    KeepErrorText(Failure);
    StopRunAndJoin();
    if (!ReportRunFailure())
    {
        SaveHeadersIfOpen();
        ReportLostTraces();
    }
    ShowFileError(&m_Interface, STRING_SCREENSHOT_FAILED, Failure);
    m_Interface.Deactivate(6);
}

unsigned TMeasuringScreen::GetDataWidth() const
{
    // The view's width could come out negative, which would turn into a huge number as unsigned.
    return static_cast<unsigned>(std::max(0, m_pMeasView->GetDataRect().GetWidth()));
}

unsigned TMeasuringScreen::GetDataRows() const
{
    return m_pMeasView->GetTraceRows();
}

void TMeasuringScreen::UpdateLabels()
{
    UpdateMemoryLabel();
    UpdateMaterialLabel();
    UpdateAntennaLabel();
    UpdateAcqModeLabel();
}

void TMeasuringScreen::UpdateMemoryLabel()
{
    // The free space is a fraction, so 0.42 is shown as "42%".
    m_Interface[CONTROL_FREE_SPACE_LABEL]->SetText(
        NumberOrDash("%.0lf", 100 * GetProjectsFreeSpace()) + "%");
}

void TMeasuringScreen::UpdateMaterialLabel()
{
    const TProject::TSettings& S = m_Project.m_Settings;
    m_Interface[CONTROL_MATERIAL_LABEL]->SetText(S.m_pMaterial->GetDesc(S.m_dVelocity, S.m_Units));
}

void TMeasuringScreen::UpdateAntennaLabel()
{
    const TProject::TSettings& S = m_Project.m_Settings;
    const bool bSmall = S.GetSmallDepthUnits();
    // The sample count itself is used, one beyond the last index, so the label gives the same
    // depth as the end of the depth ruler.
    const int iLast = static_cast<int>(ProjectSamples(m_Project));
    const double dDepth = S.GetDepthOfSampleMeters(m_Traits.m_LengthType, S.m_dSysCal, iLast) *
                          g_UnitsConv[UNITS_SI][false][S.m_Units][bSmall];
    m_Interface[CONTROL_ANTENNA_LABEL]->SetText(
        ProjectAntenna(m_Project).m_Name + ", " +
        GetDepthValueDesc(S.m_Depth, dDepth, S.m_Units, bSmall));
}

// Supplies all the values and lets the mode's template use those it mentions. The wheel's name is
// filled in even in time mode, so a wheel must be set in either case.
void TMeasuringScreen::UpdateAcqModeLabel()
{
    const TProject::TSettings& S = m_Project.m_Settings;
    YRB_CHECK(S.m_pWheel);
    const bool bSmall = S.GetSmallLengthUnits(m_Traits.m_LengthType);
    TTokens Tokens;
    Tokens.Add("[acq_mode]", GetAcqModeDesc(S.m_AcqMode));
    Tokens.Add("[wheel_name]", S.m_pWheel->m_Name);
    Tokens.Add("[time_interval]",
               YString::Formatted("%.*lf", TIME_INTERVAL_DECIMALS, S.m_dTimeInterval));
    Tokens.Add("[point_interval]",
               YString::Formatted("%.*lf", int(g_PointIntervalPrecision[S.m_Units][bSmall]),
                                  S.m_dPointIntervals[S.m_Units][bSmall]));
    Tokens.Add("[units]", GetUnitDesc(S.m_Units, bSmall));
    const unsigned uTemplate =
        S.m_AcqMode == AM_TIME ? STRING_ACQ_LABEL_TIME : STRING_ACQ_LABEL_WHEEL;
    m_Interface[CONTROL_ACQ_MODE_LABEL]->SetText(Tokens.Process(Resources().GetString(uTemplate)));
}

// Fits the view to a project. The steps depend on each other: the EM display is settled before the
// rows are counted, the resampling map is built for those rows, and the rulers and the time gain
// then use the map.
void TMeasuringScreen::SetupView()
{
    TMeasViewSDL_Control& View = *m_pMeasView;
    const TProject::TSettings& S = m_Project.m_Settings;
    if (View.m_bShowEM != m_Project.HasEM())
    {
        View.m_bShowEM = m_Project.HasEM();
        // The gain table has one factor per row, so it is laid out anew and starts with 1, which
        // changes nothing.
        float* pGain = View.m_TimeGain.SetN(GetDataRows(), false);
        std::fill(pGain, pGain + GetDataRows(), 1.0f);
        if (View.CanDraw())
            View.DrawYRulers();
    }
    BuildResampMap();
    m_RawTrace.SetN(ProjectSamples(m_Project), true);
    m_FilteredTrace.SetN(ProjectSamples(m_Project), true);
    // The slots hold traces made with the previous map, so the ring is emptied and the loader
    // fills it again.
    Ring().m_Window = TSegment<unsigned>(0, 0);
    View.Enable(false);
    SetupXRuler();
    UpdateDepthRuler();
    View.m_pLoaderCallback = StaticLoaderCallback;
    View.m_pLoaderParam = this;
    View.m_pRedrawCallback = StaticRedrawCallback;
    View.m_pRedrawParam = this;
    View.m_szBG_HalfWindow = static_cast<unsigned>(std::max(0, S.m_iDelmeanValue / 2));
    RerenderAll();
    View.m_dGain = ContrastGain(S.m_iContrastValue);
    RerenderAll();
    View.m_pPalette = m_Project.m_Palette;
    UpdateTimeGainFilter();
}

// Builds the table that turns a trace's samples into the view's rows. Velocity goes in as metres,
// and the depth range is worked out once the other fields are filled in. The velocity used is
// remembered in the project's own units.
void TMeasuringScreen::BuildResampMap()
{
    const TProject::TSettings& S = m_Project.m_Settings;
    const TAntenna& Antenna = ProjectAntenna(m_Project);
    TResampMap::TSettings Map;
    Map.m_dSysCalTime = S.m_dSysCal;
    Map.m_dSeparation = Antenna.m_dSeparation;
    Map.m_dVelocity = S.m_dVelocity * ToMetres(S.m_Units, false);
    Map.m_szNSamples = Antenna.m_NSamples[S.m_Depth];
    Map.m_szNFreqSteps = Antenna.m_FreqSteps[S.m_Depth];
    Map.m_szNOutSamples = GetDataRows();
    Map.m_iZeroSample = S.GetZSample(&Antenna, S.m_Depth);
    Map.m_bDepthMode = false;
    Map.CalculateDepthRange(S, m_Traits.m_LengthType);
    m_ResampMap.AllocateDepthScale(Map, false);
    m_dMapVelocity = S.m_dVelocity;
}

void TMeasuringScreen::SetupXRuler()
{
    TMeasViewSDL_Control& View = *m_pMeasView;
    const TProject::TSettings& S = m_Project.m_Settings;
    View.m_dXOrigin = 0;
    YString Units;
    if (S.m_AcqMode == AM_TIME)
    {
        Units = Resources().GetString(STRING_TIME_RULER_UNITS);
        View.m_dXStep = S.m_dTimeInterval;
    }
    else
    {
        YRB_CHECK(S.m_pWheel);
        const bool bSmall = S.GetSmallLengthUnits(m_Traits.m_LengthType);
        Units = GetUnitDesc(S.m_Units, bSmall);
        // The step comes from the whole number of pulses, not from the interval entered: 0.033 m
        // at 100 pulses per metre is measured every 3 pulses, so the ruler advances by 0.03 m. The
        // last division turns metres into the displayed unit.
        View.m_dXStep = GetMeasInterval(S, m_Traits.m_LengthType) /
                        std::fabs(S.m_pWheel->m_dPulsesPerMeter) / ToMetres(S.m_Units, bSmall);
    }
    View.m_XUnits = YString("[") + Units + "]";
    if (View.CanDraw())
        View.DrawXRuler();
}

// Sets the vertical ruler in the displayed unit; the range and the antenna separation are both
// converted from metres. Needs the map from BuildResampMap, as the zero row comes from there.
void TMeasuringScreen::UpdateDepthRuler()
{
    TMeasViewSDL_Control& View = *m_pMeasView;
    const TProject::TSettings& S = m_Project.m_Settings;
    const bool bSmall = S.GetSmallDepthUnits();
    const double dFromMetres = g_UnitsConv[UNITS_SI][false][S.m_Units][bSmall];
    View.m_YUnits = YString("[") + GetUnitDesc(S.m_Units, bSmall) + "]";
    const int iLast = static_cast<int>(ProjectSamples(m_Project));
    View.m_YRange = TSegment<double>(
        0, S.GetDepthOfSampleMeters(m_Traits.m_LengthType, S.m_dSysCal, iLast) * dFromMetres);
    View.m_bLinearDepth = false;
    View.m_dSeparation = ProjectAntenna(m_Project).m_dSeparation * dFromMetres;
    View.m_dDepthSpan = S.GetRUnit(m_Traits.m_LengthType, S.m_dSysCal);
    // The traces are drawn again only if the zero row has moved; the rulers are redrawn in either
    // case.
    if (View.m_ZeroRow != m_ResampMap.m_ZeroIndex)
    {
        View.m_ZeroRow = m_ResampMap.m_ZeroIndex;
        if (View.HasData() && View.CanDraw())
            View.DrawData();
    }
    if (View.CanDraw())
        View.DrawYRulers();
}

// Leaves the recording's look: no cursor, and the last full page in view. With 1000 traces and a
// width of 400 the offset is 600.
void TMeasuringScreen::ShowFinishedRun()
{
    TMeasViewSDL_Control& View = *m_pMeasView;
    const unsigned uTotal = m_Project.m_szNTraces;
    const unsigned uWidth = GetDataWidth();
    View.SetTotalData(uTotal, true);
    View.SetCurPos(TMeasViewSDL_Control::NONE);
    View.SetDataOffset(uTotal > uWidth ? uTotal - uWidth : 0);
    // Scrolling makes sense only if the traces do not all fit, so otherwise the view stays without
    // the focus.
    if (uTotal > uWidth)
    {
        View.Enable(true);
        View.SetFocus();
    }
    UpdateViewCopy();
}

// Recomputes all traces after a filter or gain has changed and draws them if the view can be
// drawn. Without data it does nothing, so it may be called while the view is being set up.
void TMeasuringScreen::RerenderAll()
{
    TMeasViewSDL_Control& View = *m_pMeasView;
    if (!View.HasData())
        return;
    const TSegment<unsigned> All(0, View.m_szTotalData);
    View.UpdateSB(All);
    if (View.CanDraw())
        View.DrawData(All);
}

bool TMeasuringScreen::StaticLoaderCallback(TSegment<unsigned> Range, unsigned uRows, bool bWithEM,
                                            int iDirection, void* pScreen)
{
    return static_cast<TMeasuringScreen*>(pScreen)->LoaderCallback(Range, uRows, bWithEM,
                                                                   iDirection);
}

// Makes sure that the traces the view is about to draw are in the ring. The lock is held
// throughout, so a recording cannot move the ring's window in the middle of a load.
bool TMeasuringScreen::LoaderCallback(TSegment<unsigned> Range, unsigned /*uRows*/, bool bWithEM,
                                      int iDirection)
{
    TCriticalSectionLocker Locker(m_Lock);
    UpdateViewCopy();
    if (!WidenLoadRange(Range, iDirection))
        return true;
    TSegment<unsigned> Runs[2];
    // The ring moves its window and names the parts it does not hold yet, at most two; only these
    // are read from the project.
    const unsigned nRuns = Ring().EnsureRangeIsCovered(Range, Runs);
    for (unsigned i = 0; i < nRuns; ++i)
        for (unsigned t = Runs[i].m_First; t < Runs[i].m_Last; ++t)
            if (!LoadTraceIntoRing(t, bWithEM))
                return false;
    return true;
}

// False when the ring holds the range already. Otherwise a scroll fills the whole ring in its own
// direction, so that the next steps need no reading. With 1000 slots, 4000 to 4400 scrolled
// towards the start becomes 3400 to 4400. Without a direction the range stays as asked.
bool TMeasuringScreen::WidenLoadRange(TSegment<unsigned>& Range, int iDirection) const
{
    const TSegment<unsigned>& Window = Ring().m_Window;
    if (Window.m_First <= Range.m_First && Range.m_Last <= Window.m_Last)
        return false;
    const unsigned uSlots = TDataBuffer::SLOTS;
    if (iDirection < 0)
        Range.m_First = Range.m_Last > uSlots ? Range.m_Last - uSlots : 0;
    else if (iDirection > 0)
        Range.m_Last = static_cast<unsigned>(
            std::min<uint64_t>(m_Project.m_szNTraces, uint64_t(Range.m_First) + uSlots));
    return true;
}

bool TMeasuringScreen::LoadTraceIntoRing(unsigned uTrace, bool bWithEM)
{
    int16_t EM[TProject::EM_VALUES] = {};
    if (!LoadTraceFloats(uTrace, bWithEM ? EM : nullptr))
        return false;
    FilterTrace(m_Project, m_RawTrace.GetDataPtr(), m_FilteredTrace.GetDataPtr());
    float* pSlot = Ring().GetSlot(uTrace);
    m_ResampMap.ResampleData(m_FilteredTrace.GetDataPtr(), pSlot);
    if (bWithEM)
        SetSlotEM(pSlot, EM);
    return true;
}

// Every load of the view comes through here: a profile that cannot be read
// back is a project error, which the idle handler reports.
bool TMeasuringScreen::LoadTraceFloats(unsigned uTrace, int16_t* pEM)
{
    // The samples are read into the start of the float buffer and widened in place, which needs no
    // second buffer. m_RawTrace is also used by the measuring thread, so loads during a run need
    // m_Lock held.
    int16_t* pSamples = reinterpret_cast<int16_t*>(m_RawTrace.GetDataPtr());
    if (!m_Project.LoadTraces(TSegment<unsigned>(uTrace, uTrace + 1), pSamples, pEM))
    {
        TCriticalSectionLocker Locker(m_Lock);
        SetProjectError();
        return false;
    }
    WidenSamples(pSamples, m_RawTrace.GetDataPtr(), ProjectSamples(m_Project));
    return true;
}

// The gain table and the redraw are costly, so both are skipped if the value is the one last used.
// The answer tells whether anything was done.
bool TMeasuringScreen::UpdateTimeGainFilter()
{
    const TProject::TSettings& S = m_Project.m_Settings;
    if (S.m_iTimeGainValue == m_LastTimeGainValue)
        return false;
    const TFiltersSettings& Filters = ProjectFilters(m_Project);
    const double dSampleTime = ProjectAntenna(m_Project).m_FreqSteps[S.m_Depth] * S.m_dSysCal;
    m_pMeasView->m_TimeGain.Generate(m_ResampMap, dSampleTime, Filters.m_iTG_MaxLinCoef,
                                     Filters.m_iTG_MaxExpCoef, Filters.m_iTG_StartPoint,
                                     S.m_iTimeGainValue);
    RerenderAll();
    m_LastTimeGainValue = S.m_iTimeGainValue;
    return true;
}

// Renders the preview while a filter is being edited, once the deadline set by the last change has
// passed. bForce skips the waiting, but without a pending change nothing happens.
void TMeasuringScreen::UpdateDelayedMeasViewFilters(bool bForce)
{
    if (!IsOwnEditorOpen() || m_FiltersDeadline == NO_DEADLINE)
        return;
    if (!bForce && g_TimeGlobals.GetMSEC() < m_FiltersDeadline)
        return;
    // Cleared first, so that one change is rendered once.
    m_FiltersDeadline = NO_DEADLINE;
    const TProject::TSettings& S = m_Project.m_Settings;
    // The edited slider has the focus, which tells which filter the pending change concerns.
    switch (FocusedID())
    {
    case CONTROL_DELMEAN:
        // The view wants the window's half: 21 gives 10, and 0 switches the background removal
        // off.
        m_pMeasView->m_szBG_HalfWindow = static_cast<unsigned>(std::max(0, S.m_iDelmeanValue / 2));
        RerenderAll();
        break;
    case CONTROL_CONTRAST:
        m_pMeasView->m_dGain = ContrastGain(S.m_iContrastValue);
        RerenderAll();
        break;
    case CONTROL_TIME_GAIN:
        UpdateTimeGainFilter();
        break;
    default:
        break;
    }
}

void TMeasuringScreen::PrepareFilterSliders()
{
    const TProject::TSettings& S = m_Project.m_Settings;
    // The background slider runs in reverse, so its position is converted, unlike the other two
    // values.
    PrepareSliderButton(m_Interface[CONTROL_DELMEAN], m_DelmeanImage,
                        SliderFromDelmean(S.m_iDelmeanValue), DELMEAN_PICTURE_RANGE);
    PrepareSliderButton(m_Interface[CONTROL_CONTRAST], m_ContrastImage, S.m_iContrastValue,
                        CONTRAST_RANGE);
    PrepareSliderButton(m_Interface[CONTROL_TIME_GAIN], m_TimeGainImage, S.m_iTimeGainValue,
                        TIME_GAIN_RANGE);
}

// A slider is edited within the push. If the run failed meanwhile the answer is false, so that the
// push has no further effect on a closing screen. Other controls get true.
bool TMeasuringScreen::OnPush(T_SDL_Control* pControl)
{
    if (!EditSlider(pControl))
        return true;
    TCriticalSectionLocker Locker(m_Lock);
    return !m_bProjectError && !m_bLinkError;
}

bool TMeasuringScreen::EditSlider(T_SDL_Control* pControl)
{
    switch (pControl->GetID())
    {
    case CONTROL_DELMEAN:
    case CONTROL_CONTRAST:
    case CONTROL_TIME_GAIN:
        EditFilterSlider(pControl);
        return true;
    default:
        return false;
    }
}

unsigned TMeasuringScreen::FocusedID() const
{
    const T_SDL_ControlIterator Focus = m_Interface.m_FocusedControl;
    return Focus.IsValid() ? Focus->Get()->GetID() : UINT_MAX;
}

// Runs one slider's editor and takes over its final value. While it is open, changes arrive
// through the preview callback, which already writes them to the project.
void TMeasuringScreen::EditFilterSlider(T_SDL_Control* pControl)
{
    TProject::TSettings& S = m_Project.m_Settings;
    m_FiltersDeadline = NO_DEADLINE;
    {
        // The scope ends with the editor, so the callback is gone before the final value is shown.
        const TEditValueCallbackScope Preview(StaticEditFilterValueCallback, this, nullptr);
        switch (pControl->GetID())
        {
        case CONTROL_DELMEAN:
            S.m_iDelmeanValue = DelmeanFromSlider(
                static_cast<int>(ProcessSliderButton(pControl, SliderFromDelmean(S.m_iDelmeanValue),
                                                     DELMEAN_SLIDER_RANGE, FILTER_STEPS)));
            break;
        case CONTROL_CONTRAST:
            S.m_iContrastValue = static_cast<int>(
                ProcessSliderButton(pControl, S.m_iContrastValue, CONTRAST_RANGE, FILTER_STEPS));
            break;
        default:
            S.m_iTimeGainValue = static_cast<int>(ProcessSliderButton(
                pControl, S.m_iTimeGainValue, TIME_GAIN_RANGE, TIME_GAIN_STEPS));
            break;
        }
    }
    // A preview still pending would repeat the rendering that follows here.
    m_FiltersDeadline = NO_DEADLINE;
    if (pControl->GetID() == CONTROL_TIME_GAIN)
        UpdateTimeGainFilter();
    else
    {
        ShowFilterValues();
        RerenderAll();
    }
}

// The background window and the gain as the project's values set them.
void TMeasuringScreen::ShowFilterValues()
{
    const TProject::TSettings& S = m_Project.m_Settings;
    m_pMeasView->m_szBG_HalfWindow = static_cast<unsigned>(std::max(0, S.m_iDelmeanValue / 2));
    m_pMeasView->m_dGain = ContrastGain(S.m_iContrastValue);
}

// Takes a value while its slider is still being turned. Each change moves the deadline on, so the
// slow rendering waits until the knob rests for the preview delay. An ID that is no filter's gives
// false and leaves the deadline alone.
bool TMeasuringScreen::EditFilterSliderValue(unsigned uID, double dValue)
{
    TProject::TSettings& S = m_Project.m_Settings;
    const int iValue = static_cast<int>(dValue);
    switch (uID)
    {
    case CONTROL_DELMEAN:
        S.m_iDelmeanValue = DelmeanFromSlider(iValue);
        // The view gets the new setting at once, so whatever it draws before the deadline already
        // uses it; the time gain, which needs a new table, waits.
        ShowFilterValues();
        break;
    case CONTROL_CONTRAST:
        S.m_iContrastValue = iValue;
        ShowFilterValues();
        break;
    case CONTROL_TIME_GAIN:
        S.m_iTimeGainValue = iValue;
        break;
    default:
        return false;
    }
    m_FiltersDeadline = DeadlineAfter(VALUE_PREVIEW_DELAY);
    return true;
}

void TMeasuringScreen::EditFilterValue(double dValue)
{
    EditFilterSliderValue(FocusedID(), dValue);
}
