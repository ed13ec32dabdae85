// libFuzzer target for the position-sentence parser. Each input is the text
// a poll hands it, cut to the poll's buffer; a fix must come out with every
// text field terminated within its width and a position text of at most 35
// characters.

#include "app/gps_driver.h"
#include "app/gps_handler.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{

template <size_t szSize> void CheckTerminated(const char (&Field)[szSize])
{
    if (!memchr(Field, 0, szSize))
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t szSize)
{
    char Text[GPS_SENTENCE_SIZE] = {};
    memcpy(Text, pData, szSize < sizeof Text - 1 ? szSize : sizeof Text - 1);
    TGPSHandler::TGPSData Data = {};
    if (!TGPSHandler::ParseSentence(Text, Data))
        return 0;
    CheckTerminated(Data.m_szPosition);
    CheckTerminated(Data.m_szTime);
    CheckTerminated(Data.m_szLatitude);
    CheckTerminated(Data.m_szLongitude);
    CheckTerminated(Data.m_szAltitude);
    CheckTerminated(Data.m_szHDOP);
    if (strlen(Data.m_szPosition) > 35)
        abort();
    return 0;
}
