// The slider: its loader, its strips and knob, its drawing and the edit mode
// driven by the knob, on a screen of its own.

#include "app/custom_controls.h"

#include "YRB_SDL/sdl_device_globals.h"
#include "YRB_SDL/sdl_text.h"
#include "YRB_SDL/sge_font.h"
#include "YRB_YTL/structured_info.h"

#include "support/editor_screen.h"
#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using TSliderDef = TSliderSDL_Control::TDefinition;

// Kept distinct from the bar and knob colours, so a pixel check just below the bar can tell the
// erased knob's place from something still drawn there.
const unsigned SCREEN_BG = 0x404040;

// Records the value each click of a slider reports.
class TSliderSink : public TScriptedSinkBase
{
public:
    using TScriptedSinkBase::TScriptedSinkBase;

    // The reference cast throws std::bad_cast when the clicked control is not a slider, so a wrong
    // control cannot pass as a value.
    void OnClick(T_SDL_Control* pControl) override
    {
        // The value is read at the moment of the click, so later changes to the slider do not
        // alter what was recorded.
        m_Clicks.push_back(dynamic_cast<TSliderSDL_Control&>(*pControl).GetValue());
    }

    // In click order; the edit tests compare the whole vector, so a missing, early or doubled
    // click shows up as well as a wrong value.
    std::vector<double> m_Clicks;
};

// Gives the tests two ways to a slider: Load and LoadError go through a config node and stop at
// the definition, while AddSlider fills a definition by hand and puts a live control on the screen
// for the drawing and key tests.
class SliderTest : public TEditorScreenTest<TSliderSink>
{
protected:
    // Loads a "Slider" node with the keys through the registered loader;
    // answers the error text, empty when it loads.
    std::string Load(const std::string& Keys, std::unique_ptr<TSliderDef>& pResult)
    {
        // The closing brace is appended straight after the keys, so each key passed in has to end
        // with its own newline.
        WriteBytes("node.conf", "Slider\n{\n" + Keys + "}\n");
        TStructuredInfo Info;
        Info.Load(Path("node.conf"));
        const TInfoNodeConstIterator Node = Info.GetRootNode().GetFirstChild();
        std::unique_ptr<T_SDL_Control::TDefinition> pDefinition;
        const std::string Error = ErrorTextOf(
            [&]
            {
                // The definition is stored from inside the callable, so when the loader throws
                // pDefinition stays null and the error text is the one result.
                pDefinition.reset(g_SDL_DeviceGlobals.GetControlLoader("Slider")(
                    Node, Resources(), m_Map, m_Tokens, m_Tokens, m_Tokens));
            });
        // After a failed load this cast yields null, so pResult also drops whatever definition an
        // earlier call left in it.
        pResult.reset(dynamic_cast<TSliderDef*>(pDefinition.get()));
        // Two pointers hold the same object here. Releasing one leaves pResult the sole owner, and
        // when the cast gives null pDefinition keeps the object and deletes it on return.
        if (pResult)
            pDefinition.release();
        return Error;
    }

    // For cases where the message alone matters; a definition that does load is deleted on return.
    std::string LoadError(const std::string& Keys)
    {
        std::unique_ptr<TSliderDef> pDefinition;
        return Load(Keys, pDefinition);
    }

    // A slider of the rectangle with the steps on the screen, focused.
    TSliderSDL_Control* AddSlider(const TRect<int>& Rect, TSteps<double> Steps = {10, 1},
                                  TSegment<double> Range = {0, 100})
    {
        // Filled directly, so the loader's checks on steps and range do not run; the caller has to
        // pass sensible values.
        TSliderDef Definition;
        Definition.m_Rect = Rect;
        Definition.m_Steps = Steps;
        Definition.m_Range = Range;
        // The same font the loader falls back to when a node has no Font key.
        Definition.m_pFont = Resources().GetFont(m_Map["IDF_SLIDER"]);
        TSliderSDL_Control* pSlider = Add<TSliderSDL_Control>(Definition);
        // Focus goes to the first control of the screen, not to pSlider by name, so the tests add
        // one slider each. Without focus the keys they push would not be meant for it.
        m_pScreen->SetFocus(m_pScreen->m_Controls.GetFirst(), false);
        m_pScreen->SetBG_Color(SCREEN_BG);
        return pSlider;
    }

