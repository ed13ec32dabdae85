// The status thread of the device globals against the CU simulator: battery
// warnings and the switch-off from simulated voltages, backlight dimming,
// the pause handshake, and a recording running while it warns.

#include "app/project_device_globals.h"

#include "YRB_SDL/sdl_common.h"
#include "YRB_YTL/file.h"
#include "app/gps_handler.h"

#include "support/app_screen_fixture.h"
#include "support/cu_link_fixture.h"
#include "support/gps_receiver.h"
#include "support/test_clock.h"
#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{

TProjectDeviceGlobals& Globals()
{
    return g_ProjectDeviceGlobals;
}

// The battery value the CU sends for a voltage: 361 + 41 x (V - 9).
std::string RawBattery(double dVolts)
{
    return std::to_string(static_cast<int>(361 + 41 * (dVolts - 9)));
}

// An interface file with nothing but the timing values the test gives, by
// number.
YString WriteTimings(const YString& Folder, const std::vector<std::pair<int, int>>& Values)
{
    const std::string Dir = std::string(Folder, Folder.GetLength()) + "/";
    std::string Header = "#ifndef TIMINGS_H\n#define TIMINGS_H\n";
    std::string Lines;
    for (const auto& Value : Values)
    {
        const std::string Name = "V_" + std::to_string(Value.first);
        Header += "#define " + Name + " " + std::to_string(Value.first) + "\n";
        Lines += Name + " = " + std::to_string(Value.second) + "\n";
    }
    Header += "#endif\n";
    std::string File = "ResourceID_Header = timings.h\n";
    for (const char* pszSection : {"StateValues", "Values", "Colors", "Strings", "Fonts", "Images",
                                   "MultiImages", "InterfaceDefs"})
        File += std::string(pszSection) + "\n{\n" +
                (std::string(pszSection) == "Values" ? Lines : "") + "}\n";
    std::ofstream(Dir + "timings.h", std::ios::binary) << Header;
    std::ofstream(Dir + "timings.conf", std::ios::binary) << File;
    return YString((Dir + "timings.conf").c_str());
}

void PressKey()
{
    SDL_Event Event = {};
    Event.type = SDL_KEYDOWN;
    Event.key.keysym.sym = SDLK_LEFT;
    SetSDLEvent(Event);
}

// The device globals with the link open to the CU simulator, short timings
// (battery every 20 ms, a pass every 5 ms, the power-save check every 10
// ms, dimming after 10 s, GPS every 50 ms) and the test's clock under the
// module clock while the status thread runs.
class StatusThreadTest : public TAppScreenTest<TScriptedSinkBase, TCuLinkOnBenchTest>
{
protected:
    void SetUp() override
    {
        TAppScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        Globals().m_Resources.Load(
            WriteTimings(Folder(), {{1, 20}, {17, 5}, {18, 10}, {19, 10000}, {20, 50}}));
        Globals().m_Settings.m_bPowerSaveMode = false;
        // The module keeps the last reading through its restarts; a test
        // starts from the voltage it holds before any.
        Globals().SetBatteryVoltage(10.0);
        Sim().Request("set battery " + RawBattery(12));
        m_pClock = std::make_unique<TTestClock>();
    }

    void TearDown() override
    {
        Globals().InternalStopUpdateStatusThread();
        m_pClock.reset();
        TAppScreenTest::TearDown();
    }

    int SimValue(const char* pszName) { return std::stoi(Sim().Request(std::string("get ") + pszName)); }

    // Twenty more passes of the thread: 100 ms of its clock, over every
    // period the timings set but the dimming's. What it has not done then,
    // it does not do.
    static void LetRun(unsigned uPasses = 20)
    {
        const unsigned uFrom = Globals().m_uStatusPasses;
        EXPECT_TRUE(Eventually([&] { return Globals().m_uStatusPasses >= uFrom + uPasses; }))
            << "the status thread stands still";
    }

