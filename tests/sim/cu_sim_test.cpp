// The CU simulator checked on the cable itself: the test speaks to it with
// raw frames on the unit's end, built and read here from the frame tables,
// independently of both the simulator and the unit's transport.

#include "support/cu_simulator_test.h"

#include "support/link_mtu.h"
#include "support/lossy_cable.h"
#include "support/packet_socket.h"

#include "sim/scene/scene_model.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include <signal.h>

namespace
{

const TFrameBytes UNIT = {0x02, 0, 0, 0, 0, 0x01};
const TFrameBytes CU = {0x02, 0, 0, 0, 0, 0x02};
const TFrameBytes BROADCAST = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
const uint16_t ETH_P_EVERYTHING = 0x0003;

uint16_t Word(const TFrameBytes& Bytes, size_t szAt)
{
    return static_cast<uint16_t>(Bytes[szAt] << 8 | Bytes[szAt + 1]);
}

void PutWord(TFrameBytes& Bytes, uint16_t wValue)
{
    Bytes.push_back(static_cast<uint8_t>(wValue >> 8));
    Bytes.push_back(static_cast<uint8_t>(wValue));
}

std::string HexOf(const TFrameBytes& Bytes)
{
    static const char DIGITS[] = "0123456789abcdef";
    std::string Hex;
    for (const uint8_t cByte : Bytes)
        Hex += {DIGITS[cByte >> 4], DIGITS[cByte & 15]};
    return Hex;
}

// A command as the unit sends it: 104 bytes, big-endian fields, zeros,
// pad count 0, last-frame flag 1, frame number 1.
TFrameBytes Command(uint16_t wCounter, uint16_t wCode, const TFrameBytes& To = CU,
                    std::array<uint32_t, 5> P = {})
{
    TFrameBytes Frame = To;
    Frame.insert(Frame.end(), UNIT.begin(), UNIT.end());
    PutWord(Frame, 0x5555);
    PutWord(Frame, wCounter);
    PutWord(Frame, wCode);
    PutWord(Frame, 0);
    for (const uint32_t uParameter : P)
    {
        PutWord(Frame, static_cast<uint16_t>(uParameter >> 16));
        PutWord(Frame, static_cast<uint16_t>(uParameter));
    }
    Frame.resize(100, 0);
    Frame.insert(Frame.end(), {0, 1, 0, 1});
    return Frame;
}

// A frame from the CU, read by the table: header, payload, trailer at the
// very end.
struct TCuFrame
{
    size_t szLength = 0;
    TFrameBytes Destination;
    TFrameBytes Source;
    uint16_t wType = 0;
    uint16_t wPacket = 0;
    uint8_t cKind = 0;
    uint8_t cCode = 0;
    uint16_t wCounter = 0;
    // Everything between the header and the trailer.
    TFrameBytes Body;
    uint8_t cPad = 0;
    uint8_t cLast = 0;
    uint16_t wFrame = 0;

    // The body without its padding.
    TFrameBytes Content() const
    {
        return TFrameBytes(Body.begin(), Body.end() - (cPad <= Body.size() ? cPad : 0));
    }
};

TCuFrame ReadCuFrame(const TFrameBytes& Bytes)
{
    TCuFrame Frame;
    Frame.szLength = Bytes.size();
    if (Bytes.size() < 24)
        return Frame;
    Frame.Destination.assign(Bytes.begin(), Bytes.begin() + 6);
    Frame.Source.assign(Bytes.begin() + 6, Bytes.begin() + 12);
    Frame.wType = Word(Bytes, 12);
    Frame.wPacket = Word(Bytes, 14);
    Frame.cKind = Bytes[16];
    Frame.cCode = Bytes[17];
    Frame.wCounter = Word(Bytes, 18);
    Frame.Body.assign(Bytes.begin() + 20, Bytes.end() - 4);
    Frame.cPad = Bytes[Bytes.size() - 4];
    Frame.cLast = Bytes[Bytes.size() - 3];
    Frame.wFrame = Word(Bytes, Bytes.size() - 2);
    return Frame;
}

TFrameBytes Counting(size_t szWords)
{
    TFrameBytes Bytes;
    for (size_t i = 0; i < szWords; ++i)
        PutWord(Bytes, static_cast<uint16_t>(i));
    return Bytes;
}

// One measurement element: its type, flag and payload.
struct TElement
{
    uint8_t cType = 0;
    uint8_t cFlag = 0;
    TFrameBytes Payload;
};

// The elements of the data packets among the frames, in order: a
// big-endian length of what follows, type, flag, payload.
std::vector<TElement> DataElements(const std::vector<TCuFrame>& Frames)
{
    TFrameBytes Bytes;
    for (const TCuFrame& Frame : Frames)
    {
        if (Frame.cKind != 2)
            continue;
        const TFrameBytes Content = Frame.Content();
        Bytes.insert(Bytes.end(), Content.begin(), Content.end());
    }
    std::vector<TElement> Elements;
    for (size_t szAt = 0; szAt + 4 <= Bytes.size();)
    {
        const size_t n = Word(Bytes, szAt);
        TElement Element;
        Element.cType = Bytes[szAt + 2];
        Element.cFlag = Bytes[szAt + 3];
        Element.Payload.assign(Bytes.begin() + szAt + 4,
                               Bytes.begin() + std::min(szAt + 2 + n, Bytes.size()));
        Elements.push_back(Element);
        szAt += 2 + n;
    }
    return Elements;
}

size_t ElementCount(const std::vector<TCuFrame>& Frames, char cType)
{
    const std::vector<TElement> Elements = DataElements(Frames);
    return static_cast<size_t>(std::count_if(Elements.begin(), Elements.end(),
                                             [cType](const TElement& Element)
                                             { return Element.cType == cType; }));
}

// Microseconds of the system clock, as the simulator's journal stamps.
unsigned long long SystemMicroseconds()
{
    using namespace std::chrono;
    return static_cast<unsigned long long>(
        duration_cast<microseconds>(system_clock::now().time_since_epoch()).count());
}

uint32_t Long(const TFrameBytes& Bytes, size_t szAt)
{
    return static_cast<uint32_t>(Word(Bytes, szAt)) << 16 | Word(Bytes, szAt + 2);
}

class CuSimulatorTest : public TCuSimulatorTest
{
protected:
    void SetUp() override
    {
        TCuSimulatorTest::SetUp();
        if (!HasFatalFailure())
            m_pCable.reset(new TPacketSocket("eth0", ETH_P_EVERYTHING));
    }

    void Send(const TFrameBytes& Frame) { ASSERT_TRUE(m_pCable->Send(Frame)); }
    unsigned Dropped() const { return m_pCable->Dropped(); }

    // The frames the simulator sends: the first szAtLeast however long a
    // loaded machine takes, then every other one it sent so far, up to a
    // marker frame it is told to send last. A command the test sent after
    // the first szAtLeast frames must have been journaled before (see
    // AwaitJournal).
    std::vector<TFrameBytes> ArrivingBytes(size_t szAtLeast = 1)
    {
        std::vector<TFrameBytes> Frames;
        TFrameBytes Bytes;
        while (Frames.size() < szAtLeast && m_pCable->Receive(Bytes))
            Frames.push_back(Bytes);
        const TFrameBytes Marker = NextMarker();
        Sim().Request("send raw " + HexOf(Marker));
        while (m_pCable->Receive(Bytes) && Bytes != Marker)
            Frames.push_back(Bytes);
        return Frames;
    }

    // The simulator has taken the commands the test sent, and sent what it
    // answers at once: the journal holds szEntries commands.
    void AwaitJournal(size_t szEntries)
    {
        EXPECT_TRUE(Eventually([&] { return Sim().Journal().size() >= szEntries; }))
            << szEntries << " commands journaled";
    }

    std::vector<TCuFrame> Arriving(size_t szAtLeast = 1)
    {
        std::vector<TCuFrame> Frames;
        for (const TFrameBytes& Bytes : ArrivingBytes(szAtLeast))
            Frames.push_back(ReadCuFrame(Bytes));
        return Frames;
    }

    // Every frame that arrives until those seen so far satisfy the test,
    // however busy the cable.
    std::vector<TCuFrame>
    ArrivingUntil(const std::function<bool(const std::vector<TCuFrame>&)>& Enough)
    {
        std::vector<TCuFrame> Frames;
        TFrameBytes Bytes;
        while (!Enough(Frames) && m_pCable->Receive(Bytes))
            Frames.push_back(ReadCuFrame(Bytes));
        return Frames;
    }

    // Commands, each answered before the next goes.
    void Configure(uint16_t& wCounter, const std::vector<std::array<uint32_t, 3>>& Commands)
    {
        for (const auto& Step : Commands)
        {
            TFrameBytes Frame = Command(++wCounter, static_cast<uint16_t>(Step[0]), CU,
                                        {Step[1], Step[2], Step[2], 0, 0});
            Send(Frame);
            EXPECT_EQ(wCounter, OnlyFrame().wCounter) << Step[0];
        }
    }

    TCuFrame OnlyFrame()
    {
        const std::vector<TCuFrame> Frames = Arriving();
        EXPECT_EQ(1u, Frames.size());
        return Frames.empty() ? TCuFrame() : Frames[0];
    }

private:
    // A frame of a type of its own, numbered, that nothing else sends.
    TFrameBytes NextMarker()
    {
        TFrameBytes Marker = BROADCAST;
        Marker.insert(Marker.end(), CU.begin(), CU.end());
        PutWord(Marker, MARKER_TYPE);
        PutWord(Marker, ++m_wMarkers);
        Marker.resize(60, 0);
        return Marker;
    }

