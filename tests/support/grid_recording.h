#ifndef TESTS_SUPPORT_GRID_RECORDING_H
#define TESTS_SUPPORT_GRID_RECORDING_H

// A 3D grid recorded over the radar scene through the project layer's own
// recording calls, as the grid survey records one: the project created, its
// headers written, its cell files started, every line walked from its start
// with one trace per point and its EM values, the headers written again.
// Free of the test framework, so that the benchmarks record with it too. It
// needs what a project needs: the live configuration and settings, the
// display (for the palettes) and the project disk.
//
// Line L parallel to Y stands at X = L x line spacing and its point p at
// Y = p x point interval; line L parallel to X stands at Y = L x line
// spacing, its point p at X = p x point interval. Each trace is the scene's
// at its point, the antenna moving along the line.

#include "app/comdefs.h"
#include "app/common.h"
#include "app/project.h"
#include "app/project_device_globals.h"
#include "sim/scene/scene_model.h"

#include <cstdint>
#include <vector>

class TGridRecording
{
public:
    // The project's grid in metres.
    struct TGrid
    {
        // Along X and along Y.
        double m_dWidth;
        double m_dHeight;
        double m_dLineSpacing;
        double m_dPointInterval;
    };

    // The small grid: 1.0 m along X, 0.8 m along Y, lines 0.2 m apart, points
    // every 0.05 m, so 6 lines of 17 points parallel to Y and 5 lines of 21
    // points parallel to X. Traces of 128 samples of 32 x 4e-6 us, time zero
    // at sample 20 where the air wave starts (the first arrival of every
    // trace), 150 m/us, an antenna of 0.17 m, a little noise. One object,
    // OBJECT_X, OBJECT_Y and OBJECT_DEPTH, lies below the crossing of line
    // OBJECT_LINE of either direction. Recorded with ground-surface sample
    // 20.
    static constexpr double OBJECT_X = 0.4;
    static constexpr double OBJECT_Y = 0.4;
    static constexpr double OBJECT_DEPTH = 0.3;
    static constexpr unsigned OBJECT_LINE = 2;
    static constexpr int GROUND_SAMPLE = 20;

    virtual ~TGridRecording() = default;

    TGridRecording() : m_Grid{1.0, 0.8, 0.2, 0.05}
    {
        scene::TRadarTiming& Timing = m_Scene.m_Timing;
        Timing.m_uSamples = 128;
        Timing.m_uFreqSteps = 32;
        Timing.m_dSysCal = 4e-6;
        Timing.m_dGroundSample = GROUND_SAMPLE;
        Timing.m_dSeparation = 0.17;
        m_Scene.m_dVelocity = 150;
        m_Scene.m_dAirAmplitude = 0.5;
        m_Scene.m_dNoise = 0.002;
        scene::TBuriedObject Object;
        Object.m_dPosition = OBJECT_X;
        Object.m_dY = OBJECT_Y;
        Object.m_dDepth = OBJECT_DEPTH;
        m_Scene.m_Objects.push_back(Object);
    }

    // The live settings for a 3D project of that name over the grid and the
    // scene, in metres, with EM: the live antenna's record as the scene's
    // timing has it (m_Antenna, which must outlive the settings), one trace
    // per point interval walked, ground-surface sample m_iZSample.
    TProject::TSettings Settings(const char* pszName)
    {
        const ::TSettings& Live = GetLiveSettings();
        const scene::TRadarTiming& Timing = m_Scene.m_Timing;
        m_Antenna = *Live.m_pAntenna;
        for (unsigned d = 0; d < NUM_DEPTHS; ++d)
        {
            m_Antenna.m_NSamples[d] = Timing.m_uSamples;
            m_Antenna.m_FreqSteps[d] = Timing.m_uFreqSteps;
        }
        m_Antenna.m_dSeparation = Timing.m_dSeparation;
        TProject::TSettings S(Live, pszName, PT_3D, Timing.m_dSysCal, true, m_Grid.m_dPointInterval,
                              m_Grid.m_dPointInterval);
        S.m_pAntenna = &m_Antenna;
        S.m_Units = UNITS_SI;
        S.m_bSmall3D_LengthUnits = false;
        S.m_GridSizes[UNITS_SI][false] = TSize<double>(m_Grid.m_dWidth, m_Grid.m_dHeight);
        S.m_dLineSpacings[UNITS_SI][false] = m_Grid.m_dLineSpacing;
        S.m_dVelocity = m_Scene.m_dVelocity;
        S.SetZSample(&m_Antenna, S.m_Depth, m_iZSample);
        return S;
    }

