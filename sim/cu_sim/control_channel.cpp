/*
 * Runs the listening socket and its clients inside a poll loop that the caller owns. In each round
 * AddPollFds lists the descriptors, the caller polls them, and Serve takes the results back by
 * position, so the client list must not change in between. Complete lines go to the caller's Reply
 * function and its text goes back through WriteAll.
 */
#include "control_channel.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace cusim
{

bool WriteAll(int iFd, const std::string& Text)
{
    // A write may take only part of the text, so each pass goes on from szDone; an empty text
    // succeeds without a write.
    for (size_t szDone = 0; szDone < Text.size();)
    {
        const ssize_t iWritten = write(iFd, Text.data() + szDone, Text.size() - szDone);
        if (iWritten < 0 && errno == EINTR)
            continue;
        if (iWritten <= 0)
            return false;
        szDone += static_cast<size_t>(iWritten);
    }
    return true;
}

TControlChannel::TControlChannel(const std::string& Path) : m_Path(Path)
{
    sockaddr_un Address;
    memset(&Address, 0, sizeof Address);
    Address.sun_family = AF_UNIX;
    // The path must leave room for the closing zero, which the memset above provides.
    if (Path.empty() || Path.size() >= sizeof Address.sun_path)
        throw std::runtime_error("unusable control socket path \"" + Path + "\"");
    memcpy(Address.sun_path, Path.c_str(), Path.size());
    m_iListener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // bind fails when the file exists, even if no process listens on it any more.
    unlink(Path.c_str());
    if (m_iListener < 0 ||
        bind(m_iListener, reinterpret_cast<sockaddr*>(&Address), sizeof Address) != 0 ||
        listen(m_iListener, 8) != 0)
    {
        // The message is taken before close, which may change errno. The descriptor is closed by
        // hand because the destructor does not run after a constructor throws.
        const std::string Error = strerror(errno);
        if (m_iListener >= 0)
            close(m_iListener);
        throw std::runtime_error("control socket " + Path + ": " + Error);
    }
}

TControlChannel::~TControlChannel()
{
    for (const TClient& Client : m_Clients)
        close(Client.iFd);
    close(m_iListener);
    unlink(m_Path.c_str());
}

void TControlChannel::AddPollFds(std::vector<pollfd>& Fds) const
{
    Fds.push_back({m_iListener, POLLIN, 0});
    for (const TClient& Client : m_Clients)
        Fds.push_back({Client.iFd, POLLIN, 0});
}

void TControlChannel::Serve(const std::vector<pollfd>& Fds, size_t szFirst,
                            const std::function<std::string(const std::string&)>& Reply)
{
    const bool bNewClient = Fds[szFirst].revents & POLLIN;
    // Clients are polled in their order; one that left is dropped after the
    // walk, so the descriptors still match.
    std::vector<TClient> Staying;
    for (size_t i = 0; i < m_Clients.size(); ++i)
    {
        // Hang-up and error events count too: the read in ServeClient then finds that the client
        // has left.
        const short nEvents = Fds[szFirst + 1 + i].revents;
        if (nEvents && !ServeClient(m_Clients[i], Reply))
            close(m_Clients[i].iFd);
        else
            Staying.push_back(m_Clients[i]);
    }
    m_Clients.swap(Staying);
    if (bNewClient)
    {
        // Accepted only after the walk, as a new client has no entry in Fds. Further waiting
        // clients keep the listener readable for the next poll.
        const int iFd = accept4(m_iListener, nullptr, nullptr, SOCK_CLOEXEC);
        if (iFd >= 0)
            m_Clients.push_back({iFd, std::string()});
    }
}

bool TControlChannel::ServeClient(TClient& Client,
                                  const std::function<std::string(const std::string&)>& Reply)
{
    char Buffer[4096];
    // Reads once per event, so that a client without more data cannot block the loop.
    const ssize_t iRead = read(Client.iFd, Buffer, sizeof Buffer);
    if (iRead < 0 && errno == EINTR)
        return true;
    if (iRead <= 0)
        return false;
    Client.Pending.append(Buffer, static_cast<size_t>(iRead));
    // A read may end inside a line: "get wh" and then "eel\nge" answer "get wheel" and keep "ge"
    // for later.
    for (size_t szEnd; (szEnd = Client.Pending.find('\n')) != std::string::npos;)
    {
        const std::string Line = Client.Pending.substr(0, szEnd);
        Client.Pending.erase(0, szEnd + 1);
        if (!WriteAll(Client.iFd, Reply(Line) + "\n"))
            return false;
    }
    return true;
}

} // namespace cusim
