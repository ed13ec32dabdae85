// The grid view on the unit's display with the shipped English resources: a
// survey drawn stage by stage, the piece a growing line adds and what makes
// the view redraw instead, the layout that keeps the axes' aspect, the axis
// setters and the loader.

#include "app/custom_controls.h"

#include "YRB_SDL/sdl_draw.h"
#include "YRB_SDL/sdl_resource_storage.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"

#include "support/app_screen_fixture.h"
#include "support/control_node.h"
#include "support/surface_map.h"
#include "support/update_log.h"
#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

// Colours apart from each other and from the white background and the
// black bars.
const unsigned GRID = 0x00FF00;
const unsigned ARROW = 0xFF0000;
const unsigned BAR = 0x000000;
const unsigned WHITE = 0xFFFFFF;
const unsigned MARKER = 0x808000;

// The view [20;20 - 320;220) with rulers of 20: a grid area of 260 x 160 from
// (40;40). X runs over [0, 2] with a line every 0.5, Y over [0, 1] every
// 0.25; the ruler ranges widen them by a pixel, so the lines fall on these
// columns and rows.
const TRect<int> VIEW(20, 20, 320, 220);
const TRect<int> GRID_AREA(40, 40, 300, 200);
const std::vector<int> LINE_COLUMNS = {40, 104, 169, 234, 299};
const std::vector<int> LINE_ROWS = {199, 160, 120, 80, 40};

class GridViewTest : public TAppScreenTest<>
{
protected:
    void SetUp() override
    {
        TAppScreenTest<>::SetUp();
        if (HasFatalFailure())
            return;
        LoadInterfaceFile("interface.conf");
        m_Map.Parse((std::string(YRB_DATA_FOLDER) + "interface_ids.h").c_str());
    }

    void TearDown() override
    {
        SetSDL_UpdateObserver(nullptr, nullptr);
        TAppScreenTest<>::TearDown();
    }

    TGridViewSDL_Control* AddView()
    {
        TGridViewSDL_Control::TDefinition Definition;
        Definition.m_Rect = VIEW;
        Definition.m_GridColor = GRID;
        Definition.m_ArrowColor = ARROW;
        Definition.m_pFont = g_ProjectDeviceGlobals.m_Resources.GetFont(m_Map["IDF_BIG_LABEL"]);
        m_pView = Add<TGridViewSDL_Control>(Definition);
        m_pView->SetXAxis(TSegment<double>(0, 2), 0.5, "X [m]");
        m_pView->SetYAxis(TSegment<double>(0, 1), 0.25, "Y [m]");
        return m_pView;
    }

    // The columns and rows of the grid area that carry a dashed grid line.
    static std::vector<int> GridColumns()
    {
        std::vector<int> Columns;
        for (int x = GRID_AREA.left; x < GRID_AREA.right; ++x)
            if (CountPixels(TRect<int>(x, GRID_AREA.top, x + 1, GRID_AREA.bottom), GRID) > 50)
                Columns.push_back(x);
        return Columns;
    }

    static std::vector<int> GridRows()
    {
        std::vector<int> Rows;
        for (int y = GRID_AREA.bottom - 1; y >= GRID_AREA.top; --y)
            if (CountPixels(TRect<int>(GRID_AREA.left, y, GRID_AREA.right, y + 1), GRID) > 50)
                Rows.push_back(y);
        return Rows;
    }

    // The pixels from (x;y), n of them, across ('-') or down ('|'): 'g' grid,
    // '.' white, '?' anything else.
    static std::string Pixels(int x, int y, int n, char cWay)
    {
        std::string Seen;
        for (int i = 0; i < n; ++i)
        {
            const int px = cWay == '-' ? x + i : x;
            const int py = cWay == '-' ? y : y + i;
            Seen += HasPixel(px, py, GRID) ? 'g' : HasPixel(px, py, WHITE) ? '.' : '?';
        }
        return Seen;
    }

    T_SDL_ResourceID_Map m_Map;
    TGridViewSDL_Control* m_pView = nullptr;
};

// ---------------------------------------------------------------------------
// A survey stage by stage

