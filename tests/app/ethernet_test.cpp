// The receiver's rules fed with frames built here from the frame table,
// without a capture: sequencing, the rings, padding, and what it must not
// trust. The same rules over the cable, against the CU simulator, are in
// tests/app/bench/.

#include "app/cu_link.h"
#include "app/ethernet.h"
#include "support/link_replay.h"
#include "support/loss_marks.h"
#include "support/meas_elements.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{

const uint8_t UNIT[6] = {0x02, 0, 0, 0, 0, 0x01};
const uint8_t CU[6] = {0x02, 0, 0, 0, 0, 0x02};
const uint8_t OTHER[6] = {0x02, 0, 0, 0, 0, 0x07};
const uint8_t BROADCAST[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

const uint8_t ANSWER = 1;
const uint8_t DATA = 2;
const uint8_t ERROR_REPORT = 3;

// A frame as the CU sends it: header, payload, filler, then the trailer at
// the very end.
struct TCuFrame
{
    uint16_t wPacket = 1;
    uint8_t cKind = DATA;
    uint8_t cCode = 0;
    uint16_t wCounter = 0;
    TBytes Payload;
    // Bytes between the payload and the trailer, and the pad count the
    // trailer claims (normally the same).
    size_t szFiller = 0;
    uint8_t cPad = 0;
    uint8_t cLast = 1;
    uint16_t wFrame = 1;
    const uint8_t* pDestination = UNIT;
    const uint8_t* pSource = CU;
    uint16_t wType = 0x5555;

    TBytes Bytes() const
    {
        TBytes Frame(pDestination, pDestination + 6);
        Frame.insert(Frame.end(), pSource, pSource + 6);
        PutWord(Frame, wType);
        PutWord(Frame, wPacket);
        Frame.push_back(cKind);
        Frame.push_back(cCode);
        PutWord(Frame, wCounter);
        Frame.insert(Frame.end(), Payload.begin(), Payload.end());
        Frame.insert(Frame.end(), szFiller, 0);
        Frame.push_back(cPad);
        Frame.push_back(cLast);
        PutWord(Frame, wFrame);
        return Frame;
    }
};

TBytes CountingWords(uint16_t wFirst, size_t szCount)
{
    TBytes Bytes;
    for (size_t i = 0; i < szCount; ++i)
        PutWord(Bytes, static_cast<uint16_t>(wFirst + i));
    return Bytes;
}

// Padded to 60 bytes as a CU on a cable sends it.
TCuFrame Padded(TCuFrame Frame)
{
    const size_t szLength = 24 + Frame.Payload.size();
    Frame.szFiller = szLength < 60 ? 60 - szLength : 0;
    Frame.cPad = static_cast<uint8_t>(Frame.szFiller);
    return Frame;
}

TCuFrame DataFrame(uint16_t wPacket, TBytes Payload, uint16_t wFrame = 1, bool bLast = true)
{
    TCuFrame Frame;
    Frame.wPacket = wPacket;
    Frame.Payload = Payload;
    Frame.wFrame = wFrame;
    Frame.cLast = bLast ? 1 : 0;
    return bLast ? Padded(Frame) : Frame;
}

TCuFrame AnswerFrame(uint16_t wPacket, uint16_t wCounter, TBytes Payload = TBytes(24, 0))
{
    TCuFrame Frame;
    Frame.wPacket = wPacket;
    Frame.cKind = ANSWER;
    Frame.wCounter = wCounter;
    Frame.Payload = Payload;
    return Padded(Frame);
}

TCuFrame ErrorFrame(uint16_t wPacket, uint16_t wCounter, uint16_t wError)
{
    TCuFrame Frame;
    Frame.wPacket = wPacket;
    Frame.cKind = ERROR_REPORT;
    Frame.wCounter = wCounter;
    Frame.Payload = Words({0x1234, wError});
    return Padded(Frame);
}

class EthernetReceiver : public testing::Test
{
protected:
    void SetUp() override
    {
        eth_SetOwnAddress(UNIT);
        g_Ethernet.init_buffers();
        eth_BeginCollect();
    }

    static void File(const TCuFrame& Frame) { File(Frame.Bytes()); }
    static void File(const TBytes& Bytes)
    {
        const unsigned szLength = static_cast<unsigned>(Bytes.size());
        eth_FileFrame(g_Ethernet.GetDataRing(), Bytes.data(), szLength, szLength);
    }
    static void File(const std::vector<TCuFrame>& Frames)
    {
        for (const TCuFrame& Frame : Frames)
            File(Frame);
    }
    // As the capture cuts a frame longer than it takes.
    static void FileCut(const TCuFrame& Frame, unsigned uCaptured)
    {
        const TBytes Whole = Frame.Bytes();
        eth_FileFrame(g_Ethernet.GetDataRing(), Whole.data(), uCaptured,
                      static_cast<unsigned>(Whole.size()));
    }

    static uint16_t RingWord(unsigned uPosition)
    {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(g_Ethernet.GetDataRing() + uPosition);
        return static_cast<uint16_t>(p[0] << 8 | p[1]);
    }

    // The committed words, read without consuming them.
    static std::vector<uint16_t> Committed()
    {
        unsigned uBegin = 0, uEnd = 0;
        std::vector<uint16_t> Found;
        if (!g_Ethernet.data_come(uBegin, uEnd))
            return Found;
        for (unsigned u = uBegin; u != uEnd; u = (u + 1) % ETH_DATA_RING_WORDS)
            Found.push_back(RingWord(u));
        return Found;
    }

    static std::vector<uint16_t> AnswerCounters()
    {
        std::vector<uint16_t> Counters;
        while (g_Ethernet.read_answ() == 0)
            Counters.push_back(g_Ethernet.GetAnswer().m_wCounter);
        return Counters;
    }

    static int SequenceError() { return g_Ethernet.check_error(1); }
};

std::vector<uint16_t> Range(uint16_t wFirst, size_t szCount)
{
    std::vector<uint16_t> Values;
    for (size_t i = 0; i < szCount; ++i)
        Values.push_back(static_cast<uint16_t>(wFirst + i));
    return Values;
}

// Each case files its frames; the committed data, the last sequence error
// and the loss marks in that data are then as listed. A loss is marked
// where the lost data would have gone; a case whose loss comes last ends
// with one more packet, so that the mark lies in committed data.
TEST_F(EthernetReceiver, SequenceRules)
{
    struct TCase
    {
        const char* pszName;
        std::vector<TCuFrame> Frames;
        std::vector<uint16_t> Committed;
        int iError;
        std::vector<unsigned> Losses;
    };
    std::vector<uint16_t> WholeTwoFrames = Range(10, 20);
    WholeTwoFrames.insert(WholeTwoFrames.begin(), 1);
    WholeTwoFrames.insert(WholeTwoFrames.end(), {2, 4});
    const TCase Cases[] = {
        {"a packet waits for the next one", {DataFrame(1, Words({1, 2}))}, {}, 0, {}},
        {"the next packet's first frame commits it",
         {DataFrame(1, Words({1, 2})), AnswerFrame(2, 9)},
         {1, 2},
         0,
         {}},
        {"three frames become visible together",
         {DataFrame(1, CountingWords(10, 20), 1, false),
          DataFrame(1, CountingWords(30, 20), 2, false), DataFrame(1, Words({50}), 3),
          DataFrame(2, Words({7}))},
         Range(10, 41),
         0,
         {}},
        {"answers, reports and unknown kinds count in the numbering",
         {DataFrame(1, Words({1})), ErrorFrame(2, 5, 9),
          []
          {
              TCuFrame Other = Padded(TCuFrame());
              Other.wPacket = 3;
              Other.cKind = 7;
              return Other;
          }(),
          DataFrame(4, Words({2})), AnswerFrame(5, 6)},
         {1, 2},
         0,
         {}},
        {"packet numbers wrap",
         {DataFrame(65535, Words({1})), DataFrame(0, Words({2})), AnswerFrame(1, 1)},
         {1, 2},
         0,
         {}},
        {"a packet number jump keeps the data",
         {DataFrame(1, Words({1})), DataFrame(5, Words({2})), AnswerFrame(6, 1)},
         {1, 2},
         3,
         {1}},
        {"a frame number jump drops the packet",
         {DataFrame(1, Words({1})), DataFrame(2, CountingWords(10, 20), 1, false),
          DataFrame(2, Words({3}), 3), DataFrame(3, Words({4})), AnswerFrame(4, 1)},
         {1, 4},
         4,
         {1}},
        {"a packet begun before the last ended drops the last",
         {DataFrame(1, Words({1})), DataFrame(2, CountingWords(10, 20), 1, false),
          DataFrame(3, Words({4})), AnswerFrame(4, 1)},
         {1, 4},
         5,
         {1}},
        {"a frame after the last frame is refused, the packet before it is whole",
         {DataFrame(1, Words({1})), DataFrame(2, Words({2})), DataFrame(2, Words({3}), 2),
          DataFrame(3, Words({4})), AnswerFrame(4, 1)},
         {1, 2, 4},
         6,
         {2}},
        {"the first frame seen is not a first frame",
         {DataFrame(4, Words({1}), 2), AnswerFrame(5, 1), DataFrame(6, Words({2})),
          AnswerFrame(7, 1)},
         {2},
         4,
         {0}},
        // Packet 2 keeps its first frame, packet 3 loses its first: its
        // second frame is the one the receiver expects next.
        {"two packets are never spliced into one",
         {DataFrame(1, Words({1})), DataFrame(2, CountingWords(10, 20), 1, false),
          DataFrame(3, CountingWords(30, 20), 2, false), DataFrame(3, Words({50}), 3),
          DataFrame(4, Words({4})), AnswerFrame(5, 1)},
         {1, 4},
         3,
         {1}},
        {"two packets are never spliced into one after two frames",
         {DataFrame(1, Words({1})), DataFrame(2, CountingWords(10, 20), 1, false),
          DataFrame(2, CountingWords(30, 20), 2, false),
          DataFrame(3, CountingWords(50, 20), 3, false), DataFrame(3, Words({70}), 4),
          DataFrame(4, Words({4})), AnswerFrame(5, 1)},
         {1, 4},
         3,
         {1}},
        // Packet 2 ended with its last frame; packet 3 lost its first.
        {"a packet that ended is kept when the next one lost its first frame",
         {DataFrame(1, Words({1})), DataFrame(2, CountingWords(10, 20), 1, false),
          DataFrame(2, Words({2}), 2), DataFrame(3, CountingWords(30, 20), 2, false),
          DataFrame(3, Words({3}), 3), DataFrame(4, Words({4})), AnswerFrame(5, 1)},
         WholeTwoFrames,
         4,
         {22}},
    };
    for (const TCase& Case : Cases)
    {
        SetUp();
        File(Case.Frames);
        EXPECT_EQ(Case.Committed, Committed()) << Case.pszName;
        EXPECT_EQ(Case.iError, SequenceError()) << Case.pszName;
        EXPECT_EQ(Case.Losses, ConsumeCommittedLosses()) << Case.pszName;
    }
}

// Once the data's deadline is set, the committed data end where the packet
// of the first data frame that arrived at or after it begins: a packet
// that arrived before it is the run's although only a later frame
// committed it, and so is one whose late frame was not a data frame; a
// packet that began before the deadline and ended after it is not. Ending
// the deadline or emptying the ring lifts the cut.
TEST_F(EthernetReceiver, DataThatArrivedAfterTheDeadlineStayOut)
{
    const auto Deadline = std::chrono::steady_clock::now();
    const auto Early = Deadline - std::chrono::milliseconds(1), Late = Deadline;
    struct TArriving
    {
        TCuFrame Frame;
        std::chrono::steady_clock::time_point Arrived;
    };
    const struct
    {
        const char* pszName;
        std::vector<TArriving> Frames;
        std::vector<uint16_t> Committed;
        bool bPassed;
    } Cases[] = {
        {"no data after the deadline",
         {{DataFrame(1, Words({1})), Early}, {AnswerFrame(2, 9), Late}},
         {1},
         false},
        {"a late data packet commits the one before it",
         {{DataFrame(1, Words({1})), Early},
          {DataFrame(2, Words({2})), Late},
          {DataFrame(3, Words({3})), Late},
          {AnswerFrame(4, 9), Late}},
         {1},
         true},
        {"a late answer commits the data before it",
         {{DataFrame(1, Words({1})), Early},
          {AnswerFrame(2, 9), Late},
          {DataFrame(3, Words({3})), Late},
          {AnswerFrame(4, 9), Late}},
         {1},
         true},
        {"a packet whose last frame came late",
         {{DataFrame(1, Words({1})), Early},
          {DataFrame(2, CountingWords(10, 20), 1, false), Early},
          {DataFrame(2, Words({2}), 2), Late},
          {AnswerFrame(3, 9), Late}},
         {1},
         true},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszName);
        SetUp();
        g_Ethernet.set_data_deadline(Deadline);
        for (const TArriving& Arriving : Case.Frames)
        {
            const TBytes Bytes = Arriving.Frame.Bytes();
            const unsigned szLength = static_cast<unsigned>(Bytes.size());
            eth_FileFrame(g_Ethernet.GetDataRing(), Bytes.data(), szLength, szLength,
                          Arriving.Arrived);
        }
        EXPECT_EQ(Case.Committed, Committed());
        EXPECT_EQ(Case.bPassed, g_Ethernet.data_deadline_passed());
    }
    // Filed now, after the deadline.
    const std::vector<TCuFrame> Frames = {DataFrame(1, Words({1})), DataFrame(2, Words({2})),
                                          AnswerFrame(3, 9)};
    SetUp();
    g_Ethernet.set_data_deadline(Deadline);
    File(Frames);
    EXPECT_TRUE(Committed().empty());
    g_Ethernet.end_data_deadline();
    EXPECT_EQ((std::vector<uint16_t>{1, 2}), Committed()) << "the deadline ended";
    SetUp();
    g_Ethernet.set_data_deadline(Deadline);
    g_Ethernet.init_buffers();
    File(Frames);
    EXPECT_EQ((std::vector<uint16_t>{1, 2}), Committed()) << "the ring emptied";
}

