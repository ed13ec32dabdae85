#ifndef YRB_APP_STEPPED_EDITORS_H
#define YRB_APP_STEPPED_EDITORS_H

// Values edited in place on a button with the knob: the button's text shows
// the value, a turn changes it, a push accepts it. Each editor runs a nested
// loop on the button's screen, whose timers and idle handler go on meanwhile,
// and returns once the edit has ended; there is no cancel. The label writers
// show the same values outside an edit in the same form.

#include "YRB_SDL/sdl_common.h"
#include "YRB_YTL/basic_bitypes.h"
#include "YRB_YTL/date_time.h"
#include "YRB_YTL/ystring.h"
#include "app/comdefs.h"

#include <SDL.h>
#include <cstdint>

class T_SDL_Control;
class T_SDL_Image;
class TButtonSDL_Control;

// ---------------------------------------------------------------------------
// Shared by the editors and the button processors

// The control as the edited button; a null control, one of another kind or a
// button without a font fails the verification of the label, or of its font,
// at the given places of the source named.
TButtonSDL_Control& TakeEditedButton(T_SDL_Control* pControl, const char* pszSourceName,
                                     int iLabelLine, int iFontLine);

// The knob-state image to lay over an edited button: the knob up while no
// push key is held, else held, or held with one step only when the big step
// equals the small one.
unsigned GetKnobStateImage(bool bEqualSteps);

// ---------------------------------------------------------------------------
// Texts of edited values

// The fixed-point format of the decimals, with a blank and the units text
// after it when there is one (an empty text gives the blank alone).
YString GetEditedValueFormat(unsigned uDecimals, const char* pszUnits);
// The value in the format; a leading '-' is dropped, so a negative value or
// a negative zero shows without its sign.
YString FormatEditedValue(const YString& Format, double dValue);
// "YYYY-MM-DD  hh:mm:ss" with the year clamped to the editor's years and the
// day to the month's length; a month outside 1 ... 12 has no length, so its
// day stands as it is.
YString FormatEditedDT(const TDateTime& DT);

void WriteEditedFloat(T_SDL_Control* pControl, double dValue, unsigned uDecimals,
                      const char* pszUnits);
void WriteEditedInteger(T_SDL_Control* pControl, unsigned uValue, const char* pszUnits);
void WriteEditedDT(T_SDL_Control* pControl, const TDateTime& DT);

// ---------------------------------------------------------------------------
// The float value editor

// Each step truncated toward zero.
template <class T> TSteps<unsigned> TO_SZ(const TSteps<T>& Steps)
{
    return TSteps<unsigned>{static_cast<unsigned>(static_cast<int64_t>(Steps.m_Big)),
                            static_cast<unsigned>(static_cast<int64_t>(Steps.m_Small))};
}

// The integer part moves by whole units; a push goes on to the fraction, a
// second push ends. An integer part that cannot usefully change starts the
// edit in the fraction, and a small fraction step of 0 ends it at the first
// push. Both ends of the range are allowed.
double EditFloatValue(T_SDL_Control* pControl, double dValue, unsigned uDecimals,
                      const TSegment<double>& Range, const TFracSteps& Steps, const char* pszUnits);
unsigned EditIntegerValue(T_SDL_Control* pControl, unsigned uValue, const TSegment<unsigned>& Range,
                          const TSteps<unsigned>& Steps, const char* pszUnits);
// Moves by whole multiples of the step from where the value started; the
// steps count steps. One push ends.
double EditFixedFloatValue(T_SDL_Control* pControl, double dValue, unsigned uDecimals,
                           const TSegment<double>& Range, const TSteps<unsigned>& Steps,
                           const double& dStep, const char* pszUnits);
// Walks the list; the steps count positions. The value must be one of the
// list. One push ends.
double EditFixedSetFloatValue(T_SDL_Control* pControl, double dValue, unsigned uDecimals,
                              const TSteps<unsigned>& Steps, const double* pValues,
                              unsigned szValues, const char* pszUnits);

// One edit: the engine of the four operations above. Reports the value to
// the thread's edit-value callback at the start, after every change, at a
// push of the integer stage and at the end.
class TFloatValueEditor
{
public:
    // A list selects the list mode, else a step above 0 the fixed-step mode,
    // else the two stages.
    double Run(T_SDL_Control* pControl, double dValue, unsigned uDecimals,
               const TSegment<double>& Range, const TFracSteps& Steps, const char* pszUnits,
               const double* pValues, unsigned szValues, const double& dStep);
    unsigned HandleEvent(T_YSDL_Event Event, unsigned uCode);
    // The ticker under the digits being edited and the knob-state image.
    void DrawTicker();
    // Shows the value on the button and reports it.
    void SetText(double dValue);

private:
    bool IsFractionStage() const { return m_szStage == 1; }
    bool EndsAtFirstPush() const;
    unsigned ChooseStartStage(unsigned uDecimals) const;
    void OnPush();
    // Each answers whether the value changed.
    bool Turn(bool bIncrease, bool bBig);
    bool StepListPosition(bool bIncrease, unsigned uStep);
    bool StepWithin(bool bIncrease, double dStep, double dLow, double dHigh, double dCurrent);
    // The widths of the text that the ticker is centred under.
    void MeasureTickerSpan(int& iStart, int& iEnd) const;

    TButtonSDL_Control* m_pLabel = nullptr;
    const T_SDL_Image* m_pTickerImage = nullptr;
    double m_dValue = 0;
    YString m_Format;
    TSegment<double> m_Range;
    TSegment<double> m_IntRange;
    TFracSteps m_Steps{};
    const double* m_pValues = nullptr;
    unsigned m_szValues = 0;
    double m_dStep = 0;
    unsigned m_szStage = 0;
    bool m_bRun = false;
};

// ---------------------------------------------------------------------------
// The date-time editor

// Year, month, day, hour, minute and second, one after the other: a turn
// changes the field, a push goes on to the next one, the push on the seconds
// ends. Reports nothing to the edit-value callback.
TDateTime EditDT(T_SDL_Control* pControl, const TDateTime& DT);

class T_DT_Editor
{
public:
    TDateTime Run(T_SDL_Control* pControl, const TDateTime& DT);
    unsigned HandleEvent(T_YSDL_Event Event, unsigned uCode);
    void DrawTicker();

private:
    // The year, month and day as the stored date-time can hold them.
    void ClampStored();
    void Show();
    void Turn(bool bIncrease);

    TButtonSDL_Control* m_pLabel = nullptr;
    const T_SDL_Image* m_pTickerImage = nullptr;
    TDateTime m_DT;
    unsigned m_szField = 0;
    bool m_bRun = false;
};

// ---------------------------------------------------------------------------
// Values edited with the knob on their own button, shown as a gauge in the
// button's extra image: the line gauges (X and Y position, depth, threshold,
// aperture, angle), the fill-bar slider, and the processor that edits them.
// Every gauge drawing reports the value to the thread's edit-value callback,
// which is how a screen previews the value while it is being edited.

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
