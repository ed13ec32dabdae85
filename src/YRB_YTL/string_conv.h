#ifndef YRB_YTL_STRING_CONV_H
#define YRB_YTL_STRING_CONV_H

#include "YRB_YTL/array.h"
#include "YRB_YTL/basic_bitypes.h"
#include "YRB_YTL/debug.h"
#include "YRB_YTL/ystring.h"

#include <cstddef>
#include <type_traits>

// Places named in messages: part of the message text, not lines of this file.
constexpr const char* YRB_STRING_CONV_SOURCE = "YRB_YTL/string_conv";
constexpr int YRB_STRING_CONV_SET_LINE = 28;
constexpr int YRB_STRING_CONV_WRITE_LINE = 80;

// ---------------------------------------------------------------------------
// Enumeration text tables. A table is built once before main from rows added
// to an array, and only read afterwards, by any thread.

template <class T> struct TEnumStringConvItem
{
    // The table's texts are the program's own constants, so an untrimmed one
    // is a fault in the source.
    void Set(T Value, const char* pszText)
    {
        m_Value = Value;
        m_Text = pszText;
        YRB_VERIFY(m_Text.IsTrimmed(), YRB_STRING_CONV_SOURCE, YRB_STRING_CONV_SET_LINE);
    }

    T m_Value = T();
    YString m_Text;
};

template <class T> class TEnumStringConv : public TArray<TEnumStringConvItem<T>, false>
{
public:
    explicit TEnumStringConv(const TArray<TEnumStringConvItem<T>, false>& Rows)
        : TArray<TEnumStringConvItem<T>, false>(Rows)
    {
    }

    // The text of the first row with the value; a value without a row fails.
    YString Write(T Value) const
    {
        for (size_t szI = 0; szI < this->GetN(); ++szI)
        {
            if ((*this)[szI].m_Value == Value)
                return (*this)[szI].m_Text;
        }
        ThrowFailureCondition(YRB_STRING_CONV_SOURCE, YRB_STRING_CONV_WRITE_LINE);
    }

    // The value of the first row whose text equals the trimmed text, case
    // included; without one the value is left as it was.
    bool Read(YString Text, T& Value) const
    {
        Text.Trim();
        for (size_t szI = 0; szI < this->GetN(); ++szI)
        {
            if ((*this)[szI].m_Text == Text)
            {
                Value = (*this)[szI].m_Value;
                return true;
            }
        }
        return false;
    }
};

// Where a thing sits along one axis; layouts use one per axis as
// TSize<TAlignment>.
enum TAlignment : int
{
    ALIGN_MIN = 1, // left or top
    ALIGN_MAX = 2, // right or bottom
    ALIGN_MID = 3
};

// Rows "min", "mid", "max". Built right after the per-thread storage and the
// empty string, so that no other static object can meet it unbuilt.
extern const TEnumStringConv<TAlignment> g_Alignment_StringConv;

// ---------------------------------------------------------------------------
// Conversions that answer false for a bad text and add no error text. The
// YString forms trim their copy of the text; on failure a number or a
// boolean is left as it was, a geometry value may be partly written.

// "false", "No" or a leading decimal number 0 give false; "true", "Yes" or
// any other leading decimal number give true; case counts.
bool FromString(YString Text, bool& bValue);

// Decimal, "0x" hexadecimal (the type's full width of digits at most) and,
// for unsigned types, "-1" to "-8" for the eight largest values. Decimal
// texts outside the type's range fail instead of wrapping. long and
// unsigned long are 64 bits wide and read like long long.
bool FromString(YString Text, unsigned char& ucValue);
bool FromString(YString Text, short& sValue);
bool FromString(YString Text, unsigned short& usValue);
bool FromString(YString Text, int& iValue);
bool FromString(YString Text, unsigned& uValue);
bool FromString(YString Text, long& lValue);
bool FromString(YString Text, unsigned long& ulValue);
bool FromString(YString Text, long long& llValue);
bool FromString(YString Text, unsigned long long& ullValue);

// Leading white space is skipped and anything after the number is ignored.
bool FromString(const char* pszText, double& dValue);
bool FromString(const char* pszText, float& fValue);

inline bool FromString(YString Text, TAlignment& Alignment)
{
    return g_Alignment_StringConv.Read(Text, Alignment);
}

