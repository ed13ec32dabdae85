// The message control on a running screen: its layout and look, its nested
// loop with the push key and the time-out, the screen's work going on under
// it, its definition copies, and its hand-grip buttons against the CU
// simulator in real time.

#include "app/custom_controls.h"

#include "YRB_SDL/sdl_text.h"
#include "YRB_SDL/sge_font.h"
#include "YRB_YTL/debug.h"
#include "YRB_YTL/time_globals.h"
#include "app/project_device_globals.h"

#include "support/cu_simulator_test.h"
#include "support/screen_fixture.h"
#include "support/system_font.h"
#include "support/test_clock.h"
#include "support/test_control.h"
#include "support/ytl_text.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

// The two IDs must differ from each other and from UINT_MAX, because FocusedID() tells by them who
// has the focus and uses UINT_MAX for nobody.
const unsigned MESSAGE_ID = 50;
const unsigned FOCUSED_ID = 1;
// The colours a notice is expected to draw with when its definition sets none, as the one in
// SetUp() does.
const unsigned BG = 0x606060;
const unsigned BORDER = 0xC0C0C0;
const unsigned TEXT = 0xFFFFFF;
// With this time-out a notice has to be ended by the push key, a button or a silent CU, so a test
// that passes it also proves that the other way out works.
const unsigned NONE = TMessageSDL_Control::INFINITE_TIME_OUT;

// Records the screen's timers and idle passes. While m_bHeld, the idle passes
// of the notice's loop go to m_WhileHeld instead of the script, so a step can
// show a notice for as long as it likes without ending the screen.
class TNoticeSink : public TScriptedSinkBase
{
public:
    using TScriptedSinkBase::TScriptedSinkBase;

    // The script moves on through the base class's idle pass. Holding that back keeps later steps
    // from starting inside the nested loop of a notice that a step is still showing.
    void OnIdle() override
    {
        if (!m_bHeld)
        {
            TScriptedSinkBase::OnIdle();
            return;
        }
        // Counted before the hook runs, so a hook that compares the count with 1 acts on the first
        // pass.
        ++m_nHeldIdles;
        if (m_WhileHeld)
            m_WhileHeld();
    }

    // Timers are recorded whether or not the script is held, which is how a test sees the screen's
    // timers firing under a notice.
    void OnTimer(unsigned uID) override { m_Timers.push_back(uID); }

    bool m_bHeld = false;
    // Show() does not reset this. A test that shows several notices and wants a first pass in each
    // has to set it to 0 itself, as ShowWith() does.
    unsigned m_nHeldIdles = 0;
    // The hook stays set after a notice has closed, and it often refers to locals of a step. It is
    // called only while m_bHeld is set, so the flag must be down before those locals go.
    std::function<void()> m_WhileHeld;
    std::vector<unsigned> m_Timers;
};

