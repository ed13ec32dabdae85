#ifndef YRB_APP_MEASURING_SCREEN_H
#define YRB_APP_MEASURING_SCREEN_H

// The recording machinery and the view pipeline that every measuring screen
// shares.
//
// TMeasuringScreen runs one measurement thread per recording run: the thread
// blocks in T_CU_Link::Measure, whose element callback writes every trace into
// m_Project and puts a filtered, resampled copy into the trace ring; the
// user-interface side follows the run in its idle handler (FollowRun) and
// reports failures. The 2D, CS and migration screens use it as it is, with
// the few differences of TMeasScreenTraits; the 3D screen overrides the
// settings, the callback and the trace storage. Its view pipeline (set-up,
// plain loader callback, display-filter sliders with their delayed
// previews, rulers, labels) serves the screens with a measurement view; the
// CS screen derives from it directly.
//
// Threads and locks: m_Lock (recursive) guards what the thread and the
// user-interface side share: the project's files and trace count, the trace
// numbers, the ring's indices and slots, m_CurPos, the error flags with the
// project error's failure, and the copy of the view's position
// (m_ViewCopy). The thread never reads the view itself, and the trace it
// copies off the link is its own (m_MeasTrace): the view's loader reads
// stored traces into m_RawTrace meanwhile.
// m_bDataChanged is an interlocked flag. m_Lock is taken before
// g_InterlockedCS and before the event layer's mutex; the idle handler joins
// the thread under m_Lock only after the thread signalled m_FinishedEvent,
// after which the thread takes no lock.

#include "YRB_SDL/sdl_image.h"
#include "YRB_SDL/sdl_interface.h"
#include "YRB_YTL/array.h"
#include "YRB_YTL/basic_bitypes.h"
#include "YRB_YTL/critical_section.h"
#include "YRB_YTL/event.h"
#include "YRB_YTL/ystring.h"
#include "YRB_YTL/ystrings.h"
#include "app/cu_link.h"
#include "app/filters.h"
#include "app/project.h"
#include "app/resource_uses.h"

#include <cstdint>
#include <functional>

class TButtonSDL_Control;
class TMeasViewSDL_Control;
class TMessageSDL_Control;
class T_SDL_Control;

// The sample count of the project's antenna at the project's depth range.
unsigned ProjectSamples(const TProject& Project);
// DC removal and the band filter of the project's filter settings, over one
// trace of the project's sample count.
void FilterTrace(const TProject& Project, const float* pIn, float* pOut);

// Controls the machinery addresses on every measuring screen.
const unsigned CONTROL_MEAS_EXIT = 2;
const unsigned CONTROL_START_STOP = 73;
const unsigned CONTROL_MEAS_MESSAGE = 102;
const unsigned CONTROL_MEAS_VIEW = 108;
const unsigned CONTROL_DELMEAN = 59;
const unsigned CONTROL_CONTRAST = 60;
const unsigned CONTROL_TIME_GAIN = 61;
const unsigned CONTROL_MIGRATION = 164;
const unsigned CONTROL_MIGRATION_VELOCITY = 165;
const unsigned CONTROL_NEW_PROFILE = 198;
const unsigned CONTROL_MARKER = 223;
// The labels the 2D and the migration screen share.
const unsigned CONTROL_ANTENNA_LABEL = 38;
const unsigned CONTROL_MATERIAL_LABEL = 40;
const unsigned CONTROL_ACQ_MODE_LABEL = 46;
const unsigned CONTROL_FREE_SPACE_LABEL = 65;

// Screen timers: the free-space label while no run records, the data-file
// flush while one does.
const unsigned FREE_SPACE_TIMER_ID = 1;
const unsigned SYNC_GPR_DATA_TIMER_ID = 2;
const unsigned SYNC_GPR_DATA_PERIOD_MS = 2000;

// The trace ring's float per sample: 32769 x 2^-30, just under 1/32767.
const float SAMPLE_TO_FLOAT = 1.0f / 32767.0f;
// No antenna records more samples a trace (the configuration's limit).
const unsigned MAX_TRACE_SAMPLES = 2048;

// GetMSEC of a delayed preview that is not due.
const uint64_t NO_DEADLINE = UINT64_MAX;
// Now plus a resource value of milliseconds.
uint64_t DeadlineAfter(unsigned uValueID);