TEST_F(GridViewTest, TheSurveyStageByStage)
{
    AddView();
    // Before the survey: both grids and the arrow at the bottom of line 1.
    Step(
        [&]
        {
            EXPECT_EQ(GridColumns(), LINE_COLUMNS);
            EXPECT_EQ(GridRows(), LINE_ROWS);
            EXPECT_EQ(RectText(BoundsOf(ARROW, GRID_AREA)), "[40;176 - 52;200)")
                << "23 wide less what the grid area cuts off, 24 high";
            EXPECT_EQ(CountPixels(GRID_AREA, BAR), 0u);
            // Lines along Y end with a whole dash at the bottom; lines along
            // X start with one at the left.
            EXPECT_EQ(Pixels(104, 184, 16, '|'), "ggggg......ggggg");
            EXPECT_EQ(Pixels(41, 160, 16, '-'), "gggg......ggggg.");
        });
    // Lines along Y: two done, the third half-way; no grid along X.
    Step(
        [&]
        {
            m_pView->SetState(GVS_PARALLEL_Y, 3, 0.5);
            EXPECT_TRUE(IsFilled(TRect<int>(40, 40, 45, 200), BAR));
            EXPECT_TRUE(IsFilled(TRect<int>(102, 40, 107, 200), BAR));
            EXPECT_TRUE(IsFilled(TRect<int>(167, 120, 172, 200), BAR));
            EXPECT_EQ(CountPixels(TRect<int>(167, 40, 172, 120), BAR), 0u);
            EXPECT_EQ(CountPixels(GRID_AREA, BAR), 2 * 5 * 160u + 5 * 80u);
            EXPECT_EQ(GridRows(), std::vector<int>());
            EXPECT_EQ(GridColumns(), (std::vector<int>{234, 299}))
                << "the others lie under the bars";
            const TRect<int> Arrow = BoundsOf(ARROW, GRID_AREA);
            EXPECT_EQ(Arrow.left, 169 - 11);
            EXPECT_EQ(Arrow.right, 169 + 12);
            EXPECT_EQ(Arrow.bottom, 200);
        });
    // Lines along X: one done over all of X, the second to X = 1; the lines
    // along Y are no longer shown.
    Step(
        [&]
        {
            m_pView->SetState(GVS_PARALLEL_X, 2, 1.0);
            EXPECT_TRUE(IsFilled(TRect<int>(40, 195, 300, 200), BAR));
            EXPECT_TRUE(IsFilled(TRect<int>(40, 158, 170, 163), BAR));
            EXPECT_EQ(CountPixels(GRID_AREA, BAR), 5 * 260u + 5 * 130u);
            EXPECT_EQ(GridColumns(), std::vector<int>());
            EXPECT_EQ(GridRows(), (std::vector<int>{160, 120, 80, 40}))
                << "Y = 0 lies under its bar";
            const TRect<int> Arrow = BoundsOf(ARROW, GRID_AREA);
            EXPECT_EQ(Arrow.left, 40) << "on the left edge, pointing right";
            EXPECT_EQ(Arrow.top, 160 - 11);
            EXPECT_EQ(Arrow.bottom, 160 + 12);
        });
    // Done: every line of both directions, no grid and no arrow.
    Step(
        [&]
        {
            m_pView->SetState(GVS_DONE, 0, 0.0);
            EXPECT_EQ(CountPixels(GRID_AREA, GRID), 0u);
            EXPECT_EQ(CountPixels(GRID_AREA, ARROW), 0u);
            for (const int x : {40, 102, 167, 232, 295})
                EXPECT_TRUE(IsFilled(TRect<int>(x, 40, x + 5, 200), BAR)) << x;
            for (const int y : {195, 158, 118, 78, 40})
                EXPECT_TRUE(IsFilled(TRect<int>(40, y, 300, y + 5), BAR)) << y;
            EXPECT_EQ(CountPixels(GRID_AREA, BAR), 5 * 5 * 160u + 5 * 5 * 260u - 25 * 5 * 5u);
        });
    Run();
}

// ---------------------------------------------------------------------------
// What SetState draws

