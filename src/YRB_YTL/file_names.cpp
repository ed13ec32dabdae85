/*
 * Takes path texts apart and rebuilds them by scanning for slashes, dots and drive colons. The
 * slash functions with a non-const argument edit it in place, and the "-ed" forms run them on a
 * copy. A file name is cut from its path first, and the name, extension and 8.3 forms are cut from
 * that. To follow a relative path, a list of ever deeper slashed folders is built, and each step
 * adds to its end or drops from it.
 */
#include "YRB_YTL/file_names.h"

#include <cctype>

namespace
{

bool EndsWithSlash(const YString& Text)
{
    // Testing for empty first keeps GetLength() - 1 from wrapping.
    return !Text.IsEmpty() && IsSlash(Text[Text.GetLength() - 1]);
}

bool IsDotFolder(const YString& Path)
{
    return Path == "." || Path == "..";
}

// The index of the last slash before szEnd, or YRB_NPOS.
size_t FindLastSlash(const YString& Text, size_t szEnd)
{
    // The test precedes the decrement, so index 0 is still examined and a szEnd of 0 ends at once.
    for (size_t szI = szEnd; szI-- > 0;)
        if (IsSlash(Text[szI]))
            return szI;
    return YRB_NPOS;
}

} // namespace

bool IsSlash(char c)
{
    return c == '/' || c == '\\';
}

bool IsAbsolutePath(const YString& Path)
{
    return Path[0] == '/';
}

YString& FixSlashes(YString& Path, char c)
{
    for (size_t szI = 0; szI < Path.GetLength(); ++szI)
        if (IsSlash(Path[szI]))
            Path[szI] = c;
    return Path;
}

YString& UnslashFolderName(YString& Folder)
{
    // The root "/" becomes an empty text here.
    if (EndsWithSlash(Folder))
        Folder.SetLeft(Folder.GetLength() - 1);
    return Folder;
}

YString& SlashFolderName(YString& Folder)
{
    if (!Folder.IsEmpty() && !EndsWithSlash(Folder))
        Folder += '/';
    return Folder;
}

YString UnslashedFolderName(const YString& Folder)
{
    YString Result(Folder);
    return UnslashFolderName(Result);
}

YString SlashedFolderName(const YString& Folder)
{
    YString Result(Folder);
    return SlashFolderName(Result);
}

void UnslashFolderNames(YStrings& Folders)
{
    for (TListIterator<YString> Iter = Folders.GetFirst(); Iter.IsValid(); Iter = Iter.GetNext())
        UnslashFolderName(*Iter);
}

void SlashFolderNames(YStrings& Folders)
{
    for (TListIterator<YString> Iter = Folders.GetFirst(); Iter.IsValid(); Iter = Iter.GetNext())
        SlashFolderName(*Iter);
}

bool IsNetworkPath(const YString& Path)
{
    return Path.GetLength() >= 2 && Path[0] == '\\' && Path[1] == '\\';
}

bool IsLocalDrivePath(const YString& Path)
{
    return Path.GetLength() >= 3 && isalpha(static_cast<unsigned char>(Path[0])) &&
           Path[1] == ':' && IsSlash(Path[2]);
}

bool IsValidFileName(const YString& Name)
{
    return !Name.IsEmpty() && Name.FindOneOf("\"*/:<>?\\|") == YRB_NPOS;
}

YString GetFilePath(const YString& Path)
{
    if (IsDotFolder(Path))
        return Path;
    for (size_t szI = Path.GetLength(); szI-- > 0;)
    {
        if (IsSlash(Path[szI]))
            return Path.Left(szI + 1);
        // Reached only when no slash follows the colon: "X:/c.txt" has already returned "X:/".
        if (szI == 1 && Path[1] == ':')
            return Path.Left(2);
    }
    return YString();
}

