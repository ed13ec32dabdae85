#include "app/filters.h"

#include "YRB_YTL/critical_section.h"
#include "YRB_YTL/debug.h"
#include "app/settings.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

// Depths this close to 0 are the ground surface.
const double ZERO_DEPTH = 1e-8;
// The exponential part of the time gain stops growing at e^10.
const float MAX_GAIN_EXPONENT = 10.0f;

// The band filter's scratch trace, shared by every thread that filters, and
// the lock that serialises its use.
float gs_FIR_Temp[MAX_FIR_SAMPLES];
TCriticalSection gs_FIR_TempCS(true);

// Whether v lies above the limit by at least the tolerance.
bool IsBeyond(double v, double dLimit)
{
    return v > dLimit && std::fabs(v - dLimit) >= CLAMP_TOLERANCE;
}

bool IsBelow(double v, double dLimit)
{
    return v < dLimit && std::fabs(v - dLimit) >= CLAMP_TOLERANCE;
}

// The running mean of x[0, n) over the centred window [j - k, j + k] clipped to
// the trace, handed to Emit(j, mean) for every j. One running sum, never
// rounded between steps: each step adds the sample that enters and drops the
// one that leaves. When 2k + 1 > n the windows at the end are not centred.
// A half-width beyond the trace is cut to it: a window wider than the whole
// trace would leave the last mean without a sample to divide by.
template <class TEmit> void RunningMeanPass(const float* x, int n, int k, TEmit Emit)
{
    k = std::clamp(k, 0, n - 1);
    const int a = std::min(k, n);
    const int W = std::min(2 * k + 1, n);
    double S = 0;
    for (int i = 0; i < a; ++i)
        S += x[i];
    // Growing: the windows at the start.
    for (int j = 0; j < W - a; ++j)
    {
        S += x[a + j];
        Emit(j, S / (a + j + 1));
    }
    const int c = a < W ? W : a;
    const int p = a < W ? W - a : 0;
    // Sliding: whole windows.
    for (int i = 0; i < n - c; ++i)
    {
        S += double(x[c + i]) - double(x[i]);
        Emit(p + i, S / c);
    }
    // Shrinking: the windows at the end.
    const int q = std::max(n - c, 0);
    const int p2 = p + q;
    for (int e = 0; e < n - p2; ++e)
    {
        S -= x[q + e];
        Emit(p2 + e, S / (n - q - e - 1));
    }
}

void BandFilter(const float* pIn, float* pOut, int n, int iHigh, int iLow)
{
    TCriticalSectionLocker Locker(gs_FIR_TempCS);
    RunningMeanPass(pIn, n, iHigh / 2,
                    [&](int j, double dMean)
                    { gs_FIR_Temp[j] = static_cast<float>(pIn[j] - dMean); });
    RunningMeanPass(gs_FIR_Temp, n, iLow / 2,
                    [&](int j, double dMean) { pOut[j] = static_cast<float>(dMean); });
}

// A trace moved towards its end (iBy > 0) or its start, the freed samples 0.
void ShiftTrace(float* pTrace, unsigned nSamples, int iBy)
{
    const unsigned uBy = std::min<unsigned>(static_cast<unsigned>(std::abs(iBy)), nSamples);
    if (iBy > 0)
    {
        std::memmove(pTrace + uBy, pTrace, (nSamples - uBy) * sizeof(float));
        std::fill(pTrace, pTrace + uBy, 0.0f);
    }
    else
    {
        std::memmove(pTrace, pTrace + uBy, (nSamples - uBy) * sizeof(float));
        std::fill(pTrace + nSamples - uBy, pTrace + nSamples, 0.0f);
    }
}

