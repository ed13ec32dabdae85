#include "app/cu_link.h"

#include "YRB_YTL/debug.h"
#include "YRB_YTL/debug_file.h"
#include "YRB_YTL/event.h"
#include "app/settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{

// Command codes. Several set something whose meaning the CU keeps to
// itself; those are named by the step that sends them.
const unsigned short CMD_CONNECT_1 = 0xFFFE;
const unsigned short CMD_CONNECT_2 = 100;
const unsigned short CMD_CONNECT_3 = 29;
const unsigned CONNECT_3_VALUE = 4;
const unsigned short CMD_IDENTIFY = 61;
const unsigned IDENTIFY_ALL = 1;
const unsigned short CMD_READ_SYSCAL = 71;
const unsigned short CMD_WRITE_SYSCAL = 38;
const unsigned short CMD_KILL_SWITCH = 79;
const unsigned short CMD_BEEP = 20;
const unsigned BEEP_CONNECT = 0;
const unsigned BEEP_SIGNAL = 3;
// The control command: its first parameter picks the function.
const unsigned short CMD_CONTROL = 96;
const unsigned CONTROL_EM = 20;
const unsigned CONTROL_STREAM = 30;
const unsigned CONTROL_BACKLIGHT = 500;
const unsigned CONTROL_POWER_OFF = 510;
const unsigned short CMD_EM_PRESENCE = 65;
const unsigned EM_PRESENCE_SENSOR = 20;
const unsigned short CMD_EM_DATA = 92;
const unsigned short CMD_BUTTONS = 93;
const unsigned short CMD_BATTERY = 77;
const unsigned short CMD_WHEEL_POSITION = 58;
const unsigned short SUB_WHEEL = 16;

// A calibration the CU holds is useless unless it is a positive number; it
// gets this one.
const double DEFAULT_SYSCAL = 0.1f;

const unsigned BUTTON_COUNT = 2;
const unsigned char BUTTON_HELD = 0x01;
const unsigned char BUTTON_LATCHED = 0x04;

const unsigned BATTERY_ZERO_COUNTS_AS = 511;

// The trace parameters.
const unsigned short CMD_AUTO_STACK = 40;
const unsigned short CMD_STACKS = 2;
const unsigned short CMD_SAMPLES = 1;
const unsigned short CMD_FREQ_STEP = 4;
const unsigned short CMD_WINDOW = 3;
// Automatic stacking works up to this many samples.
const unsigned AUTO_STACK_MAX_SAMPLES = 2048;
const long MAX_SIGNAL_POSITION = 65535;

// The measurement's set-up, its stream and the single trace.
const unsigned short CMD_TRIGGER = 5;
const unsigned TRIGGER_TIME = 84;
const unsigned TRIGGER_WHEEL = 87;
const unsigned short CMD_INTERVAL = 6;
const unsigned short CMD_MISSED_TRACES = 7;
const unsigned short CMD_DIRECTION = 8;
const unsigned short CMD_WHEEL_INPUT = 9;
const unsigned short CMD_ARM = 10;
const unsigned short CMD_MODE = 22;
const unsigned short CMD_START = 12;
const unsigned short CMD_STOP = 13;
const unsigned short CMD_SINGLE_TRACE = 14;
const unsigned SINGLE_TRACE_ONE = 1;
const unsigned SINGLE_TRACE_TIME_OUT = 400;

struct TCommandStep
{
    unsigned short wCode;
    unsigned short wSub;
    unsigned p1;
};

// Wheel trigger, interval 1, forward, wheel input, wheel mode.
const TCommandStep WHEEL_CALIBRATION[] = {{CMD_TRIGGER, 0, TRIGGER_WHEEL},
                                          {CMD_INTERVAL, 0, 1},
                                          {CMD_DIRECTION, 0, 1},
                                          {CMD_WHEEL_INPUT, SUB_WHEEL, 1},
                                          {CMD_MODE, SUB_WHEEL, 1}};

const unsigned DATA_POLL_MS = 10;
// About 4 s without data is a lost CU; after the stop, a gap of about 110 ms
// ends the data.
const unsigned DATA_POLLS_RUNNING = 401;
const unsigned DATA_POLLS_STOPPING = 11;
const auto LOST_CU_WAIT = std::chrono::milliseconds(DATA_POLLS_RUNNING * DATA_POLL_MS);
// A stop's answer comes within a transaction's time-out, counted from when
// the stop went out, or the stop goes out again.
const auto STOP_ANSWER_LIMIT = std::chrono::milliseconds(ETH_DEFAULT_TIME_OUT * ETH_ANSWER_POLL_MS);
const unsigned PURGE_AFTER_FAILURE_MS = 1000;
const unsigned PURGE_AFTER_END_MS = 100;

// Measurement elements: length, type, flag, payload.
const size_t ELEMENT_HEAD = 4;
const size_t ELEMENT_LENGTH_FIELD = 2;
const size_t TRACE_NUMBER_BYTES = 4;
const unsigned char ELEMENT_TRACE = 'f';

struct TElementType
{
    unsigned char cType;
    size_t szPayload;
    T_CU_Link::TMeasElemKind Kind;
};

// Every type but the trace has a payload of fixed length.
const TElementType FIXED_ELEMENTS[] = {
    {'\\', 2 * EM_CHANNELS, T_CU_Link::MEK_EM},
    {':', 4, T_CU_Link::MEK_WHEEL_POSITION},
    {';', 4, T_CU_Link::MEK_TIME_POSITION},
    {']', 2, T_CU_Link::MEK_BUTTONS},
    {'@', 2, T_CU_Link::MEK_VALUE},
    {'M', 2, T_CU_Link::MEK_BATTERY},
};

// The air-signal search: eight coarse windows of 2048 samples, 4 time
// units apart, cover the CU's whole time range; a fine window, 2 apart,
// starts 4000 units ahead of the strongest coarse signal.
const unsigned SEARCH_SAMPLES = 2048;
const int SEARCH_WINDOWS = 8;
const int SEARCH_WINDOW_SPAN = 8192;
const int COARSE_STEP = 4;
const int FINE_STEP = 2;
const int FINE_LEAD = 4000;
const int SEARCH_THRESHOLD = 2000;
const double SYSCAL_LEAST = 1e-8;

unsigned short ReadWord(const unsigned char* p)
{
    return static_cast<unsigned short>(p[0] << 8 | p[1]);
}

unsigned ReadLong(const unsigned char* p)
{
    return static_cast<unsigned>(ReadWord(p)) << 16 | ReadWord(p + 2);
}

// The calibration is the one little-endian value of the protocol.
double ReadLittleEndianDouble(const unsigned char* p)
{
    uint64_t qwBits = 0;
    for (unsigned i = 0; i < sizeof qwBits; ++i)
        qwBits |= static_cast<uint64_t>(p[i]) << (8 * i);
    double dValue = 0;
    memcpy(&dValue, &qwBits, sizeof dValue);
    return dValue;
}

// The committed bytes of the data ring from a read position on, wrapping at
// the ring's end.
class TRingBytes
{
public:
    TRingBytes(const unsigned short* pRing, unsigned uBegin, unsigned uEnd)
        : m_pBytes(reinterpret_cast<const unsigned char*>(pRing)), m_szStart(2 * size_t(uBegin)),
          m_szSize(2 * size_t(DataRingWords(uBegin, uEnd)))
    {
    }

    size_t Size() const { return m_szSize; }
    unsigned char At(size_t szAt) const
    {
        return m_pBytes[(m_szStart + szAt) % (2 * size_t(ETH_DATA_RING_WORDS))];
    }

    // The end of the element at szAt and its kind; false when it has no
    // valid length or runs past the committed bytes.
    bool Element(size_t szAt, size_t& szEnd, T_CU_Link::TMeasElemKind& Kind) const
    {
        if (szAt + ELEMENT_LENGTH_FIELD > m_szSize)
            return false;
        const size_t n = size_t(At(szAt)) << 8 | At(szAt + 1);
        if (n < 2 || szAt + ELEMENT_LENGTH_FIELD + n > m_szSize)
            return false;
        szEnd = szAt + ELEMENT_LENGTH_FIELD + n;
        Kind = T_CU_Link::ElementKind(At(szAt + 2), At(szAt + 3), n - 2);
        return true;
    }

    // The 32-bit number at szAt.
    uint32_t Long(size_t szAt) const
    {
        uint32_t dwValue = 0;
        for (size_t i = 0; i < 4; ++i)
            dwValue = dwValue << 8 | At(szAt + i);
        return dwValue;
    }

