/*
 * Pins the calendar type by converting dates to and from a count of seconds since 0001-01-01,
 * texts, SYSTEMTIME and FILETIME, and by stepping and aligning them. A date object may hold fields
 * that form no real date; IsValid tells, and the conversions then answer with a marker value.
 * Results are mostly compared as text, so a failure shows the fields. The clock-setting tests
 * replace the shell runner with a recorder, which has to be in place before SetAsCurrentLocal is
 * called.
 */
#include "YRB_YTL/date_time.h"
#include "YRB_YTL/process.h"

#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace
{

// Used for comparing dates because the text also shows the fields of an invalid one, such as 2025
// 02 29, for which the seconds form has no distinct value.
std::string Fields(const TDateTime& Date)
{
    return Text(Date);
}

// --- the seconds form -------------------------------------------------------

struct TCalendarCase
{
    TDateTime m_Date;
    uint64_t m_qwSeconds;
    // Counted from Sunday as 0: 1970-01-01, a Thursday, is 4.
    unsigned m_uDayOfWeek;
};

TEST(DateTime, SecondsFormAndDayOfWeek)
{
    // The 1601 row can be checked by hand: 1600 years are four 400-year cycles of 146097 days, and
    // 584388 days of 86400 seconds make 50491123200.
    const TCalendarCase Cases[] = {
        {TDateTime(1, 1, 1), 0, 1},
        {TDateTime(1601, 1, 1), 50491123200ull, 1},
        {TDateTime(1970, 1, 1), 62135596800ull, 4},
        {TDateTime(2000, 2, 29, 23, 59, 59), 63087465599ull, 2},
        {TDateTime(2024, 3, 5, 7, 8, 9), 63845219289ull, 2},
        {TDateTime(2100, 3, 1), 66243139200ull, 1},
        {TDateTime(2400, 12, 31), 75736598400ull, 0},
        {TDateTime(9999, 12, 31, 23, 59, 59), 315537897599ull, 5},
    };
    for (const TCalendarCase& Case : Cases)
    {
        SCOPED_TRACE(Fields(Case.m_Date));
        EXPECT_TRUE(Case.m_Date.IsValid());
        EXPECT_EQ(Case.m_qwSeconds, static_cast<uint64_t>(Case.m_Date));
        EXPECT_EQ(Case.m_uDayOfWeek, Case.m_Date.GetSYSTEMTIME(0).wDayOfWeek);

        TDateTime Back;
        Back = Case.m_qwSeconds;
        EXPECT_EQ(Fields(Case.m_Date), Fields(Back));
    }
    EXPECT_EQ(62135596800ull, TDateTime::ms_qwEpochOffset);
    EXPECT_EQ(50491123200ull, TDateTime::ms_qwFILETIME_Offset);
}

TEST(DateTime, ValidityFollowsTheGregorianLeapRule)
{
    const struct
    {
        TDateTime m_Date;
        bool m_bValid;
    } Cases[] = {
        {TDateTime(2000, 2, 29), true},
        {TDateTime(2024, 2, 29), true},
        {TDateTime(1900, 2, 29), false},
        {TDateTime(2001, 2, 29), false},
        {TDateTime(2400, 2, 29), true},
        {TDateTime(2024, 4, 31), false},
        {TDateTime(0, 1, 1), false},
        {TDateTime(2024, 0, 1), false},
        {TDateTime(2024, 13, 1), false},
        {TDateTime(2024, 1, 0), false},
        {TDateTime(2024, 1, 1, 24, 0, 0), false},
        {TDateTime(2024, 1, 1, 0, 60, 0), false},
        {TDateTime(2024, 1, 1, 0, 0, 60), false},
        {TDateTime(2024, 12, 31, 23, 59, 59), true},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Fields(Case.m_Date));
        EXPECT_EQ(Case.m_bValid, Case.m_Date.IsValid());
        // The seconds form has to refuse exactly the dates that IsValid refuses, so callers may
        // test either one.
        EXPECT_EQ(Case.m_bValid, static_cast<uint64_t>(Case.m_Date) != TDateTime::INVALID_SECONDS);
    }
}

