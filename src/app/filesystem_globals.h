#ifndef YRB_APP_FILESYSTEM_GLOBALS_H
#define YRB_APP_FILESYSTEM_GLOBALS_H

// The unit's disk "hdc": partition 1 holds the projects, 2 the boot files and
// the predefined configuration, 3 the user configuration, 4 the system image
// store. This module makes partitions 3 and 1 usable at start-up, formatting
// one that cannot be mounted, and leaves them clean at exit. A marker file on
// partition 3 tells the next start that the unit was shut down properly;
// without it the project partition is checked before it is mounted.

#include "YRB_YTL/globals.h"
#include "YRB_YTL/ystring.h"

// The disk's name as the device files carry it.
const char DISK_NAME[] = "hdc";

const char PROJECT_PARTITION_FOLDER[] = "/mnt/hda1";
const char PREDEF_PARTITION_FOLDER[] = "/mnt/hda2";
const char CONFIG_PARTITION_FOLDER[] = "/mnt/hda3";
const char IMAGE_STORE_FOLDER[] = "/mnt/hda4";

// Exists only from a proper shut-down to the next start.
const char CLEAN_SHUTDOWN_MARKER[] = "/mnt/hda3/hda1_ok";

// The device file of partition 1 to 4 of the disk: "/dev/hdc3".
YString DiskPartition(unsigned uNumber);

// The device whose files show in the folder (the source of the topmost
// mount on it, as the kernel lists it), empty when nothing is mounted there.
YString MountedDevice(const char* pszFolder);

// "mount /dev/hdcN FOLDER" and "mke2fs /dev/hdcN": the commands' statuses.
int MountPartition(unsigned uNumber, const char* pszFolder);
int FormatPartition(unsigned uNumber);
int UnmountFolder(const char* pszFolder);

// Unmounts the project partition, leaves the clean-shutdown marker, and
// unmounts partition 3: the orderly end of every run (exit, reboot, the
// switch-off on an empty battery). The marker is left only when the project
// partition did unmount, so that a partition left mounted at power-off is
// checked at the next start. Answers whether the marker was left.
bool LeaveDisksClean();

class TFileSystemGlobals : public TModuleGlobals
{
public:
    TFileSystemGlobals();

    // Checks and mounts partition 3, then the project partition, checking it
    // first when the last run did not end properly, and before it is given
    // up when it does not mount. A partition already mounted in its place
    // is left as it is. Message boxes from the interface resources loaded
    // at that point ("pre_interface.conf") tell the operator of a check, of
    // a format, or of a partition that mke2fs refused.
    void OnInitialize() override;
    // LeaveDisksClean.
    void OnUninitialize() override;

    // CheckProjectDataDisk under the disk check's notice, so that a long
    // check does not look like a hung unit.
    void ShowProjectDataDiskCheck();
    // Checks the project partition; always true.
    bool CheckProjectDataDisk();
    // CheckProjectDataDisk of the module pParam points to, for a message box
    // that shows while it runs: 1.
    static int StaticCheckProjectDataDiskCallback(void* pParam);
};

extern TFileSystemGlobals g_FSGlobals;

#endif
