#ifndef YRB_APP_3D_SCREEN_FURNITURE_H
#define YRB_APP_3D_SCREEN_FURNITURE_H

// What the 3D screens (evaluation, full-screen view, depth-slice images,
// evaluation settings) share around their views: the frame of border
// controls around a data view, the looks of the direction and EM buttons,
// the EM button's flash and the deferred redraw that keeps the views
// responsive while a value turns on the knob. The number in a button's text
// is replaced with UpdateButtonText (2d_project_screen.h); the knob editors
// and their gauges are those of stepped_editors.h. Everything runs on the
// user-interface thread. A missing control or one of the wrong kind is a
// verification error (a fault of the interface file), thrown.

#include "YRB_YTL/basic_bitypes.h"
#include "YRB_YTL/ystring.h"
#include "app/comdefs.h"
#include "app/message_screens.h"
#include "app/project.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class T_SDL_Interface;
class TDataViewSDL_Control;
class TResampMap;
class TTimeGainFilter;

// Frames the view control uView with the controls uLeft, uTop, uRight and
// uBottom, 2 pixels thick, outside it: the top and bottom borders span the
// corners, the left and right ones the view's height. Each control is looked
// up just before it moves, the view first; the borders moved before a missing
// one stay moved.
void PlaceBorders(T_SDL_Interface& Interface, unsigned uView, unsigned uLeft, unsigned uTop,
                  unsigned uRight, unsigned uBottom);

// The coordinate buttons (CONTROL_3D_X_COORD, CONTROL_3D_Y_COORD): the one of
// the side view's direction active (GVS_PARALLEL_Y: the X button,
// GVS_PARALLEL_X: the Y button), the other plain; another stage changes
// nothing. Both must be buttons, whatever the stage.
void UpdateCoordButtonImages(T_SDL_Interface& Interface, TGridViewStage Stage);
// Both coordinate buttons plain, for a screen without a side view.
void SetCoordButtonsPlain(T_SDL_Interface& Interface);
// The EM button (CONTROL_3D_EM) active in EM view, plain in radar view.
void UpdateEM_ButtonImages(T_SDL_Interface& Interface, bool bEMView);
// In EM view the focus blinks twice on the EM button, 200 ms in all, which
// the thread waits, and goes back where it was; no focus change is reported.
// In radar view nothing at all. The screens call it after an edit of a value
// that only the radar view shows.
void FlashEM_Button(T_SDL_Interface& Interface, bool bEMView);

// The deferred recomputes of a 3D screen. A knob step does not recompute the
// views that depend on the edited value, which takes long compared with a
// step: it sets their deadlines (Defer) to now plus a resource value of
// milliseconds. The screen's idle handler, which the editor's nested loop
// calls on every pass, runs each update whose deadline has passed (OnIdle),
// and when the edit ends every update still pending runs at once. So while
// the knob turns fast a view is recomputed at most once per delay, and once
// more when the edit ends. Updates run in the order they were added.
//
// The installed edit-value callback is StaticEditValueCallback with this
// object as its first context: the screen's idle handler serves only its own
// edits.
class T_3D_DeferredRedraw
{
public:
    // The screen's own step handler: it stores the value in the setting of
    // the focused control (StoreEditedValue), does what is cheap (a button's
    // text, marker lines) and defers the views the value changes; a value
    // the setting already holds defers nothing.
    explicit T_3D_DeferredRedraw(std::function<void(double)> EditValueCallback);

    T_3D_DeferredRedraw(const T_3D_DeferredRedraw&) = delete;
    T_3D_DeferredRedraw& operator=(const T_3D_DeferredRedraw&) = delete;

    // An update with the resource value of its delay, served after those
    // added before; answers its number.
    size_t AddUpdate(unsigned uDelayValueID, std::function<void()> Update);
    // Its deadline: now plus the delay's whole milliseconds. The resource
    // table must hold the value (else a verification error).
    void Defer(size_t szUpdate);
    // No deadline. Each update cancels its own, so that a call outside the
    // deferred way also ends the wait.
    void Cancel(size_t szUpdate);
    bool IsPending(size_t szUpdate) const;

    // One knob edit: Edit runs the editor while the screen's callback is
    // installed in the thread's item and gives its result, which Store writes
    // into the setting; then the callback installed before is back, and
    // every update still pending runs.
    void RunEdit(const std::function<double()>& Edit, const std::function<void(double)>& Store);
    // For the screen's OnIdle: while one of its own edits runs, each update
    // whose deadline has passed, by one reading of the clock.
    void OnIdle();

