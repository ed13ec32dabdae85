// The graphic button processor in a running screen: the push on a gauge
// button opens the edit from the screen's OnPush, the knob's keys step the
// value, the knob-state picture lies over the gauge on the display (seen
// through the display's updates), and the next push ends the edit.

#include "app/stepped_editors.h"

#include "YRB_SDL/basic_controls.h"
#include "YRB_SDL/sdl_draw.h"
#include "YRB_SDL/sdl_image.h"
#include "app/project_device_globals.h"
#include "app/project_tls_item.h"

#include "support/app_screen_fixture.h"
#include "support/gauge_resources.h"
#include "support/held_keys.h"
#include "support/temp_folder.h"
#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace
{

// The button is 120 x 40, which leaves room for the 44 x 34 gauge picture that Knob() measures
// from.
const TRect<int> BUTTON_RECT(100, 100, 220, 140);
const unsigned FACE = 0x404040;
const unsigned KNOB_HEIGHT = 6;
const TSegment<double> TEN(0, 10);

// The screen's push on the button runs the edit and keeps its result.
class TGaugeSink : public TScriptedSinkBase
{
public:
    using TScriptedSinkBase::TScriptedSinkBase;

    bool OnPush(T_SDL_Control* /*pControl*/) override
    {
        // The call returns once the edit is over, so the later steps of a test run while this
        // OnPush is still active. The push that closes the edit is taken by the edit itself: a
        // test that pushes twice per edit expects one result per edit here. The check matters
        // because calling an empty std::function throws.
        if (m_Edit)
            m_Results.push_back(m_Edit());
        return true;
    }

    // Set by the opening step of an edit right before its push. Some tests store a lambda that
    // captures their locals by reference, so it may be called only while that test body is
    // running.
    std::function<double()> m_Edit;
    std::vector<double> m_Results;
};

using TPrepare = void (*)(T_SDL_Control*, T_SDL_Image&, double, const TSegment<double>&);
using TProcess = double (*)(T_SDL_Control*, double, const TSegment<double>&, const TSteps<double>&);

class GraphicButtonProcessorTest
    : public TAppScreenTest<TGaugeSink, THeldKeysTestBase<TTempFolderTest>>
{
protected:
    // A fatal failure inside the base SetUp returns from that function alone, hence the explicit
    // check before anything here relies on the screen.
    void SetUp() override
    {
        TAppScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        TGaugeResources Resources;
        // OnTheKey() depends on this border: the knob's two bottom rows lie on it and outlast a
        // redraw of the gauge. A test that loads other resources has to set it again.
        Resources.m_bKeyBorder = true;
        Load(Resources);
        m_Face.m_Pieces[1][1].Create(TSize<unsigned>(2, 2));
        FillSDL_Image(m_Face.m_Pieces[1][1].m_pSurface, FACE, false);
        // Both hooks take a plain function and a context pointer, so Report and Updated are static
        // and get the fixture back through the context.
        TProjectTLS_Item& Item = TProjectTLS_Item::Get();
        Item.m_pEditValueCallback = Report;
        Item.m_pEditValueContext1 = this;
        SetSDL_UpdateObserver(Updated, this);
    }

    void TearDown() override
    {
        // The hooks live outside the fixture and hold its address, while GoogleTest builds a new
        // fixture for each test. They are cleared before the base tears the screen down, so
        // nothing drawn or reported from then on reaches this object.
        SetSDL_UpdateObserver(nullptr, nullptr);
        TProjectTLS_Item& Item = TProjectTLS_Item::Get();
        Item.m_pEditValueCallback = nullptr;
        Item.m_pEditValueContext1 = nullptr;
        TAppScreenTest::TearDown();
    }

    // Loading and remembering the width belong together: Knob() computes its rectangle from
    // m_uKnobWidth, so resources loaded past this method would make the expected place disagree
    // with the picture.
    void Load(const TGaugeResources& Resources)
    {
        g_ProjectDeviceGlobals.m_Resources.Load(Resources.Write(Folder()));
        m_uKnobWidth = Resources.m_uKnobWidth;
    }

    static void Report(double dValue, void* pContext1, void* /*pContext2*/)
    {
        auto* pTest = static_cast<GraphicButtonProcessorTest*>(pContext1);
        pTest->m_Reports.push_back(dValue);
        // Runs inside the processor's own report, after the value is stored, so a test can act on
        // the screen in the middle of an edit, as a preview would.
        if (pTest->m_OnReport)
            pTest->m_OnReport(dValue);
    }

    static void Updated(const TRect<int>& Rect, void* pContext)
    {
        static_cast<GraphicButtonProcessorTest*>(pContext)->m_Updates.push_back(Rect);
    }

    // Has to come before Run(), as the steps, Knob() and the processors all go through m_pButton.
    // The focus makes the Return and Space events of the steps push this button.
    TButtonSDL_Control* AddGaugeButton()
    {
        TButtonSDL_Control::TDefinition Definition;
        Definition.m_ID = 1;
        Definition.m_Rect = BUTTON_RECT;
        Definition.m_pNormalImage = &m_Face;
        m_pButton = Add<TButtonSDL_Control>(Definition);
        m_pScreen->SetFocus(m_pScreen->GetControl(1), false);
        return m_pButton;
    }

    // Where the knob picture lies: bottom-aligned with the 44 x 34 gauge
    // picture, centred on it or at its left edge, never left of it.
    TRect<int> Knob(bool bCentred) const
    {
        const TPoint<int> Corner = m_pButton->GetExtraImageCoords();
        const int iWidth = static_cast<int>(m_uKnobWidth);
        // For a knob 60 wide the centred offset would be (44 - 60) / 2 = -8, which max() turns
        // into 0. The width is converted to int first because the unsigned subtraction would wrap
        // to a huge value instead of going negative.
        const int x = Corner.x + (bCentred ? std::max(0, (44 - iWidth) / 2) : 0);
        const int y = Corner.y + 34 - static_cast<int>(KNOB_HEIGHT);
        return TRect<int>(x, y, x + iWidth, y + static_cast<int>(KNOB_HEIGHT));
    }

    // The knob's two bottom rows, which lie on the gauge picture's key border
    // and so stay on the display when the gauge alone is drawn again.
    static TRect<int> OnTheKey(const TRect<int>& Knob)
    {
        // Bottom is exclusive, so these are rows 32 and 33 of the 34-row gauge picture.
        return TRect<int>(Knob.left, Knob.bottom - 2, Knob.right, Knob.bottom);
    }

    bool WasUpdated(const TRect<int>& Rect) const
    {
        // Looks for an update of exactly this rectangle. A larger update that merely covers it
        // does not count, which is how a knob drawn by itself is told from other drawing.
        return std::any_of(m_Updates.begin(), m_Updates.end(),
                           [&](const TRect<int>& Update)
                           { return RectText(Update) == RectText(Rect); });
    }

    // The steps of an edit from the push on the prepared button to the end
    // of the push that closes it. Middle runs after the opening push is
    // released, with the reports and the updates cleared before its first
    // step; each step's key is handled before the next step runs.
    std::deque<std::function<void()>> Edit(TPrepare Prepare, TProcess Process, double dValue,
                                           const TSteps<double>& Steps,
                                           std::deque<std::function<void()>> Middle)
    {
        // The steps run after Edit() has returned, so its parameters are captured by value, and
        // the inner lambda copies them once more because m_Edit outlives the step that sets it.
        // The button and the gauge are reached through the fixture pointer.
        std::deque<std::function<void()>> All = {
            [=]
            {
                Prepare(m_pButton, m_Gauge, dValue, TEN);
                m_pSink->m_Edit = [=] { return Process(m_pButton, dValue, TEN, Steps); };
                // The held-key set and the event are separate: the event makes the push, the set
                // says that the key is still down. The key goes in first so that the state is
                // already right when the push is handled.
                g_HeldKeys.insert(SDLK_RETURN);
                PushKey(SDLK_RETURN);
            },
            [] { Release(SDLK_RETURN); },
            [this]
            {
                // The edit reports its start value on opening. Clearing here leaves the middle
                // steps with just the reports and updates that they cause themselves.
                m_Reports.clear();
                m_Updates.clear();
            }};
        All.insert(All.end(), Middle.begin(), Middle.end());
        // The closing push gets its own release step, so several edits can be chained in one Run()
        // and the next one starts with the key up.
        All.push_back(
            []
            {
                g_HeldKeys.insert(SDLK_RETURN);
                PushKey(SDLK_RETURN);
            });
        All.push_back([] { Release(SDLK_RETURN); });
        return All;
    }

    static void Release(SDLKey Key)
    {
        // The key leaves the held set before its event is queued, so whoever handles the key-up
        // already finds it released.
        g_HeldKeys.erase(Key);
        PushKey(Key, SDL_KEYUP);
    }

    // One event, so that the loop has handled it before the next step: the
    // release of a turn key means nothing to the knob.
    static void Turn(SDLKey Key) { PushKey(Key); }

    T_SDL_MultiImage m_Face;
    // Handed by reference to the Prepare functions. It belongs to the fixture so that it is still
    // there when the later steps of an edit run.
    T_SDL_Image m_Gauge;
    TButtonSDL_Control* m_pButton = nullptr;
    unsigned m_uKnobWidth = 0;
    std::vector<double> m_Reports;
    std::function<void(double)> m_OnReport;
    std::vector<TRect<int>> m_Updates;
};

// Range [1, 101], steps {10, 2}, from 95.
TEST_F(GraphicButtonProcessorTest, BigStepsWhileTheOpeningPushIsHeldThenSmallOnes)
{
    const TSegment<double> Range(1, 101);
    const TSteps<double> Steps{10, 2};
    AddGaugeButton();
    struct
    {
        bool bHeldKnob = false, bUpKnob = false, bQuietAtBound = false;
        std::vector<double> Reports;
    } Held, Released;
    TRect<int> KnobDuringTheEdit;
    // Opens either edit. The reports are cleared before the push, unlike in Edit(), so the start
    // value 95 is expected as the first entry. The captured Range and Steps are locals of the
    // test, which outlive Run().
    auto Start = [&]
    {
        PrepareXCoordButton(m_pButton, m_Gauge, 95, Range);
        m_pSink->m_Edit = [&] { return ProcessXCoordButton(m_pButton, 95, Range, Steps); };
        m_Reports.clear();
        g_HeldKeys.insert(SDLK_RETURN);
        PushKey(SDLK_RETURN);
    };
    auto End = []
    {
        g_HeldKeys.insert(SDLK_RETURN);
        PushKey(SDLK_RETURN);
    };
    // Both lists are emptied before the turn, so the step after it can require that a turn at 101
    // added neither a report nor a display update.
    auto TurnAtTheBound = [&]
    {
        m_Reports.clear();
        m_Updates.clear();
        Turn(SDLK_RIGHT);
    };
    ASSERT_EQ("", ErrorTextOf(
                      [&]
                      {
                          Run({Start,
                               [&]
                               {
                                   // Computed inside the step, once Prepare has given the button
                                   // its gauge picture, and kept for the pixel count after the
                                   // edits have ended.
                                   KnobDuringTheEdit = Knob(true);
                                   Held.bHeldKnob = IsFilled(KnobDuringTheEdit, KNOB_HELD);
                                   Turn(SDLK_RIGHT);
                               },
                               [&]
                               {
                                   // Read one step after the turn, since Turn() merely queues the
                                   // key. The release comes after this, so the turn was made with
                                   // the push held.
                                   Held.Reports = m_Reports;
                                   Release(SDLK_RETURN);
                               },
                               [&]
                               {
                                   // The release changes the knob picture and nothing has been
                                   // turned since, so the whole rectangle is expected in the new
                                   // state.
                                   Held.bUpKnob = IsFilled(Knob(true), KNOB_UP);
                                   TurnAtTheBound();
                               },
                               [&]
                               {
                                   Held.bQuietAtBound = m_Reports.empty() && m_Updates.empty();
                                   End();
                               },
                               [] { Release(SDLK_RETURN); },
                               // The second edit, turned after the release.
                               Start, [] { Release(SDLK_RETURN); }, [] { Turn(SDLK_RIGHT); },
                               [&]
                               {
                                   Released.Reports = m_Reports;
                                   // Here a turn has come after the release. It drew the gauge
                                   // over the upper rows of the knob, so only the rows on the key
                                   // border can be checked.
                                   Released.bUpKnob = IsFilled(OnTheKey(Knob(true)), KNOB_UP);
                                   Turn(SDLK_UP);
                               },
                               [&] { TurnAtTheBound(); },
                               [&]
                               {
                                   Released.bQuietAtBound = m_Reports.empty() && m_Updates.empty();
                                   End();
                               },
                               [] { Release(SDLK_RETURN); }});
                      }));
    EXPECT_TRUE(Held.bHeldKnob);
    // Held, the big step gives 95 + 10 = 105, cut to the bound 101. Released, the small step gives
    // 95 + 2 = 97.
    EXPECT_EQ((std::vector<double>{95, 101}), Held.Reports);
    EXPECT_TRUE(Held.bUpKnob);
    EXPECT_TRUE(Held.bQuietAtBound);
    EXPECT_EQ((std::vector<double>{95, 97}), Released.Reports);
    EXPECT_TRUE(Released.bUpKnob);
    EXPECT_TRUE(Released.bQuietAtBound);
    // The second edit stood at 97 when Up was pressed. A small step would have given 99, so the
    // 101 shows that Up goes further than a right turn.
    EXPECT_EQ((std::vector<double>{101, 101}), m_pSink->m_Results);
    // The final redraw took the knob picture away.
    EXPECT_EQ(0u, CountPixels(KnobDuringTheEdit, KNOB_UP));
}

// With both steps equal, holding the push makes no difference to the step, and the knob has a
// separate picture for that instead of KNOB_HELD. The edit is opened and closed with Space, and
// one right turn takes 5 to 6.
TEST_F(GraphicButtonProcessorTest, EqualStepsShowTheirOwnKnobWhileHeld)
{
    AddGaugeButton();
    bool bSameStepKnob = false;
    Run({[&]
         {
             PrepareYCoordButton(m_pButton, m_Gauge, 5, TEN);
             m_pSink->m_Edit = [&] {
                 return ProcessYCoordButton(m_pButton, 5, TEN, TSteps<double>{1, 1});
             };
             // Space stays in the held set through the plain key-up event and the closing push;
             // the Release() in the last step takes it out.
             g_HeldKeys.insert(SDLK_SPACE);
             PushKey(SDLK_SPACE);
         },
         [&]
         {
             bSameStepKnob = IsFilled(Knob(true), KNOB_SAME_STEP);
             Turn(SDLK_RIGHT);
         },
         [] { PushKey(SDLK_SPACE, SDL_KEYUP); }, [] { PushKey(SDLK_SPACE); },
         [] { Release(SDLK_SPACE); }});
    EXPECT_TRUE(bSameStepKnob);
    EXPECT_EQ(std::vector<double>{6}, m_pSink->m_Results);
}

// Depth and angle grow on a left turn, the others shrink; a turn towards
// the bound the value is at draws and reports nothing.
TEST_F(GraphicButtonProcessorTest, DirectionPerGaugeAndNothingAtTheBound)
{
    const struct
    {
        const char* pszName;
        TPrepare Prepare;
        TProcess Process;
        bool bLeftIncreases;
    } Cases[] = {
        {"threshold", PrepareThresholdButton, ProcessThresholdButton, false},
        {"aperture", PrepareApertureButton, ProcessApertureButton, false},
        {"depth", PrepareDepthButton, ProcessDepthButton, true},
        {"y", PrepareYCoordButton, ProcessYCoordButton, false},
        {"x", PrepareXCoordButton, ProcessXCoordButton, false},
        {"angle", PrepareAngleButton, ProcessAngleButton, true},
        {"slider", PrepareSliderButton, ProcessSliderButton, false},
    };
    AddGaugeButton();
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszName);
        // All cases share one sink, so the results of the previous gauge must go before this one's
        // two are compared.
        m_pSink->m_Results.clear();
        std::vector<double> Turned;
        bool bQuiet = false;
        // The bound that a left turn pushes against: 10 where left increases the value, 0 where it
        // decreases it.
        const double dBound = Case.bLeftIncreases ? 10 : 0;
        std::deque<std::function<void()>> Steps =
            Edit(Case.Prepare, Case.Process, 5, TSteps<double>{1, 1},
                 {[] { Turn(SDLK_LEFT); }, [&] { Turned = m_Reports; }});
        // The second edit starts at the bound, and its steps are appended so that both edits go
        // through one Run(). The lambdas refer to locals of this iteration, which is enough
        // because Run() finishes within it.
        for (auto& Step : Edit(Case.Prepare, Case.Process, dBound, TSteps<double>{1, 1},
                               {[] { Turn(SDLK_LEFT); },
                                [&] { bQuiet = m_Reports.empty() && m_Updates.empty(); }}))
            Steps.push_back(Step);
        ASSERT_EQ("", ErrorTextOf([&] { Run(Steps); }));
        // One left turn from 5 with a step of 1. The opening report of 5 was cleared by Edit(), so
        // this is the single value expected in Turned.
        const double dTurned = Case.bLeftIncreases ? 6 : 4;
        EXPECT_EQ(std::vector<double>{dTurned}, Turned);
        EXPECT_TRUE(bQuiet);
        EXPECT_EQ((std::vector<double>{dTurned, dBound}), m_pSink->m_Results);
    }
}

