/*
 * Checks how buttons are pushed, drawn, placed and changed, and how labels are highlighted beside
 * the focused control, by reading pixels back from the display. The fixture fills its images with
 * one solid colour apiece, so a colour at a point, or the bounds of that colour, shows which image
 * or text was drawn and where. A test builds a definition, adds it to the screen and hands Run a
 * list of steps, which take their turns while the screen runs. Steps often paint a marker over a
 * control first; if it is still there afterwards, nothing was redrawn.
 */
#include "YRB_SDL/basic_controls.h"
#include "YRB_SDL/sdl_consts.h"
#include "YRB_SDL/sdl_device_globals.h"
#include "YRB_SDL/sdl_draw.h"
#include "YRB_SDL/sdl_globals.h"
#include "YRB_SDL/sdl_image.h"
#include "YRB_SDL/sdl_interface.h"
#include "YRB_SDL/sdl_text.h"
#include "YRB_SDL/sge_font.h"
#include "YRB_YTL/debug.h"
#include "YRB_YTL/globals.h"
#include "support/screen_fixture.h"
#include "support/system_font.h"
#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Each case runs in a process of its own under CTest: SDL is started on the
// dummy driver at 32 bits per pixel and never shut down.

namespace
{

// Colours 0x00BBGGRR, all distinct, so that every pixel tells what drew it.
const unsigned SCREEN_BG = 0x101010;
// Used by Mark and IsMarked and given to no control, so finding it means that the spot was not
// drawn over.
const unsigned MARKER = 0xFF00FF;
const unsigned NORMAL = 0x0000C0;
const unsigned PUSHED = 0x00C000;
const unsigned DISABLED = 0xC00000;
const unsigned FOCUSED = 0x00C0C0;
const unsigned TEXT_NORMAL = 0xFFFFFF;
const unsigned TEXT_PUSHED = 0x8080FF;
const unsigned TEXT_DISABLED = 0x808080;
const unsigned TEXT_FOCUSED = 0xFFFF00;
const unsigned TEXT_IMAGE = 0x40A020;
const unsigned EXTRA_IMAGE = 0x2020A0;
// Serves both as a button's own background and as the highlight colour of labels.
const unsigned FILL = 0x606000;

// The font engine's blending may miss a component by one even under a
// glyph's solid middle, and may spill into the pixel's unused byte.
const int BLEND = 1;

// BoundsOf answers an invalid rectangle when no pixel of the region comes within BLEND of the
// colour.
bool Contains(const TRect<int>& Region, unsigned uColor)
{
    return BoundsOf(uColor, Region, BLEND).IsValid();
}

// Rectangles are compared as strings, so that one failed check prints all four edges of both
// sides.
std::string Text(const TRect<int>& Rect)
{
    return "(" + std::to_string(Rect.left) + ", " + std::to_string(Rect.top) + ", " +
           std::to_string(Rect.right) + ", " + std::to_string(Rect.bottom) + ")";
}

// The scripted screen class, recording what these tests check.
class TScriptedSink : public TScriptedSinkBase
{
public:
    using TScriptedSinkBase::TScriptedSinkBase;

    // The answer decides what follows: after true the button goes on to the click when the key is
    // released, after false it stays pushed and no click comes.
    bool OnPush(T_SDL_Control* pControl) override
    {
        m_Log.push_back("push " + std::to_string(pControl->GetID()));
        return m_bPushAgrees;
    }
    // The entry is logged before the callback runs, so the log keeps the order of events whatever
    // the callback does.
    void OnClick(T_SDL_Control* pControl) override
    {
        m_Log.push_back("click " + std::to_string(pControl->GetID()));
        if (m_OnClick)
            m_OnClick();
    }

    // May be empty. It runs in the middle of the click, which lets a test look at the display at
    // that very moment.
    std::function<void()> m_OnClick;
    std::vector<std::string> m_Log;
    bool m_bPushAgrees = true;
};

class ButtonTest : public TScreenTest<TScriptedSink>
{
protected:
    void SetUp() override
    {
        g_SDL_Consts.m_uDefaultInterfaceBG_Color = SCREEN_BG;
        TScreenTest::SetUp();
        // Filling the middle one of the nine pieces is enough for the colour to reach the button's
        // edges: the tests look for it one or two pixels from the corner.
        for (auto [pImage, uColor] :
             {std::pair{&m_Normal, NORMAL}, std::pair{&m_Pushed, PUSHED},
              std::pair{&m_Disabled, DISABLED}, std::pair{&m_Focused, FOCUSED}})
            MakeSolid(pImage->m_Pieces[1][1], TSize<unsigned>(2, 2), uColor);
        // The sizes 20 x 10 and 12 x 6 are written out as plain numbers in the expected
        // placements, so a change here has to be made there too.
        MakeSolid(m_TextImage, TSize<unsigned>(20, 10), TEXT_IMAGE);
        MakeSolid(m_ExtraImage, TSize<unsigned>(12, 6), EXTRA_IMAGE);
        m_Font.Load(SYSTEM_FONT_FILE, 14);
    }

