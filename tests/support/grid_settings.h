#ifndef TESTS_SUPPORT_GRID_SETTINGS_H
#define TESTS_SUPPORT_GRID_SETTINGS_H

// A 3D project that is only its settings, for the volume and what is
// computed from it without trace files.

#include "app/cfg.h"
#include "app/filters.h"
#include "app/project.h"

// A 3D grid of X x Y with the line spacing and point interval in metres, EM
// recorded with the antenna's separation of 0.3.
class TGridSettings
{
public:
    TGridSettings(double dX, double dY, double dLineSpacing, double dPointInterval,
                  bool bHasEM = true)
    {
        m_Antenna.m_dEMSeparation = 0.3;
        TProject::TSettings& S = m_Project.m_Settings;
        S.m_Name = "3D_0001";
        S.m_ProjectType = PT_3D;
        S.m_pAntenna = &m_Antenna;
        S.m_bHasEM = bHasEM;
        S.m_Units = UNITS_SI;
        S.m_bSmall3D_LengthUnits = false;
        S.m_GridSizes[UNITS_SI][false] = TSize<double>(dX, dY);
        S.m_dLineSpacings[UNITS_SI][false] = dLineSpacing;
        S.m_dPointInterval = dPointInterval;
    }

    TAntenna m_Antenna;
    TProject m_Project;
};

// A linear depth map of that many slices.
inline TResampMap DepthMap(unsigned uSlices)
{
    TResampMap Map;
    Map.AllocateLinear(64, uSlices, false);
    return Map;
}

#endif
