// The CU link's measurement stream, single traces and air-signal search
// against the CU simulator's stream and radar on the bench's cable, in real
// time: what a recording delivers, how a run ends, and what the searches
// find where the simulator put the air wave.

#include "app/cu_link.h"

#include "YRB_YTL/debug.h"
#include "YRB_YTL/debug_file.h"
#include "YRB_YTL/event.h"
#include "app/cfg.h"

#include "sim/scene/scene_model.h"
#include "support/cu_link_fixture.h"
#include "support/failing_capture.h"
#include "support/held_receiver.h"
#include "support/meas_elements.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

using std::chrono::milliseconds;
using std::chrono::steady_clock;

typedef T_CU_Link::TMeasElemEnum TEnum;

const short EM_VALUES[EM_CHANNELS] = {11, -22, 33, -44};
const char* const EM_VALUES_LINE = "set em-values 11 -22 33 -44";

// One element as a callback saw it, and the batch it came in.
struct TSeen
{
    size_t szBatch = 0;
    T_CU_Link::TMeasElemKind Kind = T_CU_Link::MEK_END;
    unsigned long ulNumber = 0;
    std::vector<short> Samples;
    std::vector<short> EM;
    long lPosition = 0;
    double dVoltage = 0;
    bool Pressed[2] = {};
    bool Latched[2] = {};
};

// The callback of a measurement that keeps everything it is handed, walking
// each batch as the measuring screens do: with EM on, a trace whose EM
// values are not in its batch ends the run. It finishes the run after a
// number of traces.
class TRecorder
{
public:
    static bool Callback(TEnum& Enum, long lInterval, void* pUser)
    {
        return static_cast<TRecorder*>(pUser)->OnBatch(Enum, lInterval);
    }

    bool OnBatch(TEnum& Enum, long lInterval)
    {
        if (m_BeforeBatch)
            m_BeforeBatch();
        const unsigned char* pBuffer = reinterpret_cast<const unsigned char*>(Link().m_MeasBuffer);
        const size_t szBytes = static_cast<size_t>(Enum.m_pData - pBuffer) + Enum.m_szLeft;
        std::vector<TSeen> Batch;
        bool bPending = false;
        for (; Enum.m_Kind > T_CU_Link::MEK_ERROR; ++Enum)
        {
            Batch.push_back(Seen(Enum));
            if (Enum.m_Kind == T_CU_Link::MEK_TRACE)
            {
                if (bPending)
                    return false;
                bPending = m_bEM;
            }
            else if (Enum.m_Kind == T_CU_Link::MEK_EM)
                bPending = false;
        }
        std::lock_guard<std::mutex> Lock(m_Mutex);
        for (TSeen& Element : Batch)
        {
            Element.szBatch = m_BatchBytes.size();
            m_Seen.push_back(Element);
            if (Element.Kind == T_CU_Link::MEK_TRACE)
                ++m_szTraces;
            else if (Element.Kind == T_CU_Link::MEK_BUTTONS && Element.Pressed[0])
                m_bButton1 = true;
        }
        m_BatchBytes.push_back(szBytes);
        m_lInterval = lInterval;
        if (m_szTraces >= m_szFinishAfter)
            SetEvent(m_hFinish);
        return !m_bRefuse && !bPending;
    }

    static TSeen Seen(const TEnum& Enum)
    {
        TSeen Element;
        Element.Kind = Enum.m_Kind;
        switch (Enum.m_Kind)
        {
        case T_CU_Link::MEK_TRACE:
            Element.ulNumber = Enum.m_dwTraceNumber;
            Element.Samples.resize(Enum.m_szSampleCount);
            Enum.CopySamples(Element.Samples.data(), Enum.m_szSampleCount);
            break;
        case T_CU_Link::MEK_EM:
            Element.EM.assign(Enum.m_EM, Enum.m_EM + EM_CHANNELS);
            break;
        case T_CU_Link::MEK_WHEEL_POSITION:
        case T_CU_Link::MEK_TIME_POSITION:
            Element.lPosition = Enum.m_lPosition;
            break;
        case T_CU_Link::MEK_BATTERY:
            Element.dVoltage = Enum.m_dVoltage;
            break;
        case T_CU_Link::MEK_BUTTONS:
            std::copy(Enum.m_bPressed, Enum.m_bPressed + 2, Element.Pressed);
            std::copy(Enum.m_bLatched, Enum.m_bLatched + 2, Element.Latched);
            break;
        default:
            break;
        }
        return Element;
    }

    size_t Traces() const { return m_szTraces; }
    bool SawButton1() const { return m_bButton1; }
    // While the run goes on.
    std::vector<TSeen> SeenSoFar()
    {
        std::lock_guard<std::mutex> Lock(m_Mutex);
        return m_Seen;
    }

    // Read once the run ended.
    std::vector<TSeen> m_Seen;
    std::vector<size_t> m_BatchBytes;
    long m_lInterval = 0;

    // Set before the run.
    bool m_bEM = false;
    size_t m_szFinishAfter = 1000000;
    void* m_hFinish = nullptr;
    std::function<void()> m_BeforeBatch;
    std::atomic<bool> m_bRefuse{false};

private:
    std::mutex m_Mutex;
    std::atomic<size_t> m_szTraces{0};
    std::atomic<bool> m_bButton1{false};
};

// A measurement on a thread of its own, with its finish and abort events;
// aborted if it still runs when the test ends.
class TMeasureRun
{
public:
    TMeasureRun(const T_CU_Link::TMeasSettings& Settings, TRecorder& Recorder)
        : m_Finish(false, true), m_Abort(false, true)
    {
        Recorder.m_hFinish = m_Finish;
        Recorder.m_bEM = Settings.m_bEM_Enabled;
        m_Result = m_Ended.get_future().share();
        m_Thread = std::thread(
            [this, Settings, &Recorder]
            {
                const bool bResult =
                    Link().Measure(Settings, TRecorder::Callback, &Recorder, m_Finish, m_Abort);
                m_ErrorText = Text(GetErrorText());
                m_Ended.set_value(bResult);
            });
    }

    ~TMeasureRun()
    {
        SetEvent(m_Abort);
        if (m_Thread.joinable())
            m_Thread.join();
    }

    void Finish() { SetEvent(m_Finish); }
    void Abort() { SetEvent(m_Abort); }
    bool Finished() const { return WaitForSingleObject(m_Finish, 0) == WAIT_OBJECT_0; }
    bool Ended() const
    {
        return m_Result.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }
    // Once it ended.
    bool Failed() const { return !m_Result.get(); }
    const std::string& ErrorText() const { return m_ErrorText; }

    // The recorder holds the run's first traces; else says whether the run
    // ended before they came, with its result and its error text, or
    // stalled.
    testing::AssertionResult Brought(const TRecorder& Recorder, unsigned long ulTraces) const
    {
        const bool bCame = Eventually([&] { return Recorder.Traces() >= ulTraces || Ended(); });
        if (Recorder.Traces() >= ulTraces)
            return testing::AssertionSuccess();
        testing::AssertionResult Failure = testing::AssertionFailure();
        Failure << (bCame ? "the run ended" : "the run stalled") << " with " << Recorder.Traces()
                << " of the first " << ulTraces << " traces";
        if (Ended())
            Failure << ", as " << (m_Result.get() ? "stopped" : "failed") << ", its error text \""
                    << m_ErrorText << "\"";
        return Failure;
    }

    // Whether the run ended, however long it takes while it goes on
    // handing on traces; a test failure when it stood still for the hang
    // limit.
    bool EndedWhileHandingOn(const TRecorder& Recorder)
    {
        for (size_t szTraces = Recorder.Traces();; szTraces = Recorder.Traces())
        {
            if (m_Result.wait_for(HANG_LIMIT) == std::future_status::ready)
                return true;
            if (Recorder.Traces() == szTraces)
            {
                ADD_FAILURE() << "the measurement stood still with " << szTraces << " traces";
                return false;
            }
        }
    }

    // The result, once the run ended; a test failure (and the run aborted)
    // when it hangs.
    bool Result()
    {
        if (m_Result.wait_for(HANG_LIMIT) != std::future_status::ready)
            ADD_FAILURE() << "the measurement did not end";
        SetEvent(m_Abort);
        m_Thread.join();
        return m_Result.get();
    }

private:
    TEvent m_Finish;
    TEvent m_Abort;
    std::promise<bool> m_Ended;
    std::shared_future<bool> m_Result;
    // The measuring thread's, once the run ended.
    std::string m_ErrorText;
    std::thread m_Thread;
};

T_CU_Link::TTraceSettings TraceSettings(int iSignalPos, unsigned uSamples, unsigned uFreqStep)
{
    T_CU_Link::TTraceSettings Settings{};
    Settings.m_szSlope = 3;
    Settings.m_iSignalPos = iSignalPos;
    Settings.m_szNSamples = uSamples;
    Settings.m_szFreqStep = uFreqStep;
    Settings.m_szNStacks = 2;
    return Settings;
}

T_CU_Link::TMeasSettings Recording(TAcqMode Mode, unsigned uInterval, bool bEM,
                                   unsigned uSamples = 256)
{
    T_CU_Link::TMeasSettings Settings{};
    static_cast<T_CU_Link::TTraceSettings&>(Settings) = TraceSettings(50000, uSamples, 16);
    Settings.m_bAutoStacking = true;
    Settings.m_bEM_Enabled = bEM;
    Settings.m_MeasMode = Mode;
    Settings.m_szInterval = uInterval;
    Settings.m_iDirection = 1;
    Settings.m_bMissedTraces = true;
    Settings.m_dwReserved = 5;
    Settings.m_iWaitButton = -1;
    return Settings;
}

std::vector<TSeen> Only(const std::vector<TSeen>& Seen, T_CU_Link::TMeasElemKind Kind)
{
    std::vector<TSeen> Found;
    std::copy_if(Seen.begin(), Seen.end(), std::back_inserter(Found),
                 [Kind](const TSeen& Element) { return Element.Kind == Kind; });
    return Found;
}

// Every trace the CU sent, in order, numbers a whole interval apart, each
// of the expected size and followed before the next trace by its EM values
// (in its batch) and its position.
void ExpectComplete(const std::vector<TSeen>& Seen, unsigned long ulTracesSent,
                    const T_CU_Link::TMeasSettings& Settings, const char* pszName)
{
    const std::vector<TSeen> Traces = Only(Seen, T_CU_Link::MEK_TRACE);
    ASSERT_EQ(ulTracesSent, Traces.size()) << pszName;
    const bool bWheel = Settings.m_MeasMode == AM_WHEEL;
    const T_CU_Link::TMeasElemKind PositionKind =
        bWheel ? T_CU_Link::MEK_WHEEL_POSITION : T_CU_Link::MEK_TIME_POSITION;
    size_t szTrace = 0;
    for (size_t i = 0; i < Seen.size(); ++i)
    {
        if (Seen[i].Kind != T_CU_Link::MEK_TRACE)
            continue;
        const TSeen& Trace = Seen[i];
        if (szTrace)
        {
            EXPECT_EQ(static_cast<uint32_t>(Traces[szTrace - 1].ulNumber + Settings.m_szInterval),
                      Trace.ulNumber)
                << pszName << ": trace " << szTrace;
        }
        EXPECT_EQ(Settings.m_szNSamples, Trace.Samples.size()) << pszName;
        bool bEM = false, bPosition = false;
        for (size_t j = i + 1; j < Seen.size() && Seen[j].Kind != T_CU_Link::MEK_TRACE; ++j)
        {
            if (Seen[j].Kind == T_CU_Link::MEK_EM && Seen[j].szBatch == Trace.szBatch && !bEM)
            {
                bEM = true;
                EXPECT_EQ(std::vector<short>(EM_VALUES, EM_VALUES + EM_CHANNELS), Seen[j].EM);
            }
            if (Seen[j].Kind == PositionKind && !bPosition)
            {
                bPosition = true;
                const long lExpected =
                    static_cast<long>(Trace.ulNumber) * (bWheel ? Settings.m_iDirection : 1);
                EXPECT_EQ(lExpected, Seen[j].lPosition) << pszName << ": trace " << szTrace;
            }
        }
        EXPECT_EQ(Settings.m_bEM_Enabled, bEM) << pszName << ": trace " << szTrace;
        EXPECT_TRUE(bPosition) << pszName << ": trace " << szTrace;
        ++szTrace;
    }
}

// Runs the action once, from inside the next operation that found no
// measurement running, before it asks the CU.
class TIdleCommandHook
{
public:
    explicit TIdleCommandHook(std::function<void()> OnCall)
    {
        s_OnCall = std::move(OnCall);
        g_pIdleCommandHook = Call;
    }
    ~TIdleCommandHook()
    {
        g_pIdleCommandHook = nullptr;
        s_OnCall = nullptr;
    }

    TIdleCommandHook(const TIdleCommandHook&) = delete;
    TIdleCommandHook& operator=(const TIdleCommandHook&) = delete;

private:
    static void Call()
    {
        const std::function<void()> OnCall = std::move(s_OnCall);
        s_OnCall = nullptr;
        if (OnCall)
            OnCall();
    }

    inline static std::function<void()> s_OnCall;
};

class CuLinkStreamOnBench : public TCuLinkOnBenchTest
{
protected:
    inline static const std::string STOP = "13/0 0 0 0 0 0";

    // The CU's replies to a run's stops: those given, and where it hears
    // one (szHeard, counted from 1), plain answers up to that stop and none
    // to a stop sent after it. A CU slowed by a loaded machine, or a unit
    // that read its answer late, let a stop's time pass after the stop the
    // CU heard: the stop went out once more, as it should, and the answer
    // the unit had yet to read ends the run; a link that took no heed of
    // that answer would wait in vain. What a run left queued is forgotten
    // first, once every stop it sent has reached the CU: a stop that came
    // late would take a reply scripted for the next run's.
    void ScriptStops(const std::vector<std::string>& Replies, size_t szHeard = 0)
    {
        EXPECT_TRUE(AllSentReachedTheCu());
        Sim().Request("forget 13");
        for (const std::string& Reply : Replies)
            Sim().Request("next 13 " + Reply);
        for (size_t i = Replies.size(); i < szHeard; ++i)
            Sim().Request("next 13 delay 0");
        for (size_t i = szHeard; szHeard && i <= CU_STOP_REPEATS; ++i)
            Sim().Request("next 13 silent");
    }

