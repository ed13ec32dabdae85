// The application's control loaders and their registry: the presets of
// buttons, labels and lists in the house sizes and the message control's
// loader, each reached through the toolkit's registry under its node name,
// on a resource set of the test's own that defines the fixed IDs.

#include "app/custom_controls.h"

#include "YRB_SDL/basic_controls.h"
#include "YRB_SDL/list_control.h"
#include "YRB_SDL/sdl_device_globals.h"
#include "YRB_SDL/sdl_resource_storage.h"
#include "YRB_YTL/globals.h"
#include "YRB_YTL/structured_info.h"
#include "YRB_YTL/tokens.h"
#include "app/gps_control.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"
#include "image/image.h"

#include "support/resource_fixture.h"
#include "support/temp_folder.h"
#include "support/test_toolkit.h"
#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{

using TButtonDef = TButtonSDL_Control::TDefinition;
using TListDef = TListSDL_Control::TDefinition;
using TMessageDef = TMessageSDL_Control::TDefinition;

// IDs that the presets ask for by number; 12 is left out because no case in this file expects it.
// WriteResources turns each entry into a define and a font line, so a new preset font has to be
// added here before its case can load.
const unsigned PRESET_FONTS[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14};
// Highest colour ID in the case tables, the one of the "huge" label. The storage checks an ID
// against the table's length, so the fixture must define colours up to this one for every preset
// to load.
const unsigned LAST_PRESET_COLOR = 46;

// Colour n of the fixture is grey n.
unsigned Grey(unsigned n)
{
    // Repeats n in the three low bytes, so 35 gives 0x232323. All channels being equal, a
    // comparison with Grey cannot reveal swapped channels; the cases with "0 0 128" and "1 2 3"
    // check that order. The bytes stay apart for n up to 255.
    return n | n << 8 | n << 16;
}

// Writes a size in the notation of the configuration files, so that expected values read like the
// keys that produce them: width 10 and height 3 give "<10;3>".
std::string SizeText(const TSize<int>& Size)
{
    return "<" + std::to_string(Size.width) + ";" + std::to_string(Size.height) + ">";
}

// Same notation for a pair of alignments, horizontal first, for example "<mid;min>" for centred at
// the top.
std::string AlignmentText(const TSize<TAlignment>& Alignment)
{
    return "<" + Text(YString(Alignment.width)) + ";" + Text(YString(Alignment.height)) + ">";
}

// Builds the text of one control node. Keys must be empty or end in a newline, or the closing
// brace would land on the line of the last key. Node("VDS_Button", "Size = small\n") gives the
// name, an opening brace, the key and a closing brace, each on its own line.
std::string Node(const char* pszName, const std::string& Keys)
{
    return std::string(pszName) + "\n{\n" + Keys + "}\n";
}

// Gives the message of a failed check, which quotes the condition as it is spelled in the checking
// code. Rewording such a condition, even by renaming a variable, therefore changes the text these
// tests expect.
std::string Verification(const std::string& Condition)
{
    return "Verification failed: \"" + Condition + "\".";
}

// The toolkit on a small display, the device globals started (which registers
// the application's loaders) and a resource set with every fixed ID of the
// presets: fonts 1 to 11, 13 and 14 (font n at 8 + n points, so that each is
// a font of its own), multi-images 2 to 4, arrow images 18 and 19 of 8 x 16
// pixels, and colours 35 up to a last one, colour n grey n.
class PresetLoaders : public TTempFolderTest
{
protected:
    // The order matters: the base class comes first because the files below are written into its
    // folder, the toolkit runs before the globals and resources that build on it, and the arrow
    // bitmaps exist before WriteResources loads a set that names them. The tokens serve the node
    // texts: "[X]" stands for 10 wherever value tokens apply.
    void SetUp() override
    {
        TTempFolderTest::SetUp();
        m_Toolkit.Start(TSize<unsigned>(64, 48), 32);
        m_DeviceGlobals.Allocate(g_ProjectDeviceGlobals);
        WriteArrow("arrow_up.bmp", 8);
        WriteArrow("arrow_dn.bmp", 8);
        WriteResources(LAST_PRESET_COLOR, true);
        m_ValueTokens.Add("[X]", "10");
        m_ColorTokens.Add("[COL_BG]", "0 0 128");
        m_StringTokens.Add("[STR_OK]", "OK");
    }

    // Undoes SetUp in reverse, so the fonts and images are dropped while the toolkit still runs.
    // The registry tests release the device globals themselves, so the Release here also has to
    // cope with globals that are already gone.
    void TearDown() override
    {
        m_Storage.Clear();
        m_DeviceGlobals.Release();
        m_Toolkit.Stop();
        TTempFolderTest::TearDown();
    }

    // Saves a filled bitmap 16 pixels high. The height is fixed because the list cases count on
    // it: two arrows take 32 pixels of the column that the visible rows must provide. The width
    // varies for the test of mismatched arrows. An existing file of that name is replaced.
    void WriteArrow(const char* pszName, unsigned uWidth) const
    {
        TImage Arrow(TSize<unsigned>(uWidth, 16));
        Arrow.Fill(0xFF000000);
        Arrow.SaveAsBMP(Path(pszName));
    }

