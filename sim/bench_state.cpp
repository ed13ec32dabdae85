/*
 * Gives tests a view of the simulated unit through files under $BENCH_STATE and through a set-up
 * program run as a child process. The tools' journal and call counts are only read here, while the
 * script is written here to decide how later calls end. A numbered script line is worked out from
 * the call count at the moment it is written, so the order of scripting and calling tools matters.
 */
#include "sim/bench_state.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{

// An unset or empty variable throws, since the path would otherwise start at the root, as in
// "/journal".
std::string StatePath(const std::string& Name)
{
    const char* pszState = getenv("BENCH_STATE");
    if (!pszState || !*pszState)
        throw std::runtime_error("BENCH_STATE is not set: not on the simulated unit");
    return std::string(pszState) + "/" + Name;
}

std::ifstream OpenToRead(const std::string& Path)
{
    std::ifstream File(Path);
    if (!File)
        throw std::runtime_error("cannot read " + Path);
    return File;
}

void AppendLine(const std::string& Name, const std::string& Line)
{
    const std::string Path = StatePath(Name);
    std::ofstream File(Path, std::ios::app);
    File << Line << '\n';
    // Output is buffered, so a failed write may show only at the flush; left to the destructor,
    // the error would be lost.
    if (!File.flush())
        throw std::runtime_error("cannot write " + Path);
}

} // namespace

// The same test the stand-in tools make before they act: the bench's state,
// a user namespace of its own (in the first one every uid maps to itself)
// and the bench's set-up as the first process of the process namespace.
bool IsOnBench()
{
    const char* pszState = getenv("BENCH_STATE");
    if (!pszState || !*pszState)
        return false;
    std::ifstream Map("/proc/self/uid_map");
    unsigned long ulInside = 0, ulOutside = 0, ulCount = 0;
    // The first namespace maps "0 0 4294967295", so that count means there is no namespace of the
    // bench's own. An unreadable map also counts as off the bench.
    if (!(Map >> ulInside >> ulOutside >> ulCount) || ulCount == 4294967295UL)
        return false;
    std::ifstream First("/proc/1/cmdline");
    const std::string CommandLine((std::istreambuf_iterator<char>(First)),
                                  std::istreambuf_iterator<char>());
    return CommandLine.find("bench_inside.sh") != std::string::npos;
}

std::string SimFolder()
{
    return YRB_SIM_FOLDER;
}

// The bench's set-up program, which sim/bench builds beside the build trees,
// lays the disks out: the same code as sim/bench's option.
void LeaveDisksAfterCleanShutDown()
{
    if (!IsOnBench())
        throw std::runtime_error("not on the simulated unit");
    std::string Program = SimFolder() + "../build/sim_bench/bench_setup";
    std::string Option = "--clean-shut-down";
    char* Arguments[] = {&Program[0], &Option[0], nullptr};
    pid_t Pid = -1;
    // posix_spawn returns the error number itself, hence strerror(iError) and not errno.
    const int iError = posix_spawn(&Pid, Program.c_str(), nullptr, nullptr, Arguments, environ);
    if (iError != 0)
        throw std::runtime_error("cannot run " + Program + ": " + strerror(iError));
    int iStatus = 0;
    if (waitpid(Pid, &iStatus, 0) != Pid || !WIFEXITED(iStatus) || WEXITSTATUS(iStatus) != 0)
        throw std::runtime_error(Program + " --clean-shut-down failed");
}

std::vector<std::string> ToolJournal()
{
    std::ifstream File = OpenToRead(StatePath("journal"));
    std::vector<std::string> Lines;
    for (std::string Line; std::getline(File, Line);)
        Lines.push_back(Line);
    return Lines;
}

// Without a count file the extraction fails and uCount stays 0, so a tool not called yet needs no
// special case.
unsigned ToolCallCount(const std::string& Tool)
{
    std::ifstream File(StatePath("calls/" + Tool));
    unsigned uCount = 0;
    File >> uCount;
    return uCount;
}

void ScriptToolStatus(const std::string& Tool, unsigned nthCall, int iStatus)
{
    // The script numbers calls from the bench's start: with 3 calls counted, nthCall 1 writes call
    // 4.
    AppendLine("script", Tool + " " + std::to_string(ToolCallCount(Tool) + nthCall) + " " +
                             std::to_string(iStatus));
}

// Lines are appended and the first match counts, so a "*" line hides numbered lines added after it
// for the same tool.
void ScriptEveryToolCall(const std::string& Tool, int iStatus)
{
    AppendLine("script", Tool + " * " + std::to_string(iStatus));
}

// The call counts stay as they are, so later numbered lines still count on from them.
void ClearToolScript()
{
    const std::string Path = StatePath("script");
    std::ofstream File(Path, std::ios::trunc);
    if (!File)
        throw std::runtime_error("cannot write " + Path);
}

void ResetBenchDisks()
{
    // Where sim/bench builds its set-up program (sim/lib/standin.sh).
    const std::string Setup = SimFolder() + "../build/sim_bench/bench_setup";
    char* Arguments[] = {const_cast<char*>(Setup.c_str()), const_cast<char*>("--reset-disks"),
                         nullptr};
    pid_t Pid = 0;
    int iStatus = 0;
    // The chain stops at the first failure: Pid is waited for only after a successful spawn, and
    // iStatus is examined only once waitpid has filled it.
    if (posix_spawn(&Pid, Setup.c_str(), nullptr, nullptr, Arguments, environ) != 0 ||
        waitpid(Pid, &iStatus, 0) != Pid || !WIFEXITED(iStatus) || WEXITSTATUS(iStatus) != 0)
        throw std::runtime_error("resetting the bench's disks failed");
}
