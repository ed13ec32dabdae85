#include "app/gps_handler.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

TGPSHandler g_GPSHandler;

namespace
{

const char* const NO_COORDINATES = "NO COORDINATES";
const char* const LOST_POSITION = " ";
// Shorter texts are no report at all.
const size_t MIN_REPORT_LENGTH = 8;
const size_t MIN_TIME_LENGTH = 6;
const size_t MAX_FIELD_LENGTH = 18;
const size_t MAX_POSITION_LENGTH = 35;

// Polls since the last fix or report; a fix survives POLLS_KEEPING_FIX polls
// without one, the next clears it, and the count then rests at RESTING_POLLS.
const int POLLS_AFTER_REPORT = 4;
const int POLLS_KEEPING_FIX = 8;
const int RESTING_POLLS = 13;

// One comma-separated field of a sentence, not terminated.
struct TField
{
    const char* m_pszText = nullptr;
    size_t m_szLength = 0;

    bool IsWithin(size_t szMin, size_t szMax) const
    {
        return m_szLength >= szMin && m_szLength <= szMax;
    }

    // A terminated copy; the field fits the buffer.
    template <size_t szSize> void CopyTo(char (&Buffer)[szSize]) const
    {
        static_assert(szSize > MAX_FIELD_LENGTH, "a field must fit");
        memcpy(Buffer, m_pszText, m_szLength);
        Buffer[m_szLength] = 0;
    }
};

// Walks the fields; each one must end with a comma inside the text.
class TFieldReader
{
public:
    explicit TFieldReader(const char* pszText) : m_pszNext(pszText) {}

    bool Next(TField& Field)
    {
        const char* pszComma = strchr(m_pszNext, ',');
        if (!pszComma)
            return false;
        Field.m_pszText = m_pszNext;
        Field.m_szLength = static_cast<size_t>(pszComma - m_pszNext);
        m_pszNext = pszComma + 1;
        return true;
    }

    bool Next(TField& Field, size_t szMin, size_t szMax)
    {
        return Next(Field) && Field.IsWithin(szMin, szMax);
    }

    // The character after the last comma read.
    char Peek() const { return *m_pszNext; }

private:
    const char* m_pszNext;
};

// ddmm.mmmm (or dddmm.mmmm) as decimal degrees, "%.10f". A value whose text
// would not fit the field fails.
template <size_t szSize> bool ReadDegrees(const TField& Field, char (&Degrees)[szSize])
{
    char Text[MAX_FIELD_LENGTH + 1];
    Field.CopyTo(Text);
    const double dValue = strtod(Text, nullptr);
    const double dWhole = std::trunc(dValue / 100);
    const double dDecimal = (dValue - 100 * dWhole) / 60 + dWhole;
    const int iLength = snprintf(Degrees, szSize, "%.10f", dDecimal);
    return iLength > 0 && static_cast<size_t>(iLength) < szSize;
}

// A coordinate followed by its one-letter hemisphere.
template <size_t szSize>
bool ReadCoordinate(TFieldReader& Reader, char (&Degrees)[szSize], char& cHemisphere)
{
    TField Field;
    if (!Reader.Next(Field, 1, MAX_FIELD_LENGTH) || !ReadDegrees(Field, Degrees))
        return false;
    if (!Reader.Next(Field, 1, 1))
        return false;
    cHemisphere = *Field.m_pszText;
    return true;
}

bool IsPositiveInteger(const TField& Field)
{
    if (!Field.IsWithin(1, MAX_FIELD_LENGTH))
        return false;
    char Text[MAX_FIELD_LENGTH + 1];
    Field.CopyTo(Text);
    char* pszEnd = nullptr;
    const long lValue = strtol(Text, &pszEnd, 10);
    return *pszEnd == 0 && lValue > 0;
}

bool ReadTime(TFieldReader& Reader, char (&Time)[10])
{
    TField Field;
    if (!Reader.Next(Field, MIN_TIME_LENGTH, MAX_FIELD_LENGTH))
        return false;
    const char* p = Field.m_pszText;
    snprintf(Time, sizeof Time, "%c%c:%c%c:%c%c", p[0], p[1], p[2], p[3], p[4], p[5]);
    return true;
}

} // namespace

