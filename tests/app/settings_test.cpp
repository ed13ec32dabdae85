/*
 * Checks TSettings from single values up to whole files: snapping numbers to steps, converting
 * velocities between unit systems, per-antenna values, comparison, loading, saving and moving to
 * another configuration. Most tests build a small configuration as text, write it to a temporary
 * folder and load it into the device globals' configuration, which the settings then resolve their
 * record names against. Results are read back from fields and getters, or by saving the object and
 * parsing the file into a compact text that is compared as a string. Settings hold pointers into
 * the configuration's lists, so a configuration has to be loaded before the settings are, and
 * settings have to be rebound before the records they point to are replaced.
 */
#include "app/common.h"
#include "app/project_device_globals.h"
#include "app/settings.h"

#include "YRB_YTL/structured_info.h"

#include "support/calibrated_field.h"
#include "support/temp_folder.h"
#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{

// File names are appended to this directly, as in DATA_FOLDER + "main.conf", so the macro's value
// has to end in a path separator.
const std::string DATA_FOLDER = YRB_DATA_FOLDER;

// ---------------------------------------------------------------------------
// Small configurations. Alpha and Beta differ in every per-depth value; Beta,
// the second antenna, is the default, as are the second wheel, language and
// colour map. Sand [122;173) is the default material.

std::string Record(const std::string& Name, const std::string& Body)
{
    // Braces stand on lines of their own, one tab deep, which places the record inside a top-level
    // node. Body has to bring its own two-tab indent and end in a newline, or the closing brace
    // would land on the last key's line.
    return "\t" + Name + "\n\t{\n" + Body + "\t}\n";
}

// The outermost level of a file. Deeper levels come in through Body alone, so a nested node is
// either the result of Record or a literal with its tabs written out. An empty Body gives a node
// that is present but has no keys, which loads differently from a file lacking the node.
std::string Node(const std::string& Name, const std::string& Body)
{
    return Name + "\n{\n" + Body + "}\n";
}

// Only the exact name "Beta" gets Beta's numbers; "Alpha 2", "ALPHA", "Gamma" and "Delta" in the
// rebinding tests carry Alpha's. A depth line reads slope, samples, frequency step: Alpha's Medium
// = 1, 512, 4 is what the signal-position and depth tests calculate with. Extra goes in front of
// the other keys and is used for the bare "Default" key that marks the default record.
std::string Antenna(const std::string& Name, const std::string& Extra = "")
{
    const bool bBeta = Name == "Beta";
    return Record(Name, Extra + (bBeta ? "\t\tSeparation = 0.06\n" : "\t\tSeparation = 0.20\n") +
                            "\t\tFrequency = 400\n\t\tShielded = true\n\t\tEMSeparation = 0.3\n"
                            "\t\tRecPointInterval = 0.025\n\t\tDepths\n\t\t{\n" +
                            (bBeta ? "\t\t\tShallow = 3, 256, 2\n\t\t\tMedium = 3, 256, 16\n"
                                     "\t\t\tDeep = 3, 512, 16\n"
                                   : "\t\t\tShallow = 0, 512, 4\n\t\t\tMedium = 1, 512, 4\n"
                                     "\t\t\tDeep = 2, 256, 8\n") +
                            "\t\t}\n");
}

// Wheels differ by name alone, so a test can tell them apart only by comparing record pointers or
// names, not by a value.
std::string Wheel(const std::string& Name, const std::string& Extra = "")
{
    return Record(Name, Extra + "\t\tPulsesPerMeter = 1000\n\t\tHasDirection = true\n"
                                "\t\tIsReverse = false\n\t\tEditable = true\n");
}

// The range is given in metric units; the imperial one comes from loading, where Sand's [122;173)
// reads as [400;570). Despite the closing parenthesis the upper end is a permitted value: 200 for
// Sand is brought to 173 in the tests below.
std::string Material(const std::string& Name, const std::string& Velocities,
                     const std::string& Extra = "")
{
    return Record(Name, Extra + "\t\tVelocities = " + Velocities + "\n");
}

// Used for languages and colour maps, which need no more than a file name here. Nothing in these
// tests writes the file named.
std::string FileRecord(const std::string& Name, const std::string& Extra = "")
{
    return Record(Name, Extra + "\t\tFile = " + Name + ".file\n");
}

// One member for each list a test may want to vary. A test replaces or extends a single member and
// keeps the rest, and the text is put together only when Text() is called, so changes made before
// that call take effect.
struct TCfgText
{
    // The default is deliberately not the first record here, nor among the wheels, languages and
    // colour maps. A lookup that fell back to the head of the list in place of the default would
    // therefore be noticed.
    std::string m_Antennas = Antenna("Alpha") + Antenna("Beta", "\t\tDefault\n");
    std::string m_Wheels = Wheel("Wheel A") + Wheel("Wheel B", "\t\tDefault\n");
    // The ranges are chosen to overlap: Any covers both others, and Water has a single permitted
    // value, so with Water whatever velocity is asked for ends at 33.
    std::string m_Materials = Material("Sand", "[122;173)", "\t\tDefault\n") +
                              Material("Water", "[33;33)") + Material("Any", "[33;300)");
    std::string m_Languages = FileRecord("English") + FileRecord("Deutsch", "\t\tDefault\n");
    std::string m_Colors = FileRecord("Grey") + FileRecord("Red", "\t\tDefault\n");

    // The four grid nodes supply the grid sizes and line spacings of settings whose own file names
    // none. Their numbers return unchanged in the full default layout, for example GridSize_m =
    // <5;4> and LineSpacing_in = 12.
    std::string Text() const
    {
        return Node("System", "\tNetworkDeviceName = eth0\n") + Node("Antennas", m_Antennas) +
               Node("Wheels", m_Wheels) + Node("Materials", m_Materials) +
               Node("Languages", m_Languages) + Node("Colors", m_Colors) +
               Node("DefaultGrid_m", "\tGridSize = <5;4>\n\tLineSpacing = 0.25\n") +
               Node("DefaultGrid_cm", "\tGridSize = <500;400>\n\tLineSpacing = 25\n") +
               Node("DefaultGrid_ft", "\tGridSize = <16;12>\n\tLineSpacing = 1\n") +
               Node("DefaultGrid_in", "\tGridSize = <192;144>\n\tLineSpacing = 12\n");
    }
};

// A structured-info file in a fixed compact form, whatever the writer's
// layout: each node's parameters, then its sub-nodes.
void AppendNodes(TInfoNodeConstIterator Parent, const std::string& Indent, std::string& Out)
{
    // The parent itself is not printed, so a call with the root starts at the top-level nodes and
    // an empty indent. Siblings keep the order of the file, which is how tests can check the order
    // in which nodes are written.
    for (TInfoNodeConstIterator Node = Parent.GetFirstChild(); Node.IsValid();
         Node = Node.GetNextSibling())
    {
        Out += Indent + Text(Node->m_Name) + "\n" + Indent + "{\n";
        for (TInfoParameterConstIterator P = Node->m_Parameters.GetFirst(); P.IsValid();
             P = P.GetNext())
            Out += Indent + "\t" + Text(P->m_Name) + " = " + Text(P->m_Value) + "\n";
        // The recursion adds one tab per level and comes after the parameters. A file that put a
        // sub-node before a parameter would give the same text as one with the order reversed.
        AppendNodes(Node, Indent + "\t", Out);
        Out += Indent + "}\n";
    }
}

// Reads the file back through the structured-info parser rather than as raw text, so the expected
// strings in the tests depend on names, values and order but not on blank lines or alignment.
std::string Compact(const YString& FileName)
{
    TStructuredInfo Info;
    Info.Load(FileName);
    std::string Out;
    AppendNodes(Info.GetRootNode(), "", Out);
    return Out;
}

// The live configuration is the device globals' own, loaded here with a
// small file and emptied afterwards.
class SettingsTest : public TTempFolderTest
{
protected:
    void SetUp() override
    {
        // The base class has to run first: LoadCfg writes main.conf into the temporary folder it
        // sets up.
        TTempFolderTest::SetUp();
        LoadCfg(Live(), TCfgText());
    }

    void TearDown() override
    {
        // The configuration is a global that outlives the test. Emptying it keeps these records
        // from reaching a later test, and LoadNeedsALoadedConfiguration relies on the same
        // assignment to get a configuration without defaults.
        Live() = TCfg();
        TTempFolderTest::TearDown();
    }

    // Returns a reference, so tests can load into the global, assign to it and take addresses of
    // its records through this one function.
    static TCfg& Live() { return g_ProjectDeviceGlobals.m_Cfg; }

    // Each call overwrites the same main.conf. Two configurations can still be used side by side,
    // as the rebinding test does, because each is loaded before the next text is written.
    void LoadCfg(TCfg& Cfg, const TCfgText& Text)
    {
        WriteBytes("main.conf", Text.Text());
        Cfg.Load(Path("main.conf"));
    }

    // Uses the form of Load without a configuration argument, which resolves names against the
    // live one. The result is handed on instead of checked, since many tests expect false.
    bool LoadSettings(TSettings& Settings, const std::string& Text)
    {
        WriteBytes("settings.conf", Text);
        return Settings.Load(Path("settings.conf"));
    }

    // The whole object in file form, written to "saved.conf": every field
    // but the first-arrival flag.
    std::string Saved(const TSettings& Settings)
    {
        // Save ends in an error if a record pointer is null, so this works only for settings that
        // were loaded or had their records set. The file stays in the folder afterwards, and
        // several tests load "saved.conf" again after calling this.
        Settings.Save(Path("saved.conf"));
        return Compact(Path("saved.conf"));
    }

    // The pointer leads to the record inside the list, not to a copy. Comparing it with a
    // settings' pointer therefore checks that the settings refer to that very record in that very
    // configuration, and it goes stale once the list is replaced.
    template <class T> static const T* Named(const TList<T>& List, const char* pszName)
    {
        return FindRecord<T>(List, pszName, nullptr);
    }

    // Looked up anew on each call, so the result is right even after a test has reloaded or
    // reassigned the live configuration. A pointer kept from before such a change would not be.
    static const TAntenna* Alpha() { return Named(Live().m_Antennas, "Alpha"); }
    static const TAntenna* Beta() { return Named(Live().m_Antennas, "Beta"); }

    // Loaded from a file without nodes: the defaults with the default records.
    TSettings Loaded()
    {
        // EXPECT_TRUE and not ASSERT_TRUE: the fatal assertions return without a value and cannot
        // be used in a function that returns one. An empty file counts as a successful load.
        TSettings Settings;
        EXPECT_TRUE(LoadSettings(Settings, ""));
        return Settings;
    }
};

// ---------------------------------------------------------------------------
// Values and units

TEST(AdjustedValueTest, SnapsToTheStepWithinLimitsMovedInwardToWholeSteps)
{
    struct TCase
    {
        double dValue;
        double dStep;
        TSegment<double> Limits;
        double dResult;
    };
    // The value goes to the nearest whole multiple of the step, then into limits that are
    // themselves moved to multiples. With step 0.3 and limits 0.2 to 10 the multiples allowed run
    // from 1 x 0.3 = 0.3 to 33 x 0.3 = 9.9. So 1 is 3.33 steps and gives 3 x 0.3 = 0.9, 2.05 is
    // 6.83 steps and gives 2.1, and 10 gives 9.9. A half goes up: 12.5 becomes 13.
    const TCase Cases[] = {
        {12.4, 1, {10, 18}, 12},
        {12.5, 1, {10, 18}, 13},
        {9.2, 1, {10, 18}, 10},
        {18.6, 1, {10, 18}, 18},
        {0.0004, 0.001, {0.01, 60}, 0.01},
        {0.12345, 0.001, {0.01, 60}, 0.123},
        // Limits off the step move inward: 122.5 to 123, 173.4 to 173.
        {122.6, 1, {122.5, 173.4}, 123},
        {173.4, 1, {122.5, 173.4}, 173},
        // A grid side of 1 m in line spacings of 0.3 m.
        {1, 0.3, {0.2, 10}, 0.9},
        {2.05, 0.3, {0.2, 10}, 2.1},
        {10, 0.3, {0.2, 10}, 9.9},
        {0.1, 0.3, {0.2, 10}, 0.3},
    };
    // Compared within 1e-9 because multiples of 0.3 or 0.001 have no exact binary form; 3 x 0.3
    // need not equal the literal 0.9 bit for bit.
    for (const TCase& Case : Cases)
        EXPECT_NEAR(TSettings::AdjustedValue(Case.dValue, Case.dStep, Case.Limits, Round),
                    Case.dResult, 1e-9)
            << Case.dValue << " by " << Case.dStep;
}

