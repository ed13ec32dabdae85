#ifndef YRB_APP_FILTERS_H
#define YRB_APP_FILTERS_H

#include "YRB_YTL/array.h"
#include "YRB_YTL/basic_bitypes.h"
#include "app/comdefs.h"

#include <cmath>

class TSettings;

// The single-trace operations every shown trace passes on its way to a view:
// DC removal or the DC/FIR band filter, resampling onto the view's rows and
// the time-gain curve the views multiply in. They work on floats where +-1 is
// full scale (SAMPLE_SCALE) and report no errors: their limits are the
// caller's to keep.

// Filters one trace of n samples from pIn into pOut, separate arrays. The
// band filter (bUseFIR) is a high-pass (the input minus its running mean over
// uHigh samples) followed by a running mean over uLow samples; it may run on
// several threads at once and needs n <= MAX_FIR_SAMPLES. Without it the DC
// level is subtracted and the result clamped to +-1, values beyond by less
// than 0.0001 kept; traces of 11 samples or fewer are left unwritten.
void DC_FIR_FilterTraceData(const float* pIn, float* pOut, unsigned n, bool bUseFIR, unsigned uHigh,
                            unsigned uLow);
// The mean of the second half of the trace without its last five samples; 0
// for fewer than 12 samples.
double DC_Level(const float* pIn, unsigned n);
// The same of L traces of n samples each, one after the other, into
// pLevels: their sums run side by side, each trace's in its own order, so
// that the processor adds the traces at once.
template <unsigned L> void DC_Levels(const float* pIn, unsigned n, double* pLevels)
{
    const unsigned c = n / 2;
    const unsigned m = n < 12 ? 0 : c - 5;
    double dSums[L] = {};
    for (unsigned i = c; i < c + m; ++i)
        for (unsigned l = 0; l < L; ++l)
            dSums[l] += pIn[size_t{l} * n + i];
    for (unsigned l = 0; l < L; ++l)
        pLevels[l] = m == 0 ? 0 : dSums[l] / m;
}
// Each value less the level, clamped to +-1 as the DC removal clamps: the DC
// removal itself for the trace's DC level. pOut may be pIn.
void SubtractClamped(const float* pIn, float* pOut, unsigned n, double dLevel);
// v within [-1, 1]; beyond a bound by less than CLAMP_TOLERANCE it stays as
// it is. Inline, so that the loops of the 3D views that clamp every value
// can run it on several values at once.
const double CLAMP_TOLERANCE = 0.0001;
inline double ClampWithTolerance(double v)
{
    // v < -1 with |v - -1| >= the tolerance is v + 1 <= -tolerance (v + 1 is
    // exact near -1, and far below it beyond the tolerance either way), and
    // so above: one compare each, and no branch.
    return v + 1 <= -CLAMP_TOLERANCE ? -1 : v - 1 >= CLAMP_TOLERANCE ? 1 : v;
}

const unsigned MAX_FIR_SAMPLES = 2048;

// Per output sample (row of a view): the source sample below it and the
// weight of the next one. Outputs outside the valid range are 0.
class TResampMap
{
public:
    // The parameters of a depth scale, filled by the caller.
    struct TSettings
    {
        // Metres: the depth of the first output and at the end of the output.
        // The caller empties it; CalculateDepthRange fills it.
        TSegment<double> m_DepthRange;
        // Microseconds per frequency step.
        double m_dSysCalTime = 0;
        // Metres.
        double m_dSeparation = 0;
        // Metres per microsecond.
        double m_dVelocity = 0;
        unsigned m_szNSamples = 0;
        unsigned m_szNFreqSteps = 0;
        unsigned m_szNOutSamples = 0;
        // The ground-surface sample.
        int m_iZeroSample = 0;
        // The 3D views: the range follows the outputs the depth axis reaches.
        bool m_bDepthMode = false;

        // From the depths of the user settings' current antenna and depth
        // range (signed bistatic depths below the ground-surface sample).
        void CalculateDepthRange(const ::TSettings& Settings, TProjectType Type);
    };

    TResampMap() = default;

    // nIn and nOut at least 2 (fewer is a verification error, the map
    // unchanged); bFit gives spare capacity back. The last output is the last
    // source sample.
    void AllocateLinear(unsigned nIn, unsigned nOut, bool bFit);
    // The linear map of the settings' samples onto their outputs, with the
    // output of the ground-surface sample.
    void AllocateDepthScale(const TSettings& Settings, bool);
    // The first output showing a source sample at or after iSample; -1 before
    // the first mapped sample, the output count beyond the last.
    int GetCoord(int iSample) const;
    // pOut has room for the output count.
    void ResampleData(const float* pIn, float* pOut) const;
    // An empty map.
    void Release();

    unsigned GetNOut() const { return static_cast<unsigned>(m_SrcIndices.GetN()); }

    TArray<unsigned, true> m_SrcIndices;
    TArray<float, true> m_Fractions;
    TSegment<unsigned> m_ValidRange;
    // The output showing the ground-surface sample.
    int m_ZeroIndex = 0;
};

// One gain per output sample, which the renderers multiply in. The owner
// sizes it (at least to the map's output count) and fills it with 1 before
// the first Generate.
class TTimeGainFilter : public TArray<float, true>
{
public:
    // 1 above the start sample, then e^min(t x exp-rate, 10) + t x lin-rate
    // with t the distance below it in samples, never below 1. iTGV 0 makes
    // every gain 1. dSampleTime: microseconds per sample.
    void Generate(const TResampMap& Map, double dSampleTime, int iLin, int iExp, int iStart,
                  int iTGV);
};

// In place on a block of nTraces traces of nSamples floats, trace after
// trace: each trace minus the mean of the traces [i - w/2, i + w/2) around
// it, w = min(uWindow, nTraces), traces corrected before it included.
void BKGRRemoval(float* pData, unsigned nTraces, unsigned nSamples, unsigned uWindow);
// Shifts each trace so that its first sample above half its peak lands on
// sample FIRST_ARRIVAL_SAMPLE; freed samples become 0, all-zero traces stay.
void ApplyAutoFirstArrival(float* pData, unsigned nTraces, unsigned nSamples);

const unsigned FIRST_ARRIVAL_SAMPLE = 35;

#endif
