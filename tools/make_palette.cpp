// Builds a colour-map palette file from its text table.
//
// The table lists colour stops, one per line: "index red green blue", all
// decimal, indices rising from 0 to 255; "//" starts a comment. The colours
// between two stops are interpolated linearly. The palette file holds the
// 256 colours as 32-bit little-endian values 0x00BBGGRR, index 0 first.
//
// Usage: yrb_make_palette table.txt palette.pal

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// One colour stop. The channels, in the order red, green, blue, are doubles so that ColourAt can
// interpolate without integer truncation.
struct TStop
{
    int m_iIndex;
    double m_Channels[3];
};

// Returns false so that a caller can report and fail in one return statement.
bool Fail(const std::string& Message)
{
    std::fprintf(stderr, "yrb_make_palette: %s\n", Message.c_str());
    return false;
}

// On success the stops start at index 0, rise strictly and end at 255; ColourAt relies on this.
bool ReadStops(const char* pszName, std::vector<TStop>& Stops)
{
    std::ifstream File(pszName);
    if (!File)
        return Fail(std::string("cannot read ") + pszName);
    std::string Line;
    for (int iLine = 1; std::getline(File, Line); ++iLine)
    {
        // Without a "//", find gives npos and substr keeps the whole line.
        Line = Line.substr(0, Line.find("//"));
        std::istringstream Fields(Line);
        TStop Stop;
        if (!(Fields >> Stop.m_iIndex))
            continue;
        const std::string Where = std::string(pszName) + ":" + std::to_string(iLine);
        int Channels[3];
        std::string Rest;
        // Reading into Rest succeeds only when a fifth field follows, which is an error.
        if (!(Fields >> Channels[0] >> Channels[1] >> Channels[2]) || (Fields >> Rest))
            return Fail(Where + ": expected index red green blue");
        for (int i = 0; i < 3; ++i)
        {
            if (Channels[i] < 0 || Channels[i] > 255)
                return Fail(Where + ": channel outside 0 to 255");
            Stop.m_Channels[i] = Channels[i];
        }
        // After a stop at 10 the next must be at least 11, so duplicates are rejected too.
        const int iExpectedMin = Stops.empty() ? 0 : Stops.back().m_iIndex + 1;
        if (Stop.m_iIndex < iExpectedMin || Stop.m_iIndex > 255 ||
            (Stops.empty() && Stop.m_iIndex != 0))
            return Fail(Where + ": indices must rise from 0 to 255");
        Stops.push_back(Stop);
    }
    if (Stops.empty() || Stops.back().m_iIndex != 255)
        return Fail(std::string(pszName) + ": the last stop must be index 255");
    return true;
}

// Needs iIndex within 0 to 255: the search has no bounds check and ends because the last stop is
// 255.
unsigned ColourAt(const std::vector<TStop>& Stops, int iIndex)
{
    size_t szNext = 0;
    while (Stops[szNext].m_iIndex < iIndex)
        ++szNext;
    const TStop& To = Stops[szNext];
    // Index 0 has no stop before it, so From is To, the span is 0 and the fraction stays 0.
    const TStop& From = szNext > 0 ? Stops[szNext - 1] : To;
    const double dSpan = To.m_iIndex - From.m_iIndex;
    const double dFraction = dSpan > 0 ? (iIndex - From.m_iIndex) / dSpan : 0;
    unsigned uColour = 0;
    for (int i = 0; i < 3; ++i)
    {
        // With red 0 at index 0 and 255 at index 10, index 5 gives 127.5, which lround makes 128.
        const double dValue =
            From.m_Channels[i] + (To.m_Channels[i] - From.m_Channels[i]) * dFraction;
        uColour |= static_cast<unsigned>(std::lround(dValue)) << (8 * i);
    }
    return uColour;
}

bool WritePalette(const char* pszName, const std::vector<TStop>& Stops)
{
    std::ofstream File(pszName, std::ios::binary);
    for (int iIndex = 0; iIndex < 256; ++iIndex)
    {
        const unsigned uColour = ColourAt(Stops, iIndex);
        // Split by shifts, so the byte order in the file doesn't depend on the host's.
        const char Bytes[4] = {static_cast<char>(uColour & 0xFF),
                               static_cast<char>((uColour >> 8) & 0xFF),
                               static_cast<char>((uColour >> 16) & 0xFF), 0};
        File.write(Bytes, 4);
    }
    // A failed open is reported here as well, since the stream's error state persists through the
    // writes.
    return File.good() || Fail(std::string("cannot write ") + pszName);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        Fail("usage: yrb_make_palette table.txt palette.pal");
        return 2;
    }
    std::vector<TStop> Stops;
    // The output is opened, and so truncated, only after the whole table has been accepted.
    return ReadStops(argv[1], Stops) && WritePalette(argv[2], Stops) ? 0 : 1;
}
