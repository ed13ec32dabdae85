/*
 * Runs a live trace preview for a settings screen with two threads. The user-interface thread
 * turns the edited settings into request records, and a worker copies them, fetches a trace over
 * the CU link, filters it, maps it to view rows and publishes the result. The idle pass then draws
 * the newest result or reacts to a lost link. m_bSettingsChanged ties the sides together: set with
 * new records, cleared when the worker takes them, and checked again before publishing. Records
 * must be filled before a worker can request anything, and a fixed map must be built before the
 * worker starts.
 */
#include "app/trace_preview.h"

#include "YRB_SDL/sdl_control.h"
#include "YRB_SDL/sdl_tls_item.h"
#include "YRB_YTL/debug.h"
#include "YRB_YTL/exceptions.h"
#include "YRB_YTL/string_conv.h"
#include "YRB_YTL/termination.h"
#include "YRB_YTL/time_globals.h"
#include "app/common.h"
#include "app/custom_controls.h"
#include "app/message_screens.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

// Places named in messages: part of the message text, not lines of this file.
const char* const SOURCE_NAME = "trace_preview";
const int STOPPED_LINE = 220;

// The worker's buffers hold a trace of this many samples at most.
const unsigned MAX_TRACE_SAMPLES = 2048;
// Between two cycles the worker waits this long on its stop event.
const unsigned CYCLE_WAIT_MS = 20;
const unsigned MS_PER_SECOND = 1000;
// A raw trace spanning this many counts is shown as it is only below it.
const int STRONG_SIGNAL_SPAN = 701;
// Full scale of a 16-bit sample: the float nearest 1/32767.
const float SAMPLE_FACTOR = 32769.0f / 1073741824.0f;
const double CLIP_TOLERANCE = 1e-4;
const double DEPTH_TOLERANCE = 1e-8;
// The result the screen is deactivated with after a lost link, whatever was answered to the save
// question.
const int LOST_LINK_RESULT = 6;
// The first marker stays this many samples above the second.
const unsigned MARKER_GAP = 14;

// Indexed directly by TTracePreviewKind, so the rows must stay in the order of that enum.
const TTracePreviewPolicy POLICIES[] = {
    // The general settings screen.
    {SCREEN_GENERAL_SETTINGS, true, true, true, true, TTracePreviewPolicy::MAP_WORKER,
     TTracePreviewPolicy::OUTPUT_RESAMPLED, true, TTracePreviewPolicy::LOST_LINK_SAVE_QUESTION},
    // The filter settings screen.
    {SCREEN_FILTERS_SETTINGS, false, false, true, true, TTracePreviewPolicy::MAP_FIXED,
     TTracePreviewPolicy::OUTPUT_GAINED, true, TTracePreviewPolicy::LOST_LINK_END_EDIT},
    // The system calibration screen.
    {SCREEN_SYSTEM_CALIBRATION, true, false, false, false, TTracePreviewPolicy::MAP_WORKER,
     TTracePreviewPolicy::OUTPUT_RAW, false, TTracePreviewPolicy::LOST_LINK_SAVE_QUESTION},
};

// The factor that turns metres into the depth unit chosen in the settings; multiply by it, don't
// divide.
double MetresToDepthUnit(const TSettings& Settings)
{
    return g_UnitsConv[UNITS_SI][false][Settings.m_Units][Settings.m_bSmallDepthUnits];
}

} // namespace

const TTracePreviewPolicy& GetTracePreviewPolicy(TTracePreviewKind Kind)
{
    return POLICIES[Kind];
}

float ClipGainedSample(float fValue)
{
    if (fValue <= -1 - CLIP_TOLERANCE)
        return -1;
    if (fValue >= 1 + CLIP_TOLERANCE)
        return 1;
    return fValue;
}

