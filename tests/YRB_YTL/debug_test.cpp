/*
 * Checks how error messages gather in a text kept for the thread, how the throwing helpers word
 * them, and how the outer block turns the result into a printed box. UpdateErrorText and the
 * throwing helpers append to the text that GetErrorText gives access to; HandleOuterBlockException
 * shows it, hands it back and clears it. Outer block guards decide how long the text lives, so the
 * tests run under a guard or open their own. Boxes are printed to standard output, which the tests
 * capture and compare.
 */
#include "YRB_YTL/debug.h"

#include "YRB_YTL/debug_message_box.h"
#include "YRB_YTL/termination.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>

namespace
{

// Each test starts with a fresh, empty error text and leaves none behind.
class ErrorText : public testing::Test
{
protected:
    // As a fixture member the guard lives exactly as long as one test, and its end releases the
    // error text of the thread. A guard opened inside a test body is therefore an inner one.
    TOuterBlockGuard m_Guard;
};

TEST_F(ErrorText, MessagesAreJoinedByOneLineFeedWithoutALeadingOne)
{
    UpdateErrorText("first");
    EXPECT_STREQ(GetErrorText(), "first");
    UpdateErrorText("second");
    EXPECT_STREQ(GetErrorText(), "first\nsecond");

    // Emptying the text by assignment must also bring back the first-message case, in which no
    // line feed is put in front.
    GetErrorText() = "";
    UpdateErrorText("again");
    EXPECT_STREQ(GetErrorText(), "again");
}

TEST_F(ErrorText, ShowErrorTextPrintsCaptionAndTextQuoted)
{
    testing::internal::CaptureStdout();
    ShowErrorText("first\nsecond");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\"Error (ThreadID: 0)\": \"first\nsecond\"\n");
}

TEST(DebugMessageBox, NullTextsPrintAsEmptyAndThePrintfResultIsReturned)
{
    testing::internal::CaptureStdout();
    const int iResult = DebugMessageBox(nullptr, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\"\": \"\"\n");
    // The result is the number of characters printed: four quotes, a colon, a space and the line
    // feed make 7.
    EXPECT_EQ(iResult, 7);
}

TEST(OuterBlockGuard, OnlyTheOutermostGuardReleasesTheThreadsItems)
{
    {
        TOuterBlockGuard Outer;
        UpdateErrorText("kept");
        {
            // This guard ends while Outer is still open, so the text must survive it.
            TOuterBlockGuard Inner;
        }
        EXPECT_STREQ(GetErrorText(), "kept");
        {
            TFastOuterBlockGuard Fast;
        }
        EXPECT_STREQ(GetErrorText(), "kept");
    }
    EXPECT_TRUE(GetErrorText().IsEmpty()) << "a fresh item after the release";

    {
        // No other guard is open here, so the fast guard is the outermost one and must still leave
        // the text in place.
        TFastOuterBlockGuard Fast;
        UpdateErrorText("still here");
    }
    EXPECT_STREQ(GetErrorText(), "still here") << "a fast guard never releases";
    // Leaves no items of this thread behind for the next test.
    TOuterBlockGuard Release;
}

TEST_F(ErrorText, GetErrorDescriptionIsAlwaysEmpty)
{
    EXPECT_TRUE(GetErrorDescription(0).IsEmpty());
    EXPECT_TRUE(GetErrorDescription(2).IsEmpty());
    EXPECT_TRUE(GetErrorDescription(0xFFFFFFFFul).IsEmpty());
}

TEST_F(ErrorText, MessageShapesAppendTheirTextAndThrow)
{
    // The check macros put the spelling of their condition into the message, so these variable
    // names are part of the expected texts and cannot be renamed alone.
    const int iOne = 1, iTwo = 2;
    const char* pTextContainer = nullptr;
    const struct
    {
        // The std::function type lets lambdas with and without captures share one table.
        std::function<void()> Fail;
        const char* pExpected;
    } Cases[] = {
        {[] { ThrowErrorText("plain"); }, "plain"},
        {[&] { YRB_CHECK(iTwo < iOne); }, "Verification failed: \"iTwo < iOne\"."},
        {[&] { YRB_CHECK_AT(pTextContainer, "YRB_SDL/sdl_control.h", 212); },
         "Verification \"pTextContainer\" failed at: YRB_SDL/sdl_control.h , 212"},
        {[] { ThrowFailureCondition("tokens", 77); }, "Failure condition at: tokens , 77"},
        {[] { ThrowSystemError("Error creating event", 0); },
         "Error creating event (error code: 0x00000000 - )."},
        {[] { ThrowSystemError("Cannot open", 0xABCDEF12ul); },
         "Cannot open (error code: 0xABCDEF12 - )."},
        {[] { ThrowErrnoError("Cannot create", ENOENT); },
         "Cannot create (error code: 0x00000002 - No such file or directory)."},
        {[] { _tassert("a == b", "unit.cpp", 12); },
         "Test assertion failed: a == b , \"unit.cpp\" , 12"},
    };
    for (const auto& Case : Cases)
    {
        // Messages are appended to what is there, so without this the second case would start with
        // "plain" and a line feed.
        GetErrorText() = "";
        EXPECT_THROW(Case.Fail(), T_YRB_Exception) << Case.pExpected;
        EXPECT_STREQ(GetErrorText(), Case.pExpected);
    }
}

