#ifndef TESTS_SUPPORT_LINK_MTU_H
#define TESTS_SUPPORT_LINK_MTU_H

// The MTU of both ends of the bench's CU link, "eth0" and "cu0", while it
// lives, and the MTU each had before afterwards. A frame longer than the
// cable's MTU cannot be sent, so a test of longer frames raises both ends.
// The bench's root owns the bench's network and may change it.

#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

class TLinkMtu
{
public:
    explicit TLinkMtu(int iMtu)
    {
        for (const char* pszLink : LINKS)
        {
            int iWas = 0;
            m_bSet = m_bSet && Ask(pszLink, SIOCGIFMTU, iWas);
            m_Was.push_back(iWas);
            int iNew = iMtu;
            m_bSet = m_bSet && Ask(pszLink, SIOCSIFMTU, iNew);
        }
    }
    ~TLinkMtu()
    {
        for (size_t i = 0; i < m_Was.size(); ++i)
            if (m_Was[i])
                Ask(LINKS[i], SIOCSIFMTU, m_Was[i]);
    }
    TLinkMtu(const TLinkMtu&) = delete;
    TLinkMtu& operator=(const TLinkMtu&) = delete;

    // Both ends took the MTU.
    bool IsSet() const { return m_bSet; }

private:
    static constexpr const char* LINKS[] = {"eth0", "cu0"};

    static bool Ask(const char* pszLink, unsigned long ulRequest, int& iMtu)
    {
        const int iSocket = socket(AF_INET, SOCK_DGRAM, 0);
        ifreq Request;
        memset(&Request, 0, sizeof Request);
        strncpy(Request.ifr_name, pszLink, IFNAMSIZ - 1);
        Request.ifr_mtu = iMtu;
        const bool bDone = iSocket >= 0 && ioctl(iSocket, ulRequest, &Request) == 0;
        if (iSocket >= 0)
            close(iSocket);
        if (bDone)
            iMtu = Request.ifr_mtu;
        return bDone;
    }

    bool m_bSet = true;
    std::vector<int> m_Was;
};

#endif