    // Writes a resource header and a resource file, then loads both into the map and the storage.
    // Colours run from 35 to uLastColor inclusive, so 36 yields two of them; bFonts = false leaves
    // out the numbered fonts but keeps what the fixture defines by itself, such as FONT_MAIN.
    // Tests call it again to swap the set from SetUp for a poorer one, after which pointers taken
    // from the storage earlier must not be used.
    void WriteResources(unsigned uLastColor, bool bFonts)
    {
        TResourceFixture Fixture;
        if (bFonts)
            for (const unsigned n : PRESET_FONTS)
            {
                // The number serves as ID, as part of the name and, with 8 added, as point size:
                // font 6 becomes FONT_6 at 14 points. Different sizes make the font pointers
                // differ, so comparing pointers shows which ID a loader used.
                const std::string N = std::to_string(n);
                Fixture.m_Defines += "#define FONT_" + N + " " + N + "\n";
                Fixture.m_Fonts +=
                    "FONT_" + N + " = [STR_FOLDER]DejaVuSans.ttf | " + std::to_string(8 + n) + "\n";
            }
        for (unsigned n = 35; n <= uLastColor; ++n)
        {
            // The number is used for all three channels, which is what Grey(n) expects.
            const std::string N = std::to_string(n);
            Fixture.m_Defines += "#define COL_" + N + " " + N + "\n";
            Fixture.m_Colors += "COL_" + N + " = " + N + " " + N + " " + N + "\n";
        }
        // Each multi-image is a cache entry of its own.
        Fixture.m_Defines += "#define MIMG_2 2\n#define MIMG_3 3\n#define MIMG_4 4\n"
                             "#define IMG_18 18\n#define IMG_19 19\n";
        Fixture.m_MultiImages += "MIMG_2 = [STR_FOLDER]box_[place].bmp\n"
                                 "MIMG_3 = [STR_FOLDER]./box_[place].bmp\n"
                                 "MIMG_4 = [STR_FOLDER]././box_[place].bmp\n";
        Fixture.m_Images += "IMG_18 = [STR_FOLDER]arrow_up.bmp\n"
                            "IMG_19 = [STR_FOLDER]arrow_dn.bmp\n";
        // Write has to come before Parse and Load, which read the files it puts into the folder.
        // The map gives the IDs behind names such as FONT_MAIN, while the storage holds the
        // resources under those IDs.
        const YString File = Fixture.Write(Folder());
        m_Map.Parse(Path("resource_ids.h"));
        m_Storage.Load(File);
    }

    // Loads the control node of the text by the loader registered under its
    // name; answers the error text, empty when it loads.
    std::string Load(const std::string& Node, std::unique_ptr<T_SDL_Control::TDefinition>& pResult)
    {
        // Each call overwrites the same file, so a test can load many nodes in a row without
        // naming files.
        WriteBytes("node.conf", Node);
        TStructuredInfo Info;
        Info.Load(Path("node.conf"));
        // The iterator points into Info, which therefore has to outlive the loader call below.
        const TInfoNodeConstIterator Control = Info.GetRootNode().GetFirstChild();
        // The registry lookup runs inside the guarded call too, so an unregistered node name comes
        // back as error text just like a bad key. If anything throws, the reset is not reached and
        // pResult keeps what it held, which is null for the callers here.
        return ErrorTextOf(
            [&]
            {
                pResult.reset(g_SDL_DeviceGlobals.GetControlLoader(Control->m_Name)(
                    Control, m_Storage, m_Map, m_ValueTokens, m_ColorTokens, m_StringTokens));
            });
    }

    // For cases where the error text alone matters; a definition that does load is destroyed on
    // return. An empty answer means success.
    std::string LoadError(const std::string& Node)
    {
        std::unique_ptr<T_SDL_Control::TDefinition> pDefinition;
        return Load(Node, pDefinition);
    }

    // Loads a node that is expected to succeed and hands it over as its concrete type. A load
    // error or a wrong type is recorded as a failure and gives null, so callers need ASSERT_TRUE
    // before they dereference the result.
    template <class TDef> std::unique_ptr<TDef> LoadAs(const std::string& Node)
    {
        std::unique_ptr<T_SDL_Control::TDefinition> pDefinition;
        EXPECT_EQ("", Load(Node, pDefinition));
        // For a moment two pointers own the same object. The release that follows a successful
        // cast ends this and prevents a double delete; after a failed cast pResult is null and
        // pDefinition still deletes the object.
        std::unique_ptr<TDef> pResult(dynamic_cast<TDef*>(pDefinition.get()));
        if (pResult)
            pDefinition.release();
        else
            ADD_FAILURE() << "the loader built another kind of control";
        return pResult;
    }

public:
    // For the checks of the case tables.
    const T_SGE_Font* Font(unsigned uID) const { return m_Storage.GetFont(uID); }
    // FONT_MAIN is found by name through the map, as a loader does for a "Font" key, so the tests
    // need not know its number.
    const T_SGE_Font* MainFont() const { return m_Storage.GetFont(m_Map["FONT_MAIN"]); }
    const T_SDL_MultiImage* MultiImage(unsigned uID) const { return m_Storage.GetMultiImage(uID); }
    const T_SDL_Image* Image(unsigned uID) const { return m_Storage.GetImage(uID); }
    const T_SDL_Image* BG_Image() const { return m_Storage.GetImage(m_Map["IMG_BG"]); }

protected:
    TTestToolkit m_Toolkit;
    // Allocate registers the application's loaders and Release takes them back, so Load finds them
    // between the two calls.
    TGlobalsInitializer m_DeviceGlobals;
    T_SDL_ResourceID_Map m_Map;
    T_SDL_ResourceStorage m_Storage;
    // Three separate token sets, passed to the loader side by side. Each holds different names, so
    // a key put through the wrong set would keep its brackets and show up as an error or a wrong
    // value.
    TTokens m_ValueTokens;
    TTokens m_ColorTokens;
    TTokens m_StringTokens;
};

// ---------------------------------------------------------------------------
// VDS_Button

struct TButtonSize
{
    // Value of the "Size" key; it also labels the case in failure messages through SCOPED_TRACE.
    const char* pszSize;
    // Doubles as the switch between the two kinds of size: above 0 the button has images and can
    // be placed by "Coords", at 0 it has none and needs "Rect".
    int iWidth; // 0 for the text sizes
    int iHeight;
    unsigned uFont;
    unsigned uDisabledFont; // UINT_MAX: none
    const char* pszAlignment;
    const char* pszOffset;
};

// Expected look of each size. The sizes with images have no disabled font but a disabled colour,
// while the two text sizes have a smaller disabled font, 2 or 1, and keep the normal colour.
const TButtonSize BUTTON_SIZES[] = {
    {"tool", 115, 40, 6, UINT_MAX, "<mid;mid>", "<0;0>"},
    {"long_tool", 160, 40, 7, UINT_MAX, "<mid;mid>", "<0;0>"},
    {"short", 100, 40, 8, UINT_MAX, "<mid;mid>", "<0;0>"},
    {"small", 168, 30, 9, UINT_MAX, "<mid;mid>", "<0;0>"},
    {"medium", 200, 40, 10, UINT_MAX, "<min;max>", "<8;8>"},
    {"big", 300, 40, 11, UINT_MAX, "<mid;mid>", "<0;0>"},
    {"text", 0, 0, 10, 2, "<min;max>", "<4;0>"},
    {"short_text", 0, 0, 8, 1, "<min;max>", "<2;0>"},
};

