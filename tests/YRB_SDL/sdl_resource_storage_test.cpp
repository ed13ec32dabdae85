/*
 * Checks, with GoogleTest, how a resource-ID header turns names into numbers and how a storage
 * loads and hands out the resources behind them. The first fixture writes header texts to a
 * temporary folder, parses them into one map and compares lookups and errors. The second sets up
 * an SDL display and the font engine, writes a set of resource files, parses their header for the
 * test's own lookups and loads the storage. Tests either change the fixture's text before Load, or
 * edit the written files and call the storage directly, because Load writes the fixture anew.
 */
#include "YRB_SDL/sdl_consts.h"
#include "YRB_SDL/sdl_device_globals.h"
#include "YRB_SDL/sdl_resource_storage.h"
#include "YRB_SDL/sdl_text.h"
#include "YRB_YTL/debug.h"
#include "YRB_YTL/exceptions.h"
#include "support/resource_fixture.h"
#include "support/temp_folder.h"
#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <string>

// Defined with the font tests: starts the font engine once per process.
void StartFontEngineForTests();

namespace
{

// One message serves several faults: no '#endif' at all, an empty file, and any non-empty line
// after '#endif', be it a definition or a second '#endif'.
const std::string ENDIF_LAST =
    "'#endif' is assumed to be the last non-empty line of SDL resource ID header file.";

// ---------------------------------------------------------------------------
// The resource-ID header

class ResourceID_Map : public TTempFolderTest
{
protected:
    // Parses the text as a header file; answers the error text, empty on success.
    std::string ParseText(const std::string& Header)
    {
        // The same file name serves every call, so each text takes the place of the one before,
        // and a test can parse many headers in turn.
        WriteBytes("ids.h", Header);
        return ErrorTextOf([&] { m_Map.Parse(Path("ids.h")); });
    }

    // Body must be empty or end with a line break, since '#endif' is put directly behind it. The
    // guard name IDS_H matters to Lookups, which checks that a guard is not taken for a resource
    // name.
    static std::string Guarded(const std::string& Body)
    {
        return "#ifndef IDS_H\n#define IDS_H\n" + Body + "#endif\n";
    }

