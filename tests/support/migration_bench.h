#ifndef TESTS_SUPPORT_MIGRATION_BENCH_H
#define TESTS_SUPPORT_MIGRATION_BENCH_H

// The migration screen's bench, for the tests of that screen and of the
// screens that open it.

#include "YRB_YTL/critical_section.h"
#include "app/cfg.h"
#include "app/data_buffer.h"
#include "app/project_device_globals.h"
#include "app/settings.h"

#include "support/app_screen_fixture.h"
#include "support/cu_link_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace migration_bench
{

const std::string DISK = "/mnt/hda1/";
// The factory configuration's 500 MHz antenna at its medium depth range.
const unsigned SAMPLES = 512;
const unsigned FREQ_STEPS = 32;
const double SYSCAL = 4e-6;
// Where the CU's window lies: the air signal's position and the ground
// sample; the radar's air wave then starts at the ground sample.
const int AIR_SIGNAL_POSITION = 40000;
const int GROUND_SAMPLE = 20;
const double PULSES_PER_METRE = 1024;
// The factory settings' velocity, inside the range of their material (dry
// sand, 122 to 173 m/us).
const double VELOCITY = 150;

} // namespace migration_bench

// The unit's display with the English resources, the project disk mounted
// and emptied, the factory configuration and settings live, the CU link on
// the bench's cable with the simulated CU's calibration, and the caller's
// settings: the live ones in wheel mode with the antenna's window placed so
// that the radar's ground lies on the stored ground sample. The radar shows
// no air wave and no ground reflection, only what a test buries; the wheel
// stands still.
class TMigrationBenchTest : public TAppScreenTest<TScriptedSinkBase, TCuSimulatorTest>
{
protected:
    using TBase = TAppScreenTest<TScriptedSinkBase, TCuSimulatorTest>;

    void SetUp() override
    {
        using namespace migration_bench;
        TBase::SetUp();
        if (HasFatalFailure())
            return;
        m_pDisk = std::make_unique<TMountedDisk>("/dev/hdc1", "/mnt/hda1");
        for (const auto& Entry : std::filesystem::directory_iterator(DISK))
            std::filesystem::remove_all(Entry.path());
        const std::string DataFolder = YRB_DATA_FOLDER;
        g_ProjectDeviceGlobals.m_Cfg.Load((DataFolder + "main.conf").c_str());
        ASSERT_TRUE(g_ProjectDeviceGlobals.m_Settings.Load((DataFolder + "settings.conf").c_str()));
        LoadInterfaceFile("interface.conf");
        g_ProjectDeviceGlobals.m_DataBuffer.ClearData();
        ASSERT_EQ("", ErrorTextOf([] { Link().Allocate("eth0"); }));
        {
            TCriticalSectionLocker Locker(Link().m_StateLock);
            Link().m_dSysCal = SYSCAL;
        }
        Sim().Request("set calibration " + std::to_string(SYSCAL));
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

    void TearDown() override
    {
        Sim().Request("wheel-speed 0");
        g_ProjectDeviceGlobals.m_Settings = TSettings();
        g_ProjectDeviceGlobals.m_Cfg = TCfg();
        m_pDisk.reset();
        TBase::TearDown();
    }

    TSettings m_Caller;
    std::unique_ptr<TMountedDisk> m_pDisk;
};

#endif
