/*
 * Records, reloads, marks and removes survey projects on a mounted disk and compares the files
 * they leave byte for byte with what was saved. A 2D project goes from Create through
 * InitDataFiles to saves and loads, while a cross-section project opens its files profile by
 * profile with CreateCSProfile. Failures arrive as a false result plus text in the global error
 * buffer, so the tests empty or pre-fill that buffer around the calls they judge. The GPS handler
 * and the disk query hook are global as well and carry state from one test to the next unless they
 * are reset.
 */
#include "app/disk_reserve.h"
#include "app/project.h"

#include "support/gps_receiver.h"
#include "support/project_fixture.h"
#include "support/small_disk.h"
#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

using ProjectDataTest = TProjectDataTest;

// ---------------------------------------------------------------------------
// 2D profiles and cross-section profiles

TEST_F(ProjectDataTest, A2DRecordingStartsWithEmptyFilesAndTheMarkerHeader)
{
    // The EM file depends on the setting alone: the trace and coordinate files and the marker
    // header must come out the same in both rounds.
    for (bool bHasEM : {true, false})
    {
        SCOPED_TRACE(bHasEM);
        TProject::TSettings Settings = SettingsFor(PT_2D, "2D_0001");
        Settings.m_bHasEM = bHasEM;
        TProject Project;
        ASSERT_TRUE(Project.Create(Settings));
        // A stale message is planted so that the later check proves a successful start clears the
        // buffer, not merely that it leaves it alone.
        GetErrorText() = "left over";
        testing::internal::CaptureStdout();
        ASSERT_TRUE(Project.InitDataFiles()) << Text(GetErrorText());
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  std::string("TProject::InitDataFiles(): HasEM():") + (bHasEM ? "true" : "false") +
                      "\n");
        EXPECT_EQ(Text(GetErrorText()), "");
        EXPECT_EQ(DiskBytes("2D_0001.mrk"), MARKER_HEADER);
        // The length is pinned separately, because the comparison above would still pass if the
        // writer and the shared constant changed together.
        EXPECT_EQ(MARKER_HEADER.size(), 20u);
        for (const char* pszName : {"2D_0001.qv3", "2D_0001.cor"})
        {
            EXPECT_TRUE(OnDisk(pszName)) << pszName;
            EXPECT_EQ(DiskBytes(pszName), "") << pszName;
        }
        // Existence has to be asked on its own, since an absent file and an empty one both read as
        // "" in the next check.
        EXPECT_EQ(OnDisk("2D_0001.em"), bHasEM);
        EXPECT_EQ(DiskBytes("2D_0001.em"), "");
    }
}

// A cross-section project starts its profiles one by one.
TEST_F(ProjectDataTest, StartingACrossSectionProjectCreatesNoFile)
{
    TProject Project;
    ASSERT_TRUE(Project.Create(SettingsFor(PT_ZEP, "ZEP_0001")));
    EXPECT_TRUE(Project.InitDataFiles());
    // An empty disk also means that no project folder was made; the cross-section fixture below
    // creates that folder itself.
    EXPECT_TRUE(fs::is_empty(DISK));
}

// The project disk unmounted: its folder is read-only.
TEST_F(ProjectDataTest, AStartThatFailsReleasesTheProject)
{
    for (TProjectType Type : {PT_2D, PT_3D})
    {
        SCOPED_TRACE(Type);
        TProject::TSettings Settings = SettingsFor(Type, "P_0001");
        SetGrid(Settings, 1.0, 0.5, 0.5, 0.25);
        TProject Project;
        ASSERT_TRUE(Project.Create(Settings));
        // Unmounting comes after Create, so that the failure belongs to opening the first data
        // file. That file differs by type, which is why the expected message names a .qv3 for 2D
        // and a .qv6 for 3D.
        m_pDisk.reset();
        testing::internal::CaptureStdout();
        EXPECT_FALSE(Project.InitDataFiles());
        testing::internal::GetCapturedStdout();
        const std::string FileName = Type == PT_2D ? "P_0001.qv3" : "P_0001_1.qv6";
        EXPECT_EQ(Text(GetErrorText()), "Error opening file \"" + DISK + FileName + "\".");
        GetErrorText() = "";
        // UINT_MAX is the trace count of a project that is not recording, as opposed to 0 for one
        // that has just started. A failed start must fall back to it and give up the offsets too.
        EXPECT_EQ(Project.m_szNTraces, UINT_MAX);
        EXPECT_EQ(Project.m_pVertOffsets.Get(), nullptr);
        // The next round and whatever runs after this test need the disk mounted again.
        m_pDisk = std::make_unique<TMountedDisk>("/dev/hdc1", "/mnt/hda1");
    }
}

