/*
 * Tests controls against a screen that runs on SDL's dummy driver: when they draw, how they hold
 * focus, text and timers, and how their loaders and definitions work. Two controls that don't
 * overlap are put on the screen for each test, and each records the flag of every draw. Scripts
 * are queued with Step and executed by Run, because a control draws only while its screen is
 * running. Checks placed before or after Run therefore look at a screen at rest. The screen holds
 * the timers of its controls and the pending mark that locks use.
 */
#include "YRB_SDL/sdl_consts.h"
#include "YRB_SDL/sdl_control.h"
#include "YRB_SDL/sdl_device_globals.h"
#include "YRB_SDL/sdl_globals.h"
#include "YRB_SDL/sdl_interface.h"
#include "YRB_YTL/debug.h"
#include "YRB_YTL/globals.h"

#include "support/screen_fixture.h"
#include "support/test_control.h"
#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Each case runs in a process of its own under CTest: SDL is started on the
// dummy driver and never shut down.

namespace
{

// A control that is a text container as well. The control class finds the container side of the
// object at run time, and plain test controls lack it.
class TTextControl : public TTestControl, public TTextContainer
{
public:
    using TTestControl::TTestControl;

    YString GetText() const override { return m_Text; }
    void SetText(const YString& Text) override { m_Text = Text; }

    YString m_Text;
};

// Counts the changes of focus it is told of.
class TFocusCountingSink : public TScriptedSinkBase
{
public:
    using TScriptedSinkBase::TScriptedSinkBase;

    void OnFocusChange(T_SDL_Control*, T_SDL_Control*) override { ++m_iFocusChanges; }

    int m_iFocusChanges = 0;
};

class ControlTest : public TScreenTest<TFocusCountingSink>
{
protected:
    void SetUp() override
    {
        TScreenTest::SetUp();
        // Needs the screen, so the base set-up has to come first.
        m_pA = Add<TTestControl>(TestControlDefinition(1, TRect<int>(10, 10, 50, 30)));
        m_pB = Add<TTestControl>(TestControlDefinition(2, TRect<int>(60, 10, 100, 30)));
    }

    using TScreenTest::Run;

    // Runs the script on the running screen, the draws of the first redraw
    // forgotten; one pass over the timers follows it.
    void Run(const std::function<void()>& Script)
    {
        Step(
            [&]
            {
                // Cleared inside the step and not before it: the first redraw comes with the start
                // of the run and would otherwise show up in the script's results.
                for (TTestControl* pControl : {m_pA, m_pB})
                    pControl->m_Draws.clear();
                Script();
            });
        Run();
    }

