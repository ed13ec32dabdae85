// The empty button processor driven by the knob through its nested loop:
// every knob event reaches the screen's preview through the edit-value
// callback, the push ends the edit with the value.

#include "app/empty_button_processor.h"

#include "support/knob_edit_fixture.h"
#include "support/test_control.h"
#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <vector>

namespace
{

using Reports = std::vector<double>;

using EmptyButtonProcessorTest = TKnobEditTest;

struct TProcessCase
{
    double dStart;
    bool bReversed;
    std::deque<std::function<void()>> Script;
    Reports Want;
};

TEST_F(EmptyButtonProcessorTest, StepsWithinTheRangeAndReportsEveryKnobEvent)
{
    AddButton();
    const TSegment<double> Range(0, 10);
    const TSteps<double> Steps{4, 2};
    TProcessCase Cases[] = {
        // Further left turns at the lowest value still report it.
        {5, false, {TurnLeft(), TurnLeft(), TurnLeft(), TurnLeft(), PressPush()}, {3, 1, 0, 0, 0}},
        {9, false, {TurnRight(), TurnRight(), PressPush()}, {10, 10, 10}},
        // Reversed: a right turn with the push key held subtracts the big step.
        // A push release changes nothing and reports the value.
        {5,
         true,
         {[] { g_HeldKeys.insert(SDLK_RETURN); }, TurnRight(), ReleasePush(), TurnLeft(),
          PressPush()},
         {1, 1, 3, 3}},
        // The start is clamped before the first report.
        {-3, false, {TurnLeft(), PressPush()}, {0, 0}},
        {12, false, {TurnRight(), PressPush()}, {10, 10}},
    };
    for (TProcessCase& Case : Cases)
    {
        m_Reports.clear();
        double dResult = -1;
        RunEdit(
            [&]
            { dResult = ProcessEmptyButton(m_pButton, Case.dStart, Range, Steps, Case.bReversed); },
            std::move(Case.Script));
        EXPECT_EQ(m_Reports, Case.Want) << Case.dStart;
        EXPECT_DOUBLE_EQ(dResult, Case.Want.back());
    }
}

TEST_F(EmptyButtonProcessorTest, NeedsAButtonWithAFont)
{
    T_SDL_Control* pOther = Add<TTestControl>(TestControlDefinition(2, TRect<int>(0, 0, 8, 8)));
    const TSteps<double> Steps{1, 1};
    EXPECT_EQ(ErrorOf(
                  [&] {
                      ProcessEmptyButton(pOther, 1, {0, 2}, Steps, false);
                  }),
              "Verification \"m_pLabel\" failed at: empty_button_processor , 23");
    EXPECT_EQ(ErrorOf(
                  [&] {
                      ProcessEmptyButton(nullptr, 1, {0, 2}, Steps, false);
                  }),
              "Verification \"m_pLabel\" failed at: empty_button_processor , 23");
    AddButton(ALIGN_MIN, false);
    EXPECT_EQ(ErrorOf(
                  [&] {
                      ProcessEmptyButton(m_pButton, 1, {0, 2}, Steps, false);
                  }),
              "Verification \"m_pLabel->GetFont()\" failed at: empty_button_processor , 24");
}

} // namespace
