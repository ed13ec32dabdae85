#include "app/project.h"
#include "app/unbuffer_file.h"

#include "support/project_fixture.h"
#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

using GridFileTest = TProjectDataTest;

// The data syncs of the trace and cell files go to the function for the
// scope.
class TSyncSeam
{
public:
    explicit TSyncSeam(int (*pSync)(int)) { g_pUnbufferFileSync = pSync; }
    ~TSyncSeam() { g_pUnbufferFileSync = fdatasync; }

    TSyncSeam(const TSyncSeam&) = delete;
    TSyncSeam& operator=(const TSyncSeam&) = delete;
};

// ---------------------------------------------------------------------------
// 3D grids

// The grid of 1.0 x 0.5 with lines 0.5 apart and points every 0.25: S = 2,
// NV = 3 lines of NP = 3 points, NH = 2 lines of NQ = 5 points.
class GridTest : public TProjectDataTest
{
protected:
    void Start(double dY = 0.5, bool bHasEM = true)
    {
        TProject::TSettings Settings = SettingsFor(PT_3D, "3D_0001");
        SetGrid(Settings, 1.0, dY, 0.5, 0.25);
        Settings.m_bHasEM = bHasEM;
        Settings.m_dDistanceStep = 0.25;
        ASSERT_TRUE(m_Project.Create(Settings)) << Text(GetErrorText());
        testing::internal::CaptureStdout();
        const bool bStarted = m_Project.InitDataFiles();
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(bStarted) << Text(GetErrorText());
    }

    // The samples of the selected line's points [0, n).
    std::vector<int16_t> LoadLine(unsigned n, std::vector<int16_t>* pEM = nullptr)
    {
        std::vector<int16_t> Samples(n * SAMPLES);
        std::vector<int16_t> EM(n * 4);
        EXPECT_TRUE(m_Project.LoadTraces(TSegment<unsigned>(0, n), Samples.data(),
                                         pEM ? EM.data() : nullptr))
            << Text(GetErrorText());
        if (pEM)
            *pEM = EM;
        return Samples;
    }

    TProject m_Project;
};

TEST_F(GridTest, CellFilesOfTheExampleGrid)
{
    Start();
    const std::vector<unsigned> VertCells = {0, 1, 2, 6, 7, 8, 12, 13, 14};
    const std::vector<unsigned> HorzCells = {0, 2, 3, 5, 6, 8, 9, 11, 12, 14};
    EXPECT_EQ(DiskBytes("3D_0001_1.qv6"), CellFile(3, VertCells, TRACE_SIZE));
    EXPECT_EQ(DiskBytes("3D_0001_2.qv6"), CellFile(3, HorzCells, TRACE_SIZE));
    EXPECT_EQ(DiskBytes("3D_0001_1.emm"), CellFile(3, VertCells, 8));
    EXPECT_EQ(DiskBytes("3D_0001_2.emm"), CellFile(3, HorzCells, 8));

    // The maps: by line, then point, each the position of its record's data;
    // the "_2" records lie point by point.
    for (unsigned i = 0; i < 3; ++i)
        for (unsigned j = 0; j < 3; ++j)
        {
            const unsigned r = i * 3 + j;
            EXPECT_EQ(m_Project.m_pVertOffsets.Get()[i * 3 + j], 4 + r * (4 + TRACE_SIZE) + 4);
            EXPECT_EQ(m_Project.m_pVertEM_Offsets.Get()[i * 3 + j], 4 + r * 12 + 4);
        }
    for (unsigned m = 0; m < 2; ++m)
        for (unsigned k = 0; k < 5; ++k)
        {
            const unsigned r = k * 2 + m;
            EXPECT_EQ(m_Project.m_pHorzOffsets.Get()[m * 5 + k], 4 + r * (4 + TRACE_SIZE) + 4);
            EXPECT_EQ(m_Project.m_pHorzEM_Offsets.Get()[m * 5 + k], 4 + r * 12 + 4);
        }
}

