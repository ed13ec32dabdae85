/*
 * Loads small configuration texts into TCfg and checks the records, defaults, error messages and
 * saved text that come out. Most tests start from one valid base file, change a piece of it by
 * text replacement, write it to a temporary folder and load it from there. Whole configurations
 * are compared through Describe, which turns the lists, grids and default positions into one
 * string; service sequences are not part of it and are compared through CodesOf. Tests of the
 * factory file read the shipped main.conf, and palette tests also write files into the program
 * folder, which they remove afterwards. Material labels need the global resources loaded first and
 * cleared at the end.
 */
#include "app/cfg.h"
#include "app/project_device_globals.h"

#include "support/language_file.h"
#include "support/temp_folder.h"
#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// The file name is appended directly, so the folder macro has to end with a separator.
const std::string FACTORY_FILE = std::string(YRB_DATA_FOLDER) + "main.conf";

// Every field of a configuration, doubles to the last bit, each default as
// its position in its list.
template <class T> std::string DefaultPosition(const TList<T>& List, const T* pDefault)
{
    if (!pDefault)
        return "none";
    size_t szPosition = 0;
    for (TListConstIterator<T> Iter = List.GetFirst(); Iter.IsValid(); Iter = Iter.GetNext())
    {
        // Addresses are compared, not contents. A default pointing to an equal record in another
        // configuration's list therefore comes out as "outside its list", which is how a copy with
        // borrowed pointers would be caught.
        if (&*Iter == pDefault)
            return std::to_string(szPosition);
        ++szPosition;
    }
    return "outside its list";
}

// A new field of TCfg has to be added here by hand, or the tests that compare whole configurations
// will not notice when it is lost or changed.
std::string Describe(const TCfg& Cfg)
{
    std::ostringstream Out;
    // 17 significant digits tell any two different doubles apart, so equal text means equal
    // values. The price is text such as 0.17000000000000001 for 0.17 in the expected strings.
    Out.precision(17);
    Out << "network " << Text(Cfg.m_NetworkDeviceName) << "\n";
    for (TListConstIterator<TAntenna> A = Cfg.m_Antennas.GetFirst(); A.IsValid(); A = A.GetNext())
    {
        Out << "antenna " << Text(A->m_Name) << ": " << A->m_dFrequency << " " << A->m_bShielded
            << " " << A->m_dSeparation << " " << A->m_dEMSeparation << " "
            << A->m_dRecPointInterval;
        // One triple for each depth, in the order slope, samples, frequency steps, as in the
        // file's own "0, 512, 16".
        for (unsigned i = 0; i < NUM_DEPTHS; ++i)
            Out << " (" << A->m_Slope[i] << " " << A->m_NSamples[i] << " " << A->m_FreqSteps[i]
                << ")";
        Out << "\n";
    }
    // The three flags are printed without blanks: "100" is a wheel with direction, not reversed
    // and not editable, and "011" is the opposite in all three.
    for (TListConstIterator<TWheel> W = Cfg.m_Wheels.GetFirst(); W.IsValid(); W = W.GetNext())
        Out << "wheel " << Text(W->m_Name) << ": " << W->m_dPulsesPerMeter << " "
            << W->m_bHasDirection << W->m_bIsReverse << W->m_bEditable << "\n";
    // The metric range comes first and the imperial one second, then the humidity flag: Sand gives
    // "122 173 400 570 1".
    for (TListConstIterator<TMaterial> M = Cfg.m_Materials.GetFirst(); M.IsValid(); M = M.GetNext())
        Out << "material " << Text(M->m_Name) << ": " << M->m_Velocities[0].m_First << " "
            << M->m_Velocities[0].m_Last << " " << M->m_Velocities[1].m_First << " "
            << M->m_Velocities[1].m_Last << " " << M->m_bHumidity << "\n";
    for (TListConstIterator<TLanguage> L = Cfg.m_Languages.GetFirst(); L.IsValid(); L = L.GetNext())
        Out << "language " << Text(L->m_Name) << ": " << Text(L->m_FileName) << "\n";
    for (TListConstIterator<TColormap> C = Cfg.m_Colormaps.GetFirst(); C.IsValid(); C = C.GetNext())
        Out << "colours " << Text(C->m_Name) << ": " << Text(C->m_FileName) << "\n";
    // The unit system is the outer index and the small unit the inner one, so the lines come in
    // the order m, cm, ft, in, the same as the DefaultGrid nodes of the base file.
    for (int iUnits = 0; iUnits < 2; ++iUnits)
        for (int iSmall = 0; iSmall < 2; ++iSmall)
            Out << "grid " << Cfg.m_DefaultGridSizes[iUnits][iSmall].width << " x "
                << Cfg.m_DefaultGridSizes[iUnits][iSmall].height << " by "
                << Cfg.m_dDefaultLineSpacings[iUnits][iSmall] << "\n";
    // The order is antenna, wheel, material, language, colour map. The test of saving and
    // reloading replaces the first two positions by searching for "defaults 1 1", so it depends on
    // this order and spacing.
    Out << "defaults " << DefaultPosition(Cfg.m_Antennas, Cfg.m_pDefaultAntenna) << " "
        << DefaultPosition(Cfg.m_Wheels, Cfg.m_pDefaultWheel) << " "
        << DefaultPosition(Cfg.m_Materials, Cfg.m_pDefaultMaterial) << " "
        << DefaultPosition(Cfg.m_Languages, Cfg.m_pDefaultLanguage) << " "
        << DefaultPosition(Cfg.m_Colormaps, Cfg.m_pDefaultColormap) << "\n";
    return Out.str();
}

// A small valid file. Beta's deep range sits on every antenna limit at once
// (slope 3, 2048 samples, 2048 x 32 = 0x10000); no antenna is marked default;
// the second wheel and language are; the second colour map names no file.
const std::string BASE_FILE = "System\n"
                              "{\n"
                              "\tNetworkDeviceName = eth1\n"
                              "}\n"
                              "Antennas\n"
                              "{\n"
                              "\tAlpha\n"
                              "\t{\n"
                              "\t\tFrequency = 400\n"
                              "\t\tShielded = true\n"
                              "\t\tSeparation = 0.17\n"
                              "\t\tEMSeparation = 0.300\n"
                              "\t\tDepths\n"
                              "\t\t{\n"
                              "\t\t\tShallow = 0, 512, 16\n"
                              "\t\t\tMedium = 1, 512, 32\n"
                              "\t\t\tDeep = 2, 512, 64\n"
                              "\t\t}\n"
                              "\t\tRecPointInterval = 0.025\n"
                              "\t}\n"
                              "\tBeta\n"
                              "\t{\n"
                              "\t\tFrequency = 1600\n"
                              "\t\tShielded = false\n"
                              "\t\tSeparation = 0.06\n"
                              "\t\tEMSeparation = 0.150\n"
                              "\t\tDepths\n"
                              "\t\t{\n"
                              "\t\t\tShallow = 3, 256, 8\n"
                              "\t\t\tMedium = 3, 256, 16\n"
                              "\t\t\tDeep = 3, 2048, 32\n"
                              "\t\t}\n"
                              "\t\tRecPointInterval = 0.005\n"
                              "\t}\n"
                              "}\n"
                              "Wheels\n"
                              "{\n"
                              "\tWheel A\n"
                              "\t{\n"
                              "\t\tPulsesPerMeter = 1024.00\n"
                              "\t\tHasDirection = true\n"
                              "\t\tIsReverse = false\n"
                              "\t\tEditable = false\n"
                              "\t}\n"
                              "\tWheel B\n"
                              "\t{\n"
                              "\t\tDefault\n"
                              "\t\tPulsesPerMeter = 512.50\n"
                              "\t\tHasDirection = false\n"
                              "\t\tIsReverse = true\n"
                              "\t\tEditable = true\n"
                              "\t}\n"
                              "}\n"
                              "Materials\n"
                              "{\n"
                              "\tSand\n"
                              "\t{\n"
                              "\t\tDefault\n"
                              "\t\tVelocities = [122;173)\n"
                              "\t}\n"
                              "\tWater\n"
                              "\t{\n"
                              "\t\tVelocities = [33;33)\n"
                              "\t}\n"
                              "}\n"
                              "Languages\n"
                              "{\n"
                              "\tEnglish\n"
                              "\t{\n"
                              "\t\tFile = interface.conf\n"
                              "\t}\n"
                              "\tDeutsch\n"
                              "\t{\n"
                              "\t\tDefault\n"
                              "\t\tFile = interface_de.conf\n"
                              "\t}\n"
                              "}\n"
                              "Colors\n"
                              "{\n"
                              "\tGrey\n"
                              "\t{\n"
                              "\t\tFile = grey.pal\n"
                              "\t}\n"
                              "\tRed\n"
                              "\t{\n"
                              "\t}\n"
                              "}\n"
                              "DefaultGrid_m\n"
                              "{\n"
                              "\tGridSize = <5.00;4.00>\n"
                              "\tLineSpacing = 0.25\n"
                              "}\n"
                              "DefaultGrid_cm\n"
                              "{\n"
                              "\tGridSize = <500.00;400.00>\n"
                              "\tLineSpacing = 25.00\n"
                              "}\n"
                              "DefaultGrid_ft\n"
                              "{\n"
                              "\tGridSize = <16.00;12.00>\n"
                              "\tLineSpacing = 1.00\n"
                              "}\n"
                              "DefaultGrid_in\n"
                              "{\n"
                              "\tGridSize = <200.00;150.00>\n"
                              "\tLineSpacing = 12.00\n"
                              "}\n";

