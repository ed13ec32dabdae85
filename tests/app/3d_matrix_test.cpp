/*
 * Pins down a 3D radar volume from its geometry to the slabs shown on screen, with expectations
 * either worked out by hand in case tables or recomputed by an oracle. A volume must be created
 * from a project and a depth map before it can be saved, loaded or built, because that step sizes
 * the cells that the later ones fill, write or check. Building also writes back to the project and
 * the map: it measures the ground surface on the first line and moves the stored sample and the
 * depth scale to it. The cache and build tests share a disk, a global error text and replaceable
 * file calls, so a test that provokes a failure puts back what it changed before going on.
 */
#include "app/3d_matrix.h"

#include "YRB_YTL/file.h"
#include "app/filters.h"
#include "app/migration_filter.h"

#include "support/grid_fixture.h"
#include "support/grid_settings.h"
#include "support/project_fixture.h"
#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Every ordered comparison with NaN is false, so a limit check written as "refuse if <= 0" would
// let it through. The refusal cases use it for the point interval, the line spacing and a side.
const double NaN = std::numeric_limits<double>::quiet_NaN();

// Lines parallel to Y times the points on each. The first factor is widened so that the product is
// formed in size_t.
size_t VertCells(const T_3D_Matrix& Volume)
{
    return size_t{Volume.m_szNVertProfiles} * Volume.m_szVertProfileLength;
}

size_t HorzCells(const T_3D_Matrix& Volume)
{
    return size_t{Volume.m_szNHorzProfiles} * Volume.m_szHorzProfileLength;
}

// Looks at the six array pointers only, not at the counts, which survive a release. One array left
// behind is enough to make it false.
bool HoldsNoArrays(const T_3D_Matrix& Volume)
{
    return !Volume.m_ppVertData && !Volume.m_ppHorzData && !Volume.m_pVertEM && !Volume.m_pHorzEM &&
           !Volume.m_pVertSlice && !Volume.m_pHorzSlice;
}

// ---------------------------------------------------------------------------
// Geometry

TEST(VolumeGeometryTest, CountsOfTheGridInEitherUnit)
{
    // Both cases describe the same grid, so the counts below hold for either unit: 10 / 0.5 + 1 =
    // 21 lines parallel to Y with 5 / 0.05 + 1 = 101 points, and 5 / 0.5 + 1 = 11 lines parallel
    // to X with 10 / 0.05 + 1 = 201 points.
    const struct
    {
        const char* m_pszWhat;
        bool m_bSmall;
        double m_dX, m_dY, m_dLineSpacing, m_dPointInterval;
        bool m_bHasEM;
    } Cases[] = {
        {"metres with EM", false, 10, 5, 0.5, 0.05, true},
        {"centimetres without EM", true, 1000, 500, 50, 5, false},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pszWhat);
        // The sides and the line spacing are passed as 0 here and set below in the slot of the
        // unit under test. The point interval is passed in the case's own unit, 5 for 5 cm.
        TGridSettings Grid(0, 0, 0, Case.m_dPointInterval, Case.m_bHasEM);
        TProject::TSettings& S = Grid.m_Project.m_Settings;
        S.m_bSmall3D_LengthUnits = Case.m_bSmall;
        S.m_GridSizes[UNITS_SI][Case.m_bSmall] = TSize<double>(Case.m_dX, Case.m_dY);
        S.m_dLineSpacings[UNITS_SI][Case.m_bSmall] = Case.m_dLineSpacing;
        T_3D_Matrix Volume;
        ASSERT_TRUE(Volume.Create(Grid.m_Project, DepthMap(16)));
        EXPECT_EQ(Volume.m_szNVertProfiles, 21u);
        EXPECT_EQ(Volume.m_szVertProfileLength, 101u);
        EXPECT_EQ(Volume.m_szNHorzProfiles, 11u);
        EXPECT_EQ(Volume.m_szHorzProfileLength, 201u);
        EXPECT_EQ(Volume.m_szNDepthSlices, 16u);
        // With EM a cell carries four more floats behind its depth slices, 16 + 4 = 20, so the
        // cell length and the slice count must not be used for one another.
        EXPECT_EQ(Volume.GetCellLength(), Case.m_bHasEM ? 20u : 16u);
        EXPECT_EQ(Volume.m_bHasEM, Case.m_bHasEM);
        // The volume keeps the interval in metres whatever unit the settings use: 5 cm becomes
        // 0.05.
        EXPECT_DOUBLE_EQ(Volume.m_dPointInterval, 0.05);
        EXPECT_EQ(Volume.m_dEMSeparation, Case.m_bHasEM ? 0.3 : 0.0);
        // Two EM values per grid point. The arrays are there and zeroed even when the project has
        // no EM, so reading them needs no check of m_bHasEM.
        EXPECT_EQ(std::vector<float>(Volume.m_pVertEM, Volume.m_pVertEM + 2 * 21 * 101),
                  std::vector<float>(2 * 21 * 101, 0.0f));
        EXPECT_EQ(std::vector<float>(Volume.m_pHorzEM, Volume.m_pHorzEM + 2 * 11 * 201),
                  std::vector<float>(2 * 11 * 201, 0.0f));
        // Release frees the arrays but leaves the counts, so a count above zero does not prove
        // that there is data behind it.
        Volume.Release();
        EXPECT_TRUE(HoldsNoArrays(Volume));
        EXPECT_EQ(Volume.m_szNVertProfiles, 21u) << "the counts stay";
    }
}

