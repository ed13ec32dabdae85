/*
 * Keeps the user's settings in memory, fills them from a structured text file and writes them
 * back, and derives pulse counts, signal positions and depths from them. Load resets everything,
 * resolves record names against a configuration, limits the values it reads and falls back to the
 * defaults if an exception stops it. Records are held as pointers into that configuration, so
 * Rebind must move them when another configuration takes over. Filter and signal values sit in
 * arrays parallel to the antenna list and are sized on demand, while remembered depths and
 * velocities are keyed by name. Velocities are held in the current units and converted by
 * SetUnits.
 */
#include "app/settings.h"

#include "YRB_YTL/debug.h"
#include "YRB_YTL/exceptions.h"
#include "YRB_YTL/string_conv.h"
#include "YRB_YTL/structured_info.h"
#include "app/common.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

// Failure-condition messages name a fixed place, whatever the layout of this file.
const char* const SETTINGS_SOURCE = "settings";
// Passed with SETTINGS_SOURCE when GetSmallLengthUnits meets a project type it has no case for. It
// is a fixed identifier and does not follow the position of the code.
const int SMALL_LENGTH_UNITS_LINE = 217;

// [TUnits][small] without a configuration. The imperial point intervals lie
// below their limits until a settings file raises them.
const double DEFAULT_POINT_INTERVALS[2][2] = {{0.01, 1}, {0.003, 0.035}};
// Used only when Reset gets no configuration; with one, its own grid sizes and line spacings are
// taken. The point intervals above have no such counterpart and apply in both cases.
const TSize<double> DEFAULT_GRID_SIZES[2][2] = {{{0.8, 0.8}, {80, 80}}, {{2.4, 2.4}, {32, 32}}};
const double DEFAULT_LINE_SPACINGS[2][2] = {{0.1, 10}, {0.3, 4}};

const TSegment<double> BATTERY_VOLTAGE_LIMITS(10, 18);
const double TIME_INTERVAL_STEP = 0.001;
// LimitedDelmean lets 0 through before these bounds apply, so 1 and 2 become 3 while 0 stays 0.
const TSegment<int> DELMEAN_LIMITS(3, 80);
const TSegment<unsigned> FIR_HIGH_LIMITS(10, 50);
const TSegment<unsigned> FIR_LOW_LIMITS(1, 20);
const TSegment<int> TG_MAX_LIN_COEF_LIMITS(100, 3000);
const TSegment<int> TG_MAX_EXP_COEF_LIMITS(1, 1000);
const TSegment<int> TG_START_POINT_LIMITS(0, 1000);
// Shares the int fields with real positions, so code that limits or adds positions has to test for
// it first. LimitedAirSigPos would otherwise turn it into position 0.
const int NOT_MEASURED = -1;
const int MAX_SIGNAL_POSITION = 65535;
// A point interval a hair below a whole number of wheel pulses still counts
// as it.
const double WHOLE_PULSE_TOLERANCE = 0.0001 + 1e-8;

// Indexed by TDepth and used for both reading and writing, so the order must follow the
// enumeration. With a changed text, values already saved under the old key are no longer found and
// count as absent.
const char* const DEPTH_KEYS[NUM_DEPTHS] = {"Shallow", "Medium", "Deep"};
const char* const SLOPE_KEYS[NUM_SLOPES] = {"0", "1", "2", "3"};

// The four unit slots in file order: m, cm, ft, in.
template <class TVisit> void ForEachUnit(TVisit Visit)
{
    // Visit runs four times, and this order is also the order in which the per-unit keys are added
    // when saving. The same pair of values indexes every [Units][small] table.
    for (TUnits Units : {UNITS_SI, UNITS_IMP})
        for (bool bSmall : {false, true})
            Visit(Units, bSmall);
}

double Middle(const TSegment<double>& Range)
{
    return (Range.m_First + Range.m_Last) * 0.5;
}

// Below the first bound or above the last by more than the tolerance moves
// the value onto that bound.
double Clamped(double dValue, const TSegment<double>& Range)
{
    return ClampToSegmentBounds(dValue, Range);
}

// By identity of the record; an antenna the configuration does not list is
// served at its default antenna's place.
unsigned AntennaPosition(const TAntenna* pAntenna)
{
    // The second search runs only if the first finds nothing. The position is valid for arrays
    // parallel to the live antenna list, so settings bound to another configuration would be
    // served the default antenna's entry.
    const TCfg& Cfg = GetLiveCfg();
    unsigned uPosition;
    const bool bListed = PositionOf(Cfg.m_Antennas, pAntenna, uPosition) ||
                         PositionOf(Cfg.m_Antennas, Cfg.m_pDefaultAntenna, uPosition);
    YRB_CHECK(bListed);
    return uPosition;
}

// A name the configuration does not list yields the default material, so callers get a usable
// velocity range even for a remembered name whose material is gone. The check fails only if there
// is no default to fall back on.
const TMaterial& MaterialNamed(const TCfg& Cfg, const char* pszName)
{
    const TMaterial* pMaterial = FindRecord(Cfg.m_Materials, pszName, Cfg.m_pDefaultMaterial);
    YRB_CHECK(pMaterial);
    return *pMaterial;
}

// The old record is read for its name, so it must still be alive while the new list is searched. A
// null record is looked up by an empty name rather than dereferenced, which leads to the default
// when no record matches.
template <class T> const T* NamesakeIn(const TList<T>& List, const T* pRecord, const T* pDefault)
{
    return FindRecord(List, pRecord ? static_cast<const char*>(pRecord->m_Name) : "", pDefault);
}

// Null only for settings that were never loaded.
template <class T> bool SameName(const T* pA, const T* pB)
{
    // Two null records count as equal and a null one never equals a real one. This also keeps
    // strcasecmp from receiving a null record's name. Names differing only in case are the same.
    if (!pA || !pB)
        return pA == pB;
    return strcasecmp(pA->m_Name, pB->m_Name) == 0;
}

// Saving goes through here for each record, so settings that were only reset, with null records,
// fail the check instead of producing a file without names.
template <class T> const char* RecordName(const T* pRecord)
{
    YRB_CHECK(pRecord);
    return pRecord->m_Name;
}

// Per-antenna arrays are sized to the live antenna list on first use.
template <class T> void SizeToAntennas(TArray<T>& Values)
{
    // An array that already has entries is left at its length, even if the antenna list has
    // changed since. Such a change has to go through RemappedByName, or the bounds check in
    // AntennaEntry may fail. Const getters call this too, so a mere read can allocate the array.
    if (!Values.GetN())
        Values.SetN(GetLiveCfg().m_Antennas.GetN(), true);
}

template <class T> T& AntennaEntry(TArray<T>& Values, unsigned uAntenna)
{
    YRB_CHECK(uAntenna < Values.GetN());
    return Values[uAntenna];
}

template <class T> const T& AntennaEntry(const TArray<T>& Values, unsigned uAntenna)
{
    YRB_CHECK(uAntenna < Values.GetN());
    return Values[uAntenna];
}

// The entries of the antennas of To, taken from their namesakes in From;
// antennas new to To get the defaults. An empty array stays empty.
template <class T>
TArray<T> RemappedByName(const TArray<T>& Values, const TCfg& From, const TCfg& To)
{
    TArray<T> Result;
    if (!Values.GetN())
        return Result;
    // Starts with default entries for the whole new list and then overwrites those that have a
    // namesake. With antennas A, B, C before and C, A, D after, the result takes old entries 2 and
    // 0, and D keeps its defaults.
    Result.SetN(To.m_Antennas.GetN(), true);
    unsigned uTo = 0;
    for (TListConstIterator<TAntenna> A = To.m_Antennas.GetFirst(); A.IsValid(); A = A.GetNext())
    {
        // The null fallback matters: with the default antenna here, an antenna new to the list
        // would inherit that antenna's values instead of the defaults.
        const TAntenna* pFrom = FindRecord<TAntenna>(From.m_Antennas, A->m_Name, nullptr);
        unsigned uFrom;
        // The second test covers an array shorter than the old antenna list, whose missing entries
        // must not be read.
        if (PositionOf(From.m_Antennas, pFrom, uFrom) && uFrom < Values.GetN())
            Result[uTo] = Values[uFrom];
        ++uTo;
    }
    return Result;
}

