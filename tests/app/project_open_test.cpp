/*
 * Records small radar-style projects onto a test disk, opens them again with TProject::Open, and
 * compares settings, traces, EM values and header bytes with what was recorded or with golden
 * files. A recording is made and released before another TProject opens it, so the values checked
 * come from the disk and not from memory. A second fixture skips the files and hands parsed header
 * text straight to the Read...Headers methods, where one changed line shows one rule. The
 * remaining tests damage, shorten or remove files and check what Open reports and what it leaves
 * on the disk. The global error text is shared state: tests set or clear it before a call whose
 * message they compare.
 */
#include "app/project.h"

#include "support/project_headers.h"
#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// This is a reference and not a copy: binding it reads nothing, so it does not matter whether the
// string in the other translation unit has been constructed yet when this file's globals are
// initialised.
const std::string& DISK = TProjectTest::DISK;

// The recording helpers return void because ASSERT_ macros need that. A fatal failure in a helper
// ends the helper alone; the test that called it goes on with its next statement.
class OpenTest : public TProjectHeadersTest
{
protected:
    // A 2D recording with the antenna and the wheel, by time and by wheel, opens
    // again with them.
    static void ExpectRecordingsOpen(const TAntenna& Antenna, const TWheel& Wheel)
    {
        // The two modes write different header values, a time interval or a wheel distance, and
        // Open checks them separately, so both are tried with the pair.
        for (const TAcqMode Mode : {AM_TIME, AM_WHEEL})
        {
            SCOPED_TRACE(Text(Antenna.m_Name) + ", " + Text(Wheel.m_Name) + ", " +
                         Text(g_AcqMode_StringConv.Write(Mode)));
            TProject::TSettings Settings = RecordingSettings(PT_2D, "2D_0001");
            // The settings hold pointers to the caller's antenna and wheel, so both objects have
            // to outlive the recording made below.
            Settings.m_pAntenna = &Antenna;
            Settings.m_pWheel = &Wheel;
            Settings.m_AcqMode = Mode;
            {
                // The recording project ends with this block, before a second object opens the
                // same name.
                TProject Project;
                StartWithHeaders(Project, Settings);
                Save(Project, 0, 3);
                ASSERT_TRUE(Project.SaveHeaders("", false)) << Text(GetErrorText());
            }
            TProject Project;
            ASSERT_TRUE(Project.Open("2D_0001", g_ProjectDeviceGlobals.m_Settings, PT_2D))
                << Text(GetErrorText());
            // The names are compared with the records passed in, so a lookup that fell back to a
            // default antenna or wheel would show here.
            EXPECT_EQ(Text(Project.m_Antenna.m_Name), Text(Antenna.m_Name));
            EXPECT_EQ(Text(Project.m_Wheel.m_Name), Text(Wheel.m_Name));
            EXPECT_EQ(Project.m_szNTraces, 3u);
            Project.Release();
            // The next mode, and the next call, record under the same name again, so this
            // recording has to be gone by then.
            TProject::Remove("2D_0001");
        }
    }

    // A 2D recording of 10 traces with markers at 2 and 7, as the golden
    // files have it; released.
    void Record2D()
    {
        TProject Project;
        StartWithHeaders(Project, RecordingSettings(PT_2D, "2D_0001"));
        Save(Project, 0, 10);
        // The markers have to be set before SaveHeaders; the test that opens this recording reads
        // them back from the files.
        Project.SetMarker(2);
        Project.SetMarker(7);
        ASSERT_TRUE(Project.SaveHeaders("", false)) << Text(GetErrorText());
    }

    // Two profiles, of 5 and 3 traces.
    void RecordCS(bool bSmallUnits = false)
    {
        // A cross-section without small units keeps the spacing from RecordingSettings, and its
        // second profile is then found 0.25 from the base.
        TProject::TSettings Settings = RecordingSettings(PT_ZEP, "ZEP_0001");
        Settings.m_AcqMode = AM_TIME;
        if (bSmallUnits)
        {
            Settings.m_bSmallCS_LengthUnits = true;
            Settings.m_dLineSpacings[UNITS_SI][true] = 50;
        }
        TProject Project;
        StartWithHeaders(Project, Settings);
        RecordCSProfile(Project, 5);
        RecordCSProfile(Project, 3);
        // With small units there is a third profile, of one trace, so that one can be deleted from
        // the middle of the list.
        if (bSmallUnits)
            RecordCSProfile(Project, 1);
    }

    // The traces of the open profile, or of its selected 3D line.
    static std::vector<int16_t> Loaded(TProject& Project, unsigned uFirst, unsigned uLast,
                                       std::vector<int16_t>* pEM = nullptr)
    {
        // The range includes uFirst and excludes uLast: 3 and 10 load the seven traces 3 to 9,
        // with GetSamplesPerTrace() samples to a trace.
        std::vector<int16_t> Samples((uLast - uFirst) * Project.GetSamplesPerTrace());
        // A trace has four EM values. The buffer starts as 99 so that a caller can tell values
        // that were loaded from a buffer LoadTraces did not touch, as happens in a project without
        // EM.
        std::vector<int16_t> EM((uLast - uFirst) * 4, 99);
        // EXPECT is used since ASSERT does not compile in a function that returns a value; after a
        // failed load the caller still gets the buffer and compares it.
        EXPECT_TRUE(
            Project.LoadTraces(TSegment<unsigned>(uFirst, uLast), Samples.data(), EM.data()))
            << Text(GetErrorText());
        if (pEM)
            *pEM = EM;
        return Samples;
    }

    // After Open the settings have to point at the project's own antenna, wheel and material. If
    // they still pointed at the records of the user's settings, the values read from the header
    // would not be the ones in use.
    static void ExpectOwnRecords(const TProject& Project)
    {
        EXPECT_EQ(Project.m_Settings.m_pAntenna, &Project.m_Antenna);
        EXPECT_EQ(Project.m_Settings.m_pWheel, &Project.m_Wheel);
        EXPECT_EQ(Project.m_Settings.m_pMaterial, &Project.m_Material);
    }
};

// ---------------------------------------------------------------------------
// Opening what was recorded

TEST_F(OpenTest, A2DProject)
{
    Record2D();
    // This snapshot is compared after Open to show that opening an intact recording changes
    // nothing on the disk.
    const std::map<std::string, std::string> Recorded = DiskState();
    TProject Project;
    // An old message is planted here so that the check below proves a successful Open clears it.
    GetErrorText() = "left over";
    ASSERT_TRUE(Project.Open("2D_0001", g_ProjectDeviceGlobals.m_Settings, PT_2D))
        << Text(GetErrorText());
    EXPECT_EQ(Text(GetErrorText()), "");
    EXPECT_EQ(DiskState(), Recorded);
    ExpectOwnRecords(Project);
    const TProject::TSettings& S = Project.m_Settings;
    EXPECT_EQ(Text(S.m_Name), "2D_0001");
    EXPECT_EQ(S.m_ProjectType, PT_2D);
    EXPECT_EQ(Project.m_szNTraces, 10u);
    EXPECT_TRUE(Project.HasEM());
    EXPECT_EQ(std::vector<long>(S.m_Markers.GetDataPtr(), S.m_Markers.GetDataPtr() + 2),
              (std::vector<long>{2, 7}));
    EXPECT_EQ(Text(Project.m_Antenna.m_Name), "500 MHz");
    EXPECT_EQ(Project.m_Antenna.m_dSeparation, 0.17);
    EXPECT_EQ(Text(Project.m_Wheel.m_Name), "Standard wheel");
    EXPECT_EQ(Project.m_Wheel.m_dPulsesPerMeter, 1024);
    EXPECT_EQ(Text(Project.m_Material.m_Name), "Dry sand");
    EXPECT_EQ(S.m_Depth, DEPTH_MEDIUM);
    EXPECT_EQ(S.m_AcqMode, AM_WHEEL);
    // The interval the wheel could record: ten pulses.
    EXPECT_DOUBLE_EQ(S.m_dPointIntervals[UNITS_SI][false], 10.0 / 1024);
    // The constants here are the ones recorded, so equality also shows that writing the number as
    // text and reading it back loses nothing that matters to the double comparison.
    EXPECT_DOUBLE_EQ(S.m_dSysCal, SYS_CAL);
    EXPECT_EQ(S.m_dVelocity, 150);
    EXPECT_EQ(S.GetZSample(S.m_pAntenna, S.m_Depth), 40);

    std::vector<int16_t> EM;
    // The load starts in the middle of the file, which checks the offset as well as the data.
    // Loaded takes a first and an end trace, Traces a first trace and a count, so (3, 10) and (3,
    // 7) name the same traces.
    EXPECT_EQ(Loaded(Project, 3, 10, &EM), Traces(3, 7, Project.GetSamplesPerTrace()));
    EXPECT_EQ(EM, EMValues(3, 7));

    // The display values written back are those recorded.
    fs::remove(DISK + "2D_0001.add");
    // The .add file has just been removed, so the bytes compared next were written by this call
    // from the values Open had read.
    ASSERT_TRUE(Project.SaveHeaders("", true));
    EXPECT_EQ(DiskBytes("2D_0001.add"), Golden("2D_0001.add"));
    EXPECT_EQ(DiskBytes("2D_0001.qvh"), Golden("2D_0001.qvh"));
}