// The 3D views hold 512 points along Y and 4096 along X; a grid beyond them,
// or one without two lines and two points each way, is refused before
// anything is allocated, and what the volume held is gone.
TEST(VolumeGeometryTest, GridsBeyondTheViewsAreRefused)
{
    // The accepted cases sit exactly on the limits: 5.11 / 0.01 + 1 = 512 points and 40.95 / 0.01
    // + 1 = 4096. At the lower end 0.02 / 0.05 holds no whole interval, which leaves one point,
    // and 1 / 0.0002 + 1 = 5001 lines are too many.
    const struct
    {
        const char* m_pszWhat;
        double m_dX, m_dY, m_dLineSpacing, m_dPointInterval;
        const char* m_pszError; // empty: accepted
    } Cases[] = {
        {"512 points along Y", 0.1, 5.11, 0.2, 0.01, ""},
        {"513 points along Y", 0.1, 5.12, 0.2, 0.01,
         "The 3D grid has more than 512 points along Y."},
        {"4096 points along X", 40.95, 0.2, 0.2, 0.01, ""},
        {"4097 points along X", 40.96, 0.2, 0.2, 0.01,
         "The 3D grid has more than 4096 points along X."},
        {"point interval 0", 1, 0.8, 0.2, 0,
         "The 3D grid's point interval is not a positive number."},
        {"point interval NaN", 1, 0.8, 0.2, NaN,
         "The 3D grid's point interval is not a positive number."},
        {"point interval negative", 1, 0.8, 0.2, -0.05,
         "The 3D grid's point interval is not a positive number."},
        {"line spacing 0", 1, 0.8, 0, 0.05, "The 3D grid's line spacing is not a positive number."},
        {"line spacing NaN", 1, 0.8, NaN, 0.05,
         "The 3D grid's line spacing is not a positive number."},
        {"one point along Y", 1, 0.02, 0.2, 0.05, "The 3D grid has fewer than 2 points along Y."},
        {"one point along X", 0.02, 0.8, 0.2, 0.05, "The 3D grid has fewer than 2 points along X."},
        {"one line parallel to Y", 0.05, 0.8, 0.2, 0.05,
         "The 3D grid has fewer than 2 lines parallel to Y."},
        {"one line parallel to X", 1, 0.05, 0.2, 0.05,
         "The 3D grid has fewer than 2 lines parallel to X."},
        {"a side that is not a number", NaN, 0.8, 0.2, 0.05,
         "The 3D grid has fewer than 2 points along X."},
        // Lines parallel to Y stand along X: more of them than points along X
        // would not fit the views either.
        {"lines closer than points", 1, 0.8, 0.0002, 0.05,
         "The 3D grid has more than 4096 lines parallel to Y."},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pszWhat);
        T_3D_Matrix Volume;
        // The volume first gets a valid small grid, so that a refusal can be seen to drop arrays
        // that really existed.
        TGridSettings Small(1, 0.8, 0.2, 0.05);
        ASSERT_TRUE(Volume.Create(Small.m_Project, DepthMap(4)));
        TGridSettings Grid(Case.m_dX, Case.m_dY, Case.m_dLineSpacing, Case.m_dPointInterval, false);
        const std::string Error = ErrorTextOf([&] { Volume.Create(Grid.m_Project, DepthMap(4)); });
        EXPECT_EQ(Error, Case.m_pszError);
        // Ties both outcomes together: an accepted grid must leave arrays, a refused one none, not
        // even those of the small grid.
        EXPECT_EQ(HoldsNoArrays(Volume), !Error.empty());
    }
}

// ---------------------------------------------------------------------------
// First arrival

TEST(FirstArrivalTest, TheFirstSampleAThirdOfTheWayToAnExtreme)
{
    // The result is the index of the first sample at least a third of the way from the mean to the
    // maximum or to the minimum, each side with its own limit. An empty or flat trace gives 0 as
    // well, so 0 does not tell "no arrival" from "arrival at the first sample".
    const struct
    {
        const char* m_pszWhat;
        std::vector<float> m_Trace;
        int m_iArrival;
    } Cases[] = {
        {"none", {}, 0},
        {"flat", {0.25f, 0.25f, 0.25f, 0.25f}, 0},
        {"all zero", {0, 0, 0, 0}, 0},
        // Mean 0, extremes 1 and -1: a third is 1/3 either way.
        {"the first sample already beyond", {0.5f, 0, 0, -0.5f, 1, -1}, 0},
        {"a step at 3", {0, 0, 0, 1, -1, 1, -1, 0}, 3},
        // The minimum is the extreme reached first.
        {"a dip at 2", {0, 0, -1, 0.5f, 0.5f, 0}, 2},
        // Mean 0, maximum 1.5: a third of the way is 0.5, which counts.
        {"exactly a third of the way", {0, 0.25f, 0.5f, -0.5f, 1.5f, -1.75f}, 2},
        {"short of a third", {0, 0.25f, 0.49f, -0.49f, 1.5f, -1.75f}, 4},
    };
    // For the empty trace data() may be null and the length is 0, so the length has to be tested
    // before the first sample is read.
    for (const auto& Case : Cases)
        EXPECT_EQ(T_3D_Matrix::FindFirstArrival(Case.m_Trace.data(),
                                                static_cast<unsigned>(Case.m_Trace.size())),
                  Case.m_iArrival)
            << Case.m_pszWhat;
}

// ---------------------------------------------------------------------------
// Caches

class VolumeCacheTest : public TProjectTest
{
protected:
    // A volume of the small grid, its cells filled with every kind of bit
    // pattern a float can carry.
    void CreateFilled(T_3D_Matrix& Volume, bool bHasEM)
    {
        // Replaces the fixture's grid, so Project() afterwards refers to the latest call. The
        // assertion below leaves only this helper when it fails, not the test that called it.
        m_pGrid = std::make_unique<TGridSettings>(1, 0.8, 0.2, 0.05, bHasEM);
        ASSERT_TRUE(Volume.Create(m_pGrid->m_Project, DepthMap(16)));
        // A fixed start value gives the same cells on each run. The unsigned arithmetic wraps by
        // definition, and the sequence runs on from the first array into the second, so the two
        // directions hold different data.
        uint32_t uBits = 0x9E3779B9u;
        for (float** ppCells : {Volume.m_ppVertData, Volume.m_ppHorzData})
        {
            const size_t szCells =
                ppCells == Volume.m_ppVertData ? VertCells(Volume) : HorzCells(Volume);
            for (size_t c = 0; c < szCells; ++c)
                for (unsigned k = 0; k < Volume.GetCellLength(); ++k)
                {
                    uBits = uBits * 1664525u + 1013904223u;
                    // The bits are copied, not converted, so patterns that are NaN as floats are
                    // stored as they come.
                    std::memcpy(&ppCells[c][k], &uBits, sizeof uBits);
                }
        }
    }

    // Joins the raw bytes of the cells in cell order, which is also the layout of a cache file.
    // Comparing bytes is needed because a NaN is unequal to itself as a float, and because 0 and
    // -0 would pass as equal.
    static std::string CellBytes(float* const* ppCells, size_t szCells, unsigned uLength)
    {
        std::string Bytes;
        for (size_t c = 0; c < szCells; ++c)
            Bytes.append(reinterpret_cast<const char*>(ppCells[c]), uLength * sizeof(float));
        return Bytes;
    }

