#ifndef YRB_APP_STEPPED_EDITORS_H
#define YRB_APP_STEPPED_EDITORS_H

// Values edited with the knob on their own button, shown as a gauge in the
// button's extra image: the line gauges (X and Y position, depth, threshold,
// aperture, angle), the fill-bar slider, and the processor that edits them.
// Every gauge drawing reports the value to the thread's edit-value callback,
// which is how a screen previews the value while it is being edited.

#include "YRB_YTL/basic_bitypes.h"
#include "app/comdefs.h"

#include <SDL.h>

class T_SDL_Control;
class T_SDL_Image;

// ---------------------------------------------------------------------------
// Line gauges, drawn from scratch into a copy of the gauge base image

// The bounding rectangle of the pixels that differ from the surface's colour
// key, {INT_MAX, INT_MAX, INT_MIN, INT_MIN} when there are none.
TRect<int> GetStepButtonImageDimensions(SDL_Surface* pSurface);

// Each draws the gauge for the value, clamped into the range, inside the
// surface's gauge area and then reports the clamped value. The constants tell
// the processor below which turn makes the value grow and where the
// knob-state image lies over the gauge (centred, or at its left edge). An empty range
// draws the gauge without its marker; a surface without a gauge area is left
// as it is.
struct TYCoordButtonProcessorTraits
{
    static constexpr bool LEFT_TURN_INCREASES = false;
    static constexpr bool KNOB_AT_LEFT_EDGE = false;
    static void RenderImage(SDL_Surface* pSurface, double dValue, const TSegment<double>& Range);
};

struct TXCoordButtonProcessorTraits
{
    static constexpr bool LEFT_TURN_INCREASES = false;
    static constexpr bool KNOB_AT_LEFT_EDGE = false;
    static void RenderImage(SDL_Surface* pSurface, double dValue, const TSegment<double>& Range);
};

// Depths count from 0 whatever the range's start, so that the marker stays
// where it was when an edit narrows the range.
struct TDepthButtonProcessorTraits
{
    static constexpr bool LEFT_TURN_INCREASES = true;
    static constexpr bool KNOB_AT_LEFT_EDGE = false;
    static void RenderImage(SDL_Surface* pSurface, double dValue, const TSegment<double>& Range);
};

// A negative threshold is drawn as its magnitude with the arrow turned up.
struct TThresholdButtonProcessorTraits
{
    static constexpr bool LEFT_TURN_INCREASES = false;
    static constexpr bool KNOB_AT_LEFT_EDGE = false;
    static void RenderImage(SDL_Surface* pSurface, double dValue, const TSegment<double>& Range);
};

struct TApertureButtonProcessorTraits
{
    static constexpr bool LEFT_TURN_INCREASES = false;
    static constexpr bool KNOB_AT_LEFT_EDGE = false;
    static void RenderImage(SDL_Surface* pSurface, double dValue, const TSegment<double>& Range);
};

struct TAngleButtonProcessorTraits
{
    static constexpr bool LEFT_TURN_INCREASES = true;
    static constexpr bool KNOB_AT_LEFT_EDGE = false;
    static void RenderImage(SDL_Surface* pSurface, double dValue, const TSegment<double>& Range);
};

// Each makes Image a gauge showing the value and installs it as the button's
// only extra image; the caller keeps Image as long as the button shows it.
// A control that is no button fails before anything changes.
void PrepareYCoordButton(T_SDL_Control* pControl, T_SDL_Image& Image, double dValue,
                         const TSegment<double>& Range);
void PrepareXCoordButton(T_SDL_Control* pControl, T_SDL_Image& Image, double dValue,
                         const TSegment<double>& Range);
void PrepareDepthButton(T_SDL_Control* pControl, T_SDL_Image& Image, double dValue,
                        const TSegment<double>& Range);
void PrepareThresholdButton(T_SDL_Control* pControl, T_SDL_Image& Image, double dValue,
                            const TSegment<double>& Range);
void PrepareApertureButton(T_SDL_Control* pControl, T_SDL_Image& Image, double dValue,
                           const TSegment<double>& Range);
void PrepareAngleButton(T_SDL_Control* pControl, T_SDL_Image& Image, double dValue,
                        const TSegment<double>& Range);

// ---------------------------------------------------------------------------
// The slider: a bar already painted in the base image in the two bar colours,
// repainted filled up to the value's column

// Repaints the bar and reports the value as passed, not clamped.
struct TSliderButtonProcessorTraits
{
    static constexpr bool LEFT_TURN_INCREASES = false;
    static constexpr bool KNOB_AT_LEFT_EDGE = true;
    static void RenderImage(SDL_Surface* pSurface, double dValue, const TSegment<double>& Range);
};

// T is the surface's pixel type of 1, 2 or 4 bytes.
template <class T>
void RenderSliderButtonImageBPP(SDL_Surface* pSurface, double dValue,
                                const TSegment<double>& Range);

void PrepareSliderButton(T_SDL_Control* pControl, T_SDL_Image& Image, double dValue,
                         const TSegment<double>& Range);
void PrepareSmallSliderButton(T_SDL_Control* pControl, T_SDL_Image& Image, double dValue,
                              const TSegment<double>& Range);
// For a button prepared as a slider: repaints it for the value and puts it
// on the display.
void UpdateSliderButton(T_SDL_Control* pControl, double dValue, const TSegment<double>& Range);

// ---------------------------------------------------------------------------
// The graphic button processor: edits a prepared gauge button in a nested
// loop of its screen until the push key is pressed again, and answers the
// value, inside the range. Turns move by the small step, by the big one with
// the push key held; depth and angle grow on a left turn, the others on a
// right turn.

double ProcessThresholdButton(T_SDL_Control* pControl, double dValue, const TSegment<double>& Range,
                              const TSteps<double>& Steps);
double ProcessApertureButton(T_SDL_Control* pControl, double dValue, const TSegment<double>& Range,
                             const TSteps<double>& Steps);
double ProcessDepthButton(T_SDL_Control* pControl, double dValue, const TSegment<double>& Range,
                          const TSteps<double>& Steps);
double ProcessYCoordButton(T_SDL_Control* pControl, double dValue, const TSegment<double>& Range,
                           const TSteps<double>& Steps);
double ProcessXCoordButton(T_SDL_Control* pControl, double dValue, const TSegment<double>& Range,
                           const TSteps<double>& Steps);
double ProcessAngleButton(T_SDL_Control* pControl, double dValue, const TSegment<double>& Range,
                          const TSteps<double>& Steps);
double ProcessSliderButton(T_SDL_Control* pControl, double dValue, const TSegment<double>& Range,
                           const TSteps<double>& Steps);

#endif
