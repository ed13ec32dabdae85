#ifndef TESTS_SUPPORT_MIGRATION_BENCH_H
#define TESTS_SUPPORT_MIGRATION_BENCH_H

// The migration screen's bench, for the tests of that screen and of the
// screens that open it.

#include "app/settings.h"

#include "support/measuring_bench.h"

#include <gtest/gtest.h>

#include <string>

namespace migration_bench
{

using namespace measuring_bench;

// The factory configuration's 500 MHz antenna at its medium depth range.
const unsigned SAMPLES = 512;
const unsigned FREQ_STEPS = 32;
// Where the CU's window lies: the air signal's position and the ground
// sample; the radar's air wave then starts at the ground sample.
const int AIR_SIGNAL_POSITION = 40000;
const int GROUND_SAMPLE = 20;
const double PULSES_PER_METRE = 1024;
// The factory settings' velocity, inside the range of their material (dry
// sand, 122 to 173 m/us).
const double VELOCITY = 150;

} // namespace migration_bench

// The measuring bench with the caller's settings: the live ones in wheel
// mode with the antenna's window placed so that the radar's ground lies on
// the stored ground sample. The radar shows no air wave and no ground
// reflection, only what a test buries; the wheel stands still.
class TMigrationBenchTest : public TMeasuringBenchTest
{
protected:
    void SetUp() override
    {
        using namespace migration_bench;
        TMeasuringBenchTest::SetUp();
        if (HasFatalFailure())
            return;
        m_Caller = g_ProjectDeviceGlobals.m_Settings;
        m_Caller.m_AcqMode = AM_WHEEL;
        m_Caller.m_dVelocity = VELOCITY;
        const TAntenna* pAntenna = m_Caller.m_pAntenna;
        const TDepth Depth = m_Caller.m_Depth;
        ASSERT_EQ(SAMPLES, pAntenna->m_NSamples[Depth]);
        ASSERT_EQ(FREQ_STEPS, pAntenna->m_FreqSteps[Depth]);
        ASSERT_EQ(PULSES_PER_METRE, m_Caller.m_pWheel->m_dPulsesPerMeter);
        m_Caller.SetAirSigPos(pAntenna, pAntenna->m_Slope[Depth], AIR_SIGNAL_POSITION);
        m_Caller.SetZSample(pAntenna, Depth, GROUND_SAMPLE);
        const int iWindowStart = 65535 - m_Caller.GetMaterialSigPos(PT_2D, SYSCAL);
        Sim().Request("radar air " +
                      std::to_string(iWindowStart + GROUND_SAMPLE * int(FREQ_STEPS)) + " 0");
        Sim().Request("radar ground 0");
        Sim().Request("radar velocity " + std::to_string(VELOCITY));
        Sim().Request("radar pulses-per-metre " + std::to_string(PULSES_PER_METRE));
        Sim().Request("wheel-speed 0");
    }

    TSettings m_Caller;
};

#endif
