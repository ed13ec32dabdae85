#include "app/filesystem_globals.h"

#include "YRB_YTL/file.h"
#include "YRB_YTL/process.h"
#include "app/message_screens.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"

#include <cstdio>

TFileSystemGlobals g_FSGlobals;

namespace
{

const unsigned PROJECT_PARTITION = 1;
const unsigned CONFIG_PARTITION = 3;

// Each removal of the marker reaches the disk before anything else runs.
const unsigned MARKER_SYNCS = 3;

const char* ResourceString(unsigned uID)
{
    return g_ProjectDeviceGlobals.m_Resources.GetString(uID);
}

void ShowError(unsigned uTextID)
{
    ShowMessage(ResourceString(STRING_ERROR_CAPTION), ResourceString(uTextID), nullptr, nullptr);
}

int CheckPartition(unsigned uNumber)
{
    return RunShellCommand("e2fsck -p -y -f %s", {DiskPartition(uNumber)});
}

// A partition that does not mount is formatted and mounted anew; what that
// gives is not looked at. With bCheckFirst a check that may mend the file
// system and a second mount come first, so that one failed mount does not
// erase a partition that had not just been checked. Answers whether it had
// to be formatted.
bool MountOrFormat(unsigned uNumber, const char* pszFolder, bool bCheckFirst,
                   unsigned uErrorTextID, const char* pszReport)
{
    if (MountPartition(uNumber, pszFolder) == 0)
        return false;
    if (bCheckFirst)
    {
        CheckPartition(uNumber);
        if (MountPartition(uNumber, pszFolder) == 0)
            return false;
    }
    ShowError(uErrorTextID);
    printf("%s\n", pszReport);
    FormatPartition(uNumber);
    MountPartition(uNumber, pszFolder);
    return true;
}

} // namespace

YString DiskPartition(unsigned uNumber)
{
    return YString::Formatted("/dev/%s%u", DISK_NAME, uNumber);
}

int MountPartition(unsigned uNumber, const char* pszFolder)
{
    return RunShellCommand("mount %s %s", {DiskPartition(uNumber), pszFolder});
}

int FormatPartition(unsigned uNumber)
{
    return RunShellCommand("mke2fs %s", {DiskPartition(uNumber)});
}

int UnmountFolder(const char* pszFolder)
{
    return RunShellCommand("umount %s", {pszFolder});
}

bool LeaveDisksClean()
{
    const bool bMarked = UnmountFolder(PROJECT_PARTITION_FOLDER) == 0 &&
                         RunShellCommand("touch %s", {CLEAN_SHUTDOWN_MARKER}) == 0;
    UnmountFolder(CONFIG_PARTITION_FOLDER);
    return bMarked;
}

TFileSystemGlobals::TFileSystemGlobals() : TModuleGlobals("FileSystem") {}

void TFileSystemGlobals::OnInitialize()
{
    CheckPartition(CONFIG_PARTITION);
    bool bForceCheck = MountOrFormat(CONFIG_PARTITION, CONFIG_PARTITION_FOLDER, false,
                                     STRING_CONFIG_DISK_ERASED,
                                     "Can not mount hda3. Partition will be erased.");
    if (!bForceCheck)
    {
        bForceCheck = !FileExists(CLEAN_SHUTDOWN_MARKER);
        RemoveFile(CLEAN_SHUTDOWN_MARKER, true);
        for (unsigned i = 0; i < MARKER_SYNCS; ++i)
            RunShellCommand("sync");
    }
    if (bForceCheck)
    {
        printf("Monitor was switched off abnormally. Data disk check is forced\n");
        ShowCallbackMessage(ResourceString(STRING_PLEASE_WAIT),
                            ResourceString(STRING_DISK_CHECK), nullptr,
                            StaticCheckProjectDataDiskCallback, this, nullptr);
    }
    MountOrFormat(PROJECT_PARTITION, PROJECT_PARTITION_FOLDER, true, STRING_PROJECT_DISK_ERASED,
                  "Error mounting disk hdc1 for data files. All data files will be erased");
}

void TFileSystemGlobals::OnUninitialize()
{
    LeaveDisksClean();
}

bool TFileSystemGlobals::CheckProjectDataDisk()
{
    CheckPartition(PROJECT_PARTITION);
    return true;
}

int TFileSystemGlobals::StaticCheckProjectDataDiskCallback(void* pParam)
{
    return static_cast<TFileSystemGlobals*>(pParam)->CheckProjectDataDisk() ? 1 : 0;
}
