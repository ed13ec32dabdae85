/*
 * Turns texts into numbers, booleans and alignments, and alignments back into text. The integer
 * overloads share ReadInteger, which trims the text and tries the short negative form for unsigned
 * types, then hexadecimal, then decimal; the value is stored only once a form has matched the
 * whole text. Alignments go through a table built before main. The string_conv_detail functions at
 * the end cut texts into the pieces that the header's geometry and three-value templates then
 * convert.
 */
#include "YRB_YTL/string_conv.h"

#include "YRB_YTL/ystrings.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace
{

TEnumStringConv<TAlignment> BuildAlignmentStringConv()
{
    TArray<TEnumStringConvItem<TAlignment>, false> Rows(3);
    Rows[0].Set(ALIGN_MIN, "min");
    Rows[1].Set(ALIGN_MID, "mid");
    Rows[2].Set(ALIGN_MAX, "max");
    return TEnumStringConv<TAlignment>(Rows);
}

bool StartsWithDigit(const YString& Text)
{
    // An empty text shows its terminating zero here, which is no digit. The cast matters because
    // isdigit is undefined for negative char values.
    return isdigit(static_cast<unsigned char>(static_cast<const char*>(Text)[0])) != 0;
}

// Keeps out what strtoll and strtoull would accept: trailing characters as in "12a", and a minus
// sign for an unsigned type, which strtoull would negate. An empty text or a lone sign passes here
// and is caught in ReadDecimal.
bool HasDecimalForm(const YString& Text, bool bSigned)
{
    const char* pszText = Text;
    size_t szI = 0;
    if (bSigned && (pszText[0] == '+' || pszText[0] == '-'))
        szI = 1;
    for (; szI < Text.GetLength(); ++szI)
    {
        if (!isdigit(static_cast<unsigned char>(pszText[szI])))
            return false;
    }
    return true;
}

// "-1" to "-8": the eight largest values of an unsigned type, sign-extended
// to its full width.
template <class T> bool ReadLargestValue(const YString& Text, T& Value)
{
    const char* pszText = Text;
    if (Text.GetLength() != 2 || pszText[0] != '-' || pszText[1] < '1' || pszText[1] > '8')
        return false;
    // For unsigned char, "-1" gives 255 and "-8" gives 248.
    Value = static_cast<T>(-static_cast<long long>(pszText[1] - '0'));
    return true;
}

// Read in 64 bits and then narrowed only when the value survives it: an out
// of range text fails rather than wrapping.
template <class T> bool ReadDecimal(const YString& Text, T& Value)
{
    constexpr bool bSigned = std::is_signed_v<T>;
    using TWide = std::conditional_t<bSigned, long long, unsigned long long>;
    if (!HasDecimalForm(Text, bSigned))
        return false;
    const char* pszText = Text;
    char* pEnd = nullptr;
    // A successful conversion does not clear errno, so an ERANGE left from an earlier call would
    // fail a good text.
    errno = 0;
    TWide Wide;
    if constexpr (bSigned)
        Wide = strtoll(pszText, &pEnd, 10);
    else
        Wide = strtoull(pszText, &pEnd, 10);
    // A sign alone has no digits.
    if (pEnd == pszText || errno == ERANGE || static_cast<TWide>(static_cast<T>(Wide)) != Wide)
        return false;
    // For unsigned char, "300" narrows to 44, which no longer equals 300, so it has already failed
    // above.
    Value = static_cast<T>(Wide);
    return true;
}

template <class T> bool ReadInteger(YString Text, T& Value)
{
    Text.Trim();
    if (Text.IsEmpty())
        return false;
    if constexpr (std::is_unsigned_v<T>)
    {
        if (ReadLargestValue(Text, Value))
            return true;
    }
    // A failed hexadecimal attempt leaves Value alone, so decimal can follow. Two digits per byte
    // allow "0xFFFF" for a short but not "0x10000", which decimal then rejects for its "x".
    return ReadHexValue<T, 2 * sizeof(T)>(Text, Value) || ReadDecimal(Text, Value);
}

} // namespace

// Built right after the per-thread storage and g_EmptyString.
const TEnumStringConv<TAlignment> g_Alignment_StringConv __attribute__((init_priority(103))) =
    BuildAlignmentStringConv();

