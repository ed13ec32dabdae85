/*
 * Draws pictures of 3D data into the screen buffer: a top view from a float image, and side views
 * from the volume or from the traces of one profile. Resampling maps give each output pixel a
 * source index and a fraction; the sources at that index and the next are blended linearly, and
 * the result picks a palette entry. The Render functions choose the pixel type of the display and
 * call the templates, which check area and maps before they write. The top view is cut into chunks
 * of rows for a worker pool; each chunk has its own blend buffers, reads shared input and writes
 * only its own rows.
 */
#include "app/3d_renderers.h"

#include "YRB_SDL/sdl_device_globals.h"
#include "YRB_SDL/sdl_draw.h"
#include "YRB_YTL/debug.h"
#include "app/3d_matrix.h"
#include "app/custom_controls.h"
#include "app/filters.h"
#include "app/project_device_globals.h"
#include "app/worker_pool.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace
{

const char* const UNSUPPORTED_TOP_VIEW_DEPTH = "Unsupported color depth for top view rendering.";
const char* const UNSUPPORTED_SIDE_VIEW_DEPTH = "Unsupported color depth for side view rendering.";
// Half of 255: a value v gives (v + 1) * 127.5 cut to a whole number, so -1 gives 0, 0 gives 127
// and 1 gives 255. A palette therefore needs 256 entries.
const double COLOR_INDEX_SCALE = 127.5;

// The subtraction is unsigned and would wrap to a huge number if left were beyond right, so the
// templates call CheckArea before they use a width or height.
unsigned Width(const TRect<unsigned>& Area)
{
    return Area.right - Area.left;
}

unsigned Height(const TRect<unsigned>& Area)
{
    return Area.bottom - Area.top;
}

// An area of no width or height is inside as long as its corner is.
void CheckArea(const TRect<unsigned>& Area)
{
    // Right and bottom lie one past the last pixel, which is why they may equal the buffer's size.
    // The check also bounds the width for the fixed arrays of SB_WIDTH entries used by the top
    // view.
    YRB_CHECK(Area.left <= Area.right && Area.right <= SB_WIDTH && Area.top <= Area.bottom &&
              Area.bottom <= SB_HEIGHT);
}

void CheckGain(const TTimeGainFilter& Gain, const TRect<unsigned>& Area)
{
    // The filter is indexed by the pixel row within the area, so it needs one factor per row; a
    // longer one is accepted and its tail ignored.
    YRB_CHECK(Gain.GetN() >= Height(Area));
}

template <class T> T* AreaRow(T* pScreenBuffer, const TRect<unsigned>& Area, unsigned uRow)
{
    // Rows of the screen buffer are SB_WIDTH pixels apart, whatever the width of the area. uRow
    // counts from the top of the area, not of the screen.
    return pScreenBuffer + size_t{Area.top + uRow} * SB_WIDTH + Area.left;
}

template <class T> T Pixel(const unsigned* pPalette, double dValue)
{
    return static_cast<T>(pPalette[ValueColorIndex(dValue)]);
}

// Finds the depth samples of one grid point; the profiles lie one after the other, so with a
// length of 5, point 3 of profile 2 is entry 13. A stage other than GVS_PARALLEL_Y reads the
// horizontal data, so the stage has to be checked beforehand.
const float* Cell(const T_3D_Matrix& Volume, TGridViewStage Stage, unsigned uProfile,
                  unsigned uPoint)
{
    return Stage == GVS_PARALLEL_Y
               ? Volume.m_ppVertData[size_t{uProfile} * Volume.m_szVertProfileLength + uPoint]
               : Volume.m_ppHorzData[size_t{uProfile} * Volume.m_szHorzProfileLength + uPoint];
}

// The palette indices of both values: the processor's own minimum and
// maximum clamp them without a branch, which the pictures' values, often
// beyond +-1, would mispredict; the maximum's second operand stands in for
// a value that is not a number. The tolerance of the clamp decides nothing
// here: a value it leaves beyond -1 or 1 still gives 0 or 255.
__m128i ColorIndices(__m128d Values)
{
    const __m128d Clamped = _mm_min_pd(_mm_max_pd(Values, _mm_set1_pd(-1.0)), _mm_set1_pd(1.0));
    // The conversion cuts off the fraction: 0.5 gives 1.5 * 127.5 = 191.25 and so index 191. Both
    // indices end up in the low 64 bits, the part the callers store or read.
    return _mm_cvttpd_epi32(
        _mm_mul_pd(_mm_add_pd(Clamped, _mm_set1_pd(1.0)), _mm_set1_pd(COLOR_INDEX_SCALE)));
}

unsigned ColorIndex(double dValue)
{
    // A single value takes the same arithmetic as a pair, so the last column of an odd width is
    // rounded like its neighbours.
    return static_cast<unsigned>(_mm_cvtsi128_si32(ColorIndices(_mm_set1_pd(dValue))));
}

// One column of the top view's area: the image row of its X position and the
// weights of that row and the next.
struct TTopViewColumn
{
    const float* m_pRow;
    double m_dNext;
    double m_dRest;
};

// Image column d blended along X for every column of the area.
void BlendAlongX(const TTopViewColumn* pColumns, unsigned uWidth, unsigned d, double* pBlends)
{
    for (unsigned c = 0; c < uWidth; ++c)
    {
        const TTopViewColumn& Column = pColumns[c];
        // The next image row starts TOP_VIEW_ROW floats further on, so it must exist even when its
        // weight is 0. With weights 0.75 and 0.25, samples 4 and 8 blend to 5.
        pBlends[c] =
            Column.m_dRest * Column.m_pRow[d] + Column.m_dNext * Column.m_pRow[d + TOP_VIEW_ROW];
    }
}

// The blends of two neighbouring image columns blended along Y into palette
// indices, two at a time.
void BlendAlongY(const double* pTop, const double* pBottom, double e, unsigned uWidth,
                 int* pIndices)
{
    const __m128d Rest = _mm_set1_pd(1 - e);
    const __m128d Next = _mm_set1_pd(e);
    unsigned c = 0;
    // Each pass stores exactly two indices, so nothing is written past uWidth. A width of 5 takes
    // columns 0 to 3 in pairs and leaves column 4 to the loop below.
    for (; c + 2 <= uWidth; c += 2)
        _mm_storel_epi64(reinterpret_cast<__m128i*>(pIndices + c),
                         ColorIndices(_mm_add_pd(_mm_mul_pd(Rest, _mm_loadu_pd(pTop + c)),
                                                 _mm_mul_pd(Next, _mm_loadu_pd(pBottom + c)))));
    for (; c < uWidth; ++c)
        pIndices[c] = static_cast<int>(ColorIndex((1 - e) * pTop[c] + e * pBottom[c]));
}

// Pixel rows [uFirst, uEnd) of the top view's area. Each pixel is the blend
// along Y of the blends along X of its two image columns; a row whose image
// columns the row before it blended already takes them over.
template <class T>
void ScaleTopViewRows(T* pScreenBuffer, const TTopViewColumn* pColumns, const TResampMap& Rows,
                      const TRect<unsigned>& Area, const unsigned* pPalette, unsigned uFirst,
                      unsigned uEnd)
{
    const unsigned uWidth = Width(Area);
    double Blends[2][SB_WIDTH];
    int Indices[SB_WIDTH];
    // The blends are reused by exchanging these two pointers, which saves copying a row of
    // doubles.
    double* pTop = Blends[0];
    double* pBottom = Blends[1];
    // The image column pTop holds, from the chunk's first row on.
    unsigned uBlended = 0;
    for (unsigned r = uFirst; r < uEnd; ++r)
    {
        const unsigned d = Rows.m_SrcIndices[r];
        // For image columns 3, 3, 4, 7 the first row blends 3 and 4, the second reuses both, the
        // third moves 4 to the top and blends only 5, and the fourth blends 7 and 8. The tests on
        // uFirst matter because the buffers are still unfilled there: without them, a first row at
        // image column 0 or 1 would be taken as already blended.
        if (r > uFirst && d == uBlended + 1)
        {
            std::swap(pTop, pBottom);
            BlendAlongX(pColumns, uWidth, d + 1, pBottom);
        }
        else if (r == uFirst || d != uBlended)
        {
            BlendAlongX(pColumns, uWidth, d, pTop);
            BlendAlongX(pColumns, uWidth, d + 1, pBottom);
        }
        uBlended = d;
        BlendAlongY(pTop, pBottom, Rows.m_Fractions[r], uWidth, Indices);
        T* pPixels = AreaRow(pScreenBuffer, Area, r);
        for (unsigned c = 0; c < uWidth; ++c)
            pPixels[c] = static_cast<T>(pPalette[Indices[c]]);
    }
}

} // namespace