    // One map lives through a whole test, so a case is parsed into whatever the case before left
    // behind, even after a failed parse.
    T_SDL_ResourceID_Map m_Map;
};

// Each row is a complete header with its expected result. Rows that load must define NAME, because
// the loop looks that name up afterwards.
TEST_F(ResourceID_Map, HeaderGrammar)
{
    struct TCase
    {
        const char* m_pszLabel;
        std::string m_Text;
        std::string m_Error; // empty: the header loads and NAME has m_uID
        // Read for rows that load; rows with an error put 0 here and it is not compared.
        unsigned m_uID;
    };
    // The limit itself is still valid: 16383 loads and 16384 fails. A number of 23 digits must
    // give this same message, so the limit has to take effect before the value can wrap around to
    // a small, valid-looking one.
    const std::string Max = "SDL resource IDs cannot be greater than 16383.";
    // Brackets and blanks are dropped and the digits left are joined, so '1 2' and '( 1 )( 2 )'
    // both read as 12. A plus sign or the x of 0x10 is refused: values are plain decimal numbers,
    // not expressions.
    const std::string OnlyDigits =
        "Only digits, brackets and spaces are allowed for SDL resource ID value.";
    // A name ends at the first character that is no letter, digit or underscore, and a blank or
    // tab must stand there. So 'NAME(3)' and 'NA-ME 3' fail in the same way as a name without a
    // value. A blank that ends the line does not count as that space.
    const std::string NoSpace = "Space assumed after SDL resource ID name.";
    // Either mark alone is enough for this error, and it is raised even where the mark stands
    // behind '//'. The search for block comments therefore cannot be left until line comments have
    // been cut off.
    const std::string CComment =
        "C-styled '/* ... */' comments are not supported in SDL resource ID header files.";
    const TCase Cases[] = {
        {"plain", Guarded("#define NAME 7\n"), "", 7},
        {"brackets ignored", Guarded("#define NAME (12)\n"), "", 12},
        {"blanks between digits", Guarded("#define NAME 1 2\n"), "", 12},
        {"brackets and blanks anywhere", Guarded("#define NAME ( 1 )( 2 )\n"), "", 12},
        {"tab after the name", Guarded("#define NAME\t7\n"), "", 7},
        {"tabs and blanks everywhere", Guarded(" \t#define\tNAME \t 7\t \n"), "", 7},
        {"carriage returns", "#ifndef G\r\n#define G\r\n#define NAME 3\r\n#endif\r\n", "", 3},
        {"comments and blank lines around",
         "// head\n\n#ifndef G // guard\n\n#define G\n// between\n#define NAME 4 // four\n\n"
         "#endif // end\n\n// after\n",
         "", 4},
        {"digits, letters and _ in names", Guarded("#define NAME 5\n#define _a1_B2 6\n"), "", 5},
        {"highest ID", Guarded("#define NAME 16383\n"), "", 16383},
        {"zero", Guarded("#define NAME 0\n"), "", 0},
        {"two names, one number", Guarded("#define NAME 8\n#define OTHER 8\n"), "", 8},
        {"above the highest ID", Guarded("#define NAME 16384\n"), Max, 0},
        {"far above, no overflow", Guarded("#define NAME 99999999999999999999999\n"), Max, 0},
        {"leading zeros count as digits", Guarded("#define NAME 000016384\n"), Max, 0},
        {"plus sign", Guarded("#define NAME 1+2\n"), OnlyDigits, 0},
        {"hexadecimal", Guarded("#define NAME 0x10\n"), OnlyDigits, 0},
        {"brackets only", Guarded("#define NAME ()\n"),
         "No digits encountered within SDL resource ID value.", 0},
        {"no value", Guarded("#define NAME\n"), NoSpace, 0},
        {"no value, trailing blank", Guarded("#define NAME \n"), NoSpace, 0},
        {"no blank after the name", Guarded("#define NAME(3)\n"), NoSpace, 0},
        {"other character in the name", Guarded("#define NA-ME 3\n"), NoSpace, 0},
        {"block comment opened", Guarded("#define NAME 3 /* three\n"), CComment, 0},
        {"block comment closed", Guarded("#define NAME 3 */\n"), CComment, 0},
        {"block comment inside a line comment", "// a /* b\n" + Guarded(""), CComment, 0},
        {"first line not #ifndef", "#define G\n#define NAME 1\n#endif\n",
         "'#ifndef ' assumed in the 1st non-empty line of SDL resource ID header file.", 0},
        {"#ifndef without a guard name", "#ifndef\n#define G\n#endif\n",
         "'#ifndef ' assumed in the 1st non-empty line of SDL resource ID header file.", 0},
        {"second line not #define", "#ifndef G\n#if 1\n#endif\n",
         "'#define ' assumed in the 2nd non-empty line of SDL resource ID header file.", 0},
        {"other directive inside", Guarded("#undef NAME\n"),
         "'#define' assumed in every internal non-empty line of SDL resource ID header file.", 0},
        {"#endif with text after it", Guarded("#endif X\n"),
         "'#define' assumed in every internal non-empty line of SDL resource ID header file.", 0},
        {"name defined twice", Guarded("#define NAME 1\n#define NAME 1\n"),
         "Duplicate SDL resource ID definition for \"NAME\".", 0},
        {"definition after #endif", Guarded("") + "#define NAME 1\n", ENDIF_LAST, 0},
        {"second #endif", Guarded("") + "#endif\n", ENDIF_LAST, 0},
        {"no #endif", "#ifndef G\n#define G\n#define NAME 1\n", ENDIF_LAST, 0},
        {"empty file", "", ENDIF_LAST, 0},
    };
    for (const TCase& Case : Cases)
    {
        // Adds the row's label to any failure below; without it a failed comparison would not tell
        // which header caused it.
        SCOPED_TRACE(Case.m_pszLabel);
        EXPECT_EQ(ParseText(Case.m_Text), Case.m_Error);
        // After an error the content of the map is left unchecked; these rows promise the message
        // and nothing about the names read before it.
        if (Case.m_Error.empty())
        {
            EXPECT_EQ(m_Map["NAME"], Case.m_uID);
        }
    }
}

// Asks for some error but not for its wording, as the text comes from the code that opens the file
// and not from the header grammar.
TEST_F(ResourceID_Map, MissingFileIsTheFilesError)
{
    EXPECT_NE(ErrorOf([&] { m_Map.Parse(Path("missing.h")); }), "");
}

// A name may be given bare or in one pair of brackets, and it must match as a whole: STR_OK gives
// 5 although STR_OK_LONG also begins with it. An empty name is no error but gives UINT_MAX, the
// number for which the storage getters answer with no resource.
TEST_F(ResourceID_Map, Lookups)
{
    ASSERT_EQ(ParseText(Guarded("#define STR_OK 5\n#define STR_OK_LONG 6\n")), "");
    EXPECT_EQ(m_Map["STR_OK"], 5u);
    EXPECT_EQ(m_Map["[STR_OK]"], 5u);
    EXPECT_EQ(m_Map["STR_OK_LONG"], 6u);
    EXPECT_EQ(m_Map[""], UINT_MAX);
    struct TCase
    {
        const char* m_pszName;
        std::string m_Error;
    };
    // An opening bracket without a closing one at the end is malformed. A closing bracket alone is
    // taken as part of the name, so 'STR_OK]' is merely not found. Of '[[STR_OK]]' one pair is
    // taken off, and '[STR_OK]' is not a defined name.
    const std::string Malformed = "Malformed SDL resource ID definition: \"";
    const std::string Missing = "SDL resource ID definition for \"";
    const TCase Cases[] = {
        {"[", Malformed + "[\" not found."},
        {"[STR_OK", Malformed + "[STR_OK\" not found."},
        {"[]", Missing + "[]\" not found."},
        {"[[STR_OK]]", Missing + "[[STR_OK]]\" not found."},
        {"STR_OK]", Missing + "STR_OK]\" not found."},
        // A mere prefix of a name, and the guard, which defines nothing.
        {"STR", Missing + "STR\" not found."},
        {"IDS_H", Missing + "IDS_H\" not found."},
        {"str_ok", Missing + "str_ok\" not found."},
    };
    // The message quotes the name as the caller gave it, brackets included, which helps to find it
    // in a configuration file.
    for (const TCase& Case : Cases)
        EXPECT_EQ(ErrorOf([&] { m_Map[Case.m_pszName]; }), Case.m_Error) << Case.m_pszName;
}

// Parse must drop the earlier names. If it added to them, OLD would still be found, and loading
// the same header twice would report each name as a duplicate.
TEST_F(ResourceID_Map, ParseStartsAfresh)
{
    ASSERT_EQ(ParseText(Guarded("#define OLD 1\n")), "");
    ASSERT_EQ(ParseText(Guarded("#define NEW 2\n")), "");
    EXPECT_EQ(m_Map["NEW"], 2u);
    EXPECT_NE(ErrorOf([&] { m_Map["OLD"]; }), "");
}

// Two names clash when both the number and the part before the underscore are equal. BTN_OK and
// LBL_OK may share 1 because they belong to different groups, and BTNX is another group than BTN,
// so prefixes are compared whole.
TEST_F(ResourceID_Map, DuplicateTest)
{
    struct TCase
    {
        const char* m_pszLabel;
        std::string m_Body;
        std::string m_Error;
    };
    // The two names are reported in sorted order, not in the order of the header. In the last row
    // both A_1 with A_2 (9) and B_1 with B_2 (7) clash; the A pair is named because its prefix
    // sorts first, although B_1 stands first in the file and has the lower number.
    const std::string Detected = "Duplicate SDL resource ID detected: \"";
    const TCase Cases[] = {
        {"prefixes differ", "#define BTN_OK 1\n#define LBL_OK 1\n", ""},
        {"numbers differ", "#define BTN_OK 1\n#define BTN_CANCEL 2\n", ""},
        {"a longer prefix", "#define BTN_OK 1\n#define BTNX_OK 1\n", ""},
        {"empty header", "", ""},
        {"same prefix and number, names in order", "#define BTN_OK 3\n#define BTN_CANCEL 3\n",
         Detected + "BTN_CANCEL\" and \"BTN_OK\"."},
        {"a name without _ is its own prefix", "#define OK 4\n#define OK_X 4\n",
         Detected + "OK\" and \"OK_X\"."},
        {"the first pair only", "#define B_1 7\n#define A_2 9\n#define B_2 7\n#define A_1 9\n",
         Detected + "A_1\" and \"A_2\"."},
    };
    for (const TCase& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pszLabel);
        // Loading accepts shared numbers; only the test reports them.
        ASSERT_EQ(ParseText(Guarded(Case.m_Body)), "");
        // Called bare where no clash is expected: an exception leaving TestDupes fails the test by
        // itself.
        if (Case.m_Error.empty())
            m_Map.TestDupes();
        else
            EXPECT_EQ(ErrorOf([&] { m_Map.TestDupes(); }), Case.m_Error);
    }
}

