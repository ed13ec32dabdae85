/*
 * Builds, assigns, formats, cuts, searches and orders text kept in a character array with a
 * closing NUL. The element count m_szN includes that NUL, so a text of n characters takes n + 1
 * elements and can go straight to C functions. Text enters through Assign and Append, which size
 * the block with Allocate or Extend and also accept text lying inside the string itself. Cutting
 * and trimming work out a range and hand it through SetMid back to Assign, while const
 * counterparts such as Mid copy the range into a new string. Numbers become text in a local or
 * per-thread buffer first. Searches answer YRB_NPOS when nothing matches.
 */
#include "YRB_YTL/ystring.h"

#include "YRB_YTL/file_names.h"
#include "YRB_YTL/string_tls_item.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>

// Built right after the per-thread storage, before any ordinary static object
// that could hand it out.
const YString g_EmptyString __attribute__((init_priority(102)));

namespace
{

bool IsSpace(char c)
{
    // The ctype functions are defined only for EOF and unsigned char values, so a negative char
    // must be converted first.
    return isspace(static_cast<unsigned char>(c)) != 0;
}

// The decimal text of a number, written into a buffer of its own. The buffer
// holds the widest "%.8lf" text of any double (309 integer digits), so huge
// values are written in full instead of overflowing.
class TNumberText
{
public:
    explicit TNumberText(long long llValue) { Print("%lld", llValue); }

    // The eight largest values read back as -8 to -1, so they are written so.
    explicit TNumberText(unsigned long long ullValue)
    {
        if (ullValue >= static_cast<unsigned long long>(-8))
            Print("%lld", static_cast<long long>(ullValue));
        else
            Print("%llu", ullValue);
    }

    // Four decimals are always written and trailing zeros stay: 1.5f gives "1.5000", whereas the
    // double 1.5 gives "1.5".
    explicit TNumberText(float fValue) { Print("%.4f", static_cast<double>(fValue)); }

    explicit TNumberText(double dValue)
    {
        Print("%.8lf", dValue);
        // Only a fixed-point text has a point; "inf" and "nan" stay as they are.
        if (!strchr(m_szText, '.'))
            return;
        // Only the length shrinks; the cut zeros remain in the buffer. "2.50000000" becomes "2.5",
        // and "2.00000000" becomes "2." here and "2" below. The point ends the loop, so zeros of
        // the integer part, as in "100.00000000", are kept.
        while (m_szLength > 0 && m_szText[m_szLength - 1] == '0')
            --m_szLength;
        if (m_szText[m_szLength - 1] == '.')
            --m_szLength;
    }

    // Use it together with GetLength: for a double the NUL stands after the zeros that were cut
    // off.
    const char* GetText() const { return m_szText; }
    size_t GetLength() const { return m_szLength; }

private:
    template <class T> void Print(const char* pszFormat, T Value)
    {
        const int iLength = snprintf(m_szText, sizeof(m_szText), pszFormat, Value);
        // snprintf answers the length the whole text would have had, or a negative value on error.
        // An error therefore counts as empty, and a cut text is limited to the characters really
        // stored.
        m_szLength = iLength > 0 ? static_cast<size_t>(iLength) : 0;
        if (m_szLength >= sizeof(m_szText))
            m_szLength = sizeof(m_szText) - 1;
    }