// The view's gain for a contrast value: 0.3 x 1.11^contrast.
double ContrastGain(int iContrast);
// The background slider runs from DELMEAN_SLIDER_OFF (background removal off)
// to 80 (the narrowest window, 3 traces); slider value and window add up to
// 83. DELMEAN_SLIDER_OFF and 0 mean off.
const int DELMEAN_SLIDER_OFF = 2;
const TSegment<double> DELMEAN_SLIDER_RANGE(DELMEAN_SLIDER_OFF, 80);
int DelmeanFromSlider(int iSlider);
// 0 (off) for 0, else the slider value of the window kept within 3 to 80.
int SliderFromDelmean(int iDelmean);
// The display-filter sliders the 2D and the 3D screens share: ranges and
// steps (big, small); the background slider's picture starts at the
// narrowest window.
const TSegment<double> CONTRAST_RANGE(0, 80);
const TSegment<double> DELMEAN_PICTURE_RANGE(3, 80);
const TSteps<double> FILTER_STEPS = {10, 2};
// The velocity slider: its steps (big, small) and the material whose range
// it spans, whose name is compared without regard to letter case.
const TSteps<unsigned> VELOCITY_STEPS = {10, 1};
const char* const USER_DEFINED_MATERIAL = "User-defined";

// The whole number of CU ticks (time mode, 1/1024 s) or wheel pulses (wheel
// mode) between two traces of a project, at least 1. The wheel interval uses
// the point interval of LengthType's length unit (PT_2D or PT_ZEP).
unsigned GetMeasInterval(const TProject::TSettings& Settings, TProjectType LengthType);

// A marker: a filled green circle half-way down the air gap of the view,
// drawn straight onto the display. The 2D and the CS screen differ only in
// size.
struct TMarkerStyle
{
    int m_iRadius;
    // The centre lies at least this far below the data area's top.
    int m_iMinDepth;
    // The display is updated this far around the centre.
    int m_iUpdateHalf;
};
const TMarkerStyle MARKER_STYLE_2D = {5, 7, 7};
const TMarkerStyle MARKER_STYLE_CS = {3, 5, 5};

// Draws the marker of trace lTrace on the view, clipped to its data area;
// iZeroRow is the resampling map's row of the ground surface. A surface that
// cannot be locked fails with "Error locking SDL surface.".
void DrawMeasViewMarker(const TMeasViewSDL_Control& View, int iZeroRow, long lTrace,
                        const TMarkerStyle& Style);

// The start/stop button of the screen (a verification error when control 73
// is no button), and its text and images: normal, pushed and disabled from
// the first image on.
TButtonSDL_Control* StartStopButton(T_SDL_Interface& Interface);
void SetStartStopLook(TButtonSDL_Control& Button, unsigned uText, unsigned uFirstImage);

// A settings screen's result other than 1 ends the screen that opened it
// before a project: 6 passes on, anything else is a cancel (2).
int LeftSettingsResult(int iResult);

// Replaces the last number in the control's text (a run of '0'-'9', '+', '-',
// '.') by Text; a text without one is a verification error.
void UpdateButtonText(T_SDL_Control* pControl, const YString& Text);

// Takes every pending SDL event off the queue and puts back only the first
// push-key press (key symbol 13) and, directly after it, its release.
void ClearKnobEventQueue();

// Where a recording screen differs from the 2D screen's machinery.
struct TMeasScreenTraits
{
    // The signal position's project type and the length unit of the wheel
    // interval, the distance ruler and the labels: PT_2D, or PT_ZEP for the
    // CS screen.
    TProjectType m_LengthType = PT_2D;
    // The CU waits for hand-grip button 1 at the start when the project's
    // RemoteControl is on (CS screen); otherwise no button is waited for.
    bool m_bHandGripStart = false;
    // A stored trace writes the current GPS fix (not the migration screen).
    bool m_bSetGPSPosition = true;
    // The redraw callback draws the project's markers in this style; the
    // migration screen draws its overlay instead (DrawOverlay).
    TMarkerStyle m_MarkerStyle = MARKER_STYLE_2D;
    // What the lost-traces report says of a loss before the run's first
    // trace, and of one that may have taken traces or none.
    unsigned m_uLostAtStartText = STRING_TRACES_LOST_AT_START;
    unsigned m_uMayBeLostAtStartText = STRING_TRACES_MAY_BE_LOST_AT_START;
};

// The recording machinery of a measuring screen. The derived screen sets up
// m_Interface, opens m_Project, points m_pMeasView at its view (or leaves it
// null, as the 3D screen does), sizes the trace buffers and the resampling
// map, then starts runs with StartMeasThread and follows them with FollowRun
// in its OnIdle.
class TMeasuringScreen : public T_SDL_InterfaceEventSink
{
public:
    explicit TMeasuringScreen(const TMeasScreenTraits& Traits);
    // Aborts and joins a running thread before any member goes. A derived
    // screen's destructor ends the thread first as well (StopMeasThread, or
    // EndLeftRecording for a recording screen): the thread calls the
    // screen's virtual operations and reaches its members.
    ~TMeasuringScreen() override;