    static const uint16_t MARKER_TYPE = 0x88B5;
    uint16_t m_wMarkers = 0;
    std::unique_ptr<TPacketSocket> m_pCable;
};

TEST_F(CuSimulatorTest, AnswerEchoesTheCounterAndIsPaddedToTheMinimumFrame)
{
    Send(Command(0x1234, 61, CU, {1, 2, 3, 4, 0xFFFFFFFF}));
    const TCuFrame Answer = OnlyFrame();
    EXPECT_EQ(60u, Answer.szLength);
    EXPECT_EQ(UNIT, Answer.Destination);
    EXPECT_EQ(CU, Answer.Source);
    EXPECT_EQ(0x5555, Answer.wType);
    EXPECT_EQ(1, Answer.wPacket) << "the first packet";
    EXPECT_EQ(1, Answer.cKind);
    EXPECT_EQ(61, Answer.cCode);
    EXPECT_EQ(0x1234, Answer.wCounter);
    EXPECT_EQ(TFrameBytes(24, 0), Answer.Content());
    EXPECT_EQ(12, Answer.cPad);
    EXPECT_EQ(TFrameBytes(36, 0), Answer.Body) << "payload, then zero padding";
    EXPECT_EQ(1, Answer.cLast);
    EXPECT_EQ(1, Answer.wFrame);

    const std::vector<TCuJournalEntry> Journal = Sim().Journal();
    ASSERT_EQ(1u, Journal.size());
    EXPECT_EQ(0x1234, Journal[0].wCounter);
    EXPECT_EQ(61, Journal[0].wCode);
    EXPECT_EQ(0, Journal[0].wSub);
    EXPECT_EQ((std::vector<unsigned>{1, 2, 3, 4, 0xFFFFFFFF}),
              std::vector<unsigned>(Journal[0].P, Journal[0].P + 5));
    EXPECT_EQ("02:00:00:00:00:02", Journal[0].Destination);
    EXPECT_EQ("02:00:00:00:00:01", Journal[0].Source);
    EXPECT_TRUE(Journal[0].bWellFormed);
}

TEST_F(CuSimulatorTest, SearchIsAnsweredWithItsCodeAsFirstWord)
{
    Send(Command(2, 0xFFFF, BROADCAST));
    const TCuFrame Answer = OnlyFrame();
    EXPECT_EQ(UNIT, Answer.Destination);
    EXPECT_EQ(0xFFFF, Word(Answer.Content(), 0));
    EXPECT_EQ(0xFF, Answer.cCode);
    ASSERT_EQ(1u, Sim().Journal().size());
    EXPECT_EQ("ff:ff:ff:ff:ff:ff", Sim().Journal()[0].Destination);
}

TEST_F(CuSimulatorTest, PacketsAreNumberedAcrossAllKinds)
{
    Send(Command(7, 77));
    Sim().Request("send error 9 5");
    Sim().Request("send data 0102");
    Send(Command(8, 93));
    const std::vector<TCuFrame> Frames = Arriving(4);
    ASSERT_EQ(4u, Frames.size());
    const uint8_t Kinds[] = {1, 3, 2, 1};
    for (size_t i = 0; i < Frames.size(); ++i)
    {
        EXPECT_EQ(i + 1, Frames[i].wPacket) << i;
        EXPECT_EQ(Kinds[i], Frames[i].cKind) << i;
        EXPECT_EQ(60u, Frames[i].szLength) << i;
    }
    EXPECT_EQ(9, Frames[1].wCounter);
    EXPECT_EQ((TFrameBytes{0, 0, 0, 5}), Frames[1].Content()) << "word, then the error code";
    EXPECT_EQ(32, Frames[1].cPad);
    EXPECT_EQ((TFrameBytes{1, 2}), Frames[2].Content());
    EXPECT_EQ(34, Frames[2].cPad);
}

// Frames other than a packet's last are full and unpadded (their pad count
// means nothing); the last is padded to 60 bytes.
TEST_F(CuSimulatorTest, DataIsSplitAtTheLargestFrame)
{
    struct TCase
    {
        unsigned uMaxFrame;
        size_t szWords;
        std::vector<size_t> Lengths;
        std::vector<uint8_t> Pads;
    };
    const TCase Cases[] = {
        {1514, 1000, {1514, 534}, {0, 0}},
        {100, 40, {100, 60}, {0, 32}},
        {61, 20, {60, 60}, {0, 32}},
        {1514, 0, {60}, {36}},
    };
    uint16_t wPacket = 1;
    for (const TCase& Case : Cases)
    {
        Sim().Request("max-frame " + std::to_string(Case.uMaxFrame));
        Sim().Request("send data fill=" + std::to_string(Case.szWords));
        const std::vector<TCuFrame> Frames = Arriving(Case.Lengths.size());
        ASSERT_EQ(Case.Lengths.size(), Frames.size()) << Case.uMaxFrame;
        TFrameBytes Data;
        for (size_t i = 0; i < Frames.size(); ++i)
        {
            EXPECT_EQ(Case.Lengths[i], Frames[i].szLength) << Case.uMaxFrame << " " << i;
            EXPECT_EQ(Case.Pads[i], Frames[i].cPad) << Case.uMaxFrame << " " << i;
            EXPECT_EQ(i + 1, Frames[i].wFrame);
            EXPECT_EQ(i + 1 == Frames.size() ? 1 : 0, Frames[i].cLast);
            EXPECT_EQ(wPacket, Frames[i].wPacket);
            EXPECT_EQ(2, Frames[i].cKind);
            const TFrameBytes Content = Frames[i].Content();
            Data.insert(Data.end(), Content.begin(), Content.end());
        }
        EXPECT_EQ(Counting(Case.szWords), Data) << Case.uMaxFrame;
        ++wPacket;
    }
}

TEST_F(CuSimulatorTest, FaultsBreakTheNextPacketTheyFit)
{
    struct TSent
    {
        uint16_t wPacket;
        uint16_t wFrame;
        uint8_t cLast;
    };
    struct TCase
    {
        const char* pszFault;
        std::vector<TSent> Frames;
        const char* pszFirst = "send data fill=1";
    };
    // Each case sends a one-frame packet, then a two-frame packet.
    const TCase Cases[] = {
        {"jump-packet 5", {{6, 1, 1}, {7, 1, 0}, {7, 2, 1}}},
        {"jump-packet 5", {{6, 1, 1}, {7, 1, 0}, {7, 2, 1}}, "send answer 0"},
        {"jump-data 5", {{6, 1, 1}, {7, 1, 0}, {7, 2, 1}}},
        {"jump-data 5", {{1, 1, 1}, {7, 1, 0}, {7, 2, 1}}, "send answer 0"},
        {"jump-frame", {{1, 1, 1}, {2, 1, 0}, {2, 3, 1}}},
        {"drop-last-frame", {{1, 1, 1}, {2, 1, 0}}},
        {"extra-frame", {{1, 1, 1}, {1, 2, 1}, {2, 1, 0}, {2, 2, 1}}},
    };
    for (const TCase& Case : Cases)
    {
        Sim().Request("packet-number 1");
        Sim().Request(std::string("fault ") + Case.pszFault);
        Sim().Request(Case.pszFirst);
        Sim().Request("send data fill=1000");
        const std::vector<TCuFrame> Frames = Arriving(Case.Frames.size());
        ASSERT_EQ(Case.Frames.size(), Frames.size()) << Case.pszFault;
        for (size_t i = 0; i < Frames.size(); ++i)
        {
            EXPECT_EQ(Case.Frames[i].wPacket, Frames[i].wPacket) << Case.pszFault << " " << i;
            EXPECT_EQ(Case.Frames[i].wFrame, Frames[i].wFrame) << Case.pszFault << " " << i;
            EXPECT_EQ(Case.Frames[i].cLast, Frames[i].cLast) << Case.pszFault << " " << i;
        }
    }
}

TEST_F(CuSimulatorTest, PacketNumbersWrap)
{
    EXPECT_EQ("65535", Sim().Request("packet-number 65535"));
    Send(Command(3, 77));
    Send(Command(4, 77));
    const std::vector<TCuFrame> Frames = Arriving(2);
    ASSERT_EQ(2u, Frames.size());
    EXPECT_EQ(65535, Frames[0].wPacket);
    EXPECT_EQ(0, Frames[1].wPacket);
    EXPECT_EQ("1", Sim().Request("packet-number"));
}

TEST_F(CuSimulatorTest, ScriptedAnswers)
{
    struct TReply
    {
        uint8_t cKind;
        uint16_t wCounter;
        TFrameBytes Content;
    };
    struct TCase
    {
        const char* pszScript;
        std::vector<TReply> Replies;
    };
    const TFrameBytes Zeros(24, 0);
    TFrameBytes Scripted = {0x01, 0x23};
    Scripted.resize(24, 0);
    const TCase Cases[] = {
        {"next 61 silent", {}},
        {"next 61 lost", {}},
        {"next * silent", {}},
        {"next 61 error 7", {{3, 100, {0, 61, 0, 7}}, {1, 100, Zeros}}},
        {"next 61 error-only 7", {{3, 100, {0, 61, 0, 7}}}},
        {"next 61 stale 2", {{1, 99, Zeros}, {1, 99, Zeros}, {1, 100, Zeros}}},
        {"payload 61 0123", {{1, 100, Scripted}}},
        {"next 62 silent", {{1, 100, Scripted}}},
    };
    for (const TCase& Case : Cases)
    {
        Sim().Request(Case.pszScript);
        Send(Command(100, 61));
        AwaitJournal(static_cast<size_t>(&Case - Cases) + 1);
        const std::vector<TCuFrame> Frames = Arriving(Case.Replies.size());
        ASSERT_EQ(Case.Replies.size(), Frames.size()) << Case.pszScript;
        for (size_t i = 0; i < Frames.size(); ++i)
        {
            EXPECT_EQ(Case.Replies[i].cKind, Frames[i].cKind) << Case.pszScript << " " << i;
            EXPECT_EQ(Case.Replies[i].wCounter, Frames[i].wCounter) << Case.pszScript << " " << i;
            EXPECT_EQ(Case.Replies[i].Content, Frames[i].Content()) << Case.pszScript << " " << i;
            EXPECT_EQ(61, Frames[i].cCode) << Case.pszScript << " " << i;
        }
    }
    EXPECT_EQ(8u, Sim().Journal().size()) << "a silenced command is still journaled";

    // Actions that no command took are forgotten when asked.
    Sim().Request("next 61 silent");
    Sim().Request("next 61 lost");
    Sim().Request("next * silent");
    EXPECT_EQ("2", Sim().Request("forget 61"));
    EXPECT_EQ("1", Sim().Request("forget *"));
    Send(Command(101, 61));
    EXPECT_EQ(101, OnlyFrame().wCounter) << "answered as usual";
}

TEST_F(CuSimulatorTest, DelayedAndSpacedStaleAnswersKeepTheirTimes)
{
    using namespace std::chrono;
    Sim().Request("next 61 delay 400");
    Sim().Request("next 62 stale 2 300");
    TPacketSocket Cable("eth0", 0x5555);
    TFrameBytes Bytes;
    const auto Sent = steady_clock::now();
    Send(Command(10, 61));
    ASSERT_TRUE(Cable.Receive(Bytes));
    EXPECT_GE(steady_clock::now() - Sent, milliseconds(400));
    EXPECT_EQ(10, ReadCuFrame(Bytes).wCounter);

    const auto Again = steady_clock::now();
    Send(Command(11, 62));
    std::vector<uint16_t> Counters;
    while (Counters.size() < 3 && Cable.Receive(Bytes))
        Counters.push_back(ReadCuFrame(Bytes).wCounter);
    EXPECT_GE(steady_clock::now() - Again, milliseconds(600));
    EXPECT_EQ((std::vector<uint16_t>{10, 10, 11}), Counters);
}

TEST_F(CuSimulatorTest, MalformedCommandsAreJournaledButNotAnswered)
{
    TFrameBytes Short = Command(5, 61);
    Short.pop_back();
    TFrameBytes NonZero = Command(6, 61);
    NonZero[60] = 1;
    TFrameBytes BadTrailer = Command(7, 61);
    BadTrailer[101] = 0;
    // The simulator takes them in turn: once it journaled the last, it has
    // passed over the one for another address.
    Send(Command(8, 61, {0x02, 0, 0, 0, 0, 0x09}));
    for (const TFrameBytes& Frame : {Short, NonZero, BadTrailer})
        Send(Frame);
    AwaitJournal(3);
    EXPECT_TRUE(Arriving(0).empty());
    const std::vector<TCuJournalEntry> Journal = Sim().Journal();
    ASSERT_EQ(3u, Journal.size()) << "a command for another address is not the CU's";
    for (const TCuJournalEntry& Entry : Journal)
        EXPECT_FALSE(Entry.bWellFormed) << Entry.wCounter;
    Sim().Request("clear-journal");
    EXPECT_TRUE(Sim().Journal().empty());
}

TEST_F(CuSimulatorTest, TakingTheJournalReadsAndForgetsItInOneStep)
{
    Send(Command(5, 61));
    Send(Command(6, 61));
    ASSERT_TRUE(Eventually([this] { return Sim().Journal().size() == 2; }));
    const std::vector<TCuJournalEntry> Taken = Sim().TakeJournal();
    ASSERT_EQ(2u, Taken.size());
    EXPECT_EQ(6, Taken.back().wCounter);
    EXPECT_TRUE(Sim().Journal().empty());
}

// The journal tells when each command reached the CU, by the system
// clock, as the capture stamped it.
TEST_F(CuSimulatorTest, TheJournalStampsWhenEachCommandArrived)
{
    using namespace std::chrono;
    const unsigned long long ullBefore = SystemMicroseconds();
    Send(Command(5, 61));
    AwaitJournal(1);
    std::this_thread::sleep_for(milliseconds(200));
    Send(Command(6, 61));
    AwaitJournal(2);
    const unsigned long long ullAfter = SystemMicroseconds();
    const std::vector<TCuJournalEntry> Journal = Sim().Journal();
    ASSERT_EQ(2u, Journal.size());
    EXPECT_LE(ullBefore, Journal[0].ullArrived);
    EXPECT_GE(Journal[1].ullArrived, Journal[0].ullArrived + 200000);
    EXPECT_GE(ullAfter, Journal[1].ullArrived);
}

// The journal tells when each command's answer left the CU, by the system
// clock: a late one once it went, none where no answer went. A held answer
// is stamped when its release sends it, and one whose command the journal
// forgot meanwhile stamps no other command.
TEST_F(CuSimulatorTest, TheJournalStampsWhenEachAnswerLeft)
{
    const struct
    {
        const char* pszScript;
        // The frames the CU sends; whether the command's own answer is
        // among them, at least so many microseconds after the command came.
        size_t szFrames;
        bool bAnswered;
        unsigned long long ullLeast;
    } Cases[] = {
        {nullptr, 1, true, 0},
        {"next 61 delay 300", 1, true, 300000},
        {"next 61 stale 2 150", 3, true, 300000},
        {"next 61 error 7", 2, true, 0},
        {"next 61 error-only 7", 1, false, 0},
        {"next 61 silent", 0, false, 0},
        {"next 61 lost", 0, false, 0},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszScript ? Case.pszScript : "answered at once");
        Sim().Request("clear-journal");
        if (Case.pszScript)
            Sim().Request(Case.pszScript);
        Send(Command(100, 61));
        AwaitJournal(1);
        EXPECT_EQ(Case.szFrames, Arriving(Case.szFrames).size());
        const std::vector<TCuJournalEntry> Journal = Sim().Journal();
        const unsigned long long ullRead = SystemMicroseconds();
        ASSERT_EQ(1u, Journal.size());
        if (!Case.bAnswered)
        {
            EXPECT_EQ(0u, Journal[0].ullAnswered);
            continue;
        }
        EXPECT_LE(Journal[0].ullArrived + Case.ullLeast, Journal[0].ullAnswered);
        EXPECT_GE(ullRead, Journal[0].ullAnswered);
    }

