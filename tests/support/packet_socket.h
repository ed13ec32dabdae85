#ifndef TESTS_SUPPORT_PACKET_SOCKET_H
#define TESTS_SUPPORT_PACKET_SOCKET_H

// Raw frames of one EtherType on one interface of the bench, for tests that
// look at the cable itself, beside the unit and the CU simulator.

#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/hang_limit.h"

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

typedef std::vector<uint8_t> TFrameBytes;

class TPacketSocket
{
public:
    TPacketSocket(const char* pszInterface, uint16_t wEtherType)
        : m_iFd(socket(AF_PACKET, SOCK_RAW, htons(wEtherType)))
    {
        sockaddr_ll Address = {};
        Address.sll_family = AF_PACKET;
        Address.sll_protocol = htons(wEtherType);
        Address.sll_ifindex = static_cast<int>(if_nametoindex(pszInterface));
        if (m_iFd < 0 || bind(m_iFd, reinterpret_cast<sockaddr*>(&Address), sizeof Address) != 0)
            throw std::runtime_error(std::string("no packet socket on ") + pszInterface);
        // A CU simulator held and let go sends its backlog at once, which a
        // loaded machine may read only when it has all come: as much room
        // as the kernel grants (it cuts the size to its limit).
        const int iBuffer = RECEIVE_BUFFER;
        setsockopt(m_iFd, SOL_SOCKET, SO_RCVBUF, &iBuffer, sizeof iBuffer);
    }
    ~TPacketSocket() { close(m_iFd); }
    TPacketSocket(const TPacketSocket&) = delete;
    TPacketSocket& operator=(const TPacketSocket&) = delete;

    bool Send(const TFrameBytes& Frame) const
    {
        return send(m_iFd, Frame.data(), Frame.size(), 0) == static_cast<ssize_t>(Frame.size());
    }

    // The next frame that arrived on the interface (not one sent from
    // there), or none within the time.
    bool Receive(TFrameBytes& Frame,
                 int iMilliseconds = std::chrono::milliseconds(HANG_LIMIT).count()) const
    {
        const auto Limit =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(iMilliseconds);
        for (;;)
        {
            const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(
                Limit - std::chrono::steady_clock::now());
            pollfd Wait = {m_iFd, POLLIN, 0};
            if (Left.count() < 0 || poll(&Wait, 1, static_cast<int>(Left.count())) != 1)
                return false;
            Frame.resize(65536);
            sockaddr_ll From = {};
            socklen_t szFrom = sizeof From;
            const ssize_t iLength = recvfrom(m_iFd, Frame.data(), Frame.size(), 0,
                                             reinterpret_cast<sockaddr*>(&From), &szFrom);
            Frame.resize(iLength > 0 ? static_cast<size_t>(iLength) : 0);
            if (iLength > 0 && From.sll_pkttype != PACKET_OUTGOING)
                return true;
        }
    }

    // Frames that came while the buffer was full, since the last call.
    unsigned Dropped() const
    {
        tpacket_stats Stats = {};
        socklen_t szStats = sizeof Stats;
        return getsockopt(m_iFd, SOL_PACKET, PACKET_STATISTICS, &Stats, &szStats) == 0
                   ? Stats.tp_drops
                   : 0;
    }

private:
    static const int RECEIVE_BUFFER = 16 << 20;
    int m_iFd;
};

#endif
