#ifndef YRB_YTL_TIMER_H
#define YRB_YTL_TIMER_H

#include "YRB_YTL/suspendable.h"

#include <cstdint>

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
    static constexpr uint64_t NOW = static_cast<uint64_t>(-1);

    explicit TTimer(bool bAllocate = false, uint64_t qwTime = NOW);

    void Allocate(uint64_t qwTime = NOW);
    void Release() { m_bAllocated = false; }
    bool IsAllocated() const { return m_bAllocated; }

    void Reset(uint64_t qwTime = NOW);
    uint64_t GetElapsedTime(uint64_t qwTime = NOW) const;
    // The time already elapsed stays counted at the old speed.
    void SetSpeedCoef(float fCoef, uint64_t qwTime = NOW);
    float GetSpeedCoef() const { return m_fSpeedCoef; }

    bool OnSuspend() override;
    bool OnResume() override;

private:
    bool m_bAllocated = false;
    uint64_t m_qwStart = 0;
    // Elapsed time counted before the running stretch.
    uint64_t m_qwStored = 0;
    float m_fSpeedCoef = 1.0f;
};

#endif
