#ifndef YRB_APP_3D_MATRIX_H
#define YRB_APP_3D_MATRIX_H

#include "YRB_YTL/ystring.h"
#include "app/comdefs.h"
#include "app/filters.h"
#include "app/project.h"

class TWorkerPool;

// The depth scale of a 3D project's traces on uOutputs rows: the project's
// antenna, depth range, velocity and ground-surface sample, the depth range
// the rows reach filled in (depth mode). The volume's depth map and the 3D
// views' side views are built from it.
TResampMap::TSettings Get3D_DepthScale(const TProject& Project, unsigned uOutputs);

// The processed volume of a recorded 3D grid: for every point of every line
// its trace band-filtered, migrated, cleared of background and resampled on
// the depth slices, followed by the point's four EM values when the project
// recorded them. Built once from the project's cell files and cached beside
// them in two files of raw cells (little-endian float32, no header), since
// building is slow. The evaluation screens use it on the user-interface
// thread only.
//
// Cells are indexed profile by profile: profile x points per profile + point.
// Lines parallel to Y are the vertical profiles ("_1" files), lines parallel
// to X the horizontal ones ("_2").
class T_3D_Matrix
{
public:
    // EM values at the end of a cell.
    static const unsigned EM_VALUES = TProject::EM_VALUES;

    T_3D_Matrix() = default;
    ~T_3D_Matrix() { Release(); }

    T_3D_Matrix(const T_3D_Matrix&) = delete;
    T_3D_Matrix& operator=(const T_3D_Matrix&) = delete;

    // The lines and points of a grid as the volume would hold them; a grid
    // it cannot hold is refused as Create refuses it.
    struct TGridCounts
    {
        unsigned m_szVertProfileLength;
        unsigned m_szNVertProfiles;
        unsigned m_szHorzProfileLength;
        unsigned m_szNHorzProfiles;
    };
    static TGridCounts CountGrid(const TProject& Project);

    // Sizes the volume for the project's grid and the depth map's slices; the
    // cells' contents are undefined until built or loaded. A grid the 3D
    // views cannot hold (more than MAX_3D_POINTS_ALONG_Y points along Y or
    // MAX_3D_POINTS_ALONG_X along X, fewer than 2 lines or 2 points either
    // way, a spacing that is not a positive number) is refused before
    // anything is allocated: the error text names the limit and
    // T_YRB_Exception is thrown. False, with nothing held, when memory ran
    // out.
    bool Create(const TProject& Project, const TResampMap& DepthMap);
    // Fills every cell from the project's trace and EM files. The first line
    // parallel to Y gives the ground-surface sample (the mean of its traces'
    // first arrivals), which goes to the project's settings; the depth map,
    // keeping its slice count, is rebuilt on it. False, with the error text,
    // when a trace cannot be read or memory ran out; the cells filled so far
    // and the ground-surface sample stay.
    bool BuildFromRawData(TProject& Project, TResampMap& DepthMap);
    // Both cache files, each replaced whole. False, with the error text, when
    // one failed; neither file is left then, so no cache of another build
    // can pass for this one.
    bool Save(const TProject& Project) const;
    // The cells from both cache files, whose lengths must fit the volume
    // exactly. False, with the error text, when a file is missing, of another
    // length or unreadable; when the second fails the vertical cells already
    // hold the first file's values.
    bool Load(const TProject& Project);
    // Frees every array; the counts stay.
    void Release();
    // The index of a trace's first arrival: its first sample that lies a
    // third of the way from the mean to either extreme (both counted from 0),
    // or 0 when the first sample already does or none does.
    static int FindFirstArrival(const float* pTrace, unsigned n);

    // -----------------------------------------------------------------------
    // Slabs: one value per grid point for the top views, from the project's
    // evaluation values. The cells are never changed.

