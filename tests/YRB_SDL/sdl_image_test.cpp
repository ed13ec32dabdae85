#include "YRB_SDL/sdl_consts.h"
#include "YRB_SDL/sdl_device_globals.h"
#include "YRB_SDL/sdl_globals.h"
#include "YRB_SDL/sdl_image.h"
#include "YRB_YTL/globals.h"
#include "image/image.h"
#include "support/surface_map.h"
#include "support/temp_folder.h"
#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// Each case runs in a process of its own under CTest, so each may open the
// display at its own depth. Pieces are generated as BMP files, each place in
// its own colour, and drawings are read back as maps of those colours.

namespace
{

const unsigned MAGENTA = 0xFF00FF;

// Colours 0x00BBGGRR that stay distinct at every depth, the 8-bit display's
// colour cube included.
const std::vector<TMapSymbol> LEGEND = {
    {'.', 0x000000},                                   // the cleared display
    {'1', 0x0000FF}, {'2', 0x00FF00}, {'3', 0xFF0000}, // "tl" "tc" "tr"
    {'4', 0x00FFFF}, {'5', 0xFFFFFF}, {'6', 0xFFFF00}, // "cl" "cc" "cr"
    {'7', MAGENTA},  {'8', 0x0092FF}, {'9', 0xAA0092}, // "bl" "bc" "br"
};

const char* const PLACES[3][3] = {{"tl", "tc", "tr"}, {"cl", "cc", "cr"}, {"bl", "bc", "br"}};

// Corners of 8 x 8; the centre column is 3 wide and the centre row 2 high.
const int COLUMN_WIDTHS[3] = {8, 3, 8};
const int ROW_HEIGHTS[3] = {8, 2, 8};

const int SCREEN_WIDTH = 120;
const int SCREEN_HEIGHT = 50;

unsigned ColorOf(char cSymbol)
{
    for (const TMapSymbol& Symbol : LEGEND)
        if (Symbol.m_cSymbol == cSymbol)
            return Symbol.m_uColor;
    ADD_FAILURE() << "no colour for '" << cSymbol << "'";
    return 0;
}

// An opaque TImage pixel 0xAARRGGBB of a colour 0x00BBGGRR.
uint32_t ImagePixel(unsigned uColor)
{
    return 0xFF000000u | (uColor & 0xFF) << 16 | (uColor & 0xFF00) | (uColor >> 16 & 0xFF);
}

std::string FilledMap(int iWidth, int iHeight, char cSymbol)
{
    std::string Map;
    for (int y = 0; y < iHeight; ++y)
        Map += std::string(static_cast<size_t>(iWidth), cSymbol) + "\n";
    return Map;
}

// The map rows (each ending in "\n") as a picture file.
void SaveMap(const YString& Name, const std::string& Map)
{
    std::vector<std::string> Rows;
    for (size_t szStart = 0; szStart < Map.size();)
    {
        const size_t szEnd = Map.find('\n', szStart);
        Rows.push_back(Map.substr(szStart, szEnd - szStart));
        szStart = szEnd + 1;
    }
    TImage Image(
        TSize<unsigned>(static_cast<unsigned>(Rows[0].size()), static_cast<unsigned>(Rows.size())));
    for (unsigned y = 0; y < Rows.size(); ++y)
        for (unsigned x = 0; x < Rows[y].size(); ++x)
            Image.SetPixel(TPoint<unsigned>(x, y), ImagePixel(ColorOf(Rows[y][x])));
    Image.SaveAsBMP(Name);
}

struct TArea
{
    char m_cSymbol;
    TRect<int> m_Rect;
};

// The whole display: the cleared colour with the areas painted on it.
std::string ScreenMap(const std::vector<TArea>& Areas)
{
    std::vector<std::string> Rows(SCREEN_HEIGHT, std::string(SCREEN_WIDTH, '.'));
    for (const TArea& Area : Areas)
        for (int y = Area.m_Rect.top; y < Area.m_Rect.bottom; ++y)
            for (int x = Area.m_Rect.left; x < Area.m_Rect.right; ++x)
                Rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = Area.m_cSymbol;
    std::string Map;
    for (const std::string& Row : Rows)
        Map += Row + "\n";
    return Map;
}

// A display of the parameter's depth, cleared to black, and a temp folder.
class SDL_ImageTest : public TTempFolderTest, public testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        TTempFolderTest::SetUp();
        g_SDL_Consts.m_Resolution = TSize<unsigned>(static_cast<unsigned>(SCREEN_WIDTH),
                                                    static_cast<unsigned>(SCREEN_HEIGHT));
        g_SDL_Consts.m_uBPP = static_cast<unsigned>(GetParam());
        m_Toolkit.Allocate(g_SDL_Globals);
        ASSERT_EQ(Screen()->format->BitsPerPixel, GetParam());
    }
    void TearDown() override
    {
        m_Toolkit.Release();
        g_SDL_Consts = T_SDL_Consts();
        TTempFolderTest::TearDown();
    }

    static SDL_Surface* Screen() { return g_SDL_DeviceGlobals.m_pScreen; }
    static std::string ScreenAsMap() { return SurfaceMap(Screen(), LEGEND); }
    static void ClearScreen() { SDL_FillRect(Screen(), nullptr, 0); }

    // The nine pieces as "box_tl.bmp" ... "box_br.bmp"; Resize may change
    // the size of any piece before it is saved.
    YString SavePieces(const std::function<void(const char*, int&, int&)>& Resize = nullptr)
    {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
            {
                int iWidth = COLUMN_WIDTHS[c];
                int iHeight = ROW_HEIGHTS[r];
                if (Resize)
                    Resize(PLACES[r][c], iWidth, iHeight);
                SaveMap(Path((std::string("box_") + PLACES[r][c] + ".bmp").c_str()),
                        FilledMap(iWidth, iHeight, static_cast<char>('1' + r * 3 + c)));
            }
        return Path("box_[place].bmp");
    }

    static void ExpectEmpty(const T_SDL_MultiImage& Multi)
    {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(Multi.m_Pieces[r][c].m_pSurface, nullptr) << PLACES[r][c];
    }

    TGlobalsInitializer m_Toolkit;
};