// What the worker keeps from cycle to cycle: its copies of the records and
// its buffers.
struct TTracePreview::TWorkerState
{
    T_CU_Link::TTraceSettings m_TraceSettings = {};
    TResampMap::TSettings m_ResampSettings;
    TFiltersSettings m_FiltersSettings;
    int m_TimeGainValue = 0;
    // Taken over from m_bSettingsChanged together with the records; Process rebuilds the map and
    // the gain curve only in a cycle where it is set.
    bool m_bChanged = false;
    // The 16-bit samples as the CU sent them, then as floats in place.
    TArray<float, true> m_Raw;
    // Separate from m_Raw because the filter reads one buffer and writes the other.
    TArray<float, true> m_Filtered;
    TArray<float, true> m_Output;
    // Filled only under MAP_WORKER; under MAP_FIXED the worker reads the preview's m_ResampMap
    // instead.
    TResampMap m_Map;
    TTimeGainFilter m_Gain;
    int m_ZeroRow = 0;
    bool m_bStrongSignal = true;
    bool m_bEM_Present = false;
    float m_EM_Data[EM_CHANNELS] = {};
};

TTracePreview::TTracePreview(TTracePreviewKind Kind, T_SDL_Interface& Interface,
                             const T_SDL_InterfaceDefinition& Definition, const TSettings& Settings,
                             TProjectType ProjectType)
    : m_Policy(GetTracePreviewPolicy(Kind)), m_Interface(Interface), m_Settings(Settings),
      m_ProjectType(ProjectType)
{
    m_ResampSettings.m_DepthRange = TSegment<double>(1.0, 0.0);
    // Display takes its upper limit from this length. OUTPUT_RAW keeps it at 2048 for good, while
    // the other outputs set it anew with each published trace.
    m_TraceData.SetNAndZeroNewData(MAX_TRACE_SAMPLES, false);
    const unsigned szMaxTracesPerSec =
        ReadFromString<unsigned>(Definition.GetExtraValue("MaxTracesPerSecond"));
    // Guards the division below. The quotient is cut to whole milliseconds: 3 traces a second give
    // a period of 333 ms.
    YRB_CHECK(szMaxTracesPerSec > 0);
    m_szTracePeriod = MS_PER_SECOND / szMaxTracesPerSec;
    m_pTraceView = dynamic_cast<TTraceViewSDL_Control*>(Interface[CONTROL_TRACE_VIEW]);
    YRB_CHECK("Trace view control expected" && m_pTraceView);
    // Rectangle and row count are kept from before any shrinking: UpdateTraceView works from them
    // each time, so repeated calls don't add up, and the worker sizes its buffers by the row
    // count.
    m_TraceViewRect = m_pTraceView->GetRect();
    m_szTraceViewRows = m_pTraceView->GetRows();
    // Without these controls m_pMessage stays null, which OnIdle takes as "no message showing".
    if (!m_Policy.m_bAirSignalControls)
        return;
    m_pNoAirSignalLabel = Interface[CONTROL_NO_AIR_SIGNAL];
    m_pMessage = dynamic_cast<TMessageSDL_Control*>(Interface[CONTROL_PREVIEW_MESSAGE]);
    YRB_CHECK("Message control expected" && m_pMessage);
}

TTracePreview::~TTracePreview()
{
    // An exception leaving a destructor would end the program, so nothing may get past this block.
    try
    {
        StopTraceThread();
    }
    catch (...)
    {
        GetErrorText() = "";
    }
}

// ---------------------------------------------------------------------------
// The user-interface thread's side

// No worker runs from here on, so the flag needs no lock.
void TTracePreview::Start()
{
    StopTraceThread();
    m_StopEvent.Allocate(false, true);
    m_bCU_LinkError = false;
    // Must come before the thread starts, so that its first pass finds complete records with a
    // trace due at once.
    UpdateTraceSettings();
    m_hTraceThread = StartThread(StaticTraceThreadProc, this);
}

// A running worker still uses its stop event: it is stopped before the event
// is replaced.
void TTracePreview::StartWorker()
{
    StopTraceThread();
    m_StopEvent.Allocate(false, true);
    m_hTraceThread = StartThread(StaticTraceThreadProc, this);
}

// Does nothing without a worker, so callers needn't check first. The wait has no time limit and
// covers a CU request under way. Holding m_CriticalSection here would deadlock, since the worker
// may need that lock before it reaches its next stop check.
void TTracePreview::StopTraceThread()
{
    if (!m_hTraceThread)
        return;
    SetEvent(m_StopEvent);
    WaitForSingleObject(m_hTraceThread, INFINITE);
    // The handle is an owned object kept as void*; it needs its real type back to be deleted
    // properly, and only after the wait, when the thread is done.
    delete static_cast<TSyncObject*>(m_hTraceThread);
    m_hTraceThread = nullptr;
}

