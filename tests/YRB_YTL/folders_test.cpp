/*
 * Runs the folder functions on real folders, files and links and checks three things: the answer,
 * what is left on disk, and the shared error text. FoldersTest adds helpers for making folders and
 * links below the fixture's own folder, and CopyFolderTest puts a small source tree on top of
 * that. Tests that move the working folder first create a guard that moves it back, and tests with
 * link targets elsewhere create a second folder that removes itself. Because the error text
 * outlives a call, code that provokes an error clears it before later checks read it. The file
 * system gives entries in no fixed order, so listings are mostly sorted before they are compared.
 */
#include "YRB_YTL/folders.h"

#include "YRB_YTL/debug.h"
#include "YRB_YTL/exceptions.h"
#include "YRB_YTL/file.h"
#include "support/temp_folder.h"
#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{

using TNames = std::vector<std::string>;

// The working folder is process state: every test that moves it puts it back.
class TWorkingFolderGuard
{
public:
    // The folder to return to is read here, so the guard has to be created before a test's first
    // chdir or SetWorkingDirectory. Created later, it would bring back the folder the test had
    // moved to.
    TWorkingFolderGuard()
    {
        char szBuffer[PATH_MAX];
        EXPECT_NE(getcwd(szBuffer, sizeof(szBuffer)), nullptr);
        m_Folder = szBuffer;
    }
    ~TWorkingFolderGuard()
    {
        // A destructor has no result to return, so a failed return is recorded with ADD_FAILURE.
        // Tests that follow in the same process would otherwise start from the wrong folder.
        if (chdir(m_Folder.c_str()) != 0)
            ADD_FAILURE() << "cannot return to " << m_Folder;
    }

private:
    std::string m_Folder;
};

// A second private folder, for things that lie outside the tree under test.
class TOutsideFolder
{
public:
    TOutsideFolder()
    {
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer and not a
        // literal. Afterwards Template holds the name of the folder that was really created, which
        // is why it is copied only then.
        std::string Template = std::filesystem::temp_directory_path().string() + "/yrb_out_XXXXXX";
        EXPECT_NE(mkdtemp(Template.data()), nullptr);
        m_Folder = Template;
    }
    ~TOutsideFolder() { std::filesystem::remove_all(m_Folder); }

    const std::string& Folder() const { return m_Folder; }

private:
    std::string m_Folder;
};

// Compares by byte value, so expected lists must be written in that order: a dot comes before
// capitals and capitals before small letters, as in ".hidden", "B.JPG", "a.jpg". A slash also
// sorts before letters, which puts full paths ahead of "kept".
TNames Sorted(const YStrings& List)
{
    TNames Names;
    for (TListConstIterator<YString> Iter = List.GetFirst(); Iter.IsValid(); Iter = Iter.GetNext())
        Names.emplace_back(*Iter);
    std::sort(Names.begin(), Names.end());
    return Names;
}

// Keeps the order of the list itself, for the tests in which that order is the result, such as
// parents coming before their children.
TNames InOrder(const YStrings& List)
{
    TNames Names;
    for (TListConstIterator<YString> Iter = List.GetFirst(); Iter.IsValid(); Iter = Iter.GetNext())
        Names.emplace_back(*Iter);
    return Names;
}

std::string ErrorText()
{
    // The text is copied out, so the value stays usable after the shared text has been cleared.
    return std::string(GetErrorText());
}

// The operation must throw and leave exactly the message; the text is cleared afterwards.
void ExpectError(const std::function<void()>& Operation, const std::string& Message)
{
    // Starting from an empty text makes sure that the message compared below was left by this
    // operation and not by an earlier one.
    GetErrorText() = "";
    EXPECT_THROW(Operation(), T_YRB_Exception);
    EXPECT_EQ(ErrorText(), Message);
    GetErrorText() = "";
}

// lstat looks at the link and not at what it points to, so a dangling link still counts and a
// missing path gives false. Pass the name without a trailing slash, since a slash would make the
// system resolve the link first.
bool IsLink(const std::string& Path)
{
    struct stat Status;
    return lstat(Path.c_str(), &Status) == 0 && S_ISLNK(Status.st_mode);
}

