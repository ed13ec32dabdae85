// The shell procedures on the bench: the predefined partition, the clock,
// reboot, formatting the project partition and the system upgrade from a
// stick, each checked against the commands it ran, the stand-in tools'
// journal and the files it left.

#include "app/linux_functions.h"

#include "YRB_YTL/file.h"
#include "app/custom_controls.h"
#include "app/filesystem_globals.h"
#include "app/resource_uses.h"

#include "support/app_screen_fixture.h"
#include "support/command_recorder.h"

#include <string>
#include <vector>

namespace
{

using TLines = std::vector<std::string>;

// Glues command lists together in the order given and keeps repeats, because the tests compare the
// whole recorded sequence, where both order and number matter.
TLines Join(std::initializer_list<TLines> Parts)
{
    TLines All;
    for (const TLines& Part : Parts)
        All.insert(All.end(), Part.begin(), Part.end());
    return All;
}

// ---------------------------------------------------------------------------
// The small procedures

class ShellProcedures : public TOnBenchTest
{
};

// The rows run in one test and build on each other, so their order matters. The first mounts the
// partition and expects true, the second finds it mounted and expects false for the same command.
// The third then unmounts it with 0, and the fourth gets umount's own status 32 because nothing is
// mounted any more.
TEST_F(ShellProcedures, RunTheirCommandsAndAnswerTheirStatus)
{
    const struct
    {
        const char* pszWhat;
        std::function<int()> Call;
        const char* pszFailing;
        TLines Commands;
        // For the mount rows this is the bool turned into 1 or 0, for the others the status the
        // procedure returned.
        int iResult;
    } Cases[] = {
        {"predefined partition mounted", [] { return MountPreDefPartition() ? 1 : 0; }, nullptr,
         {"mount /dev/hdc2 /mnt/hda2"}, 1},
        {"predefined partition already mounted", [] { return MountPreDefPartition() ? 1 : 0; },
         nullptr, {"mount /dev/hdc2 /mnt/hda2"}, 0},
        {"predefined partition unmounted", UmountPreDefPartition, nullptr,
         {"umount /mnt/hda2"}, 0},
        {"predefined partition not mounted", UmountPreDefPartition, nullptr,
         {"umount /mnt/hda2"}, 32},
        {"hardware clock set", WriteSystemTime, nullptr, {"hwclock --systohc"}, 0},
        {"hardware clock refused", WriteSystemTime, "hwclock", {"hwclock --systohc"}, 3},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszWhat);
        TCommandRecorder Recorder;
        // Status 3 rather than 1 shows that the procedure hands on the exact status of the command
        // and not just some failure.
        if (Case.pszFailing)
            Recorder.Script(Case.pszFailing, 3);
        EXPECT_EQ(Case.Call(), Case.iResult);
        EXPECT_EQ(Recorder.PlainCommands(), Case.Commands);
        Recorder.ExpectJournalShowsTheStandIns();
    }
}

// The marker has to be written while partition 3 is still mounted, and both partitions have to be
// unmounted before "reboot -f", which does not go through the normal shutdown. The exact command
// list pins that order.
TEST_F(ShellProcedures, RebootLeavesTheDisksCleanFirst)
{
    TMountedDisk Projects("/dev/hdc1", "/mnt/hda1");
    ASSERT_EQ(0, Run("mount /dev/hdc3 /mnt/hda3"));
    TCommandRecorder Recorder;
    // The stand-in would end the bench.
    Recorder.Script("reboot", 0);
    zr_reboot();
    EXPECT_EQ(Recorder.PlainCommands(),
              (TLines{"umount /mnt/hda1", "touch /mnt/hda3/hda1_ok", "umount /mnt/hda3",
                      "reboot -f"}));
    // zr_reboot has unmounted partition 3, so it is mounted again here. The marker is then read
    // from the disk itself and not from the bare mount point.
    TMountedDisk Config("/dev/hdc3", "/mnt/hda3");
    EXPECT_TRUE(FileExists(CLEAN_SHUTDOWN_MARKER));
}

// A format that could not run, on a busy partition or refused by mke2fs,
// says so and leaves the recordings mounted where they were.
TEST_F(ShellProcedures, ProjectPartitionFormatAnswersWhetherItFormatted)
{
    const struct
    {
        const char* pszWhat;
        bool bBusy;
        bool bFormatFails;
        // The list shows how far the format got. A failed umount ends it at once, so mke2fs never
        // runs on a mounted partition, while a failed mke2fs is still followed by the mount that
        // brings the recordings back.
        TLines Commands;
        bool bFormatted;
    } Cases[] = {
        {"busy", true, false, {"umount /mnt/hda1"}, false},
        {"refused by mke2fs", false, true,
         {"umount /mnt/hda1", "mke2fs /dev/hdc1", "mount /dev/hdc1 /mnt/hda1"}, false},
        {"idle", false, false,
         {"umount /mnt/hda1", "mke2fs /dev/hdc1", "mount /dev/hdc1 /mnt/hda1"}, true},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszWhat);
        ASSERT_EQ(0, Run("mount /dev/hdc1 /mnt/hda1"));
        ASSERT_EQ(0, CreateError("/mnt/hda1/line1.qv3"));
        // An open descriptor on a file of the partition makes umount fail as busy. The other rows
        // keep -1, which the close further down skips.
        const int iFd = Case.bBusy ? open("/mnt/hda1/line1.qv3", O_RDONLY) : -1;
        if (Case.bFormatFails)
            ScriptToolStatus("mke2fs", 1, 1);
        TCommandRecorder Recorder;
        EXPECT_EQ(zr_linux_mkfs_project_partition(), Case.bFormatted);
        ClearToolScript();
        EXPECT_EQ(Recorder.PlainCommands(), Case.Commands);
        Recorder.ExpectJournalShowsTheStandIns();
        // The recording has to be there exactly when no format took place. For a refused format
        // this also proves the remount, since the file is visible only through the mounted
        // partition.
        EXPECT_EQ(FileExists("/mnt/hda1/line1.qv3"), !Case.bFormatted)
            << "the project partition is not mounted with its recordings";
        // The descriptor has to go before the umount below, which would otherwise fail as busy
        // just as the procedure's own did.
        if (iFd >= 0)
            close(iFd);
        // This has to succeed, so it also shows that the partition is mounted after a successful
        // format, where the missing file alone would not tell.
        ASSERT_EQ(0, Run("umount /mnt/hda1"));
    }
}

