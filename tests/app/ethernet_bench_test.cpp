// The unit's transport over the bench's cable, with the CU simulator on the
// far end: the frames, the transactions and the receiver's rules as they
// meet a CU, a faulty CU and other hosts on the cable.

#include "app/ethernet.h"

#include "support/cu_simulator_test.h"
#include "support/link_mtu.h"
#include "support/loss_marks.h"
#include "support/packet_socket.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

using std::chrono::milliseconds;
using std::chrono::steady_clock;

const char* const UNIT = "02:00:00:00:00:01";
const char* const CU = "02:00:00:00:00:02";
const char* const BROADCAST = "ff:ff:ff:ff:ff:ff";
const char* const STRANGER = "02:00:00:00:00:07";
// Counters of answers that mark how far the receiver got; the unit's own
// commands never come near them.
const unsigned short MARKER = 0xFA00;

uint16_t RingWord(unsigned uPosition)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(g_Ethernet.GetDataRing() + uPosition);
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

// The committed words, consumed.
std::vector<uint16_t> TakeData()
{
    std::vector<uint16_t> Words;
    unsigned uBegin = 0, uEnd = 0;
    if (!g_Ethernet.data_come(uBegin, uEnd))
        return Words;
    for (unsigned u = uBegin; u != uEnd; u = (u + 1) % ETH_DATA_RING_WORDS)
        Words.push_back(RingWord(u));
    g_Ethernet.set_buf_beg(uEnd);
    return Words;
}

std::vector<uint16_t> Counting(uint16_t wFirst, size_t szCount)
{
    std::vector<uint16_t> Words;
    for (size_t i = 0; i < szCount; ++i)
        Words.push_back(static_cast<uint16_t>(wFirst + i));
    return Words;
}

std::vector<unsigned short> TakeErrorCounters()
{
    std::vector<unsigned short> Counters;
    while (g_Ethernet.read_err() == 0)
        Counters.push_back(g_Ethernet.GetErrorReport().m_Words[1]);
    return Counters;
}

// The receiver's passes so far: each begins with a wait for one frame.
std::atomic<unsigned> g_uCapturePasses{0};

void CountCapturePass()
{
    ++g_uCapturePasses;
}

class EthernetOnBench : public TCuSimulatorTest
{
protected:
    void SetUp() override
    {
        TCuSimulatorTest::SetUp();
        g_pBeforeCaptureWait = CountCapturePass;
        if (!HasFatalFailure())
        {
            ASSERT_EQ(0, g_Ethernet.eth_Init());
        }
    }

    void TearDown() override
    {
        g_Ethernet.eth_Close();
        g_pBeforeCaptureWait = nullptr;
        TCuSimulatorTest::TearDown();
    }

    // Until the receiver has begun uPasses more passes, each once the one
    // before it filed its frame or found the cable quiet: the frames on the
    // cable now, up to uPasses - 2 of them, have been through it.
    static void AwaitCapturePasses(unsigned uPasses)
    {
        const unsigned uStart = g_uCapturePasses;
        ASSERT_TRUE(Eventually([&] { return g_uCapturePasses >= uStart + uPasses; }))
            << "the receiver stopped";
    }

    // A command the CU does not answer is journaled all the same.
    TCuJournalEntry SendOnly(unsigned short wCode)
    {
        EXPECT_EQ(0, g_Ethernet.vd_inject(wCode, 0));
        TCuJournalEntry Entry;
        EXPECT_TRUE(Eventually(
            [&]
            {
                Entry = LastCommand();
                return Entry.wCounter == g_Ethernet.GetCounter();
            }))
            << "command " << wCode << " did not reach the CU";
        return Entry;
    }