    // The frames sent since the journal was last read; a stop goes out
    // again only once a stop's answer time has passed since the one before
    // it (the capture's stamps may lag a little on a loaded machine).
    TFrames FramesWithStopsInTime()
    {
        const milliseconds STOP_ANSWER_TIME(ETH_DEFAULT_TIME_OUT * ETH_ANSWER_POLL_MS);
        const unsigned long long ullLeast =
            std::chrono::microseconds(STOP_ANSWER_TIME - milliseconds(50)).count();
        const std::vector<TCuJournalEntry> Journal = Sim().TakeJournal();
        const TCuJournalEntry* pLastStop = nullptr;
        for (const TCuJournalEntry& Entry : Journal)
        {
            if (Entry.wCode != 13)
                continue;
            if (pLastStop)
            {
                EXPECT_GE(Entry.ullArrived - pLastStop->ullArrived, ullLeast)
                    << "a stop sent again before a stop's answer time had passed";
            }
            pLastStop = &Entry;
        }
        return Texts(Journal);
    }

    // The frames sent from the stop on in a run whose CU answered: the
    // stops up to the one it heard, any it left unanswered after it, then
    // the rest.
    void ExpectStopsToTheAnswer(size_t szStops, const TFrames& Rest = {})
    {
        TFrames Expected(szStops, STOP);
        Expected.insert(Expected.end(), Rest.begin(), Rest.end());
        TFrames Sent = FramesWithStopsInTime();
        while (Sent.size() > Expected.size() && Sent.front() == STOP)
            Sent.erase(Sent.begin());
        EXPECT_EQ(Expected, Sent);
    }

    // The run brought its first traces; else why not, with what the CU
    // took.
    testing::AssertionResult Started(const TMeasureRun& Run, const TRecorder& Recorder,
                                     unsigned long ulTraces)
    {
        testing::AssertionResult Result = Run.Brought(Recorder, ulTraces);
        if (!Result)
            Result << JournalLines(Sim().Journal());
        return Result;
    }

    // The run ended as stopped; else how it ended, with what the CU took.
    testing::AssertionResult Stopped(TMeasureRun& Run)
    {
        if (Run.Result())
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "the run failed, its error text \"" << Run.ErrorText()
                                           << "\"" << JournalLines(Sim().Journal());
    }

    // A run that brought its first traces, the CU's replies to its stops
    // scripted first, or none after a failure that says why. A CU slowed by
    // a loaded machine may answer a command of the run's set-up or its
    // start only after the unit has waited for it as long as it may: the
    // run fails, rightly, before any trace, and is started again, twice at
    // most, saying so. Only the unit's own evidence forgives it: the answer
    // to the run's last command reached the unit after the link had given
    // up on it, and lies unread in the answer ring. A command the link never
    // sent, or an answer the unit dropped, leaves no such answer, and the
    // row fails with the journal. A start answered late started a stream,
    // which is stopped before the next try.
    std::unique_ptr<TMeasureRun> StartRun(const T_CU_Link::TMeasSettings& Settings,
                                          TRecorder& Recorder, unsigned long ulTraces,
                                          const std::function<void()>& ScriptReplies)
    {
        const unsigned START_TRIES = 3;
        for (unsigned uTry = 1;; ++uTry)
        {
            ScriptReplies();
            Sim().Request("clear-journal");
            auto pRun = std::make_unique<TMeasureRun>(Settings, Recorder);
            const testing::AssertionResult Brought = pRun->Brought(Recorder, ulTraces);
            if (Brought)
                return pRun;
            if (!pRun->Ended() || Recorder.Traces())
            {
                ADD_FAILURE() << Brought.message() << JournalLines(Sim().Journal());
                return nullptr;
            }
            const testing::AssertionResult Late = AnsweredAfterTheLinkGaveUp(*pRun);
            if (!Late || uTry == START_TRIES)
            {
                ADD_FAILURE() << Brought.message() << " (try " << uTry << " of " << START_TRIES
                              << "), " << Late.message()
                              << "; the run's commands:" << JournalLines(Sim().Journal());
                return nullptr;
            }
            printf("The run failed before its first trace, as %s: it starts again.\n",
                   Late.message());
            EXPECT_TRUE(StopTheStream(Sim()));
        }
    }

    // Whether the run, which failed before its first trace with no error
    // text of its own, lost a transaction to a CU that answered too late:
    // the CU's journal shows the answer to the run's last command leave the
    // CU, and once the receiver has filed what reached the unit since, the
    // answer ring holds that answer, which the link never took. Either way,
    // what the journal and the ring show.
    testing::AssertionResult AnsweredAfterTheLinkGaveUp(const TMeasureRun& Measure)
    {
        if (!Measure.Failed() || !Measure.ErrorText().empty())
            return testing::AssertionFailure()
                   << "the run ended with the error text \"" << Measure.ErrorText() << "\"";
        const std::vector<TCuJournalEntry> Run = Sim().Journal();
        if (Run.empty())
            return testing::AssertionFailure() << "the run sent the CU nothing";
        const unsigned short wCounter = Run.back().wCounter;
        TCuJournalEntry Last = Run.back();
        const bool bAnswered = Eventually(
            [&]
            {
                for (const TCuJournalEntry& Entry : Sim().Journal())
                    if (Entry.wCounter == wCounter)
                        Last = Entry;
                return Last.ullAnswered != 0;
            });
        const std::string Command =
            "its last command " + std::to_string(Last.wCode) + " (" + AnswerTold(Last) + ")";
        const steady_clock::time_point Answered = steady_clock::now();
        if (!bAnswered || !Eventually([&] { return g_Ethernet.filed_through(Answered); }))
            return testing::AssertionFailure() << Command << " never reached the answer ring";
        while (g_Ethernet.read_answ() == 0)
            if (g_Ethernet.GetAnswer().m_wCounter == wCounter)
                return testing::AssertionSuccess()
                       << Command << " was answered after the link gave up on it";
        return testing::AssertionFailure()
               << Command << " left no answer in the answer ring: the unit lost it";
    }

    unsigned long TracesSent() { return std::stoul(Get("traces")); }

    // Once the last stop has waited as long as a lost CU is waited for (or
    // the run has ended), the traces the CU had sent when the test last
    // looked before then: they reached the unit before the deadline.
    unsigned long TracesSentBeforeTheDeadline(const TMeasureRun& Run)
    {
        unsigned long ulBefore = 0;
        EXPECT_TRUE(Eventually(
            [&]
            {
                const unsigned long ulSent = TracesSent();
                if (Link().StopsUnheard() || Run.Ended())
                    return true;
                ulBefore = ulSent;
                return false;
            }))
            << "the deadline never came";
        return ulBefore;
    }

    // A transaction the CU answers: every command the unit sent before it
    // has reached the CU, which reads them in turn.
    testing::AssertionResult AllSentReachedTheCu()
    {
        if (Link().SendCommand(77, 0))
            return testing::AssertionSuccess();
        return testing::AssertionFailure()
               << "the CU answered no battery read" << JournalLines(Sim().Journal());
    }

    // The CU falls silent after the data packet of a trace, which the
    // receiver has filed: the stream goes on making traces that never reach
    // the unit.
    testing::AssertionResult FallSilentAfterATrace()
    {
        Sim().Request("mute after 1");
        const bool bSilent = Eventually(
            [&]
            {
                const unsigned long ulSent = std::stoul(Get("traces-sent"));
                return TracesSent() >= ulSent + 3;
            });
        if (!bSilent)
            return testing::AssertionFailure() << "the CU did not fall silent";
        const steady_clock::time_point Silent = steady_clock::now();
        if (!Eventually([&] { return g_Ethernet.filed_through(Silent); }))
            return testing::AssertionFailure() << "the receiver did not file what came";
        return testing::AssertionSuccess();
    }

    // When the last stop reached the CU, by the system clock.
    std::chrono::system_clock::time_point LastStopArrived()
    {
        unsigned long long ullArrived = 0;
        for (const TCuJournalEntry& Entry : Sim().Journal())
            if (Entry.wCode == 13)
                ullArrived = Entry.ullArrived;
        return std::chrono::system_clock::time_point(std::chrono::microseconds(ullArrived));
    }

    // A stream that no run follows, by time at the CU's finest interval,
    // and whose next stop the CU does not hear: as after a run that the
    // unit gave up, the next run's stop of a stray stream goes unheard.
    void StartAStreamWhoseStopGoesUnheard()
    {
        ASSERT_TRUE(Link().SendCommand(22, 16, nullptr, 0));
        ASSERT_TRUE(Link().SendCommand(6, 0, nullptr, 1));
        ASSERT_TRUE(Link().SendCommand(12, 0));
        ASSERT_TRUE(Eventually(
            []
            {
                unsigned uBegin = 0, uEnd = 0;
                return g_Ethernet.data_come(uBegin, uEnd);
            }));
        Sim().Request("next 13 silent");
    }

    // Waits for the simulated CU to have received a command of the code;
    // its counter.
    unsigned short AwaitCommand(unsigned short wCode)
    {
        unsigned short wCounter = 0;
        EXPECT_TRUE(Eventually(
            [&]
            {
                for (const TCuJournalEntry& Entry : Sim().Journal())
                    if (Entry.wCode == wCode)
                        wCounter = Entry.wCounter;
                return wCounter != 0;
            }))
            << "no command " << wCode;
        return wCounter;
    }

    // Runs the operation while a measurement starts: held where it found no
    // measurement running, it goes on once the CU got the start command.
    // The run then records a trace and finishes. The codes the CU received,
    // from the operation on to the run's end.
    std::vector<unsigned> CodesAroundAStart(const std::function<void()>& Operation)
    {
        Frames();
        TRecorder Recorder;
        std::unique_ptr<TMeasureRun> pRun;
        std::vector<unsigned> Sent;
        const auto AddCodes = [&]
        {
            const std::vector<unsigned> More = Codes();
            Sent.insert(Sent.end(), More.begin(), More.end());
        };
        const TIdleCommandHook Hook(
            [&]
            {
                pRun = std::make_unique<TMeasureRun>(Recording(AM_TIME, 10, false), Recorder);
                EXPECT_TRUE(Eventually(
                    [&]
                    {
                        AddCodes();
                        return std::count(Sent.begin(), Sent.end(), 12u) == 1;
                    }))
                    << "no start command";
            });
        Operation();
        if (!pRun)
        {
            ADD_FAILURE() << "the operation was not held";
            return Sent;
        }
        EXPECT_TRUE(Eventually([&] { return Recorder.Traces() >= 1; }));
        pRun->Finish();
        EXPECT_TRUE(Stopped(*pRun));
        AddCodes();
        return Sent;
    }

    // No command goes to a measuring CU but the stop, sent again where its
    // answer did not come in time (a CU slowed by a loaded machine).
    static void ExpectOnlyTheStopAfterTheStart(const std::vector<unsigned>& Sent)
    {
        const auto Start = std::find(Sent.begin(), Sent.end(), 12u);
        ASSERT_NE(Sent.end(), Start);
        const std::vector<unsigned> After(Start + 1, Sent.end());
        EXPECT_EQ(std::vector<unsigned>(std::max<size_t>(1, After.size()), 13), After);
        EXPECT_GE(1 + CU_STOP_REPEATS, After.size());
    }

    // The frames with each stop sent again right after the one before it
    // left out.
    static TFrames WithoutStopsSentAgain(TFrames Sent)
    {
        const auto Again = [](const std::string& Before, const std::string& Frame)
        { return Before == STOP && Frame == STOP; };
        Sent.erase(std::unique(Sent.begin(), Sent.end(), Again), Sent.end());
        return Sent;
    }
};

// The window never starts before the time the samples span, nor after
// 65535; automatic stacking only up to 2048 samples.
TEST_F(CuLinkStreamOnBench, TraceParameters)
{
    struct TCase
    {
        unsigned uSamples;
        unsigned uFreqStep;
        int iSignalPos;
        bool bAutoStack;
        const char* pszAutoStack;
        const char* pszWindow;
    };
    const TCase Cases[] = {
        {512, 32, 60000, true, "40/0 1 0 0 0 0", "3/0 60000 60000 0 0 0"},
        {2048, 4, 8191, true, "40/0 1 0 0 0 0", "3/0 8191 8191 0 0 0"},
        {2050, 4, 30000, true, "40/0 0 0 0 0 0", "3/0 30000 30000 0 0 0"},
        {512, 32, 100, false, "40/0 0 0 0 0 0", "3/0 16383 16383 0 0 0"},
        {512, 32, -5, false, "40/0 0 0 0 0 0", "3/0 16383 16383 0 0 0"},
        {256, 2, 70000, false, "40/0 0 0 0 0 0", "3/0 65535 65535 0 0 0"},
        {0, 0, 70000, false, "40/0 0 0 0 0 0", "3/0 65535 65535 0 0 0"},
    };
    for (const TCase& Case : Cases)
    {
        T_CU_Link::TTraceSettings Settings =
            TraceSettings(Case.iSignalPos, Case.uSamples, Case.uFreqStep);
        Settings.m_bAutoStacking = Case.bAutoStack;
        EXPECT_TRUE(Link().SetTraceParameters(Settings)) << Case.pszWindow;
        const TFrames Expected = {
            Case.pszAutoStack, "2/0 2 0 0 0 0", "1/0 " + std::to_string(Case.uSamples) + " 0 0 0 0",
            "4/0 " + std::to_string(Case.uFreqStep) + " 0 0 0 0", Case.pszWindow};
        EXPECT_EQ(Expected, Frames()) << Case.uSamples << " " << Case.iSignalPos;
    }
    EXPECT_EQ("0 2 0 0 65535", Get("samples") + " " + Get("stacks") + " " + Get("frequency-step") +
                                   " " + Get("auto-stack") + " " + Get("window"));

    EXPECT_EQ("Verification failed: \"!(Settings.m_szNSamples & 1)\".",
              ErrorOf([] { Link().SetTraceParameters(TraceSettings(60000, 511, 32)); }));
    Sim().Request("next 1 error 4");
    EXPECT_FALSE(Link().SetTraceParameters(TraceSettings(60000, 512, 32)));
    EXPECT_EQ(3u, Frames().size()) << "stops at the failure";
    SetMeasuring(true);
    EXPECT_FALSE(Link().SetTraceParameters(TraceSettings(60000, 512, 32)));
    EXPECT_TRUE(Frames().empty());
}