// The size limits where the minor number may begin, not how many of its digits are read. For
// "2.10" a size of 2 ends right after the dot and gives 2 and 0, while a size of 3 reaches the
// first minor digit and gives 2 and 10. Digits are read as decimal up to the first other
// character, so "1.07abcd" gives 1 and 7. Missing numbers become 0, and the return value is 0 even
// for "" and "abc".
TEST(ParseVersionString, ReadsMajorAndMinorWithinTheText)
{
    const struct
    {
        const char* pszText;
        int iSize;
        int iMajor, iMinor;
    } Cases[] = {
        {"12.3", 20, 12, 3},     {"12", 20, 12, 0},      {"1.07abcd", 100, 1, 7},
        {"2.10", 2, 2, 0},       {"2.10", 3, 2, 10},     {"", 100, 0, 0},
        {"1.", 100, 1, 0},       {"abc", 20, 0, 0},
    };
    for (const auto& Case : Cases)
    {
        // Preset to -1, which no row expects, so a number the parser leaves unwritten fails the
        // check instead of passing as 0.
        int Out[2] = {-1, -1};
        EXPECT_EQ(ParseVersionString(Case.pszText, Case.iSize, Out), 0);
        EXPECT_EQ(Out[0], Case.iMajor) << Case.pszText;
        EXPECT_EQ(Out[1], Case.iMinor) << Case.pszText;
    }
}

// ---------------------------------------------------------------------------
// The upgrade

const char USER_SETTINGS[] = "/mnt/hda3/settings.conf";
const char OLD_STORED_IMAGE[] = "old image";
const char NEW_KERNEL[] = "new kernel";
const char NEW_BOOT_CONF[] = "new boot configuration";
// The apostrophe and the space survive the trip through the shell in WriteText only if the
// arguments are quoted there.
const char STICK_MAIN_CONF[] = "stick's main.conf";

// What ram10img.gz on the stick holds; each value lets the upgrade get one step further. Without
// an image nothing is tested, a corrupt one stops at "gzip -t", one without a file system is
// unpacked but does not mount, and a system image mounts and is searched for its version marker.
enum TStickImage
{
    NO_IMAGE,
    // Bytes that are no gzip stream.
    CORRUPT_IMAGE,
    // A whole gzip stream, but of no file system.
    NOT_A_FILE_SYSTEM,
    // A packed system image with the version marker's file and text.
    SYSTEM_IMAGE
};

// Decides which keys are queued before the upgrade starts. NO_QUESTION queues none, so such a case
// relies on the upgrade never asking.
enum TAnswer
{
    NO_QUESTION,
    ANSWER_NO,
    ANSWER_YES
};

// One upgrade run: the state of the unit and the stick, the failures to provoke, and what has to
// be true afterwards. The table fills it by position, so a field added or moved here shifts the
// values of each row.
struct TUpgradeCase
{
    // Also used as the parameter's name in googletest, so it has to be unique and made of letters,
    // digits or underscores.
    const char* pszName;
    bool bStick;
    bool bMainConf;
    TStickImage Image;
    // With nullptr the image carries no marker, and pszNewVersion is then not read.
    const char* pszMarkerFile;
    const char* pszNewVersion;
    // With nullptr the unit has no marker of its own, and the image is installed without a
    // question.
    const char* pszRunningVersion;
    // Noise on the image store instead of a file system.
    bool bStoreBroken;
    // Commands that fail without running (their beginnings), and the tool
    // the bench's stand-ins let fail at its next call.
    TLines FailingCommands;
    const char* pszFailingTool;
    TAnswer Answer;
    int iResult;
    TLines Commands;
    // After it: the user's configuration (partition 3 given up is left
    // empty, and the system menu writes the live one back), the stored image
    // ("": none, "new": the stick's), the boot files installed, the stick
    // still mounted.
    bool bConfigKept;
    const char* pszStoredImage;
    bool bInstalled;
    bool bStickMounted;
    // Which call of pszFailingTool fails.
    unsigned uFailingCall = 1;
};

// Names the case in the test's listing instead of its bytes.
void PrintTo(const TUpgradeCase& Case, std::ostream* pStream)
{
    *pStream << Case.pszName;
}