class FoldersTest : public TTempFolderTest
{
protected:
    // mkdir makes one level, so parents have to be made first: "data" before "data/a". A failed
    // ASSERT in a helper leaves only the helper, and the calling test goes on.
    void MakeFolder(const char* pszName) const
    {
        ASSERT_EQ(mkdir(Path(pszName), 0755), 0) << pszName;
    }
    // The target is stored as written and need not exist. A relative target counts from the folder
    // that holds the link, so "real" in "d/to_folder" means d/real, whatever the working folder
    // is.
    void MakeLink(const std::string& Target, const char* pszName) const
    {
        ASSERT_EQ(symlink(Target.c_str(), Path(pszName)), 0) << pszName;
    }
    std::string PathOf(const char* pszName) const { return std::string(Path(pszName)); }
    // The folder as getcwd spells it, for comparing with the working folder.
    std::string RealFolder() const
    {
        char szBuffer[PATH_MAX];
        // The path of the temporary folder may itself lead through a link, while getcwd reports
        // the resolved path. Without realpath the comparison could fail on spelling alone.
        EXPECT_NE(realpath(Folder(), szBuffer), nullptr);
        return szBuffer;
    }
};

TEST_F(FoldersTest, WorkingDirectoryIsSlashedInBothNames)
{
    TWorkingFolderGuard Guard;
    // Zero is the answer for success. Both getters are then expected to give the folder with one
    // slash added, so callers can append a file name directly.
    ASSERT_EQ(SetWorkingDirectory(Folder(), false), 0);
    EXPECT_EQ(std::string(GetWorkingDirectory()), RealFolder() + "/");
    EXPECT_EQ(std::string(GetCurrentFolder()), RealFolder() + "/");
}

TEST_F(FoldersTest, SetWorkingDirectoryFailureHasCodeZero)
{
    TWorkingFolderGuard Guard;
    const YString Missing = Path("missing");
    // With false as second argument the failure throws. The expected message has code zero and
    // nothing after the dash, unlike the one from DeleteFolder, which carries errno.
    ExpectError([&] { SetWorkingDirectory(Missing, false); },
                "Error setting working directory \"" + std::string(Missing) +
                    "\" (error code: 0x00000000 - ).");
    const YString Before = GetWorkingDirectory();
    // With true the same failure is reported by a non-zero answer alone: there is no exception and
    // no text, and the working folder stays where it was.
    EXPECT_NE(SetWorkingDirectory(Missing, true), 0);
    EXPECT_EQ(ErrorText(), "");
    EXPECT_EQ(GetWorkingDirectory(), Before);
}

TEST_F(FoldersTest, FolderExistsOnlyForFolders)
{
    MakeFolder("d");
    MakeLink("d", "link");
    WriteBytes("f", "x");
    // Kept for the check after the loop: asking whether a folder exists, with either answer, must
    // not leave the process in another folder.
    const YString Before = GetWorkingDirectory();
    // A trailing slash and a link to a folder are both accepted. The empty name counts as missing
    // and does not stand for the working folder.
    const std::pair<YString, bool> Cases[] = {
        {Path("d"), true},        {Path("d/"), true},   {Path("link"), true}, {Path("f"), false},
        {Path("missing"), false}, {YString(""), false}, {YString("/"), true},
    };
    for (const auto& [FolderName, bExpected] : Cases)
        EXPECT_EQ(FolderExists(FolderName), bExpected) << static_cast<const char*>(FolderName);
    EXPECT_EQ(GetWorkingDirectory(), Before);
}

TEST_F(FoldersTest, FolderThatCannotBeEnteredCountsAsMissing)
{
    // Root passes permission checks on folders, so the closed folder below would still be entered
    // and the expectation could not hold.
    if (geteuid() == 0)
        GTEST_SKIP() << "every folder can be entered with root's rights";
    MakeFolder("closed");
    // Mode 0600 leaves read and write but takes away search permission, the one that entering a
    // folder needs. The folder is there, yet the answer must be false.
    ASSERT_EQ(chmod(Path("closed"), 0600), 0);
    EXPECT_FALSE(FolderExists(Path("closed")));
    chmod(Path("closed"), 0755);
}