TEST(AdjustedValueTest, UsesTheRoundingFunctionGiven)
{
    // Rounding to the nearest would give 13 for 12.9, so a result of 12 can only come from the
    // function passed in.
    const auto Floor = [](double d) { return std::floor(d); };
    EXPECT_EQ(TSettings::AdjustedValue(12.9, 1, {10, 18}, Floor), 12);
}

// The ends of one range land exactly on the ends of the other; inner values
// become whole numbers within the target range.
TEST(UpdateVelocityTest, MapsBetweenUnitSystemsWithinTheMaterialRanges)
{
    // The ranges are set by hand in both unit systems and are rounded: 33 m is 108.27 ft but the
    // imperial end is 108. That is why range ends are mapped to range ends instead of being
    // multiplied.
    TMaterial Any;
    Any.m_Velocities[UNITS_SI] = TSegment<double>(33, 300);
    Any.m_Velocities[UNITS_IMP] = TSegment<double>(108, 984);
    // A range of width zero in both systems. Its one value is both lower and upper end and has to
    // come out as the other system's one value.
    TMaterial Flat;
    Flat.m_Velocities[UNITS_SI] = TSegment<double>(100, 100);
    Flat.m_Velocities[UNITS_IMP] = TSegment<double>(328, 328);
    struct TCase
    {
        const TMaterial* pMaterial;
        double dVelocity;
        TUnits From;
        TUnits To;
        double dResult;
    };
    // Inner values are multiplied and rounded: 100 m / 0.3048 = 328.08 gives 328, and 109 ft =
    // 33.22 m gives 33. A value within rounding error of an end, such as 33.000000001, counts as
    // the end, and values outside are brought to it: 10 gives 108 and 400 gives 984. When both
    // unit systems are the same nothing happens at all, so 123.4 stays unrounded and 5000 stays
    // outside the range.
    const TCase Cases[] = {
        {&Any, 100, UNITS_SI, UNITS_IMP, 328},          {&Any, 33, UNITS_SI, UNITS_IMP, 108},
        {&Any, 33.000000001, UNITS_SI, UNITS_IMP, 108}, {&Any, 300, UNITS_SI, UNITS_IMP, 984},
        {&Any, 10, UNITS_SI, UNITS_IMP, 108},           {&Any, 400, UNITS_SI, UNITS_IMP, 984},
        {&Any, 299.9, UNITS_SI, UNITS_IMP, 984},        {&Any, 328, UNITS_IMP, UNITS_SI, 100},
        {&Any, 108, UNITS_IMP, UNITS_SI, 33},           {&Any, 984, UNITS_IMP, UNITS_SI, 300},
        {&Any, 109, UNITS_IMP, UNITS_SI, 33},           {&Flat, 100, UNITS_SI, UNITS_IMP, 328},
        {&Any, 123.4, UNITS_SI, UNITS_SI, 123.4},       {&Any, 5000, UNITS_IMP, UNITS_IMP, 5000},
    };
    for (const TCase& Case : Cases)
    {
        // UpdateVelocity changes its argument in place, so it gets a copy; the table entry is
        // constant and is still needed for the message.
        double dVelocity = Case.dVelocity;
        UpdateVelocity(dVelocity, *Case.pMaterial, Case.From, Case.To);
        EXPECT_EQ(dVelocity, Case.dResult) << Case.dVelocity << " from " << Case.From;
    }
}

// A chosen velocity keeps the own material within its range (ends and 1e-8
// beyond them included) and takes the other one outside, clamped into it.
TEST(VelocityAndMaterialTest, TheMaterialFollowsTheVelocity)
{
    // Own is the narrow range and User the wide one around it, in both unit systems, so a velocity
    // outside Own may still be allowed by User.
    TMaterial Own;
    Own.m_Velocities[UNITS_SI] = TSegment<double>(122, 173);
    Own.m_Velocities[UNITS_IMP] = TSegment<double>(400, 568);
    TMaterial User;
    User.m_Velocities[UNITS_SI] = TSegment<double>(33, 300);
    User.m_Velocities[UNITS_IMP] = TSegment<double>(108, 984);
    const struct
    {
        TUnits Units;
        double dVelocity;
        const TMaterial* pMaterial;
        double dResult;
    } Cases[] = {
        {UNITS_SI, 150, &Own, 150},
        {UNITS_SI, 122, &Own, 122},
        {UNITS_SI, 173, &Own, 173},
        {UNITS_SI, 173.000000005, &Own, 173.000000005},
        {UNITS_SI, 121.999999995, &Own, 121.999999995},
        {UNITS_SI, 174, &User, 174},
        {UNITS_SI, 121, &User, 121},
        {UNITS_SI, 20, &User, 33},
        {UNITS_SI, 350, &User, 300},
        {UNITS_IMP, 500, &Own, 500},
        {UNITS_IMP, 300, &User, 300},
    };
    for (const auto& Case : Cases)
    {
        TSettings Settings;
        // The unit system has to be set before the call, because it selects the range that is
        // compared. The value 500 is above both metric ranges, yet with imperial units it lies in
        // Own's [400;568] and keeps that material.
        Settings.m_Units = Case.Units;
        SetVelocityAndMaterial(Settings, Case.dVelocity, Own, User);
        EXPECT_EQ(Case.pMaterial, Settings.m_pMaterial) << Case.dVelocity;
        EXPECT_EQ(Case.dResult, Settings.m_dVelocity) << Case.dVelocity;
    }
    // Without a user-defined material the own one stands in: clamped.
    TSettings Settings;
    Settings.m_Units = UNITS_SI;
    // Passing Own twice leaves no wider range to switch to, so 180 cannot be kept and goes to
    // Own's upper end, 173.
    SetVelocityAndMaterial(Settings, 180, Own, Own);
    EXPECT_EQ(&Own, Settings.m_pMaterial);
    EXPECT_EQ(173, Settings.m_dVelocity);
}

// The display values, the material and the velocity go back; the velocity is
// kept within the material's range of the target's unit system.
TEST(TakeDisplayValuesTest, CopiesTheDisplayValuesAndClampsTheVelocity)
{
    TMaterial Material;
    Material.m_Velocities[UNITS_SI] = TSegment<double>(122, 173);
    Material.m_Velocities[UNITS_IMP] = TSegment<double>(400, 568);
    TSettings Source;
    // 33, 7 and 99 differ from the defaults of 20, 50 and 30, so a value that was not copied would
    // still show the default in the target.
    Source.m_iContrastValue = 33;
    Source.m_iDelmeanValue = 7;
    Source.m_iTimeGainValue = 99;
    Source.m_bMigration = true;
    Source.m_pMaterial = &Material;
    // The last case shows that the velocity is clamped and not converted. 150 m would be 492 ft,
    // inside [400;568], but the number 150 is taken as it is against the imperial range and ends
    // at 400. The value 121.999999995 is close enough to the end to be left alone.
    const struct
    {
        TUnits TargetUnits;
        double dVelocity;
        double dResult;
    } Cases[] = {{UNITS_SI, 150, 150},
                 {UNITS_SI, 200, 173},
                 {UNITS_SI, 121.999999995, 121.999999995},
                 {UNITS_IMP, 150, 400}};
    for (const auto& Case : Cases)
    {
        Source.m_dVelocity = Case.dVelocity;
        TSettings Target;
        Target.m_Units = Case.TargetUnits;
        // The target's flag is turned away from its default while the source keeps the default. If
        // the call copied more than it should, the last check would see the flag change back.
        const bool bSmall = !Target.m_bSmallDepthUnits;
        Target.m_bSmallDepthUnits = bSmall;
        TakeDisplayValues(Target, Source);
        EXPECT_EQ(33, Target.m_iContrastValue);
        EXPECT_EQ(7, Target.m_iDelmeanValue);
        EXPECT_EQ(99, Target.m_iTimeGainValue);
        EXPECT_TRUE(Target.m_bMigration);
        EXPECT_EQ(&Material, Target.m_pMaterial);
        EXPECT_EQ(Case.dResult, Target.m_dVelocity) << Case.dVelocity;
        // Nothing else.
        EXPECT_EQ(bSmall, Target.m_bSmallDepthUnits);
    }
}

// The bench of `make run` looks into a field measured with the factory
// settings' wheel and material: distances and depths the unit stores there
// come out as the objects lie only when the simulated wheel's pulses per
// metre and the ground's velocity are theirs.
TEST_F(SettingsTest, TheBenchsFieldHasTheFactorySettingsWheelAndMaterial)
{
    // Replaces the small configuration from SetUp with the factory one. The settings loaded next
    // take their wheel and material from it, so this has to come first.
    Live().Load((DATA_FOLDER + "main.conf").c_str());
    TSettings Factory;
    ASSERT_TRUE(Factory.Load((DATA_FOLDER + "settings.conf").c_str()));
    const TCalibratedField Field = ReadCalibratedField();
    // A fatal check, because the pointer is dereferenced in the next statement.
    ASSERT_NE(nullptr, Factory.m_pWheel);
    EXPECT_DOUBLE_EQ(Factory.m_pWheel->m_dPulsesPerMeter, Field.m_dPulsesPerMetre);
    // The two velocities are compared as plain numbers below, which makes sense only when the
    // settings hold theirs in metric units.
    ASSERT_EQ(UNITS_SI, Factory.m_Units);
    EXPECT_DOUBLE_EQ(Factory.m_dVelocity, Field.m_Scene.m_dVelocity);
    EXPECT_GT(Field.m_dCalibration, 0);
    EXPECT_LE(3u, Field.m_Scene.m_Objects.size());
}

TEST_F(SettingsTest, SetUnitsConvertsTheVelocityAndTheRememberedOnes)
{
    // Three remembered names cover three ways of finding a range: "Sand" is stored at the lower
    // end of its range, "ANY" matches Any despite its capitals, and "Unknown" falls back to the
    // default material, Sand.
    TSettings Settings = Loaded();
    Settings.m_pMaterial = Named(Live().m_Materials, "Any");
    Settings.m_dVelocity = 100;
    Settings.SetDefaultMaterialVelocity("Sand", 122);
    Settings.SetDefaultMaterialVelocity("ANY", 150);
    Settings.SetDefaultMaterialVelocity("Unknown", 160);
    const std::string Before = Saved(Settings);

    // Setting the units already in force must not round or convert anything, which the comparison
    // of the complete saved text shows.
    Settings.SetUnits(UNITS_SI);
    EXPECT_EQ(Saved(Settings), Before);

    Settings.SetUnits(UNITS_IMP);
    EXPECT_EQ(Settings.m_Units, UNITS_IMP);
    // 100 m / 0.3048 = 328.08, rounded to 328. Of the remembered ones 122 is the end of Sand's
    // range and becomes the imperial end 400, 150 gives 492.13 and so 492, and 160 gives 524.93
    // and so 525.
    EXPECT_EQ(Settings.m_dVelocity, 328);
    // Sand is [400;570) in feet; an unknown name goes with the default, Sand.
    EXPECT_EQ(Settings.GetDefaultMaterialVelocity("Sand"), 400);
    EXPECT_EQ(Settings.GetDefaultMaterialVelocity("ANY"), 492);
    EXPECT_EQ(Settings.GetDefaultMaterialVelocity("Unknown"), 525);
    // Units only change their texts, not the slots.
    EXPECT_TRUE(Settings.m_bSmallDepthUnits);
    // The first index is the unit system and the second says whether small units are meant, so
    // this is the interval in feet. It keeps its default because a change of units converts
    // velocities, not the separately stored intervals.
    EXPECT_EQ(Settings.m_dPointIntervals[UNITS_IMP][false], 0.003);

    // Back again: range ends are kept exactly, inner values go by rounding.
    Settings.SetUnits(UNITS_SI);
    // 328 ft is 99.97 m, 492 ft is 149.96 m and 525 ft is 160.02 m, so rounding to whole numbers
    // restores the starting values. 400 ft is an end of the range and returns to exactly 122.
    EXPECT_EQ(Settings.m_dVelocity, 100);
    EXPECT_EQ(Settings.GetDefaultMaterialVelocity("Sand"), 122);
    EXPECT_EQ(Settings.GetDefaultMaterialVelocity("ANY"), 150);
    EXPECT_EQ(Settings.GetDefaultMaterialVelocity("Unknown"), 160);
}

