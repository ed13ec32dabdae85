#include "app/3d_matrix.h"

#include "YRB_YTL/debug.h"
#include "YRB_YTL/exceptions.h"
#include "YRB_YTL/file.h"
#include "app/common.h"
#include "app/data_profile.h"
#include "app/em_resampmap.h"
#include "app/migration_filter.h"
#include "app/worker_pool.h"

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

// The caches hold the floats as the unit keeps them in memory.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the 3D caches are little-endian");

namespace
{

const char* const NOT_ENOUGH_MEMORY = "Not enough memory to build the 3D volume.";
const unsigned MIN_GRID_COUNT = 2;
// Of the AGC: the mean magnitude below which a window counts as silent,
// while the window grows at the start of a row and afterwards.
const double AGC_START_FLOOR = 0.0005;
const double AGC_FLOOR = 0.005;
const double AGC_SCALE_FACTOR = 0.05;
// EM values above this are spikes; the fourth value has none.
const double EM_SPIKE_LIMIT = 0.1;
const unsigned EM_FILTERED_VALUES = 3;

// A count of the grid, both ends included, refused outside [2, uLimit]
// (a count that is not a number included).
unsigned GridCount(double dLength, double dSpacing, unsigned uLimit, const char* pszWhat)
{
    const double dCount = Round(dLength / dSpacing) + 1;
    if (!(dCount >= MIN_GRID_COUNT))
        ThrowErrorText(
            YString::Formatted("The 3D grid has fewer than %u %s.", MIN_GRID_COUNT, pszWhat));
    if (!(dCount <= uLimit))
        ThrowErrorText(YString::Formatted("The 3D grid has more than %u %s.", uLimit, pszWhat));
    return static_cast<unsigned>(dCount);
}

void CheckSpacing(double dSpacing, const char* pszWhat)
{
    if (!(std::isfinite(dSpacing) && dSpacing > 0))
        ThrowErrorText(YString::Formatted("The 3D grid's %s is not a positive number.", pszWhat));
}

// One direction's cells as its cache file holds them.
struct TCacheCells
{
    float* const* m_ppCells;
    size_t m_szCells;
    size_t m_szCellSize;
};

void WriteCacheCells(TStream& Stream, void* pCells)
{
    const TCacheCells& Cells = *static_cast<const TCacheCells*>(pCells);
    for (size_t c = 0; c < Cells.m_szCells; ++c)
        Stream.StreamWrite(Cells.m_ppCells[c], Cells.m_szCellSize);
}

void WriteCache(const YString& FileName, const TCacheCells& Cells)
{
    TCacheCells Written = Cells;
    ReplaceFile(FileName, WriteCacheCells, &Written);
}

// The length is all a cache is checked by; its condition is the message.
void ReadCache(const YString& FileName, const TCacheCells& Cells, const char* pszLengthCondition)
{
    TFile File(FileName, TFile::OPEN_READ_BINARY);
    if (uint64_t{File.GetLength()} != uint64_t{Cells.m_szCells} * Cells.m_szCellSize)
        ThrowVerificationFailed(pszLengthCondition);
    for (size_t c = 0; c < Cells.m_szCells; ++c)
        File.Read(Cells.m_ppCells[c], Cells.m_szCellSize);
    File.Close();
}

template <class T> void DeleteArray(T*& pArray)
{
    delete[] pArray;
    pArray = nullptr;
}

// Huge pages, where the kernel gives them, for the block of a direction's
// cells.
const size_t HUGE_PAGE = size_t{2} << 20;

} // namespace

// Each cell an array of its own behind its pointer, all of them one after
// the other in one block: a top view reads one value of every cell, and
// cells that span few pages (huge ones, where the kernel gives them) spare
// the misses of the address translation that would cost most of it.
float** T_3D_Matrix::NewCells(size_t szCells, unsigned uCellLength)
{
    const size_t szBytes = szCells * uCellLength * sizeof(float);
    const bool bHuge = szBytes >= HUGE_PAGE;
    const size_t szAlign = bHuge ? HUGE_PAGE : alignof(std::max_align_t);
    // The first pointer holds the block, also when there are no cells.
    float** ppCells = new float*[std::max<size_t>(szCells, 1)]();
    void* pBlock = std::aligned_alloc(
        szAlign, std::max<size_t>((szBytes + szAlign - 1) / szAlign * szAlign, szAlign));
    if (!pBlock)
    {
        delete[] ppCells;
        throw std::bad_alloc();
    }
    if (bHuge)
        madvise(pBlock, szBytes, MADV_HUGEPAGE);
    ppCells[0] = static_cast<float*>(pBlock);
    for (size_t c = 0; c < szCells; ++c)
        ppCells[c] = static_cast<float*>(pBlock) + c * uCellLength;
    return ppCells;
}

