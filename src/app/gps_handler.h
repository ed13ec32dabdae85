#ifndef YRB_APP_GPS_HANDLER_H
#define YRB_APP_GPS_HANDLER_H

#include "YRB_YTL/critical_section.h"
#include "YRB_YTL/date_time.h"
#include "app/gps_driver.h"

// The latest position fix of the GPS receiver and its state. The status
// thread polls; other threads read under the handler's lock.
class TGPSHandler
{
public:
    // One fix as fixed-width, zero-terminated texts, copied as a whole.
    struct TGPSData
    {
        // Latitude, hemisphere, "/", longitude, hemisphere; "NO COORDINATES"
        // without a position, " " after a loss of data.
        char m_szPosition[40];
        // "hh:mm:ss" (UTC).
        char m_szTime[10];
        // Decimal degrees, "%.10f".
        char m_szLatitude[20];
        char m_cLatHemisphere;
        char m_szLongitude[20];
        char m_cLonHemisphere;
        // As received.
        char m_szAltitude[20];
        char m_cAltitudeUnit;
        char m_szHDOP[20];
    };

    enum TStatus
    {
        STATUS_NO_DATA = 0,
        STATUS_NO_COORDINATES = 1,
        STATUS_FIX = 3
    };

    TGPSHandler() = default;

    TGPSHandler(const TGPSHandler&) = delete;
    TGPSHandler& operator=(const TGPSHandler&) = delete;

    // Opens the serial port afresh; false when it could not be opened, in
    // which case every poll tries again.
    bool GPSSetup();
    // One poll of the receiver; status thread only.
    void Update();
    int GetGPSStatus();
    // The fix while the status is STATUS_FIX; without force only a fix not
    // yet read. The fix counts as read afterwards.
    bool GetGPSData(TGPSData& Data, bool bForce);
    // When the last poll ended.
    TDateTime GetUpdateTime();
    // The port is not working: never opened, not set up, or silent.
    bool IsDisconnected() const { return m_Driver.IsReopenPending(); }

    // The fields of a position sentence, as the driver delivers them after
    // "GPGGA,", into every field of the fix; false when the text is no valid
    // fix (a fix quality of 0 included). The text ends at its terminator.
    static bool ParseSentence(const char* pszText, TGPSData& Data);

private:
    enum TReadMark
    {
        READ_MARK_NEW = 1,
        READ_MARK_READ = 2
    };

    void SetNoCoordinates();
    void StoreFix(const TGPSData& Fix);
    void CountPollWithoutFix();

    TGPSData m_Data = {};
    TDateTime m_UpdateTime;
    TCriticalSection m_Lock{false};
    char m_szSentence[GPS_SENTENCE_SIZE] = {};
    int m_iPollCount = 0;
    TGPSDriver m_Driver;
    int m_iStatus = STATUS_NO_DATA;
    int m_iReadMark = READ_MARK_NEW;
};

extern TGPSHandler g_GPSHandler;

#endif
