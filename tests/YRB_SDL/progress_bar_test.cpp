/*
 * Checks a progress bar by reading one row of pixels through its middle as a string of letters.
 * The bar is 100 pixels wide and Row adds a column on either side, so the strings have 102 letters
 * and also show paint next to the bar. RunScreen runs the screen, which draws the bar before the
 * given script starts; the script then changes the bar's values and asks for a redraw. Calling
 * Mark first shows which pixels a call touches.
 */
#include "YRB_SDL/basic_controls.h"
#include "YRB_SDL/sdl_consts.h"
#include "YRB_SDL/sdl_device_globals.h"
#include "YRB_SDL/sdl_draw.h"
#include "YRB_SDL/sdl_globals.h"
#include "YRB_SDL/sdl_interface.h"
#include "YRB_YTL/globals.h"
#include "support/screen_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Each case runs in a process of its own under CTest: SDL is started on the
// dummy driver at 32 bits per pixel and never shut down.

namespace
{

const unsigned SCREEN_BG = 0x101010;
const unsigned MARKER = 0xFF00FF;
const unsigned FG = 0x00C000;
const unsigned BG = 0x0000C0;

// A bar 100 pixels wide, so that widths are percentages.
const TRect<int> g_Rect(20, 50, 120, 60);

std::string Repeat(char cSymbol, int iLength)
{
    return std::string(static_cast<size_t>(iLength), cSymbol);
}

class ProgressBarTest : public TScreenTest<>
{
protected:
    void SetUp() override
    {
        g_SDL_Consts.m_uDefaultInterfaceBG_Color = SCREEN_BG;
        TScreenTest::SetUp();
        TProgressBarSDL_Control::TDefinition Definition;
        Definition.m_ID = 1;
        Definition.m_Rect = g_Rect;
        Definition.m_FG_Color = FG;
        Definition.m_BG_Color = BG;
        m_pBar = Add<TProgressBarSDL_Control>(Definition);
    }

    void RunScreen(std::function<void()> Script = [] {}) { Run({std::move(Script)}); }

    static void Mark() { FillSDL_Image(Display(), MARKER, false); }

    // The bar's middle row with a column on either side.
    static std::string Row()
    {
        const int iMiddle = (g_Rect.top + g_Rect.bottom) / 2;
        const SDL_Rect Region =
            ToSDL_Rect(TRect<int>(g_Rect.left - 1, iMiddle, g_Rect.right + 1, iMiddle + 1));
        std::string Map =
            SurfaceMap(Display(), {{'F', FG}, {'B', BG}, {'M', MARKER}, {'.', SCREEN_BG}}, Region);
        // The map ends in one extra character; without it the string has the 102 letters that the
        // comparisons expect.
        Map.pop_back();
        return Map;
    }

    static std::string Filled(int iWidth)
    {
        return "." + Repeat('F', iWidth) + Repeat('B', 100 - iWidth) + ".";
    }

    TProgressBarSDL_Control* m_pBar = nullptr;
};

TEST_F(ProgressBarTest, NewBarShowsHalf)
{
    RunScreen();
    EXPECT_EQ(Row(), Filled(50));
}

TEST_F(ProgressBarTest, FillIsTruncatedAndAnEmptyRangeDrawsEmpty)
{
    struct TCase
    {
        double dMin;
        double dMax;
        double dValue;
        int iWidth;
    };
    // The width is 100 * (value - min) / (max - min), cut off and not rounded: 0.999 gives 99, and
    // 12.5 between 10 and 20 gives 25. With min equal to max there is no range to divide by, and
    // the width is 0 whatever the value.
    const TCase Cases[] = {
        {0, 1, 0.333, 33},  {0, 1, 0.999, 99}, {0, 1, 0, 0}, {0, 1, 1, 100},
        {10, 20, 12.5, 25}, {-1, 1, 0, 50},    {5, 5, 5, 0}, {5, 5, 7, 0},
    };
    RunScreen(
        [&]
        {
            for (const TCase& Case : Cases)
            {
                SCOPED_TRACE(std::to_string(Case.dMin) + " " + std::to_string(Case.dMax) + " " +
                             std::to_string(Case.dValue));
                m_pBar->m_dMin = Case.dMin;
                m_pBar->m_dMax = Case.dMax;
                m_pBar->m_dValue = Case.dValue;
                EXPECT_EQ(m_pBar->GetFillWidth(Case.dValue), Case.iWidth);
                m_pBar->Redraw(false);
                EXPECT_EQ(Row(), Filled(Case.iWidth));
            }
        });
}

TEST_F(ProgressBarTest, DynamicRedrawPaintsOnlyTheStrip)
{
    struct TCase
    {
        int iOld;
        int iNew;
        std::string Expected;
    };
    // The column outside the bar and 40 pixels within it stay marked on the left, and as many on
    // the right: 41 + 20 + 41 = 102.
    const std::string Before = Repeat('M', 41);
    const std::string After = Repeat('M', 41);
    const TCase Cases[] = {
        {40, 40, Repeat('M', 102)},
        {40, 60, Before + Repeat('F', 20) + After},
        {60, 40, Before + Repeat('B', 20) + After},
    };
    RunScreen(
        [&]
        {
            for (const TCase& Case : Cases)
            {
                SCOPED_TRACE(std::to_string(Case.iOld) + " to " + std::to_string(Case.iNew));
                Mark();
                // The strip comes from the two widths alone: m_dValue is not set here, and a
                // growing bar still paints foreground, a shrinking one background.
                m_pBar->DynamicRedraw(Case.iOld, Case.iNew);
                EXPECT_EQ(Row(), Case.Expected);
            }
        });
}

// The value moved meanwhile shows at the next full redraw.
TEST_F(ProgressBarTest, HiddenOrIdleBarIgnoresDynamicRedraw)
{
    Mark();
    m_pBar->m_dValue = 0.8;
    // The screen is not running yet, so the call must leave the display alone.
    m_pBar->DynamicRedraw(50, 80);
    EXPECT_EQ(Row(), Repeat('M', 102));
    RunScreen(
        [this]
        {
            EXPECT_EQ(Row(), Filled(80));
            m_pBar->Show(false);
            // Marked after hiding, so that whatever Show(false) draws is covered.
            Mark();
            m_pBar->m_dValue = 0.1;
            m_pBar->DynamicRedraw(80, 10);
            EXPECT_EQ(Row(), Repeat('M', 102));
            m_pBar->Show(true);
            // Showing paints the bar alone: substr takes its 100 letters, and the columns beside
            // it keep the marker.
            EXPECT_EQ(Row(), "M" + Filled(10).substr(1, 100) + "M");
        });
}

TEST_F(ProgressBarTest, FocusOnlyRedrawLeavesTheBar)
{
    RunScreen(
        [this]
        {
            Mark();
            m_pBar->Redraw(true);
            EXPECT_EQ(Row(), Repeat('M', 102));
        });
}

} // namespace