TEST_F(SettingsTest, SmallLengthUnitsOfEachProjectType)
{
    // Neighbouring project types get opposite flags, so reading the 2D flag for a 3D project or
    // the other way round would fail. PT_ZEP is answered from the CS flag.
    TSettings Settings;
    Settings.m_bSmall2D_LengthUnits = true;
    Settings.m_bSmall3D_LengthUnits = false;
    Settings.m_bSmallCS_LengthUnits = true;
    EXPECT_TRUE(Settings.GetSmallLengthUnits(PT_2D));
    EXPECT_FALSE(Settings.GetSmallLengthUnits(PT_3D));
    EXPECT_TRUE(Settings.GetSmallLengthUnits(PT_ZEP));
    // A project type outside the enumeration ends in an error rather than a default answer.
    EXPECT_EQ(ErrorOf([&] { Settings.GetSmallLengthUnits(static_cast<TProjectType>(3)); }),
              "Failure condition at: settings , 217");
}

// ---------------------------------------------------------------------------
// Per-antenna values

TEST_F(SettingsTest, FilterSettingsAreSizedOnFirstUseAndFoundByAntennaPosition)
{
    // Reads go through a constant reference to show that reading alone is enough to size the
    // array. It gets one entry for each antenna of the live configuration, here 2, filled with
    // default filters.
    TSettings Settings;
    const TSettings& Reader = Settings;
    EXPECT_EQ(Reader.GetFiltersSettings(1, DEPTH_DEEP), TFiltersSettings());
    EXPECT_EQ(Settings.m_FiltersSettings.GetN(), 2u);

    // Gives a writable entry, addressed by the antenna's position in the live list; 0 is Alpha.
    // The form without a position uses the settings' current antenna, so after choosing Alpha the
    // same 40 is found, while the medium range still has its default of 25.
    Settings.InternalGetFiltersSettings(0, DEPTH_DEEP).m_szFIR_High = 40;
    Settings.m_pAntenna = Alpha();
    EXPECT_EQ(Reader.GetFiltersSettings(DEPTH_DEEP).m_szFIR_High, 40u);
    EXPECT_EQ(Reader.GetFiltersSettings(DEPTH_MEDIUM).m_szFIR_High, 25u);
    // An antenna the configuration does not list goes with the default, Beta.
    TAntenna Stranger = *Alpha();
    // The stranger is a copy of Alpha with the same name at another address, and still is not
    // taken for Alpha. The position is therefore found by the record's address, and a pointer from
    // outside the live list writes into the default antenna's entry, position 1.
    Settings.m_pAntenna = &Stranger;
    Settings.InternalGetFiltersSettings(DEPTH_DEEP).m_iTG_StartPoint = 99;
    EXPECT_EQ(Reader.GetFiltersSettings(1, DEPTH_DEEP).m_iTG_StartPoint, 99);
    // Positions run from 0 to 1 with two antennas, so 2 is the first one refused.
    EXPECT_EQ(ErrorOf([&] { Reader.GetFiltersSettings(2, DEPTH_DEEP); }),
              "Verification failed: \"uAntenna < Values.GetN()\".");
}

TEST_F(SettingsTest, SignalPositionsOfAFreshObjectAreUnknownUntilOneIsSet)
{
    // Before the first write nothing has been sized, and both kinds of position read as -1 for
    // each antenna. Reading does not change that, as the loop asks for several values in turn.
    TSettings Settings;
    for (const TAntenna* pAntenna : {Alpha(), Beta()})
    {
        EXPECT_EQ(Settings.GetZSample(pAntenna, DEPTH_MEDIUM), -1);
        EXPECT_EQ(Settings.GetAirSigPos(pAntenna, 3), -1);
    }
    // The first write sizes the table for both antennas. From then on ground-surface samples that
    // were not written read as 25, no longer -1, while the air-signal positions stay at -1 until
    // they are set.
    Settings.SetZSample(Alpha(), DEPTH_MEDIUM, 40);
    EXPECT_EQ(Settings.GetZSample(Alpha(), DEPTH_MEDIUM), 40);
    EXPECT_EQ(Settings.GetZSample(Alpha(), DEPTH_SHALLOW), 25);
    EXPECT_EQ(Settings.GetZSample(Alpha(), DEPTH_DEEP), 25);
    for (TDepth Depth : {DEPTH_SHALLOW, DEPTH_MEDIUM, DEPTH_DEEP})
        EXPECT_EQ(Settings.GetZSample(Beta(), Depth), 25);
    for (const TAntenna* pAntenna : {Alpha(), Beta()})
        for (unsigned uSlope = 0; uSlope < NUM_SLOPES; ++uSlope)
            EXPECT_EQ(Settings.GetAirSigPos(pAntenna, uSlope), -1);
    // Ground-surface samples are kept as given.
    Settings.SetZSample(Beta(), DEPTH_DEEP, -300);
    // Negative samples are not limited here; GetZSample hands back -300. Air-signal positions
    // behave differently and are limited on setting.
    EXPECT_EQ(Settings.GetZSample(Beta(), DEPTH_DEEP), -300);
    // The slope indices are 0 to 3, as the reads of slope 3 above show, so 4 is the first that
    // fails the check.
    EXPECT_EQ(ErrorOf([&] { Settings.GetAirSigPos(Alpha(), 4); }),
              "Verification failed: \"uSlope < NUM_SLOPES\".");
}

TEST_F(SettingsTest, AirSignalPositionsAreKeptWithinTheirRange)
{
    // Pairs of value given and value read back. -1 means unknown and has to survive, so it is
    // exempt from the lower limit that turns -5 and INT_MIN into 0. The upper limit is 65535:
    // 70000 and INT_MAX both end there.
    const int Cases[][2] = {{-1, -1},   {0, 0},         {-5, 0},        {INT_MIN, 0},
                            {123, 123}, {65535, 65535}, {70000, 65535}, {INT_MAX, 65535}};
    TSettings Settings;
    for (const auto& Case : Cases)
    {
        Settings.SetAirSigPos(Beta(), 2, Case[0]);
        EXPECT_EQ(Settings.GetAirSigPos(Beta(), 2), Case[1]) << Case[0];
    }
}

// a + (Z - 1) x f for the current antenna and depth range; Alpha's medium
// range has slope 1 and frequency step 4.
TEST_F(SettingsTest, MaterialSignalPosition)
{
    struct TCase
    {
        int iAir;
        int iZ;
        int iResult;
    };
    // 100 at sample 25 gives 100 + 24 x 4 = 196. Sums outside 0 to 65535 give 65535, and this
    // includes the negative ones: 3 at sample 0 gives 3 - 4 = -1, which must not come out as -1
    // because that stands for an unknown position. 4 at sample 0 gives exactly 0. The cases with
    // INT_MAX and INT_MIN need a sum wider than int, or it would overflow before it could be
    // limited.
    const TCase Cases[] = {
        {100, 25, 196},          {-1, 25, -1},        {0, 1, 0},
        {0, 0, 65535},           {3, 0, 65535},       {4, 0, 0},
        {65531, 2, 65535},       {65530, 2, 65534},   {0, -300, 65535},
        {65535, INT_MAX, 65535}, {0, INT_MIN, 65535},
    };
    TSettings Settings = Loaded();
    // The result depends on the current antenna and depth range, not on an argument. Loading
    // leaves the depth at Medium, so choosing Alpha selects slope 1 and frequency step 4.
    Settings.m_pAntenna = Alpha();
    for (const TCase& Case : Cases)
    {
        Settings.SetAirSigPos(Alpha(), 1, Case.iAir);
        Settings.SetZSample(Alpha(), DEPTH_MEDIUM, Case.iZ);
        EXPECT_EQ(Settings.GetMaterialSigPos(PT_2D, 0), Case.iResult)
            << Case.iAir << " at " << Case.iZ;
    }
    // Another slope's position is not the one sent.
    Settings.SetAirSigPos(Alpha(), 1, -1);
    // Slope 0 is known now but the medium range uses slope 1, just set to unknown, so the answer
    // is -1 and not a value computed from 100.
    Settings.SetAirSigPos(Alpha(), 0, 100);
    EXPECT_EQ(Settings.GetMaterialSigPos(PT_3D, 5), -1);
}

// Alpha at Medium: 512 samples, frequency step 4; 100 m/us and a sample
// interval of 0.001 us make 0.2 m per sample of two-way time.
TEST_F(SettingsTest, SampleAndDepthConversions)
{
    TSettings Settings = Loaded();
    // Alpha's separation of 0.20 m enters the depths below; Beta's 0.06 would give other results.
    // The ground is placed at sample 12, which makes that sample depth 0.
    Settings.m_pAntenna = Alpha();
    Settings.m_dVelocity = 100;
    Settings.SetZSample(Alpha(), DEPTH_MEDIUM, 12);
    const double dInterval = 0.001;

    EXPECT_EQ(Settings.GetDepthOfSampleMeters(PT_2D, dInterval, 12), 0);
    EXPECT_LT(Settings.GetDepthOfSampleMeters(PT_2D, dInterval, 11), 0);
    // c = 0.2 m past the ground with 0.2 m between the antennas: sqrt(0.2 x 0.4).
    EXPECT_NEAR(Settings.GetDepthOfSampleMeters(PT_2D, dInterval, 13), std::sqrt(0.08), 1e-12);
    // One sample above the ground gives the same distance as one below, with a minus sign. The
    // square root is taken of a positive product and the sign is put on afterwards.
    EXPECT_NEAR(Settings.GetDepthOfSampleMeters(PT_2D, dInterval, 11), -std::sqrt(0.2 * 0.4),
                1e-12);
    // Converting a sample to a depth and back has to return the same whole number, from the ground
    // itself to the last sample of the trace, 511.
    for (int iSample : {12, 13, 20, 100, 511})
        EXPECT_EQ(Settings.GetSampleOfDepthMeter(
                      PT_2D, dInterval, Settings.GetDepthOfSampleMeters(PT_2D, dInterval, iSample)),
                  iSample);

    // 500 samples below the ground, in centimetres.
    EXPECT_NEAR(Settings.GetRUnit(PT_2D, dInterval), 500 * 4 * dInterval * 100 * 100 * 0.5, 1e-9);
    Settings.m_bSmallDepthUnits = false;
    EXPECT_NEAR(Settings.GetRUnit(PT_2D, dInterval), 500 * 4 * dInterval * 100 * 0.5, 1e-9);
    // The ground's place as a fraction of the trace: sample 12 of 512.
    EXPECT_NEAR(Settings.GetZSampKoef(PT_2D), 12.0 / 512, 1e-15);
    // A ground sample past the end of the trace leaves no depth below it.
    for (int iZ : {512, 513, 70000})
    {
        // With 512 samples the ground at 512 leaves none below it, and beyond that the count would
        // be negative. The result stays at 0 in both cases.
        Settings.SetZSample(Alpha(), DEPTH_MEDIUM, iZ);
        EXPECT_EQ(Settings.GetRUnit(PT_2D, dInterval), 0) << iZ;
    }

    // Imperial velocities are converted to metres for depths in metres.
    Settings.SetZSample(Alpha(), DEPTH_MEDIUM, 12);
    Settings.m_Units = UNITS_IMP;
    // 100 / 0.3048 = 328.08 ft/us is the same speed as before, so the depth of sample 13 has to be
    // the same too.
    Settings.m_dVelocity = 100 / 0.3048;
    EXPECT_NEAR(Settings.GetDepthOfSampleMeters(PT_2D, dInterval, 13), std::sqrt(0.08), 1e-12);
}

