/*
 * Checks how shell commands are run and built. The runner behind RunShellCommand is shared by the
 * whole process, so the test that swaps it puts the old one back. ShellOutput passes quoted names
 * through a real shell to see what a command receives, whereas the format tests compare the
 * command text without running it.
 */
#include "YRB_YTL/process.h"

#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

std::vector<std::string> g_Recorded;

int RecordCommand(const char* pCommand)
{
    g_Recorded.push_back(pCommand);
    return 7;
}

TEST(ShellCommand, RunnerCanBeReplacedAndRestored)
{
    g_Recorded.clear();
    const TShellCommandRunner pOld = SetShellCommandRunner(RecordCommand);
    EXPECT_EQ(7, RunShellCommand("date 030507082024"));
    SetShellCommandRunner(pOld);

    EXPECT_EQ(std::vector<std::string>{"date 030507082024"}, g_Recorded);
    // The restored runner answers the command's own exit status, 3, where RecordCommand would
    // answer 7.
    EXPECT_EQ(3, RunShellCommand("exit 3"));
}

std::string ShellOutput(const YString& Command)
{
    FILE* pPipe = popen(Command, "r");
    std::string Output;
    char Buffer[256];
    size_t szRead;
    while ((szRead = fread(Buffer, 1, sizeof Buffer, pPipe)) > 0)
        Output.append(Buffer, szRead);
    pclose(pPipe);
    return Output;
}

// Each name must reach the command as exactly one word with its own bytes.
TEST(ShellCommand, QuotedArgumentsCannotBreakOut)
{
    const char* Names[] = {"plain", "two words", "it's", "$(echo x)", "a;b|c&d", "`echo x`",
                           "'", "", "back\\slash", "new\nline", "*", "-n"};
    for (const char* pName : Names)
    {
        // The bar printed after the name marks its end, so an empty name still gives "|" and a
        // lost trailing byte shows. Error output joins the pipe, so a complaint from the shell
        // fails the comparison too.
        const YString Command = YString("printf '%s|' ") + QuoteShellArgument(pName) + " 2>&1";
        EXPECT_EQ(std::string(pName) + "|", ShellOutput(Command)) << pName;
    }
}

TEST(ShellCommand, NullArgumentIsRefused)
{
    EXPECT_EQ(ErrorOf([] { QuoteShellArgument(nullptr); }),
              "Verification failed: \"pArgument\".");
}

} // namespace

namespace
{

TEST(ShellCommand, FormatQuotesEachArgumentInItsPlace)
{
    EXPECT_EQ(Text(FormatShellCommand("sync", {})), "sync");
    EXPECT_EQ(Text(FormatShellCommand("mount %s %s -r", {"/dev/hdc4", "/mnt/hda4"})),
              "mount '/dev/hdc4' '/mnt/hda4' -r");
    // Single quotes cannot hold a single quote, so the quoting closes, adds an escaped quote and
    // opens again: 'it' then \' then 's.gz'.
    EXPECT_EQ(Text(FormatShellCommand("zcat %s >%s", {"it's.gz", "/dev/hdc3"})),
              "zcat 'it'\\''s.gz' >'/dev/hdc3'");
    EXPECT_EQ(Text(FormatShellCommand("printf 100%% %s", {"$(x)"})), "printf 100% '$(x)'");
}

TEST(ShellCommand, FormatRefusesArgumentsThatDoNotFitTheFormat)
{
    // The refusals are one argument too few, one too many, and a conversion other than %s.
    EXPECT_NE(ErrorOf([] { FormatShellCommand("cp %s %s", {"a"}); }), "");
    EXPECT_NE(ErrorOf([] { FormatShellCommand("cp %s", {"a", "b"}); }), "");
    EXPECT_NE(ErrorOf([] { FormatShellCommand("echo %d", {"a"}); }), "");
}

} // namespace