    Sim().Request("clear-journal");
    Sim().Request("next 61 hold");
    Sim().Request("next 61 hold");
    Send(Command(101, 61));
    AwaitJournal(1);
    EXPECT_EQ(0u, Sim().Journal()[0].ullAnswered) << "held";
    const unsigned long long ullReleased = SystemMicroseconds();
    EXPECT_EQ("1", Sim().Request("release 61"));
    EXPECT_EQ(101, OnlyFrame().wCounter);
    EXPECT_LE(ullReleased, Sim().Journal()[0].ullAnswered);

    Send(Command(102, 61));
    AwaitJournal(2);
    Sim().Request("clear-journal");
    Sim().Request("next 61 silent");
    Send(Command(103, 61));
    AwaitJournal(1);
    EXPECT_EQ("1", Sim().Request("release 61"));
    EXPECT_EQ(102, OnlyFrame().wCounter);
    const std::vector<TCuJournalEntry> Journal = Sim().Journal();
    ASSERT_EQ(1u, Journal.size());
    EXPECT_EQ(103, Journal[0].wCounter);
    EXPECT_EQ(0u, Journal[0].ullAnswered) << "the forgotten command's answer stamped another";
}

TEST_F(CuSimulatorTest, MutedCuJournalsWithoutAnswering)
{
    Sim().Request("mute on");
    Send(Command(5, 61));
    AwaitJournal(1);
    EXPECT_TRUE(Arriving(0).empty());
    Sim().Request("mute off");
    Send(Command(6, 61));
    EXPECT_EQ(6, OnlyFrame().wCounter);
    EXPECT_EQ(2u, Sim().Journal().size());
}

TEST_F(CuSimulatorTest, ReplacedCuAnswersFromItsNewAddress)
{
    const TFrameBytes NewCU = {0x02, 0, 0, 0, 0, 0x09};
    Sim().Request("address 02:00:00:00:00:09");
    // The simulator takes the commands in turn: no answer to the first
    // comes ahead of the second's.
    Send(Command(5, 61));
    Send(Command(6, 0xFFFF, BROADCAST));
    const TCuFrame Answer = OnlyFrame();
    EXPECT_EQ(6, Answer.wCounter) << "not for the new CU";
    EXPECT_EQ(NewCU, Answer.Source);
    Send(Command(7, 61, NewCU));
    EXPECT_EQ(NewCU, OnlyFrame().Source);
}

// Forged frames take the number of the CU's next packet without moving it.
TEST_F(CuSimulatorTest, ForgeriesLeaveTheNumberingAlone)
{
    struct TCase
    {
        const char* pszSend;
        size_t szLength;
        TFrameBytes Source;
        TFrameBytes Destination;
        uint16_t wType;
        uint8_t cPad;
    };
    const TFrameBytes Foreign = {0x02, 0, 0, 0, 0, 0x07};
    const TCase Cases[] = {
        {"send answer 1 from=02:00:00:00:00:07", 60, Foreign, UNIT, 0x5555, 12},
        {"send answer 1 to=ff:ff:ff:ff:ff:ff", 60, CU, BROADCAST, 0x5555, 12},
        {"send answer 1 type=0x8888", 60, CU, UNIT, 0x8888, 12},
        {"send data 0102 pad=200", 60, CU, UNIT, 0x5555, 200},
        {"send answer 1 nopad", 48, CU, UNIT, 0x5555, 0},
        {"send answer 1 nopad trim=4", 44, CU, UNIT, 0x5555, 0},
        {"send error 1 2 nopad trim=2", 26, CU, UNIT, 0x5555, 0},
        {"send answer 1 nopad trim=28", 20, CU, UNIT, 0x5555, 0},
    };
    for (const TCase& Case : Cases)
    {
        Sim().Request(Case.pszSend);
        const std::vector<TCuFrame> Frames = Arriving();
        ASSERT_EQ(1u, Frames.size()) << Case.pszSend;
        EXPECT_EQ(Case.szLength, Frames[0].szLength) << Case.pszSend;
        if (Case.szLength < 24)
            continue;
        EXPECT_EQ(Case.Source, Frames[0].Source) << Case.pszSend;
        EXPECT_EQ(Case.Destination, Frames[0].Destination) << Case.pszSend;
        EXPECT_EQ(Case.wType, Frames[0].wType) << Case.pszSend;
        EXPECT_EQ(Case.cPad, Frames[0].cPad) << Case.pszSend;
        EXPECT_EQ(1, Frames[0].wPacket) << Case.pszSend;
    }
    Sim().Request("send answer 1 count=2");
    const std::vector<TCuFrame> Frames = Arriving(2);
    ASSERT_EQ(2u, Frames.size());
    EXPECT_EQ(1, Frames[0].wPacket);
    EXPECT_EQ(2, Frames[1].wPacket);
}

TEST_F(CuSimulatorTest, RawFramesGoOutAsGiven)
{
    const std::string Hex = "02000000000102000000000255550001";
    Sim().Request("send raw " + Hex);
    const std::vector<TFrameBytes> Frames = ArrivingBytes();
    ASSERT_EQ(1u, Frames.size());
    EXPECT_EQ((TFrameBytes{2, 0, 0, 0, 0, 1, 2, 0, 0, 0, 0, 2, 0x55, 0x55, 0, 1}), Frames[0]);
}

class CuSimulatorQuittingOnPowerOff : public CuSimulatorTest
{
protected:
    std::vector<std::string> SimulatorOptions() const override { return {"--quit-on-power-off"}; }

    // Ended, not yet waited for: the fixture's end takes its status.
    bool Ended()
    {
        siginfo_t Info = {};
        return waitid(P_PID, static_cast<id_t>(Sim().Pid()), &Info, WEXITED | WNOHANG | WNOWAIT) ==
                   0 &&
               Info.si_pid == Sim().Pid();
    }
};

// Started so, the simulator ends with status 0 once it has answered the
// unit's power-off, as the CU switches the instrument off; the other
// functions of 96 leave it running.
TEST_F(CuSimulatorQuittingOnPowerOff, EndsOnceItHasAnsweredThePowerOff)
{
    Send(Command(1, 96, CU, {500, 0, 77}));
    EXPECT_EQ(1, OnlyFrame().wCounter);
    EXPECT_EQ("0", Sim().Request("get power-off"));
    EXPECT_FALSE(Ended());
    Send(Command(2, 96, CU, {510}));
    // No marker behind the answer: the simulator may be gone by then.
    const std::vector<TCuFrame> Answer =
        ArrivingUntil([](const std::vector<TCuFrame>& Frames) { return !Frames.empty(); });
    ASSERT_FALSE(Answer.empty());
    EXPECT_EQ(2, Answer[0].wCounter);
    EXPECT_TRUE(Eventually([this] { return Ended(); }));
}

