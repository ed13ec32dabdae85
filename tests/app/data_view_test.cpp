// The data view on the unit's display with the shipped English resources: a
// picture of the screen buffer copied at 8, 16 and 32 bits per pixel with the
// background around it, the value mapping of its axes, marker lines that
// touch only their own row or column, the lines update lock, the circle, the
// rulers, the checks of the picture rectangle and the line index, and the
// loader.

#include "app/custom_controls.h"

#include "YRB_SDL/sdl_draw.h"
#include "app/project_device_globals.h"

#include "support/app_screen_fixture.h"
#include "support/control_node.h"
#include "support/update_log.h"
#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{

const unsigned RED = 0x0000FF;
const unsigned GREEN = 0x00FF00;
const unsigned BLUE = 0xFF0000;
const unsigned YELLOW = 0x00FFFF;
const unsigned WHITE = 0xFFFFFF;
const unsigned MARKER = 0x808000;

// The view [20;20 - 160;160) with rulers of 20 on all sides: an inner area
// of 100 x 100 from (40;40). The picture is 60 x 50 pixels of the buffer
// from (900;400), so it lies on [40;40 - 100;90).
const TRect<int> VIEW(20, 20, 160, 160);
const TRect<int> INNER(40, 40, 140, 140);
const TRect<unsigned> DATA(900, 400, 960, 450);
const TRect<int> IMAGE(40, 40, 100, 90);

// A raw pixel value of the buffer's picture, cut to the pixel's size.
Uint32 PictureValue(unsigned x, unsigned y)
{
    return (x * 2654435761u) ^ (y * 40503u);
}

Uint32 PixelMask()
{
    const unsigned uBytes = Display()->format->BytesPerPixel;
    return uBytes == 4 ? 0xFFFFFFFFu : (1u << (8 * uBytes)) - 1;
}

class DataViewTest : public TAppScreenTest<>
{
protected:
    void SetUp() override
    {
        TAppScreenTest<>::SetUp();
        if (HasFatalFailure())
            return;
        LoadInterfaceFile("interface.conf");
        FillBuffer();
    }

    void TearDown() override
    {
        SetSDL_UpdateObserver(nullptr, nullptr);
        TAppScreenTest<>::TearDown();
    }

    static void FillBuffer()
    {
        const unsigned uBytes = Display()->format->BytesPerPixel;
        auto* pBuffer = static_cast<uint8_t*>(g_ProjectDeviceGlobals.m_pScreenBuffer);
        for (unsigned y = 0; y < SB_HEIGHT; ++y)
            for (unsigned x = 0; x < SB_WIDTH; ++x)
            {
                const Uint32 Value = PictureValue(x, y);
                std::memcpy(pBuffer + (size_t(y) * SB_WIDTH + x) * uBytes, &Value, uBytes);
            }
    }

    static TDataViewSDL_Control::TDefinition Definition(const TRect<int>& Rect)
    {
        TDataViewSDL_Control::TDefinition Result;
        Result.m_Rect = Rect;
        return Result;
    }

    TDataViewSDL_Control* AddView(const TRect<unsigned>& Data = DATA)
    {
        m_pView = Add<TDataViewSDL_Control>(Definition(VIEW));
        m_pView->m_DataRect = Data;
        return m_pView;
    }

    // Whether the display shows the picture over the whole rectangle.
    bool ShowsPicture(const TRect<int>& Rect) const
    {
        for (int y = Rect.top; y < Rect.bottom; ++y)
            for (int x = Rect.left; x < Rect.right; ++x)
            {
                const unsigned uX = m_pView->m_DataRect.left + unsigned(x - IMAGE.left);
                const unsigned uY = m_pView->m_DataRect.top + unsigned(y - IMAGE.top);
                if (ReadRawPixel(Display(), x, y) != (PictureValue(uX, uY) & PixelMask()))
                    return false;
            }
        return true;
    }

    void Watch()
    {
        m_Updates.m_Rects.clear();
        SetSDL_UpdateObserver(TUpdates::Record, &m_Updates);
    }

    std::vector<std::string> Watched()
    {
        SetSDL_UpdateObserver(nullptr, nullptr);
        return m_Updates.m_Rects;
    }

