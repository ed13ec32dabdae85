#ifndef YRB_APP_LINUX_FUNCTIONS_H
#define YRB_APP_LINUX_FUNCTIONS_H

// The unit's maintenance on its own disk and on a USB stick, through the
// shell tools of the unit: the predefined-configuration partition, the
// hardware clock, reboot, formatting the project partition and the system
// upgrade from a stick.

class T_SDL_Interface;
class TMessageSDL_Control;

// "mount /dev/hdc2 /mnt/hda2": true when it worked.
bool MountPreDefPartition();
// "umount /mnt/hda2": the command's status.
int UmountPreDefPartition();
// Copies the system time to the hardware clock: the command's status.
int WriteSystemTime();
// Leaves the disks clean (LeaveDisksClean) and reboots at once.
void zr_reboot();
// Formats and mounts the project partition anew; false, having formatted
// nothing, when the partition cannot be unmounted or mke2fs refuses it (it
// is mounted again then, its recordings as they were).
bool zr_linux_mkfs_project_partition();

// Results of zr_linux_upgrade.
enum : int
{
    UPGRADE_INSTALLED = 0,
    UPGRADE_NO_STICK = 1,
    UPGRADE_NOTHING_TO_DO_OR_UNPACK_FAILED = 2,
    UPGRADE_IMAGE_NOT_MOUNTED = 3,
    UPGRADE_NO_VERSION = 4,
    UPGRADE_DECLINED = 5,
    UPGRADE_STORE_NOT_MOUNTED = 6,
    UPGRADE_COPY_FAILED = 7,
    UPGRADE_REPLACE_FAILED = 8,
    UPGRADE_BOOT_LOADER_FAILED = 9,
    UPGRADE_CONFIG_ONLY = 10,
    // Partition 3 could not be unmounted, so the image was not unpacked over
    // it: nothing was changed.
    UPGRADE_CONFIG_NOT_UNMOUNTED = 11,
    // Kernel, boot configuration or image could not be put onto the boot
    // partition: the files installed before stay, and the unit must not
    // reboot.
    UPGRADE_INSTALL_FAILED = 12
};

// Whether after the result the unit runs on with partition 3 given up: the
// image was unpacked over it (a failed unpacking too, which
// UPGRADE_NOTHING_TO_DO_OR_UNPACK_FAILED does not tell from a stick without
// an image) and the user's configuration is no longer on the disk, only in
// memory. After UPGRADE_INSTALLED the unit restarts on the new system's
// files instead.
bool UpgradeGaveUpConfigPartition(int iResult);

// Upgrades the system from the stick: its configuration files go to the
// predefined copies, its system image "ram10img.gz" becomes the stored and
// booted image. The message control shows the progress over the screen; an
// image that is not newer than the running system is installed only when
// the operator agrees. Answers an UPGRADE_ result; after UPGRADE_INSTALLED
// the caller reboots.
int zr_linux_upgrade(TMessageSDL_Control* pMessage, T_SDL_Interface* pScreen);
// The upgrade the system menu runs: zr_linux_upgrade, unless a test stands
// in for it.
extern int (*g_pSystemUpgrade)(TMessageSDL_Control* pMessage, T_SDL_Interface* pScreen);

// Reads "MAJOR.MINOR..." from the text: out[0] the leading number, out[1]
// the number after the first point, 0 when there is none within the first
// iSize characters (or the point is one of the last two of them). Nothing
// beyond the text's end is read. Answers 0.
int ParseVersionString(const char* pszText, int iSize, int* pOut);

// Without callers in the system, kept for the maintenance scripts' sake:
// the stick's mount of the upgrade (true when no stick could be mounted),
// its unmount, and whether the stick holds a configuration file.
bool zr_mount_usb();
int zr_umount_usb();
bool zr_find_file_main_conf();
bool zr_find_file_setting_conf();

#endif