    std::unique_ptr<TTestClock> m_pClock;
};

TEST(BatteryThresholds, SwitchOffBelowNineVoltsAndWarnBelowNinePointFour)
{
    const struct
    {
        double m_dVolts;
        TBatteryAction m_Action;
    } Cases[] = {
        {8.0, BATTERY_SWITCH_OFF}, {8.999, BATTERY_SWITCH_OFF}, {9.0, BATTERY_WARN},
        {9.399, BATTERY_WARN},     {9.4, BATTERY_FINE},         {12.0, BATTERY_FINE},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(BatteryActionFor(Case.m_dVolts), Case.m_Action) << Case.m_dVolts;
}

TEST(StatusClock, DeadlinesCompareAcrossTheClocksWrap)
{
    const struct
    {
        uint32_t m_dwNow;
        uint32_t m_dwDeadline;
        bool m_bReached;
    } Cases[] = {
        {0, 0, true},
        {5, 10, false},
        {10, 5, true},
        // The clock wrapped after the deadline was set.
        {5, 0xFFFFFFF0u, true},
        // The deadline lies past the wrap.
        {0xFFFFFFF0u, 5, false},
        {0x7FFFFFFFu, 0, true},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(IsTimeReached(Case.m_dwNow, Case.m_dwDeadline), Case.m_bReached)
            << Case.m_dwNow << " " << Case.m_dwDeadline;
}

TEST_F(StatusThreadTest, WarnsWithTwoBeepsAtMostOnceIn30Seconds)
{
    Sim().Request("set battery " + RawBattery(9.2));
    Globals().InternalStartUpdateStatusThread();
    ASSERT_TRUE(Eventually([this] { return SimValue("beeps") == 2; }));
    EXPECT_NEAR(Globals().GetBatteryVoltage(), 9.2, 0.025);
    LetRun();
    EXPECT_EQ(SimValue("beeps"), 2);
    TTestClock::Advance(BATTERY_WARNING_QUIET_MS);
    EXPECT_TRUE(Eventually([this] { return SimValue("beeps") == 4; }));
}

// While a recording runs the battery is not even read; while another thread
// holds the link, it is read but the warning waits.
TEST_F(StatusThreadTest, NoWarningWhileMeasuringOrWhileTheLinkIsBusy)
{
    Sim().Request("set battery " + RawBattery(9.2));
    SetMeasuring(true);
    Globals().InternalStartUpdateStatusThread();
    LetRun();
    EXPECT_EQ(SimValue("beeps"), 0);
    EXPECT_EQ(Globals().GetBatteryVoltage(), 10.0);
    EXPECT_TRUE(Frames().empty());

    Link().m_CommandLock.Lock();
    SetMeasuring(false);
    EXPECT_TRUE(Eventually([] { return Globals().GetBatteryVoltage() < 9.3; }));
    LetRun();
    EXPECT_EQ(SimValue("beeps"), 0);
    Link().m_CommandLock.Unlock();
    EXPECT_TRUE(Eventually([this] { return SimValue("beeps") == 2; }));
}

TEST_F(StatusThreadTest, ASuspendedThreadAcknowledgesAndSendsNothing)
{
    Globals().InternalStartUpdateStatusThread();
    EXPECT_TRUE(Eventually([this] { return !Frames().empty(); }));
    Globals().SuspendUpdateThread(true);
    {
        TCriticalSectionLocker Locker(Globals().m_StatusLock);
        EXPECT_TRUE(Globals().m_bSuspended);
    }
    Frames();
    LetRun();
    EXPECT_TRUE(Frames().empty());
    Globals().ResumeUpdateThread(true);
    EXPECT_TRUE(Eventually([this] { return !Frames().empty(); }));
}

// Suspended, the thread reads no resource, so that they can be exchanged
// meanwhile: it passes on without any, and on from the new ones once resumed.
TEST_F(StatusThreadTest, ASuspendedThreadReadsNoResource)
{
    Globals().InternalStartUpdateStatusThread();
    LetRun(1);
    Globals().SuspendUpdateThread(true);
    T_SDL_ResourceStorage None;
    Globals().m_Resources.Swap(None);
    testing::internal::CaptureStdout();
    LetRun(3);
    Globals().m_Resources.Swap(None);
    ASSERT_EQ("", testing::internal::GetCapturedStdout());
    Globals().ResumeUpdateThread(true);
    LetRun();
}

TEST_F(StatusThreadTest, AShortValueTableEndsTheThreadWithTheMessageShown)
{
    Globals().m_Resources.Load(WriteTimings(Folder(), {{1, 20}, {16, 5}}));
    testing::internal::CaptureStdout();
    // Its first look at the table fails, before it looks at the stop.
    Globals().InternalStartUpdateStatusThread();
    Globals().InternalStopUpdateStatusThread();
    const std::string Output = testing::internal::GetCapturedStdout();
    EXPECT_NE(Output.find("Verification failed: \"szID < m_Values.GetN()\"."), std::string::npos)
        << Output;
}

// ---------------------------------------------------------------------------
// Dimming

TEST_F(StatusThreadTest, DimsAfterTheIdleTimeAndAKeyBringsTheBrightnessBack)
{
    Globals().m_Settings.m_bPowerSaveMode = true;
    Globals().m_Settings.m_BacklightingValue = 60;
    const int iLevel = GetBacklightLevel(60);
    Sim().Request("set battery " + RawBattery(12));
    HasReceivedSDLEvent();
    Globals().InternalStartUpdateStatusThread();
    LetRun();
    EXPECT_EQ(SimValue("backlight"), 0) << "dimmed before the idle time";

    TTestClock::Advance(10000);
    ASSERT_TRUE(Eventually([this] { return SimValue("backlight") == 255; }));
    PressKey();
    EXPECT_TRUE(Eventually([&] { return SimValue("backlight") == iLevel; }));

    // A key seen while another thread holds the link waits for it.
    TTestClock::Advance(10000);
    ASSERT_TRUE(Eventually([this] { return SimValue("backlight") == 255; }));
    Link().m_CommandLock.Lock();
    PressKey();
    LetRun();
    EXPECT_EQ(SimValue("backlight"), 255);
    Link().m_CommandLock.Unlock();
    EXPECT_TRUE(Eventually([&] { return SimValue("backlight") == iLevel; }));

    // A brightness changed meanwhile was sent by whoever changed it: the key
    // only ends the dimmed state.
    TTestClock::Advance(10000);
    ASSERT_TRUE(Eventually([this] { return SimValue("backlight") == 255; }));
    Globals().m_Settings.m_BacklightingValue = 80;
    Frames();
    PressKey();
    // On a busy machine the key may be taken after a single step of the
    // clock, which then only starts the next idle time: keep stepping.
    EXPECT_TRUE(Eventually(
        [this]
        {
            for (const std::string& Frame : Frames())
                if (Frame.rfind("96/0 500", 0) == 0)
                    return true;
            TTestClock::Advance(10000);
            return false;
        }));
    EXPECT_EQ(SimValue("backlight"), 255) << "dimmed again without a level in between";
}

TEST_F(StatusThreadTest, NeverDimsWhileMeasuringOrWithPowerSaveOff)
{
    Globals().m_Settings.m_bPowerSaveMode = true;
    SetMeasuring(true);
    Globals().InternalStartUpdateStatusThread();
    for (int i = 0; i < 5; ++i)
    {
        TTestClock::Advance(10000);
        LetRun(2);
    }
    EXPECT_EQ(SimValue("backlight"), 0);

    Globals().InternalStopUpdateStatusThread();
    SetMeasuring(false);
    Globals().m_Settings.m_bPowerSaveMode = false;
    Globals().InternalStartUpdateStatusThread();
    PressKey();
    TTestClock::Advance(20000);
    LetRun();
    EXPECT_EQ(SimValue("backlight"), 0);
    EXPECT_TRUE(HasReceivedSDLEvent()) << "the key was taken";
}

// ---------------------------------------------------------------------------
// The switch-off

// The child process runs the status thread on an empty battery; the disks
// are left clean, the CU beeps three times, darkens the display and powers
// the unit off, and the process ends at once with status 0.
TEST_F(StatusThreadTest, AnEmptyBatterySwitchesTheUnitOff)
{
#if defined(__SANITIZE_THREAD__)
    // The child of this fast death test forks from a process that runs
    // threads, which ThreadSanitizer's own thread table does not survive.
    GTEST_SKIP() << "a fork of a threaded process under ThreadSanitizer";
#endif
    Globals().InternalStopUpdateStatusThread();
    m_pClock.reset();
    Link().Release();
    ASSERT_EQ(RunShellCommand("mount /dev/hdc3 /mnt/hda3"), 0);
    ASSERT_EQ(RunShellCommand("mount /dev/hdc1 /mnt/hda1"), 0);
    remove("/mnt/hda3/hda1_ok");
    Sim().Request("set battery " + RawBattery(8.5));
    Frames();
    const size_t szJournal = NewJournalLines().size();

    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            Link().Allocate("eth0");
            Link().m_bBeepEnabled = true;
            Globals().InternalStartUpdateStatusThread();
            for (;;)
                pause();
        },
        testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, "threadsafe");

    EXPECT_EQ(SimValue("beeps"), 3);
    EXPECT_EQ(SimValue("backlight"), 0);
    EXPECT_EQ(SimValue("power-off"), 1);
    const std::vector<std::string> Journal = NewJournalLines();
    EXPECT_EQ(std::vector<std::string>(Journal.begin() + static_cast<long>(szJournal),
                                       Journal.end()),
              std::vector<std::string>({"umount /mnt/hda1", "umount /mnt/hda3"}));
    ASSERT_EQ(RunShellCommand("mount /dev/hdc3 /mnt/hda3"), 0);
    EXPECT_TRUE(FileExists("/mnt/hda3/hda1_ok"));
    RunShellCommand("umount /mnt/hda3");
    Link().Allocate("eth0");
}