TEST_F(FoldersTest, CreateFolderAcceptsExistingFolderOnly)
{
    EXPECT_TRUE(CreateFolder(Path("new/"), false));
    EXPECT_TRUE(FolderExists(Path("new")));
    // Creating a folder that already exists is a success and leaves no error text, so callers need
    // not ask first.
    EXPECT_TRUE(CreateFolder(Path("new"), false));
    EXPECT_EQ(ErrorText(), "");

    WriteBytes("file", "x");
    ExpectError([&] { CreateFolder(Path("file"), false); },
                "Error creating folder \"" + PathOf("file") + "\".");
    EXPECT_FALSE(CreateFolder(Path("file"), true));
    // CreateFolder makes one level: with "no" missing, "no/parent" cannot be created.
    // CreateFoldersTree is the function that fills in parents.
    EXPECT_FALSE(CreateFolder(Path("no/parent"), true));
    EXPECT_EQ(ErrorText(), "");
}

TEST_F(FoldersTest, CreateFoldersTreeCreatesMissingParents)
{
    EXPECT_TRUE(CreateFoldersTree(Path("p/q/r/"), false));
    EXPECT_TRUE(FolderExists(Path("p/q/r")));
    // The second call finds all three levels in place and still answers true, so the call can be
    // repeated.
    EXPECT_TRUE(CreateFoldersTree(Path("p/q/r"), false));
    EXPECT_EQ(ErrorText(), "");
}

TEST_F(FoldersTest, CreateFoldersTreeNeverCreatesFirstElement)
{
    TWorkingFolderGuard Guard;
    ASSERT_EQ(chdir(Folder()), 0);

    // The first element of a relative path is taken to exist already. For "a/b/c" the first folder
    // attempted is "a/b", which fails without "a", and so the message below names "a/b" and not
    // "a".
    EXPECT_FALSE(CreateFoldersTree("a/b/c", true));
    EXPECT_EQ(ErrorText(), "");
    ExpectError([] { CreateFoldersTree("a/b/c", false); }, "Error creating folder \"a/b\".");
    // A path of one element leaves nothing to create after the first is passed over: the answer is
    // true although no folder "z" appears.
    EXPECT_TRUE(CreateFoldersTree("z", false));
    EXPECT_FALSE(Exists("a"));
    EXPECT_FALSE(Exists("z"));

    MakeFolder("a");
    // Once "a" is there, the call that failed above creates both remaining levels.
    EXPECT_TRUE(CreateFoldersTree("a/b/c", false));
    EXPECT_TRUE(FolderExists(Path("a/b/c")));
}

TEST_F(FoldersTest, CreateFoldersTreeEndsAtParentReference)
{
    TWorkingFolderGuard Guard;
    MakeFolder("w");
    ASSERT_EQ(chdir(Path("w")), 0);
    // Seen from inside w, "../x/y" lies beside w. The parent reference is the element that already
    // exists, and both x and x/y are created.
    EXPECT_TRUE(CreateFoldersTree("../x/y", false));
    EXPECT_TRUE(FolderExists(Path("x/y")));
}

TEST_F(FoldersTest, EnlistFoldersGivesSlashedNamesWithoutDots)
{
    MakeFolder("data");
    MakeFolder("data/a");
    MakeFolder("data/b");
    WriteBytes("data/f.txt", "x");

    YStrings List;
    List.AddLast("kept");
    // The result points at the first name added by this call. The list was not emptied, so the
    // item before it must be "kept", the one that was there already.
    const TListIterator<YString> First = EnlistFolders(Path("data/*"), List, false, false);
    ASSERT_TRUE(First.IsValid());
    EXPECT_EQ(First.GetPrev().m_pItem, List.GetFirst().m_pItem);
    EXPECT_EQ(Sorted(List), (TNames{"a/", "b/", "kept"}));

    // The first flag asks for full paths and the second empties the list beforehand, so "kept" and
    // the bare names from the first call are gone.
    EnlistFolders(Path("data/*"), List, true, true);
    EXPECT_EQ(Sorted(List), (TNames{PathOf("data/a/"), PathOf("data/b/")}));

    // A missing folder and a mask without matches are treated alike: an invalid iterator, no
    // exception and no error text. The two names from the call above stay in the list.
    EXPECT_FALSE(EnlistFolders(Path("missing/*"), List, false, false).IsValid());
    EXPECT_FALSE(EnlistFolders(Path("data/x*"), List, false, false).IsValid());
    EXPECT_EQ(List.GetN(), 2u);
    EXPECT_EQ(ErrorText(), "");
}