// The knob picture survives a redraw of the gauge alone; it is drawn again
// only after the screen's preview caused a full redraw of the button.
TEST_F(GraphicButtonProcessorTest, KnobDrawnAgainOnlyAfterAPendingRedraw)
{
    AddGaugeButton();
    // Two left turns report 4 and then 3. The redraw is asked for on 3 alone, so the first turn
    // shows the case without a pending redraw and the second the case with one.
    m_OnReport = [&](double dValue)
    {
        if (dValue == 3)
            m_pButton->Redraw(false);
    };
    bool bKnobKeptWithoutRedraw = false;
    bool bGaugeUpdatedAlone = false;
    bool bKnobDrawnAfterRedraw = false;
    ASSERT_EQ("",
              ErrorTextOf(
                  [&]
                  {
                      Run(Edit(PrepareXCoordButton, ProcessXCoordButton, 5, TSteps<double>{1, 1},
                               {[] { Turn(SDLK_LEFT); },
                                [&]
                                {
                                    // Three signs that the knob was left alone: no update of its
                                    // rectangle, its rows on the key border still there, and fewer
                                    // knob pixels than its full area because the gauge was drawn
                                    // over the rest.
                                    bKnobKeptWithoutRedraw =
                                        !WasUpdated(Knob(true)) &&
                                        IsFilled(OnTheKey(Knob(true)), KNOB_UP) &&
                                        CountPixels(Knob(true), KNOB_UP) < Area(Knob(true));
                                    bGaugeUpdatedAlone = !m_Updates.empty();
                                    // Without this, WasUpdated() in the next step could be
                                    // answered by updates from the first turn.
                                    m_Updates.clear();
                                    Turn(SDLK_LEFT);
                                },
                                [&] {
                                    bKnobDrawnAfterRedraw =
                                        WasUpdated(Knob(true)) && IsFilled(Knob(true), KNOB_UP);
                                }}));
                  }));
    EXPECT_TRUE(bKnobKeptWithoutRedraw);
    EXPECT_TRUE(bGaugeUpdatedAlone);
    EXPECT_TRUE(bKnobDrawnAfterRedraw);
    EXPECT_EQ(std::vector<double>{3}, m_pSink->m_Results);
}

