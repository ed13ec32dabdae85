/*
 * Computes elapsed time as a stored total plus the stretch since m_qwStart, scaled by the speed
 * coefficient. A speed change or suspension folds the stretch into the total. A resumption starts
 * a new stretch.
 */
#include "YRB_YTL/timer.h"

#include "YRB_YTL/time_globals.h"

namespace
{

QWORD ResolveTime(QWORD qwTime)
{
    return qwTime == TTimer::NOW ? g_TimeGlobals.GetMSEC() : qwTime;
}

} // namespace

TTimer::TTimer(bool bAllocate, QWORD qwTime)
{
    if (bAllocate)
        Allocate(qwTime);
}

void TTimer::Allocate(QWORD qwTime)
{
    Release();
    m_fSpeedCoef = 1.0f;
    ResetSuspendCount(0);
    m_bAllocated = true;
    try
    {
        Reset(qwTime);
    }
    catch (...)
    {
        Release();
        throw;
    }
}

void TTimer::Reset(QWORD qwTime)
{
    m_qwStart = ResolveTime(qwTime);
    m_qwStored = 0;
}

QWORD TTimer::GetElapsedTime(QWORD qwTime) const
{
    qwTime = ResolveTime(qwTime);
    // A suspended timer stands at its stored total, whatever time is passed.
    if (GetSuspendCount())
        return m_qwStored;
    const float fStretch = static_cast<float>(
        static_cast<double>(static_cast<int64_t>(qwTime - m_qwStart)) * m_fSpeedCoef);
    // Through a signed integer: a stretch that runs backwards (the clock was
    // set back) subtracts modulo 2^64 instead of being undefined.
    return m_qwStored + static_cast<QWORD>(static_cast<int64_t>(fStretch));
}

void TTimer::SetSpeedCoef(float fCoef, QWORD qwTime)
{
    // Resolved once, so the old stretch ends exactly where the new one starts: 1000 ms at speed 1,
    // then 500 ms at speed 2, give 2000.
    qwTime = ResolveTime(qwTime);
    m_qwStored = GetElapsedTime(qwTime);
    m_qwStart = qwTime;
    m_fSpeedCoef = fCoef;
}

bool TTimer::OnSuspend()
{
    if (!m_bAllocated || !TSuspendable::OnSuspend())
        return false;
    m_qwStored = GetElapsedTime(NOW);
    return true;
}

bool TTimer::OnResume()
{
    if (!m_bAllocated || !TSuspendable::OnResume())
        return false;
    // The total is kept, so time spent suspended is not counted.
    m_qwStart = ResolveTime(NOW);
    return true;
}
