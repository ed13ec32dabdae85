// The trace path and the migration against their plain forms (the reference
// forms the tests use), timed in the same run (against_reference.h), with the
// largest difference of the results.

#include "app/filters.h"
#include "app/migration_filter.h"
#include "app/project.h"

#include "against_reference.h"
#include "scene_project.h"
#include "support/filter_references.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{

// The band filter's running sums round apart from the plain windowed means
// by this much at most; the resampling and the migration are exact.
const double BAND_FILTER_ROUNDING = 1e-6;

void RequireAtMost(benchmark::State& State, double dDifference, double dTolerance)
{
    bench::RequireReferenceResult(State, dDifference <= dTolerance,
                                  "max_diff " + std::to_string(dDifference));
}

double LargestDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    double dLargest = 0;
    for (size_t i = 0; i < a.size(); ++i)
        dLargest = std::max(dLargest, std::fabs(double(a[i]) - b[i]));
    return dLargest;
}

// One trace from the CU's samples to the rows of a view: band filter with the
// default widths, then 512 samples onto 400 rows.
void BM_TracePath(benchmark::State& State)
{
    const unsigned n = 512;
    const unsigned ROWS = 400;
    const std::vector<float> Trace = bench::MakeScene(n, 0.02, 64).TraceAt(0.5);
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
    RequireAtMost(State, State.counters["max_diff"], BAND_FILTER_ROUNDING);
}
BENCHMARK(BM_TracePath)->UseManualTime();

// 1024 traces of 512 samples 0.02 m apart, one sample 0.32 trace spacings
// deep, the ground at sample 20: the summation reaches about 160 traces to
// either side near the ground.
void BM_Migration(benchmark::State& State)
{
    const unsigned N = 1024;
    const unsigned n = 512;
    bench::TSceneProject Scene(n);
    const TProject& Project = Scene.m_Project;
    const std::vector<float> Data = bench::TSceneProject::Traces(bench::MakeScene(n, 0.02, N), N);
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
    RequireAtMost(State, State.counters["max_diff"], 0);
}
BENCHMARK(BM_Migration)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
