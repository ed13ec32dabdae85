/*
 * Checks turning, stretching and grabbing of SDL surfaces by painting small letter maps, running
 * one transfer and comparing the result letter by letter. The table-driven cases go through
 * RunCases, which builds a fresh source and target for each case at the depth under test, so
 * nothing carries over from one case to the next. Those tests run at 8, 16 and 32 bits per pixel.
 * The plain tests at the end choose their own depths, chiefly to provoke refusals, and compare the
 * exact error text.
 */
#include "YRB_SDL/sdl_transfer.h"
#include "image/image.h"
#include "support/surface_map.h"
#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

// Six colours every test depth holds exactly, and black.
const std::vector<TMapSymbol> LEGEND = {
    {'.', 0x000000}, {'a', 0x0000FF}, {'b', 0x00FF00}, {'c', 0xFF0000},
    {'d', 0x00FFFF}, {'e', 0xFFFF00}, {'f', 0xFF00FF},
};

// TRect holds exclusive right and bottom edges while SDL wants a size, so (1, 1, 3, 5) becomes
// position 1, 1 with width 2 and height 4. SDL also cuts the clip to the surface's bounds.
void SetClip(SDL_Surface* pSurface, const TRect<int>& Clip)
{
    SDL_Rect Rect{Sint16(Clip.left), Sint16(Clip.top), Uint16(Clip.GetWidth()),
                  Uint16(Clip.GetHeight())};
    SDL_SetClipRect(pSurface, &Rect);
}

// One row of a transfer table. Every transfer starts from newly made surfaces, so a row can be
// added, moved or removed without touching the others.
struct TTransferCase
{
    const char* m_pszName;
    const char* m_pszSource; // painted on a 4 x 4 source
    TRect<int> m_SourceClip;
    TRect<int> m_TargetClip;
    // Gets borrowed pointers that RunCases owns and frees after the case. It may make several
    // copies, whose combined result is compared once.
    std::function<void(SDL_Surface* pSource, SDL_Surface* pTarget)> m_Transfer;
    const char* m_pszTarget; // the 6 x 5 destination afterwards, black before
};

const TRect<int> SOURCE_FULL(0, 0, 4, 4);
const TRect<int> TARGET_FULL(0, 0, 6, 5);

// The parameter is the depth in bits per pixel, and it applies to source and target alike.
class SDL_TransferTest : public testing::TestWithParam<int>
{
protected:
    // A fatal assertion can't be used in a function that returns a value, so this one only records
    // the failure. Callers must still test the pointer before using it.
    TSurfacePtr CreateSurface(int iWidth, int iHeight)
    {
        TSurfacePtr Surface = CreateTestSurface(GetParam(), iWidth, iHeight);
        EXPECT_TRUE(Surface);
        return Surface;
    }

    void RunCases(const std::vector<TTransferCase>& Cases)
    {
        for (const TTransferCase& Case : Cases)
        {
            SCOPED_TRACE(Case.m_pszName);
            TSurfacePtr Source = CreateSurface(4, 4);
            TSurfacePtr Target = CreateSurface(6, 5);
            // Leaves RunCases only, skipping the remaining cases at this depth.
            ASSERT_TRUE(Source && Target);
            PaintMap(Source.get(), LEGEND, Case.m_pszSource);
            // Clips are set after painting, so the whole map is on the source even when a case
            // clips it to a single pixel.
            SetClip(Source.get(), Case.m_SourceClip);
            SetClip(Target.get(), Case.m_TargetClip);
            Case.m_Transfer(Source.get(), Target.get());
            // The map read back ends every row with a line break, the last one included, so
            // expected strings must do the same.
            EXPECT_EQ(SurfaceMap(Target.get(), LEGEND), Case.m_pszTarget);
        }
    }
};

// 24 bits is left out because rotation, stretching and grabbing refuse it. The suffix turns the
// parameter into a readable test name such as 8bpp.
INSTANTIATE_TEST_SUITE_P(Depths, SDL_TransferTest, testing::Values(8, 16, 32),
                         [](const testing::TestParamInfo<int>& Info)
                         { return std::to_string(Info.param) + "bpp"; });

