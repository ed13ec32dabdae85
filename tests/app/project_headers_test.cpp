/*
 * Checks how a project's header records are parsed, looked up and written, and which header files
 * each type of project leaves on disk. The first tests work on records in memory. The later ones
 * create a project from settings, save or update its headers, and compare the result with golden
 * files, with single expected lines or with the state of the whole disk. The default wheel, the
 * file replacing calls and the error text are shared globals, so tests that change them restore or
 * reset them before going on.
 */
#include "app/project.h"

#include "support/global_guard.h"
#include "support/project_headers.h"
#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{

namespace fs = std::filesystem;

using Item = std::pair<std::string, std::string>;

// Copies the items to pairs in list order, so one comparison covers keys, values, duplicates and
// their order. It also expects no item to be raw: a line without a colon is read back as a plain
// key, even if it was written from a raw item.
std::vector<Item> ItemsOf(const TProject::THeaders& Headers)
{
    std::vector<Item> Items;
    for (TListConstIterator<TProject::THeaders::TItem> Iter = Headers.m_Items.GetFirst();
         Iter.IsValid(); Iter = Iter.GetNext())
    {
        EXPECT_FALSE(Iter->m_bRaw);
        Items.emplace_back(Text(Iter->m_Key), Text(Iter->m_Value));
    }
    return Items;
}

TProject::THeaders Parsed(const std::string& Bytes)
{
    TProject::THeaders Headers;
    Headers.Parse(Bytes.data(), Bytes.size());
    return Headers;
}

// ---------------------------------------------------------------------------
// Header records

TEST(HeaderRecordsTest, LinesIntoItems)
{
    // The first colon ends the key, so "a:b:c" gives "a" and "b:c", and a line without one is all
    // key. Blanks around key and value are cut, also \v and \f, but those inside stay, as in "TIME
    // INTERVAL". The last line counts without a line end too, as "B:2" shows.
    const struct
    {
        std::string m_Bytes;
        std::vector<Item> m_Items;
    } Cases[] = {
        {"SAMPLES:512\r\n", {{"SAMPLES", "512"}}},
        {"a:b:c\n", {{"a", "b:c"}}},
        {"key alone\r\n", {{"key alone", ""}}},
        {":value\n", {{"", "value"}}},
        {"OPERATOR:\r\n", {{"OPERATOR", ""}}},
        {"A:1\nB:2\n", {{"A", "1"}, {"B", "2"}}},
        {"A:1\r\nB:2\r\n", {{"A", "1"}, {"B", "2"}}},
        // An empty line of an LF file is no line; a lone CR or blanks are.
        {"A:1\n\n\nB:2", {{"A", "1"}, {"B", "2"}}},
        {"A:1\r\n\r\nB:2\r\n", {{"A", "1"}, {"", ""}, {"B", "2"}}},
        {"A:1\n \t \nB:2\n", {{"A", "1"}, {"", ""}, {"B", "2"}}},
        {" \tKEY \v: a value \f\r\n", {{"KEY", "a value"}}},
        {"SOIL: $150\r\n", {{"SOIL", "$150"}}},
        {"TIME INTERVAL: 0.100000\r\n", {{"TIME INTERVAL", "0.100000"}}},
        // Duplicates stay apart, in the file's order.
        {"K:1\r\nK:2\r\n", {{"K", "1"}, {"K", "2"}}},
        {"", {}},
        {"\n\n", {}},
    };
    // The cases have no names, so a failure prints the bytes that were parsed.
    for (const auto& Case : Cases)
        EXPECT_EQ(ItemsOf(Parsed(Case.m_Bytes)), Case.m_Items) << Case.m_Bytes;
}

