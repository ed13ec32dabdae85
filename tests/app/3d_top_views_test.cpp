// The views of a 3D volume that the 3D screens share: the radar top view of
// a grid of 3 x 3 points worked out by hand, straight and skewed; the EM top
// view of two lines each way, its rows placed across the lines; the marker
// lines of each kind of screen; a recorded grid's buried object where the
// top and the side view show it; each kind's deferred updates.

#include "app/3d_top_views.h"

#include "YRB_YTL/globals.h"
#include "app/3d_matrix.h"
#include "app/3d_screen_furniture.h"
#include "app/custom_controls.h"
#include "app/project_device_globals.h"

#include "support/grid_fixture.h"
#include "support/grid_settings.h"
#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{

// A data view standing alone, without rulers: its lines are set, never drawn.
std::unique_ptr<TDataViewSDL_Control> DataView(const TRect<int>& Rect, unsigned uVertLines,
                                               unsigned uHorzLines)
{
    TDataViewSDL_Control::TDefinition Definition;
    Definition.m_Rect = Rect;
    Definition.m_Rulers = TRect<bool>(false, false, false, false);
    auto pView = std::make_unique<TDataViewSDL_Control>(Definition);
    pView->SetNVertLines(uVertLines);
    pView->SetNHorzLines(uHorzLines);
    return pView;
}

// The top-view memory, which the views compute into.
class TopViewImageTest : public testing::Test
{
protected:
    void SetUp() override { g_ProjectDeviceGlobals.m_DataBuffer.Allocate(); }
    void TearDown() override { g_ProjectDeviceGlobals.m_DataBuffer.Release(); }

    // The image's value of grid position (x, y): row x, column P - 1 - y.
    static float At(unsigned uRow, unsigned y, unsigned P)
    {
        return GetTopViewImage()[size_t{uRow} * TOP_VIEW_ROW + (P - 1 - y)];
    }
};

// ---------------------------------------------------------------------------
// Radar top view

