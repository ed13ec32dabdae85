#ifndef YRB_SDL_SDL_IMAGE_H
#define YRB_SDL_SDL_IMAGE_H

#include "YRB_YTL/basic_bitypes.h"

#include <SDL.h>

#include <climits>

class TImage;

// A picture held as a surface in the display's own pixel format, so that
// drawing it is a plain copy. Failures add a message to the thread's error
// text, throw T_YRB_Exception and leave the image empty.
class T_SDL_Image
{
public:
    T_SDL_Image() = default;
    explicit T_SDL_Image(const TSize<unsigned>& Size);
    explicit T_SDL_Image(const char* pszName);
    // Deep copies with the source's colour key (or its absence).
    T_SDL_Image(const T_SDL_Image& Other);
    T_SDL_Image& operator=(const T_SDL_Image& Other);
    ~T_SDL_Image() { Release(); }

    // A software surface in the display's format; its pixels are not set.
    // The colour key field stays as it is.
    void Create(const TSize<unsigned>& Size);
    // Any image file format, by the extension; the image has no colour key.
    void Load(const char* pszName);
    // A colour 0x00BBGGRR, or UINT_MAX for none.
    void SetColorKey(unsigned uiColorKey);
    void Release();

    SDL_Surface* m_pSurface = nullptr; // null when empty
    unsigned m_uiColorKey = UINT_MAX;  // 0x00BBGGRR, UINT_MAX for none
};

// Draws the image centred on the display (each half rounded down, so an odd
// size leans right and down; a larger image loses its border parts) and puts
// the part inside the display's clip rectangle on it. An empty image draws
// nothing.
void DrawCentredOnDisplay(const T_SDL_Image& Image);

// Writes the image's pixels, mapped to the surface's format, into a surface
// of at least the image's size whose pixels are T (1, 2 or 4 bytes). Locks the
// surface itself when SDL requires it; alpha is dropped.
template <class T> void ReformatNoLockBPP(const TImage& Image, SDL_Surface* pSurface);

// Nine pieces drawn stretched onto a rectangle of any size: corners at their
// own size, edges stretched along one axis, the centre along both. In single
// form only the centre piece is loaded and it covers the whole rectangle.
class T_SDL_MultiImage
{
public:
    T_SDL_MultiImage() = default;
    T_SDL_MultiImage(const char* pszPattern, bool bSingle);

    // The pattern's token "[place]" becomes each piece's place code, "tl" to
    // "br"; in single form the pattern is the centre piece's file name. The
    // top pieces must share one height, the bottom pieces one height, the left
    // pieces one width and the right pieces one width. A failure leaves every
    // piece empty.
    void Load(const char* pszPattern, bool bSingle);
    void Release();
    // Right and bottom are exclusive. An update puts the rectangle on the
    // display when the target is the display surface.
    void Draw(SDL_Surface* pTarget, const TRect<int>& Rect, bool bUpdate) const;

    T_SDL_Image m_Pieces[3][3]; // [row][column], row 0 at the top
};

#endif
