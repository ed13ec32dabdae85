#ifndef TESTS_SUPPORT_BENCH_TEST_H
#define TESTS_SUPPORT_BENCH_TEST_H

// For test folders that run on the simulated unit (yrb_test_folder ...
// ON_BENCH) and link yrb_sim.

#include "YRB_YTL/process.h"
#include "sim/bench_state.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

// Tests that run the unit's tools. Off the bench these would be the host's
// own mount, mke2fs and date, so every test stops at once there.
class TOnBenchTest : public TTempFolderTest
{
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
