/*
 * Runs the evaluation of a recorded 3D grid: a top view at one depth beside a vertical section,
 * both drawn from one volume in memory. Activation lays out the views, builds the resampling maps,
 * then loads or builds the volume under a wait box; only after that are the settings limited to
 * what the volume holds and the views drawn. Knob edits start in OnPush, and their steps arrive in
 * EditValueCallback, which stores the value, changes texts and marker lines at once and leaves the
 * pictures to deferred updates served by OnIdle. Project settings are the shared state: the
 * screens opened from here work on the same project, so the views are refreshed after those that
 * can change it. The screen ends with a result code for its caller.
 */
#include "app/3d_evaluation_screen.h"

#include "app/3d_eval_setting_screen.h"
#include "app/3d_full_screen.h"
#include "app/3d_project_settings_screen.h"
#include "app/3d_slice_image_screen.h"

#include "YRB_SDL/list_control.h"
#include "YRB_SDL/sdl_common.h"
#include "YRB_YTL/debug.h"
#include "YRB_YTL/process.h"
#include "app/comdefs.h"
#include "app/common.h"
#include "app/custom_controls.h"
#include "app/em_resampmap.h"
#include "app/measuring_screen.h"
#include "app/message_screens.h"
#include "app/project.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"
#include "app/stepped_editors.h"

#include <algorithm>

namespace
{

// ListOf hands this name and one of the two line values below to YRB_CHECK_AT, so a failed list
// check is reported under the values given here and not under the helper's own position.
const char* const EVALUATION_SOURCE = "3d_evaluation_screen";
const int MENU_LIST_LINE = 78;
const int LEAVE_LIST_LINE = 89;

// The EM values' scale spreads their range over this many steps.
const float EM_SCALE_STEPS = 40.0f;

const char* String(unsigned uID)
{
    return Resources().GetString(uID);
}

// Steps (big, small) of the knob edits.
const TSteps<double> DEPTH_STEPS{20, 1};
const TSteps<double> CONTRAST_STEPS{10, 2};
const TSteps<double> TIME_GAIN_STEPS{20, 7};
const TSteps<double> COORD_STEPS{10, 1};
const TSteps<double> ANGLE_STEPS{10, 1};
const TSteps<double> APERTURE_STEPS{10, 2};
const TSteps<double> THRESHOLD_STEPS{10, 1};

// Rows of the menu list.
enum TMenuRow : size_t
{
    // The values are row indices, so their order must match the order in which FillMenuList adds
    // the texts. The cancel row, index 2, has no name here and falls to the default branch of
    // RunMenu.
    MENU_ROW_SETTINGS,
    MENU_ROW_SLICE_IMAGES
};

// Rows of the leave list after an acquisition.
enum TLeaveRow : size_t
{
    // Same order as the rows FillMenuList adds. The last one is the cancel row, which
    // ChooseLeaving answers with 0 through its default branch.
    LEAVE_ROW_DONE,
    LEAVE_ROW_NEXT_GRID,
    LEAVE_ROW_STAY
};

TListSDL_Control* ListOf(T_SDL_Interface& Interface, unsigned uList, int iLine)
{
    TListSDL_Control* pList = dynamic_cast<TListSDL_Control*>(Interface[uList]);
    YRB_CHECK_AT(pList, EVALUATION_SOURCE, iLine);
    return pList;
}

// The data area of a view: its picture's rows and columns.
unsigned DataWidth(const TDataViewSDL_Control& View)
{
    return View.m_DataRect.right - View.m_DataRect.left;
}

unsigned DataHeight(const TDataViewSDL_Control& View)
{
    return View.m_DataRect.bottom - View.m_DataRect.top;
}

} // namespace

// The views get the volume while it is still empty; ProcessingDataCallback fills it later. The
// layout has to be set up before the controls can be looked up, and both view pointers must be in
// place before any drawing.
T_3D_EvaluationScreen::T_3D_EvaluationScreen(TProject& Project, bool bAskOnExit,
                                             bool bAfterAcquisition)
    : m_Project(Project), m_Views(VIEWS_EVALUATION, Project, m_Matrix), m_bAskOnExit(bAskOnExit),
      m_bAfterAcquisition(bAfterAcquisition)
{
    const T_SDL_InterfaceDefinition& Definition = Resources().GetInterfaceDef(SCREEN_3D_EVALUATION);
    m_Interface.Setup(Definition);
    m_Views.m_pTopView = dynamic_cast<TDataViewSDL_Control*>(m_Interface[CONTROL_3D_TOP_VIEW]);
    // The text literal is always true, so the condition tests only the pointer; the literal is
    // there to name what was expected.
    YRB_CHECK("Data view control expected" && m_Views.m_pTopView);
    m_Views.m_pSideView = dynamic_cast<TDataViewSDL_Control*>(m_Interface[CONTROL_3D_SIDE_VIEW]);
    YRB_CHECK("Data view control expected" && m_Views.m_pSideView);
    m_Views.m_PrimaryLineColor = ReadRGB(Definition.GetExtraValue("PrimaryLineColor"));
    m_Views.m_SecondaryLineColor = ReadRGB(Definition.GetExtraValue("SecondaryLineColor"));
    // Registers the views' updates with the redraw queue. Without this the Defer calls made during
    // knob edits would have nothing to be served by in OnIdle.
    m_Views.AddDeferredUpdates(m_Redraw);
}