TEST_F(OpenTest, A3DProject)
{
    // The four offset maps are copied out here because the arrays belong to the recording project,
    // which is gone when the opened one is compared.
    std::vector<unsigned> Maps[4];
    {
        TProject Project;
        StartWithHeaders(Project, RecordingSettings(PT_3D, "3D_0001"));
        const TProject::TGridGeometry Grid = Project.GetGridGeometry();
        EXPECT_EQ(Grid.m_szNP, 101u);
        EXPECT_EQ(Grid.m_szNV, 21u);
        const unsigned uSamples = Project.GetSamplesPerTrace();
        // A trace at each point.
        Project.m_Settings.m_dDistanceStep = 5;
        Project.SelectVertProfile(4, 0);
        Project.Start3DProfileMeasure();
        // Saving the traces one by one gives six separate writes, each with its own entry in the
        // sample and EM maps.
        for (unsigned t = 0; t < 6; ++t)
        {
            const std::vector<int16_t> Samples = Traces(t, 1, uSamples);
            const std::vector<int16_t> Values = EMValues(t, 1);
            ASSERT_TRUE(Project.SaveTraces(Samples.data(), Values.data(), 1));
        }
        // The profile is deselected before the headers are saved and the maps are copied, so the
        // line is finished by then.
        Project.DeselectProfile();
        ASSERT_TRUE(Project.SaveHeaders("", false));
        // The cast makes the product a size_t before multiplying, so it is not computed in a
        // narrower type. The vertical maps have 21 * 101 = 2121 entries.
        const size_t szVert = size_t{Grid.m_szNV} * Grid.m_szNP;
        const size_t szHorz = size_t{Grid.m_szNH} * Grid.m_szNQ;
        const unsigned* pMaps[] = {Project.m_pVertOffsets.Get(), Project.m_pHorzOffsets.Get(),
                                   Project.m_pVertEM_Offsets.Get(),
                                   Project.m_pHorzEM_Offsets.Get()};
        // The array alternates vertical and horizontal, so an odd index takes the horizontal size:
        // m = 2 is the vertical EM map and gets szVert entries.
        for (unsigned m = 0; m < 4; ++m)
            Maps[m].assign(pMaps[m], pMaps[m] + (m % 2 ? szHorz : szVert));
    }
    EXPECT_EQ(DiskBytes("3D_0001.qhd"), Golden("3D_0001.qhd"));

    TProject Project;
    ASSERT_TRUE(Project.Open("3D_0001", g_ProjectDeviceGlobals.m_Settings, PT_3D))
        << Text(GetErrorText());
    ExpectOwnRecords(Project);
    const TProject::TSettings& S = Project.m_Settings;
    EXPECT_TRUE(Project.HasEM());
    EXPECT_DOUBLE_EQ(S.m_dPointInterval, 5);
    EXPECT_DOUBLE_EQ(S.m_dDistanceStep, 5);
    EXPECT_DOUBLE_EQ(S.m_dLineSpacings[UNITS_SI][true], 25);
    EXPECT_DOUBLE_EQ(S.m_GridSizes[UNITS_SI][true].width, 500);
    EXPECT_DOUBLE_EQ(S.m_GridSizes[UNITS_SI][true].height, 500);
    EXPECT_EQ(S.m_szXSlice, 50u);
    const unsigned* pMaps[] = {Project.m_pVertOffsets.Get(), Project.m_pHorzOffsets.Get(),
                               Project.m_pVertEM_Offsets.Get(), Project.m_pHorzEM_Offsets.Get()};
    for (unsigned m = 0; m < 4; ++m)
        EXPECT_EQ(std::vector<unsigned>(pMaps[m], pMaps[m] + Maps[m].size()), Maps[m]) << m;
    // WHOLE_LINE selects the recorded line for reading. The trace numbers used below count along
    // that line, so 0 to 6 are the six traces saved above.
    Project.SelectVertProfile(4, TProject::WHOLE_LINE);
    std::vector<int16_t> EM;
    const unsigned uSamples = Project.GetSamplesPerTrace();
    EXPECT_EQ(Loaded(Project, 0, 6, &EM), Traces(0, 6, uSamples));
    EXPECT_EQ(EM, EMValues(0, 6));

    fs::remove(DISK + "3D_0001.add");
    // As in the 2D test, the file was removed first, so its bytes prove what was read from it
    // earlier.
    ASSERT_TRUE(Project.SaveHeaders("", true));
    EXPECT_EQ(DiskBytes("3D_0001.add"), Golden("3D_0001.add"));

    // One EM file is no EM.
    fs::remove(DISK + "3D_0001_2.emm");
    // Open is called on an object that is still open from above, so it also has to replace the
    // earlier EM state: the flag and the maps must both be gone.
    ASSERT_TRUE(Project.Open("3D_0001", g_ProjectDeviceGlobals.m_Settings, PT_3D));
    EXPECT_FALSE(Project.HasEM());
    EXPECT_EQ(Project.m_pVertEM_Offsets.Get(), nullptr);
}

TEST_F(OpenTest, ACrossSectionProject)
{
    RecordCS();
    TProject Project;
    // The project itself: no file, no header.
    ASSERT_TRUE(Project.Open("ZEP_0001", g_ProjectDeviceGlobals.m_Settings, PT_ZEP));
    // Opening the project itself gives 0 traces, unlike the UINT_MAX that is left after a failed
    // open, and it opens no data file.
    EXPECT_EQ(Project.m_szNTraces, 0u);
    EXPECT_FALSE(Project.m_DataFile.IsOpen());
    // With no header read, the antenna pointer is still that of the user's settings. This is the
    // opposite of what ExpectOwnRecords demands of an opened recording.
    EXPECT_EQ(Project.m_Settings.m_pAntenna, g_ProjectDeviceGlobals.m_Settings.m_pAntenna);
    // The profile list is not filled by Open but by this separate call.
    ASSERT_TRUE(Project.LoadZEHeaders());
    const TArray<TProject::ProfileMetaData>& Profiles = Project.m_Settings.m_CS_Profiles;
    ASSERT_EQ(Profiles.GetN(), 2u);
    EXPECT_EQ(Text(Profiles[1].m_Name), "ZEP_0001_P02");
    // The index is the number at the end of the profile's name, so ZEP_0001_P02 gives 2.
    EXPECT_EQ(Profiles[1].m_szIndex, 2u);
    EXPECT_EQ(Profiles[1].m_Angle, 270);
    // Exact comparison is fine here: 0.25 has an exact float representation.
    EXPECT_EQ(Profiles[1].m_fDistToBase, 0.25f);
    EXPECT_EQ(Project.m_Settings.m_CS_Version, 2u);
    // Writing the list again from memory has to give the golden bytes, which covers the fields not
    // compared one by one above.
    Project.SaveZEHeaders(false);
    EXPECT_EQ(DiskBytes("ZEP_0001/ZEP_0001.zep"), Golden("ZEP_0001.zep"));

    // A profile as a 2D profile from the project's folder: it has no
    // additional header of its own until one is saved there.
    ASSERT_TRUE(Project.Open("ZEP_0001_P01", "ZEP_0001/", g_ProjectDeviceGlobals.m_Settings, PT_2D))
        << Text(GetErrorText());
    ExpectOwnRecords(Project);
    EXPECT_EQ(Text(Project.m_Settings.m_Name), "ZEP_0001_P01");
    // Opened as a 2D profile, the project still knows its place in the cross-section from the _P01
    // in its name.
    EXPECT_EQ(Project.m_Settings.m_szCS_ProfileIndex, 1u);
    EXPECT_EQ(Project.m_szNTraces, 5u);
    EXPECT_FALSE(Project.HasEM());
    EXPECT_EQ(Project.m_Settings.m_AcqMode, AM_TIME);
    EXPECT_DOUBLE_EQ(Project.m_Settings.m_dTimeInterval, 0.1);
    EXPECT_EQ(Loaded(Project, 0, 5), Traces(0, 5, Project.GetSamplesPerTrace()));
    // The folder is passed again, as it was to Open, so that the header lands beside the profile
    // and not in the root of the disk.
    ASSERT_TRUE(Project.SaveHeaders("ZEP_0001/", true));
    EXPECT_EQ(DiskBytes("ZEP_0001/ZEP_0001_P01.add"), Golden("2D_0001.add"));
}