void T_3D_Matrix::DeleteCells(float**& ppCells)
{
    if (!ppCells)
        return;
    std::free(ppCells[0]);
    DeleteArray(ppCells);
}

namespace
{

// The slab of a cell: depth slice Z, or from a thickness of 2 on the
// slices [m_uFirst, m_uEnd) around it.
struct TSlab
{
    bool m_bSingle;
    unsigned m_uZ;
    unsigned m_uFirst;
    unsigned m_uEnd;
};

TSlab SlabOf(const TProject::TSettings& Settings, unsigned uSlices)
{
    const unsigned Z = Settings.m_szZSlice;
    YRB_CHECK(Z < uSlices);
    const uint64_t h = Settings.m_szThickness / 2;
    return {Settings.m_szThickness <= 1, Z, static_cast<unsigned>(Z > h ? Z - h : 0),
            static_cast<unsigned>(std::min<uint64_t>(Z + h + 1, uSlices))};
}

// Largest and smallest value of the slab, both counted from +0 and each
// replaced only by a value strictly beyond it, so that a slab of zeros gives
// +0 whatever the signs of its zeros: max(0, largest) - min(0, smallest).
float PeakToPeak(const float* pCell, unsigned uFirst, unsigned uEnd)
{
    float fHigh = 0;
    float fLow = 0;
    for (unsigned k = uFirst; k < uEnd; ++k)
    {
        fHigh = std::max(fHigh, pCell[k]);
        fLow = std::min(fLow, pCell[k]);
    }
    return fHigh - fLow;
}

void Aperture(const TSlab& Slab, float* const* ppCells, float* pSlice, size_t szCells)
{
    for (size_t c = 0; c < szCells; ++c)
        pSlice[c] = Slab.m_bSingle ? ppCells[c][Slab.m_uZ]
                                   : PeakToPeak(ppCells[c], Slab.m_uFirst, Slab.m_uEnd);
}

// Of the AGC: the longest row it takes (the volume refuses longer lines).
const int MAX_AGC_ROW = TProject::MAX_3D_POINTS_ALONG_X;
// The rows whose levels for the threshold are summed side by side, each its
// own chain of additions, so that the processor works on them at once.
const unsigned ROW_LANES = 4;

// The running sum of the magnitudes of v over the window [c - h, c + h] cut
// to the row, for every position c: the entering value added before the
// leaving one is taken off.
void MagnitudeSums(const float* v, int n, int h, double* pSums)
{
    double dSum = 0;
    for (int i = 0; i <= std::min(h, n - 1); ++i)
        dSum += std::fabs(v[i]);
    pSums[0] = dSum;
    for (int c = 1; c < n; ++c)
    {
        if (c + h < n)
            dSum += std::fabs(v[c + h]);
        if (c - h - 1 >= 0)
            dSum -= std::fabs(v[c - h - 1]);
        pSums[c] = dSum;
    }
}

// The AGC of one row in place: every sum comes before the first value is
// overwritten, and the divisions of the positions, independent of each
// other, go several at a time. A row shorter than the window cuts every
// window to it.
void AGC_Row(float* pRow, int n, int h, float fScale)
{
    double Sums[MAX_AGC_ROW];
    MagnitudeSums(pRow, n, h, Sums);
    for (int c = 0; c < n; ++c)
    {
        const int iCount = std::min(n - 1, c + h) - std::max(0, c - h) + 1;
        const double dMean = Sums[c] / iCount;
        const double dFloor = c <= h ? AGC_START_FLOOR : AGC_FLOOR;
        pRow[c] = static_cast<float>(fScale * pRow[c] / (dMean > dFloor ? dMean : dFloor));
    }
}

struct TAGC
{
    bool m_bOn;
    int m_iHalf;
    float m_fScale;
};

// A half window beyond the row acts as one as long as the row.
TAGC AGC_Of(const TProject::TSettings& Settings, unsigned uRowLength)
{
    YRB_CHECK(uRowLength <= unsigned{MAX_AGC_ROW});
    return {Settings.m_bAGC_On && uRowLength > 0,
            static_cast<int>(std::min(Settings.m_szAGC_Window / 2, uRowLength)),
            static_cast<float>(Settings.m_szAGC_Scale * AGC_SCALE_FACTOR)};
}

void ClampAndPolarity(float* pRow, unsigned n, double dLevel, int iLevel)
{
    for (unsigned i = 0; i < n; ++i)
        pRow[i] = static_cast<float>(ClampWithTolerance(pRow[i] - dLevel));
    if (iLevel > 0)
        for (unsigned i = 0; i < n; ++i)
            pRow[i] = pRow[i] < 0 ? 0.0f : pRow[i];
    else if (iLevel < 0)
        for (unsigned i = 0; i < n; ++i)
            pRow[i] = pRow[i] > 0 ? 0.0f : pRow[i];
}

// Each row less its level, clamped, then the polarity of the threshold's
// sign. The level is the DC level of a trace, which rows too short to have
// one keep at 0; the clamp applies to every row. The levels of ROW_LANES
// rows are summed side by side, and the polarity goes in a loop of its own,
// which the compiler can run several values at a time (a zero keeps its
// sign: only values strictly beyond 0 are dropped).
void ThresholdRows(float* pRows, size_t szRows, unsigned n, int iLevel)
{
    for (size_t r = 0; r < szRows; r += ROW_LANES)
    {
        const size_t szLanes = std::min<size_t>(ROW_LANES, szRows - r);
        float* pGroup = pRows + r * n;
        double Levels[ROW_LANES];
        if (szLanes == ROW_LANES)
            DC_Levels<ROW_LANES>(pGroup, n, Levels);
        else
            for (size_t l = 0; l < szLanes; ++l)
                DC_Levels<1>(pGroup + l * n, n, &Levels[l]);
        for (size_t l = 0; l < szLanes; ++l)
            ClampAndPolarity(pGroup + l * n, n, Levels[l], iLevel);
    }
}

} // namespace

