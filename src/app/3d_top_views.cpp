/*
 * Computes the pictures of a radar or EM volume seen from above and from the side, and places the
 * marker lines on them. Data runs in stages: the depth map determines the gain curve, the gain of
 * the current slice goes into the top view's image, and that image is rendered through maps and a
 * palette before the control is redrawn. A table per kind of screen switches the optional parts.
 * Updates can be called directly or deferred, and a direct run cancels its pending twin. The depth
 * map, the gains and the line maps must exist before a radar view is computed.
 */
#include "app/3d_top_views.h"

#include "YRB_SDL/sdl_control.h"
#include "YRB_YTL/debug.h"
#include "app/3d_matrix.h"
#include "app/3d_screen_furniture.h"
#include "app/common.h"
#include "app/custom_controls.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"

#include <algorithm>
#include <cmath>

namespace
{

// EM shifts round half up, a little generously.
const double EM_SHIFT_ROUNDING = 0.0001;

// What tells the kinds apart beyond their updates.
struct TKindTraits
{
    // Permits the EM picture; it appears when the object's own m_bEMView is set as well.
    bool m_bEMView;
    bool m_bThresholdPalette;
    // Places the marker lines again after each rendering of the top view, not just when a line
    // moves.
    bool m_bLinesAfterRender;
    bool m_bTopViewLines;
    // Ties the top view's lines to m_bCircle: while that is false, lines and circle are hidden.
    bool m_bLinesFollowCircle;
    bool m_bSideView;
    // Deferred, in the order served, and the resource value of the delay.
    bool m_bDeferred[T_3D_TopViews::NUM_UPDATES];
    // Shared by the deferred updates of one kind, so they are all registered with the same delay.
    unsigned m_uDelayValueID;
};

const TKindTraits& Traits(T_3D_ViewsKind Kind)
{
    // Rows are picked by the value of T_3D_ViewsKind and columns filled by position, so both must
    // keep the order of their declarations. The third row leaves just the deferred top view,
    // without lines or EM.
    static const TKindTraits TRAITS[] = {
        {true, true, true, true, false, true, {true, true, true}, VALUE_3D_REDRAW_DELAY},
        {true, false, false, true, true, false, {false, true, false}, VALUE_3D_REDRAW_DELAY},
        {false, false, false, false, false, false, {false, true, false}, VALUE_PREVIEW_DELAY},
    };
    return TRAITS[Kind];
}

TDataViewSDL_Control& View(TDataViewSDL_Control* pView)
{
    YRB_CHECK("Data view control expected" && pView);
    return *pView;
}

// An EM shift in points; beyond the whole row it reads the row's end as one
// of the row's length does.
int EM_Shift(float fPoints, unsigned uLength)
{
    // Held as a double because negating the unsigned length would wrap around. Clamping comes
    // before the conversion, so that a huge shift still fits an int. A shift of -2.5 becomes
    // -1.9999 and rounds to -2.
    const double dLength = uLength;
    return static_cast<int>(
        std::clamp(std::floor(fPoints + 0.5 + EM_SHIFT_ROUNDING), -dLength, dLength));
}

// The map covers the outputs with brackets of the volume's lines.
void CheckEM_Map(const TEmResampMap& Map, unsigned uOutputs, unsigned uLines)
{
    // The row length is not checked here; the caller compares it with the image's limits.
    YRB_CHECK(Map.m_pFracs && Map.m_szNItems > 0 && Map.m_szNOut >= uOutputs &&
              Map.m_szNProfiles == uLines);
}

} // namespace

size_t FirstDepthSliceBelowGround(size_t szSlices, int iZeroSample, size_t szSamplesPerTrace)
{
    // Without slices, samples or a valid zero sample there is nothing to skip, so the series may
    // start at slice 0.
    if (szSlices == 0 || iZeroSample < 0 || szSamplesPerTrace == 0)
        return 0;
    // The division finds the slice holding the zero sample and the 1 steps past it: 256 slices,
    // zero sample 40 and 512 samples give 20 + 1 = 21. The 64-bit product cannot wrap as a 32-bit
    // one could, and a result beyond the volume becomes its last slice.
    const int64_t llFirst = static_cast<int64_t>(szSlices) * iZeroSample /
                                static_cast<int64_t>(szSamplesPerTrace) + 1;
    return static_cast<size_t>(std::min<int64_t>(llFirst, static_cast<int64_t>(szSlices) - 1));
}