// The distances are written in metres and held in the cross-section length
// unit: a deleted profile leaves the others where they were.
TEST_F(OpenTest, CrossSectionDistancesInTheirUnit)
{
    // This makes three profiles 50 small units apart, the last one 100 from the base.
    RecordCS(true);
    const std::string Recorded = DiskBytes("ZEP_0001/ZEP_0001.zep");
    // The file holds metres whatever unit the project uses: 100 small units become 1.000 for the
    // base line and 1.0000 for the third profile.
    EXPECT_NE(Recorded.find("STOP_X:1.000\r\n"), std::string::npos) << Recorded;
    EXPECT_NE(Recorded.find("ZEP_0001_P03\r\nX_LENGTH:0\r\nX_ANGLE:270\r\nX_DIST2BASE:1.0000\r\n"),
              std::string::npos)
        << Recorded;

    TProject Project;
    TSettings User = g_ProjectDeviceGlobals.m_Settings;
    // The loaded distances take the unit of the settings given to Open, so the user's settings
    // need small units too; only then does 1.0000 m come back as 100.
    User.m_bSmallCS_LengthUnits = true;
    ASSERT_TRUE(Project.Open("ZEP_0001", User, PT_ZEP));
    ASSERT_TRUE(Project.LoadZEHeaders());
    EXPECT_EQ(Project.m_Settings.m_fDistToBase, 100.0f);
    EXPECT_EQ(Project.m_Settings.m_CS_Profiles[2].m_fDistToBase, 100.0f);
    // Saving straight after loading must give the same bytes. A conversion missing in one
    // direction would change the distances by a factor of 100.
    Project.SaveZEHeaders(false);
    EXPECT_EQ(DiskBytes("ZEP_0001/ZEP_0001.zep"), Recorded);

    // The middle profile is removed. The count drops to 2 and P01 and P03 follow one another, but
    // P03 must keep 1.0000 and not move up to the 0.5000 of the profile that is gone.
    Project.RemoveCSProfile("ZEP_0001/", "ZEP_0001_P02");
    Project.SaveZEHeaders(false);
    const std::string Left = DiskBytes("ZEP_0001/ZEP_0001.zep");
    EXPECT_NE(Left.find("NUMBER_OF_PROFILES:2\r\nZEP_0001_P01\r\nX_LENGTH:0\r\nX_ANGLE:270\r\n"
                        "X_DIST2BASE:0.0000\r\nZEP_0001_P03\r\nX_LENGTH:0\r\nX_ANGLE:270\r\n"
                        "X_DIST2BASE:1.0000\r\n"),
              std::string::npos)
        << Left;
}

// The profiles are read by the places of their lines; a block the file
// does not complete makes no entry.
TEST_F(OpenTest, CrossSectionProfileLists)
{
    // The version and base line stand before the count. After the count a profile takes four
    // lines: name, length, angle and distance, in that order.
    const std::string Head = "VERSION:3\r\nSTOP_X:0.500\r\n";
    const std::string P01 = "ZEP_0003_P01\r\nX_LENGTH:0\r\nX_ANGLE:90\r\nX_DIST2BASE:-0.2500\r\n";
    // The keys in a profile's lines are not looked at. In "lines in another order" the third line
    // is X_LENGTH:90 and the fourth X_ANGLE:2, so the angle becomes 90 and the distance 2, while
    // the 7 in the second line is dropped.
    const struct
    {
        const char* m_pszCase;
        std::string m_Bytes;
        // This is the result expected from LoadZEHeaders. It is false when the count promises more
        // profiles than the file completes; a count of zero, or none that is found, still loads as
        // true with an empty list.
        bool m_bComplete;
        // An entry is written as name#index@angle:distance, so ZEP_0003_P12#12@270:1.5 is profile
        // 12 at angle 270, 1.5 from the base. A name without a profile number has index 0.
        std::vector<std::string> m_Profiles;
    } Cases[] = {
        {"two",
         Head + "NUMBER_OF_PROFILES:2\r\n" + P01 +
             "ZEP_0003_P12\r\nX_LENGTH:0\r\nX_ANGLE:270\r\nX_DIST2BASE:1.5\r\n",
         true,
         {"ZEP_0003_P01#1@90:-0.25", "ZEP_0003_P12#12@270:1.5"}},
        {"the second cut off",
         Head + "NUMBER_OF_PROFILES:2\r\n" + P01 + "ZEP_0003_P02\r\nX_LENGTH:0\r\nX_ANGLE:270\r\n",
         false,
         {"ZEP_0003_P01#1@90:-0.25"}},
        {"lines in another order",
         Head + "NUMBER_OF_PROFILES:1\r\nZEP_0003_P04\r\nX_DIST2BASE:7\r\nX_LENGTH:90\r\nX_ANGLE:"
                "2\r\n",
         true,
         {"ZEP_0003_P04#4@90:2"}},
        {"no profile name",
         Head +
             "NUMBER_OF_PROFILES:1\r\nwhatever\r\nX_LENGTH:0\r\nX_ANGLE:270\r\nX_DIST2BASE:1\r\n",
         true,
         {"whatever#0@270:1"}},
        {"none", Head + "NUMBER_OF_PROFILES:0\r\n" + P01, true, {}},
        {"no count", Head + P01, true, {}},
        // The count is looked for from the second line on.
        {"the count first", "NUMBER_OF_PROFILES:1\r\n" + Head + P01, true, {}},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pszCase);
        TProject Project;
        ASSERT_TRUE(Project.Open("ZEP_0003", g_ProjectDeviceGlobals.m_Settings, PT_ZEP));
        ASSERT_TRUE(CreateFolder(DiskPath("ZEP_0003"), false));
        WriteDisk("ZEP_0003/ZEP_0003.zep", Case.m_Bytes);
        // The return value and the list are checked separately because a load that returns false
        // still keeps the profiles completed before the cut.
        EXPECT_EQ(Project.LoadZEHeaders(), Case.m_bComplete);
        std::vector<std::string> Profiles;
        const TArray<TProject::ProfileMetaData>& List = Project.m_Settings.m_CS_Profiles;
        for (size_t i = 0; i < List.GetN(); ++i)
        {
            char Distance[32];
            // The format drops trailing zeros, so -0.2500 in the file is compared as -0.25.
            snprintf(Distance, sizeof Distance, "%g", List[i].m_fDistToBase);
            Profiles.push_back(Text(List[i].m_Name) + "#" + std::to_string(List[i].m_szIndex) +
                               "@" + std::to_string(List[i].m_Angle) + ":" + Distance);
        }
        EXPECT_EQ(Profiles, Case.m_Profiles);
        // The version is expected in each case, also where the count comes first and pushes it to
        // the second line, and also where the list is cut off.
        EXPECT_EQ(Project.m_Settings.m_CS_Version, 3u);
    }

    // Without version and base line: 1 and 1 m.
    TProject Project;
    ASSERT_TRUE(Project.Open("ZEP_0003", g_ProjectDeviceGlobals.m_Settings, PT_ZEP));
    WriteDisk("ZEP_0003/ZEP_0003.zep", "");
    // An empty file counts as complete and gives the defaults. A file that does not exist is an
    // error, as the last check shows.
    EXPECT_TRUE(Project.LoadZEHeaders());
    EXPECT_EQ(Project.m_Settings.m_CS_Version, 1u);
    EXPECT_EQ(Project.m_Settings.m_fDistToBase, 1.0f);
    fs::remove(DISK + "ZEP_0003/ZEP_0003.zep");
    EXPECT_EQ(ErrorOf([&] { Project.LoadZEHeaders(); }),
              "File not found: \"/mnt/hda1/ZEP_0003/ZEP_0003.zep\".");
}

// ---------------------------------------------------------------------------
// Headers that are refused

