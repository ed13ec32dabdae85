// The trace path and the migration against their plain forms (the reference
// forms the tests use), timed in the same run (against_reference.h), with the
// largest difference of the results.

#include "app/filters.h"
#include "app/migration_filter.h"
#include "app/project.h"
#include "app/project_device_globals.h"
#include "sim/scene/scene_model.h"

#include "against_reference.h"
#include "support/filter_references.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

double LargestDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    double dLargest = 0;
    for (size_t i = 0; i < a.size(); ++i)
        dLargest = std::max(dLargest, std::fabs(double(a[i]) - b[i]));
    return dLargest;
}

// A radargram's worth of ground: a ground reflection, objects at several
// depths along the profile, a little noise.
scene::TScene MakeScene(unsigned n, double dSpacing, unsigned N)
{
    scene::TScene Scene;
    Scene.m_Timing.m_uSamples = n;
    Scene.m_Timing.m_uFreqSteps = 32;
    Scene.m_Timing.m_dSysCal = 4e-6;
    Scene.m_Timing.m_dGroundSample = 20;
    Scene.m_Timing.m_dSeparation = 0.17;
    Scene.m_dVelocity = 100;
    Scene.m_dGroundAmplitude = 0.6;
    Scene.m_dNoise = 0.01;
    for (unsigned k = 0; k < 8; ++k)
    {
        scene::TBuriedObject Object;
        Object.m_dPosition = (k + 0.5) * N / 8 * dSpacing;
        Object.m_dDepth = 0.3 + 0.35 * k;
        Scene.m_Objects.push_back(Object);
    }
    return Scene;
}

// One trace from the CU's samples to the rows of a view: band filter with the
// default widths, then 512 samples onto 400 rows.
void BM_TracePath(benchmark::State& State)
{
    const unsigned n = 512;
    const unsigned ROWS = 400;
    const std::vector<float> Trace = MakeScene(n, 0.02, 64).TraceAt(0.5);
    TResampMap Map;
    Map.AllocateLinear(n, ROWS, false);
    std::vector<float> Filtered(n);
    std::vector<float> Rows(ROWS);
    std::vector<float> ReferenceFiltered(n);
    std::vector<float> ReferenceRows(ROWS);
    bench::AgainstReference(
        State, 2,
        [&]
        {
            DC_FIR_FilterTraceData(Trace.data(), Filtered.data(), n, true, 25, 5);
            Map.ResampleData(Filtered.data(), Rows.data());
            benchmark::DoNotOptimize(Rows.data());
        },
        [&]
        {
            reference::BandFilter(Trace.data(), ReferenceFiltered.data(), n, 25, 5);
            reference::Resample(ReferenceFiltered.data(), n, ReferenceRows.data(), ROWS);
            benchmark::DoNotOptimize(ReferenceRows.data());
        });
    State.counters["max_diff"] = LargestDifference(Rows, ReferenceRows);
}
BENCHMARK(BM_TracePath)->UseManualTime();

// 1024 traces of 512 samples 0.02 m apart, one sample 0.32 trace spacings
// deep, the ground at sample 20: the summation reaches about 160 traces to
// either side near the ground.
void BM_Migration(benchmark::State& State)
{
    const unsigned N = 1024;
    const unsigned n = 512;
    const TDepth Depth = DEPTH_MEDIUM;
    TCfg& Cfg = g_ProjectDeviceGlobals.m_Cfg;
    TAntenna& Antenna = *Cfg.m_Antennas.AddLast();
    Cfg.m_pDefaultAntenna = &Antenna;
    Antenna.m_NSamples[Depth] = n;
    Antenna.m_FreqSteps[Depth] = 32;
    Antenna.m_dSeparation = 0.17;
    TWheel Wheel;
    Wheel.m_dPulsesPerMeter = 500;
    TProject Project;
    TProject::TSettings& S = Project.m_Settings;
    S.m_ProjectType = PT_2D;
    S.m_Units = UNITS_SI;
    S.m_bSmall2D_LengthUnits = false;
    S.m_dPointIntervals[UNITS_SI][false] = 0.02;
    S.m_pAntenna = &Antenna;
    S.m_pWheel = &Wheel;
    S.m_Depth = Depth;
    S.m_dSysCal = 4e-6;
    S.m_dVelocity = 100;
    S.m_bMigration = true;
    S.SetZSample(&Antenna, Depth, 20);

    const scene::TScene Scene = MakeScene(n, 0.02, N);
    std::vector<float> Data;
    for (unsigned i = 0; i < N; ++i)
    {
        const std::vector<float> Trace = Scene.TraceAt(i * 0.02);
        Data.insert(Data.end(), Trace.begin(), Trace.end());
    }
    TMigrationFilter::TTable Table;
    TMigrationFilter::TTable Aperture;
    TMigrationFilter::PrepareMigrationCoefs(Project, N, Table, Aperture);
    std::vector<float> Ours;
    std::vector<float> Reference(Data.size(), 0.0f);
    bench::AgainstReference(
        State, 3,
        [&]
        {
            Ours = Data;
            TMigrationFilter::ApplyMigration(Ours.data(), N, Project, Table.Get(), Aperture.Get());
            benchmark::DoNotOptimize(Ours.data());
        },
        [&]
        {
            reference::MigrationSum(Data.data(), N, n, 20, Table.Get(), Aperture.Get(),
                                    Reference.data());
            benchmark::DoNotOptimize(Reference.data());
        });
    State.counters["max_diff"] = LargestDifference(Ours, Reference);
    State.counters["aperture_near_ground"] = Aperture.Get()[20];
    Cfg = TCfg();
}
BENCHMARK(BM_Migration)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
