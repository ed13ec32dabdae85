#ifndef TESTS_SUPPORT_SCENE_VOLUME_H
#define TESTS_SUPPORT_SCENE_VOLUME_H

// A 3D volume filled straight from the radar scene, without trace files: the
// cell of every grid point is the scene's trace at that point (the antenna
// moving along the line, as TGridRecording walks the grid) resampled onto
// the depth slices. Header only, for the tests and the benchmarks of what is
// computed from a volume.

#include "app/3d_matrix.h"
#include "app/filters.h"

#include "support/grid_recording.h"

#include <vector>

// The volume must be created for the recording's grid.
inline void FillFromScene(T_3D_Matrix& Volume, const TGridRecording& Recording)
{
    TResampMap Slices;
    Slices.AllocateLinear(Recording.m_Scene.m_Timing.m_uSamples, Volume.m_szNDepthSlices, false);
    for (TGridViewStage Stage : {GVS_PARALLEL_Y, GVS_PARALLEL_X})
    {
        const bool bVert = Stage == GVS_PARALLEL_Y;
        const unsigned uPoints =
            bVert ? Volume.m_szVertProfileLength : Volume.m_szHorzProfileLength;
        const unsigned uLines = bVert ? Volume.m_szNVertProfiles : Volume.m_szNHorzProfiles;
        float** ppCells = bVert ? Volume.m_ppVertData : Volume.m_ppHorzData;
        for (unsigned uLine = 0; uLine < uLines; ++uLine)
            for (unsigned p = 0; p < uPoints; ++p)
            {
                const std::vector<float> Trace =
                    Recording.m_Scene.TraceAt(Recording.PlaceOf(Stage, uLine, p));
                Slices.ResampleData(Trace.data(), ppCells[size_t{uLine} * uPoints + p]);
            }
    }
}

#endif
