// The rulers: the graduation by scale and unit, the label texts and their
// placement, and pictures of horizontal and vertical rulers drawn with the
// English interface file's ruler font.

#include "app/ruler.h"

#include "YRB_SDL/sdl_resource_storage.h"
#include "YRB_SDL/sdl_text.h"
#include "YRB_YTL/debug.h"
#include "YRB_YTL/exceptions.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"

#include "support/app_screen_fixture.h"
#include "support/text_gaps.h"
#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// ---------------------------------------------------------------------------
// Graduation, labels, placement

TEST(RulerGraduationTest, TheUnitsTextChoosesTheTableAndTheScaleItsRow)
{
    const struct
    {
        double m_dScale;
        const char* m_pszUnits;
        unsigned m_uH, m_uG, m_uE;
    } Cases[] = {
        // Metric: labels over 50 pixels apart get 10 divisions, 5 when the
        // label spacing is five times a power of ten or they are closer.
        {0.0003, "[m]", 4, 10, 20},
        {0.0005, "[m]", 10, 5, 50},
        {0.01, "[m]", 200, 10, 1000},
        {0.019, nullptr, 200, 10, 1000},
        {0.03, "", 400, 10, 2000},
        {0.05, "[cm]", 1000, 5, 5000},
        {0.5, "[m]", 10000, 5, 50000},
        {3, "[m]", 40000, 10, 200000},
        {50, "[m]", 300000, 5, 1000000},
        // Inches.
        {0.0005, "[in]", 10, 5, 50},
        {0.004, "[in]", 40, 4, 200},
        {0.01, "[in]", 200, 10, 1000},
        {0.1, "[in]", 2000, 8, 8000},
        {20, "[in]", 300000, 10, 1000000},
        // Feet: twelve divisions at the finest rows.
        {0.0005, "[ft]", 200, 12, 1000},
        {0.01, "[ft]", 200, 12, 1000},
        {0.03, "[ft]", 400, 2, 2000},
        {5, "[ft]", 100000, 5, 500000},
        // "[in]" goes before "[ft]".
        {0.01, "[ft] / [in]", 200, 10, 1000},
    };
    for (const auto& Case : Cases)
    {
        const TRulerGraduation Got = GetRulerGraduation(Case.m_dScale, Case.m_pszUnits);
        EXPECT_EQ(Case.m_uH, Got.m_uH) << Case.m_dScale << " " << Case.m_pszUnits;
        EXPECT_EQ(Case.m_uG, Got.m_uG) << Case.m_dScale << " " << Case.m_pszUnits;
        EXPECT_EQ(Case.m_uE, Got.m_uE) << Case.m_dScale << " " << Case.m_pszUnits;
    }
}

TEST(RulerGraduationTest, LabelsLoseDigitsAsTheScaleGrowsCoarse)
{
    const struct
    {
        double m_dValue;
        double m_dScale;
        const char* m_pszText;
    } Cases[] = {
        {1.234, 0.0005, "1.23"}, {0.5, 0.0009, "0.50"}, {1.26, 0.002, "1.20"},
        {1.26, 0.007, " 1.3"},   {7.9, 0.1, "7"},       {21.7, 0.5, "20"},
        {23.0, 0.5, "23"},       {124.0, 2, "100"},     {125.0, 2, "125"},
        {12.0, 0.15, "12"},
    };
    for (const auto& Case : Cases)
        EXPECT_STREQ(Case.m_pszText, FormatRulerLabel(Case.m_dValue, Case.m_dScale))
            << Case.m_dValue << " at " << Case.m_dScale;
}

TEST(RulerGraduationTest, LabelsThatWouldMoveByTheirWidthAreLeftOut)
{
    const struct
    {
        int m_iX;
        int m_iWidth;
        int m_iAreaStart, m_iAreaEnd;
        bool m_bDrawn;
        int m_iPlaced;
    } Cases[] = {
        {50, 10, 0, 200, true, 50},   {-3, 10, 0, 200, true, 2},     {-8, 10, 0, 200, false, 2},
        {195, 10, 0, 200, true, 188}, {199, 10, 0, 200, false, 188}, {20, 10, 30, 200, false, 32},
        {25, 10, 30, 200, true, 32},
    };
    for (const auto& Case : Cases)
    {
        int iPlaced = 0;
        EXPECT_EQ(Case.m_bDrawn, PlaceRulerLabel(Case.m_iX, Case.m_iWidth, Case.m_iAreaStart,
                                                 Case.m_iAreaEnd, iPlaced))
            << Case.m_iX;
        EXPECT_EQ(Case.m_iPlaced, iPlaced) << Case.m_iX;
    }
}

