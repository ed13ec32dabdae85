#ifndef YRB_SDL_SDL_COMMON_H
#define YRB_SDL_SDL_COMMON_H

#include "YRB_SDL/sdl_tls_item.h"
#include "YRB_YTL/array.h"
#include "YRB_YTL/event.h"
#include "YRB_YTL/termination.h"
#include "YRB_YTL/time_globals.h"
#include "YRB_YTL/ystring.h"

#include <SDL.h>

#include <climits>
#include <cstddef>
#include <cstdint>

class T_SDL_Control;

// ---------------------------------------------------------------------------
// Colours: 0x00BBGGRR, red in the low byte; UINT_MAX is no colour.

// "none", or the three components as "%u %u %u" or "0x%X 0x%X 0x%X".
YString WriteRGB(unsigned uColor, bool bHex);
// Any text containing "none" is no colour. Components are combined as read,
// so one above 255 spills into the next component.
unsigned ReadRGB(const char* pszText);

// ---------------------------------------------------------------------------
// Knob events: one push key and two turn directions, delivered as keys.

enum T_YSDL_Event
{
    YSDL_KNOB_EVENT = 1,
};

enum : unsigned
{
    SDL_KNOB_NONE = 0,
    SDL_KNOB_PUSH_DOWN = 1,
    SDL_KNOB_PUSH_UP = 2,
    SDL_KNOB_LEFT = 3,
    SDL_KNOB_RIGHT = 4,
    SDL_KNOB_PUSHED_LEFT = 5,
    SDL_KNOB_PUSHED_RIGHT = 6,
};

// Whether a key is down. Events pushed by other threads do not change SDL's
// key table, so tests put a table of their own in; the program never does.
typedef bool (*T_SDL_KeyStateReader)(unsigned uKey);
bool ReadSDL_KeyTable(unsigned uKey);
extern T_SDL_KeyStateReader g_pSDL_KeyStateReader;
bool GetSDL_KeyState(unsigned uKey);
// Whether one of the push keys (Return, keypad Enter, Space) is down.
bool IsSDL_PushKeyHeld();

// The knob code of an event, SDL_KNOB_NONE for any other key or event.
// Overlapping use of the three push keys gives one press and one release.
unsigned GetSDL_KnobCode(const SDL_Event& Event);

// The key-activity flag, which other threads set (SetSDLEvent) and read and
// clear (HasReceivedSDLEvent) as user activity.
void SetSDLEvent(const SDL_Event& Event);
bool HasReceivedSDLEvent();

// ---------------------------------------------------------------------------
// Timers

struct T_SDL_Timer
{
    uint64_t m_qwLastTime;     // ms of GetMSEC: last firing, adding or reset
    T_SDL_Control* m_pControl; // null for a screen timer
    unsigned m_uID;
    unsigned m_uPeriod;       // ms, at least 1
    unsigned m_uSuspendCount; // 0 = running
};

// A screen's timers, shared by the screen and its controls. A null control
// means a screen timer; lookups by control and ID take the first match.
class T_SDL_Timers
{
public:
    // A period of 0 would never let the last time advance; it counts as 1 ms.
    void Add(T_SDL_Control* pControl, unsigned uID, unsigned uPeriod);
    void Remove(T_SDL_Control* pControl);
    bool Remove(T_SDL_Control* pControl, unsigned uID);
    void Clear();
    // Both answer the new suspend count, or UINT_MAX without a match. Resume
    // of a running timer wraps to UINT_MAX, which stops it.
    unsigned Suspend(T_SDL_Control* pControl, unsigned uID);
    unsigned Resume(T_SDL_Control* pControl, unsigned uID);
    void Reset(T_SDL_Control* pControl, unsigned uID, uint64_t qwTime);
    void ResetAll(uint64_t qwTime);

    size_t GetN() const { return m_Timers.GetN(); }
    const T_SDL_Timer& operator[](size_t szIndex) const { return m_Timers[szIndex]; }

    // Whether the timer is to fire now. If so its last time moves to the
    // latest whole period not after now, dropping the periods it missed.
    bool TakeIfDue(size_t szIndex, uint64_t qwNow);

    // One slot per loop running on this set, in the order the loops started:
    // YRB_NPOS outside a timer callback, else the index the loop continues
    // at, kept pointing at the same timer by the removals.
    TArray<size_t, true> m_NextIndices;

private:
    size_t Find(const T_SDL_Control* pControl, unsigned uID) const;
    void Delete(size_t szIndex);

