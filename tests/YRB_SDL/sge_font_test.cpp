#include "YRB_SDL/sge_font.h"
#include "YRB_YTL/debug.h"
#include "YRB_YTL/exceptions.h"
#include "support/system_font.h"
#include "support/temp_folder.h"
#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <sge.h>

#include <string>

// The font tests of this folder start the font engine through this, once per
// process: a second start would lose the first engine's memory.
void StartFontEngineForTests()
{
    static const bool s_bStarted = sge_TTF_Init() == 0;
    ASSERT_TRUE(s_bStarted);
}

namespace
{

class SGE_Font : public TTempFolderTest
{
protected:
    void SetUp() override
    {
        TTempFolderTest::SetUp();
        StartFontEngineForTests();
    }

    // A file that exists but holds no font.
    YString NotAFont()
    {
        WriteBytes("not_a_font.ttf", "plain text");
        return Path("not_a_font.ttf");
    }
};

TEST_F(SGE_Font, OpensAFontAtItsSize)
{
    T_SGE_Font Small(SYSTEM_FONT_FILE, 10);
    T_SGE_Font Large;
    EXPECT_EQ(Large.m_pFont, nullptr);
    Large.Load(SYSTEM_FONT_FILE, 30);
    ASSERT_NE(Small.m_pFont, nullptr);
    ASSERT_NE(Large.m_pFont, nullptr);
    EXPECT_LT(sge_TTF_FontHeight(Small.m_pFont), sge_TTF_FontHeight(Large.m_pFont));
}

TEST_F(SGE_Font, MissingFileIsNamedWithoutAskingTheEngine)
{
    const std::string Missing = Text(Path("missing.ttf"));
    T_SGE_Font Font;
    EXPECT_EQ(ErrorOf([&] { Font.Load(Missing.c_str(), 12); }),
              "SGE font file not found: \"" + Missing + "\".");
    EXPECT_EQ(Font.m_pFont, nullptr);
    EXPECT_EQ(ErrorOf([&] { T_SGE_Font Constructed(Missing.c_str(), 12); }),
              "SGE font file not found: \"" + Missing + "\".");
}

TEST_F(SGE_Font, UnreadableFileGivesItsNameAndSize)
{
    const std::string File = Text(NotAFont());
    T_SGE_Font Font;
    for (unsigned uSize : {12u, 7u, 100u})
        EXPECT_EQ(ErrorOf([&] { Font.Load(File.c_str(), uSize); }),
                  "Error opening SGE TTF font. File: \"" + File +
                      "\", size: " + std::to_string(uSize) + "pt.");
    EXPECT_EQ(Font.m_pFont, nullptr);
}

// The first font is closed before the second is tried (the leak check would
// see it otherwise), and a failed second load leaves no font behind.
TEST_F(SGE_Font, FailedSecondLoadLeavesNoFont)
{
    const YString Unreadable = NotAFont();
    for (const char* pszSecond : {static_cast<const char*>(Unreadable), "/no/such/font.ttf"})
    {
        T_SGE_Font Font(SYSTEM_FONT_FILE, 12);
        ASSERT_NE(Font.m_pFont, nullptr);
        ErrorOf([&] { Font.Load(pszSecond, 12); });
        EXPECT_EQ(Font.m_pFont, nullptr) << pszSecond;
    }
}

TEST_F(SGE_Font, ReleaseClosesOnceAndReloads)
{
    T_SGE_Font Font;
    Font.Release();
    EXPECT_EQ(Font.m_pFont, nullptr);
    Font.Load(SYSTEM_FONT_FILE, 12);
    Font.Load(SYSTEM_FONT_FILE, 14);
    ASSERT_NE(Font.m_pFont, nullptr);
    Font.Release();
    EXPECT_EQ(Font.m_pFont, nullptr);
    Font.Release();
    EXPECT_EQ(Font.m_pFont, nullptr);
}

} // namespace
