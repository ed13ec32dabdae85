#ifndef YRB_APP_CU_LINK_H
#define YRB_APP_CU_LINK_H

// The single link to the radar control unit (the CU). Each operation turns
// into command transactions of the raw-Ethernet transport (ethernet.h); the
// link keeps the few values the rest of the system reads: the measuring
// flag, the CU's identification, its system calibration and the hand-grip
// buttons latched from a measurement. It also runs the measurement stream,
// fetches single traces and searches the air signal.
//
// Locks: m_CommandLock (recursive) keeps a sequence of commands from
// interleaving with another thread's; a measurement holds it for its whole
// run. m_StateLock guards the flag and the cached values and is held only
// to read or write them, never across a transaction. Where both are taken,
// the command lock comes first. Single transactions need no link lock: the
// transport serialises them.

#include "YRB_YTL/critical_section.h"
#include "app/comdefs.h"
#include "app/ethernet.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

const unsigned CU_ID_WORDS = 5;
const unsigned EM_CHANNELS = 4;
// The words of one measurement batch at most.
const unsigned MEAS_BUFFER_WORDS = 100000;
// A stop the CU leaves unanswered for a transaction's time-out goes out
// again, this many times at most: all of them wait about as long as a lost
// CU is waited for. After the last, the run ends as a lost CU once no data
// came for that long, or once data reach the unit that long after it: the
// CU heard none of the stops and streams on.
const unsigned CU_STOP_REPEATS = 4;

// The level byte the CU takes for a display brightness in percent: 255 -
// floor(B / 100 x 255), 0 the brightest, 255 dark. A brightness above 100
// (a stored setting can hold up to 255) counts as 100.
unsigned char GetBacklightLevel(unsigned uBrightness);
// The level of a dark display.
const unsigned char BACKLIGHT_DARK = 255;

// Called by an operation that asks the CU only while no measurement runs
// (the hand-grip buttons, the battery, the wheel), once it found none
// running and before it asks; null in the program. Tests hold the caller
// there while a measurement starts.
extern std::atomic<void (*)()> g_pIdleCommandHook;

class T_CU_Link
{
public:
    struct TTraceSettings
    {
        // The slope code of the antenna's depth range; carried for the
        // callers, not sent.
        unsigned m_szSlope;
        // The start of the time window, 0..65535 in the CU's time units:
        // sample i lies at the CU time 65535 - position + i x frequency step.
        int m_iSignalPos;
        // Even.
        unsigned m_szNSamples;
        // Time units per sample.
        unsigned m_szFreqStep;
        unsigned m_szNStacks;
        bool m_bAutoStacking;
        // The EM channel runs during a measurement.
        bool m_bEM_Enabled;
    };

    struct TMeasSettings : TTraceSettings
    {
        // Any other value sends no mode commands.
        TAcqMode m_MeasMode;
        // Between traces: ticks of 1/1024 s in time mode, wheel pulses in
        // wheel mode; at least 1.
        unsigned m_szInterval;
        // +1, or -1 for a reversed wheel.
        int m_iDirection;
        bool m_bMissedTraces;
        // Not read by the link (callers pass 5).
        uint32_t m_dwReserved;
        // 0 or 1: the hand-grip button that must be held when the
        // measurement starts; -1 none.
        int m_iWaitButton;
        // Start regardless of that button.
        bool m_bNoButtonWait;
        bool m_bStartBeep;
        // Beep once the CU acknowledged the stop.
        bool m_bStopBeep;
    };

    // What an element of the measurement stream is. END and ERROR end an
    // enumeration: no bytes left, or a truncated or impossible element.
    // OTHER is an element of an unknown type, or of a known one whose flag is
    // not 0 or whose payload has the wrong length; it is skipped.
    enum TMeasElemKind : int
    {
        MEK_END = 0,
        MEK_ERROR = 1,
        MEK_TRACE = 2,
        MEK_EM = 3,
        MEK_WHEEL_POSITION = 4,
        MEK_TIME_POSITION = 5,
        MEK_BUTTONS = 6,
        MEK_VALUE = 7,
        MEK_BATTERY = 8,
        MEK_OTHER = 9
    };

