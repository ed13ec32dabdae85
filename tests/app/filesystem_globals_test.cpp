// The start-up disk check and mount and the clean exit, on the bench's
// disks with the stand-in tools, the message boxes of the start-up
// interface file on the unit's display.

#include "app/filesystem_globals.h"

#include "YRB_YTL/file.h"
#include "app/resource_uses.h"

#include "support/app_screen_fixture.h"
#include "support/box_answers.h"
#include "support/command_recorder.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace
{

using TLines = std::vector<std::string>;

const char USER_SETTINGS[] = "/mnt/hda3/settings.conf";
const char PROJECT_FILE[] = "/mnt/hda1/line1.qv3";

const char CONFIG_ERASED[] = "Can not mount hda3. Partition will be erased.";
const char CONFIG_NOT_FORMATTED[] = "Can not format hda3: nothing was erased.";
const char CHECK_FORCED[] = "Monitor was switched off abnormally. Data disk check is forced";
const char PROJECT_ERASED[] =
    "Error mounting disk hdc1 for data files. All data files will be erased";
const char PROJECT_NOT_FORMATTED[] = "Can not format hdc1: no data file was erased.";

const TLines CHECK_CONFIG = {"e2fsck -p -y -f /dev/hdc3", "mount /dev/hdc3 /mnt/hda3"};
const TLines SYNCS = {"sync", "sync", "sync"};
const TLines CHECK_PROJECT = {"e2fsck -p -y -f /dev/hdc1"};
const TLines MOUNT_PROJECT = {"mount /dev/hdc1 /mnt/hda1"};

TLines Join(std::initializer_list<TLines> Parts)
{
    TLines All;
    for (const TLines& Part : Parts)
        All.insert(All.end(), Part.begin(), Part.end());
    return All;
}

// The module's own lines of the text, in order: the tools print as well.
TLines ModuleLines(const std::string& Text)
{
    TLines Result;
    size_t szStart = 0;
    for (size_t szEnd; (szEnd = Text.find('\n', szStart)) != std::string::npos; szStart = szEnd + 1)
    {
        const std::string Line = Text.substr(szStart, szEnd - szStart);
        for (const char* pszLine : {CONFIG_ERASED, CONFIG_NOT_FORMATTED, CHECK_FORCED,
                                    PROJECT_ERASED, PROJECT_NOT_FORMATTED})
            if (Line == pszLine)
                Result.push_back(Line);
    }
    return Result;
}

// The texts the module shows, in boxes under the error caption but for the
// disk check's notice.
const unsigned SHOWN_TEXTS[] = {STRING_CONFIG_DISK_ERASED, STRING_CONFIG_DISK_NOT_FORMATTED,
                                STRING_DISK_CHECK, STRING_PROJECT_DISK_ERASED,
                                STRING_PROJECT_DISK_NOT_FORMATTED};

// Which of them were drawn, in their order, in the texts drawn one after
// the other, a blank after each line.
std::vector<unsigned> ShownTexts(const std::string& Drawn)
{
    std::map<size_t, unsigned> At;
    for (const unsigned uID : SHOWN_TEXTS)
    {
        std::string Lines = Text(g_ProjectDeviceGlobals.m_Resources.GetString(uID)) + " ";
        std::replace(Lines.begin(), Lines.end(), '\n', ' ');
        for (size_t szAt = Drawn.find(Lines); szAt != std::string::npos;
             szAt = Drawn.find(Lines, szAt + 1))
            At[szAt] = uID;
    }
    std::vector<unsigned> Shown;
    for (const auto& Entry : At)
        Shown.push_back(Entry.second);
    return Shown;
}

class FileSystemModule : public TAppScreenTest<>
{
protected:
    void SetUp() override
    {
        TAppScreenTest<>::SetUp();
        if (HasFatalFailure())
            return;
        LoadInterfaceFile("pre_interface.conf");
        // A unit that has been used: a user configuration and a project.
        {
            TMountedDisk Config("/dev/hdc3", "/mnt/hda3");
            ASSERT_EQ(0, CreateError(USER_SETTINGS));
        }
        TMountedDisk Projects("/dev/hdc1", "/mnt/hda1");
        ASSERT_EQ(0, CreateError(PROJECT_FILE));
    }

    void SetMarker(bool bPresent)
    {
        TMountedDisk Config("/dev/hdc3", "/mnt/hda3");
        if (bPresent)
            ASSERT_EQ(0, CreateError(CLEAN_SHUTDOWN_MARKER));
        else
            unlink(CLEAN_SHUTDOWN_MARKER);
    }

    // Starts the module, closing each message box with its button; answers
    // the module's lines of what it printed, keeps the commands it ran in
    // m_Commands, which the stand-in tools' journal must show as well, and
    // the texts it showed in m_Shown.
    TLines Start()
    {
        const TBoxAnswers Answers(
            g_ProjectDeviceGlobals.m_Resources.GetString(STRING_ERROR_CAPTION));
        const TLines Printed = Act([] { g_FSGlobals.Initialize(); });
        m_Shown = ShownTexts(Answers.m_Texts);
        const size_t nNotices =
            static_cast<size_t>(std::count(m_Shown.begin(), m_Shown.end(), STRING_DISK_CHECK));
        EXPECT_EQ(Answers.m_nBoxes, m_Shown.size() - nNotices) << Answers.m_Texts;
        return Printed;
    }

    template <class TAction> TLines Act(TAction Action)
    {
        TCommandRecorder Recorder;
        testing::internal::CaptureStdout();
        Action();
        const std::string Printed = testing::internal::GetCapturedStdout();
        m_Commands = Recorder.PlainCommands();
        Recorder.ExpectJournalShowsTheStandIns();
        return ModuleLines(Printed);
    }

    TLines m_Commands;
    std::vector<unsigned> m_Shown;
};

struct TStartCase
{
    const char* pszWhat;
    bool bMarker;
    // Both partitions still mounted where they belong, as a run that did
    // not end left them.
    bool bMounted;
    // Scripted failures of the stand-ins, counted from the start.
    std::vector<std::pair<const char*, unsigned>> Failures;
    // Noise on the project partition instead of a file system.
    bool bProjectDiskBroken;
    std::vector<unsigned> Shown;
    TLines Commands;
    TLines Printed;
    bool bConfigKept;
    bool bProjectsKept;
};

const unsigned CHECK_NOTICE = STRING_DISK_CHECK;

TEST_F(FileSystemModule, StartChecksAndMountsBothPartitionsFormattingWhatDoesNotMount)
{
    const TStartCase Cases[] = {
        {"after a proper shut-down: one check, no message",
         true, false, {}, false, {},
         Join({CHECK_CONFIG, SYNCS, MOUNT_PROJECT}), {}, true, true},
        {"after a power loss: the project partition checked first",
         false, false, {}, false, {CHECK_NOTICE},
         Join({CHECK_CONFIG, SYNCS, CHECK_PROJECT, MOUNT_PROJECT}), {CHECK_FORCED}, true, true},
        {"a failed check of partition 3 is ignored",
         true, false, {{"e2fsck", 1}}, false, {},
         Join({CHECK_CONFIG, SYNCS, MOUNT_PROJECT}), {}, true, true},
        {"partition 3 does not mount: formatted, and the project partition checked",
         true, false, {{"mount", 1}}, false, {STRING_CONFIG_DISK_ERASED, CHECK_NOTICE},
         Join({CHECK_CONFIG, {"mke2fs /dev/hdc3", "mount /dev/hdc3 /mnt/hda3"}, CHECK_PROJECT,
               MOUNT_PROJECT}),
         {CONFIG_ERASED, CHECK_FORCED}, false, true},
        {"partition 3 mounts no more after mke2fs refused it: nothing said erased",
         true, false, {{"mount", 1}, {"mke2fs", 1}}, false,
         {STRING_CONFIG_DISK_NOT_FORMATTED, CHECK_NOTICE},
         Join({CHECK_CONFIG, {"mke2fs /dev/hdc3", "mount /dev/hdc3 /mnt/hda3"}, CHECK_PROJECT,
               MOUNT_PROJECT}),
         {CONFIG_ERASED, CONFIG_NOT_FORMATTED, CHECK_FORCED}, true, true},
        {"one failed mount of the project partition: checked and mounted again",
         true, false, {{"mount", 2}}, false, {CHECK_NOTICE},
         Join({CHECK_CONFIG, SYNCS, MOUNT_PROJECT, CHECK_PROJECT, MOUNT_PROJECT}), {}, true, true},
        {"the project partition does not mount after its check either: formatted",
         true, false, {{"mount", 2}, {"mount", 3}}, false,
         {CHECK_NOTICE, STRING_PROJECT_DISK_ERASED},
         Join({CHECK_CONFIG, SYNCS, MOUNT_PROJECT, CHECK_PROJECT, MOUNT_PROJECT,
               {"mke2fs /dev/hdc1"}, MOUNT_PROJECT}),
         {PROJECT_ERASED}, true, false},
        {"the project partition refused by mke2fs as well: nothing said lost",
         true, false, {{"mount", 2}, {"mount", 3}, {"mke2fs", 1}}, false,
         {CHECK_NOTICE, STRING_PROJECT_DISK_NOT_FORMATTED},
         Join({CHECK_CONFIG, SYNCS, MOUNT_PROJECT, CHECK_PROJECT, MOUNT_PROJECT,
               {"mke2fs /dev/hdc1"}, MOUNT_PROJECT}),
         {PROJECT_ERASED, PROJECT_NOT_FORMATTED}, true, true},
        {"a project partition without a file system after a power loss",
         false, false, {}, true, {CHECK_NOTICE, CHECK_NOTICE, STRING_PROJECT_DISK_ERASED},
         Join({CHECK_CONFIG, SYNCS, CHECK_PROJECT, MOUNT_PROJECT, CHECK_PROJECT, MOUNT_PROJECT,
               {"mke2fs /dev/hdc1"}, MOUNT_PROJECT}),
         {CHECK_FORCED, PROJECT_ERASED}, true, false},
        // The program started again without a power cycle: the marker was
        // taken by the last start.
        {"both partitions still mounted: nothing checked, formatted or said lost",
         false, true, {}, false, {}, SYNCS, {}, true, true},
    };
    for (const TStartCase& Case : Cases)
    {
        SCOPED_TRACE(Case.pszWhat);
        SetMarker(Case.bMarker);
        if (Case.bProjectDiskBroken)
        {
            ASSERT_EQ(0, RunShellCommand("echo noise >/dev/hdc1"));
        }
        if (Case.bMounted)
        {
            ASSERT_EQ(0, RunShellCommand("mount /dev/hdc3 /mnt/hda3"));
            ASSERT_EQ(0, RunShellCommand("mount /dev/hdc1 /mnt/hda1"));
        }
        for (const auto& Failure : Case.Failures)
            ScriptToolStatus(Failure.first, Failure.second, 32);

        EXPECT_EQ(Start(), Case.Printed);
        EXPECT_EQ(m_Shown, Case.Shown);
        EXPECT_EQ(m_Commands, Case.Commands);
        EXPECT_FALSE(FileExists(CLEAN_SHUTDOWN_MARKER)) << "the marker is taken at every start";
        EXPECT_EQ(0, CreateError("/mnt/hda3/main.conf")) << "partition 3 is not usable";
        EXPECT_EQ(0, CreateError("/mnt/hda1/line2.qv3")) << "the project partition is not usable";
        EXPECT_EQ(FileExists(USER_SETTINGS), Case.bConfigKept);
        EXPECT_EQ(FileExists(PROJECT_FILE), Case.bProjectsKept);

        ClearToolScript();
        g_FSGlobals.UnInitialize();
        // The next case starts from a used unit again.
        TMountedDisk Config("/dev/hdc3", "/mnt/hda3");
        TMountedDisk Projects("/dev/hdc1", "/mnt/hda1");
        ASSERT_EQ(0, CreateError(USER_SETTINGS));
        ASSERT_EQ(0, CreateError(PROJECT_FILE));
    }
}

TEST_F(FileSystemModule, ExitLeavesTheMarkerOnlyWhenTheProjectPartitionUnmounted)
{
    for (const bool bBusy : {false, true})
    {
        SCOPED_TRACE(bBusy ? "busy" : "idle");
        SetMarker(true);
        Start();
        const int iFd = bBusy ? open(PROJECT_FILE, O_RDONLY) : -1;

        Act([] { g_FSGlobals.UnInitialize(); });
        const TLines BusyExit = {"umount /mnt/hda1", "umount /mnt/hda3"};
        const TLines CleanExit = {"umount /mnt/hda1", "touch /mnt/hda3/hda1_ok",
                                  "umount /mnt/hda3"};
        EXPECT_EQ(m_Commands, bBusy ? BusyExit : CleanExit);
        if (iFd >= 0)
        {
            close(iFd);
            ASSERT_EQ(0, RunShellCommand("umount /mnt/hda1"));
        }
        // The next start tells a busy exit from a power loss by the marker.
        const TLines Forced = {CHECK_FORCED};
        EXPECT_EQ(Start(), bBusy ? Forced : TLines());
        g_FSGlobals.UnInitialize();
    }
}

} // namespace