    // Whether an EM element follows szAt before the next trace.
    bool EM_Follows(size_t szAt) const
    {
        size_t szEnd = 0;
        T_CU_Link::TMeasElemKind Kind;
        for (; Element(szAt, szEnd, Kind) && Kind != T_CU_Link::MEK_TRACE; szAt = szEnd)
            if (Kind == T_CU_Link::MEK_EM)
                return true;
        return false;
    }

private:
    const unsigned char* m_pBytes;
    size_t m_szStart;
    size_t m_szSize;
};

bool IsSet(void* hEvent)
{
    return hEvent && WaitForSingleObject(hEvent, 0) == WAIT_OBJECT_0;
}

enum TWaited
{
    WAITED_DATA,
    WAITED_NONE,
    // The run has something else to do first.
    WAITED_INTERRUPTED
};

// Polls for data every 10 ms, as long as nothing interrupts the wait and
// until it is over.
template <class TCome, class TInterrupts, class TOver>
TWaited WaitForData(TCome Come, TInterrupts Interrupts, TOver Over)
{
    for (;;)
    {
        if (Come())
            return WAITED_DATA;
        if (Interrupts())
            return WAITED_INTERRUPTED;
        if (Over())
            return WAITED_NONE;
        SleepRealTime(DATA_POLL_MS);
    }
}

// Where a run's own data begin among the committed bytes, of which the
// first szAnswered came ahead of the start's answer, whether the bytes told
// it yet, and whether a trace of the run's came ahead of the answer.
struct TRunStart
{
    size_t szKeepFrom = 0;
    bool bKnown = false;
    bool bTraceAhead = false;
};

// A trace's number, or a position as the number of the trace due there
// (the wheel counts against the measuring direction with the sign -1).
uint32_t StreamNumber(const TRingBytes& Bytes, size_t szAt, T_CU_Link::TMeasElemKind Kind,
                      int iWheelSign)
{
    const uint32_t dwNumber = Bytes.Long(szAt + ELEMENT_HEAD);
    return Kind == T_CU_Link::MEK_WHEEL_POSITION ? dwNumber * static_cast<uint32_t>(iWheelSign)
                                                 : dwNumber;
}

// A stream that ran before the run's ends where the numbers start again: at
// a trace whose number is not after the one before it, or at a position of
// another kind. The run's data begin just after that stream's last trace or
// position (for a position of another kind, after its last position), as
// far as what came ahead of the answer shows; the first numbered element
// after it tells whether the stream ahead of the answer went on into the
// run's, or was another that ended with the answer. A position behind the
// last trace tells nothing (a wheel turned back); with no trace ahead of
// the answer there is nothing to tell.
TRunStart FindRunStart(const TRingBytes& Bytes, size_t szAnswered, int iWheelSign)
{
    TRunStart Start;
    size_t szAfterNumbered = 0, szAfterPosition = 0, szLastTrace = 0;
    bool bTrace = false, bPosition = false;
    uint32_t dwLastTrace = 0;
    T_CU_Link::TMeasElemKind PositionKind = T_CU_Link::MEK_END;
    size_t szEnd = 0;
    T_CU_Link::TMeasElemKind Kind;
    for (size_t szAt = 0; Bytes.Element(szAt, szEnd, Kind); szAt = szEnd)
    {
        const bool bIsTrace = Kind == T_CU_Link::MEK_TRACE;
        if (!bIsTrace && Kind != T_CU_Link::MEK_WHEEL_POSITION &&
            Kind != T_CU_Link::MEK_TIME_POSITION)
            continue;
        const uint32_t dwNumber = StreamNumber(Bytes, szAt, Kind, iWheelSign);
        const bool bBehind = static_cast<int32_t>(dwNumber - dwLastTrace) < 0;
        const bool bAgain = bIsTrace ? bTrace && (bBehind || dwNumber == dwLastTrace)
                                     : bPosition && Kind != PositionKind;
        const size_t szAgainFrom = bIsTrace ? szAfterNumbered : szAfterPosition;
        if (szAt >= szAnswered)
        {
            if (bTrace && !bAgain && !bIsTrace && bBehind)
                continue;
            Start.bKnown = true;
            if (bTrace && bAgain)
                Start.szKeepFrom = std::max(Start.szKeepFrom, szAgainFrom);
            break;
        }
        if (bAgain)
            Start.szKeepFrom = std::max(Start.szKeepFrom, szAgainFrom);
        if (bIsTrace)
            bTrace = true, dwLastTrace = dwNumber, szLastTrace = szAt;
        else
            bPosition = true, PositionKind = Kind, szAfterPosition = szEnd;
        szAfterNumbered = szEnd;
    }
    Start.bKnown = Start.bKnown || !bTrace;
    Start.bTraceAhead = bTrace && szLastTrace >= Start.szKeepFrom;
    return Start;
}

// The numbers a whole interval apart after the last trace and below the
// next one; a number that repeats or runs back leaves none.
unsigned long MissingTraces(uint32_t dwLast, uint32_t dwNext, unsigned uInterval)
{
    const uint32_t dwStep = dwNext - dwLast;
    if (dwStep == 0 || dwStep >= 0x80000000u || uInterval == 0)
        return 0;
    return (dwStep - 1) / uInterval;
}

// The sample pair means of the search, truncated toward zero.
int PairMean(const short* pTrace, unsigned i)
{
    return (pTrace[i] + pTrace[i + 1]) / 2;
}

int LimitedPosition(long lPosition)
{
    return static_cast<int>(std::clamp<long>(lPosition, 0, MAX_SIGNAL_POSITION));
}

// A step of a stream's end, which runs while an exception may unwind: what
// it throws is dropped, so that the steps after it still run.
template <class TStep> void Quietly(const TStep& Step) noexcept
{
    try
    {
        Step();
    }
    catch (...)
    {
    }
}

// Takes the answers that came until one whose counter the test takes;
// whether one did.
template <class TTakes> bool AnswerCame(TTakes Takes)
{
    while (g_Ethernet.read_answ() == 0)
        if (Takes(g_Ethernet.GetAnswer().m_wCounter))
            return true;
    return false;
}

void CallIdleCommandHook()
{
    if (void (*pHook)() = g_pIdleCommandHook)
        pHook();
}

// Threshold mode: the first pair that leaves the window's mean by more than
// the threshold; -1 when none does. The mean sums all pairs' first samples
// over the whole window's count.
int FirstThresholdPair(const short* pTrace)
{
    long lSum = 0;
    for (unsigned i = 0; i + 1 < SEARCH_SAMPLES; ++i)
        lSum += pTrace[i];
    const long lMean = lSum / long(SEARCH_SAMPLES);
    for (unsigned i = 0; i + 1 < SEARCH_SAMPLES; ++i)
        if (std::labs(PairMean(pTrace, i) - lMean) > SEARCH_THRESHOLD)
            return static_cast<int>(i);
    return -1;
}

// The fine window: the first sample that leaves the mean by a third of the
// largest swing above or below it.
unsigned FineOnset(const short* pTrace)
{
    long lSum = 0;
    int iMax = 0, iMin = 0;
    for (unsigned i = 0; i < SEARCH_SAMPLES; ++i)
    {
        lSum += pTrace[i];
        if (pTrace[i] > iMax)
            iMax = pTrace[i];
        else if (pTrace[i] < iMin)
            iMin = pTrace[i];
    }
    const long lMean = lSum / long(SEARCH_SAMPLES);
    const long lHigh = static_cast<long>((iMax - lMean) / 3.0);
    const long lLow = static_cast<long>((iMin - lMean) / 3.0);
    unsigned i = 0;
    while (i + 1 < SEARCH_SAMPLES && pTrace[i] - lMean < lHigh && pTrace[i] - lMean > lLow)
        ++i;
    return i;
}

} // namespace

unsigned char GetBacklightLevel(unsigned uBrightness)
{
    const unsigned uPercent = uBrightness > 100 ? 100 : uBrightness;
    return static_cast<unsigned char>(255 - uPercent * 255 / 100);
}

std::atomic<void (*)()> g_pIdleCommandHook{nullptr};

T_CU_Link::T_CU_Link()
    : m_CommandLock(true), m_StateLock(true), m_bMeasuring(false), m_CU_ID(),
      m_dSysCal(DEFAULT_SYSCAL), m_LatchedButtons(), culink_mtx1(true), m_bBeepEnabled(true)
{
}

T_CU_Link::~T_CU_Link()
{
    Release();
}

void T_CU_Link::Allocate(const char*)
{
    const int iOpened = g_Ethernet.eth_Init();
    if (iOpened != 0 && iOpened != -7)
        ThrowErrorText("Error opening network device");
    m_bAllocated = true;
    Prepare();
}

void T_CU_Link::Release()
{
    if (!m_bAllocated)
        return;
    g_Ethernet.eth_Close();
    m_bAllocated = false;
}