// A notice of the default look in DejaVu Sans at 12 points, and a focused
// control under it.
template <class TBase = testing::Test> class TNoticeTest : public TScreenTest<TNoticeSink, TBase>
{
protected:
    // The members of the base are reached through this-> because the base depends on TBase, and
    // the compiler does not look unqualified names up in it.
    void SetUp() override
    {
        TScreenTest<TNoticeSink, TBase>::SetUp();
        // A fatal assertion leaves only the function it stands in, so the base's SetUp() returns
        // here even when it failed. Going on could use a screen that was never made.
        if (testing::Test::HasFatalFailure())
            return;
        // The definition takes a pointer to this member, not a font of its own, so the font is
        // loaded before the control is made from it.
        m_Font.Load(SYSTEM_FONT_FILE, 12);
        TMessageSDL_Control::TDefinition Definition;
        Definition.m_ID = MESSAGE_ID;
        Definition.m_bVisible = false;
        Definition.m_pFont = &m_Font;
        m_pMessage = this->template Add<TMessageSDL_Control>(Definition);
        this->template Add<TTestControl>(
            TestControlDefinition(FOCUSED_ID, TRect<int>(0, 0, 20, 20)));
        // The focus starts on the plain control, so the tests can tell a focus given back (1) from
        // one left on the notice (50) or on nobody (UINT_MAX).
        this->m_pScreen->SetFocus(this->m_pScreen->GetControl(FOCUSED_ID), false);
    }

    // Shows the notice as a step of the screen, holding the script meanwhile.
    int Show(const char* pszText, bool bCloseOnPush, bool bButton1, bool bButton2,
             unsigned uTimeOut, bool bRestoreFocus)
    {
        this->m_pSink->m_bHeld = true;
        const int iResult = m_pMessage->ShowMessage(pszText, bCloseOnPush, bButton1, bButton2,
                                                    uTimeOut, bRestoreFocus);
        // Not reached when ShowMessage() throws. A test that expects an error has to clear the
        // flag itself before the script can go on.
        this->m_pSink->m_bHeld = false;
        return iResult;
    }

    unsigned FocusedID() const
    {
        // The iterator is invalid when no control has the focus and may be dereferenced only after
        // this check.
        const T_SDL_ControlIterator Focused = this->m_pScreen->m_FocusedControl;
        return Focused.IsValid() ? (*Focused)->GetID() : UINT_MAX;
    }

    // The text's size in the notice's font.
    TSize<int> TextSize(const char* pszText) const
    {
        const TSize<size_t> Size = GetSDL_TextSize(m_Font.m_pFont, pszText);
        // Made signed because the tests subtract these sizes from the display's, and the result is
        // negative for a text wider than the display.
        return TSize<int>(static_cast<int>(Size.width), static_cast<int>(Size.height));
    }

    // Looks for a timer that belongs to the notice. Timers added with a null control, as the
    // screen's own are, do not count.
    bool HasControlTimer() const
    {
        const T_SDL_Timers& Timers = this->m_pScreen->m_Timers;
        for (size_t szI = 0; szI < Timers.GetN(); ++szI)
            if (Timers[szI].m_pControl == m_pMessage)
                return true;
        return false;
    }

    T_SGE_Font m_Font;
    TMessageSDL_Control* m_pMessage = nullptr;
};

using MessageControl = TNoticeTest<>;

TEST_F(MessageControl, AHiddenNoticeIsCentredAndSizedToItsTextBorderAndMargin)
{
    const char* const THREE_LINES = "One\nA longer line\nThree";
    m_pMessage->SetText(THREE_LINES);
    const TSize<int> Size = TextSize(THREE_LINES);
    // The text is centred on the 320 x 240 display, and the rectangle then reaches 24 pixels
    // beyond it on each side. A text 100 wide starts at (320 - 100) >> 1 = 110, so the notice runs
    // from 86 to 234.
    const int iLeft = (320 - Size.width) >> 1;
    const int iTop = (240 - Size.height) >> 1;
    EXPECT_EQ(RectText(m_pMessage->GetRect()),
              RectText(TRect<int>(iLeft - 24, iTop - 24, iLeft + Size.width + 24,
                                  iTop + Size.height + 24)));
    EXPECT_EQ(Size.height, 3 * TextSize("One").height);
    EXPECT_EQ(Text(m_pMessage->GetText()), THREE_LINES);
    // The same text must come back through a pointer to the base type.
    EXPECT_EQ(Text(static_cast<T_SDL_Control*>(m_pMessage)->GetText()), THREE_LINES);
    // Wider than the display it starts left of it, rounded down.
    const std::string Wide(200, 'W');
    m_pMessage->SetText(Wide.c_str());
    const int iWidth = TextSize(Wide.c_str()).width;
    ASSERT_GT(iWidth, 320);
    // Rounding down differs from integer division for an odd negative difference. A width of 1001
    // gives -681 / 2 = -340.5, so the text starts at -341, where division would cut to -340, and
    // the notice at -365.
    EXPECT_EQ(m_pMessage->GetRect().left, static_cast<int>(std::floor((320.0 - iWidth) / 2)) - 24);
}

