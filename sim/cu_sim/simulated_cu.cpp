/*
 * Plays the CU on an Ethernet endpoint: it answers commands, sends the measurement stream, and
 * departs from normal behaviour where control lines ask for it. OnFrame filters what arrives,
 * OnCommand journals it and looks for a scripted action, and React carries it out and answers.
 * Whatever is to happen later, late answers and the stream's ticks alike, waits in the queue
 * m_Sends until RunDueSends runs it. Measured data pass through SendData and SendDataPacket, where
 * withholding and muting act, and then SendPacket, which frames them and applies losses.
 */
#include "simulated_cu.h"

#include <cstdio>
#include <fstream>

namespace cusim
{

namespace
{

// The key of actions queued under "*". Being negative, it cannot collide with a 16-bit command
// code.
const long ANY_CODE = -1;

const uint16_t CODE_START = 12;
const uint16_t CODE_STOP = 13;
const uint16_t CODE_SINGLE_TRACE = 14;
// The next tick is queued after the current one has done its sending, so the real spacing is this
// plus the time the sending took.
const unsigned STREAM_TICK_MS = 5;

std::string OkReply(const std::string& Text)
{
    return Text.empty() ? "ok" : "ok " + Text;
}

// Microseconds of the system clock, as the capture stamps a frame.
uint64_t SystemMicroseconds()
{
    // These stamps come from the system clock, while the send queue runs on the steady TClock;
    // values of the two must not be mixed.
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count());
}

// Words 0, 1, 2, ... as data, big-endian.
TBytes Counting(unsigned long ulWords)
{
    // The cast wraps the count, so word 65536 is 0 again. Three words give the bytes 00 00 00 01
    // 00 02.
    TBytes Bytes;
    Bytes.reserve(2 * ulWords);
    for (unsigned long i = 0; i < ulWords; ++i)
        PutWord(Bytes, static_cast<uint16_t>(i));
    return Bytes;
}

// The elements of a packet of a type: each a big-endian length of what
// follows, then the type.
unsigned long ElementCount(const TBytes& Elements, const std::string& Types)
{
    unsigned long ulCount = 0;
    // The length does not count its own two bytes, hence the 2 added: an element 00 04 'f' 00 and
    // two payload bytes takes 6 bytes. The check for three readable bytes guards the length and
    // the type, and even a length of 0 moves on by 2, so the loop ends.
    for (size_t szAt = 0; szAt + 3 <= Elements.size();
         szAt += 2 + (size_t(Elements[szAt]) << 8 | Elements[szAt + 1]))
        ulCount += Types.find(char(Elements[szAt + 2])) != std::string::npos;
    return ulCount;
}

// Counts elements rather than packets, because a packed packet holds several traces.
unsigned long TraceCount(const TBytes& Elements)
{
    return ElementCount(Elements, "f");
}

// A wheel's or a time position, and no trace: the stream's keep-alive.
bool HoldsPositionOnly(const TBytes& Elements)
{
    // Elements of further types beside the position do not change the result. With neither a trace
    // nor a position it is false.
    return !TraceCount(Elements) && ElementCount(Elements, ":;");
}

// Lets Send accept options anywhere among the plain arguments, as hex text and counters hold no
// "=".
bool IsOption(const std::string& Word)
{
    return Word.find('=') != std::string::npos || Word == "nopad";
}

// What "send" reads from its NAME=VALUE options.
struct TSendOptions
{
    unsigned long ulCount = 1;
    // The flags tell an option that was given from one left out, since 0 is itself a value that
    // kind and fill accept.
    bool bKind = false;
    uint8_t cKind = 0;
    uint8_t cCode = 0;
    uint16_t wWord = 0;
    bool bFill = false;
    unsigned long ulFill = 0;
    TForgery Forgery;
};

// Fills in one option per call, so when a name is repeated the later value wins.
void ReadOption(const std::string& Word, TSendOptions& Options)
{
    if (Word == "nopad")
    {
        Options.Forgery.bNoPad = true;
        return;
    }
    // Splits at the first "=": "count=3" gives "count" and "3". The bare word "nopad" has been
    // dealt with by now.
    const std::string Name = Word.substr(0, Word.find('='));
    const std::string Value = Word.substr(Word.find('=') + 1);
    TForgery& Forgery = Options.Forgery;
    if (Name == "count")
        Options.ulCount = Number(Value, 100000, "count");
    else if (Name == "kind")
        Options.bKind = true, Options.cKind = static_cast<uint8_t>(Number(Value, 255, "kind"));
    else if (Name == "code")
        Options.cCode = static_cast<uint8_t>(Number(Value, 255, "code"));
    else if (Name == "word")
        Options.wWord = Word16(Value, "word");
    else if (Name == "fill")
        Options.bFill = true, Options.ulFill = Number(Value, 10000000, "fill");
    else if (Name == "from")
        Forgery.bFrom = true, Forgery.From = Mac(Value);
    else if (Name == "to")
        Forgery.bTo = true, Forgery.To = Mac(Value);
    else if (Name == "type")
        Forgery.bType = true, Forgery.wType = Word16(Value, "type");
    else if (Name == "pad")
        Forgery.bPad = true, Forgery.cPad = static_cast<uint8_t>(Number(Value, 255, "pad"));
    else if (Name == "trim")
        Forgery.szTrim = Number(Value, 65535, "trim");
    else
        throw TBadLine("unknown option \"" + Word + "\"");
}

} // namespace

