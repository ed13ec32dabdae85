#include "app/migration_filter.h"

#include "YRB_YTL/debug.h"
#include "app/comdefs.h"
#include "app/project.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

float TMigrationFilter::m_m = 0;
float TMigrationFilter::m_m2 = 0;

namespace
{

// Samples either side of the apex from which a hyperbola is summed.
const int APEX_WINDOW = 119;
// An empty trace is 0 at sample 0, just below the ground surface and at
// three more samples spread over the trace below it in steps of this part.
const unsigned PROBE_PARTS = 4;

typedef std::vector<float> TBlock;

// A setting holds another value for the life of the object and gets its own
// back, also when the call in between throws.
template <class T> class TSwitchedSetting
{
public:
    TSwitchedSetting(T& Setting, T Value) : m_Setting(Setting), m_Saved(Setting)
    {
        m_Setting = Value;
    }
    ~TSwitchedSetting() { m_Setting = m_Saved; }

    TSwitchedSetting(const TSwitchedSetting&) = delete;
    TSwitchedSetting& operator=(const TSwitchedSetting&) = delete;

private:
    T& m_Setting;
    T m_Saved;
};

// Samples per trace and the ground-surface sample, within the trace.
struct TBlockShape
{
    explicit TBlockShape(const TProject& Project)
    {
        const TProject::TSettings& S = Project.m_Settings;
        m_n = Project.GetSamplesPerTrace();
        const int iZ = S.GetZSample(S.m_pAntenna, S.m_Depth);
        m_Z = static_cast<unsigned>(std::clamp(iZ, 0, static_cast<int>(m_n)));
    }

    unsigned m_n;
    unsigned m_Z;
};

// A non-negative value truncated to an integer; a value at or beyond the
// limit, or one that is not a number, is stored as the limit.
int Saturated(float fValue, int iLimit)
{
    return fValue < static_cast<float>(iLimit) ? static_cast<int>(fValue) : iLimit;
}

double TraceSpacing(const TProject::TSettings& S)
{
    const bool bSmall = S.GetSmallLengthUnits(S.m_ProjectType);
    const double dToMetres = g_UnitsConv[S.m_Units][bSmall][UNITS_SI][false];
    if (S.m_ProjectType == PT_3D)
        return S.m_dPointInterval * dToMetres;
    YRB_CHECK(S.m_pWheel);
    return S.GetWheelPulsesPerTrace(S.m_ProjectType) / std::fabs(S.m_pWheel->m_dPulsesPerMeter);
}

bool IsEmptyTrace(const float* pTrace, unsigned n, unsigned Z)
{
    const unsigned q = (n - Z) / PROBE_PARTS;
    for (unsigned uProbe : {0u, Z + 1, Z + q, Z + 2 * q, Z + 3 * q})
    {
        if (uProbe < n && pTrace[uProbe] != 0)
            return false;
    }
    return true;
}

float PeakBelowGround(const float* pTrace, unsigned n, unsigned Z)
{
    float fPeak = 0;
    for (unsigned s = Z; s < n; ++s)
        fPeak = std::max(fPeak, std::fabs(pTrace[s]));
    return fPeak;
}

// The summation runs over the block turned sample-major: for one sample row
// and one trace offset the travel time is the same for every trace, so each
// offset adds a run of one row of the turned block to the sums of a group of
// neighbouring traces, which stay in registers until every offset is added.
// The rows carry zeros on both sides, so traces at the block's edges need no
// test either: a neighbour beyond the edge adds 0. The offsets go from -a to
// +a, so each sum still adds its traces in ascending order, as the plain
// summation does, and the results are the same to the bit.
class THyperbolaSum
{
public:
    THyperbolaSum(const float* pData, unsigned N, const TBlockShape& Shape, const int* pTable,
                  const int* pAperture)
        : m_N(int(N)), m_n(Shape.m_n), m_Z(Shape.m_Z), m_pTable(pTable), m_pAperture(pAperture)
    {
        for (unsigned s = m_Z; s < m_n; ++s)
            m_iReach = std::max(m_iReach, Reach(s));
        const int iGroups = (m_N + LANES - 1) / LANES;
        m_szStride = size_t(iGroups) * LANES + 2 * size_t(m_iReach);
        m_Rows.assign(m_szStride * m_n, 0.0f);
        for (size_t i = 0; i < N; ++i)
            for (size_t s = 0; s < m_n; ++s)
                m_Rows[s * m_szStride + m_iReach + i] = pData[i * m_n + s];
    }

    // M[i][s] for s from the ground surface on: the mean over the aperture of
    // the traces' samples at their travel times.
    void Run(float* pM) const
    {
        std::vector<const float*> Sources;
        for (unsigned s = m_Z; s < m_n; ++s)
        {
            CollectSources(s, Sources);
            for (int i0 = 0; i0 < m_N; i0 += LANES)
            {
                float Sums[LANES] = {};
                for (const float* pSource : Sources)
                    for (int k = 0; k < LANES; ++k)
                        Sums[k] += pSource[i0 + k];
                const int iEnd = std::min(i0 + LANES, m_N);
                for (int i = i0; i < iEnd; ++i)
                    pM[size_t(i) * m_n + s] = Sums[i - i0] / Divisor(i, m_pAperture[s]);
            }
        }
    }

private:
    static const int LANES = 16;