TEST_F(MessageControl, AShownNoticeKeepsItsRectangleAndDrawsItsLook)
{
    Run({[&]
         {
             m_pMessage->SetText("Short");
             m_pMessage->ShowOverlaid(false);
             const TRect<int> Shown = m_pMessage->GetRect();
             m_pMessage->SetText("A much longer text than before");
             // A new text does not move or resize a notice while it is on the screen. The layout
             // follows the text only while it is hidden, as the last lines of this step check.
             EXPECT_EQ(RectText(m_pMessage->GetRect()), RectText(Shown));
             EXPECT_TRUE(HasPixel(Shown.left, Shown.top, BORDER));
             // The right and bottom edges are exclusive and the border is 8 wide. It covers right
             // - 8 to right - 1, so the last background pixel is at right - 9.
             EXPECT_TRUE(HasPixel(Shown.right - 8, Shown.bottom - 8, BORDER));
             EXPECT_TRUE(HasPixel(Shown.left + 8, Shown.top + 8, BG));
             EXPECT_TRUE(HasPixel(Shown.right - 9, Shown.bottom - 9, BG));
             EXPECT_FALSE(HasPixel(Shown.right - 8, Shown.bottom - 8, BG));
             // The text fills the inside, clipped to it.
             const TRect<int> Inner(Shown.left + 8, Shown.top + 8, Shown.right - 8,
                                    Shown.bottom - 8);
             EXPECT_GT(CountPixels(Inner, TEXT), 0u);
             // Intersecting the text's bounds with the inside changes nothing only if they lie
             // within it already. The search covers the whole display, so text drawn over the
             // border or outside would show up.
             EXPECT_EQ(RectText(BoundsOf(TEXT, WholeDisplay(), 40) &= Inner),
                       RectText(BoundsOf(TEXT, WholeDisplay(), 40)));
             m_pMessage->HideOverlaid();
             m_pMessage->SetText("Short");
             // Hidden again, the notice is laid out afresh, and the first text gives the first
             // rectangle back.
             EXPECT_EQ(RectText(m_pMessage->GetRect()), RectText(Shown));
             m_pMessage->SetText("A much longer text than before");
             EXPECT_GT(m_pMessage->GetRect().GetWidth(), Shown.GetWidth());
         }});
}

TEST_F(MessageControl, APushEndsItWith1AndTheFocusComesBack)
{
    int iResult = 0;
    Run({[&]
         {
             // The key events are queued before the notice opens, and its own loop takes them.
             // There is no time-out, so the push alone can end it.
             PushKey(SDLK_RETURN);
             PushKey(SDLK_RETURN, SDL_KEYUP);
             iResult = Show("Push", true, false, false, NONE, true);
             EXPECT_FALSE(m_pMessage->IsVisible());
             EXPECT_EQ(FocusedID(), FOCUSED_ID);
         }});
    EXPECT_EQ(iResult, TMessageSDL_Control::RESULT_PUSH);
}

TEST_F(MessageControl, ThePushKeyIsIgnoredUnlessItCloses)
{
    TTestClock Clock;
    int iResult = 0;
    Run({[&]
         {
             PushKey(SDLK_RETURN);
             // The same queued key, but with bCloseOnPush false, so the notice has to last until
             // its 500 ms are over.
             iResult = Show("Wait", false, false, false, 500, true);
         }});
    EXPECT_EQ(iResult, TMessageSDL_Control::RESULT_TIME_OUT);
}