TEST_F(SettingsTest, RememberedDepthsGoByExactName)
{
    TSettings Settings;
    // A name not yet stored reads as Medium, which makes it impossible to tell from one stored as
    // Medium by this getter alone.
    EXPECT_EQ(Settings.GetDefaultAntennaDepth("Alpha"), DEPTH_MEDIUM);
    Settings.SetDefaultAntennaDepth("Alpha", DEPTH_DEEP);
    Settings.SetDefaultAntennaDepth("ALPHA", DEPTH_SHALLOW);
    // "Alp" is a prefix of "Alpha". Storing it must neither change Alpha's value nor give "Al", a
    // prefix of both, a value of its own.
    Settings.SetDefaultAntennaDepth("Alp", DEPTH_SHALLOW);
    EXPECT_EQ(Settings.GetDefaultAntennaDepth("Alpha"), DEPTH_DEEP);
    EXPECT_EQ(Settings.GetDefaultAntennaDepth("ALPHA"), DEPTH_SHALLOW);
    EXPECT_EQ(Settings.GetDefaultAntennaDepth("Al"), DEPTH_MEDIUM);
    Settings.SetDefaultAntennaDepth("Alpha", DEPTH_MEDIUM);
    EXPECT_EQ(Settings.GetDefaultAntennaDepth("Alpha"), DEPTH_MEDIUM);
}

// Kept within the range of the material of that name, letter case aside,
// or of the default material, Sand [122;173).
TEST_F(SettingsTest, RememberedVelocitiesStayWithinTheirMaterialRange)
{
    TSettings Settings;
    // Without a stored value the middle of the range is returned, unrounded: (122 + 173) / 2 =
    // 147.5 for Sand and (33 + 300) / 2 = 166.5 for Any. A name without a material gets Sand's
    // middle.
    EXPECT_EQ(Settings.GetDefaultMaterialVelocity("Sand"), 147.5);
    EXPECT_EQ(Settings.GetDefaultMaterialVelocity("any"), 166.5);
    EXPECT_EQ(Settings.GetDefaultMaterialVelocity("Nothing"), 147.5);
    struct TCase
    {
        const char* pszName;
        double dVelocity;
        double dStored;
    };
    // Values are clamped but not rounded, so 150.5 stays. 173.000000001 is within the tolerance at
    // the end of the range and is kept as given. "Nothing" is stored under its own name but
    // limited by Sand's range, so 300 becomes 173.
    const TCase Cases[] = {
        {"Sand", 150.5, 150.5}, {"Sand", 100, 122},
        {"Sand", 200, 173},     {"sAND", 173.000000001, 173.000000001},
        {"Water", 50, 33},      {"Nothing", 300, 173},
    };
    for (const TCase& Case : Cases)
    {
        Settings.SetDefaultMaterialVelocity(Case.pszName, Case.dVelocity);
        EXPECT_EQ(Settings.GetDefaultMaterialVelocity(Case.pszName), Case.dStored)
            << Case.pszName << " " << Case.dVelocity;
    }
    // A stored value above its range, as after the range shrank.
    bool bAdded;
    *Settings.m_MaterialVelocities.Add("Water", bAdded) = 90;
    // The 90 was put into the container directly, past the clamping in SetDefaultMaterialVelocity.
    // Getting 33 back shows that the range is applied on reading as well as on storing.
    EXPECT_EQ(Settings.GetDefaultMaterialVelocity("Water"), 33);
}

// ---------------------------------------------------------------------------
// Comparison

TEST_F(SettingsTest, ComparisonCoversTheOperatorsChoicesOnly)
{
    // A record at another address whose name differs in letter case. Equality holds with it, so
    // records are compared by name without regard to case, not by pointer. It has to outlive the
    // table, since a change function captures it by reference.
    TAntenna BetaInCapitals = *Beta();
    BetaInCapitals.m_Name = "BETA";
    using TChange = std::function<void(TSettings&)>;
    struct TCase
    {
        const char* pszWhat;
        TChange Change;
        bool bEqual;
    };
    // The cases marked true name what equality leaves out or tolerates, the ones marked false what
    // it covers. Tolerances differ: 1e-9 on the battery voltage passes, 1e-7 on the velocity does
    // not. Grid sizes count by their written text, in which 1e-9 is lost and 1e-7 is not. Merely
    // asking for filters sizes the array with defaults, and that must not make two objects
    // unequal.
    const TCase Cases[] = {
        {"nothing", [](TSettings&) {}, true},
        {"contrast", [](TSettings& S) { S.m_iContrastValue = 70; }, true},
        {"EM contrast", [](TSettings& S) { S.m_iEMContrastValue = 70; }, true},
        {"delmean", [](TSettings& S) { S.m_iDelmeanValue = 0; }, true},
        {"time gain", [](TSettings& S) { S.m_iTimeGainValue = 0; }, true},
        {"remote control", [](TSettings& S) { S.m_bRemoteControl = false; }, true},
        {"GPS speed", [](TSettings& S) { S.m_GPSBaudrate = BR_9600; }, true},
        {"GPS checksum", [](TSettings& S) { S.m_bGPSChkSum = false; }, true},
        {"beeper", [](TSettings& S) { S.m_bSummerOn = false; }, true},
        {"colour map", [](TSettings& S) { S.m_pColorMap = nullptr; }, true},
        {"first arrival", [](TSettings& S) { S.m_bAutoFirstArrival = true; }, true},
        {"remembered depth", [](TSettings& S) { S.SetDefaultAntennaDepth("X", DEPTH_DEEP); }, true},
        {"remembered velocity", [](TSettings& S) { S.SetDefaultMaterialVelocity("Sand", 130); },
         true},
        {"signal position", [](TSettings& S) { S.SetZSample(Alpha(), DEPTH_DEEP, 3); }, true},
        {"antenna name case", [&](TSettings& S) { S.m_pAntenna = &BetaInCapitals; }, true},
        {"battery within tolerance", [](TSettings& S) { S.m_dBatteryVoltage += 1e-9; }, true},
        {"grid text the same", [](TSettings& S) { S.m_GridSizes[1][1].width += 1e-9; }, true},
        {"filters read as defaults",
         [](TSettings& S) { S.InternalGetFiltersSettings(1, DEPTH_DEEP); }, true},
        {"units", [](TSettings& S) { S.m_Units = UNITS_IMP; }, false},
        {"depth units", [](TSettings& S) { S.m_bSmallDepthUnits = false; }, false},
        {"2D units", [](TSettings& S) { S.m_bSmall2D_LengthUnits = true; }, false},
        {"3D units", [](TSettings& S) { S.m_bSmall3D_LengthUnits = false; }, false},
        {"CS units", [](TSettings& S) { S.m_bSmallCS_LengthUnits = true; }, false},
        {"battery", [](TSettings& S) { S.m_dBatteryVoltage = 12; }, false},
        {"backlight", [](TSettings& S) { S.m_BacklightingValue = 50; }, false},
        {"power save", [](TSettings& S) { S.m_bPowerSaveMode = false; }, false},
        {"kill switch", [](TSettings& S) { S.m_bKillswitchActive = true; }, false},
        {"missed traces", [](TSettings& S) { S.m_bMissedTracesMode = false; }, false},
        {"signal search", [](TSettings& S) { S.m_SignalSearchMode = SSM_THRESHOLD; }, false},
        {"stacks", [](TSettings& S) { S.m_szStacksPow = 2; }, false},
        {"auto stack", [](TSettings& S) { S.m_bAutoStack = true; }, false},
        {"filters button", [](TSettings& S) { S.m_bShowFiltersButton = true; }, false},
        {"calibration button", [](TSettings& S) { S.m_bShowSysCalButton = true; }, false},
        {"screenshots", [](TSettings& S) { S.m_ScreenshotExt = SE_JPEG; }, false},
        {"antenna", [](TSettings& S) { S.m_pAntenna = Alpha(); }, false},
        {"wheel", [](TSettings& S) { S.m_pWheel = Named(Live().m_Wheels, "Wheel A"); }, false},
        {"material", [](TSettings& S) { S.m_pMaterial = Named(Live().m_Materials, "Any"); }, false},
        {"language", [](TSettings& S) { S.m_pLanguage = Named(Live().m_Languages, "English"); },
         false},
        {"depth", [](TSettings& S) { S.m_Depth = DEPTH_DEEP; }, false},
        {"acquisition", [](TSettings& S) { S.m_AcqMode = AM_TIME; }, false},
        {"velocity", [](TSettings& S) { S.m_dVelocity += 1e-7; }, false},
        {"time interval", [](TSettings& S) { S.m_dTimeInterval = 0.2; }, false},
        {"point interval", [](TSettings& S) { S.m_dPointIntervals[1][1] = 0.3; }, false},
        {"grid text", [](TSettings& S) { S.m_GridSizes[1][1].height += 1e-7; }, false},
        {"line spacing", [](TSettings& S) { S.m_dLineSpacings[0][0] = 0.5; }, false},
        {"filters",
         [](TSettings& S) { S.InternalGetFiltersSettings(1, DEPTH_DEEP).m_bUseFIR = false; },
         false},
        {"migration", [](TSettings& S) { S.m_bMigration = false; }, false},
    };
    const TSettings Original = Loaded();
    for (const TCase& Case : Cases)
    {
        TSettings Changed = Original;
        Case.Change(Changed);
        EXPECT_EQ(Changed == Original, Case.bEqual) << Case.pszWhat;
        // Both orders are compared because the objects may differ in shape: in the filter cases
        // the changed one has its array sized and the original has not.
        EXPECT_EQ(Original == Changed, Case.bEqual) << Case.pszWhat;
        EXPECT_EQ(Changed != Original, !Case.bEqual) << Case.pszWhat;
    }
}

TEST(FiltersSettingsTest, EqualWhenAllSixFieldsAre)
{
    using TChange = std::function<void(TFiltersSettings&)>;
    // One change per field, to a value next to the default where it is a number: 25 to 26, 5 to 6,
    // 1000 to 999, 7 to 8 and 30 to 31. If a field were left out of the comparison, its change
    // would go unnoticed and the loop would fail. A field added later needs a line here.
    const TChange Changes[] = {
        [](TFiltersSettings& F) { F.m_bUseFIR = false; },
        [](TFiltersSettings& F) { F.m_szFIR_High = 26; },
        [](TFiltersSettings& F) { F.m_szFIR_Low = 6; },
        [](TFiltersSettings& F) { F.m_iTG_MaxLinCoef = 999; },
        [](TFiltersSettings& F) { F.m_iTG_MaxExpCoef = 8; },
        [](TFiltersSettings& F) { F.m_iTG_StartPoint = 31; },
    };
    EXPECT_TRUE(TFiltersSettings() == TFiltersSettings());
    for (const TChange& Change : Changes)
    {
        TFiltersSettings Changed;
        Change(Changed);
        EXPECT_FALSE(Changed == TFiltersSettings());
        EXPECT_TRUE(Changed != TFiltersSettings());
    }
}

// ---------------------------------------------------------------------------
// settings.conf

