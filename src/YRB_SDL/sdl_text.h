#ifndef YRB_SDL_SDL_TEXT_H
#define YRB_SDL_SDL_TEXT_H

#include "YRB_YTL/basic_bitypes.h"
#include "YRB_YTL/string_conv.h"

#include <SDL.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <vector>

struct _sge_TTFont;

// TrueType text on SDL surfaces. A text's lines are the pieces between "\n"
// characters, empty ones included. None of these functions locks the surface;
// all of them draw within the surface's clip rectangle.

// Calls Visit(Line) for every line in turn, each a writable copy without its
// "\n": the engine wants writable, terminated texts.
template <class TVisit> void ForEachLine(const char* pszText, TVisit Visit)
{
    for (const char* pBegin = pszText;;)
    {
        const char* pEnd = std::strchr(pBegin, '\n');
        if (!pEnd)
        {
            YString Line(pBegin);
            Visit(Line);
            return;
        }
        YString Line(pBegin, static_cast<size_t>(pEnd - pBegin));
        Visit(Line);
        pBegin = pEnd + 1;
    }
}

// The widest line by the number of lines times the line height; 0 x 0 for the
// empty text.
TSize<size_t> GetSDL_TextSize(_sge_TTFont* pFont, const char* pszText);
// The rectangle the text covers when its first line's baseline starts at Origin.
TRect<int> GetSDL_TextRect(_sge_TTFont* pFont, const char* pszText, const TPoint<int>& Origin);

// The text with each of its lines broken at blanks so that no line is wider
// than iWidth: a blank where a line breaks gives way to "\n"; a word wider
// than iWidth stands on a line of its own. Its own line breaks stay.
YString WrapSDL_Text(_sge_TTFont* pFont, const char* pszText, int iWidth);

// Where the pixels of a line of text fall when its baseline starts at
// Origin; an empty rectangle when it has none. The font's line height holds
// much air above and below the letters: what must fit a narrow strip is
// placed by its ink.
TRect<int> GetSDL_TextInkRect(_sge_TTFont* pFont, const char* pszLine, const TPoint<int>& Origin);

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

// A line of text as it was drawn, for checks that texts fit: the surface,
// the text, where its pixels fall, uncut (a line without any is not told),
// the surface's clip rectangle, which cuts whatever of the line lies
// outside it, and whether it runs down the surface (turned a quarter, as a
// vertical ruler's labels).
struct T_SDL_DrawnText
{
    SDL_Surface* m_pSurface = nullptr;
    YString m_Text;
    TRect<int> m_Rect;
    TRect<int> m_Clip;
    bool m_bTurned = false;
};

// Told of every line of text drawn, on the thread that draws it; empty
// unless a test watches.
extern std::function<void(const T_SDL_DrawnText&)> g_SDL_TextWatcher;

// Texts drawn on a scratch surface and then copied to their place (rulers
// drawn lying down, then turned up): while the relay lives, texts drawn on
// the scratch surface are held back from the watcher, and Relay hands them
// on as they stand on the target once the source rectangle is copied to
// Origin, as it lies or turned as RotateSDL_Image turns it. Without a
// watcher it does nothing.
class T_SDL_TextRelay
{
public:
    explicit T_SDL_TextRelay(SDL_Surface* pScratch);
    ~T_SDL_TextRelay();
    T_SDL_TextRelay(const T_SDL_TextRelay&) = delete;
    T_SDL_TextRelay& operator=(const T_SDL_TextRelay&) = delete;

    void Relay(const TRect<int>& Source, SDL_Surface* pTarget, const TPoint<int>& Origin,
               bool bTurned);

    // The relay that holds the surface's texts, if any.
    static T_SDL_TextRelay* For(SDL_Surface* pSurface);
    void Hold(const T_SDL_DrawnText& Text) { m_Held.push_back(Text); }

private:
    SDL_Surface* m_pScratch;
    T_SDL_TextRelay* m_pOuter;
    std::vector<T_SDL_DrawnText> m_Held;
};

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