    TArray<T_SDL_Timer, true> m_Timers;
};

// A running loop's slot in m_NextIndices, for the loop's lifetime.
class T_SDL_TimersNextRegisterer
{
public:
    explicit T_SDL_TimersNextRegisterer(T_SDL_Timers& Timers);
    // Loops on one thread nest strictly, so the slot must still be the last.
    ~T_SDL_TimersNextRegisterer();

    T_SDL_TimersNextRegisterer(const T_SDL_TimersNextRegisterer&) = delete;
    T_SDL_TimersNextRegisterer& operator=(const T_SDL_TimersNextRegisterer&) = delete;

    T_SDL_Timers& m_Timers;
    size_t m_szIndex;
};

// Defined with the control class: calls the control's OnControlTimer.
void InvokeSDL_ControlTimer(T_SDL_Control* pControl, unsigned uID);

// A screen timer goes to the sink's OnTimer. A template over the sink's class
// because this header comes before the sink class.
template <class TSink> void InvokeSDL_ControlTimer(TSink& Sink, unsigned uID)
{
    Sink.OnTimer(uID);
}

// ---------------------------------------------------------------------------
// The message loop

// The loop's exit flag, published through the thread's item while it lives,
// so that any code on the thread can end the innermost loop.
class T_SDL_LoopExitFlag
{
public:
    T_SDL_LoopExitFlag();
    ~T_SDL_LoopExitFlag();

    T_SDL_LoopExitFlag(const T_SDL_LoopExitFlag&) = delete;
    T_SDL_LoopExitFlag& operator=(const T_SDL_LoopExitFlag&) = delete;

    bool IsSet() const { return m_bExit; }

private:
    T_SDL_TLS_Item& m_Item;
    bool* m_pSavedFlag;
    bool m_bExit;
};

namespace sdl_common_detail
{

// One pass over the timers; false when the loop is to end.
template <class TSink>
bool FireDueTimers(T_SDL_Timers& Timers, size_t szSlot, TSink& Sink, const bool& bRun,
                   const T_SDL_LoopExitFlag& Exit)
{
    const uint64_t qwNow = g_TimeGlobals.GetMSEC();
    // The count is read at every step: callbacks add and remove timers.
    for (size_t szI = 0; szI < Timers.GetN();)
    {
        if (!Timers.TakeIfDue(szI, qwNow))
        {
            ++szI;
            continue;
        }
        // Copied: the callback may move or remove the timer.
        T_SDL_Control* const pControl = Timers[szI].m_pControl;
        const unsigned uID = Timers[szI].m_uID;
        Timers.m_NextIndices[szSlot] = szI + 1;
        if (pControl)
            InvokeSDL_ControlTimer(pControl, uID);
        else
            InvokeSDL_ControlTimer(Sink, uID);
        szI = Timers.m_NextIndices[szSlot];
        Timers.m_NextIndices[szSlot] = YRB_NPOS;
        if (!bRun || Exit.IsSet())
            return false;
    }
    return true;
}

// Reports key activity; a quit event unwinds every nested loop.
void TakeSDL_Event(const SDL_Event& Event);

} // namespace sdl_common_detail

// Runs a modal loop for Object until bRun is false or the thread's exit flag
// of this loop is set: per cycle the sink's OnIdle, one pass over the timers
// and one event, mapped to a knob code for the handler. Sleeps 20 ms when no
// event is pending.
template <class T, class TSink>
void RunSDL_MessageLoop(T& Object, unsigned (T::*pHandler)(T_YSDL_Event, unsigned),
                        T_SDL_Timers& Timers, TSink& Sink, bool& bRun)
{
    T_SDL_TimersNextRegisterer Registerer(Timers);
    T_SDL_LoopExitFlag Exit;
    while (bRun && !Exit.IsSet())
    {
        Sink.OnIdle();
        if (!bRun || Exit.IsSet())
            return;
        if (!sdl_common_detail::FireDueTimers(Timers, Registerer.m_szIndex, Sink, bRun, Exit))
            return;
        SDL_Event Event;
        if (!SDL_PollEvent(&Event))
        {
            Sleep(20);
            continue;
        }
        sdl_common_detail::TakeSDL_Event(Event);
        const unsigned uCode = GetSDL_KnobCode(Event);
        if (uCode != SDL_KNOB_NONE)
            (Object.*pHandler)(YSDL_KNOB_EVENT, uCode);
    }
}

#endif