    // Aperture, AGC and threshold for the vertical cells into m_pVertSlice,
    // then for the horizontal ones into m_pHorzSlice. Each row (line) is
    // filtered on its own, so the pool's threads share the rows of both
    // directions; every value comes out as the calling thread alone would
    // compute it.
    void ApplyDynamicFilters(const TProject::TSettings& Settings);
    void ApplyDynamicFilters(const TProject::TSettings& Settings, TWorkerPool& Pool);
    // The value of depth slice "Z-SLICE" of each cell; from a "THICKNESS" of
    // 2 on the peak-to-peak amplitude (0 counted) of the slices within
    // "THICKNESS" / 2 of it.
    void ApplyAperture(const TProject::TSettings& Settings, float** ppCells, float* pSlice,
                       unsigned uRows, unsigned uRowLength) const;
    // When "AGC ON": each value scaled by "AGC SCALE" x 0.05 over the mean
    // magnitude of its window of "AGC WINDOW" / 2 values either side, cut to
    // the row, or over a floor when that mean is smaller. Rows of at most
    // MAX_3D_POINTS_ALONG_X values.
    static void ApplyAGC(const TProject::TSettings& Settings, float* pSlice, unsigned uRows,
                         unsigned uRowLength);
    // Each row less its level (rows of 12 points and more), clamped to +-1,
    // then only the polarity of the sign of "THR LEVEL" kept (0: both).
    static void ApplyThreshold(const TProject::TSettings& Settings, float* pSlice, unsigned uRows,
                               unsigned uRowLength);

    // -----------------------------------------------------------------------
    // EM values, for projects that recorded them; without EM both do
    // nothing. The cells keep the readings as recorded.

    // Positive spikes out of EM values 0 to 2 along every line: a value
    // above 0.1 becomes the mean of the point's two neighbours (at either end
    // the one neighbour twice; a line of one point keeps it), point after
    // point, so that a replaced value is what the next point sees.
    void ApplyEMSpikeFilter();
    // The EM rows of every line (m_pVertEM, m_pHorzEM; row 0 of values 0 and
    // 2, row 1 of values 1 and 3), each reading moved to the point it was
    // taken over: half the antenna's EM separation, D whole points, ahead of
    // its trace for values 0 and 1, behind it for 2 and 3. A point takes the
    // mean of both readings that land on it; near the ends of a line, where
    // one of them is missing (within D + 1 points of the end on lines
    // parallel to Y, D on lines parallel to X), the other alone. A separation
    // the grid cannot hold is refused with an error text.
    void PositionEmData();

    // The cell arrays of one direction as the volume keeps them, szCells of
    // uCellLength floats each (contents undefined); DeleteCells frees them
    // and sets the pointer to null. Out of memory: std::bad_alloc.
    static float** NewCells(size_t szCells, unsigned uCellLength);
    static void DeleteCells(float**& ppCells);

    // The cache files of a project of that name.
    static YString GetVertCacheFileName(const YString& Name);
    static YString GetHorzCacheFileName(const YString& Name);

    // Floats per cell.
    unsigned GetCellLength() const { return m_szNDepthSlices + (m_bHasEM ? EM_VALUES : 0); }

    float** m_ppVertData = nullptr;
    float** m_ppHorzData = nullptr;
    // Two per cell, zeroed when created.
    float* m_pVertEM = nullptr;
    float* m_pHorzEM = nullptr;
    unsigned m_szNDepthSlices = 0;
    unsigned m_szVertProfileLength = 0;
    unsigned m_szNVertProfiles = 0;
    unsigned m_szHorzProfileLength = 0;
    unsigned m_szNHorzProfiles = 0;
    // One per cell.
    float* m_pVertSlice = nullptr;
    float* m_pHorzSlice = nullptr;
    bool m_bHasEM = false;
    // Metres.
    double m_dPointInterval = 0;
    // The antenna's, when the project recorded EM.
    double m_dEMSeparation = 0;

private:
    // One direction's lines as the build walks them.
    struct TLines
    {
        TGridViewStage m_Stage;
        unsigned m_szLines;
        unsigned m_szPoints;
        float** m_ppCells;
    };

    void Allocate();
    TLines VertLines() const;
    TLines HorzLines() const;
    bool BuildLines(TProject& Project, TResampMap& DepthMap, const TLines& Lines);
    // DC/FIR on each trace of a loaded line; EM values into the cells; the
    // first arrivals summed when asked for.
    void FilterLine(const TProject& Project, float* pBlock, float** ppCells, const int16_t* pEM,
                    unsigned uPoints, unsigned* pArrivals) const;
    // The lines [szFirst, szEnd) of one direction into their slab rows.
    void FilterLines(const TProject::TSettings& Settings, const TLines& Lines, float* pSlice,
                     size_t szFirst, size_t szEnd) const;
    void FilterEMSpikes(const TLines& Lines) const;
    // The first and the last uEnds points of each line take one reading.
    void PositionEmLines(const TLines& Lines, float* pEM, unsigned uD, unsigned uEnds) const;
};

#endif
