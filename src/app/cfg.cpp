/*
 * Reads and writes the unit's configuration file as a tree of named nodes, and keeps the result in
 * lists of antennas, wheels, materials, languages and colour maps. Loading runs through ReadCfg,
 * which fills one list per section with its record reader, settles the default record and then
 * reads the default grids and service sequences; a value that breaks a rule raises an error,
 * except a bad service sequence, which falls back to its built-in one. Saving walks the same
 * sections with the matching writers. The defaults are plain pointers into the object's own lists,
 * so whatever copies, swaps or deletes records has to keep them in step.
 */
#include "app/cfg.h"

#include "YRB_YTL/debug.h"
#include "YRB_YTL/string_conv.h"
#include "YRB_YTL/structured_info.h"
#include "YRB_YTL/tokens.h"
#include "app/common.h"

#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

// Ends with a slash because ReadColorMapFile appends the bare file name to it.
const char* const PROGRAM_FOLDER = "/root/mon1/";

namespace
{

// Ten materials load; an eleventh makes the whole load fail.
const size_t MAX_MATERIALS = 10;
// Taken when a colour node has no "File" parameter; a language node has no such fallback.
const char* const DEFAULT_COLORMAP_FILE = "colormap1.pal";
// The imperial velocity ends that are kept as whole numbers instead of being
// rounded to tens: 33 and 300 m/us.
const double IMP_VELOCITY_LOW_END = 108;
// Both ends are whole numbers, which lets RoundImperialEnd compare a rounded value with them
// exactly.
const double IMP_VELOCITY_HIGH_END = 984;

// What one list section of the file is called and how its failures read.
struct TListTexts
{
    // Name of the section's node directly below the root. The writers spell the section names out
    // themselves, so a change here has to be made there too.
    const char* m_pszNode;
    const char* m_pszDuplicate;     // followed by the quoted name and "."
    const char* m_pszSecondDefault; // whole message
    const char* m_pszNone;          // whole message
};

const TListTexts ANTENNA_TEXTS = {
    "Antennas", "Duplicate antenna name detected: ", "More than one default antenna specified.",
    "No antennas specified."};
const TListTexts WHEEL_TEXTS = {"Wheels", "Duplicate Wheel name detected: ",
                                "More than one default Wheel specified.", "No Wheels specified."};
const TListTexts MATERIAL_TEXTS = {
    "Materials", "Duplicate material name detected: ", "More than one default material specified.",
    "No materials specified."};
const TListTexts LANGUAGE_TEXTS = {
    "Languages", "Duplicate language name detected: ", "More than one default languages specified.",
    "No language was specified."};
const TListTexts COLORMAP_TEXTS = {
    "Colors", "Duplicate color name detected: ", "More than one default color specified.",
    "No colors specified."};

// The conditions are quoted in the messages as the unit has always worded them.
void Check(bool bCondition, const char* pszCondition)
{
    // The caller passes the condition a second time as text, so the two have to be changed
    // together.
    if (!bCondition)
        ThrowVerificationFailed(pszCondition);
}

template <class T> T ReadParameter(TInfoNodeConstIterator Node, const char* pszName)
{
    return ReadFromString<T>(Node->GetParameterValue(pszName));
}

// For values every recording writes into its headers: a value their reader
// refuses would make each recording made with the record unopenable. The
// message quotes the value as the file has it.
void CheckRecordedValue(double dValue, bool bSigned, const char* pszRecord,
                        TInfoNodeConstIterator Node, const char* pszKey)
{
    // With bSigned false the value itself is compared, so a negative one fails like one that is
    // too small; with bSigned true -50 counts as 50. NaN and infinity are refused by the test for
    // a finite value, whatever the comparison would say of them.
    const double dMagnitude = bSigned ? std::fabs(dValue) : dValue;
    if (!std::isfinite(dValue) || Compare(dMagnitude, MIN_RECORDED_MAGNITUDE) < 0)
        ThrowErrorText(YString(pszRecord) + " \"" + Node->m_Name + "\" has " + pszKey + " = " +
                       Node->GetParameterValue(pszKey) +
                       YString::Formatted("; it must be finite and at least %.6f%s.",
                                          MIN_RECORDED_MAGNITUDE, bSigned ? " in magnitude" : ""));
}

template <class T> bool IsListed(const TList<T>& List, const YString& Name)
{
    // The null fallback is what FindRecord hands back for an unknown name; the cast gives it the
    // record type.
    return FindRecord(List, Name, static_cast<const T*>(nullptr)) != nullptr;
}

// Each child node of the section becomes a record named after it, in file
// order; names are unique without regard to letter case.
template <class T, class TReader>
void ReadList(TInfoNodeConstIterator Root, const TListTexts& Texts, TList<T>& List, T*& pDefault,
              TReader ReadRecord)
{
    // pDefault has to be null on entry, since a pointer already set would count as a first marked
    // record. ReadCfg meets this by filling a freshly built TCfg.
    const TInfoNodeConstIterator Section = TStructuredInfo::GetNode(Root, Texts.m_pszNode);
    for (TInfoNodeConstIterator Node = Section.GetFirstChild(); Node.IsValid();
         Node = Node.GetNextSibling())
    {
        // Looked up before the record is added, as afterwards the name would match the new record
        // itself.
        if (IsListed(List, Node->m_Name))
            ThrowErrorText(YString(Texts.m_pszDuplicate) + "\"" + Node->m_Name + "\".");
        // The record is filled in place in the list. pDefault may keep its address, so records
        // must stay where they are while later ones are added.
        T& Record = *List.AddLast();
        Record.m_Name = Node->m_Name;
        ReadRecord(Node, Record);
        // Only the presence of the parameter counts, not its value, so the writers store it with
        // an empty text.
        if (Node->HasParameter("Default"))
        {
            if (pDefault)
                ThrowErrorText(Texts.m_pszSecondDefault);
            pDefault = &Record;
        }
    }
}

// Without a marked record the first one is the default.
template <class T> void FinishList(const TListTexts& Texts, TList<T>& List, T*& pDefault)
{
    // This check also guards the step below, which takes the first record of the list.
    if (List.IsEmpty())
        ThrowErrorText(Texts.m_pszNone);
    if (!pDefault)
        pDefault = &*List.GetFirst();
}

void ReadAntenna(TInfoNodeConstIterator Node, TAntenna& Antenna)
{
    Antenna.m_dFrequency = ReadParameter<double>(Node, "Frequency");
    Antenna.m_bShielded = ReadParameter<bool>(Node, "Shielded");
    Antenna.m_dSeparation = ReadParameter<double>(Node, "Separation");
    Antenna.m_dEMSeparation = ReadParameter<double>(Node, "EMSeparation");
    // Strictly positive: a frequency of 0 is refused.
    Check(Compare(Antenna.m_dFrequency, 0.0) > 0, "Compare(Antenna.m_dFrequency, 0.0) > 0");
    CheckRecordedValue(Antenna.m_dSeparation, false, "Antenna", Node, "Separation");
    const TInfoNodeConstIterator Depths = TStructuredInfo::GetNode(Node, "Depths");
    // Each depth has one parameter holding three numbers separated by commas, in the order slope,
    // samples, frequency steps. WriteAntennas writes them in the same order.
    for (unsigned i = 0; i < NUM_DEPTHS; ++i)
    {
        ReadValues(Antenna.m_Slope[i], Antenna.m_NSamples[i], Antenna.m_FreqSteps[i],
                   Depths->GetParameterValue(g_Depth_StringConv.Write(static_cast<TDepth>(i))),
                   ",");
        Check(HitsSegment(Antenna.m_Slope[i], TSegment<unsigned>(0, NUM_SLOPES)),
              "HitsSegment (Antenna.m_Slope[i], SZSEGMENT(0, NUM_SLOPES))");
        Check(HitsSegmentBounds(Antenna.m_NSamples[i], NSAMPLES_LIMITS),
              "HitsSegmentBounds(Antenna.m_NSamples[i], NSAMPLES_LIMITS)");
        // The sample count has to be even: 512 has its lowest bit clear and passes, 511 does not.
        Check(!(Antenna.m_NSamples[i] & 1), "!(Antenna.m_NSamples[i] & 1)");
        Check(HitsSegmentBounds(Antenna.m_FreqSteps[i], TSegment<unsigned>(1, 0xFFFF)),
              "HitsSegmentBounds(Antenna.m_FreqSteps[i], SZSEGMENT(1, 0xFFFF))");
        // Both factors have passed their own limits, but the product is limited as well: 512
        // samples with 100 steps give 51200, which fits below 65536, while 512 with 200 give
        // 102400 and are refused.
        Check(HitsSegmentBounds(Antenna.m_NSamples[i] * Antenna.m_FreqSteps[i],
                                TSegment<unsigned>(1, 0x10000)),
              "HitsSegmentBounds(Antenna.m_NSamples [i] * Antenna.m_FreqSteps[i], "
              "SZSEGMENT(1, 0x10000))");
    }
    // A distance between points, so zero is refused along with negative values.
    Antenna.m_dRecPointInterval = ReadParameter<double>(Node, "RecPointInterval");
    Check(Sign(Antenna.m_dRecPointInterval) > 0, "Sign(Antenna.m_dRecPointInterval) > 0");
}

void ReadWheel(TInfoNodeConstIterator Node, TWheel& Wheel)
{
    Wheel.m_dPulsesPerMeter = ReadParameter<double>(Node, "PulsesPerMeter");
    // A negative count stands for a wheel that counts backwards.
    CheckRecordedValue(Wheel.m_dPulsesPerMeter, true, "Wheel", Node, "PulsesPerMeter");
    Wheel.m_bHasDirection = ReadParameter<bool>(Node, "HasDirection");
    Wheel.m_bIsReverse = ReadParameter<bool>(Node, "IsReverse");
    Wheel.m_bEditable = ReadParameter<bool>(Node, "Editable");
}

// Whole numbers, or tens, except the two ends that stand for the metric
// 33 and 300 exactly.
double RoundImperialEnd(double dValue, double dKeptEnd)
{
    // With the kept end 108, 108.27 rounds to 108 and is returned as it is. 328.08 rounds to 328,
    // which is no kept end, so it becomes 32.8, then 33, then 330.
    const double dWhole = Round(dValue);
    if (dWhole == dKeptEnd)
        return dWhole;
    return Round(dValue / 10) * 10;
}

void ReadMaterial(TInfoNodeConstIterator Node, TMaterial& Material)
{
    // The file holds metric velocities only. The imperial range is worked out from them on each
    // load, so the two cannot drift apart through the file.
    TSegment<double>& Metric = Material.m_Velocities[UNITS_SI];
    Metric = ReadParameter<TSegment<double>>(Node, "Velocities");
    Check(Metric.IsFlatValid(), "Material.m_Velocities[UNITS_SI].IsFlatValid()");
    // Together with the check above, a positive first end keeps the whole range positive.
    Check(Sign(Metric.m_First) > 0, "Sign(Material.m_Velocities[UNITS_SI].m_First) > 0");
    const double dToFeet = g_UnitsConv[UNITS_SI][false][UNITS_IMP][false];
    TSegment<double>& Imperial = Material.m_Velocities[UNITS_IMP];
    Imperial = TSegment<double>(Metric.m_First * dToFeet, Metric.m_Last * dToFeet);
    // A range of a single velocity is rounded to whole numbers and not to tens, which keeps it
    // closer to the metric value: 100 m/us gives 328 here, where an end of a wider range would
    // give 330. Both ends round alike, so it stays a single value.
    if (Compare(Imperial.m_First, Imperial.m_Last) == 0)
        Imperial = TSegment<double>(Round(Imperial.m_First), Round(Imperial.m_Last));
    else
        Imperial = TSegment<double>(RoundImperialEnd(Imperial.m_First, IMP_VELOCITY_LOW_END),
                                    RoundImperialEnd(Imperial.m_Last, IMP_VELOCITY_HIGH_END));
    // Humidity needs a range that passes the stricter IsValid and a node without the "NoHumidity"
    // mark; as with "Default", the mark counts by its presence.
    Material.m_bHumidity = Metric.IsValid() && !Node->HasParameter("NoHumidity");
}

void ReadLanguage(TInfoNodeConstIterator Node, TLanguage& Language)
{
    Language.m_FileName = Node->GetParameterValue("File");
    // A file name that is present but empty is refused as well.
    Check(!Language.m_FileName.IsEmpty(), "!Language.m_FileName.IsEmpty()");
}

void ReadColormap(TInfoNodeConstIterator Node, TColormap& Colormap)
{
    Colormap.m_FileName = Node->GetParameterValue("File", DEFAULT_COLORMAP_FILE);
}

YString DefaultGridNodeName(TUnits Units, bool bSmall)
{
    // Shared by ReadCfg and WriteDefaultGrids, so that both use the same node name for each pair
    // of unit system and size.
    return YString("DefaultGrid_") + ToString(Units, bSmall);
}

// The service sequences as "main.conf" names them, with their built-in
// knob codes (left and right turns only, so that keying them on a screen
// moves nothing but the focus).
const char* const SERVICE_SEQUENCES_NODE = "ServiceSequences";
// ReadKnobCodes takes each code as one character, so both limits have to stay single digits.
const unsigned SEQUENCE_KNOB_CODE_MIN = 1;
const unsigned SEQUENCE_KNOB_CODE_MAX = 6;
// Indexed by TServiceSequence, so the rows have to follow the order of that enumeration. The
// number of codes in a row is also the length a sequence from the file must have to be accepted.
const struct
{
    const char* m_pszName;
    const char* m_pszCodes;
} SERVICE_SEQUENCES[NUM_SERVICE_SEQUENCES] = {
    {"SystemCalibration", "4,4,4,3,3,3,4,3,4,3,3,4,4,3"},
    {"WheelCalibration", "3,4,3,3,4,4,3,4,4"},
    {"SystemMenu", "4,4,3,4,3,3,4,4,3"},
    {"FileList", "3,3,4,3,4,4,3,3,4"},
};

// Knob codes separated by ",", blanks around them allowed. Nothing is
// reported: a text that is not such a list only answers false, so that no
// message ever quotes it.
bool ReadKnobCodes(const char* pszText, TKnobCodes& Codes)
{
    // Codes from an earlier use are dropped first. When the answer is false, the list may hold the
    // codes read up to the fault, so callers must not use it then.
    Codes.SetN(0, true);
    const char* p = pszText;
    for (;;)
    {
        while (*p == ' ' || *p == '\t')
            ++p;
        // The end of the text also fails this test, which refuses an empty text and one that ends
        // with a comma.
        if (*p < '0' + static_cast<int>(SEQUENCE_KNOB_CODE_MIN) ||
            *p > '0' + static_cast<int>(SEQUENCE_KNOB_CODE_MAX))
            return false;
        Codes.Add(1) = static_cast<unsigned>(*p++ - '0');
        while (*p == ' ' || *p == '\t')
            ++p;
        // The text may end only here, right after a code and its blanks. "1, 2" gives two codes;
        // "12" fails below, because the 2 stands where a comma is needed.
        if (!*p)
            return true;
        if (*p++ != ',')
            return false;
    }
}

YString KnobCodesText(const TKnobCodes& Codes)
{
    // Gives the form ReadKnobCodes accepts: codes 1 and 2 become "1,2", with no comma before the
    // first.
    YString Text;
    for (size_t i = 0; i < Codes.GetN(); ++i)
        Text = Text + (i ? "," : "") + YString::Formatted("%u", Codes[i]);
    return Text;
}

void ReadServiceSequences(TInfoNodeConstIterator Root, TCfg& Cfg)
{
    // The section is optional: an invalid node is handled in the loop and leads to the built-in
    // sequences.
    const TInfoNodeConstIterator Node = TStructuredInfo::FindNode(Root, SERVICE_SEQUENCES_NODE);
    for (int i = 0; i < NUM_SERVICE_SEQUENCES; ++i)
    {
        const TServiceSequence Sequence = static_cast<TServiceSequence>(i);
        const TKnobCodes Default = GetDefaultServiceSequence(Sequence);
        TKnobCodes Codes;
        // The order of the tests matters: the node is used only once it is known to be valid, and
        // the codes are counted only after they have been read. Each sequence falls back on its
        // own, so one bad entry leaves the others as the file has them.
        if (!Node.IsValid() || !Node->HasParameter(SERVICE_SEQUENCES[i].m_pszName) ||
            !ReadKnobCodes(Node->GetParameterValue(SERVICE_SEQUENCES[i].m_pszName), Codes) ||
            Codes.GetN() != Default.GetN())
            Codes = Default;
        Cfg.m_ServiceSequences[i] = Codes;
    }
}

void WriteServiceSequences(TInfoNodeIterator Root, const TCfg& Cfg)
{
    // All sequences are written, including those that equal the built-in ones.
    const TInfoNodeIterator Node = TStructuredInfo::AddNode(Root, SERVICE_SEQUENCES_NODE);
    for (int i = 0; i < NUM_SERVICE_SEQUENCES; ++i)
        Node->AddParameter(SERVICE_SEQUENCES[i].m_pszName,
                           KnobCodesText(Cfg.m_ServiceSequences[i]));
}

void ReadCfg(TInfoNodeConstIterator Root, TCfg& Cfg)
{
    Cfg.m_NetworkDeviceName =
        TStructuredInfo::GetSubNodeParameterValue(Root, "System", "NetworkDeviceName");
    // Each section is read completely before FinishList picks a default, since a mark may stand on
    // any record, even the last.
    ReadList(Root, ANTENNA_TEXTS, Cfg.m_Antennas, Cfg.m_pDefaultAntenna, ReadAntenna);
    FinishList(ANTENNA_TEXTS, Cfg.m_Antennas, Cfg.m_pDefaultAntenna);
    ReadList(Root, WHEEL_TEXTS, Cfg.m_Wheels, Cfg.m_pDefaultWheel, ReadWheel);
    FinishList(WHEEL_TEXTS, Cfg.m_Wheels, Cfg.m_pDefaultWheel);
    ReadList(Root, MATERIAL_TEXTS, Cfg.m_Materials, Cfg.m_pDefaultMaterial, ReadMaterial);
    // Counted after the whole section has been read, so a faulty record is reported before the
    // excess number.
    if (Cfg.m_Materials.GetN() > MAX_MATERIALS)
        ThrowErrorText(YString("Not more than ") + MAX_MATERIALS + " materials are allowed.");
    FinishList(MATERIAL_TEXTS, Cfg.m_Materials, Cfg.m_pDefaultMaterial);
    ReadList(Root, LANGUAGE_TEXTS, Cfg.m_Languages, Cfg.m_pDefaultLanguage, ReadLanguage);
    FinishList(LANGUAGE_TEXTS, Cfg.m_Languages, Cfg.m_pDefaultLanguage);
    ReadList(Root, COLORMAP_TEXTS, Cfg.m_Colormaps, Cfg.m_pDefaultColormap, ReadColormap);
    FinishList(COLORMAP_TEXTS, Cfg.m_Colormaps, Cfg.m_pDefaultColormap);
    // Four grid nodes are read, one for each unit system in its large and small form.
    for (TUnits Units : {UNITS_SI, UNITS_IMP})
        for (bool bSmall : {false, true})
        {
            const TInfoNodeConstIterator Grid =
                TStructuredInfo::GetNode(Root, DefaultGridNodeName(Units, bSmall));
            Cfg.m_DefaultGridSizes[Units][bSmall] = ReadParameter<TSize<double>>(Grid, "GridSize");
            Cfg.m_dDefaultLineSpacings[Units][bSmall] = ReadParameter<double>(Grid, "LineSpacing");
        }
    ReadServiceSequences(Root, Cfg);
}

void WriteAntennas(TInfoNodeIterator Root, const TList<TAntenna>& Antennas)
{
    const TInfoNodeIterator Section = TStructuredInfo::AddNode(Root, "Antennas");
    for (TListConstIterator<TAntenna> A = Antennas.GetFirst(); A.IsValid(); A = A.GetNext())
    {
        const TInfoNodeIterator Node = TStructuredInfo::AddNode(Section, A->m_Name);
        // Saving rounds to the decimals of each format: a separation of 0.128 is written as 0.13,
        // while the EM separation keeps three decimals.
        Node->AddParameter("Frequency", YString::Formatted("%.0f", A->m_dFrequency));
        Node->AddParameter("Shielded", BoolText(A->m_bShielded));
        Node->AddParameter("Separation", YString::Formatted("%.2f", A->m_dSeparation));
        Node->AddParameter("EMSeparation", YString::Formatted("%.3f", A->m_dEMSeparation));
        const TInfoNodeIterator Depths = TStructuredInfo::AddNode(Node, "Depths");
        for (unsigned i = 0; i < NUM_DEPTHS; ++i)
            Depths->AddParameter(g_Depth_StringConv.Write(static_cast<TDepth>(i)),
                                 YString::Formatted("%u, %u, %u", A->m_Slope[i], A->m_NSamples[i],
                                                    A->m_FreqSteps[i]));
        Node->AddParameter("RecPointInterval", YString::Formatted("%.3f", A->m_dRecPointInterval));
    }
}

void WriteWheels(TInfoNodeIterator Root, const TList<TWheel>& Wheels)
{
    const TInfoNodeIterator Section = TStructuredInfo::AddNode(Root, "Wheels");
    for (TListConstIterator<TWheel> W = Wheels.GetFirst(); W.IsValid(); W = W.GetNext())
    {
        const TInfoNodeIterator Node = TStructuredInfo::AddNode(Section, W->m_Name);
        Node->AddParameter("PulsesPerMeter", YString::Formatted("%.2f", W->m_dPulsesPerMeter));
        Node->AddParameter("HasDirection", BoolText(W->m_bHasDirection));
        Node->AddParameter("IsReverse", BoolText(W->m_bIsReverse));
        Node->AddParameter("Editable", BoolText(W->m_bEditable));
    }
}

// The default is known by its name.
template <class T> void WriteDefaultMark(TInfoNodeIterator Node, const T& Record, const T* pDefault)
{
    // Names are unique within a list, so at most one record gets the mark. A null default leaves
    // the list unmarked, and the next load then takes its first record.
    if (pDefault && Record.m_Name == pDefault->m_Name)
        Node->AddParameter("Default", "");
}

void WriteMaterials(TInfoNodeIterator Root, const TList<TMaterial>& Materials,
                    const TMaterial* pDefault)
{
    const TInfoNodeIterator Section = TStructuredInfo::AddNode(Root, "Materials");
    for (TListConstIterator<TMaterial> M = Materials.GetFirst(); M.IsValid(); M = M.GetNext())
    {
        const TInfoNodeIterator Node = TStructuredInfo::AddNode(Section, M->m_Name);
        WriteDefaultMark(Node, *M, pDefault);
        // The imperial range is not saved, as ReadMaterial derives it again.
        const TSegment<double>& Metric = M->m_Velocities[UNITS_SI];
        Node->AddParameter("Velocities",
                           YString::Formatted("[%.0f;%.0f)", Metric.m_First, Metric.m_Last));
        // Written whenever humidity is off, whether that came from the mark or from the range.
        if (!M->m_bHumidity)
            Node->AddParameter("NoHumidity", "");
    }
}

void WriteDefaultGrids(TInfoNodeIterator Root, const TCfg& Cfg)
{
    for (TUnits Units : {UNITS_SI, UNITS_IMP})
        for (bool bSmall : {false, true})
        {
            const TInfoNodeIterator Node =
                TStructuredInfo::AddNode(Root, DefaultGridNodeName(Units, bSmall));
            const TSize<double>& Size = Cfg.m_DefaultGridSizes[Units][bSmall];
            Node->AddParameter("GridSize",
                               YString::Formatted("<%.2f;%.2f>", Size.width, Size.height));
            Node->AddParameter(
                "LineSpacing",
                YString::Formatted("%.2f", Cfg.m_dDefaultLineSpacings[Units][bSmall]));
        }
}

// Languages and colour maps: the default mark, then the file.
template <class T>
void WriteFileList(TInfoNodeIterator Root, const char* pszSection, const TList<T>& List,
                   const T* pDefault)
{
    const TInfoNodeIterator Section = TStructuredInfo::AddNode(Root, pszSection);
    for (TListConstIterator<T> Iter = List.GetFirst(); Iter.IsValid(); Iter = Iter.GetNext())
    {
        const TInfoNodeIterator Node = TStructuredInfo::AddNode(Section, Iter->m_Name);
        // The record type needs a name and a file name; everything else about it would be lost
        // here.
        WriteDefaultMark(Node, *Iter, pDefault);
        Node->AddParameter("File", Iter->m_FileName);
    }
}

// The record of To at the position pFrom has in From.
template <class T> T* SamePosition(const TList<T>& From, const T* pFrom, TList<T>& To)
{
    // Both lists are walked in step, so To must have at least as many records as From; the
    // assignment below calls this right after copying the lists. The record is found by its
    // address and not its name. A pointer that is null or not in From gives null.
    TListIterator<T> Target = To.GetFirst();
    for (TListConstIterator<T> Iter = From.GetFirst(); Iter.IsValid();
         Iter = Iter.GetNext(), Target = Target.GetNext())
    {
        if (&*Iter == pFrom)
            return &*Target;
    }
    return nullptr;
}

// Little-endian 32-bit entries; a partial last entry is not taken.
void ReadPalette(FILE* pFile, unsigned* pBuffer, int iCount)
{
    // Also keeps a negative count from turning into a huge size in the cast below.
    if (iCount <= 0)
        return;
    std::vector<unsigned char> Bytes(static_cast<size_t>(iCount) * 4);
    // fread counts complete entries: a file of 10 bytes gives 2, and the buffer beyond them keeps
    // what the caller put there.
    const size_t szEntries = fread(Bytes.data(), 4, static_cast<size_t>(iCount), pFile);
    // Bytes 10 20 30 00 (hex) become 0x00302010. The highest byte is made unsigned before the
    // shift, since 0x80 or more shifted by 24 would overflow a signed int.
    for (size_t i = 0; i < szEntries; ++i)
        pBuffer[i] = Bytes[i * 4] | Bytes[i * 4 + 1] << 8 | Bytes[i * 4 + 2] << 16 |
                     static_cast<unsigned>(Bytes[i * 4 + 3]) << 24;
}

} // namespace

