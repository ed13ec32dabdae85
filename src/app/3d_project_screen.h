#ifndef YRB_APP_3D_PROJECT_SCREEN_H
#define YRB_APP_3D_PROJECT_SCREEN_H

// The screen that records a 3D grid: a rectangle of X by Y crossed by lines
// at the line spacing s, first the lines parallel to Y (stage 2, one every s
// along X), then those parallel to X (stage 3). The operator pushes the
// antenna along one line at a time; the CU triggers a trace every whole
// number of wheel pulses and each trace goes into the record of the line's
// row that the distance walked has reached. The grid view shows the stage,
// the line and its recorded length.
//
// Set-up: the general settings for a 3D grid (again until the wheel suits
// the grid), the grid settings, the project; stage 1 waits for the start of
// the grid, which writes the headers and the pre-sized cell files. A line
// stopped with at least 97 % of its points is accepted, the rest filled with
// copies of its last trace; a shorter one is refused and stays open. Lines
// are complete in order up to the first open line; measuring an earlier line
// again makes it the first open line. Between lines a poller reads the
// antenna handle's buttons: button 1 held moves to the next complete line,
// a press of button 2 starts the current one. The remote control of the
// hand grip is paused from the start of the grid on, until the grid is
// evaluated or the screen ends.
//
// Results: 1 after the exit (the project removed), 2 when a settings screen
// was left, 6 after a reported error or a settings screen that returned 6.
// The complete grid is evaluated over this screen (the project kept): the
// evaluation's request for the next grid starts one here, any other end of
// it ends this screen with the evaluation's result.
//
// Threads: the measuring thread of the core records one line; the poller
// runs only between lines, never with it. Both reach the user-interface
// side through m_Lock (the flags and the project's trace count), the
// interlocked data-changed flag and the events; the poller shares the
// abort event as its termination.

#include "YRB_YTL/ystring.h"
#include "app/comdefs.h"
#include "app/measuring_screen.h"
#include "app/settings.h"

#include <initializer_list>

class TGridViewSDL_Control;
class TMessageSDL_Control;

// How the traces of a new grid are spaced, in the settings' 3D length unit:
// the point interval, the line spacing over the whole number of points
// nearest to it at the antenna's recording interval (at least one); the
// whole wheel pulses per trace that cover at most the point interval (0
// when one pulse is longer); and the distance those pulses cover.
struct TGridTraceSpacing
{
    double m_dPointInterval;
    unsigned m_uPulsesPerTrace;
    double m_dDistanceStep;
};
TGridTraceSpacing GetGridTraceSpacing(const TSettings& Settings);

// The wheel pulses between two traces of a 3D project: its distance step
// in whole pulses, or the 2D rule for its 3D length unit when that gives
// none.
unsigned Get3D_MeasInterval(const TProject::TSettings& Settings);

// Whether a line stopped with uRecorded of its uPoints points recorded is
// accepted: 97 % of them at least.
bool IsLineLongEnough(unsigned uRecorded, unsigned uPoints);

class T_3D_ProjectScreen : public TMeasuringScreen
{
public:
    // Sets the live acquisition mode to "Wheel"; it stays so.
    T_3D_ProjectScreen();
    // Ends a line that records as its stop does, stops both threads and
    // resumes the remote control; the project stays.
    ~T_3D_ProjectScreen() override;

    void OnActivate() override;
    void OnClick(T_SDL_Control* pControl) override;
    void OnIdle() override;
    void OnTimer(unsigned uID) override;

    // The project of the live settings, under a new name with bNewName;
    // false after it reported the failure.
    bool CreateNewProject(bool bNewName);
    // Stage 1 of a new grid: no thread, fresh events, the first open line
    // (2, 1).
    void InitState();
    // A new grid of the same settings and axes under a new name, in stage 1,
    // after the evaluation asked for the next one.
    void StartNextGrid();

    // The current line's row selected: whole when the line is complete,
    // empty when it is open; none in stages 1 and 4.
    void SelectProjectProfile();
    // The recorded part of the current line in the grid view.
    void UpdateLastProfileLength();
    // The caption of the current line: its distance from the grid's origin.
    YString GetLineText() const;
    void GoToNextLine();
    void GoToPrevLine();
    // Measures the current line, which becomes the first open line.
    void StartProfile(bool bMeasFlag);
    // Whether the line of the stage is complete.
    bool IsLineComplete(TGridViewStage Stage, unsigned uLine) const;

