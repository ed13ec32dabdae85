/*
 * Copies pixel blocks between SDL surfaces, turned a quarter or scaled, and reads a whole surface
 * into a TImage. The public functions check their arguments, lock the surfaces and let
 * SwitchOnPixelType choose the template for the pixel width; the templates then move raw values
 * and rely on that preparation. Scaling uses the same error counter twice, once over rows and once
 * over the columns within a row. The display is updated last, after the locks are gone.
 */
#include "YRB_SDL/sdl_transfer.h"

#include "YRB_SDL/sdl_draw.h"
#include "image/image.h"

#include <algorithm>

using namespace sdl_draw_detail;

namespace
{

// Both are memory safety: the raw copies trust the source rectangle and
// write the source's pixel width into the destination.
bool LiesInside(const SDL_Surface* pSurface, const TRect<int>& Rect)
{
    // An invalid rectangle passes, since there is nothing in it to copy.
    return !Rect.IsValid() || (Rect.left >= 0 && Rect.top >= 0 && Rect.right <= pSurface->w &&
                               Rect.bottom <= pSurface->h);
}

bool HaveSamePixelWidth(const SDL_Surface* pSource, const SDL_Surface* pDestination)
{
    // Compares byte counts alone, not channel masks; matching formats remain the caller's duty.
    return pSource->format->BytesPerPixel == pDestination->format->BytesPerPixel;
}

template <class T>
void RotateNoLockBPP(SDL_Surface* pSource, const TRect<int>& SourceRect, SDL_Surface* pDestination,
                     const TPoint<int>& To)
{
    const TRect<int> Clip = GetSDL_ClipRect(pDestination);
    // Destination columns i and rows j of the turned rectangle inside the clip.
    const int iFirstColumn = std::max(0, Clip.left - To.x);
    const int iEndColumn = std::min(SourceRect.GetHeight(), Clip.right - To.x);
    const int iFirstRow = std::max(0, Clip.top - To.y);
    const int iEndRow = std::min(SourceRect.GetWidth(), Clip.bottom - To.y);
    for (int j = iFirstRow; j < iEndRow; ++j)
    {
        // A destination row is a source column read downward, the rightmost column first. A source
        // 3 wide and 2 high becomes 2 wide and 3 high: its top row starts with source pixel (2,
        // 0), its bottom row with (0, 0).
        const int iSourceColumn = SourceRect.right - 1 - j;
        // Kept as a byte pointer because the loop steps one source row at a time, and the pitch is
        // counted in bytes.
        const uint8_t* pSourceByte = reinterpret_cast<const uint8_t*>(
            GetPixelPtr<T>(pSource, iSourceColumn, SourceRect.top + iFirstColumn));
        T* pTarget = GetPixelPtr<T>(pDestination, To.x + iFirstColumn, To.y + j);
        for (int i = iFirstColumn; i < iEndColumn; ++i, pSourceByte += pSource->pitch)
            *pTarget++ = *reinterpret_cast<const T*>(pSourceByte);
    }
}

// One source row onto one destination row, columns by an error counter.
template <class T>
void StretchRow(const T* pSource, const TRect<int>& SourceRect, const TRect<int>& SourceClip,
                T* pTarget, const TRect<int>& TargetRect, const TRect<int>& TargetClip)
{
    const int SW = SourceRect.GetWidth();
    const int DW = TargetRect.GetWidth();
    int sx = SourceRect.left;
    int dx = TargetRect.left;
    int iError = 0;
    if (sx >= SourceClip.right || dx >= TargetClip.right)
        return;
    // Enlarging: every target column is visited, and the source moves on when the counter reaches
    // DW. Widths 2 to 5 take the source columns 0, 0, 0, 1, 1.
    if (SW < DW)
    {
        if (DW == 0)
            return;
        for (; dx < TargetClip.right; ++dx)
        {
            // Columns left of either clip are skipped but still counted, so the visible ones get
            // the same pixels as without a clip.
            if (sx >= SourceClip.left && dx >= TargetClip.left)
                pTarget[dx] = pSource[sx];
            // Leaves before the counter can step the source beyond its last column.
            if (dx == TargetRect.right - 1)
                return;
            iError += SW;
            if (iError >= DW)
            {
                iError -= DW;
                if (++sx >= SourceClip.right)
                    return;
            }
        }
        return;
    }
    if (SW == 0)
        return;
    // Shrinking or equal width: every source column is visited and later ones overwrite earlier
    // ones in the same target column. Widths 5 to 2 leave source columns 2 and 4. With equal
    // widths the counter overflows at every step, giving a one-to-one copy.
    while (dx < TargetClip.right)
    {
        if (sx >= SourceClip.left && dx >= TargetClip.left)
            pTarget[dx] = pSource[sx];
        // The source's end closes the row before dx is advanced, so dx never reaches
        // TargetRect.right.
        if (++sx >= SourceRect.right || sx >= SourceClip.right)
            return;
        iError += DW;
        if (iError >= SW)
        {
            iError -= SW;
            ++dx;
        }
    }
}

// Row pointers point at column 0; StretchRow indexes them by column.
template <class T>
void StretchRowPair(SDL_Surface* pSource, const TRect<int>& SourceRect,
                    const TRect<int>& SourceClip, int sy, SDL_Surface* pDestination,
                    const TRect<int>& TargetRect, const TRect<int>& TargetClip, int dy)
{
    StretchRow(GetPixelPtr<T>(pSource, 0, sy), SourceRect, SourceClip,
               GetPixelPtr<T>(pDestination, 0, dy), TargetRect, TargetClip);
}

} // namespace