    // The simulator sends an answer with the counter; this waits until the
    // receiver filed it, so everything the simulator sent before it has been
    // through the receiver too. The answers read on the way are returned.
    std::vector<unsigned short> AnswersBefore(unsigned short wMarker)
    {
        Sim().Request("send answer " + std::to_string(wMarker));
        std::vector<unsigned short> Counters;
        const bool bReached = Eventually(
            [&]
            {
                while (g_Ethernet.read_answ() == 0)
                {
                    if (g_Ethernet.GetAnswer().m_wCounter == wMarker)
                        return true;
                    Counters.push_back(g_Ethernet.GetAnswer().m_wCounter);
                }
                return false;
            });
        EXPECT_TRUE(bReached) << "the marker answer never came through";
        return Counters;
    }

    // The last sequence error, without the capture status.
    static int SequenceError() { return g_Ethernet.check_error(1) % 10; }
};

TEST_F(EthernetOnBench, CommandsReachTheCuAsSent)
{
    ASSERT_EQ(0, g_Ethernet.cmd_inject(61, 3, 1, 2, 3, 4, 0xFFFFFFFF));
    TCuJournalEntry Command = LastCommand();
    EXPECT_EQ(g_Ethernet.GetCounter(), Command.wCounter);
    EXPECT_EQ(61, Command.wCode);
    EXPECT_EQ(3, Command.wSub);
    EXPECT_EQ((std::vector<unsigned>{1, 2, 3, 4, 0xFFFFFFFF}),
              std::vector<unsigned>(Command.P, Command.P + 5));
    EXPECT_EQ(BROADCAST, Command.Destination) << "the CU is not known yet";
    EXPECT_EQ(UNIT, Command.Source);
    EXPECT_TRUE(Command.bWellFormed) << "104 bytes, zeros and the fixed trailer";

    // The double's eight bytes in memory order: p1 the first four, p2 the
    // last four.
    const unsigned short wBefore = g_Ethernet.GetCounter();
    ASSERT_EQ(0, g_Ethernet.syscal_inject(38, 0, 0.1, 7));
    Command = LastCommand();
    EXPECT_EQ(static_cast<unsigned short>(wBefore + 1), Command.wCounter);
    EXPECT_EQ(38, Command.wCode);
    EXPECT_EQ((std::vector<unsigned>{0x9A999999, 0x9999B93F, 7, 0, 0}),
              std::vector<unsigned>(Command.P, Command.P + 5));

    unsigned short wSent = 0;
    EXPECT_EQ(0, g_Ethernet.cmd_inject_nw(13, 0, 0, 0, 0, 0, 0, &wSent));
    ASSERT_TRUE(Eventually([&] { return LastCommand().wCode == 13; }));
    EXPECT_EQ(g_Ethernet.GetCounter(), LastCommand().wCounter);
    EXPECT_EQ(wSent, LastCommand().wCounter);
}

// A kernel that refuses the capture buffer asked for (a locked-memory limit
// does) still gets the link opened: the capture halves the buffer until the
// kernel grants it, down to libpcap's default of 2 MB, and prints the size
// it got. Refused even that, the link stays closed.
TEST_F(EthernetOnBench, ARefusedCaptureBufferIsHalvedDownToTheDefault)
{
    static std::atomic<int> s_iLargest{0};
    struct TRefusal
    {
        static bool Refused(int iBytes) { return iBytes > s_iLargest; }
        TRefusal() { g_pCaptureBufferRefused = Refused; }
        ~TRefusal() { g_pCaptureBufferRefused = nullptr; }
    } Refusal;
    const int MB = 1024 * 1024;
    const struct
    {
        int iLargest;
        int iOpened;
        int iGot;
    } Cases[] = {{64 * MB, 0, 32 * MB}, {20 * MB, 0, 16 * MB}, {2 * MB, 0, 2 * MB}, {MB, -3, 0}};
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.iLargest);
        g_Ethernet.eth_Close();
        s_iLargest = Case.iLargest;
        testing::internal::CaptureStdout();
        EXPECT_EQ(Case.iOpened, g_Ethernet.eth_Init());
        const std::string Printed = testing::internal::GetCapturedStdout();
        const bool bSmaller = Case.iOpened == 0 && Case.iGot < ETH_CAPTURE_BUFFER_BYTES;
        EXPECT_EQ(bSmaller ? "CU link capture buffer: " + std::to_string(Case.iGot) + " of " +
                                 std::to_string(ETH_CAPTURE_BUFFER_BYTES) + " bytes\n"
                           : "",
                  Printed);
        if (Case.iOpened == 0)
        {
            EXPECT_EQ(0, g_Ethernet.cmd_inject(61, 0)) << "no frame passes the capture";
        }
    }
}

