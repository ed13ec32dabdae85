// The trace view on the unit's display with the shipped English resources:
// the loader's checks, the samples' normalisation, the guide-row clamp, the
// EM values' texts, the strides at 8, 16 and 32 bits per pixel, and what a
// drawing shows of the lines, the EM block and the depth ruler.

#include "app/custom_controls.h"

#include "YRB_SDL/sdl_draw.h"
#include "YRB_SDL/sdl_text.h"
#include "YRB_YTL/structured_info.h"
#include "YRB_YTL/tokens.h"
#include "app/project_device_globals.h"

#include "support/app_screen_fixture.h"
#include "support/surface_map.h"
#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

// The colours a new definition draws in.
const TTraceViewSDL_ControlOwnDefinition DEFAULTS;

// A view at [100;50 - 300;350): edge 8 and ruler 20 give the trace area
// x 120 to 292 from y 58, 284 rows.
class TraceViewTest : public TAppScreenTest<>
{
protected:
    // A fatal assertion in the base's setup only returns from that function, so this check keeps
    // the resources from being loaded onto a screen that was never set up.
    void SetUp() override
    {
        TAppScreenTest<>::SetUp();
        if (HasFatalFailure())
            return;
        LoadInterfaceFile("interface.conf");
    }

    void TearDown() override
    {
        // The observer may still point at a counter on the stack of a test that ended early, so it
        // is removed before the base's teardown can cause another update.
        SetSDL_UpdateObserver(nullptr, nullptr);
        TAppScreenTest<>::TearDown();
    }

    // Adds a disabled view over RECT and keeps it in m_pView, which is null until then, so a test
    // calls this before it touches m_pView. Settings not named here stay at the definition's
    // defaults.
    TTraceViewSDL_Control* AddView(bool bDrawColor = true)
    {
        TTraceViewSDL_Control::TDefinition Definition;
        Definition.m_Rect = RECT;
        Definition.m_bEnabled = false;
        Definition.m_bDrawColor = bDrawColor;
        m_pView = Add<TTraceViewSDL_Control>(Definition);
        return m_pView;
    }

    // Runs the registered "TraceView" loader on a node with the given keys, by way of a real file
    // that the configuration parser reads. The result is the error's text, empty when the loader
    // accepted the keys.
    std::string Load(const std::string& Keys, std::unique_ptr<T_SDL_Control::TDefinition>& pResult)
    {
        WriteBytes("node.conf", "TraceView\n{\n" + Keys + "}\n");
        TStructuredInfo Info;
        Info.Load(Path("node.conf"));
        T_SDL_ResourceID_Map Map;
        TTokens Tokens;
        return ErrorTextOf(
            [&]
            {
                // The loader runs before reset takes its result, so a loader that fails leaves
                // pResult as it was, which is null in the test below.
                pResult.reset(g_SDL_DeviceGlobals.GetControlLoader("TraceView")(
                    Info.GetRootNode().GetFirstChild(), g_ProjectDeviceGlobals.m_Resources, Map,
                    Tokens, Tokens, Tokens));
            });
    }

    static const TRect<int> RECT;
    // These four follow from RECT and the default margins and have to change with them: 100 + 20
    // for X0, 300 - 8 for X1, 50 + 8 for Y0 and 350 - 8 - 58 = 284 for ROWS.
    static constexpr int X0 = 120;
    static constexpr int X1 = 292;
    static constexpr int Y0 = 58;
    static constexpr int ROWS = 284;
    TTraceViewSDL_Control* m_pView = nullptr;
};

const TRect<int> TraceViewTest::RECT(100, 50, 300, 350);

// ---------------------------------------------------------------------------
// The loader