// ---------------------------------------------------------------------------
// Activation

void T_3D_EvaluationScreen::OnActivate()
{
    // A grid the volume cannot hold is refused before the views are laid out
    // for it, as the volume itself would refuse it.
    if (!RunShowingError(&m_Interface, [this] { T_3D_Matrix::CountGrid(m_Project); }))
    {
        m_Interface.Deactivate(1);
        return;
    }
    // The point counts size the maps, the gauges and the coordinate limits below, so they are
    // taken before anything is laid out.
    const TProject::TGridGeometry Grid = m_Project.GetGridGeometry();
    m_szPointsX = Grid.m_szNQ;
    m_szPointsY = Grid.m_szNP;
    FillMenuList(CONTROL_3D_MENU_LIST, MENU_LIST_LINE, STRING_3D_MENU_SETTINGS);
    FillMenuList(CONTROL_3D_LEAVE_LIST, LEAVE_LIST_LINE, STRING_3D_LEAVE_DONE);
    // The order matters: the maps are sized by the data area of the top view, which PlaceTopView
    // sets, and the depth map has to exist before the processing, which builds the volume through
    // it.
    PlaceTopView();
    PrepareMaps();
    PrepareSideView();
    m_Views.UpdateDepthResamp();
    // One gain for each row of the side view. They start at 1 and are worked out from the setting
    // in DrawViews.
    m_Views.m_TimeGain.SetN(DataHeight(*m_Views.m_pSideView), false);
    std::fill_n(m_Views.m_TimeGain.GetDataPtr(), m_Views.m_TimeGain.GetN(), 1.0f);
    // A failure ends the activation here: the steps below rely on the view height and the volume
    // that the processing sets up.
    if (!ProcessUnderWaitBox(*this))
        return;
    UpdateYRuler();
    // The threshold is limited before UpdateAGC_AndHFIR, which follows its value. LimitDepthSlice
    // needs the view height from the processing, and raises a slice that the processing has so far
    // only limited from above.
    LimitThreshold();
    m_Views.m_Stage = GVS_PARALLEL_Y;
    m_Views.m_bEMView = false;
    LimitDepthSlice();
    m_Views.UpdateAGC_AndHFIR();
    WidenFullScreenButton();
    PrepareGaugeButtons();
    DrawViews();
}

// The commands read the chosen row as 0, 1 or 2, so the layout gives the
// lists no rows of their own.
void T_3D_EvaluationScreen::FillMenuList(unsigned uList, int iLine, unsigned uFirstString)
{
    // Adds the text uFirstString, the one with the next ID and the shared cancel text, as rows 0,
    // 1 and 2. The two resource IDs of a menu must therefore be adjacent.
    TListSDL_Control* pList = ListOf(m_Interface, uList, iLine);
    for (const unsigned uString : {uFirstString, uFirstString + 1, STRING_LIST_CANCEL})
    {
        const size_t szRow = pList->AddItem(false);
        pList->SetItem(szRow, 0, String(uString));
    }
    pList->SelectItem(0, true);
}

void T_3D_EvaluationScreen::PlaceTopView()
{
    // The view is fitted to the grid's shape first, as the borders and the data area are placed
    // around the result. The four border controls have consecutive IDs starting at B.
    TDataViewSDL_Control& View = *m_Views.m_pTopView;
    FitViewToGrid(View, m_Project);
    const unsigned B = CONTROL_3D_TOP_VIEW_BORDERS;
    PlaceBorders(m_Interface, CONTROL_3D_TOP_VIEW, B, B + 1, B + 2, B + 3);
    SetTopViewAxes(View, m_Project);
    PlaceDataArea(View);
}

void T_3D_EvaluationScreen::PrepareMaps()
{
    const TProject::TGridGeometry Grid = m_Project.GetGridGeometry();
    const TDataViewSDL_Control& View = *m_Views.m_pTopView;
    // The first count is the input, the second the output: grid points onto the picture's columns
    // and rows here, recorded lines onto grid points in the next pair.
    m_Views.m_TopViewXResamp.AllocateLinear(m_szPointsX, DataWidth(View), false);
    m_Views.m_TopViewYResamp.AllocateLinear(m_szPointsY, DataHeight(View), false);
    m_Views.m_LinesXResamp.AllocateLinear(Grid.m_szNV, m_szPointsX, false);
    m_Views.m_LinesYResamp.AllocateLinear(Grid.m_szNH, m_szPointsY, false);
    if (m_Project.HasEM())
    {
        m_Views.m_EMXResamp.AllocateLinear(m_Project, TEmResampMap::EM_MODE_X);
        m_Views.m_EMYResamp.AllocateLinear(m_Project, TEmResampMap::EM_MODE_Y);
    }
    PrepareMarkerLines();
}

// New lines are hidden until the views are drawn.
void T_3D_EvaluationScreen::PrepareMarkerLines()
{
    m_Views.m_pTopView->SetNHorzLines(1);
    m_Views.m_pTopView->SetNVertLines(1);
    m_Views.m_pSideView->SetNVertLines(1);
    m_Views.m_pSideView->SetNHorzLines(3);
}