// The file with the first occurrence of one text replaced.
std::string With(std::string File, const std::string& Find, const std::string& Replace)
{
    // A text that is not found is reported but does not stop the test; the file then comes back
    // unchanged. Without the report, a case whose search text no longer matches the base file
    // would load a different file from the one it means to.
    const size_t szAt = File.find(Find);
    EXPECT_NE(szAt, std::string::npos) << "not in the file: " << Find;
    if (szAt != std::string::npos)
        File.replace(szAt, Find.size(), Replace);
    return File;
}

std::string BaseWith(const std::string& Find, const std::string& Replace)
{
    return With(BASE_FILE, Find, Replace);
}

// The base file with one list section emptied: from the line that starts
// its first record up to the section's closing brace, which stands right
// before the next section's name.
std::string BaseWithout(const std::string& FirstRecord, const std::string& NextSection)
{
    std::string File = BASE_FILE;
    const size_t szFirst = File.find(FirstRecord);
    // The 2 steps back over "}\n", the section's closing brace with its line end, which has to
    // stay. For "\tAlpha\n" and "Wheels\n" what remains is "Antennas\n{\n}\nWheels\n": the section
    // is present but has no record. Both texts must occur in the base file, the record before the
    // section name.
    const size_t szEnd = File.find(NextSection) - 2;
    File.erase(szFirst, szEnd - szFirst);
    return File;
}

std::string Materials(int iCount)
{
    std::string Nodes;
    // The names M0, M1 and so on differ from each other and from Sand and Water, because a
    // repeated name would be refused before the number of materials matters.
    for (int i = 0; i < iCount; ++i)
        Nodes += "\tM" + std::to_string(i) + "\n\t{\n\t\tVelocities = [50;100)\n\t}\n";
    return Nodes;
}

// GoogleTest builds a new fixture for each test, so m_Cfg starts out freshly constructed every
// time.
class CfgTest : public TTempFolderTest
{
protected:
    // Loads the text from a file of the temporary folder.
    void LoadText(TCfg& Cfg, const std::string& FileText)
    {
        // The same name is written on each call, so a later load in one test reads the new text
        // and not the earlier one.
        WriteBytes("main.conf", FileText);
        Cfg.Load(Path("main.conf"));
    }

    TCfg m_Cfg;
};

TEST_F(CfgTest, BaseFileFillsEveryField)
{
    LoadText(m_Cfg, BASE_FILE);
    // Several of these values are not in the file but follow from it. Sand's 122 and 173 become
    // 400.3 and 567.6 in feet, rounded to 400 and 570. Water's range is flat, so it becomes 108
    // and has no humidity, though the file does not say so. Red names no file and gets
    // colormap1.pal. The defaults 0 1 0 1 0 are the marked Wheel B, Sand and Deutsch, and the
    // first record where nothing is marked.
    EXPECT_EQ(Describe(m_Cfg), "network eth1\n"
                               "antenna Alpha: 400 1 0.17000000000000001 0.29999999999999999 "
                               "0.025000000000000001 (0 512 16) (1 512 32) (2 512 64)\n"
                               "antenna Beta: 1600 0 0.059999999999999998 0.14999999999999999 "
                               "0.0050000000000000001 (3 256 8) (3 256 16) (3 2048 32)\n"
                               "wheel Wheel A: 1024 100\n"
                               "wheel Wheel B: 512.5 011\n"
                               "material Sand: 122 173 400 570 1\n"
                               "material Water: 33 33 108 108 0\n"
                               "language English: interface.conf\n"
                               "language Deutsch: interface_de.conf\n"
                               "colours Grey: grey.pal\n"
                               "colours Red: colormap1.pal\n"
                               "grid 5 x 4 by 0.25\n"
                               "grid 500 x 400 by 25\n"
                               "grid 16 x 12 by 1\n"
                               "grid 200 x 150 by 12\n"
                               "defaults 0 1 0 1 0\n");
}

