#ifndef YRB_YTL_TIMER_H
#define YRB_YTL_TIMER_H

#include "YRB_YTL/basic_types.h"
#include "YRB_YTL/suspendable.h"

// A stopwatch on the module clock (g_TimeGlobals.GetMSEC) that runs at a
// speed coefficient. Every time argument is in milliseconds of that clock;
// the default, all ones, stands for its current value.
//
// Each running stretch (since Allocate, Reset, SetSpeedCoef or a resumption)
// is scaled in single precision, so within one stretch the elapsed time is
// exact only up to 2^24 ms (about 4.66 hours).
class TTimer : public TSuspendable
{
public:
    static constexpr QWORD NOW = static_cast<QWORD>(-1);

    explicit TTimer(bool bAllocate = false, QWORD qwTime = NOW);

    void Allocate(QWORD qwTime = NOW);
    void Release() { m_bAllocated = false; }
    bool IsAllocated() const { return m_bAllocated; }

    void Reset(QWORD qwTime = NOW);
    QWORD GetElapsedTime(QWORD qwTime = NOW) const;
    // The time already elapsed stays counted at the old speed.
    void SetSpeedCoef(float fCoef, QWORD qwTime = NOW);
    float GetSpeedCoef() const { return m_fSpeedCoef; }

    bool OnSuspend() override;
    bool OnResume() override;

private:
    bool m_bAllocated = false;
    QWORD m_qwStart = 0;
    // Elapsed time counted before the running stretch.
    QWORD m_qwStored = 0;
    float m_fSpeedCoef = 1.0f;
};

#endif