// Checks that both sources of every output exist, the one at the index and the one after it: with
// 4 inputs the highest index allowed is 2. The maximum is searched for, so the indices need not be
// in order, and entries beyond uOutputs are not looked at. Without outputs, any number of inputs
// passes, even none.
void CheckResampMap(const TResampMap& Map, unsigned uOutputs, size_t szInputs)
{
    YRB_CHECK(Map.GetNOut() >= uOutputs);
    unsigned uLast = 0;
    for (unsigned o = 0; o < uOutputs; ++o)
        uLast = std::max(uLast, Map.m_SrcIndices[o]);
    YRB_CHECK(uOutputs == 0 || size_t{uLast} + 1 < szInputs);
}

// The image lies at the start of the program's common data buffer and not in memory of its own, so
// whatever else is written there changes the next top view.
float* GetTopViewImage()
{
    return g_ProjectDeviceGlobals.m_DataBuffer.m_pData;
}

unsigned ValueColorIndex(double dValue)
{
    return ColorIndex(dValue);
}

// ---------------------------------------------------------------------------
// Pixel types

template <class T>
void ScaleDB_To_SB_BPP(T* pScreenBuffer, const float* pImage, const TResampMap& Columns,
                       const TResampMap& Rows, const TRect<unsigned>& Area,
                       const unsigned* pPalette)
{
    TWorkerPool CallingThread(0);
    ScaleDB_To_SB_BPP(pScreenBuffer, pImage, Columns, Rows, Area, pPalette, CallingThread);
}