TEST_F(GridTest, AGridWithoutEMHasNoEMFiles)
{
    Start(0.5, false);
    EXPECT_TRUE(OnDisk("3D_0001_1.qv6"));
    EXPECT_FALSE(OnDisk("3D_0001_1.emm"));
    EXPECT_FALSE(OnDisk("3D_0001_2.emm"));
    m_Project.SelectVertProfile(0, 0);
    EXPECT_EQ(m_Project.m_pSelEM_File, nullptr);
    const std::vector<int16_t> Samples = Traces(0, 1);
    const std::vector<int16_t> EM = EMValues(0, 1);
    ASSERT_TRUE(m_Project.SaveTraces(Samples.data(), EM.data(), 1));
    std::vector<int16_t> Loaded(SAMPLES);
    std::vector<int16_t> LoadedEM(4, 99);
    ASSERT_TRUE(m_Project.LoadTraces(TSegment<unsigned>(0, 1), Loaded.data(), LoadedEM.data()));
    EXPECT_EQ(Loaded, Samples);
    EXPECT_EQ(LoadedEM, std::vector<int16_t>(4, 99));
}

// The stored files give the maps back, as a stored project rebuilds them.
TEST_F(GridTest, OffsetMapsRebuiltFromTheStoredFiles)
{
    Start();
    const struct
    {
        const char* m_pszFile;
        const unsigned* m_pMap;
        unsigned m_uDataSize;
        bool m_bVert;
    } Files[] = {
        {"3D_0001_1.qv6", m_Project.m_pVertOffsets.Get(), TRACE_SIZE, true},
        {"3D_0001_2.qv6", m_Project.m_pHorzOffsets.Get(), TRACE_SIZE, false},
        {"3D_0001_1.emm", m_Project.m_pVertEM_Offsets.Get(), 8, true},
        {"3D_0001_2.emm", m_Project.m_pHorzEM_Offsets.Get(), 8, false},
    };
    for (const auto& File : Files)
    {
        SCOPED_TRACE(File.m_pszFile);
        const size_t szEntries = File.m_bVert ? 9 : 10;
        TUnbufferFile Stored;
        Stored.Allocate(DiskPath(File.m_pszFile), TFile::OPEN_READ);
        std::vector<unsigned> Map(szEntries, 0);
        if (File.m_bVert)
            m_Project.LoadVertOffsetsMap(Stored, Map.data(), File.m_uDataSize);
        else
            m_Project.LoadHorzOffsetsMap(Stored, Map.data(), File.m_uDataSize);
        EXPECT_EQ(Map, std::vector<unsigned>(File.m_pMap, File.m_pMap + szEntries));
    }
}

// Lines parallel to X are walked point after point, but their file holds the
// records of each point for all lines together.
TEST_F(GridTest, HorizontalLinesArePointMajor)
{
    Start();
    for (unsigned m = 0; m < 2; ++m)
    {
        m_Project.SelectHorzProfile(m, 0);
        m_Project.Start3DProfileMeasure();
        for (unsigned k = 0; k < 5; ++k)
            Save(m_Project, m * 5 + k, 1);
        EXPECT_EQ(m_Project.m_szNTraces, 5u);
    }
    std::string Expected = LE32(3);
    std::string ExpectedEM = LE32(3);
    for (unsigned k = 0; k < 5; ++k)
        for (unsigned m = 0; m < 2; ++m)
        {
            const std::vector<int16_t> EM = EMValues(m * 5 + k, 1);
            Expected += LE32(k * 3 + m * 2) + LE16(Traces(m * 5 + k, 1));
            ExpectedEM += LE32(k * 3 + m * 2) + LE16(EM);
        }
    EXPECT_EQ(DiskBytes("3D_0001_2.qv6"), Expected);
    EXPECT_EQ(DiskBytes("3D_0001_2.emm"), ExpectedEM);
    // Nothing of the lines parallel to Y.
    EXPECT_EQ(DiskBytes("3D_0001_1.qv6"), CellFile(3, {0, 1, 2, 6, 7, 8, 12, 13, 14}, TRACE_SIZE));

    // Read back in walking order.
    m_Project.SelectHorzProfile(1, TProject::WHOLE_LINE);
    EXPECT_EQ(m_Project.m_szNTraces, 5u);
    std::vector<int16_t> EM;
    EXPECT_EQ(LoadLine(5, &EM), Traces(5, 5));
    EXPECT_EQ(EM, EMValues(5, 5));
}