// Each case changes the lines of one recorded header; none of them may
// leave a trace on the disk.
TEST_F(OpenTest, InvalidHeaders)
{
    using Lines = std::vector<std::pair<std::string, std::string>>;
    // The sizes in the 3D cases are points, one more than the intervals. The recorded spacing is 5
    // points of 5 cm. X-SIZE:4101 gives 4100 intervals, which 5 divides, so the point limit is
    // what fails. X-SIZE:4001 passes that limit but is 4000 * 5 cm = 200 m wide, which the grid
    // limits refuse. A spacing of 30 does not divide 100.
    const struct
    {
        TProjectType m_Type;
        const char* m_pszFile;
        // A pair is a key and the line that replaces it. An empty line takes the key out of the
        // header, and "-" removes the whole file, in which case the key has no effect.
        Lines m_Lines;
        // The message names the first check that fails, so it also fixes the order of the checks:
        // with PROFILE SPACING:0 and X-SIZE:1 both values are bad, and the spacing is the one
        // reported.
        const char* m_pszError;
    } Cases[] = {
        {PT_2D, ".qvh", {{"UNITS", "UNITS:si"}}, "Invalid format: \"si\"."},
        {PT_2D,
         ".qvh",
         {{"DEPTH UNITS", "DEPTH UNITS:in"}},
         "Verification failed: \"\"Invalid units specification\" && Units == UNITS_IMP\"."},
        {PT_2D,
         ".qvh",
         {{"LENGTH UNITS", "LENGTH UNITS:yd"}},
         "Verification failed: \"!\"Invalid units specification.\"\"."},
        {PT_2D,
         ".qvh",
         {{"ANTENNA SEPARATION", ""}},
         "Verification failed: \"Sign(dAntSep) > 0\"."},
        {PT_2D,
         ".qvh",
         {{"ANTENNA SEPARATION", "ANTENNA SEPARATION:-0.2"}},
         "Verification failed: \"Sign(dAntSep) > 0\"."},
        {PT_2D,
         ".qvh",
         {{"FREQUENCY STEPS", ""}},
         "Verification failed: \"HitsSegmentBounds(szFreqSteps, SZSEGMENT(1, 0xFFFF))\"."},
        {PT_2D,
         ".qvh",
         {{"FREQUENCY STEPS", "FREQUENCY STEPS:65536"}},
         "Verification failed: \"HitsSegmentBounds(szFreqSteps, SZSEGMENT(1, 0xFFFF))\"."},
        {PT_2D,
         ".qvh",
         {{"FREQUENCY STEPS", "FREQUENCY STEPS:-1"}},
         "Verification failed: \"HitsSegmentBounds(szFreqSteps, SZSEGMENT(1, 0xFFFF))\"."},
        {PT_2D,
         ".qvh",
         {{"SAMPLES", ""}},
         "Verification failed: \"HitsSegmentBounds(szNSamples, NSAMPLES_LIMITS)\"."},
        {PT_2D,
         ".qvh",
         {{"SAMPLES", "SAMPLES:31"}},
         "Verification failed: \"HitsSegmentBounds(szNSamples, NSAMPLES_LIMITS)\"."},
        {PT_2D,
         ".qvh",
         {{"SAMPLES", "SAMPLES:2049"}},
         "Verification failed: \"HitsSegmentBounds(szNSamples, NSAMPLES_LIMITS)\"."},
        {PT_2D,
         ".qvh",
         {{"WHEEL CALIBRATION", ""}},
         "Verification failed: \"Sign(dPulsesPerMeter)\"."},
        {PT_2D,
         ".qvh",
         {{"SYSTEM CALIBRATION", ""}},
         "Verification failed: \"Sign(dCU_SysCal > 0)\"."},
        {PT_2D,
         ".qvh",
         {{"DISTANCE FLAG", "DISTANCE FLAG:0"}},
         "Verification failed: \"!\"Unsupported acquisition mode\"\"."},
        {PT_2D,
         ".qvh",
         {{"DISTANCE FLAG", ""}, {"TIME FLAG", ""}},
         "Verification failed: \"!\"Unsupported acquisition mode\"\"."},
        {PT_2D,
         ".qvh",
         {{"DISTANCE INTERVAL", "DISTANCE INTERVAL:0"}},
         "Verification failed: \"dPointInteval > 0.0f\"."},
        {PT_2D,
         ".qvh",
         {{"DISTANCE FLAG", "DISTANCE FLAG:0"},
          {"TIME FLAG", "TIME FLAG:1"},
          {"TIME INTERVAL", "TIME INTERVAL:0.0099"}},
         "Verification failed: \"HitsSegmentBounds(dTimeInterval, TIME_INTERVAL_LIMITS)\"."},
        {PT_2D,
         ".qvh",
         {{"DISTANCE FLAG", "DISTANCE FLAG:0"},
          {"TIME FLAG", "TIME FLAG:1"},
          {"TIME INTERVAL", "TIME INTERVAL:60.001"}},
         "Verification failed: \"HitsSegmentBounds(dTimeInterval, TIME_INTERVAL_LIMITS)\"."},
        {PT_2D,
         ".qvh",
         {{"STACK EXPONENT", "STACK EXPONENT:10"}},
         "Verification failed: \"HitsSegmentBounds(szStacksPow, STACKS_POW_LIMITS)\"."},
        {PT_2D, ".qvh", {{"SAMPLES", "-"}}, "File not found: \"/mnt/hda1/2D_0001.qvh\"."},
        {PT_2D, ".add", {{"ZERO LEVEL", "-"}}, "File not found: \"/mnt/hda1/2D_0001.add\"."},
        {PT_3D,
         ".qvh",
         {{"DISTANCE INTERVAL", ""}},
         "Verification failed: \"dPointInteval > 0.0f\"."},
        {PT_3D,
         ".qhd",
         {{"RESOLUTION(M)", ""}},
         "Verification failed: \"Sign(d3D_PointInterval) > 0\"."},
        {PT_3D,
         ".qhd",
         {{"PROFILE SPACING", "PROFILE SPACING:0"}, {"X-SIZE", "X-SIZE:1"}},
         "Verification failed: \"iIntLineSpacing > 0\"."},
        {PT_3D,
         ".qhd",
         {{"X-SIZE", "X-SIZE:1"}},
         "Verification failed: \"IntGridSize.IsPositive()\"."},
        {PT_3D, ".qhd", {{"Y-SIZE", ""}}, "Verification failed: \"IntGridSize.IsPositive()\"."},
        {PT_3D,
         ".qhd",
         {{"PROFILE SPACING", "PROFILE SPACING:30"}},
         "Verification failed: \"!(IntGridSize.width % iIntLineSpacing) && "
         "!(IntGridSize.height % iIntLineSpacing)\"."},
        {PT_3D,
         ".qhd",
         {{"X-SIZE", "X-SIZE:4101"}},
         "Verification failed: \"IntGridSize.width + 1 <= MAX_3D_POINTS_ALONG_X\"."},
        {PT_3D,
         ".qhd",
         {{"Y-SIZE", "Y-SIZE:516"}},
         "Verification failed: \"IntGridSize.height + 1 <= MAX_3D_POINTS_ALONG_Y\"."},
        // A point interval of 0.1 mm makes lines 0.5 mm apart.
        {PT_3D,
         ".qhd",
         {{"RESOLUTION(M)", "RESOLUTION(M):0.0001"}},
         "Verification failed: \"HitsSegmentBounds(dLineSpacing, "
         "g_LineSpacingLimits[m_Settings.GetUnits()][m_Settings.GetSmall3D_LengthUnits()])\"."},
        {PT_3D,
         ".qhd",
         {{"X-SIZE", "X-SIZE:4001"}},
         "Verification failed: \"HitsSegmentBounds(GridSize.width, "
         "g_GridSizeLimits[m_Settings.GetUnits()][m_Settings.GetSmall3D_LengthUnits()])\"."},
        {PT_3D,
         ".qhd",
         {{"Y-SIZE", "Y-SIZE:301"}},
         "Verification failed: \"HitsSegmentBounds(GridSize.height, "
         "g_GridSizeLimits[m_Settings.GetUnits()][m_Settings.GetSmall3D_LengthUnits()])\"."},
        {PT_3D, ".qhd", {{"PROJECT NAME", "-"}}, "File not found: \"/mnt/hda1/3D_0001.qhd\"."},
    };
    for (TProjectType Type : {PT_2D, PT_3D})
    {
        const std::string Name = Type == PT_2D ? "2D_0001" : "3D_0001";
        // This provides the other files of the project, so that Open reaches the changed header
        // and has nothing else to complain about. It is released before the cases start.
        TProject Recorded;
        StartWithHeaders(Recorded, RecordingSettings(Type, Name.c_str()));
        Recorded.Release();
        for (const auto& Case : Cases)
        {
            if (Case.m_Type != Type)
                continue;
            SCOPED_TRACE(Name + Case.m_pszFile + " " + Case.m_Lines[0].second);
            const std::string FileName = Name + Case.m_pszFile;
            std::string Header = Golden(FileName);
            // The replacements are applied one after another to the same text, so a case can
            // switch off the distance flag and switch on the time flag in one header.
            for (const auto& Line : Case.m_Lines)
                Header = WithLine(Header, Line.first, Line.second == "-" ? "" : Line.second);
            if (Case.m_Lines[0].second == "-")
                fs::remove(DISK + FileName);
            else
                WriteDisk(FileName, Header);
            // The snapshot is taken after the header is damaged, so it shows what Open itself does
            // to the disk and not the change made by the test.
            const std::map<std::string, std::string> Before = DiskState();

            TProject Project;
            GetErrorText() = "";
            EXPECT_FALSE(Project.Open(Name.c_str(), g_ProjectDeviceGlobals.m_Settings, Type));
            // The failed check comes first and the caller's LoadHeaders() check is added on a
            // second line, so the whole chain is compared.
            EXPECT_EQ(Text(GetErrorText()),
                      std::string(Case.m_pszError) + "\nVerification failed: \"LoadHeaders()\".");
            GetErrorText() = "";
            // UINT_MAX is the trace count of a project that is not open; it must not keep a count
            // from a header that was refused.
            EXPECT_EQ(Project.m_szNTraces, UINT_MAX);
            EXPECT_EQ(DiskState(), Before);
            // The golden header goes back before the next case, which may change the other header
            // file of the same project and must not meet this damage as well.
            WriteDisk(FileName, Golden(FileName));
        }
    }
}

