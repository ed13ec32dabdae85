#include "YRB_YTL/folders.h"

#include "YRB_YTL/debug.h"
#include "YRB_YTL/exceptions.h"
#include "YRB_YTL/file.h"
#include "YRB_YTL/file_names.h"
#include "YRB_YTL/masking.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{

const size_t WORKING_DIRECTORY_BUFFER_SIZE = 1024;

struct TDirCloser
{
    void operator()(DIR* pDir) const { closedir(pDir); }
};
using TDirHolder = std::unique_ptr<DIR, TDirCloser>;

using TFolderId = std::pair<dev_t, ino_t>;

enum TEntryKind
{
    ENTRY_FOLDER,
    ENTRY_FILE
};

void ClearErrorText()
{
    GetErrorText() = "";
}

YString Quoted(const char* pszPrefix, const YString& Name, const char* pszSuffix)
{
    return YString(pszPrefix) + "\"" + Name + "\"" + pszSuffix;
}

// The name a system call gets for a folder: unslashed, but the root stays "/".
YString SystemFolderName(const YString& Folder)
{
    YString Name = UnslashedFolderName(Folder);
    if (Name.IsEmpty() && !Folder.IsEmpty())
        Name = "/";
    return Name;
}

// An empty folder part means the working folder.
YString ListingFolderName(const YString& Folder)
{
    return Folder.IsEmpty() ? YString(".") : SystemFolderName(Folder);
}

bool IsFolder(const char* pszName)
{
    struct stat Status;
    return stat(pszName, &Status) == 0 && S_ISDIR(Status.st_mode);
}

bool IsLink(const char* pszName)
{
    struct stat Status;
    return lstat(pszName, &Status) == 0 && S_ISLNK(Status.st_mode);
}

// A folder named through a link goes as the link: emptying it would empty
// the folder the link leads to, wherever that lies.
bool RemoveLink(const YString& Folder, bool bSilent)
{
    if (unlink(SystemFolderName(Folder)) == 0)
        return true;
    const int iError = errno;
    if (!bSilent)
        ThrowSystemError(Quoted("Error deleting folder ", Folder, ""), iError);
    return false;
}

bool IsDotEntry(const char* pszName)
{
    return strcmp(pszName, ".") == 0 || strcmp(pszName, "..") == 0;
}

TListIterator<YString> FirstAfter(YStrings& List, TListIterator<YString> LastBefore)
{
    return LastBefore.IsValid() ? LastBefore.GetNext() : List.GetFirst();
}

// The one listing behind the public ones and the recursive operations, which
// must not follow links.
TListIterator<YString> Enlist(const YString& Path, YStrings& List, bool bFullPaths, bool bClear,
                              TEntryKind Kind, bool bFollowLinks)
{
    if (bClear)
        List.SetN(0);
    const TListIterator<YString> LastBefore = List.GetLast();
    const YString Folder = GetFilePath(Path);
    const YString Mask = GetFileName(Path);
    const TDirHolder Dir(opendir(ListingFolderName(Folder)));
    if (!Dir)
        return TListIterator<YString>();
    while (const dirent* pEntry = readdir(Dir.get()))
    {
        if (IsDotEntry(pEntry->d_name) || !DoesFileMaskMatch(pEntry->d_name, Mask, true) ||
            IsFolderEntry(Folder, *pEntry, bFollowLinks) != (Kind == ENTRY_FOLDER))
            continue;
        YString& Item =
            *List.AddLast(bFullPaths ? Folder + pEntry->d_name : YString(pEntry->d_name));
        if (Kind == ENTRY_FOLDER)
            Item += '/';
    }
    return FirstAfter(List, LastBefore);
}

bool IsAmong(const TFolderId& Id, const std::vector<TFolderId>& Ids)
{
    for (const TFolderId& Other : Ids)
        if (Other == Id)
            return true;
    return false;
}

// Ancestors holds the folders on the way down, so that a link back up is not
// entered again: the listing follows links and would otherwise never end.
void AppendFolderTree(const YString& Folder, YStrings& List, std::vector<TFolderId>& Ancestors)
{
    struct stat Status = {};
    const bool bKnown = stat(ListingFolderName(Folder), &Status) == 0;
    const TFolderId Id(Status.st_dev, Status.st_ino);
    if (bKnown && IsAmong(Id, Ancestors))
        return;
    List.AddLast(Folder);
    if (bKnown)
        Ancestors.push_back(Id);
    YStrings SubFolders;
    EnlistFolders(Folder + "*", SubFolders, true, true);
    for (TListIterator<YString> Iter = SubFolders.GetFirst(); Iter.IsValid(); Iter = Iter.GetNext())
        AppendFolderTree(*Iter, List, Ancestors);
    if (bKnown)
        Ancestors.pop_back();
}

// Runs an operation answering true on success. An error it raises is passed
// on, or, when errors are skipped, cleared and answered as false.
template <class TOperation> bool Attempt(TOperation Operation, bool bSkipErrors)
{
    try
    {
        return Operation();
    }
    catch (const T_YRB_Exception&)
    {
        if (!bSkipErrors)
            throw;
        ClearErrorText();
        return false;
    }
}

