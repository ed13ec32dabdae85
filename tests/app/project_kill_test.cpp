/*
 * Kills a recording process at chosen moments and checks that the files on disk keep everything it
 * had reported as written. The test creates a project and forks a writer, which saves predictable
 * traces, markers and GPS fixes and sends its counts through a pipe after each step. After the
 * kill the last report is the least the files must hold, and the recording plan says what any
 * further bytes may be. The bytes are checked first, then the project is opened again and its
 * traces are compared with the same plan.
 */
#include "app/project.h"

#include "support/gps_receiver.h"
#include "support/hang_limit.h"
#include "support/project_headers.h"
#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

// ---------------------------------------------------------------------------
// A recording killed at any moment

// What a writer had written when its last call returned.
struct TProgress
{
    // True once the headers and data files exist. If the writer dies before its first report, all
    // members stay zero and nothing is promised about the files. The struct goes through the pipe
    // as raw bytes, which works because both ends are the same program, so it must stay free of
    // pointers and of members that own memory.
    bool m_bStarted;
    unsigned m_uTraces;
    unsigned m_uMarkers;
    unsigned m_uFixes;
};

// A child process that writes, reporting its progress after every call that
// returned, until it is killed.
class TWriterProcess
{
public:
    // Write runs in the child and gets the function it must call to report. The child never
    // returns from this constructor: it pauses or leaves through _exit, so the rest of the test,
    // its checks and its destructors run in the parent alone.
    template <class TWriter> explicit TWriterProcess(TWriter Write)
    {
        EXPECT_EQ(pipe(m_hPipe), 0);
        // Empties the output buffers before they are copied by the fork; otherwise pending test
        // output could appear a second time from the child.
        fflush(nullptr);
        m_Pid = fork();
        if (m_Pid == 0)
        {
            close(m_hPipe[0]);
            const int hReport = m_hPipe[1];
            Write(
                [hReport](const TProgress& Progress)
                {
                    // A report is far smaller than PIPE_BUF, so it goes into the pipe whole or not
                    // at all, and a kill cannot leave half of one.
                    if (write(hReport, &Progress, sizeof Progress) != sizeof Progress)
                        _exit(3);
                });
            // Whatever it had to write is written; it waits for its end.
            for (;;)
                pause();
        }
        // As long as the parent held this end, the pipe would not signal its end after the child's
        // death, and a read for a missing report would wait for the full time limit.
        close(m_hPipe[1]);
    }

    // Closes the pipe only. Ending the child and collecting its status is the work of KillAfter,
    // which therefore has to be called once for each writer.
    ~TWriterProcess() { close(m_hPipe[0]); }

    // A copy would close the same descriptor a second time.
    TWriterProcess(const TWriterProcess&) = delete;
    TWriterProcess& operator=(const TWriterProcess&) = delete;

    // Waits for that many reports, lets the writer go on for the delay and
    // kills it; answers its last report.
    TProgress KillAfter(unsigned uReports, unsigned uDelayMicroseconds)
    {
        // With uReports 0 nothing is awaited, and this zero record is the answer unless a report
        // arrives before the kill.
        TProgress Last = {};
        for (unsigned i = 0; i < uReports; ++i)
            if (!ReadReport(Last, static_cast<int>(HANG_LIMIT_MS)))
            {
                ADD_FAILURE() << "the writer stopped reporting after " << i;
                break;
            }
        // The writer goes on during the delay, so the kill can fall in the middle of a call and
        // not just right after a report.
        usleep(uDelayMicroseconds);
        // SIGKILL cannot be caught, so the child gets no chance to flush or close anything.
        kill(m_Pid, SIGKILL);
        int iStatus = 0;
        // Once the child is collected it can write no more, so both the files and the contents of
        // the pipe are final.
        EXPECT_EQ(waitpid(m_Pid, &iStatus, 0), m_Pid);
        // A child that ended by itself has a status that tells where: 1 while making headers or
        // files, 2 while saving traces, 3 while reporting.
        EXPECT_TRUE(WIFSIGNALED(iStatus)) << "the writer failed with " << WEXITSTATUS(iStatus);
        // Reports sent during the delay are still in the pipe. They are read to the last one,
        // since the files must be measured against the newest promise; with the timeout 0 this
        // ends at once when the pipe is empty.
        while (ReadReport(Last, 0))
        {
        }
        return Last;
    }

private:
    // Reads into a local record first, so Progress keeps the last complete report when this fails.
    // After the child's death poll still answers 1 because of the hang-up, but read then returns 0
    // bytes, which counts as no report.
    bool ReadReport(TProgress& Progress, int iTimeout)
    {
        pollfd Poll = {m_hPipe[0], POLLIN, 0};
        TProgress Next;
        if (poll(&Poll, 1, iTimeout) != 1 || read(m_hPipe[0], &Next, sizeof Next) != sizeof Next)
            return false;
        Progress = Next;
        return true;
    }