TResampMap::TSettings Get3D_DepthScale(const TProject& Project, unsigned uOutputs)
{
    const TProject::TSettings& S = Project.m_Settings;
    YRB_CHECK(S.m_pAntenna);
    const TAntenna& Antenna = *S.m_pAntenna;
    TResampMap::TSettings Scale;
    Scale.m_dSysCalTime = S.m_dSysCal;
    Scale.m_dSeparation = Antenna.m_dSeparation;
    Scale.m_dVelocity = S.m_dVelocity * g_UnitsConv[S.m_Units][false][UNITS_SI][false];
    Scale.m_szNSamples = Antenna.m_NSamples[S.m_Depth];
    Scale.m_szNFreqSteps = Antenna.m_FreqSteps[S.m_Depth];
    Scale.m_szNOutSamples = uOutputs;
    Scale.m_iZeroSample = S.GetZSample(&Antenna, S.m_Depth);
    Scale.m_bDepthMode = true;
    Scale.CalculateDepthRange(S, PT_3D);
    return Scale;
}

// ---------------------------------------------------------------------------
// Life cycle

// Lines parallel to Y stand side by side along X, and those parallel to X
// along Y: each count is held to the points the views hold that way.
T_3D_Matrix::TGridCounts T_3D_Matrix::CountGrid(const TProject& Project)
{
    const TProject::TSettings& S = Project.m_Settings;
    const bool bSmall = S.m_bSmall3D_LengthUnits;
    const TSize<double>& Size = S.m_GridSizes[S.m_Units][bSmall];
    const double dLineSpacing = S.m_dLineSpacings[S.m_Units][bSmall];
    CheckSpacing(S.m_dPointInterval, "point interval");
    CheckSpacing(dLineSpacing, "line spacing");
    const unsigned uAlongY = TProject::MAX_3D_POINTS_ALONG_Y;
    const unsigned uAlongX = TProject::MAX_3D_POINTS_ALONG_X;
    TGridCounts Counts;
    Counts.m_szVertProfileLength =
        GridCount(Size.height, S.m_dPointInterval, uAlongY, "points along Y");
    Counts.m_szHorzProfileLength =
        GridCount(Size.width, S.m_dPointInterval, uAlongX, "points along X");
    Counts.m_szNVertProfiles = GridCount(Size.width, dLineSpacing, uAlongX, "lines parallel to Y");
    Counts.m_szNHorzProfiles = GridCount(Size.height, dLineSpacing, uAlongY, "lines parallel to X");
    return Counts;
}

