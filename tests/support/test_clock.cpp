#include "support/test_clock.h"

#include <atomic>

namespace
{

std::atomic<QWORD> g_qwNow{0};

QWORD ReadTestClock()
{
    return ++g_qwNow;
}

void SleepOnTestClock(unsigned long ulMS)
{
    g_qwNow += ulMS;
}

// The module counts on from the value it reached: suspending stores that
// value, resuming restarts the stretch on the new clock.
void SwitchModuleClock(const TModuleClock& Clock)
{
    const bool bSuspended = g_TimeGlobals.Suspend();
    g_ModuleClock = Clock;
    if (bSuspended)
        g_TimeGlobals.Resume();
}

} // namespace

TTestClock::TTestClock() : m_Saved(g_ModuleClock)
{
    g_qwNow = m_Saved.m_pReadMS();
    SwitchModuleClock(TModuleClock{ReadTestClock, SleepOnTestClock});
}

TTestClock::~TTestClock()
{
    SwitchModuleClock(m_Saved);
}

void TTestClock::Advance(QWORD qwMS)
{
    g_qwNow += qwMS;
}
