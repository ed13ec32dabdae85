#ifndef TESTS_SUPPORT_LOSS_MARKS_H
#define TESTS_SUPPORT_LOSS_MARKS_H

// What the transport's receiver marked as lost, read the way the link reads
// it: by consuming the committed data.

#include "app/ethernet.h"

#include <vector>

// Consumes the first uWords words of the committed data; where loss marks
// lay in them, as offsets from their start.
inline std::vector<unsigned> ConsumeLosses(unsigned uWords)
{
    unsigned uBegin = 0, uEnd = 0;
    if (!g_Ethernet.data_come(uBegin, uEnd))
        return {};
    TLossMarks Marks;
    g_Ethernet.set_buf_beg((uBegin + uWords) % ETH_DATA_RING_WORDS, &Marks);
    std::vector<unsigned> Offsets;
    for (const TLossMark& Mark : Marks)
        Offsets.push_back(Mark.m_uOffset);
    return Offsets;
}

// Consumes the committed data; where loss marks lay in it, as offsets from
// its start.
inline std::vector<unsigned> ConsumeCommittedLosses()
{
    unsigned uBegin = 0, uEnd = 0;
    if (!g_Ethernet.data_come(uBegin, uEnd))
        return {};
    return ConsumeLosses(DataRingWords(uBegin, uEnd));
}

#endif