// Two lines each way, 3 points each, lines 2 points apart. Slice 1 of the
// cells holds the slabs (thickness 1, no threshold, no AGC; rows of 3 points
// keep their level): lines parallel to Y V[line][y], parallel to X
// H[line][x]. The gain of slice 1 is 2. The first image blends V across X,
// the second H across Y; a skew of 30 degrees over the 2 points of a line
// spacing shifts the lines either side of the middle position one point
// along themselves, opposite ways, the ends of a line repeating.
TEST_F(TopViewImageTest, RadarViewOfThreeByThreePoints)
{
    const float V[2][3] = {{0.1f, 0.2f, 0.4f}, {0.5f, 0.7f, 0.8f}};
    const float H[2][3] = {{-0.1f, -0.3f, -0.4f}, {-0.6f, -0.7f, -0.9f}};
    TGridSettings Grid(0.2, 0.2, 0.2, 0.1, false);
    T_3D_Matrix Volume;
    ASSERT_TRUE(Volume.Create(Grid.m_Project, DepthMap(3)));
    for (unsigned l = 0; l < 2; ++l)
        for (unsigned p = 0; p < 3; ++p)
            for (unsigned k = 0; k < 3; ++k)
            {
                Volume.m_ppVertData[l * 3 + p][k] = k == 1 ? V[l][p] : 0.9f;
                Volume.m_ppHorzData[l * 3 + p][k] = k == 1 ? H[l][p] : -0.9f;
            }
    T_3D_TopViews Views(VIEWS_EVALUATION, Grid.m_Project, Volume, 1);
    Views.m_LinesXResamp.AllocateLinear(2, 3, false);
    Views.m_LinesYResamp.AllocateLinear(2, 3, false);
    for (const float f : {3.0f, 2.0f, 5.0f})
        Views.m_TimeGain.Add(1) = f;
    TProject::TSettings& S = Grid.m_Project.m_Settings;
    S.m_szZSlice = 1;
    S.m_szThickness = 1;
    S.m_ThresholdLevel = 0;
    Views.UpdateAGC_AndHFIR();
    const struct
    {
        int m_iAngle;
        int m_iContrast;
        bool m_bMigration;
        // 0.3 x 1.11 ^ contrast, times 0.6 with migration.
        double m_dFactor;
        // [x][y], before gain and factor.
        float m_First[3][3];
        float m_Second[3][3];
    } Cases[] = {
        {0,
         0,
         false,
         0.3,
         {{0.1f, 0.2f, 0.4f}, {0.3f, 0.45f, 0.6f}, {0.5f, 0.7f, 0.8f}},
         {{-0.1f, -0.35f, -0.6f}, {-0.3f, -0.5f, -0.7f}, {-0.4f, -0.65f, -0.9f}}},
        {30,
         0,
         true,
         0.18,
         {{0.1f, 0.2f, 0.4f}, {0.4f, 0.45f, 0.5f}, {0.5f, 0.7f, 0.8f}},
         {{-0.1f, -0.45f, -0.6f}, {-0.3f, -0.5f, -0.7f}, {-0.4f, -0.55f, -0.9f}}},
        {-30,
         10,
         false,
         0.3 * 2.8394205,
         {{0.1f, 0.2f, 0.4f}, {0.35f, 0.45f, 0.55f}, {0.5f, 0.7f, 0.8f}},
         {{-0.1f, -0.4f, -0.6f}, {-0.3f, -0.5f, -0.7f}, {-0.4f, -0.6f, -0.9f}}},
        // A header's angle beyond the editor's range: every shift reaches
        // past the lines' ends, which both lines of the middle positions
        // read.
        {90,
         0,
         false,
         0.3,
         {{0.1f, 0.2f, 0.4f}, {0.45f, 0.45f, 0.45f}, {0.5f, 0.7f, 0.8f}},
         {{-0.1f, -0.5f, -0.6f}, {-0.3f, -0.5f, -0.7f}, {-0.4f, -0.5f, -0.9f}}},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE("angle " + std::to_string(Case.m_iAngle));
        S.m_IntAngle = Case.m_iAngle;
        S.m_iContrastValue = Case.m_iContrast;
        S.m_bMigration = Case.m_bMigration;
        Views.UpdateGPRTopView();
        const double dGain = 2 * Case.m_dFactor;
        for (unsigned x = 0; x < 3; ++x)
            for (unsigned y = 0; y < 3; ++y)
            {
                SCOPED_TRACE("x " + std::to_string(x) + ", y " + std::to_string(y));
                const double dFirst = Case.m_First[x][y] * dGain;
                const double dSecond = Case.m_Second[x][y] * dGain;
                EXPECT_NEAR(At(3 + x, y, 3), dSecond, 1e-5);
                EXPECT_NEAR(At(x, y, 3), (dFirst + dSecond) / 2, 1e-5);
            }
    }
}

// ---------------------------------------------------------------------------
// EM top view

