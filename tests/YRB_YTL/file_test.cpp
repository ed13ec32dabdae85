/*
 * Checks the buffered file class and the free functions around it against real files, comparing
 * positions, known lengths, bytes on disk and exact error messages. A typical test prepares a file
 * with WriteBytes, drives a TFile, then reads the result back with ReadBytes, which sees only what
 * has left the TFile's buffer; so many tests close, flush or leave a scope first. Failures are
 * caught through ErrorOf or ErrorTextOf and compared with text built by Quoted, ErrnoTail and
 * ErrorCode. The last part tests ReplaceFile by swapping entries of the global table
 * g_ReplaceFileCalls for failing or counting functions, and its fixture saves and restores that
 * table around the tests.
 */
#include "YRB_YTL/file.h"

#include "YRB_YTL/debug.h"
#include "support/temp_folder.h"

#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{

// Error messages put file names in double quotes, so expected texts are built with the same
// quoting.
std::string Quoted(const YString& Name)
{
    return "\"" + Text(Name) + "\"";
}

// The tail of a message in the error-code form for a failed call that set
// errno: the code and the system's description of it.
std::string ErrnoTail(int iError)
{
    // The code is printed as eight hexadecimal digits, so ENOENT, which is 2, appears as
    // 0x00000002. The description comes from strerror, which keeps the expectation independent of
    // the system's wording.
    char szText[300];
    snprintf(szText, sizeof(szText), " (error code: 0x%.8X - %s).", static_cast<unsigned>(iError),
             strerror(iError));
    return szText;
}

class File : public TTempFolderTest
{
protected:
    // The byte at offset i has the value i, so a cut, a shift or an overwrite shows in the
    // contents and not just in the length.
    std::string Bytes100() const
    {
        std::string Bytes;
        for (int i = 0; i < 100; ++i)
            Bytes += static_cast<char>(i);
        return Bytes;
    }
};

// One seek to try: the position is first set to Start from the beginning, then Offset is applied
// in Mode.
struct TSeekCase
{
    off_t Start;
    off_t Offset;
    TFileSeekMode Mode;
    off_t Expected; // -1: the seek fails and the position stays
};

// The length itself is a valid position, one past it is not: from 90 in a file of 100 bytes,
// moving by 10 gives 100 and works, while moving by 11 fails. The same limits hold whichever end
// the offset counts from.
TEST_F(File, BinarySeeksStayWithinZeroAndTheLength)
{
    WriteBytes("a.bin", Bytes100());
    TFile Binary(Path("a.bin"), TFile::OPEN_READ_BINARY);
    ASSERT_EQ(Binary.GetLength(), 100u);

    const TSeekCase Cases[] = {
        {0, 100, FSM_BEGIN, 100},   {0, 0, FSM_BEGIN, 0},      {50, 101, FSM_BEGIN, -1},
        {50, -1, FSM_BEGIN, -1},    {0, -10, FSM_END, 90},     {0, 1, FSM_END, -1},
        {0, -100, FSM_END, 0},      {0, -101, FSM_END, -1},    {90, 5, FSM_CURRENT, 95},
        {90, 10, FSM_CURRENT, 100}, {90, 11, FSM_CURRENT, -1}, {90, -91, FSM_CURRENT, -1},
    };
    const std::string Beyond =
        "Attempt to seek beyond file " + Quoted(Path("a.bin")) + " boundaries.";
    for (const TSeekCase& Case : Cases)
    {
        // Each case sets its own start, so it does not depend on where the case before it left the
        // position.
        Binary.Seek(Case.Start, FSM_BEGIN);
        if (Case.Expected < 0)
        {
            EXPECT_EQ(ErrorOf([&] { Binary.Seek(Case.Offset, Case.Mode); }), Beyond)
                << Case.Offset << " mode " << Case.Mode;
            // A refused seek must leave the position alone, or a caller that catches the error
            // would go on reading from another place.
            EXPECT_EQ(Binary.Tell(), Case.Start);
        }
        else
        {
            Binary.Seek(Case.Offset, Case.Mode);
            EXPECT_EQ(Binary.Tell(), Case.Expected) << Case.Offset << " mode " << Case.Mode;
        }
    }

    Binary.Seek(100, FSM_BEGIN);
    // For a binary file the end is a matter of position: standing at 100 of 100 is the end without
    // a read having failed, and going back by one byte undoes it.
    EXPECT_TRUE(Binary.IsEndOfFile());
    Binary.Seek(99, FSM_BEGIN);
    EXPECT_FALSE(Binary.IsEndOfFile());
    EXPECT_EQ(Binary.Tell(), 99);
    // Offsets beyond 32 bits neither wrap nor overflow.
    EXPECT_EQ(ErrorOf([&] { Binary.Seek(static_cast<off_t>(1) << 32, FSM_BEGIN); }), Beyond);
    // Adding the length of 100 to the largest 64-bit offset would overflow, so the bounds check
    // has to reject it without forming that sum.
    EXPECT_EQ(ErrorOf([&] { Binary.Seek(INT64_MAX, FSM_END); }), Beyond);
}

TEST_F(File, ImpossibleSeekModeIsAFailureCondition)
{
    WriteBytes("a.bin", Bytes100());
    for (unsigned uiFlags : {TFile::OPEN_READ_BINARY, TFile::OPEN_READ_TEXT})
    {
        TFile Any(Path("a.bin"), uiFlags);
        // rfind with start 0 finds the prefix only at the very beginning, so a result of 0 means
        // "starts with". The rest of the message is left out of the comparison.
        EXPECT_EQ(ErrorOf([&] { Any.Seek(0, static_cast<TFileSeekMode>(0)); })
                      .rfind("Failure condition at: file , ", 0),
                  0u);
    }
}