template <class T>
void ScaleDB_To_SB_BPP(T* pScreenBuffer, const float* pImage, const TResampMap& Columns,
                       const TResampMap& Rows, const TRect<unsigned>& Area,
                       const unsigned* pPalette, TWorkerPool& Pool)
{
    CheckArea(Area);
    // The picture is turned against the image: screen columns run over image rows and screen rows
    // over image columns. Each map is therefore checked against the other dimension than its name
    // suggests.
    CheckResampMap(Columns, Width(Area), TOP_VIEW_ROWS);
    CheckResampMap(Rows, Height(Area), TOP_VIEW_ROW);
    TTopViewColumn Table[SB_WIDTH];
    for (unsigned c = 0; c < Width(Area); ++c)
    {
        const double h = Columns.m_Fractions[c];
        // Row pointer and weights are worked out once per column, ahead of the pool, and the
        // chunks only read them. A fraction of 0.25 gives the next row 0.25 and the column's own
        // row 0.75.
        Table[c] = {pImage + size_t{Columns.m_SrcIndices[c]} * TOP_VIEW_ROW, h, 1 - h};
    }
    // The work refers to the table on this stack, so Run must not return before the last chunk is
    // done. Each chunk blends its first row afresh, so the picture does not depend on where the
    // rows are divided.
    Pool.Run(Height(Area),
             [&](size_t szFirst, size_t szEnd)
             {
                 ScaleTopViewRows(pScreenBuffer, Table, Rows, Area, pPalette,
                                  static_cast<unsigned>(szFirst), static_cast<unsigned>(szEnd));
             });
}