// Each trace lands on the point its distance reaches; the count grows by one
// for each trace that reaches beyond the points counted so far, so long steps
// count traces, not points.
TEST_F(GridTest, TheDistanceStepPlacesTheTraces)
{
    const double P = 0.25;
    const struct
    {
        const char* m_pszWhat;
        double m_dStep;
        unsigned m_uTraces;
        // The trace each point 0 .. 8 of the line holds, -1: none.
        std::vector<int> m_PointTraces;
        unsigned m_uCount;
    } Cases[] = {
        {"one point per trace", P, 5, {0, 1, 2, 3, 4, -1, -1, -1, -1}, 5},
        // Distances 0, 0.5, 1, ... intervals: the second trace of a point
        // replaces the first.
        {"half steps", P / 2, 6, {0, 2, 4, 5, -1, -1, -1, -1, -1}, 4},
        {"long steps", 2 * P, 4, {0, -1, 1, -1, 2, -1, 3, -1, -1}, 4},
        {"steps of one and a half", 1.5 * P, 4, {0, -1, 1, 2, -1, 3, -1, -1, -1}, 4},
    };
    for (bool bOneCall : {false, true})
        for (const auto& Case : Cases)
        {
            SCOPED_TRACE(std::string(Case.m_pszWhat) + (bOneCall ? " in one call" : ""));
            // Y = 2.0: lines parallel to Y of 9 points.
            Start(2.0);
            m_Project.m_Settings.m_dDistanceStep = Case.m_dStep;
            m_Project.SelectVertProfile(1, 0);
            m_Project.Start3DProfileMeasure();
            if (bOneCall)
                Save(m_Project, 0, Case.m_uTraces);
            else
                for (unsigned t = 0; t < Case.m_uTraces; ++t)
                    Save(m_Project, t, 1);
            EXPECT_EQ(m_Project.m_szNTraces, Case.m_uCount);
            EXPECT_DOUBLE_EQ(m_Project.m_dProfileDistance, Case.m_uTraces * Case.m_dStep);

            m_Project.SelectVertProfile(1, TProject::WHOLE_LINE);
            std::vector<int16_t> EM;
            const std::vector<int16_t> Line = LoadLine(9, &EM);
            for (unsigned p = 0; p < 9; ++p)
            {
                const int t = Case.m_PointTraces[p];
                const std::vector<int16_t> Point(Line.begin() + p * SAMPLES,
                                                 Line.begin() + (p + 1) * SAMPLES);
                const std::vector<int16_t> PointEM(EM.begin() + p * 4, EM.begin() + (p + 1) * 4);
                EXPECT_EQ(Point, t < 0 ? std::vector<int16_t>(SAMPLES) : Traces(t, 1))
                    << "point " << p;
                EXPECT_EQ(PointEM, t < 0 ? std::vector<int16_t>(4) : EMValues(t, 1))
                    << "point " << p;
            }
            // The neighbouring lines kept their zeros.
            for (unsigned uLine : {0u, 2u})
            {
                m_Project.SelectVertProfile(uLine, TProject::WHOLE_LINE);
                EXPECT_EQ(LoadLine(9), std::vector<int16_t>(9 * SAMPLES)) << "line " << uLine;
            }
        }
}