YString::YString(TAlignment Alignment) : YString(g_Alignment_StringConv.Write(Alignment)) {}

YString& YString::operator=(TAlignment Alignment)
{
    // A value without a row fails inside Write, before the string is changed.
    return *this = g_Alignment_StringConv.Write(Alignment);
}

YString& YString::operator+=(TAlignment Alignment)
{
    return *this += g_Alignment_StringConv.Write(Alignment);
}

bool FromString(YString Text, bool& bValue)
{
    Text.Trim();
    // Only the leading digits count: "0.5" gives false and "2 items" gives true, while "-1" starts
    // with no digit and fails.
    const bool bNumber = StartsWithDigit(Text);
    if (Text == "false" || Text == "No" || (bNumber && strtol(Text, nullptr, 10) == 0))
    {
        bValue = false;
        return true;
    }
    if (Text == "true" || Text == "Yes" || bNumber)
    {
        bValue = true;
        return true;
    }
    return false;
}

bool FromString(YString Text, unsigned char& ucValue)
{
    return ReadInteger(Text, ucValue);
}

bool FromString(YString Text, short& sValue)
{
    return ReadInteger(Text, sValue);
}

bool FromString(YString Text, unsigned short& usValue)
{
    return ReadInteger(Text, usValue);
}

bool FromString(YString Text, int& iValue)
{
    return ReadInteger(Text, iValue);
}

bool FromString(YString Text, unsigned& uValue)
{
    return ReadInteger(Text, uValue);
}

bool FromString(YString Text, long& lValue)
{
    return ReadInteger(Text, lValue);
}

bool FromString(YString Text, unsigned long& ulValue)
{
    return ReadInteger(Text, ulValue);
}

bool FromString(YString Text, long long& llValue)
{
    return ReadInteger(Text, llValue);
}

bool FromString(YString Text, unsigned long long& ullValue)
{
    return ReadInteger(Text, ullValue);
}

bool FromString(const char* pszText, double& dValue)
{
    // Without a match sscanf stores nothing. The decimal point it expects follows the C locale.
    return sscanf(pszText, "%lf", &dValue) == 1;
}

bool FromString(const char* pszText, float& fValue)
{
    return sscanf(pszText, "%f", &fValue) == 1;
}

namespace string_conv_detail
{

bool Unbracket(YString& Text, char cOpen, char cClose)
{
    Text.Trim();
    const size_t szLength = Text.GetLength();
    const char* pszText = Text;
    // The minimum of two keeps one character from serving as both brackets; "()" passes and leaves
    // an empty text.
    if (szLength < 2 || pszText[0] != cOpen || pszText[szLength - 1] != cClose)
        return false;
    Text.SetMid(1, szLength - 2);
    return true;
}

bool SplitInTwo(const YString& Text, const char* pszSeparator, YString& First, YString& Second)
{
    const size_t szSeparator = Text.Find(pszSeparator);
    if (szSeparator == YRB_NPOS)
        return false;
    // First is written before Second is cut from Text, so First must not be the same string as
    // Text. Later separators stay in Second: "1;2;3" splits into "1" and "2;3".
    First = Text.Left(szSeparator).Trim();
    Second = Text.Mid(szSeparator + strlen(pszSeparator), YRB_NPOS).Trim();
    return true;
}

void ThrowInvalidFormat(const char* pszText)
{
    ThrowErrorText(YString("Invalid format: \"") + pszText + "\".");
}

void SplitIntoThree(const YString& Text, const char* pszSeparator, YString (&Pieces)[3])
{
    YStrings List;
    List.SplitString(Text, pszSeparator,
                     YStrings::SPLIT_KEEP_EMPTY_FIRST | YStrings::SPLIT_KEEP_EMPTY_MIDDLE |
                         YStrings::SPLIT_KEEP_EMPTY_LAST,
                     true);
    // Checked before anything is assigned, so a wrong count leaves Pieces untouched and the loop
    // below has an item for each target.
    if (List.GetN() != 3)
        ThrowInvalidFormat(Text);
    TListIterator<YString> Piece = List.GetFirst();
    for (YString& Target : Pieces)
    {
        Target = *Piece;
        Piece = Piece.GetNext();
    }
}

} // namespace string_conv_detail
