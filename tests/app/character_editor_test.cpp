// The text editor on a button: knob sequences and the texts they leave, the
// ticker under the cursor with the knob sign beside it, and the checks
// before an edit starts.

#include "app/character_editor.h"

#include "YRB_SDL/basic_controls.h"
#include "YRB_SDL/sdl_text.h"
#include "YRB_SDL/sge_font.h"

#include "support/editor_screen.h"
#include "support/test_control.h"
#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

const char* const WHEEL_NAME_CHARS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_ ";
const unsigned WHEEL_NAME_LENGTH = 20;
const TRect<int> BUTTON_RECT(20, 20, 300, 60);
const int TEXT_OFFSET = 4;

class TextEditorTest : public TEditorScreenTest<>
{
protected:
    TButtonSDL_Control* AddButton(const char* pszText, TAlignment Horizontal = ALIGN_MIN)
    {
        TButtonSDL_Control::TDefinition Definition;
        Definition.m_Rect = BUTTON_RECT;
        Definition.m_Text = pszText;
        Definition.m_pNormalFont = Font();
        Definition.m_BG_Color = 0x202020;
        Definition.m_TextAlignment = TSize<TAlignment>(Horizontal, ALIGN_MID);
        Definition.m_TextOffset = TSize<int>(TEXT_OFFSET, 0);
        return Add<TButtonSDL_Control>(Definition);
    }

    static const T_SGE_Font* Font() { return Resources().GetFont(0); }

    static int Width(const char* pszText)
    {
        return static_cast<int>(GetSDL_TextSize(Font()->m_pFont, pszText).width);
    }

    // The keys of a sequence, one per character: 'P' push and release, 'L'
    // and 'R' turns, 'l' and 'r' turns with the push key held (insert,
    // delete). They wait in SDL's queue; the edit's loop takes one a cycle.
    static void PushKeys(const std::string& Keys)
    {
        for (const char cKey : Keys)
            switch (cKey)
            {
            case 'P':
                PushKey(SDLK_RETURN);
                PushKey(SDLK_RETURN, SDL_KEYUP);
                break;
            case 'L':
                PushKey(SDLK_LEFT);
                break;
            case 'R':
                PushKey(SDLK_RIGHT);
                break;
            case 'l':
                PushKey(SDLK_DOWN);
                break;
            case 'r':
                PushKey(SDLK_UP);
                break;
            default:
                FAIL() << cKey;
            }
    }

    // Edits the button's text with the keys; answers the text it leaves.
    std::string Edit(const char* pszText, const std::string& Keys,
                     unsigned uMaxLength = WHEEL_NAME_LENGTH)
    {
        TButtonSDL_Control* pButton = AddButton(pszText);
        std::string Result;
        Run({[&]
             {
                 PushKeys(Keys);
                 EditString(pButton, WHEEL_NAME_CHARS, uMaxLength);
                 Result = Text(pButton->GetText());
             }});
        m_pScreen->Clear();
        return Result;
    }
};