TEST_F(GridTest, SelectionCountsTheLine)
{
    Start();
    m_Project.SelectHorzProfile(1, TProject::WHOLE_LINE);
    EXPECT_EQ(m_Project.m_szNTraces, 5u);
    EXPECT_EQ(m_Project.m_pSelDataFile, &m_Project.m_HorzDataFile);
    EXPECT_EQ(m_Project.m_pSelOffsets, m_Project.m_pHorzOffsets.Get() + 5);
    EXPECT_EQ(m_Project.m_pSelEM_File, &m_Project.m_HorzEM_File);
    EXPECT_EQ(m_Project.m_pSelEM_Offsets, m_Project.m_pHorzEM_Offsets.Get() + 5);
    m_Project.SelectVertProfile(2, 2);
    EXPECT_EQ(m_Project.m_szNTraces, 2u);
    EXPECT_EQ(m_Project.m_pSelOffsets, m_Project.m_pVertOffsets.Get() + 6);
    EXPECT_EQ(m_Project.m_pSelEM_Offsets, m_Project.m_pVertEM_Offsets.Get() + 6);
    m_Project.DeselectProfile();
    EXPECT_EQ(m_Project.m_szNTraces, 0u);
    EXPECT_EQ(m_Project.m_pSelDataFile, nullptr);
    EXPECT_EQ(m_Project.m_pSelOffsets, nullptr);
    EXPECT_EQ(m_Project.m_pSelEM_File, nullptr);
    EXPECT_EQ(m_Project.m_pSelEM_Offsets, nullptr);

    // The line selected when the project is released goes with its maps; a
    // released project has no maps to select from.
    m_Project.SelectHorzProfile(1, TProject::WHOLE_LINE);
    m_Project.Release();
    ASSERT_EQ(m_Project.m_pSelOffsets, nullptr);
    EXPECT_EQ(m_Project.m_pSelDataFile, nullptr);
    EXPECT_EQ(m_Project.m_pSelEM_File, nullptr);
    EXPECT_EQ(m_Project.m_pSelEM_Offsets, nullptr);
    std::vector<int16_t> Loaded(SAMPLES);
    EXPECT_FALSE(m_Project.LoadTraces(TSegment<unsigned>(0, 1), Loaded.data(), nullptr));
    EXPECT_EQ(Text(GetErrorText()), "Verification failed: \"m_pSelDataFile && m_pSelOffsets\".");
    GetErrorText() = "";
    EXPECT_EQ(ErrorOf([&] { m_Project.SelectVertProfile(0, 0); }),
              "Verification failed: \"pMap && (pEM_Map || !HasEM())\".");
    EXPECT_EQ(m_Project.m_pSelOffsets, nullptr);
}

// The cell files reach the disk when recording starts, with their cell
// numbers, and at every flush of the project's files, with or without EM.
TEST_F(GridTest, CellFilesAreSyncedAtTheStartAndAtEveryFlush)
{
    static std::multiset<std::string> s_Synced;
    const TSyncSeam Seam(
        [](int iFile)
        {
            s_Synced.insert(
                fs::read_symlink("/proc/self/fd/" + std::to_string(iFile)).filename().string());
            return 0;
        });
    for (const bool bHasEM : {true, false})
    {
        SCOPED_TRACE(bHasEM ? "with EM" : "without EM");
        std::multiset<std::string> Cells = {"3D_0001_1.qv6", "3D_0001_2.qv6"};
        if (bHasEM)
            Cells.insert({"3D_0001_1.emm", "3D_0001_2.emm"});
        s_Synced.clear();
        Start(0.5, bHasEM);
        EXPECT_EQ(s_Synced, Cells);
        s_Synced.clear();
        m_Project.SelectVertProfile(0, 0);
        const std::vector<int16_t> Samples = Traces(0, 1);
        const std::vector<int16_t> EM = EMValues(0, 1);
        ASSERT_TRUE(m_Project.SaveTraces(Samples.data(), EM.data(), 1));
        m_Project.SyncDataFile();
        EXPECT_EQ(s_Synced, Cells);
    }
}

