/*
 * Wraps pthread mutexes and condition variables, and turns a failed initialisation into a failed
 * verification. A condition variable owns a plain section, which the caller locks before a wait;
 * the wait gives it up while blocked and holds it again on return. One further plain section
 * serialises the interlocked operations of the whole process.
 */
#include "YRB_YTL/critical_section.h"

#include "YRB_YTL/exceptions.h"

#include <sys/time.h>
#include <time.h>

#include <climits>

namespace
{

// Places named in messages: part of the message text, not lines of this file.
const char* const SOURCE_NAME = "critical_section";
const int ATTRIBUTES_INIT_LINE = 62;
const int ATTRIBUTES_TYPE_LINE = 65;
const int RECURSIVE_INIT_LINE = 68;
const int PLAIN_INIT_LINE = 77;
const int DEADLINE_LINE = 159;
const int CONDITION_INIT_LINE = 114;

void InitRecursiveMutex(pthread_mutex_t& Mutex)
{
    pthread_mutexattr_t Attributes;
    int r = pthread_mutexattr_init(&Attributes);
    YRB_VERIFY(!r, SOURCE_NAME, ATTRIBUTES_INIT_LINE);
    r = pthread_mutexattr_settype(&Attributes, PTHREAD_MUTEX_RECURSIVE);
    YRB_VERIFY(!r, SOURCE_NAME, ATTRIBUTES_TYPE_LINE);
    r = pthread_mutex_init(&Mutex, &Attributes);
    YRB_VERIFY(!r, SOURCE_NAME, RECURSIVE_INIT_LINE);
    pthread_mutexattr_destroy(&Attributes);
}

void InitPlainMutex(pthread_mutex_t& Mutex)
{
    // Null attributes give the default type, which a thread must not lock again while it holds it.
    const int r = pthread_mutex_init(&Mutex, nullptr);
    YRB_VERIFY(!r, SOURCE_NAME, PLAIN_INIT_LINE);
}

// Absolute real-time deadline uiMS milliseconds from now.
timespec MakeDeadline(unsigned int uiMS)
{
    timespec tv;
    clock_gettime(CLOCK_REALTIME, &tv);
    // At 0.7 s past second 10, 2500 ms gives 12 s and 1200000000 ns, which the carry below turns
    // into 13 s and 200000000 ns.
    tv.tv_sec += uiMS / 1000;
    tv.tv_nsec += static_cast<long>(uiMS % 1000) * 1000000L;
    // Both parts are below one second, so a single carry is enough.
    if (tv.tv_nsec >= 1000000000L)
    {
        tv.tv_sec += 1;
        tv.tv_nsec -= 1000000000L;
    }
    YRB_VERIFY(tv.tv_nsec < 1000000000, SOURCE_NAME, DEADLINE_LINE);
    return tv;
}

} // namespace

TCriticalSection g_InterlockedCS(false);

TCriticalSection::TCriticalSection(bool bRecursive)
{
    if (bRecursive)
        InitRecursiveMutex(m_Mutex);
    else
        InitPlainMutex(m_Mutex);
}

TCriticalSection::~TCriticalSection()
{
    pthread_mutex_destroy(&m_Mutex);
}

TConditionVariable::TConditionVariable() : m_Section(false)
{
    const int r = pthread_cond_init(&m_Condition, nullptr);
    YRB_VERIFY(!r, SOURCE_NAME, CONDITION_INIT_LINE);
}

TConditionVariable::~TConditionVariable()
{
    pthread_cond_destroy(&m_Condition);
}

bool TConditionVariable::Wait(unsigned int uiMS)
{
    if (uiMS == UINT_MAX)
    {
        // The wake-up may be spurious, so true does not prove that the awaited state has come.
        pthread_cond_wait(&m_Condition, &m_Section.m_Mutex);
        return true;
    }
    const timespec tv = MakeDeadline(uiMS);
    return pthread_cond_timedwait(&m_Condition, &m_Section.m_Mutex, &tv) == 0;
}