void TTracePreview::UpdateTraceSettings()
{
    const TAntenna& Antenna = *m_Settings.m_pAntenna;
    const TDepth Depth = m_Settings.m_Depth;
    {
        // One lock spans all the records, so the worker can't pair the trace settings of one state
        // with the filters or depth scale of another.
        TCriticalSectionLocker Locker(m_CriticalSection);
        const double dSysCal = GetCU_SysCal(m_ProjectType);
        m_TraceSettings.m_szSlope = Antenna.m_Slope[Depth];
        // A negative position makes TakeRecords report nothing due, so no trace is requested until
        // the records are renewed.
        m_TraceSettings.m_iSignalPos = m_Settings.GetMaterialSigPos(m_ProjectType, dSysCal);
        m_TraceSettings.m_szNSamples = Antenna.m_NSamples[Depth];
        m_TraceSettings.m_szFreqStep = Antenna.m_FreqSteps[Depth];
        m_TraceSettings.m_szNStacks = m_Settings.m_szStacksPow;
        m_TraceSettings.m_bAutoStacking = m_Settings.m_bAutoStack;

        m_ResampSettings = DepthScale(dSysCal);

        m_FiltersSettings = m_Settings.GetFiltersSettings(Depth);
        m_TimeGainValue = m_Settings.m_iTimeGainValue;
        // Makes Publish drop a result still in the works and makes the next cycle rebuild what
        // depends on the records.
        m_bSettingsChanged = true;
        m_qwNextTraceTime = g_TimeGlobals.GetMSEC();
        // A published trace that wasn't drawn yet belongs to the old settings and must not appear
        // any more.
        m_bNewData = false;
    }
    // Controls are touched only after the lock is released; OnIdle takes the view's redraw lock
    // before m_CriticalSection, and that order should hold everywhere.
    if (m_Policy.m_bAirSignalControls)
        ShowAirSignalState();
}

void TTracePreview::SuspendRequests()
{
    // Holds back only the following passes. A cycle that already has its records is not
    // interrupted and may still publish, because m_bSettingsChanged is left alone.
    TCriticalSectionLocker Locker(m_CriticalSection);
    m_TraceSettings.m_iSignalPos = -1;
}

// The view shows again only with the next trace.
void TTracePreview::ShowAirSignalState()
{
    const TAntenna* pAntenna = m_Settings.m_pAntenna;
    if (m_Settings.GetAirSigPos(pAntenna, pAntenna->m_Slope[m_Settings.m_Depth]) >= 0)
    {
        m_pNoAirSignalLabel->Show(false);
        return;
    }
    m_pTraceView->Show(false);
    m_pNoAirSignalLabel->Show(true);
}

void TTracePreview::BuildFixedMap()
{
    // Process reads m_ResampMap without this lock, so the lock alone doesn't protect a running
    // worker: build the map before one is started.
    TCriticalSectionLocker Locker(m_CriticalSection);
    m_ResampMap.AllocateDepthScale(DepthScale(GetCU_SysCal(m_ProjectType)), false);
    m_ZeroRow = m_ResampMap.m_ZeroIndex;
}

// The settings' samples onto the view's rows, with the depths of both ends.
TResampMap::TSettings TTracePreview::DepthScale(double dSysCal) const
{
    const TAntenna& Antenna = *m_Settings.m_pAntenna;
    const TDepth Depth = m_Settings.m_Depth;
    TResampMap::TSettings Scale;
    Scale.m_DepthRange = TSegment<double>(1.0, 0.0);
    Scale.m_dSysCalTime = dSysCal;
    Scale.m_dSeparation = Antenna.m_dSeparation;
    // Converts from the settings' unit system to SI; the table is indexed by source unit first,
    // then by target unit.
    Scale.m_dVelocity =
        m_Settings.m_dVelocity * g_UnitsConv[m_Settings.m_Units][false][UNITS_SI][false];
    Scale.m_szNSamples = Antenna.m_NSamples[Depth];
    Scale.m_szNFreqSteps = Antenna.m_FreqSteps[Depth];
    Scale.m_szNOutSamples = Rows();
    Scale.m_iZeroSample = m_Settings.GetZSample(&Antenna, Depth);
    Scale.m_bDepthMode = false;
    // Called last, on a record whose other fields are filled; until then the range stands at 1 to
    // 0.
    Scale.CalculateDepthRange(m_Settings, m_ProjectType);
    return Scale;
}

