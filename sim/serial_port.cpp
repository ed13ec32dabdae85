/*
 * Puts a pseudo-terminal behind an existing symbolic link for the life of one object. The
 * constructor notes where the link leads, opens the pty and then redirects the link; the
 * destructor does the reverse. Bytes written to the controller end arrive at the device the link
 * names.
 */
#include "sim/serial_port.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace
{

std::runtime_error SystemError(const std::string& What)
{
    // Reads errno, so it has to be called before another system call changes it.
    return std::runtime_error(What + ": " + strerror(errno));
}

std::string LinkTarget(const std::string& Link)
{
    char Target[4096];
    // readlink adds no terminating zero, so the string is built from the returned length.
    const ssize_t iLength = readlink(Link.c_str(), Target, sizeof Target - 1);
    if (iLength < 0)
        throw SystemError("cannot read the link " + Link);
    return std::string(Target, static_cast<size_t>(iLength));
}

} // namespace

TBenchSerialPort::TBenchSerialPort(const std::string& Link)
    : m_Link(Link), m_PreviousTarget(LinkTarget(Link))
{
    try
    {
        // The device must be ready before the link leads a program to it.
        OpenPty();
        PointLink(m_DevicePath);
    }
    catch (const std::runtime_error&)
    {
        // The destructor does not run when the constructor throws, so the descriptors are closed
        // here.
        CloseFds();
        throw;
    }
}

TBenchSerialPort::~TBenchSerialPort()
{
    // An exception leaving a destructor would end the program, so a failure is only printed.
    try
    {
        PointLink(m_PreviousTarget);
    }
    catch (const std::runtime_error& Error)
    {
        fprintf(stderr, "%s\n", Error.what());
    }
    CloseFds();
}

void TBenchSerialPort::OpenPty()
{
    m_iController = posix_openpt(O_RDWR | O_NOCTTY);
    char Name[128];
    if (m_iController < 0 || grantpt(m_iController) != 0 || unlockpt(m_iController) != 0 ||
        ptsname_r(m_iController, Name, sizeof Name) != 0)
        throw SystemError("cannot set up a pty");
    m_DevicePath = Name;
    m_iDevice = open(Name, O_RDWR | O_NOCTTY);
    // Raw until the program sets the line up: bytes arrive as written and
    // nothing echoes back to the test.
    termios Settings;
    if (m_iDevice < 0 || tcgetattr(m_iDevice, &Settings) != 0)
        throw SystemError("cannot open " + m_DevicePath);
    cfmakeraw(&Settings);
    if (tcsetattr(m_iDevice, TCSANOW, &Settings) != 0)
        throw SystemError("cannot set up " + m_DevicePath);
}

void TBenchSerialPort::CloseFds()
{
    if (m_iDevice >= 0)
        close(m_iDevice);
    if (m_iController >= 0)
        close(m_iController);
}

void TBenchSerialPort::Write(const std::string& Bytes)
{
    size_t szDone = 0;
    while (szDone < Bytes.size())
    {
        const ssize_t iWritten = write(m_iController, Bytes.data() + szDone, Bytes.size() - szDone);
        // An interrupted write is tried again, and a partial one goes on from szDone.
        if (iWritten < 0 && errno != EINTR)
            throw SystemError("cannot write to " + m_DevicePath);
        if (iWritten > 0)
            szDone += static_cast<size_t>(iWritten);
    }
}

// The new link replaces the old one in one step, so the program never finds
// the device missing.
void TBenchSerialPort::PointLink(const std::string& Target)
{
    const std::string Temporary = m_Link + ".new";
    // A leftover temporary link would make symlink fail; having none to remove is fine.
    unlink(Temporary.c_str());
    if (symlink(Target.c_str(), Temporary.c_str()) != 0 ||
        rename(Temporary.c_str(), m_Link.c_str()) != 0)
        throw SystemError("cannot point " + m_Link + " at " + Target);
}