    // Walks the elements of a batch: a big-endian byte length n (type,
    // flag and payload), a type character, a flag byte and n - 2 bytes of
    // payload. Start with the buffer and its byte count and apply ++ once
    // to reach the first element; stop when the kind is END or ERROR. The
    // decoded payload belongs to the element just passed; samples stay
    // big-endian in the buffer, which must outlive the enumerator.
    struct TMeasElemEnum
    {
        TMeasElemEnum(const void* pData, size_t szBytes);

        TMeasElemEnum& operator++();

        // Sample i of the trace just decoded, in host order.
        short GetSample(unsigned i) const;
        // The first szCount samples (at most the trace's), in host order.
        void CopySamples(short* pTo, unsigned szCount) const;

        const unsigned char* m_pData;
        size_t m_szLeft;
        TMeasElemKind m_Kind;
        // MEK_TRACE
        uint32_t m_dwTraceNumber;
        const unsigned char* m_pSamples;
        unsigned m_szSampleCount;
        // MEK_EM
        short m_EM[EM_CHANNELS];
        // MEK_WHEEL_POSITION, MEK_TIME_POSITION
        long m_lPosition;
        // MEK_BUTTONS: button 1 and 2 held, latched.
        bool m_bPressed[2];
        bool m_bLatched[2];
        // MEK_VALUE
        unsigned short m_wValue;
        // MEK_BATTERY, in volts.
        double m_dVoltage;
    };

    // Gets each batch of a measurement with the enumerator on its first
    // element, the trace interval and the user pointer; walks the elements
    // itself. Runs on the measuring thread with the command lock held;
    // false ends the run.
    typedef bool (*TMeasCallback)(TMeasElemEnum& Enum, long lInterval, void* pUser);

    // The kind of an element by its type, flag and payload length in bytes.
    static TMeasElemKind ElementKind(unsigned char cType, unsigned char cFlag, size_t szPayload);

    // How many words of the committed span [uBegin, uEnd) of the data ring
    // make the next batch of at most uLimit words: whole elements only, and
    // never a trace without the EM element that follows it (before the next
    // trace) when that element lies beyond the cut. 0 when no element
    // boundary lies within the limit.
    static unsigned MeasBatchWords(const unsigned short* pRing, unsigned uBegin, unsigned uEnd,
                                   unsigned uLimit);

    T_CU_Link();
    ~T_CU_Link();

    T_CU_Link(const T_CU_Link&) = delete;
    T_CU_Link& operator=(const T_CU_Link&) = delete;

    // Opens the transport, which always takes "eth0" whatever device the
    // configuration names, and prepares the link. Throws "Error opening
    // network device".
    void Allocate(const char* pszDevice);
    // Closes the transport if Allocate opened it.
    void Release();
    // The state of a link that has not connected yet: not measuring, no
    // identification, the calibration 0.1f, the display not darkened (the
    // connect lights it).
    void Prepare();
    // Waits the milliseconds in real time, then empties the transport's
    // rings: what the CU still sent by then is dropped.
    void Purge(unsigned uMS);

    // One transaction, true when the CU answered it without an error
    // report. The answer goes to *pReply when given.
    bool SendCommand(unsigned short wCode, unsigned short wSub,
                     VD_Ethernet::TAnswer* pReply = nullptr, unsigned p1 = 0, unsigned p2 = 0,
                     unsigned p3 = 0, unsigned p4 = 0, unsigned p5 = 0,
                     unsigned uTimeOut = ETH_DEFAULT_TIME_OUT);
    // Sends without waiting for an answer; true when the frame went out,
    // and then wCounter is the counter it carried.
    bool SendCommandRequest(unsigned short wCode, unsigned short wSub, unsigned p1, unsigned p2,
                            unsigned p3, unsigned p4, unsigned p5, unsigned short& wCounter);
    // The search for the CU, which tells the transport the CU's address.
    bool SendBCast();

    // The handshake that makes the CU ready after a start or a lost link.
    bool zrConnect(bool bKillSwitch);
    // True without sending anything while beeping is off.
    bool Beep();
    bool EnableEM(bool bOn);
    // 0 brightest, 255 dark: see GetBacklightLevel.
    bool SetBacklighterLevel(unsigned char cLevel);
    // Whether the display is darkened to save power. The status thread
    // marks it when it darkens the display. A measurement that starts while
    // it is marked sends the brightness level before its start command and
    // clears the mark: the status thread, which lights the display at the
    // next key, cannot take the command lock while the measurement runs.
    void SetBacklightDimmed(bool bDimmed);
    bool IsBacklightDimmed();
    bool SetCU_SysCal(double dValue);
    bool GetFromCU_SysCal();
    bool Get_CU_ID();
    // bPresent is left alone on failure.
    bool CheckEM_Presence(bool& bPresent);
    bool GetEM_Data(short Values[EM_CHANNELS]);

