/*
 * Keeps pictures as SDL surfaces in the display's pixel format and draws them centred or stretched
 * over a rectangle. T_SDL_Image owns one surface: Load reads a TImage, Create makes a surface like
 * the screen, which must therefore exist first, and ReformatNoLockBPP converts the pixels into it.
 * T_SDL_MultiImage holds a 3 x 3 grid of such images, filling either all nine or just the middle
 * one, and Draw tells these apart by whether the top-left piece has a surface. A failed load or
 * copy releases what it made before passing the error on.
 */
#include "YRB_SDL/sdl_image.h"

#include "YRB_SDL/sdl_consts.h"
#include "YRB_SDL/sdl_device_globals.h"
#include "YRB_SDL/sdl_draw.h"
#include "YRB_SDL/sdl_transfer.h"
#include "YRB_YTL/debug.h"
#include "YRB_YTL/tokens.h"
#include "image/image.h"

#include <cstdint>
#include <cstring>

using namespace sdl_draw_detail;

namespace
{

// Indexed by row and column like m_Pieces: for row 0, column 2, "box_[place]" becomes "box_tr".
const char* const PLACES[3][3] = {{"tl", "tc", "tr"}, {"cl", "cc", "cr"}, {"bl", "bc", "br"}};

// A surface of the format's depth and masks; a palettised one also gets the
// format's colours, so that its pixel values mean what they mean there.
SDL_Surface* CreateSurface(Uint32 Flags, int iWidth, int iHeight, const SDL_PixelFormat* pFormat)
{
    // The caller owns the new surface and has to free it.
    SDL_Surface* pSurface =
        SDL_CreateRGBSurface(Flags, iWidth, iHeight, pFormat->BitsPerPixel, pFormat->Rmask,
                             pFormat->Gmask, pFormat->Bmask, pFormat->Amask);
    if (!pSurface)
        ThrowErrorText("Error creating SDL image.");
    if (pFormat->palette)
        SDL_SetPalette(pSurface, SDL_LOGPAL, pFormat->palette->colors, 0,
                       pFormat->palette->ncolors);
    return pSurface;
}

// Both surfaces have one format and size.
void CopyPixels(SDL_Surface* pSource, SDL_Surface* pTarget)
{
    // A source with an RLE-accelerated colour key must be locked before its pixels can be read.
    T_SDL_SurfaceLocker SourceLocker(pSource);
    T_SDL_SurfaceLocker TargetLocker(pTarget);
    // Copied row by row, without the padding, because the two pitches may differ even at equal
    // width.
    const size_t szRowBytes = static_cast<size_t>(pSource->w) * pSource->format->BytesPerPixel;
    for (int y = 0; y < pSource->h; ++y)
        std::memcpy(static_cast<uint8_t*>(pTarget->pixels) +
                        static_cast<ptrdiff_t>(y) * pTarget->pitch,
                    static_cast<const uint8_t*>(pSource->pixels) +
                        static_cast<ptrdiff_t>(y) * pSource->pitch,
                    szRowBytes);
}

int GetWidth(const T_SDL_Image& Image)
{
    return Image.m_pSurface->w;
}
int GetHeight(const T_SDL_Image& Image)
{
    return Image.m_pSurface->h;
}

bool HaveMatchingBorders(const T_SDL_Image (&Pieces)[3][3])
{
    // Compares just the sizes that must line up: one height each for the top and bottom rows, one
    // width each for the left and right columns. Needs a surface in each piece it looks at.
    for (int i = 1; i < 3; ++i)
        if (GetHeight(Pieces[0][i]) != GetHeight(Pieces[0][0]) ||
            GetHeight(Pieces[2][i]) != GetHeight(Pieces[2][0]) ||
            GetWidth(Pieces[i][0]) != GetWidth(Pieces[0][0]) ||
            GetWidth(Pieces[i][2]) != GetWidth(Pieces[0][2]))
            return false;
    return true;
}

// A length too short for both borders is shared between them in proportion
// to their sizes.
void FitBorders(int iLength, int& iFirst, int& iSecond)
{
    if (iLength >= iFirst + iSecond)
        return;
    // The second border takes the remainder, so rounding loses no pixel: borders of 12 and 8 in a
    // length of 10 become 6 and 4.
    iFirst = iLength * iFirst / (iFirst + iSecond);
    iSecond = iLength - iFirst;
}

// An empty piece draws nothing, so an empty multi-image is harmless.
void DrawPiece(const T_SDL_Image& Piece, SDL_Surface* pTarget, const TRect<int>& Rect)
{
    // No update for single pieces; Draw updates the whole rectangle once at the end.
    if (Piece.m_pSurface)
        StretchBlitSDL_Image(Piece.m_pSurface, TRect<int>(0, 0, GetWidth(Piece), GetHeight(Piece)),
                             pTarget, Rect, false);
}

void DrawPieces(const T_SDL_Image (&Pieces)[3][3], SDL_Surface* pTarget, const TRect<int>& Rect)
{
    int lw = GetWidth(Pieces[0][0]);
    int rw = GetWidth(Pieces[0][2]);
    int th = GetHeight(Pieces[0][0]);
    int bh = GetHeight(Pieces[2][0]);
    FitBorders(Rect.GetWidth(), lw, rw);
    FitBorders(Rect.GetHeight(), th, bh);
    // Neighbouring pieces share an edge, so there are no gaps. From 10 to 110 with borders 8 and 6
    // the edges are 10, 18, 104 and 110. Where the borders had to shrink, the two inner edges meet
    // and the middle is empty.
    const int x[4] = {Rect.left, Rect.left + lw, Rect.right - rw, Rect.right};
    const int y[4] = {Rect.top, Rect.top + th, Rect.bottom - bh, Rect.bottom};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            DrawPiece(Pieces[r][c], pTarget, TRect<int>(x[c], y[r], x[c + 1], y[r + 1]));
}

} // namespace

