#include "YRB_SDL/sdl_text.h"
#include "YRB_SDL/sge_font.h"
#include "YRB_YTL/debug.h"

#include "support/system_font.h"

#include <gtest/gtest.h>

#include <sge.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Defined with the font tests: starts the font engine once per process.
void StartFontEngineForTests();

// Text is checked by relations (sizes in line heights, placement against the
// same lines drawn one by one at the expected points, no ink outside the
// clip), never against the glyphs' own pixels.

// For failure messages; beside the type, where lookup finds it.
static std::ostream& operator<<(std::ostream& Stream, const TRect<int>& Rect)
{
    return Stream << "{" << Rect.left << ", " << Rect.top << ", " << Rect.right << ", "
                  << Rect.bottom << "}";
}

namespace
{

const unsigned g_uRed = 0x0000FF;

using TSurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

// A black 32-bit software surface, red in the high byte unless asked otherwise.
TSurfacePtr NewSurface(int iWidth, int iHeight, bool bBlueHigh = false)
{
    const Uint32 uHigh = 0x00FF0000, uLow = 0x000000FF;
    SDL_Surface* pSurface =
        SDL_CreateRGBSurface(SDL_SWSURFACE, iWidth, iHeight, 32, bBlueHigh ? uLow : uHigh,
                             0x0000FF00, bBlueHigh ? uHigh : uLow, 0);
    return TSurfacePtr(pSurface, SDL_FreeSurface);
}

Uint32 GetPixel(SDL_Surface* pSurface, int iX, int iY)
{
    const Uint8* pRow = static_cast<const Uint8*>(pSurface->pixels) + iY * pSurface->pitch;
    return reinterpret_cast<const Uint32*>(pRow)[iX];
}

bool Contains(const TRect<int>& Rect, int iX, int iY)
{
    return Rect.left <= iX && iX < Rect.right && Rect.top <= iY && iY < Rect.bottom;
}

struct TInk
{
    size_t szInside = 0;
    size_t szOutside = 0;
};

// Counts the non-black pixels inside and outside the rectangle.
TInk CountInk(SDL_Surface* pSurface, const TRect<int>& Rect)
{
    TInk Ink;
    for (int iY = 0; iY < pSurface->h; ++iY)
        for (int iX = 0; iX < pSurface->w; ++iX)
            if (GetPixel(pSurface, iX, iY) != 0)
                ++(Contains(Rect, iX, iY) ? Ink.szInside : Ink.szOutside);
    return Ink;
}

// The number of pixels in which the two surfaces of equal size differ.
size_t CountDifferences(SDL_Surface* pA, SDL_Surface* pB)
{
    size_t szN = 0;
    for (int iY = 0; iY < pA->h; ++iY)
        for (int iX = 0; iX < pA->w; ++iX)
            szN += GetPixel(pA, iX, iY) != GetPixel(pB, iX, iY);
    return szN;
}

TRect<int> ClipOf(SDL_Surface* pSurface)
{
    SDL_Rect Clip;
    SDL_GetClipRect(pSurface, &Clip);
    return TRect<int>(Clip.x, Clip.y, Clip.x + Clip.w, Clip.y + Clip.h);
}

void SetClip(SDL_Surface* pSurface, const TRect<int>& Rect)
{
    SDL_Rect Clip = {static_cast<Sint16>(Rect.left), static_cast<Sint16>(Rect.top),
                     static_cast<Uint16>(Rect.GetWidth()), static_cast<Uint16>(Rect.GetHeight())};
    SDL_SetClipRect(pSurface, &Clip);
}

// Rounds toward minus infinity, written independently of a shift.
int FloorHalf(int iValue)
{
    return iValue >= 0 ? iValue / 2 : -((1 - iValue) / 2);
}

int ExpectedStart(int iLow, int iHigh, int iExtent, int iEdge, TAlignment Alignment)
{
    switch (Alignment)
    {
    case ALIGN_MIN:
        return iLow + iEdge;
    case ALIGN_MAX:
        return iHigh - iExtent - iEdge;
    default:
        return FloorHalf(iLow + iHigh - iExtent);
    }
}

std::vector<std::string> SplitLines(const std::string& Text)
{
    std::vector<std::string> Lines(1);
    for (char c : Text)
        if (c == '\n')
            Lines.emplace_back();
        else
            Lines.back() += c;
    return Lines;
}

class SDL_Text : public testing::Test
{
protected:
    // SDL stays started, as in the program; each case runs in a process of its own.
    static void SetUpTestSuite() { ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0); }

