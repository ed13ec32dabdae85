// libFuzzer target for the CU link's loss accounting: a CU run played
// against the unit's receiver and link, checked against what the CU sent
// and what the cable or the receiver's full ring lost. Three pieces, each
// of its own:
//
// - The model of the CU is the CU simulator's own command set, stream and
//   framer (sim/cu_sim), so its packets, their numbers across data,
//   answers and error reports, and the elements of its stream are the
//   simulator's; it keeps the numbers of the traces it sent, in which
//   packet each went, and which packets the cable harmed or the unit's
//   full ring dropped (TRingWatch).
// - The cable loses or cuts the frames the input chose; what it lets
//   through goes to the receiver, into a data ring whose start lies so
//   close to its end that most runs cross it, and which the fuzz build
//   keeps small (CMakeLists.txt), so that a run fills it in a few of the
//   CU's looks. The link hands the committed data on as a run does
//   (TLinkReplay), notes the stops the unit sent, and counts the run's
//   losses at its end.
// - The oracle knows what was lost: every trace the CU sent that the unit
//   did not hand on must be counted or told by a "may" or "were lost"
//   flag, and nothing may be counted or told as fact that was not lost.
//   A run into which the input filed frames of its own makes no such
//   promise; it must still end without a fault.
//
// The input is read from the front, as zeros once it is used up. Ten
// bytes choose the run (ChooseRun): bit 0 of the first a wheel run, bit 1
// a reversed wheel, bit 2 the EM channel, bits 3-4 one to four traces a
// packet, bit 5 a run by time at 64 times the interval, bit 6 a CU that
// ends its stream with the traces still due and its last position in one
// packet (else the position in a packet of its own); the second's low
// nibble the interval less one, its high one the samples a trace; the
// third the CU's largest frame (below 200: 60 bytes and that many more);
// the fourth how far before the ring's end it starts (modulo 128 words,
// so that runs of a few traces cross the end already); the fifth the wheel
// at the start (signed); a 16-bit start counter; a 16-bit first packet
// number; a byte whose bit i loses the answer to the set-up's i-th
// command. Then ops, an op byte modulo 6 and its bytes (TRun::Play):
//   0 ms pulses  the CU's next look, its clock ms on, the wheel turned by
//                pulses (signed);
//   1            the unit hands on what the receiver committed;
//   2 fate       the unit's next stop: fate & 3 is 0 unheard, 2 heard
//                after the CU's next look, else heard at once; bit 2 its
//                reply lost on the cable, bit 3 refused by a stopped CU;
//   3 skip count of the frames the CU sends from now on, count after the
//                first skip lost; count 0: every data frame up to the
//                next reply;
//   4 skip       the frame after the first skip cut short;
//   5 n bytes    a frame of the CU's to the unit, its n bytes after the
//                EtherType the input's own: numbers, kind, elements and
//                trailer, however malformed, meet the receiver, the ring's
//                wrap and the loss accounting.
// The run ends once a reply to a stop reaches the unit; at the input's
// end the unit sends its remaining stops, which the CU hears. A run whose
// stops all went unanswered ends with the CU lost, which the crew is told
// of: what it lost after its last trace needs no flag.

#include "app/cu_link.h"
#include "app/ethernet.h"
#include "sim/cu_sim/command_set.h"
#include "sim/cu_sim/cu_frames.h"
#include "sim/cu_sim/measurement.h"
#include "sim/cu_sim/radar.h"

#include "fuzz_records.h"
#include "support/link_replay.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

namespace
{

typedef T_CU_Link::TMeasElemEnum TEnum;
using cusim::TBytes;

const uint16_t CODE_START = 12;
const uint16_t CODE_STOP = 13;
// The CU's error code of a refused stop; the link reads none.
const uint16_t STOP_REFUSED = 1;
const cusim::TMac UNIT = {FUZZ_UNIT[0], FUZZ_UNIT[1], FUZZ_UNIT[2],
                          FUZZ_UNIT[3], FUZZ_UNIT[4], FUZZ_UNIT[5]};
const cusim::TMac CU = {0x02, 0, 0, 0, 0, 0x02};
// The ring's start lies up to this many words before its end.
const unsigned RING_START_WORDS = 128;

void Check(bool bHolds, const char* pszWhat)
{
    if (bHolds)
        return;
    fprintf(stderr, "link_loss_fuzz: %s\n", pszWhat);
    abort();
}

T_CU_Link& Link()
{
    static T_CU_Link* pLink = new T_CU_Link;
    return *pLink;
}

// The input's bytes from the front; zeros once it is used up, so that
// every input plays a whole run.
class TInput
{
public:
    TInput(const uint8_t* pData, size_t szSize) : m_pData(pData), m_szLeft(szSize) {}