// The order puts pairs of equal prefix and number next to each other, so clashes can be found by
// comparing neighbours. The braces hold the name, the prefix and the number.
TEST(ResID_PairOrder, PrefixThenIDThenName)
{
    // Sorts before B_1 despite its higher number, which shows that the prefix is compared before
    // the number.
    const TResID_Pair A_2{"A_2", "A", 2};
    const TResID_Pair B_1{"B_1", "B", 1};
    const TResID_Pair B_x1{"B_x", "B", 1};
    // The name here is B_0, which sorts before B_1 and B_x. Only the number 3 can place this pair
    // after them, so the number is compared before the name.
    const TResID_Pair B_3{"B_0", "B", 3};
    EXPECT_LT(CompareQSortFunction<TResID_Pair>(&A_2, &B_1), 0);
    EXPECT_LT(CompareQSortFunction<TResID_Pair>(&B_1, &B_x1), 0);
    EXPECT_LT(CompareQSortFunction<TResID_Pair>(&B_x1, &B_3), 0);
    EXPECT_GT(CompareQSortFunction<TResID_Pair>(&B_3, &B_1), 0);
    EXPECT_EQ(CompareQSortFunction<TResID_Pair>(&B_1, &B_1), 0);
}

// ---------------------------------------------------------------------------
// The storage

// A 64 x 48, 32-bit display and the font engine, as images and fonts need.
class ResourceStorage : public TTempFolderTest
{
protected:
    // The base class goes first, as it provides the folder that the tests write to. A failed
    // ASSERT here keeps the test body from running, so a test can count on the display being
    // there.
    void SetUp() override
    {
        TTempFolderTest::SetUp();
        // These numbers also reach the resource texts: the tokens [ResX], [ResY] and [BPP] expand
        // to 64, 48 and 32 in TokensFollowTheSectionOrder.
        g_SDL_Consts.m_Resolution = TSize<unsigned>(64, 48);
        g_SDL_Consts.m_uBPP = 32;
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
        // SDL owns the surface that SDL_SetVideoMode returns, so the fixture keeps the pointer
        // without ever freeing it.
        g_SDL_DeviceGlobals.m_pScreen = SDL_SetVideoMode(64, 48, 32, SDL_SWSURFACE);
        ASSERT_NE(g_SDL_DeviceGlobals.m_pScreen, nullptr);
        StartFontEngineForTests();
    }

    // Puts the process-wide globals back, so that a later test does not see this display or its
    // resolution. The fixture's members, m_Storage among them, are destroyed after this method has
    // run; SDL itself is not shut down here.
    void TearDown() override
    {
        g_SDL_DeviceGlobals.m_pScreen = nullptr;
        g_SDL_Consts = T_SDL_Consts();
        TTempFolderTest::TearDown();
    }

    // Writes the fixture and loads it; the ID map follows the header.
    void Load()
    {
        const YString File = m_Fixture.Write(Folder());
        // This map is the test's own; the storage finds the header by itself through the
        // ResourceID_Header parameter of its file. Parsing comes before the storage is loaded, so
        // ID() still works in tests where that load fails.
        m_Map.Parse(Path("resource_ids.h"));
        m_Storage.Load(File);
    }

    // The error of loading the fixture, empty when it loads.
    std::string LoadError()
    {
        // Covers all of Load, so an error in the header would show up here as well as one in the
        // configuration file.
        return ErrorTextOf([&] { Load(); });
    }

    // An unknown name raises the map's error instead of giving a number, so a mistyped name in a
    // test cannot pass as an unset slot.
    unsigned ID(const char* pszName) const { return m_Map[pszName]; }
    std::string String(const char* pszName) const { return Text(m_Storage.GetString(ID(pszName))); }

    // Holds the text pieces to be written. What a test assigns to a section comes after the
    // fixture's own entries and does not replace them: V_HEIGHT and STR_OK stay available unless a
    // later entry overrides them.
    TResourceFixture m_Fixture;
    T_SDL_ResourceID_Map m_Map;
    T_SDL_ResourceStorage m_Storage;
};