T_3D_TopViews::T_3D_TopViews(T_3D_ViewsKind Kind, TProject& Project, T_3D_Matrix& Volume,
                             unsigned uWorkers)
    : m_Kind(Kind), m_Project(Project), m_Volume(Volume), m_Workers(uWorkers)
{
}

// ---------------------------------------------------------------------------
// Deferred updates

void T_3D_TopViews::AddDeferredUpdates(T_3D_DeferredRedraw& Redraw)
{
    m_pRedraw = &Redraw;
    // Indexed by TUpdate, so the order must match that enumeration and the flags in the kinds'
    // table. The gains stand before the views that read them.
    static void (T_3D_TopViews::*const RUNS[NUM_UPDATES])() = {&T_3D_TopViews::UpdateTimeGainFilter,
                                                               &T_3D_TopViews::UpdateTopView,
                                                               &T_3D_TopViews::UpdateSideView};
    for (int u = 0; u < NUM_UPDATES; ++u)
        if (HasUpdate(TUpdate(u)))
            m_Updates[u] = Redraw.AddUpdate(Traits(m_Kind).m_uDelayValueID,
                                            [this, pRun = RUNS[u]] { (this->*pRun)(); });
}

void T_3D_TopViews::Defer(TUpdate Update)
{
    // Asking for an update the kind does not defer is a caller's error, as there is no registered
    // entry to pass on.
    YRB_CHECK(m_pRedraw && HasUpdate(Update));
    m_pRedraw->Defer(m_Updates[Update]);
}

bool T_3D_TopViews::HasUpdate(TUpdate Update) const
{
    return Update >= 0 && Update < NUM_UPDATES && Traits(m_Kind).m_bDeferred[Update];
}

// Also when the update runs outside the deferred way.
void T_3D_TopViews::EndDeferred(TUpdate Update)
{
    // Unlike Defer this accepts a missing registration, since the update methods call it at their
    // end for every kind. Cancelling spares a second run of work that has just been done.
    if (m_pRedraw && HasUpdate(Update))
        m_pRedraw->Cancel(m_Updates[Update]);
}

// ---------------------------------------------------------------------------
// Gains and filters

void T_3D_TopViews::UpdateTimeGainFilter()
{
    const TProject::TSettings& S = m_Project.m_Settings;
    YRB_CHECK(S.m_pAntenna);
    const TFiltersSettings& Filters = S.GetFiltersSettings(S.m_Depth);
    const unsigned uSlices = m_DepthResamp.GetNOut();
    // The curve has one gain per output of the depth map, so a changed map resizes it here. New
    // entries start at 1.0 before Generate works on them.
    if (m_TimeGain.GetN() != uSlices)
    {
        m_TimeGain.SetN(uSlices, true);
        std::fill_n(m_TimeGain.GetDataPtr(), uSlices, 1.0f);
    }
    m_TimeGain.Generate(m_DepthResamp, S.m_pAntenna->m_FreqSteps[S.m_Depth] * S.m_dSysCal,
                        Filters.m_iTG_MaxLinCoef, Filters.m_iTG_MaxExpCoef,
                        Filters.m_iTG_StartPoint, S.m_iTimeGainValue);
    EndDeferred(UPDATE_TIME_GAIN);
}

void T_3D_TopViews::UpdateAGC_AndHFIR()
{
    TProject::TSettings& S = m_Project.m_Settings;
    // Both switches follow the threshold: level 0 turns them off, another level turns them on.
    // This changes the settings alone; the volume sees it when UpdateGPRTopView next applies the
    // filters.
    S.m_bAGC_On = S.m_bHFIR_On = S.m_ThresholdLevel != 0;
}

void T_3D_TopViews::UpdateDepthResamp()
{
    const TRect<unsigned>& Area = View(m_pSideView).m_DataRect;
    const TResampMap::TSettings Scale = Get3D_DepthScale(m_Project, Area.bottom - Area.top);
    const TProject::TSettings& S = m_Project.m_Settings;
    // The scale's range is in metres and is shown in the project's depth unit, hence the factor.
    const double dToDepthUnit = g_UnitsConv[UNITS_SI][false][S.m_Units][S.m_bSmallDepthUnits];
    // The gain curve still belongs to the former map after this, so UpdateTimeGainFilter has to
    // follow before the next view is computed.
    m_DepthResamp.AllocateDepthScale(Scale, false);
    m_DepthRange = TSegment<double>(Scale.m_DepthRange.m_First * dToDepthUnit,
                                    Scale.m_DepthRange.m_Last * dToDepthUnit);
}

