/*
 * Runs a screen in its real event loop on a 320 x 240 display and checks activation, focus, hidden
 * key sequences and drawing. A test queues steps in the sink, and Run activates the screen, which
 * works through them and returns its result. What happened is then read from the calls recorded by
 * the controls and the sink, or from the pixels. Records pile up over several runs, so tests clear
 * them where they need a fresh count.
 */
#include "YRB_SDL/sdl_consts.h"
#include "YRB_SDL/sdl_device_globals.h"
#include "YRB_SDL/sdl_draw.h"
#include "YRB_SDL/sdl_globals.h"
#include "YRB_SDL/sdl_interface.h"
#include "YRB_SDL/sdl_tls_item.h"
#include "YRB_YTL/debug.h"
#include "YRB_YTL/globals.h"

#include "support/screen_fixture.h"
#include "support/test_control.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

// Each case runs in a process of its own under CTest: SDL is started on the
// dummy driver at 32 bits per pixel and never shut down.

namespace
{

// The colours must differ from each other and from those of the controls, because the tests tell
// what was painted by counting pixels of one colour.
const unsigned BG = 0x000000;
const unsigned BAND = 0xFFFFFF;
const unsigned MARKER = 0x00FF00;

// The scripted screen class, recording what these tests check.
class TScriptedSink : public TScriptedSinkBase
{
public:
    using TScriptedSinkBase::TScriptedSinkBase;

    void OnActivate() override
    {
        // The callbacks are optional, and calling an empty std::function would throw.
        if (m_OnActivate)
            m_OnActivate();
    }
    void OnTimer(unsigned uID) override
    {
        if (m_OnTimer)
            m_OnTimer(uID);
    }
    void OnFocusChange(T_SDL_Control* pOld, T_SDL_Control* pNew) override
    {
        // Either pointer may be null, for no control having the focus before or after.
        m_FocusChanges.emplace_back(pOld, pNew);
    }
    void OnPassword(unsigned uID) override
    {
        m_Passwords.push_back(uID);
        // The offset of 128 marks a result that came from a sequence: ID 4 ends the screen with
        // 132.
        if (m_bPasswordCloses)
            m_Interface.Deactivate(static_cast<int>(uID) + 128);
    }

    std::function<void()> m_OnActivate;
    std::function<void(unsigned)> m_OnTimer;
    bool m_bPasswordCloses = false;
    std::vector<std::pair<T_SDL_Control*, T_SDL_Control*>> m_FocusChanges;
    std::vector<unsigned> m_Passwords;
};

class InterfaceTest : public TScreenTest<TScriptedSink>
{
protected:
    void SetUp() override
    {
        // Set before the base fixture starts, so a screen made there already begins with these
        // colours.
        g_SDL_Consts.m_uDefaultInterfaceBG_Color = BG;
        g_SDL_Consts.m_uDefaultInterfaceExtFocusColor = BAND;
        TScreenTest::SetUp();
    }

    // Hides the base's template of the same name, which is why the call below is qualified. The
    // band is off by default, so a focused control adds no pixels of its own unless a test asks
    // for it.
    TTestControl* Add(unsigned uID, const TRect<int>& Rect, unsigned uColor = 0x0000FF,
                      bool bBand = false)
    {
        return TScreenTest::Add<TTestControl>(TestControlDefinition(uID, Rect, uColor, bBand));
    }

    // Looks the control up afresh on each call and throws when the ID is not there.
    T_SDL_ControlIterator Place(unsigned uID) { return m_pScreen->GetControl(uID); }

    // An invalid iterator stands for no focus and must not be dereferenced, so it is turned into
    // null.
    T_SDL_Control* Focused() const
    {
        return m_pScreen->m_FocusedControl.IsValid() ? m_pScreen->m_FocusedControl->Get() : nullptr;
    }