// The capture takes frames as long as the interface carries, as it was
// when the capture opened: with the cable's MTU raised to 9000 first, a
// data frame of 3000 bytes from the CU is taken whole. Raised only after
// the capture opened, the frame comes cut short: it is not taken, and a
// loss is marked where its data would have gone.
TEST_F(EthernetOnBench, FramesAsLongAsTheCableCarriesAreTakenWhole)
{
    struct TLargeFrames
    {
        static void SetMTU(unsigned uMTU)
        {
            const std::string MTU = std::to_string(uMTU);
            EXPECT_EQ(0, Run("ip link set eth0 mtu " + MTU + " && ip link set cu0 mtu " + MTU));
        }
        TLargeFrames() { SetMTU(9000); }
        ~TLargeFrames() { SetMTU(1500); }
    };
    const size_t FRAME_BYTES = 3000;
    const size_t WORDS = (FRAME_BYTES - 24) / 2;
    const TPacketSocket Cable("cu0", 0x5555);
    for (const bool bRaisedFirst : {true, false})
    {
        SCOPED_TRACE(bRaisedFirst ? "raised before the capture opened" : "raised after");
        g_Ethernet.eth_Close();
        std::unique_ptr<TLargeFrames> pLarge;
        if (bRaisedFirst)
            pLarge = std::make_unique<TLargeFrames>();
        ASSERT_EQ(0, g_Ethernet.eth_Init());
        if (!bRaisedFirst)
            pLarge = std::make_unique<TLargeFrames>();
        // One data frame in the CU's numbering: the simulator's next packet
        // number is taken for it.
        const unsigned long ulPacket = std::stoul(Sim().Request("packet-number"));
        TFrameBytes Frame = {0x02, 0, 0, 0, 0, 0x01, 0x02, 0, 0, 0, 0, 0x02, 0x55, 0x55};
        Frame.insert(Frame.end(), {static_cast<uint8_t>(ulPacket >> 8),
                                   static_cast<uint8_t>(ulPacket), 2, 0, 0, 0});
        for (uint16_t w = 0; w < WORDS; ++w)
            Frame.insert(Frame.end(), {static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w)});
        Frame.insert(Frame.end(), {0, 1, 0, 1});
        ASSERT_EQ(FRAME_BYTES, Frame.size());
        ASSERT_TRUE(Cable.Send(Frame));
        Sim().Request("packet-number " + std::to_string((ulPacket + 1) & 0xFFFF));
        AnswersBefore(MARKER);
        if (bRaisedFirst)
        {
            EXPECT_EQ(Counting(0, WORDS), TakeData());
            EXPECT_EQ(0, SequenceError());
            continue;
        }
        EXPECT_TRUE(TakeData().empty());
        Sim().Request("send data fill=3");
        AnswersBefore(MARKER);
        EXPECT_EQ(std::vector<unsigned>{0}, ConsumeCommittedLosses());
    }
}