// Each record is text padded with blanks to 46 characters plus CR LF. The fixed size is what lets
// a trace's record be found by position: record n starts at byte 48 * n.
TEST_F(ProjectDataTest, EMRecordsAre48Bytes)
{
    const struct
    {
        unsigned m_uTrace;
        std::vector<int16_t> m_Values;
        const char* m_pszText;
    } Cases[] = {
        {7, {1, -2, 300, -32768}, "7\t1\t-2\t300\t-32768"},
        {0, {0, 0, 0, 0}, "0\t0\t0\t0\t0"},
        // The longest text.
        {UINT_MAX, {-32768, -32768, -32768, -32768}, "4294967295\t-32768\t-32768\t-32768\t-32768"},
    };
    TFile File(Path("em"), TFile::OPEN_READ_WRITE_BINARY);
    std::string Expected;
    for (const auto& Case : Cases)
    {
        TProject::Write2D_EM_Data(File, Case.m_uTrace, Case.m_Values.data());
        const std::string Text = Case.m_pszText;
        // The longest text takes 10 + 4 * 7 = 38 characters and so gets 8 blanks. A text above 46
        // would wrap this unsigned difference into a huge count.
        Expected += Text + std::string(46 - Text.size(), ' ') + "\r\n";
    }
    // The file object is still open here, so the comparison also requires that the records have
    // already left the writer.
    EXPECT_EQ(ReadBytes("em"), Expected);
    EXPECT_EQ(Expected.size(), 3 * 48u);
    // Checks the first record against a literal instead of the formula above: 17 characters of
    // text, 29 blanks and 2 for the line end make 48.
    EXPECT_EQ(Expected.substr(0, 48), "7\t1\t-2\t300\t-32768" + std::string(29, ' ') + "\r\n");
}

// Traces in the machine's order, EM records by position; a cross-section
// profile records no EM.
TEST_F(ProjectDataTest, TracesAndEMRoundTrip)
{
    // A null EM file name marks the kind that records no EM, and the expectations below branch on
    // it.
    const struct
    {
        TProjectType m_Type;
        const char* m_pszTraceFile;
        const char* m_pszEMFile;
    } Kinds[] = {{PT_2D, "2D_0001.qv3", "2D_0001.em"},
                 {PT_ZEP, "ZEP_0001/ZEP_0001_P01.qv3", nullptr}};
    for (const auto& Kind : Kinds)
    {
        SCOPED_TRACE(Kind.m_Type);
        TProject Project;
        StartRecording(Project, Kind.m_Type, Kind.m_Type == PT_2D ? "2D_0001" : "ZEP_0001");
        Save(Project, 0, 2);
        // A save of no traces succeeds without touching its null pointers and leaves the count
        // alone, so the saves around it add up to 2 + 3 = 5.
        EXPECT_TRUE(Project.SaveTraces(nullptr, nullptr, 0));
        Save(Project, 2, 3);
        EXPECT_EQ(Project.m_szNTraces, 5u);
        EXPECT_EQ(DiskBytes(Kind.m_pszTraceFile), LE16(Traces(0, 5)));
        if (Kind.m_pszEMFile)
        {
            EXPECT_EQ(DiskBytes(Kind.m_pszEMFile), EMRecords(0, 5));
        }

        std::vector<int16_t> Samples(3 * SAMPLES);
        // The 99s are a sentinel: for a cross-section profile the load must leave the EM buffer as
        // it was, although a pointer is passed.
        std::vector<int16_t> EM(3 * 4, 99);
        GetErrorText() = "left over";
        // Segments are half open, so (1, 4) loads the three traces 1, 2 and 3.
        ASSERT_TRUE(Project.LoadTraces(TSegment<unsigned>(1, 4), Samples.data(), EM.data()));
        EXPECT_EQ(Text(GetErrorText()), "");
        EXPECT_EQ(Samples, Traces(1, 3));
        EXPECT_EQ(EM, Kind.m_pszEMFile ? EMValues(1, 3) : std::vector<int16_t>(3 * 4, 99));
        // Null is allowed for EM when the caller wants samples alone. The buffer still has room
        // for three traces, hence the comparison of just its first SAMPLES values.
        ASSERT_TRUE(Project.LoadTraces(TSegment<unsigned>(4, 5), Samples.data(), nullptr));
        EXPECT_EQ(std::vector<int16_t>(Samples.begin(), Samples.begin() + SAMPLES), Traces(4, 1));

        // Past the recorded traces.
        const std::string Quoted = "\"" + DISK + Kind.m_pszTraceFile + "\"";
        // With five traces on file, a range that starts inside and runs out, (4, 6), fails while
        // reading; one that starts beyond the end, (6, 7), already fails at the seek.
        EXPECT_FALSE(Project.LoadTraces(TSegment<unsigned>(4, 6), Samples.data(), nullptr));
        EXPECT_EQ(Text(GetErrorText()), "Error reading from file " + Quoted + ".");
        GetErrorText() = "";
        EXPECT_FALSE(Project.LoadTraces(TSegment<unsigned>(6, 7), Samples.data(), nullptr));
        EXPECT_EQ(Text(GetErrorText()), "Attempt to seek beyond file " + Quoted + " boundaries.");
        GetErrorText() = "";
        // Failed loads must not disturb the count of the running recording.
        EXPECT_EQ(Project.m_szNTraces, 5u);
    }
}

