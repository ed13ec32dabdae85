/*
 * Runs shell commands such as mount, umount, mke2fs, e2fsck and tar against the bench's disks and
 * checks their exit statuses, then looks at the device files and mount folders to see what really
 * changed. A TMountedDisk keeps a partition mounted for the length of its block, so an inner pair
 * of braces marks where the disk is unmounted before the next step. The device files are shared
 * state, so the order of formatting, writing and mounting matters within each test.
 */
#include "support/bench_test.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

class BenchDisks : public TOnBenchTest
{
protected:
    // A packed image of a partition: a gzip-compressed tar archive of a
    // folder holding one file with the given text.
    std::string PackImage(const std::string& File, const std::string& Text)
    {
        // File needs a slash, because the part before its last one becomes the folder to create:
        // "root/mon1/fZRVER_005" gives mkdir -p tree/root/mon1. Text sits between single quotes in
        // the command, so it must not contain one.
        const std::string Tree = std::string(Path("tree"));
        const std::string Image = std::string(Path("image.gz"));
        // printf %s adds no newline, so the file holds exactly Text. Packing "." from inside the
        // tree keeps the names relative, which puts root/ at the top of the partition.
        const std::string Command = "mkdir -p " + Tree + "/" + File.substr(0, File.rfind('/')) +
                                    " && printf %s '" + Text + "' >" + Tree + "/" + File +
                                    " && tar -cf - -C " + Tree + " . | gzip >" + Image;
        // An ASSERT macro returns without a value and cannot be used in a function returning a
        // string, so on failure the path is still returned and the test goes on.
        EXPECT_EQ(0, Run(Command));
        return Image;
    }

    // lstat does not follow links, so a symbolic link gives false even if it leads to a plain
    // file. A missing path gives false too.
    static bool IsPlainFile(const std::string& Path)
    {
        struct stat Status;
        return lstat(Path.c_str(), &Status) == 0 && S_ISREG(Status.st_mode);
    }
};

struct TPartition
{
    const char* pszDevice;
    const char* pszFolder;
};

// The number pairs the two names, not the letters: hdc2 belongs to the folder hda2.
const TPartition PARTITIONS[] = {
    {"/dev/hdc1", "/mnt/hda1"},
    {"/dev/hdc2", "/mnt/hda2"},
    {"/dev/hdc3", "/mnt/hda3"},
    {"/dev/hdc4", "/mnt/hda4"},
};

TEST_F(BenchDisks, MountMakesThePartitionFolderUsableAndKeepsItsFiles)
{
    for (const TPartition& Partition : PARTITIONS)
    {
        const std::string Device = Partition.pszDevice, Folder = Partition.pszFolder;
        const std::string File = Folder + "/kept.txt";
        // The bare folder has to refuse writes, otherwise a file could land underneath the mount
        // point and pass for one on the disk.
        EXPECT_EQ(EROFS, CreateError(File)) << Folder << " is usable while unmounted";
        {
            TMountedDisk Disk(Device, Folder);
            EXPECT_EQ(0, CreateError(File)) << Folder;
        }
        EXPECT_EQ(-1, access(File.c_str(), F_OK)) << File << " shows while unmounted";
        // This mount lasts until the end of the loop pass, so the unlink below still reaches the
        // file on the partition and leaves it as it was found.
        TMountedDisk Disk(Device, Folder);
        EXPECT_EQ(0, access(File.c_str(), F_OK)) << File << " was lost";
        EXPECT_EQ(0, unlink(File.c_str()));
    }
}

struct TRefusalCase
{
    const char* pszCommand;
    int iStatus;
};