    char m_szText[400];
    size_t m_szLength = 0;
};

// Writes the digits from the least significant, taken from remainders so that
// the most negative value needs no negation. Returns the text's first
// character; the text ends at pEnd.
template <class T> char* WriteGroupedDigits(T Value, char* pEnd)
{
    const bool bNegative = Value < 0;
    char* p = pEnd;
    size_t szDigits = 0;
    // The body runs before the test, so that 0 still gives one digit.
    do
    {
        // The remainder takes the sign of the value: -7 % 10 is -7, and the digit alone is
        // negated.
        const int iDigit = static_cast<int>(Value % 10);
        *--p = static_cast<char>('0' + (iDigit < 0 ? -iDigit : iDigit));
        Value /= 10;
        // A separator is written only while digits remain, so 123456 gives 123'456 without a
        // leading mark. For 1234567 it falls after 567 and after 234, giving 1'234'567.
        if (Value != 0 && ++szDigits % 3 == 0)
            *--p = '\'';
    } while (Value != 0);
    if (bNegative)
        *--p = '-';
    return p;
}

template <class T> YString& AssignGrouped(YString& String, T Value)
{
    // The longest texts have 26 characters: 19 digits, six separators and a minus sign for the
    // lowest signed value, or 20 digits and six separators for the highest unsigned one. No NUL is
    // written, which is why the length is passed on.
    char szText[32];
    char* pEnd = szText + sizeof(szText);
    const char* pFirst = WriteGroupedDigits(Value, pEnd);
    String = YString(pFirst, static_cast<size_t>(pEnd - pFirst));
    return String;
}

// The result must stay a const char*: it makes the bool operators pick the text overload instead
// of calling themselves again.
const char* BoolText(bool b)
{
    return b ? "true" : "false";
}

} // namespace

// --- construction and assignment -------------------------------------------

YString::YString()
{
    Assign("", 0);
}

YString::YString(const char* pszText)
{
    Assign(pszText, strlen(pszText));
}

YString::YString(const char* pText, size_t szLength)
{
    Assign(pText, szLength);
}

YString::YString(const char* pText1, size_t szLength1, const char* pText2, size_t szLength2)
{
    Assign(pText1, szLength1);
    Append(pText2, szLength2);
    FixAllocation();
}

// Allocate has already set the closing NUL, so only the szCount characters are filled; a count of
// 0 gives the empty string.
YString::YString(char c, size_t szCount)
{
    memset(Allocate(szCount), c, szCount);
}

// The base is started empty and the text copied by Assign, so the new string gets a block of its
// own.
YString::YString(const YString& String) : TArray<char, true>()
{
    Assign(String.m_pData, String.GetLength());
}

bool YString::operator==(const YString& String) const
{
    // Equal counts are checked first, which keeps memcmp inside both blocks. Embedded NULs take
    // part in the comparison.
    return m_szN == String.m_szN && memcmp(m_pData, String.m_pData, m_szN) == 0;
}

bool YString::operator==(const char* pszText) const
{
    // Unlike the comparison of two strings, this one ends at the first NUL: a text of 'a', NUL,
    // 'b' equals "a".
    return strcmp(m_pData, pszText) == 0;
}

YString& YString::operator=(const YString& String)
{
    if (this != &String)
        Assign(String.m_pData, String.GetLength());
    return *this;
}

YString& YString::operator=(const char* pszText)
{
    // Assigning the string's own start changes nothing, not even a text with embedded NULs, which
    // strlen would cut short.
    if (pszText != m_pData)
        Assign(pszText, strlen(pszText));
    return *this;
}

YString& YString::operator=(char c)
{
    return Assign(&c, 1);
}

YString& YString::operator=(bool b)
{
    return *this = BoolText(b);
}

YString& YString::operator=(double d)
{
    const TNumberText Text(d);
    return Assign(Text.GetText(), Text.GetLength());
}

YString& YString::operator=(float f)
{
    const TNumberText Text(f);
    return Assign(Text.GetText(), Text.GetLength());
}

YString& YString::operator=(long long ll)
{
    const TNumberText Text(ll);
    return Assign(Text.GetText(), Text.GetLength());
}

YString& YString::operator=(unsigned long long ull)
{
    const TNumberText Text(ull);
    return Assign(Text.GetText(), Text.GetLength());
}

// --- appending --------------------------------------------------------------

YString& YString::operator+=(const YString& String)
{
    return Append(String.m_pData, String.GetLength());
}

YString& YString::operator+=(const char* pszText)
{
    return Append(pszText, strlen(pszText));
}

YString& YString::operator+=(char c)
{
    return Append(&c, 1);
}

YString& YString::operator+=(bool b)
{
    return *this += BoolText(b);
}

YString& YString::operator+=(double d)
{
    const TNumberText Text(d);
    return Append(Text.GetText(), Text.GetLength());
}