// The first sample above half the trace's peak; false for a trace without one.
bool FindFirstArrival(const float* pTrace, unsigned nSamples, unsigned& uArrival)
{
    float fPeak = 0;
    for (unsigned s = 0; s < nSamples; ++s)
        fPeak = std::max(fPeak, std::fabs(pTrace[s]));
    const float fHalf = fPeak / 2;
    for (unsigned s = 0; s < nSamples; ++s)
    {
        if (std::fabs(pTrace[s]) > fHalf)
        {
            uArrival = s;
            return true;
        }
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// Single traces

void DC_FIR_FilterTraceData(const float* pIn, float* pOut, unsigned n, bool bUseFIR, unsigned uHigh,
                            unsigned uLow)
{
    if (n == 0)
        return;
    if (bUseFIR)
        BandFilter(pIn, pOut, static_cast<int>(n), static_cast<int>(uHigh), static_cast<int>(uLow));
    else if (n > 11)
        SubtractClamped(pIn, pOut, n, DC_Level(pIn, n));
}

double DC_Level(const float* pIn, unsigned n)
{
    double dLevel;
    DC_Levels<1>(pIn, n, &dLevel);
    return dLevel;
}

void SubtractClamped(const float* pIn, float* pOut, unsigned n, double dLevel)
{
    for (unsigned i = 0; i < n; ++i)
        pOut[i] = static_cast<float>(ClampWithTolerance(pIn[i] - dLevel));
}

// ---------------------------------------------------------------------------
// Resampling

void TResampMap::AllocateLinear(unsigned nIn, unsigned nOut, bool bFit)
{
    // The step divides by nOut - 1, and the last output reads source sample
    // nIn - 2.
    YRB_CHECK(nIn >= 2 && nOut >= 2);
    m_SrcIndices.SetN(nOut, bFit);
    m_Fractions.SetN(nOut, bFit);
    m_ValidRange = TSegment<unsigned>(0, nOut);
    m_ZeroIndex = 0;
    const float fStep = static_cast<float>(double(nIn - 1) / (nOut - 1));
    for (unsigned i = 0; i < nOut; ++i)
    {
        const double dPos = double(i) * fStep;
        m_SrcIndices[i] = static_cast<unsigned>(std::floor(static_cast<float>(dPos + 0.0001)));
        m_Fractions[i] = static_cast<float>(dPos) - static_cast<float>(m_SrcIndices[i]);
    }
    // The last output is the last source sample, without reading past it.
    --m_SrcIndices[nOut - 1];
    m_Fractions[nOut - 1] = 1;
}

void TResampMap::AllocateDepthScale(const TSettings& Settings, bool)
{
    AllocateLinear(Settings.m_szNSamples, Settings.m_szNOutSamples, false);
    m_ZeroIndex = GetCoord(Settings.m_iZeroSample);
}

int TResampMap::GetCoord(int iSample) const
{
    const int iCount = static_cast<int>(GetNOut());
    if (!m_ValidRange.IsValid())
        return iCount;
    if (iSample < static_cast<int>(m_SrcIndices[m_ValidRange.m_First]))
        return -1;
    for (unsigned i = m_ValidRange.m_First; i < m_ValidRange.m_Last; ++i)
    {
        if (static_cast<int>(m_SrcIndices[i]) >= iSample)
            return static_cast<int>(i);
    }
    return iCount;
}

void TResampMap::ResampleData(const float* pIn, float* pOut) const
{
    const unsigned uCount = GetNOut();
    const unsigned uFirst = std::min(m_ValidRange.m_First, uCount);
    const unsigned uLast = std::clamp(m_ValidRange.m_Last, uFirst, uCount);
    std::fill(pOut, pOut + uFirst, 0.0f);
    const unsigned* pIndices = m_SrcIndices.GetDataPtr();
    const float* pFractions = m_Fractions.GetDataPtr();
    for (unsigned i = uFirst; i < uLast; ++i)
    {
        const float f = pFractions[i];
        const float* pSource = pIn + pIndices[i];
        pOut[i] = (1 - f) * pSource[0] + f * pSource[1];
    }
    std::fill(pOut + uLast, pOut + uCount, 0.0f);
}

// Both arrays go, and the valid range with them: a map that kept its range
// without its indices would read through freed memory at the next resample.
void TResampMap::Release()
{
    m_SrcIndices.SetN(0, true);
    m_Fractions.SetN(0, true);
    m_ValidRange = TSegment<unsigned>();
    m_ZeroIndex = 0;
}

void TResampMap::TSettings::CalculateDepthRange(const ::TSettings& Settings, TProjectType Type)
{
    const auto DepthOf = [&](int iSample)
    { return Settings.GetDepthOfSampleMeters(Type, m_dSysCalTime, iSample); };
    const int iN = static_cast<int>(Settings.m_pAntenna->m_NSamples[Settings.m_Depth]);
    m_DepthRange = TSegment<double>(DepthOf(0), DepthOf(iN));
    if (!m_bDepthMode)
        return;
    const double dStep = (m_DepthRange.m_Last - m_DepthRange.m_First) / m_szNOutSamples;
    const double f = 1 / (m_szNFreqSteps * m_dSysCalTime * m_dVelocity * 0.5);
    const double dHalfSeparation = m_dSeparation / 2;
    const int iSamples = static_cast<int>(m_szNSamples);
    TSegment<int> Reached;
    for (unsigned m = 0; m < m_szNOutSamples; ++m)
    {
        const double d = m_DepthRange.m_First + m * dStep;
        double dSample = m_iZeroSample;
        if (std::fabs(d) >= ZERO_DEPTH)
        {
            if (d < 0)
                continue;
            dSample += (std::sqrt(d * d + dHalfSeparation * dHalfSeparation) - dHalfSeparation) * f;
        }
        // The sample truncated toward zero; compared before the conversion,
        // so that no depth beyond the trace becomes an integer.
        if (!(dSample < iSamples - 1))
            break;
        const int iSample = static_cast<int>(dSample);
        if (Reached.IsValid())
            Reached.m_Last = iSample + 1;
        else
            Reached = TSegment<int>(iSample, iSample + 1);
    }
    m_DepthRange = TSegment<double>(DepthOf(Reached.m_First), DepthOf(Reached.m_Last));
}

// ---------------------------------------------------------------------------
// Time gain

void TTimeGainFilter::Generate(const TResampMap& Map, double dSampleTime, int iLin, int iExp,
                               int iStart, int iTGV)
{
    float* pGains = GetDataPtr();
    const unsigned uCount = std::min(Map.GetNOut(), static_cast<unsigned>(GetN()));
    if (iTGV == 0)
    {
        std::fill(pGains, pGains + GetN(), 1.0f);
        return;
    }
    const double K = dSampleTime * iTGV;
    const float A = static_cast<float>(iLin * K / 255);
    const float B = static_cast<float>(iExp * K / 255);
    const unsigned uFirst = std::min(Map.m_ValidRange.m_First, uCount);
    const unsigned uLast = std::clamp(Map.m_ValidRange.m_Last, uFirst, uCount);
    std::fill(pGains, pGains + uFirst, 1.0f);
    for (unsigned i = uFirst; i < uLast; ++i)
    {
        float t = static_cast<float>(double(Map.m_SrcIndices[i]) + Map.m_Fractions[i] - iStart);
        if (IsBelow(t, 0))
            t = 0;
        float g = t * B;
        if (IsBeyond(g, MAX_GAIN_EXPONENT))
            g = MAX_GAIN_EXPONENT;
        float fGain = std::exp(g) + t * A;
        if (IsBelow(fGain, 1))
            fGain = 1;
        pGains[i] = fGain;
    }
    std::fill(pGains + uLast, pGains + uCount, 1.0f);
}

// ---------------------------------------------------------------------------
// Blocks

void BKGRRemoval(float* pData, unsigned nTraces, unsigned nSamples, unsigned uWindow)
{
    const long h = std::min(uWindow, nTraces) / 2;
    for (long i = 0; i < long(nTraces); ++i)
    {
        const long lFirst = std::max(i - h, 0L);
        const long lEnd = std::min(i + h, long(nTraces));
        // No trace summed, no background.
        if (lEnd <= lFirst)
            continue;
        float* pTrace = pData + size_t(i) * nSamples;
        for (unsigned s = 0; s < nSamples; ++s)
        {
            float fSum = 0;
            for (long j = lFirst; j < lEnd; ++j)
                fSum += pData[size_t(j) * nSamples + s];
            pTrace[s] -= fSum / float(lEnd - lFirst);
        }
    }
}

void ApplyAutoFirstArrival(float* pData, unsigned nTraces, unsigned nSamples)
{
    for (unsigned i = 0; i < nTraces; ++i)
    {
        float* pTrace = pData + size_t(i) * nSamples;
        unsigned uArrival;
        if (FindFirstArrival(pTrace, nSamples, uArrival))
            ShiftTrace(pTrace, nSamples, int(FIRST_ARRIVAL_SAMPLE) - int(uArrival));
    }
}
