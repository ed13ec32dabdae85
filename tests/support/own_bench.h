#ifndef TESTS_SUPPORT_OWN_BENCH_H
#define TESTS_SUPPORT_OWN_BENCH_H

// For a test case that ends as the unit does at a restart: the stand-in
// reboot ends every process of its bench, the test's own among them. The
// case therefore runs again, as the only case of this program, in a bench
// of its own (the program folder laid out from the data folder), which the
// reboot ends instead; the case's first run reads how that bench ended.
// Like a death test, the case's body asks which of the two runs it is.

#include "YRB_YTL/process.h"
#include "sim/bench_state.h"
#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

struct TOwnBenchRun
{
    // The bench's exit status: BENCH_REBOOTED_STATUS when a reboot ended it.
    int iStatus = -1;
    // The run's standard output and error, the bench's last words among them.
    std::string Output;
    // The bench's tool journal, from its start.
    std::vector<std::string> Journal;
};

inline const char* const OWN_BENCH_VARIABLE = "YRB_OWN_BENCH_CASE";

inline std::string CurrentCaseName()
{
    const testing::TestInfo* pInfo = testing::UnitTest::GetInstance()->current_test_info();
    return std::string(pInfo->test_suite_name()) + "." + pInfo->name();
}

// Whether this process is the current case's run in a bench of its own.
inline bool InOwnBench()
{
    const char* pszCase = getenv(OWN_BENCH_VARIABLE);
    return pszCase && CurrentCaseName() == pszCase;
}

inline std::string ReadWholeFile(const std::string& Path)
{
    std::ifstream File(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
}

// Runs the current case again in a bench of its own and waits for it;
// its output and journal pass through files of the folder, in which the
// second run also makes its test folder (PlaceTestFolders), since the
// reboot ends that run before it could remove it. The caller
// unmounts its disks first: the new bench starts in the mounts of this one,
// and its mount stand-in would take a disk mounted here for one of its own.
inline TOwnBenchRun RunInOwnBench(const std::string& Folder)
{
    char szProgram[4096] = {};
    const ssize_t iLength = readlink("/proc/self/exe", szProgram, sizeof szProgram - 1);
    EXPECT_GT(iLength, 0) << "this program's path";
    const std::string Case = CurrentCaseName();
    const std::string OutputFile = Folder + "/own_bench_output";
    const std::string JournalFile = Folder + "/own_bench_journal";
    // From the folder: a working folder below the unit's own folders would
    // stand in the way of the new bench's.
    const std::string Command = "cd " + Text(QuoteShellArgument(Folder.c_str())) + " && " +
                                OWN_BENCH_VARIABLE + "=" + Text(QuoteShellArgument(Case.c_str())) +
                                " " + Text(QuoteShellArgument((SimFolder() + "bench").c_str())) +
                                " --data " + Text(QuoteShellArgument(YRB_DATA_FOLDER)) +
                                " --save-journal " + Text(QuoteShellArgument(JournalFile.c_str())) +
                                " -- " + Text(QuoteShellArgument(szProgram)) + " " +
                                Text(QuoteShellArgument(("--gtest_filter=" + Case).c_str())) +
                                " >" + Text(QuoteShellArgument(OutputFile.c_str())) + " 2>&1";
    TOwnBenchRun Run;
    const int iStatus = system(Command.c_str());
    Run.iStatus = WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1;
    Run.Output = ReadWholeFile(OutputFile);
    const std::string Journal = ReadWholeFile(JournalFile);
    for (size_t szStart = 0, szEnd; (szEnd = Journal.find('\n', szStart)) != std::string::npos;
         szStart = szEnd + 1)
        Run.Journal.push_back(Journal.substr(szStart, szEnd - szStart));
    return Run;
}

#endif
