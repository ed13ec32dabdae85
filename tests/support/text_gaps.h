#ifndef TESTS_SUPPORT_TEXT_GAPS_H
#define TESTS_SUPPORT_TEXT_GAPS_H

// How far apart the texts drawn on the display stand: two that run the
// same way and come closer along their line than a gap read as one ("80X
// [cm]").

#include "YRB_SDL/sdl_text.h"
#include "YRB_YTL/basic_bitypes.h"

// The gap between two texts on one line, and between a text and the edge
// of a button's face it is aligned to or a picture beside it.
const int TEXT_GAP = 5;

// Texts that run the same way keep the gap between them along their line
// (down the display for turned ones); others only keep off each other.
inline bool TooClose(const T_SDL_DrawnText& a, const T_SDL_DrawnText& b)
{
    TSize<int> Gap(0, 0);
    if (a.m_bTurned == b.m_bTurned)
        (a.m_bTurned ? Gap.height : Gap.width) = TEXT_GAP;
    TRect<int> Near = a.m_Rect;
    Near.Grow(Gap);
    return Near.left < b.m_Rect.right && b.m_Rect.left < Near.right && Near.top < b.m_Rect.bottom &&
           b.m_Rect.top < Near.bottom;
}

#endif
