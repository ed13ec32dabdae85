/*
 * Checks the token table, which replaces registered tokens in a text, and the registerer that adds
 * tokens to a table and later takes back its own. The table counts how often a token was added, so
 * several owners can share one and it disappears with the last Del. Refused input throws
 * T_YRB_Exception and leaves its message in the thread's error text, which the tests compare word
 * for word. The last test follows the common tokens through two cycles of initialising and
 * releasing.
 */
#include "YRB_YTL/common_consts.h"
#include "YRB_YTL/common_tokens.h"
#include "YRB_YTL/debug.h"
#include "YRB_YTL/globals.h"
#include "YRB_YTL/tokens.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{

typedef std::vector<std::pair<const char*, const char*>> TTokenList;

void AddAll(TTokens& Tokens, const TTokenList& List)
{
    for (const auto& Token : List)
        Tokens.Add(Token.first, Token.second);
}

// A std::string compares by content and is printed readably when an expectation fails.
std::string Str(const YString& Text)
{
    return Text.operator const char*();
}

// Failures leave their message in the thread's error text; each test starts
// and ends with it empty.
class TokensTest : public testing::Test
{
protected:
    void SetUp() override { GetErrorText() = ""; }
    void TearDown() override { GetErrorText() = ""; }

    std::string ErrorText() { return Str(GetErrorText()); }
};

TEST_F(TokensTest, ProcessReplacesTokensAndCopiesTheRest)
{
    const TTokenList Resolution = {{"[ResX]", "640"}, {"[ResY]", "480"}};
    // With these two, "ababc" gives "11c": "ab" becomes 1, the second "ab" matches before "abc"
    // can, and the left over "c" is copied.
    const TTokenList Nested = {{"ab", "1"}, {"abc", "2"}};
    const struct
    {
        TTokenList Tokens;
        const char* pText;
        const char* pExpected;
    } Cases[] = {
        {Resolution, "[ResX]x[ResY]", "640x480"},
        {Resolution, "[foo] [ [Res", "[foo] [ [Res"},
        {Resolution, "", ""},
        {{}, "[ResX]", "[ResX]"},
        // Of tokens starting at the same place the shortest wins.
        {Nested, "abcd", "1cd"},
        {Nested, "ababc", "11c"},
        {{{"abc", "2"}}, "abcd", "2d"},
        // A failed walk goes on at the next character, not after the walk.
        {{{"ab", "1"}}, "aab", "a1"},
        // Replacements are inserted as they stand, tokens inside them too.
        {{{"[a]", "[b]"}, {"[b]", "x"}}, "[a][b]", "[b]x"},
        // Characters from 0x80 are codes 128 to 255, not negative ones.
        {{{"\xE4\xFF", "x"}}, "\xE4\xE4\xFF!", "\xE4x!"},
    };
    for (const auto& Case : Cases)
    {
        // A fresh table for each case, so that no token of an earlier case can match.
        TTokens Tokens;
        AddAll(Tokens, Case.Tokens);
        EXPECT_EQ(Case.pExpected, Str(Tokens.Process(Case.pText))) << Case.pText;
    }
}

TEST_F(TokensTest, TokenStaysUntilDeletedAsOftenAsAdded)
{
    TTokens Tokens("[t]", "A");
    // Adding a token again replaces its value and raises its count to 2. The first Del lowers the
    // count to 1 and keeps the newer value B; the second removes the token.
    Tokens.Add("[t]", "B");
    EXPECT_EQ("B", Str(Tokens.Process("[t]")));

    Tokens.Del("[t]");
    EXPECT_EQ("B", Str(Tokens.Process("[t]")));

    Tokens.Del("[t]");
    EXPECT_FALSE(Tokens.Has("[t]"));
    EXPECT_EQ("[t]", Str(Tokens.Process("[t]")));
}

TEST_F(TokensTest, CopyTakesTheWholeTable)
{
    TTokens Tokens("[a]", "1");
    Tokens.Add("[a]", "2");
    // The copy must carry the count of 2 as well as the value. Its single Del then leaves one
    // registration, while the original is emptied by two.
    TTokens Copy(Tokens);
    Tokens.Del("[a]");
    Tokens.Del("[a]");

    Copy.Del("[a]");
    EXPECT_EQ("2", Str(Copy.Process("[a]")));
}

TEST_F(TokensTest, ProcessEnumValueNeedsTheWholeTextToBeAToken)
{
    TTokens Tokens("[ResX]", "640");
    EXPECT_EQ("640", Str(Tokens.ProcessEnumValue("[ResX]", "resolution")));

    // A token with a trailing space, an unfinished token, a token that does not start the text,
    // and no text at all. Process would accept each of them and copy what does not match.
    for (const char* pText : {"[ResX] ", "[Res", "x[ResX]", ""})
    {
        // Emptied in each pass so that the comparison sees only the message of this text.
        GetErrorText() = "";
        EXPECT_THROW(Tokens.ProcessEnumValue(pText, "resolution"), T_YRB_Exception) << pText;
        EXPECT_EQ("Invalid resolution (\"" + std::string(pText) + "\").", ErrorText());
    }
}