    bool Empty() const { return m_szLeft == 0; }
    uint8_t Byte()
    {
        if (!m_szLeft)
            return 0;
        --m_szLeft;
        return *m_pData++;
    }
    uint16_t Word()
    {
        const unsigned uHigh = Byte();
        return static_cast<uint16_t>(uHigh << 8 | Byte());
    }

private:
    const uint8_t* m_pData;
    size_t m_szLeft;
};

// The run the input's first ten bytes choose.
struct TRunChoice
{
    bool bWheel = false;
    int iDirection = 1;
    bool bEM = false;
    unsigned uTracesAPacket = 1;
    // Ticks of 1/1024 s or wheel pulses; by time up to 1,024, so that the
    // CU sends positions alone between traces.
    unsigned uInterval = 1;
    unsigned uSamples = 0;
    size_t szMaxFrame = cusim::MAX_FRAME;
    unsigned uRingStart = 0;
    // The wheel at the start, after its counter started afresh.
    int iStartWheel = 0;
    uint16_t wStartCounter = 0;
    uint16_t wFirstPacket = 1;
    // Bit i: the answer to the i-th command of the set-up is lost.
    uint8_t cSetUpLost = 0;
    // The stop's last data go out as one packet.
    bool bEndJoined = false;
};

TRunChoice ChooseRun(TInput& Input)
{
    TRunChoice Choice;
    const uint8_t cRun = Input.Byte();
    Choice.bWheel = cRun & 1;
    Choice.iDirection = Choice.bWheel && (cRun & 2) ? -1 : 1;
    Choice.bEM = cRun & 4;
    Choice.uTracesAPacket = 1 + (cRun >> 3 & 3);
    Choice.bEndJoined = cRun & 0x40;
    const uint8_t cTraces = Input.Byte();
    Choice.uInterval = (1 + cTraces % 16) * (!Choice.bWheel && (cRun & 0x20) ? 64 : 1);
    Choice.uSamples = cTraces >> 4;
    const uint8_t cFrame = Input.Byte();
    Choice.szMaxFrame = cFrame < 200 ? cusim::MIN_FRAME + cFrame : cusim::MAX_FRAME;
    Choice.uRingStart = ETH_DATA_RING_WORDS - 1 - Input.Byte() % RING_START_WORDS;
    Choice.iStartWheel = static_cast<int8_t>(Input.Byte());
    Choice.wStartCounter = Input.Word();
    Choice.wFirstPacket = Input.Word();
    Choice.cSetUpLost = Input.Byte();
    return Choice;
}

// The cable from the CU to the unit's receiver. It loses or cuts the
// frames the input chose, counted from where it chose them, or every data
// frame up to the next reply, as a cable loses the packets around a stop;
// the rest the receiver files as the capture hands them on.
class TCable
{
public:
    void Lose(unsigned uSkip, unsigned uCount)
    {
        for (unsigned i = 0; i < uCount; ++i)
            Choose(uSkip + i, LOSE);
    }
    void Cut(unsigned uSkip) { Choose(uSkip, CUT); }
    void LoseDataToReply() { m_bDataToReply = true; }

    // The frames of a packet; whether all of them reached the receiver
    // whole. A packet chosen lost is lost whatever else was chosen.
    bool Carry(std::vector<TBytes>& Frames, bool bReply, bool bLost)
    {
        const bool bLoseAll = bLost || (m_bDataToReply && !bReply);
        if (bReply)
            m_bDataToReply = false;
        bool bWhole = !bLoseAll;
        for (TBytes& Frame : Frames)
        {
            const TFate Chosen = NextFate();
            const TFate Fate = bLoseAll ? LOSE : Chosen;
            bWhole = bWhole && Fate == PASS;
            if (Fate != LOSE)
                FileFrameToUnit(Frame, Fate == CUT);
        }
        return bWhole;
    }

private:
    enum TFate : uint8_t
    {
        PASS,
        LOSE,
        CUT
    };