// A growing line draws its new piece and nothing else; with a message shown,
// a line that went back or a new line the view redraws but its rulers; an
// unchanged state draws nothing.
TEST_F(GridViewTest, AGrowingLineDrawsOnlyItsNewPiece)
{
    AddView();
    TUpdates Updates;
    const TRect<int> Corner(20, 20, 40, 40);
    const auto Watch = [&]
    {
        Updates.m_Rects.clear();
        SetSDL_UpdateObserver(TUpdates::Record, &Updates);
    };
    const struct
    {
        TGridViewStage m_Stage;
        unsigned m_uPath;
        double m_dFrom;
        double m_dTo;
        TRect<int> m_Piece;
    } Pieces[] = {
        // Line 2 along X (Y = 0.25) from column X = 0.5 to column X = 1.
        {GVS_PARALLEL_X, 2, 0.5, 1.0, TRect<int>(104, 158, 170, 163)},
        // Line 3 along Y (X = 1) from row Y = 0.5 down to row Y = 0.25.
        {GVS_PARALLEL_Y, 3, 0.25, 0.5, TRect<int>(167, 120, 172, 161)},
    };
    for (const auto& Case : Pieces)
    {
        Step([&] { m_pView->SetState(Case.m_Stage, Case.m_uPath, Case.m_dFrom); });
        MarkedStep(MARKER,
                   [&]
                   {
                       Watch();
                       m_pView->SetState(Case.m_Stage, Case.m_uPath, Case.m_dTo);
                       EXPECT_EQ(Updates.m_Rects, std::vector<std::string>{RectText(Case.m_Piece)});
                       EXPECT_TRUE(IsFilled(Case.m_Piece, BAR));
                       EXPECT_EQ(CountPixels(WholeDisplay(), MARKER),
                                 Area(WholeDisplay()) - Area(Case.m_Piece));
                       EXPECT_EQ(m_pView->m_dPosition, Case.m_dTo);
                   });
    }
    MarkedStep(MARKER,
               [&]
               {
                   Watch();
                   m_pView->SetState(GVS_PARALLEL_Y, 3, 0.5);
                   EXPECT_TRUE(Updates.m_Rects.empty()) << "unchanged";
                   EXPECT_TRUE(IsFilled(WholeDisplay(), MARKER));
               });
    const struct
    {
        const char* m_pszCase;
        const char* m_pszText;
        unsigned m_uPath;
        double m_dPosition;
    } Redraws[] = {
        {"with a message shown", "Line 3", 3, 0.75},
        {"going back", "", 3, 0.5},
        {"on the next line", "", 4, 0.75},
    };
    for (const auto& Case : Redraws)
        MarkedStep(
            MARKER,
            [&]
            {
                m_pView->m_Text = Case.m_pszText;
                m_pView->SetState(GVS_PARALLEL_Y, Case.m_uPath, Case.m_dPosition);
                EXPECT_EQ(CountPixels(GRID_AREA, MARKER), 0u) << Case.m_pszCase;
                EXPECT_TRUE(IsFilled(Corner, MARKER)) << Case.m_pszCase;
                EXPECT_TRUE(IsFilled(TRect<int>(167, 40, 172, 200), BAR) == (Case.m_uPath == 4))
                    << Case.m_pszCase;
            });
    Run();
}

// Under the view's redraw lock the piece waits: the position moves on, and
// the lock's end redraws the whole view with it.
TEST_F(GridViewTest, ALockedViewCatchesUpWhenUnlocked)
{
    AddView();
    Step([&] { m_pView->SetState(GVS_PARALLEL_Y, 1, 0.25); });
    MarkedStep(MARKER,
               [&]
               {
                   {
                       const T_SDL_RedrawLocker<T_SDL_Control> Lock(*m_pView);
                       m_pView->SetState(GVS_PARALLEL_Y, 1, 1.0);
                       EXPECT_TRUE(IsFilled(WholeDisplay(), MARKER));
                       EXPECT_EQ(m_pView->m_dPosition, 1.0);
                   }
                   EXPECT_TRUE(IsFilled(TRect<int>(40, 40, 45, 200), BAR));
                   EXPECT_EQ(CountPixels(VIEW, MARKER), 0u);
               });
    Run();
}

