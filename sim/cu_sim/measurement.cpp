/*
 * Produces the content of a measurement stream: traces, positions, button and battery values,
 * packed into payloads that the caller sends. Start fixes the settings and the origin, Due makes
 * what has fallen due by a given time, and Stop makes the remainder and a closing position. In
 * time mode the clock drives the traces, in wheel mode the simulated wheel, whose count is kept in
 * the command set and brought up to date by TurnWheel before it is used. Callers pass the current
 * time, which should not run backwards between calls.
 */
#include "measurement.h"

#include <algorithm>
#include <cmath>

namespace cusim
{

namespace
{

const uint8_t ELEMENT_TRACE = 'f';
const uint8_t ELEMENT_EM = '\\';
const uint8_t ELEMENT_WHEEL = ':';
const uint8_t ELEMENT_TIME = ';';
const uint8_t ELEMENT_BUTTONS = ']';
const uint8_t ELEMENT_BATTERY = 'M';

const std::chrono::milliseconds KEEP_ALIVE(500);
const std::chrono::milliseconds BATTERY_PERIOD(1000);
const double TICKS_PER_SECOND = 1024;
// The most traces a packet holds.
const unsigned long LARGEST_PACK = 100;
// The most traces one look makes. A simulator held up on a loaded machine
// falls behind the clock: it catches up a look at a time, sending as it
// goes and hearing commands between looks, where one look for all it owed
// left the cable silent and the CU deaf for seconds.
const unsigned LOOK_TRACES = 64;

void PutElement(TBytes& Elements, uint8_t cType, const TBytes& Payload)
{
    // The length covers the type byte, the zero byte and the payload, not itself: a two-byte
    // payload gives length 4 and an element of 6 bytes. A payload must stay within 65533 bytes to
    // fit.
    PutWord(Elements, static_cast<uint16_t>(2 + Payload.size()));
    Elements.push_back(cType);
    Elements.push_back(0);
    Elements.insert(Elements.end(), Payload.begin(), Payload.end());
}

TBytes WordPayload(uint16_t wValue)
{
    TBytes Payload;
    PutWord(Payload, wValue);
    return Payload;
}

TBytes TraceElement(uint32_t uNumber, const std::vector<int16_t>& Samples)
{
    TBytes Payload;
    PutLong(Payload, uNumber);
    for (const int16_t nSample : Samples)
        PutWord(Payload, static_cast<uint16_t>(nSample));
    TBytes Element;
    PutElement(Element, ELEMENT_TRACE, Payload);
    return Element;
}

} // namespace

TMeasurement::TMeasurement(TCommandSet& Commands, const TRadar& Radar)
    : m_Commands(Commands), m_Radar(Radar), m_WheelMoved(TClock::now())
{
}

void TMeasurement::Start(TClock::time_point Now)
{
    // The wheel must be brought up to now first, since Counted() below sets the stream's first
    // trace and its origin.
    TurnWheel(Now);
    // Window, interval and mode stay as they are now for the whole stream, while EM values,
    // battery and direction are asked of the command set each time.
    m_Settings = m_Commands.Acquisition();
    m_bStreaming = true;
    m_Start = m_LastSent = Now;
    // Dated back one period, so that the first look reports the battery at once.
    m_LastBattery = Now - BATTERY_PERIOD;
    m_llNextTrace = m_Settings.bWheelMode ? Counted() : 0;
    m_llStreamStart = Counted();
    m_bButtonsSent = false;
    m_ulTraces = 0;
    m_Held.clear();
    m_uHeldTraces = 0;
}

// Every pulse the wheel counted by the stop is owed its trace; in time
// mode a stream behind the clock ends where it got to.
std::vector<TBytes> TMeasurement::Stop(TClock::time_point Now)
{
    std::vector<TBytes> Packets = Due(Now);
    if (!m_bStreaming)
        return Packets;
    // One look makes at most LOOK_TRACES, so 150 owed traces take looks of 64, 64 and 22. Now
    // stays the same, so the wheel does not move on meanwhile and the loop ends.
    while (m_Settings.bWheelMode && m_llNextTrace <= Counted())
    {
        const std::vector<TBytes> More = Due(Now);
        Packets.insert(Packets.end(), More.begin(), More.end());
    }
    // Traces still held must go ahead of the closing position.
    SendHeld(Packets);
    TBytes Last;
    // In time mode the position does not pass the traces made: with trace 50 next, a clock at tick
    // 200 gives 49, a clock at tick 47 gives 47.
    PutPosition(Last, m_Settings.bWheelMode ? m_Commands.Wheel()
                                            : int32_t(std::min(Ticks(Now), m_llNextTrace - 1)));
    Packets.push_back(Last);
    m_bStreaming = false;
    if (!m_bEndJoined)
        return Packets;
    TBytes Joined;
    for (const TBytes& Elements : Packets)
        Joined.insert(Joined.end(), Elements.begin(), Elements.end());
    return std::vector<TBytes>(1, Joined);
}

TBytes TMeasurement::SingleTrace(TClock::time_point Now)
{
    TurnWheel(Now);
    // Single traces have a numbering of their own, which Start does not reset.
    const uint32_t uNumber = m_uSingleTraces++;
    return TraceElement(uNumber, Samples(uNumber, Walked(Counted()), m_Commands.Acquisition()));
}

// A trace is due at every interval: of ticks in time mode, of pulses
// counted in the measuring direction in wheel mode (none while the wheel
// turns back), a look making LOOK_TRACES at most. Traces held for a packet
// go out once a look finds none due.
std::vector<TBytes> TMeasurement::Due(TClock::time_point Now)
{
    std::vector<TBytes> Packets;
    if (!m_bStreaming)
        return Packets;
    TurnWheel(Now);
    const int64_t llFirstDue = m_llNextTrace;
    // An interval of 0 counts as 1; otherwise the loop below would not advance.
    const int64_t llInterval = m_Settings.uInterval ? m_Settings.uInterval : 1;
    // The limit is inclusive, hence the minus one: from trace 100 at interval 5 it is 100 + 63 x 5
    // = 415, which makes 64 traces. The rest waits for the next look.
    const int64_t llLast = std::min(m_Settings.bWheelMode ? Counted() : Ticks(Now),
                                    llFirstDue + (LOOK_TRACES - 1) * llInterval);
    for (; m_llNextTrace <= llLast; m_llNextTrace += llInterval)
    {
        // Multiplying by the direction again turns the count back into the wheel's own value:
        // wheel -40 measured backwards counts as 40 and is sent as -40. In time mode all traces of
        // a look share the present wheel position.
        if (m_Settings.bWheelMode)
            AddTrace(Packets, uint32_t(m_llNextTrace), Walked(m_llNextTrace),
                     int32_t(m_llNextTrace * Direction()));
        else
            AddTrace(Packets, uint32_t(m_llNextTrace), Walked(Counted()), int32_t(m_llNextTrace));
    }
    // Dropped traces move the number on too, so a look that only drops traces does not send the
    // held ones.
    if (m_llNextTrace == llFirstDue)
        SendHeld(Packets);
    // Must follow the traces: the keep-alive in it depends on whether this look has already made a
    // packet.
    AddStatus(Packets, Now);
    if (!Packets.empty())
        m_LastSent = Now;
    return Packets;
}

void TMeasurement::AddTrace(std::vector<TBytes>& Packets, uint32_t uNumber, double dPosition,
                            int32_t lPosition)
{
    // A dropped trace leaves a gap in the numbers, since Due counts on: dropping 2 from trace 10
    // at interval 1 makes 12 the next one sent. It is not counted as made.
    if (m_ulDrop)
    {
        --m_ulDrop;
        return;
    }
    TBytes Elements = TraceElement(uNumber, Samples(uNumber, dPosition, m_Settings));
    if (m_Settings.bEm)
    {
        TBytes Em;
        for (const int16_t nValue : m_Commands.Acquisition().EmValues)
            PutWord(Em, static_cast<uint16_t>(nValue));
        PutElement(Elements, ELEMENT_EM, Em);
    }
    PutPosition(Elements, lPosition);
    Pack(Packets, Elements, true);
    ++m_ulTraces;
}

// Numbered samples are 1 + (257 x number + 7 x i) mod 32000: never zero,
// and told apart from the trace of another number.
std::vector<int16_t> TMeasurement::Samples(uint32_t uNumber, double dPosition,
                                           const TAcquisition& Settings) const
{
    if (!m_bNumbered)
    {
        const TTraceWindow Window = {Settings.uWindow, Settings.uFrequencyStep, Settings.uSamples,
                                     Settings.dCalibration};
        return m_Radar.Trace(dPosition, Window);
    }
    std::vector<int16_t> Values(Settings.uSamples);
    // Trace 2, sample 3 is 1 + 514 + 21 = 536. The 64-bit products cannot overflow for 32-bit
    // inputs, and the result, 1 to 32000, fits a signed 16-bit sample.
    for (uint32_t i = 0; i < Settings.uSamples; ++i)
        Values[i] = static_cast<int16_t>(1 + (257 * uint64_t(uNumber) + 7 * uint64_t(i)) % 32000);
    return Values;
}

// Values that come while traces are held go with them.
void TMeasurement::Pack(std::vector<TBytes>& Packets, const TBytes& Elements, bool bTrace)
{
    if (m_uPack == 1 || (!bTrace && !m_uHeldTraces))
    {
        // Traces may still be held from before the pack size was set to 1; sending them first
        // keeps the order.
        SendHeld(Packets);
        Packets.push_back(Elements);
        return;
    }
    m_Held.insert(m_Held.end(), Elements.begin(), Elements.end());
    // Only traces raise the count, as the increment is skipped for status values. The comparison
    // is >= because the pack size may have been lowered below the number already held.
    if (bTrace && ++m_uHeldTraces >= m_uPack)
        SendHeld(Packets);
}

void TMeasurement::SendHeld(std::vector<TBytes>& Packets)
{
    if (m_Held.empty())
        return;
    Packets.push_back(m_Held);
    m_Held.clear();
    m_uHeldTraces = 0;
}

void TMeasurement::AddStatus(std::vector<TBytes>& Packets, TClock::time_point Now)
{
    TBytes Elements;
    if (!m_bButtonsSent || m_Commands.ButtonWord() != m_wSentButtons)
    {
        PutElement(Elements, ELEMENT_BUTTONS, WordPayload(m_Commands.ReadButtonWord()));
        // The word is fetched again after the read, so the next look compares with the state the
        // read left behind.
        m_wSentButtons = m_Commands.ButtonWord();
        m_bButtonsSent = true;
    }
    if (Now - m_LastBattery >= BATTERY_PERIOD)
    {
        PutElement(Elements, ELEMENT_BATTERY, WordPayload(m_Commands.Acquisition().wBattery));
        m_LastBattery = Now;
    }
    // The keep-alive goes out only when this look has nothing else to send and nothing was sent
    // for 500 ms.
    if (Elements.empty() && Packets.empty() && Now - m_LastSent >= KEEP_ALIVE)
        PutPosition(Elements, m_Settings.bWheelMode ? m_Commands.Wheel() : int32_t(Ticks(Now)));
    if (!Elements.empty())
        Pack(Packets, Elements, false);
}

void TMeasurement::PutPosition(TBytes& Elements, int32_t lPosition) const
{
    TBytes Payload;
    PutLong(Payload, static_cast<uint32_t>(lPosition));
    PutElement(Elements, m_Settings.bWheelMode ? ELEMENT_WHEEL : ELEMENT_TIME, Payload);
}

int64_t TMeasurement::Ticks(TClock::time_point Now) const
{
    const auto Elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Now - m_Start);
    // Half a second is 500000 x 1024 / 1000000 = 512 ticks; fractions are cut off.
    return static_cast<int64_t>(Elapsed.count() * TICKS_PER_SECOND / 1e6);
}

