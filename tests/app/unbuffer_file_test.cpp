/*
 * Exercises a file object against real files in a temporary folder, comparing what the object
 * reports with the bytes on the disk. The object keeps two states apart: bound to a name, and
 * open. Allocate binds and, unless told only to check, opens; Close ends the open state alone,
 * while Release on an open file ends both. Seeks are held against a length that the object tracks
 * itself, and writes and SetLength move that length. Failures are compared by their full error
 * text.
 */
#include "app/unbuffer_file.h"

#include "support/temp_folder.h"
#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Flags under which an existing file is opened and emptied, as CreateAndEmptyFlags shows.
const unsigned READ_WRITE_NEW = 0x3B;

class UnbufferFileTest : public TTempFolderTest
{
protected:
    // The full path in quotes, the form in which the error texts name a file.
    std::string Quoted(const char* pszName) const { return "\"" + Text(Path(pszName)) + "\""; }

    // A bound and open file holding the bytes.
    void OpenWith(TUnbufferFile& File, const char* pszName, const std::string& Bytes,
                  unsigned uFlags = TFile::OPEN_READ | TFile::OPEN_WRITE)
    {
        // The file is written first, because the default flags do not create a missing one.
        WriteBytes(pszName, Bytes);
        File.Allocate(Path(pszName), uFlags);
    }
};

TEST_F(UnbufferFileTest, MissingFileIsNotFoundAndLeavesTheObjectUnbound)
{
    TUnbufferFile File;
    // Allocate binds the name before it can be used, so a failure has to undo the binding. Without
    // the create flag the missing file must not appear either.
    EXPECT_EQ(ErrorOf([&] { File.Allocate(Path("missing"), TFile::OPEN_READ); }),
              "File not found: " + Quoted("missing") + ".");
    EXPECT_FALSE(File.IsAllocated());
    EXPECT_FALSE(File.IsOpen());
    EXPECT_FALSE(Exists("missing"));
}

TEST_F(UnbufferFileTest, CreateAndEmptyFlags)
{
    TUnbufferFile File;
    File.Allocate(Path("new"), TFile::OPEN_READ | TFile::OPEN_CREATE);
    EXPECT_TRUE(File.IsOpen());
    EXPECT_EQ(File.GetLength(), 0u);
    EXPECT_TRUE(Exists("new"));

    // File is still open on "new" here, and Allocate takes the next name without a Release in
    // between. The create flag alone keeps the old bytes.
    OpenWith(File, "old", "0123456789", TFile::OPEN_READ | TFile::OPEN_CREATE);
    EXPECT_EQ(File.GetLength(), 10u);
    EXPECT_EQ(ReadBytes("old"), "0123456789");

    OpenWith(File, "old", "0123456789", READ_WRITE_NEW);
    EXPECT_EQ(File.GetLength(), 0u);
    EXPECT_EQ(ReadBytes("old"), "");
}

TEST_F(UnbufferFileTest, CheckOnlyCreatesTheFileButOpensNothing)
{
    TUnbufferFile File;
    File.Allocate(Path("checked"), TUnbufferFile::OPEN_CHECK_ONLY | TFile::OPEN_CREATE);
    EXPECT_TRUE(File.IsAllocated());
    EXPECT_FALSE(File.IsOpen());
    EXPECT_TRUE(Exists("checked"));
    // Not open, so releasing leaves it bound; opening it later works.
    File.Release();
    EXPECT_TRUE(File.IsAllocated());
    // No create flag is needed any more, since the check has already made the file.
    File.Open(TFile::OPEN_WRITE);
    File.Write("ab", 2);
    // Now the file is open, so the same call that left the binding alone above removes it.
    File.Release();
    EXPECT_FALSE(File.IsAllocated());
    EXPECT_EQ(ReadBytes("checked"), "ab");
}

TEST_F(UnbufferFileTest, OpenWithoutReadOrWriteIsAFailureCondition)
{
    WriteBytes("f", "x");
    TUnbufferFile File;
    // The file exists, so the missing read and write flags are what stops the call.
    EXPECT_EQ(ErrorOf([&] { File.Allocate(Path("f"), TFile::OPEN_CREATE); }),
              "Failure condition at: project , 162");
    EXPECT_FALSE(File.IsAllocated());
}