// Each broken file fails with its message and leaves the configuration in
// use exactly as it was.
TEST_F(CfgTest, BrokenFilesFailAndChangeNothing)
{
    const std::string Failed = "Verification failed: \"";
    // The checks of the depth numbers quote their own source expression, blanks included, so
    // renaming a variable or changing the spacing in the loader changes these texts.
    const std::string SampleRange =
        Failed + "HitsSegmentBounds(Antenna.m_NSamples[i], NSAMPLES_LIMITS)\".";
    const std::string StepRange =
        Failed + "HitsSegmentBounds(Antenna.m_FreqSteps[i], SZSEGMENT(1, 0xFFFF))\".";
    // The message repeats the value as the file spells it, "1e999" or "0.000000009", not as a
    // number printed again. That is why the value is passed as text.
    const auto Separation = [](const char* pszAntenna, const char* pszValue)
    {
        return std::string("Antenna \"") + pszAntenna + "\" has Separation = " + pszValue +
               "; it must be finite and at least 0.000001.";
    };
    // "In magnitude" is the difference from the separation: a wheel may count backwards, so -512.5
    // is accepted, while -0.000000009 is too close to zero and -inf is not finite.
    const auto PulsesPerMeter = [](const char* pszWheel, const char* pszValue)
    {
        return std::string("Wheel \"") + pszWheel + "\" has PulsesPerMeter = " + pszValue +
               "; it must be finite and at least 0.000001 in magnitude.";
    };
    struct TCase
    {
        // The whole text of the file, which differs from a loadable one in the point under test.
        std::string File;
        // The exact message. Where a value breaks several rules it also fixes which check comes
        // first.
        std::string Error;
    };
    // The numbers sit next to the limits. Samples 33 are in range but odd; 2050 are even but above
    // 2048. 65536 steps are one more than 0xFFFF allows. 2048 x 33 = 67584 goes over 0x10000,
    // which the base file's 2048 x 32 just meets. Nine added materials make 11 with Sand and
    // Water. The empty node "Stray" counts as a wheel record, so it fails for its first required
    // key. Duplicate names are written in another case, because names are compared without regard
    // to case.
    const TCase Cases[] = {
        // The file itself
        {BASE_FILE + "}\n", "Unexpected '}' at root level of structured info file."},
        {BaseWith("System\n", "Sys\n"), "Info node \"System\" not found."},
        {BaseWith("NetworkDeviceName", "Network"), "Parameter \"NetworkDeviceName\" not found."},
        // Antennas
        {BaseWith("Antennas\n", "Antenna\n"), "Info node \"Antennas\" not found."},
        {BaseWith("\tBeta\n", "\taLPHA\n"), "Duplicate antenna name detected: \"aLPHA\"."},
        {BaseWith("Frequency = 400", "Freq = 400"), "Parameter \"Frequency\" not found."},
        {BaseWith("Frequency = 400", "Frequency = 0.000000001"),
         Failed + "Compare(Antenna.m_dFrequency, 0.0) > 0\"."},
        {BaseWith("Frequency = 400", "Frequency = high"), "Invalid format: \"high\"."},
        {BaseWith("Shielded = true", "Shielded = maybe"), "Invalid format: \"maybe\"."},
        {BaseWith("Separation = 0.17", "Separation = x"), "Invalid format: \"x\"."},
        // A separation or a wheel count that recordings' headers would be
        // refused for on reopening.
        {BaseWith("Separation = 0.17", "Separation = 0"), Separation("Alpha", "0")},
        {BaseWith("Separation = 0.17", "Separation = 0.000000009"),
         Separation("Alpha", "0.000000009")},
        // Headers write six decimals: this one would be written as 0.000000.
        {BaseWith("Separation = 0.17", "Separation = 0.0000004"), Separation("Alpha", "0.0000004")},
        {BaseWith("Separation = 0.06", "Separation = -0.06"), Separation("Beta", "-0.06")},
        {BaseWith("Separation = 0.17", "Separation = nan"), Separation("Alpha", "nan")},
        {BaseWith("Separation = 0.06", "Separation = 1e999"), Separation("Beta", "1e999")},
        {BaseWith("EMSeparation = 0.300", "EM = 0.300"), "Parameter \"EMSeparation\" not found."},
        {BaseWith("\t\tDepths\n", "\t\tDepth\n"), "Info node \"Depths\" not found."},
        {BaseWith("Deep = 2, 512, 64", "Deeper = 2, 512, 64"), "Parameter \"Deep\" not found."},
        {BaseWith("0, 512, 16", "0, 512"), "Invalid format: \"0, 512\"."},
        {BaseWith("0, 512, 16", "0, 512, 16, 1"), "Invalid format: \"0, 512, 16, 1\"."},
        {BaseWith("0, 512, 16", "0, x, 16"), "Invalid format: \" x\"."},
        {BaseWith("0, 512, 16", "4, 512, 16"),
         Failed + "HitsSegment (Antenna.m_Slope[i], SZSEGMENT(0, NUM_SLOPES))\"."},
        // Samples 30 fails the range before the even check.
        {BaseWith("0, 512, 16", "0, 30, 16"), SampleRange},
        {BaseWith("0, 512, 16", "0, 2050, 16"), SampleRange},
        {BaseWith("0, 512, 16", "0, 33, 16"), Failed + "!(Antenna.m_NSamples[i] & 1)\"."},
        {BaseWith("0, 512, 16", "0, 512, 0"), StepRange},
        {BaseWith("0, 512, 16", "0, 32, 65536"), StepRange},
        {BaseWith("3, 2048, 32", "3, 2048, 33"),
         Failed + "HitsSegmentBounds(Antenna.m_NSamples [i] * Antenna.m_FreqSteps[i], "
                  "SZSEGMENT(1, 0x10000))\"."},
        {BaseWith("RecPointInterval = 0.025", "RecPointInterval = 0"),
         Failed + "Sign(Antenna.m_dRecPointInterval) > 0\"."},
        {With(BaseWith("Frequency = 1600", "Default\nFrequency = 1600"), "Frequency = 400",
              "Default\nFrequency = 400"),
         "More than one default antenna specified."},
        {BaseWithout("\tAlpha\n", "Wheels\n"), "No antennas specified."},
        // Wheels
        {BaseWith("Wheels\n", "Wheel\n"), "Info node \"Wheels\" not found."},
        {BaseWith("Wheel B\n", "WHEEL a\n"), "Duplicate Wheel name detected: \"WHEEL a\"."},
        {BaseWith("PulsesPerMeter = 1024.00", "Pulses = 1024.00"),
         "Parameter \"PulsesPerMeter\" not found."},
        {BaseWith("PulsesPerMeter = 1024.00", "PulsesPerMeter = 0"),
         PulsesPerMeter("Wheel A", "0")},
        {BaseWith("PulsesPerMeter = 512.50", "PulsesPerMeter = -0.000000009"),
         PulsesPerMeter("Wheel B", "-0.000000009")},
        {BaseWith("PulsesPerMeter = 1024.00", "PulsesPerMeter = 0.0000004"),
         PulsesPerMeter("Wheel A", "0.0000004")},
        {BaseWith("PulsesPerMeter = 1024.00", "PulsesPerMeter = -nan"),
         PulsesPerMeter("Wheel A", "-nan")},
        {BaseWith("PulsesPerMeter = 512.50", "PulsesPerMeter = -inf"),
         PulsesPerMeter("Wheel B", "-inf")},
        {BaseWith("IsReverse = false", "IsReverse = no"), "Invalid format: \"no\"."},
        {BaseWith("Editable = false", "Default\n\t\tEditable = false"),
         "More than one default Wheel specified."},
        {BaseWith("\tWheel A\n", "\tStray\n\t{\n\t}\n\tWheel A\n"),
         "Parameter \"PulsesPerMeter\" not found."},
        {BaseWithout("\tWheel A\n", "Materials\n"), "No Wheels specified."},
        // Materials
        {BaseWith("\tWater\n", "\tsand\n"), "Duplicate material name detected: \"sand\"."},
        {BaseWith("[122;173)", "[300;33)"),
         Failed + "Material.m_Velocities[UNITS_SI].IsFlatValid()\"."},
        {BaseWith("[122;173)", "[0;33)"),
         Failed + "Sign(Material.m_Velocities[UNITS_SI].m_First) > 0\"."},
        {BaseWith("[122;173)", "122;173"), "Invalid format: \"122;173\"."},
        {BaseWith("Velocities = [33;33)", "Speed = [33;33)"),
         "Parameter \"Velocities\" not found."},
        {BaseWith("Velocities = [33;33)", "Default\n\t\tVelocities = [33;33)"),
         "More than one default material specified."},
        {BaseWith("Materials\n{\n", "Materials\n{\n" + Materials(9)),
         "Not more than 10 materials are allowed."},
        {BaseWithout("\tSand\n", "Languages\n"), "No materials specified."},
        // Languages
        {BaseWith("\tDeutsch\n", "\tenglish\n"), "Duplicate language name detected: \"english\"."},
        {BaseWith("File = interface.conf", "Name = interface.conf"),
         "Parameter \"File\" not found."},
        {BaseWith("File = interface.conf", "File = \"\""),
         Failed + "!Language.m_FileName.IsEmpty()\"."},
        {BaseWith("File = interface.conf", "Default\n\t\tFile = interface.conf"),
         "More than one default languages specified."},
        {BaseWithout("\tEnglish\n", "Colors\n"), "No language was specified."},
        // Colour maps
        {BaseWith("Colors\n", "Colours\n"), "Info node \"Colors\" not found."},
        {BaseWith("\tRed\n", "\tGREY\n"), "Duplicate color name detected: \"GREY\"."},
        {With(BaseWith("File = grey.pal", "Default\nFile = grey.pal"), "\tRed\n\t{\n",
              "\tRed\n\t{\n\t\tDefault\n"),
         "More than one default color specified."},
        {BaseWithout("\tGrey\n", "DefaultGrid_m\n"), "No colors specified."},
        // Default grids: read after every list
        {BaseWith("DefaultGrid_in", "DefaultGrid_inch"), "Info node \"DefaultGrid_in\" not found."},
        {BaseWith("<16.00;12.00>", "<16.00>"), "Invalid format: \"<16.00>\"."},
        {BaseWith("LineSpacing = 25.00", "Spacing = 25.00"),
         "Parameter \"LineSpacing\" not found."},
    };
    // The configuration in use is the factory one, whose content differs from the base file, so
    // records taken over from a broken file would show up in its description.
    TCfg Factory;
    Factory.Load(FACTORY_FILE.c_str());
    const std::string Before = Describe(Factory);
    for (const TCase& Case : Cases)
    {
        // One object goes through all the cases and is not reloaded between them, as a failed load
        // has to leave it usable for the next one.
        EXPECT_EQ(ErrorOf([&] { LoadText(Factory, Case.File); }), Case.Error) << Case.File;
        // The cases with a broken default grid matter most here. By then every list has been read
        // without error, so a loader that filled the configuration in place would already have
        // replaced the antennas, wheels and materials.
        EXPECT_EQ(Describe(Factory), Before) << Case.Error;
    }
}