int64_t TMeasurement::Counted() const
{
    // With a negative direction the count rises as the wheel value falls, so the rest of the code
    // can treat measuring as counting up.
    return int64_t(m_Commands.Wheel()) * Direction();
}

double TMeasurement::Walked(int64_t llCounted) const
{
    // On a grid the distance runs from the stream's start, otherwise from wheel zero: count 700,
    // start 200 and 100 pulses per metre give 5 m or 7 m.
    return (llCounted - (m_Radar.WalksGrid() ? m_llStreamStart : 0)) / m_Radar.PulsesPerMetre();
}

// A CU that was told no direction counts forward.
int32_t TMeasurement::Direction() const
{
    return m_Commands.Acquisition().lDirection < 0 ? -1 : 1;
}

void TMeasurement::TurnWheel(TClock::time_point Now)
{
    const double dSeconds = std::chrono::duration<double>(Now - m_WheelMoved).count();
    m_WheelMoved = Now;
    // The wheel is stored in whole pulses, so the fraction is carried over; without it, frequent
    // looks at a slow wheel would never move it. At 10 pulses a second, looks 40 ms apart add 0.4
    // each and the third reaches 1.
    const double dWheel = m_Commands.Wheel() + m_dWheelFraction + m_dWheelSpeed * dSeconds;
    // Rounding down keeps the fraction from 0 to below 1 when turning back as well: -0.3 becomes
    // pulse -1 and fraction 0.7.
    const double dWhole = std::floor(dWheel);
    if (m_bWheelStops && (m_dWheelSpeed > 0 ? dWhole >= m_llWheelStop : dWhole <= m_llWheelStop))
    {
        // The wheel is set to the stop itself, so a late look does not carry it beyond.
        m_Commands.SetWheel(static_cast<int32_t>(m_llWheelStop));
        m_dWheelFraction = 0;
        m_dWheelSpeed = 0;
        m_bWheelStops = false;
        return;
    }
    m_Commands.SetWheel(static_cast<int32_t>(dWhole));
    m_dWheelFraction = dWheel - dWhole;
}