int LimitedAirSigPos(int iValue)
{
    // The marker has to pass before the clamp. Other negative values do become 0: -2 gives 0,
    // 70000 gives 65535 and -1 stays -1.
    if (iValue == NOT_MEASURED)
        return iValue;
    return std::clamp(iValue, 0, MAX_SIGNAL_POSITION);
}

// ---------------------------------------------------------------------------
// Tries keyed by exact names.

template <class T> void SetEntry(TTire<T>& Tire, const char* pszName, const T& Value)
{
    // The key is added only when it is missing; an existing entry is overwritten in place, so
    // writing a name twice keeps one entry with the later value.
    if (!Tire.Has(pszName))
    {
        bool bAdded;
        Tire.Add(pszName, bAdded);
    }
    *Tire.Find(pszName) = Value;
}

// Under the exact name, within the range of the configuration's material
// of that name in the settings' units.
void RememberMaterialVelocity(TSettings& S, const TCfg& Cfg, const char* pszName, double dVelocity)
{
    // The range depends on the settings' units, which must therefore be final before this is
    // called. For an unlisted name the default material's range limits the value, but the entry is
    // still stored under the name given. The configuration is a parameter because Load may work
    // with one that is not live.
    const TSegment<double>& Range = MaterialNamed(Cfg, pszName).m_Velocities[S.GetUnits()];
    SetEntry(S.m_MaterialVelocities, pszName, Clamped(dVelocity, Range));
}

template <class T> const T* FindEntry(const TTire<T>& Tire, const char* pszName)
{
    // A valid node is not enough. With only "AB" stored, the node for "A" exists as part of the
    // path but holds no entry, and IsTerminal tells the two apart.
    const TTireConstIterator<T> Node = Tire.Find(pszName);
    return Node.IsValid() && Node.IsTerminal() ? &*Node : nullptr;
}

// Every entry with its key, in key order: ascending character codes, a key
// before the longer keys it begins. Walks without recursion, whatever the
// length of a key.
template <class TIterator, class TVisit> void VisitEntries(TIterator Root, TVisit Visit)
{
    // Key and Path grow and shrink together, one character for each node below the root, so Key
    // spells the node last pushed. The text handed to Visit is a view of Key and is good only
    // during that call; a visitor that wants to keep it must copy it.
    std::string Key;
    std::vector<TIterator> Path;
    if (Root.IsTerminal())
        Visit(Key.c_str(), *Root);
    TIterator Node = Root.GetFirstChild();
    // An invalid Node means that a row of siblings or children is used up, and the walk then
    // climbs. For the keys "A", "AB" and "C" it visits A, goes down to AB, finds no child and no
    // sibling, climbs to A and moves on to its sibling C. It ends when Node is invalid and no
    // ancestor is left.
    while (Node.IsValid() || !Path.empty())
    {
        if (!Node.IsValid())
        {
            // The sibling must be fetched before the pop, which destroys the iterator it is taken
            // from.
            Node = Path.back().GetNextSibling();
            Path.pop_back();
            Key.pop_back();
            continue;
        }
        Key.push_back(static_cast<char>(Node.GetChar()));
        Path.push_back(Node);
        // Visiting before going down is what puts a key ahead of its longer continuations. The
        // entry is passed as the iterator yields it, so a visitor on a mutable trie can change it
        // in place, as SetUnits does.
        if (Node.IsTerminal())
            Visit(Key.c_str(), *Node);
        Node = Node.GetFirstChild();
    }
}

// ---------------------------------------------------------------------------
// Reading "settings.conf". A key that is absent leaves its field as it is; a
// key that is present must convert.

template <class T> void ReadKey(TInfoNodeConstIterator Node, const char* pszKey, T& Value)
{
    // Value is assigned only after the conversion has returned. A T_YRB_Exception leaving here
    // ends the reading of the whole file, because Load catches it and restores the defaults, so
    // one bad value costs all the others.
    const TInfoParameterConstIterator Parameter = Node->FindParameter(pszKey);
    if (Parameter.IsValid())
        Value = ReadFromString<T>(Parameter->m_Value);
}

template <class T>
void ReadKey(TInfoNodeConstIterator Node, const char* pszKey, TRelaxedAtomic<T>& Value)
{
    // Converts into a plain copy, which selects the overload above, and stores the result once. If
    // the key is absent the old value is written back unchanged.
    T Plain = Value;
    ReadKey(Node, pszKey, Plain);
    Value = Plain;
}

// A unit text of the other system fails.
void ReadUnitKey(TInfoNodeConstIterator Node, const char* pszKey, TUnits Units, bool& bSmall)
{
    // Units has to be the system already read from the same file, since the text is judged against
    // it. ReadUnits therefore reads the system first.
    const TInfoParameterConstIterator Parameter = Node->FindParameter(pszKey);
    if (Parameter.IsValid())
        bSmall = AreSmallUnits(Parameter->m_Value, Units);
}

// Builds the key from the unit's own text, so the keys for reading and writing agree as long as
// both sides use this function with the same prefix.
YString UnitKey(const char* pszPrefix, TUnits Units, bool bSmall)
{
    return YString(pszPrefix) + ToString(Units, bSmall);
}

// The smallest step that the given number of decimals can show: 0 gives 1, and 2 gives 0.01.
double PrecisionStep(size_t szDecimals)
{
    return std::pow(10.0, -static_cast<double>(szDecimals));
}

double AdjustedByRound(double dValue, double dStep, const TSegment<double>& Limits)
{
    return TSettings::AdjustedValue(dValue, dStep, Limits, Round);
}

void ReadUnits(TInfoNodeConstIterator Root, TSettings& S)
{
    const TInfoNodeConstIterator Node = TStructuredInfo::FindNode(Root, "Units");
    if (!Node.IsValid())
        return;
    // Must come before the four keys below, each of which is checked against the system read here.
    // If the key is absent, the metric system set by Reset applies.
    ReadKey(Node, "Units", S.m_Units);
    ReadUnitKey(Node, "DepthUnits", S.m_Units, S.m_bSmallDepthUnits);
    ReadUnitKey(Node, "2D_LengthUnits", S.m_Units, S.m_bSmall2D_LengthUnits);
    ReadUnitKey(Node, "3D_LengthUnits", S.m_Units, S.m_bSmall3D_LengthUnits);
    ReadUnitKey(Node, "CS_LengthUnits", S.m_Units, S.m_bSmallCS_LengthUnits);
}

void ReadSystem(TInfoNodeConstIterator Root, TSettings& S)
{
    const TInfoNodeConstIterator Node = TStructuredInfo::FindNode(Root, "System");
    if (!Node.IsValid())
        return;
    ReadKey(Node, "BatteryVoltage", S.m_dBatteryVoltage);
    ReadKey(Node, "BacklightingValue", S.m_BacklightingValue);
    ReadKey(Node, "PowerSaveMode", S.m_bPowerSaveMode);
    ReadKey(Node, "KillswitchActive", S.m_bKillswitchActive);
    ReadKey(Node, "MissedTracesMode", S.m_bMissedTracesMode);
    ReadKey(Node, "SignalSearchMode", S.m_SignalSearchMode);
    ReadKey(Node, "StacksPow", S.m_szStacksPow);
    ReadKey(Node, "AutoStack", S.m_bAutoStack);
    ReadKey(Node, "ShowFiltersButton", S.m_bShowFiltersButton);
    ReadKey(Node, "ShowSysCalButton", S.m_bShowSysCalButton);
    ReadKey(Node, "ScreenshotExt", S.m_ScreenshotExt);
    ReadKey(Node, "RemoteControl", S.m_bRemoteControl);
    ReadKey(Node, "GPSBaudrate", S.m_GPSBaudrate);
    ReadKey(Node, "GPSChkSum", S.m_bGPSChkSum);
    ReadKey(Node, "SummerOn", S.m_bSummerOn);
    // A step of 1 leaves whole volts: 11.4 becomes 11, and 20 ends at the upper limit of 18. The
    // step runs even if the key was absent.
    S.m_dBatteryVoltage = AdjustedByRound(S.m_dBatteryVoltage, 1, BATTERY_VOLTAGE_LIMITS);
    // Only the upper limit is enforced on this value.
    S.m_szStacksPow = std::min(S.m_szStacksPow, STACKS_POW_LIMITS.m_Last);
}