TEST_F(StatusThreadTest, NoSwitchOffWhileMeasuring)
{
    Sim().Request("set battery " + RawBattery(8.5));
    SetMeasuring(true);
    Globals().InternalStartUpdateStatusThread();
    LetRun();
    EXPECT_EQ(SimValue("power-off"), 0);
    EXPECT_EQ(SimValue("beeps"), 0);
}

// ---------------------------------------------------------------------------
// A recording while the thread warns

bool StopAfterBatches(T_CU_Link::TMeasElemEnum&, long, void* pCount)
{
    ++*static_cast<std::atomic<int>*>(pCount);
    return true;
}

// A short recording in time mode, started at once.
T_CU_Link::TMeasSettings TimeRecording()
{
    T_CU_Link::TMeasSettings Settings = {};
    Settings.m_szNSamples = 64;
    Settings.m_szFreqStep = 4;
    Settings.m_iSignalPos = 9000;
    Settings.m_MeasMode = AM_TIME;
    Settings.m_szInterval = 20;
    Settings.m_iDirection = 1;
    Settings.m_iWaitButton = -1;
    Settings.m_bNoButtonWait = true;
    return Settings;
}

// The display dimmed, a recording started by the hand grip: the status
// thread cannot take the link while it records, so the start itself sends
// the brightness level ahead of its start command, and the status thread
// counts the display lit again: it darkens it after the next idle time,
// without a key in between.
TEST_F(StatusThreadTest, ARecordingStartedWhileDimmedLightsTheDisplayFirst)
{
    Globals().m_Settings.m_bPowerSaveMode = true;
    Globals().m_Settings.m_BacklightingValue = 60;
    const std::string Level = "96/0 500 0 " + std::to_string(GetBacklightLevel(60)) + " 0 0";
    // The idle time passes as often as it takes for the thread to see it.
    const auto Darkened = [this]
    {
        return Eventually(
            [this]
            {
                if (SimValue("backlight") == 255)
                    return true;
                TTestClock::Advance(10000);
                return false;
            });
    };
    HasReceivedSDLEvent();
    Globals().InternalStartUpdateStatusThread();
    ASSERT_TRUE(Darkened());

    T_CU_Link::TMeasSettings Settings = TimeRecording();
    Settings.m_iWaitButton = 1;
    Settings.m_bNoButtonWait = false;
    Sim().Request("button 2 down");
    Frames();
    TEvent Finish(false, true);
    std::atomic<int> Batches{0};
    std::thread Measuring(
        [&]
        {
            TOuterBlockGuard Guard;
            Link().Measure(Settings, StopAfterBatches, &Batches, Finish, nullptr);
        });
    EXPECT_TRUE(Eventually([&] { return Batches > 0; }));
    SetEvent(Finish);
    Measuring.join();
    const TFrames Sent = Frames();
    const auto itStart = std::find_if(Sent.begin(), Sent.end(), [](const std::string& Frame)
                                      { return Frame.rfind("12/", 0) == 0; });
    EXPECT_NE(std::find(Sent.begin(), itStart, Level), itStart) << "no level before the start";
    EXPECT_EQ(SimValue("backlight"), static_cast<int>(GetBacklightLevel(60)));
    EXPECT_TRUE(Darkened()) << "the status thread still counts the display dimmed";
}

