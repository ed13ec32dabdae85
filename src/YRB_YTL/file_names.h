#ifndef YRB_YTL_FILE_NAMES_H
#define YRB_YTL_FILE_NAMES_H

#include "YRB_YTL/ystring.h"
#include "YRB_YTL/ystrings.h"

// Pure text functions on paths; none of them touches the disk. Paths written
// for other systems may hold backslashes, so '/' and '\' both count as
// slashes everywhere, but only a leading '/' makes a path absolute. Slashes
// added here are always '/'.

bool IsSlash(char c);
bool IsAbsolutePath(const YString& Path);
// Every slash of either kind becomes c.
YString& FixSlashes(YString& Path, char c);

// The slashed form ends with a slash, the unslashed form does not; an empty
// text stays empty either way. Unslashing removes one slash only.
YString& UnslashFolderName(YString& Folder);
YString& SlashFolderName(YString& Folder);
YString UnslashedFolderName(const YString& Folder);
YString SlashedFolderName(const YString& Folder);
void UnslashFolderNames(YStrings& Folders);
void SlashFolderNames(YStrings& Folders);

// Forms kept from systems with network shares ("\\server") and drive letters ("X:/").
bool IsNetworkPath(const YString& Path);
bool IsLocalDrivePath(const YString& Path);
// Not empty and free of the characters " * / : < > ? \ |.
bool IsValidFileName(const YString& Name);

// The folder part, with its trailing slash ("a/b/c.txt" gives "a/b/"); a
// drive prefix without a slash counts as a folder ("X:c.txt" gives "X:").
// "." and ".." are folders themselves and come back whole.
YString GetFilePath(const YString& Path);
// The text after the last slash; "." and ".." have no file name.
YString GetFileName(const YString& Path);
YString GetLastFolderName(const YString& Folder);
// The file name before its last dot, so ".profile" has an empty name.
YString GetFileNameName(const YString& Path);
// The file name after its last dot, without the dot.
YString GetFileExtension(const YString& Path);
// At most 8 characters of name, then always a dot, then at most 3 of extension.
YString Get83FileName(const YString& Path);

// To written relative to From; To itself when the two have no common start.
YString GetRelativePath(const YString& From, const YString& To);
// Puts every folder of the path, outermost first and each slashed, in front
// of the list; the root "/" is never among them. Returns the first item it
// added, or the invalid iterator when it added none.
TListIterator<YString> CreateFoldersSequence(YString Path, YStrings& Folders, bool bClear);
// The folder reached from Base by Relative, slashed. ".." never leaves a
// first-level folder, and an absolute Relative ignores Base.
YString FollowRelativePath(const char* pszBase, const char* pszRelative);

#endif
