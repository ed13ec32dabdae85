/*
 * Checks that control definitions are read correctly from configuration text, or refused with the
 * right message. The fixture writes pictures and a resource file into a temporary folder, loads
 * them into a storage and fills three sets of tokens. For each row of a table, Load writes the
 * node to a file, parses it and calls the loader registered under the node's name. The error text
 * is compared first, and if the node was meant to load, the row's own function examines the
 * definition. A second test looks at the registry itself.
 */
#include "YRB_SDL/basic_controls.h"
#include "YRB_SDL/list_control.h"
#include "YRB_SDL/sdl_consts.h"
#include "YRB_SDL/sdl_device_globals.h"
#include "YRB_SDL/sdl_globals.h"
#include "YRB_SDL/sdl_resource_storage.h"
#include "YRB_SDL/sdl_text.h"
#include "YRB_YTL/debug.h"
#include "YRB_YTL/globals.h"
#include "YRB_YTL/structured_info.h"
#include "YRB_YTL/tokens.h"
#include "image/image.h"
#include "support/resource_fixture.h"
#include "support/temp_folder.h"
#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The loaders are reached through the registry under their node names, with
// the fixture's resources and token sets built here. SDL runs on the dummy
// driver and is never shut down: each case runs in a process of its own.

namespace
{

using TButtonDef = TButtonSDL_Control::TDefinition;
using TListDef = TListSDL_Control::TDefinition;
using TProgressBarDef = TProgressBarSDL_Control::TDefinition;

// Holds all that a loader is given besides the node: the storage, the map from names to IDs and
// the token sets.
class ControlLoaders : public TTempFolderTest
{
protected:
    void SetUp() override
    {
        // The base class goes first, because the pictures and the resource files are written into
        // its folder.
        TTempFolderTest::SetUp();
        // The [ResX] and [ResY] tokens below repeat this size by hand; the two should be kept in
        // step.
        g_SDL_Consts.m_Resolution = TSize<unsigned>(64, 48);
        g_SDL_Consts.m_uBPP = 32;
        m_Toolkit.Allocate(g_SDL_Globals);
        TResourceFixture Fixture;
        // Arrows 16 pixels high; one wider and one too thin for the checks.
        Fixture.m_Defines = "#define IMG_UP 1\n#define IMG_DN 2\n#define IMG_WIDE 3\n"
                            "#define IMG_THIN 4\n";
        Fixture.m_Images = "IMG_UP = [STR_FOLDER]up.bmp\nIMG_DN = [STR_FOLDER]dn.bmp\n"
                           "IMG_WIDE = [STR_FOLDER]wide.bmp\nIMG_THIN = [STR_FOLDER]thin.bmp\n";
        WritePicture("up.bmp", 8, 16);
        WritePicture("dn.bmp", 8, 16);
        WritePicture("wide.bmp", 10, 16);
        WritePicture("thin.bmp", 1, 16);
        // Writing comes before reading: the pictures and these files must be in the folder by the
        // time the storage loads them.
        const YString File = Fixture.Write(Folder());
        // Turns names such as IMG_UP into the numbers under which the storage keeps its resources.
        m_Map.Parse(Path("resource_ids.h"));
        m_Storage.Load(File);
        // Values, colours and texts have a set each, and a token is known just to the keys that
        // use its set.
        m_ValueTokens.Add("[ResX]", "64");
        m_ValueTokens.Add("[ResY]", "48");
        m_ValueTokens.Add("[V_HEIGHT]", "20");
        m_ColorTokens.Add("[COL_BG]", "0 0 128");
        m_StringTokens.Add("[STR_OK]", "OK");
    }

    void TearDown() override
    {
        // The pictures and fonts are given up while the toolkit they were loaded under is still
        // there.
        m_Storage.Clear();
        m_Toolkit.Release();
        // SetUp changed these global constants, so they go back to their defaults.
        g_SDL_Consts = T_SDL_Consts();
        TTempFolderTest::TearDown();
    }

    // The fill colour is of no importance: the checks look at sizes and at which picture was
    // chosen.
    void WritePicture(const char* pszName, unsigned uWidth, unsigned uHeight) const
    {
        TImage Image(TSize<unsigned>(uWidth, uHeight));
        Image.Fill(0xFF00FF00);
        Image.SaveAsBMP(Path(pszName));
    }