    static std::string VertBytes(const T_3D_Matrix& Volume)
    {
        return CellBytes(Volume.m_ppVertData, VertCells(Volume), Volume.GetCellLength());
    }

    static std::string HorzBytes(const T_3D_Matrix& Volume)
    {
        return CellBytes(Volume.m_ppHorzData, HorzCells(Volume), Volume.GetCellLength());
    }

    // Counts any name on the disk that ends in '~', whichever file it was a temporary for.
    static bool HasTemporaries()
    {
        for (const fs::directory_entry& Entry : fs::directory_iterator(DISK))
            if (Entry.path().filename().string().back() == '~')
                return true;
        return false;
    }

    // Valid only after CreateFilled, since the grid pointer is null until then.
    const TProject& Project() const { return m_pGrid->m_Project; }

    // Owned by the fixture because saving and loading need the project after CreateFilled has
    // returned.
    std::unique_ptr<TGridSettings> m_pGrid;
};

TEST_F(VolumeCacheTest, SaveThenLoadGivesTheCellsBitForBit)
{
    for (bool bHasEM : {true, false})
    {
        SCOPED_TRACE(bHasEM ? "with EM" : "without EM");
        T_3D_Matrix Saved;
        CreateFilled(Saved, bHasEM);
        // A stale text is planted before the call to show that a successful save clears it, and
        // likewise for the load below.
        GetErrorText() = "left over";
        ASSERT_TRUE(Saved.Save(Project())) << Text(GetErrorText());
        EXPECT_EQ(Text(GetErrorText()), "");
        // Headerless cells, in cell order: 6 x 17 and 5 x 21 cells.
        EXPECT_EQ(DiskBytes("3D_0001_1.precalc"), VertBytes(Saved));
        EXPECT_EQ(DiskBytes("3D_0001_2.precalc"), HorzBytes(Saved));
        // Checks the length independently of the volume's own counts: 6 * 17 * 20 * 4 = 8160 bytes
        // with EM and 6 * 17 * 16 * 4 = 6528 without.
        EXPECT_EQ(DiskBytes("3D_0001_1.precalc").size(), 6 * 17 * (bHasEM ? 20 : 16) * 4u);

        T_3D_Matrix Loaded;
        // Loading fills cells that must already exist, and it measures the file against their
        // counts. The new volume therefore has to be created from the same grid and slice count
        // first.
        ASSERT_TRUE(Loaded.Create(Project(), DepthMap(16)));
        GetErrorText() = "left over";
        ASSERT_TRUE(Loaded.Load(Project())) << Text(GetErrorText());
        EXPECT_EQ(Text(GetErrorText()), "");
        EXPECT_EQ(VertBytes(Loaded), VertBytes(Saved));
        EXPECT_EQ(HorzBytes(Loaded), HorzBytes(Saved));
    }
}

// The length is the only check: one float more or less fails with the
// condition it is checked by; a missing first file fails before the second
// is looked at.
TEST_F(VolumeCacheTest, ACacheOfAnotherLengthIsRefused)
{
    // The message quotes the checked condition as it is written in the source, so rewording that
    // expression changes the error text and these two strings with it.
    const std::string VertCondition =
        "Verification failed: \"File.GetLength() == m_szNVertProfiles * m_szVertProfileLength * "
        "(m_szNDepthSlices + (m_bHasEM ? 4 : 0)) * sizeof(float)\".";
    const std::string HorzCondition =
        "Verification failed: \"File.GetLength() == m_szNHorzProfiles * m_szHorzProfileLength * "
        "(m_szNDepthSlices + (m_bHasEM ? 4 : 0)) * sizeof(float)\".";
    const struct
    {
        const char* m_pszFile;
        int m_iFloats; // added; 0 removes the file
        std::string m_Error;
    } Cases[] = {
        {"3D_0001_1.precalc", 1, VertCondition},
        {"3D_0001_1.precalc", -1, VertCondition},
        {"3D_0001_2.precalc", 1, HorzCondition},
        {"3D_0001_2.precalc", -1, HorzCondition},
        {"3D_0001_1.precalc", 0, "File not found: \"/mnt/hda1/3D_0001_1.precalc\"."},
        {"3D_0001_2.precalc", 0, "File not found: \"/mnt/hda1/3D_0001_2.precalc\"."},
    };
    T_3D_Matrix Saved;
    CreateFilled(Saved, true);
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(std::string(Case.m_pszFile) + " " + std::to_string(Case.m_iFloats));
        // Saving again at the start of each case repairs the files that the case before it cut,
        // lengthened or removed.
        ASSERT_TRUE(Saved.Save(Project()));
        const std::string Path = DISK + Case.m_pszFile;
        // One float is 4 bytes. For -1 the product is -4, which wraps when added to the unsigned
        // file size and so shortens the file by 4.
        if (Case.m_iFloats == 0)
            fs::remove(Path);
        else
            fs::resize_file(Path, fs::file_size(Path) + 4 * Case.m_iFloats);
        // The second file of a wrong length too: a missing first file must
        // not get as far as it.
        if (Case.m_iFloats == 0 && std::string(Case.m_pszFile) == "3D_0001_1.precalc")
            fs::resize_file(DISK + "3D_0001_2.precalc", 4);
        T_3D_Matrix Loaded;
        ASSERT_TRUE(Loaded.Create(Project(), DepthMap(16)));
        GetErrorText() = "";
        // A bad or missing cache is reported by the return value and the error text, not by an
        // exception leaving the call.
        EXPECT_FALSE(Loaded.Load(Project()));
        EXPECT_EQ(Text(GetErrorText()), Case.m_Error);
        GetErrorText() = "";
    }
}

// A global because the replacement for the write call is a plain function and can carry no state
// of its own.
int g_iFailingWrite = 0;

// Fails the write call of that number since the test set it up.
ssize_t FailNthWrite(int iFile, const void* pData, size_t szSize)
{
    // Counts down to the chosen call: with 2, the first write goes through and the second fails.
    // The counter then runs below zero, so later writes succeed again. The cases take call 1 for
    // the first file and call 2 for the second, which holds as long as each file is written in one
    // call.
    if (--g_iFailingWrite == 0)
    {
        // ENOSPC is the 0x0000001C that the expected messages show.
        errno = ENOSPC;
        return -1;
    }
    return write(iFile, pData, szSize);
}