TEST_F(FoldersTest, EnlistFilesMaskIsCaseSensitive)
{
    MakeFolder("d");
    // This folder matches "*.jpg" by name but is absent from the expected results, which shows
    // that a file listing leaves folders out.
    MakeFolder("d/sub.jpg");
    WriteBytes("d/a.jpg", "x");
    WriteBytes("d/B.JPG", "x");
    WriteBytes("d/.hidden", "x");
    // The mask "?.*" wants exactly one character before the dot, so it takes "a.jpg" and "B.JPG"
    // but not ".hidden". The mask "*" also takes names that begin with a dot.
    const std::pair<const char*, TNames> Cases[] = {
        {"*.JPG", {"B.JPG"}},
        {"*.jpg", {"a.jpg"}},
        {"?.*", {"B.JPG", "a.jpg"}},
        {"*", {".hidden", "B.JPG", "a.jpg"}},
    };
    for (const auto& [pszMask, Expected] : Cases)
    {
        YStrings List;
        EnlistFiles(Path("d/") + pszMask, List, false, true);
        EXPECT_EQ(Sorted(List), Expected) << pszMask;
    }
}

TEST_F(FoldersTest, ListingsFollowLinks)
{
    MakeFolder("d");
    MakeFolder("d/real");
    WriteBytes("d/file", "x");
    MakeLink("real", "d/to_folder");
    MakeLink("file", "d/to_file");
    // Nothing can be found behind this link, so it does not count as a folder. It is listed among
    // the files and not dropped.
    MakeLink("nowhere", "d/dangling");

    YStrings Folders, Files;
    EnlistFolders(Path("d/*"), Folders, false, true);
    EnlistFiles(Path("d/*"), Files, false, true);
    EXPECT_EQ(Sorted(Folders), (TNames{"real/", "to_folder/"}));
    EXPECT_EQ(Sorted(Files), (TNames{"dangling", "file", "to_file"}));
}

TEST_F(FoldersTest, UnknownEntryTypeIsLookedUp)
{
    MakeFolder("real");
    WriteBytes("file", "x");
    MakeLink("real", "link");
    struct TCase
    {
        const char* pszName;
        bool bFollowing;
        bool bNotFollowing;
    };
    // The link is the one case where the flag matters: it counts as a folder when links are
    // followed and as something else when they are not.
    const TCase Cases[] = {{"real", true, true}, {"file", false, false}, {"link", true, false}};
    for (const TCase& Case : Cases)
    {
        // Some file systems report DT_UNKNOWN in place of a type, and the function must then look
        // the entry up on disk. The entry is made by hand because the file system under the test
        // may well fill in the type.
        dirent Entry = {};
        Entry.d_type = DT_UNKNOWN;
        strcpy(Entry.d_name, Case.pszName);
        EXPECT_EQ(IsFolderEntry(Folder(), Entry, true), Case.bFollowing) << Case.pszName;
        EXPECT_EQ(IsFolderEntry(Folder(), Entry, false), Case.bNotFollowing) << Case.pszName;
    }
}

TEST_F(FoldersTest, EnlistFoldersRecListsTreeInPreOrder)
{
    MakeFolder("x");
    MakeFolder("x/a");
    MakeFolder("x/a/c");
    MakeFolder("x/b");
    YStrings List;
    EnlistFoldersRec(Path("x"), List, true);
    const TNames Names = InOrder(List);
    ASSERT_EQ(Names.size(), 4u);
    EXPECT_EQ(Names[0], PathOf("x/"));
    // The order of the siblings a and b depends on the file system, so both x, a, c, b and x, b,
    // a, c are right. What is fixed is that c comes directly after its parent a.
    const auto SubTree = std::find(Names.begin(), Names.end(), PathOf("x/a/"));
    ASSERT_NE(SubTree, Names.end());
    // Without this check the next line would read past the end of the vector if "x/a/" were the
    // last name.
    ASSERT_NE(SubTree + 1, Names.end());
    EXPECT_EQ(SubTree[1], PathOf("x/a/c/"));
    EXPECT_EQ(Sorted(List),
              (TNames{PathOf("x/"), PathOf("x/a/"), PathOf("x/a/c/"), PathOf("x/b/")}));
}