    void UpdateButtons();
    void UpdateInterface();
    // Control 52: the wheel's name.
    void UpdateWheelLabel();

    // The measuring thread of the current line, from its start.
    void StartMeasThread(bool bMeasFlag);
    // The handle-button poller, with its requests cleared.
    void StartHF_ButThread();
    void StopHF_ButThread();
    bool HasHF_ButThread() const { return m_hHF_ButThread != nullptr; }

    // The measuring thread's side: the 3D acquisition settings; traces and
    // EM blocks paired as in every recording, battery values, the line
    // stopped once full; each trace into the line's row by distance, a zero
    // trace for each one lost before it, none beyond the last point.
    void FillMeasSettings(T_CU_Link::TMeasSettings& Settings) const override;
    bool MeasCallback(T_CU_Link::TMeasElemEnum& Enum, long lInterval) override;
    bool ProcessTrace(long lTrace, long lInterval, int16_t* pSamples, const int16_t* pEM) override;

    TMessageSDL_Control* m_pMessage = nullptr;
    TGridViewSDL_Control* m_pGridView = nullptr;
    void* m_hHF_ButThread = nullptr;
    // The poller's requests, under m_Lock.
    bool m_bStartProfileRequested = false;
    bool m_bNextLineRequested = false;
    // An idle pass has seen the stop asked for.
    bool m_bStopSeen = false;
    // The line after the last one completed in order; stage 4 when the grid
    // is complete.
    TGridViewStage m_FirstOpenStage = GVS_PARALLEL_Y;
    unsigned m_szFirstOpenLine = 1;
    // A line of this grid was accepted. Measuring a line again reopens it
    // and every line after it, but their records stay on the disk.
    bool m_bLineAccepted = false;
    bool m_bMeasFlag = false;
    YString m_ProjectName;
    // The points of the selected row; 0 without one.
    unsigned m_szLinePoints = 0;
    // The points of the line being measured that hold a zero trace for a
    // lost one; under m_Lock.
    unsigned m_uZeroPoints = 0;

protected:
    // The line's recorded length in the grid view.
    bool ShowNewTraces(bool bRedrawNew) override;
    // The threads stop; the headers, written when the grid started, hold
    // nothing a line changes.
    void SaveHeadersIfOpen() override;

private:
    static void* StaticHF_ButThreadProc(void* pScreen);
    void HF_ButThreadProc();
    void PollHandleButtons();
    void RaiseRequest(bool& bRequest);
    void RaiseLinkError();

    // The general settings until the wheel suits the grid, then the grid
    // settings; false once the screen ends.
    bool ChooseSettings();
    void ShowWheelTooCoarse();
    void SetGridAxes();
    // The poller's request acted on; false when an error was reported.
    bool FollowButtons();
    // The first pass that sees the stop gives the thread a moment to end.
    void NoteStop();

    void ClickStartStop();
    void StartGrid();
    // The complete grid to its evaluation.
    void HandOverToEvaluation();
    void Leave();
    void ResumeRemoteControl();

    // Lines of a stage, points of a stage's line, its length.
    unsigned LinesOf(TGridViewStage Stage) const;
    unsigned PointsOf(TGridViewStage Stage) const;
    double LengthOf(TGridViewStage Stage) const;
    // Under the grid view's redraw lock: the state, the line's caption, its
    // row and recorded length; then the beep, the poller and the buttons.
    void MoveToLine(TGridViewStage Stage, unsigned uLine, double dPosition);
    void FinishGrid();
    // The first of the buttons that is shown and enabled takes the focus.
    void FocusFirstUsable(std::initializer_list<unsigned> Buttons);

    // Right after the measuring thread of a line was joined.
    void FinishLine();
    // What the link lost that the line's points lost, under m_Lock.
    T_CU_Link::TLosses LineLosses(const T_CU_Link::TLosses& Link) const;
    // The same for a line the screen is left with, without a box: an
    // accepted line filled, the line's files flushed; false when the fill
    // failed.
    bool FinishLeftLine();
    // The missed points of an accepted line; false when a read or write
    // failed.
    bool FillLine();
    // The short-line notice, then the handle's buttons released; false
    // when the CU did not answer (reported).
    bool RefuseShortLine();
    void AdvanceFirstOpenLine();
};

#endif