    void Choose(unsigned uFrame, TFate Fate)
    {
        if (m_Fates.size() <= uFrame)
            m_Fates.resize(uFrame + 1, PASS);
        m_Fates[uFrame] = Fate;
    }
    TFate NextFate()
    {
        if (m_Fates.empty())
            return PASS;
        const TFate Fate = m_Fates.front();
        m_Fates.pop_front();
        return Fate;
    }

    std::deque<TFate> m_Fates;
    bool m_bDataToReply = false;
};

// The receiver's data ring, as the oracle sees it: a data packet that
// reached the receiver is still lost when the ring has no room left for
// it, which the receiver counts as an overflow. The oracle takes such a
// packet as harmed, as one the cable harmed, and checks with the run's
// losses that the ring had no room indeed: the data committed and the
// packet's words fill it. Frames of the input's own may leave the ring
// holding anything, so a run with such frames checks nothing.
class TRingWatch
{
public:
    void BeforePacket() { m_iOverflows = g_Ethernet.check_error(2); }

    // Whether the ring dropped the packet of szWords just carried.
    bool Dropped(size_t szWords)
    {
        if (g_Ethernet.check_error(2) == m_iOverflows)
            return false;
        unsigned uBegin = 0, uEnd = 0;
        const size_t szHeld = g_Ethernet.data_come(uBegin, uEnd) ? DataRingWords(uBegin, uEnd) : 0;
        m_bDroppedWithRoom = m_bDroppedWithRoom || szHeld + szWords < ETH_DATA_RING_WORDS;
        return true;
    }

    bool DroppedWithRoom() const { return m_bDroppedWithRoom; }

private:
    int m_iOverflows = 0;
    bool m_bDroppedWithRoom = false;
};

// A trace the CU sent, and the packet (counted from the run's first) it
// went in.
struct TSentTrace
{
    uint32_t dwNumber;
    size_t szPacket;
};

// The CU as the simulator plays it, on a clock of its own: the
// simulator's command set, stream and framer, commanded as the unit
// commands a run. What it sends goes to the cable; what the cable or the
// unit's full ring lost of it the oracle notes as harmed.
class TModelCu
{
public:
    TModelCu(const TRunChoice& Choice, TCable& Cable, TRingWatch& Ring)
        : m_Cable(Cable), m_Ring(Ring), m_Measurement(m_Commands, Radar()), m_Framer(CU)
    {
        m_Framer.SetNextPacketNumber(Choice.wFirstPacket);
        m_Framer.SetMaxFrame(Choice.szMaxFrame, cusim::MAX_FRAME);
        m_Measurement.Control({"stream", "pack", std::to_string(Choice.uTracesAPacket)}, m_Now);
        m_Measurement.Control({"stream", "samples", "numbered"}, m_Now);
        m_Measurement.Control({"stream", "end", Choice.bEndJoined ? "joined" : "apart"}, m_Now);
    }

    // The commands that set the run up, each answered (those the choice
    // names lost on the cable), the last of them just before the start.
    void SetUp(const TRunChoice& Choice)
    {
        const std::vector<cusim::TCommand> Commands = {
            Command(22, Choice.bWheel),
            Command(6, Choice.uInterval),
            Command(8, static_cast<uint32_t>(Choice.iDirection)),
            Command(1, Choice.uSamples),
            Command(96, 20, Choice.bEM),
            Command(9, 0),
            Command(20, 0)};
        uint16_t wCounter = static_cast<uint16_t>(Choice.wStartCounter - Commands.size());
        for (size_t i = 0; i < Commands.size(); ++i)
        {
            const cusim::TCommand& SetUpCommand = Commands[i];
            const TBytes Payload = m_Commands.Execute(SetUpCommand);
            Send(cusim::AnswerPacket(SetUpCommand.wCode, wCounter++, Payload),
                 (Choice.cSetUpLost >> i & 1) != 0);
        }
        m_Commands.SetWheel(Choice.iStartWheel);
    }