TEST_F(File, TextSeeksPassTheOffsetOnAndReportFailuresWithCodeZero)
{
    WriteBytes("a.txt", "line\n");
    TFile TextFile(Path("a.txt"), TFile::OPEN_READ_TEXT);
    // Text seeks are not bounded by the known length.
    TextFile.Seek(10, FSM_END);
    // The file has 5 bytes, so 10 past the end is position 15. A binary file would refuse this
    // seek.
    EXPECT_EQ(TextFile.Tell(), 15);
    // A position before the start is still refused, here with code zero and an empty description
    // rather than the message about boundaries.
    EXPECT_EQ(ErrorOf([&] { TextFile.Seek(-1, FSM_BEGIN); }),
              "Error changing text file offset (error code: 0x00000000 - ).");
}

TEST_F(File, WritingPastTheEndGrowsTheKnownLength)
{
    WriteBytes("a.bin", Bytes100());
    TFile Binary(Path("a.bin"), TFile::OPEN_READ | TFile::OPEN_WRITE);
    // Writing 4 bytes from 98 ends at 102, so the known length grows by 2. The later write at 0
    // stays inside the file and must not change it.
    Binary.Seek(98, FSM_BEGIN);
    Binary.Write("wxyz", 4);
    EXPECT_EQ(Binary.GetLength(), 102u);
    Binary.Seek(0, FSM_BEGIN);
    Binary.Write("AB", 2);
    EXPECT_EQ(Binary.GetLength(), 102u);
    // Closing brings the buffered bytes to disk before they are read back. The expected contents
    // are the 2 new bytes, the 96 untouched ones from offset 2, and the 4 at the end, 102 in all.
    Binary.Close();
    // Opening for writing without emptying must not truncate.
    EXPECT_EQ(ReadBytes("a.bin"), "AB" + Bytes100().substr(2, 96) + "wxyz");
}

TEST_F(File, EmptyingAndCreatingFlags)
{
    WriteBytes("a.bin", Bytes100());
    // The old contents are gone as soon as the file is open, before any write, and with length 0
    // the start is already the end.
    TFile Emptied(Path("a.bin"), TFile::OPEN_READ | TFile::OPEN_EMPTY);
    EXPECT_EQ(Emptied.GetLength(), 0u);
    EXPECT_EQ(ReadBytes("a.bin"), "");
    EXPECT_TRUE(Emptied.IsEndOfFile());

    {
        // The inner scope ends the life of the TFile, which closes it, so its bytes are on disk
        // for the check below.
        TFile Written(Path("b.bin"), TFile::OPEN_WRITE_BINARY);
        Written.Write("0123456789", 10);
    }
    EXPECT_EQ(ReadBytes("b.bin"), "0123456789");

    // Creation comes before the check of the flags.
    TFile CreatedOnly(Path("c.bin"));
    // Creating alone says neither read nor write, so the open fails, yet the file has been made by
    // then. The object stays bound to its name but not open.
    EXPECT_EQ(ErrorOf([&] { CreatedOnly.Open(TFile::OPEN_CREATE); })
                  .rfind("Failure condition at: file , ", 0),
              0u);
    EXPECT_TRUE(Exists("c.bin"));
    EXPECT_FALSE(CreatedOnly.IsOpen());
    EXPECT_EQ(Text(CreatedOnly.GetName()), Text(Path("c.bin")));
}

TEST_F(File, OpeningFailuresGiveTheirMessagesAndLeaveNothingBound)
{
    TFile Missing;
    // Allocate binds a name and opens in one call. When the open fails the binding is undone, so
    // the object has an empty name again, and a read-only open creates no file.
    EXPECT_EQ(ErrorOf([&] { Missing.Allocate(Path("none.bin"), TFile::OPEN_READ_BINARY); }),
              "File not found: " + Quoted(Path("none.bin")) + ".");
    EXPECT_EQ(Text(Missing.GetName()), "");
    EXPECT_FALSE(Exists("none.bin"));

    const YString NoParent = Path("missing/x.bin");
    EXPECT_EQ(ErrorOf([&] { TFile Created(NoParent, TFile::OPEN_WRITE_BINARY); }),
              "Error creating empty file " + Quoted(NoParent) + ErrnoTail(ENOENT));
    // An object bound beforehand reports the same creation error through CreateEmpty and through
    // Open as the constructor does. The code is ENOENT because the parent folder is missing.
    TFile Bound(NoParent);
    EXPECT_EQ(ErrorOf([&] { Bound.CreateEmpty(); }),
              "Error creating empty file " + Quoted(NoParent) + ErrnoTail(ENOENT));
    EXPECT_EQ(ErrorOf([&] { Bound.Open(TFile::OPEN_READ | TFile::OPEN_CREATE); }),
              "Error creating empty file " + Quoted(NoParent) + ErrnoTail(ENOENT));
}

TEST_F(File, ExistenceAndLength)
{
    WriteBytes("a.bin", Bytes100());
    EXPECT_TRUE(FileExists(Path("a.bin")));
    EXPECT_FALSE(FileExists(Path("none")));
    EXPECT_EQ(GetFileLength(Path("a.bin")), 100u);
    // A missing file has length 0, just like an empty one, so the length alone cannot tell whether
    // a file exists.
    EXPECT_EQ(GetFileLength(Path("none")), 0u);

    TFile Unbound;
    EXPECT_FALSE(Unbound.DoesExist());
    TFile Missing(Path("none"));
    EXPECT_FALSE(Missing.DoesExist());
    EXPECT_EQ(Missing.GetLength(), 0u);

    // An existing file is emptied and counts as success: its 100 bytes are gone afterwards.
    // Failure is told by the result here, not by an error.
    EXPECT_TRUE(CreateEmptyFile(Path("a.bin")));
    EXPECT_EQ(GetFileLength(Path("a.bin")), 0u);
    EXPECT_FALSE(CreateEmptyFile(Path("missing/a.bin")));
}