// Nothing is read or written outside the map: such calls fail and leave the
// files, the count and the distance as they were.
TEST_F(GridTest, AccessOutsideTheSelectedLineFails)
{
    Start();
    const std::vector<std::string> FileNames = {"3D_0001_1.qv6", "3D_0001_2.qv6", "3D_0001_1.emm",
                                                "3D_0001_2.emm"};
    std::vector<std::string> Before;
    for (const std::string& Name : FileNames)
        Before.push_back(DiskBytes(Name));
    const std::vector<int16_t> Samples = Traces(0, 3);
    const std::vector<int16_t> EM = EMValues(0, 3);
    std::vector<int16_t> Loaded(4 * SAMPLES);
    const std::string OFF_THE_LINE =
        "Verification failed: \"dPoint >= 0 && dPoint < m_szSelPoints\".";
    const std::string NO_LINE = "Verification failed: \"m_pSelDataFile && m_pSelOffsets\".";

    const struct
    {
        const char* m_pszWhat;
        // Line parallel to Y to select first, -1: none.
        int m_iLine;
        double m_dDistance;
        // Traces to save, or 0 to load [0, m_uLoad).
        unsigned m_uSave;
        unsigned m_uLoad;
        std::string m_Error;
    } Cases[] = {
        {"save without a line", -1, 0, 1, 0, NO_LINE},
        {"load without a line", -1, 0, 0, 1, NO_LINE},
        {"a point beyond the line", 0, 0.75, 1, 0, OFF_THE_LINE},
        {"the last of three traces beyond the line", 0, 0.25, 3, 0, OFF_THE_LINE},
        {"before the start", 0, -0.5, 1, 0, OFF_THE_LINE},
        {"a range past the line", 0, 0, 0, 4,
         "Verification failed: \"Traces.m_Last <= m_szSelPoints\"."},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pszWhat);
        m_Project.DeselectProfile();
        if (Case.m_iLine >= 0)
            m_Project.SelectVertProfile(static_cast<unsigned>(Case.m_iLine), 0);
        m_Project.m_dProfileDistance = Case.m_dDistance;
        GetErrorText() = "";
        EXPECT_FALSE(Case.m_uSave ? m_Project.SaveTraces(Samples.data(), EM.data(), Case.m_uSave)
                                  : m_Project.LoadTraces(TSegment<unsigned>(0, Case.m_uLoad),
                                                         Loaded.data(), nullptr));
        EXPECT_EQ(Text(GetErrorText()), Case.m_Error);
        GetErrorText() = "";
        EXPECT_EQ(m_Project.m_szNTraces, 0u);
        EXPECT_EQ(m_Project.m_dProfileDistance, Case.m_dDistance);
    }
    for (size_t i = 0; i < FileNames.size(); ++i)
        EXPECT_EQ(DiskBytes(FileNames[i]), Before[i]) << FileNames[i];

    // A line beyond the grid selects nothing.
    m_Project.DeselectProfile();
    EXPECT_EQ(ErrorOf([&] { m_Project.SelectVertProfile(3, 0); }),
              "Verification failed: \"uLine < Grid.m_szNV\".");
    EXPECT_EQ(ErrorOf([&] { m_Project.SelectHorzProfile(2, TProject::WHOLE_LINE); }),
              "Verification failed: \"uLine < Grid.m_szNH\".");
    EXPECT_EQ(m_Project.m_pSelDataFile, nullptr);
    EXPECT_EQ(m_Project.m_szNTraces, 0u);
}