    int m_hPipe[2] = {-1, -1};
    pid_t m_Pid = -1;
};

// The calls of a profile recording: runs of 1 to 3 traces, a marker on the
// last trace of every second run, a new GPS fix after every fourth run.
const unsigned PLANNED_RUNS = 400;

// Counts the traces up to and including the run: runs 0, 1 and 2 add 1, 2 and 3, so the answer for
// run 2 is 6 and for run 3 it is 7. All 400 runs make 799 traces.
unsigned TracesAfterRun(unsigned uRun)
{
    unsigned uTraces = 0;
    for (unsigned r = 0; r <= uRun; ++r)
        uTraces += 1 + r % 3;
    return uTraces;
}

// Run 0 has a marker, then runs 2, 4 and so on. Writer and checks both ask this function and
// HasFix, so the plan cannot differ between them.
bool HasMarker(unsigned uRun)
{
    return uRun % 2 == 0;
}

bool HasFix(unsigned uRun)
{
    return uRun % 4 == 0;
}

// Fixes differ from one writer to the next, so none is taken for an old one.
std::string FixAltitude(unsigned uWriter, unsigned uFix)
{
    // Writer 3 sends "3.0", "3.1" and so on. The checks build the same text, so a fix left over
    // from another writer would show up as a wrong record.
    return std::to_string(uWriter) + "." + std::to_string(uFix);
}

class RecordingKillTest : public TProjectHeadersTest
{
protected:
    // Runs until killed; a 2D project writes its headers first, as the screen
    // does, a cross-section project has written the project's before its
    // profile and writes the profile's right after it made its files.
    void RecordProfile(TProject& Project, TTestGPSReceiver& Receiver, unsigned uWriter,
                       const std::function<void(const TProgress&)>& Report)
    {
        // This method runs in the child, where a failed gtest check would go unnoticed by the
        // parent. Errors therefore end the process with an exit code, which KillAfter turns into a
        // failure.
        const bool bCS = Project.m_Settings.m_ProjectType == PT_ZEP;
        if (!bCS && !Project.SaveHeaders("", false))
            _exit(1);
        // For a cross-section the project's header has to list the new profile before the start is
        // reported, since ExpectCSReopens counts on finding it there once m_bStarted is set.
        if (!(bCS ? Project.CreateCSProfile(true) && Project.UpdateHeaders()
                  : Project.InitDataFiles()))
            _exit(1);
        TProgress Progress = {true, 0, 0, 0};
        Report(Progress);
        const unsigned uSamples = Project.GetSamplesPerTrace();
        for (unsigned uRun = 0; uRun < PLANNED_RUNS; ++uRun)
        {
            const unsigned n = 1 + uRun % 3;
            // The values follow from the number of the trace alone, so the checks can produce the
            // same stream again without any data from the child.
            const std::vector<int16_t> Samples = Traces(Progress.m_uTraces, n, uSamples);
            const std::vector<int16_t> EM = EMValues(Progress.m_uTraces, n);
            if (!Project.SaveTraces(Samples.data(), EM.data(), n))
                _exit(2);
            // The counts grow only after the call has returned, so a report never promises more
            // than was written.
            Progress.m_uTraces += n;
            Report(Progress);
            if (HasMarker(uRun))
            {
                // Markers take the index of a trace, which is one less than the count: after run 2
                // there are 6 traces and the marker sits on trace 5.
                Project.SetMarker(Progress.m_uTraces - 1);
                ++Progress.m_uMarkers;
                Report(Progress);
            }
            if (HasFix(uRun))
            {
                // The checks expect these fields converted: 123519 becomes 12:35:19, 48 degrees
                // 7.038 minutes become 48.1173, and 11 degrees 31 minutes become 11.5166666667.
                Receiver.SendLines({"$GPGGA,123519.00,4807.038,N,01131.000,E,1,08,0.9," +
                                    FixAltitude(uWriter, Progress.m_uFixes) + ",M,46.9,M,,*47"});
                // The handler has to take in the new line before the position is set, or the
                // record would carry the fix before it.
                g_GPSHandler.Update();
                Project.SetGPSPosition();
                ++Progress.m_uFixes;
                Report(Progress);
            }
        }
    }

