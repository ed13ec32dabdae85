// The EM channel of a 3D grid: the spike filter and the placing of the EM
// readings on the volume's lines, the map of the EM rows across the lines,
// and the range and scale of the EM values and of the EM top-view image.

#include "app/em_resampmap.h"

#include "app/3d_matrix.h"
#include "app/3d_renderers.h"

#include "support/grid_settings.h"
#include "support/temp_folder.h"
#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{

// The four EM readings of each point of one line.
using TLine = std::vector<std::array<float, 4>>;

// The lines' cells, made as the volume makes its own, so that its Release
// frees them.
void SetLines(float**& ppCells, float*& pEM, unsigned& uLines, unsigned& uPoints,
              const std::vector<TLine>& Lines)
{
    uLines = static_cast<unsigned>(Lines.size());
    uPoints = Lines.empty() ? 0 : static_cast<unsigned>(Lines[0].size());
    ppCells = T_3D_Matrix::NewCells(size_t{uLines} * uPoints, 4);
    pEM = new float[2 * size_t{uLines} * uPoints]();
    for (unsigned l = 0; l < uLines; ++l)
        for (unsigned t = 0; t < uPoints; ++t)
            std::copy(Lines[l][t].begin(), Lines[l][t].end(), ppCells[l * uPoints + t]);
}

// A volume of cells without depth slices: only the EM readings of the lines
// parallel to Y (Vert) and to X (Horz), points 0.1 m apart, EM separation
// dSeparation.
void SetVolume(T_3D_Matrix& Volume, const std::vector<TLine>& Vert, const std::vector<TLine>& Horz,
               double dSeparation = 0.3)
{
    Volume.Release();
    Volume.m_bHasEM = true;
    Volume.m_szNDepthSlices = 0;
    Volume.m_dPointInterval = 0.1;
    Volume.m_dEMSeparation = dSeparation;
    SetLines(Volume.m_ppVertData, Volume.m_pVertEM, Volume.m_szNVertProfiles,
             Volume.m_szVertProfileLength, Vert);
    SetLines(Volume.m_ppHorzData, Volume.m_pHorzEM, Volume.m_szNHorzProfiles,
             Volume.m_szHorzProfileLength, Horz);
}

// Reading v of point t of line l: l x 1000 + v x 100 + t, so that every
// value tells where it came from.
std::vector<TLine> CodedLines(unsigned uLines, unsigned uPoints)
{
    std::vector<TLine> Lines(uLines, TLine(uPoints));
    for (unsigned l = 0; l < uLines; ++l)
        for (unsigned t = 0; t < uPoints; ++t)
            for (unsigned v = 0; v < 4; ++v)
                Lines[l][t][v] = float(1000 * l + 100 * v + t);
    return Lines;
}

std::vector<float> Values(const float* pValues, size_t szFirst, size_t szN)
{
    return std::vector<float>(pValues + szFirst, pValues + szFirst + szN);
}

// Reading v of every point of line 0 of a direction.
std::vector<float> Readings(float** ppCells, unsigned uPoints, unsigned v)
{
    std::vector<float> Result;
    for (unsigned t = 0; t < uPoints; ++t)
        Result.push_back(ppCells[t][v]);
    return Result;
}

// ---------------------------------------------------------------------------
// Spike filter

// One EM value of a line of points, before and after, the same along either
// direction.
TEST(EMSpikeFilterTest, ValuesAboveATenthBecomeTheMeanOfTheirNeighbours)
{
    const float f3276 = 3276 * SAMPLE_SCALE;
    const float f3277 = 3277 * SAMPLE_SCALE;
    const struct
    {
        const char* m_pszWhat;
        unsigned m_uValue;
        std::vector<float> m_Line;
        std::vector<float> m_Filtered;
    } Cases[] = {
        {"a stored 3276 stays", 1, {f3276, 0.05f, 0.02f}, {f3276, 0.05f, 0.02f}},
        {"3277 at the first point takes point 1", 0, {f3277, 0.05f, 0.02f}, {0.05f, 0.05f, 0.02f}},
        {"the last point takes the one before it", 2, {0.0f, 0.04f, 0.3f}, {0.0f, 0.04f, 0.04f}},
        // The first 0.5 becomes 0.25, which the next point sees as its
        // neighbour.
        {"a replaced value is the next one's neighbour",
         1,
         {0.0f, 0.5f, 0.5f, 0.0625f},
         {0.0f, 0.25f, 0.15625f, 0.0625f}},
        {"the fourth value has no spikes", 3, {0.9f, 0.9f, 0.9f}, {0.9f, 0.9f, 0.9f}},
        {"a line of one point keeps its value", 0, {0.7f}, {0.7f}},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pszWhat);
        TLine Line(Case.m_Line.size(), {0, 0, 0, 0});
        for (size_t t = 0; t < Line.size(); ++t)
            Line[t][Case.m_uValue] = Case.m_Line[t];
        T_3D_Matrix Volume;
        SetVolume(Volume, {Line, Line}, {Line});
        Volume.ApplyEMSpikeFilter();
        const unsigned P = Volume.m_szVertProfileLength;
        for (float** ppLine : {Volume.m_ppVertData, Volume.m_ppVertData + P, Volume.m_ppHorzData})
            EXPECT_EQ(Readings(ppLine, P, Case.m_uValue), Case.m_Filtered);
    }
}