TEST_F(GridViewTest, TheMessageBoxIsBlendedOverTheMiddle)
{
    AddView();
    m_pView->m_Text = "Line 1";
    Step(
        [&]
        {
            // 160 x 55 in the middle of the control.
            const TRect<int> Box(90, 92, 250, 147);
            // White under 0xFF6162 at 0.8.
            EXPECT_TRUE(HasPixel(Box.left, Box.top, 0xFF8181, 2));
            EXPECT_TRUE(HasPixel(Box.right - 1, Box.bottom - 1, 0xFF8181, 2));
            EXPECT_FALSE(HasPixel(Box.left - 1, Box.top, 0xFF8181, 2));
            const TRect<int> Text = BoundsOf(0xDEFFFF, Box, 8);
            EXPECT_TRUE(Text.IsValid()) << "the message in its colour";
            EXPECT_LE(std::abs((Text.left + Text.right) - (Box.left + Box.right)), 2)
                << RectText(Text);
        });
    Run();
}

// A first message draws its box alone; one that replaces another redraws
// the grid area, so that the box shows the new text as it would on a view
// that never showed the old one; one that goes leaves no box.
TEST_F(GridViewTest, AMessageReplacesTheOneBeforeItWhole)
{
    AddView();
    const TRect<int> Box(90, 92, 250, 147);
    auto BoxPixels = [Box]
    {
        std::vector<Uint32> Pixels;
        for (int y = Box.top; y < Box.bottom; ++y)
            for (int x = Box.left; x < Box.right; ++x)
                Pixels.push_back(ReadRawPixel(Display(), x, y));
        return Pixels;
    };
    std::vector<Uint32> Alone;
    Step(
        [&]
        {
            m_pView->SetMessage("Line 0.8");
            Alone = BoxPixels();
        });
    MarkedStep(MARKER,
               [&]
               {
                   m_pView->SetMessage("");
                   EXPECT_EQ(CountPixels(GRID_AREA, MARKER), 0u);
                   EXPECT_FALSE(BoundsOf(0xDEFFFF, Box, 8).IsValid()) << "no text left";
               });
    MarkedStep(
        MARKER,
        [&]
        {
            m_pView->SetMessage("Line 0.6");
            EXPECT_TRUE(IsFilled(
                TRect<int>(GRID_AREA.left, GRID_AREA.top, Box.left, GRID_AREA.bottom), MARKER))
                << "the box alone";
        });
    Step(
        [&]
        {
            m_pView->SetMessage("");
            m_pView->SetMessage("Line 0.6");
            m_pView->SetMessage("Line 0.8");
            EXPECT_TRUE(BoxPixels() == Alone) << "the earlier text shows through";
        });
    Run();
}

// ---------------------------------------------------------------------------
// Layout and axes

TEST_F(GridViewTest, ResizeKeepsTheAspectOfTheAxes)
{
    const struct
    {
        double m_dX;
        double m_dY;
        const char* m_pszRect;
    } Cases[] = {
        // The grid area keeps its width of 260 and drops to about 130 high.
        {10, 5, "[0;14 - 300;185)"},
        // It keeps its height of 160 and becomes about 80 wide.
        {5, 10, "[90;0 - 209;200)"},
    };
    for (const auto& Case : Cases)
    {
        TGridViewSDL_Control::TDefinition Definition;
        Definition.m_Rect = TRect<int>(0, 0, 300, 200);
        std::unique_ptr<TGridViewSDL_Control> pView(
            static_cast<TGridViewSDL_Control*>(Definition.CreateControl()));
        pView->SetXAxis(TSegment<double>(0, Case.m_dX), 1, "");
        pView->SetYAxis(TSegment<double>(0, Case.m_dY), 1, "");
        pView->Resize();
        EXPECT_EQ(RectText(pView->GetRect()), Case.m_pszRect) << Case.m_dX << " x " << Case.m_dY;
    }
}