TEST_F(CfgTest, DefaultsAreTheMarkedRecordsElseTheFirst)
{
    // The mark goes to the second antenna, so that taking the first one regardless would be
    // noticed. The colour maps have no mark, so Grey, the first, is expected.
    LoadText(m_Cfg, BaseWith("Frequency = 1600", "Default\nFrequency = 1600"));
    EXPECT_EQ(m_Cfg.m_pDefaultAntenna->m_Name, "Beta");
    EXPECT_EQ(m_Cfg.m_pDefaultWheel->m_Name, "Wheel B");
    EXPECT_EQ(m_Cfg.m_pDefaultMaterial->m_Name, "Sand");
    EXPECT_EQ(m_Cfg.m_pDefaultLanguage->m_Name, "Deutsch");
    EXPECT_EQ(m_Cfg.m_pDefaultColormap->m_Name, "Grey");
}

// Blanks around the depth numbers, ten materials, names and keys the file
// does not know, a wheel counting backwards, the smallest separation a
// recording's header takes: all accepted.
TEST_F(CfgTest, TolerantReading)
{
    // The first depth line becomes "Shallow =  1 ,512,  8 ", with blanks before and after the
    // numbers and none after a comma. The separation is set to exactly the limit 0.000001, which
    // has to pass.
    std::string File = With(With(BaseWith("0, 512, 16", " 1 ,512,  8 "), "PulsesPerMeter = 512.50",
                                 "PulsesPerMeter = -512.50"),
                            "Separation = 0.06", "Separation = 0.000001");
    // 12 is the length of "Materials\n{\n". Eight materials are put before the base file's two,
    // which makes 10, the largest number allowed.
    File.replace(File.find("Materials\n{\n"), 12, "Materials\n{\n" + Materials(8));
    // 9 is the length of "System\n{\n"; the unknown key stands inside a known node, while "Extra"
    // below is a whole unknown node.
    File.replace(File.find("System\n{\n"), 9, "System\n{\n\tColour = red\n");
    LoadText(m_Cfg, File + "Extra\n{\n\tKey = value\n}\n");
    const TAntenna& Alpha = *m_Cfg.m_Antennas.GetFirst();
    EXPECT_EQ(Alpha.m_Slope[DEPTH_SHALLOW], 1u);
    EXPECT_EQ(Alpha.m_NSamples[DEPTH_SHALLOW], 512u);
    EXPECT_EQ(Alpha.m_FreqSteps[DEPTH_SHALLOW], 8u);
    EXPECT_EQ(m_Cfg.m_Materials.GetN(), 10u);
    // The sign is kept as it is in the file; it is not turned into the reverse flag.
    EXPECT_EQ(m_Cfg.m_Wheels.GetLast()->m_dPulsesPerMeter, -512.5);
    // An exact comparison is right here: the file's text and this literal stand for the same
    // decimal number and give the same double.
    EXPECT_EQ(m_Cfg.m_Antennas.GetLast()->m_dSeparation, 0.000001);
}

// The imperial range follows from the metric one, rounded to tens except at
// the two kept ends 108 and 984; flat ranges are rounded to whole numbers.
TEST_F(CfgTest, MaterialRules)
{
    // A row holds the metric range as the file writes it, whether the record also says NoHumidity,
    // and the imperial range and humidity expected from it.
    struct TCase
    {
        const char* pszVelocities;
        bool bNoHumidity;
        double dImpFirst;
        double dImpLast;
        // True only for a range that is not flat and has no NoHumidity entry; either of the two is
        // enough to switch it off.
        bool bHumidity;
    };
    // With about 3.2808 feet to the metre, 50 gives 164.0 and so 160, and 100 gives 328.1 and so
    // 330, or 328 when the range is flat. The ends are kept by their whole number: 32.8 gives
    // 107.6, which is 108 and stays, while 300.1 gives 984.6, which is 985 and not 984, so it goes
    // to 980. 108 is kept only as the lower end: as the upper end, in [32.8;33), 33 becomes 110.
    const TCase Cases[] = {
        {"[33;300)", false, 108, 984, true},   {"[33;100)", false, 108, 330, true},
        {"[30;300)", false, 100, 984, true},   {"[50;100)", false, 160, 330, true},
        {"[100;100)", false, 328, 328, false}, {"[33;300)", true, 108, 984, false},
        {"[33;33)", false, 108, 108, false},   {"[300;300)", false, 984, 984, false},
        {"[34;299)", false, 110, 980, true},   {"[32.95;300.1)", false, 108, 980, true},
        {"[32.8;33)", false, 108, 110, true},
    };
    for (const TCase& Case : Cases)
    {
        // NoHumidity is an entry without a value and needs a line of its own within Sand's node.
        const std::string Material = std::string("Velocities = ") + Case.pszVelocities +
                                     (Case.bNoHumidity ? "\nNoHumidity" : "");
        LoadText(m_Cfg, BaseWith("Velocities = [122;173)", Material));
        // Sand is the first record of the base file, and each pass loads the file anew, so nothing
        // carries over from the case before.
        const TMaterial& Sand = *m_Cfg.m_Materials.GetFirst();
        EXPECT_EQ(Sand.m_Velocities[UNITS_IMP].m_First, Case.dImpFirst) << Material;
        EXPECT_EQ(Sand.m_Velocities[UNITS_IMP].m_Last, Case.dImpLast) << Material;
        EXPECT_EQ(Sand.m_bHumidity, Case.bHumidity) << Material;
    }
}

