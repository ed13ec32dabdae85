#include "app/3d_matrix.h"
#include "app/3d_screen_furniture.h"
#include "app/files_screen.h"
#include "app/project.h"
#include "app/project_device_globals.h"

#include "support/calibrated_field.h"
#include "support/cu_simulator_test.h"
#include "support/grid_recording.h"
#include "support/header_value.h"
#include "support/live_settings.h"
#include "support/profile_screen_up.h"
#include "support/picture_decoders.h"
#include "support/stored_profile.h"
#include "support/test_toolkit.h"
#include "support/usb_stick.h"
#include "support/wheel_screens.h"
#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <poll.h>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/mount.h>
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

const char* const PROGRAM_FOLDER = "/root/mon1";
const unsigned short BUTTONS_COMMAND = 93;
const unsigned short SAMPLES_COMMAND = 1;
const unsigned short INTERVAL_COMMAND = 6;
const unsigned short START_COMMAND = 12;
const unsigned short STOP_COMMAND = 13;
const unsigned short BACKLIGHT_COMMAND = 96;
// The pressed-since-the-last-read bits of the CU's button word.
const unsigned long LATCHED_BUTTONS = 0xC;
// Keys a person presses while a recording runs come this far apart.
const milliseconds KEY_PACE(1000);

struct TProcessSample
{
    char cState = '?';
    unsigned long ulTicks = 0; // user and system time
};

// The radargram of a screenshot of the 2D profile screen: where the
// shipped layout puts the data and how its rows and columns stand for
// samples and traces.
class TRadargram
{
public:
    TRadargram(const TDecodedPicture& Picture, unsigned uSamples)
        : m_Picture(Picture), m_iRuler(ShippedRulerSize()), m_uSamples(uSamples)
    {
        // The left ruler's outer column is its background alone down to the
        // scroll bar, which ends the trace rows.
        const uint32_t uRulerBG = m_Picture.At(0, 0);
        int y = m_iRuler;
        while (y < static_cast<int>(m_Picture.m_uHeight) && m_Picture.At(0, y) == uRulerBG)
            ++y;
        m_iRows = y - m_iRuler;
        m_iZeroRow = FindZeroRow();
    }

    int Rows() const { return m_iRows; }
    int ZeroRow() const { return m_iZeroRow; }

    // The picture's row of a sample counted from time zero.
    double RowOf(double dSample) const
    {
        return m_iZeroRow + dSample * m_iRows / static_cast<double>(m_uSamples);
    }

    // The top of the hyperbola near the column and row: in each column of
    // the window, from below the ground's band to a little below the row,
    // the first row whose shade lies far from the window's own; the apex is
    // the highest of them (the middle one where several are as high). None
    // (the window's bottom) where nothing stands out of the noise.
    TPoint<double> Apex(int iColumn, int iRow, int iReach) const
    {
        const int iTop = m_iZeroRow + GROUND_BAND, iBottom = iRow + iReach / 2;
        std::vector<int> Shades;
        for (int x = iColumn - iReach; x <= iColumn + iReach; ++x)
            for (int y = iTop; y < iBottom; ++y)
                Shades.push_back(Shade(x, y));
        std::nth_element(Shades.begin(), Shades.begin() + Shades.size() / 2, Shades.end());
        const int iMedian = Shades[Shades.size() / 2];
        int iStrongest = 0;
        for (const int iShade : Shades)
            iStrongest = std::max(iStrongest, std::abs(iShade - iMedian));
        int iHighest = iBottom, iSum = iColumn, iCount = 1;
        if (iStrongest < MIN_ECHO_SHADES)
            return TPoint<double>(iColumn, iBottom);
        for (int x = iColumn - iReach; x <= iColumn + iReach; ++x)
        {
            int y = iTop;
            while (y < iBottom && 2 * std::abs(Shade(x, y) - iMedian) < iStrongest)
                ++y;
            if (y < iHighest)
                iHighest = y, iSum = 0, iCount = 0;
            if (y == iHighest)
                iSum += x, ++iCount;
        }
        return TPoint<double>(static_cast<double>(iSum) / std::max(iCount, 1), iHighest);
    }

    int DataLeft() const { return m_iRuler; }

private:
    // Rows below the zero line that the ground's reflection and the air
    // wave still darken or lighten.
    static const int GROUND_BAND = 6;
    // How far an echo's shade stands out of the grey of the radargram at
    // least, well above the noise.
    static const int MIN_ECHO_SHADES = 48;

    int Shade(int x, int y) const
    {
        const uint32_t uRGB = m_Picture.At(static_cast<unsigned>(x), static_cast<unsigned>(y));
        return static_cast<int>((uRGB >> 16 & 0xFF) + (uRGB >> 8 & 0xFF) + (uRGB & 0xFF)) / 3;
    }

    // The zero line: red, across the data; its lower row is the zero row.
    int FindZeroRow() const
    {
        int iZero = -1;
        for (int y = m_iRuler; y < m_iRuler + m_iRows; ++y)
        {
            const uint32_t uRGB = m_Picture.At(static_cast<unsigned>(m_iRuler + 2), y);
            if ((uRGB >> 16 & 0xFF) > 200 && (uRGB >> 8 & 0xFF) < 60)
                iZero = y;
        }
        return iZero;
    }

    static int ShippedRulerSize()
    {
        const std::string Text = FileText(std::string(YRB_DATA_FOLDER) + "interface.conf");
        const size_t szScreen = Text.find("\tSCR_2D_PROJECT\n");
        const size_t szView = Text.find("MeasView", szScreen);
        const size_t szKey = Text.find("RulerSize = ", szView);
        return szKey < Text.find('}', szView) ? std::stoi(Text.substr(szKey + 12)) : 20;
    }

    static std::string FileText(const std::string& Path)
    {
        std::ifstream File(Path);
        return std::string(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
    }

    const TDecodedPicture& m_Picture;
    int m_iRuler;
    unsigned m_uSamples;
    int m_iRows = 0;
    int m_iZeroRow = -1;
};

// A display of its own: an X server on the first free display number, up
// once it has told that number, ended when the object goes (or before).
// What belongs to it alone is kept apart from every other X server's, the
// host's and another bench's, whose process numbers it cannot see: its
// socket is only the abstract one, in the bench's network namespace; it
// takes no lock in the shared temporary folder, where a lock of another
// process namespace would look stale to it; and the keymaps it compiles,
// named by the display's number, go to a folder of its own mount
// namespace. Nothing else is hidden: the program on it sees the host's
// folders, its build's among them, wherever they are.
class TVirtualDisplay
{
public:
    TVirtualDisplay()
    {
        int Pipe[2];
        if (pipe(Pipe) != 0)
            return;
        m_Pid = fork();
        if (m_Pid == 0)
        {
            close(Pipe[0]);
            const int iNull = open("/dev/null", O_WRONLY);
            dup2(iNull, STDOUT_FILENO);
            dup2(iNull, STDERR_FILENO);
            if (!OwnKeymapFolder())
                _exit(126);
            const std::string Fd = std::to_string(Pipe[1]);
            // SDL looks at the display before it opens it: a server that
            // resets once that first client leaves may refuse the second.
            execlp("Xvfb", "Xvfb", "-displayfd", Fd.c_str(), "-nolisten", "tcp", "-nolisten",
                   "unix", "-nolock", "-noreset", "-screen", "0", "640x480x24",
                   static_cast<char*>(nullptr));
            _exit(NO_SERVER_STATUS);
        }
        close(Pipe[1]);
        if (m_Pid > 0)
            m_Name = ReadNumber(Pipe[0]);
        close(Pipe[0]);
    }
    ~TVirtualDisplay() { End(); }
    TVirtualDisplay(const TVirtualDisplay&) = delete;
    TVirtualDisplay& operator=(const TVirtualDisplay&) = delete;

    // Empty when the X server did not start.
    const std::string& Name() const { return m_Name; }

    // After a start that failed: whether there is no X server to run.
    bool Missing()
    {
        End();
        return WIFEXITED(m_iStatus) && WEXITSTATUS(m_iStatus) == NO_SERVER_STATUS;
    }

    void End()
    {
        if (m_Pid <= 0)
            return;
        kill(m_Pid, SIGTERM);
        waitpid(m_Pid, &m_iStatus, 0);
        m_Pid = -1;
    }

private:
    static const int NO_SERVER_STATUS = 127;

    // An empty keymap folder over the host's, in the calling process's own
    // mount namespace. Debian's X server comes with the folder; one without
    // it compiles its keymaps into the temporary folder.
    static bool OwnKeymapFolder()
    {
        const char* const pszKeymaps = "/var/lib/xkb";
        return unshare(CLONE_NEWNS) == 0 &&
               mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               (access(pszKeymaps, F_OK) != 0 ||
                mount("display", pszKeymaps, "tmpfs", 0, "mode=0755") == 0);
    }

    // The display's number and then the line's end come in two writes: the
    // pipe closed between them ends the server.
    static std::string ReadNumber(int iFd)
    {
        std::string Number;
        pollfd Told = {iFd, POLLIN, 0};
        char c = 0;
        while (poll(&Told, 1, static_cast<int>(HANG_LIMIT_MS)) == 1 && read(iFd, &c, 1) == 1)
        {
            if (c == '\n')
                return ":" + Number;
            Number += c;
        }
        return "";
    }

    pid_t m_Pid = -1;
    int m_iStatus = 0;
    std::string m_Name;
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
        if (m_bToolkitStarted)
        {
            m_Toolkit.Stop();
            ResetLiveSettings();
        }
        if (IsOnBench())
            RestoreProgramFolder();
        TCuSimulatorTest::TearDown();
    }

    // The project layer here, beside the program: the shipped settings live
    // and a display for the palettes, once.
    void StartTheProjectLayer()
    {
        if (m_bToolkitStarted)
            return;
        ASSERT_EQ("", LoadShippedSettings());
        m_Toolkit.Start(TSize<unsigned>(64, 48), 32);
        m_bToolkitStarted = true;
    }

    // Standard output goes to a file of the test's folder; appended, since
    // the unit's tools that the program runs write to it as well.
    void Start() { Launch(environ, {STDOUT_FILENO}); }

    // On the X display instead of SDL's dummy one; standard error goes to
    // the file as well, for what the display's library and the sanitizers
    // print. SDL may take no other driver: a program that could not open
    // the display halts with SDL's error.
    void StartOnDisplay(const TVirtualDisplay& Display, const std::string& Program)
    {
        std::vector<std::string> Environment = {"DISPLAY=" + Display.Name(), "SDL_VIDEODRIVER=x11"};
        for (char** ppszEntry = environ; *ppszEntry; ++ppszEntry)
            if (strncmp(*ppszEntry, "SDL_VIDEODRIVER=", 16) != 0 &&
                strncmp(*ppszEntry, "DISPLAY=", 8) != 0)
                Environment.push_back(*ppszEntry);
        std::vector<char*> Pointers;
        for (std::string& Entry : Environment)
            Pointers.push_back(&Entry[0]);
        Pointers.push_back(nullptr);
        Launch(Pointers.data(), {STDOUT_FILENO, STDERR_FILENO}, Program);
    }

