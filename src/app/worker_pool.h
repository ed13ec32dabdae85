#ifndef YRB_APP_WORKER_POOL_H
#define YRB_APP_WORKER_POOL_H

// Threads for a computation that splits into independent items (the rows of
// a slab, of an image, of a view): the items of one Run go in chunks of
// neighbours to the workers and to the calling thread alike, and Run returns
// once every item is done. The workers live as long as the pool and sleep
// between runs. A job must give every item the same result whichever thread
// computes it and in whatever order: it writes only its own items' memory
// and reads nothing another item writes.
//
// Run is called by the thread that owns the pool, one run at a time. A job
// must not throw.

#include "YRB_YTL/critical_section.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

class TWorkerPool
{
public:
    // Workers besides the calling thread: with none, every item runs on it.
    explicit TWorkerPool(unsigned uWorkers);
    // Wakes the workers to end and waits for them.
    ~TWorkerPool();

    TWorkerPool(const TWorkerPool&) = delete;
    TWorkerPool& operator=(const TWorkerPool&) = delete;

    // One worker per further processor the process may run on, at most
    // MAX_DEFAULT_WORKERS; none with one processor.
    static unsigned DefaultWorkers();
    static const unsigned MAX_DEFAULT_WORKERS = 3;

    // The threads a run uses: the workers and the calling thread.
    unsigned GetThreads() const { return static_cast<unsigned>(m_Threads.size()) + 1; }

    // Job(szFirst, szEnd) over chunks that cover [0, szItems) once.
    template <class TJob> void Run(size_t szItems, const TJob& Job)
    {
        RunJob({&CallJob<TJob>, &Job, szItems});
    }

private:
    typedef void (*TCall)(const void* pJob, size_t szFirst, size_t szEnd);

    struct TRun
    {
        TCall m_pCall;
        const void* m_pJob;
        size_t m_szItems;
    };

    template <class TJob> static void CallJob(const void* pJob, size_t szFirst, size_t szEnd)
    {
        (*static_cast<const TJob*>(pJob))(szFirst, szEnd);
    }

    // Ends and joins the workers started so far.
    void Stop();
    // The items a claim at szFirst takes.
    size_t ChunkSize(size_t szItems, size_t szFirst) const;
    void RunJob(const TRun& Run);
    // Chunks of the run of that generation while it has any left.
    void RunChunks(const TRun& Run, uint32_t uGeneration);
    bool ClaimChunk(const TRun& Run, uint32_t uGeneration, size_t& szFirst, size_t& szEnd);
    void WaitForItems(size_t szItems);
    // Of the latest run.
    uint32_t Generation() const;

    static void* StaticWorkerProc(void* pThis);
    void WorkerProc();
    // The next run after the generation seen; false when the pool ends.
    bool WaitForRun(uint32_t& uSeen, TRun& Run);

    std::vector<void*> m_Threads;
    // Guards m_Run, m_uGeneration and m_bStop; workers wait on it for a run.
    TConditionVariable m_Work;
    TRun m_Run = {};
    uint32_t m_uGeneration = 0;
    bool m_bStop = false;
    // The run's generation (high half) and its next unclaimed item (low
    // half): a worker that wakes late claims nothing of a later run.
    std::atomic<uint64_t> m_qwClaim{0};
    std::atomic<size_t> m_szDone{0};
    // The caller waits on it for the last item.
    TConditionVariable m_Done;
};

#endif