// A screen scrolls back through a profile while it is recorded.
TEST_F(ProjectDataTest, ASaveAfterALoadGoesBackToTheEnd)
{
    // Loads and saves share one file position. A load moves it and sets m_bDataFileMoved; the next
    // save sees the flag, returns to the end and clears it. Without that return, trace 10 would
    // overwrite older traces in the middle of the file.
    for (TProjectType Type : {PT_2D, PT_ZEP})
    {
        SCOPED_TRACE(Type);
        const std::string Name = Type == PT_2D ? "2D_0001" : "ZEP_0001";
        const std::string TraceFile = Type == PT_2D ? "2D_0001.qv3" : "ZEP_0001/ZEP_0001_P01.qv3";
        TProject Project;
        StartRecording(Project, Type, Name.c_str());
        Save(Project, 0, 10);
        std::vector<int16_t> Samples(2 * SAMPLES);
        ASSERT_TRUE(Project.LoadTraces(TSegment<unsigned>(2, 4), Samples.data(), nullptr));
        EXPECT_TRUE(Project.m_bDataFileMoved);
        Save(Project, 10, 1);
        EXPECT_FALSE(Project.m_bDataFileMoved);
        // Empty ranges read nothing and leave the position alone; a reversed
        // one reads nothing rather than a wrapped count.
        for (const TSegment<unsigned> Empty :
             {TSegment<unsigned>(3, 3), TSegment<unsigned>(5, 2), TSegment<unsigned>()})
        {
            // For the reversed range (5, 2) an unchecked unsigned difference would be 4294967293
            // traces. The flag staying false shows that the file was not moved, so the next save
            // can append directly.
            EXPECT_TRUE(Project.LoadTraces(Empty, Samples.data(), nullptr));
            EXPECT_FALSE(Project.m_bDataFileMoved);
        }
        Save(Project, 11, 1);
        // The bytes prove the order: ten traces, one after a real load and one after the empty
        // loads, with no gap and nothing overwritten.
        EXPECT_EQ(DiskBytes(TraceFile), LE16(Traces(0, 12)));
        if (Type == PT_2D)
        {
            EXPECT_EQ(DiskBytes("2D_0001.em"), EMRecords(0, 12));
        }
    }
}

// The count must stay at UINT_MAX after the refused save; adding the one trace to it would wrap to
// 0 and look like a fresh recording.
TEST_F(ProjectDataTest, SavesOfAReleasedProjectFail)
{
    TProject Project;
    StartRecording(Project, PT_2D, "2D_0001");
    Project.Release();
    const std::vector<int16_t> Samples = Traces(0, 1);
    EXPECT_FALSE(Project.SaveTraces(Samples.data(), nullptr, 1));
    EXPECT_NE(Text(GetErrorText()), "");
    GetErrorText() = "";
    EXPECT_EQ(Project.m_szNTraces, UINT_MAX);
}

// Counts the questions put to a disk while it lives.
class TDiskQueries
{
public:
    // The counter is reset before the hook is installed, so that no question is lost. Counter and
    // hook are both shared by the whole program, so two live objects would disturb each other.
    TDiskQueries()
    {
        s_uCount = 0;
        g_pDiskQueryHook = [] { ++s_uCount; };
    }
    ~TDiskQueries() { g_pDiskQueryHook = nullptr; }

    // A copy's destructor would take the hook away while the original was still counting.
    TDiskQueries(const TDiskQueries&) = delete;
    TDiskQueries& operator=(const TDiskQueries&) = delete;

    unsigned Count() const { return s_uCount; }

private:
    // Static so that the hook needs no object to reach it, and atomic so that a question may come
    // from a thread other than the test's.
    static inline std::atomic<unsigned> s_uCount{0};
};

