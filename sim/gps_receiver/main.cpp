// A GPS receiver on the bench of `make run`: plugged into the unit's GPS port
// while it runs (a link of the bench's /dev led to a pty, sim/serial_port.h),
// it sends the NMEA sentences of a file as a receiver does, a second at a
// time, round and round, until it is told to end (SIGTERM or SIGINT); then
// the port is unplugged again.
//
//   gps_receiver FILE [LINK]     LINK: /dev/ttyUSB0
//
// A second's sentences are those up to and including the next position fix
// ("GPGGA"); lines that do not start with "$" are left out. What the unit
// does not read in time is lost, as on a serial line.

#include "sim/serial_port.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <stdexcept>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace
{

volatile sig_atomic_t g_bEnd = 0;

void OnEnd(int)
{
    g_bEnd = 1;
}

// The file's sentences, each ended with CR LF, grouped by second.
std::vector<std::string> Seconds(const char* pszFile)
{
    std::ifstream File(pszFile);
    if (!File)
        throw std::runtime_error(std::string("cannot read ") + pszFile);
    std::vector<std::string> Groups(1);
    std::string Line;
    while (std::getline(File, Line))
    {
        if (!Line.empty() && Line.back() == '\r')
            Line.pop_back();
        if (Line.empty() || Line[0] != '$')
            continue;
        Groups.back() += Line + "\r\n";
        if (Line.find("GPGGA") != std::string::npos)
            Groups.emplace_back();
    }
    if (Groups.back().empty())
        Groups.pop_back();
    if (Groups.empty())
        throw std::runtime_error(std::string("no sentences in ") + pszFile);
    return Groups;
}

void Send(int iFd, const std::string& Bytes)
{
    if (write(iFd, Bytes.data(), Bytes.size()) < 0 && errno != EAGAIN && errno != EINTR)
        throw std::runtime_error(std::string("cannot send: ") + strerror(errno));
}

void Run(const char* pszFile, const char* pszLink)
{
    const std::vector<std::string> Groups = Seconds(pszFile);
    TBenchSerialPort Port(pszLink);
    fcntl(Port.ControllerFd(), F_SETFL, fcntl(Port.ControllerFd(), F_GETFL) | O_NONBLOCK);
    const timespec Second = {1, 0};
    for (size_t i = 0; !g_bEnd; i = (i + 1) % Groups.size())
    {
        Send(Port.ControllerFd(), Groups[i]);
        nanosleep(&Second, nullptr);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3)
    {
        fputs("Usage: gps_receiver FILE [LINK]\n"
              "Sends the NMEA sentences of FILE into the unit's GPS port LINK\n"
              "(default /dev/ttyUSB0), a second at a time, until ended.\n",
              stderr);
        return 2;
    }
    struct sigaction Action = {};
    Action.sa_handler = OnEnd;
    sigaction(SIGTERM, &Action, nullptr);
    sigaction(SIGINT, &Action, nullptr);
    try
    {
        Run(argv[1], argc == 3 ? argv[2] : "/dev/ttyUSB0");
    }
    catch (const std::exception& Error)
    {
        fprintf(stderr, "gps_receiver: %s\n", Error.what());
        return 1;
    }
    return 0;
}