// Loads each size twice: first with both "Coords" and "Rect", where the rectangle must win, then,
// for sizes with images, with "Coords" alone. For "small" at (10;[X]) the second load gives [10;10
// - 178;40), from 10 + 168 and 10 + 30.
TEST_F(PresetLoaders, EveryButtonSizeTakesItsLookFromTheFixedIDs)
{
    for (const TButtonSize& Size : BUTTON_SIZES)
    {
        SCOPED_TRACE(Size.pszSize);
        const bool bImages = Size.iWidth > 0;
        const std::unique_ptr<TButtonDef> pButton =
            LoadAs<TButtonDef>(Node("VDS_Button", std::string("Size = ") + Size.pszSize +
                                                      "\nCoords = (10;20)\nRect = [1;2 - 3;4)\n"));
        ASSERT_TRUE(pButton);
        EXPECT_TRUE(pButton->m_bEnabled);
        EXPECT_EQ(pButton->m_pNormalFont, Font(Size.uFont));
        EXPECT_EQ(pButton->m_pDisabledFont,
                  Size.uDisabledFont == UINT_MAX ? nullptr : Font(Size.uDisabledFont));
        // The images are compared by pointer. The text sizes must have none, or they would be
        // drawn as buttons with a face.
        EXPECT_EQ(pButton->m_pNormalImage, bImages ? MultiImage(2) : nullptr);
        EXPECT_EQ(pButton->m_pPushedImage, bImages ? MultiImage(3) : nullptr);
        EXPECT_EQ(pButton->m_pDisabledImage, bImages ? MultiImage(4) : nullptr);
        EXPECT_EQ(pButton->m_pFocusedImage, nullptr);
        EXPECT_EQ(pButton->m_NormalTextColor, Grey(35));
        EXPECT_EQ(pButton->m_PushedTextColor, Grey(36));
        // Colour 37 is asked for by the sizes with images alone; a text size reuses 35 and shows
        // its disabled state by the font. The test with the table ending at 36 relies on this
        // difference.
        EXPECT_EQ(pButton->m_DisabledTextColor, Grey(bImages ? 37 : 35));
        // UINT_MAX marks a colour that is not set, matching the missing focused image above.
        EXPECT_EQ(pButton->m_FocusedTextColor, UINT_MAX);
        EXPECT_EQ(AlignmentText(pButton->m_TextAlignment), Size.pszAlignment);
        EXPECT_EQ(SizeText(pButton->m_TextOffset), Size.pszOffset);
        EXPECT_EQ(RectText(pButton->m_Rect), "[1;2 - 3;4)");
        if (!bImages)
            continue;
        // Without "Rect" the size of the preset at "Coords".
        const std::unique_ptr<TButtonDef> pPlaced = LoadAs<TButtonDef>(
            Node("VDS_Button", std::string("Size = ") + Size.pszSize + "\nCoords = (10;[X])\n"));
        ASSERT_TRUE(pPlaced);
        EXPECT_EQ(RectText(pPlaced->m_Rect),
                  RectText(TRect<int>(10, 10, 10 + Size.iWidth, 10 + Size.iHeight)));
    }
}

// "Font" replaces the normal font only. The disabled font of the text sizes is still looked up by
// its fixed ID, as the test without the fixed fonts shows. "Rect" is given because the text sizes
// would not load without it.
TEST_F(PresetLoaders, AButtonFontNamedByTheNodeServesEverySize)
{
    for (const TButtonSize& Size : BUTTON_SIZES)
    {
        SCOPED_TRACE(Size.pszSize);
        const std::unique_ptr<TButtonDef> pButton =
            LoadAs<TButtonDef>(Node("VDS_Button", std::string("Size = ") + Size.pszSize +
                                                      "\nFont = FONT_MAIN\nRect = [0;0 - 9;9)\n"));
        ASSERT_TRUE(pButton);
        EXPECT_EQ(pButton->m_pNormalFont, MainFont());
    }
}

// One row of a case table: a node text with either the error it must cause or a check of what it
// builds. A row that expects an error passes nullptr as Check.
struct TLoaderCase
{
    const char* pszWhat;
    std::string Node;
    // Empty when the node loads.
    std::string Error;
    // Runs after a successful load. It takes the fixture as an argument because the lambdas live
    // outside the class and need its public accessors to reach the expected fonts and images.
    std::function<void(const PresetLoaders&, const T_SDL_Control::TDefinition&)> Check;
};

// Casting to a reference makes a wrong type throw std::bad_cast instead of giving a null that each
// check would have to test.
const TButtonDef& AsButton(const T_SDL_Control::TDefinition& Definition)
{
    return dynamic_cast<const TButtonDef&>(Definition);
}