// Two lines each way, 5 points each, 4 points apart; the EM rows lie one
// point either side of their line (separation 0.3 m, points 0.1 m apart).
// Across X (lines parallel to Y) the rows lie at -1 (line 0 row 0), 1, 3
// and 5 (line 1 row 1), so positions 0, 2 and 4 are half-way between two
// rows and 1 and 3 on a row; across Y the rows of each line come the other
// way round: -1 is line 0's row 1. Row r of line L holds 100 L + 10 r + k y
// (lines parallel to Y) or 1000 + 100 L + 10 r + k x (parallel to X), its
// slope k 1, 3, 2, 4 for rows (0, 0), (0, 1), (1, 0), (1, 1), so that a
// shift the wrong way shows. Without skew, pass 1 gives 5 + 2y, 10 + 3y,
// 55 + 2.5y, 100 + 2y, 105 + 3y at x = 0 ... 4 and pass 2 1005 + 2x,
// 1000 + x, 1055 + 2.5x, 1110 + 4x, 1105 + 3x at y = 0 ... 4; the image is
// their mean, scaled by the EM contrast 20 onto [-1, 1].
TEST_F(TopViewImageTest, EMViewBlendsTheRowsOfBothDirections)
{
    TGridSettings Grid(0.4, 0.4, 0.4, 0.1, true);
    T_3D_Matrix Volume;
    ASSERT_TRUE(Volume.Create(Grid.m_Project, DepthMap(3)));
    ASSERT_EQ(Volume.m_szVertProfileLength, 5u);
    const float SLOPES[2][2] = {{1, 3}, {2, 4}};
    for (unsigned L = 0; L < 2; ++L)
        for (unsigned r = 0; r < 2; ++r)
            for (unsigned p = 0; p < 5; ++p)
            {
                const float fRow = float(100 * L + 10 * r) + SLOPES[L][r] * p;
                Volume.m_pVertEM[(2 * L + r) * 5 + p] = fRow;
                Volume.m_pHorzEM[(2 * L + r) * 5 + p] = 1000 + fRow;
            }
    T_3D_TopViews Views(VIEWS_EVALUATION, Grid.m_Project, Volume, 1);
    Views.m_EMXResamp.AllocateLinear(Grid.m_Project, TEmResampMap::EM_MODE_X);
    Views.m_EMYResamp.AllocateLinear(Grid.m_Project, TEmResampMap::EM_MODE_Y);
    TProject::TSettings& S = Grid.m_Project.m_Settings;
    S.m_iEMContrastValue = 20;
    S.m_IntAngle = 0;
    Views.UpdateEMTopView();
    const double PASS_1[5][2] = {{5, 2}, {10, 3}, {55, 2.5}, {100, 2}, {105, 3}};
    const double PASS_2[5][2] = {{1005, 2}, {1000, 1}, {1055, 2.5}, {1110, 4}, {1105, 3}};
    const auto Mean = [&](unsigned x, unsigned y)
    { return (PASS_1[x][0] + PASS_1[x][1] * y + PASS_2[y][0] + PASS_2[y][1] * x) / 2; };
    double dMin = Mean(0, 0);
    double dMax = dMin;
    for (unsigned x = 0; x < 5; ++x)
        for (unsigned y = 0; y < 5; ++y)
        {
            dMin = std::min(dMin, Mean(x, y));
            dMax = std::max(dMax, Mean(x, y));
        }
    for (unsigned x = 0; x < 5; ++x)
        for (unsigned y = 0; y < 5; ++y)
            EXPECT_NEAR(At(x, y, 5), 2 * (Mean(x, y) - dMin) / (dMax - dMin) - 1, 1e-5)
                << "x " << x << ", y " << y;
    // Neither the slice nor the thickness changes it.
    const std::vector<float> Straight(GetTopViewImage(), GetTopViewImage() + 5 * TOP_VIEW_ROW);
    S.m_szZSlice = 2;
    S.m_szThickness = 11;
    Views.UpdateEMTopView();
    EXPECT_EQ(std::vector<float>(GetTopViewImage(), GetTopViewImage() + 5 * TOP_VIEW_ROW),
              Straight);
    // 45 degrees, two points between rows: half-way, pass 1 reads the left
    // row one point back and the right one a point ahead (y - 1, y + 1),
    // pass 2 the other way (x + 1, x - 1), each clamped to the row; on a row
    // only its own value counts. By hand the means are 506.5 at (0, 0), 507
    // at (1, 1), 559 at (2, 2) and 582.5 at (3, 2); the image is linear in
    // them.
    S.m_IntAngle = 45;
    Views.UpdateEMTopView();
    const double dScale = (At(3, 2, 5) - At(0, 0, 5)) / (582.5 - 506.5);
    EXPECT_NEAR(At(1, 1, 5) - At(0, 0, 5), dScale * (507 - 506.5), 1e-5);
    EXPECT_NEAR(At(2, 2, 5) - At(0, 0, 5), dScale * (559 - 506.5), 1e-5);
}

// ---------------------------------------------------------------------------
// Marker lines