// The room a profile keeps for its headers costs its recording a question
// to the disk only when what it wrote since the last answer could have
// reached that room: a few thousand traces saved one at a time, as a
// recording saves them, on a disk with room ask it a handful of times
// from the profile's start on, not once a trace.
TEST_F(ProjectDataTest, ARecordingOnADiskWithRoomAsksItAHandfulOfTimes)
{
    // Asking at every save would give at least 4096 questions, so a limit of 4 leaves no doubt
    // which behaviour is seen.
    const unsigned TRACES = 4096;
    const unsigned HANDFUL = 4;
    const TSmallDisk Disk("64m");
    ASSERT_TRUE(Disk.IsMounted());
    for (TProjectType Type : {PT_2D, PT_ZEP})
    {
        SCOPED_TRACE(Type);
        // Constructed before the project, so that questions asked while the recording starts count
        // too; a new object for each type starts again from zero.
        const TDiskQueries Queries;
        TProject Project;
        StartRecording(Project, Type, Type == PT_2D ? "2D_0001" : "ZEP_0001");
        for (unsigned t = 0; t < TRACES; ++t)
            Save(Project, t, 1);
        EXPECT_EQ(Project.m_szNTraces, TRACES);
        EXPECT_LE(Queries.Count(), HANDFUL);
    }
}

// What else reaches the disk while a profile records is seen by its next
// save once the project hears of it: a marker line, which the user-interface
// thread writes, or a screenshot, which its screen reports. On a disk left
// with three blocks, less than the headers' room and a trace, the next trace
// fails as on a full disk, naming the trace file, and the headers then fit
// and count the traces saved.
TEST_F(ProjectDataTest, WhatElseIsWrittenWhileRecordingIsSeenByTheNextSave)
{
    // The marker case reports its write through SetMarker itself. The screenshot case writes no
    // file and just gives the notice, which shows that the notice alone is enough to make the next
    // save ask again.
    const struct
    {
        const char* pszWhat;
        std::function<void(TProject&)> Written;
    } Cases[] = {
        {"a marker", [](TProject& Project) { EXPECT_TRUE(Project.SetMarker(2)); }},
        {"a screenshot", [](TProject& Project) { Project.DiskWrittenBeside(); }},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszWhat);
        // Declared before the project and therefore destroyed after it, so the disk outlasts
        // whatever the project still holds on it.
        const TSmallDisk Disk("1m");
        ASSERT_TRUE(Disk.IsMounted());
        TProject Project;
        StartRecording(Project, PT_2D, "2D_0001");
        Save(Project, 0, 3);
        // The disk is filled behind the project's back after its first saves. What the project
        // last learned about free space is now out of date, and the call that follows is what
        // tells it so.
        TSmallDisk::LeaveFree(3 * TSmallDisk::Block());
        Case.Written(Project);
        const std::vector<int16_t> Samples = Traces(3, 1);
        const std::vector<int16_t> EM = EMValues(3, 1);
        // Three blocks are still free at this point: the save is refused to protect the headers'
        // room, yet reports 0x1C, the system's code 28 for no space left.
        EXPECT_FALSE(Project.SaveTraces(Samples.data(), EM.data(), 1));
        const std::string Failure = Text(GetErrorText());
        EXPECT_NE(
            Failure.find("Error writing file \"" + DISK + "2D_0001.qv3\" (error code: 0x0000001C"),
            std::string::npos)
            << Failure;
        GetErrorText() = "";
        EXPECT_EQ(Project.m_szNTraces, 3u);
        ASSERT_TRUE(TrySaveHeaders(Project, "", false)) << Text(GetErrorText());
        TProject::THeaders Header;
        Header.Load(DiskPath("2D_0001.qvh"));
        // The fallback of -1 cannot be taken for the expected 3, so a missing entry fails as
        // surely as a wrong one.
        EXPECT_EQ(Header.GetInt("LAST TRACE", "-1"), 3);
    }
}

