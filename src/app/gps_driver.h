#ifndef YRB_APP_GPS_DRIVER_H
#define YRB_APP_GPS_DRIVER_H

#include <atomic>
#include <cstddef>
#include <termios.h>

// Room a caller of TGPSDriver::GetData gives for the text, terminator included.
const size_t GPS_SENTENCE_SIZE = 256;

// The GPS receiver on the unit's USB serial port, read as lines of text.
// Used by one thread at a time; only the reopen flag may be read from
// another.
class TGPSDriver
{
public:
    // Modes of Open: the receiver's own device, or the USB serial port.
    static const short MODE_DEVICE = 0;
    static const short MODE_SERIAL = 1;

    TGPSDriver() = default;
    ~TGPSDriver();

    TGPSDriver(const TGPSDriver&) = delete;
    TGPSDriver& operator=(const TGPSDriver&) = delete;

    // True when a descriptor was obtained. The serial port is set up for the
    // receiver; when that fails the next GetData tries again.
    bool Open(short Mode);
    void Close();
    // The fields of the first position sentence waiting, after "GPGGA,", or
    // "NO COORDINATES" when the receiver reports empty fields. Leaves the
    // text alone when no sentence came; the caller clears it beforehand and
    // gives GPS_SENTENCE_SIZE characters. Everything else waiting is
    // dropped. A port that stays silent for more than ten calls is opened
    // afresh on the next one.
    void GetData(char* pszText);
    // -1 when closed. Otherwise the input goes to the output buffer (as much
    // as fits), which the device control gets, and its result is answered
    // and stored.
    int IoControl(unsigned long ulCommand, const void* pInput, size_t szInput, void* pOutput,
                  size_t szOutput, unsigned* pResult);

    // Set until a port is open and set up, and after a silence.
    bool IsReopenPending() const { return m_bReopen; }

private:
    static const int NO_FILE = -1;
    static const size_t READ_SIZE = 512;

    int OpenDevice(short Mode);
    bool SetUpSerialPort();
    bool ReadSentence(char* pszText);
    bool DropPending();

    int m_hFile = NO_FILE;
    // One read and its terminator.
    char m_Buffer[READ_SIZE + 1] = {};
    short m_Mode = MODE_SERIAL;
    std::atomic<bool> m_bReopen{true};
    int m_iEmptyPolls = 0;
    termios m_Settings = {};
};

#endif
