// The soak of a long recording: one 2D profile recorded from the CU
// simulator at the CU's finest time interval (a trace every 1/1024 s)
// through the real CU link, capture and project files, until it holds a
// million traces or the count given. It runs on the simulated unit:
//
//     make soak [TRACES=N]
//     BENCH_PROJECT_DISK_MB=M sim/bench --data build/release/runtime/ --
//         build/release/bench/yrb_recording_soak [N]
//
// Every 100,000 traces it prints the traces the CU sent, those the project
// holds as the CU sent them, those it holds filled with zeros for traces
// the unit did not receive, those the CU link counted as lost, its
// resident memory and the time those 100,000 took. The goals: nothing lost
// or filled, the memory flat after the first 100,000, the time per 100,000
// flat. At the end it says why a run failed: the project disk full, traces
// lost, traces filled with zeros, the recording ended by the link. The
// exit status is 0 when every trace the CU sent was stored, 1 otherwise, 2
// when the recording could not run.
//
// A trace of the factory antenna takes 1 KB: a million of them fill 1 GB,
// four times the bench's usual project disk. The soak checks at the start
// that the disk holds what it will record, and says what it needs if not;
// make soak sizes the disk for TRACES (BENCH_PROJECT_DISK_MB, sim/bench).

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
#include <sys/statvfs.h>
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
const char* const PROJECT_FOLDER = "/mnt/hda1/";
const char* const PROJECT_NAME = "2D_0001";
// Beside the traces: the headers, markers and the file system's own.
const unsigned long long DISK_MARGIN_BYTES = 16ULL << 20;
const unsigned long long MB = 1ULL << 20;

struct TDiskSpace
{
    unsigned long long m_ullFree = 0;
    unsigned long long m_ullSize = 0;
};

TDiskSpace ProjectDiskSpace()
{
    struct statvfs Info = {};
    TDiskSpace Space;
    if (statvfs(PROJECT_FOLDER, &Info) == 0)
    {
        Space.m_ullFree = static_cast<unsigned long long>(Info.f_bavail) * Info.f_frsize;
        Space.m_ullSize = static_cast<unsigned long long>(Info.f_blocks) * Info.f_frsize;
    }
    return Space;
}

// Each trace of the stream into the project; a gap in the trace numbers is
// filled with zero traces, as the measuring screens do. A trace it cannot
// store ends the recording, and it keeps why.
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

    // The traces stored as the CU sent them.
    unsigned long Stored() const { return m_ulStored; }
    // The zero traces stored in place of traces the unit did not receive.
    unsigned long Filled() const { return m_ulFilled; }
    unsigned long Held() const { return m_ulStored + m_ulFilled; }
    // Why the recorder ended the recording; empty while it did not. Read
    // once the measuring thread has ended.
    const std::string& Failure() const { return m_Failure; }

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
            return Fail("a trace of " + std::to_string(Enum.m_szSampleCount) + " samples where " +
                        std::to_string(m_Samples.size()) + " were set");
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
        if (!Save(m_Samples))
            return false;
        ++m_ulStored;
        return true;
    }

    bool Save(const std::vector<short>& Trace)
    {
        if (m_Project.SaveTraces(Trace.data(), nullptr, 1))
            return true;
        const char* pszError = GetErrorText();
        const std::string Error = pszError ? pszError : "";
        GetErrorText() = "";
        const TDiskSpace Space = ProjectDiskSpace();
        if (Space.m_ullFree < Trace.size() * sizeof(short))
            return Fail("the project disk is full (" + std::to_string(Space.m_ullSize / MB) +
                        " MB) after " + std::to_string(Held()) + " traces");
        return Fail("a trace could not be stored after " + std::to_string(Held()) +
                    " traces: " + Error);
    }

    bool Fail(const std::string& Why)
    {
        m_Failure = Why;
        return false;
    }

    TProject& m_Project;
    std::vector<short> m_Samples;
    const std::vector<short> m_Zeros;
    bool m_bStarted = false;
    uint32_t m_uLast = 0;
    std::atomic<unsigned long> m_ulStored{0};
    std::atomic<unsigned long> m_ulFilled{0};
    std::string m_Failure;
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

