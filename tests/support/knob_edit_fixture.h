#ifndef TESTS_SUPPORT_KNOB_EDIT_FIXTURE_H
#define TESTS_SUPPORT_KNOB_EDIT_FIXTURE_H

// A knob edit on a button of a running screen, driven through the edit's own
// nested loop: the screen's idle handler, which that loop calls once per
// pass before it polls one event, takes one step of the edit's script per
// pass, so a step that pushes a key sees its effect in the next step. The
// edit-value callback is logged; the knob-state pictures are solid blocks of
// colours of their own, so the display shows which one lies where. For the
// application's test folder (device globals, resource fixture).

#include "YRB_SDL/basic_controls.h"
#include "YRB_SDL/sdl_text.h"
#include "YRB_SDL/sdl_tls_item.h"
#include "YRB_SDL/sge_font.h"
#include "YRB_YTL/globals.h"
#include "app/project_device_globals.h"
#include "app/project_tls_item.h"
#include "image/image.h"

#include "support/held_keys.h"
#include "support/resource_fixture.h"
#include "support/screen_fixture.h"
#include "support/system_font.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// While m_bEditing, the idle passes of an edit's loop take the edit steps;
// without one left the edit has hung, which fails the test and ends the
// edit's loop through its exit flag.
class TKnobEditSink : public TScriptedSinkBase
{
public:
    using TScriptedSinkBase::TScriptedSinkBase;

    void OnIdle() override
    {
        if (!m_bEditing)
        {
            TScriptedSinkBase::OnIdle();
            return;
        }
        if (m_EditSteps.empty())
        {
            ADD_FAILURE() << "the edit did not end with its script";
            *T_SDL_TLS_Item::Get().m_pExitFlag = true;
            return;
        }
        std::function<void()> Step = std::move(m_EditSteps.front());
        m_EditSteps.pop_front();
        Step();
    }

    bool m_bEditing = false;
    std::deque<std::function<void()>> m_EditSteps;
};

// Colours 0x00BBGGRR of the knob-state pictures, and their sizes.
const unsigned TICKER_COLOR = 0x0000FF;
const unsigned KNOB_UP_COLOR = 0x00FF00;
const unsigned KNOB_HELD_COLOR = 0xFF0000;
const unsigned KNOB_HELD_EQUAL_COLOR = 0xFF00FF;
const TSize<int> TICKER_SIZE(6, 3);
const TSize<int> KNOB_SIZE(4, 5);

// The button under edit: 200 x 40 at (20, 100) on a 320 x 240 display, its
// caption in DejaVu Sans at 12 points, white, placed as the test sets.
const TRect<int> EDITED_RECT(20, 100, 220, 140);
const unsigned EDITED_BG = 0x404040;

class TKnobEditTest : public TScreenTest<TKnobEditSink, THeldKeysTestBase<TTempFolderTest>>
{
protected:
    using TBase = TScreenTest<TKnobEditSink, THeldKeysTestBase<TTempFolderTest>>;

    void SetUp() override
    {
        TBase::SetUp();
        if (testing::Test::HasFatalFailure())
            return;
        m_DeviceGlobals.Allocate(g_ProjectDeviceGlobals);
        g_ProjectDeviceGlobals.m_Resources.Load(WriteResources());
        m_Font.Load(SYSTEM_FONT_FILE, 12);
        InstallCallback(LogValue, this);
        m_bCallbackInstalled = true;
    }

    // The item's type is reserved only while the device globals run.
    void TearDown() override
    {
        if (m_bCallbackInstalled)
            InstallCallback(nullptr, nullptr);
        m_pSink.reset();
        m_pScreen.reset();
        m_DeviceGlobals.Release();
        TBase::TearDown();
    }

    // The button, left-aligned 4 pixels in unless the test says otherwise.
    TButtonSDL_Control* AddButton(TAlignment Alignment = ALIGN_MIN, bool bFont = true)
    {
        TButtonSDL_Control::TDefinition Definition;
        Definition.m_ID = 1;
        Definition.m_Rect = EDITED_RECT;
        Definition.m_BG_Color = EDITED_BG;
        Definition.m_pNormalFont = bFont ? &m_Font : nullptr;
        Definition.m_TextAlignment = TSize<TAlignment>(Alignment, ALIGN_MID);
        Definition.m_TextOffset = TSize<int>(4, 0);
        return m_pButton = Add<TButtonSDL_Control>(Definition);
    }

