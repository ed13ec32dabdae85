#ifndef YRB_YTL_FOLDERS_H
#define YRB_YTL_FOLDERS_H

#include "YRB_YTL/ystring.h"
#include "YRB_YTL/ystrings.h"

struct dirent;

// Folders on the disk. Failures add a message to the thread's error text and
// throw T_YRB_Exception; with a silent flag they add none and answer false.
// The working folder is process state: the functions that read or change it
// belong to the user-interface thread.

// getcwd in the slashed form; empty when it does not fit 1024 bytes.
YString GetWorkingDirectory();
YString GetCurrentFolder();
// Answers chdir's result, 0 on success.
int SetWorkingDirectory(const char* pszPath, bool bSilent);
// True when the folder can be entered; the working folder is not touched.
bool FolderExists(const YString& Folder);
// A folder that already exists is success; anything else in its place is not.
bool CreateFolder(const YString& Folder, bool bSilent);
// Creates the missing parents too, but never the first element of the chain
// ("/a" of "/a/b/c", "a" of "a/b/c") nor a network share and its server.
bool CreateFoldersTree(YString Folder, bool bSilent);

// The listings take a folder followed by a file mask ("data/*.jpg"; the mask
// is case-sensitive) and follow symbolic links. They append to the list and
// answer the first item appended, or the invalid iterator. A folder that
// cannot be opened gives nothing, without an error. Folders come slashed.
TListIterator<YString> EnlistFolders(const YString& Path, YStrings& List, bool bFullPaths,
                                     bool bClear);
TListIterator<YString> EnlistFiles(const YString& Path, YStrings& List, bool bFullPaths,
                                   bool bClear);
// The folder itself, then every folder below it in pre-order, all with full
// paths. A folder that is one of its own ancestors through a link is left out.
TListIterator<YString> EnlistFoldersRec(YString Folder, YStrings& List, bool bClear);
// The files matching the mask in every folder EnlistFoldersRec gives, with full paths.
TListIterator<YString> EnlistFilesRec(const YString& Path, YStrings& List, bool bClear);

// The recursive operations never descend through a symbolic link: a link is
// removed or copied as the link itself, so nothing outside the tree is
// touched and a cycle of links ends.

// Removes the folder's files, and with the recursive flag its sub-folders.
// Without it, sub-folders make the answer false (the files are gone all the
// same). Leaves the thread's error text empty.
bool CleanFolder(YString Folder, bool bRecursive, bool bSilent);
// Empties and removes the folder; leaves it first when it is the working folder.
// A folder named through a symbolic link is removed as the link.
bool DeleteFolder(const YString& Folder, bool bRecursive, bool bSilent);

// Asked for every folder and file of the source before it is copied; false skips it.
typedef bool (*TCopyFolderFilter)(const YString& Path, bool bFile, void* pUser);
// Without the throw flag every failure is skipped and its error text cleared.
// A target that is the source or lies inside it (by any spelling or link) is
// refused before anything is created.
void CopyFolder(const YString& Source, const YString& Target, TCopyFolderFilter pFilter,
                void* pUser, bool bThrow);

// Whether an entry of the folder's directory stream is a folder. The stream's
// own type decides where it has one; a link is followed only on request.
bool IsFolderEntry(const YString& Folder, const dirent& Entry, bool bFollowLinks);

#endif