    // Stands in for three separate token arguments of the loader; the tests put nothing in it
    // themselves.
    TTokens m_Tokens;
};

// ---------------------------------------------------------------------------
// Loader

TEST_F(SliderTest, LoaderReadsEveryKeyAndKeepsTheValueInTheMiddleOfTheDefaultRange)
{
    std::unique_ptr<TSliderDef> pSlider;
    ASSERT_EQ(Load("ID = CTL_TEST\nRect = [10;20 - 210;80)\nSteps = 5,0.5\nMainHeader = Speed\n"
                   "UnitsHeader = m/ns\nValuePrecision = 2\nSliderWidth = 6\nSliderExtent = 3\n"
                   "TextsEdgeOffset = 4\nRange = [0.5;9.5)\nRangeComments = [slow;fast)\n"
                   "Font = FONT_MAIN\nNoExtFocus = \n",
                   pSlider),
              "");
    ASSERT_TRUE(pSlider);
    EXPECT_EQ(pSlider->m_ID, 7u);
    EXPECT_EQ(RectText(pSlider->m_Rect), "[10;20 - 210;80)");
    // The key lists the big step first, so "5,0.5" must not come out swapped.
    EXPECT_EQ(pSlider->m_Steps.m_Big, 5);
    EXPECT_EQ(pSlider->m_Steps.m_Small, 0.5);
    EXPECT_EQ(Text(pSlider->m_MainHeader), "Speed");
    EXPECT_EQ(Text(pSlider->m_UnitsHeader), "m/ns");
    EXPECT_EQ(pSlider->m_uValuePrecision, 2u);
    EXPECT_EQ(pSlider->m_uSliderWidth, 6u);
    EXPECT_EQ(pSlider->m_uSliderExtent, 3u);
    EXPECT_EQ(pSlider->m_uTextsEdgeOffset, 4u);
    EXPECT_EQ(pSlider->m_Range.m_First, 0.5);
    EXPECT_EQ(pSlider->m_Range.m_Last, 9.5);
    EXPECT_EQ(Text(pSlider->m_RangeComments.m_First), "slow");
    EXPECT_EQ(Text(pSlider->m_RangeComments.m_Last), "fast");
    EXPECT_EQ(pSlider->m_pFont, Resources().GetFont(m_Map["FONT_MAIN"]));
    // The key has an empty value: its presence alone turns the flag off, and the second load
    // below, without it, expects true.
    EXPECT_FALSE(pSlider->m_bExtFocus);
    // Not a key: the middle of [0;100) whatever the node's range.
    EXPECT_EQ(pSlider->m_dValue, 50);

    // The shortest node that loads: the rectangle has no default, and the default steps do not
    // pass the loader's check. The expectations that follow are the defaults for the remaining
    // keys.
    ASSERT_EQ(Load("Rect = [0;0 - 90;30)\nSteps = 10,1\n", pSlider), "");
    EXPECT_EQ(Text(pSlider->m_MainHeader), "Title");
    EXPECT_EQ(Text(pSlider->m_UnitsHeader), "");
    EXPECT_EQ(pSlider->m_uValuePrecision, 0u);
    EXPECT_EQ(pSlider->m_Range.m_First, 0);
    EXPECT_EQ(pSlider->m_Range.m_Last, 100);
    EXPECT_EQ(Text(pSlider->m_RangeComments.m_First), "Min");
    EXPECT_EQ(Text(pSlider->m_RangeComments.m_Last), "Max");
    EXPECT_EQ(pSlider->m_pFont, Resources().GetFont(m_Map["IDF_SLIDER"]));
    EXPECT_TRUE(pSlider->m_bExtFocus);
    EXPECT_TRUE(pSlider->m_bEnabled);
}

