// The CU link against the CU simulator on the bench's cable: every
// operation's frames as the simulator journals them, the answers it
// decodes, the handshake with its retries, and the CU that answers late,
// stale, with an error or not at all, in real time.

#include "app/cu_link.h"

#include "app/common.h"
#include "app/project_device_globals.h"

#include "support/cu_link_fixture.h"
#include "support/failing_capture.h"
#include "support/held_receiver.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace
{

using std::chrono::milliseconds;
using std::chrono::steady_clock;

const char* const CU = "02:00:00:00:00:02";
const char* const BROADCAST = "ff:ff:ff:ff:ff:ff";

// 0.1f as the CU receives it: the double 0x3FB99999A0000000, bytes lowest
// first, p1 the first four as they lie on the wire, p2 the last four.
const double SYSCAL_DEFAULT = 0.1f;
const std::string SYSCAL_DEFAULT_FRAME = "38/0 160 2576988479 0 0 0";

// The handshake up to reading the calibration.
const TFrames CONNECT_START = {"65535/0 0 0 0 0 0", "65534/0 0 0 0 0 0", "100/0 0 0 0 0 0",
                               "61/0 1 0 0 0 0",    "29/0 4 0 0 0 0",    "71/0 0 0 0 0 0"};

std::vector<unsigned> CU_ID()
{
    TCriticalSectionLocker Locker(Link().m_StateLock);
    return std::vector<unsigned>(Link().m_CU_ID, Link().m_CU_ID + CU_ID_WORDS);
}

double SysCal()
{
    TCriticalSectionLocker Locker(Link().m_StateLock);
    return Link().m_dSysCal;
}

TFrames Join(TFrames First, const TFrames& Then)
{
    First.insert(First.end(), Then.begin(), Then.end());
    return First;
}

class CuLinkOnBench : public TCuLinkOnBenchTest
{
};

// Beeping, kill switch, brightness and the CU's calibration vary; the
// handshake's order does not.
TEST_F(CuLinkOnBench, ConnectHandshake)
{
    struct TCase
    {
        bool bBeep;
        bool bKillSwitch;
        unsigned char cBrightness;
        const char* pszCalibration;
        TFrames Rest;
        double dSysCal;
    };
    const TCase Cases[] = {
        {true, false, 100, "0.25", {"79/0 0 0 0 0 0", "20/0 0 0 0 0 0", "96/0 500 0 0 0 0"}, 0.25},
        {false, true, 0, "0.25", {"79/0 1 0 0 0 0", "96/0 500 0 255 0 0"}, 0.25},
        {false, false, 50, "1e-9", {"79/0 0 0 0 0 0", "96/0 500 0 128 0 0"}, 1e-9},
        // A stored brightness above 100 % is as bright as 100 %.
        {false, false, 200, "0.25", {"79/0 0 0 0 0 0", "96/0 500 0 0 0 0"}, 0.25},
        // A calibration that is not positive is replaced by 0.1f.
        {false,
         false,
         100,
         "0",
         {SYSCAL_DEFAULT_FRAME, "79/0 0 0 0 0 0", "96/0 500 0 0 0 0"},
         SYSCAL_DEFAULT},
        {false,
         false,
         100,
         "-3.5",
         {SYSCAL_DEFAULT_FRAME, "79/0 0 0 0 0 0", "96/0 500 0 0 0 0"},
         SYSCAL_DEFAULT},
    };
    Sim().Request("set id 0x01020304 5 6 7 8");
    for (const TCase& Case : Cases)
    {
        Link().m_bBeepEnabled = Case.bBeep;
        g_ProjectDeviceGlobals.m_Settings.m_BacklightingValue = Case.cBrightness;
        Sim().Request(std::string("set calibration ") + Case.pszCalibration);
        EXPECT_TRUE(Link().zrConnect(Case.bKillSwitch)) << Case.pszCalibration;
        EXPECT_EQ(Join(CONNECT_START, Case.Rest), Frames()) << Case.pszCalibration;
        EXPECT_EQ(Case.dSysCal, SysCal()) << Case.pszCalibration;
        for (const TProjectType Type : {PT_2D, PT_3D, PT_ZEP})
            EXPECT_EQ(Case.dSysCal, GetCU_SysCal(Type)) << Type;
        EXPECT_EQ((std::vector<unsigned>{0x01020304, 5, 6, 7, 8}), CU_ID());
    }
    EXPECT_EQ("0.10000000149011612", Get("calibration")) << "written back in its layout";
    EXPECT_EQ("1", Get("beeps"));
    EXPECT_EQ("0", Get("beeper")) << "the connect beep is not the signal beep";
}

// A calibration that is no number, or an infinite one, is no more usable
// than one that is not positive.
TEST_F(CuLinkOnBench, ConnectReplacesACalibrationThatIsNoNumber)
{
    // NaN, infinity and minus infinity, bytes lowest first.
    for (const char* pszBytes : {"000000000000f87f", "000000000000f07f", "000000000000f0ff"})
    {
        Sim().Request(std::string("payload 71 ") + pszBytes);
        EXPECT_TRUE(Link().zrConnect(false)) << pszBytes;
        const TFrames Sent = Frames();
        ASSERT_GT(Sent.size(), 6u);
        EXPECT_EQ(SYSCAL_DEFAULT_FRAME, Sent[6]) << pszBytes;
        EXPECT_EQ(SYSCAL_DEFAULT, SysCal()) << pszBytes;
    }
}

TEST_F(CuLinkOnBench, ConnectFindsTheCuThenAddressesIt)
{
    ASSERT_TRUE(Link().zrConnect(false));
    const std::vector<TCuJournalEntry> Journal = Sim().Journal();
    ASSERT_FALSE(Journal.empty());
    EXPECT_EQ(BROADCAST, Journal[0].Destination);
    for (size_t i = 1; i < Journal.size(); ++i)
        EXPECT_EQ(CU, Journal[i].Destination) << Journal[i].wCode;
}

// Each case scripts error reports for steps of the handshake. The search
// and the step after it are tried twice; the beep and the backlight may
// fail; any other step ends the connect.
TEST_F(CuLinkOnBench, ConnectStepsThatFail)
{
    struct TCase
    {
        std::vector<const char*> Scripts;
        const char* pszCalibration;
        bool bConnected;
        std::vector<unsigned> Codes;
        // What the link holds afterwards: 0.1f until the CU told its own.
        double dSysCal;
    };
    const std::vector<unsigned> ALL = {65535, 65534, 100, 61, 29, 71, 79, 20, 96};
    const TCase Cases[] = {
        {{"next 65535 error 5"}, "1", true, {65535, 65535, 65534, 100, 61, 29, 71, 79, 20, 96}, 1},
        {{"next 65535 error 5", "next 65535 error 5"}, "1", false, {65535, 65535}, SYSCAL_DEFAULT},
        {{"next 65534 error 5"}, "2", true, {65535, 65534, 65534, 100, 61, 29, 71, 79, 20, 96}, 2},
        {{"next 65534 error 5", "next 65534 error 5"},
         "1",
         false,
         {65535, 65534, 65534},
         SYSCAL_DEFAULT},
        {{"next 100 error 5"}, "1", false, {65535, 65534, 100}, SYSCAL_DEFAULT},
        {{"next 61 error 5"}, "1", false, {65535, 65534, 100, 61}, SYSCAL_DEFAULT},
        {{"next 29 error 5"}, "1", false, {65535, 65534, 100, 61, 29}, SYSCAL_DEFAULT},
        {{"next 71 error 5"}, "1", false, {65535, 65534, 100, 61, 29, 71}, SYSCAL_DEFAULT},
        // The replacement is kept though the CU refused it.
        {{"next 38 error 5"}, "0", false, {65535, 65534, 100, 61, 29, 71, 38}, SYSCAL_DEFAULT},
        {{"next 79 error 5"}, "3", false, {65535, 65534, 100, 61, 29, 71, 79}, 3},
        {{"next 20 error 5"}, "1", true, ALL, 1},
        {{"next 96 error 5"}, "1", true, ALL, 1},
    };
    for (const TCase& Case : Cases)
    {
        Sim().Request(std::string("set calibration ") + Case.pszCalibration);
        for (const char* pszScript : Case.Scripts)
            Sim().Request(pszScript);
        EXPECT_EQ(Case.bConnected, Link().zrConnect(false)) << Case.Scripts[0];
        EXPECT_EQ(Case.Codes, Codes()) << Case.Scripts[0];
        EXPECT_EQ(Case.dSysCal, SysCal()) << Case.Scripts[0];
    }
}

// Real time: a transaction waits 101 polls of 8 ms; a silent CU costs the
// connect both searches.
TEST_F(CuLinkOnBench, SilentCuFailsInTheTransportsTime)
{
    struct TCase
    {
        const char* pszScript;
        std::vector<unsigned> Codes;
        long lLeastMS;
    };
    const TCase Cases[] = {
        {"mute on", {65535, 65535}, 2 * 808},
        {"next 61 silent", {65535, 65534, 100, 61}, 808},
    };
    Sim().Request("set id 9 9 9 9 9");
    ASSERT_TRUE(Link().zrConnect(false));
    Sim().Request("clear-journal");
    for (const TCase& Case : Cases)
    {
        Sim().Request(Case.pszScript);
        const auto Start = steady_clock::now();
        EXPECT_FALSE(Link().zrConnect(false)) << Case.pszScript;
        EXPECT_GE(MsSince(Start), Case.lLeastMS) << Case.pszScript;
        EXPECT_EQ(Case.Codes, Codes()) << Case.pszScript;
        Sim().Request("mute off");
        EXPECT_EQ(std::vector<unsigned>(CU_ID_WORDS, 0), CU_ID()) << "prepared anew";
        EXPECT_EQ(SYSCAL_DEFAULT, SysCal());
    }
}

// The CU answers a beep at once while the unit's receiver is held up, as a
// loaded unit's may be, until well after the transaction's polls ran out:
// the answer waits in the capture, and the transaction takes it once the
// receiver has filed it. A receiver whose reads fail files nothing, and the
// transaction times out while they still fail.
TEST_F(CuLinkOnBench, ATransactionWaitsForAReceiverHeldUpButNotForACaptureThatFails)
{
    const auto Beep = [] { return Link().SendCommand(20, 0, nullptr, 0); };
    {
        THeldReceiver Receiver;
        Receiver.Hold();
        ASSERT_TRUE(Eventually([] { return THeldReceiver::IsHeld(); }));
        Sim().Request("clear-journal");
        std::future<bool> Beeped = std::async(std::launch::async, Beep);
        TCuJournalEntry Answered;
        ASSERT_TRUE(Eventually(
            [&]
            {
                Answered = LastCommand();
                return Answered.wCode == 20 && Answered.ullAnswered != 0;
            }))
            << "the CU did not answer the beep";
        const std::chrono::system_clock::time_point Left{
            std::chrono::microseconds(Answered.ullAnswered)};
        std::this_thread::sleep_until(Left +
                                      2 * milliseconds(ETH_DEFAULT_TIME_OUT * ETH_ANSWER_POLL_MS));
        EXPECT_TRUE(THeldReceiver::IsHeld());
        Receiver.Release();
        EXPECT_TRUE(Beeped.get()) << "an answer that came at once, taken for none";
    }
    TFailingCapture Failing;
    // A frame comes, which the capture fails to give.
    Sim().Request("send answer 1");
    ASSERT_TRUE(Eventually([] { return g_Ethernet.capture_failing(); }));
    std::future<bool> Beeped = std::async(std::launch::async, Beep);
    EXPECT_TRUE(
        Eventually([&] { return Beeped.wait_for(milliseconds(0)) == std::future_status::ready; }))
        << "the transaction waits for a capture that fails";
    EXPECT_FALSE(Beeped.get());
}

// Each case sets a new identification and scripts the reply to the next
// command 61. Stale answers are dropped and restart the wait, so a stream
// of them stretches the transaction beyond the 0.8 s of a silent CU; an
// error report or no answer fails it and keeps what the link had.
TEST_F(CuLinkOnBench, LateStaleAndRefusedAnswers)
{
    struct TCase
    {
        const char* pszScript;
        bool bAnswered;
        long lLeastMS;
    };
    const TCase Cases[] = {
        {"next 61 delay 500", true, 500},     {"next 61 stale 3 300", true, 900},
        {"next 61 stale 2 700", true, 1400},  {"next 61 error 7", false, 0},
        {"next 61 error-only 7", false, 808}, {"next 61 silent", false, 808},
    };
    unsigned uID = 1;
    std::vector<unsigned> Held(CU_ID_WORDS, 0);
    for (const TCase& Case : Cases)
    {
        ++uID;
        Sim().Request("set id " + std::to_string(uID) + " 0 0 0 0");
        Sim().Request(Case.pszScript);
        const auto Start = steady_clock::now();
        EXPECT_EQ(Case.bAnswered, Link().Get_CU_ID()) << Case.pszScript;
        EXPECT_GE(MsSince(Start), Case.lLeastMS) << Case.pszScript;
        if (Case.bAnswered)
            Held = {uID, 0, 0, 0, 0};
        EXPECT_EQ(Held, CU_ID()) << Case.pszScript;
        // Whatever the CU sent late is gone before the next case: two data
        // packets sent behind it show that it all arrived (the second's
        // start commits the first).
        Sim().Request("send data fill=1 count=2");
        unsigned uBegin = 0, uEnd = 0;
        EXPECT_TRUE(Eventually([&] { return g_Ethernet.data_come(uBegin, uEnd); }));
        Link().Purge(0);
    }
}

// Each operation once, with the frames the CU received and what the CU
// then holds. Parameters are decimal; the calibration's halves are its
// bytes lowest first.
TEST_F(CuLinkOnBench, EachOperationSendsItsFrames)
{
    struct TCase
    {
        const char* pszName;
        std::function<bool()> Operation;
        TFrames Sent;
        const char* pszState;
        const char* pszValue;
    };
    bool bPresent = false;
    short EM[EM_CHANNELS] = {};
    long lPosition = 0;
    double dVolts = 0;
    bool Pressed[2] = {};
    const TCase Cases[] = {
        {"Beep", [] { return Link().Beep(); }, {"20/0 3 0 0 0 0"}, "beeper", "3"},
        {"EnableEM on", [] { return Link().EnableEM(true); }, {"96/0 20 1 1 0 0"}, "em", "1"},
        {"EnableEM off", [] { return Link().EnableEM(false); }, {"96/0 20 0 0 0 0"}, "em", "0"},
        {"SetBacklighterLevel",
         [] { return Link().SetBacklighterLevel(77); },
         {"96/0 500 0 77 0 0"},
         "backlight",
         "77"},
        {"SetCU_SysCal 0.1f",
         [] { return Link().SetCU_SysCal(SYSCAL_DEFAULT); },
         {SYSCAL_DEFAULT_FRAME},
         "calibration",
         "0.10000000149011612"},
        // -2.5 is 0xC004000000000000.
        {"SetCU_SysCal -2.5",
         [] { return Link().SetCU_SysCal(-2.5); },
         {"38/0 0 1216 0 0 0"},
         "calibration",
         "-2.5"},
        {"GetFromCU_SysCal", [] { return Link().GetFromCU_SysCal(); }, {"71/0 0 0 0 0 0"}, "", ""},
        {"Get_CU_ID", [] { return Link().Get_CU_ID(); }, {"61/0 1 0 0 0 0"}, "", ""},
        {"CheckEM_Presence",
         [&] { return Link().CheckEM_Presence(bPresent); },
         {"65/0 20 0 0 0 0"},
         "",
         ""},
        {"GetEM_Data", [&] { return Link().GetEM_Data(EM); }, {"92/0 0 0 0 0 0"}, "", ""},
        {"InitWheelCalibration",
         [] { return Link().InitWheelCalibration(); },
         {"5/0 87 0 0 0 0", "6/0 1 0 0 0 0", "8/0 1 0 0 0 0", "9/16 1 0 0 0 0", "22/16 1 0 0 0 0"},
         "wheel-mode",
         "1"},
        {"GetWheelPosition",
         [&] { return Link().GetWheelPosition(lPosition); },
         {"58/16 0 0 0 0 0"},
         "",
         ""},
        {"GetHF_ButtonsState",
         [&] { return Link().GetHF_ButtonsState(Pressed, nullptr); },
         {"93/0 0 0 0 0 0"},
         "",
         ""},
        {"GetBatteryState",
         [&] { return Link().GetBatteryState(dVolts); },
         {"77/0 0 0 0 0 0"},
         "",
         ""},
    };
    for (const TCase& Case : Cases)
    {
        EXPECT_TRUE(Case.Operation()) << Case.pszName;
        EXPECT_EQ(Case.Sent, Frames()) << Case.pszName;
        if (*Case.pszState)
        {
            EXPECT_EQ(Case.pszValue, Get(Case.pszState)) << Case.pszName;
        }
    }
    EXPECT_EQ("87 1 1 1", Get("trigger") + " " + Get("interval") + " " + Get("direction") + " " +
                              Get("wheel-input"));
    EXPECT_EQ(-2.5, SysCal()) << "the value written is the link's";

    // Sent without waiting: it returns while the CU holds its answer back.
    Sim().Request("next 96 hold");
    EXPECT_TRUE(Link().InitiateShutdown());
    ASSERT_TRUE(Eventually([&] { return LastCommand().wCode == 96; }));
    EXPECT_EQ("1", Sim().Request("release 96"));
    ASSERT_TRUE(Eventually([&] { return Get("power-off") == "1"; }));
    EXPECT_EQ(TFrames{"96/0 510 0 0 0 0"}, Frames());
}

TEST_F(CuLinkOnBench, AnswersAreDecoded)
{
    Sim().Request("set id 0xFEDCBA98 1 2 3 0x80000000");
    ASSERT_TRUE(Link().Get_CU_ID());
    EXPECT_EQ((std::vector<unsigned>{0xFEDCBA98, 1, 2, 3, 0x80000000}), CU_ID());

    for (const char* pszValue : {"0.1", "-2", "1e-300", "12345.678", "0"})
    {
        Sim().Request(std::string("set calibration ") + pszValue);
        ASSERT_TRUE(Link().GetFromCU_SysCal());
        EXPECT_EQ(strtod(pszValue, nullptr), SysCal()) << pszValue;
    }

    bool bPresent = true;
    EXPECT_TRUE(Link().CheckEM_Presence(bPresent));
    EXPECT_FALSE(bPresent);
    Sim().Request("set em-sensor 2");
    EXPECT_TRUE(Link().CheckEM_Presence(bPresent));
    EXPECT_TRUE(bPresent);
    Sim().Request("next 65 error 1");
    bPresent = false;
    EXPECT_FALSE(Link().CheckEM_Presence(bPresent));
    EXPECT_FALSE(bPresent) << "untouched on failure";

    Sim().Request("set em-values -1 2 -32768 32767");
    short EM[EM_CHANNELS] = {};
    ASSERT_TRUE(Link().GetEM_Data(EM));
    EXPECT_EQ((std::vector<short>{-1, 2, -32768, 32767}), std::vector<short>(EM, EM + 4));

    for (const long lWheel : {-2L, 0x7FFFFFFFL, -0x80000000L, 0L})
    {
        Sim().Request("set wheel " + std::to_string(lWheel));
        long lPosition = 12345;
        ASSERT_TRUE(Link().GetWheelPosition(lPosition));
        EXPECT_EQ(lWheel, lPosition);
    }

    for (const unsigned uRaw : {402u, 361u, 0u, 65535u})
    {
        Sim().Request("set battery " + std::to_string(uRaw));
        double dVolts = 0;
        ASSERT_TRUE(Link().GetBatteryState(dVolts));
        EXPECT_EQ(T_CU_Link::DecodeBatteryVoltage(static_cast<unsigned short>(uRaw)), dVolts);
    }
}

// Idle, every read asks the CU, whose latch a read clears. Measuring, the
// values latched from the stream answer, each latched press once.
TEST_F(CuLinkOnBench, HandGripButtons)
{
    bool Pressed[2] = {};
    bool Latched[2] = {};
    Sim().Request("button 1 down");
    Sim().Request("button 2 click");
    ASSERT_TRUE(Link().GetHF_ButtonsState(Pressed, Latched));
    EXPECT_TRUE(Pressed[0] && !Pressed[1] && Latched[0] && Latched[1]);
    ASSERT_TRUE(Link().GetHF_ButtonsState(Pressed, Latched));
    EXPECT_TRUE(Pressed[0] && !Pressed[1] && !Latched[0] && !Latched[1]);
    Sim().Request("button 2 click");
    EXPECT_TRUE(Link().GetHF_ButtonsState(nullptr, nullptr)) << "asked all the same";
    EXPECT_EQ(3u, Frames().size());
    EXPECT_EQ("1", Get("buttons")) << "the latch was read and cleared";
    Sim().Request("next 93 error 2");
    EXPECT_FALSE(Link().GetHF_ButtonsState(Pressed, Latched));

    SetMeasuring(true);
    Frames();
    {
        TCriticalSectionLocker Locker(Link().culink_mtx1);
        const unsigned char Stream[4] = {0, 1, 1, 0};
        memcpy(Link().m_LatchedButtons, Stream, sizeof Stream);
    }
    ASSERT_TRUE(Link().GetHF_ButtonsState(Pressed, Latched));
    EXPECT_TRUE(!Pressed[0] && Pressed[1] && Latched[0] && !Latched[1]);
    ASSERT_TRUE(Link().GetHF_ButtonsState(Pressed, Latched));
    EXPECT_TRUE(!Pressed[0] && Pressed[1] && !Latched[0] && !Latched[1]);
    EXPECT_TRUE(Link().GetHF_ButtonsState(nullptr, nullptr));
    EXPECT_TRUE(Frames().empty()) << "nothing asked while measuring";
}

// The wheel, the battery and their like need an idle CU; the rest only wait
// for the command lock, which no one holds here.
TEST_F(CuLinkOnBench, RefusalsWhileMeasuring)
{
    SetMeasuring(true);
    long lPosition = 7;
    double dVolts = 7;
    EXPECT_FALSE(Link().InitWheelCalibration());
    EXPECT_FALSE(Link().GetWheelPosition(lPosition));
    EXPECT_FALSE(Link().GetBatteryState(dVolts));
    EXPECT_EQ(7, lPosition);
    EXPECT_EQ(7, dVolts);
    EXPECT_TRUE(Frames().empty());
    EXPECT_TRUE(Link().Beep());
    EXPECT_EQ(TFrames{"20/0 3 0 0 0 0"}, Frames());
}

TEST_F(CuLinkOnBench, BeepingOffSendsNothing)
{
    Link().m_bBeepEnabled = false;
    EXPECT_TRUE(Link().Beep());
    ASSERT_TRUE(Link().zrConnect(false));
    for (const std::string& Frame : Frames())
        EXPECT_NE("20/", Frame.substr(0, 3));
    EXPECT_EQ("0", Get("beeps"));
}

// Each operation meets an error report: it fails, and neither the link nor
// the CU keeps anything of it.
TEST_F(CuLinkOnBench, ErrorReportsFailTheOperation)
{
    short EM[EM_CHANNELS] = {1, 2, 3, 4};
    long lPosition = 5;
    double dVolts = 6;
    bool Pressed[2] = {true, true};
    struct TCase
    {
        const char* pszName;
        std::function<bool()> Operation;
        size_t szSent;
    };
    const TCase Cases[] = {
        {"Beep", [] { return Link().Beep(); }, 1},
        {"EnableEM", [] { return Link().EnableEM(true); }, 1},
        {"SetBacklighterLevel", [] { return Link().SetBacklighterLevel(9); }, 1},
        {"SetCU_SysCal", [] { return Link().SetCU_SysCal(7); }, 1},
        {"GetFromCU_SysCal", [] { return Link().GetFromCU_SysCal(); }, 1},
        {"GetEM_Data", [&] { return Link().GetEM_Data(EM); }, 1},
        {"InitWheelCalibration", [] { return Link().InitWheelCalibration(); }, 1},
        {"GetWheelPosition", [&] { return Link().GetWheelPosition(lPosition); }, 1},
        {"GetBatteryState", [&] { return Link().GetBatteryState(dVolts); }, 1},
        {"GetHF_ButtonsState", [&] { return Link().GetHF_ButtonsState(Pressed, nullptr); }, 1},
    };
    Sim().Request("set calibration 2");
    Sim().Request("set wheel 8");
    Sim().Request("set battery 402");
    Sim().Request("button 1 down");
    for (const TCase& Case : Cases)
    {
        Sim().Request("next * error 9");
        EXPECT_FALSE(Case.Operation()) << Case.pszName;
        EXPECT_EQ(Case.szSent, Frames().size()) << Case.pszName << ": stops at the failure";
    }
    EXPECT_EQ((std::vector<short>{1, 2, 3, 4}), std::vector<short>(EM, EM + 4));
    EXPECT_EQ(5, lPosition);
    EXPECT_EQ(6, dVolts);
    EXPECT_TRUE(Pressed[0] && Pressed[1]);
    EXPECT_EQ(SYSCAL_DEFAULT, SysCal());
    const char* const Untouched[][2] = {{"beeps", "0"},       {"em", "0"},      {"backlight", "0"},
                                        {"calibration", "2"}, {"trigger", "0"}, {"buttons", "5"}};
    for (const auto& Value : Untouched)
        EXPECT_EQ(Value[1], Get(Value[0])) << Value[0];
}

// The state lock guards single reads and writes only: while a connect waits
// for the CU, the calibration can be read at once. A sequence holding the
// command lock (as a measurement does) makes the command-lock operations
// wait, while single transactions go on.
TEST_F(CuLinkOnBench, LocksHeldOnlyAsLongAsTheyMust)
{
    // The CU holds the connect's identification answer until the
    // calibration has been read.
    Sim().Request("next 61 hold");
    std::atomic<bool> bConnected(false);
    std::thread Connecting(
        [&]
        {
            Link().zrConnect(false);
            bConnected = true;
        });
    ASSERT_TRUE(Eventually([&] { return LastCommand().wCode == 61; }));
    EXPECT_EQ(SYSCAL_DEFAULT, GetCU_SysCal(PT_2D));
    EXPECT_FALSE(bConnected) << "the state lock was held across the transaction";
    EXPECT_EQ("1", Sim().Request("release 61"));
    Connecting.join();

    // A sequence holds the command lock until the test lets it go.
    TEvent Release(false, true);
    std::atomic<bool> bHeld(false);
    std::thread Measuring(
        [&]
        {
            TCriticalSectionLocker Locker(Link().m_CommandLock);
            bHeld = true;
            WaitForSingleObject(Release, INFINITE);
        });
    ASSERT_TRUE(Eventually([&] { return bHeld.load(); }));
    std::atomic<bool> bBeeped(false);
    std::thread Beeping(
        [&]
        {
            EXPECT_TRUE(Link().Beep());
            bBeeped = true;
        });
    double dVolts = 0;
    EXPECT_TRUE(Link().GetBatteryState(dVolts)) << "a single transaction needs no link lock";
    EXPECT_FALSE(bBeeped) << "the beep did not wait for the sequence";
    const size_t szBeforeRelease = Sim().Journal().size();
    SetEvent(Release);
    Measuring.join();
    Beeping.join();
    const std::vector<TCuJournalEntry> Journal = Sim().Journal();
    const auto Beep = std::find_if(Journal.rbegin(), Journal.rend(),
                                   [](const TCuJournalEntry& Entry) { return Entry.wCode == 20; });
    ASSERT_NE(Journal.rend(), Beep);
    EXPECT_GE(static_cast<size_t>(Journal.rend() - Beep), szBeforeRelease + 1)
        << "the beep went out while the sequence held the lock";
}

TEST_F(CuLinkOnBench, PurgeDropsWhatTheCuStillSent)
{
    Sim().Request("send answer 9");
    Sim().Request("send error 9 1");
    Sim().Request("send data fill=4 count=2");
    // The packets arrive in the order sent, and the second data packet's
    // start commits the first: once data shows, all are in.
    unsigned uBegin = 0, uEnd = 0;
    ASSERT_TRUE(Eventually([&] { return g_Ethernet.data_come(uBegin, uEnd); }));
    const auto Start = steady_clock::now();
    Link().Purge(150);
    EXPECT_GE(MsSince(Start), 150);
    EXPECT_FALSE(g_Ethernet.data_come(uBegin, uEnd));
    EXPECT_EQ(1, g_Ethernet.read_answ());
    EXPECT_EQ(1, g_Ethernet.read_err());
}

class CuLinkWithoutCable : public TOnBenchTest
{
};

TEST_F(CuLinkWithoutCable, OpeningFailsWithoutTheInterface)
{
    ASSERT_EQ(0, Run("ip link set eth0 down"));
    EXPECT_EQ("Error opening network device", ErrorOf([] { Link().Allocate("eth0"); }));
    ASSERT_EQ(0, Run("ip link set eth0 up"));
    EXPECT_EQ("", ErrorTextOf([] { Link().Allocate("eth0"); }));
    EXPECT_EQ("", ErrorTextOf([] { Link().Allocate("eth0"); })) << "already open";
    Link().Release();
    EXPECT_EQ(-3, g_Ethernet.vd_inject(61, 0)) << "closed again";
}

TEST(CuLinkDecoders, BatteryVoltage)
{
    EXPECT_DOUBLE_EQ(150.0 / 41 + 9, T_CU_Link::DecodeBatteryVoltage(0)) << "0 counts as 511";
    EXPECT_EQ(9.0, T_CU_Link::DecodeBatteryVoltage(361));
    EXPECT_EQ(10.0, T_CU_Link::DecodeBatteryVoltage(402));
    EXPECT_EQ(T_CU_Link::DecodeBatteryVoltage(511), T_CU_Link::DecodeBatteryVoltage(0));
    EXPECT_DOUBLE_EQ(-360.0 / 41 + 9, T_CU_Link::DecodeBatteryVoltage(1));
}

TEST(CuLinkDecoders, ButtonWord)
{
    struct TCase
    {
        unsigned short wWord;
        bool Pressed[2];
        bool Latched[2];
    };
    const TCase Cases[] = {
        {0x0000, {false, false}, {false, false}}, {0x0001, {true, false}, {false, false}},
        {0x0002, {false, true}, {false, false}},  {0x0004, {false, false}, {true, false}},
        {0x0008, {false, false}, {false, true}},  {0xFFF0, {false, false}, {false, false}},
        {0x000F, {true, true}, {true, true}},
    };
    // Each word decoded into both arrays, then into one of them.
    for (const TCase& Case : Cases)
    {
        for (int iArrays = 0; iArrays < 3; ++iArrays)
        {
            bool Pressed[2] = {!Case.Pressed[0], !Case.Pressed[1]};
            bool Latched[2] = {!Case.Latched[0], !Case.Latched[1]};
            T_CU_Link::DecodeHF_ButtonsState(Case.wWord, iArrays == 2 ? nullptr : Pressed,
                                             iArrays == 1 ? nullptr : Latched);
            // A null array is not written, so the other stays as it was.
            const bool bPressedKept = iArrays == 2, bLatchedKept = iArrays == 1;
            EXPECT_EQ(Case.Pressed[0] != bPressedKept, Pressed[0]) << Case.wWord << iArrays;
            EXPECT_EQ(Case.Pressed[1] != bPressedKept, Pressed[1]) << Case.wWord << iArrays;
            EXPECT_EQ(Case.Latched[0] != bLatchedKept, Latched[0]) << Case.wWord << iArrays;
            EXPECT_EQ(Case.Latched[1] != bLatchedKept, Latched[1]) << Case.wWord << iArrays;
        }
    }
}

TEST(CuLinkBacklight, LevelForBrightness)
{
    const unsigned Cases[][2] = {{0, 255}, {1, 253}, {50, 128}, {99, 3},
                                 {100, 0}, {101, 0}, {255, 0},  {1000, 0}};
    for (const auto& Case : Cases)
        EXPECT_EQ(Case[1], GetBacklightLevel(Case[0])) << Case[0];
}

TEST(CuLinkState, PrepareForgetsTheCu)
{
    {
        TCriticalSectionLocker Locker(Link().m_StateLock);
        Link().m_bMeasuring = true;
        Link().m_CU_ID[0] = 7;
        Link().m_dSysCal = 3;
    }
    {
        TCriticalSectionLocker Locker(Link().culink_mtx1);
        memset(Link().m_LatchedButtons, 1, sizeof Link().m_LatchedButtons);
    }
    EXPECT_EQ(3.0, GetCU_SysCal(PT_ZEP));
    Link().Prepare();
    {
        TCriticalSectionLocker Locker(Link().culink_mtx1);
        EXPECT_EQ(std::vector<unsigned char>(4, 0),
                  std::vector<unsigned char>(Link().m_LatchedButtons, Link().m_LatchedButtons + 4));
    }
    EXPECT_EQ(SYSCAL_DEFAULT, GetCU_SysCal(PT_3D));
    EXPECT_EQ(0.10000000149011612, SysCal());
    EXPECT_EQ(std::vector<unsigned>(CU_ID_WORDS, 0), CU_ID());
    TCriticalSectionLocker Locker(Link().m_StateLock);
    EXPECT_FALSE(Link().m_bMeasuring);
}

} // namespace