template <class T>
void UpdateSideViewBPP(T* pScreenBuffer, const T_3D_Matrix& Volume, TGridViewStage Stage,
                       unsigned uProfile, float fFraction, const TResampMap& Columns,
                       const TRect<unsigned>& Area, const TTimeGainFilter& Gain, float fFactor,
                       const unsigned* pPalette)
{
    YRB_CHECK(Stage == GVS_PARALLEL_Y || Stage == GVS_PARALLEL_X);
    const bool bVert = Stage == GVS_PARALLEL_Y;
    YRB_CHECK(bVert ? Volume.m_ppVertData : Volume.m_ppHorzData);
    CheckArea(Area);
    // The profile after uProfile is read too, whatever the fraction. Of 10 profiles, 8 is the
    // highest allowed, and the last one is reached with profile 8 and a fraction of 1.
    YRB_CHECK(size_t{uProfile} + 1 < (bVert ? Volume.m_szNVertProfiles : Volume.m_szNHorzProfiles));
    CheckResampMap(Columns, Width(Area),
                   bVert ? Volume.m_szVertProfileLength : Volume.m_szHorzProfileLength);
    // Depth is not resampled: pixel row k shows sample k of each cell, so the area may not be
    // higher than the number of slices.
    YRB_CHECK(Height(Area) <= Volume.m_szNDepthSlices);
    CheckGain(Gain, Area);
    const double o = fFraction;
    for (unsigned c = 0; c < Width(Area); ++c)
    {
        const unsigned j = Columns.m_SrcIndices[c];
        const double t = Columns.m_Fractions[c];
        const float* pA = Cell(Volume, Stage, uProfile, j);
        const float* pB = Cell(Volume, Stage, uProfile, j + 1);
        const float* pC = Cell(Volume, Stage, uProfile + 1, j);
        const float* pD = Cell(Volume, Stage, uProfile + 1, j + 1);
        for (unsigned k = 0; k < Height(Area); ++k)
        {
            // The four weights add up to 1. With o = 0.5 and t = 0.25 they are 0.375, 0.125, 0.375
            // and 0.125 for A, B, C and D. Gain and factor act on the blend, and values they push
            // beyond 1 or -1 are clamped when the colour is chosen.
            const double v = ((1 - o) * (1 - t) * pA[k] + (1 - o) * t * pB[k] +
                              o * (1 - t) * pC[k] + o * t * pD[k]) *
                             (fFactor * Gain[k]);
            AreaRow(pScreenBuffer, Area, k)[c] = Pixel<T>(pPalette, v);
        }
    }
}

template <class T>
void UpdateProfileSideViewBPP(T* pScreenBuffer, const TArray<float, true>& Traces, unsigned uStride,
                              const TResampMap& Columns, const TRect<unsigned>& Area,
                              const TTimeGainFilter& Gain, float fFactor, const unsigned* pPalette)
{
    CheckArea(Area);
    YRB_CHECK(Height(Area) <= uStride);
    // A stride of 0 counts as no traces, which avoids a division by zero and fails the check for
    // an area of any width. The division drops an incomplete last trace: 1000 floats at a stride
    // of 256 make 3 traces, so the highest index is 1.
    CheckResampMap(Columns, Width(Area), uStride == 0 ? 0 : Traces.GetN() / uStride);
    CheckGain(Gain, Area);
    for (unsigned c = 0; c < Width(Area); ++c)
    {
        // Traces lie back to back, uStride floats each, so the right neighbour starts one stride
        // further on. Only the first samples, as many as the area is high, are drawn.
        const float* pLeft = Traces.GetDataPtr() + size_t{Columns.m_SrcIndices[c]} * uStride;
        const float* pRight = pLeft + uStride;
        const double f = Columns.m_Fractions[c];
        for (unsigned k = 0; k < Height(Area); ++k)
        {
            const double v = ((1 - f) * pLeft[k] + f * pRight[k]) * (fFactor * Gain[k]);
            AreaRow(pScreenBuffer, Area, k)[c] = Pixel<T>(pPalette, v);
        }
    }
}