// Without the node, or without a match, the configuration's default.
template <class T>
const T* ReadRecord(TInfoNodeConstIterator Node, const char* pszKey, const TList<T>& List,
                    const T* pDefault)
{
    // Returning the default here, rather than leaving the field alone, matters because Reset has
    // set the record pointers to null.
    if (!Node.IsValid())
        return pDefault;
    return FindRecord(List, Node->GetParameterValue(pszKey, ""), pDefault);
}

void ReadDisplay(TInfoNodeConstIterator Root, TSettings& S, const TCfg& Cfg)
{
    S.m_pColorMap = ReadRecord(TStructuredInfo::FindNode(Root, "Display"), "ColorMap",
                               Cfg.m_Colormaps, Cfg.m_pDefaultColormap);
}

void ReadGeneral(TInfoNodeConstIterator Root, TSettings& S, const TCfg& Cfg)
{
    const TInfoNodeConstIterator Node = TStructuredInfo::FindNode(Root, "General");
    // The records are resolved before the node is tested, so a file without this section still
    // ends up with the configuration's default records. The material must come before the
    // velocity, whose range it supplies.
    S.m_pAntenna = ReadRecord(Node, "Antenna", Cfg.m_Antennas, Cfg.m_pDefaultAntenna);
    S.m_pWheel = ReadRecord(Node, "Wheel", Cfg.m_Wheels, Cfg.m_pDefaultWheel);
    S.m_pMaterial = ReadRecord(Node, "Material", Cfg.m_Materials, Cfg.m_pDefaultMaterial);
    S.m_pLanguage = ReadRecord(Node, "Language", Cfg.m_Languages, Cfg.m_pDefaultLanguage);
    const TSegment<double>& Velocities = S.m_pMaterial->m_Velocities[S.m_Units];
    // Replaces the fixed velocity set by Reset, which need not lie in this material's range. A
    // file without a velocity therefore starts in the middle: a range of 80 to 120 gives 100.
    S.m_dVelocity = Middle(Velocities);
    if (!Node.IsValid())
        return;
    ReadKey(Node, "Depth", S.m_Depth);
    ReadKey(Node, "AcquisitionMode", S.m_AcqMode);
    ReadKey(Node, "Velocity", S.m_dVelocity);
    // The limits are those of the material and units just read, so a velocity saved for a wider
    // range is pulled in. For a range of 80 to 120, 100.4 becomes 100 and 150 becomes 120.
    S.m_dVelocity = AdjustedByRound(S.m_dVelocity, 1, Velocities);
    ReadKey(Node, "TimeInterval", S.m_dTimeInterval);
    S.m_dTimeInterval =
        AdjustedByRound(S.m_dTimeInterval, TIME_INTERVAL_STEP, TIME_INTERVAL_LIMITS);
    // The adjustment also runs for absent keys, which is how defaults lying below their limits are
    // raised. Each slot has its own precision and limits.
    ForEachUnit(
        [&](TUnits Units, bool bSmall)
        {
            double& dInterval = S.m_dPointIntervals[Units][bSmall];
            ReadKey(Node, UnitKey("PointInterval_", Units, bSmall), dInterval);
            dInterval =
                AdjustedByRound(dInterval, PrecisionStep(g_PointIntervalPrecision[Units][bSmall]),
                                g_PointIntervalLimits[Units][bSmall]);
        });
}

// A grid side becomes a whole number of line spacings within its limits.
void Read3D_Project(TInfoNodeConstIterator Root, TSettings& S)
{
    const TInfoNodeConstIterator Node = TStructuredInfo::FindNode(Root, "3D Project");
    if (!Node.IsValid())
        return;
    ForEachUnit(
        [&](TUnits Units, bool bSmall)
        {
            // The spacing must be final before the grid size is adjusted, because it serves as the
            // step there. The keys are looked up by name, so their order in the file does not
            // matter.
            const double dStep = PrecisionStep(g_3D_LengthsPrecision[Units][bSmall]);
            double& dSpacing = S.m_dLineSpacings[Units][bSmall];
            ReadKey(Node, UnitKey("LineSpacing_", Units, bSmall), dSpacing);
            dSpacing = AdjustedByRound(dSpacing, dStep, g_LineSpacingLimits[Units][bSmall]);
            TSize<double>& Size = S.m_GridSizes[Units][bSmall];
            ReadKey(Node, UnitKey("GridSize_", Units, bSmall), Size);
            const TSegment<double>& Limits = g_GridSizeLimits[Units][bSmall];
            // The inner call rounds to the displayed precision, the outer one to a multiple of the
            // spacing. With a spacing of 0.3 and wide enough limits, a side of 1.0 becomes 0.9,
            // which is three spacings. The outer call also rounds the limits inward to multiples
            // of the spacing.
            for (double* pSide : {&Size.width, &Size.height})
                *pSide = AdjustedByRound(AdjustedByRound(*pSide, dStep, Limits), dSpacing, Limits);
        });
}

void ReadFilterValues(TInfoNodeConstIterator Node, TFiltersSettings& F)
{
    ReadKey(Node, "UseFIR", F.m_bUseFIR);
    ReadKey(Node, "FIR_High", F.m_szFIR_High);
    ReadKey(Node, "FIR_Low", F.m_szFIR_Low);
    ReadKey(Node, "TG_MaxLinCoef", F.m_iTG_MaxLinCoef);
    ReadKey(Node, "TG_MaxExpCoef", F.m_iTG_MaxExpCoef);
    ReadKey(Node, "TG_StartPoint", F.m_iTG_StartPoint);
    // Runs after all the keys of the node are in, and covers the absent ones too. A stored
    // FIR_High of 70 ends as 50 and a TG_StartPoint of -5 as 0.
    F.Limit();
}

// Antenna nodes are matched by the exact name.
void ReadFilters(TInfoNodeConstIterator Root, TSettings& S, const TCfg& Cfg)
{
    const TInfoNodeConstIterator Node = TStructuredInfo::FindNode(Root, "Filters");
    if (!Node.IsValid())
        return;
    // The array gets one entry for each antenna, including those the file does not mention.
    // Without a Filters node it stays empty and is sized by the first call that needs an entry.
    S.m_FiltersSettings.SetN(Cfg.m_Antennas.GetN(), true);
    unsigned uAntenna = 0;
    // The position advances in the loop header, so the continue below cannot leave it behind the
    // antenna. If it did, later antennas would get their neighbours' values.
    for (TListConstIterator<TAntenna> A = Cfg.m_Antennas.GetFirst(); A.IsValid();
         A = A.GetNext(), ++uAntenna)
    {
        const TInfoNodeConstIterator AntennaNode = TStructuredInfo::FindNode(Node, A->m_Name);
        if (!AntennaNode.IsValid())
            continue;
        for (unsigned uDepth = 0; uDepth < NUM_DEPTHS; ++uDepth)
        {
            const TInfoNodeConstIterator DepthNode =
                TStructuredInfo::FindNode(AntennaNode, DEPTH_KEYS[uDepth]);
            if (DepthNode.IsValid())
                ReadFilterValues(DepthNode, S.m_FiltersSettings[uAntenna].m_Depths[uDepth]);
        }
    }
    // These values apply to all antennas and are read from the parent node. Each is limited after
    // reading, so an out-of-range number is pulled in rather than rejected.
    ReadKey(Node, "DelmeanValue", S.m_iDelmeanValue);
    ReadKey(Node, "ContrastValue", S.m_iContrastValue);
    ReadKey(Node, "EMContrastValue", S.m_iEMContrastValue);
    ReadKey(Node, "TimeGainValue", S.m_iTimeGainValue);
    S.m_iDelmeanValue = LimitedDelmean(S.m_iDelmeanValue);
    ClampToSegmentBounds(S.m_iContrastValue, CONTRAST_LIMITS);
    ClampToSegmentBounds(S.m_iEMContrastValue, CONTRAST_LIMITS);
    ClampToSegmentBounds(S.m_iTimeGainValue, TIME_GAIN_LIMITS);
    ReadKey(Node, "Migration", S.m_bMigration);
}

