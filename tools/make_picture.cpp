// Builds BMP pictures of the interface resources from their text drawings,
// through the program's own image library, so that every picture is one its
// readers accept.
//
// A drawing is a text file:
//   "colour C R G B"  names the colour of the character C (decimal 0 to 255);
//   "border N"        makes the drawing a nine-piece set: corners of N x N
//                     drawing pixels, edges N thick, the centre the rest;
//   "scale N"         paints each drawing pixel as N x N picture pixels
//                     (1 without the line), for large plain shapes;
//   any other line    is one row of pixels, one character each, all rows of
//                     one width;
//   "//" starts a comment, blank lines are skipped.
// A plain drawing becomes one 24-bit BMP file. A nine-piece set becomes nine,
// named by the output pattern with "[place]" replaced by tl, tc, tr, cl, cc,
// cr, bl, bc and br.
//
// Usage: yrb_make_picture drawing.txt output.bmp
//        yrb_make_picture drawing.txt output_[place].bmp

#include "YRB_YTL/common_globals.h"
#include "YRB_YTL/debug.h"
#include "YRB_YTL/exceptions.h"
#include "YRB_YTL/globals.h"
#include "YRB_YTL/ytl_globals.h"
#include "image/image.h"
#include "image/image_globals.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

struct TDrawing
{
    std::map<char, uint32_t> m_Colours; // 0x00RRGGBB
    std::vector<std::string> m_Rows;
    unsigned m_uBorder = 0;
    unsigned m_uScale = 1;
};

std::string Trimmed(const std::string& Text)
{
    const size_t szFirst = Text.find_first_not_of(" \t\r");
    if (szFirst == std::string::npos)
        return std::string();
    return Text.substr(szFirst, Text.find_last_not_of(" \t\r") - szFirst + 1);
}

void ReadColour(std::istringstream& Fields, const std::string& Where, TDrawing& Drawing)
{
    std::string Name;
    int Channels[3];
    std::string Rest;
    if (!(Fields >> Name >> Channels[0] >> Channels[1] >> Channels[2]) || Name.size() != 1 ||
        (Fields >> Rest))
        throw std::runtime_error(Where + ": expected colour C red green blue");
    uint32_t uColour = 0;
    for (const int iChannel : Channels)
    {
        if (iChannel < 0 || iChannel > 255)
            throw std::runtime_error(Where + ": channel outside 0 to 255");
        uColour = uColour << 8 | static_cast<uint32_t>(iChannel);
    }
    Drawing.m_Colours[Name[0]] = uColour;
}

// A positive number after a keyword.
unsigned ReadCount(std::istringstream& Fields, const std::string& Where, const char* pszKeyword)
{
    unsigned uCount = 0;
    if (!(Fields >> uCount) || uCount == 0)
        throw std::runtime_error(Where + ": expected " + pszKeyword + " N, N above 0");
    return uCount;
}

TDrawing ReadDrawing(const std::string& Name)
{
    std::ifstream File(Name);
    if (!File)
        throw std::runtime_error("cannot read " + Name);
    TDrawing Drawing;
    std::string Line;
    for (int iLine = 1; std::getline(File, Line); ++iLine)
    {
        Line = Trimmed(Line.substr(0, Line.find("//")));
        if (Line.empty())
            continue;
        const std::string Where = Name + ":" + std::to_string(iLine);
        std::istringstream Fields(Line);
        std::string Keyword;
        Fields >> Keyword;
        if (Keyword == "colour")
            ReadColour(Fields, Where, Drawing);
        else if (Keyword == "border")
            Drawing.m_uBorder = ReadCount(Fields, Where, "border");
        else if (Keyword == "scale")
            Drawing.m_uScale = ReadCount(Fields, Where, "scale");
        else if (!Drawing.m_Rows.empty() && Line.size() != Drawing.m_Rows[0].size())
            throw std::runtime_error(Where + ": rows of different widths");
        else
            Drawing.m_Rows.push_back(Line);
    }
    if (Drawing.m_Rows.empty())
        throw std::runtime_error(Name + ": no rows");
    for (const std::string& Row : Drawing.m_Rows)
        for (const char c : Row)
            if (!Drawing.m_Colours.count(c))
                throw std::runtime_error(Name + ": no colour for '" + c + "'");
    return Drawing;
}

// Each drawing pixel as a square of m_uScale x m_uScale opaque pixels.
void Paint(const TDrawing& Drawing, TImage& Picture)
{
    const unsigned S = Drawing.m_uScale;
    Picture.Allocate(TSize<unsigned>(static_cast<unsigned>(Drawing.m_Rows[0].size()) * S,
                                     static_cast<unsigned>(Drawing.m_Rows.size()) * S));
    for (unsigned y = 0; y < Picture.GetSize().height; ++y)
        for (unsigned x = 0; x < Picture.GetSize().width; ++x)
            Picture.SetPixel(TPoint<unsigned>(x, y),
                             0xFF000000u | Drawing.m_Colours.at(Drawing.m_Rows[y / S][x / S]));
}

void WritePieces(const TImage& Picture, unsigned uBorder, const std::string& Pattern)
{
    static const char* const PLACES[3][3] = {
        {"tl", "tc", "tr"}, {"cl", "cc", "cr"}, {"bl", "bc", "br"}};
    const size_t szPlace = Pattern.find("[place]");
    if (szPlace == std::string::npos)
        throw std::runtime_error("a nine-piece set needs an output pattern with [place]");
    const unsigned uWidth = Picture.GetSize().width;
    const unsigned uHeight = Picture.GetSize().height;
    const unsigned B = uBorder;
    if (uWidth <= 2 * B || uHeight <= 2 * B)
        throw std::runtime_error("the drawing leaves no centre inside its border");
    const unsigned Columns[4] = {0, B, uWidth - B, uWidth};
    const unsigned Rows[4] = {0, B, uHeight - B, uHeight};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
        {
            std::string Name = Pattern;
            Name.replace(szPlace, 7, PLACES[r][c]);
            TImage Piece;
            Piece.CreateCropped(Picture,
                                TRect<unsigned>(Columns[c], Rows[r], Columns[c + 1], Rows[r + 1]));
            Piece.SaveAsBMP(Name.c_str());
        }
}

void MakePicture(const std::string& DrawingName, const std::string& Output)
{
    const TDrawing Drawing = ReadDrawing(DrawingName);
    TImage Picture;
    Paint(Drawing, Picture);
    if (Drawing.m_uBorder)
        WritePieces(Picture, Drawing.m_uBorder * Drawing.m_uScale, Output);
    else
        Picture.SaveAsBMP(Output.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: yrb_make_picture drawing.txt output.bmp\n");
        return 2;
    }
    try
    {
        TGlobalsInitializer Ytl(g_YTL_Globals), Common(g_CommonGlobals), Image(g_ImageGlobals);
        MakePicture(argv[1], argv[2]);
        return 0;
    }
    catch (const std::runtime_error& Error)
    {
        std::fprintf(stderr, "yrb_make_picture: %s\n", Error.what());
    }
    catch (const T_YRB_Exception&)
    {
        std::fprintf(stderr, "yrb_make_picture: %s\n", static_cast<const char*>(GetErrorText()));
    }
    return 1;
}