// Unlike the write replacement this fails at each call, so the first rename already ends the save
// and the message names the first file. EIO is the 0x00000005 in it.
int FailRename(const char*, const char*)
{
    errno = EIO;
    return -1;
}

// A save cut off anywhere leaves neither file, not even the caches of an
// earlier build, nor a temporary.
TEST_F(VolumeCacheTest, AFailedSaveLeavesNoCache)
{
    const struct
    {
        const char* m_pszWhat;
        int m_iFailingWrite; // 0: none
        bool m_bFailRename;
        std::string m_Error;
    } Cases[] = {
        {"writing the first file", 1, false,
         "Error writing file \"/mnt/hda1/3D_0001_1.precalc\" (error code: 0x0000001C - )."},
        {"writing the second file", 2, false,
         "Error writing file \"/mnt/hda1/3D_0001_2.precalc\" (error code: 0x0000001C - )."},
        {"renaming the first file", 0, true,
         "Error replacing file \"/mnt/hda1/3D_0001_1.precalc\" (error code: 0x00000005 - )."},
    };
    T_3D_Matrix Volume;
    CreateFilled(Volume, true);
    // A copy of the real calls, from which each case restores them.
    const TReplaceFileCalls Saved = g_ReplaceFileCalls;
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pszWhat);
        // A good save first puts both caches on the disk. Without it the checks for missing files
        // could not tell removed caches from caches never written.
        ASSERT_TRUE(Volume.Save(Project()));
        g_iFailingWrite = Case.m_iFailingWrite;
        if (Case.m_iFailingWrite)
            g_ReplaceFileCalls.m_pWrite = FailNthWrite;
        if (Case.m_bFailRename)
            g_ReplaceFileCalls.m_pRename = FailRename;
        GetErrorText() = "";
        EXPECT_FALSE(Volume.Save(Project()));
        // The real calls come back before the results are looked at. The next case needs them for
        // its good save, and the only assertion that can end the test runs while they are in
        // place.
        g_ReplaceFileCalls = Saved;
        EXPECT_EQ(Text(GetErrorText()), Case.m_Error);
        GetErrorText() = "";
        EXPECT_FALSE(OnDisk("3D_0001_1.precalc"));
        EXPECT_FALSE(OnDisk("3D_0001_2.precalc"));
        EXPECT_FALSE(HasTemporaries());
    }
}

// ---------------------------------------------------------------------------
// Building from the recorded grid

// The volume's lines as the trace-processing functions make them of the
// recorded traces: widened, band-filtered, migrated with tables for the
// ground-surface sample iTableZ, resampled by the map.
class VolumeBuildTest : public TRecordedGridTest
{
protected:
    // Used for the map's rows and for the volume's depth slices. It is also the offset at which a
    // cell's EM values begin.
    static constexpr unsigned SLICES = 40;

    // One line of the grid: a vector of depth samples for each point along it.
    typedef std::vector<std::vector<float>> TCells;

    // Results are later compared for exact equality, so the samples must be scaled by the same
    // factor and in the same float arithmetic as the volume's own.
    std::vector<float> Widened(TGridViewStage Stage, unsigned uLine, unsigned uPoint) const
    {
        std::vector<float> Trace;
        for (int16_t iSample : m_Grid.RawTrace(Stage, uLine, uPoint))
            Trace.push_back(iSample * SAMPLE_SCALE);
        return Trace;
    }

    // Recomputes one line with the same processing functions, in the order filter, migrate,
    // resample. The order matters: migration works on the whole line at once, so the filtered
    // traces are gathered first and resampled only afterwards. The project is changed for a moment
    // but left with its own ground sample.
    TCells OracleLine(TProject& Project, const TResampMap& Map, TGridViewStage Stage,
                      unsigned uLine, int iTableZ) const
    {
        TProject::TSettings& S = Project.m_Settings;
        const TFiltersSettings& Filters = S.GetFiltersSettings(S.m_Depth);
        const unsigned n = Project.GetSamplesPerTrace();
        const unsigned uPoints = m_Grid.Points(Stage);
        // The filtered traces lie end to end, n samples each, so trace p starts at p * n.
        std::vector<float> Block;
        for (unsigned p = 0; p < uPoints; ++p)
        {
            const std::vector<float> Trace = Widened(Stage, uLine, p);
            std::vector<float> Filtered(n);
            DC_FIR_FilterTraceData(Trace.data(), Filtered.data(), n, Filters.m_bUseFIR,
                                   Filters.m_szFIR_High, Filters.m_szFIR_Low);
            Block.insert(Block.end(), Filtered.begin(), Filtered.end());
        }
        // The tables depend on the ground sample stored in the project, so it is swapped for
        // iTableZ while they are made. It goes back before the migration itself runs, which lets a
        // test pair the project with tables for another sample.
        const int iZ = S.GetZSample(S.m_pAntenna, S.m_Depth);
        S.SetZSample(S.m_pAntenna, S.m_Depth, iTableZ);
        TMigrationFilter::TTable Table;
        TMigrationFilter::TTable Aperture;
        TMigrationFilter::PrepareMigrationCoefs(Project, uPoints, Table, Aperture);
        S.SetZSample(S.m_pAntenna, S.m_Depth, iZ);
        TMigrationFilter::ApplyMigrationAndDelmean(Block.data(), uPoints, Project, Table.Get(),
                                                   Aperture.Get());
        TCells Cells(uPoints, std::vector<float>(Map.GetNOut()));
        // Each migrated trace of n samples shrinks or stretches to the map's rows. The offset is
        // formed in size_t.
        for (unsigned p = 0; p < uPoints; ++p)
            Map.ResampleData(&Block[size_t{p} * n], Cells[p].data());
        return Cells;
    }

    // The depth slices the volume holds of a line.
    static TCells VolumeLine(const T_3D_Matrix& Volume, TGridViewStage Stage, unsigned uLine)
    {
        const bool bVert = Stage == GVS_PARALLEL_Y;
        const unsigned uPoints =
            bVert ? Volume.m_szVertProfileLength : Volume.m_szHorzProfileLength;
        float* const* ppCells =
            (bVert ? Volume.m_ppVertData : Volume.m_ppHorzData) + size_t{uLine} * uPoints;
        TCells Cells;
        // Copies the depth slices and leaves out the EM values behind them, which the oracle does
        // not compute.
        for (unsigned p = 0; p < uPoints; ++p)
            Cells.emplace_back(ppCells[p], ppCells[p] + Volume.m_szNDepthSlices);
        return Cells;
    }