TEST_F(TextEditorTest, KnobSequencesLeaveTheirTexts)
{
    const std::string LONG_NAME = "ABCDEFGHIJKLMNOPQRSTUVWXY";
    const struct
    {
        std::string m_Start;
        std::string m_Keys;
        unsigned m_uMaxLength;
        std::string m_Result;
    } Cases[] = {
        // An empty text starts with the alphabet's first character.
        {"", "PP", WHEEL_NAME_LENGTH, "A"},
        // A push on the position after the last character ends the edit.
        {"AB", "PPP", WHEEL_NAME_LENGTH, "AB"},
        // A turn there appends a character: right keeps the one edited
        // before, left steps back from it.
        {"AB", "PPRPP", WHEEL_NAME_LENGTH, "ABB"},
        {"AB", "PPLPP", WHEEL_NAME_LENGTH, "ABA"},
        // Turns wrap around the alphabet: left of "A" is the blank, right of
        // the blank is "A".
        {"AB", "LPPP", WHEEL_NAME_LENGTH, "B"},
        {" B", "RPPP", WHEEL_NAME_LENGTH, "AB"},
        {"9Z", "RPRPP", WHEEL_NAME_LENGTH, "-0"},
        // A character outside the alphabet becomes the first one.
        {"aB", "PPP", WHEEL_NAME_LENGTH, "AB"},
        // Blanks turned at the end and at the start are dropped.
        {"AB-_", "PPRRPRPP", WHEEL_NAME_LENGTH, "AB"},
        {"ABC", "LPPPP", WHEEL_NAME_LENGTH, "BC"},
        // Position 19 ends the edit of a longer text at a maximum of 20.
        {LONG_NAME, std::string(20, 'P'), WHEEL_NAME_LENGTH, LONG_NAME},
        // A blank inserted before "B" and turned from the index of the "A"
        // edited before; "B" deleted.
        {"AB", "PlLPPP", WHEEL_NAME_LENGTH, "AAB"},
        {"ABC", "PrPP", WHEEL_NAME_LENGTH, "AC"},
        // Nothing is inserted at the maximum length, nothing deleted after
        // the last character.
        {"AB", "lPP", 2, "AB"},
        {"AB", "PPrP", WHEEL_NAME_LENGTH, "AB"},
        // At a maximum of 2 the cursor stops on position 1.
        {"A", "PRP", 2, "AA"},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(Edit(Case.m_Start.c_str(), Case.m_Keys, Case.m_uMaxLength), Case.m_Result)
            << "\"" << Case.m_Start << "\" " << Case.m_Keys;
}

// The ticker's bottom lies on the button's; with the text at the left it
// starts where the character at the cursor starts, the knob sign two pixels
// to its right, bottom-aligned: image 56 while the push key is held, 55
// otherwise.
TEST_F(TextEditorTest, TheTickerMarksTheCursorWithTheKnobSignBesideIt)
{
    TButtonSDL_Control* pButton = AddButton("AB");
    const int y = BUTTON_RECT.bottom - TICKER_SIZE.height;
    const auto ExpectTickerAt = [y](int x, unsigned uKnobColor)
    {
        EXPECT_EQ(RectText(BoundsOf(TICKER_COLOR, BUTTON_RECT)),
                  RectText(TRect<int>(x, y, x + TICKER_SIZE.width, BUTTON_RECT.bottom)));
        const int iKnob = x + TICKER_SIZE.width + 2;
        EXPECT_EQ(RectText(BoundsOf(uKnobColor, BUTTON_RECT)),
                  RectText(TRect<int>(iKnob, BUTTON_RECT.bottom - KNOB_SIZE.height,
                                      iKnob + KNOB_SIZE.width, BUTTON_RECT.bottom)));
    };
    const auto Press = []
    {
        g_HeldKeys.insert(SDLK_RETURN);
        PushKey(SDLK_RETURN);
    };
    const auto Release = []
    {
        g_HeldKeys.erase(SDLK_RETURN);
        PushKey(SDLK_RETURN, SDL_KEYUP);
    };
    const int x = BUTTON_RECT.left + TEXT_OFFSET;
    Run({[&] { EditString(pButton, WHEEL_NAME_CHARS, WHEEL_NAME_LENGTH); },
         [&]
         {
             ExpectTickerAt(x, KNOB_UP_COLOR);
             Press();
         },
         [&]
         {
             ExpectTickerAt(x + Width("A"), KNOB_HELD_COLOR);
             Release();
         },
         [&]
         {
             ExpectTickerAt(x + Width("A"), KNOB_UP_COLOR);
             PushKey(SDLK_RETURN);
         },
         [&]
         {
             ExpectTickerAt(x + Width("AB"), KNOB_UP_COLOR);
             PushKey(SDLK_RETURN, SDL_KEYUP);
         },
         [&] { PushKey(SDLK_RETURN); },
         // The end redraws the button without the ticker.
         [&] { EXPECT_EQ(CountPixels(BUTTON_RECT, TICKER_COLOR), 0u); }});
}

TEST_F(TextEditorTest, CentredAndRightAlignedTextsPlaceTheTickerByHalves)
{
    const int iText = Width("AB");
    const int iLead = Width("A");
    const struct
    {
        TAlignment m_Alignment;
        int m_x;
    } Cases[] = {
        {ALIGN_MID,
         (BUTTON_RECT.left + BUTTON_RECT.right - iText) / 2 + (iLead - TICKER_SIZE.width) / 2},
        {ALIGN_MAX, BUTTON_RECT.right - TEXT_OFFSET - iText + (iLead - TICKER_SIZE.width) / 2},
    };
    for (const auto& Case : Cases)
    {
        TButtonSDL_Control* pButton = AddButton("AB", Case.m_Alignment);
        Run({[&] { EditString(pButton, WHEEL_NAME_CHARS, WHEEL_NAME_LENGTH); },
             [&] { PushKey(SDLK_RETURN); }, [&] { PushKey(SDLK_RETURN, SDL_KEYUP); },
             [&]
             {
                 EXPECT_EQ(BoundsOf(TICKER_COLOR, BUTTON_RECT).left, Case.m_x);
                 PushKeys("PP");
             }});
        m_pScreen->Clear();
    }
}

TEST_F(TextEditorTest, AnEditNeedsAButtonWithAFontAndTheTicker)
{
    const std::string LABEL_CHECK = "Verification \"m_pLabel\" failed at: character_editor , 23";
    TButtonSDL_Control* pButton = AddButton("AB");
    TTestControl* pOther = Add<TTestControl>(TestControlDefinition(2, TRect<int>(0, 0, 5, 5)));
    TButtonSDL_Control::TDefinition NoFont;
    TButtonSDL_Control* pNoFont = Add<TButtonSDL_Control>(NoFont);
    Run({[&]
         {
             EXPECT_EQ(ErrorOf([&] { EditString(nullptr, WHEEL_NAME_CHARS, 20); }), LABEL_CHECK);
             EXPECT_EQ(ErrorOf([&] { EditString(pOther, WHEEL_NAME_CHARS, 20); }), LABEL_CHECK);
             EXPECT_EQ(ErrorOf([&] { EditString(pNoFont, WHEEL_NAME_CHARS, 20); }),
                       "Verification \"m_pLabel->GetFont()\" failed at: character_editor , 24");
             g_ProjectDeviceGlobals.m_Resources.Clear();
             EXPECT_EQ(ErrorOf([&] { EditString(pButton, WHEEL_NAME_CHARS, 20); }),
                       "Verification failed: \"szID < m_Images.GetN() && m_Images[szID]\".");
             EXPECT_EQ(Text(pButton->GetText()), "AB");
         }});
}

} // namespace
