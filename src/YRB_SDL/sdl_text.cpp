/*
 * Measures, wraps and draws lines of text through the sge engine, and tells an optional watcher
 * where the pixels of drawn lines landed. Multi-line texts are split by ForEachLine, and both
 * drawing functions end in DrawLine, which calls the engine and then, with a watcher set,
 * NoteDrawnLine. That measures the ink and passes the result to a relay holding the surface's
 * texts, or else straight to the watcher. Live relays form a chain headed by a file-wide pointer,
 * so they must be destroyed in the reverse order of their construction; nested clippers on one
 * surface need the same order.
 */
#include "YRB_SDL/sdl_text.h"

#include "YRB_SDL/sdl_draw.h"
#include "YRB_YTL/ystring.h"

#include <sge.h>

#include <algorithm>
#include <cstring>

namespace
{

int GetLineWidth(_sge_TTFont* pFont, YString& Line)
{
    return Line.IsEmpty() ? 0 : sge_TTF_TextSize(pFont, Line.GetDataPtr()).w;
}

int GetLineWidthOf(_sge_TTFont* pFont, const char* pszLine)
{
    YString Line(pszLine);
    return GetLineWidth(pFont, Line);
}

// Halving rounds toward minus infinity, so an oversized centred text overhangs
// both sides of its rectangle alike.
int Halve(int iValue)
{
    return iValue >> 1;
}

// Works for either axis. With iLow 10, iHigh 50, iExtent 20 and iEdge 3, min gives 13, max gives
// 50 - 20 - 3 = 27, and centring gives (10 + 50 - 20) / 2 = 20, where the edge plays no part.
int GetAlignedStart(int iLow, int iHigh, int iExtent, int iEdge, TAlignment Alignment)
{
    if (Alignment == ALIGN_MIN)
        return iLow + iEdge;
    if (Alignment == ALIGN_MAX)
        return iHigh - iExtent - iEdge;
    return Halve(iLow + iHigh - iExtent);
}

// Null while no relay lives; m_pOuter of each relay leads to the one built before it.
T_SDL_TextRelay* g_pInnermostRelay = nullptr;

void NoteDrawnLine(SDL_Surface* pSurface, _sge_TTFont* pFont, const char* pszLine, int iX, int iY)
{
    T_SDL_DrawnText Text;
    Text.m_pSurface = pSurface;
    Text.m_Text = pszLine;
    Text.m_Rect = GetSDL_TextInkRect(pFont, pszLine, TPoint<int>(iX, iY));
    if (!Text.m_Rect.IsValid())
        return;
    // Taken at the moment of drawing, so a T_SDL_Clipper in force around the call is reflected in
    // it.
    Text.m_Clip = GetSDL_ClipRect(pSurface);
    if (T_SDL_TextRelay* pRelay = T_SDL_TextRelay::For(pSurface))
        pRelay->Hold(Text);
    else
        g_SDL_TextWatcher(Text);
}

// The engine takes 16-bit coordinates.
void DrawLine(SDL_Surface* pSurface, _sge_TTFont* pFont, const char* pszLine, int iX, int iY,
              unsigned uColor)
{
    const Uint32 uPixel = MapSDL_Color(pSurface, uColor);
    sge_tt_textout(pSurface, pFont, pszLine, static_cast<Sint16>(iX), static_cast<Sint16>(iY),
                   uPixel, uPixel, 255);
    // Finding the ink creates, draws and scans a whole scratch surface, so that cost is paid only
    // when somebody watches.
    if (g_SDL_TextWatcher)
        NoteDrawnLine(pSurface, pFont, pszLine, iX, iY);
}

// Where a rectangle of the source lands once Source is copied to Origin,
// turned as RotateSDL_Image turns it: source (x, y) goes to
// (Origin.x + y - Source.top, Origin.y + Source.right - 1 - x).
TRect<int> CopiedRect(const TRect<int>& Rect, const TRect<int>& Source, const TPoint<int>& Origin,
                      bool bTurned)
{
    if (!bTurned)
        return TRect<int>(Origin.x + Rect.left - Source.left, Origin.y + Rect.top - Source.top,
                          Origin.x + Rect.right - Source.left, Origin.y + Rect.bottom - Source.top);
    // The edges are exclusive, so the source's right edge turns into the top without the -1 that
    // single pixels need. Source (0, 0, 100, 20) copied to Origin (200, 50) takes Rect (10, 5, 30,
    // 15) to (205, 120, 215, 140): 20 x 10 becomes 10 x 20.
    return TRect<int>(Origin.x + Rect.top - Source.top, Origin.y + Source.right - Rect.right,
                      Origin.x + Rect.bottom - Source.top, Origin.y + Source.right - Rect.left);
}

void SetClipRect(SDL_Surface* pSurface, const TRect<int>& Rect)
{
    SDL_Rect Clip = ToSDL_Rect(Rect);
    SDL_SetClipRect(pSurface, &Clip);
}

} // namespace