    // The depth map as the evaluation builds it, by hand: the antenna's
    // samples on SLICES rows for the ground-surface sample iZ.
    static TResampMap HandMadeMap(const TProject& Project, int iZ)
    {
        const TProject::TSettings& S = Project.m_Settings;
        TResampMap::TSettings Scale;
        Scale.m_dSysCalTime = S.m_dSysCal;
        Scale.m_dSeparation = S.m_pAntenna->m_dSeparation;
        Scale.m_dVelocity = S.m_dVelocity;
        Scale.m_szNSamples = Project.GetSamplesPerTrace();
        Scale.m_szNFreqSteps = S.m_pAntenna->m_FreqSteps[S.m_Depth];
        Scale.m_szNOutSamples = SLICES;
        Scale.m_iZeroSample = iZ;
        Scale.m_bDepthMode = true;
        // The depth range is calculated from settings that hold iZ as their ground sample.
        // Changing a copy keeps the project const, and the range then agrees with the zero sample
        // set above.
        TProject::TSettings At = S;
        At.SetZSample(S.m_pAntenna, S.m_Depth, iZ);
        Scale.CalculateDepthRange(At, PT_3D);
        TResampMap Map;
        Map.AllocateDepthScale(Scale, false);
        return Map;
    }

    // The mean first arrival of the recorded traces of the first line
    // parallel to Y, by unsigned division.
    unsigned GroundSample() const
    {
        unsigned uSum = 0;
        const unsigned uPoints = m_Grid.Points(GVS_PARALLEL_Y);
        for (unsigned p = 0; p < uPoints; ++p)
        {
            const std::vector<float> Trace = Widened(GVS_PARALLEL_Y, 0, p);
            uSum += static_cast<unsigned>(
                T_3D_Matrix::FindFirstArrival(Trace.data(), static_cast<unsigned>(Trace.size())));
        }
        return uSum / uPoints;
    }

    // The ground sample is stored per antenna and depth setting. This reads the entry in use, the
    // one that a build overwrites.
    static int ZSample(const TProject& Project)
    {
        const TProject::TSettings& S = Project.m_Settings;
        return S.GetZSample(S.m_pAntenna, S.m_Depth);
    }

    void ExpectOracle(TProject& Project, const T_3D_Matrix& Volume, const TResampMap& Map,
                      int iTableZ)
    {
        for (TGridViewStage Stage : {GVS_PARALLEL_Y, GVS_PARALLEL_X})
            for (unsigned uLine = 0; uLine < m_Grid.Lines(Stage); ++uLine)
            {
                SCOPED_TRACE(
                    (Stage == GVS_PARALLEL_Y ? "parallel to Y, line " : "parallel to X, line ") +
                    std::to_string(uLine));
                const TCells Cells = VolumeLine(Volume, Stage, uLine);
                // Exact float equality on purpose: a changed order of operations in the build
                // would already show here.
                EXPECT_EQ(Cells, OracleLine(Project, Map, Stage, uLine, iTableZ));
                // Guards against an empty agreement: if the volume and the oracle were both
                // silent, the comparison above would pass.
                float fPeak = 0;
                for (const std::vector<float>& Cell : Cells)
                    for (float f : Cell)
                        fPeak = std::max(fPeak, std::fabs(f));
                EXPECT_GT(fPeak, 0.1f) << "the air wave and the object's echo show";
            }
    }
};

TEST_F(VolumeBuildTest, EveryCellIsItsTraceProcessed)
{
    TProject Project;
    RecordAndOpen(Project);
    TProject::TSettings& S = Project.m_Settings;
    S.m_bMigration = false;
    S.m_iDelmeanValue = 0;
    TResampMap Map;
    // The map comes first because the volume takes its slice count from it. The build receives it
    // again and may rebuild it for the measured ground sample.
    Map.AllocateDepthScale(Get3D_DepthScale(Project, SLICES), false);
    T_3D_Matrix Volume;
    ASSERT_TRUE(Volume.Create(Project, Map));
    GetErrorText() = "left over";
    ASSERT_TRUE(Volume.BuildFromRawData(Project, Map)) << Text(GetErrorText());

    // The air wave starts every trace at the scene's ground sample.
    EXPECT_EQ(GroundSample(), unsigned{TGridRecording::GROUND_SAMPLE});
    EXPECT_EQ(ZSample(Project), TGridRecording::GROUND_SAMPLE);
    // Made without the build's map, so that agreement on the zero index means something.
    const TResampMap Expected = HandMadeMap(Project, TGridRecording::GROUND_SAMPLE);
    EXPECT_EQ(Map.GetNOut(), SLICES);
    EXPECT_EQ(Map.m_ZeroIndex, Expected.m_ZeroIndex);
    ExpectOracle(Project, Volume, Expected, TGridRecording::GROUND_SAMPLE);
    for (TGridViewStage Stage : {GVS_PARALLEL_Y, GVS_PARALLEL_X})
    {
        const bool bVert = Stage == GVS_PARALLEL_Y;
        float* const* ppCells = bVert ? Volume.m_ppVertData : Volume.m_ppHorzData;
        for (unsigned uLine = 0; uLine < m_Grid.Lines(Stage); ++uLine)
            for (unsigned p = 0; p < m_Grid.Points(Stage); ++p)
            {
                // The four EM values follow the depth slices. They are expected to be scaled only,
                // with no filter, migration or resampling applied.
                const float* pEM = ppCells[uLine * m_Grid.Points(Stage) + p] + SLICES;
                std::vector<float> Expected;
                for (int16_t iValue : TGridRecording::EMValues(Stage, uLine, p))
                    Expected.push_back(iValue * SAMPLE_SCALE);
                EXPECT_EQ(std::vector<float>(pEM, pEM + 4), Expected) << uLine << " " << p;
            }
    }
}