// The commands of a run: trace parameters, the mode's, the interval,
// missed traces, direction, EM, then the start, and the stop when the
// finish event is set; with a wait button the buttons are read first.
TEST_F(CuLinkStreamOnBench, MeasurementSetUpAndStart)
{
    const TFrames Parameters = {"40/0 1 0 0 0 0", "2/0 2 0 0 0 0", "1/0 256 0 0 0 0",
                                "4/0 16 0 0 0 0", "3/0 50000 50000 0 0 0"};
    const TFrames TimeMode = {"22/16 0 0 0 0 0", "10/0 1 0 0 0 0", "5/0 84 0 0 0 0"};
    const TFrames WheelMode = {"22/16 1 0 0 0 0", "9/16 1 0 0 0 0", "5/0 87 0 0 0 0",
                               "10/0 1 0 0 0 0"};
    struct TCase
    {
        const char* pszName;
        int iMode;
        int iDirection;
        bool bEM;
        int iWaitButton;
        bool bNoButtonWait;
        bool bBeeps;
        TFrames Mode;
        TFrames Start;
        bool bStarts;
    };
    const TCase Cases[] = {
        {"time mode, beeps",
         AM_TIME,
         1,
         true,
         -1,
         false,
         true,
         TimeMode,
         {"96/0 20 1 1 0 0", "96/0 30 1 0 0 0", "20/0 3 0 0 0 0", "12/0 0 0 0 0 0"},
         true},
        {"reversed wheel",
         AM_WHEEL,
         -1,
         false,
         -1,
         false,
         false,
         WheelMode,
         {"96/0 20 0 0 0 0", "96/0 30 1 0 0 0", "12/0 0 0 0 0 0"},
         true},
        {"no mode",
         2,
         1,
         false,
         -1,
         false,
         false,
         {},
         {"96/0 20 0 0 0 0", "96/0 30 1 0 0 0", "12/0 0 0 0 0 0"},
         true},
        {"wait button not held",
         AM_TIME,
         1,
         false,
         1,
         false,
         false,
         TimeMode,
         {"96/0 20 0 0 0 0", "96/0 30 1 0 0 0", "93/0 0 0 0 0 0"},
         false},
        {"wait button held",
         AM_TIME,
         1,
         false,
         0,
         false,
         false,
         TimeMode,
         {"96/0 20 0 0 0 0", "96/0 30 1 0 0 0", "93/0 0 0 0 0 0", "12/0 0 0 0 0 0"},
         true},
        {"no wait for the button",
         AM_TIME,
         1,
         false,
         1,
         true,
         false,
         TimeMode,
         {"96/0 20 0 0 0 0", "96/0 30 1 0 0 0", "93/0 0 0 0 0 0", "12/0 0 0 0 0 0"},
         true},
    };
    Sim().Request("button 1 down");
    for (const TCase& Case : Cases)
    {
        T_CU_Link::TMeasSettings Settings = Recording(TAcqMode(Case.iMode), 20, Case.bEM);
        Settings.m_iDirection = Case.iDirection;
        Settings.m_iWaitButton = Case.iWaitButton;
        Settings.m_bNoButtonWait = Case.bNoButtonWait;
        Settings.m_bStartBeep = Settings.m_bStopBeep = Case.bBeeps;
        TRecorder Recorder;
        Recorder.m_szFinishAfter = 1;
        TMeasureRun Run(Settings, Recorder);
        EXPECT_TRUE(Stopped(Run)) << Case.pszName;
        EXPECT_TRUE(Run.Finished()) << Case.pszName;
        TFrames Expected = Parameters;
        Expected.insert(Expected.end(), Case.Mode.begin(), Case.Mode.end());
        const std::string Direction = Case.iDirection < 0 ? "4294967295" : "1";
        Expected.insert(Expected.end(),
                        {"6/0 20 0 0 0 0", "7/0 0 1 0 0 0", "8/0 " + Direction + " 0 0 0 0"});
        Expected.insert(Expected.end(), Case.Start.begin(), Case.Start.end());
        if (Case.bStarts)
            Expected.push_back("13/0 0 0 0 0 0");
        if (Case.bStarts && Case.bBeeps)
            Expected.push_back("20/0 3 0 0 0 0");
        EXPECT_EQ(Expected, WithoutStopsSentAgain(FramesWithStopsInTime())) << Case.pszName;
        EXPECT_EQ(Case.bStarts, !Recorder.m_Seen.empty()) << Case.pszName;
        EXPECT_EQ("0", Get("streaming")) << Case.pszName;
        EXPECT_FALSE(IsMeasuring()) << Case.pszName;
    }
}

// Time mode counts ticks of 1/1024 s, wheel mode pulses in the measuring
// direction; the CU sends its position with each trace and its battery
// every second.
TEST_F(CuLinkStreamOnBench, RecordingArrivesCompleteAndInOrder)
{
    struct TCase
    {
        const char* pszName;
        TAcqMode Mode;
        int iDirection;
        bool bEM;
        unsigned uInterval;
        const char* pszWheelSpeed;
    };
    const TCase Cases[] = {
        {"time mode", AM_TIME, 1, true, 20, "0"},
        {"wheel mode", AM_WHEEL, 1, false, 8, "400"},
        {"reversed wheel", AM_WHEEL, -1, true, 5, "-300"},
    };
    Sim().Request(EM_VALUES_LINE);
    Sim().Request("set battery 402");
    for (const TCase& Case : Cases)
    {
        Sim().Request("set wheel 0");
        Sim().Request(std::string("wheel-speed ") + Case.pszWheelSpeed);
        T_CU_Link::TMeasSettings Settings = Recording(Case.Mode, Case.uInterval, Case.bEM);
        Settings.m_iDirection = Case.iDirection;
        TRecorder Recorder;
        Recorder.m_szFinishAfter = 40;
        TMeasureRun Run(Settings, Recorder);
        EXPECT_TRUE(Stopped(Run)) << Case.pszName;
        Sim().Request("wheel-speed 0");
        EXPECT_GE(Recorder.Traces(), 40u) << Case.pszName;
        ExpectComplete(Recorder.m_Seen, TracesSent(), Settings, Case.pszName);
        EXPECT_EQ(static_cast<long>(Case.uInterval), Recorder.m_lInterval) << Case.pszName;
        const std::vector<TSeen> Batteries = Only(Recorder.m_Seen, T_CU_Link::MEK_BATTERY);
        ASSERT_FALSE(Batteries.empty()) << Case.pszName;
        EXPECT_EQ(10.0, Batteries.front().dVoltage) << Case.pszName;
    }

    // Standing still, the stream's traces are the single trace of the same
    // settings.
    Sim().Request("set wheel 0");
    const T_CU_Link::TMeasSettings Settings = Recording(AM_TIME, 20, false);
    TRecorder Recorder;
    Recorder.m_szFinishAfter = 1;
    TMeasureRun Run(Settings, Recorder);
    ASSERT_TRUE(Run.Result());
    std::vector<short> Single(256);
    ASSERT_TRUE(Link().GetTrace(Settings, Single.data()));
    EXPECT_EQ(Single, Only(Recorder.m_Seen, T_CU_Link::MEK_TRACE).front().Samples);
}

// The traces show the radar scene the simulator was given: each is the
// scene's trace where the wheel put the antenna, whole pulses apart, with
// the CU's window laid onto the scene's samples so that its time zero (the
// air wave and the ground) falls at the air wave's CU time.
TEST_F(CuLinkStreamOnBench, RecordingShowsTheRadarScene)
{
    const char* const Lines[] = {
        "set calibration 4e-6",        "set wheel 0",
        "radar air 16000 0.5",         "radar ground 0.3",
        "radar velocity 100",          "radar object 0.5 0.6 0.5",
        "radar object 0.9 0.3 -0.4",   "radar noise 0.002 7",
        "radar separation 0.17",       "radar wavelet 256",
        "radar pulses-per-metre 1000",
    };
    for (const char* pszLine : Lines)
        Sim().Request(pszLine);
    const T_CU_Link::TMeasSettings Settings = Recording(AM_WHEEL, 20, false);
    TRecorder Recorder;
    Recorder.m_szFinishAfter = 60;
    TMeasureRun Run(Settings, Recorder);
    Sim().Request("wheel-speed 1000");
    EXPECT_TRUE(Stopped(Run));
    Sim().Request("wheel-speed 0");

    scene::TScene Scene;
    Scene.m_Timing.m_uSamples = Settings.m_szNSamples;
    Scene.m_Timing.m_uFreqSteps = Settings.m_szFreqStep;
    Scene.m_Timing.m_dSysCal = 4e-6;
    Scene.m_Timing.m_dGroundSample =
        (16000.0 - (65535 - Settings.m_iSignalPos)) / Settings.m_szFreqStep;
    Scene.m_Timing.m_dSeparation = 0.17;
    Scene.m_dVelocity = 100;
    Scene.m_dWaveletPeriod = 256.0 / Settings.m_szFreqStep;
    Scene.m_dAirAmplitude = 0.5;
    Scene.m_dGroundAmplitude = 0.3;
    Scene.m_dNoise = 0.002;
    Scene.m_uNoiseSeed = 7;
    Scene.m_Objects.resize(2);
    Scene.m_Objects[0].m_dPosition = 0.5;
    Scene.m_Objects[0].m_dDepth = 0.6;
    Scene.m_Objects[1].m_dPosition = 0.9;
    Scene.m_Objects[1].m_dDepth = 0.3;
    Scene.m_Objects[1].m_dAmplitude = -0.4;
    const std::vector<TSeen> Traces = Only(Recorder.m_Seen, T_CU_Link::MEK_TRACE);
    ASSERT_GE(Traces.size(), 60u);
    for (const TSeen& Trace : Traces)
    {
        const std::vector<int16_t> Expected = Scene.RawTraceAt(Trace.ulNumber / 1000.0);
        EXPECT_EQ(std::vector<short>(Expected.begin(), Expected.end()), Trace.Samples)
            << Trace.ulNumber;
    }
}

// About 4 s without data: the stop goes out unanswered and the run fails.
TEST_F(CuLinkStreamOnBench, LostCuEndsTheRun)
{
    TRecorder Recorder;
    TMeasureRun Run(Recording(AM_TIME, 50, false), Recorder);
    ASSERT_TRUE(Started(Run, Recorder, 3));
    Sim().Request("mute on");
    const auto Lost = steady_clock::now();
    EXPECT_FALSE(Run.Result());
    EXPECT_GE(MsSince(Lost), 3900);
    EXPECT_EQ("13/0 0 0 0 0 0", Frames().back());
    EXPECT_FALSE(IsMeasuring());
}

// An abort, an error report of the CU, a callback's refusal and a broken
// element each end the run at once: the stop is sent, the link drained for
// a second.
TEST_F(CuLinkStreamOnBench, FailuresEndTheRun)
{
    struct TCase
    {
        const char* pszName;
        std::function<void(TMeasureRun&, TRecorder&)> Fail;
    };
    const TCase Cases[] = {
        {"abort", [](TMeasureRun& Run, TRecorder&) { Run.Abort(); }},
        {"error report", [this](TMeasureRun&, TRecorder&) { Sim().Request("send error 0 7"); }},
        {"refusal", [](TMeasureRun&, TRecorder& Recorder) { Recorder.m_bRefuse = true; }},
        // An element longer than the data, committed at once by the packet
        // after it.
        {"truncated element",
         [this](TMeasureRun&, TRecorder&)
         {
             Sim().Request("send data 00104d00");
             Sim().Request("send answer 1");
         }},
    };
    for (const TCase& Case : Cases)
    {
        // The wheel stands: after the first trace only the status comes.
        TRecorder Recorder;
        TMeasureRun Run(Recording(AM_WHEEL, 10, false), Recorder);
        ASSERT_TRUE(Started(Run, Recorder, 1));
        const auto Failed = steady_clock::now();
        Case.Fail(Run, Recorder);
        if (Case.pszName == std::string("refusal"))
            Sim().Request("set battery 7");
        EXPECT_FALSE(Run.Result()) << Case.pszName;
        EXPECT_GE(MsSince(Failed), 1000) << Case.pszName;
        EXPECT_EQ("13/0 0 0 0 0 0", Frames().back()) << Case.pszName;
        EXPECT_EQ("0", Get("streaming")) << Case.pszName;
        EXPECT_FALSE(IsMeasuring()) << Case.pszName;
    }
}

// Until the CU acknowledges the stop, what it still sends is handed on;
// a gap in the data ends the run, with the acknowledgement.
TEST_F(CuLinkStreamOnBench, DataAfterTheFinishIsHandedOn)
{
    Sim().Request("next 13 hold");
    IgnoreStopRepeats(Sim());
    TRecorder Recorder;
    Recorder.m_szFinishAfter = 3;
    const T_CU_Link::TMeasSettings Settings = Recording(AM_TIME, 20, true);
    Sim().Request(EM_VALUES_LINE);
    TMeasureRun Run(Settings, Recorder);
    ASSERT_TRUE(Started(Run, Recorder, 25));
    EXPECT_TRUE(Run.Finished());
    EXPECT_EQ("1", Get("streaming")) << "the stop is held back";
    EXPECT_EQ("1", Sim().Request("release 13"));
    EXPECT_TRUE(Stopped(Run));
    ExpectComplete(Recorder.m_Seen, TracesSent(), Settings, "after the finish");
}

void ExpectNoLoss(const T_CU_Link::TLosses& Losses)
{
    EXPECT_EQ(0u, Losses.m_ulTraces);
    EXPECT_FALSE(Losses.m_bBeforeFirst);
    EXPECT_FALSE(Losses.m_bMayBeforeFirst);
    EXPECT_FALSE(Losses.m_bAfterLastUncounted);
}