bool TGPSHandler::ParseSentence(const char* pszText, TGPSData& Data)
{
    TFieldReader Reader(pszText);
    TField Field;
    if (!ReadTime(Reader, Data.m_szTime) ||
        !ReadCoordinate(Reader, Data.m_szLatitude, Data.m_cLatHemisphere) ||
        !ReadCoordinate(Reader, Data.m_szLongitude, Data.m_cLonHemisphere))
        return false;
    if (!Reader.Next(Field) || !IsPositiveInteger(Field))
        return false;
    // The number of satellites is not kept.
    if (!Reader.Next(Field, 1, SIZE_MAX))
        return false;
    if (!Reader.Next(Field, 1, MAX_FIELD_LENGTH))
        return false;
    Field.CopyTo(Data.m_szHDOP);
    if (!Reader.Next(Field, 1, MAX_FIELD_LENGTH))
        return false;
    Field.CopyTo(Data.m_szAltitude);
    // The unit is the next field's first character; an empty field has none.
    Data.m_cAltitudeUnit = Reader.Peek();
    if (Data.m_cAltitudeUnit == 0 || Data.m_cAltitudeUnit == ',')
        return false;
    const int iLength =
        snprintf(Data.m_szPosition, sizeof Data.m_szPosition, "%s%c/%s%c", Data.m_szLatitude,
                 Data.m_cLatHemisphere, Data.m_szLongitude, Data.m_cLonHemisphere);
    return iLength > 0 && static_cast<size_t>(iLength) <= MAX_POSITION_LENGTH;
}

bool TGPSHandler::GPSSetup()
{
    m_Driver.Close();
    return m_Driver.Open(TGPSDriver::MODE_SERIAL);
}

void TGPSHandler::Update()
{
    memset(m_szSentence, 0, sizeof m_szSentence);
    m_Driver.GetData(m_szSentence);
    m_szSentence[sizeof m_szSentence - 1] = 0;
    bool bFix = false;
    if (strlen(m_szSentence) >= MIN_REPORT_LENGTH)
    {
        m_iPollCount = POLLS_AFTER_REPORT;
        TGPSData Fix = {};
        bFix = strcmp(m_szSentence, NO_COORDINATES) != 0 && ParseSentence(m_szSentence, Fix);
        if (bFix)
            StoreFix(Fix);
        else
            SetNoCoordinates();
    }
    if (!bFix)
        CountPollWithoutFix();
    TCriticalSectionLocker Locker(m_Lock);
    unsigned uMilliseconds;
    m_UpdateTime.GetCurrentLocal(uMilliseconds);
}

void TGPSHandler::SetNoCoordinates()
{
    TCriticalSectionLocker Locker(m_Lock);
    strcpy(m_Data.m_szPosition, NO_COORDINATES);
    m_iStatus = STATUS_NO_COORDINATES;
}

// A fix at the place already stored stays read, unless the position text
// stopped showing it after a report without coordinates.
void TGPSHandler::StoreFix(const TGPSData& Fix)
{
    TCriticalSectionLocker Locker(m_Lock);
    m_iPollCount = 0;
    m_iStatus = STATUS_FIX;
    if (strcmp(Fix.m_szLatitude, m_Data.m_szLatitude) != 0 ||
        strcmp(Fix.m_szLongitude, m_Data.m_szLongitude) != 0 ||
        strcmp(Fix.m_szAltitude, m_Data.m_szAltitude) != 0 ||
        strcmp(m_Data.m_szPosition, NO_COORDINATES) == 0)
    {
        m_Data = Fix;
        m_iReadMark = READ_MARK_NEW;
    }
}

// Reports without coordinates count from POLLS_AFTER_REPORT, so their texts
// go sooner than those of a fix.
void TGPSHandler::CountPollWithoutFix()
{
    if (m_iPollCount >= RESTING_POLLS)
        return;
    if (++m_iPollCount != POLLS_KEEPING_FIX + 1)
        return;
    TCriticalSectionLocker Locker(m_Lock);
    m_Data.m_szTime[0] = 0;
    m_Data.m_szLatitude[0] = 0;
    m_Data.m_szLongitude[0] = 0;
    m_Data.m_szAltitude[0] = 0;
    m_Data.m_szHDOP[0] = 0;
    m_Data.m_cLatHemisphere = ' ';
    m_Data.m_cLonHemisphere = ' ';
    m_Data.m_cAltitudeUnit = ' ';
    strcpy(m_Data.m_szPosition, LOST_POSITION);
    m_iStatus = STATUS_NO_DATA;
    m_iPollCount = RESTING_POLLS;
}

int TGPSHandler::GetGPSStatus()
{
    TCriticalSectionLocker Locker(m_Lock);
    return m_iStatus;
}

bool TGPSHandler::GetGPSData(TGPSData& Data, bool bForce)
{
    TCriticalSectionLocker Locker(m_Lock);
    if (m_iStatus != STATUS_FIX || (!bForce && m_iReadMark == READ_MARK_READ))
        return false;
    Data = m_Data;
    m_iReadMark = READ_MARK_READ;
    return true;
}

TDateTime TGPSHandler::GetUpdateTime()
{
    TCriticalSectionLocker Locker(m_Lock);
    return m_UpdateTime;
}