bool T_3D_Matrix::Create(const TProject& Project, const TResampMap& DepthMap)
{
    Release();
    const TProject::TSettings& S = Project.m_Settings;
    const bool bSmall = S.m_bSmall3D_LengthUnits;
    const TGridCounts Counts = CountGrid(Project);
    m_bHasEM = Project.HasEM();
    m_szNDepthSlices = DepthMap.GetNOut();
    m_szVertProfileLength = Counts.m_szVertProfileLength;
    m_szNVertProfiles = Counts.m_szNVertProfiles;
    m_szHorzProfileLength = Counts.m_szHorzProfileLength;
    m_szNHorzProfiles = Counts.m_szNHorzProfiles;
    m_dPointInterval = S.m_dPointInterval * g_UnitsConv[S.m_Units][bSmall][UNITS_SI][false];
    try
    {
        Allocate();
    }
    catch (const std::bad_alloc&)
    {
        Release();
        return false;
    }
    m_dEMSeparation = m_bHasEM && S.m_pAntenna ? S.m_pAntenna->m_dEMSeparation : 0;
    return true;
}

void T_3D_Matrix::Allocate()
{
    const size_t szVert = size_t{m_szNVertProfiles} * m_szVertProfileLength;
    const size_t szHorz = size_t{m_szNHorzProfiles} * m_szHorzProfileLength;
    m_ppVertData = NewCells(szVert, GetCellLength());
    m_ppHorzData = NewCells(szHorz, GetCellLength());
    m_pVertEM = new float[2 * szVert]();
    m_pHorzEM = new float[2 * szHorz]();
    m_pVertSlice = new float[szVert];
    m_pHorzSlice = new float[szHorz];
}

void T_3D_Matrix::Release()
{
    DeleteArray(m_pHorzSlice);
    DeleteArray(m_pVertSlice);
    DeleteCells(m_ppHorzData);
    DeleteCells(m_ppVertData);
    DeleteArray(m_pVertEM);
    DeleteArray(m_pHorzEM);
}

T_3D_Matrix::TLines T_3D_Matrix::VertLines() const
{
    return {GVS_PARALLEL_Y, m_szNVertProfiles, m_szVertProfileLength, m_ppVertData};
}

T_3D_Matrix::TLines T_3D_Matrix::HorzLines() const
{
    return {GVS_PARALLEL_X, m_szNHorzProfiles, m_szHorzProfileLength, m_ppHorzData};
}

// ---------------------------------------------------------------------------
// Building

bool T_3D_Matrix::BuildFromRawData(TProject& Project, TResampMap& DepthMap)
{
    YRB_CHECK(m_ppVertData && m_ppHorzData);
    YRB_CHECK(DepthMap.GetNOut() == m_szNDepthSlices);
    const TProject::TGridGeometry Grid = Project.GetGridGeometry();
    YRB_CHECK(Grid.m_szNV == m_szNVertProfiles && Grid.m_szNP == m_szVertProfileLength &&
              Grid.m_szNH == m_szNHorzProfiles && Grid.m_szNQ == m_szHorzProfileLength);
    try
    {
        return BuildLines(Project, DepthMap, VertLines()) &&
               BuildLines(Project, DepthMap, HorzLines());
    }
    catch (const std::bad_alloc&)
    {
        UpdateErrorText(NOT_ENOUGH_MEMORY);
        return false;
    }
}