// The first line parallel to Y measures the ground surface anew; the
// migration of every line, that first one included, starts from the new
// sample, and the depth map follows it.
TEST_F(VolumeBuildTest, AStoredGroundSampleOtherThanTheMeasuredOne)
{
    const int OLD_Z = 8;
    // Set before recording, so that the opened project already carries the outdated sample, as the
    // assertion below confirms.
    m_Grid.m_iZSample = OLD_Z;
    TProject Project;
    RecordAndOpen(Project);
    ASSERT_EQ(ZSample(Project), OLD_Z);
    TProject::TSettings& S = Project.m_Settings;
    // Migration has to be on here, since its tables are what would differ if they were made for
    // the old sample.
    S.m_bMigration = true;
    S.m_iDelmeanValue = 5;
    TResampMap Map;
    Map.AllocateDepthScale(Get3D_DepthScale(Project, SLICES), false);
    // Kept before the build, which changes the map in place. The later inequality shows that the
    // map really moved.
    const int iOldZeroIndex = Map.m_ZeroIndex;
    T_3D_Matrix Volume;
    ASSERT_TRUE(Volume.Create(Project, Map));
    ASSERT_TRUE(Volume.BuildFromRawData(Project, Map)) << Text(GetErrorText());

    const int Z = TGridRecording::GROUND_SAMPLE;
    EXPECT_EQ(ZSample(Project), Z);
    const TResampMap Expected = HandMadeMap(Project, Z);
    EXPECT_EQ(Map.m_ZeroIndex, Expected.m_ZeroIndex);
    EXPECT_NE(Map.m_ZeroIndex, iOldZeroIndex);
    ExpectOracle(Project, Volume, Expected, Z);
    // Tables made for the stored sample would have migrated otherwise.
    EXPECT_NE(VolumeLine(Volume, GVS_PARALLEL_Y, 0),
              OracleLine(Project, Expected, GVS_PARALLEL_Y, 0, OLD_Z));
}

// Traces whose air wave starts a sample late at three points of every four.
class TLateGround : public TGridRecording
{
public:
    // Works on a copy of the scene, so the shift of one trace does not add up over later calls.
    // Points 0, 4, 8, 12 and 16 keep the scene's timing and the other 12 of 17 start one sample
    // later.
    std::vector<int16_t> RawTrace(TGridViewStage Stage, unsigned uLine,
                                  unsigned uPoint) const override
    {
        scene::TScene Scene = m_Scene;
        if (uPoint % 4)
            Scene.m_Timing.m_dGroundSample += 1;
        return Scene.RawTraceAt(PlaceOf(Stage, uLine, uPoint));
    }
};

TEST_F(VolumeBuildTest, TheGroundSampleIsTheMeanFirstArrivalRoundedDown)
{
    TLateGround Late;
    TProject Project;
    RecordAndOpen(Project, Late);
    // 5 points at 20 and 12 at 21: 352 / 17 = 20.7.
    unsigned uSum = 0;
    for (unsigned p = 0; p < 17; ++p)
    {
        std::vector<float> Trace;
        for (int16_t iSample : Late.RawTrace(GVS_PARALLEL_Y, 0, p))
            Trace.push_back(iSample * SAMPLE_SCALE);
        uSum += static_cast<unsigned>(T_3D_Matrix::FindFirstArrival(Trace.data(), 128));
    }
    // Confirms the premise before the build: 5 * 20 + 12 * 21 = 352. With a mean of 20.7 the
    // expected 20 tells rounding down from rounding to the nearest, which would give 21.
    ASSERT_EQ(uSum, 352u);
    TResampMap Map;
    Map.AllocateDepthScale(Get3D_DepthScale(Project, SLICES), false);
    T_3D_Matrix Volume;
    ASSERT_TRUE(Volume.Create(Project, Map));
    ASSERT_TRUE(Volume.BuildFromRawData(Project, Map)) << Text(GetErrorText());
    EXPECT_EQ(ZSample(Project), 20);
}

TEST_F(VolumeBuildTest, AnUnreadableTraceEndsTheBuild)
{
    // A stored sample that differs from the measured one, so that the last check can show that the
    // measurement took place before the failure.
    m_Grid.m_iZSample = 8;
    TProject Project;
    RecordAndOpen(Project);
    TResampMap Map;
    Map.AllocateDepthScale(Get3D_DepthScale(Project, SLICES), false);
    T_3D_Matrix Volume;
    ASSERT_TRUE(Volume.Create(Project, Map));
    // The lines parallel to X lose their second half.
    const std::string Path = DISK + "3D_0001_2.qv6";
    // Shortened only after the project is open, so the fault is met while reading traces. The
    // lines parallel to Y are in another file and stay whole.
    fs::resize_file(Path, fs::file_size(Path) / 2);
    GetErrorText() = "";
    EXPECT_FALSE(Volume.BuildFromRawData(Project, Map));
    EXPECT_EQ(Text(GetErrorText()), "Error reading from file \"/mnt/hda1/3D_0001_2.qv6\".");
    GetErrorText() = "";
    // Measured on the first line, which was whole.
    EXPECT_EQ(ZSample(Project), TGridRecording::GROUND_SAMPLE);
}

// ---------------------------------------------------------------------------
// Slabs

// Evaluation values: "Z-SLICE", "THICKNESS", AGC and threshold.
TProject::TSettings SlabSettings(unsigned uZ, unsigned uThickness, bool bAGC = false,
                                 unsigned uWindow = 40, unsigned uScale = 5000, int iLevel = 0)
{
    // The defaults keep the AGC off and the threshold level at 0, so a test names only the values
    // it is about.
    TProject::TSettings S;
    S.m_szZSlice = uZ;
    S.m_szThickness = uThickness;
    S.m_bAGC_On = bAGC;
    S.m_szAGC_Window = uWindow;
    S.m_szAGC_Scale = uScale;
    S.m_ThresholdLevel = iLevel;
    return S;
}

