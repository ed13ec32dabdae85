/*
 * Converts between calendar fields and a count of seconds from 0001-01-01 00:00:00, through which
 * the file time, the system clock and the day of the week are reached. Fields become seconds by a
 * closed formula; seconds become fields by taking off groups of 400, 100, 4 and 1 years.
 * Arithmetic works on the fields themselves, each step carrying or borrowing into the next larger
 * unit. The fields may therefore hold an invalid date, which the seconds form reports as all ones.
 */
#include "YRB_YTL/date_time.h"

#include "YRB_YTL/process.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <sys/time.h>

namespace
{

constexpr QWORD SECONDS_PER_DAY = 86400;
constexpr QWORD DAYS_PER_400_YEARS = 146097;
constexpr QWORD DAYS_PER_100_YEARS = 36524;
constexpr QWORD DAYS_PER_4_YEARS = 1461;
constexpr QWORD DAYS_PER_YEAR = 365;
constexpr QWORD FILETIME_TICKS_PER_MS = 10000;
constexpr QWORD FILETIME_TICKS_PER_SECOND = 10000000;

// Days of the year that precede each month, indexed like ms_MonthDays by [leap year][month - 1].
constexpr unsigned g_DaysBeforeMonth[2][12] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335}};

// The fields must make a valid date.
constexpr QWORD SecondsOf(unsigned uYear, unsigned uMonth, unsigned uDay, unsigned uHour,
                          unsigned uMinute, unsigned uSecond)
{
    // Only the full years before this one count. For 1970 that is 1969 years: 718685 + 492 - 19 +
    // 4 = 719162 days, or 62135596800 seconds. Year 0 would wrap here, so callers check validity
    // first.
    const QWORD qwYears = uYear - 1;
    const QWORD qwDays = qwYears * 365 + qwYears / 4 - qwYears / 100 + qwYears / 400 +
                         g_DaysBeforeMonth[TDateTime::IsLeapYear(uYear)][uMonth - 1] + uDay - 1;
    return ((qwDays * 24 + uHour) * 60 + uMinute) * 60 + uSecond;
}

// Constant expressions, so both are set before any constructor runs.
constexpr QWORD g_qwEpochOffset = SecondsOf(1970, 1, 1, 0, 0, 0);
constexpr QWORD g_qwFILETIME_Offset = SecondsOf(1601, 1, 1, 0, 0, 0);

// One step up; past its last value the field wraps to its first value and the
// answer is true (a carry). A field beyond its range carries as well.
bool StepUp(unsigned& uField, unsigned uFirst, unsigned uLast)
{
    if (uField >= uLast)
    {
        uField = uFirst;
        return true;
    }
    ++uField;
    return false;
}

// One step down; below its first value the field wraps to its last value and
// the answer is true (a borrow).
bool StepDown(unsigned& uField, unsigned uFirst, unsigned uLast)
{
    if (uField <= uFirst)
    {
        uField = uLast;
        return true;
    }
    --uField;
    return false;
}

} // namespace

const QWORD TDateTime::ms_qwEpochOffset = g_qwEpochOffset;
const QWORD TDateTime::ms_qwFILETIME_Offset = g_qwFILETIME_Offset;

// --- validity and the seconds form -------------------------------------------

unsigned TDateTime::GetDaysInMonth() const
{
    // The month indexes the table below, so it is checked first. The answer 0 lets no day pass in
    // IsValid, which needs no month test of its own.
    if (m_uMonth < 1 || m_uMonth > 12)
        return 0;
    return ms_MonthDays[IsLeapYear(m_uYear)][m_uMonth - 1];
}

bool TDateTime::IsValid() const
{
    return m_uYear != 0 && m_uDay >= 1 && m_uDay <= GetDaysInMonth() && m_uHour <= 23 &&
           m_uMinute <= 59 && m_uSecond <= 59;
}

TDateTime::operator QWORD() const
{
    if (!IsValid())
        return INVALID_SECONDS;
    return SecondsOf(m_uYear, m_uMonth, m_uDay, m_uHour, m_uMinute, m_uSecond);
}