TEST_F(SliderTest, LoaderRefusesBadStepsRangesAndAMissingRectangle)
{
    // The message quotes the condition word for word, so rewriting that condition, even its
    // spacing, means changing this string. Steps of 1,10 fail on the comparison of big with small,
    // and 1,0 on the sign. The sign test has a tolerance: 0.000000001 is refused like zero.
    const std::string STEP_CHECK =
        "Verification failed: \"Sign(pDefinition->m_Steps.m_Small) > 0 && "
        "Compare(pDefinition->m_Steps.m_Big, pDefinition->m_Steps.m_Small) >= 0\".";
    // Put before the keys of a case so that it fails on its own fault; the one case without it
    // gets the missing rectangle message instead.
    const std::string RECT = "Rect = [0;0 - 90;30)\n";
    const struct
    {
        std::string m_Keys;
        std::string m_Error;
    } Cases[] = {
        // The default steps {1, 10} fail the check.
        {RECT, STEP_CHECK},
        {RECT + "Steps = 1,10\n", STEP_CHECK},
        {RECT + "Steps = 1,0\n", STEP_CHECK},
        {RECT + "Steps = 1,0.000000001\n", STEP_CHECK},
        {RECT + "Steps = 5\n", "Invalid format: \"5\"."},
        {RECT + "Steps = 1,2,3\n", "Invalid format: \"1,2,3\"."},
        {RECT + "Steps = 1,1\nRange = [5;5)\n",
         "Verification failed: \"pDefinition->m_Range.IsValid()\"."},
        {RECT + "Steps = 1,1\nRange = [5;4)\n",
         "Verification failed: \"pDefinition->m_Range.IsValid()\"."},
        {"Steps = 1,1\n", "Parameter \"Rect\" not found."},
        {RECT + "Steps = 1,1\nFont = NOPE\n", "SDL resource ID definition for \"NOPE\" not found."},
    };
    // The keys are printed with a mismatch because the cases share one line and could not be told
    // apart otherwise.
    for (const auto& Case : Cases)
        EXPECT_EQ(LoadError(Case.m_Keys), Case.m_Error) << Case.m_Keys;
    // Equal steps pass.
    EXPECT_EQ(LoadError(RECT + "Steps = 2,2\n"), "");
}

// Texts are the definition's own: a copy and a control keep theirs when the
// original changes or goes, and the font stays the storage's.
TEST_F(SliderTest, CopiesAndControlsOwnTheirTexts)
{
    std::unique_ptr<TSliderDef> pSlider;
    ASSERT_EQ(Load("Rect = [0;0 - 90;30)\nSteps = 1,1\nMainHeader = A\nUnitsHeader = B\n"
                   "RangeComments = [C;D)\n",
                   pSlider),
              "");
    // The copy and the control are made before the original is altered, so an "x" turning up in
    // the copy would mean shared text.
    std::unique_ptr<TSliderDef> pCopy(pSlider->CreateCopy());
    std::unique_ptr<T_SDL_Control> pControl(pSlider->CreateControl());
    pSlider->m_MainHeader = "x";
    pSlider->m_UnitsHeader = "x";
    pSlider->m_RangeComments = TSegment<YString>("x", "x");
    // Saved now because the definition holding it is deleted on the next line.
    const T_SGE_Font* pFont = pSlider->m_pFont;
    pSlider.reset();
    EXPECT_EQ(Text(pCopy->m_MainHeader), "A");
    EXPECT_EQ(Text(pCopy->m_UnitsHeader), "B");
    EXPECT_EQ(Text(pCopy->m_RangeComments.m_First), "C");
    EXPECT_EQ(Text(pCopy->m_RangeComments.m_Last), "D");
    EXPECT_EQ(pCopy->m_pFont, pFont);
    // Asking the storage again after the deletion gives the same font, so the definition did not
    // own it.
    EXPECT_EQ(pFont, Resources().GetFont(m_Map["IDF_SLIDER"]));
    // Asked once the source definition is gone, so the control has to answer from its own state.
    EXPECT_TRUE(pControl->OnNeedExtFocus());
}

// ---------------------------------------------------------------------------
// Geometry

