#ifndef YRB_SIM_CU_SIM_SIMULATED_CU_H
#define YRB_SIM_CU_SIM_SIMULATED_CU_H

// The simulated CU: journals every command it receives, answers it (as the
// control channel scripts), and sends what the control channel asks for.
// One thread: the frames, the control lines and the scheduled sends all
// come through the program's poll loop. README.md describes the control
// lines.

#include "command_set.h"
#include "control_words.h"
#include "cu_frames.h"
#include "endpoint.h"
#include "measurement.h"
#include "radar.h"

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace cusim
{

class TSimulatedCU
{
public:
    // Frames go to the unit's address, which the first command replaces by
    // its source. One that quits on the power-off ends, as the instrument
    // does, once it has answered the unit's power-off.
    TSimulatedCU(TEndpoint& Endpoint, const TMac& Unit, bool bQuitOnPowerOff = false);

    // ullArrived: when the frame reached the CU, in microseconds of the
    // system clock.
    void OnFrame(const uint8_t* pFrame, size_t szLength, uint64_t ullArrived);

    // One control line; the reply, "ok ..." or "error ...", without a final
    // line feed.
    std::string Control(const std::string& Line);
    bool QuitRequested() const;

    // Milliseconds until the next scheduled send, -1 when none is due.
    int MsToNextSend() const;
    void RunDueSends();

private:
    // How the next command of a code is answered, instead of plainly.
    struct TAction
    {
        enum TKind
        {
            SILENT,
            DELAY,
            STALE,
            ERROR_WITH_ANSWER,
            ERROR_ONLY,
            HOLD,
            LOST
        } Kind;
        unsigned uValue = 0;
        unsigned uInterval = 0;
    };

    void OnCommand(const TCommand& Command, uint64_t ullArrived);
    // What the CU does with a command it does not hold back; ullEntry
    // numbers the command among all those journaled.
    void React(const TCommand& Command, uint64_t ullEntry, const TAction* pAction);
    // The measurement's part of a command it carries out: the data that
    // goes ahead of the answer.
    std::vector<TBytes> Measure(const TCommand& Command);
    void SendData(const std::vector<TBytes>& Packets);
    // One data packet, unless the CU is mute; the packet that reaches the
    // traces of a mute that waits for them is the last it sends.
    void SendDataPacket(const TBytes& Elements);
    // The stop's data packets, the one withheld for a loss at the stop
    // ahead of them.
    std::vector<TBytes> StopData(std::vector<TBytes> Packets);
    void ScheduleStreamTick();
    void StreamTick();
    void Answer(const TCommand& Command, uint64_t ullEntry, const TBytes& Payload,
                const TAction* pAction);
    // The command's own answer, which the journal stamps once it left.
    void SendAnswer(const TCommand& Command, uint64_t ullEntry, const TBytes& Payload);
    void SendError(const TCommand& Command, uint16_t wError);
    // False when the interface refused a frame. Cut short, the packet's
    // last frame never goes out.
    bool SendPacket(const TPacket& Packet, const TMac& To, const TForgery& Forgery = TForgery(),
                    bool bCutShort = false);
    void Schedule(unsigned uMS, std::function<void()> Send);
    bool TakeAction(uint16_t wCode, TAction& Action);

    std::string Journal() const;
    void ForgetJournal();
    std::string Mute(const TWords& Words);
    std::string Next(const TWords& Words);
    std::string Forget(const TWords& Words);
    std::string Fault(const TWords& Words);
    std::string Lose(const TWords& Words);
    std::string Send(const TWords& Words);
    std::string Release(const TWords& Words);
    // Carries out the held commands whose traces the stream has sent.
    void ReleaseAfterTraces();
    std::string Get(const TWords& Words) const;
    std::string RunFile(const std::string& Path);

    TEndpoint& m_Endpoint;
    TFramer m_Framer;
    TWireLoss m_Loss;
    TMac m_Unit;
    // A command received, when it reached the CU and when its answer left,
    // in microseconds of the system clock; 0 while none left, as for a
    // command left unanswered, held, lost or muted.
    struct TJournalEntry
    {
        TCommand Command;
        uint64_t ullArrived = 0;
        uint64_t ullAnswered = 0;
    };
    // Every command received since the journal was last forgotten; an
    // answer that leaves later (delayed, released) finds its entry by the
    // command's number among all those journaled, unless it was forgotten.
    std::vector<TJournalEntry> m_Journal;
    uint64_t m_ullForgotten = 0;
    bool m_bMuted = false;
    // The traces of the stream's data packets that went out whole, as far
    // as the CU knows (the cable may lose them).
    unsigned long m_ulTracesSent = 0;
    // A mute due once that count reaches m_ulMuteAt, 0 for none; the packet
    // that reaches it cut short when m_bMuteCuts.
    unsigned long m_ulMuteAt = 0;
    bool m_bMuteCuts = false;
    bool m_bQuit = false;
    bool m_bQuitOnPowerOff;
    TCommandSet m_Commands;
    TRadar m_Radar;
    TMeasurement m_Measurement;
    bool m_bStreamTickDue = false;
    // While a loss waits for the next stop, the data packet sent last goes
    // out only when the next one does, so that the one before the stop is
    // there to lose; empty when none waits.
    TBytes m_Withheld;
    struct THeld
    {
        TCommand Command;
        uint64_t ullEntry;
        // The stream's trace count that releases it; 0: only a release
        // does.
        unsigned long ulUntilTraces;
    };
    // Commands held back by "next CODE hold", by code, until released.
    std::map<uint16_t, std::deque<THeld>> m_Held;
    // Answer payloads by command code, instead of the command set's.
    std::map<uint16_t, TBytes> m_Payloads;
    // Scripted actions by command code, ANY_CODE for any command.
    std::map<long, std::deque<TAction>> m_Actions;
    std::multimap<TClock::time_point, std::function<void()>> m_Sends;
};

} // namespace cusim

#endif
