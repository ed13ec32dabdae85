#ifndef YRB_APP_RULER_H
#define YRB_APP_RULER_H

// The rulers along the edges of the data displays: distance, depth or time,
// grid coordinates. A ruler is drawn lying down into the device globals'
// scratch image and then copied to its place, turned a quarter for a
// vertical one.

#include "YRB_YTL/basic_bitypes.h"
#include "YRB_YTL/ystring.h"

#include <SDL.h>

// Draws a ruler of Size at Origin of the target. Direction is (+-1, 0) for a
// horizontal and (0, +-1) for a vertical ruler; a positive sign puts the base
// line and ticks at the bottom or right edge, a negative one at the top or
// left. Range runs from the left or top end (first) to the right or bottom
// end (last), either way round. The units text ("" or null for none) sits at
// the end of the larger value; "[in]" or "[ft]" in it choose the inch or foot
// graduation. Colours are 0x00BBGGRR. Without bLinear the values shown are
// sqrt(a K + K^2) over a span dSpan of K. The labels and the units text
// stand whole beside the ticks and apart: a label that would run into the
// one drawn before it is left out, and none comes near the units text. The
// display is updated when the target is the display surface.
void DrawRuler(SDL_Surface* pTarget, const TPoint<int>& Origin, const TSize<unsigned>& Size,
               const TSize<int>& Direction, const TSegment<double>& Range, const char* pszUnits,
               unsigned uBackground, unsigned uLineColor, unsigned uTextColor, bool bLinear,
               double dCoefA, double dSpan);

// One tick of the strip drawn lying down, iThickness rows thick: 2 iHalf + 1
// pixels in column x, centred on the base line (row iThickness - 4 for a
// positive iSign, row 3 for a negative one, nothing for 0).
void DrawTick(SDL_Surface* pImage, int iThickness, int iSign, int x, int iHalf, unsigned uColor);

// The graduation for a scale of dUnitsPerPixel: labels every m_uE thousandths
// of a unit, m_uG minor divisions between them, and a minor tick wherever the
// value lies less than m_uH ten-thousandths past a division.
struct TRulerGraduation
{
    unsigned m_uH;
    unsigned m_uG;
    unsigned m_uE;
};

TRulerGraduation GetRulerGraduation(double dUnitsPerPixel, const char* pszUnits);

// A label's text at that scale, fewer digits as the scale grows coarse.
YString FormatRulerLabel(double dValue, double dUnitsPerPixel);

// Where a label of iWidth pixels wanted at x goes inside the label area
// [iAreaStart, iAreaEnd), 2 pixels off its ends; false when it would have to
// move by its width or more, and is then left out.
bool PlaceRulerLabel(int x, int iWidth, int iAreaStart, int iAreaEnd, int& iPlaced);

#endif