// Remembered names need not name a record of the configuration.
void ReadMemories(TInfoNodeConstIterator Root, TSettings& S, const TCfg& Cfg)
{
    // Depth entries are stored without consulting the configuration, while velocities are clamped
    // on the way in. The velocity part therefore relies on the units having been read already.
    const TInfoNodeConstIterator Depths = TStructuredInfo::FindNode(Root, "AntennaDepths");
    if (Depths.IsValid())
        for (TInfoParameterConstIterator P = Depths->m_Parameters.GetFirst(); P.IsValid();
             P = P.GetNext())
            S.SetDefaultAntennaDepth(P->m_Name, ReadFromString<TDepth>(P->m_Value));
    const TInfoNodeConstIterator Velocities = TStructuredInfo::FindNode(Root, "MaterialVelocities");
    if (Velocities.IsValid())
        for (TInfoParameterConstIterator P = Velocities->m_Parameters.GetFirst(); P.IsValid();
             P = P.GetNext())
            RememberMaterialVelocity(S, Cfg, P->m_Name, ReadFromString<double>(P->m_Value));
}

// Ground-surface samples are taken as they stand.
void ReadSignalParameters(TInfoNodeConstIterator Root, TSettings& S, const TCfg& Cfg)
{
    const TInfoNodeConstIterator Node = TStructuredInfo::FindNode(Root, "SignalParameters");
    if (!Node.IsValid())
        return;
    // Antennas without a node keep the entry's initial values. As with the filters, the array and
    // the antenna list must be walked in step.
    S.m_SignalParameters.SetN(Cfg.m_Antennas.GetN(), true);
    unsigned uAntenna = 0;
    for (TListConstIterator<TAntenna> A = Cfg.m_Antennas.GetFirst(); A.IsValid();
         A = A.GetNext(), ++uAntenna)
    {
        const TInfoNodeConstIterator AntennaNode = TStructuredInfo::FindNode(Node, A->m_Name);
        if (!AntennaNode.IsValid())
            continue;
        TSettings::TSignalParameters& P = S.m_SignalParameters[uAntenna];
        const TInfoNodeConstIterator AirNode = TStructuredInfo::FindNode(AntennaNode, "AirSigPos");
        if (AirNode.IsValid())
            for (unsigned uSlope = 0; uSlope < NUM_SLOPES; ++uSlope)
            {
                // Limiting after each key lets the marker for an unmeasured position survive a
                // save and a load, while other values are brought into 0 to 65535.
                ReadKey(AirNode, SLOPE_KEYS[uSlope], P.m_AirSigPos[uSlope]);
                P.m_AirSigPos[uSlope] = LimitedAirSigPos(P.m_AirSigPos[uSlope]);
            }
        const TInfoNodeConstIterator ZNode = TStructuredInfo::FindNode(AntennaNode, "ZSample");
        if (ZNode.IsValid())
            for (unsigned uDepth = 0; uDepth < NUM_DEPTHS; ++uDepth)
                ReadKey(ZNode, DEPTH_KEYS[uDepth], P.m_ZSample[uDepth]);
    }
}

// Units come first because the velocity ranges used by ReadGeneral and ReadMemories are chosen by
// them. Read later, a velocity in feet would be clamped to the range in metres.
void ReadSettings(TInfoNodeConstIterator Root, TSettings& S, const TCfg& Cfg)
{
    ReadUnits(Root, S);
    ReadSystem(Root, S);
    ReadDisplay(Root, S, Cfg);
    ReadGeneral(Root, S, Cfg);
    Read3D_Project(Root, S);
    ReadFilters(Root, S, Cfg);
    ReadMemories(Root, S, Cfg);
    ReadSignalParameters(Root, S, Cfg);
}

// ---------------------------------------------------------------------------
// Writing "settings.conf".

YString GridSizeText(const TSize<double>& Size)
{
    // This form serves two purposes: it is what the grid size key holds in the file, and
    // operator== compares sizes through it. Two sizes that print alike therefore count as equal,
    // whatever digits the text drops.
    return YString("<") + RealText(Size.width) + ";" + RealText(Size.height) + ">";
}

void WriteUnits(TInfoNodeIterator Root, const TSettings& S)
{
    const TInfoNodeIterator Node = TStructuredInfo::AddNode(Root, "Units");
    Node->AddParameter("Units", g_Units_StringConv.Write(S.m_Units));
    Node->AddParameter("DepthUnits", ToString(S.m_Units, S.m_bSmallDepthUnits));
    Node->AddParameter("2D_LengthUnits", ToString(S.m_Units, S.m_bSmall2D_LengthUnits));
    Node->AddParameter("3D_LengthUnits", ToString(S.m_Units, S.m_bSmall3D_LengthUnits));
    Node->AddParameter("CS_LengthUnits", ToString(S.m_Units, S.m_bSmallCS_LengthUnits));
}

void WriteSystem(TInfoNodeIterator Root, const TSettings& S)
{
    const TInfoNodeIterator Node = TStructuredInfo::AddNode(Root, "System");
    Node->AddParameter("BatteryVoltage", RealText(S.m_dBatteryVoltage));
    Node->AddParameter("BacklightingValue", UnsignedText(S.m_BacklightingValue));
    Node->AddParameter("PowerSaveMode", BoolText(S.m_bPowerSaveMode));
    Node->AddParameter("KillswitchActive", BoolText(S.m_bKillswitchActive));
    Node->AddParameter("MissedTracesMode", BoolText(S.m_bMissedTracesMode));
    Node->AddParameter("SignalSearchMode",
                       g_SignalSearchMode_StringConv.Write(S.m_SignalSearchMode));
    Node->AddParameter("StacksPow", UnsignedText(S.m_szStacksPow));
    Node->AddParameter("AutoStack", BoolText(S.m_bAutoStack));
    Node->AddParameter("ShowFiltersButton", BoolText(S.m_bShowFiltersButton));
    Node->AddParameter("ShowSysCalButton", BoolText(S.m_bShowSysCalButton));
    Node->AddParameter("ScreenshotExt", g_ScreenshotExt_StringConv.Write(S.m_ScreenshotExt));
    Node->AddParameter("RemoteControl", BoolText(S.m_bRemoteControl));
    Node->AddParameter("GPSBaudrate", g_BaudRate_StringConv.Write(S.m_GPSBaudrate));
    Node->AddParameter("GPSChkSum", BoolText(S.m_bGPSChkSum));
    Node->AddParameter("SummerOn", BoolText(S.m_bSummerOn));
}