void T_3D_EvaluationScreen::PrepareSideView()
{
    TDataViewSDL_Control& View = *m_Views.m_pSideView;
    PlaceDataArea(View);
    const unsigned B = CONTROL_3D_SIDE_VIEW_BORDERS;
    PlaceBorders(m_Interface, CONTROL_3D_SIDE_VIEW, B, B + 1, B + 2, B + 3);
    // Both directions get their map now, each onto the same picture width, so EnterStage can
    // switch between them without allocating anything.
    m_Views.m_SideViewXResamp.AllocateLinear(m_szPointsX, DataWidth(View), false);
    m_Views.m_SideViewYResamp.AllocateLinear(m_szPointsY, DataWidth(View), false);
    m_Views.m_SideViewStage = GVS_NOT_STARTED;
}

// A stored threshold beyond the editor's range, or a negative one with an
// aperture (which the threshold of a slab cannot be), would show another
// picture than the buttons say.
void T_3D_EvaluationScreen::LimitThreshold()
{
    // Runs after the processing, so a level read back from storage is brought into range before
    // the buttons and the palette use it.
    TProject::TSettings& S = m_Project.m_Settings;
    S.m_ThresholdLevel =
        std::clamp(S.m_ThresholdLevel, int(THRESHOLD_RANGE.m_First), int(THRESHOLD_RANGE.m_Last));
    // With a thickness of 3 a level of -20 becomes 0; with a thickness of 1 it stays as the clamp
    // left it. ThresholdRange applies the same limit to later edits.
    if (S.m_szThickness > 1 && S.m_ThresholdLevel < 0)
        S.m_ThresholdLevel = 0;
    if (!TrySaveHeaders(m_Project, "", false))
        KeepErrorText(m_HeadersError);
    // Shows a failure of this save or of the one made during the processing, which could not be
    // shown while the wait box stood.
    ShowKeptError(&m_Interface, m_HeadersError);
}

// Without a ground surface every slice lies below it; a ground at the end of
// the trace still leaves the last slice, so the depth stays in the volume.
void T_3D_EvaluationScreen::LimitDepthSlice()
{
    // The result is also the lower limit of the depth knob in OnPush, so an edit cannot bring the
    // slice back above the ground. It is counted in rows of the side view, not in samples.
    TProject::TSettings& S = m_Project.m_Settings;
    m_szMinDepthSlice = static_cast<unsigned>(FirstDepthSliceBelowGround(
        m_szViewHeight, S.GetZSample(S.m_pAntenna, S.m_Depth), m_Project.GetSamplesPerTrace()));
    S.m_szZSlice = std::max(S.m_szZSlice, m_szMinDepthSlice);
}

void T_3D_EvaluationScreen::WidenFullScreenButton()
{
    if (m_Project.HasEM())
        return;
    T_SDL_Control* pEM = m_Interface[CONTROL_3D_EM];
    T_SDL_Control* pFullScreen = m_Interface[CONTROL_3D_FULL_SCREEN];
    // The new area runs from the left top corner of the EM button to the right bottom corner of
    // the full screen button. With the EM button at 0 to 50 and the other at 50 to 100, it becomes
    // 0 to 100. This counts on the EM button standing first in the layout.
    const TRect<int> From = pEM->GetRect();
    const TRect<int> To = pFullScreen->GetRect();
    pEM->Show(false);
    pFullScreen->SetRect(TRect<int>(std::min(From.left, To.right), std::min(From.top, To.bottom),
                                    std::max(From.left, To.right), std::max(From.top, To.bottom)));
}

void T_3D_EvaluationScreen::PrepareGaugeButtons()
{
    const TProject::TSettings& S = m_Project.m_Settings;
    // Gives the last index of a count as a double. A count of 0 yields 0, so the gauge never gets
    // a range that ends at -1.
    const auto Last = [](unsigned uCount) { return uCount == 0 ? 0.0 : uCount - 1.0; };
    PrepareXCoordButton(m_Interface[CONTROL_3D_X_COORD], m_XCoordImage, S.m_szXSlice,
                        TSegment<double>(0, Last(m_szPointsX)));
    PrepareYCoordButton(m_Interface[CONTROL_3D_Y_COORD], m_YCoordImage, S.m_szYSlice,
                        TSegment<double>(0, Last(m_szPointsY)));
    PrepareDepthButton(m_Interface[CONTROL_3D_DEPTH], m_DepthImage, S.m_szZSlice,
                       TSegment<double>(0, Last(m_szViewHeight)));
    PrepareSliderButton(m_Interface[CONTROL_CONTRAST], m_ContrastImage, S.m_iContrastValue,
                        CONTRAST_RANGE);
    PrepareSliderButton(m_Interface[CONTROL_TIME_GAIN], m_TimeGainImage, S.m_iTimeGainValue,
                        TIME_GAIN_RANGE);
    PrepareAngleButton(m_Interface[CONTROL_3D_ANGLE], m_AngleImage, S.m_IntAngle, ANGLE_RANGE);
    PrepareApertureButton(m_Interface[CONTROL_3D_APERTURE], m_ApertureImage, S.m_szThickness,
                          APERTURE_RANGE);
    PrepareThresholdButton(m_Interface[CONTROL_3D_THRESHOLD], m_ThresholdImage, S.m_ThresholdLevel,
                           THRESHOLD_RANGE);
}