TDateTime& TDateTime::operator=(QWORD qwSeconds)
{
    // Day 146096, the last of the first cycle, shows why the two limits of 3 are needed. It gives
    // 4 centuries, held to 3, which leaves 36524 days; then 24 groups and 1460 days; then 4 years,
    // held to 3, which leaves 365 days. The year is 300 + 96 + 3 + 1 = 400, and day 365 of a leap
    // year is December 31.
    QWORD qwDays = qwSeconds / SECONDS_PER_DAY;
    const QWORD qwCycles = qwDays / DAYS_PER_400_YEARS;
    qwDays %= DAYS_PER_400_YEARS;
    // The last century of a cycle and the last year of a group are a day
    // longer, so their extra day must not start a new one.
    const QWORD qwCenturies = std::min<QWORD>(qwDays / DAYS_PER_100_YEARS, 3);
    qwDays -= qwCenturies * DAYS_PER_100_YEARS;
    const QWORD qwGroups = qwDays / DAYS_PER_4_YEARS;
    qwDays %= DAYS_PER_4_YEARS;
    const QWORD qwYears = std::min<QWORD>(qwDays / DAYS_PER_YEAR, 3);
    qwDays -= qwYears * DAYS_PER_YEAR;

    // The groups count completed years, and the calendar starts at year 1, hence the added one.
    const QWORD qwYear = 400 * qwCycles + 100 * qwCenturies + 4 * qwGroups + qwYears + 1;
    // Covers all ones as well.
    if (qwYear > UINT_MAX)
    {
        Clear();
        return *this;
    }
    m_uYear = static_cast<unsigned>(qwYear);
    const unsigned* pMonthLengths = ms_MonthDays[IsLeapYear(qwYear)];
    m_uMonth = 1;
    // What is left is a day of the year counted from 0. In a common year, 59 loses 31 and 28 and
    // becomes March 1.
    while (m_uMonth < 12 && qwDays >= pMonthLengths[m_uMonth - 1])
        qwDays -= pMonthLengths[m_uMonth++ - 1];
    m_uDay = static_cast<unsigned>(qwDays) + 1;
    m_uHour = static_cast<unsigned>(qwSeconds / 3600 % 24);
    m_uMinute = static_cast<unsigned>(qwSeconds / 60 % 60);
    m_uSecond = static_cast<unsigned>(qwSeconds % 60);
    return *this;
}

// --- other representations ---------------------------------------------------

TDateTime& TDateTime::operator=(const SYSTEMTIME& SystemTime)
{
    *this = TDateTime(SystemTime.wYear, SystemTime.wMonth, SystemTime.wDay, SystemTime.wHour,
                      SystemTime.wMinute, SystemTime.wSecond);
    // A calendar time with a field out of range is not kept in part: all fields become 0.
    if (!IsValid())
        Clear();
    return *this;
}

TDateTime& TDateTime::operator=(const FILETIME& FileTime)
{
    // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    const QWORD qwTicks =
        static_cast<QWORD>(FileTime.dwHighDateTime) << 32 | FileTime.dwLowDateTime;
    if (qwTicks == INVALID_SECONDS)
    {
        Clear();
        return *this;
    }
    // The division drops the fraction of a second. The sum goes through the assignment from
    // seconds, which splits it into fields.
    return *this = qwTicks / FILETIME_TICKS_PER_SECOND + ms_qwFILETIME_Offset;
}

FILETIME TDateTime::GetFILETIME(unsigned uMilliseconds) const
{
    const QWORD qwSeconds = *this;
    // The largest count of seconds whose ticks still fit, so that a far year
    // gives an invalid time instead of a wrapped one.
    const QWORD qwMaxSeconds =
        (UINT64_MAX / FILETIME_TICKS_PER_MS - uMilliseconds) / 1000 + ms_qwFILETIME_Offset;
    // All ones stays in place unless the date passes the three tests below; the one against 1601
    // also keeps the subtraction from wrapping.
    QWORD qwTicks = UINT64_MAX;
    if (qwSeconds != INVALID_SECONDS && qwSeconds >= ms_qwFILETIME_Offset &&
        qwSeconds <= qwMaxSeconds)
        qwTicks =
            ((qwSeconds - ms_qwFILETIME_Offset) * 1000 + uMilliseconds) * FILETIME_TICKS_PER_MS;
    return FILETIME{static_cast<uint32_t>(qwTicks), static_cast<uint32_t>(qwTicks >> 32)};
}

