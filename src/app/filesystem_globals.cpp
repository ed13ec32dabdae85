#include "app/filesystem_globals.h"

#include "YRB_YTL/file.h"
#include "YRB_YTL/process.h"
#include "app/message_screens.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

TFileSystemGlobals g_FSGlobals;

namespace
{

const unsigned PROJECT_PARTITION = 1;
const unsigned CONFIG_PARTITION = 3;

// The kernel's table of what is mounted where.
const char MOUNTS_TABLE[] = "/proc/mounts";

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

// Whether the partition is mounted on the folder already, as a run of the
// program that did not end (a crash, a start again without a power cycle)
// leaves it: neither checked nor formatted then.
bool IsMountedAt(unsigned uNumber, const char* pszFolder)
{
    return MountedDevice(pszFolder) == DiskPartition(uNumber);
}

// What the operator is told of a partition that did not mount.
struct TFormatReport
{
    const char* pszWillErase;
    unsigned uErasedTextID;
    // mke2fs refused it: nothing is lost.
    const char* pszNotFormatted;
    unsigned uNotFormattedTextID;
};

const TFormatReport CONFIG_FORMAT = {
    "Can not mount hda3. Partition will be erased.", STRING_CONFIG_DISK_ERASED,
    "Can not format hda3: nothing was erased.", STRING_CONFIG_DISK_NOT_FORMATTED};
const TFormatReport PROJECT_FORMAT = {
    "Error mounting disk hdc1 for data files. All data files will be erased",
    STRING_PROJECT_DISK_ERASED, "Can not format hdc1: no data file was erased.",
    STRING_PROJECT_DISK_NOT_FORMATTED};

// A partition that does not mount is formatted and mounted anew; what the
// mount gives is not looked at. The erasure is told only once mke2fs has
// done it.
void FormatAndMount(unsigned uNumber, const char* pszFolder, const TFormatReport& Report)
{
    printf("%s\n", Report.pszWillErase);
    const bool bFormatted = FormatPartition(uNumber) == 0;
    MountPartition(uNumber, pszFolder);
    if (!bFormatted)
        printf("%s\n", Report.pszNotFormatted);
    ShowError(bFormatted ? Report.uErasedTextID : Report.uNotFormattedTextID);
}

// Answers whether the project partition's check is forced: after a run that
// did not end properly, or when partition 3 did not mount, so that its
// marker tells nothing.
bool MountConfigPartition()
{
    if (!IsMountedAt(CONFIG_PARTITION, CONFIG_PARTITION_FOLDER))
    {
        CheckPartition(CONFIG_PARTITION);
        if (MountPartition(CONFIG_PARTITION, CONFIG_PARTITION_FOLDER) != 0)
        {
            FormatAndMount(CONFIG_PARTITION, CONFIG_PARTITION_FOLDER, CONFIG_FORMAT);
            // A partition 3 that mke2fs refused still holds its marker.
            RemoveFile(CLEAN_SHUTDOWN_MARKER, true);
            return true;
        }
    }
    const bool bForceCheck = !FileExists(CLEAN_SHUTDOWN_MARKER);
    RemoveFile(CLEAN_SHUTDOWN_MARKER, true);
    for (unsigned i = 0; i < MARKER_SYNCS; ++i)
        RunShellCommand("sync");
    return bForceCheck;
}

} // namespace

YString DiskPartition(unsigned uNumber)
{
    return YString::Formatted("/dev/%s%u", DISK_NAME, uNumber);
}

// The kernel's table has a line "DEVICE FOLDER TYPE OPTIONS ..." per mount,
// the later ones on top of the earlier.
YString MountedDevice(const char* pszFolder)
{
    std::ifstream Table(MOUNTS_TABLE);
    std::string Device;
    for (std::string Line; std::getline(Table, Line);)
    {
        std::istringstream Fields(Line);
        std::string Source, Target;
        if (Fields >> Source >> Target && Target == pszFolder)
            Device = Source;
    }
    return Device.c_str();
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
    const bool bForceCheck = MountConfigPartition();
    if (IsMountedAt(PROJECT_PARTITION, PROJECT_PARTITION_FOLDER))
        return;
    if (bForceCheck)
    {
        printf("Monitor was switched off abnormally. Data disk check is forced\n");
        ShowProjectDataDiskCheck();
    }
    if (MountPartition(PROJECT_PARTITION, PROJECT_PARTITION_FOLDER) == 0)
        return;
    // One failed mount does not erase the recordings: a check may mend the
    // file system.
    ShowProjectDataDiskCheck();
    if (MountPartition(PROJECT_PARTITION, PROJECT_PARTITION_FOLDER) == 0)
        return;
    FormatAndMount(PROJECT_PARTITION, PROJECT_PARTITION_FOLDER, PROJECT_FORMAT);
}

void TFileSystemGlobals::OnUninitialize()
{
    LeaveDisksClean();
}

void TFileSystemGlobals::ShowProjectDataDiskCheck()
{
    ShowCallbackMessage(ResourceString(STRING_PLEASE_WAIT), ResourceString(STRING_DISK_CHECK),
                        nullptr, StaticCheckProjectDataDiskCallback, this, nullptr);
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
