#include "app/ethernet.h"
#include "sim/bench_state.h"
#include "support/cu_simulator_test.h"
#include "support/hang_limit.h"
#include "support/header_value.h"
#include "support/profile_screen_up.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The script of `make run` (scripts/run-unit.sh) as a user's shell runs it:
// a job, a process group of its own, whose output goes through a pipe to a
// reader of the same group or into a file; Ctrl-C is the interrupt the
// terminal sends to that whole group, a supervisor or a closing terminal
// session sends SIGTERM or SIGHUP to it. It takes the programs of this build
// and keeps the run's disks in the test's folder.

namespace
{

const unsigned short BUTTONS_COMMAND = 93;
const unsigned short BATTERY_COMMAND = 77;
const unsigned short BEEP_COMMAND = 20;
const unsigned short START_COMMAND = 12;
// The start screen's search for the CU.
const unsigned short FIND_CU_COMMAND = 0xFFFF;
const unsigned TRACES = 40;
// How long the unit waits for an answer of the CU.
const long TRANSACTION_MS = ETH_DEFAULT_TIME_OUT * ETH_ANSWER_POLL_MS;
// How much later than the unit sent it a command may reach the CU, as the
// capture stamps it on a loaded machine.
const long CAPTURE_LAG_MS = 50;

std::string FileText(const std::string& Path)
{
    std::ifstream File(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
}

// The processes whose environment holds the entry.
std::vector<pid_t> ProcessesWith(const std::string& Entry)
{
    std::vector<pid_t> Found;
    DIR* pProc = opendir("/proc");
    if (!pProc)
        return Found;
    while (const dirent* pEntry = readdir(pProc))
    {
        const pid_t Pid = static_cast<pid_t>(atoi(pEntry->d_name));
        const std::string Environment =
            Pid > 0 ? FileText("/proc/" + std::to_string(Pid) + "/environ") : "";
        if (Environment.find('\0' + Entry + '\0') != std::string::npos ||
            Environment.compare(0, Entry.size() + 1, Entry + '\0') == 0)
            Found.push_back(Pid);
    }
    closedir(pProc);
    return Found;
}

// How the run is ended during its recording: by the row's signal, to the
// script's whole job or to the script alone, or to make alone where make
// started the script as `make run` does; and what its CU does otherwise.
struct TEnding
{
    const char* pszName;
    bool bPipe;
    int iSignal;
    bool bToTheJob;
    bool bThroughMake;
    // A control line for the run's CU before the walk to the recording: an
    // answer that comes too late for the unit.
    const char* pszLateAnswer = nullptr;
    // How many of the CU's answers to the unit's reads of the buttons are
    // lost on the cable right after the walk's first press.
    unsigned uReadsLost = 0;
};

void PrintTo(const TEnding& Ending, std::ostream* pStream)
{
    *pStream << Ending.pszName;
}

class RunUnitScript : public TTempFolderTest, public testing::WithParamInterface<TEnding>
{
protected:
    // What a failed test left of the run goes: its processes, and the run
    // folder that the script, killed with them, could not remove.
    void TearDown() override
    {
        for (const pid_t Pid : ProcessesWith(Mark()))
            kill(Pid, SIGKILL);
        for (const pid_t Pid : {m_Reader, m_Script})
            if (Pid > 0)
                waitpid(Pid, nullptr, 0);
        RemoveRunFolder();
        TTempFolderTest::TearDown();
    }

    // The script makes it with mktemp -d /tmp/yrb-unit.XXXXXX and links it
    // from the test's folder; the link goes with the folder when the script
    // ends in order.
    void RemoveRunFolder() const
    {
        const std::string PREFIX = "yrb-unit.";
        std::error_code Error;
        const std::filesystem::path Run =
            std::filesystem::read_symlink(std::string(Path("unit")), Error);
        if (!Error && Run.parent_path() == "/tmp" &&
            Run.filename().string().compare(0, PREFIX.size(), PREFIX) == 0)
            std::filesystem::remove_all(Run, Error);
    }

    // Every process of the run inherits it.
    std::string Mark() const { return "RUN_KEEP=" + std::string(Folder()); }

    // The script, or make that starts it, as a job of its own; its output
    // through a pipe to a reader in the job or into a file of the test's
    // folder.
    void Start()
    {
        int Pipe[2] = {-1, -1};
        ASSERT_EQ(0, pipe(Pipe));
        const std::vector<std::string> Environment = ScriptEnvironment();
        m_Script = fork();
        ASSERT_GE(m_Script, 0);
        if (m_Script == 0)
        {
            setpgid(0, 0);
            const int iOut =
                GetParam().bPipe ? Pipe[1] : open(Path("output.txt"), O_WRONLY | O_CREAT, 0644);
            dup2(iOut, STDOUT_FILENO);
            dup2(iOut, STDERR_FILENO);
            close(Pipe[0]);
            close(Pipe[1]);
            if (GetParam().bThroughMake)
                Exec({"make", "-C", SimFolder() + "..", "--no-print-directory", "run"},
                     Environment);
            Exec({SimFolder() + "../scripts/run-unit.sh"}, Environment);
        }
        setpgid(m_Script, m_Script);
        m_Job = m_Script;
        close(Pipe[1]);
        if (GetParam().bPipe)
            StartReader(Pipe[0]);
        close(Pipe[0]);
    }

    // Reads the pipe into a file of the test's folder until the signal
    // ends it.
    void StartReader(int iPipe)
    {
        m_Reader = fork();
        ASSERT_GE(m_Reader, 0);
        if (m_Reader == 0)
        {
            setpgid(0, m_Script);
            dup2(iPipe, STDIN_FILENO);
            const int iFile = open(Path("output.txt"), O_WRONLY | O_CREAT, 0644);
            dup2(iFile, STDOUT_FILENO);
            Exec({"cat"}, {});
        }
        setpgid(m_Reader, m_Script);
    }

    static void Exec(std::vector<std::string> Arguments, std::vector<std::string> Environment)
    {
        std::vector<char*> Argv, Envp;
        for (std::string& Argument : Arguments)
            Argv.push_back(&Argument[0]);
        for (std::string& Entry : Environment)
            Envp.push_back(&Entry[0]);
        Argv.push_back(nullptr);
        Envp.push_back(nullptr);
        // With the signals at their defaults, as a user's shell starts a
        // job, whatever the test inherited (one started in the background
        // ignores the interrupt).
        for (const int iSignal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP})
            signal(iSignal, SIG_DFL);
        execvpe(Argv[0], Argv.data(), Envp.data());
        _exit(127);
    }

    // On a virtual display, the programs of this build. make run's
    // dependency step only checks: make test's own has installed what the
    // run needs, and a test installs nothing.
    std::vector<std::string> ScriptEnvironment() const
    {
        std::vector<std::string> Environment = {Mark(), "RUN_BUILT=" YRB_BUILD_FOLDER,
                                                "DEPS_CHECK_ONLY=1"};
        for (char** ppszEntry = environ; *ppszEntry; ++ppszEntry)
        {
            const std::string Entry = *ppszEntry;
            const std::string Name = Entry.substr(0, Entry.find('='));
            if (Name != "DISPLAY" && Name != "XAUTHORITY" && Name != "RUN_SECONDS")
                Environment.push_back(Entry);
        }
        return Environment;
    }

    // The script's status once it has ended: 128 + N for signal N.
    bool Ended(pid_t Pid, int& iStatus)
    {
        int iRaw = 0;
        if (waitpid(Pid, &iRaw, WNOHANG) != Pid)
            return false;
        iStatus = WIFEXITED(iRaw) ? WEXITSTATUS(iRaw) : 128 + WTERMSIG(iRaw);
        return true;
    }

    std::string Output() const { return FileText(std::string(Path("output.txt"))); }

    // The run's CU simulator, once it answers on the run folder.
    void ReachTheCU()
    {
        const std::string Socket = std::string(Path("unit")) + "/cu_sim.sock";
        ASSERT_TRUE(Eventually([&] { return access(Socket.c_str(), F_OK) == 0 || ScriptEnded(); }))
            << Output();
        if (m_iScriptStatus == BENCH_REFUSED_STATUS)
            GTEST_SKIP() << "the machine refuses the bench's namespaces";
        ASSERT_FALSE(ScriptEnded()) << "status " << m_iScriptStatus << ":\n" << Output();
        m_pCU.reset(new TCuSimulator(Socket, TCuSimulator::TStartedElsewhere()));
    }

    bool ScriptEnded()
    {
        if (m_Script > 0 && Ended(m_Script, m_iScriptStatus))
            m_Script = -1;
        return m_Script < 0;
    }

    std::vector<TCuJournalEntry> Journal() { return m_pCU->Journal(); }

    size_t Count(unsigned short wCode) { return CountCommands(Journal(), wCode); }

    // The codes of the commands the CU took, a run of one code as "CODE xN".
    std::string JournalCodes()
    {
        std::string Text;
        const std::vector<TCuJournalEntry> Journal = this->Journal();
        for (size_t szAt = 0, szRun = 1; szAt < Journal.size(); szAt += szRun, szRun = 1)
        {
            while (szAt + szRun < Journal.size() &&
                   Journal[szAt + szRun].wCode == Journal[szAt].wCode)
                ++szRun;
            Text += std::to_string(Journal[szAt].wCode);
            Text += szRun > 1 ? " x" + std::to_string(szRun) + "\n" : "\n";
        }
        return Text;
    }

    // The hand grip's button 1, 2 or both pressed and let go: a turn left
    // or right, or a push. Each change is taken once the unit has read the
    // buttons since the CU made it, once a recording has started, whose
    // stream then carries the buttons, or once the unit has gone back to
    // its start screen, which stops the remote control (a push still held
    // when the main menu starts it again would push there once more). A
    // poll is no read where its answer came too late for the unit, the CU
    // busy, say, with the trace preview's traces on a loaded machine: the
    // CU cleared its latches all the same, and a change that only such
    // polls saw is lost to the unit.
    void Press(const std::string& Buttons)
    {
        for (const char* pszChange : {" down", " up"})
        {
            if (HasFatalFailure())
                return;
            m_pCU->Request("button " + Buttons + pszChange);
            for (; m_uReadsToLose > 0; --m_uReadsToLose)
                m_pCU->Request("next " + std::to_string(BUTTONS_COMMAND) + " lost");
            const std::vector<TCuJournalEntry> Before = Journal();
            const size_t szStartScreens = CountCommands(Before, FIND_CU_COMMAND);
            ASSERT_TRUE(Eventually(
                [&]
                {
                    const std::vector<TCuJournalEntry> Now = Journal();
                    return ButtonsRead(Now, Before.size()) ||
                           CountCommands(Now, START_COMMAND) > 0 ||
                           CountCommands(Now, FIND_CU_COMMAND) > szStartScreens;
                }))
                << Output();
        }
    }

    // Whether the unit read the buttons with a poll from the journal's
    // szFrom-th command on: it sends its next command once the answer came,
    // and only after its wait for an answer where none came in time.
    static bool ButtonsRead(const std::vector<TCuJournalEntry>& Journal, size_t szFrom)
    {
        for (size_t szAt = szFrom; szAt + 1 < Journal.size(); ++szAt)
            if (Journal[szAt].wCode == BUTTONS_COMMAND && MsToNext(Journal, szAt) < TRANSACTION_MS)
                return true;
        return false;
    }

    // From the arrival of the journal's szAt-th command at the CU to that
    // of the next, or to now.
    static long MsToNext(const std::vector<TCuJournalEntry>& Journal, size_t szAt)
    {
        const unsigned long long ullNext =
            szAt + 1 < Journal.size() ? Journal[szAt + 1].ullArrived
                                      : static_cast<unsigned long long>(
                                            std::chrono::duration_cast<std::chrono::microseconds>(
                                                std::chrono::system_clock::now().time_since_epoch())
                                                .count());
        return static_cast<long>((ullNext - Journal[szAt].ullArrived) / 1000);
    }

    void Turn(const char* pszButton, int iTimes)
    {
        for (int i = 0; i < iTimes; ++i)
            Press(pszButton);
    }

    // The CU's button polls since the later of its first szFrom commands
    // and the last command other than a poll or a battery read: how long
    // the unit has done nothing but wait for a key.
    size_t IdlePolls(size_t szFrom)
    {
        const std::vector<TCuJournalEntry> Journal = this->Journal();
        size_t szPolls = 0;
        for (size_t szAt = Journal.size(); szAt > szFrom; --szAt)
            if (Journal[szAt - 1].wCode == BUTTONS_COMMAND)
                ++szPolls;
            else if (Journal[szAt - 1].wCode != BATTERY_COMMAND)
                break;
        return szPolls;
    }

    // A push, and whether what it does came where the CU's journal shows
    // it. A push that the unit has read and that leaves it waiting for a
    // key went astray (a turn lost on the way, say, so that it hit Cancel,
    // or the link lost, whose message then waits for a push): the way from
    // the push to what it does gives the CU another command within a poll
    // or so, also on a loaded machine, and fifty polls are far more.
    bool PushFor(const std::function<bool()>& Done)
    {
        const size_t IDLE_POLLS = 50;
        Press("both");
        if (HasFatalFailure())
            return false;
        const size_t szRead = Journal().size();
        bool bDone = false;
        Eventually([&] { return (bDone = Done()) || IdlePolls(szRead) >= IDLE_POLLS; });
        return bDone;
    }

    // The screens take the grip's turns and pushes as keys in the order the
    // remote control read them, however late each screen comes up: where
    // the recording starts depends on their number alone, and a push too
    // many stops it or begins another. So the way to a recording takes no
    // step that a timer may take instead (the notice that OK gives without
    // an air signal closes by itself after a while, and a push meant for it
    // would then open the search), and each push waits for what it does
    // where the CU's journal shows it. What did not come, where a push went
    // astray; nullptr once the recording has started.
    const char* WalkToARecording()
    {
        // The main menu's first entry opens the general settings of a new
        // 2D profile, the focus on OK.
        Press("both");
        if (!m_bAirSignal)
        {
            // Past Cancel, the antenna, the depth range and the material to
            // the air signal's search (the run's new disks know none), whose
            // instruction a push closes. The search takes single traces and
            // beeps once it found the signal, which the settings keep.
            Turn("1", 5);
            Press("both");
            const size_t szBeeps = Count(BEEP_COMMAND);
            if (!PushFor([&] { return Count(BEEP_COMMAND) > szBeeps; }))
                return "the air signal search's beep";
            m_bAirSignal = true;
            // Back to OK, which opens the profile screen.
            Turn("2", 5);
        }
        if (!PushFor([&] { return ProfileScreenIsUp(Journal()); }))
            return "the profile screen";
        if (Count(START_COMMAND) == 0 && !PushFor([&] { return Count(START_COMMAND) > 0; }))
            return "the recording's start";
        return nullptr;
    }

    // The unit's last command other than a poll or a battery read, of the
    // journal's from the szFrom-th on, before the unit went back to its
    // start screen (or up to now); and how long the unit took from it to
    // its next command. A command whose answer left the CU too late for
    // the unit is followed only once the unit has waited out its
    // transaction time: then it lost the link, as it rightly does, and
    // told the crew. An answer that left in time, or none at all, is no
    // late answer, however long the unit took.
    struct TLastWork
    {
        bool bFound = false;
        TCuJournalEntry Command;
        long lUntilNextMS = 0;

        bool AnsweredLate() const
        {
            return bFound && lUntilNextMS >= TRANSACTION_MS && Command.ullAnswered &&
                   Command.ullAnswered - Command.ullArrived >=
                       static_cast<unsigned long long>(TRANSACTION_MS - CAPTURE_LAG_MS) * 1000;
        }
    };

    TLastWork LastWork(size_t szFrom)
    {
        const std::vector<TCuJournalEntry> Journal = this->Journal();
        size_t szEnd = szFrom;
        while (szEnd < Journal.size() && Journal[szEnd].wCode != FIND_CU_COMMAND)
            ++szEnd;
        for (size_t szAt = szEnd; szAt > szFrom; --szAt)
        {
            const unsigned short wCode = Journal[szAt - 1].wCode;
            if (wCode != BUTTONS_COMMAND && wCode != BATTERY_COMMAND)
                return {true, Journal[szAt - 1], MsToNext(Journal, szAt - 1)};
        }
        return {};
    }

    static std::string Describe(const TLastWork& Work)
    {
        if (!Work.bFound)
            return "the unit sent nothing but polls";
        const std::string Code = std::to_string(Work.Command.wCode);
        const std::string Times = AnswerTold(Work.Command) + ", and the unit's next command came " +
                                  std::to_string(Work.lUntilNextMS) + " ms after it";
        if (!Work.AnsweredLate())
            return "the unit's last command but polls was " + Code + ": " + Times;
        return "the simulated CU answered command " + Code +
               " too late for the unit, beyond its wait of " + std::to_string(TRANSACTION_MS) +
               " ms for an answer: " + Times;
    }

    // The unit that lost the link says so until a push (the walk's last
    // push may have been taken for it), then connects again on its start
    // screen, and the main menu comes anew: up once its remote control
    // polls, which forgets what the grip did before.
    void BackToTheMainMenu(size_t szFrom)
    {
        if (!StartScreenSince(szFrom))
        {
            ASSERT_TRUE(PushFor([&] { return StartScreenSince(szFrom); }))
                << "the start screen did not come after the message of the lost link; the CU "
                   "took:\n"
                << JournalCodes() << "the unit wrote:\n"
                << Output();
        }
        ASSERT_TRUE(Eventually([&] { return PolledSinceTheStartScreen(szFrom); })) << Output();
    }

    bool StartScreenSince(size_t szFrom)
    {
        const std::vector<TCuJournalEntry> Journal = this->Journal();
        return std::any_of(Journal.begin() + static_cast<long>(szFrom), Journal.end(),
                           [](const TCuJournalEntry& Entry)
                           { return Entry.wCode == FIND_CU_COMMAND; });
    }

    // Whether the remote control has polled since the last start screen
    // after the journal's szFrom-th command.
    bool PolledSinceTheStartScreen(size_t szFrom)
    {
        const std::vector<TCuJournalEntry> Journal = this->Journal();
        bool bPolled = false;
        for (size_t szAt = Journal.size(); szAt > szFrom; --szAt)
        {
            if (Journal[szAt - 1].wCode == FIND_CU_COMMAND)
                return bPolled;
            bPolled = bPolled || Journal[szAt - 1].wCode == BUTTONS_COMMAND;
        }
        return false;
    }

    // The walk to the recording, started again from the main menu where an
    // answer left the CU too late for the unit (a loaded machine's, or the
    // row's), a few times at most. Then TRACES traces.
    void RecordAProfile()
    {
        const unsigned REDOS = 3;
        // The remote control polls from the main menu on.
        ASSERT_TRUE(Eventually([&] { return Count(BUTTONS_COMMAND) > 0; })) << Output();
        for (;;)
        {
            const size_t szFrom = Journal().size();
            const char* pszMissing = WalkToARecording();
            ASSERT_FALSE(HasFatalFailure());
            if (!pszMissing)
                break;
            // An answer delayed beyond the unit's wait may not have left
            // yet; the CU answers every command the walk sends, unless a
            // row tells it otherwise.
            TLastWork Work;
            Eventually(
                [&]
                {
                    Work = LastWork(szFrom);
                    return !Work.bFound || Work.Command.ullAnswered;
                });
            ASSERT_TRUE(Work.AnsweredLate() && m_uRedone < REDOS)
                << pszMissing << " did not come (" << m_uRedone
                << " times started again): " << Describe(Work) << "; the CU took:\n"
                << JournalCodes() << "the unit wrote:\n"
                << Output();
            ++m_uRedone;
            std::cerr << "The walk starts again from the main menu: " << Describe(Work) << "\n";
            BackToTheMainMenu(szFrom);
            ASSERT_FALSE(HasFatalFailure());
        }
        WalkTraces(*m_pCU, TRACES, 2000);
        ASSERT_TRUE(Eventually([&] { return TracesSent() >= TRACES; })) << TracesSent();
        ASSERT_EQ(1u, Count(START_COMMAND)) << "recordings were started";
    }

    unsigned long TracesSent() { return std::stoul(m_pCU->Request("get traces")); }

    // The recording's header: that of the last profile on the project
    // disk, since a recording whose set-up failed leaves one as well.
    std::string LastProfileHeader() const
    {
        std::string Last;
        std::error_code Error;
        for (const auto& Entry :
             std::filesystem::directory_iterator(std::string(Path("disks")) + "/hdc1", Error))
            if (Entry.path().extension() == ".qvh" && Entry.path().string() > Last)
                Last = Entry.path().string();
        return FileText(Last);
    }

    pid_t m_Script = -1;
    pid_t m_Job = -1;
    pid_t m_Reader = -1;
    int m_iScriptStatus = -1;
    std::unique_ptr<TCuSimulator> m_pCU;
    bool m_bAirSignal = false;
    unsigned m_uRedone = 0;
    unsigned m_uReadsToLose = 0;
};

// Ctrl-C, SIGTERM or SIGHUP during a recording, to the job or to the script
// or make alone: the unit ends the recording as its stop does and is
// switched off, the disks are kept with the profile whose header counts its
// traces, the script ends with status 0 (make as the signal ended it), and
// nothing of the run is left running once it has ended, whatever became of
// the output's reader. A row's CU may answer a command of the walk's too
// late for the unit.
TEST_P(RunUnitScript, EndedDuringARecordingKeepsItOnTheDisks)
{
    const TEnding& Ending = GetParam();
    Start();
    if (!HasFatalFailure())
        ReachTheCU();
    if (IsSkipped() || HasFatalFailure())
        return;
    if (Ending.pszLateAnswer)
        m_pCU->Request(Ending.pszLateAnswer);
    m_uReadsToLose = Ending.uReadsLost;
    RecordAProfile();
    ASSERT_FALSE(HasFatalFailure());
    if (Ending.pszLateAnswer)
    {
        EXPECT_LE(1u, m_uRedone) << "the late answer did not cost the unit its link";
    }
    const unsigned long ulTraces = TracesSent();
    ASSERT_EQ(0, Ending.bToTheJob ? killpg(m_Job, Ending.iSignal) : kill(m_Script, Ending.iSignal));
    ASSERT_TRUE(Eventually([&] { return ScriptEnded(); })) << Output();
    EXPECT_EQ(Ending.bThroughMake ? 128 + Ending.iSignal : 0, m_iScriptStatus) << Output();
    if (Ending.bPipe)
    {
        int iReader = 0;
        ASSERT_EQ(m_Reader, waitpid(m_Reader, &iReader, 0));
        m_Reader = -1;
        EXPECT_TRUE(WIFSIGNALED(iReader) && WTERMSIG(iReader) == Ending.iSignal);
    }
    else
    {
        // Whole once the script has ended.
        EXPECT_NE(std::string::npos, Output().find("make run: the display is in")) << Output();
    }
    const std::string Header = LastProfileHeader();
    EXPECT_EQ(std::to_string(ulTraces), HeaderValue(Header, "LAST TRACE")) << Header << Output();
    EXPECT_EQ(std::vector<pid_t>(), ProcessesWith(Mark())) << Output();
}

INSTANTIATE_TEST_SUITE_P(
    Ending, RunUnitScript,
    testing::Values(
        TEnding{"CtrlC_ThroughAPipeItsReaderEndedByTheInterrupt", true, SIGINT, true, false},
        TEnding{"CtrlC_IntoAFile", false, SIGINT, true, false},
        TEnding{"SigTerm_ThroughAPipeItsReaderEndedByIt", true, SIGTERM, true, false},
        TEnding{"SigTerm_IntoAFile", false, SIGTERM, true, false},
        TEnding{"SigHup_ThroughAPipeItsReaderEndedByIt", true, SIGHUP, true, false},
        TEnding{"SigTermToTheScriptAlone_IntoAFile", false, SIGTERM, false, false},
        TEnding{"SigTermToMakeAlone_IntoAFile", false, SIGTERM, false, true},
        // Later than the unit waits, however long a loaded machine stretches
        // its wait.
        TEnding{"SigTerm_IntoAFile_TheSearchSetUpAnsweredLate", false, SIGTERM, true, false,
                "next 1 delay 4000"},
        TEnding{"SigTerm_IntoAFile_TheRecordingSetUpAnsweredLate", false, SIGTERM, true, false,
                "next 6 delay 4000"},
        TEnding{"SigTerm_IntoAFile_TwoReadsOfAPushLost", false, SIGTERM, true, false, nullptr, 2}),
    [](const testing::TestParamInfo<TEnding>& Info) { return Info.param.pszName; });

} // namespace