TEST_F(BenchDisks, MountAndUmountRefuseWhatTheUnitsToolsRefuse)
{
    // Stays mounted for the whole table, since the first three rows are refused only because hdc1
    // is already on hda1.
    TMountedDisk Disk("/dev/hdc1", "/mnt/hda1");
    const TRefusalCase Cases[] = {
        {"mount /dev/hdc1 /mnt/hda1", 32},         // already mounted
        {"mount /dev/hdc1 /mnt/hda2", 32},         // mounted elsewhere
        {"mount /dev/hdc2 /mnt/hda1", 32},         // folder already shows a disk
        {"mount /dev/hdc2 /mnt/nowhere", 32},      // no such folder
        {"mount /dev/hdd1 /mnt/hda2", 32},         // no such device
        {"mount -t vfat /dev/hdc2 /mnt/hda2", 32}, // ext2, not vfat
        {"mount -t vfat /dev/sda1 /mnt/usb", 32},  // no stick plugged in
        {"umount /mnt/hda2", 32},                  // not mounted
        {"umount /dev/hdc2", 32},                  // not mounted
        {"umount /mnt", 32},                       // not a disk's folder
    };
    // A command that wrongly succeeds changes the mounts the later rows count on, so the first
    // failure reported is the one to look at.
    for (const TRefusalCase& Case : Cases)
        EXPECT_EQ(Case.iStatus, Run(std::string(Case.pszCommand) + " 2>/dev/null"))
            << Case.pszCommand;
}

TEST_F(BenchDisks, BusyPartitionStaysMounted)
{
    TMountedDisk Disk("/dev/hdc1", "/mnt/hda1");
    const int iFd = open("/mnt/hda1/open.txt", O_WRONLY | O_CREAT, 0644);
    // Without an open file nothing would keep the folder busy, and the umount below would prove
    // nothing.
    ASSERT_GE(iFd, 0);
    EXPECT_EQ(32, Run("umount /mnt/hda1 2>/dev/null"));
    EXPECT_EQ(0, CreateError("/mnt/hda1/still.txt"));
    // Must come before Disk leaves its scope, as the open file would still block the unmount.
    close(iFd);
}

TEST_F(BenchDisks, ReadOnlyMountShowsTheFilesButTakesNoWrites)
{
    {
        TMountedDisk Disk("/dev/hdc4", "/mnt/hda4");
        ASSERT_EQ(0, CreateError("/mnt/hda4/ram10img.gz"));
    }
    // Mounted by a plain command rather than a TMountedDisk, so the test has to unmount it itself.
    ASSERT_EQ(0, Run("mount /dev/hdc4 /mnt/hda4 -r"));
    EXPECT_EQ(0, access("/mnt/hda4/ram10img.gz", R_OK));
    EXPECT_EQ(EROFS, CreateError("/mnt/hda4/other"));
    EXPECT_EQ(0, Run("umount /mnt/hda4"));
    // Clears away ram10img.gz. It has to follow the umount, because mke2fs refuses a mounted
    // partition.
    EXPECT_EQ(0, Run("mke2fs /dev/hdc4 >/dev/null"));
}

TEST_F(BenchDisks, Mke2fsEmptiesAnUnmountedPartitionOnly)
{
    {
        TMountedDisk Disk("/dev/hdc1", "/mnt/hda1");
        ASSERT_EQ(0, CreateError("/mnt/hda1/project.qv3"));
        // The refusal must also leave the contents alone, hence the check for the file right after
        // it.
        EXPECT_EQ(1, Run("mke2fs /dev/hdc1 2>/dev/null"));
        EXPECT_EQ(0, access("/mnt/hda1/project.qv3", F_OK));
    }
    EXPECT_EQ(0, Run("mke2fs /dev/hdc1 >/dev/null"));
    TMountedDisk Disk("/dev/hdc1", "/mnt/hda1");
    EXPECT_EQ(-1, access("/mnt/hda1/project.qv3", F_OK));
}

TEST_F(BenchDisks, E2fsckReportsCleanOrNot)
{
    EXPECT_EQ(0, Run("e2fsck -p -y -f /dev/hdc1 >/dev/null"));
    {
        TMountedDisk Disk("/dev/hdc1", "/mnt/hda1");
        // Status 8 is e2fsck's operational error. Here it comes from the partition being mounted,
        // further down from a missing stick, an unknown device and contents that are no file
        // system.
        EXPECT_EQ(8, Run("e2fsck -p -y -f /dev/hdc1 2>/dev/null"));
    }
    EXPECT_EQ(8, Run("e2fsck -p -y /dev/sda1 2>/dev/null"));
    EXPECT_EQ(8, Run("e2fsck -p -y /dev/nothing 2>/dev/null"));
    EXPECT_EQ(0, Run("echo noise >/dev/hdc2"));
    EXPECT_EQ(8, Run("e2fsck -p -y /dev/hdc2 2>/dev/null"));
    EXPECT_EQ(0, Run("mke2fs /dev/hdc2 >/dev/null"));
    EXPECT_EQ(0, Run("e2fsck -p -y /dev/hdc2 >/dev/null"));
}