// Rows cover required keys, tokens, defaults that depend on other keys, and keys that are dropped
// without an error. When several keys could be at fault, the expected text fixes which one is
// reported.
std::vector<TLoaderCase> ButtonCases()
{
    return {
        {"\"Size\" is required", Node("VDS_Button", "Coords = (0;0)\n"),
         "Parameter \"Size\" not found.", nullptr},
        {"a size outside the table", Node("VDS_Button", "Size = huge\nCoords = (0;0)\n"),
         "Invalid format: \"huge\".", nullptr},
        {"a size of the images needs \"Coords\" without \"Rect\"",
         Node("VDS_Button", "Size = small\n"), "Parameter \"Coords\" not found.", nullptr},
        {"a text size needs \"Rect\", \"Coords\" or not",
         Node("VDS_Button", "Size = text\nCoords = (10;20)\n"), "Parameter \"Rect\" not found.",
         nullptr},
        {"a font the header lacks", Node("VDS_Button", "Size = small\nFont = NOPE\n"),
         "SDL resource ID definition for \"NOPE\" not found.", nullptr},
        {"common keys, the background through the colour tokens, the text through the string "
         "tokens, unknown keys ignored",
         Node("VDS_Button", "ID = STR_OK\nVisible = false\nEnabled = false\nBG_Color = [COL_BG]\n"
                            "Size = short\nText = [STR_OK]!\nCoords = (0;0)\nWhatever = ]]\n"),
         "",
         [](const PresetLoaders&, const T_SDL_Control::TDefinition& Def)
         {
             const TButtonDef& Button = AsButton(Def);
             // "ID" is a name resolved through the resource map, and STR_OK has the number 1 in
             // the fixture's header.
             EXPECT_EQ(Button.m_ID, 1u);
             EXPECT_FALSE(Button.m_bVisible);
             EXPECT_FALSE(Button.m_bEnabled);
             // The token expands to "0 0 128". The first number goes into the lowest byte and the
             // third into bits 16 to 23, which gives 0x800000.
             EXPECT_EQ(Button.m_BG_Color, 0x800000u);
             EXPECT_EQ(Text(Button.m_Text), "OK!");
         }},
        {"a text image alone sits centred at the top, with its states",
         Node("VDS_Button", "Size = tool\nTextImageUp = IMG_BG\nTextImageDn = IMG_18\n"
                            "TextImageDis = IMG_19\nExtraImage = IMG_19\nCoords = (0;0)\n"),
         "",
         [](const PresetLoaders& Fixture, const T_SDL_Control::TDefinition& Def)
         {
             const TButtonDef& Button = AsButton(Def);
             EXPECT_EQ(Button.m_pNormalTextImage, Fixture.BG_Image());
             EXPECT_EQ(Button.m_pPushedTextImage, Fixture.Image(18));
             EXPECT_EQ(Button.m_pDisabledTextImage, Fixture.Image(19));
             EXPECT_EQ(Button.m_pNormalExtraImage, Fixture.Image(19));
             // Without a caption the image is centred and moved down by 4. The next row adds
             // "Text" and gets a corner position instead, so this default depends on another key
             // of the node.
             EXPECT_EQ(AlignmentText(Button.m_TextImageAlignment), "<mid;min>");
             EXPECT_EQ(SizeText(Button.m_TextImageOffset), "<0;4>");
         }},
        {"beside a caption the text image sits at the top left",
         Node("VDS_Button", "Size = tool\nText = Go\nTextImageUp = IMG_BG\nCoords = (0;0)\n"), "",
         [](const PresetLoaders&, const T_SDL_Control::TDefinition& Def)
         {
             EXPECT_EQ(AlignmentText(AsButton(Def).m_TextImageAlignment), "<min;min>");
             EXPECT_EQ(SizeText(AsButton(Def).m_TextImageOffset), "<6;6>");
         }},
        {"the states' text images only after a normal one",
         Node("VDS_Button", "Size = tool\nTextImageDn = IMG_18\nTextImageDis = IMG_19\n"
                            "Coords = (0;0)\n"),
         "",
         [](const PresetLoaders&, const T_SDL_Control::TDefinition& Def)
         {
             // The two keys are present in the node, yet without "TextImageUp" they are skipped
             // silently rather than reported.
             EXPECT_EQ(AsButton(Def).m_pPushedTextImage, nullptr);
             EXPECT_EQ(AsButton(Def).m_pDisabledTextImage, nullptr);
         }},
        {"a text size has no images to show them on",
         Node("VDS_Button", "Size = text\nTextImageUp = IMG_BG\nExtraImage = IMG_BG\n"
                            "Rect = [0;0 - 9;9)\n"),
         "",
         [](const PresetLoaders&, const T_SDL_Control::TDefinition& Def)
         {
             EXPECT_EQ(AsButton(Def).m_pNormalTextImage, nullptr);
             EXPECT_EQ(AsButton(Def).m_pNormalExtraImage, nullptr);
         }},
        {"every placement can be set; the text image's offset key has a small \"o\" and takes "
         "the value tokens",
         Node("VDS_Button", "Size = medium\nTextAlignment = <max;min>\nTextOffset = <1;2>\n"
                            "TextImageAlignment = <max;max>\nTextImageOffset = <9;9>\n"
                            "TextImageoffset = <[X];3>\nExtraImageAlignment = <min;min>\n"
                            "ExtraImageOffset = <[X];5>\nCoords = (0;0)\n"),
         "",
         [](const PresetLoaders&, const T_SDL_Control::TDefinition& Def)
         {
             const TButtonDef& Button = AsButton(Def);
             EXPECT_EQ(AlignmentText(Button.m_TextAlignment), "<max;min>");
             EXPECT_EQ(SizeText(Button.m_TextOffset), "<1;2>");
             EXPECT_EQ(AlignmentText(Button.m_TextImageAlignment), "<max;max>");
             // The node holds both spellings: "TextImageOffset = <9;9>" is ignored like any
             // unknown key, and "TextImageoffset = <[X];3>" gives <10;3>. Changing the spelling in
             // the loader would change what existing configuration files mean.
             EXPECT_EQ(SizeText(Button.m_TextImageOffset), "<10;3>");
             EXPECT_EQ(AlignmentText(Button.m_ExtraImageAlignment), "<min;min>");
             EXPECT_EQ(SizeText(Button.m_ExtraImageOffset), "<10;5>");
         }},
        {"the caption's offset takes no value tokens",
         Node("VDS_Button", "Size = medium\nTextOffset = <[X];0>\nCoords = (0;0)\n"),
         "Invalid format: \"<[X];0>\".", nullptr},
    };
}

// Runs every row even after a failure, since it uses EXPECT throughout. Check is skipped when the
// load failed unexpectedly, because there is then no definition to look at and the mismatch has
// already been recorded.
TEST_F(PresetLoaders, ButtonKeysAndTheirErrors)
{
    for (const TLoaderCase& Case : ButtonCases())
    {
        SCOPED_TRACE(Case.pszWhat);
        std::unique_ptr<T_SDL_Control::TDefinition> pDefinition;
        EXPECT_EQ(Load(Case.Node, pDefinition), Case.Error);
        if (Case.Error.empty() && pDefinition && Case.Check)
            Case.Check(*this, *pDefinition);
    }
}

// ---------------------------------------------------------------------------
// VDS_Label

struct TLabelSize
{
    // The names belong to labels alone: "tool" is a valid button size but an invalid format here,
    // while "huge" is the reverse.
    const char* pszSize;
    unsigned uFont;
    unsigned uColor;
    const char* pszAlignment;
    const char* pszOffset;
};

