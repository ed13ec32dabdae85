/*
 * Runs texts through the string converters and compares the results in printed form. A row of
 * g_ConversionCases names a reader, which parses the text into its type and answers through an
 * overload of Show, so one string column serves numbers, pairs and rectangles. Failures share that
 * column, as "fails" where a converter returns false and as the stored error text where it throws.
 * That error text is global state, so ErrorTextOf empties it after a throw. The other tests cover
 * what a failed read leaves behind, enum tables and the alignment operators.
 */
#include "YRB_YTL/string_conv.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <type_traits>

namespace
{

// ---------------------------------------------------------------------------
// Values shown in the library's own text forms, so that one column of the
// table holds the expected value of every type.

std::string Show(bool bValue)
{
    return bValue ? "true" : "false";
}

// A bool argument also satisfies this template, but the plain overload above wins because a
// non-template is preferred on an equal match. That is why booleans show as words and not as 0 or
// 1.
template <class T> std::enable_if_t<std::is_integral_v<T>, std::string> Show(T Value)
{
    // The plus promotes the narrow types to int, so an unsigned char of 255 is shown as "255".
    return std::to_string(+Value);
}

// Floats come here as well, since float to double is a promotion and so ranks above the conversion
// to bool.
std::string Show(double dValue)
{
    char szText[64];
    // %g drops trailing zeros, so 2.0 shows as "2" and 1e3 as "1000", which is how the table has
    // to spell them.
    snprintf(szText, sizeof(szText), "%g", dValue);
    return szText;
}

std::string Show(TAlignment Alignment)
{
    // Shows the number and not the name, so a reader that picked the wrong row is noticed: "min"
    // gives 1, "max" gives 2 and "mid" gives 3.
    return std::to_string(static_cast<int>(Alignment));
}

std::string Show(const YString& Text)
{
    // The quotes keep empty and untrimmed texts visible: the segment "[;)" shows as two empty
    // pairs of quotes.
    return "\"" + std::string(Text) + "\"";
}

// The overloads for plain element types have to stand above the pair templates. For int or double,
// argument-dependent lookup finds nothing, so a later overload would not be seen.
template <class T> std::string Show(const TPoint<T>& Point)
{
    return "(" + Show(Point.x) + ";" + Show(Point.y) + ")";
}

template <class T> std::string Show(const TSize<T>& Size)
{
    return "<" + Show(Size.width) + ";" + Show(Size.height) + ">";
}

// The brackets match the form the reader accepts, square at the start and round at the end, so
// "[1;2]" is refused. A text segment is split at its first semicolon: "[1;2;3)" gives "1" and
// "2;3".
template <class T> std::string Show(const TSegment<T>& Segment)
{
    return "[" + Show(Segment.m_First) + ";" + Show(Segment.m_Last) + ")";
}

// The corners are separated by a minus with a space on each side, which keeps it apart from a
// sign: "[-5;-5 - 10;10)" can be read, "[0;0-10;10)" cannot.
template <class T> std::string Show(const TRect<T>& Rect)
{
    return "[" + Show(Rect.left) + ";" + Show(Rect.top) + " - " + Show(Rect.right) + ";" +
           Show(Rect.bottom) + ")";
}

// ---------------------------------------------------------------------------
// Readers: each converts one text and answers the value shown, "fails" for a
// conversion that reports failure, or the error text of one that throws.

const char* const FAILS = "fails";

template <class T> std::string From(const char* pszText)
{
    T Value{};
    // The value is shown only after a successful read. What a failed read leaves in it is checked
    // in a test of its own further down.
    return FromString(pszText, Value) ? Show(Value) : FAILS;
}

template <class T> std::string Hex(const char* pszText)
{
    T Value{};
    // Two digits for each byte, so 4 for short and 8 for int. That lets a text fill the sign bit:
    // "0x8000" read as short is -32768.
    return ReadHexValue<T, 2 * sizeof(T)>(YString(pszText), Value) ? Show(Value) : FAILS;
}

// Turns a throwing read into a table answer: the shown value when Read returns, the stored error
// text when it throws. Exceptions outside T_YRB_Exception pass through and fail the test.
template <class TRead> std::string ErrorTextOf(TRead Read)
{
    try
    {
        return Read();
    }
    catch (const T_YRB_Exception&)
    {
        // The copy has to come before the next line, because GetErrorText gives access to the
        // stored text itself and that is about to be emptied.
        const std::string Text(GetErrorText());
        GetErrorText() = "";
        return Text;
    }
}

template <class T> std::string Read(const char* pszText)
{
    return ErrorTextOf([pszText] { return Show(ReadFromString<T>(pszText)); });
}

// The error tells which check failed. "1,2" has the wrong number of pieces and is quoted whole,
// while "1,2,x" passes the count and only "x" is quoted. For "1,,3" the quoted piece is empty.
template <class T> std::string Values(const char* pszText)
{
    return ErrorTextOf(
        [pszText]
        {
            T Value1{}, Value2{}, Value3{};
            ReadValues(Value1, Value2, Value3, YString(pszText), ",");
            return Show(Value1) + "," + Show(Value2) + "," + Show(Value3);
        });
}

struct TConversionCase
{
    const char* pszReader;
    // A plain function pointer, so that the instances of the reader templates for different types
    // fit into one column.
    std::string (*pRead)(const char*);
    const char* pszText;
    std::string Expected;
};

// The reader's name for the trace, and the reader.
// clang-format off
#define READER(Reader, ...) #Reader "<" #__VA_ARGS__ ">", &Reader<__VA_ARGS__>
// clang-format on

std::string InvalidFormat(const char* pszText)
{
    return std::string("Invalid format: \"") + pszText + "\".";
}

// READER fills the first two fields of a row: READER(From, int) becomes the name "From<int>" and
// the address of From<int>. Hexadecimal texts are taken as bit patterns and decimal ones as
// values, so for int "0x80000000" gives -2147483648 while "2147483648" fails. The integer readers
// must use up the whole trimmed text, whereas those for double and bool ignore what follows a
// number: "12a" fails as int, but "1.5abc" gives 1.5.
const TConversionCase g_ConversionCases[] = {
    // Booleans: the false forms are tried first, and any leading number counts.
    {READER(From, bool), "false", "false"},
    {READER(From, bool), "No", "false"},
    {READER(From, bool), "0", "false"},
    {READER(From, bool), "00", "false"},
    {READER(From, bool), " 0abc ", "false"},
    {READER(From, bool), "true", "true"},
    {READER(From, bool), "Yes", "true"},
    {READER(From, bool), "2", "true"},
    {READER(From, bool), "1abc", "true"},
    {READER(From, bool), "99999999999999999999", "true"},
    {READER(From, bool), "yes", FAILS},
    {READER(From, bool), "TRUE", FAILS},
    {READER(From, bool), "no", FAILS},
    {READER(From, bool), "-1", FAILS},
    {READER(From, bool), "+1", FAILS},
    {READER(From, bool), "", FAILS},
    {READER(From, bool), "   ", FAILS},

    // int: decimal with a sign, and hexadecimal of at most eight digits.
    {READER(From, int), "0", "0"},
    {READER(From, int), "05", "5"},
    {READER(From, int), "010", "10"},
    {READER(From, int), " -12 ", "-12"},
    {READER(From, int), "+7", "7"},
    {READER(From, int), "-0", "0"},
    {READER(From, int), "0x1F", "31"},
    {READER(From, int), "0x1f", "31"},
    {READER(From, int), "0X1F", FAILS},
    {READER(From, int), "0x", "0"},
    {READER(From, int), "0xFFFFFFFF", "-1"},
    {READER(From, int), "0x80000000", "-2147483648"},
    {READER(From, int), "0x123456789", FAILS},
    {READER(From, int), "0x1G", FAILS},
    {READER(From, int), "1 2", FAILS},
    {READER(From, int), "12a", FAILS},
    {READER(From, int), "--1", FAILS},
    {READER(From, int), "+", FAILS},
    {READER(From, int), "-", FAILS},
    {READER(From, int), "", FAILS},
    {READER(From, int), "2147483647", "2147483647"},
    {READER(From, int), "-2147483648", "-2147483648"},
    {READER(From, int), "2147483648", FAILS},
    {READER(From, int), "-2147483649", FAILS},
    {READER(From, int), "99999999999999999999", FAILS},

    // unsigned: "-1" to "-8" are the largest values; no other sign is taken.
    {READER(From, unsigned), "-1", "4294967295"},
    {READER(From, unsigned), " -1 ", "4294967295"},
    {READER(From, unsigned), "-8", "4294967288"},
    {READER(From, unsigned), "-9", FAILS},
    {READER(From, unsigned), "-0", FAILS},
    {READER(From, unsigned), "-10", FAILS},
    {READER(From, unsigned), "+5", FAILS},
    {READER(From, unsigned), "4294967295", "4294967295"},
    {READER(From, unsigned), "4294967296", FAILS},
    {READER(From, unsigned), "0xFFFFFFFF", "4294967295"},
    {READER(From, unsigned), "0x", "0"},

    {READER(From, unsigned char), "255", "255"},
    {READER(From, unsigned char), "256", FAILS},
    {READER(From, unsigned char), "0xFF", "255"},
    {READER(From, unsigned char), "0x100", FAILS},
    {READER(From, unsigned char), "-1", "255"},
    {READER(From, unsigned char), "-8", "248"},

    {READER(From, short), "-32768", "-32768"},
    {READER(From, short), "32767", "32767"},
    {READER(From, short), "32768", FAILS},
    {READER(From, short), "-32769", FAILS},
    {READER(From, short), "0x8000", "-32768"},
    {READER(From, short), "0xFFFF", "-1"},
    {READER(From, short), "0x10000", FAILS},

    {READER(From, unsigned short), "65535", "65535"},
    {READER(From, unsigned short), "65536", FAILS},
    {READER(From, unsigned short), "-1", "65535"},
    {READER(From, unsigned short), "+1", FAILS},

    // long is 64 bits wide: its hexadecimal texts fill 64 bits, not 32.
    {READER(From, long), "-9000000000", "-9000000000"},
    {READER(From, long), "9223372036854775807", "9223372036854775807"},
    {READER(From, long), "9223372036854775808", FAILS},
    {READER(From, long), "0xFFFFFFFF", "4294967295"},
    {READER(From, long), "0xFFFFFFFFFFFFFFFF", "-1"},
    {READER(From, long), "0x1FFFFFFFFFFFFFFFF", FAILS},
    {READER(From, unsigned long), "-1", "18446744073709551615"},
    {READER(From, unsigned long), "18446744073709551615", "18446744073709551615"},
    {READER(From, unsigned long), "18446744073709551616", FAILS},

    {READER(From, long long), "-9000000000", "-9000000000"},
    {READER(From, long long), "-9223372036854775808", "-9223372036854775808"},
    {READER(From, long long), "9223372036854775808", FAILS},
    {READER(From, long long), "0x8000000000000000", "-9223372036854775808"},
    {READER(From, unsigned long long), "-1", "18446744073709551615"},
    {READER(From, unsigned long long), "-8", "18446744073709551608"},
    {READER(From, unsigned long long), "18446744073709551616", FAILS},

    // The hexadecimal reader itself takes the text untrimmed.
    {READER(Hex, short), "0x8000", "-32768"},
    {READER(Hex, int), "0x1F", "31"},
    {READER(Hex, int), " 0x1F", FAILS},
    {READER(Hex, int), "0x1F ", FAILS},
    {READER(Hex, int), "0", FAILS},

    {READER(From, double), "1.5", "1.5"},
    {READER(From, double), "  -2.25xyz", "-2.25"},
    {READER(From, double), "1e3", "1000"},
    {READER(From, double), "abc", FAILS},
    {READER(From, double), "", FAILS},
    {READER(From, float), "2.5", "2.5"},
    {READER(From, float), "x", FAILS},

    // Throwing readers quote the text exactly as passed.
    {READER(Read, double), "1.5abc", "1.5"},
    {READER(Read, double), "abc", InvalidFormat("abc")},
    {READER(Read, int), " 1 2 ", InvalidFormat(" 1 2 ")},
    {READER(Read, bool), " Yes ", "true"},
    {READER(Read, bool), "yes", InvalidFormat("yes")},
    {READER(Read, unsigned char), "256", InvalidFormat("256")},
    {READER(Read, unsigned), "4294967296", InvalidFormat("4294967296")},
    {READER(Read, TAlignment), " mid ", "3"},
    {READER(Read, TAlignment), "min", "1"},
    {READER(Read, TAlignment), "max", "2"},
    {READER(Read, TAlignment), "Mid", InvalidFormat("Mid")},

    // Pairs.
    {READER(Read, TSize<int>), "< 640 ; 480 >", "<640;480>"},
    {READER(Read, TSize<int>), "<;5>", InvalidFormat("<;5>")},
    {READER(Read, TSize<int>), "<5;>", InvalidFormat("<5;>")},
    {READER(Read, TSize<int>), "<1;2", InvalidFormat("<1;2")},
    {READER(Read, TSize<int>), "(1;2)", InvalidFormat("(1;2)")},
    {READER(Read, TSize<int>), "<1 2>", InvalidFormat("<1 2>")},
    {READER(Read, TSize<int>), "<>", InvalidFormat("<>")},
    {READER(Read, TSize<unsigned>), "<-1;0x10>", "<4294967295;16>"},
    {READER(Read, TSize<double>), "<1.5;2>", "<1.5;2>"},
    {READER(Read, TSize<double>), "<;5>", InvalidFormat("<;5>")},
    {READER(Read, TSize<TAlignment>), "<min; mid>", "<1;3>"},
    {READER(Read, TSize<TAlignment>), "<min;Mid>", InvalidFormat("<min;Mid>")},
    {READER(Read, TPoint<int>), " ( 3 ; -4 ) ", "(3;-4)"},
    {READER(Read, TPoint<int>), "(3;4;5)", InvalidFormat("(3;4;5)")},
    {READER(Read, TSegment<double>), "[2.5;-1)", "[2.5;-1)"},
    {READER(Read, TSegment<double>), "[1;2]", InvalidFormat("[1;2]")},
    {READER(Read, TSegment<YString>), "[1;2;3)", "[\"1\";\"2;3\")"},
    {READER(Read, TSegment<YString>), "[ a ; b )", "[\"a\";\"b\")"},
    {READER(Read, TSegment<YString>), "[;)", "[\"\";\"\")"},

    // Rectangles.
    {READER(Read, TRect<int>), "[-5;-5 - 10;10)", "[-5;-5 - 10;10)"},
    {READER(Read, TRect<int>), " [ 1 ; 2  -  3 ; 4 ) ", "[1;2 - 3;4)"},
    {READER(Read, TRect<int>), "[0;0-10;10)", InvalidFormat("[0;0-10;10)")},
    {READER(Read, TRect<int>), "[0;0 - 10)", InvalidFormat("[0;0 - 10)")},
    {READER(Read, TRect<int>), "[0 - 10;10)", InvalidFormat("[0 - 10;10)")},
    {READER(Read, TRect<int>), "[0;0 - 10;10]", InvalidFormat("[0;0 - 10;10]")},
    {READER(Read, TRect<bool>), "[Yes;0 - 1;No)", "[true;false - true;false)"},
    {READER(Read, TRect<bool>), "[Yes;0 - 1;no)", InvalidFormat("[Yes;0 - 1;no)")},

    // Three values: the count of pieces first, then each piece on its own.
    {READER(Values, unsigned), "1,2,3", "1,2,3"},
    {READER(Values, unsigned), " 1 , -1 ,0x10", "1,4294967295,16"},
    {READER(Values, unsigned), "1,2", InvalidFormat("1,2")},
    {READER(Values, unsigned), "1,2,3,4", InvalidFormat("1,2,3,4")},
    {READER(Values, unsigned), "", InvalidFormat("")},
    {READER(Values, unsigned), "1,,3", InvalidFormat("")},
    {READER(Values, unsigned), ",2,3", InvalidFormat("")},
    {READER(Values, unsigned), "1,2,x", InvalidFormat("x")},
};

// Each test starts with a fresh, empty error text and leaves none behind.
class StringConv : public testing::Test
{
protected:
    TOuterBlockGuard m_Guard;
};

TEST_F(StringConv, TableOfConversions)
{
    for (const TConversionCase& Case : g_ConversionCases)
    {
        SCOPED_TRACE(std::string(Case.pszReader) + " of \"" + Case.pszText + "\"");
        // Emptied for each row, so that text left by one row cannot fail the check of the next.
        GetErrorText() = "";
        EXPECT_EQ(Case.pRead(Case.pszText), Case.Expected);
        // Rows of Read and Values that throw pass this as well, because ErrorTextOf has already
        // emptied the text. It therefore catches From and Hex leaving an error text, and any
        // reader leaving one after a success.
        EXPECT_STREQ(GetErrorText(), "") << "only the throwing readers add error text";
    }
}

TEST_F(StringConv, FailedNumbersStayUntouchedAndRectanglesKeepWhatWasRead)
{
    // The starting values differ from zero and false, so a reader that clears its target before
    // failing would be noticed.
    int iValue = 42;
    EXPECT_FALSE(FromString("abc", iValue));
    EXPECT_EQ(iValue, 42);
    unsigned uValue = 5;
    EXPECT_FALSE(FromString("+6", uValue));
    EXPECT_EQ(uValue, 5u);
    bool bValue = true;
    EXPECT_FALSE(FromString("yes", bValue));
    EXPECT_TRUE(bValue);
    double dValue = 1.5;
    EXPECT_FALSE(FromString("abc", dValue));
    EXPECT_EQ(dValue, 1.5);

    TRect<int> Rect(1, 2, 3, 4);
    EXPECT_FALSE(FromString("[5;6 - x;8)", Rect));
    // The numbers are stored one by one: 5 and 6 reach left and top before "x" fails, and right
    // and bottom keep their old 3 and 4, although the 8 could have been read.
    EXPECT_EQ(Show(Rect), "[5;6 - 3;4)");
}

TEST_F(StringConv, EnumTableTakesTheFirstMatchingRowBothWays)
{
    // The value 1 and the text "two" each occur in two rows. Writing 1 has to give "one" from row
    // 0 and not "uno", and reading "two" has to give 2 from row 1 and not 3. "uno" can still be
    // read, so a second text for a value works as an alias for reading only.
    TArray<TEnumStringConvItem<int>, false> Rows(4);
    Rows[0].Set(1, "one");
    Rows[1].Set(2, "two");
    Rows[2].Set(1, "uno");
    Rows[3].Set(3, "two");
    const TEnumStringConv<int> Table(Rows);

    EXPECT_STREQ(Table.Write(1), "one");
    int iValue = 0;
    // The text is trimmed before the comparison, tabs included, but its case counts, so "Two" is
    // refused below.
    EXPECT_TRUE(Table.Read(" two\t", iValue));
    EXPECT_EQ(iValue, 2);
    EXPECT_TRUE(Table.Read("uno", iValue));
    EXPECT_EQ(iValue, 1);
    EXPECT_FALSE(Table.Read("Two", iValue));
    EXPECT_FALSE(Table.Read("", iValue));
    EXPECT_EQ(iValue, 1) << "a failed read leaves the value";

    // Write returns the text itself and has no result for failure, so a value without a row
    // throws.
    EXPECT_THROW(Table.Write(4), T_YRB_Exception);
    // The message is compared in full, so a change to how or where the condition is reported
    // affects this line and the same check in the alignment test.
    EXPECT_STREQ(GetErrorText(), "Failure condition at: YRB_YTL/string_conv , 80");
}

TEST_F(StringConv, AlignmentTableAndStringOperations)
{
    // The rows stand in the order min, mid, max, while the values behind them are 1, 3 and 2. An
    // index into the table is therefore not an alignment value.
    ASSERT_EQ(g_Alignment_StringConv.GetN(), 3u);
    EXPECT_STREQ(g_Alignment_StringConv[0].m_Text, "min");
    EXPECT_STREQ(g_Alignment_StringConv[1].m_Text, "mid");
    EXPECT_STREQ(g_Alignment_StringConv[2].m_Text, "max");
    EXPECT_STREQ(g_Alignment_StringConv.Write(ALIGN_MID), "mid");

    YString Text(ALIGN_MID);
    EXPECT_STREQ(Text, "mid");
    // The addresses are compared to show that assigning and appending return the string itself and
    // not a copy, so calls can be chained.
    EXPECT_EQ(&(Text = ALIGN_MAX), &Text);
    EXPECT_STREQ(Text, "max");
    EXPECT_EQ(&(Text += ALIGN_MIN), &Text);
    EXPECT_STREQ(Text, "maxmin");
    // Unlike the append above, plus builds a new string, and the next line checks that Text has
    // not grown.
    EXPECT_STREQ(Text + ALIGN_MID, "maxminmid");
    EXPECT_STREQ(Text, "maxmin");

    // Zero belongs to none of the three rows, so looking up its text throws. The append must not
    // have changed Text by then, as the last check shows.
    EXPECT_THROW(Text += static_cast<TAlignment>(0), T_YRB_Exception);
    EXPECT_STREQ(GetErrorText(), "Failure condition at: YRB_YTL/string_conv , 80");
    EXPECT_STREQ(Text, "maxmin");
}

// Read trims its input before comparing, so a row text with a space at either end could never be
// matched. Set therefore stops the process at once when it is given one.
TEST(StringConvDeathTest, AnUntrimmedRowTextIsFatal)
{
    TEnumStringConvItem<int> Item;
    EXPECT_DEATH(Item.Set(1, " one"), "m_Text\\.IsTrimmed\\(\\)");
}

} // namespace