    // Loads the control node of the text by the loader registered under its
    // name; answers the error text, empty when it loads.
    std::string Load(const std::string& Node, std::unique_ptr<T_SDL_Control::TDefinition>& pResult)
    {
        // Overwritten by each call, so a node leaves nothing behind for the next one.
        WriteBytes("node.conf", Node);
        TStructuredInfo Info;
        Info.Load(Path("node.conf"));
        // The text has to contain a node, as its first child is used without a test; further nodes
        // would be ignored.
        const TInfoNodeConstIterator Control = Info.GetRootNode().GetFirstChild();
        // Parsing stays outside, so that a slip in a row's text is not taken for an error of the
        // loader. If the loader throws, the reset is not reached and pResult keeps what it had
        // before.
        return ErrorTextOf([&] {
            pResult.reset(g_SDL_DeviceGlobals.GetControlLoader(Control->m_Name)(
                Control, m_Storage, m_Map, m_ValueTokens, m_ColorTokens, m_StringTokens));
        });
    }

public:
    // For the checks of the case table.
    const T_SDL_Image* Image(const char* pszName) const
    {
        // Goes from name to ID to resource, and answers the stored object itself; the checks
        // compare addresses and so tell pictures of equal size apart.
        return m_Storage.GetImage(m_Map[pszName]);
    }
    const T_SDL_MultiImage* MultiImage(const char* pszName) const
    {
        return m_Storage.GetMultiImage(m_Map[pszName]);
    }
    const T_SGE_Font* Font() const { return m_Storage.GetFont(m_Map["FONT_MAIN"]); }

protected:
    TGlobalsInitializer m_Toolkit;
    T_SDL_ResourceID_Map m_Map;
    T_SDL_ResourceStorage m_Storage;
    // Three separate sets, handed to the loader in the order values, colours, strings.
    TTokens m_ValueTokens;
    TTokens m_ColorTokens;
    TTokens m_StringTokens;
};

// Each key has to end with a line break, or the closing brace would land on the line of the last
// one.
std::string Node(const char* pszName, const std::string& Keys)
{
    return std::string(pszName) + "\n{\n" + Keys + "}\n";
}

// A list that loads: 20 x 3 rows against arrows of 16 and a thumb of 20.
std::string ListNode(const std::string& Window = "NVisibleItems = 3\nHeaderHeight = 18\n",
                     const std::string& Columns = "Name = 120\nSize = 60 | max | 4\n",
                     const std::string& DownArrow = "IMG_DN")
{
    // The defaults satisfy all the loader's demands, so a row that replaces one argument fails
    // because of that argument. Window has to end with a line break too, as the next key follows
    // it directly.
    return Node("List", "ArrowUpImage = IMG_UP\nArrowDnImage = " + DownArrow +
                            "\nHeaderFont = FONT_MAIN\nItemFont = FONT_MAIN\nItemHeight = 20\n" +
                            Window + "MinThumbHeight = 20\nCoords = (4;5)\nColumns\n{\n" + Columns +
                            "}\n");
}

// The message quotes the failed condition as it is written in the source, so rewording a condition
// in a loader means changing the row that expects it.
std::string Verification(const std::string& Condition)
{
    return "Verification failed: \"" + Condition + "\".";
}

struct TCase
{
    const char* pszWhat;
    std::string Node;
    // Empty when the node loads.
    std::string Error;
    // Null in the rows that expect an error, where there is no definition to look at.
    std::function<void(const ControlLoaders&, const T_SDL_Control::TDefinition&)> Check;
};

// Labels and images are loaded into button definitions as well, so their rows use this too; the
// cast confirms the type that the loader created.
const TButtonDef& AsButton(const T_SDL_Control::TDefinition& Definition)
{
    const auto* pButton = dynamic_cast<const TButtonDef*>(&Definition);
    EXPECT_NE(pButton, nullptr);
    return *pButton;
}

// The same for the rows that load a list.
const TListDef& AsList(const T_SDL_Control::TDefinition& Definition)
{
    const auto* pList = dynamic_cast<const TListDef*>(&Definition);
    EXPECT_NE(pList, nullptr);
    return *pList;
}

std::vector<TCase> Cases()
{
    // Some rows have no function where their numbers could be told. MIMG_SINGLE is 4 x 3, so
    // placed at (5;6) it covers [5;6 - 9;9). In the last row the column "B = 2" is wide enough,
    // since the last column needs no header spacing; it is "A = 3" that fails.
    return {
        {"an empty button is a visible, enabled control without ID", Node("Button", ""), "",
         [](const ControlLoaders&, const T_SDL_Control::TDefinition& Def)
         {
             const TButtonDef& Button = AsButton(Def);
             // UINT_MAX stands for a value that was not given, here an ID and further down the
             // colours.
             EXPECT_EQ(Button.m_ID, UINT_MAX);
             EXPECT_TRUE(Button.m_bVisible);
             EXPECT_TRUE(Button.m_bEnabled);
             // Without "Rect" a button has an empty rectangle at the origin, and that is no error.
             EXPECT_EQ(RectText(Button.m_Rect), "[0;0 - 0;0)");
             EXPECT_EQ(Button.m_BG_Color, UINT_MAX);
             EXPECT_EQ(Button.m_NormalTextColor, 0xFFFFFFu);
             EXPECT_EQ(Button.m_PushedTextColor, UINT_MAX);
             EXPECT_EQ(Button.m_TextImageAlignment.width, ALIGN_MIN);
             EXPECT_EQ(Button.m_ExtraImageAlignment.width, ALIGN_MAX);
             // The same 2 pixels by which a pushed button moves its contents.
             EXPECT_EQ(Button.m_PushedTextOffset.width, 2);
         }},
        {"\"Image\" wins over \"NormalImage\", \"TextImage\" over \"NormalTextImage\"",
         Node("Button", "NormalImage = MIMG_SINGLE\nImage = MIMG_BOX\nNormalTextImage = IMG_DN\n"
                        "TextImage = IMG_UP\nPushedTextImage = IMG_DN\nNormalExtraImage = IMG_UP\n"
                        "FocusedExtraImage = IMG_DN\n"),
         "",
         [](const ControlLoaders& Fixture, const T_SDL_Control::TDefinition& Def)
         {
             const TButtonDef& Button = AsButton(Def);
             // The node gives both keys, and the shorter name decides: MIMG_BOX is taken and
             // MIMG_SINGLE dropped.
             EXPECT_EQ(Button.m_pNormalImage, Fixture.MultiImage("MIMG_BOX"));
             EXPECT_EQ(Button.m_pNormalTextImage, Fixture.Image("IMG_UP"));
             EXPECT_EQ(Button.m_pPushedTextImage, Fixture.Image("IMG_DN"));
             EXPECT_EQ(Button.m_pNormalExtraImage, Fixture.Image("IMG_UP"));
             // The focused extra image is read because a normal one was given; its own normal
             // counterpart opens the way to it.
             EXPECT_EQ(Button.m_pFocusedExtraImage, Fixture.Image("IMG_DN"));
         }},
        {"without a normal image no text or extra image is read",
         Node("Button", "TextImage = IMG_UP\nExtraImage = IMG_UP\nPushedImage = MIMG_BOX\n"), "",
         [](const ControlLoaders&, const T_SDL_Control::TDefinition& Def)
         {
             const TButtonDef& Button = AsButton(Def);
             EXPECT_EQ(Button.m_pNormalTextImage, nullptr);
             EXPECT_EQ(Button.m_pNormalExtraImage, nullptr);
             // The pushed image is dropped as well: without a normal image all the image keys are
             // passed over, and without an error.
             EXPECT_EQ(Button.m_pPushedImage, nullptr);
         }},
        {"state fonts only after a normal font", Node("Button", "PushedTextFont = FONT_MAIN\n"), "",
         [](const ControlLoaders&, const T_SDL_Control::TDefinition& Def)
         { EXPECT_EQ(AsButton(Def).m_pPushedFont, nullptr); }},
        {"texts, colours and values pass their token sets",
         Node("Button", "ID = STR_OK\nEnabled = false\nTextFont = FONT_MAIN\n"
                        "DisabledTextFont = FONT_MAIN\nText = [STR_OK]!\n"
                        "NormalTextColor = 1 2 3\nTextColor = [COL_BG]\n"
                        "PushedTextOffset = <[V_HEIGHT];1>\nTextOffset = <3;-4>\n"
                        "Rect = [0;0 - [ResX];[V_HEIGHT])\n"),
         "",
         [](const ControlLoaders& Fixture, const T_SDL_Control::TDefinition& Def)
         {
             const TButtonDef& Button = AsButton(Def);
             // "STR_OK" without brackets is a name in the ID map and gives 1; in brackets, as in
             // the "Text" key, it is a token.
             EXPECT_EQ(Button.m_ID, 1u);
             EXPECT_FALSE(Button.m_bEnabled);
             // Read because "TextFont" supplied the normal font.
             EXPECT_EQ(Button.m_pDisabledFont, Fixture.Font());
             // A token may stand inside a longer text; the rest, here the exclamation mark, is
             // kept.
             EXPECT_EQ(Text(Button.m_Text), "OK!");
             // "TextColor" wins over "NormalTextColor". The token gives "0 0 128", red, green and
             // blue, and blue goes into the highest of the three bytes: 128 is 0x80, hence
             // 0x800000.
             EXPECT_EQ(Button.m_NormalTextColor, 0x800000u);
             EXPECT_EQ(Button.m_PushedTextOffset.width, 20);
             EXPECT_EQ(Button.m_TextOffset.height, -4);
             // [ResX] gives 64 and [V_HEIGHT] gives 20. The round bracket at the end marks the far
             // edges as exclusive.
             EXPECT_EQ(RectText(Button.m_Rect), "[0;0 - 64;20)");
         }},
        {"\"TextOffset\" takes no value tokens", Node("Button", "TextOffset = <[ResX];0>\n"),
         "Invalid format: \"<[ResX];0>\".", nullptr},
        {"a label needs a font", Node("Label", ""), "Parameter \"Font\" not found.", nullptr},
        {"a label's font must name a font", Node("Label", "Font = \"\"\n"),
         Verification("pDefinition->m_pNormalFont = "
                      "Storage.GetFont(ID_Map[Node->GetParameterValue(\"Font\")])"),
         nullptr},
        {"a label at \"Coords\" is sized to its measured text",
         Node("Label", "Enabled = true\nFont = FONT_MAIN\nText = \"Ab\\nA longer line\"\n"
                       "Coords = (10;20)\n"),
         "",
         [](const ControlLoaders& Fixture, const T_SDL_Control::TDefinition& Def)
         {
             const TButtonDef& Label = AsButton(Def);
             // The node says "Enabled = true", but a label is disabled whatever it says.
             EXPECT_FALSE(Label.m_bEnabled);
             _sge_TTFont* pFont = Fixture.Font()->m_pFont;
             // Measured with the font from the storage and not written as numbers, so the row
             // holds for any font file.
             const TSize<size_t> Short = GetSDL_TextSize(pFont, "Ab");
             const TSize<size_t> Long = GetSDL_TextSize(pFont, "A longer line");
             // Makes sure that the second line is the wider one; otherwise the width check could
             // not tell whether all lines were measured.
             ASSERT_GT(Long.width, Short.width);
             // As wide as the widest line and as high as two lines. The "\n" arrives in the node
             // as two characters, and the loader makes a line break of it.
             EXPECT_EQ(RectText(Label.m_Rect),
                       RectText(TRect<int>(10, 20, 10 + static_cast<int>(Long.width),
                                           20 + 2 * static_cast<int>(Short.height))));
         }},
        {"a label's \"Rect\" wins over \"Coords\"",
         Node("Label", "Font = FONT_MAIN\nText = Ab\nCoords = (10;20)\nRect = [1;2 - [ResX];4)\n"
                       "Color = [COL_BG]\n"),
         "",
         [](const ControlLoaders&, const T_SDL_Control::TDefinition& Def)
         {
             // "Coords" is given as well, but then neither it nor the measured text has a say in
             // the rectangle.
             EXPECT_EQ(RectText(AsButton(Def).m_Rect), "[1;2 - 64;4)");
             EXPECT_EQ(AsButton(Def).m_NormalTextColor, 0x800000u);
         }},
        {"an empty image is a visible, disabled control", Node("Image", ""), "",
         [](const ControlLoaders&, const T_SDL_Control::TDefinition& Def)
         {
             EXPECT_TRUE(AsButton(Def).m_bVisible);
             // Unlike a button, which is enabled when the key is left out.
             EXPECT_FALSE(AsButton(Def).m_bEnabled);
             EXPECT_EQ(AsButton(Def).m_ID, UINT_MAX);
             EXPECT_EQ(RectText(AsButton(Def).m_Rect), "[0;0 - 0;0)");
         }},
        {"an image at \"Coords\" takes the single picture's size",
         Node("Image", "Image = MIMG_SINGLE\nCoords = (5;6)\n"), "",
         [](const ControlLoaders&, const T_SDL_Control::TDefinition& Def)
         { EXPECT_EQ(RectText(AsButton(Def).m_Rect), "[5;6 - 9;9)"); }},
        {"\"Coords\" refuse a nine-piece image",
         Node("Image", "Image = MIMG_BOX\nCoords = (5;6)\n"),
         Verification("\"Coords require single-type multi-image\" && "
                      "(pDefinition->m_pNormalImage && pDefinition->m_pNormalImage->IsSingle())"),
         nullptr},
        {"a nine-piece image is stretched over \"Rect\"",
         Node("Image", "Image = MIMG_BOX\nRect = [0;0 - [V_HEIGHT];8)\nCoords = (5;6)\n"), "",
         [](const ControlLoaders&, const T_SDL_Control::TDefinition& Def)
         { EXPECT_EQ(RectText(AsButton(Def).m_Rect), "[0;0 - 20;8)"); }},
        {"a progress bar's defaults and keys",
         Node("ProgressBar", "Enabled = true\nBG_Color = [COL_BG]\n"), "",
         [](const ControlLoaders&, const T_SDL_Control::TDefinition& Def)
         {
             // The cast to a reference throws if the loader created some other type.
             const auto& Bar = dynamic_cast<const TProgressBarDef&>(Def);
             // As with a label, "Enabled = true" in the node has no effect.
             EXPECT_FALSE(Bar.m_bEnabled);
             EXPECT_EQ(Bar.m_BG_Color, 0x800000u);
             EXPECT_EQ(Bar.m_FG_Color, 0xFFFFFFu);
             EXPECT_EQ(RectText(Bar.m_Rect), "[0;0 - 0;0)");
         }},
        {"a list needs its arrows first", Node("List", ""), "Parameter \"ArrowUpImage\" not found.",
         nullptr},
        {"a list of rows 60 >= 56 loads with its columns", ListNode(), "",
         [](const ControlLoaders&, const T_SDL_Control::TDefinition& Def)
         {
             const TListDef& List = AsList(Def);
             EXPECT_TRUE(List.m_bEnabled);
             EXPECT_TRUE(List.m_bHeader);
             EXPECT_TRUE(List.m_bExtFocus);
             EXPECT_EQ(List.m_szHeaderHeight, 18u);
             // Not given in the node, so it comes from the global constants and is compared with
             // them, not with a number.
             EXPECT_EQ(List.m_NormalBG_Color, g_SDL_Consts.m_uHeaderBG_CenterColor);
             // "Coords" sets just the corner; the loader leaves the size of a list at zero.
             EXPECT_EQ(RectText(List.m_Rect), "[4;5 - 4;5)");
             // Stops here if the count is wrong, as the lines below index both columns.
             ASSERT_EQ(List.m_Columns.GetN(), 2u);
             EXPECT_EQ(Text(List.m_Columns[0].m_Title), "Name");
             EXPECT_EQ(List.m_Columns[0].m_szWidth, 120u);
             // "Name = 120" gives a width alone, so the alignment and the edge offset of 6 are
             // defaults.
             EXPECT_EQ(List.m_Columns[0].m_Alignment, ALIGN_MIN);
             EXPECT_EQ(List.m_Columns[0].m_szEdgeOffset, 6u);
             EXPECT_EQ(List.m_Columns[1].m_szWidth, 60u);
             // "60 | max | 4" sets width, alignment and edge offset, in this order.
             EXPECT_EQ(List.m_Columns[1].m_Alignment, ALIGN_MAX);
             EXPECT_EQ(List.m_Columns[1].m_szEdgeOffset, 4u);
         }},
        {"rows of 40 are too low for the scroll strip",
         ListNode("NVisibleItems = 2\nHeaderHeight = 18\n"),
         Verification("pDefinition->m_szItemHeight * pDefinition->m_szNVisibleItems >= "
                      "pDefinition->m_pArrowUpImage->GetHeight() + pDefinition->m_szMinThumbHeight "
                      "+ pDefinition->m_pArrowDnImage->GetHeight() + 4"),
         nullptr},
        {"\"NoHeader\" counts by presence and then needs no header height",
         ListNode("NVisibleItems = 3\nNoHeader = false\nNoExtFocus = false\n"), "",
         [](const ControlLoaders&, const T_SDL_Control::TDefinition& Def)
         {
             EXPECT_FALSE(AsList(Def).m_bHeader);
             // The value "false" is not looked at here either: naming "NoExtFocus" is enough to
             // turn it off.
             EXPECT_FALSE(AsList(Def).m_bExtFocus);
             EXPECT_EQ(AsList(Def).m_szHeaderHeight, 0u);
         }},
        {"with a header the header height is required", ListNode("NVisibleItems = 3\n"),
         "Parameter \"HeaderHeight\" not found.", nullptr},
        {"a column of four pieces",
         ListNode("NVisibleItems = 3\nHeaderHeight = 18\n", "Name = 1 | min | 2 | 3\n"),
         "Invalid SDL list control column format.", nullptr},
        {"arrows of different widths",
         ListNode("NVisibleItems = 3\nHeaderHeight = 18\n", "Name = 120\n", "IMG_WIDE"),
         Verification("pDefinition->m_pArrowUpImage->GetWidth() == "
                      "pDefinition->m_pArrowDnImage->GetWidth()"),
         nullptr},
        {"no columns", ListNode("NVisibleItems = 3\nHeaderHeight = 18\n", ""),
         "SDL list control must have at least one column.", nullptr},
        {"a column narrower than 2 plus the header spacing",
         ListNode("NVisibleItems = 3\nHeaderHeight = 18\n", "A = 3\nB = 2\n"),
         Verification("pDefinition->m_Columns[i].m_szWidth >= MIN_SDL_EMBOSS_SIZE + (i == "
                      "pDefinition->m_Columns.GetLast() ? 0 : pDefinition->m_szHeaderSpacing)"),
         nullptr},
    };
}

} // namespace