    // Whether the start's answer reached the unit: the run starts.
    bool Start(uint16_t wCounter)
    {
        m_Measurement.Start(m_Now);
        m_szStartPacket = m_Harmed.size();
        return Send(cusim::AnswerPacket(CODE_START, wCounter, TBytes()), false);
    }

    // The stream's next look, the clock uMs on and the wheel turned by
    // iPulses.
    void Look(unsigned uMs, int iPulses)
    {
        m_Now += std::chrono::milliseconds(uMs);
        m_Commands.SetWheel(m_Commands.Wheel() + iPulses);
        SendData(m_Measurement.Due(m_Now));
    }

    // A stop the CU heard: a streaming CU sends its last data, then the
    // reply; a stopped one replies only, and may refuse. Whether the reply
    // reached the unit.
    bool HearStop(uint16_t wCounter, bool bRefuse, bool bReplyLost)
    {
        if (bRefuse && !m_Measurement.Streaming())
            return Send(cusim::ErrorPacket(CODE_STOP, wCounter, STOP_REFUSED), bReplyLost);
        SendData(m_Measurement.Stop(m_Now));
        return Send(cusim::AnswerPacket(CODE_STOP, wCounter, TBytes()), bReplyLost);
    }

    const std::vector<TSentTrace>& Sent() const { return m_Sent; }

    // Whether the cable harmed or the full ring dropped a packet of the
    // run after packet szAfter and before packet szBefore.
    bool HarmedBetween(size_t szAfter, size_t szBefore) const
    {
        szAfter = std::max(szAfter, m_szStartPacket);
        szBefore = std::min(szBefore, m_Harmed.size());
        return szAfter + 1 < szBefore &&
               std::find(m_Harmed.begin() + long(szAfter) + 1, m_Harmed.begin() + long(szBefore),
                         true) != m_Harmed.begin() + long(szBefore);
    }
    size_t Packets() const { return m_Harmed.size(); }

private:
    static const cusim::TRadar& Radar()
    {
        static const cusim::TRadar* pRadar = new cusim::TRadar;
        return *pRadar;
    }

    static cusim::TCommand Command(uint16_t wCode, uint32_t p1, uint32_t p2 = 0)
    {
        cusim::TCommand Made;
        Made.wCode = wCode;
        Made.P[0] = p1;
        Made.P[1] = p2;
        Made.bWellFormed = true;
        return Made;
    }

    void SendData(const std::vector<TBytes>& Packets)
    {
        for (const TBytes& Elements : Packets)
        {
            NoteTraces(Elements);
            cusim::TPacket Packet;
            Packet.cKind = cusim::KIND_DATA;
            Packet.Payload = Elements;
            Send(Packet, false);
        }
    }

    // The traces among the packet's elements as the simulator writes them:
    // each a byte length of what follows, a type ('f' a trace), a flag, and
    // a trace's 32-bit number first.
    void NoteTraces(const TBytes& Elements)
    {
        const auto Word = [&](size_t szAt)
        { return size_t(Elements[szAt] << 8 | Elements[szAt + 1]); };
        for (size_t szAt = 0; szAt + 8 <= Elements.size(); szAt += 2 + Word(szAt))
            if (Elements[szAt + 2] == 'f')
                m_Sent.push_back({static_cast<uint32_t>(Word(szAt + 4) << 16 | Word(szAt + 6)),
                                  m_Harmed.size()});
    }

    bool Send(const cusim::TPacket& Packet, bool bLost)
    {
        std::vector<TBytes> Frames = m_Framer.Frames(Packet, UNIT);
        m_Ring.BeforePacket();
        const bool bWhole = m_Cable.Carry(Frames, Packet.cKind != cusim::KIND_DATA, bLost);
        const bool bDropped = m_Ring.Dropped(Packet.Payload.size() / 2);
        m_Harmed.push_back(!bWhole || bDropped);
        return bWhole;
    }