    void SetUp() override
    {
        StartFontEngineForTests();
        // Exact ink colours need plain glyphs; the toolkit's start-up switches
        // anti-aliasing on for the whole process.
        sge_TTF_AAOff();
        m_Font.Load(SYSTEM_FONT_FILE, 14);
        m_pFont = m_Font.m_pFont;
        m_iHeight = sge_TTF_FontHeight(m_pFont);
    }

    int Width(const std::string& Line)
    {
        std::string Copy = Line;
        return sge_TTF_TextSize(m_pFont, &Copy[0]).w;
    }

    // The text drawn line by line at the points the alignment rules give,
    // clipped to the rectangle.
    void DrawExpected(SDL_Surface* pSurface, const std::string& Text, const TRect<int>& Rect,
                      const TSize<int>& Edges, const TSize<TAlignment>& Alignment,
                      const TSize<int>& Offset)
    {
        const std::vector<std::string> Lines = SplitLines(Text);
        const int iTextHeight = static_cast<int>(Lines.size()) * m_iHeight;
        int iBaseline =
            ExpectedStart(Rect.top, Rect.bottom, iTextHeight, Edges.height, Alignment.height) +
            sge_TTF_FontAscent(m_pFont) + Offset.height;
        SetClip(pSurface, Rect);
        for (const std::string& Line : Lines)
        {
            const int iLeft =
                ExpectedStart(Rect.left, Rect.right, Width(Line), Edges.width, Alignment.width);
            DrawSDL_SingleLineText(pSurface, m_pFont, Line.c_str(),
                                   TPoint<int>(iLeft + Offset.width, iBaseline), g_uRed);
            iBaseline += m_iHeight;
        }
        SDL_SetClipRect(pSurface, nullptr);
    }

    TOuterBlockGuard m_Guard;
    T_SGE_Font m_Font;
    _sge_TTFont* m_pFont = nullptr;
    int m_iHeight = 0;
};

TEST_F(SDL_Text, MeasuresEveryLine)
{
    const int iAb = Width("ab"), iWide = Width("Wide line");
    ASSERT_GT(iAb, 0);
    ASSERT_GT(iWide, iAb);
    const struct
    {
        const char* pszText;
        int iWidth;
        int iLines;
    } Cases[] = {
        {"", 0, 0},
        {"ab", iAb, 1},
        {"ab\n", iAb, 2},
        {"ab\n\nWide line", iWide, 3},
        {"Wide line\n\nab", iWide, 3},
        {"Wide line\n\nab\n", iWide, 4},
        {"\n", 0, 2},
        {"\n\n\n", 0, 4},
    };
    for (const auto& Case : Cases)
    {
        const TSize<size_t> Size = GetSDL_TextSize(m_pFont, Case.pszText);
        EXPECT_EQ(Size.width, static_cast<size_t>(Case.iWidth)) << Case.pszText;
        EXPECT_EQ(Size.height, static_cast<size_t>(Case.iLines * m_iHeight)) << Case.pszText;
    }
}

TEST_F(SDL_Text, RectangleHangsFromTheFirstBaseline)
{
    const TRect<int> Rect = GetSDL_TextRect(m_pFont, "ab\nWide line", TPoint<int>(7, 40));
    const int iTop = 40 - sge_TTF_FontAscent(m_pFont);
    EXPECT_EQ(Rect, TRect<int>(7, iTop, 7 + Width("Wide line"), iTop + 2 * m_iHeight)) << Rect;
}

// The colour value has red in its low byte whatever the surface's channel order.
TEST_F(SDL_Text, SingleLineIsDrawnInTheMappedColourInsideItsRectangle)
{
    for (bool bBlueHigh : {false, true})
    {
        TSurfacePtr Surface = NewSurface(120, 50, bBlueHigh);
        DrawSDL_SingleLineText(Surface.get(), m_pFont, "", TPoint<int>(5, 30), g_uRed);
        EXPECT_EQ(CountInk(Surface.get(), TRect<int>()).szOutside, 0u);

        const TPoint<int> Origin(5, 30);
        DrawSDL_SingleLineText(Surface.get(), m_pFont, "Hello", Origin, g_uRed);
        const TInk Ink = CountInk(Surface.get(), GetSDL_TextRect(m_pFont, "Hello", Origin));
        EXPECT_GT(Ink.szInside, 0u);
        EXPECT_EQ(Ink.szOutside, 0u);
        const Uint32 uRed = SDL_MapRGB(Surface->format, 255, 0, 0);
        for (int iY = 0; iY < Surface->h; ++iY)
            for (int iX = 0; iX < Surface->w; ++iX)
            {
                const Uint32 uPixel = GetPixel(Surface.get(), iX, iY);
                ASSERT_TRUE(uPixel == 0 || uPixel == uRed) << iX << "," << iY;
            }
    }
}