// ---------------------------------------------------------------------------
// Values read back

class HeaderValuesTest : public OpenTest
{
protected:
    // The base set-up runs before the settings are built from g_ProjectDeviceGlobals. No project
    // is created or opened here; the settings alone are enough for the Read...Headers methods.
    void SetUp() override
    {
        OpenTest::SetUp();
        m_Project.m_Settings = TProject::TSettings(g_ProjectDeviceGlobals.m_Settings, "2D_0001",
                                                   PT_2D, 0, false, 0, 0);
    }

    // The parameter Golden hides the function of the same name inside this method, so the caller
    // has to pass the file's bytes and not its name.
    static TProject::THeaders Changed(const std::string& Golden, const std::string& Key,
                                      const std::string& Line)
    {
        return Parsed(WithLine(Golden, Key, Line));
    }

    // The result is what the Read...Headers methods take. An empty string gives headers without
    // keys, which is how the test of missing keys uses it.
    static TProject::THeaders Parsed(const std::string& Bytes)
    {
        TProject::THeaders Headers;
        Headers.Parse(Bytes.data(), Bytes.size());
        return Headers;
    }

    // One project serves a whole test, so a value set by one case stays until the next read or an
    // explicit reset replaces it.
    TProject m_Project;
};

TEST_F(HeaderValuesTest, TheCommonHeader)
{
    // Several cases sit on a limit and have to be accepted: 32 and 2048 samples, 1 and 65535
    // frequency steps, stack exponent 9, intervals of 0.01 and 60. InvalidHeaders takes the values
    // just outside, such as 31 and 2049, and expects them to be refused.
    const struct
    {
        std::vector<std::pair<std::string, std::string>> m_Lines;
        std::function<void(const TProject&)> m_Check;
    } Cases[] = {
        {{{"ANTENNAS", "ANTENNAS:500 mhz=7"}},
         [](const TProject& P)
         {
             // The name ends before the last equals sign: "500 mhz=7" gives "500 mhz", and "a=b=1"
             // further down gives "a=b". The spelling of the header is kept.
             EXPECT_EQ(Text(P.m_Antenna.m_Name), "500 mhz");
             EXPECT_EQ(P.m_Antenna.m_dEMSeparation, 0.3);
             EXPECT_EQ(P.m_Settings.m_Depth, DEPTH_MEDIUM);
         }},
        {{{"ANTENNAS", "ANTENNAS:250 MHZ"},
          {"INTERMEDIATE FLAG", "INTERMEDIATE FLAG:0"},
          {"SHORT FLAG", "SHORT FLAG:1"}},
         [](const TProject& P)
         {
             // The lookup ignores case, since 250 MHZ finds a frequency of 250 and not the default
             // antenna's 500, yet the name stays as the header spells it.
             EXPECT_EQ(Text(P.m_Antenna.m_Name), "250 MHZ");
             // The separation is the one in the recorded header, which this case leaves unchanged
             // while it replaces the antenna's name.
             EXPECT_EQ(P.m_Antenna.m_dSeparation, 0.17);
             EXPECT_EQ(P.m_Antenna.m_dFrequency, 250);
             EXPECT_EQ(P.m_Settings.m_Depth, DEPTH_SHALLOW);
             for (unsigned d = 0; d < NUM_DEPTHS; ++d)
                 EXPECT_EQ(P.m_Antenna.m_Slope[d], 0u);
         }},
        // No such antenna: the default antenna's data under the name.
        {{{"ANTENNAS", "ANTENNAS:a=b=1"},
          {"INTERMEDIATE FLAG", "INTERMEDIATE FLAG:0"},
          {"LONG FLAG", "LONG FLAG:1"},
          {"FREQUENCY STEPS", "FREQUENCY STEPS:64"}},
         [](const TProject& P)
         {
             EXPECT_EQ(Text(P.m_Antenna.m_Name), "a=b");
             EXPECT_EQ(P.m_Antenna.m_dFrequency, 500);
             // The one step count in the header also reaches depths other than the recorded one:
             // the shallow entry is expected to hold 64 although the depth read is deep. The
             // sample cases check the deep entry in the same way.
             EXPECT_EQ(P.m_Antenna.m_FreqSteps[DEPTH_SHALLOW], 64u);
             EXPECT_EQ(P.m_Settings.m_Depth, DEPTH_DEEP);
         }},
        // No depth range has these values.
        {{{"INTERMEDIATE FLAG", "INTERMEDIATE FLAG:0"},
          {"LONG FLAG", "LONG FLAG:1"},
          {"FREQUENCY STEPS", "FREQUENCY STEPS:48"}},
         [](const TProject& P) { EXPECT_EQ(P.m_Settings.m_Depth, DEPTH_MEDIUM); }},
        {{{"SAMPLES", "SAMPLES:32"}},
         [](const TProject& P) { EXPECT_EQ(P.m_Antenna.m_NSamples[DEPTH_DEEP], 32u); }},
        {{{"SAMPLES", "SAMPLES:2048"}},
         [](const TProject& P) { EXPECT_EQ(P.m_Antenna.m_NSamples[DEPTH_DEEP], 2048u); }},
        {{{"SAMPLES", "SAMPLES:511"}},
         [](const TProject& P) { EXPECT_EQ(P.m_Antenna.m_NSamples[DEPTH_DEEP], 511u); }},
        {{{"FREQUENCY STEPS", "FREQUENCY STEPS:1"}},
         [](const TProject& P) { EXPECT_EQ(P.m_Antenna.m_FreqSteps[DEPTH_DEEP], 1u); }},
        {{{"FREQUENCY STEPS", "FREQUENCY STEPS: 65535 steps"}},
         [](const TProject& P) { EXPECT_EQ(P.m_Antenna.m_FreqSteps[DEPTH_DEEP], 65535u); }},
        {{{"STACK EXPONENT", "STACK EXPONENT:9"}},
         [](const TProject& P) { EXPECT_EQ(P.m_Settings.m_szStacksPow, 9u); }},
        {{{"STACK EXPONENT", ""}},
         [](const TProject& P) { EXPECT_EQ(P.m_Settings.m_szStacksPow, 0u); }},
        // Both flags: the wheel; the time keys are not read.
        {{{"TIME FLAG", "TIME FLAG:1"}, {"TIME INTERVAL", "TIME INTERVAL:0"}},
         [](const TProject& P) { EXPECT_EQ(P.m_Settings.m_AcqMode, AM_WHEEL); }},
        {{{"DISTANCE FLAG", "DISTANCE FLAG:0"},
          {"TIME FLAG", "TIME FLAG:1"},
          {"TIME INTERVAL", "TIME INTERVAL:0.01"}},
         [](const TProject& P)
         {
             EXPECT_EQ(P.m_Settings.m_AcqMode, AM_TIME);
             // The lower limit itself is a valid interval; 0.0099 is refused in InvalidHeaders.
             EXPECT_EQ(P.m_Settings.m_dTimeInterval, 0.01);
         }},
        {{{"DISTANCE FLAG", "DISTANCE FLAG:0"},
          {"TIME FLAG", "TIME FLAG:1"},
          {"TIME INTERVAL", "TIME INTERVAL:60"}},
         [](const TProject& P) { EXPECT_EQ(P.m_Settings.m_dTimeInterval, 60); }},
        {{{"UNITS", "UNITS:Imp"},
          {"DEPTH UNITS", "DEPTH UNITS:ft"},
          {"LENGTH UNITS", "LENGTH UNITS:in"},
          {"DISTANCE INTERVAL", "DISTANCE INTERVAL:0.0254"}},
         [](const TProject& P)
         {
             // The header holds metres even for imperial projects. 0.0254 m is exactly one inch,
             // so the interval in small imperial units is 1. The velocity is converted as well:
             // 150 / 0.3048 is 492.1, held as 492.
             const TProject::TSettings& S = P.m_Settings;
             EXPECT_EQ(S.m_Units, UNITS_IMP);
             EXPECT_FALSE(S.m_bSmallDepthUnits);
             EXPECT_TRUE(S.m_bSmall2D_LengthUnits);
             EXPECT_DOUBLE_EQ(S.m_dPointIntervals[UNITS_IMP][true], 1.0);
             // 150 m/us in feet, within the material's imperial range.
             EXPECT_EQ(S.m_dVelocity, 492);
         }},
        // Without units, SI with small depth units and big lengths.
        {{{"UNITS", ""}, {"DEPTH UNITS", ""}, {"LENGTH UNITS", ""}},
         [](const TProject& P)
         {
             EXPECT_EQ(P.m_Settings.m_Units, UNITS_SI);
             EXPECT_TRUE(P.m_Settings.m_bSmallDepthUnits);
             EXPECT_FALSE(P.m_Settings.m_bSmall2D_LengthUnits);
         }},
        // The material's own record and range.
        {{{"MATERIAL", "MATERIAL:wet SAND=9"}},
         [](const TProject& P)
         {
             // Unlike the antenna, the material takes its name from the configured record and not
             // from the header's spelling. Its velocity range comes with it, so the velocity is 67
             // here and not the 150 of the dry sand recording.
             EXPECT_EQ(Text(P.m_Material.m_Name), "Wet sand");
             EXPECT_EQ(P.m_Settings.m_dVelocity, 67);
         }},
        {{{"MATERIAL", ""}},
         [](const TProject& P) { EXPECT_EQ(Text(P.m_Material.m_Name), "Dry sand"); }},
        {{{"WHEEL CALIBRATION", "WHEEL CALIBRATION:-512"}, {"COMMENT", "COMMENT:cart WHEEL"}},
         [](const TProject& P)
         {
             // The wheel's name is read from the COMMENT line, again in the header's own spelling.
             EXPECT_EQ(Text(P.m_Wheel.m_Name), "cart WHEEL");
             // A negative calibration marks a wheel that counts backwards. The sign stays in
             // m_dPulsesPerMeter, so the flag and the number have to agree.
             EXPECT_TRUE(P.m_Wheel.m_bIsReverse);
             EXPECT_EQ(P.m_Wheel.m_dPulsesPerMeter, -512);
         }},
    };
    const std::string Golden2D = Golden("2D_0001.qvh");
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.m_Lines[0].second);
        // Fresh settings for each case keep a depth, mode or unit read by an earlier case from
        // passing as the result of this one.
        m_Project.m_Settings = TProject::TSettings(g_ProjectDeviceGlobals.m_Settings, "2D_0001",
                                                   PT_2D, 0, false, 0, 0);
        std::string Header = Golden2D;
        for (const auto& Line : Case.m_Lines)
            Header = WithLine(Header, Line.first, Line.second);
        EXPECT_EQ(ErrorTextOf([&] { m_Project.ReadCommonHeaders(Parsed(Header)); }), "");
        // The read has to point the settings back at the project's own records, since the line
        // above has just filled them from the user's settings.
        ExpectOwnRecords(m_Project);
        Case.m_Check(m_Project);
    }
}