    TCable& m_Cable;
    TRingWatch& m_Ring;
    cusim::TCommandSet m_Commands;
    cusim::TMeasurement m_Measurement;
    cusim::TFramer m_Framer;
    cusim::TClock::time_point m_Now{std::chrono::hours(1)};
    std::vector<TSentTrace> m_Sent;
    // Per packet sent, from the first of the set-up on.
    std::vector<bool> m_Harmed;
    size_t m_szStartPacket = 0;
};

// What the unit handed on of the traces the CU sent, each found among
// them in order, once; and how many numbers past the last trace the
// furthest position after it lies.
struct THandedOn
{
    THandedOn(const std::vector<TSentTrace>& Sent, const T_CU_Link::TMeasSettings& Settings)
        : m_Sent(Sent)
    {
        if (Settings.m_MeasMode == AM_WHEEL)
        {
            m_PositionKind = T_CU_Link::MEK_WHEEL_POSITION;
            m_iSign = Settings.m_iDirection;
        }
    }

    void Trace(uint32_t dwNumber)
    {
        size_t szAt = m_szCount ? m_szLast + 1 : 0;
        while (szAt < m_Sent.size() && m_Sent[szAt].dwNumber != dwNumber)
            ++szAt;
        if (m_bForged && szAt == m_Sent.size())
            return;
        Check(szAt < m_Sent.size(), "a trace handed on that the CU did not send, or twice");
        if (!m_szCount)
            m_szFirst = szAt;
        m_szLast = szAt;
        ++m_szCount;
        m_lBeyondLast = 0;
    }

    void Element(const TEnum& Enum)
    {
        if (Enum.m_Kind == T_CU_Link::MEK_TRACE)
            Trace(Enum.m_dwTraceNumber);
        else if (Enum.m_Kind == m_PositionKind && m_szCount)
        {
            const uint32_t dwPosition = static_cast<uint32_t>(Enum.m_lPosition * m_iSign);
            m_lBeyondLast = std::max<long>(
                m_lBeyondLast, static_cast<int32_t>(dwPosition - m_Sent[m_szLast].dwNumber));
        }
    }

    const std::vector<TSentTrace>& m_Sent;
    // The input filed frames of its own: what they held the CU never sent.
    bool m_bForged = false;
    T_CU_Link::TMeasElemKind m_PositionKind = T_CU_Link::MEK_TIME_POSITION;
    int m_iSign = 1;
    size_t m_szCount = 0;
    size_t m_szFirst = 0;
    size_t m_szLast = 0;
    long m_lBeyondLast = 0;
};

bool SeeBatch(TEnum& Enum, long, void* pUser)
{
    for (; Enum.m_Kind > T_CU_Link::MEK_ERROR; ++Enum)
        static_cast<THandedOn*>(pUser)->Element(Enum);
    return true;
}

// The unit's side of the run, as TLinkReplay plays it: the stops it sent,
// their counters following the start's, and what it handed on.
class TUnit
{
public:
    TUnit(const TRunChoice& Choice, const std::vector<TSentTrace>& Sent)
        : m_Settings(Settings(Choice)), m_wStartCounter(Choice.wStartCounter),
          m_Handed(Sent, m_Settings)
    {
        TLinkReplay::Begin(Link(), m_Settings, m_wStartCounter);
    }

    // False when the link ends the run on what it was handed, which only
    // frames of the input's own may make it do.
    bool HandOn()
    {
        const bool bGoesOn = TLinkReplay::HandOn(Link(), m_Settings, SeeBatch, &m_Handed);
        Check(bGoesOn || m_Handed.m_bForged, "the link ended the run on what the CU sent");
        return bGoesOn;
    }

    // The bytes after the EtherType of a frame from the CU, as the
    // receiver files it.
    void FileOwnFrame(const std::vector<uint8_t>& Bytes)
    {
        m_Handed.m_bForged = true;
        std::vector<uint8_t> Frame(FUZZ_UNIT, FUZZ_UNIT + ETH_ADDRESS_SIZE);
        Frame.insert(Frame.end(), CU.begin(), CU.end());
        Frame.push_back(ETH_TYPE_CU >> 8);
        Frame.push_back(ETH_TYPE_CU & 0xFF);
        Frame.insert(Frame.end(), Bytes.begin(), Bytes.end());
        FileFrameToUnit(Frame, false);
    }
    bool Forged() const { return m_Handed.m_bForged; }

    // The next stop, while the unit may send one; its counter.
    bool SendStop(uint16_t& wCounter)
    {
        if (m_uStops > CU_STOP_REPEATS)
            return false;
        wCounter = static_cast<uint16_t>(m_wStartCounter + ++m_uStops);
        TLinkReplay::StopSent(Link(), wCounter);
        return true;
    }