// Parses the table row on each call. The result of the parse is not looked at, so every built-in
// text has to be a list ReadKnobCodes accepts. The argument must be a real sequence, not the
// count.
TKnobCodes GetDefaultServiceSequence(TServiceSequence Sequence)
{
    TKnobCodes Codes;
    ReadKnobCodes(SERVICE_SEQUENCES[Sequence].m_pszCodes, Codes);
    return Codes;
}

// Leaves the lists empty and the defaults null, the state ReadCfg starts from, but with the
// service sequences already usable.
TCfg::TCfg()
    : m_pDefaultAntenna(nullptr), m_pDefaultWheel(nullptr), m_pDefaultMaterial(nullptr),
      m_pDefaultLanguage(nullptr), m_pDefaultColormap(nullptr), m_dDefaultLineSpacings()
{
    for (int i = 0; i < NUM_SERVICE_SEQUENCES; ++i)
        m_ServiceSequences[i] = GetDefaultServiceSequence(static_cast<TServiceSequence>(i));
}

// Starts from the default state, so that the assignment works on a fully built object.
TCfg::TCfg(const TCfg& Cfg) : TCfg()
{
    *this = Cfg;
}

TCfg& TCfg::operator=(const TCfg& Cfg)
{
    // Without this the lists would be assigned to themselves.
    if (this == &Cfg)
        return *this;
    m_NetworkDeviceName = Cfg.m_NetworkDeviceName;
    m_Antennas = Cfg.m_Antennas;
    m_Wheels = Cfg.m_Wheels;
    m_Materials = Cfg.m_Materials;
    m_Languages = Cfg.m_Languages;
    m_Colormaps = Cfg.m_Colormaps;
    // A copied pointer would still point into the other object's lists and dangle once that object
    // is gone. The default is therefore found again by position: the third wheel there makes the
    // third wheel here the default. This has to follow the copying of the lists.
    m_pDefaultAntenna = SamePosition(Cfg.m_Antennas, Cfg.m_pDefaultAntenna, m_Antennas);
    m_pDefaultWheel = SamePosition(Cfg.m_Wheels, Cfg.m_pDefaultWheel, m_Wheels);
    m_pDefaultMaterial = SamePosition(Cfg.m_Materials, Cfg.m_pDefaultMaterial, m_Materials);
    m_pDefaultLanguage = SamePosition(Cfg.m_Languages, Cfg.m_pDefaultLanguage, m_Languages);
    m_pDefaultColormap = SamePosition(Cfg.m_Colormaps, Cfg.m_pDefaultColormap, m_Colormaps);
    for (int iUnits = 0; iUnits < 2; ++iUnits)
        for (int iSmall = 0; iSmall < 2; ++iSmall)
        {
            m_DefaultGridSizes[iUnits][iSmall] = Cfg.m_DefaultGridSizes[iUnits][iSmall];
            m_dDefaultLineSpacings[iUnits][iSmall] = Cfg.m_dDefaultLineSpacings[iUnits][iSmall];
        }
    for (int i = 0; i < NUM_SERVICE_SEQUENCES; ++i)
        m_ServiceSequences[i] = Cfg.m_ServiceSequences[i];
    return *this;
}

