#ifndef TESTS_SUPPORT_LANGUAGE_FILE_H
#define TESTS_SUPPORT_LANGUAGE_FILE_H

// An interface resource file that holds nothing but language strings, for
// tests of whatever reads texts by number. Header-only and plain text: it
// needs no display.

#include "YRB_YTL/ystring.h"

#include <fstream>
#include <string>

// Writes "language.conf" and its header "language_ids.h" into the folder:
// strings 0 to uCount - 1, string n reading "String n". Answers the
// resource file's full path.
inline YString WriteLanguageFile(const YString& Folder, unsigned uCount)
{
    const std::string Dir = std::string(Folder, Folder.GetLength()) + "/";
    std::string Header = "#ifndef LANGUAGE_IDS_H\n#define LANGUAGE_IDS_H\n";
    std::string Strings;
    for (unsigned u = 0; u < uCount; ++u)
    {
        const std::string Number = std::to_string(u);
        Header += "#define STR_" + Number + " " + Number + "\n";
        Strings += "STR_" + Number + " = String " + Number + "\n";
    }
    Header += "#endif\n";
    std::string File = "ResourceID_Header = language_ids.h\n";
    for (const char* pszSection : {"StateValues", "Values", "Colors", "Strings", "Fonts", "Images",
                                   "MultiImages", "InterfaceDefs"})
        File += std::string(pszSection) + "\n{\n" +
                (std::string(pszSection) == "Strings" ? Strings : "") + "}\n";
    std::ofstream(Dir + "language_ids.h", std::ios::binary) << Header;
    std::ofstream(Dir + "language.conf", std::ios::binary) << File;
    return YString((Dir + "language.conf").c_str());
}

#endif