// A receiver held up while the CU streams on, longer than a lost CU is
// waited for, as a busy unit's may be: the data wait in the capture, so the
// CU is not taken for lost, and once the receiver reads again the run goes
// on with every trace.
TEST_F(CuLinkStreamOnBench, AReceiverHeldUpWhileTheCuStreamsLosesNoRun)
{
    for (const milliseconds Hold : {milliseconds(6000), milliseconds(9000)})
    {
        SCOPED_TRACE("held " + std::to_string(Hold.count()) + " ms");
        THeldReceiver Receiver;
        const T_CU_Link::TMeasSettings Settings = Recording(AM_TIME, 20, false);
        TRecorder Recorder;
        TMeasureRun Run(Settings, Recorder);
        ASSERT_TRUE(Started(Run, Recorder, 3));
        Receiver.Hold();
        ASSERT_TRUE(Eventually([] { return THeldReceiver::IsHeld(); }));
        std::this_thread::sleep_for(Hold);
        const size_t szHeld = Recorder.Traces();
        const unsigned long ulSent = TracesSent();
        Receiver.Release();
        ASSERT_TRUE(Started(Run, Recorder, ulSent + 3));
        EXPECT_LT(szHeld, ulSent) << "the CU streamed while the receiver was held";
        Run.Finish();
        EXPECT_TRUE(Stopped(Run));
        ExpectComplete(Recorder.m_Seen, TracesSent(), Settings, "held receiver");
        ExpectNoLoss(Link().GetLosses());
    }
}

// The two ways a CU may end its stream at a stop: the stream's last
// position in a packet of its own after the traces still due, or all of
// them in one last packet. The link is told neither.
const char* const STREAM_ENDS[] = {"stream end apart", "stream end joined"};

// A stop whose answer does not come within a transaction's time goes out
// again: a CU under load may answer late, and a stop or its answer may be
// lost on the cable, while the CU streams on or has stopped. The answer to
// any of the stops sent ends the run well, and so does an error report to
// one sent again (the CU had already stopped), with every trace and the
// stream's last position, which only that reply's packet commits. Nothing
// is lost; where the first answer was lost, the gap ahead of the reply
// that came may as well have been the stream's last data, so the crew is
// told that traces may have been lost after the last. When none is
// answered, the run fails once the last has waited its time, with one
// more stop: so also when the CU heard none of them and streams on.
TEST_F(CuLinkStreamOnBench, AStopLeftUnansweredIsSentAgain)
{
    std::vector<std::string> Unheard(CU_STOP_REPEATS, "silent");
    Unheard.insert(Unheard.begin(), "lost");
    const struct
    {
        const char* pszName;
        // The CU's replies to the stops, in turn; the rest are answered.
        std::vector<std::string> Replies;
        size_t szStops;
        bool bAnswered;
        // A reply lost ahead of the one that came.
        bool bReplyLost;
    } Cases[] = {
        {"late answer", {"delay 300"}, 1, true, false},
        {"stop ignored", {"silent"}, 2, true, false},
        {"answer lost", {"lost"}, 2, true, true},
        {"first answer after the repeat", {"delay 1200", "silent"}, 2, true, false},
        {"repeat refused", {"lost", "error-only 5"}, 2, true, true},
        {"never answered", Unheard, CU_STOP_REPEATS + 2, false, false},
        {"last repeat heard", std::vector<std::string>(CU_STOP_REPEATS, "silent"),
         CU_STOP_REPEATS + 1, true, false},
        {"never heard, the CU streaming on",
         std::vector<std::string>(CU_STOP_REPEATS + 1, "silent"), CU_STOP_REPEATS + 2, false,
         false},
    };
    for (const char* pszEnd : STREAM_ENDS)
        for (const auto& Case : Cases)
        {
            SCOPED_TRACE(std::string(pszEnd) + ", " + Case.pszName);
            Sim().Request(pszEnd);
            T_CU_Link::TMeasSettings Settings = Recording(AM_TIME, 20, false);
            Settings.m_bStopBeep = true;
            TRecorder Recorder;
            const std::unique_ptr<TMeasureRun> pRun =
                StartRun(Settings, Recorder, 3,
                         [&] { ScriptStops(Case.Replies, Case.bAnswered ? Case.szStops : 0); });
            if (!pRun)
                continue;
            TMeasureRun& Run = *pRun;
            Frames(); // the set-up and the start
            Run.Finish();
            EXPECT_EQ(Case.bAnswered, Run.Result());
            if (Case.bAnswered)
                ExpectStopsToTheAnswer(Case.szStops, {"20/0 3 0 0 0 0"});
            else
                EXPECT_EQ(TFrames(Case.szStops, STOP), FramesWithStopsInTime());
            EXPECT_FALSE(IsMeasuring());
            if (!Case.bAnswered)
                continue;
            ExpectComplete(Recorder.m_Seen, TracesSent(), Settings, Case.pszName);
            const T_CU_Link::TLosses Losses = Link().GetLosses();
            EXPECT_EQ(0u, Losses.m_ulTraces);
            EXPECT_EQ(Case.bReplyLost, Losses.m_bAfterLastUncounted);
            EXPECT_EQ(Only(Recorder.m_Seen, T_CU_Link::MEK_TRACE).size() + 1,
                      Only(Recorder.m_Seen, T_CU_Link::MEK_TIME_POSITION).size())
                << "the stream's last position";
        }
}

// A CU that did not hear the stops before the one it heard streamed on
// until that one: the packets missing ahead of its answer may be the
// stream's last data rather than the answers to the stops before it, and a
// loss there is told however many stops went unheard and however the CU
// packs the end of its stream. Packed with its last position, the traces
// due at the stop are lost with a single packet.
TEST_F(CuLinkStreamOnBench, ALossAtTheHeardStopIsToldWhateverStopsWentUnheard)
{
    const struct
    {
        const char* pszLoss;
        TAcqMode Mode;
        unsigned uInterval;
        const char* pszPack;
        const char* pszWheel;
    } Losses[] = {
        // A wheel run of a trace a packet: the packet sent last before the
        // stop, which the CU sends once a trace came after the loss was
        // set, and the stop's data.
        {"lose at-stop", AM_WHEEL, 2, "stream pack 1", "wheel-speed 8"},
        // A run by time at the CU's finest interval, its traces packed, so
        // that some are held or due when the stop comes: only the stop's
        // data.
        {"lose stop-end", AM_TIME, 1, "stream pack 20", "wheel-speed 0"},
    };
    // Traces that show their number cost the simulator next to nothing, so
    // that it keeps the finest interval's pace on a loaded machine.
    Sim().Request("stream samples numbered");
    for (const char* pszEnd : STREAM_ENDS)
        for (const auto& Loss : Losses)
            for (unsigned uUnheard = 0; uUnheard <= CU_STOP_REPEATS; ++uUnheard)
            {
                SCOPED_TRACE(std::string(pszEnd) + ", " + Loss.pszLoss +
                             ", stops unheard: " + std::to_string(uUnheard));
                for (const char* pszLine : {"lose off", pszEnd, Loss.pszPack, Loss.pszWheel})
                    Sim().Request(pszLine);
                TRecorder Recorder;
                const std::unique_ptr<TMeasureRun> pRun = StartRun(
                    Recording(Loss.Mode, Loss.uInterval, false), Recorder, 5,
                    [&]
                    { ScriptStops(std::vector<std::string>(uUnheard, "silent"), uUnheard + 1); });
                if (!pRun)
                    continue;
                TMeasureRun& Run = *pRun;
                Sim().Request(Loss.pszLoss);
                const unsigned long ulSent = TracesSent();
                if (!Eventually([&] { return TracesSent() > ulSent; }))
                {
                    ADD_FAILURE() << "no trace came after the loss was set";
                    continue;
                }
                Frames(); // the set-up and the start
                Run.Finish();
                EXPECT_TRUE(Stopped(Run));
                Sim().Request("wheel-speed 0");
                Sim().Request("lose off");
                ExpectStopsToTheAnswer(uUnheard + 1);
                const T_CU_Link::TLosses Losses = Link().GetLosses();
                EXPECT_TRUE(Losses.m_bAfterLastUncounted);
                EXPECT_GE(TracesSent(), Recorder.Traces() + Losses.m_ulTraces);
            }
}

// A unit that fell behind the CU still hands on, after the stop, what the
// CU sent before the stop reached it: data that keep coming are the run's
// for as long as they take, longer than every repeat of the stop and the
// lost CU's wait after the last, for they reached the unit before the CU
// heard the stop; and the stop's answer, which comes after them, ends the
// run well. The callback holds the run until the CU has sent thousands of
// traces, and then takes its time over each batch, as a slow unit does.
TEST_F(CuLinkStreamOnBench, ABacklogOutlastingTheStopsRepeatsIsHandedOnWhole)
{
    const T_CU_Link::TMeasSettings Settings = Recording(AM_TIME, 1, false, 512);
    const unsigned long TRACES_BEFORE_THE_STOP = 3000;
    const milliseconds SLOW_BATCH(1500);
    TRecorder Recorder;
    bool bBehind = false;
    Recorder.m_BeforeBatch = [&]
    {
        if (bBehind)
        {
            std::this_thread::sleep_for(SLOW_BATCH);
            return;
        }
        bBehind = true;
        Eventually([&] { return TracesSent() >= TRACES_BEFORE_THE_STOP; });
        SetEvent(Recorder.m_hFinish);
    };
    TMeasureRun Run(Settings, Recorder);
    Run.EndedWhileHandingOn(Recorder);
    EXPECT_TRUE(Stopped(Run));
    ExpectComplete(Recorder.m_Seen, TracesSent(), Settings, "behind the CU");
    EXPECT_GE(TracesSent(), TRACES_BEFORE_THE_STOP);
}

// Whether the committed data of the ring end with the element.
bool CommittedDataEndWith(const TBytes& Element)
{
    unsigned uBegin = 0, uEnd = 0;
    if (!g_Ethernet.data_come(uBegin, uEnd) || DataRingWords(uBegin, uEnd) < Element.size() / 2)
        return false;
    const unsigned char* pRing = reinterpret_cast<const unsigned char*>(g_Ethernet.GetDataRing());
    const size_t szRingBytes = 2 * size_t(ETH_DATA_RING_WORDS);
    for (size_t i = 0; i < Element.size(); ++i)
        if (pRing[(2 * size_t(uEnd) + szRingBytes - Element.size() + i) % szRingBytes] !=
            Element[i])
            return false;
    return true;
}

// A unit that stalls right after its stop went out, longer than a stop
// waits for its answer, finds the answer there when it resumes: the stop
// is not sent again. The callback stalls the measuring thread once the CU
// has the stop, which it answers at once, and until the answer is in: the
// CU sends a value after it, which the data ring shows once the receiver
// filed what came before.
TEST_F(CuLinkStreamOnBench, AStopAnsweredDuringAStallIsNotSentAgain)
{
    const milliseconds STALL(ETH_DEFAULT_TIME_OUT * ETH_ANSWER_POLL_MS + 400);
    const TBytes AFTER_THE_ANSWER = {0x00, 0x04, 0x40, 0x00, 0xbe, 0xef};
    const T_CU_Link::TMeasSettings Settings = Recording(AM_TIME, 20, false);
    TRecorder Recorder;
    bool bStalled = false;
    Recorder.m_BeforeBatch = [&]
    {
        if (bStalled || !Recorder.m_hFinish ||
            WaitForSingleObject(Recorder.m_hFinish, 0) != WAIT_OBJECT_0 || CommandCount(13) == 0)
            return;
        bStalled = true;
        Sim().Request("send data 00044000beef");
        Sim().Request("send answer 0");
        std::this_thread::sleep_for(STALL);
        EXPECT_TRUE(Eventually([&] { return CommittedDataEndWith(AFTER_THE_ANSWER); }));
    };
    TMeasureRun Run(Settings, Recorder);
    ASSERT_TRUE(Started(Run, Recorder, 3));
    Frames(); // the set-up and the start
    Run.Finish();
    EXPECT_TRUE(Stopped(Run));
    EXPECT_TRUE(bStalled) << "no batch came after the stop";
    EXPECT_EQ(TFrames{"13/0 0 0 0 0 0"}, Frames());
    ExpectComplete(Recorder.m_Seen, TracesSent(), Settings, "stalled after the stop");
}

// A unit held up right after its last stop went out, until that stop has
// waited as long as a lost CU is waited for and the data have been quiet
// for longer, finds the CU's answer to it waiting when it resumes: the
// answer is read before the CU is judged lost, and the run ends as stopped
// with every trace. The CU hears only the last of the stops, and the
// callback holds the first batch that comes once it went out.
TEST_F(CuLinkStreamOnBench, AnAnswerThatCameWhileTheUnitWasHeldUpIsReadBeforeTheCuIsGivenUp)
{
    ScriptStops(std::vector<std::string>(CU_STOP_REPEATS, "silent"), CU_STOP_REPEATS + 1);
    const T_CU_Link::TMeasSettings Settings = Recording(AM_TIME, 20, false);
    TRecorder Recorder;
    bool bHeld = false;
    Recorder.m_BeforeBatch = [&]
    {
        if (bHeld || CommandCount(13) <= CU_STOP_REPEATS)
            return;
        bHeld = true;
        Eventually([] { return Link().StopsUnheard(); });
        std::this_thread::sleep_for(milliseconds(300));
    };
    TMeasureRun Run(Settings, Recorder);
    ASSERT_TRUE(Started(Run, Recorder, 3));
    Run.Finish();
    EXPECT_TRUE(Stopped(Run));
    EXPECT_TRUE(bHeld) << "no batch came after the last stop";
    ExpectComplete(Recorder.m_Seen, TracesSent(), Settings, "held after the last stop");
}

// A stop pushed while no data come (the cable loses every data frame, and
// the unit still waits for the next) goes out at once, not once the link
// gives the CU up: the CU that hears it sends its last data, whose position
// counts the traces the stall took, and its answer ends the run as stopped.
TEST_F(CuLinkStreamOnBench, AStopPushedInADataStallGoesOutAtOnce)
{
    Sim().Request("next 13 hold");
    IgnoreStopRepeats(Sim());
    const T_CU_Link::TMeasSettings Settings = Recording(AM_TIME, 20, false);
    TRecorder Recorder;
    TMeasureRun Run(Settings, Recorder);
    ASSERT_TRUE(Started(Run, Recorder, 3));
    Sim().Request("lose data-frame every 1");
    const unsigned long ulBeforeTheStall = TracesSent();
    ASSERT_TRUE(Eventually([&] { return TracesSent() >= ulBeforeTheStall + 3; }));
    Run.Finish();
    ASSERT_TRUE(Eventually([&] { return CommandCount(13) > 0; }));
    Sim().Request("lose off");
    EXPECT_EQ("1", Sim().Request("release 13"));
    EXPECT_TRUE(Stopped(Run));
    EXPECT_EQ(TracesSent(), Recorder.Traces() + Link().GetLosses().m_ulTraces);
    EXPECT_FALSE(Link().GetLosses().m_bAfterLastUncounted);
}

