#ifndef TESTS_SUPPORT_GPS_RECEIVER_H
#define TESTS_SUPPORT_GPS_RECEIVER_H

// The unit's GPS receiver, played through a bench serial port (link yrb_sim).

#include "sim/serial_port.h"
#include "support/hang_limit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Plugged in on the link while it lives. What it sends can be read on the
// unit's side once Send returns, so a poll right after finds all of it.
class TTestGPSReceiver
{
public:
    explicit TTestGPSReceiver(const std::string& Link = "/dev/ttyUSB0")
        : m_Port(Link),
          m_hWatch(open(m_Port.DevicePath().c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY))
    {
        EXPECT_GE(m_hWatch, 0) << m_Port.DevicePath();
    }
    ~TTestGPSReceiver() { close(m_hWatch); }

    TTestGPSReceiver(const TTestGPSReceiver&) = delete;
    TTestGPSReceiver& operator=(const TTestGPSReceiver&) = delete;

    // Each line ended as the receiver ends it, with CR LF.
    void SendLines(const std::vector<std::string>& Lines) { Send(Ended(Lines)); }

    // For a unit that reads the port on its own (the status thread), which
    // may take the bytes before Send sees them arrive, or reopen the port
    // and flush them: the lines again every second, as the receiver sends
    // them, until the unit shows what the test waits for.
    bool SendLinesUntil(const std::vector<std::string>& Lines, const std::function<bool()>& Shown)
    {
        const auto End = HangDeadline();
        do
        {
            m_Port.Write(Ended(Lines));
            const auto Next = std::chrono::steady_clock::now() + std::chrono::seconds(1);
            while (std::chrono::steady_clock::now() < Next)
            {
                if (Shown())
                    return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        } while (std::chrono::steady_clock::now() < End);
        return Shown();
    }

    // Whole lines once the unit has set the port up for lines.
    void Send(const std::string& Bytes)
    {
        const size_t szBefore = Pending();
        m_Port.Write(Bytes);
        const auto Deadline = HangDeadline();
        while (Pending() < szBefore + Bytes.size())
        {
            if (std::chrono::steady_clock::now() > Deadline)
            {
                ADD_FAILURE() << "the sent bytes did not arrive on " << m_Port.DevicePath();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // The line as the unit last set it up.
    termios LineSettings() const
    {
        termios Settings = {};
        EXPECT_EQ(tcgetattr(m_hWatch, &Settings), 0);
        return Settings;
    }

    // Whether the unit has opened the port and set it up for lines.
    bool IsSetUpForLines() const { return (LineSettings().c_lflag & ICANON) != 0; }

private:
    static std::string Ended(const std::vector<std::string>& Lines)
    {
        std::string Bytes;
        for (const std::string& Line : Lines)
            Bytes += Line + "\r\n";
        return Bytes;
    }

    size_t Pending() const
    {
        int iCount = 0;
        return ioctl(m_hWatch, FIONREAD, &iCount) == 0 ? static_cast<size_t>(iCount) : 0;
    }

    TBenchSerialPort m_Port;
    int m_hWatch;
};

#endif
