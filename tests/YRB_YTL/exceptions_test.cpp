/*
 * Checks that a handler for T_YRB_Exception lets memory and termination exceptions pass, and that
 * a termination exception and a failed YRB_VERIFY name their place. A general error handler thus
 * cannot swallow a request to stop.
 */
#include "YRB_YTL/exceptions.h"
#include "YRB_YTL/termination.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

template <class TException> bool CaughtAsLibraryException(TException Thrown)
{
    try
    {
        try
        {
            // The throw uses the static type TException. The inner handler catches it only if that
            // type derives from T_YRB_Exception; otherwise the outer handler answers false.
            throw Thrown;
        }
        catch (const T_YRB_Exception&)
        {
            return true;
        }
    }
    catch (const TException&)
    {
        return false;
    }
}

TEST(Exceptions, MemoryAndTerminationAreNotLibraryExceptions)
{
    EXPECT_TRUE(CaughtAsLibraryException(T_YRB_Exception()));
    EXPECT_FALSE(CaughtAsLibraryException(T_YRB_MemoryException()));
    EXPECT_FALSE(CaughtAsLibraryException(TTerminationException("sdl_common", 679)));
}

TEST(Exceptions, TerminationCarriesItsPlace)
{
    try
    {
        throw TTerminationException("sdl_common", 679);
    }
    catch (const TTerminationException& E)
    {
        EXPECT_STREQ("sdl_common", E.m_pSourceName);
        EXPECT_EQ(679, E.m_iLine);
    }
}

int CheckedHalf(int iValue)
{
    YRB_VERIFY(iValue % 2 == 0, "YRB_YTL/example", 42);
    return iValue / 2;
}

TEST(FatalAssertion, PassesWhenTheConditionHolds)
{
    EXPECT_EQ(3, CheckedHalf(6));
}

TEST(FatalAssertionDeathTest, NamesExpressionSourceLineAndSignature)
{
    // 5 % 2 is 1, so the check ends the process before the division.
    EXPECT_DEATH(CheckedHalf(5), "YRB_YTL/example:42: .*CheckedHalf\\(int\\).*iValue % 2 == 0");
}

} // namespace
