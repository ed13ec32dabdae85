// The migration screen's reload of what the view shows while migration is
// on: the visible traces and 40 to either side, each widened from the CU's
// 16-bit samples and band-filtered, the run migrated as one block, then
// resampled into the trace ring. It runs on the user-interface thread, which
// should never be blocked for longer than the goal. Reading the traces from
// the project file is left out: the project disk is the unit's.

#include "app/comdefs.h"
#include "app/data_buffer.h"
#include "app/filters.h"
#include "app/migration_filter.h"

#include "scene_project.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{

const unsigned SAMPLES = 512;
const unsigned ROWS = 400;
// Traces loaded beyond the view on either side.
const unsigned MARGIN = 40;
const double GOAL_MS = 50;

// Argument: the view's data width in traces (a 640 and an 800 pixel display).
void BM_VisibleMigratedLoad(benchmark::State& State)
{
    const unsigned N = static_cast<unsigned>(State.range(0)) + 2 * MARGIN;
    bench::TSceneProject Scene(SAMPLES);
    TProject& Project = Scene.m_Project;
    const scene::TScene Radar = bench::MakeScene(SAMPLES, 0.02, N);
    std::vector<int16_t> Raw;
    for (unsigned i = 0; i < N; ++i)
    {
        const std::vector<int16_t> Trace = Radar.RawTraceAt(i * 0.02);
        Raw.insert(Raw.end(), Trace.begin(), Trace.end());
    }
    TResampMap Map;
    Map.AllocateLinear(SAMPLES, ROWS, false);
    TDataBuffer Ring;
    Ring.Allocate();
    std::vector<float> Widened(SAMPLES);
    std::vector<float> Run(size_t(N) * SAMPLES);
    for (auto _ : State)
    {
        for (unsigned t = 0; t < N; ++t)
        {
            for (unsigned s = 0; s < SAMPLES; ++s)
                Widened[s] = Raw[size_t(t) * SAMPLES + s] * SAMPLE_SCALE;
            DC_FIR_FilterTraceData(Widened.data(), &Run[size_t(t) * SAMPLES], SAMPLES, true, 25, 5);
        }
        const int iDelmean = Project.m_Settings.m_iDelmeanValue;
        Project.m_Settings.m_iDelmeanValue = 0;
        TMigrationFilter::TTable Table;
        TMigrationFilter::TTable Aperture;
        TMigrationFilter::PrepareMigrationCoefs(Project, N, Table, Aperture);
        TMigrationFilter::ApplyMigrationAndDelmean(Run.data(), N, Project, Table.Get(),
                                                   Aperture.Get());
        Project.m_Settings.m_iDelmeanValue = iDelmean;
        for (unsigned t = 0; t < N; ++t)
            Map.ResampleData(&Run[size_t(t) * SAMPLES], Ring.GetSlot(t));
        benchmark::DoNotOptimize(Ring.GetSlot(0));
    }
    State.counters["traces"] = N;
    State.counters["goal_ms"] = GOAL_MS;
}
BENCHMARK(BM_VisibleMigratedLoad)->Arg(560)->Arg(720)->Unit(benchmark::kMillisecond);

} // namespace