void T_3D_EvaluationScreen::DrawViews()
{
    // The palette and the time gains come before the pictures, as both must be current when the
    // views are drawn.
    m_Project.UpdateThreasholdPalette();
    UpdateInterface();
    m_Views.UpdateTimeGainFilter();
    m_Views.UpdateSideView();
    m_Views.UpdateLines();
    m_Views.UpdateTopView();
}

// ---------------------------------------------------------------------------
// Processing

int T_3D_EvaluationScreen::StaticProcessingDataCallback(void* pThis)
{
    // The processing box takes a plain function with one untyped parameter; pThis must be the
    // evaluation screen itself, as nothing checks the cast.
    return static_cast<T_3D_EvaluationScreen*>(pThis)->ProcessingDataCallback();
}

// A grid the volume refuses at one of its limits is said with that limit's
// text under the same caption as a lack of memory.
int T_3D_EvaluationScreen::ProcessingDataCallback()
{
    // A volume from an earlier run is reused, so after the settings screen only its contents are
    // built anew. Create can fail in two ways: with an error that RunShowingError has shown
    // already, or by returning false, which gets the memory message below. Both end with 2.
    bool bCreated = m_Matrix.m_ppVertData != nullptr;
    if (!bCreated &&
        !RunShowingError(&m_Interface,
                         [&] { bCreated = m_Matrix.Create(m_Project, m_Views.m_DepthResamp); }))
        return 2;
    if (!bCreated)
    {
        ShowMessage(String(STRING_ERROR_CAPTION), String(STRING_3D_NO_MEMORY), &m_Interface,
                    nullptr);
        return 2;
    }
    TProject::TSettings& S = m_Project.m_Settings;
    m_szViewHeight = DataHeight(*m_Views.m_pSideView);
    // A cache is used only when its slices match the rows of the side view. One stored with 400
    // slices is built anew for a view of 480 rows, although it loaded.
    if (!m_Matrix.Load(m_Project) || S.m_szNumDepthSlices != m_szViewHeight)
    {
        // Clears what the failed load left behind, so that an error found afterwards belongs to
        // the build.
        GetErrorText() = "";
        if (!m_Matrix.BuildFromRawData(m_Project, m_Views.m_DepthResamp))
            return 6;
        // Set only after a successful build and before the headers are saved, so the stored count
        // describes the volume in the cache.
        S.m_szNumDepthSlices = m_szViewHeight;
        // Without a cache the next evaluation builds again: no error to show.
        if (!m_Matrix.Save(m_Project))
            GetErrorText() = "";
        // Flushes the system's write buffers, so the new cache reaches the disk before the
        // evaluation goes on.
        RunShellCommand("sync");
    }
    if (m_Project.HasEM())
        PrepareEM();
    // Stored positions may lie beyond this grid: 120 in a grid of 100 points becomes 99. The
    // subtraction is unsigned and so needs a count of at least 1.
    S.m_szXSlice = std::min(S.m_szXSlice, m_szPointsX - 1);
    S.m_szYSlice = std::min(S.m_szYSlice, m_szPointsY - 1);
    S.m_szZSlice = std::min(S.m_szZSlice, m_szViewHeight - 1);
    // No box can stand over the processing box: the failure waits for it.
    if (!TrySaveHeaders(m_Project, "", true))
        KeepErrorText(m_HeadersError);
    return 1;
}

// Equal EM values everywhere give no scale: the gain stays 0.
void T_3D_EvaluationScreen::PrepareEM()
{
    // The range is taken last, so that spikes the filter removes do not stretch the scale. For
    // values from 100 to 500 the middle is 300 and the gain 2 / 400 / 40 = 0.000125; a value at
    // the upper end then gives 200 * 0.000125 = 0.025, one fortieth.
    m_Matrix.ApplyEMSpikeFilter();
    m_Matrix.PositionEmData();
    const TSegment<float> Range = GetMinMaxEMData(m_Matrix);
    const float fSpan = Range.m_Last - Range.m_First;
    m_fEMGain = fSpan > 0 ? 2.0f / fSpan / EM_SCALE_STEPS : 0.0f;
    m_fEMDC = (Range.m_First + Range.m_Last) * 0.5f;
}

void T_3D_EvaluationScreen::ReportProjectError()
{
    ShowMessage(String(STRING_ERROR_CAPTION), String(STRING_3D_READ_FAILED), nullptr, nullptr);
    // The same code that ProcessingDataCallback returns for raw data it could not build from.
    m_Interface.Deactivate(6);
}

// ---------------------------------------------------------------------------
// Idle

void T_3D_EvaluationScreen::OnIdle()
{
    m_Redraw.OnIdle();
}

// ---------------------------------------------------------------------------
// The knob

template <class T>
void T_3D_EvaluationScreen::EditValue(T& Setting, const std::function<double()>& Editor)
{
    // The second function writes the editor's final value to the setting. The cast cuts off a
    // fraction, and Setting is held by reference, so it has to be a project setting and not a
    // temporary.
    m_Redraw.RunEdit(Editor, [&Setting](double dValue) { Setting = static_cast<T>(dValue); });
}