TEST_F(CfgTest, AddWheelRefusesNamesListedInAnyCase)
{
    LoadText(m_Cfg, BASE_FILE);
    TWheel Wheel;
    Wheel.m_Name = "wheel a";
    Wheel.m_dPulsesPerMeter = 99;
    // A refusal is reported by the return value, not by an error, and the list keeps its two
    // wheels.
    EXPECT_FALSE(m_Cfg.AddWheel(Wheel));
    EXPECT_EQ(m_Cfg.m_Wheels.GetN(), 2u);
    Wheel.m_Name = "Wheel C";
    Wheel.m_bEditable = true;
    EXPECT_TRUE(m_Cfg.AddWheel(Wheel));
    ASSERT_EQ(m_Cfg.m_Wheels.GetN(), 3u);
    // The new wheel goes to the end of the list, so the positions of the wheels already there do
    // not change.
    const TWheel& Added = *m_Cfg.m_Wheels.GetLast();
    EXPECT_EQ(Added.m_Name, "Wheel C");
    EXPECT_EQ(Added.m_dPulsesPerMeter, 99);
    EXPECT_TRUE(Added.m_bEditable);
    // Adding leaves the default alone, even though the list has grown.
    EXPECT_EQ(m_Cfg.m_pDefaultWheel->m_Name, "Wheel B");
}

// A removed wheel leaves the others where they lie; the default stays unless
// it was the one removed, when the first wheel left takes its place. The last
// wheel stays: every list keeps a record.
TEST_F(CfgTest, RemoveWheelKeepsADefaultAndTheLastWheel)
{
    // The list is A, B, C with B as the default, so the three rows remove a wheel before the
    // default, the default itself and a wheel behind it. Index 0 moves the default's position from
    // 1 to 0, yet it must still be Wheel B, so the default cannot be kept as an index.
    const struct
    {
        const char* pszCase;
        unsigned uIndex;
        std::vector<std::string> Left;
        std::string Default;
    } Cases[] = {
        {"not the default", 0, {"Wheel B", "Wheel C"}, "Wheel B"},
        {"the default", 1, {"Wheel A", "Wheel C"}, "Wheel A"},
        {"the last added", 2, {"Wheel A", "Wheel B"}, "Wheel B"},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszCase);
        TCfg Cfg;
        LoadText(Cfg, BASE_FILE);
        TWheel Added;
        Added.m_Name = "Wheel C";
        ASSERT_TRUE(Cfg.AddWheel(Added));
        // The addresses of the records before the removal. Without the removed one they have to
        // match the addresses found afterwards, in the same order, since pointers to the other
        // wheels may be held elsewhere, as the default is.
        std::vector<const TWheel*> Kept;
        for (TListConstIterator<TWheel> W = Cfg.m_Wheels.GetFirst(); W.IsValid(); W = W.GetNext())
            Kept.push_back(&*W);
        Kept.erase(Kept.begin() + Case.uIndex);
        Cfg.RemoveWheel(Case.uIndex);
        std::vector<std::string> Left;
        std::vector<const TWheel*> Records;
        for (TListConstIterator<TWheel> W = Cfg.m_Wheels.GetFirst(); W.IsValid(); W = W.GetNext())
        {
            Left.push_back(Text(W->m_Name));
            Records.push_back(&*W);
        }
        EXPECT_EQ(Case.Left, Left);
        EXPECT_EQ(Kept, Records) << "the wheels left moved";
        EXPECT_EQ(Case.Default, Text(Cfg.m_pDefaultWheel->m_Name));
        unsigned uPosition = 0;
        // The name alone could be read through a pointer to a record that has left the list; this
        // check proves that the default is one of the records still in it.
        EXPECT_TRUE(PositionOf(Cfg.m_Wheels, Cfg.m_pDefaultWheel, uPosition));
    }
    TCfg Cfg;
    LoadText(Cfg, BASE_FILE);
    // Removes the default, Wheel B, which leaves Wheel A alone in the list.
    Cfg.RemoveWheel(1);
    // Only the fact that there is an error is checked, not its wording. The wheel must still be
    // there afterwards and be the default.
    EXPECT_NE("", ErrorTextOf([&] { Cfg.RemoveWheel(0); }));
    ASSERT_EQ(1u, Cfg.m_Wheels.GetN());
    EXPECT_EQ(&*Cfg.m_Wheels.GetFirst(), Cfg.m_pDefaultWheel);
}

TEST_F(CfgTest, CopiesKeepTheirDefaultsInTheirOwnLists)
{
    LoadText(m_Cfg, BASE_FILE);
    const TCfg Copy(m_Cfg);
    // Equal descriptions already show that the copy's defaults lie in its own lists: a pointer
    // into m_Cfg's lists would be described as "outside its list".
    EXPECT_EQ(Describe(Copy), Describe(m_Cfg));
    // The direct check of the same rule for one default: the copy has a record of its own.
    EXPECT_NE(Copy.m_pDefaultWheel, m_Cfg.m_pDefaultWheel);
}