// Records are saved by name and not by position, so a file still resolves after the
// configuration's lists are reordered. All five records must be set, or RecordName fails its
// check.
void WriteGeneral(TInfoNodeIterator Root, const TSettings& S)
{
    TStructuredInfo::AddSubNodeParameter(Root, "Display", "ColorMap", RecordName(S.m_pColorMap));
    const TInfoNodeIterator Node = TStructuredInfo::AddNode(Root, "General");
    Node->AddParameter("Antenna", RecordName(S.m_pAntenna));
    Node->AddParameter("Wheel", RecordName(S.m_pWheel));
    Node->AddParameter("Material", RecordName(S.m_pMaterial));
    Node->AddParameter("Language", RecordName(S.m_pLanguage));
    Node->AddParameter("Depth", g_Depth_StringConv.Write(S.m_Depth));
    Node->AddParameter("AcquisitionMode", g_AcqMode_StringConv.Write(S.m_AcqMode));
    Node->AddParameter("Velocity", RealText(S.m_dVelocity));
    Node->AddParameter("TimeInterval", RealText(S.m_dTimeInterval));
    ForEachUnit(
        [&](TUnits Units, bool bSmall)
        {
            Node->AddParameter(UnitKey("PointInterval_", Units, bSmall),
                               RealText(S.m_dPointIntervals[Units][bSmall]));
        });
}

void Write3D_Project(TInfoNodeIterator Root, const TSettings& S)
{
    const TInfoNodeIterator Node = TStructuredInfo::AddNode(Root, "3D Project");
    // All four slots are written, not only those of the current units, so values chosen in the
    // other system survive a save and a load.
    ForEachUnit(
        [&](TUnits Units, bool bSmall)
        {
            Node->AddParameter(UnitKey("GridSize_", Units, bSmall),
                               GridSizeText(S.m_GridSizes[Units][bSmall]));
            Node->AddParameter(UnitKey("LineSpacing_", Units, bSmall),
                               RealText(S.m_dLineSpacings[Units][bSmall]));
        });
}

void WriteFilterValues(TInfoNodeIterator Node, const TFiltersSettings& F)
{
    Node->AddParameter("UseFIR", BoolText(F.m_bUseFIR));
    Node->AddParameter("FIR_High", UnsignedText(F.m_szFIR_High));
    Node->AddParameter("FIR_Low", UnsignedText(F.m_szFIR_Low));
    Node->AddParameter("TG_MaxLinCoef", IntText(F.m_iTG_MaxLinCoef));
    Node->AddParameter("TG_MaxExpCoef", IntText(F.m_iTG_MaxExpCoef));
    Node->AddParameter("TG_StartPoint", IntText(F.m_iTG_StartPoint));
}

void WriteFilters(TInfoNodeIterator Root, const TSettings& S, const TCfg& Cfg)
{
    const TInfoNodeIterator Node = TStructuredInfo::AddNode(Root, "Filters");
    // The test keeps saving from creating entries: GetFiltersSettings would size an empty array to
    // the antenna list. With no entries, the antenna nodes are left out and the common values
    // below are still written.
    if (S.m_FiltersSettings.GetN())
    {
        unsigned uAntenna = 0;
        for (TListConstIterator<TAntenna> A = Cfg.m_Antennas.GetFirst(); A.IsValid();
             A = A.GetNext(), ++uAntenna)
        {
            const TInfoNodeIterator AntennaNode = TStructuredInfo::AddNode(Node, A->m_Name);
            for (unsigned uDepth = 0; uDepth < NUM_DEPTHS; ++uDepth)
                WriteFilterValues(TStructuredInfo::AddNode(AntennaNode, DEPTH_KEYS[uDepth]),
                                  S.GetFiltersSettings(uAntenna, static_cast<TDepth>(uDepth)));
        }
    }
    Node->AddParameter("DelmeanValue", IntText(S.m_iDelmeanValue));
    Node->AddParameter("ContrastValue", IntText(S.m_iContrastValue));
    Node->AddParameter("EMContrastValue", IntText(S.m_iEMContrastValue));
    Node->AddParameter("TimeGainValue", IntText(S.m_iTimeGainValue));
    Node->AddParameter("Migration", BoolText(S.m_bMigration));
}

void WriteMemories(TInfoNodeIterator Root, const TSettings& S)
{
    const TInfoNodeIterator Depths = TStructuredInfo::AddNode(Root, "AntennaDepths");
    // The entries are written whether or not their names occur in the configuration, so memories
    // of records missing at the moment are carried on.
    VisitEntries(S.m_AntennaDepths.GetRoot(), [&](const char* pszName, TDepth Depth)
                 { Depths->AddParameter(pszName, g_Depth_StringConv.Write(Depth)); });
    const TInfoNodeIterator Velocities = TStructuredInfo::AddNode(Root, "MaterialVelocities");
    VisitEntries(S.m_MaterialVelocities.GetRoot(), [&](const char* pszName, double dVelocity)
                 { Velocities->AddParameter(pszName, RealText(dVelocity)); });
}

void WriteSignalParameters(TInfoNodeIterator Root, const TSettings& S, const TCfg& Cfg)
{
    // No node is written when nothing has been stored, and a later load then leaves the array
    // empty, which the getters report as not measured.
    if (!S.m_SignalParameters.GetN())
        return;
    const TInfoNodeIterator Node = TStructuredInfo::AddNode(Root, "SignalParameters");
    unsigned uAntenna = 0;
    for (TListConstIterator<TAntenna> A = Cfg.m_Antennas.GetFirst(); A.IsValid();
         A = A.GetNext(), ++uAntenna)
    {
        // The check in AntennaEntry stops the save if the array is shorter than the antenna list,
        // instead of reading beyond its end.
        const TSettings::TSignalParameters& P = AntennaEntry(S.m_SignalParameters, uAntenna);
        const TInfoNodeIterator AntennaNode = TStructuredInfo::AddNode(Node, A->m_Name);
        const TInfoNodeIterator AirNode = TStructuredInfo::AddNode(AntennaNode, "AirSigPos");
        for (unsigned uSlope = 0; uSlope < NUM_SLOPES; ++uSlope)
            AirNode->AddParameter(SLOPE_KEYS[uSlope], IntText(P.m_AirSigPos[uSlope]));
        const TInfoNodeIterator ZNode = TStructuredInfo::AddNode(AntennaNode, "ZSample");
        for (unsigned uDepth = 0; uDepth < NUM_DEPTHS; ++uDepth)
            ZNode->AddParameter(DEPTH_KEYS[uDepth], IntText(P.m_ZSample[uDepth]));
    }
}

} // namespace

// ---------------------------------------------------------------------------

int LimitedDelmean(int iValue)
{
    // 0 switches the background removal off.
    return iValue == 0 ? 0 : ClampToSegmentBounds(iValue, DELMEAN_LIMITS);
}

void TFiltersSettings::Limit()
{
    // Unsigned values compare as such: "-1", the largest, ends at the top.
    ClampToSegmentBounds(m_szFIR_High, FIR_HIGH_LIMITS);
    ClampToSegmentBounds(m_szFIR_Low, FIR_LOW_LIMITS);
    ClampToSegmentBounds(m_iTG_MaxLinCoef, TG_MAX_LIN_COEF_LIMITS);
    ClampToSegmentBounds(m_iTG_MaxExpCoef, TG_MAX_EXP_COEF_LIMITS);
    ClampToSegmentBounds(m_iTG_StartPoint, TG_START_POINT_LIMITS);
}

void TFiltersSettings::Reset()
{
    m_bUseFIR = true;
    m_szFIR_High = 25;
    m_szFIR_Low = 5;
    m_iTG_MaxLinCoef = 1000;
    m_iTG_MaxExpCoef = 7;
    m_iTG_StartPoint = 30;
}

bool operator==(const TFiltersSettings& a, const TFiltersSettings& b)
{
    return a.m_bUseFIR == b.m_bUseFIR && a.m_szFIR_High == b.m_szFIR_High &&
           a.m_szFIR_Low == b.m_szFIR_Low && a.m_iTG_MaxLinCoef == b.m_iTG_MaxLinCoef &&
           a.m_iTG_MaxExpCoef == b.m_iTG_MaxExpCoef && a.m_iTG_StartPoint == b.m_iTG_StartPoint;
}

bool operator!=(const TFiltersSettings& a, const TFiltersSettings& b)
{
    return !(a == b);
}

