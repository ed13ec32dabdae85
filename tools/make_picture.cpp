// Builds BMP pictures of the interface resources from their text drawings.
//
// A drawing is a text file:
//   "colour C R G B"  names the colour of the character C (decimal 0 to 255);
//   "border N"        makes the drawing a nine-piece set: corners of N x N
//                     pixels, edges N pixels thick, the centre the rest;
//   any other line    is one row of pixels, one character each, all rows of
//                     one width;
//   "//" starts a comment, blank lines are skipped.
// A plain drawing becomes one 24-bit BMP file. A nine-piece set becomes nine,
// named by the output pattern with "[place]" replaced by tl, tc, tr, cl, cc,
// cr, bl, bc and br.
//
// Usage: yrb_make_picture drawing.txt output.bmp
//        yrb_make_picture drawing.txt output_[place].bmp

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{

struct TDrawing
{
    std::map<char, unsigned> m_Colours; // 0x00RRGGBB
    std::vector<std::string> m_Rows;
    unsigned m_uBorder = 0;
};

bool Fail(const std::string& Message)
{
    std::fprintf(stderr, "yrb_make_picture: %s\n", Message.c_str());
    return false;
}

std::string Trimmed(const std::string& Text)
{
    const size_t szFirst = Text.find_first_not_of(" \t\r");
    if (szFirst == std::string::npos)
        return std::string();
    return Text.substr(szFirst, Text.find_last_not_of(" \t\r") - szFirst + 1);
}

bool ReadColour(std::istringstream& Fields, const std::string& Where, TDrawing& Drawing)
{
    std::string Name;
    int Channels[3];
    std::string Rest;
    if (!(Fields >> Name >> Channels[0] >> Channels[1] >> Channels[2]) || Name.size() != 1 ||
        (Fields >> Rest))
        return Fail(Where + ": expected colour C red green blue");
    unsigned uColour = 0;
    for (const int iChannel : Channels)
    {
        if (iChannel < 0 || iChannel > 255)
            return Fail(Where + ": channel outside 0 to 255");
        uColour = uColour << 8 | static_cast<unsigned>(iChannel);
    }
    Drawing.m_Colours[Name[0]] = uColour;
    return true;
}

bool ReadDrawing(const char* pszName, TDrawing& Drawing)
{
    std::ifstream File(pszName);
    if (!File)
        return Fail(std::string("cannot read ") + pszName);
    std::string Line;
    for (int iLine = 1; std::getline(File, Line); ++iLine)
    {
        Line = Trimmed(Line.substr(0, Line.find("//")));
        if (Line.empty())
            continue;
        const std::string Where = std::string(pszName) + ":" + std::to_string(iLine);
        std::istringstream Fields(Line);
        std::string Keyword;
        Fields >> Keyword;
        if (Keyword == "colour")
        {
            if (!ReadColour(Fields, Where, Drawing))
                return false;
        }
        else if (Keyword == "border")
        {
            if (!(Fields >> Drawing.m_uBorder) || Drawing.m_uBorder == 0)
                return Fail(Where + ": expected border N, N above 0");
        }
        else if (!Drawing.m_Rows.empty() && Line.size() != Drawing.m_Rows[0].size())
            return Fail(Where + ": rows of different widths");
        else
            Drawing.m_Rows.push_back(Line);
    }
    if (Drawing.m_Rows.empty())
        return Fail(std::string(pszName) + ": no rows");
    for (const std::string& Row : Drawing.m_Rows)
        for (const char c : Row)
            if (!Drawing.m_Colours.count(c))
                return Fail(std::string(pszName) + ": no colour for '" + c + "'");
    return true;
}

void Put32(std::string& Bytes, unsigned uValue)
{
    for (int i = 0; i < 4; ++i)
        Bytes += static_cast<char>((uValue >> (8 * i)) & 0xFF);
}

void Put16(std::string& Bytes, unsigned uValue)
{
    Bytes += static_cast<char>(uValue & 0xFF);
    Bytes += static_cast<char>((uValue >> 8) & 0xFF);
}

// The pixels of columns [uLeft, uRight) and rows [uTop, uBottom).
bool WriteBMP(const TDrawing& Drawing, unsigned uLeft, unsigned uTop, unsigned uRight,
              unsigned uBottom, const std::string& Name)
{
    const unsigned uWidth = uRight - uLeft;
    const unsigned uHeight = uBottom - uTop;
    const unsigned uRowSize = (uWidth * 3 + 3) / 4 * 4;
    const unsigned uPixelBytes = uRowSize * uHeight;
    std::string Bytes = "BM";
    Put32(Bytes, 54 + uPixelBytes);
    Put32(Bytes, 0);
    Put32(Bytes, 54);
    Put32(Bytes, 40);
    Put32(Bytes, uWidth);
    Put32(Bytes, uHeight);
    Put16(Bytes, 1);
    Put16(Bytes, 24);
    Put32(Bytes, 0);
    Put32(Bytes, uPixelBytes);
    Put32(Bytes, 2835);
    Put32(Bytes, 2835);
    Put32(Bytes, 0);
    Put32(Bytes, 0);
    // Bottom row first, blue green red.
    for (unsigned y = uBottom; y-- > uTop;)
    {
        std::string Row;
        for (unsigned x = uLeft; x < uRight; ++x)
        {
            const unsigned uColour = Drawing.m_Colours.at(Drawing.m_Rows[y][x]);
            Row += static_cast<char>(uColour & 0xFF);
            Row += static_cast<char>((uColour >> 8) & 0xFF);
            Row += static_cast<char>((uColour >> 16) & 0xFF);
        }
        Row.resize(uRowSize, '\0');
        Bytes += Row;
    }
    std::ofstream File(Name, std::ios::binary);
    if (!(File << Bytes) || !File.flush())
        return Fail("cannot write " + Name);
    return true;
}

bool WritePieces(const TDrawing& Drawing, const std::string& Pattern)
{
    static const char* const PLACES[3][3] = {
        {"tl", "tc", "tr"}, {"cl", "cc", "cr"}, {"bl", "bc", "br"}};
    const size_t szPlace = Pattern.find("[place]");
    if (szPlace == std::string::npos)
        return Fail("a nine-piece set needs an output pattern with [place]");
    const unsigned uWidth = static_cast<unsigned>(Drawing.m_Rows[0].size());
    const unsigned uHeight = static_cast<unsigned>(Drawing.m_Rows.size());
    const unsigned B = Drawing.m_uBorder;
    if (uWidth <= 2 * B || uHeight <= 2 * B)
        return Fail("the drawing leaves no centre inside its border");
    const unsigned Columns[4] = {0, B, uWidth - B, uWidth};
    const unsigned Rows[4] = {0, B, uHeight - B, uHeight};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
        {
            std::string Name = Pattern;
            Name.replace(szPlace, 7, PLACES[r][c]);
            if (!WriteBMP(Drawing, Columns[c], Rows[r], Columns[c + 1], Rows[r + 1], Name))
                return false;
        }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: yrb_make_picture drawing.txt output.bmp\n");
        return 2;
    }
    TDrawing Drawing;
    if (!ReadDrawing(argv[1], Drawing))
        return 1;
    const bool bWritten =
        Drawing.m_uBorder
            ? WritePieces(Drawing, argv[2])
            : WriteBMP(Drawing, 0, 0, static_cast<unsigned>(Drawing.m_Rows[0].size()),
                       static_cast<unsigned>(Drawing.m_Rows.size()), argv[2]);
    return bWritten ? 0 : 1;
}