// A file without nodes: every default, the configuration's default records
// and grids, and the imperial point intervals below their limits. The
// layout is the written file's.
TEST_F(SettingsTest, EmptyFileLoadsTheDefaultsAndSavesTheFullLayout)
{
    const TSettings Settings = Loaded();
    // Without a "General" node the middle velocity stays unrounded. A node that is present but
    // empty already leads to 148, as the table of limits shows.
    EXPECT_EQ(Settings.m_dVelocity, 147.5);
    // Checked on the object because this flag is not written to the file and so is missing from
    // the text below.
    EXPECT_FALSE(Settings.m_bAutoFirstArrival);
    // Filters has no antenna sub-nodes and SignalParameters is absent, because nothing has asked
    // for a per-antenna value yet. The two memories are written even when empty. The imperial
    // point intervals 0.003 and 0.035 appear below their limits, since adjustment needs a
    // "General" node to be read.
    EXPECT_EQ(Saved(Settings), "Units\n"
                               "{\n"
                               "\tUnits = SI\n"
                               "\tDepthUnits = cm\n"
                               "\t2D_LengthUnits = m\n"
                               "\t3D_LengthUnits = cm\n"
                               "\tCS_LengthUnits = m\n"
                               "}\n"
                               "System\n"
                               "{\n"
                               "\tBatteryVoltage = 11\n"
                               "\tBacklightingValue = 100\n"
                               "\tPowerSaveMode = true\n"
                               "\tKillswitchActive = false\n"
                               "\tMissedTracesMode = true\n"
                               "\tSignalSearchMode = MAX\n"
                               "\tStacksPow = 0\n"
                               "\tAutoStack = false\n"
                               "\tShowFiltersButton = false\n"
                               "\tShowSysCalButton = false\n"
                               "\tScreenshotExt = PNG\n"
                               "\tRemoteControl = true\n"
                               "\tGPSBaudrate = 2400\n"
                               "\tGPSChkSum = true\n"
                               "\tSummerOn = true\n"
                               "}\n"
                               "Display\n"
                               "{\n"
                               "\tColorMap = Red\n"
                               "}\n"
                               "General\n"
                               "{\n"
                               "\tAntenna = Beta\n"
                               "\tWheel = Wheel B\n"
                               "\tMaterial = Sand\n"
                               "\tLanguage = Deutsch\n"
                               "\tDepth = Medium\n"
                               "\tAcquisitionMode = Wheel\n"
                               "\tVelocity = 147.5\n"
                               "\tTimeInterval = 0.1\n"
                               "\tPointInterval_m = 0.01\n"
                               "\tPointInterval_cm = 1\n"
                               "\tPointInterval_ft = 0.003\n"
                               "\tPointInterval_in = 0.035\n"
                               "}\n"
                               "3D Project\n"
                               "{\n"
                               "\tGridSize_m = <5;4>\n"
                               "\tLineSpacing_m = 0.25\n"
                               "\tGridSize_cm = <500;400>\n"
                               "\tLineSpacing_cm = 25\n"
                               "\tGridSize_ft = <16;12>\n"
                               "\tLineSpacing_ft = 1\n"
                               "\tGridSize_in = <192;144>\n"
                               "\tLineSpacing_in = 12\n"
                               "}\n"
                               "Filters\n"
                               "{\n"
                               "\tDelmeanValue = 50\n"
                               "\tContrastValue = 20\n"
                               "\tEMContrastValue = 20\n"
                               "\tTimeGainValue = 30\n"
                               "\tMigration = true\n"
                               "}\n"
                               "AntennaDepths\n"
                               "{\n"
                               "}\n"
                               "MaterialVelocities\n"
                               "{\n"
                               "}\n");
}

// The per-antenna nodes follow the live antenna list; remembered names come
// in key order.
TEST_F(SettingsTest, SaveWritesPerAntennaNodesAndMemoriesInOrder)
{
    TSettings Settings = Loaded();
    // Touching one depth range of Beta is enough to make both antennas appear in the file with
    // three ranges each. UINT_MAX is written as -1, so unsigned values go through a signed form on
    // their way to the file.
    Settings.InternalGetFiltersSettings(1, DEPTH_SHALLOW).m_szFIR_High = UINT_MAX;
    Settings.InternalGetFiltersSettings(1, DEPTH_SHALLOW).m_iTG_StartPoint = -4;
    Settings.SetAirSigPos(Alpha(), 3, 17);
    Settings.SetZSample(Beta(), DEPTH_DEEP, -2);
    // Given out of order on purpose. They come back by character code: "B" before the small
    // letters, then "a" before its extensions, and "a b" before "ab" because a space sorts before
    // a letter.
    for (const char* pszName : {"b", "ab", "a", "B", "a b"})
        Settings.SetDefaultAntennaDepth(pszName, DEPTH_DEEP);
    Settings.SetDefaultMaterialVelocity("Sand", 150.25);
    const std::string Text = Saved(Settings);
    // The default filters as they look at the depth of an antenna's depth range. Five of the six
    // ranges expected below use it unchanged.
    const std::string DefaultDepth = "\t\t\tUseFIR = true\n\t\t\tFIR_High = 25\n\t\t\tFIR_Low = 5\n"
                                     "\t\t\tTG_MaxLinCoef = 1000\n\t\t\tTG_MaxExpCoef = 7\n"
                                     "\t\t\tTG_StartPoint = 30\n";
    const auto Depth = [](const std::string& Name, const std::string& Body)
    { return "\t\t" + Name + "\n\t\t{\n" + Body + "\t\t}\n"; };
    const std::string Defaults = Depth("Shallow", DefaultDepth) + Depth("Medium", DefaultDepth) +
                                 Depth("Deep", DefaultDepth);
    const std::string Expected =
        "Filters\n{\n\tDelmeanValue = 50\n\tContrastValue = 20\n\tEMContrastValue = 20\n"
        "\tTimeGainValue = 30\n\tMigration = true\n\tAlpha\n\t{\n" +
        Defaults + "\t}\n\tBeta\n\t{\n" +
        Depth("Shallow", "\t\t\tUseFIR = true\n\t\t\tFIR_High = -1\n\t\t\tFIR_Low = 5\n"
                         "\t\t\tTG_MaxLinCoef = 1000\n\t\t\tTG_MaxExpCoef = 7\n"
                         "\t\t\tTG_StartPoint = -4\n") +
        Depth("Medium", DefaultDepth) + Depth("Deep", DefaultDepth) +
        "\t}\n}\n"
        "AntennaDepths\n{\n\tB = Deep\n\ta = Deep\n\ta b = Deep\n\tab = Deep\n\tb = Deep\n}\n"
        "MaterialVelocities\n{\n\tSand = 150.25\n}\n"
        "SignalParameters\n{\n"
        "\tAlpha\n\t{\n\t\tAirSigPos\n\t\t{\n\t\t\t0 = -1\n\t\t\t1 = -1\n\t\t\t2 = -1\n"
        "\t\t\t3 = 17\n\t\t}\n\t\tZSample\n\t\t{\n\t\t\tShallow = 25\n\t\t\tMedium = 25\n"
        "\t\t\tDeep = 25\n\t\t}\n\t}\n"
        "\tBeta\n\t{\n\t\tAirSigPos\n\t\t{\n\t\t\t0 = -1\n\t\t\t1 = -1\n\t\t\t2 = -1\n"
        "\t\t\t3 = -1\n\t\t}\n\t\tZSample\n\t\t{\n\t\t\tShallow = 25\n\t\t\tMedium = 25\n"
        "\t\t\tDeep = -2\n\t\t}\n\t}\n}\n";
    // Only the part from "Filters" on is compared. The nodes before it hold nothing this test
    // changes and are covered by the full default layout.
    const size_t szFilters = Text.find("Filters\n");
    ASSERT_NE(szFilters, std::string::npos);
    EXPECT_EQ(Text.substr(szFilters), Expected);
}

TEST_F(SettingsTest, SaveNeedsEveryRecord)
{
    // A fresh object has null record pointers, and a record without a name cannot be written. Save
    // stops with an error and leaves no file behind.
    TSettings Settings;
    EXPECT_EQ(ErrorOf([&] { Settings.Save(Path("saved.conf")); }),
              "Verification failed: \"pRecord\".");
    EXPECT_FALSE(Exists("saved.conf"));
}