// Display values are moved onto their limits, never refused.
TEST_F(HeaderValuesTest, TheAdditionalHeader)
{
    // The common header has to be read first: it sets the antenna, depth and material that the
    // zero level, the filter settings and the velocity limits below depend on.
    ASSERT_EQ(ErrorTextOf([&] { m_Project.ReadCommonHeaders(Parsed(Golden("2D_0001.qvh"))); }), "");
    // This is a reference to the live settings, so the lambdas in the table see the values of the
    // latest read.
    const TProject::TSettings& S = m_Project.m_Settings;
    // The filters are kept by depth, so they are fetched again at each use with the depth then in
    // force.
    const auto Filters = [&] { return S.GetFiltersSettings(S.m_Depth); };
    // Limits differ in kind. DEL MEAN accepts 0 but raises 1 to 3, and THICKNESS moves 4 to 5. A
    // negative number goes to the lower end for CONTRAST, where -3 gives 0, but to the upper end
    // for THICKNESS and FIR HIGH, where -2 gives 101 and -5 gives 50.
    const struct
    {
        // The key is the text before the colon. An entry without a colon stands for a header that
        // lacks this key.
        std::string m_Line;
        // The value is fetched through a function because the table is built before the headers
        // are read. The point interval is multiplied by ten so that 12.5 can be compared as the
        // whole number 125.
        std::function<long long()> m_Value;
        // The type is wide enough for both negative values such as -45 and UINT_MAX, which a
        // X-SLICE of -1 turns into.
        long long m_llExpected;
    } Cases[] = {
        {"CONTRAST:95", [&] { return S.m_iContrastValue; }, 80},
        {"CONTRAST:95", [&] { return S.m_iEMContrastValue; }, 80},
        {"CONTRAST:-3", [&] { return S.m_iContrastValue; }, 0},
        {"DEL MEAN:1", [&] { return S.m_iDelmeanValue; }, 3},
        {"DEL MEAN:0", [&] { return S.m_iDelmeanValue; }, 0},
        {"DEL MEAN:81", [&] { return S.m_iDelmeanValue; }, 80},
        {"THICKNESS:4", [&] { return S.m_szThickness; }, 5},
        {"THICKNESS:0", [&] { return S.m_szThickness; }, 1},
        {"THICKNESS:200", [&] { return S.m_szThickness; }, 101},
        {"THICKNESS:-2", [&] { return S.m_szThickness; }, 101},
        {"FIR LOW:0", [&] { return Filters().m_szFIR_Low; }, 1},
        {"FIR HIGH:-5", [&] { return Filters().m_szFIR_High; }, 50},
        {"FIR HIGH:9", [&] { return Filters().m_szFIR_High; }, 10},
        {"TG LINEAR:5000", [&] { return Filters().m_iTG_MaxLinCoef; }, 3000},
        {"TG EXPONENT:0", [&] { return Filters().m_iTG_MaxExpCoef; }, 1},
        {"TG START:1001", [&] { return Filters().m_iTG_StartPoint; }, 1000},
        {"FIR ON:0", [&] { return Filters().m_bUseFIR; }, 0},
        {"TIME GAIN:256", [&] { return S.m_iTimeGainValue; }, 255},
        {"ZERO LEVEL:600", [&] { return S.GetZSample(S.m_pAntenna, S.m_Depth); }, 511},
        {"ZERO LEVEL:-4", [&] { return S.GetZSample(S.m_pAntenna, S.m_Depth); }, 0},
        {"ZERO LEVEL", [&] { return S.GetZSample(S.m_pAntenna, S.m_Depth); }, 0},
        {"THR LEVEL:200", [&] { return S.m_ThresholdLevel; }, 128},
        {"INT ANGLE:-50", [&] { return S.m_IntAngle; }, -45},
        {"X-SLICE:-1", [&] { return S.m_szXSlice; }, UINT_MAX},
        {"AGC WINDOW:7", [&] { return S.m_szAGC_Window; }, 7},
        {"NUM 3D DEPTH SLICES:0", [&] { return S.m_szNumDepthSlices; }, 0},
        {"SOIL: $160.6", [&] { return static_cast<long long>(S.m_dVelocity); }, 161},
        {"SOIL: $500", [&] { return static_cast<long long>(S.m_dVelocity); }, 173},
        // Without a velocity: the default material's lowest.
        {"SOIL", [&] { return static_cast<long long>(S.m_dVelocity); }, 122},
        {"NOT REAL DINT:12.5", [&] { return static_cast<long long>(S.m_dPointInterval * 10); },
         125},
    };
    // Each case starts from this full header with one line changed, so the next read sets the
    // other keys back and the settings need no reset between cases.
    const std::string Golden2D = Golden("2D_0001.add");
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.m_Line);
        // Without a colon find returns npos, and substr then yields the whole entry, which is the
        // key itself.
        const std::string Key = Case.m_Line.substr(0, Case.m_Line.find(':'));
        const std::string Line = Case.m_Line.find(':') == std::string::npos ? "" : Case.m_Line;
        EXPECT_EQ(
            ErrorTextOf([&] { m_Project.ReadAdditionalHeaders(Changed(Golden2D, Key, Line)); }),
            "");
        EXPECT_EQ(Case.m_Value(), Case.m_llExpected);
    }

    // A missing key leaves its value.
    m_Project.m_Settings.m_szAGC_Scale = 77;
    // These values differ from those read before, so they can survive the empty header only if a
    // missing key leaves its setting alone.
    m_Project.m_Settings.m_dRadius = 2.5;
    ASSERT_EQ(ErrorTextOf([&] { m_Project.ReadAdditionalHeaders(Parsed("")); }), "");
    EXPECT_EQ(S.m_szAGC_Scale, 77u);
    EXPECT_EQ(S.m_dRadius, 2.5);
    EXPECT_EQ(S.m_iContrastValue, 20);
}