template <class T>
void StretchBlitSDL_ImageNoLockBPP(SDL_Surface* pSource, const TRect<int>& SourceRect,
                                   SDL_Surface* pDestination, const TRect<int>& DestinationRect)
{
    // Both surfaces must already be locked, and T must be as wide as their pixels. The source
    // rectangle may reach outside the source, since only rows and columns inside the source's clip
    // are read.
    const TRect<int> SourceClip = GetSDL_ClipRect(pSource);
    const TRect<int> TargetClip = GetSDL_ClipRect(pDestination);
    const int SH = SourceRect.GetHeight();
    const int DH = DestinationRect.GetHeight();
    int sy = SourceRect.top;
    int dy = DestinationRect.top;
    int iError = 0;
    if (sy >= SourceClip.bottom || dy >= TargetClip.bottom)
        return;
    // Rows above either clip are passed over while the callers' counters run on, which keeps the
    // scaling pattern independent of the clip.
    const auto CopyRowPair = [&]()
    {
        if (sy >= SourceClip.top && dy >= TargetClip.top)
            StretchRowPair<T>(pSource, SourceRect, SourceClip, sy, pDestination, DestinationRect,
                              TargetClip, dy);
    };
    if (SH < DH)
    {
        if (DH == 0)
            return;
        // Enlarging: every destination row, some source rows repeated.
        for (; dy < DestinationRect.bottom && dy < TargetClip.bottom && sy < SourceClip.bottom;
             ++dy)
        {
            CopyRowPair();
            iError += SH;
            if (iError >= DH)
            {
                iError -= DH;
                ++sy;
            }
        }
        return;
    }
    if (SH == 0)
        return;
    // Shrinking: every source row; of those that share a destination row the
    // last one stays.
    for (; sy < SourceRect.bottom && sy < SourceClip.bottom && dy < TargetClip.bottom; ++sy)
    {
        // Going from 4 rows to 2, rows 0 and 1 both land on the first destination row and rows 2
        // and 3 on the second, so rows 1 and 3 remain.
        CopyRowPair();
        iError += DH;
        if (iError >= SH)
        {
            iError -= SH;
            ++dy;
        }
    }
}

// The template's body is in this source file, so other files can link only against the pixel types
// instantiated here.
template void StretchBlitSDL_ImageNoLockBPP<uint8_t>(SDL_Surface*, const TRect<int>&, SDL_Surface*,
                                                     const TRect<int>&);
template void StretchBlitSDL_ImageNoLockBPP<uint16_t>(SDL_Surface*, const TRect<int>&, SDL_Surface*,
                                                      const TRect<int>&);
template void StretchBlitSDL_ImageNoLockBPP<uint32_t>(SDL_Surface*, const TRect<int>&, SDL_Surface*,
                                                      const TRect<int>&);