YString& YString::operator+=(float f)
{
    const TNumberText Text(f);
    return Append(Text.GetText(), Text.GetLength());
}

YString& YString::operator+=(long long ll)
{
    const TNumberText Text(ll);
    return Append(Text.GetText(), Text.GetLength());
}

YString& YString::operator+=(unsigned long long ull)
{
    const TNumberText Text(ull);
    return Append(Text.GetText(), Text.GetLength());
}

// Makes room for szCount more characters and returns the place of the first, where the old NUL
// stood. The caller has to fill them. With "ab", m_szN is 3; Extend(2) makes it 5, puts the NUL at
// index 4 and returns the address of index 2. The pointer holds only until the storage is resized
// again.
char* YString::Extend(size_t szCount)
{
    const size_t szLength = GetLength();
    Add(szCount);
    m_pData[m_szN - 1] = '\0';
    return m_pData + szLength;
}

char* YString::Extend(const char* pText, size_t szCount)
{
    const size_t szLength = GetLength();
    Append(pText, szCount);
    return m_pData + szLength;
}

char* YString::Allocate(size_t szLength)
{
    // Refused before the one element for the NUL is added to the length.
    if (szLength == YRB_NPOS)
        throw T_YRB_MemoryException();
    // The characters at the front have to survive this call when a string is cut: Assign moves its
    // own text there before allocating.
    SetN(szLength + 1, true);
    m_pData[szLength] = '\0';
    return m_pData;
}

YString& YString::Assign(const char* pText, size_t szLength)
{
    // The whole range must lie in the block when pText does. SetMid relies on this branch, since
    // it passes a pointer into the very text it replaces.
    if (IsOwnText(pText))
    {
        // Moved to the front first: cutting the storage may move it.
        memmove(m_pData, pText, szLength);
        Allocate(szLength);
    }
    else
    {
        char* pData = Allocate(szLength);
        if (szLength)
            memcpy(pData, pText, szLength);
    }
    return *this;
}

YString& YString::Append(const char* pText, size_t szLength)
{
    // Growing may move the storage, so a text inside this string is found
    // again by its offset.
    const bool bOwn = IsOwnText(pText);
    // The offset is taken before Extend, because pText may point to released storage afterwards.
    const size_t szOffset = bOwn ? static_cast<size_t>(pText - m_pData) : 0;
    char* pNew = Extend(szLength);
    if (szLength)
        memmove(pNew, bOwn ? m_pData + szOffset : pText, szLength);
    return *this;
}

bool YString::IsOwnText(const char* pText) const
{
    // The closing NUL counts as own text, so an empty range at the very end, as
    // SetMid(GetLength(), 0) passes it, is recognised too.
    return m_pData && pText >= m_pData && pText < m_pData + m_szN;
}

// --- number texts and formatting --------------------------------------------

YString& YString::WriteInt64(long long llValue, bool bGrouping)
{
    if (bGrouping)
        return AssignGrouped(*this, llValue);
    Format("%lld", llValue);
    return *this;
}

YString& YString::WriteQWORD(unsigned long long ullValue, bool bGrouping)
{
    if (bGrouping)
        return AssignGrouped(*this, ullValue);
    Format("%llu", ullValue);
    return *this;
}

void YString::Format(const char* pszFormat, ...)
{
    va_list Args;
    va_start(Args, pszFormat);
    FormatV(pszFormat, Args);
    va_end(Args);
}

void YString::FormatV(const char* pszFormat, va_list Args)
{
    // The text is built in the thread's buffer and copied only afterwards, so an argument may
    // point into this very string, as in Format("%s!", ...) with its own text. The copy ends at
    // the first NUL.
    TArray<char, true>& Buffer = TStringTLS_Item::Get().m_Buffer;
    // A longer result is cut and still ends in a NUL.
    if (vsnprintf(Buffer.GetDataPtr(), Buffer.GetN(), pszFormat, Args) < 0)
        Buffer[0] = '\0';
    *this = Buffer.GetDataPtr();
}

YString YString::Formatted(const char* pszFormat, ...)
{
    va_list Args;
    va_start(Args, pszFormat);
    YString Result = FormattedV(pszFormat, Args);
    va_end(Args);
    return Result;
}

