/*
 * Checks the list of strings: splitting a text by a separator, by delimiter characters or by
 * quoted words, then joining, trimming, removing duplicates and looking up "key=value" items. Make
 * builds a list from plain texts and Items reads one back, so expectations are written as vectors
 * and compared in order. The split methods append to the list or replace its content, depending on
 * their last argument, and return an iterator to the first item they added.
 */
#include "YRB_YTL/ystrings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

typedef std::vector<std::string> TTexts;

TTexts Items(const YStrings& List)
{
    TTexts Texts;
    for (TListConstIterator<YString> Iter = List.GetFirst(); Iter.IsValid(); Iter = Iter.GetNext())
        Texts.push_back(static_cast<const char*>(*Iter));
    return Texts;
}

YStrings Make(const TTexts& Texts)
{
    YStrings List;
    for (const std::string& Text : Texts)
        List.AddLast(YString(Text.c_str()));
    return List;
}

struct TSplitCase
{
    const char* pszText;
    const char* pszSeparator;
    unsigned uiFlags;
    TTexts Expected;
};

TEST(YStringsSplitString, FlagsKeepEmptyFirstMiddleAndLastPieces)
{
    // Bit 1 keeps an empty first piece, bit 2 empty middle ones and bit 4 an empty last one. ","
    // has an empty first and last piece, so 5 gives two items and 2 gives none; ",," with all bits
    // gives three. An empty text has no pieces whatever the flags.
    const TSplitCase Cases[] = {
        {",", ",", 0, {}},
        {",", ",", 1, {""}},
        {",", ",", 2, {}},
        {",", ",", 4, {""}},
        {",", ",", 5, {"", ""}},
        {"a,,b", ",", 0, {"a", "b"}},
        {"a,,b", ",", 2, {"a", "", "b"}},
        {"a,,b", ",", 5, {"a", "b"}},
        {",a", ",", 0, {"a"}},
        {",a", ",", 1, {"", "a"}},
        {",a", ",", 6, {"a"}},
        {"a,", ",", 0, {"a"}},
        {"a,", ",", 4, {"a", ""}},
        {"a,", ",", 3, {"a"}},
        {",,", ",", ~0U, {"", "", ""}},
        {"", ",", 7, {}},
        {"a", ",", 0, {"a"}},
        {"a::b:c", "::", 0, {"a", "b:c"}},
        // An empty separator cannot advance: the text stays whole.
        {"a,b", "", ~0U, {"a,b"}},
    };
    for (const TSplitCase& Case : Cases)
    {
        YStrings List;
        List.SplitString(Case.pszText, Case.pszSeparator, Case.uiFlags, true);
        EXPECT_EQ(Items(List), Case.Expected)
            << "'" << Case.pszText << "' by '" << Case.pszSeparator << "' flags " << Case.uiFlags;
    }
}

TEST(YStringsSplitString, ResultIsTheFirstAppendedItem)
{
    YStrings List = Make({"x"});
    // The list already holds "x", so the result must point to "a" and not to the head of the list.
    TListIterator<YString> First = List.SplitString("a,b", ",", 0, false);
    ASSERT_TRUE(First.IsValid());
    EXPECT_EQ(*First, "a");
    EXPECT_EQ(Items(List), (TTexts{"x", "a", "b"}));

    // When nothing is added the iterator is invalid, even though the list still has its three
    // items.
    EXPECT_FALSE(List.SplitString("", ",", 7, false).IsValid());
    EXPECT_FALSE(List.SplitString(",", ",", 0, false).IsValid());
    EXPECT_EQ(List.GetN(), 3u);

    // With true the old items go first, so the added item is also the head; comparing m_pItem
    // checks that it is the same node, not just the same text.
    First = List.SplitString("c", ",", 0, true);
    EXPECT_EQ(First.m_pItem, List.GetFirst().m_pItem);
    EXPECT_EQ(Items(List), (TTexts{"c"}));

    YStrings Empty;
    First = Empty.SplitString("d,e", ",", 0, false);
    EXPECT_EQ(First.m_pItem, Empty.GetFirst().m_pItem);
}

TEST(YStringsSplitToTokens, RunsOfNonDelimitersOnly)
{
    // Here every character of ", " is a delimiter by itself, whereas SplitString matches its
    // separator as a whole.
    YStrings List = Make({"x"});
    TListIterator<YString> First = List.SplitToTokens(" ,a,, b c,", ", ", false);
    ASSERT_TRUE(First.IsValid());
    EXPECT_EQ(*First, "a");
    EXPECT_EQ(Items(List), (TTexts{"x", "a", "b", "c"}));

    // The list is cleared even though no token follows.
    EXPECT_FALSE(List.SplitToTokens(" ,, ", ", ", true).IsValid());
    EXPECT_TRUE(List.IsEmpty());
}

