#include "app/em_resampmap.h"

#include "YRB_YTL/debug.h"
#include "YRB_YTL/ystring.h"
#include "app/3d_matrix.h"
#include "app/3d_renderers.h"
#include "app/common.h"
#include "app/project.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{

// EM rows closer than this many metres count as one.
const double MERGE_DISTANCE = 0.03;
const double FLOOR_TOLERANCE = 1e-8;

// The array holds at least szNeeded elements, all zero.
template <class T> void ZeroedArray(T*& pArray, unsigned& szAllocated, unsigned szNeeded)
{
    if (szAllocated < szNeeded)
    {
        delete[] pArray;
        pArray = nullptr;
        szAllocated = 0;
        pArray = new T[szNeeded];
        szAllocated = szNeeded;
    }
    std::fill_n(pArray, szNeeded, T{});
}

// Each line's two rows, row 0 first: in mode X row 0 lies before its line
// and row 1 after it, in mode Y the other way round.
std::vector<TEmResampMap::TItem> Candidates(const TEmResampMap& Map)
{
    const int64_t s = Map.m_Mode == TEmResampMap::EM_MODE_X ? 1 : -1;
    std::vector<TEmResampMap::TItem> Items;
    Items.reserve(2 * size_t{Map.m_szNProfiles});
    for (unsigned i = 0; i < Map.m_szNProfiles; ++i)
    {
        const int64_t iAt = int64_t{i} * Map.m_szStep;
        const int64_t iOffset = s * Map.m_szOffset;
        Items.push_back({static_cast<int>(i), 0, static_cast<int>(iAt - iOffset)});
        Items.push_back({static_cast<int>(i), 1, static_cast<int>(iAt + iOffset)});
    }
    return Items;
}

// Each group's first entry: a group takes the entries that lie less than
// the merge distance beyond its first one.
std::vector<TEmResampMap::TItem> Merged(const std::vector<TEmResampMap::TItem>& Sorted,
                                        unsigned uMergeDist)
{
    std::vector<TEmResampMap::TItem> Groups;
    for (size_t i = 0; i < Sorted.size();)
    {
        Groups.push_back(Sorted[i]);
        const int64_t iEnd = int64_t{Sorted[i].m_iPosition} + uMergeDist;
        while (++i < Sorted.size() && Sorted[i].m_iPosition < iEnd)
        {
        }
    }
    return Groups;
}

// The left bracket of output 0: the last group before position 0, or the
// first group when none lies before it.
size_t FirstBracket(const std::vector<TEmResampMap::TItem>& Groups)
{
    size_t szFirst = 0;
    for (size_t g = 0; g < Groups.size() && Groups[g].m_iPosition < 0; ++g)
        szFirst = g;
    return szFirst;
}

// The span of a scan: both ends start at the first value; a larger one
// replaces the maximum, else a smaller one the minimum.
struct TRange
{
    explicit TRange(float fFirst) : m_Range(fFirst, fFirst) {}

    void Take(float f)
    {
        if (f > m_Range.m_Last)
            m_Range.m_Last = f;
        else if (f < m_Range.m_First)
            m_Range.m_First = f;
    }

    TSegment<float> m_Range;
};

// The image holds the grid: a point along Y per column, one along X per row.
void CheckTopViewImage(const T_3D_Matrix& Volume)
{
    YRB_CHECK(Volume.m_szVertProfileLength > 0 && Volume.m_szVertProfileLength <= TOP_VIEW_ROW &&
              Volume.m_szHorzProfileLength <= TOP_VIEW_ROWS);
}

void TakeAll(TRange& Range, const float* pValues, size_t szN)
{
    for (size_t i = 0; i < szN; ++i)
        Range.Take(pValues[i]);
}

} // namespace

unsigned EM_HalfSeparationPoints(double dEMSeparation, double dPointIntervalMetres)
{
    const double dPoints = std::floor(dEMSeparation / 2 / dPointIntervalMetres + FLOOR_TOLERANCE);
    const unsigned uLimit = TProject::MAX_3D_POINTS_ALONG_X;
    if (!(dPoints >= 0 && dPoints <= uLimit))
        ThrowErrorText(YString::Formatted("The antenna's EM separation of %g m is not a length "
                                          "from 0 to %u point intervals of the 3D grid.",
                                          dEMSeparation, uLimit));
    return static_cast<unsigned>(dPoints);
}

// ---------------------------------------------------------------------------
// The map

void TEmResampMap::Init()
{
    delete[] m_pItems;
    delete[] m_pFracs;
    m_pItems = nullptr;
    m_pFracs = nullptr;
    m_szItemsAllocated = m_szFracsAllocated = m_szNItems = 0;
}

