/*
 * Exercises TProject on a project disk, with the device globals and an SDL screen: creating and
 * releasing projects, naming and removing their files, and building their palettes. The life-cycle
 * tests pass a settings object to Create, then compare the project's fields and the entries on
 * disk, which MakeEntries sets up and DiskEntries lists. The palette tests compare pixels in the
 * current screen's format, so a screen must be running before LoadPalette. The disk,
 * g_ProjectDeviceGlobals and the error text outlive a single case of a table, so some loops reset
 * them before the next case.
 */
#include "app/project.h"

#include "YRB_SDL/sdl_device_globals.h"

#include "support/project_fixture.h"
#include "support/ytl_text.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Paths are formed by plain concatenation with a name, so the string has to end in a slash.
const std::string& DISK = TProjectTest::DISK;
// The factory configuration's third colour map runs from dark blue to dark red.
const int BLUE_WHITE_RED = 2;

// Every entry of the project disk, folders slashed, with the entries of its
// folders.
std::set<std::string> DiskEntries()
{
    std::set<std::string> Entries;
    // Links are not followed by the iterator's default options, and a link to a folder gets no
    // slash, so the set tells real folders from links. Being a set, it compares equal whatever
    // order the file system returns the entries in.
    for (const fs::directory_entry& Entry : fs::recursive_directory_iterator(DISK))
        Entries.insert(fs::relative(Entry.path(), DISK).string() +
                       (Entry.is_directory() && !Entry.is_symlink() ? "/" : ""));
    return Entries;
}

// Names ending in "/" become folders, the others small files.
void MakeEntries(const std::vector<std::string>& Names)
{
    for (const std::string& Name : Names)
    {
        // An ofstream creates no folders and fails silently, so a folder has to come before its
        // files in the list, as "2D_0003/" before "2D_0003/2D_0003_P01.qv3". Names must not be
        // empty, because back() needs a last character.
        if (Name.back() == '/')
            fs::create_directories(DISK + Name);
        else
            std::ofstream(DISK + Name) << "x";
    }
}

using ProjectTest = TProjectTest;

// ---------------------------------------------------------------------------
// Life cycle

TEST_F(ProjectTest, CreateAndReleaseEachKind)
{
    unsigned uMilliseconds;
    TDateTime Today;
    const YString Date = Today.GetCurrentLocal(uMilliseconds).GetDate('-');
    for (TProjectType Type : {PT_2D, PT_3D, PT_ZEP})
    {
        SCOPED_TRACE(Type);
        TProject Project;
        // UINT_MAX traces marks an object that holds no project; Create turns it into 0 and
        // Release turns it back.
        EXPECT_EQ(Project.m_szNTraces, UINT_MAX);
        TProject::TSettings Settings = SettingsOf(Type, "P_0001");
        // A marker set before Create has to arrive in the project's own settings, which the count
        // of 1 below confirms.
        Settings.m_Markers.Add(1) = 7;
        ASSERT_TRUE(Project.Create(Settings)) << Text(GetErrorText());
        EXPECT_EQ(Project.m_szNTraces, 0u);
        EXPECT_EQ(Text(Project.m_Date), Text(Date));
        EXPECT_EQ(Text(Project.m_Settings.m_Name), "P_0001");
        EXPECT_EQ(Project.m_Settings.m_ProjectType, Type);
        EXPECT_EQ(Project.m_Settings.m_dSysCal, 1.5);
        EXPECT_TRUE(Project.HasEM());
        EXPECT_EQ(Project.m_Settings.m_Markers.GetN(), 1u);
        const bool b3D = Type == PT_3D;
        // Only a 3D project has the four offset maps; for the other kinds the pointers stay null,
        // so code that uses them has to check the type first.
        for (const auto* pMap : {&Project.m_pVertOffsets, &Project.m_pHorzOffsets,
                                 &Project.m_pVertEM_Offsets, &Project.m_pHorzEM_Offsets})
            EXPECT_EQ(pMap->Get() != nullptr, b3D);
        // Nothing is opened or written before the recording starts.
        EXPECT_TRUE(DiskEntries().empty());
        // No data file is open at this point, so the call has nothing to flush and must simply
        // return.
        Project.SyncDataFile();

        Project.Release();
        EXPECT_EQ(Project.m_szNTraces, UINT_MAX);
        // Release leaves all four pointers null for every kind, including the 3D project that had
        // allocated them.
        for (const auto* pMap : {&Project.m_pVertOffsets, &Project.m_pHorzOffsets,
                                 &Project.m_pVertEM_Offsets, &Project.m_pHorzEM_Offsets})
            EXPECT_EQ(pMap->Get(), nullptr);
    }
}

