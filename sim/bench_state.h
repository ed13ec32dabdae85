#ifndef YRB_SIM_BENCH_STATE_H
#define YRB_SIM_BENCH_STATE_H

// The simulated unit as a test sees it: whether it runs on the bench, the
// journal of the stand-in tools and their scripted results. Everything
// lives in the bench's state folder ($BENCH_STATE):
//   journal    one line per tool call: the tool's name and its arguments,
//              separated by blanks, an argument of other than plain
//              characters quoted as the shell would read it back
//              ("umount '/mnt/a b'");
//   script     lines "TOOL CALL STATUS": the CALL-th call of TOOL since
//              the bench started ("*": every call) ends with STATUS
//              without acting; the first matching line counts;
//   calls/TOOL how often TOOL was called;
//   times      one line per tool call: the tool's name, when it started
//              and when it ended, in seconds of the clock;
//   clock, hwclock  the times "date" and "hwclock" set;
//   rebooted   the command line that rebooted the unit.
// The functions throw std::runtime_error when the state cannot be read or
// written (for instance off the bench).

#include <string>
#include <vector>

// sim/bench's own exit statuses, beside the command's.
constexpr int BENCH_REBOOTED_STATUS = 100;
constexpr int BENCH_REFUSED_STATUS = 77;
constexpr int BENCH_FAILED_STATUS = 125;

// True when the process runs on the bench: then the unit's tools are the
// stand-ins, and the disks, "/dev" and "/root/mon1/" are the bench's.
bool IsOnBench();

// The source folder sim/, with a final slash, for tests that start the
// bench themselves.
std::string SimFolder();

// The disks as a unit that has run before leaves them at a clean shut-down
// (sim/bench --clean-shut-down): the configuration files of "/root/mon1/"
// as the unit's own and predefined copies, and the clean shut-down marker.
// Tests of a normal start ask for it before the program starts; without it
// the disks are those of a unit's first start.
void LeaveDisksAfterCleanShutDown();

std::vector<std::string> ToolJournal();

unsigned ToolCallCount(const std::string& Tool);

// The nth call of a tool from now on (1: the next one) ends with Status.
void ScriptToolStatus(const std::string& Tool, unsigned nthCall, int iStatus);

// Every further call of a tool ends with Status, until the script is
// cleared.
void ScriptEveryToolCall(const std::string& Tool, int iStatus);

void ClearToolScript();

// Puts the disks back as the bench started with them: the unit's disk
// formatted and empty, no stick or CD, the device files empty, no time set
// (sim/lib/bench_setup.cpp --reset-disks). For tests that share one bench;
// a disk still mounted keeps showing the files it had.
void ResetBenchDisks();

#endif