void TEmResampMap::Setup(const TProject& Project, enumMode Mode)
{
    const TProject::TSettings& S = Project.m_Settings;
    YRB_CHECK(S.m_pAntenna);
    const TProject::TGridGeometry Grid = Project.GetGridGeometry();
    const double dPointInterval =
        S.m_dPointInterval * g_UnitsConv[S.m_Units][S.m_bSmall3D_LengthUnits][UNITS_SI][false];
    m_Mode = Mode;
    m_szNOut = Mode == EM_MODE_X ? Grid.m_szNQ : Grid.m_szNP;
    m_szNProfiles = Mode == EM_MODE_X ? Grid.m_szNV : Grid.m_szNH;
    m_szStep = Grid.m_szProfileStep;
    m_szOffset = EM_HalfSeparationPoints(S.m_pAntenna->m_dEMSeparation, dPointInterval);
    const double dMergeDist = Round(MERGE_DISTANCE / dPointInterval);
    YRB_CHECK(dMergeDist <= TProject::MAX_3D_POINTS_ALONG_X);
    m_szMergeDist = static_cast<unsigned>(dMergeDist);
}

void TEmResampMap::AllocateLinear(const TProject& Project, enumMode Mode)
{
    Setup(Project, Mode);
    AllocateLinear();
}

// Sorting always gives the order the rows lie in; where neighbouring lines'
// rows neither meet nor cross (mode X) the candidates are in that order
// already. Stable: rows at one position keep the list order.
void TEmResampMap::AllocateLinear()
{
    m_szNItems = 0;
    ZeroedArray(m_pItems, m_szItemsAllocated, 2 * m_szNProfiles);
    ZeroedArray(m_pFracs, m_szFracsAllocated, m_szNOut);
    std::vector<TItem> Sorted = Candidates(*this);
    std::stable_sort(Sorted.begin(), Sorted.end(),
                     [](const TItem& A, const TItem& B) { return A.m_iPosition < B.m_iPosition; });
    const std::vector<TItem> Groups = Merged(Sorted, m_szMergeDist);
    if (Groups.empty())
        return;
    size_t g = FirstBracket(Groups);
    m_pItems[m_szNItems++] = Groups[g];
    int64_t iDone = 0;
    while (++g < Groups.size() && iDone < m_szNOut)
    {
        const int64_t iLeft = m_pItems[m_szNItems - 1].m_iPosition;
        const int64_t iRight = Groups[g].m_iPosition;
        for (; iDone < m_szNOut && iDone < iRight; ++iDone)
            m_pFracs[iDone] =
                static_cast<float>(iDone - iLeft) / static_cast<float>(iRight - iLeft);
        m_pItems[m_szNItems++] = Groups[g];
    }
    // Outputs beyond the last row keep fraction 0: they hold the last row.
}

TEmResampMap::TWalk::TWalk(const TEmResampMap& Map) : m_Map(Map)
{
    YRB_CHECK(Map.m_szNItems > 0);
    m_szRight = Map.m_szNItems > 1 ? 1 : 0;
}

void TEmResampMap::TWalk::MoveTo(unsigned uOut)
{
    while (m_szRight + 1 < m_Map.m_szNItems && int64_t{uOut} >= Right().m_iPosition)
        m_szLeft = m_szRight++;
    if (int64_t{uOut} >= Right().m_iPosition)
        m_szLeft = m_szRight;
}

// ---------------------------------------------------------------------------
// Values

TSegment<float> GetMinMaxEMData(const T_3D_Matrix& Volume)
{
    YRB_CHECK(Volume.m_pVertEM && Volume.m_pHorzEM);
    TRange Range(Volume.m_pVertEM[0]);
    TakeAll(Range, Volume.m_pVertEM,
            2 * size_t{Volume.m_szVertProfileLength} * Volume.m_szNVertProfiles);
    TakeAll(Range, Volume.m_pHorzEM,
            2 * size_t{Volume.m_szHorzProfileLength} * Volume.m_szNHorzProfiles);
    return Range.m_Range;
}

TSegment<float> MinMaxDB(const T_3D_Matrix& Volume)
{
    return MinMaxDB(Volume, GetTopViewImage());
}

// Rows in order, each from its last column to its first.
TSegment<float> MinMaxDB(const T_3D_Matrix& Volume, const float* pImage)
{
    CheckTopViewImage(Volume);
    const unsigned uColumns = Volume.m_szVertProfileLength;
    TRange Range(pImage[uColumns - 1]);
    for (unsigned x = 0; x < Volume.m_szHorzProfileLength; ++x)
    {
        const float* pRow = pImage + size_t{x} * TOP_VIEW_ROW;
        for (unsigned c = uColumns; c-- > 0;)
            Range.Take(pRow[c]);
    }
    return Range.m_Range;
}

void AdjustEMDB(const T_3D_Matrix& Volume, int iGain)
{
    AdjustEMDB(Volume, iGain, GetTopViewImage());
}

void AdjustEMDB(const T_3D_Matrix& Volume, int iGain, float* pImage)
{
    const TSegment<float> Range = MinMaxDB(Volume, pImage);
    const double dMin = Range.m_First;
    const double dMax = Range.m_Last;
    if (!(dMax - dMin > 0))
        return;
    const double f = iGain / 20.0 * 2 / (dMax - dMin);
    const double dMid = (dMax + dMin) / 2;
    const double dShift = f * (dMin - dMid) + 1;
    for (unsigned x = 0; x < Volume.m_szHorzProfileLength; ++x)
    {
        float* pRow = pImage + size_t{x} * TOP_VIEW_ROW;
        for (unsigned c = 0; c < Volume.m_szVertProfileLength; ++c)
            pRow[c] = static_cast<float>(f * (pRow[c] - dMid) - dShift);
    }
}