// ---------------------------------------------------------------------------
// Pictures

const unsigned BG = 0x202020;
const unsigned LINE = 0xFFFFFF;
const unsigned TEXT = 0x00FFFF;

// The display at 32 bits with the English interface file loaded; colours
// are read back from the display.
class RulerTest : public TAppScreenTest<>
{
protected:
    void SetUp() override
    {
        TAppScreenTest<>::SetUp();
        if (HasFatalFailure())
            return;
        LoadInterfaceFile("interface.conf");
        SDL_FillRect(Display(), nullptr, 0);
    }

    // A horizontal ruler 200 x 30 at (20, 40), ticks at the bottom.
    void DrawHorizontal(double dFirst, double dLast, const char* pszUnits)
    {
        DrawRuler(Display(), TPoint<int>(20, 40), TSize<unsigned>(200, 30), TSize<int>(1, 0),
                  TSegment<double>(dFirst, dLast), pszUnits, BG, LINE, TEXT, true, 0, 0);
    }

    // The strip columns (0 at the ruler's left) of the tick pixels just
    // above the base line, between two strip columns.
    static std::vector<int> TickColumns(int iFrom, int iTo)
    {
        std::vector<int> Columns;
        for (int x = iFrom; x < iTo; ++x)
            if (HasPixel(20 + x, 40 + 25, LINE))
                Columns.push_back(x);
        return Columns;
    }

    static size_t TextPixels(const TRect<int>& Region) { return CountPixels(Region, TEXT, 60); }
};

TEST_F(RulerTest, AHorizontalRulerLabelsEveryUnitAndTicksEveryTenth)
{
    // [0, 2] over 200 pixels: 0.01 units per pixel, labels 100 pixels apart.
    DrawHorizontal(0, 2, "[m]");

    // Base line on strip row 26 (t - 4), the whole length; nothing outside.
    EXPECT_TRUE(IsFilled(TRect<int>(20, 66, 220, 67), LINE));
    EXPECT_EQ(0u, CountPixels(TRect<int>(0, 0, 320, 40), LINE));
    EXPECT_EQ(0u, CountPixels(TRect<int>(220, 40, 320, 70), LINE));
    // Labels 0 and 1: 3 x 3 blocks on the base line.
    EXPECT_TRUE(IsFilled(TRect<int>(20, 65, 22, 68), LINE));
    EXPECT_TRUE(IsFilled(TRect<int>(20 + 99, 65, 20 + 102, 68), LINE));
    // Nine minor ticks between them, one every ten pixels.
    const std::vector<int> Ticks = TickColumns(3, 98);
    ASSERT_EQ(9u, Ticks.size());
    for (size_t sz = 0; sz < Ticks.size(); ++sz)
        EXPECT_NEAR(10 * static_cast<int>(sz + 1), Ticks[sz], 1);
    // Texts on the background above: "0" at the left end, "1" over its
    // tick, the units at the right end; "2" would have to leave its place
    // beside the units text and is left out.
    EXPECT_GT(TextPixels(TRect<int>(20, 40, 30, 63)), 0u);
    EXPECT_GT(TextPixels(TRect<int>(20 + 95, 40, 20 + 106, 63)), 0u);
    EXPECT_GT(TextPixels(TRect<int>(20 + 180, 40, 20 + 200, 63)), 0u);
    EXPECT_EQ(0u, TextPixels(TRect<int>(20 + 30, 40, 20 + 90, 70)));
    EXPECT_EQ(0u, TextPixels(TRect<int>(20 + 110, 40, 20 + 170, 70)));
    EXPECT_TRUE(HasPixel(20 + 60, 45, BG));
}

TEST_F(RulerTest, FeetHaveTwelveDivisionsPerLabel)
{
    DrawHorizontal(0, 2, "[ft]");

    EXPECT_EQ(11u, TickColumns(3, 98).size());
}