// The file as written: node order, number formats, default marks only for
// materials, languages and colour maps.
TEST_F(CfgTest, SaveWritesTheFileLayout)
{
    // Beta is the default antenna from here on, but the expected text below has no Default entry
    // under it; the same goes for Wheel B, which is marked in the base file.
    std::string File = BaseWith("Frequency = 1600", "Default\nFrequency = 1600");
    // Each replaced value has more digits than the file format keeps, so that the save has to
    // round: 0.174999 becomes 0.17, 399.5 becomes 400 and 0.12345 becomes 0.123. The number in
    // each call is the length of the text being replaced and must be changed along with it, or the
    // rest of the line is damaged.
    File.replace(File.find("Separation = 0.17"), 17, "Separation = 0.174999");
    File.replace(File.find("Frequency = 400"), 15, "Frequency = 399.5");
    File.replace(File.find("EMSeparation = 0.300"), 20, "EMSeparation = 0.12345");
    File.replace(File.find("RecPointInterval = 0.025"), 24, "RecPointInterval = 0.0254");
    // Wheel counts, grid sizes and line spacings are written with two decimals, so 1024.456
    // becomes 1024.46, 5.004 becomes 5.00, 3.996 becomes 4.00 and 0.256 becomes 0.26. The
    // velocities [121.5;172.6) become whole numbers, 122 and 173.
    File.replace(File.find("1024.00"), 7, "1024.456");
    File.replace(File.find("[122;173)"), 9, "[121.5;172.6)");
    File.replace(File.find("<5.00;4.00>"), 11, "<5.004;3.996>");
    File.replace(File.find("LineSpacing = 0.25"), 18, "LineSpacing = 0.256");
    LoadText(m_Cfg, File);
    m_Cfg.Save(Path("saved.conf"));
    // Some entries were not in the loaded file and are written because the configuration holds
    // them: Default under Grey, which became the default by being first, NoHumidity under Water,
    // whose range is flat, the file name of Red, and the service sequences, which are the built-in
    // ones. Keys are padded so that the equal signs line up within a node, and RecPointInterval
    // now comes before the depths.
    EXPECT_EQ(ReadBytes("saved.conf"), "System\n"
                                       "{\n"
                                       "\tNetworkDeviceName = eth1\n"
                                       "}\n"
                                       "\n"
                                       "Antennas\n"
                                       "{\n"
                                       "\tAlpha\n"
                                       "\t{\n"
                                       "\t\tFrequency        = 400\n"
                                       "\t\tShielded         = true\n"
                                       "\t\tSeparation       = 0.17\n"
                                       "\t\tEMSeparation     = 0.123\n"
                                       "\t\tRecPointInterval = 0.025\n"
                                       "\n"
                                       "\t\tDepths\n"
                                       "\t\t{\n"
                                       "\t\t\tShallow = 0, 512, 16\n"
                                       "\t\t\tMedium  = 1, 512, 32\n"
                                       "\t\t\tDeep    = 2, 512, 64\n"
                                       "\t\t}\n"
                                       "\t}\n"
                                       "\n"
                                       "\tBeta\n"
                                       "\t{\n"
                                       "\t\tFrequency        = 1600\n"
                                       "\t\tShielded         = false\n"
                                       "\t\tSeparation       = 0.06\n"
                                       "\t\tEMSeparation     = 0.150\n"
                                       "\t\tRecPointInterval = 0.005\n"
                                       "\n"
                                       "\t\tDepths\n"
                                       "\t\t{\n"
                                       "\t\t\tShallow = 3, 256, 8\n"
                                       "\t\t\tMedium  = 3, 256, 16\n"
                                       "\t\t\tDeep    = 3, 2048, 32\n"
                                       "\t\t}\n"
                                       "\t}\n"
                                       "}\n"
                                       "\n"
                                       "Wheels\n"
                                       "{\n"
                                       "\tWheel A\n"
                                       "\t{\n"
                                       "\t\tPulsesPerMeter = 1024.46\n"
                                       "\t\tHasDirection   = true\n"
                                       "\t\tIsReverse      = false\n"
                                       "\t\tEditable       = false\n"
                                       "\t}\n"
                                       "\n"
                                       "\tWheel B\n"
                                       "\t{\n"
                                       "\t\tPulsesPerMeter = 512.50\n"
                                       "\t\tHasDirection   = false\n"
                                       "\t\tIsReverse      = true\n"
                                       "\t\tEditable       = true\n"
                                       "\t}\n"
                                       "}\n"
                                       "\n"
                                       "Materials\n"
                                       "{\n"
                                       "\tSand\n"
                                       "\t{\n"
                                       "\t\tDefault\n"
                                       "\t\tVelocities = [122;173)\n"
                                       "\t}\n"
                                       "\n"
                                       "\tWater\n"
                                       "\t{\n"
                                       "\t\tVelocities = [33;33)\n"
                                       "\t\tNoHumidity\n"
                                       "\t}\n"
                                       "}\n"
                                       "\n"
                                       "DefaultGrid_m\n"
                                       "{\n"
                                       "\tGridSize    = <5.00;4.00>\n"
                                       "\tLineSpacing = 0.26\n"
                                       "}\n"
                                       "\n"
                                       "DefaultGrid_cm\n"
                                       "{\n"
                                       "\tGridSize    = <500.00;400.00>\n"
                                       "\tLineSpacing = 25.00\n"
                                       "}\n"
                                       "\n"
                                       "DefaultGrid_ft\n"
                                       "{\n"
                                       "\tGridSize    = <16.00;12.00>\n"
                                       "\tLineSpacing = 1.00\n"
                                       "}\n"
                                       "\n"
                                       "DefaultGrid_in\n"
                                       "{\n"
                                       "\tGridSize    = <200.00;150.00>\n"
                                       "\tLineSpacing = 12.00\n"
                                       "}\n"
                                       "\n"
                                       "Languages\n"
                                       "{\n"
                                       "\tEnglish\n"
                                       "\t{\n"
                                       "\t\tFile = interface.conf\n"
                                       "\t}\n"
                                       "\n"
                                       "\tDeutsch\n"
                                       "\t{\n"
                                       "\t\tDefault\n"
                                       "\t\tFile = interface_de.conf\n"
                                       "\t}\n"
                                       "}\n"
                                       "\n"
                                       "Colors\n"
                                       "{\n"
                                       "\tGrey\n"
                                       "\t{\n"
                                       "\t\tDefault\n"
                                       "\t\tFile = grey.pal\n"
                                       "\t}\n"
                                       "\n"
                                       "\tRed\n"
                                       "\t{\n"
                                       "\t\tFile = colormap1.pal\n"
                                       "\t}\n"
                                       "}\n"
                                       "\n"
                                       "ServiceSequences\n"
                                       "{\n"
                                       "\tSystemCalibration = 4,4,4,3,3,3,4,3,4,3,3,4,4,3\n"
                                       "\tWheelCalibration  = 3,4,3,3,4,4,3,4,4\n"
                                       "\tSystemMenu        = 4,4,3,4,3,3,4,4,3\n"
                                       "\tFileList          = 3,3,4,3,4,4,3,3,4\n"
                                       "}\n");
}

// Reloading what was saved gives the same configuration, except that the
// first antenna and the first wheel become the defaults again.
TEST_F(CfgTest, SaveAndReloadKeepsTheConfigurationAtTheWrittenPrecision)
{
    LoadText(m_Cfg, BaseWith("Frequency = 1600", "Default\nFrequency = 1600"));
    // Both defaults have to differ from the first record here, or the loss of the marks on saving
    // could not be seen below.
    ASSERT_EQ(m_Cfg.m_pDefaultAntenna->m_Name, "Beta");
    ASSERT_EQ(m_Cfg.m_pDefaultWheel->m_Name, "Wheel B");
    m_Cfg.Save(Path("saved.conf"));
    TCfg Reloaded;
    Reloaded.Load(Path("saved.conf"));
    std::string Expected = Describe(m_Cfg);
    // The 12 is the length of "defaults 1 1". Only the antenna and wheel positions change;
    // material, language and colour map are saved with their marks. All other values of the base
    // file already have no more digits than the save writes, so they come back exactly.
    Expected.replace(Expected.find("defaults 1 1"), 12, "defaults 0 0");
    EXPECT_EQ(Describe(Reloaded), Expected);
}

TEST_F(CfgTest, FactoryFileLoadsSavesAndReloadsUnchanged)
{
    m_Cfg.Load(FACTORY_FILE.c_str());
    // This main.conf lies in the temporary folder; the shipped file is only read.
    m_Cfg.Save(Path("main.conf"));
    TCfg Reloaded;
    Reloaded.Load(Path("main.conf"));
    // This holds only while the shipped file keeps to the written precision and has its first
    // antenna and first wheel as defaults. A value with more digits, or a mark on a later wheel,
    // makes this test fail.
    EXPECT_EQ(Describe(Reloaded), Describe(m_Cfg));
}

// What the screens and recorded projects rely on in the shipped file.
TEST_F(CfgTest, FactoryFileSuitsTheUnit)
{
    m_Cfg.Load(FACTORY_FILE.c_str());
    // Saving drops the default marks of antennas and wheels, so only a default in first place
    // stays the default after the first save.
    EXPECT_EQ(m_Cfg.m_pDefaultAntenna, &*m_Cfg.m_Antennas.GetFirst());
    EXPECT_EQ(m_Cfg.m_pDefaultWheel, &*m_Cfg.m_Wheels.GetFirst());
    // The loader would take much smaller values, but the save writes separations with two
    // decimals: 0.004 would be written as 0.00 and be refused at the next load. 0.01 is the
    // smallest value that survives. The same holds for the pulses of the wheels.
    for (TListConstIterator<TAntenna> A = m_Cfg.m_Antennas.GetFirst(); A.IsValid(); A = A.GetNext())
        EXPECT_GE(A->m_dSeparation, 0.01) << Text(A->m_Name);
    for (TListConstIterator<TWheel> W = m_Cfg.m_Wheels.GetFirst(); W.IsValid(); W = W.GetNext())
        EXPECT_GE(W->m_dPulsesPerMeter, 0.01) << Text(W->m_Name);
    bool bUserDefined = false;
    // The name is compared with this exact spelling; the position in the list does not matter.
    for (TListConstIterator<TMaterial> M = m_Cfg.m_Materials.GetFirst(); M.IsValid();
         M = M.GetNext())
        bUserDefined = bUserDefined || M->m_Name == "User-defined";
    EXPECT_TRUE(bUserDefined);
    // Names for the failure messages only, indexed like the grid tables: the unit system first,
    // then the big or the small unit.
    const char* const Units[2][2] = {{"m", "cm"}, {"ft", "in"}};
    for (int iUnits = 0; iUnits < 2; ++iUnits)
        for (int iSmall = 0; iSmall < 2; ++iSmall)
        {
            const TSize<double>& Size = m_Cfg.m_DefaultGridSizes[iUnits][iSmall];
            const TSegment<double>& SizeLimits = g_GridSizeLimits[iUnits][iSmall];
            // The upper limit itself is allowed: the base file's product of 0x10000 passes a check
            // of this kind whose segment ends at 0x10000.
            EXPECT_TRUE(HitsSegmentBounds(Size.width, SizeLimits)) << Units[iUnits][iSmall];
            EXPECT_TRUE(HitsSegmentBounds(Size.height, SizeLimits)) << Units[iUnits][iSmall];
            EXPECT_TRUE(HitsSegmentBounds(m_Cfg.m_dDefaultLineSpacings[iUnits][iSmall],
                                          g_LineSpacingLimits[iUnits][iSmall]))
                << Units[iUnits][iSmall];
        }
}

