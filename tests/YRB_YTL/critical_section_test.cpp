/*
 * Exercises the lock, the condition variable and the interlocked counters with real threads.
 * Helper threads capture the test's locals by reference, so they are joined before those locals go
 * out of scope. The condition variable carries its own lock, which the tests take before Wait and
 * release after it.
 */
#include "YRB_YTL/critical_section.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <thread>

namespace
{

TEST(CriticalSection, RecursiveSectionIsFreeOnlyAfterTheLastUnlock)
{
    TCriticalSection Section(true);
    std::atomic<bool> bOtherHasIt(false);

    Section.Lock();
    Section.Lock();
    std::thread Other([&] {
        Section.Lock();
        bOtherHasIt = true;
        Section.Unlock();
    });

    Section.Unlock();
    // Gives the other thread time to get in if the first unlock freed the section; a thread that
    // starts late cannot make the check fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(bOtherHasIt) << "one unlock of two must not free the section";

    Section.Unlock();
    Other.join();
    EXPECT_TRUE(bOtherHasIt);
}

// The status thread must never wait for a lock another thread holds for
// long: a try answers at once, and only the holder may take it again.
TEST(CriticalSection, TryLockTakesOnlyASectionNoOtherThreadHolds)
{
    TCriticalSection Section(true);
    ASSERT_TRUE(Section.TryLock());
    EXPECT_TRUE(Section.TryLock()) << "the holder takes a recursive section again";
    bool bOtherTook = true;
    // The join comes before the read below, so a plain bool is enough.
    std::thread([&] { bOtherTook = Section.TryLock(); }).join();
    EXPECT_FALSE(bOtherTook);
    Section.Unlock();
    Section.Unlock();
    std::thread([&] {
        bOtherTook = Section.TryLock();
        if (bOtherTook)
            Section.Unlock();
    }).join();
    EXPECT_TRUE(bOtherTook) << "free again after the last unlock";
}

TEST(ConditionVariable, TimedWaitWithoutSignalTimesOut)
{
    TConditionVariable CV;
    const auto Start = std::chrono::steady_clock::now();
    CV.Lock();
    const bool bWoken = CV.Wait(250);
    CV.Unlock();
    const auto Waited = std::chrono::steady_clock::now() - Start;

    EXPECT_FALSE(bWoken);
    EXPECT_GE(Waited, std::chrono::milliseconds(240));
}

// A wait whose milliseconds push the nanoseconds past a whole second must
// still be a valid deadline, i.e. an actual wait rather than an error return.
TEST(ConditionVariable, TimedWaitCarriesNanosecondsIntoSeconds)
{
    TConditionVariable CV;
    const auto Start = std::chrono::steady_clock::now();
    CV.Lock();
    EXPECT_FALSE(CV.Wait(999));
    CV.Unlock();
    // An immediate error return could also answer false, so the elapsed time shows that a wait
    // took place. From half a second into a second, 500 + 999 ms has to become 1 s and 499 ms.
    EXPECT_GE(std::chrono::steady_clock::now() - Start, std::chrono::milliseconds(990));
}

TEST(ConditionVariable, UnlimitedWaitReturnsWhenSignalled)
{
    TConditionVariable CV;
    bool bReady = false;

    std::thread Signaller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        CV.Lock();
        bReady = true;
        CV.Signal();
        CV.Unlock();
    });

    CV.Lock();
    // A signal sent before the wait begins wakes nobody. bReady, guarded by the same lock, records
    // it, and the loop then skips the wait.
    while (!bReady)
        EXPECT_TRUE(CV.Wait(UINT_MAX));
    CV.Unlock();
    Signaller.join();
}

TEST(Interlocked, IncrementsFromTwoThreadsAllCount)
{
    long volatile lCounter = 0;
    auto Work = [&] {
        for (int i = 0; i < 10000; ++i)
            InterlockedIncrement(&lCounter);
    };
    std::thread First(Work), Second(Work);
    First.join();
    Second.join();
    EXPECT_EQ(20000, lCounter);
}

TEST(Interlocked, ExchangeAndDecrementAnswerAsSpecified)
{
    long volatile lValue = 7;
    // Exchange answers the old value, decrement and increment the new one.
    EXPECT_EQ(7, InterlockedExchange(&lValue, 3));
    EXPECT_EQ(3, lValue);
    EXPECT_EQ(2, InterlockedDecrement(&lValue));
    EXPECT_EQ(3, InterlockedIncrement(&lValue));
}

} // namespace