TEST_F(FoldersTest, EnlistFoldersRecEndsAtLinkCycle)
{
    MakeFolder("x");
    MakeFolder("x/a");
    // This link leads from x/a back to x, and the next one from x/a to itself. A walk that entered
    // either would come round again, so the expected list holds the two real folders and neither
    // link.
    MakeLink("..", "x/a/up");
    MakeLink(".", "x/a/self");
    YStrings List;
    EnlistFoldersRec(Path("x/"), List, true);
    EXPECT_EQ(InOrder(List), (TNames{PathOf("x/"), PathOf("x/a/")}));
}

TEST_F(FoldersTest, EnlistFilesRecListsEveryLevel)
{
    MakeFolder("x");
    MakeFolder("x/a");
    WriteBytes("x/1.txt", "x");
    WriteBytes("x/a/2.txt", "x");
    WriteBytes("x/a/3.dat", "x");
    YStrings List;
    List.AddLast("kept");
    // The mask applies on each level, so "2.txt" is found in x/a while "3.dat" is passed over. The
    // result points at "x/1.txt", since a folder's own files are added before those of its
    // sub-folders.
    const TListIterator<YString> First = EnlistFilesRec(Path("x/*.txt"), List, false);
    ASSERT_TRUE(First.IsValid());
    EXPECT_EQ(std::string(*First), PathOf("x/1.txt"));
    EXPECT_EQ(Sorted(List), (TNames{PathOf("x/1.txt"), PathOf("x/a/2.txt"), "kept"}));
}

TEST_F(FoldersTest, CleanFolderWithoutRecursionRemovesFilesAndAnswersFalse)
{
    MakeFolder("d");
    MakeFolder("d/sub");
    WriteBytes("d/f1", "x");
    WriteBytes("d/f2", "x");
    WriteBytes("d/sub/g", "x");

    // False means that something is left, here the sub-folder, and not that nothing was done: both
    // files are gone. It is also no error, so nothing is thrown although the last flag would allow
    // it.
    EXPECT_FALSE(CleanFolder(Path("d"), false, false));
    EXPECT_FALSE(Exists("d/f1"));
    EXPECT_FALSE(Exists("d/f2"));
    EXPECT_TRUE(Exists("d/sub/g"));
    EXPECT_FALSE(DeleteFolder(Path("d"), false, false));
    EXPECT_TRUE(Exists("d"));
    EXPECT_EQ(ErrorText(), "");

    // With recursion the sub-folder goes too and the answer turns true. The folder that was named
    // stays, which is the difference from DeleteFolder.
    EXPECT_TRUE(CleanFolder(Path("d/"), true, false));
    EXPECT_TRUE(Exists("d"));
    EXPECT_FALSE(Exists("d/sub"));
}

TEST_F(FoldersTest, RecursiveRemovalLeavesLinkedOutsideFolderAlone)
{
    TOutsideFolder Outside;
    const std::string OutsideFile = Outside.Folder() + "/keep.txt";
    const std::string InnerFile = Outside.Folder() + "/inner/x";
    ASSERT_EQ(mkdir((Outside.Folder() + "/inner").c_str(), 0755), 0);
    std::ofstream(InnerFile) << "x";
    // Both functions go through the same steps. They differ in the named folder itself, which
    // survives case 0, CleanFolder, and is gone after case 1.
    const std::function<bool(const char*)> Removals[] = {
        [](const char* pszFolder) { return CleanFolder(pszFolder, true, false); },
        [](const char* pszFolder) { return DeleteFolder(pszFolder, true, false); },
    };
    for (size_t szCase = 0; szCase < std::size(Removals); ++szCase)
    {
        SCOPED_TRACE(szCase == 0 ? "CleanFolder" : "DeleteFolder");
        // Written anew in each round, so that the second function is checked against a full file
        // whatever the first one did.
        std::ofstream(OutsideFile) << "outside";
        const std::string Tree = "t" + std::to_string(szCase);
        MakeFolder(Tree.c_str());
        MakeFolder((Tree + "/sub").c_str());
        WriteBytes((Tree + "/sub/g").c_str(), "x");
        // The outside folder can be reached at the top level, from a sub-folder and through a link
        // to a single file. Each link must go as an entry of the tree while its target stays.
        MakeLink(Outside.Folder(), (Tree + "/link_top").c_str());
        MakeLink(Outside.Folder(), (Tree + "/sub/link_inner").c_str());
        MakeLink(OutsideFile, (Tree + "/file_link").c_str());

        EXPECT_TRUE(Removals[szCase](Path(Tree.c_str())));
        EXPECT_EQ(Exists(Tree.c_str()), szCase == 0);
        EXPECT_FALSE(IsLink(PathOf((Tree + "/link_top").c_str())));
        EXPECT_FALSE(Exists((Tree + "/sub").c_str()));
        EXPECT_TRUE(std::filesystem::exists(InnerFile));
        std::ifstream Kept(OutsideFile);
        std::string Text;
        Kept >> Text;
        EXPECT_EQ(Text, "outside");
    }
}

