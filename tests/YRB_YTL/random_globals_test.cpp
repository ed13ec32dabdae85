#include "YRB_YTL/random_globals.h"

#include <gtest/gtest.h>

namespace
{

TEST(RandomGlobals, DrawsStayInsideTheirRanges)
{
    for (int i = 0; i < 1000; ++i)
    {
        EXPECT_EQ(5u, TRandomGlobals::GenerateRandomUINT(TSegment<unsigned>(5, 6)));
        const int iValue = TRandomGlobals::GenerateRandomInt(TSegment<int>(-3, 2));
        EXPECT_TRUE(iValue >= -3 && iValue < 2) << iValue;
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

} // namespace