TEST_F(SliderTest, StripsShareTheHeightAndTheKnobTravelsBetweenTheMargins)
{
    // Spare rows go to the last strip, which always reaches the rectangle's bottom here: it takes
    // 30, 31 and 31 rows for heights 90, 91 and 92, while the other two stay at 30.
    const struct
    {
        int m_iHeight;
        const char* m_pszHeaders;
        const char* m_pszBar;
        const char* m_pszComments;
    } Cases[] = {
        {90, "[0;0 - 200;30)", "[0;30 - 200;60)", "[0;60 - 200;90)"},
        {91, "[0;0 - 200;30)", "[0;30 - 200;60)", "[0;60 - 200;91)"},
        // The comments start one row below the bar's end.
        {92, "[0;0 - 200;30)", "[0;30 - 200;60)", "[0;61 - 200;92)"},
    };
    for (const auto& Case : Cases)
    {
        TSliderDef Definition;
        Definition.m_Rect = TRect<int>(0, 0, 200, Case.m_iHeight);
        // The strips follow from the rectangle alone, so the control needs neither a screen nor a
        // font.
        TSliderSDL_Control Slider(Definition);
        EXPECT_EQ(RectText(Slider.GetHeadersRect()), Case.m_pszHeaders);
        EXPECT_EQ(RectText(Slider.GetSliderBG_Rect()), Case.m_pszBar);
        EXPECT_EQ(RectText(Slider.GetCommentsRect()), Case.m_pszComments);
    }

    // Without a font the margins are the two edge offsets.
    TSliderDef Definition;
    Definition.m_Rect = TRect<int>(10, 0, 210, 90);
    Definition.m_uSliderWidth = 4;
    Definition.m_uSliderExtent = 5;
    Definition.m_Range = TSegment<double>(0, 100);
    Definition.m_dValue = 0;
    // A fresh control is built for each value, since the definition is what changes. At the first
    // value the knob's left edge is 10 + 12 = 22. Its bottom is the bar's end plus the extent, 60
    // + 5 = 65.
    EXPECT_EQ(RectText(TSliderSDL_Control(Definition).GetSliderRect()), "[22;30 - 26;65)");
    Definition.m_dValue = 100;
    // At the last value it is the knob's right edge that meets the margin: 210 - 12 = 198, and the
    // width of 4 puts the left edge at 194.
    EXPECT_EQ(RectText(TSliderSDL_Control(Definition).GetSliderRect()), "[194;30 - 198;65)");
    Definition.m_dValue = 50;
    // The left edge travels from 22 to 194, which is 172 pixels; half of that is 86, and 22 + 86 =
    // 108.
    EXPECT_EQ(RectText(TSliderSDL_Control(Definition).GetSliderRect()), "[108;30 - 112;65)");
}

// The margins fit the wider of each end's comment and limit text.
TEST_F(SliderTest, MarginsMakeRoomForTheLimitAndCommentTexts)
{
    // Each end is made to depend on a different text: on the left the limit "-12345" is wider than
    // "a", on the right the comment is wider than "1".
    TSliderDef Definition;
    Definition.m_Rect = TRect<int>(0, 0, 300, 90);
    Definition.m_pFont = Resources().GetFont(m_Map["IDF_SLIDER"]);
    Definition.m_RangeComments = TSegment<YString>("a", "a much longer comment");
    Definition.m_Range = TSegment<double>(-12345, 1);
    Definition.m_dValue = -12345;
    // Measured with the slider's own font, so the expectations hold whatever the widths of its
    // glyphs are.
    const int iLimit =
        static_cast<int>(GetSDL_TextSize(Definition.m_pFont->m_pFont, "-12345").width);
    const int iComment = static_cast<int>(
        GetSDL_TextSize(Definition.m_pFont->m_pFont, "a much longer comment").width);
    // The 12 is the same pair of edge offsets that forms the whole margin when there is no font.
    EXPECT_EQ(TSliderSDL_Control(Definition).GetSliderRect().left, iLimit + 12);
    Definition.m_dValue = 1;
    EXPECT_EQ(TSliderSDL_Control(Definition).GetSliderRect().right, 300 - iComment - 12);
}

// ---------------------------------------------------------------------------
// Drawing

