/*
 * Holds the common part of screens built around one large top view. Construction loads the
 * interface, binds its two data views and registers the deferred updates; activation then reads
 * the grid, checks the slice count and builds the depth map. The layout itself is left to the
 * deriving screen's SetTopView, which activation calls and which combines the placing and set-up
 * steps offered here. The side view stays hidden and serves as a measure, one row per depth slice.
 */
#include "app/3d_top_view_screen.h"

#include "YRB_YTL/debug.h"
#include "app/3d_matrix.h"
#include "app/common.h"
#include "app/custom_controls.h"
#include "app/helpers.h"
#include "app/message_screens.h"
#include "app/project.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"

#include <cmath>

namespace
{

// A control of another type gives null, which the constructor's checks catch.
TDataViewSDL_Control* DataView(T_SDL_Interface& Interface, unsigned uID)
{
    return dynamic_cast<TDataViewSDL_Control*>(Interface[uID]);
}

// How far the view's rulers reach beyond its data area on each side.
TRect<int> RulerMargins(const TDataViewSDL_Control& View)
{
    // The result is four distances packed into a rectangle, not a place on the display: an outer
    // left of 10 and an inner left of 50 give a left margin of 40.
    const TRect<int> Outer = View.GetRect();
    const TRect<int> Inner = View.GetInnerRect();
    return TRect<int>(Inner.left - Outer.left, Inner.top - Outer.top, Outer.right - Inner.right,
                      Outer.bottom - Inner.bottom);
}

// The largest area of the grid's proportions (GX x GY) inside Rect, centred
// in it; an empty grid side gives an empty area.
TRect<int> FitGrid(const TRect<int>& Rect, double GX, double GY)
{
    const double W = Rect.GetWidth();
    const double H = Rect.GetHeight();
    double w = W;
    double h = H;
    // Comparing products instead of quotients needs no division by a side that may be 0. A 10 x 5
    // grid in 800 x 600 compares 6000 with 4000, so the width is kept and the height becomes 5 *
    // 800 / 10 = 400, centred from 100 to 500.
    if (GX * H >= GY * W)
        h = GX == 0 ? 0 : GY * W / GX;
    else
        w = GY == 0 ? 0 : GX * H / GY;
    const double dLeft = Rect.left + (W - w) / 2;
    const double dTop = Rect.top + (H - h) / 2;
    return TRect<int>(static_cast<int>(dLeft), static_cast<int>(dTop), static_cast<int>(dLeft + w),
                      static_cast<int>(dTop + h));
}

} // namespace

T_3D_TopViewScreen::T_3D_TopViewScreen(T_3D_ViewsKind Kind, unsigned uScreen, TProject& Project,
                                       T_3D_Matrix& Matrix)
    : m_Project(Project), m_Matrix(Matrix),
      m_Redraw([this](double dValue) { EditValueCallback(dValue); }), m_Views(Kind, Project, Matrix)
{
    // The registered updates keep a pointer to m_Views, so the object must stay where it is; the
    // class cannot be copied.
    m_Views.AddDeferredUpdates(m_Redraw);
    m_Interface.Setup(Resources().GetInterfaceDef(uScreen));
    m_Views.m_pTopView = DataView(m_Interface, CONTROL_3D_TOP_VIEW);
    // The literal is never null, so the pointer alone decides the check.
    YRB_CHECK("Data view control expected" && m_Views.m_pTopView);
    m_Views.m_pSideView = DataView(m_Interface, CONTROL_3D_SIDE_VIEW);
    YRB_CHECK("Data view control expected" && m_Views.m_pSideView);
    m_Views.m_pSideView->Show(false);
}

void T_3D_TopViewScreen::OnIdle()
{
    // Deferred top views are served from here; a deriving screen that overrides this has to call
    // it.
    m_Redraw.OnIdle();
}

// ---------------------------------------------------------------------------
// Activation and layout

void T_3D_TopViewScreen::ActivateViews()
{
    m_ScreenShotExts = ScreenshotExtensions();
    const TProject::TGridGeometry Grid = m_Project.GetGridGeometry();
    // Needed before SetTopView, because the maps made there run from the grid's lines to these
    // points and from the points to the pixels.
    m_szPointsX = Grid.m_szNQ;
    m_szPointsY = Grid.m_szNP;
    TDataViewSDL_Control& SideView = *m_Views.m_pSideView;
    const TRect<int> Slices = SideView.GetInnerRect();
    YRB_CHECK(Slices.GetHeight() == static_cast<int>(m_Matrix.m_szNDepthSlices));
    // Taken before SetTopView moves the control, so that the defined area remains available for
    // returning to it later.
    m_TopViewRect = TopView().GetInnerRect();
    SetTopView(m_TopViewRect);
    PlaceDataArea(SideView);
    m_szViewHeight = static_cast<unsigned>(Slices.GetHeight());
    // The height equals the slice count, so the depth map has one output per slice. The gain curve
    // takes its length from this map, and the deriving screen its depth limits from the range
    // stored below.
    const TResampMap::TSettings Scale = Get3D_DepthScale(m_Project, m_szViewHeight);
    m_Views.m_DepthResamp.AllocateDepthScale(Scale, false);
    m_Views.m_DepthRange = InDepthUnits(m_Project, Scale.m_DepthRange);
}

