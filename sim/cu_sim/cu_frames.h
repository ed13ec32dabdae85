#ifndef YRB_SIM_CU_SIM_CU_FRAMES_H
#define YRB_SIM_CU_SIM_CU_FRAMES_H

// The simulated CU's frames: the commands it receives and the packets it
// sends. Written from the CU's side of the link and on purpose sharing
// nothing with the unit's code, so that a misreading on either side shows
// as a failing test instead of agreeing with itself.
//
// Command (unit to CU), 104 bytes: destination, source, EtherType 0x5555,
// counter, code, sub-code (16 bits each), five 32-bit parameters, 60 zero
// bytes, pad count 0, last-frame flag 1, frame number 1.
//
// CU frame: destination, source, EtherType 0x5555, packet number (16
// bits), kind (1 answer, 2 data, 3 error report), code byte, counter (16
// bits), payload, padding, then the trailer at the very end: pad count,
// last-frame flag, frame number (16 bits, from 1). All big-endian.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace cusim
{

typedef std::array<uint8_t, 6> TMac;
typedef std::vector<uint8_t> TBytes;

const uint16_t CU_ETHER_TYPE = 0x5555;
const size_t COMMAND_SIZE = 104;
// Frames on a cable are never shorter; a veth does not pad, so the CU pads
// itself, ahead of the trailer.
const size_t MIN_FRAME = 60;
// The largest frame on a link of the usual MTU, the CU's own limit until
// told a larger one.
const size_t MAX_FRAME = 1514;
const size_t ETHERNET_HEADER = 14;
const size_t CU_HEADER = 20;
const size_t CU_TRAILER = 4;
const size_t ANSWER_PAYLOAD = 24;

const uint8_t KIND_ANSWER = 1;
const uint8_t KIND_DATA = 2;
const uint8_t KIND_ERROR = 3;

const TMac BROADCAST = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// Big-endian, as every field of the link but one.
void PutWord(TBytes& Bytes, uint16_t wValue);
void PutLong(TBytes& Bytes, uint32_t uValue);

std::string MacText(const TMac& Mac);
// "aa:bb:cc:dd:ee:ff"; false for anything else.
bool ParseMac(const std::string& Text, TMac& Mac);

struct TCommand
{
    TMac Destination;
    TMac Source;
    uint16_t wCounter = 0;
    uint16_t wCode = 0;
    uint16_t wSub = 0;
    uint32_t P[5] = {};
    // 104 bytes with zeros and trailer as they must be.
    bool bWellFormed = false;
};

// False when the frame is no command at all (another EtherType, or too
// short to hold the parameters).
bool ParseCommand(const uint8_t* pFrame, size_t szLength, TCommand& Command);

struct TPacket
{
    uint8_t cKind = KIND_ANSWER;
    uint8_t cCode = 0;
    uint16_t wCounter = 0;
    TBytes Payload;
};

// The CU's replies to a command: its answer, whose payload is padded with
// zeros to ANSWER_PAYLOAD bytes, and its error report, which carries the
// command's code and the error code. A reply's code byte is the low byte of
// the command's code.
TPacket AnswerPacket(uint16_t wCode, uint16_t wCounter, const TBytes& Payload);
TPacket ErrorPacket(uint16_t wCode, uint16_t wCounter, uint16_t wError);

// What makes a frame one the CU would never send. Such a frame takes the
// number the CU's next packet will carry, but the CU's numbering does not
// move, so a unit that took it would see the next real packet as a jump.
struct TForgery
{
    bool bFrom = false;
    TMac From{};
    bool bTo = false;
    TMac To{};
    bool bType = false;
    uint16_t wType = 0;
    // A pad count that is not the padding's length.
    bool bPad = false;
    uint8_t cPad = 0;
    // No padding to the minimum: the frame is as short as its content.
    bool bNoPad = false;
    // Bytes cut off before the trailer (from the padding, the payload, and
    // down to the Ethernet header), so the trailer ends a short frame.
    size_t szTrim = 0;

    bool Any() const { return bFrom || bTo || bType || bPad || bNoPad || szTrim; }
};

// Faults of the CU's framing, each applied once, to the first packet it
// fits.
enum TFaultKind
{
    // The packet number jumps forward by the fault's count.
    FAULT_JUMP_PACKET,
    // The same, on the next data packet only: a packet of no data lost
    // ahead of it.
    FAULT_JUMP_DATA,
    // A packet of two frames or more skips a frame number after its first.
    FAULT_JUMP_FRAME,
    // A packet of two frames or more loses its last frame.
    FAULT_DROP_LAST_FRAME,
    // After the packet, one more frame of it follows its last frame.
    FAULT_EXTRA_FRAME
};

struct TFault
{
    TFaultKind Kind;
    unsigned uCount = 0;
};

// Turns packets into frames: consecutive packet numbers across all kinds,
// payloads split at the largest frame, frame numbers 1..k with the
// last-frame flag on frame k, every frame padded to the minimum.
class TFramer
{
public:
    explicit TFramer(const TMac& Own) : m_Own(Own) {}

    void SetOwnAddress(const TMac& Own) { m_Own = Own; }
    const TMac& OwnAddress() const { return m_Own; }
    void SetNextPacketNumber(uint16_t wNumber) { m_wNextPacket = wNumber; }
    uint16_t NextPacketNumber() const { return m_wNextPacket; }
    // MIN_FRAME..szLargest, what the interface takes; a frame other than a
    // packet's last is never padded, so it must hold at least MIN_FRAME
    // bytes of its own.
    bool SetMaxFrame(size_t szBytes, size_t szLargest);
    void AddFault(const TFault& Fault) { m_Faults.push_back(Fault); }

    std::vector<TBytes> Frames(const TPacket& Packet, const TMac& To,
                               const TForgery& Forgery = TForgery());

private:
    std::vector<TBytes> Split(const TPacket& Packet, uint16_t wNumber, const TMac& To,
                              const TForgery& Forgery) const;
    void ApplyFaults(std::vector<TBytes>& Frames, const TPacket& Packet, uint16_t& wNumber,
                     const TMac& To);

    TMac m_Own;
    // The CU's first packet is number 1.
    uint16_t m_wNextPacket = 1;
    size_t m_szMaxFrame = MAX_FRAME;
    std::deque<TFault> m_Faults;
};

// Data frames lost on the cable, by a pattern: the CU sends them, the unit
// never sees them. Answers and error reports are never lost.
struct TLossPattern
{
    enum TKind
    {
        NONE,
        // Every uEvery-th data frame on the wire.
        DATA_FRAME,
        // Frame uFrame (0: the last) of a data packet of two frames or more
        // that has it.
        FRAME,
        // A data packet of more than uFrame frames keeps its first uFrame,
        // and the data packet after it loses its first uFrame.
        SPLICE,
        // A whole data packet.
        PACKET,
        // At the next stop of a stream, the data packet sent last before it
        // and the data packets the stop sends ahead of its answer: all but
        // the last, the stream's last position (BEFORE_STOP), or all of them
        // (AT_STOP).
        BEFORE_STOP,
        AT_STOP,
        // At the next stop of a stream, the data packets it sends ahead of
        // its answer, the packet before it kept.
        STOP_END,
        // Every data packet after the next one that holds a position and
        // no trace (the stream's keep-alive): that one arrives, none after
        // it.
        AFTER_POSITION
    } Kind = NONE;
    unsigned uFrame = 0;
    // Every uEvery-th data frame, or packet the pattern fits; 0 the next
    // one only.
    unsigned uEvery = 0;
};

class TWireLoss
{
public:
    // The pattern from now on, its count starting afresh.
    void Set(const TLossPattern& Pattern);
    // The frames of a data packet that reach the cable, the packet holding
    // a position and no trace or not; those lost are taken out.
    void Apply(std::vector<TBytes>& Frames, bool bPositionOnly);
    // Frames lost since the pattern was set.
    unsigned long LostFrames() const { return m_ulLost; }
    // The loss waits for the next stop of a stream.
    bool AwaitsStop() const;
    // And takes the data packet sent last before the stop with it.
    bool TakesPacketBeforeStop() const;
    // The stop came, with szPackets data packets to send in turn, the one
    // sent last before it first: those the loss takes are lost whole as
    // they are sent, and the loss is done.
    void StopCame(size_t szPackets);

private:
    bool Fits(const std::vector<TBytes>& Frames) const;
    // Whether the frame or the packet the pattern fits, counted now, is
    // lost.
    bool Due();
    void Lose(std::vector<TBytes>& Frames, size_t szFirst, size_t szCount);

    TLossPattern m_Pattern;
    unsigned long m_ulCounted = 0;
    // The first frames the next data packet loses, the splice's second half.
    unsigned m_uHeadLost = 0;
    // The data packets lost whole next, those of a stop.
    size_t m_szPacketsLost = 0;
    // The packet a loss after a position waited for went out.
    bool m_bPositionSent = false;
    unsigned long m_ulLost = 0;
};

} // namespace cusim

#endif
