#ifndef TESTS_SUPPORT_BENCH_TEST_H
#define TESTS_SUPPORT_BENCH_TEST_H

// For test folders that run on the simulated unit (yrb_test_folder ...
// ON_BENCH) and link yrb_sim.

#include "YRB_YTL/process.h"
#include "sim/bench_state.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// The folders a disk of the bench is mounted on, in the order of the mount
// table (a disk's own file system in the bench's state does not count).
inline std::vector<std::string> BenchDiskMountPoints()
{
    const std::string Disks = std::string(getenv("BENCH_STATE")) + "/disks/";
    std::ifstream Table("/proc/self/mounts");
    std::vector<std::string> Folders;
    for (std::string Source, Target, Rest; Table >> Source >> Target && getline(Table, Rest);)
    {
        if (Source.rfind("/dev/", 0) != 0 ||
            !std::filesystem::is_directory(Disks + Source.substr(5)))
            continue;
        // The table writes a blank, tab, newline or backslash as \ooo.
        std::string Folder;
        for (size_t i = 0; i < Target.size(); ++i)
        {
            if (Target[i] == '\\' && i + 3 < Target.size())
            {
                Folder += static_cast<char>(std::stoi(Target.substr(i + 1, 3), nullptr, 8));
                i += 3;
            }
            else
                Folder += Target[i];
        }
        if (Folder.rfind(Disks, 0) != 0)
            Folders.push_back(Folder);
    }
    return Folders;
}

// Takes every disk of the bench off its folder, as the bench starts, so
// that the next test of the same process finds none mounted. A disk that
// stays mounted holds a file or folder something of the test still uses.
inline void UnmountBenchDisks()
{
    const std::vector<std::string> Folders = BenchDiskMountPoints();
    for (auto Folder = Folders.rbegin(); Folder != Folders.rend(); ++Folder)
        if (umount2(Folder->c_str(), 0) != 0)
            ADD_FAILURE() << *Folder << " stays mounted after the test: " << strerror(errno);
}

// Whether something was written onto one of the unit's block devices, the
// only plain files in the bench's "/dev".
inline bool HasRawDeviceData()
{
    for (const std::filesystem::directory_entry& Entry :
         std::filesystem::directory_iterator("/dev"))
    {
        struct stat Status;
        if (lstat(Entry.path().c_str(), &Status) == 0 && S_ISREG(Status.st_mode) &&
            Status.st_size > 0)
            return true;
    }
    return false;
}

// The program folder "/root/mon1/" as the bench laid it out, a copy of the
// data folder, for tests that change, add or remove files of it.
inline void RestoreProgramFolder()
{
    const std::filesystem::path Folder = "/root/mon1";
    for (const std::filesystem::directory_entry& Entry :
         std::filesystem::directory_iterator(Folder))
        std::filesystem::remove_all(Entry.path());
    std::filesystem::copy(YRB_DATA_FOLDER, Folder, std::filesystem::copy_options::recursive);
}

// Tests that run the unit's tools. Off the bench these would be the host's
// own mount, mke2fs and date, so every test stops at once there. The bench
// is shared by every test of the process: once the whole fixture is gone,
// with whatever of it still held files open, no disk stays mounted, and
// when the test ran a tool or wrote onto a device the disks are put back as
// the bench started with them.
class TOnBenchTest : public TTempFolderTest
{
public:
    ~TOnBenchTest() override
    {
        if (!IsOnBench())
            return;
        UnmountBenchDisks();
        try
        {
            if (ToolJournal().size() != m_szJournalSeen || HasRawDeviceData())
                ResetBenchDisks();
        }
        catch (const std::exception& Error)
        {
            ADD_FAILURE() << Error.what();
        }
    }

protected:
    void SetUp() override
    {
        ASSERT_TRUE(IsOnBench()) << "this test runs the unit's tools: start it through sim/bench";
        TTempFolderTest::SetUp();
        m_szJournalSeen = ToolJournal().size();
    }

    void TearDown() override
    {
        if (IsOnBench())
            ClearToolScript();
        TTempFolderTest::TearDown();
    }

    static int Run(const std::string& Command) { return RunShellCommand(Command.c_str()); }

    // The journal lines of the calls since the test started.
    std::vector<std::string> NewJournalLines() const
    {
        const std::vector<std::string> Lines = ToolJournal();
        return std::vector<std::string>(Lines.begin() + static_cast<long>(m_szJournalSeen),
                                        Lines.end());
    }

    static std::string FileText(const std::string& Path)
    {
        std::ifstream File(Path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
    }

    // errno of a failed attempt to create a file, 0 when it could be created.
    static int CreateError(const std::string& Path)
    {
        const int iFd = open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (iFd < 0)
            return errno;
        close(iFd);
        return 0;
    }

private:
    size_t m_szJournalSeen = 0;
};

// A disk shown in a folder for the length of a test.
class TMountedDisk
{
public:
    TMountedDisk(const std::string& Device, const std::string& Folder) : m_Folder(Folder)
    {
        EXPECT_EQ(0, RunShellCommand(("mount " + Device + " " + Folder).c_str())) << Device;
    }
    ~TMountedDisk() { RunShellCommand(("umount " + m_Folder).c_str()); }
    TMountedDisk(const TMountedDisk&) = delete;
    TMountedDisk& operator=(const TMountedDisk&) = delete;

private:
    std::string m_Folder;
};

#endif