void RotateSDL_Image(SDL_Surface* pSource, const TRect<int>& SourceRect, SDL_Surface* pDestination,
                     const TPoint<int>& DestinationTopLeft, bool bUpdate)
{
    YRB_CHECK(LiesInside(pSource, SourceRect));
    YRB_CHECK(HaveSamePixelWidth(pSource, pDestination));
    {
        // The inner block ends the locks before UpdateSDL_Rect, because SDL does not allow a
        // display update while the surface is locked.
        T_SDL_SurfaceLocker SourceLocker(pSource);
        T_SDL_SurfaceLocker DestinationLocker(pDestination);
        SwitchOnPixelType(pSource, "Unsupported SDL surface color depth for rotation.",
                          [&](auto Pixel) {
                              RotateNoLockBPP<decltype(Pixel)>(pSource, SourceRect, pDestination,
                                                               DestinationTopLeft);
                          });
    }
    const TPoint<int>& To = DestinationTopLeft;
    // Width and height change places, as the block has been turned.
    UpdateSDL_Rect(
        pDestination,
        TRect<int>(To.x, To.y, To.x + SourceRect.GetHeight(), To.y + SourceRect.GetWidth()),
        bUpdate);
}

void StretchBlitSDL_Image(SDL_Surface* pSource, const TRect<int>& SourceRect,
                          SDL_Surface* pDestination, const TRect<int>& DestinationRect,
                          bool bUpdate)
{
    if (!SourceRect.IsValid() || !DestinationRect.IsValid())
        return;
    // No lock is taken on this path: SDL's blitter must not be called on locked surfaces.
    if (SourceRect.GetWidth() == DestinationRect.GetWidth() &&
        SourceRect.GetHeight() == DestinationRect.GetHeight())
    {
        // Even when the copy is skipped, the update at the end still takes place.
        if (pSource != pDestination)
        {
            SDL_Rect From = ToSDL_Rect(SourceRect);
            // SDL writes the clipped result back into the destination rectangle, so it gets a
            // local one; the update below uses the caller's.
            SDL_Rect To = ToSDL_Rect(DestinationRect);
            SDL_UpperBlit(pSource, &From, pDestination, &To);
        }
    }
    else
    {
        // Required only here, since scaling moves raw values whereas the blitter above converts
        // them.
        YRB_CHECK(HaveSamePixelWidth(pSource, pDestination));
        T_SDL_SurfaceLocker SourceLocker(pSource);
        T_SDL_SurfaceLocker DestinationLocker(pDestination);
        SwitchOnPixelType(pSource, "Unsupported color depth for stretched blitting of SDL image.",
                          [&](auto Pixel)
                          {
                              StretchBlitSDL_ImageNoLockBPP<decltype(Pixel)>(
                                  pSource, SourceRect, pDestination, DestinationRect);
                          });
    }
    UpdateSDL_Rect(pDestination, DestinationRect, bUpdate);
}

template <class T> void GrabSDL_Surface(SDL_Surface* pSurface, TImage& Image)
{
    Image.Allocate(
        TSize<unsigned>(static_cast<unsigned>(pSurface->w), static_cast<unsigned>(pSurface->h)));
    T_SDL_SurfaceLocker Locker(pSurface);
    for (int y = 0; y < pSurface->h; ++y)
    {
        // Fetched anew for each row, because the pitch may be larger than the width in pixels.
        const T* pPixel = GetPixelPtr<T>(pSurface, 0, y);
        for (int x = 0; x < pSurface->w; ++x)
        {
            Uint8 Red, Green, Blue;
            // Decodes through the surface's format, so palette and packed pixels both come out as
            // 8-bit channels. Red 0x12, green 0x34 and blue 0x56 are stored as 0xFF123456, the top
            // byte making the pixel opaque.
            SDL_GetRGB(pPixel[x], pSurface->format, &Red, &Green, &Blue);
            Image.SetPixel(TPoint<unsigned>(static_cast<unsigned>(x), static_cast<unsigned>(y)),
                           0xFF000000u | uint32_t(Red) << 16 | uint32_t(Green) << 8 | Blue);
        }
    }
}

template void GrabSDL_Surface<uint8_t>(SDL_Surface*, TImage&);
template void GrabSDL_Surface<uint16_t>(SDL_Surface*, TImage&);
template void GrabSDL_Surface<uint32_t>(SDL_Surface*, TImage&);

void GrabSDL_Surface(SDL_Surface* pSurface, TImage& Image)
{
    // Only the type of Pixel matters, not its value. The explicit template argument selects the
    // template above; without it the call would come back to this function.
    SwitchOnPixelType(pSurface, "Unsupported BPP for SDL surface grabbing.",
                      [&](auto Pixel) { GrabSDL_Surface<decltype(Pixel)>(pSurface, Image); });
}