    // Runs the script as one step on a display painted with the marker, so
    // that it shows exactly what the script repaints.
    void RunMarked(std::function<void()> Script)
    {
        MarkedStep(MARKER, std::move(Script));
        Run();
    }
};

// ---------------------------------------------------------------------------
// Activation

TEST_F(InterfaceTest, DeactivateInOnActivateSkipsTheLoopButRestoresTheParent)
{
    TTestControl* pParentControl = Add(1, TRect<int>(0, 0, 10, 10));
    T_SDL_Interface Child;
    auto* pChildControl = new TTestControl(TTestControl::TDefinition());
    Child.AddControl(pChildControl);
    TScriptedSink ChildSink(Child);
    bool bIdled = false;
    // The child ends itself before its loop begins; the step queued next would set bIdled if the
    // loop ran all the same.
    ChildSink.m_OnActivate = [&] { Child.Deactivate(5); };
    ChildSink.m_Steps.push_back([&] { bIdled = true; });

    int iChildResult = 0;
    m_pSink->m_Steps.push_back(
        [&]
        {
            // Drops the draw from the parent's own activation, so the single one expected later
            // must come from the child's return.
            pParentControl->m_Draws.clear();
            iChildResult = Child.Activate(ChildSink, m_pScreen.get());
        });
    // The parent's script has its own end value, which shows that the child's 5 does not leak into
    // the parent's result.
    m_pSink->m_iEnd = 7;
    EXPECT_EQ(Run(), 7);
    EXPECT_EQ(iChildResult, 5);
    EXPECT_FALSE(bIdled);
    EXPECT_TRUE(pChildControl->m_Draws.empty());
    EXPECT_EQ(pParentControl->m_Draws, std::vector<bool>{false});
    EXPECT_FALSE(Child.m_bActive);
    EXPECT_FALSE(Child.m_bActivating);
}

TEST_F(InterfaceTest, ResultIsOneUnlessDeactivateGivesAnother)
{
    // Ended through the thread's exit flag: the result stays 1 and the screen
    // stops drawing.
    TTestControl* pControl = Add(1, TRect<int>(0, 0, 10, 10));
    m_pSink->m_Steps.push_back([] { *T_SDL_TLS_Item::Get().m_pExitFlag = true; });
    EXPECT_EQ(Run(), 1);
    EXPECT_FALSE(m_pScreen->m_bActive);
    // Removes the draw from the activation, so the Redraw that follows has to leave the list
    // empty.
    pControl->m_Draws.clear();
    pControl->Redraw(false);
    EXPECT_TRUE(pControl->m_Draws.empty());
    // Activated again, with its controls kept.
    m_pSink->m_iEnd = -3;
    EXPECT_EQ(Run(), -3);
    EXPECT_EQ(pControl->m_Draws, std::vector<bool>{false});
}

// Covers the path from a timer to the sink and from there, through pushed keys, to the focused
// control. The timer has no control, so its ticks go to OnTimer.
TEST_F(InterfaceTest, TimerPushedKeysDriveTheLoop)
{
    TTestControl* pControl = Add(1, TRect<int>(0, 0, 10, 10));
    m_pScreen->SetFocus(Place(1), false);
    m_pScreen->m_Timers.Add(nullptr, 3, 1);
    std::vector<unsigned> Fired;
    m_pSink->m_OnTimer = [&](unsigned uID)
    {
        Fired.push_back(uID);
        // The timer can fire more than once within the waiting steps; only the first tick pushes
        // keys, which keeps the expected knob list at one press and one release.
        if (Fired.size() == 1)
        {
            PushKey(SDLK_RETURN);
            PushKey(SDLK_RETURN, SDL_KEYUP);
        }
    };
    // Idle steps long enough for the timer and both events.
    for (int i = 0; i < 4; ++i)
        m_pSink->m_Steps.push_back([] { SDL_Delay(2); });
    Run();
    ASSERT_FALSE(Fired.empty());
    EXPECT_EQ(Fired[0], 3u);
    EXPECT_EQ(pControl->m_Knobs, (std::vector<unsigned>{SDL_KNOB_PUSH_DOWN, SDL_KNOB_PUSH_UP}));
}

// ---------------------------------------------------------------------------
// Focus

TEST_F(InterfaceTest, TurningSkipsHiddenAndDisabledControlsAndWraps)
{
    TTestControl* p1 = Add(1, TRect<int>(0, 0, 10, 10));
    TTestControl* p2 = Add(2, TRect<int>(10, 0, 20, 10));
    TTestControl* p3 = Add(3, TRect<int>(20, 0, 30, 10));
    TTestControl* p4 = Add(4, TRect<int>(30, 0, 40, 10));
    TTestControl* p5 = Add(5, TRect<int>(40, 0, 50, 10));
    // With 2 disabled and 3 hidden, only 1, 4 and 5 can take the focus. Starting from 4, the turns
    // go to 5, past the end to 1, back to 5, to 4, over 3 and 2 to 1, and over both again to 4.
    p2->Enable(false);
    p3->Show(false);
    m_pScreen->SetFocus(Place(4), false);

    struct TCase
    {
        SDLKey Key;
        T_SDL_Control* pExpected;
    };
    // Turning left moves forward through the list, turning right backward.
    const TCase Cases[] = {{SDLK_LEFT, p5},  {SDLK_LEFT, p1},  {SDLK_RIGHT, p5},
                           {SDLK_RIGHT, p4}, {SDLK_RIGHT, p1}, {SDLK_LEFT, p4}};
    for (const TCase& Case : Cases)
        m_pSink->m_Steps.push_back(Down(Case.Key));
    Run();
    // Must stop the test on a mismatch, as the loop below uses the size of Cases as an index limit
    // for the recorded changes.
    ASSERT_EQ(m_pSink->m_FocusChanges.size(), std::size(Cases));
    // Each change has to start where the last one ended, so the recorded pairs form an unbroken
    // chain from p4.
    T_SDL_Control* pPrevious = p4;
    for (size_t szI = 0; szI < std::size(Cases); ++szI)
    {
        EXPECT_EQ(m_pSink->m_FocusChanges[szI].first, pPrevious) << szI;
        EXPECT_EQ(m_pSink->m_FocusChanges[szI].second, Cases[szI].pExpected) << szI;
        pPrevious = Cases[szI].pExpected;
    }
    // The turns never reached the controls.
    for (TTestControl* pControl : {p1, p2, p3, p4, p5})
        EXPECT_TRUE(pControl->m_Knobs.empty());
}

TEST_F(InterfaceTest, FocusWithoutFocusableControls)
{
    // None at all: turns change nothing and notify nobody.
    m_pSink->m_Steps = {Down(SDLK_LEFT), Down(SDLK_RIGHT), Down(SDLK_RETURN)};
    Run();
    EXPECT_TRUE(m_pSink->m_FocusChanges.empty());

    // A single one keeps the focus; setting it again notifies nobody.
    TTestControl* pOnly = Add(1, TRect<int>(0, 0, 10, 10));
    m_pScreen->SetFocus(Place(1), true);
    EXPECT_EQ(m_pSink->m_FocusChanges.size(), 1u);
    m_pScreen->SetFocus(Place(1), true);
    // With one focusable control the search for the next comes round to where it started. The
    // items are compared, as both iterators must point to the same list entry.
    EXPECT_EQ(m_pScreen->GetNextFocus(Place(1)).m_pItem, Place(1).m_pItem);
    EXPECT_EQ(m_pSink->m_FocusChanges.size(), 1u);

    // Disabled while the screen is idle it keeps the focus; a turn then drops it.
    pOnly->Enable(false);
    EXPECT_EQ(Focused(), pOnly);
    // Forgets the change from SetFocus, so the one expected next can only come from the turn.
    m_pSink->m_FocusChanges.clear();
    // The return key follows the turn that drops the focus, so it must not reach the disabled
    // control.
    m_pSink->m_Steps = {Down(SDLK_LEFT), Down(SDLK_RETURN)};
    Run();
    ASSERT_EQ(m_pSink->m_FocusChanges.size(), 1u);
    EXPECT_EQ(m_pSink->m_FocusChanges[0].first, pOnly);
    EXPECT_EQ(m_pSink->m_FocusChanges[0].second, nullptr);
    EXPECT_EQ(Focused(), nullptr);
    EXPECT_TRUE(pOnly->m_Knobs.empty());
}

// Of two controls with one ID the first added is found. For an unknown ID, FindControl returns an
// invalid iterator where GetControl throws.
TEST_F(InterfaceTest, LookupByID)
{
    TTestControl* pFirst = Add(6, TRect<int>());
    Add(6, TRect<int>());
    EXPECT_EQ((*m_pScreen)[6], pFirst);
    EXPECT_FALSE(m_pScreen->FindControl(7).IsValid());
    // The text is global, so it is emptied before the call to be sure the message compared belongs
    // to this failure, and again afterwards to leave nothing behind.
    GetErrorText() = "";
    EXPECT_THROW(m_pScreen->GetControl(7), T_YRB_Exception);
    EXPECT_STREQ(static_cast<const char*>(GetErrorText()),
                 "Verification failed: \"\"SDL control not found.\" && Handle.IsValid()\".");
    GetErrorText() = "";
}

// ---------------------------------------------------------------------------
// Hidden key sequences

T_SDL_InterfacePassword Sequence(unsigned uID, std::vector<unsigned> Codes)
{
    T_SDL_InterfacePassword Password;
    Password.m_ID = uID;
    // Add(1) makes the array one longer and gives access to the new element, so the codes keep
    // their order.
    for (unsigned uCode : Codes)
        Password.m_Codes.Add(1) = uCode;
    return Password;
}

// The key ring is as long as the longest sequence, here 4, and is compared after each code. The
// third 1 pushes the 5 out, so the first 3 finds 1 1 2 3 in the ring and fires; four codes later
// it fires again.
TEST_F(InterfaceTest, SequenceFiresOnceAtItsLastCodeAndConsumesIt)
{
    TTestControl* pControl = Add(1, TRect<int>(0, 0, 10, 10));
    Add(2, TRect<int>(10, 0, 20, 10));
    m_pScreen->SetFocus(Place(1), false);
    m_pScreen->AddPassword(Sequence(9, {1, 1, 2, 3}));
    EXPECT_EQ(m_pScreen->m_KeyRing.GetN(), 4u);

    m_pSink->m_Steps.push_back(
        [this]
        {
            for (unsigned uCode : {5u, 1u, 1u, 1u, 2u, 3u, 1u, 1u, 2u, 3u, 6u})
                m_pScreen->HandleEvent(YSDL_KNOB_EVENT, uCode);
        });
    Run();
    EXPECT_EQ(m_pSink->m_Passwords, (std::vector<unsigned>{9, 9}));
    // The completing 3s never moved the focus; the other codes reached the control.
    EXPECT_EQ(Focused(), pControl);
    EXPECT_EQ(pControl->m_Knobs, (std::vector<unsigned>{5, 1, 1, 1, 2, 1, 1, 2, 6}));
    // Firing sets the position back to 0, so only the final 6 counts. Without that, eleven codes
    // in a ring of four would leave it at 3.
    EXPECT_EQ(m_pScreen->m_szKeyRingPos, 1u);
    // Other kinds of events are ignored.
    m_pScreen->HandleEvent(static_cast<T_YSDL_Event>(2), 7);
    EXPECT_EQ(m_pScreen->m_szKeyRingPos, 1u);
}

// Right gives code 4 and left code 3, so the keys spell 4 3 4. Nothing matches until the third
// key, which completes both sequences at once; the one added first is reported, and only that one.
TEST_F(InterfaceTest, FirstAddedSequenceWinsAndMayEndTheScreen)
{
    m_pScreen->AddPassword(Sequence(4, {3, 4}));
    m_pScreen->AddPassword(Sequence(2, {4, 3, 4}));
    EXPECT_EQ(m_pScreen->m_KeyRing.GetN(), 3u);
    m_pSink->m_bPasswordCloses = true;
    m_pSink->m_Steps = {Down(SDLK_RIGHT), Down(SDLK_LEFT), Down(SDLK_RIGHT), [] {}};
    EXPECT_EQ(Run(), 4 + 128);
    EXPECT_EQ(m_pSink->m_Passwords, std::vector<unsigned>{4});
    // A sequence that fired leaves zeros in the ring, so its codes cannot become the start of
    // another match.
    for (size_t szI = 0; szI < m_pScreen->m_KeyRing.GetN(); ++szI)
        EXPECT_EQ(m_pScreen->m_KeyRing[szI], 0u);
}

// ---------------------------------------------------------------------------
// Drawing and placement

TEST_F(InterfaceTest, ExtendedFocusBandStrips)
{
    const TRect<int> Rect(100, 50, 200, 80);
    Add(1, Rect, 0x0000FF, true);
    m_pScreen->SetFocus(Place(1), false);
    Run();
    // The band is 8 wide on each side. Top and bottom run the full 116 across, and left and right
    // fill the 30 between, so no pixel is in two strips: 928 + 240 + 240 + 928 = 2336, which may
    // be compared with the count for the whole display.
    const TRect<int> Strips[] = {TRect<int>(92, 42, 208, 50), TRect<int>(92, 50, 100, 80),
                                 TRect<int>(200, 50, 208, 80), TRect<int>(92, 80, 208, 88)};
    size_t szBand = 0;
    for (const TRect<int>& Strip : Strips)
    {
        EXPECT_TRUE(IsFilled(Strip, BAND));
        szBand += Area(Strip);
    }
    EXPECT_EQ(CountPixels(WholeDisplay(), BAND), szBand);
    EXPECT_TRUE(IsFilled(Rect, 0x0000FF));

    // Dropping the focus repaints exactly the band.
    RunMarked([this] { m_pScreen->SetFocus(T_SDL_ControlIterator(), false); });
    EXPECT_EQ(CountPixels(WholeDisplay(), BG), szBand);

    // A band of 0 x 0 draws nothing.
    m_pScreen->m_ExtFocusSize = TSize<unsigned>(0, 0);
    RunMarked([this] { m_pScreen->SetFocus(Place(1), false); });
    EXPECT_EQ(CountPixels(WholeDisplay(), BAND), 0u);
}

// Shifting the control right by 5 uncovers a strip of 5 x 30, or 150 pixels, which get the
// background. The control's 3000 pixels are painted at the new place and the remaining 73650 still
// show the marker, so nothing else was touched.
TEST_F(InterfaceTest, MovingRepaintsOnlyTheUncoveredStrip)
{
    TTestControl* pControl = Add(1, TRect<int>(100, 50, 200, 80), 0x0000FF);
    RunMarked([this] { m_pScreen->SetControlCoords(Place(1), TPoint<int>(105, 50)); });
    EXPECT_TRUE(IsFilled(TRect<int>(100, 50, 105, 80), BG));
    EXPECT_EQ(CountPixels(WholeDisplay(), BG), 5u * 30u);
    EXPECT_TRUE(IsFilled(TRect<int>(105, 50, 205, 80), 0x0000FF));
    EXPECT_EQ(CountPixels(WholeDisplay(), MARKER), 320u * 240u - 5u * 30u - 100u * 30u);
    EXPECT_EQ(pControl->GetRect(), TRect<int>(105, 50, 205, 80));
}

// Hiding takes the focus away without telling the sink, unlike a turn that finds no focusable
// control.
TEST_F(InterfaceTest, HidingTheFocusedControlDropsTheFocusSilently)
{
    TTestControl* p1 = Add(1, TRect<int>(100, 100, 110, 110));
    Add(2, TRect<int>(10, 0, 20, 10), 0x0000FF, true);
    m_pScreen->SetFocus(Place(2), false);
    m_pSink->m_Steps = {[this] { m_pScreen->ShowControl(Place(2), false); }};
    Run();
    EXPECT_EQ(Focused(), nullptr);
    EXPECT_TRUE(m_pSink->m_FocusChanges.empty());
    // The band and the control went with it.
    EXPECT_EQ(CountPixels(WholeDisplay(), BAND), 0u);
    // Both controls have this colour, so the 100 pixels left are the 10 x 10 of control 1.
    EXPECT_EQ(CountPixels(WholeDisplay(), 0x0000FF), 100u);
    // From no focus at all, a turn lands on the one control still visible.
    m_pSink->m_Steps = {Down(SDLK_LEFT)};
    Run();
    EXPECT_EQ(Focused(), p1);
}

// Clear takes timers and sequences along only when there are controls to remove; on a screen
// without controls both stay, so do not count on it to reset them there.
TEST_F(InterfaceTest, ClearingAScreenWithoutControlsKeepsTimersAndSequences)
{
    m_pScreen->m_Timers.Add(nullptr, 1, 1000);
    m_pScreen->AddPassword(Sequence(1, {1, 2}));
    m_pScreen->Clear();
    EXPECT_EQ(m_pScreen->m_Timers.GetN(), 1u);
    EXPECT_EQ(m_pScreen->m_Passwords.GetN(), 1u);

    Add(1, TRect<int>(0, 0, 10, 10));
    m_pScreen->SetFocus(Place(1), false);
    m_pScreen->Clear();
    EXPECT_TRUE(m_pScreen->m_Controls.IsEmpty());
    EXPECT_EQ(m_pScreen->m_Timers.GetN(), 0u);
    EXPECT_EQ(m_pScreen->m_Passwords.GetN(), 0u);
    EXPECT_EQ(m_pScreen->m_KeyRing.GetN(), 0u);
    EXPECT_EQ(Focused(), nullptr);
}

// While the lock exists, changes are only noted. Its destructor at the end of the inner block does
// the drawing, so the block's braces matter to the test.
TEST_F(InterfaceTest, ChangesInsideAScreenLockAreDrawnOnceAtTheEnd)
{
    TTestControl* p1 = Add(1, TRect<int>(0, 0, 10, 10), 0x0000FF, true);
    TTestControl* p2 = Add(2, TRect<int>(20, 0, 30, 10), 0xFF0000);
    m_pScreen->SetFocus(Place(1), false);
    RunMarked(
        [&]
        {
            p1->m_Draws.clear();
            p2->m_Draws.clear();
            {
                T_SDL_RedrawLocker<T_SDL_Interface> Lock(*m_pScreen);
                m_pScreen->SetControlCoords(Place(2), TPoint<int>(40, 0));
                m_pScreen->SetFocus(T_SDL_ControlIterator(), false);
                m_pScreen->SetBG_Color(0x808080);
                // Still inside the lock, after a move, a dropped focus and a new background: the
                // marker must cover all 76800 pixels.
                EXPECT_EQ(CountPixels(WholeDisplay(), MARKER), 320u * 240u);
            }
            EXPECT_EQ(p1->m_Draws, std::vector<bool>{false});
            EXPECT_EQ(p2->m_Draws, std::vector<bool>{false});
        });
    // The full redraw gives the new background to everything but the two controls of 10 x 10,
    // including the place where the band was.
    EXPECT_EQ(CountPixels(WholeDisplay(), 0x808080), 320u * 240u - 200u);
    EXPECT_TRUE(IsFilled(TRect<int>(40, 0, 50, 10), 0xFF0000));
}

TEST_F(InterfaceTest, HidingAnOverlaidControlRedrawsWhatLiesBeneath)
{
    TTestControl* pUnder = Add(1, TRect<int>(0, 0, 100, 100), 0x0000FF);
    TTestControl* pOver = Add(2, TRect<int>(20, 20, 40, 40), 0xFF0000, true);
    // Hidden before the screen runs, so it first appears through ShowOverlaid, which is also asked
    // to give it the focus.
    pOver->Show(false);
    RunMarked(
        [&]
        {
            pOver->ShowOverlaid(true);
            EXPECT_TRUE(pOver->IsFocused());
            EXPECT_TRUE(IsFilled(TRect<int>(20, 20, 40, 40), 0xFF0000));
            pOver->HideOverlaid();
        });
    EXPECT_FALSE(pOver->IsVisible());
    EXPECT_EQ(Focused(), nullptr);
    // The control beneath draws again, clipped to the band's area only.
    EXPECT_TRUE(IsFilled(TRect<int>(12, 12, 48, 48), 0x0000FF));
    // The area restored is the control's 20 x 20 widened by the band of 8 on each side, so 36 x
    // 36. The rest of pUnder keeps the marker although pUnder drew itself again.
    EXPECT_EQ(CountPixels(WholeDisplay(), MARKER), 320u * 240u - 36u * 36u);
    // One draw from the activation and one from the hiding.
    EXPECT_EQ(pUnder->m_Draws.size(), 2u);
    EXPECT_TRUE(m_pSink->m_FocusChanges.empty());
}

// Control 1 has a timer and the focus, and a second timer belongs to no control. Removal takes the
// first timer and the focus along and must leave the other timer alone.
TEST_F(InterfaceTest, RemovingAControlErasesItAndItsTimers)
{
    TTestControl* pControl = Add(1, TRect<int>(0, 0, 10, 10));
    Add(2, TRect<int>(20, 0, 30, 10));
    pControl->AddTimer(1, 1000);
    m_pScreen->m_Timers.Add(nullptr, 2, 1000);
    m_pScreen->SetFocus(Place(1), false);
    // pControl is not used after this step, as its control has left the screen.
    RunMarked([this] { m_pScreen->RemoveControl(Place(1)); });
    // The control has no band, so just its 10 x 10 pixels turn to background.
    EXPECT_EQ(CountPixels(WholeDisplay(), BG), 100u);
    EXPECT_EQ(Focused(), nullptr);
    ASSERT_EQ(m_pScreen->m_Timers.GetN(), 1u);
    EXPECT_EQ(m_pScreen->m_Timers[0].m_pControl, nullptr);
    EXPECT_EQ(m_pScreen->m_Controls.GetN(), 1u);
}

} // namespace
