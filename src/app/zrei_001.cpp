// The program's entry. This file alone is not part of the application's
// library (whose tests bring their own main): it only brings the modules
// up in their order, runs the frame of main_loop.h and halts.
#include "YRB_SDL/sdl_consts.h"
#include "YRB_YTL/common_consts.h"
#include "YRB_YTL/common_globals.h"
#include "YRB_YTL/debug.h"
#include "YRB_YTL/debug_file.h"
#include "YRB_YTL/globals.h"
#include "YRB_YTL/structured_info.h"
#include "YRB_YTL/ytl_globals.h"
#include "app/filesystem_globals.h"
#include "app/gps_handler.h"
#include "app/main_loop.h"
#include "app/prestart_screen.h"
#include "app/project_device_globals.h"
#include "app/project_globals.h"
#include "image/image_globals.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace
{

// Relative to the working folder, the program folder on the unit.
const char* const DISPLAY_SETTINGS_FILE = "sdlsettings.conf";
const char* const DISPLAY_SETTINGS_NODE = "SDL_Settings";
const char* const START_UP_INTERFACE_FILE = "pre_interface.conf";
const char* const LOGO_FILE = "images/logo.bmp";
const char* const DEBUG_LOG_NAME = "yrb_debugfile.log";

void LoadDisplaySettings()
{
    TStructuredInfo Info;
    Info.Load(DISPLAY_SETTINGS_FILE);
    g_SDL_Consts.Load(TStructuredInfo::GetNode(Info.GetRootNode(), DISPLAY_SETTINGS_NODE));
}

// Nothing of the program calls exit: the unit halts and waits for its power
// to go. A library may (the display's, when its connection is lost), and
// exit would then destroy the modules' objects under the threads that still
// use them. The process ends at once instead, with the library's status, as
// the unit's own switch-offs end it.
void EndAtOnce(int iStatus, void*)
{
    fflush(stdout);
    _exit(iStatus);
}

void ShowLogo()
{
    TPreStartScreen Logo(LOGO_FILE);
    Logo.m_Interface.Activate(Logo, nullptr);
}

// From start-up to shut-down; the modules are released in reverse order as
// the scope ends, on the way out of an exception too.
void RunUnit()
{
    TGlobalsInitializer Ytl(g_YTL_Globals);
    TGlobalsInitializer Common(g_CommonGlobals);
    TGlobalsInitializer Image(g_ImageGlobals);
    LoadDisplaySettings();
    TGlobalsInitializer Project(g_ProjectGlobals);
    // The disk check shows its message boxes from these.
    g_ProjectDeviceGlobals.m_Resources.Load(START_UP_INTERFACE_FILE);
    TGlobalsInitializer FileSystem(g_FSGlobals);
    ShowLogo();
    g_ProjectDeviceGlobals.LoadConfigurations();
    g_DebugFile.Allocate(YString(PROJECTS_FOLDER) + DEBUG_LOG_NAME, false);
    // The unit runs on without GPS.
    g_GPSHandler.GPSSetup();
    RunMainLoop();
    SaveConfigurations(USER_CONFIG_FOLDER);
}

} // namespace

int main(int argc, char** argv)
{
    on_exit(EndAtOnce, nullptr);
    // The console is the unit's log: every line out at once.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    printf("Starting program\n");
    for (int i = 0; i < argc; ++i)
        g_CommonConsts.m_CommandLine.AddLast(YString(argv[i]));
    {
        TOuterBlockGuard Guard;
        try
        {
            RunUnit();
        }
        catch (...)
        {
            HandleOuterBlockException();
        }
        GetErrorText() = "";
    }
    HaltForever();
}
