/*
 * Runs tool commands through the shell and checks what each call leaves behind and what it
 * returns. The journal tests compare the recorded command lines and the start and end times with
 * the calls just made. The script tests set a tool's exit status beforehand and check that the
 * caller receives it while the tool's own work is left undone. A script has to be set before the
 * call it is meant for.
 */
#include "support/bench_test.h"

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace
{

class ToolJournal : public TOnBenchTest
{
};

struct TJournalCase
{
    const char* pszCommand;
    // The shell handles redirections itself, so they are part of pszCommand but not of this line.
    const char* pszLine;
};

TEST_F(ToolJournal, RecordsEveryStandInCallAsItsCommandLine)
{
    // A reboot that acts would end the bench, and with it this test.
    ScriptToolStatus("reboot", 1, 0);
    const TJournalCase Cases[] = {
        {"mount /dev/hdc2 /mnt/hda2", "mount /dev/hdc2 /mnt/hda2"},
        {"my-grub-install >/dev/null", "my-grub-install"},
        {"umount /mnt/hda2", "umount /mnt/hda2"},
        {"e2fsck -p -y -f /dev/hdc3 >/dev/null", "e2fsck -p -y -f /dev/hdc3"},
        {"mke2fs /dev/hdc4 >/dev/null", "mke2fs /dev/hdc4"},
        {"date 010203042030 >/dev/null", "date 010203042030"},
        {"hwclock --systohc", "hwclock --systohc"},
        {"ifconfig eth0 >eth0_conf", "ifconfig eth0"},
        {"sync", "sync"},
        {"reboot -f", "reboot -f"},
        // Arguments that are not plain come back quoted as the shell reads them.
        {"umount '/mnt/no such' 2>/dev/null", "umount '/mnt/no such'"},
        {"umount \"it's\" 2>/dev/null", "umount 'it'\\''s'"},
    };
    // The ifconfig case writes eth0_conf relative to the current folder, so the calls run in the
    // test's own folder.
    ASSERT_EQ(0, chdir(Folder()));
    std::vector<std::string> Expected;
    for (const TJournalCase& Case : Cases)
    {
        // The status is ignored on purpose: a call belongs in the journal whether it succeeds or
        // not.
        Run(Case.pszCommand);
        Expected.push_back(Case.pszLine);
    }
    ASSERT_EQ(0, chdir("/"));
    EXPECT_EQ(Expected, NewJournalLines());
}

// Each call, scripted ones too, leaves the tool's name and when it started
// and ended, for the timing of the start-up: in order, none ending before it
// started.
TEST_F(ToolJournal, EachCallLeavesWhenItRan)
{
    const std::string Times = std::string(getenv("BENCH_STATE")) + "/times";
    // Text up to this length comes from earlier calls and is cut off below.
    const size_t szBefore = FileText(Times).size();
    ScriptToolStatus("umount", 1, 1);
    for (const char* pszCommand : {"sync", "umount /mnt/hda2", "sync"})
        Run(pszCommand);
    std::istringstream Lines(FileText(Times).substr(szBefore));
    std::vector<std::string> Tools;
    double dPrevious = 0;
    std::string Tool;
    // Reading stops at the end of the text or at a malformed entry; the latter leaves Tools short,
    // so the final comparison fails.
    for (double dStart, dEnd; Lines >> Tool >> dStart >> dEnd;)
    {
        Tools.push_back(Tool);
        EXPECT_LE(dStart, dEnd) << Tool;
        EXPECT_LE(dPrevious, dStart) << Tool;
        dPrevious = dEnd;
    }
    EXPECT_EQ(std::vector<std::string>({"sync", "umount", "sync"}), Tools);
}

class ToolScript : public TOnBenchTest
{
};

struct TScriptCase
{
    const char* pszTool;
    const char* pszCommand;
    int iStatus;
};

TEST_F(ToolScript, ScriptedStatusReachesTheCaller)
{
    const TScriptCase Cases[] = {
        {"mount", "mount /dev/hdc1 /mnt/hda1", 32},
        {"umount", "umount /mnt/hda1", 32},
        {"e2fsck", "e2fsck -p -y -f /dev/hdc1", 4},
        {"mke2fs", "mke2fs /dev/hdc1", 1},
        {"my-grub-install", "my-grub-install", 9},
        {"hwclock", "hwclock --systohc", 1},
        {"date", "date 010203042030", 1},
        {"ifconfig", "ifconfig eth0", 255},
        {"sync", "sync", 2},
        {"reboot", "reboot -f", 1},
    };
    for (const TScriptCase& Case : Cases)
    {
        ScriptToolStatus(Case.pszTool, 1, Case.iStatus);
        EXPECT_EQ(Case.iStatus, Run(std::string(Case.pszCommand) + " 2>/dev/null")) << Case.pszTool;
    }
}

TEST_F(ToolScript, ScriptedCallDoesNotAct)
{
    ScriptToolStatus("mount", 1, 0);
    EXPECT_EQ(0, Run("mount /dev/hdc1 /mnt/hda1"));
    // Status 0 was reported without a mount, so the folder is still read-only and creating a file
    // fails.
    EXPECT_EQ(EROFS, CreateError("/mnt/hda1/f"));

    const std::string Clock = std::string(getenv("BENCH_STATE")) + "/clock";
    const std::string Before = FileText(Clock);
    ScriptToolStatus("date", 1, 0);
    EXPECT_EQ(0, Run("date 123123592099"));
    EXPECT_EQ(Before, FileText(Clock));
}

TEST_F(ToolScript, ScriptsOneCallAmongSeveral)
{
    // The number selects a call of this tool alone: the first mount works, the second returns 32
    // and the third works again, with the umount in between not counted.
    ScriptToolStatus("mount", 2, 32);
    EXPECT_EQ(0, Run("mount /dev/hdc1 /mnt/hda1"));
    EXPECT_EQ(0, Run("umount /mnt/hda1"));
    EXPECT_EQ(32, Run("mount /dev/hdc1 /mnt/hda1 2>/dev/null"));
    EXPECT_EQ(0, Run("mount /dev/hdc1 /mnt/hda1"));
    EXPECT_EQ(0, Run("umount /mnt/hda1"));
}

TEST_F(ToolScript, ScriptsEveryCallUntilCleared)
{
    // Unlike a script for one numbered call, this one is not used up by the first e2fsck and holds
    // until cleared.
    ScriptEveryToolCall("e2fsck", 4);
    EXPECT_EQ(4, Run("e2fsck -p /dev/hdc1 2>/dev/null"));
    EXPECT_EQ(4, Run("e2fsck -p /dev/hdc1 2>/dev/null"));
    ClearToolScript();
    EXPECT_EQ(0, Run("e2fsck -p /dev/hdc1 >/dev/null"));
}

} // namespace
