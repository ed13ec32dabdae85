#ifndef TESTS_SUPPORT_LOSS_MARKS_H
#define TESTS_SUPPORT_LOSS_MARKS_H

// What the transport's receiver marked as lost, read the way the link reads
// it: by consuming the committed data.

#include "app/ethernet.h"

#include <memory>
#include <vector>

// Consumes the committed data; where loss marks lay in it, as offsets from
// its start.
inline std::vector<unsigned> ConsumeCommittedLosses()
{
    std::vector<unsigned> Losses;
    unsigned uBegin = 0, uEnd = 0;
    if (!g_Ethernet.data_come(uBegin, uEnd))
        return Losses;
    const auto pMarks = std::make_unique<TLossMarks>();
    g_Ethernet.set_buf_beg(uEnd, pMarks.get());
    for (unsigned u = 0; u < pMarks->size(); ++u)
        if (pMarks->test(u))
            Losses.push_back(u);
    return Losses;
}

#endif