TEST_F(RulerTest, AReversedRangeRunsFromTheRight)
{
    // The value 0 at the right end, the units text at the left, by the
    // larger value.
    DrawHorizontal(2, 0, "[m]");

    EXPECT_TRUE(IsFilled(TRect<int>(20 + 199, 65, 20 + 200, 68), LINE));
    EXPECT_TRUE(IsFilled(TRect<int>(20 + 99, 65, 20 + 102, 68), LINE));
    EXPECT_GT(TextPixels(TRect<int>(20, 40, 20 + 20, 63)), 0u);
    EXPECT_GT(TextPixels(TRect<int>(20 + 190, 40, 20 + 200, 63)), 0u);
}

TEST_F(RulerTest, AFlatRangeGetsAHundredthPerPixel)
{
    DrawHorizontal(3, 3, nullptr);

    // Labels 3, 4 and 5 at strip columns 0, 100 and 200.
    EXPECT_TRUE(IsFilled(TRect<int>(20, 65, 22, 68), LINE));
    EXPECT_TRUE(IsFilled(TRect<int>(20 + 99, 65, 20 + 102, 68), LINE));
    EXPECT_TRUE(IsFilled(TRect<int>(20 + 199, 65, 20 + 200, 68), LINE));
    EXPECT_GT(TextPixels(TRect<int>(20 + 190, 40, 20 + 200, 63)), 0u);
}

TEST_F(RulerTest, AVerticalRulerHasItsFirstValueAtTheTop)
{
    // 30 x 200 at (100, 10), base line and ticks on the left.
    DrawRuler(Display(), TPoint<int>(100, 10), TSize<unsigned>(30, 200), TSize<int>(0, -1),
              TSegment<double>(0, 2), "[m]", BG, LINE, TEXT, true, 0, 0);

    // Base line in column 3, the whole height.
    EXPECT_TRUE(IsFilled(TRect<int>(103, 10, 104, 210), LINE));
    // Label 0 at the top row, label 1 a hundred rows down.
    EXPECT_TRUE(IsFilled(TRect<int>(102, 10, 105, 11), LINE));
    EXPECT_TRUE(IsFilled(TRect<int>(102, 10 + 98, 105, 10 + 101), LINE));
    EXPECT_GT(TextPixels(TRect<int>(100, 10, 130, 25)), 0u);
    // The units text at the bottom, by the larger value.
    EXPECT_GT(TextPixels(TRect<int>(100, 190, 130, 210)), 0u);
    EXPECT_EQ(0u, CountPixels(TRect<int>(130, 0, 320, 240), LINE));
}

TEST_F(RulerTest, ASquareRootScaleWithoutCoefficientIsLinear)
{
    DrawRuler(Display(), TPoint<int>(20, 40), TSize<unsigned>(200, 30), TSize<int>(1, 0),
              TSegment<double>(0, 0), "[m]", BG, LINE, TEXT, false, 0, 2);
    const std::vector<int> SquareRoot = TickColumns(0, 200);
    SDL_FillRect(Display(), nullptr, 0);
    DrawHorizontal(0, 2, "[m]");

    EXPECT_EQ(TickColumns(0, 200), SquareRoot);
}

// A ruler of a view, its length along the direction, and the texts it
// draws on the display.
struct TRulerCase
{
    TSize<int> m_Direction;
    TSegment<double> m_Range;
    const char* m_pszUnits;
};

const unsigned THIN_RULER = 24;

std::vector<T_SDL_DrawnText> DrawThinRuler(const TRulerCase& Case, const TRect<int>& Ruler)
{
    std::vector<T_SDL_DrawnText> Texts;
    g_SDL_TextWatcher = [&](const T_SDL_DrawnText& Text)
    {
        if (Text.m_pSurface == Display())
            Texts.push_back(Text);
    };
    DrawRuler(Display(), Ruler.GetTopLeft(),
              TSize<unsigned>(static_cast<unsigned>(Ruler.GetWidth()),
                              static_cast<unsigned>(Ruler.GetHeight())),
              Case.m_Direction, Case.m_Range, Case.m_pszUnits, BG, LINE, TEXT, true, 0, 0);
    g_SDL_TextWatcher = nullptr;
    return Texts;
}