// The capture keeps each frame in a slot of its buffer: the power of two
// that holds the snapshot (the cable's longest frame) and the kernel's
// header of it (128 bytes). The buffer asked for holds a stall of 10 s at
// the unit's fastest interval, 1030 frames: the standard one holds them in
// slots of up to 16 KB, and a larger snapshot asks for 1030 of its slots.
// Every buffer is refused, so that the kernel allocates none of them: the
// first one asked is the one the capture wanted.
TEST_F(EthernetOnBench, TheCaptureBufferGrowsWithTheSnapshot)
{
    static std::atomic<int> s_iFirstAsked{0};
    struct TRefusal
    {
        static bool Refused(int iBytes)
        {
            int iNone = 0;
            s_iFirstAsked.compare_exchange_strong(iNone, iBytes);
            return true;
        }
        TRefusal() { g_pCaptureBufferRefused = Refused; }
        ~TRefusal() { g_pCaptureBufferRefused = nullptr; }
    } Refusal;
    const struct
    {
        int iMtu;
        int iAsked;
    } Cases[] = {
        {1500, ETH_CAPTURE_BUFFER_BYTES},
        // Slots of 16 KB.
        {9000, ETH_CAPTURE_BUFFER_BYTES},
        // 32 KB: just more than the standard buffer.
        {20000, 33751040},
        {40000, 67502080},
        {64000, 67502080},
        // The longest frame takes a slot of 128 KB.
        {65535, 135004160},
    };
    g_Ethernet.eth_Close();
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.iMtu);
        const TLinkMtu Mtu(Case.iMtu);
        ASSERT_TRUE(Mtu.IsSet());
        s_iFirstAsked = 0;
        EXPECT_EQ(-3, g_Ethernet.eth_Init());
        EXPECT_EQ(Case.iAsked, s_iFirstAsked.load());
    }
}

TEST_F(EthernetOnBench, AnswerPayloadReachesTheAnswerArea)
{
    Sim().Request("payload 92 0102030405060708090a0b0c0d0e0f101112131415161718");
    VD_Ethernet::TAnswer Copy = {};
    ASSERT_EQ(0, g_Ethernet.cmd_inject(92, 0, 0, 0, 0, 0, 0, ETH_DEFAULT_TIME_OUT, &Copy));
    const VD_Ethernet::TAnswer* const Areas[] = {&g_Ethernet.GetAnswer(), &Copy};
    for (const VD_Ethernet::TAnswer* pAnswer : Areas)
    {
        EXPECT_EQ(g_Ethernet.GetCounter(), pAnswer->m_wCounter);
        EXPECT_EQ(92, pAnswer->m_wCode);
        for (unsigned i = 0; i < ETH_ANSWER_PAYLOAD; ++i)
            EXPECT_EQ(i + 1, pAnswer->m_Payload[i]) << i;
    }
}

TEST_F(EthernetOnBench, SearchLearnsTheCuAndAfterwardsOnlyTheCuIsHeard)
{
    ASSERT_EQ(0, g_Ethernet.cmd_inject(0xFFFF, 0));
    const unsigned short wSearch = g_Ethernet.GetCounter();
    EXPECT_EQ(BROADCAST, LastCommand().Destination);
    ASSERT_EQ(0, g_Ethernet.cmd_inject(61, 0));
    EXPECT_EQ(CU, LastCommand().Destination);

    // Another host answers, reports and sends data, also an answer that
    // looks like the search's: none of it is heard.
    const std::string From = std::string(" from=") + STRANGER;
    Sim().Request("send data fill=4" + From);
    Sim().Request("send answer 500" + From);
    Sim().Request("send error 501 3" + From);
    Sim().Request("send answer " + std::to_string(wSearch) + " ffff" + From);
    EXPECT_TRUE(AnswersBefore(MARKER).empty());
    EXPECT_TRUE(TakeErrorCounters().empty());
    EXPECT_TRUE(TakeData().empty());
    EXPECT_EQ(0, SequenceError());
    ASSERT_EQ(0, g_Ethernet.cmd_inject(61, 0));
    EXPECT_EQ(CU, LastCommand().Destination) << "still the CU's address";

    // A search always goes to everyone.
    ASSERT_EQ(0, g_Ethernet.cmd_inject(0xFFFF, 0));
    EXPECT_EQ(BROADCAST, LastCommand().Destination);
}

