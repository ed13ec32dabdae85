#include "YRB_SDL/sdl_text.h"

#include "YRB_SDL/sdl_draw.h"
#include "YRB_YTL/ystring.h"

#include <sge.h>

#include <cstring>

namespace
{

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

int GetLineWidth(_sge_TTFont* pFont, YString& Line)
{
    return Line.IsEmpty() ? 0 : sge_TTF_TextSize(pFont, Line.GetDataPtr()).w;
}

// Halving rounds toward minus infinity, so an oversized centred text overhangs
// both sides of its rectangle alike.
int Halve(int iValue)
{
    return iValue >> 1;
}

int GetAlignedStart(int iLow, int iHigh, int iExtent, int iEdge, TAlignment Alignment)
{
    if (Alignment == ALIGN_MIN)
        return iLow + iEdge;
    if (Alignment == ALIGN_MAX)
        return iHigh - iExtent - iEdge;
    return Halve(iLow + iHigh - iExtent);
}

// The engine takes 16-bit coordinates.
void DrawLine(SDL_Surface* pSurface, _sge_TTFont* pFont, const char* pszLine, int iX, int iY,
              unsigned uColor)
{
    const Uint32 uPixel = MapSDL_Color(pSurface, uColor);
    sge_tt_textout(pSurface, pFont, pszLine, static_cast<Sint16>(iX), static_cast<Sint16>(iY),
                   uPixel, uPixel, 255);
}

void SetClipRect(SDL_Surface* pSurface, const TRect<int>& Rect)
{
    SDL_Rect Clip = ToSDL_Rect(Rect);
    SDL_SetClipRect(pSurface, &Clip);
}

} // namespace

TSize<size_t> GetSDL_TextSize(_sge_TTFont* pFont, const char* pszText)
{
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
    const int iTop =
        GetAlignedStart(Rect.top, Rect.bottom, iHeight, Edges.height, Alignment.height);
    int iBaseline = iTop + sge_TTF_FontAscent(pFont) + Offset.height;
    const int iLineHeight = sge_TTF_FontHeight(pFont);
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
                    iBaseline += iLineHeight;
                });
}

T_SDL_Clipper::T_SDL_Clipper(SDL_Surface* pSurface, TRect<int> Rect)
    : m_pSurface(pSurface), m_OldClip(GetSDL_ClipRect(pSurface))
{
    if (Rect.IsValid() && m_OldClip.IsValid())
        Rect &= m_OldClip;
    if (!Rect.IsValid() || !m_OldClip.IsValid())
        Rect = TRect<int>(1, 1, 1, 1);
    SetClipRect(m_pSurface, Rect);
}

T_SDL_Clipper::~T_SDL_Clipper()
{
    SetClipRect(m_pSurface, m_OldClip);
}