    // The surface has to be created first, as the fill writes into it.
    static void MakeSolid(T_SDL_Image& Image, const TSize<unsigned>& Size, unsigned uColor)
    {
        Image.Create(Size);
        FillSDL_Image(Image.m_pSurface, uColor, false);
    }

    // A button with a normal image and caption, and no other element.
    TButtonSDL_Control::TDefinition Plain(unsigned uID, const TRect<int>& Rect)
    {
        TButtonSDL_Control::TDefinition Definition;
        Definition.m_ID = uID;
        Definition.m_Rect = Rect;
        Definition.m_pNormalImage = &m_Normal;
        Definition.m_pNormalFont = &m_Font;
        Definition.m_Text = "Hi";
        // The normal text colour is left at its default, which the tests expect to equal
        // TEXT_NORMAL. The state elements stay unset too, so the other states fall back on the
        // normal ones.
        return Definition;
    }

    // Every element in all four states.
    TButtonSDL_Control::TDefinition Full(unsigned uID, const TRect<int>& Rect)
    {
        TButtonSDL_Control::TDefinition Definition = Plain(uID, Rect);
        Definition.m_pPushedImage = &m_Pushed;
        Definition.m_pDisabledImage = &m_Disabled;
        Definition.m_pFocusedImage = &m_Focused;
        // One font for all four states: the caption then differs between them by its colour alone.
        Definition.m_pPushedFont = Definition.m_pDisabledFont = Definition.m_pFocusedFont = &m_Font;
        Definition.m_NormalTextColor = TEXT_NORMAL;
        Definition.m_PushedTextColor = TEXT_PUSHED;
        Definition.m_DisabledTextColor = TEXT_DISABLED;
        Definition.m_FocusedTextColor = TEXT_FOCUSED;
        return Definition;
    }

    // Buttons are the usual case and need no template argument; other controls, such as the
    // progress bar below, name their type.
    template <class TControl = TButtonSDL_Control>
    TControl* Add(const T_SDL_Control::TDefinition& Definition)
    {
        return TScreenTest::Add<TControl>(Definition);
    }

    void Focus(unsigned uID) { m_pScreen->SetFocus(m_pScreen->GetControl(uID), false); }

    // Paints straight onto the display behind the screen's back, so no control knows that it has
    // to draw itself again.
    static void Mark(const TRect<int>& Rect) { FillSDL_Image(Display(), Rect, MARKER, false); }

    // Looks at the top left pixel alone. That will do because a button that redraws covers its
    // whole rectangle, corner included, while the caption lies further in.
    static bool IsMarked(const TRect<int>& Rect)
    {
        return HasPixel(Rect.left, Rect.top, MARKER, BLEND);
    }