class MarkerLinesTest : public testing::Test
{
protected:
    MarkerLinesTest() : m_Grid(1.0, 0.8, 0.2, 0.05, false)
    {
        m_Volume.Create(m_Grid.m_Project, DepthMap(8));
        TProject::TSettings& S = m_Grid.m_Project.m_Settings;
        S.m_szXSlice = 4;
        S.m_szYSlice = 6;
        S.m_szZSlice = 1;
        S.m_szThickness = 4;
    }

    std::unique_ptr<T_3D_TopViews> Views(T_3D_ViewsKind Kind)
    {
        auto pViews = std::make_unique<T_3D_TopViews>(Kind, m_Grid.m_Project, m_Volume, 0);
        pViews->m_pTopView = m_pTopView.get();
        pViews->m_pSideView = m_pSideView.get();
        pViews->m_PrimaryLineColor = PRIMARY;
        pViews->m_SecondaryLineColor = SECONDARY;
        pViews->m_DepthRange = TSegment<double>(-0.1, 1.5);
        return pViews;
    }

    static void ExpectLine(const TArray<double, true>& Values, const TArray<unsigned, true>& Colors,
                           size_t i, double dValue, unsigned uColor)
    {
        EXPECT_NEAR(Values[i], dValue, 1e-9) << "line " << i;
        EXPECT_EQ(Colors[i], uColor) << "line " << i;
    }

    static constexpr unsigned PRIMARY = 0x0000FF;
    static constexpr unsigned SECONDARY = 0x00FF00;

    TGridSettings m_Grid;
    T_3D_Matrix m_Volume;
    std::unique_ptr<TDataViewSDL_Control> m_pTopView = DataView(TRect<int>(0, 0, 100, 80), 1, 1);
    std::unique_ptr<TDataViewSDL_Control> m_pSideView =
        DataView(TRect<int>(0, 100, 100, 180), 1, 3);
    // Where the views put a line they hide.
    const double m_dHiddenVert = m_pTopView->m_VertLines[0];
    const double m_dHiddenHorz = m_pTopView->m_HorzLines[0];
};

// The top view's cross-hair at X-SLICE x 0.05 and Y-SLICE x 0.05, the line
// the side view cuts through primary; the side view's crossing line (while
// it shows the current direction) secondary, its slab lines at slices 1, 0
// (clamped from -1) and 3 of 8 over the depths [-0.1, 1.5], primary in
// radar view and secondary in EM view.
TEST_F(MarkerLinesTest, EvaluationMarksTheCutAndTheSlab)
{
    const std::unique_ptr<T_3D_TopViews> pViews = Views(VIEWS_EVALUATION);
    TDataViewSDL_Control& Top = *m_pTopView;
    TDataViewSDL_Control& Side = *m_pSideView;
    pViews->m_Stage = GVS_PARALLEL_Y;
    pViews->m_SideViewStage = GVS_PARALLEL_Y;
    pViews->UpdateLines();
    ExpectLine(Top.m_VertLines, Top.m_VertLineColors, 0, 0.2, PRIMARY);
    ExpectLine(Top.m_HorzLines, Top.m_HorzLineColors, 0, 0.3, SECONDARY);
    ExpectLine(Side.m_VertLines, Side.m_VertLineColors, 0, 0.3, SECONDARY);
    ExpectLine(Side.m_HorzLines, Side.m_HorzLineColors, 0, 0.1, PRIMARY);
    ExpectLine(Side.m_HorzLines, Side.m_HorzLineColors, 1, -0.1, PRIMARY);
    ExpectLine(Side.m_HorzLines, Side.m_HorzLineColors, 2, 0.5, PRIMARY);

    pViews->m_Stage = GVS_PARALLEL_X;
    pViews->m_SideViewStage = GVS_PARALLEL_X;
    pViews->m_bEMView = true;
    pViews->UpdateLines();
    ExpectLine(Top.m_VertLines, Top.m_VertLineColors, 0, 0.2, SECONDARY);
    ExpectLine(Top.m_HorzLines, Top.m_HorzLineColors, 0, 0.3, PRIMARY);
    ExpectLine(Side.m_VertLines, Side.m_VertLineColors, 0, 0.2, SECONDARY);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(Side.m_HorzLineColors[i], SECONDARY) << "line " << i;
}