// A CU given up sends no packet after its last one to commit it: the last
// data packet, when its last frame came, is committed whole; one whose last
// frame never came stays out, and is marked lost after the committed data.
// Data past the deadline's cut stay out either way, and nothing of them is
// marked.
TEST_F(EthernetReceiver, AGivenUpCuLeavesItsLastPacketCommittedWholeOrMarkedLost)
{
    const auto Deadline = std::chrono::steady_clock::now();
    const auto Early = Deadline - std::chrono::milliseconds(1), Late = Deadline;
    std::vector<uint16_t> WholeLast = Range(10, 20);
    WholeLast.insert(WholeLast.begin(), 1);
    WholeLast.push_back(2);
    struct TArriving
    {
        TCuFrame Frame;
        std::chrono::steady_clock::time_point Arrived;
    };
    const struct
    {
        const char* pszName;
        std::vector<TArriving> Frames;
        std::vector<uint16_t> Committed;
        bool bLostAfter;
    } Cases[] = {
        {"the last packet whole",
         {{DataFrame(1, Words({1})), Early},
          {DataFrame(2, CountingWords(10, 20), 1, false), Early},
          {DataFrame(2, Words({2}), 2), Early}},
         WholeLast,
         false},
        {"the last packet cut short",
         {{DataFrame(1, Words({1})), Early},
          {DataFrame(2, CountingWords(10, 20), 1, false), Early}},
         {1},
         true},
        {"nothing after the committed data",
         {{DataFrame(1, Words({1})), Early}, {AnswerFrame(2, 9), Early}},
         {1},
         false},
        {"the last packet whole past the deadline",
         {{DataFrame(1, Words({1})), Early}, {DataFrame(2, Words({2})), Late}},
         {1},
         false},
        {"the last packet cut short past the deadline",
         {{DataFrame(1, Words({1})), Early}, {DataFrame(2, CountingWords(10, 20), 1, false), Late}},
         {1},
         false},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszName);
        SetUp();
        g_Ethernet.set_data_deadline(Deadline);
        for (const TArriving& Arriving : Case.Frames)
        {
            const TBytes Bytes = Arriving.Frame.Bytes();
            const unsigned szLength = static_cast<unsigned>(Bytes.size());
            eth_FileFrame(g_Ethernet.GetDataRing(), Bytes.data(), szLength, szLength,
                          Arriving.Arrived);
        }
        g_Ethernet.data_given_up();
        EXPECT_EQ(Case.Committed, Committed());
        unsigned uBegin = 0, uEnd = 0;
        ASSERT_TRUE(g_Ethernet.data_come(uBegin, uEnd));
        g_Ethernet.set_buf_beg(uEnd);
        EXPECT_EQ(Case.bLostAfter, g_Ethernet.loss_after_data());
    }
}