TEST(EMSpikeFilterTest, NothingWithoutEM)
{
    T_3D_Matrix Volume;
    SetVolume(Volume, {{{0.5f, 0.5f, 0.5f, 0.5f}, {0, 0, 0, 0}}}, {{{0.5f, 0.5f, 0.5f, 0.5f}}});
    Volume.m_bHasEM = false;
    Volume.ApplyEMSpikeFilter();
    EXPECT_EQ(Readings(Volume.m_ppVertData, 2, 0), (std::vector<float>{0.5f, 0}));
}

// ---------------------------------------------------------------------------
// Positioning

// Readings coded l x 1000 + v x 100 + t: values 0 and 1 land D points ahead
// of their trace, 2 and 3 D points behind it. Lines parallel to Y take one
// reading within D + 1 points of either end, lines parallel to X within D.
TEST(EMPositionTest, ReadingsMoveHalfTheSeparationAlongTheirLine)
{
    const struct
    {
        const char* m_pszWhat;
        double m_dSeparation;
        unsigned m_uVertPoints, m_uHorzPoints;
        std::vector<float> m_Vert0, m_Vert1, m_Horz0, m_Horz1;
    } Cases[] = {
        {"D = 2",
         0.4,
         8,
         10,
         {202, 203, 204, 103, 104, 3, 4, 5},
         {302, 303, 304, 203, 204, 103, 104, 105},
         {202, 203, 102, 103, 104, 105, 106, 107, 6, 7},
         {302, 303, 202, 203, 204, 205, 206, 207, 106, 107}},
        // Below twice the point interval both readings of a trace stay on it.
        {"D = 0",
         0.19,
         4,
         4,
         {200, 101, 102, 3},
         {300, 201, 202, 103},
         {100, 101, 102, 103},
         {200, 201, 202, 203}},
        // Too short for D: the trace nearest to the missing one.
        {"lines shorter than 2D + 1",
         0.4,
         3,
         3,
         {202, 202, 202},
         {302, 302, 302},
         {202, 202, 0},
         {302, 302, 100}},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pszWhat);
        T_3D_Matrix Volume;
        SetVolume(Volume, CodedLines(2, Case.m_uVertPoints), CodedLines(2, Case.m_uHorzPoints),
                  Case.m_dSeparation);
        Volume.PositionEmData();
        const unsigned P = Case.m_uVertPoints;
        const unsigned Q = Case.m_uHorzPoints;
        EXPECT_EQ(Values(Volume.m_pVertEM, 0, P), Case.m_Vert0);
        EXPECT_EQ(Values(Volume.m_pVertEM, P, P), Case.m_Vert1);
        EXPECT_EQ(Values(Volume.m_pHorzEM, 0, Q), Case.m_Horz0);
        EXPECT_EQ(Values(Volume.m_pHorzEM, Q, Q), Case.m_Horz1);
        // Line 1's rows follow line 0's.
        std::vector<float> Line1 = Case.m_Vert0;
        for (float& f : Line1)
            f += 1000;
        EXPECT_EQ(Values(Volume.m_pVertEM, 2 * P, P), Line1);
    }
}

TEST(EMPositionTest, NothingWithoutEMAndNoSeparationOutsideTheGrid)
{
    T_3D_Matrix Volume;
    SetVolume(Volume, CodedLines(1, 3), CodedLines(1, 3));
    Volume.m_bHasEM = false;
    Volume.PositionEmData();
    EXPECT_EQ(Values(Volume.m_pVertEM, 0, 6), std::vector<float>(6, 0.0f));
    Volume.m_bHasEM = true;
    for (const double dSeparation : {-0.2, std::numeric_limits<double>::quiet_NaN(), 1e9})
    {
        Volume.m_dEMSeparation = dSeparation;
        EXPECT_NE(ErrorOf([&] { Volume.PositionEmData(); }).find("The antenna's EM separation of "),
                  std::string::npos)
            << dSeparation;
    }
}