TEST_F(File, ReadsAreExactUnlessAvailableIsAsked)
{
    WriteBytes("a.bin", "abcdef");
    TFile Binary(Path("a.bin"), TFile::OPEN_READ_BINARY);
    char Buffer[8] = {};
    Binary.Read(Buffer, 4);
    EXPECT_EQ(std::string(Buffer, 4), "abcd");
    // Only 2 of the 6 bytes are left, so asking for 4 is an error and not a short read.
    EXPECT_EQ(ErrorOf([&] { Binary.Read(Buffer, 4); }),
              "Error reading from file " + Quoted(Path("a.bin")) + ".");

    // The seek sets a known position after the failed read. ReadAvailable then accepts the
    // shortfall and returns the 2 bytes it got out of 8.
    Binary.Seek(4, FSM_BEGIN);
    EXPECT_EQ(Binary.ReadAvailable(Buffer, 8), 2u);
    EXPECT_EQ(std::string(Buffer, 2), "ef");

    Binary.Seek(2, FSM_BEGIN);
    YString Rest("x");
    // With false the rest of the file is appended to what the string holds, giving "x" plus
    // "cdef". With true, below, the old text is dropped first.
    Binary.ReadToString(Rest, false);
    EXPECT_EQ(Text(Rest), "xcdef");
    Binary.Seek(5, FSM_BEGIN);
    Binary.ReadToString(Rest, true);
    EXPECT_EQ(Text(Rest), "f");

    // A closed file is a misuse that is reported, not a crash.
    Binary.Close();
    // The message quotes the condition that failed, so renaming that member in the class changes
    // this expected text.
    EXPECT_EQ(ErrorOf([&] { Binary.Read(Buffer, 1); }), "Verification failed: \"m_pFile\".");
}

TEST_F(File, TextWritersWriteInOrder)
{
    TFile Out(Path("a.txt"), TFile::OPEN_WRITE_TEXT);
    YStrings Lines;
    Lines.AddLast(YString("x"));
    Lines.AddLast(YString("y"));
    // Each writer returns the file, so calls can be chained. The list puts a line break after each
    // item, and WriteEOL adds a further one, which makes the empty line in the result.
    Out.WriteString("a", FWSM_AS_IS).IndentString(3, ' ').WriteStrings(Lines).WriteEOL();
    // WriteFromString takes at most the given number of characters, "ab" out of "abcdef", and
    // YRB_NPOS stands for the whole string.
    Out.WriteString("end", FWSM_WITH_EOL)
        .WriteFromString("abcdef", 2)
        .WriteFromString("xyz", YRB_NPOS);
    Out.Close();
    EXPECT_EQ(ReadBytes("a.txt"), "a   x\ny\n\nend\nabxyz");
}

TEST_F(File, SyncFlushesOnlyAfterAWrite)
{
    TFile Out(Path("a.txt"), TFile::OPEN_WRITE_TEXT);
    testing::internal::CaptureStdout();
    // Nothing has been written yet, so there is nothing to flush and the result is 0.
    EXPECT_EQ(Out.Sync(), 0);
    Out.WriteString("line", FWSM_WITH_EOL);
    // The line is still in the buffer, so a reader sees an empty file until Sync is called.
    EXPECT_EQ(ReadBytes("a.txt"), "");
    EXPECT_EQ(Out.Sync(), 0);
    EXPECT_EQ(ReadBytes("a.txt"), "line\n");
    // Sync prints only on failure, so successful calls must leave the captured output empty.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    // Calling Sync on a file that was never opened is allowed and returns 0, unlike Read, which
    // reports it as misuse.
    TFile Closed(Path("a.txt"));
    EXPECT_EQ(Closed.Sync(), 0);
}

// What is flushed is in the file for every reader, and a flush after a
// flush, or of nothing, writes nothing more.
TEST_F(File, FlushHandsTheBufferToTheSystem)
{
    TFile Out(Path("a.txt"), TFile::OPEN_WRITE_BINARY);
    Out.Write("rec1", 4);
    EXPECT_EQ(ReadBytes("a.txt"), "");
    Out.Flush().Flush();
    EXPECT_EQ(ReadBytes("a.txt"), "rec1");
    Out.Write("rec2", 4).Flush();
    EXPECT_EQ(ReadBytes("a.txt"), "rec1rec2");
    EXPECT_EQ(Out.GetLength(), 8u);
}

// /dev/full accepts the open and refuses every flush, as a full disk does.
class FullDevice : public File
{
protected:
    // A skip in SetUp keeps the test body from running, so systems without this device report the
    // tests as skipped, not failed.
    void SetUp() override
    {
        File::SetUp();
        if (!FileExists("/dev/full"))
            GTEST_SKIP() << "no /dev/full";
    }
};

TEST_F(FullDevice, FailedSyncIsPrintedAndReturned)
{
    TFile Full("/dev/full", TFile::OPEN_WRITE);
    // Capturing flushes every stream, so it comes before the write.
    testing::internal::CaptureStdout();
    // Ten bytes fit into the buffer, so the write itself succeeds and the full device is noticed
    // only when the buffer is handed over.
    Full.Write("0123456789", 10);
    const int iError = Full.Sync();
    EXPECT_EQ(iError, ENOSPC);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "TFile::Sync(): errno=" + std::to_string(ENOSPC) + "\n");
    // The failure is reported once. With no write in between, the next Sync has nothing to do and
    // returns 0.
    EXPECT_EQ(Full.Sync(), 0);
}

TEST_F(FullDevice, FailedFlushIsAWriteError)
{
    TFile Full("/dev/full", TFile::OPEN_WRITE);
    Full.Write("0123456789", 10);
    // Flush raises the failure as an error, where Sync prints it and returns the errno value.
    EXPECT_EQ(ErrorOf([&] { Full.Flush(); }), "Error writing file \"/dev/full\".");
}