std::string TMeasurement::Control(const TWords& Words, TClock::time_point Now)
{
    if (Words[0] == "wheel-speed")
    {
        ExpectWords(Words, 2, 3);
        // The time up to now is settled at the old speed before the new one takes over. It also
        // makes the wheel count current for the stop reckoned from it.
        TurnWheel(Now);
        m_dWheelSpeed = Real(Words[1], "wheel speed");
        // A turn of a known length ends where it should, however late the
        // one who asked for it looks again.
        m_bWheelStops = Words.size() == 3 && m_dWheelSpeed != 0;
        if (m_bWheelStops)
            m_llWheelStop = m_Commands.Wheel() + (m_dWheelSpeed > 0 ? 1 : -1) *
                                                     int64_t(Number(Words[2], INT32_MAX, "pulses"));
        return std::string();
    }
    return StreamControl(Words);
}

std::string TMeasurement::StreamControl(const TWords& Words)
{
    // Repeated requests add up rather than replace each other.
    if (Words.size() == 3 && Words[1] == "drop")
        m_ulDrop += Number(Words[2], 1000000, "traces");
    else if (Words.size() == 3 && Words[1] == "pack")
    {
        const unsigned long ulPack = Number(Words[2], LARGEST_PACK, "traces a packet");
        if (ulPack == 0)
            throw TBadLine("a packet holds one trace or more");
        m_uPack = static_cast<unsigned>(ulPack);
    }
    else if (Words.size() == 3 && Words[1] == "samples" &&
             (Words[2] == "radar" || Words[2] == "numbered"))
        m_bNumbered = Words[2] == "numbered";
    else if (Words.size() == 3 && Words[1] == "end" &&
             (Words[2] == "apart" || Words[2] == "joined"))
        m_bEndJoined = Words[2] == "joined";
    else if (Words.size() == 3 && Words[1] == "start" &&
             (Words[2] == "at-once" || Words[2] == "on-answer"))
        m_bStartOnAnswer = Words[2] == "on-answer";
    else
        throw TBadLine("stream drop N, stream pack N, stream samples radar|numbered, stream end "
                       "apart|joined or stream start at-once|on-answer");
    return std::string();
}

bool TMeasurement::Knows(const std::string& Name) const
{
    return Name == "streaming" || Name == "traces" || Name == "single-traces" ||
           Name == "wheel-speed";
}

// Any name not tested here yields the wheel speed, so callers should ask Knows first.
std::string TMeasurement::Get(const std::string& Name) const
{
    if (Name == "streaming")
        return m_bStreaming ? "1" : "0";
    if (Name == "traces")
        return std::to_string(m_ulTraces);
    if (Name == "single-traces")
        return std::to_string(m_uSingleTraces);
    char Text[32];
    // Seventeen significant digits are enough to read back exactly the same double.
    snprintf(Text, sizeof Text, "%.17g", m_dWheelSpeed);
    return Text;
}

} // namespace cusim