INSTANTIATE_TEST_SUITE_P(Depths, SDL_ImageTest, testing::Values(8, 16, 32),
                         [](const testing::TestParamInfo<int>& Info)
                         { return std::to_string(Info.param) + "bpp"; });

TEST_P(SDL_ImageTest, CreateTakesTheDisplayFormat)
{
    T_SDL_Image Image(TSize<unsigned>(7, 3));
    ASSERT_NE(Image.m_pSurface, nullptr);
    EXPECT_EQ(Image.m_pSurface->w, 7);
    EXPECT_EQ(Image.m_pSurface->h, 3);
    EXPECT_EQ(Image.m_uiColorKey, UINT_MAX);
    const SDL_PixelFormat* pOwn = Image.m_pSurface->format;
    const SDL_PixelFormat* pScreen = Screen()->format;
    EXPECT_EQ(pOwn->BitsPerPixel, pScreen->BitsPerPixel);
    EXPECT_EQ(pOwn->Rmask, pScreen->Rmask);
    EXPECT_EQ(pOwn->Gmask, pScreen->Gmask);
    EXPECT_EQ(pOwn->Bmask, pScreen->Bmask);
    // The same colours map to the same pixel values.
    for (const TMapSymbol& Symbol : LEGEND)
        EXPECT_EQ(SDL_MapRGB(pOwn, Symbol.m_uColor & 0xFF, Symbol.m_uColor >> 8 & 0xFF,
                             Symbol.m_uColor >> 16),
                  SDL_MapRGB(pScreen, Symbol.m_uColor & 0xFF, Symbol.m_uColor >> 8 & 0xFF,
                             Symbol.m_uColor >> 16))
            << Symbol.m_cSymbol;
}

TEST_P(SDL_ImageTest, LoadConvertsEveryPixelToTheDisplayFormat)
{
    const std::string Map = "1234\n"
                            "5678\n"
                            "9..1\n";
    SaveMap(Path("picture.bmp"), Map);
    T_SDL_Image Image(Path("picture.bmp"));
    ASSERT_NE(Image.m_pSurface, nullptr);
    EXPECT_EQ(SurfaceMap(Image.m_pSurface, LEGEND), Map);
    EXPECT_EQ(Image.m_uiColorKey, UINT_MAX);

    // A failed load leaves the image empty, whatever it held.
    EXPECT_NE(ErrorOf([&] { Image.Load(Path("missing.bmp")); }), "");
    EXPECT_EQ(Image.m_pSurface, nullptr);
}