    TMeasuringScreen(const TMeasuringScreen&) = delete;
    TMeasuringScreen& operator=(const TMeasuringScreen&) = delete;

    // Aborts and joins a previous thread, resets the three events and starts
    // a new one.
    void StartMeasThread();
    // Aborts and joins the thread, if any.
    void StopMeasThread();
    bool HasMeasThread() const { return m_hMeasThread != nullptr; }
    // A graceful stop was asked for.
    bool IsStopRequested() const;
    // Asks the thread for a graceful stop, waits up to 100 ms for it and
    // runs OnIdle once.
    void RequestStop();
    // The marker button: a marker at the current position, read under the
    // lock, in the project and on the view.
    void SetMarkerAtCurrentPosition();

    // After a run, finished or failed: the traces the link lost in it, if
    // any, named in a box under the error caption and printed on standard
    // output; so also a loss before its first trace and one after its last
    // that no position counted.
    void ReportLostTraces();

    // Each shows its text under the error caption and closes the screen with
    // 6; the link's report shows the text of an exception that ended the
    // thread instead, when one did. The link and the screenshot report save
    // the open project's headers (a failure shown first); the screenshot
    // report first ends a run that records as its stop ends it, and tells
    // what the run lost. The project and the screenshot
    // report show the failure the calling thread's error text holds under
    // their text as a failure to write a file (ShowFileError), and clear it.
    // The project and the screenshot report of a run whose project error is
    // set (a write of the thread, a load of the view) report the run's
    // failure (ReportRunFailure) first; the run has ended. The link and the
    // project report tell a run's lost traces (ReportLostTraces) once its
    // headers are saved, ahead of their own box.
    void ReportCU_LinkError();
    virtual void ReportProjectError();
    void ReportScreenshotError();
    // The same for a failure to read or write the project's files, under
    // the resource string uText.
    void ReportFileError(unsigned uText);

    // The edit-value callback a screen installs for its own value editors
    // (context 1 the screen); it forwards to EditFilterValue. Its presence
    // in the calling thread's item tells the idle handler that one of the
    // screen's editors is open.
    static void StaticEditFilterValueCallback(double dValue, void* pScreen, void* pContext2);
    bool IsOwnEditorOpen() const;

    // The view's redraw callback: the markers (or the derived screen's
    // overlay) after the view drew its data.
    static bool StaticRedrawCallback(void* pScreen);
    bool RedrawCallback();

    // The element callback and the storage of one trace, on the measurement
    // thread; public so that tests can feed batches without a CU.
    static bool StaticMeasCallback(T_CU_Link::TMeasElemEnum& Enum, long lInterval, void* pScreen);
    virtual bool MeasCallback(T_CU_Link::TMeasElemEnum& Enum, long lInterval);
    // The samples are the thread's copy in m_MeasTrace; pEM is null without
    // an EM channel.
    virtual bool ProcessTrace(long lTrace, long lInterval, int16_t* pSamples, const int16_t* pEM);

    // The measurement settings of the project (the thread fills them once
    // per run).
    virtual void FillMeasSettings(T_CU_Link::TMeasSettings& Settings) const;

    // Takes the data-changed flag (interlocked).
    bool TakeDataChanged();
    void RaiseDataChanged();

    // Copies the view's offset, total and data width for the thread; call
    // on the user-interface thread whenever the view moves.
    void UpdateViewCopy();

    // The view pipeline of the screens that show their runs in m_pMeasView.
    // The view's set-up for the open project: EM strip, depth scale, trace
    // buffers, empty ring, rulers, callbacks, filters and palette.
    void SetupView();
    // The loader callback of the view. The plain loader puts the missing
    // traces, widened to a window of the ring's size in the direction of
    // travel, one by one through the filters into the ring.
    static bool StaticLoaderCallback(TSegment<unsigned> Range, unsigned uRows, bool bWithEM,
                                     int iDirection, void* pScreen);
    virtual bool LoaderCallback(TSegment<unsigned> Range, unsigned uRows, bool bWithEM,
                                int iDirection);
    // Regenerates the view's gain curve when TimeGainValue changed.
    bool UpdateTimeGainFilter();
    // The slider preview once its deadline has passed (or at once when
    // forced), while one of the screen's editors is open.
    void UpdateDelayedMeasViewFilters(bool bForce);
    // The view's data width and the rows of a trace.
    unsigned GetDataWidth() const;
    unsigned GetDataRows() const;
    // Control 40: the material and the velocity.
    void UpdateMaterialLabel();
    // Control 46: the acquisition mode with its interval.
    void UpdateAcqModeLabel();
    // The four labels every measuring screen shows: free space, material,
    // antenna and acquisition mode.
    void UpdateLabels();