// One raw line block at a time, migrated as a whole so that the migration
// sees every trace of the line.
bool T_3D_Matrix::BuildLines(TProject& Project, TResampMap& DepthMap, const TLines& Lines)
{
    const unsigned uSamples = Project.GetSamplesPerTrace();
    const unsigned uPoints = Lines.m_szPoints;
    TDataProfile Block({&Project, Lines.m_Stage, 0, uSamples, uPoints});
    if (!Block.Allocate())
        throw std::bad_alloc();
    std::vector<int16_t> EM(m_bHasEM ? size_t{uPoints} * EM_VALUES : 0);
    const bool bVert = Lines.m_Stage == GVS_PARALLEL_Y;
    TMigrationFilter::TTable Table;
    TMigrationFilter::TTable Aperture;
    for (unsigned uLine = 0; uLine < Lines.m_szLines; ++uLine)
    {
        Block.m_Settings.m_szIndex = uLine;
        if (!Block.Load() ||
            (m_bHasEM && !Project.LoadTraces(TSegment<unsigned>(0, uPoints), nullptr, EM.data())))
            return false;
        float** ppCells = Lines.m_ppCells + size_t{uLine} * uPoints;
        // The ground surface shows in the first line parallel to Y.
        const bool bGround = bVert && uLine == 0;
        unsigned uArrivals = 0;
        FilterLine(Project, Block.m_pData, ppCells, EM.data(), uPoints,
                   bGround ? &uArrivals : nullptr);
        if (bGround)
        {
            TProject::TSettings& S = Project.m_Settings;
            S.SetZSample(S.m_pAntenna, S.m_Depth, static_cast<int>(uArrivals / uPoints));
            DepthMap.AllocateDepthScale(Get3D_DepthScale(Project, DepthMap.GetNOut()), false);
        }
        // The tables start at the ground-surface sample, known from here on.
        if (!Table.Get())
            TMigrationFilter::PrepareMigrationCoefs(Project, uPoints, Table, Aperture);
        TMigrationFilter::ApplyMigrationAndDelmean(Block.m_pData, uPoints, Project, Table.Get(),
                                                   Aperture.Get());
        for (unsigned t = 0; t < uPoints; ++t)
            DepthMap.ResampleData(Block.m_pData + size_t{t} * uSamples, ppCells[t]);
    }
    return true;
}

void T_3D_Matrix::FilterLine(const TProject& Project, float* pBlock, float** ppCells,
                             const int16_t* pEM, unsigned uPoints, unsigned* pArrivals) const
{
    const TProject::TSettings& S = Project.m_Settings;
    const TFiltersSettings& Filters = S.GetFiltersSettings(S.m_Depth);
    const unsigned uSamples = Project.GetSamplesPerTrace();
    std::vector<float> Work(uSamples);
    for (unsigned t = 0; t < uPoints; ++t)
    {
        float* pTrace = pBlock + size_t{t} * uSamples;
        for (unsigned v = 0; m_bHasEM && v < EM_VALUES; ++v)
            ppCells[t][m_szNDepthSlices + v] = pEM[t * EM_VALUES + v] * SAMPLE_SCALE;
        if (pArrivals)
            *pArrivals += static_cast<unsigned>(FindFirstArrival(pTrace, uSamples));
        DC_FIR_FilterTraceData(pTrace, Work.data(), uSamples, Filters.m_bUseFIR,
                               Filters.m_szFIR_High, Filters.m_szFIR_Low);
        std::copy(Work.begin(), Work.end(), pTrace);
    }
}

int T_3D_Matrix::FindFirstArrival(const float* pTrace, unsigned n)
{
    if (n == 0)
        return 0;
    double dSum = 0;
    float fMax = 0;
    float fMin = 0;
    for (unsigned i = 0; i < n; ++i)
    {
        dSum += pTrace[i];
        if (pTrace[i] > fMax)
            fMax = pTrace[i];
        else if (pTrace[i] < fMin)
            fMin = pTrace[i];
    }
    const double dMean = dSum / n;
    const double dUpper = (fMax - dMean) / 3;
    const double dLower = (fMin - dMean) / 3;
    const auto IsArrival = [&](float f) { return f - dMean >= dUpper || f - dMean <= dLower; };
    if (IsArrival(pTrace[0]))
        return 0;
    for (unsigned i = 1; i < n; ++i)
        if (IsArrival(pTrace[i]))
            return static_cast<int>(i);
    return 0;
}