// ---------------------------------------------------------------------------
// Top-view images

void T_3D_TopViews::UpdateGPRTopView()
{
    const TProject::TSettings& S = m_Project.m_Settings;
    // Catches a gain curve that was not generated yet or is shorter than the volume, before it is
    // indexed below.
    YRB_CHECK(S.m_szZSlice < m_TimeGain.GetN());
    // The sideways offset that skewed lines gather over one profile step: a tangent of 0.5 and a
    // step of 10 give 5.
    const float fShift = GetSkewTangent(S.m_IntAngle) *
                         static_cast<float>(m_Project.GetGridGeometry().m_szProfileStep);
    const TGPRTopView::TParameters Parameters = {
        &m_LinesXResamp, &m_LinesYResamp, m_TimeGain[S.m_szZSlice],
        GetContrastFactor(S.m_iContrastValue, S.m_bMigration), fShift};
    // Must run before Compute, which reads the volume.
    m_Volume.ApplyDynamicFilters(S, m_Workers);
    m_GPRTopView.Compute(m_Volume, Parameters, GetTopViewImage(), m_Workers);
}

// Pass 1 across X (iSign -1) reads A at y - v and B at y - v + s; pass 2
// across Y (iSign +1) reads A at x + v and B at x + v - s.
template <class TEmit>
void T_3D_TopViews::EM_Pass(const TEmResampMap& Map, const float* pRows, unsigned uOutputs,
                            unsigned uLength, int iSign, float fTangent, TEmit Emit) const
{
    TEmResampMap::TWalk Walk(Map);
    const int iLast = static_cast<int>(uLength) - 1;
    for (unsigned o = 0; o < uOutputs; ++o)
    {
        Walk.MoveTo(o);
        const TEmResampMap::TItem& Left = Walk.Left();
        const TEmResampMap::TItem& Right = Walk.Right();
        const float u = Map.m_pFracs[o];
        // The full offset between the two bracketing lines is split at the output's fraction u.
        // With tangent 0.5 and positions 10 and 30 it is 10; at u = 0.3 v is 3 and s is 10, so for
        // iSign 1 the left line is read at q + 3 and the right one at q - 7.
        const float m = fTangent * static_cast<float>(Right.m_iPosition - Left.m_iPosition);
        const int v = EM_Shift(m * u, uLength);
        const int s = EM_Shift(m, uLength);
        // A profile takes two rows of uLength values and m_iRow picks one: profile 3, row 1 with
        // length 100 starts at 700. The size_t makes the product wide enough.
        const float* pLeft = pRows + (2 * size_t(Left.m_iProfile) + Left.m_iRow) * uLength;
        const float* pRight = pRows + (2 * size_t(Right.m_iProfile) + Right.m_iRow) * uLength;
        // q is signed because the shifted index can fall below 0; the clamp then repeats the row's
        // end value.
        for (int q = 0; q <= iLast; ++q)
            Emit(o, static_cast<unsigned>(q), pLeft[std::clamp(q + iSign * v, 0, iLast)],
                 pRight[std::clamp(q + iSign * (v - s), 0, iLast)], u);
    }
}

