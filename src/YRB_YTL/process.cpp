/*
 * Commands reach the system through one function pointer, g_pShellCommandRunner, which starts out
 * as RunThroughShell and can be swapped at run time. The overload with arguments first builds the
 * complete command text and then takes the same path, so a replacement runner receives the final,
 * quoted text.
 */
#include "YRB_YTL/process.h"

#include "YRB_YTL/debug.h"

#include <cstdlib>
#include <sys/wait.h>

namespace
{

int RunThroughShell(const char* pCommand)
{
    const int iStatus = system(pCommand);
    // A shell ended by a signal has no exit status and so answers -1, like a failed start; a
    // normal exit gives 0 to 255.
    if (iStatus == -1 || !WIFEXITED(iStatus))
        return -1;
    return WEXITSTATUS(iStatus);
}

TShellCommandRunner g_pShellCommandRunner = RunThroughShell;

} // namespace

int RunShellCommand(const char* pCommand)
{
    return g_pShellCommandRunner(pCommand);
}

TShellCommandRunner SetShellCommandRunner(TShellCommandRunner pRunner)
{
    const TShellCommandRunner pOld = g_pShellCommandRunner;
    g_pShellCommandRunner = pRunner ? pRunner : RunThroughShell;
    return pOld;
}

// Single quotes keep every character literal except the single quote itself,
// which is closed, escaped and reopened.
YString QuoteShellArgument(const char* pArgument)
{
    YRB_CHECK(pArgument);
    YString Quoted("'");
    for (const char* p = pArgument; *p; ++p)
    {
        // For example, it's becomes 'it'\''s'.
        if (*p == '\'')
            Quoted += "'\\''";
        else
            Quoted += *p;
    }
    Quoted += '\'';
    return Quoted;
}

YString FormatShellCommand(const char* pszFormat, std::initializer_list<const char*> Arguments)
{
    YRB_CHECK(pszFormat);
    YString Command;
    const char* const* ppArgument = Arguments.begin();
    for (const char* p = pszFormat; *p; ++p)
    {
        if (*p != '%')
        {
            Command += *p;
            continue;
        }
        ++p;
        // A "%" that ends the format leaves p on the terminating zero, which this condition
        // rejects.
        YRB_CHECK(*p == '%' || (*p == 's' && ppArgument != Arguments.end()));
        if (*p == '%')
            Command += '%';
        else
            Command += QuoteShellArgument(*ppArgument++);
    }
    YRB_CHECK(ppArgument == Arguments.end());
    return Command;
}

int RunShellCommand(const char* pszFormat, std::initializer_list<const char*> Arguments)
{
    return RunShellCommand(FormatShellCommand(pszFormat, Arguments));
}