    // The one-pixel row or column of the inner area at y or x.
    static TRect<int> Row(int y) { return TRect<int>(IMAGE.left, y, IMAGE.right, y + 1); }
    static TRect<int> Column(int x) { return TRect<int>(x, IMAGE.top, x + 1, IMAGE.bottom); }

    TDataViewSDL_Control* m_pView = nullptr;
    TUpdates m_Updates;
};

// ---------------------------------------------------------------------------
// The picture at 8, 16 and 32 bits per pixel

class DataViewDepth : public DataViewTest, public testing::WithParamInterface<unsigned>
{
protected:
    DataViewDepth() { m_uBPP = GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(BitsPerPixel, DataViewDepth, testing::Values(8u, 16u, 32u));

// The whole inner area on activation; then a rectangle across the picture's
// edge: its picture part copied, the rest background, each put on the
// display once.
TEST_P(DataViewDepth, CopiesThePictureAndFillsAroundIt)
{
    AddView();
    Step(
        [&]
        {
            EXPECT_TRUE(ShowsPicture(IMAGE));
            for (const TRect<int>& Around :
                 {TRect<int>(100, 40, 140, 140), TRect<int>(40, 90, 100, 140)})
                EXPECT_EQ(CountMappedPixels(Around, WHITE), Area(Around));
        });
    MarkedStep(MARKER,
               [&]
               {
                   Watch();
                   m_pView->DrawData(TRect<int>(80, 30, 120, 70));
                   EXPECT_EQ(Watched(),
                             (std::vector<std::string>{"[100;40 - 120;70)", "[80;40 - 100;70)"}))
                       << "the background first; the part above the inner area is not the "
                          "view's";
                   EXPECT_TRUE(ShowsPicture(TRect<int>(80, 40, 100, 70)));
                   EXPECT_EQ(CountMappedPixels(TRect<int>(100, 40, 120, 70), WHITE), 20u * 30);
                   EXPECT_EQ(CountMappedPixels(TRect<int>(80, 30, 120, 40), MARKER), 40u * 10);
               });
    Run();
}

// The view alone: the shipped pictures have no 24-bit form.
class DataViewAt24 : public TAppScreenTest<>
{
protected:
    DataViewAt24() { m_uBPP = 24; }
};

TEST_F(DataViewAt24, OtherPixelSizesAreRefused)
{
    TDataViewSDL_Control::TDefinition Definition;
    Definition.m_Rect = VIEW;
    std::unique_ptr<T_SDL_Control> pControl(Definition.CreateControl());
    auto& View = static_cast<TDataViewSDL_Control&>(*pControl);
    View.m_DataRect = DATA;
    EXPECT_EQ(ErrorTextOf([&] { View.DrawData(INNER); }),
              "Unsupported color depth for data view rendering.");
}

// ---------------------------------------------------------------------------
// Axes

TEST_F(DataViewTest, ANewViewShowsTheBackgroundOverTenUnitsEachWay)
{
    AddView(TRect<unsigned>());
    EXPECT_EQ(m_pView->m_HorzRange.m_Last, 10.0);
    EXPECT_DOUBLE_EQ(m_pView->m_HorzVisibleRange.m_Last, 10.1);
    EXPECT_DOUBLE_EQ(m_pView->m_VertVisibleRange.m_Last, 10.1);
    EXPECT_EQ(Text(m_pView->m_HorzUnits), "");
    EXPECT_EQ(m_pView->m_HorzLines.GetN() + m_pView->m_VertLines.GetN(), 0u);
    EXPECT_FALSE(m_pView->m_bCircleShown);
    Step([&] { EXPECT_TRUE(IsFilled(INNER, WHITE)); });
    Run();
}

// The value v lies trunc((v - first) x picture width / visible span) pixels
// from the near edge: over 100 pixels of [0, 10.1), 10 is the last pixel.
TEST_F(DataViewTest, ValuesMapOntoThePictureFromEitherEdge)
{
    AddView(TRect<unsigned>(0, 0, 100, 100));
    const struct
    {
        bool m_bFlip;
        double m_dValue;
        int m_iOffset;
    } Cases[] = {{false, 0, 0}, {false, 10, 99}, {false, 5, 49}, {true, 0, 99}, {true, 10, 0}};
    for (const auto& Case : Cases)
    {
        m_pView->SetHorzRange(TSegment<double>(0, 10), Case.m_bFlip, "");
        m_pView->SetVertRange(TSegment<double>(0, 10), Case.m_bFlip, "", true, 0, 0, 0);
        m_pView->m_dCircleX = Case.m_dValue;
        m_pView->m_dCircleY = Case.m_dValue;
        const TPoint<int> Point = m_pView->GetCirclePoint();
        EXPECT_EQ(Point.x, INNER.left + Case.m_iOffset) << Case.m_bFlip << " " << Case.m_dValue;
        EXPECT_EQ(Point.y, INNER.top + Case.m_iOffset) << Case.m_bFlip << " " << Case.m_dValue;
    }
}

// ---------------------------------------------------------------------------
// Marker lines

// Over the 100 inner pixels of [0, 10.1) the 60 x 50 picture maps 1.01 units
// to 6 columns or 5 rows.
TEST_F(DataViewTest, LinesTouchOnlyTheirOwnRowOrColumn)
{
    AddView();
    m_pView->SetNHorzLines(2);
    m_pView->SetNVertLines(1);
    // Row and column of a value: 2.5 -> 12, 5 -> 24, 7 -> 34 rows; 3 -> 17
    // columns. Row 12 crosses column 17 in a dash of the column's line.
    const TRect<int> Row2_5 = Row(IMAGE.top + 12);
    const TRect<int> Row5 = Row(IMAGE.top + 24);
    const TRect<int> Row7 = Row(IMAGE.top + 34);
    const TRect<int> Column3 = Column(IMAGE.left + 17);
    Step(
        [&]
        {
            Watch();
            m_pView->SetHorzLine(0, 2.5, RED);
            m_pView->SetHorzLine(1, 5.0, GREEN);
            m_pView->SetVertLine(0, 3.0, BLUE);
            EXPECT_EQ(Watched(), (std::vector<std::string>{RectText(Row2_5), RectText(Row5),
                                                           RectText(Column3)}))
                << "hidden lines coming into range draw only themselves";
            // Dashes of 5 from the left, gaps of 6: six of them over 60.
            EXPECT_EQ(CountPixels(Row2_5, RED), 6u * 5);
            EXPECT_TRUE(HasPixel(IMAGE.left, Row2_5.top, RED));
            EXPECT_FALSE(HasPixel(IMAGE.left + 5, Row2_5.top, RED));

            Watch();
            m_pView->SetHorzLine(0, 2.5, YELLOW);
            EXPECT_EQ(Watched(), std::vector<std::string>{RectText(Row2_5)}) << "recoloured";
            EXPECT_EQ(CountPixels(Row2_5, YELLOW), 6u * 5);

            Watch();
            m_pView->SetHorzLine(0, 2.5, YELLOW);
            m_pView->SetHorzLine(0, 2.5 + 5e-9, YELLOW);
            EXPECT_TRUE(Watched().empty()) << "unchanged";

            Watch();
            m_pView->SetHorzLine(0, 7.0, YELLOW);
            EXPECT_EQ(Watched(), (std::vector<std::string>{RectText(Row2_5), RectText(Column3),
                                                           RectText(Row7), RectText(Row5)}))
                << "the old row restored, then every line again";
            EXPECT_EQ(CountPixels(Row2_5, YELLOW), 0u);
            EXPECT_TRUE(HasPixel(Column3.left, Row2_5.top, BLUE)) << "the crossing line redrawn";

            Watch();
            m_pView->HideHorzLine(1);
            m_pView->HideHorzLine(1);
            EXPECT_EQ(Watched(), (std::vector<std::string>{RectText(Row5), RectText(Column3),
                                                           RectText(Row7)}));
            EXPECT_EQ(m_pView->m_HorzLines[1], m_pView->m_VertVisibleRange.m_First - 1);
            EXPECT_TRUE(ShowsPicture(TRect<int>(IMAGE.left, Row5.top, Column3.left, Row5.bottom)));
        });
    Run();
}

// A line at the visible range's end is in range, just past it not; the first
// lies one column past the picture, on the background.
TEST_F(DataViewTest, ALineAtTheEndOfTheVisibleRangeIsInRange)
{
    AddView();
    m_pView->SetNVertLines(1);
    const double dEnd = m_pView->m_HorzVisibleRange.m_Last;
    Step(
        [&]
        {
            Watch();
            m_pView->SetVertLine(0, dEnd + 2e-8, RED);
            m_pView->SetVertLine(0, dEnd + 5e-9, RED);
            EXPECT_EQ(Watched(), std::vector<std::string>{RectText(Column(IMAGE.right))});
            EXPECT_TRUE(HasPixel(IMAGE.right, IMAGE.top, RED));
        });
    Run();
}

// With a picture as large as the inner area, a line there lies on the ruler
// beside it, where restoring the picture could not erase it: it is not drawn.
TEST_F(DataViewTest, LinesStayWithinTheInnerArea)
{
    AddView(TRect<unsigned>(0, 0, 100, 100));
    m_pView->SetNVertLines(1);
    m_pView->SetNHorzLines(1);
    Step(
        [&]
        {
            Watch();
            m_pView->SetVertLine(0, m_pView->m_HorzVisibleRange.m_Last, RED);
            m_pView->SetHorzLine(0, m_pView->m_VertVisibleRange.m_Last, RED);
            EXPECT_TRUE(Watched().empty());
            EXPECT_EQ(CountPixels(TRect<int>(140, 40, 141, 140), RED), 0u);
            EXPECT_EQ(CountPixels(TRect<int>(40, 140, 140, 141), RED), 0u);
        });
    Run();
}

// While a lock lives the lines stay erased and moves draw nothing; its end
// draws them once, at their new places.
TEST_F(DataViewTest, TheLinesUpdateLockMovesLinesWithOneEraseAndOneDraw)
{
    AddView();
    m_pView->SetNHorzLines(2);
    Step(
        [&]
        {
            m_pView->SetHorzLine(0, 2.0, RED);
            m_pView->SetHorzLine(1, 5.0, GREEN);
            Watch();
            {
                TDataViewSDL_Control::TLinesUpdateLock Lock(*m_pView);
                EXPECT_TRUE(ShowsPicture(IMAGE)) << "erased";
                {
                    TDataViewSDL_Control::TLinesUpdateLock Inner(*m_pView);
                    m_pView->SetHorzLine(0, 7.0, RED);
                }
                m_pView->SetHorzLine(1, 2.0, GREEN);
                m_pView->DrawLines();
                EXPECT_TRUE(ShowsPicture(IMAGE)) << "nothing drawn";
            }
            EXPECT_EQ(Watched(), (std::vector<std::string>{
                                     RectText(Row(IMAGE.top + 9)), RectText(Row(IMAGE.top + 24)),
                                     RectText(Row(IMAGE.top + 9)), RectText(Row(IMAGE.top + 24)),
                                     RectText(Row(IMAGE.top + 34)), RectText(Row(IMAGE.top + 9))}))
                << "two erases on entry (nested), two draws at the end";
            EXPECT_GT(CountPixels(Row(IMAGE.top + 34), RED), 0u);
            EXPECT_GT(CountPixels(Row(IMAGE.top + 9), GREEN), 0u);
        });
    Run();
}

// ---------------------------------------------------------------------------
// The circle

TEST_F(DataViewTest, TheCircleRestoresThePictureUnderTheOldOne)
{
    AddView();
    m_pView->SetNHorzLines(1);
    Step(
        [&]
        {
            m_pView->SetHorzLine(0, 2.0, RED);
            // Centre (3; 3) is pixel (17; 14) of the picture; a radius of 1
            // unit is trunc(60 / 10.1) = 5 pixels, drawn two pixels thick.
            m_pView->SetCircle(3.0, 3.0, 1.0, GREEN);
            EXPECT_EQ(m_pView->GetCircleRadius(), 5);
            EXPECT_EQ(RectText(BoundsOf(GREEN, INNER)), "[52;48 - 64;60)");
            EXPECT_EQ(CountPixels(Row(IMAGE.top + 9), RED), 0u) << "lines wait for DrawLines";
            m_pView->HideCircle();
            EXPECT_TRUE(ShowsPicture(IMAGE));
            m_pView->ShowCircle();
            EXPECT_EQ(RectText(BoundsOf(GREEN, INNER)), "[52;48 - 64;60)");
        });
    Run();
}

// ---------------------------------------------------------------------------
// Rulers

TEST_F(DataViewTest, WithoutRulersThePictureTakesTheWholeControl)
{
    TDataViewSDL_Control::TDefinition Definition = DataViewTest::Definition(VIEW);
    Definition.m_Rulers = TRect<bool>(false, false, false, false);
    m_pView = Add<TDataViewSDL_Control>(Definition);
    m_pView->m_DataRect = TRect<unsigned>(0, 0, 140, 140);
    Step(
        [&]
        {
            EXPECT_EQ(RectText(m_pView->GetInnerRect()), RectText(VIEW));
            EXPECT_EQ(RectText(m_pView->GetDataImageRect()), RectText(VIEW));
            for (const TPoint<int> Corner : {TPoint<int>(20, 20), TPoint<int>(159, 159)})
                EXPECT_EQ(ReadRawPixel(Display(), Corner.x, Corner.y),
                          PictureValue(unsigned(Corner.x - 20), unsigned(Corner.y - 20)) &
                              PixelMask());
        });
    Run();
}

// A depth ruler starts a quarter of the 200 inner rows down; its column above
// is background.
TEST_F(DataViewTest, ADepthRulerStartsAtTheGround)
{
    m_pView = Add<TDataViewSDL_Control>(Definition(TRect<int>(0, 0, 200, 240)));
    m_pView->SetVertRange(TSegment<double>(0, 10), false, "[m]", false, 0.5, 10, 0.25);
    Step(
        [&]
        {
            for (const int x : {0, 180})
            {
                EXPECT_TRUE(IsFilled(TRect<int>(x, 0, x + 20, 70), WHITE)) << x;
                EXPECT_GT(CountPixels(TRect<int>(x, 70, x + 20, 220), 0x000000), 20u) << x;
            }
            for (const TPoint<int> Corner : {TPoint<int>(0, 220), TPoint<int>(180, 220)})
                EXPECT_TRUE(
                    IsFilled(TRect<int>(Corner.x, Corner.y, Corner.x + 20, Corner.y + 20), WHITE));
        });
    Run();
}

// ---------------------------------------------------------------------------
// Checks

TEST_F(DataViewTest, APictureBeyondTheBufferOrALineBeyondTheCountIsRefused)
{
    AddView();
    m_pView->SetNHorzLines(2);
    const std::string PICTURE =
        "Verification failed: \"m_DataRect.right <= SB_WIDTH && m_DataRect.bottom <= "
        "SB_HEIGHT\".";
    const std::string HORZ = "Verification failed: \"szI < m_HorzLines.GetN()\".";
    const std::string VERT = "Verification failed: \"szI < m_VertLines.GetN()\".";
    Step(
        [&]
        {
            for (const TRect<unsigned>& Data :
                 {TRect<unsigned>(1000, 0, 1030, 10), TRect<unsigned>(0, 500, 10, 513)})
            {
                m_pView->m_DataRect = Data;
                EXPECT_EQ(ErrorTextOf([&] { m_pView->DrawData(INNER); }), PICTURE);
            }
            m_pView->m_DataRect = TRect<unsigned>(964, 462, 1024, 512);
            EXPECT_EQ(ErrorTextOf([&] { m_pView->DrawData(INNER); }), "") << "up to the edge";
            EXPECT_EQ(ErrorTextOf([&] { m_pView->SetHorzLine(2, 1.0, RED); }), HORZ);
            EXPECT_EQ(ErrorTextOf([&] { m_pView->HideHorzLine(5); }), HORZ);
            EXPECT_EQ(ErrorTextOf([&] { m_pView->DrawHorzLine(2); }), HORZ);
            EXPECT_EQ(ErrorTextOf([&] { m_pView->SetVertLine(0, 1.0, RED); }), VERT);
            EXPECT_EQ(ErrorTextOf([&] { m_pView->HideVertLine(0); }), VERT);
            EXPECT_EQ(ErrorTextOf([&] { m_pView->SetHorzLine(1, 1.0, RED); }), "");
        });
    Run();
}

// The rulers must leave at least a pixel each way: the visible ranges divide
// by the inner area's extents. The half-made control is released.
TEST_F(DataViewTest, RulersThatLeaveNoInnerAreaAreRefused)
{
    const struct
    {
        TRect<int> m_Rect;
        TRect<bool> m_Rulers;
        const char* m_pszError;
    } Cases[] = {
        {TRect<int>(0, 0, 40, 100), TRect<bool>(true, true, true, true),
         "Verification failed: \"GetInnerRect().IsValid()\"."},
        {TRect<int>(0, 0, 100, 20), TRect<bool>(false, true, false, false),
         "Verification failed: \"GetInnerRect().IsValid()\"."},
        {TRect<int>(0, 0, 41, 41), TRect<bool>(true, true, true, true), ""},
        {TRect<int>(0, 0, 40, 100), TRect<bool>(true, false, false, false), ""},
    };
    for (const auto& Case : Cases)
    {
        TDataViewSDL_Control::TDefinition Definition = DataViewTest::Definition(Case.m_Rect);
        Definition.m_Rulers = Case.m_Rulers;
        std::unique_ptr<T_SDL_Control> pControl;
        EXPECT_EQ(ErrorTextOf([&] { pControl.reset(Definition.CreateControl()); }), Case.m_pszError)
            << RectText(Case.m_Rect);
    }
}

// ---------------------------------------------------------------------------
// The loader

TEST_F(DataViewTest, LoaderReadsTheNode)
{
    const struct
    {
        const char* m_pszKeys;
        const char* m_pszError;
    } Cases[] = {
        {"Rect = [0;0 - 300;200)\n", ""},
        {"Rect = [0;0 - 300;200)\nRulerSize = 24\nEnabled = true\nVisible = false\n"
         "Rulers = [false;true - false;true)\n",
         ""},
        {"RulerSize = 24\n", "Parameter \"Rect\" not found."},
        {"Rect = [300;0 - 0;200)\n", "Verification failed: \"pDefinition->m_Rect.IsFlatValid()\"."},
        {"Rect = [0;0 - 300;200)\nRulers = [true;true - true)\n",
         "Invalid format: \"[true;true - true)\"."},
    };
    for (const auto& Case : Cases)
    {
        T_SDL_ResourceID_Map Map;
        std::unique_ptr<T_SDL_Control::TDefinition> pDefinition;
        EXPECT_EQ(
            LoadControlNode(Text(Path("node.conf")), "DataView", Case.m_pszKeys, Map, pDefinition),
            Case.m_pszError)
            << Case.m_pszKeys;
        if (!pDefinition)
            continue;
        auto& Definition = dynamic_cast<TDataViewSDL_Control::TDefinition&>(*pDefinition);
        const bool bAll = std::string(Case.m_pszKeys).find("RulerSize") != std::string::npos;
        EXPECT_EQ(Definition.m_szRulerSize, bAll ? 24u : 20u);
        EXPECT_EQ(Definition.m_bEnabled, bAll);
        EXPECT_EQ(Definition.m_bVisible, !bAll);
        EXPECT_EQ(Definition.m_Rulers.left, !bAll);
        EXPECT_TRUE(Definition.m_Rulers.top);
        EXPECT_EQ(Definition.m_Rulers.right, !bAll);
        EXPECT_TRUE(Definition.m_Rulers.bottom);
        // Two screens made from one definition share nothing they free.
        std::unique_ptr<T_SDL_Control::TDefinition> pCopy(Definition.CreateCopy());
        std::unique_ptr<T_SDL_Control> pFirst(Definition.CreateControl());
        std::unique_ptr<T_SDL_Control> pSecond(pCopy->CreateControl());
        EXPECT_EQ(RectText(static_cast<TDataViewSDL_Control&>(*pSecond).GetInnerRect()),
                  bAll ? "[0;24 - 300;176)" : "[20;20 - 280;180)");
    }
}

} // namespace