// Partition 3 is released first, because the image will be unpacked onto it. The stick is then
// looked for slot by slot; the first two mounts fail but are recorded all the same, and the third
// finds the stick that PlugInTheStick wrote to /dev/sdc1.
const TLines START = {"umount /mnt/hda3", "umount /mnt/usb", "mount -t vfat /dev/sda1 /mnt/usb",
                      "mount -t vfat /dev/sdb1 /mnt/usb", "mount -t vfat /dev/sdc1 /mnt/usb"};
// With no stick the search goes through six disk slots and then the CD drive. The closing mount
// gives the user's configuration back untouched.
const TLines NO_STICK = {"umount /mnt/hda3",
                         "umount /mnt/usb",
                         "mount -t vfat /dev/sda1 /mnt/usb",
                         "mount -t vfat /dev/sdb1 /mnt/usb",
                         "mount -t vfat /dev/sdc1 /mnt/usb",
                         "mount -t vfat /dev/sdd1 /mnt/usb",
                         "mount -t vfat /dev/sde1 /mnt/usb",
                         "mount -t vfat /dev/sdf1 /mnt/usb",
                         "mount -t iso9660 /dev/scd0 /mnt/usb",
                         "mount /dev/hdc3 /mnt/hda3"};
const TLines CONFIG = {"mount /dev/hdc2 /mnt/hda2", "umount /mnt/hda2"};
// The stick's main.conf is copied before the image is looked at, so it stays on the predefined
// partition even if the upgrade is later declined or fails before installing.
const TLines CONFIG_COPIED = {"mount /dev/hdc2 /mnt/hda2", "cp /mnt/usb/main.conf /mnt/hda2/root",
                              "umount /mnt/hda2"};
// Used while partition 3 has not been written to: it is just mounted again, without mke2fs, and
// the user's settings survive.
const TLines NO_IMAGE_END = {"mount /dev/hdc3 /mnt/hda3", "umount /mnt/usb"};
// The whole stream is tested before a byte goes to partition 3, so a corrupt image costs the user
// nothing.
const TLines TEST = {"gzip -t /mnt/usb/ram10img.gz"};
// The zcat overwrites partition 3 and with it the user's settings. Cases that get this far
// therefore expect bConfigKept to be false.
const TLines UNPACK = {"gzip -t /mnt/usb/ram10img.gz", "zcat /mnt/usb/ram10img.gz >/dev/hdc3",
                       "mount /dev/hdc3 /mnt/hda3"};
// For an image that did not mount: there is nothing to unmount, and partition 3 gets a new, empty
// file system at once.
const TLines RESTORE = {"mke2fs /dev/hdc3", "mount /dev/hdc3 /mnt/hda3"};
// For an image that did mount but is not going to be installed. It has to be unmounted before
// mke2fs can replace it.
const TLines GIVE_UP = {"umount /mnt/hda3", "mke2fs /dev/hdc3", "mount /dev/hdc3 /mnt/hda3",
                        "umount /mnt/usb"};
const TLines MOUNT_STORE = {"e2fsck -p -y /dev/hdc4", "mount /dev/hdc4 /mnt/hda4"};
// The copy gets a ".new" name, so the stored image keeps its own name until the copy is complete.
// If the copy fails, the store is formatted, and that case expects no stored image.
const TLines COPY = {"cp /mnt/usb/ram10img.gz /mnt/hda4/ram10img.gz.new"};
// The old image is set aside before the new one takes its name, so a failing second mv can be
// answered by moving ".old" back, as ReplacingTheStoredImageFails expects.
const TLines STORE = {"cp /mnt/usb/ram10img.gz /mnt/hda4/ram10img.gz.new",
                      "mv /mnt/hda4/ram10img.gz /mnt/hda4/ram10img.gz.old",
                      "mv /mnt/hda4/ram10img.gz.new /mnt/hda4/ram10img.gz"};
const TLines MOUNT_BOOT_PARTITION = {"umount /mnt/hda4", "e2fsck -p -y /dev/hdc2",
                                     "mount /dev/hdc2 /mnt/hda2"};
// The store was unmounted after being written and comes back read-only, since from here on it is
// only a source. Constants of one source file are initialized from top to bottom, so a list has to
// stand below the lists it joins.
const TLines MOUNT_BOOT = Join({MOUNT_BOOT_PARTITION, {"mount /dev/hdc4 /mnt/hda4 -r"}});
// Kernel and boot configuration come from the unpacked system on partition 3, the packed image
// from the store. Nothing replaces an installed file yet.
const TLines COPY_BOOT = {"cp /mnt/hda3/boot/vmlinuz /mnt/hda2/boot/vmlinuz.new",
                          "cp /mnt/hda3/boot/grub/grub.conf /mnt/hda2/boot/grub/grub.conf.new",
                          "cp /mnt/hda4/ram10img.gz /mnt/hda2/boot/ram10img.gz.new"};
// The order is the order of copying and renaming. RenameBootFiles and PutBackBootFiles take a
// count from the front of this list.
const char* const BOOT_FILES[] = {"/mnt/hda2/boot/vmlinuz", "/mnt/hda2/boot/grub/grub.conf",
                                  "/mnt/hda2/boot/ram10img.gz"};
