/*
 * Converts colours to and from text, turns key events into knob codes, and keeps the timers and
 * exit flags that message loops use. Knob codes depend on the event's key and on which other push
 * keys are held, asked through one replaceable reader. Key activity is a single flag under a
 * critical section, set by SetSDLEvent and taken by HasReceivedSDLEvent. Timers may be deleted
 * while loops walk over them, so each loop registers its next index, and Delete and Clear correct
 * it.
 */
#include "YRB_SDL/sdl_common.h"

#include "YRB_YTL/critical_section.h"
#include "YRB_YTL/debug.h"
#include "YRB_YTL/exceptions.h"

#include <cstdio>
#include <cstring>

namespace
{

// Places named in messages: part of the message text, not lines of this file.
const char* const SOURCE_NAME = "sdl_common";
const int LOOP_NESTING_LINE = 577;
const int QUIT_LINE = 679;

} // namespace

// ---------------------------------------------------------------------------
// Colours

YString WriteRGB(unsigned uColor, bool bHex)
{
    // Tested first, because the masks below would turn UINT_MAX into white.
    if (uColor == UINT_MAX)
        return "none";
    // Red is the lowest byte: 0x0000FF80 is written as "128 255 0".
    return YString::Formatted(bHex ? "0x%X 0x%X 0x%X" : "%u %u %u", uColor & 0xFF,
                              (uColor >> 8) & 0xFF, (uColor >> 16) & 0xFF);
}

unsigned ReadRGB(const char* pszText)
{
    if (strstr(pszText, "none"))
        return UINT_MAX;
    unsigned uRed, uGreen, uBlue;
    // Hexadecimal text fails the decimal format by itself: of "0x10 0x20 0x30" it reads the 0,
    // stops at the x and answers 1, so the second format gets its turn.
    if (sscanf(pszText, "%u %u %u", &uRed, &uGreen, &uBlue) != 3 &&
        sscanf(pszText, "0x%X 0x%X 0x%X", &uRed, &uGreen, &uBlue) != 3)
        ThrowErrorText(YString("Invalid RGB color format: \"") + pszText + "\".");
    // "255 128 0" becomes 0xFF | 0x8000 = 0x000080FF.
    return uRed | uGreen << 8 | uBlue << 16;
}

// ---------------------------------------------------------------------------
// Knob codes

bool ReadSDL_KeyTable(unsigned uKey)
{
    int iNKeys = 0;
    const Uint8* pKeys = SDL_GetKeyState(&iNKeys);
    // SDL owns the table and tells its length; a key beyond it counts as not held.
    return uKey < static_cast<unsigned>(iNKeys) && pKeys[uKey];
}

// Every question about held keys here goes through this pointer, so replacing it changes the
// source for all the knob codes at once.
T_SDL_KeyStateReader g_pSDL_KeyStateReader = ReadSDL_KeyTable;

bool GetSDL_KeyState(unsigned uKey)
{
    return g_pSDL_KeyStateReader(uKey);
}

namespace
{

const unsigned PUSH_KEYS[] = {SDLK_RETURN, SDLK_KP_ENTER, SDLK_SPACE};

bool IsPushKey(unsigned uKey)
{
    for (unsigned uPushKey : PUSH_KEYS)
        if (uKey == uPushKey)
            return true;
    return false;
}

// The key itself is not asked: a push key counts as held only through the others.
bool IsOtherPushKeyHeld(unsigned uKey)
{
    for (unsigned uPushKey : PUSH_KEYS)
        if (uPushKey != uKey && GetSDL_KeyState(uPushKey))
            return true;
    return false;
}

unsigned GetKeyDownCode(unsigned uKey)
{
    switch (uKey)
    {
    case SDLK_RIGHT:
    case SDLK_KP6:
    case SDLK_KP2:
        return IsOtherPushKeyHeld(uKey) ? SDL_KNOB_PUSHED_RIGHT : SDL_KNOB_RIGHT;
    case SDLK_LEFT:
    case SDLK_KP4:
    case SDLK_KP8:
        return IsOtherPushKeyHeld(uKey) ? SDL_KNOB_PUSHED_LEFT : SDL_KNOB_LEFT;
    // Up and Down give the pushed turns without any push key held.
    case SDLK_UP:
        return SDL_KNOB_PUSHED_RIGHT;
    case SDLK_DOWN:
        return SDL_KNOB_PUSHED_LEFT;
    default:
        // Several push keys act as one button: with Return held, pressing Space gives no second
        // push.
        if (IsPushKey(uKey))
            return IsOtherPushKeyHeld(uKey) ? SDL_KNOB_NONE : SDL_KNOB_PUSH_DOWN;
        return SDL_KNOB_NONE;
    }
}

} // namespace

