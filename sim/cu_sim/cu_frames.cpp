/*
 * Translates between raw Ethernet frames and the simulated CU's commands and packets, and takes
 * out frames that are to be lost on the cable. ParseCommand reads what arrives; AnswerPacket and
 * ErrorPacket build replies, which TFramer::Frames numbers, splits, pads and, if a fault is
 * queued, distorts. TWireLoss::Apply then works on a finished list of frames, so a lost packet has
 * still used up its packet number. Both classes carry state from packet to packet, so packets must
 * pass through them in sending order.
 */
#include "cu_frames.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

namespace cusim
{

namespace
{

// The zeros start after the 14-byte Ethernet header, three 16-bit fields and five 32-bit
// parameters: 14 + 6 + 20 = 40.
const size_t COMMAND_ZEROS_BEGIN = 40;
const size_t COMMAND_TRAILER = 100;

uint16_t Word(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

uint32_t Long(const uint8_t* p)
{
    // The high half is widened before the shift, since a word of 0x8000 or more shifted by 16
    // would not fit a signed int.
    return static_cast<uint32_t>(Word(p)) << 16 | Word(p + 2);
}

void SetFrameNumber(TBytes& Frame, uint16_t wNumber)
{
    // The frame number is the last two bytes whatever the payload and padding, so it can be
    // changed after the frame is built.
    Frame[Frame.size() - 2] = static_cast<uint8_t>(wNumber >> 8);
    Frame[Frame.size() - 1] = static_cast<uint8_t>(wNumber);
}

uint16_t FrameNumber(const TBytes& Frame)
{
    return Word(Frame.data() + Frame.size() - 2);
}

TBytes BuildFrame(const TMac& From, const TMac& To, uint16_t wNumber, const TPacket& Packet,
                  const uint8_t* pChunk, size_t szChunk, bool bLast, uint16_t wFrame,
                  const TForgery& Forgery)
{
    TBytes Frame(To.begin(), To.end());
    Frame.insert(Frame.end(), From.begin(), From.end());
    PutWord(Frame, Forgery.bType ? Forgery.wType : CU_ETHER_TYPE);
    PutWord(Frame, wNumber);
    Frame.push_back(Packet.cKind);
    Frame.push_back(Packet.cCode);
    PutWord(Frame, Packet.wCounter);
    Frame.insert(Frame.end(), pChunk, pChunk + szChunk);
    size_t szPad = 0;
    // The trailer counts towards the minimum: an answer has 20 + 24 = 44 bytes before it, so 60 -
    // 44 - 4 = 12 bytes of padding are added.
    if (!Forgery.bNoPad && Frame.size() + CU_TRAILER < MIN_FRAME)
        szPad = MIN_FRAME - Frame.size() - CU_TRAILER;
    Frame.insert(Frame.end(), szPad, 0);
    // The limit keeps the 14 header bytes however large the trim is; the frame already holds at
    // least 20 bytes here, so the subtraction cannot wrap.
    Frame.resize(Frame.size() - std::min(Forgery.szTrim, Frame.size() - ETHERNET_HEADER));
    // Unless forged, the count is that of the padding added above, even if the trim has since cut
    // some of it away.
    Frame.push_back(Forgery.bPad ? Forgery.cPad : static_cast<uint8_t>(szPad));
    Frame.push_back(bLast ? 1 : 0);
    PutWord(Frame, wFrame);
    return Frame;
}

} // namespace

void PutWord(TBytes& Bytes, uint16_t wValue)
{
    Bytes.push_back(static_cast<uint8_t>(wValue >> 8));
    Bytes.push_back(static_cast<uint8_t>(wValue));
}

void PutLong(TBytes& Bytes, uint32_t uValue)
{
    PutWord(Bytes, static_cast<uint16_t>(uValue >> 16));
    PutWord(Bytes, static_cast<uint16_t>(uValue));
}

std::string MacText(const TMac& Mac)
{
    char Text[18];
    snprintf(Text, sizeof Text, "%02x:%02x:%02x:%02x:%02x:%02x", Mac[0], Mac[1], Mac[2], Mac[3],
             Mac[4], Mac[5]);
    return Text;
}

bool ParseMac(const std::string& Text, TMac& Mac)
{
    // With exactly 17 characters, every index used below is in range; the last pair sits at 15 and
    // 16 and has no colon after it.
    if (Text.size() != 17)
        return false;
    for (size_t i = 0; i < Mac.size(); ++i)
    {
        const std::string Part = Text.substr(3 * i, 2);
        // Both digits are checked before stoul, which would throw on other text and would accept a
        // blank or a sign. On failure the bytes already read stay in Mac.
        if (!isxdigit(static_cast<unsigned char>(Part[0])) ||
            !isxdigit(static_cast<unsigned char>(Part[1])) || (i < 5 && Text[3 * i + 2] != ':'))
            return false;
        Mac[i] = static_cast<uint8_t>(std::stoul(Part, nullptr, 16));
    }
    return true;
}

bool ParseCommand(const uint8_t* pFrame, size_t szLength, TCommand& Command)
{
    // The length is tested first, so the EtherType and the parameters, which end at byte 39, are
    // not read past the end of a short frame.
    if (szLength < COMMAND_ZEROS_BEGIN || Word(pFrame + 12) != CU_ETHER_TYPE)
        return false;
    std::copy(pFrame, pFrame + 6, Command.Destination.begin());
    std::copy(pFrame + 6, pFrame + 12, Command.Source.begin());
    Command.wCounter = Word(pFrame + 14);
    Command.wCode = Word(pFrame + 16);
    Command.wSub = Word(pFrame + 18);
    for (size_t i = 0; i < 5; ++i)
        Command.P[i] = Long(pFrame + 20 + 4 * i);
    // A wrong length, filler or trailer still yields a parsed command, only with this flag false.
    // The length comparison must stay first: it guards the reads up to byte 103.
    Command.bWellFormed = szLength == COMMAND_SIZE &&
                          std::all_of(pFrame + COMMAND_ZEROS_BEGIN, pFrame + COMMAND_TRAILER,
                                      [](uint8_t c) { return c == 0; }) &&
                          pFrame[COMMAND_TRAILER] == 0 && pFrame[COMMAND_TRAILER + 1] == 1 &&
                          Word(pFrame + COMMAND_TRAILER + 2) == 1;
    return true;
}

TPacket AnswerPacket(uint16_t wCode, uint16_t wCounter, const TBytes& Payload)
{
    TPacket Packet;
    Packet.cKind = KIND_ANSWER;
    Packet.cCode = static_cast<uint8_t>(wCode);
    Packet.wCounter = wCounter;
    Packet.Payload = Payload;
    // This also cuts a longer payload down to ANSWER_PAYLOAD, so an answer has one fixed size.
    Packet.Payload.resize(ANSWER_PAYLOAD, 0);
    return Packet;
}

TPacket ErrorPacket(uint16_t wCode, uint16_t wCounter, uint16_t wError)
{
    TPacket Packet;
    Packet.cKind = KIND_ERROR;
    Packet.cCode = static_cast<uint8_t>(wCode);
    Packet.wCounter = wCounter;
    PutWord(Packet.Payload, wCode);
    PutWord(Packet.Payload, wError);
    return Packet;
}

bool TFramer::SetMaxFrame(size_t szBytes, size_t szLargest)
{
    // A refused size leaves the former limit in force. The lower bound also keeps the chunk size
    // in Split from wrapping or becoming 0.
    if (szBytes < MIN_FRAME || szBytes > szLargest)
        return false;
    m_szMaxFrame = szBytes;
    return true;
}

std::vector<TBytes> TFramer::Frames(const TPacket& Packet, const TMac& To, const TForgery& Forgery)
{
    // A forged packet returns before ApplyFaults, so it uses up no queued fault.
    if (Forgery.Any())
        return Split(Packet, m_wNextPacket, To, Forgery);
    uint16_t wNumber = m_wNextPacket;
    std::vector<TBytes> Frames;
    ApplyFaults(Frames, Packet, wNumber, To);
    // ApplyFaults may have raised wNumber, and numbering goes on from there: with 10 next and a
    // jump of 3, this packet is 13 and the next 14. After 65535 comes 0.
    m_wNextPacket = static_cast<uint16_t>(wNumber + 1);
    return Frames;
}

// A non-last frame carries a whole number of words and is never shorter
// than MIN_FRAME, so its pad count (which the unit ignores) stays 0.
std::vector<TBytes> TFramer::Split(const TPacket& Packet, uint16_t wNumber, const TMac& To,
                                   const TForgery& Forgery) const
{
    const TMac& From = Forgery.bFrom ? Forgery.From : m_Own;
    const TMac& Destination = Forgery.bTo ? Forgery.To : To;
    // Clearing the lowest bit keeps chunks even: a limit of 1514 gives 1490 bytes, a limit of 61
    // gives 36 rather than 37.
    const size_t szChunk = (m_szMaxFrame - CU_HEADER - CU_TRAILER) & ~size_t(1);
    std::vector<TBytes> Frames;
    size_t szAt = 0;
    // The body runs once even for an empty payload, which therefore still goes out as one frame
    // with the last-frame flag.
    do
    {
        const size_t szThis = std::min(szChunk, Packet.Payload.size() - szAt);
        const bool bLast = szAt + szThis == Packet.Payload.size();
        Frames.push_back(BuildFrame(From, Destination, wNumber, Packet,
                                    Packet.Payload.data() + szAt, szThis, bLast,
                                    static_cast<uint16_t>(Frames.size() + 1), Forgery));
        szAt += szThis;
    } while (szAt < Packet.Payload.size());
    return Frames;
}

void TFramer::ApplyFaults(std::vector<TBytes>& Frames, const TPacket& Packet, uint16_t& wNumber,
                          const TMac& To)
{
    // Takes the oldest queued fault of a kind and removes it, but only if the packet fits;
    // otherwise the fault stays queued for a later packet.
    auto Take = [this](TFaultKind Kind, bool bFits, unsigned* pCount)
    {
        const auto Found = std::find_if(m_Faults.begin(), m_Faults.end(),
                                        [Kind](const TFault& Fault) { return Fault.Kind == Kind; });
        if (!bFits || Found == m_Faults.end())
            return false;
        if (pCount)
            *pCount = Found->uCount;
        m_Faults.erase(Found);
        return true;
    };
    unsigned uJump = 0;
    // If a packet jump is taken, the data jump is not looked at and waits for a later data packet.
    // Both must come before Split, which writes the number into the frames.
    if (Take(FAULT_JUMP_PACKET, true, &uJump) ||
        Take(FAULT_JUMP_DATA, Packet.cKind == KIND_DATA, &uJump))
        wNumber = static_cast<uint16_t>(wNumber + uJump);
    Frames = Split(Packet, wNumber, To, TForgery());
    if (Take(FAULT_JUMP_FRAME, Frames.size() >= 2, nullptr))
    {
        // The second frame gets number 3, so three frames are numbered 1, 3, 4.
        for (size_t i = 1; i < Frames.size(); ++i)
            SetFrameNumber(Frames[i], static_cast<uint16_t>(i + 2));
    }
    // The frame that is now last keeps its flag of 0, so the packet has no frame marked as its
    // end.
    if (Take(FAULT_DROP_LAST_FRAME, Frames.size() >= 2, nullptr))
        Frames.pop_back();
    if (Take(FAULT_EXTRA_FRAME, true, nullptr))
    {
        const uint8_t Word[2] = {0, 0};
        // The number follows that of the last frame still in the list, so it respects a skipped or
        // dropped frame number from the steps above.
        const uint16_t wNext = static_cast<uint16_t>(FrameNumber(Frames.back()) + 1);
        Frames.push_back(
            BuildFrame(m_Own, To, wNumber, Packet, Word, sizeof Word, true, wNext, TForgery()));
    }
}

// Resets pending losses too: the second half of a splice or the rest of a stop no longer strikes
// once a new pattern is set.
void TWireLoss::Set(const TLossPattern& Pattern)
{
    m_Pattern = Pattern;
    m_ulCounted = 0;
    m_uHeadLost = 0;
    m_szPacketsLost = 0;
    m_bPositionSent = false;
    m_ulLost = 0;
}

bool TWireLoss::AwaitsStop() const
{
    return TakesPacketBeforeStop() || m_Pattern.Kind == TLossPattern::STOP_END;
}

bool TWireLoss::TakesPacketBeforeStop() const
{
    return m_Pattern.Kind == TLossPattern::BEFORE_STOP || m_Pattern.Kind == TLossPattern::AT_STOP;
}

void TWireLoss::StopCame(size_t szPackets)
{
    const bool bKeepPosition = m_Pattern.Kind == TLossPattern::BEFORE_STOP;
    // With 4 packets BEFORE_STOP loses 3 and spares the final one; the other kinds lose all 4. The
    // test of szPackets keeps 0 from wrapping. The kind is not checked, so callers must see that
    // AwaitsStop() holds.
    m_szPacketsLost = bKeepPosition && szPackets ? szPackets - 1 : szPackets;
    m_Pattern.Kind = TLossPattern::NONE;
}

// A packet that lost its head to a splice is not the first half of another.
void TWireLoss::Apply(std::vector<TBytes>& Frames, bool bPositionOnly)
{
    // Losses owed from a stop come first and do not depend on the pattern, which StopCame has
    // already set to NONE.
    if (m_szPacketsLost)
    {
        --m_szPacketsLost;
        Lose(Frames, 0, Frames.size());
        return;
    }
    if (m_uHeadLost)
    {
        Lose(Frames, 0, m_uHeadLost);
        m_uHeadLost = 0;
        return;
    }
    if (m_Pattern.Kind == TLossPattern::AFTER_POSITION)
    {
        // The flag is tested before it is updated, so the packet with the position itself still
        // arrives.
        if (m_bPositionSent)
            Lose(Frames, 0, Frames.size());
        m_bPositionSent = m_bPositionSent || bPositionOnly;
        return;
    }
    // A pattern for once is gone once it struck.
    const TLossPattern Pattern = m_Pattern;
    // This kind counts frames, not packets, and the count runs on between calls: with uEvery 3 and
    // packets of two frames, the first loss is the first frame of the second packet.
    if (Pattern.Kind == TLossPattern::DATA_FRAME)
    {
        std::vector<TBytes> Kept;
        for (TBytes& Frame : Frames)
        {
            if (Due())
                ++m_ulLost;
            else
                Kept.push_back(std::move(Frame));
        }
        Frames.swap(Kept);
        return;
    }
    // Fits must come before Due, which counts: a packet the pattern does not fit neither advances
    // the count nor uses up a one-time pattern.
    if (!Fits(Frames) || !Due())
        return;
    switch (Pattern.Kind)
    {
    case TLossPattern::FRAME:
        Lose(Frames, Pattern.uFrame ? Pattern.uFrame - 1 : Frames.size() - 1, 1);
        break;
    case TLossPattern::SPLICE:
        // The count reaches past the end on purpose and Lose limits it. With uFrame 2 and five
        // frames, frames 3 to 5 go here and the next packet loses its first two.
        Lose(Frames, Pattern.uFrame, Frames.size());
        m_uHeadLost = Pattern.uFrame;
        break;
    case TLossPattern::PACKET:
        Lose(Frames, 0, Frames.size());
        break;
    default:
        break;
    }
}

bool TWireLoss::Fits(const std::vector<TBytes>& Frames) const
{
    switch (m_Pattern.Kind)
    {
    case TLossPattern::FRAME:
        return Frames.size() >= 2 && Frames.size() >= m_Pattern.uFrame;
    case TLossPattern::SPLICE:
        return Frames.size() > m_Pattern.uFrame;
    case TLossPattern::PACKET:
        return true;
    default:
        return false;
    }
}

bool TWireLoss::Due()
{
    if (m_Pattern.Kind == TLossPattern::NONE)
        return false;
    ++m_ulCounted;
    // With uEvery 3 the 3rd, 6th and 9th strike. With 0 the first one strikes and the pattern is
    // cleared, which is why Apply works from a copy.
    if (m_Pattern.uEvery)
        return m_ulCounted % m_Pattern.uEvery == 0;
    m_Pattern.Kind = TLossPattern::NONE;
    return true;
}

void TWireLoss::Lose(std::vector<TBytes>& Frames, size_t szFirst, size_t szCount)
{
    // The range is cut to the frames there are, and only frames really removed are added to the
    // loss count.
    const size_t szEnd = std::min(Frames.size(), szFirst + szCount);
    if (szFirst >= szEnd)
        return;
    Frames.erase(Frames.begin() + static_cast<long>(szFirst),
                 Frames.begin() + static_cast<long>(szEnd));
    m_ulLost += szEnd - szFirst;
}

} // namespace cusim