TEST_F(SliderTest, DrawsTheBarTheKnobAndTheEndMarks)
{
    TSliderSDL_Control* pSlider = AddSlider(TRect<int>(10, 10, 250, 100));
    Run({[&]
         {
             pSlider->SetValue(50);
             // Kept as a copy, because the checks after the next SetValue look at the place the
             // knob has left.
             const TRect<int> Knob = pSlider->GetSliderRect();
             EXPECT_TRUE(IsFilled(Knob, 0x0000FF)) << RectText(Knob);
             const TRect<int> Bar = pSlider->GetSliderBG_Rect();
             // The rectangle is half-open: left - 1 and right are the first columns outside the
             // knob, so these two pixels show the bar starting right beside it.
             EXPECT_TRUE(HasPixel(Knob.left - 1, Bar.top, 0xFFCCCC));
             EXPECT_TRUE(HasPixel(Knob.right, Bar.bottom - 1, 0xFFCCCC));
             // The first end mark right before where the knob starts at 0.
             pSlider->SetValue(0);
             const TRect<int> First = pSlider->GetSliderRect();
             EXPECT_TRUE(
                 IsFilled(TRect<int>(First.left - 2, Bar.top, First.left, Bar.bottom), 0x000000));
             // Covers the bar's rows only; the part of the old knob that reached below the bar is
             // checked against the screen's background further down.
             EXPECT_TRUE(IsFilled(TRect<int>(Knob.left, Bar.top, Knob.right, Bar.bottom), 0xFFCCCC))
                 << "the old knob is erased";
             // Below the bar the knob's lower end, then the screen's background.
             EXPECT_TRUE(HasPixel(First.left, Bar.bottom + 1, 0x0000FF));
             EXPECT_TRUE(HasPixel(Knob.left, Bar.bottom + 1, SCREEN_BG));
         }});
}

TEST_F(SliderTest, AnEmptyRangeShowsAPlainBarAndIgnoresThePush)
{
    TSliderSDL_Control* pSlider = AddSlider(TRect<int>(10, 10, 250, 100));
    bool bClicked = false;
    Run({[&]
         {
             // The ends differ by 1e-9, which the slider treats as no range at all although the
             // two numbers are not equal.
             pSlider->SetRange(TSegment<double>(5, 5 + 1e-9));
             EXPECT_TRUE(IsFilled(pSlider->GetSliderBG_Rect(), 0xFFCCCC));
             // The knob normally reaches past the bar into the comments strip, so this makes sure
             // its lower end is not drawn either.
             EXPECT_EQ(CountPixels(pSlider->GetCommentsRect(), 0x0000FF), 0u);
             // Called directly and not through a key. It has to return at once, because no later
             // step supplies the events that would end an edit loop; the flag after it is set only
             // if it does return.
             pSlider->EnterEditMode();
             bClicked = true;
         }});
    EXPECT_TRUE(bClicked) << "no edit loop ran";
}

// ---------------------------------------------------------------------------
// Edit mode

// The knob sign beside the value: centred in the header strip's height, at
// the left end of its right half.
TRect<int> KnobSignRect(const TSliderSDL_Control& Slider)
{
    const TRect<int> H = Slider.GetHeadersRect();
    // The gap left of the sign equals the gap above it. For a header strip [10;10 - 250;40) and a
    // sign 16 high the gap is (30 - 16) >> 1 = 7, so x is 130 + 7 = 137 and y is (50 - 16) >> 1 =
    // 17.
    const int x = ((H.bottom - H.top - KNOB_SIZE.height) >> 1) + (H.left + H.right) / 2;
    const int y = (H.top + H.bottom - KNOB_SIZE.height) >> 1;
    return TRect<int>(x, y, x + KNOB_SIZE.width, y + KNOB_SIZE.height);
}

// The held set is updated before the event is queued, so whoever handles the event already finds
// the key down. ReleasePush keeps the same order.
void PressPush()
{
    g_HeldKeys.insert(SDLK_RETURN);
    PushKey(SDLK_RETURN);
}

void ReleasePush()
{
    g_HeldKeys.erase(SDLK_RETURN);
    PushKey(SDLK_RETURN, SDL_KEYUP);
}