TEST_F(TraceViewTest, LoaderReadsTheKeysAndChecksTheMargins)
{
    // The margin checks are strict: with the default edge of 8, a width or height of 16 is refused
    // because 8 * 2 is not less than 16.
    const struct
    {
        const char* m_pszKeys;
        const char* m_pszError;
    } Cases[] = {
        {"Rect = [0;0 - 100;80)\nEnabled = true\n", ""},
        {"Rect = [0;0 - 100;80)\nDrawColor = false\nDrawCurve = false\nEdgeOffset = 4\n"
         "RulerSize = 30\nVisible = false\n",
         ""},
        {"EdgeOffset = 4\n", "Parameter \"Rect\" not found."},
        {"Rect = [0;80 - 100;0)\n", "Verification failed: \"pDefinition->m_Rect.IsFlatValid()\"."},
        {"Rect = [0;0 - 16;80)\n", "Verification failed: \"(int)pDefinition->m_szEdgeOffset * 2 < "
                                   "pDefinition->m_Rect.GetWidth ()\"."},
        {"Rect = [0;0 - 100;16)\n", "Verification failed: \"(int)pDefinition->m_szEdgeOffset * 2 < "
                                    "pDefinition->m_Rect.GetHeight()\"."},
    };
    for (const auto& Case : Cases)
    {
        std::unique_ptr<T_SDL_Control::TDefinition> pDefinition;
        EXPECT_EQ(Load(Case.m_pszKeys, pDefinition), Case.m_pszError) << Case.m_pszKeys;
        // Refused keys leave no definition, so for them only the error text is compared.
        if (!pDefinition)
            continue;
        auto& Definition = dynamic_cast<TTraceViewSDL_Control::TDefinition&>(*pDefinition);
        // Only the second case names DrawColor, and it also changes the other optional keys
        // compared below, so this one flag picks all the expected values.
        const bool bSecond = std::string(Case.m_pszKeys).find("DrawColor") != std::string::npos;
        // The first case asks for Enabled = true, yet its definition must come out disabled.
        EXPECT_FALSE(Definition.m_bEnabled) << "never enabled";
        EXPECT_EQ(Definition.m_bVisible, !bSecond);
        EXPECT_EQ(Definition.m_bDrawColor, !bSecond);
        EXPECT_EQ(Definition.m_bDrawCurve, !bSecond);
        EXPECT_EQ(Definition.m_szEdgeOffset, bSecond ? 4u : 8u);
        EXPECT_EQ(Definition.m_szRulerSize, bSecond ? 30u : 20u);
        // A control made from the copy must get the original's rectangle. The controls are
        // declared after both definitions and so are destroyed before them.
        std::unique_ptr<T_SDL_Control::TDefinition> pCopy(Definition.CreateCopy());
        std::unique_ptr<T_SDL_Control> pFirst(Definition.CreateControl());
        std::unique_ptr<T_SDL_Control> pSecond(pCopy->CreateControl());
        EXPECT_EQ(RectText(pSecond->GetRect()), "[0;0 - 100;80)");
    }
}

// ---------------------------------------------------------------------------
// Data