void T_3D_TopViews::UpdateEMTopView()
{
    const unsigned P = m_Volume.m_szVertProfileLength;
    const unsigned Q = m_Volume.m_szHorzProfileLength;
    YRB_CHECK(m_Volume.m_pVertEM && m_Volume.m_pHorzEM);
    // These limits keep the indices formed by At inside the image, whose lines are TOP_VIEW_ROW
    // values apart.
    YRB_CHECK(P > 0 && P <= TOP_VIEW_ROW && Q <= TOP_VIEW_ROWS);
    CheckEM_Map(m_EMXResamp, Q, m_Volume.m_szNVertProfiles);
    CheckEM_Map(m_EMYResamp, P, m_Volume.m_szNHorzProfiles);
    const TProject::TSettings& S = m_Project.m_Settings;
    g_ProjectDeviceGlobals.m_DataBuffer.ClearData();
    float* pImage = GetTopViewImage();
    // One image line holds one x, and y is turned round: with P = 100, y = 0 lies at index 99 and
    // y = 99 at index 0.
    const auto At = [&](unsigned x, unsigned y) -> float&
    { return pImage[size_t{x} * TOP_VIEW_ROW + (P - 1 - y)]; };
    const float t = GetSkewTangent(S.m_IntAngle);
    // This pass stores its values and the next one averages its own with them, so the two cannot
    // change places.
    EM_Pass(m_EMXResamp, m_Volume.m_pVertEM, Q, P, -1, t,
            [&](unsigned x, unsigned y, float A, float B, float u) { At(x, y) = A + (B - A) * u; });
    // Here the outputs are y and the positions along the row are x, so the function takes its
    // first two arguments the other way round.
    EM_Pass(m_EMYResamp, m_Volume.m_pHorzEM, P, Q, 1, t,
            [&](unsigned y, unsigned x, float A, float B, float u)
            { At(x, y) = (At(x, y) + A + (B - A) * u) * 0.5f; });
    AdjustEMDB(m_Volume, S.m_iEMContrastValue);
}

// ---------------------------------------------------------------------------
// Top view

void T_3D_TopViews::UpdateTopView()
{
    // EM needs the user's choice and a kind that allows it; otherwise the radar picture is made.
    if (m_bEMView && Traits(m_Kind).m_bEMView)
        UpdateEMTopView();
    else
    {
        UpdateGPRTopView();
        // Updated before rendering, because GetTopViewPalette returns this palette while the
        // threshold level is not 0.
        if (Traits(m_Kind).m_bThresholdPalette)
            m_Project.UpdateThreasholdPalette();
    }
    UpdateTopViewRender();
    EndDeferred(UPDATE_TOP_VIEW);
}

const unsigned* T_3D_TopViews::GetTopViewPalette() const
{
    return m_Project.m_Settings.m_ThresholdLevel != 0 ? m_Project.m_ThresholdPalette
                                                      : m_Project.m_Palette;
}

void T_3D_TopViews::RenderTopViewImage()
{
    // Draws the image computed last, without reading the volume again.
    RenderTopView(m_TopViewXResamp, m_TopViewYResamp, View(m_pTopView).m_DataRect,
                  GetTopViewPalette(), m_Workers);
}

// Under the view's redraw lock everything asked for becomes one redraw of
// the whole view when the lock ends.
void T_3D_TopViews::UpdateTopViewRender()
{
    RenderTopViewImage();
    // m_pTopView can be dereferenced here because the rendering above has already checked it.
    const T_SDL_RedrawLocker<T_SDL_Control> Lock(*m_pTopView);
    m_pTopView->Redraw(false);
    if (Traits(m_Kind).m_bLinesAfterRender)
        UpdateLines();
}

// ---------------------------------------------------------------------------
// Marker lines

void T_3D_TopViews::UpdateLines()
{
    if (Traits(m_Kind).m_bTopViewLines)
        UpdateTopViewLines();
    if (Traits(m_Kind).m_bSideView)
        UpdateSideViewLines();
}

// The line the side view cuts through is the primary one.
void T_3D_TopViews::UpdateTopViewLines()
{
    TDataViewSDL_Control& TopView = View(m_pTopView);
    const TDataViewSDL_Control::TLinesUpdateLock Lock(TopView);
    if (Traits(m_Kind).m_bLinesFollowCircle && !m_bCircle)
    {
        TopView.HideHorzLine(0);
        TopView.HideVertLine(0);
        TopView.HideCircle();
        return;
    }
    const TProject::TSettings& S = m_Project.m_Settings;
    // While the side view runs along Y it is cut at the X slice, so the vertical line at that X
    // takes the primary colour, and the horizontal one does in the other direction.
    const auto Color = [&](TGridViewStage Stage)
    { return m_Stage == Stage ? m_PrimaryLineColor : m_SecondaryLineColor; };
    // A slice number times the point interval is the position on the axis: slice 12 at 0.5 lies at
    // 6.0.
    TopView.SetVertLine(0, S.m_szXSlice * S.m_dPointInterval, Color(GVS_PARALLEL_Y));
    TopView.SetHorzLine(0, S.m_szYSlice * S.m_dPointInterval, Color(GVS_PARALLEL_X));
}