// The measurement keeps references to m_Commands and m_Radar, and queued sends capture this
// object's address, so it must stay where it was built. The unit given here is where data go until
// a well-formed command names its own sender.
TSimulatedCU::TSimulatedCU(TEndpoint& Endpoint, const TMac& Unit, bool bQuitOnPowerOff)
    : m_Endpoint(Endpoint), m_Framer(Endpoint.Address()), m_Unit(Unit),
      m_bQuitOnPowerOff(bQuitOnPowerOff), m_Measurement(m_Commands, m_Radar)
{
}

// A power-off ends the simulator once every answer that was due has gone,
// whatever the CU is doing: a stream's next tick, always due while it
// streams, is none of them.
bool TSimulatedCU::QuitRequested() const
{
    // With a stream running and one late answer queued, 2 - 1 = 1 answer is still due and the
    // simulator stays. Held commands are not in this queue and do not delay the end.
    const size_t szAnswersDue = m_Sends.size() - (m_bStreamTickDue ? 1 : 0);
    return m_bQuit || (m_bQuitOnPowerOff && m_Commands.PoweredOff() && szAnswersDue == 0);
}

void TSimulatedCU::OnFrame(const uint8_t* pFrame, size_t szLength, uint64_t ullArrived)
{
    // What does not parse, or is addressed to neither this CU nor the broadcast address, leaves no
    // entry in the journal.
    TCommand Command;
    if (!ParseCommand(pFrame, szLength, Command))
        return;
    if (Command.Destination != m_Framer.OwnAddress() && Command.Destination != BROADCAST)
        return;
    OnCommand(Command, ullArrived);
}

// The CU obeys a command it answers, also when the answer is lost on the
// way; one it leaves unanswered or answers with an error report changes
// nothing. A held command waits whole.
void TSimulatedCU::OnCommand(const TCommand& Command, uint64_t ullArrived)
{
    // Entries are numbered through for good, not by their place in the journal: with 7 forgotten
    // and 2 present the next is 9, at index 2. A late answer can thus find its entry after the
    // journal was cleared in between.
    const uint64_t ullEntry = m_ullForgotten + m_Journal.size();
    // Journaled before the checks, so malformed commands and those a muted CU ignores can be seen
    // too.
    m_Journal.push_back({Command, ullArrived});
    if (!Command.bWellFormed)
        return;
    m_Unit = Command.Source;
    // Returning before TakeAction keeps the scripted actions for the commands that come after the
    // mute ends.
    if (m_bMuted)
        return;
    TAction Action;
    const bool bScripted = TakeAction(Command.wCode, Action);
    // A value given with the hold becomes an absolute trace count: at 40 traces, "hold 10" waits
    // until 50. With 0 the command waits for "release" alone.
    if (bScripted && Action.Kind == TAction::HOLD)
        m_Held[Command.wCode].push_back(
            {Command, ullEntry, Action.uValue ? m_Measurement.Traces() + Action.uValue : 0});
    else
        React(Command, ullEntry, bScripted ? &Action : nullptr);
}

// A start that goes with its late answer leaves a running stream sending
// until then, as a CU that acts on the start only as it answers it.
void TSimulatedCU::React(const TCommand& Command, uint64_t ullEntry, const TAction* pAction)
{
    // Silence and both error kinds leave the command without effect; the remaining kinds disturb
    // just the answer.
    const bool bCarriedOut = !pAction || pAction->Kind == TAction::DELAY ||
                             pAction->Kind == TAction::STALE || pAction->Kind == TAction::LOST;
    const bool bWithAnswer = pAction && pAction->Kind == TAction::DELAY &&
                             Command.wCode == CODE_START && m_Measurement.StartsOnAnswer();
    TBytes Payload;
    if (bCarriedOut)
    {
        // The wheel catches up before Execute, so that the movement until now is settled before
        // the command can change anything.
        m_Measurement.TurnWheel(TClock::now());
        Payload = m_Commands.Execute(Command);
        // The data go out ahead of the answer, so a stop's last packets or a single trace are sent
        // before it. With a delayed answer they still leave at once.
        if (!bWithAnswer)
            SendData(Measure(Command));
    }
    // A scripted payload replaces the one from Execute. It is looked up and not used up, so it
    // holds for later answers to this code as well, including one sent along with an error report.
    const auto Scripted = m_Payloads.find(Command.wCode);
    if (Scripted != m_Payloads.end())
        Payload = Scripted->second;
    if (!bWithAnswer)
    {
        Answer(Command, ullEntry, Payload, pAction);
        return;
    }
    // Execute has already run, but Measure waits inside the closure, so the stream's start time is
    // the moment the answer leaves. Everything is captured by value because the caller's command
    // is gone by then.
    Schedule(pAction->uValue,
             [this, Command, ullEntry, Payload]
             {
                 SendData(Measure(Command));
                 SendAnswer(Command, ullEntry, Payload);
             });
}