unsigned TTracePreview::Rows() const
{
    // The rows the view has now, which UpdateTraceView can change, unlike m_szTraceViewRows, which
    // is fixed at construction.
    return m_pTraceView->GetRows();
}

bool TTracePreview::HasCU_LinkError()
{
    TCriticalSectionLocker Locker(m_CriticalSection);
    return m_bCU_LinkError;
}

void TTracePreview::OnIdle()
{
    if (m_pMessage && m_pMessage->IsVisible())
        return;
    bool bLinkError = false;
    {
        // Redraw lock first, then m_CriticalSection. Both are released at the end of this block,
        // before a lost link is handled, because ReportCU_LinkError waits for the worker.
        T_SDL_RedrawLocker<T_SDL_Control> ViewLock(*m_pTraceView);
        TCriticalSectionLocker Locker(m_CriticalSection);
        bLinkError = m_bCU_LinkError;
        if (!bLinkError && !m_bSettingsChanged && m_bNewData)
            Display();
    }
    if (!bLinkError)
        return;
    // Asks only the running edit to end. m_bCU_LinkError stays set, so a later idle pass with no
    // edit running goes on to ReportCU_LinkError.
    if (m_Policy.m_LostLink == TTracePreviewPolicy::LOST_LINK_END_EDIT && EditRuns())
    {
        bool* pExitFlag = T_SDL_TLS_Item::Get().m_pExitFlag;
        if (pExitFlag)
            *pExitFlag = true;
        return;
    }
    ReportCU_LinkError();
}

// Under the view's redraw lock and m_CriticalSection.
void TTracePreview::Display()
{
    const unsigned uRows = Rows();
    // Policies that ignore signal strength normalise every trace; the others leave a weak one
    // unscaled, so that it looks weak.
    const bool bNormalize = !m_Policy.m_bSignalStrength || m_bStrongSignal;
    // The view may have been resized since the trace was published, so the count is limited by
    // both the rows and the samples held.
    m_pTraceView->SetTraceData(m_TraceData.GetDataPtr(),
                               std::min<unsigned>(uRows, static_cast<unsigned>(m_TraceData.GetN())),
                               m_ZeroRow, bNormalize);
    m_pTraceView->SetEM_Data(m_Policy.m_bEM && m_bEM_Present ? m_EM_Data : nullptr);
    SetDepthRuler();
    m_pTraceView->m_RulerUnits =
        YString("[") + GetUnitDesc(m_Settings.m_Units, m_Settings.m_bSmallDepthUnits) + "]";
    m_pTraceView->Redraw(false);
    // Each published trace is drawn once; the next Publish sets the flag again.
    m_bNewData = false;
    m_pTraceView->Show(true);
}

void TTracePreview::SetDepthRuler()
{
    double dEndDepth = 0;
    if (m_Policy.m_bDepthRuler)
    {
        const double dSysCal = GetCU_SysCal(m_ProjectType);
        dEndDepth = GetEndDepth();
        m_pTraceView->m_dRulerSpan = m_Settings.GetRUnit(m_ProjectType, dSysCal);
        m_pTraceView->m_dRulerParam =
            m_Settings.m_pAntenna->m_dSeparation * MetresToDepthUnit(m_Settings);
    }
    // Tiny differences from recalculation are ignored: with 2.0 stored, 2.000000001 changes
    // nothing, as the gap of 1e-9 is below 1e-8.
    if (std::fabs(m_pTraceView->m_dDepthRange - dEndDepth) >= DEPTH_TOLERANCE)
        m_pTraceView->m_dDepthRange = dEndDepth;
}

