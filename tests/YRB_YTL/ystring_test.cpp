/*
 * Pins down what YString promises: the text a number turns into, the NUL behind every string,
 * comparison, copying, cutting, trimming, searching and printf-style formatting. Many tests are
 * tables whose rows hold an input or an already computed result, and one loop compares each row
 * with its expected text or index. Where an operation exists both as a copying and an in-place
 * method, the two are held to the same result. The formatting tests depend on per-thread state, so
 * each thread that formats holds a TOuterBlockGuard first.
 */
#include "YRB_YTL/ystring.h"

#include "YRB_YTL/debug.h"
#include "YRB_YTL/string_tls_item.h"
#include "YRB_YTL/ytl_consts.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace
{

// The text a value gets through +=, checked to be the same through = and +.
template <class T> std::string NumberText(T Value)
{
    // The "<" makes += work on a text that is not empty, so an append that overwrote the old
    // content would show. For 1.5f, Appended becomes "<1.5000" and Assigned "1.5000"; the
    // comparison puts the "<" back before Assigned.
    YString Appended("<");
    Appended += Value;
    YString Assigned;
    Assigned = Value;
    EXPECT_EQ(std::string("<") + static_cast<const char*>(Assigned),
              static_cast<const char*>(Appended));
    EXPECT_EQ(Appended, YString("<") + Value);
    return static_cast<const char*>(Assigned);
}

// The exact decimal value of the double nearest to 1e300. That double is slightly above the power
// of ten, so the digits after the first 17 are not zeros, and a conversion that padded with zeros
// would fail.
const char* const s_psz1e300 =
    "10000000000000000525047602552044202487044685811081591549158541155118024579889081957863713"
    "750804478640437044438328838781769425232353604305756447921847867069828483872009265758037378"
    "302337947880900593689532349707999450811190389676408800746527427801424945792587888200568428"
    "38115669472196386865459400540160";

// Text is computed while the table is being built, so the checks inside NumberText have run for
// every row before the loop compares the first one. A failure there does not carry pszCase.
struct TNumberCase
{
    const char* pszCase;
    std::string Text;
    const char* pszExpected;
};

TEST(YStringNumberText, EachTypeHasItsFixedText)
{
    // The argument's type picks the format: a float keeps four decimals, a double drops trailing
    // zeros after the point and has nothing left of 1e-9. The eight largest 64-bit unsigned values
    // come out as negative numbers: 2^64 - 8 gives "-8", while 2^64 - 9 is written in full. A
    // 32-bit 4294967295 is not caught by that rule.
    const TNumberCase Cases[] = {
        {"float keeps four decimals", NumberText(1.5f), "1.5000"},
        {"double 0.1", NumberText(0.1), "0.1"},
        {"double 12.0 loses the point", NumberText(12.0), "12"},
        {"double below the eighth decimal", NumberText(1e-9), "0"},
        {"double 2.5", NumberText(2.5), "2.5"},
        {"zeros before the point stay", NumberText(100.0), "100"},
        {"negative zero", NumberText(-0.0), "-0"},
        {"1e300 in full", NumberText(1e300), s_psz1e300},
        {"infinity as printf writes it", NumberText(HUGE_VAL), "inf"},
        {"u64 largest reads back as -1", NumberText(~0ULL), "-1"},
        {"u64 eighth largest reads back as -8", NumberText(~0ULL - 7), "-8"},
        {"u64 ninth largest in full", NumberText(~0ULL - 8), "18446744073709551607"},
        {"32-bit largest unsigned in full", NumberText(4294967295U), "4294967295"},
        {"size_t zero-extended", NumberText(static_cast<size_t>(7)), "7"},
        {"int sign-extended", NumberText(-5), "-5"},
        {"long long smallest", NumberText(LLONG_MIN), "-9223372036854775808"},
        {"bool", NumberText(true), "true"},
        {"char", NumberText('x'), "x"},
    };
    for (const TNumberCase& Case : Cases)
        EXPECT_EQ(Case.Text, Case.pszExpected) << Case.pszCase;
}

TEST(YStringNumberText, LargestDoubleIsWrittenInFull)
{
    // The largest double has 309 digits before the point, and the minus sign makes 310 characters.
    // The prefix compared is the sign and the first 17 digits.
    const std::string Text = NumberText(-DBL_MAX);
    EXPECT_EQ(Text.size(), 310u);
    EXPECT_EQ(Text.substr(0, 18), "-17976931348623157");
}

// Text is a YString of the row's own, so it outlives the temporary that wrote the number.
struct TGroupingCase
{
    YString Text;
    const char* pszExpected;
};

TEST(YStringNumberText, WriteInt64AndWriteQWORD)
{
    // Groups of three are counted from the right, and no mark may follow the sign or open the
    // number: 100000 gives "100'000" and -1000 gives "-1'000". LLONG_MIN has no positive
    // counterpart in 64 signed bits, so negating it before writing the digits would overflow.
    const TGroupingCase Cases[] = {
        {YString().WriteInt64(-1000, true), "-1'000"},
        {YString().WriteInt64(1234567, true), "1'234'567"},
        {YString().WriteInt64(-1234, true), "-1'234"},
        {YString().WriteInt64(999, true), "999"},
        {YString().WriteInt64(100000, true), "100'000"},
        {YString().WriteInt64(0, true), "0"},
        {YString().WriteInt64(LLONG_MIN, true), "-9'223'372'036'854'775'808"},
        {YString().WriteInt64(LLONG_MIN, false), "-9223372036854775808"},
        {YString().WriteInt64(-1000, false), "-1000"},
        {YString().WriteQWORD(100, true), "100"},
        {YString().WriteQWORD(~0ULL, true), "18'446'744'073'709'551'615"},
        // Unlike +=, the largest values are written in full.
        {YString().WriteQWORD(~0ULL, false), "18446744073709551615"},
    };
    for (const TGroupingCase& Case : Cases)
        EXPECT_STREQ(Case.Text, Case.pszExpected);
}

// GetN counts the closing NUL and GetLength does not, so an empty string has length 0 and N 1.
// Reading the element at index GetLength is allowed and yields the NUL.
TEST(YString, EveryStringEndsInANul)
{
    const YString Empty;
    EXPECT_TRUE(Empty.IsEmpty());
    EXPECT_EQ(Empty.GetLength(), 0u);
    EXPECT_EQ(Empty.GetN(), 1u);
    EXPECT_EQ(Empty[0], '\0');

    YString Allocated("abc");
    Allocated.Allocate(0);
    EXPECT_TRUE(Allocated.IsEmpty());
    EXPECT_EQ(Allocated.GetN(), 1u);

    // With an explicit length the NUL at index 2 is ordinary content; the terminator follows at
    // index 5.
    const YString WithNul("ab\0cd", 5);
    EXPECT_EQ(WithNul.GetLength(), 5u);
    EXPECT_EQ(WithNul[5], '\0');
    // The counts, not a NUL, bound the two parts: X and Y lie past them and are left out.
    EXPECT_STREQ(YString("abX", 2, "cdY", 2), "abcd");
    EXPECT_STREQ(YString('z', 3), "zzz");
    EXPECT_TRUE(g_EmptyString.IsEmpty());
}

TEST(YString, ComparisonIsExactAndCountsLength)
{
    const YString Text("abc");
    EXPECT_TRUE(Text == "abc");
    EXPECT_TRUE("abc" == Text);
    EXPECT_TRUE(Text != "abC");
    EXPECT_TRUE(Text == YString("abc"));
    // A comparison that stopped at the first NUL, as strcmp does, would call these two equal; the
    // lengths 4 and 2 tell them apart.
    EXPECT_TRUE(YString("ab\0c", 4) != YString("ab"));
}

TEST(YString, CopiesAreIndependent)
{
    YString Original("abc");
    const YString Copy(Original);
    YString Assigned;
    Assigned = Original;
    // Changing the source after both copies were made would show through if a copy still shared
    // its storage.
    Original.ToUpper();
    EXPECT_EQ(Copy, "abc");
    EXPECT_EQ(Assigned, "abc");
}

TEST(YString, OwnTextCanBeAppendedAndAssigned)
{
    // Seven characters fill the fitted capacity, so every append moves the storage.
    YString Text("abcdefg");
    // The source is the very storage being replaced, so its characters must be read before the old
    // block is given up. The two appends below do the same with a pointer into the middle of the
    // text.
    Text += Text;
    EXPECT_EQ(Text, "abcdefgabcdefg");

    Text = "abcdefg";
    Text += static_cast<const char*>(Text) + 4;
    EXPECT_EQ(Text, "abcdefgefg");

    Text = "abcdefg";
    // Takes two characters from index 1, "bc", not everything up to the NUL.
    Text.Extend(static_cast<const char*>(Text) + 1, 2);
    EXPECT_EQ(Text, "abcdefgbc");

    Text = "abcdefg";
    Text = static_cast<const char*>(Text);
    EXPECT_EQ(Text, "abcdefg");
    // Source and target overlap in the same buffer: "defg" moves three places to the front, which
    // needs a copy that tolerates overlap.
    Text = static_cast<const char*>(Text) + 3;
    EXPECT_EQ(Text, "defg");

    const YString& Self = Text;
    // Assigning an object to itself must not free or clear the text before it is read.
    Text = Self;
    EXPECT_EQ(Text, "defg");
}

TEST(YString, ExtendAndAllocateKeepTheNul)
{
    YString Text("ab");
    // Extend lengthens the text by three and returns the address of the first new character.
    // Growing may move the storage, so the result is compared with the data pointer fetched
    // afterwards.
    char* pNew = Text.Extend(3);
    EXPECT_EQ(pNew, Text.GetDataPtr() + 2);
    memcpy(pNew, "cde", 3);
    EXPECT_EQ(Text, "abcde");

    // Allocate with a smaller size cuts the text: "abcde" keeps its first two characters and gets
    // a new NUL at index 2.
    char* pBuffer = Text.Allocate(2);
    EXPECT_EQ(Text.GetLength(), 2u);
    EXPECT_EQ(pBuffer[2], '\0');
    EXPECT_EQ(Text, "ab");
}

struct TCutCase
{
    const char* pszText;
    size_t szPos;
    size_t szN;
    const char* pszExpected;
};

TEST(YString, MidClampsPositionAndCount)
{
    // YRB_NPOS as the count means the rest of the text, and a count of 100 from position 2 is cut
    // to the four characters left. Clamp the count against what remains rather than adding it to
    // the position, since that sum can wrap. A position at or past the end gives an empty text.
    const TCutCase Cases[] = {
        {"abcdef", 2, YRB_NPOS, "cdef"}, {"abcdef", 2, 100, "cdef"}, {"abcdef", 1, 2, "bc"},
        {"abcdef", 10, 2, ""},           {"abcdef", 6, 0, ""},       {"", 0, YRB_NPOS, ""},
    };
    for (const TCutCase& Case : Cases)
    {
        EXPECT_STREQ(YString(Case.pszText).Mid(Case.szPos, Case.szN), Case.pszExpected);
        EXPECT_STREQ(YString(Case.pszText).SetMid(Case.szPos, Case.szN), Case.pszExpected);
    }
}

TEST(YString, LeftAndRightTakeAllOfAShorterText)
{
    const YString Text("abc");
    EXPECT_EQ(Text.Left(10), "abc");
    EXPECT_EQ(Text.Left(2), "ab");
    EXPECT_EQ(Text.Right(10), "abc");
    EXPECT_EQ(Text.Right(2), "bc");
    EXPECT_EQ(Text.Right(0), "");
    // The Set forms change the string they are called on, so they work on a copy and Text stays
    // "abc".
    EXPECT_EQ(YString(Text).SetLeft(1), "a");
    EXPECT_EQ(YString(Text).SetRight(1), "c");
}

struct TTrimCase
{
    const char* pszText;
    const char* pszTrim;
    const char* pszTrimLeft;
    const char* pszTrimRight;
    const char* pszTrimSingleSpace;
};

TEST(YString, TrimFamilyInPlaceAndCopies)
{
    // Tab, newline, carriage return, vertical tab and form feed count as white space like the
    // blank. Trim leaves inner runs alone, while the single-space form turns each run into one
    // blank: "x \t y" becomes "x y".
    const TTrimCase Cases[] = {
        {"  a b  ", "a b", "a b  ", "  a b", "a b"},
        {"   ", "", "", "", ""},
        {"", "", "", "", ""},
        {"x \t y", "x \t y", "x \t y", "x \t y", "x y"},
        {"\n x  \r\n y \v\f", "x  \r\n y", "x  \r\n y \v\f", "\n x  \r\n y", "x y"},
    };
    for (const TTrimCase& Case : Cases)
    {
        const YString Text(Case.pszText);
        EXPECT_STREQ(Text.Trimmed(), Case.pszTrim) << Case.pszText;
        EXPECT_STREQ(YString(Text).Trim(), Case.pszTrim) << Case.pszText;
        EXPECT_STREQ(Text.TrimmedLeft(), Case.pszTrimLeft) << Case.pszText;
        EXPECT_STREQ(YString(Text).TrimLeft(), Case.pszTrimLeft) << Case.pszText;
        EXPECT_STREQ(Text.TrimmedRight(), Case.pszTrimRight) << Case.pszText;
        EXPECT_STREQ(YString(Text).TrimRight(), Case.pszTrimRight) << Case.pszText;
        EXPECT_STREQ(Text.TrimmedSingleSpace(), Case.pszTrimSingleSpace) << Case.pszText;
        EXPECT_STREQ(YString(Text).TrimSingleSpace(), Case.pszTrimSingleSpace) << Case.pszText;
    }
}

struct TTrimTestCase
{
    const char* pszText;
    bool bTrimmed;
    bool bTrimmedSingleSpace;
    bool bEmptyOrSpaces;
};

TEST(YString, TrimmedTests)
{
    // An empty text passes all three tests. "a\tb" is trimmed but not single-spaced, because its
    // lone separator is a tab and not a blank.
    const TTrimTestCase Cases[] = {
        {"", true, true, true},        {"a b", true, true, false},   {" a", false, false, false},
        {"a ", false, false, false},   {"a  b", true, false, false}, {"a\tb", true, false, false},
        {" \t\n", false, false, true},
    };
    for (const TTrimTestCase& Case : Cases)
    {
        const YString Text(Case.pszText);
        EXPECT_EQ(Text.IsTrimmed(), Case.bTrimmed) << Case.pszText;
        EXPECT_EQ(Text.IsTrimmedSingleSpace(), Case.bTrimmedSingleSpace) << Case.pszText;
        EXPECT_EQ(Text.IsEmptyOrSpaces(), Case.bEmptyOrSpaces) << Case.pszText;
    }
}

TEST(YString, CaseChangesTouchOnlyLetters)
{
    // The byte 0xE9 lies outside ASCII and must come through unchanged. Where char is signed it is
    // negative, a value toupper and tolower may not be given without a cast to unsigned char.
    const YString Text("aBc1-\xE9");
    EXPECT_EQ(Text.GetUpper(), "ABC1-\xE9");
    EXPECT_EQ(Text.GetLower(), "abc1-\xE9");
    EXPECT_EQ(YString(Text).ToUpper(), "ABC1-\xE9");
    EXPECT_EQ(YString(Text).ToLower(), "abc1-\xE9");
}

TEST(YString, TrimByZeroCutsAtTheFirstNulFromStart)
{
    // NULs sit at indexes 2 and 5. Starting at 3 finds the one at 5 and leaves length 5; starting
    // at 0 then finds the one at 2. The last call meets only the terminator and changes nothing.
    YString Text("ab\0cd\0e", 7);
    Text.TrimByZero(3);
    EXPECT_EQ(Text.GetLength(), 5u);
    Text.TrimByZero(0);
    EXPECT_EQ(Text.GetLength(), 2u);
    EXPECT_EQ(Text, "ab");
    Text.TrimByZero(0);
    EXPECT_EQ(Text, "ab");
}

struct TFindCase
{
    const char* pszCase;
    size_t szFound;
    size_t szExpected;
};

TEST(YString, SearchesForwardAndBackward)
{
    const YString Text("abcabc");
    // A backward search takes its start as the highest index where a match may begin: "ab" from 2
    // gives 0, not 3. YRB_NPOS - 1 means from the end, while YRB_NPOS finds nothing, so a loop
    // stepping back from a hit at 0 stops. An empty pattern is found at the length at the latest.
    // The inner NUL row guards against strchr, which would match a NUL with the terminator of the
    // set "x".
    const TFindCase Cases[] = {
        {"char", Text.Find('b', 0), 1},
        {"char from start", Text.Find('b', 2), 4},
        {"char from the length", Text.Find('a', 6), YRB_NPOS},
        {"pattern", Text.Find("ca", 0), 2},
        {"pattern missing", Text.Find("cb", 0), YRB_NPOS},
        {"empty pattern beyond the length", Text.Find("", 10), 6},
        {"one of", Text.FindOneOf("xc", 0), 2},
        {"one of from the length", Text.FindOneOf("a", 6), YRB_NPOS},
        {"rev char from all ones", Text.FindRev('a', YRB_NPOS), YRB_NPOS},
        {"rev char from the end", Text.FindRev('a', YRB_NPOS - 1), 3},
        {"rev char from start", Text.FindRev('a', 2), 0},
        {"rev char missing", Text.FindRev('x', 5), YRB_NPOS},
        {"rev pattern from the end", Text.FindRev("ab", YRB_NPOS - 1), 3},
        {"rev pattern from start", Text.FindRev("ab", 2), 0},
        {"rev pattern from all ones", Text.FindRev("ab", YRB_NPOS), YRB_NPOS},
        {"rev pattern longer than the text", YString("ab").FindRev("abc", 0), YRB_NPOS},
        {"rev pattern longer, from the end", YString("ab").FindRev("abc", YRB_NPOS - 1), YRB_NPOS},
        {"rev one of from the end", Text.FindOneOfRev("ab", YRB_NPOS - 1), 4},
        {"rev one of from all ones", Text.FindOneOfRev("ab", YRB_NPOS), YRB_NPOS},
        {"rev one of skips an inner NUL", YString("a\0b", 3).FindOneOfRev("x", 2), YRB_NPOS},
        {"rev in the empty text", g_EmptyString.FindRev('a', 0), YRB_NPOS},
    };
    for (const TFindCase& Case : Cases)
        EXPECT_EQ(Case.szFound, Case.szExpected) << Case.pszCase;
}

TEST(YStringFormat, PrintsThroughTheThreadsBuffer)
{
    TOuterBlockGuard Guard;
    YString Text("old");
    // 2.25 is exactly representable and lies halfway, so printf rounds to the even digit and gives
    // 2.2. The former text "old" is replaced, not extended.
    Text.Format("%d-%s-%.1f", 5, "x", 2.25);
    EXPECT_EQ(Text, "5-x-2.2");
    EXPECT_EQ(YString::Formatted("%05u", 42u), "00042");
    EXPECT_EQ(YString().WriteInt64(-7, false), "-7");
}

TEST(YStringFormat, LongResultIsCutTo65535Characters)
{
    TOuterBlockGuard Guard;
    // Longer than the thread's buffer, whose last place goes to the NUL: 65536 places leave 65535
    // characters. The rest is dropped without an error.
    const std::string Long(70000, 'q');
    const YString Text = YString::Formatted("%s", Long.c_str());
    EXPECT_EQ(Text.GetLength(), g_YTL_Consts.m_szFormatBufferSize - 1);
    EXPECT_EQ(std::string(Text), Long.substr(0, 65535));
}

TEST(YStringFormat, EachThreadFormatsInItsOwnBuffer)
{
    constexpr int iRounds = 2000;
    // Each thread writes only the element with its own index, and the test reads both arrays after
    // the joins, so they need no lock.
    const TStringTLS_Item* pItems[2] = {};
    bool bAllRight[2] = {};
    const auto Run = [&](int iThread)
    {
        TOuterBlockGuard Guard;
        pItems[iThread] = &TStringTLS_Item::Get();
        EXPECT_EQ(pItems[iThread]->m_Buffer.GetN(), g_YTL_Consts.m_szFormatBufferSize);
        bool bRight = true;
        for (int iRound = 0; iRound < iRounds; ++iRound)
        {
            // For thread 0 this is "0:" and a hundred times 'a', for thread 1 "1:" and 'b'. Format
            // gets the part after the two-character prefix and must rebuild the whole, so text
            // from the other thread would show as a wrong letter or number.
            const std::string Expected =
                std::to_string(iThread) + ":" + std::string(100, static_cast<char>('a' + iThread));
            YString Text;
            Text.Format("%d:%s", iThread, Expected.c_str() + 2);
            bRight = bRight && Expected == static_cast<const char*>(Text);
        }
        bAllRight[iThread] = bRight;
    };
    std::thread First(Run, 0);
    std::thread Second(Run, 1);
    First.join();
    Second.join();
    EXPECT_NE(pItems[0], pItems[1]);
    EXPECT_TRUE(bAllRight[0]);
    EXPECT_TRUE(bAllRight[1]);
}

TEST(YString, TextSegmentDefaultsToOneAndZero)
{
    // In a YString segment the default bounds are the digits as text, first above last, and not
    // empty strings.
    const TSegment<YString> Segment;
    EXPECT_EQ(Segment.m_First, "1");
    EXPECT_EQ(Segment.m_Last, "0");
}

TEST(YStringDeathTest, ReservingTheFormatBufferTwiceIsFatal)
{
    // The slot was reserved earlier in this process, so a second call trips the assertion quoted
    // here. EXPECT_DEATH runs the call in a child process, which leaves the test process running.
    EXPECT_DEATH(TStringTLS_Item::ReserveItemType(), "s_szIndex == YRB_NPOS");
}

} // namespace