    // These refuse while measuring, without sending anything. Otherwise
    // they first stop a stream the CU sends while no run of the unit
    // follows it.
    bool InitWheelCalibration();
    bool GetWheelPosition(long& lPosition);
    bool GetBatteryState(double& dVolts);
    // Either array (two bools: button 1, button 2) may be null. While
    // measuring no command is sent: the buttons latched from the stream
    // are reported, and each latched press only once.
    bool GetHF_ButtonsState(bool* pPressed, bool* pLatched);

    // The CU switches the unit off; sent without waiting.
    bool InitiateShutdown();

    // Sets samples, stacks, frequency step and window. An odd sample count
    // is a verification error; false while measuring or when a command
    // fails.
    bool SetTraceParameters(const TTraceSettings& Settings);
    // Runs a measurement, holding the command lock throughout: each batch
    // of the stream goes to the callback. Setting hFinish (either handle
    // may be null) stops the stream gracefully: true once the CU
    // acknowledged the stop, which goes out again while it is not
    // answered. Setting hAbort ends it at once with false; once a stop went
    // out, it ends the run as the link would end it then: true when the
    // stop's answer reached the unit, else given up. Also false when the
    // set-up, the callback or an element fails, when the CU reports an
    // error, when no data reached the unit for about 4 s, or when no stop
    // was answered and the data went quiet or still reach the unit about
    // 4 s after the last (a lost CU), once what reached the unit before that
    // was handed on. Every end of a stream, an exception from the callback
    // included, stops the CU and clears the flag. When the wait button is
    // not held at the start, hFinish is set and the answer is true without
    // any stream.
    bool Measure(const TMeasSettings& Settings, TMeasCallback pCallback, void* pUser, void* hFinish,
                 void* hAbort);
    // While a measurement runs: the stop went out as often as it may, and
    // the last has waited as long as a lost CU is waited for, while the CU
    // streams on as if it heard none of them. Safe from any thread.
    bool StopsUnheard() const;
    // What the link lost in the last measurement; nothing for one that did
    // not start.
    struct TLosses
    {
        // Every number missing from its stream where the transport lost data
        // (a frame or packet lost or cut on the cable, dropped by the
        // capture or by the data ring), those after its last trace counted
        // up to the furthest position after them.
        unsigned long m_ulTraces = 0;
        // Of those, the ones after the last trace.
        unsigned long m_ulAfterLast = 0;
        // Traces lost before the first trace: the traces may lie early, by
        // how many places is not known.
        bool m_bBeforeFirst = false;
        // A loss before the first trace that may have taken traces or not:
        // the stream tells neither where it started nor what was due.
        bool m_bMayBeforeFirst = false;
        // A loss after the last trace with no position after it, or a
        // wheel's, which may have turned on and back meanwhile: whether it
        // took traces, or more than were counted, is not known.
        bool m_bAfterLastUncounted = false;
    };
    TLosses GetLosses() const;
    // Its traces counted; may be read while the measurement runs.
    unsigned long GetLostTraces() const { return m_ulLostTraces; }
    // One trace of Settings.m_szNSamples samples into pSamples. True and the
    // array untouched when the CU sent no trace; false while measuring or
    // when the CU does not answer.
    bool GetTrace(const TTraceSettings& Settings, short* pSamples);
    // The signal position of the air wave's onset (65535 - its CU time).
    // False while measuring, without a calibration, when a trace fails, or
    // in Threshold mode when no trace shows a signal.
    bool FindSignal(unsigned szSlope, TSignalSearchMode Mode, int& iPosition);

    // Button word: bit 0 button 1 held, bit 1 button 2 held, bits 2 and 3
    // the same buttons pressed since the last read. Either array may be
    // null.
    static void DecodeHF_ButtonsState(unsigned short wWord, bool* pPressed, bool* pLatched);
    // (v - 361) / 41 + 9 volts, where v = 0 counts as 511.
    static double DecodeBatteryVoltage(unsigned short wRaw);

