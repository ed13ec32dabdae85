/*
 * Starts a simulator process, or attaches to a running one, and talks to it in lines over a Unix
 * stream socket. Connect retries until the socket accepts; after that Request sends one line and
 * takes one reply through ReadLine, which the journal calls also use for the lines that follow
 * their reply. A positive m_Pid marks a child this object must reap, while -1 means there is none,
 * so Stop then only closes the socket. Requests share one connection and one buffer without a
 * lock, so each thread needs a client of its own.
 */
#include "sim/cu_simulator.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace
{

// How long the simulator may take to come up, to answer and to end before it
// counts as hung: limits that only end a hang, as long as a loaded two-core
// machine may need.
const auto START_LIMIT = std::chrono::seconds(120);
const auto STOP_LIMIT = std::chrono::seconds(120);
const int REPLY_LIMIT_MS = 120000;

// Empty when the interface does not exist, as the failed read leaves the string untouched; the
// constructor then omits "--unit".
std::string InterfaceAddress(const std::string& Interface)
{
    std::ifstream File("/sys/class/net/" + Interface + "/address");
    std::string Address;
    std::getline(File, Address);
    return Address;
}

// The process id keeps parallel processes apart and the counter keeps apart the simulators of one
// process, even when threads start them: process 4242 gets "/tmp/cu_sim.4242.1.sock", then
// "/tmp/cu_sim.4242.2.sock". An empty BENCH_STATE counts as unset.
std::string NewSocketPath()
{
    static std::atomic<unsigned> s_uStarted(0);
    const char* pszState = getenv("BENCH_STATE");
    const std::string Folder = pszState && *pszState ? pszState : "/tmp";
    return Folder + "/cu_sim." + std::to_string(getpid()) + "." + std::to_string(++s_uStarted) +
           ".sock";
}

// Follows the shell's convention: exit code 3 gives 3, an end by SIGKILL (9) gives 137.
int ExitStatus(int iStatus)
{
    return WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : 128 + WTERMSIG(iStatus);
}

} // namespace

std::string CalibratedField()
{
    return YRB_SIM_FOLDER "cu_sim/calibrated_field.txt";
}

TCuSimulator::TCuSimulator(const std::string& Interface, const std::string& UnitInterface,
                           const std::vector<std::string>& Options)
    : m_SocketPath(NewSocketPath())
{
    std::vector<std::string> Arguments = {YRB_CU_SIM_PROGRAM, "--interface", Interface, "--control",
                                          m_SocketPath};
    Arguments.insert(Arguments.end(), Options.begin(), Options.end());
    const std::string Unit = InterfaceAddress(UnitInterface);
    if (!Unit.empty())
        Arguments.insert(Arguments.end(), {"--unit", Unit});
    // These pointers lead into the strings of Arguments, which must not change or grow until the
    // spawn has returned.
    std::vector<char*> Argv;
    for (std::string& Argument : Arguments)
        Argv.push_back(&Argument[0]);
    Argv.push_back(nullptr);
    // posix_spawn returns its error number instead of setting errno.
    const int iError = posix_spawn(&m_Pid, Argv[0], nullptr, nullptr, Argv.data(), environ);
    if (iError != 0)
        throw std::runtime_error(std::string("cannot start the CU simulator: ") + strerror(iError));
    try
    {
        Connect();
    }
    catch (...)
    {
        // No destructor runs for an object whose constructor throws, so the child has to be reaped
        // here.
        Stop();
        throw;
    }
}

TCuSimulator::TCuSimulator(const std::string& SocketPath, TStartedElsewhere)
    : m_SocketPath(SocketPath)
{
    Connect();
}

TCuSimulator::~TCuSimulator()
{
    Stop();
}