// A marker line holds the trace number, the ground-surface sample and a 1, each followed by a tab.
// The sample is 25 when it is known and -1 when it is not. Trace numbers are signed, so -3 must
// survive both the file and the list.
TEST_F(ProjectDataTest, MarkerLines)
{
    for (bool bMeasured : {true, false})
    {
        SCOPED_TRACE(bMeasured);
        TProject Project;
        StartRecording(Project, PT_2D, "2D_0001");
        // Without signal parameters the ground-surface sample is unknown.
        if (bMeasured)
            Project.m_Settings.SetZSample(&m_Antenna, Project.m_Settings.m_Depth, 25);
        else
            Project.m_Settings.m_SignalParameters.SetN(0, true);
        const std::string Z = bMeasured ? "25" : "-1";
        EXPECT_TRUE(Project.SetMarker(120));
        EXPECT_TRUE(Project.SetMarker(-3));
        // Read while the project is still recording: a marker has to reach the disk at once, not
        // at the release.
        EXPECT_EQ(DiskBytes("2D_0001.mrk"),
                  MARKER_HEADER + "120\t" + Z + "\t1\t\r\n" + "-3\t" + Z + "\t1\t\r\n");
        ASSERT_EQ(Project.m_Settings.m_Markers.GetN(), 2u);
        EXPECT_EQ(Project.m_Settings.m_Markers[0], 120);
        EXPECT_EQ(Project.m_Settings.m_Markers[1], -3);

        // The project is released before it reads its own file back. The list must then hold two
        // markers, not four, so the loaded ones may not be added to those set above.
        Project.Release();
        EXPECT_TRUE(Project.LoadMarkerFile(TProject::Get2D_MarkerFileName("2D_0001")));
        ASSERT_EQ(Project.m_Settings.m_Markers.GetN(), 2u);
        EXPECT_EQ(Project.m_Settings.m_Markers[0], 120);
        EXPECT_EQ(Project.m_Settings.m_Markers[1], -3);
        Project.Release();
    }
}

// The reader drops the first line whatever it says, skips blank lines, accepts either line ending
// and takes the number at the start of each remaining line. Text that is no number counts as 0,
// and a missing file is an empty list, not an error.
TEST_F(ProjectDataTest, MarkerFilesAsTheReaderTakesThem)
{
    const struct
    {
        const char* m_pszWhat;
        const char* m_pszBytes; // null: no file
        std::vector<long> m_Markers;
    } Cases[] = {
        {"no file", nullptr, {}},
        {"an empty file", "", {}},
        {"the header alone", "HEADER VERSION:100\r\n", {}},
        {"blank lines", "HEADER VERSION:100\r\n\r\n12\t25\t1\t\r\n\n-4\t3\t1\t\r\n\r\n", {12, -4}},
        {"line feeds alone", "HEADER VERSION:100\n7\t25\t1\t\n8\t25\t1\t\n", {7, 8}},
        {"a last line cut short", "HEADER VERSION:100\r\n5\t25\t1\t\r\n99", {5, 99}},
        {"no number", "HEADER VERSION:100\r\nx\t1\r\n", {0}},
        {"any header", "whatever\r\n6\r\n", {6}},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pszWhat);
        // The stream is a temporary that closes at the end of the statement, so the bytes are
        // complete before the reader opens the file.
        if (Case.m_pszBytes)
            std::ofstream(DISK + "m.mrk", std::ios::binary) << Case.m_pszBytes;
        TProject Project;
        // A leftover marker that each load must discard, even when there is no file to read.
        Project.m_Settings.m_Markers.Add(1) = 1000;
        EXPECT_TRUE(Project.LoadMarkerFile(DiskPath("m.mrk")));
        EXPECT_EQ(Text(GetErrorText()), "");
        const TArray<long, true>& Markers = Project.m_Settings.m_Markers;
        EXPECT_EQ(std::vector<long>(Markers.GetDataPtr(), Markers.GetDataPtr() + Markers.GetN()),
                  Case.m_Markers);
        Project.Release();
        // Removing a file that does not exist is no error here, which covers the case without one.
        fs::remove(DISK + "m.mrk");
    }
}

// In a GGA sentence the field after the longitude's E is the fix quality. It is 0 here, meaning no
// fix, and is the one difference from the next sentence.
const std::string NO_FIX = "$GPGGA,123519.00,4807.038,N,01131.000,E,0,08,0.9,545.4,M,46.9,M,,*47";
const std::string FIX = "$GPGGA,123519.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47";
// One second later and 0.6 m higher at the same latitude and longitude, so the new line it causes
// cannot be due to a change of position.
const std::string MOVED = "$GPGGA,123520.00,4807.038,N,01131.000,E,1,08,0.9,546.0,M,46.9,M,,*47";