// ---------------------------------------------------------------------------
// The map across the lines

struct TEntry
{
    int m_iPosition, m_iProfile, m_iRow;

    bool operator==(const TEntry& Other) const
    {
        return m_iPosition == Other.m_iPosition && m_iProfile == Other.m_iProfile &&
               m_iRow == Other.m_iRow;
    }
};

std::ostream& operator<<(std::ostream& Out, const TEntry& Entry)
{
    return Out << "{" << Entry.m_iPosition << ", line " << Entry.m_iProfile << ", row "
               << Entry.m_iRow << "}";
}

std::vector<TEntry> Entries(const TEmResampMap& Map)
{
    std::vector<TEntry> Result;
    for (unsigned i = 0; i < Map.m_szNItems; ++i)
        Result.push_back(
            {Map.m_pItems[i].m_iPosition, Map.m_pItems[i].m_iProfile, Map.m_pItems[i].m_iRow});
    return Result;
}

// For every output: the positions of its two brackets on a walk, and its
// fraction.
std::vector<std::string> Walked(const TEmResampMap& Map)
{
    std::vector<std::string> Result;
    TEmResampMap::TWalk Walk(Map);
    for (unsigned o = 0; o < Map.m_szNOut; ++o)
    {
        Walk.MoveTo(o);
        char szText[64];
        std::snprintf(szText, sizeof szText, "%d %d %.4g", Walk.Left().m_iPosition,
                      Walk.Right().m_iPosition, Map.m_pFracs[o]);
        Result.push_back(szText);
    }
    return Result;
}

void SetCounts(TEmResampMap& Map, TEmResampMap::enumMode Mode, unsigned uOut, unsigned uProfiles,
               unsigned uStep, unsigned uOffset, unsigned uMergeDist)
{
    Map.m_Mode = Mode;
    Map.m_szNOut = uOut;
    Map.m_szNProfiles = uProfiles;
    Map.m_szStep = uStep;
    Map.m_szOffset = uOffset;
    Map.m_szMergeDist = uMergeDist;
}

const TEmResampMap::enumMode X = TEmResampMap::EM_MODE_X;
const TEmResampMap::enumMode Y = TEmResampMap::EM_MODE_Y;

TEST(EMResampMapTest, BracketsAndFractionsAcrossTheLines)
{
    const struct
    {
        const char* m_pszWhat;
        TEmResampMap::enumMode m_Mode;
        unsigned m_uOut, m_uProfiles, m_uStep, m_uOffset, m_uMergeDist;
        std::vector<TEntry> m_Entries;
        std::vector<std::string> m_Walk;
    } Cases[] = {
        {"rows 2 either side of lines 10 apart",
         X,
         13,
         2,
         10,
         2,
         1,
         {{-2, 0, 0}, {2, 0, 1}, {8, 1, 0}, {12, 1, 1}},
         {"-2 2 0.5", "-2 2 0.75", "2 8 0", "2 8 0.1667", "2 8 0.3333", "2 8 0.5", "2 8 0.6667",
          "2 8 0.8333", "8 12 0", "8 12 0.25", "8 12 0.5", "8 12 0.75", "12 12 0"}},
        // Each line's rows the other way round.
        {"the second direction",
         Y,
         9,
         2,
         10,
         2,
         1,
         {{-2, 0, 1}, {2, 0, 0}, {8, 1, 1}, {12, 1, 0}},
         {"-2 2 0.5", "-2 2 0.75", "2 8 0", "2 8 0.1667", "2 8 0.3333", "2 8 0.5", "2 8 0.6667",
          "2 8 0.8333", "8 12 0"}},
        // Neighbouring lines' rows coincide and merge, the earlier row kept.
        {"rows that meet",
         X,
         13,
         3,
         10,
         10,
         1,
         {{-10, 0, 0}, {0, 1, 0}, {10, 0, 1}, {20, 1, 1}},
         {"0 10 0", "0 10 0.1", "0 10 0.2", "0 10 0.3", "0 10 0.4", "0 10 0.5", "0 10 0.6",
          "0 10 0.7", "0 10 0.8", "0 10 0.9", "10 20 0", "10 20 0.1", "10 20 0.2"}},
        // Without a merge distance coinciding rows stay apart: the walk takes
        // the later of them.
        {"rows that meet, no merging",
         X,
         8,
         2,
         4,
         2,
         0,
         {{-2, 0, 0}, {2, 0, 1}, {2, 1, 0}, {6, 1, 1}},
         {"-2 2 0.5", "-2 2 0.75", "2 6 0", "2 6 0.25", "2 6 0.5", "2 6 0.75", "6 6 0", "6 6 0"}},
        // Lines 3 points apart on a grid of 11: the last line at 9 leaves
        // outputs 9 and 10 without a right bracket; they hold it.
        {"a line spacing that does not divide the grid",
         X,
         11,
         4,
         3,
         0,
         1,
         {{0, 0, 0}, {3, 1, 0}, {6, 2, 0}, {9, 3, 0}},
         {"0 3 0", "0 3 0.3333", "0 3 0.6667", "3 6 0", "3 6 0.3333", "3 6 0.6667", "6 9 0",
          "6 9 0.3333", "6 9 0.6667", "9 9 0", "9 9 0"}},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pszWhat);
        TEmResampMap Map;
        SetCounts(Map, Case.m_Mode, Case.m_uOut, Case.m_uProfiles, Case.m_uStep, Case.m_uOffset,
                  Case.m_uMergeDist);
        Map.AllocateLinear();
        EXPECT_EQ(Entries(Map), Case.m_Entries);
        EXPECT_EQ(Walked(Map), Case.m_Walk);
    }
}