// While the side view shows the other direction its crossing line stays.
TEST_F(MarkerLinesTest, TheCrossingLineWaitsForTheSideView)
{
    const std::unique_ptr<T_3D_TopViews> pViews = Views(VIEWS_EVALUATION);
    pViews->m_Stage = GVS_PARALLEL_X;
    pViews->m_SideViewStage = GVS_PARALLEL_Y;
    pViews->UpdateLines();
    EXPECT_EQ(m_pSideView->m_VertLines[0], m_dHiddenVert);
    EXPECT_NEAR(m_pSideView->m_HorzLines[0], 0.1, 1e-9);
}

// The full screen has no side view; its cross-hair and circle go while the
// circle is off. The slice images mark nothing.
TEST_F(MarkerLinesTest, FullScreenFollowsTheCircleAndSliceImagesHaveNone)
{
    m_pSideView.reset();
    const std::unique_ptr<T_3D_TopViews> pFull = Views(VIEWS_FULL_SCREEN);
    m_pTopView->m_bCircleShown = true;
    pFull->m_bCircle = true;
    pFull->UpdateLines();
    EXPECT_NEAR(m_pTopView->m_VertLines[0], 0.2, 1e-9);
    EXPECT_NEAR(m_pTopView->m_HorzLines[0], 0.3, 1e-9);
    pFull->m_bCircle = false;
    pFull->UpdateLines();
    EXPECT_EQ(m_pTopView->m_VertLines[0], m_dHiddenVert);
    EXPECT_EQ(m_pTopView->m_HorzLines[0], m_dHiddenHorz);
    EXPECT_FALSE(m_pTopView->m_bCircleShown);

    Views(VIEWS_SLICE_IMAGES)->UpdateLines();
    EXPECT_EQ(m_pTopView->m_VertLines[0], m_dHiddenVert);
    EXPECT_EQ(m_pTopView->m_HorzLines[0], m_dHiddenHorz);
}

// ---------------------------------------------------------------------------
// A recorded grid on the evaluation screen's views

// The small grid of the recording (21 x 17 points, lines 4 points apart,
// the object 0.3 m deep below X = Y = 0.4), built as the evaluation builds
// it, on a top view of 200 x 160 pixels and a side view 170 pixels wide and
// 100 deep. Palette entry i is i, so the screen buffer shows the indices.
class RecordedViewsTest : public TRecordedGridTest
{
protected:
    static constexpr double PI = 0.05;
    static constexpr double DEPTH_TOLERANCE = 0.05;

    void SetUp() override
    {
        TRecordedGridTest::SetUp();
        if (HasFatalFailure())
            return;
        m_DeviceGlobals.Allocate(g_ProjectDeviceGlobals);
        g_ProjectDeviceGlobals.m_Resources.Load(
            (std::string(YRB_DATA_FOLDER) + "interface.conf").c_str());
        RecordAndOpen(m_Project);
    }

    void TearDown() override
    {
        m_pViews.reset();
        m_Volume.Release();
        m_Project.Release();
        m_DeviceGlobals.Release();
        TRecordedGridTest::TearDown();
    }