std::vector<TBytes> TSimulatedCU::Measure(const TCommand& Command)
{
    const TClock::time_point Now = TClock::now();
    switch (Command.wCode)
    {
    case CODE_START:
        m_Measurement.Start(Now);
        // The sent traces are counted per stream. A tick still queued from an earlier stream
        // serves the new one, as ScheduleStreamTick never queues a second.
        m_ulTracesSent = 0;
        ScheduleStreamTick();
        return std::vector<TBytes>();
    case CODE_STOP:
    {
        // Must be read before Stop, which ends the stream. A stop that finds no stream skips
        // StopData and so does not use up a loss waiting for the stop.
        const bool bStreaming = m_Measurement.Streaming();
        std::vector<TBytes> Packets = m_Measurement.Stop(Now);
        return bStreaming ? StopData(std::move(Packets)) : Packets;
    }
    case CODE_SINGLE_TRACE:
        return std::vector<TBytes>(1, m_Measurement.SingleTrace(Now));
    default:
        return std::vector<TBytes>();
    }
}

// A muted CU sends nothing at all: its stream is lost.
void TSimulatedCU::SendData(const std::vector<TBytes>& Packets)
{
    if (m_bMuted)
        return;
    for (const TBytes& Elements : Packets)
    {
        // While a loss before the stop is set, the newest packet is kept back and the one before
        // it released: of A, B and C, A and B have gone and C is in hand when the stop comes.
        // Sending the older one first keeps the order.
        if (!m_Loss.TakesPacketBeforeStop())
        {
            SendDataPacket(Elements);
            continue;
        }
        if (!m_Withheld.empty())
            SendDataPacket(m_Withheld);
        m_Withheld = Elements;
    }
}

void TSimulatedCU::SendDataPacket(const TBytes& Elements)
{
    // Checked again here because a packet earlier in the same batch may have started the mute.
    if (m_bMuted)
        return;
    TPacket Packet;
    Packet.cKind = KIND_DATA;
    Packet.Payload = Elements;
    // With the mute at 100, 98 traces sent and 3 in this packet, 101 reaches the limit and the CU
    // falls silent with this packet. Packets without traces cannot trigger it.
    const unsigned long ulTraces = TraceCount(Elements);
    const bool bMutes = m_ulMuteAt && ulTraces && m_ulTracesSent + ulTraces >= m_ulMuteAt;
    const bool bCutShort = bMutes && m_bMuteCuts;
    // A packet cut short lacks its last frame, so its traces are not counted as sent.
    SendPacket(Packet, m_Unit, TForgery(), bCutShort);
    if (!bCutShort)
        m_ulTracesSent += ulTraces;
    if (!bMutes)
        return;
    m_bMuted = true;
    // Cleared so that "mute off" does not run into the same limit again.
    m_ulMuteAt = 0;
}

std::vector<TBytes> TSimulatedCU::StopData(std::vector<TBytes> Packets)
{
    if (!m_Loss.AwaitsStop())
        return Packets;
    // The withheld packet is older than what the stop produced, so it goes in front. It is part of
    // the number StopCame gets: one withheld and two from the stop make 3. That call comes before
    // the caller sends any of them.
    if (!m_Withheld.empty())
        Packets.insert(Packets.begin(), m_Withheld);
    m_Withheld.clear();
    m_Loss.StopCame(Packets.size());
    return Packets;
}

void TSimulatedCU::ScheduleStreamTick()
{
    // At most one tick is queued. A stop and restart within one tick would otherwise leave two
    // chains running, and QuitRequested subtracts just one.
    if (m_bStreamTickDue)
        return;
    m_bStreamTickDue = true;
    Schedule(STREAM_TICK_MS, [this] { StreamTick(); });
}

void TSimulatedCU::StreamTick()
{
    // The queue entry has been removed already, so the flag must go before ScheduleStreamTick can
    // queue the next. When the stream has ended no tick follows, and the chain stops until a
    // start.
    m_bStreamTickDue = false;
    if (!m_Measurement.Streaming())
        return;
    // Data first, then the releases: a command held for a number of traces is carried out after
    // the packets due at this tick were handed over.
    SendData(m_Measurement.Due(TClock::now()));
    ReleaseAfterTraces();
    ScheduleStreamTick();
}