    // The file is a run of the first records, whole, at least that many.
    static void ExpectWholeRecords(const std::string& FileName,
                                   const std::vector<std::string>& Records, size_t szAtLeast)
    {
        const std::string Actual = DiskBytes(FileName);
        std::string Whole;
        // Planned records are added until they are at least as long as the file. If the file stops
        // inside a record, the last one added makes the plan longer and the comparison fails. A
        // file longer than the whole plan fails as well.
        size_t n = 0;
        while (Whole.size() < Actual.size() && n < Records.size())
            Whole += Records[n++];
        EXPECT_EQ(Actual, Whole) << FileName << " does not end with a whole record";
        EXPECT_GE(n, szAtLeast) << FileName << " lacks records that were written";
    }

    // What a profile's files must hold after the writer was killed.
    void ExpectProfileFiles(const TProject& Project, const std::string& Stem, unsigned uWriter,
                            const TProgress& Progress)
    {
        const unsigned uSamples = Project.GetSamplesPerTrace();
        const size_t szTraceSize = uSamples * sizeof(int16_t);
        const std::string Written = DiskBytes(Stem + ".qv3");
        // Only a lower bound in bytes: unlike the other files, the trace file may end inside a
        // trace that was being written when the kill came.
        EXPECT_GE(Written.size(), Progress.m_uTraces * szTraceSize) << "traces lost";
        const std::string Planned = LE16(Traces(0, TracesAfterRun(PLANNED_RUNS - 1), uSamples));
        // The file must be a beginning of the planned stream. Comparing to a bool keeps a failure
        // from printing the binary data.
        EXPECT_TRUE(Written == Planned.substr(0, Written.size())) << "traces changed";

        if (Project.m_Settings.m_ProjectType == PT_2D)
        {
            std::vector<std::string> EM;
            for (unsigned t = 0; t < TracesAfterRun(PLANNED_RUNS - 1); ++t)
                EM.push_back(EMRecords(t, 1));
            ExpectWholeRecords(Stem + ".em", EM, Progress.m_uTraces);
        }

        const int iZSample = Project.m_Settings.GetZSample(Project.m_Settings.m_pAntenna,
                                                           Project.m_Settings.m_Depth);
        // The header line counts as the first record. It is promised as soon as the recording has
        // started, which is why m_bStarted is added as 1 below: a started writer with 2 markers
        // needs 3 whole records.
        std::vector<std::string> Markers = {MARKER_HEADER};
        std::vector<std::string> Fixes;
        for (unsigned uRun = 0; uRun < PLANNED_RUNS; ++uRun)
        {
            // A fix holds the number of traces, a marker the index of the last one: after run 4
            // there are 9 traces, so the fix says 9 and the marker 8.
            const std::string Count = std::to_string(TracesAfterRun(uRun));
            if (HasMarker(uRun))
                Markers.push_back(std::to_string(TracesAfterRun(uRun) - 1) + "\t" +
                                  std::to_string(iZSample) + "\t1\t\r\n");
            // The size of the list before the insertion is the number of this fix, the same one
            // the writer had in m_uFixes. The date agrees because the child works on a copy of
            // this very project.
            if (HasFix(uRun))
                Fixes.push_back(Count + "\t" + Text(Project.m_Date) +
                                "\t12:35:19\t48.1173000000\tN\t11.5166666667\tE\t" +
                                FixAltitude(uWriter, static_cast<unsigned>(Fixes.size())) +
                                "\tM\t0.9\r\n");
        }
        ExpectWholeRecords(Stem + ".mrk", Markers, Progress.m_bStarted + Progress.m_uMarkers);
        ExpectWholeRecords(Stem + ".cor", Fixes, Progress.m_uFixes);
    }