TEST_F(ControlLoaders, ReadKeysOrFailWithTheirError)
{
    // The temporary table lives until the loop ends, so the rows can be used by reference.
    for (const TCase& Case : Cases())
    {
        SCOPED_TRACE(Case.pszWhat);
        // Starts out empty for each row, so after an error no definition from an earlier row can
        // be mistaken for a result.
        std::unique_ptr<T_SDL_Control::TDefinition> pDefinition;
        EXPECT_EQ(Load(Case.Node, pDefinition), Case.Error);
        // The pointer is tested too: a node that should have loaded but did not is reported above,
        // and the loop then goes on with the next row.
        if (Case.Error.empty() && pDefinition && Case.Check)
            Case.Check(*this, *pDefinition);
    }
}

TEST_F(ControlLoaders, AreRegisteredUnderTheirNodeNamesWhileTheToolkitRuns)
{
    // Compares the functions themselves. Button, label and image share a type of definition, so
    // the type alone would not reveal a mix-up between their loaders.
    EXPECT_EQ(g_SDL_DeviceGlobals.GetControlLoader("Button"), &ButtonSDL_ControlLoader);
    EXPECT_EQ(g_SDL_DeviceGlobals.GetControlLoader("Label"), &LabelSDL_ControlLoader);
    EXPECT_EQ(g_SDL_DeviceGlobals.GetControlLoader("Image"), &ImageSDL_ControlLoader);
    EXPECT_EQ(g_SDL_DeviceGlobals.GetControlLoader("ProgressBar"), &ProgressBarSDL_ControlLoader);
    EXPECT_EQ(g_SDL_DeviceGlobals.GetControlLoader("List"), &ListSDL_ControlLoader);
}
