// The USB stick on the bench: connecting, copying files of any name into
// its export folder, disconnecting.

#include "app/usb_device.h"

#include "support/bench_test.h"
#include "support/command_recorder.h"

#include <dirent.h>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace
{

using TLines = std::vector<std::string>;

// A folder that cannot be opened gives the same empty set as an empty one, so a check against an
// empty set holds in both cases.
std::set<std::string> FolderEntries(const std::string& Folder)
{
    std::set<std::string> Names;
    DIR* pDir = opendir(Folder.c_str());
    if (!pDir)
        return Names;
    while (const dirent* pEntry = readdir(pDir))
        if (std::string(pEntry->d_name) != "." && std::string(pEntry->d_name) != "..")
            Names.insert(pEntry->d_name);
    closedir(pDir);
    return Names;
}

// The open descriptor lives in the fixture, not in a test body, so that TearDown still closes it
// when a failed ASSERT leaves the test early.
class UsbStick : public TOnBenchTest
{
protected:
    void TearDown() override
    {
        // An open file keeps the mounted stick busy, so it is closed before the base class tears
        // down.
        if (m_iOpenFile >= 0)
            close(m_iOpenFile);
        TOnBenchTest::TearDown();
    }

    // An empty stick in the slot.
    void PlugIn(const char* pszSlot)
    {
        // mkdir fails if the folder exists, so one test can plug in only one stick. A failed
        // ASSERT here ends PlugIn alone, not the calling test.
        ASSERT_EQ(0, mkdir(Path("stick"), 0755));
        ASSERT_EQ(0, Run(std::string("tar -cf ") + pszSlot + " -C " + std::string(Path("stick")) + " ."));
    }

    // -1 means that no file is open; 0 is a valid descriptor, hence the tests for >= 0.
    int m_iOpenFile = -1;
};

TEST_F(UsbStick, ConnectMountsTheFirstSlotThatTakesAndMakesTheExportFolder)
{
    // With the stick in the second slot, the mount of /dev/sda1 has to fail first, which is why
    // two mounts are expected below.
    PlugIn("/dev/sdb1");
    USBDevice Device;
    TCommandRecorder Recorder;
    EXPECT_TRUE(Device.Connect());
    EXPECT_EQ(Recorder.PlainCommands(),
              (TLines{"mount -t vfat /dev/sda1 /mnt/usb", "mount -t vfat /dev/sdb1 /mnt/usb",
                      "mkdir /mnt/usb/VORDAX"}));
    EXPECT_EQ(0, access(USB_EXPORT_FOLDER, F_OK));

    // Already connected, for this device and any other: nothing more is
    // mounted.
    USBDevice Other;
    EXPECT_TRUE(Other.IsConnected());
    EXPECT_TRUE(Other.Connect());
    // The recorder keeps adding to one list: the first three commands come from the first Connect,
    // and the second Connect added just another mkdir.
    EXPECT_EQ(Recorder.PlainCommands(),
              (TLines{"mount -t vfat /dev/sda1 /mnt/usb", "mount -t vfat /dev/sdb1 /mnt/usb",
                      "mkdir /mnt/usb/VORDAX", "mkdir /mnt/usb/VORDAX"}));
    EXPECT_TRUE(Device.Disconnect());
    EXPECT_FALSE(Device.IsConnected());
    EXPECT_FALSE(Other.IsConnected());
    EXPECT_EQ(-1, access(USB_EXPORT_FOLDER, F_OK)) << "the stick is still mounted";
    Recorder.ExpectJournalShowsTheStandIns();
}

TEST_F(UsbStick, WithoutAStickNothingConnectsOrCopies)
{
    USBDevice Device;
    TCommandRecorder Recorder;
    EXPECT_FALSE(Device.Connect());
    // The count stays at six after the Write below, which shows that the refused copy started no
    // command.
    EXPECT_EQ(Recorder.PlainCommands().size(), 6u) << "one mount for each slot, no mkdir";
    EXPECT_FALSE(Device.Write("/mnt/hda1/line1.qv3", false, ""));
    EXPECT_EQ(Recorder.PlainCommands().size(), 6u) << "no copy while disconnected";
}

// A stick released behind the device's back (the system upgrade unmounts
// "/mnt/usb" itself) takes no copy: nothing is written to "/mnt/usb" while
// nothing is mounted there, whatever the device last did.
TEST_F(UsbStick, NothingIsWrittenWhileNoStickIsMounted)
{
    PlugIn("/dev/sda1");
    ASSERT_EQ(0, Run("mount /dev/hdc1 /mnt/hda1"));
    WriteBytes("export.qv3", "exported");
    const std::string File = std::string(Path("export.qv3"));
    USBDevice Device;
    ASSERT_TRUE(Device.Connect());
    // The unmount goes round the device object, whose last own action was a successful Connect;
    // IsConnected must still notice it.
    ASSERT_EQ(0, Run("umount /mnt/usb"));
    EXPECT_FALSE(Device.IsConnected());
    TCommandRecorder Recorder;
    // The empty target means the export folder, while the other two are long enough to be
    // destinations themselves. /mnt/hda1 is mounted, so the refusal there comes from the absent
    // stick and not from the target.
    for (const char* pszTarget : {"", "/mnt/usb/", "/mnt/hda1/"})
        EXPECT_FALSE(Device.Write(File.c_str(), false, pszTarget)) << pszTarget;
    EXPECT_EQ(Recorder.Commands(), TLines{}) << "no copy ran";
    EXPECT_EQ(FolderEntries("/mnt/usb"), std::set<std::string>{});
    EXPECT_EQ(FolderEntries("/mnt/hda1"), std::set<std::string>{});
    Run("umount /mnt/hda1");
}

// Only a stick that unmounted may be pulled: every failure of "umount"
// leaves it connected, and it comes off at the next try.
TEST_F(UsbStick, DisconnectKeepsAStickThatDidNotUnmountConnected)
{
    PlugIn("/dev/sda1");
    const std::string Open = std::string(USB_EXPORT_FOLDER) + "/open.qv3";
    // Each case sets up one outcome of umount. The last one scripts -1, the value system() returns
    // when it cannot create the child process.
    const struct
    {
        const char* pszWhat;
        std::function<void(TCommandRecorder&)> Prepare;
        bool bFails;
    } Cases[] = {
        {"idle", [](TCommandRecorder&) {}, false},
        {"busy: a file on it open",
         [&](TCommandRecorder&)
         {
             EXPECT_EQ(0, CreateError(Open.c_str()));
             // If this open failed, the descriptor would be -1, umount would succeed and the case
             // would fail its expectations below.
             m_iOpenFile = open(Open.c_str(), O_RDONLY);
         },
         true},
        {"umount refusing", [](TCommandRecorder&) { ScriptToolStatus("umount", 1, 32); }, true},
        {"umount not started", [](TCommandRecorder& Recorder) { Recorder.Script("umount", -1); },
         true},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszWhat);
        const bool bFails = Case.bFails;
        USBDevice Device;
        ASSERT_TRUE(Device.Connect());
        TCommandRecorder Recorder;
        // Prepare has to follow Connect, because the busy case creates its file in the export
        // folder, which is there only while the stick is mounted.
        Case.Prepare(Recorder);
        EXPECT_EQ(Device.Disconnect(), !bFails);
        EXPECT_EQ(Device.IsConnected(), bFails);
        EXPECT_EQ(Recorder.PlainCommands(), TLines{"umount /mnt/usb"});
        Recorder.ExpectJournalShowsTheStandIns();
        // The export folder lies on the stick, so its presence tests the mount itself,
        // independently of what IsConnected answers.
        EXPECT_EQ(access(USB_EXPORT_FOLDER, F_OK) == 0, bFails) << "mounted";

        // Both causes of failure, the script and the open file, are removed before the second
        // Disconnect, which would otherwise fail again.
        ClearToolScript();
        if (m_iOpenFile >= 0)
            close(m_iOpenFile);
        // Resetting to -1 keeps the next case and TearDown from closing the same descriptor twice.
        m_iOpenFile = -1;
        // This also leaves the stick unmounted after a failing case, so the Connect of the next
        // case starts afresh.
        if (bFails)
        {
            EXPECT_TRUE(Device.Disconnect());
            EXPECT_FALSE(Device.IsConnected());
        }
    }
}