    // Records the whole grid on the project disk and releases the project.
    // False, with the project's error text, at the first step that failed.
    bool Record(const TProject::TSettings& Settings) const
    {
        TProject Project;
        if (!Project.Create(Settings) || !Project.SaveHeaders("", false) ||
            !Project.InitDataFiles())
            return false;
        for (TGridViewStage Stage : {GVS_PARALLEL_Y, GVS_PARALLEL_X})
            for (unsigned uLine = 0; uLine < Lines(Stage); ++uLine)
                if (!RecordLine(Project, Stage, uLine))
                    return false;
        Project.DeselectProfile();
        return Project.SaveHeaders("", false);
    }

    bool Record(const char* pszName) { return Record(Settings(pszName)); }

    // Lines of a direction (GVS_PARALLEL_Y or GVS_PARALLEL_X), and points per
    // line.
    unsigned Lines(TGridViewStage Stage) const
    {
        return Count(Stage == GVS_PARALLEL_Y ? m_Grid.m_dWidth : m_Grid.m_dHeight,
                     m_Grid.m_dLineSpacing);
    }

    unsigned Points(TGridViewStage Stage) const
    {
        return Count(Stage == GVS_PARALLEL_Y ? m_Grid.m_dHeight : m_Grid.m_dWidth,
                     m_Grid.m_dPointInterval);
    }

    scene::TSurfacePlace PlaceOf(TGridViewStage Stage, unsigned uLine, unsigned uPoint) const
    {
        const double dAcross = uLine * m_Grid.m_dLineSpacing;
        const double dAlong = uPoint * m_Grid.m_dPointInterval;
        const bool bAlongY = Stage == GVS_PARALLEL_Y;
        return {bAlongY ? dAcross : dAlong, bAlongY ? dAlong : dAcross, bAlongY};
    }

    // The samples and the EM values recorded at a point. A recording of other
    // traces overrides RawTrace.
    virtual std::vector<int16_t> RawTrace(TGridViewStage Stage, unsigned uLine,
                                          unsigned uPoint) const
    {
        return m_Scene.RawTraceAt(PlaceOf(Stage, uLine, uPoint));
    }

    static std::vector<int16_t> EMValues(TGridViewStage Stage, unsigned uLine, unsigned uPoint)
    {
        std::vector<int16_t> Values;
        for (int v = 0; v < int(TProject::EM_VALUES); ++v)
            Values.push_back(static_cast<int16_t>(int(uLine) * 1000 + int(uPoint) * 37 - v * 5000 +
                                                  (Stage == GVS_PARALLEL_Y ? 11 : -11)));
        return Values;
    }

    TGrid m_Grid;
    scene::TScene m_Scene;
    int m_iZSample = GROUND_SAMPLE;
    TAntenna m_Antenna;

private:
    static unsigned Count(double dLength, double dStep)
    {
        return static_cast<unsigned>(Round(dLength / dStep)) + 1;
    }

    bool RecordLine(TProject& Project, TGridViewStage Stage, unsigned uLine) const
    {
        Project.Start3DProfileMeasure();
        if (Stage == GVS_PARALLEL_Y)
            Project.SelectVertProfile(uLine, 0);
        else
            Project.SelectHorzProfile(uLine, 0);
        std::vector<int16_t> Traces;
        std::vector<int16_t> EM;
        for (unsigned p = 0; p < Points(Stage); ++p)
        {
            const std::vector<int16_t> Trace = RawTrace(Stage, uLine, p);
            const std::vector<int16_t> Values = EMValues(Stage, uLine, p);
            Traces.insert(Traces.end(), Trace.begin(), Trace.end());
            EM.insert(EM.end(), Values.begin(), Values.end());
        }
        return Project.SaveTraces(Traces.data(), EM.data(), Points(Stage));
    }
};

#endif