// A stored file names each record's cell; cells off the lines or met twice
// would put records outside the map or over each other.
TEST_F(GridTest, StoredCellFilesThatDoNotFitTheGrid)
{
    const struct
    {
        const char* m_pszWhat;
        bool m_bVert;
        // The record whose cell number is replaced, and its new number.
        unsigned m_uRecord;
        unsigned m_uCell;
        const char* m_pszError;
    } Cases[] = {
        {"a cell twice", true, 4, 1, "Verification failed: \"szOffset == UINT_MAX\"."},
        {"a cell twice along X", false, 9, 0, "Verification failed: \"szOffset == UINT_MAX\"."},
        {"between lines parallel to Y", true, 0, 3,
         "Verification failed: \"!(Coords.x % szProfileStep)\"."},
        {"between lines parallel to X", false, 0, 1,
         "Verification failed: \"!(Coords.y % szProfileStep)\"."},
        {"beyond the lattice", true, 8, 15,
         "Verification failed: \"Coords.x < LatticeSize.width && Coords.y < "
         "LatticeSize.height\"."},
        {"far beyond the lattice", false, 1, UINT_MAX,
         "Verification failed: \"Coords.x < LatticeSize.width && Coords.y < "
         "LatticeSize.height\"."},
    };
    Start();
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pszWhat);
        const char* pszFile = Case.m_bVert ? "3D_0001_1.qv6" : "3D_0001_2.qv6";
        std::string Bytes = DiskBytes(pszFile);
        Bytes.replace(4 + Case.m_uRecord * (4 + TRACE_SIZE), 4, LE32(Case.m_uCell));
        std::ofstream(DISK + "stored", std::ios::binary) << Bytes;
        TUnbufferFile Stored;
        Stored.Allocate(DiskPath("stored"), TFile::OPEN_READ);
        std::vector<unsigned> Map(10);
        EXPECT_EQ(ErrorOf(
                      [&]
                      {
                          if (Case.m_bVert)
                              m_Project.LoadVertOffsetsMap(Stored, Map.data(), TRACE_SIZE);
                          else
                              m_Project.LoadHorzOffsetsMap(Stored, Map.data(), TRACE_SIZE);
                      }),
                  Case.m_pszError);
    }

    // A file that ends early.
    std::ofstream(DISK + "stored", std::ios::binary)
        << DiskBytes("3D_0001_1.qv6").substr(0, 4 + 3 * (4 + TRACE_SIZE));
    TUnbufferFile Short;
    Short.Allocate(DiskPath("stored"), TFile::OPEN_READ);
    std::vector<unsigned> Map(9);
    EXPECT_EQ(ErrorOf([&] { m_Project.LoadVertOffsetsMap(Short, Map.data(), TRACE_SIZE); }),
              "Error reading from file \"/mnt/hda1/stored\".");
}

// Lines 0.14 apart on a lattice of 0.1: lines parallel to Y stand at every
// point, and the lattice is wider than the 8 lines reach.
TEST_F(GridFileTest, AStoredCellBeyondTheLastLine)
{
    TProject::TSettings Settings = SettingsFor(PT_3D, "3D_0001");
    SetGrid(Settings, 1.0, 0.5, 0.14, 0.1);
    TProject Project;
    ASSERT_TRUE(Project.Create(Settings));
    const TProject::TGridGeometry Grid = Project.GetGridGeometry();
    ASSERT_EQ(Grid.m_szNV, 8u);
    ASSERT_EQ(Grid.m_szNQ, 11u);
    ASSERT_EQ(Grid.m_szProfileStep, 1u);
    std::vector<unsigned> Cells;
    for (unsigned x = 0; x < 8; ++x)
        for (unsigned y = 0; y < 6; ++y)
            Cells.push_back(x * 6 + y);
    // x = 9: a point of the lattice, but no line stands there.
    Cells.back() = 9 * 6;
    std::ofstream(DISK + "stored", std::ios::binary) << CellFile(6, Cells, TRACE_SIZE);
    TUnbufferFile Stored;
    Stored.Allocate(DiskPath("stored"), TFile::OPEN_READ);
    std::vector<unsigned> Map(8 * 6);
    EXPECT_EQ(ErrorOf([&] { Project.LoadVertOffsetsMap(Stored, Map.data(), TRACE_SIZE); }),
              "Verification failed: \"uLine < Lines.m_szLines\".");
}

// A map entry holds a 32-bit position: a grid whose files would reach beyond
// it is refused before anything is written.
TEST_F(GridFileTest, AGridBeyondWhatTheMapsAddressIsRefused)
{
    for (unsigned& uSamples : m_Antenna.m_NSamples)
        uSamples = 2048;
    TProject::TSettings Settings = SettingsFor(PT_3D, "3D_0001");
    SetGrid(Settings, 20.0, 20.0, 0.05, 0.004);
    TProject Project;
    ASSERT_TRUE(Project.Create(Settings));
    EXPECT_FALSE(Project.InitDataFiles());
    EXPECT_EQ(Text(GetErrorText()), "Verification failed: \"uFileSize < UINT_MAX\".");
    GetErrorText() = "";
    EXPECT_TRUE(fs::is_empty(DISK));
    EXPECT_EQ(Project.m_pVertOffsets.Get(), nullptr);
}

} // namespace