// For a source part of width w, the pixel at (x, y) within it lands at (y, w - 1 - x) from the
// destination point. With w = 3 and the point (1, 1), 'a' at (0, 0) goes to (1, 3) and 'c' at (2,
// 0) goes to (1, 1).
TEST_P(SDL_TransferTest, Rotation)
{
    RunCases({
        {"3 x 2 turns counter-clockwise", "abc\ndef", SOURCE_FULL, TARGET_FULL,
         [](SDL_Surface* pS, SDL_Surface* pT)
         { RotateSDL_Image(pS, TRect<int>(0, 0, 3, 2), pT, TPoint<int>(1, 1), false); },
         "......\n"
         ".cf...\n"
         ".be...\n"
         ".ad...\n"
         "......\n"},
        {"part of the source", "abc\ndef", SOURCE_FULL, TARGET_FULL,
         [](SDL_Surface* pS, SDL_Surface* pT)
         { RotateSDL_Image(pS, TRect<int>(1, 0, 3, 2), pT, TPoint<int>(0, 0), false); },
         "cf....\n"
         "be....\n"
         "......\n"
         "......\n"
         "......\n"},
        {"only the destination clip applies", "abc\ndef", TRect<int>(0, 0, 1, 1),
         TRect<int>(2, 2, 6, 5),
         [](SDL_Surface* pS, SDL_Surface* pT)
         { RotateSDL_Image(pS, TRect<int>(0, 0, 3, 2), pT, TPoint<int>(1, 1), false); },
         "......\n"
         "......\n"
         "..e...\n"
         "..d...\n"
         "......\n"},
        {"over the destination's edges", "abc\ndef", SOURCE_FULL, TARGET_FULL,
         [](SDL_Surface* pS, SDL_Surface* pT)
         { RotateSDL_Image(pS, TRect<int>(0, 0, 3, 2), pT, TPoint<int>(-1, 3), false); },
         "......\n"
         "......\n"
         "......\n"
         "f.....\n"
         "e.....\n"},
    });
}