// The label is string 37 of the device globals' language with its tokens
// filled in.
TEST_F(CfgTest, MaterialLabelFillsItsTokens)
{
    // The header gives the string names their numbers. Only 10, 14 and 37 are needed: the two
    // abbreviations and the label itself.
    WriteBytes("label_ids.h", "#ifndef L\n#define L\n#define STR_10 10\n#define STR_14 14\n"
                              "#define STR_37 37\n#endif\n");
    WriteBytes("label.conf", "ResourceID_Header = label_ids.h\nStateValues\n{\n}\nValues\n{\n}\n"
                             "Colors\n{\n}\nStrings\n{\nSTR_10 = m\nSTR_14 = ft\n"
                             "STR_37 = \"[name]: [velocity] [units]/us [other]\"\n}\n"
                             "Fonts\n{\n}\nImages\n{\n}\nMultiImages\n{\n}\nInterfaceDefs\n{\n}\n");
    // The label is built from the global resources, not from a configuration, so they are loaded
    // here and replaced again further down.
    g_ProjectDeviceGlobals.m_Resources.Load(Path("label.conf"));
    TMaterial Material;
    Material.m_Name = "Dry sand";
    // The velocity as given, the big unit's abbreviation; other text as it stands.
    EXPECT_EQ(Text(Material.GetDesc(100.5, UNITS_SI)), "Dry sand: 100.5 m/us [other]");
    EXPECT_EQ(Text(Material.GetDesc(150, UNITS_IMP)), "Dry sand: 150 ft/us [other]");
    // In this language the string list ends before number 37, so asking for the label fails at the
    // index check instead of giving an empty text.
    g_ProjectDeviceGlobals.m_Resources.Load(WriteLanguageFile(Folder(), 37));
    EXPECT_EQ(ErrorOf([&] { Material.GetDesc(150, UNITS_SI); }),
              "Verification failed: \"szID < m_Strings.GetN()\".");
    // The resources outlive the test, so they are emptied here to keep later tests from depending
    // on this language.
    g_ProjectDeviceGlobals.m_Resources.Clear();
}

// Neither an index beyond the list nor a file that does not open gives a
// palette: both give the grey ramp, repeating every 256 entries.
TEST_F(CfgTest, ColorMapWithoutPaletteIsTheGreyRamp)
{
    LoadText(m_Cfg, BaseWith("File = grey.pal", "File = yrb_test_missing.pal"));
    // Index 0 is Grey, whose file does not exist; index 255 lies far beyond the two colour maps of
    // the base file.
    for (unsigned char ucIndex : {static_cast<unsigned char>(0), static_cast<unsigned char>(255)})
    {
        // The filler is no grey value, so an entry that was left untouched would be seen.
        std::vector<unsigned> Palette(300, 0xDEADBEEF);
        // False tells the caller that the ramp took the place of a palette; the entries are filled
        // all the same.
        EXPECT_FALSE(m_Cfg.ReadColorMapFile(ucIndex, Palette.data(), 300));
        EXPECT_EQ(Palette[0], 0x000000u);
        EXPECT_EQ(Palette[1], 0x010101u);
        EXPECT_EQ(Palette[255], 0xFFFFFFu);
        EXPECT_EQ(Palette[256], 0x000000u);
        // Entry 299 is 299 - 256 = 43 = 0x2B of the second ramp, the same value in all three
        // colour bytes.
        EXPECT_EQ(Palette[299], 0x2B2B2Bu);
    }
}

// Palettes lie in the program folder, which the simulated unit lays out from
// the build's runtime folder.
class PaletteFileTest : public CfgTest
{
protected:
    void SetUp() override
    {
        // The base goes first, as the temporary folder has to exist before a test loads its
        // configuration.
        CfgTest::SetUp();
        // The palettes are written here, so read access would not be enough. A fatal failure in
        // SetUp skips the test body, while TearDown still runs and finds an empty list.
        ASSERT_EQ(access(PROGRAM_FOLDER, W_OK), 0) << PROGRAM_FOLDER << " is not laid out";
    }

    void TearDown() override
    {
        // The program folder is shared with other tests and is not temporary, so each palette
        // written has to be removed by name. This comes before the base class clears up its own
        // folder.
        for (const std::string& Name : m_Written)
            remove((PROGRAM_FOLDER + Name).c_str());
        CfgTest::TearDown();
    }

    void WritePalette(const std::string& Name, const std::vector<unsigned char>& Bytes)
    {
        // The name is noted before the file is opened, so a file that was created but not written
        // completely is removed as well. Removing a name that was never created does no harm.
        m_Written.push_back(Name);
        FILE* pFile = fopen((PROGRAM_FOLDER + Name).c_str(), "wb");
        // A fatal check in a helper leaves only the helper; the calling test goes on and then
        // fails at its own checks of the palette.
        ASSERT_NE(pFile, nullptr) << Name;
        fwrite(Bytes.data(), 1, Bytes.size(), pFile);
        fclose(pFile);
    }

    // Names relative to the program folder, one for each call of WritePalette.
    std::vector<std::string> m_Written;
};

TEST_F(PaletteFileTest, EntriesAreLittleEndianAndAShortFileLeavesTheRestBlack)
{
    std::vector<unsigned char> Bytes;
    // Each entry takes four bytes, lowest first: u, 0x22, 0x33, 0xFF read as 0xFF332200 + u. The
    // file holds 128 entries, half of a full palette, and the first byte tells the entries apart.
    for (unsigned u = 0; u < 128; ++u)
        Bytes.insert(Bytes.end(), {static_cast<unsigned char>(u), 0x22, 0x33, 0xFF});
    WritePalette("yrb_test_short.pal", Bytes);
    LoadText(m_Cfg, BaseWith("File = grey.pal", "File = yrb_test_short.pal"));
    std::vector<unsigned> Palette(256, 0xDEADBEEF);
    // A file that is too short still counts as read: the result is true and the grey ramp is not
    // used.
    EXPECT_TRUE(m_Cfg.ReadColorMapFile(0, Palette.data(), 256));
    EXPECT_EQ(Palette[0], 0xFF332200u);
    EXPECT_EQ(Palette[127], 0xFF33227Fu);
    // The first entry behind the end of the file. Zero here, and not the filler, shows that the
    // rest is cleared.
    EXPECT_EQ(Palette[128], 0u);
    EXPECT_EQ(Palette[255], 0u);
    // Entries beyond the count asked for are not read.
    std::vector<unsigned> Two(3, 0xDEADBEEF);
    EXPECT_TRUE(m_Cfg.ReadColorMapFile(0, Two.data(), 2));
    EXPECT_EQ(Two[1], 0xFF332201u);
    // The third entry lies beyond the count of 2 and keeps the filler, so nothing is written past
    // the caller's count.
    EXPECT_EQ(Two[2], 0xDEADBEEFu);
}

