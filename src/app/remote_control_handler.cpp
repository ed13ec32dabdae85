/*
 * Polls the hand-grip buttons on a thread of its own and queues the keys they give as SDL events.
 * Poll passes each successful read to TRemoteButtons, first to WaitsForRelease and then to Step,
 * whose key PushRemoteKey sends on. Pause and the thread work through two atomic flags, a request
 * and its acknowledgement, while Stop sets an event and waits for the thread to end.
 */
#include "app/remote_control_handler.h"

#include "YRB_YTL/debug.h"
#include "YRB_YTL/termination.h"
#include "app/project_device_globals.h"
#include "app/project_tls_item.h"

#include <SDL.h>

// Places named in messages: part of the message text, not lines of this file.
static const char* const SOURCE_NAME = "remote_control_handler";
static const int STOPPED_LINE = 104;

TRemoteControlHandler g_RemoteControlHandler;

namespace
{

const unsigned STOP_WAIT_MS = 50;
const unsigned POLL_SLEEP_MS = 50;
const unsigned PAUSE_SLEEP_MS = 500;
const unsigned PAUSE_SPIN_MS = 1;

void PushKey(Uint8 ucType, SDLKey Key)
{
    SDL_Event Event = {};
    Event.type = ucType;
    Event.key.keysym.sym = Key;
    SDL_PushEvent(&Event);
}

void PushRemoteKey(TRemoteKey Key)
{
    switch (Key)
    {
    case REMOTE_KEY_NONE:
        break;
    case REMOTE_KEY_LEFT:
        PushKey(SDL_KEYDOWN, SDLK_LEFT);
        break;
    case REMOTE_KEY_RIGHT:
        PushKey(SDL_KEYDOWN, SDLK_RIGHT);
        break;
    case REMOTE_KEY_RETURN:
        PushKey(SDL_KEYDOWN, SDLK_RETURN);
        PushKey(SDL_KEYUP, SDLK_RETURN);
        break;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// The buttons

bool TRemoteButtons::WaitsForRelease(const bool Pressed[2], const bool Latched[2])
{
    // Once cleared, the flag stays false until Step sees both buttons held again.
    if (m_bWaitRelease)
        m_bWaitRelease = Pressed[0] || Pressed[1] || Latched[0] || Latched[1];
    return m_bWaitRelease;
}

TRemoteButtons::TButtonState TRemoteButtons::Next(bool bPressed, bool bLatched,
                                                  TButtonState Previous)
{
    if (bPressed)
        return BUTTON_HELD;
    // A latched press counts as a release even if no read saw the button held, so a tap between
    // two reads still gives its key.
    return bLatched || Previous == BUTTON_HELD ? BUTTON_RELEASED : BUTTON_UP;
}

TRemoteKey TRemoteButtons::Step(const bool Pressed[2], const bool Latched[2])
{
    m_Left = Next(Pressed[0], Latched[0], m_Left);
    if (Pressed[1] && m_Left == BUTTON_HELD)
    {
        // Both states are cleared so that letting go gives no arrow key. Button 1 held in one read
        // and both in the next gives nothing, then Return.
        m_Left = m_Right = BUTTON_UP;
        m_bWaitRelease = true;
        return REMOTE_KEY_RETURN;
    }
    m_Right = Next(Pressed[1], Latched[1], m_Right);
    if (m_Left == BUTTON_RELEASED)
    {
        m_Left = BUTTON_UP;
        return REMOTE_KEY_LEFT;
    }
    if (m_Right == BUTTON_RELEASED)
    {
        m_Right = BUTTON_UP;
        return REMOTE_KEY_RIGHT;
    }
    return REMOTE_KEY_NONE;
}

// ---------------------------------------------------------------------------
// The handler

bool TRemoteControlHandler::Start()
{
    if (m_hThread)
        return false;
    // Must come before the thread starts, which waits on the stop event prepared here, and before
    // m_hThread is set, which Init clears.
    Init();
    m_hThread = StartThread(StaticRemoteControlThreadProc, this);
    return true;
}

bool TRemoteControlHandler::Stop()
{
    if (!m_hThread)
        return false;
    // A paused thread watches only the pause flag, so without this the wait below would not end.
    Resume();
    SetEvent(m_StopEvent);
    WaitForSingleObject(m_hThread, INFINITE);
    delete static_cast<TSyncObject*>(m_hThread);
    Init();
    return true;
}

void TRemoteControlHandler::Pause()
{
    if (!m_hThread || m_bPauseRequest)
        return;
    TCriticalSectionLocker Locker(m_PauseLock);
    m_bPauseRequest = true;
    // The thread sets m_bPaused without taking m_PauseLock, so holding the lock here does not
    // block the acknowledgement.
    while (!m_bPaused)
        SleepRealTime(PAUSE_SPIN_MS);
}

void TRemoteControlHandler::Resume()
{
    if (!m_hThread)
        return;
    TCriticalSectionLocker Locker(m_PauseLock);
    m_bPauseRequest = false;
}

void TRemoteControlHandler::Init()
{
    m_hThread = nullptr;
    m_TerminateEvent.Allocate(false, true);
    m_StopEvent.Allocate(false, true);
    m_bPauseRequest = false;
}

void* TRemoteControlHandler::StaticRemoteControlThreadProc(void* pThis)
{
    static_cast<TRemoteControlHandler*>(pThis)->RemoteControlThreadProc();
    return nullptr;
}

void TRemoteControlHandler::RemoteControlThreadProc()
{
    TOuterBlockGuard Guard;
    try
    {
        TTerminateEventScope TerminateEvent(m_TerminateEvent);
        Poll();
    }
    catch (...)
    {
        // A normal stop arrives here too, as the TTerminationException that Poll throws.
        HandleOuterBlockException();
    }
}

// A read that failed produces no key, so a lost CU never holds up a pause.
void TRemoteControlHandler::Poll()
{
    T_CU_Link& Link = g_ProjectDeviceGlobals.m_CU_Link;
    Link.GetHF_ButtonsState(nullptr, nullptr);
    m_bPaused = false;
    TRemoteButtons Buttons;
    for (;;)
    {
        // This wait and the sleep below set the period: 50 + 50 = 100 ms, plus the read.
        if (WaitForSingleObject(m_StopEvent, STOP_WAIT_MS) == WAIT_OBJECT_0)
            throw TTerminationException(SOURCE_NAME, STOPPED_LINE);
        Sleep(POLL_SLEEP_MS);
        bool Pressed[2] = {false, false};
        bool Latched[2] = {false, false};
        const bool bRead = Link.GetHF_ButtonsState(Pressed, Latched);
        // A failed read must not reach WaitsForRelease, where flags left at false would pass for a
        // release.
        if (bRead && Buttons.WaitsForRelease(Pressed, Latched))
            continue;
        if (m_bPauseRequest)
            HonourPause();
        else if (bRead)
            PushRemoteKey(Buttons.Step(Pressed, Latched));
    }
}

void TRemoteControlHandler::HonourPause()
{
    // Set before the loop because Pause spins on it; the thread reads no buttons until the request
    // is lifted, which it may notice some 500 ms late.
    m_bPaused = true;
    while (m_bPauseRequest)
        Sleep(PAUSE_SLEEP_MS);
    m_bPaused = false;
}