bool IsSDL_PushKeyHeld()
{
    for (unsigned uPushKey : PUSH_KEYS)
        if (GetSDL_KeyState(uPushKey))
            return true;
    return false;
}

// Only a key event has a key: the same bytes of the display's other events
// hold anything.
unsigned GetSDL_KnobCode(const SDL_Event& Event)
{
    if (Event.type != SDL_KEYDOWN && Event.type != SDL_KEYUP)
        return SDL_KNOB_NONE;
    const unsigned uKey = Event.key.keysym.sym;
    if (Event.type == SDL_KEYDOWN)
        return GetKeyDownCode(uKey);
    // Only the last push key to go up counts as the release. With Return and Space down, letting
    // go of Space gives nothing and Return then gives the push up.
    if (IsPushKey(uKey) && !IsOtherPushKeyHeld(uKey))
        return SDL_KNOB_PUSH_UP;
    return SDL_KNOB_NONE;
}

// ---------------------------------------------------------------------------
// Key activity

namespace
{

// Created before any ordinary static object, since other threads may report
// key activity as soon as they run.
TCriticalSection SDLEventNotifyCS __attribute__((init_priority(104))) (true);
bool bHasReceivedSDLEvent = false;

} // namespace

void SetSDLEvent(const SDL_Event& Event)
{
    if (Event.type != SDL_KEYDOWN && Event.type != SDL_KEYUP)
        return;
    TCriticalSectionLocker Locker(SDLEventNotifyCS);
    bHasReceivedSDLEvent = true;
}

bool HasReceivedSDLEvent()
{
    TCriticalSectionLocker Locker(SDLEventNotifyCS);
    // Read and cleared under one lock, so a key reported by another thread in between can't get
    // lost, and each report is answered once.
    const bool bReceived = bHasReceivedSDLEvent;
    bHasReceivedSDLEvent = false;
    return bReceived;
}

// ---------------------------------------------------------------------------
// Timers

void T_SDL_Timers::Add(T_SDL_Control* pControl, unsigned uID, unsigned uPeriod)
{
    // The first firing comes one full period from now. A period of 0 becomes 1, since TakeIfDue
    // divides by it.
    m_Timers.Add(1) = {g_TimeGlobals.GetMSEC(), pControl, uID, uPeriod ? uPeriod : 1, 0};
}

void T_SDL_Timers::Remove(T_SDL_Control* pControl)
{
    // Backwards, because Delete moves the later timers down and the indices still to visit must
    // stay valid.
    for (size_t szI = m_Timers.GetN(); szI > 0; --szI)
        if (m_Timers[szI - 1].m_pControl == pControl)
            Delete(szI - 1);
}

bool T_SDL_Timers::Remove(T_SDL_Control* pControl, unsigned uID)
{
    const size_t szIndex = Find(pControl, uID);
    if (szIndex == YRB_NPOS)
        return false;
    Delete(szIndex);
    return true;
}

void T_SDL_Timers::Clear()
{
    m_Timers.SetN(0, true);
    // Loops under way have a position in the old array; 0 is the only one that fits an empty
    // array. YRB_NPOS marks a loop without a position and stays.
    for (size_t szI = 0; szI < m_NextIndices.GetN(); ++szI)
        if (m_NextIndices[szI] != YRB_NPOS)
            m_NextIndices[szI] = 0;
}

unsigned T_SDL_Timers::Suspend(T_SDL_Control* pControl, unsigned uID)
{
    const size_t szIndex = Find(pControl, uID);
    // Suspensions add up: after two of them the timer needs two calls of Resume before it can
    // fire. UINT_MAX tells that there is no such timer.
    return szIndex == YRB_NPOS ? UINT_MAX : ++m_Timers[szIndex].m_uSuspendCount;
}

unsigned T_SDL_Timers::Resume(T_SDL_Control* pControl, unsigned uID)
{
    const size_t szIndex = Find(pControl, uID);
    return szIndex == YRB_NPOS ? UINT_MAX : --m_Timers[szIndex].m_uSuspendCount;
}

