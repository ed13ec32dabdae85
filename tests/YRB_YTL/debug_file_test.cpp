#include "YRB_YTL/debug_file.h"

#include "YRB_YTL/debug.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace
{

// A log file in a private temporary folder, removed again after each test.
class DebugFile : public testing::Test
{
protected:
    void SetUp() override
    {
        char szTemplate[] = "/tmp/yrb_debug_file_XXXXXX";
        ASSERT_NE(mkdtemp(szTemplate), nullptr);
        m_Folder = szTemplate;
        m_Name = (m_Folder + "/yrb_debugfile.log").c_str();
    }

    void TearDown() override
    {
        remove(m_Name);
        rmdir(m_Folder.c_str());
    }

    bool FileExists() const { return access(m_Name, F_OK) == 0; }

    std::string Contents() const
    {
        std::ifstream File(static_cast<const char*>(m_Name));
        std::ostringstream Text;
        Text << File.rdbuf();
        return Text.str();
    }

    void WriteFile(const char* pText) const
    {
        std::ofstream(static_cast<const char*>(m_Name)) << pText;
    }

    TOuterBlockGuard m_Guard;
    std::string m_Folder;
    YString m_Name;
    TDebugFile m_File;
};

TEST_F(DebugFile, WritesBeforeAllocateAreDropped)
{
    m_File << "module{" << DFCC_LINE_FEED << DFCC_CLEAR;
    EXPECT_FALSE(FileExists());
}

TEST_F(DebugFile, AllocateWithAnEmptyNameLeavesTheFileOff)
{
    m_File.Allocate(m_Name, false);
    m_File.Allocate(YString(), false);
    m_File << "dropped";
    EXPECT_FALSE(FileExists());
}

TEST_F(DebugFile, AllocateEmptiesAnExistingFileOnlyWhenAsked)
{
    WriteFile("old\n");
    m_File.Allocate(m_Name, false);
    m_File << "new";
    EXPECT_EQ(Contents(), "old\nnew");

    m_File.Allocate(m_Name, true);
    EXPECT_TRUE(FileExists());
    EXPECT_EQ(Contents(), "");
}

TEST_F(DebugFile, TextsAppendAndControlCharsClearOrBreakTheLine)
{
    m_File.Allocate(m_Name, false);
    m_File << "module{" << DFCC_LINE_FEED << "}module" << DFCC_LINE_FEED;
    EXPECT_EQ(Contents(), "module{\n}module\n");

    m_File << static_cast<TDebugFileControlChar>(3);
    EXPECT_EQ(Contents(), "module{\n}module\n");

    m_File << DFCC_CLEAR;
    EXPECT_TRUE(FileExists());
    EXPECT_EQ(Contents(), "");
}

TEST_F(DebugFile, ReleaseSwitchesTheFileOff)
{
    m_File.Allocate(m_Name, false);
    m_File << "kept";
    m_File.Release(false);
    m_File << "dropped" << DFCC_CLEAR;
    EXPECT_EQ(Contents(), "kept");
}

TEST_F(DebugFile, AnUnopenableFileIsSkippedSilently)
{
    const YString Missing = (m_Folder + "/no/such/folder.log").c_str();
    m_File.Allocate(Missing, true);
    EXPECT_NO_THROW(m_File << "text" << DFCC_LINE_FEED << DFCC_CLEAR);
    EXPECT_TRUE(GetErrorText().IsEmpty());
}

} // namespace
