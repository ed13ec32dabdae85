#include "app/3d_gpr_top_view.h"

#include "YRB_YTL/common_consts.h"
#include "YRB_YTL/debug.h"
#include "app/3d_matrix.h"
#include "app/3d_renderers.h"
#include "app/worker_pool.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>

namespace
{

const double CONTRAST_BASE = 0.3;
const double CONTRAST_STEP = 1.11;
const double MIGRATION_CONTRAST = 0.6;
// Shifts this close to 0 are none; others round half away from 0, a little
// generously.
const double SHIFT_ZERO = 0.0001;
const double SHIFT_ROUNDING = 0.0001;

// The symmetric rounding of a shift in points.
double Sym(float v)
{
    if (std::fabs(v) < SHIFT_ZERO)
        return 0;
    if (v > 0)
        return std::floor(v + 0.5 + SHIFT_ROUNDING);
    if (v < 0)
        return -std::floor(0.5 - v + SHIFT_ROUNDING);
    return 0;
}

// A shift beyond the whole line reads the same end of it as one of the
// line's length.
int Shift(float v, unsigned uLength)
{
    const double dLength = uLength;
    return static_cast<int>(std::clamp(Sym(v), -dLength, dLength));
}

// pOut[p - iFrom] for the positions p in [iFrom, iEnd) of the lines pFirst and
// pNext (iLength points each), every index clamped to the line: the shifts
// past either end repeat its end value. Where no index needs the clamp the
// loop runs on several positions at once.
void BlendRun(const float* pFirst, const float* pNext, int iFirstShift, int iNextShift,
              float fFirstWeight, float fNextWeight, int iLength, int iFrom, int iEnd, float fGain,
              float fContrast, float* pOut)
{
    const auto Value = [&](int p)
    {
        const float fFirst = pFirst[std::clamp(p + iFirstShift, 0, iLength - 1)];
        const float fNext = pNext[std::clamp(p + iNextShift, 0, iLength - 1)];
        return ((fFirstWeight * fFirst + fNextWeight * fNext) * fGain) * fContrast;
    };
    const int iLow = std::clamp(-std::min(iFirstShift, iNextShift), iFrom, iEnd);
    const int iHigh = std::clamp(iLength - std::max(iFirstShift, iNextShift), iLow, iEnd);
    int p = iFrom;
    for (; p < iLow; ++p)
        pOut[p - iFrom] = Value(p);
    for (; p < iHigh; ++p)
        pOut[p - iFrom] =
            ((fFirstWeight * pFirst[p + iFirstShift] + fNextWeight * pNext[p + iNextShift]) *
             fGain) *
            fContrast;
    for (; p < iEnd; ++p)
        pOut[p - iFrom] = Value(p);
}

// The four values the other way round.
__m128 Backwards(__m128 Values)
{
    return _mm_shuffle_ps(Values, Values, _MM_SHUFFLE(0, 1, 2, 3));
}

} // namespace

float GetContrastFactor(int iContrastValue, bool bMigration)
{
    const float fContrast =
        static_cast<float>(CONTRAST_BASE * std::pow(CONTRAST_STEP, iContrastValue));
    return static_cast<float>((bMigration ? MIGRATION_CONTRAST : 1.0) * fContrast);
}

float GetSkewTangent(int iAngleDegrees)
{
    return static_cast<float>(std::tan(iAngleDegrees * g_PI / 180));
}

// What every item reads, and where it writes.
struct TGPRTopView::TImages
{
    const float* m_pVertSlabs;
    const float* m_pHorzSlabs;
    unsigned m_uPointsY;
    unsigned m_uPointsX;
    const TBlend* m_pAcrossX;
    const TBlend* m_pAcrossY;
    float m_fGain;
    float m_fContrast;
    float* m_pImage;
};

void TGPRTopView::Compute(const T_3D_Matrix& Volume, const TParameters& Parameters, float* pImage,
                          TWorkerPool& Pool)
{
    const unsigned P = Volume.m_szVertProfileLength;
    const unsigned Q = Volume.m_szHorzProfileLength;
    YRB_CHECK(Volume.m_pVertSlice && Volume.m_pHorzSlice);
    YRB_CHECK(P > 0 && P <= TOP_VIEW_ROW && Q > 0 && 2 * size_t{Q} <= TOP_VIEW_ROWS);
    CheckResampMap(*Parameters.m_pLinesX, Q, Volume.m_szNVertProfiles);
    CheckResampMap(*Parameters.m_pLinesY, P, Volume.m_szNHorzProfiles);
    const float w = Parameters.m_fShift;
    const TImages Images = {Volume.m_pVertSlice,
                            Volume.m_pHorzSlice,
                            P,
                            Q,
                            Blends(m_AcrossX, *Parameters.m_pLinesX, Q, w, P).data(),
                            Blends(m_AcrossY, *Parameters.m_pLinesY, P, -w, Q).data(),
                            Parameters.m_fGain,
                            Parameters.m_fContrast,
                            pImage};
    Pool.Run((Q + BLOCK_X - 1) / BLOCK_X,
             [&](size_t szFirst, size_t szEnd)
             {
                 for (size_t b = szFirst; b < szEnd; ++b)
                 {
                     const unsigned uFirstX = static_cast<unsigned>(b) * BLOCK_X;
                     ComputeBlock(Images, uFirstX, std::min(Q, uFirstX + BLOCK_X));
                 }
             });
}