TEST(HeaderRecordsTest, LenientValues)
{
    // "I" stands here twice with different numbers, so the lookup below also shows that the first
    // of two equal keys wins.
    const TProject::THeaders Headers = Parsed("I:12abc\r\n"
                                              "I:13\r\n"
                                              "WORD:abc\r\n"
                                              "NEG:-1\r\n"
                                              "BIG:99999999999\r\n"
                                              "SMALL:-99999999999\r\n"
                                              "R:1.5e2x\r\n"
                                              "N1:a=b=1\r\n"
                                              "N2:ANT\r\n"
                                              "N3:=3\r\n");
    // Reading stops at the first character that does not belong to the number, so "12abc" is 12,
    // and "1.5e2x" further down is 150.
    EXPECT_EQ(Headers.GetInt("I", "0"), 12);
    // The default stands in for a missing key only. "WORD" exists but does not start with a
    // number, so the answer is 0 and not 7.
    EXPECT_EQ(Headers.GetInt("WORD", "7"), 0);
    EXPECT_EQ(Headers.GetInt("NEG", "0"), -1);
    // Numbers beyond the range of int stop at its limits and do not wrap around.
    EXPECT_EQ(Headers.GetInt("BIG", "0"), INT_MAX);
    EXPECT_EQ(Headers.GetInt("SMALL", "0"), INT_MIN);
    // Keys must match exactly: another case or a trailing blank finds nothing, and the default 5
    // comes back.
    EXPECT_EQ(Headers.GetInt("i", "5"), 5);
    EXPECT_EQ(Headers.GetInt("I ", "5"), 5);
    EXPECT_EQ(Headers.GetReal("R", "0"), 150.0);
    // A default is text and goes through the same conversion as a stored value, which is why its
    // leading blank does no harm.
    EXPECT_EQ(Headers.GetReal("MISSING", " 2.5"), 2.5);
    // A name ends at the last '=', so "a=b=1" gives "a=b" and a name may itself contain the sign.
    // A value without one is the name as a whole, and a default is cut the same way.
    EXPECT_EQ(Text(Headers.GetName("N1", "")), "a=b");
    EXPECT_EQ(Text(Headers.GetName("N2", "")), "ANT");
    EXPECT_EQ(Text(Headers.GetName("N3", "")), "");
    EXPECT_EQ(Text(Headers.GetName("MISSING", "Dry sand=1")), "Dry sand");
}

using HeaderFileTest = TProjectHeadersTest;

TEST_F(HeaderFileTest, ItemsAsLines)
{
    TProject::THeaders Headers;
    Headers.Add("VERSION", "1");
    Headers.Add("OPERATOR", "");
    // The third argument makes the item raw: its key is written as a line of its own, without
    // colon or value, so "ignored" does not reach the disk.
    Headers.Add("ZEP_0001_P01", "ignored", true);
    Headers.Add("TIME INTERVAL", " 0.100000");
    Headers.Add("VERSION", "2");
    Headers.Save(DiskPath("a.zep"));
    // The blank before 0.100000 is written as it was given and is cut only when the file is read,
    // as the loaded items below show.
    const std::string Expected = "VERSION:1\r\nOPERATOR:\r\nZEP_0001_P01\r\n"
                                 "TIME INTERVAL: 0.100000\r\nVERSION:2\r\n";
    EXPECT_EQ(DiskBytes("a.zep"), Expected);
    // Replaced as a whole, nothing left beside it.
    Headers.m_Items.SetN(1);
    Headers.Save(DiskPath("a.zep"));
    // Comparing the entire disk, and not just the one file, would also reveal a temporary file
    // left behind by the replacement.
    EXPECT_EQ(DiskState(), (std::map<std::string, std::string>{{"a.zep", "VERSION:1\r\n"}}));

    TProject::THeaders Loaded;
    // This item must be gone after the load, which proves that Load replaces the list and does not
    // append to it.
    Loaded.Add("LEFT", "OVER");
    WriteDisk("b.zep", Expected);
    Loaded.Load(DiskPath("b.zep"));
    EXPECT_EQ(ItemsOf(Loaded), (std::vector<Item>{{"VERSION", "1"},
                                                  {"OPERATOR", ""},
                                                  {"ZEP_0001_P01", ""},
                                                  {"TIME INTERVAL", "0.100000"},
                                                  {"VERSION", "2"}}));
    EXPECT_EQ(ErrorOf([&] { Loaded.Load(DiskPath("c.zep")); }),
              "File not found: \"/mnt/hda1/c.zep\".");
}

