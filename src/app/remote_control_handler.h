#ifndef YRB_APP_REMOTE_CONTROL_HANDLER_H
#define YRB_APP_REMOTE_CONTROL_HANDLER_H

#include "YRB_YTL/critical_section.h"
#include "YRB_YTL/event.h"

#include <atomic>

// The keys the hand-grip buttons give.
enum TRemoteKey : int
{
    REMOTE_KEY_NONE,
    // Button 1 released after a press.
    REMOTE_KEY_LEFT,
    // Button 2 released after a press.
    REMOTE_KEY_RIGHT,
    // Both held at once.
    REMOTE_KEY_RETURN
};

// What the poller remembers between two reads of the buttons. Each read
// gives, per button, whether it is held now and whether it was pressed
// since the last read (a short press between two reads shows only so).
class TRemoteButtons
{
public:
    // After Return, true while any button is still held or latched; the
    // first read with all four flags clear ends the wait (and answers false).
    bool WaitsForRelease(const bool Pressed[2], const bool Latched[2]);
    // The key of a read, outside the wait for release. Of two buttons
    // released in the same read only button 1 counts.
    TRemoteKey Step(const bool Pressed[2], const bool Latched[2]);

private:
    enum TButtonState : int
    {
        BUTTON_UP = 0,
        BUTTON_HELD = 1,
        BUTTON_RELEASED = 3
    };

    static TButtonState Next(bool bPressed, bool bLatched, TButtonState Previous);

    TButtonState m_Left = BUTTON_UP;
    TButtonState m_Right = BUTTON_UP;
    bool m_bWaitRelease = false;
};

// Turns the hand-grip buttons, which the CU reports, into the unit's keys:
// a thread polls them about every 100 ms and pushes SDL key events, which
// the screens take like the unit's own keys.
class TRemoteControlHandler
{
public:
    // main stops it before the program ends.
    TRemoteControlHandler() = default;

    TRemoteControlHandler(const TRemoteControlHandler&) = delete;
    TRemoteControlHandler& operator=(const TRemoteControlHandler&) = delete;

    // False when the thread runs already.
    bool Start();
    // False when no thread runs; lifts a pause first.
    bool Stop();
    // Returns once the thread has acknowledged; nothing when no thread runs
    // or a pause is requested already. A pause waits until the buttons were
    // released after Return, unless the CU cannot be read.
    void Pause();
    // Without waiting.
    void Resume();
    void Init();

private:
    static void* StaticRemoteControlThreadProc(void* pThis);
    void RemoteControlThreadProc();
    // The poll loop; ends by throwing.
    void Poll();
    void HonourPause();

    void* m_hThread = nullptr;
    // The thread's termination event; nothing sets it.
    TEvent m_TerminateEvent;
    TEvent m_StopEvent;
    std::atomic<bool> m_bPauseRequest{false};
    std::atomic<bool> m_bPaused{false};
    TCriticalSection m_PauseLock{true};
};

extern TRemoteControlHandler g_RemoteControlHandler;

#endif