    TCriticalSection m_CommandLock;
    TCriticalSection m_StateLock;
    // A measurement stream runs. Under m_StateLock.
    bool m_bMeasuring;
    // From command 61; word 0 is the CU's firmware version. Under
    // m_StateLock.
    unsigned m_CU_ID[CU_ID_WORDS];
    // The system calibration last read from or written to the CU. Under
    // m_StateLock.
    double m_dSysCal;
    // Button 1 held, button 2 held, button 1 latched, button 2 latched: the
    // held flags from the last buttons element of a measurement batch, or
    // the last read of the buttons outside one; the latched ones gathered
    // from every element since the last read. Under culink_mtx1.
    unsigned char m_LatchedButtons[4];
    TCriticalSection culink_mtx1;
    // Beeping allowed; the device globals and the system menu copy the
    // user's setting here while the status thread may beep.
    std::atomic<bool> m_bBeepEnabled;
    // The working copy of each measurement batch.
    unsigned short m_MeasBuffer[MEAS_BUFFER_WORDS];

private:
    bool IsMeasuring();
    void SetMeasuring(bool bMeasuring);
    // Commands for an idle CU, and their result; none (nothing sent) while
    // a measurement runs. A stream no run of the unit follows is stopped
    // first.
    std::optional<bool> WhileIdle(const std::function<bool()>& Commands);
    void StopStrayStream();
    // Command 93 and what it tells, while no measurement runs.
    bool ReadButtonsFromCU(bool* pPressed, bool* pLatched);
    void RememberHeldButtons(unsigned short wWord);
    bool SendMeasurementSetUp(const TMeasSettings& Settings);
    // The numbers and losses of a run that begins.
    void BeginNumbers(const TMeasSettings& Settings);
    void LightDimmedBacklight();
    // Whether the wait button lets the stream start; false with bFailed
    // when the buttons could not be read.
    bool WaitButtonAllowsStart(const TMeasSettings& Settings, bool& bFailed);
    // How a stream ends, whichever way it does (cu_link.cpp).
    class TStreamEnd;
    // The run from command 12 on.
    bool RunStream(const TMeasSettings& Settings, TMeasCallback pCallback, void* pUser,
                   void* hFinish, void* hAbort, TStreamEnd& End);
    // Ends a run whose stop the CU acknowledged.
    bool EndRunStopped(const TMeasSettings& Settings, TMeasCallback pCallback, void* pUser,
                       TStreamEnd& End);
    // Sends the stop, or sends it again; false when it could not go out.
    bool SendStop();
    // The stop has not yet gone out again as often as it may.
    bool MayRepeatStop() const;
    // The last stop sent has waited a transaction's time for its answer.
    bool StopUnanswered() const;
    // Once the last stop went out: no data reached the unit for as long as
    // a lost CU is waited for, or data reached it after that wait.
    bool CuLost() const;
    // No data reached the unit for that long, as far as the receiver has
    // looked at the capture.
    bool DataQuietFor(std::chrono::milliseconds Wait) const;
    // Ends a run whose CU is lost, once what reached the unit before it
    // was given up has been handed on.
    bool GiveUp(const TMeasSettings& Settings, TMeasCallback pCallback, void* pUser,
                TStreamEnd& End);
    // Ends a run aborted after its stop went out.
    bool EndAbandoned(const TMeasSettings& Settings, TMeasCallback pCallback, void* pUser,
                      TStreamEnd& End);
    // On the error output and in the log: a run given up while its receiver
    // was held up may have lost its last traces.
    void TellReceiverHeldUp() const;
    // Skips what came ahead of the start's answer of another stream, once
    // the data tell where the run's own begins, or at its end (bEnding);
    // false while they do not.
    bool PlaceRunStart(bool bEnding);
    // The committed data that are the run's, as data_come gives them; none
    // before its start is placed.
    bool RunData(unsigned& uBegin, unsigned& uEnd, bool bEnding);
    // What reaches the unit from then on is no run's, once the last stop
    // went out; the steady clock's start before.
    std::chrono::steady_clock::time_point DataDeadline() const;
    // The stop of a run that did not end by a stop the CU acknowledged,
    // sent without waiting for a transaction. For a run given up, the wait
    // that follows, for its answer at most a transaction's time, and none
    // while the capture fails.
    void SendEndStop(bool bGivenUp);
    // Takes one error report, if one came: false when it fails the run. One
    // that answers a stop sent again acknowledges the stop: the CU had
    // stopped at an earlier one, whose answer was lost.
    bool TakeErrorReport();
    // The batch [uBegin, uEnd) of the data ring to the callback; false when
    // the run must end.
    bool HandOnBatch(const TMeasSettings& Settings, TMeasCallback pCallback, void* pUser,
                     unsigned uBegin, unsigned uEnd);
    // Benchmarks and fuzzing replay runs without a CU
    // (tests/support/link_replay.h).
    friend class TLinkReplay;
    // The next batch out of the data ring into m_MeasBuffer, and the loss
    // marks of the span taken into m_BatchLosses; its byte count, and the
    // span's words in uTaken (more than the batch's when words beyond the
    // buffer were dropped).
    size_t TakeBatch(unsigned uBegin, unsigned uEnd, unsigned& uTaken);
    void LatchButtons(size_t szBytes);
    // Follows the trace numbers, the positions and the loss marks of the
    // batch for GetLosses.
    void CountLostTraces(size_t szBytes, unsigned uTaken);
    // Whether a loss the receiver marked is the run's: data for certain, or
    // a gap that may have held its traces.
    bool IsRunLoss(const TLossMark& Loss) const;
    void NoteLoss();
    void TraceCame(uint32_t dwNumber);
    void PositionCame(long lPosition);
    // At the end of a run: a loss after its last trace.
    void CountLossAtEnd();
    // Takes the answers that came until one carries a stop's counter.
    bool StopAcknowledged();
    // The committed elements after command 14: the samples of the last
    // trace among them into pSamples.
    bool ReadSingleTrace(unsigned szSamples, short* pSamples);