TEST_F(FoldersTest, DeleteFolderNamedThroughALinkRemovesTheLinkOnly)
{
    TOutsideFolder Outside;
    const std::string OutsideFile = Outside.Folder() + "/keep.txt";
    std::ofstream(OutsideFile) << "outside";
    MakeLink(Outside.Folder(), "link");
    MakeLink(Outside.Folder(), "slashed");
    EXPECT_TRUE(DeleteFolder(Path("link"), true, false));
    // A trailing slash normally makes the system resolve the name to the folder behind the link.
    // The expected result is the same as without it: the link goes and the folder stays.
    EXPECT_TRUE(DeleteFolder(Path("slashed/"), true, true));
    EXPECT_FALSE(IsLink(PathOf("link")));
    EXPECT_FALSE(IsLink(PathOf("slashed")));
    EXPECT_TRUE(std::filesystem::exists(OutsideFile));
    EXPECT_TRUE(std::filesystem::exists(Outside.Folder()));
}

TEST_F(FoldersTest, DeleteFolderOfWorkingFolderMovesToParent)
{
    TWorkingFolderGuard Guard;
    MakeFolder("w");
    ASSERT_EQ(chdir(Path("w")), 0);
    // The folder to delete is the one the process stands in, spelled as getcwd gives it. The
    // process must end up in the parent, because a removed folder leaves getcwd nothing to report.
    EXPECT_TRUE(DeleteFolder((RealFolder() + "/w").c_str(), true, false));
    EXPECT_FALSE(Exists("w"));
    EXPECT_EQ(std::string(GetWorkingDirectory()), RealFolder() + "/");
}

TEST_F(FoldersTest, DeleteFolderFailureCarriesErrno)
{
    const YString Missing = Path("missing/");
    // Code 2 is ENOENT, the errno for a path that does not exist. The message repeats the name as
    // it was passed, trailing slash included.
    ExpectError([&] { DeleteFolder(Missing, true, false); }, "Error deleting folder \"" +
                                                                 std::string(Missing) +
                                                                 "\" (error code: 0x00000002 - ).");
    EXPECT_FALSE(DeleteFolder(Missing, true, true));
    EXPECT_EQ(ErrorText(), "");
}

class CopyFolderTest : public FoldersTest
{
protected:
    // The empty folder shows that folders are copied for their own sake and not just as a way to
    // files.
    void MakeSource()
    {
        MakeFolder("s");
        MakeFolder("s/sub");
        MakeFolder("s/empty");
        WriteBytes("s/f.txt", "abc");
        // The length is given because the bytes start with a zero, at which a plain C string would
        // end. The copy has to carry all three bytes.
        WriteBytes("s/sub/g.bin", std::string("\0\1\2", 3));
    }
};

TEST_F(CopyFolderTest, CopiesTreeWithContents)
{
    MakeSource();
    // Here the last flag asks for exceptions, the reverse of CreateFolder and DeleteFolder, where
    // true keeps them quiet. Without a filter the whole tree is copied.
    CopyFolder(Path("s"), Path("t"), nullptr, nullptr, true);
    EXPECT_EQ(ReadBytes("t/f.txt"), "abc");
    EXPECT_EQ(ReadBytes("t/sub/g.bin"), std::string("\0\1\2", 3));
    EXPECT_TRUE(FolderExists(Path("t/empty")));
    EXPECT_EQ(ErrorText(), "");
}

