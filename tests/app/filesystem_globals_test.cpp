// The start-up disk check and mount and the clean exit, on the bench's
// disks with the stand-in tools, the message boxes of the start-up
// interface file on the unit's display.

#include "app/filesystem_globals.h"

#include "YRB_YTL/file.h"

#include "support/app_screen_fixture.h"
#include "support/command_recorder.h"

#include <string>
#include <vector>

namespace
{

using TLines = std::vector<std::string>;

const char USER_SETTINGS[] = "/mnt/hda3/settings.conf";
const char PROJECT_FILE[] = "/mnt/hda1/line1.qv3";

const char CONFIG_ERASED[] = "Can not mount hda3. Partition will be erased.";
const char CHECK_FORCED[] = "Monitor was switched off abnormally. Data disk check is forced";
const char PROJECT_ERASED[] =
    "Error mounting disk hdc1 for data files. All data files will be erased";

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
        if (Line == CONFIG_ERASED || Line == CHECK_FORCED || Line == PROJECT_ERASED)
            Result.push_back(Line);
    }
    return Result;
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

    // Starts the module, closing nBoxes message boxes with a button; answers
    // the module's lines of what it printed, and the commands it ran in m_Commands, which the
    // stand-in tools' journal must show as well. A spare press must be left
    // over: a box too many takes it rather than waiting for ever.
    TLines Start(unsigned nBoxes)
    {
        for (unsigned i = 0; i <= nBoxes; ++i)
            PushKeys({SDLK_RETURN});
        const TLines Printed = Act([] { g_FSGlobals.Initialize(); });
        SDL_Event Left[8];
        EXPECT_EQ(SDL_PeepEvents(Left, 8, SDL_GETEVENT, SDL_ALLEVENTS), 2)
            << "not " << nBoxes << " message boxes";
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
};

struct TStartCase
{
    const char* pszWhat;
    bool bMarker;
    // Scripted failures of the stand-ins, counted from the start.
    std::vector<std::pair<const char*, unsigned>> Failures;
    // Noise on the project partition instead of a file system.
    bool bProjectDiskBroken;
    unsigned nBoxes;
    TLines Commands;
    TLines Printed;
    bool bConfigKept;
    bool bProjectsKept;
};

TEST_F(FileSystemModule, StartChecksAndMountsBothPartitionsFormattingWhatDoesNotMount)
{
    const TStartCase Cases[] = {
        {"after a proper shut-down: one check, no message",
         true, {}, false, 0,
         Join({CHECK_CONFIG, SYNCS, MOUNT_PROJECT}), {}, true, true},
        {"after a power loss: the project partition checked first",
         false, {}, false, 0,
         Join({CHECK_CONFIG, SYNCS, CHECK_PROJECT, MOUNT_PROJECT}), {CHECK_FORCED}, true, true},
        {"a failed check of partition 3 is ignored",
         true, {{"e2fsck", 1}}, false, 0,
         Join({CHECK_CONFIG, SYNCS, MOUNT_PROJECT}), {}, true, true},
        {"partition 3 does not mount: formatted, and the project partition checked",
         true, {{"mount", 1}}, false, 1,
         Join({CHECK_CONFIG, {"mke2fs /dev/hdc3", "mount /dev/hdc3 /mnt/hda3"}, CHECK_PROJECT,
               MOUNT_PROJECT}),
         {CONFIG_ERASED, CHECK_FORCED}, false, true},
        {"one failed mount of the project partition: checked and mounted again",
         true, {{"mount", 2}}, false, 0,
         Join({CHECK_CONFIG, SYNCS, MOUNT_PROJECT, CHECK_PROJECT, MOUNT_PROJECT}), {}, true, true},
        {"the project partition does not mount after its check either: formatted",
         true, {{"mount", 2}, {"mount", 3}}, false, 1,
         Join({CHECK_CONFIG, SYNCS, MOUNT_PROJECT, CHECK_PROJECT, MOUNT_PROJECT,
               {"mke2fs /dev/hdc1"}, MOUNT_PROJECT}),
         {PROJECT_ERASED}, true, false},
        {"a project partition without a file system after a power loss",
         false, {}, true, 1,
         Join({CHECK_CONFIG, SYNCS, CHECK_PROJECT, MOUNT_PROJECT, CHECK_PROJECT, MOUNT_PROJECT,
               {"mke2fs /dev/hdc1"}, MOUNT_PROJECT}),
         {CHECK_FORCED, PROJECT_ERASED}, true, false},
    };
    for (const TStartCase& Case : Cases)
    {
        SCOPED_TRACE(Case.pszWhat);
        SetMarker(Case.bMarker);
        if (Case.bProjectDiskBroken)
        {
            ASSERT_EQ(0, RunShellCommand("echo noise >/dev/hdc1"));
        }
        for (const auto& Failure : Case.Failures)
            ScriptToolStatus(Failure.first, Failure.second, 32);

        EXPECT_EQ(Start(Case.nBoxes), Case.Printed);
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
        Start(0);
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
        EXPECT_EQ(Start(0), bBusy ? Forced : TLines());
        g_FSGlobals.UnInitialize();
    }
}

} // namespace
