/*
 * Checks text comparison, searching, conversion and date texts, for the greater part by looping
 * over tables of inputs and expected answers. Rows of comparisons are run in both argument orders,
 * so that an answer and its mirror image must agree. The natural comparisons are held only to a
 * sign, the sort functions to exactly -1, 0 or 1, and the latter are also run through a real
 * TArray sort. Current date and time texts are checked by form alone, with the zone set to UTC by
 * a fixture.
 */
#include "YRB_YTL/text_utils.h"
#include "YRB_YTL/ystring.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>
#include <vector>

namespace
{

// Lets the tables ignore the size of an answer: 7 gives 1 - 0 = 1 and -7 gives 0 - 1 = -1.
int Sign(int iValue)
{
    return (iValue > 0) - (iValue < 0);
}

// --- natural comparison ------------------------------------------------------

struct TNaturalCase
{
    const char* pszA;
    const char* pszB;
    int iCase;   // sign of str_alnum_cmp(a, b)
    int iNoCase; // sign of str_alnum_icmp(a, b)
};

TEST(TextUtilsNaturalCompare, OrdersRunsByTheirRules)
{
    // Digit runs compare by value, so 9 comes before 10; equal values put fewer leading zeros
    // first, as in a1 before a01. A digit also comes before a non-digit of lower code: a space is
    // 32 and '1' is 49, yet "a 1" comes after "a1".
    const TNaturalCase Cases[] = {
        {"x9", "x10", -1, -1},
        {"file9", "file10", -1, -1},
        {"100", "099", 1, 1},
        {"12", "13", -1, -1},
        {"a1", "a01", -1, -1},
        {"0", "00", -1, -1},
        {"a007", "a7", 1, 1},
        // Only the first run that differs in leading zeros decides a tie.
        {"a01b1", "a1b01", 1, 1},
        // A later difference in value beats an earlier tie.
        {"a1b2", "a01b1", 1, 1},
        {"7b", "b7", -1, -1},
        {"1", "a", -1, -1},
        {"abc", "abcd", -1, -1},
        {"a 1", "a1", 1, 1},
        {"a0", "a", 1, 1},
        {"", "", 0, 0},
        {"", "a", -1, -1},
        {"", "0", -1, -1},
        {"ABC", "abd", -1, -1},
        {"B", "a", -1, 1},
        {"abc", "ABC", 1, 0},
        {"Img10", "img9", -1, 1},
        // Characters are signed: bytes from 0x80 come before the others, and
        // before the end of the other text.
        {"\xE9", "a", -1, -1},
        {"1\xE9", "1", -1, -1},
        {"", "\xE9", 1, 1},
    };
    for (const TNaturalCase& Case : Cases)
    {
        SCOPED_TRACE(std::string(Case.pszA) + " vs " + Case.pszB);
        EXPECT_EQ(Case.iCase, Sign(str_alnum_cmp(Case.pszA, Case.pszB)));
        EXPECT_EQ(-Case.iCase, Sign(str_alnum_cmp(Case.pszB, Case.pszA)));
        EXPECT_EQ(Case.iNoCase, Sign(str_alnum_icmp(Case.pszA, Case.pszB)));
        EXPECT_EQ(-Case.iNoCase, Sign(str_alnum_icmp(Case.pszB, Case.pszA)));
    }
}

TEST(TextUtilsNaturalCompare, LongDigitRunsCompareWithoutLimit)
{
    // No integer type holds 5000 digits, so the runs cannot be compared as converted numbers. In
    // the first pair length decides before the digits do: 5001 digits starting with 1 beat 5000
    // starting with 9.
    const std::string Nines(5000, '9');
    EXPECT_LT(str_alnum_cmp(("x" + Nines).c_str(), ("x1" + Nines).c_str()), 0);
    EXPECT_EQ(0, str_alnum_cmp(("x" + Nines).c_str(), ("x" + Nines).c_str()));
    EXPECT_LT(str_alnum_cmp((Nines + "8").c_str(), (Nines + "9").c_str()), 0);
}

// --- sort comparisons --------------------------------------------------------

using TSortFunction = int (*)(const void*, const void*);

struct TSortCase
{
    const char* pszName;
    TSortFunction pFunction;
    std::vector<const char*> Input;
    std::vector<const char*> Sorted;
};

// Sorts the input as YString objects, because the functions receive pointers to the elements of
// such an array.
std::vector<std::string> SortedTexts(TSortFunction pFunction, const std::vector<const char*>& Input)
{
    TArray<YString> Strings;
    for (const char* pszText : Input)
        Strings.Add(1) = pszText;
    Strings.Sort(pFunction);
    std::vector<std::string> Result;
    for (size_t szI = 0; szI < Strings.GetN(); ++szI)
        Result.push_back(static_cast<const char*>(Strings[szI]));
    return Result;
}

TEST(TextUtilsSortFunctions, SortArraysOfStrings)
{
    // Byte \xE9 shows the difference in signedness: 233 unsigned sorts last, -23 signed sorts
    // first. In the numeric row A and b count as 0 and so precede 1, 2 and 10. Both kinds of slash
    // end a folder.
    const TSortCase Cases[] = {
        {"case compares unsigned bytes",
         YString::QSortFunctionCase,
         {"b", "\xE9", "a", "B"},
         {"B", "a", "b", "\xE9"}},
        {"no case compares signed characters",
         YString::QSortFunctionNoCase,
         {"b", "ab", "A", "\xE9"},
         {"\xE9", "A", "ab", "b"}},
        {"numeric by value, then without case",
         YString::QSortFunctionNumeric,
         {"img10", "Img2", "img1x", "b", "A"},
         {"A", "b", "img1x", "Img2", "img10"}},
        {"file no case ignores the folders",
         YString::QSortFunctionFileNoCase,
         {"a/c.txt", "z/B.txt", "y\\a.txt"},
         {"y\\a.txt", "z/B.txt", "a/c.txt"}},
        {"file numeric ignores the folders' digits",
         YString::QSortFunctionFileNumeric,
         {"d1/img2", "d9/img1"},
         {"d9/img1", "d1/img2"}},
    };
    for (const TSortCase& Case : Cases)
    {
        SCOPED_TRACE(Case.pszName);
        EXPECT_EQ(std::vector<std::string>(Case.Sorted.begin(), Case.Sorted.end()),
                  SortedTexts(Case.pFunction, Case.Input));
    }
}

struct TCompareCase
{
    const char* pszName;
    TSortFunction pFunction;
    YString A;
    YString B;
    int iExpected;
};

TEST(TextUtilsSortFunctions, AnswerMinusOneZeroOrOne)
{
    const YString Digits('9', 5000);
    const YString Zeros('0', 5000);
    // A tie in number is settled by the text without case: x and 0 both count as 0, then 'x'
    // follows '0'. Numbers too long to hold saturate, so 5000 and 10000 nines tie and a goes
    // before B. In the last row the 7 belongs to the folder and does not count.
    const TCompareCase Cases[] = {
        {"case, far apart", YString::QSortFunctionCase, "a", "z", -1},
        {"case, equal", YString::QSortFunctionCase, "abc", "abc", 0},
        {"case, longer", YString::QSortFunctionCase, "abc", "ab", 1},
        {"no case, equal", YString::QSortFunctionNoCase, "aBc", "AbC", 0},
        {"no case, far apart", YString::QSortFunctionNoCase, "z", "a", 1},
        {"numeric, no digits read as 0", YString::QSortFunctionNumeric, "x", "0", 1},
        {"numeric, digits anywhere", YString::QSortFunctionNumeric, "1a2", "b13", -1},
        {"numeric, same number without case", YString::QSortFunctionNumeric, "IMG7", "img7", 0},
        {"numeric, 5000 digits after a short one", YString::QSortFunctionNumeric, Digits, "1", 1},
        {"numeric, leading zeros of a long text", YString::QSortFunctionNumeric, Zeros + "5", "7",
         -1},
        {"numeric, saturated numbers by their letters", YString::QSortFunctionNumeric,
         YString("a") + Digits, YString("B") + Digits + Digits, -1},
        {"file numeric, a folder only", YString::QSortFunctionFileNumeric, "a/b7/", "c", -1},
    };
    for (const TCompareCase& Case : Cases)
    {
        SCOPED_TRACE(Case.pszName);
        EXPECT_EQ(Case.iExpected, Case.pFunction(&Case.A, &Case.B));
        EXPECT_EQ(-Case.iExpected, Case.pFunction(&Case.B, &Case.A));
    }
}

// --- searches and small helpers ----------------------------------------------

struct TSearchCase
{
    const char* pszText;
    const char* pszPattern;
    long lExpected; // offset, or -1 for none
};

TEST(TextUtilsStristr, FindsWithoutCase)
{
    // An empty pattern is found at offset 0 of a text, but nothing is found in an empty text, not
    // even the empty pattern, where strstr would return the start. In "aab" the attempt at offset
    // 0 fails on its second character and the search must resume at 1.
    const TSearchCase Cases[] = {
        {"hello world", "WoRLD", 6}, {"aab", "ab", 1}, {"abc", "C", 2}, {"abc", "", 0},
        {"abc", "abcd", -1},         {"abc", "x", -1}, {"", "", -1},    {"", "a", -1},
    };
    for (const TSearchCase& Case : Cases)
    {
        SCOPED_TRACE(std::string(Case.pszText) + " / " + Case.pszPattern);
        const char* pFound = stristr(Case.pszText, Case.pszPattern);
        EXPECT_EQ(Case.lExpected, pFound ? pFound - Case.pszText : -1);
    }
}

TEST(TextUtilsNullString, ReplacesOnlyNull)
{
    const char* pszText = "x";
    EXPECT_EQ(pszText, NullString(pszText));
    EXPECT_STREQ("(null)", NullString(nullptr));
}

TEST(TextUtilsAnsiString, CopiesTheTextWithItsNul)
{
    const TAnsiString Empty;
    ASSERT_EQ(1u, Empty.m_Text.GetN());
    EXPECT_EQ('\0', Empty.m_Text[0]);

    char szSource[] = "abc";
    const TAnsiString Copy(szSource);
    // Changing the source after the copy shows that the object has its own characters.
    szSource[0] = 'x';
    ASSERT_EQ(4u, Copy.m_Text.GetN());
    EXPECT_STREQ("abc", Copy.m_Text.GetDataPtr());
}

// --- YString utilities -------------------------------------------------------

struct TConversionCase
{
    const char* pszInput;
    const char* pszExpected;
};

TEST(TextUtilsLineEnds, ConvertEachWay)
{
    // Every \n gains a \r, even one that has it already, so \r\n turns into \r\r\n.
    const TConversionCase ToRN[] = {
        {"a\nb", "a\r\nb"}, {"a\r\nb", "a\r\r\nb"}, {"\n\n", "\r\n\r\n"}, {"", ""}};
    for (const TConversionCase& Case : ToRN)
        EXPECT_EQ(YString(Case.pszExpected), YString(Case.pszInput).NToRN()) << Case.pszInput;

    // Only a \r directly before \n goes, and the result is not scanned again: \r\r\n becomes \r\n
    // and stays so.
    const TConversionCase ToN[] = {
        {"a\r\nb", "a\nb"}, {"a\rb\r", "a\rb\r"}, {"\r\r\n", "\r\n"}, {"\n\r", "\n\r"}, {"", ""}};
    for (const TConversionCase& Case : ToN)
        EXPECT_EQ(YString(Case.pszExpected), YString(Case.pszInput).RNToN()) << Case.pszInput;

    const YString Text("one\ntwo\n\nthree");
    EXPECT_EQ(Text, Text.NToRN().RNToN());
}

TEST(TextUtilsUnAccelerated, DropsTheMarks)
{
    // A mark is dropped and the character after it is kept as it is, even another mark. So "&&&"
    // is a pair giving one & and a lone mark giving nothing.
    const TConversionCase Cases[] = {
        {"&File", "File"}, {"a&&b", "a&b"}, {"Save &As", "Save As"}, {"end&", "end"}, {"&", ""},
        {"&&&", "&"},      {"&&&x", "&x"},  {"plain", "plain"},      {"", ""},
    };
    for (const TConversionCase& Case : Cases)
        EXPECT_EQ(YString(Case.pszExpected), YString(Case.pszInput).UnAccelerated())
            << Case.pszInput;
}

TEST(TextUtilsSpecChars, AreNulTabLfAndCr)
{
    // The counter is an int because a char could not exceed CHAR_MAX and the loop would not end.
    for (int i = CHAR_MIN; i <= CHAR_MAX; ++i)
    {
        const char c = static_cast<char>(i);
        EXPECT_EQ(c == '\0' || c == '\t' || c == '\n' || c == '\r', YString::IsSpecChar(c)) << i;
    }
    // The length is passed because the text contains a NUL; of 7 characters, 4 are special and 3
    // remain.
    EXPECT_EQ(3u, YString("a\0b\t\r\nc", 7).GetNoSpecCharactersLength());
    EXPECT_EQ(0u, YString().GetNoSpecCharactersLength());
}

TEST(TextUtilsAlphabet, ConvertsBothWays)
{
    std::string Alphabet;
    for (unsigned uValue = 0; uValue < 62; ++uValue)
    {
        const char c = YString::ValueToAlphabet(uValue);
        Alphabet += c;
        EXPECT_EQ(uValue, YString::AlphabetToValue(c));
    }
    EXPECT_EQ("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", Alphabet);

    // Values past 61 are clamped to the last letter, so converting them back gives 61.
    for (unsigned uValue : {62u, 100u, UINT_MAX})
        EXPECT_EQ('z', YString::ValueToAlphabet(uValue)) << uValue;
    // '@', '[', '`' and '{' are the direct neighbours of the letter ranges; UINT_MAX marks a
    // character outside the alphabet.
    for (char c : {'-', ' ', '@', '[', '`', '{', '\0', '\xE9'})
        EXPECT_EQ(UINT_MAX, YString::AlphabetToValue(c)) << static_cast<int>(c);
}

// --- date and time texts -----------------------------------------------------

// The process runs in UTC while a test runs; the zone it had comes back after.
class TextUtilsDateTime : public testing::Test
{
protected:
    void SetUp() override
    {
        const char* pszZone = getenv("TZ");
        m_bHadZone = pszZone != nullptr;
        // Copied before setenv, which may overwrite the text that getenv returned.
        if (m_bHadZone)
            m_OldZone = pszZone;
        setenv("TZ", "UTC", 1);
        tzset();
    }

