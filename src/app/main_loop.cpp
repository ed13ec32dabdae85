#include "app/main_loop.h"

#include "YRB_YTL/debug.h"
#include "YRB_YTL/event.h"
#include "YRB_YTL/exceptions.h"
#include "app/main_screen.h"
#include "app/project_device_globals.h"
#include "app/remote_control_handler.h"
#include "app/start_screen.h"

#include <SDL.h>
#include <cstdio>
#include <unistd.h>

namespace
{

const unsigned long KEY_POLL_MS = 20;

// On the way out of the main screen with an exception: the exception's own
// error text is what main shows, whatever stopping the threads reports.
void StopMainScreenThreadsQuietly()
{
    const YString ErrorText = GetErrorText();
    try
    {
        StopMainScreenThreads();
    }
    catch (...)
    {
    }
    GetErrorText() = ErrorText;
}

} // namespace

void WaitForKeyDown()
{
    SDL_Event Event;
    for (;;)
    {
        if (!SDL_PollEvent(&Event))
            Sleep(KEY_POLL_MS);
        else if (Event.type == SDL_KEYDOWN)
            return;
    }
}

// A language chosen in the system menu retired the resources the main
// screen was built from; they go with it.
int RunMainScreen()
{
    try
    {
        int iResult = 0;
        {
            TMainScreen Screen;
            iResult = Screen.m_Interface.Activate(Screen, nullptr);
        }
        g_ProjectDeviceGlobals.FreeRetiredResources();
        return iResult;
    }
    catch (...)
    {
        WaitForKeyDown();
        StopMainScreenThreadsQuietly();
        throw;
    }
}

void StopMainScreenThreads()
{
    g_RemoteControlHandler.Stop();
    g_ProjectDeviceGlobals.InternalStopUpdateStatusThread();
}

void RunMainLoop()
{
    int iResult = 0;
    while (iResult != 1)
    {
        {
            TStartScreen Start;
            Start.m_Interface.Activate(Start, nullptr);
        }
        g_ProjectDeviceGlobals.InternalStartUpdateStatusThread();
        iResult = RunMainScreen();
        StopMainScreenThreads();
    }
}

YString SaveConfigurations(const char* pszFolder)
{
    YString CfgError;
    try
    {
        g_ProjectDeviceGlobals.m_Cfg.Save(YString(pszFolder) + CFG_FILE_NAME);
    }
    catch (const T_YRB_Exception&)
    {
        CfgError = GetErrorText();
    }
    GetErrorText() = "";
    g_ProjectDeviceGlobals.m_Settings.Save(YString(pszFolder) + SETTINGS_FILE_NAME);
    return CfgError;
}

void HaltForever()
{
    fflush(stdout);
    for (;;)
        pause();
}