// Has to match the length of BOOT_FILES; with a larger value RenameBootFiles would read past its
// end.
const size_t BOOT_FILE_COUNT = 3;
// Kept apart from the other two removals because a failed copy is followed by removing just the
// copies begun so far, the failed one included. If the second cp fails, the kernel's and the
// configuration's copies go and the image's is not mentioned.
const TLines REMOVE_KERNEL_COPY = {"rm -f /mnt/hda2/boot/vmlinuz.new"};
const TLines REMOVE_CONF_COPY = {"rm -f /mnt/hda2/boot/grub/grub.conf.new"};
const TLines REMOVE_IMAGE_COPY = {"rm -f /mnt/hda2/boot/ram10img.gz.new"};
// After a failed rename the three copies are removed whether or not they still exist; "rm -f" does
// not mind a file that was already renamed.
const TLines REMOVE_COPIES = Join({REMOVE_KERNEL_COPY, REMOVE_CONF_COPY, REMOVE_IMAGE_COPY});

// Installed file by installed file: kept as ".old", the copy into its place.
TLines RenameBootFiles(size_t nFiles)
{
    // With nFiles = 1 this gives two lines: vmlinuz to vmlinuz.old, then vmlinuz.new to vmlinuz.
    // In a failure case the last of the lines is the one that failed.
    TLines Lines;
    for (size_t i = 0; i < nFiles; ++i)
    {
        const std::string File = BOOT_FILES[i];
        Lines.push_back("mv " + File + " " + File + ".old");
        Lines.push_back("mv " + File + ".new " + File);
    }
    return Lines;
}

// After a failed rename of the file nFiles - 1: the ".old" files back in
// their places, the copies gone.
TLines PutBackBootFiles(size_t nFiles)
{
    // The file whose rename failed counts too, because its first mv had already set the installed
    // one aside. With nFiles = 2, vmlinuz.old goes back over the new kernel and grub.conf.old into
    // the empty place, followed by the three removals.
    TLines Lines;
    for (size_t i = 0; i < nFiles; ++i)
        Lines.push_back("mv " + std::string(BOOT_FILES[i]) + ".old " + BOOT_FILES[i]);
    return Join({Lines, REMOVE_COPIES});
}

// These files are the way back from a failed rename, so they may go only after the last of the
// three files has been renamed.
const TLines REMOVE_OLD_FILES = {"rm -f /mnt/hda2/boot/vmlinuz.old",
                                 "rm -f /mnt/hda2/boot/grub/grub.conf.old",
                                 "rm -f /mnt/hda2/boot/ram10img.gz.old"};

// Ends a successful installation and a failed one alike, and runs the umounts even for partitions
// that never mounted. Partition 3 is left empty and mounted. The stick is not unmounted, which is
// why cases ending here expect bStickMounted.
const TLines END_INSTALL = {"umount /mnt/hda2", "umount /mnt/hda3", "umount /mnt/hda4",
                            "mke2fs /dev/hdc3", "mount /dev/hdc3 /mnt/hda3"};
// The predefined configuration files are removed, and the boot loader written, only after the boot
// files are in place; a failed copy or rename therefore leaves the predefined main.conf alone.
const TLines INSTALL = Join({MOUNT_BOOT, COPY_BOOT, RenameBootFiles(BOOT_FILE_COUNT),
                             REMOVE_OLD_FILES,
                             {"rm -f /mnt/hda2/root/main.conf", "rm -f /mnt/hda2/root/settings.conf",
                              "my-grub-install"},
                             END_INSTALL});
// Also the list for BootLoaderFails: a failing my-grub-install changes the result but not the
// commands, and the new files stay installed.
const TLines INSTALLED = Join({START, CONFIG, UNPACK, MOUNT_STORE, STORE, INSTALL});
// The common beginning of the cases that fail during installation. By then the store already holds
// the new image, so they expect "new" there but the old files on the boot partition.
const TLines STORED = Join({START, CONFIG, UNPACK, MOUNT_STORE, STORE});
// The mount calls up to the boot partition's and the image store's in the
// installation, the stick found in the third slot.
const unsigned BOOT_MOUNT_CALL = 7;
// Counted through the lists: three stick slots, hdc2 for the configuration, hdc3 with the unpacked
// system and hdc4 for storing make six, so the boot partition is the seventh mount and the
// read-only store the eighth. A command beginning such as "mount /dev/hdc4" could not tell the
// eighth from the sixth. A mount added earlier in the upgrade shifts both numbers.
const unsigned STORE_READ_ONLY_MOUNT_CALL = 8;