    void TearDown() override
    {
        if (m_bHadZone)
            setenv("TZ", m_OldZone.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Tells an unset TZ from an empty one, which the string alone could not.
    bool m_bHadZone = false;
    std::string m_OldZone;
};

bool Matches(const YString& Text, const char* pszPattern)
{
    return std::regex_match(static_cast<const char*>(Text), std::regex(pszPattern));
}

TEST_F(TextUtilsDateTime, TextsHaveTheirForms)
{
    // Month and day are limited separately, so 2024-02-31 would also fit: the form is checked, not
    // the calendar.
    const char* pszDate = "[0-9]{4}-(0[1-9]|1[0-2])-(0[1-9]|[12][0-9]|3[01])";
    const char* pszTime = "([01][0-9]|2[0-3]):[0-5][0-9]:[0-6][0-9]";
    EXPECT_TRUE(Matches(YString::CurrentDateString(), pszDate));
    EXPECT_TRUE(Matches(YString::CurrentTimeString(), pszTime));
    EXPECT_TRUE(
        Matches(YString::CurrentDateTimeString(), (std::string(pszDate) + "  " + pszTime).c_str()));
    EXPECT_EQ(YString("2024-01-02  03:04:05"), YString::DateTimeString("2024-01-02", "03:04:05"));
}

} // namespace
