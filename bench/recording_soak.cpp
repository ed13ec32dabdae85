// The soak of a long recording: one 2D profile recorded from the CU
// simulator at the CU's finest time interval (a trace every 1/1024 s)
// through the real CU link, capture and project files, until it holds a
// million traces or the count given. It runs on the simulated unit:
//
//     make soak [TRACES=N]
//     sim/bench --data build/release/runtime/ -- build/release/bench/yrb_recording_soak [N]
//
// Every 100,000 traces it prints the traces the CU sent, the traces the
// project holds, those of them filled with zeros for traces the unit did
// not receive, its resident memory and the time those 100,000 took. The
// goals: nothing lost or filled, the memory flat after the first 100,000,
// the time per 100,000 flat. The exit status is 0 when every trace the CU
// sent was stored, 1 otherwise, 2 when the recording could not run.
//
// A trace of the factory antenna takes 1 KB: a million of them fill 1 GB of
// the bench's project disk, which lies in the bench's state folder.

#include "YRB_SDL/sdl_consts.h"
#include "YRB_SDL/sdl_globals.h"
#include "YRB_YTL/debug.h"
#include "YRB_YTL/event.h"
#include "YRB_YTL/exceptions.h"
#include "YRB_YTL/globals.h"
#include "YRB_YTL/process.h"
#include "app/cu_link.h"
#include "app/project.h"
#include "app/project_device_globals.h"

#include "sim/cu_simulator.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

using TClock = std::chrono::steady_clock;

const unsigned long DEFAULT_TRACES = 1000000;
const unsigned long REPORT_EVERY = 100000;
// The CU's finest time interval: one tick of 1/1024 s.
const unsigned FINEST_INTERVAL = 1;
const double SYSCAL = 4e-6;
// The measuring screens flush the project's files this often.
const std::chrono::seconds FLUSH_PERIOD(2);
const std::chrono::milliseconds LOOK_PERIOD(100);
const char* const PROGRAM_FOLDER = "/root/mon1/";
const char* const PROJECT_NAME = "2D_0001";

// Each trace of the stream into the project; a gap in the trace numbers is
// filled with zero traces, as the measuring screens do.
class TSoakRecorder
{
public:
    TSoakRecorder(TProject& Project, unsigned uSamples)
        : m_Project(Project), m_Samples(uSamples), m_Zeros(uSamples)
    {
    }

    static bool Callback(T_CU_Link::TMeasElemEnum& Enum, long lInterval, void* pRecorder)
    {
        return static_cast<TSoakRecorder*>(pRecorder)->OnBatch(Enum, lInterval);
    }

    unsigned long Stored() const { return m_ulStored; }
    unsigned long Filled() const { return m_ulFilled; }

private:
    bool OnBatch(T_CU_Link::TMeasElemEnum& Enum, long lInterval)
    {
        for (; Enum.m_Kind > T_CU_Link::MEK_ERROR; ++Enum)
            if (Enum.m_Kind == T_CU_Link::MEK_TRACE && !Store(Enum, uint32_t(lInterval)))
                return false;
        return true;
    }

    bool Store(const T_CU_Link::TMeasElemEnum& Enum, uint32_t uInterval)
    {
        if (Enum.m_szSampleCount != m_Samples.size())
            return false;
        Enum.CopySamples(m_Samples.data(), Enum.m_szSampleCount);
        // Numbers between the last trace and this one, the CU's counter
        // wrapping.
        if (m_bStarted)
            for (uint32_t n = m_uLast + uInterval; int32_t(Enum.m_dwTraceNumber - n) > 0;
                 n += uInterval)
            {
                if (!Save(m_Zeros))
                    return false;
                ++m_ulFilled;
            }
        m_bStarted = true;
        m_uLast = Enum.m_dwTraceNumber;
        return Save(m_Samples);
    }

    bool Save(const std::vector<short>& Trace)
    {
        if (!m_Project.SaveTraces(Trace.data(), nullptr, 1))
            return false;
        ++m_ulStored;
        return true;
    }

    TProject& m_Project;
    std::vector<short> m_Samples;
    const std::vector<short> m_Zeros;
    bool m_bStarted = false;
    uint32_t m_uLast = 0;
    std::atomic<unsigned long> m_ulStored{0};
    std::atomic<unsigned long> m_ulFilled{0};
};

unsigned long ResidentKilobytes()
{
    std::ifstream Status("/proc/self/status");
    std::string Key;
    unsigned long ulValue = 0;
    while (Status >> Key)
    {
        if (Key == "VmRSS:" && Status >> ulValue)
            return ulValue;
        Status.ignore(4096, '\n');
    }
    return 0;
}

// The live configuration and settings of the program folder, the project
// disk mounted, the link connected to the simulator.
void PrepareUnit(TCuSimulator& Sim)
{
    const std::string Folder = PROGRAM_FOLDER;
    g_ProjectDeviceGlobals.m_Cfg.Load((Folder + "main.conf").c_str());
    if (!g_ProjectDeviceGlobals.m_Settings.Load((Folder + "settings.conf").c_str()))
        ThrowErrorText("The settings do not load.");
    if (RunShellCommand("mount %s %s", {"/dev/hdc1", "/mnt/hda1"}) != 0)
        ThrowErrorText("The project disk does not mount.");
    TProject::Remove(PROJECT_NAME);
    T_CU_Link& Link = g_ProjectDeviceGlobals.m_CU_Link;
    Link.Allocate("eth0");
    Sim.Request("set calibration " + std::to_string(SYSCAL));
    if (!Link.zrConnect(false))
        ThrowErrorText("The CU simulator does not answer.");
}