// Rows that leave out the last value get uFailingCall = 1. A failing command is matched by its
// beginning wherever it occurs: in UnpackFailsAndPartition3DoesNotMount, "mount /dev/hdc3" also
// stops the mount after mke2fs, not just the one after zcat.
const TUpgradeCase UPGRADE_CASES[] = {
    {"NoStick", false, false, NO_IMAGE, nullptr, nullptr, "1.07abcd", false, {}, nullptr,
     NO_QUESTION, UPGRADE_NO_STICK, NO_STICK, true, OLD_STORED_IMAGE, false, false},
    {"OnlyConfiguration", true, true, NO_IMAGE, nullptr, nullptr, "1.07abcd", false, {},
     nullptr, NO_QUESTION, UPGRADE_CONFIG_ONLY, Join({START, CONFIG_COPIED, NO_IMAGE_END}), true,
     OLD_STORED_IMAGE, false, false},
    {"EmptyStick", true, false, NO_IMAGE, nullptr, nullptr, "1.07abcd", false, {}, nullptr,
     NO_QUESTION, UPGRADE_NOTHING_TO_DO_OR_UNPACK_FAILED, Join({START, CONFIG, NO_IMAGE_END}),
     true, OLD_STORED_IMAGE, false, false},
    {"CorruptImageLeavesPartition3", true, false, CORRUPT_IMAGE, nullptr, nullptr, "1.07abcd",
     false, {}, nullptr, NO_QUESTION, UPGRADE_NOTHING_TO_DO_OR_UNPACK_FAILED,
     Join({START, CONFIG, TEST, NO_IMAGE_END}), true, OLD_STORED_IMAGE, false, false},
    {"UnpackFailsAndPartition3DoesNotMount", true, false, SYSTEM_IMAGE, "fZRVER_005", "1.08abcd",
     "1.07abcd", false, {"zcat", "mount /dev/hdc3"}, nullptr, NO_QUESTION, UPGRADE_NOTHING_TO_DO_OR_UNPACK_FAILED,
     Join({START, CONFIG, UNPACK, RESTORE, {"umount /mnt/usb"}}), false, OLD_STORED_IMAGE, false,
     false},
    {"ImageOfNoFileSystem", true, false, NOT_A_FILE_SYSTEM, nullptr, nullptr, "1.07abcd", false,
     {}, nullptr, NO_QUESTION, UPGRADE_IMAGE_NOT_MOUNTED,
     Join({START, CONFIG, UNPACK, RESTORE, {"umount /mnt/usb"}}), false, OLD_STORED_IMAGE, false,
     false},
    {"NoVersionMarker", true, false, SYSTEM_IMAGE, nullptr, nullptr, "1.07abcd", false, {},
     nullptr, NO_QUESTION, UPGRADE_NO_VERSION, Join({START, CONFIG, UNPACK, GIVE_UP}), false,
     OLD_STORED_IMAGE, false, false},
    {"SixByteVersionMarker", true, false, SYSTEM_IMAGE, "fZRVER_005", "1.08ab", "1.07abcd", false,
     {}, nullptr, NO_QUESTION, UPGRADE_NO_VERSION, Join({START, CONFIG, UNPACK, GIVE_UP}),
     false, OLD_STORED_IMAGE, false, false},
    {"SameVersionDeclined", true, true, SYSTEM_IMAGE, "fZRVER_005", "1.07efgh", "1.07abcd", false,
     {}, nullptr, ANSWER_NO, UPGRADE_DECLINED,
     Join({START, CONFIG_COPIED, UNPACK, GIVE_UP}), false, OLD_STORED_IMAGE, false, false},
    {"StoreDoesNotMount", true, false, SYSTEM_IMAGE, "fZRVER_005", "1.08abcd", "1.07abcd", false,
     {"mount /dev/hdc4"}, nullptr, NO_QUESTION, UPGRADE_STORE_NOT_MOUNTED,
     Join({START, CONFIG, UNPACK, MOUNT_STORE, GIVE_UP}), false, OLD_STORED_IMAGE, false, false},
    {"CopyIntoTheStoreFails", true, false, SYSTEM_IMAGE, "fZRVER_005", "1.08abcd", "1.07abcd",
     false, {"cp /mnt/usb/ram10img.gz"}, nullptr, NO_QUESTION, UPGRADE_COPY_FAILED,
     Join({START, CONFIG, UNPACK, MOUNT_STORE, COPY,
           {"umount /mnt/hda3", "mke2fs /dev/hdc3", "mount /dev/hdc3 /mnt/hda3",
            "umount /mnt/hda4", "mke2fs /dev/hdc4", "umount /mnt/usb"}}),
     false, "", false, false},
    {"ReplacingTheStoredImageFails", true, false, SYSTEM_IMAGE, "fZRVER_005", "1.08abcd",
     "1.07abcd", false, {"mv /mnt/hda4/ram10img.gz.new"}, nullptr, NO_QUESTION,
     UPGRADE_REPLACE_FAILED,
     Join({START, CONFIG, UNPACK, MOUNT_STORE, STORE,
           {"mv /mnt/hda4/ram10img.gz.old /mnt/hda4/ram10img.gz", "umount /mnt/hda3",
            "mke2fs /dev/hdc3", "mount /dev/hdc3 /mnt/hda3", "umount /mnt/hda4"}}),
     false, OLD_STORED_IMAGE, false, true},
    {"BootLoaderFails", true, false, SYSTEM_IMAGE, "fZRVER_005", "1.08abcd", "1.07abcd", false,
     {}, "my-grub-install", NO_QUESTION, UPGRADE_BOOT_LOADER_FAILED, INSTALLED, false, "new",
     true, true},
    {"NewerImageInstalled", true, true, SYSTEM_IMAGE, "fZRVER_005", "1.08abcd", "1.07abcd", false,
     {}, nullptr, NO_QUESTION, UPGRADE_INSTALLED,
     Join({START, CONFIG_COPIED, UNPACK, MOUNT_STORE, STORE, INSTALL}), false, "new", true, true},
    {"SameVersionAccepted", true, false, SYSTEM_IMAGE, "fZRVER_005", "1.07efgh", "1.07abcd",
     false, {}, nullptr, ANSWER_YES, UPGRADE_INSTALLED, INSTALLED, false, "new", true, true},
    {"OlderMarkerNameAndNoRunningVersion", true, false, SYSTEM_IMAGE, "fZRVER_003", "0.9abcd",
     nullptr, false, {}, nullptr, NO_QUESTION, UPGRADE_INSTALLED, INSTALLED, false, "new",
     true, true},
    {"StoreWithoutFileSystemIsFormatted", true, false, SYSTEM_IMAGE, "fZRVER_005", "2.00abcd",
     "1.07abcd", true, {}, nullptr, NO_QUESTION, UPGRADE_INSTALLED,
     Join({START, CONFIG, UNPACK, {"e2fsck -p -y /dev/hdc4", "mke2fs /dev/hdc4"},
           {"mount /dev/hdc4 /mnt/hda4"}, STORE, INSTALL}),
     false, "new", true, true},
    // Partition 3 in use: nothing may be unpacked over it.
    {"Partition3Busy", true, false, SYSTEM_IMAGE, "fZRVER_005", "1.08abcd", "1.07abcd", false, {},
     "umount", NO_QUESTION, UPGRADE_CONFIG_NOT_UNMOUNTED, {"umount /mnt/hda3"}, true,
     OLD_STORED_IMAGE, false, false},
    // Each failure while installing the boot files leaves the installed
    // kernel, configuration and image in place and no copy behind.
    {"BootPartitionDoesNotMount", true, false, SYSTEM_IMAGE, "fZRVER_005", "1.08abcd",
     "1.07abcd", false, {}, "mount", NO_QUESTION, UPGRADE_INSTALL_FAILED,
     Join({STORED, MOUNT_BOOT_PARTITION, END_INSTALL}), false, "new", false,
     true, BOOT_MOUNT_CALL},
    {"StoreDoesNotMountReadOnly", true, false, SYSTEM_IMAGE, "fZRVER_005", "1.08abcd",
     "1.07abcd", false, {}, "mount", NO_QUESTION, UPGRADE_INSTALL_FAILED,
     Join({STORED, MOUNT_BOOT, END_INSTALL}), false, "new", false, true,
     STORE_READ_ONLY_MOUNT_CALL},
    {"KernelCopyFails", true, false, SYSTEM_IMAGE, "fZRVER_005", "1.08abcd", "1.07abcd", false,
     {"cp /mnt/hda3/boot/vmlinuz"}, nullptr, NO_QUESTION, UPGRADE_INSTALL_FAILED,
     Join({STORED, MOUNT_BOOT, {COPY_BOOT[0]}, REMOVE_KERNEL_COPY, END_INSTALL}), false, "new",
     false, true},
    {"BootConfigurationCopyFails", true, false, SYSTEM_IMAGE, "fZRVER_005", "1.08abcd",
     "1.07abcd", false, {"cp /mnt/hda3/boot/grub"}, nullptr, NO_QUESTION, UPGRADE_INSTALL_FAILED,
     Join({STORED, MOUNT_BOOT, {COPY_BOOT[0], COPY_BOOT[1]}, REMOVE_KERNEL_COPY, REMOVE_CONF_COPY,
           END_INSTALL}),
     false, "new", false, true},
    {"ImageCopyFails", true, false, SYSTEM_IMAGE, "fZRVER_005", "1.08abcd", "1.07abcd", false,
     {"cp /mnt/hda4/ram10img.gz"}, nullptr, NO_QUESTION, UPGRADE_INSTALL_FAILED,
     Join({STORED, MOUNT_BOOT, COPY_BOOT, REMOVE_KERNEL_COPY, REMOVE_CONF_COPY, REMOVE_IMAGE_COPY,
           END_INSTALL}),
     false, "new", false, true},
    {"FirstRenameFails", true, false, SYSTEM_IMAGE, "fZRVER_005", "1.08abcd", "1.07abcd", false,
     {"mv /mnt/hda2/boot/vmlinuz.new"}, nullptr, NO_QUESTION, UPGRADE_INSTALL_FAILED,
     Join({STORED, MOUNT_BOOT, COPY_BOOT, RenameBootFiles(1), PutBackBootFiles(1), END_INSTALL}),
     false, "new", false, true},
    {"SecondRenameFails", true, false, SYSTEM_IMAGE, "fZRVER_005", "1.08abcd", "1.07abcd", false,
     {"mv /mnt/hda2/boot/grub/grub.conf.new"}, nullptr, NO_QUESTION, UPGRADE_INSTALL_FAILED,
     Join({STORED, MOUNT_BOOT, COPY_BOOT, RenameBootFiles(2), PutBackBootFiles(2), END_INSTALL}),
     false, "new", false, true},
    {"ThirdRenameFails", true, false, SYSTEM_IMAGE, "fZRVER_005", "1.08abcd", "1.07abcd", false,
     {"mv /mnt/hda2/boot/ram10img.gz.new"}, nullptr, NO_QUESTION, UPGRADE_INSTALL_FAILED,
     Join({STORED, MOUNT_BOOT, COPY_BOOT, RenameBootFiles(3), PutBackBootFiles(3), END_INSTALL}),
     false, "new", false, true},
};

