#ifndef YRB_SDL_SDL_DRAW_H
#define YRB_SDL_SDL_DRAW_H

#include "YRB_YTL/basic_bitypes.h"
#include "YRB_YTL/debug.h"

#include <SDL.h>

#include <cstddef>
#include <cstdint>

// Free drawing functions for surfaces of 1, 2 or 4 bytes per pixel. Colours
// are 0x00BBGGRR. Everything clips to the surface's clip rectangle, so callers
// limit drawing by setting it. Functions ending in NoLock expect the caller to
// hold the surface lock (T_SDL_SurfaceLocker). An update flag puts the changed
// pixels on the display, and only when the surface is the display surface.

// Locks the surface for its scope when SDL requires it.
class T_SDL_SurfaceLocker
{
public:
    explicit T_SDL_SurfaceLocker(SDL_Surface* pSurface);
    ~T_SDL_SurfaceLocker();

    T_SDL_SurfaceLocker(const T_SDL_SurfaceLocker&) = delete;
    T_SDL_SurfaceLocker& operator=(const T_SDL_SurfaceLocker&) = delete;

private:
    SDL_Surface* m_pSurface; // null when no lock was needed
};

// SDL's form of a rectangle; the caller keeps it within SDL's 16-bit
// coordinates and sizes.
SDL_Rect ToSDL_Rect(const TRect<int>& Rect);
// The clip rectangle as {x, y, x + width, y + height}.
TRect<int> GetSDL_ClipRect(SDL_Surface* pSurface);
// The colour as a pixel value of the surface's format.
Uint32 MapSDL_Color(const SDL_Surface* pSurface, unsigned uColor);
// Puts the rectangle, cut to the clip rectangle, on the display when asked
// and the surface is the display surface.
void UpdateSDL_Rect(SDL_Surface* pSurface, const TRect<int>& Rect, bool bUpdate);
// Told every rectangle UpdateSDL_Rect puts on the display, as cut, so that a
// test sees what a screen updates; null for none. The previous one is
// answered.
using TSDL_UpdateObserver = void (*)(const TRect<int>& Rect, void* pContext);
TSDL_UpdateObserver SetSDL_UpdateObserver(TSDL_UpdateObserver pObserver, void* pContext);

void DrawSDL_HLineNoLock(SDL_Surface* pSurface, IPOINT Start, unsigned uLength, unsigned uColor);
void DrawSDL_VLineNoLock(SDL_Surface* pSurface, IPOINT Start, unsigned uLength, unsigned uColor);
// dash + gap must be at least 1. Anchored at the end, the last pixel of the
// line is the last pixel of a dash. Clipping keeps the pattern in place.
void DrawSDL_DashedHLineNoLock(SDL_Surface* pSurface, IPOINT Start, unsigned uLength,
                               unsigned uDash, unsigned uGap, unsigned uColor, bool bAnchorAtEnd);
void DrawSDL_DashedVLineNoLock(SDL_Surface* pSurface, IPOINT Start, unsigned uLength,
                               unsigned uDash, unsigned uGap, unsigned uColor, bool bAnchorAtEnd);

// Both end points included; a line from a point to itself draws nothing.
void DrawSDL_LineNoLock(SDL_Surface* pSurface, const TPoint<int>& From, const TPoint<int>& To,
                        unsigned uColor);
template <class T>
void DrawSDL_LineNoLockBPP(SDL_Surface* pSurface, const TPoint<int>& From, const TPoint<int>& To,
                           unsigned uColor);
void DrawSDL_AA_LineNoLock(SDL_Surface* pSurface, const TPoint<int>& From, const TPoint<int>& To,
                           unsigned uColor);
template <class T>
void DrawSDL_AA_LineNoLockBPP(SDL_Surface* pSurface, const TPoint<int>& From, const TPoint<int>& To,
                              unsigned uColor);

// A 2 x 2 block: columns x and x + 1 of rows y - 1 and y.
void SetPixel(SDL_Surface* pSurface, int x, int y, unsigned uColor);
// The outline is made of SetPixel blocks, so it is two pixels thick.
void DrawSDL_CircleNoLock(SDL_Surface* pSurface, IPOINT Center, int iRadius, unsigned uColor);
// A radius of 0 draws nothing; the radius must not be negative.
void DrawSDL_FillCircleNoLock(SDL_Surface* pSurface, IPOINT Center, int iRadius, unsigned uColor);

// The whole clip rectangle.
void FillSDL_Image(SDL_Surface* pSurface, unsigned uColor, bool bUpdate);
void FillSDL_Image(SDL_Surface* pSurface, TRect<int> Rect, unsigned uColor, bool bUpdate);
// dWeight from 0 (nothing) to 1 (a plain fill), in steps of 1/1024.
void BlendFillSDL_Image(SDL_Surface* pSurface, TRect<int> Rect, unsigned uColor, double dWeight,
                        bool bUpdate);

// Embossed boxes with the display's header edge colours: a raised box is light
// at the top and left, dark at the right and bottom; a sunken box the other
// way round. A colour of UINT_MAX leaves the inside as it is. With a limit,
// nothing is drawn outside it.
void DrawRaisedSDL_Rect(SDL_Surface* pSurface, const TRect<int>& Box, const TRect<int>* pLimit,
                        unsigned uColor, bool bUpdate);
void DrawSunkenSDL_Rect(SDL_Surface* pSurface, const TRect<int>& Box, const TRect<int>* pLimit,
                        unsigned uColor, bool bUpdate);
// A one-pixel frame along the rectangle's inside edge; locks the surface itself.
void FrameSDL_Image(SDL_Surface* pSurface, const TRect<int>& Rect, unsigned uColor, bool bUpdate);

namespace sdl_draw_detail
{

// Calls Func with a value of the surface's pixel type (uint8_t, uint16_t or
// uint32_t); any other depth is the error pszError.
template <class TFunc>
void SwitchOnPixelType(const SDL_Surface* pSurface, const char* pszError, TFunc Func)
{
    switch (pSurface->format->BytesPerPixel)
    {
    case 1:
        Func(uint8_t());
        break;
    case 2:
        Func(uint16_t());
        break;
    case 4:
        Func(uint32_t());
        break;
    default:
        ThrowErrorText(pszError);
    }
}

template <class T> T* GetPixelPtr(SDL_Surface* pSurface, int x, int y)
{
    return reinterpret_cast<T*>(static_cast<uint8_t*>(pSurface->pixels) +
                                static_cast<ptrdiff_t>(y) * pSurface->pitch) +
           x;
}

inline bool IsInside(const TRect<int>& Rect, int x, int y)
{
    return Rect.left <= x && x < Rect.right && Rect.top <= y && y < Rect.bottom;
}

} // namespace sdl_draw_detail

#endif