bool IsSameFolder(const char* pszName, const struct stat& Folder)
{
    struct stat Status;
    return stat(pszName, &Status) == 0 && Status.st_dev == Folder.st_dev &&
           Status.st_ino == Folder.st_ino;
}

// Whether the target is the source or lies anywhere below it, by whatever
// spelling or link; the target need not exist yet. Its deepest existing part
// is resolved and then walked up to the root.
bool IsWithinFolder(const YString& Target, const YString& Source)
{
    struct stat SourceStatus;
    if (stat(SystemFolderName(Source), &SourceStatus) != 0)
        return false;
    YString Existing = SystemFolderName(Target);
    char* pResolved;
    while (!(pResolved = realpath(ListingFolderName(Existing), nullptr)))
    {
        const YString Parent = UnslashedFolderName(GetFilePath(Existing));
        if (Parent.GetLength() >= Existing.GetLength())
            return false;
        Existing = Parent;
    }
    YString Resolved(pResolved);
    free(pResolved);
    for (YString Folder = Resolved;; Folder = SystemFolderName(GetFilePath(Folder)))
    {
        if (IsSameFolder(Folder, SourceStatus))
            return true;
        if (Folder == "/")
            return false;
    }
}

// Whatever stands at the target, unless a folder, is replaced, as a copied file replaces it.
void CopyLink(const YString& From, const YString& To)
{
    YString Destination;
    if (!ReadSymbolicLink(From, Destination) || (unlink(To) != 0 && errno != ENOENT) ||
        symlink(Destination, To) != 0)
    {
        const int iError = errno;
        ThrowSystemError(Quoted("Error copying link ", From, ""), iError);
    }
}

void CopyEntry(const YString& From, const YString& To, TEntryKind Kind, TCopyFolderFilter pFilter,
               void* pUser, bool bThrow)
{
    if (pFilter && !pFilter(From, Kind == ENTRY_FILE, pUser))
        return;
    struct stat Status;
    if (Kind == ENTRY_FOLDER)
        CopyFolder(From, To, pFilter, pUser, bThrow);
    else if (lstat(From, &Status) == 0 && S_ISLNK(Status.st_mode))
        CopyLink(From, To);
    else
        TFile::Copy(From, To);
}

void CopyEntries(const YString& From, const YString& To, TEntryKind Kind, TCopyFolderFilter pFilter,
                 void* pUser, bool bThrow)
{
    YStrings Names;
    Enlist(From + "*", Names, false, true, Kind, false);
    for (TListIterator<YString> Iter = Names.GetFirst(); Iter.IsValid(); Iter = Iter.GetNext())
    {
        Attempt(
            [&]
            {
                CopyEntry(From + *Iter, To + *Iter, Kind, pFilter, pUser, bThrow);
                return true;
            },
            !bThrow);
    }
}

} // namespace

YString GetWorkingDirectory()
{
    char szBuffer[WORKING_DIRECTORY_BUFFER_SIZE];
    if (!getcwd(szBuffer, sizeof(szBuffer)))
        return YString();
    YString Folder(szBuffer);
    return SlashFolderName(Folder);
}

YString GetCurrentFolder()
{
    return GetWorkingDirectory();
}

int SetWorkingDirectory(const char* pszPath, bool bSilent)
{
    const int iResult = chdir(pszPath);
    if (iResult != 0 && !bSilent)
        ThrowSystemError(Quoted("Error setting working directory ", pszPath, ""), 0);
    return iResult;
}

// Changing into the folder and back would give the same answer, but would
// move the working folder under every other thread for a moment.
bool FolderExists(const YString& Folder)
{
    const YString Name = SystemFolderName(Folder);
    return IsFolder(Name) && faccessat(AT_FDCWD, Name, X_OK, AT_EACCESS) == 0;
}

bool CreateFolder(const YString& Folder, bool bSilent)
{
    const YString Name = SystemFolderName(Folder);
    // A file of that name also gives EEXIST, and is no folder to put anything in.
    if (mkdir(Name, 0755) == 0 || (errno == EEXIST && IsFolder(Name)))
        return true;
    if (!bSilent)
        ThrowErrorText(Quoted("Error creating folder ", Folder, "."));
    return false;
}

bool CreateFoldersTree(YString Folder, bool bSilent)
{
    const size_t szShortest = IsAbsolutePath(Folder) ? 2 : 1;
    UnslashFolderName(Folder);
    YStrings Chain;
    while (Folder.GetLength() > szShortest)
    {
        Chain.AddLast(Folder);
        const YString Parent = UnslashedFolderName(GetFilePath(Folder));
        // ".." is its own folder part: the chain would never end.
        if (Parent.GetLength() >= Folder.GetLength())
            break;
        Folder = Parent;
    }
    // A server and its share cannot be created as folders.
    if (!Chain.IsEmpty() && IsNetworkPath(*Chain.GetLast()))
    {
        Chain.Del(Chain.GetLast());
        if (!Chain.IsEmpty())
            Chain.Del(Chain.GetLast());
    }
    const bool bCreated = Attempt(
        [&]
        {
            for (TListIterator<YString> Iter = Chain.GetLast(); Iter.IsValid();
                 Iter = Iter.GetPrev())
                CreateFolder(*Iter, false);
            return true;
        },
        bSilent);
    ClearErrorText();
    return bCreated;
}