TEST_F(CopyFolderTest, CopiesLinksAsLinksAndEndsOnCycle)
{
    MakeSource();
    // This link and the next both lead back to s, one by a relative and one by an absolute path.
    // Following either while copying would go round without end.
    MakeLink("..", "s/sub/up");
    MakeLink(PathOf("s"), "s/sub/absolute");
    MakeLink("f.txt", "s/file_link");
    CopyFolder(Path("s/"), Path("t/"), nullptr, nullptr, true);

    for (const char* pszLink : {"t/sub/up", "t/sub/absolute", "t/file_link"})
        EXPECT_TRUE(IsLink(PathOf(pszLink))) << pszLink;
    // The stored target is copied unchanged, so ".." inside the copy now leads to t and no longer
    // to s.
    EXPECT_EQ(std::filesystem::read_symlink(PathOf("t/sub/up")), "..");
    EXPECT_EQ(std::filesystem::read_symlink(PathOf("t/file_link")), "f.txt");
    size_t szFolders = 0;
    // The iterator does not enter linked folders, but is_directory looks through a link, so links
    // have to be excluded by hand. What remains is "sub" and "empty", hence two.
    for (const auto& Entry : std::filesystem::recursive_directory_iterator(PathOf("t")))
        szFolders += Entry.is_directory() && !Entry.is_symlink();
    EXPECT_EQ(szFolders, 2u);
}

TEST_F(CopyFolderTest, FilterSkipsFoldersAndFiles)
{
    MakeSource();
    WriteBytes("s/skip.tmp", "x");
    using TCalls = std::vector<std::pair<std::string, bool>>;
    TCalls Calls;
    // The filter captures nothing: its log reaches it through the user pointer handed to
    // CopyFolder. False skips the entry. Folder paths arrive with a trailing slash, which is why
    // "/sub/" matches the folder itself.
    const TCopyFolderFilter Filter = [](const YString& Path, bool bFile, void* pUser)
    {
        static_cast<TCalls*>(pUser)->emplace_back(std::string(Path), bFile);
        const std::string Name(Path);
        return Name.find("/sub/") == std::string::npos && Name.find(".tmp") == std::string::npos;
    };
    CopyFolder(Path("s"), Path("t"), Filter, &Calls, true);

    std::sort(Calls.begin(), Calls.end());
    // "s/sub/g.bin" is missing because a refused folder is not entered, so its contents are not
    // asked about. The source folder s itself is not put to the filter either.
    EXPECT_EQ(Calls, (TCalls{{PathOf("s/empty/"), false},
                             {PathOf("s/f.txt"), true},
                             {PathOf("s/skip.tmp"), true},
                             {PathOf("s/sub/"), false}}));
    EXPECT_TRUE(Exists("t/f.txt"));
    EXPECT_TRUE(Exists("t/empty"));
    EXPECT_FALSE(Exists("t/sub"));
    EXPECT_FALSE(Exists("t/skip.tmp"));
}

TEST_F(CopyFolderTest, ErrorsArePassedOnOnlyWithThrowFlag)
{
    MakeSource();
    WriteBytes("blocked", "x");
    // A file stands where the target folder should be. The message shows the target with a slash
    // added, though it was passed without one.
    ExpectError([&] { CopyFolder(Path("s"), Path("blocked"), nullptr, nullptr, true); },
                "Error creating folder \"" + PathOf("blocked") + "/\".");
    CopyFolder(Path("s"), Path("blocked"), nullptr, nullptr, false);
    EXPECT_EQ(ErrorText(), "");

    // A folder where a file should go stops that file only.
    MakeFolder("t");
    MakeFolder("t/f.txt");
    EXPECT_THROW(CopyFolder(Path("s"), Path("t"), nullptr, nullptr, true), T_YRB_Exception);
    // ExpectError is not used for this throw, so its text has to be cleared by hand before the
    // next check for an empty text.
    GetErrorText() = "";
    CopyFolder(Path("s"), Path("t"), nullptr, nullptr, false);
    EXPECT_EQ(ErrorText(), "");
    EXPECT_EQ(ReadBytes("t/sub/g.bin"), std::string("\0\1\2", 3));
}