    void Build()
    {
        m_pViews = std::make_unique<T_3D_TopViews>(VIEWS_EVALUATION, m_Project, m_Volume, 1);
        T_3D_TopViews& V = *m_pViews;
        m_pTopView->m_DataRect = TOP;
        m_pSideView->m_DataRect = SIDE;
        V.m_pTopView = m_pTopView.get();
        V.m_pSideView = m_pSideView.get();
        V.UpdateDepthResamp();
        ASSERT_TRUE(m_Volume.Create(m_Project, V.m_DepthResamp));
        ASSERT_TRUE(m_Volume.BuildFromRawData(m_Project, V.m_DepthResamp)) << Text(GetErrorText());
        const unsigned P = m_Volume.m_szVertProfileLength;
        const unsigned Q = m_Volume.m_szHorzProfileLength;
        V.m_TopViewXResamp.AllocateLinear(Q, TOP.right - TOP.left, false);
        V.m_TopViewYResamp.AllocateLinear(P, TOP.bottom - TOP.top, false);
        V.m_LinesXResamp.AllocateLinear(m_Volume.m_szNVertProfiles, Q, false);
        V.m_LinesYResamp.AllocateLinear(m_Volume.m_szNHorzProfiles, P, false);
        V.m_SideViewXResamp.AllocateLinear(Q, SIDE.right - SIDE.left, false);
        V.m_SideViewYResamp.AllocateLinear(P, SIDE.right - SIDE.left, false);
        V.UpdateTimeGainFilter();
        for (unsigned i = 0; i < TProject::PALETTE_SIZE; ++i)
            m_Project.m_Palette[i] = m_Project.m_ThresholdPalette[i] = i;
    }

    // The depth slice nearest the depth in metres.
    unsigned SliceAt(double dMetres) const
    {
        const TProject::TSettings& S = m_Project.m_Settings;
        const double dUnit = g_UnitsConv[UNITS_SI][false][S.m_Units][S.m_bSmallDepthUnits];
        const TSegment<double>& R = m_pViews->m_DepthRange;
        const double dSlice =
            (dMetres * dUnit - R.m_First) / (R.m_Last - R.m_First) * m_Volume.m_szNDepthSlices;
        return static_cast<unsigned>(std::lround(dSlice));
    }

    // The pixel of the area whose palette index lies farthest from the
    // middle (127), from row uFirstRow on.
    static TPoint<unsigned> Strongest(const TRect<unsigned>& Area, unsigned uFirstRow)
    {
        const uint32_t* pBuffer = GetScreenBuffer<uint32_t>();
        TPoint<unsigned> Best(0, 0);
        int iBest = -1;
        for (unsigned r = uFirstRow; r < Area.bottom - Area.top; ++r)
            for (unsigned c = 0; c < Area.right - Area.left; ++c)
            {
                const int iAway =
                    std::abs(int(pBuffer[size_t{Area.top + r} * SB_WIDTH + Area.left + c]) - 127);
                if (iAway > iBest)
                {
                    iBest = iAway;
                    Best = TPoint<unsigned>(c, r);
                }
            }
        return Best;
    }

    static inline const TRect<unsigned> TOP{10, 10, 210, 170};
    static inline const TRect<unsigned> SIDE{300, 10, 470, 110};

    TProject m_Project;
    T_3D_Matrix m_Volume;
    TGlobalsInitializer m_DeviceGlobals;
    std::unique_ptr<TDataViewSDL_Control> m_pTopView = DataView(TRect<int>(10, 10, 210, 170), 1, 1);
    std::unique_ptr<TDataViewSDL_Control> m_pSideView =
        DataView(TRect<int>(300, 10, 470, 110), 1, 3);
    std::unique_ptr<T_3D_TopViews> m_pViews;
};

