/*
 * Draws small figures on 12 x 8 surfaces at 8, 16 and 32 bits and compares the result with maps of
 * one symbol per pixel. Each table row carries a clip rectangle, a drawing function and the
 * expected map, and RunCases plays them on fresh surfaces, so the rows don't affect each other.
 * Rectangles exclude their right and bottom edges throughout. Later tests draw on a real display
 * surface with updates on, then on a 24-bit surface to see which routines raise an error, when
 * they do so, and that the surface lock is given back.
 */
#include "YRB_SDL/sdl_device_globals.h"
#include "YRB_SDL/sdl_draw.h"
#include "support/surface_map.h"
#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace
{

// Red sits in the lowest byte of these colours, as RED shows.
const unsigned WHITE = 0xFFFFFF;
const unsigned BLACK = 0x000000;
const unsigned RED = 0x0000FF;
const unsigned GREY = 0x7F7F7F; // half of white blended into black, or black into white

// 'L' and 'D' are the light and dark edges that the raised and sunken boxes draw.
const std::vector<TMapSymbol> LEGEND = {
    {'.', BLACK}, {'#', WHITE}, {'r', RED}, {'=', GREY}, {'L', 0xCCCCCC}, {'D', 0x202020},
};

const TRect<int> FULL(0, 0, 12, 8);

// Turns exclusive right and bottom edges into the width and height SDL expects: (5, 0, 12, 8)
// becomes x 5, y 0, 7 wide and 8 high. The sizes are cast to unsigned 16 bits, so a rectangle must
// not have right < left or bottom < top.
void SetClip(SDL_Surface* pSurface, const TRect<int>& Clip)
{
    SDL_Rect Rect{Sint16(Clip.left), Sint16(Clip.top), Uint16(Clip.GetWidth()),
                  Uint16(Clip.GetHeight())};
    SDL_SetClipRect(pSurface, &Rect);
}

// The map holds eight rows of twelve symbols, each row ending in a newline. Pixels outside m_Clip
// must stay '.', which is how drawing past the clip shows up.
struct TDrawCase
{
    const char* m_pszName;
    TRect<int> m_Clip;
    std::function<void(SDL_Surface*)> m_Draw;
    const char* m_pszMap;
};

// Every case draws on a fresh black 12 x 8 surface of the parameter's depth.
class SDL_DrawTest : public testing::TestWithParam<int>
{
protected:
    void RunCases(const std::vector<TDrawCase>& Cases)
    {
        for (const TDrawCase& Case : Cases)
        {
            SCOPED_TRACE(Case.m_pszName);
            TSurfacePtr Surface = CreateTestSurface(GetParam(), 12, 8);
            // A failed assertion returns from RunCases, so the remaining rows of the table are
            // skipped; a wrong map only marks its own row as failed and the loop goes on.
            ASSERT_TRUE(Surface);
            SetClip(Surface.get(), Case.m_Clip);
            Case.m_Draw(Surface.get());
            EXPECT_EQ(SurfaceMap(Surface.get(), LEGEND), Case.m_pszMap);
        }
    }
};

INSTANTIATE_TEST_SUITE_P(Depths, SDL_DrawTest, testing::Values(8, 16, 32),
                         [](const testing::TestParamInfo<int>& Info)
                         { return std::to_string(Info.param) + "bpp"; });

// The length counts pixels from the start point on: x 2 with length 4 covers 2 to 5. The pair of
// cases around x 5 pins the left clip edge, since length 5 from x 0 ends at x 4 and draws nothing,
// while length 6 leaves exactly one pixel.
TEST_P(SDL_DrawTest, SolidAndDashedLines)
{
    RunCases({
        {"horizontal", FULL, [](SDL_Surface* p) { DrawSDL_HLineNoLock(p, IPOINT(2, 1), 4, WHITE); },
         "............\n"
         "..####......\n"
         "............\n"
         "............\n"
         "............\n"
         "............\n"
         "............\n"
         "............\n"},
        {"five pixels left of the clip, length 5", TRect<int>(5, 0, 12, 8),
         [](SDL_Surface* p) { DrawSDL_HLineNoLock(p, IPOINT(0, 2), 5, WHITE); },
         "............\n"
         "............\n"
         "............\n"
         "............\n"
         "............\n"
         "............\n"
         "............\n"
         "............\n"},
        {"five pixels left of the clip, length 6", TRect<int>(5, 0, 12, 8),
         [](SDL_Surface* p) { DrawSDL_HLineNoLock(p, IPOINT(0, 2), 6, WHITE); },
         "............\n"
         "............\n"
         ".....#......\n"
         "............\n"
         "............\n"
         "............\n"
         "............\n"
         "............\n"},
        {"cut at the right and bottom", TRect<int>(0, 0, 10, 6),
         [](SDL_Surface* p)
         {
             // The clip ends before x 10 and y 6, so of 100 pixels only x 8 and 9 remain here, and
             // y 3 to 5 of the vertical line.
             DrawSDL_HLineNoLock(p, IPOINT(8, 0), 100, WHITE);
             DrawSDL_VLineNoLock(p, IPOINT(0, 3), 100, WHITE);
         },
         "........##..\n"
         "............\n"
         "............\n"
         "#...........\n"
         "#...........\n"
         "#...........\n"
         "............\n"
         "............\n"},
        {"rows and columns outside the clip", TRect<int>(1, 1, 11, 7),
         [](SDL_Surface* p)
         {
             // The clip spans x 1 to 10 and y 1 to 6, so these four lines lie exactly one pixel
             // outside it, one on each side.
             DrawSDL_HLineNoLock(p, IPOINT(0, 0), 12, WHITE);
             DrawSDL_HLineNoLock(p, IPOINT(0, 7), 12, WHITE);
             DrawSDL_VLineNoLock(p, IPOINT(0, 0), 8, WHITE);
             DrawSDL_VLineNoLock(p, IPOINT(11, 0), 8, WHITE);
         },
         "............\n"
         "............\n"
         "............\n"
         "............\n"
         "............\n"
         "............\n"
         "............\n"
         "............\n"},
        {"vertical", FULL, [](SDL_Surface* p) { DrawSDL_VLineNoLock(p, IPOINT(3, 1), 3, WHITE); },
         "............\n"
         "...#........\n"
         "...#........\n"
         "...#........\n"
         "............\n"
         "............\n"
         "............\n"
         "............\n"},
        {"dashes from the start, and anchored at the end", FULL,
         [](SDL_Surface* p)
         {
             // Dashes of 3 and gaps of 2 repeat every 5 pixels. Counted from the start, they cover
             // x 1 to 3 and 6 to 8, and the line ends in a gap.
             DrawSDL_DashedHLineNoLock(p, IPOINT(1, 0), 10, 3, 2, WHITE, false);
             // Anchored at the end, 10 mod 5 = 0 gives phase (5 + 3 - 0) mod 5 = 3. The line opens
             // with the two gap pixels x 1 and 2, and its last dash ends on the last pixel, x 10.
             DrawSDL_DashedHLineNoLock(p, IPOINT(1, 2), 10, 3, 2, WHITE, true);
             // 7 mod 5 = 2: phase (5 + 3 - 2) mod 5 = 1, the last pixel ends a dash.
             DrawSDL_DashedHLineNoLock(p, IPOINT(1, 4), 7, 3, 2, WHITE, true);
         },
         ".###..###...\n"
         "............\n"
         "...###..###.\n"
         "............\n"
         ".##..###....\n"
         "............\n"
         "............\n"
         "............\n"},
        {"dashes keep their places under the clip", TRect<int>(0, 4, 5, 8),
         [](SDL_Surface* p)
         {
             // Unclipped: rows 0, 1, 3, 4, 6, 7.
             DrawSDL_DashedVLineNoLock(p, IPOINT(2, 0), 8, 2, 1, WHITE, false);
             // Anchored, phase 1: unclipped at x = -3, -1, 0, 2, 3, 5 and 6.
             DrawSDL_DashedHLineNoLock(p, IPOINT(-3, 5), 10, 2, 1, WHITE, true);
         },
         "............\n"
         "............\n"
         "............\n"
         "............\n"
         "..#.........\n"
         "#.##........\n"
         "..#.........\n"
         "..#.........\n"},
    });
}

TEST_P(SDL_DrawTest, StraightLines)
{
    RunCases({
        {"a point draws nothing", FULL,
         [](SDL_Surface* p) {
             // Unlike longer lines, which include both ends, a line whose ends coincide leaves its
             // pixel untouched.
             DrawSDL_LineNoLock(p, {3, 3}, {3, 3}, WHITE);
         },
         "............\n"
         "............\n"
         "............\n"
         "............\n"
         "............\n"
         "............\n"
         "............\n"
         "............\n"},
        {"horizontal and vertical, both ends included", FULL,
         [](SDL_Surface* p)
         {
             // The ends are given in reverse order, right to left here and bottom to top below; x
             // 2 to 5 and y 4 to 6 must be filled all the same.
             DrawSDL_LineNoLock(p, {5, 3}, {2, 3}, WHITE);
             DrawSDL_LineNoLock(p, {8, 6}, {8, 4}, WHITE);
         },
         "............\n"
         "............\n"
         "............\n"
         "..####......\n"
         "........#...\n"
         "........#...\n"
         "........#...\n"
         "............\n"},
        {"shallow, both directions", FULL,
         [](SDL_Surface* p)
         {
             // The lines of this pair run in opposite directions with the same slope, and must
             // give the same steps: two pixels on one row, then two on the next.
             DrawSDL_LineNoLock(p, {0, 0}, {3, 1}, WHITE);
             DrawSDL_LineNoLock(p, {3, 4}, {0, 3}, WHITE);
         },
         "##..........\n"
         "..##........\n"
         "............\n"
         "##..........\n"
         "..##........\n"
         "............\n"
         "............\n"
         "............\n"},
        {"steep", FULL,
         [](SDL_Surface* p) {
             // Higher than wide, so the line has one pixel on each row and moves sideways only
             // once, between rows 2 and 3.
             DrawSDL_LineNoLock(p, {1, 0}, {2, 5}, WHITE);
         },
         ".#..........\n"
         ".#..........\n"
         ".#..........\n"
         "..#.........\n"
         "..#.........\n"
         "..#.........\n"
         "............\n"
         "............\n"},
        {"clipped pixel by pixel", TRect<int>(2, 2, 6, 6),
         [](SDL_Surface* p) {
             // Both ends lie outside the clip, which spans 2 to 5 on both axes. At x 2 the line is
             // at height 2 * 7 / 11 = 1.3, above the clip, so (2, 2) stays black. The pixels left
             // are those of the whole line, not of a new one started at the clip's corner.
             DrawSDL_LineNoLock(p, {0, 0}, {11, 7}, WHITE);
         },
         "............\n"
         "............\n"
         "...##.......\n"
         ".....#......\n"
         "............\n"
         "............\n"
         "............\n"
         "............\n"},
    });
}

TEST_P(SDL_DrawTest, AntiAliasedLines)
{
    RunCases({
        {"weights 1024, 512 and 0", FULL,
         [](SDL_Surface* p) {
             // The line rises half a row per column. At x 1 it lies at y 0.5, so rows 0 and 1 get
             // weight 512 of 1024 each, which is grey; at x 2 it lies exactly on row 1, which gets
             // the full weight while its neighbour gets none.
             DrawSDL_AA_LineNoLock(p, {0, 0}, {4, 2}, WHITE);
         },
         "#=..........\n"
         ".=#=........\n"
         "...=#.......\n"
         "............\n"
         "............\n"
         "............\n"
         "............\n"
         "............\n"},
        {"blends into what is there", FULL,
         [](SDL_Surface* p)
         {
             // The same line on white. A routine that scaled the line colour without reading the
             // old pixel would leave black where grey is expected.
             FillSDL_Image(p, WHITE, false);
             DrawSDL_AA_LineNoLock(p, {0, 0}, {4, 2}, BLACK);
         },
         ".=##########\n"
         "#=.=########\n"
         "###=.#######\n"
         "############\n"
         "############\n"
         "############\n"
         "############\n"
         "############\n"},
        {"axis lines are solid", FULL,
         [](SDL_Surface* p)
         {
             // Axis lines have no fractional position, so no grey may appear beside them. Both are
             // drawn backwards and include both ends.
             DrawSDL_AA_LineNoLock(p, {2, 7}, {2, 5}, WHITE);
             DrawSDL_AA_LineNoLock(p, {9, 1}, {7, 1}, WHITE);
         },
         "............\n"
         ".......###..\n"
         "............\n"
         "............\n"
         "............\n"
         "..#.........\n"
         "..#.........\n"
         "..#.........\n"},
        {"clipped", TRect<int>(0, 1, 12, 8),
         [](SDL_Surface* p) {
             // The first case without row 0. At x 1 and x 3 the two grey pixels of a column are
             // clipped separately: (1, 1) stays although its partner (1, 0) is cut away.
             DrawSDL_AA_LineNoLock(p, {0, 0}, {4, 2}, WHITE);
         },
         "............\n"
         ".=#=........\n"
         "...=#.......\n"
         "............\n"
         "............\n"
         "............\n"
         "............\n"
         "............\n"},
    });
}

// SetPixel paints a block of 2 x 2 whose top left corner is the given point. The outline places
// such blocks one row higher than its centre says: radius 0 at (5, 4) covers columns 5 and 6, rows
// 3 and 4. With radius 2 the blocks start at x 3 to 7, so the figure reaches from column 3 to
// column 8. The high byte of the colour must have no effect.
TEST_P(SDL_DrawTest, Circles)
{
    RunCases({
        {"2 x 2 pixel", FULL, [](SDL_Surface* p) { SetPixel(p, 0, 0, WHITE); },
         "##..........\n"
         "............\n"
         "............\n"
         "............\n"
         "............\n"
         "............\n"
         "............\n"
         "............\n"},
        {"outline of radius 0", FULL,
         [](SDL_Surface* p) { DrawSDL_CircleNoLock(p, IPOINT(5, 4), 0, WHITE); },
         "............\n"
         "............\n"
         "............\n"
         ".....##.....\n"
         ".....##.....\n"
         "............\n"
         "............\n"
         "............\n"},
        {"outline of radius 2, colour cut to 24 bits", FULL,
         [](SDL_Surface* p) { DrawSDL_CircleNoLock(p, IPOINT(5, 4), 2, 0xFF000000 | WHITE); },
         "............\n"
         "....####....\n"
         "...######...\n"
         "...##..##...\n"
         "...##..##...\n"
         "...######...\n"
         "....####....\n"
         "............\n"},
        {"outline at the corner", FULL,
         [](SDL_Surface* p) { DrawSDL_CircleNoLock(p, IPOINT(1, 1), 2, WHITE); },
         "#..##.......\n"
         "#..##.......\n"
         "#####.......\n"
         "####........\n"
         "............\n"
         "............\n"
         "............\n"
         "............\n"},
        {"filled of radius 0 and 2", FULL,
         [](SDL_Surface* p)
         {
             // Radius 0 draws nothing here, whereas the outline of radius 0 leaves a block.
             DrawSDL_FillCircleNoLock(p, IPOINT(9, 1), 0, WHITE);
             // The filled circle is built from plain rows, not blocks: columns 3 to 6 and rows 2
             // to 6, thus narrower than the outline of the same centre and radius.
             DrawSDL_FillCircleNoLock(p, IPOINT(5, 4), 2, WHITE);
         },
         "............\n"
         "............\n"
         "....##......\n"
         "...####.....\n"
         "...####.....\n"
         "...####.....\n"
         "....##......\n"
         "............\n"},
        {"filled, clipped", TRect<int>(4, 0, 12, 4),
         [](SDL_Surface* p) { DrawSDL_FillCircleNoLock(p, IPOINT(5, 4), 3, WHITE); },
         "............\n"
         "....##......\n"
         "....###.....\n"
         "....####....\n"
         "............\n"
         "............\n"
         "............\n"
         "............\n"},
    });
}

TEST_P(SDL_DrawTest, Fills)
{
    RunCases({
        {"the whole clip", TRect<int>(2, 1, 5, 3),
         [](SDL_Surface* p) { FillSDL_Image(p, RED, false); },
         "............\n"
         "..rrr.......\n"
         "..rrr.......\n"
         "............\n"
         "............\n"
         "............\n"
         "............\n"
         "............\n"},
        {"rectangles cut to the clip; empty ones draw nothing", TRect<int>(0, 0, 10, 6),
         [](SDL_Surface* p)
         {
             // The clip ends before x 10 and y 6, so the second rectangle shrinks to x 8 to 9 and
             // y 4 to 5. The third has width 0 and the fourth a height of 2 - 3 = -1, which must
             // count as empty and not turn into a huge unsigned size.
             FillSDL_Image(p, TRect<int>(1, 1, 3, 3), RED, false);
             FillSDL_Image(p, TRect<int>(8, 4, 12, 8), RED, false);
             FillSDL_Image(p, TRect<int>(5, 1, 5, 4), RED, false);
             FillSDL_Image(p, TRect<int>(6, 3, 7, 2), RED, false);
         },
         "............\n"
         ".rr.........\n"
         ".rr.........\n"
         "............\n"
         "........rr..\n"
         "........rr..\n"
         "............\n"
         "............\n"},
        {"blend of white into black and of black into white", FULL,
         [](SDL_Surface* p)
         {
             // Half of 255 gives 7F in each component, so both directions end in the same grey.
             // The second blend lies inside a white area to show that its neighbours keep their
             // colour.
             BlendFillSDL_Image(p, TRect<int>(0, 0, 2, 2), WHITE, 0.5, false);
             FillSDL_Image(p, TRect<int>(0, 4, 12, 8), WHITE, false);
             BlendFillSDL_Image(p, TRect<int>(1, 5, 4, 6), BLACK, 0.5, false);
         },
         "==..........\n"
         "==..........\n"
         "............\n"
         "............\n"
         "############\n"
         "#===########\n"
         "############\n"
         "############\n"},
        {"blend weights 0 and 1, and the clip", TRect<int>(1, 0, 12, 3),
         [](SDL_Surface* p)
         {
             // Weights this close to the ends count as 0 and 1: the first call leaves the surface
             // black and the second paints pure red.
             BlendFillSDL_Image(p, TRect<int>(0, 0, 12, 8), WHITE, 1e-9, false);
             BlendFillSDL_Image(p, TRect<int>(5, 0, 7, 8), RED, 1 - 1e-9, false);
             // The clip starts at x 1 and ends before y 3, which leaves x 1 to 2 and y 1 to 2 of
             // this rectangle.
             BlendFillSDL_Image(p, TRect<int>(0, 1, 3, 8), WHITE, 0.5, false);
         },
         ".....rr.....\n"
         ".==..rr.....\n"
         ".==..rr.....\n"
         "............\n"
         "............\n"
         "............\n"
         "............\n"
         "............\n"},
    });
}

// A raised box has light top and left edges and dark bottom and right ones. The dark edges own the
// corners they share, so a 2 x 2 box shows a single light pixel. Sunken boxes swap the two colours
// but keep the corner rule.
TEST_P(SDL_DrawTest, BoxesAndFrames)
{
    RunCases({
        {"raised 2 x 2 has no inside", FULL,
         [](SDL_Surface* p) { DrawRaisedSDL_Rect(p, TRect<int>(1, 1, 3, 3), nullptr, RED, false); },
         "............\n"
         ".LD.........\n"
         ".DD.........\n"
         "............\n"
         "............\n"
         "............\n"
         "............\n"
         "............\n"},
        {"raised and sunken", FULL,
         [](SDL_Surface* p)
         {
             DrawRaisedSDL_Rect(p, TRect<int>(1, 1, 5, 4), nullptr, WHITE, false);
             // Painted beforehand because the sunken box is given UINT_MAX as its colour, which
             // leaves the inside as it was; the red must still be there afterwards.
             FillSDL_Image(p, TRect<int>(7, 1, 11, 4), RED, false);
             DrawSunkenSDL_Rect(p, TRect<int>(7, 1, 11, 4), nullptr, UINT_MAX, false);
         },
         "............\n"
         ".LLLD..DDDL.\n"
         ".L##D..DrrL.\n"
         ".DDDD..LLLL.\n"
         "............\n"
         "............\n"
         "............\n"
         "............\n"},
        {"raised within a limit", FULL,
         [](SDL_Surface* p)
         {
             // The limit cuts the finished box and doesn't shape a smaller one. Of x 1 to 4 and y
             // 1 to 3 only x 1 to 2 and y 2 to 3 remain, so the light top edge is gone and no new
             // edge appears at the cut.
             const TRect<int> Limit(0, 2, 3, 8);
             DrawRaisedSDL_Rect(p, TRect<int>(1, 1, 5, 4), &Limit, WHITE, false);
             // An empty limit suppresses the whole box, while a null limit, as in the cases above,
             // means no limit.
             const TRect<int> Empty(6, 6, 6, 6);
             DrawRaisedSDL_Rect(p, TRect<int>(6, 4, 9, 7), &Empty, WHITE, false);
         },
         "............\n"
         "............\n"
         ".L#.........\n"
         ".DD.........\n"
         "............\n"
         "............\n"
         "............\n"
         "............\n"},
        {"frames of height 3, 2 and 1, and clipped", TRect<int>(0, 0, 11, 8),
         [](SDL_Surface* p)
         {
             // Only a height of 3 or more leaves a hole. The frame of height 2 comes out as a full
             // block and the one of height 1 as a single row.
             FrameSDL_Image(p, TRect<int>(1, 1, 5, 4), WHITE, false);
             FrameSDL_Image(p, TRect<int>(7, 1, 9, 3), WHITE, false);
             FrameSDL_Image(p, TRect<int>(1, 5, 4, 6), WHITE, false);
             // The right side would be at x 12, beyond the clip's last column 10, so the frame
             // stays open there. The frame below has width 0 and draws nothing.
             FrameSDL_Image(p, TRect<int>(8, 5, 13, 8), WHITE, false);
             FrameSDL_Image(p, TRect<int>(6, 5, 6, 8), WHITE, false);
         },
         "............\n"
         ".####..##...\n"
         ".#..#..##...\n"
         ".####.......\n"
         "............\n"
         ".###....###.\n"
         "........#...\n"
         "........###.\n"},
    });
}

// Updates reach SDL only for the display surface, cut to its clip rectangle.
TEST(SDL_DrawDisplay, UpdatesTheDisplay)
{
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    SDL_Surface* pScreen = SDL_SetVideoMode(12, 8, 32, SDL_SWSURFACE);
    ASSERT_NE(pScreen, nullptr);
    // The toolkit is not started here, so the display pointer is set by hand. It is taken back
    // after the last drawing call.
    g_SDL_DeviceGlobals.m_pScreen = pScreen;
    FillSDL_Image(pScreen, BLACK, true);
    SetClip(pScreen, TRect<int>(1, 0, 12, 7));
    // With the clip starting at x 1, the rectangle keeps columns 1 and 2.
    FillSDL_Image(pScreen, TRect<int>(0, 0, 3, 2), RED, true);
    // Reaches past the surface: of x 4 to 19 the part up to x 11 is blended and updated.
    BlendFillSDL_Image(pScreen, TRect<int>(4, 0, 20, 2), WHITE, 0.5, true);
    // The left side at x -2 and the bottom at y 8 fall outside the clip, which leaves the top row
    // from x 1 to 4 and the right side down to y 6.
    FrameSDL_Image(pScreen, TRect<int>(-2, 3, 5, 9), WHITE, true);
    DrawRaisedSDL_Rect(pScreen, TRect<int>(8, 3, 10, 5), nullptr, WHITE, true);
    // An empty clip: nothing may reach SDL, which takes 0 x 0 as the whole screen.
    SetClip(pScreen, TRect<int>(0, 0, 0, 0));
    // Had this fill ignored the empty clip, the map below would be red all over.
    FillSDL_Image(pScreen, RED, true);
    g_SDL_DeviceGlobals.m_pScreen = nullptr;
    EXPECT_EQ(SurfaceMap(pScreen, LEGEND), ".rr.========\n"
                                           ".rr.========\n"
                                           "............\n"
                                           ".####...LD..\n"
                                           "....#...DD..\n"
                                           "....#.......\n"
                                           "....#.......\n"
                                           "............\n");
}

// A surface of 3 bytes per pixel, which the pixel routines refuse.
class SDL_DrawErrorTest : public testing::Test
{
protected:
    TSurfacePtr m_Surface = CreateTestSurface(24, 8, 8);
};

// These routines clip first and look at the depth only when there is something to write, so the
// same call may fail or pass depending on its position.
TEST_F(SDL_DrawErrorTest, LinesRefuseThreeBytesOnlyWhenAPixelRemains)
{
    SDL_Surface* p = m_Surface.get();
    const std::string LineError = "Unsupported SDL surface color depth for line rendering.";
    EXPECT_EQ(ErrorOf([&] { DrawSDL_HLineNoLock(p, IPOINT(0, 0), 1, WHITE); }), LineError);
    EXPECT_EQ(ErrorOf([&] { DrawSDL_VLineNoLock(p, IPOINT(0, 0), 1, WHITE); }), LineError);
    EXPECT_EQ(ErrorOf([&] { DrawSDL_DashedHLineNoLock(p, IPOINT(0, 0), 4, 1, 1, WHITE, false); }),
              LineError);
    // Anchored at the end, the phase is (2 + 1 - 0) mod 2 = 1, so the line opens with a gap; the
    // dash pixels after it still raise the error.
    EXPECT_EQ(ErrorOf([&] { DrawSDL_DashedVLineNoLock(p, IPOINT(0, 0), 4, 1, 1, WHITE, true); }),
              LineError);
    EXPECT_EQ(ErrorOf([&] { SetPixel(p, 3, 3, WHITE); }), LineError);
    EXPECT_EQ(ErrorOf([&] { DrawSDL_CircleNoLock(p, IPOINT(3, 3), 1, WHITE); }), LineError);
    // A radius above 0 is needed: with radius 0, as further down, no row is drawn and no error
    // arises.
    EXPECT_EQ(ErrorOf([&] { DrawSDL_FillCircleNoLock(p, IPOINT(3, 3), 1, WHITE); }), LineError);
    // Nothing left after clipping: no error.
    DrawSDL_HLineNoLock(p, IPOINT(-5, 0), 5, WHITE);
    // Length 0 is empty wherever it starts. The lines below it begin at y 8 and x 8, one past the
    // last row and column of the 8 x 8 surface.
    DrawSDL_HLineNoLock(p, IPOINT(0, 0), 0, WHITE);
    DrawSDL_VLineNoLock(p, IPOINT(0, 8), 3, WHITE);
    DrawSDL_DashedHLineNoLock(p, IPOINT(8, 0), 3, 1, 1, WHITE, false);
    DrawSDL_FillCircleNoLock(p, IPOINT(3, 3), 0, WHITE);
    // The calls above run outside ErrorOf, so an exception would already fail the test; this also
    // rules out a message left without one.
    EXPECT_STREQ(GetErrorText(), "");
}

TEST_F(SDL_DrawErrorTest, OtherRoutinesRefuseThreeBytes)
{
    SDL_Surface* p = m_Surface.get();
    // The depth is checked before anything else, even for a single point.
    EXPECT_EQ(ErrorOf(
                  [&] {
                      DrawSDL_LineNoLock(p, {0, 0}, {0, 0}, WHITE);
                  }),
              "Unsupported color depth for line rendering.");
    EXPECT_EQ(ErrorOf(
                  [&] {
                      // Each routine has its own wording, so the tests compare the full text and
                      // tell which one refused.
                      DrawSDL_AA_LineNoLock(p, {0, 0}, {3, 1}, WHITE);
                  }),
              "Unsupported color depth for antialiased line rendering.");
    EXPECT_EQ(ErrorOf([&] { BlendFillSDL_Image(p, TRect<int>(0, 0, 2, 2), WHITE, 0.5, false); }),
              "Unsupported color depth for blended SDL image fill.");
    // SDL fills any depth: the plain fills, the boxes and the full-weight blend work.
    FillSDL_Image(p, TRect<int>(0, 0, 2, 2), WHITE, false);
    DrawRaisedSDL_Rect(p, TRect<int>(2, 2, 6, 6), nullptr, WHITE, false);
    // Weight 1.0 takes the way of the plain fill and weight 0.0 draws nothing, so neither meets
    // the depth check that stops weight 0.5 above. Red therefore covers the white block and stays.
    BlendFillSDL_Image(p, TRect<int>(0, 0, 2, 2), RED, 1.0, false);
    BlendFillSDL_Image(p, TRect<int>(0, 0, 2, 2), RED, 0.0, false);
    // Only the top left 6 x 3 pixels are read: the red block and the top edge of the box, whose
    // right corner is dark.
    EXPECT_EQ(SurfaceMap(p, LEGEND, SDL_Rect{0, 0, 6, 3}), "rr....\n"
                                                           "rr....\n"
                                                           "..LLLD\n");
}

TEST_F(SDL_DrawErrorTest, LockerUnlocksWhenAnErrorPasses)
{
    SDL_Surface* p = m_Surface.get();
    // A surface whose pixels start at an offset must be locked before they are
    // touched (the lock moves the pixel pointer there).
    p->offset = p->pitch;
    {
        // SDL requires a lock when the offset is not 0, so the locker must raise the count here
        // and lower it when the block ends.
        T_SDL_SurfaceLocker Locker(p);
        EXPECT_EQ(p->locked, 1u);
    }
    EXPECT_EQ(p->locked, 0u);
    // The depth error leaves the routine as an exception. The count of 0 afterwards shows that no
    // lock stays behind on that way out.
    EXPECT_EQ(ErrorOf([&] { BlendFillSDL_Image(p, TRect<int>(0, 0, 2, 2), WHITE, 0.5, false); }),
              "Unsupported color depth for blended SDL image fill.");
    EXPECT_EQ(p->locked, 0u);
    p->offset = 0;
    {
        // With the offset back at 0 this software surface needs no lock, and the locker must leave
        // the count alone.
        T_SDL_SurfaceLocker Locker(p);
        EXPECT_EQ(p->locked, 0u);
    }
}

} // namespace