// While it streams, as it does when the unit gave up a stop it never heard
// ("next 13 silent"), the power-off ends it all the same once its answer
// has gone, at once or late: the stream's next tick is no answer due.
class CuSimulatorPoweredOffWhileItStreams : public CuSimulatorQuittingOnPowerOff,
                                            public testing::WithParamInterface<const char*>
{
};

TEST_P(CuSimulatorPoweredOffWhileItStreams, Ends)
{
    uint16_t wCounter = 0;
    Configure(wCounter, {{1, 4, 0}, {6, 50, 0}, {22, 0, 0}});
    Sim().Request("next 13 silent");
    Send(Command(++wCounter, 12));
    Send(Command(++wCounter, 13));
    ArrivingUntil([](const std::vector<TCuFrame>& Seen) { return ElementCount(Seen, 'f') >= 3; });
    ASSERT_EQ("1", Sim().Request("get streaming"));
    if (*GetParam())
        Sim().Request(GetParam());
    Send(Command(++wCounter, 96, CU, {510}));
    const std::vector<TCuFrame> Frames = ArrivingUntil(
        [&](const std::vector<TCuFrame>& Seen)
        { return !Seen.empty() && Seen.back().cKind == 1 && Seen.back().wCounter == wCounter; });
    ASSERT_FALSE(Frames.empty()) << "no answer to the power-off";
    EXPECT_TRUE(Eventually([this] { return Ended(); })) << "still running";
}

INSTANTIATE_TEST_SUITE_P(Answered, CuSimulatorPoweredOffWhileItStreams,
                         testing::Values("", "next 96 delay 300"),
                         [](const testing::TestParamInfo<const char*>& Info)
                         { return *Info.param ? "Late" : "AtOnce"; });

// Each command in turn, then the value it set.
TEST_F(CuSimulatorTest, CommandsSetTheirState)
{
    struct TCase
    {
        uint16_t wCode;
        std::array<uint32_t, 5> P;
        const char* pszName;
        const char* pszValue;
    };
    const TCase Cases[] = {
        {96, {20, 1, 1}, "em", "1"},
        {96, {500, 0, 77}, "backlight", "77"},
        {96, {30, 1}, "backlight", "77"},
        {96, {510}, "power-off", "1"},
        {20, {3}, "beeper", "3"},
        {20, {0}, "beeps", "2"},
        {79, {1}, "kill-switch", "1"},
        {5, {87}, "trigger", "87"},
        {6, {1}, "interval", "1"},
        {7, {0, 1}, "missed-traces", "1"},
        {8, {0xFFFFFFFF}, "direction", "-1"},
        {9, {1}, "wheel-input", "1"},
        {22, {1}, "wheel-mode", "1"},
        {40, {1}, "auto-stack", "1"},
        {2, {16}, "stacks", "16"},
        {1, {512}, "samples", "512"},
        {4, {4}, "frequency-step", "4"},
        {3, {1234, 1234}, "window", "1234"},
        // The double's bytes lowest first: 0.1f is 0x3FB99999A0000000.
        {38, {0x000000A0, 0x9999B93F}, "calibration", "0.10000000149011612"},
    };
    uint16_t wCounter = 10;
    for (const TCase& Case : Cases)
    {
        Send(Command(++wCounter, Case.wCode, CU, Case.P));
        EXPECT_EQ(wCounter, OnlyFrame().wCounter) << Case.pszName;
        EXPECT_EQ(Case.pszValue, Sim().Request(std::string("get ") + Case.pszName));
    }
    EXPECT_EQ("1", Sim().Request("get em")) << "other functions of 96 leave it";
}

TEST_F(CuSimulatorTest, AnswersCarryWhatWasSet)
{
    struct TCase
    {
        const char* pszSet;
        uint16_t wCode;
        TFrameBytes Content;
    };
    const TCase Cases[] = {
        {"set id 1 2 3 0xA0B0C0D0 5", 61, {0, 0, 0,    1,    0,    0,    0, 2, 0, 0,
                                           0, 3, 0xA0, 0xB0, 0xC0, 0xD0, 0, 0, 0, 5}},
        {"set calibration 0.1", 71, {0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F}},
        {"set calibration -2", 71, {0, 0, 0, 0, 0, 0, 0, 0xC0}},
        {"set em-sensor 1", 65, {1}},
        {"set em-values -1 2 -32768 32767", 92, {0xFF, 0xFF, 0, 2, 0x80, 0, 0x7F, 0xFF}},
        {"set battery 402", 77, {0x01, 0x92}},
        {"set wheel -2", 58, {0xFF, 0xFF, 0xFF, 0xFE}},
        {"set wheel 0x12345678", 58, {0x12, 0x34, 0x56, 0x78}},
    };
    for (const TCase& Case : Cases)
    {
        Sim().Request(Case.pszSet);
        Send(Command(20, Case.wCode));
        TFrameBytes Expected = Case.Content;
        Expected.resize(24, 0);
        EXPECT_EQ(Expected, OnlyFrame().Content()) << Case.pszSet;
    }
    EXPECT_EQ("1 2 3 2695938256 5", Sim().Request("get id"));
    EXPECT_EQ("-1 2 -32768 32767", Sim().Request("get em-values"));
}

// The wheel's counter starts again at 0 when its input is set up (9), as a
// wheel calibration's set-up does; the set-up's other commands leave it.
TEST_F(CuSimulatorTest, SettingTheWheelsInputUpStartsItsCountAfresh)
{
    const struct
    {
        std::array<uint32_t, 3> Command;
        const char* pszWheel;
    } Cases[] = {
        {{5, 87, 0}, "2080"}, {{6, 1, 0}, "2080"}, {{8, 1, 0}, "2080"},
        {{22, 1, 0}, "2080"}, {{9, 1, 0}, "0"},
    };
    uint16_t wCounter = 0;
    for (const auto& Case : Cases)
    {
        Sim().Request("set wheel 2080");
        Configure(wCounter, {Case.Command});
        EXPECT_EQ(Case.pszWheel, Sim().Request("get wheel")) << "command " << Case.Command[0];
    }
}

// Bits 0 and 1: held; bits 2 and 3: pressed since the last read.
TEST_F(CuSimulatorTest, ButtonPressesLatchUntilRead)
{
    struct TCase
    {
        const char* pszAction;
        uint8_t cWord;
    };
    const TCase Cases[] = {
        {"button 1 down", 0x05},     {"", 0x01},
        {"button 2 click", 0x09},    {"button 1 up", 0x00},
        {"button 2 down", 0x0A},     {"", 0x02},
        {"button both down", 0x0F},  {"button both up", 0x00},
        {"button both click", 0x0C},
    };
    uint16_t wCounter = 0;
    for (const TCase& Case : Cases)
    {
        if (*Case.pszAction)
            Sim().Request(Case.pszAction);
        Send(Command(++wCounter, 93));
        TFrameBytes Expected = {0, Case.cWord};
        Expected.resize(24, 0);
        EXPECT_EQ(Expected, OnlyFrame().Content()) << Case.pszAction << " " << wCounter;
    }
}

// A stream in time mode: after the start's answer, each trace (numbered in
// ticks of 1/1024 s, an interval apart) with its EM values and its time in
// a packet of its own, the buttons once, the battery every second. The
// stop's answer comes after the last data, and then nothing.
TEST_F(CuSimulatorTest, TimeModeStream)
{
    uint16_t wCounter = 0;
    Sim().Request("set em-values 1 -2 3 -4");
    Sim().Request("set battery 402");
    Configure(wCounter,
              {{1, 8, 0}, {4, 16, 0}, {3, 50000, 50000}, {6, 100, 0}, {22, 0, 0}, {96, 20, 1}});
    Send(Command(++wCounter, 12));
    // Eight traces and, a second apart, two battery values.
    std::vector<TCuFrame> Frames =
        ArrivingUntil([](const std::vector<TCuFrame>& Seen)
                      { return ElementCount(Seen, 'f') >= 8 && ElementCount(Seen, 'M') >= 2; });
    ASSERT_FALSE(Frames.empty());
    EXPECT_EQ(1, Frames[0].cKind);
    EXPECT_EQ(wCounter, Frames[0].wCounter) << "the start is answered first";
    EXPECT_EQ("1", Sim().Request("get streaming"));
    Send(Command(++wCounter, 13));
    const std::vector<TCuFrame> Stop = Arriving(2);
    ASSERT_GE(Stop.size(), 2u);
    EXPECT_EQ(1, Stop.back().cKind);
    EXPECT_EQ(wCounter, Stop.back().wCounter);
    EXPECT_EQ(2, Stop[Stop.size() - 2].cKind) << "the last data goes ahead of the answer";
    EXPECT_EQ("0", Sim().Request("get streaming"));
    Frames.insert(Frames.end(), Stop.begin(), Stop.end());

    const std::vector<TElement> Elements = DataElements(Frames);
    std::vector<uint32_t> Numbers;
    size_t szBatteries = 0, szButtons = 0;
    for (size_t i = 0; i < Elements.size(); ++i)
    {
        EXPECT_EQ(0, Elements[i].cFlag);
        if (Elements[i].cType == 'M')
        {
            ++szBatteries;
            EXPECT_EQ((TFrameBytes{0x01, 0x92}), Elements[i].Payload);
        }
        szButtons += Elements[i].cType == ']';
        if (Elements[i].cType != 'f')
            continue;
        ASSERT_EQ(4u + 2 * 8, Elements[i].Payload.size());
        Numbers.push_back(Long(Elements[i].Payload, 0));
        ASSERT_LT(i + 2, Elements.size());
        EXPECT_EQ('\\', Elements[i + 1].cType);
        EXPECT_EQ((TFrameBytes{0, 1, 0xFF, 0xFE, 0, 3, 0xFF, 0xFC}), Elements[i + 1].Payload);
        EXPECT_EQ(';', Elements[i + 2].cType);
        EXPECT_EQ(Numbers.back(), Long(Elements[i + 2].Payload, 0));
    }
    ASSERT_GE(Numbers.size(), 8u);
    for (size_t i = 0; i < Numbers.size(); ++i)
        EXPECT_EQ(100 * i, Numbers[i]);
    EXPECT_EQ(std::to_string(Numbers.size()), Sim().Request("get traces"));
    EXPECT_GE(szBatteries, 2u);
    EXPECT_EQ(1u, szButtons);
}