// A click latched on the CU last connected is no click on the next.
void T_CU_Link::Prepare()
{
    {
        TCriticalSectionLocker Locker(m_StateLock);
        m_bMeasuring = false;
        memset(m_CU_ID, 0, sizeof m_CU_ID);
        m_dSysCal = DEFAULT_SYSCAL;
        m_bBacklightDimmed = false;
    }
    TCriticalSectionLocker Locker(culink_mtx1);
    memset(m_LatchedButtons, 0, sizeof m_LatchedButtons);
}

void T_CU_Link::Purge(unsigned uMS)
{
    SleepRealTime(uMS);
    g_Ethernet.init_buffers();
}

bool T_CU_Link::SendCommand(unsigned short wCode, unsigned short wSub, VD_Ethernet::TAnswer* pReply,
                            unsigned p1, unsigned p2, unsigned p3, unsigned p4, unsigned p5,
                            unsigned uTimeOut)
{
    return g_Ethernet.cmd_inject(wCode, wSub, p1, p2, p3, p4, p5, uTimeOut, pReply) == 0;
}

bool T_CU_Link::SendCommandRequest(unsigned short wCode, unsigned short wSub, unsigned p1,
                                   unsigned p2, unsigned p3, unsigned p4, unsigned p5,
                                   unsigned short& wCounter)
{
    return g_Ethernet.cmd_inject_nw(wCode, wSub, p1, p2, p3, p4, p5, &wCounter) == 0;
}

bool T_CU_Link::SendBCast()
{
    return SendCommand(ETH_CODE_FIND_CU, 0);
}

// The search and the step after it are tried twice; every other step
// fails the connect at once. The connect beep and the backlight may fail.
bool T_CU_Link::zrConnect(bool bKillSwitch)
{
    TCriticalSectionLocker Locker(m_CommandLock);
    Prepare();
    if (!SendBCast() && !SendBCast())
        return false;
    if (!SendCommand(CMD_CONNECT_1, 0) && !SendCommand(CMD_CONNECT_1, 0))
        return false;
    if (!SendCommand(CMD_CONNECT_2, 0) || !Get_CU_ID() ||
        !SendCommand(CMD_CONNECT_3, 0, nullptr, CONNECT_3_VALUE) || !GetFromCU_SysCal())
        return false;
    bool bUsable;
    {
        TCriticalSectionLocker StateLocker(m_StateLock);
        bUsable = std::isfinite(m_dSysCal) && m_dSysCal > 0;
        if (!bUsable)
            m_dSysCal = DEFAULT_SYSCAL;
    }
    if (!bUsable && !SetCU_SysCal(DEFAULT_SYSCAL))
        return false;
    if (!SendCommand(CMD_KILL_SWITCH, 0, nullptr, bKillSwitch ? 1 : 0))
        return false;
    if (m_bBeepEnabled)
        SendCommand(CMD_BEEP, 0, nullptr, BEEP_CONNECT);
    SetBacklighterLevel(GetBacklightLevel(GetLiveSettings().m_BacklightingValue));
    return true;
}

bool T_CU_Link::Beep()
{
    TCriticalSectionLocker Locker(m_CommandLock);
    return !m_bBeepEnabled || SendCommand(CMD_BEEP, 0, nullptr, BEEP_SIGNAL);
}

bool T_CU_Link::EnableEM(bool bOn)
{
    TCriticalSectionLocker Locker(m_CommandLock);
    return SendCommand(CMD_CONTROL, 0, nullptr, CONTROL_EM, bOn, bOn);
}

bool T_CU_Link::SetBacklighterLevel(unsigned char cLevel)
{
    TCriticalSectionLocker Locker(m_CommandLock);
    return SendCommand(CMD_CONTROL, 0, nullptr, CONTROL_BACKLIGHT, 0, cLevel);
}

void T_CU_Link::SetBacklightDimmed(bool bDimmed)
{
    TCriticalSectionLocker Locker(m_StateLock);
    m_bBacklightDimmed = bDimmed;
}

bool T_CU_Link::IsBacklightDimmed()
{
    TCriticalSectionLocker Locker(m_StateLock);
    return m_bBacklightDimmed;
}

// Called with the command lock held, so that the status thread cannot
// darken the display between the test and the level.
void T_CU_Link::LightDimmedBacklight()
{
    if (!IsBacklightDimmed())
        return;
    SetBacklighterLevel(GetBacklightLevel(GetLiveSettings().m_BacklightingValue));
    SetBacklightDimmed(false);
}

bool T_CU_Link::SetCU_SysCal(double dValue)
{
    TCriticalSectionLocker Locker(m_CommandLock);
    if (g_Ethernet.syscal_inject(CMD_WRITE_SYSCAL, 0, dValue, 0) != 0)
        return false;
    TCriticalSectionLocker StateLocker(m_StateLock);
    m_dSysCal = dValue;
    return true;
}

bool T_CU_Link::GetFromCU_SysCal()
{
    VD_Ethernet::TAnswer Reply;
    if (!SendCommand(CMD_READ_SYSCAL, 0, &Reply))
        return false;
    TCriticalSectionLocker Locker(m_StateLock);
    m_dSysCal = ReadLittleEndianDouble(Reply.m_Payload);
    return true;
}

bool T_CU_Link::Get_CU_ID()
{
    VD_Ethernet::TAnswer Reply;
    if (!SendCommand(CMD_IDENTIFY, 0, &Reply, IDENTIFY_ALL))
        return false;
    TCriticalSectionLocker Locker(m_StateLock);
    for (unsigned i = 0; i < CU_ID_WORDS; ++i)
        m_CU_ID[i] = ReadLong(Reply.m_Payload + 4 * i);
    return true;
}

bool T_CU_Link::CheckEM_Presence(bool& bPresent)
{
    VD_Ethernet::TAnswer Reply;
    if (!SendCommand(CMD_EM_PRESENCE, 0, &Reply, EM_PRESENCE_SENSOR))
        return false;
    bPresent = Reply.m_Payload[0] != 0;
    return true;
}

bool T_CU_Link::GetEM_Data(short Values[EM_CHANNELS])
{
    VD_Ethernet::TAnswer Reply;
    if (!SendCommand(CMD_EM_DATA, 0, &Reply))
        return false;
    for (unsigned i = 0; i < EM_CHANNELS; ++i)
        Values[i] = static_cast<short>(ReadWord(Reply.m_Payload + 2 * i));
    return true;
}

// The look at the measuring flag is taken again together with the commands,
// under the transaction lock they keep to the end: a measurement that starts
// meanwhile sends its start command only after them, and no command goes to
// a measuring CU.
std::optional<bool> T_CU_Link::WhileIdle(const std::function<bool()>& Commands)
{
    if (IsMeasuring())
        return std::nullopt;
    CallIdleCommandHook();
    TCriticalSectionLocker Transactions(VD_Ethernet::GetTransactionLock());
    if (IsMeasuring())
        return std::nullopt;
    StopStrayStream();
    return Commands();
}

// A CU that never heard the stop of a run the unit gave up (the program
// restarted, or a lost CU came back) streams on, and its button words take
// the hand grip's presses before a read of the buttons can; a run that
// starts would take what reaches the unit ahead of its start's answer for
// its own first traces. Data while no run goes and no command awaits data
// (the command lock free: a single trace holds it, or this thread's run
// that is about to start) are its: they get the stop, waited for, so that
// what the CU still sends ahead of its answer is dropped with them. A
// run's own drain is over once its flag fell.
void T_CU_Link::StopStrayStream()
{
    const TCriticalSectionTryLocker Commands(m_CommandLock);
    unsigned uBegin = 0, uEnd = 0;
    if (!Commands.IsHeld() || !g_Ethernet.data_come(uBegin, uEnd))
        return;
    SendCommand(CMD_STOP, 0);
    g_Ethernet.init_buffers();
}

bool T_CU_Link::InitWheelCalibration()
{
    return WhileIdle(
               [this]
               {
                   for (const TCommandStep& Step : WHEEL_CALIBRATION)
                       if (!SendCommand(Step.wCode, Step.wSub, nullptr, Step.p1))
                           return false;
                   return true;
               })
        .value_or(false);
}

bool T_CU_Link::GetWheelPosition(long& lPosition)
{
    return WhileIdle(
               [&]
               {
                   VD_Ethernet::TAnswer Reply;
                   if (!SendCommand(CMD_WHEEL_POSITION, SUB_WHEEL, &Reply))
                       return false;
                   lPosition = static_cast<int>(ReadLong(Reply.m_Payload));
                   return true;
               })
        .value_or(false);
}

