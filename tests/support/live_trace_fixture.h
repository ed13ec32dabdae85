#ifndef TESTS_SUPPORT_LIVE_TRACE_FIXTURE_H
#define TESTS_SUPPORT_LIVE_TRACE_FIXTURE_H

// The screens that show the live trace (general settings, system
// calibration, filter settings, and the preview they share) on the bench,
// against the CU simulator.

#include "app/cfg.h"
#include "app/project_device_globals.h"
#include "app/settings.h"

#include "support/app_screen_fixture.h"
#include "support/cu_link_fixture.h"
#include "support/held_keys.h"
#include "support/settings_disk.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

// The interface from LoadInterface (the English file unless a test lays out
// its own), the shipped configuration and settings live, and the link
// connected to a simulated CU calibrated with SYS_CAL whose radar has no
// noise and is set up further by the fixture's requests. TBase is
// TCuSimulatorTest or a fixture derived from it.
template <class TBase> class TLiveTraceTest : public TAppScreenTest<TScriptedSinkBase, TBase>
{
protected:
    using TScreenBase = TAppScreenTest<TScriptedSinkBase, TBase>;

    static constexpr double SYS_CAL = 0.0005;

    explicit TLiveTraceTest(std::vector<std::string> Radar) : m_Radar(std::move(Radar)) {}

    void SetUp() override
    {
        TScreenBase::SetUp();
        if (testing::Test::HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(LoadInterface());
        ASSERT_EQ("", LoadShippedSettings());
        std::vector<std::string> Requests = {"set calibration " + std::to_string(SYS_CAL),
                                             "radar noise 0"};
        Requests.insert(Requests.end(), m_Radar.begin(), m_Radar.end());
        ASSERT_TRUE(ConnectToRadar(this->Sim(), Requests));
    }

    void TearDown() override
    {
        Link().Release();
        TScreenBase::TearDown();
    }

    // A test that lays out screens of its own loads them here instead.
    virtual void LoadInterface()
    {
        ASSERT_EQ("", ErrorTextOf([] { TScreenBase::LoadInterfaceFile("interface.conf"); }));
    }

    static TProjectDeviceGlobals& Globals() { return g_ProjectDeviceGlobals; }

private:
    std::vector<std::string> m_Radar;
};

// The screens that search the air signal, with the keys pushed as events:
// the live settings know none, the radar's air pulse lies at CU time
// AIR_TIME over a silent ground, and the configuration disk takes what the
// screens save.
class TAirSignalSearchTest : public TLiveTraceTest<THeldKeysTestBase<TCuSimulatorTest>>
{
protected:
    using TBase = TLiveTraceTest<THeldKeysTestBase<TCuSimulatorTest>>;

    static constexpr int AIR_TIME = 9000;

    TAirSignalSearchTest()
        : TBase({"radar ground 0", "radar air " + std::to_string(AIR_TIME) + " 0.5"})
    {
    }

    void SetUp() override
    {
        TBase::SetUp();
        if (HasFatalFailure())
            return;
        m_pDisk = std::make_unique<TSettingsDisk>();
        ASSERT_LT(Live().GetAirSigPos(Antenna(), Slope()), 0) << "no air signal to start with";
    }

    void TearDown() override
    {
        m_pDisk.reset();
        TBase::TearDown();
    }

    static TSettings& Live() { return Globals().m_Settings; }
    static const TAntenna* Antenna() { return Live().m_pAntenna; }
    static unsigned Slope() { return Antenna()->m_Slope[Live().m_Depth]; }

    std::unique_ptr<TSettingsDisk> m_pDisk;
};

// The screens handed settings that know their air signal: m_Settings, a
// copy of the live ones with the air signal at AIR_SIGNAL, where the radar's
// air wave lies.
template <class TBase> class TKnownAirSignalTest : public TLiveTraceTest<TBase>
{
protected:
    static constexpr unsigned AIR_SIGNAL = 9000;

    TKnownAirSignalTest()
        : TLiveTraceTest<TBase>({"radar air " + std::to_string(65535 - AIR_SIGNAL)})
    {
    }

    void SetUp() override
    {
        TLiveTraceTest<TBase>::SetUp();
        if (testing::Test::HasFatalFailure())
            return;
        m_Settings = this->Globals().m_Settings;
        m_Settings.SetAirSigPos(m_Settings.m_pAntenna,
                                m_Settings.m_pAntenna->m_Slope[m_Settings.m_Depth], AIR_SIGNAL);
    }

    TSettings m_Settings;
};

#endif