TEST_F(BenchDisks, RedirectOntoADeviceWritesTheBenchsFile)
{
    EXPECT_EQ(0, Run("echo image >/dev/hdc3"));
    EXPECT_TRUE(IsPlainFile("/dev/hdc3"));
    EXPECT_EQ("image\n", FileText("/dev/hdc3"));
    EXPECT_EQ(0, Run("mke2fs /dev/hdc3 >/dev/null"));
    // An empty device file stands for a freshly formatted partition, which is why formatting
    // removes the text written above.
    EXPECT_EQ("", FileText("/dev/hdc3"));
}

TEST_F(BenchDisks, MountingAPackedSystemImageFillsThePartition)
{
    const std::string Image = PackImage("root/mon1/fZRVER_005", "1.07abc");
    // zcat takes off the gzip layer, so the device receives the bare tar archive, which e2fsck and
    // mount accept as a file system.
    ASSERT_EQ(0, Run("zcat " + Image + " >/dev/hdc3"));
    EXPECT_EQ(0, Run("e2fsck -p -y -f /dev/hdc3 >/dev/null"));
    {
        TMountedDisk Disk("/dev/hdc3", "/mnt/hda3");
        EXPECT_EQ("1.07abc", FileText("/mnt/hda3/root/mon1/fZRVER_005"));
        EXPECT_EQ("", FileText("/dev/hdc3")) << "the image was taken up by the mount";
        ASSERT_EQ(0, CreateError("/mnt/hda3/settings.conf"));
    }
    // The device file is empty by now, so this second mount shows that both the unpacked files and
    // the later addition stay with the partition.
    TMountedDisk Disk("/dev/hdc3", "/mnt/hda3");
    EXPECT_EQ("1.07abc", FileText("/mnt/hda3/root/mon1/fZRVER_005"));
    EXPECT_EQ(0, access("/mnt/hda3/settings.conf", F_OK));
}

TEST_F(BenchDisks, DeviceHoldingNoFileSystemDoesNotMount)
{
    // Copied without unpacking: the gzip stream is no file system.
    const std::string Image = PackImage("root/mon1/fZRVER_005", "1.07abc");
    ASSERT_EQ(0, Run("cp " + Image + " /dev/hdc3"));
    EXPECT_EQ(32, Run("mount /dev/hdc3 /mnt/hda3 2>/dev/null"));
    EXPECT_EQ(8, Run("e2fsck -p -y /dev/hdc3 2>/dev/null"));
    EXPECT_EQ(0, Run("mke2fs /dev/hdc3 >/dev/null"));
    TMountedDisk Disk("/dev/hdc3", "/mnt/hda3");
    // The partition mounts again after formatting, and nothing of the packed image has reached it.
    EXPECT_EQ(-1, access("/mnt/hda3/root", F_OK));
}

TEST_F(BenchDisks, StickIsPluggedInByWritingItsFilesOntoASlot)
{
    const std::string Stick = std::string(Path("stick"));
    ASSERT_EQ(0, Run("mkdir " + Stick + " && echo conf >" + Stick + "/main.conf"));
    ASSERT_EQ(0, Run("tar -cf /dev/sdc1 -C " + Stick + " ."));
    // Only the slot written to holds a stick; its neighbour still refuses to mount.
    EXPECT_EQ(32, Run("mount -t vfat /dev/sdb1 /mnt/usb 2>/dev/null"));
    EXPECT_EQ(32, Run("mount -t iso9660 /dev/sdc1 /mnt/usb 2>/dev/null"));
    // The first argument carries mount's type option along with the device.
    TMountedDisk Disk("-t vfat /dev/sdc1", "/mnt/usb");
    EXPECT_EQ("conf\n", FileText("/mnt/usb/main.conf"));
    EXPECT_EQ(0, CreateError("/mnt/usb/export.txt"));
}