// Create itself sets the cross-section fields: version 1 for wheel acquisition, 2 for time, then
// direction 1, profile index 0 and an empty profile list. The settings passed in differ only in
// the acquisition mode.
TEST_F(ProjectTest, CrossSectionVersionFollowsTheAcquisitionMode)
{
    for (TAcqMode Mode : {AM_WHEEL, AM_TIME})
    {
        TProject::TSettings Settings = SettingsOf(PT_ZEP, "ZEP_0001");
        Settings.m_AcqMode = Mode;
        TProject Project;
        ASSERT_TRUE(Project.Create(Settings));
        EXPECT_EQ(Project.m_Settings.m_CS_Version, Mode == AM_WHEEL ? 1u : 2u);
        EXPECT_EQ(Project.m_Settings.m_CS_Direction, 1);
        EXPECT_EQ(Project.m_Settings.m_szCS_ProfileIndex, 0u);
        EXPECT_EQ(Project.m_Settings.m_CS_Profiles.GetN(), 0u);
    }
}

// The settings constructor limits the background window for 3D only: 0 stays 0, other values are
// brought into 3 to 80, so 1 becomes 3 and 81 becomes 80. The 2D and ZEP rows show that the same
// values pass through unchanged there.
TEST_F(ProjectTest, ProjectSettingsKeepA3DBackgroundWindowWithinItsRange)
{
    const struct
    {
        TProjectType m_Type;
        int m_iDelmean;
        int m_iExpected;
    } Cases[] = {{PT_3D, 0, 0},   {PT_3D, 1, 3}, {PT_3D, 50, 50},
                 {PT_3D, 81, 80}, {PT_2D, 1, 1}, {PT_ZEP, 81, 81}};
    for (const auto& Case : Cases)
    {
        ::TSettings User = g_ProjectDeviceGlobals.m_Settings;
        // User is a copy, so the live settings in the globals keep their value for the tests that
        // follow.
        User.m_iDelmeanValue = Case.m_iDelmean;
        const TProject::TSettings Settings(User, "P", Case.m_Type, 0, false, 0, 0);
        EXPECT_EQ(Settings.m_iDelmeanValue, Case.m_iExpected)
            << Case.m_Type << " " << Case.m_iDelmean;
    }
}

// NV lines of NP points parallel to Y, NH lines of NQ points parallel to X,
// S point intervals between lines; the slices start in the middle.
TEST_F(ProjectTest, GridOfA3DProject)
{
    TProject::TSettings Settings = SettingsOf(PT_3D, "3D_0001");
    SetGrid(Settings, 1.0, 0.5, 0.5, 0.25);
    TProject Project;
    ASSERT_TRUE(Project.Create(Settings)) << Text(GetErrorText());
    const TProject::TGridGeometry Grid = Project.GetGridGeometry();
    EXPECT_EQ(Grid.m_szNV, 3u);
    EXPECT_EQ(Grid.m_szNP, 3u);
    EXPECT_EQ(Grid.m_szNH, 2u);
    EXPECT_EQ(Grid.m_szNQ, 5u);
    EXPECT_EQ(Grid.m_szProfileStep, 2u);
    // Slice positions count from 0 in points: 2 is the middle of the 5 points along X, 1 the
    // middle of the 3 along Y.
    EXPECT_EQ(Project.m_Settings.m_szXSlice, 2u);
    EXPECT_EQ(Project.m_Settings.m_szYSlice, 1u);
    // Fresh maps hold no record yet.
    EXPECT_EQ(std::count(Project.m_pVertOffsets.Get(), Project.m_pVertOffsets.Get() + 9, UINT_MAX),
              9);
    // A map holds one entry for each point of each line, so the vertical maps have 3 * 3 = 9
    // entries and the horizontal ones 2 * 5 = 10. UINT_MAX marks a point without a record.
    EXPECT_EQ(
        std::count(Project.m_pHorzEM_Offsets.Get(), Project.m_pHorzEM_Offsets.Get() + 10, UINT_MAX),
        10);
}