void UpdateVelocity(double& dVelocity, const TMaterial& Material, TUnits From, TUnits To)
{
    // Returning here also avoids rounding and clamping, so repeating the same units cannot shift a
    // velocity.
    if (From == To)
        return;
    const TSegment<double>& FromRange = Material.m_Velocities[From];
    const TSegment<double>& ToRange = Material.m_Velocities[To];
    const double dClamped = Clamped(dVelocity, FromRange);
    // The ends of one range map to the ends of the other, because a rounded conversion may miss
    // them. If the range is 50 to 200 in metres and 160 to 650 in feet, 50 becomes 160, where the
    // factor alone gives 164. Values in between are converted, rounded and clamped: 100 becomes
    // 328.
    if (Compare(dClamped, FromRange.m_First) == 0)
        dVelocity = ToRange.m_First;
    else if (Compare(dClamped, FromRange.m_Last) == 0)
        dVelocity = ToRange.m_Last;
    else
        dVelocity = Clamped(Round(dClamped * g_UnitsConv[From][false][To][false]), ToRange);
}

TSettings::TSettings()
{
    // Leaves the record pointers null. Load has to run, or the pointers be set otherwise, before
    // methods that need an antenna, wheel or material are called; those check for it.
    Reset(nullptr);
}

// Brings every object back to one known state, with null records and empty arrays and tries. Load
// relies on this to keep values of an earlier file from showing through where a key is absent. The
// records are left null even when a configuration is given, so the caller must fill them.
void TSettings::Reset(const TCfg* pCfg)
{
    m_Units = UNITS_SI;
    m_bSmallDepthUnits = true;
    m_bSmall2D_LengthUnits = false;
    m_bSmall3D_LengthUnits = true;
    m_bSmallCS_LengthUnits = false;
    m_dBatteryVoltage = 11;
    m_BacklightingValue = 100;
    m_bRemoteControl = true;
    m_bPowerSaveMode = true;
    m_bKillswitchActive = false;
    m_bMissedTracesMode = true;
    m_SignalSearchMode = SSM_MAX;
    m_szStacksPow = 0;
    m_bAutoStack = false;
    m_bShowFiltersButton = false;
    m_bShowSysCalButton = false;
    m_ScreenshotExt = SE_PNG;
    m_GPSBaudrate = BR_2400;
    m_bGPSChkSum = true;
    m_bSummerOn = true;
    m_pAntenna = nullptr;
    m_pWheel = nullptr;
    m_pMaterial = nullptr;
    m_pLanguage = nullptr;
    m_pColorMap = nullptr;
    m_Depth = DEPTH_MEDIUM;
    m_AcqMode = AM_WHEEL;
    m_dVelocity = 150;
    m_dTimeInterval = 0.1;
    ForEachUnit(
        [&](TUnits Units, bool bSmall)
        {
            m_dPointIntervals[Units][bSmall] = DEFAULT_POINT_INTERVALS[Units][bSmall];
            m_GridSizes[Units][bSmall] =
                pCfg ? pCfg->m_DefaultGridSizes[Units][bSmall] : DEFAULT_GRID_SIZES[Units][bSmall];
            m_dLineSpacings[Units][bSmall] = pCfg ? pCfg->m_dDefaultLineSpacings[Units][bSmall]
                                                  : DEFAULT_LINE_SPACINGS[Units][bSmall];
        });
    // Length zero means that nothing has been stored yet. Filter getters then size the array,
    // while the signal getters answer that nothing was measured.
    m_FiltersSettings.SetN(0, true);
    m_iDelmeanValue = 50;
    m_iContrastValue = 20;
    m_iEMContrastValue = 20;
    m_iTimeGainValue = 30;
    m_bMigration = true;
    m_bAutoFirstArrival = false;
    m_AntennaDepths.Clear();
    m_MaterialVelocities.Clear();
    m_SignalParameters.SetN(0, true);
}

// Whatever goes wrong, nothing read from the file survives: the defaults
// with the configuration's default records stand, and the caller tries the
// next copy of the file.
bool TSettings::Load(const char* pszFileName)
{
    return Load(pszFileName, GetLiveCfg());
}

bool TSettings::Load(const char* pszFileName, const TCfg& Cfg)
{
    // Names resolve against a loaded configuration only.
    YRB_CHECK(Cfg.m_pDefaultMaterial);
    // Done outside the try block, so that absent keys find defaults to keep.
    Reset(&Cfg);
    try
    {
        TStructuredInfo Info;
        Info.Load(pszFileName);
        ReadSettings(Info.GetRootNode(), *this, Cfg);
    }
    catch (const T_YRB_Exception&)
    {
        // A missing file is passed over in silence.
        if (FILE* pFile = fopen(pszFileName, "r"))
        {
            fclose(pFile);
            printf("Warning! Error parsing \"%s\" file.\n", pszFileName);
            fflush(stdout);
        }
        // The reading may have stored part of the file before the exception, so everything is
        // reset a second time. The records must then be set by hand, since Reset leaves them null.
        Reset(&Cfg);
        m_pAntenna = Cfg.m_pDefaultAntenna;
        m_pWheel = Cfg.m_pDefaultWheel;
        m_pMaterial = Cfg.m_pDefaultMaterial;
        m_pLanguage = Cfg.m_pDefaultLanguage;
        m_pColorMap = Cfg.m_pDefaultColormap;
        // Reset has just made the units metric, so the range is taken for those and not for
        // whatever the file had selected.
        m_dVelocity = Middle(m_pMaterial->m_Velocities[UNITS_SI]);
        // Cleared on both ways out, so text left over from this attempt is not mistaken for a
        // later error. The return value alone tells the caller how it went.
        GetErrorText() = "";
        return false;
    }
    GetErrorText() = "";
    return true;
}

void TSettings::Save(const char* pszFileName) const
{
    // Antenna entries are matched by position to the live list, so the settings must be bound to
    // that configuration when saving. Nothing is caught here, and an exception from writing
    // reaches the caller.
    const TCfg& Cfg = GetLiveCfg();
    TStructuredInfo Info;
    Info.Clear();
    const TInfoNodeIterator Root = Info.GetRootNode();
    WriteUnits(Root, *this);
    WriteSystem(Root, *this);
    WriteGeneral(Root, *this);
    Write3D_Project(Root, *this);
    WriteFilters(Root, *this, Cfg);
    WriteMemories(Root, *this);
    WriteSignalParameters(Root, *this, Cfg);
    Info.Save(pszFileName);
}

// Both configurations must be alive during the call: names are read from the old records and
// looked up in the new lists. Depths and velocities remembered by name need no move, and the
// velocity getter clamps to the new ranges when asked.
void TSettings::Rebind(const TCfg& From, const TCfg& To)
{
    m_pAntenna = NamesakeIn(To.m_Antennas, m_pAntenna, To.m_pDefaultAntenna);
    m_pWheel = NamesakeIn(To.m_Wheels, m_pWheel, To.m_pDefaultWheel);
    m_pMaterial = NamesakeIn(To.m_Materials, m_pMaterial, To.m_pDefaultMaterial);
    m_pLanguage = NamesakeIn(To.m_Languages, m_pLanguage, To.m_pDefaultLanguage);
    m_pColorMap = NamesakeIn(To.m_Colormaps, m_pColorMap, To.m_pDefaultColormap);
    // The material of the same name may have another range in the new configuration, or the
    // default may have taken its place, so the current velocity is fitted to it.
    if (m_pMaterial)
        m_dVelocity = Clamped(m_dVelocity, m_pMaterial->m_Velocities[m_Units]);
    m_FiltersSettings = RemappedByName(m_FiltersSettings, From, To);
    m_SignalParameters = RemappedByName(m_SignalParameters, From, To);
}

bool TSettings::GetSmallLengthUnits(TProjectType Type) const
{
    switch (Type)
    {
    case PT_2D:
        return m_bSmall2D_LengthUnits;
    case PT_3D:
        return m_bSmall3D_LengthUnits;
    case PT_ZEP:
        return m_bSmallCS_LengthUnits;
    }
    // Reached only by a value outside the three cases above. No return follows, so the call must
    // not come back.
    ThrowFailureCondition(SETTINGS_SOURCE, SMALL_LENGTH_UNITS_LINE);
}