struct TQuotedCase
{
    const char* pszText;
    TTexts Expected;
};

TEST(YStringsSplitQuotedString, QuotesMakeOneWord)
{
    // A quote ends the word before it, so x"y" makes two words without a blank between. A quote
    // left open takes the rest of the text, which for word" is an empty second word. Blanks inside
    // quotes are kept.
    const TQuotedCase Cases[] = {
        {"a \"b c\" d", {"a", "b c", "d"}},
        {"\"\"", {""}},
        {"x\"y\"", {"x", "y"}},
        {"\"a b", {"a b"}},
        {"word\"", {"word", ""}},
        {" \ta \t b\n", {"a", "b"}},
        {"\" a  b \"", {" a  b "}},
        {"\"a\"b", {"a", "b"}},
        {"", {}},
    };
    for (const TQuotedCase& Case : Cases)
    {
        YStrings List;
        List.SplitQuotedString(Case.pszText, true);
        EXPECT_EQ(Items(List), Case.Expected) << Case.pszText;
    }

    YStrings List = Make({"x"});
    TListIterator<YString> First = List.SplitQuotedString("a b", false);
    ASSERT_TRUE(First.IsValid());
    EXPECT_EQ(*First, "a");
}

TEST(YStrings, GenerateStringJoinsWithOptionalTrailingSeparator)
{
    const YStrings List = Make({"a", "b"});
    EXPECT_EQ(List.GenerateString(";", false), "a;b");
    EXPECT_EQ(List.GenerateString(";", true), "a;b;");
    // No trailing separator appears without an item before it.
    EXPECT_EQ(YStrings().GenerateString(";", true), "");
}

TEST(YStrings, TrimAllTrimsEveryItem)
{
    // The item of blanks becomes empty but stays in the list.
    YStrings List = Make({" a ", "b\t", "  "});
    List.TrimAll();
    EXPECT_EQ(Items(List), (TTexts{"a", "b", ""}));
}

TEST(YStrings, KillDupesKeepsFirstOccurrencesInOrder)
{
    YStrings Exact = Make({"a", "b", "a", "A", "b", "c", "a"});
    Exact.KillDupes();
    EXPECT_EQ(Items(Exact), (TTexts{"a", "b", "A", "c"}));

    // The spelling met first wins: "a" goes because "A" came before it.
    YStrings NoCase = Make({"A", "b", "a", "B"});
    NoCase.KillDupesNoCase();
    EXPECT_EQ(Items(NoCase), (TTexts{"A", "b"}));
}

TEST(YStrings, HasStringExactOrIgnoringCase)
{
    const YStrings List = Make({"Alpha", "beta"});
    EXPECT_TRUE(List.HasString("Alpha"));
    EXPECT_FALSE(List.HasString("alpha"));
    EXPECT_FALSE(List.HasString("Alph"));
    EXPECT_TRUE(List.HasStringNoCase("ALPHA"));
    EXPECT_FALSE(List.HasStringNoCase("alphas"));
}

TEST(YStrings, HasValueStringNeedsTheKeyDirectlyBeforeTheEqualsSign)
{
    YString Value("untouched");
    EXPECT_FALSE(Make({"Modes=1", "Mode = 2"}).HasValueString("Mode", Value));
    EXPECT_EQ(Value, "untouched");

    // "Modes=1" and "Mode = 2" fail because the equals sign does not directly follow the key. The
    // first match wins and its value runs from the first equals sign to the end, giving "2=x".
    // Ignoring case, "mode=3" comes earlier and is taken instead.
    const YStrings List = Make({"Modes=1", "Mode = 2", "mode=3", "Mode=2=x", "Mode=4"});
    EXPECT_TRUE(List.HasValueString("Mode", Value));
    EXPECT_EQ(Value, "2=x");
    EXPECT_TRUE(List.HasValueStringNoCase("MODE", Value));
    EXPECT_EQ(Value, "3");
    EXPECT_FALSE(List.HasValueString("MODE", Value));

    // An empty value still counts as found and overwrites Value, unlike a miss, which leaves it
    // untouched.
    EXPECT_TRUE(Make({"Mode="}).HasValueString("Mode", Value));
    EXPECT_EQ(Value, "");
}

} // namespace