// Update takes in what the receiver sent, and SetGPSPosition then writes a line if the fix is new.
// The second call in a row finds the same fix and must add nothing.
TEST_F(ProjectDataTest, OneCoordinateLinePerNewFix)
{
    TTestGPSReceiver Receiver;
    ASSERT_TRUE(g_GPSHandler.GPSSetup());
    TProject Project;
    StartRecording(Project, PT_2D, "2D_0001");
    Save(Project, 0, 2);
    // No fix yet: the receiver reports no coordinates, whatever fix the
    // program's one handler kept from an earlier test.
    Receiver.SendLines({NO_FIX});
    g_GPSHandler.Update();
    Project.SetGPSPosition();
    EXPECT_EQ(DiskBytes("2D_0001.cor"), "");

    Receiver.SendLines({FIX});
    g_GPSHandler.Update();
    Project.SetGPSPosition();
    Project.SetGPSPosition();
    Save(Project, 2, 1);
    Receiver.SendLines({MOVED});
    g_GPSHandler.Update();
    Project.SetGPSPosition();
    // A GGA sentence carries a time but no date, so the date column comes from the project.
    const std::string Date = Text(Project.m_Date);
    // The first column is the number of traces saved when the fix came, 2 and then 3. Degrees and
    // minutes become decimal degrees: 4807.038 is 48 + 7.038 / 60 = 48.1173, and 01131.000 is 11 +
    // 31 / 60 = 11.5166666667.
    EXPECT_EQ(DiskBytes("2D_0001.cor"),
              "2\t" + Date + "\t12:35:19\t48.1173000000\tN\t11.5166666667\tE\t545.4\tM\t0.9\r\n" +
                  "3\t" + Date +
                  "\t12:35:20\t48.1173000000\tN\t11.5166666667\tE\t546.0\tM\t0.9\r\n");
    EXPECT_STREQ(Project.m_GPSData.m_szAltitude, "546.0");
}

// ---------------------------------------------------------------------------
// Cross-section profiles

class CrossSectionTest : public TProjectDataTest
{
protected:
    // Leaves the project created but without a profile, so each test makes its first one itself.
    // The folder must exist by then, because CreateCSProfile does not create it.
    void SetUp() override
    {
        TProjectDataTest::SetUp();
        TProject::TSettings Settings = SettingsFor(PT_ZEP, "ZEP_0001");
        // Spacings are kept per unit system and length unit; the settings' own choice picks the
        // slot that the distance is later worked out from.
        Settings.m_dLineSpacings[Settings.m_Units][Settings.m_bSmallCS_LengthUnits] = 0.5;
        ASSERT_TRUE(m_Project.Create(Settings));
        ASSERT_TRUE(CreateFolder(DiskPath("ZEP_0001"), false));
    }

    // Joins name and number, as in "ZEP_0001_P01#1", so that one comparison covers both along with
    // the order of the list.
    std::vector<std::string> ListedNames() const
    {
        std::vector<std::string> Names;
        const TArray<TProject::ProfileMetaData>& Profiles = m_Project.m_Settings.m_CS_Profiles;
        for (size_t i = 0; i < Profiles.GetN(); ++i)
            Names.push_back(Text(Profiles[i].m_Name) + "#" + std::to_string(Profiles[i].m_szIndex));
        return Names;
    }

    TProject m_Project;
};

// With true, CreateCSProfile moves on to the next number and starts the count and the markers
// afresh. A profile lies (number - 1) * spacing from the base, so the first is at 0 and the second
// at 0.5.
TEST_F(CrossSectionTest, NewProfilesOneLineSpacingApart)
{
    ASSERT_TRUE(m_Project.CreateCSProfile(true)) << Text(GetErrorText());
    EXPECT_EQ(m_Project.m_Settings.m_szCS_ProfileIndex, 1u);
    EXPECT_EQ(m_Project.GetDistToBaseStart(), 0.0);
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"ZEP_0001_P01#1"}));
    EXPECT_EQ(DiskBytes("ZEP_0001/ZEP_0001_P01.qv3"), "");
    EXPECT_EQ(DiskBytes("ZEP_0001/ZEP_0001_P01.mrk"), MARKER_HEADER);
    EXPECT_TRUE(OnDisk("ZEP_0001/ZEP_0001_P01.cor"));
    Save(m_Project, 0, 3);
    m_Project.SetMarker(1);

    ASSERT_TRUE(m_Project.CreateCSProfile(true));
    EXPECT_EQ(m_Project.m_szNTraces, 0u);
    EXPECT_EQ(m_Project.m_Settings.m_Markers.GetN(), 0u);
    EXPECT_EQ(m_Project.GetDistToBaseStart(), 0.5);
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"ZEP_0001_P01#1", "ZEP_0001_P02#2"}));
    // Starting the second profile must leave the first one's traces on the disk untouched.
    EXPECT_EQ(DiskBytes("ZEP_0001/ZEP_0001_P01.qv3"), LE16(Traces(0, 3)));
    Save(m_Project, 0, 1);
    EXPECT_EQ(DiskBytes("ZEP_0001/ZEP_0001_P02.qv3"), LE16(Traces(0, 1)));
    EXPECT_FALSE(OnDisk("ZEP_0001/ZEP_0001_P02.em"));
}