    void Launch(char** ppszEnvironment, const std::vector<int>& ToFile,
                const std::string& Program = YRB_UNIT_PROGRAM)
    {
        m_OutputFile = std::string(Path("stdout.txt"));
        m_Pid = fork();
        ASSERT_GE(m_Pid, 0);
        if (m_Pid == 0)
        {
            const int iFd = open(m_OutputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            for (const int iTo : ToFile)
                if (iFd < 0 || dup2(iFd, iTo) < 0)
                    _exit(126);
            if (chdir(PROGRAM_FOLDER) != 0)
                _exit(126);
            execle(Program.c_str(), Program.c_str(), static_cast<char*>(nullptr), ppszEnvironment);
            _exit(127);
        }
    }

    std::string Output() const { return FileText(m_OutputFile); }

    // How the program ended ("status N" or "signal N"), empty while it
    // runs; it is left to be waited for.
    std::string EndOfTheProgram() const
    {
        siginfo_t Info = {};
        if (waitid(P_PID, static_cast<id_t>(m_Pid), &Info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
            Info.si_pid != m_Pid)
            return "";
        return (Info.si_code == CLD_EXITED ? "status " : "signal ") +
               std::to_string(Info.si_status);
    }

    size_t ButtonPolls() { return CommandCount(BUTTONS_COMMAND); }

    // The main menu is up once the remote control asks for the buttons; a
    // program that ended before fails the test at once.
    void WaitForTheMainMenu()
    {
        ASSERT_TRUE(Eventually([&] { return ButtonPolls() >= 3 || !EndOfTheProgram().empty(); }))
            << "no button polls; the program wrote:\n"
            << Output();
        ASSERT_EQ("", EndOfTheProgram()) << "the program ended; it wrote:\n" << Output();
    }

    // A change of the hand grip's buttons, once the program has read it:
    // the remote control's second poll after it has reached the CU, so the
    // first one's answer, which carried the change, has become a key (or a
    // recording that the key started has ended the polls). While a
    // recording runs, the buttons come with the stream and a read asks the
    // CU nothing: once the stream has carried the change, the next key
    // waits for a person's pace at the keys.
    void Press(const std::vector<const char*>& Lines)
    {
        if (Sim().Request("get streaming") == "1")
        {
            for (const char* pszLine : Lines)
                Sim().Request(pszLine);
            ASSERT_TRUE(Eventually(
                [&] { return (std::stoul(Sim().Request("get buttons")) & LATCHED_BUTTONS) == 0; }))
                << "the stream did not carry the buttons";
            std::this_thread::sleep_for(KEY_PACE);
            return;
        }
        // No stream ran at the look above: one that begins from here on,
        // however soon, is a recording a key started, and it carries the
        // change.
        PressRead(Lines, true);
    }
    // The change read by the remote control's polls, beside a stream that
    // no recording of the program follows.
    void PressPolled(const std::vector<const char*>& Lines) { PressRead(Lines, false); }
    void PressRead(const std::vector<const char*>& Lines, bool bStreamReads)
    {
        for (const char* pszLine : Lines)
            Sim().Request(pszLine);
        const size_t szPolls = ButtonPolls();
        ASSERT_TRUE(Eventually(
            [&]
            {
                return ButtonPolls() >= szPolls + 2 ||
                       (bStreamReads && Sim().Request("get streaming") == "1");
            }))
            << "the remote control stopped polling; the program wrote:\n"
            << Output() << "\nthe CU got:\n"
            << Codes();
    }
    void Left() { Press({"button 1 click"}); }
    void Right() { Press({"button 2 click"}); }
    void Left(int iTurns)
    {
        for (int i = 0; i < iTurns; ++i)
            Left();
    }
    void Right(int iTurns)
    {
        for (int i = 0; i < iTurns; ++i)
            Right();
    }
    void Return()
    {
        Press({"button both down"});
        Press({"button both up"});
    }

    // From the main menu: the switch-off question, at which the factory's
    // hidden sequence (3 a left turn, 4 a right one) opens the system menu,
    // its focus on the first button.
    void OpenTheSystemMenu()
    {
        Right();
        Return();
        for (const char cCode : std::string("443433443"))
            cCode == '3' ? Left() : Right();
    }

    // A right turn walks the focus backwards: from the first button round
    // to switching off, and from no to yes in the question. The last push
    // ends the program, so its effect is what the caller waits for.
    void ConfirmSwitchOff()
    {
        Right();
        Return();
        Right();
        Sim().Request("button both down");
    }

    bool PoweredOff() { return Sim().Request("get power-off") == "1"; }

    // After a quit request the program waits for a key: the hand grip is
    // polled again and again while no disk has been let go and the CU is
    // still on, where a program that went on would stop the polls, unmount
    // its disks and switch the CU off. Without the wait, the quit path gets
    // there within a poll of the quit's evidence the callers wait for
    // (measured, also on a loaded machine): twenty polls leave it no room.
    // szTools: the tool journal's length at the quit request.
    void ExpectWaitingForAKey(size_t szTools)
    {
        const size_t WATCHED_POLLS = 20;
        const auto Unmounted = [&]
        {
            const std::vector<std::string> Journal = ToolJournal();
            return std::any_of(Journal.begin() + static_cast<long>(szTools), Journal.end(),
                               [](const std::string& Line)
                               { return Line.rfind("umount ", 0) == 0; });
        };
        const size_t szPolls = ButtonPolls();
        EXPECT_TRUE(Eventually(
            [&]
            { return ButtonPolls() >= szPolls + WATCHED_POLLS || Unmounted() || PoweredOff(); }))
            << "the hand grip is no longer polled; the program wrote:\n"
            << Output();
        EXPECT_FALSE(Unmounted()) << "the program let its disks go";
        EXPECT_FALSE(PoweredOff()) << "the program switched the CU off";
    }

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
        ASSERT_TRUE(Eventually(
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

    // A wheel's pulses per metre in the configuration disk's "main.conf",
    // as the text stands there.
    static std::string SavedPulsesPerMetre(const std::string& Wheel)
    {
        const std::string Text = UserFile("main.conf");
        const size_t szKey = Text.find("PulsesPerMeter", Text.find(Wheel + "\n"));
        if (szKey == std::string::npos)
            return std::string();
        const size_t szValue = Text.find_first_not_of(" \t=", szKey + 14);
        return Text.substr(szValue, Text.find_first_of(" \t\r\n", szValue) - szValue);
    }

    std::string Codes()
    {
        std::string Text;
        for (const TCuJournalEntry& Entry : Sim().Journal())
            Text += std::to_string(Entry.wCode) + " ";
        return Text;
    }

    // A value of the factory settings, which the program starts from while
    // the disks are as on a unit's first start.
    static void SetFactorySetting(const std::string& Key, const std::string& Value)
    {
        const std::string Path = std::string(PROGRAM_FOLDER) + "/settings.conf";
        std::string Settings = FileText(Path);
        const size_t szKey = Settings.find("\t" + Key + " ");
        ASSERT_NE(std::string::npos, szKey) << Key;
        const size_t szValue = Settings.find("= ", szKey) + 2;
        Settings.replace(szValue, Settings.find('\n', szValue) - szValue, Value);
        std::ofstream(Path) << Settings;
    }

    unsigned long TracesSent() { return std::stoul(Sim().Request("get traces")); }

    // A file of the project disk, which the program keeps mounted.
    static std::string ProjectDiskPath(const char* pszName)
    {
        return std::string(getenv("BENCH_STATE")) + "/disks/hdc1/" + pszName;
    }

    // The marker lines of a marker file of the project disk, past its
    // header line.
    static size_t MarkerLines(const char* pszName)
    {
        const std::string Text = FileText(ProjectDiskPath(pszName));
        const size_t szLines = static_cast<size_t>(std::count(Text.begin(), Text.end(), '\n'));
        return szLines > 0 ? szLines - 1 : 0;
    }

    static bool FileExists(const std::string& Path) { return std::filesystem::exists(Path); }

    // The file's inode: a header is replaced by a new file, never rewritten
    // in place.
    static ino_t Inode(const std::string& Path)
    {
        struct stat Status = {};
        return stat(Path.c_str(), &Status) == 0 ? Status.st_ino : 0;
    }

    // The traces of 512 samples a trace file of the project disk holds.
    static size_t StoredTraces(const char* pszName)
    {
        return FileText(ProjectDiskPath(pszName)).size() / (512 * 2);
    }

    // In the general settings of a new project without a stored air signal:
    // OK refused (notice), the notice closed (focus on the search), its
    // instruction closed, the search run: it ends with a beep, and the focus
    // is then on OK.
    void SearchTheAirSignal()
    {
        const size_t szBeeps = CommandCount(BEEP_COMMAND);
        for (int i = 0; i < 4; ++i)
            Return();
        ASSERT_TRUE(Eventually([&] { return CommandCount(BEEP_COMMAND) > szBeeps; }))
            << "the search did not end; the program wrote:\n"
            << Output() << "\nthe CU got:\n"
            << Codes();
    }

    // The main menu's second entry, the general settings of a new 3D grid
    // (the air signal searched first), the grid settings accepted and the
    // grid started, which writes its headers and cell files.
    void StartANewGrid()
    {
        Left();
        Return();
        SearchTheAirSignal();
        Return();
        // The grid settings: a right turn walks back from the first side
        // round to Cancel, then to OK.
        Right();
        Right();
        Return();
        // Start/stop has the focus.
        Return();
        ASSERT_TRUE(Eventually([&] { return FileExists(ProjectDiskPath("3D_0001_2.qv6")); }))
            << "the grid did not start; the program wrote:\n"
            << Output();
    }

    // The main menu's first entry, the general settings of a new 2D
    // profile: the air signal searched, then OK.
    void OpenNew2D_Profile()
    {
        Return();
        SearchTheAirSignal();
        Return();
        ASSERT_TRUE(Eventually([&] { return ProfileScreenIsUp(Sim().Journal()); }))
            << "the 2D profile screen did not open; the program wrote:\n"
            << Output() << "\nthe CU got:\n"
            << Codes();
    }

    // What the stand-in tools ran since the test started.
    size_t Syncs()
    {
        const std::vector<std::string> Journal = ToolJournal();
        return static_cast<size_t>(std::count(Journal.begin(), Journal.end(), "sync"));
    }

    // Until the program has run "sync" once more than before: the end of a
    // profile or of the profile screen.
    void AwaitSync(size_t szBefore)
    {
        ASSERT_TRUE(Eventually([&] { return Syncs() > szBefore; }))
            << "no sync; the program wrote:\n"
            << Output();
    }

    // Start/stop has the focus: a recording of at least uTraces traces.
    void StartRecording(unsigned uTraces)
    {
        Return();
        ASSERT_TRUE(Eventually([&] { return Sim().Request("get streaming") == "1"; }))
            << "no recording; the program wrote:\n"
            << Output() << "\nthe CU got:\n"
            << Codes();
        // The wheel stands while the keys go, however late the test sees the
        // traces: a profile wider than the view would take the focus into
        // the view once it ends.
        WalkTraces(Sim(), uTraces, 2000);
        ASSERT_TRUE(Eventually([&] { return std::stoul(Sim().Request("get traces")) >= uTraces; }));
    }

    // Each object of the field at its distance (the traces' columns from
    // the data's left edge, the CU sending one every "interval" pulses) and
    // its depth (the rows of the samples the scene puts its apex at, from
    // the zero line), within a few traces and rows.
    void ExpectApexesWhereTheObjectsLie(const TDecodedPicture& Picture)
    {
        const double TRACE_TOLERANCE = 8;
        const double ROW_TOLERANCE = 4;
        TCalibratedField Field = ReadCalibratedField();
        scene::TRadarTiming& Timing = Field.m_Scene.m_Timing;
        Timing.m_uSamples = static_cast<unsigned>(std::stoul(Sim().Request("get samples")));
        Timing.m_uFreqSteps =
            static_cast<unsigned>(std::stoul(Sim().Request("get frequency-step")));
        Timing.m_dSysCal = Field.m_dCalibration;
        Timing.m_dGroundSample = 0;
        const double dTracesPerMetre =
            Field.m_dPulsesPerMetre / std::stod(Sim().Request("get interval"));
        const TRadargram Radargram(Picture, Timing.m_uSamples);
        ASSERT_GT(Radargram.ZeroRow(), 0) << "no zero line";
        for (const scene::TBuriedObject& Object : Field.m_Scene.m_Objects)
        {
            SCOPED_TRACE("the object at " + std::to_string(Object.m_dPosition) + " m, " +
                         std::to_string(Object.m_dDepth) + " m deep");
            const double dColumn = Radargram.DataLeft() + Object.m_dPosition * dTracesPerMetre;
            const double dRow = Radargram.RowOf(Field.m_Scene.ApexSample(Object));
            const TPoint<double> Apex = Radargram.Apex(static_cast<int>(std::lround(dColumn)),
                                                       static_cast<int>(std::lround(dRow)), 12);
            EXPECT_NEAR(dColumn, Apex.x, TRACE_TOLERANCE);
            EXPECT_NEAR(dRow, Apex.y, ROW_TOLERANCE);
        }
    }

    pid_t m_Pid = -1;
    std::string m_OutputFile;
    TTestToolkit m_Toolkit;
    bool m_bToolkitStarted = false;
    static const unsigned short BEEP_COMMAND = 20;
    // 4.5 m of the calibrated field's wheel at a point interval of 1 cm,
    // which the radargram shows whole.
    static const unsigned PROFILE_TRACES = 460;
};

} // namespace

TEST_F(UnitProgram, SwitchesOffFromTheHandGripSavingBothFilesAndTellingTheCU)
{
    Start();
    WaitForTheMainMenu();
    const size_t szJournalBefore = ToolJournal().size();
    ConfirmSwitchOff();
    ASSERT_TRUE(Eventually([&] { return PoweredOff(); }))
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
    const size_t szTools = ToolJournal().size();
    ASSERT_EQ(0, kill(m_Pid, SIGTERM));
    ExpectWaitingForAKey(szTools);
    Sim().Request("button 1 click");
    ASSERT_TRUE(Eventually([&] { return PoweredOff(); }))
        << "the modules were not released; the program wrote:\n"
        << Output();
    // The hand grip is no longer polled once the modules are gone.
    const size_t szPolls = ButtonPolls();
    ExpectHaltedAsleep(true);
    EXPECT_EQ(szPolls, ButtonPolls());
    EXPECT_EQ(Before, Output().substr(0, Before.size()));
    EXPECT_EQ(std::string::npos, Output().find("Error", Before.size())) << Output();
}

// The display's connection lost under the running unit (its X server
// ended): the display's library ends the process with its status, 1, and
// nothing of the program is torn down under its threads on the way out: the
// CU link's transport, whose end reports its receiver down, stays as it
// was, and nothing crashes (no failed assertion, no sanitizer's report).
TEST_F(UnitProgram, ALostDisplayEndsItWithTheLibrarysStatusAndNoCrash)
{
    TVirtualDisplay Display;
    if (Display.Name().empty() && Display.Missing())
        GTEST_SKIP() << "no X server (Xvfb) to start";
    ASSERT_FALSE(Display.Name().empty()) << "the X server did not start";
    // Started from the test's folder, as from a build in the temporary
    // folder: what keeps the display apart must hide neither.
    const std::string Program(Path("yrb_unit"));
    ASSERT_EQ(0, symlink(YRB_UNIT_PROGRAM, Program.c_str()));
    StartOnDisplay(Display, Program);
    // One that could not open it halts at once, its display's module not
    // initialized.
    ASSERT_TRUE(Eventually(
        [&]
        {
            return ButtonPolls() >= 3 || !EndOfTheProgram().empty() ||
                   Output().find("failed to initialize") != std::string::npos;
        }));
    ASSERT_EQ("", EndOfTheProgram()) << "the program ended; it wrote:\n" << Output();
    ASSERT_GE(ButtonPolls(), 3u) << "the program did not open the display; it wrote:\n" << Output();
    Display.End();
    int iStatus = 0;
    ASSERT_TRUE(Eventually([&] { return waitpid(m_Pid, &iStatus, WNOHANG) == m_Pid; })) << Output();
    m_Pid = -1;
    EXPECT_TRUE(WIFEXITED(iStatus)) << "ended by signal " << WTERMSIG(iStatus) << ":\n" << Output();
    EXPECT_EQ(1, WEXITSTATUS(iStatus)) << Output();
    for (const char* pszTornDown :
         {"eth destructor", "Assertion", "Sanitizer", "runtime error", "Segmentation"})
        EXPECT_EQ(std::string::npos, Output().find(pszTornDown)) << Output();
}

TEST_F(UnitProgram, WithoutDisplaySettingsItPrintsTheErrorAndHaltsAsleep)
{
    ASSERT_EQ(0, unlink("/root/mon1/sdlsettings.conf"));
    Start();
    ASSERT_TRUE(Eventually([&] { return Output().find("sdlsettings.conf") != std::string::npos; }))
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
    ASSERT_TRUE(Eventually([&] { return PoweredOff(); })) << Output();
    ASSERT_TRUE(Eventually([&] { return Output().find("Error", szBefore) != std::string::npos; }));
    // The modules are released before the error is shown.
    const std::string Printed = Output().substr(Output().find("Error", szBefore));
    EXPECT_EQ(0u, Printed.find("Error (ThreadID: 0)\": \"Error creating file "
                               "\"/mnt/hda3/settings.conf\""))
        << Printed;
    EXPECT_EQ(std::string::npos, Printed.find("main.conf")) << Printed;
    ExpectHaltedAsleep(true);
}

// From the main menu by the hand grip, on a unit in use (disks after a clean
// shut-down, the CU calibrated, objects buried in its field): the general
// settings accepted with the air signal found, a profile recorded in wheel
// mode with a marker, a screenshot of its radargram, the exit. On the disk:
// every trace the CU sent, the header of the accepted settings, the marker
// and the picture, in which each object's hyperbola has its apex where the
// object lies.
TEST_F(UnitProgram, RecordsA2D_ProfileWithAMarkerAndAScreenshotFromTheMainMenu)
{
    LeaveDisksAfterCleanShutDown();
    Sim().Request("run " + CalibratedField());
    Start();
    WaitForTheMainMenu();
    OpenNew2D_Profile();
    // Past the last object by a few of its depths, short of the view's
    // width, so that the radargram shows the profile from its start.
    StartRecording(PROFILE_TRACES);
    Left(); // the marker button
    Return();
    ASSERT_TRUE(Eventually([&] { return MarkerLines("2D_0001.mrk") >= 1; }))
        << "no marker; the program wrote:\n"
        << Output();
    Right(); // start/stop
    const size_t szSyncs = Syncs();
    Return();
    ASSERT_TRUE(Eventually([&] { return Sim().Request("get streaming") == "0"; }))
        << "the recording did not stop; the program wrote:\n"
        << Output() << "\nthe CU got:\n"
        << Codes();
    AwaitSync(szSyncs);
    Left(); // from the next profile past the disabled marker to the screenshot
    Return();
    ASSERT_TRUE(Eventually([&] { return FileExists(ProjectDiskPath("2D_0001_001.png")); }))
        << "no screenshot; the program wrote:\n"
        << Output() << "\nthe CU got:\n"
        << Codes();
    Left(); // exit
    const size_t szSyncsBeforeExit = Syncs();
    Return();
    AwaitSync(szSyncsBeforeExit);

    const unsigned long ulTraces = std::stoul(Sim().Request("get traces"));
    const std::string Header = FileText(ProjectDiskPath("2D_0001.qvh"));
    EXPECT_EQ(std::to_string(ulTraces), HeaderValue(Header, "LAST TRACE")) << Header;
    EXPECT_EQ("1", HeaderValue(Header, "DISTANCE FLAG")) << Header;
    EXPECT_NE("", HeaderValue(Header, "RAW SIGNAL POSITION")) << Header;
    EXPECT_EQ(ulTraces, StoredTraces("2D_0001.qv3"));
    EXPECT_LE(1u, MarkerLines("2D_0001.mrk"));
    // A normal start: the configuration chain finds the unit's own files,
    // and the clean shut-down spares the project disk its forced check.
    EXPECT_EQ(std::string::npos, Output().find("File not found")) << Output();
    const std::vector<std::string> Tools = NewJournalLines();
    EXPECT_EQ(Tools.end(), std::find(Tools.begin(), Tools.end(), "e2fsck -p -y -f /dev/hdc1"));
    const TDecodedPicture Picture = DecodePNG(ProjectDiskPath("2D_0001_001.png"));
    ASSERT_TRUE(Picture.IsValid()) << Picture.m_Error;
    EXPECT_EQ(640u, Picture.m_uWidth);
    EXPECT_EQ(480u, Picture.m_uHeight);
    ExpectApexesWhereTheObjectsLie(Picture);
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
    ASSERT_TRUE(Eventually([&] { return (szStored = StoredTraces("2D_0001.qv3")) >= 40; }));
    const size_t szIDs = CommandCount(61);
    const std::string HeaderPath = ProjectDiskPath("2D_0001.qvh");
    const ino_t HeaderBefore = Inode(HeaderPath);
    Sim().Request("mute on");
    // The program gives the CU up: the stop goes out unanswered, the headers
    // are saved, and the report shows at once after them.
    ASSERT_TRUE(Eventually([&] { return CommandCount(STOP_COMMAND) > 0; }))
        << "the lost CU was not noticed; the program wrote:\n"
        << Output();
    ASSERT_TRUE(Eventually([&] { return Inode(HeaderPath) != HeaderBefore; }))
        << "the headers were not saved; the program wrote:\n"
        << Output();
    Sim().Request("mute off");
    Sim().Request("wheel-speed 0");
    // The muted CU never carried out the stop: its stream runs on beside a
    // program that polls the buttons again, and would clear a latch before
    // a poll read it. A Return held until the polls have seen it closes the
    // report.
    PressPolled({"button both down"});
    PressPolled({"button both up"});
    ASSERT_TRUE(Eventually([&] { return CommandCount(61) > szIDs; }))
        << "no reconnection; the program wrote:\n"
        << Output();
    const size_t szPolls = ButtonPolls();
    ASSERT_TRUE(Eventually([&] { return ButtonPolls() > szPolls + 3; }))
        << "the main menu did not come back; the program wrote:\n"
        << Output();
    const std::string Header = FileText(ProjectDiskPath("2D_0001.qvh"));
    const size_t szTraces = StoredTraces("2D_0001.qv3");
    EXPECT_LE(szStored, szTraces);
    EXPECT_EQ(std::to_string(szTraces), HeaderValue(Header, "LAST TRACE")) << Header;
}

// A quit request of the display (SIGTERM, which the display's library
// turns into one, as Ctrl-C on the unit's run does) while a 2D profile
// records: the profile screen ends the recording as its stop does on its
// way out, so before the program waits for its key the profile holds every
// trace the CU sent and its header names them and their stop position.
TEST_F(UnitProgram, AQuitWhileAProfileRecordsLeavesItsHeaderCountingItsTraces)
{
    const unsigned TRACES = 40;
    Start();
    WaitForTheMainMenu();
    OpenNew2D_Profile();
    StartRecording(TRACES);
    const std::string HeaderPath = ProjectDiskPath("2D_0001.qvh");
    const size_t szTools = ToolJournal().size();
    ASSERT_EQ(0, kill(m_Pid, SIGTERM));
    ASSERT_TRUE(Eventually(
        [&] { return HeaderValue(FileText(HeaderPath), "LAST TRACE") == std::to_string(TRACES); }))
        << FileText(HeaderPath) << "\nthe program wrote:\n"
        << Output();
    EXPECT_EQ("0", Sim().Request("get streaming"));
    EXPECT_EQ(std::to_string(TRACES), Sim().Request("get traces"));
    EXPECT_EQ(TRACES, StoredTraces("2D_0001.qv3"));
    // The factory wheel counts 1,024 pulses a metre.
    const double dMetres = TRACES * std::stod(Sim().Request("get interval")) / 1024;
    EXPECT_NEAR(dMetres, std::atof(HeaderValue(FileText(HeaderPath), "STOP POSITION").c_str()),
                1e-6);
    ExpectWaitingForAKey(szTools);
}

// The whole program stopped while it records a 2D profile at the unit's
// fastest time interval, until the CU has sent ten seconds' traces, as a
// unit too busy to run would be: once it goes on, every trace the CU sent
// reaches the profile as the CU sent it (the antenna stands, so each is the
// same trace), none is filled in as missed, and no loss is reported.
TEST_F(UnitProgram, AStoppedProgramLosesNoTraceOfAFastRecording)
{
    SetFactorySetting("AcquisitionMode", "Time");
    SetFactorySetting("TimeInterval", "0.01");
    Start();
    WaitForTheMainMenu();
    OpenNew2D_Profile();
    Return();
    ASSERT_TRUE(Eventually([&] { return StoredTraces("2D_0001.qv3") >= 20; }))
        << "no recording; the program wrote:\n"
        << Output();
    ASSERT_EQ(0, kill(m_Pid, SIGSTOP));
    // Ten seconds at 1024 / 10 traces a second.
    const unsigned long ulSentBefore = TracesSent();
    const bool bTenSeconds = Eventually([&] { return TracesSent() >= ulSentBefore + 1024; });
    ASSERT_EQ(0, kill(m_Pid, SIGCONT));
    ASSERT_TRUE(bTenSeconds);
    const unsigned long ulSentAfter = TracesSent();
    ASSERT_TRUE(Eventually([&] { return StoredTraces("2D_0001.qv3") >= ulSentAfter; }))
        << "the recording did not go on; the program wrote:\n"
        << Output();
    const size_t szSyncs = Syncs();
    Return();
    ASSERT_TRUE(Eventually([&] { return Sim().Request("get streaming") == "0"; }))
        << "the recording did not stop; the program wrote:\n"
        << Output();
    AwaitSync(szSyncs);

    const std::string Traces = FileText(ProjectDiskPath("2D_0001.qv3"));
    const size_t szTraceBytes = 512 * sizeof(int16_t);
    ASSERT_EQ(TracesSent() * szTraceBytes, Traces.size());
    const std::string First = Traces.substr(0, szTraceBytes);
    EXPECT_NE(std::string(szTraceBytes, '\0'), First);
    size_t szOther = 0;
    for (size_t szAt = 0; szAt < Traces.size(); szAt += szTraceBytes)
        szOther += Traces.compare(szAt, szTraceBytes, First) != 0;
    EXPECT_EQ(0u, szOther) << "traces that differ from the first, zero traces among them";
    EXPECT_EQ(std::string::npos, Output().find("lost")) << Output();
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
    Return();
    // The CS settings: a right turn walks back from the line spacing round
    // to Cancel, then to OK.
    Right();
    Right();
    const size_t szJournalBefore = ToolJournal().size();
    Return();
    Return();
    ASSERT_TRUE(Eventually([&] { return Sim().Request("get streaming") == "1"; })) << Output();
    const std::string Folder = ProjectDiskPath("ZEP_0001/");
    EXPECT_NE(std::string::npos, FileText(Folder + "ZEP_0001.zep").find("NUMBER_OF_PROFILES"));
    EXPECT_EQ("HEADER VERSION:100\r\n", FileText(Folder + "ZEP_0001_P01.mrk"));
    const std::vector<std::string> Journal = ToolJournal();
    EXPECT_NE(Journal.end(), std::find(Journal.begin() + static_cast<long>(szJournalBefore),
                                       Journal.end(), "sync"));
    Sim().Request("wheel-speed 2000");
    ASSERT_TRUE(Eventually([&] { return std::stoul(Sim().Request("get traces")) >= 20; }));
    Return();
    EXPECT_TRUE(Eventually([&] { return Sim().Request("get streaming") == "0"; }));
    EXPECT_TRUE(Eventually(
        [&]
        { return FileText(Folder + "ZEP_0001.zep").find("ZEP_0001_P01") != std::string::npos; }));
    EXPECT_NE("", FileText(Folder + "ZEP_0001_P01.qvh"));
}

// The system menu's hidden sequence keyed from the hand grip at the
// switch-off question opens the menu; leaving it unchanged sends the unit
// through the start screen, which connects again, back to the main menu.
TEST_F(UnitProgram, TheHandGripKeysTheSystemMenuOpenAndLeavingItReconnects)
{
    Start();
    WaitForTheMainMenu();
    OpenTheSystemMenu();
    const size_t szIDs = CommandCount(61);
    // A right turn walks back from the menu's first button round to Back.
    Right();
    Return();
    ASSERT_TRUE(Eventually([&] { return CommandCount(61) > szIDs; }))
        << "no reconnection; the program wrote:\n"
        << Output();
    const size_t szPolls = ButtonPolls();
    ASSERT_TRUE(Eventually([&] { return ButtonPolls() > szPolls + 3; }))
        << "the main menu did not come back; the program wrote:\n"
        << Output();
    EXPECT_FALSE(PoweredOff());
}

// The system menu's survey wheels, from the hand grip: the "User wheel"
// calibrated again over the screen's 1 m after the wheel had turned before.
// The configuration disk's "main.conf" gets the pulses of the calibration
// run alone.
TEST_F(UnitProgram, AWheelCalibrationCountsTheWheelFromItsOwnStart)
{
    Start();
    WaitForTheMainMenu();
    Sim().TurnWheel(2080);
    OpenTheSystemMenu();
    // A right turn walks back from the first button to the next page's,
    // whose push leaves the focus on the button that comes back; left from
    // there round to the survey wheels.
    Right(3);
    Return();
    Left(5);
    Return();
    // The list chosen (its third wheel), then "Calibrate".
    Return();
    Left(2);
    Return();
    Left(2);
    Return();
    // The calibration screen, its focus on the name: "Start", counted.
    Left(2);
    const size_t szSetUps = CommandCount(WHEEL_MODE_CODE);
    Return();
    ASSERT_TRUE(Eventually([&] { return CommandCount(WHEEL_MODE_CODE) > szSetUps; }))
        << "the counting did not start; the program wrote:\n"
        << Output();
    Sim().TurnWheel(1024);
    const size_t szReads = CommandCount(WHEEL_POSITION_CODE);
    ASSERT_TRUE(Eventually([&] { return CommandCount(WHEEL_POSITION_CODE) > szReads; }));
    // "Stop", then "OK" next to it.
    Return();
    Left();
    Return();
    ASSERT_TRUE(Eventually([&] { return SavedPulsesPerMetre("User wheel") != "1000.00"; }))
        << UserFile("main.conf");
    EXPECT_EQ("1024.00", SavedPulsesPerMetre("User wheel"));
}

// Entry 33 of the main menu, from the hand grip: the general settings for a
// 3D grid (the air signal searched first), the grid settings accepted and
// the grid started, which writes its headers and cell files. From then on
// the hand grip's buttons are the grid screen's: button 2 measures the
// first line, which stops by itself once the wheel has reached its last
// point.
TEST_F(UnitProgram, TheMainMenuOpensA3D_GridWhoseHandleMeasuresALine)
{
    Start();
    WaitForTheMainMenu();
    StartANewGrid();
    EXPECT_TRUE(FileExists(ProjectDiskPath("3D_0001.qhd")));
    Sim().Request("wheel-speed 2000");
    Right();
    ASSERT_TRUE(Eventually([&] { return Sim().Request("get streaming") == "1"; }))
        << "the line did not start; the program wrote:\n"
        << Output();
    EXPECT_TRUE(Eventually([&] { return Sim().Request("get streaming") == "0"; }))
        << "the full line did not stop";
    // 201 points 2.5 cm apart, a trace every 25 of the wheel's 1024 pulses
    // a metre.
    EXPECT_GE(std::stoul(Sim().Request("get traces")), 201u);
}

// A quit request (SIGTERM) while a grid line records: the line ends as its
// stop ends it, and the program then waits for a key as it does after a
// quit from a profile. The grid had the hand grip to itself from its start
// on and gives it back as it goes, so a key of the grip ends the wait and
// the unit switches off.
TEST_F(UnitProgram, AQuitWhileAGridLineRecordsHaltsAfterAKeyOfTheHandGrip)
{
    Start();
    WaitForTheMainMenu();
    StartANewGrid();
    Sim().Request("wheel-speed 200");
    Right();
    ASSERT_TRUE(Eventually([&] { return Sim().Request("get streaming") == "1"; }))
        << "the line did not start; the program wrote:\n"
        << Output();
    const size_t szTools = ToolJournal().size();
    ASSERT_EQ(0, kill(m_Pid, SIGTERM));
    ASSERT_TRUE(Eventually([&] { return Sim().Request("get streaming") == "0"; }))
        << "the line did not stop; the program wrote:\n"
        << Output();
    ExpectWaitingForAKey(szTools);
    // The CU keeps the click until the grip is read.
    Sim().Request("button 1 click");
    EXPECT_TRUE(Eventually([&] { return PoweredOff(); }))
        << "the modules were not released; the program wrote:\n"
        << Output();
}

// The program started while the CU streams, as a program killed while it
// recorded leaves it: it connects as it always does, then stops the stream
// it does not follow, and the hand grip works the unit from the main menu
// to a grid whose button 2 measures the first line; the stream's own
// button words took every click first.
TEST_F(UnitProgram, AStreamLeftRunningIsStoppedAndTheHandGripStartsAGridLine)
{
    T_CU_Link& Link = g_ProjectDeviceGlobals.m_CU_Link;
    ASSERT_EQ("", ErrorTextOf([&] { Link.Allocate("eth0"); }));
    const bool bStarted = Link.SendCommand(SAMPLES_COMMAND, 0, nullptr, 512) &&
                          Link.SendCommand(INTERVAL_COMMAND, 0, nullptr, 10) &&
                          Link.SendCommand(START_COMMAND, 0);
    Link.Release();
    ASSERT_TRUE(bStarted);
    ASSERT_EQ("1", Sim().Request("get streaming"));
    Sim().Request("clear-journal");
    Start();
    WaitForTheMainMenu();
    EXPECT_TRUE(Eventually([&] { return Sim().Request("get streaming") == "0"; }))
        << "the stream was not stopped; the CU got:\n"
        << Codes();
    // The connect sequence, from the search to the backlight's level, as
    // it stands; the stop after it.
    std::vector<unsigned> Connect;
    for (const TCuJournalEntry& Entry : Sim().Journal())
        if (Connect.empty() || Connect.back() != BACKLIGHT_COMMAND)
            Connect.push_back(Entry.wCode);
        else
            break;
    ASSERT_FALSE(Connect.empty());
    EXPECT_EQ(0xFFFFu, Connect.front());
    EXPECT_EQ(BACKLIGHT_COMMAND, Connect.back());
    EXPECT_EQ(Connect.end(), std::find(Connect.begin(), Connect.end(), STOP_COMMAND))
        << "a stop within the connect sequence";
    StartANewGrid();
    Right();
    EXPECT_TRUE(Eventually([&] { return Sim().Request("get streaming") == "1"; }))
        << "the line did not start; the program wrote:\n"
        << Output();
}

// Entry 35 of the main menu, from the hand grip: the file list of the
// project disk, where a profile recorded before is chosen and opened; the
// stored profile's screen shows it and saves a screenshot of it under the
// profile's name.
TEST_F(UnitProgram, TheFileListOpensAStoredProfile)
{
    LeaveDisksAfterCleanShutDown();
    Sim().Request("run " + CalibratedField());
    Start();
    WaitForTheMainMenu();
    OpenNew2D_Profile();
    StartRecording(40);
    const size_t szSyncs = Syncs();
    Return();
    ASSERT_TRUE(Eventually([&] { return Sim().Request("get streaming") == "0"; })) << Output();
    AwaitSync(szSyncs);
    Left(); // from the next profile past the disabled marker to the screenshot
    Left(); // exit
    const size_t szSyncsBeforeExit = Syncs();
    Return();
    AwaitSync(szSyncsBeforeExit);
    // From the 2D profile past the 3D grid and the CS project to the files.
    Left();
    Left();
    Left();
    Return();
    // Browse: the list's rows in descending name order, a debug log first.
    Return();
    if (FileExists(ProjectDiskPath("yrb_debugfile.log")))
        Left();
    Return();
    Left(); // mark
    Left(); // open
    Return();
    // The stored profile's screen has the focus on its exit; the
    // screenshot stands before it. The picture is whole once the "sync"
    // after it has run: the file exists from its first byte on.
    Right();
    const size_t szSyncsBeforeShot = Syncs();
    Return();
    AwaitSync(szSyncsBeforeShot);
    ASSERT_TRUE(FileExists(ProjectDiskPath("2D_0001_001.png")))
        << "no screenshot of the stored profile; the program wrote:\n"
        << Output() << "\nthe CU got:\n"
        << Codes();
    const TDecodedPicture Picture = DecodePNG(ProjectDiskPath("2D_0001_001.png"));
    ASSERT_TRUE(Picture.IsValid()) << Picture.m_Error;
    EXPECT_EQ(640u, Picture.m_uWidth);
    EXPECT_EQ(480u, Picture.m_uHeight);
}

namespace
{

// The 3D road of the real program, step by step: each step a function that
// waits for what it leaves behind, so that the road goes on from where the
// last one ends. The CU simulator walks a scene with two buried objects
// under a grid of 1 m by 1 m, its lines 0.25 m apart, which the grid
// settings get by keys from the factory grid of 5 m by 5 m; the unit's user
// works in metres.
class UnitProgram3D_Road : public UnitProgram
{
protected:
    // Where the grid's origin lies on the scene, metres.
    static constexpr double ORIGIN_X = 1.5;
    static constexpr double ORIGIN_Y = 2.0;
    static constexpr double GRID_SIDE = 1.0;
    static constexpr double LINE_SPACING = 0.25;
    // Lines of either direction.
    static constexpr unsigned LINES = 5;
    // Wheel pulses a second while a line records: a line of 1 m in about
    // half a second.
    static constexpr int WHEEL_SPEED = 2000;
    static constexpr const char* GRID_NAME = "3D_0001";

    // In grid coordinates (X, Y, depth, peak), off the lines. The deeper
    // object's echo is the stronger one, so that at its depth the other's
    // hyperbola does not outshine its apex; both are weaker than the air
    // wave, which the air-signal search looks for.
    static std::vector<scene::TBuriedObject> Objects()
    {
        return {{0.35, 0.7, 0.3, 0.3}, {0.7, 0.35, 0.6, 0.45}};
    }

    // A unit in use whose 3D lengths are in metres and whose screenshots
    // are PNG pictures (the clean shut-down copies the program folder's
    // settings), its colour map the test palette, the CU calibrated, its
    // radar looking into the field with the two objects under the grid; the
    // program started up to the main menu.
    void StartTheUnit()
    {
        const std::string SettingsPath = std::string(PROGRAM_FOLDER) + "/settings.conf";
        std::string Settings = FileText(SettingsPath);
        SetUserSetting(Settings, "3D_LengthUnits", "m");
        SetUserSetting(Settings, "ScreenshotExt", "PNG");
        if (HasFatalFailure())
            return;
        std::ofstream(SettingsPath) << Settings;
        WriteTestPalette();
        LeaveDisksAfterCleanShutDown();
        Sim().Request("run " + CalibratedField());
        Sim().Request("radar clear-objects");
        Sim().Request("radar origin " + std::to_string(ORIGIN_X) + " " + std::to_string(ORIGIN_Y));
        for (const scene::TBuriedObject& Object : Objects())
            Sim().Request("radar object-at " + std::to_string(ORIGIN_X + Object.m_dPosition) + " " +
                          std::to_string(ORIGIN_Y + Object.m_dY) + " " +
                          std::to_string(Object.m_dDepth) + " " +
                          std::to_string(Object.m_dAmplitude));
        Start();
        WaitForTheMainMenu();
    }

    // The main menu's 3D grid: the general settings accepted with the air
    // signal found; the grid settings follow.
    void OpenTheGridSettings()
    {
        Left();
        Return();
        SearchTheAirSignal();
        Return();
    }

    // Both sides from 5 m down to 1 m, a whole metre per left turn, then the
    // fraction's stage passed; OK, which a right turn reaches from the
    // height back past the width and Cancel.
    void SetTheSmallGridByKeys()
    {
        for (int iSide = 0; iSide < 2; ++iSide)
        {
            if (iSide == 1)
                Left(); // from the width to the height
            Return();
            for (int i = 0; i < 4; ++i)
                Left();
            Return();
            Return();
        }
        for (int i = 0; i < 3; ++i)
            Right();
        Return();
    }

    // Start has the focus: the headers and cell files are written, the first
    // line parallel to Y is chosen and the handle's buttons are polled.
    void StartTheGrid(const char* pszName)
    {
        const size_t szMark = JournalSize();
        Return();
        const std::string CellFile = ProjectDiskPath(pszName) + "_2.qv6";
        ASSERT_TRUE(Eventually([&] { return FileExists(CellFile); }))
            << "the grid did not start; the program wrote:\n"
            << Output();
        AwaitHandlePolls(szMark);
    }

    // The simulator's antenna set down at the start of the line (0 the
    // first) and button 2 pressed: the line records from the wheel until it
    // is full, and the handle's buttons are polled again once the screen has
    // taken the line.
    void MeasureLine(bool bAlongY, unsigned uLine)
    {
        Sim().Request(std::string("radar line ") + (bAlongY ? "y " : "x ") +
                      std::to_string(uLine * LINE_SPACING));
        Sim().Request("wheel-speed " + std::to_string(WHEEL_SPEED));
        const size_t szMark = JournalSize();
        Right();
        AwaitTwoPollsAfter(
            [&](const TJournal& Journal)
            { return Find(Journal, STOP_COMMAND, Find(Journal, START_COMMAND, szMark)); },
            "the line did not record and end");
        Sim().Request("wheel-speed 0");
    }

    // Button 1 held until the poller has read it: the next line, or the
    // grid done after the last one; either beeps. Released at once, so that
    // the hand grip's remote control, which a done grid resumes, never sees
    // it held.
    void GoToTheNextLine()
    {
        const size_t szMark = JournalSize();
        Sim().Request("button 1 down");
        ASSERT_TRUE(Eventually(
            [&] { return (std::stoul(Sim().Request("get buttons")) & LATCHED_BUTTON_1) == 0; }))
            << "the handle's buttons were not read";
        Sim().Request("button 1 up");
        AwaitHandlePolls(szMark);
    }

    // Every line of both stages, each followed by the step to the next.
    void RecordTheGrid(const char* pszName = GRID_NAME)
    {
        StartTheGrid(pszName);
        for (const bool bAlongY : {true, false})
            for (unsigned uLine = 0; uLine < LINES; ++uLine)
            {
                SCOPED_TRACE(std::string(bAlongY ? "along Y" : "along X") + ", line " +
                             std::to_string(uLine));
                MeasureLine(bAlongY, uLine);
                GoToTheNextLine();
                if (HasFatalFailure())
                    return;
            }
    }

    // The focus is on Evaluate once the grid is done: the evaluation opens
    // over the grid's screen and brings its volume up to date.
    void HandOverToEvaluation(const char* pszName = GRID_NAME)
    {
        ASSERT_TRUE(HoldsGridFiles(pszName)) << "the grid screen holds no file of the grid";
        const size_t szSyncs = Syncs();
        Return();
        // The evaluation built the volume, cached it and synced the disk.
        AwaitSync(szSyncs);
        for (const char* pszCache : {"_1.precalc", "_2.precalc"})
            ASSERT_TRUE(Eventually(
                [&]
                {
                    const std::string Name = std::string(pszName) + pszCache;
                    return FileExists(ProjectDiskPath(Name.c_str()));
                }))
                << pszCache << "; the program wrote:\n"
                << Output();
    }

    // From the evaluation's first button back past Exit to the menu, its
    // second row, the slice images; there back past Back to the save
    // button, and a series from the first to the last depth at the screen's
    // interval. Back, which has the focus after the series, ends the screen
    // once the series is done, storing the additional header anew; the
    // focus is then on the menu button. The series' folder is answered.
    std::string SaveTheSliceSeries()
    {
        const std::string Folder = NextSeriesFolder();
        Right();
        Right();
        Return();
        Left(); // the slice images' row
        Return();
        Right(); // to Back
        Right(); // to Save series
        Return();
        Return(); // Back
        AwaitTheSeriesEnd(Folder);
        return Folder;
    }

    // Until the series is done and Back has ended the screen. A header
    // stored anew says neither: the evaluation stores its headers after the
    // sync that the hand-over waits for, and a grid's save writes the
    // ".add" twice, so a save of the evaluation may land once the keys are
    // sent. Those saves come before the series' first picture; once it is
    // there, the stored grid tells how many pictures the screen announced.
    // Every one of them there, the header stored after the last is Back's.
    void AwaitTheSeriesEnd(const std::string& Folder)
    {
        ASSERT_TRUE(Eventually([&] { return !PicturesOf(Folder).empty(); }))
            << "no slice image was saved; the program wrote:\n"
            << Output();
        size_t szAnnounced = 0;
        {
            TProject Project;
            OpenTheStoredGrid(Project);
            ASSERT_FALSE(HasFatalFailure());
            szAnnounced = SeriesDepths(Project).m_szAnnounced;
        }
        const std::string Header = ProjectDiskPath(GRID_NAME) + ".add";
        std::vector<std::string> Names;
        ASSERT_TRUE(Eventually(
            [&]
            {
                Names = PicturesOf(Folder);
                return Names.size() >= szAnnounced &&
                       StoredAfter(Header, ProjectDiskPath((Folder + "/" + Names.back()).c_str()),
                                   ProjectDiskPath((Folder + "/" + Names.front()).c_str()));
            }))
            << Names.size() << " of " << szAnnounced
            << " slice images, or the header not stored after them; the program wrote:\n"
            << Output();
        EXPECT_EQ(szAnnounced, Names.size()) << "slice images in " << Folder;
    }

    // Whether the file was written after the last and the first picture.
    // The file system stamps a write with its clock's tick, so the file
    // written after the last picture may carry the same stamp; a file
    // written before the first picture never carries a later stamp than it.
    static bool StoredAfter(const std::string& File, const std::string& Last,
                            const std::string& First)
    {
        const std::chrono::nanoseconds Stored = Modified(File);
        return Stored >= Modified(Last) && Stored > Modified(First);
    }

    // The time of the file's last write; none (the earliest) for a missing
    // file.
    static std::chrono::nanoseconds Modified(const std::string& Path)
    {
        struct stat Status = {};
        if (stat(Path.c_str(), &Status) != 0)
            return std::chrono::nanoseconds::min();
        return std::chrono::seconds(Status.st_mtim.tv_sec) +
               std::chrono::nanoseconds(Status.st_mtim.tv_nsec);
    }

    // From the menu button to Exit, the leave list's second row: a new grid
    // in its first stage, under the next name, with Start focused.
    void LeaveForTheNextGrid()
    {
        Left();
        Return();
        Left();
        Return();
    }

    // From the evaluation's first button back to Exit, the leave list's
    // first row: the grid's screen ends with the evaluation, and the main
    // menu has its 3D entry focused (the next step shows it).
    void LeaveToTheMainMenu()
    {
        Right();
        Return();
        Return();
    }

    // The main menu's 3D entry has the focus: past the CS project to the
    // files, browsed to the first grid (the rows in descending name order:
    // a debug log, the second grid, the first grid's series, the first
    // grid), opened. The evaluation loads the volume from its caches (no
    // "sync"), which stores the additional header anew.
    void ReopenTheGridFromTheFileList()
    {
        const std::string Header = ProjectDiskPath(GRID_NAME) + ".add";
        const ino_t Before = Inode(Header);
        Left();
        Left();
        Return();
        Return(); // browse
        const int iRow = (FileExists(ProjectDiskPath("yrb_debugfile.log")) ? 1 : 0) + 2;
        for (int i = 0; i < iRow; ++i)
            Left();
        Return();
        Left(); // mark
        Left(); // open
        const size_t szSyncs = Syncs();
        Return();
        ASSERT_TRUE(Eventually([&] { return Inode(Header) != Before; }))
            << "the grid did not open; the program wrote:\n"
            << Output();
        EXPECT_EQ(szSyncs, Syncs()) << "the volume was built anew";
    }

    // The series' pictures, read back and mapped onto the palette: for each
    // object, in the pictures of depths within half a wavelet of its own,
    // the colour farthest from the middle of the palette lies within a line
    // spacing of it; the pictures more than a wavelet above every object
    // stay within half the weaker object's distance from the middle. Below
    // an object the unmigrated grid spreads its hyperbola's flanks over the
    // lines, and the time gain grows with depth: the deeper pictures are
    // left out.
    void ExpectTheObjectsInTheSlices(const std::string& Folder)
    {
        TProject Project;
        OpenTheStoredGrid(Project);
        ASSERT_FALSE(HasFatalFailure());
        const std::vector<TSlicePicture> Pictures = ReadSeries(Project, Folder);
        ASSERT_FALSE(HasFatalFailure());
        const scene::TScene Scene = UnitScene(Project);
        const scene::TRadarTiming& Timing = Scene.m_Timing;
        const double dWavelet =
            Scene.m_dWaveletPeriod * Timing.m_uFreqSteps * Timing.m_dSysCal * Scene.m_dVelocity / 2;
        int iWeakest = PALETTE_MIDDLE;
        for (const scene::TBuriedObject& Object : Objects())
        {
            SCOPED_TRACE("the object " + std::to_string(Object.m_dDepth) + " m deep");
            int iPeak = 0;
            size_t szNear = 0;
            for (const TSlicePicture& Picture : Pictures)
            {
                if (std::fabs(Picture.m_dDepth - Object.m_dDepth) > dWavelet / 2)
                    continue;
                ++szNear;
                iPeak = std::max(iPeak, Picture.m_iFarthest);
                EXPECT_LE(std::hypot(Picture.m_Farthest.x - Object.m_dPosition,
                                     Picture.m_Farthest.y - Object.m_dY),
                          LINE_SPACING)
                    << Picture.m_Name << " (" << Picture.m_dDepth << " m): the farthest colour at "
                    << Picture.m_Farthest.x << ", " << Picture.m_Farthest.y;
            }
            EXPECT_GT(szNear, 0u);
            iWeakest = std::min(iWeakest, iPeak);
        }
        size_t szAbove = 0;
        const std::vector<scene::TBuriedObject> All = Objects();
        for (const TSlicePicture& Picture : Pictures)
        {
            const bool bAbove =
                std::all_of(All.begin(), All.end(),
                            [&](const scene::TBuriedObject& Object)
                            { return Object.m_dDepth - Picture.m_dDepth > dWavelet; });
            if (!bAbove)
                continue;
            ++szAbove;
            EXPECT_LE(Picture.m_iFarthest, iWeakest / 2)
                << Picture.m_Name << " (" << Picture.m_dDepth << " m)";
        }
        EXPECT_GT(szAbove, 0u);
    }

    // Two series of the same grid at the same values: the same pictures.
    void ExpectTheSameSeries(const std::string& First, const std::string& Second)
    {
        const std::vector<std::string> Names = PicturesOf(First);
        ASSERT_FALSE(Names.empty());
        ASSERT_EQ(Names.size(), PicturesOf(Second).size());
        for (size_t i = 0; i < Names.size(); ++i)
        {
            const TDecodedPicture A = DecodePNG(ProjectDiskPath((First + "/" + Names[i]).c_str()));
            const std::string Other = Second + "/" + PicturesOf(Second)[i];
            const TDecodedPicture B = DecodePNG(ProjectDiskPath(Other.c_str()));
            ASSERT_TRUE(A.IsValid() && B.IsValid()) << A.m_Error << B.m_Error;
            EXPECT_EQ(A.m_RGB, B.m_RGB) << Names[i] << " differs from " << Other;
        }
    }

    // The stored grid opened here and built into its volume as the
    // evaluation builds it: each object's strongest cell within half a
    // wavelet of its apex's depth lies within one line spacing of the
    // object.
    void ExpectTheObjectsInTheStoredGrid()
    {
        TProject Project;
        OpenTheStoredGrid(Project);
        ASSERT_FALSE(HasFatalFailure());
        const TProject::TGridGeometry Grid = Project.GetGridGeometry();
        const unsigned uPoints =
            static_cast<unsigned>(std::lround(GRID_SIDE / Project.m_Settings.m_dPointInterval)) + 1;
        EXPECT_EQ(LINES, Grid.m_szNV);
        EXPECT_EQ(LINES, Grid.m_szNH);
        EXPECT_EQ(uPoints, Grid.m_szNP);
        EXPECT_EQ(uPoints, Grid.m_szNQ);
        TResampMap Map;
        Map.AllocateDepthScale(Get3D_DepthScale(Project, DEPTH_SLICES), false);
        T_3D_Matrix Volume;
        ASSERT_TRUE(Volume.Create(Project, Map)) << Text(GetErrorText());
        ASSERT_TRUE(Volume.BuildFromRawData(Project, Map)) << Text(GetErrorText());
        const scene::TScene Scene = UnitScene(Project);
        for (const scene::TBuriedObject& Object : Objects())
        {
            SCOPED_TRACE("the object " + std::to_string(Object.m_dDepth) + " m deep");
            const double dApex = Scene.ApexSample(Object);
            const double dHalfWavelet = Scene.m_dWaveletPeriod / 2;
            const TPoint<double> Peak =
                StrongestCell(Volume, Map.GetCoord(static_cast<int>(dApex - dHalfWavelet)),
                              Map.GetCoord(static_cast<int>(std::ceil(dApex + dHalfWavelet))));
            EXPECT_LE(std::hypot(Peak.x - Object.m_dPosition, Peak.y - Object.m_dY), LINE_SPACING)
                << "the strongest cell at " << Peak.x << ", " << Peak.y;
        }
    }

private:
    typedef std::vector<TCuJournalEntry> TJournal;

    // The middle of the palette: a value of 0.
    static constexpr int PALETTE_MIDDLE = 127;
    // The rulers of the slice images' view: left and bottom.
    static constexpr unsigned SLICE_RULER = 24;

    // A picture of a series: its depth in metres, the colour farthest from
    // the palette's middle and where on the grid it lies.
    struct TSlicePicture
    {
        std::string m_Name;
        double m_dDepth = 0;
        int m_iFarthest = -1;
        TPoint<double> m_Farthest{-1, -1};
    };

    // The line of the key in the settings text set to the value.
    static void SetUserSetting(std::string& Settings, const std::string& Key,
                               const std::string& Value)
    {
        const size_t szKey = Settings.find("\t" + Key + " ");
        ASSERT_NE(std::string::npos, szKey) << Key << " in\n" << Settings;
        const size_t szValue = Settings.find("= ", szKey) + 2;
        Settings.replace(szValue, Settings.find('\n', szValue) - szValue, Value);
    }

    // The default colour map (grey) replaced by colours that stay apart on
    // a display of 16 bits a pixel, and that no grey of the interface
    // matches: index i gives red (i >> 3) << 3, green (i & 7) << 5, blue 128.
    static void WriteTestPalette()
    {
        std::ofstream File(std::string(PROGRAM_FOLDER) + "/colormap1.pal", std::ios::binary);
        for (unsigned i = 0; i < 256; ++i)
        {
            const uint32_t uColor = (i >> 3) << 3 | ((i & 7) << 5) << 8 | 128u << 16;
            const unsigned char Bytes[4] = {static_cast<unsigned char>(uColor),
                                            static_cast<unsigned char>(uColor >> 8),
                                            static_cast<unsigned char>(uColor >> 16), 0};
            File.write(reinterpret_cast<const char*>(Bytes), 4);
        }
    }

    // The test palette's index of a colour 0xRRGGBB as a display of 16 or
    // 32 bits a pixel keeps it, -1 for another colour.
    static int PaletteIndex(uint32_t uRGB)
    {
        const unsigned uRed = (uRGB >> 16) >> 3;
        const unsigned uGreen = ((uRGB >> 8) & 0xFF) >> 2;
        const unsigned uBlue = (uRGB & 0xFF) >> 3;
        if (uBlue != 16 || (uGreen & 7) != 0)
            return -1;
        return static_cast<int>(uRed << 3 | uGreen >> 3);
    }

    // The settings the test laid out, the toolkit started once, the first
    // grid opened as stored.
    void OpenTheStoredGrid(TProject& Project)
    {
        StartTheProjectLayer();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(Project.Open(GRID_NAME, g_ProjectDeviceGlobals.m_Settings, PT_3D))
            << Text(GetErrorText());
    }

    // The next series folder of the first grid.
    static std::string NextSeriesFolder()
    {
        for (unsigned u = 1;; ++u)
        {
            char szName[32];
            std::snprintf(szName, sizeof(szName), "%s_S%03u", GRID_NAME, u);
            if (!FileExists(ProjectDiskPath(szName)))
                return szName;
        }
    }

    // The pictures of a series folder, in the order they were taken.
    static std::vector<std::string> PicturesOf(const std::string& Folder)
    {
        std::vector<std::string> Names;
        std::error_code Error;
        for (const auto& Entry :
             std::filesystem::directory_iterator(ProjectDiskPath(Folder.c_str()), Error))
            Names.push_back(Entry.path().filename().string());
        std::sort(Names.begin(), Names.end());
        return Names;
    }

    // The depths of a series as the slice images step them, in the
    // project's depth unit: from the first depth of the volume's depth
    // range to its last, 5 cm apart; and how many pictures the screen
    // announces for them (as many as the depths give, a rounding error
    // short of a whole step counted as one).
    struct TSeriesDepths
    {
        double m_dFirst = 0;
        double m_dInterval = 0;
        double m_dToMetres = 0;
        size_t m_szAnnounced = 0;
    };

    static TSeriesDepths SeriesDepths(const TProject& Project)
    {
        const TProject::TSettings& S = Project.m_Settings;
        const bool bSmall = S.GetSmallDepthUnits();
        const TSegment<double> Range =
            InDepthUnits(Project, Get3D_DepthScale(Project, S.m_szNumDepthSlices).m_DepthRange);
        TSeriesDepths Depths;
        Depths.m_dFirst = Range.m_First;
        Depths.m_dInterval =
            std::max(std::floor(5 * g_UnitsConv[UNITS_SI][true][S.m_Units][bSmall] + 0.5), 0.1);
        Depths.m_dToMetres = g_UnitsConv[S.m_Units][bSmall][UNITS_SI][false];
        const double dSteps = (Range.m_Last - Range.m_First) / Depths.m_dInterval;
        Depths.m_szAnnounced = static_cast<size_t>(std::floor(std::max(dSteps, 0.0) + 1e-8)) + 1;
        return Depths;
    }

    // Each picture of the series read back: its depth, its farthest colour
    // over the view's data area, the view without its rulers.
    std::vector<TSlicePicture> ReadSeries(const TProject& Project, const std::string& Folder)
    {
        const TSeriesDepths Depths = SeriesDepths(Project);
        std::vector<TSlicePicture> Pictures;
        const std::vector<std::string> Names = PicturesOf(Folder);
        EXPECT_FALSE(Names.empty()) << Folder;
        for (size_t i = 0; i < Names.size(); ++i)
        {
            TSlicePicture Slice;
            Slice.m_Name = Names[i];
            Slice.m_dDepth =
                (Depths.m_dFirst + double(i) * Depths.m_dInterval) * Depths.m_dToMetres;
            const TDecodedPicture Picture =
                DecodePNG(ProjectDiskPath((Folder + "/" + Names[i]).c_str()));
            EXPECT_TRUE(Picture.IsValid()) << Names[i] << ": " << Picture.m_Error;
            if (!Picture.IsValid() || Picture.m_uWidth <= SLICE_RULER ||
                Picture.m_uHeight <= SLICE_RULER)
                continue;
            const unsigned uWidth = Picture.m_uWidth - SLICE_RULER;
            const unsigned uHeight = Picture.m_uHeight - SLICE_RULER;
            for (unsigned y = 0; y < uHeight; ++y)
                for (unsigned x = 0; x < uWidth; ++x)
                {
                    const int iIndex = PaletteIndex(Picture.At(x + SLICE_RULER, y));
                    if (iIndex < 0 || std::abs(iIndex - PALETTE_MIDDLE) <= Slice.m_iFarthest)
                        continue;
                    Slice.m_iFarthest = std::abs(iIndex - PALETTE_MIDDLE);
                    Slice.m_Farthest = TPoint<double>((x + 0.5) / uWidth * GRID_SIDE,
                                                      (1 - (y + 0.5) / uHeight) * GRID_SIDE);
                }
            Pictures.push_back(Slice);
        }
        return Pictures;
    }

    static constexpr unsigned long LATCHED_BUTTON_1 = 0x4;
    static constexpr unsigned DEPTH_SLICES = 128;

    size_t JournalSize() { return Sim().Journal().size(); }

    // The index of the first command of the code from szFrom on; the
    // journal's size when there is none.
    static size_t Find(const TJournal& Journal, unsigned short wCode, size_t szFrom)
    {
        for (size_t i = szFrom; i < Journal.size(); ++i)
            if (Journal[i].wCode == wCode)
                return i;
        return Journal.size();
    }

    // A beep since the mark, and two reads of the buttons after it: the
    // grid screen's poller, whose first read only clears what was latched,
    // listens (or the remote control polls, once the grid is done).
    void AwaitHandlePolls(size_t szMark)
    {
        AwaitTwoPollsAfter([&](const TJournal& Journal)
                           { return Find(Journal, BEEP_COMMAND, szMark); },
                           "no beep and button polls after it");
    }

    // Until two reads of the buttons follow the command that Command finds
    // (its index in the journal, the journal's size while there is none).
    void AwaitTwoPollsAfter(const std::function<size_t(const TJournal&)>& Command,
                            const char* pszFailure)
    {
        ASSERT_TRUE(Eventually(
            [&]
            {
                const TJournal Journal = Sim().Journal();
                const size_t szFirst = Find(Journal, BUTTONS_COMMAND, Command(Journal));
                return Find(Journal, BUTTONS_COMMAND, szFirst + 1) < Journal.size();
            }))
            << pszFailure << "; the program wrote:\n"
            << Output() << "\nthe CU got:\n"
            << Codes();
    }

    // Whether the program has a file of the grid open.
    bool HoldsGridFiles(const char* pszName) const
    {
        const std::string Folder = "/proc/" + std::to_string(m_Pid) + "/fd";
        std::error_code Error;
        for (const std::filesystem::directory_entry& Entry :
             std::filesystem::directory_iterator(Folder, Error))
        {
            const std::string Target = std::filesystem::read_symlink(Entry.path(), Error).string();
            if (Target.find(pszName) != std::string::npos)
                return true;
        }
        return false;
    }

    // The scene the simulator measured, on the unit's samples: the ground
    // surface where the volume's build found it.
    static scene::TScene UnitScene(const TProject& Project)
    {
        const TProject::TSettings& S = Project.m_Settings;
        scene::TScene Scene = ReadCalibratedField().m_Scene;
        Scene.m_Timing.m_uSamples = Project.GetSamplesPerTrace();
        Scene.m_Timing.m_uFreqSteps = S.m_pAntenna->m_FreqSteps[S.m_Depth];
        Scene.m_Timing.m_dSysCal = S.m_dSysCal;
        Scene.m_Timing.m_dGroundSample = S.GetZSample(S.m_pAntenna, S.m_Depth);
        Scene.m_dWaveletPeriod = CU_WAVELET_PERIOD / Scene.m_Timing.m_uFreqSteps;
        return Scene;
    }

    // Grid coordinates of the cell of the largest magnitude in the depth
    // slices [iFirst, iLast], over the lines of both directions.
    static TPoint<double> StrongestCell(const T_3D_Matrix& Volume, int iFirst, int iLast)
    {
        const double dInterval = Volume.m_dPointInterval;
        const int iEnd = std::min(iLast + 1, static_cast<int>(Volume.m_szNDepthSlices));
        float fStrongest = -1;
        TPoint<double> Peak(-1, -1);
        const auto Search =
            [&](float* const* ppCells, unsigned uLines, unsigned uPoints, bool bAlongY)
        {
            for (unsigned uLine = 0; uLine < uLines; ++uLine)
                for (unsigned p = 0; p < uPoints; ++p)
                    for (int s = std::max(iFirst, 0); s < iEnd; ++s)
                    {
                        const float fValue = std::fabs(ppCells[size_t{uLine} * uPoints + p][s]);
                        if (fValue <= fStrongest)
                            continue;
                        fStrongest = fValue;
                        const double dAcross = uLine * LINE_SPACING, dAlong = p * dInterval;
                        Peak = bAlongY ? TPoint<double>(dAcross, dAlong)
                                       : TPoint<double>(dAlong, dAcross);
                    }
        };
        Search(Volume.m_ppVertData, Volume.m_szNVertProfiles, Volume.m_szVertProfileLength, true);
        Search(Volume.m_ppHorzData, Volume.m_szNHorzProfiles, Volume.m_szHorzProfileLength, false);
        return Peak;
    }

    // The simulator's wavelet period, in CU time units (its default).
    static constexpr double CU_WAVELET_PERIOD = 256;
};

} // namespace

// Main menu, 3D, the grid settings by keys, the whole grid recorded line by
// line from the handle's buttons while the simulator walks it, the hand-over
// to the evaluation, a depth-slice series; the leave list's next grid, a
// second grid recorded and left for the main menu; the first grid opened
// from the file list (from its caches) and its series taken again. The
// stored grid and the series show each object where it lies; both series
// are the same pictures.
TEST_F(UnitProgram3D_Road, RecordsAGridOverTwoBuriedObjectsFromTheMainMenu)
{
    StartTheUnit();
    OpenTheGridSettings();
    SetTheSmallGridByKeys();
    RecordTheGrid();
    HandOverToEvaluation();
    const std::string Series = SaveTheSliceSeries();
    LeaveForTheNextGrid();
    RecordTheGrid("3D_0002");
    HandOverToEvaluation("3D_0002");
    LeaveToTheMainMenu();
    ReopenTheGridFromTheFileList();
    const std::string Again = SaveTheSliceSeries();
    ExpectTheObjectsInTheStoredGrid();
    ExpectTheObjectsInTheSlices(Series);
    ExpectTheSameSeries(Series, Again);
}

namespace
{

// The file list's import of a stick that holds a project under the name of
// a stored one, on the real program. Both are stored through the project
// layer here before the program starts, the stick's first: its files then
// move into the stick's import folder.
class UnitProgramImport : public UnitProgram
{
protected:
    typedef std::map<std::string, std::string> TFiles;

    // The project disk mounted here while Store runs.
    void OnTheProjectDisk(const std::function<void()>& Store)
    {
        StartTheProjectLayer();
        ASSERT_FALSE(HasFatalFailure());
        TMountedDisk Disk("/dev/hdc1", "/mnt/hda1");
        Store();
    }

    // Every file of the project on the disk into the stick's import folder.
    void MoveToTheStick(const std::string& Name)
    {
        const std::string Folder = StickFolder() + "/VORDAX_DL";
        std::filesystem::create_directories(Folder);
        for (const auto& File : FilesOf("/mnt/hda1", Name))
        {
            std::ofstream(Folder + "/" + File.first, std::ios::binary) << File.second;
            std::filesystem::remove("/mnt/hda1/" + File.first);
        }
    }

    std::string StickFolder() { return std::string(Path("stick")); }

    // The files of the folder whose names begin with the project's name,
    // with their bytes.
    static TFiles FilesOf(const std::string& Folder, const std::string& Name)
    {
        TFiles Files;
        for (const auto& Entry : std::filesystem::directory_iterator(Folder))
        {
            const std::string File = Entry.path().filename().string();
            if (File.rfind(Name, 0) == 0 && Entry.is_regular_file())
                Files[File] = FileText(Entry.path().string());
        }
        return Files;
    }

    static TFiles DiskFilesOf(const std::string& Name)
    {
        return FilesOf(ProjectDiskPath(""), Name);
    }

    // Entry 35 of the main menu: the file list, the focus on browsing.
    void OpenTheFileList()
    {
        Left();
        Left();
        Left();
        Return();
    }

    // With no row chosen, from browsing: the entry chosen and opened.
    void OpenFromTheFileList(const char* pszName)
    {
        TArray<TFilesScreen::TItem, false> Items;
        TFilesScreen::ListFolder("", Items);
        size_t szRow = 0;
        while (szRow < Items.GetN() && Items[szRow].m_Name != pszName)
            ++szRow;
        ASSERT_LT(szRow, Items.GetN()) << pszName << " is not listed";
        Return();
        for (size_t i = 0; i < szRow; ++i)
            Left();
        Return();
        Left(); // mark
        Left(); // open
        Return();
    }

    // From import, with no row chosen (the commands on a row are off), back
    // past marking to browsing.
    void BackToBrowsing()
    {
        Right();
        Right();
    }

    // The import pushed, the question answered with the keys, and the
    // stick unmounted at the end.
    void Import(const std::function<void()>& Answer)
    {
        const size_t szReleases = StickReleases();
        Return();
        Answer();
        ASSERT_TRUE(Eventually([&] { return StickReleases() > szReleases; }))
            << "the import did not end; the program wrote:\n"
            << Output();
    }

    static size_t StickReleases()
    {
        const std::vector<std::string> Journal = ToolJournal();
        return static_cast<size_t>(std::count(Journal.begin(), Journal.end(), "umount /mnt/usb"));
    }
};

} // namespace

// A stick with a profile of a stored profile's name, answered no: the
// import ends without a report (the stick is released only once its boxes
// are closed), the stored profile and the stick's stay as they were, and
// the stored one opens from the list, its header counting all its traces.
TEST_F(UnitProgramImport, AProfileOfAStoredNameAnsweredNoLeavesBothAsTheyWere)
{
    LeaveDisksAfterCleanShutDown();
    OnTheProjectDisk(
        [&]
        {
            Store2D_Profile("2D_0001", 40, 900);
            MoveToTheStick("2D_0001");
            Store2D_Profile("2D_0001", 20, 100);
        });
    ASSERT_FALSE(HasFatalFailure());
    const TStick Plugged(StickFolder());
    const TFiles Stored = DiskFilesOf("2D_0001");
    const TFiles OnStick = FilesOf(StickFolder() + "/VORDAX_DL", "2D_0001");
    ASSERT_FALSE(Stored.empty());
    Start();
    WaitForTheMainMenu();
    OpenTheFileList();
    Left(); // mark
    Left(); // import: no row is chosen
    // No, on which the question opens.
    Import([&] { Return(); });
    EXPECT_EQ(Stored, DiskFilesOf("2D_0001"));
    EXPECT_EQ(OnStick, FilesOf(TStick::Path("VORDAX_DL"), "2D_0001"));
    BackToBrowsing();
    OpenFromTheFileList("2D_0001");
    // The stored profile's screen has the focus on its exit; the
    // screenshot stands before it.
    Right();
    Return();
    ASSERT_TRUE(Eventually([&] { return FileExists(ProjectDiskPath("2D_0001_001.png")); }))
        << "the stored profile did not open; the program wrote:\n"
        << Output();
    EXPECT_EQ("20", HeaderValue(FileText(ProjectDiskPath("2D_0001.qvh")), "LAST TRACE"));
}

// A stick with a grid of a stored grid's name, answered yes: the stored grid
// was evaluated (its volume cached), the stick's grid was evaluated on
// another unit (its header holds the same number of depth slices). The
// imported grid lands whole, nothing of the stored one is left, and its
// evaluation builds its volume anew instead of taking the stored grid's.
TEST_F(UnitProgramImport, AGridOfAStoredNameAnsweredYesReplacesItWhole)
{
    LeaveDisksAfterCleanShutDown();
    OnTheProjectDisk(
        [&]
        {
            TGridRecording Other;
            Other.m_Scene.m_Objects[0].m_dPosition = 0.8;
            ASSERT_TRUE(Other.Record("3D_0001")) << Text(GetErrorText());
            MoveToTheStick("3D_0001");
            TGridRecording Stored;
            ASSERT_TRUE(Stored.Record("3D_0001")) << Text(GetErrorText());
        });
    ASSERT_FALSE(HasFatalFailure());
    Start();
    WaitForTheMainMenu();
    OpenTheFileList();
    const std::string StoredHeader = ProjectDiskPath("3D_0001.add");
    const ino_t Recorded = Inode(StoredHeader);
    OpenFromTheFileList("3D_0001");
    // The evaluation stores the additional header anew once its volume is
    // built and cached.
    ASSERT_TRUE(Eventually([&] { return Inode(StoredHeader) != Recorded; }))
        << "the stored grid was not evaluated; the program wrote:\n"
        << Output();
    ASSERT_TRUE(FileExists(ProjectDiskPath("3D_0001_2.precalc")));
    // The evaluation is left by its exit, one step back from its first
    // button.
    Right();
    Return();
    const std::string Slices = HeaderValue(FileText(StoredHeader), "NUM 3D DEPTH SLICES");
    ASSERT_NE("", Slices);
    const std::string StickHeader = StickFolder() + "/VORDAX_DL/3D_0001.add";
    std::string Header = FileText(StickHeader);
    const std::string Key = "NUM 3D DEPTH SLICES:";
    const size_t szValue = Header.find(Key) + Key.size();
    ASSERT_LT(Key.size(), szValue);
    Header.replace(szValue, Header.find('\r', szValue) - szValue, Slices);
    std::ofstream(StickHeader, std::ios::binary) << Header;
    const TStick Plugged(StickFolder());
    const TFiles Imported = FilesOf(StickFolder() + "/VORDAX_DL", "3D_0001");

    // From open past delete and export, on the grid's row.
    Left();
    Left();
    Left();
    // The question opens on no; a right turn goes back to yes.
    Import(
        [&]
        {
            Right();
            Return();
        });
    EXPECT_EQ(Imported, DiskFilesOf("3D_0001"));

    BackToBrowsing();
    const size_t szSyncsBefore = Syncs();
    OpenFromTheFileList("3D_0001");
    ASSERT_TRUE(Eventually([&] { return FileExists(ProjectDiskPath("3D_0001_2.precalc")); }))
        << "the imported grid was not evaluated; the program wrote:\n"
        << Output();
    AwaitSync(szSyncsBefore);
}