// Every adjustment of a loaded value, and the values taken as they stand.
TEST_F(SettingsTest, LoadKeepsEachValueWithinItsLimits)
{
    using TField = std::function<double(const TSettings&)>;
    struct TCase
    {
        // File is the text of the settings, Field picks the one value to look at. Returning double
        // lets flags, unsigned and signed numbers share one table and one comparison.
        std::string File;
        TField Field;
        double dExpected;
    };
    const auto System = [](const std::string& Keys) { return Node("System", Keys); };
    const auto General = [](const std::string& Keys) { return Node("General", Keys); };
    const auto Grid = [](const std::string& Keys) { return Node("3D Project", Keys); };
    const auto Filters = [](const std::string& Keys) { return Node("Filters", Keys); };
    // Goes with the filter getters below, which ask for antenna position 1 and the deep range,
    // that is Beta's Deep.
    const auto BetaDeep = [](const std::string& Keys)
    { return Node("Filters", "\tBeta\n\t{\n\t\tDeep\n\t\t{\n" + Keys + "\t\t}\n\t}\n"); };
    const auto AlphaAir = [](const std::string& Keys)
    {
        // The ZSample values are added whatever keys are passed. The same text therefore serves
        // the air-signal cases and the two that show samples of -9 and 70000 being taken as read.
        return Node("SignalParameters", "\tAlpha\n\t{\n\t\tAirSigPos\n\t\t{\n" + Keys +
                                            "\t\t}\n\t\tZSample\n\t\t{\n\t\t\tMedium = -9\n"
                                            "\t\t\tDeep = 70000\n\t\t}\n\t}\n");
    };
    const TField Battery = [](const TSettings& S) { return S.m_dBatteryVoltage; };
    const TField Stacks = [](const TSettings& S) { return S.m_szStacksPow; };
    const TField Backlight = [](const TSettings& S) { return S.m_BacklightingValue; };
    const TField Velocity = [](const TSettings& S) { return S.m_dVelocity; };
    const TField Time = [](const TSettings& S) { return S.m_dTimeInterval; };
    // Captures by copy: the function returned is called long after the parameters have gone. The
    // first index is the unit system, 0 for metric, and the second is 1 for the small unit,
    // centimetres or inches.
    const auto Point = [](int iUnits, int iSmall) -> TField
    { return [=](const TSettings& S) { return S.m_dPointIntervals[iUnits][iSmall]; }; };
    const auto Spacing = [](int iUnits, int iSmall) -> TField
    { return [=](const TSettings& S) { return S.m_dLineSpacings[iUnits][iSmall]; }; };
    // Sides depend on the spacing, which is adjusted first. With 2.25 in the spacing becomes 2.3.
    // A width of 7 is nearest to 3 spacings, 6.9, but the lower limit needs 4, so 9.2. A height of
    // 401 is nearest to 174 spacings, 400.2, which is over the upper limit, so 173 spacings,
    // 397.9.
    const auto Width = [](int iUnits, int iSmall) -> TField
    { return [=](const TSettings& S) { return S.m_GridSizes[iUnits][iSmall].width; }; };
    const auto Height = [](int iUnits, int iSmall) -> TField
    { return [=](const TSettings& S) { return S.m_GridSizes[iUnits][iSmall].height; }; };
    // Takes a pointer to a member, so one helper serves all unsigned filter fields and its twin
    // the signed ones. The two types limit negative input differently: FIR_High = -1 is read as
    // the largest unsigned number and goes to the top, 50, while TG_StartPoint = -1 goes to the
    // bottom, 0.
    const auto Filter = [](unsigned TFiltersSettings::*pField) -> TField
    { return [=](const TSettings& S) { return S.GetFiltersSettings(1, DEPTH_DEEP).*pField; }; };
    const auto SignedFilter = [](int TFiltersSettings::*pField) -> TField
    { return [=](const TSettings& S) { return S.GetFiltersSettings(1, DEPTH_DEEP).*pField; }; };
    const auto Display = [](int TSettings::*pField) -> TField
    { return [=](const TSettings& S) { return S.*pField; }; };
    const auto Air = [](unsigned uSlope) -> TField
    { return [=](const TSettings& S) { return S.GetAirSigPos(Alpha(), uSlope); }; };
    const TField ZMedium = [](const TSettings& S) { return S.GetZSample(Alpha(), DEPTH_MEDIUM); };
    const TField ZDeep = [](const TSettings& S) { return S.GetZSample(Alpha(), DEPTH_DEEP); };
    const TField SandMemory = [](const TSettings& S)
    { return S.GetDefaultMaterialVelocity("Sand"); };
    const TField High = Filter(&TFiltersSettings::m_szFIR_High);
    const TField Low = Filter(&TFiltersSettings::m_szFIR_Low);
    const TField Lin = SignedFilter(&TFiltersSettings::m_iTG_MaxLinCoef);
    const TField Exp = SignedFilter(&TFiltersSettings::m_iTG_MaxExpCoef);
    const TField Start = SignedFilter(&TFiltersSettings::m_iTG_StartPoint);
    // This value has a gap in its range: 0 is allowed and kept, but any other value is brought
    // into 3 to 80. So 1 becomes 3, and so does -4, which does not go to 0.
    const TField Delmean = Display(&TSettings::m_iDelmeanValue);
    const TField Contrast = Display(&TSettings::m_iContrastValue);
    const TField EMContrast = Display(&TSettings::m_iEMContrastValue);
    const TField TimeGain = Display(&TSettings::m_iTimeGainValue);
    // Input is rounded to the precision of its field and then limited: 0.0126 m becomes 0.013,
    // 0.44 cm becomes 0.4, and 0.0004 becomes the smallest time interval, 0.01. The velocity goes
    // by the material and unit system of the same file, so 700 with imperial units ends at Sand's
    // 570, and 100 with water at 33. Defaults are adjusted too when their node is present: an
    // empty "General" node raises the interval in feet from 0.003 to 0.015.
    const TCase Cases[] = {
        {System("\tBatteryVoltage = 9.4\n"), Battery, 10},
        {System("\tBatteryVoltage = 12.5\n"), Battery, 13},
        {System("\tBatteryVoltage = 25\n"), Battery, 18},
        {System("\tStacksPow = 5\n"), Stacks, 5},
        {System("\tStacksPow = 10\n"), Stacks, 9},
        {System("\tStacksPow = -1\n"), Stacks, 9},
        // A percentage above 100 is taken as read.
        {System("\tBacklightingValue = 200\n"), Backlight, 200},
        // Velocities within Sand's [122;173), in whole numbers.
        {General(""), Velocity, 148},
        {General("\tVelocity = 150.4\n"), Velocity, 150},
        {General("\tVelocity = 100\n"), Velocity, 122},
        {General("\tVelocity = 500\n"), Velocity, 173},
        {General("\tMaterial = water\n\tVelocity = 100\n"), Velocity, 33},
        {Node("Units", "\tUnits = Imp\n") + General("\tVelocity = 700\n"), Velocity, 570},
        {General("\tTimeInterval = 0.0004\n"), Time, 0.01},
        {General("\tTimeInterval = 0.12345\n"), Time, 0.123},
        {General("\tTimeInterval = 61\n"), Time, 60},
        // Point intervals: the imperial defaults are raised to their limits.
        {General("\tPointInterval_m = 0.0001\n"), Point(0, 0), 0.004},
        {General("\tPointInterval_m = 0.0126\n"), Point(0, 0), 0.013},
        {General("\tPointInterval_cm = 0.44\n"), Point(0, 1), 0.4},
        {General("\tPointInterval_cm = 101\n"), Point(0, 1), 100},
        {General(""), Point(1, 0), 0.015},
        {General(""), Point(1, 1), 0.2},
        {General("\tPointInterval_ft = 4\n"), Point(1, 0), 3.3},
        {General("\tPointInterval_in = 0.46\n"), Point(1, 1), 0.5},
        // Line spacings to their precision and limits; grid sides to whole
        // numbers of line spacings.
        {Grid("\tLineSpacing_m = 0.3\n\tGridSize_m = <1;2.05>\n"), Spacing(0, 0), 0.3},
        {Grid("\tLineSpacing_m = 0.3\n\tGridSize_m = <1;2.05>\n"), Width(0, 0), 0.9},
        {Grid("\tLineSpacing_m = 0.3\n\tGridSize_m = <1;2.05>\n"), Height(0, 0), 2.1},
        {Grid("\tLineSpacing_m = 0.01\n"), Spacing(0, 0), 0.05},
        {Grid("\tLineSpacing_m = 0.333\n"), Spacing(0, 0), 0.33},
        {Grid("\tLineSpacing_cm = 2000\n"), Spacing(0, 1), 1000},
        {Grid("\tLineSpacing_cm = 24.6\n"), Spacing(0, 1), 25},
        {Grid("\tGridSize_cm = <10;1200>\n"), Width(0, 1), 25},
        {Grid("\tGridSize_cm = <10;1200>\n"), Height(0, 1), 1000},
        {Grid("\tLineSpacing_ft = 0.1\n"), Spacing(1, 0), 0.15},
        {Grid("\tLineSpacing_in = 2.25\n\tGridSize_in = <7;401>\n"), Spacing(1, 1), 2.3},
        {Grid("\tLineSpacing_in = 2.25\n\tGridSize_in = <7;401>\n"), Width(1, 1), 9.2},
        {Grid("\tLineSpacing_in = 2.25\n\tGridSize_in = <7;401>\n"), Height(1, 1), 397.9},
        {Grid(""), Width(1, 1), 192},
        // Filters of one antenna and depth range, as unsigned where they are.
        {BetaDeep("\t\t\tFIR_High = -1\n"), High, 50},
        {BetaDeep("\t\t\tFIR_High = 9\n"), High, 10},
        {BetaDeep("\t\t\tFIR_High = 50\n"), High, 50},
        {BetaDeep("\t\t\tFIR_Low = 0\n"), Low, 1},
        {BetaDeep("\t\t\tFIR_Low = -1\n"), Low, 20},
        {BetaDeep("\t\t\tFIR_Low = 21\n"), Low, 20},
        {BetaDeep("\t\t\tTG_MaxLinCoef = 99\n"), Lin, 100},
        {BetaDeep("\t\t\tTG_MaxLinCoef = 3001\n"), Lin, 3000},
        {BetaDeep("\t\t\tTG_MaxExpCoef = 0\n"), Exp, 1},
        {BetaDeep("\t\t\tTG_MaxExpCoef = 1001\n"), Exp, 1000},
        {BetaDeep("\t\t\tTG_StartPoint = -1\n"), Start, 0},
        {BetaDeep("\t\t\tTG_StartPoint = 1001\n"), Start, 1000},
        {Filters("\tDelmeanValue = 0\n"), Delmean, 0},
        {Filters("\tDelmeanValue = 1\n"), Delmean, 3},
        {Filters("\tDelmeanValue = -4\n"), Delmean, 3},
        {Filters("\tDelmeanValue = 81\n"), Delmean, 80},
        {Filters("\tContrastValue = -1\n"), Contrast, 0},
        {Filters("\tContrastValue = 81\n"), Contrast, 80},
        {Filters("\tEMContrastValue = -1\n"), EMContrast, 0},
        {Filters("\tEMContrastValue = 81\n"), EMContrast, 80},
        {Filters("\tTimeGainValue = -1\n"), TimeGain, 0},
        {Filters("\tTimeGainValue = 300\n"), TimeGain, 255},
        // Remembered velocities within their material's range.
        {Node("MaterialVelocities", "\tSand = 190\n"), SandMemory, 173},
        {Node("MaterialVelocities", "\tSand = 130.25\n"), SandMemory, 130.25},
        // Air-signal positions limited; ground-surface samples as read.
        {AlphaAir("\t\t\t0 = -7\n"), Air(0), 0},
        {AlphaAir("\t\t\t1 = -1\n"), Air(1), -1},
        {AlphaAir("\t\t\t2 = 70000\n"), Air(2), 65535},
        {AlphaAir(""), Air(3), -1},
        {AlphaAir(""), ZMedium, -9},
        {AlphaAir(""), ZDeep, 70000},
    };
    for (const TCase& Case : Cases)
    {
        // A new object for each case, so a value adjusted by one file cannot pass for the result
        // of the next.
        TSettings Settings;
        EXPECT_TRUE(LoadSettings(Settings, Case.File)) << Case.File;
        EXPECT_NEAR(Case.Field(Settings), Case.dExpected, 1e-9) << Case.File;
    }
}

// Names of records match whatever their letter case; a name the
// configuration lacks gives its default. Antenna nodes of "Filters" and
// "SignalParameters" go by the exact name.
TEST_F(SettingsTest, NamesResolveAgainstTheLiveConfiguration)
{
    TSettings Settings;
    // "alpha" finds the antenna record Alpha, but as a node name in "Filters" it is ignored, as is
    // "deep" under Beta. The "Medium" node next to it is read, which shows that a name that does
    // not match skips its own node and not the rest.
    ASSERT_TRUE(LoadSettings(
        Settings,
        Node("Display", "\tColorMap = GREY\n") +
            Node("General", "\tAntenna = alpha\n\tWheel = nothing\n\tMaterial = WATER\n") +
            Node("Filters", "\talpha\n\t{\n\t\tDeep\n\t\t{\n\t\t\tFIR_Low = 9\n\t\t}\n\t}\n"
                            "\tBeta\n\t{\n\t\tdeep\n\t\t{\n\t\t\tFIR_Low = 9\n\t\t}\n"
                            "\t\tMedium\n\t\t{\n\t\t\tFIR_Low = 8\n\t\t}\n\t}\n") +
            Node("SignalParameters", "\tALPHA\n\t{\n\t\tZSample\n\t\t{\n\t\t\tDeep = 1\n"
                                     "\t\t}\n\t}\n")));
    EXPECT_EQ(Settings.m_pColorMap, Named(Live().m_Colormaps, "Grey"));
    EXPECT_EQ(Settings.m_pAntenna, Alpha());
    EXPECT_EQ(Settings.m_pWheel, Live().m_pDefaultWheel);
    EXPECT_EQ(Settings.m_pMaterial, Named(Live().m_Materials, "Water"));
    EXPECT_EQ(Settings.m_pLanguage, Live().m_pDefaultLanguage);
    // The file gives no velocity, so it is the middle of the chosen material's range. Water has
    // the single value 33; with the default Sand it would have been 148.
    EXPECT_EQ(Settings.m_dVelocity, 33);
    EXPECT_EQ(Settings.GetFiltersSettings(0, DEPTH_DEEP), TFiltersSettings());
    EXPECT_EQ(Settings.GetFiltersSettings(1, DEPTH_DEEP), TFiltersSettings());
    EXPECT_EQ(Settings.GetFiltersSettings(1, DEPTH_MEDIUM).m_szFIR_Low, 8u);
    // The value 1 under "ALPHA" was not taken. The answer is 25 and not -1 because the node's
    // presence already made the table of signal parameters exist.
    EXPECT_EQ(Settings.GetZSample(Alpha(), DEPTH_DEEP), 25);
}

// Against a configuration of its own the settings take its records, its
// default ones and its velocity ranges, the remembered velocities' too; the
// live configuration plays no part.
TEST_F(SettingsTest, NamesResolveAgainstAGivenConfiguration)
{
    TCfgText Text;
    // Sand keeps its name but gets a range that does not touch the live one, [122;173). A velocity
    // limited by the wrong configuration would show at once.
    Text.m_Materials = Material("Sand", "[200;250)", "\t\tDefault\n") + Material("Clay", "[60;90)");
    Text.m_Languages = FileRecord("Francais", "\t\tDefault\n");
    TCfg Cfg;
    LoadCfg(Cfg, Text);
    WriteBytes("settings.conf", Node("General", "\tMaterial = clay\n\tLanguage = English\n") +
                                    Node("MaterialVelocities", "\tSand = 100\n\tClay = 95\n"));
    TSettings Settings;
    ASSERT_TRUE(Settings.Load(Path("settings.conf"), Cfg));
    EXPECT_EQ(Settings.m_pMaterial, Named(Cfg.m_Materials, "Clay"));
    // English exists in the live configuration but not in this one, so the result has to be this
    // one's default, Francais.
    EXPECT_EQ(Settings.m_pLanguage, Cfg.m_pDefaultLanguage);
    EXPECT_EQ(Settings.m_pAntenna, Cfg.m_pDefaultAntenna);
    // The middle of Clay's range, (60 + 90) / 2 = 75.
    EXPECT_EQ(Settings.m_dVelocity, 75);
    // Read from the container itself. GetDefaultMaterialVelocity limits by the live configuration
    // and would turn Sand's 200 into 173, hiding what loading stored.
    EXPECT_EQ(*Settings.m_MaterialVelocities.Find("Sand"), 200);
    EXPECT_EQ(*Settings.m_MaterialVelocities.Find("Clay"), 90);
}