// A grid whose lines fall between the points it records has no lattice.
TEST_F(ProjectTest, GridWithoutALatticeIsNotCreated)
{
    // The first two rows fail on a zero spacing or interval before any division. In the third,
    // 0.05/1.0 leaves less than one whole point interval between lines, so the profile step
    // becomes 0.
    const struct
    {
        double m_dLineSpacing;
        double m_dPointInterval;
        const char* m_pszError;
    } Cases[] = {
        {0.5, 0, "Verification failed: \"dLineSpacing > 0 && dPointInterval > 0\"."},
        {0, 0.25, "Verification failed: \"dLineSpacing > 0 && dPointInterval > 0\"."},
        {0.05, 1.0, "Verification failed: \"Grid.m_szProfileStep > 0\"."},
    };
    for (const auto& Case : Cases)
    {
        TProject::TSettings Settings = SettingsOf(PT_3D, "3D_0001");
        SetGrid(Settings, 1.0, 1.0, Case.m_dLineSpacing, Case.m_dPointInterval);
        TProject Project;
        EXPECT_FALSE(Project.Create(Settings));
        EXPECT_EQ(Text(GetErrorText()), Case.m_pszError);
        // The error text is shared, and the first two rows expect the same message. Without
        // clearing it, the second row could pass on the text left by the first.
        GetErrorText() = "";
        // A failed Create leaves the object as if it had never been called: no trace count and no
        // maps.
        EXPECT_EQ(Project.m_szNTraces, UINT_MAX);
        EXPECT_EQ(Project.m_pVertOffsets.Get(), nullptr);
    }
}

TEST_F(ProjectTest, CreateRemovesTheFilesOfAFormerProjectOfTheSameName)
{
    std::vector<std::string> Former = {"2D_0003/", "2D_0003/2D_0003_P01.qv3"};
    for (const char* pszExtension :
         {".qvh", ".add", ".mrk", ".cor", ".qhd", ".qv3", ".em", ".em.tmp", "_1.qv6", "_1.emm",
          "_2.qv6", "_2.emm", "_1.precalc", "_2.precalc", "_3.qv6", "_3.emm", "_4.qv6", "_4.emm"})
        Former.push_back(std::string("2D_0003") + pszExtension);
    // What a replacement of a header or a 3D cache cut off by a power cut
    // leaves.
    for (const char* pszTemporary : {".2D_0003_qvh~", ".2D_0003_add~", ".2D_0003_qhd~",
                                     ".2D_0003_1_precalc~", ".2D_0003_2_precalc~"})
        Former.push_back(pszTemporary);
    // Near misses that must survive: another number, a longer number that begins with the same
    // digits, an extension that is not a project file's, a folder whose name only starts with the
    // project's, and another project's temporary.
    const std::vector<std::string> Others = {"2D_0004.qv3", "2D_00031.qv3", "2D_0003.png",
                                             "2D_0003_S001/", ".2D_0004_qvh~"};
    MakeEntries(Former);
    MakeEntries(Others);
    TProject Project;
    ASSERT_TRUE(Project.Create(SettingsOf(PT_2D, "2D_0003")));
    // Equality covers both directions: every former file is gone, and Create has added nothing of
    // its own.
    EXPECT_EQ(DiskEntries(), std::set<std::string>(Others.begin(), Others.end()));
}

