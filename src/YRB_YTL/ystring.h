#ifndef YRB_YTL_YSTRING_H
#define YRB_YTL_YSTRING_H

#include "YRB_YTL/array.h"
#include "YRB_YTL/basic_bitypes.h"

#include <cstdarg>
#include <cstddef>
#include <type_traits>

namespace ystring_detail
{

template <class T> constexpr bool IsNarrowInteger()
{
    return std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
           !std::is_same_v<T, long long> && !std::is_same_v<T, unsigned long long>;
}

// Signed values are sign-extended, unsigned ones zero-extended.
template <class T> auto Widen(T Value)
{
    if constexpr (std::is_signed_v<T>)
        return static_cast<long long>(Value);
    else
        return static_cast<unsigned long long>(Value);
}

} // namespace ystring_detail

// Defined with its text table in string_conv.
enum TAlignment : int;

// The system's one string type: a character array whose last element is
// always the terminating NUL, so the element count is the length + 1 and a
// string is never without storage. Appending grows without fitting (doubling
// amortises repeated appends); assignments and cuts fit the capacity.
class YString : public TArray<char, true>
{
public:
    YString();
    YString(const char* pszText);
    YString(const char* pText, size_t szLength);
    YString(const char* pText1, size_t szLength1, const char* pText2, size_t szLength2);
    YString(char c, size_t szCount);
    YString(const YString& String);
    YString(TAlignment Alignment);

    bool IsEmpty() const { return m_szN == 1; }
    size_t GetLength() const { return m_szN - 1; }
    operator const char*() const { return m_pData; }

    bool operator==(const YString& String) const;
    bool operator==(const char* pszText) const;
    bool operator!=(const YString& String) const { return !(*this == String); }
    bool operator!=(const char* pszText) const { return !(*this == pszText); }
    // Without these a text on the left would compare pointers.
    friend bool operator==(const char* pszText, const YString& String) { return String == pszText; }
    friend bool operator!=(const char* pszText, const YString& String) { return String != pszText; }

    YString& operator=(const YString& String);
    YString& operator=(const char* pszText);
    YString& operator=(char c);
    YString& operator=(bool b);
    YString& operator=(double d);
    YString& operator=(float f);
    YString& operator=(long long ll);
    YString& operator=(unsigned long long ull);

    YString& operator+=(const YString& String);
    YString& operator+=(const char* pszText);
    YString& operator+=(char c);
    YString& operator+=(bool b);
    YString& operator+=(double d);
    YString& operator+=(float f);
    YString& operator+=(long long ll);
    YString& operator+=(unsigned long long ull);

    YString operator+(const YString& String) const { return Plus(String); }
    YString operator+(const char* pszText) const { return Plus(pszText); }
    YString operator+(char c) const { return Plus(c); }
    YString operator+(bool b) const { return Plus(b); }
    YString operator+(double d) const { return Plus(d); }
    YString operator+(float f) const { return Plus(f); }
    YString operator+(long long ll) const { return Plus(ll); }
    YString operator+(unsigned long long ull) const { return Plus(ull); }

    // Narrower integers (int, unsigned, long, size_t...) go through the 64-bit
    // forms; without these an int would be ambiguous among the overloads above.
    template <class T, class = std::enable_if_t<ystring_detail::IsNarrowInteger<T>()>>
    YString& operator=(T Value)
    {
        return *this = ystring_detail::Widen(Value);
    }
    template <class T, class = std::enable_if_t<ystring_detail::IsNarrowInteger<T>()>>
    YString& operator+=(T Value)
    {
        return *this += ystring_detail::Widen(Value);
    }
    template <class T, class = std::enable_if_t<ystring_detail::IsNarrowInteger<T>()>>
    YString operator+(T Value) const
    {
        return Plus(ystring_detail::Widen(Value));
    }

    // An alignment is written as its text ("min", "mid", "max"); these are
    // defined with the alignment's table in string_conv.
    YString& operator=(TAlignment Alignment);
    YString& operator+=(TAlignment Alignment);
    YString operator+(TAlignment Alignment) const { return Plus(Alignment); }

    // Returns the first new character; the new characters are undefined.
    char* Extend(size_t szCount);
    // Returns the first appended character.
    char* Extend(const char* pText, size_t szCount);
    // Returns the buffer for the caller to fill; characters beyond the old
    // length are undefined.
    char* Allocate(size_t szLength);