    // A 2D recording that was started opens again with every trace saved,
    // and the EM values of those the EM file holds; one that was not opens
    // or fails and changes nothing.
    static void Expect2DReopens(const TProgress& Progress)
    {
        // Taken before the project is opened, since a refused open must leave the disk as the kill
        // left it.
        const std::map<std::string, std::string> Before = DiskState();
        TProject Project;
        if (!Project.Open("2D_0001", g_ProjectDeviceGlobals.m_Settings, PT_2D))
        {
            EXPECT_FALSE(Progress.m_bStarted) << Text(GetErrorText());
            GetErrorText() = "";
            EXPECT_EQ(DiskState(), Before);
            return;
        }
        const unsigned n = Project.m_szNTraces;
        // There can be more traces than reported, because the kill may come after a write and
        // before its report. Those extra ones must have the planned values too.
        EXPECT_GE(n, Progress.m_uTraces);
        EXPECT_GE(Project.m_Settings.m_Markers.GetN(), Progress.m_uMarkers);
        const unsigned uSamples = Project.GetSamplesPerTrace();
        std::vector<int16_t> Samples(n * uSamples);
        // Each trace has four EM values.
        std::vector<int16_t> EM(n * 4);
        ASSERT_TRUE(Project.LoadTraces(TSegment<unsigned>(0, n), Samples.data(), EM.data()));
        EXPECT_TRUE(Samples == Traces(0, n, uSamples)) << "traces changed";
        const std::vector<int16_t> Zero(4, 0);
        for (unsigned t = 0; t < n; ++t)
        {
            const std::vector<int16_t> Values(EM.begin() + t * 4, EM.begin() + t * 4 + 4);
            if (Values != EMValues(t, 1))
            {
                // Traces and EM values are written to separate files, so the last trace may lack
                // its EM record and then reads as zeros. That is accepted only for traces that
                // were not reported.
                EXPECT_TRUE(t >= Progress.m_uTraces && Values == Zero) << "EM of trace " << t;
            }
        }
    }