TEST_F(ProjectTest, RemoveDeletesNothingOutsideTheProjectsFiles)
{
    // The entries are chosen to match what a bad name would produce. An empty name plus an
    // extension gives ".qvh", "x/" gives "x/.qvh", and "2D_0001/.." leads back to the disk's own
    // folder.
    MakeEntries({".qvh", ".qv3", "2D_0001.qv3", "2D_0001/", "2D_0001/a.qv3", "x/", "x/.qvh"});
    const std::set<std::string> Before = DiskEntries();
    for (const char* pszName : {"", "/", "..", "../hda1", "x/", "x/.", "2D_0001/..", "..2D_0001"})
    {
        SCOPED_TRACE(pszName);
        TProject::Remove(pszName);
        EXPECT_EQ(DiskEntries(), Before);
    }
    // A plain name still works after the refused ones, and takes both the 2D_0001.qv3 file and the
    // 2D_0001 folder with its contents.
    TProject::Remove("2D_0001");
    EXPECT_EQ(DiskEntries(), (std::set<std::string>{".qvh", ".qv3", "x/", "x/.qvh"}));
}

// A name may lead through a link that a stick brought along; the link goes,
// the folder it leads to stays.
TEST_F(ProjectTest, RemoveOfALinkedProjectFolderRemovesTheLink)
{
    WriteBytes("keep.qv3", "keep");
    fs::create_symlink(std::string(Folder()), DISK + "ZEP_0001");
    TProject::Remove("ZEP_0001");
    // symlink_status looks at the link itself. A plain exists() would follow it and also report
    // false for a link left dangling after its target was deleted.
    EXPECT_FALSE(fs::exists(fs::symlink_status(DISK + "ZEP_0001")));
    EXPECT_EQ(ReadBytes("keep.qv3"), "keep");
}

// The next number is the highest one that counts for the type, plus one, so gaps are not filled.
// What counts differs: a .qvh header for 2D, a .qhd header for 3D, and folders or profile files
// for ZEP. Numbers are padded to four digits but may grow beyond them, as 9999 to 10000 shows.
TEST_F(ProjectTest, UniqueNamesFollowTheHighestNumberEverUsed)
{
    const struct
    {
        std::vector<std::string> m_Entries;
        TProjectType m_Type;
        const char* m_pszExpected;
    } Cases[] = {
        {{}, PT_2D, "2D_0001"},
        {{}, PT_3D, "3D_0001"},
        {{}, PT_ZEP, "ZEP_0001"},
        // The header counts; 2D_0003 lost its header.
        {{"2D_0002.qvh", "2D_0007.qvh", "2D_0003.qv3", "2D_0009.qv3"}, PT_2D, "2D_0008"},
        // A header's temporary is no header.
        {{"2D_0002.qvh", ".2D_0005_qvh~", ".3D_0006_qhd~"}, PT_2D, "2D_0003"},
        {{".3D_0006_qhd~"}, PT_3D, "3D_0001"},
        {{"3D_0004.qhd", "3D_0009.qvh", "2D_0011.qvh"}, PT_3D, "3D_0005"},
        // Folders and stray profile files alike.
        {{"ZEP_0002/", "ZEP_0005_P01.qv3", "2D_0011.qvh"}, PT_ZEP, "ZEP_0006"},
        {{"2D_9999.qvh"}, PT_2D, "2D_10000"},
    };
    for (const auto& Case : Cases)
    {
        // Each row needs an empty disk. The 2D_0007.qvh of one row would otherwise turn the next
        // row's expected 2D_0003 into 2D_0008.
        for (const fs::directory_entry& Entry : fs::directory_iterator(DISK))
            fs::remove_all(Entry.path());
        MakeEntries(Case.m_Entries);
        EXPECT_EQ(Text(TProject::GetUnequeProjectName(Case.m_Type)), Case.m_pszExpected);
    }
}

// ---------------------------------------------------------------------------
// File names