// A frame the capture cut short has no trailer to read: it is a loss. The
// packet before it is kept when it had ended, else dropped; the rest of the
// cut frame's packet is refused, and the packet after it is taken.
TEST_F(EthernetReceiver, CutFramesAreLosses)
{
    struct TCase
    {
        const char* pszName;
        std::vector<TCuFrame> Before;
        TCuFrame Cut;
        std::vector<TCuFrame> After;
        std::vector<uint16_t> Committed;
        std::vector<unsigned> Losses;
    };
    // The capture keeps the header and 24 bytes of the payload, whose last
    // four would read as a trailer: pad 0, not the last frame, frame 2.
    const unsigned CAPTURED = 44;
    TBytes Payload = CountingWords(100, 10);
    Payload.insert(Payload.end(), {0x00, 0x00, 0x00, 0x02});
    Payload.insert(Payload.end(), 40, 0x55);
    TCuFrame NextFirst = DataFrame(3, Payload, 1, false);
    TCuFrame Middle = DataFrame(2, Payload, 2, false);
    TCuFrame Foreign = DataFrame(2, Payload, 1, false);
    Foreign.pDestination = OTHER;
    const TCase Cases[] = {
        {"the first frame of the next packet",
         {DataFrame(1, Words({1})), DataFrame(2, Words({2}))},
         NextFirst,
         {DataFrame(3, Words({3}), 2), DataFrame(4, Words({4})), AnswerFrame(5, 1)},
         {1, 2, 4},
         {2}},
        {"a middle frame",
         {DataFrame(1, Words({1})), DataFrame(2, CountingWords(10, 20), 1, false)},
         Middle,
         {DataFrame(2, Words({3}), 3), DataFrame(3, Words({4})), AnswerFrame(4, 1)},
         {1, 4},
         {1}},
        {"a frame to another host is no loss",
         {DataFrame(1, Words({1}))},
         Foreign,
         {DataFrame(2, Words({2})), AnswerFrame(3, 1)},
         {1, 2},
         {}},
    };
    for (const TCase& Case : Cases)
    {
        SetUp();
        File(Case.Before);
        FileCut(Case.Cut, CAPTURED);
        File(Case.After);
        EXPECT_EQ(Case.Committed, Committed()) << Case.pszName;
        EXPECT_EQ(Case.Losses, ConsumeCommittedLosses()) << Case.pszName;
    }
}