std::function<void(const T_SDL_DrawnText&)> g_SDL_TextWatcher;

T_SDL_TextRelay::T_SDL_TextRelay(SDL_Surface* pScratch)
    : m_pScratch(pScratch), m_pOuter(g_pInnermostRelay)
{
    g_pInnermostRelay = this;
}

T_SDL_TextRelay::~T_SDL_TextRelay()
{
    g_pInnermostRelay = m_pOuter;
}

T_SDL_TextRelay* T_SDL_TextRelay::For(SDL_Surface* pSurface)
{
    // Searches from the newest relay outward, so of two relays on the same scratch surface the
    // inner one gets the texts. Null means that no relay holds them.
    T_SDL_TextRelay* pRelay = g_pInnermostRelay;
    while (pRelay && pRelay->m_pScratch != pSurface)
        pRelay = pRelay->m_pOuter;
    return pRelay;
}

// What the copy leaves of a text's clip: the part of the source it took,
// inside the target's own clip.
void T_SDL_TextRelay::Relay(const TRect<int>& Source, SDL_Surface* pTarget,
                            const TPoint<int>& Origin, bool bTurned)
{
    if (!g_SDL_TextWatcher)
        return;
    const TRect<int> TargetClip = GetSDL_ClipRect(pTarget);
    for (T_SDL_DrawnText Text : m_Held)
    {
        // Only the clip is cut to the copied part. The text's own rectangle is carried over whole,
        // so that a watcher can compare the two and see what was lost.
        TRect<int> Clip = Text.m_Clip;
        Clip &= Source;
        if (!Clip.IsValid())
            continue;
        Text.m_pSurface = pTarget;
        Text.m_Rect = CopiedRect(Text.m_Rect, Source, Origin, bTurned);
        Text.m_Clip = CopiedRect(Clip, Source, Origin, bTurned);
        Text.m_Clip &= TargetClip;
        // Turned twice, a line runs along a row again.
        Text.m_bTurned = Text.m_bTurned != bTurned;
        // The target may itself be the scratch surface of another relay; the text then waits there
        // for the next copy. This relay must not hold it again, because adding to m_Held would
        // invalidate the loop that is walking it.
        T_SDL_TextRelay* pRelay = For(pTarget);
        if (pRelay && pRelay != this)
            pRelay->Hold(Text);
        else
            g_SDL_TextWatcher(Text);
    }
    // Each text is handed on once: a second Relay passes on only what was drawn after the first.
    m_Held.clear();
}