TEST_F(ProjectTest, FileNames)
{
    const YString Name = "2D_0001";
    const struct
    {
        YString m_Got;
        const char* m_pszExpected;
    } Static[] = {
        {TProject::Get2D_TraceFileName(Name), "/mnt/hda1/2D_0001.qv3"},
        {TProject::Get2D_EM_FileName(Name), "/mnt/hda1/2D_0001.em"},
        {TProject::GetTemp2D_EM_FileName(Name), "/mnt/hda1/2D_0001.em.tmp"},
        {TProject::Get2D_MarkerFileName(Name), "/mnt/hda1/2D_0001.mrk"},
        {TProject::Get2D_GPSFileName(Name), "/mnt/hda1/2D_0001.cor"},
        {TProject::GetCommonHeadersFileName(Name), "/mnt/hda1/2D_0001.qvh"},
        {TProject::GetAdditionalHeadersFileName(Name), "/mnt/hda1/2D_0001.add"},
        {TProject::GetVertTraceFileName(Name), "/mnt/hda1/2D_0001_1.qv6"},
        {TProject::GetVertEM_FileName(Name), "/mnt/hda1/2D_0001_1.emm"},
    };
    for (const auto& Case : Static)
        EXPECT_EQ(Text(Case.m_Got), Case.m_pszExpected);

    // No Create is needed here, since the names come from the settings alone. The profile index is
    // printed as it stands with at least two digits, so 1 gives P01 and 100 gives P100.
    TProject Project;
    Project.m_Settings.m_Name = "ZEP_0003";
    Project.m_Settings.m_ProjectType = PT_ZEP;
    Project.m_Settings.m_szCS_ProfileIndex = 1;
    EXPECT_EQ(Text(Project.GetCSProfileName()), "ZEP_0003_P01");
    EXPECT_EQ(Text(Project.GetCommonHeadersFileName()), "/mnt/hda1/ZEP_0003/ZEP_0003_P01.qvh");
    EXPECT_EQ(Text(Project.GetAdditionalHeadersFileName()), "/mnt/hda1/ZEP_0003/ZEP_0003_P01.add");
    EXPECT_EQ(Text(Project.GetCS_MarkerFileName()), "/mnt/hda1/ZEP_0003/ZEP_0003_P01.mrk");
    Project.m_Settings.m_szCS_ProfileIndex = 100;
    EXPECT_EQ(Text(Project.GetCSProfileFileName(".qv3")), "/mnt/hda1/ZEP_0003/ZEP_0003_P100.qv3");

    // A cross-section profile shown as a 2D profile from its project's folder.
    Project.m_Settings.m_ProjectType = PT_2D;
    Project.m_Settings.m_Name = "ZEP_0003_P02";
    // The folder is put in front of the name as is, so it has to carry its own trailing slash.
    Project.m_Settings.m_Folder = "ZEP_0003/";
    EXPECT_EQ(Text(Project.GetCommonHeadersFileName()), "/mnt/hda1/ZEP_0003/ZEP_0003_P02.qvh");
    EXPECT_EQ(Text(Project.GetAdditionalHeadersFileName()), "/mnt/hda1/ZEP_0003_P02.add");
    // m_Folder still holds "ZEP_0003/" from the 2D case, yet the 3D names lie directly on the
    // disk.
    Project.m_Settings.m_ProjectType = PT_3D;
    Project.m_Settings.m_Name = "3D_0002";
    EXPECT_EQ(Text(Project.GetCommonHeadersFileName()), "/mnt/hda1/3D_0002.qvh");
    EXPECT_EQ(Text(Project.GetProjectHeadersFileName()), "/mnt/hda1/3D_0002.qhd");
    Project.m_Settings.m_Name = "ZEP_0003";
    EXPECT_EQ(Text(Project.GetZEHeadersFileName()), "/mnt/hda1/ZEP_0003/ZEP_0003.zep");
}

// ---------------------------------------------------------------------------
// Palettes

// A colour read back from the display's format, as its three components.
struct TRGB
{
    int m_Component[3];
};

