#ifndef YRB_YTL_EVENT_H
#define YRB_YTL_EVENT_H

#include "YRB_YTL/critical_section.h"
#include "YRB_YTL/win_inc.h"

#include <pthread.h>

#include <cstdint>

// A waitable object behind an untyped handle (void*, null for none). Closing
// a handle deletes the object through its virtual destructor.
class TSyncObject
{
public:
    TSyncObject() = default;
    virtual ~TSyncObject() = default;

    TSyncObject(const TSyncObject&) = delete;
    TSyncObject& operator=(const TSyncObject&) = delete;

    // Both are called with the g_SyncCV mutex held. Acquire takes the
    // object's signal if it has one; Revert gives back what the last
    // successful Acquire took, when a wait for several objects could not
    // take them all.
    virtual bool Acquire() = 0;
    virtual void Revert() = 0;
};

class TEventSyncObject : public TSyncObject
{
public:
    TEventSyncObject(bool bManualReset, bool bSignaled)
        : m_bManualReset(bManualReset), m_bSignaled(bSignaled)
    {
    }

    // An auto-reset event gives its signal to exactly one waiter.
    bool Acquire() override;
    void Revert() override;

private:
    friend BOOL SetEvent(void* hEvent);
    friend BOOL ResetEvent(void* hEvent);

    bool m_bManualReset;
    bool m_bSignaled;
};

// Its end is waited for by joining it, so as a member of a wait it counts as
// signalled at once.
class TThreadSyncObject : public TSyncObject
{
public:
    explicit TThreadSyncObject(pthread_t Thread) : m_Thread(Thread) {}
    // A thread that was never joined is detached, so its resources go when it ends.
    ~TThreadSyncObject() override;

    bool Acquire() override { return true; }
    void Revert() override {}

    // Only once per thread.
    void Join();

private:
    pthread_t m_Thread; // 0 once joined
};

// The one mutex and condition variable behind every event and every wait:
// setting an event broadcasts on it and every waiter re-examines its objects.
extern TConditionVariable g_SyncCV;

// Timed waits measure their elapsed time in milliseconds with this clock,
// which is the real-time clock unless a test puts its own in.
typedef uint64_t (*TWaitClock)();
uint64_t GetRealTimeMS();
extern TWaitClock g_WaitClock;

// Both answer false for a null handle.
BOOL SetEvent(void* hEvent);
BOOL ResetEvent(void* hEvent);

// WAIT_OBJECT_0 or WAIT_TIMEOUT. A thread handle may only be waited for
// without limit.
DWORD WaitForSingleObject(void* hObject, DWORD dwMS);
// Waiting for all: WAIT_OBJECT_0 once every object was taken together (none is
// taken before all can be). Waiting for any: the index of the first object in
// list order that could be taken. WAIT_TIMEOUT when the time ran out.
DWORD WaitForMultipleObjects(DWORD dwN, void* const* pHandles, BOOL bWaitAll, DWORD dwMS);

// Sleep(0) still sleeps one millisecond; INFINITE never returns. The sleep
// itself is g_ModuleClock's (time_globals.h).
void Sleep(unsigned long ulMS);
// The real sleep: blocks in select for the milliseconds.
void SleepRealTime(unsigned long ulMS);

// Starts a joinable thread running pFunction(pArgument) and answers its
// handle, which the caller deletes. The thread procedure opens its own
// TOuterBlockGuard. The last three arguments are not used.
void* StartThread(void* (*pFunction)(void*), void* pArgument, bool bSuspended = false,
                  unsigned* pThreadID = nullptr, unsigned long* pStackSize = nullptr);
// The same, counting the thread in lCounter. The thread procedure itself must
// decrease the counter (InterlockedDecrement) when it ends, or
// WaitGuardedThreads never returns.
void* StartGuardedThread(long volatile& lCounter, void* (*pFunction)(void*), void* pArgument,
                         bool bSuspended = false, unsigned* pThreadID = nullptr,
                         unsigned long* pStackSize = nullptr);
// Returns once lCounter is 0, looking again every uiPeriodMS milliseconds.
void WaitGuardedThreads(long volatile& lCounter, unsigned uiPeriodMS);

// The pause of worker loops: whether the termination event was set within
// uiMS. Without a termination handle it only sleeps and answers false.
bool IsTerminated(void* hTermination, unsigned uiMS);

// Owner of one event handle, which it passes wherever a handle is asked for.
class TEvent
{
public:
    TEvent() = default;
    TEvent(bool bInitialState, bool bManualReset) { Allocate(bInitialState, bManualReset); }
    TEvent(const char* pName, bool bInitialState, bool bManualReset)
    {
        Create(pName, bInitialState, bManualReset);
    }
    ~TEvent() { Release(); }

    TEvent(const TEvent&) = delete;
    TEvent& operator=(const TEvent&) = delete;

    operator void*() const { return m_pObject; }

    // Replaces any event held by a new one.
    void* Allocate(bool bInitialState, bool bManualReset);
    // Events have no names on this system: the same as Allocate.
    bool Create(const char* pName, bool bInitialState, bool bManualReset);
    void Release();

    // True when the event was taken within uiMS, false on time-out. When the
    // termination event is set first, throws TTerminationException; when both
    // are set, the event wins.
    bool WaitWithTermination(void* hTermination, unsigned uiMS);

private:
    TSyncObject* m_pObject = nullptr;
};

#endif
