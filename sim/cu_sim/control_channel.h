#ifndef YRB_SIM_CU_SIM_CONTROL_CHANNEL_H
#define YRB_SIM_CU_SIM_CONTROL_CHANNEL_H

// The simulator's control channel: a Unix stream socket on which each line
// a client writes is answered by one reply (which may span lines, see
// README.md). Several clients may be connected at once. Throws
// std::runtime_error when the socket cannot be set up.

#include <poll.h>

#include <functional>
#include <string>
#include <vector>

namespace cusim
{

// The whole text written to the socket, interrupted writes taken up again;
// false when the other side went away. Both ends of the channel write so.
bool WriteAll(int iFd, const std::string& Text);

class TControlChannel
{
public:
    // Replaces a socket file left at the path.
    explicit TControlChannel(const std::string& Path);
    ~TControlChannel();
    TControlChannel(const TControlChannel&) = delete;
    TControlChannel& operator=(const TControlChannel&) = delete;

    // Appends the descriptors to wait on; Serve takes them back in order
    // from the given index.
    void AddPollFds(std::vector<pollfd>& Fds) const;
    void Serve(const std::vector<pollfd>& Fds, size_t szFirst,
               const std::function<std::string(const std::string&)>& Reply);

private:
    struct TClient
    {
        int iFd;
        std::string Pending;
    };

    // False when the client left.
    bool ServeClient(TClient& Client, const std::function<std::string(const std::string&)>& Reply);

    std::string m_Path;
    int m_iListener = -1;
    std::vector<TClient> m_Clients;
};

} // namespace cusim

#endif