bool TSimulatedCU::TakeAction(uint16_t wCode, TAction& Action)
{
    // Actions for the command's own code go before those for "*". With "next 13 silent" and "next
    // * delay 50" queued, the first command 13 stays unanswered and the second is answered 50 ms
    // late.
    for (const long lKey : {static_cast<long>(wCode), ANY_CODE})
    {
        auto Found = m_Actions.find(lKey);
        // A queue that has been used up stays in the map, so finding the key is not enough.
        if (Found != m_Actions.end() && !Found->second.empty())
        {
            Action = Found->second.front();
            Found->second.pop_front();
            return true;
        }
    }
    return false;
}

// Stale answers, which belong to the command before, carry zeros.
void TSimulatedCU::Answer(const TCommand& Command, uint64_t ullEntry, const TBytes& Payload,
                          const TAction* pAction)
{
    // No action means the plain case: the answer leaves at once.
    if (!pAction)
    {
        SendAnswer(Command, ullEntry, Payload);
        return;
    }
    switch (pAction->Kind)
    {
    case TAction::SILENT:
        break;
    case TAction::DELAY:
        Schedule(pAction->uValue,
                 [this, Command, ullEntry, Payload] { SendAnswer(Command, ullEntry, Payload); });
        break;
    case TAction::STALE:
    {
        // The cast wraps, so the counter before 0 is 65535.
        const uint16_t wStale = static_cast<uint16_t>(Command.wCounter - 1);
        // A value of 3 with an interval of 20 sends stale answers after 0, 20 and 40 ms and the
        // true one after 60. The stale ones bypass SendAnswer, so the journal shows no answer
        // until the true one has left.
        for (unsigned i = 0; i < pAction->uValue; ++i)
            Schedule(i * pAction->uInterval,
                     [this, Command, wStale] {
                         SendPacket(AnswerPacket(Command.wCode, wStale, TBytes()), Command.Source);
                     });
        Schedule(pAction->uValue * pAction->uInterval,
                 [this, Command, ullEntry, Payload] { SendAnswer(Command, ullEntry, Payload); });
        break;
    }
    // The unit looks for error reports once, when the answer has come: the
    // report goes first.
    case TAction::ERROR_WITH_ANSWER:
        SendError(Command, static_cast<uint16_t>(pAction->uValue));
        SendAnswer(Command, ullEntry, Payload);
        break;
    case TAction::ERROR_ONLY:
        SendError(Command, static_cast<uint16_t>(pAction->uValue));
        break;
    // Lost on the cable, the answer took its number in the CU's count of
    // packets: the unit sees the packet after it jump.
    case TAction::LOST:
        m_Framer.SetNextPacketNumber(static_cast<uint16_t>(m_Framer.NextPacketNumber() + 1));
        break;
    // OnCommand sets held commands aside, and a release passes no action, so there is nothing to
    // do here.
    case TAction::HOLD:
        break;
    }
}

// A test tells by the stamp whether an answer left in time for the unit,
// however late the unit read it.
void TSimulatedCU::SendAnswer(const TCommand& Command, uint64_t ullEntry, const TBytes& Payload)
{
    // The answer is sent even when its entry was cleared meanwhile; just the stamp is skipped,
    // since the subtraction below would go under zero. A refused frame leaves the entry
    // unanswered.
    if (!SendPacket(AnswerPacket(Command.wCode, Command.wCounter, Payload), Command.Source) ||
        ullEntry < m_ullForgotten)
        return;
    m_Journal[ullEntry - m_ullForgotten].ullAnswered = SystemMicroseconds();
}

void TSimulatedCU::SendError(const TCommand& Command, uint16_t wError)
{
    SendPacket(ErrorPacket(Command.wCode, Command.wCounter, wError), Command.Source);
}

// A data frame lost on the cable is sent all the same, as far as the CU
// knows.
bool TSimulatedCU::SendPacket(const TPacket& Packet, const TMac& To, const TForgery& Forgery,
                              bool bCutShort)
{
    // Framing comes first and the cut and the losses afterwards, so the frames that remain are
    // those of the full packet and the gap shows. Losses touch data packets alone; answers and
    // error reports pass whole.
    std::vector<TBytes> Frames = m_Framer.Frames(Packet, To, Forgery);
    if (bCutShort)
        Frames.pop_back();
    if (Packet.cKind == KIND_DATA)
        m_Loss.Apply(Frames, HoldsPositionOnly(Packet.Payload));
    for (const TBytes& Frame : Frames)
    {
        // The first refusal gives up the rest of the packet. Send reports it to the control line,
        // while the other callers go on.
        if (!m_Endpoint.Send(Frame))
        {
            fprintf(stderr, "cu_sim: a frame of %zu bytes was refused\n", Frame.size());
            return false;
        }
    }
    return true;
}

void TSimulatedCU::Schedule(unsigned uMS, std::function<void()> Send)
{
    // The delay counts from this call, on the steady clock, so setting the system time does not
    // move a queued send.
    m_Sends.emplace(TClock::now() + std::chrono::milliseconds(uMS), std::move(Send));
}

