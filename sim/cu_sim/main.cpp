// The CU simulator: plays the radar control unit on the far end of the
// unit's cable. See README.md.

#include "control_channel.h"
#include "control_client.h"
#include "endpoint.h"
#include "simulated_cu.h"

#include <poll.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace
{

const char* const USAGE =
    "Usage: cu_sim --control SOCKET [--interface NAME] [--unit ADDRESS] [--run FILE]\n"
    "              [--quit-on-power-off]\n"
    "Plays the CU on the interface (default cu0), controlled through the\n"
    "Unix socket; frames go to the unit's ADDRESS until its first command\n"
    "tells it (default broadcast). FILE holds control lines carried out first.\n"
    "With --quit-on-power-off it ends once it has answered the unit's power-off.\n"
    "   or: cu_sim --ask SOCKET LINE...\n"
    "Sends each control line to a running simulator and prints its reply.\n";

struct TOptions
{
    std::string Interface = "cu0";
    std::string Control;
    std::string Run;
    cusim::TMac Unit = cusim::BROADCAST;
    bool bQuitOnPowerOff = false;
};

// Reads options from left to right, a repeated one replacing the earlier value. The control socket
// is the one option that must be given.
bool ReadOptions(int argc, char** argv, TOptions& Options)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string Name = argv[i];
        // This option has no value, so it is handled before the index moves on to one.
        if (Name == "--quit-on-power-off")
        {
            Options.bQuitOnPowerOff = true;
            continue;
        }
        // Every other name needs a value after it; a name at the end of the line is refused before
        // argv is read past its last argument.
        if (++i == argc)
            return false;
        if (Name == "--interface")
            Options.Interface = argv[i];
        else if (Name == "--control")
            Options.Control = argv[i];
        else if (Name == "--run")
            Options.Run = argv[i];
        else if (Name != "--unit" || !cusim::ParseMac(argv[i], Options.Unit))
            return false;
    }
    return !Options.Control.empty();
}

void Run(const TOptions& Options)
{
    cusim::TEndpoint Endpoint(Options.Interface);
    cusim::TSimulatedCU CU(Endpoint, Options.Unit, Options.bQuitOnPowerOff);
    if (!Options.Run.empty())
    {
        const std::string Reply = CU.Control("run " + Options.Run);
        if (Reply.compare(0, 2, "ok") != 0)
            throw std::runtime_error(Reply);
    }
    // Opened last: once a client gets through, the simulator hears the cable.
    cusim::TControlChannel Channel(Options.Control);
    while (!CU.QuitRequested())
    {
        // The list is rebuilt on each pass. The endpoint must stay at index 0, which is tested
        // below, and Serve is given 1 as the index after it.
        std::vector<pollfd> Fds = {{Endpoint.Fd(), POLLIN, 0}};
        Channel.AddPollFds(Fds);
        // The wait lasts no longer than until the next send falls due. An interrupted wait is no
        // failure: the endpoint's revents is still 0, and the pass goes on to the due sends.
        if (poll(Fds.data(), Fds.size(), CU.MsToNextSend()) < 0 && errno != EINTR)
            throw std::runtime_error(std::string("poll: ") + strerror(errno));
        if (Fds[0].revents)
            Endpoint.ReadWaiting([&CU](const uint8_t* pFrame, size_t szLength, uint64_t ullArrived)
                                 { CU.OnFrame(pFrame, szLength, ullArrived); });
        Channel.Serve(Fds, 1, [&CU](const std::string& Line) { return CU.Control(Line); });
        // Runs on every pass, whatever ended the wait. A request to quit is looked at only at the
        // top of the loop, so these sends are still made.
        CU.RunDueSends();
    }
}

} // namespace

int main(int argc, char** argv)
{
    // This mode opens no interface. Its exit status is what Ask returns; without any lines it is
    // given an empty list.
    if (argc >= 3 && std::string(argv[1]) == "--ask")
        return cusim::Ask(argv[2], std::vector<std::string>(argv + 3, argv + argc));
    TOptions Options;
    if (!ReadOptions(argc, argv, Options))
    {
        fputs(USAGE, stderr);
        // Exit status 2 means a wrong command line, 1 a failure while starting or running.
        return 2;
    }
    try
    {
        Run(Options);
    }
    catch (const std::exception& Error)
    {
        fprintf(stderr, "cu_sim: %s\n", Error.what());
        return 1;
    }
    return 0;
}
