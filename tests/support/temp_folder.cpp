/*
 * Gives each test a private folder and passes its location to child processes through one
 * environment variable. PlaceTestFolders must run first, since SetUp fails without the variable;
 * SetUp then points it at the new folder and TearDown restores it. The file helpers resolve names
 * against that folder.
 */
#include "support/temp_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace
{

const char PLACE_VARIABLE[] = "YRB_TEST_FOLDERS_IN";
const std::string FOLDER_PREFIX = "yrb_test_";

} // namespace

void PlaceTestFolders()
{
    const char* pszBase = getenv("TMPDIR");
    // The final 0 keeps a value already inherited from a parent test; an unset or empty TMPDIR
    // falls back to /tmp.
    setenv(PLACE_VARIABLE, pszBase && *pszBase ? pszBase : "/tmp", 0);
}

// While the test runs, the processes it starts make their folders in its
// own. The variable that main set only changes its value here, which a
// read of the environment on another thread survives.
void TTempFolderTest::SetUp()
{
    const char* pszPlace = getenv(PLACE_VARIABLE);
    ASSERT_NE(pszPlace, nullptr) << PLACE_VARIABLE << " is not set: main calls PlaceTestFolders";
    m_Place = pszPlace;
    std::string Template = m_Place + "/" + FOLDER_PREFIX + "XXXXXX";
    // mkdtemp replaces the X characters in place, so Template holds the real path from here on.
    ASSERT_NE(mkdtemp(Template.data()), nullptr) << "cannot make a folder from " << Template;
    m_Folder = Template.c_str();
    setenv(PLACE_VARIABLE, Template.c_str(), 1);
}

void TTempFolderTest::TearDown()
{
    // GoogleTest calls TearDown even after a fatal failure in SetUp; an empty name means no folder
    // was made and the variable was never changed.
    if (m_Folder.IsEmpty())
        return;
    setenv(PLACE_VARIABLE, m_Place.c_str(), 1);
    // remove_all does not follow symbolic links, so nothing outside is touched.
    std::error_code Error;
    std::filesystem::remove_all(static_cast<const char*>(m_Folder), Error);
    EXPECT_FALSE(Error) << "cannot remove " << static_cast<const char*>(m_Folder) << ": "
                        << Error.message();
}

YString TTempFolderTest::Path(const char* pszName) const
{
    return m_Folder + "/" + pszName;
}

void TTempFolderTest::WriteBytes(const char* pszName, const std::string& Bytes) const
{
    std::ofstream File(static_cast<const char*>(Path(pszName)), std::ios::binary);
    File.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
    ASSERT_TRUE(File.good()) << "cannot write " << pszName;
}

std::string TTempFolderTest::ReadBytes(const char* pszName) const
{
    std::ifstream File(static_cast<const char*>(Path(pszName)), std::ios::binary);
    // ASSERT_TRUE needs a void function, so an unreadable file is recorded as a failure and yields
    // an empty string.
    EXPECT_TRUE(File.is_open()) << "cannot read " << pszName;
    return std::string(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
}

bool TTempFolderTest::Exists(const char* pszName) const
{
    struct stat Status;
    // stat follows symbolic links, so a dangling link counts as absent.
    return stat(Path(pszName), &Status) == 0;
}

std::vector<std::string> TTempFolderTest::ChildFolders() const
{
    std::vector<std::string> Names;
    for (const auto& Entry : std::filesystem::directory_iterator(static_cast<const char*>(m_Folder)))
    {
        const std::string Name = Entry.path().filename().string();
        if (Entry.is_directory() && Name.compare(0, FOLDER_PREFIX.size(), FOLDER_PREFIX) == 0)
            Names.push_back(Name);
    }
    return Names;
}