// In wheel mode a trace comes every interval of pulses counted in the
// measuring direction, with the wheel's own count as its position; while
// the wheel stands the CU still sends its position every half second.
TEST_F(CuSimulatorTest, WheelModeStream)
{
    uint16_t wCounter = 0;
    Configure(wCounter, {{1, 4, 0}, {6, 10, 0}, {22, 1, 0}, {8, 0xFFFFFFFF, 0}});
    Send(Command(++wCounter, 12));
    Sim().Request("wheel-speed -200");
    std::vector<TCuFrame> Frames = ArrivingUntil([](const std::vector<TCuFrame>& Seen)
                                                 { return ElementCount(Seen, 'f') >= 5; });
    Sim().Request("wheel-speed 0");
    const std::string Wheel = Sim().Request("get wheel");
    const std::vector<TCuFrame> Standing =
        ArrivingUntil([](const std::vector<TCuFrame>& Seen) { return Seen.size() >= 3; });
    Frames.insert(Frames.end(), Standing.begin(), Standing.end());
    std::vector<uint32_t> Numbers;
    const std::vector<TElement> Elements = DataElements(Frames);
    for (size_t i = 0; i < Elements.size(); ++i)
    {
        if (Elements[i].cType != 'f')
            continue;
        Numbers.push_back(Long(Elements[i].Payload, 0));
        ASSERT_LT(i + 1, Elements.size());
        EXPECT_EQ(':', Elements[i + 1].cType) << "no EM values";
        EXPECT_EQ(-int32_t(Numbers.back()), int32_t(Long(Elements[i + 1].Payload, 0)));
    }
    ASSERT_GE(Numbers.size(), 5u);
    for (size_t i = 0; i < Numbers.size(); ++i)
        EXPECT_EQ(10 * i, Numbers[i]);
    EXPECT_GE(std::stol(Wheel), -10 * long(Numbers.size()) - 9);
    EXPECT_LE(std::stol(Wheel), -10 * long(Numbers.size()) + 10);
    EXPECT_EQ(Wheel, Sim().Request("get wheel")) << "standing";

    ASSERT_GE(Standing.size(), 3u);
    for (const TCuFrame& Frame : Standing)
        EXPECT_EQ(2, Frame.cKind);
    const std::vector<TElement> Kept = DataElements(Standing);
    const auto Position = std::find_if(
        Kept.rbegin(), Kept.rend(), [](const TElement& Element) { return Element.cType == ':'; });
    ASSERT_NE(Kept.rend(), Position);
    EXPECT_EQ(std::stol(Wheel), int32_t(Long(Position->Payload, 0)));

    // Muted, the CU sends nothing of the traces its stream goes on taking;
    // what it sent before is gone first.
    Sim().Request("mute on");
    Arriving(0);
    const std::string Taken = Sim().Request("get traces");
    Sim().Request("wheel-speed -200");
    EXPECT_TRUE(Eventually([&] { return Sim().Request("get traces") != Taken; }));
    EXPECT_TRUE(Arriving(0).empty()) << "a muted CU sends nothing";
}

// A single trace comes as data ahead of its answer. A held command is
// carried out and answered only when released, or once the stream has sent
// the traces it was held for; a held stop lets the stream run on.
TEST_F(CuSimulatorTest, SingleTracesAndHeldCommands)
{
    uint16_t wCounter = 0;
    Configure(wCounter, {{1, 6, 0}});
    for (uint32_t uTrace = 0; uTrace < 2; ++uTrace)
    {
        if (uTrace == 1)
        {
            Sim().Request("next 14 hold");
            Send(Command(++wCounter, 14, CU, {1}));
            AwaitJournal(wCounter);
            EXPECT_TRUE(Arriving(0).empty()) << "held";
            EXPECT_EQ("1", Sim().Request("release 14"));
        }
        else
            Send(Command(++wCounter, 14, CU, {1}));
        const std::vector<TCuFrame> Frames = Arriving(2);
        ASSERT_EQ(2u, Frames.size());
        EXPECT_EQ(2, Frames[0].cKind);
        EXPECT_EQ(1, Frames[1].cKind);
        EXPECT_EQ(wCounter, Frames[1].wCounter);
        const std::vector<TElement> Elements = DataElements(Frames);
        ASSERT_EQ(1u, Elements.size());
        EXPECT_EQ('f', Elements[0].cType);
        EXPECT_EQ(4u + 2 * 6, Elements[0].Payload.size());
        EXPECT_EQ(uTrace, Long(Elements[0].Payload, 0));
    }
    EXPECT_EQ("0", Sim().Request("release 14"));
    EXPECT_EQ("2", Sim().Request("get single-traces"));

    Configure(wCounter, {{6, 50, 0}, {22, 0, 0}});
    Sim().Request("next 13 hold");
    Send(Command(++wCounter, 12));
    Send(Command(++wCounter, 13));
    const std::vector<TCuFrame> Running =
        ArrivingUntil([](const std::vector<TCuFrame>& Seen) { return Seen.size() >= 3; });
    ASSERT_GE(Running.size(), 3u);
    for (size_t i = 1; i < Running.size(); ++i)
        EXPECT_EQ(2, Running[i].cKind) << "no answer to the held stop";
    EXPECT_EQ("1", Sim().Request("release 13"));
    const std::vector<TCuFrame> Stopped = Arriving();
    ASSERT_FALSE(Stopped.empty());
    EXPECT_EQ(1, Stopped.back().cKind);
    EXPECT_EQ(wCounter, Stopped.back().wCounter);

    // Held for a count of traces, the stop lets the stream send them and
    // then ends it, answered with no release.
    Sim().Request("next 13 hold 20");
    Send(Command(++wCounter, 12));
    Send(Command(++wCounter, 13));
    const std::vector<TCuFrame> Counted = ArrivingUntil(
        [&](const std::vector<TCuFrame>& Seen)
        { return !Seen.empty() && Seen.back().cKind == 1 && Seen.back().wCounter == wCounter; });
    ASSERT_FALSE(Counted.empty());
    EXPECT_EQ(wCounter, Counted.back().wCounter) << "the stop answered";
    EXPECT_LE(20ul, std::stoul(Sim().Request("get traces")));
    EXPECT_EQ("0", Sim().Request("get streaming"));
    EXPECT_EQ("0", Sim().Request("release 13"));
}

// What the CU refuses or does not answer leaves its state as it was; a
// late answer comes from a command it carried out.
TEST_F(CuSimulatorTest, OnlyAnsweredCommandsAreCarriedOut)
{
    Sim().Request("button 1 click");
    // Each script is given twice: for the backlight and for the buttons.
    const char* const Refusals[] = {"next * error 3", "next * error-only 3", "next * silent",
                                    "mute on"};
    uint16_t wCounter = 0;
    for (const char* pszScript : Refusals)
    {
        Sim().Request(pszScript);
        Sim().Request(pszScript);
        Send(Command(++wCounter, 96, CU, {500, 0, 9}));
        Send(Command(++wCounter, 93));
        AwaitJournal(wCounter);
        Arriving(0);
        EXPECT_EQ("0", Sim().Request("get backlight")) << pszScript;
        EXPECT_EQ("4", Sim().Request("get buttons")) << pszScript;
    }
    Sim().Request("mute off");
    Sim().Request("next 96 delay 100");
    Sim().Request("next 93 stale 1");
    Send(Command(++wCounter, 96, CU, {500, 0, 9}));
    Send(Command(++wCounter, 93));
    const std::vector<TCuFrame> Frames = Arriving(3);
    EXPECT_EQ(3u, Frames.size());
    EXPECT_EQ("9", Sim().Request("get backlight"));
    EXPECT_EQ("0", Sim().Request("get buttons"));

    // An answer lost on the cable: the command was carried out all the same,
    // and the answer took its packet number.
    const unsigned long ulNumber = std::stoul(Sim().Request("packet-number"));
    Sim().Request("next 96 lost");
    Send(Command(++wCounter, 96, CU, {500, 0, 12}));
    // Once carried out, an answer the simulator sent would be on the cable.
    ASSERT_TRUE(Eventually([&] { return Sim().Request("get backlight") == "12"; }));
    EXPECT_TRUE(Arriving(0).empty());
    EXPECT_EQ(std::to_string(ulNumber + 1), Sim().Request("packet-number"));

    // A scripted payload replaces the command set's answer, not its work.
    Sim().Request("button 2 click");
    Sim().Request("payload 93 00ff");
    Send(Command(++wCounter, 93));
    EXPECT_EQ(0xFF, OnlyFrame().Content()[1]);
    EXPECT_EQ("0", Sim().Request("get buttons"));
}

// The trace elements of the frames: each trace's number and its samples.
std::vector<std::pair<uint32_t, std::vector<int16_t>>> Traces(const std::vector<TCuFrame>& Frames)
{
    std::vector<std::pair<uint32_t, std::vector<int16_t>>> Result;
    for (const TElement& Element : DataElements(Frames))
    {
        if (Element.cType != 'f')
            continue;
        std::vector<int16_t> Samples;
        for (size_t szAt = 4; szAt + 1 < Element.Payload.size(); szAt += 2)
            Samples.push_back(static_cast<int16_t>(Word(Element.Payload, szAt)));
        Result.emplace_back(Long(Element.Payload, 0), Samples);
    }
    return Result;
}

// A turn told its length stands where it ends, in either direction, however
// late the stop comes: the stream holds the traces of that length and no
// more.
TEST_F(CuSimulatorTest, AWheelTurnOfAKnownLengthStandsAtItsEnd)
{
    const struct
    {
        const char* pszSpeed;
        uint32_t uDirection;
        const char* pszEnd;
    } Cases[] = {{"3000", 1, "95"}, {"-3000", 0xFFFFFFFF, "-95"}};
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszSpeed);
        Sim().Request("set wheel 0");
        uint16_t wCounter = 0;
        Configure(wCounter, {{1, 4, 0}, {6, 10, 0}, {22, 1, 0}, {8, Case.uDirection, 0}});
        Send(Command(++wCounter, 12));
        Sim().Request(std::string("wheel-speed ") + Case.pszSpeed + " 95");
        std::vector<TCuFrame> Frames = ArrivingUntil([](const std::vector<TCuFrame>& Seen)
                                                     { return ElementCount(Seen, 'f') >= 10; });
        EXPECT_TRUE(Eventually([&] { return Sim().Request("get wheel-speed") == "0"; }));
        EXPECT_EQ(Case.pszEnd, Sim().Request("get wheel"));
        Send(Command(++wCounter, 13));
        const std::vector<TCuFrame> Stop = ArrivingUntil(
            [&](const std::vector<TCuFrame>& Seen) {
                return !Seen.empty() && Seen.back().cKind == 1 && Seen.back().wCounter == wCounter;
            });
        Frames.insert(Frames.end(), Stop.begin(), Stop.end());
        std::vector<uint32_t> Numbers;
        for (const auto& Trace : Traces(Frames))
            Numbers.push_back(Trace.first);
        EXPECT_EQ((std::vector<uint32_t>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90}), Numbers);
    }
}