    // A profile that was started is listed and opens from the project's
    // folder with every trace saved; one that was not opens or fails, and
    // nothing changes.
    static void ExpectCSReopens(const TProgress& Progress)
    {
        TProject Project;
        // This open must succeed whatever the kill point: the project's own headers were saved by
        // the parent before the writer existed.
        ASSERT_TRUE(Project.Open("ZEP_0001", g_ProjectDeviceGlobals.m_Settings, PT_ZEP));
        ASSERT_TRUE(Project.LoadZEHeaders());
        const size_t szListed = Project.m_Settings.m_CS_Profiles.GetN();
        if (Progress.m_bStarted)
        {
            // Before the first report the list may hold the profile or not, depending on how far
            // the child got, so the exact count is asked only of a started one.
            ASSERT_EQ(szListed, 1u);
        }
        if (szListed == 0)
            return;
        EXPECT_EQ(Text(Project.m_Settings.m_CS_Profiles[0].m_Name), "ZEP_0001_P01");
        const std::map<std::string, std::string> Before = DiskState();
        TProject Profile;
        // A profile is opened like a 2D project, with its folder given separately.
        if (!Profile.Open("ZEP_0001_P01", "ZEP_0001/", g_ProjectDeviceGlobals.m_Settings, PT_2D))
        {
            EXPECT_FALSE(Progress.m_bStarted) << Text(GetErrorText());
            GetErrorText() = "";
            EXPECT_EQ(DiskState(), Before);
            return;
        }
        const unsigned n = Profile.m_szNTraces;
        EXPECT_GE(n, Progress.m_uTraces);
        EXPECT_GE(Profile.m_Settings.m_Markers.GetN(), Progress.m_uMarkers);
        const unsigned uSamples = Profile.GetSamplesPerTrace();
        std::vector<int16_t> Samples(n * uSamples);
        // No EM values are requested for a profile, so only the traces are compared.
        ASSERT_TRUE(Profile.LoadTraces(TSegment<unsigned>(0, n), Samples.data(), nullptr));
        EXPECT_TRUE(Samples == Traces(0, n, uSamples)) << "traces changed";
    }
};

// Kills early and late, during the start and between and inside the writes.
struct TKillPoint
{
    // With 0 reports the delay counts from the fork, so the kill tends to fall while headers and
    // files are being made. With 1 the files exist and the first traces are being written.
    unsigned m_uReports;
    unsigned m_uDelayMicroseconds;
};

// Four runs send 7 reports and the start sends one, so report 144 comes with the fix after run 80,
// at 162 traces. The plan of 400 runs is therefore long enough for the latest of these points.
const TKillPoint PROFILE_KILL_POINTS[] = {
    {0, 0},   {0, 30},   {0, 100}, {0, 300}, {0, 1000}, {1, 0},   {1, 50},
    {2, 0},   {2, 77},   {3, 13},  {5, 0},   {5, 150},  {8, 31},  {13, 0},
    {13, 90}, {21, 200}, {34, 7},  {55, 0},  {55, 333}, {89, 60}, {144, 500},
};

TEST_F(RecordingKillTest, AKilledProfileRecordingLeavesWholeRecords)
{
    // One receiver serves all writers, which inherit it through the fork.
    TTestGPSReceiver Receiver;
    for (TProjectType Type : {PT_2D, PT_ZEP})
    {
        const std::string Name = Type == PT_2D ? "2D_0001" : "ZEP_0001";
        const std::string Stem = Type == PT_2D ? "2D_0001" : "ZEP_0001/ZEP_0001_P01";
        unsigned uWriter = 0;
        for (const TKillPoint& Point : PROFILE_KILL_POINTS)
        {
            SCOPED_TRACE(Name + " killed " + std::to_string(Point.m_uDelayMicroseconds) +
                         " us after report " + std::to_string(Point.m_uReports));
            TProject Project;
            ASSERT_TRUE(Project.Create(SettingsOf(Type, Name.c_str())));
            if (Type == PT_ZEP)
            {
                // Done in the parent, so no kill can hit the project's own first headers; the
                // writer then adds just the profile.
                ASSERT_TRUE(Project.SaveHeaders("", false)) << Text(GetErrorText());
            }
            // The port set up afresh: what a former writer sent and did not
            // read is dropped, and no silent polls add up to a reopening.
            ASSERT_TRUE(g_GPSHandler.GPSSetup());
            ++uWriter;
            // The lambda refers to objects of the test, but after the fork the child changes its
            // own copies. The parent's project stays as it was created and still gives the checks
            // its settings and date.
            TWriterProcess Writer([&](const std::function<void(const TProgress&)>& Report)
                                  { RecordProfile(Project, Receiver, uWriter, Report); });
            const TProgress Progress =
                Writer.KillAfter(Point.m_uReports, Point.m_uDelayMicroseconds);
            // Goes before the reopening, while the files are still exactly as the kill left them.
            ExpectProfileFiles(Project, Stem, uWriter, Progress);
            if (Type == PT_2D)
                Expect2DReopens(Progress);
            else
                ExpectCSReopens(Progress);
        }
    }
}