// The line gauges show and report a start value beyond the range clamped;
// the slider reports it as passed. Pushing at once answers the clamped value.
TEST_F(GraphicButtonProcessorTest, StartValueBeyondTheRange)
{
    AddGaugeButton();
    std::vector<double> GaugeReports, SliderReports;
    // Edit() does not fit here, because it clears the opening report that this test is about. The
    // functions are copied into the steps, while Reports refers to a vector of the test body and
    // so stays valid after this lambda returns.
    auto Opening = [&](TPrepare Prepare, TProcess Process, std::vector<double>& Reports)
    {
        return std::deque<std::function<void()>>{
            [=]
            {
                // The button is prepared with 5, inside the range; the value beyond it, 15, comes
                // in through Process alone.
                Prepare(m_pButton, m_Gauge, 5, TEN);
                m_Reports.clear();
                m_pSink->m_Edit = [=] { return Process(m_pButton, 15, TEN, TSteps<double>{1, 1}); };
                PushKey(SDLK_RETURN);
            },
            [&] { Reports = m_Reports; }, [] { PushKey(SDLK_RETURN, SDL_KEYUP); },
            [] { PushKey(SDLK_RETURN); }, [] { PushKey(SDLK_RETURN, SDL_KEYUP); }};
    };
    std::deque<std::function<void()>> Steps =
        Opening(PrepareDepthButton, ProcessDepthButton, GaugeReports);
    for (auto& Step : Opening(PrepareSliderButton, ProcessSliderButton, SliderReports))
        Steps.push_back(Step);
    ASSERT_EQ("", ErrorTextOf([&] { Run(Steps); }));
    EXPECT_EQ(std::vector<double>{10}, GaugeReports);
    EXPECT_EQ(std::vector<double>{15}, SliderReports);
    // Both edits answer 10 without any turn, so the slider clamps its result even though it
    // reported 15.
    EXPECT_EQ((std::vector<double>{10, 10}), m_pSink->m_Results);
}