// Reading a pixel back yields the colour after the loss of precision at the screen's depth, so
// results at 8 or 16 bits can be compared with a ramp between equally rounded ends.
TRGB ReadBack(unsigned uPixel)
{
    Uint8 Red, Green, Blue;
    SDL_GetRGB(uPixel, GetSDL_Screen()->format, &Red, &Green, &Blue);
    return {{Red, Green, Blue}};
}

// Supplies expected pixels without going through LoadPalette: FileColors reads the raw map and
// Mapped converts one of its colours to the screen's format.
class ProjectPaletteTest : public ProjectTest
{
protected:
    // The colour map's own colours, 0x00BBGGRR.
    static std::vector<unsigned> FileColors(int iIndex)
    {
        std::vector<unsigned> Colors(TProject::PALETTE_SIZE);
        g_ProjectDeviceGlobals.m_Cfg.ReadColorMapFile(static_cast<unsigned char>(iIndex),
                                                      Colors.data(), 256);
        return Colors;
    }

    static Uint32 Mapped(unsigned uColor)
    {
        // Red is the lowest byte, so 0x00FF0000 is pure blue.
        return SDL_MapRGB(GetSDL_Screen()->format, uColor & 0xFF, (uColor >> 8) & 0xFF,
                          (uColor >> 16) & 0xFF);
    }
};

TEST_F(ProjectPaletteTest, PalettesInTheDisplayFormatAtEachPixelDepth)
{
    // How far a band colour may lie from the ideal ramp: the depth's
    // precision (3-3-2 at 8 bits per pixel, 5-6-5 at 16).
    const struct
    {
        unsigned m_uBPP;
        int m_iTolerance;
    } Depths[] = {{8, 44}, {16, 8}, {24, 1}, {32, 1}};
    const std::vector<unsigned> Colors = FileColors(BLUE_WHITE_RED);
    for (const auto& Depth : Depths)
    {
        SCOPED_TRACE(Depth.m_uBPP);
        m_Toolkit.Stop();
        // The pixel format belongs to the screen, so each depth needs a restart, and the project
        // is loaded only afterwards. Pixels mapped for an earlier depth would not be valid for the
        // new one.
        m_Toolkit.Start(TSize<unsigned>(64, 48), Depth.m_uBPP);
        ASSERT_EQ(GetSDL_Screen()->format->BitsPerPixel, Depth.m_uBPP);
        TProject Project;
        ASSERT_TRUE(Project.LoadPalette(BLUE_WHITE_RED));
        for (unsigned i = 0; i < TProject::PALETTE_SIZE; ++i)
            ASSERT_EQ(Project.m_Palette[i], Mapped(Colors[i])) << i;
        // A newly loaded project shows the plain two-colour palette: entries 0 to 127 take the
        // first colour, 128 to 255 the last.
        for (unsigned i = 0; i < TProject::PALETTE_SIZE; ++i)
            ASSERT_EQ(Project.m_ThresholdPalette[i], Project.m_Palette[i < 128 ? 0 : 255]) << i;

        // Entry 0 is the first colour, entry 34 lies 34/35 of the way to the last.
        EXPECT_EQ(Project.m_ThresholdBand[0], Project.m_Palette[0]);
        const TRGB First = ReadBack(Project.m_Palette[0]);
        const TRGB Last = ReadBack(Project.m_Palette[255]);
        for (unsigned i = 0; i < TProject::THRESHOLD_BAND_SIZE; ++i)
        {
            const TRGB Band = ReadBack(Project.m_ThresholdBand[i]);
            for (int c = 0; c < 3; ++c)
            {
                // Each component runs linearly over 35 steps. With ends of 0 and 140, for example,
                // entry 7 should lie near 140 * 7 / 35 = 28.
                const double dIdeal =
                    First.m_Component[c] +
                    (Last.m_Component[c] - First.m_Component[c]) * static_cast<double>(i) / 35;
                EXPECT_NEAR(Band.m_Component[c], dIdeal, Depth.m_iTolerance)
                    << "entry " << i << " component " << c;
            }
        }
    }
}