// ---------------------------------------------------------------------------
// T_SDL_Image

T_SDL_Image::T_SDL_Image(const TSize<unsigned>& Size)
{
    Create(Size);
}

T_SDL_Image::T_SDL_Image(const char* pszName)
{
    Load(pszName);
}

T_SDL_Image::T_SDL_Image(const T_SDL_Image& Other)
{
    *this = Other;
}

T_SDL_Image& T_SDL_Image::operator=(const T_SDL_Image& Other)
{
    // Without this test, Release would free the very surface that is about to be copied.
    if (this == &Other)
        return *this;
    Release();
    SDL_Surface* pSource = Other.m_pSurface;
    // An empty image has no surface to copy or to key.
    if (!pSource)
    {
        m_uiColorKey = Other.m_uiColorKey;
        return *this;
    }
    // Of the source's flags only the hardware one is taken over; the colour key is set again
    // below.
    m_pSurface =
        CreateSurface(pSource->flags & SDL_HWSURFACE, pSource->w, pSource->h, pSource->format);
    try
    {
        CopyPixels(pSource, m_pSurface);
        SetColorKey(Other.m_uiColorKey);
    }
    catch (...)
    {
        // Leaves an empty image rather than a partly copied one.
        Release();
        throw;
    }
    return *this;
}

void T_SDL_Image::Create(const TSize<unsigned>& Size)
{
    Release();
    const SDL_Surface* pScreen = GetSDL_Screen();
    YRB_CHECK(pScreen != nullptr);
    // The screen's format spares a pixel conversion when the image is drawn to the display.
    m_pSurface = CreateSurface(0, static_cast<int>(Size.width), static_cast<int>(Size.height),
                               pScreen->format);
}

void T_SDL_Image::Load(const char* pszName)
{
    // The old picture goes first, so a failed load leaves the image empty.
    Release();
    const TImage Image{YString(pszName)};
    Create(Image.GetSize());
    try
    {
        SwitchOnPixelType(m_pSurface, "Unsupported color depth for SDL surface loading.",
                          [&](auto Pixel)
                          { ReformatNoLockBPP<decltype(Pixel)>(Image, m_pSurface); });
    }
    catch (...)
    {
        Release();
        throw;
    }
    // The fresh surface has no colour key, and the recorded value must say so.
    m_uiColorKey = UINT_MAX;
}

void T_SDL_Image::SetColorKey(unsigned uiColorKey)
{
    m_uiColorKey = uiColorKey;
    // An empty image keeps the key for nothing; there is no surface to key.
    if (!m_pSurface)
        return;
    // UINT_MAX stands for no key and must not be mapped as a colour.
    if (uiColorKey == UINT_MAX)
    {
        if (SDL_SetColorKey(m_pSurface, 0, 0) != 0)
            ThrowErrorText("Error removing SDL image color key.");
        return;
    }
    // The key is mapped by SDL_MapRGB just as ReformatNoLockBPP maps pixels, so equal colours give
    // equal pixel values.
    if (SDL_SetColorKey(m_pSurface, SDL_SRCCOLORKEY | SDL_RLEACCEL,
                        MapSDL_Color(m_pSurface, uiColorKey)) != 0)
        ThrowErrorText("Error setting SDL image color key.");
}