int TSimulatedCU::MsToNextSend() const
{
    // A result of -1 says that nothing is queued, as against 0 for something overdue.
    if (m_Sends.empty())
        return -1;
    const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(m_Sends.begin()->first -
                                                                            TClock::now());
    // The cast drops the fraction, so one is added: with 4.7 ms left the result is 5, and a caller
    // that waits this long does not wake just before the send is due.
    return Left.count() < 0 ? 0 : static_cast<int>(Left.count()) + 1;
}

void TSimulatedCU::RunDueSends()
{
    while (!m_Sends.empty() && m_Sends.begin()->first <= TClock::now())
    {
        // Copied and removed before it runs, because the action may queue further sends itself.
        // The loop looks at the queue and the clock afresh each time, so what falls due meanwhile
        // runs in the same call.
        const std::function<void()> Send = m_Sends.begin()->second;
        m_Sends.erase(m_Sends.begin());
        Send();
    }
}

std::string TSimulatedCU::Control(const std::string& Line)
{
    const TWords Words = SplitWords(Line);
    if (Words.empty())
        return "error empty line";
    const std::string& Verb = Words[0];
    // In the comma expressions below ExpectWords comes first, so a wrong number of words is
    // refused before anything changes. The refusals thrown here and in the helpers end as an
    // "error" reply.
    try
    {
        if (Verb == "ping")
            return ExpectWords(Words, 1, 1), "ok";
        if (Verb == "quit")
            return ExpectWords(Words, 1, 1), m_bQuit = true, "ok";
        if (Verb == "journal")
            return ExpectWords(Words, 1, 1), Journal();
        if (Verb == "clear-journal")
            return ExpectWords(Words, 1, 1), ForgetJournal(), "ok";
        if (Verb == "take-journal")
        {
            ExpectWords(Words, 1, 1);
            // Reading and clearing in one control line leaves no gap in which a command could
            // arrive and be cleared unread, as "journal" followed by "clear-journal" would.
            const std::string Text = Journal();
            ForgetJournal();
            return Text;
        }
        if (Verb == "mute")
            return Mute(Words);
        if (Verb == "payload")
        {
            ExpectWords(Words, 3, 3);
            TBytes Payload = Hex(Words[2]);
            // Shorter payloads are accepted; the limit is what an answer can carry.
            if (Payload.size() > ANSWER_PAYLOAD)
                throw TBadLine("an answer carries 24 bytes");
            m_Payloads[Word16(Words[1], "code")] = Payload;
            return "ok";
        }
        if (Verb == "next")
            return Next(Words);
        if (Verb == "forget")
            return Forget(Words);
        if (Verb == "address")
            return ExpectWords(Words, 2, 2), m_Framer.SetOwnAddress(Mac(Words[1])), "ok";
        if (Verb == "unit")
            return ExpectWords(Words, 2, 2), m_Unit = Mac(Words[1]), "ok";
        if (Verb == "packet-number")
        {
            ExpectWords(Words, 1, 2);
            // Without a number the line just reads the count; with one, the reply repeats the
            // number now in force.
            if (Words.size() == 2)
                m_Framer.SetNextPacketNumber(Word16(Words[1], "packet number"));
            return "ok " + std::to_string(m_Framer.NextPacketNumber());
        }
        if (Verb == "max-frame")
        {
            ExpectWords(Words, 2, 2);
            // The upper limit is the endpoint's own, asked for at each call.
            const size_t szLargest = m_Endpoint.LargestFrame();
            if (!m_Framer.SetMaxFrame(Number(Words[1], 0xFFFFFFFF, "frame size"), szLargest))
                throw TBadLine("frame size outside 60.." + std::to_string(szLargest));
            return "ok";
        }
        if (Verb == "fault")
            return Fault(Words);
        if (Verb == "lose")
            return Lose(Words);
        if (Verb == "send")
            return Send(Words);
        if (Verb == "set")
            return OkReply(m_Commands.Set(Words));
        if (Verb == "get")
            return Get(Words);
        if (Verb == "button")
            return OkReply(m_Commands.Button(Words));
        if (Verb == "release")
            return Release(Words);
        if (Verb == "radar")
            return OkReply(m_Radar.Control(Words));
        if (Verb == "wheel-speed" || Verb == "stream")
            return OkReply(m_Measurement.Control(Words, TClock::now()));
        // The path may contain spaces, so there is no upper limit on words; a bare "run" still
        // fails the lower one.
        if (Verb == "run")
            return ExpectWords(Words, 2, Words.size()), RunFile(TextAfterVerb(Line));
        throw TBadLine("unknown command \"" + Verb + "\"");
    }
    catch (const TBadLine& Bad)
    {
        return std::string("error ") + Bad.what();
    }
}

