#include "support/temp_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

void TTempFolderTest::SetUp()
{
    const char* pszBase = getenv("TMPDIR");
    std::string Template = std::string(pszBase && *pszBase ? pszBase : "/tmp") + "/yrb_test_XXXXXX";
    ASSERT_NE(mkdtemp(Template.data()), nullptr) << "cannot make a folder from " << Template;
    m_Folder = Template.c_str();
}

void TTempFolderTest::TearDown()
{
    if (m_Folder.IsEmpty())
        return;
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
    EXPECT_TRUE(File.is_open()) << "cannot read " << pszName;
    return std::string(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
}

bool TTempFolderTest::Exists(const char* pszName) const
{
    struct stat Status;
    return stat(Path(pszName), &Status) == 0;
}
