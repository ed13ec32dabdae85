#ifndef TESTS_SUPPORT_HELD_RECEIVER_H
#define TESTS_SUPPORT_HELD_RECEIVER_H

// Holds the CU link's receiver before its next wait on the capture, as a
// unit too busy to read would, while the CU goes on sending: what comes
// meanwhile waits in the capture. For tests of the transport on the bench.

#include "app/ethernet.h"

#include <atomic>
#include <chrono>
#include <thread>

class THeldReceiver
{
public:
    THeldReceiver() { g_pBeforeCaptureWait = Wait; }
    ~THeldReceiver()
    {
        Release();
        g_pBeforeCaptureWait = nullptr;
    }

    THeldReceiver(const THeldReceiver&) = delete;
    THeldReceiver& operator=(const THeldReceiver&) = delete;

    void Hold()
    {
        s_bHeld = false;
        s_bHold = true;
    }
    void Release() { s_bHold = false; }
    // The receiver has stopped at the hold since the last Hold.
    static bool IsHeld() { return s_bHeld; }

private:
    static void Wait()
    {
        while (s_bHold)
        {
            s_bHeld = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    inline static std::atomic<bool> s_bHold{false};
    inline static std::atomic<bool> s_bHeld{false};
};

#endif
