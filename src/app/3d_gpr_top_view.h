#ifndef YRB_APP_3D_GPR_TOP_VIEW_H
#define YRB_APP_3D_GPR_TOP_VIEW_H

// The radar top-view image of a 3D volume, from the slabs of its lines
// (T_3D_Matrix::ApplyDynamicFilters): between two neighbouring lines parallel
// to Y a grid point takes the two lines' values, each shifted along its line
// by the skew angle and weighted by the point's distance to the other line;
// the lines parallel to X give a second image the same way across Y; the
// top view is the mean of both. The images lie in the top-view memory (rows
// of TOP_VIEW_ROW floats, row x for position x along X, column points along
// Y - 1 - y for position y): the first in rows [0, points along X), the
// second in the rows after them, the mean over the first.
//
// Single precision throughout, each value computed exactly as one thread
// working position by position would compute it, whichever threads of the
// pool share the work.

#include "app/3d_renderers.h"
#include "app/filters.h"

#include <vector>

class T_3D_Matrix;
class TWorkerPool;

// The factors of the radar views: 0.3 x 1.11 ^ ContrastValue in single
// precision, times 0.6 with migration on.
float GetContrastFactor(int iContrastValue, bool bMigration);
// The tangent of the skew angle in single precision.
float GetSkewTangent(int iAngleDegrees);

class TGPRTopView
{
public:
    // An item of the pool is this many positions along X: image rows written
    // whole, their second image first computed along X into a block of every
    // position along Y by these, which stays in the processor's nearest
    // cache.
    static const unsigned BLOCK_X = 16;

    // What the image is computed with.
    struct TParameters
    {
        // Maps of the lines parallel to Y onto the positions along X, and of
        // the lines parallel to X onto the positions along Y.
        const TResampMap* m_pLinesX;
        const TResampMap* m_pLinesY;
        // The time gain of the slab's depth slice.
        float m_fGain;
        float m_fContrast;
        // Points along a line that the skew moves it across one line spacing.
        float m_fShift;
    };

    // The maps must reach every position and name lines the volume has, and
    // both images must fit the memory (else a verification error, nothing
    // written).
    void Compute(const T_3D_Matrix& Volume, const TParameters& Parameters, float* pImage,
                 TWorkerPool& Pool);

private:
    // Where one grid position takes its values from: the line before it and
    // the next, each shifted along the line, and their weights.
    struct TBlend
    {
        unsigned m_uLine;
        int m_iFirstShift;
        int m_iNextShift;
        float m_fFirstWeight;
        float m_fNextWeight;
    };

    struct TImages;

    // A block of positions along X: its second image for every position
    // along Y, [y][x - first x], and its first image, [x - first x][y].
    struct TBlock
    {
        float m_Second[TOP_VIEW_ROW][BLOCK_X];
        float m_First[BLOCK_X][TOP_VIEW_ROW];
    };

    static std::vector<TBlend>& Blends(std::vector<TBlend>& Blends, const TResampMap& Lines,
                                       unsigned uPositions, float fShift, unsigned uLineLength);
    static void ComputeBlock(const TImages& Images, unsigned uFirstX, unsigned uEndX);
    static void WriteFourRows(const TImages& Images, const TBlock& Block, unsigned uFirstX,
                              unsigned j);
    static void WritePositions(const TImages& Images, const TBlock& Block, unsigned uFirstX,
                               unsigned j, int y);
    static float* MeanAt(const TImages& Images, unsigned x, int y);
    static float* SecondAt(const TImages& Images, unsigned x, int y);

    // Kept from one image to the next, so that an update allocates nothing.
    std::vector<TBlend> m_AcrossX;
    std::vector<TBlend> m_AcrossY;
};

#endif
