#ifndef YRB_YTL_CRITICAL_SECTION_H
#define YRB_YTL_CRITICAL_SECTION_H

#include <pthread.h>

class TCriticalSection
{
public:
    explicit TCriticalSection(bool bRecursive);
    ~TCriticalSection();

    TCriticalSection(const TCriticalSection&) = delete;
    TCriticalSection& operator=(const TCriticalSection&) = delete;

    void Lock() { pthread_mutex_lock(&m_Mutex); }
    void Unlock() { pthread_mutex_unlock(&m_Mutex); }
    // Takes the section only when no other thread holds it (a recursive one
    // held by this thread is taken once more); true when taken.
    bool TryLock() { return pthread_mutex_trylock(&m_Mutex) == 0; }

private:
    friend class TConditionVariable;
    pthread_mutex_t m_Mutex;
};

// Holds a section for one scope, so it is released on every way out of it;
// Unlock releases it before the scope ends, and the end then leaves it alone.
class TCriticalSectionLocker
{
public:
    explicit TCriticalSectionLocker(TCriticalSection& Section) : m_Section(Section)
    {
        m_Section.Lock();
    }
    ~TCriticalSectionLocker() { Unlock(); }

    TCriticalSectionLocker(const TCriticalSectionLocker&) = delete;
    TCriticalSectionLocker& operator=(const TCriticalSectionLocker&) = delete;

    void Unlock()
    {
        if (!m_bHeld)
            return;
        m_bHeld = false;
        m_Section.Unlock();
    }

private:
    TCriticalSection& m_Section;
    bool m_bHeld = true;
};

// Tries a section for one scope; holds it to the end of the scope when the
// try succeeded.
class TCriticalSectionTryLocker
{
public:
    explicit TCriticalSectionTryLocker(TCriticalSection& Section)
        : m_Section(Section), m_bHeld(Section.TryLock())
    {
    }
    ~TCriticalSectionTryLocker()
    {
        if (m_bHeld)
            m_Section.Unlock();
    }

    TCriticalSectionTryLocker(const TCriticalSectionTryLocker&) = delete;
    TCriticalSectionTryLocker& operator=(const TCriticalSectionTryLocker&) = delete;

    bool IsHeld() const { return m_bHeld; }

private:
    TCriticalSection& m_Section;
    bool m_bHeld;
};

class TConditionVariable
{
public:
    TConditionVariable();
    ~TConditionVariable();

    TConditionVariable(const TConditionVariable&) = delete;
    TConditionVariable& operator=(const TConditionVariable&) = delete;

    void Lock() { m_Section.Lock(); }
    void Unlock() { m_Section.Unlock(); }
    // The section the waits release, for a TCriticalSectionLocker.
    TCriticalSection& GetSection() { return m_Section; }

    // Called with the object's own section held. All ones waits without a
    // limit; otherwise answers false when the time ran out.
    bool Wait(unsigned int uiMS);
    void Signal() { pthread_cond_signal(&m_Condition); }
    void Broadcast() { pthread_cond_broadcast(&m_Condition); }

private:
    TCriticalSection m_Section;
    pthread_cond_t m_Condition;
};

// The one lock of every interlocked operation of the process.
extern TCriticalSection g_InterlockedCS;

inline long InterlockedExchange(long volatile* pTarget, long lValue)
{
    TCriticalSectionLocker Locker(g_InterlockedCS);
    const long lOld = *pTarget;
    *pTarget = lValue;
    return lOld;
}

inline long InterlockedIncrement(long volatile* pTarget)
{
    TCriticalSectionLocker Locker(g_InterlockedCS);
    return *pTarget = *pTarget + 1;
}

inline long InterlockedDecrement(long volatile* pTarget)
{
    TCriticalSectionLocker Locker(g_InterlockedCS);
    return *pTarget = *pTarget - 1;
}

#endif
