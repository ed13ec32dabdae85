// libFuzzer target for the measurement stream's elements: the enumerator
// walks the input as a batch, and the batch cut walks it as the data ring's
// committed span, starting close to the ring's end so that it wraps. The
// first input byte sets the cut's limit in words (times 16, at least 1).
// Every element must lie inside the input, each step move forward, a
// trace's samples lie inside its element, and a cut fall on whole words
// within the limit and the span.

#include "app/cu_link.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

void Check(bool bHolds)
{
    if (!bHolds)
        abort();
}

void WalkBatch(const uint8_t* pData, size_t szSize)
{
    T_CU_Link::TMeasElemEnum Enum(pData, szSize);
    for (++Enum; Enum.m_Kind > T_CU_Link::MEK_ERROR;)
    {
        const size_t szLeft = Enum.m_szLeft;
        Check(Enum.m_pData + szLeft == pData + szSize);
        Check(Enum.m_Kind <= T_CU_Link::MEK_OTHER);
        if (Enum.m_Kind == T_CU_Link::MEK_TRACE)
        {
            Check(Enum.m_pSamples >= pData);
            Check(Enum.m_pSamples + 2 * size_t(Enum.m_szSampleCount) <= Enum.m_pData);
            short Samples[8];
            Enum.CopySamples(Samples, 8);
        }
        ++Enum;
        Check(Enum.m_Kind <= T_CU_Link::MEK_ERROR || Enum.m_szLeft < szLeft);
    }
    Check(Enum.m_Kind == T_CU_Link::MEK_END ? Enum.m_szLeft == 0 : Enum.m_szLeft > 0);
}

void CutBatch(const uint8_t* pData, size_t szSize)
{
    static std::vector<unsigned short> Ring(ETH_DATA_RING_WORDS);
    if (szSize < 3)
        return;
    const unsigned uLimit = 1 + 16u * pData[0];
    const size_t szWords = (szSize - 1) / 2;
    const unsigned uBegin = ETH_DATA_RING_WORDS - 64;
    uint8_t* pRing = reinterpret_cast<uint8_t*>(Ring.data());
    for (size_t i = 0; i < 2 * szWords; ++i)
        pRing[(2 * size_t(uBegin) + i) % (2 * size_t(ETH_DATA_RING_WORDS))] = pData[1 + i];
    const unsigned uEnd = static_cast<unsigned>((uBegin + szWords) % ETH_DATA_RING_WORDS);
    const unsigned uWords = T_CU_Link::MeasBatchWords(Ring.data(), uBegin, uEnd, uLimit);
    Check(uWords <= szWords && uWords <= uLimit);
    // What the cut takes decodes into whole elements.
    std::vector<uint8_t> Batch(2 * size_t(uWords));
    for (size_t i = 0; i < Batch.size(); ++i)
        Batch[i] = pRing[(2 * size_t(uBegin) + i) % (2 * size_t(ETH_DATA_RING_WORDS))];
    T_CU_Link::TMeasElemEnum Enum(Batch.data(), Batch.size());
    for (++Enum; Enum.m_Kind > T_CU_Link::MEK_ERROR; ++Enum)
    {
    }
    Check(Enum.m_Kind == T_CU_Link::MEK_END);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t szSize)
{
    WalkBatch(pData, szSize);
    CutBatch(pData, szSize);
    return 0;
}