// The second use of a map takes counts of its own: larger arrays are made,
// smaller counts reuse the old ones, every entry and fraction written anew.
TEST(EMResampMapTest, ANewSetUpReplacesWhatTheMapHeld)
{
    TEmResampMap Map;
    SetCounts(Map, X, 11, 4, 3, 0, 1);
    Map.AllocateLinear();
    SetCounts(Map, X, 40, 9, 5, 1, 1);
    Map.AllocateLinear();
    ASSERT_EQ(Map.m_szNItems, 18u);
    EXPECT_EQ(Entries(Map).back(), (TEntry{41, 8, 1}));
    // Between line 7's second row at 36 and line 8's first at 39.
    EXPECT_FLOAT_EQ(Map.m_pFracs[38], 2 / 3.0f);
    SetCounts(Map, Y, 4, 2, 2, 0, 1);
    Map.AllocateLinear();
    EXPECT_EQ(Entries(Map), (std::vector<TEntry>{{0, 0, 0}, {2, 1, 0}}));
    EXPECT_EQ(Walked(Map), (std::vector<std::string>{"0 2 0", "0 2 0.5", "2 2 0", "2 2 0"}));
    Map.Init();
    EXPECT_EQ(Map.m_pItems, nullptr);
    EXPECT_EQ(Map.m_pFracs, nullptr);
}

// The counts from a project: the grid in its 3D length unit, the line
// spacing in whole point intervals (rounded: a reopened project's 7-decimal
// point interval would lose one by truncation), half the antenna's EM
// separation in points (truncated) and 3 cm in points (rounded).
TEST(EMResampMapTest, SetUpFromTheProjectsGrid)
{
    const struct
    {
        const char* m_pszWhat;
        bool m_bSmall;
        double m_dX, m_dY, m_dLineSpacing, m_dPointInterval, m_dSeparation;
        unsigned m_uOutX, m_uProfilesX, m_uOutY, m_uProfilesY, m_uStep, m_uOffset, m_uMerge;
    } Cases[] = {
        {"metres", false, 1.0, 0.5, 0.5, 0.05, 0.2, 21, 3, 11, 2, 10, 2, 1},
        {"centimetres", true, 100, 50, 50, 5, 0.2, 21, 3, 11, 2, 10, 2, 1},
        {"a reopened point interval", false, 2.0, 1.0, 1.0, 0.0666667, 0.3, 31, 3, 16, 2, 15, 2, 0},
        {"a spacing of 3.5 intervals", false, 1.0, 0.7, 0.35, 0.1, 0.3, 11, 4, 8, 3, 4, 1, 0},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pszWhat);
        TGridSettings Grid(0, 0, 0, Case.m_dPointInterval);
        TProject::TSettings& S = Grid.m_Project.m_Settings;
        S.m_bSmall3D_LengthUnits = Case.m_bSmall;
        S.m_GridSizes[UNITS_SI][Case.m_bSmall] = TSize<double>(Case.m_dX, Case.m_dY);
        S.m_dLineSpacings[UNITS_SI][Case.m_bSmall] = Case.m_dLineSpacing;
        Grid.m_Antenna.m_dEMSeparation = Case.m_dSeparation;
        for (const TEmResampMap::enumMode Mode : {X, Y})
        {
            TEmResampMap Map;
            Map.AllocateLinear(Grid.m_Project, Mode);
            EXPECT_EQ(Map.m_Mode, Mode);
            EXPECT_EQ(Map.m_szNOut, Mode == X ? Case.m_uOutX : Case.m_uOutY);
            EXPECT_EQ(Map.m_szNProfiles, Mode == X ? Case.m_uProfilesX : Case.m_uProfilesY);
            EXPECT_EQ(Map.m_szStep, Case.m_uStep);
            EXPECT_EQ(Map.m_szOffset, Case.m_uOffset);
            EXPECT_EQ(Map.m_szMergeDist, Case.m_uMerge);
            EXPECT_GT(Map.m_szNItems, 0u);
        }
    }
}