// A run whose stops all went unheard leaves them with it: a quit that comes
// while the next run waits to start (a single trace holds the link) takes
// none of that run's stops for unheard, so does not abort it, and the
// run's stop ends it well. The CU ignores the first run's stops, which a
// quit then aborts, and hears the one its abort sends.
TEST_F(CuLinkStreamOnBench, StopsUnheardAreTheirRunsOnly)
{
    for (unsigned i = 0; i <= CU_STOP_REPEATS; ++i)
        Sim().Request("next 13 silent");
    {
        TRecorder Recorder;
        TMeasureRun Run(Recording(AM_TIME, 20, false), Recorder);
        ASSERT_TRUE(Started(Run, Recorder, 3));
        Run.Finish();
        ASSERT_TRUE(Eventually([&] { return Link().StopsUnheard() || Run.Ended(); }));
        Run.Abort();
        EXPECT_FALSE(Run.Result());
    }
    Sim().Request("next 14 hold");
    std::vector<short> Samples(256);
    std::future<bool> Trace =
        std::async(std::launch::async,
                   [&] { return Link().GetTrace(TraceSettings(50000, 256, 16), Samples.data()); });
    ASSERT_TRUE(Eventually([&] { return CommandCount(14) > 0; }));
    TRecorder Recorder;
    TMeasureRun Run(Recording(AM_TIME, 20, false), Recorder);
    Run.Finish();
    // What a quitting screen does while it waits for the run.
    if (Link().StopsUnheard())
        Run.Abort();
    EXPECT_EQ("1", Sim().Request("release 14"));
    EXPECT_TRUE(Trace.get());
    EXPECT_TRUE(Stopped(Run));
}

// An abort while the stop waits for its answer sends the stop again: the
// first may never have reached the CU. The CU ignores every stop here, so
// that only the abort's can be the one after it.
TEST_F(CuLinkStreamOnBench, AnAbortAfterAnUnansweredStopSendsItAgain)
{
    for (unsigned i = 0; i < CU_STOP_REPEATS + 2; ++i)
        Sim().Request("next 13 silent");
    TRecorder Recorder;
    TMeasureRun Run(Recording(AM_TIME, 20, false), Recorder);
    ASSERT_TRUE(Started(Run, Recorder, 3));
    Run.Finish();
    ASSERT_TRUE(Eventually([&] { return CommandCount(13) > 0; }));
    const size_t szStops = CommandCount(13);
    Run.Abort();
    EXPECT_FALSE(Run.Result());
    EXPECT_GT(CommandCount(13), szStops);
    EXPECT_EQ(13u, LastCommand().wCode);
    EXPECT_FALSE(IsMeasuring());
}

// An exception out of the callback ends the run as every other end does:
// the CU gets the stop and the flag falls, and the link stays whole while
// the CU would have streamed past what its data ring holds. A command is
// answered, and the next run delivers every trace.
TEST_F(CuLinkStreamOnBench, AnExceptionFromTheCallbackLeavesTheLinkAnswering)
{
    const T_CU_Link::TMeasSettings Settings = Recording(AM_TIME, 8, false, NSAMPLES_LIMITS.m_Last);
    // Traces that show their number cost the simulator next to nothing, so
    // that it keeps its pace on a loaded machine.
    Sim().Request("stream samples numbered");
    TRecorder Throwing;
    Throwing.m_BeforeBatch = [&]
    {
        if (Throwing.Traces() >= 3)
            ThrowErrorText("The batch threw.");
    };
    TEvent Finish(false, true), Abort(false, true);
    EXPECT_EQ(
        "The batch threw.",
        ErrorTextOf([&]
                    { Link().Measure(Settings, TRecorder::Callback, &Throwing, Finish, Abort); }));
    EXPECT_EQ("13/0 0 0 0 0 0", Frames().back());
    EXPECT_FALSE(IsMeasuring());
    // A ring's worth of traces, and half as many again.
    const unsigned long ulRingTraces = ETH_DATA_RING_WORDS * 3 / 2 / NSAMPLES_LIMITS.m_Last;
    ASSERT_TRUE(Eventually([&] { return Get("streaming") == "0" || TracesSent() > ulRingTraces; }));
    ASSERT_TRUE(Link().Beep());

    TRecorder Recorder;
    Recorder.m_szFinishAfter = 20;
    TMeasureRun Run(Settings, Recorder);
    EXPECT_TRUE(Stopped(Run));
    ExpectComplete(Recorder.m_Seen, TracesSent(), Settings, "the next run");
}

// With the callback held back, more than a batch's 100000 words queue up:
// they come in several batches, none cut between a trace and its EM
// values, and the run goes on.
TEST_F(CuLinkStreamOnBench, BacklogComesInWholeBatches)
{
    Sim().Request(EM_VALUES_LINE);
    const T_CU_Link::TMeasSettings Settings = Recording(AM_TIME, 10, true, 1024);
    TRecorder Recorder;
    bool bHeld = false;
    Recorder.m_BeforeBatch = [&]
    {
        if (bHeld)
            return;
        bHeld = true;
        Eventually(
            []
            {
                unsigned uBegin = 0, uEnd = 0;
                g_Ethernet.data_come(uBegin, uEnd);
                return DataRingWords(uBegin, uEnd) > MEAS_BUFFER_WORDS + 20000;
            });
    };
    Recorder.m_szFinishAfter = 300;
    TMeasureRun Run(Settings, Recorder);
    EXPECT_TRUE(Stopped(Run));
    ExpectComplete(Recorder.m_Seen, TracesSent(), Settings, "backlog");
    const size_t szFull =
        std::count_if(Recorder.m_BatchBytes.begin(), Recorder.m_BatchBytes.end(),
                      [](size_t szBytes) { return szBytes > 2 * MEAS_BUFFER_WORDS - 2200; });
    EXPECT_GE(szFull, 1u) << "a batch as large as the buffer";
    EXPECT_EQ(0u, static_cast<unsigned>(g_Ethernet.check_error(2))) << "the ring never overflowed";
}

// The receiver held across the stop, while the CU runs on before it stops
// and answers, as a CU under load may: the data goes quiet after the stop,
// so the link looks for the answer, and what the capture then delivers
// ahead of the answer, more than the data ring holds, is still the run's:
// handed on whole, none of it lost. The CU ends its stream on its own, well
// before the last stop's wait for a lost CU is over, however late the test
// itself gets to look.
TEST_F(CuLinkStreamOnBench, DataHeldUpPastTheStopIsHandedOnWhole)
{
    THeldReceiver Receiver;
    const T_CU_Link::TMeasSettings Settings = Recording(AM_TIME, 8, false, NSAMPLES_LIMITS.m_Last);
    // Half as many again as the data ring holds: well over a second at 128
    // traces a second, so the link's wait for data after its stop is long
    // over.
    const unsigned long ulPastTheStop = ETH_DATA_RING_WORDS * 3 / 2 / NSAMPLES_LIMITS.m_Last;
    // Traces that show their number cost the simulator next to nothing, so
    // that it keeps its pace on a loaded machine.
    Sim().Request("stream samples numbered");
    TRecorder Recorder;
    TMeasureRun Run(Settings, Recorder);
    ASSERT_TRUE(Started(Run, Recorder, 20));
    Sim().Request("next 13 hold " + std::to_string(ulPastTheStop));
    IgnoreStopRepeats(Sim());
    Receiver.Hold();
    ASSERT_TRUE(Eventually([] { return THeldReceiver::IsHeld(); }));
    Run.Finish();
    ASSERT_TRUE(Eventually([&] { return CommandCount(13) > 0 && Get("streaming") == "0"; }));
    Receiver.Release();
    EXPECT_TRUE(Stopped(Run));
    ExpectComplete(Recorder.m_Seen, TracesSent(), Settings, "held past the stop");
    EXPECT_EQ(0u, Link().GetLostTraces());
}

// What the unit holds up across the deadline of a run whose stops the CU
// never hears: the measuring thread, within a batch, or the receiver.
// While it is held, the data wait in the data ring or in the capture.
struct THoldUp
{
    const char* pszName;
    bool bReceiver;
};
const THoldUp HOLD_UPS[] = {{"measuring thread held", false}, {"receiver held", true}};

// A CU that hears none of the stops streams on: the run is given up once
// the last stop has waited as long as a lost CU is waited for, by the link
// or by a quit, which aborts the run then. A unit held up across that
// deadline still hands on every trace that reached it before the deadline,
// and none that came after, with nothing told lost: only when it caught up
// can it see which data came before. The traces the CU had sent while the
// last stop had not yet waited that long reached the unit before the
// deadline; those it sent after the unit saw the wait over reached it
// after.
TEST_F(CuLinkStreamOnBench, AGivenUpRunHandsOnEveryTraceThatCameBeforeTheDeadline)
{
    std::vector<std::pair<THoldUp, bool>> Cases;
    for (const bool bQuit : {false, true})
        for (const THoldUp& HoldUp : HOLD_UPS)
            Cases.emplace_back(HoldUp, bQuit);
    for (const auto& [HoldUp, bQuit] : Cases)
    {
        SCOPED_TRACE(std::string(HoldUp.pszName) + (bQuit ? ", a quit at the deadline" : ""));
        ScriptStops(std::vector<std::string>(CU_STOP_REPEATS + 1, "silent"));
        THeldReceiver Receiver;
        std::atomic<bool> bHoldThread{false}, bThreadHeld{false};
        TRecorder Recorder;
        Recorder.m_BeforeBatch = [&]
        {
            while (bHoldThread)
            {
                bThreadHeld = true;
                std::this_thread::sleep_for(milliseconds(1));
            }
        };
        const T_CU_Link::TMeasSettings Settings = Recording(AM_TIME, 20, false);
        TMeasureRun Run(Settings, Recorder);
        ASSERT_TRUE(Started(Run, Recorder, 3));
        Frames(); // the set-up and the start
        Run.Finish();
        // The receiver is held before the last stop goes out, the measuring
        // thread (which sends it) once it went out; either well before the
        // deadline, 4 s after it.
        if (HoldUp.bReceiver)
        {
            ASSERT_TRUE(Eventually([&] { return CommandCount(13) >= CU_STOP_REPEATS; }));
            Receiver.Hold();
            ASSERT_TRUE(Eventually([] { return THeldReceiver::IsHeld(); }));
        }
        else
        {
            ASSERT_TRUE(Eventually([&] { return CommandCount(13) == CU_STOP_REPEATS + 1; }));
            bHoldThread = true;
            ASSERT_TRUE(Eventually([&] { return bThreadHeld.load(); }));
        }
        EXPECT_FALSE(Link().StopsUnheard()) << "held only after the deadline";
        const unsigned long ulBefore = TracesSentBeforeTheDeadline(Run);
        ASSERT_FALSE(Run.Ended()) << "given up while the unit was held up";
        const unsigned long ulAfter = TracesSent();
        if (bQuit)
            Run.Abort();
        EXPECT_TRUE(Eventually([&] { return TracesSent() >= ulAfter + 20; }))
            << "the CU streams on past the deadline";
        Receiver.Release();
        bHoldThread = false;
        EXPECT_FALSE(Run.Result());
        EXPECT_LE(ulBefore, Recorder.Traces());
        EXPECT_GE(ulAfter, Recorder.Traces());
        ExpectComplete(Recorder.m_Seen, Recorder.Traces(), Settings, HoldUp.pszName);
        ExpectNoLoss(Link().GetLosses());
    }
}

// A CU that hears the stop answers it at once, while the receiver is held
// from before the stop on, as a busy unit's may be, for as long as the
// stop takes to go out again as often as it may, or as long as a lost CU
// is waited for after that, and then a quit aborts the run: the answer
// waits in the capture, so the CU is not given up. Once the receiver reads
// again, the run ends as stopped with every trace.
TEST_F(CuLinkStreamOnBench, AStopHeardWhileTheReceiverIsHeldEndsTheRunAsStopped)
{
    const struct
    {
        const char* pszName;
        std::function<bool(TMeasureRun&)> Release;
    } Cases[] = {
        {"until the stop went out as often as it may",
         [this](TMeasureRun&) { return CommandCount(13) > CU_STOP_REPEATS; }},
        {"until the last stop waited as long as a lost CU",
         [](TMeasureRun&) { return Link().StopsUnheard(); }},
        // A while, longer than a reading receiver takes to look: only a
        // quit that waits for the receiver finds the answer. One that
        // judged at once would have given the run up, sending its end stop.
        {"until a quit aborted the run once the last stop waited as long as a lost CU, and a "
         "while after",
         [this](TMeasureRun& Run)
         {
             if (!Link().StopsUnheard())
                 return false;
             Run.Abort();
             std::this_thread::sleep_for(2 * milliseconds(ETH_LONGEST_LOOK_MS));
             EXPECT_EQ(CU_STOP_REPEATS + 1, CommandCount(13))
                 << "the quit gave the run up before the receiver looked";
             EXPECT_FALSE(Run.Ended());
             return true;
         }},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszName);
        THeldReceiver Receiver;
        const T_CU_Link::TMeasSettings Settings = Recording(AM_TIME, 20, false);
        TRecorder Recorder;
        TMeasureRun Run(Settings, Recorder);
        ASSERT_TRUE(Started(Run, Recorder, 3));
        Frames(); // the set-up and the start
        Receiver.Hold();
        ASSERT_TRUE(Eventually([] { return THeldReceiver::IsHeld(); }));
        Run.Finish();
        EXPECT_TRUE(Eventually([&] { return Case.Release(Run) || Run.Ended(); }));
        Receiver.Release();
        EXPECT_TRUE(Stopped(Run));
        ExpectComplete(Recorder.m_Seen, TracesSent(), Settings, Case.pszName);
        ExpectNoLoss(Link().GetLosses());
    }
}

