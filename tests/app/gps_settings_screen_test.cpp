// The GPS status screen from the English interface file on the bench, with
// the status thread polling the bench's GPS receiver, lines of the recorded
// run in gps_replay.txt played to it, and the screen's sampling and the
// thread's polls on the test's clock.

#include "app/gps_settings_screen.h"

#include "app/gps_handler.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"

#include "support/app_screen_fixture.h"
#include "support/cu_link_fixture.h"
#include "support/gps_receiver.h"
#include "support/observed_screen.h"
#include "support/test_clock.h"
#include "support/ytl_text.h"

#include <chrono>
#include <memory>
#include <string>

namespace
{

// Lines of gps_replay.txt: the first fix, and a fix whose garbled
// hemisphere makes it no fix.
const char* const FIX = "$GPGGA,092750.000,4807.0380,N,01131.0000,E,1,05,1.8,545.4,M,46.9,M,,*50";
const char* const FIX_POSITION = "48.1173000000N/11.5166666667E";
const char* const NO_FIX =
    "$GPGGA,092807.000,4807.0381,NN,01131.0120,E,2,07,1.2,545.6,M,46.9,M,,*4A";
// The shipped interface file's poll period of the receiver (ms).
const QWORD GPS_POLL_PERIOD = 1000;

// The screen run by the test's steps, counting its samples.
class TSampledScreen : public TObservedScreen<TGPSSettingsScreen>
{
public:
    void OnTimer(unsigned uID) override
    {
        TObservedScreen<TGPSSettingsScreen>::OnTimer(uID);
        ++m_nSamples;
    }

    // A step that waits for n samples after the ones taken so far.
    void AfterSamples(unsigned n)
    {
        auto pEnd = std::make_shared<unsigned>(0);
        Until(
            [this, n, pEnd]
            {
                if (!*pEnd)
                    *pEnd = m_nSamples + n;
                return m_nSamples >= *pEnd;
            });
    }

    std::string TextOf(unsigned uID) { return Text(m_Interface[uID]->GetText()); }

    unsigned m_nSamples = 0;
};

// The English interface, the link open to the CU simulator (the status
// thread reads the battery through it), power saving off, the receiver
// plugged in and the handler's port open, and the test's clock under the
// module clock while the status thread runs.
class GPSStatusScreen : public TAppScreenTest<TScriptedSinkBase, TCuLinkOnBenchTest>
{
protected:
    void SetUp() override
    {
        TAppScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ("", ErrorTextOf([] { LoadInterfaceFile("interface.conf"); }));
        g_ProjectDeviceGlobals.m_Settings.m_bPowerSaveMode = false;
        m_pReceiver = std::make_unique<TTestGPSReceiver>();
        ASSERT_TRUE(g_GPSHandler.GPSSetup());
        m_pClock = std::make_unique<TTestClock>();
        g_ProjectDeviceGlobals.InternalStartUpdateStatusThread();
        // The handler keeps what an earlier test's receiver told it: a
        // report without coordinates first, so that no fix is left.
        ASSERT_TRUE(ReportUntil(NO_FIX, TGPSHandler::STATUS_NO_COORDINATES));
    }

    void TearDown() override
    {
        g_ProjectDeviceGlobals.InternalStopUpdateStatusThread();
        m_pClock.reset();
        m_pReceiver.reset();
        TAppScreenTest::TearDown();
    }

    // The status thread polls the receiver once a poll period of the test
    // clock, which moves on its own only as it is read: each look at the
    // handler moves it a period on, so that the next pass polls.
    bool ReportUntil(const char* pszLine, int iStatus)
    {
        return m_pReceiver->SendLinesUntil({pszLine},
                                           [iStatus]
                                           {
                                               TTestClock::Advance(GPS_POLL_PERIOD);
                                               return g_GPSHandler.GetGPSStatus() == iStatus;
                                           });
    }