// The crossing position while the side view shows the current direction;
// the slab's middle and both ends.
void T_3D_TopViews::UpdateSideViewLines()
{
    TDataViewSDL_Control& SideView = View(m_pSideView);
    const TDataViewSDL_Control::TLinesUpdateLock Lock(SideView);
    const TProject::TSettings& S = m_Project.m_Settings;
    // After a change of direction the side view still shows the old one until it is rendered. Its
    // crossing line stays put till then, and UpdateSideView moves it.
    if (m_SideViewStage == m_Stage)
        SideView.SetVertLine(
            0, (m_Stage == GVS_PARALLEL_Y ? S.m_szYSlice : S.m_szXSlice) * S.m_dPointInterval,
            m_SecondaryLineColor);
    // Signed, since the slab may reach above the volume: slice 3 with thickness 11 gives h = 5 and
    // an upper end of -2, which SliceDepth marks at slice 0.
    const int64_t Z = S.m_szZSlice;
    const int64_t h = S.m_szThickness / 2;
    const unsigned uColor = m_bEMView ? m_SecondaryLineColor : m_PrimaryLineColor;
    SideView.SetHorzLine(0, SliceDepth(Z), uColor);
    SideView.SetHorzLine(1, SliceDepth(Z - h), uColor);
    SideView.SetHorzLine(2, SliceDepth(Z + h), uColor);
}

// Slices beyond the volume mark its first or last one.
double T_3D_TopViews::SliceDepth(int64_t iSlice) const
{
    const int64_t N = m_Volume.m_szNDepthSlices;
    YRB_CHECK(N > 0);
    const double k = static_cast<double>(std::clamp<int64_t>(iSlice, 0, N - 1));
    const double dFirst = m_DepthRange.m_First;
    // Dividing by N places a line at the slice's beginning: with 100 slices over 0 to 2, slice 50
    // lies at 1.0 and slice 99 at 1.98, one step before the range's end.
    return dFirst + k * (m_DepthRange.m_Last - dFirst) / N;
}

// ---------------------------------------------------------------------------
// Side view

void T_3D_TopViews::UpdateSideView()
{
    TDataViewSDL_Control& SideView = View(m_pSideView);
    const TProject::TSettings& S = m_Project.m_Settings;
    const bool bAlongY = m_Stage == GVS_PARALLEL_Y;
    // A view along Y is cut at a fixed X, so its place among the profiles comes from the X map,
    // and the other way round.
    const TResampMap& Lines = bAlongY ? m_LinesXResamp : m_LinesYResamp;
    const unsigned uSlice = bAlongY ? S.m_szXSlice : S.m_szYSlice;
    YRB_CHECK(uSlice < Lines.GetNOut());
    // The map turns the chosen grid point into a source line and a fraction, so a cut may lie
    // between two measured lines. The whole gain curve is passed, as this view spans the depths.
    RenderSideView(m_Volume, m_Stage, Lines.m_SrcIndices[uSlice], Lines.m_Fractions[uSlice],
                   bAlongY ? m_SideViewYResamp : m_SideViewXResamp, SideView.m_DataRect, m_TimeGain,
                   GetContrastFactor(S.m_iContrastValue, S.m_bMigration), m_Project.m_Palette);
    {
        // The inner block ends the redraw lock before the lines are updated below.
        const T_SDL_RedrawLocker<T_SDL_Control> Lock(SideView);
        const TSize<double>& Size = S.m_GridSizes[S.m_Units][S.m_bSmall3D_LengthUnits];
        const YString Title = YString(bAlongY ? "Y" : "X") + " [" +
                              GetUnitDesc(S.m_Units, S.m_bSmall3D_LengthUnits) + "]";
        SideView.SetHorzRange(TSegment<double>(0, bAlongY ? Size.height : Size.width), false,
                              Title);
        SideView.Redraw(false);
    }
    if (m_SideViewStage != m_Stage)
    {
        // Stored before UpdateLines, because UpdateSideViewLines moves the crossing line just when
        // both stages agree.
        m_SideViewStage = m_Stage;
        UpdateLines();
    }
    EndDeferred(UPDATE_SIDE_VIEW);
}