    int Reach(unsigned s) const { return std::clamp(m_pAperture[s], 0, m_N - 1); }

    // The traces of the aperture, as the plain summation divides by them.
    float Divisor(int i, long long a) const
    {
        const long long llFirst = std::max(i - a, 0LL);
        const long long llLast = std::min(i + a, (long long)m_N - 1);
        return static_cast<float>(llLast - llFirst + 1);
    }

    // Per offset from -a to +a whose travel time counts, where trace 0's
    // neighbour at that offset lies in the padded row.
    void CollectSources(unsigned s, std::vector<const float*>& Sources) const
    {
        Sources.clear();
        const int iReach = Reach(s);
        for (int iOffset = -iReach; iOffset <= iReach; ++iOffset)
        {
            const int t = m_pTable[size_t(s) * m_N + std::abs(iOffset)];
            if (t < 0 || t >= int(m_n) || std::abs(t - int(s)) > APEX_WINDOW)
                continue;
            Sources.push_back(&m_Rows[size_t(t) * m_szStride + m_iReach + iOffset]);
        }
    }

    int m_N;
    unsigned m_n;
    unsigned m_Z;
    const int* m_pTable;
    const int* m_pAperture;
    // The widest aperture, in traces: the zeros on either side of a row.
    int m_iReach = 0;
    size_t m_szStride = 0;
    // Sample-major: row s holds sample s of every trace, between the zeros.
    TBlock m_Rows;
};

// The migrated block M with the input peak and the migrated peak; without
// migration M is the data and both peaks are 1.
TBlock MigrationStep(const float* pData, unsigned N, const TProject& Project, const int* pTable,
                     const int* pAperture, float& fInputPeak, float& fMigratedPeak)
{
    const TBlockShape Shape(Project);
    const size_t szSize = size_t(N) * Shape.m_n;
    if (!N || !Project.m_Settings.m_bMigration || !TMigrationGeometry::Of(Project).IsUsable())
    {
        fInputPeak = fMigratedPeak = 1;
        return TBlock(pData, pData + szSize);
    }
    TBlock M(szSize, 0.0f);
    THyperbolaSum(pData, N, Shape, pTable, pAperture).Run(M.data());
    fInputPeak = 0;
    for (unsigned i = 0; i < N; ++i)
    {
        const float* pTrace = pData + size_t(i) * Shape.m_n;
        if (!IsEmptyTrace(pTrace, Shape.m_n, Shape.m_Z))
        {
            fInputPeak = PeakBelowGround(pTrace, Shape.m_n, Shape.m_Z);
            break;
        }
    }
    fMigratedPeak = PeakBelowGround(M.data(), Shape.m_n, Shape.m_Z);
    if (fMigratedPeak == 0)
        fMigratedPeak = 1;
    return M;
}

// The traces whose mean is the background of trace i: the W before it, or
// the first W while there are not that many before it.
TSegment<unsigned> BackgroundWindow(unsigned i, unsigned W, unsigned N)
{
    if (i < W)
        return TSegment<unsigned>(0, std::min(W, N));
    return TSegment<unsigned>(i - W, i);
}

// data[i][s] = (M[i][s] - background[s]) x ratio from the ground surface on,
// 0 above it. The background sums are running sums per sample: the trace
// that enters the window is added and the one that leaves it subtracted;
// windows of three traces or fewer are summed in full.
void BackgroundStep(float* pData, const float* pM, unsigned N, const TProject& Project,
                    float fRatio)
{
    const TBlockShape Shape(Project);
    const unsigned n = Shape.m_n;
    const unsigned Z = Shape.m_Z;
    const int iW = Project.m_Settings.m_iDelmeanValue;
    const unsigned W = iW > 0 ? unsigned(iW) : 0;
    std::vector<float> Sums(n, 0.0f);
    TSegment<unsigned> Window;
    for (unsigned i = 0; i < N; ++i)
    {
        float fDivisor = 0;
        if (W)
        {
            const TSegment<unsigned> Next = BackgroundWindow(i, W, N);
            const unsigned uCount = Next.m_Last - Next.m_First;
            if (i == 0 || uCount <= 3)
            {
                std::fill(Sums.begin(), Sums.end(), 0.0f);
                for (unsigned j = Next.m_First; j < Next.m_Last; ++j)
                    for (unsigned s = Z; s < n; ++s)
                        Sums[s] += pM[size_t(j) * n + s];
            }
            else if (Next.m_First != Window.m_First)
            {
                const float* pEntered = pM + size_t(Next.m_Last - 1) * n;
                const float* pLeft = pM + size_t(Window.m_First) * n;
                for (unsigned s = Z; s < n; ++s)
                    Sums[s] = Sums[s] + pEntered[s] - pLeft[s];
            }
            Window = Next;
            fDivisor = static_cast<float>(uCount);
        }
        float* pTrace = pData + size_t(i) * n;
        const float* pMigrated = pM + size_t(i) * n;
        std::fill(pTrace, pTrace + Z, 0.0f);
        for (unsigned s = Z; s < n; ++s)
        {
            const float fBackground = W ? Sums[s] / fDivisor : 0.0f;
            pTrace[s] = (pMigrated[s] - fBackground) * fRatio;
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Geometry

TMigrationGeometry TMigrationGeometry::Of(const TProject& Project)
{
    const TProject::TSettings& S = Project.m_Settings;
    const TBlockShape Shape(Project);
    TMigrationGeometry G;
    G.m_szNSamples = Shape.m_n;
    G.m_szZSample = Shape.m_Z;
    G.m_dTraceSpacing = TraceSpacing(S);
    G.m_dVelocity = S.m_dVelocity * g_UnitsConv[S.m_Units][false][UNITS_SI][false];
    G.m_fSampleDepth = static_cast<float>(S.m_pAntenna->m_FreqSteps[S.m_Depth] * S.m_dSysCal *
                                          G.m_dVelocity / G.m_dTraceSpacing * 0.5);
    G.m_fHalfSeparation = static_cast<float>(S.m_pAntenna->m_dSeparation / G.m_dTraceSpacing * 0.5);
    return G;
}

bool TMigrationGeometry::IsUsable() const
{
    return std::isfinite(m_dTraceSpacing) && m_dTraceSpacing > 0 && std::isfinite(m_fSampleDepth) &&
           m_fSampleDepth > 0 && std::isfinite(m_fHalfSeparation);
}

// ---------------------------------------------------------------------------
// Tables

void TMigrationFilter::PrepareMigrationCoefs(const TProject& Project, unsigned nTraces,
                                             TTable& Table, TTable& Aperture)
{
    const unsigned n = Project.GetSamplesPerTrace();
    Table.Set(new int[size_t(nTraces) * n]());
    Aperture.Set(new int[n]());
    const TMigrationGeometry G = TMigrationGeometry::Of(Project);
    if (!G.IsUsable() || nTraces < 1)
        return;
    const unsigned Z = G.m_szZSample;
    const float m = G.m_fSampleDepth;
    const float h = G.m_fHalfSeparation;
    const float k = 0.5f / m;
    const float fSpan = static_cast<float>(n - Z);
    const float c = fSpan * fSpan * m * m;
    for (unsigned s = Z; s < n; ++s)
    {
        const unsigned d = s - Z;
        const float q = static_cast<float>(d * d) * m * m;
        Aperture.Get()[s] = Saturated(std::sqrt(c - q), int(nTraces));
        int* pRow = Table.Get() + size_t(s) * nTraces;
        for (unsigned o = 0; o < nTraces; ++o)
        {
            const float fNear = static_cast<float>(o) - h;
            const float fFar = static_cast<float>(o) + h;
            const float t =
                (std::sqrt(fFar * fFar + q) + std::sqrt(fNear * fNear + q)) * k + float(Z);
            pRow[o] = Saturated(t, int(n));
        }
    }
}

// ---------------------------------------------------------------------------
// Migration

void TMigrationFilter::ApplyMigrationAndDelmean(float* pData, unsigned nTraces,
                                                const TProject& Project, const int* pTable,
                                                const int* pAperture)
{
    float fInputPeak;
    float fMigratedPeak;
    const TBlock M =
        MigrationStep(pData, nTraces, Project, pTable, pAperture, fInputPeak, fMigratedPeak);
    BackgroundStep(pData, M.data(), nTraces, Project, fInputPeak / fMigratedPeak);
}

void TMigrationFilter::ApplyMigration(float* pData, unsigned nTraces, const TProject& Project,
                                      const int* pTable, const int* pAperture)
{
    const TBlock M = MigrationStep(pData, nTraces, Project, pTable, pAperture, m_m, m_m2);
    std::copy(M.begin(), M.end(), pData);
}

void TMigrationFilter::ApplyDelmean(float* pData, unsigned nTraces, const TProject& Project)
{
    const TBlockShape Shape(Project);
    const TBlock M(pData, pData + size_t(nTraces) * Shape.m_n);
    BackgroundStep(pData, M.data(), nTraces, Project, m_m2 == 0 ? 0.0f : m_m / m_m2);
}

void TMigrationFilter::ApplyMigrationOnly(float* pData, unsigned nTraces, TProject& Project)
{
    const TSwitchedSetting<int> NoDelmean(Project.m_Settings.m_iDelmeanValue, 0);
    TTable Table;
    TTable Aperture;
    PrepareMigrationCoefs(Project, nTraces, Table, Aperture);
    ApplyMigrationAndDelmean(pData, nTraces, Project, Table.Get(), Aperture.Get());
}

void TMigrationFilter::ApplyDelmeanOnly(float* pData, unsigned nTraces, TProject& Project)
{
    const TSwitchedSetting<bool> NoMigration(Project.m_Settings.m_bMigration, false);
    ApplyMigrationAndDelmean(pData, nTraces, Project, nullptr, nullptr);
}