YString YString::FormattedV(const char* pszFormat, va_list Args)
{
    YString Result;
    Result.FormatV(pszFormat, Args);
    return Result;
}

// --- cutting, trimming and case ----------------------------------------------

YString& YString::SetLeft(size_t szN)
{
    return SetMid(0, szN);
}

YString& YString::SetRight(size_t szN)
{
    // For "hello" and 3 the range starts at 5 - 3 = 2. Asking for more than there is starts at 0
    // and keeps the whole text.
    const size_t szLength = GetLength();
    return SetMid(szN < szLength ? szLength - szN : 0, szN);
}

YString& YString::SetMid(size_t szPos, size_t szN)
{
    ClampRange(szPos, szN);
    return Assign(m_pData + szPos, szN);
}

YString YString::Left(size_t szN) const
{
    return Mid(0, szN);
}

YString YString::Right(size_t szN) const
{
    const size_t szLength = GetLength();
    return Mid(szN < szLength ? szLength - szN : 0, szN);
}

YString YString::Mid(size_t szPos, size_t szN) const
{
    ClampRange(szPos, szN);
    return YString(m_pData + szPos, szN);
}

// Brings any position and count into the text. The position is limited first, so the subtraction
// cannot wrap, and the count is compared with what is left rather than added to the position,
// which could overflow. With length 5, position 3 and count 10 become 3 and 2; position 9 becomes
// 5 with count 0.
void YString::ClampRange(size_t& szPos, size_t& szN) const
{
    const size_t szLength = GetLength();
    if (szPos > szLength)
        szPos = szLength;
    if (szN > szLength - szPos)
        szN = szLength - szPos;
}

size_t YString::SkipSpaceForward() const
{
    size_t szPos = 0;
    while (szPos < GetLength() && IsSpace(m_pData[szPos]))
        ++szPos;
    return szPos;
}

// The end of the text without its trailing white space, not below szFirst.
size_t YString::SkipSpaceBackward(size_t szFirst) const
{
    size_t szEnd = GetLength();
    while (szEnd > szFirst && IsSpace(m_pData[szEnd - 1]))
        --szEnd;
    return szEnd;
}

YString& YString::Trim()
{
    const size_t szFirst = SkipSpaceForward();
    // The lower bound matters for a text of white space only: for three blanks both ends are 3 and
    // the count is 0. Without it the end would run down to 0 and the subtraction would wrap.
    return SetMid(szFirst, SkipSpaceBackward(szFirst) - szFirst);
}

YString& YString::TrimLeft()
{
    return SetMid(SkipSpaceForward(), YRB_NPOS);
}

YString& YString::TrimRight()
{
    return SetLeft(SkipSpaceBackward(0));
}

// Compacts in place: each character read writes at most one, so the write position never passes
// the read position. A run of white space of any kind becomes one blank, so " a \t b " ends as "a
// b".
YString& YString::TrimSingleSpace()
{
    size_t szWrite = 0;
    bool bInSpace = false;
    for (size_t szRead = SkipSpaceForward(); szRead < GetLength(); ++szRead)
    {
        const bool bSpace = IsSpace(m_pData[szRead]);
        if (!bSpace || !bInSpace)
            m_pData[szWrite++] = bSpace ? ' ' : m_pData[szRead];
        bInSpace = bSpace;
    }
    // The loop skipped leading white space but may have written one blank for a trailing run; it
    // is dropped here.
    if (szWrite > 0 && m_pData[szWrite - 1] == ' ')
        --szWrite;
    return SetLeft(szWrite);
}

YString YString::Trimmed() const
{
    const size_t szFirst = SkipSpaceForward();
    return Mid(szFirst, SkipSpaceBackward(szFirst) - szFirst);
}

YString YString::TrimmedLeft() const
{
    return Mid(SkipSpaceForward(), YRB_NPOS);
}

YString YString::TrimmedRight() const
{
    return Left(SkipSpaceBackward(0));
}

