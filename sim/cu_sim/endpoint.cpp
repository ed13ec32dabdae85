/*
 * Connects the simulator to a network interface through libpcap, which both captures arriving
 * frames and injects outgoing ones. The constructor reads the hardware address, then configures
 * and activates the capture; a failed step throws. After that the caller waits on the descriptor,
 * drains the capture with ReadWaiting and sends with Send.
 */
#include "endpoint.h"

#include <net/if.h>
#include <pcap/pcap.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace cusim
{

namespace
{

const int SNAPSHOT_LENGTH = 65535;

// False when the interface does not answer the request.
bool AskInterface(const std::string& Interface, unsigned long ulRequest, ifreq& Request)
{
    // The datagram socket serves only as a handle for the ioctl; nothing is sent through it.
    const int iSocket = socket(AF_INET, SOCK_DGRAM, 0);
    memset(&Request, 0, sizeof Request);
    // The structure was zeroed and its last name byte is left alone, so the name stays terminated;
    // a longer one is cut.
    strncpy(Request.ifr_name, Interface.c_str(), IFNAMSIZ - 1);
    const bool bAnswered = iSocket >= 0 && ioctl(iSocket, ulRequest, &Request) == 0;
    if (iSocket >= 0)
        close(iSocket);
    return bAnswered;
}

TMac InterfaceAddress(const std::string& Interface)
{
    ifreq Request;
    if (!AskInterface(Interface, SIOCGIFHWADDR, Request))
        throw std::runtime_error("no hardware address for " + Interface);
    TMac Address;
    memcpy(Address.data(), Request.ifr_hwaddr.sa_data, Address.size());
    return Address;
}

void Check(pcap_t* pHandle, int iResult, const char* pszStep)
{
    // Only negative results are errors: pcap_activate reports mere warnings as positive values.
    if (iResult < 0)
        throw std::runtime_error(std::string(pszStep) + ": " + pcap_geterr(pHandle));
}

} // namespace

TEndpoint::TEndpoint(const std::string& Interface)
    : m_Interface(Interface), m_Address(InterfaceAddress(Interface))
{
    char Error[PCAP_ERRBUF_SIZE] = "";
    m_pHandle = pcap_create(Interface.c_str(), Error);
    if (!m_pHandle)
        throw std::runtime_error("capture on " + Interface + ": " + Error);
    try
    {
        Check(m_pHandle, pcap_set_snaplen(m_pHandle, SNAPSHOT_LENGTH), "snapshot length");
        Check(m_pHandle, pcap_set_promisc(m_pHandle, 1), "promiscuous mode");
        Check(m_pHandle, pcap_set_immediate_mode(m_pHandle, 1), "immediate mode");
        // libpcap takes the three options above only before activation, and the direction only
        // after it.
        Check(m_pHandle, pcap_activate(m_pHandle), "activation");
        Check(m_pHandle, pcap_setdirection(m_pHandle, PCAP_D_IN), "direction");
        Check(m_pHandle, pcap_setnonblock(m_pHandle, 1, Error), "non-blocking mode");
        m_iFd = pcap_get_selectable_fd(m_pHandle);
        Check(m_pHandle, m_iFd, "selectable descriptor");
    }
    catch (...)
    {
        // The destructor does not run when a constructor throws, so the handle must be closed
        // here.
        pcap_close(m_pHandle);
        throw;
    }
}

TEndpoint::~TEndpoint()
{
    pcap_close(m_pHandle);
}

void TEndpoint::ReadWaiting(const std::function<void(const uint8_t*, size_t, uint64_t)>& Take)
{
    pcap_pkthdr* pHeader = nullptr;
    const u_char* pData = nullptr;
    // Anything but 1 ends the loop, be it no frame waiting or an error. libpcap may reuse the data
    // at the next call, so Take must copy what it keeps.
    while (pcap_next_ex(m_pHandle, &pHeader, &pData) == 1)
        Take(pData, pHeader->caplen,
             uint64_t(pHeader->ts.tv_sec) * 1000000 + uint64_t(pHeader->ts.tv_usec));
}

// An interface that does not tell its MTU takes what a usual one does.
size_t TEndpoint::LargestFrame() const
{
    ifreq Request;
    if (!AskInterface(m_Interface, SIOCGIFMTU, Request))
        return MAX_FRAME;
    // The MTU leaves out the Ethernet header: 1500 gives 1514.
    return static_cast<size_t>(Request.ifr_mtu) + ETHERNET_HEADER;
}

bool TEndpoint::Send(const TBytes& Frame)
{
    return pcap_inject(m_pHandle, Frame.data(), Frame.size()) == static_cast<int>(Frame.size());
}

} // namespace cusim
