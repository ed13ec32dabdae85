/*
 * Lets the knob change a number within a range and returns the result to the caller.
 * ProcessEmptyButton builds a processor for one edit; Run stores the value, range and steps in it
 * and hands HandleEvent to the message loop. Turns change the stored value through Turn, and a
 * push clears the running flag given to that loop, after which Run returns the value.
 */
#include "app/empty_button_processor.h"

#include "YRB_SDL/basic_controls.h"
#include "YRB_SDL/sdl_interface.h"
#include "YRB_YTL/debug.h"
#include "app/project_tls_item.h"
#include "app/stepped_editors.h"

namespace
{

// Places named in messages: part of the message text, not lines of this file.
const char* const SOURCE_NAME = "empty_button_processor";
const int LABEL_LINE = 23;
const int FONT_LINE = 24;

} // namespace

double ProcessEmptyButton(T_SDL_Control* pControl, double dValue, const TSegment<double>& Range,
                          const TSteps<double>& Steps, bool bReversed)
{
    EmptyButtonProcessor Processor(bReversed);
    return Processor.Run(pControl, dValue, Range, Steps);
}

double EmptyButtonProcessor::Run(T_SDL_Control* pControl, double dValue,
                                 const TSegment<double>& Range, const TSteps<double>& Steps)
{
    m_pButton = &TakeEditedButton(pControl, SOURCE_NAME, LABEL_LINE, FONT_LINE);
    // Kept as members because HandleEvent receives only the event and its code.
    m_Steps = Steps;
    m_Range = Range;
    m_dValue = dValue;
    ClampToSegmentBounds(m_dValue, m_Range);
    m_bRunning = true;
    T_SDL_Interface* const pInterface = m_pButton->GetInterface();
    YRB_CHECK(pInterface);
    RunSDL_MessageLoop(*this, &EmptyButtonProcessor::HandleEvent, pInterface->m_Timers,
                       *pInterface->m_pEventSink, m_bRunning);
    m_pButton->Redraw(false);
    return ClampToSegmentBounds(m_dValue, m_Range);
}

unsigned EmptyButtonProcessor::HandleEvent(T_YSDL_Event Event, unsigned uCode)
{
    if (Event != YSDL_KNOB_EVENT)
        return 0;
    switch (uCode)
    {
    case SDL_KNOB_LEFT:
    case SDL_KNOB_PUSHED_LEFT:
    case SDL_KNOB_RIGHT:
    case SDL_KNOB_PUSHED_RIGHT:
    {
        const bool bRight = uCode == SDL_KNOB_RIGHT || uCode == SDL_KNOB_PUSHED_RIGHT;
        const bool bBig = uCode == SDL_KNOB_PUSHED_LEFT || uCode == SDL_KNOB_PUSHED_RIGHT;
        // Reversal flips the direction: a left turn with m_bReversed set gives false != true, so
        // the value increases.
        Turn(bRight != m_bReversed, bBig ? m_Steps.m_Big : m_Steps.m_Small);
        break;
    }
    case SDL_KNOB_PUSH_DOWN:
        ClampToSegmentBounds(m_dValue, m_Range);
        // The report below still runs for the push, so the final value is reported too.
        m_bRunning = false;
        break;
    default:
        break;
    }
    // Every knob event, also one that changed nothing, lets the screen redraw.
    ReportEditedValue(m_dValue);
    return 0;
}

// At a bound (within the tolerance) the value stays.
void EmptyButtonProcessor::Turn(bool bIncrease, double dStep)
{
    if (bIncrease ? Compare(m_dValue, m_Range.m_Last) >= 0
                  : Compare(m_dValue, m_Range.m_First) <= 0)
        return;
    // A step may overshoot: in a range of 0 to 10, 9 plus a step of 3 gives 12, clamped to 10;
    // turning back then gives 7, not 9.
    m_dValue += bIncrease ? dStep : -dStep;
    ClampToSegmentBounds(m_dValue, m_Range);
}