YString YString::TrimmedSingleSpace() const
{
    // The method returns a reference to the temporary copy, so the result has to be returned by
    // value.
    return YString(*this).TrimSingleSpace();
}

YString& YString::ToUpper()
{
    for (size_t szI = 0; szI < GetLength(); ++szI)
        m_pData[szI] = static_cast<char>(toupper(static_cast<unsigned char>(m_pData[szI])));
    return *this;
}

YString& YString::ToLower()
{
    for (size_t szI = 0; szI < GetLength(); ++szI)
        m_pData[szI] = static_cast<char>(tolower(static_cast<unsigned char>(m_pData[szI])));
    return *this;
}

YString YString::GetUpper() const
{
    return YString(*this).ToUpper();
}

YString YString::GetLower() const
{
    return YString(*this).ToLower();
}

// Cuts the text at the first embedded NUL at or after szStart; NULs before it stay. Without one
// the text is unchanged.
void YString::TrimByZero(size_t szStart)
{
    if (szStart >= GetLength())
        return;
    const void* pZero = memchr(m_pData + szStart, '\0', GetLength() - szStart);
    if (pZero)
        SetLeft(static_cast<size_t>(static_cast<const char*>(pZero) - m_pData));
}

// --- tests -------------------------------------------------------------------

bool YString::IsTrimmed() const
{
    return IsEmpty() || (!IsSpace(m_pData[0]) && !IsSpace(m_pData[GetLength() - 1]));
}

bool YString::IsTrimmedSingleSpace() const
{
    if (!IsTrimmed())
        return false;
    for (size_t szI = 1; szI < GetLength(); ++szI)
    {
        // White space other than a blank fails at once, a blank only after another blank. Starting
        // at 1 is enough, as IsTrimmed has already ruled out white space at the front.
        if (IsSpace(m_pData[szI]) && (m_pData[szI] != ' ' || m_pData[szI - 1] == ' '))
            return false;
    }
    return true;
}

bool YString::IsEmptyOrSpaces() const
{
    return SkipSpaceForward() == GetLength();
}

// --- searches ----------------------------------------------------------------

size_t YString::Find(char c, size_t szStart) const
{
    // The closing NUL is outside the search, but an embedded NUL can be found.
    if (szStart >= GetLength())
        return YRB_NPOS;
    const void* pFound = memchr(m_pData + szStart, c, GetLength() - szStart);
    return pFound ? static_cast<size_t>(static_cast<const char*>(pFound) - m_pData) : YRB_NPOS;
}

size_t YString::Find(const char* pszPattern, size_t szStart) const
{
    // A start beyond the end is moved to the closing NUL, so an empty pattern is found there: in a
    // text of 5 characters, Find("", 9) gives 5. The search goes no further than the first NUL
    // after the start.
    if (szStart > GetLength())
        szStart = GetLength();
    const char* pFound = strstr(m_pData + szStart, pszPattern);
    return pFound ? static_cast<size_t>(pFound - m_pData) : YRB_NPOS;
}

size_t YString::FindOneOf(const char* pszSet, size_t szStart) const
{
    if (szStart >= GetLength())
        return YRB_NPOS;
    const char* pFound = strpbrk(m_pData + szStart, pszSet);
    return pFound ? static_cast<size_t>(pFound - m_pData) : YRB_NPOS;
}

size_t YString::FindRev(char c, size_t szStart) const
{
    // YRB_NPOS as a start means nothing is left to search, not "from the end". Any other start
    // beyond the text searches all of it.
    if (szStart == YRB_NPOS || IsEmpty())
        return YRB_NPOS;
    // The counter runs one above the position examined, so that index 0 is still tested and the
    // unsigned value never goes below zero.
    for (size_t szPos = szStart < GetLength() ? szStart + 1 : GetLength(); szPos > 0; --szPos)
    {
        if (m_pData[szPos - 1] == c)
            return szPos - 1;
    }
    return YRB_NPOS;
}

