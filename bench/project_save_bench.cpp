// The save path of a 2D recording: traces of 512 samples with their EM
// values, saved one at a time as the measuring thread saves them, into a
// profile on the project disk of the simulated unit (make bench runs the
// program on it); elsewhere the row says so and is skipped.
//
// An iteration is the save of one trace. The row's counters: the bytes a
// trace takes with its EM record, and the questions put to the disk for
// every 1,024 traces saved (a second of the CU's finest interval).

#include "app/disk_reserve.h"
#include "app/project.h"
#include "app/project_device_globals.h"

#include "project_unit.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace
{

const char* const NAME = "2D_0001";
const unsigned SAMPLES = 512;
const double TRACES_A_SECOND = 1024;
// 35 MB of the bench's disk of 256 MB.
const benchmark::IterationCount TRACES = 32768;

std::atomic<unsigned long> g_ulDiskQueries{0};

// A profile of the live settings with EM, its antenna's traces SAMPLES
// long, its files open as a start opens them.
class TRecordedProfile
{
public:
    TRecordedProfile()
    {
        const ::TSettings& Live = g_ProjectDeviceGlobals.m_Settings;
        m_Antenna = *Live.m_pAntenna;
        for (unsigned d = 0; d < NUM_DEPTHS; ++d)
            m_Antenna.m_NSamples[d] = SAMPLES;
        TProject::TSettings Settings(Live, NAME, PT_2D, 4e-6, true, 0, 0);
        Settings.m_pAntenna = &m_Antenna;
        m_bStarted = m_Project.Create(Settings) && m_Project.InitDataFiles();
    }

    ~TRecordedProfile()
    {
        m_Project.Release();
        TProject::Remove(NAME);
    }

    TRecordedProfile(const TRecordedProfile&) = delete;
    TRecordedProfile& operator=(const TRecordedProfile&) = delete;

    bool IsStarted() const { return m_bStarted; }

    TProject m_Project;

private:
    TAntenna m_Antenna;
    bool m_bStarted;
};

void BM_SaveTracesOneAtATime(benchmark::State& State)
{
    if (!bench::TProjectUnit::Get().IsReady(State))
        return;
    TRecordedProfile Profile;
    if (!Profile.IsStarted())
    {
        State.SkipWithError(GetErrorText());
        return;
    }
    const std::vector<int16_t> Trace(SAMPLES, 1000);
    const int16_t EM[TProject::EM_VALUES] = {12, -7, 300, -2000};
    g_ulDiskQueries = 0;
    g_pDiskQueryHook = [] { ++g_ulDiskQueries; };
    for (auto _ : State)
    {
        if (!Profile.m_Project.SaveTraces(Trace.data(), EM, 1))
        {
            State.SkipWithError(GetErrorText());
            break;
        }
    }
    g_pDiskQueryHook = nullptr;
    const double dTraces = double(State.iterations());
    State.counters["trace_bytes"] = SAMPLES * sizeof(int16_t) + TProject::EM_RECORD_SIZE;
    State.counters["disk_queries_per_1024"] = g_ulDiskQueries * TRACES_A_SECOND / dTraces;
}
BENCHMARK(BM_SaveTracesOneAtATime)->Iterations(TRACES)->Unit(benchmark::kMicrosecond);

} // namespace