void TCfg::Swap(TCfg& Cfg)
{
    std::swap(m_NetworkDeviceName, Cfg.m_NetworkDeviceName);
    m_Antennas.Swap(Cfg.m_Antennas);
    m_Wheels.Swap(Cfg.m_Wheels);
    m_Materials.Swap(Cfg.m_Materials);
    m_Languages.Swap(Cfg.m_Languages);
    m_Colormaps.Swap(Cfg.m_Colormaps);
    // The default pointers are exchanged unchanged. That holds only as long as swapping two lists
    // hands over the records themselves, so that each pointer moves along with the list it points
    // into.
    std::swap(m_pDefaultAntenna, Cfg.m_pDefaultAntenna);
    std::swap(m_pDefaultWheel, Cfg.m_pDefaultWheel);
    std::swap(m_pDefaultMaterial, Cfg.m_pDefaultMaterial);
    std::swap(m_pDefaultLanguage, Cfg.m_pDefaultLanguage);
    std::swap(m_pDefaultColormap, Cfg.m_pDefaultColormap);
    std::swap(m_DefaultGridSizes, Cfg.m_DefaultGridSizes);
    std::swap(m_dDefaultLineSpacings, Cfg.m_dDefaultLineSpacings);
    for (int i = 0; i < NUM_SERVICE_SEQUENCES; ++i)
        std::swap(m_ServiceSequences[i], Cfg.m_ServiceSequences[i]);
}

