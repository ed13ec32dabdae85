#include "app/linux_functions.h"

#include "YRB_YTL/file.h"
#include "YRB_YTL/process.h"
#include "app/custom_controls.h"
#include "app/filesystem_globals.h"
#include "app/message_screens.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

const unsigned PROJECT_PARTITION = 1;
const unsigned PREDEF_PARTITION = 2;
const unsigned CONFIG_PARTITION = 3;
const unsigned IMAGE_STORE_PARTITION = 4;

const char USB_FOLDER[] = "/mnt/usb";
const char* const USB_STICK_SLOTS[] = {"/dev/sda1", "/dev/sdb1", "/dev/sdc1",
                                       "/dev/sdd1", "/dev/sde1", "/dev/sdf1"};
const char USB_CD[] = "/dev/scd0";

const char STICK_MAIN_CONF[] = "/mnt/usb/main.conf";
const char STICK_SETTINGS_CONF[] = "/mnt/usb/settings.conf";
const char STICK_IMAGE[] = "/mnt/usb/ram10img.gz";
const char PREDEF_CONF_FOLDER[] = "/mnt/hda2/root";
const char PREDEF_MAIN_CONF[] = "/mnt/hda2/root/main.conf";
const char PREDEF_SETTINGS_CONF[] = "/mnt/hda2/root/settings.conf";

const char* const NEW_VERSION_MARKERS[] = {"/mnt/hda3/root/mon1/fZRVER_005",
                                           "/mnt/hda3/root/mon1/fZRVER_003"};
const char RUNNING_VERSION_MARKER[] = "/root/mon1/fZRVER_005";
// A version marker: "MAJOR.MINOR" and a few characters more.
const size_t VERSION_READ_SIZE = 16;
const size_t VERSION_TEXT_SIZE = 8;
const int NEW_VERSION_PARSE_SIZE = 20;
const int RUNNING_VERSION_PARSE_SIZE = 100;

const char STORED_IMAGE[] = "/mnt/hda4/ram10img.gz";
const char STORED_IMAGE_NEW[] = "/mnt/hda4/ram10img.gz.new";
const char STORED_IMAGE_OLD[] = "/mnt/hda4/ram10img.gz.old";

const char NEW_KERNEL[] = "/mnt/hda3/boot/vmlinuz";
const char BOOT_KERNEL[] = "/mnt/hda2/boot/vmlinuz";
const char NEW_BOOT_CONF[] = "/mnt/hda3/boot/grub/grub.conf";
const char BOOT_CONF[] = "/mnt/hda2/boot/grub/grub.conf";
const char BOOT_IMAGE[] = "/mnt/hda2/boot/ram10img.gz";

const char* ResourceString(unsigned uID)
{
    return g_ProjectDeviceGlobals.m_Resources.GetString(uID);
}

int Copy(const char* pszSource, const char* pszTarget)
{
    return RunShellCommand("cp %s %s", {pszSource, pszTarget});
}

int Move(const char* pszSource, const char* pszTarget)
{
    return RunShellCommand("mv %s %s", {pszSource, pszTarget});
}

int ForceRemove(const char* pszFile)
{
    return RunShellCommand("rm -f %s", {pszFile});
}

int CheckWithoutForce(unsigned uPartition)
{
    return RunShellCommand("e2fsck -p -y %s", {DiskPartition(uPartition)});
}

// Leaves an empty user-configuration partition mounted.
void RestoreConfigPartition()
{
    FormatPartition(CONFIG_PARTITION);
    MountPartition(CONFIG_PARTITION, CONFIG_PARTITION_FOLDER);
}

// The image's partition 3 given up: partition 3 empty again, the stick off.
int GiveUpImage(int iResult)
{
    UnmountFolder(CONFIG_PARTITION_FOLDER);
    RestoreConfigPartition();
    UnmountFolder(USB_FOLDER);
    return iResult;
}

// The stick's configuration files become the predefined ones; answers
// whether one was copied.
bool CopyStickConfigFiles()
{
    bool bCopied = false;
    for (const char* pszFile : {STICK_MAIN_CONF, STICK_SETTINGS_CONF})
        if (FileExists(pszFile))
            bCopied |= Copy(pszFile, PREDEF_CONF_FOLDER) == 0;
    return bCopied;
}

// The image is a program the unit will boot: a stick whose image is not a
// whole gzip stream must not wipe partition 3.
bool UnpackImage()
{
    return RunShellCommand("gzip -t %s", {STICK_IMAGE}) == 0 &&
           RunShellCommand("zcat %s >%s", {STICK_IMAGE, DiskPartition(CONFIG_PARTITION)}) == 0;
}

