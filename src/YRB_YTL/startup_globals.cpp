#include "YRB_YTL/startup_globals.h"

#include "YRB_YTL/common_consts.h"
#include "YRB_YTL/common_device_globals.h"
#include "YRB_YTL/file_names.h"
#include "YRB_YTL/folders.h"

TStartupGlobals g_StartupGlobals;

TStartupGlobals::TStartupGlobals() : TGlobals("Startup globals")
{
    AddSubGlobals(g_CommonDeviceGlobals);
}

// The program's folder, resolved against the working folder. A program started
// without any argument (possible through execve) has no path of its own: it
// gets the working folder.
void TStartupGlobals::OnInitialize()
{
    const YString WorkingFolder = GetWorkingDirectory();
    const TListIterator<YString> ProgramPath = g_CommonConsts.m_CommandLine.GetFirst();
    const YString ProgramFolder = ProgramPath.IsValid() ? GetFilePath(*ProgramPath) : YString();
    m_StartFolder = FollowRelativePath(WorkingFolder, ProgramFolder);
}
