#ifndef TESTS_SUPPORT_FILTER_REFERENCES_H
#define TESTS_SUPPORT_FILTER_REFERENCES_H

// The trace path and the migration summation written as they read, without
// the running sums and tables that make the unit's forms fast. The filter
// tests check the unit against them and the benchmarks in bench/ time the
// unit against them; header only, so the benchmarks need no test library.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace reference
{

// The mean of x over [j - k, j + k] clipped to [0, n), summed anew for every
// j; for 2k + 1 <= n.
inline double WindowMean(const float* x, int n, int j, int k)
{
    const int iFirst = std::max(j - k, 0);
    const int iLast = std::min(j + k, n - 1);
    double dSum = 0;
    for (int i = iFirst; i <= iLast; ++i)
        dSum += x[i];
    return dSum / (iLast - iFirst + 1);
}

// The band filter: the trace minus its mean over uHigh samples, then the mean
// of that over uLow samples.
inline void BandFilter(const float* pIn, float* pOut, unsigned n, unsigned uHigh, unsigned uLow)
{
    std::vector<float> HighPass(n);
    for (int j = 0; j < int(n); ++j)
        HighPass[j] = static_cast<float>(pIn[j] - WindowMean(pIn, int(n), j, int(uHigh) / 2));
    for (int j = 0; j < int(n); ++j)
        pOut[j] = static_cast<float>(WindowMean(HighPass.data(), int(n), j, int(uLow) / 2));
}

// Linear resampling of nIn samples onto nOut rows, each row evaluated from
// its formula: position i x step, the sample below it and the fraction; the
// last row is the last sample.
inline void Resample(const float* pIn, unsigned nIn, float* pOut, unsigned nOut)
{
    const float fStep = static_cast<float>(double(nIn - 1) / (nOut - 1));
    for (unsigned i = 0; i < nOut; ++i)
    {
        const double dPos = double(i) * fStep;
        unsigned uIndex = static_cast<unsigned>(std::floor(static_cast<float>(dPos + 0.0001)));
        float f = static_cast<float>(dPos) - static_cast<float>(uIndex);
        if (i == nOut - 1)
        {
            --uIndex;
            f = 1;
        }
        pOut[i] = (1 - f) * pIn[uIndex] + f * pIn[uIndex + 1];
    }
}

// The migration sum: for each trace, each sample from the ground surface on,
// each trace of the aperture, the travel time from the table; a time outside
// the trace or more than 119 samples from the apex adds nothing; the sum
// divided by the traces of the aperture.
inline void MigrationSum(const float* pData, unsigned N, unsigned n, unsigned Z, const int* pTable,
                         const int* pAperture, float* pM)
{
    for (int i = 0; i < int(N); ++i)
        for (int s = int(Z); s < int(n); ++s)
        {
            const int a = pAperture[s];
            const int iLo = std::max(i - a, 0);
            const int iHi = std::min(i + a, int(N) - 1);
            float fSum = 0;
            for (int j = iLo; j <= iHi; ++j)
            {
                const int t = pTable[s * int(N) + std::abs(j - i)];
                if (t >= 0 && t < int(n) && std::abs(t - s) <= 119)
                    fSum += pData[j * int(n) + t];
            }
            pM[i * int(n) + s] = fSum / static_cast<float>(iHi - iLo + 1);
        }
}

} // namespace reference

#endif