    static void StaticEditValueCallback(double dValue, void* pThis, void* pUnused);

private:
    struct TUpdate
    {
        unsigned m_uDelayValueID;
        std::function<void()> m_Run;
        uint64_t m_qwDeadline;
    };

    bool IsOwnEditRunning() const;
    void Run(TUpdate& Update);

    std::function<void(double)> m_EditValueCallback;
    std::vector<TUpdate> m_Updates;
};

// An edited value into its setting: integers truncated toward zero, reals
// compared within 1e-8. False, the setting unchanged, when it held the value.
template <class T> bool StoreEditedValue(T& Setting, double dValue)
{
    const T Value = static_cast<T>(dValue);
    if (Value == Setting)
        return false;
    Setting = Value;
    return true;
}

bool StoreEditedValue(double& Setting, double dValue);

// The resource ID of the focused control, UINT_MAX while none has the focus:
// the setting that a knob edit's steps belong to.
unsigned FocusedID(const T_SDL_Interface& Interface);

// ---------------------------------------------------------------------------
// What the views and their values share

// The view's picture lies in the screen buffer where its inner area (the
// view less its rulers) lies on the display, so the inner area must lie
// inside the buffer; drawn with its marker lines (DrawDataAndLines).
void PlaceDataArea(TDataViewSDL_Control& View);
// The picture and the marker lines when the view can draw; under a redraw
// hold the view is instead redrawn whole once the hold ends.
void DrawDataAndLines(const TDataViewSDL_Control& View);

// The side view's depth axis: from the first to the last depth of the range
// (in the project's depth unit) downwards, labelled "[unit]", on the depth
// ruler of the project's antenna separation, the depth a trace spans and
// where the ground surface lies in it. The view is redrawn.
void SetSideViewDepthAxis(TDataViewSDL_Control& View, const TProject& Project,
                          const TSegment<double>& DepthRange);
// The side view's position axis along the lines of the stage: 0 to the
// grid's length along Y, labelled "Y [unit]" (GVS_PARALLEL_Y), or along X,
// "X [unit]", in the project's 3D length unit. The view is redrawn.
void SetSideViewPositionAxis(TDataViewSDL_Control& View, const TProject& Project,
                             TGridViewStage Stage);
// The top view's picture fitted to the grid's proportions inside the view's
// inner area as the layout places it, centred, the rulers around it; the
// view keeps its place otherwise.
void FitViewToGrid(TDataViewSDL_Control& View, const TProject& Project);
// The top view's axes: 0 to the grid's width, labelled "X [unit]", and 0 to
// its height upwards, "Y [unit]", in the project's 3D length unit. The view
// is redrawn.
void SetTopViewAxes(TDataViewSDL_Control& View, const TProject& Project);
// A position in the 3D length unit with its decimals, for a button's text.
YString Format3D_Coordinate(const TProject::TSettings& Settings, double dPosition);
// An angle with its sign: "+7", "-12", "0".
YString FormatSignedAngle(int iAngle);

// The ranges of the 3D screens' values the knob edits.
const TSegment<double> TIME_GAIN_RANGE(0, 255);
const TSegment<double> ANGLE_RANGE(-45, 45);
const TSegment<double> APERTURE_RANGE(1, 101);
const TSegment<double> THRESHOLD_RANGE(-128, 128);

// A depth range in metres in the project's depth unit.
TSegment<double> InDepthUnits(const TProject& Project, const TSegment<double>& Metres);
// The gains of the rows of the depth map, from the project's time gain and
// the time-gain filter settings of its antenna and depth range.
void GenerateTimeGain(TTimeGainFilter& Gain, const TResampMap& DepthMap, const TProject& Project);
// The factor the 3D views multiply their values by: the contrast's gain
// (0.3 x 1.11^contrast) in single precision, times 0.6 while the project
// migrates, whose hyperbolas gather their energy into fewer values.
float ViewGain(const TProject& Project);

// The volume brought up to date under the wait box by the screen's own
// callback: whether it is ready. A failure the callback reported (6) the
// screen shows; any other end but 1 ends the screen with 1.
template <class TScreen> bool ProcessUnderWaitBox(TScreen& Screen)
{
    const int iResult = ShowCallbackMessage(
        Resources().GetString(STRING_PLEASE_WAIT), Resources().GetString(STRING_3D_PROCESSING),
        &Screen.m_Interface, TScreen::StaticProcessingDataCallback, &Screen, nullptr);
    if (iResult == 6)
        Screen.ReportProjectError();
    else if (iResult != 1)
        Screen.m_Interface.Deactivate(1);
    return iResult == 1;
}

#endif