struct TGeometryCase
{
    const char* m_pszName;
    TRect<int> m_Rect;
    std::vector<TArea> m_Areas;
};

TEST_P(SDL_ImageTest, ThreeByThreeGeometry)
{
    T_SDL_MultiImage Box(SavePieces(), false);
    const TGeometryCase Cases[] = {
        // Corners at their size, edges and centre stretched.
        {"100 x 40",
         TRect<int>(10, 5, 110, 45),
         {{'1', {10, 5, 18, 13}},
          {'2', {18, 5, 102, 13}},
          {'3', {102, 5, 110, 13}},
          {'4', {10, 13, 18, 37}},
          {'5', {18, 13, 102, 37}},
          {'6', {102, 13, 110, 37}},
          {'7', {10, 37, 18, 45}},
          {'8', {18, 37, 102, 45}},
          {'9', {102, 37, 110, 45}}}},
        // lw = 10 * 8 / 16 = 5: the centre column vanishes.
        {"10 x 40",
         TRect<int>(10, 5, 20, 45),
         {{'1', {10, 5, 15, 13}},
          {'3', {15, 5, 20, 13}},
          {'4', {10, 13, 15, 37}},
          {'6', {15, 13, 20, 37}},
          {'7', {10, 37, 15, 45}},
          {'9', {15, 37, 20, 45}}}},
        // th = 7 * 8 / 16 = 3 (truncated), bh takes the rest.
        {"20 x 7",
         TRect<int>(0, 0, 20, 7),
         {{'1', {0, 0, 8, 3}},
          {'2', {8, 0, 12, 3}},
          {'3', {12, 0, 20, 3}},
          {'7', {0, 3, 8, 7}},
          {'8', {8, 3, 12, 7}},
          {'9', {12, 3, 20, 7}}}},
        {"width 0", TRect<int>(10, 5, 10, 45), {}},
        {"height below 0", TRect<int>(10, 5, 110, 4), {}},
    };
    for (const TGeometryCase& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pszName);
        ClearScreen();
        Box.Draw(Screen(), Case.m_Rect, true);
        EXPECT_EQ(ScreenAsMap(), ScreenMap(Case.m_Areas));
    }
}

TEST_P(SDL_ImageTest, SingleFormStretchesTheCentrePiece)
{
    SaveMap(Path("single.bmp"), "12\n"
                                "34\n");
    T_SDL_MultiImage Single(Path("single.bmp"), true);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(Single.m_Pieces[r][c].m_pSurface != nullptr, r == 1 && c == 1)
                << PLACES[r][c];
    ClearScreen();
    Single.Draw(Screen(), TRect<int>(4, 2, 24, 8), false);
    EXPECT_EQ(ScreenAsMap(), ScreenMap({{'1', {4, 2, 14, 5}},
                                        {'2', {14, 2, 24, 5}},
                                        {'3', {4, 5, 14, 8}},
                                        {'4', {14, 5, 24, 8}}}));
}

TEST_P(SDL_ImageTest, FailedLoadFreesEveryPiece)
{
    struct TCase
    {
        const char* m_pszName;
        std::function<void(const char*, int&, int&)> m_Resize;
        bool m_bMismatch; // else the last piece is missing
    };
    const auto Taller = [](const char* pszPlace)
    {
        return [pszPlace](const char* pszThis, int&, int& iHeight)
        { iHeight += std::string(pszThis) == pszPlace; };
    };
    const auto Wider = [](const char* pszPlace)
    {
        return [pszPlace](const char* pszThis, int& iWidth, int&)
        { iWidth += std::string(pszThis) == pszPlace; };
    };
    const TCase Cases[] = {
        {"top heights", Taller("tc"), true}, {"bottom heights", Taller("bl"), true},
        {"left widths", Wider("cl"), true},  {"right widths", Wider("br"), true},
        {"missing piece", nullptr, false},
    };
    T_SDL_MultiImage Box;
    for (const TCase& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pszName);
        // Every piece loaded first, so the failure has something to free.
        Box.Load(SavePieces(), false);
        const YString Pattern = SavePieces(Case.m_Resize);
        if (!Case.m_bMismatch)
        {
            ASSERT_EQ(std::remove(Path("box_br.bmp")), 0);
        }
        const std::string Error = ErrorOf([&] { Box.Load(Pattern, false); });
        if (Case.m_bMismatch)
            EXPECT_EQ(Error, "SDL multi-image set \"" + Text(Pattern) +
                                 "\" has mismatching component dimensions.");
        else
            EXPECT_NE(Error, "");
        ExpectEmpty(Box);
        // Nothing left behind draws.
        ClearScreen();
        Box.Draw(Screen(), TRect<int>(0, 0, 20, 20), false);
        EXPECT_EQ(ScreenAsMap(), ScreenMap({}));
    }
}