// An axis's ruler range ends a pixel's worth beyond its extent, so that the
// last line lies on the grid area's last pixel; it follows the grid area's
// size at the time the axis is set.
TEST_F(GridViewTest, SettingAnAxisWidensItsRulerRangeByAPixel)
{
    AddView();
    EXPECT_DOUBLE_EQ(m_pView->GetXRulerRange().m_Last, 2.0 * 261 / 260);
    m_pView->SetYAxis(TSegment<double>(1, 3), 0.5, "");
    EXPECT_DOUBLE_EQ(m_pView->GetYRulerRange().m_First, 1.0);
    EXPECT_DOUBLE_EQ(m_pView->GetYRulerRange().m_Last, 1.0 + 2.0 * 161 / 160);
    EXPECT_EQ(m_pView->GetYRange().m_Last, 3.0);
    // A spacing that would never leave the grid's loops.
    EXPECT_EQ(ErrorTextOf([&] { m_pView->SetXAxis(TSegment<double>(0, 5), 0.0, ""); }),
              "Verification failed: \"Sign(dSpacing) > 0\".");
    EXPECT_EQ(m_pView->GetXRange().m_Last, 2.0);
}

// ---------------------------------------------------------------------------
// The loader

TEST_F(GridViewTest, LoaderReadsTheNode)
{
    const T_SGE_Font* pBigLabel =
        g_ProjectDeviceGlobals.m_Resources.GetFont(m_Map["IDF_BIG_LABEL"]);
    const struct
    {
        const char* m_pszKeys;
        const char* m_pszError;
    } Cases[] = {
        {"Rect = [0;0 - 300;200)\n", ""},
        {"Rect = [0;0 - 300;200)\nRulerSize = 24\nEnabled = true\nVisible = false\nFont = "
         "FONT_LABEL_SMALL\nTextColor = 1 2 3\nTextBG_Color = 4 5 6\n",
         ""},
        {"Rect = [0;0 - 300;200)\nFont = \n", ""},
        {"RulerSize = 24\n", "Parameter \"Rect\" not found."},
        {"Rect = [0;300 - 300;200)\n",
         "Verification failed: \"pDefinition->m_Rect.IsFlatValid()\"."},
        {"Rect = [0;0 - 300;200)\nFont = NOPE\n",
         "SDL resource ID definition for \"NOPE\" not found."},
    };
    for (const auto& Case : Cases)
    {
        std::unique_ptr<T_SDL_Control::TDefinition> pDefinition;
        EXPECT_EQ(LoadControlNode(Text(Path("node.conf")), "GridView", Case.m_pszKeys, m_Map,
                                  pDefinition),
                  Case.m_pszError)
            << Case.m_pszKeys;
        if (!pDefinition)
            continue;
        auto& Definition = dynamic_cast<TGridViewSDL_Control::TDefinition&>(*pDefinition);
        const std::string Keys = Case.m_pszKeys;
        const bool bAll = Keys.find("RulerSize") != std::string::npos;
        EXPECT_EQ(Definition.m_szRulerSize, bAll ? 24u : 20u);
        EXPECT_EQ(Definition.m_bEnabled, bAll);
        EXPECT_EQ(Definition.m_bVisible, !bAll);
        const T_SGE_Font* pFont = bAll
                                      ? g_ProjectDeviceGlobals.m_Resources.GetFont(FONT_LABEL_SMALL)
                                  : Keys.find("Font") != std::string::npos ? nullptr
                                                                           : pBigLabel;
        EXPECT_EQ(Definition.m_pFont, pFont) << Keys;
        EXPECT_EQ(Definition.m_TextColor, bAll ? 0x030201u : 0xDEFFFFu);
        EXPECT_EQ(Definition.m_TextBG_Color, bAll ? 0x060504u : 0xFF6162u);
        // Two screens made from one definition share nothing they free.
        std::unique_ptr<T_SDL_Control::TDefinition> pCopy(Definition.CreateCopy());
        std::unique_ptr<T_SDL_Control> pFirst(Definition.CreateControl());
        std::unique_ptr<T_SDL_Control> pSecond(pCopy->CreateControl());
        EXPECT_EQ(RectText(pSecond->GetRect()), "[0;0 - 300;200)");
    }
}

} // namespace