// On a 3D grid the antenna walks the chosen line, set down at its start
// when the stream starts, whatever the wheel counted before: each wheel
// trace is the scene's at the distance walked since, along Y or along X
// from the grid's origin. Without a line it is the profile's again, at the
// wheel's whole count. Noise and echoes depend on the place and on the way
// the antenna faces, so a trace matches only where it was taken.
TEST_F(CuSimulatorTest, WheelTracesFollowTheWalkedGridLine)
{
    const char* const SceneLines[] = {
        "set calibration 4e-6",
        "radar air 16000 0.5",
        "radar ground 0.25",
        "radar velocity 150",
        "radar noise 0.003 5",
        "radar wavelet 256",
        "radar separation 0.17",
        "radar pulses-per-metre 1000",
        "radar object-at 0.45 0.5 0.3",
        "radar object-at 0.6 0.35 0.5 -0.4",
        "radar origin 0.3 0.2",
    };
    for (const char* pszLine : SceneLines)
        Sim().Request(pszLine);
    scene::TScene Scene;
    Scene.m_Timing.m_uSamples = 128;
    Scene.m_Timing.m_uFreqSteps = 32;
    Scene.m_Timing.m_dSysCal = 4e-6;
    // The window starts 10 samples ahead of the air wave.
    Scene.m_Timing.m_dGroundSample = 10;
    Scene.m_Timing.m_dSeparation = 0.17;
    Scene.m_dVelocity = 150;
    Scene.m_dWaveletPeriod = 256.0 / 32;
    Scene.m_dAirAmplitude = 0.5;
    Scene.m_dGroundAmplitude = 0.25;
    Scene.m_dNoise = 0.003;
    Scene.m_uNoiseSeed = 5;
    Scene.m_Objects.resize(2);
    Scene.m_Objects[0] = {0.45, 0.5, 0.3, 0.5};
    Scene.m_Objects[1] = {0.6, 0.35, 0.5, -0.4};
    uint16_t wCounter = 0;
    Configure(wCounter,
              {{1, 128, 0}, {4, 32, 0}, {3, 65535 - 16000 + 320, 0}, {6, 50, 0}, {22, 1, 0}});

    const int64_t START = 3000;
    const double PULSES_PER_METRE = 1000;
    const struct
    {
        const char* pszLine;
        // The place of a trace numbered by its wheel count.
        std::function<scene::TSurfacePlace(int64_t)> Place;
    } Cases[] = {
        {"radar line y 0.15",
         [&](int64_t llCount) {
             return scene::TSurfacePlace{0.45, 0.2 + (llCount - START) / PULSES_PER_METRE, true};
         }},
        {"radar line x 0.15",
         [&](int64_t llCount) {
             return scene::TSurfacePlace{0.3 + (llCount - START) / PULSES_PER_METRE, 0.35, false};
         }},
        {"radar line none",
         [&](int64_t llCount) {
             return scene::TSurfacePlace{llCount / PULSES_PER_METRE, 0, false};
         }},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszLine);
        Sim().Request(Case.pszLine);
        Sim().Request("set wheel " + std::to_string(START));
        Send(Command(++wCounter, 12));
        Sim().Request("wheel-speed 2000");
        std::vector<TCuFrame> Frames = ArrivingUntil([](const std::vector<TCuFrame>& Seen)
                                                     { return ElementCount(Seen, 'f') >= 8; });
        Sim().Request("wheel-speed 0");
        Send(Command(++wCounter, 13));
        const std::vector<TCuFrame> Stop = Arriving(2);
        Frames.insert(Frames.end(), Stop.begin(), Stop.end());
        const auto Seen = Traces(Frames);
        ASSERT_GE(Seen.size(), 8u);
        EXPECT_EQ(uint32_t(START), Seen.front().first) << "the first trace where the wheel stood";
        for (const auto& Trace : Seen)
            EXPECT_EQ(Scene.RawTraceAt(Case.Place(Trace.first)), Trace.second) << Trace.first;
    }
}

// A loss takes data frames off the cable by its pattern, counting from the
// line that set it; "lose off" ends it. Each case sends a one-frame data
// packet, then three of three frames.
TEST_F(CuSimulatorTest, LossesTakeTheDataFramesTheirPatternFits)
{
    struct TCase
    {
        std::vector<const char*> Lines;
        // Packet and frame number of each frame that arrives.
        std::vector<std::pair<uint16_t, uint16_t>> Frames;
        const char* pszLost;
    };
    const TCase Cases[] = {
        {{"lose data-frame every 4"},
         {{1, 1}, {2, 1}, {2, 2}, {3, 1}, {3, 2}, {3, 3}, {4, 2}, {4, 3}},
         "2"},
        {{"lose frame 2 every 2"},
         {{1, 1}, {2, 1}, {2, 2}, {2, 3}, {3, 1}, {3, 3}, {4, 1}, {4, 2}, {4, 3}},
         "1"},
        {{"lose frame last once"},
         {{1, 1}, {2, 1}, {2, 2}, {3, 1}, {3, 2}, {3, 3}, {4, 1}, {4, 2}, {4, 3}},
         "1"},
        {{"lose frame 1 every 3"},
         {{1, 1}, {2, 1}, {2, 2}, {2, 3}, {3, 1}, {3, 2}, {3, 3}, {4, 2}, {4, 3}},
         "1"},
        {{"lose splice 1 once"}, {{1, 1}, {2, 1}, {3, 2}, {3, 3}, {4, 1}, {4, 2}, {4, 3}}, "3"},
        {{"lose splice 2 every 2"}, {{1, 1}, {2, 1}, {2, 2}, {2, 3}, {3, 1}, {3, 2}, {4, 3}}, "3"},
        {{"lose packet every 2"}, {{1, 1}, {3, 1}, {3, 2}, {3, 3}}, "6"},
        {{"lose packet once"},
         {{2, 1}, {2, 2}, {2, 3}, {3, 1}, {3, 2}, {3, 3}, {4, 1}, {4, 2}, {4, 3}},
         "1"},
        {{"lose packet every 1", "lose off"},
         {{1, 1}, {2, 1}, {2, 2}, {2, 3}, {3, 1}, {3, 2}, {3, 3}, {4, 1}, {4, 2}, {4, 3}},
         "0"},
    };
    for (const TCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Lines.front());
        Sim().Request("packet-number 1");
        for (const char* pszLine : Case.Lines)
            Sim().Request(pszLine);
        Sim().Request("send data fill=1");
        Sim().Request("send data fill=2000 count=3");
        std::vector<std::pair<uint16_t, uint16_t>> Arrived;
        for (const TCuFrame& Frame : Arriving(Case.Frames.size()))
            Arrived.emplace_back(Frame.wPacket, Frame.wFrame);
        EXPECT_EQ(Case.Frames, Arrived);
        EXPECT_EQ(Case.pszLost, Sim().Request("get lost-frames"));
    }

    // Answers and the CU's own numbering are left alone.
    Sim().Request("lose data-frame every 1");
    Sim().Request("send data fill=1");
    Send(Command(9, 77));
    const TCuFrame Answer = OnlyFrame();
    EXPECT_EQ(1, Answer.cKind);
    EXPECT_EQ(6, Answer.wPacket) << "after the lost data packet";
    EXPECT_EQ("1", Sim().Request("get lost-frames"));
}

// A loss at the stop takes the data packet sent last before the stop and
// those the stop sends ahead of its answer, but the stream's last position
// when it loses only what comes before it, or only what the stop sends;
// every packet keeps its number, so the rest arrive numbered on without a
// gap. "lose off" sends a packet withheld for it.
TEST_F(CuSimulatorTest, ALossAtTheStopTakesThePacketBeforeItAndTheStopsData)
{
    const struct
    {
        const char* pszLoss;
        // Sent once the traces arrived, before the stop.
        const char* pszThen;
        // Packets lost just ahead of the stop's answer.
        std::vector<uint16_t> Lost;
        const char* pszLostFrames;
        bool bLastPositionArrives;
    } Cases[] = {
        {"lose before-stop", "ping", {2}, "1", true},
        {"lose at-stop", "ping", {2, 1}, "2", false},
        {"lose stop-end", "ping", {1}, "1", false},
        {"lose before-stop", "lose off", {}, "0", true},
    };
    uint16_t wCounter = 0;
    Configure(wCounter, {{1, 16, 0}, {6, 10, 0}, {22, 1, 0}});
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(std::string(Case.pszLoss) + ", " + Case.pszThen);
        Sim().Request("set wheel 0");
        Send(Command(++wCounter, 12));
        ArrivingUntil([](const std::vector<TCuFrame>& Seen)
                      { return ElementCount(Seen, 'f') >= 1; });
        Sim().Request(Case.pszLoss);
        Sim().Request("set wheel 30");
        // Traces 10 and 20; the packet of 30 waits.
        std::vector<TCuFrame> Frames = ArrivingUntil([](const std::vector<TCuFrame>& Seen)
                                                     { return ElementCount(Seen, 'f') >= 2; });
        Sim().Request(Case.pszThen);
        const uint16_t wStop = ++wCounter;
        Send(Command(wStop, 13));
        const std::vector<TCuFrame> More = ArrivingUntil(
            [wStop](const std::vector<TCuFrame>& Seen)
            { return !Seen.empty() && Seen.back().cKind == 1 && Seen.back().wCounter == wStop; });
        Frames.insert(Frames.end(), More.begin(), More.end());
        ASSERT_FALSE(Frames.empty());
        const uint16_t wAnswer = Frames.back().wPacket;
        std::vector<uint16_t> Missing;
        for (uint16_t wPacket = Frames.front().wPacket; wPacket != wAnswer; ++wPacket)
            if (std::none_of(Frames.begin(), Frames.end(),
                             [wPacket](const TCuFrame& Frame) { return Frame.wPacket == wPacket; }))
                Missing.push_back(static_cast<uint16_t>(wAnswer - wPacket));
        EXPECT_EQ(Case.Lost, Missing) << "packets lost, counted back from the stop's answer";
        EXPECT_EQ(Case.pszLostFrames, Sim().Request("get lost-frames"));
        // The stop's last position comes in a packet of its own.
        const auto LastData = std::find_if(Frames.rbegin(), Frames.rend(),
                                           [](const TCuFrame& Frame) { return Frame.cKind == 2; });
        ASSERT_NE(Frames.rend(), LastData);
        const std::vector<TElement> Last = DataElements({*LastData});
        const bool bLastPosition = Last.size() == 1 && Last[0].cType == ':';
        EXPECT_EQ(Case.bLastPositionArrives, bLastPosition) << "the stream's last position arrives";
    }
}

