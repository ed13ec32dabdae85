#ifndef YRB_APP_3D_TOP_VIEWS_H
#define YRB_APP_3D_TOP_VIEWS_H

// The views of a processed 3D volume that the 3D screens share: the top
// view, a depth slab over the whole grid of the radar data or of the EM
// channel, its marker lines, and on the evaluation screen the side view, a
// section along one line direction with its depth lines. The evaluation
// screen, the full-screen view and the depth-slice image series each hold
// one, told apart by its kind:
//
// | member                | evaluation          | full screen        | slice images  |
// |-----------------------|---------------------|--------------------|---------------|
// | UpdateTimeGainFilter  | ends its deferred   | ends its deferred  | no deferred   |
// |                       | time-gain update    | time-gain update   | update        |
// | UpdateTopView         | EM or radar view;   | EM or radar view   | radar view    |
// |                       | the threshold       |                    | only          |
// |                       | palette after radar |                    |               |
// | UpdateTopViewRender   | then UpdateLines    |                    |               |
// | UpdateLines           | top and side view   | top view, hidden   | none          |
// |                       |                     | without the circle |               |
// | deferred updates      | time gain, top,     | top view (value    | top view      |
// |                       | side (value 21)     | 21)                | (value 4)     |
//
// UpdateAGC_AndHFIR, UpdateDepthResamp and UpdateSideView are the
// evaluation screen's. Everything runs on the user-interface thread; the
// computations of the radar top view share their rows with the views' own
// worker threads, which live as long as the views and give every value as
// the calling thread alone would.
//
// The screen sets up what the views draw with: the data views, the maps (as
// its layout places the views), the line colours, the marker lines of the
// views (top view: one each way; side view: one vertical, three horizontal)
// and the time-gain table (one 1.0 per depth slice; UpdateTimeGainFilter
// sizes it to the depth map too).

#include "YRB_YTL/basic_bitypes.h"
#include "app/3d_gpr_top_view.h"
#include "app/3d_renderers.h"
#include "app/comdefs.h"
#include "app/em_resampmap.h"
#include "app/filters.h"
#include "app/project.h"
#include "app/worker_pool.h"

#include <cstddef>

class T_3D_DeferredRedraw;
class T_3D_Matrix;
class TDataViewSDL_Control;

// The first depth slice below the ground surface, for the three screens: the
// slices times the ground's sample over the samples of a trace, plus one.
// Without a ground surface (sample -1) it is slice 0; the result is at most
// the last slice, so a ground deep in the trace leaves one slice to show.
size_t FirstDepthSliceBelowGround(size_t szSlices, int iZeroSample, size_t szSamplesPerTrace);

enum T_3D_ViewsKind : int
{
    VIEWS_EVALUATION,
    VIEWS_FULL_SCREEN,
    VIEWS_SLICE_IMAGES
};

class T_3D_TopViews
{
public:
    // What a knob step may defer: each is served in this order.
    enum TUpdate : int
    {
        UPDATE_TIME_GAIN,
        UPDATE_TOP_VIEW,
        UPDATE_SIDE_VIEW,
        NUM_UPDATES
    };

    // The project and the volume outlive the views. The worker threads start
    // here (a machine of one processor has none).
    T_3D_TopViews(T_3D_ViewsKind Kind, TProject& Project, T_3D_Matrix& Volume,
                  unsigned uWorkers = TWorkerPool::DefaultWorkers());

    T_3D_TopViews(const T_3D_TopViews&) = delete;
    T_3D_TopViews& operator=(const T_3D_TopViews&) = delete;

    // The kind's deferred updates, in its order, on the screen's deferred
    // redraw, which outlives the views.
    void AddDeferredUpdates(T_3D_DeferredRedraw& Redraw);
    // Its deadline set; an update the kind does not defer is a verification
    // error.
    void Defer(TUpdate Update);