// Recordings start and stop again and again while the battery warns; every
// one ends, the thread never stalls, and GPS fixes keep coming in.
TEST_F(StatusThreadTest, RecordingsWhileTheThreadWarnsNeitherStallNorStopTheGPS)
{
    TTestGPSReceiver Receiver;
    ASSERT_TRUE(g_GPSHandler.GPSSetup());
    Sim().Request("set battery " + RawBattery(9.2));
    Globals().InternalStartUpdateStatusThread();

    const T_CU_Link::TMeasSettings Settings = TimeRecording();
    const int RUNS = 8;
    for (int iRun = 0; iRun < RUNS; ++iRun)
    {
        SCOPED_TRACE(iRun);
        // The warning is due as the recording sets up, however late the
        // last one came.
        TTestClock::Advance(2 * BATTERY_WARNING_QUIET_MS);
        TEvent Finish(false, true);
        std::atomic<int> Batches{0};
        std::atomic<bool> bResult{false};
        std::thread Measuring(
            [&]
            {
                TOuterBlockGuard Guard;
                bResult = Link().Measure(Settings, StopAfterBatches, &Batches, Finish, nullptr);
            });
        EXPECT_TRUE(Eventually([&] { return Batches > 0; }));
        const char* pszSentence =
            iRun % 2 ? "$GPGGA,123519.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47"
                     : "$GPGGA,123519.00,4807.038,N,01131.000,E,0,08,0.9,545.4,M,46.9,M,,*47";
        const int iStatus = iRun % 2 ? TGPSHandler::STATUS_FIX : TGPSHandler::STATUS_NO_COORDINATES;
        EXPECT_TRUE(Receiver.SendLinesUntil({pszSentence},
                                            [&] { return g_GPSHandler.GetGPSStatus() == iStatus; }))
            << "the GPS refresh stopped during the recording";
        SetEvent(Finish);
        Measuring.join();
        EXPECT_TRUE(bResult);
        Frames();
    }
    // The thread went on warning between the recordings.
    EXPECT_TRUE(Eventually([this] { return SimValue("beeps") >= 2; }));
    Globals().InternalStopUpdateStatusThread();
}

} // namespace