// ---------------------------------------------------------------------------
// Header files as a recording writes them

TEST_F(HeaderFileTest, A2DRecording)
{
    // The headers are written at the start and again after the traces were saved; the golden files
    // are compared with the second writing.
    TProject Project;
    StartWithHeaders(Project, RecordingSettings(PT_2D, "2D_0001"));
    Save(Project, 0, 10);
    ASSERT_TRUE(Project.SaveHeaders("", false)) << Text(GetErrorText());
    EXPECT_EQ(DiskBytes("2D_0001.qvh"), Golden("2D_0001.qvh"));
    EXPECT_EQ(DiskBytes("2D_0001.add"), Golden("2D_0001.add"));
    // Of the recordings tested here only the 3D one has a ".qhd".
    EXPECT_FALSE(OnDisk("2D_0001.qhd"));
}

TEST_F(HeaderFileTest, ACrossSectionRecording)
{
    TProject::TSettings Settings = RecordingSettings(PT_ZEP, "ZEP_0001");
    Settings.m_AcqMode = AM_TIME;
    TProject Project;
    StartWithHeaders(Project, Settings);
    // The project's folder and its header before the first profile.
    EXPECT_EQ(DiskBytes("ZEP_0001/ZEP_0001.zep"),
              "VERSION:2\r\nNUMBER_OF_BASELINES:1\r\nBASELINE:1\r\nSTART_X:0.000\r\n"
              "START_Y:0.000\r\nSTOP_X:0.000\r\nSTOP_Y:0.000\r\nNUMBER_OF_PROFILES:0\r\n");
    // Nothing saves the headers explicitly after this. Recording the profiles must by itself bring
    // the project's ".zep" up to date and write the header of each profile.
    RecordCSProfile(Project, 5);
    RecordCSProfile(Project, 3);
    EXPECT_EQ(DiskBytes("ZEP_0001/ZEP_0001_P01.qvh"), Golden("ZEP_0001_P01.qvh"));
    EXPECT_EQ(DiskBytes("ZEP_0001/ZEP_0001.zep"), Golden("ZEP_0001.zep"));
    // A profile gets no additional header while it is recorded.
    EXPECT_FALSE(OnDisk("ZEP_0001/ZEP_0001_P01.add"));
    // The headers of a cross-section lie in the project's folder, so none may appear beside it
    // under the project's name.
    EXPECT_FALSE(OnDisk("ZEP_0001.qvh"));
}

TEST_F(HeaderFileTest, A3DRecording)
{
    // No trace is saved before the comparison: all three headers must be complete as soon as the
    // recording starts.
    TProject Project;
    StartWithHeaders(Project, RecordingSettings(PT_3D, "3D_0001"));
    EXPECT_EQ(DiskBytes("3D_0001.qvh"), Golden("3D_0001.qvh"));
    EXPECT_EQ(DiskBytes("3D_0001.add"), Golden("3D_0001.add"));
    EXPECT_EQ(DiskBytes("3D_0001.qhd"), Golden("3D_0001.qhd"));
}