void TCuSimulator::Connect()
{
    sockaddr_un Address;
    memset(&Address, 0, sizeof Address);
    Address.sun_family = AF_UNIX;
    strncpy(Address.sun_path, m_SocketPath.c_str(), sizeof Address.sun_path - 1);
    const auto Limit = std::chrono::steady_clock::now() + START_LIMIT;
    for (;;)
    {
        // Each attempt takes a new socket, since POSIX leaves the state of one unspecified after a
        // failed connect.
        m_iFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_iFd >= 0 &&
            connect(m_iFd, reinterpret_cast<sockaddr*>(&Address), sizeof Address) == 0)
            return;
        close(m_iFd);
        m_iFd = -1;
        int iStatus = 0;
        if (m_Pid > 0 && waitpid(m_Pid, &iStatus, WNOHANG) == m_Pid)
        {
            // waitpid has reaped the child, so its id may be reused; clearing it keeps Stop from
            // waiting for or killing a stranger.
            m_Pid = -1;
            throw std::runtime_error("the CU simulator ended at its start with status " +
                                     std::to_string(ExitStatus(iStatus)));
        }
        if (std::chrono::steady_clock::now() > Limit)
            throw std::runtime_error("the CU simulator does not answer on " + m_SocketPath);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// One read may bring several lines or part of one. What follows the line feed stays in m_Pending
// for the next call, and the time limit applies to each wait for data.
std::string TCuSimulator::ReadLine()
{
    for (;;)
    {
        const size_t szEnd = m_Pending.find('\n');
        if (szEnd != std::string::npos)
        {
            const std::string Line = m_Pending.substr(0, szEnd);
            m_Pending.erase(0, szEnd + 1);
            return Line;
        }
        pollfd Wait = {m_iFd, POLLIN, 0};
        if (poll(&Wait, 1, REPLY_LIMIT_MS) != 1)
            throw std::runtime_error("the CU simulator does not reply");
        char Buffer[4096];
        const ssize_t iRead = read(m_iFd, Buffer, sizeof Buffer);
        if (iRead <= 0)
            throw std::runtime_error("the CU simulator closed its control channel");
        m_Pending.append(Buffer, static_cast<size_t>(iRead));
    }
}

std::string TCuSimulator::Request(const std::string& Line)
{
    if (m_iFd < 0)
        throw std::runtime_error("the CU simulator is not running");
    const std::string Sent = Line + "\n";
    // Without MSG_NOSIGNAL, writing to a simulator that has ended would raise SIGPIPE and by
    // default kill the test instead of throwing.
    if (send(m_iFd, Sent.data(), Sent.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(Sent.size()))
        throw std::runtime_error("cannot write to the CU simulator");
    const std::string Reply = ReadLine();
    if (Reply == "ok")
        return std::string();
    if (Reply.compare(0, 3, "ok ") == 0)
        return Reply.substr(3);
    throw std::runtime_error("the CU simulator refused \"" + Line + "\": " + Reply);
}

std::vector<TCuJournalEntry> TCuSimulator::Journal()
{
    return ReadJournal("journal");
}

std::vector<TCuJournalEntry> TCuSimulator::TakeJournal()
{
    return ReadJournal("take-journal");
}

void TCuSimulator::TurnWheel(long lPulses)
{
    // The control line sets an absolute position: from 100, -30 pulses send "set wheel 70".
    Request("set wheel " + std::to_string(std::stol(Request("get wheel")) + lPulses));
}

std::vector<TCuJournalEntry> TCuSimulator::ReadJournal(const std::string& Verb)
{
    // The reply gives the number of entry lines that follow. All must be read, or the next Request
    // would take a leftover entry for its reply.
    const unsigned long ulCount = std::stoul(Request(Verb));
    std::vector<TCuJournalEntry> Entries;
    for (unsigned long i = 0; i < ulCount; ++i)
    {
        std::istringstream Line(ReadLine());
        TCuJournalEntry Entry;
        std::string Form;
        Line >> Entry.wCounter >> Entry.wCode >> Entry.wSub;
        for (unsigned& uParameter : Entry.P)
            Line >> uParameter;
        Line >> Entry.Destination >> Entry.Source >> Form >> Entry.ullArrived >> Entry.ullAnswered;
        Entry.bWellFormed = Form == "ok";
        Entries.push_back(Entry);
    }
    return Entries;
}

int TCuSimulator::Stop()
{
    if (m_iFd >= 0)
    {
        try
        {
            // A failed request is ignored, because the wait below finds out how the child ended.
            if (m_Pid > 0)
                Request("quit");
        }
        catch (const std::runtime_error&)
        {
        }
        close(m_iFd);
        m_iFd = -1;
    }
    if (m_Pid < 0)
        return -1;
    int iStatus = 0;
    const auto Limit = std::chrono::steady_clock::now() + STOP_LIMIT;
    while (waitpid(m_Pid, &iStatus, WNOHANG) == 0)
    {
        if (std::chrono::steady_clock::now() > Limit)
        {
            kill(m_Pid, SIGKILL);
            waitpid(m_Pid, &iStatus, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Makes a further call, such as the destructor's after an explicit Stop, return -1 at once.
    m_Pid = -1;
    return ExitStatus(iStatus);
}