YString GetFileName(const YString& Path)
{
    if (IsDotFolder(Path))
        return YString();
    const size_t szSlash = FindLastSlash(Path, Path.GetLength());
    return szSlash == YRB_NPOS ? Path : Path.Mid(szSlash + 1, YRB_NPOS);
}

YString GetLastFolderName(const YString& Folder)
{
    return GetFileName(UnslashedFolderName(Folder));
}

YString GetFileNameName(const YString& Path)
{
    YString Name = GetFileName(Path);
    const size_t szDot = Name.FindRev('.', YRB_NPOS - 1);
    if (szDot != YRB_NPOS)
        Name.SetLeft(szDot);
    return Name;
}

YString GetFileExtension(const YString& Path)
{
    // Searching the name alone keeps a folder's dot out: "a.b/c" has no extension.
    const YString Name = GetFileName(Path);
    const size_t szDot = Name.FindRev('.', YRB_NPOS - 1);
    return szDot == YRB_NPOS ? YString() : Name.Mid(szDot + 1, YRB_NPOS);
}

YString Get83FileName(const YString& Path)
{
    return GetFileNameName(Path).Left(8) + "." + GetFileExtension(Path).Left(3);
}

// The common start ends at the last slash the two paths share, counted from
// their first character: a path rooted at '/' has its first shared slash
// there, and a drive path "X:/" shares its slash after the drive.
YString GetRelativePath(const YString& From, const YString& To)
{
    if (From.IsEmpty() || From[0] != To[0])
        return To;
    size_t szStart = 0;
    // From "/a/b/c.txt" and To "/a/d/e.txt" share "/a/", so szStart is 3; the one slash left in
    // From gives "../" and the result is "../d/e.txt". A last part of From without a slash counts
    // as a file and adds no step up.
    for (size_t szI = 0; szI < From.GetLength() && szI < To.GetLength() && From[szI] == To[szI];
         ++szI)
        if (IsSlash(From[szI]))
            szStart = szI + 1;
    YString Result;
    for (size_t szI = szStart; szI < From.GetLength(); ++szI)
        if (IsSlash(From[szI]))
            Result += "../";
    return Result + To.Mid(szStart, YRB_NPOS);
}

TListIterator<YString> CreateFoldersSequence(YString Path, YStrings& Folders, bool bClear)
{
    if (bClear)
        Folders.SetN(0);
    TListIterator<YString> First;
    for (;;)
    {
        if (Path.IsEmpty())
            Path = "/";
        else
            SlashFolderName(Path);
        if (Path.GetLength() == 1)
            break;
        First = Folders.AddFirst(Path);
        // The search starts before the trailing slash, so it finds the parent's: "/a/b/" is cut to
        // "/a/", then to "/", which ends the loop above; "a/" has no other slash and ends it here.
        const size_t szSlash = FindLastSlash(Path, Path.GetLength() - 1);
        if (szSlash == YRB_NPOS)
            break;
        Path.SetLeft(szSlash + 1);
    }
    return First;
}

YString FollowRelativePath(const char* pszBase, const char* pszRelative)
{
    YStrings Folders;
    if (!IsAbsolutePath(pszRelative))
        CreateFoldersSequence(pszBase, Folders, true);
    // An absolute pszRelative or a root base leaves the list empty, and the loop below needs a
    // last item to extend.
    if (Folders.IsEmpty())
        Folders.AddLast(YString("/"));

    YStrings Tokens;
    Tokens.SplitToTokens(pszRelative, "/\\", true);
    for (TListConstIterator<YString> Token = Tokens.GetFirst(); Token.IsValid();
         Token = Token.GetNext())
    {
        if (*Token == ".")
            continue;
        if (*Token == "..")
        {
            // One item must remain for the next name to extend: "/a/b" with "../../../c" ends as
            // "/a/c/".
            if (Folders.GetN() >= 2)
                Folders.Del(Folders.GetLast());
            continue;
        }
        Folders.AddLast(*Folders.GetLast() + *Token + "/");
    }
    return *Folders.GetLast();
}
