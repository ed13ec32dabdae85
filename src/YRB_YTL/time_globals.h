#ifndef YRB_YTL_TIME_GLOBALS_H
#define YRB_YTL_TIME_GLOBALS_H

#include "YRB_YTL/basic_types.h"
#include "YRB_YTL/globals.h"

// The clock under GetMSEC and Sleep: the real-time clock and a real sleep,
// unless a test puts a clock of its own in (tests/support/test_clock.h), so
// that periodic checks and quiet times are tested without waiting; the
// program never does. Timed waits on events measure with g_WaitClock instead,
// and code that must wait in real time, such as the control-unit link, is
// never run under another clock.
struct TModuleClock
{
    QWORD (*m_pReadMS)();
    // Blocks for the milliseconds, at least 1.
    void (*m_pSleep)(unsigned long ulMS);
};
extern TModuleClock g_ModuleClock;

// The millisecond clock of the whole program: every timer, time-out and
// measurement interval reads GetMSEC. It counts from the module's start and
// stands still while the module is suspended, so time spent suspended is not
// counted. It follows the real-time clock: setting the system date moves it
// by the same amount.
class TTimeGlobals : public TGlobals
{
public:
    TTimeGlobals() : TGlobals("Time globals") {}

    // Milliseconds of the real-time clock (of g_ModuleClock); the frequency
    // must be 1000 (fatal otherwise).
    static QWORD GetSystemTimerValue(QWORD qwFrequency);

    // Fatal before the clock was started.
    QWORD GetMSEC() const;
    // 1000 once the clock was started, 0 before.
    QWORD GetFrequency() const { return m_qwFrequency; }

    void OnInitialize() override;
    void OnUninitialize() override {}
    bool OnSuspend() override;
    bool OnResume() override;

private:
    bool IsClockStarted() const { return m_qwFrequency == 1000; }

    QWORD m_qwFrequency = 0;
    QWORD m_qwStartValue = 0;
    // The count reached before the running stretch.
    QWORD m_qwStoredValue = 0;
};

extern TTimeGlobals g_TimeGlobals;

#endif