    // Definitions hold plain pointers to these images and to the font, so they are members of the
    // fixture and not locals of the helpers that fill in the definitions.
    T_SDL_MultiImage m_Normal, m_Pushed, m_Disabled, m_Focused;
    T_SDL_Image m_TextImage, m_ExtraImage;
    T_SGE_Font m_Font;
};

// 160 wide and 40 high. The right and bottom edges are exclusive, as the placement sums below
// show.
const TRect<int> g_Rect(40, 40, 200, 80);

// ---------------------------------------------------------------------------
// Pushing

TEST_F(ButtonTest, ClickComesWhileTheButtonStillLooksPushed)
{
    Add(Full(1, g_Rect));
    // The Return key reaches the button through the focus; without it the key press would push
    // nothing.
    Focus(1);
    // Near the corner, clear of the caption, which is centred by default; the pixel there shows
    // the image of the current state.
    const int x = g_Rect.left + 2;
    const int y = g_Rect.top + 2;
    bool bPushedAtClick = false;
    // Read within the callback, because once the button's loop is over the focused look is back
    // and the moment has passed.
    m_pSink->m_OnClick = [&] { bPushedAtClick = HasPixel(x, y, PUSHED, BLEND); };
    bool bPushedInLoop = false;
    bool bReleasedAfter = false;
    // The key press and its release are posted in separate steps, so that the display can be read
    // in between. The last step runs after the click, when the button still has the focus and so
    // shows its focused image.
    Run({[] { PushKey(SDLK_RETURN, SDL_KEYDOWN); },
         // Inside the button's own loop, which keeps calling the screen's OnIdle.
         [&]
         {
             bPushedInLoop = HasPixel(x, y, PUSHED, BLEND);
             PushKey(SDLK_RETURN, SDL_KEYUP);
         },
         [&] { bReleasedAfter = HasPixel(x, y, FOCUSED, BLEND); }});
    EXPECT_TRUE(bPushedInLoop);
    EXPECT_TRUE(bPushedAtClick);
    EXPECT_TRUE(bReleasedAfter);
    // One push and one click, in that order, although the button's loop went round in between.
    EXPECT_EQ(m_pSink->m_Log, (std::vector<std::string>{"push 1", "click 1"}));
}

TEST_F(ButtonTest, RefusedPushStaysPushedUntilReleasedByTheScreen)
{
    TButtonSDL_Control* pButton = Add(Full(1, g_Rect));
    Focus(1);
    // From here on OnPush answers false, so the push is reported but not followed up.
    m_pSink->m_bPushAgrees = false;
    const int x = g_Rect.left + 2;
    const int y = g_Rect.top + 2;
    // Takes three readings: after the key press, after the key release and after the explicit
    // Push(false).
    std::vector<bool> Pushed;
    auto Record = [&] { Pushed.push_back(HasPixel(x, y, PUSHED, BLEND)); };
    Run({[] { PushKey(SDLK_RETURN, SDL_KEYDOWN); }, Record, [] { PushKey(SDLK_RETURN, SDL_KEYUP); },
         Record,
         [&]
         {
             pButton->Push(false);
             Record();
         }});
    // The release of the key changes nothing after a refusal; it takes the call of Push(false) to
    // bring the button back up.
    EXPECT_EQ(Pushed, (std::vector<bool>{true, true, false}));
    // The push is logged once and no click follows it.
    EXPECT_EQ(m_pSink->m_Log, std::vector<std::string>{"push 1"});
}

// ---------------------------------------------------------------------------
// Looks

TEST_F(ButtonTest, LookFollowsTheStateWithTheColourTestingDisabledFirst)
{
    // Image and text colour are expected separately because they pick their state in a different
    // order. A button both pushed and disabled shows the pushed image, but its caption has the
    // disabled colour.
    struct TCase
    {
        const char* pszName;
        bool bAllStates;
        bool bEnabled;
        bool bFocused;
        bool bPushed;
        unsigned uImage;
        unsigned uText;
    };
    // The last three rows use a button with normal elements alone, where a missing image or colour
    // of a state gives way to the normal one.
    const TCase Cases[] = {
        {"normal", true, true, false, false, NORMAL, TEXT_NORMAL},
        {"focused", true, true, true, false, FOCUSED, TEXT_FOCUSED},
        {"pushed while focused", true, true, true, true, PUSHED, TEXT_PUSHED},
        {"disabled", true, false, false, false, DISABLED, TEXT_DISABLED},
        {"pushed while disabled", true, false, false, true, PUSHED, TEXT_DISABLED},
        {"missing focused elements", false, true, true, false, NORMAL, TEXT_NORMAL},
        {"missing disabled elements", false, false, false, false, NORMAL, TEXT_NORMAL},
        {"missing pushed elements", false, true, true, true, NORMAL, TEXT_NORMAL},
    };
    for (const TCase& Case : Cases)
    {
        SCOPED_TRACE(Case.pszName);
        // Empties the screen, so that the next button can take ID 1 again.
        m_pScreen->Clear();
        TButtonSDL_Control* pButton = Add(Case.bAllStates ? Full(1, g_Rect) : Plain(1, g_Rect));
        // Set on the idle screen; the activation draws it.
        pButton->Enable(Case.bEnabled);
        if (Case.bFocused)
            Focus(1);
        pButton->Push(Case.bPushed);
        // With no steps the screen is drawn and the run ends; the checks then read what was left
        // on the display.
        Run({});
        // One pixel inside the corner, where the image shows and the caption does not reach.
        EXPECT_TRUE(HasPixel(g_Rect.left + 1, g_Rect.top + 1, Case.uImage, BLEND));
        EXPECT_TRUE(Contains(g_Rect, Case.uText));
    }
}

TEST_F(ButtonTest, BackgroundWithoutImage)
{
    struct TCase
    {
        unsigned uBG_Color;
        unsigned uExpected;
    };
    // UINT_MAX stands for no colour of its own: the button then shows the screen's background.
    // With FILL it paints that colour instead.
    for (const TCase& Case : {TCase{UINT_MAX, SCREEN_BG}, TCase{FILL, FILL}})
    {
        m_pScreen->Clear();
        TButtonSDL_Control::TDefinition Definition = Plain(1, g_Rect);
        Definition.m_pNormalImage = nullptr;
        Definition.m_BG_Color = Case.uBG_Color;
        // Both need a normal image to show.
        Definition.m_pNormalTextImage = &m_TextImage;
        Definition.m_pNormalExtraImage = &m_ExtraImage;
        Add(Definition);
        // The marker covers the whole button before a full redraw, so the colour expected below
        // can only be there if the button painted its background itself, even without an image.
        Run({[] { Mark(g_Rect); }, [this] { m_pScreen->Redraw(false); }});
        EXPECT_TRUE(HasPixel(g_Rect.left, g_Rect.top, Case.uExpected, BLEND));
        EXPECT_TRUE(Contains(g_Rect, TEXT_NORMAL));
        // Both images are set in the definition, yet neither may appear, while the caption still
        // does.
        EXPECT_FALSE(Contains(g_Rect, TEXT_IMAGE));
        EXPECT_FALSE(Contains(g_Rect, EXTRA_IMAGE));
    }
}

// Redraw(true) asks for the redraw that a mere change of focus needs. The button may skip it when
// its focused look would come out the same as its normal one.
TEST_F(ButtonTest, FocusOnlyRedrawDrawsOnlyWhenTheFocusedLookDiffers)
{
    struct TCase
    {
        const char* pszName;
        // Applied to a fresh Plain definition, so a row differs from the normal look by just what
        // it sets here.
        std::function<void(TButtonSDL_Control::TDefinition&)> Change;
        bool bDraws;
    };
    // The first five rows must leave the marker alone, the last three must draw over it. An
    // element set for the focused state does not count by itself: it has to differ from the normal
    // one and be usable.
    const TCase Cases[] = {
        {"no focused elements", [](auto&) {}, false},
        {"focused image equals the normal one", [this](auto& D) { D.m_pFocusedImage = &m_Normal; },
         false},
        {"focused text colour equals the normal one",
         [](auto& D) { D.m_FocusedTextColor = D.m_NormalTextColor; }, false},
        {"focused font without normal font",
         [this](auto& D)
         {
             // The focused font and colour are both set and differ from the normal ones, but
             // without a normal font there is no caption to draw.
             D.m_pNormalFont = nullptr;
             D.m_pFocusedFont = &m_Font;
             D.m_FocusedTextColor = TEXT_FOCUSED;
         },
         false},
        {"focused extra image without normal image",
         [this](auto& D)
         {
             // An extra image needs a normal image under it, so here it makes no difference to the
             // look.
             D.m_pNormalImage = nullptr;
             D.m_pFocusedExtraImage = &m_ExtraImage;
         },
         false},
        {"focused image", [this](auto& D) { D.m_pFocusedImage = &m_Focused; }, true},
        {"focused text colour", [](auto& D) { D.m_FocusedTextColor = TEXT_FOCUSED; }, true},
        {"focused text image", [this](auto& D) { D.m_pFocusedTextImage = &m_TextImage; }, true},
    };
    for (const TCase& Case : Cases)
    {
        SCOPED_TRACE(Case.pszName);
        m_pScreen->Clear();
        TButtonSDL_Control::TDefinition Definition = Plain(1, g_Rect);
        Case.Change(Definition);
        TButtonSDL_Control* pButton = Add(Definition);
        Run({[pButton]
             {
                 Mark(g_Rect);
                 pButton->Redraw(true);
             }});
        // The marker gone means that the button drew.
        EXPECT_EQ(!IsMarked(g_Rect), Case.bDraws);
    }
}

// ---------------------------------------------------------------------------
// Placement: images by their colour, the caption against the same text drawn
// into the rectangle it should get.

TEST_F(ButtonTest, TextImageExtraImageAndCaptionPlacement)
{
    // L = 40, T = 40, R = 200 and B = 80, which gives T + B = 120 in the centring sums.
    const int L = g_Rect.left, T = g_Rect.top, R = g_Rect.right, B = g_Rect.bottom;
    // The first value aligns across, the second down.
    const TSize<TAlignment> MinMid(ALIGN_MIN, ALIGN_MID), MaxMax(ALIGN_MAX, ALIGN_MAX);
    const TSize<TAlignment> MinMin(ALIGN_MIN, ALIGN_MIN);
    struct TCase
    {
        const char* pszName;
        TSize<TAlignment> TextImageAlignment;
        TSize<int> TextImageOffset;
        TSize<TAlignment> ExtraImageAlignment;
        bool bPushed;
        TSize<TAlignment> CaptionAlignment;
        // The expected top left corners of the two images on the display, followed by the
        // rectangle that is left for the caption beside the text image.
        TPoint<int> TextImage;
        TPoint<int> ExtraImage;
        TRect<int> CaptionRect;
    };
    // In the first row the text image lies at (40 + 8, (120 - 10) / 2) = (48, 55), the extra image
    // at (200 - 12 - 8, (120 - 6) / 2) = (180, 57), and the caption starts at 40 + 28 = 68, where
    // the text image ends. In the second row the text image starts at 200 - 20 - 16 = 164, which
    // is also where the caption's rectangle ends; downwards its offset of 3 counts once.
    const TCase Cases[] = {
        {"defaults",
         MinMid,
         {8, 0},
         {ALIGN_MAX, ALIGN_MID},
         false,
         MinMid,
         {L + 8, (T + B - 10) / 2},
         {R - 12 - 8, (T + B - 6) / 2},
         {L + 28, T, R, B}},
        // The text image's far offset counts twice.
        {"text image at the far corner",
         MaxMax,
         {8, 3},
         MinMin,
         false,
         {ALIGN_MAX, ALIGN_MID},
         {R - 20 - 16, B - 10 - 3},
         {L + 8, T},
         {L, T, R - 36, B}},
        {"text image at the top",
         MinMin,
         {8, 3},
         MaxMax,
         false,
         MinMid,
         {L + 8, T + 3},
         {R - 12 - 8, B - 6},
         {L + 28, T, R, B}},
        // The caption keeps its rectangle; everything moves by (2; 2).
        {"pushed",
         MinMid,
         {8, 0},
         {ALIGN_MAX, ALIGN_MID},
         true,
         MinMid,
         {L + 10, (T + B - 10) / 2 + 2},
         {R - 12 - 6, (T + B - 6) / 2 + 2},
         {L + 28, T, R, B}},
    };
    // As large as the display, so that bounds found on the two surfaces can be compared without
    // moving either.
    TSurfacePtr Reference = CreateTestSurface(32, Display()->w, Display()->h);
    for (const TCase& Case : Cases)
    {
        SCOPED_TRACE(Case.pszName);
        m_pScreen->Clear();
        TButtonSDL_Control::TDefinition Definition = Plain(1, g_Rect);
        Definition.m_pNormalTextImage = &m_TextImage;
        Definition.m_TextImageAlignment = Case.TextImageAlignment;
        Definition.m_TextImageOffset = Case.TextImageOffset;
        Definition.m_pNormalExtraImage = &m_ExtraImage;
        Definition.m_ExtraImageAlignment = Case.ExtraImageAlignment;
        Definition.m_TextAlignment = Case.CaptionAlignment;
        TButtonSDL_Control* pButton = Add(Definition);
        pButton->Push(Case.bPushed);
        TPoint<int> ExtraCoords;
        Run({[&] { ExtraCoords = pButton->GetExtraImageCoords(); }});

        // 20 x 10 is the size of the text image; finding the full size also shows that nothing
        // covered or cut it.
        EXPECT_EQ(Text(BoundsOf(TEXT_IMAGE, g_Rect, BLEND)),
                  Text(TRect<int>(Case.TextImage.x, Case.TextImage.y, Case.TextImage.x + 20,
                                  Case.TextImage.y + 10)));
        EXPECT_EQ(Text(BoundsOf(EXTRA_IMAGE, g_Rect, BLEND)),
                  Text(TRect<int>(Case.ExtraImage.x, Case.ExtraImage.y, Case.ExtraImage.x + 12,
                                  Case.ExtraImage.y + 6)));
        // The reported place has to agree with the drawn one, including the shift of a pushed
        // button: 182 across instead of 180.
        EXPECT_EQ(ExtraCoords.x, Case.ExtraImage.x);
        EXPECT_EQ(ExtraCoords.y, Case.ExtraImage.y);

        // The surface is shared by all the rows; a caption left from the row before would widen
        // the bounds.
        FillSDL_Image(Reference.get(), 0, false);
        // The shift of a pushed button goes in as a separate argument, so the rectangle that the
        // caption is aligned in stays the same.
        DrawClippedAlignedSDL_Text(Reference.get(), m_Font.m_pFont, "Hi", Case.CaptionRect,
                                   TSize<int>(0, 0), Case.CaptionAlignment, TEXT_NORMAL,
                                   Case.bPushed ? TSize<int>(2, 2) : TSize<int>(0, 0));
        const TRect<int> Expected = BoundsOf(TEXT_NORMAL, g_Rect, BLEND, Reference.get());
        // Had the reference drawn nothing, two invalid rectangles could match and the comparison
        // below would prove nothing.
        ASSERT_TRUE(Expected.IsValid());
        EXPECT_EQ(Text(BoundsOf(TEXT_NORMAL, g_Rect, BLEND)), Text(Expected));
    }
}

// The centre is halved as an unsigned 32-bit sum, so a sum below zero puts the
// image far to the right, where nothing of it is drawn.
TEST_F(ButtonTest, CentreOfANegativeSumLiesFarOutside)
{
    // Across, the sum is left + right - width = -40 + 10 - 12 = -42, which wraps round when it is
    // taken as unsigned.
    const TRect<int> Rect(-40, 100, 10, 120);
    TButtonSDL_Control::TDefinition Definition = Plain(1, Rect);
    Definition.m_pNormalExtraImage = &m_ExtraImage;
    Definition.m_ExtraImageAlignment = TSize<TAlignment>(ALIGN_MID, ALIGN_MID);
    TButtonSDL_Control* pButton = Add(Definition);
    const TPoint<int> Coords = pButton->GetExtraImageCoords();
    EXPECT_EQ(Coords.x, 0x7FFFFFEB); // (0x100000000 - 42) / 2
    // Down, the sum is 100 + 120 - 6 = 214, above zero, so halving it gives the true centre.
    EXPECT_EQ(Coords.y, 107);
    Run({});
    // The whole display is searched, not just the button, since a misplaced image could turn up
    // anywhere.
    EXPECT_FALSE(Contains(WholeDisplay(), EXTRA_IMAGE));
}

// ---------------------------------------------------------------------------
// Changes

TEST_F(ButtonTest, ChangesRedrawOnlyWhenTheValueChanges)
{
    TButtonSDL_Control::TDefinition Definition = Plain(1, g_Rect);
    // With no image the background colour is what fills the button, so a new colour is bound to
    // change the marked corner.
    Definition.m_pNormalImage = nullptr;
    TButtonSDL_Control* pButton = Add(Definition);
    Definition.m_ID = 2;
    Definition.m_Rect = TRect<int>(40, 120, 200, 160);
    Definition.m_pNormalFont = nullptr;
    TButtonSDL_Control* pFontless = Add(Definition);
    struct TCase
    {
        const char* pszName;
        std::function<void()> Change;
        bool bDraws;
    };
    // The rows run in this order on one and the same button and build on one another. The "equal"
    // and "same" rows repeat the values it was created with, among them UINT_MAX as the background
    // and a centred caption.
    const TCase Cases[] = {
        {"equal text", [&] { pButton->SetText("Hi"); }, false},
        {"new text", [&] { pButton->SetText("Ho"); }, true},
        {"same colour", [&] { pButton->SetBG_Color(UINT_MAX); }, false},
        {"new colour", [&] { pButton->SetBG_Color(FILL); }, true},
        {"same push state", [&] { pButton->Push(false); }, false},
        {"new push state", [&] { pButton->Push(true); }, true},
        {"same alignment",
         [&] { pButton->SetTextAlignment(TSize<TAlignment>(ALIGN_MID, ALIGN_MID)); }, false},
        {"new alignment",
         [&] { pButton->SetTextAlignment(TSize<TAlignment>(ALIGN_MIN, ALIGN_MID)); }, true},
    };
    // The steps keep references to the rows of Cases and to the locals around them, so all of
    // these have to live until Run returns.
    std::vector<std::function<void()>> Steps;
    for (const TCase& Case : Cases)
        Steps.push_back(
            [&]
            {
                SCOPED_TRACE(Case.pszName);
                // Marked afresh in each step, since the step before may have drawn over the
                // marker.
                Mark(g_Rect);
                Case.Change();
                EXPECT_EQ(!IsMarked(g_Rect), Case.bDraws);
            });
    // Without a normal font the text is only stored.
    Steps.push_back(
        [&]
        {
            // Neither call may draw, as there is no caption to show, but both values can be read
            // back afterwards.
            Mark(pFontless->GetRect());
            pFontless->SetText("Stored");
            pFontless->SetTextAlignment(TSize<TAlignment>(ALIGN_MAX, ALIGN_MIN));
            EXPECT_TRUE(IsMarked(pFontless->GetRect()));
            EXPECT_EQ(pFontless->GetText(), "Stored");
            EXPECT_EQ(pFontless->GetTextAlignment().width, ALIGN_MAX);
        });
    Run({Steps.begin(), Steps.end()});
    // What is left after all the steps is the value of the last change of its kind.
    EXPECT_EQ(pButton->GetText(), "Ho");
    EXPECT_EQ(pButton->GetBG_Color(), FILL);
    EXPECT_EQ(pButton->GetTextAlignment().width, ALIGN_MIN);
}

TEST_F(ButtonTest, ExtraImageDrawsOnlyOnARunningScreenAndWhenThereIsOne)
{
    TButtonSDL_Control::TDefinition Definition = Plain(1, g_Rect);
    Definition.m_pNormalExtraImage = &m_ExtraImage;
    TButtonSDL_Control* pButton = Add(Definition);
    Definition.m_ID = 2;
    Definition.m_Rect = TRect<int>(40, 120, 200, 160);
    Definition.m_pNormalExtraImage = nullptr;
    TButtonSDL_Control* pPlain = Add(Definition);
    EXPECT_TRUE(pButton->IsExtraImageButton());
    EXPECT_FALSE(pPlain->IsExtraImageButton());
    // The screen is not running yet, so the call declines although the button has an extra image.
    EXPECT_FALSE(pButton->DrawExtraImage());
    Run({[&]
         {
             // The marker wipes out the picture from the first drawing, so the one found below was
             // drawn after this point.
             Mark(g_Rect);
             EXPECT_TRUE(pButton->DrawExtraImage());
             EXPECT_FALSE(pPlain->DrawExtraImage());
         }});
    // The image starts at 200 - 12 - 8 = 180 and is 12 wide; down it runs from (40 + 80 - 6) / 2 =
    // 57 to 63.
    EXPECT_EQ(Text(BoundsOf(EXTRA_IMAGE, g_Rect, BLEND)),
              Text(TRect<int>(g_Rect.right - 20, 57, g_Rect.right - 8, 63)));
}

// ---------------------------------------------------------------------------
// Label highlight

class LabelHighlightTest : public ButtonTest
{
protected:
    // Sets up three buttons on the right, two labels on the left in the rows of buttons 1 and 2,
    // and a progress bar that no pair uses at first.
    void SetUp() override
    {
        // Has to come first: it provides the screen, the images and the font used below.
        ButtonTest::SetUp();
        g_SDL_Consts.m_uLabelSelectionBG_Color = FILL;
        for (unsigned uID : {1u, 2u, 3u})
            Add(Plain(uID, TRect<int>(100, 40 * static_cast<int>(uID), 200, 40 * uID + 20)));
        // A label is a disabled button without an image, so its background colour is visible in
        // its corner.
        for (unsigned uID : {11u, 12u})
        {
            TButtonSDL_Control::TDefinition Label;
            Label.m_ID = uID;
            Label.m_Rect = LabelRect(uID);
            Label.m_bEnabled = false;
            Label.m_pNormalFont = &m_Font;
            Label.m_Text = "Label";
            Add(Label);
        }
        // A control that exists but is no button; one test names it as a label to make the manager
        // fail.
        TProgressBarSDL_Control::TDefinition NoButton;
        NoButton.m_ID = 13;
        NoButton.m_Rect = TRect<int>(10, 200, 50, 210);
        Add<TProgressBarSDL_Control>(NoButton);
        m_pManager = std::make_unique<T_SDL_LabelHighlightManager>(*m_pScreen);
        // Button 3 gets no pair, so giving it the focus must leave no label highlighted.
        for (auto [uControl, uLabel] : {std::pair{1u, 11u}, std::pair{2u, 12u}})
            m_pManager->m_Items.Add(1) = {uControl, uLabel};
    }