// Day-by-day stepping and the cycle split of the seconds form must agree on
// every day of several 400-year cycle, century and leap-year boundaries.
TEST(DateTime, DayStepsAgreeWithTheSecondsFormAcrossCenturies)
{
    TDateTime Date(1599, 1, 1);
    uint64_t qwExpected = Date;
    // Runs through about 293,000 days. qwExpected grows by 86400 on its own and is not read back
    // from Date, so a slip in either the stepping or the conversion shows up. ASSERT stops at the
    // first wrong day instead of reporting the rest as well.
    while (Date.GetYear() < 2402)
    {
        ASSERT_TRUE(Date.IsValid()) << Fields(Date);
        ASSERT_EQ(qwExpected, static_cast<uint64_t>(Date)) << Fields(Date);
        // Seconds forms of valid dates differ, so a round trip gives the date back.
        TDateTime Back;
        Back = qwExpected;
        ASSERT_TRUE(Back.IsValid()) << Fields(Date);
        ASSERT_EQ(qwExpected, static_cast<uint64_t>(Back)) << Fields(Date);
        Date.IncDay();
        qwExpected += 86400;
    }
}

TEST(DateTime, SecondsThatStandForNoDateClearTheFields)
{
    // The second value is not the marker itself, so other counts beyond the calendar must be
    // refused too. Date starts out valid to show that its old fields are really cleared.
    for (const uint64_t qwSeconds : {TDateTime::INVALID_SECONDS, TDateTime::INVALID_SECONDS / 2})
    {
        TDateTime Date(2024, 3, 5);
        Date = qwSeconds;
        EXPECT_EQ("0000 00 00 00 00 00", Fields(Date)) << qwSeconds;
    }
}

// --- arithmetic -------------------------------------------------------------

typedef TDateTime& (TDateTime::*TStep)(unsigned);

struct TStepCase
{
    const char* m_pName;
    TDateTime m_Start;
    TStep m_pStep;
    unsigned m_uCount;
    TDateTime m_Expected;
};

TEST(DateTime, StepsCarryAndBorrow)
{
    // Day and time steps carry through real month lengths: 25 hours after 2023-02-28 23:00 is
    // 2023-03-02 00:00. Month and year steps leave the day alone, so a month after 2024-01-31 is
    // 2024-02-31, which is no date. Callers must check IsValid after such a step.
    const TStepCase Cases[] = {
        {"IncDay leap", TDateTime(2000, 2, 28), &TDateTime::IncDay, 1, TDateTime(2000, 2, 29)},
        {"IncDay common", TDateTime(2001, 2, 28), &TDateTime::IncDay, 1, TDateTime(2001, 3, 1)},
        {"IncDay year", TDateTime(2024, 1, 1), &TDateTime::IncDay, 366, TDateTime(2025, 1, 1)},
        {"DecDay leap", TDateTime(2000, 3, 1), &TDateTime::DecDay, 1, TDateTime(2000, 2, 29)},
        {"DecDay common", TDateTime(1900, 3, 1), &TDateTime::DecDay, 1, TDateTime(1900, 2, 28)},
        {"DecDay year", TDateTime(2024, 1, 1), &TDateTime::DecDay, 1, TDateTime(2023, 12, 31)},
        {"IncMonth Jan 31", TDateTime(2024, 1, 31), &TDateTime::IncMonth, 1,
         TDateTime(2024, 2, 31)},
        {"IncMonth year", TDateTime(2024, 11, 15), &TDateTime::IncMonth, 3, TDateTime(2025, 2, 15)},
        {"DecMonth year", TDateTime(2024, 1, 15), &TDateTime::DecMonth, 1, TDateTime(2023, 12, 15)},
        {"IncYear Feb 29", TDateTime(2024, 2, 29), &TDateTime::IncYear, 1, TDateTime(2025, 2, 29)},
        {"DecYear", TDateTime(2024, 3, 5), &TDateTime::DecYear, 24, TDateTime(2000, 3, 5)},
        {"IncSec new year", TDateTime(2023, 12, 31, 23, 59, 59), &TDateTime::IncSec, 1,
         TDateTime(2024, 1, 1)},
        {"DecSec new year", TDateTime(2024, 1, 1), &TDateTime::DecSec, 1,
         TDateTime(2023, 12, 31, 23, 59, 59)},
        {"IncMin", TDateTime(2024, 2, 28, 23, 30, 5), &TDateTime::IncMin, 61,
         TDateTime(2024, 2, 29, 0, 31, 5)},
        {"DecMin", TDateTime(2024, 3, 1, 0, 30, 5), &TDateTime::DecMin, 31,
         TDateTime(2024, 2, 29, 23, 59, 5)},
        {"IncHour", TDateTime(2023, 2, 28, 23, 0, 0), &TDateTime::IncHour, 25,
         TDateTime(2023, 3, 2, 0, 0, 0)},
        {"DecHour", TDateTime(2023, 3, 1, 0, 0, 0), &TDateTime::DecHour, 1,
         TDateTime(2023, 2, 28, 23, 0, 0)},
        {"zero count", TDateTime(2024, 3, 5), &TDateTime::IncDay, 0, TDateTime(2024, 3, 5)},
    };
    for (const TStepCase& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pName);
        TDateTime Date = Case.m_Start;
        // The step returns the object itself, which is what allows calls to be chained.
        EXPECT_EQ(&Date, &(Date.*Case.m_pStep)(Case.m_uCount));
        EXPECT_EQ(Fields(Case.m_Expected), Fields(Date));
        EXPECT_EQ(Case.m_Expected.IsValid(), Date.IsValid());
    }
    // The loop only compares validity with the expected date's own, so these two lines make sure
    // that those results are in fact invalid.
    EXPECT_FALSE(TDateTime(2024, 2, 31).IsValid());
    EXPECT_FALSE(TDateTime(2025, 2, 29).IsValid());
}