// ---------------------------------------------------------------------------
// Caches

YString T_3D_Matrix::GetVertCacheFileName(const YString& Name)
{
    return TProject::GetProjectFileName(Name, "_1.precalc");
}

YString T_3D_Matrix::GetHorzCacheFileName(const YString& Name)
{
    return TProject::GetProjectFileName(Name, "_2.precalc");
}

bool T_3D_Matrix::Save(const TProject& Project) const
{
    const YString VertName = GetVertCacheFileName(Project.m_Settings.m_Name);
    const YString HorzName = GetHorzCacheFileName(Project.m_Settings.m_Name);
    const size_t szCellSize = GetCellLength() * sizeof(float);
    try
    {
        YRB_CHECK(m_ppVertData && m_ppHorzData);
        WriteCache(VertName,
                   {m_ppVertData, size_t{m_szNVertProfiles} * m_szVertProfileLength, szCellSize});
        WriteCache(HorzName,
                   {m_ppHorzData, size_t{m_szNHorzProfiles} * m_szHorzProfileLength, szCellSize});
    }
    catch (const T_YRB_Exception&)
    {
        RemoveFile(VertName, true);
        RemoveFile(HorzName, true);
        return false;
    }
    GetErrorText() = "";
    return true;
}

bool T_3D_Matrix::Load(const TProject& Project)
{
    const YString& Name = Project.m_Settings.m_Name;
    const size_t szCellSize = GetCellLength() * sizeof(float);
    try
    {
        YRB_CHECK(m_ppVertData && m_ppHorzData);
        ReadCache(GetVertCacheFileName(Name),
                  {m_ppVertData, size_t{m_szNVertProfiles} * m_szVertProfileLength, szCellSize},
                  "File.GetLength() == m_szNVertProfiles * m_szVertProfileLength * "
                  "(m_szNDepthSlices + (m_bHasEM ? 4 : 0)) * sizeof(float)");
        ReadCache(GetHorzCacheFileName(Name),
                  {m_ppHorzData, size_t{m_szNHorzProfiles} * m_szHorzProfileLength, szCellSize},
                  "File.GetLength() == m_szNHorzProfiles * m_szHorzProfileLength * "
                  "(m_szNDepthSlices + (m_bHasEM ? 4 : 0)) * sizeof(float)");
    }
    catch (const T_YRB_Exception&)
    {
        return false;
    }
    GetErrorText() = "";
    return true;
}

// ---------------------------------------------------------------------------
// Slabs

void T_3D_Matrix::ApplyDynamicFilters(const TProject::TSettings& Settings)
{
    TWorkerPool CallingThread(0);
    ApplyDynamicFilters(Settings, CallingThread);
}

// Items are the vertical lines, then the horizontal ones. What can fail is
// checked here, before the workers start.
void T_3D_Matrix::ApplyDynamicFilters(const TProject::TSettings& Settings, TWorkerPool& Pool)
{
    SlabOf(Settings, m_szNDepthSlices);
    AGC_Of(Settings, std::max(m_szVertProfileLength, m_szHorzProfileLength));
    const TLines Vert = VertLines();
    const TLines Horz = HorzLines();
    const size_t szVert = Vert.m_szLines;
    Pool.Run(szVert + Horz.m_szLines,
             [&](size_t szFirst, size_t szEnd)
             {
                 if (szFirst < szVert)
                     FilterLines(Settings, Vert, m_pVertSlice, szFirst, std::min(szEnd, szVert));
                 if (szEnd > szVert)
                     FilterLines(Settings, Horz, m_pHorzSlice, std::max(szFirst, szVert) - szVert,
                                 szEnd - szVert);
             });
}

void T_3D_Matrix::FilterLines(const TProject::TSettings& Settings, const TLines& Lines,
                              float* pSlice, size_t szFirst, size_t szEnd) const
{
    const unsigned n = Lines.m_szPoints;
    const size_t szOffset = szFirst * n;
    const size_t szRows = szEnd - szFirst;
    Aperture(SlabOf(Settings, m_szNDepthSlices), Lines.m_ppCells + szOffset, pSlice + szOffset,
             szRows * n);
    const TAGC AGC = AGC_Of(Settings, n);
    for (size_t r = 0; AGC.m_bOn && r < szRows; ++r)
        AGC_Row(pSlice + szOffset + r * n, static_cast<int>(n), AGC.m_iHalf, AGC.m_fScale);
    ThresholdRows(pSlice + szOffset, szRows, n, Settings.m_ThresholdLevel);
}