double TTracePreview::GetEndDepth() const
{
    // The sample count itself serves as the index, one past the last sample, so the result is the
    // end of the trace.
    const int iSamples = static_cast<int>(m_Settings.m_pAntenna->m_NSamples[m_Settings.m_Depth]);
    return m_Settings.GetDepthOfSampleMeters(m_ProjectType, GetCU_SysCal(m_ProjectType), iSamples) *
           MetresToDepthUnit(m_Settings);
}

bool TTracePreview::EditRuns() const
{
    const TProjectTLS_Item& Item = TProjectTLS_Item::Get();
    // The null test keeps a preview without a callback from matching an empty slot. The context
    // must match too, so an edit started with the same callback for another context doesn't count.
    return m_pEditCallback && Item.m_pEditValueCallback == m_pEditCallback &&
           Item.m_pEditValueContext1 == m_pEditContext;
}

void TTracePreview::ReportCU_LinkError()
{
    // Stopped before any question, so no worker runs while the message is open or the screen is
    // closing.
    StopTraceThread();
    if (m_Policy.m_LostLink == TTracePreviewPolicy::LOST_LINK_SAVE_QUESTION)
        AskAboutSaving();
    m_Interface.Deactivate(LOST_LINK_RESULT);
}

void TTracePreview::AskAboutSaving()
{
    T_SDL_RedrawLocker<T_SDL_Interface> Lock(m_Interface);
    const T_SDL_ResourceStorage& Resources = g_ProjectDeviceGlobals.m_Resources;
    const YString& Caption = Resources.GetString(STRING_ERROR_CAPTION);
    // With nothing changed there is nothing to save, so a plain notice replaces the question.
    if (m_Settings == g_ProjectDeviceGlobals.m_Settings)
    {
        ShowMessage(Caption, Resources.GetString(STRING_LINK_LOST), &m_Interface, nullptr);
        return;
    }
    if (ShowYesNoMessage(Caption, Resources.GetString(STRING_LINK_LOST_SAVE_QUESTION), &m_Interface,
                         CONTROL_YES, nullptr, nullptr) != CONTROL_YES)
        return;
    // The live settings are replaced only after a Yes, and before the save, which works on them.
    g_ProjectDeviceGlobals.m_Settings = m_Settings;
    SaveLiveSettings(&m_Interface);
}

void TTracePreview::LeaveAsking()
{
    if (m_Settings == g_ProjectDeviceGlobals.m_Settings)
    {
        StopTraceThread();
        m_Interface.Deactivate(CONTROL_CANCEL);
        return;
    }
    T_SDL_RedrawLocker<T_SDL_Interface> Lock(m_Interface);
    const T_SDL_ResourceStorage& Resources = g_ProjectDeviceGlobals.m_Resources;
    const int iAnswer = ShowYesNoCancelMessage(
        Resources.GetString(STRING_QUESTION_CAPTION), Resources.GetString(STRING_CAL_SAVE_QUESTION),
        Resources.GetString(STRING_CAL_SAVE_CANCEL), &m_Interface, CONTROL_YES, nullptr);
    // The screen stays open and the worker was not stopped yet, so the preview simply goes on.
    // That is why StopTraceThread comes only after this test.
    if (iAnswer != CONTROL_YES && iAnswer != CONTROL_NO)
        return;
    StopTraceThread();
    if (iAnswer == CONTROL_NO)
    {
        m_Interface.Deactivate(CONTROL_CANCEL);
        return;
    }
    g_ProjectDeviceGlobals.m_Settings = m_Settings;
    SaveLiveSettings(&m_Interface);
    m_Interface.Deactivate(CONTROL_YES);
}