// Position i between line D and D + 1, a fraction G of the way: line D
// moved by Sym(-s x G) along itself and weighted 1 - G, line D + 1 moved by
// Sym(s x (1 - G)) and weighted G.
std::vector<TGPRTopView::TBlend>& TGPRTopView::Blends(std::vector<TBlend>& Blends,
                                                      const TResampMap& Lines, unsigned uPositions,
                                                      float fShift, unsigned uLineLength)
{
    Blends.resize(uPositions);
    for (unsigned i = 0; i < uPositions; ++i)
    {
        const float G = Lines.m_Fractions[i];
        const float fRest = 1 - G;
        Blends[i] = {Lines.m_SrcIndices[i], Shift(-fShift * G, uLineLength),
                     Shift(fShift * fRest, uLineLength), fRest, G};
    }
    return Blends;
}

// Positions [uFirstX, uEndX) along X, at most BLOCK_X of them: the second
// image of every position along Y computed along X, the first image of
// each position along X computed along Y, then both written into the rows,
// four rows at a time where four remain.
void TGPRTopView::ComputeBlock(const TImages& Images, unsigned uFirstX, unsigned uEndX)
{
    const int P = static_cast<int>(Images.m_uPointsY);
    const int Q = static_cast<int>(Images.m_uPointsX);
    TBlock Block;
    for (int y = 0; y < P; ++y)
    {
        const TBlend& B = Images.m_pAcrossY[y];
        const float* pLine = Images.m_pHorzSlabs + size_t{B.m_uLine} * Q;
        BlendRun(pLine, pLine + Q, B.m_iFirstShift, B.m_iNextShift, B.m_fFirstWeight,
                 B.m_fNextWeight, Q, static_cast<int>(uFirstX), static_cast<int>(uEndX),
                 Images.m_fGain, Images.m_fContrast, Block.m_Second[y]);
    }
    for (unsigned x = uFirstX; x < uEndX; ++x)
    {
        const TBlend& B = Images.m_pAcrossX[x];
        const float* pLine = Images.m_pVertSlabs + size_t{B.m_uLine} * P;
        BlendRun(pLine, pLine + P, B.m_iFirstShift, B.m_iNextShift, B.m_fFirstWeight,
                 B.m_fNextWeight, P, 0, P, Images.m_fGain, Images.m_fContrast,
                 Block.m_First[x - uFirstX]);
    }
    unsigned j = 0;
    for (; j + 4 <= uEndX - uFirstX; j += 4)
        WriteFourRows(Images, Block, uFirstX, j);
    for (; j < uEndX - uFirstX; ++j)
        WritePositions(Images, Block, uFirstX, j, 0);
}

// Rows uFirstX + j ... + 3 of both images: the second image's four values
// of each position along Y turned, four positions at a time, into runs of
// the rows, which hold the positions along Y backwards.
void TGPRTopView::WriteFourRows(const TImages& Images, const TBlock& Block, unsigned uFirstX,
                                unsigned j)
{
    const int P = static_cast<int>(Images.m_uPointsY);
    const unsigned x = uFirstX + j;
    const __m128 Half = _mm_set1_ps(0.5f);
    int y = 0;
    for (; y + 4 <= P; y += 4)
    {
        __m128 Rows[4];
        for (int k = 0; k < 4; ++k)
            Rows[k] = _mm_loadu_ps(&Block.m_Second[y + k][j]);
        _MM_TRANSPOSE4_PS(Rows[0], Rows[1], Rows[2], Rows[3]);
        for (unsigned k = 0; k < 4; ++k)
        {
            const __m128 Mean =
                _mm_mul_ps(_mm_add_ps(_mm_loadu_ps(&Block.m_First[j + k][y]), Rows[k]), Half);
            _mm_storeu_ps(SecondAt(Images, x + k, y + 3), Backwards(Rows[k]));
            _mm_storeu_ps(MeanAt(Images, x + k, y + 3), Backwards(Mean));
        }
    }
    for (unsigned k = 0; k < 4; ++k)
        WritePositions(Images, Block, uFirstX, j + k, y);
}

// Row uFirstX + j of both images from position y along Y on, one at a time.
void TGPRTopView::WritePositions(const TImages& Images, const TBlock& Block, unsigned uFirstX,
                                 unsigned j, int y)
{
    const unsigned x = uFirstX + j;
    for (; y < static_cast<int>(Images.m_uPointsY); ++y)
    {
        const float fSecond = Block.m_Second[y][j];
        *SecondAt(Images, x, y) = fSecond;
        *MeanAt(Images, x, y) = (Block.m_First[j][y] + fSecond) * 0.5f;
    }
}

// Where position (x, y) lies in the first image (the mean) and the second:
// row x, column points along Y - 1 - y.
float* TGPRTopView::MeanAt(const TImages& Images, unsigned x, int y)
{
    return Images.m_pImage + size_t{x} * TOP_VIEW_ROW + (Images.m_uPointsY - 1 - y);
}

float* TGPRTopView::SecondAt(const TImages& Images, unsigned x, int y)
{
    return MeanAt(Images, Images.m_uPointsX + x, y);
}