bool T_3D_EvaluationScreen::OnPush(T_SDL_Control* pControl)
{
    TProject::TSettings& S = m_Project.m_Settings;
    switch (pControl->GetID())
    {
    case CONTROL_3D_DEPTH:
        EditValue(S.m_szZSlice,
                  [&]
                  {
                      return ProcessDepthButton(
                          pControl, S.m_szZSlice,
                          TSegment<double>(m_szMinDepthSlice, m_szViewHeight - 1.0), DEPTH_STEPS);
                  });
        FlashEM_Button(m_Interface, m_Views.m_bEMView);
        break;
    case CONTROL_CONTRAST:
    {
        // The EM view has a contrast of its own. EditValueCallback makes the same choice for each
        // step; the two must agree, or the steps and the final value would land in different
        // settings.
        int& iContrast = m_Views.m_bEMView ? S.m_iEMContrastValue : S.m_iContrastValue;
        EditValue(
            iContrast, [&]
            { return ProcessSliderButton(pControl, iContrast, CONTRAST_RANGE, CONTRAST_STEPS); });
        break;
    }
    case CONTROL_TIME_GAIN:
        EditValue(S.m_iTimeGainValue,
                  [&] {
                      return ProcessSliderButton(pControl, S.m_iTimeGainValue, TIME_GAIN_RANGE,
                                                 TIME_GAIN_STEPS);
                  });
        break;
    case CONTROL_3D_X_COORD:
        // A fixed X position is a section parallel to Y, so the side view turns to that direction
        // before the edit begins. The Y coordinate does the reverse.
        EnterStage(GVS_PARALLEL_Y);
        EditValue(S.m_szXSlice,
                  [&]
                  {
                      return ProcessXCoordButton(pControl, S.m_szXSlice,
                                                 TSegment<double>(0, m_szPointsX - 1.0),
                                                 COORD_STEPS);
                  });
        break;
    case CONTROL_3D_Y_COORD:
        EnterStage(GVS_PARALLEL_X);
        EditValue(S.m_szYSlice,
                  [&]
                  {
                      return ProcessYCoordButton(pControl, S.m_szYSlice,
                                                 TSegment<double>(0, m_szPointsY - 1.0),
                                                 COORD_STEPS);
                  });
        break;
    case CONTROL_3D_ANGLE:
        EditValue(S.m_IntAngle, [&]
                  { return ProcessAngleButton(pControl, S.m_IntAngle, ANGLE_RANGE, ANGLE_STEPS); });
        break;
    case CONTROL_3D_APERTURE:
        // Done before the editor opens, because the first step may already make a slab of several
        // slices. It applies even when the aperture ends up unchanged.
        ZeroNegativeThreshold();
        EditValue(S.m_szThickness,
                  [&] {
                      return ProcessApertureButton(pControl, S.m_szThickness, APERTURE_RANGE,
                                                   APERTURE_STEPS);
                  });
        FlashEM_Button(m_Interface, m_Views.m_bEMView);
        break;
    case CONTROL_3D_THRESHOLD:
        EditValue(S.m_ThresholdLevel,
                  [&]
                  {
                      return ProcessThresholdButton(pControl, S.m_ThresholdLevel, ThresholdRange(),
                                                    THRESHOLD_STEPS);
                  });
        FlashEM_Button(m_Interface, m_Views.m_bEMView);
        break;
    default:
        break;
    }
    return true;
}

void T_3D_EvaluationScreen::EnterStage(TGridViewStage Stage)
{
    // Pushing the button of the direction already shown costs no redraw. Otherwise the lines move
    // at once and the section itself is left to the next idle time.
    if (m_Views.m_Stage == Stage)
        return;
    m_Views.m_Stage = Stage;
    UpdateCoordButtonImages(m_Interface, Stage);
    m_Views.UpdateLines();
    m_Views.Defer(T_3D_TopViews::UPDATE_SIDE_VIEW);
}

// The threshold's gauge is prepared again at once too, and AGC and HFIR
// follow it as after a threshold edit, so that the picture is the one the
// buttons show.
void T_3D_EvaluationScreen::ZeroNegativeThreshold()
{
    TProject::TSettings& S = m_Project.m_Settings;
    if (S.m_ThresholdLevel >= 0)
        return;
    S.m_ThresholdLevel = 0;
    UpdateThresholdStepText();
    PrepareThresholdButton(m_Interface[CONTROL_3D_THRESHOLD], m_ThresholdImage, S.m_ThresholdLevel,
                           THRESHOLD_RANGE);
    m_Views.UpdateTopView();
}

// A slab of more than one slice is only shown above a threshold.
TSegment<double> T_3D_EvaluationScreen::ThresholdRange() const
{
    if (m_Project.m_Settings.m_szThickness < 2)
        return THRESHOLD_RANGE;
    return TSegment<double>(0, THRESHOLD_RANGE.m_Last);
}