const unsigned MESSAGE_ID = 50;

// Gives each case a screen with a message control for the upgrade's question, and a freshly laid
// out unit. The stick is left to the test body, since it depends on the case.
class Upgrade : public TAppScreenTest<>, public testing::WithParamInterface<TUpgradeCase>
{
protected:
    void SetUp() override
    {
        TAppScreenTest<>::SetUp();
        // A fatal failure in the base class returns from its SetUp only, so without this check the
        // set-up would go on with a screen that may not exist.
        if (HasFatalFailure())
            return;
        LoadInterfaceFile("interface.conf");
        TMessageSDL_Control::TDefinition Definition;
        Definition.m_ID = MESSAGE_ID;
        Definition.m_bVisible = false;
        Definition.m_pFont = g_ProjectDeviceGlobals.m_Resources.GetFont(FONT_MESSAGE);
        m_pMessage = Add<TMessageSDL_Control>(Definition);
        LayOutTheUnit();
    }

    // The test writes the running version's marker into the program folder.
    void TearDown() override
    {
        // Done before the base class is taken down, and skipped away from the bench so that a run
        // elsewhere does not have its program folder rewritten.
        if (IsOnBench())
            RestoreProgramFolder();
        TAppScreenTest<>::TearDown();
    }

    // The command reaches the shell as it stands, so text that needs quoting belongs in WriteText
    // instead.
    static int Shell(const std::string& Command) { return RunShellCommand(Command.c_str()); }