TEST_F(ResourceStorage, LoadsEverySection)
{
    Load();
    EXPECT_EQ(m_Storage.GetValue(ID("V_HEIGHT")), 20.0);
    // Colours hold red in the lowest byte, as '1 2 3' giving 0x030201 shows in the next but one
    // test. So 0x800000 is red 0, green 0, blue 128.
    EXPECT_EQ(m_Storage.GetColor(ID("COL_BG")), 0x800000u);
    EXPECT_EQ(m_Storage.GetColor(ID("COL_TEXT")), 0xFFFFFFu);
    EXPECT_EQ(String("STR_OK"), "OK");
    // The closing slash is part of the string, which lets entries write [STR_FOLDER]bg.bmp without
    // a separator.
    EXPECT_EQ(String("STR_FOLDER"), Text(Folder()) + "/");
    const T_SGE_Font* pFont = m_Storage.GetFont(ID("FONT_MAIN"));
    ASSERT_NE(pFont, nullptr);
    // Both levels are checked: the wrapper in the table and the font it holds, since a wrapper
    // alone would not prove that the file was read.
    EXPECT_NE(pFont->m_pFont, nullptr);
    const T_SDL_Image* pImage = m_Storage.GetImage(ID("IMG_BG"));
    ASSERT_NE(pImage, nullptr);
    ASSERT_NE(pImage->m_pSurface, nullptr);
    EXPECT_EQ(pImage->m_pSurface->w, 4);
    EXPECT_EQ(pImage->m_pSurface->h, 3);
    // UINT_MAX stands for an image without a colour key; a real key such as 255 0 255 has just 24
    // bits and cannot equal it.
    EXPECT_EQ(pImage->m_uiColorKey, UINT_MAX);
    const T_SDL_MultiImage* pBox = m_Storage.GetMultiImage(ID("MIMG_BOX"));
    ASSERT_NE(pBox, nullptr);
    // A box has three rows of three pieces, each from a file of its own; two opposite corners
    // stand for the rest.
    EXPECT_NE(pBox->m_Pieces[0][0].m_pSurface, nullptr);
    EXPECT_NE(pBox->m_Pieces[2][2].m_pSurface, nullptr);
    const T_SDL_MultiImage* pSingle = m_Storage.GetMultiImage(ID("MIMG_SINGLE"));
    ASSERT_NE(pSingle, nullptr);
    // A multi-image marked 'single' has its one picture in the middle piece and leaves the corner
    // empty, so code that draws pieces must expect null surfaces.
    EXPECT_EQ(pSingle->m_Pieces[0][0].m_pSurface, nullptr);
    EXPECT_NE(pSingle->m_Pieces[1][1].m_pSurface, nullptr);
    // The fixture's own header passes the duplicate test.
    m_Map.TestDupes();
}

// UINT_MAX is a valid request for nothing and is answered without an error, unlike a number beyond
// the table. It is also what the map gives for an empty name, so an optional resource can be
// passed straight through.
TEST_F(ResourceStorage, NoResourceID)
{
    Load();
    EXPECT_EQ(m_Storage.GetValue(UINT_MAX), 0.0);
    EXPECT_EQ(m_Storage.GetColor(UINT_MAX), UINT_MAX);
    // Compares addresses: the getter returns a reference, so it needs a string that outlives the
    // call, and this is the shared empty one.
    EXPECT_EQ(&m_Storage.GetString(UINT_MAX), &g_EmptyString);
    EXPECT_EQ(m_Storage.GetFont(UINT_MAX), nullptr);
    EXPECT_EQ(m_Storage.GetImage(UINT_MAX), nullptr);
    EXPECT_EQ(m_Storage.GetMultiImage(UINT_MAX), nullptr);
}

// Tables reach the highest ID of their section; the slots between read as
// nothing, and IDs beyond, or slots without a font or picture, fail.
TEST_F(ResourceStorage, TablesAndUnsetSlots)
{
    m_Fixture.m_Defines = "#define V_THREE 3\n#define COL_FIVE 5\n#define STR_FOUR 4\n"
                          "#define FONT_TWO 2\n#define IMG_TWO 2\n#define MIMG_THREE 3\n";
    m_Fixture.m_Values = "V_THREE = 3.5\n";
    m_Fixture.m_Colors = "COL_FIVE = 1 2 3\n";
    m_Fixture.m_Strings = "STR_FOUR = four\n";
    m_Fixture.m_Fonts = "FONT_TWO = [STR_FOLDER]DejaVuSans.ttf | 8\n";
    m_Fixture.m_Images = "IMG_TWO = [STR_FOLDER]bg.bmp\n";
    m_Fixture.m_MultiImages = "MIMG_THREE = [STR_FOLDER]bg.bmp | single\n";
    Load();
    // Number 3 is the highest value entry, so the table has four slots: 3 is the last that can be
    // read and 4 fails below. Slot 1 has no entry and reads as 0.
    EXPECT_EQ(m_Storage.GetValue(3), 3.5);
    EXPECT_EQ(m_Storage.GetValue(1), 0.0);
    EXPECT_EQ(m_Storage.GetColor(5), 0x030201u);
    // An unset colour reads the same as no colour at all, so a caller cannot tell the two apart.
    EXPECT_EQ(m_Storage.GetColor(3), UINT_MAX);
    EXPECT_EQ(Text(m_Storage.GetString(3)), "");
    // The rest of each message is the source text of the failed condition. Renaming a member or
    // parameter in those conditions changes the messages expected here.
    const std::string Failed = "Verification failed: \"";
    EXPECT_EQ(ErrorOf([&] { m_Storage.GetValue(4); }), Failed + "szID < m_Values.GetN()\".");
    EXPECT_EQ(ErrorOf([&] { m_Storage.GetColor(6); }), Failed + "szID < m_Colors.GetN()\".");
    EXPECT_EQ(ErrorOf([&] { m_Storage.GetString(5); }), Failed + "szID < m_Strings.GetN()\".");
    // 1 is an unset slot inside the table and 3 lies just beyond its end at 2. Both give the same
    // error, because the condition tests the bounds and the pointer together.
    for (unsigned szID : {1u, 3u})
    {
        EXPECT_EQ(ErrorOf([&] { m_Storage.GetFont(szID); }),
                  Failed + "szID < m_Fonts.GetN() && m_Fonts[szID]\".");
        EXPECT_EQ(ErrorOf([&] { m_Storage.GetImage(szID); }),
                  Failed + "szID < m_Images.GetN() && m_Images[szID]\".");
    }
    EXPECT_EQ(ErrorOf([&] { m_Storage.GetMultiImage(2); }),
              Failed + "szID < m_MultiImages.GetN() && m_MultiImages[szID]\".");
    EXPECT_EQ(ErrorOf([&] { m_Storage.GetMultiImage(4); }),
              Failed + "szID < m_MultiImages.GetN() && m_MultiImages[szID]\".");
}

