/*
 * Checks the functions that take apart, join and correct file and folder names, mostly through one
 * table of examples. Small adapters give functions of different shapes the same form, text in and
 * text out, so that one loop can run the table. The remaining tests cover functions that work on a
 * list of names: adding or removing closing slashes, and listing the folders to create for a path.
 * The functions work on the text alone, so the paths need not exist.
 */
#include "YRB_YTL/file_names.h"

#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Turns an answer into a word, so that yes-or-no functions fit the same table as those that return
// text.
std::string Text(bool b)
{
    return b ? "true" : "false";
}

// Every function seen as text in, text out; functions of one path ignore the second.
typedef std::string (*TNameFunction)(const char* pszArg1, const char* pszArg2);

// The tested function is a template argument and not a captured value, so each instance is an
// ordinary function that can be stored as a TNameFunction.
template <auto Function> std::string One(const char* pszArg, const char*)
{
    return Text(Function(pszArg));
}

// For functions that change the string they are given: they work on a local copy, and the table
// compares what they return. The result becomes a std::string before Path goes away.
template <auto Function> std::string InPlace(const char* pszArg, const char*)
{
    YString Path(pszArg);
    return Text(Function(Path));
}

template <auto Function> std::string Two(const char* pszArg1, const char* pszArg2)
{
    return Text(Function(pszArg1, pszArg2));
}

// One row of the table: a function, its arguments and the text it must give.
struct TNameCase
{
    // Used only in the failure message, because the adapter pointer does not tell which function
    // it calls.
    const char* pszFunction;
    TNameFunction pFunction;
    const char* pszArg1;
    // A second path, or for FixSlashes the slash to use; rows for functions of one path leave it
    // empty.
    const char* pszArg2;
    const char* pszExpected;
};

// IsSlash takes a single character, so the first one of the text is passed on.
const TNameFunction IS_SLASH = [](const char* pszArg, const char*)
{ return Text(IsSlash(pszArg[0])); };
// The second text holds the wanted slash as its first character, and both kinds in the path are
// turned into it.
const TNameFunction FIX_SLASHES = [](const char* pszArg1, const char* pszArg2)
{
    YString Path(pszArg1);
    return Text(FixSlashes(Path, pszArg2[0]));
};