    std::unique_ptr<TTestGPSReceiver> m_pReceiver;
    std::unique_ptr<TTestClock> m_pClock;
};

} // namespace

// A fix another reader took already shows at once; the first sample puts
// its position on the screen. A fix that turns invalid leaves the position
// as it was, while the time of the last poll moves on. Pulling the
// receiver shows "Disconnected" once the polls found it silent; plugged in
// again, the next poll opens it and the screen shows "Connected".
TEST_F(GPSStatusScreen, ShowsTheLastValidFixAndWhetherTheReceiverAnswers)
{
    ASSERT_TRUE(ReportUntil(FIX, TGPSHandler::STATUS_FIX));
    TGPSHandler::TGPSData Elsewhere = {};
    ASSERT_TRUE(g_GPSHandler.GetGPSData(Elsewhere, false));
    TSampledScreen Screen;
    std::string Polled;
    Screen.Do(
        [&]
        {
            EXPECT_EQ(0u, Screen.m_nSamples);
            EXPECT_EQ("Connected", Screen.TextOf(CONTROL_GPS_CONNECTION));
            EXPECT_EQ("", Screen.TextOf(CONTROL_GPS_POSITION));
            EXPECT_STREQ(FIX_POSITION, Screen.m_GPSData.m_szPosition);
        });
    Screen.AfterSamples(1);
    Screen.Do(
        [&]
        {
            EXPECT_EQ(FIX_POSITION, Screen.TextOf(CONTROL_GPS_POSITION));
            Polled = Screen.TextOf(CONTROL_GPS_UPDATE_TIME);
            EXPECT_EQ(20u, Polled.size()) << Polled;
            EXPECT_TRUE(ReportUntil(NO_FIX, TGPSHandler::STATUS_NO_COORDINATES));
        });
    Screen.AfterSamples(2);
    Screen.Do(
        [&]
        {
            EXPECT_EQ(FIX_POSITION, Screen.TextOf(CONTROL_GPS_POSITION));
            EXPECT_EQ("Connected", Screen.TextOf(CONTROL_GPS_CONNECTION));
        });
    // The seconds of the last poll.
    Screen.Until([&] { return Screen.TextOf(CONTROL_GPS_UPDATE_TIME) != Polled; });
    Screen.Do([&] { m_pReceiver.reset(); });
    Screen.Until([&] { return Screen.TextOf(CONTROL_GPS_CONNECTION) == "Disconnected"; });
    Screen.Do(
        [&]
        {
            EXPECT_EQ(FIX_POSITION, Screen.TextOf(CONTROL_GPS_POSITION));
            m_pReceiver = std::make_unique<TTestGPSReceiver>();
        });
    Screen.Until([&] { return Screen.TextOf(CONTROL_GPS_CONNECTION) == "Connected"; });
    EXPECT_EQ(0, Screen.m_Interface.Activate(Screen, nullptr));
    EXPECT_TRUE(Screen.m_Steps.empty());
}

// Without a fix since the screen opened, the position stays empty over the
// samples while the time of the last poll moves on; the exit ends with 2.
TEST_F(GPSStatusScreen, WithoutAFixThePositionStaysEmpty)
{
    TSampledScreen Screen;
    std::string Polled;
    Screen.AfterSamples(1);
    Screen.Do([&] { Polled = Screen.TextOf(CONTROL_GPS_UPDATE_TIME); });
    Screen.Until([&] { return Screen.TextOf(CONTROL_GPS_UPDATE_TIME) != Polled; });
    Screen.Do(
        [&]
        {
            EXPECT_EQ("", Screen.TextOf(CONTROL_GPS_POSITION));
            EXPECT_GT(Screen.m_nSamples, 1u);
            PushKeys({SDLK_RETURN});
        });
    Screen.Until([] { return false; });
    EXPECT_EQ(2, Screen.m_Interface.Activate(Screen, nullptr));
}