    void End()
    {
        HandOn();
        TLinkReplay::End(Link());
    }

    const T_CU_Link::TMeasSettings& RunSettings() const { return m_Settings; }
    const THandedOn& Handed() const { return m_Handed; }

private:
    static T_CU_Link::TMeasSettings Settings(const TRunChoice& Choice)
    {
        T_CU_Link::TMeasSettings Made = {};
        Made.m_MeasMode = Choice.bWheel ? AM_WHEEL : AM_TIME;
        Made.m_iDirection = Choice.iDirection;
        Made.m_szInterval = Choice.uInterval;
        return Made;
    }

    const T_CU_Link::TMeasSettings m_Settings;
    const uint16_t m_wStartCounter;
    unsigned m_uStops = 0;
    THandedOn m_Handed;
};

// The run as the input plays it: the CU hears the unit's stops at once,
// after its next look, or never; the run ends at the first reply to a
// stop that reaches the unit.
class TRun
{
public:
    TRun(TModelCu& Cu, TCable& Cable, TUnit& Unit) : m_Cu(Cu), m_Cable(Cable), m_Unit(Unit) {}

    void Play(TInput& Input)
    {
        while (!m_bAnswered && !m_bEnded && !Input.Empty())
        {
            switch (Input.Byte() % 6)
            {
            case 0:
            {
                const unsigned uMs = Input.Byte();
                m_Cu.Look(uMs, static_cast<int8_t>(Input.Byte()));
                HearLateStops();
                break;
            }
            case 1:
                m_bEnded = !m_Unit.HandOn();
                break;
            case 2:
                Stop(Input.Byte());
                break;
            case 3:
            {
                const unsigned uSkip = Input.Byte();
                const unsigned uCount = Input.Byte();
                if (uCount)
                    m_Cable.Lose(uSkip, uCount);
                else
                    m_Cable.LoseDataToReply();
                break;
            }
            case 4:
                m_Cable.Cut(Input.Byte());
                break;
            default:
            {
                std::vector<uint8_t> Bytes(Input.Byte());
                for (uint8_t& cByte : Bytes)
                    cByte = Input.Byte();
                m_Unit.FileOwnFrame(Bytes);
                break;
            }
            }
        }
    }

    // The unit's remaining stops, which the CU hears, until one is
    // answered; whether none was: the CU is lost. A run the link ended
    // has no stops left to send.
    bool Finish()
    {
        if (m_bEnded)
            return false;
        HearLateStops();
        uint16_t wCounter = 0;
        while (!m_bAnswered && m_Unit.SendStop(wCounter))
            Hear({wCounter, 0});
        m_Unit.End();
        return !m_bAnswered;
    }

private:
    struct TStop
    {
        uint16_t wCounter;
        // Bit 2: its reply is lost on the cable; bit 3: a stopped CU
        // refuses it.
        uint8_t cFate;
    };

    // Bits 0 and 1 of the fate: 0 the CU never hears it, 2 after its next
    // look, else at once.
    void Stop(uint8_t cFate)
    {
        TStop Sent = {0, cFate};
        if (!m_Unit.SendStop(Sent.wCounter) || (cFate & 3) == 0)
            return;
        m_LateStops.push_back(Sent);
        if ((cFate & 3) != 2)
            HearLateStops();
    }

    void HearLateStops()
    {
        for (; !m_LateStops.empty(); m_LateStops.pop_front())
            Hear(m_LateStops.front());
    }

    void Hear(const TStop& Stop)
    {
        if (!m_bAnswered && m_Cu.HearStop(Stop.wCounter, Stop.cFate & 8, Stop.cFate & 4))
            m_bAnswered = true;
    }

