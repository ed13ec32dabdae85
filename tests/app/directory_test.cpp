/*
 * Checks folder listing and the number for the next file name against real folders, made by the
 * fixture below a temporary folder. The numbering tests compare UniqueIndexFileName with
 * hand-worked results. The listing tests gather a Directory into a map sorted by name, so the
 * order in which the file system returns entries does not matter.
 */
#include "app/directory.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <climits>
#include <iterator>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

using TEntries = std::map<std::string, bool>;

class DirectoryTest : public TTempFolderTest
{
protected:
    // Names ending in "/" become folders, the others empty files.
    YString MakeFolderWith(const std::string& Folder, const std::vector<std::string>& Names) const
    {
        // mkdir makes one level and fails on an existing folder, so each call within a test needs
        // a new name, and a nested entry must come after its parent.
        EXPECT_EQ(mkdir(Path(Folder.c_str()), 0755), 0);
        for (const std::string& Name : Names)
        {
            const std::string Entry = Folder + "/" + Name;
            if (Name.back() == '/')
                EXPECT_EQ(mkdir(Path(Entry.c_str()), 0755), 0) << Entry;
            else
                WriteBytes(Entry.c_str(), "");
        }
        return Path(Folder.c_str());
    }

    static TEntries Collect(Directory& Listing)
    {
        TEntries Entries;
        // emplace refuses a name already in the map, so an entry returned twice fails here instead
        // of vanishing.
        for (const DirectoryEntity& Entity : Listing)
            EXPECT_TRUE(Entries.emplace(std::string(Entity.m_Name), Entity.m_bFolder).second)
                << "listed twice: " << static_cast<const char*>(Entity.m_Name);
        return Entries;
    }
};

TEST_F(DirectoryTest, UniqueIndexFollowsLargestNumberAfterPrefix)
{
    struct TCase
    {
        std::vector<std::string> Names;
        unsigned uExpected;
    };
    // The result is the largest number plus one, or 1 when no name counts. Digits must follow the
    // prefix directly: a sign or blank rules the name out. Folders count too. The prefix may stand
    // inside the name, where its first occurrence decides: "xIMG_5_IMG_9.png" gives 5 + 1 = 6. A
    // number too large for unsigned yields UINT_MAX and does not wrap to 0.
    const TCase Cases[] = {
        {{"IMG_001.png", "IMG_007.png", "IMG_x.png"}, 8},
        {{}, 1},
        {{"other_12.png"}, 1},
        {{"IMG_-1.png", "IMG_3.png"}, 4},
        {{"IMG_-1.png"}, 1},
        {{"IMG_ 5.png", "IMG_+6.png"}, 1},
        {{"IMG_12/", "IMG_3.png"}, 13},
        {{"xIMG_5_IMG_9.png"}, 6},
        {{"IMG_99999999999.png"}, UINT_MAX},
    };
    for (size_t szCase = 0; szCase < std::size(Cases); ++szCase)
    {
        const YString Folder = MakeFolderWith("c" + std::to_string(szCase), Cases[szCase].Names);
        EXPECT_EQ(UniqueIndexFileName(Folder, "IMG_"), Cases[szCase].uExpected)
            << "case " << szCase;
    }
    EXPECT_EQ(UniqueIndexFileName(Path("missing"), "IMG_"), 1u);
}

TEST_F(DirectoryTest, UniqueIndexCountsOnlyNamesWithText)
{
    const YString Folder = MakeFolderWith("p", {"P_3.qvh", "P_9.mrk"});
    EXPECT_EQ(UniqueIndexFileName(Folder, "P_", ".qvh"), 4u);
    EXPECT_EQ(UniqueIndexFileName(Folder, "P_", ".zip"), 1u);
    EXPECT_EQ(UniqueIndexFileName(Folder, "P_", ""), 10u);

    YStrings Texts;
    // An empty list matches no name; with several texts, one match is enough, so adding ".mrk"
    // brings in the 9.
    EXPECT_EQ(UniqueIndexFileName(Folder, "P_", Texts), 1u);
    Texts.AddLast(".qvh");
    EXPECT_EQ(UniqueIndexFileName(Folder, "P_", Texts), 4u);
    Texts.AddLast(".mrk");
    EXPECT_EQ(UniqueIndexFileName(Folder, "P_", Texts), 10u);
}

TEST_F(DirectoryTest, ListsEveryEntryWithTypeAsStreamReportsIt)
{
    const YString Folder = MakeFolderWith("d", {"a/", "f.txt"});
    // The target is relative to the link's own folder, so it leads to folder d/a. The link is
    // still expected as no folder, because its own type is reported, not its target's.
    ASSERT_EQ(symlink("a", Path("d/link")), 0);
    Directory Listing(Folder);
    const TEntries Expected = {
        {".", true}, {"..", true}, {"a", true}, {"f.txt", false}, {"link", false}};
    EXPECT_EQ(Collect(Listing), Expected);
    EXPECT_TRUE(Listing.AtEnd());
    // A second run starts over at the first entry.
    EXPECT_EQ(Collect(Listing), Expected);
}

TEST_F(DirectoryTest, OpenStatesAndIteratorEquality)
{
    Directory Listing(Path("missing"));
    EXPECT_TRUE(Listing.AtEnd());
    EXPECT_FALSE(Listing.Open());
    EXPECT_TRUE(Listing.begin() == Listing.end());
    EXPECT_TRUE(Directory::Iterator() == Directory::Iterator());

    const YString Other = MakeFolderWith("o", {"only"});
    ASSERT_TRUE(Listing.Open(Other));
    EXPECT_FALSE(Listing.AtEnd());
    Directory::Iterator Iter(&Listing);
    EXPECT_TRUE(Iter != Listing.end());
    // Two iterators on one listing differ while entries remain; they compare equal once at the
    // end.
    EXPECT_FALSE(Iter == Directory::Iterator(&Listing));

    // Opening another folder must not rewind the one still open.
    const YString Third = MakeFolderWith("third", {"x1", "x2"});
    ASSERT_TRUE(Listing.Open(Third));
    EXPECT_EQ(Collect(Listing),
              (TEntries{{".", true}, {"..", true}, {"x1", false}, {"x2", false}}));

    Listing.Close();
    EXPECT_TRUE(Listing.AtEnd());
    // Iter was made before the listing changed folders and closed, yet it now equals the end: it
    // follows the listing's state.
    EXPECT_TRUE(Iter == Listing.end());
}

} // namespace