TEST_F(MessageControl, ItsTimeOutEndsItWith2AndLeavesNoFocusUnlessAsked)
{
    TTestClock Clock;
    int iResult = 0;
    uint64_t qwElapsed = 0;
    Run({[&]
         {
             const uint64_t qwStart = g_TimeGlobals.GetMSEC();
             m_pSink->m_WhileHeld = [&]
             {
                 // While it is shown, the notice itself holds the focus.
                 if (m_pSink->m_nHeldIdles == 1)
                 {
                     EXPECT_EQ(FocusedID(), MESSAGE_ID);
                 }
             };
             iResult = Show("Wait", true, false, false, 3000, false);
             qwElapsed = g_TimeGlobals.GetMSEC() - qwStart;
             // With bRestoreFocus false the focus does not go back to the control that had it, and
             // it does not stay on the hidden notice either.
             EXPECT_EQ(FocusedID(), UINT_MAX);
             EXPECT_FALSE(HasControlTimer());
         }});
    EXPECT_EQ(iResult, TMessageSDL_Control::RESULT_TIME_OUT);
    EXPECT_GE(qwElapsed, 3000u);
    // The upper limit leaves 100 ms for the loop to notice that the time is up.
    EXPECT_LT(qwElapsed, 3100u);
}

TEST_F(MessageControl, AFocusedControlTheScreenRemovedUnderItLeavesNoFocus)
{
    TTestClock Clock;
    Run({[&]
         {
             m_pSink->m_WhileHeld = [&]
             {
                 // Done on the first pass only, since the control is gone afterwards and could not
                 // be looked up again. The notice is asked to restore the focus, but what it would
                 // restore no longer exists when it closes.
                 if (m_pSink->m_nHeldIdles == 1)
                     m_pScreen->RemoveControl(m_pScreen->GetControl(FOCUSED_ID));
             };
             Show("Wait", true, false, false, 100, true);
             EXPECT_EQ(FocusedID(), UINT_MAX);
         }});
}

TEST_F(MessageControl, ItShowsThroughAScreenLockedTwoDeepAndLocksItAgain)
{
    TTestClock Clock;
    Run({[&]
         {
             m_pScreen->LockRedraw();
             m_pScreen->LockRedraw();
             unsigned nShown = 0;
             // The last idle pass comes after the notice has closed.
             m_pSink->m_WhileHeld = [&]
             {
                 if (!m_pMessage->IsVisible())
                     return;
                 ++nShown;
                 // Both locks are lifted while the notice is up, since a locked screen would not
                 // draw it. The exact depth of 2 has to be back afterwards, not just some lock.
                 EXPECT_EQ(m_pScreen->m_szRedrawLockCount, 0u);
                 const TRect<int>& Rect = m_pMessage->GetRect();
                 EXPECT_TRUE(HasPixel(Rect.left, Rect.top, BORDER));
             };
             Show("Locked", true, false, false, 100, true);
             // Guards against a hook that never saw the notice visible, in which case none of its
             // checks would have run.
             EXPECT_GT(nShown, 0u);
             EXPECT_EQ(m_pScreen->m_szRedrawLockCount, 2u);
             m_pScreen->UnlockRedraw();
             m_pScreen->UnlockRedraw();
         }});
}

TEST_F(MessageControl, TheScreensTimersAndIdleWorkGoOnUnderIt)
{
    TTestClock Clock;
    Run({[&]
         {
             // A null control makes this a timer of the screen, reported to the sink's OnTimer().
             // With a period of 10 it can fire about 20 times in the 200 ms of the notice, and the
             // test asks for at least 10.
             m_pScreen->m_Timers.Add(nullptr, 7, 10);
             Show("Busy", true, false, false, 200, true);
             m_pScreen->m_Timers.Remove(nullptr, 7);
         }});
    EXPECT_GE(m_pSink->m_Timers.size(), 10u);
    for (const unsigned uID : m_pSink->m_Timers)
        EXPECT_EQ(uID, 7u);
    // The notice's own time-out timer is not the screen's.
    EXPECT_GE(m_pSink->m_nHeldIdles, 5u);
}