void T_3D_EvaluationScreen::EditValueCallback(double dValue)
{
    TProject::TSettings& S = m_Project.m_Settings;
    using TViews = T_3D_TopViews;
    using TScreen = T_3D_EvaluationScreen;
    // The callback gets only a value, so the focused control tells which setting it belongs to.
    // StoreEditedValue reports whether the setting changed, and FollowStep does nothing for a step
    // that left it alone.
    switch (FocusedID(m_Interface))
    {
    case CONTROL_3D_DEPTH:
        // The side view keeps its picture when the depth changes; only its marker lines move. The
        // coordinate cases are the mirror image: a new section, and just a moved line in the top
        // view.
        FollowStep(StoreEditedValue(S.m_szZSlice, dValue), &TScreen::UpdateDepthButtonText,
                   {TViews::UPDATE_TOP_VIEW}, true);
        break;
    case CONTROL_CONTRAST:
        FollowStep(
            StoreEditedValue(m_Views.m_bEMView ? S.m_iEMContrastValue : S.m_iContrastValue, dValue),
            nullptr, {TViews::UPDATE_TOP_VIEW, TViews::UPDATE_SIDE_VIEW}, false);
        break;
    case CONTROL_TIME_GAIN:
    {
        // Stored once, ahead of the branch: asking a second time would find the value already
        // equal and report no change.
        const bool bChanged = StoreEditedValue(S.m_iTimeGainValue, dValue);
        // The EM view has no time gain.
        if (m_Views.m_bEMView)
            FollowStep(bChanged, nullptr, {TViews::UPDATE_TIME_GAIN, TViews::UPDATE_SIDE_VIEW},
                       false);
        else
            FollowStep(
                bChanged, nullptr,
                {TViews::UPDATE_TIME_GAIN, TViews::UPDATE_TOP_VIEW, TViews::UPDATE_SIDE_VIEW},
                false);
        break;
    }
    case CONTROL_3D_X_COORD:
        FollowStep(StoreEditedValue(S.m_szXSlice, dValue), &TScreen::UpdateXCoordButtonText,
                   {TViews::UPDATE_SIDE_VIEW}, true);
        break;
    case CONTROL_3D_Y_COORD:
        FollowStep(StoreEditedValue(S.m_szYSlice, dValue), &TScreen::UpdateYCoordButtonText,
                   {TViews::UPDATE_SIDE_VIEW}, true);
        break;
    case CONTROL_3D_ANGLE:
        FollowStep(StoreEditedValue(S.m_IntAngle, dValue), &TScreen::UpdateAngleButtonText,
                   {TViews::UPDATE_TOP_VIEW}, false);
        break;
    case CONTROL_3D_APERTURE:
        FollowStep(StoreEditedValue(S.m_szThickness, dValue), &TScreen::UpdateApertureButtonText,
                   {TViews::UPDATE_TOP_VIEW}, true);
        break;
    case CONTROL_3D_THRESHOLD:
        FollowStep(StoreEditedValue(S.m_ThresholdLevel, dValue), &TScreen::UpdateThresholdStepText,
                   {TViews::UPDATE_TOP_VIEW}, false);
        break;
    default:
        break;
    }
}

void T_3D_EvaluationScreen::FollowStep(bool bChanged, void (T_3D_EvaluationScreen::*pText)(),
                                       std::initializer_list<T_3D_TopViews::TUpdate> Deferred,
                                       bool bLines)
{
    // A step at the end of a range leaves the value as it was and must not cause a redraw. After a
    // real change the cheap parts, text and lines, follow immediately, so the knob stays
    // responsive while the pictures wait. pText may be null for controls without a text of their
    // own.
    if (!bChanged)
        return;
    if (pText)
        (this->*pText)();
    for (const T_3D_TopViews::TUpdate Update : Deferred)
        m_Views.Defer(Update);
    if (bLines)
        m_Views.UpdateLines();
}

// AGC and HFIR run exactly while a threshold is set.
void T_3D_EvaluationScreen::UpdateThresholdStepText()
{
    m_Views.UpdateAGC_AndHFIR();
    UpdateThresholdButtonText();
}

// ---------------------------------------------------------------------------
// Commands

void T_3D_EvaluationScreen::OnClick(T_SDL_Control* pControl)
{
    switch (pControl->GetID())
    {
    case CONTROL_MEAS_EXIT:
        Leave();
        break;
    case CONTROL_3D_MENU:
        RunMenu();
        break;
    case CONTROL_3D_EM:
        if (m_Project.HasEM())
            SwitchEMView();
        break;
    case CONTROL_3D_GRID_SETTINGS:
        RunGridSettings();
        break;
    case CONTROL_3D_FULL_SCREEN:
        RunFullScreen();
        break;
    default:
        break;
    }
}

void T_3D_EvaluationScreen::Leave()
{
    // After an acquisition the leave list takes the place of the question, whatever m_bAskOnExit
    // says. A result of 0 means stay, so 0 cannot serve as an end code of this screen.
    if (m_bAfterAcquisition)
    {
        if (const int iResult = ChooseLeaving())
            Finish(iResult);
        return;
    }
    // The box is opened only when asking is wanted, and any answer other than yes keeps the screen
    // open.
    if (m_bAskOnExit &&
        ShowYesNoMessage(String(STRING_LEAVE_CAPTION), String(STRING_3D_LEAVE_QUESTION),
                         &m_Interface, CONTROL_NO, nullptr, nullptr) != CONTROL_YES)
        return;
    Finish(1);
}

