#include "app/worker_pool.h"

#include "YRB_YTL/debug.h"
#include "YRB_YTL/event.h"

#include <immintrin.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <climits>

namespace
{

// A claim takes this share of the items left for each thread: the chunks
// shrink towards the end of a run, so that a thread that starts late or
// that the system holds back leaves the others little to wait for, while
// claiming stays rare.
const size_t CHUNK_SHARE = 2;
const unsigned GENERATION_SHIFT = 32;
// The runs of one computation follow each other, and their last items end,
// within microseconds: a thread that looks again for this long before it
// sleeps goes on at once instead of a wake-up later.
const std::chrono::microseconds SPIN_TIME(50);

// Whether Done became true within SPIN_TIME.
template <class TDone> bool SpinFor(TDone Done)
{
    const std::chrono::steady_clock::time_point End = std::chrono::steady_clock::now() + SPIN_TIME;
    while (!Done())
    {
        if (std::chrono::steady_clock::now() >= End)
            return false;
        _mm_pause();
    }
    return true;
}

uint64_t Claim(uint32_t uGeneration, size_t szNext)
{
    return uint64_t{uGeneration} << GENERATION_SHIFT | szNext;
}

} // namespace

TWorkerPool::TWorkerPool(unsigned uWorkers)
{
    try
    {
        for (unsigned u = 0; u < uWorkers; ++u)
            m_Threads.push_back(StartThread(StaticWorkerProc, this));
    }
    catch (...)
    {
        Stop();
        throw;
    }
}

TWorkerPool::~TWorkerPool()
{
    Stop();
}

void TWorkerPool::Stop()
{
    m_Work.Lock();
    m_bStop = true;
    m_Work.Unlock();
    m_Work.Broadcast();
    for (void* hThread : m_Threads)
    {
        WaitForSingleObject(hThread, INFINITE);
        delete static_cast<TSyncObject*>(hThread);
    }
    m_Threads.clear();
}

// The processors the process may run on, which a machine's share of a
// larger one can be fewer than it has.
unsigned TWorkerPool::DefaultWorkers()
{
    cpu_set_t Set;
    CPU_ZERO(&Set);
    const int iProcessors = sched_getaffinity(0, sizeof(Set), &Set) == 0 ? CPU_COUNT(&Set) : 1;
    return static_cast<unsigned>(std::clamp(iProcessors - 1, 0, int{MAX_DEFAULT_WORKERS}));
}

size_t TWorkerPool::ChunkSize(size_t szItems, size_t szFirst) const
{
    return std::max<size_t>(1, (szItems - szFirst) / (GetThreads() * CHUNK_SHARE));
}

void TWorkerPool::RunJob(const TRun& Run)
{
    if (m_Threads.empty() || Run.m_szItems <= 1)
    {
        Run.m_pCall(Run.m_pJob, 0, Run.m_szItems);
        return;
    }
    // The claim word counts items in its low half.
    YRB_CHECK(Run.m_szItems <= INT_MAX);
    m_Work.Lock();
    m_Run = Run;
    const uint32_t uGeneration = ++m_uGeneration;
    m_szDone.store(0, std::memory_order_relaxed);
    m_qwClaim.store(Claim(uGeneration, 0), std::memory_order_release);
    m_Work.Unlock();
    m_Work.Broadcast();
    RunChunks(Run, uGeneration);
    WaitForItems(Run.m_szItems);
}

void TWorkerPool::RunChunks(const TRun& Run, uint32_t uGeneration)
{
    size_t szFirst = 0;
    size_t szEnd = 0;
    while (ClaimChunk(Run, uGeneration, szFirst, szEnd))
    {
        Run.m_pCall(Run.m_pJob, szFirst, szEnd);
        const size_t szCount = szEnd - szFirst;
        if (m_szDone.fetch_add(szCount, std::memory_order_acq_rel) + szCount == Run.m_szItems)
        {
            // Under the lock, so that the caller cannot miss it between its
            // test and its wait.
            m_Done.Lock();
            m_Done.Unlock();
            m_Done.Broadcast();
        }
    }
}

bool TWorkerPool::ClaimChunk(const TRun& Run, uint32_t uGeneration, size_t& szFirst, size_t& szEnd)
{
    uint64_t qwClaim = m_qwClaim.load(std::memory_order_acquire);
    for (;;)
    {
        if (qwClaim >> GENERATION_SHIFT != uGeneration)
            return false;
        szFirst = static_cast<uint32_t>(qwClaim);
        if (szFirst >= Run.m_szItems)
            return false;
        szEnd = szFirst + ChunkSize(Run.m_szItems, szFirst);
        if (m_qwClaim.compare_exchange_weak(qwClaim, qwClaim + (szEnd - szFirst),
                                            std::memory_order_acq_rel))
            return true;
    }
}

uint32_t TWorkerPool::Generation() const
{
    return static_cast<uint32_t>(m_qwClaim.load(std::memory_order_acquire) >> GENERATION_SHIFT);
}

void TWorkerPool::WaitForItems(size_t szItems)
{
    if (SpinFor([&] { return m_szDone.load(std::memory_order_acquire) == szItems; }))
        return;
    m_Done.Lock();
    while (m_szDone.load(std::memory_order_acquire) != szItems)
        m_Done.Wait(INFINITE);
    m_Done.Unlock();
}

void* TWorkerPool::StaticWorkerProc(void* pThis)
{
    static_cast<TWorkerPool*>(pThis)->WorkerProc();
    return nullptr;
}

void TWorkerPool::WorkerProc()
{
    TOuterBlockGuard Guard;
    try
    {
        uint32_t uSeen = 0;
        TRun Run;
        while (WaitForRun(uSeen, Run))
            RunChunks(Run, uSeen);
    }
    catch (...)
    {
        HandleOuterBlockException();
    }
}

bool TWorkerPool::WaitForRun(uint32_t& uSeen, TRun& Run)
{
    SpinFor([&] { return Generation() != uSeen; });
    m_Work.Lock();
    while (!m_bStop && m_uGeneration == uSeen)
        m_Work.Wait(INFINITE);
    const bool bStop = m_bStop;
    uSeen = m_uGeneration;
    Run = m_Run;
    m_Work.Unlock();
    return !bStop;
}
