#ifndef YRB_SIM_CU_SIM_ENDPOINT_H
#define YRB_SIM_CU_SIM_ENDPOINT_H

// The simulated CU's end of the cable: a capture on its interface that
// sees every frame arriving there (promiscuous, none of its own), and raw
// sends. Throws std::runtime_error when the interface cannot be opened.

#include "cu_frames.h"

#include <functional>
#include <string>

struct pcap;

namespace cusim
{

class TEndpoint
{
public:
    explicit TEndpoint(const std::string& Interface);
    ~TEndpoint();
    TEndpoint(const TEndpoint&) = delete;
    TEndpoint& operator=(const TEndpoint&) = delete;

    // The interface's own hardware address.
    const TMac& Address() const { return m_Address; }
    // Readable when frames wait.
    int Fd() const { return m_iFd; }
    // The longest frame the interface sends now: its MTU and the Ethernet
    // header.
    size_t LargestFrame() const;

    // Hands every waiting frame to the function, without blocking, with
    // the time the capture stamped it: microseconds of the system clock.
    void ReadWaiting(const std::function<void(const uint8_t*, size_t, uint64_t)>& Take);
    // False when the interface refused the frame.
    bool Send(const TBytes& Frame);

private:
    std::string m_Interface;
    pcap* m_pHandle = nullptr;
    int m_iFd = -1;
    TMac m_Address{};
};

} // namespace cusim

#endif
