#ifndef YRB_YTL_PROCESS_H
#define YRB_YTL_PROCESS_H

#include "YRB_YTL/ystring.h"

#include <initializer_list>

// Every shell command of the program goes through here instead of system(),
// so that tests can record a command rather than run it (the unit's clock,
// disk and power tools must never run on a development machine).

typedef int (*TShellCommandRunner)(const char* pCommand);

// Runs the command through the current runner; answers the command's exit
// status, or -1 when it could not be run or ended abnormally.
int RunShellCommand(const char* pCommand);

// Replaces the runner and answers the previous one; null restores the real
// shell.
TShellCommandRunner SetShellCommandRunner(TShellCommandRunner pRunner);

// One shell word that stands for exactly Argument, whatever characters it
// holds: file and folder names go into commands only this way. The shell
// cannot stop the tool itself from reading a word that begins with "-" as an
// option, so commands put "--" before the names where the tool takes options
// ("rm -f -- 'name'"). A null argument is an error.
YString QuoteShellArgument(const char* pArgument);

// The format with each "%s", in order, replaced by one argument quoted as
// above; "%%" stands for "%". The format holds exactly one "%s" per argument
// and no other "%" sequence.
YString FormatShellCommand(const char* pszFormat, std::initializer_list<const char*> Arguments);

// RunShellCommand of FormatShellCommand.
int RunShellCommand(const char* pszFormat, std::initializer_list<const char*> Arguments);

#endif