size_t YString::FindRev(const char* pszPattern, size_t szStart) const
{
    const size_t szPatternLength = strlen(pszPattern);
    if (szStart == YRB_NPOS || IsEmpty() || szPatternLength > GetLength())
        return YRB_NPOS;
    // szStart limits where a match begins, not where it ends. In "abcabc" the pattern "bc" can
    // begin at 4 at the latest; with a start of 3 the positions 3, 2 and 1 are tried and 1 is
    // returned. An empty pattern matches at the first position tried.
    const size_t szLastPos = GetLength() - szPatternLength;
    for (size_t szPos = (szStart < szLastPos ? szStart : szLastPos) + 1; szPos > 0; --szPos)
    {
        if (memcmp(m_pData + szPos - 1, pszPattern, szPatternLength) == 0)
            return szPos - 1;
    }
    return YRB_NPOS;
}

size_t YString::FindOneOfRev(const char* pszSet, size_t szStart) const
{
    if (szStart == YRB_NPOS || IsEmpty())
        return YRB_NPOS;
    for (size_t szPos = szStart < GetLength() ? szStart + 1 : GetLength(); szPos > 0; --szPos)
    {
        // strchr would find the set's own NUL for a NUL in the text.
        const char c = m_pData[szPos - 1];
        if (c != '\0' && strchr(pszSet, c))
            return szPos - 1;
    }
    return YRB_NPOS;
}

// --- text utilities ------------------------------------------------------------

namespace
{

// The sort comparisons take characters as signed; case is folded through
// the unsigned byte so that bytes from 0x80 never reach toupper negative.
int SignedUpper(char c)
{
    // Where toupper leaves it alone, the byte 0xE9 counts as -23 and sorts before every ASCII
    // character.
    return static_cast<signed char>(toupper(static_cast<unsigned char>(c)));
}

int CompareNoCase(const char* psz1, const char* psz2)
{
    for (;; ++psz1, ++psz2)
    {
        const int i1 = SignedUpper(*psz1);
        const int i2 = SignedUpper(*psz2);
        // The end of a text counts as 0, so "ab" comes before "abc", but a byte from 0x80 comes
        // before the end. Both texts are finished only when the equal values are 0.
        if (i1 != i2)
            return i1 < i2 ? -1 : 1;
        if (i1 == 0)
            return 0;
    }
}

// All the digits of the text read as one decimal number, as strtol reads
// them: no digits give 0 and a number beyond the range of long stays at its
// largest value. Counting as we go needs no buffer, so a text of any length
// is safe.
long DigitsValue(const char* pszText)
{
    long lValue = 0;
    for (; *pszText; ++pszText)
    {
        // Other characters are skipped, not treated as an end, so "a1b2" reads as 12.
        if (*pszText < '0' || *pszText > '9')
            continue;
        const int iDigit = *pszText - '0';
        // The limit is tested before multiplying, as signed overflow is undefined. Once at
        // LONG_MAX the value exceeds the limit for every further digit and stays there.
        lValue = lValue > (LONG_MAX - iDigit) / 10 ? LONG_MAX : lValue * 10 + iDigit;
    }
    return lValue;
}

int CompareNumeric(const char* psz1, const char* psz2)
{
    const long l1 = DigitsValue(psz1);
    const long l2 = DigitsValue(psz2);
    if (l1 != l2)
        return l1 < l2 ? -1 : 1;
    // Equal numbers are decided by the text: "x01" and "x1" both read as 1, and '0' puts "x01"
    // first. "x2" comes before "x10" already by number.
    return CompareNoCase(psz1, psz2);
}

const YString& SortedString(const void* p)
{
    // qsort passes the addresses of the elements, so the sorted array must hold YString objects
    // themselves, not pointers to them.
    return *static_cast<const YString*>(p);
}

YString LocalTimeText(const char* pszFormat)
{
    const time_t Now = time(nullptr);
    tm Local;
    char szText[32];
    // localtime_r: the texts may be asked for on any thread.
    if (!localtime_r(&Now, &Local))
        return YString();
    // strftime returns 0 when the text does not fit, which gives an empty string, as a failed time
    // conversion does.
    return YString(szText, strftime(szText, sizeof(szText), pszFormat, &Local));
}

} // namespace