// The line drawn alone on a scratch surface with room around it, and its ink
// found.
TRect<int> GetSDL_TextInkRect(_sge_TTFont* pFont, const char* pszLine, const TPoint<int>& Origin)
{
    const int iHeight = sge_TTF_FontHeight(pFont);
    const int iAscent = sge_TTF_FontAscent(pFont);
    // A full line height of room on every side catches ink that reaches beyond the measured width
    // or the line's height.
    const int iPad = iHeight;
    const int iWidth = GetLineWidthOf(pFont, pszLine) + 2 * iPad;
    SDL_Surface* pScratch = SDL_CreateRGBSurface(SDL_SWSURFACE, iWidth, iHeight + 2 * iPad, 32,
                                                 0xFF0000, 0xFF00, 0xFF, 0);
    if (!pScratch)
        return TRect<int>();
    // Goes to the engine directly, not through DrawLine, which would report this line to the
    // watcher and measure it again without end.
    sge_tt_textout(pScratch, pFont, pszLine, static_cast<Sint16>(iPad),
                   static_cast<Sint16>(iPad + iAscent), 0xFFFFFF, 0xFFFFFF, 255);
    TRect<int> Ink;
    SDL_LockSurface(pScratch);
    for (int y = 0; y < pScratch->h; ++y)
    {
        const Uint32* pRow = reinterpret_cast<const Uint32*>(
            static_cast<const Uint8*>(pScratch->pixels) + y * pScratch->pitch);
        for (int x = 0; x < pScratch->w; ++x)
        {
            // The surface starts out all zero and the text is drawn in white, so a pixel that is
            // not zero is ink.
            if (!pRow[x])
                continue;
            const TRect<int> Pixel(x, y, x + 1, y + 1);
            // The first ink pixel must seed the rectangle; otherwise the minimums below would
            // start from the coordinates of the empty one.
            if (!Ink.IsValid())
                Ink = Pixel;
            Ink.left = std::min(Ink.left, x);
            Ink.top = std::min(Ink.top, y);
            Ink.right = std::max(Ink.right, x + 1);
            Ink.bottom = std::max(Ink.bottom, y + 1);
        }
    }
    SDL_UnlockSurface(pScratch);
    SDL_FreeSurface(pScratch);
    // Moves the scratch baseline start (iPad, iPad + iAscent) to Origin. With height 20, ascent 15
    // and Origin (100, 50), the shift is (80, 15), which takes (20, 35) to (100, 50).
    const int dx = Origin.x - iPad, dy = Origin.y - iAscent - iPad;
    return Ink.IsValid() ? TRect<int>(Ink.left + dx, Ink.top + dy, Ink.right + dx, Ink.bottom + dy)
                         : Ink;
}

TSize<size_t> GetSDL_TextSize(_sge_TTFont* pFont, const char* pszText)
{
    // Needed because ForEachLine visits one empty line even for the empty text, which would count
    // as one line height. A lone "\n" does count, as two lines of width 0.
    if (!*pszText)
        return TSize<size_t>(0, 0);
    int iWidth = 0;
    size_t szLines = 0;
    ForEachLine(pszText,
                [&](YString& Line)
                {
                    const int iLineWidth = GetLineWidth(pFont, Line);
                    if (iLineWidth > iWidth)
                        iWidth = iLineWidth;
                    ++szLines;
                });
    return TSize<size_t>(static_cast<size_t>(iWidth),
                         szLines * static_cast<size_t>(sge_TTF_FontHeight(pFont)));
}

YString WrapSDL_Text(_sge_TTFont* pFont, const char* pszText, int iWidth)
{
    YString Wrapped;
    bool bFirstLine = true;
    ForEachLine(pszText,
                [&](YString& Line)
                {
                    if (!bFirstLine)
                        Wrapped += "\n";
                    bFirstLine = false;
                    // Words go onto the line while it fits; the blank before
                    // one that does not becomes the break.
                    YString Current;
                    // With room for five letters of equal width, "aa bb cc" grows to "aa bb";
                    // adding "cc" is too wide, so "aa bb" is written out and "cc" starts the next
                    // line. Two blanks in a row yield an empty word between them, which keeps the
                    // second blank inside a line; blanks leading a line are dropped.
                    for (const char* pWord = Line.GetDataPtr(); *pWord;)
                    {
                        const char* pEnd = std::strchr(pWord, ' ');
                        const size_t szLength =
                            pEnd ? static_cast<size_t>(pEnd - pWord) : std::strlen(pWord);
                        const YString Word(pWord, szLength);
                        YString Longer = Current.IsEmpty() ? Word : Current + " " + Word;
                        // The test for an empty Current lets a word that is too wide on its own be
                        // taken anyway, so no empty line is put before it.
                        if (!Current.IsEmpty() && GetLineWidth(pFont, Longer) > iWidth)
                        {
                            Wrapped += Current + "\n";
                            Longer = Word;
                        }
                        Current = Longer;
                        pWord += szLength;
                        // Steps over the one blank that ended the word; at the end of the line
                        // there is none to skip.
                        if (*pWord)
                            ++pWord;
                    }
                    Wrapped += Current;
                });
    return Wrapped;
}