// At most VERSION_READ_SIZE bytes of the file, cut at VERSION_TEXT_SIZE
// characters; answers the count read, 0 when the file does not open.
size_t ReadVersionMarker(const char* pszFile, char (&Text)[VERSION_READ_SIZE + 1])
{
    memset(Text, 0, sizeof Text);
    FILE* pFile = fopen(pszFile, "rb");
    if (!pFile)
        return 0;
    const size_t szRead = fread(Text, 1, VERSION_READ_SIZE, pFile);
    fclose(pFile);
    Text[VERSION_TEXT_SIZE] = 0;
    return szRead;
}

bool ReadNewVersion(char (&Text)[VERSION_READ_SIZE + 1])
{
    for (const char* pszMarker : NEW_VERSION_MARKERS)
        if (FileExists(pszMarker))
        {
            const size_t szRead = ReadVersionMarker(pszMarker, Text);
            return szRead == VERSION_TEXT_SIZE - 1 || szRead == VERSION_TEXT_SIZE;
        }
    return false;
}

// Asks when the running system's version is known and the new one is not
// newer; false when the operator declined.
bool MayInstall(const char* pszNewVersion, T_SDL_Interface* pScreen)
{
    char Running[VERSION_READ_SIZE + 1];
    if (ReadVersionMarker(RUNNING_VERSION_MARKER, Running) < VERSION_TEXT_SIZE)
        return true;
    int New[2], Old[2];
    ParseVersionString(pszNewVersion, NEW_VERSION_PARSE_SIZE, New);
    ParseVersionString(Running, RUNNING_VERSION_PARSE_SIZE, Old);
    const bool bNewer = New[0] > Old[0] || (New[0] == Old[0] && New[1] > Old[1]);
    return bNewer || ShowYesNoMessage(ResourceString(STRING_QUESTION_CAPTION),
                                      ResourceString(STRING_OLDER_SYSTEM), pScreen, CONTROL_NO,
                                      nullptr, nullptr) != CONTROL_NO;
}

// Replaces the stored image by the stick's, keeping the previous one as
// ".old"; answers UPGRADE_INSTALLED or the failure's result.
int StoreImage()
{
    if (CheckWithoutForce(IMAGE_STORE_PARTITION) != 0)
        FormatPartition(IMAGE_STORE_PARTITION);
    if (MountPartition(IMAGE_STORE_PARTITION, IMAGE_STORE_FOLDER) != 0)
        return GiveUpImage(UPGRADE_STORE_NOT_MOUNTED);

    RemoveFile(STORED_IMAGE_NEW, true);
    if (Copy(STICK_IMAGE, STORED_IMAGE_NEW) != 0)
    {
        UnmountFolder(CONFIG_PARTITION_FOLDER);
        RestoreConfigPartition();
        UnmountFolder(IMAGE_STORE_FOLDER);
        FormatPartition(IMAGE_STORE_PARTITION);
        UnmountFolder(USB_FOLDER);
        return UPGRADE_COPY_FAILED;
    }

    RemoveFile(STORED_IMAGE_OLD, true);
    Move(STORED_IMAGE, STORED_IMAGE_OLD);
    if (Move(STORED_IMAGE_NEW, STORED_IMAGE) != 0)
    {
        Move(STORED_IMAGE_OLD, STORED_IMAGE);
        UnmountFolder(CONFIG_PARTITION_FOLDER);
        RestoreConfigPartition();
        UnmountFolder(IMAGE_STORE_FOLDER);
        return UPGRADE_REPLACE_FAILED;
    }
    return UPGRADE_INSTALLED;
}

// A file of the new system and where the boot partition keeps it; the
// kernel and the boot configuration come only when the new system has them.
struct TBootFile
{
    const char* pszNew;
    const char* pszInstalled;
    bool bAlways;
};

const TBootFile BOOT_FILES[] = {{NEW_KERNEL, BOOT_KERNEL, false},
                                {NEW_BOOT_CONF, BOOT_CONF, false},
                                {STORED_IMAGE, BOOT_IMAGE, true}};
const size_t BOOT_FILE_COUNT = sizeof BOOT_FILES / sizeof BOOT_FILES[0];
// A copy beside the installed file, on the same partition, so that putting
// it in place is a rename.
const char BOOT_COPY_SUFFIX[] = ".new";
// The installed file while its copy takes its place.
const char BOOT_OLD_SUFFIX[] = ".old";