SYSTEMTIME TDateTime::GetSYSTEMTIME(unsigned uMilliseconds) const
{
    // Day 0, 0001-01-01, is a Monday, so one is added to make Sunday 0. For 1970-01-01, (719162 +
    // 1) % 7 gives 4, a Thursday.
    const QWORD qwDayOfWeek = (static_cast<QWORD>(*this) / SECONDS_PER_DAY + 1) % 7;
    return SYSTEMTIME{static_cast<uint16_t>(m_uYear),     static_cast<uint16_t>(m_uMonth),
                      static_cast<uint16_t>(qwDayOfWeek), static_cast<uint16_t>(m_uDay),
                      static_cast<uint16_t>(m_uHour),     static_cast<uint16_t>(m_uMinute),
                      static_cast<uint16_t>(m_uSecond),   static_cast<uint16_t>(uMilliseconds)};
}

// --- the system clock --------------------------------------------------------

TDateTime& TDateTime::GetCurrentLocal(unsigned& uMilliseconds)
{
    timeval Now;
    gettimeofday(&Now, nullptr);
    uMilliseconds = static_cast<unsigned>(Now.tv_usec / 1000);
    // The system clock counts from 1970, so the offset moves its count to the year 1.
    return *this = static_cast<QWORD>(Now.tv_sec) + ms_qwEpochOffset;
}

TDateTime& TDateTime::GetCurrentGlobal(unsigned& uMilliseconds)
{
    return GetCurrentLocal(uMilliseconds);
}

bool TDateTime::SetAsCurrentLocal(unsigned) const
{
    // "%4d" pads a shorter year with blanks, which would split the command.
    if (!IsValid() || m_uYear < 1000 || m_uYear > 9999)
        return false;
    // The argument is month, day, hour, minute and year run together: 2024-03-05 14:07 gives "date
    // 030514072024".
    const YString Command = YString::Formatted(
        "date %02d%02d%02d%02d%4d", static_cast<int>(m_uMonth), static_cast<int>(m_uDay),
        static_cast<int>(m_uHour), static_cast<int>(m_uMinute), static_cast<int>(m_uYear));
    return RunShellCommand(Command) == 0;
}

// --- arithmetic --------------------------------------------------------------

TDateTime& TDateTime::Repeat(unsigned uCount, void (TDateTime::*pStep)())
{
    // The time taken grows with the count: IncSec(86400) makes 86400 steps to move one day.
    for (; uCount; --uCount)
        (this->*pStep)();
    return *this;
}

void TDateTime::IncSecOnce()
{
    // The carry runs up the chain of steps: one second after 2023-12-31 23:59:59, each field wraps
    // in turn and the year becomes 2024.
    if (StepUp(m_uSecond, 0, 59))
        IncMinOnce();
}

void TDateTime::IncMinOnce()
{
    if (StepUp(m_uMinute, 0, 59))
        IncHourOnce();
}

void TDateTime::IncHourOnce()
{
    if (StepUp(m_uHour, 0, 23))
        IncDayOnce();
}

void TDateTime::IncDayOnce()
{
    // The limit is that of the current month, so it is read before the month moves on. A day
    // beyond it carries too: the invalid February 31 becomes March 1.
    if (StepUp(m_uDay, 1, GetDaysInMonth()))
        IncMonthOnce();
}

void TDateTime::IncMonthOnce()
{
    if (StepUp(m_uMonth, 1, 12))
        ++m_uYear;
}

void TDateTime::DecSecOnce()
{
    if (StepDown(m_uSecond, 0, 59))
        DecMinOnce();
}

void TDateTime::DecMinOnce()
{
    if (StepDown(m_uMinute, 0, 59))
        DecHourOnce();
}

void TDateTime::DecHourOnce()
{
    if (StepDown(m_uHour, 0, 23))
        DecDayOnce();
}

// The last day is that of the month reached, so it is set after the borrow.
void TDateTime::DecDayOnce()
{
    // StepDown is not used here, because its wrap value would have to be known before the month
    // changes. From 2024-03-01 the borrow reaches February first, and the day then becomes 29.
    if (m_uDay > 1)
    {
        --m_uDay;
        return;
    }
    DecMonthOnce();
    m_uDay = GetDaysInMonth();
}

void TDateTime::DecMonthOnce()
{
    // A borrow from year 1 leads to year 0, which IsValid rejects.
    if (StepDown(m_uMonth, 1, 12))
        --m_uYear;
}