    // Creates missing parent folders and writes the text without a trailing newline, so FileText
    // can later be compared with the same constant. The assertion leaves only this function; a
    // caller carries on, with the test marked as failed.
    static void WriteText(const std::string& Path, const std::string& Text)
    {
        // The doubled percent sign leaves a plain %s for the shell's printf, which then prints the
        // text as data and not as a format. The path is needed twice, for dirname and for the
        // redirection.
        ASSERT_EQ(0, RunShellCommand(FormatShellCommand("mkdir -p \"$(dirname %s)\" && printf %%s %s >%s",
                                                        {Path.c_str(), Text.c_str(), Path.c_str()})));
    }

    // A running unit: its user configuration mounted, the boot partition and
    // the image store holding the installed system.
    void LayOutTheUnit()
    {
        {
            // The inner block ends this mount before the upgrade, which mounts and unmounts the
            // same partition itself.
            TMountedDisk Boot("/dev/hdc2", "/mnt/hda2");
            WriteText("/mnt/hda2/root/main.conf", "predefined main.conf");
            WriteText("/mnt/hda2/boot/vmlinuz", "old kernel");
            WriteText("/mnt/hda2/boot/grub/grub.conf", "old boot configuration");
            WriteText("/mnt/hda2/boot/ram10img.gz", OLD_STORED_IMAGE);
        }
        {
            TMountedDisk Store("/dev/hdc4", "/mnt/hda4");
            WriteText("/mnt/hda4/ram10img.gz", OLD_STORED_IMAGE);
        }
        // Mounted by a plain command because it has to stay mounted when this function returns:
        // the upgrade's first step is to unmount it.
        ASSERT_EQ(0, Shell("mount /dev/hdc3 /mnt/hda3"));
        WriteText(USER_SETTINGS, "user settings");
    }

    // The stick in the third slot.
    void PlugInTheStick(const TUpgradeCase& Case)
    {
        // Two folders are prepared: Stick becomes the content of the stick, and Tree the system
        // packed into the image lying on it.
        const std::string Stick = std::string(Path("stick"));
        const std::string Tree = std::string(Path("system"));
        ASSERT_EQ(0, Shell("mkdir -p " + Stick + " " + Tree));
        if (Case.bMainConf)
            WriteText(Stick + "/main.conf", STICK_MAIN_CONF);
        const std::string Image = Stick + "/ram10img.gz";
        switch (Case.Image)
        {
        case NO_IMAGE:
            break;
        case CORRUPT_IMAGE:
            WriteText(Image, "no gzip stream");
            break;
        case NOT_A_FILE_SYSTEM:
            // A valid gzip stream of plain text passes "gzip -t" and zcat, so the failure shows up
            // only when partition 3 is mounted.
            ASSERT_EQ(0, Shell("echo plain text | gzip >" + Image));
            break;
        case SYSTEM_IMAGE:
            WriteText(Tree + "/boot/vmlinuz", NEW_KERNEL);
            WriteText(Tree + "/boot/grub/grub.conf", NEW_BOOT_CONF);
            // The check also keeps a null pszNewVersion from being turned into a std::string.
            if (Case.pszMarkerFile)
                WriteText(Tree + "/root/mon1/" + Case.pszMarkerFile, Case.pszNewVersion);
            // On the bench a tar stream takes the place of a file system, both here inside the
            // image and on the stick itself.
            ASSERT_EQ(0, Shell("tar -cf - -C " + Tree + " . | gzip >" + Image));
            break;
        }
        // The packed bytes are known only now, so they are kept for comparison with the image in
        // the store and on the boot partition.
        m_StickImage = FileText(Image);
        ASSERT_EQ(0, Shell("tar -cf /dev/sdc1 -C " + Stick + " ."));
    }

    std::string StoredFile(const char* pszFile)
    {
        // The file is read before Store goes out of scope at the return, so the partition is still
        // mounted at that moment.
        TMountedDisk Store("/dev/hdc4", "/mnt/hda4");
        return FileText(pszFile);
    }

    TMessageSDL_Control* m_pMessage = nullptr;
    std::string m_StickImage;
};