// A run the project disk cannot hold would end at the full disk, after
// hours; it is refused at the start with what it needs.
void CheckDiskSpace(unsigned long ulTraces, unsigned uSamples)
{
    const unsigned long long ullNeeded =
        static_cast<unsigned long long>(ulTraces) * uSamples * sizeof(short) + DISK_MARGIN_BYTES;
    const TDiskSpace Space = ProjectDiskSpace();
    printf("the project disk: %llu MB free of %llu MB; %lu traces need %llu MB\n",
           Space.m_ullFree / MB, Space.m_ullSize / MB, ulTraces, (ullNeeded + MB - 1) / MB);
    fflush(stdout);
    if (Space.m_ullFree < ullNeeded)
        ThrowErrorText(("The project disk is too small for the soak: run it with "
                        "BENCH_PROJECT_DISK_MB=" +
                        std::to_string((ullNeeded + Space.m_ullSize - Space.m_ullFree) / MB + 1) +
                        " in the environment (make soak does).")
                           .c_str());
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

unsigned long LinkLostTraces()
{
    return g_ProjectDeviceGlobals.m_CU_Link.GetLostTraces();
}

void PrintRow(TCuSimulator& Sim, const TSoakRecorder& Recorder, double dSeconds)
{
    printf("%12s %12lu %12lu %12lu %12lu %14.1f\n", Sim.Request("get traces").c_str(),
           Recorder.Stored(), Recorder.Filled(), LinkLostTraces(), ResidentKilobytes(), dSeconds);
    fflush(stdout);
}

// Every reason the run failed, none when it passed.
std::vector<std::string> WhyItFailed(const TSoakRecorder& Recorder, unsigned long ulSent,
                                     bool bMeasured)
{
    std::vector<std::string> Failures;
    if (!Recorder.Failure().empty())
        Failures.push_back(Recorder.Failure());
    else if (!bMeasured)
        Failures.push_back("the recording ended before it was stopped (the CU link failed)");
    if (ulSent > Recorder.Stored())
        Failures.push_back(std::to_string(ulSent - Recorder.Stored()) +
                           " traces the CU sent were not stored");
    if (ulSent < Recorder.Stored())
        Failures.push_back(std::to_string(Recorder.Stored() - ulSent) +
                           " traces more were stored than the CU sent");
    if (Recorder.Filled())
        Failures.push_back(std::to_string(Recorder.Filled()) + " traces were filled with zeros");
    return Failures;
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
    CheckDiskSpace(ulTraces, Project.GetSamplesPerTrace());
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
    printf("%12s %12s %12s %12s %12s %14s\n", "sent", "stored", "zero-filled", "link lost",
           "resident kB", "s / 100000");
    fflush(stdout);
    unsigned long ulNext = REPORT_EVERY;
    TClock::time_point Milestone = TClock::now(), Flushed = Milestone;
    while (!bEnded && Recorder.Held() < ulTraces)
    {
        std::this_thread::sleep_for(LOOK_PERIOD);
        if (TClock::now() - Flushed >= FLUSH_PERIOD)
        {
            Project.SyncDataFile();
            Flushed = TClock::now();
        }
        for (; Recorder.Held() >= ulNext; ulNext += REPORT_EVERY)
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
    printf("end: %lu sent, %lu stored, %lu zero-filled, %lu lost by the link\n", ulSent,
           Recorder.Stored(), Recorder.Filled(), LinkLostTraces());
    const std::vector<std::string> Failures = WhyItFailed(Recorder, ulSent, bMeasured);
    for (const std::string& Failure : Failures)
        printf("the run failed: %s\n", Failure.c_str());
    if (Failures.empty())
        printf("the run passed: every trace the CU sent was stored as it came\n");
    return Failures.empty();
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
