#ifndef YRB_YTL_SUSPENDABLE_H
#define YRB_YTL_SUSPENDABLE_H

#include <cstddef>

// A suspend counter whose hooks run only on the steps between 0 and
// suspended; the hooks see the count before it changes.
class TSuspendable
{
public:
    bool SetSuspendCount(size_t szCount);
    bool Suspend() { return SetSuspendCount(m_szSuspendCount + 1); }
    bool Resume() { return m_szSuspendCount ? SetSuspendCount(m_szSuspendCount - 1) : false; }
    void ResetSuspendCount(size_t szCount) { m_szSuspendCount = szCount; }
    size_t GetSuspendCount() const { return m_szSuspendCount; }

    virtual bool OnSuspend() { return true; }
    virtual bool OnResume() { return true; }

protected:
    // Never deleted through this base: modules and stopwatches are owned as
    // what they are.
    ~TSuspendable() = default;

private:
    size_t m_szSuspendCount = 0;
};

// Suspends an object for one scope; a refused suspension is not resumed.
class TSuspender
{
public:
    explicit TSuspender(TSuspendable& Suspendable)
        : m_pSuspendable(Suspendable.Suspend() ? &Suspendable : nullptr)
    {
    }
    ~TSuspender()
    {
        if (m_pSuspendable)
            m_pSuspendable->Resume();
    }

    TSuspender(const TSuspender&) = delete;
    TSuspender& operator=(const TSuspender&) = delete;

private:
    TSuspendable* m_pSuspendable;
};

#endif