// The values whose forms and sources the golden recordings do not reach.
TEST_F(HeaderFileTest, ValueForms)
{
    // Each case changes one thing in otherwise equal settings and names the one line it must
    // alter. The set-up functions are lambdas without captures, since only those convert to a
    // plain function pointer; what they need comes in as arguments or from globals.
    const struct
    {
        const char* m_pszCase;
        TProjectType m_Type;
        void (*m_pSetUp)(TProject::TSettings& Settings, TAntenna& Antenna);
        const char* m_pszFile;
        const char* m_pszLine;
    } Cases[] = {
        {"no calibration", PT_2D, [](TProject::TSettings& S, TAntenna&) { S.m_dSysCal = 0; },
         ".qvh", "FREQUENCY:   0.000000"},
        {"333 pulses a metre", PT_2D,
         [](TProject::TSettings& S, TAntenna&)
         {
             // The interval is rounded to whole wheel pulses: 0.01 m at 333 pulses a metre is 3.33
             // pulses, so 3 are taken, and 3 / 333 gives 0.0090090090.
             S.m_dPointIntervals[UNITS_SI][false] = 0.01;
             g_ProjectDeviceGlobals.m_Cfg.m_pDefaultWheel->m_dPulsesPerMeter = 333;
         },
         ".qvh", "DISTANCE INTERVAL:0.0090090090"},
        {"1000 pulses a metre", PT_2D,
         [](TProject::TSettings& S, TAntenna&)
         {
             // The sign of the pulses tells only the direction and must not reach the interval:
             // 0.01 m is 10 of 1000 pulses, so exactly 0.01 is written.
             S.m_dPointIntervals[UNITS_SI][false] = 0.01;
             g_ProjectDeviceGlobals.m_Cfg.m_pDefaultWheel->m_dPulsesPerMeter = -1000;
         },
         ".qvh", "DISTANCE INTERVAL:0.0100000000"},
        {"less than a pulse", PT_2D,
         [](TProject::TSettings& S, TAntenna&)
         {
             // 0.0004 m would be 0.4 pulses, which rounds to none. At least one pulse is taken, so
             // the interval becomes 1 / 1000 m.
             S.m_dPointIntervals[UNITS_SI][false] = 0.0004;
             g_ProjectDeviceGlobals.m_Cfg.m_pDefaultWheel->m_dPulsesPerMeter = 1000;
         },
         ".qvh", "DISTANCE INTERVAL:0.0010000000"},
        {"a reversed wheel", PT_2D,
         [](TProject::TSettings&, TAntenna&)
         { g_ProjectDeviceGlobals.m_Cfg.m_pDefaultWheel->m_dPulsesPerMeter = -512; },
         ".qvh", "POSITIVE DIRECTION:-1"},
        {"its calibration unsigned", PT_2D,
         [](TProject::TSettings&, TAntenna&)
         { g_ProjectDeviceGlobals.m_Cfg.m_pDefaultWheel->m_dPulsesPerMeter = -512; },
         ".qvh", "WHEEL CALIBRATION:512.000000"},
        {"a wheel without pulses", PT_2D,
         [](TProject::TSettings&, TAntenna&)
         { g_ProjectDeviceGlobals.m_Cfg.m_pDefaultWheel->m_dPulsesPerMeter = 1e-9; },
         ".qvh", "POSITIVE DIRECTION:0"},
        {"a velocity of 100", PT_2D, [](TProject::TSettings& S, TAntenna&) { S.m_dVelocity = 100; },
         ".add", "SOIL: $100"},
        {"328 feet a microsecond", PT_2D,
         [](TProject::TSettings& S, TAntenna&)
         {
             // The soil velocity is written in metric units whatever the settings use: 328 feet
             // are 99.97 m, written as 100.
             S.m_Units = UNITS_IMP;
             S.m_dVelocity = 328;
         },
         ".add", "SOIL: $100"},
        {"an antenna not listed", PT_2D,
         [](TProject::TSettings& S, TAntenna& Antenna) { S.m_pAntenna = &Antenna; }, ".qvh",
         "ANTENNAS:TEST=-1"},
        {"a wheel listed second", PT_2D,
         [](TProject::TSettings& S, TAntenna&)
         { S.m_pWheel = &*g_ProjectDeviceGlobals.m_Cfg.m_Wheels.GetIndexed(1); },
         ".qvh", "COMMENT:Cart wheel=1"},
        {"a material by its exact name", PT_2D,
         [](TProject::TSettings& S, TAntenna&)
         {
             // The settings keep only a pointer to the material, so the record must outlive this
             // function, hence static. Its address is not that of a listed material, so the index
             // 3 can only have been found by name.
             static TMaterial Own;
             Own = *S.m_pMaterial;
             Own.m_Name = "Clay";
             S.m_pMaterial = &Own;
         },
         ".qvh", "MATERIAL:Clay=3"},
        {"a material not listed", PT_2D,
         [](TProject::TSettings& S, TAntenna&)
         {
             // The same copy with a small first letter finds no entry and gets the index -1: names
             // are compared with regard to case.
             static TMaterial Own;
             Own = *S.m_pMaterial;
             Own.m_Name = "clay";
             S.m_pMaterial = &Own;
         },
         ".qvh", "MATERIAL:clay=-1"},
        {"512 stacks", PT_2D, [](TProject::TSettings& S, TAntenna&) { S.m_szStacksPow = 9; },
         ".qvh", "STACKS:512"},
        {"a deep range", PT_2D, [](TProject::TSettings& S, TAntenna&) { S.m_Depth = DEPTH_DEEP; },
         ".qvh", "LONG FLAG:1"},
        {"small 2D lengths", PT_2D,
         [](TProject::TSettings& S, TAntenna&) { S.m_bSmall2D_LengthUnits = true; }, ".qvh",
         "LENGTH UNITS:cm"},
        {"imperial depths", PT_2D,
         [](TProject::TSettings& S, TAntenna&)
         {
             S.m_Units = UNITS_IMP;
             S.m_bSmallDepthUnits = false;
         },
         ".qvh", "DEPTH UNITS:ft"},
        {"a grid of 10 m with points every 0.05", PT_3D,
         [](TProject::TSettings& S, TAntenna&) { SetGrid(S, 10, 10, 0.5, 0.05); }, ".qhd",
         "X-SIZE:201"},
        {"the 3D interval unconverted", PT_3D,
         [](TProject::TSettings& S, TAntenna&) { S.m_dPointInterval = 12.5; }, ".add",
         "NOT REAL DINT:12.500000"},
        {"a 3D step in metres", PT_3D,
         [](TProject::TSettings& S, TAntenna&)
         {
             // The points lie 0.05 apart while the step is 0.02. The line expected below shows
             // that the interval comes from the step and not from the grid.
             SetGrid(S, 5, 5, 0.25, 0.05);
             S.m_dDistanceStep = 0.02;
         },
         ".qvh", "DISTANCE INTERVAL:0.0200000000"},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pszCase);
        // Some cases change the default wheel, which all settings share, so its value is taken
        // before the set-up and put back at the end of the round.
        const double dPulsesPerMeter =
            g_ProjectDeviceGlobals.m_Cfg.m_pDefaultWheel->m_dPulsesPerMeter;
        TProject::TSettings Settings = RecordingSettings(Case.m_Type, "P_0001");
        Case.m_pSetUp(Settings, m_Antenna);
        TProject Project;
        ASSERT_TRUE(Project.Create(Settings)) << Text(GetErrorText());
        ASSERT_TRUE(Project.SaveHeaders("", false)) << Text(GetErrorText());
        // The text before the colon is the key that finds the line; the line is then compared as a
        // whole, with its padding and number of decimals.
        EXPECT_EQ(
            LineOf(std::string("P_0001") + Case.m_pszFile,
                   std::string(Case.m_pszLine).substr(0, std::string(Case.m_pszLine).find(':'))),
            Case.m_pszLine);
        // The records the settings point into stay where they are.
        g_ProjectDeviceGlobals.m_Cfg.m_pDefaultWheel->m_dPulsesPerMeter = dPulsesPerMeter;
    }
}