void TTracePreview::UpdateTraceView()
{
    // Read without the lock: the worker only reads these records, and the user-interface thread,
    // their only writer, is the one running here.
    const unsigned n = m_TraceSettings.m_szNSamples;
    const unsigned R = m_szTraceViewRows;
    if (n >= R)
    {
        // Back to its full size once the samples fill it again.
        m_pTraceView->SetRect(m_TraceViewRect);
        return;
    }
    TRect<int> Rect = m_TraceViewRect;
    // With 400 rows and 256 samples the bottom edge moves up by 144.
    Rect.bottom -= static_cast<int>(R - n);
    m_pTraceView->SetRect(Rect);
    // With 256 samples, markers at 250 and 300 become 242 and 256: the second is pulled to the
    // end, and the first follows only if it would be closer than MARKER_GAP.
    if (m_szMarker2 > n)
    {
        m_szMarker2 = n;
        if (m_szMarker1 + MARKER_GAP > n)
            m_szMarker1 = n - MARKER_GAP;
    }
    const unsigned m = std::min<unsigned>(m_pTraceView->GetRows(),
                                          static_cast<unsigned>(m_pTraceView->GetTrace().GetN()));
    // Row indices end at m - 1, so a marker equal to the sample count is drawn on the last row,
    // while its text below keeps the marker's own value.
    m_pTraceView->SetGuideRow(1, std::min(m_szMarker1, m - 1));
    m_pTraceView->SetGuideRow(2, std::min(m_szMarker2, m - 1));
    m_Interface.SetControlText(CONTROL_MARKER_1, YString::Formatted("%u", m_szMarker1));
    m_Interface.SetControlText(CONTROL_MARKER_2, YString::Formatted("%u", m_szMarker2));
}

// ---------------------------------------------------------------------------
// The worker

void* TTracePreview::StaticTraceThreadProc(void* pThis)
{
    static_cast<TTracePreview*>(pThis)->TraceThreadProc();
    return nullptr;
}

// Every way out shows what it must (HandleOuterBlockException) and puts the
// thread's termination event back. The stop event is never reset here: it is
// new and clear at every start, and a reset could swallow a stop that came
// before it.
void TTracePreview::TraceThreadProc()
{
    TOuterBlockGuard Guard;
    try
    {
        TTerminateEventScope TerminateEvent(m_StopEvent);
        // Lives on the worker's stack, so its contents need no lock and are gone when the thread
        // ends; a new worker starts with empty maps and a fresh gain curve.
        TWorkerState State;
        State.m_Raw.SetNAndZeroNewData(MAX_TRACE_SAMPLES, false);
        State.m_Filtered.SetNAndZeroNewData(MAX_TRACE_SAMPLES, false);
        // The view's rows as its definition lays it out: never fewer than now.
        State.m_Output.SetNAndZeroNewData(std::max(m_szTraceViewRows, 1u), false);
        State.m_Gain.SetNAndZeroNewData(m_szTraceViewRows, false);
        // A neutral gain of 1 until Generate fills in the real curve.
        std::fill(State.m_Gain.GetDataPtr(), State.m_Gain.GetDataPtr() + State.m_Gain.GetN(), 1.0f);
        for (;;)
        {
            if (TakeRecords(State))
                RunCycle(State);
            ++m_uWorkerPasses;
            // Pause and stop check in one: a stop ends the wait at once. The exception goes to the
            // handler below, the same way out as a stop found in the middle of a cycle.
            if (WaitForSingleObject(m_StopEvent, CYCLE_WAIT_MS) == WAIT_OBJECT_0)
                throw TTerminationException(SOURCE_NAME, STOPPED_LINE);
        }
    }
    catch (...)
    {
        HandleOuterBlockException();
    }
}

bool TTracePreview::TakeRecords(TWorkerState& State)
{
    State.m_ResampSettings = TResampMap::TSettings();
    State.m_ResampSettings.m_DepthRange = TSegment<double>(1.0, 0.0);
    State.m_FiltersSettings.Reset();
    TCriticalSectionLocker Locker(m_CriticalSection);
    if (m_TraceSettings.m_iSignalPos < 0 || g_TimeGlobals.GetMSEC() < m_qwNextTraceTime)
        return false;
    State.m_TraceSettings = m_TraceSettings;
    State.m_ResampSettings = m_ResampSettings;
    State.m_FiltersSettings = m_FiltersSettings;
    State.m_TimeGainValue = m_TimeGainValue;
    // Copying and clearing under one lock means that a flag found set later in Publish can only
    // come from newer records.
    State.m_bChanged = m_bSettingsChanged;
    m_bSettingsChanged = false;
    return true;
}

