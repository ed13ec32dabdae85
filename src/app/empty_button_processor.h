#ifndef YRB_APP_EMPTY_BUTTON_PROCESSOR_H
#define YRB_APP_EMPTY_BUTTON_PROCESSOR_H

// A knob edit of a number on a button that shows nothing of it: the screen
// draws the effect itself, from the thread's edit-value callback, which
// every knob event calls. A push ends the edit; there is no cancel.

#include "YRB_SDL/sdl_common.h"
#include "YRB_YTL/basic_bitypes.h"
#include "app/comdefs.h"

class T_SDL_Control;
class TButtonSDL_Control;

class EmptyButtonProcessor
{
public:
    // Reversed: a left turn increases, a right turn decreases.
    explicit EmptyButtonProcessor(bool bReversed) : m_bReversed(bReversed) {}

    // The value within the range, both ends included.
    double Run(T_SDL_Control* pControl, double dValue, const TSegment<double>& Range,
               const TSteps<double>& Steps);
    unsigned HandleEvent(T_YSDL_Event Event, unsigned uCode);

private:
    void Turn(bool bIncrease, double dStep);

    bool m_bReversed;
    double m_dValue = 0;
    bool m_bRunning = false;
    TButtonSDL_Control* m_pButton = nullptr;
    TSteps<double> m_Steps{};
    TSegment<double> m_Range;
};

double ProcessEmptyButton(T_SDL_Control* pControl, double dValue, const TSegment<double>& Range,
                          const TSteps<double>& Steps, bool bReversed);

#endif