// The cell files have their final size from the start; a trace that was
// saved lies in its record, the records after it are still zero.
TEST_F(RecordingKillTest, AKilledGridRecordingKeepsEverySavedTrace)
{
    // The start and 30 traces make 31 reports, so the last point kills a writer that has finished
    // its grid.
    const TKillPoint KillPoints[] = {{0, 0}, {0, 100}, {0, 500}, {1, 0},   {1, 40},
                                     {2, 0}, {4, 20},  {8, 0},   {16, 70}, {31, 0}};
    for (const TKillPoint& Point : KillPoints)
    {
        SCOPED_TRACE("killed " + std::to_string(Point.m_uDelayMicroseconds) + " us after report " +
                     std::to_string(Point.m_uReports));
        TProject::TSettings Settings = SettingsOf(PT_3D, "3D_0001");
        // 3 lines of 5 points each way.
        SetGrid(Settings, 1.0, 1.0, 0.5, 0.25);
        Settings.m_dDistanceStep = 0.25;
        TProject Project;
        ASSERT_TRUE(Project.Create(Settings));
        const unsigned uSamples = Project.GetSamplesPerTrace();
        TWriterProcess Writer(
            [&](const std::function<void(const TProgress&)>& Report)
            {
                // Here the headers are made inside the writer as well, so an early kill can also
                // fall between the header files.
                if (!Project.SaveHeaders("", false) || !Project.InitDataFiles())
                    _exit(1);
                TProgress Progress = {true, 0, 0, 0};
                Report(Progress);
                // Traces 0 to 14 run along Y and 15 to 29 along X, each line with its 5 points in
                // order. The checks below compute the trace numbers from this order.
                for (bool bAlongX : {false, true})
                    for (unsigned uLine = 0; uLine < 3; ++uLine)
                    {
                        if (bAlongX)
                            Project.SelectHorzProfile(uLine, 0);
                        else
                            Project.SelectVertProfile(uLine, 0);
                        Project.Start3DProfileMeasure();
                        for (unsigned uPoint = 0; uPoint < 5; ++uPoint)
                        {
                            const std::vector<int16_t> Samples =
                                Traces(Progress.m_uTraces, 1, uSamples);
                            const std::vector<int16_t> EM = EMValues(Progress.m_uTraces, 1);
                            if (!Project.SaveTraces(Samples.data(), EM.data(), 1))
                                _exit(2);
                            ++Progress.m_uTraces;
                            Report(Progress);
                        }
                    }
            });
        const TProgress Progress = Writer.KillAfter(Point.m_uReports, Point.m_uDelayMicroseconds);
        TProject Opened;
        if (!Progress.m_bStarted)
        {
            // Killed while its headers or files were made: it opens or it
            // fails, and nothing changes.
            const std::map<std::string, std::string> Before = DiskState();
            // An open that succeeds is not examined further, since nothing was promised yet; one
            // that fails must not have changed the disk.
            if (!Opened.Open("3D_0001", g_ProjectDeviceGlobals.m_Settings, PT_3D))
            {
                EXPECT_EQ(DiskState(), Before);
            }
            GetErrorText() = "";
            continue;
        }
        const size_t szTraceSize = uSamples * sizeof(int16_t);
        const struct
        {
            const char* m_pszSuffix;
            size_t m_szDataSize;
        } Files[] = {
            {"_1.qv6", szTraceSize}, {"_2.qv6", szTraceSize}, {"_1.emm", 8}, {"_2.emm", 8}};
        for (const auto& File : Files)
        {
            const std::string Bytes = DiskBytes(std::string("3D_0001") + File.m_pszSuffix);
            // A file has 4 bytes in front, then 15 records of 4 bytes and the data each, so the EM
            // files have 4 + 15 * 12 = 184 bytes. The test stops on another size, because the
            // offsets below would then be meaningless.
            ASSERT_EQ(Bytes.size(), 4 + 15 * (4 + File.m_szDataSize)) << File.m_pszSuffix;
            // The digit after the underscore tells the direction, and the size of 8, four values
            // of two bytes, tells the EM files.
            const bool bAlongX = File.m_pszSuffix[1] == '2';
            const bool bEM = File.m_szDataSize == 8;
            for (unsigned uLine = 0; uLine < 3; ++uLine)
                for (unsigned uPoint = 0; uPoint < 5; ++uPoint)
                {
                    const unsigned t = (bAlongX ? 15 : 0) + uLine * 5 + uPoint;
                    // The "_2" files hold their records point by point.
                    const unsigned uRecord = bAlongX ? uPoint * 3 + uLine : uLine * 5 + uPoint;
                    const std::string Data =
                        Bytes.substr(4 + uRecord * (4 + File.m_szDataSize) + 4, File.m_szDataSize);
                    // The trace whose number equals the count is left out of both checks: its save
                    // may have been under way, so its record can be empty, partial or complete.
                    if (t < Progress.m_uTraces)
                    {
                        EXPECT_EQ(Data, LE16(bEM ? EMValues(t, 1) : Traces(t, 1, uSamples)))
                            << File.m_pszSuffix << " trace " << t;
                    }
                    else if (t > Progress.m_uTraces)
                    {
                        EXPECT_EQ(Data, std::string(File.m_szDataSize, '\0'))
                            << File.m_pszSuffix << " trace " << t;
                    }
                }
        }

        // The grid opens again with every trace saved on its lines.
        ASSERT_TRUE(Opened.Open("3D_0001", g_ProjectDeviceGlobals.m_Settings, PT_3D))
            << Text(GetErrorText());
        EXPECT_TRUE(Opened.HasEM());
        for (bool bAlongX : {false, true})
            for (unsigned uLine = 0; uLine < 3; ++uLine)
            {
                // The whole line is selected for reading, while the writer selected it from point
                // 0 on.
                if (bAlongX)
                    Opened.SelectHorzProfile(uLine, TProject::WHOLE_LINE);
                else
                    Opened.SelectVertProfile(uLine, TProject::WHOLE_LINE);
                std::vector<int16_t> Samples(5 * uSamples);
                std::vector<int16_t> EM(5 * 4);
                ASSERT_TRUE(Opened.LoadTraces(TSegment<unsigned>(0, 5), Samples.data(), EM.data()));
                const unsigned uFirst = (bAlongX ? 15 : 0) + uLine * 5;
                // The part of this line that was reported, from 0 to 5 points. The inner min keeps
                // the unsigned difference from wrapping: with 7 traces the lines starting at 0, 5
                // and 10 have 5, 2 and 0 points.
                const unsigned uSaved =
                    std::min(Progress.m_uTraces - std::min(Progress.m_uTraces, uFirst), 5u);
                // Compares just the saved points; what the rest of the line reads as is left open
                // here.
                EXPECT_TRUE(std::equal(Samples.begin(), Samples.begin() + uSaved * uSamples,
                                       Traces(uFirst, uSaved, uSamples).begin()))
                    << "line " << uLine << (bAlongX ? " along X" : " along Y");
                EXPECT_TRUE(std::equal(EM.begin(), EM.begin() + uSaved * 4,
                                       EMValues(uFirst, uSaved).begin()));
            }
    }
}

} // namespace