// A released project has no trace count.
TEST_F(HeaderFileTest, AReleasedProjectWritesItsCountAsMinusOne)
{
    TProject Project;
    StartWithHeaders(Project, RecordingSettings(PT_2D, "2D_0001"));
    Project.Release();
    // Written under a name of its own, so the header made at the start cannot be mistaken for the
    // result.
    Project.SaveCommonHeaders(DiskPath("released.qvh"));
    EXPECT_EQ(LineOf("released.qvh", "LAST TRACE"), "LAST TRACE:-1");
}

TEST_F(HeaderFileTest, ACrossSectionHeaderFollowsTheDirection)
{
    TProject::TSettings Settings = RecordingSettings(PT_ZEP, "ZEP_0001");
    // The second profile lies one spacing from the base, so this 0.5 is the distance both checks
    // of the updated file look for.
    Settings.m_dLineSpacings[UNITS_SI][false] = 0.5;
    TProject Project;
    StartWithHeaders(Project, Settings);
    RecordCSProfile(Project, 1);
    RecordCSProfile(Project, 1);
    // The direction changes after both profiles were recorded, so UpdateHeaders has to compute
    // their places anew. Only STOP_X turns negative; the distance to the base stays positive.
    Project.m_Settings.m_CS_Direction = -1;
    ASSERT_TRUE(Project.UpdateHeaders());
    const std::string Zep = DiskBytes("ZEP_0001/ZEP_0001.zep");
    EXPECT_NE(Zep.find("STOP_X:-0.500\r\n"), std::string::npos) << Zep;
    EXPECT_NE(Zep.find("ZEP_0001_P02\r\nX_LENGTH:0\r\nX_ANGLE:90\r\nX_DIST2BASE:0.5000\r\n"),
              std::string::npos)
        << Zep;
    // The computed angle is also stored in the profile, not just written to the file.
    EXPECT_EQ(Project.m_Settings.m_CS_Profiles[1].m_Angle, 90);

    // Written as they are held, without recomputing.
    Project.m_Settings.m_CS_Profiles[1].m_fDistToBase = 0.75f;
    Project.m_Settings.m_CS_Profiles[1].m_Angle = 7;
    // With false the profile values are written as they stand: 7 and 0.7500 appear unchanged.
    // STOP_X does not follow the 0.75 and is still one spacing long, but positive, although the
    // direction is still -1.
    Project.SaveZEHeaders(false);
    const std::string Kept = DiskBytes("ZEP_0001/ZEP_0001.zep");
    EXPECT_NE(Kept.find("STOP_X:0.500\r\n"), std::string::npos) << Kept;
    EXPECT_NE(Kept.find("X_ANGLE:7\r\nX_DIST2BASE:0.7500\r\n"), std::string::npos) << Kept;
}

