#include "YRB_YTL/event.h"

#include "YRB_YTL/debug.h"
#include "YRB_YTL/exceptions.h"
#include "YRB_YTL/termination.h"
#include "YRB_YTL/time_globals.h"

#include <sys/select.h>
#include <time.h>

#include <cerrno>

// Before every ordinary static, so that no other file's static constructor
// can find it unbuilt. 101 and 102 are the per-thread storage and the empty
// string.
TConditionVariable g_SyncCV __attribute__((init_priority(103)));

TWaitClock g_WaitClock = GetRealTimeMS;

namespace
{

// Places named in messages: part of the message text, not lines of this file.
const char* const SOURCE_NAME = "win_inc";
const int REVERT_MANUAL_LINE = 369;
const int REVERT_AUTO_LINE = 373;
const int JOIN_LINE = 482;
const int SET_EVENT_LINE = 556;
const int RESET_EVENT_LINE = 568;
const int WAIT_HANDLE_LINE = 45;
const int WAIT_THREAD_LINE = 67;
const int WAIT_COUNT_LINE = 88;
const char* const TERMINATION_SOURCE = "event";
const int TERMINATION_LINE = 113;

// No object could be taken yet. Never an index: there are fewer objects than
// all ones.
const DWORD NOTHING_TAKEN = 0xFFFFFFFFu;

// Holds the g_SyncCV mutex for one scope.
class TSyncLocker
{
public:
    TSyncLocker() { g_SyncCV.Lock(); }
    ~TSyncLocker() { g_SyncCV.Unlock(); }

    TSyncLocker(const TSyncLocker&) = delete;
    TSyncLocker& operator=(const TSyncLocker&) = delete;
};

TSyncObject* Object(void* hObject)
{
    return static_cast<TSyncObject*>(hObject);
}

TThreadSyncObject* ThreadObject(void* hObject)
{
    return dynamic_cast<TThreadSyncObject*>(Object(hObject));
}

// Runs Take under the g_SyncCV mutex until it answers something other than
// NOTHING_TAKEN, waiting on the condition between the tries. A timed wait
// ends with WAIT_TIMEOUT when the clock says the time is up (a clock set back
// counts: the unsigned difference then wraps far beyond any time-out), or
// when the condition wait itself timed out; in that last case nothing is
// taken again, so a signal that arrives in that moment stays for the next
// wait.
template <class TTake> DWORD WaitUntilTaken(DWORD dwMS, TTake Take)
{
    const uint64_t qwStart = g_WaitClock();
    TSyncLocker Locker;
    for (;;)
    {
        const DWORD dwTaken = Take();
        if (dwTaken != NOTHING_TAKEN)
            return dwTaken;
        if (dwMS == INFINITE)
        {
            g_SyncCV.Wait(INFINITE);
            continue;
        }
        const uint64_t qwElapsed = g_WaitClock() - qwStart;
        if (qwElapsed >= dwMS)
            return WAIT_TIMEOUT;
        if (!g_SyncCV.Wait(dwMS - static_cast<DWORD>(qwElapsed)))
            return WAIT_TIMEOUT;
    }
}

// All objects or none: what was taken before the first refusal is given back,
// from the last back to the first.
DWORD TakeAll(DWORD dwN, void* const* pHandles)
{
    for (DWORD i = 0; i < dwN; ++i)
    {
        if (!Object(pHandles[i])->Acquire())
        {
            while (i-- > 0)
                Object(pHandles[i])->Revert();
            return NOTHING_TAKEN;
        }
    }
    return WAIT_OBJECT_0;
}

DWORD TakeAny(DWORD dwN, void* const* pHandles)
{
    for (DWORD i = 0; i < dwN; ++i)
    {
        if (Object(pHandles[i])->Acquire())
            return i;
    }
    return NOTHING_TAKEN;
}

void JoinThreads(DWORD dwN, void* const* pHandles)
{
    for (DWORD i = 0; i < dwN; ++i)
    {
        if (TThreadSyncObject* pThread = ThreadObject(pHandles[i]))
            pThread->Join();
    }
}

} // namespace