TEST_F(ResourceStorage, EmptySectionGivesOneSlot)
{
    // V_ONE has a number but no entry. The table is sized by the entries and not by the header, so
    // asking for 1 must still fail at the end of the test.
    m_Fixture.m_Defines = "#define V_ONE 1\n";
    const YString File = m_Fixture.Write(Folder());
    // The Values section without its entry.
    std::string Conf = ReadBytes("resources.conf");
    // 14 is the length of the removed line: 8 for the name, 3 for ' = ', 2 for the number and 1
    // for the line break.
    Conf.replace(Conf.find("V_HEIGHT = 20\n"), 14, "");
    WriteBytes("resources.conf", Conf);
    // The storage is loaded directly, as Load() would write the fixture again and bring the
    // removed entry back.
    m_Storage.Load(File);
    EXPECT_EQ(m_Storage.GetValue(0), 0.0);
    EXPECT_EQ(ErrorOf([&] { m_Storage.GetValue(1); }),
              "Verification failed: \"szID < m_Values.GetN()\".");
}

// Tokens come from the entries before, in the section's order and the fixed
// order of the sections, whatever order the file has.
TEST_F(ResourceStorage, TokensFollowTheSectionOrder)
{
    m_Fixture.m_Defines = "#define V_HALF 1\n#define COL_SAME 2\n#define STR_RES 2\n"
                          "#define STR_VALUE 3\n#define STR_UP 4\n#define STR_DOWN 5\n"
                          "#define STR_LATER 6\n#define STR_COLOR 7\n#define STR_OLD 8\n";
    // Tokens are replaced as text before the number is read: '[V_HEIGHT].5' becomes '20.5'. In
    // STR_VALUE the inner token gives way to 20.5 and the outer brackets stay, which makes
    // '[20.5]'.
    m_Fixture.m_Values = "V_HALF = [V_HEIGHT].5\n";
    m_Fixture.m_Colors = "COL_SAME = [COL_BG]\n";
    m_Fixture.m_Strings = "STR_RES = W=[ResX] H=[ResY] B=[BPP]\n"
                          "STR_VALUE = [[V_HALF]]\n"
                          "STR_UP = [STR_OK]!\n"
                          "STR_DOWN = [STR_LATER]?\n"
                          "STR_LATER = later\n"
                          "STR_COLOR = [COL_BG]\n"
                          "STR_OLD = [V_HEIGHT]\n";
    Load();
    EXPECT_EQ(m_Storage.GetValue(ID("V_HALF")), 20.5);
    EXPECT_EQ(m_Storage.GetColor(ID("COL_SAME")), 0x800000u);
    EXPECT_EQ(String("STR_RES"), "W=64 H=48 B=32");
    EXPECT_EQ(String("STR_VALUE"), "[20.5]");
    EXPECT_EQ(String("STR_UP"), "OK!");
    // A token not known at that point is no error in a string but stays as written. STR_LATER
    // comes one entry too late, and a colour is not available to strings, although COL_SAME can
    // use one.
    EXPECT_EQ(String("STR_DOWN"), "[STR_LATER]?");
    EXPECT_EQ(String("STR_COLOR"), "[COL_BG]");
    EXPECT_EQ(String("STR_OLD"), "20");

    // Strings standing first in the file change nothing.
    std::string Conf = ReadBytes("resources.conf");
    // The section is taken to run up to the heading of the fonts, which relies on the fixture
    // writing Fonts directly after Strings.
    const size_t szStrings = Conf.find("Strings\n");
    const size_t szFonts = Conf.find("Fonts\n");
    const std::string Strings = Conf.substr(szStrings, szFonts - szStrings);
    // Cut out first and insert afterwards: the offset found above would no longer fit once text
    // had been put in before it, and the place of StateValues is looked up in the shortened text.
    Conf.erase(szStrings, Strings.size());
    Conf.insert(Conf.find("StateValues\n"), Strings);
    WriteBytes("resources.conf", Conf);
    // The second load goes into the same storage without a Clear in between, and the strings still
    // find the values although they now stand ahead of them in the file.
    m_Storage.Load(Path("resources.conf"));
    EXPECT_EQ(String("STR_VALUE"), "[20.5]");
    EXPECT_EQ(String("STR_OLD"), "20");
}

// A later entry for the same ID replaces the earlier one and its token.
TEST_F(ResourceStorage, LaterEntryReplaces)
{
    m_Fixture.m_Defines = "#define STR_BEFORE 2\n#define STR_AFTER 3\n";
    m_Fixture.m_Values = "V_HEIGHT = 30\n";
    // A token is expanded when its entry is read. STR_BEFORE takes the fixture's 'OK' and keeps it
    // when STR_OK changes one line later; STR_AFTER already sees 'Okay'.
    m_Fixture.m_Strings = "STR_BEFORE = [STR_OK]\nSTR_OK = Okay\nSTR_AFTER = [STR_OK]\n";
    Load();
    EXPECT_EQ(m_Storage.GetValue(ID("V_HEIGHT")), 30.0);
    EXPECT_EQ(String("STR_BEFORE"), "OK");
    EXPECT_EQ(String("STR_OK"), "Okay");
    EXPECT_EQ(String("STR_AFTER"), "Okay");
}