TEST_F(SDL_Text, AlignedTextIsPlacedLineByLineAndClipped)
{
    const TSize<TAlignment> MinMin(ALIGN_MIN, ALIGN_MIN), MidMid(ALIGN_MID, ALIGN_MID),
        MaxMax(ALIGN_MAX, ALIGN_MAX), MinMax(ALIGN_MIN, ALIGN_MAX);
    const TSize<int> NoEdges(0, 0), Edges(5, 3), NoOffset(0, 0), Pressed(1, 2);
    const struct
    {
        const char* pszText;
        TRect<int> Rect;
        TSize<int> Edges;
        TSize<TAlignment> Alignment;
        TSize<int> Offset;
    } Cases[] = {
        {"Hello", {10, 10, 150, 60}, Edges, MinMin, NoOffset},
        {"Hello", {10, 10, 150, 60}, Edges, MaxMax, Pressed},
        {"Hello", {10, 10, 150, 60}, Edges, MidMid, Pressed},
        // Each line centred on its own width, and both at one left edge.
        {"i\nWWWWW", {10, 5, 190, 95}, Edges, MidMid, NoOffset},
        {"i\nWWWWW", {10, 5, 190, 95}, Edges, MinMax, NoOffset},
        {"ab\n\nWide line\n", {20, 0, 180, 100}, Edges, MaxMax, Pressed},
        {"\nab", {20, 0, 180, 100}, NoEdges, MidMid, NoOffset},
        // Larger than the rectangle: centred, it overhangs both sides by half
        // the excess, rounded down; one of each pair has an odd excess.
        {"Wide wide line\nab", {30, 40, 50, 70}, NoEdges, MidMid, NoOffset},
        {"Wide wide line\nab", {30, 40, 51, 71}, NoEdges, MidMid, NoOffset},
        {"Wide wide line", {-40, -8, 10, 2}, NoEdges, MidMid, NoOffset},
        {"Wide wide line", {-40, -8, 11, 3}, NoEdges, MidMid, NoOffset},
        {"Wide wide line", {150, 60, 230, 100}, Edges, MaxMax, NoOffset},
    };
    for (const auto& Case : Cases)
    {
        TSurfacePtr Actual = NewSurface(200, 100), Expected = NewSurface(200, 100);
        DrawClippedAlignedSDL_Text(Actual.get(), m_pFont, Case.pszText, Case.Rect, Case.Edges,
                                   Case.Alignment, g_uRed, Case.Offset);
        DrawExpected(Expected.get(), Case.pszText, Case.Rect, Case.Edges, Case.Alignment,
                     Case.Offset);
        const TInk Ink = CountInk(Actual.get(), Case.Rect);
        EXPECT_GT(Ink.szInside, 0u) << Case.pszText << " in " << Case.Rect;
        EXPECT_EQ(Ink.szOutside, 0u) << Case.pszText << " in " << Case.Rect;
        EXPECT_EQ(CountDifferences(Actual.get(), Expected.get()), 0u)
            << Case.pszText << " in " << Case.Rect;
        EXPECT_EQ(ClipOf(Actual.get()), TRect<int>(0, 0, 200, 100));
    }
}

TEST_F(SDL_Text, AlignedTextStaysInsideTheCurrentClip)
{
    const TRect<int> Clip(40, 20, 120, 70);
    const TSize<TAlignment> MidMid(ALIGN_MID, ALIGN_MID);
    const struct
    {
        TRect<int> Rect;
        bool bInk;
    } Cases[] = {
        {{0, 0, 200, 100}, true},
        {{60, 0, 200, 45}, true},
        {{0, 0, 40, 100}, false},
        {{130, 75, 200, 100}, false},
    };
    for (const auto& Case : Cases)
    {
        TSurfacePtr Surface = NewSurface(200, 100);
        SetClip(Surface.get(), Clip);
        DrawClippedAlignedSDL_Text(Surface.get(), m_pFont, "Wide wide line\nWWWWWWWWWW\nab",
                                   Case.Rect, TSize<int>(0, 0), MidMid, g_uRed, TSize<int>(0, 0));
        TRect<int> Visible = Case.Rect;
        Visible &= Clip;
        const TInk Ink = CountInk(Surface.get(), Visible.IsValid() ? Visible : TRect<int>());
        EXPECT_EQ(Ink.szInside > 0, Case.bInk) << Case.Rect;
        EXPECT_EQ(Ink.szOutside, 0u) << Case.Rect;
        EXPECT_EQ(ClipOf(Surface.get()), Clip) << Case.Rect;
    }
}

