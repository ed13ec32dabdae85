/*
 * Gathers error messages in a text kept for each thread and throws an exception that carries no
 * data of its own. The throwing functions differ in how they word the message, and they all append
 * it through ThrowErrorText. An outer block then shows the text and clears it. The block guards
 * count nesting in the same per-thread item, and the end of the outermost full guard releases the
 * thread's items.
 */
#include "YRB_YTL/debug.h"

#include "YRB_YTL/debug_message_box.h"
#include "YRB_YTL/termination.h"
#include "YRB_YTL/tls_storage.h"
#include "YRB_YTL/ytl_tls_item.h"

#include <cstring>

YString& GetErrorText()
{
    return T_YTL_TLS_Item::Get().m_ErrorText;
}

void UpdateErrorText(const char* pMessage)
{
    YString& ErrorText = GetErrorText();
    if (!ErrorText.IsEmpty())
        ErrorText += '\n';
    ErrorText += pMessage;
}

YString GetErrorDescription(unsigned long)
{
    return YString();
}

void ShowErrorText(const char* pText)
{
    // There is no thread numbering on this system, so the caption is fixed.
    DebugMessageBox("Error (ThreadID: 0)", pText);
}

void ShowAndClearErrorText()
{
    ShowErrorText(GetErrorText());
    GetErrorText() = "";
}

void _tassert(const char* pExpression, const char* pFile, int iLine)
{
    ThrowErrorText(YString("Test assertion failed: ") + pExpression + " , \"" + pFile + "\" , " +
                   iLine);
}

void ThrowErrorText(const char* pMessage)
{
    UpdateErrorText(pMessage);
    throw T_YRB_Exception();
}

void ThrowVerificationFailed(const char* pCondition)
{
    ThrowErrorText(YString("Verification failed: \"") + pCondition + "\".");
}

void ThrowVerificationFailedAt(const char* pCondition, const char* pSourceName, int iLine)
{
    ThrowErrorText(YString("Verification \"") + pCondition + "\" failed at: " + pSourceName +
                   " , " + iLine);
}

void ThrowFailureCondition(const char* pSourceName, int iLine)
{
    ThrowErrorText(YString("Failure condition at: ") + pSourceName + " , " + iLine);
}

void ThrowSystemError(const char* pMessage, unsigned long ulCode)
{
    ThrowErrorText(SystemErrorText(pMessage, ulCode));
}

namespace
{

const char* const ERROR_CODE_START = " (error code: 0x";
const char* const ERROR_CODE_END = ").";

YString ErrorCodeText(const char* pMessage, unsigned long ulCode, const char* pszDescription)
{
    // The code is shown as at least eight hexadecimal digits: 28 becomes 0x0000001C.
    return YString::Formatted("%s%s%.8lX - %s%s", pMessage, ERROR_CODE_START, ulCode,
                              pszDescription, ERROR_CODE_END);
}

} // namespace

YString SystemErrorText(const char* pMessage, unsigned long ulCode)
{
    return ErrorCodeText(pMessage, ulCode, GetErrorDescription(ulCode));
}

void ThrowErrnoError(const char* pMessage, int iErrno)
{
    // The description is taken from the returned pointer, since this form of strerror_r may leave
    // the buffer unused.
    char szBuffer[256];
    ThrowErrorText(ErrorCodeText(pMessage, static_cast<unsigned long>(iErrno),
                                 strerror_r(iErrno, szBuffer, sizeof szBuffer)));
}

// The code's part is the last of its line: a description never holds its
// start, whereas a file name may.
YString WithoutErrorCode(const char* pszLine)
{
    const YString Line(pszLine);
    const size_t szEndLength = strlen(ERROR_CODE_END);
    const size_t szStart = Line.FindRev(ERROR_CODE_START, YRB_NPOS - 1);
    if (szStart == YRB_NPOS || Line.GetLength() < szEndLength ||
        Line.Right(szEndLength) != ERROR_CODE_END)
        return Line;
    // The cut also removes the final full stop, so one is put back.
    return Line.Left(szStart) + ".";
}

YString HandleOuterBlockException()
{
    YString Text;
    try
    {
        // Throws the exception being handled again, so that the handlers below can tell its type.
        // Outside a catch block this would end the process.
        throw;
    }
    catch (const T_YRB_Exception&)
    {
        // Kept in a text of its own, because the thread's error text is emptied before the return.
        Text = GetErrorText();
        ShowErrorText(Text);
    }
    catch (const TTerminationException&)
    {
    }
    catch (...)
    {
        // Messages already in the error text are not shown in this case, yet they are cleared
        // below.
        Text = "Unhandled exception detected.";
        ShowErrorText(Text);
    }
    GetErrorText() = "";
    return Text;
}

TOuterBlockGuard::TOuterBlockGuard()
{
    ++T_YTL_TLS_Item::Get().m_szOuterBlockCounter;
}

TOuterBlockGuard::~TOuterBlockGuard()
{
    // The counter itself lives in a per-thread item, so it is brought down before the items are
    // released.
    if (--T_YTL_TLS_Item::Get().m_szOuterBlockCounter == 0)
        g_TLS_Storage.CleanThreadChain();
}

TFastOuterBlockGuard::TFastOuterBlockGuard()
{
    ++T_YTL_TLS_Item::Get().m_szOuterBlockCounter;
}

TFastOuterBlockGuard::~TFastOuterBlockGuard()
{
    // Reaching 0 here releases nothing, so the items are still there for the thread's next block.
    --T_YTL_TLS_Item::Get().m_szOuterBlockCounter;
}