// A path is split after its last slash of either kind: "a/b/c.txt" gives "a/b/" and "c.txt". The
// names "." and ".." count as folders, so their file name is empty. A colon also ends the path
// part, but GetFileName does not split there. Name and extension part at the last dot of the file
// name: "c.tar.gz" gives "c.tar" and "gz", while the dot in "a.b/c" belongs to a folder and does
// not count.
TEST(FileNames, Examples)
{
    // In GetRelativePath the base ends at its last slash: from "/a/x" only the folder a is left,
    // which gives "../b/y". FollowRelativePath takes the whole base as a folder: "/a/b" with
    // "../c" leaves b and gives "/a/c/". From "/a/b/c" four steps up leave c and b and then stay
    // at "/a/", so adding d gives "/a/d/". A second path that starts with a slash replaces the
    // base. Get83FileName cuts to 8 and 3 characters, so "longfilename.jpeg" becomes
    // "longfile.jpe", and it keeps the dot even without an extension.
    const TNameCase Cases[] = {
        // Both kinds are slashes, but only '/' starts an absolute path.
        {"IsSlash", IS_SLASH, "/", "", "true"},
        {"IsSlash", IS_SLASH, "\\", "", "true"},
        {"IsSlash", IS_SLASH, ":", "", "false"},
        {"IsAbsolutePath", One<IsAbsolutePath>, "/", "", "true"},
        {"IsAbsolutePath", One<IsAbsolutePath>, "/a/b", "", "true"},
        {"IsAbsolutePath", One<IsAbsolutePath>, "\\a", "", "false"},
        {"IsAbsolutePath", One<IsAbsolutePath>, "a/b", "", "false"},
        {"IsAbsolutePath", One<IsAbsolutePath>, "", "", "false"},
        {"FixSlashes", FIX_SLASHES, "a\\b/c\\", "/", "a/b/c/"},
        {"FixSlashes", FIX_SLASHES, "a\\b/c", "\\", "a\\b\\c"},

        {"UnslashFolderName", InPlace<UnslashFolderName>, "a//", "", "a/"},
        {"UnslashFolderName", InPlace<UnslashFolderName>, "a\\", "", "a"},
        {"UnslashFolderName", InPlace<UnslashFolderName>, "a", "", "a"},
        {"UnslashFolderName", InPlace<UnslashFolderName>, "", "", ""},
        {"SlashFolderName", InPlace<SlashFolderName>, "", "", ""},
        {"SlashFolderName", InPlace<SlashFolderName>, "a\\", "", "a\\"},
        {"SlashFolderName", InPlace<SlashFolderName>, "a", "", "a/"},
        {"SlashFolderName", InPlace<SlashFolderName>, "a/", "", "a/"},
        {"UnslashedFolderName", One<UnslashedFolderName>, "/r/m/", "", "/r/m"},
        {"UnslashedFolderName", One<UnslashedFolderName>, "/", "", ""},
        {"SlashedFolderName", One<SlashedFolderName>, "/r/m", "", "/r/m/"},
        {"SlashedFolderName", One<SlashedFolderName>, "", "", ""},

        {"IsNetworkPath", One<IsNetworkPath>, "\\\\server\\share", "", "true"},
        {"IsNetworkPath", One<IsNetworkPath>, "\\\\", "", "true"},
        {"IsNetworkPath", One<IsNetworkPath>, "\\", "", "false"},
        {"IsNetworkPath", One<IsNetworkPath>, "//server", "", "false"},
        {"IsLocalDrivePath", One<IsLocalDrivePath>, "X:/a", "", "true"},
        {"IsLocalDrivePath", One<IsLocalDrivePath>, "c:\\", "", "true"},
        {"IsLocalDrivePath", One<IsLocalDrivePath>, "X:", "", "false"},
        {"IsLocalDrivePath", One<IsLocalDrivePath>, "X:a", "", "false"},
        {"IsLocalDrivePath", One<IsLocalDrivePath>, "1:/", "", "false"},
        {"IsValidFileName", One<IsValidFileName>, "a b.txt", "", "true"},
        {"IsValidFileName", One<IsValidFileName>, ".profile", "", "true"},
        {"IsValidFileName", One<IsValidFileName>, "", "", "false"},
        {"IsValidFileName", One<IsValidFileName>, "a?b", "", "false"},
        {"IsValidFileName", One<IsValidFileName>, "a\"b", "", "false"},
        {"IsValidFileName", One<IsValidFileName>, "a*b", "", "false"},
        {"IsValidFileName", One<IsValidFileName>, "a/b", "", "false"},
        {"IsValidFileName", One<IsValidFileName>, "a:b", "", "false"},
        {"IsValidFileName", One<IsValidFileName>, "a<b", "", "false"},
        {"IsValidFileName", One<IsValidFileName>, "a>b", "", "false"},
        {"IsValidFileName", One<IsValidFileName>, "a\\b", "", "false"},
        {"IsValidFileName", One<IsValidFileName>, "a|b", "", "false"},

        {"GetFilePath", One<GetFilePath>, "a/b/c.txt", "", "a/b/"},
        {"GetFilePath", One<GetFilePath>, "a\\b\\c.txt", "", "a\\b\\"},
        {"GetFilePath", One<GetFilePath>, "c.txt", "", ""},
        {"GetFilePath", One<GetFilePath>, "X:c.txt", "", "X:"},
        {"GetFilePath", One<GetFilePath>, "/c.txt", "", "/"},
        {"GetFilePath", One<GetFilePath>, "a/", "", "a/"},
        {"GetFilePath", One<GetFilePath>, ".", "", "."},
        {"GetFilePath", One<GetFilePath>, "..", "", ".."},
        {"GetFileName", One<GetFileName>, "a/b/c.txt", "", "c.txt"},
        {"GetFileName", One<GetFileName>, "a\\c.txt", "", "c.txt"},
        {"GetFileName", One<GetFileName>, "X:c.txt", "", "X:c.txt"},
        {"GetFileName", One<GetFileName>, "a/", "", ""},
        {"GetFileName", One<GetFileName>, ".", "", ""},
        {"GetFileName", One<GetFileName>, "..", "", ""},
        {"GetLastFolderName", One<GetLastFolderName>, "/r/m/data/", "", "data"},
        {"GetLastFolderName", One<GetLastFolderName>, "/r/m", "", "m"},
        {"GetFileNameName", One<GetFileNameName>, "/x/.profile", "", ""},
        {"GetFileNameName", One<GetFileNameName>, "c.tar.gz", "", "c.tar"},
        {"GetFileNameName", One<GetFileNameName>, "c.", "", "c"},
        {"GetFileNameName", One<GetFileNameName>, "a.b/c", "", "c"},
        {"GetFileNameName", One<GetFileNameName>, ".", "", ""},
        {"GetFileExtension", One<GetFileExtension>, "/x/.profile", "", "profile"},
        {"GetFileExtension", One<GetFileExtension>, "a.b/c", "", ""},
        {"GetFileExtension", One<GetFileExtension>, "c.tar.gz", "", "gz"},
        {"GetFileExtension", One<GetFileExtension>, "c.", "", ""},
        {"GetFileExtension", One<GetFileExtension>, "..", "", ""},
        {"Get83FileName", One<Get83FileName>, "/x/longfilename.jpeg", "", "longfile.jpe"},
        {"Get83FileName", One<Get83FileName>, "name", "", "name."},
        {"Get83FileName", One<Get83FileName>, "Mixed.Tga", "", "Mixed.Tga"},
        {"Get83FileName", One<Get83FileName>, "", "", "."},

        {"GetRelativePath", Two<GetRelativePath>, "X:/a/b/", "X:/a/c/d", "../c/d"},
        {"GetRelativePath", Two<GetRelativePath>, "/r/m/", "/r/m/data/x.bin", "data/x.bin"},
        {"GetRelativePath", Two<GetRelativePath>, "", "/a", "/a"},
        {"GetRelativePath", Two<GetRelativePath>, "X:/a/", "Y:/a/b", "Y:/a/b"},
        {"GetRelativePath", Two<GetRelativePath>, "a/b/", "a/c", "../c"},
        // Paths rooted at '/' share their first slash; first folders that
        // differ must not be taken for common ones.
        {"GetRelativePath", Two<GetRelativePath>, "/a/x", "/b/y", "../b/y"},
        {"GetRelativePath", Two<GetRelativePath>, "/ab/", "/ac/x", "../ac/x"},

        {"FollowRelativePath", Two<FollowRelativePath>, "/r/m/", "images", "/r/m/images/"},
        {"FollowRelativePath", Two<FollowRelativePath>, "/a/b", "../c", "/a/c/"},
        {"FollowRelativePath", Two<FollowRelativePath>, "/a/b", "..\\c", "/a/c/"},
        {"FollowRelativePath", Two<FollowRelativePath>, "/a/b", "./", "/a/b/"},
        {"FollowRelativePath", Two<FollowRelativePath>, "/a/b", "", "/a/b/"},
        // A first-level folder is never left upwards.
        {"FollowRelativePath", Two<FollowRelativePath>, "/a", "../..", "/a/"},
        {"FollowRelativePath", Two<FollowRelativePath>, "/a/b/c", "../../../../d", "/a/d/"},
        {"FollowRelativePath", Two<FollowRelativePath>, "/", "x", "/x/"},
        {"FollowRelativePath", Two<FollowRelativePath>, "", "..", "/"},
        {"FollowRelativePath", Two<FollowRelativePath>, "/q", "/x//y", "/x/y/"},
        {"FollowRelativePath", Two<FollowRelativePath>, "/q", "/..", "/"},
        {"FollowRelativePath", Two<FollowRelativePath>, "a/b", "c", "a/b/c/"},
    };
    // The loop goes on after a failed row, and the message spells out the call with both
    // arguments.
    for (const TNameCase& Case : Cases)
        EXPECT_EQ(Case.pFunction(Case.pszArg1, Case.pszArg2), Case.pszExpected)
            << Case.pszFunction << "(\"" << Case.pszArg1 << "\", \"" << Case.pszArg2 << "\")";
}