void T_SDL_Timers::Reset(T_SDL_Control* pControl, unsigned uID, uint64_t qwTime)
{
    const size_t szIndex = Find(pControl, uID);
    if (szIndex != YRB_NPOS)
        m_Timers[szIndex].m_qwLastTime = qwTime;
}

void T_SDL_Timers::ResetAll(uint64_t qwTime)
{
    for (size_t szI = 0; szI < m_Timers.GetN(); ++szI)
        m_Timers[szI].m_qwLastTime = qwTime;
}

bool T_SDL_Timers::TakeIfDue(size_t szIndex, uint64_t qwNow)
{
    T_SDL_Timer& Timer = m_Timers[szIndex];
    // The clock went back: the period starts again from now.
    if (qwNow < Timer.m_qwLastTime)
        Timer.m_qwLastTime = qwNow;
    const uint64_t qwElapsed = qwNow - Timer.m_qwLastTime;
    // The last time stays as it is while suspended, so a timer resumed after its period has passed
    // is due at the next check unless it is reset.
    if (Timer.m_uSuspendCount || qwElapsed < Timer.m_uPeriod)
        return false;
    // Moves on by whole periods, which keeps the rhythm and joins missed firings into one. With
    // period 100, last time 1000 and now 1350, the timer fires once, the last time becomes 1300
    // and the next firing is due at 1400.
    Timer.m_qwLastTime += qwElapsed / Timer.m_uPeriod * Timer.m_uPeriod;
    return true;
}

size_t T_SDL_Timers::Find(const T_SDL_Control* pControl, unsigned uID) const
{
    for (size_t szI = 0; szI < m_Timers.GetN(); ++szI)
        if (m_Timers[szI].m_pControl == pControl && m_Timers[szI].m_uID == uID)
            return szI;
    return YRB_NPOS;
}

// Loops inside a callback continue with the timer that followed the fired one.
void T_SDL_Timers::Delete(size_t szIndex)
{
    // With next index 3, deleting timer 1 moves it to 2, where the same timer now stands. Deleting
    // timer 3 itself leaves it at 3, which is then the timer after it.
    for (size_t szI = 0; szI < m_NextIndices.GetN(); ++szI)
        if (m_NextIndices[szI] != YRB_NPOS && m_NextIndices[szI] > szIndex)
            --m_NextIndices[szI];
    m_Timers.DelNoFix(szIndex, szIndex + 1);
}

T_SDL_TimersNextRegisterer::T_SDL_TimersNextRegisterer(T_SDL_Timers& Timers)
    : m_Timers(Timers), m_szIndex(Timers.m_NextIndices.GetN())
{
    // One place per nested loop, without a position until the loop sets one.
    m_Timers.m_NextIndices.Add(1) = YRB_NPOS;
}

T_SDL_TimersNextRegisterer::~T_SDL_TimersNextRegisterer()
{
    // Registerers must go in the reverse order of their making, since cutting the array at this
    // index would also drop the places of inner loops.
    YRB_VERIFY(m_szIndex == m_Timers.m_NextIndices.GetLast(), SOURCE_NAME, LOOP_NESTING_LINE);
    m_Timers.m_NextIndices.SetN(m_szIndex, false);
}

// ---------------------------------------------------------------------------
// The message loop

T_SDL_LoopExitFlag::T_SDL_LoopExitFlag()
    : m_Item(T_SDL_TLS_Item::Get()), m_pSavedFlag(m_Item.m_pExitFlag), m_bExit(false)
{
    // The innermost loop's flag is the one in force. The pointer leads into this object, which
    // must therefore stay where it is until its destructor puts the outer flag back.
    m_Item.m_pExitFlag = &m_bExit;
    ++m_Item.m_szLoopDepth;
}

T_SDL_LoopExitFlag::~T_SDL_LoopExitFlag()
{
    m_Item.m_pExitFlag = m_pSavedFlag;
    --m_Item.m_szLoopDepth;
}

void sdl_common_detail::TakeSDL_Event(const SDL_Event& Event)
{
    SetSDLEvent(Event);
    // Quitting is an exception, so it leaves nested loops too, and guards such as
    // T_SDL_LoopExitFlag restore their state on the way out.
    if (Event.type == SDL_QUIT)
        throw TTerminationException(SOURCE_NAME, QUIT_LINE);
}