// The templates are defined in this source file, so other sources can link only to the pixel types
// instantiated here. A changed parameter list has to be repeated in this macro.
#define YRB_3D_RENDERERS(T)                                                                        \
    template void ScaleDB_To_SB_BPP<T>(T*, const float*, const TResampMap&, const TResampMap&,     \
                                       const TRect<unsigned>&, const unsigned*);                   \
    template void ScaleDB_To_SB_BPP<T>(T*, const float*, const TResampMap&, const TResampMap&,     \
                                       const TRect<unsigned>&, const unsigned*, TWorkerPool&);     \
    template void UpdateSideViewBPP<T>(T*, const T_3D_Matrix&, TGridViewStage, unsigned, float,    \
                                       const TResampMap&, const TRect<unsigned>&,                  \
                                       const TTimeGainFilter&, float, const unsigned*);            \
    template void UpdateProfileSideViewBPP<T>(T*, const TArray<float, true>&, unsigned,            \
                                              const TResampMap&, const TRect<unsigned>&,           \
                                              const TTimeGainFilter&, float, const unsigned*);
YRB_3D_RENDERERS(uint8_t)
YRB_3D_RENDERERS(uint16_t)
YRB_3D_RENDERERS(uint32_t)

// ---------------------------------------------------------------------------
// The display's pixel type

void RenderTopView(const TResampMap& Columns, const TResampMap& Rows, const TRect<unsigned>& Area,
                   const unsigned* pPalette)
{
    TWorkerPool CallingThread(0);
    RenderTopView(Columns, Rows, Area, pPalette, CallingThread);
}

void RenderTopView(const TResampMap& Columns, const TResampMap& Rows, const TRect<unsigned>& Area,
                   const unsigned* pPalette, TWorkerPool& Pool)
{
    // Only the type of the PixelType argument is used, never its value: it selects the element
    // type of the screen buffer and with it the template to run.
    sdl_draw_detail::SwitchOnPixelType(GetSDL_Screen(), UNSUPPORTED_TOP_VIEW_DEPTH,
                                       [&](auto PixelType)
                                       {
                                           ScaleDB_To_SB_BPP(GetScreenBuffer<decltype(PixelType)>(),
                                                             GetTopViewImage(), Columns, Rows, Area,
                                                             pPalette, Pool);
                                       });
}

void RenderSideView(const T_3D_Matrix& Volume, TGridViewStage Stage, unsigned uProfile,
                    float fFraction, const TResampMap& Columns, const TRect<unsigned>& Area,
                    const TTimeGainFilter& Gain, float fFactor, const unsigned* pPalette)
{
    sdl_draw_detail::SwitchOnPixelType(
        GetSDL_Screen(), UNSUPPORTED_SIDE_VIEW_DEPTH,
        [&](auto PixelType)
        {
            UpdateSideViewBPP(GetScreenBuffer<decltype(PixelType)>(), Volume, Stage, uProfile,
                              fFraction, Columns, Area, Gain, fFactor, pPalette);
        });
}

// Reads the traces of one profile from a flat array, so unlike RenderSideView it blends two
// neighbours and takes no fraction between profiles.
void RenderProfileSideView(const TArray<float, true>& Traces, unsigned uStride,
                           const TResampMap& Columns, const TRect<unsigned>& Area,
                           const TTimeGainFilter& Gain, float fFactor, const unsigned* pPalette)
{
    sdl_draw_detail::SwitchOnPixelType(GetSDL_Screen(), UNSUPPORTED_SIDE_VIEW_DEPTH,
                                       [&](auto PixelType)
                                       {
                                           UpdateProfileSideViewBPP(
                                               GetScreenBuffer<decltype(PixelType)>(), Traces,
                                               uStride, Columns, Area, Gain, fFactor, pPalette);
                                       });
}