// Each row spoils one section of an otherwise good fixture, so the expected error can come from
// that section alone. The row with a bracketed name is the exception: it must load.
TEST_F(ResourceStorage, LoadErrors)
{
    struct TCase
    {
        const char* m_pszLabel;
        // Changes a fresh fixture before it is written; the members it leaves alone keep their
        // defaults.
        std::function<void(TResourceFixture&)> m_Change;
        std::string m_Error;
    };
    // The definition is quoted with its tokens unexpanded, as it stands in the file, so the parts
    // are counted on the raw text.
    const std::string Font = "Invalid SDL font definition format: \"";
    // Shared by images and multi-images, which report a wrong number of parts with the same words.
    const std::string Image = "Invalid SDL image definition format: \"";
    const TCase Cases[] = {
        {"unknown name", [](TResourceFixture& F) { F.m_Values = "V_NONE = 1\n"; },
         "SDL resource ID definition for \"V_NONE\" not found."},
        {"malformed name", [](TResourceFixture& F) { F.m_Colors = "[COL_BG = 1 1 1\n"; },
         "Malformed SDL resource ID definition: \"[COL_BG\" not found."},
        {"bracketed name is fine", [](TResourceFixture& F) { F.m_Colors = "[COL_BG] = 1 1 1\n"; },
         ""},
        {"empty value name", [](TResourceFixture& F) { F.m_Values = "= 5\n"; },
         "Empty SDL resource ID name in section \"Values\"."},
        {"empty state value name", [](TResourceFixture& F) { F.m_StateValues = "\"\" = 5\n"; },
         "Empty SDL resource ID name in section \"StateValues\"."},
        {"empty screen name", [](TResourceFixture& F) { F.m_InterfaceDefs = "\"\"\n{\n}\n"; },
         "Empty SDL resource ID name in section \"InterfaceDefs\"."},
        {"unknown screen name", [](TResourceFixture& F) { F.m_InterfaceDefs = "SCR_X\n{\n}\n"; },
         "SDL resource ID definition for \"SCR_X\" not found."},
        {"not a number", [](TResourceFixture& F) { F.m_Values = "V_HEIGHT = high\n"; },
         "Invalid format: \"high\"."},
        {"state values come before values",
         [](TResourceFixture& F) { F.m_StateValues = "SV_MODE = [V_HEIGHT]\n"; },
         "Invalid format: \"[V_HEIGHT]\"."},
        {"value used before its entry",
         [](TResourceFixture& F)
         {
             F.m_Defines = "#define V_LATER 1\n";
             // At the first line V_LATER has a number but no value yet, so the token stays as text
             // and then fails to read as a number. In a string the same token would simply remain.
             F.m_Values = "V_HEIGHT = [V_LATER]\nV_LATER = 3\n";
         },
         "Invalid format: \"[V_LATER]\"."},
        {"bad colour", [](TResourceFixture& F) { F.m_Colors = "COL_BG = red\n"; },
         "Invalid RGB color format: \"red\"."},
        {"font without size",
         [](TResourceFixture& F) { F.m_Fonts = "FONT_MAIN = [STR_FOLDER]DejaVuSans.ttf\n"; },
         Font + "[STR_FOLDER]DejaVuSans.ttf\"."},
        {"font with three parts",
         [](TResourceFixture& F) { F.m_Fonts = "FONT_MAIN = a | 12 | x\n"; },
         Font + "a | 12 | x\"."},
        {"font size not a number",
         [](TResourceFixture& F) { F.m_Fonts = "FONT_MAIN = [STR_FOLDER]DejaVuSans.ttf | big\n"; },
         "Invalid format: \"big\"."},
        {"image without any part", [](TResourceFixture& F) { F.m_Images = "IMG_BG =\n"; },
         Image + "\"."},
        {"image with three parts",
         [](TResourceFixture& F) { F.m_Images = "IMG_BG = a | none | b\n"; },
         Image + "a | none | b\"."},
        {"image with a bad key",
         [](TResourceFixture& F) { F.m_Images = "IMG_BG = a.bmp | pink\n"; },
         "Invalid RGB color format: \"pink\"."},
        {"multi-image with three parts",
         [](TResourceFixture& F) { F.m_MultiImages = "MIMG_BOX = a | single | b\n"; },
         Image + "a | single | b\"."},
        {"multi-image flag other than single",
         [](TResourceFixture& F) { F.m_MultiImages = "MIMG_BOX = [STR_FOLDER]bg.bmp | Single\n"; },
         "Verification failed: \"Elements[1] == \"single\"\"."},
    };
    for (const TCase& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pszLabel);
        // Without this reset the changes would pile up, and every row after the first would fail
        // with an earlier row's error. The storage is not reset: each load must cope with what a
        // failed one left.
        m_Fixture = TResourceFixture();
        Case.m_Change(m_Fixture);
        EXPECT_EQ(LoadError(), Case.m_Error);
    }
}

// Parts that cannot be read are the errors of their readers.
TEST_F(ResourceStorage, FileErrors)
{
    struct TCase
    {
        const char* m_pszLabel;
        // The first place where this text occurs in the written file is replaced by m_To; an empty
        // m_To removes it.
        std::string m_From;
        std::string m_To;
        // An empty start fits any message; it is used where the wording belongs to the code that
        // opens the file.
        std::string m_Error; // the start of the message
    };
    const TCase Cases[] = {
        {"no header parameter", "ResourceID_Header = resource_ids.h\n", "",
         "Parameter \"ResourceID_Header\" not found."},
        {"missing header", "= resource_ids.h", "= none.h", ""},
        {"missing section", "MultiImages\n", "MultiPictures\n",
         "Info node \"MultiImages\" not found."},
        {"missing screen section", "InterfaceDefs\n", "Screens\n",
         "Info node \"InterfaceDefs\" not found."},
        {"unfinished node", "InterfaceDefs\n{\n}\n", "InterfaceDefs\n{\n",
         "Unexpected end of structured info file."},
        {"missing image file", "]bg.bmp\n", "]none.bmp\n", ""},
        {"missing font file", "]DejaVuSans.ttf", "]none.ttf", "SGE font file not found: \""},
    };
    for (const TCase& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pszLabel);
        // Writes the whole set again in each pass, which undoes the edit of the pass before.
        const YString File = m_Fixture.Write(Folder());
        std::string Conf = ReadBytes("resources.conf");
        const size_t szAt = Conf.find(Case.m_From);
        // Guards against a changed fixture text: if the wanted piece is gone, the row stops here,
        // as replace() would throw at this position.
        ASSERT_NE(szAt, std::string::npos);
        Conf.replace(szAt, Case.m_From.size(), Case.m_To);
        WriteBytes("resources.conf", Conf);
        const std::string Error = ErrorOf([&] { m_Storage.Load(File); });
        // Needed beside the next check, which compares zero characters when the expected start is
        // empty and would then pass even after a successful load.
        EXPECT_NE(Error, "");
        EXPECT_EQ(Error.substr(0, Case.m_Error.size()), Case.m_Error);
    }
    // Held in a named string so that the pointer from c_str() stays valid for the call below.
    const std::string Missing = Text(Path("missing.conf"));
    EXPECT_NE(ErrorOf([&] { m_Storage.Load(Missing.c_str()); }), "");
}