TEST_F(UnbufferFileTest, OpenFailureOfTheSystemCall)
{
    // A folder passes the test for existence, but the system refuses to open one for writing, even
    // for root.
    ASSERT_EQ(mkdir(Path("folder"), 0755), 0);
    TUnbufferFile File;
    EXPECT_EQ(ErrorOf([&] { File.Allocate(Path("folder"), TFile::OPEN_WRITE); }),
              "Error opening file " + Quoted("folder") + ".");
    EXPECT_FALSE(File.IsAllocated());
}

TEST_F(UnbufferFileTest, SeeksStayWithinTheKnownLength)
{
    TUnbufferFile File;
    OpenWith(File, "f", "0123456789");
    struct TCase
    {
        int iOffset;
        TFileSeekMode Mode;
        long long llExpected; // -1: out of bounds
    };
    // With 10 bytes the positions 0 to 10 are allowed, the end itself included. From the end, -10
    // leads to 0 and -11 would lead to -1.
    const TCase Cases[] = {
        {10, FSM_BEGIN, 10}, {11, FSM_BEGIN, -1}, {-1, FSM_BEGIN, -1}, {0, FSM_END, 10},
        {-10, FSM_END, 0},   {1, FSM_END, -1},    {-11, FSM_END, -1},  {0, FSM_BEGIN, 0},
    };
    for (const TCase& Case : Cases)
    {
        SCOPED_TRACE(std::to_string(Case.iOffset) + " from " + std::to_string(Case.Mode));
        // Starting from 4 shows that a refused seek leaves the position alone.
        File.Seek(4, FSM_BEGIN);
        const std::string Error = ErrorTextOf([&] { File.Seek(Case.iOffset, Case.Mode); });
        if (Case.llExpected < 0)
        {
            EXPECT_EQ(Error, "Attempt to seek beyond file " + Quoted("f") + " boundaries.");
            EXPECT_EQ(File.Tell(), 4u);
        }
        else
        {
            EXPECT_EQ(Error, "");
            EXPECT_EQ(File.Tell(), static_cast<unsigned>(Case.llExpected));
        }
    }
    File.Seek(4, FSM_BEGIN);
    File.Seek(3, FSM_CURRENT);
    EXPECT_EQ(File.Tell(), 7u);
    File.Seek(-7, FSM_CURRENT);
    EXPECT_EQ(File.Tell(), 0u);
    EXPECT_EQ(ErrorOf([&] { File.Seek(0, static_cast<TFileSeekMode>(4)); }),
              "Failure condition at: project , 236");
}

TEST_F(UnbufferFileTest, WritesKeepOrExtendTheLength)
{
    TUnbufferFile File;
    OpenWith(File, "f", "0123456789");
    File.Seek(4, FSM_BEGIN);
    // Bytes 4 and 5 lie inside the file, so the length stays at 10. The write at 8 further down
    // replaces two bytes and adds two, which gives 12.
    File.Write("ab", 2);
    EXPECT_EQ(File.GetLength(), 10u);
    EXPECT_EQ(File.Tell(), 6u);
    File.Seek(8, FSM_BEGIN);
    File.Write("wxyz", 4);
    EXPECT_EQ(File.GetLength(), 12u);
    EXPECT_EQ(ReadBytes("f"), "0123ab67wxyz");

    char Buffer[3] = {};
    File.Seek(3, FSM_BEGIN);
    File.Read(Buffer, 3);
    EXPECT_EQ(std::string(Buffer, 3), "3ab");
    // What the file lacks cannot be read.
    File.Seek(-2, FSM_END);
    EXPECT_EQ(ErrorOf([&] { File.Read(Buffer, 3); }),
              "Error reading from file " + Quoted("f") + ".");
}

TEST_F(UnbufferFileTest, ZeroBytesTouchNothing)
{
    TUnbufferFile File;
    // Opened for reading only, so that a write that reached the system would be noticed.
    OpenWith(File, "f", "abc", TFile::OPEN_READ);
    File.Seek(0, FSM_END);
    File.Read(nullptr, 0);
    // Not open for writing: a real write would fail.
    File.Write(nullptr, 0);
    EXPECT_EQ(File.Tell(), 3u);
    EXPECT_EQ(ErrorOf([&] { File.Write("x", 1); }), "Error writing file " + Quoted("f") + ".");
    // The tracked length must not grow by a write that failed.
    EXPECT_EQ(File.GetLength(), 3u);
}