TEST_F(EthernetOnBench, ReplacedCuIsFoundByTheNextSearch)
{
    ASSERT_EQ(0, g_Ethernet.cmd_inject(0xFFFF, 0));
    Sim().Request("address 02:00:00:00:00:09");
    EXPECT_EQ(1, g_Ethernet.cmd_inject(61, 0)) << "sent to the old CU's address";
    ASSERT_EQ(0, g_Ethernet.cmd_inject(0xFFFF, 0));
    ASSERT_EQ(0, g_Ethernet.cmd_inject(61, 0));
    EXPECT_EQ("02:00:00:00:00:09", LastCommand().Destination);
    Sim().Request(std::string("send answer 600 from=") + CU);
    EXPECT_TRUE(AnswersBefore(MARKER).empty()) << "the old CU is no longer heard";
}

TEST_F(EthernetOnBench, ClosedTransportForgetsTheCu)
{
    ASSERT_EQ(0, g_Ethernet.cmd_inject(0xFFFF, 0));
    EXPECT_EQ(-7, g_Ethernet.eth_Init());
    AwaitCapturePasses(2);
    EXPECT_EQ(1, g_Ethernet.check_error(1) / 10) << "reads time out on a quiet cable";

    // The CU does not answer the wake-up: the receiver ends all the same.
    Sim().Request("mute on");
    testing::internal::CaptureStdout();
    g_Ethernet.eth_Close();
    EXPECT_EQ("eth destructor: thread is down\n", testing::internal::GetCapturedStdout());
    ASSERT_TRUE(Eventually([&] { return LastCommand().wCode == ETH_CODE_WAKE_UP; }));
    EXPECT_EQ(CU, LastCommand().Destination);
    EXPECT_EQ(-3, g_Ethernet.vd_inject(61, 0));

    ASSERT_EQ(0, g_Ethernet.eth_Init());
    EXPECT_EQ(BROADCAST, SendOnly(61).Destination);
    Sim().Request("mute off");
    ASSERT_EQ(0, g_Ethernet.cmd_inject(61, 0));
}

// Each case scripts the CU's reply to the next command 61, which waits the
// default time-out (100 polls of 8 ms) unless the case names its own.
TEST_F(EthernetOnBench, TransactionResults)
{
    struct TCase
    {
        const char* pszScript;
        unsigned uTimeOut;
        int iResult;
        int iLeastMS;
        size_t szReportsLeft;
    };
    const TCase Cases[] = {
        {"", ETH_DEFAULT_TIME_OUT, 0, 0, 0},
        {"next 61 error 7", ETH_DEFAULT_TIME_OUT, 207, 0, 0},
        // A report without an answer is not seen: the wait times out.
        {"next 61 error-only 7", ETH_DEFAULT_TIME_OUT, 1, 800, 1},
        {"next 61 silent", ETH_DEFAULT_TIME_OUT, 1, 800, 0},
        {"next 61 delay 400", ETH_DEFAULT_TIME_OUT, 0, 400, 0},
        // Its answer comes only after the wait has given up: it is dropped.
        {"next 61 hold", ETH_DEFAULT_TIME_OUT, 1, 800, 0},
        // A transaction that waits longer, and the next one waits the
        // default again.
        {"next 61 delay 1300", 400, 0, 1300, 0},
        {"next 61 silent", ETH_DEFAULT_TIME_OUT, 1, 800, 0},
        {"next 61 silent", 25, 1, 200, 0},
        {"next 61 stale 3", ETH_DEFAULT_TIME_OUT, 0, 0, 0},
        // Each stale answer starts the wait over: 4 x 500 ms is well past
        // the time-out.
        {"next 61 stale 4 500", ETH_DEFAULT_TIME_OUT, 0, 2000, 0},
        // A report for another command is dropped.
        {"send error 9 5", ETH_DEFAULT_TIME_OUT, 0, 0, 0},
    };
    for (const TCase& Case : Cases)
    {
        if (*Case.pszScript)
            Sim().Request(Case.pszScript);
        const auto Start = steady_clock::now();
        EXPECT_EQ(Case.iResult, g_Ethernet.cmd_inject(61, 0, 0, 0, 0, 0, 0, Case.uTimeOut))
            << Case.pszScript << ", " << Case.uTimeOut << " polls";
        EXPECT_GE(steady_clock::now() - Start, milliseconds(Case.iLeastMS)) << Case.pszScript;
        if (Case.pszScript == std::string("next 61 hold"))
        {
            EXPECT_EQ("1", Sim().Request("release 61"));
        }
        EXPECT_EQ(Case.szReportsLeft, TakeErrorCounters().size()) << Case.pszScript;
    }
}