TEST_P(SDL_TransferTest, StretchedCopy)
{
    RunCases({
        {"columns 2 to 4 and 4 to 2", "ab\nabcd", SOURCE_FULL, TARGET_FULL,
         [](SDL_Surface* pS, SDL_Surface* pT)
         {
             StretchBlitSDL_Image(pS, TRect<int>(0, 0, 2, 1), pT, TRect<int>(0, 0, 4, 1), false);
             // Halving takes the second pixel of each pair, so "abcd" gives 'b' and 'd', not 'a'
             // and 'c'.
             StretchBlitSDL_Image(pS, TRect<int>(0, 1, 4, 2), pT, TRect<int>(0, 2, 2, 3), false);
         },
         "aabb..\n"
         "......\n"
         "bd....\n"
         "......\n"
         "......\n"},
        {"rows 2 to 4 and 4 to 2", "ab\ncd\nef\nab", SOURCE_FULL, TARGET_FULL,
         [](SDL_Surface* pS, SDL_Surface* pT)
         {
             StretchBlitSDL_Image(pS, TRect<int>(0, 0, 1, 2), pT, TRect<int>(0, 0, 1, 4), false);
             // Source column 1 reads b, d, f, b downwards, and halving again keeps the second of
             // each pair: d, b.
             StretchBlitSDL_Image(pS, TRect<int>(1, 0, 2, 4), pT, TRect<int>(2, 0, 3, 2), false);
         },
         "a.d...\n"
         "a.b...\n"
         "c.....\n"
         "c.....\n"
         "......\n"},
        {"both axes", "ab\ncd", SOURCE_FULL, TARGET_FULL,
         [](SDL_Surface* pS, SDL_Surface* pT)
         { StretchBlitSDL_Image(pS, TRect<int>(0, 0, 2, 2), pT, TRect<int>(1, 0, 4, 5), false); },
         ".aab..\n"
         ".aab..\n"
         ".aab..\n"
         ".ccd..\n"
         ".ccd..\n"},
        {"a clipped destination keeps its source columns and rows", "ab\ncd", SOURCE_FULL,
         TRect<int>(1, 1, 3, 5),
         [](SDL_Surface* pS, SDL_Surface* pT)
         { StretchBlitSDL_Image(pS, TRect<int>(0, 0, 2, 2), pT, TRect<int>(0, 0, 4, 4), false); },
         "......\n"
         ".ab...\n"
         ".cd...\n"
         ".cd...\n"
         "......\n"},
        {"the source clip", "abcd\nabcd", TRect<int>(1, 0, 3, 4), TARGET_FULL,
         [](SDL_Surface* pS, SDL_Surface* pT)
         {
             StretchBlitSDL_Image(pS, TRect<int>(0, 0, 2, 1), pT, TRect<int>(0, 0, 4, 1), false);
             // Unclipped, 4 to 6 columns would give "aabccd". The source clip spans columns 1 and
             // 2, so the places of 'a' and 'd' stay black and the rest keep their positions
             // instead of being stretched anew.
             StretchBlitSDL_Image(pS, TRect<int>(0, 1, 4, 2), pT, TRect<int>(0, 1, 6, 2), false);
         },
         "..bb..\n"
         "..bcc.\n"
         "......\n"
         "......\n"
         "......\n"},
        {"equal sizes go to SDL's blitter", "ab\ncd", SOURCE_FULL, TARGET_FULL,
         [](SDL_Surface* pS, SDL_Surface* pT)
         { StretchBlitSDL_Image(pS, TRect<int>(0, 0, 2, 2), pT, TRect<int>(3, 2, 5, 4), false); },
         "......\n"
         "......\n"
         "...ab.\n"
         "...cd.\n"
         "......\n"},
        {"empty rectangles copy nothing", "ab\ncd", SOURCE_FULL, TARGET_FULL,
         [](SDL_Surface* pS, SDL_Surface* pT)
         {
             // One call has a source without width, the other a target without height; either
             // alone must be enough to copy nothing.
             StretchBlitSDL_Image(pS, TRect<int>(0, 0, 0, 2), pT, TRect<int>(0, 0, 4, 4), false);
             StretchBlitSDL_Image(pS, TRect<int>(0, 0, 2, 2), pT, TRect<int>(0, 0, 4, 0), false);
         },
         "......\n"
         "......\n"
         "......\n"
         "......\n"
         "......\n"},
    });
}

// The two rectangles don't overlap, so it is the shared surface that matters here: a real copy
// would have given "abab" and "efef".
TEST_P(SDL_TransferTest, EqualSizeCopyOntoItselfCopiesNothing)
{
    TSurfacePtr Surface = CreateSurface(4, 2);
    ASSERT_TRUE(Surface);
    PaintMap(Surface.get(), LEGEND, "abcd\nef..");
    StretchBlitSDL_Image(Surface.get(), TRect<int>(0, 0, 2, 2), Surface.get(),
                         TRect<int>(2, 0, 4, 2), false);
    EXPECT_EQ(SurfaceMap(Surface.get(), LEGEND), "abcd\nef..\n");
}

// The clip covers one pixel, yet all six must arrive. The legend keeps red in the low byte while
// the image has alpha on top and then red, so 'a', 0x0000FF, is expected as 0xFFFF0000.
TEST_P(SDL_TransferTest, GrabIsOpaqueAndIgnoresTheClip)
{
    TSurfacePtr Surface = CreateSurface(3, 2);
    ASSERT_TRUE(Surface);
    PaintMap(Surface.get(), LEGEND, "abc\n.fd");
    SetClip(Surface.get(), TRect<int>(1, 1, 2, 2));
    TImage Image;
    GrabSDL_Surface(Surface.get(), Image);
    ASSERT_EQ(Image.GetSize().width, 3u);
    ASSERT_EQ(Image.GetSize().height, 2u);
    const uint32_t Expected[2][3] = {{0xFFFF0000, 0xFF00FF00, 0xFF0000FF},
                                     {0xFF000000, 0xFFFF00FF, 0xFFFFFF00}};
    for (unsigned y = 0; y < 2; ++y)
        for (unsigned x = 0; x < 3; ++x)
            EXPECT_EQ(Image.GetPixel(TPoint<unsigned>(x, y)), Expected[y][x]) << x << ", " << y;
}