bool T_CU_Link::GetBatteryState(double& dVolts)
{
    return WhileIdle(
               [&]
               {
                   VD_Ethernet::TAnswer Reply;
                   if (!SendCommand(CMD_BATTERY, 0, &Reply))
                       return false;
                   dVolts = DecodeBatteryVoltage(ReadWord(Reply.m_Payload));
                   return true;
               })
        .value_or(false);
}

// While measuring the answer comes from the stream at once, without waiting
// for any transaction, so a hand-grip Stop always comes through. Otherwise
// no stream has begun when the read's state is stored.
bool T_CU_Link::GetHF_ButtonsState(bool* pPressed, bool* pLatched)
{
    if (const std::optional<bool> bRead =
            WhileIdle([&] { return ReadButtonsFromCU(pPressed, pLatched); }))
        return *bRead;
    TCriticalSectionLocker Locker(culink_mtx1);
    for (unsigned i = 0; i < BUTTON_COUNT; ++i)
    {
        if (pPressed)
            pPressed[i] = m_LatchedButtons[i] != 0;
        if (pLatched)
            pLatched[i] = m_LatchedButtons[BUTTON_COUNT + i] != 0;
        m_LatchedButtons[BUTTON_COUNT + i] = 0;
    }
    return true;
}

bool T_CU_Link::ReadButtonsFromCU(bool* pPressed, bool* pLatched)
{
    VD_Ethernet::TAnswer Reply;
    if (!SendCommand(CMD_BUTTONS, 0, &Reply))
        return false;
    const unsigned short wWord = ReadWord(Reply.m_Payload);
    DecodeHF_ButtonsState(wWord, pPressed, pLatched);
    RememberHeldButtons(wWord);
    return true;
}

bool T_CU_Link::InitiateShutdown()
{
    unsigned short wCounter = 0;
    return SendCommandRequest(CMD_CONTROL, 0, CONTROL_POWER_OFF, 0, 0, 0, 0, wCounter);
}

void T_CU_Link::DecodeHF_ButtonsState(unsigned short wWord, bool* pPressed, bool* pLatched)
{
    for (unsigned i = 0; i < BUTTON_COUNT; ++i)
    {
        if (pPressed)
            pPressed[i] = (wWord & (BUTTON_HELD << i)) != 0;
        if (pLatched)
            pLatched[i] = (wWord & (BUTTON_LATCHED << i)) != 0;
    }
}

// Until a measurement's stream tells otherwise, the buttons stay as this
// read found them: a button held when the stream starts must not look
// released (a Return still held would then count again), nor one released
// since the last stream look held. The read consumed the latches.
void T_CU_Link::RememberHeldButtons(unsigned short wWord)
{
    bool Pressed[BUTTON_COUNT];
    DecodeHF_ButtonsState(wWord, Pressed, nullptr);
    TCriticalSectionLocker Locker(culink_mtx1);
    for (unsigned i = 0; i < BUTTON_COUNT; ++i)
    {
        m_LatchedButtons[i] = Pressed[i];
        m_LatchedButtons[BUTTON_COUNT + i] = 0;
    }
}

double T_CU_Link::DecodeBatteryVoltage(unsigned short wRaw)
{
    const unsigned uValue = wRaw ? wRaw : BATTERY_ZERO_COUNTS_AS;
    return (static_cast<double>(uValue) - 361) / 41 + 9;
}

bool T_CU_Link::IsMeasuring()
{
    TCriticalSectionLocker Locker(m_StateLock);
    return m_bMeasuring;
}

void T_CU_Link::SetMeasuring(bool bMeasuring)
{
    TCriticalSectionLocker Locker(m_StateLock);
    m_bMeasuring = bMeasuring;
}

T_CU_Link::TMeasElemKind T_CU_Link::ElementKind(unsigned char cType, unsigned char cFlag,
                                                size_t szPayload)
{
    if (cFlag != 0)
        return MEK_OTHER;
    if (cType == ELEMENT_TRACE)
        return szPayload >= TRACE_NUMBER_BYTES && !(szPayload & 1) ? MEK_TRACE : MEK_OTHER;
    for (const TElementType& Type : FIXED_ELEMENTS)
        if (Type.cType == cType)
            return Type.szPayload == szPayload ? Type.Kind : MEK_OTHER;
    return MEK_OTHER;
}

T_CU_Link::TMeasElemEnum::TMeasElemEnum(const void* pData, size_t szBytes)
    : m_pData(static_cast<const unsigned char*>(pData)), m_szLeft(szBytes), m_Kind(MEK_OTHER),
      m_dwTraceNumber(0), m_pSamples(nullptr), m_szSampleCount(0), m_EM(), m_lPosition(0),
      m_bPressed(), m_bLatched(), m_wValue(0), m_dVoltage(0)
{
}

T_CU_Link::TMeasElemEnum& T_CU_Link::TMeasElemEnum::operator++()
{
    if (m_szLeft < ELEMENT_LENGTH_FIELD)
    {
        m_Kind = m_szLeft ? MEK_ERROR : MEK_END;
        return *this;
    }
    const size_t n = ReadWord(m_pData);
    if (n < 2 || n > m_szLeft - ELEMENT_LENGTH_FIELD)
    {
        m_Kind = MEK_ERROR;
        return *this;
    }
    const unsigned char* p = m_pData + ELEMENT_HEAD;
    m_Kind = ElementKind(m_pData[2], m_pData[3], n - 2);
    switch (m_Kind)
    {
    case MEK_TRACE:
        m_dwTraceNumber = ReadLong(p);
        m_pSamples = p + TRACE_NUMBER_BYTES;
        m_szSampleCount = static_cast<unsigned>((n - 2 - TRACE_NUMBER_BYTES) / 2);
        break;
    case MEK_EM:
        for (unsigned i = 0; i < EM_CHANNELS; ++i)
            m_EM[i] = static_cast<short>(ReadWord(p + 2 * i));
        break;
    case MEK_WHEEL_POSITION:
    case MEK_TIME_POSITION:
        m_lPosition = static_cast<int32_t>(ReadLong(p));
        break;
    case MEK_BUTTONS:
        DecodeHF_ButtonsState(ReadWord(p), m_bPressed, m_bLatched);
        break;
    case MEK_VALUE:
        m_wValue = ReadWord(p);
        break;
    case MEK_BATTERY:
        m_dVoltage = DecodeBatteryVoltage(ReadWord(p));
        break;
    default:
        break;
    }
    m_pData += ELEMENT_LENGTH_FIELD + n;
    m_szLeft -= ELEMENT_LENGTH_FIELD + n;
    return *this;
}

short T_CU_Link::TMeasElemEnum::GetSample(unsigned i) const
{
    return static_cast<short>(ReadWord(m_pSamples + 2 * size_t(i)));
}

void T_CU_Link::TMeasElemEnum::CopySamples(short* pTo, unsigned szCount) const
{
    const unsigned szCopied = std::min(szCount, m_szSampleCount);
    for (unsigned i = 0; i < szCopied; ++i)
        pTo[i] = GetSample(i);
}

// Cuts fall on word boundaries, after whole elements. A trace whose EM
// element lies beyond the cut stays for the next batch with it, since the
// measuring screens need both in one batch.
unsigned T_CU_Link::MeasBatchWords(const unsigned short* pRing, unsigned uBegin, unsigned uEnd,
                                   unsigned uLimit)
{
    const TRingBytes Bytes(pRing, uBegin, uEnd);
    const size_t szLimit = std::min(2 * size_t(uLimit), Bytes.Size());
    size_t szAt = 0, szEnd = 0, szCut = 0, szCutBeforeTrace = 0, szTraceCut = 0;
    bool bTracePending = false, bPendingAtCut = false;
    TMeasElemKind Kind;
    while (Bytes.Element(szAt, szEnd, Kind) && szEnd <= szLimit)
    {
        if (Kind == MEK_TRACE)
            bTracePending = true, szCutBeforeTrace = szCut;
        else if (Kind == MEK_EM)
            bTracePending = false;
        szAt = szEnd;
        if (szAt % 2 == 0)
            szCut = szAt, bPendingAtCut = bTracePending, szTraceCut = szCutBeforeTrace;
    }
    if (szCut < Bytes.Size() && bPendingAtCut && Bytes.EM_Follows(szCut))
        szCut = szTraceCut;
    return static_cast<unsigned>(szCut / 2);
}