// The operator measures the current profile again: same number and entry,
// its files afresh but the display values it had.
TEST_F(CrossSectionTest, RerecordingKeepsTheNumberAndTheAdditionalHeader)
{
    ASSERT_TRUE(m_Project.CreateCSProfile(true));
    ASSERT_TRUE(m_Project.CreateCSProfile(true));
    Save(m_Project, 0, 2);
    m_Project.SetMarker(1);
    // These two files are put there by hand, with contents that tell a kept file from a new one:
    // the .qvh has to go and the .add has to stay.
    for (const char* pszExtension : {".qvh", ".add"})
        std::ofstream(DISK + "ZEP_0001/ZEP_0001_P02" + pszExtension) << "header";

    // With false the current number is used again: no second list entry, the same distance, and
    // empty data files in place of the two traces and the marker.
    ASSERT_TRUE(m_Project.CreateCSProfile(false)) << Text(GetErrorText());
    EXPECT_EQ(m_Project.m_Settings.m_szCS_ProfileIndex, 2u);
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"ZEP_0001_P01#1", "ZEP_0001_P02#2"}));
    EXPECT_EQ(m_Project.GetDistToBaseStart(), 0.5);
    EXPECT_EQ(m_Project.m_szNTraces, 0u);
    EXPECT_EQ(m_Project.m_Settings.m_Markers.GetN(), 0u);
    EXPECT_EQ(DiskBytes("ZEP_0001/ZEP_0001_P02.qv3"), "");
    EXPECT_EQ(DiskBytes("ZEP_0001/ZEP_0001_P02.mrk"), MARKER_HEADER);
    EXPECT_EQ(DiskBytes("ZEP_0001/ZEP_0001_P02.cor"), "");
    EXPECT_FALSE(OnDisk("ZEP_0001/ZEP_0001_P02.qvh"));
    EXPECT_EQ(DiskBytes("ZEP_0001/ZEP_0001_P02.add"), "header");
}

TEST_F(CrossSectionTest, ProfilesFrom100OnHaveThreeDigits)
{
    // The number is raised before it is used, so 99 gives profile 100. Two digits are a minimum
    // width, not a limit, and the distance is 99 * 0.5 = 49.5.
    m_Project.m_Settings.m_szCS_ProfileIndex = 99;
    ASSERT_TRUE(m_Project.CreateCSProfile(true));
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"ZEP_0001_P100#100"}));
    EXPECT_TRUE(OnDisk("ZEP_0001/ZEP_0001_P100.qv3"));
    EXPECT_FLOAT_EQ(static_cast<float>(m_Project.GetDistToBaseStart()), 99 * 0.5f);
}

TEST_F(CrossSectionTest, AProfileWithoutItsFolderFails)
{
    // The folder is still empty, which is what allows a plain remove to delete it.
    fs::remove(DISK + "ZEP_0001");
    EXPECT_FALSE(m_Project.CreateCSProfile(true));
    EXPECT_EQ(Text(GetErrorText()), "Error opening file \"/mnt/hda1/ZEP_0001/ZEP_0001_P01.qv3\".");
    GetErrorText() = "";
}

// A name is split at its "_P" into the project's name and a decimal number, so P07 gives 7.
// Anything that does not fit, including a "_P" without digits, leaves both fields alone.
TEST(CrossSectionNameTest, ProfileNamesIntoProjectAndNumber)
{
    const struct
    {
        const char* m_pszText;
        const char* m_pszName;
        unsigned m_uIndex;
    } Cases[] = {
        {"ZEP_0003_P12", "ZEP_0003", 12},
        {"ZEP_0001_P100", "ZEP_0001", 100},
        {"ZEP_12345_P07", "ZEP_12345", 7},
        // No profile name of a cross-section project: nothing changes.
        {"2D_0001", "old", 5},
        {"ZEP_0003", "old", 5},
        {"ZEP_0003_", "old", 5},
        {"ZEP_0003_X12", "old", 5},
        {"ZEP_0003_P", "old", 5},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pszText);
        TProject Project;
        // Preset values that no valid case yields, so that an untouched field can be told from one
        // that was written.
        Project.m_Settings.m_Name = "old";
        Project.m_Settings.m_szCS_ProfileIndex = 5;
        Project.ParseCSProfileName(Case.m_pszText);
        EXPECT_EQ(Text(Project.m_Settings.m_Name), Case.m_pszName);
        EXPECT_EQ(Project.m_Settings.m_szCS_ProfileIndex, Case.m_uIndex);
    }
}