TEST(DateTime, SecondStepsMatchTheSecondsForm)
{
    const TDateTime Start(2024, 2, 27, 22, 15, 30);
    // 264200 seconds take the start to 2024-03-01 23:38:50, across the leap day and the end of the
    // month. DecSec then starts from the advanced date and has to undo it all.
    const unsigned uSpan = 3 * 86400 + 5000;
    TDateTime Date = Start;
    EXPECT_EQ(static_cast<uint64_t>(Start) + uSpan, static_cast<uint64_t>(Date.IncSec(uSpan)));
    EXPECT_EQ(Fields(Start), Fields(Date.DecSec(uSpan)));
}

TEST(DateTime, AlignmentClearsTheSmallerUnits)
{
    typedef TDateTime& (TDateTime::*TAlign)();
    typedef bool (TDateTime::*TIsAligned)() const;
    const struct
    {
        TAlign m_pAlign;
        TIsAligned m_pIsAligned;
        const char* m_pExpected;
    } Cases[] = {
        {&TDateTime::AlignToSec, &TDateTime::IsSecAligned, "2024 03 05 07 08 09"},
        {&TDateTime::AlignToMin, &TDateTime::IsMinAligned, "2024 03 05 07 08 00"},
        {&TDateTime::AlignToHour, &TDateTime::IsHourAligned, "2024 03 05 07 00 00"},
        {&TDateTime::AlignToDay, &TDateTime::IsDayAligned, "2024 03 05 00 00 00"},
        {&TDateTime::AlignToMonth, &TDateTime::IsMonthAligned, "2024 03 01 00 00 00"},
        {&TDateTime::AlignToYear, &TDateTime::IsYearAligned, "2024 01 01 00 00 00"},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pExpected);
        // No field is at its lowest value, so a unit that alignment fails to reset is visible.
        // Month and day go back to 1, the time fields to 0.
        TDateTime Date(2024, 3, 5, 7, 8, 9);
        EXPECT_EQ(&Date, &(Date.*Case.m_pAlign)());
        EXPECT_EQ(Case.m_pExpected, Fields(Date));
        EXPECT_TRUE((Date.*Case.m_pIsAligned)());
    }
    // Only the smaller units count: a minute-aligned time is not hour-aligned.
    const TDateTime Minute(2024, 3, 5, 7, 8, 0);
    EXPECT_TRUE(Minute.IsMinAligned());
    EXPECT_FALSE(Minute.IsHourAligned());
}

// --- texts ------------------------------------------------------------------

TEST(DateTime, TextForms)
{
    const TDateTime Date(2024, 3, 5, 7, 8, 9);
    EXPECT_EQ("2024 03 05 07 08 09", Text(Date));
    EXPECT_EQ("2024/03/05 07:08:09", Text(Date.GetReadableString()));
    EXPECT_EQ("2024-03-05", Text(Date.GetDate('-')));
    EXPECT_EQ("20240305", Text(Date.GetDate(0)));
    EXPECT_EQ("0001 01 01 00 00 00", Text(TDateTime(1, 1, 1)));

    // 3725 is 3600 + 2 * 60 + 5. Hours are not folded into days: 360001 seconds are 100 hours and
    // 1 second, and the hour part grows to three digits.
    EXPECT_EQ("01:02:05", Text(TDateTime::FormatTime(3725)));
    EXPECT_EQ("00:00:00", Text(TDateTime::FormatTime(0)));
    EXPECT_EQ("100:00:01", Text(TDateTime::FormatTime(360001)));
}

