#include "app/gps_driver.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace
{

const char* const DEVICE_NAME = "/dev/gpsdrv";
const char* const SERIAL_PORT = "/dev/ttyUSB0";
const char* const SPARE_SERIAL_PORT = "/dev/ttyUSB1";
const speed_t BAUD_RATE = B4800;

const char* const SENTENCE_ID = "GPGGA";
// The fields start after the identifier and its comma.
const size_t FIELDS_OFFSET = 6;
const size_t MAX_FIELDS_LENGTH = 249;
// What a receiver without a position sends in place of its fields.
const char* const EMPTY_FIELDS = ",,,,,,";
const char* const NO_COORDINATES = "NO COORDINATES";
const int MAX_EMPTY_POLLS = 10;

int OpenSerialPort(const char* pszName)
{
    return open(pszName, O_RDONLY | O_NONBLOCK | O_NOCTTY);
}

// Lines of text at the receiver's fixed rate, 8 data bits without parity.
void SetReceiverLine(termios& Settings)
{
    if (cfsetispeed(&Settings, BAUD_RATE) != 0)
        printf("usb-gps-open(): error setting input baudrate\n");
    if (cfsetospeed(&Settings, BAUD_RATE) != 0)
        printf("usb-gps-open(): error setting output baudrate\n");
    Settings.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    Settings.c_lflag |= ISIG | ICANON | FLUSHO | IEXTEN;
    Settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | INPCK | ISTRIP | BRKINT);
    Settings.c_iflag |= IMAXBEL | IXANY | ICRNL | IGNBRK;
    Settings.c_cflag &= ~static_cast<tcflag_t>(PARENB | CSIZE);
    Settings.c_cflag |= CS8 | CREAD | CLOCAL;
    Settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    Settings.c_cc[VMIN] = 1;
    Settings.c_cc[VTIME] = 0;
}

} // namespace

TGPSDriver::~TGPSDriver()
{
    Close();
}

bool TGPSDriver::Open(short Mode)
{
    m_bReopen = true;
    m_iEmptyPolls = 0;
    m_Mode = Mode;
    m_hFile = OpenDevice(Mode);
    if (m_hFile == NO_FILE)
        return false;
    if (Mode != MODE_DEVICE)
        m_bReopen = !SetUpSerialPort();
    return true;
}

int TGPSDriver::OpenDevice(short Mode)
{
    if (Mode == MODE_DEVICE)
        return open(DEVICE_NAME, O_RDWR);
    const int hFile = OpenSerialPort(SERIAL_PORT);
    if (hFile == NO_FILE && errno == ENOENT)
        return OpenSerialPort(SPARE_SERIAL_PORT);
    return hFile;
}

// Whether the port's settings could be read; a port that gives none is
// opened again on the next poll.
bool TGPSDriver::SetUpSerialPort()
{
    if (tcgetattr(m_hFile, &m_Settings) != 0)
        return false;
    SetReceiverLine(m_Settings);
    tcflush(m_hFile, TCIOFLUSH);
    tcsetattr(m_hFile, TCSANOW, &m_Settings);
    return true;
}

void TGPSDriver::Close()
{
    if (m_hFile == NO_FILE)
        return;
    close(m_hFile);
    m_hFile = NO_FILE;
}

void TGPSDriver::GetData(char* pszText)
{
    if (m_bReopen)
    {
        Close();
        Open(m_Mode);
    }
    bool bData = ReadSentence(pszText);
    bData = DropPending() || bData;
    if (bData)
        m_iEmptyPolls = 0;
    else if (++m_iEmptyPolls > MAX_EMPTY_POLLS)
    {
        m_bReopen = true;
        m_iEmptyPolls = 0;
    }
    if (strstr(pszText, EMPTY_FIELDS))
        strcpy(pszText, NO_COORDINATES);
}

// Whether anything came. The port delivers a line per read; the first
// position sentence that fits ends the reading.
bool TGPSDriver::ReadSentence(char* pszText)
{
    bool bData = false;
    ssize_t iRead;
    while ((iRead = read(m_hFile, m_Buffer, READ_SIZE)) > 0)
    {
        bData = true;
        m_Buffer[iRead] = 0;
        const char* pszFound = strstr(m_Buffer, SENTENCE_ID);
        // A line that ends with the identifier has no fields.
        if (!pszFound || strlen(pszFound) < FIELDS_OFFSET)
            continue;
        const char* pszFields = pszFound + FIELDS_OFFSET;
        if (strlen(pszFields) <= MAX_FIELDS_LENGTH)
        {
            strcpy(pszText, pszFields);
            break;
        }
    }
    return bData;
}

bool TGPSDriver::DropPending()
{
    bool bData = false;
    while (read(m_hFile, m_Buffer, READ_SIZE) > 0)
        bData = true;
    return bData;
}

int TGPSDriver::IoControl(unsigned long ulCommand, const void* pInput, size_t szInput,
                          void* pOutput, size_t szOutput, unsigned* pResult)
{
    if (m_hFile == NO_FILE)
        return -1;
    if (pOutput && pInput)
        memcpy(pOutput, pInput, std::min(szInput, szOutput));
    const int iResult = ioctl(m_hFile, ulCommand, pOutput ? pOutput : const_cast<void*>(pInput));
    if (pResult)
        *pResult = static_cast<unsigned>(iResult);
    return iResult;
}