TRect<int> GetSDL_TextRect(_sge_TTFont* pFont, const char* pszText, const TPoint<int>& Origin)
{
    const TSize<size_t> Size = GetSDL_TextSize(pFont, pszText);
    const int iTop = Origin.y - sge_TTF_FontAscent(pFont);
    return TRect<int>(Origin.x, iTop, Origin.x + static_cast<int>(Size.width),
                      iTop + static_cast<int>(Size.height));
}

void DrawSDL_SingleLineText(SDL_Surface* pSurface, _sge_TTFont* pFont, const char* pszText,
                            const TPoint<int>& Origin, unsigned uColor)
{
    if (*pszText)
        DrawLine(pSurface, pFont, pszText, Origin.x, Origin.y, uColor);
}

void DrawClippedAlignedSDL_Text(SDL_Surface* pSurface, _sge_TTFont* pFont, const char* pszText,
                                const TRect<int>& Rect, const TSize<int>& Edges,
                                const TSize<TAlignment>& Alignment, unsigned uColor,
                                const TSize<int>& Offset)
{
    if (!*pszText)
        return;
    const int iHeight = static_cast<int>(GetSDL_TextSize(pFont, pszText).height);
    // The block of all lines is aligned vertically as one, while each line is aligned horizontally
    // by itself below. Two lines of height 20 and ascent 15, centred in a rectangle from 0 to 100,
    // start at 30 and have their baselines at 45 and 65.
    const int iTop =
        GetAlignedStart(Rect.top, Rect.bottom, iHeight, Edges.height, Alignment.height);
    int iBaseline = iTop + sge_TTF_FontAscent(pFont) + Offset.height;
    const int iLineHeight = sge_TTF_FontHeight(pFont);
    // Lives until the function returns and so covers every line. The clip stays at Rect whatever
    // Offset is, so text shifted over a side is cut there.
    T_SDL_Clipper Clipper(pSurface, Rect);
    ForEachLine(pszText,
                [&](YString& Line)
                {
                    if (!Line.IsEmpty())
                    {
                        const int iLeft =
                            GetAlignedStart(Rect.left, Rect.right, GetLineWidth(pFont, Line),
                                            Edges.width, Alignment.width);
                        DrawLine(pSurface, pFont, Line, iLeft + Offset.width, iBaseline, uColor);
                    }
                    // Outside the test above, so that an empty line still takes up its height.
                    iBaseline += iLineHeight;
                });
}

T_SDL_Clipper::T_SDL_Clipper(SDL_Surface* pSurface, TRect<int> Rect)
    : m_pSurface(pSurface), m_OldClip(GetSDL_ClipRect(pSurface))
{
    // Intersecting with the old clip means that nested clippers can only narrow the area, never
    // widen it.
    if (Rect.IsValid() && m_OldClip.IsValid())
        Rect &= m_OldClip;
    // Covers an invalid Rect, an empty old clip and two that do not meet. The replacement has no
    // width or height, so nothing is drawn.
    if (!Rect.IsValid() || !m_OldClip.IsValid())
        Rect = TRect<int>(1, 1, 1, 1);
    SetClipRect(m_pSurface, Rect);
}

T_SDL_Clipper::~T_SDL_Clipper()
{
    SetClipRect(m_pSurface, m_OldClip);
}