    void TearDown() override
    {
        // The manager was built on the screen, so it goes before the base class cleans up.
        m_pManager.reset();
        ButtonTest::TearDown();
    }

    // Label 11 starts at 40 and label 12 at 80, level with buttons 1 and 2.
    static TRect<int> LabelRect(unsigned uID)
    {
        const int iTop = 40 * static_cast<int>(uID - 10);
        return TRect<int>(10, iTop, 80, iTop + 20);
    }

    // The cast is unchecked, so this is for IDs 11 and 12, which SetUp created as buttons, and not
    // for 13.
    TButtonSDL_Control* Label(unsigned uID)
    {
        return static_cast<TButtonSDL_Control*>((*m_pScreen)[uID]);
    }

    // UINT_MAX becomes an empty iterator, which takes the focus away from all controls. The
    // manager is updated by hand, as moving the focus is a separate step.
    void FocusAndUpdate(unsigned uID)
    {
        m_pScreen->SetFocus(uID == UINT_MAX ? T_SDL_ControlIterator() : m_pScreen->GetControl(uID),
                            false);
        m_pManager->Update();
    }

    // The label's background as drawn: 'H' highlighted, '-' the screen's.
    std::string Shown(unsigned uLabelID)
    {
        // Reads the corner, which the label's text leaves free. Any colour but the two expected
        // ones gives "?", so that it cannot pass for either state.
        const TRect<int> Rect = LabelRect(uLabelID);
        if (HasPixel(Rect.left, Rect.top, FILL, BLEND))
            return "H";
        return HasPixel(Rect.left, Rect.top, SCREEN_BG, BLEND) ? "-" : "?";
    }