    bool m_bAllocated = false;
    // Under m_StateLock.
    bool m_bBacklightDimmed = false;
    // What the run's numbers tell of its losses: the last trace number,
    // once one came, the losses since that trace (or since the start) and
    // since the last trace or position, the furthest position that came
    // after such a loss, and, until the first trace, the number after which
    // the traces fell due where it is known (by time); the measuring
    // thread's.
    struct TStreamNumbers
    {
        // What the run's settings make of the numbers: the interval between
        // traces, the kind of its positions and their sign (the wheel's
        // counts against the measuring direction).
        unsigned m_uInterval = 1;
        TMeasElemKind m_PositionKind = MEK_TIME_POSITION;
        int m_iPositionSign = 1;
        bool m_bStartKnown = false;
        uint32_t m_dwStart = 0;
        bool m_bTraceSeen = false;
        uint32_t m_dwLastTrace = 0;
        bool m_bLossSinceTrace = false;
        bool m_bLossSinceElement = false;
        bool m_bPositionSince = false;
        uint32_t m_dwPosition = 0;
    } m_Numbers;
    // The counter of the run's start command, where the committed data
    // ended when its answer came, and whether the run's data begin has been
    // placed among them; the measuring thread's.
    unsigned short m_wStartCounter = 0;
    unsigned m_uStartAnswered = 0;
    bool m_bRunStartPlaced = true;
    // A trace of the run's came ahead of its start's answer.
    bool m_bStreamedAhead = false;
    std::atomic<unsigned long> m_ulLostTraces{0};
    std::atomic<unsigned long> m_ulLostAfterLast{0};
    std::atomic<bool> m_bLostBeforeFirst{false};
    std::atomic<bool> m_bMayBeforeFirst{false};
    std::atomic<bool> m_bLostAfterLast{false};
    // The loss marks of the last batch's span; the measuring thread's.
    TLossMarks m_BatchLosses;
    // When the stream began, the stops sent to end the run, their counters
    // and when the last went out, and whether the CU acknowledged a stop;
    // the measuring thread's.
    struct TStops
    {
        std::chrono::steady_clock::time_point m_Begun = std::chrono::steady_clock::now();
        unsigned m_uSent = 0;
        unsigned short m_Counters[1 + CU_STOP_REPEATS] = {};
        std::chrono::steady_clock::time_point m_LastSent;
        bool m_bAcknowledged = false;

        // Whether one of the stops sent, from the uFirst-th on, carried the
        // counter.
        bool Carried(unsigned short wCounter, unsigned uFirst = 0) const;
    } m_Stops;
    // When the last stop the run may send went out, as the steady clock
    // counts; 0 before it did.
    std::atomic<std::chrono::steady_clock::rep> m_LastStopSent{0};
};

#endif
