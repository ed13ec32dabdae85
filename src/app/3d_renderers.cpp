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

namespace
{

const char* const UNSUPPORTED_TOP_VIEW_DEPTH = "Unsupported color depth for top view rendering.";
const char* const UNSUPPORTED_SIDE_VIEW_DEPTH = "Unsupported color depth for side view rendering.";
const double COLOR_INDEX_SCALE = 127.5;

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
    YRB_CHECK(Area.left <= Area.right && Area.right <= SB_WIDTH && Area.top <= Area.bottom &&
              Area.bottom <= SB_HEIGHT);
}

void CheckGain(const TTimeGainFilter& Gain, const TRect<unsigned>& Area)
{
    YRB_CHECK(Gain.GetN() >= Height(Area));
}

template <class T> T* AreaRow(T* pScreenBuffer, const TRect<unsigned>& Area, unsigned uRow)
{
    return pScreenBuffer + size_t{Area.top + uRow} * SB_WIDTH + Area.left;
}

template <class T> T Pixel(const unsigned* pPalette, double dValue)
{
    return static_cast<T>(pPalette[ValueColorIndex(dValue)]);
}

const float* Cell(const T_3D_Matrix& Volume, TGridViewStage Stage, unsigned uProfile,
                  unsigned uPoint)
{
    return Stage == GVS_PARALLEL_Y
               ? Volume.m_ppVertData[size_t{uProfile} * Volume.m_szVertProfileLength + uPoint]
               : Volume.m_ppHorzData[size_t{uProfile} * Volume.m_szHorzProfileLength + uPoint];
}

// The palette index of the value in the low half: the processor's own
// minimum and maximum clamp it without a branch, which the pictures' values,
// often beyond +-1, would mispredict; the maximum's second operand stands in
// for a value that is not a number. The tolerance of the clamp decides
// nothing here: a value it leaves beyond -1 or 1 still gives 0 or 255.
unsigned ColorIndex(__m128d Value)
{
    const __m128d Clamped = _mm_min_sd(_mm_max_sd(Value, _mm_set_sd(-1.0)), _mm_set_sd(1.0));
    return static_cast<unsigned>(
        static_cast<int>((_mm_cvtsd_f64(Clamped) + 1) * COLOR_INDEX_SCALE));
}

// Two neighbouring floats of an image row as doubles.
__m128d LoadPair(const float* p)
{
    return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
}

// One column of the top view's area: the image row of its X position and the
// weights of that row and the next, each in both halves.
struct TTopViewColumn
{
    const float* m_pRow;
    __m128d m_Next;
    __m128d m_Rest;
};

// Pixel row r of the top view's area, every column from the table. Image
// columns d and d + 1 go side by side through the blend along X, each half
// exactly as its own sum; the blend along Y adds the two weighted halves.
template <class T>
void ScaleTopViewRow(T* pScreenBuffer, const TTopViewColumn* pColumns, const TResampMap& Rows,
                     const TRect<unsigned>& Area, const unsigned* pPalette, unsigned r)
{
    const unsigned d = Rows.m_SrcIndices[r];
    const double e = Rows.m_Fractions[r];
    const __m128d Weights = _mm_set_pd(e, 1 - e);
    T* pPixels = AreaRow(pScreenBuffer, Area, r);
    for (unsigned c = 0; c < Width(Area); ++c)
    {
        const TTopViewColumn& Column = pColumns[c];
        const float* pLeft = Column.m_pRow + d;
        const __m128d Blend = _mm_add_pd(_mm_mul_pd(Column.m_Rest, LoadPair(pLeft)),
                                         _mm_mul_pd(Column.m_Next, LoadPair(pLeft + TOP_VIEW_ROW)));
        const __m128d Weighted = _mm_mul_pd(Weights, Blend);
        pPixels[c] = static_cast<T>(
            pPalette[ColorIndex(_mm_add_sd(Weighted, _mm_unpackhi_pd(Weighted, Weighted)))]);
    }
}

} // namespace

void CheckResampMap(const TResampMap& Map, unsigned uOutputs, size_t szInputs)
{
    YRB_CHECK(Map.GetNOut() >= uOutputs);
    unsigned uLast = 0;
    for (unsigned o = 0; o < uOutputs; ++o)
        uLast = std::max(uLast, Map.m_SrcIndices[o]);
    YRB_CHECK(uOutputs == 0 || size_t{uLast} + 1 < szInputs);
}

float* GetTopViewImage()
{
    return g_ProjectDeviceGlobals.m_DataBuffer.m_pData;
}

unsigned ValueColorIndex(double dValue)
{
    return ColorIndex(_mm_set_sd(dValue));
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
    CheckResampMap(Columns, Width(Area), TOP_VIEW_ROWS);
    CheckResampMap(Rows, Height(Area), TOP_VIEW_ROW);
    TTopViewColumn Table[SB_WIDTH];
    for (unsigned c = 0; c < Width(Area); ++c)
    {
        const double h = Columns.m_Fractions[c];
        Table[c] = {pImage + size_t{Columns.m_SrcIndices[c]} * TOP_VIEW_ROW, _mm_set1_pd(h),
                    _mm_set1_pd(1 - h)};
    }
    Pool.Run(Height(Area),
             [&](size_t szFirst, size_t szEnd)
             {
                 for (size_t r = szFirst; r < szEnd; ++r)
                     ScaleTopViewRow(pScreenBuffer, Table, Rows, Area, pPalette,
                                     static_cast<unsigned>(r));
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
    YRB_CHECK(size_t{uProfile} + 1 < (bVert ? Volume.m_szNVertProfiles : Volume.m_szNHorzProfiles));
    CheckResampMap(Columns, Width(Area),
                   bVert ? Volume.m_szVertProfileLength : Volume.m_szHorzProfileLength);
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
    CheckResampMap(Columns, Width(Area), uStride == 0 ? 0 : Traces.GetN() / uStride);
    CheckGain(Gain, Area);
    for (unsigned c = 0; c < Width(Area); ++c)
    {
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