    // Runs the edit as the screen's one step, the script's steps inside it.
    template <class TEdit> void RunEdit(TEdit Edit, std::deque<std::function<void()>> Script)
    {
        m_pSink->m_EditSteps = std::move(Script);
        Run({[&]
             {
                 m_pSink->m_bEditing = true;
                 Edit();
                 m_pSink->m_bEditing = false;
             }});
        EXPECT_TRUE(m_pSink->m_EditSteps.empty()) << "the edit ended before its script";
    }

    // The width of a text in the button's font.
    int Width(const std::string& Text) const
    {
        return static_cast<int>(GetSDL_TextSize(m_Font.m_pFont, Text.c_str()).width);
    }

    // The ticker's place on the button; all zeros when it is not shown.
    static TRect<int> Ticker() { return BoundsOf(TICKER_COLOR, EDITED_RECT); }

    // Which knob-state picture the button shows, by its colour; 0 for none.
    static unsigned KnobColor()
    {
        for (unsigned uColor : {KNOB_UP_COLOR, KNOB_HELD_COLOR, KNOB_HELD_EQUAL_COLOR})
            if (CountPixels(EDITED_RECT, uColor) != 0)
                return uColor;
        return 0;
    }

    std::string ButtonText() const { return std::string(m_pButton->GetText()); }

    TGlobalsInitializer m_DeviceGlobals;
    T_SGE_Font m_Font;
    TButtonSDL_Control* m_pButton = nullptr;
    std::vector<double> m_Reports;

    static void InstallCallback(TProjectTLS_Item::TEditValueCallback pCallback, void* pContext)
    {
        TProjectTLS_Item& Item = TProjectTLS_Item::Get();
        Item.m_pEditValueCallback = pCallback;
        Item.m_pEditValueContext1 = pContext;
        Item.m_pEditValueContext2 = nullptr;
    }

private:
    static void LogValue(double dValue, void* pContext1, void* pContext2)
    {
        auto* pTest = static_cast<TKnobEditTest*>(pContext1);
        EXPECT_EQ(pContext2, nullptr);
        pTest->m_Reports.push_back(dValue);
    }

    static void WritePicture(const YString& Path, const TSize<int>& Size, unsigned uColor)
    {
        TImage Picture(TSize<unsigned>(Size.width, Size.height));
        // The image library's pixels are 0xAARRGGBB.
        Picture.Fill(0xFF000000 | (uColor & 0xFF) << 16 | (uColor & 0xFF00) |
                     (uColor >> 16 & 0xFF));
        Picture.SaveAsBMP(Path);
    }

    YString WriteResources() const
    {
        WritePicture(Path("ticker.bmp"), TICKER_SIZE, TICKER_COLOR);
        WritePicture(Path("knob.bmp"), KNOB_SIZE, KNOB_UP_COLOR);
        WritePicture(Path("knob_held.bmp"), KNOB_SIZE, KNOB_HELD_COLOR);
        WritePicture(Path("knob_held_equal.bmp"), KNOB_SIZE, KNOB_HELD_EQUAL_COLOR);
        TResourceFixture Fixture;
        Fixture.m_Defines += "#define IMG_TICKER 54\n#define IMG_KNOB 55\n"
                             "#define IMG_KNOB_HELD 56\n#define IMG_KNOB_HELD_EQUAL 57\n";
        Fixture.m_Images += "IMG_TICKER = [STR_FOLDER]ticker.bmp\n"
                            "IMG_KNOB = [STR_FOLDER]knob.bmp\n"
                            "IMG_KNOB_HELD = [STR_FOLDER]knob_held.bmp\n"
                            "IMG_KNOB_HELD_EQUAL = [STR_FOLDER]knob_held_equal.bmp\n";
        return Fixture.Write(Folder());
    }

    bool m_bCallbackInstalled = false;
};

// ---------------------------------------------------------------------------
// Script steps: the knob as the keyboard gives it. A turn is one key press;
// while the test keyboard holds a push key it arrives as a turn with the
// push key held.

inline std::function<void()> TurnRight()
{
    return [] { PushKey(SDLK_RIGHT); };
}

inline std::function<void()> TurnLeft()
{
    return [] { PushKey(SDLK_LEFT); };
}

// The push key pressed and held, or released.
inline std::function<void()> PressPush()
{
    return []
    {
        g_HeldKeys.insert(SDLK_RETURN);
        PushKey(SDLK_RETURN);
    };
}

inline std::function<void()> ReleasePush()
{
    return []
    {
        g_HeldKeys.erase(SDLK_RETURN);
        PushKey(SDLK_RETURN, SDL_KEYUP);
    };
}

#endif