void TTracePreview::RunCycle(TWorkerState& State)
{
    // Checked before the fetch, because GetTrace writes the samples straight into a buffer sized
    // for this maximum.
    YRB_CHECK(State.m_TraceSettings.m_szNSamples <= MAX_TRACE_SAMPLES);
    FetchTrace(State);
    // Stop checks between the steps keep StopTraceThread from waiting for the rest of a cycle
    // whose result is no longer wanted.
    CheckStop();
    if (m_Policy.m_bEM)
        FetchEM(State);
    CheckStop();
    Process(State);
    CheckStop();
    Publish(State);
}

// The samples arrive as 16-bit numbers at the start of the raw buffer and
// become floats in the same buffer, last first, so that none is overwritten
// before it was read.
void TTracePreview::FetchTrace(TWorkerState& State)
{
    unsigned char* pBytes = reinterpret_cast<unsigned char*>(State.m_Raw.GetDataPtr());
    short* pSamples = reinterpret_cast<short*>(pBytes);
    // SetLinkError throws, so the conversion below never runs on a failed request.
    if (!g_ProjectDeviceGlobals.m_CU_Link.GetTrace(State.m_TraceSettings, pSamples))
        SetLinkError();
    CheckStop();
    const unsigned n = State.m_TraceSettings.m_szNSamples;
    short Lowest = 0, Highest = 0;
    for (unsigned i = n; i-- > 0;)
    {
        short Sample;
        // Sample 3 is read from bytes 6-7 and written to bytes 12-15, which leaves samples 0 to 2
        // in bytes 0-5 untouched. memcpy moves the values because the same bytes are used as two
        // different types.
        memcpy(&Sample, pBytes + i * sizeof(short), sizeof(short));
        // The first sample visited sets both extremes, so the initial zeros don't count: a trace
        // between 500 and 900 has a span of 400, not 900.
        Lowest = i + 1 == n ? Sample : std::min(Lowest, Sample);
        Highest = i + 1 == n ? Sample : std::max(Highest, Sample);
        const float fValue = Sample * SAMPLE_FACTOR;
        memcpy(pBytes + i * sizeof(float), &fValue, sizeof(float));
    }
    // The difference is computed as int, so even the full 16-bit range, 65535, doesn't overflow.
    State.m_bStrongSignal = Highest - Lowest >= STRONG_SIGNAL_SPAN;
}

void TTracePreview::FetchEM(TWorkerState& State)
{
    T_CU_Link& Link = g_ProjectDeviceGlobals.m_CU_Link;
    bool bPresent = false;
    // Presence is asked again in each cycle, and EnableEM is told the answer either way. If the
    // first request fails, the second isn't sent.
    if (!Link.CheckEM_Presence(bPresent) || !Link.EnableEM(bPresent))
        SetLinkError();
    State.m_bEM_Present = bPresent;
    // Old values may remain in m_EM_Data; Publish copies them only when presence is set.
    if (!bPresent)
        return;
    short Values[EM_CHANNELS];
    if (!Link.GetEM_Data(Values))
        SetLinkError();
    for (unsigned i = 0; i < EM_CHANNELS; ++i)
        State.m_EM_Data[i] = Values[i] * SAMPLE_FACTOR;
}