    // A push on one of the screen's sliders runs its edit (EditSlider) and
    // answers false when a run failed meanwhile: the failure was reported
    // and the screen is closing. Other controls answer true.
    bool OnPush(T_SDL_Control* pControl) override;
    // The three display-filter sliders (background, contrast, time gain):
    // their pictures for the project's values, an edit of one of them with
    // its live preview, the value of a preview step (false: not a filter
    // slider), and the background window and gain into the view.
    void PrepareFilterSliders();
    void EditFilterSlider(T_SDL_Control* pControl);
    bool EditFilterSliderValue(unsigned uID, double dValue);
    void ShowFilterValues();

    T_SDL_Image m_DelmeanImage;
    T_SDL_Image m_ContrastImage;
    T_SDL_Image m_TimeGainImage;
    uint64_t m_FiltersDeadline = NO_DEADLINE;
    int m_LastTimeGainValue = -1;
    // The velocity (metres per microsecond) m_ResampMap was built for.
    double m_dMapVelocity = 0;

    T_SDL_Interface m_Interface;
    TMeasScreenTraits m_Traits;
    TProject m_Project;
    TResampMap m_ResampMap;
    TMeasViewSDL_Control* m_pMeasView = nullptr;
    TEvent m_StopEvent;
    TEvent m_AbortEvent;
    void* m_hMeasThread = nullptr;
    bool m_bFinished = false;
    long m_FirstTraceNumber = 0;
    long m_LastTraceNumber = 0;
    int16_t m_LastEM[TProject::EM_VALUES] = {};
    TCriticalSection m_Lock{true};
    uint32_t m_CurPos = 0;
    bool m_bProjectError = false;
    bool m_bLinkError = false;
    // One trace widened to floats for the filters, under m_Lock: a stored
    // one the loader read back, or the one being stored.
    TArray<float, true> m_RawTrace;
    TArray<float, true> m_FilteredTrace;
    // The trace element the measurement thread copied off the link, until
    // it is stored.
    int16_t m_MeasTrace[MAX_TRACE_SAMPLES] = {};
    long volatile m_bDataChanged = 0;
    TEvent m_FinishedEvent;
    // The text of the exception that ended the thread, which raised the
    // link-error flag for it; empty when none did. Read once the thread was
    // joined.
    YString m_ThreadFailure;
    // The failure that set the project error, kept by the thread it
    // happened on; under m_Lock.
    YString m_ProjectFailure;
    int m_WheelSign = -1;
    // The number of the trace element waiting for its EM block.
    long m_PendingTraceNumber = 0;
    // What the link lost in the last run, as its thread found it when the
    // run ended; under m_Lock.
    T_CU_Link::TLosses m_Losses;
    // What the thread knows of the view, written under m_Lock.
    struct TViewCopy
    {
        unsigned m_uOffset = 0;
        unsigned m_uTotal = UINT32_MAX;
        unsigned m_uDataWidth = 0;
    } m_ViewCopy;

protected:
    // The result of FollowRun.
    enum TRunFollow : int
    {
        // An error was reported (the screen closes) or left for the screen's
        // own loop (an editor of the screen was open): return at once.
        RF_ERROR,
        RF_RUNNING,
        // The thread was joined in this pass; the screen finalises the run.
        RF_FINISHED
    };

    // The part of every recording screen's idle handler after its delayed
    // updates: errors (also those of a view load while no run records), new
    // traces into the view, the end of a run. bRedrawNew is the view's
    // new-traces flag.
    TRunFollow FollowRun(bool bRedrawNew);
    // The first error flag set, handled; false when none is set. Called with
    // m_Lock held by Locker, which it releases before reporting.
    bool HandleRunError(TCriticalSectionLocker& Locker);
    // The run's new traces shown: here into the view, which follows the
    // cursor; false when a load failed.
    virtual bool ShowNewTraces(bool bRedrawNew);
    // A closing screen, or one whose run failed, takes no click: the
    // failure is reported, and nothing may start on its project.
    bool TakesClicks();