// Three small, different values reveal swapped channels as well as lost low bits, which the
// legend's components of 0 or 255 can't show. That precision needs the 32-bit surface.
TEST(SDL_Transfer, GrabKeepsEveryComponent)
{
    TSurfacePtr Surface = CreateTestSurface(32, 1, 1);
    ASSERT_TRUE(Surface);
    *static_cast<uint32_t*>(Surface->pixels) = SDL_MapRGB(Surface->format, 1, 2, 3);
    TImage Image;
    GrabSDL_Surface(Surface.get(), Image);
    EXPECT_EQ(Image.GetPixel(TPoint<unsigned>(0, 0)), 0xFF010203u);
}

TEST(SDL_Transfer, RefusesThreeBytesPerPixel)
{
    TSurfacePtr Source = CreateTestSurface(24, 4, 4);
    TSurfacePtr Target = CreateTestSurface(24, 4, 4);
    ASSERT_TRUE(Source && Target);
    SDL_Surface* pS = Source.get();
    SDL_Surface* pT = Target.get();
    EXPECT_EQ(ErrorOf(
                  [&] {
                      RotateSDL_Image(pS, TRect<int>(0, 0, 2, 2), pT, {0, 0}, false);
                  }),
              "Unsupported SDL surface color depth for rotation.");
    EXPECT_EQ(ErrorOf(
                  [&] {
                      // The sizes have to differ, as an equal-size copy goes to SDL and isn't
                      // refused.
                      StretchBlitSDL_Image(pS, TRect<int>(0, 0, 2, 2), pT, TRect<int>(0, 0, 4, 4),
                                           false);
                  }),
              "Unsupported color depth for stretched blitting of SDL image.");
    TImage Image;
    EXPECT_EQ(ErrorOf([&] { GrabSDL_Surface(pS, Image); }),
              "Unsupported BPP for SDL surface grabbing.");
    // Equal sizes are SDL's business, which copies any depth.
    StretchBlitSDL_Image(pS, TRect<int>(0, 0, 2, 2), pT, TRect<int>(1, 1, 3, 3), false);
    EXPECT_STREQ(GetErrorText(), "");
}

// The raw copies would read outside the source or write past the destination.
TEST(SDL_Transfer, RefusesCopiesThatWouldLeaveTheSurfaces)
{
    TSurfacePtr Source = CreateTestSurface(32, 4, 4);
    TSurfacePtr Narrow = CreateTestSurface(8, 4, 4);
    ASSERT_TRUE(Source && Narrow);
    SDL_Surface* pS = Source.get();
    // Each rectangle leaves the 4 x 4 source by one pixel on a different side: left, top, right,
    // bottom.
    for (const TRect<int>& Rect : {TRect<int>(-1, 0, 2, 2), TRect<int>(0, -1, 2, 2),
                                   TRect<int>(3, 0, 5, 2), TRect<int>(0, 3, 2, 5)})
        EXPECT_EQ(ErrorOf(
                      [&] {
                          // Source and destination are the same surface, so their pixel widths
                          // agree and only the rectangle can be refused. The message quotes the
                          // checked expression, so renaming a parameter there changes the expected
                          // text.
                          RotateSDL_Image(pS, Rect, pS, {0, 0}, false);
                      }),
                  "Verification failed: \"LiesInside(pSource, SourceRect)\".");
    EXPECT_EQ(ErrorOf(
                  [&] {
                      // The rectangle lies inside the source this time, leaving the mismatch of 32
                      // and 8 bits as the only cause.
                      RotateSDL_Image(pS, TRect<int>(0, 0, 2, 2), Narrow.get(), {0, 0}, false);
                  }),
              "Verification failed: \"HaveSamePixelWidth(pSource, pDestination)\".");
    EXPECT_EQ(ErrorOf(
                  [&] {
                      StretchBlitSDL_Image(pS, TRect<int>(0, 0, 2, 2), Narrow.get(),
                                           TRect<int>(0, 0, 4, 4), false);
                  }),
              "Verification failed: \"HaveSamePixelWidth(pSource, pDestination)\".");
}

} // namespace