    TModelCu& m_Cu;
    TCable& m_Cable;
    TUnit& m_Unit;
    std::deque<TStop> m_LateStops;
    bool m_bAnswered = false;
    // The link ended the run on a frame of the input's own.
    bool m_bEnded = false;
};

// What the run's losses must be, from the traces the CU sent and those the
// unit handed on (the first, the last, how many). Between two traces
// handed on the unit knows what is missing: it counts exactly that. Before
// the first, a run by time knows where its traces start and tells a loss
// there as fact; a wheel run may say that traces may have been lost.
// After the last, it counts up to the furthest position it was handed, and
// where more were lost says that they may have been, unless the CU was
// lost, which the crew is told. Nothing is counted or told as fact that
// was not lost, and a "may" needs a packet the cable harmed or the full
// ring dropped on its side of the traces handed on.
void CheckLosses(const TModelCu& Cu, const TUnit& Unit, bool bCuLost)
{
    const T_CU_Link::TLosses Losses = Link().GetLosses();
    const THandedOn& Handed = Unit.Handed();
    const std::vector<TSentTrace>& Sent = Cu.Sent();
    const unsigned uInterval = Unit.RunSettings().m_szInterval;
    Check(!(Losses.m_bBeforeFirst && Losses.m_bMayBeforeFirst), "lost and maybe lost at once");
    if (!Handed.m_szCount)
    {
        Check(!Losses.m_ulTraces && !Losses.m_bBeforeFirst && !Losses.m_bAfterLastUncounted,
              "a loss told of traces where none was handed on");
        Check(Sent.empty() || bCuLost || Losses.m_bMayBeforeFirst,
              "no trace handed on, and no loss told");
        Check(!Losses.m_bMayBeforeFirst || Cu.HarmedBetween(0, Cu.Packets()),
              "a loss told where no packet was harmed");
        return;
    }
    const size_t szFirstPacket = Sent[Handed.m_szFirst].szPacket;
    const size_t szLastPacket = Sent[Handed.m_szLast].szPacket;
    const unsigned long ulBefore = Handed.m_szFirst;
    const unsigned long ulBetween = Handed.m_szLast + 1 - Handed.m_szFirst - Handed.m_szCount;
    const unsigned long ulAfter = Sent.size() - Handed.m_szLast - 1;
    const unsigned long ulKnownAfter =
        std::min<unsigned long>(ulAfter, std::max<long>(Handed.m_lBeyondLast, 0) / uInterval);

    Check(Losses.m_ulAfterLast <= Losses.m_ulTraces &&
              Losses.m_ulTraces - Losses.m_ulAfterLast == ulBetween,
          "the traces lost between traces handed on miscounted");

    const bool bByTime = Unit.RunSettings().m_MeasMode == AM_TIME;
    Check(!Losses.m_bBeforeFirst || ulBefore, "traces told lost before the first, none were");
    Check(!ulBefore || Losses.m_bBeforeFirst || (!bByTime && Losses.m_bMayBeforeFirst),
          "traces lost before the first, and not told");
    Check(!Losses.m_bMayBeforeFirst || Cu.HarmedBetween(0, szFirstPacket),
          "traces told maybe lost before the first where no packet was harmed");

    Check(Losses.m_ulAfterLast <= ulAfter, "more traces counted after the last than were lost");
    Check(Losses.m_ulAfterLast >= ulKnownAfter,
          "traces lost after the last up to a position handed on, and not counted");
    Check(Losses.m_ulAfterLast == ulAfter || Losses.m_bAfterLastUncounted || bCuLost,
          "traces lost after the last, neither counted nor told");
    Check(!Losses.m_bAfterLastUncounted || Cu.HarmedBetween(szLastPacket, Cu.Packets()),
          "traces told maybe lost after the last where no packet was harmed");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t szSize)
{
    TInput Input(pData, szSize);
    const TRunChoice Choice = ChooseRun(Input);
    eth_SetOwnAddress(FUZZ_UNIT);
    eth_BeginCollect();
    g_Ethernet.init_buffers();
    TCable Cable;
    TRingWatch Ring;
    TModelCu Cu(Choice, Cable, Ring);
    Cu.SetUp(Choice);
    // As a run empties the rings before its start command; its start's
    // answer comes after.
    eth_EmptyDataRingAt(Choice.uRingStart);
    TUnit Unit(Choice, Cu.Sent());
    if (!Cu.Start(Choice.wStartCounter))
        return 0;
    TRun Run(Cu, Cable, Unit);
    Run.Play(Input);
    const bool bCuLost = Run.Finish();
    if (Unit.Forged())
        return 0;
    Check(!Ring.DroppedWithRoom(), "the ring dropped a packet it had room for");
    CheckLosses(Cu, Unit, bCuLost);
    return 0;
}