// A file of control lines, as a bench or a test sets the CU up in one step;
// blank lines and lines starting with "#" say nothing. The first line
// refused stops it, and its reply names the line.
std::string TSimulatedCU::RunFile(const std::string& Path)
{
    std::ifstream File(Path);
    if (!File)
        throw TBadLine("cannot read " + Path);
    std::string Line;
    unsigned uLine = 0, uDone = 0;
    while (std::getline(File, Line))
    {
        ++uLine;
        const TWords Words = SplitWords(Line);
        // An empty line must be ruled out first, as there is no first word to look at then.
        if (Words.empty() || Words[0][0] == '#')
            continue;
        // Lines run through Control like any other, so a file may itself hold "run". A refusal in
        // the inner file comes back as an error reply and is wrapped once more with the outer path
        // and line. Lines before the refused one keep their effect.
        const std::string Reply = Control(Line);
        if (Reply.compare(0, 2, "ok") != 0)
            throw TBadLine(Path + ":" + std::to_string(uLine) + ": " + Reply);
        ++uDone;
    }
    // Counts the lines carried out: a file of five lines, one blank and one a comment, gives "ok
    // 3".
    return "ok " + std::to_string(uDone);
}

// "ok N", then one line per command: counter, code, sub-code, p1..p5 in
// decimal, destination, source, "ok" or "malformed", when it arrived and
// when its answer left (0: none yet).
std::string TSimulatedCU::Journal() const
{
    std::string Reply = "ok " + std::to_string(m_Journal.size());
    for (const auto& [Command, ullArrived, ullAnswered] : m_Journal)
    {
        Reply += "\n" + std::to_string(Command.wCounter) + " " + std::to_string(Command.wCode) +
                 " " + std::to_string(Command.wSub);
        for (const uint32_t uParameter : Command.P)
            Reply += " " + std::to_string(uParameter);
        Reply += " " + MacText(Command.Destination) + " " + MacText(Command.Source) +
                 (Command.bWellFormed ? " ok " : " malformed ") + std::to_string(ullArrived) + " " +
                 std::to_string(ullAnswered);
    }
    return Reply;
}

void TSimulatedCU::ForgetJournal()
{
    // Adding the dropped entries keeps the numbering going, so an answer still queued for one of
    // them is recognised as too old to stamp.
    m_ullForgotten += m_Journal.size();
    m_Journal.clear();
}

// "mute on" and "mute off" at once; "mute after TRACES [cut]" once the
// stream has sent that many traces more, with the packet that holds the
// last of them, or before that packet's last frame.
std::string TSimulatedCU::Mute(const TWords& Words)
{
    ExpectWords(Words, 2, 4);
    if (Words.size() == 2 && (Words[1] == "on" || Words[1] == "off"))
    {
        m_bMuted = Words[1] == "on";
        // Either word also cancels a pending "mute after".
        m_ulMuteAt = 0;
        return "ok";
    }
    // The size is checked before the fourth word is read, and a bare "mute after" is refused here.
    if (Words[1] != "after" || Words.size() < 3 || (Words.size() == 4 && Words[3] != "cut"))
        throw TBadLine("mute on, mute off or mute after TRACES [cut]");
    const unsigned long ulTraces = Number(Words[2], 1000000, "traces");
    // A limit of 0 stands for no mute pending, so 0 traces cannot be asked for.
    if (ulTraces == 0)
        throw TBadLine("mute after 1 trace or more");
    // Counted from now: after 40 sent traces, "mute after 10" sets the limit to 50.
    m_ulMuteAt = m_ulTracesSent + ulTraces;
    m_bMuteCuts = Words.size() == 4;
    return "ok";
}

std::string TSimulatedCU::Next(const TWords& Words)
{
    ExpectWords(Words, 3, 5);
    const long lKey = Words[1] == "*" ? ANY_CODE : Word16(Words[1], "code");
    const std::string& Kind = Words[2];
    TAction Action;
    if (Kind == "silent")
        ExpectWords(Words, 3, 3), Action.Kind = TAction::SILENT;
    else if (Kind == "delay")
        ExpectWords(Words, 4, 4), Action.Kind = TAction::DELAY;
    else if (Kind == "stale")
        ExpectWords(Words, 4, 5), Action.Kind = TAction::STALE;
    else if (Kind == "error")
        ExpectWords(Words, 4, 4), Action.Kind = TAction::ERROR_WITH_ANSWER;
    else if (Kind == "error-only")
        ExpectWords(Words, 4, 4), Action.Kind = TAction::ERROR_ONLY;
    else if (Kind == "hold")
        ExpectWords(Words, 3, 4), Action.Kind = TAction::HOLD;
    else if (Kind == "lost")
        ExpectWords(Words, 3, 3), Action.Kind = TAction::LOST;
    else
        throw TBadLine("unknown action \"" + Kind + "\"");
    // The branches above have settled which kinds carry a value. For a delay, and for the interval
    // of stale answers, the unit is milliseconds, so 600000 is ten minutes.
    if (Words.size() > 3)
        Action.uValue = static_cast<unsigned>(Number(Words[3], 600000, "value"));
    if (Words.size() > 4)
        Action.uInterval = static_cast<unsigned>(Number(Words[4], 600000, "interval"));
    m_Actions[lKey].push_back(Action);
    return "ok";
}