uint64_t GetRealTimeMS()
{
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

bool TEventSyncObject::Acquire()
{
    if (!m_bSignaled)
        return false;
    if (!m_bManualReset)
        m_bSignaled = false;
    return true;
}

void TEventSyncObject::Revert()
{
    if (m_bManualReset)
    {
        YRB_VERIFY(m_bSignaled, SOURCE_NAME, REVERT_MANUAL_LINE);
        return;
    }
    YRB_VERIFY(!m_bSignaled, SOURCE_NAME, REVERT_AUTO_LINE);
    m_bSignaled = true;
}

TThreadSyncObject::~TThreadSyncObject()
{
    if (m_Thread)
        pthread_detach(m_Thread);
}

void TThreadSyncObject::Join()
{
    YRB_VERIFY(m_Thread, SOURCE_NAME, JOIN_LINE);
    pthread_join(m_Thread, nullptr);
    m_Thread = 0;
}

BOOL SetEvent(void* hEvent)
{
    if (!hEvent)
        return 0;
    YRB_VERIFY(dynamic_cast<TEventSyncObject*>((TSyncObject*)hEvent), SOURCE_NAME, SET_EVENT_LINE);
    TSyncLocker Locker;
    static_cast<TEventSyncObject*>(hEvent)->m_bSignaled = true;
    g_SyncCV.Broadcast();
    return 1;
}

BOOL ResetEvent(void* hEvent)
{
    if (!hEvent)
        return 0;
    YRB_VERIFY(dynamic_cast<TEventSyncObject*>((TSyncObject*)hEvent), SOURCE_NAME,
               RESET_EVENT_LINE);
    TSyncLocker Locker;
    static_cast<TEventSyncObject*>(hEvent)->m_bSignaled = false;
    return 1;
}

DWORD WaitForSingleObject(void* hObject, DWORD dwMS)
{
    YRB_VERIFY(hObject, SOURCE_NAME, WAIT_HANDLE_LINE);
    if (dwMS == INFINITE)
    {
        if (TThreadSyncObject* pThread = ThreadObject(hObject))
        {
            pThread->Join();
            return WAIT_OBJECT_0;
        }
    }
    else
    {
        YRB_VERIFY(!dynamic_cast<TThreadSyncObject*>((TSyncObject*)hObject), SOURCE_NAME,
                   WAIT_THREAD_LINE);
    }
    TSyncObject* pObject = Object(hObject);
    return WaitUntilTaken(dwMS,
                          [pObject] { return pObject->Acquire() ? WAIT_OBJECT_0 : NOTHING_TAKEN; });
}

DWORD WaitForMultipleObjects(DWORD dwN, void* const* pHandles, BOOL bWaitAll, DWORD dwMS)
{
    YRB_VERIFY(dwN, SOURCE_NAME, WAIT_COUNT_LINE);
    if (!bWaitAll)
        return WaitUntilTaken(dwMS, [dwN, pHandles] { return TakeAny(dwN, pHandles); });
    if (dwMS == INFINITE)
        JoinThreads(dwN, pHandles);
    return WaitUntilTaken(dwMS, [dwN, pHandles] { return TakeAll(dwN, pHandles); });
}

void SleepRealTime(unsigned long ulMS)
{
    timeval tv;
    tv.tv_sec = static_cast<time_t>(ulMS / 1000);
    tv.tv_usec = static_cast<suseconds_t>(ulMS % 1000 * 1000);
    // A signal ends select early; Linux leaves the time still to sleep in tv.
    while (select(0, nullptr, nullptr, nullptr, &tv) < 0 && errno == EINTR)
    {
    }
}

void Sleep(unsigned long ulMS)
{
    if (ulMS == INFINITE)
    {
        for (;;)
            g_ModuleClock.m_pSleep(600000);
    }
    g_ModuleClock.m_pSleep(ulMS == 0 ? 1 : ulMS);
}

void* StartThread(void* (*pFunction)(void*), void* pArgument, bool, unsigned*, unsigned long*)
{
    pthread_t Thread;
    if (pthread_create(&Thread, nullptr, pFunction, pArgument) != 0)
        ThrowErrorText("Error starting new thread.");
    return new TThreadSyncObject(Thread);
}

void* StartGuardedThread(long volatile& lCounter, void* (*pFunction)(void*), void* pArgument,
                         bool bSuspended, unsigned* pThreadID, unsigned long* pStackSize)
{
    InterlockedIncrement(&lCounter);
    try
    {
        return StartThread(pFunction, pArgument, bSuspended, pThreadID, pStackSize);
    }
    catch (...)
    {
        // Whatever the failure, no thread will ever count itself off.
        InterlockedDecrement(&lCounter);
        throw;
    }
}

void WaitGuardedThreads(long volatile& lCounter, unsigned uiPeriodMS)
{
    for (;;)
    {
        {
            TCriticalSectionLocker Locker(g_InterlockedCS);
            if (lCounter == 0)
                return;
        }
        Sleep(uiPeriodMS);
    }
}

bool IsTerminated(void* hTermination, unsigned uiMS)
{
    if (hTermination)
        return WaitForSingleObject(hTermination, uiMS) == WAIT_OBJECT_0;
    if (uiMS != 0)
        Sleep(uiMS);
    return false;
}

void* TEvent::Allocate(bool bInitialState, bool bManualReset)
{
    Release();
    m_pObject = new TEventSyncObject(bManualReset, bInitialState);
    return m_pObject;
}

bool TEvent::Create(const char*, bool bInitialState, bool bManualReset)
{
    Allocate(bInitialState, bManualReset);
    return true;
}

void TEvent::Release()
{
    delete m_pObject;
    m_pObject = nullptr;
}

bool TEvent::WaitWithTermination(void* hTermination, unsigned uiMS)
{
    if (!hTermination)
        return WaitForSingleObject(m_pObject, uiMS) == WAIT_OBJECT_0;
    void* const Handles[2] = {m_pObject, hTermination};
    const DWORD dwResult = WaitForMultipleObjects(2, Handles, 0, uiMS);
    if (dwResult == 1)
        throw TTerminationException(TERMINATION_SOURCE, TERMINATION_LINE);
    return dwResult == WAIT_OBJECT_0;
}
