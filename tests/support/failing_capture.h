#ifndef TESTS_SUPPORT_FAILING_CAPTURE_H
#define TESTS_SUPPORT_FAILING_CAPTURE_H

// The CU link receiver's reads of the capture fail while it lives, as those
// of a capture whose interface went away do; what the CU sends stays in the
// capture. For tests of the transport on the bench.

#include "app/ethernet.h"

#include <chrono>
#include <mutex>
#include <vector>

class TFailingCapture
{
public:
    TFailingCapture() : m_pRead(nullptr)
    {
        {
            std::lock_guard<std::mutex> Lock(s_Mutex);
            s_Failed.clear();
        }
        m_pRead = g_pReadCapture.exchange(Fail);
    }
    ~TFailingCapture() { g_pReadCapture = m_pRead; }

    TFailingCapture(const TFailingCapture&) = delete;
    TFailingCapture& operator=(const TFailingCapture&) = delete;

    // When each read failed since it began to live, by the system clock,
    // as the CU simulator's journal stamps the commands.
    static std::vector<std::chrono::system_clock::time_point> FailedReads()
    {
        std::lock_guard<std::mutex> Lock(s_Mutex);
        return s_Failed;
    }

private:
    static int Fail(pcap*, pcap_pkthdr**, const unsigned char**)
    {
        std::lock_guard<std::mutex> Lock(s_Mutex);
        s_Failed.push_back(std::chrono::system_clock::now());
        return -1;
    }

    int (*m_pRead)(pcap*, pcap_pkthdr**, const unsigned char**);
    inline static std::mutex s_Mutex;
    inline static std::vector<std::chrono::system_clock::time_point> s_Failed;
};

#endif
