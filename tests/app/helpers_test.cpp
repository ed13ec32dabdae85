// The display texts: the version banner with the CU's firmware word, the free
// share of the project partition, the on and off texts and the reduction of
// numbers to few digits.

#include "app/helpers.h"

#include "YRB_YTL/critical_section.h"
#include "app/project_device_globals.h"

#include "support/cu_simulator_test.h"
#include "support/language_file.h"
#include "support/temp_folder.h"
#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdint>

namespace
{

// Checks helpers that turn device state, disk statistics, language strings and plain numbers into
// what the screens show. Each test first puts the state a helper reads into a known condition,
// then compares the exact result; only the bench test settles for a range. That state is global:
// the firmware word in the CU link, the function pointer used to ask the partition, and the loaded
// strings. It outlives a test, so the tests and fixtures that change it put it back afterwards.
const char* const BANNER = "ZU Rovozoz - ver. 8.0.52";

T_CU_Link& Link()
{
    return g_ProjectDeviceGlobals.m_CU_Link;
}

// Stands in for a connected unit by writing the first ID word directly. The lock is held until the
// function returns.
void SetFirmwareWord(unsigned uWord)
{
    TCriticalSectionLocker Locker(Link().m_StateLock);
    Link().m_CU_ID[0] = uWord;
}

TEST(VersionString, IsTheBannerWithTheFirmwareWordInEightHexDigits)
{
    SetFirmwareWord(255);
    EXPECT_EQ(Text(GetVersionString(false)), BANNER);
    EXPECT_EQ(Text(GetVersionString(true)), std::string(BANNER) + " (000000FF)");
    // The top bit is set and all eight digits are used, whereas 255 above needs six leading zeros.
    SetFirmwareWord(0xDEADBEEF);
    EXPECT_EQ(Text(GetVersionString(true)), std::string(BANNER) + " (DEADBEEF)");
    SetFirmwareWord(0);
}

class VersionStringOnCU : public TCuSimulatorTest
{
protected:
    void SetUp() override
    {
        TCuSimulatorTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so without this check
        // Allocate would still run.
        if (HasFatalFailure())
            return;
        ASSERT_EQ("", ErrorTextOf([] { Link().Allocate("eth0"); }));
    }

    void TearDown() override
    {
        // Undoes SetUp in reverse order. GoogleTest also calls TearDown after a failed SetUp, so
        // this can run before any Allocate.
        Link().Release();
        SetFirmwareWord(0);
        TCuSimulatorTest::TearDown();
    }
};

TEST_F(VersionStringOnCU, ShowsTheWordTheCUIdentifiedItselfWith)
{
    // Five words are set, but only the first may appear in the banner, with its leading zero kept.
    Sim().Request("set id 0x0801A2B3 1 2 3 4");
    ASSERT_TRUE(Link().Get_CU_ID());
    EXPECT_EQ(Text(GetVersionString(true)), std::string(BANNER) + " (0801A2B3)");
}

// ---------------------------------------------------------------------------

// A partition the test describes, in place of the project partition.
struct TFakePartition
{
    // The replacement is called through a plain function pointer and can carry no object, so its
    // state is static. Values stay from one test to the next; each test sets all it relies on.
    static inline fsblkcnt_t s_Blocks = 0;
    static inline fsblkcnt_t s_Free = 0;
    static inline int s_iResult = 0;
    static inline std::string s_Path;