TEST_F(ErrorText, PassingChecksAndSystemErrorTextAddNothing)
{
    const int iOne = 1;
    YRB_CHECK(iOne == 1);
    YRB_CHECK_AT(iOne == 1, "unit", 1);
    // SystemErrorText only builds the text. The code is padded to eight hexadecimal digits, so 5
    // becomes 0x00000005, and the part after the dash is empty because GetErrorDescription gives
    // no text.
    EXPECT_STREQ(SystemErrorText("Failed", 5), "Failed (error code: 0x00000005 - ).");
    EXPECT_TRUE(GetErrorText().IsEmpty());
}

// A box shows a failed call's message without its code; other lines, and
// a file name that only looks like a code, stay whole.
TEST_F(ErrorText, TheErrorCodeLeavesALineForTheDisplay)
{
    // What is cut is a closing part that runs from " (error code: 0x" to the final ")."; the full
    // stop stays. In the third line the same words also stand inside the file name, and just the
    // last occurrence goes. The fifth line lacks the closing bracket and so stays whole.
    const struct
    {
        const char* pLine;
        const char* pExpected;
    } Cases[] = {
        {"Error writing file \"/mnt/hda1/3D_0001.add\" (error code: 0x0000001C - ).",
         "Error writing file \"/mnt/hda1/3D_0001.add\"."},
        {"Cannot create (error code: 0x00000002 - No such file or directory).", "Cannot create."},
        {"Error opening file \"/mnt/hda1/a (error code: 0x1).add\" (error code: 0x00000002 - ).",
         "Error opening file \"/mnt/hda1/a (error code: 0x1).add\"."},
        {"Error writing file \"/mnt/hda1/2D_0001.mrk\".",
         "Error writing file \"/mnt/hda1/2D_0001.mrk\"."},
        {"Verification failed: \"x (error code: 0x1\".",
         "Verification failed: \"x (error code: 0x1\"."},
        {"", ""},
    };
    for (const auto& Case : Cases)
        EXPECT_STREQ(WithoutErrorCode(Case.pLine), Case.pExpected) << Case.pLine;
}

TEST_F(ErrorText, OuterBlockHandlerShowsAndClearsByExceptionKind)
{
    const std::string Caption = "\"Error (ThreadID: 0)\": ";
    // A reported failure adds its message to the stale text and shows both lines. Memory and
    // foreign exceptions carry no message of their own, so a fixed sentence takes the place of the
    // stale text. Termination is an ordinary way to end and shows nothing.
    const struct
    {
        const char* pName;
        std::function<void()> Throw;
        std::string Expected;
        // The text the handler gives back.
        std::string Shown;
    } Cases[] = {
        {"reported failure", [] { ThrowErrorText("boom"); }, Caption + "\"stale\nboom\"\n",
         "stale\nboom"},
        {"termination", [] { throw TTerminationException("unit", 1); }, "", ""},
        {"memory", [] { throw T_YRB_MemoryException(); },
         Caption + "\"Unhandled exception detected.\"\n", "Unhandled exception detected."},
        {"foreign", [] { throw 5; }, Caption + "\"Unhandled exception detected.\"\n",
         "Unhandled exception detected."},
    };
    for (const auto& Case : Cases)
    {
        // Leftover text makes the difference visible between appending to it, replacing it and
        // dropping it.
        GetErrorText() = "stale";
        testing::internal::CaptureStdout();
        YString Shown;
        try
        {
            Case.Throw();
        }
        catch (...)
        {
            // The handler gets no argument and tells the kinds apart by the exception being
            // handled, so it has to be called inside the catch block.
            Shown = HandleOuterBlockException();
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), Case.Expected) << Case.pName;
        EXPECT_STREQ(Case.Shown.c_str(), Shown) << Case.pName;
        EXPECT_TRUE(GetErrorText().IsEmpty()) << Case.pName;
    }
}

} // namespace