TEST_F(HeaderValuesTest, TheProjectHeader)
{
    // The fixture prepares a 2D project; the grid values belong to 3D, so the settings are built
    // again with that type.
    m_Project.m_Settings =
        TProject::TSettings(g_ProjectDeviceGlobals.m_Settings, "3D_0001", PT_3D, 0, false, 0, 0);
    // Lines 20 points of 1.25 cm apart, 200 x 100 points.
    ASSERT_EQ(ErrorTextOf(
                  [&]
                  {
                      m_Project.ReadProjectHeaders(Parsed("RESOLUTION(M):0.0125\r\nX-SIZE:201\r\n"
                                                          "Y-SIZE:101\r\nPROFILE SPACING:20\r\n"));
                  }),
              "");
    // The resolution of 0.0125 m is 1.25 in small units. The spacing is 20 * 1.25 = 25, the width
    // (201 - 1) * 1.25 = 250 and the height (101 - 1) * 1.25 = 125.
    const TProject::TSettings& S = m_Project.m_Settings;
    EXPECT_DOUBLE_EQ(S.m_dPointInterval, 1.25);
    EXPECT_DOUBLE_EQ(S.m_dLineSpacings[UNITS_SI][true], 25);
    EXPECT_DOUBLE_EQ(S.m_GridSizes[UNITS_SI][true].width, 250);
    EXPECT_DOUBLE_EQ(S.m_GridSizes[UNITS_SI][true].height, 125);
    // The point counts are worked out again from the stored lengths, so they show that turning
    // points into lengths and back does not lose or add a point.
    const TProject::TGridGeometry Grid = m_Project.GetGridGeometry();
    EXPECT_EQ(Grid.m_szNQ, 201u);
    EXPECT_EQ(Grid.m_szNP, 101u);
    EXPECT_EQ(Grid.m_szProfileStep, 20u);

    // The most points the 3D views hold, each way.
    m_Project.m_Settings.m_bSmall3D_LengthUnits = false;
    // The spacing has to divide the intervals both ways, which explains the odd numbers. 4095 is
    // 195 * 21 and 504 is 24 * 21; 730 is 10 * 73 and 511 is 7 * 73. The first header reaches the
    // limit along X with 4096 points, the second the limit along Y with 512.
    const struct
    {
        const char* m_pszHeader;
        unsigned m_uNQ;
        unsigned m_uNP;
    } Largest[] = {
        {"RESOLUTION(M):0.0024\r\nX-SIZE:4096\r\nY-SIZE:505\r\nPROFILE SPACING:21\r\n", 4096, 505},
        {"RESOLUTION(M):0.001\r\nX-SIZE:731\r\nY-SIZE:512\r\nPROFILE SPACING:73\r\n", 731, 512},
    };
    for (const auto& Case : Largest)
    {
        SCOPED_TRACE(Case.m_pszHeader);
        ASSERT_EQ(ErrorTextOf([&] { m_Project.ReadProjectHeaders(Parsed(Case.m_pszHeader)); }), "");
        // With this many points a small rounding error in the division of length by interval would
        // cost a whole point, so the counts must come back exactly.
        EXPECT_EQ(m_Project.GetGridGeometry().m_szNQ, Case.m_uNQ);
        EXPECT_EQ(m_Project.GetGridGeometry().m_szNP, Case.m_uNP);
    }
}

// ---------------------------------------------------------------------------
// The EM file of a 2D project

// Each trace's record from its line of the file; what a line lacks is 0.
TEST_F(OpenTest, AnEMFileThatDoesNotFitIsRebuilt)
{
    // The argument counts traces, with four values to a trace, so Zeros(10) is the expectation for
    // a whole recording without EM data.
    const auto Zeros = [](unsigned n) { return std::vector<int16_t>(4 * n, 0); };
    const auto Joined = [](std::vector<std::vector<int16_t>> Parts)
    {
        std::vector<int16_t> All;
        for (const std::vector<int16_t>& Part : Parts)
            All.insert(All.end(), Part.begin(), Part.end());
        return All;
    };
    // The recording has ten traces throughout, and the file is replaced by one with too few lines,
    // too many, or a broken one. Open must succeed in each case and bring the file to ten records.
    const struct
    {
        const char* m_pszCase;
        std::string m_Bytes;
        // A record is placed by its line and not by the trace number in it. In "damaged" the first
        // line starts with x and gives zeros for trace 0; the second line is numbered 2 but
        // becomes trace 1, so the expected values are one trace of zeros, EMValues(2, 1), and
        // eight more of zeros.
        std::vector<int16_t> m_Values;
    } Cases[] = {
        {"cut after a record", EMRecords(0, 6), Joined({EMValues(0, 6), Zeros(4)})},
        // "6\t606\t-": the trace number and one value.
        {"cut inside a record", EMRecords(0, 6) + EMRecords(6, 1).substr(0, 7),
         Joined({EMValues(0, 6), {606, 0, 0, 0}, Zeros(3)})},
        {"longer", EMRecords(0, 12), EMValues(0, 10)},
        {"damaged", "x" + EMRecords(1, 2), Joined({Zeros(1), EMValues(2, 1), Zeros(8)})},
        {"empty", "", Zeros(10)},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pszCase);
        // The project is recorded anew in each pass because the previous Open rewrote its EM file.
        Record2D();
        WriteDisk("2D_0001.em", Case.m_Bytes);
        TProject Project;
        ASSERT_TRUE(Project.Open("2D_0001", g_ProjectDeviceGlobals.m_Settings, PT_2D))
            << Text(GetErrorText());
        EXPECT_TRUE(Project.HasEM());
        std::string Expected;
        // The rebuilt file numbers its records by trace from 0 to 9, whatever numbers the old
        // lines carried, and writes four values even where the old line was cut short.
        for (unsigned t = 0; t < 10; ++t)
            Expected += EMRecord(t, &Case.m_Values[t * 4]);
        EXPECT_EQ(DiskBytes("2D_0001.em"), Expected);
        // The rebuild goes through this temporary file, which must not be left behind once the
        // real one is in place.
        EXPECT_FALSE(OnDisk("2D_0001.em.tmp"));
        std::vector<int16_t> EM;
        // The values are loaded as well as compared on the disk, so the open project has to be
        // reading the rebuilt file and not the old one.
        Loaded(Project, 0, 10, &EM);
        EXPECT_EQ(EM, Case.m_Values);
    }
}

// A rebuild that cannot write opens the project without EM and keeps the file.
TEST_F(OpenTest, AnEMFileThatCannotBeRebuilt)
{
    Record2D();
    // Three records for ten traces do not fit, so Open has to try a rebuild.
    WriteDisk("2D_0001.em", EMRecords(0, 3));
    // A folder takes the name of the temporary file, and the file put inside keeps it from being
    // removed as an empty folder, so the rebuild cannot create its output.
    fs::create_directory(DISK + "2D_0001.em.tmp");
    WriteDisk("2D_0001.em.tmp/inside", "x");
    TProject Project;
    GetErrorText() = "";
    ASSERT_TRUE(Project.Open("2D_0001", g_ProjectDeviceGlobals.m_Settings, PT_2D));
    // Losing the EM data is not reported: Open returns true and the error text stays empty, so
    // HasEM() is the way to find out.
    EXPECT_EQ(Text(GetErrorText()), "");
    EXPECT_FALSE(Project.HasEM());
    EXPECT_EQ(DiskBytes("2D_0001.em"), EMRecords(0, 3));
    std::vector<int16_t> EM;
    EXPECT_EQ(Loaded(Project, 0, 2, &EM), Traces(0, 2, Project.GetSamplesPerTrace()));
    // LoadTraces still succeeds and leaves the EM buffer alone: two traces of four values keep the
    // 99 that Loaded put there.
    EXPECT_EQ(EM, std::vector<int16_t>(8, 99));
}