TEST(VolumeSlabTest, ApertureTakesTheSliceOrThePeakToPeakAroundIt)
{
    // Three cells of mixed, positive and negative sign. The last two show that 0 takes part in the
    // range: over slices 2 to 4 the positive cell gives 0.6 - 0 = 0.6, not 0.6 - 0.2 = 0.4.
    std::vector<float> Mixed = {0.1f, -0.3f, 0.5f, 0.2f, -0.6f, 0.4f, 0.3f, -0.2f};
    std::vector<float> Positive = {0.1f, 0.3f, 0.5f, 0.2f, 0.6f, 0.4f, 0.3f, 0.2f};
    std::vector<float> Negative = {-0.1f, -0.3f, -0.5f, -0.2f, -0.6f, -0.4f, -0.3f, -0.2f};
    float* Cells[] = {Mixed.data(), Positive.data(), Negative.data()};
    T_3D_Matrix Volume;
    // The aperture reads the cells from its arguments, so the volume needs no grid here, only the
    // slice count that its window is cut to.
    Volume.m_szNDepthSlices = 8;
    // Half the thickness, rounded down, is taken on either side of the slice, so 2 and 3 give the
    // same window and 0 and 1 give the slice itself. For the mixed cell at slice 3 with thickness
    // 3 the result is 0.5 - (-0.6) = 1.1.
    const struct
    {
        unsigned m_uZ, m_uThickness;
        std::vector<float> m_Slab;
    } Cases[] = {
        // The signed value of the slice.
        {3, 0, {0.2f, 0.2f, -0.2f}},
        {3, 1, {0.2f, 0.2f, -0.2f}},
        // Slices 2 to 4, 0 counted.
        {3, 2, {1.1f, 0.6f, 0.6f}},
        {3, 3, {1.1f, 0.6f, 0.6f}},
        // Slices 1 to 5.
        {3, 4, {1.1f, 0.6f, 0.6f}},
        // Cut to the cell: slices 0 to 2, and 5 to 7.
        {0, 5, {0.8f, 0.5f, 0.5f}},
        {7, 5, {0.6f, 0.4f, 0.4f}},
    };
    for (const auto& Case : Cases)
    {
        std::vector<float> Slab(3);
        Volume.ApplyAperture(SlabSettings(Case.m_uZ, Case.m_uThickness), Cells, Slab.data(), 1, 3);
        for (unsigned c = 0; c < 3; ++c)
            EXPECT_FLOAT_EQ(Slab[c], Case.m_Slab[c])
                << "Z " << Case.m_uZ << ", thickness " << Case.m_uThickness << ", cell " << c;
    }
}

// Rows of 9 points with "AGC WINDOW" 4 (h = 2) and "AGC SCALE" 100 (5 x):
// positions 0 to 2 grow their windows and keep a floor of 0.0005, 3 to 6
// slide full ones, 7 and 8 shrink them, floor 0.005 from 3 on. Rows shorter
// than the window cut each window to the row, the floor following the
// position all the same.
TEST(VolumeSlabTest, AGCDividesByTheMeanMagnitudeAroundEachPoint)
{
    // Worked from the first row: position 0 sees [0, 2] with a mean magnitude of (1 + 2 + 3) / 3 =
    // 2, and position 5 sees [3, 7] with (0 + 4 + 1 + 2 + 0) / 5 = 1.4. At the end position 8 sees
    // only [6, 8], 5 / 3. The divisor is the mean or the floor, whichever is larger.
    const struct
    {
        const char* m_pszWhat;
        unsigned m_uWindow;
        std::vector<float> m_Row;
        // Before the scale.
        std::vector<double> m_Gained;
    } Cases[] = {
        {"means",
         4,
         {1, -2, 3, 0, 4, -1, 2, 0, -3},
         {1 / 2.0, -2 / 1.5, 3 / 2.0, 0, 4 / 2.0, -1 / 1.4, 2 / 2.0, 0, -3 / (5 / 3.0)}},
        // Means 0.0001, 0.000325, 0.00066, then 0.00084 ... 0.003.
        {"floors",
         4,
         {0.0001f, 0, 0.0002f, 0.001f, 0.002f, 0.001f, 0.003f, 0.004f, 0.002f},
         {0.2, 0, 0.0002 / 0.00066, 0.2, 0.4, 0.2, 0.6, 0.8, 0.4}},
        {"zeros", 4, std::vector<float>(9, 0.0f), std::vector<double>(9, 0.0)},
        // h = 4: every window is the whole row.
        {"3 points, window 8", 8, {1, -2, 4}, {3 / 7.0, -6 / 7.0, 12 / 7.0}},
        {"1 point", 8, {-0.5f}, {-1}},
        // h = 4: windows [0, 4], then [0, 5] up to position 4, [1, 5] at 5.
        {"6 points, window 8",
         8,
         {1, 2, 3, 4, 5, 6},
         {1 / 3.0, 2 / 3.5, 3 / 3.5, 4 / 3.5, 5 / 3.5, 6 / 4.0}},
        // Means 0.0002, then 0.0005 (not above the floor), 0.0004 at 5.
        {"6 points under the floors", 8, {0.001f, 0, 0, 0, 0, 0.002f}, {2, 0, 0, 0, 0, 0.4}},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pszWhat);
        const unsigned n = static_cast<unsigned>(Case.m_Row.size());
        // Twice: each row starts its sums afresh.
        std::vector<float> Slab = Case.m_Row;
        Slab.insert(Slab.end(), Case.m_Row.begin(), Case.m_Row.end());
        T_3D_Matrix::ApplyAGC(SlabSettings(0, 1, true, Case.m_uWindow, 100), Slab.data(), 2, n);
        for (unsigned i = 0; i < 2 * n; ++i)
            EXPECT_FLOAT_EQ(Slab[i], static_cast<float>(5 * Case.m_Gained[i % n])) << i;
    }
    // Off, nothing changes.
    std::vector<float> Row = {1, -2, 3};
    // With the AGC off the scale is not applied either, so the row stays equal to the last bit.
    T_3D_Matrix::ApplyAGC(SlabSettings(0, 1, false, 4, 100), Row.data(), 1, 3);
    EXPECT_EQ(Row, (std::vector<float>{1, -2, 3}));
}

