#ifndef YRB_TESTS_SUPPORT_TEMP_FOLDER_H
#define YRB_TESTS_SUPPORT_TEMP_FOLDER_H

#include "YRB_YTL/debug.h"
#include "YRB_YTL/ystring.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Where this process makes its tests' folders: in TMPDIR (or /tmp), or, in
// a process that a test started (a death test's child, the case run again
// on a bench of its own), in that test's folder, which the test removes
// with everything in it. The environment passes it on; main sets it before
// any thread reads the environment.
void PlaceTestFolders();

// A fresh, private folder for each test, removed with everything in it
// afterwards. The test is also an outer block, so the thread's error text
// starts empty and none is left behind.
class TTempFolderTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    const YString& Folder() const { return m_Folder; }
    // The full path of a name inside the folder.
    YString Path(const char* pszName) const;

    // Whole files as bytes, for setting up and checking results.
    void WriteBytes(const char* pszName, const std::string& Bytes) const;
    std::string ReadBytes(const char* pszName) const;
    bool Exists(const char* pszName) const;
    // The names of the test folders that processes this test started made
    // inside its own.
    std::vector<std::string> ChildFolders() const;

private:
    TOuterBlockGuard m_Guard;
    // Where the folder lies, given back for the processes of later tests.
    std::string m_Place;
    YString m_Folder;
};

#endif
