#include "YRB_SDL/basic_controls.h"
#include "YRB_SDL/list_control.h"
#include "YRB_SDL/sdl_consts.h"
#include "YRB_SDL/sdl_device_globals.h"
#include "YRB_SDL/sdl_globals.h"
#include "YRB_SDL/sdl_interface.h"
#include "YRB_SDL/sdl_resource_storage.h"
#include "YRB_SDL/sdl_transfer.h"
#include "YRB_YTL/debug.h"
#include "YRB_YTL/globals.h"
#include "YRB_YTL/structured_info.h"
#include "image/image.h"
#include "support/resource_fixture.h"
#include "support/scripted_sink.h"
#include "support/temp_folder.h"
#include "support/test_toolkit.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// The toolkit as the application uses it: display settings from
// "sdlsettings.conf", the toolkit module started with them, an interface
// resource file whose one screen holds a label, a list, a button and a
// progress bar, all read by the built-in loaders. The screen runs on the
// dummy driver, driven by pushed key events; its picture is saved as
// "toolkit_integration.png" in the working folder (the build tree under
// CTest) for a person to look at.

namespace
{

const int RESULT_OK = 7;

// TImage pixels, 0xAARRGGBB without the alpha.
const uint32_t NAVY = 0x000080;
const uint32_t RED = 0xFF0000;
const uint32_t BLACK = 0x000000;
const uint32_t WHITE = 0xFFFFFF;
const uint32_t GREEN = 0x008000;

const char SETTINGS[] = "SDL_Settings\n{\n"
                        "Resolution = <160;120>\n"
                        "BPP = 32\n"
                        "FontAntiAliasing = true\n"
                        "DefaultInterfaceBG_Color = 0 0 0\n"
                        "DefaultInterfaceExtFocusColor = 255 255 255\n"
                        "DefaultInterfaceExtFocusSize = <3;3>\n"
                        "HeaderBG_CenterColor = 160 160 160\n"
                        "HeaderBG_ScrollColor = 150 150 150\n"
                        "HeaderBG_LightColor = 204 204 204\n"
                        "HeaderBG_DarkColor = 32 32 32\n"
                        "LabelSelectionBG_Color = 128 128 128\n"
                        "ListSelectionBG_Color = 255 255 255\n"
                        "}\n";

// Label at the top, the list below it, the progress bar and the OK button
// at the bottom; the list has the focus first.
const char SCREEN[] = "SCR_MAIN\n{\n"
                      "BG_Color = [COL_BG]\n"
                      "InitialFocus = [CTL_LIST]\n"
                      "Label\n{\nID = CTL_TITLE\nFont = FONT_MAIN\nText = Settings\n"
                      "Color = 255 255 0\nCoords = (4;2)\n}\n"
                      "List\n{\nID = CTL_LIST\nArrowUpImage = IMG_UP\nArrowDnImage = IMG_DN\n"
                      "HeaderFont = FONT_MAIN\nItemFont = FONT_MAIN\nItemHeight = 16\n"
                      "NVisibleItems = 3\nHeaderHeight = 16\nMinThumbHeight = 4\n"
                      "Coords = (4;22)\nColumns\n{\nName = 60\nValue = 50 | max\n}\n}\n"
                      "Button\n{\nID = CTL_OK\nBG_Color = 0 128 0\nTextFont = FONT_MAIN\n"
                      "Text = [STR_OK]\nRect = [110;92 - 150;112)\n}\n"
                      "ProgressBar\n{\nID = CTL_BAR\nFG_Color = 255 0 0\n"
                      "Rect = [4;100 - 84;110)\n}\n"
                      "}\n";

class TScreen : public TScriptedSinkBase
{
public:
    using TScriptedSinkBase::TScriptedSinkBase;

    void OnClick(T_SDL_Control* pControl) override
    {
        m_Clicked.push_back(pControl->GetID());
        if (pControl->GetID() == m_OK_ID)
            m_Interface.Deactivate(RESULT_OK);
    }
    void OnFocusChange(T_SDL_Control*, T_SDL_Control* pNew) override
    {
        m_FocusIDs.push_back(pNew ? pNew->GetID() : UINT_MAX);
    }

