/*
 * Checks the limits of the random draws and that a library start seeds rand from the real-time
 * clock. StartInChild notes the clock on both sides of a start together with the first three
 * draws, and SeedOf tries each clock value in between until srand reproduces those draws.
 */
#include "YRB_YTL/random_globals.h"

#include "YRB_YTL/time_globals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{

TEST(RandomGlobals, DrawsStayInsideTheirRanges)
{
    for (int i = 0; i < 1000; ++i)
    {
        // The segment excludes its end, so 5 is the only value that can be drawn from 5 to 6.
        EXPECT_EQ(5u, TRandomGlobals::GenerateRandomUINT(TSegment<unsigned>(5, 6)));
        const int iValue = TRandomGlobals::GenerateRandomInt(TSegment<int>(-3, 2));
        EXPECT_TRUE(iValue >= -3 && iValue < 2) << iValue;
        // Four steps split 1 to 2 into quarters, which a float holds exactly, so comparing with
        // equality works.
        const float fValue = TRandomGlobals::GenerateRandomFloat(TSegment<float>(1.0f, 2.0f), 4);
        EXPECT_TRUE(fValue == 1.0f || fValue == 1.25f || fValue == 1.5f || fValue == 1.75f);
    }
}

TEST(RandomGlobals, BooleanDrawsFollowTheProbabilityEdges)
{
    for (int i = 0; i < 1000; ++i)
    {
        EXPECT_FALSE(TRandomGlobals::GenerateRandomBool(0.0f));
        EXPECT_TRUE(TRandomGlobals::GenerateRandomBool(1.5f));
    }
}

// One start of the library: the real-time clock just before and just after
// it, and the first numbers drawn.
struct TStart
{
    QWORD qwBefore;
    QWORD qwAfter;
    int Draws[3];
};

// In a child process, so that the library starts from nothing each time.
TStart StartInChild()
{
    int Pipe[2];
    EXPECT_EQ(pipe(Pipe), 0);
    const pid_t Child = fork();
    if (Child == 0)
    {
        TStart Start{};
        Start.qwBefore = TTimeGlobals::GetSystemTimerValue(1000);
        {
            TGlobalsInitializer Random(g_RandomGlobals);
            for (int& iDraw : Start.Draws)
                iDraw = rand();
        }
        Start.qwAfter = TTimeGlobals::GetSystemTimerValue(1000);
        const bool bSent = write(Pipe[1], &Start, sizeof(Start)) == sizeof(Start);
        // _exit leaves the child without running exit handlers or flushing output buffers copied
        // from the test process.
        _exit(bSent ? 0 : 1);
    }
    // With the parent's write end closed, read sees the end of the pipe if the child dies early,
    // and does not wait forever.
    close(Pipe[1]);
    TStart Start{};
    EXPECT_EQ(read(Pipe[0], &Start, sizeof(Start)), static_cast<ssize_t>(sizeof(Start)));
    close(Pipe[0]);
    int iStatus = -1;
    waitpid(Child, &iStatus, 0);
    EXPECT_EQ(iStatus, 0);
    return Start;
}

// The clock value of the start's moment whose low 32 bits, as the seed, give
// its draws; -1 when there is none.
int64_t SeedOf(const TStart& Start)
{
    for (QWORD qwNow = Start.qwBefore; qwNow <= Start.qwAfter; ++qwNow)
    {
        srand(static_cast<unsigned>(qwNow & 0xFFFFFFFFu));
        bool bSame = true;
        for (int iDraw : Start.Draws)
            bSame = bSame && rand() == iDraw;
        if (bSame)
            return static_cast<int64_t>(qwNow & 0xFFFFFFFFu);
    }
    // A seed is at most 32 bits wide and returned in 64, so it is never negative and cannot be
    // mistaken for -1.
    return -1;
}

TEST(RandomGlobals, EachStartIsSeededFromTheRealTimeClock)
{
    // The child inherits this count through fork, so with a nonzero count its start would not be
    // the first one.
    ASSERT_EQ(g_RandomGlobals.GetRefCount(), 0u);
    const TStart First = StartInChild();
    // The pause keeps the two starts at different clock values, without which equal seeds would be
    // legitimate.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const TStart Second = StartInChild();
    const int64_t iFirstSeed = SeedOf(First);
    const int64_t iSecondSeed = SeedOf(Second);
    EXPECT_NE(iFirstSeed, -1);
    EXPECT_NE(iSecondSeed, -1);
    EXPECT_NE(iFirstSeed, iSecondSeed);
}

} // namespace