TEST_F(ProjectPaletteTest, TheCurrentColorMapIsTheLiveSettingsOne)
{
    TSettings& Live = g_ProjectDeviceGlobals.m_Settings;
    // The pointer must lead to an element of the configuration's own list, because
    // CURRENT_COLOR_MAP is resolved by finding the live map there.
    Live.m_pColorMap = &*g_ProjectDeviceGlobals.m_Cfg.m_Colormaps.GetIndexed(BLUE_WHITE_RED);
    TProject Current;
    TProject Indexed;
    ASSERT_TRUE(Current.LoadPalette(TProject::CURRENT_COLOR_MAP));
    ASSERT_TRUE(Indexed.LoadPalette(BLUE_WHITE_RED));
    EXPECT_TRUE(std::equal(std::begin(Current.m_Palette), std::end(Current.m_Palette),
                           std::begin(Indexed.m_Palette)));

    // Without a map of the list, or at a position beyond it: the grey ramp.
    const TColormap Unlisted = *Live.m_pColorMap;
    Live.m_pColorMap = &Unlisted;
    for (int iIndex : {TProject::CURRENT_COLOR_MAP, 200})
    {
        TProject Project;
        // A false result still leaves a usable palette: entry i has i in all three components, so
        // entry 128 is 0x808080.
        EXPECT_FALSE(Project.LoadPalette(iIndex));
        for (unsigned i = 0; i < TProject::PALETTE_SIZE; ++i)
            ASSERT_EQ(Project.m_Palette[i], Mapped(i * 0x010101u)) << i;
    }
    // Unlisted is local to this test, so the global pointer must not keep its address after the
    // test returns.
    Live.m_pColorMap = nullptr;
}

// A positive level starts the 35-entry band at 128 + level, limited to 256 - 35 = 221: 50 gives
// 178, and 93 and 200 both give 221. A negative level starts it at 93 + level, so that it ends
// below the middle, limited to 0: -50 gives 43, and -93 and -200 both give 0. Level 0 has no band.
TEST_F(ProjectPaletteTest, ThresholdBandMovesWithTheLevel)
{
    TProject Project;
    ASSERT_TRUE(Project.LoadPalette(BLUE_WHITE_RED));
    const unsigned uFirst = Project.m_Palette[0];
    const unsigned uLast = Project.m_Palette[255];
    const struct
    {
        int m_iLevel;
        int m_iBandStart; // -1: the plain two-colour palette
    } Cases[] = {{0, -1},  {1, 129},  {50, 178}, {93, 221}, {200, 221},
                 {-1, 92}, {-50, 43}, {-93, 0},  {-200, 0}};
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.m_iLevel);
        Project.LoadPalette(BLUE_WHITE_RED);
        Project.m_Settings.m_ThresholdLevel = Case.m_iLevel;
        // Assigning the level changes only the setting; this call rebuilds the threshold palette
        // from it.
        Project.UpdateThreasholdPalette();
        for (int i = 0; i < 256; ++i)
        {
            unsigned uExpected = i < 128 ? uFirst : uLast;
            if (Case.m_iBandStart >= 0)
            {
                const int iBand = i - Case.m_iBandStart;
                // Entries below the band take the first colour and those above it the last. At
                // level 50, entry 177 is the first colour, 178 to 212 are the band, and 213 is the
                // last colour.
                uExpected = iBand < 0    ? uFirst
                            : iBand < 35 ? Project.m_ThresholdBand[iBand]
                                         : uLast;
            }
            ASSERT_EQ(Project.m_ThresholdPalette[i], uExpected) << "entry " << i;
        }
    }
}

// Uses plain TEST rather than the fixture, so nothing here starts a screen. A screen left running
// by an earlier test in the same process would make the expected error disappear.
TEST(ProjectWithoutDisplayTest, PalettesNeedTheDisplay)
{
    TProject Project;
    EXPECT_EQ(ErrorOf([&] { Project.LoadPalette(0); }),
              "Verification failed: \"GetSDL_Screen()\".");
}

} // namespace