void TTracePreview::Process(TWorkerState& State)
{
    const TFiltersSettings& Filters = State.m_FiltersSettings;
    const unsigned n = State.m_TraceSettings.m_szNSamples;
    if (m_Policy.m_bFIR)
        DC_FIR_FilterTraceData(State.m_Raw.GetDataPtr(), State.m_Filtered.GetDataPtr(), n,
                               Filters.m_bUseFIR, Filters.m_szFIR_High, Filters.m_szFIR_Low);
    else
        DC_FIR_FilterTraceData(State.m_Raw.GetDataPtr(), State.m_Filtered.GetDataPtr(), n, false, 0,
                               0);
    if (State.m_bChanged && m_Policy.m_Map == TTracePreviewPolicy::MAP_WORKER)
    {
        State.m_Map.AllocateDepthScale(State.m_ResampSettings, false);
        State.m_ZeroRow = State.m_Map.m_ZeroIndex;
    }
    // The curve is generated over m_ResampMap, the fixed map, so OUTPUT_GAINED has to be paired
    // with MAP_FIXED, as the filter settings policy does.
    if (State.m_bChanged && m_Policy.m_Output == TTracePreviewPolicy::OUTPUT_GAINED)
        State.m_Gain.Generate(m_ResampMap,
                              State.m_TraceSettings.m_szFreqStep * GetCU_SysCal(m_ProjectType),
                              Filters.m_iTG_MaxLinCoef, Filters.m_iTG_MaxExpCoef,
                              Filters.m_iTG_StartPoint, State.m_TimeGainValue);
    const TResampMap& Map =
        m_Policy.m_Map == TTracePreviewPolicy::MAP_FIXED ? m_ResampMap : State.m_Map;
    float* pOut = State.m_Output.SetN(std::max(Map.GetNOut(), 1u), false);
    if (m_Policy.m_Output == TTracePreviewPolicy::OUTPUT_RAW)
    {
        const unsigned uOut = Map.GetNOut();
        // Zeros first, then the samples over them: 300 samples on 400 rows leave 100 zeros at the
        // end, and of 600 samples only the first 400 are kept.
        std::fill(pOut, pOut + uOut, 0.0f);
        std::copy(State.m_Filtered.GetDataPtr(), State.m_Filtered.GetDataPtr() + std::min(n, uOut),
                  pOut);
        return;
    }
    Map.ResampleData(State.m_Filtered.GetDataPtr(), pOut);
    if (m_Policy.m_Output != TTracePreviewPolicy::OUTPUT_GAINED)
        return;
    // Bounded by both lengths, since the map and the gain curve are sized separately.
    for (unsigned i = 0; i < Map.GetNOut() && i < State.m_Gain.GetN(); ++i)
        pOut[i] = ClipGainedSample(pOut[i] * State.m_Gain[i]);
}

// A result made with records older than the current ones is dropped, and
// the due time stays, so that the next trace follows at once.
void TTracePreview::Publish(const TWorkerState& State)
{
    TCriticalSectionLocker Locker(m_CriticalSection);
    // Leaves m_qwNextTraceTime as UpdateTraceSettings set it, and the flag still set, so the next
    // cycle rebuilds the map for the new records.
    if (m_bSettingsChanged)
        return;
    const TResampMap& Map =
        m_Policy.m_Map == TTracePreviewPolicy::MAP_FIXED ? m_ResampMap : State.m_Map;
    const unsigned uOut = Map.GetNOut();
    if (m_Policy.m_Output == TTracePreviewPolicy::OUTPUT_RAW)
        std::copy(State.m_Output.GetDataPtr(), State.m_Output.GetDataPtr() + uOut,
                  m_TraceData.GetDataPtr());
    else
    {
        m_TraceData.SetN(uOut, false);
        std::copy(State.m_Output.GetDataPtr(), State.m_Output.GetDataPtr() + uOut,
                  m_TraceData.GetDataPtr());
    }
    // Under MAP_FIXED the zero row comes from BuildFixedMap, and the worker's own value, still 0,
    // must not overwrite it.
    if (m_Policy.m_Map == TTracePreviewPolicy::MAP_WORKER)
        m_ZeroRow = State.m_ZeroRow;
    m_bEM_Present = State.m_bEM_Present;
    if (m_bEM_Present)
        std::copy(State.m_EM_Data, State.m_EM_Data + EM_CHANNELS, m_EM_Data);
    m_bStrongSignal = State.m_bStrongSignal;
    m_bNewData = true;
    // Counted from the last due time, not from now: with a period of 100 ms, a trace due at 1000
    // and published at 1030 makes the next one due at 1100. A worker that fell behind fetches
    // without a pause in due time until it has caught up.
    m_qwNextTraceTime += m_szTracePeriod;
}

// The trace under way is dropped and the worker ends without a word.
void TTracePreview::SetLinkError()
{
    {
        TCriticalSectionLocker Locker(m_CriticalSection);
        // Stays set after the worker has ended, so that the idle pass can find it; Start clears
        // it.
        m_bCU_LinkError = true;
    }
    throw TTerminationException(SOURCE_NAME, STOPPED_LINE);
}

void TTracePreview::CheckStop()
{
    // A timeout of zero only polls the event and doesn't delay the cycle.
    if (WaitForSingleObject(m_StopEvent, 0) == WAIT_OBJECT_0)
        throw TTerminationException(SOURCE_NAME, STOPPED_LINE);
}