// The program quits after the run's fifth stop while the receiver is held
// up, as a loaded unit's may be, from the first stop on until well past the
// last one's deadline and the longest a reading receiver takes to look: a
// receiver that is only late is waited for. Once it reads again, the run
// keeps every trace that reached the unit before the deadline, and where
// the CU heard a stop meanwhile it ends as stopped with every trace. A
// receiver held past the bound that ends a hang is not waited for: the run
// is given up while it is held, with what it had filed, and the error
// output and the log say that traces may have been lost after the last.
TEST_F(CuLinkStreamOnBench, AQuitWaitsForAReceiverThatIsOnlyLate)
{
    const struct
    {
        const char* pszName;
        // The stop the CU hears, counted from 1; 0 none.
        size_t szHeard;
        bool bHung;
    } Cases[] = {
        {"a CU deaf to every stop", 0, false},
        {"a CU that heard the third stop", 3, false},
        {"a receiver held past the bound of a hang", 0, true},
    };
    const struct TDebugLog
    {
        explicit TDebugLog(const YString& Name) { g_DebugFile.Allocate(Name, true); }
        ~TDebugLog() { g_DebugFile.Release(true); }
    } Log(Path("debug.log"));
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszName);
        ScriptStops(std::vector<std::string>(Case.szHeard ? Case.szHeard - 1 : CU_STOP_REPEATS + 1,
                                             "silent"),
                    Case.szHeard);
        Sim().Request("clear-journal");
        testing::internal::CaptureStderr();
        THeldReceiver Receiver;
        const T_CU_Link::TMeasSettings Settings = Recording(AM_TIME, 20, false);
        TRecorder Recorder;
        TMeasureRun Run(Settings, Recorder);
        ASSERT_TRUE(Started(Run, Recorder, 3));
        Run.Finish();
        ASSERT_TRUE(Eventually([&] { return CommandCount(13) >= 1; }));
        Receiver.Hold();
        ASSERT_TRUE(Eventually([] { return THeldReceiver::IsHeld(); }));
        const size_t szFiledBeforeTheHold = TracesSent();
        ASSERT_TRUE(Eventually([&] { return CommandCount(13) > CU_STOP_REPEATS || Run.Ended(); }));
        Run.Abort();
        const unsigned long ulBefore = TracesSentBeforeTheDeadline(Run);
        const unsigned long ulAfter = TracesSent();
        if (Case.bHung)
        {
            EXPECT_TRUE(Eventually([&] { return Run.Ended(); })) << "the quit waits for ever";
            EXPECT_TRUE(THeldReceiver::IsHeld());
        }
        else
        {
            std::this_thread::sleep_for(2 * milliseconds(ETH_LONGEST_LOOK_MS));
            EXPECT_FALSE(Run.Ended()) << "the quit gave the run up while the receiver was late";
            EXPECT_EQ(CU_STOP_REPEATS + 1, CommandCount(13)) << "a stop ended the run meanwhile";
        }
        Receiver.Release();
        const bool bStopped = Run.Result();
        const std::string Told = testing::internal::GetCapturedStderr();
        EXPECT_EQ(Case.szHeard != 0, bStopped);
        if (Case.bHung)
        {
            EXPECT_GE(szFiledBeforeTheHold, Recorder.Traces());
            EXPECT_TRUE(Link().GetLosses().m_bAfterLastUncounted);
            EXPECT_NE(std::string::npos, Told.find("may have been lost")) << Told;
            EXPECT_NE(std::string::npos, ReadBytes("debug.log").find("may have been lost"));
        }
        else
        {
            EXPECT_EQ(std::string::npos, Told.find("may have been lost")) << Told;
            ExpectNoLoss(Link().GetLosses());
            if (bStopped)
                ExpectComplete(Recorder.m_Seen, TracesSent(), Settings, Case.pszName);
            else
            {
                EXPECT_LE(ulBefore, Recorder.Traces()) << "traces that came before the deadline";
                EXPECT_GE(ulAfter, Recorder.Traces()) << "traces that came after it";
                ExpectComplete(Recorder.m_Seen, Recorder.Traces(), Settings, Case.pszName);
            }
        }
        EXPECT_TRUE(StopTheStream(Sim()));
    }
}

// A control line that sends one data packet of traces of four samples,
// numbered as given.
std::string TracePacket(std::initializer_list<unsigned> Numbers)
{
    TBytes Bytes;
    for (const unsigned uNumber : Numbers)
    {
        const TBytes Element = Trace(uNumber, 4);
        Bytes.insert(Bytes.end(), Element.begin(), Element.end());
    }
    std::string Line = "send data ";
    for (const uint8_t cByte : Bytes)
    {
        char Hex[3];
        snprintf(Hex, sizeof Hex, "%02x", cByte);
        Line += Hex;
    }
    return Line;
}

// A gap in the trace numbers after a loss on the link (a packet missing
// from the CU's numbering, one that lost a frame) counts whole as lost,
// however many traces the lost packet held; a gap with no loss before it
// is the CU's own skip, and a loss between traces that follow on lost no
// trace. The wheel stands: after the stream's first trace only the packets
// sent here carry traces, numbered 2 apart (the interval) from 100 on.
TEST_F(CuLinkStreamOnBench, TracesLostOnTheLinkAreCountedWhole)
{
    struct TCase
    {
        const char* pszName;
        std::vector<std::string> Lines;
        size_t szArriving;
        unsigned long ulLost;
    };
    const std::string Lose = "fault jump-packet 1";
    const TCase Cases[] = {
        {"nothing lost", {TracePacket({100}), TracePacket({102})}, 2, 0},
        {"the CU's own skip", {TracePacket({100}), TracePacket({110})}, 2, 0},
        {"a packet of one trace", {TracePacket({100}), Lose, TracePacket({104})}, 2, 1},
        {"a packet of three traces",
         {TracePacket({100, 102}), Lose, TracePacket({110, 112})},
         4,
         3},
        {"a skip and a lost packet in one gap",
         {TracePacket({100}), Lose, TracePacket({110})},
         2,
         4},
        {"a packet lost between traces that follow on",
         {TracePacket({100}), Lose, TracePacket({102})},
         2,
         0},
        // Three traces take two frames of 60 bytes.
        {"a packet of three traces that lost its last frame",
         {"max-frame 60", TracePacket({100}), "fault drop-last-frame", TracePacket({102, 104, 106}),
          TracePacket({108})},
         2,
         3},
    };
    for (const TCase& Case : Cases)
    {
        SCOPED_TRACE(Case.pszName);
        TRecorder Recorder;
        TMeasureRun Run(Recording(AM_WHEEL, 2, false), Recorder);
        ASSERT_TRUE(Started(Run, Recorder, 1));
        for (const std::string& Line : Case.Lines)
            Sim().Request(Line);
        ASSERT_TRUE(Eventually([&] { return Recorder.Traces() >= 1 + Case.szArriving; }));
        Run.Finish();
        EXPECT_TRUE(Stopped(Run));
        EXPECT_EQ(Case.ulLost, Link().GetLostTraces());
        Sim().Request("max-frame 1514");
    }
}

// The numbers missing between the traces handed on, a whole interval
// apart.
unsigned long MissingBetween(const std::vector<TSeen>& Traces, unsigned uInterval)
{
    unsigned long ulMissing = 0;
    for (size_t i = 1; i < Traces.size(); ++i)
        ulMissing += (Traces[i].ulNumber - Traces[i - 1].ulNumber) / uInterval - 1;
    return ulMissing;
}

// Traces lost at a run's edges leave no gap in its numbers. A loss before
// the first trace is told, as one that took traces where the time's ticks
// tell that traces fell due before the first (by how many places they lie
// early is not known), and as one that may have taken traces where the
// wheel's count does not tell; a gap in the CU's numbering that a reply to
// the start showed is none of the run's. Traces lost after the last trace
// are counted from the stream's last position, which the CU sends after
// them at the stop (the wheel's counted against a reversed measuring
// direction), and a loss after the last trace or position, or any of a
// wheel's after its last trace (it may have turned on and back), is told as
// one that may have taken traces. The answer to a stop lost on the cable
// takes no trace: the stop goes out again, and the CU answers it; but the
// gap ahead of that answer may as well have been the stream's last data,
// so it is told as one that may have taken traces. Every
// trace the CU sent arrives or is counted, but those lost before the first
// and, where the stream's last position was lost, after the last. A trace
// every 2 ticks or pulses, each in a packet of its own: the stream never
// pauses while the wheel turns, so the packet before the stop holds a
// trace.
TEST_F(CuLinkStreamOnBench, TracesLostAtARunsEdgesAreToldOrCounted)
{
    const struct
    {
        const char* pszName;
        TAcqMode Mode;
        // The wheel's pulses a second, signed: a reversed wheel turns back.
        int iWheelSpeed;
        // Before the start, and before the last traces.
        const char* pszLoseFirst;
        const char* pszLoseLast;
        unsigned long ulLostFirst;
        bool bBeforeFirst;
        bool bMayBeforeFirst;
        bool bAfterLastUncounted;
    } Cases[] = {
        {"nothing lost", AM_TIME, 0, "ping", "ping", 0, false, false, false},
        {"an answer before the start", AM_TIME, 0, "next 20 lost", "ping", 0, false, false, false},
        {"an answer before the start, by wheel", AM_WHEEL, 200, "next 20 lost", "ping", 0, false,
         false, false},
        {"a packet of no data before the first trace, by time", AM_TIME, 0, "fault jump-data 1",
         "ping", 0, false, false, false},
        {"a packet of no data before the first trace, by wheel", AM_WHEEL, 200, "fault jump-data 1",
         "ping", 0, false, true, false},
        {"the run's first packet, by time", AM_TIME, 0, "lose packet once", "ping", 1, true, false,
         false},
        {"the run's first packet, by wheel", AM_WHEEL, 200, "lose packet once", "ping", 1, false,
         true, false},
        {"the packet before the stop", AM_TIME, 0, "ping", "lose before-stop", 0, false, false,
         false},
        {"the packet before the stop, the wheel reversed", AM_WHEEL, -200, "ping",
         "lose before-stop", 0, false, false, true},
        {"the packet before the stop and the last position", AM_TIME, 0, "ping", "lose at-stop", 0,
         false, false, true},
        {"the stop's answer", AM_TIME, 0, "next 13 lost", "ping", 0, false, false, true},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszName);
        Sim().Request(Case.pszLoseFirst);
        Sim().Request("wheel-speed " + std::to_string(Case.iWheelSpeed));
        T_CU_Link::TMeasSettings Settings = Recording(Case.Mode, 2, false);
        Settings.m_iDirection = Case.iWheelSpeed < 0 ? -1 : 1;
        Settings.m_bStartBeep = true;
        TRecorder Recorder;
        TMeasureRun Run(Settings, Recorder);
        ASSERT_TRUE(Started(Run, Recorder, 20));
        Sim().Request(Case.pszLoseLast);
        ASSERT_TRUE(Started(Run, Recorder, 30));
        Run.Finish();
        EXPECT_TRUE(Stopped(Run));
        Sim().Request("wheel-speed 0");
        const T_CU_Link::TLosses Losses = Link().GetLosses();
        EXPECT_EQ(Case.bBeforeFirst, Losses.m_bBeforeFirst);
        EXPECT_EQ(Case.bMayBeforeFirst, Losses.m_bMayBeforeFirst);
        EXPECT_EQ(Case.bAfterLastUncounted, Losses.m_bAfterLastUncounted);
        const unsigned long ulAccounted = Recorder.Traces() + Losses.m_ulTraces + Case.ulLostFirst;
        if (Case.pszLoseLast == std::string("lose at-stop"))
            EXPECT_GE(TracesSent(), ulAccounted);
        else
            EXPECT_EQ(TracesSent(), ulAccounted);
        const std::vector<TSeen> Traces = Only(Recorder.m_Seen, T_CU_Link::MEK_TRACE);
        EXPECT_EQ(MissingBetween(Traces, Settings.m_szInterval) + Losses.m_ulAfterLast,
                  Losses.m_ulTraces);
        Sim().Request("lose off");
    }
}

// The positions handed on after the last trace, and the last of them.
struct TPositionsAfter
{
    size_t szCount = 0;
    long lLast = 0;
};

TPositionsAfter PositionsAfterTheLastTrace(const std::vector<TSeen>& Seen)
{
    TPositionsAfter After;
    for (const TSeen& Element : Seen)
        if (Element.Kind == T_CU_Link::MEK_TRACE)
            After.szCount = 0;
        else if (Element.Kind == T_CU_Link::MEK_WHEEL_POSITION)
            After.szCount++, After.lLast = Element.lPosition;
    return After;
}

// Packets of no trace lost after the last trace may have held traces or
// none, which the link cannot tell: it says that traces may have been lost
// there. A loss before a position that comes after the last trace is
// counted up to that position, and one after that position is told as
// well. The wheel walks and stands, and the CU sends its position alone
// every half second; then the cable loses the packet before the stop's, or
// a trace's packet, whose position the CU then sends alone, and everything
// after it up to the stop's answer. Every trace due up to the last position
// handed on arrived or is counted.
TEST_F(CuLinkStreamOnBench, ALossAfterTheLastTraceOrPositionIsToldAsOneThatMayHaveTakenTraces)
{
    const struct
    {
        const char* pszName;
        std::function<void(TRecorder&)> Lose;
    } Cases[] = {
        {"packets of no trace", [this](TRecorder&) { Sim().Request("lose at-stop"); }},
        {"a packet before a position and all after it",
         [this](TRecorder& Recorder)
         {
             const long lStanding = PositionsAfterTheLastTrace(Recorder.SeenSoFar()).lLast;
             // The packet of the trace at the next pulses lost: its number
             // passes, and the CU's numbering jumps ahead of its next packet.
             Sim().Request("stream drop 1");
             Sim().Request("fault jump-data 1");
             Sim().Request("wheel-speed 200 2");
             ASSERT_TRUE(Eventually(
                 [&]
                 { return PositionsAfterTheLastTrace(Recorder.SeenSoFar()).lLast > lStanding; }));
             Sim().Request("lose data-frame every 1");
             const unsigned long ulSent = TracesSent();
             Sim().Request("wheel-speed 200");
             ASSERT_TRUE(Eventually([&] { return TracesSent() >= ulSent + 10; }));
         }},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszName);
        const T_CU_Link::TMeasSettings Settings = Recording(AM_WHEEL, 2, false);
        Sim().Request("wheel-speed 200");
        TRecorder Recorder;
        TMeasureRun Run(Settings, Recorder);
        ASSERT_TRUE(Started(Run, Recorder, 20));
        Sim().Request("wheel-speed 0");
        ASSERT_TRUE(Eventually(
            [&] { return PositionsAfterTheLastTrace(Recorder.SeenSoFar()).szCount >= 2; }));
        Case.Lose(Recorder);
        ASSERT_FALSE(HasFatalFailure());
        Run.Finish();
        EXPECT_TRUE(Stopped(Run));
        Sim().Request("wheel-speed 0");
        Sim().Request("lose off");
        const T_CU_Link::TLosses Losses = Link().GetLosses();
        EXPECT_TRUE(Losses.m_bAfterLastUncounted);
        const std::vector<TSeen> Traces = Only(Recorder.m_Seen, T_CU_Link::MEK_TRACE);
        ASSERT_FALSE(Traces.empty());
        const long lLast = PositionsAfterTheLastTrace(Recorder.m_Seen).lLast;
        const unsigned long ulDue =
            static_cast<unsigned long>(lLast - static_cast<long>(Traces.front().ulNumber)) /
                Settings.m_szInterval +
            1;
        EXPECT_EQ(ulDue, Traces.size() + Losses.m_ulTraces);
        EXPECT_EQ(Losses.m_ulAfterLast, Losses.m_ulTraces);
    }
}