    std::unique_ptr<T_SDL_LabelHighlightManager> m_pManager;
};

TEST_F(LabelHighlightTest, HighlightFollowsTheFocus)
{
    struct TCase
    {
        unsigned uFocus;
        // UINT_MAX when no label is highlighted.
        unsigned uHighlighted;
        const char* pszShown; // labels 11 and 12
    };
    // The order matters, as each row starts from the highlight of the one before: it moves from
    // one label to the other, survives an update without a change, and goes away both for a
    // control without a label and for no focus at all.
    const TCase Cases[] = {
        {1, 11, "H-"},       {2, 12, "-H"}, {2, 12, "-H"},
        {3, UINT_MAX, "--"}, {1, 11, "H-"}, {UINT_MAX, UINT_MAX, "--"},
    };
    std::vector<std::function<void()>> Steps;
    for (const TCase& Case : Cases)
        Steps.push_back(
            [&]
            {
                SCOPED_TRACE(Case.uFocus);
                FocusAndUpdate(Case.uFocus);
                EXPECT_EQ(m_pManager->m_szHighlightedLabelID, Case.uHighlighted);
                EXPECT_EQ(Shown(11) + Shown(12), Case.pszShown);
                // The stored colours are checked besides the pixels: a label that loses the
                // highlight has to return to UINT_MAX, the value it was created with.
                for (unsigned uLabel : {11u, 12u})
                    EXPECT_EQ(Label(uLabel)->GetBG_Color(),
                              uLabel == Case.uHighlighted ? FILL : UINT_MAX);
            });
    Run({Steps.begin(), Steps.end()});
}

TEST_F(LabelHighlightTest, LabelMustBeAButtonThatExists)
{
    // The number at the end tells two checks apart: 757 fails on the label about to be
    // highlighted, 750 on the one about to lose its highlight.
    const std::string NoButton = "Verification \"pButton\" failed at: sdl_interface , ";
    m_pManager->m_Items.Add(1) = {3, 13};
    EXPECT_EQ(ErrorOf([&] { FocusAndUpdate(3); }), NoButton + "757");
    // The new ID is already stored when the check fails, so the next update starts out from
    // control 13.
    EXPECT_EQ(m_pManager->m_szHighlightedLabelID, 13u);
    // Label 11 is a proper button; what fails here is giving control 13 its old background back.
    // Again the new ID has been stored before that.
    EXPECT_EQ(ErrorOf([&] { FocusAndUpdate(1); }), NoButton + "750");
    EXPECT_EQ(m_pManager->m_szHighlightedLabelID, 11u);

    // The first pair is the one of button 1. Label 11, highlighted until now, can be restored, so
    // the error comes from looking up 99.
    m_pManager->m_Items[0].m_LabelID = 99;
    EXPECT_EQ(ErrorOf([&] { FocusAndUpdate(1); }),
              "Verification failed: \"\"SDL control not found.\" && Handle.IsValid()\".");
}

} // namespace