void T_3D_Matrix::ApplyAperture(const TProject::TSettings& Settings, float** ppCells, float* pSlice,
                                unsigned uRows, unsigned uRowLength) const
{
    Aperture(SlabOf(Settings, m_szNDepthSlices), ppCells, pSlice, size_t{uRows} * uRowLength);
}

void T_3D_Matrix::ApplyAGC(const TProject::TSettings& Settings, float* pSlice, unsigned uRows,
                           unsigned uRowLength)
{
    const TAGC AGC = AGC_Of(Settings, uRowLength);
    for (unsigned r = 0; AGC.m_bOn && r < uRows; ++r)
        AGC_Row(pSlice + size_t{r} * uRowLength, static_cast<int>(uRowLength), AGC.m_iHalf,
                AGC.m_fScale);
}

void T_3D_Matrix::ApplyThreshold(const TProject::TSettings& Settings, float* pSlice, unsigned uRows,
                                 unsigned uRowLength)
{
    ThresholdRows(pSlice, uRows, uRowLength, Settings.m_ThresholdLevel);
}

// ---------------------------------------------------------------------------
// EM values

void T_3D_Matrix::ApplyEMSpikeFilter()
{
    if (!m_bHasEM)
        return;
    YRB_CHECK(m_ppVertData && m_ppHorzData);
    FilterEMSpikes(VertLines());
    FilterEMSpikes(HorzLines());
}

void T_3D_Matrix::FilterEMSpikes(const TLines& Lines) const
{
    const unsigned P = Lines.m_szPoints;
    for (unsigned uLine = 0; uLine < Lines.m_szLines; ++uLine)
    {
        float* const* ppCells = Lines.m_ppCells + size_t{uLine} * P;
        for (unsigned i = 0; i < P; ++i)
        {
            const unsigned uPrev = i == 0 ? std::min(1u, P - 1) : i - 1;
            const unsigned uNext = i + 1 < P ? i + 1 : (P >= 2 ? P - 2 : 0);
            for (unsigned v = m_szNDepthSlices; v < m_szNDepthSlices + EM_FILTERED_VALUES; ++v)
                if (double{ppCells[i][v]} > EM_SPIKE_LIMIT)
                    ppCells[i][v] = 0.5f * (ppCells[uPrev][v] + ppCells[uNext][v]);
        }
    }
}

void T_3D_Matrix::PositionEmData()
{
    if (!m_bHasEM)
        return;
    YRB_CHECK(m_ppVertData && m_ppHorzData && m_pVertEM && m_pHorzEM);
    const unsigned uD = EM_HalfSeparationPoints(m_dEMSeparation, m_dPointInterval);
    PositionEmLines(VertLines(), m_pVertEM, uD, uD + 1);
    PositionEmLines(HorzLines(), m_pHorzEM, uD, uD);
}

// A line too short for both readings of a point takes the trace nearest to
// the one it lacks.
void T_3D_Matrix::PositionEmLines(const TLines& Lines, float* pEM, unsigned uD,
                                  unsigned uEnds) const
{
    const int64_t P = Lines.m_szPoints;
    for (unsigned uLine = 0; uLine < Lines.m_szLines; ++uLine)
    {
        float* const* ppCells = Lines.m_ppCells + size_t{uLine} * Lines.m_szPoints;
        const auto Reading = [&](int64_t t, unsigned v)
        { return ppCells[std::clamp<int64_t>(t, 0, P - 1)][m_szNDepthSlices + v]; };
        for (unsigned r = 0; r < 2; ++r)
        {
            float* pRow = pEM + (2 * size_t{uLine} + r) * Lines.m_szPoints;
            for (int64_t m = 0; m < P; ++m)
            {
                const float fBehind = Reading(m - uD, r);
                const float fAhead = Reading(m + uD, r + 2);
                pRow[m] = m < uEnds ? fAhead : m >= P - uEnds ? fBehind : 0.5f * (fBehind + fAhead);
            }
        }
    }
}