// The CU's data stop reaching the unit after a packet that holds a position
// and no trace (the stream's keep-alive), and the run ends by the no-data
// time-out; by wheel a trace was lost on the cable before that position,
// which shows it. The CU, given up, answers the stop that ends the run,
// numbered past every packet the cable lost: that traces may have been
// lost after the last is told, and the trace the position showed lost
// stays counted.
TEST_F(CuLinkStreamOnBench, PacketsLostAfterTheLastPositionOfAGivenUpRunAreTold)
{
    const struct
    {
        const char* pszName;
        T_CU_Link::TMeasSettings Settings;
        // Once the run's first trace was handed on.
        std::vector<std::string> Lose;
        unsigned long ulCounted;
    } Cases[] = {
        {"by time, a trace a second", Recording(AM_TIME, 1024, false), {"lose after-position"}, 0},
        // The packet of the trace due at the next pulses lost: its number
        // passes, and the CU's numbering jumps ahead of its next packet.
        {"by wheel, a trace lost before the position",
         Recording(AM_WHEEL, 10, false),
         {"stream drop 1", "fault jump-data 1", "set wheel 10", "lose after-position"},
         1},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszName);
        TRecorder Recorder;
        TMeasureRun Run(Case.Settings, Recorder);
        ASSERT_TRUE(Started(Run, Recorder, 1));
        for (const std::string& Line : Case.Lose)
            Sim().Request(Line);
        EXPECT_FALSE(Run.Result());
        EXPECT_LT(0u, std::stoul(Get("lost-frames")));
        Sim().Request("lose off");
        EXPECT_EQ("0", Get("streaming")) << "the stop that ended the run was heard";
        const T_CU_Link::TLosses Losses = Link().GetLosses();
        EXPECT_EQ(Case.ulCounted, Losses.m_ulTraces);
        EXPECT_TRUE(Losses.m_bAfterLastUncounted);
        EXPECT_FALSE(Losses.m_bBeforeFirst || Losses.m_bMayBeforeFirst);
    }
}

// A CU deaf to every stop streams on past the deadline of the run's last
// stop, and the first packet that reaches the unit after the deadline comes
// numbered past a gap. The run is given up with that packet committed after
// the last one it handed on, and what the gap held may have come before
// the deadline, with the run's last traces: that traces may have been lost
// after the last is told. A trace a second and a keep-alive between send a
// packet every half second, so that the gap comes right at the deadline.
TEST_F(CuLinkStreamOnBench, AGapInTheNumbersAtADeafCusDeadlineIsTold)
{
    ScriptStops(std::vector<std::string>(CU_STOP_REPEATS + 2, "silent"));
    TRecorder Recorder;
    TMeasureRun Run(Recording(AM_TIME, 1024, false), Recorder);
    ASSERT_TRUE(Started(Run, Recorder, 1));
    Run.Finish();
    ASSERT_TRUE(Eventually([&] { return Link().StopsUnheard() || Run.Ended(); }));
    Sim().Request("fault jump-data 1");
    EXPECT_FALSE(Run.Result());
    const T_CU_Link::TLosses Losses = Link().GetLosses();
    EXPECT_TRUE(Losses.m_bAfterLastUncounted);
    EXPECT_EQ(0u, Losses.m_ulTraces);
    EXPECT_TRUE(StopTheStream(Sim()));
}

// How many of the reads failed after one moment and before another.
size_t FailedReadsSince(const std::vector<std::chrono::system_clock::time_point>& Failed,
                        std::chrono::system_clock::time_point From,
                        std::chrono::system_clock::time_point To)
{
    return static_cast<size_t>(std::count_if(Failed.begin(), Failed.end(),
                                             [&](const std::chrono::system_clock::time_point& At)
                                             { return At > From && At < To; }));
}

// The receiver's reads of the capture fail, as those of a capture whose
// interface went away do: once the CU's last packet, a trace's, came whole
// (the CU fell silent after it), or once the run's stops went unheard, and
// the program quits. A failed read holds nothing the receiver could file,
// and what it had to give came after everything the receiver had taken
// whole: the run ends as a lost CU, with every trace that came whole, once
// the data were quiet as long as a lost CU is waited for, and tells that
// traces may have been lost after the last. The quit's wait ends with the
// receiver's first failed look after it (a look comes every half second or
// so), and the run's end stop, sent at once, waits for no answer that a
// failing capture cannot file: the run ends while the capture still fails,
// before the receiver's next look after the one that ended the wait.
TEST_F(CuLinkStreamOnBench, ACaptureThatFailsEndsTheRunAsALostCu)
{
    const struct
    {
        const char* pszName;
        bool bQuit;
    } Cases[] = {
        {"once a trace's packet came whole", false},
        {"once the stops went unheard, then a quit", true},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszName);
        ScriptStops(std::vector<std::string>(Case.bQuit ? CU_STOP_REPEATS + 1 : 0, "silent"));
        Sim().Request("clear-journal");
        std::unique_ptr<TFailingCapture> pFailing;
        TRecorder Recorder;
        TMeasureRun Run(Recording(AM_TIME, 20, false), Recorder);
        ASSERT_TRUE(Started(Run, Recorder, 3));
        if (Case.bQuit)
        {
            Run.Finish();
            ASSERT_TRUE(Eventually([&] { return CommandCount(13) > CU_STOP_REPEATS; }));
        }
        else
            ASSERT_TRUE(FallSilentAfterATrace());
        const std::string CameWhole = Get("traces-sent");
        pFailing = std::make_unique<TFailingCapture>();
        // The CU sends on, into the capture that fails.
        Sim().Request("mute off");
        ASSERT_TRUE(Eventually([] { return g_Ethernet.capture_failing(); }));
        std::chrono::system_clock::time_point Quit;
        if (Case.bQuit)
        {
            ASSERT_TRUE(Eventually([&] { return Link().StopsUnheard() || Run.Ended(); }));
            Quit = std::chrono::system_clock::now();
            Run.Abort();
        }
        EXPECT_TRUE(Eventually([&] { return Run.Ended(); })) << "the run waits for the capture";
        const std::vector<std::chrono::system_clock::time_point> Failed =
            TFailingCapture::FailedReads();
        const auto Ended = std::chrono::system_clock::now();
        pFailing.reset();
        EXPECT_FALSE(Run.Result());
        EXPECT_TRUE(Link().GetLosses().m_bAfterLastUncounted);
        EXPECT_EQ(0u, Link().GetLosses().m_ulTraces);
        if (Case.bQuit)
        {
            // One look may fail before the run sees the quit.
            EXPECT_GE(2u, FailedReadsSince(Failed, Quit, LastStopArrived()))
                << "the quit waited past the receiver's first failed look";
            EXPECT_EQ(0u, FailedReadsSince(Failed, LastStopArrived(), Ended))
                << "the end stop waited for an answer the capture could not file";
        }
        else
            EXPECT_EQ(CameWhole, std::to_string(Recorder.Traces()));
        EXPECT_TRUE(StopTheStream(Sim()));
    }
}

// A stream that no run of the link follows, as one the CU runs on after the
// program restarted or after a lost CU came back, is stopped by the next
// command for an idle CU, which then does what it does. The stream gone, a
// click of the hand grip is the buttons' read's again, where the stream's
// button word took it.
TEST_F(CuLinkStreamOnBench, AStreamNoRunFollowsIsStoppedByTheNextIdleCommand)
{
    const struct
    {
        const char* pszName;
        const char* pszSent;
        std::function<bool()> Command;
    } Cases[] = {
        {"battery", "77/0 0 0 0 0 0",
         []
         {
             double dVolts = 0;
             return Link().GetBatteryState(dVolts) && dVolts > 0;
         }},
        {"buttons", "93/0 0 0 0 0 0", [] { return Link().GetHF_ButtonsState(nullptr, nullptr); }},
        {"wheel", "58/16 0 0 0 0 0",
         []
         {
             long lPosition = 0;
             return Link().GetWheelPosition(lPosition);
         }},
    };
    Sim().Request("set battery 402");
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszName);
        ASSERT_TRUE(Link().SendCommand(6, 0, nullptr, 20));
        ASSERT_TRUE(Link().SendCommand(12, 0));
        ASSERT_TRUE(Eventually(
            []
            {
                unsigned uBegin = 0, uEnd = 0;
                return g_Ethernet.data_come(uBegin, uEnd);
            }));
        Frames();
        EXPECT_TRUE(Case.Command());
        EXPECT_EQ((TFrames{"13/0 0 0 0 0 0", Case.pszSent}), Frames());
        Sim().Request("button 2 click");
        bool Latched[2] = {};
        EXPECT_TRUE(Link().GetHF_ButtonsState(nullptr, Latched));
        EXPECT_TRUE(Latched[1]) << "the click was taken before the read";
        EXPECT_EQ("0", Get("streaming"));
        EXPECT_EQ(TFrames{"93/0 0 0 0 0 0"}, Frames()) << "the stream stopped once";
    }
}

// A run that starts while the CU streams on for no run (as after a run the
// unit gave up whose stop the CU never heard) stops that stream before its
// start command, so that none of the traces that would reach the unit
// ahead of the start's answer is taken for the run's: its traces begin
// with the one due at its start.
TEST_F(CuLinkStreamOnBench, ARunTakesNoneOfTheTracesOfAStreamNoRunFollowed)
{
    ASSERT_TRUE(Link().SendCommand(6, 0, nullptr, 1));
    ASSERT_TRUE(Link().SendCommand(12, 0));
    ASSERT_TRUE(Eventually(
        []
        {
            unsigned uBegin = 0, uEnd = 0;
            return g_Ethernet.data_come(uBegin, uEnd);
        }));
    Frames();
    const T_CU_Link::TMeasSettings Settings = Recording(AM_TIME, 1, false);
    TRecorder Recorder;
    Recorder.m_szFinishAfter = 5;
    TMeasureRun Run(Settings, Recorder);
    EXPECT_TRUE(Stopped(Run));
    const TFrames Sent = Frames();
    const auto Start = std::find(Sent.begin(), Sent.end(), "12/0 0 0 0 0 0");
    ASSERT_NE(Sent.begin(), Start);
    EXPECT_EQ(STOP, *(Start - 1)) << "the old stream stopped before the start";
    const std::vector<TSeen> Traces = Only(Recorder.m_Seen, T_CU_Link::MEK_TRACE);
    ASSERT_FALSE(Traces.empty());
    EXPECT_EQ(0u, Traces.front().ulNumber) << "the run's first trace";
    ExpectComplete(Recorder.m_Seen, TracesSent(), Settings, "after the old stream");
}

// A CU may stream ahead of its answer to the start: it starts the run's
// stream as the start comes and answers late (as the simulator does by
// default), or it acts on the start only as it answers it, and a stream
// whose stop it never heard runs on until then. Either way the run holds
// its own stream whole, from its first trace, in place (by time the one
// numbered 0, by wheel the one at the count where the stream started), and
// none of the stream before it. Where the cable lost the run's first packet
// ahead of the answer, by time the numbers show a trace lost before the
// first; by wheel the unit cannot tell, and traces may have been.
TEST_F(CuLinkStreamOnBench, ARunHoldsItsOwnStreamWholeWhateverCameAheadOfItsStartsAnswer)
{
    const struct
    {
        const char* pszName;
        TAcqMode Mode;
        const char* pszStart;
        bool bOldStream;
        bool bFirstLost;
    } Cases[] = {
        {"by time, a first start", AM_TIME, "at-once", false, false},
        {"by wheel, a first start", AM_WHEEL, "at-once", false, false},
        {"by time, after a stream whose stop went unheard", AM_TIME, "at-once", true, false},
        {"by wheel, after a stream whose stop went unheard", AM_WHEEL, "at-once", true, false},
        {"by time, that stream running on until the answer", AM_TIME, "on-answer", true, false},
        {"by wheel, that stream running on until the answer", AM_WHEEL, "on-answer", true, false},
        {"by time, the run's first packet lost", AM_TIME, "at-once", false, true},
        {"by wheel, the run's first packet lost", AM_WHEEL, "at-once", false, true},
    };
    // Traces that show their number cost the simulator next to nothing, so
    // that it keeps its pace on a loaded machine.
    Sim().Request("stream samples numbered");
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszName);
        Sim().Request(std::string("stream start ") + Case.pszStart);
        const T_CU_Link::TMeasSettings Settings = Recording(Case.Mode, 10, false);
        TRecorder Recorder;
        Recorder.m_szFinishAfter = 15;
        const std::unique_ptr<TMeasureRun> pRun =
            StartRun(Settings, Recorder, 1,
                     [&]
                     {
                         ScriptStops({});
                         Sim().Request("lose off");
                         Sim().Request("wheel-speed 200");
                         if (Case.bOldStream)
                             StartAStreamWhoseStopGoesUnheard();
                         // Late, and well inside the unit's wait for it (a
                         // transaction's 800 ms), a loaded machine's delays included.
                         Sim().Request("forget 12");
                         Sim().Request("next 12 delay 200");
                         if (Case.bFirstLost)
                             Sim().Request("lose packet once");
                     });
        if (pRun)
        {
            EXPECT_TRUE(Stopped(*pRun));
        }
        Sim().Request("wheel-speed 0");
        Sim().Request("lose off");
        if (!pRun)
        {
            EXPECT_TRUE(StopTheStream(Sim()));
            continue;
        }
        const unsigned long ulLost = Case.bFirstLost ? 1 : 0;
        ExpectComplete(Recorder.m_Seen, TracesSent() - ulLost, Settings, Case.pszName);
        const std::vector<TSeen> Traces = Only(Recorder.m_Seen, T_CU_Link::MEK_TRACE);
        if (Case.Mode == AM_TIME && !Traces.empty())
        {
            EXPECT_EQ(ulLost * Settings.m_szInterval, Traces.front().ulNumber);
        }
        const T_CU_Link::TLosses Losses = Link().GetLosses();
        EXPECT_EQ(0u, Losses.m_ulTraces);
        EXPECT_EQ(Case.bFirstLost && Case.Mode == AM_TIME, Losses.m_bBeforeFirst);
        EXPECT_EQ(Case.bFirstLost && Case.Mode == AM_WHEEL, Losses.m_bMayBeforeFirst);
        EXPECT_FALSE(Losses.m_bAfterLastUncounted);
        EXPECT_TRUE(StopTheStream(Sim()));
    }
    Sim().Request("stream start at-once");
}