// ---------------------------------------------------------------------------
// Other failures

TEST_F(OpenTest, AFailedOpenReleasesTheProject)
{
    Record2D();
    // The headers stay intact and the sample file goes, so the failure comes after the headers
    // have been read and the project already holds values that must be given up.
    fs::remove(DISK + "2D_0001.qv3");
    TProject Project;
    EXPECT_FALSE(Project.Open("2D_0001", g_ProjectDeviceGlobals.m_Settings, PT_2D));
    EXPECT_EQ(Text(GetErrorText()), "File not found: \"/mnt/hda1/2D_0001.qv3\".");
    GetErrorText() = "";
    // The state has to be that of a project that is not open: no trace count from the header and
    // no EM file still held.
    EXPECT_EQ(Project.m_szNTraces, UINT_MAX);
    EXPECT_FALSE(Project.m_EM_File.IsOpen());
}

// A header that claims more than the memory holds is a failure like any
// other, not an exception for the screen.
TEST_F(OpenTest, AnOpenWithoutMemory)
{
    Record2D();
    // Extending with truncate gives the header a size of 2 TiB without writing that much data; the
    // added part reads as zeros. The shift is done on a long long because the result does not fit
    // in 32 bits.
    ASSERT_EQ(truncate((DISK + "2D_0001.qvh").c_str(), 1LL << 41), 0);
    // Names and sizes are compared here instead of contents, since reading this header to compare
    // it would itself need 2 TiB of memory.
    const std::map<std::string, std::string> Before = []
    {
        std::map<std::string, std::string> State;
        for (const fs::directory_entry& Entry : fs::directory_iterator(DISK))
            State[Entry.path().filename().string()] = std::to_string(Entry.file_size());
        return State;
    }();
    TProject Project;
    GetErrorText() = "";
    EXPECT_FALSE(Project.Open("2D_0001", g_ProjectDeviceGlobals.m_Settings, PT_2D));
    // The message stands alone, without the LoadHeaders() line that a refused header value adds.
    EXPECT_EQ(Text(GetErrorText()), "Not enough memory to open the project.");
    GetErrorText() = "";
    EXPECT_EQ(Project.m_szNTraces, UINT_MAX);
    std::map<std::string, std::string> After;
    for (const fs::directory_entry& Entry : fs::directory_iterator(DISK))
        After[Entry.path().filename().string()] = std::to_string(Entry.file_size());
    EXPECT_EQ(After, Before);
}

// ---------------------------------------------------------------------------
// Every kind of recording opens again

TEST_F(OpenTest, EveryRecordingOpens)
{
    // EM is a setting of the recording, so the 2D and 3D kinds are made with and without it. The
    // cross-section profile is expected to open without EM.
    const struct
    {
        const char* m_pszCase;
        TProjectType m_Type;
        bool m_bHasEM;
    } Kinds[] = {
        {"2D with EM", PT_2D, true}, {"2D", PT_2D, false}, {"cross-section", PT_ZEP, false},
        {"3D with EM", PT_3D, true}, {"3D", PT_3D, false},
    };
    for (const auto& Kind : Kinds)
    {
        SCOPED_TRACE(Kind.m_pszCase);
        const char* pszName = Kind.m_Type == PT_2D   ? "2D_0001"
                              : Kind.m_Type == PT_3D ? "3D_0001"
                                                     : "ZEP_0001";
        {
            TProject::TSettings Settings = SettingsFor(Kind.m_Type, pszName);
            SetGrid(Settings, 1.0, 0.5, 0.5, 0.25);
            Settings.m_dDistanceStep = 0.25;
            Settings.m_bHasEM = Kind.m_bHasEM;
            TProject Project;
            // The steps are taken one by one here: create the project, save its headers, make the
            // data files, save traces, and save the headers again so that they match the traces.
            ASSERT_TRUE(Project.Create(Settings));
            ASSERT_TRUE(Project.SaveHeaders("", false)) << Text(GetErrorText());
            // A cross-section gets its data files from the profile it creates, the other kinds
            // from InitDataFiles.
            if (Kind.m_Type == PT_ZEP)
                ASSERT_TRUE(Project.CreateCSProfile(true));
            else
            {
                // What InitDataFiles prints is caught and dropped so that it does not appear among
                // the test's own output.
                testing::internal::CaptureStdout();
                ASSERT_TRUE(Project.InitDataFiles());
                testing::internal::GetCapturedStdout();
            }
            // A 3D project needs a selected line before traces are saved, and the line is
            // deselected again before the final headers.
            if (Kind.m_Type == PT_3D)
                Project.SelectHorzProfile(1, 0);
            Save(Project, 0, 4);
            if (Kind.m_Type == PT_3D)
                Project.DeselectProfile();
            // The cross-section updates the headers of the profile just recorded, while the other
            // kinds save those of the project in the root folder.
            ASSERT_TRUE(Kind.m_Type == PT_ZEP ? Project.UpdateHeaders()
                                              : Project.SaveHeaders("", false))
                << Text(GetErrorText());
        }
        TProject Project;
        // A cross-section recording is opened by its profile, as a 2D project from the project's
        // folder; the other kinds open under their own name and type.
        const bool bOpened =
            Kind.m_Type == PT_ZEP
                ? Project.Open("ZEP_0001_P01", "ZEP_0001/", g_ProjectDeviceGlobals.m_Settings,
                               PT_2D)
                : Project.Open(pszName, g_ProjectDeviceGlobals.m_Settings, Kind.m_Type);
        ASSERT_TRUE(bOpened) << Text(GetErrorText());
        EXPECT_EQ(Project.HasEM(), Kind.m_bHasEM);
        EXPECT_EQ(Text(Project.m_Antenna.m_Name), "TEST");
        EXPECT_EQ(Project.GetSamplesPerTrace(), SAMPLES);
        // The line that was recorded has to be selected again before loading, this time as a whole
        // line.
        if (Kind.m_Type == PT_3D)
            Project.SelectHorzProfile(1, TProject::WHOLE_LINE);
        std::vector<int16_t> EM;
        EXPECT_EQ(Loaded(Project, 0, 4, &EM), Traces(0, 4));
        // Without EM the buffer must come back as Loaded filled it: 4 traces * 4 values = 16
        // entries of 99.
        EXPECT_EQ(EM, Kind.m_bHasEM ? EMValues(0, 4) : std::vector<int16_t>(16, 99));
        Project.Release();
        // The kinds with and without EM share a name, so the files of one have to be gone before
        // the next is recorded; an EM file left behind could make the second look as if it had EM.
        TProject::Remove(pszName);
    }
}

// The shipped configuration makes no recording unopenable.
TEST_F(OpenTest, RecordingsWithEveryShippedAntennaAndWheelOpen)
{
    const TCfg& Cfg = g_ProjectDeviceGlobals.m_Cfg;
    // Antennas and wheels are paired completely, and ExpectRecordingsOpen records each pair twice,
    // by time and by wheel. Its trace names the pair and the mode when one fails.
    for (TListConstIterator<TAntenna> A = Cfg.m_Antennas.GetFirst(); A.IsValid(); A = A.GetNext())
        for (TListConstIterator<TWheel> W = Cfg.m_Wheels.GetFirst(); W.IsValid(); W = W.GetNext())
            ExpectRecordingsOpen(*A, *W);
}

// Nor does any configuration the loader accepts: the smallest separation and
// wheel counts it takes still reach the headers as themselves.
TEST_F(OpenTest, RecordingsWithTheSmallestAcceptedValuesOpen)
{
    const TCfg& Cfg = g_ProjectDeviceGlobals.m_Cfg;
    // The antenna is a copy, so the change below does not reach the shared configuration that
    // other tests read.
    TAntenna Antenna = *Cfg.m_Antennas.GetFirst();
    // If a header wrote this value with too few digits it would read back as 0, and Open refuses a
    // separation that is not above 0 just as it refuses a wheel with 0 pulses.
    Antenna.m_dSeparation = MIN_RECORDED_MAGNITUDE;
    // Both signs are tried because a wheel that counts backwards has a negative count, and it must
    // not shrink to 0 in the header either.
    for (const double dPulsesPerMeter : {MIN_RECORDED_MAGNITUDE, -MIN_RECORDED_MAGNITUDE})
    {
        TWheel Wheel = *Cfg.m_Wheels.GetFirst();
        Wheel.m_dPulsesPerMeter = dPulsesPerMeter;
        ExpectRecordingsOpen(Antenna, Wheel);
    }
}

} // namespace