TEST(DateTime, FromStringReadsTheTextFormBack)
{
    const TDateTime Date(2024, 3, 5, 7, 8, 9);
    for (const char* pText : {"2024 03 05 07 08 09", "  2024\t3 5\n7  8 9 \n", "2024 3 5 7 8 9"})
    {
        TDateTime Read;
        EXPECT_TRUE(FromString(YString(pText), Read)) << pText;
        EXPECT_EQ(Fields(Date), Fields(Read)) << pText;
    }
}

TEST(DateTime, FromStringRejectsShortTextsAndInvalidDates)
{
    // Fields are written as they are read, so a failed call can leave a mixture. Five numbers
    // replace all but the seconds, which stay 59; with slashes, reading ends after the year and
    // the rest of 1999-12-31 23:59:59 remains. Callers must not use the date after a false result.
    const struct
    {
        const char* m_pText;
        const char* m_pFields;
    } Cases[] = {
        {"", "1999 12 31 23 59 59"},
        {"2024 03 05 07 08", "2024 03 05 07 08 59"},
        {"2024/03/05 07:08:09", "2024 12 31 23 59 59"},
        // Written although not valid.
        {"2023 02 29 00 00 00", "2023 02 29 00 00 00"},
    };
    for (const auto& Case : Cases)
    {
        TDateTime Date(1999, 12, 31, 23, 59, 59);
        EXPECT_FALSE(FromString(YString(Case.m_pText), Date)) << Case.m_pText;
        EXPECT_EQ(Case.m_pFields, Fields(Date)) << Case.m_pText;
    }
}

// --- other representations and the system clock ------------------------------

TEST(DateTime, SystemTime)
{
    // The date holds no milliseconds, so they are passed in here and dropped again on the way
    // back.
    const SYSTEMTIME SystemTime = TDateTime(2024, 3, 5, 7, 8, 9).GetSYSTEMTIME(123);
    EXPECT_EQ(2024, SystemTime.wYear);
    EXPECT_EQ(3, SystemTime.wMonth);
    EXPECT_EQ(2, SystemTime.wDayOfWeek);
    EXPECT_EQ(5, SystemTime.wDay);
    EXPECT_EQ(7, SystemTime.wHour);
    EXPECT_EQ(8, SystemTime.wMinute);
    EXPECT_EQ(9, SystemTime.wSecond);
    EXPECT_EQ(123, SystemTime.wMilliseconds);

    TDateTime Date;
    Date = SystemTime;
    EXPECT_EQ("2024 03 05 07 08 09", Fields(Date));

    SYSTEMTIME Invalid = SystemTime;
    Invalid.wDay = 30;
    Invalid.wMonth = 2;
    // Unlike FromString, which leaves an invalid date's fields in place, this assignment clears
    // them.
    Date = Invalid;
    EXPECT_EQ("0000 00 00 00 00 00", Fields(Date));
}

uint64_t Ticks(const FILETIME& FileTime)
{
    // The cast has to come before the shift, since shifting a 32-bit value by 32 is undefined.
    return static_cast<uint64_t>(FileTime.dwHighDateTime) << 32 | FileTime.dwLowDateTime;
}

// The count is in units of 100 ns from 1601. Year 60100 is out of reach because some 58,499 years
// make about 1.846e19 units, just above the 64-bit limit of about 1.845e19.
TEST(DateTime, FileTime)
{
    EXPECT_EQ(0u, Ticks(TDateTime(1601, 1, 1).GetFILETIME(0)));
    EXPECT_EQ(116444736000000000ull, Ticks(TDateTime(1970, 1, 1).GetFILETIME(0)));

    const FILETIME FileTime = TDateTime(2024, 3, 5, 7, 8, 9).GetFILETIME(123);
    // 63845219289 - 50491123200 = 13354096089 seconds, times 10,000,000, plus 123 ms as 1,230,000
    // units.
    EXPECT_EQ(133540960891230000ull, Ticks(FileTime));
    TDateTime Date;
    Date = FileTime;
    EXPECT_EQ("2024 03 05 07 08 09", Fields(Date));

    // Before 1601, invalid, or too far ahead for the count: all ones.
    for (const TDateTime& NoTime :
         {TDateTime(1600, 12, 31, 23, 59, 59), TDateTime(2024, 2, 30), TDateTime(60100, 1, 1)})
        EXPECT_EQ(UINT64_MAX, Ticks(NoTime.GetFILETIME(0))) << Fields(NoTime);

    Date = FILETIME{0xFFFFFFFFu, 0xFFFFFFFFu};
    EXPECT_EQ("0000 00 00 00 00 00", Fields(Date));
}

