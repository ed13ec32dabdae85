/*
 * Stores a suspend count unless the hook for crossing zero refuses, which leaves the old count.
 */
#include "YRB_YTL/suspendable.h"

bool TSuspendable::SetSuspendCount(size_t szCount)
{
    if (m_szSuspendCount)
    {
        // Going from 2 to 1 skips OnResume; 1 to 0 calls it.
        if (!szCount && !OnResume())
            return false;
        m_szSuspendCount = szCount;
        return true;
    }
    if (!szCount)
        return true;
    if (!OnSuspend())
        return false;
    m_szSuspendCount = szCount;
    return true;
}
