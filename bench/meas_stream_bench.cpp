// Decoding the measurement stream: a full batch of a recording's elements
// (traces of 512 samples, each with its EM values and position, now and
// then a battery value) walked by the enumerator, and the walk that cuts a
// batch out of the data ring. Rates are elements per second.

#include "app/cu_link.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{

const unsigned TRACE_SAMPLES = 512;

void PutWord(std::vector<uint8_t>& Bytes, unsigned uValue)
{
    Bytes.push_back(static_cast<uint8_t>(uValue >> 8));
    Bytes.push_back(static_cast<uint8_t>(uValue));
}

void PutElement(std::vector<uint8_t>& Bytes, char cType, const std::vector<unsigned>& Words)
{
    PutWord(Bytes, static_cast<unsigned>(2 + 2 * Words.size()));
    Bytes.push_back(static_cast<uint8_t>(cType));
    Bytes.push_back(0);
    for (const unsigned uWord : Words)
        PutWord(Bytes, uWord);
}

// Whole trace groups up to the batch's size; the element count with it.
std::vector<uint8_t> Recording(size_t& szElements)
{
    std::vector<uint8_t> Bytes;
    szElements = 0;
    std::vector<unsigned> Trace(2 + TRACE_SAMPLES);
    for (unsigned uTrace = 0;; ++uTrace)
    {
        std::vector<uint8_t> Group;
        Trace[1] = uTrace;
        for (unsigned i = 0; i < TRACE_SAMPLES; ++i)
            Trace[2 + i] = (uTrace * 31 + i * 17) & 0xFFFF;
        PutElement(Group, 'f', Trace);
        PutElement(Group, '\\', {1, 2, 3, 4});
        PutElement(Group, ';', {0, uTrace});
        const bool bBattery = uTrace % 50 == 0;
        if (bBattery)
            PutElement(Group, 'M', {402});
        if (Bytes.size() + Group.size() > 2 * size_t(MEAS_BUFFER_WORDS))
            return Bytes;
        Bytes.insert(Bytes.end(), Group.begin(), Group.end());
        szElements += bBattery ? 4 : 3;
    }
}

void BM_MeasElemEnum(benchmark::State& State)
{
    size_t szElements = 0;
    const std::vector<uint8_t> Batch = Recording(szElements);
    for (auto _ : State)
    {
        long lSum = 0;
        T_CU_Link::TMeasElemEnum Enum(Batch.data(), Batch.size());
        for (++Enum; Enum.m_Kind > T_CU_Link::MEK_ERROR; ++Enum)
            if (Enum.m_Kind == T_CU_Link::MEK_TRACE)
                lSum += Enum.GetSample(Enum.m_szSampleCount - 1);
        benchmark::DoNotOptimize(lSum);
    }
    State.SetItemsProcessed(static_cast<int64_t>(State.iterations() * szElements));
}
BENCHMARK(BM_MeasElemEnum);

// The batch lies across the ring's end, as it does now and then.
void BM_MeasBatchWords(benchmark::State& State)
{
    size_t szElements = 0;
    const std::vector<uint8_t> Batch = Recording(szElements);
    std::vector<unsigned short> Ring(ETH_DATA_RING_WORDS);
    uint8_t* pRing = reinterpret_cast<uint8_t*>(Ring.data());
    const unsigned uBegin = ETH_DATA_RING_WORDS - 1000;
    for (size_t i = 0; i < Batch.size(); ++i)
        pRing[(2 * size_t(uBegin) + i) % (2 * size_t(ETH_DATA_RING_WORDS))] = Batch[i];
    const unsigned uEnd = static_cast<unsigned>((uBegin + Batch.size() / 2) % ETH_DATA_RING_WORDS);
    for (auto _ : State)
        benchmark::DoNotOptimize(
            T_CU_Link::MeasBatchWords(Ring.data(), uBegin, uEnd, MEAS_BUFFER_WORDS));
    State.SetItemsProcessed(static_cast<int64_t>(State.iterations() * szElements));
}
BENCHMARK(BM_MeasBatchWords);

} // namespace