// Read whole into a configuration of its own first, so that a file that
// fails half-way leaves the one in use as it was.
void TCfg::Load(const char* pszFileName)
{
    TStructuredInfo Info;
    Info.Load(pszFileName);
    // If reading throws, only this object is lost. On success the assignment sets the defaults to
    // this object's own records before Loaded is destroyed.
    TCfg Loaded;
    ReadCfg(Info.GetRootNode(), Loaded);
    *this = Loaded;
}

void TCfg::Save(const char* pszFileName) const
{
    // The tree is built from nothing, so whatever TCfg does not hold is not carried over from an
    // existing file.
    TStructuredInfo Info;
    Info.Clear();
    const TInfoNodeIterator Root = Info.GetRootNode();
    TStructuredInfo::AddSubNodeParameter(Root, "System", "NetworkDeviceName", m_NetworkDeviceName);
    WriteAntennas(Root, m_Antennas);
    WriteWheels(Root, m_Wheels);
    WriteMaterials(Root, m_Materials, m_pDefaultMaterial);
    WriteDefaultGrids(Root, *this);
    WriteFileList(Root, "Languages", m_Languages, m_pDefaultLanguage);
    WriteFileList(Root, "Colors", m_Colormaps, m_pDefaultColormap);
    WriteServiceSequences(Root, *this);
    Info.Save(pszFileName);
}

