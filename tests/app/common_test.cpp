/*
 * Checks rounding and the lookups that turn units, project types, modes and depths into language
 * texts. The fixture writes a language file whose strings carry their own numbers and loads it
 * into the global resources, so a returned text shows which string was looked up. The tests then
 * cover valid values, values outside their enumerations, a language with too few strings, and a
 * depth text composed from several lookups. The resources are shared by the whole process, so they
 * are loaded before each test and cleared after it.
 */
#include "app/common.h"
#include "app/project_device_globals.h"

#include "support/language_file.h"
#include "support/temp_folder.h"
#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{

TEST(RoundTest, HalvesGoUpWithinTheTolerance)
{
    // Halves go towards positive infinity, so -2.5 gives -2, where std::round would give -3. A
    // value 1e-10 below a half still counts as one, but 2.49, which is 0.01 below, does not.
    const double Cases[][2] = {{2.5, 3}, {2.4999999999, 3}, {2.49, 2}, {-2.5, -2}, {-2.51, -3}};
    for (const auto& Case : Cases)
        EXPECT_EQ(Round(Case[0]), Case[1]) << Case[0];
}

// The language texts come from the device globals' resource storage, loaded
// here with a file of numbered strings.
class LanguageTextTest : public TTempFolderTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the language file is written into its folder.
        TTempFolderTest::SetUp();
        // One hundred strings cover the highest number looked up here, 92.
        Load(100);
    }

    void TearDown() override
    {
        // Without this the strings would stay loaded for later tests in the same process.
        g_ProjectDeviceGlobals.m_Resources.Clear();
        TTempFolderTest::TearDown();
    }

    // A further call replaces the loaded strings, which lets a test shrink the language.
    void Load(unsigned uCount)
    {
        g_ProjectDeviceGlobals.m_Resources.Load(WriteLanguageFile(Folder(), uCount));
    }

    static std::string Number(unsigned uID) { return "String " + std::to_string(uID); }
};

TEST_F(LanguageTextTest, EachValueHasItsStringNumber)
{
    struct TCase
    {
        // The lambdas return std::cref because a plain return would deduce a YString by value, and
        // the reference handed out by the function object would then dangle.
        std::function<const YString&()> Lookup;
        unsigned uID;
    };
    // The unit numbers interleave: short texts take 10, 12, 14 and 16 for m, cm, ft and in, and
    // the long text follows each short one.
    const TCase Cases[] = {
        {[] { return std::cref(GetUnitDesc(UNITS_SI, false)); }, 10},
        {[] { return std::cref(GetUnitDesc(UNITS_SI, true)); }, 12},
        {[] { return std::cref(GetUnitDesc(UNITS_IMP, false)); }, 14},
        {[] { return std::cref(GetUnitDesc(UNITS_IMP, true)); }, 16},
        {[] { return std::cref(GetLongUnitDesc(UNITS_SI, false)); }, 11},
        {[] { return std::cref(GetLongUnitDesc(UNITS_SI, true)); }, 13},
        {[] { return std::cref(GetLongUnitDesc(UNITS_IMP, false)); }, 15},
        {[] { return std::cref(GetLongUnitDesc(UNITS_IMP, true)); }, 17},
        {[] { return std::cref(GetLongUnitDescLC(UNITS_SI, false)); }, 59},
        {[] { return std::cref(GetLongUnitDescLC(UNITS_SI, true)); }, 60},
        {[] { return std::cref(GetLongUnitDescLC(UNITS_IMP, false)); }, 61},
        {[] { return std::cref(GetLongUnitDescLC(UNITS_IMP, true)); }, 62},
        {[] { return std::cref(GetUnitsDesc(UNITS_SI)); }, 23},
        {[] { return std::cref(GetUnitsDesc(UNITS_IMP)); }, 24},
        {[] { return std::cref(GetProjectTypeDesc(PT_2D)); }, 34},
        {[] { return std::cref(GetProjectTypeDesc(PT_3D)); }, 35},
        {[] { return std::cref(GetProjectTypeDesc(PT_ZEP)); }, 36},
        {[] { return std::cref(GetShortProjectTypeDesc(PT_2D)); }, 90},
        {[] { return std::cref(GetShortProjectTypeDesc(PT_3D)); }, 91},
        {[] { return std::cref(GetShortProjectTypeDesc(PT_ZEP)); }, 92},
        {[] { return std::cref(GetAcqModeDesc(AM_TIME)); }, 32},
        {[] { return std::cref(GetAcqModeDesc(AM_WHEEL)); }, 33},
        {[] { return std::cref(GetDepthDesc(DEPTH_SHALLOW)); }, 29},
        {[] { return std::cref(GetDepthDesc(DEPTH_MEDIUM)); }, 30},
        {[] { return std::cref(GetDepthDesc(DEPTH_DEEP)); }, 31},
        {[] { return std::cref(GetSS_ModeDesc(SSM_MAX)); }, 42},
        {[] { return std::cref(GetSS_ModeDesc(SSM_THRESHOLD)); }, 43},
    };
    for (const TCase& Case : Cases)
        EXPECT_EQ(Text(Case.Lookup()), Number(Case.uID));
}

