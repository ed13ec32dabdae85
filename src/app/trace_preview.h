#ifndef YRB_APP_TRACE_PREVIEW_H
#define YRB_APP_TRACE_PREVIEW_H

// The live trace of the settings screens: while the user edits, a worker
// thread fetches single traces from the CU with the settings being edited, at
// most "MaxTracesPerSecond" a second, and processes them; the screen's idle
// pass puts the newest one into its trace view. The general settings, filter
// settings and system calibration screens each own one preview and differ
// only in its policy (GetTracePreviewPolicy); the screen says when it starts,
// stops and refreshes it.
//
// Locks: m_CriticalSection guards the request records and everything the
// worker publishes. The worker holds it only to take the records, to publish
// and to flag a lost link, never across a CU request; the user-interface
// thread holds it while it rebuilds the records and while it displays. It
// comes before the CU link's state lock, and StopTraceThread is never called
// with it held.

#include "YRB_SDL/sdl_interface.h"
#include "YRB_YTL/array.h"
#include "YRB_YTL/basic_bitypes.h"
#include "YRB_YTL/critical_section.h"
#include "YRB_YTL/event.h"
#include "app/comdefs.h"
#include "app/cu_link.h"
#include "app/filters.h"
#include "app/project_tls_item.h"
#include "app/settings.h"

#include <atomic>

class TMessageSDL_Control;
class TTraceViewSDL_Control;

enum TTracePreviewKind : int
{
    TPK_GENERAL_SETTINGS,
    TPK_FILTERS_SETTINGS,
    TPK_SYSTEM_CALIBRATION
};

// How the three previewing screens differ.
struct TTracePreviewPolicy
{
    enum TMap : int
    {
        // The worker's own, rebuilt whenever the records change.
        MAP_WORKER,
        // m_ResampMap, built once when the screen activates.
        MAP_FIXED
    };
    enum TOutput : int
    {
        OUTPUT_RESAMPLED,
        // Resampled, times the gain curve, clipped to +-1.
        OUTPUT_GAINED,
        // The first samples as they are, zeros after them.
        OUTPUT_RAW
    };
    enum TLostLink : int
    {
        // The save question (unchanged settings: a notice), then 6.
        LOST_LINK_SAVE_QUESTION,
        // A running edit of the screen ends first, then 6 without a word.
        LOST_LINK_END_EDIT
    };

    unsigned m_uInterfaceID;
    // Control 101 stands in for the view while no air signal is known for
    // the antenna, and the display pauses while message control 102 shows.
    bool m_bAirSignalControls;
    // A raw trace spanning 701 counts or more is normalised, a weaker one
    // not; otherwise every trace is.
    bool m_bSignalStrength;
    bool m_bEM;
    // The band filter of the depth range; otherwise DC removal only.
    bool m_bFIR;
    TMap m_Map;
    TOutput m_Output;
    // End depth, depth span and separation on the ruler; otherwise end depth 0.
    bool m_bDepthRuler;
    TLostLink m_LostLink;
};

const TTracePreviewPolicy& GetTracePreviewPolicy(TTracePreviewKind Kind);

// A gained sample within +-1, where a value beyond a bound by less than
// 0.0001 stays as it is.
float ClipGainedSample(float fValue);

class TTracePreview
{
public:
    // Reads the rate from the screen's definition and takes the controls the
    // policy names from the interface, which is set up from it already. The
    // settings (the screen's working copy) and the interface outlive the
    // preview.
    TTracePreview(TTracePreviewKind Kind, T_SDL_Interface& Interface,
                  const T_SDL_InterfaceDefinition& Definition, const TSettings& Settings,
                  TProjectType ProjectType);
    // Stops a worker that still runs; whatever that throws is swallowed.
    ~TTracePreview();

    TTracePreview(const TTracePreview&) = delete;
    TTracePreview& operator=(const TTracePreview&) = delete;