// The rectangle of a thin ruler of the case's direction and the length at
// Origin.
TRect<int> ThinRuler(const TRulerCase& Case, const TPoint<int>& Origin, int iLength)
{
    const bool bVertical = Case.m_Direction.width == 0;
    const int THICKNESS = static_cast<int>(THIN_RULER);
    return TRect<int>(Origin.x, Origin.y, Origin.x + (bVertical ? THICKNESS : iLength),
                      Origin.y + (bVertical ? iLength : THICKNESS));
}

// Answers the first pair of texts that come closer than the gap between
// texts, as "a runs into b"; empty when none do.
std::string FirstTooClose(const std::vector<T_SDL_DrawnText>& Texts)
{
    for (size_t i = 0; i < Texts.size(); ++i)
        for (size_t j = i + 1; j < Texts.size(); ++j)
            if (TooClose(Texts[i], Texts[j]))
                return Text(Texts[i].m_Text) + " runs into " + Text(Texts[j].m_Text);
    return "";
}

// Rulers as thin as the views draw them, either way round and at scales
// whose labels crowd each other at the ends of the strip ("0.00.5",
// "5.05.5[m]"): every label and the units text stand whole inside the ruler,
// and none comes closer to another than the gap between texts.
TEST_F(RulerTest, LabelsStandWholeAndApartOnAThinRuler)
{
    const TRulerCase Cases[] = {
        {{1, 0}, {0, 5.9}, "[m]"},       {{1, 0}, {9990, 9996}, "[ft]"},
        {{1, 0}, {5.9, 0}, "[m]"},       {{0, 1}, {0, 4.6}, "[cm]"},
        {{0, -1}, {0, 4.6}, "[cm]"},     {{0, 1}, {0, 9999}, "[in]"},
        {{0, -1}, {0.35, 7.1}, nullptr}, {{1, 0}, {0.02, 0.6}, "[s]"},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(std::to_string(Case.m_Range.m_First) + " " +
                     std::to_string(Case.m_Range.m_Last));
        const TRect<int> Ruler =
            ThinRuler(Case, TPoint<int>(20, 10), Case.m_Direction.width == 0 ? 200 : 560);
        const std::vector<T_SDL_DrawnText> Texts = DrawThinRuler(Case, Ruler);
        EXPECT_LE(2u, Texts.size());
        for (const T_SDL_DrawnText& Drawn : Texts)
        {
            const TRect<int>& Ink = Drawn.m_Rect;
            EXPECT_TRUE(Ink.left >= Ruler.left && Ink.right <= Ruler.right &&
                        Ink.top >= Ruler.top && Ink.bottom <= Ruler.bottom)
                << Text(Drawn.m_Text) << " at " << RectText(Ink);
        }
        EXPECT_EQ("", FirstTooClose(Texts));
    }
}

// The 3D views' rulers of a metre's grid in centimetres and of a depth of
// some metres, either way round and at every length a view can give them:
// the label next to the units text keeps the gap from it ("80X [cm]").
TEST_F(RulerTest, NoLabelRunsIntoTheUnitsTextAtAnyLength)
{
    const TRulerCase Cases[] = {
        {{1, 0}, {0, 100}, "X [cm]"},  {{-1, 0}, {0, 100}, "X [cm]"}, {{0, 1}, {100, 0}, "Y [cm]"},
        {{0, -1}, {100, 0}, "Y [cm]"}, {{0, 1}, {0, 475.94}, "[cm]"}, {{1, 0}, {0, 400}, "X [in]"},
    };
    for (const auto& Case : Cases)
        for (int iLength = 100; iLength <= 640; ++iLength)
        {
            SCOPED_TRACE(std::string(Case.m_pszUnits) + " over " + std::to_string(iLength));
            ASSERT_EQ("", FirstTooClose(
                              DrawThinRuler(Case, ThinRuler(Case, TPoint<int>(0, 0), iLength))));
        }
}

TEST_F(RulerTest, AMissingFontDrawsNothing)
{
    g_ProjectDeviceGlobals.m_Resources.Clear();
    GetErrorText() = "";

    EXPECT_THROW(DrawHorizontal(0, 2, "[m]"), T_YRB_Exception);

    EXPECT_EQ("Verification failed: \"szID < m_Fonts.GetN() && m_Fonts[szID]\".",
              Text(GetErrorText()));
    EXPECT_EQ(0u, CountPixels(WholeDisplay(), LINE));
    GetErrorText() = "";
}

} // namespace
