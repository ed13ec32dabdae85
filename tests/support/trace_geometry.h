#ifndef TESTS_SUPPORT_TRACE_GEOMETRY_H
#define TESTS_SUPPORT_TRACE_GEOMETRY_H

// Tests of the trace processing (linking yrb_app): a project whose antenna,
// wheel, velocity and calibration the test sets, with the factory
// configuration live so that the ground-surface sample has a place to be
// kept. The project's records are the test's own; the per-antenna values go
// to the slot of the configuration's default antenna.

#include "app/project.h"
#include "app/project_device_globals.h"

#include "support/live_settings.h"

#include <gtest/gtest.h>

#include <string>

class TTraceGeometryTest : public testing::Test
{
protected:
    static const TDepth DEPTH = DEPTH_MEDIUM;

    void SetUp() override
    {
        g_ProjectDeviceGlobals.m_Cfg.Load((std::string(YRB_DATA_FOLDER) + "main.conf").c_str());
        m_Antenna.m_Name = "TEST";
        m_Wheel.m_Name = "TEST";
        m_Wheel.m_dPulsesPerMeter = 1000;
        TProject::TSettings& S = Settings();
        S.m_ProjectType = PT_2D;
        S.m_Units = UNITS_SI;
        S.m_bSmall2D_LengthUnits = false;
        S.m_pAntenna = &m_Antenna;
        S.m_pWheel = &m_Wheel;
        S.m_Depth = DEPTH;
        S.m_bMigration = false;
        S.m_iDelmeanValue = 0;
    }

    void TearDown() override { ResetLiveSettings(); }

    TProject::TSettings& Settings() { return m_Project.m_Settings; }

    // Samples per trace and the ground-surface sample (-1: none known).
    void SetSamples(unsigned n, int iZ)
    {
        m_Antenna.m_NSamples[DEPTH] = n;
        Settings().SetZSample(&m_Antenna, DEPTH, iZ);
    }

    // A 2D profile in metres: traces every dInterval on a wheel of that many
    // pulses per metre, one sample lasting uFreqSteps x dSysCal microseconds,
    // dVelocity metres per microsecond.
    void SetGeometry(double dInterval, double dPulsesPerMeter, unsigned uFreqSteps, double dSysCal,
                     double dVelocity, double dSeparation)
    {
        TProject::TSettings& S = Settings();
        S.m_dPointIntervals[UNITS_SI][false] = dInterval;
        m_Wheel.m_dPulsesPerMeter = dPulsesPerMeter;
        m_Antenna.m_FreqSteps[DEPTH] = uFreqSteps;
        S.m_dSysCal = dSysCal;
        S.m_dVelocity = dVelocity;
        m_Antenna.m_dSeparation = dSeparation;
    }

    TAntenna m_Antenna;
    TWheel m_Wheel;
    TProject m_Project;
};

#endif