TEST(TraceViewTexts, EM_ValuesCarryTheirSign)
{
    // The sign comes from the value and not from the rounded digits: -0.0002 shows zeros but keeps
    // its minus, while -0.00005 counts as zero and gets no sign. A space follows the minus, none
    // the plus.
    const struct
    {
        float m_fValue;
        const char* m_pszText;
    } Cases[] = {
        {-0.00005f, "0.000"}, {0.0f, "0.000"},  {0.25f, "+0.250"},
        {-0.5f, "- 0.500"},   {1.5f, "+1.500"}, {-0.0002f, "- 0.000"},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(Text(FormatEM_Value(Case.m_fValue)), Case.m_pszText) << Case.m_fValue;
}

TEST_F(TraceViewTest, NormalisationScalesThePeakTo08)
{
    AddView();
    // The factor is 0.8 divided by the largest magnitude, whatever that sample's sign: a peak of
    // -0.4 gives 2, so 0.1 becomes 0.2. An all-zero trace has no peak to divide by and must stay
    // zero, and an empty one must be accepted.
    const struct
    {
        std::vector<float> m_In;
        std::vector<float> m_Out;
    } Cases[] = {
        {{0.1f, -0.4f, 0.2f}, {0.2f, -0.8f, 0.4f}},
        {{0.0f, 0.5f}, {0.0f, 0.8f}},
        {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        {{}, {}},
    };
    for (const auto& Case : Cases)
    {
        // One view takes all the cases in turn, so each call has to replace the whole trace, its
        // length included: 3 samples, then 2, 3 and 0.
        m_pView->SetTraceData(Case.m_In.data(), unsigned(Case.m_In.size()), 3, true);
        const TArray<float, true>& Trace = m_pView->GetTrace();
        ASSERT_EQ(Trace.GetN(), Case.m_Out.size());
        for (size_t i = 0; i < Case.m_Out.size(); ++i)
            EXPECT_FLOAT_EQ(Trace[i], Case.m_Out[i]) << i;
        // The zero row is stored even when the trace is empty.
        EXPECT_EQ(m_pView->GetZeroRow(), 3);
    }
    const std::vector<float> Raw = {0.1f, -0.4f};
    m_pView->SetTraceData(Raw.data(), 2, 0, false);
    EXPECT_FLOAT_EQ(m_pView->GetTrace()[1], -0.4f) << "kept without normalising";
}

TEST_F(TraceViewTest, GuideRowsStayOnTheShownRows)
{
    AddView();
    const std::vector<float> Short(50, 0.1f);
    const std::vector<float> Long(400, 0.1f);
    // The last row allowed is one less than the smaller of the sample count and ROWS: row 80 of 50
    // samples becomes 49, row 300 of 400 samples becomes 283. Without samples nothing limits the
    // row, so 500 stays.
    const struct
    {
        const std::vector<float>* m_pTrace;
        unsigned m_uRow;
        int m_iStored;
    } Cases[] = {
        {nullptr, 500, 500},    {&Short, 30, 30},  {&Short, 80, 49},
        {&Long, 300, ROWS - 1}, {&Long, 100, 100},
    };
    for (const auto& Case : Cases)
    {
        const std::vector<float> None;
        const std::vector<float>& Trace = Case.m_pTrace ? *Case.m_pTrace : None;
        m_pView->SetTraceData(Trace.data(), unsigned(Trace.size()), 0, false);
        // The trace is set before the rows because the limit comes from the samples the view
        // holds.
        m_pView->SetGuideRow(1, Case.m_uRow);
        m_pView->SetGuideRow(2, Case.m_uRow);
        EXPECT_EQ(m_pView->m_nGuideRow1, Case.m_iStored) << Trace.size() << " " << Case.m_uRow;
        EXPECT_EQ(m_pView->m_nGuideRow2, Case.m_iStored);
    }
}

// The second hiding draws nothing.
TEST_F(TraceViewTest, HidingTheEM_BlockTwiceRedrawsOnce)
{
    AddView();
    size_t szUpdates = 0;
    // The counter travels through the void pointer, since only a lambda without captures converts
    // to a plain function pointer.
    const auto Count = [](const TRect<int>&, void* pCount) { ++*static_cast<size_t*>(pCount); };
    Step(
        [&]
        {
            const float Values[4] = {0.25f, -0.5f, 0.0f, 1.0f};
            m_pView->SetEM_Data(Values);
            EXPECT_TRUE(m_pView->HasEM_Data());
            // Observed only from here on, so that the drawing that showed the block is not
            // counted.
            SetSDL_UpdateObserver(Count, &szUpdates);
            m_pView->SetEM_Data(nullptr);
            EXPECT_GT(szUpdates, 0u);
            szUpdates = 0;
            m_pView->SetEM_Data(nullptr);
            EXPECT_EQ(szUpdates, 0u);
            // The observer must be gone before szUpdates, to which it holds a pointer.
            SetSDL_UpdateObserver(nullptr, nullptr);
        });
    Run();
}

// ---------------------------------------------------------------------------
// Strides

class TraceStrideDepth : public testing::TestWithParam<int>
{
};

INSTANTIATE_TEST_SUITE_P(BitsPerPixel, TraceStrideDepth, testing::Values(8, 16, 32));

// Samples clamp to [-1, 1]; rows above the clip skip their samples, rows
// below it and columns beside it are left alone.
TEST_P(TraceStrideDepth, GreysOfTheSamplesInsideTheClip)
{
    const TSurfacePtr Surface = CreateTestSurface(GetParam(), 6, 6);
    // A sample of 0 lies halfway between black and white: half of 255, cut to 127, is the 0x7F of
    // 'm'.
    const std::vector<TMapSymbol> Legend = {
        {'r', 0x0000FF}, {'.', 0x000000}, {'m', 0x7F7F7F}, {'w', 0xFFFFFF}};
    // This paints the first row alone. The loop then copies it downwards by the pitch, which may
    // be larger than the pixels of a row.
    PaintMap(Surface.get(), Legend, std::string(6, 'r') + "\n");
    for (int y = 1; y < 6; ++y)
        std::memcpy(static_cast<uint8_t*>(Surface->pixels) + y * Surface->pitch, Surface->pixels,
                    static_cast<size_t>(Surface->pitch));
    // The clip leaves a border one pixel wide on each side, where the red must survive.
    SDL_Rect Clip{1, 1, 4, 4};
    SDL_SetClipRect(Surface.get(), &Clip);
    // Each sample belongs to the row of its index. Sample 0 falls above the clip, -1 blackens row
    // 1, 0 greys row 2, 1 whitens row 3, 2 is clamped to white on row 4, and the last one falls
    // below the clip.
    const float Samples[] = {0.0f, -1.0f, 0.0f, 1.0f, 2.0f, -3.0f};
    DrawTraceStride(Surface.get(), TPoint<int>(0, 0), 6, Samples, 6);
    EXPECT_EQ(SurfaceMap(Surface.get(), Legend), "rrrrrr\n"
                                                 "r....r\n"
                                                 "rmmmmr\n"
                                                 "rwwwwr\n"
                                                 "rwwwwr\n"
                                                 "rrrrrr\n");
}

TEST(TraceStride, RefusesOtherDepths)
{
    const TSurfacePtr Surface = CreateTestSurface(24, 4, 4);
    const float Samples[] = {0.0f};
    EXPECT_EQ(
        ErrorTextOf([&] { DrawTraceStride(Surface.get(), TPoint<int>(0, 0), 1, Samples, 1); }),
        "Unsupported surface color depth for trace stride rendering.");
    // A width of 0 returns before the depth is looked at, so even this 24-bit surface raises no
    // error.
    EXPECT_EQ(
        ErrorTextOf([&] { DrawTraceStride(Surface.get(), TPoint<int>(0, 0), 0, Samples, 1); }), "")
        << "nothing to draw";
}

// ---------------------------------------------------------------------------
// Drawing

class TraceViewDrawing : public TraceViewTest, public testing::WithParamInterface<unsigned>
{
protected:
    // GoogleTest constructs the fixture before it calls SetUp, so the depth is already in place
    // when the screen is set up.
    TraceViewDrawing() { m_uBPP = GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(BitsPerPixel, TraceViewDrawing, testing::Values(8u, 16u, 32u));

// An all-zero trace: mid-grey strides, the curve a vertical line in the
// middle, the zero line on its two rows.
TEST_P(TraceViewDrawing, AllZeroTraceShowsMidGreyAndAStraightCurve)
{
    AddView();
    Step(
        [&]
        {
            const std::vector<float> Zeros(100, 0.0f);
            m_pView->SetTraceData(Zeros.data(), 100, 40, true);
            // The middle column, (120 + 292) / 2 = 206, is where a sample of 0 puts the curve.
            const int xc = (X0 + X1) / 2;
            // The rectangle starts at row 60, clear of the zero line, and ends left of the curve:
            // 86 columns by 40 rows of nothing but stride.
            EXPECT_EQ(CountMappedPixels(TRect<int>(X0, Y0 + 60, xc, Y0 + 100), 0x7F7F7F),
                      size_t(xc - X0) * 40);
            // Rows 42 to 98 make 57. The count starts below the zero line's rows 40 and 41, and
            // the last sample's row is left out.
            EXPECT_EQ(CountMappedPixels(TRect<int>(xc, Y0 + 42, xc + 1, Y0 + 99),
                                        DEFAULTS.m_StridesCurveColor),
                      57u);
            // Counted from the column right of the curve, which leaves 85 columns on two rows.
            EXPECT_EQ(
                CountMappedPixels(TRect<int>(xc + 1, Y0 + 40, X1, Y0 + 42), DEFAULTS.m_MarkerColor),
                size_t(X1 - xc - 1) * 2);
            // The 100 samples end above y 158, so from there down the full width, ruler column
            // included, shows the strides' background.
            EXPECT_EQ(CountMappedPixels(TRect<int>(RECT.left, Y0 + 100, RECT.right, RECT.bottom),
                                        DEFAULTS.m_StridesBG_Color),
                      size_t(RECT.GetWidth()) * size_t(RECT.bottom - Y0 - 100))
                << "below the strides";
        });
    Run();
}

// No samples: plain background, no lines; a zero row outside the trace and
// a highlight row of -1 draw no line either.
TEST_P(TraceViewDrawing, WithoutSamplesOrRowsNoLines)
{
    AddView();
    Step(
        [&]
        {
            m_pView->SetTraceData(nullptr, 0, 10, false);
            EXPECT_TRUE(CountMappedPixels(RECT, DEFAULTS.m_PlainBG_Color) == size_t(Area(RECT)));
            // Samples on rows 0 to 49 make a zero row of 50 the first one outside the trace.
            const std::vector<float> Trace(50, 0.5f);
            // Set before the trace, since the drawing that follows SetTraceData is the one
            // checked.
            m_pView->m_nHighlightRow = -1;
            m_pView->SetTraceData(Trace.data(), 50, 50, false);
            EXPECT_EQ(CountMappedPixels(RECT, DEFAULTS.m_MarkerColor), 0u);
            EXPECT_EQ(CountMappedPixels(RECT, DEFAULTS.m_HighlightColor), 0u);
            m_pView->m_nHighlightRow = 10;
            // The row is a plain field and writing it draws nothing, so the view has to be redrawn
            // by hand.
            m_pView->Redraw(false);
            // The line takes 172 columns on two rows, 344 pixels. The constant trace makes the
            // curve a vertical line one pixel wide, which covers two of them.
            EXPECT_EQ(
                CountMappedPixels(TRect<int>(X0, Y0 + 10, X1, Y0 + 12), DEFAULTS.m_HighlightColor),
                size_t(X1 - X0) * 2 - 2)
                << "but where the two-row curve crosses";
        });
    Run();
}

// The ruler covers the rows from the zero row on (from the first row when
// the zero row lies above it) and none is drawn from the last row on or
// for a depth range of about zero.
TEST_F(TraceViewTest, DepthRulerStartsAtTheZeroRow)
{
    AddView();
    const std::vector<float> Trace(ROWS, 0.0f);
    // Where no ruler is expected, a top of RECT.bottom makes the part above it the whole column.
    // ROWS is the first zero row past the last shown one.
    const struct
    {
        int m_iZeroRow;
        double m_dRange;
        int m_iRulerTop; // none: RECT.bottom
    } Cases[] = {
        {100, 2.0, Y0 + 100},   {-20, 2.0, Y0},         {ROWS, 2.0, RECT.bottom},
        {0, 5e-9, RECT.bottom}, {0, -1.0, RECT.bottom},
    };
    const TRect<int> Ruler(RECT.left, RECT.top, X0, RECT.bottom);
    for (const auto& Case : Cases)
        Step(
            [&]
            {
                // Both fields go in before SetTraceData, whose drawing has to use them already.
                m_pView->m_dDepthRange = Case.m_dRange;
                m_pView->m_dRulerSpan = 2.0;
                m_pView->SetTraceData(Trace.data(), ROWS, Case.m_iZeroRow, false);
                // With a zero row of 100 this reaches from y 50 to 158, and all of it must be
                // background.
                const TRect<int> Above(Ruler.left, Ruler.top, Ruler.right, Case.m_iRulerTop);
                EXPECT_EQ(CountMappedPixels(Above, DEFAULTS.m_StridesBG_Color), Area(Above))
                    << "zero row " << Case.m_iZeroRow << ", range " << Case.m_dRange;
                // Empty, and therefore skipped, in the cases without a ruler.
                const TRect<int> Below(Ruler.left, Case.m_iRulerTop, Ruler.right, Ruler.bottom);
                if (Below.IsValid())
                {
                    EXPECT_GT(CountMappedPixels(Below, DEFAULTS.m_StridesRulerLineColor), 0u);
                }
            });
    Run();
}

// The EM block: its two separator rows across the trace area, values in
// both boxes; it does not depend on the trace.
TEST_F(TraceViewTest, EM_BlockAtTheBottom)
{
    AddView(false);
    Step(
        [&]
        {
            const float Values[4] = {0.25f, -0.5f, -0.00005f, 1.0f};
            m_pView->SetEM_Data(Values);
            _sge_TTFont* pFont = g_ProjectDeviceGlobals.m_Resources.GetFont(1)->m_pFont;
            const int iFontHeight = static_cast<int>(GetSDL_TextSize(pFont, "0").height);
            // Counted upwards from the bottom: the edge of 8, two lines of text, and 8 more for
            // the separator and its spacing. A font height of 16 would give 350 - 8 - 32 - 8 =
            // 302.
            const int yL = RECT.bottom - 8 - 2 * iFontHeight - 8;
            const TRect<int> Lines(X0, yL, X1, yL + 2);
            EXPECT_EQ(CountMappedPixels(Lines, DEFAULTS.m_EM_Color), Area(Lines));
            // The box width is measured on a sample text with the shipped font, so the test
            // follows a change of that font.
            const int iBox = static_cast<int>(GetSDL_TextSize(pFont, "+0.999").width) + 8;
            // One box stands at each end of the trace area, from below the separator down to the
            // edge. A minimum of pixels shows that text is there without fixing its glyphs.
            for (const TRect<int>& Box : {TRect<int>(X0, yL + 2, X0 + iBox, RECT.bottom - 8),
                                          TRect<int>(X1 - iBox, yL + 2, X1, RECT.bottom - 8)})
                EXPECT_GT(CountPixels(Box, DEFAULTS.m_EM_Color, 64), 10u) << RectText(Box);
            // The caption is looked for between the boxes' columns, within one font height above
            // the separator.
            EXPECT_GT(CountPixels(TRect<int>(X0 + iBox, yL - iFontHeight, X1 - iBox, yL),
                                  DEFAULTS.m_EM_Color, 64),
                      10u)
                << "the caption";
        });
    Run();
}

} // namespace