TEST_F(MessageControl, AnErrorUnderItHidesItAndGivesTheScreenBackItsLock)
{
    TTestClock Clock;
    std::string Error;
    Run({[&]
         {
             m_pScreen->LockRedraw();
             m_pSink->m_WhileHeld = [] { ThrowErrorText("The screen broke."); };
             Error = ErrorOf([&] { Show("Doomed", true, false, false, 1000, true); });
             // The exception skipped the line in Show() that does this. Left set, the next idle
             // pass would call the hook again, which would throw outside ErrorOf().
             m_pSink->m_bHeld = false;
             EXPECT_FALSE(m_pMessage->IsVisible());
             // The lock taken before the notice is back although the loop was left by an
             // exception, and so are the focus and the removal of the time-out timer.
             EXPECT_EQ(m_pScreen->m_szRedrawLockCount, 1u);
             EXPECT_FALSE(HasControlTimer());
             EXPECT_EQ(FocusedID(), FOCUSED_ID);
             m_pScreen->UnlockRedraw();
         }});
    EXPECT_EQ(Error, "The screen broke.");
}

TEST_F(MessageControl, DefinitionCopiesAndControlsHoldTextsOfTheirOwn)
{
    TMessageSDL_Control::TDefinition Definition;
    Definition.m_pFont = &m_Font;
    Definition.m_Text = "First";
    const std::unique_ptr<T_SDL_Control::TDefinition> pCopy(Definition.CreateCopy());
    // The cast to a reference throws if CreateCopy() returned only the base part of the
    // definition.
    auto& Copy = dynamic_cast<TMessageSDL_Control::TDefinition&>(*pCopy);
    Copy.m_Text = "Second";
    EXPECT_EQ(Text(Definition.m_Text), "First");
    // Unlike the text, the font is shared: the copy points to the same one.
    EXPECT_EQ(Copy.m_pFont, &m_Font);
    const std::unique_ptr<T_SDL_Control> pFirst(Definition.CreateControl());
    const std::unique_ptr<T_SDL_Control> pSecond(Definition.CreateControl());
    pSecond->SetText("Changed");
    EXPECT_EQ(Text(pFirst->GetText()), "First");
    EXPECT_EQ(Text(pSecond->GetText()), "Changed");
    // The temporary control lives to the end of the whole statement, so its text is still there
    // while it is compared.
    EXPECT_EQ(Text(std::unique_ptr<T_SDL_Control>(Copy.CreateControl())->GetText()), "Second");
}

// ---------------------------------------------------------------------------
// Hand-grip buttons, from the CU simulator

class MessageControlOnCU : public TNoticeTest<TCuSimulatorTest>
{
protected:
    void SetUp() override
    {
        TNoticeTest<TCuSimulatorTest>::SetUp();
        if (HasFatalFailure())
            return;
        // An empty error text means that the link was opened. It comes after the base's SetUp(),
        // which has to have the simulator ready first.
        ASSERT_EQ("", ErrorTextOf([] { Link().Allocate("eth0"); }));
    }

    void TearDown() override
    {
        // The link is a global that outlives the test, so it is released here, before the base
        // takes down what it talks to.
        Link().Release();
        TNoticeTest<TCuSimulatorTest>::TearDown();
    }

    static T_CU_Link& Link() { return g_ProjectDeviceGlobals.m_CU_Link; }

    // The notice, with the control lines sent to the simulator at its first
    // idle pass.
    int ShowWith(const std::vector<std::string>& Lines, bool bButton1, bool bButton2,
                 unsigned uTimeOut)
    {
        // Reset for each notice, so that the hook finds its first pass again when a test shows
        // several in a row.
        m_pSink->m_nHeldIdles = 0;
        // The hook refers to the caller's Lines and outlives this call. That holds because Show()
        // clears m_bHeld before it returns, and nothing calls the hook after that.
        m_pSink->m_WhileHeld = [&]
        {
            if (m_pSink->m_nHeldIdles != 1)
                return;
            for (const std::string& Line : Lines)
                Sim().Request(Line);
        };
        // The push key does not close this notice, which leaves the buttons, the time-out and a
        // silent CU as the ways out.
        return Show("Press a button", false, bButton1, bButton2, uTimeOut, true);
    }

    // Taking the journal also empties it, so each call counts only the reads since the one before.
    size_t ButtonReads() { return CountCommands(Sim().TakeJournal(), 93); }
};