// Fonts 1 to 5 go with colours 42 to 46 in the same order. Only "huge" needs colour 46, which the
// test with the table ending at 45 uses.
const TLabelSize LABEL_SIZES[] = {
    {"small", 1, 42, "<min;mid>", "<0;0>"},   {"medium", 2, 43, "<min;mid>", "<8;0>"},
    {"average", 3, 44, "<min;max>", "<8;0>"}, {"big", 4, 45, "<mid;max>", "<0;0>"},
    {"huge", 5, 46, "<mid;min>", "<0;0>"},
};

// A label is loaded as a button definition without images and with "Enabled" overruled, so the
// fields checked are those of a button. The right edge "[X]" shows that "Rect" takes value tokens,
// giving 10.
TEST_F(PresetLoaders, EveryLabelSizeTakesItsLookFromTheFixedIDs)
{
    for (const TLabelSize& Size : LABEL_SIZES)
    {
        SCOPED_TRACE(Size.pszSize);
        const std::unique_ptr<TButtonDef> pLabel = LoadAs<TButtonDef>(
            Node("VDS_Label", std::string("Size = ") + Size.pszSize +
                                  "\nEnabled = true\nText = [STR_OK]\nRect = [0;0 - [X];9)\n"));
        ASSERT_TRUE(pLabel);
        // Never focusable or pushable, whatever the node says.
        EXPECT_FALSE(pLabel->m_bEnabled);
        EXPECT_EQ(pLabel->m_pNormalFont, Font(Size.uFont));
        EXPECT_EQ(pLabel->m_NormalTextColor, Grey(Size.uColor));
        EXPECT_EQ(AlignmentText(pLabel->m_TextAlignment), Size.pszAlignment);
        EXPECT_EQ(SizeText(pLabel->m_TextOffset), Size.pszOffset);
        EXPECT_EQ(pLabel->m_pNormalImage, nullptr);
        EXPECT_EQ(Text(pLabel->m_Text), "OK");
        EXPECT_EQ(RectText(pLabel->m_Rect), "[0;0 - 10;9)");
    }
}

// Starts from "huge" and overrides font, colour, alignment and offset, so none of the preset's own
// values may remain. The errors after it show that "Coords" cannot stand in for "Rect" on a label,
// unlike on a button with images.
TEST_F(PresetLoaders, LabelKeysAndTheirErrors)
{
    const std::unique_ptr<TButtonDef> pLabel = LoadAs<TButtonDef>(
        Node("VDS_Label", "Size = huge\nFont = FONT_MAIN\nColor = [COL_BG]\nBG_Color = 1 2 3\n"
                          "Alignment = <max;max>\nOffset = <[X];1>\nRect = [0;0 - 9;9)\n"));
    ASSERT_TRUE(pLabel);
    EXPECT_EQ(pLabel->m_pNormalFont, MainFont());
    EXPECT_EQ(pLabel->m_NormalTextColor, 0x800000u);
    // "1 2 3" fills the bytes from the lowest up, hence 0x030201.
    EXPECT_EQ(pLabel->m_BG_Color, 0x030201u);
    EXPECT_EQ(AlignmentText(pLabel->m_TextAlignment), "<max;max>");
    EXPECT_EQ(SizeText(pLabel->m_TextOffset), "<10;1>");
    EXPECT_EQ(LoadError(Node("VDS_Label", "Size = big\nCoords = (1;1)\n")),
              "Parameter \"Rect\" not found.");
    EXPECT_EQ(LoadError(Node("VDS_Label", "Rect = [0;0 - 9;9)\n")),
              "Parameter \"Size\" not found.");
    EXPECT_EQ(LoadError(Node("VDS_Label", "Size = tool\nRect = [0;0 - 9;9)\n")),
              "Invalid format: \"tool\".");
}

// ---------------------------------------------------------------------------
// Colour tables too short for the presets

TEST_F(PresetLoaders, AColourTableEndingAt36FailsTheButtonsWithImagesOnly)
{
    // Replaces the set from SetUp by one whose last colour is 36. An ID must be below the table's
    // length, here 37, so asking for 37 fails while the 35 and 36 of the text sizes still pass.
    // Labels begin at 42 and fail as well.
    WriteResources(36, true);
    const std::string ShortTable = Verification("szID < m_Colors.GetN()");
    for (const TButtonSize& Size : BUTTON_SIZES)
    {
        SCOPED_TRACE(Size.pszSize);
        EXPECT_EQ(LoadError(Node("VDS_Button",
                                 std::string("Size = ") + Size.pszSize + "\nRect = [0;0 - 9;9)\n")),
                  Size.iWidth > 0 ? ShortTable : "");
    }
    EXPECT_EQ(LoadError(Node("VDS_Label", "Size = small\nRect = [0;0 - 9;9)\n")), ShortTable);
}

TEST_F(PresetLoaders, AColourTableEndingAt45FailsOnlyHugeLabels)
{
    // One colour short of the full set: 42 to 45 are present, and 46 is the first ID past the end.
    WriteResources(45, true);
    for (const TLabelSize& Size : LABEL_SIZES)
    {
        SCOPED_TRACE(Size.pszSize);
        EXPECT_EQ(LoadError(Node("VDS_Label",
                                 std::string("Size = ") + Size.pszSize + "\nRect = [0;0 - 9;9)\n")),
                  std::string(Size.pszSize) == "huge" ? Verification("szID < m_Colors.GetN()")
                                                      : "");
    }
}

TEST_F(PresetLoaders, WithoutTheFixedFontsOnlyNodesNamingTheirOwnLoad)
{
    // Keeps all colours and images, so a failure below can come from the fonts alone.
    WriteResources(LAST_PRESET_COLOR, false);
    const std::string NoFont = Verification("szID < m_Fonts.GetN() && m_Fonts[szID]");
    EXPECT_EQ(LoadError(Node("VDS_Button", "Size = small\nCoords = (0;0)\n")), NoFont);
    EXPECT_EQ(LoadError(Node("VDS_Button", "Size = small\nFont = FONT_MAIN\nCoords = (0;0)\n")),
              "");
    // Fails although the node names a font, because a text size also wants its disabled font, 2,
    // by fixed ID. The "small" button above has no disabled font and loads with the same key.
    EXPECT_EQ(LoadError(Node("VDS_Button", "Size = text\nFont = FONT_MAIN\nRect = [0;0 - 9;9)\n")),
              NoFont);
    EXPECT_EQ(LoadError(Node("VDS_Label", "Size = big\nRect = [0;0 - 9;9)\n")), NoFont);
    EXPECT_EQ(LoadError(Node("VDS_Label", "Size = big\nFont = FONT_MAIN\nRect = [0;0 - 9;9)\n")),
              "");
    // An empty node is enough for a message apart from its font: every other key has a default.
    EXPECT_EQ(LoadError(Node("Message", "")), NoFont);
    EXPECT_EQ(LoadError(Node("Message", "Font = FONT_MAIN\n")), "");
}