T_CU_Link::TMeasSettings FinestTimeRecording(const TProject::TSettings& S)
{
    const TAntenna& Antenna = *S.m_pAntenna;
    T_CU_Link::TMeasSettings Settings{};
    Settings.m_szSlope = Antenna.m_Slope[S.m_Depth];
    Settings.m_iSignalPos = S.GetMaterialSigPos(PT_2D, S.m_dSysCal);
    Settings.m_szNSamples = Antenna.m_NSamples[S.m_Depth];
    Settings.m_szFreqStep = Antenna.m_FreqSteps[S.m_Depth];
    Settings.m_szNStacks = S.m_szStacksPow;
    Settings.m_bAutoStacking = S.m_bAutoStack;
    Settings.m_MeasMode = AM_TIME;
    Settings.m_szInterval = FINEST_INTERVAL;
    Settings.m_iDirection = 1;
    Settings.m_bMissedTraces = true;
    Settings.m_dwReserved = 5;
    Settings.m_iWaitButton = -1;
    Settings.m_bNoButtonWait = true;
    return Settings;
}

void PrintRow(TCuSimulator& Sim, const TSoakRecorder& Recorder, double dSeconds)
{
    printf("%12s %12lu %12lu %12lu %14.1f\n", Sim.Request("get traces").c_str(), Recorder.Stored(),
           Recorder.Filled(), ResidentKilobytes(), dSeconds);
    fflush(stdout);
}

double SecondsSince(TClock::time_point Start)
{
    return std::chrono::duration<double>(TClock::now() - Start).count();
}

// Records until the project holds ulTraces traces or the run fails; true
// when every trace the CU sent was stored as it came.
bool Soak(unsigned long ulTraces)
{
    TCuSimulator Sim;
    PrepareUnit(Sim);
    TProject Project;
    TSettings Live = g_ProjectDeviceGlobals.m_Settings;
    Live.m_AcqMode = AM_TIME;
    if (!Project.Create(TProject::TSettings(Live, PROJECT_NAME, PT_2D, SYSCAL, false, 0, 0)) ||
        !Project.SaveHeaders("", false) || !Project.InitDataFiles())
        ThrowErrorText("The project cannot be made.");
    TSoakRecorder Recorder(Project, Project.GetSamplesPerTrace());
    TEvent Finish(false, true), Abort(false, true);
    std::atomic<bool> bEnded{false};
    bool bMeasured = false;
    std::thread Measuring(
        [&]
        {
            TOuterBlockGuard Guard;
            try
            {
                bMeasured = g_ProjectDeviceGlobals.m_CU_Link.Measure(
                    FinestTimeRecording(Project.m_Settings), TSoakRecorder::Callback, &Recorder,
                    Finish, Abort);
            }
            catch (...)
            {
                HandleOuterBlockException();
            }
            bEnded = true;
        });
    printf("%12s %12s %12s %12s %14s\n", "sent", "stored", "zero-filled", "resident kB",
           "s / 100000");
    fflush(stdout);
    unsigned long ulNext = REPORT_EVERY;
    TClock::time_point Milestone = TClock::now(), Flushed = Milestone;
    while (!bEnded && Recorder.Stored() < ulTraces)
    {
        std::this_thread::sleep_for(LOOK_PERIOD);
        if (TClock::now() - Flushed >= FLUSH_PERIOD)
        {
            Project.SyncDataFile();
            Flushed = TClock::now();
        }
        for (; Recorder.Stored() >= ulNext; ulNext += REPORT_EVERY)
        {
            PrintRow(Sim, Recorder, SecondsSince(Milestone));
            Milestone = TClock::now();
        }
    }
    SetEvent(Finish);
    Measuring.join();
    Project.SaveHeaders("", false);
    Project.SyncDataFile();
    const unsigned long ulSent = std::stoul(Sim.Request("get traces"));
    printf("end: %lu sent, %lu stored, %lu zero-filled, the run %s\n", ulSent, Recorder.Stored(),
           Recorder.Filled(), bMeasured ? "stopped as asked" : "failed");
    return bMeasured && ulSent == Recorder.Stored() && Recorder.Filled() == 0;
}

} // namespace

int main(int argc, char** argv)
{
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    const unsigned long ulTraces = argc > 1 ? std::stoul(argv[1]) : DEFAULT_TRACES;
    TOuterBlockGuard Guard;
    try
    {
        // Projects build their palettes in the display's format.
        g_SDL_Consts.m_Resolution = TSize<unsigned>(64, 48);
        g_SDL_Consts.m_uBPP = 32;
        TGlobalsInitializer Toolkit;
        Toolkit.Allocate(g_SDL_Globals);
        return Soak(ulTraces) ? 0 : 1;
    }
    catch (const T_YRB_Exception&)
    {
        ShowErrorText(GetErrorText());
    }
    return 2;
}