// Display values of an open project are saved alone: a cross-section
// project has none, a 3D project writes its ".add" twice.
TEST_F(HeaderFileTest, SavingTheAdditionalHeaderAlone)
{
    // Static, so that the lambda below can count without a capture, which a plain function pointer
    // does not allow.
    static unsigned s_uRenames;
    const TGlobalGuard<TReplaceFileCalls> Guard(g_ReplaceFileCalls);
    // Counts each replacement and then does the real rename, so the files still come into being.
    // The count shows a file written twice, which the final state of the disk cannot.
    g_ReplaceFileCalls.m_pRename = [](const char* pszFrom, const char* pszTo)
    {
        ++s_uRenames;
        return rename(pszFrom, pszTo);
    };
    const struct
    {
        TProjectType m_Type;
        const char* m_pszName;
        const char* m_pszFolder;
        unsigned m_uRenames;
        std::map<std::string, std::string> m_Files;
    } Cases[] = {
        {PT_ZEP, "ZEP_0001", "", 0, {}},
        {PT_3D, "3D_0001", "", 2, {{"3D_0001.add", Golden("3D_0001.add")}}},
        {PT_2D, "2D_0001", "", 1, {{"2D_0001.add", Golden("2D_0001.add")}}},
        {PT_2D, "2D_0001", "F/", 1, {{"F/", ""}, {"F/2D_0001.add", Golden("2D_0001.add")}}},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pszName + std::string(Case.m_pszFolder));
        TProject Project;
        ASSERT_TRUE(Project.Create(RecordingSettings(Case.m_Type, Case.m_pszName)));
        if (*Case.m_pszFolder)
        {
            ASSERT_TRUE(CreateFolder(DiskPath(Case.m_pszFolder), false));
        }
        // Reset only now, so that replacements made by creating the project do not count.
        s_uRenames = 0;
        EXPECT_TRUE(Project.SaveHeaders(Case.m_pszFolder, true));
        EXPECT_EQ(s_uRenames, Case.m_uRenames);
        EXPECT_EQ(DiskState(), Case.m_Files);
        // Only a cross-section project has headers to update.
        if (Case.m_Type != PT_ZEP)
        {
            EXPECT_TRUE(Project.UpdateHeaders());
            // The count must not have moved: for these types the update succeeds without writing a
            // file.
            EXPECT_EQ(s_uRenames, Case.m_uRenames);
        }
        // The next case may use the same name, and DiskState compares everything on the disk, so
        // each round has to clear both the project and the folder. Removing a folder that does not
        // exist is no error.
        TProject::Remove(Case.m_pszName);
        fs::remove_all(DISK + "F");
    }
}