TEST_F(FullDevice, LostBufferedDataIsReportedByCloseAndCopy)
{
    TFile Full("/dev/full", TFile::OPEN_WRITE);
    Full.Write("0123456789", 10);
    // Close is the last chance to report bytes that never arrived. It raises the error but still
    // leaves the file closed, so it need not be called again.
    EXPECT_EQ(ErrorOf([&] { Full.Close(); }), "Error writing file \"/dev/full\".");
    EXPECT_FALSE(Full.IsOpen());

    WriteBytes("small.bin", "0123456789");
    // The 10 bytes meet the full device only when the target's buffer is emptied at the end, so a
    // copy that ignored that step would claim success.
    EXPECT_EQ(ErrorOf([&] { TFile::Copy(Path("small.bin"), "/dev/full"); }),
              "Error writing file \"/dev/full\".");
}

// Reads holds the expected results of consecutive ReadString calls on one open file, in order.
struct TReadStringCase
{
    const char* pszName;
    std::string Bytes;
    TFileReadStringMode Mode;
    std::vector<std::string> Reads;
};

TEST_F(File, ReadStringStripsTheLineBreakInModeOneOnly)
{
    // One call returns at most 999 characters, so this line of 1500 comes back as 999 and then
    // 501. The line break belongs to the second piece only.
    const std::string Long(1500, 'x');
    // Without the line break, one LF and one CR before it are dropped: "abc\r\r\n" keeps its first
    // CR. A CR at the very end goes too, even with no LF after it. Reading on after the last break
    // gives an empty string, not an error.
    const TReadStringCase Cases[] = {
        {"crlf", "abc\r\nd", FRSM_WITHOUT_EOL, {"abc", "d"}},
        {"lf", "abc\nd", FRSM_WITHOUT_EOL, {"abc", "d"}},
        {"last cr", "abc\r", FRSM_WITHOUT_EOL, {"abc"}},
        {"two cr", "abc\r\r\n", FRSM_WITHOUT_EOL, {"abc\r"}},
        {"as read", "abc\r\nd", FRSM_AS_READ, {"abc\r\n", "d"}},
        {"end", "abc\n", FRSM_WITHOUT_EOL, {"abc", ""}},
        {"long", Long + "\n", FRSM_WITHOUT_EOL, {Long.substr(0, 999), Long.substr(999)}},
        {"long as read", Long + "\n", FRSM_AS_READ, {Long.substr(0, 999), Long.substr(999) + "\n"}},
    };
    for (const TReadStringCase& Case : Cases)
    {
        WriteBytes("a.txt", Case.Bytes);
        TFile Lines(Path("a.txt"), TFile::OPEN_READ_TEXT);
        for (const std::string& Expected : Case.Reads)
            EXPECT_EQ(Text(Lines.ReadString(Case.Mode)), Expected) << Case.pszName;
    }
}

// Lines is what a single ReadStrings call should leave in the list.
struct TReadStringsCase
{
    std::string Bytes;
    unsigned uiFlags;
    std::vector<std::string> Lines;
};

// A text file knows its end only after a read has run into it, so a final line break is followed
// by one more, empty line, and an empty file gives one empty line. A binary file compares position
// and length before reading and gives neither.
TEST_F(File, ReadStringsInTextModeSeesTheEndOnlyAfterMeetingIt)
{
    const TReadStringsCase Cases[] = {
        {"a\nb", TFile::OPEN_READ_TEXT, {"a", "b"}},
        {"a\nb\n", TFile::OPEN_READ_TEXT, {"a", "b", ""}},
        {"a\r\nb\r\n", TFile::OPEN_READ_TEXT, {"a", "b", ""}},
        {"", TFile::OPEN_READ_TEXT, {""}},
        {"a\nb\n", TFile::OPEN_READ_BINARY, {"a", "b"}},
        {"a\nb", TFile::OPEN_READ_BINARY, {"a", "b"}},
        {"", TFile::OPEN_READ_BINARY, {}},
    };
    for (const TReadStringsCase& Case : Cases)
    {
        WriteBytes("a.txt", Case.Bytes);
        TFile Lines(Path("a.txt"), Case.uiFlags);
        YStrings List;
        Lines.ReadStrings(List, true);
        EXPECT_EQ(Items(List), Case.Lines) << Case.Bytes << " flags " << Case.uiFlags;
    }
}