namespace string_conv_detail
{

// 0 to 15, or -1 for a character that is no hexadecimal digit.
inline int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace string_conv_detail

// "0x" (lower case) and hexadecimal digits, at most N of them; the text is
// taken as it is, untrimmed. The digits fill T's width, so a set top bit
// makes a signed value negative ("0xFFFF" read as short is -1).
template <class T, size_t N> bool ReadHexValue(const YString& Text, T& Value)
{
    const char* pszText = Text;
    const size_t szLength = Text.GetLength();
    if (szLength > N + 2 || pszText[0] != '0' || pszText[1] != 'x')
        return false;
    using TUnsigned = std::make_unsigned_t<T>;
    TUnsigned uValue = 0;
    for (size_t szI = 2; szI < szLength; ++szI)
    {
        const int iDigit = string_conv_detail::HexDigitValue(pszText[szI]);
        if (iDigit < 0)
            return false;
        uValue = static_cast<TUnsigned>((uValue << 4) | static_cast<TUnsigned>(iDigit));
    }
    Value = static_cast<T>(uValue);
    return true;
}

// ---------------------------------------------------------------------------
// Geometry texts: "(" x ";" y ")", "<" width ";" height ">",
// "[" first ";" last ")" and "[" left ";" top " - " right ";" bottom ")".

namespace string_conv_detail
{

// Trims Text and takes the opening and closing characters off it; false when
// they are not there.
bool Unbracket(YString& Text, char cOpen, char cClose);
// The trimmed texts before and after the first separator; false without one.
bool SplitInTwo(const YString& Text, const char* pszSeparator, YString& First, YString& Second);

// A text range takes the trimmed component itself, which may be empty.
inline bool ReadComponent(const YString& Text, YString& Value)
{
    Value = Text;
    return true;
}

template <class T> bool ReadComponent(const YString& Text, T& Value)
{
    return FromString(Text, Value);
}

template <class T> bool ReadPair(YString Text, char cOpen, char cClose, T& First, T& Second)
{
    YString FirstText;
    YString SecondText;
    return Unbracket(Text, cOpen, cClose) && SplitInTwo(Text, ";", FirstText, SecondText) &&
           ReadComponent(FirstText, First) && ReadComponent(SecondText, Second);
}

} // namespace string_conv_detail

template <class T> bool FromString(YString Text, TPoint<T>& Point)
{
    return string_conv_detail::ReadPair(Text, '(', ')', Point.x, Point.y);
}

template <class T> bool FromString(YString Text, TSize<T>& Size)
{
    return string_conv_detail::ReadPair(Text, '<', '>', Size.width, Size.height);
}

// First < last is not required.
template <class T> bool FromString(YString Text, TSegment<T>& Segment)
{
    return string_conv_detail::ReadPair(Text, '[', ')', Segment.m_First, Segment.m_Last);
}

// The members read before a bad one keep their new values.
template <class T> bool FromString(YString Text, TRect<T>& Rect)
{
    YString LeftTop, RightBottom, Left, Top, Right, Bottom;
    return string_conv_detail::Unbracket(Text, '[', ')') &&
           string_conv_detail::SplitInTwo(Text, " - ", LeftTop, RightBottom) &&
           string_conv_detail::SplitInTwo(LeftTop, ";", Left, Top) &&
           string_conv_detail::SplitInTwo(RightBottom, ";", Right, Bottom) &&
           FromString(Left, Rect.left) && FromString(Top, Rect.top) &&
           FromString(Right, Rect.right) && FromString(Bottom, Rect.bottom);
}

// ---------------------------------------------------------------------------
// Conversions that throw: a bad text adds "Invalid format: \"<text>\"." to
// the calling thread's error text, quoting the text as passed, and throws
// T_YRB_Exception. An enumeration of the application becomes readable by
// declaring a FromString(YString, TItsType&) that reads its table.

namespace string_conv_detail
{

[[noreturn]] void ThrowInvalidFormat(const char* pszText);
// Exactly three pieces, empty ones included, or the invalid-format failure.
void SplitIntoThree(const YString& Text, const char* pszSeparator, YString (&Pieces)[3]);

} // namespace string_conv_detail

template <class T> T ReadFromString(const char* pszText)
{
    T Value{};
    if (!FromString(pszText, Value))
        string_conv_detail::ThrowInvalidFormat(pszText);
    return Value;
}

// A bad piece fails with the piece quoted, not the whole text.
template <class T1, class T2, class T3>
void ReadValues(T1& Value1, T2& Value2, T3& Value3, const YString& Text, const char* pszSeparator)
{
    YString Pieces[3];
    string_conv_detail::SplitIntoThree(Text, pszSeparator, Pieces);
    Value1 = ReadFromString<T1>(Pieces[0]);
    Value2 = ReadFromString<T2>(Pieces[1]);
    Value3 = ReadFromString<T3>(Pieces[2]);
}

#endif
