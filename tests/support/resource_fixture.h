#ifndef TESTS_SUPPORT_RESOURCE_FIXTURE_H
#define TESTS_SUPPORT_RESOURCE_FIXTURE_H

// A small interface resource set written into a folder, for the tests of the
// resource storage and of everything loaded from it. Header-only: it writes
// its pictures with the image library, which only the toolkit's and the
// image tests link.

#include "YRB_YTL/basic_bitypes.h"
#include "YRB_YTL/file.h"
#include "YRB_YTL/ystring.h"
#include "image/image.h"
#include "support/system_font.h"

#include <cstdint>
#include <fstream>
#include <string>

// The files, all in one folder:
//   "resource_ids.h"  the resource-ID header;
//   "resources.conf"  the resource file, which names the header;
//   "DejaVuSans.ttf"  a copy of the system's DejaVu Sans;
//   "bg.bmp"          a 4 x 3 picture;
//   "box_tl.bmp" ... "box_br.bmp"  a 3 x 3 multi-image set: corners 2 x 2,
//                     edges 3 long, centre 3 x 3.
// Entry file names resolve against the working folder, so the resource file
// names its files through the string STR_FOLDER, the folder's absolute path
// with a final slash ("[STR_FOLDER]bg.bmp").
//
// The base entries, by section (ID names of the header):
//   StateValues  SV_MODE = 1
//   Values       V_HEIGHT = 20
//   Colors       COL_BG = 0 0 128, COL_TEXT = 255 255 255
//   Strings      STR_FOLDER, STR_OK = OK
//   Fonts        FONT_MAIN = DejaVuSans.ttf at 12 points
//   Images       IMG_BG = bg.bmp
//   MultiImages  MIMG_BOX = box_[place].bmp, MIMG_SINGLE = bg.bmp | single
//   InterfaceDefs  none
// The m_ texts add "#define" lines to the header and lines to each section,
// after the base ones; each line ends with "\n".
struct TResourceFixture
{
    std::string m_Defines;
    std::string m_StateValues;
    std::string m_Values;
    std::string m_Colors;
    std::string m_Strings;
    std::string m_Fonts;
    std::string m_Images;
    std::string m_MultiImages;
    std::string m_InterfaceDefs;

    // Answers the resource file's full path.
    YString Write(const YString& Folder) const
    {
        const std::string Dir = std::string(Folder, Folder.GetLength()) + "/";
        WriteText(Dir + "resource_ids.h", Header());
        WriteText(Dir + "resources.conf", ResourceFile(Dir));
        TFile::Copy(SYSTEM_FONT_FILE, (Dir + "DejaVuSans.ttf").c_str());
        WritePicture(Dir + "bg.bmp", TSize<unsigned>(4, 3), 0xFF0000FF);
        WriteBoxPieces(Dir);
        return YString((Dir + "resources.conf").c_str());
    }

    // Every table of the storage is sized to the highest ID of its section,
    // which the comment block of the header tells the people who copy it.
    std::string Header() const
    {
        return "// Resource IDs of the interface resource files.\n"
               "//\n"
               "// Every resource table is sized to the highest ID of its section, so keep\n"
               "// the IDs of each section dense and low, starting at 0: one high ID costs a\n"
               "// slot for every number below it, and for screens a whole empty screen\n"
               "// definition per slot. IDs run from 0 to 16383.\n"
               "// Only the guard, \"#define NAME VALUE\" lines and a final \"#endif\";\n"
               "// VALUE is decimal digits, brackets and blanks. Line comments only.\n"
               "\n"
               "#ifndef RESOURCE_IDS_H\n"
               "#define RESOURCE_IDS_H\n"
               "\n"
               "// StateValues\n"
               "#define SV_MODE 0\n"
               "// Values\n"
               "#define V_HEIGHT 0\n"
               "// Colors\n"
               "#define COL_BG 0\n"
               "#define COL_TEXT 1\n"
               "// Strings\n"
               "#define STR_FOLDER 0\n"
               "#define STR_OK 1\n"
               "// Fonts\n"
               "#define FONT_MAIN 0\n"
               "// Images\n"
               "#define IMG_BG 0\n"
               "// MultiImages\n"
               "#define MIMG_BOX 0\n"
               "#define MIMG_SINGLE 1\n" +
               m_Defines +
               "\n"
               "#endif // RESOURCE_IDS_H\n";
    }

private:
    static std::string Section(const char* pszName, const std::string& Base,
                               const std::string& Extra)
    {
        return std::string(pszName) + "\n{\n" + Base + Extra + "}\n";
    }

    std::string ResourceFile(const std::string& Dir) const
    {
        return "ResourceID_Header = resource_ids.h\n" +
               Section("StateValues", "SV_MODE = 1\n", m_StateValues) +
               Section("Values", "V_HEIGHT = 20\n", m_Values) +
               Section("Colors", "COL_BG = 0 0 128\nCOL_TEXT = 255 255 255\n", m_Colors) +
               // Quoted, so that no "//" in the path can start a comment.
               Section("Strings", "STR_FOLDER = \"" + Dir + "\"\nSTR_OK = OK\n", m_Strings) +
               Section("Fonts", "FONT_MAIN = [STR_FOLDER]DejaVuSans.ttf | 12\n", m_Fonts) +
               Section("Images", "IMG_BG = [STR_FOLDER]bg.bmp\n", m_Images) +
               Section("MultiImages",
                       "MIMG_BOX = [STR_FOLDER]box_[place].bmp\n"
                       "MIMG_SINGLE = [STR_FOLDER]bg.bmp | single\n",
                       m_MultiImages) +
               Section("InterfaceDefs", "", m_InterfaceDefs);
    }

    static void WriteText(const std::string& Path, const std::string& Text)
    {
        std::ofstream File(Path, std::ios::binary);
        File << Text;
    }

    static void WritePicture(const std::string& Path, const TSize<unsigned>& Size, uint32_t Pixel)
    {
        TImage Image(Size);
        Image.Fill(Pixel);
        Image.SaveAsBMP(Path.c_str());
    }

    // Each piece in a colour of its own (0xAARRGGBB), sized by its row and
    // column: 2 at the edges, 3 in the middle.
    static void WriteBoxPieces(const std::string& Dir)
    {
        static const char* const Places[3][3] = {
            {"tl", "tc", "tr"}, {"cl", "cc", "cr"}, {"bl", "bc", "br"}};
        for (unsigned uRow = 0; uRow < 3; ++uRow)
            for (unsigned uColumn = 0; uColumn < 3; ++uColumn)
                WritePicture(Dir + "box_" + Places[uRow][uColumn] + ".bmp",
                             TSize<unsigned>(uColumn == 1 ? 3 : 2, uRow == 1 ? 3 : 2),
                             0xFF000000 | (uRow * 3 + uColumn + 1) * 0x1C1C1C);
    }
};

#endif