TListIterator<YString> EnlistFolders(const YString& Path, YStrings& List, bool bFullPaths,
                                     bool bClear)
{
    return Enlist(Path, List, bFullPaths, bClear, ENTRY_FOLDER, true);
}

TListIterator<YString> EnlistFiles(const YString& Path, YStrings& List, bool bFullPaths,
                                   bool bClear)
{
    return Enlist(Path, List, bFullPaths, bClear, ENTRY_FILE, true);
}

TListIterator<YString> EnlistFoldersRec(YString Folder, YStrings& List, bool bClear)
{
    if (bClear)
        List.SetN(0);
    const TListIterator<YString> LastBefore = List.GetLast();
    std::vector<TFolderId> Ancestors;
    AppendFolderTree(SlashFolderName(Folder), List, Ancestors);
    return FirstAfter(List, LastBefore);
}

TListIterator<YString> EnlistFilesRec(const YString& Path, YStrings& List, bool bClear)
{
    if (bClear)
        List.SetN(0);
    const TListIterator<YString> LastBefore = List.GetLast();
    const YString Mask = GetFileName(Path);
    YStrings Folders;
    EnlistFoldersRec(GetFilePath(Path), Folders, true);
    for (TListIterator<YString> Iter = Folders.GetFirst(); Iter.IsValid(); Iter = Iter.GetNext())
        EnlistFiles(*Iter + Mask, List, true, false);
    return FirstAfter(List, LastBefore);
}

bool CleanFolder(YString Folder, bool bRecursive, bool bSilent)
{
    SlashFolderName(Folder);
    bool bResult = true;
    YStrings Names;
    Enlist(Folder + "*", Names, false, true, ENTRY_FILE, false);
    for (TListIterator<YString> Iter = Names.GetFirst(); Iter.IsValid(); Iter = Iter.GetNext())
    {
        if (!Attempt([&] { return TFile(Folder + *Iter).Remove(false); }, bSilent))
            bResult = false;
        ClearErrorText();
    }

    Enlist(Folder + "*", Names, false, true, ENTRY_FOLDER, false);
    if (!Names.IsEmpty() && !bRecursive)
        return false;
    for (TListIterator<YString> Iter = Names.GetFirst(); Iter.IsValid(); Iter = Iter.GetNext())
        if (!Attempt([&] { return DeleteFolder(Folder + *Iter, true, bSilent); }, bSilent))
            bResult = false;
    ClearErrorText();
    return bResult;
}

bool DeleteFolder(const YString& Folder, bool bRecursive, bool bSilent)
{
    if (IsLink(SystemFolderName(Folder)))
        return RemoveLink(Folder, bSilent);
    if (!CleanFolder(Folder, bRecursive, bSilent))
        return false;
    if (strcasecmp(GetWorkingDirectory(), SlashedFolderName(Folder)) == 0)
        SetWorkingDirectory("..", true);
    if (rmdir(SystemFolderName(Folder)) == 0)
        return true;
    const int iError = errno;
    if (!bSilent)
        ThrowSystemError(Quoted("Error deleting folder ", Folder, ""), iError);
    return false;
}

void CopyFolder(const YString& Source, const YString& Target, TCopyFolderFilter pFilter,
                void* pUser, bool bThrow)
{
    const YString From = SlashedFolderName(Source);
    const YString To = SlashedFolderName(Target);
    const bool bCreated = Attempt(
        [&]
        {
            // Onto itself every file would be emptied; into itself the copy
            // would nest until the path limit.
            if (IsWithinFolder(Target, Source))
                ThrowErrorText(Quoted("Unable to copy folder ", Source,
                                      (YString(" into itself (\"") + Target + "\").")));
            return CreateFolder(To, false);
        },
        !bThrow);
    ClearErrorText();
    if (!bCreated)
        return;
    CopyEntries(From, To, ENTRY_FOLDER, pFilter, pUser, bThrow);
    CopyEntries(From, To, ENTRY_FILE, pFilter, pUser, bThrow);
}

bool IsFolderEntry(const YString& Folder, const dirent& Entry, bool bFollowLinks)
{
    if (Entry.d_type != DT_UNKNOWN && !(Entry.d_type == DT_LNK && bFollowLinks))
        return Entry.d_type == DT_DIR;
    const YString Path = SlashedFolderName(Folder) + Entry.d_name;
    struct stat Status;
    const int iResult = bFollowLinks ? stat(Path, &Status) : lstat(Path, &Status);
    return iResult == 0 && S_ISDIR(Status.st_mode);
}