double TSettings::GetWheelPulsesPerTrace(TProjectType Type) const
{
    YRB_CHECK(m_pWheel);
    // The interval is stored separately for each unit slot, and the project type decides which one
    // counts. The factor then brings it to metres, the unit of the wheel's pulse rate.
    const bool bSmall = GetSmallLengthUnits(Type);
    const double dInterval =
        m_dPointIntervals[m_Units][bSmall] * g_UnitsConv[m_Units][bSmall][UNITS_SI][false];
    // A negative pulse rate counts by its size. An interval of 0.01 m at 1000 pulses per metre
    // gives 10, at 250 the 2.5 is cut to 2, and at 50 the result would be 0 and is raised to 1, so
    // there is at least one pulse to a trace.
    const double dPulses =
        std::floor(dInterval * std::fabs(m_pWheel->m_dPulsesPerMeter) + WHOLE_PULSE_TOLERANCE);
    return dPulses >= 1 ? dPulses : 1;
}

const TFiltersSettings& TSettings::GetFiltersSettings(unsigned uAntenna, TDepth Depth) const
{
    // Sizes the array even though the method is const, so the reference returned here points at a
    // stored entry. Resizing or replacing the array, as Load and Rebind do, makes that reference
    // invalid.
    SizeToAntennas(m_FiltersSettings);
    return AntennaEntry(m_FiltersSettings, uAntenna)[Depth];
}

TFiltersSettings& TSettings::InternalGetFiltersSettings(unsigned uAntenna, TDepth Depth)
{
    SizeToAntennas(m_FiltersSettings);
    return AntennaEntry(m_FiltersSettings, uAntenna)[Depth];
}

const TFiltersSettings& TSettings::GetFiltersSettings(TDepth Depth) const
{
    return GetFiltersSettings(AntennaPosition(m_pAntenna), Depth);
}

TFiltersSettings& TSettings::InternalGetFiltersSettings(TDepth Depth)
{
    return InternalGetFiltersSettings(AntennaPosition(m_pAntenna), Depth);
}

void TSettings::SetDefaultAntennaDepth(const char* pszName, TDepth Depth)
{
    SetEntry(m_AntennaDepths, pszName, Depth);
}

TDepth TSettings::GetDefaultAntennaDepth(const char* pszName) const
{
    const TDepth* pDepth = FindEntry(m_AntennaDepths, pszName);
    // An antenna that was never remembered gets the same depth that Reset selects.
    return pDepth ? *pDepth : DEPTH_MEDIUM;
}

void TSettings::SetDefaultMaterialVelocity(const char* pszName, double dVelocity)
{
    RememberMaterialVelocity(*this, GetLiveCfg(), pszName, dVelocity);
}

double TSettings::GetDefaultMaterialVelocity(const char* pszName) const
{
    const TSegment<double>& Range = MaterialNamed(GetLiveCfg(), pszName).m_Velocities[m_Units];
    const double* pVelocity = FindEntry(m_MaterialVelocities, pszName);
    // Clamped again on the way out, because the material's range may have changed since the value
    // was stored, for example after a new configuration. Without an entry the middle of the range
    // stands in.
    return pVelocity ? Clamped(*pVelocity, Range) : Middle(Range);
}

int TSettings::GetZSample(const TAntenna* pAntenna, TDepth Depth) const
{
    // Answers without sizing the array, unlike the filter getters. Asking for a value therefore
    // does not make WriteSignalParameters produce a node.
    if (!m_SignalParameters.GetN())
        return NOT_MEASURED;
    return AntennaEntry(m_SignalParameters, AntennaPosition(pAntenna)).m_ZSample[Depth];
}

void TSettings::SetZSample(const TAntenna* pAntenna, TDepth Depth, int iValue)
{
    SizeToAntennas(m_SignalParameters);
    // The value is stored without limits, in line with the reading of these samples from the file.
    AntennaEntry(m_SignalParameters, AntennaPosition(pAntenna)).m_ZSample[Depth] = iValue;
}

int TSettings::GetAirSigPos(const TAntenna* pAntenna, unsigned uSlope) const
{
    YRB_CHECK(uSlope < NUM_SLOPES);
    if (!m_SignalParameters.GetN())
        return NOT_MEASURED;
    return AntennaEntry(m_SignalParameters, AntennaPosition(pAntenna)).m_AirSigPos[uSlope];
}

void TSettings::SetAirSigPos(const TAntenna* pAntenna, unsigned uSlope, int iValue)
{
    YRB_CHECK(uSlope < NUM_SLOPES);
    SizeToAntennas(m_SignalParameters);
    AntennaEntry(m_SignalParameters, AntennaPosition(pAntenna)).m_AirSigPos[uSlope] =
        LimitedAirSigPos(iValue);
}

// Any sum outside 0 to 65535, negative ones included, is sent as 65535.
int TSettings::GetMaterialSigPos(TProjectType, double) const
{
    YRB_CHECK(m_pAntenna);
    const int iAir = GetAirSigPos(m_pAntenna, m_pAntenna->m_Slope[m_Depth]);
    // Tested before the sum, since adding steps to the marker would yield a number that looks like
    // a position.
    if (iAir == NOT_MEASURED)
        return NOT_MEASURED;
    // Samples count from 1, so sample 1 lies at the air position itself. With air position 1000,
    // ground sample 21 and 8 steps per sample the result is 1000 + 20 * 8 = 1160. The product is
    // formed in 64 bits so that it cannot overflow before the range test.
    const long long llSum = iAir + (static_cast<long long>(GetZSample(m_pAntenna, m_Depth)) - 1) *
                                       m_pAntenna->m_FreqSteps[m_Depth];
    if (llSum < 0 || llSum > MAX_SIGNAL_POSITION)
        return MAX_SIGNAL_POSITION;
    return static_cast<int>(llSum);
}

int TSettings::GetSampleOfDepthMeter(TProjectType, double dSampleInterval, double dDepth) const
{
    YRB_CHECK(m_pAntenna);
    // The antenna separation makes the path slanted: half of it and the depth form a right
    // triangle, and the path at depth 0 is taken off. With a separation of 0.6 and a depth of 0.4
    // the result is 0.5 - 0.3 = 0.2.
    const double dHalfSeparation = m_pAntenna->m_dSeparation * 0.5;
    const double dPath =
        std::sqrt(dHalfSeparation * dHalfSeparation + dDepth * dDepth) - dHalfSeparation;
    const double dVelocity = m_dVelocity * g_UnitsConv[m_Units][false][UNITS_SI][false];
    // Divides by the distance that one sample stands for, with half the velocity because the
    // signal goes down and back. The steps, the sample interval and the velocity must not be zero.
    const double dSamples =
        dPath / (m_pAntenna->m_FreqSteps[m_Depth] * dSampleInterval * dVelocity * 0.5);
    // Depth 0 falls on the ground sample, and deeper points are counted from there.
    return static_cast<int>(Round(GetZSample(m_pAntenna, m_Depth) + dSamples));
}

double TSettings::GetDepthOfSampleMeters(TProjectType, double dSampleInterval, int iSample) const
{
    YRB_CHECK(m_pAntenna);
    const long long llSteps = (static_cast<long long>(iSample) - GetZSample(m_pAntenna, m_Depth)) *
                              m_pAntenna->m_FreqSteps[m_Depth];
    const double dVelocity = m_dVelocity * g_UnitsConv[m_Units][false][UNITS_SI][false];
    // The extra half path belonging to the sample, negative above the ground. It is the same
    // quantity as dPath in GetSampleOfDepthMeter, which this method inverts.
    const double c = llSteps * dSampleInterval * dVelocity * 0.5;
    const double dSeparation = m_pAntenna->m_dSeparation;
    // Solves the triangle for the depth. With a separation of 0.6, c = 0.2 gives sqrt(0.2 * 0.8) =
    // 0.4. For c = -0.2 the separation is subtracted, so both factors are negative, the root stays
    // real and the depth is -0.4, the mirror image.
    if (c < 0)
        return -std::sqrt(c * (c - dSeparation));
    if (c > 0)
        return std::sqrt(c * (c + dSeparation));
    return 0;
}

