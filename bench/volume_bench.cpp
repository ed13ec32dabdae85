// The 3D volume of a grid of 100 lines of 501 points parallel to Y and 101
// lines of 496 points parallel to X, traces of 512 samples, on 300 depth
// slices: its build from the recorded cell files (band filter, migration,
// background removal, resampling) and the slabs of a top view (aperture,
// AGC, threshold). The grid is recorded through the project layer on the
// project disk of the simulated unit, so these rows need the bench (make
// bench runs the program on it); elsewhere they say so and are skipped.
//
// The build's row reports the volume's heap growth (bytes in use by
// mallinfo2 before Create and after the build) over its float payload, whose
// goal is at most 1.2, and, apart, the peak the build reached above the start
// (every block of the heap counted, heap_counter.h).

#include "YRB_YTL/exceptions.h"
#include "app/3d_matrix.h"
#include "app/project_device_globals.h"

#include "heap_counter.h"
#include "project_unit.h"
#include "support/grid_recording.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <memory>
#include <string>

namespace
{

const char* const NAME = "3D_0001";
const unsigned SLICES = 300;
const double PAYLOAD_GOAL = 1.2;

double BytesInUse()
{
    const struct mallinfo2 Info = mallinfo2();
    return double(Info.uordblks + Info.hblkhd);
}

// The grid, recorded once for every row, and its project open for reading
// as the evaluation opens it, with migration and background removal on.
class TRecordedGrid
{
public:
    TRecordedGrid() : m_Error(bench::TProjectUnit::Get().Error())
    {
        if (!m_Error.empty())
            return;
        try
        {
            Record();
        }
        catch (const T_YRB_Exception&)
        {
            m_Error = std::string(GetErrorText());
            GetErrorText() = "";
        }
    }

    ~TRecordedGrid() { m_Project.Release(); }

    TRecordedGrid(const TRecordedGrid&) = delete;
    TRecordedGrid& operator=(const TRecordedGrid&) = delete;

    static TRecordedGrid& Get()
    {
        static TRecordedGrid Grid;
        return Grid;
    }

    // Off the bench or after a failed recording, the row is skipped.
    bool IsReady(benchmark::State& State) const
    {
        if (!m_Error.empty())
            State.SkipWithError(m_Error.c_str());
        return m_Error.empty();
    }

    TResampMap DepthMap() const
    {
        TResampMap Map;
        Map.AllocateDepthScale(Get3D_DepthScale(m_Project, SLICES), false);
        return Map;
    }

    TProject m_Project;

private:
    void Record()
    {
        TGridRecording Grid;
        Grid.m_Grid = {9.9, 10.0, 0.1, 0.02};
        Grid.m_Scene.m_Timing.m_uSamples = 512;
        Grid.m_Scene.m_dGroundAmplitude = 0.2;
        for (unsigned k = 0; k < 12; ++k)
        {
            scene::TBuriedObject Object;
            Object.m_dPosition = 0.4 + 0.8 * k;
            Object.m_dY = 9.6 - 0.75 * k;
            Object.m_dDepth = 0.2 + 0.12 * k;
            Grid.m_Scene.m_Objects.push_back(Object);
        }
        if (!Grid.Record(NAME) || !m_Project.Open(NAME, g_ProjectDeviceGlobals.m_Settings, PT_3D))
            throw T_YRB_Exception();
        m_Project.m_Settings.m_bMigration = true;
        m_Project.m_Settings.m_iDelmeanValue = 20;
    }

    std::string m_Error;
};

double PayloadBytes(const T_3D_Matrix& Volume)
{
    const double dCells = double(Volume.m_szNVertProfiles) * Volume.m_szVertProfileLength +
                          double(Volume.m_szNHorzProfiles) * Volume.m_szHorzProfileLength;
    return dCells * Volume.GetCellLength() * sizeof(float);
}

// As the evaluation screen builds a volume it has no cache for: created on
// the side view's depth map, then built.
void BM_BuildFromRawData(benchmark::State& State)
{
    TRecordedGrid& Grid = TRecordedGrid::Get();
    if (!Grid.IsReady(State))
        return;
    double dGrowth = 0;
    double dPeak = 0;
    double dPayload = 0;
    for (auto _ : State)
    {
        TResampMap Map = Grid.DepthMap();
        T_3D_Matrix Volume;
        const double dBefore = BytesInUse();
        const size_t szCountedBefore = bench::HeapBytesNow();
        bench::ResetHeapPeak();
        if (!Volume.Create(Grid.m_Project, Map) || !Volume.BuildFromRawData(Grid.m_Project, Map))
        {
            State.SkipWithError(GetErrorText());
            return;
        }
        dGrowth = BytesInUse() - dBefore;
        dPeak = double(bench::HeapBytesPeak() - szCountedBefore);
        dPayload = PayloadBytes(Volume);
        State.PauseTiming();
        Volume.Release();
        State.ResumeTiming();
    }
    State.counters["payload_MB"] = dPayload / 1e6;
    State.counters["growth_ratio"] = dGrowth / dPayload;
    State.counters["goal_ratio"] = PAYLOAD_GOAL;
    State.counters["peak_ratio"] = dPeak / dPayload;
}
BENCHMARK(BM_BuildFromRawData)->Unit(benchmark::kSecond);

// The slabs of one top view: slice 150, five slices thick, AGC and a
// threshold on, as the evaluation screen recomputes them at every change.
void BM_ApplyDynamicFilters(benchmark::State& State)
{
    TRecordedGrid& Grid = TRecordedGrid::Get();
    if (!Grid.IsReady(State))
        return;
    TResampMap Map = Grid.DepthMap();
    T_3D_Matrix Volume;
    if (!Volume.Create(Grid.m_Project, Map) || !Volume.BuildFromRawData(Grid.m_Project, Map))
    {
        State.SkipWithError(GetErrorText());
        return;
    }
    TProject::TSettings Settings = Grid.m_Project.m_Settings;
    Settings.m_szZSlice = 150;
    Settings.m_szThickness = 5;
    Settings.m_bAGC_On = true;
    Settings.m_ThresholdLevel = 10;
    for (auto _ : State)
    {
        Volume.ApplyDynamicFilters(Settings);
        benchmark::DoNotOptimize(Volume.m_pVertSlice);
        benchmark::DoNotOptimize(Volume.m_pHorzSlice);
    }
}
BENCHMARK(BM_ApplyDynamicFilters)->Unit(benchmark::kMillisecond);

} // namespace