bool TCfg::AddWheel(const TWheel& Wheel)
{
    // The file loader refuses duplicate names, so a wheel added twice would make the saved file
    // unreadable. The default wheel does not change here.
    if (IsListed(m_Wheels, Wheel.m_Name))
        return false;
    m_Wheels.AddLast(Wheel);
    return true;
}

void TCfg::RemoveWheel(unsigned uIndex)
{
    // The last wheel cannot be removed: loading needs at least one, and the default needs a record
    // to point to.
    YRB_CHECK(uIndex < m_Wheels.GetN() && m_Wheels.GetN() > 1);
    const TListIterator<TWheel> Wheel = m_Wheels.GetIndexed(uIndex);
    // Has to be found out before the deletion, after which the record no longer exists.
    const bool bDefault = &*Wheel == m_pDefaultWheel;
    m_Wheels.Del(Wheel);
    // Taken after the deletion, so it is a remaining wheel: if the default at index 0 goes, the
    // former index 1 takes over.
    if (bDefault)
        m_pDefaultWheel = &*m_Wheels.GetFirst();
}

// Fills all iCount entries in every case. The answer is true once the file could be opened, even
// if it is short; an index past the list or a file that does not open gives a grey ramp and false.
bool TCfg::ReadColorMapFile(unsigned char ucIndex, unsigned* pBuffer, int iCount) const
{
    if (ucIndex < m_Colormaps.GetN())
    {
        // Entries a short file does not reach stay 0 instead of holding old contents of the
        // buffer.
        for (int i = 0; i < iCount; ++i)
            pBuffer[i] = 0;
        const YString Path = YString(PROGRAM_FOLDER) + m_Colormaps.GetIndexed(ucIndex)->m_FileName;
        if (FILE* pFile = fopen(Path, "rb"))
        {
            ReadPalette(pFile, pBuffer, iCount);
            fclose(pFile);
            return true;
        }
    }
    // The low byte of the index goes into all three colour bytes: entry 0x80 becomes 0x808080. The
    // ramp starts again at entry 256, and it overwrites the zeros set above if the file did not
    // open.
    for (int i = 0; i < iCount; ++i)
        pBuffer[i] = (static_cast<unsigned>(i) & 0xFF) * 0x010101;
    return false;
}

YString TMaterial::GetDesc(double dVelocity, TUnits Units) const
{
    YString Velocity;
    // The number is shown as given; Units selects only the unit text, so the caller has to pass a
    // velocity already in that system.
    Velocity = dVelocity;
    TTokens Tokens;
    Tokens.Add("[name]", m_Name);
    Tokens.Add("[velocity]", Velocity);
    Tokens.Add("[units]", GetUnitDesc(Units, false));
    // The sentence comes from the current language's texts, so a translation can place the three
    // tokens in its own order.
    return Tokens.Process(GetLanguageString(37));
}