TEST(DateTime, CurrentTimeFollowsTheSystemClock)
{
    // Reading the clock before and after brackets the result without needing a tolerance. The
    // bounds contain no time zone shift, so the local time has to agree with the count from
    // time().
    const uint64_t qwBefore = static_cast<uint64_t>(time(nullptr));
    // Starts outside the valid range, so the check below proves that it was written.
    unsigned uMilliseconds = 1000;
    TDateTime Now;
    EXPECT_EQ(&Now, &Now.GetCurrentLocal(uMilliseconds));
    const uint64_t qwAfter = static_cast<uint64_t>(time(nullptr));

    EXPECT_LT(uMilliseconds, 1000u);
    EXPECT_GE(static_cast<uint64_t>(Now), qwBefore + TDateTime::ms_qwEpochOffset);
    EXPECT_LE(static_cast<uint64_t>(Now), qwAfter + TDateTime::ms_qwEpochOffset);

    TDateTime Global;
    Global.GetCurrentGlobal(uMilliseconds);
    EXPECT_TRUE(Global.IsValid());
}

// Setting the clock must never reach the real shell: the tests run as root.
class SetClockTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The record and the status are static and outlive a single test, so they are reset before
        // the recorder goes in.
        ms_Recorded.clear();
        ms_iStatus = 0;
        m_pOldRunner = SetShellCommandRunner(Record);
    }
    void TearDown() override { SetShellCommandRunner(m_pOldRunner); }

    // Static because the runner is called with just the command and no object; that is also why
    // its data is static. It keeps a copy of the text and answers with the status the test chose.
    static int Record(const char* pCommand)
    {
        ms_Recorded.push_back(pCommand);
        return ms_iStatus;
    }

    static std::vector<std::string> ms_Recorded;
    static int ms_iStatus;

private:
    TShellCommandRunner m_pOldRunner = nullptr;
};

std::vector<std::string> SetClockTest::ms_Recorded;
int SetClockTest::ms_iStatus = 0;

TEST_F(SetClockTest, RunsTheDateCommandToTheMinute)
{
    // The digits are month, day, hour, minute and year: 03 05 07 08 2024. The 9 seconds are
    // dropped.
    EXPECT_TRUE(TDateTime(2024, 3, 5, 7, 8, 9).SetAsCurrentLocal(0));
    EXPECT_TRUE(TDateTime(1000, 12, 31, 23, 59, 0).SetAsCurrentLocal(0));
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ((std::vector<std::string>{"date 030507082024", "date 123123591000"}), ms_Recorded);
}

TEST_F(SetClockTest, FailingCommandIsAFailure)
{
    ms_iStatus = 1;
    EXPECT_FALSE(TDateTime(2024, 3, 5, 7, 8, 9).SetAsCurrentLocal(0));
    ms_iStatus = -1;
    EXPECT_FALSE(TDateTime(2024, 3, 5, 7, 8, 9).SetAsCurrentLocal(0));
    EXPECT_EQ(2u, ms_Recorded.size());
}

// A year of other than four digits would split the command apart.
TEST_F(SetClockTest, InvalidDatesAndOtherYearsRunNothing)
{
    for (const TDateTime& Date : {TDateTime(2023, 2, 29, 7, 8, 9), TDateTime(999, 3, 5, 7, 8, 9),
                                  TDateTime(10000, 3, 5, 7, 8, 9), TDateTime()})
        EXPECT_FALSE(Date.SetAsCurrentLocal(0)) << Fields(Date);
    // The recorder would have reported success, so the refusals have to come before the command is
    // run. 999 and 10000 lie just outside the four-digit years.
    EXPECT_TRUE(ms_Recorded.empty());
}

} // namespace