    static int StatVFS(const char* pszPath, struct statvfs* pInfo)
    {
        s_Path = pszPath;
        *pInfo = {};
        pInfo->f_blocks = s_Blocks;
        pInfo->f_bfree = s_Free;
        // Differs from f_bfree on purpose: with 250 of 1000 blocks free, a share taken from
        // f_bavail would be 0.125 instead of 0.25.
        pInfo->f_bavail = s_Free / 2;
        if (s_iResult)
            errno = ENOENT;
        return s_iResult;
    }
};

class ProjectsFreeSpace : public testing::Test
{
protected:
    void SetUp() override { g_pProjectsStatVFS = TFakePartition::StatVFS; }
    void TearDown() override { g_pProjectsStatVFS = statvfs; }
};

TEST_F(ProjectsFreeSpace, IsTheShareOfFreeBlocksOfTheProjectPartition)
{
    // In the last case, 2^32 + 4 blocks cut to 32 bits would be 4, and the share 0.25 instead of
    // about 2.3e-10.
    const struct
    {
        fsblkcnt_t Blocks;
        fsblkcnt_t Free;
        double dShare;
    } Cases[] = {
        {1000, 250, 0.25},
        {1000, 1000, 1.0},
        {1000, 0, 0.0},
        // Full-width counts: in 32 bits both would be 0.
        {fsblkcnt_t(1) << 33, fsblkcnt_t(1) << 32, 0.5},
        {(fsblkcnt_t(1) << 32) + 4, 1, 1.0 / 4294967300.0},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(testing::Message() << Case.Free << " of " << Case.Blocks);
        TFakePartition::s_Blocks = Case.Blocks;
        TFakePartition::s_Free = Case.Free;
        TFakePartition::s_iResult = 0;
        EXPECT_DOUBLE_EQ(GetProjectsFreeSpace(), Case.dShare);
        EXPECT_EQ(TFakePartition::s_Path, "/mnt/hda1/");
    }
}

TEST_F(ProjectsFreeSpace, IsNaNWhenThePartitionCannotBeAsked)
{
    // The fake fills in these counts even when it fails, so a helper that ignored the result would
    // return 0.25, not NaN.
    TFakePartition::s_Blocks = 1000;
    TFakePartition::s_Free = 250;
    TFakePartition::s_iResult = -1;
    EXPECT_TRUE(std::isnan(GetProjectsFreeSpace()));
}

TEST(ProjectsFreeSpaceOnBench, IsAShareOfTheMountedProjectPartition)
{
    ASSERT_TRUE(IsOnBench());
    TMountedDisk Disk("/dev/hdc1", "/mnt/hda1");
    const double dShare = GetProjectsFreeSpace();
    // How full the disk is isn't known here, so only the range is checked. A completely full
    // partition, share 0, fails.
    EXPECT_GT(dShare, 0.0);
    EXPECT_LE(dShare, 1.0);
}

// ---------------------------------------------------------------------------

class OnOffString : public TTempFolderTest
{
protected:
    void TearDown() override
    {
        g_ProjectDeviceGlobals.m_Resources.Clear();
        TTempFolderTest::TearDown();
    }
};

TEST_F(OnOffString, IsTheLanguagesString40Or41)
{
    // IDs count from 0: 42 strings end at ID 41, just enough for both texts. With 41 strings the
    // last ID is 40, so "on" still works and "off" fails the range check.
    g_ProjectDeviceGlobals.m_Resources.Load(WriteLanguageFile(Folder(), 42));
    EXPECT_EQ(Text(GetOnOffString(true)), "String 40");
    EXPECT_EQ(Text(GetOnOffString(false)), "String 41");
    g_ProjectDeviceGlobals.m_Resources.Load(WriteLanguageFile(Folder(), 41));
    EXPECT_EQ(Text(GetOnOffString(true)), "String 40");
    EXPECT_EQ(ErrorOf([] { GetOnOffString(false); }),
              "Verification failed: \"szID < m_Strings.GetN()\".");
}

// ---------------------------------------------------------------------------

TEST(BeautifulNumber, ReducesToMultiplesOfAStepThatGrowsWithTheValue)
{
    // The expected values show steps of 1 below 10, 10 below 100, 50 below 1000, 100 below 10000
    // and 1000 for the five-digit cases. So 123 lies between 100 and 150, and 1234 between 1200
    // and 1300. The step depends on the magnitude, not the sign.
    const struct
    {
        int iValue;
        int iFloor;
        int iCeil;
    } Cases[] = {
        {0, 0, 0},
        {7, 7, 7},
        {-9, -9, -9},
        {9, 9, 9},
        {10, 10, 10},
        {57, 50, 60},
        {-57, -60, -50},
        {95, 90, 100},
        {123, 100, 150},
        {999, 950, 1000},
        {1234, 1200, 1300},
        {9999, 9900, 10000},
        {12345, 12000, 13000},
        {-12345, -13000, -12000},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.iValue);
        // The caller's rounding function picks the direction. floor goes towards minus infinity,
        // so -57 becomes -60, and ceil gives -50.
        EXPECT_EQ(GetBeautifulNumber(Case.iValue, floor), Case.iFloor);
        EXPECT_EQ(GetBeautifulNumber(Case.iValue, ceil), Case.iCeil);
    }
}

} // namespace