TEST(FileNames, FolderFormsOfAListChangeEveryItem)
{
    // The three items are a name without a slash, one with a slash and an empty one.
    YStrings Folders;
    Folders.AddLast(YString("a"));
    Folders.AddLast(YString("b/"));
    Folders.AddLast(YString(""));
    // Only "a" gains a slash. The empty name stays empty, since a slash alone would make it the
    // root folder.
    SlashFolderNames(Folders);
    EXPECT_EQ(Items(Folders), (std::vector<std::string>{"a/", "b/", ""}));
    // This works on the result of the call above, so each of the two names loses its one slash and
    // the empty one has none to lose.
    UnslashFolderNames(Folders);
    EXPECT_EQ(Items(Folders), (std::vector<std::string>{"a", "b", ""}));
}

struct TSequenceCase
{
    const char* pszPath;
    // The folders that the call must add, without the item that was in the list before.
    std::vector<std::string> Expected;
};

TEST(FileNames, CreateFoldersSequenceListsFoldersOutermostFirstWithoutTheRoot)
{
    // Each entry reaches to the next slash and includes it, so "/r/m/data" gives three folders,
    // with or without a closing slash. The order matters to a caller that creates them, because a
    // folder can only be made inside one that exists. The slashes stay as they were written, and
    // an empty path or the root alone adds nothing.
    const TSequenceCase Cases[] = {
        {"/r/m/data", {"/r/", "/r/m/", "/r/m/data/"}},
        {"/r/m/data/", {"/r/", "/r/m/", "/r/m/data/"}},
        {"a/b", {"a/", "a/b/"}},
        {"a\\b\\", {"a\\", "a\\b\\"}},
        {"", {}},
        {"/", {}},
    };
    for (const TSequenceCase& Case : Cases)
    {
        YStrings Folders;
        // An item that is already there shows that the new folders go in front of it and that it
        // is not removed.
        Folders.AddLast(YString("kept"));
        // The returned iterator stands on the first added folder, from which a caller can walk
        // through the new ones.
        const TListIterator<YString> First = CreateFoldersSequence(Case.pszPath, Folders, false);

        std::vector<std::string> Expected = Case.Expected;
        // The old item is expected last, also in the cases that add nothing.
        Expected.push_back("kept");
        EXPECT_EQ(Items(Folders), Expected) << Case.pszPath;
        // When nothing was added the iterator must be invalid, even though the list is not empty;
        // pointing at "kept" would pass off an old item as a new folder.
        if (Case.Expected.empty())
            EXPECT_FALSE(First.IsValid()) << Case.pszPath;
        else
            EXPECT_EQ(First.m_pItem, Folders.GetFirst().m_pItem) << Case.pszPath;
    }
}

TEST(FileNames, CreateFoldersSequenceWithClearReplacesTheList)
{
    YStrings Folders;
    Folders.AddLast(YString("old"));
    // With true the old item is dropped first, so the list holds just the folders of this path.
    CreateFoldersSequence("/r/m", Folders, true);
    EXPECT_EQ(Items(Folders), (std::vector<std::string>{"/r/", "/r/m/"}));
}

} // namespace