// Rows of 12 points and more lose their level, the mean of the n / 2 - 5
// values from n / 2 on; every row is clamped to +-1 (values beyond by less
// than 0.0001 kept), then the threshold's sign picks the polarity kept.
TEST(VolumeSlabTest, ThresholdRemovesTheLevelAndKeepsOnePolarity)
{
    // n = 14: the level is the mean of values 7 and 8, 0.25; values 2 and 3
    // lie beyond +-1 by less than 0.0001.
    const std::vector<float> Row14 = {1.3f,   -0.8f,  1.25005f, -0.75008f, 0.5f, -0.1f, 0.2f,
                                      0.375f, 0.125f, 0.3f,     0.4f,      0,    0.7f,  -0.3f};
    // Subtracts the level of 0.25 and clamps by hand. Values 0 and 1 come to 1.05 and -1.05 and
    // are cut to 1 and -1, while values 2 and 3 come to 1.00005 and -1.00008 and stay within the
    // tolerance.
    const std::vector<float> Leveled14 = [&]
    {
        std::vector<float> Leveled;
        for (float f : Row14)
            Leveled.push_back(static_cast<float>(f - 0.25));
        Leveled[0] = 1;
        Leveled[1] = -1;
        return Leveled;
    }();
    // n = 12: the level is value 6 alone.
    const std::vector<float> Row12 = {1.7f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f,
                                      0.5f, 0.5f, 0.5f, 0.5f, 0.5f, -0.1f};
    // The first value is 1.7 - 0.5 = 1.2, cut to 1, and the last is -0.1 - 0.5 = -0.6.
    const std::vector<float> Leveled12 = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -0.6f};
    // Shorter rows keep their level and are clamped all the same.
    const std::vector<float> Row11 = {1.7f, 0.5f, 0.5f, 0.5f, 0.5f, -1.5f,
                                      0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    // For 11 points 11 / 2 - 5 is 0, so there is no value to average and nothing is subtracted. A
    // shorter row would make the count negative, which is why the length has to be tested first.
    const std::vector<float> Clamped11 = {1,    0.5f, 0.5f, 0.5f, 0.5f, -1,
                                          0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    const std::vector<float> Row2 = {1.5f, -0.3f};
    const std::vector<float> Clamped2 = {1, -0.3f};
    // Applies the polarity to the levelled and clamped values, so a sample that turned negative
    // only through the levelling is judged as negative. Only the sign of the level counts, and 0
    // keeps both polarities.
    const auto Kept = [](std::vector<float> Row, int iLevel)
    {
        for (float& f : Row)
            if ((iLevel > 0 && f < 0) || (iLevel < 0 && f > 0))
                f = 0;
        return Row;
    };
    for (int iLevel : {0, 5, -5})
        for (const auto& [pRow, pExpected] :
             {std::pair(&Row14, &Leveled14), std::pair(&Row12, &Leveled12),
              std::pair(&Row11, &Clamped11), std::pair(&Row2, &Clamped2)})
        {
            SCOPED_TRACE("level " + std::to_string(iLevel) + ", " + std::to_string(pRow->size()) +
                         " points");
            const unsigned n = static_cast<unsigned>(pRow->size());
            std::vector<float> Slab = *pRow;
            // The row is given twice, so the second must find its own level and start at the right
            // offset.
            Slab.insert(Slab.end(), pRow->begin(), pRow->end());
            T_3D_Matrix::ApplyThreshold(SlabSettings(0, 1, false, 40, 5000, iLevel), Slab.data(), 2,
                                        n);
            const std::vector<float> Expected = Kept(*pExpected, iLevel);
            for (unsigned i = 0; i < 2 * n; ++i)
                EXPECT_FLOAT_EQ(Slab[i], Expected[i % n]) << i;
        }
}

// The slabs of both directions, from cells that stay as they were; with the
// AGC off the aperture's values go straight to the threshold.
TEST(VolumeSlabTest, DynamicFiltersFillBothSlabsAndLeaveTheCells)
{
    TGridSettings Grid(1, 0.8, 0.2, 0.05);
    T_3D_Matrix Volume;
    ASSERT_TRUE(Volume.Create(Grid.m_Project, DepthMap(8)));
    // The values vary with both the cell and the slice and run through the EM values too, so a
    // mixed-up index shows in the slabs.
    const auto Fill = [&](float** ppCells, size_t szCells)
    {
        for (size_t c = 0; c < szCells; ++c)
            for (unsigned k = 0; k < Volume.GetCellLength(); ++k)
                ppCells[c][k] = std::sin(0.37f * float(c) + 1.3f * float(k)) * 0.8f;
    };
    Fill(Volume.m_ppVertData, VertCells(Volume));
    Fill(Volume.m_ppHorzData, HorzCells(Volume));
    // Takes a snapshot of whole cells in both directions, EM values included.
    const auto Cells = [&]
    {
        std::vector<float> All;
        for (const auto& [ppCells, szCells] : {std::pair(Volume.m_ppVertData, VertCells(Volume)),
                                               std::pair(Volume.m_ppHorzData, HorzCells(Volume))})
            for (size_t c = 0; c < szCells; ++c)
                All.insert(All.end(), ppCells[c], ppCells[c] + Volume.GetCellLength());
        return All;
    };
    const std::vector<float> Before = Cells();
    for (bool bAGC : {false, true})
    {
        SCOPED_TRACE(bAGC ? "AGC on" : "AGC off");
        // Thickness 3 at slice 5 covers slices 4 to 6. Peak-to-peak values are never negative, but
        // rows of 17 and 21 points lose their level first, which leaves negative values for the
        // level of -3 to keep.
        const TProject::TSettings S = SlabSettings(5, 3, bAGC, 6, 5000, -3);
        Volume.ApplyDynamicFilters(S);
        for (const auto& [ppCells, pSlice, uRows, uLength] :
             {std::tuple(Volume.m_ppVertData, Volume.m_pVertSlice, Volume.m_szNVertProfiles,
                         Volume.m_szVertProfileLength),
              std::tuple(Volume.m_ppHorzData, Volume.m_pHorzSlice, Volume.m_szNHorzProfiles,
                         Volume.m_szHorzProfileLength)})
        {
            // The expected slab is made by the aperture and the threshold alone, written to its
            // own buffer with the AGC left out.
            std::vector<float> Expected(size_t{uRows} * uLength);
            Volume.ApplyAperture(S, ppCells, Expected.data(), uRows, uLength);
            T_3D_Matrix::ApplyThreshold(S, Expected.data(), uRows, uLength);
            // One comparison serves both passes: the slabs must be equal with the AGC off and must
            // differ with it on, which would catch a gain stage that is skipped.
            EXPECT_EQ(std::vector<float>(pSlice, pSlice + Expected.size()) == Expected, !bAGC);
        }
        // The filters run again on each change of the settings, so they must start from unchanged
        // cells. The second pass here would already suffer if the first had written to them.
        EXPECT_EQ(Cells(), Before);
    }
}

} // namespace