// Everything under the folder: each entry's relative path with its bytes, its
// link target or a mark for a folder.
std::map<std::string, std::string> TreeOf(const std::string& Folder)
{
    std::map<std::string, std::string> Tree;
    for (const auto& Entry : std::filesystem::recursive_directory_iterator(Folder))
    {
        // Names are relative, such as "sub/g.bin", and the map sorts them, so two snapshots
        // compare equal whatever order the entries were read in.
        const std::string Name = Entry.path().lexically_relative(Folder).string();
        // The link test has to come first: is_directory looks through links and would record a
        // link to a folder as a folder.
        if (Entry.is_symlink())
            Tree[Name] = "-> " + std::filesystem::read_symlink(Entry.path()).string();
        else if (Entry.is_directory())
            Tree[Name] = "<folder>";
        else
        {
            std::ifstream File(Entry.path(), std::ios::binary);
            Tree[Name].assign(std::istreambuf_iterator<char>(File),
                              std::istreambuf_iterator<char>());
        }
    }
    return Tree;
}

// The unit copies to and from the USB stick with these functions: a copy onto
// itself would empty the source, one into itself would nest without end.
TEST_F(CopyFolderTest, CopiesOntoThemselvesAreRefusedAndTouchNothing)
{
    MakeSource();
    // A hard link is the same file under a second, equally real name. Comparing paths, even
    // resolved ones, cannot show that, so this case needs the identity of the file.
    ASSERT_EQ(link(Path("s/f.txt"), Path("s/hard.txt")), 0);
    MakeLink("f.txt", "s/soft.txt");
    MakeLink("s", "to_s");
    struct TCase
    {
        const char* pszWhat;
        bool bFolder; // CopyFolder of "s", else TFile::Copy of "s/f.txt"
        const char* pszTarget;
    };
    const TCase Cases[] = {
        {"file, same path", false, "s/f.txt"},
        {"file, other spelling", false, "s/./sub/../f.txt"},
        {"file, hard link", false, "s/hard.txt"},
        {"file, symbolic link", false, "s/soft.txt"},
        {"folder onto itself", true, "s"},
        {"folder onto itself, slashed", true, "s/"},
        {"folder through a link", true, "to_s"},
        {"folder into its sub-folder", true, "s/sub"},
        {"folder into a new sub-folder", true, "s/new"},
        {"folder deep into itself", true, "to_s/sub/new/deeper"},
    };
    // TFile::Copy is called without a throw flag, so bThrow matters for folders alone. That is why
    // the silent round further down leaves the file cases out.
    const auto Copy = [this](const TCase& Case, bool bThrow)
    {
        if (Case.bFolder)
            CopyFolder(Path("s"), Path(Case.pszTarget), nullptr, nullptr, bThrow);
        else
            TFile::Copy(Path("s/f.txt"), Path(Case.pszTarget));
    };
    // Taken after all links are in place and over the whole test folder, so an emptied source or a
    // stray new folder would show up as a difference.
    const std::map<std::string, std::string> Before = TreeOf(Text(Folder()));
    for (const TCase& Case : Cases)
    {
        const std::string Error =
            Case.bFolder ? "Unable to copy folder \"" + PathOf("s") + "\" into itself"
                         : "Unable to copy file \"" + PathOf("s/f.txt") + "\" onto itself";
        // The message names the target as the caller spelled it, for example
        // "to_s/sub/new/deeper", and not the resolved path.
        EXPECT_EQ(ErrorOf([&] { Copy(Case, true); }),
                  Error + " (\"" + PathOf(Case.pszTarget) + "\").")
            << Case.pszWhat;
        EXPECT_EQ(TreeOf(Text(Folder())), Before) << Case.pszWhat;
    }
    // Without the throw flag the refusal is silent, and still touches nothing.
    for (const TCase& Case : Cases)
        if (Case.bFolder)
        {
            EXPECT_EQ(ErrorTextOf([&] { Copy(Case, false); }), "") << Case.pszWhat;
            EXPECT_EQ(TreeOf(Text(Folder())), Before) << Case.pszWhat;
        }

    // A folder beside the source whose name begins the same is no part of it.
    CopyFolder(Path("s"), Path("s2"), nullptr, nullptr, true);
    EXPECT_EQ(ReadBytes("s2/f.txt"), "abc");
}

} // namespace