    // The gain of every depth slice, from the depth map and the project's
    // time-gain filter settings.
    void UpdateTimeGainFilter();
    // AGC and HFIR on exactly while a threshold is set.
    void UpdateAGC_AndHFIR();
    // The radar top-view image: slabs at "Z-SLICE", then both images and
    // their mean (TGPRTopView) with the time gain of the slice.
    void UpdateGPRTopView();
    // The EM top-view image: the EM rows of the lines parallel to Y across X,
    // then those of the lines parallel to X across Y, averaged, each row
    // shifted by the skew angle; scaled by EMContrastValue.
    void UpdateEMTopView();
    // The image of the view shown, rendered and drawn.
    void UpdateTopView();
    // The image into the top view's data area, and the view drawn once.
    void UpdateTopViewRender();
    void UpdateLines();
    // The depth map of the side view's data rows and the depth range its
    // rulers and lines show.
    void UpdateDepthResamp();
    // The section through the lines at "X-SLICE" (lines parallel to Y) or
    // "Y-SLICE" (lines parallel to X), its axis along the section, drawn.
    void UpdateSideView();

    // The image rendered into the screen buffer alone, without a redraw.
    void RenderTopViewImage();
    // The same into another buffer laid out as the screen buffer.
    template <class T> void ScaleTopView(T* pScreenBuffer, const TRect<unsigned>& Area)
    {
        ScaleDB_To_SB_BPP(pScreenBuffer, GetTopViewImage(), m_TopViewXResamp, m_TopViewYResamp,
                          Area, GetTopViewPalette(), m_Workers);
    }
    const unsigned* GetTopViewPalette() const;
    unsigned GetThreads() const { return m_Workers.GetThreads(); }

    TDataViewSDL_Control* m_pTopView = nullptr;
    // The evaluation screen's.
    TDataViewSDL_Control* m_pSideView = nullptr;

    // Positions along X onto the top view's columns, along Y (image column
    // c: position points along Y - 1 - c) onto its rows.
    TResampMap m_TopViewXResamp;
    TResampMap m_TopViewYResamp;
    // The lines parallel to Y onto the positions along X; the lines parallel
    // to X onto the positions along Y.
    TResampMap m_LinesXResamp;
    TResampMap m_LinesYResamp;
    // Positions along X, along Y onto the side view's columns.
    TResampMap m_SideViewXResamp;
    TResampMap m_SideViewYResamp;
    // The samples of a trace onto the depth slices.
    TResampMap m_DepthResamp;
    // Projects with EM only: modes X and Y.
    TEmResampMap m_EMXResamp;
    TEmResampMap m_EMYResamp;
    TTimeGainFilter m_TimeGain;

    // GVS_PARALLEL_Y: the side view cuts the lines parallel to Y at
    // "X-SLICE" (the X coordinate is edited); GVS_PARALLEL_X the other way.
    TGridViewStage m_Stage = GVS_PARALLEL_Y;
    bool m_bEMView = false;
    unsigned m_PrimaryLineColor = 0;
    unsigned m_SecondaryLineColor = 0;
    // The direction the side view was last drawn for.
    TGridViewStage m_SideViewStage = GVS_NOT_STARTED;
    // The full screen's circle and cross-hair.
    bool m_bCircle = true;
    // Depth unit: the first and the last depth slice.
    TSegment<double> m_DepthRange{1.0, 0.0};

private:
    bool HasUpdate(TUpdate Update) const;
    void EndDeferred(TUpdate Update);
    void UpdateTopViewLines();
    void UpdateSideViewLines();
    // The marker position of a depth slice.
    double SliceDepth(int64_t iSlice) const;
    // One pass of the EM image across the lines of one direction.
    template <class TEmit>
    void EM_Pass(const TEmResampMap& Map, const float* pRows, unsigned uOutputs, unsigned uLength,
                 int iSign, float fTangent, TEmit Emit) const;

    T_3D_ViewsKind m_Kind;
    TProject& m_Project;
    T_3D_Matrix& m_Volume;
    TWorkerPool m_Workers;
    TGPRTopView m_GPRTopView;
    T_3D_DeferredRedraw* m_pRedraw = nullptr;
    size_t m_Updates[NUM_UPDATES] = {};
};

#endif
