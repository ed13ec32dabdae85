#ifndef YRB_APP_EM_RESAMPMAP_H
#define YRB_APP_EM_RESAMPMAP_H

// The EM channel of a 3D grid on the grid: where the two EM rows of every
// line lie across the lines, and the range and scale of the EM values and of
// the EM top-view image. The volume places each trace's EM readings on its
// line first (T_3D_Matrix::ApplyEMSpikeFilter and PositionEmData).

#include "YRB_YTL/basic_bitypes.h"

class TProject;
class T_3D_Matrix;

// Half the antenna's EM separation in whole point intervals, truncated: how
// far each EM reading lies from the point its trace was taken at. A
// separation that is not a length from 0 up to MAX_3D_POINTS_ALONG_X points
// is refused with an error text (T_YRB_Exception).
unsigned EM_HalfSeparationPoints(double dEMSeparation, double dPointIntervalMetres);

// The two EM rows of every line of one direction placed side by side across
// the lines: for every grid position across the lines (an output), the two
// rows that bracket it and the fraction of the way from the left one to the
// right one. Row 0 of a line is its first EM row (EM values 0 and 2), row 1
// its second (1 and 3).
class TEmResampMap
{
public:
    enum enumMode
    {
        // Across the lines parallel to Y: outputs along X.
        EM_MODE_X = 0,
        // Across the lines parallel to X: outputs along Y.
        EM_MODE_Y = 1
    };

    // A bracket: the EM row of a line and where it lies, in grid points from
    // the first line (negative before it).
    struct TItem
    {
        int m_iProfile;
        int m_iRow;
        int m_iPosition;
    };

    // The bracket pair of each output for a walk over the outputs in order
    // (0, 1, 2, ...). Where rows coincide an entry may share its position
    // with the next; outputs beyond the last entry hold it (left and right
    // both the last entry, fraction 0).
    class TWalk
    {
    public:
        explicit TWalk(const TEmResampMap& Map);
        // Moves on to output uOut, at or after the one before.
        void MoveTo(unsigned uOut);
        const TItem& Left() const { return m_Map.m_pItems[m_szLeft]; }
        const TItem& Right() const { return m_Map.m_pItems[m_szRight]; }

    private:
        const TEmResampMap& m_Map;
        unsigned m_szLeft = 0;
        unsigned m_szRight = 0;
    };

    TEmResampMap() = default;
    ~TEmResampMap() { Init(); }

    TEmResampMap(const TEmResampMap&) = delete;
    TEmResampMap& operator=(const TEmResampMap&) = delete;

    // No arrays: what the map held is freed.
    void Init();
    // The counts for the project's grid and current antenna in that
    // direction. The step between lines is the line spacing in whole point
    // intervals, rounded (a reopened project's point interval is stored
    // with 7 decimals, so truncating would lose one).
    void Setup(const TProject& Project, enumMode Mode);
    // The entries and the fractions, from the counts. The arrays are made on
    // first use and kept while they are large enough.
    void AllocateLinear();
    void AllocateLinear(const TProject& Project, enumMode Mode);

    // At most 2 per line; m_szNItems written, the first one the left
    // bracket of output 0.
    TItem* m_pItems = nullptr;
    // One per output.
    float* m_pFracs = nullptr;
    unsigned m_szNOut = 0;
    unsigned m_szNProfiles = 0;
    unsigned m_szStep = 0;
    unsigned m_szOffset = 0;
    unsigned m_szMergeDist = 0;
    enumMode m_Mode = EM_MODE_X;
    unsigned m_szNItems = 0;

private:
    unsigned m_szItemsAllocated = 0;
    unsigned m_szFracsAllocated = 0;
};

// The smallest and the largest value of both directions' EM rows.
TSegment<float> GetMinMaxEMData(const T_3D_Matrix& Volume);
// The smallest and the largest value of the EM top-view image of the volume
// (the device globals' trace-ring memory, or pImage laid out alike).
TSegment<float> MinMaxDB(const T_3D_Matrix& Volume);
TSegment<float> MinMaxDB(const T_3D_Matrix& Volume, const float* pImage);
// Scales the EM top-view image linearly so that its smallest value becomes
// -1 and its largest iGain / 10 - 1 (the EM contrast: 20 fills [-1, 1]). A
// constant image stays as it is.
void AdjustEMDB(const T_3D_Matrix& Volume, int iGain);
void AdjustEMDB(const T_3D_Matrix& Volume, int iGain, float* pImage);

#endif