TEST_F(SettingsTest, UnitKeysAreReadInTheUnitSystemOfTheFile)
{
    struct TCase
    {
        std::string Units;
        TUnits Expected;
        bool bDepth;
        bool b2D;
    };
    // The unit texts decide the flags: m and ft mean large units, cm and in small ones. Flags
    // whose key is missing keep their defaults, true for depth and false for 2D. The texts are
    // checked against the unit system of the same node, so "ft" is valid only after "Units = Imp".
    const TCase Cases[] = {
        // Without its "Units" key the node keeps SI and still reads the others.
        {"\tDepthUnits = m\n\t2D_LengthUnits = cm\n", UNITS_SI, false, true},
        {"\tUnits = Imp\n\tDepthUnits = ft\n", UNITS_IMP, false, false},
        {"\tUnits = Imp\n\t2D_LengthUnits = in\n", UNITS_IMP, true, true},
    };
    for (const TCase& Case : Cases)
    {
        TSettings Settings;
        ASSERT_TRUE(LoadSettings(Settings, Node("Units", Case.Units))) << Case.Units;
        EXPECT_EQ(Settings.m_Units, Case.Expected) << Case.Units;
        EXPECT_EQ(Settings.m_bSmallDepthUnits, Case.bDepth) << Case.Units;
        EXPECT_EQ(Settings.m_bSmall2D_LengthUnits, Case.b2D) << Case.Units;
        EXPECT_TRUE(Settings.m_bSmall3D_LengthUnits) << Case.Units;
    }
}

// A file that cannot be used leaves nothing of what was read before the
// failure: the defaults with the configuration's default records, the
// default material's metric middle velocity, no error text, and the warning
// on standard output when the file exists.
TEST_F(SettingsTest, UnusableFileGivesTheDefaultsTheWarningAndFalse)
{
    TSettings Expected = Loaded();
    Expected.m_dVelocity = 147.5;
    const std::string ExpectedText = Saved(Expected);
    // Valid nodes with values that differ from the defaults. Whatever of them was read before the
    // failure has to be undone again, down to the remembered depth.
    const std::string Before = Node("System", "\tBatteryVoltage = 15\n\tSummerOn = false\n") +
                               Node("General", "\tAntenna = Alpha\n\tVelocity = 160\n") +
                               Node("AntennaDepths", "\tAlpha = Deep\n");
    // Keywords are matched exactly, unlike record names: "si", "png" and "medium" are refused, and
    // so is a unit of the other system, such as cm with imperial units. 256 fails where 200 was
    // accepted as a backlight value. The last entry is a stray brace, which breaks the file's
    // structure and not a single value.
    const std::string Cases[] = {
        Node("Units", "\tUnits = Metric\n"),
        Node("Units", "\tUnits = si\n"),
        Node("Units", "\tUnits = Imp\n\tDepthUnits = cm\n"),
        Node("Units", "\tDepthUnits = in\n"),
        Node("Units", "\t3D_LengthUnits = M\n"),
        Node("System", "\tBatteryVoltage = high\n"),
        Node("System", "\tBacklightingValue = 256\n"),
        Node("System", "\tStacksPow = -9\n"),
        Node("System", "\tScreenshotExt = png\n"),
        Node("System", "\tGPSBaudrate = 1200\n"),
        Node("System", "\tSummerOn = maybe\n"),
        Node("General", "\tDepth = medium\n"),
        Node("General", "\tAcquisitionMode = Distance\n"),
        Node("3D Project", "\tGridSize_m = 5;5\n"),
        Node("Filters", "\tBeta\n\t{\n\t\tDeep\n\t\t{\n\t\t\tFIR_High = x\n\t\t}\n\t}\n"),
        Node("Filters", "\tMigration = sometimes\n"),
        Node("AntennaDepths", "\tAlpha = Middle\n"),
        Node("MaterialVelocities", "\tSand = fast\n"),
        Node("SignalParameters",
             "\tAlpha\n\t{\n\t\tZSample\n\t\t{\n\t\t\tDeep = 1.5x\n\t\t}\n\t}\n"),
        "}\n",
    };
    for (const std::string& Broken : Cases)
    {
        TSettings Settings;
        // Capturing has to start before the load and be ended by GetCapturedStdout in the same
        // round, as only one capture can run at a time.
        testing::internal::CaptureStdout();
        // The broken node comes first, so that it is the one read.
        const bool bLoaded = LoadSettings(Settings, Broken + Before);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Warning! Error parsing \"" + Text(Path("settings.conf")) + "\" file.\n")
            << Broken;
        EXPECT_FALSE(bLoaded) << Broken;
        // The error is dealt with inside Load, so no text of it may be left for a later caller to
        // find.
        EXPECT_EQ(Text(GetErrorText()), "") << Broken;
        // Comparing the complete saved text covers fields that the equality operator leaves out,
        // such as the beeper flag and remembered depths changed by the valid nodes.
        EXPECT_EQ(Saved(Settings), ExpectedText) << Broken;
    }
}

TEST_F(SettingsTest, MissingFileGivesTheDefaultsSilently)
{
    TSettings Settings;
    // Set away from the default beforehand. Finding SI afterwards shows that a load without a file
    // still resets the object.
    Settings.m_Units = UNITS_IMP;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Settings.Load(Path("nothing.conf")));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(Settings.m_Units, UNITS_SI);
    EXPECT_EQ(Settings.m_pMaterial, Live().m_pDefaultMaterial);
    EXPECT_EQ(Settings.m_pColorMap, Live().m_pDefaultColormap);
    EXPECT_EQ(Settings.m_dVelocity, 147.5);
}

TEST_F(SettingsTest, LoadNeedsALoadedConfiguration)
{
    // Without a default material there is nothing to fall back to. This is reported as an error
    // instead of as false, even though the settings file itself is in order.
    Live() = TCfg();
    TSettings Settings;
    EXPECT_EQ(ErrorOf([&] { LoadSettings(Settings, ""); }),
              "Verification failed: \"Cfg.m_pDefaultMaterial\".");
}

// Every value on its step and within its limits comes back; so do the
// memories and signal positions.
TEST_F(SettingsTest, SaveAndLoadGiveTheSameSettings)
{
    TSettings Settings = Loaded();
    // Assigned directly and not through SetUnits, so nothing is converted. The velocity and the
    // remembered velocities are set further down with imperial numbers.
    Settings.m_Units = UNITS_IMP;
    Settings.m_bSmallDepthUnits = false;
    Settings.m_bSmall2D_LengthUnits = true;
    Settings.m_bSmall3D_LengthUnits = false;
    Settings.m_bSmallCS_LengthUnits = true;
    Settings.m_dBatteryVoltage = 14;
    Settings.m_BacklightingValue = 42;
    Settings.m_bRemoteControl = false;
    Settings.m_bPowerSaveMode = false;
    Settings.m_bKillswitchActive = true;
    Settings.m_bMissedTracesMode = false;
    Settings.m_SignalSearchMode = SSM_THRESHOLD;
    Settings.m_szStacksPow = 9;
    Settings.m_bAutoStack = true;
    Settings.m_bShowFiltersButton = true;
    Settings.m_bShowSysCalButton = true;
    Settings.m_ScreenshotExt = SE_TIFF;
    Settings.m_GPSBaudrate = BR_115200;
    Settings.m_bGPSChkSum = false;
    Settings.m_bSummerOn = false;
    Settings.m_pAntenna = Alpha();
    Settings.m_pWheel = Named(Live().m_Wheels, "Wheel A");
    Settings.m_pMaterial = Named(Live().m_Materials, "Any");
    Settings.m_pLanguage = Named(Live().m_Languages, "English");
    Settings.m_pColorMap = Named(Live().m_Colormaps, "Grey");
    Settings.m_Depth = DEPTH_SHALLOW;
    Settings.m_AcqMode = AM_TIME;
    // A whole number inside Any's imperial range, so loading neither rounds nor limits it. The
    // intervals that follow lie on their steps for the same reason.
    Settings.m_dVelocity = 500;
    Settings.m_dTimeInterval = 2.345;
    Settings.m_dPointIntervals[0][0] = 0.125;
    Settings.m_dPointIntervals[0][1] = 12.5;
    Settings.m_dPointIntervals[1][0] = 0.035;
    Settings.m_dPointIntervals[1][1] = 1.5;
    // The sides are whole numbers of the spacing set with them: 2.4 = 8 x 0.3 and 0.6 = 2 x 0.3.
    // For inches 73.5 = 3 x 24.5. Other sides would be moved on loading and the texts would
    // differ.
    Settings.m_GridSizes[0][0] = TSize<double>(2.4, 0.6);
    Settings.m_dLineSpacings[0][0] = 0.3;
    Settings.m_GridSizes[1][1] = TSize<double>(24.5, 73.5);
    Settings.m_dLineSpacings[1][1] = 24.5;
    Settings.InternalGetFiltersSettings(0, DEPTH_MEDIUM).m_bUseFIR = false;
    Settings.InternalGetFiltersSettings(0, DEPTH_MEDIUM).m_szFIR_High = 50;
    Settings.InternalGetFiltersSettings(1, DEPTH_SHALLOW).m_szFIR_Low = 1;
    Settings.InternalGetFiltersSettings(1, DEPTH_DEEP).m_iTG_MaxLinCoef = 3000;
    Settings.InternalGetFiltersSettings(1, DEPTH_DEEP).m_iTG_MaxExpCoef = 1;
    Settings.InternalGetFiltersSettings(1, DEPTH_DEEP).m_iTG_StartPoint = 0;
    Settings.m_iDelmeanValue = 0;
    Settings.m_iContrastValue = 80;
    Settings.m_iEMContrastValue = 3;
    Settings.m_iTimeGainValue = 255;
    Settings.m_bMigration = false;
    Settings.SetDefaultAntennaDepth("Alpha", DEPTH_DEEP);
    Settings.SetDefaultAntennaDepth("Gone", DEPTH_SHALLOW);
    // Has to come after the unit system is set, because the range used for limiting depends on it.
    // In imperial units 400 lies within Any's range; in metric ones it would be cut to 300. "Gone"
    // and "Lost" match no record, and their memories are expected to survive as well.
    Settings.SetDefaultMaterialVelocity("Any", 400);
    Settings.SetDefaultMaterialVelocity("Lost", 500);
    Settings.SetAirSigPos(Beta(), 3, 0);
    Settings.SetAirSigPos(Alpha(), 0, 65535);
    Settings.SetZSample(Alpha(), DEPTH_DEEP, -3);
    const std::string Written = Saved(Settings);

    TSettings Reloaded;
    ASSERT_TRUE(Reloaded.Load(Path("saved.conf")));
    // The text is compared besides the objects because equality passes over the display values,
    // the GPS settings, the memories and the signal positions.
    EXPECT_EQ(Saved(Reloaded), Written);
    EXPECT_TRUE(Reloaded == Settings);
}

// The imperial point intervals of a fresh object are below their limits:
// they come back raised.
TEST_F(SettingsTest, FreshSettingsComeBackWithTheImperialPointIntervalsRaised)
{
    TSettings Settings = Loaded();
    // Called for the file it writes; the text it returns is not needed.
    Saved(Settings);
    TSettings Reloaded;
    ASSERT_TRUE(Reloaded.Load(Path("saved.conf")));
    EXPECT_EQ(Reloaded.m_dPointIntervals[UNITS_IMP][false], 0.015);
    EXPECT_EQ(Reloaded.m_dPointIntervals[UNITS_IMP][true], 0.2);
    // The original is given the raised values so that the final comparison shows that nothing else
    // changed on the way through the file.
    Settings.m_dPointIntervals[UNITS_IMP][false] = 0.015;
    Settings.m_dPointIntervals[UNITS_IMP][true] = 0.2;
    // The middle of Sand's range, 147.5, comes back as a whole number.
    EXPECT_EQ(Reloaded.m_dVelocity, 148);
    Settings.m_dVelocity = 148;
    EXPECT_TRUE(Reloaded == Settings);
}