TEST_P(SDL_ImageTest, CopiesKeepTheColorKeyOrItsAbsence)
{
    SaveMap(Path("keyed.bmp"), "72\n");
    T_SDL_Image Keyed(Path("keyed.bmp"));
    Keyed.SetColorKey(MAGENTA);
    T_SDL_Image Plain(Keyed);
    Plain.SetColorKey(UINT_MAX);
    // Removing a key that is not there succeeds too.
    Plain.SetColorKey(UINT_MAX);
    // A blit encodes a keyed surface, which only a lock decodes for the copy.
    SDL_BlitSurface(Keyed.m_pSurface, nullptr, Screen(), nullptr);

    struct TCase
    {
        const char* m_pszName;
        const T_SDL_Image& m_Source;
        unsigned m_uiColorKey;
        const char* m_pszBlit;
    };
    const TCase Cases[] = {
        {"keyed", Keyed, MAGENTA, ".2"},
        {"plain", Plain, UINT_MAX, "72"},
    };
    for (const TCase& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pszName);
        const T_SDL_Image Constructed(Case.m_Source);
        T_SDL_Image Assigned(TSize<unsigned>(5, 5));
        Assigned.SetColorKey(0x00FF00);
        Assigned = Case.m_Source;
        for (const T_SDL_Image* pCopy : {&Constructed, static_cast<const T_SDL_Image*>(&Assigned)})
        {
            ASSERT_NE(pCopy->m_pSurface, nullptr);
            EXPECT_NE(pCopy->m_pSurface, Case.m_Source.m_pSurface);
            EXPECT_EQ(pCopy->m_uiColorKey, Case.m_uiColorKey);
            ClearScreen();
            SDL_BlitSurface(pCopy->m_pSurface, nullptr, Screen(), nullptr);
            EXPECT_EQ(SurfaceMap(Screen(), LEGEND, SDL_Rect{0, 0, 2, 1}),
                      std::string(Case.m_pszBlit) + "\n");
        }
    }

    // Assigning an image to itself keeps it.
    SDL_Surface* pSurface = Keyed.m_pSurface;
    T_SDL_Image& Self = Keyed;
    Keyed = Self;
    EXPECT_EQ(Keyed.m_pSurface, pSurface);
    EXPECT_EQ(Keyed.m_uiColorKey, MAGENTA);
}

TEST_P(SDL_ImageTest, EmptyImagesCopyAndKeyWithoutASurface)
{
    T_SDL_Image Empty;
    Empty.SetColorKey(MAGENTA);
    EXPECT_EQ(Empty.m_uiColorKey, MAGENTA);
    T_SDL_Image Full(TSize<unsigned>(2, 2));
    Full = Empty;
    EXPECT_EQ(Full.m_pSurface, nullptr);
    EXPECT_EQ(Full.m_uiColorKey, MAGENTA);

    // Multi-images copy piece by piece, empty ones included.
    T_SDL_MultiImage Box(SavePieces(), false);
    T_SDL_MultiImage Copy(Box);
    T_SDL_MultiImage EmptyMulti;
    Copy = EmptyMulti;
    ExpectEmpty(Copy);
    ClearScreen();
    Copy.Draw(Screen(), TRect<int>(0, 0, 20, 20), false);
    EXPECT_EQ(ScreenAsMap(), ScreenMap({}));
}

} // namespace