// Emptying the rings while another thread's transaction waits for its
// answer (the remote control's button read during a single trace's purge,
// say) keeps that answer: the read gets it however often the rings are
// emptied meanwhile.
TEST_F(EthernetOnBench, APurgeKeepsTheAnswerAnotherThreadsTransactionAwaits)
{
    Sim().Request("clear-journal");
    Sim().Request("next 93 delay 100");
    std::atomic<int> iResult(-1);
    std::thread Reader([&] { iResult = g_Ethernet.cmd_inject(93, 0); });
    EXPECT_TRUE(Eventually([&] { return LastCommand().wCode == 93; }));
    while (iResult == -1)
    {
        g_Ethernet.init_buffers();
        std::this_thread::yield();
    }
    Reader.join();
    EXPECT_EQ(0, iResult.load());
}

// Each case sends data through a fault of the CU, then an answer as the
// next packet.
TEST_F(EthernetOnBench, SequenceRulesOverTheCable)
{
    struct TCase
    {
        const char* pszFault;
        size_t szWords;
        int iError;
        bool bKept;
        // A frame after the packet's last shows that it ended: it is kept
        // at once.
        bool bKeptAtOnce;
    };
    const TCase Cases[] = {
        {"", 3, 0, true, false},
        {"", 1600, 0, true, false},
        {"jump-packet 5", 2, 3, true, false},
        {"jump-frame", 1000, 4, false, false},
        {"drop-last-frame", 1000, 5, false, false},
        {"extra-frame", 1, 6, true, true},
    };
    for (const TCase& Case : Cases)
    {
        if (*Case.pszFault)
            Sim().Request(std::string("fault ") + Case.pszFault);
        Sim().Request("send data fill=" + std::to_string(Case.szWords));
        // The largest packet here comes in three frames, with one more.
        AwaitCapturePasses(6);
        const std::vector<uint16_t> Sent = Counting(0, Case.szWords);
        EXPECT_EQ(Case.bKeptAtOnce ? Sent : std::vector<uint16_t>(), TakeData())
            << Case.pszFault << ": visible before the next packet";
        AnswersBefore(MARKER);
        EXPECT_EQ(Case.bKept && !Case.bKeptAtOnce ? Sent : std::vector<uint16_t>(), TakeData())
            << Case.pszFault;
        EXPECT_EQ(Case.iError, SequenceError()) << Case.pszFault;
    }
}

TEST_F(EthernetOnBench, FullRingsKeepTheOldestAndRecover)
{
    Sim().Request("send answer 7 count=120");
    Sim().Request("send error 8 1 count=110");
    ASSERT_TRUE(Eventually(
        [] { return g_Ethernet.check_error(3) == 21 && g_Ethernet.check_error(4) == 11; }));
    std::vector<unsigned short> Answers;
    while (g_Ethernet.read_answ() == 0)
        Answers.push_back(g_Ethernet.GetAnswer().m_wCounter);
    EXPECT_EQ(std::vector<unsigned short>(99, 7), Answers);
    EXPECT_EQ(std::vector<unsigned short>(99, 8), TakeErrorCounters());
    Sim().Request("next 61 error 4");
    EXPECT_EQ(204, g_Ethernet.cmd_inject(61, 0)) << "both rings take entries again";

    // 3 x 100000 words: the third packet does not fit and is dropped whole.
    Sim().Request("send data fill=100000 count=3");
    AnswersBefore(MARKER);
    EXPECT_EQ(200000u, TakeData().size());
    EXPECT_EQ(1, g_Ethernet.check_error(2));
    Sim().Request("send data fill=3");
    AnswersBefore(MARKER);
    EXPECT_EQ(Counting(0, 3), TakeData());
    EXPECT_EQ(0, SequenceError());
}