// The actions queued for a code that no command took: "ok N", how many.
std::string TSimulatedCU::Forget(const TWords& Words)
{
    ExpectWords(Words, 2, 2);
    const long lKey = Words[1] == "*" ? ANY_CODE : Word16(Words[1], "code");
    std::deque<TAction> Forgotten;
    // Swapping empties the queue and keeps its size for the reply; a code with nothing queued
    // gives 0. Actions under "*" are left alone unless "*" is named.
    Forgotten.swap(m_Actions[lKey]);
    return OkReply(std::to_string(Forgotten.size()));
}

// Carries out and answers what was held, in the order it came.
std::string TSimulatedCU::Release(const TWords& Words)
{
    ExpectWords(Words, 2, 2);
    std::deque<THeld> Held;
    // Takes all that is held for the code, including commands still waiting for a trace count.
    Held.swap(m_Held[Word16(Words[1], "code")]);
    // Passing no action means a released command is carried out and answered normally, under its
    // own counter, and cannot be held again.
    for (const THeld& Command : Held)
        React(Command.Command, Command.ullEntry, nullptr);
    return OkReply(std::to_string(Held.size()));
}

// Held commands go in the order they came: one waiting for the stream
// holds back those after it.
void TSimulatedCU::ReleaseAfterTraces()
{
    // A command held without a trace count stops the loop for its code, and stays until "release".
    // The front is removed after React, which still reads it by reference.
    for (auto& Code : m_Held)
        for (std::deque<THeld>& Held = Code.second;
             !Held.empty() && Held.front().ulUntilTraces &&
             m_Measurement.Traces() >= Held.front().ulUntilTraces;
             Held.pop_front())
            React(Held.front().Command, Held.front().ullEntry, nullptr);
}

std::string TSimulatedCU::Get(const TWords& Words) const
{
    ExpectWords(Words, 2, 2);
    if (Words[1] == "lost-frames")
        return OkReply(std::to_string(m_Loss.LostFrames()));
    // Can be lower than the measurement's own "traces": packets withheld, cut short or swallowed
    // by a mute are missing here.
    if (Words[1] == "traces-sent")
        return OkReply(std::to_string(m_ulTracesSent));
    // Names the measurement does not know go on to the command set, which gets the whole line.
    if (m_Measurement.Knows(Words[1]))
        return OkReply(m_Measurement.Get(Words[1]));
    return OkReply(m_Commands.Get(Words));
}

std::string TSimulatedCU::Fault(const TWords& Words)
{
    ExpectWords(Words, 2, 3);
    // Filled in completely before the framer gets it, so a refused line adds no fault.
    TFault Fault;
    const std::string& Kind = Words[1];
    if (Kind == "jump-packet" || Kind == "jump-data")
    {
        ExpectWords(Words, 3, 3);
        Fault.Kind = Kind == "jump-packet" ? FAULT_JUMP_PACKET : FAULT_JUMP_DATA;
        Fault.uCount = Word16(Words[2], "jump");
    }
    else
    {
        ExpectWords(Words, 2, 2);
        if (Kind == "jump-frame")
            Fault.Kind = FAULT_JUMP_FRAME;
        else if (Kind == "drop-last-frame")
            Fault.Kind = FAULT_DROP_LAST_FRAME;
        else if (Kind == "extra-frame")
            Fault.Kind = FAULT_EXTRA_FRAME;
        else
            throw TBadLine("unknown fault \"" + Kind + "\"");
    }
    m_Framer.AddFault(Fault);
    return "ok";
}