// ---------------------------------------------------------------------------
// VDS_List

std::string ListNode(const std::string& Keys, const std::string& Columns = "Name = 120\n")
{
    // Puts "Coords" and a nested "Columns" node behind the caller's keys, placing the list at
    // (4;10). With empty Keys the node lacks "NVisibleItems", which the case for that required key
    // uses. Both arguments must end in a newline when they are not empty.
    return Node("VDS_List", Keys + "Coords = (4;[X])\nColumns\n{\n" + Columns + "}\n");
}

const TListDef& AsList(const T_SDL_Control::TDefinition& Definition)
{
    return dynamic_cast<const TListDef&>(Definition);
}

// Two rows fail on sums. One visible row gives 24 pixels, but arrows and thumb need 16 + 6 + 16 +
// 4 = 42; two rows give 48 and pass, hence the 2 used elsewhere. A column other than the last
// needs 2 plus the header spacing of 2, so A = 3 fails, while B = 2 would do as the last one.
std::vector<TLoaderCase> ListCases()
{
    // Shared by the rows with an empty "Columns" node and with none at all, which must end in the
    // same error.
    const std::string NoColumn = "SDL list control must have at least one column.";
    return {
        {"the house look, placed at \"Coords\"", ListNode("NVisibleItems = 2\n"), "",
         [](const PresetLoaders& Fixture, const T_SDL_Control::TDefinition& Def)
         {
             const TListDef& List = AsList(Def);
             EXPECT_TRUE(List.m_bEnabled);
             EXPECT_EQ(List.m_pArrowUpImage, Fixture.Image(18));
             EXPECT_EQ(List.m_pArrowDnImage, Fixture.Image(19));
             EXPECT_EQ(List.m_pHeaderFont, Fixture.Font(13));
             EXPECT_EQ(List.m_pItemFont, Fixture.Font(14));
             EXPECT_EQ(List.m_szHeaderHeight, 24u);
             EXPECT_EQ(List.m_szItemHeight, 24u);
             EXPECT_EQ(List.m_szTextsEdgeOffset, 6u);
             EXPECT_EQ(List.m_szHeaderSpacing, 2u);
             EXPECT_EQ(List.m_szMinThumbHeight, 6u);
             EXPECT_EQ(List.m_szNVisibleItems, 2u);
             EXPECT_TRUE(List.m_bHeader);
             EXPECT_TRUE(List.m_bExtFocus);
             EXPECT_EQ(List.m_HeaderColor, 0u);
             // Compared with the toolkit's constants rather than with numbers, so the expectation
             // follows if the toolkit's look changes.
             EXPECT_EQ(List.m_NormalBG_Color, g_SDL_Consts.m_uHeaderBG_CenterColor);
             EXPECT_EQ(List.m_SelectedBG_Color, g_SDL_Consts.m_uListSelectionBG_Color);
             // The rectangle is empty at this stage: the loader sets the corner from "Coords" and
             // leaves width and height at zero.
             EXPECT_EQ(RectText(List.m_Rect), "[4;10 - 4;10)");
             ASSERT_EQ(List.m_Columns.GetN(), 1u);
             EXPECT_EQ(List.m_Columns[0].m_szWidth, 120u);
             EXPECT_EQ(List.m_Columns[0].m_Alignment, ALIGN_MIN);
             // A column given by its width alone falls back to minimum alignment and to 6, the
             // same value as the list's own text offset checked above.
             EXPECT_EQ(List.m_Columns[0].m_szEdgeOffset, 6u);
         }},
        {"a column of three parts, its title and width through the tokens",
         ListNode("NVisibleItems = 2\n", "[STR_OK] = 70 | min\nSize = 80 | mid | 4\nX = [X]\n"), "",
         [](const PresetLoaders&, const T_SDL_Control::TDefinition& Def)
         {
             const TListDef& List = AsList(Def);
             // Stops this check on a wrong count, since the lines below index the columns. Their
             // order is that of the node.
             ASSERT_EQ(List.m_Columns.GetN(), 3u);
             // The key itself is the title and takes the string tokens, while the width on the
             // right takes the value tokens, so "X = [X]" makes a column 10 wide whose title is
             // left alone.
             EXPECT_EQ(Text(List.m_Columns[0].m_Title), "OK");
             EXPECT_EQ(List.m_Columns[1].m_szWidth, 80u);
             EXPECT_EQ(List.m_Columns[1].m_Alignment, ALIGN_MID);
             EXPECT_EQ(List.m_Columns[1].m_szEdgeOffset, 4u);
             EXPECT_EQ(List.m_Columns[2].m_szWidth, 10u);
         }},
        {"presence alone turns the header and the band off",
         ListNode("NVisibleItems = 2\nNoHeader = false\nNoExtFocus = false\n"), "",
         [](const PresetLoaders&, const T_SDL_Control::TDefinition& Def)
         {
             // The value is not looked at: "NoHeader = false" switches the header off just as
             // "true" would. To keep the header, the key must be left out.
             EXPECT_FALSE(AsList(Def).m_bHeader);
             EXPECT_FALSE(AsList(Def).m_bExtFocus);
         }},
        {"a column of four parts", ListNode("NVisibleItems = 2\n", "Size = 80 | mid | 4 | 1\n"),
         "Invalid SDL list control column format.", nullptr},
        {"no columns", ListNode("NVisibleItems = 2\n", ""), NoColumn, nullptr},
        {"no \"Columns\" node", Node("VDS_List", "NVisibleItems = 2\nCoords = (0;0)\n"), NoColumn,
         nullptr},
        {"a column narrower than 2 plus the header spacing",
         ListNode("NVisibleItems = 2\n", "A = 3\nB = 2\n"),
         Verification("pDefinition->m_Columns[i].m_szWidth >= MIN_SDL_EMBOSS_SIZE + (i == "
                      "pDefinition->m_Columns.GetLast() ? 0 : pDefinition->m_szHeaderSpacing)"),
         nullptr},
        {"no visible rows", ListNode("NVisibleItems = 0\n"),
         Verification("pDefinition->m_szNVisibleItems > 0"), nullptr},
        {"\"NVisibleItems\" is required", ListNode(""), "Parameter \"NVisibleItems\" not found.",
         nullptr},
        {"one row of 24 cannot hold arrows of 16 and a thumb", ListNode("NVisibleItems = 1\n"),
         Verification("pDefinition->m_szItemHeight * pDefinition->m_szNVisibleItems >= "
                      "pDefinition->m_pArrowUpImage->GetHeight() + pDefinition->m_szMinThumbHeight "
                      "+ pDefinition->m_pArrowDnImage->GetHeight() + 4"),
         nullptr},
        {"\"Coords\" is required", Node("VDS_List", "NVisibleItems = 2\nColumns\n{\nA = 9\n}\n"),
         "Parameter \"Coords\" not found.", nullptr},
    };
}