    YString& WriteInt64(long long llValue, bool bGrouping);
    YString& WriteQWORD(unsigned long long ullValue, bool bGrouping);

    void Format(const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(const char* pszFormat, va_list Args) __attribute__((format(printf, 2, 0)));
    static YString Formatted(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));
    static YString FormattedV(const char* pszFormat, va_list Args)
        __attribute__((format(printf, 1, 0)));

    // Positions and counts beyond the end are clamped to it.
    YString& SetLeft(size_t szN);
    YString& SetRight(size_t szN);
    YString& SetMid(size_t szPos, size_t szN);
    YString Left(size_t szN) const;
    YString Right(size_t szN) const;
    YString Mid(size_t szPos, size_t szN) const;

    YString& Trim();
    YString& TrimLeft();
    YString& TrimRight();
    YString& TrimSingleSpace();
    YString Trimmed() const;
    YString TrimmedLeft() const;
    YString TrimmedRight() const;
    YString TrimmedSingleSpace() const;

    YString& ToUpper();
    YString& ToLower();
    YString GetUpper() const;
    YString GetLower() const;

    void TrimByZero(size_t szStart);

    bool IsTrimmed() const;
    bool IsTrimmedSingleSpace() const;
    bool IsEmptyOrSpaces() const;

    // Searches answer YRB_NPOS for not found. Reverse searches from YRB_NPOS
    // find nothing: to search from the end, start at YRB_NPOS - 1.
    size_t Find(char c, size_t szStart = 0) const;
    size_t Find(const char* pszPattern, size_t szStart = 0) const;
    size_t FindOneOf(const char* pszSet, size_t szStart = 0) const;
    size_t FindRev(char c, size_t szStart) const;
    size_t FindRev(const char* pszPattern, size_t szStart) const;
    size_t FindOneOfRev(const char* pszSet, size_t szStart) const;

    // --- text utilities ----------------------------------------------------

    // Line ends: LF to CR LF and back; a lone CR stays.
    YString NToRN() const;
    YString RNToN() const;
    // Without the accelerator marks: "&" goes, the character after it stays
    // (so "&&" gives "&"); a last single "&" goes too.
    YString UnAccelerated() const;
    size_t GetNoSpecCharactersLength() const;
    // NUL, TAB, LF and CR.
    static bool IsSpecChar(char c);

    // The 62-digit alphabet "0".."9", "A".."Z", "a".."z". Values above 61 give
    // "z"; a character outside the alphabet gives all ones.
    static char ValueToAlphabet(unsigned uValue);
    static unsigned AlphabetToValue(char c);

    // Local time of the process's time zone.
    static YString CurrentTimeString();
    static YString CurrentDateString();
    static YString DateTimeString(const YString& Date, const YString& Time);
    static YString CurrentDateTimeString();

    // qsort comparisons over arrays of YString, answering -1, 0 or +1. The
    // case-insensitive ones take characters as signed, so bytes from 0x80 come
    // first; QSortFunctionCase compares unsigned bytes. The numeric ones order
    // by the number all the digits of a text make, then without case. The
    // file forms compare only the file-name parts.
    static int QSortFunctionCase(const void* p1, const void* p2);
    static int QSortFunctionNoCase(const void* p1, const void* p2);
    static int QSortFunctionNumeric(const void* p1, const void* p2);
    static int QSortFunctionFileNoCase(const void* p1, const void* p2);
    static int QSortFunctionFileNumeric(const void* p1, const void* p2);

private:
    template <class T> YString Plus(const T& Value) const
    {
        YString Result(*this);
        Result += Value;
        return Result;
    }

    YString& Assign(const char* pText, size_t szLength);
    YString& Append(const char* pText, size_t szLength);
    bool IsOwnText(const char* pText) const;
    void ClampRange(size_t& szPos, size_t& szN) const;
    size_t SkipSpaceForward() const;
    size_t SkipSpaceBackward(size_t szFirst) const;
};

// A text range's empty default is {"1", "0"}.
template <> inline YString SegmentDefaultFirst<YString>()
{
    return YString("1");
}

template <> inline YString SegmentDefaultLast<YString>()
{
    return YString("0");
}

// Returned by reference wherever there is no text to give.
extern const YString g_EmptyString;

#endif