double TSettings::GetRUnit(TProjectType, double dSampleInterval) const
{
    YRB_CHECK(m_pAntenna);
    // Counts the samples below the ground one: 512 samples with the ground at 112 leave 400. A
    // ground sample beyond the last one gives 0 and not a negative range.
    const long long llBelow = std::max(static_cast<long long>(m_pAntenna->m_NSamples[m_Depth]) -
                                           GetZSample(m_pAntenna, m_Depth),
                                       0LL);
    // The velocity stays in its own unit system and is only scaled to the small or large depth
    // unit, so the result is in the unit shown for depth, not in metres. The antenna separation is
    // not taken into account.
    return llBelow * m_pAntenna->m_FreqSteps[m_Depth] * dSampleInterval * m_dVelocity *
           g_UnitsConv[m_Units][false][m_Units][m_bSmallDepthUnits] * 0.5;
}

double TSettings::GetZSampKoef(TProjectType) const
{
    YRB_CHECK(m_pAntenna);
    // The cast makes this a real division; between integers it would be cut to 0 for a ground
    // sample inside the trace. Sample 64 of 512 gives 0.125.
    return static_cast<double>(GetZSample(m_pAntenna, m_Depth)) / m_pAntenna->m_NSamples[m_Depth];
}

double TSettings::AdjustedValue(double dValue, double dStep, TSegment<double> Limits,
                                double (*pRound)(double))
{
    // The limits are moved inward to multiples of the step, so the result is a multiple even at
    // the ends. Limits of 0.25 to 1 with step 0.1 become 0.3 to 1.0; then 0.37 gives 0.4 and 0.1
    // gives 0.3. The small term absorbs division error: 0.3 / 0.1 comes out just below 3 and floor
    // would otherwise yield 2. The step must be positive.
    const double dLow = std::ceil(Limits.m_First / dStep - 1e-8) * dStep;
    const double dHigh = std::floor(Limits.m_Last / dStep + 1e-8) * dStep;
    const double dResult = pRound(dValue / dStep) * dStep;
    if (Compare(dResult, dLow) < 0)
        return dLow;
    if (Compare(dResult, dHigh) > 0)
        return dHigh;
    return dResult;
}

void TSettings::SetUnits(TUnits Units)
{
    // Needed because the stored velocities must be converted once for each change of system.
    if (Units == m_Units)
        return;
    const TUnits Old = m_Units;
    m_Units = Units;
    YRB_CHECK(m_pMaterial);
    UpdateVelocity(m_dVelocity, *m_pMaterial, Old, Units);
    // Each remembered velocity is changed in place through the reference, within the range of its
    // own material. Point intervals, grid sizes and line spacings need no conversion, as they are
    // kept separately for each system.
    VisitEntries(m_MaterialVelocities.GetRoot(), [&](const char* pszName, double& dVelocity)
                 { UpdateVelocity(dVelocity, MaterialNamed(GetLiveCfg(), pszName), Old, Units); });
}

// Settings screens ask this whether anything was edited.
bool TSettings::operator==(const TSettings& S) const
{
    bool bEqual =
        m_Units == S.m_Units && m_bSmallDepthUnits == S.m_bSmallDepthUnits &&
        m_bSmall2D_LengthUnits == S.m_bSmall2D_LengthUnits &&
        m_bSmall3D_LengthUnits == S.m_bSmall3D_LengthUnits &&
        m_bSmallCS_LengthUnits == S.m_bSmallCS_LengthUnits &&
        Compare(m_dBatteryVoltage, S.m_dBatteryVoltage) == 0 &&
        m_BacklightingValue == S.m_BacklightingValue && m_bPowerSaveMode == S.m_bPowerSaveMode &&
        m_bKillswitchActive == S.m_bKillswitchActive &&
        m_bMissedTracesMode == S.m_bMissedTracesMode &&
        m_SignalSearchMode == S.m_SignalSearchMode && m_szStacksPow == S.m_szStacksPow &&
        m_bAutoStack == S.m_bAutoStack && m_bShowFiltersButton == S.m_bShowFiltersButton &&
        m_bShowSysCalButton == S.m_bShowSysCalButton && m_ScreenshotExt == S.m_ScreenshotExt &&
        SameName(m_pAntenna, S.m_pAntenna) && SameName(m_pWheel, S.m_pWheel) &&
        SameName(m_pMaterial, S.m_pMaterial) && SameName(m_pLanguage, S.m_pLanguage) &&
        m_Depth == S.m_Depth && m_AcqMode == S.m_AcqMode &&
        Compare(m_dVelocity, S.m_dVelocity) == 0 &&
        Compare(m_dTimeInterval, S.m_dTimeInterval) == 0;
    // The slots of both unit systems are compared, so an edit made before switching units still
    // counts. Once a difference is found the remaining visits change nothing.
    ForEachUnit(
        [&](TUnits Units, bool bSmall)
        {
            bEqual = bEqual && Compare(m_dPointIntervals[Units][bSmall],
                                       S.m_dPointIntervals[Units][bSmall]) == 0;
        });
    ForEachUnit(
        [&](TUnits Units, bool bSmall)
        {
            bEqual = bEqual &&
                     GridSizeText(m_GridSizes[Units][bSmall]) ==
                         GridSizeText(S.m_GridSizes[Units][bSmall]) &&
                     Compare(m_dLineSpacings[Units][bSmall], S.m_dLineSpacings[Units][bSmall]) == 0;
        });
    // Reading the entries sizes an empty array on either side, so settings that never touched
    // their filters equal settings holding the default values.
    const unsigned uAntennas = GetLiveCfg().m_Antennas.GetN();
    for (unsigned uAntenna = 0; bEqual && uAntenna < uAntennas; ++uAntenna)
        for (unsigned uDepth = 0; bEqual && uDepth < NUM_DEPTHS; ++uDepth)
            bEqual = GetFiltersSettings(uAntenna, static_cast<TDepth>(uDepth)) ==
                     S.GetFiltersSettings(uAntenna, static_cast<TDepth>(uDepth));
    return bEqual && m_bMigration == S.m_bMigration;
}

void TakeDisplayValues(TSettings& Target, const TSettings& Source)
{
    Target.m_iContrastValue = Source.m_iContrastValue;
    Target.m_iDelmeanValue = Source.m_iDelmeanValue;
    Target.m_bMigration = Source.m_bMigration;
    Target.m_iTimeGainValue = Source.m_iTimeGainValue;
    Target.m_pMaterial = Source.m_pMaterial;
    // The material is taken first, because its range limits the velocity. The number is copied
    // without conversion, so both settings must use the same units for it to mean the same speed.
    Target.m_dVelocity =
        Clamped(Source.m_dVelocity, Target.m_pMaterial->m_Velocities[Target.GetUnits()]);
}

void SetVelocityAndMaterial(TSettings& Settings, double dVelocity, const TMaterial& Own,
                            const TMaterial& Other)
{
    // The bounds themselves belong to the range. With Own at 80 to 120 and Other at 50 to 200, 120
    // keeps Own, 150 selects Other unchanged, and 250 selects Other and is cut to 200.
    const TSegment<double>& OwnRange = Own.m_Velocities[Settings.GetUnits()];
    const bool bOwn =
        Compare(dVelocity, OwnRange.m_First) >= 0 && Compare(dVelocity, OwnRange.m_Last) <= 0;
    // Keeps the address of the record passed in, so both materials must outlive the settings' use
    // of them.
    Settings.m_pMaterial = bOwn ? &Own : &Other;
    Settings.m_dVelocity =
        Clamped(dVelocity, Settings.m_pMaterial->m_Velocities[Settings.GetUnits()]);
}