// Same procedure as for the buttons, with the list's rows.
TEST_F(PresetLoaders, ListKeysAndTheirErrors)
{
    for (const TLoaderCase& Case : ListCases())
    {
        SCOPED_TRACE(Case.pszWhat);
        std::unique_ptr<T_SDL_Control::TDefinition> pDefinition;
        EXPECT_EQ(Load(Case.Node, pDefinition), Case.Error);
        if (Case.Error.empty() && pDefinition && Case.Check)
            Case.Check(*this, *pDefinition);
    }
}

TEST_F(PresetLoaders, ListArrowsMustShareAWidthOfAtLeastTwo)
{
    // Makes the down arrow 10 wide against 8 for the up arrow. WriteResources must follow, because
    // the storage still holds the image loaded in SetUp.
    WriteArrow("arrow_dn.bmp", 10);
    WriteResources(LAST_PRESET_COLOR, true);
    EXPECT_EQ(LoadError(ListNode("NVisibleItems = 2\n")),
              Verification("pDefinition->m_pArrowUpImage->GetWidth() == "
                           "pDefinition->m_pArrowDnImage->GetWidth()"));
    // Both arrows become 1 wide, so they pass the check for equal widths and reach the one for the
    // minimum.
    WriteArrow("arrow_up.bmp", 1);
    WriteArrow("arrow_dn.bmp", 1);
    WriteResources(LAST_PRESET_COLOR, true);
    EXPECT_EQ(LoadError(ListNode("NVisibleItems = 2\n")),
              Verification("pDefinition->m_pArrowUpImage->GetWidth() >= MIN_SDL_EMBOSS_SIZE"));
}

// ---------------------------------------------------------------------------
// Message

TEST_F(PresetLoaders, TheMessageControlIsHiddenAndTakesFont4WithoutAFontOfItsOwn)
{
    const std::unique_ptr<TMessageDef> pMessage =
        LoadAs<TMessageDef>(Node("Message", "ID = STR_OK\nVisible = true\nEnabled = false\n"));
    ASSERT_TRUE(pMessage);
    EXPECT_EQ(pMessage->m_ID, 1u);
    // "Visible" and "Enabled" are set in the node to the opposite of what is expected, which shows
    // that neither key has an effect on a message, while "ID" does.
    EXPECT_FALSE(pMessage->m_bVisible);
    EXPECT_TRUE(pMessage->m_bEnabled);
    EXPECT_EQ(pMessage->m_pFont, Font(4));
    EXPECT_EQ(Text(pMessage->m_Text), "");
    EXPECT_EQ(AlignmentText(pMessage->m_TextAlignment), "<mid;mid>");
    EXPECT_EQ(SizeText(pMessage->m_TextOffset), "<0;0>");
    EXPECT_EQ(SizeText(pMessage->m_BorderWidth), "<8;8>");
    EXPECT_EQ(SizeText(pMessage->m_Margin), "<16;16>");
    EXPECT_EQ(pMessage->m_BG_Color, 0x606060u);
    EXPECT_EQ(pMessage->m_BorderColor, 0xC0C0C0u);
    EXPECT_EQ(pMessage->m_TextColor, 0xFFFFFFu);
}

// Alignment, offset and colour can each be given under a short key or one beginning with "Text",
// and the longer one wins. Its place in the node does not matter: "TextAlignment" stands before
// "Alignment" here, whereas "TextOffset" and "TextColor" stand after their partners.
TEST_F(PresetLoaders, OfTheMessageControlsKeyPairsTheSecondWins)
{
    const std::unique_ptr<TMessageDef> pBoth = LoadAs<TMessageDef>(
        Node("Message", "Font = FONT_MAIN\nTextAlignment = <max;min>\nAlignment = <min;max>\n"
                        "Offset = <1;1>\nTextOffset = <[X];2>\nColor = 1 1 1\n"
                        "TextColor = [COL_BG]\nBG_Color = 2 2 2\nBorderColor = 3 3 3\n"
                        "BorderWidth = <[X];4>\nMargin = <5;[X]>\nRect = [1;1 - 9;9)\n"));
    ASSERT_TRUE(pBoth);
    EXPECT_EQ(pBoth->m_pFont, MainFont());
    EXPECT_EQ(AlignmentText(pBoth->m_TextAlignment), "<max;min>");
    EXPECT_EQ(SizeText(pBoth->m_TextOffset), "<10;2>");
    EXPECT_EQ(pBoth->m_TextColor, 0x800000u);
    EXPECT_EQ(pBoth->m_BG_Color, Grey(2));
    EXPECT_EQ(pBoth->m_BorderColor, Grey(3));
    EXPECT_EQ(SizeText(pBoth->m_BorderWidth), "<10;4>");
    EXPECT_EQ(SizeText(pBoth->m_Margin), "<5;10>");
    // No rectangle is read: showing the text places the notice.
    EXPECT_EQ(RectText(pBoth->m_Rect), "[0;0 - 0;0)");
    // With the short keys alone their values are used, so they are real alternatives and not
    // merely ignored.
    const std::unique_ptr<TMessageDef> pFirst = LoadAs<TMessageDef>(
        Node("Message", "Alignment = <min;max>\nOffset = <1;1>\nColor = 1 1 1\n"));
    ASSERT_TRUE(pFirst);
    EXPECT_EQ(AlignmentText(pFirst->m_TextAlignment), "<min;max>");
    EXPECT_EQ(SizeText(pFirst->m_TextOffset), "<1;1>");
    EXPECT_EQ(pFirst->m_TextColor, Grey(1));
    // A size needs both parts in angle brackets; a single number is not spread over width and
    // height.
    EXPECT_EQ(LoadError(Node("Message", "BorderWidth = 8\n")), "Invalid format: \"8\".");
    EXPECT_EQ(LoadError(Node("Message", "Font = NOPE\n")),
              "SDL resource ID definition for \"NOPE\" not found.");
}