bool T_CU_Link::SetTraceParameters(const TTraceSettings& Settings)
{
    YRB_CHECK(!(Settings.m_szNSamples & 1));
    const long lWindow = static_cast<long>(Settings.m_szNSamples) * Settings.m_szFreqStep - 1;
    const long lPosition = Settings.m_iSignalPos < lWindow
                               ? lWindow
                               : std::min<long>(Settings.m_iSignalPos, MAX_SIGNAL_POSITION);
    const unsigned uPosition = static_cast<unsigned>(lPosition);
    const bool bAutoStack =
        Settings.m_bAutoStacking && Settings.m_szNSamples <= AUTO_STACK_MAX_SAMPLES;
    TCriticalSectionLocker Locker(m_CommandLock);
    if (IsMeasuring())
        return false;
    return SendCommand(CMD_AUTO_STACK, 0, nullptr, bAutoStack ? 1 : 0) &&
           SendCommand(CMD_STACKS, 0, nullptr, Settings.m_szNStacks) &&
           SendCommand(CMD_SAMPLES, 0, nullptr, Settings.m_szNSamples) &&
           SendCommand(CMD_FREQ_STEP, 0, nullptr, Settings.m_szFreqStep) &&
           SendCommand(CMD_WINDOW, 0, nullptr, uPosition, uPosition);
}

bool T_CU_Link::SendMeasurementSetUp(const TMeasSettings& Settings)
{
    if (Settings.m_MeasMode == AM_TIME)
    {
        if (!SendCommand(CMD_MODE, SUB_WHEEL, nullptr, 0) || !SendCommand(CMD_ARM, 0, nullptr, 1) ||
            !SendCommand(CMD_TRIGGER, 0, nullptr, TRIGGER_TIME))
            return false;
    }
    else if (Settings.m_MeasMode == AM_WHEEL)
    {
        if (!SendCommand(CMD_MODE, SUB_WHEEL, nullptr, 1) ||
            !SendCommand(CMD_WHEEL_INPUT, SUB_WHEEL, nullptr, 1) ||
            !SendCommand(CMD_TRIGGER, 0, nullptr, TRIGGER_WHEEL) ||
            !SendCommand(CMD_ARM, 0, nullptr, 1))
            return false;
    }
    const unsigned uEM = Settings.m_bEM_Enabled ? 1 : 0;
    return SendCommand(CMD_INTERVAL, 0, nullptr, Settings.m_szInterval) &&
           SendCommand(CMD_MISSED_TRACES, 0, nullptr, 0, Settings.m_bMissedTraces ? 1 : 0) &&
           SendCommand(CMD_DIRECTION, 0, nullptr, static_cast<unsigned>(Settings.m_iDirection)) &&
           SendCommand(CMD_CONTROL, 0, nullptr, CONTROL_EM, uEM, uEM) &&
           SendCommand(CMD_CONTROL, 0, nullptr, CONTROL_STREAM, 1);
}

bool T_CU_Link::WaitButtonAllowsStart(const TMeasSettings& Settings, bool& bFailed)
{
    bFailed = false;
    if (Settings.m_iWaitButton == -1)
        return true;
    bool Pressed[2] = {};
    if (!GetHF_ButtonsState(Pressed, nullptr))
    {
        bFailed = true;
        return false;
    }
    return Settings.m_bNoButtonWait || Pressed[Settings.m_iWaitButton];
}

// However a stream ends, an exception from the callback included, the
// transport keeps no data for a reader that is gone (the receiver would wait
// for room for ever, and no answer of the CU would be filed again), the CU
// gets the stop unless it acknowledged one, a loss after the last trace
// handed on is counted or told, the link drains and the flag falls.
class T_CU_Link::TStreamEnd
{
public:
    enum THow
    {
        // The start command failed: the CU streams nothing.
        NOT_STARTED,
        // Also the end of an exception.
        FAILED,
        // The stop goes out as a transaction.
        ABORTED,
        // No data came for long, or no stop was answered.
        LOST,
        STOPPED
    };

    // The flag rises and the transport keeps data for the run.
    explicit TStreamEnd(T_CU_Link& Link) : m_Link(Link)
    {
        m_Link.SetMeasuring(true);
        g_Ethernet.keep_data(true);
    }

    // The wait ends first: the stop's answer must not wait behind a frame
    // kept for a full ring.
    ~TStreamEnd()
    {
        Quietly([] { g_Ethernet.keep_data(false); });
        if (m_How == ABORTED)
            Quietly([this] { m_Link.SendCommand(CMD_STOP, 0); });
        else if (m_How != NOT_STARTED && m_How != STOPPED)
            Quietly([this] { m_Link.SendEndStop(m_How == LOST); });
        if (m_How != NOT_STARTED)
        {
            Quietly([this] { m_Link.CountLossAtEnd(); });
            Quietly(
                [this]
                {
                    const bool bFailed = m_How == FAILED || m_How == ABORTED;
                    m_Link.Purge(bFailed ? PURGE_AFTER_FAILURE_MS : PURGE_AFTER_END_MS);
                });
        }
        // The stops' stamp is this run's: a quit must not take the next
        // run's stops for unheard.
        m_Link.m_LastStopSent = 0;
        Quietly([this] { m_Link.SetMeasuring(false); });
    }

    TStreamEnd(const TStreamEnd&) = delete;
    TStreamEnd& operator=(const TStreamEnd&) = delete;

    // Once the CU took the start command, a run that ends without saying
    // how failed.
    void Started() { m_How = FAILED; }
    // How the run ends; true for a stop the CU acknowledged.
    bool As(THow How)
    {
        m_How = How;
        return How == STOPPED;
    }

private:
    T_CU_Link& m_Link;
    THow m_How = NOT_STARTED;
};

// Time positions count ticks from the start, where the first trace falls
// due: the traces before the first one are known to be due from 0 on.
void T_CU_Link::BeginNumbers(const TMeasSettings& Settings)
{
    m_Numbers = TStreamNumbers();
    m_Numbers.m_uInterval = Settings.m_szInterval;
    if (Settings.m_MeasMode == AM_WHEEL)
    {
        m_Numbers.m_PositionKind = MEK_WHEEL_POSITION;
        m_Numbers.m_iPositionSign = Settings.m_iDirection < 0 ? -1 : 1;
    }
    else if (Settings.m_MeasMode == AM_TIME)
    {
        m_Numbers.m_bStartKnown = true;
        m_Numbers.m_dwStart = UINT32_MAX;
    }
    m_ulLostTraces = 0;
    m_ulLostAfterLast = 0;
    m_bLostBeforeFirst = false;
    m_bMayBeforeFirst = false;
    m_bLostAfterLast = false;
    m_bStreamedAhead = false;
}

bool T_CU_Link::Measure(const TMeasSettings& Settings, TMeasCallback pCallback, void* pUser,
                        void* hFinish, void* hAbort)
{
    TCriticalSectionLocker Locker(m_CommandLock);
    BeginNumbers(Settings);
    m_LastStopSent = 0;
    YRB_CHECK(Settings.m_iWaitButton >= -1 && Settings.m_iWaitButton <= 1);
    if (!SetTraceParameters(Settings) || !SendMeasurementSetUp(Settings))
        return false;
    bool bFailed = false;
    if (!WaitButtonAllowsStart(Settings, bFailed))
    {
        if (bFailed)
            return false;
        SetEvent(hFinish);
        return true;
    }
    LightDimmedBacklight();
    if (Settings.m_bStartBeep)
        Beep();
    StopStrayStream();
    g_Ethernet.init_buffers();
    TStreamEnd End(*this);
    VD_Ethernet::TAnswer Started;
    if (!SendCommand(CMD_START, 0, &Started))
        return false;
    m_wStartCounter = Started.m_wCounter;
    m_uStartAnswered = Started.m_uDataEnd;
    m_bRunStartPlaced = false;
    End.Started();
    return RunStream(Settings, pCallback, pUser, hFinish, hAbort, End);
}