// Packed, a stream's traces share a packet until it holds as many as
// told, and those held go out once a look finds no further trace due; a
// packet of four traces of 512 samples spans three frames. Numbered, each
// trace's samples are made from its number.
TEST_F(CuSimulatorTest, PackedTracesShareAPacketAndNumberedSamplesTellThemApart)
{
    uint16_t wCounter = 0;
    Configure(wCounter, {{1, 512, 0}, {6, 10, 0}, {22, 1, 0}});
    Sim().Request("stream pack 4");
    Sim().Request("stream samples numbered");
    Send(Command(++wCounter, 12));
    // The wheel stands: the first trace goes out alone.
    std::vector<TCuFrame> Frames = ArrivingUntil([](const std::vector<TCuFrame>& Seen)
                                                 { return ElementCount(Seen, 'f') >= 1; });
    Sim().Request("set wheel 50");
    const std::vector<TCuFrame> More = ArrivingUntil([](const std::vector<TCuFrame>& Seen)
                                                     { return ElementCount(Seen, 'f') >= 5; });
    Frames.insert(Frames.end(), More.begin(), More.end());
    std::vector<size_t> TracesPerPacket, FramesPerPacket;
    for (size_t i = 0; i < Frames.size();)
    {
        size_t szEnd = i + 1;
        while (szEnd < Frames.size() && Frames[szEnd].wPacket == Frames[i].wPacket)
            ++szEnd;
        const std::vector<TCuFrame> Packet(Frames.begin() + long(i), Frames.begin() + long(szEnd));
        if (const size_t szTraces = ElementCount(Packet, 'f'))
        {
            TracesPerPacket.push_back(szTraces);
            FramesPerPacket.push_back(Packet.size());
        }
        i = szEnd;
    }
    EXPECT_EQ((std::vector<size_t>{1, 4, 1}), TracesPerPacket);
    EXPECT_EQ((std::vector<size_t>{1, 3, 1}), FramesPerPacket);
    std::vector<uint32_t> Numbers;
    for (const auto& Trace : Traces(Frames))
    {
        Numbers.push_back(Trace.first);
        EXPECT_EQ(NumberedTrace(Trace.first, 512), Trace.second) << Trace.first;
    }
    EXPECT_EQ((std::vector<uint32_t>{0, 10, 20, 30, 40, 50}), Numbers);
}

// A mute that waits for traces lets the data packet that holds the last of
// them go whole, or cuts it short before its last frame, as a CU whose power
// goes mid-packet; then nothing more comes. The traces sent count those of
// the packets that went out whole. The wheel jumps ahead by five traces: a
// packet of four (three frames) and one of one.
TEST_F(CuSimulatorTest, AMuteAfterTracesEndsWithTheirPacketWholeOrCutShort)
{
    uint16_t wCounter = 0;
    Configure(wCounter, {{1, 512, 0}, {6, 10, 0}, {22, 1, 0}});
    Sim().Request("stream pack 4");
    for (const bool bCut : {false, true})
    {
        SCOPED_TRACE(bCut ? "cut short" : "whole");
        Sim().Request("set wheel 0");
        Send(Command(++wCounter, 12));
        ArrivingUntil([](const std::vector<TCuFrame>& Seen) { return ElementCount(Seen, 'f') >= 1; });
        ASSERT_TRUE(Eventually([this] { return Sim().Request("get traces-sent") == "1"; }));
        Sim().Request(std::string("mute after 2") + (bCut ? " cut" : ""));
        Sim().Request("set wheel 50");
        ASSERT_TRUE(Eventually([this] { return Sim().Request("get traces") == "6"; }));
        // A status packet may have gone out before the traces.
        std::map<uint16_t, std::vector<TCuFrame>> Packets;
        for (const TCuFrame& Frame : Arriving(0))
            if (Frame.cKind == 2)
                Packets[Frame.wPacket].push_back(Frame);
        std::vector<size_t> FramesWithTraces;
        for (const auto& Packet : Packets)
            if (ElementCount(Packet.second, 'f'))
            {
                FramesWithTraces.push_back(Packet.second.size());
                EXPECT_EQ(!bCut, Packet.second.back().cLast != 0);
            }
        EXPECT_EQ(std::vector<size_t>{bCut ? 2u : 3u}, FramesWithTraces);
        EXPECT_EQ(bCut ? "1" : "5", Sim().Request("get traces-sent"));
        Sim().Request("set wheel 100");
        ASSERT_TRUE(Eventually([this] { return Sim().Request("get traces") == "11"; }));
        EXPECT_TRUE(Arriving(0).empty()) << "a muted CU sends nothing";
        Sim().Request("mute off");
        Send(Command(++wCounter, 13));
        Arriving(1);
    }
}

// The CU's frames grow up to what its end of the cable takes: the MTU and
// the Ethernet header.
TEST_F(CuSimulatorTest, FramesGrowUpToWhatTheLinkTakes)
{
    const auto Refusal = [this](const char* pszLine)
    {
        try
        {
            Sim().Request(pszLine);
        }
        catch (const std::runtime_error& Refused)
        {
            return std::string(Refused.what());
        }
        return std::string("accepted");
    };
    EXPECT_NE(std::string::npos, Refusal("max-frame 1515").find("60..1514"));
    TLinkMtu Mtu(9000);
    ASSERT_TRUE(Mtu.IsSet());
    EXPECT_NE(std::string::npos, Refusal("max-frame 9015").find("60..9014"));
    Sim().Request("max-frame 9014");
    Sim().Request("send data fill=5000");
    const std::vector<TCuFrame> Frames = Arriving(2);
    std::vector<size_t> Lengths;
    TFrameBytes Data;
    for (const TCuFrame& Frame : Frames)
    {
        Lengths.push_back(Frame.szLength);
        const TFrameBytes Content = Frame.Content();
        Data.insert(Data.end(), Content.begin(), Content.end());
    }
    EXPECT_EQ((std::vector<size_t>{9014, 1034}), Lengths);
    EXPECT_EQ(Counting(5000), Data);
}

// A stop the CU never hears, as when its frame is lost on the cable
// ("next 13 silent"), lets the stream run on; the next stop ends it.
TEST_F(CuSimulatorTest, AStopItNeverHearsLetsTheStreamRunOn)
{
    uint16_t wCounter = 0;
    Configure(wCounter, {{1, 4, 0}, {6, 50, 0}, {22, 0, 0}});
    Sim().Request("next 13 silent");
    Send(Command(++wCounter, 12));
    Send(Command(++wCounter, 13));
    const uint16_t wIgnored = wCounter;
    AwaitJournal(wCounter);
    const std::vector<TCuFrame> Running = ArrivingUntil([](const std::vector<TCuFrame>& Seen)
                                                        { return ElementCount(Seen, 'f') >= 3; });
    for (const TCuFrame& Frame : Running)
        EXPECT_FALSE(Frame.cKind == 1 && Frame.wCounter == wIgnored) << "the ignored stop answered";
    EXPECT_EQ("1", Sim().Request("get streaming"));
    Send(Command(++wCounter, 13));
    const std::vector<TCuFrame> Stopped = ArrivingUntil(
        [&](const std::vector<TCuFrame>& Seen)
        { return !Seen.empty() && Seen.back().cKind == 1 && Seen.back().wCounter == wCounter; });
    ASSERT_FALSE(Stopped.empty());
    EXPECT_EQ("0", Sim().Request("get streaming"));
}

// A loss after a position takes every data packet after the stream's next
// keep-alive (a position and no trace): the keep-alive arrives, the traces
// after it and the stop's last data do not, and the stop's answer comes
// numbered on past them.
TEST_F(CuSimulatorTest, ALossAfterAPositionTakesEveryDataPacketAfterTheKeepAlive)
{
    const auto IsKeepAlive = [](const TCuFrame& Frame)
    {
        const std::vector<TElement> Elements = DataElements({Frame});
        const auto Holds = [&Elements](uint8_t cType)
        {
            return std::any_of(Elements.begin(), Elements.end(),
                               [cType](const TElement& Element) { return Element.cType == cType; });
        };
        return Frame.cKind == 2 && Holds(':') && !Holds('f');
    };
    uint16_t wCounter = 0;
    Configure(wCounter, {{1, 4, 0}, {6, 10, 0}, {22, 1, 0}});
    Sim().Request("lose after-position");
    Send(Command(++wCounter, 12));
    const std::vector<TCuFrame> Before =
        ArrivingUntil([&](const std::vector<TCuFrame>& Seen)
                      { return !Seen.empty() && IsKeepAlive(Seen.back()); });
    ASSERT_FALSE(Before.empty());
    EXPECT_EQ(1u, ElementCount(Before, 'f')) << "the trace at the start";
    Sim().Request("set wheel 20");
    EXPECT_TRUE(Eventually([this] { return Sim().Request("get traces") == "3"; }));
    Send(Command(++wCounter, 13));
    const std::vector<TCuFrame> After = ArrivingUntil(
        [&](const std::vector<TCuFrame>& Seen)
        { return !Seen.empty() && Seen.back().cKind == 1 && Seen.back().wCounter == wCounter; });
    ASSERT_FALSE(After.empty());
    for (const TCuFrame& Frame : After)
        EXPECT_NE(2, Frame.cKind) << "data packet " << Frame.wPacket << " after the keep-alive";
    EXPECT_LT(Before.back().wPacket + 1, After.back().wPacket) << "the answer numbered on";
    EXPECT_LE(3u, std::stoul(Sim().Request("get lost-frames")))
        << "two traces and the stop's last position";
}