void T_SDL_Image::Release()
{
    if (!m_pSurface)
        return;
    SDL_FreeSurface(m_pSurface);
    // Cleared so that a repeated Release does nothing.
    m_pSurface = nullptr;
}

template <class T> void ReformatNoLockBPP(const TImage& Image, SDL_Surface* pSurface)
{
    if (!Image.HasPixels())
        return;
    const TSize<unsigned>& Size = Image.GetSize();
    // The rows are written without further bounds.
    YRB_CHECK(Size.width <= static_cast<unsigned>(pSurface->w) &&
              Size.height <= static_cast<unsigned>(pSurface->h));
    T_SDL_SurfaceLocker Locker(pSurface);
    // The source rows follow each other without padding, so one pointer runs through them all,
    // while each target row is found by the pitch. Red sits in bits 16 to 23 here, the reverse of
    // the drawing colours.
    const uint32_t* pPixel = Image.GetDataPtr();
    for (unsigned y = 0; y < Size.height; ++y)
    {
        T* pTarget = GetPixelPtr<T>(pSurface, 0, static_cast<int>(y));
        for (unsigned x = 0; x < Size.width; ++x, ++pPixel)
            pTarget[x] = static_cast<T>(SDL_MapRGB(pSurface->format, (*pPixel >> 16) & 0xFF,
                                                   (*pPixel >> 8) & 0xFF, *pPixel & 0xFF));
    }
}

template void ReformatNoLockBPP<uint8_t>(const TImage&, SDL_Surface*);
template void ReformatNoLockBPP<uint16_t>(const TImage&, SDL_Surface*);
template void ReformatNoLockBPP<uint32_t>(const TImage&, SDL_Surface*);

// ---------------------------------------------------------------------------
// T_SDL_MultiImage

T_SDL_MultiImage::T_SDL_MultiImage(const char* pszPattern, bool bSingle)
{
    Load(pszPattern, bSingle);
}

void T_SDL_MultiImage::Load(const char* pszPattern, bool bSingle)
{
    Release();
    try
    {
        if (bSingle)
        {
            // The other eight pieces stay empty, which is how Draw recognises a single image.
            m_Pieces[1][1].Load(pszPattern);
            return;
        }
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                m_Pieces[r][c].Load(TTokens("[place]", PLACES[r][c]).Process(pszPattern));
        // Checked only after all nine are loaded, since the comparison reads their surfaces.
        if (!HaveMatchingBorders(m_Pieces))
            ThrowErrorText(YString("SDL multi-image set \"") + pszPattern +
                           "\" has mismatching component dimensions.");
    }
    catch (...)
    {
        Release();
        throw;
    }
}

void T_SDL_MultiImage::Release()
{
    // Counts 8 down to 0, with i / 3 as the row and i % 3 as the column, so pieces go in the
    // reverse of their loading order.
    for (int i = 8; i >= 0; --i)
        m_Pieces[i / 3][i % 3].Release();
}

void T_SDL_MultiImage::Draw(SDL_Surface* pTarget, const TRect<int>& Rect, bool bUpdate) const
{
    if (Rect.right <= Rect.left || Rect.bottom <= Rect.top)
        return;
    if (m_Pieces[0][0].m_pSurface)
        DrawPieces(m_Pieces, pTarget, Rect);
    else
        DrawPiece(m_Pieces[1][1], pTarget, Rect);
    UpdateSDL_Rect(pTarget, Rect, bUpdate);
}

void DrawCentredOnDisplay(const T_SDL_Image& Image)
{
    SDL_Surface* pImage = Image.m_pSurface;
    if (!pImage || pImage->w <= 0 || pImage->h <= 0)
        return;
    const TSize<unsigned>& Resolution = g_SDL_Consts.m_Resolution;
    // Negative when the image is wider than the display; the blit then cuts what sticks out. An
    // image 201 wide on a display of 800 starts at 400 - 100 = 300.
    const int x = static_cast<int>(Resolution.width / 2) - pImage->w / 2;
    const int y = static_cast<int>(Resolution.height / 2) - pImage->h / 2;
    // A blit takes only the position from this rectangle and may overwrite it with the clipped
    // one, so the update below is worked out from x and y.
    SDL_Rect Target{static_cast<Sint16>(x), static_cast<Sint16>(y), 0, 0};
    SDL_UpperBlit(pImage, nullptr, GetSDL_Screen(), &Target);
    UpdateSDL_Rect(GetSDL_Screen(), TRect<int>(x, y, x + pImage->w, y + pImage->h), true);
}
