#ifndef YRB_SIM_CU_SIM_MEASUREMENT_H
#define YRB_SIM_CU_SIM_MEASUREMENT_H

// The simulated CU's measurements: the stream that command 12 starts and
// 13 stops, and the single trace of command 14, as runs of elements (a
// big-endian byte length of what follows, a type character, a flag 0, the
// payload) that go out as data packets. The wheel turns here too.
//
// A stream sends, as packets of their own: each trace with its EM values
// (when the EM channel is on) and its position; the battery value every
// second; the button word whenever it changed; and a position when nothing
// went out for half a second, well inside the unit's 4 s limit. Packed,
// several traces share a packet, and so do the values that come while
// traces are held for one.

#include "command_set.h"
#include "control_words.h"
#include "cu_frames.h"
#include "radar.h"

#include <chrono>
#include <string>
#include <vector>

namespace cusim
{

typedef std::chrono::steady_clock TClock;

class TMeasurement
{
public:
    TMeasurement(TCommandSet& Commands, const TRadar& Radar);

    // Command 12: the stream (re)starts now.
    void Start(TClock::time_point Now);
    // Command 13: what was still due and a last position, the position in
    // a packet of its own or, joined, all in one packet; the stream ends.
    std::vector<TBytes> Stop(TClock::time_point Now);
    // Command 14: one trace element.
    TBytes SingleTrace(TClock::time_point Now);
    // The packets the stream owes by now; none while it is off.
    std::vector<TBytes> Due(TClock::time_point Now);
    bool Streaming() const { return m_bStreaming; }
    // A start answered late is carried out with its answer: a stream that
    // runs meanwhile runs on until then ("stream start on-answer").
    bool StartsOnAnswer() const { return m_bStartOnAnswer; }
    // The traces the stream sent since its start.
    unsigned long Traces() const { return m_ulTraces; }

    // Moves the wheel by its speed up to now.
    void TurnWheel(TClock::time_point Now);

    // "wheel-speed PULSES_PER_SECOND [LENGTH]", "stream drop N", "stream
    // pack N", "stream samples radar|numbered", "stream end apart|joined"
    // and "stream start at-once|on-answer"; the reply's text after "ok".
    std::string Control(const TWords& Words, TClock::time_point Now);
    // Values for "get": streaming, traces, single-traces.
    std::string Get(const std::string& Name) const;
    bool Knows(const std::string& Name) const;

private:
    void AddTrace(std::vector<TBytes>& Packets, uint32_t uNumber, double dPosition,
                  int32_t lPosition);
    // What a trace shows: the radar where the antenna stands, or its number.
    std::vector<int16_t> Samples(uint32_t uNumber, double dPosition,
                                 const TAcquisition& Settings) const;
    // The elements go out as a packet, or join those held for the next.
    void Pack(std::vector<TBytes>& Packets, const TBytes& Elements, bool bTrace);
    // The held elements go out, when there are any.
    void SendHeld(std::vector<TBytes>& Packets);
    std::string StreamControl(const TWords& Words);
    void AddStatus(std::vector<TBytes>& Packets, TClock::time_point Now);
    void PutPosition(TBytes& Elements, int32_t lPosition) const;
    // Ticks of 1/1024 s since the start.
    int64_t Ticks(TClock::time_point Now) const;
    // Wheel pulses counted in the measuring direction.
    int64_t Counted() const;
    // Metres walked along the radar's path at that count.
    double Walked(int64_t llCounted) const;
    int32_t Direction() const;

    TCommandSet& m_Commands;
    const TRadar& m_Radar;
    TAcquisition m_Settings;

    bool m_bStreaming = false;
    TClock::time_point m_Start;
    TClock::time_point m_LastSent;
    TClock::time_point m_LastBattery;
    // The next trace's number: ticks in time mode, counted pulses in wheel
    // mode.
    int64_t m_llNextTrace = 0;
    // The count at the last stream's start. A line of a grid starts there,
    // as the operator sets the antenna down at the line's start before
    // starting it; a profile starts at count 0.
    int64_t m_llStreamStart = 0;
    uint16_t m_wSentButtons = 0;
    bool m_bButtonsSent = false;
    unsigned long m_ulDrop = 0;
    // Traces a packet, and those held for the next with what came since.
    unsigned m_uPack = 1;
    unsigned m_uHeldTraces = 0;
    TBytes m_Held;
    bool m_bNumbered = false;
    // The stop's last data go out as one packet.
    bool m_bEndJoined = false;
    bool m_bStartOnAnswer = false;
    unsigned long m_ulTraces = 0;
    uint32_t m_uSingleTraces = 0;

    double m_dWheelSpeed = 0;
    double m_dWheelFraction = 0;
    // Where a turn told its length stands still; none while it has none.
    bool m_bWheelStops = false;
    int64_t m_llWheelStop = 0;
    TClock::time_point m_WheelMoved;
};

} // namespace cusim

#endif
