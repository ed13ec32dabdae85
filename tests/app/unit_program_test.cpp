#include "support/cu_simulator_test.h"
#include "support/picture_decoders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The real program on the simulated unit, from its folder "/root/mon1/",
// under SDL's dummy display, with the CU simulator on the cable. It never
// ends by itself: each test ends it by its process ID.

namespace
{

using std::chrono::milliseconds;
using std::chrono::seconds;

const char* const PROGRAM_FOLDER = "/root/mon1";
const unsigned short BUTTONS_COMMAND = 93;

struct TProcessSample
{
    char cState = '?';
    unsigned long ulTicks = 0; // user and system time
};

class UnitProgram : public TCuSimulatorTest
{
protected:
    void TearDown() override
    {
        if (m_Pid > 0)
        {
            kill(m_Pid, SIGKILL);
            waitpid(m_Pid, nullptr, 0);
        }
        if (IsOnBench())
            RestoreProgramFolder();
        TCuSimulatorTest::TearDown();
    }

    // Standard output goes to a file of the test's folder; appended, since
    // the unit's tools that the program runs write to it as well.
    void Start()
    {
        m_OutputFile = std::string(Path("stdout.txt"));
        m_Pid = fork();
        ASSERT_GE(m_Pid, 0);
        if (m_Pid == 0)
        {
            const int iFd = open(m_OutputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (iFd < 0 || dup2(iFd, STDOUT_FILENO) < 0 || chdir(PROGRAM_FOLDER) != 0)
                _exit(126);
            execl(YRB_UNIT_PROGRAM, YRB_UNIT_PROGRAM, static_cast<char*>(nullptr));
            _exit(127);
        }
    }

    std::string Output() const { return FileText(m_OutputFile); }

    size_t ButtonPolls() { return CommandCount(BUTTONS_COMMAND); }

    // The main menu is up once the remote control asks for the buttons.
    void WaitForTheMainMenu()
    {
        ASSERT_TRUE(Within(milliseconds(60000), [&] { return ButtonPolls() >= 3; }))
            << "no button polls; the program wrote:\n"
            << Output();
    }

    // A key of the hand grip, then time for the handler's next polls.
    void Press(const std::vector<const char*>& Lines)
    {
        for (const char* pszLine : Lines)
            Sim().Request(pszLine);
        std::this_thread::sleep_for(milliseconds(400));
    }
    void Left() { Press({"button 1 click"}); }
    void Right() { Press({"button 2 click"}); }
    void Return()
    {
        Press({"button both down"});
        Press({"button both up"});
    }

    // A right turn walks the focus backwards: from the first button round
    // to switching off, and from no to yes in the question.
    void ConfirmSwitchOff()
    {
        Right();
        Return();
        Right();
        Return();
    }

    bool PoweredOff() { return Sim().Request("get power-off") == "1"; }

    // The whole process, or its main thread alone.
    TProcessSample Sample(bool bMainThread) const
    {
        const std::string Pid = std::to_string(m_Pid);
        std::ifstream File("/proc/" + Pid + (bMainThread ? "/task/" + Pid : std::string()) +
                           "/stat");
        std::string Text((std::istreambuf_iterator<char>(File)), std::istreambuf_iterator<char>());
        TProcessSample Result;
        const size_t szEnd = Text.rfind(')');
        if (szEnd == std::string::npos)
            return Result;
        std::istringstream Fields(Text.substr(szEnd + 2));
        std::string Field;
        std::vector<std::string> Values;
        while (Fields >> Field)
            Values.push_back(Field);
        // After the name: state (field 3), ..., utime (14), stime (15).
        Result.cState = Values.at(0)[0];
        Result.ulTicks = std::stoul(Values.at(11)) + std::stoul(Values.at(12));
        return Result;
    }

    // Once the way out has been taken (no work for half a second): asleep
    // at every sample, and no more than two clock ticks of work between two
    // samples 3 s apart. A spinning loop would take about 300. Once the
    // display was opened, SDL's timer thread goes on ticking beside the
    // halted program (nothing closes SDL on the unit), so then only the main
    // thread is looked at.
    void ExpectHaltedAsleep(bool bMainThread)
    {
        TProcessSample Previous = Sample(bMainThread);
        ASSERT_TRUE(Within(milliseconds(10000),
                           [&]
                           {
                               std::this_thread::sleep_for(milliseconds(500));
                               const TProcessSample Now = Sample(bMainThread);
                               const bool bSettled = Now.ulTicks == Previous.ulTicks;
                               Previous = Now;
                               return bSettled;
                           }));
        const TProcessSample First = Sample(bMainThread);
        TProcessSample Last = First;
        EXPECT_EQ('S', First.cState);
        for (int i = 0; i < 6; ++i)
        {
            std::this_thread::sleep_for(milliseconds(500));
            Last = Sample(bMainThread);
            EXPECT_EQ('S', Last.cState) << "sample " << i;
        }
        EXPECT_LE(Last.ulTicks - First.ulTicks, 2u);
    }

    // A file of the configuration disk, which the program may have
    // unmounted.
    static std::string UserFile(const char* pszName)
    {
        return FileText(std::string(getenv("BENCH_STATE")) + "/disks/hdc3/" + pszName);
    }

    std::string Codes()
    {
        std::string Text;
        for (const TCuJournalEntry& Entry : Sim().Journal())
            Text += std::to_string(Entry.wCode) + " ";
        return Text;
    }

    // A file of the project disk, which the program keeps mounted.
    static std::string ProjectDiskPath(const char* pszName)
    {
        return std::string(getenv("BENCH_STATE")) + "/disks/hdc1/" + pszName;
    }

    // The traces of 512 samples a trace file of the project disk holds.
    static size_t StoredTraces(const char* pszName)
    {
        return FileText(ProjectDiskPath(pszName)).size() / (512 * 2);
    }

    // The 2D profile screen is up: its EM query (65) is the CU's last
    // command but for the button polls and battery reads. The general
    // settings follow each of theirs with the EM switch (96) at most a poll
    // later, so the query must stand a few polls back.
    bool ProfileScreenIsUp()
    {
        const std::vector<TCuJournalEntry> Journal = Sim().Journal();
        size_t szPolls = 0;
        for (auto Entry = Journal.rbegin(); Entry != Journal.rend(); ++Entry)
        {
            szPolls += Entry->wCode == BUTTONS_COMMAND;
            if (Entry->wCode != BUTTONS_COMMAND && Entry->wCode != BATTERY_COMMAND)
                return Entry->wCode == EM_PRESENCE_COMMAND && szPolls >= POLLS_AFTER_EM_QUERY;
        }
        return false;
    }

    // In the general settings of a new project without a stored air signal:
    // OK refused (notice), the notice closed (focus on the search), its
    // instruction closed, the search started.
    void SearchTheAirSignal()
    {
        for (int i = 0; i < 4; ++i)
        {
            Return();
            std::this_thread::sleep_for(milliseconds(600));
        }
    }

    // The general settings of a new 2D profile from the main menu: the air
    // signal searched, OK once the search has ended.
    void OpenNew2D_Profile()
    {
        SearchTheAirSignal();
        for (int i = 0; i < 8 && !ProfileScreenIsUp(); ++i)
        {
            std::this_thread::sleep_for(milliseconds(2000));
            if (!ProfileScreenIsUp())
                Return();
        }
        ASSERT_TRUE(Within(milliseconds(5000), [&] { return ProfileScreenIsUp(); }))
            << "the 2D profile screen did not open; the program wrote:\n"
            << Output() << "\nthe CU got:\n"
            << Codes();
        std::this_thread::sleep_for(milliseconds(1000));
        ASSERT_TRUE(ProfileScreenIsUp());
    }

    // Start/stop has the focus: a recording of at least uTraces traces.
    void StartRecording(unsigned uTraces)
    {
        Return();
        ASSERT_TRUE(
            Within(milliseconds(10000), [&] { return Sim().Request("get streaming") == "1"; }))
            << "no recording; the program wrote:\n"
            << Output() << "\nthe CU got:\n"
            << Codes();
        Sim().Request("wheel-speed 2000");
        ASSERT_TRUE(Within(milliseconds(20000),
                           [&] { return std::stoul(Sim().Request("get traces")) >= uTraces; }));
    }

    pid_t m_Pid = -1;
    std::string m_OutputFile;
    static const unsigned short EM_PRESENCE_COMMAND = 65;
    static const unsigned short BATTERY_COMMAND = 77;
    static const size_t POLLS_AFTER_EM_QUERY = 3;
};

// The value of a header line "KEY:value".
std::string HeaderValue(const std::string& Text, const std::string& Key)
{
    const size_t szAt = Text.find(Key + ":");
    if (szAt == std::string::npos)
        return "";
    const size_t szValue = szAt + Key.size() + 1;
    return Text.substr(szValue, Text.find('\r', szValue) - szValue);
}

} // namespace

TEST_F(UnitProgram, SwitchesOffFromTheHandGripSavingBothFilesAndTellingTheCU)
{
    Start();
    WaitForTheMainMenu();
    const size_t szJournalBefore = ToolJournal().size();
    ConfirmSwitchOff();
    ASSERT_TRUE(Within(milliseconds(20000), [&] { return PoweredOff(); }))
        << "the CU was not told to power off; the program wrote:\n"
        << Output();
    EXPECT_EQ(0u, Output().find("Starting program\n"));
    EXPECT_NE(std::string::npos, UserFile("main.conf").find("Languages"));
    EXPECT_NE(std::string::npos, UserFile("settings.conf").find("RemoteControl"));
    // The project partition is unmounted on the way out.
    const std::vector<std::string> Journal = ToolJournal();
    const std::vector<std::string> After(Journal.begin() + static_cast<long>(szJournalBefore),
                                         Journal.end());
    EXPECT_NE(After.end(), std::find(After.begin(), After.end(), "umount /mnt/hda1"));
    ExpectHaltedAsleep(true);
}

TEST_F(UnitProgram, AQuitEventInTheMainMenuHaltsSilentlyAfterAKeyOfTheHandGrip)
{
    Start();
    WaitForTheMainMenu();
    const std::string Before = Output();
    ASSERT_EQ(0, kill(m_Pid, SIGTERM));
    // Nothing happens until a key comes.
    std::this_thread::sleep_for(milliseconds(1000));
    EXPECT_FALSE(PoweredOff());
    Left();
    ASSERT_TRUE(Within(milliseconds(20000), [&] { return PoweredOff(); }))
        << "the modules were not released; the program wrote:\n"
        << Output();
    // The hand grip is no longer polled once the modules are gone.
    const size_t szPolls = ButtonPolls();
    std::this_thread::sleep_for(milliseconds(500));
    EXPECT_EQ(szPolls, ButtonPolls());
    ExpectHaltedAsleep(true);
    EXPECT_EQ(Before, Output().substr(0, Before.size()));
    EXPECT_EQ(std::string::npos, Output().find("Error", Before.size())) << Output();
}

TEST_F(UnitProgram, WithoutDisplaySettingsItPrintsTheErrorAndHaltsAsleep)
{
    ASSERT_EQ(0, unlink("/root/mon1/sdlsettings.conf"));
    Start();
    ASSERT_TRUE(Within(milliseconds(20000),
                       [&] { return Output().find("sdlsettings.conf") != std::string::npos; }))
        << Output();
    EXPECT_EQ(
        "Starting program\n\"Error (ThreadID: 0)\": \"File not found: \"sdlsettings.conf\".\"\n",
        Output());
    ExpectHaltedAsleep(false);
}

TEST_F(UnitProgram, AReadOnlyConfigurationDiskMakesTheSettingsSaveFatalButNotTheMainSave)
{
    Start();
    WaitForTheMainMenu();
    ASSERT_EQ(0, Run("umount /mnt/hda3 && mount -r /dev/hdc3 /mnt/hda3"));
    const size_t szBefore = Output().size();
    ConfirmSwitchOff();
    ASSERT_TRUE(Within(milliseconds(20000), [&] { return PoweredOff(); })) << Output();
    ASSERT_TRUE(Within(milliseconds(5000),
                       [&] { return Output().find("Error", szBefore) != std::string::npos; }));
    // The modules are released before the error is shown.
    const std::string Printed = Output().substr(Output().find("Error", szBefore));
    EXPECT_EQ(0u, Printed.find("Error (ThreadID: 0)\": \"Error creating file "
                               "\"/mnt/hda3/settings.conf\""))
        << Printed;
    EXPECT_EQ(std::string::npos, Printed.find("main.conf")) << Printed;
    ExpectHaltedAsleep(true);
}

// From the main menu by the hand grip: the general settings accepted with
// the air signal found, a profile recorded in wheel mode with a marker, a
// screenshot of its radargram, the exit. On the disk: every trace the CU
// sent, the header of the accepted settings, the marker and the picture.
TEST_F(UnitProgram, RecordsA2D_ProfileWithAMarkerAndAScreenshotFromTheMainMenu)
{
    Sim().Request("radar air 9000");
    Sim().Request("radar object 0.5 0.6");
    Start();
    WaitForTheMainMenu();
    OpenNew2D_Profile();
    StartRecording(80);
    Left(); // the marker button
    Return();
    Right(); // start/stop
    Return();
    Sim().Request("wheel-speed 0");
    ASSERT_TRUE(Within(milliseconds(10000), [&] { return Sim().Request("get streaming") == "0"; }));
    std::this_thread::sleep_for(milliseconds(1000));
    Left(); // from the next profile past the disabled marker to the screenshot
    Return();
    std::this_thread::sleep_for(milliseconds(1500));
    Left(); // exit
    Return();
    const size_t szPolls = ButtonPolls();
    ASSERT_TRUE(Within(milliseconds(10000), [&] { return ButtonPolls() > szPolls + 3; }));

    const unsigned long ulTraces = std::stoul(Sim().Request("get traces"));
    const std::string Header = FileText(ProjectDiskPath("2D_0001.qvh"));
    EXPECT_EQ(std::to_string(ulTraces), HeaderValue(Header, "LAST TRACE")) << Header;
    EXPECT_EQ("1", HeaderValue(Header, "DISTANCE FLAG")) << Header;
    EXPECT_NE("", HeaderValue(Header, "RAW SIGNAL POSITION")) << Header;
    EXPECT_EQ(ulTraces, StoredTraces("2D_0001.qv3"));
    const std::string Markers = FileText(ProjectDiskPath("2D_0001.mrk"));
    EXPECT_LE(2, std::count(Markers.begin(), Markers.end(), '\n')) << Markers;
    const TDecodedPicture Picture = DecodePNG(ProjectDiskPath("2D_0001_001.png"));
    ASSERT_TRUE(Picture.IsValid()) << Picture.m_Error;
    EXPECT_EQ(640u, Picture.m_uWidth);
    EXPECT_EQ(480u, Picture.m_uHeight);
    // The radargram: many shades across the recorded columns of the view.
    std::vector<uint32_t> Shades;
    for (unsigned y = 30; y < 200; ++y)
        for (unsigned x = 30; x < 70; ++x)
            Shades.push_back(Picture.At(x, y));
    std::sort(Shades.begin(), Shades.end());
    EXPECT_LT(20, std::unique(Shades.begin(), Shades.end()) - Shades.begin());
}

// A CU lost while recording: the report, result 6 up to the main menu, the
// start screen connects again and the main menu returns; the profile's
// header holds every trace of its file.
TEST_F(UnitProgram, ALostCuEndsTheProfileAndTheStartScreenReconnects)
{
    Sim().Request("radar air 9000");
    Start();
    WaitForTheMainMenu();
    OpenNew2D_Profile();
    StartRecording(40);
    // What the program has stored when the CU goes quiet must stay stored;
    // traces still on their way may be lost with the link.
    size_t szStored = 0;
    ASSERT_TRUE(Within(milliseconds(10000),
                       [&] { return (szStored = StoredTraces("2D_0001.qv3")) >= 40; }));
    const size_t szIDs = CommandCount(61);
    Sim().Request("mute on");
    std::this_thread::sleep_for(milliseconds(8000));
    Sim().Request("mute off");
    Sim().Request("wheel-speed 0");
    std::this_thread::sleep_for(milliseconds(1000));
    Return(); // closes the report
    ASSERT_TRUE(Within(milliseconds(30000), [&] { return CommandCount(61) > szIDs; }))
        << "no reconnection; the program wrote:\n"
        << Output();
    const size_t szPolls = ButtonPolls();
    ASSERT_TRUE(Within(milliseconds(30000), [&] { return ButtonPolls() > szPolls + 3; }))
        << "the main menu did not come back; the program wrote:\n"
        << Output();
    const std::string Header = FileText(ProjectDiskPath("2D_0001.qvh"));
    const size_t szTraces = StoredTraces("2D_0001.qv3");
    EXPECT_LE(szStored, szTraces);
    EXPECT_EQ(std::to_string(szTraces), HeaderValue(Header, "LAST TRACE")) << Header;
}

// Entry 34 of the main menu, from the hand grip: the general settings for a
// CS project (the air signal searched first, as on a new unit), the CS
// settings accepted, then the first profile records from the simulated CU:
// at its start the project's folder holds its header and the profile's
// files, and "sync" ran; the hand grip stops it, and its headers join the
// project's.
TEST_F(UnitProgram, TheMainMenuOpensACS_ProjectThatRecords)
{
    Start();
    WaitForTheMainMenu();
    // From the 2D profile past the 3D grid to the CS project.
    Left();
    Left();
    Return();
    SearchTheAirSignal();
    std::this_thread::sleep_for(seconds(3));
    Return();
    // The CS settings: a right turn walks back from the line spacing round
    // to Cancel, then to OK.
    Right();
    Right();
    const size_t szJournalBefore = ToolJournal().size();
    Return();
    Return();
    ASSERT_TRUE(Within(milliseconds(10000), [&] { return Sim().Request("get streaming") == "1"; }))
        << Output();
    const std::string Folder = ProjectDiskPath("ZEP_0001/");
    EXPECT_NE(std::string::npos, FileText(Folder + "ZEP_0001.zep").find("NUMBER_OF_PROFILES"));
    EXPECT_EQ("HEADER VERSION:100\r\n", FileText(Folder + "ZEP_0001_P01.mrk"));
    const std::vector<std::string> Journal = ToolJournal();
    EXPECT_NE(Journal.end(), std::find(Journal.begin() + static_cast<long>(szJournalBefore),
                                       Journal.end(), "sync"));
    Sim().Request("wheel-speed 2000");
    std::this_thread::sleep_for(seconds(1));
    Return();
    EXPECT_TRUE(Within(milliseconds(10000), [&] { return Sim().Request("get streaming") == "0"; }));
    EXPECT_TRUE(Within(
        milliseconds(10000), [&]
        { return FileText(Folder + "ZEP_0001.zep").find("ZEP_0001_P01") != std::string::npos; }));
    EXPECT_NE("", FileText(Folder + "ZEP_0001_P01.qvh"));
}
