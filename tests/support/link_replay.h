#ifndef TESTS_SUPPORT_LINK_REPLAY_H
#define TESTS_SUPPORT_LINK_REPLAY_H

// A run of the CU link without a CU, for benchmarks and fuzzing: the frames
// go through the receiver (eth_FileFrame), the link hands on what the
// receiver committed as a run does, notes the stops the run would have
// sent, and counts what the run lost at its end.

#include "app/cu_link.h"
#include "app/ethernet.h"

class TLinkReplay
{
public:
    // The numbers and losses of a run with these settings, whose start
    // command carried the counter.
    static void Begin(T_CU_Link& Link, const T_CU_Link::TMeasSettings& Settings,
                      unsigned short wStartCounter)
    {
        Link.BeginNumbers(Settings);
        Link.m_Stops = T_CU_Link::TStops();
        Link.m_wStartCounter = wStartCounter;
    }

    // A stop the run sent with the counter, while it may send one.
    static void StopSent(T_CU_Link& Link, unsigned short wCounter)
    {
        if (Link.MayRepeatStop())
            Link.m_Stops.m_Counters[Link.m_Stops.m_uSent++] = wCounter;
    }

    // The batch of the committed span [uBegin, uEnd) that the reader takes
    // next, to the callback; false when the run would end.
    static bool HandOnBatch(T_CU_Link& Link, const T_CU_Link::TMeasSettings& Settings,
                            T_CU_Link::TMeasCallback pCallback, void* pUser, unsigned uBegin,
                            unsigned uEnd)
    {
        return Link.HandOnBatch(Settings, pCallback, pUser, uBegin, uEnd);
    }

    // Every batch of the committed data to the callback; false when the run
    // would end.
    static bool HandOn(T_CU_Link& Link, const T_CU_Link::TMeasSettings& Settings,
                       T_CU_Link::TMeasCallback pCallback, void* pUser)
    {
        unsigned uBegin = 0, uEnd = 0;
        while (g_Ethernet.data_come(uBegin, uEnd))
            if (!HandOnBatch(Link, Settings, pCallback, pUser, uBegin, uEnd))
                return false;
        return true;
    }

    static void End(T_CU_Link& Link) { Link.CountLossAtEnd(); }
};

#endif