TDateTime& TDateTime::IncSec(unsigned uCount)
{
    return Repeat(uCount, &TDateTime::IncSecOnce);
}

TDateTime& TDateTime::IncMin(unsigned uCount)
{
    return Repeat(uCount, &TDateTime::IncMinOnce);
}

TDateTime& TDateTime::IncHour(unsigned uCount)
{
    return Repeat(uCount, &TDateTime::IncHourOnce);
}

TDateTime& TDateTime::IncDay(unsigned uCount)
{
    return Repeat(uCount, &TDateTime::IncDayOnce);
}

TDateTime& TDateTime::IncMonth(unsigned uCount)
{
    return Repeat(uCount, &TDateTime::IncMonthOnce);
}

TDateTime& TDateTime::IncYear(unsigned uCount)
{
    // The day stays as it is, so February 29 of 2024 plus one year is an invalid date.
    m_uYear += uCount;
    return *this;
}

TDateTime& TDateTime::DecSec(unsigned uCount)
{
    return Repeat(uCount, &TDateTime::DecSecOnce);
}

TDateTime& TDateTime::DecMin(unsigned uCount)
{
    return Repeat(uCount, &TDateTime::DecMinOnce);
}

TDateTime& TDateTime::DecHour(unsigned uCount)
{
    return Repeat(uCount, &TDateTime::DecHourOnce);
}

TDateTime& TDateTime::DecDay(unsigned uCount)
{
    return Repeat(uCount, &TDateTime::DecDayOnce);
}

TDateTime& TDateTime::DecMonth(unsigned uCount)
{
    return Repeat(uCount, &TDateTime::DecMonthOnce);
}

TDateTime& TDateTime::DecYear(unsigned uCount)
{
    m_uYear -= uCount;
    return *this;
}

// --- alignment ---------------------------------------------------------------

TDateTime& TDateTime::AlignToMin()
{
    // Each alignment resets one field and passes on to the next smaller unit, so this one ends
    // every chain. Day and month go back to 1, the others to 0.
    m_uSecond = 0;
    return *this;
}

TDateTime& TDateTime::AlignToHour()
{
    m_uMinute = 0;
    return AlignToMin();
}

TDateTime& TDateTime::AlignToDay()
{
    m_uHour = 0;
    return AlignToHour();
}

TDateTime& TDateTime::AlignToMonth()
{
    m_uDay = 1;
    return AlignToDay();
}

TDateTime& TDateTime::AlignToYear()
{
    m_uMonth = 1;
    return AlignToMonth();
}

// --- texts -------------------------------------------------------------------

TDateTime::operator YString() const
{
    // The precision pads with zeros, so a cleared date reads "0000 00 00 00 00 00".
    return YString::Formatted("%.4u %.2u %.2u %.2u %.2u %.2u", m_uYear, m_uMonth, m_uDay, m_uHour,
                              m_uMinute, m_uSecond);
}

YString TDateTime::GetReadableString() const
{
    return YString::Formatted("%.4u/%.2u/%.2u %.2u:%.2u:%.2u", m_uYear, m_uMonth, m_uDay, m_uHour,
                              m_uMinute, m_uSecond);
}

YString TDateTime::GetDate(char cSeparator) const
{
    if (!cSeparator)
        return YString::Formatted("%.4u%.2u%.2u", m_uYear, m_uMonth, m_uDay);
    return YString::Formatted("%.4u%c%.2u%c%.2u", m_uYear, cSeparator, m_uMonth, cSeparator,
                              m_uDay);
}

YString TDateTime::FormatTime(unsigned uSeconds)
{
    // The hours are not reduced to days: 3725 gives "01:02:05" and 360000 gives "100:00:00".
    return YString::Formatted("%.2u:%.2u:%.2u", uSeconds / 3600, uSeconds / 60 % 60, uSeconds % 60);
}

bool FromString(const YString& Text, TDateTime& Date)
{
    // The numbers go straight into the fields. Text after the sixth number is not looked at.
    const int iRead = sscanf(Text.Trimmed(), "%u %u %u %u %u %u", &Date.m_uYear, &Date.m_uMonth,
                             &Date.m_uDay, &Date.m_uHour, &Date.m_uMinute, &Date.m_uSecond);
    return iRead == 6 && Date.IsValid();
}