TEST_F(SDL_Text, EmptyTextDrawsNothing)
{
    TSurfacePtr Surface = NewSurface(50, 30);
    DrawClippedAlignedSDL_Text(Surface.get(), m_pFont, "", TRect<int>(0, 0, 50, 30),
                               TSize<int>(0, 0), TSize<TAlignment>(ALIGN_MIN, ALIGN_MIN), g_uRed,
                               TSize<int>(0, 0));
    EXPECT_EQ(CountInk(Surface.get(), TRect<int>()).szOutside, 0u);
}

TEST(SDL_Clipper, SetsTheOverlapAndRestoresTheClipExactly)
{
    const TRect<int> Old(5, 5, 35, 25), Empty(1, 1, 1, 1);
    const struct
    {
        TRect<int> Rect;
        TRect<int> Clip;
    } Cases[] = {
        {{10, 10, 20, 20}, {10, 10, 20, 20}},
        {{0, 0, 10, 40}, {5, 5, 10, 25}},
        {{30, 20, 60, 60}, {30, 20, 35, 25}},
        {{-10, -10, 100, 100}, Old},
        {{35, 5, 50, 25}, Empty},  // touches only
        {{0, 26, 40, 30}, Empty},  // disjoint
        {{10, 10, 10, 20}, Empty}, // empty itself
        {{20, 20, 10, 10}, Empty}, // reversed
    };
    TSurfacePtr Surface = NewSurface(40, 30);
    SetClip(Surface.get(), Old);
    for (const auto& Case : Cases)
    {
        {
            T_SDL_Clipper Clipper(Surface.get(), Case.Rect);
            EXPECT_EQ(ClipOf(Surface.get()), Case.Clip) << Case.Rect;
        }
        EXPECT_EQ(ClipOf(Surface.get()), Old) << Case.Rect;
    }
}

TEST(SDL_Clipper, NestedScopesRestoreInTurn)
{
    TSurfacePtr Surface = NewSurface(40, 30);
    const TRect<int> Full(0, 0, 40, 30);
    {
        T_SDL_Clipper Outer(Surface.get(), TRect<int>(5, 5, 30, 20));
        {
            T_SDL_Clipper Inner(Surface.get(), TRect<int>(20, 0, 40, 10));
            EXPECT_EQ(ClipOf(Surface.get()), TRect<int>(20, 5, 30, 10));
            {
                // Inside an empty clip every rectangle gives the empty clip.
                T_SDL_Clipper None(Surface.get(), TRect<int>(0, 26, 40, 30));
                T_SDL_Clipper Any(Surface.get(), Full);
                EXPECT_EQ(ClipOf(Surface.get()), TRect<int>(1, 1, 1, 1));
            }
            EXPECT_EQ(ClipOf(Surface.get()), TRect<int>(20, 5, 30, 10));
        }
        EXPECT_EQ(ClipOf(Surface.get()), TRect<int>(5, 5, 30, 20));
    }
    EXPECT_EQ(ClipOf(Surface.get()), Full);
}

} // namespace

// Lines break at blanks to fit the width; a word wider than the width keeps
// a line of its own, and the text's own breaks stay.
TEST_F(SDL_Text, WrappingBreaksAtBlanksToFitTheWidth)
{
    const int iWord = Width("mmmm");
    const int iTwo = Width("mmmm mmmm");
    struct TCase
    {
        const char* pszText;
        int iWidth;
        const char* pszWrapped;
    } const CASES[] = {
        {"mmmm mmmm mmmm", iTwo, "mmmm mmmm\nmmmm"},
        {"mmmm mmmm mmmm", iTwo - 1, "mmmm\nmmmm\nmmmm"},
        {"mmmm mmmm", iWord - 1, "mmmm\nmmmm"},
        {"mmmm\nmmmm mmmm", iWord, "mmmm\nmmmm\nmmmm"},
        {"mmmm mmmm", iTwo, "mmmm mmmm"},
        {"", iWord, ""},
    };
    for (const TCase& Case : CASES)
    {
        const YString Wrapped = WrapSDL_Text(m_pFont, Case.pszText, Case.iWidth);
        EXPECT_STREQ(Case.pszWrapped, Wrapped.GetDataPtr())
            << Case.pszText << " in " << Case.iWidth;
    }
}

