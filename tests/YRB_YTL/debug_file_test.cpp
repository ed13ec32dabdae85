/*
 * Checks when a TDebugFile really writes: after Allocate with a usable name and until Release,
 * while text streamed outside that span or to an unopenable path is dropped without an exception.
 * The fixture keeps one log name in the test's folder, and the tests stream text and control
 * characters into the object, then read the disk through a separate stream. As they read while the
 * object is still switched on, a write must have reached the disk by the time its operator
 * returns.
 */
#include "YRB_YTL/debug_file.h"

#include "YRB_YTL/debug.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace
{

// A log file in the test's folder.
class DebugFile : public TTempFolderTest
{
protected:
    void SetUp() override
    {
        TTempFolderTest::SetUp();
        m_Name = Path("yrb_debugfile.log");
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
    // The empty name replaces the good one, so the write below has nowhere to go. The missing file
    // also shows that the first Allocate, with false, creates nothing by itself.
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

    // With true the file is emptied by Allocate itself, before a write follows.
    m_File.Allocate(m_Name, true);
    EXPECT_TRUE(FileExists());
    EXPECT_EQ(Contents(), "");
}

TEST_F(DebugFile, TextsAppendAndControlCharsClearOrBreakTheLine)
{
    m_File.Allocate(m_Name, false);
    m_File << "module{" << DFCC_LINE_FEED << "}module" << DFCC_LINE_FEED;
    EXPECT_EQ(Contents(), "module{\n}module\n");

    // A control value that is neither the line feed nor the clear one must leave the contents as
    // they are.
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
    // The parent folders do not exist, so opening fails even when emptying is asked for; the
    // failure must leave no error text either.
    const YString Missing = Path("no/such/folder.log");
    m_File.Allocate(Missing, true);
    EXPECT_NO_THROW(m_File << "text" << DFCC_LINE_FEED << DFCC_CLEAR);
    EXPECT_TRUE(GetErrorText().IsEmpty());
}

} // namespace