bool IsInNewSystem(const TBootFile& File)
{
    return File.bAlways || FileExists(File.pszNew);
}

YString BootFileName(const TBootFile& File, const char* pszSuffix)
{
    return YString(File.pszInstalled) + pszSuffix;
}

// The copies of the files before szEnd taken back, a partial one too.
void RemoveBootCopies(size_t szEnd)
{
    for (size_t i = 0; i < szEnd; ++i)
        if (IsInNewSystem(BOOT_FILES[i]))
            ForceRemove(BootFileName(BOOT_FILES[i], BOOT_COPY_SUFFIX));
}

// Every file of the new system copied beside the one it replaces; false,
// the copies taken back, when one fails (a full boot partition, say).
bool CopyBootFiles()
{
    for (size_t i = 0; i < BOOT_FILE_COUNT; ++i)
        if (IsInNewSystem(BOOT_FILES[i]) &&
            Copy(BOOT_FILES[i].pszNew, BootFileName(BOOT_FILES[i], BOOT_COPY_SUFFIX)) != 0)
        {
            RemoveBootCopies(i + 1);
            return false;
        }
    return true;
}

// The files [0, szEnd) as they were before the renames: each ".old" back in
// its place, a file that had none removed; then every copy removed.
void PutBackBootFiles(const bool (&OldKept)[BOOT_FILE_COUNT], size_t szEnd)
{
    for (size_t i = 0; i < szEnd; ++i)
        if (OldKept[i])
            Move(BootFileName(BOOT_FILES[i], BOOT_OLD_SUFFIX), BOOT_FILES[i].pszInstalled);
        else if (IsInNewSystem(BOOT_FILES[i]))
            ForceRemove(BOOT_FILES[i].pszInstalled);
    RemoveBootCopies(BOOT_FILE_COUNT);
}

// The copies renamed over the installed files, each installed file kept as
// ".old" until every copy is in place: a failed rename puts every installed
// file back, so that the boot partition never holds a kernel of one system
// beside the image of another.
bool RenameBootCopies()
{
    bool OldKept[BOOT_FILE_COUNT] = {};
    for (size_t i = 0; i < BOOT_FILE_COUNT; ++i)
    {
        const TBootFile& File = BOOT_FILES[i];
        if (!IsInNewSystem(File))
            continue;
        if (FileExists(File.pszInstalled))
        {
            if (Move(File.pszInstalled, BootFileName(File, BOOT_OLD_SUFFIX)) != 0)
            {
                PutBackBootFiles(OldKept, i);
                return false;
            }
            OldKept[i] = true;
        }
        if (Move(BootFileName(File, BOOT_COPY_SUFFIX), File.pszInstalled) != 0)
        {
            PutBackBootFiles(OldKept, i + 1);
            return false;
        }
    }
    for (size_t i = 0; i < BOOT_FILE_COUNT; ++i)
        if (OldKept[i])
            ForceRemove(BootFileName(BOOT_FILES[i], BOOT_OLD_SUFFIX));
    return true;
}

// Kernel, boot configuration and image onto the boot partition. The unit
// reboots into what is there after a success, so nothing installed is
// removed before every new file has arrived beside it: a failure leaves
// the installed system, and its predefined configuration, as they were.
int InstallBootFiles()
{
    UnmountFolder(IMAGE_STORE_FOLDER);
    CheckWithoutForce(PREDEF_PARTITION);
    if (MountPartition(PREDEF_PARTITION, PREDEF_PARTITION_FOLDER) != 0 ||
        RunShellCommand("mount %s %s -r",
                        {DiskPartition(IMAGE_STORE_PARTITION), IMAGE_STORE_FOLDER}) != 0 ||
        !CopyBootFiles() || !RenameBootCopies())
        return UPGRADE_INSTALL_FAILED;
    ForceRemove(PREDEF_MAIN_CONF);
    ForceRemove(PREDEF_SETTINGS_CONF);
    return RunShellCommand("my-grub-install") != 0 ? UPGRADE_BOOT_LOADER_FAILED
                                                   : UPGRADE_INSTALLED;
}

} // namespace

bool MountPreDefPartition()
{
    return MountPartition(PREDEF_PARTITION, PREDEF_PARTITION_FOLDER) == 0;
}

int UmountPreDefPartition()
{
    return UnmountFolder(PREDEF_PARTITION_FOLDER);
}

int WriteSystemTime()
{
    return RunShellCommand("hwclock --systohc");
}

void zr_reboot()
{
    LeaveDisksClean();
    RunShellCommand("reboot -f");
}