// "lose off", what the next stop loses ("before-stop", "at-stop",
// "stop-end"), everything after the next keep-alive ("after-position"), or
// what is lost ("data-frame", "packet", "frame K|last", "splice K") and
// when ("every N" or "once").
std::string TSimulatedCU::Lose(const TWords& Words)
{
    ExpectWords(Words, 2, 5);
    TLossPattern Pattern;
    const std::string& Kind = Words[1];
    const std::map<std::string, TLossPattern::TKind> AT_THE_STOP = {
        {"off", TLossPattern::NONE},
        {"before-stop", TLossPattern::BEFORE_STOP},
        {"at-stop", TLossPattern::AT_STOP},
        {"stop-end", TLossPattern::STOP_END},
        {"after-position", TLossPattern::AFTER_POSITION}};
    const auto AtTheStop = AT_THE_STOP.find(Kind);
    if (AtTheStop != AT_THE_STOP.end())
    {
        ExpectWords(Words, 2, 2);
        // A packet withheld for a loss at the stop goes out now.
        if (!m_Withheld.empty() && !m_bMuted)
            SendDataPacket(m_Withheld);
        // Dropped also when the CU is muted: what a muted CU has not sent is lost and must not
        // turn up later.
        m_Withheld.clear();
        Pattern.Kind = AtTheStop->second;
        m_Loss.Set(Pattern);
        return "ok";
    }
    size_t szWhen = 2;
    if (Kind == "data-frame")
        Pattern.Kind = TLossPattern::DATA_FRAME;
    else if (Kind == "packet")
        Pattern.Kind = TLossPattern::PACKET;
    else if (Kind == "frame" || Kind == "splice")
    {
        ExpectWords(Words, 3, 5);
        szWhen = 3;
        Pattern.Kind = Kind == "frame" ? TLossPattern::FRAME : TLossPattern::SPLICE;
        const bool bLast = Kind == "frame" && Words[2] == "last";
        // Frame 0 stands for the last one, which is why a typed 0 is refused below. The word
        // "last" is accepted for "frame" alone; after "splice" it is read as a number.
        Pattern.uFrame = bLast ? 0 : static_cast<unsigned>(Number(Words[2], 0xFFFF, "frames"));
        if (!bLast && Pattern.uFrame == 0)
            throw TBadLine("frames count from 1");
    }
    else
        throw TBadLine("unknown loss \"" + Kind + "\"");
    // What remains is the timing: "lose frame 2 every 10" leaves "every 10", with frame 2 already
    // stored, while "lose packet once" leaves "once".
    const TWords When(Words.begin() + static_cast<long>(szWhen), Words.end());
    if (!(When.size() == 1 && When[0] == "once") && !(When.size() == 2 && When[0] == "every"))
        throw TBadLine("lose ... every N, or once");
    if (When.size() == 2)
        Pattern.uEvery = static_cast<unsigned>(Number(When[1], 1000000, "count"));
    if (When.size() == 2 && Pattern.uEvery == 0)
        throw TBadLine("every 1 or more");
    // Reached after all checks, so a refused line keeps the earlier loss in place.
    m_Loss.Set(Pattern);
    return "ok";
}

std::string TSimulatedCU::Send(const TWords& Words)
{
    ExpectWords(Words, 2, 20);
    TWords Arguments;
    TSendOptions Options;
    // Sorts the words, so that options may stand before, between or after the arguments.
    for (size_t i = 2; i < Words.size(); ++i)
    {
        if (IsOption(Words[i]))
            ReadOption(Words[i], Options);
        else
            Arguments.push_back(Words[i]);
    }
    const std::string& Kind = Words[1];
    if (Kind == "raw")
    {
        if (Arguments.size() != 1)
            throw TBadLine("send raw HEX");
        // Raw bytes go straight to the endpoint, past the framer and the losses; of the options
        // just the count has an effect.
        const TBytes Frame = Hex(Arguments[0]);
        for (unsigned long i = 0; i < Options.ulCount; ++i)
            if (!m_Endpoint.Send(Frame))
                throw TBadLine("the interface refused the frame");
        return "ok";
    }
    TPacket Packet;
    Packet.cCode = Options.cCode;
    if (Kind == "answer" && (Arguments.size() == 1 || Arguments.size() == 2))
    {
        Packet.cKind = KIND_ANSWER;
        Packet.wCounter = Word16(Arguments[0], "counter");
        if (Arguments.size() == 2)
            Packet.Payload = Hex(Arguments[1]);
        // Short payloads are filled with zeros to an answer's length, while longer ones go out as
        // given.
        if (Packet.Payload.size() < ANSWER_PAYLOAD)
            Packet.Payload.resize(ANSWER_PAYLOAD, 0);
    }
    else if (Kind == "error" && Arguments.size() == 2)
    {
        Packet.cKind = KIND_ERROR;
        Packet.wCounter = Word16(Arguments[0], "counter");
        // An error report's payload is two words, first the one from "word=" and then the error
        // code.
        PutWord(Packet.Payload, Options.wWord);
        PutWord(Packet.Payload, Word16(Arguments[1], "error code"));
    }
    else if (Kind == "data" && Arguments.size() == (Options.bFill ? 0u : 1u))
    {
        // With "fill=N" there must be no hex argument: "fill=3" sends the words 0, 1 and 2.
        Packet.cKind = KIND_DATA;
        Packet.Payload = Options.bFill ? Counting(Options.ulFill) : Hex(Arguments[0]);
    }
    else
        throw TBadLine("send answer COUNTER [HEX], send error COUNTER CODE, "
                       "send data HEX|fill=N or send raw HEX, with options");
    // Set last, so a packet laid out as one kind can go out marked as another. SendPacket goes by
    // the final kind when it decides whether losses apply.
    if (Options.bKind)
        Packet.cKind = Options.cKind;
    // Every repetition is framed anew. These packets do not pass SendDataPacket, so they leave
    // even while the CU is muted and are not counted in "traces-sent".
    for (unsigned long i = 0; i < Options.ulCount; ++i)
        if (!SendPacket(Packet, m_Unit, Options.Forgery))
            throw TBadLine("the interface refused a frame");
    return "ok";
}

} // namespace cusim