size_t T_3D_EvaluationScreen::ChooseRow(unsigned uList, int iLine, unsigned uButton)
{
    TListSDL_Control* pList = ListOf(m_Interface, uList, iLine);
    // The list lies over the views only while a row is being chosen. The focus then returns to the
    // button that opened it, so the knob does not stay on a hidden list.
    pList->ShowOverlaid(true);
    pList->EnterSelectMode();
    pList->HideOverlaid();
    m_Interface.SetFocus(m_Interface.GetControl(uButton), false);
    return pList->GetSelectedItem();
}

int T_3D_EvaluationScreen::ChooseLeaving()
{
    switch (ChooseRow(CONTROL_3D_LEAVE_LIST, LEAVE_LIST_LINE, CONTROL_MEAS_EXIT))
    {
    case LEAVE_ROW_DONE:
        return 1;
    case LEAVE_ROW_NEXT_GRID:
        return RESULT_NEXT_GRID;
    default:
        return 0;
    }
}

void T_3D_EvaluationScreen::RunMenu()
{
    switch (ChooseRow(CONTROL_3D_MENU_LIST, MENU_LIST_LINE, CONTROL_3D_MENU))
    {
    case MENU_ROW_SETTINGS:
        RunEvalSettings();
        break;
    case MENU_ROW_SLICE_IMAGES:
        RunSliceImages();
        break;
    default:
        break;
    }
}

// The settings screen shows the line at the slice position; accepted, the
// volume is built anew for its values. Either way the operator finds the
// slice position where it was.
void T_3D_EvaluationScreen::RunEvalSettings()
{
    TProject::TSettings& S = m_Project.m_Settings;
    // Copies, not references: S refers to the live settings, which the settings screen and the
    // processing may both change.
    const unsigned uXSlice = S.m_szXSlice;
    const unsigned uYSlice = S.m_szYSlice;
    // Declared outside the block because the settings screen is destroyed at its end. Its profile
    // and sample buffers are thus freed before the volume is built.
    int iResult;
    {
        T_3D_EvalSettingScreen Screen(m_Project, m_Views.m_Stage);
        iResult = Screen.m_Interface.Activate(Screen, &m_Interface);
        // The processing saves the same header: a failure of both is said once.
        m_HeadersError = Screen.m_HeadersError;
    }
    if (iResult == 1)
    {
        // The new velocity changes the depth map, so this comes first: the ruler, the gains and
        // the volume all have to fit the new map.
        m_Views.UpdateDepthResamp();
        UpdateYRuler();
        // The gains belong to the depth map's rows, which the velocity moves.
        m_Views.UpdateTimeGainFilter();
        const bool bProcessed = ProcessUnderWaitBox(*this);
        // Shown before the result is looked at, so a header failure is reported even when the
        // processing failed too.
        ShowKeptError(&m_Interface, m_HeadersError);
        if (!bProcessed)
            return;
    }
    else if (iResult != 2)
    {
        // A result of 2 means the old values are back and the volume still fits them. Anything
        // else, such as 6 for an unreadable line, ends the evaluation with the same code.
        m_Interface.Deactivate(iResult);
        return;
    }
    // Put back only after the processing, and before Refresh draws the lines and texts from them.
    S.m_szXSlice = uXSlice;
    S.m_szYSlice = uYSlice;
    Refresh();
}

void T_3D_EvaluationScreen::RunSliceImages()
{
    {
        T_3D_SliceImageScreen Screen(m_Project, m_Matrix, 0.0);
        Screen.m_Interface.Activate(Screen, &m_Interface);
    }
    // The screen's block has ended here, so the views are drawn again from the settings and the
    // volume after it is gone.
    Refresh();
}

void T_3D_EvaluationScreen::RunFullScreen()
{
    {
        T_3D_FullScreen Screen(m_Project, m_Matrix);
        Screen.m_Interface.Activate(Screen, &m_Interface);
    }
    Refresh();
}

// View only: nothing here changes.
void T_3D_EvaluationScreen::RunGridSettings()
{
    T_3D_ProjectSettingsScreen Screen(m_Project);
    Screen.m_Interface.Activate(Screen, &m_Interface);
}

// The top view is drawn once, with its new lines.
void T_3D_EvaluationScreen::SwitchEMView()
{
    // The flag changes first, as the lines, the top view, the button look and the contrast gauge
    // below all depend on it. The gauge has to follow because each kind of view keeps its own
    // contrast.
    m_Views.m_bEMView = !m_Views.m_bEMView;
    {
        const T_SDL_RedrawLocker<T_SDL_Control> Lock(*m_Views.m_pTopView);
        m_Views.UpdateLines();
        m_Views.UpdateTopView();
    }
    UpdateEM_ButtonImages(m_Interface, m_Views.m_bEMView);
    UpdateContrastButton();
}

void T_3D_EvaluationScreen::Refresh()
{
    // The marker lines are updated within UpdateInterface. The time gains are not worked out here,
    // so a caller that moved the depth map must do that beforehand, as RunEvalSettings does.
    UpdateInterface();
    m_Views.UpdateSideView();
    m_Views.UpdateTopView();
}