bool zr_linux_mkfs_project_partition()
{
    if (UnmountFolder(PROJECT_PARTITION_FOLDER) != 0)
        return false;
    const bool bFormatted = FormatPartition(PROJECT_PARTITION) == 0;
    MountPartition(PROJECT_PARTITION, PROJECT_PARTITION_FOLDER);
    return bFormatted;
}

// The image is unpacked over partition 3, which must not be in use then.
int zr_linux_upgrade(TMessageSDL_Control* pMessage, T_SDL_Interface* pScreen)
{
    if (UnmountFolder(CONFIG_PARTITION_FOLDER) != 0)
        return UPGRADE_CONFIG_NOT_UNMOUNTED;
    UnmountFolder(USB_FOLDER);
    if (zr_mount_usb())
    {
        MountPartition(CONFIG_PARTITION, CONFIG_PARTITION_FOLDER);
        return UPGRADE_NO_STICK;
    }

    MountPreDefPartition();
    pMessage->SetText(ResourceString(STRING_UPGRADE_COPYING));
    pMessage->ShowOverlaid(false);
    const bool bConfigCopied = CopyStickConfigFiles();
    UmountPreDefPartition();

    if (!FileExists(STICK_IMAGE))
    {
        MountPartition(CONFIG_PARTITION, CONFIG_PARTITION_FOLDER);
        UnmountFolder(USB_FOLDER);
        return bConfigCopied ? UPGRADE_CONFIG_ONLY : UPGRADE_NOTHING_TO_DO_OR_UNPACK_FAILED;
    }
    if (!UnpackImage())
    {
        if (MountPartition(CONFIG_PARTITION, CONFIG_PARTITION_FOLDER) != 0)
            RestoreConfigPartition();
        UnmountFolder(USB_FOLDER);
        return UPGRADE_NOTHING_TO_DO_OR_UNPACK_FAILED;
    }
    if (MountPartition(CONFIG_PARTITION, CONFIG_PARTITION_FOLDER) != 0)
    {
        RestoreConfigPartition();
        UnmountFolder(USB_FOLDER);
        return UPGRADE_IMAGE_NOT_MOUNTED;
    }

    char NewVersion[VERSION_READ_SIZE + 1];
    if (!ReadNewVersion(NewVersion))
        return GiveUpImage(UPGRADE_NO_VERSION);
    if (!MayInstall(NewVersion, pScreen))
        return GiveUpImage(UPGRADE_DECLINED);

    pMessage->SetText(ResourceString(STRING_UPGRADE_INSTALLING));
    const int iStored = StoreImage();
    if (iStored != UPGRADE_INSTALLED)
        return iStored;

    const int iInstalled = InstallBootFiles();
    UnmountFolder(PREDEF_PARTITION_FOLDER);
    UnmountFolder(CONFIG_PARTITION_FOLDER);
    UnmountFolder(IMAGE_STORE_FOLDER);
    RestoreConfigPartition();
    return iInstalled;
}

int (*g_pSystemUpgrade)(TMessageSDL_Control* pMessage, T_SDL_Interface* pScreen) = zr_linux_upgrade;

bool UpgradeGaveUpConfigPartition(int iResult)
{
    switch (iResult)
    {
    case UPGRADE_INSTALLED:
    case UPGRADE_NO_STICK:
    case UPGRADE_CONFIG_ONLY:
    case UPGRADE_CONFIG_NOT_UNMOUNTED:
        return false;
    default:
        return true;
    }
}

int ParseVersionString(const char* pszText, int iSize, int* pOut)
{
    pOut[0] = atoi(pszText);
    const size_t szSearched = strnlen(pszText, static_cast<size_t>(iSize > 0 ? iSize : 0));
    const char* pPoint = static_cast<const char*>(memchr(pszText, '.', szSearched));
    pOut[1] = pPoint && pPoint - pszText <= iSize - 2 ? atoi(pPoint + 1) : 0;
    return 0;
}

bool zr_mount_usb()
{
    for (const char* pszSlot : USB_STICK_SLOTS)
        if (RunShellCommand("mount -t vfat %s %s", {pszSlot, USB_FOLDER}) == 0)
            return false;
    return RunShellCommand("mount -t iso9660 %s %s", {USB_CD, USB_FOLDER}) != 0;
}

int zr_umount_usb()
{
    return UnmountFolder(USB_FOLDER);
}

bool zr_find_file_main_conf()
{
    return FileExists(STICK_MAIN_CONF);
}

bool zr_find_file_setting_conf()
{
    return FileExists(STICK_SETTINGS_CONF);
}