    // Hooks of the derived screens.
    // The live preview of the focused slider: here the display-filter
    // sliders'.
    virtual void EditFilterValue(double dValue);
    // Edits the slider pControl is; false for a control that is none of the
    // screen's sliders. Here the display-filter sliders.
    virtual bool EditSlider(T_SDL_Control* pControl);
    // The focused control's ID; UINT_MAX without a focus.
    unsigned FocusedID() const;
    // The general settings of a new recording of the screen's length type
    // (2D or CS project) run over this screen; the settings screen's result.
    virtual int RunGeneralSettings();
    // After the view drew its data: the project's markers within the view.
    virtual void DrawOverlay();
    void DrawMarker(long lTrace);
    // A new slot would not overwrite a trace the view shows.
    bool MayTakeRingSlot() const;
    // Control 38: the antenna and the depth its last sample stands for.
    virtual void UpdateAntennaLabel();
    // Control 65: the free share of the project disk.
    virtual void UpdateMemoryLabel();
    void UpdateDepthRuler();
    void BuildResampMap();
    void SetupXRuler();
    void RerenderAll();
    bool LoadTraceFloats(unsigned uTrace, int16_t* pEM);
    // After a finished run: the whole run in the view, no cursor, scrolled to
    // its end; a run wider than the view takes the focus for scrolling.
    void ShowFinishedRun();
    // False when the ring holds the range already; otherwise the range
    // widened to the ring's size in the direction of travel.
    bool WidenLoadRange(TSegment<unsigned>& Range, int iDirection) const;
    // Trace t from the project through the filters into its ring slot.
    bool LoadTraceIntoRing(unsigned uTrace, bool bWithEM);
    // Before the link and the screenshot reports: the thread stopped, the open
    // project's headers saved.
    virtual void SaveHeadersIfOpen();
    // Before the project report of a failed run: the headers of what it
    // stored written, each failure left in the calling thread's error text.
    // Here nothing.
    virtual void SaveRunHeaders();
    // Under m_Lock: the project error set, and the failure the calling
    // thread's error text holds kept for the report, which the user-interface
    // thread shows.
    void SetProjectError();
    // A trace element into m_MeasTrace, or the EM block that completes it,
    // and the trace stored (ProcessTrace) once it is whole; false ends the
    // run. bPending: a trace waits for its EM block.
    bool StoreTraceElement(T_CU_Link::TMeasElemEnum& Enum, long lInterval, bool& bPending);
    // Sets the abort event and joins the thread, if any; the handle is null
    // afterwards.
    void AbortAndJoin(void*& hThread);
    // Under m_Lock: a zero trace stored for each trace number an interval
    // apart between the last trace and lTrace, the EM values of the last
    // trace with them, until the project holds uMaxCount traces; uMissing
    // counts them. False when a write failed (the project error set).
    bool FillMissedTraces(long lTrace, long lInterval, unsigned uMaxCount, unsigned& uMissing);
    // Every file of the open project off the disk, none of them held open.
    // The calling thread's error text, the failure that removes them, stays.
    void RemoveProject();
    // For the destructor of a screen left while it records, as a quit
    // request leaves it while its exception unwinds: the run ends as its
    // stop ends it, the thread asked to stop and joined once it has handed
    // on what the CU still sent (given up once the last stop has waited as
    // long as a lost CU is waited for), then Finish (the stop's own end,
    // without a box). Nothing throws: a failure is printed, and the calling
    // thread's error text, the unwinding exception's, is kept. Nothing
    // without a thread.
    void EndLeftRecording(const std::function<bool()>& Finish);

private:
    // A running thread asked to stop and joined once its run ended as its
    // stop ends it (given up once the last stop has waited as long as a
    // lost CU is waited for).
    void StopRunAndJoin();
    // Until the thread of a left recording signalled its end.
    void AwaitLeftRun();
    static void* StaticMeasThreadProc(void* pScreen);
    void MeasThreadProc();
    void MeasThreadFailed();
    void TakeLostTraces(const T_CU_Link& Link);
    YString LostTracesText(const T_CU_Link::TLosses& Losses) const;
    bool TraceStored(long lInterval, const int16_t* pEM);
    void SetTimePosition(long lPosition, long lInterval);
    void SetWheelPosition(long lPosition, long lInterval);
    void AddMissingToRing(unsigned uMissing);
    void AddTraceToRing(const int16_t* pEM);
    void HandleErrorFlag(bool bProjectError);
    void Report(const char* pszText);
    // With the project error set: the run's failure into Failure, which is
    // empty; false without it.
    bool TakeRunFailure(YString& Failure);
    // With the project error set: the headers of what the run stored saved
    // (SaveRunHeaders), the traces it lost told, then its failure with the
    // failures of its headers under it, in one box; false, and nothing
    // shown, without it. The headers come before any box: a quit while one
    // is up unwinds the screen past everything after it.
    bool ReportRunFailure();
};

#endif