// The radar top view at the object's depth peaks over the object, and the
// side view through its line, below the air wave and the ground's echo, at
// the object's place and depth (each within two grid points, and 5 cm of
// depth: the echo's strongest lobe need not lie on its apex).
TEST_F(RecordedViewsTest, TheBuriedObjectShowsAtItsPixels)
{
    Build();
    ASSERT_FALSE(HasFatalFailure());
    TProject::TSettings& S = m_Project.m_Settings;
    const double dX = TGridRecording::OBJECT_X;
    const double dY = TGridRecording::OBJECT_Y;
    const double dDepth = TGridRecording::OBJECT_DEPTH;
    S.m_szXSlice = static_cast<unsigned>(std::lround(dX / PI));
    S.m_szYSlice = static_cast<unsigned>(std::lround(dY / PI));
    S.m_szZSlice = SliceAt(dDepth);
    S.m_szThickness = 1;
    S.m_ThresholdLevel = 0;
    m_pViews->UpdateAGC_AndHFIR();
    m_pViews->UpdateTopView();
    const unsigned P = m_Volume.m_szVertProfileLength;
    const unsigned Q = m_Volume.m_szHorzProfileLength;
    const TPoint<unsigned> Top = Strongest(TOP, 0);
    const double dTopX = double(Top.x) / (TOP.right - TOP.left - 1) * (Q - 1) * PI;
    const double dTopY = (P - 1 - double(Top.y) / (TOP.bottom - TOP.top - 1) * (P - 1)) * PI;
    EXPECT_NEAR(dTopX, dX, 2 * PI);
    EXPECT_NEAR(dTopY, dY, 2 * PI);

    m_pViews->m_Stage = GVS_PARALLEL_Y;
    m_pViews->UpdateSideView();
    const TPoint<unsigned> Side = Strongest(SIDE, SliceAt(dDepth / 2));
    const double dSideY = double(Side.x) / (SIDE.right - SIDE.left - 1) * (P - 1) * PI;
    EXPECT_NEAR(dSideY, dY, 2 * PI);
    EXPECT_NEAR(Side.y, SliceAt(dDepth), SliceAt(dDepth) - SliceAt(dDepth - DEPTH_TOLERANCE));
    EXPECT_EQ(m_pViews->m_SideViewStage, GVS_PARALLEL_Y);
}

// Each kind's updates go to the screen's deferred redraw in its order; an
// update ends its own deadline also when it runs outside the deferred way,
// and a kind cannot defer what it lacks.
TEST_F(RecordedViewsTest, EachKindDefersItsOwnUpdates)
{
    Build();
    ASSERT_FALSE(HasFatalFailure());
    T_3D_DeferredRedraw Redraw([](double) {});
    m_pViews->AddDeferredUpdates(Redraw);
    // Time gain, top view, side view: numbers 0, 1 and 2 of the redraw.
    m_pViews->Defer(T_3D_TopViews::UPDATE_TIME_GAIN);
    m_pViews->Defer(T_3D_TopViews::UPDATE_SIDE_VIEW);
    EXPECT_TRUE(Redraw.IsPending(0));
    EXPECT_FALSE(Redraw.IsPending(1));
    EXPECT_TRUE(Redraw.IsPending(2));
    m_pViews->UpdateTimeGainFilter();
    m_pViews->UpdateSideView();
    EXPECT_FALSE(Redraw.IsPending(0));
    EXPECT_FALSE(Redraw.IsPending(2));

    T_3D_DeferredRedraw SliceRedraw([](double) {});
    T_3D_TopViews Slices(VIEWS_SLICE_IMAGES, m_Project, m_Volume, 0);
    Slices.AddDeferredUpdates(SliceRedraw);
    Slices.Defer(T_3D_TopViews::UPDATE_TOP_VIEW);
    EXPECT_TRUE(SliceRedraw.IsPending(0));
    EXPECT_EQ(ErrorTextOf([&] { Slices.Defer(T_3D_TopViews::UPDATE_SIDE_VIEW); }),
              "Verification failed: \"m_pRedraw && HasUpdate(Update)\".");
}

} // namespace

TEST(FirstDepthSliceBelowGround, FollowsTheGroundAndStaysInsideTheVolume)
{
    struct TCase
    {
        size_t szSlices;
        int iZeroSample;
        size_t szSamples;
        size_t szExpected;
    };
    const TCase Cases[] = {
        {300, 0, 512, 1},      // ground at the first sample: just below it
        {300, 64, 512, 38},    // 300 x 64 / 512 = 37.5, truncated, + 1
        {300, -1, 512, 0},     // no ground surface: every slice is below it
        {300, 511, 512, 299},  // ground in the last sample: the last slice
        {300, 600, 512, 299},  // ground beyond the trace: still inside
        {0, 64, 512, 0},       // no slices at all
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(FirstDepthSliceBelowGround(C.szSlices, C.iZeroSample, C.szSamples), C.szExpected)
            << C.szSlices << " slices, ground sample " << C.iZeroSample;
}
