#include "YRB_YTL/time_globals.h"

#include "YRB_YTL/common_consts.h"
#include "YRB_YTL/event.h"
#include "YRB_YTL/exceptions.h"

namespace
{

// Places named in messages: part of the message text, not lines of this file.
const char* const SOURCE_NAME = "time_globals";
const int FREQUENCY_LINE = 48;

} // namespace

TModuleClock g_ModuleClock = {GetRealTimeMS, SleepRealTime};

TTimeGlobals g_TimeGlobals;

QWORD TTimeGlobals::GetSystemTimerValue(QWORD qwFrequency)
{
    YRB_VERIFY(qwFrequency == 1000, SOURCE_NAME, FREQUENCY_LINE);
    return g_ModuleClock.m_pReadMS();
}

QWORD TTimeGlobals::GetMSEC() const
{
    if (GetSuspendCount())
        return m_qwStoredValue;
    return m_qwStoredValue + (GetSystemTimerValue(m_qwFrequency) - m_qwStartValue);
}

void TTimeGlobals::OnInitialize()
{
    if (!g_CommonConsts.m_bStartTimeCounter)
        return;
    m_qwFrequency = 1000;
    m_qwStartValue = GetSystemTimerValue(m_qwFrequency);
    m_qwStoredValue = 0;
}

bool TTimeGlobals::OnSuspend()
{
    if (!TGlobals::OnSuspend() || !IsClockStarted())
        return false;
    m_qwStoredValue = GetMSEC();
    return true;
}

// The clock keeps its frequency after the module stops, so the reference
// count tells whether the module runs.
bool TTimeGlobals::OnResume()
{
    if (!TGlobals::OnResume() || !IsClockStarted())
        return false;
    m_qwStartValue = GetSystemTimerValue(m_qwFrequency);
    return true;
}