// A transport closed while it kept data for a run that never ended, and
// opened again, keeps none: a packet that does not fit the ring is dropped
// whole, and the answer behind it is filed.
TEST_F(EthernetOnBench, ClosingAndOpeningEndTheWaitForRoom)
{
    g_Ethernet.keep_data(true);
    g_Ethernet.eth_Close();
    ASSERT_EQ(0, g_Ethernet.eth_Init());
    Sim().Request("send data fill=100000 count=3");
    EXPECT_EQ(0, g_Ethernet.cmd_inject(61, 0));
    EXPECT_EQ(200000u, TakeData().size());
    EXPECT_EQ(1, g_Ethernet.check_error(2));
}

// Every frame here is one the receiver must not take. The CU's data packet
// before them is still open: had one of them been taken as a packet, it
// would have been committed, or the numbering would show a jump.
TEST_F(EthernetOnBench, HostileFramesChangeNothing)
{
    ASSERT_EQ(0, g_Ethernet.cmd_inject(0xFFFF, 0));
    const char* const Frames[] = {
        "send data fill=2 from=02:00:00:00:00:07",
        "send answer 40 from=02:00:00:00:00:07",
        "send error 41 3 from=02:00:00:00:00:07",
        "send answer 42 to=02:00:00:00:00:07",
        "send answer 43 to=ff:ff:ff:ff:ff:ff",
        "send answer 44 type=0x88b5",
        "send answer 45 nopad trim=1",
        "send error 46 3 nopad trim=1",
        "send data fill=2 nopad trim=6",
        "send data 0102 nopad pad=3",
        "send raw 0200000000010200000000025555",
        "send raw 02000000000102000000000255550001020300",
    };
    Sim().Request("send data fill=2");
    for (const char* pszFrame : Frames)
        Sim().Request(pszFrame);
    EXPECT_TRUE(AnswersBefore(MARKER).empty());
    EXPECT_EQ(Counting(0, 2), TakeData());
    EXPECT_TRUE(TakeErrorCounters().empty());
    EXPECT_EQ(0, SequenceError());
    EXPECT_EQ(0, g_Ethernet.check_error(2) + g_Ethernet.check_error(3) + g_Ethernet.check_error(4));
    EXPECT_EQ(0, g_Ethernet.cmd_inject(61, 0)) << "the link still works";
    EXPECT_EQ(CU, LastCommand().Destination);
}

TEST_F(EthernetOnBench, SingleTraceElementsAreWalkedFromTheRing)
{
    // Two elements: a trace ('f', number 5, two samples) and a battery
    // value ('M').
    Sim().Request("send data 000a660000000005111122220004"
                  "4d000123");
    AnswersBefore(MARKER);
    const int iFirst = g_Ethernet.get_element();
    ASSERT_GE(iFirst, 0);
    EXPECT_EQ(0x6600, RingWord(static_cast<unsigned>(iFirst) + 1));
    EXPECT_TRUE(g_Ethernet.next_element());
    const int iSecond = g_Ethernet.get_element();
    EXPECT_EQ(iFirst + 6, iSecond);
    EXPECT_TRUE(g_Ethernet.next_element());
    EXPECT_EQ(-1, g_Ethernet.get_element());
}

class EthernetWithoutCable : public TOnBenchTest
{
};

// Without "eth0" the own address is not found; an interface that is down
// gives no capture.
TEST_F(EthernetWithoutCable, OpeningNeedsTheInterfaceUp)
{
    ASSERT_EQ(0, Run("ip link set eth0 down"));
    EXPECT_EQ(-3, g_Ethernet.eth_Init());
    ASSERT_EQ(0, Run("ip link set eth0 name eth9"));
    EXPECT_EQ(-1, g_Ethernet.eth_Init());
    EXPECT_EQ(0, Run("ip link set eth9 name eth0 && ip link set eth0 up"));
    EXPECT_EQ(-3, g_Ethernet.vd_inject(61, 0)) << "still closed";
}

} // namespace