void T_3D_TopViewScreen::PlaceTopView(const TRect<int>& Rect, bool bFlushLeft)
{
    TRect<int> Inside(Rect);
    Inside &= TRect<int>(0, 0, SB_WIDTH, SB_HEIGHT);
    const TProject::TSettings& S = m_Project.m_Settings;
    const TSize<double>& Grid = S.m_GridSizes[S.m_Units][S.m_bSmall3D_LengthUnits];
    const TRect<int> Area = FitGrid(Inside, Grid.width, Grid.height);
    const TRect<int> Margins = RulerMargins(TopView());
    // SetRect wants the outer rectangle, so the margins go around the fitted area: an area
    // starting at 100 with a left margin of 40 gives a view starting at 60.
    TRect<int> View(Area.left - Margins.left, Area.top - Margins.top, Area.right + Margins.right,
                    Area.bottom + Margins.bottom);
    // Shifts without resizing: a view from 60 to 700 then reaches from 0 to 640. One that starts
    // at or left of the edge stays where it is.
    if (bFlushLeft && View.left > 0)
        View = TRect<int>(0, View.top, View.right - View.left, View.bottom);
    TopView().SetRect(View);
}

void T_3D_TopViewScreen::SetUpTopView(unsigned uLines)
{
    TDataViewSDL_Control& View = TopView();
    const TProject::TSettings& S = m_Project.m_Settings;
    const bool bSmall = S.m_bSmall3D_LengthUnits;
    const TSize<double>& Grid = S.m_GridSizes[S.m_Units][bSmall];
    const YString Unit = GetUnitDesc(S.m_Units, bSmall);
    View.SetHorzRange(TSegment<double>(0, Grid.width), false, YString("X [") + Unit + "]");
    View.SetVertRange(TSegment<double>(0, Grid.height), true, YString("Y [") + Unit + "]", true, 0,
                      0, 0);
    // Placed anew, out of sight, before the picture is drawn with them.
    for (const size_t szN : {size_t{0}, size_t{uLines}})
    {
        View.SetNHorzLines(szN);
        View.SetNVertLines(szN);
    }
    // Sets the data area whose width and height the pixel maps below are made for, so it cannot
    // move behind them.
    PlaceDataArea(View);
    const TRect<unsigned>& Area = View.m_DataRect;
    const TProject::TGridGeometry Lines = m_Project.GetGridGeometry();
    m_Views.m_TopViewXResamp.AllocateLinear(m_szPointsX, Area.right - Area.left, false);
    m_Views.m_TopViewYResamp.AllocateLinear(m_szPointsY, Area.bottom - Area.top, false);
    m_Views.m_LinesXResamp.AllocateLinear(Lines.m_szNV, m_szPointsX, false);
    m_Views.m_LinesYResamp.AllocateLinear(Lines.m_szNH, m_szPointsY, false);
}

void T_3D_TopViewScreen::MoveTopView(const TRect<int>& Rect)
{
    // A copy, because SetTopView changes the original. If position and size stay the same, the
    // costly rendering is left out.
    const TRect<unsigned> Before = TopView().m_DataRect;
    SetTopView(Rect);
    if (!(TopView().m_DataRect == Before))
        m_Views.UpdateTopView();
}

YString T_3D_TopViewScreen::FormatDepth(double dDepth) const
{
    const TProject::TSettings& S = m_Project.m_Settings;
    const bool bSmall = S.GetSmallDepthUnits();
    // The asterisk takes the number of decimals from an int argument, hence the cast. The unit's
    // temporary string lives until the call is over, so its pointer stays valid.
    return YString::Formatted("%.*lf %s", static_cast<int>(g_DepthPrecision[S.m_Units][bSmall]),
                              dDepth, static_cast<const char*>(GetUnitDesc(S.m_Units, bSmall)));
}

// ---------------------------------------------------------------------------
// Pictures of the display

bool T_3D_TopViewScreen::SaveImage(const YString& Folder, const YString& Name, bool bCropToView)
{
    // The cropped picture takes in the whole control with its rulers, not just the data area.
    const TRect<int> View = TopView().GetRect();
    return SaveScreenImage(Folder, Name, m_ScreenShotExts, bCropToView ? &View : nullptr);
}

void T_3D_TopViewScreen::ReportScreenshotError()
{
    // Shown first, while the error text still belongs to the picture and before the headers are
    // written.
    ShowFileError(nullptr, STRING_3D_SCREENSHOT_FAILED);
    if (m_Project.m_szNTraces != UINT_MAX)
        SaveHeadersShowingError(nullptr, m_Project, "", false);
    m_Interface.Redraw(true);
}
