/*
 * Checks the conversion between a colour number and its text in both directions. The text lists
 * red, green and blue, while the number holds red in its lowest byte, so 0xFF8000 is written as 0
 * 128 255. UINT_MAX means no colour and is written as none.
 */
#include "YRB_SDL/sdl_common.h"
#include "YRB_YTL/debug.h"
#include "YRB_YTL/exceptions.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace
{

TEST(ColourTexts, WritesBothForms)
{
    const struct
    {
        unsigned uColor;
        const char* pszDecimal;
        const char* pszHex;
    } Cases[] = {
        {0xFF8000, "0 128 255", "0x0 0x80 0xFF"},
        {0x000000, "0 0 0", "0x0 0x0 0x0"},
        {0x123456, "86 52 18", "0x56 0x34 0x12"},
        // The top byte is not part of a colour.
        {0xAB010203, "3 2 1", "0x3 0x2 0x1"},
        {UINT_MAX, "none", "none"},
    };
    for (const auto& Case : Cases)
    {
        EXPECT_STREQ(WriteRGB(Case.uColor, false), Case.pszDecimal) << Case.uColor;
        EXPECT_STREQ(WriteRGB(Case.uColor, true), Case.pszHex) << Case.uColor;
    }
}

TEST(ColourTexts, ReadsTexts)
{
    // The word none counts wherever it stands in the text, even after numbers or as the start of a
    // longer word.
    const struct
    {
        const char* pszText;
        unsigned uColor;
    } Cases[] = {
        {"0 128 255", 0xFF8000},
        {"0x0 0x80 0xFF", 0xFF8000},
        {"0x0 0x80 0xff", 0xFF8000},
        {"none", UINT_MAX},
        {"nonetheless", UINT_MAX},
        {"0 0 none", UINT_MAX},
        // Components are not range-checked: red 256 spills into green.
        {"256 0 0", 0x100},
        // Decimal is tried first, so a text both forms could read is decimal.
        {"10 20 30", 0x1E140A},
        {"  1   2   3", 0x030201},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(ReadRGB(Case.pszText), Case.uColor) << Case.pszText;
}

TEST(ColourTexts, RejectsOtherTexts)
{
    // Three components set apart by spaces are needed, and prefixed and plain ones may not be
    // mixed as in 0x1 2 3.
    for (const char* pszText : {"1 2", "", "red", "0x1 0x2", "0x1 2 3", "1,2,3"})
    {
        TOuterBlockGuard Guard;
        GetErrorText() = "";
        EXPECT_THROW(ReadRGB(pszText), T_YRB_Exception) << pszText;
        EXPECT_EQ(std::string(GetErrorText()),
                  std::string("Invalid RGB color format: \"") + pszText + "\".");
    }
}

TEST(ColourTexts, WrittenTextsReadBack)
{
    // White, 0xFFFFFF, must stay distinct from UINT_MAX. A number such as 0xAB010203 could not
    // read back, as writing drops its top byte.
    for (unsigned uColor : {0u, 0xFF8000u, 0x010203u, 0xFFFFFFu, UINT_MAX})
    {
        EXPECT_EQ(ReadRGB(WriteRGB(uColor, false)), uColor);
        EXPECT_EQ(ReadRGB(WriteRGB(uColor, true)), uColor);
    }
}

} // namespace