// Buttons pressed while measuring come with the stream: read through the
// link without a command, a press is reported once.
TEST_F(CuLinkStreamOnBench, ButtonsComeWithTheStream)
{
    TRecorder Recorder;
    TMeasureRun Run(Recording(AM_WHEEL, 10, false), Recorder);
    ASSERT_TRUE(Started(Run, Recorder, 1));
    Frames();
    Sim().Request("button 1 down");
    ASSERT_TRUE(Eventually([&] { return Recorder.SawButton1(); }));
    bool Pressed[2] = {}, Latched[2] = {};
    ASSERT_TRUE(Link().GetHF_ButtonsState(Pressed, Latched));
    EXPECT_TRUE(Pressed[0] && Latched[0] && !Pressed[1] && !Latched[1]);
    ASSERT_TRUE(Link().GetHF_ButtonsState(Pressed, Latched));
    EXPECT_TRUE(Pressed[0] && !Latched[0]);
    EXPECT_TRUE(Frames().empty()) << "nothing asked of the CU";
    Run.Finish();
    EXPECT_TRUE(Stopped(Run));
}

// Between the start command and the stream's first buttons element the
// buttons stay as the last read outside the measurement found them. The
// first case's run ends with both held, so the second starts from a stream
// that last saw them held.
TEST_F(CuLinkStreamOnBench, ButtonsReadBeforeTheStartHoldUntilTheStreamTells)
{
    for (const bool bHeld : {true, false})
    {
        SCOPED_TRACE(bHeld ? "held at the start" : "released before the start");
        const std::string Move = bHeld ? " down" : " up";
        Sim().Request("button 1" + Move);
        Sim().Request("button 2" + Move);
        bool Pressed[2] = {}, Latched[2] = {};
        ASSERT_TRUE(Link().GetHF_ButtonsState(Pressed, nullptr));
        Frames();
        // The stream runs at once; the link takes it only after the answer,
        // which comes well inside the start's transaction time even when a
        // loaded machine holds the simulator up.
        Sim().Request("next 12 delay 300");
        TRecorder Recorder;
        TMeasureRun Run(Recording(AM_TIME, 10, false), Recorder);
        std::vector<unsigned> Sent;
        ASSERT_TRUE(Eventually(
            [&]
            {
                const std::vector<unsigned> More = Codes();
                Sent.insert(Sent.end(), More.begin(), More.end());
                return std::count(Sent.begin(), Sent.end(), 12u) == 1;
            }));
        ASSERT_TRUE(Link().GetHF_ButtonsState(Pressed, Latched));
        EXPECT_EQ(bHeld, Pressed[0]);
        EXPECT_EQ(bHeld, Pressed[1]);
        EXPECT_FALSE(Latched[0] || Latched[1]) << "the read before the start took the presses";
        ASSERT_TRUE(Started(Run, Recorder, 1));
        Run.Finish();
        EXPECT_TRUE(Stopped(Run));
    }
}

// A button read that found no measurement running is held up before it
// asks the CU while a measurement starts: it asks nothing after the start
// command (no command goes to a measuring CU), and answers from the stream.
TEST_F(CuLinkStreamOnBench, AButtonReadNeverFollowsTheStartCommand)
{
    bool Pressed[2] = {true, true}, Latched[2] = {true, true};
    const std::vector<unsigned> Sent =
        CodesAroundAStart([&] { EXPECT_TRUE(Link().GetHF_ButtonsState(Pressed, Latched)); });
    EXPECT_FALSE(Pressed[0] || Pressed[1] || Latched[0] || Latched[1]);
    ExpectOnlyTheStopAfterTheStart(Sent);
}

// The operations that need an idle CU, held the same way, refuse once the
// measurement has started, and ask the CU nothing after its start command.
TEST_F(CuLinkStreamOnBench, AnIdleOnlyCommandNeverFollowsTheStartCommand)
{
    double dVolts = 0;
    long lPosition = 0;
    const struct
    {
        const char* pszName;
        std::function<bool()> Call;
    } Cases[] = {
        {"battery", [&] { return Link().GetBatteryState(dVolts); }},
        {"wheel position", [&] { return Link().GetWheelPosition(lPosition); }},
        {"wheel calibration", [] { return Link().InitWheelCalibration(); }},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszName);
        bool bDone = true;
        const std::vector<unsigned> Sent = CodesAroundAStart([&] { bDone = Case.Call(); });
        EXPECT_FALSE(bDone);
        ExpectOnlyTheStopAfterTheStart(Sent);
    }
}

TEST_F(CuLinkStreamOnBench, SingleTrace)
{
    Sim().Request("radar noise 0");
    Sim().Request("radar ground 0");
    Sim().Request("radar air 60000 0.5");
    // Sample i lies at the CU time 55535 + 16 i: the air wave starts
    // between samples 279 and 280.
    const T_CU_Link::TTraceSettings Settings = TraceSettings(10000, 512, 16);
    std::vector<short> Samples(514, 7);
    ASSERT_TRUE(Link().GetTrace(Settings, Samples.data()));
    EXPECT_EQ((TFrames{"40/0 0 0 0 0 0", "2/0 2 0 0 0 0", "1/0 512 0 0 0 0", "4/0 16 0 0 0 0",
                       "3/0 10000 10000 0 0 0", "14/0 1 0 0 0 0"}),
              Frames());
    EXPECT_EQ(std::vector<short>(280, 0),
              std::vector<short>(Samples.begin(), Samples.begin() + 280));
    EXPECT_GT(Samples[280], 14000);
    EXPECT_EQ(7, Samples[512]) << "no more than asked for";

    // An answer that comes after the transport's usual time-out.
    Sim().Request("next 14 delay 2000");
    const auto Start = steady_clock::now();
    EXPECT_TRUE(Link().GetTrace(Settings, Samples.data()));
    EXPECT_GE(MsSince(Start), 2000);

    Sim().Request("next 14 error 3");
    EXPECT_FALSE(Link().GetTrace(Settings, Samples.data()));
    EXPECT_EQ("Verification failed: \"!(Settings.m_szNSamples & 1)\".",
              ErrorOf([&] { Link().GetTrace(TraceSettings(10000, 5, 16), Samples.data()); }));
    Frames();
    SetMeasuring(true);
    EXPECT_FALSE(Link().GetTrace(Settings, Samples.data()));
    EXPECT_TRUE(Frames().empty());
}

// What the CU sends ahead of its answer is all there is: elements that are
// no trace leave the array alone, and without any trace it stays as it was.
TEST_F(CuLinkStreamOnBench, SingleTraceTakesOnlyTraces)
{
    struct TCase
    {
        const char* pszName;
        const char* pszData;
        std::vector<short> Samples;
    };
    const TCase Cases[] = {
        {"nothing", nullptr, {7, 7, 7, 7}},
        {"no trace",
         "000466000000"
         "00044d000192",
         {7, 7, 7, 7}},
        {"a trace with a flag", "000a66010000000100020003", {7, 7, 7, 7}},
        {"two samples", "000a66000000000100020003", {2, 3, 7, 7}},
        {"traces overwrite",
         "000c660000000001000200030004"
         "0008660000000002fffe",
         {-2, 3, 4, 7}},
    };
    for (const TCase& Case : Cases)
    {
        Sim().Request("next 14 hold");
        std::vector<short> Samples(4, 7);
        bool bResult = false;
        std::thread Fetching(
            [&] { bResult = Link().GetTrace(TraceSettings(60000, 4, 16), Samples.data()); });
        const unsigned short wCounter = AwaitCommand(14);
        if (Case.pszData)
            Sim().Request(std::string("send data ") + Case.pszData);
        Sim().Request("send answer " + std::to_string(wCounter));
        Fetching.join();
        EXPECT_TRUE(bResult) << Case.pszName;
        EXPECT_EQ(Case.Samples, Samples) << Case.pszName;
        Sim().Request("release 14");
        Frames();
    }
}

// The command lock spans parameters, request and decoding: previews of
// different sizes on two threads never get each other's trace.
TEST_F(CuLinkStreamOnBench, ConcurrentTracesKeepTheirSettings)
{
    const T_CU_Link::TTraceSettings Settings[2] = {TraceSettings(60000, 256, 8),
                                                   TraceSettings(58000, 512, 4)};
    std::vector<short> Expected[2];
    for (int i = 0; i < 2; ++i)
    {
        Expected[i].resize(Settings[i].m_szNSamples + 1, 7);
        ASSERT_TRUE(Link().GetTrace(Settings[i], Expected[i].data()));
    }
    std::atomic<int> iWrong(0);
    std::vector<std::thread> Threads;
    for (int i = 0; i < 2; ++i)
        Threads.emplace_back(
            [&, i]
            {
                for (int iRound = 0; iRound < 8; ++iRound)
                {
                    std::vector<short> Samples(Settings[i].m_szNSamples + 1, 7);
                    if (!Link().GetTrace(Settings[i], Samples.data()) || Samples != Expected[i])
                        ++iWrong;
                }
            });
    for (std::thread& Thread : Threads)
        Thread.join();
    EXPECT_EQ(0, iWrong.load());
}

// The simulated air wave starts at its full strength at the CU time T: MAX
// finds it within the fine step, Threshold within the coarse one. Below
// 4000 the fine window stops at the CU's time 0 while MAX still counts from
// where that window would have started.
TEST_F(CuLinkStreamOnBench, FindSignalFindsTheAirWave)
{
    struct TCase
    {
        int iTime;
        TSignalSearchMode Mode;
        int iExpected;
        int iWithin;
    };
    std::vector<TCase> Cases;
    // 61234 lies in the last coarse window.
    for (const int iTime : {4000, 9999, 30001, 61234})
    {
        Cases.push_back({iTime, SSM_MAX, 65535 - iTime, 2});
        Cases.push_back({iTime, SSM_THRESHOLD, 65535 - iTime, 4});
    }
    for (const int iTime : {3000, 1000})
    {
        Cases.push_back({iTime, SSM_MAX, std::min(65535, 69535 - 2 * iTime), 2});
        Cases.push_back({iTime, SSM_THRESHOLD, 65535 - iTime, 4});
    }
    Sim().Request("radar noise 0.01");
    Sim().Request("radar ground 0");
    for (const TCase& Case : Cases)
    {
        Sim().Request("radar air " + std::to_string(Case.iTime) + " 0.5");
        int iPosition = -1;
        ASSERT_TRUE(Link().FindSignal(5, Case.Mode, iPosition)) << Case.iTime;
        EXPECT_NEAR(Case.iExpected, iPosition, Case.iWithin) << Case.iTime << " " << Case.Mode;
    }
    const TFrames Fine = Frames();
    EXPECT_EQ("3/0 65535 65535 0 0 0", Fine[Fine.size() - 2])
        << "the last search's fine window, stopped at the CU's time 0";
}

// Coarse windows from the CU's time 0 on, 2048 samples 4 units apart; a
// search without a signal or a trace fails.
TEST_F(CuLinkStreamOnBench, FindSignalFailures)
{
    Sim().Request("radar air 0 0");
    Sim().Request("radar ground 0");
    Sim().Request("radar noise 0.05");
    int iPosition = -1;
    EXPECT_FALSE(Link().FindSignal(5, SSM_THRESHOLD, iPosition));
    EXPECT_EQ(-1, iPosition);
    TFrames Expected;
    for (int k = 0; k < 8; ++k)
    {
        const std::string Window = std::to_string(65535 - 8192 * k);
        Expected.insert(Expected.end(),
                        {"40/0 0 0 0 0 0", "2/0 1 0 0 0 0", "1/0 2048 0 0 0 0", "4/0 4 0 0 0 0",
                         "3/0 " + Window + " " + Window + " 0 0 0", "14/0 1 0 0 0 0"});
    }
    EXPECT_EQ(Expected, Frames());

    Sim().Request("next 14 error 3");
    EXPECT_FALSE(Link().FindSignal(5, SSM_MAX, iPosition));
    EXPECT_EQ(6u, Frames().size()) << "stops at the failed trace";
    {
        TCriticalSectionLocker Locker(Link().m_StateLock);
        Link().m_dSysCal = 9e-9;
    }
    EXPECT_FALSE(Link().FindSignal(5, SSM_MAX, iPosition));
    EXPECT_TRUE(Frames().empty()) << "no calibration, no search";
    {
        TCriticalSectionLocker Locker(Link().m_StateLock);
        Link().m_dSysCal = -1;
    }
    SetMeasuring(true);
    EXPECT_FALSE(Link().FindSignal(5, SSM_MAX, iPosition));
    EXPECT_TRUE(Frames().empty());
    EXPECT_EQ(-1, iPosition);
}

} // namespace
