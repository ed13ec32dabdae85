#ifndef BENCH_SCENE_PROJECT_H
#define BENCH_SCENE_PROJECT_H

// The benchmarks' radar data: a radargram's worth of the radar scene and a
// 2D project recorded over it, for the processing that needs a project's
// geometry (migration, the view's loading).

#include "app/project.h"
#include "app/project_device_globals.h"
#include "sim/scene/scene_model.h"

#include <vector>

namespace bench
{

// A ground reflection, objects at several depths along a profile of N traces
// dSpacing metres apart, a little noise; 32 x 4e-6 us per sample, the ground
// at sample 20, an antenna of 0.17 m, 100 m/us.
inline scene::TScene MakeScene(unsigned n, double dSpacing, unsigned N)
{
    scene::TScene Scene;
    Scene.m_Timing.m_uSamples = n;
    Scene.m_Timing.m_uFreqSteps = 32;
    Scene.m_Timing.m_dSysCal = 4e-6;
    Scene.m_Timing.m_dGroundSample = 20;
    Scene.m_Timing.m_dSeparation = 0.17;
    Scene.m_dVelocity = 100;
    Scene.m_dGroundAmplitude = 0.6;
    Scene.m_dNoise = 0.01;
    for (unsigned k = 0; k < 8; ++k)
    {
        scene::TBuriedObject Object;
        Object.m_dPosition = (k + 0.5) * N / 8 * dSpacing;
        Object.m_dDepth = 0.3 + 0.35 * k;
        Scene.m_Objects.push_back(Object);
    }
    return Scene;
}

// A 2D project of the scene's geometry, traces 0.02 m apart (10 pulses of a
// wheel of 500 per metre), its antenna the live configuration's default for
// as long as it lives. Migration on.
class TSceneProject
{
public:
    static const TDepth DEPTH = DEPTH_MEDIUM;

    explicit TSceneProject(unsigned n)
    {
        TCfg& Cfg = g_ProjectDeviceGlobals.m_Cfg;
        m_pAntenna = &*Cfg.m_Antennas.AddLast();
        Cfg.m_pDefaultAntenna = m_pAntenna;
        m_pAntenna->m_NSamples[DEPTH] = n;
        m_pAntenna->m_FreqSteps[DEPTH] = 32;
        m_pAntenna->m_dSeparation = 0.17;
        m_Wheel.m_dPulsesPerMeter = 500;
        TProject::TSettings& S = m_Project.m_Settings;
        S.m_ProjectType = PT_2D;
        S.m_Units = UNITS_SI;
        S.m_bSmall2D_LengthUnits = false;
        S.m_dPointIntervals[UNITS_SI][false] = 0.02;
        S.m_pAntenna = m_pAntenna;
        S.m_pWheel = &m_Wheel;
        S.m_Depth = DEPTH;
        S.m_dSysCal = 4e-6;
        S.m_dVelocity = 100;
        S.m_bMigration = true;
        S.SetZSample(m_pAntenna, DEPTH, 20);
    }

    ~TSceneProject() { g_ProjectDeviceGlobals.m_Cfg = TCfg(); }

    TSceneProject(const TSceneProject&) = delete;
    TSceneProject& operator=(const TSceneProject&) = delete;

    // Traces 0 ... N - 1 of the scene, one after the other.
    static std::vector<float> Traces(const scene::TScene& Scene, unsigned N)
    {
        std::vector<float> Data;
        for (unsigned i = 0; i < N; ++i)
        {
            const std::vector<float> Trace = Scene.TraceAt(i * 0.02);
            Data.insert(Data.end(), Trace.begin(), Trace.end());
        }
        return Data;
    }

    TAntenna* m_pAntenna;
    TWheel m_Wheel;
    TProject m_Project;
};

} // namespace bench

#endif