// While the push that entered is held turns move by the big step (sign 56),
// after its release by the small one (sign 55); the next push leaves the
// edit mode and its release ends it, and the click reports the value.
TEST_F(SliderTest, EditModeTakesBigStepsWhileThePushIsHeldAndSmallOnesAfter)
{
    TSliderSDL_Control* pSlider = AddSlider(TRect<int>(10, 10, 250, 100));
    const TRect<int> Headers = pSlider->GetHeadersRect();
    // Compares the bounds of one colour within the header strip, so a stray pixel of that colour
    // elsewhere in the strip fails it as much as a misplaced sign.
    const auto ExpectSign = [&](unsigned uColor)
    { EXPECT_EQ(RectText(BoundsOf(uColor, Headers)), RectText(KnobSignRect(*pSlider))); };
    // Keys pushed in one step take effect before the next one runs, which is why each result is
    // checked a step after its key.
    Run({[&]
         {
             // Chosen less than one big step above the first limit, so the first turn left runs
             // into the clamp.
             pSlider->SetValue(3);
             PressPush();
         },
         [&]
         {
             ExpectSign(KNOB_HELD_COLOR);
             PushKey(SDLK_LEFT);
         },
         [&]
         {
             EXPECT_EQ(pSlider->GetValue(), 0) << "3 - 10, clamped";
             PushKey(SDLK_RIGHT);
         },
         [&]
         {
             // One big step up from the clamped 0, not from the -7 an unclamped value would have
             // reached.
             EXPECT_EQ(pSlider->GetValue(), 10);
             // This release changes the step size and leaves the edit mode running; it must not
             // count as a click.
             ReleasePush();
         },
         [&]
         {
             ExpectSign(KNOB_UP_COLOR);
             EXPECT_EQ(CountPixels(Headers, KNOB_HELD_COLOR), 0u);
             PushKey(SDLK_LEFT);
         },
         [&]
         {
             // One small step down from 10, so the release has taken effect.
             EXPECT_EQ(pSlider->GetValue(), 9);
             // The knob moved with the value.
             EXPECT_TRUE(IsFilled(pSlider->GetSliderRect(), 0x0000FF));
             PressPush();
         },
         [&]
         {
             // Checked while the second push is still down: the sign goes at the press, not at the
             // release.
             EXPECT_EQ(CountPixels(Headers, KNOB_HELD_COLOR), 0u) << "the sign is removed";
             EXPECT_EQ(CountPixels(Headers, KNOB_UP_COLOR), 0u);
             // Out of the edit mode turns change nothing.
             PushKey(SDLK_LEFT);
         },
         [&]
         {
             EXPECT_EQ(pSlider->GetValue(), 9);
             // Leaving the edit mode is not yet the click; that comes with the release that
             // follows.
             EXPECT_TRUE(m_pSink->m_Clicks.empty());
             ReleasePush();
         },
         [&] { EXPECT_EQ(m_pSink->m_Clicks, std::vector<double>{9}); }});
}

// With equal steps holding the push changes nothing, which sign 57 shows.
TEST_F(SliderTest, EqualStepsShowTheirOwnSignWhileThePushIsHeld)
{
    TSliderSDL_Control* pSlider = AddSlider(TRect<int>(10, 10, 250, 100), {2, 2});
    const TRect<int> Headers = pSlider->GetHeadersRect();
    Run({[&]
         {
             // One below the last limit, so a step of 2 has to be cut short.
             pSlider->SetValue(99);
             PressPush();
         },
         [&]
         {
             // Shown as soon as the push is held, before any turn.
             EXPECT_EQ(RectText(BoundsOf(KNOB_HELD_EQUAL_COLOR, Headers)),
                       RectText(KnobSignRect(*pSlider)));
             PushKey(SDLK_RIGHT);
         },
         [&]
         {
             EXPECT_EQ(pSlider->GetValue(), 100) << "99 + 2, clamped to the last";
             // The push that entered has to be let go first; the press and release after it are
             // the ones that leave the edit mode and report the click.
             ReleasePush();
         },
         [&] { PressPush(); }, [&] { ReleasePush(); },
         [&] { EXPECT_EQ(m_pSink->m_Clicks, std::vector<double>{100}); }});
}

} // namespace