TEST_F(TokensTest, EmptyTokenIsRefused)
{
    TTokens Tokens("[a]", "1");
    EXPECT_THROW(Tokens.Add("", "x"), T_YRB_Exception);
    EXPECT_EQ("Invalid token (\"\").", ErrorText());
    EXPECT_FALSE(Tokens.Has(""));
    // The refused Add must leave the table as it was, with "[a]" still replaced.
    EXPECT_EQ("b1", Str(Tokens.Process("b[a]")));

    EXPECT_THROW(TTokens("", "x"), T_YRB_Exception);
}

// Two registerers share a table; the second also registers a token that the
// first already has.
class TokensRegistererTest : public TokensTest
{
protected:
    // Belongs to the fixture and so outlives the registerers, which are locals of the test bodies
    // and release into it when destroyed.
    TTokens m_Tokens;
};

TEST_F(TokensRegistererTest, ReleaseTakesBackOnlyItsOwnRegistrations)
{
    TTokensRegisterer First(m_Tokens);
    First.Add("[a]", "1");
    First.Add("[b]", "2");
    {
        TTokensRegisterer Second(m_Tokens);
        Second.Add("[a]", "3");
        Second.Add("[c]", "4");
        // "[a]" has two registrations and the value 3. First gives back one of them and its only
        // "[b]", so "[a]" and "[c]" still resolve through Second.
        First.Release();
        EXPECT_EQ("3 [b] 4", Str(m_Tokens.Process("[a] [b] [c]")));
    }
    // Second released its tokens in its destructor, which empties the table.
    EXPECT_EQ("[a] [b] [c]", Str(m_Tokens.Process("[a] [b] [c]")));

    // Released: a second Release has nothing left to delete.
    First.Release();
}

TEST_F(TokensRegistererTest, ReleaseDeletesTheLastAddedFirst)
{
    TTokensRegisterer Registerer(m_Tokens);
    Registerer.Add("a", "1");
    Registerer.Add("b", "2");
    // Kept only as an address to compare; the node is gone after Release and must not be read
    // through this pointer.
    const void* pNodeOfA = m_Tokens.Find("a").m_pNode;
    Registerer.Release();

    // The trie's heap reuses the slot freed last, which is "a"'s when "b" went first.
    m_Tokens.Add("c", "3");
    EXPECT_EQ(pNodeOfA, m_Tokens.Find("c").m_pNode);
}

TEST_F(TokensRegistererTest, AllocateReleasesTheFormerTable)
{
    TTokens Other;
    TTokensRegisterer Registerer(m_Tokens);
    Registerer.Add("[a]", "1");
    // Moves the registerer to another table: "[a]" is first deleted from the former one, and later
    // additions go to Other.
    Registerer.Allocate(Other);
    Registerer.Add("[b]", "2");

    EXPECT_FALSE(m_Tokens.Has("[a]"));
    EXPECT_TRUE(Other.Has("[b]"));
}

TEST_F(TokensRegistererTest, RefusedTokenIsNotTakenBackLater)
{
    TTokensRegisterer Registerer(m_Tokens);
    // The token must not be recorded when the table refuses it, or Release would try to delete
    // something that was never added.
    EXPECT_THROW(Registerer.Add("", "x"), T_YRB_Exception);
    Registerer.Add("[a]", "1");
    Registerer.Release();
    EXPECT_FALSE(m_Tokens.Has("[a]"));
}

TEST_F(TokensRegistererTest, AddNeedsATable)
{
    TTokensRegisterer Registerer;
    EXPECT_THROW(Registerer.Add("[a]", "1"), T_YRB_Exception);
    EXPECT_EQ("Verification failed: \"m_pTokens\".", ErrorText());
    // Without a table there is nothing to give back, and the call must simply return.
    Registerer.Release();
}

TEST_F(TokensTest, CommonTokensHoldTheFoldersWhileInitialised)
{
    EXPECT_EQ("Common tokens", Str(g_CommonTokens.GetName()));
    // [StartFolder] is the part of this path up to and including the last slash, so
    // "/unit/start/prog" yields "/unit/start/".
    g_CommonConsts.m_CommandLine.AddLast(YString("/unit/start/prog"));
    // The same table object serves both cycles; only its contents come and go with the
    // initializer.
    const TTokens& Tokens = g_CommonTokens.GetTokens();
    {
        TGlobalsInitializer Initializer(g_CommonTokens);
        // Joined from "Definitions\", "Temp" and the plain text "1.tmp", which is copied.
        EXPECT_EQ("Definitions\\Temp1.tmp",
                  Str(Tokens.Process("[DefinitionsFolder][TempFileNamePrefix]1.tmp")));
        EXPECT_EQ("/unit/start/", Str(Tokens.ProcessEnumValue("[StartFolder]", "folder")));

        EXPECT_THROW(Tokens.ProcessEnumValue("[StartFolder] ", "folder"), T_YRB_Exception);
        EXPECT_EQ("Invalid folder (\"[StartFolder] \").", ErrorText());
    }
    // The initializer's end has taken the token back, so the text passes through unchanged.
    EXPECT_EQ("[StartFolder]", Str(Tokens.Process("[StartFolder]")));

    // A second cycle registers the tokens afresh.
    TGlobalsInitializer Initializer(g_CommonTokens);
    EXPECT_EQ("Temp", Str(Tokens.Process("[TempFileNamePrefix]")));
    // The command line is global, so the entry is removed to keep it from later tests.
    g_CommonConsts.m_CommandLine.SetN(0);
}

} // namespace