YString YString::NToRN() const
{
    YString Result;
    for (size_t szI = 0; szI < GetLength(); ++szI)
    {
        // The character before is not looked at, so a line end that is already "\r\n" becomes
        // "\r\r\n"; the input is expected to have bare newlines.
        if (m_pData[szI] == '\n')
            Result += '\r';
        Result += m_pData[szI];
    }
    return Result;
}

YString YString::RNToN() const
{
    YString Result;
    for (size_t szI = 0; szI < GetLength(); ++szI)
    {
        // Only a '\r' directly before '\n' is dropped; a lone one stays. Looking one ahead is
        // within the block even at the last character, where it reads the closing NUL.
        if (m_pData[szI] != '\r' || m_pData[szI + 1] != '\n')
            Result += m_pData[szI];
    }
    return Result;
}

YString YString::UnAccelerated() const
{
    YString Result;
    for (size_t szI = 0; szI < GetLength(); ++szI)
    {
        // The mark is dropped and the character after it copied unexamined: "&File" gives "File",
        // "&&" gives "&", and a mark at the very end disappears.
        if (m_pData[szI] == '&' && ++szI == GetLength())
            break;
        Result += m_pData[szI];
    }
    return Result;
}

size_t YString::GetNoSpecCharactersLength() const
{
    size_t szCount = 0;
    for (size_t szI = 0; szI < GetLength(); ++szI)
    {
        if (!IsSpecChar(m_pData[szI]))
            ++szCount;
    }
    return szCount;
}

bool YString::IsSpecChar(char c)
{
    return c == '\0' || c == '\t' || c == '\n' || c == '\r';
}

char YString::ValueToAlphabet(unsigned uValue)
{
    if (uValue < 10)
        return static_cast<char>('0' + uValue);
    if (uValue < 36)
        return static_cast<char>('A' + uValue - 10);
    if (uValue < 62)
        return static_cast<char>('a' + uValue - 36);
    // Values above 61 share the character of 61, so only 0 to 61 come back unchanged from
    // AlphabetToValue.
    return 'z';
}

unsigned YString::AlphabetToValue(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<unsigned>(c - '0');
    if (c >= 'A' && c <= 'Z')
        return static_cast<unsigned>(c - 'A' + 10);
    if (c >= 'a' && c <= 'z')
        return static_cast<unsigned>(c - 'a' + 36);
    // The largest unsigned value marks a character outside the alphabet; callers must test for it,
    // since ValueToAlphabet would turn it into 'z'.
    return static_cast<unsigned>(-1);
}

YString YString::CurrentTimeString()
{
    return LocalTimeText("%H:%M:%S");
}

YString YString::CurrentDateString()
{
    return LocalTimeText("%Y-%m-%d");
}

YString YString::DateTimeString(const YString& Date, const YString& Time)
{
    return Date + "  " + Time;
}

YString YString::CurrentDateTimeString()
{
    return DateTimeString(CurrentDateString(), CurrentTimeString());
}

int YString::QSortFunctionCase(const void* p1, const void* p2)
{
    // strcmp compares unsigned bytes, so here bytes from 0x80 come after ASCII, the reverse of the
    // order without case. The next line reduces its result to -1, 0 or 1.
    const int iResult = strcmp(SortedString(p1), SortedString(p2));
    return (iResult > 0) - (iResult < 0);
}

int YString::QSortFunctionNoCase(const void* p1, const void* p2)
{
    return CompareNoCase(SortedString(p1), SortedString(p2));
}

int YString::QSortFunctionNumeric(const void* p1, const void* p2)
{
    return CompareNumeric(SortedString(p1), SortedString(p2));
}

int YString::QSortFunctionFileNoCase(const void* p1, const void* p2)
{
    // Only what GetFileName returns is compared. Paths that differ elsewhere count as equal, and
    // qsort leaves the order of equal elements open.
    return CompareNoCase(GetFileName(SortedString(p1)), GetFileName(SortedString(p2)));
}

int YString::QSortFunctionFileNumeric(const void* p1, const void* p2)
{
    return CompareNumeric(GetFileName(SortedString(p1)), GetFileName(SortedString(p2)));
}