TEST_F(UnbufferFileTest, SetLengthExtendsWithZerosAndCuts)
{
    TUnbufferFile File;
    OpenWith(File, "f", "abc");
    File.SetLength(6);
    EXPECT_EQ(File.GetLength(), 6u);
    File.Seek(0, FSM_END);
    EXPECT_EQ(File.Tell(), 6u);
    // The count of 6 is needed, as the string would otherwise end at the first zero byte.
    EXPECT_EQ(ReadBytes("f"), std::string("abc\0\0\0", 6));
    File.SetLength(2);
    EXPECT_EQ(ReadBytes("f"), "ab");
    // The cut to 2 also lowers the limit for seeks, so 3 is now out of bounds.
    EXPECT_EQ(ErrorOf([&] { File.Seek(3, FSM_BEGIN); }),
              "Attempt to seek beyond file " + Quoted("f") + " boundaries.");

    // The length goes by the name, which no longer leads to the file.
    ASSERT_EQ(unlink(Path("f")), 0);
    EXPECT_EQ(ErrorOf([&] { File.SetLength(4); }),
              "Error setting end of file " + Quoted("f") + " (error code: 0x00000002 - ).");
    EXPECT_EQ(File.GetLength(), 2u);
}

// A 3D project's files reach 2 GB: positions beyond 32 bits, on a sparse file.
TEST_F(UnbufferFileTest, PositionsBeyondFourGigabytes)
{
    // The ull suffix makes the shift run in 64 bits; 5 << 30 does not fit an int.
    const uint64_t FIVE_GB = 5ull << 30;
    const int64_t FAR = static_cast<int64_t>(FIVE_GB) - 8;
    TUnbufferFile File;
    OpenWith(File, "f", "");
    File.SetLength(FIVE_GB);
    EXPECT_EQ(File.GetLength(), FIVE_GB);
    File.Seek(FAR, FSM_BEGIN);
    EXPECT_EQ(File.Tell(), static_cast<uint64_t>(FAR));
    File.Write("far", 3);
    File.Seek(-8, FSM_END);
    char Buffer[3];
    File.Read(Buffer, 3);
    EXPECT_EQ(std::string(Buffer, 3), "far");
    // The read ended 5 bytes before the end, at -8 + 3, so this lands exactly on it.
    File.Seek(5, FSM_CURRENT);
    EXPECT_EQ(File.Tell(), FIVE_GB);
    // Added to the current position this offset exceeds the signed 64-bit range, and it must be
    // refused rather than wrap round.
    EXPECT_EQ(ErrorOf([&] { File.Seek(INT64_MAX, FSM_CURRENT); }),
              "Attempt to seek beyond file " + Quoted("f") + " boundaries.");
    // The refused seek left the position at the end, so these 3 bytes extend the file.
    File.Write("end", 3);
    EXPECT_EQ(File.GetLength(), FIVE_GB + 3);
}

TEST_F(UnbufferFileTest, CloseKeepsTheBindingForAnotherOpen)
{
    TUnbufferFile File;
    OpenWith(File, "f", "abc");
    File.Close();
    EXPECT_TRUE(File.IsAllocated());
    EXPECT_FALSE(File.IsOpen());
    // Each Open takes its own flags: first read and write, now read alone.
    File.Open(TFile::OPEN_READ);
    char Buffer[3];
    File.Read(Buffer, 3);
    EXPECT_EQ(std::string(Buffer, 3), "abc");
    EXPECT_EQ(File.GetName(), Path("f"));
}

// A unit started without a terminal has no standard input, and the next file
// opened gets descriptor 0.
TEST_F(UnbufferFileTest, DescriptorZeroIsAnOpenFile)
{
    // Standard input is kept under another number, since the test process needs it back
    // afterwards.
    const int hSavedInput = dup(0);
    ASSERT_GE(hSavedInput, 0);
    // The system hands out the lowest free descriptor, so the next file opened gets 0.
    close(0);
    {
        TUnbufferFile File;
        OpenWith(File, "f", "abc");
        EXPECT_TRUE(File.IsOpen());
        // F_GETFD answers 0 for an open descriptor without the close-on-exec flag and -1 for a
        // closed one.
        EXPECT_EQ(fcntl(0, F_GETFD), 0) << "the file did not get descriptor 0";
        File.Seek(1, FSM_BEGIN);
        File.Write("Z", 1);
        File.Release();
        EXPECT_FALSE(File.IsAllocated());
        EXPECT_EQ(fcntl(0, F_GETFD), -1) << "descriptor 0 was left open";
    }
    EXPECT_EQ(ReadBytes("f"), "aZc");
    // Done after the block, when File no longer has any hold on descriptor 0.
    ASSERT_EQ(dup2(hSavedInput, 0), 0);
    close(hSavedInput);
}

} // namespace