TEST_F(PaletteFileTest, EveryFactoryColorMapHasItsPalette)
{
    m_Cfg.Load(FACTORY_FILE.c_str());
    for (unsigned char uc = 0; uc < m_Cfg.m_Colormaps.GetN(); ++uc)
    {
        std::vector<unsigned> Palette(256);
        // The return value has to be checked, as a palette that cannot be read would still fill
        // the entries with the grey ramp.
        EXPECT_TRUE(m_Cfg.ReadColorMapFile(uc, Palette.data(), 256))
            << Text(m_Cfg.m_Colormaps.GetIndexed(uc)->m_FileName);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Service sequences

namespace
{

std::string CodesOf(const TKnobCodes& Codes)
{
    std::string Text;
    // The codes are joined without a separator. This stays unambiguous because a knob code is a
    // single digit; the cases below accept 1 to 6 and refuse 7.
    for (size_t i = 0; i < Codes.GetN(); ++i)
        Text += std::to_string(Codes[i]);
    return Text;
}

const std::string DEFAULT_CALIBRATION_CODES = "44433343433443";

} // namespace

// The node is optional and read leniently: whatever is not a list of as many
// knob codes as the sequence has gives the built-in codes, and nothing of it
// is reported, so no message quotes a sequence.
TEST_F(CfgTest, ServiceSequencesFallBackToTheBuiltInCodesSilently)
{
    // Ties the literal to the built-in sequence first. If they differed, every fallback case below
    // would fail for the wrong reason, so the test stops here.
    ASSERT_EQ(DEFAULT_CALIBRATION_CODES,
              CodesOf(GetDefaultServiceSequence(SERVICE_SEQUENCE_SYSTEM_CALIBRATION)));
    // The sequence has 14 codes. "Too long" has 15 valid ones, so it must not be cut to fit. "An
    // empty code" has 14 valid numbers around the gap, so a reader that skipped the gap would
    // wrongly accept it. "Taken" has 14 codes with blanks around some of them, and ends in codes
    // the built-in sequence does not use, so it cannot be mistaken for the fallback.
    const struct
    {
        const char* pszCase;
        std::string Node;
        std::string Codes;
    } Cases[] = {
        {"absent", "", DEFAULT_CALIBRATION_CODES},
        {"taken", "ServiceSequences\n{\n\tSystemCalibration = 3,4, 3 ,4,3,4,3,4,3,4,5,6,1,2\n}\n",
         "34343434345612"},
        {"no entry", "ServiceSequences\n{\n\tOther = 3,4\n}\n", DEFAULT_CALIBRATION_CODES},
        {"too short", "ServiceSequences\n{\n\tSystemCalibration = 3,4,3\n}\n",
         DEFAULT_CALIBRATION_CODES},
        {"too long",
         "ServiceSequences\n{\n\tSystemCalibration = 3,4,3,4,3,4,3,4,3,4,3,4,3,4,3\n}\n",
         DEFAULT_CALIBRATION_CODES},
        {"not a knob code",
         "ServiceSequences\n{\n\tSystemCalibration = 3,4,3,4,3,4,3,4,3,4,3,4,3,7\n}\n",
         DEFAULT_CALIBRATION_CODES},
        {"not a number",
         "ServiceSequences\n{\n\tSystemCalibration = 3,4,3,4,3,4,3,4,3,4,3,4,3,x\n}\n",
         DEFAULT_CALIBRATION_CODES},
        {"an empty code",
         "ServiceSequences\n{\n\tSystemCalibration = 3,4,3,4,3,4,3,4,3,4,3,4,3,,4\n}\n",
         DEFAULT_CALIBRATION_CODES},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszCase);
        // The error text is shared and may hold a message from an earlier test or case; emptied
        // here, it shows below whether this load wrote to it.
        GetErrorText() = "";
        // A new configuration for each case, so that codes taken over in the case "taken" cannot
        // remain and pass for the result of a later one.
        TCfg Cfg;
        LoadText(Cfg, BASE_FILE + Case.Node);
        EXPECT_EQ(Case.Codes, CodesOf(Cfg.m_ServiceSequences[SERVICE_SEQUENCE_SYSTEM_CALIBRATION]));
        EXPECT_EQ("", Text(GetErrorText()));
    }
}

// The save writes the sequences back, so the unit's copy keeps them; copies
// and swaps carry them along.
TEST_F(CfgTest, ServiceSequencesSurviveSaveCopyAndSwap)
{
    // The codes differ from the built-in ones, so a sequence lost on the way would show up as the
    // fallback.
    LoadText(m_Cfg, BASE_FILE + "ServiceSequences\n{\n\tSystemCalibration = "
                                "6,5,4,3,2,1,6,5,4,3,2,1,3,4\n}\n");
    m_Cfg.Save(Path("saved.conf"));
    TCfg Reloaded;
    Reloaded.Load(Path("saved.conf"));
    EXPECT_EQ("65432165432134",
              CodesOf(Reloaded.m_ServiceSequences[SERVICE_SEQUENCE_SYSTEM_CALIBRATION]));
    const TCfg Copy(m_Cfg);
    EXPECT_EQ("65432165432134",
              CodesOf(Copy.m_ServiceSequences[SERVICE_SEQUENCE_SYSTEM_CALIBRATION]));
    TCfg Other;
    // The swap works in both directions: m_Cfg receives what the newly constructed Other held, and
    // that is the built-in sequence, so a configuration has usable codes even before it is loaded.
    Other.Swap(m_Cfg);
    EXPECT_EQ("65432165432134",
              CodesOf(Other.m_ServiceSequences[SERVICE_SEQUENCE_SYSTEM_CALIBRATION]));
    EXPECT_EQ(DEFAULT_CALIBRATION_CODES,
              CodesOf(m_Cfg.m_ServiceSequences[SERVICE_SEQUENCE_SYSTEM_CALIBRATION]));
}

// The factory file holds the built-in codes itself.
TEST_F(CfgTest, FactoryFileHoldsTheBuiltInSequences)
{
    // The file is read as plain text on purpose. Loading it would prove nothing, because a missing
    // or broken node silently gives the same built-in codes.
    std::ifstream File(FACTORY_FILE);
    std::stringstream Text;
    Text << File.rdbuf();
    // The whole node is searched for as one piece, so the order of the entries, the padding and
    // the line ends all count. It is the same layout that the save writes.
    EXPECT_NE(std::string::npos,
              Text.str().find(
                  "ServiceSequences\n{\n\tSystemCalibration = 4,4,4,3,3,3,4,3,4,3,3,4,4,3\n"
                  "\tWheelCalibration  = 3,4,3,3,4,4,3,4,4\n"
                  "\tSystemMenu        = 4,4,3,4,3,3,4,4,3\n"
                  "\tFileList          = 3,3,4,3,4,4,3,3,4\n}"));
    // Compares the built-in codes of the other three sequences with the digits in the text above;
    // the system calibration is compared with its literal in the fallback test. A change to a
    // built-in sequence has to be made in the factory file and in these tests together.
    EXPECT_EQ("343344344",
              CodesOf(GetDefaultServiceSequence(SERVICE_SEQUENCE_WHEEL_CALIBRATION)));
    EXPECT_EQ("443433443", CodesOf(GetDefaultServiceSequence(SERVICE_SEQUENCE_SYSTEM_MENU)));
    EXPECT_EQ("334344334", CodesOf(GetDefaultServiceSequence(SERVICE_SEQUENCE_FILE_LIST)));
}
