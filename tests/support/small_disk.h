#ifndef TESTS_SUPPORT_SMALL_DISK_H
#define TESTS_SUPPORT_SMALL_DISK_H

// A project disk small enough to fill, for the tests of a full disk: a tmpfs
// of its own over "/mnt/hda1" while the object lives (the system's mount:
// the bench's stand-in mounts partitions), and a filler file that leaves as
// many bytes free as the test asks, none at all included. Whatever holds a
// file on the disk goes before the object does.

#include "YRB_YTL/process.h"

#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

class TSmallDisk
{
public:
    // The size as tmpfs reads it ("4m", "96k").
    explicit TSmallDisk(const std::string& Size)
        : m_bMounted(RunShellCommand("command -p mount -t tmpfs -o %s tmpfs %s",
                                     {("size=" + Size).c_str(), FOLDER.c_str()}) == 0)
    {
        EXPECT_TRUE(m_bMounted) << Size;
    }
    ~TSmallDisk()
    {
        if (m_bMounted)
            RunShellCommand("command -p umount %s", {FOLDER.c_str()});
    }

    TSmallDisk(const TSmallDisk&) = delete;
    TSmallDisk& operator=(const TSmallDisk&) = delete;

    bool IsMounted() const { return m_bMounted; }

    // A file that leaves qwFree bytes of the disk free, less what its last
    // block does not fill; it replaces the one a call before left.
    static void LeaveFree(uint64_t qwFree)
    {
        const std::string Filler = FOLDER + "/filler";
        std::filesystem::remove(Filler);
        const uint64_t qwAvailable = Available();
        ASSERT_GE(qwAvailable, qwFree);
        std::ofstream(Filler, std::ios::binary)
            << std::string(static_cast<size_t>(qwAvailable - qwFree), 'f');
    }

    // Not a block free: every write that needs one fails with ENOSPC.
    static void Fill()
    {
        LeaveFree(0);
        ASSERT_EQ(0u, Available());
    }

    // The bytes of a block of the disk.
    static uint64_t Block() { return Asked().f_frsize; }

private:
    static inline const std::string FOLDER = "/mnt/hda1";

    static struct statvfs Asked()
    {
        struct statvfs Disk;
        EXPECT_EQ(0, statvfs(FOLDER.c_str(), &Disk));
        return Disk;
    }

    static uint64_t Available()
    {
        const struct statvfs Disk = Asked();
        return uint64_t{Disk.f_bavail} * Disk.f_frsize;
    }

    bool m_bMounted;
};

#endif