TEST_F(MessageControlOnCU, AWatchedButtonEndsItAndButton1WinsWhenBothWerePressed)
{
    TTestClock Clock;
    const struct
    {
        const char* pszWhat;
        bool bButton1;
        bool bButton2;
        std::vector<std::string> Lines;
        int iResult;
    } Cases[] = {
        {"button 1", true, false, {"button 1 click"}, TMessageSDL_Control::RESULT_BUTTON_1},
        {"button 2", false, true, {"button 2 click"}, TMessageSDL_Control::RESULT_BUTTON_2},
        {"both watched, button 2",
         true,
         true,
         {"button 2 click"},
         TMessageSDL_Control::RESULT_BUTTON_2},
        {"both pressed",
         true,
         true,
         {"button 2 click", "button 1 click"},
         TMessageSDL_Control::RESULT_BUTTON_1},
        {"button 1 unwatched",
         false,
         true,
         {"button 1 down", "button 1 up"},
         TMessageSDL_Control::RESULT_TIME_OUT},
    };
    Run({[&]
         {
             // The notices follow each other on one screen, so nothing may be left over from the
             // one before. The button 2 press that lost in "both pressed" must not end the last
             // case, which watches button 2 and expects the time-out.
             for (const auto& Case : Cases)
             {
                 SCOPED_TRACE(Case.pszWhat);
                 EXPECT_EQ(ShowWith(Case.Lines, Case.bButton1, Case.bButton2, 500), Case.iResult);
                 EXPECT_FALSE(m_pMessage->IsVisible());
             }
         }});
}

TEST_F(MessageControlOnCU, APressBeforeTheNoticeShowsDoesNotEndIt)
{
    TTestClock Clock;
    int iResult = 0;
    Run({[&]
         {
             // Clicked while no notice is up. Both buttons are watched afterwards, so a press
             // remembered from before would end the notice instead of the time-out.
             Sim().Request("button 1 click");
             iResult = ShowWith({}, true, true, 300);
         }});
    EXPECT_EQ(iResult, TMessageSDL_Control::RESULT_TIME_OUT);
}

TEST_F(MessageControlOnCU, ACUThatDoesNotAnswerEndsItWith6)
{
    Run({[&]
         {
             Sim().Request("mute on");
             // One button has to be watched here, because a notice without buttons does not ask
             // the CU anything.
             EXPECT_EQ(ShowWith({}, true, false, NONE), TMessageSDL_Control::RESULT_NO_CU);
             // At once: the loop never ran, only the idle pass after it.
             EXPECT_EQ(m_pSink->m_nHeldIdles, 1u);
             EXPECT_FALSE(m_pMessage->IsVisible());
             Sim().Request("mute off");
             // Or at the next poll after the CU fell silent.
             EXPECT_EQ(ShowWith({"mute on"}, false, true, NONE), TMessageSDL_Control::RESULT_NO_CU);
             EXPECT_GT(m_pSink->m_nHeldIdles, 1u);
             EXPECT_EQ(FocusedID(), FOCUSED_ID);
         }});
}

TEST_F(MessageControlOnCU, TheCUIsAskedAtMostEvery50ms)
{
    TTestClock Clock;
    Run({[&]
         {
             // Throws away the reads made before this point, so that the next count holds only
             // those of the notice.
             ButtonReads();
             EXPECT_EQ(ShowWith({}, true, false, 1000), TMessageSDL_Control::RESULT_TIME_OUT);
             // The first asks whether the CU answers at all.
             const size_t szReads = ButtonReads();
             EXPECT_GE(szReads, 10u);
             // With a period of 50 ms this allows 1000 / 50 + 2 = 22 reads. The lower limit above
             // makes sure that the buttons are really polled all along.
             EXPECT_LE(szReads, 1000u / TMessageSDL_Control::BUTTON_POLL_PERIOD + 2);
             EXPECT_EQ(ShowWith({}, false, false, 200), TMessageSDL_Control::RESULT_TIME_OUT);
             // With neither button watched, the CU is not asked at all, not even whether it
             // answers.
             EXPECT_EQ(ButtonReads(), 0u);
         }});
}

} // namespace
