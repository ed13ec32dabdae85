#include "YRB_YTL/process.h"
#include "sim/bench_state.h"
#include "support/temp_folder.h"
#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <dirent.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// sim/bench started from the host, as ctest and "make run" start it.

namespace
{

struct TRun
{
    int iStatus;
    std::string Output; // standard output and error
};

TRun RunOnHost(const std::string& Command)
{
    FILE* pPipe = popen((Command + " 2>&1").c_str(), "r");
    TRun Result = {-1, std::string()};
    if (!pPipe)
        return Result;
    char Buffer[4096];
    size_t szRead;
    while ((szRead = fread(Buffer, 1, sizeof Buffer, pPipe)) > 0)
        Result.Output.append(Buffer, szRead);
    const int iStatus = pclose(pPipe);
    Result.iStatus = WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1;
    return Result;
}

std::string Quote(const std::string& Text)
{
    return ::Text(QuoteShellArgument(Text.c_str()));
}

// The bench running a shell script, with the bench's options before it.
std::string BenchRunning(const std::string& Script, const std::string& Options = "")
{
    return Quote(SimFolder() + "bench") + " " + Options + " -- sh -c " + Quote(Script);
}

// What the bench must leave alone. An entry is described by name and kind;
// a folder also by its time of change, which moves whenever an entry is
// added to it, removed or renamed, and by its entries. Times of the entries
// themselves are left out: the host's devices and folders change under
// other programs.
std::string Entry(const std::string& Path)
{
    struct stat Status;
    if (lstat(Path.c_str(), &Status) != 0)
        return Path + " absent\n";
    return Path + " mode " + std::to_string(Status.st_mode) + "\n";
}

std::string FolderWithEntries(const std::string& Folder)
{
    struct stat Status;
    if (lstat(Folder.c_str(), &Status) != 0)
        return Folder + " absent\n";
    std::string Description = Entry(Folder) + " changed " + std::to_string(Status.st_mtim.tv_sec) +
                              "." + std::to_string(Status.st_mtim.tv_nsec) + "\n";
    std::map<std::string, std::string> Entries;
    if (DIR* pDir = opendir(Folder.c_str()))
    {
        while (const dirent* pEntry = readdir(pDir))
            Entries[pEntry->d_name] = Entry(Folder + "/" + pEntry->d_name);
        closedir(pDir);
    }
    for (const auto& Item : Entries)
        Description += Item.second;
    return Description;
}

std::string HostSnapshot()
{
    std::string Snapshot;
    for (const char* pszFolder :
         {"/mnt", "/dev", "/root/mon1", "/mnt/hda1", "/mnt/hda3", "/mnt/usb"})
        Snapshot += FolderWithEntries(pszFolder);
    return Snapshot;
}

class BenchFromHost : public TTempFolderTest
{
};

TEST_F(BenchFromHost, LeavesTheHostsMntRootMon1AndDevUnchanged)
{
    const std::string Before = HostSnapshot();
    const std::string Script = "mount /dev/hdc1 /mnt/hda1 && echo data >/mnt/hda1/project.qv3"
                               " && mount /dev/hdc3 /mnt/hda3 && touch /mnt/hda3/hda1_ok"
                               " && echo image >/dev/hdc3 && echo x >/dev/new_device"
                               " && mkdir /mnt/new_folder && echo conf >/root/mon1/main.conf"
                               " && mkdir -p /root/new_folder && echo written";
    const TRun Run = RunOnHost(BenchRunning(Script));
    EXPECT_EQ(0, Run.iStatus) << Run.Output;
    EXPECT_EQ("written\n", Run.Output);
    EXPECT_EQ(Before, HostSnapshot());
}

TEST_F(BenchFromHost, RebootEndsTheBenchWithItsStatus)
{
    const std::string Journal = std::string(Path("journal"));
    const TRun Run = RunOnHost(BenchRunning("sleep 600 & sync; echo before; reboot -f; echo after",
                                            "--save-journal " + Quote(Journal)));
    EXPECT_EQ(BENCH_REBOOTED_STATUS, Run.iStatus);
    EXPECT_NE(std::string::npos, Run.Output.find("before\n")) << Run.Output;
    EXPECT_EQ(std::string::npos, Run.Output.find("after")) << Run.Output;
    EXPECT_NE(std::string::npos, Run.Output.find("bench: the unit rebooted: reboot -f"))
        << Run.Output;
    EXPECT_EQ("sync\nreboot -f\n", ReadBytes("journal"));
}

struct TStatusCase
{
    const char* pszScript;
    int iStatus;
};

TEST_F(BenchFromHost, EndsWithTheCommandsStatus)
{
    const TStatusCase Cases[] = {
        {"exit 0", 0},
        {"exit 3", 3},
        {"kill -TERM $$", 128 + 15},
        {"mount /dev/hdc1 /mnt/hda1 && mount /dev/hdc1 /mnt/hda1", 32},
    };
    for (const TStatusCase& Case : Cases)
        EXPECT_EQ(Case.iStatus, RunOnHost(BenchRunning(Case.pszScript)).iStatus) << Case.pszScript;
}

TEST_F(BenchFromHost, RefusesToStartWithoutACommandOrWithAnUnknownOption)
{
    const std::string Bench = Quote(SimFolder() + "bench");
    for (const std::string& Command : {Bench, Bench + " --", Bench + " --no-such-option true",
                                       Bench + " --program /no/such/file true"})
    {
        const TRun Run = RunOnHost(Command);
        EXPECT_EQ(BENCH_FAILED_STATUS, Run.iStatus) << Command;
        EXPECT_EQ(0u, Run.Output.find("bench: ")) << Run.Output;
    }
}

TEST_F(BenchFromHost, LaysTheProgramFolderOutFromTheDataAndTheProgram)
{
    ASSERT_EQ(0, mkdir(Path("data"), 0755));
    ASSERT_EQ(0, mkdir(Path("data/images"), 0755));
    WriteBytes("data/main.conf", "factory\n");
    WriteBytes("data/images/logo.bmp", "BM");
    WriteBytes("unit", "#!/bin/sh\necho \"running as $0 in $(pwd)\"\n");
    ASSERT_EQ(0, chmod(Path("unit"), 0755));

    const std::string Options = "--data " + Quote(std::string(Path("data"))) + " --program " +
                                Quote(std::string(Path("unit")));
    const TRun Run = RunOnHost(BenchRunning(
        "cd /root/mon1 && cat main.conf images/logo.bmp && echo && ./unit && echo user >main.conf",
        Options));
    EXPECT_EQ(0, Run.iStatus) << Run.Output;
    EXPECT_EQ("factory\nBM\nrunning as ./unit in /root/mon1\n", Run.Output);
    EXPECT_EQ("factory\n", ReadBytes("data/main.conf"));
}

// The project disk is as large as BENCH_PROJECT_DISK_MB says, also once it
// was formatted on the bench, for a run that records more than the unit's
// disk holds; the other disks keep their size. A size that is no number of
// MB stops the bench with its reason.
TEST_F(BenchFromHost, TheProjectDiskTakesItsSizeFromTheEnvironment)
{
    const std::string Script =
        "mb() { echo $(( $(stat -f -c '%b * %S' \"$1\") / 1048576 )); }"
        " && mount /dev/hdc1 /mnt/hda1 && mount /dev/hdc3 /mnt/hda3"
        " && mb /mnt/hda1 && mb /mnt/hda3 && umount /mnt/hda1 && mke2fs /dev/hdc1 >/dev/null"
        " && mount /dev/hdc1 /mnt/hda1 && mb /mnt/hda1";
    const struct
    {
        const char* pszEnvironment;
        int iStatus;
        const char* pszOutput;
    } Cases[] = {
        {"env -u BENCH_PROJECT_DISK_MB", 0, "256\n256\n256\n"},
        {"env BENCH_PROJECT_DISK_MB=1100", 0, "1100\n256\n1100\n"},
        {"env BENCH_PROJECT_DISK_MB=1g", BENCH_FAILED_STATUS,
         "bench: BENCH_PROJECT_DISK_MB must be a number of MB, not \"1g\"\n"},
    };
    for (const auto& Case : Cases)
    {
        const TRun Run = RunOnHost(std::string(Case.pszEnvironment) + " " + BenchRunning(Script));
        EXPECT_EQ(Case.iStatus, Run.iStatus) << Case.pszEnvironment << ": " << Run.Output;
        EXPECT_EQ(Case.pszOutput, Run.Output) << Case.pszEnvironment;
    }
}

// The bench lays a tmpfs over "/root" to make "/root/mon1"; a build tree
// below "/root" must stay visible through it.
TEST_F(BenchFromHost, KeepsATreeBelowRootVisible)
{
    char Template[] = "/root/yrb_bench_XXXXXX";
    if (getuid() != 0 || !mkdtemp(Template))
        GTEST_SKIP() << "needs a folder below /root";
    const std::string Tree = Template;
    const TRun Run =
        RunOnHost("cd " + Quote(Tree) + " && mkdir build && echo built >build/out && " +
                  BenchRunning("cat build/out && ls -d /root/mon1 && pwd"));
    RunOnHost("rm -rf " + Quote(Tree));
    EXPECT_EQ(0, Run.iStatus) << Run.Output;
    EXPECT_EQ("built\n/root/mon1\n" + Tree + "\n", Run.Output);
}

// Off the bench a stand-in would mount, format or set the clock on the host.
TEST_F(BenchFromHost, StandInsRefuseToActOffTheBench)
{
    WriteBytes("journal", "");
    for (const char* pszTool : {"mount", "umount", "e2fsck", "mke2fs", "hwclock", "date", "reboot",
                                "my-grub-install", "ifconfig", "sync"})
    {
        const std::string Tool = Quote(SimFolder() + "tools/" + pszTool);
        for (const std::string& Environment :
             {std::string("env -u BENCH_STATE"), "env BENCH_STATE=" + Quote(std::string(Folder()))})
        {
            const TRun Run = RunOnHost(Environment + " " + Tool + " /dev/hdc1 /mnt/hda1");
            EXPECT_EQ(BENCH_FAILED_STATUS, Run.iStatus) << pszTool << ": " << Run.Output;
            EXPECT_NE(std::string::npos, Run.Output.find("not on the simulated unit"))
                << Run.Output;
        }
    }
    EXPECT_EQ("", ReadBytes("journal"));
}

// A developer's machine starts the bench without root. Started as root, the
// test runs a copy of the bench that uid 65534 can read under that uid; the
// copy builds its set-up program in a build folder of its own.
TEST_F(BenchFromHost, WorksForAnUnprivilegedUser)
{
    if (getuid() != 0)
        GTEST_SKIP() << "needs root to run the bench as uid 65534";
    const std::string AsNobody = "setpriv --reuid 65534 --regid 65534 --clear-groups ";
    const TRun Probe = RunOnHost(AsNobody + "unshare --user --map-root-user true");
    if (Probe.iStatus != 0)
        GTEST_SKIP() << "this machine refuses user namespaces to uid 65534: " << Probe.Output;

    const std::string Copy = std::string(Folder()) + "/sim";
    const std::string Build = std::string(Folder()) + "/build";
    ASSERT_EQ(0, RunOnHost("mkdir " + Quote(Copy) + " && cp -R " + Quote(SimFolder() + "bench") +
                           " " + Quote(SimFolder() + "lib") + " " + Quote(SimFolder() + "tools") +
                           " " + Quote(Copy) + " && chmod -R a+rX " + Quote(std::string(Folder())) +
                           " && mkdir " + Quote(Build) + " && chown 65534:65534 " + Quote(Build))
                     .iStatus);
    // The temporary folder may lie anywhere, in one closed to others too.
    if (RunOnHost(AsNobody + "test -r " + Quote(Copy + "/bench")).iStatus != 0)
        GTEST_SKIP() << "uid 65534 cannot reach the test's folder " << Folder()
                     << ": the temporary folder is closed to it";
    const std::string Script = "id -u && mount /dev/hdc1 /mnt/hda1 && echo unit >/mnt/hda1/f"
                               " && cat /mnt/hda1/f && echo image >/dev/hdc3 && cat /dev/hdc3"
                               " && tail -n 1 \"$BENCH_STATE/journal\"";
    const TRun Run = RunOnHost("cd " + Quote(std::string(Folder())) + " && " + AsNobody +
                               Quote(Copy + "/bench") + " sh -c " + Quote(Script));
    EXPECT_EQ(0, Run.iStatus) << Run.Output;
    EXPECT_EQ("0\nunit\nimage\nmount /dev/hdc1 /mnt/hda1\n", Run.Output);
}

} // namespace