// While running, the CU is lost once nothing reached the unit for as long
// as a lost CU is waited for. After the stop, data that keep coming are
// the run's and are handed on; its answer is looked for once they went
// quiet. A stop may be lost on the cable, and so may its answer: one not
// answered in a transaction's time goes out again, whether data come or
// not. Once the last has waited as long as a lost CU is waited for, the
// run is given up: when nothing reached the unit for that long, or when
// data that reached it after that deadline show a CU that heard none of
// the stops. The wait for data gives way to a stop or an abort asked for
// meanwhile, as when the data stall.
bool T_CU_Link::RunStream(const TMeasSettings& Settings, TMeasCallback pCallback, void* pUser,
                          void* hFinish, void* hAbort, TStreamEnd& End)
{
    m_Stops = TStops();
    const auto Interrupts = [&] { return IsSet(hAbort) || (!m_Stops.m_uSent && IsSet(hFinish)); };
    bool bQuiet = false;
    for (;;)
    {
        if (IsSet(hAbort))
            return m_Stops.m_uSent ? EndAbandoned(Settings, pCallback, pUser, End)
                                   : End.As(TStreamEnd::ABORTED);
        // A unit that stalled past a stop's time may find its answer there
        // already: it is read before the stop is judged unanswered, and
        // after the CU is judged lost, so that an answer that reached the
        // unit before what shows the CU lost is never missed.
        if (StopUnanswered())
        {
            const bool bLost = !MayRepeatStop() && CuLost();
            if (!TakeErrorReport())
                return false;
            if (StopAcknowledged())
                return EndRunStopped(Settings, pCallback, pUser, End);
            if (bLost)
                return GiveUp(Settings, pCallback, pUser, End);
        }
        if ((!m_Stops.m_uSent && IsSet(hFinish)) || (StopUnanswered() && MayRepeatStop()))
        {
            if (!SendStop())
                return GiveUp(Settings, pCallback, pUser, End);
        }
        const unsigned uPolls = bQuiet ? 1 : DATA_POLLS_STOPPING;
        unsigned uPoll = 0;
        const auto Over = [&]
        { return m_Stops.m_uSent ? ++uPoll >= uPolls : DataQuietFor(LOST_CU_WAIT); };
        unsigned uBegin = 0, uEnd = 0;
        const TWaited Waited =
            WaitForData([&] { return RunData(uBegin, uEnd, false); }, Interrupts, Over);
        if (Waited == WAITED_INTERRUPTED)
            continue;
        if (Waited == WAITED_DATA)
        {
            if (!HandOnBatch(Settings, pCallback, pUser, uBegin, uEnd))
                return false;
            continue;
        }
        if (!m_Stops.m_uSent)
            return GiveUp(Settings, pCallback, pUser, End);
        if (!TakeErrorReport())
            return false;
        if (StopAcknowledged())
            return EndRunStopped(Settings, pCallback, pUser, End);
        // A CU under load may answer the stop well after a gap in its data,
        // and what it still sends ahead of the answer is the run's: the loop
        // goes on handing it on, so the ring never overflows meanwhile.
        bQuiet = true;
        SleepRealTime(DATA_POLL_MS);
    }
}

// The last stop sets the deadline of the run's data: what reaches the unit
// after it has waited as long as a lost CU is waited for is no run's.
bool T_CU_Link::SendStop()
{
    unsigned short wCounter = 0;
    if (!SendCommandRequest(CMD_STOP, 0, 0, 0, 0, 0, 0, wCounter))
        return false;
    m_Stops.m_Counters[m_Stops.m_uSent++] = wCounter;
    m_Stops.m_LastSent = std::chrono::steady_clock::now();
    if (!MayRepeatStop())
    {
        m_LastStopSent = m_Stops.m_LastSent.time_since_epoch().count();
        g_Ethernet.set_data_deadline(DataDeadline());
    }
    return true;
}

bool T_CU_Link::StopsUnheard() const
{
    const std::chrono::steady_clock::rep Sent = m_LastStopSent;
    const std::chrono::steady_clock::time_point Now = std::chrono::steady_clock::now();
    return Sent != 0 &&
           Now.time_since_epoch() - std::chrono::steady_clock::duration(Sent) >= LOST_CU_WAIT;
}

bool T_CU_Link::MayRepeatStop() const
{
    return m_Stops.m_uSent <= CU_STOP_REPEATS;
}

bool T_CU_Link::CuLost() const
{
    return g_Ethernet.data_deadline_passed() || DataQuietFor(LOST_CU_WAIT);
}

// Quiet as far as the unit can tell: a receiver held up has not yet seen
// what waits in the capture, the CU's answer perhaps, so the data are
// quiet only up to when it last found the capture empty.
bool T_CU_Link::DataQuietFor(std::chrono::milliseconds Wait) const
{
    const std::chrono::steady_clock::time_point Last =
        std::max(g_Ethernet.data_arrived(), m_Stops.m_Begun);
    return g_Ethernet.capture_emptied() - Last >= Wait;
}

bool T_CU_Link::StopUnanswered() const
{
    return m_Stops.m_uSent && !m_Stops.m_bAcknowledged &&
           std::chrono::steady_clock::now() - m_Stops.m_LastSent >= STOP_ANSWER_LIMIT;
}

// A CU that hears the stop of a run given up answers it once it has sent
// what it still had: the packet numbers up to that answer show whether
// packets were lost after the last one the run handed on, which no data
// may show else (a CU gone quiet). Data past the deadline, from a CU deaf
// to the stops, showed that already; a capture that fails files no answer.
void T_CU_Link::SendEndStop(bool bGivenUp)
{
    unsigned short wCounter = 0;
    if (!SendCommandRequest(CMD_STOP, 0, 0, 0, 0, 0, 0, wCounter) || !bGivenUp ||
        g_Ethernet.data_deadline_passed())
        return;
    const std::chrono::steady_clock::time_point Limit =
        std::chrono::steady_clock::now() + STOP_ANSWER_LIMIT;
    const auto Answers = [wCounter](unsigned short wAnswered) { return wAnswered == wCounter; };
    while (!AnswerCame(Answers) && !g_Ethernet.capture_failing() &&
           std::chrono::steady_clock::now() < Limit)
        SleepRealTime(ETH_ANSWER_POLL_MS);
}

// A CU may stream ahead of its answer to the start: the run's own stream,
// whose numbers start again (by time from 0, by wheel from the count the
// set-up started again), or one that ran before it, which no stop of the
// unit ended and which the CU ends only as it answers. What came ahead of
// the answer is the run's from where the numbers start again; what was
// committed before the start went out was emptied with the rings. Until
// the data show where, none is handed on; a run that ends first keeps
// them, and that traces may have been lost before its first is told, as
// the unit could not tell whose they were. A loss among what it skips is
// the other stream's.
bool T_CU_Link::PlaceRunStart(bool bEnding)
{
    unsigned uBegin = 0, uEnd = 0;
    if (g_Ethernet.data_come(uBegin, uEnd))
    {
        const TRingBytes Bytes(g_Ethernet.GetDataRing(), uBegin, uEnd);
        const TRunStart Start = FindRunStart(
            Bytes, 2 * size_t(DataRingWords(uBegin, m_uStartAnswered)), m_Numbers.m_iPositionSign);
        if (!Start.bKnown && !bEnding)
            return false;
        if (!Start.bKnown)
            m_bMayBeforeFirst = true;
        m_bStreamedAhead = Start.bTraceAhead;
        g_Ethernet.set_buf_beg((uBegin + static_cast<unsigned>(Start.szKeepFrom / 2)) %
                               ETH_DATA_RING_WORDS);
    }
    m_bRunStartPlaced = true;
    return true;
}

bool T_CU_Link::RunData(unsigned& uBegin, unsigned& uEnd, bool bEnding)
{
    return (m_bRunStartPlaced || PlaceRunStart(bEnding)) && g_Ethernet.data_come(uBegin, uEnd);
}

// A run given up keeps every trace that reached the unit before it: a unit
// held up meanwhile hands on what it had not yet, up to where the data
// that came after the deadline begin, or up to what was committed when
// the CU was given up, the last packet that came whole included.
bool T_CU_Link::GiveUp(const TMeasSettings& Settings, TMeasCallback pCallback, void* pUser,
                       TStreamEnd& End)
{
    g_Ethernet.data_given_up();
    unsigned uBegin = 0, uLast = 0, uEnd = 0;
    for (bool bMore = RunData(uBegin, uLast, true); bMore;
         bMore = g_Ethernet.data_come(uBegin, uEnd) && uBegin != uLast)
        if (!HandOnBatch(Settings, pCallback, pUser, uBegin, uLast))
            return false;
    return End.As(TStreamEnd::LOST);
}

// A run left after its stop went out (the program quits) ends as the link
// would end it itself at that moment, once the receiver has filed what
// reached the unit before the abort, or shown data past the deadline (a
// CU deaf to the stops): a stop's answer among it ends the run as stopped;
// otherwise the run is given up, with everything that came before the
// deadline. Meanwhile the data go on to the callback, so that the ring
// keeps room for what waits in the capture. A receiver whose reads fail
// files nothing, and its failed looks end the wait as empty ones would; one
// held up (a loaded unit) is waited for as a run that is not quit waits for
// it, until it has not looked for so long that it hangs: what it has not
// filed by then may hold the run's last traces, and is told so, on the
// error output and in the log, as the quitting program shows no box.
bool T_CU_Link::EndAbandoned(const TMeasSettings& Settings, TMeasCallback pCallback, void* pUser,
                             TStreamEnd& End)
{
    const std::chrono::steady_clock::time_point Asked = std::chrono::steady_clock::now();
    const std::chrono::steady_clock::time_point Hung =
        std::max(Asked, DataDeadline()) + std::chrono::milliseconds(ETH_RECEIVER_HANG_MS);
    const auto Filed = [Asked]
    { return g_Ethernet.capture_emptied() >= Asked || g_Ethernet.data_deadline_passed(); };
    while (!Filed() && std::chrono::steady_clock::now() < Hung)
    {
        unsigned uBegin = 0, uEnd = 0;
        if (!RunData(uBegin, uEnd, false))
            SleepRealTime(DATA_POLL_MS);
        else if (!HandOnBatch(Settings, pCallback, pUser, uBegin, uEnd))
            return false;
    }
    if (!TakeErrorReport())
        return false;
    if (StopAcknowledged())
        return EndRunStopped(Settings, pCallback, pUser, End);
    const bool bHeldUp = !Filed();
    if (bHeldUp)
        m_bLostAfterLast = true;
    const bool bEnded = GiveUp(Settings, pCallback, pUser, End);
    if (bHeldUp)
        TellReceiverHeldUp();
    return bEnded;
}