// After an acquisition the live settings take the processing values the
// operator settled on here, for the next grid.
void T_3D_EvaluationScreen::Finish(int iResult)
{
    // A failed header save is shown, but the screen still ends with iResult.
    g_ProjectDeviceGlobals.UpdateSettings(m_Project.m_Settings, !m_bAfterAcquisition);
    SaveHeadersShowingError(&m_Interface, m_Project, "", true);
    m_Interface.Deactivate(iResult);
}

// ---------------------------------------------------------------------------
// Buttons and texts

// Each coordinate button is drawn once, with its look and text together.
void T_3D_EvaluationScreen::UpdateInterface()
{
    const T_SDL_RedrawLocker<T_SDL_Control> XLock(*m_Interface[CONTROL_3D_X_COORD]);
    const T_SDL_RedrawLocker<T_SDL_Control> YLock(*m_Interface[CONTROL_3D_Y_COORD]);
    UpdateContrastButton();
    UpdateTimeGainButton();
    UpdateCoordButtonImages(m_Interface, m_Views.m_Stage);
    UpdateEM_ButtonImages(m_Interface, m_Views.m_bEMView);
    m_Views.UpdateLines();
    UpdateXCoordButtonText();
    UpdateYCoordButtonText();
    UpdateDepthButtonText();
    UpdateAngleButtonText();
    UpdateApertureButtonText();
    UpdateThresholdButtonText();
}

void T_3D_EvaluationScreen::UpdateContrastButton()
{
    const TProject::TSettings& S = m_Project.m_Settings;
    PrepareSliderButton(m_Interface[CONTROL_CONTRAST], m_ContrastImage,
                        m_Views.m_bEMView ? S.m_iEMContrastValue : S.m_iContrastValue,
                        CONTRAST_RANGE);
}

void T_3D_EvaluationScreen::UpdateTimeGainButton()
{
    PrepareSliderButton(m_Interface[CONTROL_TIME_GAIN], m_TimeGainImage,
                        m_Project.m_Settings.m_iTimeGainValue, TIME_GAIN_RANGE);
}

void T_3D_EvaluationScreen::UpdateDepthButtonText()
{
    const TProject::TSettings& S = m_Project.m_Settings;
    const unsigned uSlices = m_Views.m_DepthResamp.GetNOut();
    YRB_CHECK(uSlices > 0);
    // Turns the slice, a row of the depth map, into a sample. With 512 samples and 480 rows, slice
    // 240 gives 512 * 240 / 480 = 256. Multiplying first matters: 512 / 480 is 1 in whole numbers
    // and would give 240.
    const unsigned uSample = m_Project.GetSamplesPerTrace() * S.m_szZSlice / uSlices;
    const bool bSmall = S.GetSmallDepthUnits();
    const double dDepth = S.GetDepthOfSampleMeters(PT_3D, S.m_dSysCal, static_cast<int>(uSample)) *
                          g_UnitsConv[UNITS_SI][false][S.m_Units][bSmall];
    // The star in the format takes the number of decimals from an int argument, hence the cast.
    UpdateButtonText(m_Interface[CONTROL_3D_DEPTH],
                     YString::Formatted("%.*lf", int(g_DepthPrecision[S.m_Units][bSmall]), dDepth));
}

void T_3D_EvaluationScreen::UpdateXCoordButtonText()
{
    const TProject::TSettings& S = m_Project.m_Settings;
    // The position is the slice index times the point spacing: slice 30 at a spacing of 0.05 is
    // 1.5, which Format3D_Coordinate turns into text.
    UpdateButtonText(m_Interface[CONTROL_3D_X_COORD],
                     Format3D_Coordinate(S, S.m_szXSlice * S.m_dPointInterval));
}

void T_3D_EvaluationScreen::UpdateYCoordButtonText()
{
    const TProject::TSettings& S = m_Project.m_Settings;
    UpdateButtonText(m_Interface[CONTROL_3D_Y_COORD],
                     Format3D_Coordinate(S, S.m_szYSlice * S.m_dPointInterval));
}

void T_3D_EvaluationScreen::UpdateAngleButtonText()
{
    UpdateButtonText(m_Interface[CONTROL_3D_ANGLE],
                     FormatSignedAngle(m_Project.m_Settings.m_IntAngle));
}

void T_3D_EvaluationScreen::UpdateApertureButtonText()
{
    UpdateButtonText(m_Interface[CONTROL_3D_APERTURE],
                     YString::Formatted("%u", m_Project.m_Settings.m_szThickness));
}

void T_3D_EvaluationScreen::UpdateThresholdButtonText()
{
    // Signed, unlike the aperture's text, because the level may be negative for a single slice.
    UpdateButtonText(m_Interface[CONTROL_3D_THRESHOLD],
                     YString::Formatted("%d", m_Project.m_Settings.m_ThresholdLevel));
}

void T_3D_EvaluationScreen::UpdateYRuler()
{
    // Reads the depth range kept by the views, so UpdateDepthResamp has to run before this
    // whenever the velocity changed.
    SetSideViewDepthAxis(*m_Views.m_pSideView, m_Project, m_Views.m_DepthRange);
}
