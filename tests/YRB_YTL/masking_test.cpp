/*
 * Runs one table of texts and masks through both DoesMaskMatch and DoesFileMaskMatch and expects
 * the same answer from each. The rows require a mask to cover the whole text, with a star taking
 * zero or more characters and a question mark exactly one, while square brackets stand for
 * themselves.
 */
#include "YRB_YTL/masking.h"

#include <gtest/gtest.h>

namespace
{

struct TMaskCase
{
    const char* pszText;
    const char* pszMask;
    bool bCaseSensitive;
    bool bMatch;
};

TEST(Masking, WholeTextMustMatchTheMask)
{
    // A star may have to take more than the shortest piece: "abcbc" fits "*bc" when the star takes
    // "abc", not when it stops before the first "bc".
    const TMaskCase Cases[] = {
        {"", "*", true, true},
        {"anything", "*", true, true},
        {"", "?", true, false},
        {"a", "?", true, true},
        {"ab", "?", true, false},
        {"", "", true, true},
        {"a", "", true, false},
        {"a.txt", "*.txt", true, true},
        {"a.txt.bak", "*.txt", true, false},
        {".txt", "*.txt", true, true},
        {"ABC", "a?c", true, false},
        {"ABC", "a?c", false, true},
        {"abc", "a*", true, true},
        {"abc", "*b", true, false},
        {"abc", "**c", true, true},
        {"abc", "a*b*c*", true, true},
        {"abcbc", "*bc", true, true},
        {"a[b]", "a[b]", true, true},
        {"ab", "a[b]", true, false},
        {"aXb", "a*?b", true, true},
        {"ab", "a*?b", true, false},
    };
    for (const TMaskCase& Case : Cases)
    {
        EXPECT_EQ(DoesMaskMatch(Case.pszText, Case.pszMask, Case.bCaseSensitive), Case.bMatch)
            << "'" << Case.pszText << "' with '" << Case.pszMask << "'";
        EXPECT_EQ(DoesFileMaskMatch(Case.pszText, Case.pszMask, Case.bCaseSensitive), Case.bMatch)
            << "'" << Case.pszText << "' with '" << Case.pszMask << "'";
    }
}

} // namespace