TEST_F(SettingsTest, AfterAFailedLoadSaveWritesTheDefaultColorMap)
{
    TSettings Settings;
    testing::internal::CaptureStdout();
    // The "Display" node is valid and names Grey, but the stray brace makes the whole file
    // unusable. Red, the configuration's default, must be written, and a colour map pointer has to
    // be there, or saving would fail.
    EXPECT_FALSE(LoadSettings(Settings, Node("Display", "\tColorMap = Grey\n") + "}\n"));
    testing::internal::GetCapturedStdout();
    EXPECT_NE(Saved(Settings).find("Display\n{\n\tColorMap = Red\n}\n"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Rebinding to another configuration

TEST_F(SettingsTest, RebindFollowsRecordsAndAntennaValuesByName)
{
    struct TCase
    {
        const char* pszWhat;
        // Edits the standard texts before the new configuration is loaded from them, so a case
        // states only what differs from the old one.
        std::function<void(TCfgText&)> Change;
        // The records expected in the new configuration, by name.
        const char* pszAntenna;
        const char* pszWheel;
        const char* pszMaterial;
        const char* pszLanguage;
        const char* pszColorMap;
        // Per antenna of the new list: the FIR high value of its deep
        // filters and its deep ground-surface sample.
        std::vector<unsigned> FIR_High;
        std::vector<int> ZSample;
        double dVelocity;
    };
    // The settings start with Alpha, Wheel A, Any, English, Grey and velocity 250. A name found
    // again, letter case aside, keeps its record and values; one that is gone gives the new
    // default. An antenna unknown before gets 25 for both values. The velocity is limited by the
    // new material: 250 becomes 173 when Any turns into Sand and 200 when Any's range ends there.
    const TCase Cases[] = {
        {"the same configuration",
         [](TCfgText&) {},
         "Alpha",
         "Wheel A",
         "Any",
         "English",
         "Grey",
         {11, 22},
         {-11, -22},
         250},
        {"names in other letter cases",
         [](TCfgText& C)
         {
             C.m_Antennas = Antenna("ALPHA") + Antenna("Beta", "\t\tDefault\n");
             C.m_Wheels = Wheel("wheel a") + Wheel("Wheel B", "\t\tDefault\n");
         },
         "ALPHA",
         "wheel a",
         "Any",
         "English",
         "Grey",
         {11, 22},
         {-11, -22},
         250},
        {"a renamed antenna and material",
         [](TCfgText& C)
         {
             // "Alpha 2" is not a match for Alpha, so the chosen antenna becomes Beta and Alpha's
             // 11 and -11 are dropped instead of being passed to the record that took its
             // position.
             C.m_Antennas = Antenna("Alpha 2") + Antenna("Beta", "\t\tDefault\n");
             C.m_Materials = Material("Sand", "[122;173)", "\t\tDefault\n") +
                             Material("Water", "[33;33)") + Material("Anything", "[33;300)");
         },
         "Beta",
         "Wheel A",
         "Sand",
         "English",
         "Grey",
         {25, 22},
         {25, -22},
         173},
        {"vanished wheel, language and colour map",
         [](TCfgText& C)
         {
             C.m_Wheels = Wheel("Wheel B");
             C.m_Languages = FileRecord("Deutsch");
             // Blue is the default but stands second, so the lost Grey has to lead to the marked
             // default and not to the first record, Red.
             C.m_Colors = FileRecord("Red") + FileRecord("Blue", "\t\tDefault\n");
         },
         "Alpha",
         "Wheel B",
         "Any",
         "Deutsch",
         "Blue",
         {11, 22},
         {-11, -22},
         250},
        {"a grown and reordered antenna list",
         [](TCfgText& C)
         {
             // Alpha moves from position 0 to 3 and Beta stays at 1. Values kept by position alone
             // would end up with Gamma, so this case shows that they are carried over by name.
             C.m_Antennas = Antenna("Gamma") + Antenna("Beta", "\t\tDefault\n") + Antenna("Delta") +
                            Antenna("Alpha");
         },
         "Alpha",
         "Wheel A",
         "Any",
         "English",
         "Grey",
         {25, 22, 25, 11},
         {25, -22, 25, -11},
         250},
        {"a shrunk antenna list",
         [](TCfgText& C) { C.m_Antennas = Antenna("Beta"); },
         "Beta",
         "Wheel A",
         "Any",
         "English",
         "Grey",
         {22},
         {-22},
         250},
        {"a narrower material range",
         [](TCfgText& C) {
             C.m_Materials =
                 Material("Sand", "[122;173)", "\t\tDefault\n") + Material("Any", "[33;200)");
         },
         "Alpha",
         "Wheel A",
         "Any",
         "English",
         "Grey",
         {11, 22},
         {-11, -22},
         200},
    };
    // Bound to the live configuration, with values of its own for each antenna.
    const auto Bound = [&]
    {
        // Reloaded for each case because the previous one has put its own configuration in place
        // of the live one. It comes first, as the records and positions used below are those of
        // this list.
        LoadCfg(Live(), TCfgText());
        TSettings Settings = Loaded();
        Settings.m_pAntenna = Alpha();
        Settings.m_pWheel = Named(Live().m_Wheels, "Wheel A");
        Settings.m_pMaterial = Named(Live().m_Materials, "Any");
        Settings.m_pLanguage = Named(Live().m_Languages, "English");
        Settings.m_pColorMap = Named(Live().m_Colormaps, "Grey");
        Settings.m_dVelocity = 250;
        // Four different numbers, none of them the default 25, so a value that reached the wrong
        // antenna or was lost can be recognised.
        Settings.InternalGetFiltersSettings(0, DEPTH_DEEP).m_szFIR_High = 11;
        Settings.InternalGetFiltersSettings(1, DEPTH_DEEP).m_szFIR_High = 22;
        Settings.SetZSample(Alpha(), DEPTH_DEEP, -11);
        Settings.SetZSample(Beta(), DEPTH_DEEP, -22);
        return Settings;
    };
    for (const TCase& Case : Cases)
    {
        TCfgText Text;
        Case.Change(Text);
        TCfg To;
        LoadCfg(To, Text);
        TSettings Settings = Bound();
        // The old configuration is needed along with the new one: per-antenna values are held by
        // position, and only the old list tells which name a position had. It must still be intact
        // at this point, since the settings' pointers lead into it.
        Settings.Rebind(Live(), To);
        EXPECT_EQ(Settings.m_pAntenna, Named(To.m_Antennas, Case.pszAntenna)) << Case.pszWhat;
        EXPECT_EQ(Settings.m_pWheel, Named(To.m_Wheels, Case.pszWheel)) << Case.pszWhat;
        EXPECT_EQ(Settings.m_pMaterial, Named(To.m_Materials, Case.pszMaterial)) << Case.pszWhat;
        EXPECT_EQ(Settings.m_pLanguage, Named(To.m_Languages, Case.pszLanguage)) << Case.pszWhat;
        EXPECT_EQ(Settings.m_pColorMap, Named(To.m_Colormaps, Case.pszColorMap)) << Case.pszWhat;
        EXPECT_EQ(Settings.m_dVelocity, Case.dVelocity) << Case.pszWhat;

        // A copy of the new configuration made live, and the settings moved
        // into it: every antenna of the new list reaches its own values.
        Live() = To;
        Settings.Rebind(To, Live());
        EXPECT_EQ(Settings.m_pAntenna, Named(Live().m_Antennas, Case.pszAntenna)) << Case.pszWhat;
        std::vector<unsigned> FIR_High;
        std::vector<int> ZSample;
        unsigned uAntenna = 0;
        // Filters are asked for by position and ground samples by record address, so the loop
        // keeps a counter next to the iterator. Both have to reach the same antenna.
        for (TListConstIterator<TAntenna> A = Live().m_Antennas.GetFirst(); A.IsValid();
             A = A.GetNext(), ++uAntenna)
        {
            FIR_High.push_back(Settings.GetFiltersSettings(uAntenna, DEPTH_DEEP).m_szFIR_High);
            ZSample.push_back(Settings.GetZSample(&*A, DEPTH_DEEP));
        }
        EXPECT_EQ(FIR_High, Case.FIR_High) << Case.pszWhat;
        EXPECT_EQ(ZSample, Case.ZSample) << Case.pszWhat;
        // The tables have to match the new list in length too: four entries after it grew, one
        // after it shrank.
        EXPECT_EQ(Settings.m_FiltersSettings.GetN(), Case.FIR_High.size()) << Case.pszWhat;
        EXPECT_EQ(Settings.m_SignalParameters.GetN(), Case.ZSample.size()) << Case.pszWhat;
    }
}

TEST_F(SettingsTest, RebindLeavesPerAntennaValuesNotYetUsedUnsized)
{
    // No getter for filters or signal positions has been called, so both tables are empty. Moving
    // to a list of three antennas must leave them so, or signal positions would read as 25 in
    // place of unknown.
    TSettings Settings = Loaded();
    TCfgText Text;
    // Appended after Beta, which keeps its default mark, so the antenna expected at the end is the
    // new configuration's Beta.
    Text.m_Antennas += Antenna("Gamma");
    TCfg To;
    LoadCfg(To, Text);
    Settings.Rebind(Live(), To);
    EXPECT_EQ(Settings.m_FiltersSettings.GetN(), 0u);
    EXPECT_EQ(Settings.m_SignalParameters.GetN(), 0u);
    EXPECT_EQ(Settings.m_pAntenna, To.m_pDefaultAntenna);
}

// ---------------------------------------------------------------------------
// The factory file

// It suits the factory configuration: every name it gives is a record there,
// every value already lies on its step, so a written copy reads back the
// same, and the filters are at their defaults, nothing remembered or
// measured yet.
TEST_F(SettingsTest, FactoryFileSuitsTheFactoryConfiguration)
{
    // The factory settings name factory records; against the small configuration from SetUp the
    // names could fall back to defaults without any error.
    Live().Load((DATA_FOLDER + "main.conf").c_str());
    TSettings Settings;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(Settings.Load((DATA_FOLDER + "settings.conf").c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    // The same file is parsed a second time without any settings logic. This gives the names and
    // values as they were written, before defaults or limits could replace them.
    TStructuredInfo Factory;
    Factory.Load((DATA_FOLDER + "settings.conf").c_str());
    const TInfoNodeConstIterator Root = Factory.GetRootNode();
    // The record's name is compared with the file's text exactly. A name the configuration lacked
    // would have become the default record's, and the comparison would show it.
    const auto NameIn = [&](const char* pszNode, const char* pszKey)
    { return Text(TStructuredInfo::GetSubNodeParameterValue(Root, pszNode, pszKey)); };
    EXPECT_EQ(Text(Settings.m_pAntenna->m_Name), NameIn("General", "Antenna"));
    EXPECT_EQ(Text(Settings.m_pWheel->m_Name), NameIn("General", "Wheel"));
    EXPECT_EQ(Text(Settings.m_pMaterial->m_Name), NameIn("General", "Material"));
    EXPECT_EQ(Text(Settings.m_pLanguage->m_Name), NameIn("General", "Language"));
    EXPECT_EQ(Text(Settings.m_pColorMap->m_Name), NameIn("Display", "ColorMap"));
    // These reads size the filter table, so the text saved further down contains filter nodes for
    // the antennas even though the loaded file caused none.
    for (unsigned uAntenna = 0; uAntenna < Live().m_Antennas.GetN(); ++uAntenna)
        for (TDepth Depth : {DEPTH_SHALLOW, DEPTH_MEDIUM, DEPTH_DEEP})
            EXPECT_EQ(Settings.GetFiltersSettings(uAntenna, Depth), TFiltersSettings());
    // Zero entries mean that no signal position has been loaded or set; a getter answering -1
    // could not show as directly that the table was never created.
    EXPECT_EQ(Settings.m_SignalParameters.GetN(), 0u);
    EXPECT_EQ(Settings.m_AntennaDepths.GetRoot().GetFirstChild().IsValid(), false);
    EXPECT_EQ(Settings.m_MaterialVelocities.GetRoot().GetFirstChild().IsValid(), false);

    const std::string Written = Saved(Settings);
    // Each key and value of the factory file is searched for in the written text. The leading tab
    // and the closing newline make it match a complete line, so a value of 1 is not found inside
    // 10. A value off its step or outside its limits would have been adjusted in loading and would
    // be missing.
    TInfoNodeConstIterator Node = Root.GetFirstChild();
    for (; Node.IsValid(); Node = Node.GetNextSibling())
        for (TInfoParameterConstIterator P = Node->m_Parameters.GetFirst(); P.IsValid();
             P = P.GetNext())
            EXPECT_NE(Written.find("\t" + Text(P->m_Name) + " = " + Text(P->m_Value) + "\n"),
                      std::string::npos)
                << Text(Node->m_Name) << " " << Text(P->m_Name) << " changed in loading";
    // Loading the written copy and saving it again has to give the same text, so a second pass
    // changes nothing further.
    TSettings Reloaded;
    ASSERT_TRUE(Reloaded.Load(Path("saved.conf")));
    EXPECT_EQ(Saved(Reloaded), Written);
}

} // namespace