    // The worker with fresh records and the link error cleared.
    void Start();
    // Only a new stop event and a new worker, the records as they are.
    void StartWorker();
    void StopTraceThread();
    // The records anew from the settings: a trace is due at once, and what
    // the worker has under way is dropped.
    void UpdateTraceSettings();
    // Stops requests until the next UpdateTraceSettings, for a screen action
    // that needs the CU to itself.
    void SuspendRequests();

    // The screen's idle pass: shows a new trace, or ends the screen after a
    // lost link as the policy says.
    void OnIdle();
    // Stops the worker, asks or tells as the policy says and ends the screen
    // with 6.
    void ReportCU_LinkError();
    bool HasCU_LinkError();
    // Leaving by the screen's back button: unchanged settings end the screen
    // with 2 at once; changed ones ask whether to save them first, where Yes
    // makes the live settings the screen's copy, saves them and ends with 3,
    // No ends with 2 and the third button keeps the screen.
    void LeaveAsking();

    // The depth of the end of the trace, in the depth unit of the settings.
    double GetEndDepth() const;

    // The fixed map from the settings' depth scale; the zero row becomes its
    // zero index.
    void BuildFixedMap();

    // The calibration screen's view: with fewer samples than rows it shrinks
    // to the samples and keeps both markers on them (controls 191 and 193
    // show them).
    void UpdateTraceView();

    // The screen's edit-value callback and its first context: while they are
    // installed, an edit of the screen runs.
    TProjectTLS_Item::TEditValueCallback m_pEditCallback = nullptr;
    void* m_pEditContext = nullptr;

    const TTracePreviewPolicy& m_Policy;
    T_SDL_Interface& m_Interface;
    const TSettings& m_Settings;
    TProjectType m_ProjectType;
    TTraceViewSDL_Control* m_pTraceView = nullptr;
    TMessageSDL_Control* m_pMessage = nullptr;
    T_SDL_Control* m_pNoAirSignalLabel = nullptr;
    // The least time between two traces, ms.
    unsigned m_szTracePeriod = 0;
    TEvent m_StopEvent;
    void* m_hTraceThread = nullptr;
    // The worker's passes, whether or not they asked for a trace: what did
    // not happen after a few more passes does not happen at all.
    std::atomic<unsigned> m_uWorkerPasses{0};
    TCriticalSection m_CriticalSection{true};

    // Request records, written by the user-interface thread.
    T_CU_Link::TTraceSettings m_TraceSettings = {};
    TResampMap::TSettings m_ResampSettings;
    TFiltersSettings m_FiltersSettings;
    int m_TimeGainValue = 0;
    bool m_bSettingsChanged = false;
    QWORD m_qwNextTraceTime = 0;

    // Published by the worker.
    TArray<float, true> m_TraceData;
    int m_ZeroRow = 0;
    bool m_bEM_Present = false;
    float m_EM_Data[EM_CHANNELS] = {};
    bool m_bStrongSignal = true;
    bool m_bNewData = false;
    bool m_bCU_LinkError = false;

    // MAP_FIXED only; read by the worker, never changed while one runs.
    TResampMap m_ResampMap;

    // The calibration screen's view as its definition lays it out, and its
    // two markers (sample indices).
    TRect<int> m_TraceViewRect;
    unsigned m_szTraceViewRows = 0;
    unsigned m_szMarker1 = 0;
    unsigned m_szMarker2 = 0;

private:
    struct TWorkerState;

    static void* StaticTraceThreadProc(void* pThis);
    void TraceThreadProc();
    // False when nothing is due; otherwise the records copied.
    bool TakeRecords(TWorkerState& State);
    void RunCycle(TWorkerState& State);
    void FetchTrace(TWorkerState& State);
    void FetchEM(TWorkerState& State);
    void Process(TWorkerState& State);
    void Publish(const TWorkerState& State);
    void SetLinkError();
    void CheckStop();

    void Display();
    void SetDepthRuler();
    void ShowAirSignalState();
    bool EditRuns() const;
    void AskAboutSaving();
    unsigned Rows() const;
    TResampMap::TSettings DepthScale(double dSysCal) const;
};

#endif