void T_CU_Link::TellReceiverHeldUp() const
{
    const YString Text =
        m_Numbers.m_bTraceSeen
            ? YString::Formatted("CU link: the run was given up while its receiver was held up: "
                                 "traces after trace %lu, the last stored, may have been lost.\n",
                                 static_cast<unsigned long>(m_Numbers.m_dwLastTrace))
            : YString("CU link: the run was given up while its receiver was held up: its "
                      "traces may have been lost.\n");
    fputs(Text, stderr);
    fflush(stderr);
    g_DebugFile << Text;
}

std::chrono::steady_clock::time_point T_CU_Link::DataDeadline() const
{
    return MayRepeatStop() ? std::chrono::steady_clock::time_point()
                           : m_Stops.m_LastSent + LOST_CU_WAIT;
}

// The callback's refusal, a malformed element or a CU error report end the
// run.
bool T_CU_Link::HandOnBatch(const TMeasSettings& Settings, TMeasCallback pCallback, void* pUser,
                            unsigned uBegin, unsigned uEnd)
{
    unsigned uTaken = 0;
    const size_t szBytes = TakeBatch(uBegin, uEnd, uTaken);
    LatchButtons(szBytes);
    CountLostTraces(szBytes, uTaken);
    TMeasElemEnum Enum(m_MeasBuffer, szBytes);
    ++Enum;
    return pCallback(Enum, static_cast<long>(Settings.m_szInterval), pUser) &&
           Enum.m_Kind != MEK_ERROR && TakeErrorReport();
}

// An error report to the first stop is the CU's refusal.
bool T_CU_Link::TakeErrorReport()
{
    if (g_Ethernet.read_err() != 0)
        return true;
    if (!m_Stops.Carried(g_Ethernet.GetErrorReport().m_Words[1], 1))
        return false;
    m_Stops.m_bAcknowledged = true;
    return true;
}

// The acknowledgement's packet commits the data packet sent ahead of it,
// the stream's last: handed on before the run ends. Whatever the CU sent
// before it answered is the run's, however late it came.
bool T_CU_Link::EndRunStopped(const TMeasSettings& Settings, TMeasCallback pCallback, void* pUser,
                              TStreamEnd& End)
{
    g_Ethernet.end_data_deadline();
    unsigned uBegin = 0, uEnd = 0;
    while (RunData(uBegin, uEnd, true))
        if (!HandOnBatch(Settings, pCallback, pUser, uBegin, uEnd))
            return false;
    if (Settings.m_bStopBeep)
        Beep();
    return End.As(TStreamEnd::STOPPED);
}

// Whole elements up to the buffer's size; only a span without any element
// boundary in it is cut at the size, and the rest of it dropped.
size_t T_CU_Link::TakeBatch(unsigned uBegin, unsigned uEnd, unsigned& uTaken)
{
    const unsigned short* pRing = g_Ethernet.GetDataRing();
    unsigned uWords = MeasBatchWords(pRing, uBegin, uEnd, MEAS_BUFFER_WORDS);
    unsigned uNext = (uBegin + uWords) % ETH_DATA_RING_WORDS;
    if (!uWords)
    {
        const unsigned uCommitted = DataRingWords(uBegin, uEnd);
        uWords = std::min(uCommitted, MEAS_BUFFER_WORDS);
        uNext = uEnd;
    }
    const unsigned uFirst = std::min(uWords, ETH_DATA_RING_WORDS - uBegin);
    memcpy(m_MeasBuffer, pRing + uBegin, 2 * size_t(uFirst));
    memcpy(m_MeasBuffer + uFirst, pRing, 2 * size_t(uWords - uFirst));
    g_Ethernet.set_buf_beg(uNext, &m_BatchLosses);
    uTaken = DataRingWords(uBegin, uNext);
    return 2 * size_t(uWords);
}

// The held flags follow the batch's last buttons element. A latch that any
// element set stays until a read of the buttons reports it: a click shorter
// than the remote control's poll comes as a press and a release, and the
// release must not hide it.
void T_CU_Link::LatchButtons(size_t szBytes)
{
    TMeasElemEnum Enum(m_MeasBuffer, szBytes);
    bool Pressed[BUTTON_COUNT] = {};
    bool Latched[BUTTON_COUNT] = {};
    bool bFound = false;
    for (++Enum; Enum.m_Kind > MEK_ERROR; ++Enum)
    {
        if (Enum.m_Kind != MEK_BUTTONS)
            continue;
        bFound = true;
        for (unsigned i = 0; i < BUTTON_COUNT; ++i)
        {
            Pressed[i] = Enum.m_bPressed[i];
            Latched[i] = Latched[i] || Enum.m_bLatched[i];
        }
    }
    if (!bFound)
        return;
    TCriticalSectionLocker Locker(culink_mtx1);
    for (unsigned i = 0; i < BUTTON_COUNT; ++i)
    {
        m_LatchedButtons[i] = Pressed[i];
        m_LatchedButtons[BUTTON_COUNT + i] |= Latched[i];
    }
}

// A gap in the trace numbers is traces the CU skipped (the missed-traces
// mode) or traces the link lost. A loss the transport marked after the last
// trace and at or before the one that ends the gap took the gap: however
// many traces it held, they count whole. A gap with no loss before it is
// the CU's own: the CU numbers its packets across all kinds, so a skip
// leaves no mark. Positions are followed for the losses at the run's edges,
// which no pair of traces closes.
void T_CU_Link::CountLostTraces(size_t szBytes, unsigned uTaken)
{
    const auto LossIn = [this](unsigned uFrom, unsigned uTo)
    {
        return m_BatchLosses.AnyIn(uFrom, uTo,
                                   [this](const TLossMark& Loss) { return IsRunLoss(Loss); });
    };
    const unsigned char* pBytes = reinterpret_cast<const unsigned char*>(m_MeasBuffer);
    unsigned uLooked = 0;
    TMeasElemEnum Enum(m_MeasBuffer, szBytes);
    for (const unsigned char* pElement = Enum.m_pData; (++Enum).m_Kind > MEK_ERROR;
         pElement = Enum.m_pData)
    {
        if (Enum.m_Kind != MEK_TRACE && Enum.m_Kind != m_Numbers.m_PositionKind)
            continue;
        const unsigned uAt = static_cast<unsigned>(pElement - pBytes) / 2;
        if (LossIn(uLooked, uAt + 1))
            NoteLoss();
        uLooked = uAt + 1;
        if (Enum.m_Kind == MEK_TRACE)
            TraceCame(Enum.m_dwTraceNumber);
        else
            PositionCame(Enum.m_lPosition);
    }
    if (LossIn(uLooked, uTaken))
        NoteLoss();
}

// A loss that the reply to a command before the start showed lies before
// the stream, and so does one that the start's answer showed, unless the
// run's stream came ahead of that answer: then the loss may have taken its
// traces. A stop's
// reply comes after the stream, but how the CU packs the end of its stream
// is its own: the packets missing ahead of the reply may be answers to
// earlier stops that the CU heard and the cable lost, or the stream's last
// data, lost while the CU streamed on past stops it did not hear, and a
// single packet may hold the traces still due with the last position. The
// unit cannot tell them apart, so every such gap is the run's: told as one
// that may have taken traces. A reply to no stop of the run (the abort's
// own stop) is judged as data.
bool T_CU_Link::IsRunLoss(const TLossMark& Loss) const
{
    const short nAfterStart = static_cast<short>(Loss.m_wReplyCounter - m_wStartCounter);
    return !Loss.m_bOnReply || nAfterStart > 0 || (nAfterStart == 0 && m_bStreamedAhead);
}

void T_CU_Link::NoteLoss()
{
    m_Numbers.m_bLossSinceTrace = true;
    m_Numbers.m_bLossSinceElement = true;
}