TEST_F(File, ReadStringsAppendsAndPointsAtTheFirstNewLine)
{
    WriteBytes("a.txt", "a\nb");
    TFile Lines(Path("a.txt"), TFile::OPEN_READ_TEXT);
    YStrings List;
    List.AddLast(YString("old"));
    // Receives the first item added by the call, so a caller can find the new lines behind the old
    // ones.
    TListIterator<YString> First;
    Lines.ReadStrings(List, false, &First);
    EXPECT_EQ(Items(List), (std::vector<std::string>{"old", "a", "b"}));
    ASSERT_TRUE(First.IsValid());
    EXPECT_EQ(Text(*First), "a");

    Lines.Seek(0, FSM_BEGIN);
    // With true the list is emptied first, so the first new line is also the head of the list. The
    // item pointers are compared because equal text would not prove it is the same item.
    Lines.ReadStrings(List, true, &First);
    EXPECT_EQ(Items(List), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(First.m_pItem, List.GetFirst().m_pItem);
}

TEST_F(File, LinesOfAFolderFailInsteadOfRepeatingForEver)
{
    // A folder can be opened for reading, but reading from it fails and never meets the end of the
    // file. A loop that waits only for the end would add empty lines without limit.
    TFile Directory(Folder(), TFile::OPEN_READ_TEXT);
    YStrings List;
    EXPECT_EQ(ErrorOf([&] { Directory.ReadStrings(List, true); }),
              "Error reading from file " + Quoted(Folder()) + ".");
}

TEST_F(File, ReadStringsStopsAtTheEndOfABinaryFileCutByOthers)
{
    WriteBytes("a.bin", "a\nb\nc\n");
    TFile Binary(Path("a.bin"), TFile::OPEN_READ_BINARY);
    // The length known from opening stays 6 while only "a\n" is left on disk. The second read
    // meets the real end and gives an empty line, and the loop must stop there although position 2
    // is still below 6.
    ASSERT_EQ(truncate(Path("a.bin"), 2), 0);
    YStrings List;
    Binary.ReadStrings(List, true);
    EXPECT_EQ(Items(List), (std::vector<std::string>{"a", ""}));
}

TEST_F(File, SetLengthCutsAndExtendsOnDisk)
{
    WriteBytes("a.bin", Bytes100());
    TFile Binary(Path("a.bin"), TFile::OPEN_READ | TFile::OPEN_WRITE);
    // Position 50 lies inside the old length of 100 but outside the new one of 20. SetLength with
    // true brings it back all the same, so Tell may exceed GetLength afterwards.
    Binary.Seek(50, FSM_BEGIN);
    // The position is restored against the length before the cut.
    Binary.SetLength(20, true);
    EXPECT_EQ(Binary.GetLength(), 20u);
    EXPECT_EQ(Binary.Tell(), 50);
    EXPECT_EQ(ReadBytes("a.bin"), Bytes100().substr(0, 20));

    // Extending from 20 to 30 fills the gap with zero bytes; the cut bytes do not return.
    Binary.SetLength(30, false);
    EXPECT_EQ(ReadBytes("a.bin"), Bytes100().substr(0, 20) + std::string(10, '\0'));
    // Binary seeks are bounded by the known length, so reaching 30 shows that SetLength updated
    // it.
    Binary.Seek(30, FSM_BEGIN);
    EXPECT_TRUE(Binary.IsEndOfFile());

    // Buffered writes do not come back past the cut.
    Binary.Seek(0, FSM_BEGIN);
    // These 4 bytes may still be buffered when the file is cut to 2. If they were flushed only
    // after the cut, the file would grow to 4 again.
    Binary.Write("ABCD", 4);
    Binary.SetLength(2, false);
    Binary.Close();
    EXPECT_EQ(ReadBytes("a.bin"), "AB");

    TFile Missing(Path("none.bin"));
    EXPECT_EQ(ErrorOf([&] { Missing.SetLength(10, false); }), "Error setting end of file " +
                                                                  Quoted(Path("none.bin")) +
                                                                  " (error code: 0x00000002 - ).");
}

TEST_F(File, RemovingAnOpenFileFails)
{
    WriteBytes("a.bin", "x");
    TFile Open(Path("a.bin"), TFile::OPEN_READ_BINARY);
    // The global error text is cleared first, so that finding it empty afterwards shows that the
    // quiet form of Remove left no message.
    GetErrorText() = "";
    EXPECT_FALSE(Open.Remove(true));
    EXPECT_EQ(Text(GetErrorText()), "");
    // POSIX itself lets an open file be unlinked; this refusal comes from TFile, which reports
    // EBUSY and leaves the file in place.
    EXPECT_EQ(ErrorOf([&] { Open.Remove(false); }),
              "Error deleting file " + Quoted(Path("a.bin")) + ErrnoTail(EBUSY));
    EXPECT_TRUE(Exists("a.bin"));

    Open.Close();
    EXPECT_TRUE(Open.Remove(false));
    EXPECT_FALSE(Exists("a.bin"));
    // For a file that is missing, the quiet form returns false and the other raises ENOENT.
    // RemoveFileIfPresent, tested next, is for callers to whom absence is fine.
    EXPECT_FALSE(RemoveFile(Path("a.bin"), true));
    EXPECT_EQ(ErrorOf([&] { RemoveFile(Path("a.bin"), false); }),
              "Error deleting file " + Quoted(Path("a.bin")) + ErrnoTail(ENOENT));
}

// A file that is not there counts as removed; one that cannot be removed
// (a folder that holds a file) is an error and stays.
TEST_F(File, RemovingAFileThatIsNotThereIsNoError)
{
    WriteBytes("a.bin", "x");
    EXPECT_EQ(ErrorTextOf([&] { RemoveFileIfPresent(Path("a.bin")); }), "");
    EXPECT_FALSE(Exists("a.bin"));
    EXPECT_EQ(ErrorTextOf([&] { RemoveFileIfPresent(Path("a.bin")); }), "");
    ASSERT_EQ(mkdir(Path("full"), 0755), 0);
    WriteBytes("full/a.bin", "x");
    // 0x27 is 39, the Linux value of ENOTEMPTY, so this expectation is tied to that platform.
    EXPECT_EQ(ErrorOf([&] { RemoveFileIfPresent(Path("full")); }),
              "Error deleting file " + Quoted(Path("full")) + " (error code: 0x00000027 - ).");
    EXPECT_TRUE(Exists("full/a.bin"));
}

TEST_F(File, RenameKeepsTheFileOpenUnderItsNewName)
{
    TFile Renamed(Path("a.bin"), TFile::OPEN_WRITE_BINARY);
    Renamed.Write("ab", 2);
    // The first 2 bytes may still be buffered at the time of the rename. They and the 2 written
    // later must end up in the same file, now under its new name.
    Renamed.Rename(Path("b.bin"));
    EXPECT_EQ(Text(Renamed.GetName()), Text(Path("b.bin")));
    EXPECT_TRUE(Renamed.IsOpen());
    Renamed.Write("cd", 2);
    Renamed.Close();
    EXPECT_EQ(ReadBytes("b.bin"), "abcd");
    EXPECT_FALSE(Exists("a.bin"));

    TFile Missing(Path("none"));
    EXPECT_EQ(ErrorOf([&] { Missing.Rename(Path("other")); }), "Unable to rename file " +
                                                                   Quoted(Path("none")) + " to " +
                                                                   Quoted(Path("other")) + ".");
    // A failed rename must not change the bound name, or later calls would work on a file that was
    // never made.
    EXPECT_EQ(Text(Missing.GetName()), Text(Path("none")));
}

TEST_F(File, CopyMovesEveryChunk)
{
    std::string Big;
    // Adding i / 256 makes neighbouring blocks of 256 bytes differ: byte 0 is 0 and byte 256 is 1.
    // Without it the pattern would repeat every 256 bytes and a shift by a whole block would not
    // show.
    for (size_t i = 0; i < 200000; ++i)
        Big += static_cast<char>(i * 7 + i / 256);
    WriteBytes("big.bin", Big);
    WriteBytes("target.bin", "older and longer content");
    TFile::Copy(Path("big.bin"), Path("target.bin"));
    EXPECT_EQ(ReadBytes("target.bin"), Big);

    WriteBytes("empty.bin", "");
    // An empty source has nothing to move, yet the target must still be emptied, or created if it
    // is missing.
    TFile::Copy(Path("empty.bin"), Path("target.bin"));
    EXPECT_EQ(ReadBytes("target.bin"), "");
    TFile::Copy(Path("empty.bin"), Path("new.bin"));
    EXPECT_TRUE(Exists("new.bin"));
}

TEST_F(File, CopyOfAMissingSourceLeavesTheTargetUntouched)
{
    WriteBytes("target.bin", "kept");
    // The source has to be opened before the target is emptied or created; in the other order a
    // mistyped source name would destroy the target.
    EXPECT_EQ(ErrorOf([&] { TFile::Copy(Path("none.bin"), Path("target.bin")); }),
              "File not found: " + Quoted(Path("none.bin")) + ".");
    EXPECT_EQ(ReadBytes("target.bin"), "kept");
    EXPECT_EQ(ErrorOf([&] { TFile::Copy(Path("none.bin"), Path("new.bin")); }),
              "File not found: " + Quoted(Path("none.bin")) + ".");
    EXPECT_FALSE(Exists("new.bin"));
}

TEST_F(File, OpenerClosesButKeepsTheBinding)
{
    WriteBytes("a.bin", "x");
    TFile Bound(Path("a.bin"));
    {
        // The opener opens the file for the length of this scope and closes it at the end, but the
        // name stays bound until Release.
        TFileOpener Opener(Bound, TFile::OPEN_READ_BINARY);
        EXPECT_TRUE(Bound.IsOpen());
    }
    EXPECT_FALSE(Bound.IsOpen());
    EXPECT_EQ(Text(Bound.GetName()), Text(Path("a.bin")));
    Bound.Release();
    EXPECT_EQ(Text(Bound.GetName()), "");
}

TEST_F(File, ArrayItemsRoundTrip)
{
    TArray<uint32_t, true> Written(5);
    // The four bytes of an item differ from one another, as in 0x02040608 for index 1, so a wrong
    // byte order or offset would show.
    for (size_t i = 0; i < Written.GetN(); ++i)
        Written[i] = static_cast<uint32_t>(0x01020304u * (i + 1));
    {
        TFile Out(Path("a.bin"), TFile::OPEN_WRITE_BINARY);
        WriteItems(Written, Out);
    }
    // Five items of 4 bytes make exactly 20, so no count is stored and the reader must size its
    // array beforehand.
    EXPECT_EQ(GetFileLength(Path("a.bin")), 20u);

    TArray<uint32_t, true> Read(5);
    TFile In(Path("a.bin"), TFile::OPEN_READ_BINARY);
    EXPECT_EQ(&ReadItems(Read, In), &Read);
    EXPECT_EQ(Read.GetN(), 5u);
    for (size_t i = 0; i < Read.GetN(); ++i)
        EXPECT_EQ(Read[i], Written[i]) << i;

    In.Seek(0, FSM_BEGIN);
    // Six items need 24 bytes and the file has 20, so the read fails, and the array keeps its size
    // of 6.
    TArray<uint32_t, true> TooMany(6);
    EXPECT_EQ(ErrorOf([&] { ReadItems(TooMany, In); }),
              "Error reading from file " + Quoted(Path("a.bin")) + ".");
    EXPECT_EQ(TooMany.GetN(), 6u);
}

TEST_F(File, FilesTravelInsideAStreamWithTheirLength)
{
    const std::string Content = "0123456789abcdefghij";
    WriteBytes("in.bin", Content);
    {
        TFile Stream(Path("stream.bin"), TFile::OPEN_WRITE_BINARY);
        Stream.Write("head", 4);
        StreamWriteFile(Stream, Path("in.bin"), 7);
    }
    // The length 20 is stored as four bytes, lowest first: 14 00 00 00. The string is given its
    // size of 8 because the zero bytes would otherwise end it early.
    EXPECT_EQ(ReadBytes("stream.bin"), std::string("head\x14\0\0\0", 8) + Content);

    TFile Stream(Path("stream.bin"), TFile::OPEN_READ_BINARY);
    // Skips "head", since the reader expects to stand on the length field. Reading must then use
    // up exactly the 4 length bytes and the 20 of content, which the end check confirms.
    Stream.Seek(4, FSM_BEGIN);
    StreamReadFile(Stream, Path("out.bin"), 3);
    EXPECT_EQ(ReadBytes("out.bin"), Content);
    EXPECT_TRUE(Stream.IsEndOfFile());
}

// ---------------------------------------------------------------------------
// Replacing a whole file

// The replace helper's system calls are the test's for its duration; folder
// syncs are counted.
class ReplaceFileTest : public File
{
protected:
    void SetUp() override
    {
        File::SetUp();
        // The table is saved before any entry is changed, so TearDown can put the real calls back
        // even when a test has replaced several.
        m_SavedCalls = g_ReplaceFileCalls;
        ms_szFolderSyncs = 0;
        g_ReplaceFileCalls.m_pSyncFolder = CountFolderSync;
    }
    void TearDown() override
    {
        // The table is global, so a replacement left in it would make later tests fail.
        g_ReplaceFileCalls = m_SavedCalls;
        File::TearDown();
    }

    // Counts the call and still does the real sync. It is static because the table takes plain
    // function pointers, which is also why the counter is static.
    static int CountFolderSync(int iFolder)
    {
        ++ms_szFolderSyncs;
        return fsync(iFolder);
    }

    // stat follows symbolic links, so this gives the mode of the file behind a link. The mask
    // keeps the permission bits with set-user, set-group and sticky, and drops the file type.
    mode_t ModeOf(const char* pszName) const
    {
        struct stat Status;
        EXPECT_EQ(stat(Path(pszName), &Status), 0) << pszName;
        return Status.st_mode & 07777;
    }

    bool IsLink(const char* pszName) const
    {
        // lstat looks at the link itself; stat would follow it and never report a link.
        struct stat Status;
        return lstat(Path(pszName), &Status) == 0 && S_ISLNK(Status.st_mode);
    }

    // The folder holds no temporary of a replacement.
    bool HasNoTemporary() const
    {
        // Names of temporaries end in '~', as GetReplaceTempName builds them, so a test must not
        // leave other files with such an ending in the folder.
        for (const auto& Entry : std::filesystem::directory_iterator(std::string(Folder())))
            if (Entry.path().filename().string().back() == '~')
                return false;
        return true;
    }

    void Replace(const char* pszName, const std::string& Bytes) const
    {
        ReplaceFile(Path(pszName), Bytes.data(), Bytes.size());
    }

    static size_t ms_szFolderSyncs;
    TReplaceFileCalls m_SavedCalls;
};

size_t ReplaceFileTest::ms_szFolderSyncs = 0;

// The tail of a message in the error-code form.
std::string ErrorCode(int iError)
{
    // Unlike in ErrnoTail, nothing follows the dash, because these errors carry the code without a
    // description. EIO, which is 5, gives 0x00000005.
    char szText[64];
    snprintf(szText, sizeof(szText), " (error code: 0x%.8X - ).", static_cast<unsigned>(iError));
    return szText;
}

mode_t CreateMode()
{
    // The mask can be read only by setting it, so it is set to 0 and put back at once. With a mask
    // of 022 a new file gets 0644. The mask belongs to the whole process, so a file made by
    // another thread in between would be affected.
    const mode_t Mask = umask(0);
    umask(Mask);
    return 0666 & ~Mask;
}

TEST_F(ReplaceFileTest, ReplacesTheWholeFileAndKeepsItsKind)
{
    struct TCase
    {
        const char* pszWhat;
        std::function<void()> Prepare;
        const char* pszName;    // the name given to ReplaceFile
        const char* pszWritten; // the file that gets the bytes
        mode_t Mode;
    };
    // An existing file hands its mode on to its replacement, and a new one gets the default mode.
    // For a link the bytes go to the file it points to and the link stays, even when that file
    // does not exist yet.
    const TCase Cases[] = {
        {"plain file", [&] { WriteBytes("a.conf", "old and longer"); }, "a.conf", "a.conf",
         CreateMode()},
        {"0600 file stays 0600",
         [&]
         {
             WriteBytes("b.conf", "old");
             chmod(Path("b.conf"), 0600);
         },
         "b.conf", "b.conf", 0600},
        {"new file", [] {}, "c.conf", "c.conf", CreateMode()},
        {"symbolic link",
         [&]
         {
             WriteBytes("real.conf", "old");
             chmod(Path("real.conf"), 0640);
             // The link text is relative to the folder of the link, so the target has to be
             // resolved from there and not from the working directory.
             ASSERT_EQ(symlink("real.conf", Path("link.conf")), 0);
         },
         "link.conf", "real.conf", 0640},
        {"link to a missing file", [&] { ASSERT_EQ(symlink("made.conf", Path("dangling")), 0); },
         "dangling", "made.conf", CreateMode()},
        {"stale temporary",
         [&]
         {
             // This is the temporary name that belongs to d.conf, as if left by an interrupted
             // run. Neither its contents nor its mode of 0777 may reach the new file.
             WriteBytes(".d_conf~", "stale");
             chmod(Path(".d_conf~"), 0777);
         },
         "d.conf", "d.conf", CreateMode()},
    };
    for (const TCase& Case : Cases)
    {
        Case.Prepare();
        // An ASSERT inside a Prepare lambda leaves only the lambda, so the loop has to ask for the
        // failure itself.
        ASSERT_FALSE(HasFatalFailure()) << Case.pszWhat;
        ms_szFolderSyncs = 0;
        Replace(Case.pszName, "new");
        EXPECT_EQ(ReadBytes(Case.pszWritten), "new") << Case.pszWhat;
        EXPECT_EQ(ModeOf(Case.pszWritten), Case.Mode) << Case.pszWhat;
        // The given name must be a link exactly when the bytes were expected in another file.
        EXPECT_EQ(IsLink(Case.pszName), strcmp(Case.pszName, Case.pszWritten) != 0) << Case.pszWhat;
        EXPECT_TRUE(HasNoTemporary()) << Case.pszWhat;
        EXPECT_EQ(ms_szFolderSyncs, 1u) << Case.pszWhat;
    }
}

ssize_t FailWrite(int, const void*, size_t)
{
    errno = ENOSPC;
    return -1;
}

// A disk that takes one byte per call, as a write may.
ssize_t WriteOneByte(int iFile, const void* pData, size_t)
{
    // A write may take fewer bytes than asked, so the caller has to go on from where it stopped
    // until all are written.
    return write(iFile, pData, 1);
}

int FailSync(int)
{
    errno = EIO;
    return -1;
}

int FailRename(const char*, const char*)
{
    errno = EXDEV;
    return -1;
}

TEST_F(ReplaceFileTest, AFailedStepThrowsNamesTheFileAndKeepsTheOldBytes)
{
    struct TCase
    {
        const char* pszWhat;
        std::function<void()> Script;
        const char* pszName;
        std::string Error; // then the file's name and the error code
        int iError;
        std::string Bytes;
        size_t szFolderSyncs;
    };
    // Up to the rename the old bytes survive a failure. When the folder sync fails the new bytes
    // are already there, and the count is 0 because FailSync has taken the place of the counting
    // function. An error raised through a link names the link, not its target.
    const TCase Cases[] = {
        {"write", [] { g_ReplaceFileCalls.m_pWrite = FailWrite; }, "a.conf", "Error writing file ",
         ENOSPC, "old", 0},
        {"sync", [] { g_ReplaceFileCalls.m_pSync = FailSync; }, "a.conf", "Error syncing file ",
         EIO, "old", 0},
        {"rename", [] { g_ReplaceFileCalls.m_pRename = FailRename; }, "a.conf",
         "Error replacing file ", EXDEV, "old", 0},
        {"rename through a link", [] { g_ReplaceFileCalls.m_pRename = FailRename; }, "link.conf",
         "Error replacing file ", EXDEV, "old", 0},
        // After the rename the new file is in place; the failure still counts.
        {"folder sync", [] { g_ReplaceFileCalls.m_pSyncFolder = FailSync; }, "a.conf",
         "Error syncing the folder of file ", EIO, "new", 0},
        {"no failure, one byte per write", [] { g_ReplaceFileCalls.m_pWrite = WriteOneByte; },
         "a.conf", "", 0, "new", 1},
    };
    // The link is made once, before its target exists, and has to survive all the cases.
    ASSERT_EQ(symlink("a.conf", Path("link.conf")), 0);
    for (const TCase& Case : Cases)
    {
        WriteBytes("a.conf", "old");
        // The order matters: the table is restored, the counter is put in, and only then does the
        // script run, as it may replace the folder sync as well.
        g_ReplaceFileCalls = m_SavedCalls;
        g_ReplaceFileCalls.m_pSyncFolder = CountFolderSync;
        ms_szFolderSyncs = 0;
        Case.Script();
        const std::string Expected =
            Case.Error.empty() ? ""
                               : Case.Error + Quoted(Path(Case.pszName)) + ErrorCode(Case.iError);
        EXPECT_EQ(ErrorTextOf([&] { Replace(Case.pszName, "new"); }), Expected) << Case.pszWhat;
        EXPECT_EQ(ReadBytes("a.conf"), Case.Bytes) << Case.pszWhat;
        EXPECT_TRUE(IsLink("link.conf")) << Case.pszWhat;
        EXPECT_TRUE(HasNoTemporary()) << Case.pszWhat;
        EXPECT_EQ(ms_szFolderSyncs, Case.szFolderSyncs) << Case.pszWhat;
    }
}

TEST_F(ReplaceFileTest, FailuresBeforeWritingLeaveNothingBehind)
{
    EXPECT_EQ(ErrorOf([&] { Replace("no folder/a.conf", "new"); }),
              "Error creating file " + Quoted(Path("no folder/a.conf")) + ErrorCode(ENOENT));

    // A link to itself can never be resolved, so the attempt must end with ELOOP before a
    // temporary is made.
    ASSERT_EQ(symlink("loop", Path("loop")), 0);
    EXPECT_EQ(ErrorOf([&] { Replace("loop", "new"); }),
              "Error replacing file " + Quoted(Path("loop")) + ErrorCode(ELOOP));
    EXPECT_TRUE(HasNoTemporary());
}

size_t g_szWrites = 0;

ssize_t CountWrite(int iFile, const void* pData, size_t szSize)
{
    ++g_szWrites;
    return write(iFile, pData, szSize);
}

// 100000 bytes in pieces of 10.
void WritePieces(TStream& Stream, void*)
{
    for (unsigned i = 0; i < 10000; ++i)
        Stream.StreamWrite("0123456789", 10);
}

// The 3 bytes are accepted before the error, so they must be thrown away with the temporary and
// not reach the file.
void WriteThenFail(TStream& Stream, void*)
{
    Stream.StreamWrite("new", 3);
    ThrowErrorText("The writer gave up.");
}

// A file too large to hold twice goes piece by piece through the same
// temporary, syncs and rename; the pieces are gathered into large writes.
TEST_F(ReplaceFileTest, StreamedContentsReplaceTheFileInLargeWrites)
{
    WriteBytes("big.bin", "old");
    g_ReplaceFileCalls.m_pWrite = CountWrite;
    g_szWrites = 0;
    ReplaceFile(Path("big.bin"), WritePieces, nullptr);
    std::string Expected;
    for (unsigned i = 0; i < 10000; ++i)
        Expected += "0123456789";
    EXPECT_EQ(ReadBytes("big.bin"), Expected);
    // 100000 bytes fill one buffer of 65536 and leave 34464 for a second write, instead of 10000
    // writes of 10 bytes.
    EXPECT_EQ(g_szWrites, 2u) << "two fills of the 64 KiB buffer";
    EXPECT_EQ(ms_szFolderSyncs, 1u);
    EXPECT_TRUE(HasNoTemporary());

    // Whatever the writer throws passes on; the old file stays.
    WriteBytes("big.bin", "old");
    EXPECT_EQ(ErrorOf([&] { ReplaceFile(Path("big.bin"), WriteThenFail, nullptr); }),
              "The writer gave up.");
    EXPECT_EQ(ReadBytes("big.bin"), "old");
    EXPECT_TRUE(HasNoTemporary());
}

TEST(ReplaceTempName, HoldsNoExtensionAndLiesBesideTheFile)
{
    // A dot goes in front and '~' behind, and the dots inside the file name become underscores, so
    // a search by extension does not find the temporary. The folder part stays as it is, which
    // keeps the rename within one folder.
    const std::pair<const char*, const char*> Cases[] = {
        {"/mnt/hda1/2D_0001.qvh", "/mnt/hda1/.2D_0001_qvh~"},
        {"settings.conf", ".settings_conf~"},
        {"a/b.c.d", "a/.b_c_d~"},
        {"noext", ".noext~"},
    };
    for (const auto& [pszName, pszTemp] : Cases)
        EXPECT_EQ(Text(GetReplaceTempName(pszName)), pszTemp) << pszName;
}

} // namespace