TEST_F(LanguageTextTest, ValuesOutsideTheirEnumerationFail)
{
    // The number at the end differs for each lookup, so the message also proves which one failed.
    // The values used are the first past each enumeration, and -1 for one below the range.
    const std::string Failure = "Failure condition at: app/common , ";
    const TUnits BadUnits = static_cast<TUnits>(2);
    EXPECT_EQ(ErrorOf([&] { GetUnitDesc(BadUnits, false); }), Failure + "48");
    EXPECT_EQ(ErrorOf([&] { GetLongUnitDesc(BadUnits, true); }), Failure + "61");
    EXPECT_EQ(ErrorOf([&] { GetLongUnitDescLC(BadUnits, true); }), Failure + "74");
    EXPECT_EQ(ErrorOf([&] { GetUnitsDesc(static_cast<TUnits>(-1)); }), Failure + "87");
    EXPECT_EQ(ErrorOf([] { GetProjectTypeDesc(static_cast<TProjectType>(3)); }), Failure + "104");
    EXPECT_EQ(ErrorOf([] { GetShortProjectTypeDesc(static_cast<TProjectType>(3)); }),
              Failure + "121");
    EXPECT_EQ(ErrorOf([] { GetAcqModeDesc(static_cast<TAcqMode>(2)); }), Failure + "136");
    EXPECT_EQ(ErrorOf([] { GetDepthDesc(static_cast<TDepth>(3)); }), Failure + "153");
    EXPECT_EQ(ErrorOf([] { GetSS_ModeDesc(static_cast<TSignalSearchMode>(2)); }), Failure + "168");
}

TEST_F(LanguageTextTest, ALanguageWithTooFewStringsFailsInTheLookup)
{
    // Twenty strings allow numbers up to 19: the imperial system's text, 24, is missing although
    // the value is valid, while the text for inches, 16, is still found.
    Load(20);
    const std::string Error = "Verification failed: \"szID < m_Strings.GetN()\".";
    EXPECT_EQ(ErrorOf([] { GetUnitsDesc(UNITS_IMP); }), Error);
    EXPECT_EQ(Text(GetUnitDesc(UNITS_IMP, true)), Number(16));
}

// The value is printed as given, with the decimals of the named unit.
TEST_F(LanguageTextTest, DepthValueDescription)
{
    // No conversion takes place: 125 with the small SI unit stays 125 and gets one decimal,
    // followed by the short unit text.
    EXPECT_EQ(Text(GetDepthValueDesc(DEPTH_MEDIUM, 125, UNITS_SI, true)),
              Number(30) + " (125.0 " + Number(12) + ")");
    // Metres take three decimals, so 2.5 is padded to 2.500.
    EXPECT_EQ(Text(GetDepthValueDesc(DEPTH_SHALLOW, 2.5, UNITS_SI, false)),
              Number(29) + " (2.500 " + Number(10) + ")");
    // Feet take two decimals, so 8.1 becomes 8.10.
    EXPECT_EQ(Text(GetDepthValueDesc(DEPTH_DEEP, 8.1, UNITS_IMP, false)),
              Number(31) + " (8.10 " + Number(14) + ")");
}

} // namespace