// Starts with two listed profiles, each with one file per extension. The files are written by hand
// because creating a profile does not produce all of them.
class CrossSectionRemovalTest : public CrossSectionTest
{
protected:
    void SetUp() override
    {
        CrossSectionTest::SetUp();
        ASSERT_TRUE(m_Project.CreateCSProfile(true));
        ASSERT_TRUE(m_Project.CreateCSProfile(true));
        // Closes the project's files before they are overwritten below. The list of profiles
        // outlives the release, and the removals depend on that.
        m_Project.Release();
        for (const char* pszProfile : {"ZEP_0001_P01", "ZEP_0001_P02"})
            for (const char* pszExtension : EXTENSIONS)
                std::ofstream(DISK + "ZEP_0001/" + pszProfile + pszExtension) << "x";
    }

    // Gives the extensions still on disk in the order of EXTENSIONS, so an untouched profile
    // compares equal to the whole table.
    static std::vector<std::string> Files(const char* pszProfile)
    {
        std::vector<std::string> Names;
        for (const char* pszExtension : EXTENSIONS)
            if (OnDisk(std::string("ZEP_0001/") + pszProfile + pszExtension))
                Names.push_back(pszExtension);
        return Names;
    }

    static constexpr const char* EXTENSIONS[] = {".qv3", ".qvh", ".add", ".mrk", ".cor"};
};

// P0 is the beginning of a listed name and P011 is a listed name with a digit added, so the match
// has to be on the whole name.
TEST_F(CrossSectionRemovalTest, RemovesTheListedProfileOnly)
{
    const std::vector<std::string> All(std::begin(EXTENSIONS), std::end(EXTENSIONS));
    // Not listed, or listed under a longer name: nothing happens.
    for (const char* pszName : {"ZEP_0001_P03", "ZEP_0001_P0", "ZEP_0001_P011"})
        m_Project.RemoveCSProfile("ZEP_0001/", pszName);
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"ZEP_0001_P01#1", "ZEP_0001_P02#2"}));
    EXPECT_EQ(Files("ZEP_0001_P01"), All);

    m_Project.RemoveCSProfile("ZEP_0001/", "ZEP_0001_P01");
    // The remaining profile keeps its number 2; removal does not renumber the list.
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"ZEP_0001_P02#2"}));
    EXPECT_EQ(Files("ZEP_0001_P01"), std::vector<std::string>());
    EXPECT_EQ(Files("ZEP_0001_P02"), All);
}

// A profile whose files went already leaves the list all the same.
TEST_F(CrossSectionRemovalTest, FilesAlreadyGoneCountAsDeleted)
{
    // Three of the five files go beforehand. The other two must still be deleted, so the removal
    // may not stop at the first file it misses.
    fs::remove(DISK + "ZEP_0001/ZEP_0001_P02.qv3");
    fs::remove(DISK + "ZEP_0001/ZEP_0001_P02.qvh");
    fs::remove(DISK + "ZEP_0001/ZEP_0001_P02.cor");
    GetErrorText() = "";
    m_Project.RemoveCSProfile("ZEP_0001/", "ZEP_0001_P02");
    EXPECT_EQ(Text(GetErrorText()), "");
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"ZEP_0001_P01#1"}));
    EXPECT_EQ(Files("ZEP_0001_P02"), std::vector<std::string>());
}

// A folder that holds a file cannot be deleted as a file.
TEST_F(CrossSectionRemovalTest, AFileThatCannotBeDeletedKeepsTheEntry)
{
    // In the second round the .qv3 is an ordinary file again and can be deleted, so the failure
    // has to come from the .qvh. Files already deleted in the first round do not matter, as
    // missing ones count as deleted.
    for (const char* pszExtension : {".qv3", ".qvh"})
    {
        SCOPED_TRACE(pszExtension);
        const std::string Blocked = DISK + "ZEP_0001/ZEP_0001_P01" + pszExtension;
        fs::remove(Blocked);
        fs::create_directory(Blocked);
        // The file inside matters, because an empty folder could still be removed by a call that
        // accepts folders.
        std::ofstream(Blocked + "/inside") << "x";
        // A search from the back limited to position 0 succeeds just when the text begins with the
        // pattern, which leaves the rest of the message open.
        EXPECT_EQ(ErrorOf([&] { m_Project.RemoveCSProfile("ZEP_0001/", "ZEP_0001_P01"); })
                      .rfind("Error deleting file \"" + Blocked + "\"", 0),
                  0u);
        // The entry stays, so the profile is still listed and its removal can be tried again.
        EXPECT_EQ(ListedNames(), (std::vector<std::string>{"ZEP_0001_P01#1", "ZEP_0001_P02#2"}));
        fs::remove_all(Blocked);
        std::ofstream(Blocked) << "x";
    }
}

} // namespace
