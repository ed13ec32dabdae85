// The renderers of the 3D views: palette indices of values, the bilinear top
// view, the section between two lines and the processed line, each on a
// plain screen buffer at every pixel size with a guard around its area, the
// areas and maps they refuse, and the instance the display's pixel size
// picks.

#include "app/3d_renderers.h"

#include "app/3d_matrix.h"
#include "app/custom_controls.h"
#include "app/filters.h"
#include "app/project_device_globals.h"

#include "support/app_screen_fixture.h"
#include "support/grid_settings.h"
#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{

// Entry i's low byte is i, so that every pixel size shows the index.
std::vector<unsigned> TestPalette()
{
    std::vector<unsigned> Palette(256);
    for (unsigned i = 0; i < 256; ++i)
        Palette[i] = 0x5A000000u | i << 16 | i << 8 | i;
    return Palette;
}

TEST(ValueColorIndexTest, MinusOneToOneOnTheWholePalette)
{
    const struct
    {
        double m_dValue;
        unsigned m_uIndex;
    } Cases[] = {{-2, 0},  {-1.00005, 0},
                 {-1, 0},  {-0.5, 63},
                 {0, 127}, {0.999, 254},
                 {1, 255}, {1.00005, 255},
                 {2, 255}, {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const auto& Case : Cases)
        EXPECT_EQ(ValueColorIndex(Case.m_dValue), Case.m_uIndex) << Case.m_dValue;
}

// A linear map of nIn inputs on nOut outputs.
TResampMap Linear(unsigned nIn, unsigned nOut)
{
    TResampMap Map;
    Map.AllocateLinear(nIn, nOut, false);
    return Map;
}

// ---------------------------------------------------------------------------
// A plain screen buffer per pixel type

template <class T> class RendererTest : public testing::Test
{
protected:
    static constexpr T GUARD = static_cast<T>(0xC3C3C3C3u);

    RendererTest() : m_Buffer(size_t{SB_WIDTH} * SB_HEIGHT, GUARD), m_Palette(TestPalette()) {}

    // The pixel a palette index gives.
    T Pixel(unsigned uIndex) const { return static_cast<T>(m_Palette[uIndex]); }

    // Every pixel of the area holds the pixel of its index (row after row),
    // and everything else the guard.
    void ExpectArea(const TRect<unsigned>& Area, const std::vector<std::vector<unsigned>>& Indices)
    {
        for (unsigned y = 0; y < SB_HEIGHT; ++y)
            for (unsigned x = 0; x < SB_WIDTH; ++x)
            {
                const bool bInside =
                    x >= Area.left && x < Area.right && y >= Area.top && y < Area.bottom;
                const T Want = bInside ? Pixel(Indices[y - Area.top][x - Area.left]) : GUARD;
                if (m_Buffer[size_t{y} * SB_WIDTH + x] != Want)
                {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is "
                                  << unsigned{m_Buffer[size_t{y} * SB_WIDTH + x]} << ", not "
                                  << unsigned{Want};
                    return;
                }
            }
    }

    bool Untouched() const
    {
        for (const T Pixel : m_Buffer)
            if (Pixel != GUARD)
                return false;
        return true;
    }

    std::vector<T> m_Buffer;
    std::vector<unsigned> m_Palette;
};

using PixelTypes = testing::Types<uint8_t, uint16_t, uint32_t>;
TYPED_TEST_SUITE(RendererTest, PixelTypes);

// img[x][y] is row x, column y: -1, 1 on row 0 of the columns, 0, 0.5 on
// row 1, scaled onto 3 x 3 pixels (fractions 0, 0.5 and 1 both ways).
TYPED_TEST(RendererTest, TopViewIsTheBilinearImage)
{
    std::vector<float> Image(2 * TOP_VIEW_ROW);
    Image[0] = -1;
    Image[TOP_VIEW_ROW] = 1;
    Image[1] = 0;
    Image[TOP_VIEW_ROW + 1] = 0.5f;
    const TRect<unsigned> Area(5, 7, 8, 10);
    ScaleDB_To_SB_BPP(this->m_Buffer.data(), Image.data(), Linear(2, 3), Linear(2, 3), Area,
                      this->m_Palette.data());
    this->ExpectArea(Area, {{0, 127, 255}, {63, 143, 223}, {127, 159, 191}});
}

// Lines 1 and 2 parallel to Y (or X), a quarter of the way to line 2, cells
// 0.1 x line + 0.2 x point - 0.3 in every slice (the lines parallel to X the
// negative): 3 points on 3 pixel columns, the last column on the last point
// exactly, each slice times 0.5 and its own gain.
TYPED_TEST(RendererTest, SideViewBlendsTwoLinesTimesFactorAndGain)
{
    TGridSettings Grid(0.2, 0.2, 0.1, 0.1);
    T_3D_Matrix Volume;
    ASSERT_TRUE(Volume.Create(Grid.m_Project, DepthMap(4)));
    for (unsigned q = 0; q < 3; ++q)
        for (unsigned j = 0; j < 3; ++j)
            for (unsigned k = 0; k < 4; ++k)
            {
                const float f = static_cast<float>(0.1 * q + 0.2 * j - 0.3);
                Volume.m_ppVertData[q * 3 + j][k] = f;
                Volume.m_ppHorzData[q * 3 + j][k] = -f;
            }
    TTimeGainFilter Gain;
    for (const float f : {1.0f, 2.0f, 0.5f, 4.0f})
        Gain.Add(1) = f;
    const TRect<unsigned> Area(1000, 200, 1003, 204);
    const struct
    {
        TGridViewStage m_Stage;
        std::vector<std::vector<unsigned>> m_Indices;
    } Cases[] = {
        {GVS_PARALLEL_Y, {{116, 129, 141}, {105, 130, 156}, {121, 128, 134}, {82, 133, 184}}},
        {GVS_PARALLEL_X, {{138, 125, 113}, {149, 124, 98}, {133, 126, 120}, {172, 121, 70}}},
    };
    for (const auto& Case : Cases)
    {
        UpdateSideViewBPP(this->m_Buffer.data(), Volume, Case.m_Stage, 1, 0.25f, Linear(3, 3), Area,
                          Gain, 0.5f, this->m_Palette.data());
        this->ExpectArea(Area, Case.m_Indices);
    }
}

// Traces of 5 floats, 0.13 x trace - 0.31 + 0.07 x sample; 3 traces on 2
// columns, the second exactly the last trace; times 2 and each row's gain.
TYPED_TEST(RendererTest, ProfileSideViewResamplesTheTraces)
{
    TArray<float, true> Traces;
    for (unsigned t = 0; t < 3; ++t)
        for (unsigned k = 0; k < 5; ++k)
            Traces.Add(1) = static_cast<float>(0.13 * t - 0.31 + 0.07 * k);
    TTimeGainFilter Gain;
    for (const float f : {1.0f, 1.5f, 0.5f, 2.0f})
        Gain.Add(1) = f;
    const TRect<unsigned> Area(0, 508, 2, 512);
    UpdateProfileSideViewBPP(this->m_Buffer.data(), Traces, 5, Linear(3, 2), Area, Gain, 2.0f,
                             this->m_Palette.data());
    this->ExpectArea(Area, {{48, 114}, {35, 135}, {105, 138}, {76, 209}});
}

// Areas that do not lie inside the buffer, and maps or tables that would
// read beyond their data, are refused before a pixel is drawn; an empty
// area draws nothing.
TYPED_TEST(RendererTest, RefusedAndEmptyAreasDrawNothing)
{
    TypeParam* const pBuffer = this->m_Buffer.data();
    const unsigned* const pPalette = this->m_Palette.data();
    const std::vector<float> Image(2 * TOP_VIEW_ROW, 0.5f);
    TGridSettings Grid(0.2, 0.2, 0.1, 0.1);
    T_3D_Matrix Volume;
    ASSERT_TRUE(Volume.Create(Grid.m_Project, DepthMap(4)));
    for (float** ppCells : {Volume.m_ppVertData, Volume.m_ppHorzData})
        for (unsigned c = 0; c < 9; ++c)
            std::fill_n(ppCells[c], Volume.GetCellLength(), 0.5f);
    TTimeGainFilter Gain;
    Gain.SetNAndZeroNewData(4, false);
    TArray<float, true> Traces;
    Traces.SetNAndZeroNewData(15, false);
    const auto TopView = [&](const TRect<unsigned>& Area, unsigned uInputs)
    {
        return [=, &Image] {
            ScaleDB_To_SB_BPP(pBuffer, Image.data(), Linear(uInputs, 3), Linear(2, 3), Area,
                              pPalette);
        };
    };
    const auto SideView = [&](unsigned uProfile, unsigned uPoints, unsigned uHeight)
    {
        return [=, &Volume, &Gain]
        {
            UpdateSideViewBPP(pBuffer, Volume, GVS_PARALLEL_Y, uProfile, 0.5f, Linear(uPoints, 3),
                              TRect<unsigned>(0, 0, 3, uHeight), Gain, 1.0f, pPalette);
        };
    };
    const auto ProfileView = [&](unsigned uTraces, unsigned uStride, unsigned uHeight)
    {
        return [=, &Traces, &Gain]
        {
            UpdateProfileSideViewBPP(pBuffer, Traces, uStride, Linear(uTraces, 2),
                                     TRect<unsigned>(0, 0, 2, uHeight), Gain, 1.0f, pPalette);
        };
    };
    const std::string AREA_CHECK =
        "Verification failed: \"Area.left <= Area.right && Area.right <= SB_WIDTH && Area.top <= "
        "Area.bottom && Area.bottom <= SB_HEIGHT\".";
    const struct
    {
        const char* m_pszWhat;
        std::function<void()> m_Draw;
        std::string m_Error;
    } Cases[] = {
        {"past the right edge", TopView(TRect<unsigned>(1022, 0, 1025, 3), 2), AREA_CHECK},
        {"past the bottom", TopView(TRect<unsigned>(0, 510, 3, 513), 2), AREA_CHECK},
        {"right before left", TopView(TRect<unsigned>(9, 0, 8, 3), 2), AREA_CHECK},
        {"beyond the image's rows", TopView(TRect<unsigned>(0, 0, 3, 3), TOP_VIEW_ROWS + 1),
         "Verification failed: \"uOutputs == 0 || size_t{uLast} + 1 < szInputs\"."},
        {"no width", TopView(TRect<unsigned>(4, 0, 4, 3), 2), ""},
        {"no height", ProfileView(3, 5, 0), ""},
        {"no line after the section's", SideView(2, 3, 4),
         "Verification failed: \"size_t{uProfile} + 1 < (bVert ? Volume.m_szNVertProfiles : "
         "Volume.m_szNHorzProfiles)\"."},
        {"more points than the lines have", SideView(0, 4, 4),
         "Verification failed: \"uOutputs == 0 || size_t{uLast} + 1 < szInputs\"."},
        {"more rows than depth slices", SideView(0, 3, 5),
         "Verification failed: \"Height(Area) <= Volume.m_szNDepthSlices\"."},
        {"more traces than given", ProfileView(4, 5, 4),
         "Verification failed: \"uOutputs == 0 || size_t{uLast} + 1 < szInputs\"."},
        {"more rows than a trace has", ProfileView(3, 3, 4),
         "Verification failed: \"Height(Area) <= uStride\"."},
        {"a gain table too short", ProfileView(3, 5, 5),
         "Verification failed: \"Gain.GetN() >= Height(Area)\"."},
    };
    for (const auto& Case : Cases)
    {
        EXPECT_EQ(ErrorTextOf(Case.m_Draw), Case.m_Error) << Case.m_pszWhat;
        EXPECT_TRUE(this->Untouched()) << Case.m_pszWhat;
    }
}

// ---------------------------------------------------------------------------
// The display's pixel size

class RenderDispatchTest : public TAppScreenTest<>, public testing::WithParamInterface<unsigned>
{
protected:
    RenderDispatchTest() { m_uBPP = GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(BitsPerPixel, RenderDispatchTest, testing::Values(8u, 16u, 24u, 32u));

// The top view from the device globals' image into their screen buffer as
// the instance of the display's pixel size draws it; 3 bytes are refused.
TEST_P(RenderDispatchTest, TheDisplaysPixelSizePicksTheInstance)
{
    const std::vector<unsigned> Palette = TestPalette();
    float* pImage = GetTopViewImage();
    std::fill_n(pImage, 2 * TOP_VIEW_ROW, 0.0f);
    pImage[TOP_VIEW_ROW] = 1;
    pImage[TOP_VIEW_ROW + 1] = -0.5f;
    const TRect<unsigned> Area(600, 300, 604, 303);
    const auto Render = [&] { RenderTopView(Linear(2, 4), Linear(2, 3), Area, Palette.data()); };
    if (GetParam() == 24)
    {
        EXPECT_EQ(ErrorTextOf(Render), "Unsupported color depth for top view rendering.");
        TTimeGainFilter Gain;
        TArray<float, true> Traces;
        T_3D_Matrix Volume;
        EXPECT_EQ(ErrorTextOf(
                      [&] {
                          RenderSideView(Volume, GVS_PARALLEL_Y, 0, 0, Linear(2, 2), Area, Gain, 1,
                                         Palette.data());
                      }),
                  "Unsupported color depth for side view rendering.");
        EXPECT_EQ(
            ErrorTextOf(
                [&]
                { RenderProfileSideView(Traces, 1, Linear(2, 2), Area, Gain, 1, Palette.data()); }),
            "Unsupported color depth for side view rendering.");
        return;
    }
    Render();
    const auto Expected = [&](auto Pixel)
    {
        using T = decltype(Pixel);
        std::vector<T> Buffer(size_t{SB_WIDTH} * SB_HEIGHT);
        ScaleDB_To_SB_BPP(Buffer.data(), pImage, Linear(2, 4), Linear(2, 3), Area, Palette.data());
        const T* pShown = GetScreenBuffer<T>();
        for (unsigned y = Area.top; y < Area.bottom; ++y)
            for (unsigned x = Area.left; x < Area.right; ++x)
                EXPECT_EQ(pShown[y * SB_WIDTH + x], Buffer[y * SB_WIDTH + x]) << x << ", " << y;
    };
    if (GetParam() == 8)
        Expected(uint8_t());
    else if (GetParam() == 16)
        Expected(uint16_t());
    else
        Expected(uint32_t());
}

} // namespace
