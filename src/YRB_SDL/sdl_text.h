#ifndef YRB_SDL_SDL_TEXT_H
#define YRB_SDL_SDL_TEXT_H

#include "YRB_YTL/basic_bitypes.h"
#include "YRB_YTL/string_conv.h"

#include <SDL.h>

#include <cstddef>

struct _sge_TTFont;

// TrueType text on SDL surfaces. A text's lines are the pieces between "\n"
// characters, empty ones included. None of these functions locks the surface;
// all of them draw within the surface's clip rectangle.

// The widest line by the number of lines times the line height; 0 x 0 for the
// empty text.
TSize<size_t> GetSDL_TextSize(_sge_TTFont* pFont, const char* pszText);
// The rectangle the text covers when its first line's baseline starts at Origin.
TRect<int> GetSDL_TextRect(_sge_TTFont* pFont, const char* pszText, const TPoint<int>& Origin);

// Draws the text as one line, "\n" included, with its baseline starting at
// Origin; uColor is a colour value (0x00BBGGRR).
void DrawSDL_SingleLineText(SDL_Surface* pSurface, _sge_TTFont* pFont, const char* pszText,
                            const TPoint<int>& Origin, unsigned uColor);

// Draws the text aligned inside Rect and clipped to it; each line is placed on
// its own width. Edges keeps the text off the rectangle's sides for min and max
// alignment; Offset (a pressed button's caption shift, say) moves it always.
void DrawClippedAlignedSDL_Text(SDL_Surface* pSurface, _sge_TTFont* pFont, const char* pszText,
                                const TRect<int>& Rect, const TSize<int>& Edges,
                                const TSize<TAlignment>& Alignment, unsigned uColor,
                                const TSize<int>& Offset);

// A scope in which the surface draws only inside the rectangle (and inside the
// clip it had); its end restores the previous clip exactly, also when an
// exception passes. Without overlap the clip is empty, at (1, 1).
class T_SDL_Clipper
{
public:
    T_SDL_Clipper(SDL_Surface* pSurface, TRect<int> Rect);
    ~T_SDL_Clipper();

    T_SDL_Clipper(const T_SDL_Clipper&) = delete;
    T_SDL_Clipper& operator=(const T_SDL_Clipper&) = delete;

private:
    SDL_Surface* m_pSurface;
    TRect<int> m_OldClip;
};

#endif