// The ink of a line lies inside its advance box, between the font's ascent
// and descent, and moves with the origin.
TEST_F(SDL_Text, InkLiesWhereTheLineIsDrawn)
{
    const TRect<int> Ink = GetSDL_TextInkRect(m_pFont, "Hg", TPoint<int>(10, 40));
    ASSERT_TRUE(Ink.IsValid());
    TSurfacePtr pSurface = NewSurface(100, 80);
    DrawSDL_SingleLineText(pSurface.get(), m_pFont, "Hg", TPoint<int>(10, 40), g_uRed);
    const TInk Drawn = CountInk(pSurface.get(), Ink);
    EXPECT_GT(Drawn.szInside, 0u);
    EXPECT_EQ(Drawn.szOutside, 0u);
    const TRect<int> Box = GetSDL_TextRect(m_pFont, "Hg", TPoint<int>(10, 40));
    EXPECT_TRUE(Ink.left >= Box.left && Ink.right <= Box.right && Ink.top >= Box.top &&
                Ink.bottom <= Box.bottom)
        << Ink << " outside " << Box;
    EXPECT_EQ(Ink.top + 5, GetSDL_TextInkRect(m_pFont, "Hg", TPoint<int>(10, 45)).top);
    EXPECT_FALSE(GetSDL_TextInkRect(m_pFont, " ", TPoint<int>(10, 40)).IsValid());
}

// A watcher hears of every line drawn, with its ink and the clip it was drawn
// in; texts drawn on a scratch surface reach it only once relayed, as they
// stand on the target, turned when the copy turns them.
TEST_F(SDL_Text, TheWatcherHearsOfEveryLineAndOfRelayedOnes)
{
    std::vector<T_SDL_DrawnText> Heard;
    g_SDL_TextWatcher = [&](const T_SDL_DrawnText& Text) { Heard.push_back(Text); };
    TSurfacePtr pTarget = NewSurface(200, 200);
    TSurfacePtr pScratch = NewSurface(100, 30);
    DrawClippedAlignedSDL_Text(pTarget.get(), m_pFont, "ab\n\ncd", TRect<int>(10, 10, 60, 190),
                               TSize<int>(0, 0), TSize<TAlignment>(ALIGN_MIN, ALIGN_MIN), g_uRed,
                               TSize<int>(0, 0));
    ASSERT_EQ(2u, Heard.size());
    EXPECT_EQ("ab", std::string(Heard[0].m_Text.GetDataPtr()));
    EXPECT_EQ("cd", std::string(Heard[1].m_Text.GetDataPtr()));
    EXPECT_EQ(pTarget.get(), Heard[1].m_pSurface);
    EXPECT_EQ(TRect<int>(10, 10, 60, 190), Heard[0].m_Clip);
    EXPECT_EQ(GetSDL_TextInkRect(m_pFont, "ab", TPoint<int>(10, 10 + sge_TTF_FontAscent(m_pFont))),
              Heard[0].m_Rect);
    EXPECT_FALSE(Heard[0].m_bTurned);

    Heard.clear();
    const TPoint<int> Origin(5, 3);
    const TRect<int> Ink = GetSDL_TextInkRect(m_pFont, "xy", Origin);
    {
        T_SDL_TextRelay Relay(pScratch.get());
        DrawSDL_SingleLineText(pScratch.get(), m_pFont, "xy", Origin, g_uRed);
        EXPECT_TRUE(Heard.empty()) << "held back until copied";
        // Turned: source (x, y) goes to (20 + y, 40 + 99 - x).
        Relay.Relay(TRect<int>(0, 0, 100, 30), pTarget.get(), TPoint<int>(20, 40), true);
    }
    ASSERT_EQ(1u, Heard.size());
    EXPECT_EQ(pTarget.get(), Heard[0].m_pSurface);
    EXPECT_EQ(TRect<int>(20 + Ink.top, 40 + 100 - Ink.right, 20 + Ink.bottom, 40 + 100 - Ink.left),
              Heard[0].m_Rect);
    EXPECT_EQ(TRect<int>(20, 40, 50, 140), Heard[0].m_Clip);
    EXPECT_TRUE(Heard[0].m_bTurned) << "it runs down the target";
    g_SDL_TextWatcher = nullptr;
}
