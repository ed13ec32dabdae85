#ifndef TESTS_SUPPORT_APP_SCREEN_FIXTURE_H
#define TESTS_SUPPORT_APP_SCREEN_FIXTURE_H

// The application's screens on the unit's display, for test folders on the
// bench (yrb_test_folder ... ON_BENCH, linking yrb_app and yrb_sim): the
// interface files that come with the unit name their fonts and pictures in
// the program folder "/root/mon1/", which only the bench has.

#include "YRB_YTL/globals.h"
#include "YRB_YTL/ystring.h"
#include "app/project_device_globals.h"

#include "support/bench_test.h"
#include "support/live_settings.h"
#include "support/screen_fixture.h"

#include <string>

// A screen fixture (TScreenTest) at the unit's 640 x 480 with the device
// globals started, so that the application's control loaders are
// registered. LoadInterfaceFile reads a shipped interface file into their
// resources, as start-up does. TBase is TOnBenchTest or a fixture derived
// from it.
template <class TSink = TScriptedSinkBase, class TBase = TOnBenchTest>
class TAppScreenTest : public TScreenTest<TSink, TBase>
{
protected:
    TAppScreenTest() { this->m_Resolution = TSize<unsigned>(640, 480); }

    void SetUp() override
    {
        TScreenTest<TSink, TBase>::SetUp();
        if (testing::Test::HasFatalFailure())
            return;
        m_DeviceGlobals.Allocate(g_ProjectDeviceGlobals);
    }

    // The screen goes before the resources it was made from; whatever the
    // test loaded into the live settings goes with the device globals.
    void TearDown() override
    {
        this->m_pSink.reset();
        this->m_pScreen.reset();
        m_DeviceGlobals.Release();
        ResetLiveSettings();
        TScreenTest<TSink, TBase>::TearDown();
    }

    // A file of the build's data folder, which the bench shows as "/root/mon1/".
    static void LoadInterfaceFile(const char* pszName)
    {
        g_ProjectDeviceGlobals.m_Resources.Load((std::string(YRB_DATA_FOLDER) + pszName).c_str());
    }

    TGlobalsInitializer m_DeviceGlobals;
};

#endif