// A failed load keeps what it read before the failure; later sections stay empty.
TEST_F(ResourceStorage, FailedLoadKeepsEarlierSections)
{
    m_Fixture.m_Defines = "#define IMG_BAD 1\n";
    // Three parts are one too many, so this entry fails while the images are being read. By then
    // IMG_BG, which comes before it, is in the table; the multi-images, which come later, are not.
    m_Fixture.m_Images = "IMG_BAD = a | b | c\n";
    EXPECT_NE(LoadError(), "");
    EXPECT_EQ(m_Storage.GetValue(ID("V_HEIGHT")), 20.0);
    EXPECT_EQ(String("STR_OK"), "OK");
    EXPECT_NE(m_Storage.GetFont(ID("FONT_MAIN")), nullptr);
    EXPECT_NE(m_Storage.GetImage(ID("IMG_BG")), nullptr);
    // The header was parsed in full before the failure, so ID() succeeds inside the lambda and the
    // error can only be the getter's.
    EXPECT_NE(ErrorOf([&] { m_Storage.GetImage(ID("IMG_BAD")); }), "");
    EXPECT_NE(ErrorOf([&] { m_Storage.GetMultiImage(ID("MIMG_BOX")); }), "");
}

// Equal requests share one object; tokens are expanded per part.
TEST_F(ResourceStorage, CachesShareEqualRequests)
{
    m_Fixture.m_Defines = "#define FONT_SAME 1\n#define FONT_BIG 2\n#define IMG_NONE 1\n"
                          "#define IMG_KEYED 2\n#define IMG_TOKEN_KEY 3\n#define STR_BG 2\n"
                          "#define MIMG_BOX_AGAIN 2\n#define MIMG_SINGLE_AGAIN 3\n";
    m_Fixture.m_Strings = "STR_BG = [STR_FOLDER]bg.bmp\n";
    // Written without blanks around the bar, yet it must share the font of FONT_MAIN: the parts
    // are trimmed before they are compared. FONT_BIG takes its size from a value, 20, and gets an
    // object of its own.
    m_Fixture.m_Fonts = "FONT_SAME = [STR_FOLDER]DejaVuSans.ttf|12\n"
                        "FONT_BIG = [STR_FOLDER]DejaVuSans.ttf | [V_HEIGHT]\n";
    // [STR_BG] expands to the same path as the fixture's [STR_FOLDER]bg.bmp, and 'none' means the
    // same as leaving the key out. IMG_NONE therefore shares the object of IMG_BG; equality is
    // judged on the expanded request.
    m_Fixture.m_Images = "IMG_NONE = [STR_BG] | none\n"
                         "IMG_KEYED = [STR_BG] | 255 0 255\n"
                         "IMG_TOKEN_KEY = [STR_BG] | [COL_BG]\n";
    m_Fixture.m_MultiImages = "MIMG_BOX_AGAIN = [STR_FOLDER]box_[place].bmp\n"
                              "MIMG_SINGLE_AGAIN = [STR_BG] | single\n";
    Load();
    EXPECT_EQ(m_Storage.GetFont(ID("FONT_SAME")), m_Storage.GetFont(ID("FONT_MAIN")));
    EXPECT_NE(m_Storage.GetFont(ID("FONT_BIG")), m_Storage.GetFont(ID("FONT_MAIN")));
    const T_SDL_Image* pPlain = m_Storage.GetImage(ID("IMG_BG"));
    EXPECT_EQ(m_Storage.GetImage(ID("IMG_NONE")), pPlain);
    const T_SDL_Image* pKeyed = m_Storage.GetImage(ID("IMG_KEYED"));
    // The colour key is part of the request: the same file with another key must be another
    // object, or setting a key for one image would change it for all users of the file.
    EXPECT_NE(pKeyed, pPlain);
    EXPECT_EQ(pKeyed->m_uiColorKey, 0xFF00FFu);
    EXPECT_EQ(pPlain->m_uiColorKey, UINT_MAX);
    EXPECT_EQ(m_Storage.GetImage(ID("IMG_TOKEN_KEY"))->m_uiColorKey, 0x800000u);
    // The [place] token names the nine files of a box; equal patterns share one box, just as equal
    // paths share one single picture below.
    EXPECT_EQ(m_Storage.GetMultiImage(ID("MIMG_BOX_AGAIN")),
              m_Storage.GetMultiImage(ID("MIMG_BOX")));
    EXPECT_EQ(m_Storage.GetMultiImage(ID("MIMG_SINGLE_AGAIN")),
              m_Storage.GetMultiImage(ID("MIMG_SINGLE")));
    EXPECT_NE(m_Storage.GetMultiImage(ID("MIMG_SINGLE")), m_Storage.GetMultiImage(ID("MIMG_BOX")));
}

