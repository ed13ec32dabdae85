// libFuzzer target for the CU link's receiver: frames from the cable and
// the readers of the rings, in any order. The input is a run of records:
// one operation byte, a 16-bit big-endian length and that many bytes.
// Operation 0 files the bytes as a frame (addressed to the unit, so the
// fuzzer need not find the address; with bit 2 of the operation set, as a
// frame the capture cut short), 1 reads an answer and an error report, 2
// walks the committed elements, 3 consumes the committed data (with bit 2
// set, only as many of its words as the record's first two bytes say,
// modulo their count). Positions must stay inside the ring, results inside
// their ranges, and the loss marks taken with a span inside it, in order,
// each once.

#include "app/ethernet.h"

#include "fuzz_records.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{

void Check(bool bHolds)
{
    if (!bHolds)
        abort();
}

void CheckCommittedSpan()
{
    unsigned uBegin = 0, uEnd = 0;
    if (g_Ethernet.data_come(uBegin, uEnd))
        Check(uBegin < ETH_DATA_RING_WORDS && uEnd < ETH_DATA_RING_WORDS && uBegin != uEnd);
}

void WalkElements()
{
    // Each step moves at least one word; the ring bounds the walk.
    for (unsigned i = 0; i < ETH_DATA_RING_WORDS; ++i)
    {
        const int iElement = g_Ethernet.get_element();
        Check(iElement >= -4 && iElement < static_cast<int>(ETH_DATA_RING_WORDS));
        if (iElement < 0 || !g_Ethernet.next_element())
            return;
    }
    abort();
}

void Consume(const std::vector<uint8_t>& Record, bool bPart)
{
    unsigned uBegin = 0, uEnd = 0;
    if (!g_Ethernet.data_come(uBegin, uEnd))
        return;
    unsigned uWords = DataRingWords(uBegin, uEnd);
    if (bPart && Record.size() >= 2)
        uWords = (Record[0] << 8 | Record[1]) % uWords;
    TLossMarks Marks;
    g_Ethernet.set_buf_beg((uBegin + uWords) % ETH_DATA_RING_WORDS, &Marks);
    unsigned uNext = 0;
    for (const TLossMark& Mark : Marks)
    {
        const unsigned uOffset = Mark.m_uOffset;
        Check(uOffset >= uNext && uOffset < uWords && Marks.AnyIn(uOffset, uOffset + 1) &&
              !Marks.AnyIn(uNext, uOffset));
        uNext = uOffset + 1;
    }
    Check(Marks.Empty() == (uNext == 0) && !Marks.AnyIn(uNext, uWords));
}

// One record's operation, and the committed span checked after it.
bool Operate(uint8_t cOperation, std::vector<uint8_t>& Record)
{
    switch (cOperation % 4)
    {
    case 0:
        FileFrameToUnit(Record, (cOperation & 4) != 0);
        break;
    case 1:
        g_Ethernet.read_answ();
        g_Ethernet.read_err();
        break;
    case 2:
        WalkElements();
        break;
    default:
        Consume(Record, cOperation & 4);
        break;
    }
    CheckCommittedSpan();
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t szSize)
{
    eth_SetOwnAddress(FUZZ_UNIT);
    g_Ethernet.init_buffers();
    eth_BeginCollect();
    ForEachRecord(pData, szSize, 0, Operate);
    for (int iType = 1; iType <= 5; ++iType)
        Check(g_Ethernet.check_error(iType) >= 0);
    return 0;
}