// A start that finds a stream running and is answered late restarts the
// stream at once, or, told to start on its answer, lets the stream it found
// run on until then: the traces that come between the start and its answer
// follow on from those before it, and the new stream's begin after the
// answer.
TEST_F(CuSimulatorTest, AStartAnsweredLateRestartsTheStreamAtOnceOrWithItsAnswer)
{
    for (const bool bOnAnswer : {false, true})
    {
        SCOPED_TRACE(bOnAnswer ? "on its answer" : "at once");
        uint16_t wCounter = 0;
        Configure(wCounter, {{1, 4, 0}, {6, 10, 0}, {22, 0, 0}});
        Send(Command(++wCounter, 12));
        ArrivingUntil([](const std::vector<TCuFrame>& Seen)
                      { return ElementCount(Seen, 'f') >= 3; });
        Sim().Request(bOnAnswer ? "stream start on-answer" : "stream start at-once");
        Sim().Request("next 12 delay 300");
        Send(Command(++wCounter, 12));
        const std::vector<TCuFrame> Waiting = ArrivingUntil(
            [&](const std::vector<TCuFrame>& Seen)
            { return !Seen.empty() && Seen.back().cKind == 1 && Seen.back().wCounter == wCounter; });
        const std::vector<TCuFrame> Started = ArrivingUntil(
            [](const std::vector<TCuFrame>& Seen) { return ElementCount(Seen, 'f') >= 1; });
        std::vector<uint32_t> Before;
        for (const TElement& Element : DataElements(Waiting))
            if (Element.cType == 'f')
                Before.push_back(Long(Element.Payload, 0));
        ASSERT_LE(3u, Before.size()) << "traces while the answer waits";
        const bool bRestarted = std::find(Before.begin(), Before.end(), 0u) != Before.end();
        EXPECT_EQ(!bOnAnswer, bRestarted) << "a new stream ahead of the answer";
        for (size_t i = 1; bOnAnswer && i < Before.size(); ++i)
            EXPECT_EQ(Before[i - 1] + 10, Before[i]) << i;
        const auto First = std::find_if(Started.begin(), Started.end(),
                                        [](const TCuFrame& Frame) { return Frame.cKind == 2; });
        ASSERT_NE(Started.end(), First);
        const std::vector<TElement> FirstData = DataElements({*First});
        if (bOnAnswer)
        {
            ASSERT_FALSE(FirstData.empty());
            EXPECT_EQ(0u, Long(FirstData.front().Payload, 0)) << "the new stream after the answer";
        }
        Send(Command(++wCounter, 13));
        ArrivingUntil(
            [&](const std::vector<TCuFrame>& Seen)
            { return !Seen.empty() && Seen.back().cKind == 1 && Seen.back().wCounter == wCounter; });
    }
    Sim().Request("stream start at-once");
}

// A stream that fell behind the clock, as a simulator held up on a loaded
// machine is, catches up a look at a time: it hears a stop between its
// looks rather than after sending all it owes, and ends where it got to,
// its last position that of its last trace. Held here for three seconds,
// it owes three thousand traces at the CU's finest interval when the stop
// comes.
TEST_F(CuSimulatorTest, AStreamBehindTheClockHearsTheStopBeforeItCatchesUp)
{
    const unsigned long HELD_TICKS = 3 * 1024;
    uint16_t wCounter = 0;
    Configure(wCounter, {{1, 8, 0}, {6, 1, 0}, {22, 0, 0}});
    Send(Command(++wCounter, 12));
    std::vector<TCuFrame> Frames = ArrivingUntil([](const std::vector<TCuFrame>& Seen)
                                                 { return ElementCount(Seen, 'f') >= 1; });
    const unsigned long ulBefore = std::stoul(Sim().Request("get traces"));
    ASSERT_EQ(0, kill(Sim().Pid(), SIGSTOP));
    std::this_thread::sleep_for(std::chrono::milliseconds(HELD_TICKS * 1000 / 1024));
    Send(Command(++wCounter, 13));
    ASSERT_EQ(0, kill(Sim().Pid(), SIGCONT));
    const std::vector<TCuFrame> Stopped = ArrivingUntil(
        [&](const std::vector<TCuFrame>& Seen)
        { return !Seen.empty() && Seen.back().cKind == 1 && Seen.back().wCounter == wCounter; });
    ASSERT_FALSE(Stopped.empty());
    const unsigned long ulAfter = std::stoul(Sim().Request("get traces"));
    EXPECT_LT(ulAfter - ulBefore, HELD_TICKS / 2) << "it caught up before it heard the stop";
    Frames.insert(Frames.end(), Stopped.begin(), Stopped.end());
    const std::vector<TElement> Elements = DataElements(Frames);
    auto LastOf = [&](char cType)
    {
        const auto Found =
            std::find_if(Elements.rbegin(), Elements.rend(),
                         [cType](const TElement& Element) { return Element.cType == cType; });
        return Found == Elements.rend() ? 0u : Long(Found->Payload, 0);
    };
    EXPECT_EQ(LastOf('f'), LastOf(';')) << "the last position";
}

// The traces still due at a stop and the stream's last position come as
// packets of their own, or joined in one last packet. Held up for a second
// while the wheel turns, the stream owes hundreds of traces when the stop
// comes, more than its next look makes: some are due at the stop.
TEST_F(CuSimulatorTest, AStopSendsItsLastPositionApartOrJoinedWithTheTracesDue)
{
    const struct
    {
        const char* pszEnd;
        bool bJoined;
    } Cases[] = {{"stream end apart", false}, {"stream end joined", true}};
    uint16_t wCounter = 0;
    Configure(wCounter, {{1, 4, 0}, {6, 1, 0}, {22, 1, 0}});
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszEnd);
        Sim().Request(Case.pszEnd);
        Sim().Request("set wheel 0");
        Send(Command(++wCounter, 12));
        ArrivingUntil([](const std::vector<TCuFrame>& Seen)
                      { return ElementCount(Seen, 'f') >= 1; });
        // The hold leaves more traces due at the stop than a look sends,
        // and few enough, even when a loaded machine stretches it, for the
        // test's socket to keep them all until it reads them.
        Sim().Request("wheel-speed 100");
        ASSERT_EQ(0, kill(Sim().Pid(), SIGSTOP));
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const uint16_t wStop = ++wCounter;
        Send(Command(wStop, 13));
        ASSERT_EQ(0, kill(Sim().Pid(), SIGCONT));
        const std::vector<TCuFrame> Stopped = ArrivingUntil(
            [wStop](const std::vector<TCuFrame>& Seen)
            { return !Seen.empty() && Seen.back().cKind == 1 && Seen.back().wCounter == wStop; });
        Sim().Request("wheel-speed 0");
        ASSERT_EQ(0u, Dropped()) << "frames the test's socket had no room for";
        ASSERT_GE(Stopped.size(), 2u);
        // The stop's data: the packets after the last one a look sent,
        // which ends with a trace's position.
        const uint16_t wLastPacket = Stopped[Stopped.size() - 2].wPacket;
        std::vector<TCuFrame> LastPacket;
        for (const TCuFrame& Frame : Stopped)
            if (Frame.wPacket == wLastPacket)
                LastPacket.push_back(Frame);
        const std::vector<TElement> Last = DataElements(LastPacket);
        ASSERT_FALSE(Last.empty());
        EXPECT_EQ(':', Last.back().cType);
        const std::vector<TElement> All = DataElements(Stopped);
        const auto LastTrace = std::find_if(
            All.rbegin(), All.rend(), [](const TElement& Element) { return Element.cType == 'f'; });
        ASSERT_NE(All.rend(), LastTrace);
        EXPECT_EQ(Long(LastTrace->Payload, 0), Long(Last.back().Payload, 0))
            << "the stream's last position, that of its last trace";
        EXPECT_EQ(Case.bJoined, ElementCount(LastPacket, 'f') > 0)
            << "traces due at the stop in the last position's packet";
    }
}

TEST_F(CuSimulatorTest, ControlLinesThatMakeNoSenseAreRefused)
{
    const char* const Lines[] = {
        "",
        "frobnicate",
        "ping now",
        "mute maybe",
        "mute after 0",
        "mute after 3 whole",
        "payload 61 0",
        "payload 61 00000000000000000000000000000000000000000000000000",
        "payload 65536 00",
        "next 61 stale",
        "next 61 sometimes",
        "max-frame 59",
        "max-frame 1515",
        "packet-number 65536",
        "packet-number -1",
        "fault jump-packet",
        "fault everything",
        "address 02:00:00:00:00",
        "send",
        "send data",
        "send answer x",
        "send answer 1 colour=red",
        "send raw 0g",
        "set",
        "set battery",
        "set battery 65536",
        "set wheel x",
        "set wheel 2147483648",
        "set id 1 2",
        "set calibration nan",
        "set em-values 1 2 3 32768",
        "set colour 1",
        "get",
        "get colour",
        "button 3 down",
        "button 1 sideways",
        "next 13 hold x",
        "next 13 hold 5 6",
        "release",
        "release 65536",
        "radar",
        "radar air",
        "radar air x",
        "radar wavelet 0",
        "radar velocity 0",
        "radar object 0.5",
        "radar object 0.5 -1",
        "radar clear-objects now",
        "radar pulses-per-metre -1",
        "radar object-at 0.5 0.5",
        "radar object-at 0.5 0.5 -1",
        "radar origin 1",
        "radar line z 0.2",
        "radar line y",
        "radar line none 0.2",
        "radar colour 1",
        "wheel-speed",
        "wheel-speed fast",
        "stream",
        "stream drop",
        "stream drop -1",
        "stream pack 0",
        "stream pack 101",
        "stream end",
        "stream end sideways",
        "stream samples",
        "stream samples noisy",
        "lose",
        "lose some",
        "lose off now",
        "lose packet",
        "lose packet every",
        "lose packet every 0",
        "lose packet twice",
        "lose data-frame every x",
        "lose frame 2",
        "lose frame 0 once",
        "lose frame first once",
        "lose splice 0 every 3",
        "lose splice last once",
        "lose at-stop once",
        "lose stop-end once",
    };
    for (const char* pszLine : Lines)
    {
        try
        {
            Sim().Request(pszLine);
            ADD_FAILURE() << "accepted: \"" << pszLine << "\"";
        }
        catch (const std::runtime_error& Refusal)
        {
            EXPECT_NE(std::string::npos, std::string(Refusal.what()).find(": error "))
                << Refusal.what();
        }
    }
    EXPECT_EQ("", Sim().Request("ping")) << "still serving";
}

} // namespace

// A file of control lines sets the simulator up in one step: comments and
// blank lines say nothing, and the first refused line stops it and is named.
// Its name may hold blanks, as a checkout's folder may.
TEST_F(CuSimulatorTest, AFileOfControlLinesIsCarriedOutUpToALineItRefuses)
{
    const std::string Good = std::string(Path("good  set-up.txt"));
    std::ofstream(Good) << "# the battery\n\nset battery 300\n  \nset wheel -5\n";
    EXPECT_EQ("2", Sim().Request("run " + Good));
    EXPECT_EQ("300", Sim().Request("get battery"));
    EXPECT_EQ("-5", Sim().Request("get wheel"));

    const std::string Bad = std::string(Path("bad.txt"));
    std::ofstream(Bad) << "set battery 400\nset colour 1\nset battery 500\n";
    try
    {
        Sim().Request("run " + Bad);
        ADD_FAILURE() << "accepted";
    }
    catch (const std::runtime_error& Refusal)
    {
        EXPECT_NE(std::string::npos, std::string(Refusal.what()).find(Bad + ":2: error"))
            << Refusal.what();
    }
    EXPECT_EQ("400", Sim().Request("get battery"));
    for (const char* pszLine : {"run", "run /nonexistent/lines.txt"})
        EXPECT_THROW(Sim().Request(pszLine), std::runtime_error) << pszLine;

    // The calibrated field that `make run` starts with.
    EXPECT_NE("0", Sim().Request("run " + CalibratedField()));
    EXPECT_GT(std::stod(Sim().Request("get calibration")), 0);
}