// ---------------------------------------------------------------------------
// The registry

TEST_F(PresetLoaders, TheDeviceGlobalsRegisterTheLoadersInTheirOrderAndTakeThemBack)
{
    // The expected table is written out by hand, so adding, removing or moving a loader in the
    // application has to be repeated here.
    const struct
    {
        const char* m_pszName;
        T_SDL_ControlLoader m_pLoader;
    } LOADERS[] = {
        {"VDS_Button", VDS_ButtonSDL_ControlLoader},
        {"VDS_Label", VDS_LabelSDL_ControlLoader},
        {"VDS_List", VDS_ListSDL_ControlLoader},
        {"Message", MessageSDL_ControlLoader},
        {"Battery", BatterySDL_ControlLoader},
        {"Slider", SliderSDL_ControlLoader},
        {"TraceView", TraceViewSDL_ControlLoader},
        {"MeasView", MeasViewSDL_ControlLoader},
        {"GridView", GridViewSDL_ControlLoader},
        {"DataView", DataViewSDL_ControlLoader},
        {"GPS", GpsSDL_ControlLoader},
    };
    // Must stop the test on a mismatch, because the loop runs to the application's count and would
    // read past the end of a shorter LOADERS.
    ASSERT_EQ(g_nApplicationControlLoaders, std::size(LOADERS));
    for (size_t szI = 0; szI < g_nApplicationControlLoaders; ++szI)
    {
        EXPECT_STREQ(g_ApplicationControlLoaders[szI].m_pszNodeName, LOADERS[szI].m_pszName);
        EXPECT_EQ(g_ApplicationControlLoaders[szI].m_pLoader, LOADERS[szI].m_pLoader);
        EXPECT_EQ(g_SDL_DeviceGlobals.GetControlLoader(LOADERS[szI].m_pszName),
                  LOADERS[szI].m_pLoader);
    }
    // Everything is registered already, so a second run fails at its first entry, VDS_Button,
    // before it has added anything.
    EXPECT_EQ(ErrorOf([] { RegisterApplicationControlLoaders(); }),
              "Attempt to register SDL control loader \"VDS_Button\" more than once.");
    // Releasing the globals empties the registry of the application's names; each lookup below
    // must then fail with the name in its message.
    m_DeviceGlobals.Release();
    for (const auto& Loader : LOADERS)
        EXPECT_EQ(ErrorOf([&] { g_SDL_DeviceGlobals.GetControlLoader(Loader.m_pszName); }),
                  std::string("No SDL control loader registered for \"") + Loader.m_pszName +
                      "\".");
    // The toolkit's own stay.
    EXPECT_EQ(g_SDL_DeviceGlobals.GetControlLoader("Button"), &ButtonSDL_ControlLoader);
}

// Provokes a clash in the middle of the table: VDS_Button and VDS_Label are registered before
// VDS_List turns out to be taken. The failed start has to undo those two and leave the entry that
// it did not make.
TEST_F(PresetLoaders, AFailedRegistrationTakesBackOnlyTheApplicationsOwnLoaders)
{
    // SetUp has registered the application's loaders, so they must go before the test can occupy
    // one of their names.
    m_DeviceGlobals.Release();
    // The button loader serves as a recognisable occupant: if the rollback removed or replaced the
    // entry, the comparison at the end would fail.
    g_SDL_DeviceGlobals.RegisterControlLoader("VDS_List", ButtonSDL_ControlLoader);
    const std::string Error = ErrorOf([this] { m_DeviceGlobals.Allocate(g_ProjectDeviceGlobals); });
    // Searches for the message instead of comparing the whole text, so wording around it in the
    // error is accepted.
    EXPECT_NE(Error.find("Attempt to register SDL control loader \"VDS_List\" more than once."),
              std::string::npos)
        << Error;
    EXPECT_FALSE(g_SDL_DeviceGlobals.m_ControlLoaders.Has("VDS_Button"));
    EXPECT_FALSE(g_SDL_DeviceGlobals.m_ControlLoaders.Has("VDS_Label"));
    EXPECT_EQ(g_SDL_DeviceGlobals.GetControlLoader("VDS_List"), &ButtonSDL_ControlLoader);
    // The test made this entry itself, so releasing the device globals in TearDown would not take
    // it back.
    g_SDL_DeviceGlobals.UnregisterControlLoader("VDS_List");
}

// ---------------------------------------------------------------------------

TEST(StepConversion, GivesTheStepsAsDoubles)
{
    // TO_D is called on steps of unsigned and of double in turn and must give TSteps<double> for
    // both, with big and small kept in their places.
    const TSteps<double> FromUnsigned = TO_D(TSteps<unsigned>{10, 1});
    EXPECT_EQ(FromUnsigned.m_Big, 10.0);
    EXPECT_EQ(FromUnsigned.m_Small, 1.0);
    // An unsigned value converts as unsigned, not through int.
    EXPECT_EQ(TO_D(TSteps<unsigned>{4000000000u, 0}).m_Big, 4e9);
    const TSteps<double> FromDouble = TO_D(TSteps<double>{0.1, 0.01});
    // Exact comparison is right here because steps that are already double must pass through
    // without any arithmetic.
    EXPECT_EQ(FromDouble.m_Big, 0.1);
    EXPECT_EQ(FromDouble.m_Small, 0.01);
}

} // namespace