    unsigned m_OK_ID = UINT_MAX;
    std::vector<unsigned> m_Clicked;
    std::vector<unsigned> m_FocusIDs;
};

uint32_t Pixel(const TImage& Image, unsigned x, unsigned y)
{
    return Image.GetPixel(TPoint<unsigned>(x, y)) & 0xFFFFFF;
}

class ToolkitIntegration : public TTempFolderTest
{
protected:
    void SetUp() override
    {
        TTempFolderTest::SetUp();
        WriteBytes("sdlsettings.conf", SETTINGS);
        TStructuredInfo Settings;
        Settings.Load(Path("sdlsettings.conf"));
        g_SDL_Consts.Load(TStructuredInfo::GetNode(Settings.GetRootNode(), "SDL_Settings"));
        m_Toolkit.Start();

        TResourceFixture Fixture;
        Fixture.m_Defines = "#define IMG_UP 1\n#define IMG_DN 2\n#define SCR_MAIN 0\n"
                            "#define CTL_TITLE 0\n#define CTL_LIST 1\n#define CTL_OK 2\n"
                            "#define CTL_BAR 3\n";
        Fixture.m_Images = "IMG_UP = [STR_FOLDER]up.bmp\nIMG_DN = [STR_FOLDER]dn.bmp\n";
        Fixture.m_InterfaceDefs = SCREEN;
        WriteArrow("up.bmp");
        WriteArrow("dn.bmp");
        m_Storage.Load(Fixture.Write(Folder()));
        m_Map.Parse(Path("resource_ids.h"));
    }

    void TearDown() override
    {
        m_Storage.Clear();
        m_Toolkit.Stop();
        TTempFolderTest::TearDown();
    }

    void WriteArrow(const char* pszName) const
    {
        TImage Arrow(TSize<unsigned>(10, 8));
        Arrow.Fill(0xFF0000FF);
        Arrow.SaveAsBMP(Path(pszName));
    }

    unsigned ID(const char* pszName) const { return m_Map[pszName]; }

    TTestToolkit m_Toolkit;
    T_SDL_ResourceID_Map m_Map;
    T_SDL_ResourceStorage m_Storage;
};

} // namespace

TEST_F(ToolkitIntegration, ScreenFromResourcesRunsOnKeyEvents)
{
    T_SDL_Interface Interface;
    Interface.Setup(m_Storage.GetInterfaceDef(ID("SCR_MAIN")));
    auto* pList = dynamic_cast<TListSDL_Control*>(Interface[ID("CTL_LIST")]);
    ASSERT_NE(pList, nullptr);
    for (const char* pszName : {"Alpha", "Beta"})
        pList->SetItem(pList->AddItem(false), 0, pszName);
    ASSERT_TRUE(Interface[ID("CTL_BAR")] && Interface[ID("CTL_TITLE")]);
    EXPECT_GT(Interface[ID("CTL_TITLE")]->GetRect().GetWidth(), 0);

    TScreen Screen(Interface);
    Screen.m_OK_ID = ID("CTL_OK");
    TImage Picture;
    const auto Step = [&](std::function<void()> Script)
    { Screen.m_Steps.push_back(std::move(Script)); };
    // Select mode on the list: the second row, then out again.
    Step(Down(SDLK_RETURN));
    Step(Up(SDLK_RETURN));
    Step(Down(SDLK_LEFT));
    Step(Down(SDLK_RETURN));
    Step(Up(SDLK_RETURN));
    Step([&] { EXPECT_FALSE(pList->IsSelectMode()); });
    // The focus moves on to the button; the picture is taken there.
    Step(Down(SDLK_LEFT));
    Step([&] { GrabSDL_Surface(GetSDL_Screen(), Picture); });
    // Its press and release end the screen.
    Step(Down(SDLK_RETURN));
    Step(Up(SDLK_RETURN));
    Screen.m_iEnd = -1;

    EXPECT_EQ(Interface.Activate(Screen, nullptr), RESULT_OK);
    EXPECT_EQ(pList->GetSelectedItem(), 1u);
    EXPECT_EQ(Screen.m_FocusIDs, std::vector<unsigned>{ID("CTL_OK")});
    // The list reports the press that opened its select mode.
    EXPECT_EQ(Screen.m_Clicked, (std::vector<unsigned>{ID("CTL_LIST"), ID("CTL_OK")}));

    ASSERT_TRUE(Picture.HasPixels());
    Picture.SaveAsPNG("toolkit_integration.png");
    EXPECT_EQ(Pixel(Picture, 155, 60), NAVY);
    // The bar is filled to its middle: red, then its black background.
    EXPECT_EQ(Pixel(Picture, 5, 105), RED);
    EXPECT_EQ(Pixel(Picture, 82, 105), BLACK);
    // The focused button: its green face inside the white focus band.
    EXPECT_EQ(Pixel(Picture, 111, 93), GREEN);
    EXPECT_EQ(Pixel(Picture, 108, 100), WHITE);
}