// Where the stream tells the number after which the traces fell due, the
// first trace after a loss tells whether any fell due before it; elsewhere
// the loss may have taken some or none.
void T_CU_Link::TraceCame(uint32_t dwNumber)
{
    TStreamNumbers& Numbers = m_Numbers;
    if (Numbers.m_bLossSinceTrace)
    {
        if (Numbers.m_bTraceSeen)
            m_ulLostTraces += MissingTraces(Numbers.m_dwLastTrace, dwNumber, Numbers.m_uInterval);
        else if (!Numbers.m_bStartKnown)
            m_bMayBeforeFirst = true;
        else if (MissingTraces(Numbers.m_dwStart, dwNumber, Numbers.m_uInterval))
            m_bLostBeforeFirst = true;
    }
    Numbers.m_bTraceSeen = true;
    Numbers.m_dwLastTrace = dwNumber;
    Numbers.m_bLossSinceTrace = false;
    Numbers.m_bLossSinceElement = false;
    Numbers.m_bPositionSince = false;
}

// A position stands for the number of the trace due there: traces count
// in the measuring direction, the wheel in its own. After a loss since the
// last trace, the furthest position tells up to where traces fell due: a
// wheel may have turned back since. Before the first trace a position tells
// nothing: a wheel's traces fall due from the count it stood at when the
// run started, and one that turned back stands behind it.
void T_CU_Link::PositionCame(long lPosition)
{
    TStreamNumbers& Numbers = m_Numbers;
    const uint32_t dwPosition = static_cast<uint32_t>(lPosition * Numbers.m_iPositionSign);
    if (Numbers.m_bTraceSeen && Numbers.m_bLossSinceTrace &&
        (!Numbers.m_bPositionSince ||
         static_cast<int32_t>(dwPosition - Numbers.m_dwPosition) > 0))
    {
        Numbers.m_bPositionSince = true;
        Numbers.m_dwPosition = dwPosition;
    }
    Numbers.m_bLossSinceElement = false;
}

// The traces due up to the furthest position after the loss were lost; a
// loss after the last trace or position is only told, as it may have taken
// traces or none, and so is any loss of a wheel's after its last trace: it
// may have turned on and back while the packets were lost, where no
// position shows. A loss with no trace at all counts as one before the
// first. A run that handed on all the CU sent may have lost its last
// packets: the stop's answer after them tells.
void T_CU_Link::CountLossAtEnd()
{
    TLossMarks AtEnd;
    if (g_Ethernet.loss_after_data(&AtEnd) &&
        AtEnd.AnyIn(0, 1, [this](const TLossMark& Loss) { return IsRunLoss(Loss); }))
        NoteLoss();
    const TStreamNumbers& Numbers = m_Numbers;
    if (!Numbers.m_bLossSinceTrace)
        return;
    if (!Numbers.m_bTraceSeen)
    {
        m_bMayBeforeFirst = true;
        return;
    }
    if (Numbers.m_bPositionSince)
    {
        const unsigned long ulLost =
            MissingTraces(Numbers.m_dwLastTrace, Numbers.m_dwPosition + 1, Numbers.m_uInterval);
        m_ulLostTraces += ulLost;
        m_ulLostAfterLast += ulLost;
    }
    if (Numbers.m_bLossSinceElement || Numbers.m_PositionKind == MEK_WHEEL_POSITION)
        m_bLostAfterLast = true;
}

T_CU_Link::TLosses T_CU_Link::GetLosses() const
{
    TLosses Losses;
    Losses.m_ulTraces = m_ulLostTraces;
    Losses.m_ulAfterLast = m_ulLostAfterLast;
    Losses.m_bBeforeFirst = m_bLostBeforeFirst;
    Losses.m_bMayBeforeFirst = m_bMayBeforeFirst;
    Losses.m_bAfterLastUncounted = m_bLostAfterLast;
    return Losses;
}

bool T_CU_Link::StopAcknowledged()
{
    m_Stops.m_bAcknowledged = m_Stops.m_bAcknowledged ||
                              AnswerCame([this](unsigned short wCounter)
                                         { return m_Stops.Carried(wCounter); });
    return m_Stops.m_bAcknowledged;
}

bool T_CU_Link::TStops::Carried(unsigned short wCounter, unsigned uFirst) const
{
    const unsigned short* pEnd = m_Counters + m_uSent;
    return uFirst < m_uSent && std::find(m_Counters + uFirst, pEnd, wCounter) != pEnd;
}

// The command lock is held from the parameters to the decoded trace, so two
// previews never interleave; the measuring check comes first, so a running
// measurement refuses at once.
bool T_CU_Link::GetTrace(const TTraceSettings& Settings, short* pSamples)
{
    if (IsMeasuring())
        return false;
    TCriticalSectionLocker Locker(m_CommandLock);
    if (!SetTraceParameters(Settings))
        return false;
    g_Ethernet.init_buffers();
    if (!SendCommand(CMD_SINGLE_TRACE, 0, nullptr, SINGLE_TRACE_ONE, 0, 0, 0, 0,
                     SINGLE_TRACE_TIME_OUT))
        return false;
    return ReadSingleTrace(Settings.m_szNSamples, pSamples);
}

// The trace came as data ahead of the answer. Only elements the enumerator
// takes for traces are copied, reading across the ring's end.
bool T_CU_Link::ReadSingleTrace(unsigned szSamples, short* pSamples)
{
    const unsigned short* pRing = g_Ethernet.GetDataRing();
    for (;;)
    {
        const int iAt = g_Ethernet.get_element();
        if (iAt == -1)
            return true;
        unsigned uBegin = 0, uEnd = 0;
        if (iAt < 0 || !g_Ethernet.data_come(uBegin, uEnd))
            return false;
        const TRingBytes Bytes(pRing, uBegin, uEnd);
        size_t szEnd = 0;
        TMeasElemKind Kind;
        if (Bytes.Element(0, szEnd, Kind) && Kind == MEK_TRACE)
        {
            const size_t szFirst = ELEMENT_HEAD + TRACE_NUMBER_BYTES;
            const size_t szCount = std::min<size_t>((szEnd - szFirst) / 2, szSamples);
            for (size_t i = 0; i < szCount; ++i)
                pSamples[i] = static_cast<short>(Bytes.At(szFirst + 2 * i) << 8 |
                                                 Bytes.At(szFirst + 2 * i + 1));
        }
        if (!g_Ethernet.next_element())
            return false;
    }
}

bool T_CU_Link::FindSignal(unsigned szSlope, TSignalSearchMode Mode, int& iPosition)
{
    TCriticalSectionLocker Locker(m_CommandLock);
    if (IsMeasuring())
        return false;
    {
        TCriticalSectionLocker StateLocker(m_StateLock);
        if (std::fabs(m_dSysCal) < SYSCAL_LEAST)
            return false;
    }
    TTraceSettings Search = {szSlope, 0, SEARCH_SAMPLES, COARSE_STEP, 1, false, false};
    short Trace[SEARCH_SAMPLES];
    int iLargest = 0, iStrongest = 0;
    for (int k = 0; k < SEARCH_WINDOWS; ++k)
    {
        const int iOffset = SEARCH_WINDOW_SPAN * k;
        Search.m_iSignalPos = static_cast<int>(MAX_SIGNAL_POSITION) - iOffset;
        // A window the CU sent no trace for reads as silence.
        memset(Trace, 0, sizeof Trace);
        if (!GetTrace(Search, Trace))
            return false;
        if (Mode == SSM_THRESHOLD)
        {
            const int iPair = FirstThresholdPair(Trace);
            if (iPair < 0)
                continue;
            iPosition = LimitedPosition(MAX_SIGNAL_POSITION - COARSE_STEP * iPair - iOffset);
            return true;
        }
        for (unsigned i = 0; i + 1 < SEARCH_SAMPLES; ++i)
        {
            const int iMean = std::abs(PairMean(Trace, i));
            if (iMean > iLargest)
                iLargest = iMean, iStrongest = iOffset + COARSE_STEP * static_cast<int>(i);
        }
    }
    if (Mode == SSM_THRESHOLD)
        return false;
    // The fine window's position may pass 65535, where the CU's window stops;
    // the onset is still counted from it.
    const int iFine = static_cast<int>(MAX_SIGNAL_POSITION) + FINE_LEAD - iStrongest;
    Search.m_iSignalPos = iFine;
    Search.m_szFreqStep = FINE_STEP;
    memset(Trace, 0, sizeof Trace);
    if (!GetTrace(Search, Trace))
        return false;
    iPosition = LimitedPosition(iFine - FINE_STEP * static_cast<long>(FineOnset(Trace)));
    return true;
}