// A header is replaced as a whole or not at all; the next file is not
// written after a failed one.
TEST_F(HeaderFileTest, AFailedHeaderLeavesTheFormerOne)
{
    TProject Project;
    StartWithHeaders(Project, RecordingSettings(PT_2D, "2D_0001"));
    // Two snapshots: this one has the header from the start, the next one also the three traces
    // saved since. A failed save must leave exactly the second.
    const std::map<std::string, std::string> Before = DiskState();
    Save(Project, 0, 3);
    const std::map<std::string, std::string> Recorded = DiskState();
    const TReplaceFileCalls Saved = g_ReplaceFileCalls;
    g_ReplaceFileCalls.m_pRename = [](const char*, const char*)
    {
        // EIO is 5 on Linux, the code the message below shows as 0x00000005.
        errno = EIO;
        return -1;
    };
    GetErrorText() = "";
    EXPECT_FALSE(Project.SaveHeaders("", false));
    // The real calls come back before anything else is checked, so nothing after this meets the
    // failing rename.
    g_ReplaceFileCalls = Saved;
    EXPECT_EQ(Text(GetErrorText()),
              "Error replacing file \"/mnt/hda1/2D_0001.qvh\" (error code: 0x00000005 - ).");
    GetErrorText() = "";
    // The equal state covers three things at once: the former header is still there, the ".add"
    // was not touched, and no temporary file remains.
    EXPECT_EQ(DiskState(), Recorded);
    EXPECT_EQ(DiskBytes("2D_0001.qvh"), Before.at("2D_0001.qvh"));

    // The cross-section project's folder is made by its headers; a file in
    // its place fails them.
    TProject CS;
    // Creating the project does not make its folder yet, so there is still time to put a file in
    // its place.
    ASSERT_TRUE(CS.Create(RecordingSettings(PT_ZEP, "ZEP_0001")));
    WriteDisk("ZEP_0001", "x");
    EXPECT_FALSE(CS.SaveHeaders("", false));
    EXPECT_EQ(Text(GetErrorText()), "Error creating folder \"/mnt/hda1/ZEP_0001/\".");
    GetErrorText() = "";
    // The update needs the same folder and fails for the same reason, so neither way of writing
    // the headers gets past the file.
    EXPECT_FALSE(CS.UpdateHeaders());
    GetErrorText() = "";
}

} // namespace
