#include "YRB_YTL/critical_section.h"

#include "YRB_YTL/exceptions.h"

#include <sys/time.h>
#include <time.h>

#include <climits>

namespace
{

const char* const SOURCE_NAME = "critical_section";

void InitRecursiveMutex(pthread_mutex_t& Mutex)
{
    pthread_mutexattr_t Attributes;
    int r = pthread_mutexattr_init(&Attributes);
    YRB_VERIFY(!r, SOURCE_NAME, 62);
    r = pthread_mutexattr_settype(&Attributes, PTHREAD_MUTEX_RECURSIVE);
    YRB_VERIFY(!r, SOURCE_NAME, 65);
    r = pthread_mutex_init(&Mutex, &Attributes);
    YRB_VERIFY(!r, SOURCE_NAME, 68);
    pthread_mutexattr_destroy(&Attributes);
}

void InitPlainMutex(pthread_mutex_t& Mutex)
{
    const int r = pthread_mutex_init(&Mutex, nullptr);
    YRB_VERIFY(!r, SOURCE_NAME, 77);
}

// Absolute real-time deadline uiMS milliseconds from now.
timespec MakeDeadline(unsigned int uiMS)
{
    timespec tv;
    clock_gettime(CLOCK_REALTIME, &tv);
    tv.tv_sec += uiMS / 1000;
    tv.tv_nsec += static_cast<long>(uiMS % 1000) * 1000000L;
    if (tv.tv_nsec >= 1000000000L)
    {
        tv.tv_sec += 1;
        tv.tv_nsec -= 1000000000L;
    }
    YRB_VERIFY(tv.tv_nsec < 1000000000, SOURCE_NAME, 159);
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
    YRB_VERIFY(!r, SOURCE_NAME, 114);
}

TConditionVariable::~TConditionVariable()
{
    pthread_cond_destroy(&m_Condition);
}

bool TConditionVariable::Wait(unsigned int uiMS)
{
    if (uiMS == UINT_MAX)
    {
        pthread_cond_wait(&m_Condition, &m_Section.m_Mutex);
        return true;
    }
    const timespec tv = MakeDeadline(uiMS);
    return pthread_cond_timedwait(&m_Condition, &m_Section.m_Mutex, &tv) == 0;
}
