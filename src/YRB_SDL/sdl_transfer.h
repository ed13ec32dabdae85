#ifndef YRB_SDL_SDL_TRANSFER_H
#define YRB_SDL_SDL_TRANSFER_H

#include "YRB_YTL/basic_bitypes.h"

#include <SDL.h>

class TImage;

// Block copies between surfaces of 1, 2 or 4 bytes per pixel. Rotation and
// scaling move raw pixel values, so both surfaces must have the same format.
// They lock the surfaces themselves; an update flag puts the destination area
// on the display when the destination is the display surface.

// Destination pixel (X + i, Y + j) receives source pixel (R - 1 - j, T + i):
// the rectangle turned a quarter counter-clockwise. Only the destination's
// clip rectangle applies; the source rectangle must lie inside the source.
void RotateSDL_Image(SDL_Surface* pSource, const TRect<int>& SourceRect, SDL_Surface* pDestination,
                     const TPoint<int>& DestinationTopLeft, bool bUpdate);

// Equal sizes go to SDL's blitter (which converts formats and honours colour
// keys; a surface onto itself copies nothing); other sizes are scaled to the
// nearest pixel.
void StretchBlitSDL_Image(SDL_Surface* pSource, const TRect<int>& SourceRect,
                          SDL_Surface* pDestination, const TRect<int>& DestinationRect,
                          bool bUpdate);
// The scaling on locked surfaces, clipped to both clip rectangles; a clipped
// destination keeps the source pixels it would have had without the clip.
template <class T>
void StretchBlitSDL_ImageNoLockBPP(SDL_Surface* pSource, const TRect<int>& SourceRect,
                                   SDL_Surface* pDestination, const TRect<int>& DestinationRect);

// Replaces the image by an opaque copy of the whole surface, clip ignored.
void GrabSDL_Surface(SDL_Surface* pSurface, TImage& Image);
template <class T> void GrabSDL_Surface(SDL_Surface* pSurface, TImage& Image);

#endif
