#ifndef YRB_YTL_DEBUG_H
#define YRB_YTL_DEBUG_H

#include "YRB_YTL/ystring.h"

// A failing operation appends a message to its thread's error text and
// throws T_YRB_Exception, which carries nothing; whoever catches it shows or
// logs the text and clears it by assigning an empty text.
YString& GetErrorText();
// Messages are separated by one line feed; the text never starts with one.
void UpdateErrorText(const char* pMessage);
// The system has no descriptions of its error codes: always the empty text.
YString GetErrorDescription(unsigned long ulCode);
// Prints the text on standard output under the caption "Error (ThreadID: 0)".
void ShowErrorText(const char* pText);
// Prints the calling thread's error text so and clears it: for a failure
// that is caught and only logged.
void ShowAndClearErrorText();

[[noreturn]] void _tassert(const char* pExpression, const char* pFile, int iLine);

// The message shapes shared by the whole system. Each appends its message to
// the error text and throws T_YRB_Exception.
[[noreturn]] void ThrowErrorText(const char* pMessage);
[[noreturn]] void ThrowVerificationFailed(const char* pCondition);
[[noreturn]] void ThrowVerificationFailedAt(const char* pCondition, const char* pSourceName,
                                            int iLine);
// An impossible case, such as the default branch of a switch over an enumeration.
[[noreturn]] void ThrowFailureCondition(const char* pSourceName, int iLine);
// A failed system call; callers without a code of their own pass 0.
[[noreturn]] void ThrowSystemError(const char* pMessage, unsigned long ulCode);
// The same text, for callers that only print it.
YString SystemErrorText(const char* pMessage, unsigned long ulCode);
// A failed call that set errno, in the same shape with the system's own
// description of the code, so that the operator learns why (a full or
// read-only disk, a missing folder).
[[noreturn]] void ThrowErrnoError(const char* pMessage, int iErrno);
// A line of an error text as a box on the display shows it: the message of
// a failed system call without the code the two above add ("Error writing
// file "x" (error code: 0x0000001C - )." gives "Error writing file "x"."),
// any other line as it is.
YString WithoutErrorCode(const char* pszLine);

// A failed verification inside an operation; the message quotes the condition
// as written.
#define YRB_CHECK(Condition)                                                                       \
    do                                                                                             \
    {                                                                                              \
        if (!(Condition))                                                                          \
            ::ThrowVerificationFailed(#Condition);                                                 \
    } while (0)

// The same with a fixed place (see the places in messages in exceptions.h),
// for operations inline in headers, whose message must not depend on the unit
// that includes them.
#define YRB_CHECK_AT(Condition, SourceName, Line)                                                  \
    do                                                                                             \
    {                                                                                              \
        if (!(Condition))                                                                          \
            ::ThrowVerificationFailedAt(#Condition, SourceName, Line);                             \
    } while (0)

// To be called inside catch (...) of main and of every thread procedure:
// shows what the caught exception left in the error text (a termination shows
// nothing, an unknown exception a fixed message) and clears the text. Gives
// the text shown, for a caller that reports it elsewhere as well.
YString HandleOuterBlockException();

// Marks the outermost block of a thread. Every thread procedure of the
// system, and main, opens a TOuterBlockGuard before anything else and lets it
// end after its handlers: only the end of the outermost guard releases all
// the thread's per-thread items (error text, formatting buffer and the items
// of the toolkit and the application). A thread without one keeps its items
// until the process ends. Nested guards only count.
class TOuterBlockGuard
{
public:
    TOuterBlockGuard();
    ~TOuterBlockGuard();

    TOuterBlockGuard(const TOuterBlockGuard&) = delete;
    TOuterBlockGuard& operator=(const TOuterBlockGuard&) = delete;
};

// Counts like TOuterBlockGuard but never releases anything, for blocks that
// run often and must not lose the thread's items.
class TFastOuterBlockGuard
{
public:
    TFastOuterBlockGuard();
    ~TFastOuterBlockGuard();

    TFastOuterBlockGuard(const TFastOuterBlockGuard&) = delete;
    TFastOuterBlockGuard& operator=(const TFastOuterBlockGuard&) = delete;
};

#endif