// What the link tells of a run's losses, in words.
std::string Told(const T_CU_Link::TLosses& Losses)
{
    std::string Text = "lost " + std::to_string(Losses.m_ulTraces);
    if (Losses.m_bBeforeFirst)
        Text += ", lost before the first";
    if (Losses.m_bMayBeforeFirst)
        Text += ", may have lost before the first";
    if (Losses.m_bAfterLastUncounted)
        Text += ", may have lost after the last";
    return Text;
}

// A run's start command carries the counter 100, its stops 101 on.
const unsigned short RUN_START = 100;

// A frame of a replayed run, whole or cut short by the capture.
struct TFiled
{
    TCuFrame Frame;
    bool bCut = false;
};

TFiled Reply(uint16_t wPacket, uint16_t wCounter)
{
    return TFiled{AnswerFrame(wPacket, wCounter)};
}

// The link's judgment of a run without a CU: what the receiver files of the
// frames, handed on as the run does once it sent uStops stops.
class EthernetReplayedRun : public EthernetReceiver
{
protected:
    std::string ToldOf(const T_CU_Link::TMeasSettings& Settings, unsigned uStops,
                       const std::vector<TFiled>& Frames)
    {
        SetUp();
        TLinkReplay::Begin(*m_pLink, Settings, RUN_START);
        for (unsigned i = 1; i <= uStops; ++i)
            TLinkReplay::StopSent(*m_pLink, static_cast<unsigned short>(RUN_START + i));
        for (const TFiled& Filed : Frames)
        {
            if (Filed.bCut)
                FileCut(Filed.Frame, CUT_CAPTURE);
            else
                File(Filed.Frame);
        }
        const T_CU_Link::TMeasCallback Ignore = [](T_CU_Link::TMeasElemEnum&, long, void*)
        { return true; };
        EXPECT_TRUE(TLinkReplay::HandOn(*m_pLink, Settings, Ignore, nullptr));
        TLinkReplay::End(*m_pLink);
        return Told(m_pLink->GetLosses());
    }

    static T_CU_Link::TMeasSettings Run(TAcqMode Mode, unsigned uInterval)
    {
        T_CU_Link::TMeasSettings Settings{};
        Settings.m_MeasMode = Mode;
        Settings.m_szInterval = uInterval;
        Settings.m_iDirection = 1;
        return Settings;
    }

    // What the capture keeps of a cut frame: its header and the first of
    // its payload.
    static const unsigned CUT_CAPTURE = 44;

private:
    const std::unique_ptr<T_CU_Link> m_pLink = std::make_unique<T_CU_Link>();
};