// Tests that share one bench hand the next one the disks as the bench
// starts with them: whatever a test wrote, formatted, plugged in or set.
TEST_F(BenchDisks, ResetGivesBackTheDisksAsTheBenchStartsWithThem)
{
    {
        TMountedDisk Disk("/dev/hdc2", "/mnt/hda2");
        ASSERT_EQ(0, CreateError("/mnt/hda2/root/main.conf"));
        ASSERT_EQ(0, CreateError("/mnt/hda2/boot.img"));
    }
    const std::string Stick = std::string(Path("stick"));
    ASSERT_EQ(0, Run("mkdir " + Stick + " && tar -cf /dev/sdc1 -C " + Stick + " ."));
    // Proves that the stick is in before the reset, so that the refusal afterwards means it was
    // taken out.
    ASSERT_EQ(0, Run("mount -t vfat /dev/sdc1 /mnt/usb && umount /mnt/usb"));
    ASSERT_EQ(0, Run("mke2fs -t ext3 /dev/hdc1 >/dev/null"));
    ASSERT_EQ(0, Run("echo noise >/dev/hdc4"));
    // date reads the digits as month, day, hour, minute and year; hwclock then copies that time to
    // the hardware clock.
    ASSERT_EQ(0, Run("date 030507082024 >/dev/null && hwclock --systohc"));

    ResetBenchDisks();
    EXPECT_EQ(32, Run("mount -t vfat /dev/sdc1 /mnt/usb 2>/dev/null")) << "the stick is out";
    EXPECT_EQ(32, Run("mount -t ext3 /dev/hdc1 /mnt/hda1 2>/dev/null")) << "ext2 again";
    EXPECT_EQ("", FileText("/dev/hdc4"));
    EXPECT_EQ(0, Run("e2fsck -p -y /dev/hdc4 >/dev/null"));
    // BENCH_STATE must be set, since the result of getenv goes straight into the string
    // concatenation.
    for (const char* pszClock : {"/clock", "/hwclock"})
        EXPECT_EQ(-1, access((getenv("BENCH_STATE") + std::string(pszClock)).c_str(), F_OK))
            << pszClock;
    TMountedDisk Disk("/dev/hdc2", "/mnt/hda2");
    EXPECT_EQ(0, access("/mnt/hda2/root", F_OK)) << "root's home folder";
    EXPECT_EQ(-1, access("/mnt/hda2/root/main.conf", F_OK));
    EXPECT_EQ(-1, access("/mnt/hda2/boot.img", F_OK));
}

} // namespace

// A unit that has run before and was shut down cleanly: the configuration
// partition holds the unit's own copies of the configuration files and the
// marker, the system partition the predefined copies.
TEST_F(BenchDisks, AfterACleanShutDownTheDisksHoldTheConfigurationAndTheMarker)
{
    // Both texts are read before the disks are prepared, so the copies are compared with the files
    // as they stood beforehand.
    const std::string Configuration = FileText("/root/mon1/main.conf");
    const std::string Settings = FileText("/root/mon1/settings.conf");
    // Two empty texts would match as well, so the comparisons below mean something only if these
    // are filled.
    ASSERT_NE("", Configuration);
    ASSERT_NE("", Settings);
    LeaveDisksAfterCleanShutDown();
    {
        TMountedDisk Disk("/dev/hdc3", "/mnt/hda3");
        EXPECT_EQ(Configuration, FileText("/mnt/hda3/main.conf"));
        EXPECT_EQ(Settings, FileText("/mnt/hda3/settings.conf"));
        EXPECT_TRUE(IsPlainFile("/mnt/hda3/hda1_ok"));
    }
    TMountedDisk Disk("/dev/hdc2", "/mnt/hda2");
    EXPECT_EQ(Configuration, FileText("/mnt/hda2/root/main.conf"));
    EXPECT_EQ(Settings, FileText("/mnt/hda2/root/settings.conf"));
    // The marker belongs on the configuration partition alone.
    EXPECT_FALSE(IsPlainFile("/mnt/hda2/hda1_ok"));
}