// Names a shell or cp would read as something else copy as themselves, and
// nothing else runs.
TEST_F(UsbStick, ExportCopiesExactlyTheNamedFilesWhateverTheirNames)
{
    PlugIn("/dev/sda1");
    USBDevice Device;
    ASSERT_TRUE(Device.Connect());
    // The three names with "touch pwned" would leave a file called pwned if a shell ran that part;
    // the access checks after the copies look for it.
    const char* const Names[] = {"it's.qv3", "two words.qv3", "a;touch pwned;.qv3",
                                 "$(touch pwned).qv3", "`touch pwned`.qv3", "-rf",
                                 "--preserve=all", "new\nline.qv3", "*"};
    const std::string Source = std::string(Path("projects"));
    ASSERT_EQ(0, mkdir(Source.c_str(), 0755));
    std::set<std::string> Expected;
    for (const char* pszName : Names)
    {
        // Each file holds its own name as its text, so comparing the contents later proves that
        // the right file arrived under each name.
        WriteBytes((std::string("projects/") + pszName).c_str(), pszName);
        Expected.insert(pszName);
    }
    // A folder of a CS project goes whole.
    ASSERT_EQ(0, mkdir(Path("projects/-cs 'a'"), 0755));
    WriteBytes("projects/-cs 'a'/$(p).qv3", "profile");

    TCommandRecorder Recorder;
    // Capturing starts just before the first Write, so the printed text must begin with that
    // call's debug lines, as checked at the end.
    testing::internal::CaptureStdout();
    for (const char* pszName : Names)
        EXPECT_TRUE(Device.Write(YString(Source.c_str()) + "/" + pszName, false, "")) << pszName;
    // "short" has five characters, fewer than eight, so the folder goes to the export folder just
    // as with an empty target.
    EXPECT_TRUE(Device.Write(YString(Source.c_str()) + "/-cs 'a'", true, "short"));
    const std::string Printed = testing::internal::GetCapturedStdout();

    Expected.insert("-cs 'a'");
    // Comparing whole sets catches a missing entry as well as an extra one.
    EXPECT_EQ(FolderEntries(USB_EXPORT_FOLDER), Expected);
    for (const char* pszName : Names)
        EXPECT_EQ(FileText(std::string(USB_EXPORT_FOLDER) + "/" + pszName), pszName);
    EXPECT_EQ(FileText(std::string(USB_EXPORT_FOLDER) + "/-cs 'a'/$(p).qv3"), "profile");
    EXPECT_EQ(-1, access("pwned", F_OK));
    EXPECT_EQ(-1, access(Path("projects/pwned"), F_OK));
    EXPECT_TRUE(FolderEntries("/mnt/usb") == std::set<std::string>{"VORDAX"});
    EXPECT_EQ(StandInToolCalls(Recorder.PlainCommands()), TLines{}) << "only cp ran";
    Recorder.ExpectJournalShowsTheStandIns();

    // The debug print shows each command as it was run, then its status.
    const std::string First = Recorder.Commands().front();
    // rfind with position 0 can match only at the start, so a result of 0 means that the command
    // begins with this text.
    EXPECT_EQ(First.rfind("cp --preserve=mode,timestamps -- '", 0), 0u) << First;
    EXPECT_EQ(Printed.find("USBDevice::Write(): before: system(" + First + ")\n"
                           "USBDevice::Write(): after: system(...)=0.\n"),
              0u);
    EXPECT_EQ(Recorder.Commands().back().rfind("cp -r -- '", 0), 0u);
    EXPECT_TRUE(Device.Disconnect());
}

// "/mnt/hda1/" has ten characters and is used as given; "1234567" has seven, one below the limit,
// and the file lands in the export folder instead.
TEST_F(UsbStick, ATargetOfEightCharactersOrMoreIsTheDestination)
{
    PlugIn("/dev/sda1");
    USBDevice Device;
    ASSERT_TRUE(Device.Connect());
    ASSERT_EQ(0, Run("mount /dev/hdc1 /mnt/hda1"));
    WriteBytes("import.qv3", "imported");
    const std::string File = std::string(Path("import.qv3"));
    EXPECT_TRUE(Device.Write(File.c_str(), false, "/mnt/hda1/"));
    EXPECT_EQ(FileText("/mnt/hda1/import.qv3"), "imported");
    EXPECT_TRUE(Device.Write(File.c_str(), false, "1234567"));
    EXPECT_EQ(FileText(std::string(USB_EXPORT_FOLDER) + "/import.qv3"), "imported");
    // A failed copy answers false.
    EXPECT_FALSE(Device.Write((File + ".missing").c_str(), false, ""));
    EXPECT_TRUE(Device.Disconnect());
    Run("umount /mnt/hda1");
}

} // namespace