// The order of preparation matters. Stick, marker and store are set up before the recorder starts
// and before failures are scripted, so that set-up commands neither appear in the expected list
// nor use up a scripted tool call.
TEST_P(Upgrade, EndsWithItsResultAndLeavesTheDisksAsItSays)
{
    const TUpgradeCase& Case = GetParam();
    if (Case.bStick)
        PlugInTheStick(Case);
    // Removes a marker already lying in the program folder, so that a null pszRunningVersion
    // really means none. The result is ignored because the file may be missing.
    unlink("/root/mon1/fZRVER_005");
    if (Case.pszRunningVersion)
        WriteText("/root/mon1/fZRVER_005", Case.pszRunningVersion);
    // Overwrites the file system that LayOutTheUnit made, old image included; e2fsck then fails
    // and the upgrade formats the store.
    if (Case.bStoreBroken)
    {
        ASSERT_EQ(0, Shell("echo noise >/dev/hdc4"));
    }

    TCommandRecorder Recorder;
    for (const std::string& Failing : Case.FailingCommands)
        Recorder.Script(Failing, 1);
    if (Case.pszFailingTool)
        ScriptToolStatus(Case.pszFailingTool, Case.uFailingCall, 1);
    int iResult = -1;
    // The upgrade returns only once its question is answered, so the keys have to be in the event
    // queue before the call. The lambda captures locals by reference, and these stay alive until
    // Run below has finished.
    Step(
        [&]
        {
            // Return alone declines, so the question starts out on "no"; accepting needs the right
            // arrow first. Each key is pushed as a press and a release.
            if (Case.Answer == ANSWER_NO)
                PushKey(SDLK_RETURN), PushKey(SDLK_RETURN, SDL_KEYUP);
            if (Case.Answer == ANSWER_YES)
                for (const SDLKey Key : {SDLK_RIGHT, SDLK_RETURN})
                    PushKey(Key), PushKey(Key, SDL_KEYUP);
            iResult = zr_linux_upgrade(m_pMessage, m_pScreen.get());
        });
    Run();

    EXPECT_EQ(iResult, Case.iResult);
    EXPECT_EQ(Recorder.PlainCommands(), Case.Commands);
    // Has to come before the checks below, which mount and unmount partitions themselves and could
    // otherwise meet the scripted failure.
    if (Case.pszFailingTool)
        ClearToolScript();
    Recorder.ExpectJournalShowsTheStandIns();

    EXPECT_EQ(0, CreateError("/mnt/hda3/main.conf")) << "partition 3 is not mounted";
    EXPECT_EQ(FileExists(USER_SETTINGS), Case.bConfigKept);
    // "new" is a placeholder for the packed bytes, which the static table cannot know; other
    // values are compared as they are.
    const std::string Stored = std::string(Case.pszStoredImage) == "new" ? m_StickImage
                                                                         : Case.pszStoredImage;
    EXPECT_EQ(StoredFile("/mnt/hda4/ram10img.gz"), Stored);
    // Either file is enough, because a stick may carry just one of them: OnlyConfiguration has no
    // image, EmptyStick has neither.
    EXPECT_EQ(FileExists("/mnt/usb/ram10img.gz") || FileExists("/mnt/usb/main.conf"),
              Case.bStickMounted);
    if (Case.bStickMounted)
    {
        ASSERT_EQ(0, Shell("umount /mnt/usb"));
    }

    TMountedDisk Boot("/dev/hdc2", "/mnt/hda2");
    const std::string PredefMain = FileText("/mnt/hda2/root/main.conf");
    // Holds for success and failure alike: no half-finished copy and no set-aside file may remain
    // of the three boot files.
    for (const char* pszFile : BOOT_FILES)
        for (const char* pszSuffix : {".new", ".old"})
            EXPECT_FALSE(FileExists((std::string(pszFile) + pszSuffix).c_str())) << pszFile << pszSuffix;
    if (Case.bInstalled)
    {
        EXPECT_EQ(FileText("/mnt/hda2/boot/vmlinuz"), NEW_KERNEL);
        EXPECT_EQ(FileText("/mnt/hda2/boot/grub/grub.conf"), NEW_BOOT_CONF);
        EXPECT_EQ(FileText("/mnt/hda2/boot/ram10img.gz"), m_StickImage);
        EXPECT_FALSE(FileExists("/mnt/hda2/root/main.conf"));
    }
    else
    {
        EXPECT_EQ(FileText("/mnt/hda2/boot/vmlinuz"), "old kernel");
        EXPECT_EQ(FileText("/mnt/hda2/boot/grub/grub.conf"), "old boot configuration");
        EXPECT_EQ(FileText("/mnt/hda2/boot/ram10img.gz"), OLD_STORED_IMAGE);
        // The stick's main.conf is expected here even for SameVersionDeclined, because it was
        // copied before the question was asked.
        EXPECT_EQ(PredefMain, Case.bMainConf ? STICK_MAIN_CONF : "predefined main.conf");
    }
}

// Without this function googletest would number the cases; with it a single one can be picked by
// name, such as Cases/Upgrade.EndsWithItsResultAndLeavesTheDisksAsItSays/NoStick.
INSTANTIATE_TEST_SUITE_P(Cases, Upgrade, testing::ValuesIn(UPGRADE_CASES),
                         [](const testing::TestParamInfo<TUpgradeCase>& Info)
                         { return std::string(Info.param.pszName); });

} // namespace