// The ruling: a knob picture wider than the gauge starts at the gauge's
// corner. The slider's lies at the gauge's left edge anyway.
TEST_F(GraphicButtonProcessorTest, WideKnobStartsAtTheGaugeCorner)
{
    // SetUp() has already loaded the default knob; this load puts a 60-wide one in its place
    // before the button is added.
    TGaugeResources Resources;
    Resources.m_bKeyBorder = true;
    Resources.m_uKnobWidth = 60;
    Load(Resources);
    AddGaugeButton();
    bool bAtCorner = false;
    ASSERT_EQ("", ErrorTextOf(
                      [&]
                      {
                          Run(Edit(PrepareAngleButton, ProcessAngleButton, 5, TSteps<double>{1, 1},
                                   {[&]
                                    {
                                        // No turn has been made, so the gauge has not been drawn
                                        // over the knob and all 60 columns can be checked at full
                                        // height.
                                        const TRect<int> Rect = Knob(true);
                                        bAtCorner =
                                            Rect.left == m_pButton->GetExtraImageCoords().x &&
                                            IsFilled(Rect, KNOB_UP);
                                    }}));
                      }));
    EXPECT_TRUE(bAtCorner);
}

// Two preconditions of the processors: the control must be a button, and it must have been given a
// gauge picture. The button here is added but no Prepare function is called for it.
TEST_F(GraphicButtonProcessorTest, ControlsThatCannotBeEditedFailBeforeDrawing)
{
    TProgressBarSDL_Control::TDefinition BarDefinition;
    T_SDL_Control* pBar = Add<T_SDL_Control>(BarDefinition);
    AddGaugeButton();
    std::string NotAButton, NoGauge;
    Run({[&]
         {
             // Showing the screen may already have produced updates, so the list is emptied inside
             // the step, right before the two calls.
             m_Updates.clear();
             NotAButton = ErrorTextOf(
                 [&] {
                     ProcessXCoordButton(pBar, 1, TEN, TSteps<double>{1, 1});
                 });
             NoGauge = ErrorTextOf(
                 [&] {
                     ProcessSliderButton(m_pButton, 1, TEN, TSteps<double>{1, 1});
                 });
         }});
    // The texts contain the checked expressions word for word, so renaming a variable in those
    // checks changes what is expected here.
    EXPECT_EQ("Verification failed: \"\"Button control expected\" && m_pButton\".", NotAButton);
    EXPECT_EQ("Verification failed: \"m_pButton->IsExtraImageButton()\".", NoGauge);
    EXPECT_TRUE(m_Updates.empty());
    EXPECT_TRUE(m_Reports.empty());
}

} // namespace
