#ifndef TESTS_SUPPORT_TOP_VIEW_REFERENCES_H
#define TESTS_SUPPORT_TOP_VIEW_REFERENCES_H

// The radar top view of the 3D screens written as it reads: the slabs of the
// volume's cells reached through their pointers one by one, the AGC's
// running sum and the level of each row in double precision, both images in
// their own loop orders (the second one down the image's columns), their
// mean, and the bilinear picture summed in double precision per pixel. One
// thread, one value at a time. Where the computation leaves a choice open
// the unit's code makes the same one: S x v rounded to single precision
// before the AGC's division, the entering value added before the leaving
// one is taken off, the skew's tangent rounded to single precision. The
// equality tests hold the unit to it byte for byte and the benchmarks in
// bench/ time the unit against it; header only.

#include "app/3d_matrix.h"
#include "app/filters.h"
#include "app/project.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace reference
{

// Rows of the top-view memory.
const unsigned IMAGE_ROW = 512;

// max(0, largest) - min(0, smallest) of the slices [Z - T / 2, Z + T / 2]
// cut to the cell, each extreme replaced only by a value beyond it; from
// "THICKNESS" 2 on, else slice Z.
inline float SlabValue(const float* pCell, unsigned Z, unsigned T, unsigned N)
{
    if (T <= 1)
        return pCell[Z];
    const int64_t h = T / 2;
    const int64_t iFirst = std::max<int64_t>(int64_t{Z} - h, 0);
    const int64_t iEnd = std::min<int64_t>(int64_t{Z} + h + 1, N);
    float fHigh = 0;
    float fLow = 0;
    for (int64_t k = iFirst; k < iEnd; ++k)
    {
        if (pCell[k] > fHigh)
            fHigh = pCell[k];
        if (pCell[k] < fLow)
            fLow = pCell[k];
    }
    return fHigh - fLow;
}

// Each value times S over the mean magnitude of its window [c - h, c + h]
// cut to the row (a running sum), or over the floor: 0.0005 for the
// positions up to h, 0.005 after them.
inline void AGC(float* pRow, int64_t n, int64_t h, unsigned uScale)
{
    const float S = static_cast<float>(uScale * 0.05);
    const std::vector<float> v(pRow, pRow + n);
    double dSum = 0;
    for (int64_t i = 0; i <= std::min(h, n - 1); ++i)
        dSum += std::fabs(v[i]);
    for (int64_t c = 0; c < n; ++c)
    {
        if (c > 0 && c + h <= n - 1)
            dSum += std::fabs(v[c + h]);
        if (c > 0 && c - h - 1 >= 0)
            dSum -= std::fabs(v[c - h - 1]);
        const int64_t iFirst = std::max<int64_t>(c - h, 0);
        const int64_t iLast = std::min<int64_t>(c + h, n - 1);
        const double dMean = dSum / static_cast<double>(iLast - iFirst + 1);
        const double dFloor = c <= h ? 0.0005 : 0.005;
        const float fScaled = S * v[c];
        pRow[c] = static_cast<float>(fScaled / (dMean > dFloor ? dMean : dFloor));
    }
}

// Within [-1, 1], a value beyond a bound by less than 0.0001 left as it is.
inline double Clamped(double v)
{
    if (v < -1 && std::fabs(v - -1) >= 0.0001)
        return -1;
    if (v > 1 && std::fabs(v - 1) >= 0.0001)
        return 1;
    return v;
}

// The row less its level (rows of 12 values and more: the mean of the
// n / 2 - 5 values from n / 2), clamped; then the polarity of the level's
// sign alone.
inline void Threshold(float* pRow, unsigned n, int iLevel)
{
    double dLevel = 0;
    if (n >= 12)
    {
        double dSum = 0;
        for (unsigned i = n / 2; i < n / 2 + (n / 2 - 5); ++i)
            dSum += pRow[i];
        dLevel = dSum / (n / 2 - 5);
    }
    for (unsigned i = 0; i < n; ++i)
    {
        const float f = static_cast<float>(Clamped(pRow[i] - dLevel));
        pRow[i] = (iLevel > 0 && f < 0) || (iLevel < 0 && f > 0) ? 0 : f;
    }
}

// The slabs of one direction's cells, row after row.
inline void Slabs(float* const* ppCells, unsigned uRows, unsigned n, unsigned N,
                  const TProject::TSettings& S, float* pSlab)
{
    for (unsigned r = 0; r < uRows; ++r)
    {
        float* pRow = pSlab + size_t{r} * n;
        for (unsigned c = 0; c < n; ++c)
            pRow[c] = SlabValue(ppCells[size_t{r} * n + c], S.m_szZSlice, S.m_szThickness, N);
        if (S.m_bAGC_On)
            AGC(pRow, n, S.m_szAGC_Window / 2, S.m_szAGC_Scale);
        Threshold(pRow, n, S.m_ThresholdLevel);
    }
}

// 0 within 0.0001 of 0, otherwise half away from 0, a little generously.
inline double Sym(float v)
{
    if (std::fabs(v) < 0.0001)
        return 0;
    if (v > 0)
        return std::floor(v + 0.5 + 0.0001);
    if (v < 0)
        return -std::floor(0.5 - v + 0.0001);
    return 0;
}

inline unsigned Index(double dIndex, unsigned n)
{
    return static_cast<unsigned>(std::clamp(dIndex, 0.0, double(n - 1)));
}

// The slabs into pVertSlab and pHorzSlab, both images into pImage (rows of
// IMAGE_ROW floats: the mean in rows [0, Q), the second image in [Q, 2Q)).
inline void GPRTopView(const T_3D_Matrix& Volume, const TProject::TSettings& S,
                       const TResampMap& LinesX, const TResampMap& LinesY,
                       const TTimeGainFilter& Gain, float* pVertSlab, float* pHorzSlab,
                       float* pImage)
{
    const unsigned P = Volume.m_szVertProfileLength;
    const unsigned Q = Volume.m_szHorzProfileLength;
    const unsigned N = Volume.m_szNDepthSlices;
    Slabs(Volume.m_ppVertData, Volume.m_szNVertProfiles, P, N, S, pVertSlab);
    Slabs(Volume.m_ppHorzData, Volume.m_szNHorzProfiles, Q, N, S, pHorzSlab);
    const float g = Gain[S.m_szZSlice];
    const float fContrast = static_cast<float>(0.3 * std::pow(1.11, S.m_iContrastValue));
    const float A = static_cast<float>((S.m_bMigration ? 0.6 : 1.0) * fContrast);
    const bool bSmall = S.m_bSmall3D_LengthUnits;
    const double dStep =
        std::floor(S.m_dLineSpacings[S.m_Units][bSmall] / S.m_dPointInterval + 0.5 + 1e-8);
    const float w = static_cast<float>(std::tan(S.m_IntAngle * 3.14159265358979323846 / 180)) *
                    static_cast<float>(dStep);
    for (unsigned x = 0; x < Q; ++x)
    {
        const unsigned D = LinesX.m_SrcIndices[x];
        const float G = LinesX.m_Fractions[x];
        const double b = Sym(-w * G);
        const double c = Sym(w * (1 - G));
        const float I = 1 - G;
        for (unsigned y = 0; y < P; ++y)
        {
            const float fLeft = pVertSlab[size_t{D} * P + Index(y + b, P)];
            const float fRight = pVertSlab[size_t{D + 1} * P + Index(y + c, P)];
            pImage[size_t{x} * IMAGE_ROW + P - 1 - y] = ((I * fLeft + G * fRight) * g) * A;
        }
    }
    for (unsigned y = 0; y < P; ++y)
    {
        const unsigned E = LinesY.m_SrcIndices[y];
        const float J = LinesY.m_Fractions[y];
        const double a = Sym(w * J);
        const double d = Sym(-w * (1 - J));
        const float L = 1 - J;
        for (unsigned x = 0; x < Q; ++x)
        {
            const float fLeft = pHorzSlab[size_t{E} * Q + Index(x + a, Q)];
            const float fRight = pHorzSlab[size_t{E + 1} * Q + Index(x + d, Q)];
            pImage[size_t{Q + x} * IMAGE_ROW + P - 1 - y] = ((fLeft * L + fRight * J) * g) * A;
        }
    }
    for (unsigned x = 0; x < Q; ++x)
        for (unsigned y = 0; y < P; ++y)
        {
            float& fFirst = pImage[size_t{x} * IMAGE_ROW + y];
            fFirst = (fFirst + pImage[size_t{Q + x} * IMAGE_ROW + y]) * 0.5f;
        }
}

// The palette entry of a value: -1 gives 0, 0 gives 127, 1 gives 255; not
// a number gives 0.
inline unsigned ColorIndex(double v)
{
    v = Clamped(v);
    if (std::isnan(v))
        return 0;
    return static_cast<unsigned>(static_cast<int>((v + 1) * 127.5)) & 0xFF;
}

// The image scaled bilinearly onto the area of a 1024-pixel-wide buffer.
template <class T>
void ScaleTopView(T* pBuffer, const float* pImage, const TResampMap& Columns,
                  const TResampMap& Rows, const TRect<unsigned>& Area, const unsigned* pPalette)
{
    for (unsigned r = 0; r < Area.bottom - Area.top; ++r)
    {
        const unsigned d = Rows.m_SrcIndices[r];
        const double e = Rows.m_Fractions[r];
        for (unsigned c = 0; c < Area.right - Area.left; ++c)
        {
            const unsigned i = Columns.m_SrcIndices[c];
            const double h = Columns.m_Fractions[c];
            const float* pI = pImage + size_t{i} * IMAGE_ROW;
            const float* pNext = pI + IMAGE_ROW;
            const double v = (1 - e) * ((1 - h) * pI[d] + h * pNext[d]) +
                             e * ((1 - h) * pI[d + 1] + h * pNext[d + 1]);
            pBuffer[size_t{Area.top + r} * 1024 + Area.left + c] =
                static_cast<T>(pPalette[ColorIndex(v)]);
        }
    }
}

} // namespace reference

#endif