// A gap in the CU's numbering that a reply showed, alone and merged with a
// loss the receiver marked at the same place of the data ring (no data came
// between them). The merged mark is shown on a reply only where each loss
// in it was, as no reply explains data lost within a packet, and keeps
// every packet missing, judged by the last reply's counter. A gap ahead of
// the start's answer is none of the run's; one ahead of any stop's answer
// is the run's, as the answers to earlier stops that the cable lost cannot
// be told from the stream's last data, which a single packet may hold. A
// time run, a trace every 2 ticks; the capture cuts a frame of a trace.
TEST_F(EthernetReplayedRun, GapsShownOnRepliesAreJudgedWithTheLossesAtTheirPlace)
{
    const unsigned short START = RUN_START;
    const auto Data = [](uint16_t wPacket, uint32_t dwTrace)
    { return TFiled{DataFrame(wPacket, Join({Trace(dwTrace, 2), TimePosition(dwTrace)}))}; };
    const auto Cut = [](uint16_t wPacket)
    { return TFiled{DataFrame(wPacket, Trace(4, 100)), true}; };
    const struct
    {
        const char* pszName;
        unsigned uStops;
        std::vector<TFiled> Frames;
        const char* pszTold;
    } Cases[] = {
        {"the first stop's answer one packet on",
         1,
         {Reply(1, START), Data(2, 0), Data(3, 2), Reply(5, START + 1)},
         "lost 0, may have lost after the last"},
        {"the second stop's answer one packet on",
         2,
         {Reply(1, START), Data(2, 0), Data(3, 2), Reply(5, START + 2)},
         "lost 0, may have lost after the last"},
        {"the third stop's answer two packets on",
         3,
         {Reply(1, START), Data(2, 0), Data(3, 2), Reply(6, START + 3)},
         "lost 0, may have lost after the last"},
        {"a frame cut, then the second stop's answer one packet on",
         2,
         {Reply(1, START), Data(2, 0), Data(3, 2), Cut(4), Reply(6, START + 2)},
         "lost 0, may have lost after the last"},
        {"the start's answer one packet on, then the run's first frame cut",
         1,
         {Reply(1, START - 1), Reply(3, START), Cut(4), Data(5, 2), Reply(6, START + 1)},
         "lost 0, lost before the first"},
        {"the first stop's answer two packets on, the third's one packet on",
         3,
         {Reply(1, START), Data(2, 0), Data(3, 2), Reply(6, START + 1), Reply(8, START + 3)},
         "lost 0, may have lost after the last"},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(Case.pszTold, ToldOf(Run(AM_TIME, 2), Case.uStops, Case.Frames)) << Case.pszName;
}

// Positions after a loss past the last trace count the traces due up to the
// furthest of them. Time only goes on, so the position after a loss closes
// it; a wheel may have turned on and back while its packets were lost, so
// no position tells how far it got, and the loss is told as one that may
// have taken more. Before the first trace the count the wheel's traces fall
// due from is the one it stood at when the run started, which a wheel that
// turned back stands behind: its position tells nothing of a loss there. A
// trace every tick or pulse, in a packet of its own with its position; the
// CU's last position comes at the stop in a packet of its own.
TEST_F(EthernetReplayedRun, PositionsAfterALossTellNoMoreThanTheyShow)
{
    const auto Data = [](uint16_t wPacket, TAcqMode Mode, uint32_t dwTrace)
    {
        const TBytes Position = Mode == AM_TIME ? TimePosition(dwTrace) : WheelPosition(dwTrace);
        return TFiled{DataFrame(wPacket, Join({Trace(dwTrace, 2), Position}))};
    };
    const auto At = [](uint16_t wPacket, TAcqMode Mode, int32_t lPosition)
    {
        const uint32_t dwPosition = static_cast<uint32_t>(lPosition);
        return TFiled{DataFrame(wPacket, Mode == AM_TIME ? TimePosition(dwPosition)
                                                         : WheelPosition(dwPosition))};
    };
    const struct
    {
        const char* pszName;
        TAcqMode Mode;
        std::vector<TFiled> Frames;
        const char* pszTold;
    } Cases[] = {
        {"by time, the packet before the last position lost",
         AM_TIME,
         {Reply(1, RUN_START), Data(2, AM_TIME, 4), Data(3, AM_TIME, 5), At(5, AM_TIME, 7),
          Reply(6, RUN_START + 1)},
         "lost 2"},
        {"by wheel, the packet before the last position lost",
         AM_WHEEL,
         {Reply(1, RUN_START), Data(2, AM_WHEEL, 4), Data(3, AM_WHEEL, 5), At(5, AM_WHEEL, 7),
          Reply(6, RUN_START + 1)},
         "lost 2, may have lost after the last"},
        {"by wheel, turned back after a trace's packet was lost",
         AM_WHEEL,
         {Reply(1, RUN_START), Data(2, AM_WHEEL, 4), Data(3, AM_WHEEL, 5), At(5, AM_WHEEL, 3),
          Reply(6, RUN_START + 1)},
         "lost 0, may have lost after the last"},
        {"by wheel, turned back past a position after the loss",
         AM_WHEEL,
         {Reply(1, RUN_START), Data(2, AM_WHEEL, 4), Data(3, AM_WHEEL, 5), At(5, AM_WHEEL, 6),
          At(6, AM_WHEEL, 3), Reply(7, RUN_START + 1)},
         "lost 1, may have lost after the last"},
        {"by wheel, turned back before the first trace, a packet lost there",
         AM_WHEEL,
         {Reply(1, RUN_START), At(2, AM_WHEEL, -3), Data(4, AM_WHEEL, 0), Data(5, AM_WHEEL, 1),
          At(6, AM_WHEEL, 1), Reply(7, RUN_START + 1)},
         "lost 0, may have lost before the first"},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(Case.pszTold, ToldOf(Run(Case.Mode, 1), 1, Case.Frames)) << Case.pszName;
}

// A frame of the next packet commits everything received before it;
// every frame of that packet before its last adds its whole payload.
TEST_F(EthernetReceiver, PadCountCountsOnlyOnTheLastFrame)
{
    struct TCase
    {
        const char* pszName;
        TCuFrame Frame;
        size_t szWords;
    };
    TCuFrame OddPad = DataFrame(1, Words({1, 2, 3}));
    OddPad.Payload.push_back(0xEE);
    OddPad.szFiller = 0;
    OddPad.cPad = 1;
    TCuFrame FirstOfTwo = DataFrame(1, CountingWords(0, 20), 1, false);
    FirstOfTwo.cPad = 30;
    TCuFrame WholePayloadPad = DataFrame(1, Words({}));
    const TCase Cases[] = {
        {"padded to 60", DataFrame(1, Words({1, 2})), 2},
        {"odd length with one pad byte: (len - 25) / 2", OddPad, 3},
        {"a pad count on an earlier frame is ignored", FirstOfTwo, 20},
        {"all padding", WholePayloadPad, 0},
    };
    for (const TCase& Case : Cases)
    {
        SetUp();
        File(Case.Frame);
        if (!Case.Frame.cLast)
            File(DataFrame(1, TBytes(), 2));
        File(AnswerFrame(2, 1));
        EXPECT_EQ(Case.szWords, Committed().size()) << Case.pszName;
        EXPECT_EQ(0, SequenceError()) << Case.pszName;
    }
}

// Each frame arrives where the receiver expects packet 2 and holds
// packet 1's uncommitted data: had it been taken, the data would show, the
// rings would fill or the numbering would move.
TEST_F(EthernetReceiver, UntrustedFramesChangeNothing)
{
    struct TCase
    {
        const char* pszName;
        TBytes Bytes;
    };
    auto Answer = [](auto Change)
    {
        TCuFrame Frame = AnswerFrame(2, 9);
        Change(Frame);
        return Frame.Bytes();
    };
    auto Cut = [](TBytes Bytes, size_t szLength)
    {
        // The trailer stays at the end of what is left.
        TBytes Short(Bytes.begin(), Bytes.begin() + static_cast<long>(szLength - 4));
        Short.insert(Short.end(), Bytes.end() - 4, Bytes.end());
        return Short;
    };
    TCuFrame OverPadded = DataFrame(2, Words({5, 6}));
    OverPadded.szFiller = 0;
    OverPadded.cPad = 5;
    const TCase Cases[] = {
        {"another destination", Answer([](TCuFrame& F) { F.pDestination = OTHER; })},
        {"broadcast", Answer([](TCuFrame& F) { F.pDestination = BROADCAST; })},
        {"another EtherType", Answer([](TCuFrame& F) { F.wType = 0x0800; })},
        {"answer of 47 bytes", Cut(AnswerFrame(2, 9).Bytes(), 47)},
        {"error report of 27 bytes", Cut(ErrorFrame(2, 9, 3).Bytes(), 27)},
        {"frame of 23 bytes", Cut(DataFrame(2, Words({5})).Bytes(), 23)},
        {"frame of 6 bytes", TBytes(UNIT, UNIT + 6)},
        {"nothing at all", TBytes()},
        {"last data frame padded beyond its payload", OverPadded.Bytes()},
    };
    for (const TCase& Case : Cases)
    {
        SetUp();
        File(DataFrame(1, Words({1, 2})));
        File(Case.Bytes);
        EXPECT_TRUE(Committed().empty()) << Case.pszName;
        EXPECT_TRUE(AnswerCounters().empty()) << Case.pszName;
        EXPECT_EQ(1, g_Ethernet.read_err()) << Case.pszName;
        EXPECT_EQ(0, SequenceError()) << Case.pszName;

        File(AnswerFrame(2, 10));
        EXPECT_EQ((std::vector<uint16_t>{1, 2}), Committed()) << Case.pszName;
        EXPECT_EQ(0, SequenceError()) << Case.pszName << ": the numbering moved";
    }
}

TEST_F(EthernetReceiver, AnswersAndErrorReportsAreFiledWhole)
{
    TBytes Payload = CountingWords(0x0102, 12);
    TCuFrame Answer = AnswerFrame(1, 0xBEEF, Payload);
    Answer.cCode = 61;
    File(Answer);
    File(ErrorFrame(2, 0xCAFE, 4));
    ASSERT_EQ(0, g_Ethernet.read_answ());
    EXPECT_EQ(61, g_Ethernet.GetAnswer().m_wCode);
    EXPECT_EQ(0xBEEF, g_Ethernet.GetAnswer().m_wCounter);
    EXPECT_EQ(Payload,
              TBytes(g_Ethernet.GetAnswer().m_Payload, g_Ethernet.GetAnswer().m_Payload + 24));
    ASSERT_EQ(0, g_Ethernet.read_err());
    const unsigned short* pWords = g_Ethernet.GetErrorReport().m_Words;
    EXPECT_EQ((std::vector<unsigned short>{0, 0xCAFE, 0x1234, 4}),
              std::vector<unsigned short>(pWords, pWords + 4));
    EXPECT_EQ(1, g_Ethernet.read_answ());
    EXPECT_EQ(1, g_Ethernet.read_err());
}

// A full ring keeps its 99 unread entries and drops newer ones, counting
// them, until a reader takes one.
TEST_F(EthernetReceiver, FullAnswerAndErrorRingsKeepTheOldest)
{
    struct TCase
    {
        const char* pszName;
        TCuFrame (*pMake)(uint16_t wPacket, uint16_t wCounter);
        int (VD_Ethernet::*pRead)();
        uint16_t (*pCounter)();
        int iOverflowType;
    };
    const TCase Cases[] = {
        {"answers", [](uint16_t p, uint16_t c) { return AnswerFrame(p, c); },
         &VD_Ethernet::read_answ, [] { return g_Ethernet.GetAnswer().m_wCounter; }, 3},
        {"error reports", [](uint16_t p, uint16_t c) { return ErrorFrame(p, c, 1); },
         &VD_Ethernet::read_err, [] { return g_Ethernet.GetErrorReport().m_Words[1]; }, 4},
    };
    for (const TCase& Case : Cases)
    {
        SetUp();
        for (uint16_t w = 1; w <= 101; ++w)
            File(Case.pMake(w, w));
        EXPECT_EQ(2, g_Ethernet.check_error(Case.iOverflowType)) << Case.pszName;
        ASSERT_EQ(0, (g_Ethernet.*Case.pRead)()) << Case.pszName;
        EXPECT_EQ(1, Case.pCounter()) << Case.pszName;
        File(Case.pMake(102, 102));
        std::vector<uint16_t> Read;
        while ((g_Ethernet.*Case.pRead)() == 0)
            Read.push_back(Case.pCounter());
        std::vector<uint16_t> Expected = Range(2, 98);
        Expected.push_back(102);
        EXPECT_EQ(Expected, Read) << Case.pszName;
        EXPECT_EQ(2, g_Ethernet.check_error(Case.iOverflowType)) << Case.pszName;
        g_Ethernet.init_buffers();
        EXPECT_EQ(0, g_Ethernet.check_error(Case.iOverflowType)) << Case.pszName;
    }
}

// Data packets of one big frame each, up to the ring's 256000 words.
class EthernetDataRing : public EthernetReceiver
{
protected:
    static constexpr size_t FRAME_WORDS = 32000;

    // Files packet by packet, each committed by the next; the words are
    // numbered from wFirst on.
    void FileData(uint16_t& wPacket, size_t szWords, uint16_t wFirst = 0)
    {
        for (size_t szDone = 0; szDone < szWords;)
        {
            const size_t szThis = std::min(FRAME_WORDS, szWords - szDone);
            File(DataFrame(wPacket, CountingWords(static_cast<uint16_t>(wFirst + szDone), szThis),
                           static_cast<uint16_t>(1 + szDone / FRAME_WORDS),
                           szDone + szThis == szWords));
            szDone += szThis;
        }
        ++wPacket;
    }

    // Moves every position of the empty ring to the word.
    void EmptyAt(uint16_t& wPacket, unsigned uPosition)
    {
        for (unsigned uAt = 0; uAt < uPosition;)
        {
            const unsigned uThis = std::min<unsigned>(FRAME_WORDS, uPosition - uAt);
            FileData(wPacket, uThis);
            File(AnswerFrame(wPacket++, 0));
            ConsumeCommittedLosses();
            uAt += uThis;
        }
        AnswerCounters();
    }
};

TEST_F(EthernetDataRing, PacketThatDoesNotFitIsDroppedWhole)
{
    uint16_t wPacket = 1;
    // 255999 words fit: one place always stays free.
    FileData(wPacket, 200000);
    FileData(wPacket, 55999, 7);
    FileData(wPacket, 2 * FRAME_WORDS, 1);
    File(AnswerFrame(wPacket++, 0));
    std::vector<uint16_t> Words = Committed();
    ASSERT_EQ(255999u, Words.size());
    EXPECT_EQ(7, Words[200000]) << "the packets that fitted are whole";
    EXPECT_EQ(1, g_Ethernet.check_error(2)) << "counted once, not per frame";
    EXPECT_EQ(0, SequenceError());

    EXPECT_TRUE(ConsumeCommittedLosses().empty());
    FileData(wPacket, 3, 11);
    File(AnswerFrame(wPacket++, 0));
    EXPECT_EQ((std::vector<uint16_t>{11, 12, 13}), Committed()) << "the next packet is taken";
    EXPECT_EQ(std::vector<unsigned>{0}, ConsumeCommittedLosses()) << "the loss lies ahead of it";
    EXPECT_EQ(100, g_Ethernet.check_error(5));
    EXPECT_EQ(0, g_Ethernet.check_error(2));
}

TEST_F(EthernetDataRing, CommittedDataWrapsPastTheRingsEnd)
{
    uint16_t wPacket = 1;
    EmptyAt(wPacket, ETH_DATA_RING_WORDS - 2);
    FileData(wPacket, 5, 100);
    File(AnswerFrame(wPacket++, 0));
    unsigned uBegin = 0, uEnd = 0;
    ASSERT_TRUE(g_Ethernet.data_come(uBegin, uEnd));
    EXPECT_EQ(ETH_DATA_RING_WORDS - 2, uBegin);
    EXPECT_EQ(3u, uEnd);
    EXPECT_EQ(Range(100, 5), Committed());
}

// Three packets of one element of three words each, a packet number jump
// (a loss) before the second and the third: marks at words 3 and 6. The
// reader takes each mark once, with the span that holds it, at its offset
// from that span's start; a mark at or beyond the span's end waits for the
// next span, and one the element walk passes is gone. The same with the
// data across the ring's end.
TEST_F(EthernetDataRing, LossMarksGoWithTheSpanThatHoldsThem)
{
    const int WALK = -1;
    struct TStep
    {
        // Words consumed, or WALK: one element walked.
        int iWords;
        std::vector<unsigned> Losses;
    };
    const struct
    {
        const char* pszName;
        std::vector<TStep> Steps;
    } Cases[] = {
        {"all at once", {{9, {3, 6}}}},
        {"a mark at the span's end waits", {{3, {}}, {2, {0}}, {4, {1}}}},
        {"between the marks", {{4, {3}}, {5, {2}}}},
        {"the walk drops a mark it passes", {{WALK, {}}, {WALK, {}}, {3, {0}}}},
    };
    for (const unsigned uStart : {10u, ETH_DATA_RING_WORDS - 4})
        for (const auto& Case : Cases)
        {
            SCOPED_TRACE(std::string(Case.pszName) + " from " + std::to_string(uStart));
            SetUp();
            uint16_t wPacket = 1;
            EmptyAt(wPacket, uStart);
            // Each packet after a jump of wJump packet numbers.
            const auto FilePackets = [&](std::initializer_list<uint16_t> Jumps)
            {
                for (const uint16_t wJump : Jumps)
                {
                    wPacket = static_cast<uint16_t>(wPacket + wJump);
                    File(DataFrame(wPacket, Words({4, 0x4D00, 9})));
                }
                File(AnswerFrame(++wPacket, 0));
            };
            FilePackets({0, 2, 2});
            for (const TStep& Step : Case.Steps)
            {
                if (Step.iWords == WALK)
                {
                    EXPECT_TRUE(g_Ethernet.next_element());
                    continue;
                }
                EXPECT_EQ(Step.Losses, ConsumeLosses(static_cast<unsigned>(Step.iWords)));
            }
            EXPECT_TRUE(Committed().empty());
            // None of their marks stayed behind to hold up a later one.
            FilePackets({2});
            EXPECT_EQ(std::vector<unsigned>{0}, ConsumeCommittedLosses()) << "a later loss";
        }
}

// Elements: a byte length n, then n bytes; 1 + n / 2 words in all.
TEST_F(EthernetDataRing, ElementsAreWalkedAsFarAsTheyAreCommitted)
{
    struct TCase
    {
        const char* pszName;
        unsigned uStart;
        std::vector<uint16_t> Committed;
        int iElement;
        bool bNext;
        size_t szLeft;
    };
    const unsigned END = ETH_DATA_RING_WORDS;
    const int WRAPPING = static_cast<int>(END - 2);
    const TCase Cases[] = {
        {"whole element", 10, {4, 0x6600, 7}, 10, true, 0},
        {"two elements", 10, {2, 0x5D00, 2, 0x4D00}, 10, true, 2},
        {"element runs past the committed data", 10, {6, 0x6600, 7}, -3, false, 0},
        {"element ends before committed data that wraps",
         END - 4,
         {2, 0x5D00, 1, 2, 3, 4},
         static_cast<int>(END - 4),
         true,
         4},
        {"element wraps and is whole", END - 2, {6, 0x6600, 7, 8}, WRAPPING, true, 0},
        {"element wraps past the committed data", END - 2, {8, 0x6600, 7, 8}, -2, false, 0},
        {"element would wrap, the data ends before", END - 3, {8, 0x6600}, -2, false, 0},
        {"length 0", 10, {0, 1}, -4, false, 2},
        {"length 1", 10, {1, 1}, -4, false, 2},
        {"odd length", 10, {5, 1, 2, 3}, -4, false, 4},
        {"negative length", 10, {0xFFFE, 1}, -4, false, 2},
    };
    for (const TCase& Case : Cases)
    {
        SetUp();
        uint16_t wPacket = 1;
        EmptyAt(wPacket, Case.uStart);
        TBytes Payload;
        for (const uint16_t wValue : Case.Committed)
            PutWord(Payload, wValue);
        File(DataFrame(wPacket++, Payload));
        File(AnswerFrame(wPacket++, 0));
        EXPECT_EQ(Case.iElement, g_Ethernet.get_element()) << Case.pszName;
        EXPECT_EQ(Case.bNext, g_Ethernet.next_element()) << Case.pszName;
        EXPECT_EQ(Case.szLeft, Committed().size()) << Case.pszName;
    }
    SetUp();
    EXPECT_EQ(-1, g_Ethernet.get_element()) << "empty ring";
    EXPECT_FALSE(g_Ethernet.next_element()) << "empty ring";
}

TEST(EthernetBytes, SwapsConvertBothWays)
{
    EXPECT_EQ(0x3412, inv_short(0x1234));
    EXPECT_EQ(0x1234, inv_short(inv_short(0x1234)));
    EXPECT_EQ(0x78563412u, inv_long(0x12345678u));
    EXPECT_EQ(0x12345678u, inv_long(inv_long(0x12345678u)));
}

// A transport object never opened keeps the counter where construction set
// it: the first command will carry 2. The program's own object counts on
// through every test of the process that opened it, so the test makes one
// of its own.
TEST(EthernetClosed, SendsNothingAndKeepsTheCounter)
{
    const auto pEthernet = std::make_unique<VD_Ethernet>();
    const unsigned short wCounter = pEthernet->GetCounter();
    EXPECT_EQ(1, wCounter);
    EXPECT_EQ(-3, pEthernet->vd_inject(61, 0));
    EXPECT_EQ(-3, pEthernet->cmd_inject_nw(61, 0));
    EXPECT_EQ(-103, pEthernet->cmd_inject(61, 0));
    EXPECT_EQ(-103, pEthernet->syscal_inject(38, 0, 1.5, 0));
    EXPECT_EQ(wCounter, pEthernet->GetCounter());
}

TEST(EthernetDiagnostics, UnknownReadOutTypesComeBack)
{
    EXPECT_EQ(7, g_Ethernet.check_error(7));
    EXPECT_EQ(-1, g_Ethernet.check_error(-1));
}

TEST_F(EthernetReceiver, PrintFrameDumpsTheLastFrame)
{
    TCuFrame Frame = DataFrame(1, Words({0xABCD}));
    Frame.wFrame = 1;
    File(Frame);
    testing::internal::CaptureStdout();
    print_frame();
    const std::string Dump = testing::internal::GetCapturedStdout();
    EXPECT_EQ(0u, Dump.find("Jacked a packet with length of [60]\nrefuse 34; lf=1; fn=1\n"
                            " 2  0  0  0  0  1  2  0  0  0  0  2 55 55  0  1 \n"
                            " 2  0  0  0 AB CD "))
        << Dump;
}

} // namespace
