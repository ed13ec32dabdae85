#ifndef YRB_SIM_SERIAL_PORT_H
#define YRB_SIM_SERIAL_PORT_H

// A serial device of the unit played by a pseudo-terminal on the bench.
// While the object lives, the bench's link ("/dev/ttyUSB0" or
// "/dev/ttyUSB1") leads to the pty's device, so a program that opens the
// link reads what the test writes; afterwards the link leads where it led
// before (unplugged). Throws std::runtime_error when the pty or the link
// cannot be set up.

#include <string>

class TBenchSerialPort
{
public:
    explicit TBenchSerialPort(const std::string& Link = "/dev/ttyUSB0");
    ~TBenchSerialPort();
    TBenchSerialPort(const TBenchSerialPort&) = delete;
    TBenchSerialPort& operator=(const TBenchSerialPort&) = delete;

    // Bytes as the receiver sends them.
    void Write(const std::string& Bytes);

    // The pty's device, e.g. "/dev/pts/3".
    const std::string& DevicePath() const { return m_DevicePath; }

    // The test's end of the pty, for reading what the program sends.
    int ControllerFd() const { return m_iController; }

private:
    void OpenPty();
    void CloseFds();
    void PointLink(const std::string& Target);

    std::string m_Link;
    std::string m_PreviousTarget;
    std::string m_DevicePath;
    int m_iController = -1;
    // The device stays open here as well, so the line does not hang up
    // while the program closes and reopens it.
    int m_iDevice = -1;
};

#endif
