// The worker pool: every item of a run exactly once, whatever the numbers of
// items and workers, run after run, so that a worker that wakes late never
// takes an item of a later run.

#include "app/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace
{

TEST(WorkerPoolTest, EveryItemOnceInEveryRun)
{
    const unsigned WORKERS[] = {0, 1, 3};
    const size_t ITEMS[] = {0, 1, 2, 7, 15, 1000};
    const unsigned RUNS = 200;
    for (unsigned uWorkers : WORKERS)
    {
        TWorkerPool Pool(uWorkers);
        EXPECT_EQ(Pool.GetThreads(), uWorkers + 1);
        for (size_t szItems : ITEMS)
        {
            SCOPED_TRACE(std::to_string(uWorkers) + " workers, " + std::to_string(szItems) +
                         " items");
            // Each run adds its number plus one to each item: a late chunk of
            // another run would add a number that is not the sum's.
            std::vector<std::atomic<unsigned>> Sums(szItems);
            for (unsigned uRun = 0; uRun < RUNS; ++uRun)
                Pool.Run(szItems,
                         [&](size_t szFirst, size_t szEnd)
                         {
                             ASSERT_LE(szFirst, szEnd);
                             ASSERT_LE(szEnd, szItems);
                             for (size_t i = szFirst; i < szEnd; ++i)
                                 Sums[i] += uRun + 1;
                         });
            for (size_t i = 0; i < szItems; ++i)
                ASSERT_EQ(Sums[i].load(), RUNS * (RUNS + 1) / 2) << "item " << i;
        }
    }
}

} // namespace
