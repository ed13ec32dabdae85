#ifndef YRB_YTL_DATE_TIME_H
#define YRB_YTL_DATE_TIME_H

#include "YRB_YTL/basic_types.h"
#include "YRB_YTL/ystring.h"

#include <cstdint>

// A calendar time broken into its parts. The day of the week counts from
// 0 (Sunday) to 6 (Saturday).
struct SYSTEMTIME
{
    uint16_t wYear;
    uint16_t wMonth;
    uint16_t wDayOfWeek;
    uint16_t wDay;
    uint16_t wHour;
    uint16_t wMinute;
    uint16_t wSecond;
    uint16_t wMilliseconds;
};

// 100-nanosecond intervals since 1601-01-01 00:00:00, low half first; all
// ones is invalid.
struct FILETIME
{
    uint32_t dwLowDateTime;
    uint32_t dwHighDateTime;
};

// A calendar time in whole seconds, on the Gregorian calendar extended back
// to the year 1. No time zone is kept: local and global time are the same.
// Its seconds form counts from 0001-01-01 00:00:00; all ones stands for an
// invalid date. Arithmetic steps one unit at a time with carry and never
// adjusts the day, so IncMonth on January 31 gives the invalid February 31.
class TDateTime
{
public:
    static constexpr QWORD INVALID_SECONDS = static_cast<QWORD>(-1);

    // Seconds forms of 1970-01-01 and 1601-01-01.
    static const QWORD ms_qwEpochOffset;
    static const QWORD ms_qwFILETIME_Offset;

    // Indexed [leap year][month - 1].
    static constexpr unsigned ms_MonthDays[2][12] = {
        {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
        {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

    static constexpr bool IsLeapYear(QWORD qwYear)
    {
        return (qwYear % 4 == 0 && qwYear % 100 != 0) || qwYear % 400 == 0;
    }

    TDateTime() = default;
    TDateTime(unsigned uYear, unsigned uMonth, unsigned uDay, unsigned uHour = 0,
              unsigned uMinute = 0, unsigned uSecond = 0)
        : m_uYear(uYear), m_uMonth(uMonth), m_uDay(uDay), m_uHour(uHour), m_uMinute(uMinute),
          m_uSecond(uSecond)
    {
    }

    unsigned GetYear() const { return m_uYear; }
    unsigned GetMonth() const { return m_uMonth; }
    unsigned GetDay() const { return m_uDay; }
    unsigned GetHour() const { return m_uHour; }
    unsigned GetMinute() const { return m_uMinute; }
    unsigned GetSecond() const { return m_uSecond; }

    bool IsValid() const;
    operator QWORD() const;

    // A value that stands for no date (all ones, or a year beyond the range
    // of the fields) clears every field.
    TDateTime& operator=(QWORD qwSeconds);
    // The day of the week and the milliseconds are ignored.
    TDateTime& operator=(const SYSTEMTIME& SystemTime);
    TDateTime& operator=(const FILETIME& FileTime);

    // All ones when the date is invalid, before 1601 or beyond the count's
    // range.
    FILETIME GetFILETIME(unsigned uMilliseconds) const;
    SYSTEMTIME GetSYSTEMTIME(unsigned uMilliseconds) const;

    TDateTime& GetCurrentLocal(unsigned& uMilliseconds);
    TDateTime& GetCurrentGlobal(unsigned& uMilliseconds);
    TDateTime& LocalToGlobal() { return *this; }
    TDateTime& GlobalToLocal() { return *this; }

    // Sets the system clock to this date through the shell, to the minute.
    // Only a valid date with a four-digit year is passed on. Answers false
    // when nothing was run or the command failed; adds no error text.
    bool SetAsCurrentLocal(unsigned uMilliseconds) const;
    // Only local time is kept, so there is nothing to set.
    void SetAsCurrentGlobal(unsigned /*uMilliseconds*/) const {}

    TDateTime& IncSec(unsigned uCount = 1);
    TDateTime& IncMin(unsigned uCount = 1);
    TDateTime& IncHour(unsigned uCount = 1);
    TDateTime& IncDay(unsigned uCount = 1);
    TDateTime& IncMonth(unsigned uCount = 1);
    TDateTime& IncYear(unsigned uCount = 1);
    TDateTime& DecSec(unsigned uCount = 1);
    TDateTime& DecMin(unsigned uCount = 1);
    TDateTime& DecHour(unsigned uCount = 1);
    TDateTime& DecDay(unsigned uCount = 1);
    TDateTime& DecMonth(unsigned uCount = 1);
    TDateTime& DecYear(unsigned uCount = 1);

    TDateTime& AlignToSec() { return *this; }
    TDateTime& AlignToMin();
    TDateTime& AlignToHour();
    TDateTime& AlignToDay();
    TDateTime& AlignToMonth();
    TDateTime& AlignToYear();
    bool IsSecAligned() const { return true; }
    bool IsMinAligned() const { return m_uSecond == 0; }
    bool IsHourAligned() const { return IsMinAligned() && m_uMinute == 0; }
    bool IsDayAligned() const { return IsHourAligned() && m_uHour == 0; }
    bool IsMonthAligned() const { return IsDayAligned() && m_uDay == 1; }
    bool IsYearAligned() const { return IsMonthAligned() && m_uMonth == 1; }

    // "YYYY MM DD hh mm ss", the form FromString reads back.
    operator YString() const;
    // "YYYY/MM/DD hh:mm:ss".
    YString GetReadableString() const;
    // "YYYY<c>MM<c>DD", or "YYYYMMDD" when the separator is 0.
    YString GetDate(char cSeparator) const;

    // "hh:mm:ss" of a duration; the hours may exceed 99.
    static YString FormatTime(unsigned uSeconds);

    friend bool FromString(const YString& Text, TDateTime& Date);

private:
    void Clear() { *this = TDateTime(); }
    unsigned GetDaysInMonth() const;
    TDateTime& Repeat(unsigned uCount, void (TDateTime::*pStep)());

    void IncSecOnce();
    void IncMinOnce();
    void IncHourOnce();
    void IncDayOnce();
    void IncMonthOnce();
    void DecSecOnce();
    void DecMinOnce();
    void DecHourOnce();
    void DecDayOnce();
    void DecMonthOnce();

    unsigned m_uYear = 0;
    unsigned m_uMonth = 0;
    unsigned m_uDay = 0;
    unsigned m_uHour = 0;
    unsigned m_uMinute = 0;
    unsigned m_uSecond = 0;
};

// Reads six numbers separated by white space ("YYYY MM DD hh mm ss") from the
// trimmed text into the date; the numbers read are written even when the
// answer is false. True when all six were read and the date is valid. Adds
// no error text.
bool FromString(const YString& Text, TDateTime& Date);

#endif
