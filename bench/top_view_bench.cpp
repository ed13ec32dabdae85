// One depth-slice update of the 3D views' radar top view against the plain
// forms the tests hold it to (tests/support/top_view_references.h), timed in
// the same run (against_reference.h): the slabs of a volume of 100 lines of
// 501 points parallel to Y and 101 lines of 496 points parallel to X on 300
// depth slices, both images and their mean, and the picture of 440 x 440
// pixels of 16 bits. The goal is on the time, not the speed-up: goal_us is
// the most ours may take at "THICKNESS" 1 (0: none), on a machine of two
// processors; threads counts the calling thread and the views' workers.
// Repeated 12 times: the median is the row to read.
//
// The cells come straight from the radar scene (no trace files), so these
// rows run anywhere.

#include "app/3d_matrix.h"
#include "app/3d_top_views.h"
#include "app/project_device_globals.h"

#include "against_reference.h"
#include "support/grid_recording.h"
#include "support/grid_settings.h"
#include "support/scene_volume.h"
#include "support/top_view_references.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{

const unsigned SLICES = 300;
const unsigned AREA = 440;
const double GOAL_US = 1000;

// The grid and the scene of the volume benchmarks, its cells filled once
// for every row.
class TSceneGrid
{
public:
    TSceneGrid() : m_Settings(9.9, 10.0, 0.1, 0.02, false)
    {
        g_ProjectDeviceGlobals.m_DataBuffer.Allocate();
        TGridRecording Recording;
        Recording.m_Grid = {9.9, 10.0, 0.1, 0.02};
        Recording.m_Scene.m_Timing.m_uSamples = 512;
        Recording.m_Scene.m_dGroundAmplitude = 0.2;
        for (unsigned k = 0; k < 12; ++k)
        {
            scene::TBuriedObject Object;
            Object.m_dPosition = 0.4 + 0.8 * k;
            Object.m_dY = 9.6 - 0.75 * k;
            Object.m_dDepth = 0.2 + 0.12 * k;
            Recording.m_Scene.m_Objects.push_back(Object);
        }
        m_Volume.Create(m_Settings.m_Project, DepthMap(SLICES));
        FillFromScene(m_Volume, Recording);
        for (unsigned i = 0; i < TProject::PALETTE_SIZE; ++i)
            m_Settings.m_Project.m_ThresholdPalette[i] = m_Settings.m_Project.m_Palette[i] =
                i * 0x010203u;
    }

    static TSceneGrid& Get()
    {
        static TSceneGrid Grid;
        return Grid;
    }

    TGridSettings m_Settings;
    T_3D_Matrix m_Volume;
};

// The evaluation screen's maps and gains for a top view of 440 x 440.
void SetUp(T_3D_TopViews& Views, const T_3D_Matrix& Volume)
{
    Views.m_TopViewXResamp.AllocateLinear(Volume.m_szHorzProfileLength, AREA, false);
    Views.m_TopViewYResamp.AllocateLinear(Volume.m_szVertProfileLength, AREA, false);
    Views.m_LinesXResamp.AllocateLinear(Volume.m_szNVertProfiles, Volume.m_szHorzProfileLength,
                                        false);
    Views.m_LinesYResamp.AllocateLinear(Volume.m_szNHorzProfiles, Volume.m_szVertProfileLength,
                                        false);
    for (unsigned k = 0; k < SLICES; ++k)
        Views.m_TimeGain.Add(1) = 1.0f + k / 100.0f;
}

// THICKNESS from the row's argument; slice 150, threshold +5 with its AGC
// (window 40, scale 5000), skew 10 degrees, contrast 40, migration on.
void BM_DepthSliceUpdate(benchmark::State& State)
{
    TSceneGrid& Grid = TSceneGrid::Get();
    TProject& Project = Grid.m_Settings.m_Project;
    TProject::TSettings& S = Project.m_Settings;
    S.m_szThickness = static_cast<unsigned>(State.range(0));
    S.m_szZSlice = 150;
    S.m_ThresholdLevel = 5;
    S.m_szAGC_Window = 40;
    S.m_szAGC_Scale = 5000;
    S.m_IntAngle = 10;
    S.m_iContrastValue = 40;
    S.m_bMigration = true;
    T_3D_Matrix& Volume = Grid.m_Volume;
    T_3D_TopViews Views(VIEWS_EVALUATION, Project, Volume);
    SetUp(Views, Volume);
    Views.UpdateAGC_AndHFIR();
    const TRect<unsigned> Area(100, 30, 100 + AREA, 30 + AREA);
    std::vector<uint16_t> Ours(size_t{SB_WIDTH} * SB_HEIGHT);
    std::vector<uint16_t> Reference(Ours.size());
    const unsigned P = Volume.m_szVertProfileLength;
    const unsigned Q = Volume.m_szHorzProfileLength;
    std::vector<float> VertSlab(size_t{Volume.m_szNVertProfiles} * P);
    std::vector<float> HorzSlab(size_t{Volume.m_szNHorzProfiles} * Q);
    std::vector<float> Image(2 * size_t{Q} * reference::IMAGE_ROW);
    bench::AgainstReference(
        State, 0,
        [&]
        {
            Views.UpdateGPRTopView();
            Views.ScaleTopView(Ours.data(), Area);
            benchmark::DoNotOptimize(Ours.data());
        },
        [&]
        {
            reference::GPRTopView(Volume, S, Views.m_LinesXResamp, Views.m_LinesYResamp,
                                  Views.m_TimeGain, VertSlab.data(), HorzSlab.data(), Image.data());
            reference::ScaleTopView(Reference.data(), Image.data(), Views.m_TopViewXResamp,
                                    Views.m_TopViewYResamp, Area, Project.m_ThresholdPalette);
            benchmark::DoNotOptimize(Reference.data());
        });
    State.counters["threads"] = Views.GetThreads();
    State.counters["goal_us"] = S.m_szThickness == 1 ? GOAL_US : 0;
    State.counters["equal"] = Ours == Reference;
    bench::RequireReferenceResult(State, Ours == Reference, "the pictures are not byte for byte");
}
BENCHMARK(BM_DepthSliceUpdate)
    ->ArgName("thickness")
    ->Arg(1)
    ->Arg(11)
    ->Arg(101)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(20)
    ->Repetitions(12)
    ->ReportAggregatesOnly(true);

} // namespace