    TTestControl* m_pA = nullptr;
    TTestControl* m_pB = nullptr;
};

using Draws = std::vector<bool>;

TEST_F(ControlTest, DrawsOnlyOnARunningScreen)
{
    m_pA->Redraw(false);
    EXPECT_TRUE(m_pA->m_Draws.empty());
    // Belongs to no interface, so there is nothing it could draw on.
    TTestControl Loose(TestControlDefinition(3, TRect<int>()));
    EXPECT_FALSE(Loose.CanDraw());

    Run();
    // The screen's first redraw, then nothing once the run is over.
    EXPECT_EQ(m_pA->m_Draws, Draws{false});
    // The screen is at rest again, so this request leaves no new entry.
    m_pA->Redraw(true);
    EXPECT_EQ(m_pA->m_Draws, Draws{false});

    Run(
        [this]
        {
            EXPECT_TRUE(m_pA->CanDraw());
            m_pA->Redraw(true);
            EXPECT_EQ(m_pA->m_Draws, Draws{true});
        });
}

TEST_F(ControlTest, ScreenLockDefersToOneFullRedraw)
{
    const Uint32 uMarker = 0x123456;
    Run(
        [&]
        {
            SDL_Surface* pSurface = g_SDL_DeviceGlobals.m_pScreen;
            {
                T_SDL_RedrawLocker<T_SDL_Interface> Outer(*m_pScreen);
                {
                    T_SDL_RedrawLocker<T_SDL_Interface> Inner(*m_pScreen);
                    m_pA->Redraw(false);
                    m_pA->Redraw(true);
                    // The second control is blocked as well although nobody asked it to draw,
                    // since the lock covers the whole screen.
                    EXPECT_FALSE(m_pB->CanDraw());
                }
                // The inner lock has ended by now, but the outer one still holds. The two requests
                // are only noted as one pending mark.
                EXPECT_TRUE(m_pScreen->m_bRedrawPending);
                EXPECT_TRUE(m_pA->m_Draws.empty());
                // Marks the background, which only a full redraw paints over.
                SDL_Rect Pixel = {300, 200, 1, 1};
                SDL_FillRect(pSurface, &Pixel, uMarker);
            }
            // Both requests, one of them with true, have turned into a single draw with false, and
            // the other control is drawn along with it.
            EXPECT_EQ(m_pA->m_Draws, Draws{false});
            EXPECT_EQ(m_pB->m_Draws, Draws{false});
            EXPECT_FALSE(m_pScreen->m_bRedrawPending);
            // The pitch counts bytes, so dividing by 4 gives the pixels in a row. This is right
            // only for a surface with 4 bytes to a pixel. The marker lies outside both controls,
            // so only painting the background can have removed it.
            EXPECT_EQ(static_cast<Uint32*>(pSurface->pixels)[200 * pSurface->pitch / 4 + 300], 0u);
        });
}

TEST_F(ControlTest, ControlLockRedrawsOnlyThatControl)
{
    Run(
        [this]
        {
            {
                T_SDL_RedrawLocker<T_SDL_Control> Lock(*m_pA);
                m_pA->Redraw(true);
                m_pA->Redraw(false);
                // The lock is on the first control alone, so this one draws at once and with the
                // flag it was given.
                m_pB->Redraw(true);
                EXPECT_TRUE(m_pA->m_Draws.empty());
            }
            // The requests with true and false under the lock end as one draw with false.
            EXPECT_EQ(m_pA->m_Draws, Draws{false});
            EXPECT_EQ(m_pB->m_Draws, Draws{true});
            EXPECT_FALSE(m_pScreen->m_bRedrawPending);
            // Nothing was pending at this end.
            {
                T_SDL_RedrawLocker<T_SDL_Control> Lock(*m_pA);
            }
            EXPECT_EQ(m_pA->m_Draws, Draws{false});
        });
}

TEST_F(ControlTest, HiddenControlNeitherDrawsNorMarks)
{
    Run(
        [this]
        {
            m_pA->Show(false);
            {
                T_SDL_RedrawLocker<T_SDL_Control> Lock(*m_pA);
                // Asked for under its own lock while hidden: the end of the lock must not draw it
                // either.
                m_pA->Redraw(false);
            }
            {
                // Hiding painted the background; afterwards a hidden control marks nothing.
                T_SDL_RedrawLocker<T_SDL_Interface> Lock(*m_pScreen);
                m_pA->Redraw(false);
                EXPECT_FALSE(m_pScreen->m_bRedrawPending);
            }
            EXPECT_TRUE(m_pA->m_Draws.empty());
            // Hiding a control repaints its background without redrawing its neighbour.
            EXPECT_TRUE(m_pB->m_Draws.empty());
            // Showing it again draws it at once, with no separate request.
            m_pA->Show(true);
            EXPECT_EQ(m_pA->m_Draws, Draws{false});
        });
}

TEST_F(ControlTest, FlagsAndRectangleBeforeAttaching)
{
    TTestControl Loose(TestControlDefinition(7, TRect<int>(1, 2, 3, 4)));
    Loose.SetRect(TRect<int>(5, 6, 7, 8));
    Loose.Show(false);
    Loose.Enable(false);
    EXPECT_EQ(Loose.GetRect(), TRect<int>(5, 6, 7, 8));
    EXPECT_FALSE(Loose.IsVisible());
    EXPECT_FALSE(Loose.IsEnabled());
    // The rectangle grows by the given size on every side: 5 - 2 = 3, 6 - 3 = 3, 7 + 2 = 9 and 8 +
    // 3 = 11.
    EXPECT_EQ(Loose.GetFocusRect(TSize<unsigned>(2, 3)), TRect<int>(3, 3, 9, 11));
    // Timers live in the interface's set, so a control without an interface can't have one, while
    // its flags and rectangle can be set at any time.
    EXPECT_EQ(ErrorOf([&] { Loose.AddTimer(1, 10); }), "Verification failed: \"m_pInterface\".");
    EXPECT_TRUE(Loose.m_Draws.empty());
}

TEST_F(ControlTest, SetFocusOfAControlNotifiesNobody)
{
    Run(
        [this]
        {
            m_pA->SetFocus();
            EXPECT_TRUE(m_pA->IsFocused());
            // Only the control that has the focus can give it up. The call on the other one
            // changes nothing.
            m_pB->RemoveFocus();
            EXPECT_TRUE(m_pA->IsFocused());
            m_pA->RemoveFocus();
            EXPECT_FALSE(m_pA->IsFocused());
        });
    // The sink was told nothing, neither at the start of the run nor when the control took or gave
    // up the focus itself.
    EXPECT_EQ(m_pSink->m_iFocusChanges, 0);
}

TEST_F(ControlTest, TextOnlyOnTextContainers)
{
    auto* pText = new TTextControl(TestControlDefinition(5, TRect<int>()));
    m_pScreen->AddControl(pText);
    pText->SetText("abc");
    // Names the control class's own GetText, so the text comes by way of its search for the
    // container and not straight from the override.
    EXPECT_STREQ(static_cast<const char*>(pText->T_SDL_Control::GetText()), "abc");
    m_pScreen->SetControlText(5, "xyz");
    EXPECT_STREQ(static_cast<const char*>(pText->m_Text), "xyz");

    EXPECT_EQ(ErrorOf([&] { m_pA->GetText(); }),
              "Verification \"pTextContainer\" failed at: ./YRB_SDL/sdl_control , 146");
    EXPECT_EQ(ErrorOf([&] { m_pA->SetText("q"); }),
              "Verification \"pTextContainer\" failed at: ./YRB_SDL/sdl_control , 154");
    EXPECT_EQ(ErrorOf([&] { m_pScreen->SetControlText(1, "q"); }),
              "Verification failed: \"\"Text container SDL control expected.\" && "
              "pTextContainer\".");
    // The ID is looked up before the text container is asked for, so an unknown ID has a message
    // of its own.
    EXPECT_EQ(ErrorOf([&] { m_pScreen->SetControlText(99, "q"); }),
              "Verification failed: \"\"SDL control not found.\" && Handle.IsValid()\".");
}

TEST_F(ControlTest, TimersOfAControl)
{
    m_pA->AddTimer(4, 1);
    // Far longer than the test takes, so of the two only timer 4 can come due.
    m_pA->AddTimer(5, 1000000);
    EXPECT_EQ(m_pScreen->m_Timers.GetN(), 2u);
    // Returns the new count: 1 after the suspend and 0 after the resume, when the timer runs
    // again.
    EXPECT_EQ(m_pA->SuspendTimer(5), 1u);
    EXPECT_EQ(m_pA->ResumeTimer(5), 0u);
    EXPECT_EQ(m_pA->SuspendTimer(6), UINT_MAX);
    {
        T_SDL_TimerSuspender Suspended(m_pA, 5);
        // Suspending a timer that isn't there is allowed and disturbs nothing, neither now nor at
        // the end of the scope.
        T_SDL_TimerSuspender Missing(m_pA, 6);
        EXPECT_EQ(m_pScreen->m_Timers[1].m_uSuspendCount, 1u);
    }
    EXPECT_EQ(m_pScreen->m_Timers[1].m_uSuspendCount, 0u);

    // A timer without a control belongs to the screen itself. It stands at index 2, behind the
    // control's two.
    m_pScreen->m_Timers.Add(nullptr, 9, 1000000);
    {
        T_SDL_TimerSuspender Suspended(*m_pScreen, 9);
        EXPECT_EQ(m_pScreen->m_Timers[2].m_uSuspendCount, 1u);
        // Gone meanwhile: the end finds nothing to resume.
        m_pScreen->m_Timers.Remove(nullptr, 9);
    }
    EXPECT_EQ(m_pScreen->m_Timers.GetN(), 2u);

    // The loop fires the control's own timer.
    Step([] { SDL_Delay(5); });
    // The step waits 5 ms, longer than the 1 ms period of timer 4, so the timer is due in the pass
    // that follows the script.
    Run();
    ASSERT_FALSE(m_pA->m_Timers.empty());
    EXPECT_EQ(m_pA->m_Timers[0], 4u);

    EXPECT_TRUE(m_pA->RemoveTimer(4));
    EXPECT_FALSE(m_pA->RemoveTimer(4));
    // Uses an ID the first control also had. Timers are told apart by control and ID together, so
    // removing all of the first control's timers must leave this one.
    m_pB->AddTimer(4, 10);
    m_pA->RemoveAllTimers();
    ASSERT_EQ(m_pScreen->m_Timers.GetN(), 1u);
    EXPECT_EQ(m_pScreen->m_Timers[0].m_pControl, m_pB);
}

// ---------------------------------------------------------------------------
// The registry of control loaders

T_SDL_Control::TDefinition* LoadFirst(TInfoNodeConstIterator, const T_SDL_ResourceStorage&,
                                      const T_SDL_ResourceID_Map&, const TTokens&, const TTokens&,
                                      const TTokens&)
{
    // Only the address of this function is compared, so it has nothing to load.
    return nullptr;
}

T_SDL_Control::TDefinition* LoadSecond(TInfoNodeConstIterator, const T_SDL_ResourceStorage&,
                                       const T_SDL_ResourceID_Map&, const TTokens&, const TTokens&,
                                       const TTokens&)
{
    return nullptr;
}

TEST_F(ControlTest, LoaderNamesAreExactAndRegisteredOnce)
{
    T_SDL_DeviceGlobals& Globals = g_SDL_DeviceGlobals;
    // One name is the beginning of the other, so a lookup by prefix would be caught.
    Globals.RegisterControlLoader("Gauge", LoadFirst);
    Globals.RegisterControlLoader("GaugeBar", LoadSecond);
    EXPECT_EQ(Globals.GetControlLoader("Gauge"), &LoadFirst);
    EXPECT_EQ(Globals.GetControlLoader("GaugeBar"), &LoadSecond);
    for (const char* pszName : {"gauge", "Gaug", "Gauges", "", "GAUGE"})
        EXPECT_EQ(ErrorOf([&] { Globals.GetControlLoader(pszName); }),
                  std::string("No SDL control loader registered for \"") + pszName + "\".")
            << pszName;

    EXPECT_EQ(ErrorOf([&] { Globals.RegisterControlLoader("Gauge", LoadSecond); }),
              "Attempt to register SDL control loader \"Gauge\" more than once.");
    // The refused registration has not replaced the loader that was there.
    EXPECT_EQ(Globals.GetControlLoader("Gauge"), &LoadFirst);

    // A name in other capitals, like one already removed, is passed over without an error.
    Globals.UnregisterControlLoader("gauge");
    Globals.UnregisterControlLoader("Gauge");
    Globals.UnregisterControlLoader("Gauge");
    EXPECT_EQ(ErrorOf([&] { Globals.GetControlLoader("Gauge"); }),
              "No SDL control loader registered for \"Gauge\".");
    EXPECT_EQ(Globals.GetControlLoader("GaugeBar"), &LoadSecond);
    // Once removed, a name is free again and can take another loader.
    Globals.RegisterControlLoader("Gauge", LoadSecond);
    EXPECT_EQ(Globals.GetControlLoader("Gauge"), &LoadSecond);
    // The registry is global, so the test takes out what it has put in.
    Globals.UnregisterControlLoader("Gauge");
    Globals.UnregisterControlLoader("GaugeBar");
}

TEST_F(ControlTest, DefinitionsCopyAndCreate)
{
    const TTestControl::TDefinition Definition = TestControlDefinition(8, TRect<int>(1, 2, 3, 4));
    std::unique_ptr<T_SDL_Control::TDefinition> pCopy(Definition.CreateCopy());
    EXPECT_EQ(pCopy->m_ID, 8u);
    // Made from the copy and not from the original, so the ID and rectangle below show that both
    // steps carry them over. The caller owns the copy and the control.
    std::unique_ptr<T_SDL_Control> pControl(pCopy->CreateControl());
    EXPECT_EQ(pControl->GetID(), 8u);
    EXPECT_EQ(pControl->GetRect(), TRect<int>(1, 2, 3, 4));
    EXPECT_TRUE(pControl->IsVisible());
    EXPECT_TRUE(pControl->IsEnabled());
    // A new control has no interface until it is added to a screen.
    EXPECT_EQ(pControl->GetInterface(), nullptr);
}

} // namespace