// A swap hands every resource over where it lies: what a screen took from
// one storage stays, held by the other, while the first loads afresh.
TEST_F(ResourceStorage, SwapHandsEveryResourceOverWhereItLies)
{
    Load();
    const T_SGE_Font* pFont = m_Storage.GetFont(ID("FONT_MAIN"));
    const T_SDL_Image* pImage = m_Storage.GetImage(ID("IMG_BG"));
    const T_SDL_MultiImage* pBox = m_Storage.GetMultiImage(ID("MIMG_BOX"));
    // Keeps the address and not the text, so the test can tell a table handed over whole from one
    // copied string by string.
    const YString* pText = &m_Storage.GetString(ID("STR_OK"));
    // Must live to the end of the test: after the swap it owns the resources that the pointers
    // above refer to.
    T_SDL_ResourceStorage Retired;
    m_Storage.Swap(Retired);
    EXPECT_EQ(Retired.GetFont(ID("FONT_MAIN")), pFont);
    EXPECT_EQ(Retired.GetImage(ID("IMG_BG")), pImage);
    EXPECT_EQ(Retired.GetMultiImage(ID("MIMG_BOX")), pBox);
    EXPECT_EQ(&Retired.GetString(ID("STR_OK")), pText);
    EXPECT_EQ(Retired.GetValue(ID("V_HEIGHT")), 20.0);
    EXPECT_EQ(Retired.GetColor(ID("COL_BG")), 0x800000u);
    // The first storage received the empty tables of the other one, so even a number that was good
    // a moment ago is now out of range.
    EXPECT_EQ(ErrorOf([&] { m_Storage.GetValue(ID("V_HEIGHT")); }),
              "Verification failed: \"szID < m_Values.GetN()\".");
    Load();
    // The old objects are still alive in Retired, so a newly made one cannot have the same
    // address; the comparison would prove nothing had they been freed.
    EXPECT_NE(m_Storage.GetFont(ID("FONT_MAIN")), pFont);
    EXPECT_NE(m_Storage.GetMultiImage(ID("MIMG_BOX")), pBox);
    // Using the old font, surface and string after the reload shows that they are still whole and
    // not merely at the same address.
    EXPECT_GT(GetSDL_TextSize(pFont->m_pFont, "OK").width, 0u);
    EXPECT_EQ(pImage->m_pSurface->w, 4);
    EXPECT_EQ(Text(*pText), "OK");
}

// Clear drops the tables and the font and image caches; multi-images stay
// loaded, and a later load gets them without reading their files again.
TEST_F(ResourceStorage, MultiImagesOutliveClear)
{
    Load();
    const T_SDL_MultiImage* pBox = m_Storage.GetMultiImage(ID("MIMG_BOX"));
    const T_SDL_MultiImage* pSingle = m_Storage.GetMultiImage(ID("MIMG_SINGLE"));
    // After this the tables are empty, so the getters fail for multi-images too, although the
    // objects themselves are kept for the next load.
    m_Storage.Clear();
    const std::string Failed = "Verification failed: \"";
    EXPECT_EQ(ErrorOf([&] { m_Storage.GetImage(ID("IMG_BG")); }),
              Failed + "szID < m_Images.GetN() && m_Images[szID]\".");
    EXPECT_EQ(ErrorOf([&] { m_Storage.GetMultiImage(ID("MIMG_BOX")); }),
              Failed + "szID < m_MultiImages.GetN() && m_MultiImages[szID]\".");
    EXPECT_EQ(ErrorOf([&] { m_Storage.GetValue(ID("V_HEIGHT")); }),
              Failed + "szID < m_Values.GetN()\".");
    // With the nine files gone, the next load can succeed only by taking the box from what was
    // kept.
    for (const char* pszPlace : {"tl", "tc", "tr", "cl", "cc", "cr", "bl", "bc", "br"})
        ASSERT_EQ(remove(Path((std::string("box_") + pszPlace + ".bmp").c_str())), 0);
    // Loaded directly, since Load() would write the fixture again. The numbers in m_Map stay good
    // because the header has not changed.
    m_Storage.Load(Path("resources.conf"));
    EXPECT_EQ(m_Storage.GetMultiImage(ID("MIMG_BOX")), pBox);
    EXPECT_EQ(m_Storage.GetMultiImage(ID("MIMG_SINGLE")), pSingle);
    // The image cache did not survive: its file is read again.
    ASSERT_EQ(remove(Path("bg.bmp")), 0);
    m_Storage.Clear();
    // Box and single picture are both still kept, so the missing bg.bmp can trouble only the plain
    // image, whose cache Clear has emptied.
    EXPECT_NE(ErrorOf([&] { m_Storage.Load(Path("resources.conf")); }), "");
}

// Release drops the multi-images too: a later load reads their files again,
// so that they are made for the display as it is then.
TEST_F(ResourceStorage, ReleaseDropsTheMultiImagesToo)
{
    Load();
    m_Storage.Release();
    const std::string Failed = "Verification failed: \"";
    EXPECT_EQ(ErrorOf([&] { m_Storage.GetMultiImage(ID("MIMG_BOX")); }),
              Failed + "szID < m_MultiImages.GetN() && m_MultiImages[szID]\".");
    EXPECT_EQ(ErrorOf([&] { m_Storage.GetImage(ID("IMG_BG")); }),
              Failed + "szID < m_Images.GetN() && m_Images[szID]\".");
    // Only the files of the box are removed. bg.bmp stays, so plain and single images can still
    // load and the error below must come from reading the box again. In MultiImagesOutliveClear
    // the same removal does no harm after Clear.
    for (const char* pszPlace : {"tl", "tc", "tr", "cl", "cc", "cr", "bl", "bc", "br"})
        ASSERT_EQ(remove(Path((std::string("box_") + pszPlace + ".bmp").c_str())), 0);
    EXPECT_NE(ErrorOf([&] { m_Storage.Load(Path("resources.conf")); }), "");
}

} // namespace