// ---------------------------------------------------------------------------
// Values

TEST(EMValuesTest, TheRangeOfBothDirectionsRows)
{
    T_3D_Matrix Volume;
    SetVolume(Volume, CodedLines(2, 3), CodedLines(1, 4));
    std::fill_n(Volume.m_pVertEM, 12, 0.5f);
    std::fill_n(Volume.m_pHorzEM, 8, 0.25f);
    Volume.m_pVertEM[7] = 2;
    Volume.m_pHorzEM[6] = -3;
    const TSegment<float> Range = GetMinMaxEMData(Volume);
    EXPECT_EQ(Range.m_First, -3);
    EXPECT_EQ(Range.m_Last, 2);
}

// An image of 3 points along Y and 2 along X in rows of 512 floats, the rest
// of the rows a guard that nothing reads or writes.
class EMImageTest : public testing::Test
{
protected:
    EMImageTest() : m_Image(3 * TOP_VIEW_ROW, GUARD)
    {
        m_Volume.m_szVertProfileLength = 3;
        m_Volume.m_szHorzProfileLength = 2;
    }

    void Set(std::vector<float> Row0, std::vector<float> Row1)
    {
        std::copy(Row0.begin(), Row0.end(), m_Image.begin());
        std::copy(Row1.begin(), Row1.end(), m_Image.begin() + TOP_VIEW_ROW);
    }

    std::vector<float> Row(unsigned x) const
    {
        return Values(m_Image.data(), size_t{x} * TOP_VIEW_ROW, 3);
    }

    bool GuardKept() const
    {
        for (size_t i = 0; i < m_Image.size(); ++i)
            if (i % TOP_VIEW_ROW >= 3 || i >= 2 * TOP_VIEW_ROW)
                if (m_Image[i] != GUARD)
                    return false;
        return true;
    }

    static constexpr float GUARD = 77;
    T_3D_Matrix m_Volume;
    std::vector<float> m_Image;
};

// The smallest value goes to -1 and the largest to gain / 10 - 1.
TEST_F(EMImageTest, TheGainSpreadsTheImageFromMinusOne)
{
    const struct
    {
        int m_iGain;
        std::vector<float> m_Row0, m_Row1;
    } Cases[] = {
        {10, {-1, -0.75f, -0.5f}, {-0.25f, 0, -0.5f}},
        {20, {-1, -0.5f, 0}, {0.5f, 1, 0}},
        {40, {-1, 0, 1}, {2, 3, 1}},
    };
    for (const auto& Case : Cases)
    {
        Set({-3, -1, 1}, {3, 5, 1});
        const TSegment<float> Range = MinMaxDB(m_Volume, m_Image.data());
        EXPECT_EQ(Range.m_First, -3);
        EXPECT_EQ(Range.m_Last, 5);
        AdjustEMDB(m_Volume, Case.m_iGain, m_Image.data());
        EXPECT_EQ(Row(0), Case.m_Row0) << Case.m_iGain;
        EXPECT_EQ(Row(1), Case.m_Row1) << Case.m_iGain;
        EXPECT_TRUE(GuardKept());
    }
}

TEST_F(EMImageTest, AConstantImageStaysAsItIs)
{
    Set({0.4f, 0.4f, 0.4f}, {0.4f, 0.4f, 0.4f});
    AdjustEMDB(m_Volume, 20, m_Image.data());
    EXPECT_EQ(Row(0), std::vector<float>(3, 0.4f));
    EXPECT_EQ(Row(1), std::vector<float>(3, 0.4f));
}

} // namespace
