#ifndef TESTS_SUPPORT_MEASURING_BENCH_H
#define TESTS_SUPPORT_MEASURING_BENCH_H

// The measuring screens (2D profile, CS project, migration) on the bench:
// the project disk they record to and the CU link they record from.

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

namespace measuring_bench
{

const std::string DISK = "/mnt/hda1/";
const double SYSCAL = 4e-6;

} // namespace measuring_bench

// The unit's display with the English resources, the project disk mounted
// and emptied, the factory configuration and settings live, and the ring
// empty. TBase is TOnBenchTest or a fixture derived from it.
template <class TBase>
class TProjectDiskScreenTest : public TAppScreenTest<TScriptedSinkBase, TBase>
{
protected:
    using TScreenBase = TAppScreenTest<TScriptedSinkBase, TBase>;

    void SetUp() override
    {
        TScreenBase::SetUp();
        if (testing::Test::HasFatalFailure())
            return;
        m_pDisk = std::make_unique<TMountedDisk>("/dev/hdc1", "/mnt/hda1");
        EmptyDisk();
        ASSERT_EQ("", LoadShippedSettings());
        TScreenBase::LoadInterfaceFile("interface.conf");
        g_ProjectDeviceGlobals.m_DataBuffer.ClearData();
    }

    void TearDown() override
    {
        g_ProjectDeviceGlobals.m_Settings = TSettings();
        g_ProjectDeviceGlobals.m_Cfg = TCfg();
        m_pDisk.reset();
        TScreenBase::TearDown();
    }

    static void EmptyDisk()
    {
        for (const auto& Entry : std::filesystem::directory_iterator(measuring_bench::DISK))
            std::filesystem::remove_all(Entry.path());
    }

    std::unique_ptr<TMountedDisk> m_pDisk;
};

// The project disk's bench with the CU link on the bench's cable, the link
// and the simulated CU calibrated alike; the wheel stands still after each
// test.
class TMeasuringBenchTest : public TProjectDiskScreenTest<TCuSimulatorTest>
{
protected:
    using TBase = TProjectDiskScreenTest<TCuSimulatorTest>;

    void SetUp() override
    {
        using namespace measuring_bench;
        TBase::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ("", ErrorTextOf([] { Link().Allocate("eth0"); }));
        {
            TCriticalSectionLocker Locker(Link().m_StateLock);
            Link().m_dSysCal = SYSCAL;
        }
        Sim().Request("set calibration " + std::to_string(SYSCAL));
    }

    // Off the bench SetUp stopped before the simulator started.
    void TearDown() override
    {
        if (IsOnBench())
            Sim().Request("wheel-speed 0");
        TBase::TearDown();
    }
};

#endif
