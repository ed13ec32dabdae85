/*
 * Creates, records, reopens and removes the files of 2D, 3D and cross-section projects on the
 * project disk. Create or Open first drops what was held and takes over the settings. Recording
 * then goes through InitDataFiles, or CreateCSProfile for a cross-section profile, and on to
 * SaveTraces. In 3D a line must be selected before traces are saved or loaded, as both go through
 * the selected file and its row of record positions. The trace count is shared: saving raises it,
 * the headers write it and 2D files are addressed by it. Operations run through Succeeds turn a
 * T_YRB_Exception into false and leave its text for the caller.
 */
#include "app/project.h"

#include "YRB_YTL/date_time.h"
#include "YRB_YTL/debug.h"
#include "YRB_YTL/exceptions.h"
#include "YRB_YTL/folders.h"
#include "app/common.h"
#include "app/directory.h"
#include "app/disk_reserve.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <sys/stat.h>

// The closing slash is needed, because file names are made by plain joining: name "A" and
// extension ".qvh" give the file "A.qvh" directly in this folder.
const char* const PROJECT_FOLDER = "/mnt/hda1/";

namespace
{

// Every file a project of a name can have, in the order they are removed.
const char* const PROJECT_FILE_EXTENSIONS[] = {
    ".qvh",       ".add",       ".mrk",   ".cor",   ".qhd",   ".qv3",
    ".em",        ".em.tmp",    "_1.qv6", "_1.emm", "_2.qv6", "_2.emm",
    "_1.precalc", "_2.precalc", "_3.qv6", "_3.emm", "_4.qv6", "_4.emm"};

// The palette's ends: the first half of the threshold palette takes the
// first colour, the second half the last.
const unsigned HALF_PALETTE = TProject::PALETTE_SIZE / 2;
// How far the band may move either way and still lie within the palette.
const int MAX_THRESHOLD_LEVEL = static_cast<int>(HALF_PALETTE - TProject::THRESHOLD_BAND_SIZE);
// Slack for the rounding errors that build up when BuildThresholdBand adds its float steps; a
// component is pulled back only when it is out of range by more than this.
const float COLOR_TOLERANCE = 1e-4f;
const float MAX_COMPONENT = 255;
// The position of a colour map that is not in the configuration's list.
const unsigned char NO_COLOR_MAP = 255;

// A name that stays inside the project disk's folder.
bool IsPlainName(const YString& Name)
{
    // Remove deletes a folder and files by this name, so a slash or ".." could lead it out of the
    // project folder. The test is coarse: a name such as "a..b" is refused as well.
    return !Name.IsEmpty() && Name.Find('/') == YRB_NPOS && Name.Find("..") == YRB_NPOS;
}

unsigned char CurrentColorMapIndex()
{
    // The current map is found by its address, not by its name, so the live settings must point
    // into this very list. A copy of a map, equal in content, ends as NO_COLOR_MAP.
    const TList<TColormap>& Maps = GetLiveCfg().m_Colormaps;
    unsigned char ucIndex = 0;
    for (TListConstIterator<TColormap> Iter = Maps.GetFirst(); Iter.IsValid();
         Iter = Iter.GetNext(), ++ucIndex)
        if (&*Iter == GetLiveSettings().m_pColorMap)
            return ucIndex;
    return NO_COLOR_MAP;
}

// Points along a length, both ends included.
unsigned PointsAlong(double dLength, double dStep)
{
    // A length of 10 in steps of 0.5 gives 20 steps and so 21 points. A step of 0 makes the
    // quotient infinite or not a number, and both fail the check, as does a negative length that
    // rounds below one point.
    const double dPoints = Round(dLength / dStep) + 1;
    YRB_CHECK(dPoints >= 1 && dPoints <= UINT_MAX);
    return static_cast<unsigned>(dPoints);
}

// How far a number of a header line may widen while a profile records.
const uint64_t HEADER_LINE_GROWTH = 16;

void AllocateOffsetMap(TPtrHolder<unsigned, cpp_array_deleter>& Map, size_t szEntries)
{
    // The old map goes before the new one is asked for, so that two maps of a large grid are not
    // held at once. If the allocation fails the holder is left empty, and SelectProfile and the
    // file loaders refuse an empty map. UINT_MAX in an entry means that no record is known for
    // that point.
    Map.Set(nullptr);
    unsigned* pMap = new (std::nothrow) unsigned[szEntries];
    if (!pMap)
        throw T_YRB_MemoryException();
    Map.Set(pMap);
    std::fill_n(Map.Get(), szEntries, UINT_MAX);
}

// A data operation: false, with the error text kept, when it threw
// T_YRB_Exception; the error text cleared when it went through.
template <class TOperation> bool Succeeds(TOperation Operation)
{
    // Exceptions of other types pass through to the caller. Clearing the text at the end matters
    // because an operation may succeed although a step inside it failed and left its message
    // behind.
    try
    {
        Operation();
    }
    catch (const T_YRB_Exception&)
    {
        return false;
    }
    GetErrorText() = "";
    return true;
}

// The same for an operation after whose failure the project is released,
// whatever was thrown.
template <class TOperation> bool SucceedsOrReleases(TProject& Project, TOperation Operation)
{
    // Two ways lead to the release: a T_YRB_Exception, which Succeeds has already turned into
    // false, and any other exception, which is passed on after the project is released. Create and
    // Open call Release themselves as their first step, so a failure releases twice.
    try
    {
        if (Succeeds(Operation))
            return true;
    }
    catch (...)
    {
        Project.Release();
        throw;
    }
    Project.Release();
    return false;
}

// ---------------------------------------------------------------------------
// Text records

const char* const MARKER_FILE_HEADER = "HEADER VERSION:100\r\n";
// The text of an EM record ends before its CR LF.
const unsigned EM_TEXT_SIZE = TProject::EM_RECORD_SIZE - 2;

// Up to szCount whole numbers from the start of a text, separated by white
// space; those a text lacks stay 0.
void ReadNumbers(const char* pszText, long* pValues, size_t szCount)
{
    // With a count of 5 the text "7 12 -3" gives 7, 12, -3, 0, 0. Reading stops at the first thing
    // that is not a number, so damage in the middle of a line also zeroes the values after it.
    std::fill_n(pValues, szCount, 0L);
    for (size_t i = 0; i < szCount; ++i)
    {
        char* pszEnd;
        const long lValue = strtol(pszText, &pszEnd, 10);
        if (pszEnd == pszText)
            return;
        pValues[i] = lValue;
        pszText = pszEnd;
    }
}

// ---------------------------------------------------------------------------
// 3D cell files: NP as a 32-bit number, then per record its 32-bit cell
// number and its data; little-endian.

const unsigned CELL_NUMBER_SIZE = 4;
// With 1024 bytes of data per record, record 0 has its cell number at byte 4 and its data at byte
// 8; record 1 has them at 1032 and 1036.
const unsigned CELL_FILE_HEADER_SIZE = 4;
// Bytes of a 3D EM record's data: the four values.
const unsigned CELL_EM_DATA_SIZE = TProject::EM_VALUES * sizeof(int16_t);

void WriteCellNumber(TUnbufferFile& File, unsigned uNumber)
{
    // The bytes are taken out by shifting, so the file looks the same whatever the processor's
    // byte order: 0x01020304 is stored as 04 03 02 01.
    const unsigned char Bytes[CELL_NUMBER_SIZE] = {
        static_cast<unsigned char>(uNumber), static_cast<unsigned char>(uNumber >> 8),
        static_cast<unsigned char>(uNumber >> 16), static_cast<unsigned char>(uNumber >> 24)};
    File.Write(Bytes, sizeof Bytes);
}

unsigned ReadCellNumber(TUnbufferFile& File)
{
    unsigned char Bytes[CELL_NUMBER_SIZE];
    File.Read(Bytes, sizeof Bytes);
    // Each byte is widened to unsigned before its shift. Left as an int, a top byte of 0x80 or
    // more would be shifted into the sign bit.
    return static_cast<unsigned>(Bytes[0]) | static_cast<unsigned>(Bytes[1]) << 8 |
           static_cast<unsigned>(Bytes[2]) << 16 | static_cast<unsigned>(Bytes[3]) << 24;
}

// The lines of one direction of a grid and where their records lie. The
// lattice has NQ points along X and NP along Y; the cell of point (x, y) is
// x * NP + y. Lines parallel to Y stand at x = line * S, lines parallel to X
// at y = line * S.
struct TLineSet
{
    // Lines parallel to X; their file holds its records point by point.
    bool m_bAlongX;
    // Lines of this direction: NV for lines parallel to Y, NH for lines parallel to X.
    unsigned m_szLines;
    // Points on one line, NP or NQ. It is also the row length of the offset map, where the entry
    // of a point is line * points + point for both directions.
    unsigned m_szPoints;
    TProject::TGridGeometry m_Grid;

    size_t GetEntries() const { return static_cast<size_t>(m_szLines) * m_szPoints; }

    unsigned GetCell(unsigned uLine, unsigned uPoint) const
    {
        const unsigned uAcross = uLine * m_Grid.m_szProfileStep;
        return m_bAlongX ? uPoint * m_Grid.m_szNP + uAcross : uAcross * m_Grid.m_szNP + uPoint;
    }

    // Line and point of the record at a position in the file.
    void GetRecordPlace(size_t szRecord, unsigned& uLine, unsigned& uPoint) const
    {
        const size_t szInner = m_bAlongX ? m_szLines : m_szPoints;
        const unsigned uOuter = static_cast<unsigned>(szRecord / szInner);
        const unsigned uInner = static_cast<unsigned>(szRecord % szInner);
        uLine = m_bAlongX ? uInner : uOuter;
        uPoint = m_bAlongX ? uOuter : uInner;
    }

    // A map entry holds a 32-bit position, and all ones is no record: the
    // whole file must lie below it.
    uint64_t GetFileSize(unsigned uDataSize) const
    {
        // The sum is formed in 64 bits, so a grid that is too large is seen by the check and not
        // lost in a wrapped 32-bit product. The casts of positions to unsigned in CreateCellFile
        // and LoadOffsetsMap rely on this check.
        const uint64_t uFileSize =
            CELL_FILE_HEADER_SIZE + GetEntries() * (uint64_t{CELL_NUMBER_SIZE} + uDataSize);
        YRB_CHECK(uFileSize < UINT_MAX);
        return uFileSize;
    }
};

TLineSet VertLines(const TProject::TGridGeometry& Grid)
{
    // The braces fill TLineSet in the order of its fields, so a change of that order must be
    // carried into this function and HorzLines; two of the fields are plain counts and would swap
    // without any message.
    return {false, Grid.m_szNV, Grid.m_szNP, Grid};
}

TLineSet HorzLines(const TProject::TGridGeometry& Grid)
{
    return {true, Grid.m_szNH, Grid.m_szNQ, Grid};
}

// The file at its final size, every record tagged with its cell and its data
// zero; the map gets each record's data position.
void CreateCellFile(TUnbufferFile& File, const YString& FileName, unsigned* pMap,
                    unsigned uDataSize, const TLineSet& Lines)
{
    // The file gets its full length first, then the loop visits the records and writes just their
    // cell numbers, stepping over the data. File and map are filled together, so a grid that has
    // just been created needs no LoadOffsetsMap.
    YRB_CHECK(pMap);
    const uint64_t uFileSize = Lines.GetFileSize(uDataSize);
    File.Allocate(FileName, TFile::OPEN_READ_WRITE_BINARY);
    File.SetLength(uFileSize);
    WriteCellNumber(File, Lines.m_Grid.m_szNP);
    const uint64_t uRecordSize = CELL_NUMBER_SIZE + uDataSize;
    for (size_t szRecord = 0; szRecord < Lines.GetEntries(); ++szRecord)
    {
        unsigned uLine, uPoint;
        Lines.GetRecordPlace(szRecord, uLine, uPoint);
        const uint64_t uStart = CELL_FILE_HEADER_SIZE + szRecord * uRecordSize;
        File.Seek(static_cast<int64_t>(uStart), FSM_BEGIN);
        WriteCellNumber(File, Lines.GetCell(uLine, uPoint));
        // The map is ordered by line and then point even where the file mixes its lines. That lets
        // SelectProfile hand out one line as a plain row of positions.
        pMap[static_cast<size_t>(uLine) * Lines.m_szPoints + uPoint] =
            static_cast<unsigned>(uStart + CELL_NUMBER_SIZE);
    }
}

// A stored file's records into the map by their cell numbers. The header is
// not compared.
void LoadOffsetsMap(TUnbufferFile& File, unsigned* pMap, unsigned uDataSize, const TLineSet& Lines)
{
    // The cell number alone decides where a record belongs, so the order of the records in the
    // file does not matter. The number is split into lattice coordinates, these into line and
    // point, and the entry takes the position just after the number, where the data starts.
    YRB_CHECK(pMap);
    // Every position must fit an entry.
    Lines.GetFileSize(uDataSize);
    std::fill_n(pMap, Lines.GetEntries(), UINT_MAX);
    File.Seek(CELL_FILE_HEADER_SIZE, FSM_BEGIN);
    const TSize<unsigned> LatticeSize(Lines.m_Grid.m_szNQ, Lines.m_Grid.m_szNP);
    const unsigned szProfileStep = Lines.m_Grid.m_szProfileStep;
    for (size_t szRecord = 0; szRecord < Lines.GetEntries(); ++szRecord)
    {
        const unsigned uCell = ReadCellNumber(File);
        const TPoint<unsigned> Coords(uCell / LatticeSize.height, uCell % LatticeSize.height);
        YRB_CHECK(Coords.x < LatticeSize.width && Coords.y < LatticeSize.height);
        // A line stands on a multiple of the spacing. A cell between two lines cannot belong to
        // this file, and the division below would quietly move it onto the lower line.
        if (Lines.m_bAlongX)
            YRB_CHECK(!(Coords.y % szProfileStep));
        else
            YRB_CHECK(!(Coords.x % szProfileStep));
        const unsigned uLine = (Lines.m_bAlongX ? Coords.y : Coords.x) / szProfileStep;
        const unsigned uPoint = Lines.m_bAlongX ? Coords.x : Coords.y;
        // A lattice wider than the lines reach has cells beyond the last line.
        YRB_CHECK(uLine < Lines.m_szLines);
        unsigned& szOffset = pMap[static_cast<size_t>(uLine) * Lines.m_szPoints + uPoint];
        // An entry already set means that two records carry the same cell. As the loop reads
        // exactly as many records as the map has entries and refuses duplicates, a run that
        // reaches the end has filled every entry, and no UINT_MAX is left to be used as a
        // position.
        YRB_CHECK(szOffset == UINT_MAX);
        szOffset = static_cast<unsigned>(File.Tell());
        File.Seek(uDataSize, FSM_CURRENT);
    }
}

} // namespace

void RemoveExistingFile(const YString& FileName)
{
    // lstat looks at the directory entry itself, so a link counts as existing even when its target
    // is gone. A name that is not there is passed over without a call to RemoveFile.
    struct stat Status;
    if (lstat(FileName, &Status) == 0)
        RemoveFile(FileName, false);
}

namespace
{

// ---------------------------------------------------------------------------
// Header files

// Files written whole by replacement (the headers and the 3D caches), whose
// replacement a power cut may have left as a temporary beside them.
const char* const REPLACED_FILE_EXTENSIONS[] = {".qvh", ".add", ".qhd", "_1.precalc", "_2.precalc"};

const char* const NOT_ENOUGH_MEMORY = "Not enough memory to open the project.";

// What the CU takes, and the limits of the display values.
const TSegment<unsigned> FREQ_STEPS_LIMITS(1, 0xFFFF);
const unsigned MAX_THICKNESS = 101;
const TSegment<int> THRESHOLD_LEVEL_LIMITS(-128, 128);
const TSegment<int> INT_ANGLE_LIMITS(-45, 45);
// The lines of a profile in ".zep": its name, length, angle and distance.
const unsigned PROFILE_LINES = 4;

// The value texts of the headers.
YString Printed(const char* pszFormat, double dValue)
{
    return YString::Formatted(pszFormat, dValue);
}

YString FlagText(bool bValue)
{
    return IntText(bValue ? 1 : 0);
}

// The record's name, "=" and its place in the list (-1: not one of the
// list's records).
template <class T> YString RecordText(const T& Record, const TList<T>& List)
{
    // A record is looked up by its address here. When the header is loaded, GetName cuts the
    // position off again and the record is found by its name.
    unsigned uPosition;
    if (!PositionOf(List, &Record, uPosition))
        uPosition = UINT_MAX;
    return Record.m_Name + "=" + UnsignedText(uPosition);
}

// Materials are told by their exact names, not by their records.
YString MaterialText(const TMaterial& Material, const TList<TMaterial>& List)
{
    // A loaded project points to its own copy of the material, which is not an element of the
    // list, so a search by address would miss it. The third material of the list is written as its
    // name and "=2".
    unsigned uPosition = 0;
    TListConstIterator<TMaterial> Iter = List.GetFirst();
    for (; Iter.IsValid() && Iter->m_Name != Material.m_Name; Iter = Iter.GetNext())
        ++uPosition;
    return Material.m_Name + "=" + UnsignedText(Iter.IsValid() ? uPosition : UINT_MAX);
}

// The factor from a length unit of the settings' system to metres.
double ToMetres(const TProject::TSettings& S, bool bSmall)
{
    // The table is indexed by the source system and its size flag, then by the target system and
    // its size flag. The SI system with the flag false stands for metres, and FromMetres uses the
    // same table with the two pairs exchanged.
    return g_UnitsConv[S.m_Units][bSmall][UNITS_SI][false];
}

double FromMetres(const TProject::TSettings& S, bool bSmall)
{
    return g_UnitsConv[UNITS_SI][false][S.m_Units][bSmall];
}

// The point interval of the project type, in metres, made a whole number of
// wheel pulses, at least one.
double WheelInterval(const TProject::TSettings& S)
{
    // A wheel of 1000 pulses per metre at 50 pulses per trace gives 0.05 m. The sign of the pulse
    // count tells only the direction, which must not make the interval negative.
    return S.GetWheelPulsesPerTrace(S.m_ProjectType) / std::fabs(S.m_pWheel->m_dPulsesPerMeter);
}

// Beyond the 32-bit range a shift is undefined; the settings keep far below.
unsigned StacksOf(unsigned uStacksPow)
{
    // An exponent of 5 means 32 stacks; 32 or more gives 0.
    return uStacksPow < 32 ? 1u << uStacksPow : 0;
}

bool IsHeaderSpace(char c)
{
    // The characters are compared one by one, with no call that depends on the locale, so bytes
    // above 127 in a name stay part of the name.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

YString TrimmedText(const char* pBegin, const char* pEnd)
{
    // Parse cuts lines at the line feed, so the carriage return before it is removed here. The end
    // never moves before the start, and a stretch of blanks gives an empty text: " $100\r" becomes
    // "$100".
    while (pBegin < pEnd && IsHeaderSpace(*pBegin))
        ++pBegin;
    while (pEnd > pBegin && IsHeaderSpace(pEnd[-1]))
        --pEnd;
    return YString(pBegin, static_cast<size_t>(pEnd - pBegin));
}

// A number as the unit's 32-bit strtol gives it: beyond the range the
// nearest end.
int ReadInt(const char* pszText)
{
    // A text without a number gives 0. Callers that cast the result to unsigned turn a negative
    // number into a very large one, which then fails their upper limit or is cut to it.
    const long lValue = strtol(pszText, nullptr, 10);
    return static_cast<int>(std::clamp<long>(lValue, INT_MIN, INT_MAX));
}

double ReadReal(const char* pszText)
{
    return strtod(pszText, nullptr);
}

// A failed check of a header value, named by its condition.
void Check(bool bPassed, const char* pszCondition)
{
    // The text is handed on as it stands and need not match the expression tested beside it, so a
    // change to a test does not change its message by itself.
    if (!bPassed)
        ThrowVerificationFailed(pszCondition);
}

// The first depth range at which the record has exactly these values;
// Medium when none has.
TDepth DepthOf(const TAntenna& Antenna, unsigned uSlope, unsigned uFreqSteps, unsigned uSamples)
{
    // ReadAntenna passes the configuration's record, not the project's copy: the copy has the same
    // three values at every depth and would match at the first one.
    for (unsigned d = 0; d < NUM_DEPTHS; ++d)
        if (Antenna.m_Slope[d] == uSlope && Antenna.m_FreqSteps[d] == uFreqSteps &&
            Antenna.m_NSamples[d] == uSamples)
            return static_cast<TDepth>(d);
    return DEPTH_MEDIUM;
}

// A profile name as GetCSProfileName makes it: the project's name, "_P" and
// the profile's number.
bool SplitCSProfileName(const YString& ProfileName, YString& ProjectName, unsigned& uIndex)
{
    // With "XYZ" as the type text, "XYZ_0001_P02" is searched from position 4, past the first
    // underscore. The separator is found at 8, the "P" at 9 and the digits from 10 on, which gives
    // project "XYZ_0001" and number 2. On false neither output has been changed.
    const YString Type = g_ProjectType_StringConv.Write(PT_ZEP);
    if (ProfileName.Find(Type) == YRB_NPOS)
        return false;
    // The separator before "P" and the number.
    const size_t szSeparator = ProfileName.Find('_', Type.GetLength() + 1);
    if (szSeparator == YRB_NPOS || ProfileName[szSeparator + 1] != 'P')
        return false;
    const char* pszNumber = static_cast<const char*>(ProfileName) + szSeparator + 2;
    // strtoul would accept blanks and a sign, so the first character is tested for a digit
    // beforehand. The cast is needed because isdigit is undefined for a negative char.
    if (!isdigit(static_cast<unsigned char>(*pszNumber)))
        return false;
    // The number first: the name may be the profile name itself.
    uIndex = static_cast<unsigned>(strtoul(pszNumber, nullptr, 10));
    ProjectName = ProfileName.Left(szSeparator);
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Settings

TProject::TSettings::TSettings(const ::TSettings& Settings, const YString& Name, TProjectType Type,
                               double dSysCal, bool bHasEM, double dPointInterval,
                               double dDistanceStep)
    : ::TSettings(Settings), m_Name(Name), m_ProjectType(Type), m_dSysCal(dSysCal),
      m_bHasEM(bHasEM), m_dPointInterval(dPointInterval), m_dDistanceStep(dDistanceStep)
{
    // Only 3D projects have this value limited on construction. For the other types it stays as
    // the caller gave it until ReadAdditionalHeaders, where it is limited for every type.
    if (Type == PT_3D)
        m_iDelmeanValue = LimitedDelmean(m_iDelmeanValue);
}

// ---------------------------------------------------------------------------
// Life cycle

TProject::~TProject()
{
    Release();
}

bool TProject::Create(const TSettings& Settings)
{
    // The order matters. Release sets the trace count to UINT_MAX, so the 0 must come after it,
    // and the settings must be in place before the grid, the name and the type are used. No data
    // file is opened here: InitDataFiles or CreateCSProfile does that later. The result of
    // LoadPalette is not used, so an unreadable colour map does not stop a new project.
    return SucceedsOrReleases(*this,
                              [&]
                              {
                                  Release();
                                  m_Settings = Settings;
                                  ClearSelection();
                                  m_szNTraces = 0;
                                  LoadPalette(CURRENT_COLOR_MAP);
                                  m_Settings.m_szXSlice = 0;
                                  m_Settings.m_szYSlice = 0;
                                  if (m_Settings.m_ProjectType == PT_3D)
                                  {
                                      // The middle point of each direction.
                                      const TGridGeometry Grid = GetGridGeometry();
                                      // The shift halves the number of points: 21 points, numbered
                                      // 0 to 20, give slice 10.
                                      m_Settings.m_szXSlice = Grid.m_szNQ >> 1;
                                      m_Settings.m_szYSlice = Grid.m_szNP >> 1;
                                  }
                                  // Files left under the same name must go before recording
                                  // starts. Otherwise an old EM file, for example, could be taken
                                  // as part of the new project when it is opened again.
                                  Remove(m_Settings.m_Name);
                                  TDateTime Now;
                                  unsigned uMilliseconds;
                                  // SetGPSPosition puts this date into its lines and does not ask
                                  // for the day again, so a recording that runs past midnight
                                  // keeps the day on which it began.
                                  m_Date = Now.GetCurrentLocal(uMilliseconds).GetDate('-');
                                  if (m_Settings.m_ProjectType == PT_3D)
                                      AllocateOffsetMaps();
                                  else if (m_Settings.m_ProjectType == PT_ZEP)
                                      m_Settings.m_CS_Version =
                                          m_Settings.m_AcqMode == AM_WHEEL ? 1 : 2;
                              });
}

void TProject::ClearSelection()
{
    // The pointers only borrow from the maps and files, so nothing is freed here. Without a
    // selection the checks in Save3DTraces and Load3DTraces refuse to run.
    m_pSelDataFile = nullptr;
    m_pSelEM_File = nullptr;
    m_pSelOffsets = nullptr;
    m_pSelEM_Offsets = nullptr;
    m_szSelPoints = 0;
}

void TProject::AllocateOffsetMaps()
{
    // One entry for each point of each line: 3 lines of 21 points and 5 lines of 11 points make
    // maps of 63 and 55 entries. The first factor is widened to size_t so that the product is not
    // formed in 32 bits where size_t is larger.
    const TGridGeometry Grid = GetGridGeometry();
    const size_t szVertEntries = static_cast<size_t>(Grid.m_szNV) * Grid.m_szNP;
    const size_t szHorzEntries = static_cast<size_t>(Grid.m_szNH) * Grid.m_szNQ;
    AllocateOffsetMap(m_pVertOffsets, szVertEntries);
    AllocateOffsetMap(m_pHorzOffsets, szHorzEntries);
    if (!HasEM())
        return;
    AllocateOffsetMap(m_pVertEM_Offsets, szVertEntries);
    AllocateOffsetMap(m_pHorzEM_Offsets, szHorzEntries);
}

void TProject::Release()
{
    // UINT_MAX marks a project that holds nothing; Create, Open and CreateCSProfile set the count
    // to 0 right after their release. This method also runs in the destructor and after failures,
    // so it must stay harmless when there is nothing left to release.
    m_szNTraces = UINT_MAX;
    // The selection points into the maps and files that go here.
    ClearSelection();
    m_pVertOffsets.Set(nullptr);
    m_pHorzOffsets.Set(nullptr);
    m_pVertEM_Offsets.Set(nullptr);
    m_pHorzEM_Offsets.Set(nullptr);
    m_VertEM_File.Release();
    m_HorzEM_File.Release();
    m_VertDataFile.Release();
    m_HorzDataFile.Release();
    m_EM_File.Release();
    m_MarkerFile.Release();
    m_GPSFile.Release();
    m_DataFile.Release();
}

// Names come from the disk's listing and from sticks; an empty one would
// name the whole disk.
void TProject::Remove(const YString& Name)
{
    if (!IsPlainName(Name))
        return;
    // Only the name is known, not the type, so both places are cleared: the folder of a
    // cross-section project and the single files of the other types.
    DeleteFolder(YString(PROJECT_FOLDER) + Name + "/", true, true);
    for (const char* pszExtension : PROJECT_FILE_EXTENSIONS)
        RemoveFile(GetProjectFileName(Name, pszExtension), true);
    for (const char* pszExtension : REPLACED_FILE_EXTENSIONS)
        RemoveFile(GetReplaceTempName(GetProjectFileName(Name, pszExtension)), true);
}

// For a cross-section project every entry with the prefix counts: the
// folders and the profile files alike.
YString TProject::GetUnequeProjectName(TProjectType Type)
{
    // The type's text, an underscore and a number of at least four digits, so index 7 ends in
    // "_0007". Nothing is reserved on the disk: the name is taken only once files of that name
    // exist.
    const YString Prefix = g_ProjectType_StringConv.Write(Type) + "_";
    const char* pszExtension = Type == PT_2D ? ".qvh" : Type == PT_3D ? ".qhd" : "";
    return YString::Formatted("%s%04u", static_cast<const char*>(Prefix),
                              UniqueIndexFileName(PROJECT_FOLDER, Prefix, pszExtension));
}

void TProject::SyncDataFile()
{
    SyncTraceFiles();
    if (HasEM())
        m_EM_File.Sync();
    m_MarkerFile.Sync();
    m_GPSFile.Sync();
}

void TProject::SyncTraceFiles()
{
    // Files that are not open are passed over, so the same loop serves a 2D project with its one
    // trace file and a 3D project with two files, or four with EM.
    for (TUnbufferFile* pFile :
         {&m_DataFile, &m_VertDataFile, &m_HorzDataFile, &m_VertEM_File, &m_HorzEM_File})
        if (pFile->IsOpen())
            pFile->SyncData();
}

TProject::TGridGeometry TProject::GetGridGeometry() const
{
    // The counts are worked out anew from the settings on each call. The grid size, the line
    // spacing and the point interval must therefore not change while offset maps exist, or the
    // rows of the maps would no longer fit the lines. All three must be in the same 3D length
    // unit. A side of 10 with points every 1 and lines every 5 has 11 points and 3 lines.
    const TSettings& S = m_Settings;
    const TSize<double>& GridSize = S.m_GridSizes[S.m_Units][S.m_bSmall3D_LengthUnits];
    const double dLineSpacing = S.m_dLineSpacings[S.m_Units][S.m_bSmall3D_LengthUnits];
    const double dPointInterval = S.m_dPointInterval;
    YRB_CHECK(dLineSpacing > 0 && dPointInterval > 0);
    TGridGeometry Grid;
    Grid.m_szNV = PointsAlong(GridSize.width, dLineSpacing);
    Grid.m_szNP = PointsAlong(GridSize.height, dPointInterval);
    Grid.m_szNH = PointsAlong(GridSize.height, dLineSpacing);
    Grid.m_szNQ = PointsAlong(GridSize.width, dPointInterval);
    // Points along one spacing, less one, are the intervals between two lines: a spacing of 5 at
    // an interval of 1 gives 5. A spacing of 0.4 at the same interval rounds to 0 and is refused
    // below.
    Grid.m_szProfileStep = PointsAlong(dLineSpacing, dPointInterval) - 1;
    // Lines closer than half a point interval would share their points.
    YRB_CHECK(Grid.m_szProfileStep > 0);
    return Grid;
}

// ---------------------------------------------------------------------------
// Palettes

bool TProject::LoadPalette(int iIndex)
{
    // CURRENT_COLOR_MAP is resolved first because it is a marker and not a position in the list.
    // The steps after reading run whether the file could be read or not, and only the return value
    // tells the difference.
    const unsigned char ucIndex =
        iIndex == CURRENT_COLOR_MAP ? CurrentColorMapIndex() : static_cast<unsigned char>(iIndex);
    const bool bRead =
        GetLiveCfg().ReadColorMapFile(ucIndex, m_Palette, static_cast<int>(PALETTE_SIZE));
    // The colours are converted to the display's format in place, so this must happen exactly once
    // after each read. BuildThresholdBand comes later and converts the two end colours back before
    // it works on their components.
    for (unsigned& uColor : m_Palette)
        uColor = MapDisplayColor(uColor);
    // The band takes its ends from the converted palette and must be rebuilt whenever that
    // changes. The split into two halves below is what a newly loaded palette shows at threshold
    // level 0, since UpdateThreasholdPalette does nothing at that level.
    BuildThresholdBand();
    std::fill_n(m_ThresholdPalette, HALF_PALETTE, m_Palette[0]);
    std::fill(m_ThresholdPalette + HALF_PALETTE, std::end(m_ThresholdPalette),
              m_Palette[PALETTE_SIZE - 1]);
    return bRead;
}

// From the first colour of the palette towards the last, which the band
// stops one step short of.
void TProject::BuildThresholdBand()
{
    // The three colour components are blended separately. Were the band 16 entries long and a
    // component ran from 0 to 160, its step would be 10 and the entries 0, 10 and so on up to 150;
    // the last colour itself follows in the palette after the band.
    const unsigned uFirst = ReadDisplayColor(m_Palette[0]);
    const unsigned uLast = ReadDisplayColor(m_Palette[PALETTE_SIZE - 1]);
    float Component[3];
    float Step[3];
    for (unsigned i = 0; i < 3; ++i)
    {
        const float fFirst = static_cast<float>((uFirst >> (8 * i)) & 0xFF);
        const float fLast = static_cast<float>((uLast >> (8 * i)) & 0xFF);
        Component[i] = fFirst;
        Step[i] = (fLast - fFirst) / THRESHOLD_BAND_SIZE;
    }
    for (unsigned& uBandColor : m_ThresholdBand)
    {
        unsigned uColor = 0;
        for (unsigned i = 0; i < 3; ++i)
        {
            uColor |= (static_cast<unsigned>(static_cast<int>(Component[i])) & 0xFF) << (8 * i);
            Component[i] += Step[i];
            // Values between the tolerance and 0 need no correction, because the conversion to int
            // cuts them to 0 anyway. Without the limits a larger error would survive the mask with
            // 0xFF as a quite different shade.
            if (Component[i] < -COLOR_TOLERANCE)
                Component[i] = 0;
            if (Component[i] > MAX_COMPONENT + COLOR_TOLERANCE)
                Component[i] = MAX_COMPONENT;
        }
        uBandColor = MapDisplayColor(uColor);
    }
}

void TProject::UpdateThreasholdPalette()
{
    if (m_Settings.m_ThresholdLevel == 0)
        return;
    // For a palette of 256 and a band of 16 the largest level would be 112. Level 10 then puts the
    // band on entries 138 to 153, level -10 on 102 to 117. Level 200 is cut to 112 and fills 240
    // to 255, so the band ends exactly with the palette; level -112 starts it at 0.
    const int iLevel =
        std::clamp(m_Settings.m_ThresholdLevel, -MAX_THRESHOLD_LEVEL, MAX_THRESHOLD_LEVEL);
    // Entries before the band: a positive level starts it above the middle,
    // a negative one ends it below.
    const unsigned uBandStart = static_cast<unsigned>(
        iLevel > 0 ? static_cast<int>(HALF_PALETTE) + iLevel : MAX_THRESHOLD_LEVEL + iLevel);
    for (unsigned i = 0; i < PALETTE_SIZE; ++i)
    {
        if (i < uBandStart)
            m_ThresholdPalette[i] = m_Palette[0];
        else if (i < uBandStart + THRESHOLD_BAND_SIZE)
            m_ThresholdPalette[i] = m_ThresholdBand[i - uBandStart];
        else
            m_ThresholdPalette[i] = m_Palette[PALETTE_SIZE - 1];
    }
}

// ---------------------------------------------------------------------------
// File names

YString TProject::GetProjectFileName(const YString& Name, const char* pszExtension)
{
    // The extension is added without a dot of its own, which allows endings such as "_1.qv6". The
    // name may contain a folder, as in "A/A_P03" for a cross-section profile.
    return YString(PROJECT_FOLDER) + Name + pszExtension;
}

YString TProject::Get2D_TraceFileName(const YString& Name)
{
    return GetProjectFileName(Name, ".qv3");
}

YString TProject::Get2D_EM_FileName(const YString& Name)
{
    return GetProjectFileName(Name, ".em");
}

YString TProject::GetTemp2D_EM_FileName(const YString& Name)
{
    return GetProjectFileName(Name, ".em.tmp");
}

YString TProject::Get2D_MarkerFileName(const YString& Name)
{
    return GetProjectFileName(Name, ".mrk");
}

YString TProject::Get2D_GPSFileName(const YString& Name)
{
    return GetProjectFileName(Name, ".cor");
}

YString TProject::GetCommonHeadersFileName(const YString& Name)
{
    return GetProjectFileName(Name, ".qvh");
}

YString TProject::GetAdditionalHeadersFileName(const YString& Name)
{
    return GetProjectFileName(Name, ".add");
}

YString TProject::GetVertTraceFileName(const YString& Name)
{
    return GetProjectFileName(Name, "_1.qv6");
}

YString TProject::GetVertEM_FileName(const YString& Name)
{
    return GetProjectFileName(Name, "_1.emm");
}

YString TProject::GetProjectHeadersFileName() const
{
    return GetProjectFileName(m_Settings.m_Name, ".qhd");
}

YString TProject::GetZEHeadersFileName() const
{
    return GetProjectFileName(m_Settings.m_Name + "/" + m_Settings.m_Name, ".zep");
}

YString TProject::GetCommonHeadersFileName() const
{
    // A cross-section project keeps a common header for each profile, in the project's folder. For
    // a 2D project the folder is put straight before the name, so it must be empty or end with a
    // slash; it is filled when a profile is opened as a 2D project.
    if (m_Settings.m_ProjectType == PT_ZEP)
        return GetCSProfileFileName(".qvh");
    if (m_Settings.m_ProjectType == PT_2D)
        return GetProjectFileName(m_Settings.m_Folder + m_Settings.m_Name, ".qvh");
    return GetCommonHeadersFileName(m_Settings.m_Name);
}

YString TProject::GetAdditionalHeadersFileName() const
{
    if (m_Settings.m_ProjectType == PT_ZEP)
        return GetCSProfileFileName(".add");
    return GetAdditionalHeadersFileName(m_Settings.m_Name);
}

YString TProject::GetCS_MarkerFileName() const
{
    return GetCSProfileFileName(".mrk");
}

YString TProject::GetCSProfileName() const
{
    // The number has at least two digits, so profile 3 of project "A" is "A_P03" and profile 100
    // is "A_P100". SplitCSProfileName takes this form apart again, and the two must be changed
    // together.
    return YString::Formatted("%s_P%02u", static_cast<const char*>(m_Settings.m_Name),
                              m_Settings.m_szCS_ProfileIndex);
}

YString TProject::GetCSProfileFileName(const char* pszExtension) const
{
    return GetProjectFileName(m_Settings.m_Name + "/" + GetCSProfileName(), pszExtension);
}

// ---------------------------------------------------------------------------
// Recording and reading traces

unsigned TProject::GetSamplesPerTrace() const
{
    // The count depends on the chosen depth range while recording. After Open the project's
    // antenna holds the header's value at every depth, so the size of a stored trace no longer
    // depends on the depth.
    YRB_CHECK(m_Settings.m_pAntenna);
    return m_Settings.m_pAntenna->m_NSamples[m_Settings.m_Depth];
}

bool TProject::InitDataFiles()
{
    // Nothing is opened for a cross-section project, whose files belong to single profiles and
    // come from CreateCSProfile. For 3D, Create must have run before, because the record positions
    // go into the maps it allocated. Newly opened files stand at their start, so the flag that
    // asks for a seek before writing is cleared.
    return SucceedsOrReleases(*this,
                              [&]
                              {
                                  m_bDataFileMoved = false;
                                  if (m_Settings.m_ProjectType == PT_2D)
                                      Init2DDataFiles();
                                  else if (m_Settings.m_ProjectType == PT_3D)
                                      Init3DDataFiles();
                              });
}

void TProject::Init2DDataFiles()
{
    const YString& Name = m_Settings.m_Name;
    m_DataFile.Allocate(Get2D_TraceFileName(Name), TFile::OPEN_READ_WRITE_BINARY);
    printf("TProject::InitDataFiles(): HasEM():%s\n", HasEM() ? "true" : "false");
    if (HasEM())
        m_EM_File.Allocate(Get2D_EM_FileName(Name), TFile::OPEN_READ_WRITE_BINARY);
    OpenMarkerFile(Get2D_MarkerFileName(Name));
    m_GPSFile.Allocate(Get2D_GPSFileName(Name), TFile::OPEN_READ_WRITE_BINARY);
    // Room for the headers is set aside before the first trace can take it, measured on the
    // headers as they would be written now.
    KeepHeadersRoom();
}

void TProject::Init3DDataFiles()
{
    const YString& Name = m_Settings.m_Name;
    // Both cell files, and the two for EM, reach their full size here. Recording afterwards only
    // overwrites data at positions the maps already know, in whatever order the lines are walked.
    const TGridGeometry Grid = GetGridGeometry();
    const unsigned uTraceSize = GetSamplesPerTrace() * sizeof(int16_t);
    CreateCellFile(m_VertDataFile, GetVertTraceFileName(Name), m_pVertOffsets.Get(), uTraceSize,
                   VertLines(Grid));
    CreateCellFile(m_HorzDataFile, GetProjectFileName(Name, "_2.qv6"), m_pHorzOffsets.Get(),
                   uTraceSize, HorzLines(Grid));
    if (HasEM())
    {
        CreateCellFile(m_VertEM_File, GetVertEM_FileName(Name), m_pVertEM_Offsets.Get(),
                       CELL_EM_DATA_SIZE, VertLines(Grid));
        CreateCellFile(m_HorzEM_File, GetProjectFileName(Name, "_2.emm"), m_pHorzEM_Offsets.Get(),
                       CELL_EM_DATA_SIZE, HorzLines(Grid));
    }
    // The cell numbers reach the disk before any trace is recorded, so that
    // a power cut leaves files whose maps can be rebuilt.
    SyncTraceFiles();
}

void TProject::OpenMarkerFile(const YString& FileName)
{
    // The header line written here is the line that LoadMarkerFile reads and drops, so a marker
    // file must not begin without it.
    m_MarkerFile.Allocate(FileName, TFile::OPEN_READ_WRITE_BINARY);
    WriteRecord(m_MarkerFile, MARKER_FILE_HEADER);
}

void TProject::WriteRecord(TFile& File, const YString& Text)
{
    // Each record is flushed at once, so that it does not wait in the program's own buffer for the
    // next one.
    File.Write(Text, Text.GetLength()).Flush();
}

bool TProject::SaveTraces(const int16_t* pTraces, const int16_t* pEM, unsigned n)
{
    // An empty save returns before any check, so it succeeds even in a 3D project with no line
    // selected.
    if (n == 0)
        return true;
    return Succeeds(
        [&]
        {
            if (m_Settings.m_ProjectType == PT_3D)
                Save3DTraces(pTraces, pEM, n);
            else
                Save2DTraces(pTraces, pEM, n);
        });
}

// The end of a recording replaces its headers, each written whole, in whole
// blocks of the disk, beside the old copy before that goes; their sum holds
// them where no old copy is there yet. A number of a line may widen
// meanwhile (LAST TRACE, STOP POSITION, a profile's distance). One block
// more takes the folder's entry of a temporary, or the small files that
// grow beside the traces.
void TProject::KeepHeadersRoom()
{
    // Suppose blocks of 4096 bytes and a header of 1200 bytes in 44 lines. 1200 + 44 * 16 = 1904
    // bytes take one block. With a second header of similar size and the extra block the room kept
    // is 12288 bytes. If the disk cannot be asked, a default block size is used.
    TDiskRoom Disk;
    const uint64_t qwBlock = AskDisk(PROJECT_FOLDER, Disk) ? Disk.m_qwBlock : DEFAULT_DISK_BLOCK;
    const auto Room = [qwBlock](const THeaders& Headers)
    {
        const uint64_t qwBytes =
            Headers.GetText().GetLength() + Headers.m_Items.GetN() * HEADER_LINE_GROWTH;
        return WholeBlocks(qwBytes, qwBlock);
    };
    // The list is built with false because true would write new angles and distances into the
    // stored profiles, and measuring the size must leave the project as it is.
    const uint64_t qwOther =
        Room(m_Settings.m_ProjectType == PT_ZEP ? ZEHeaders(false) : AdditionalHeaders());
    m_HeadersRoom.Keep(Room(CommonHeaders()) + qwOther + qwBlock);
}

// The traces in one write, so that the file holds every trace of a save that
// returned. They fail as on a full disk where they would take the headers'
// room: the trace file names the failure.
void TProject::Save2DTraces(const int16_t* pTraces, const int16_t* pEM, unsigned n)
{
    const size_t szTraceSize = GetSamplesPerTrace() * sizeof(int16_t);
    m_HeadersRoom.Take(m_DataFile.GetName(),
                       n * (szTraceSize + (HasEM() && pEM ? EM_RECORD_SIZE : 0)));
    // A cross-section profile always writes at its end.
    if (m_bDataFileMoved || m_Settings.m_ProjectType == PT_ZEP)
    {
        // LoadTraces moves the position of the same file, and without the seek new traces would
        // land behind the last trace that was read. With 1024 bytes per trace and 10 traces saved
        // the next one goes to byte 10240.
        m_DataFile.Seek(static_cast<int64_t>(m_szNTraces * szTraceSize), FSM_BEGIN);
        m_bDataFileMoved = false;
    }
    m_DataFile.Write(pTraces, n * szTraceSize);
    GetErrorText() = "";
    if (HasEM() && pEM && m_Settings.m_ProjectType == PT_2D)
    {
        // EM records all have the same length, so the first new one is found by the trace count.
        // The count is widened before the product, as a long recording could pass 32 bits.
        m_EM_File.Seek(static_cast<off_t>(m_szNTraces) * EM_RECORD_SIZE, FSM_BEGIN);
        for (unsigned i = 0; i < n; ++i)
            Write2D_EM_Data(m_EM_File, m_szNTraces + i, pEM + i * EM_VALUES);
        GetErrorText() = "";
    }
    // The count goes up only after traces and EM records are written. When a write throws it still
    // shows the earlier state, and LoadTraces callers and headers are not told of traces that may
    // be incomplete.
    m_szNTraces += n;
}

void TProject::Save3DTraces(const int16_t* pTraces, const int16_t* pEM, unsigned n)
{
    // The distance along the line decides the point of each trace, and the selected row of the map
    // gives the place in the file. SelectProfile leaves m_dProfileDistance alone, so whoever
    // selects a line must also set the distance at which recording goes on.
    YRB_CHECK(m_pSelDataFile && m_pSelOffsets);
    const unsigned uSamples = GetSamplesPerTrace();
    // Every point first: a trace off the line must not leave a part written.
    TArray<unsigned, true> Points(n);
    // The distance is advanced on a copy here. If a later trace of the batch turns out to lie off
    // the line, the project's own distance has not moved and nothing has been written.
    double dDistance = m_dProfileDistance;
    for (unsigned t = 0; t < n; ++t, dDistance += m_Settings.m_dDistanceStep)
        Points[t] = GetPointAt(dDistance);
    unsigned uNew = 0;
    for (unsigned t = 0; t < n; ++t)
    {
        m_pSelDataFile->Seek(m_pSelOffsets[Points[t]], FSM_BEGIN);
        m_pSelDataFile->Write(pTraces + static_cast<size_t>(t) * uSamples,
                              uSamples * sizeof(int16_t));
        m_dProfileDistance += m_Settings.m_dDistanceStep;
        // Only a trace beyond the points counted so far is new. With 2 points recorded, a distance
        // of 2, a step of 0.5 and an interval of 1 the traces fall on points 2, 3, 3 and 4. The
        // second trace on point 3 overwrites the first, so four traces raise the count by 3.
        if (Points[t] >= m_szNTraces + uNew)
            ++uNew;
    }
    GetErrorText() = "";
    if (HasEM() && pEM)
    {
        YRB_CHECK(m_pSelEM_File && m_pSelEM_Offsets);
        for (unsigned t = 0; t < n; ++t)
        {
            m_pSelEM_File->Seek(m_pSelEM_Offsets[Points[t]], FSM_BEGIN);
            m_pSelEM_File->Write(pEM + t * EM_VALUES, CELL_EM_DATA_SIZE);
        }
        GetErrorText() = "";
    }
    m_szNTraces += uNew;
}

unsigned TProject::GetPointAt(double dDistance) const
{
    // Adding a half and cutting rounds to the nearest point: at an interval of 1, 2.4 is point 2
    // and 2.5 is point 3. Cutting goes towards zero, so a small step back before the start still
    // counts as point 0 and only -1.5 or less is refused. On a line of 21 points 20.4 is the last
    // point and 20.5 is off the line.
    const double dPoint = std::trunc(dDistance / m_Settings.m_dPointInterval + 0.5);
    YRB_CHECK(dPoint >= 0 && dPoint < m_szSelPoints);
    return static_cast<unsigned>(dPoint);
}

// The range includes its first trace and not its last: 5 to 8 reads traces 5, 6 and 7. Either
// buffer may be null when its data is not wanted, and an empty range succeeds without reading.
bool TProject::LoadTraces(TSegment<unsigned> Traces, int16_t* pTraces, int16_t* pEM)
{
    // A reversed range would wrap the count into a read past the buffers.
    if (Traces.m_Last <= Traces.m_First)
        return true;
    return Succeeds(
        [&]
        {
            // Set before the read, because a read that fails may also have moved the file
            // position, and the next save must then seek all the same.
            m_bDataFileMoved = true;
            if (m_Settings.m_ProjectType == PT_3D)
                Load3DTraces(Traces, pTraces, pEM);
            else
                Load2DTraces(Traces, pTraces, pEM);
        });
}

void TProject::Load2DTraces(TSegment<unsigned> Traces, int16_t* pTraces, int16_t* pEM)
{
    const unsigned uCount = Traces.m_Last - Traces.m_First;
    if (pTraces)
    {
        const size_t szTraceSize = GetSamplesPerTrace() * sizeof(int16_t);
        m_DataFile.Seek(static_cast<int64_t>(Traces.m_First * szTraceSize), FSM_BEGIN);
        m_DataFile.Read(pTraces, uCount * szTraceSize);
        GetErrorText() = "";
    }
    if (pEM && HasEM() && m_Settings.m_ProjectType == PT_2D)
    {
        m_EM_File.Seek(static_cast<off_t>(Traces.m_First) * EM_RECORD_SIZE, FSM_BEGIN);
        for (unsigned i = 0; i < uCount; ++i)
        {
            // The record in the file has no terminator, but strtol needs one, hence the extra
            // character. The trace number at its start is read only to get past it; the place in
            // the file decides which trace the values belong to.
            char Record[EM_RECORD_SIZE + 1];
            m_EM_File.Read(Record, EM_RECORD_SIZE);
            Record[EM_RECORD_SIZE] = 0;
            // The trace number, then the values.
            long Numbers[1 + EM_VALUES];
            ReadNumbers(Record, Numbers, 1 + EM_VALUES);
            for (unsigned v = 0; v < EM_VALUES; ++v)
                pEM[i * EM_VALUES + v] = static_cast<int16_t>(Numbers[1 + v]);
        }
        GetErrorText() = "";
    }
}

void TProject::Load3DTraces(TSegment<unsigned> Traces, int16_t* pTraces, int16_t* pEM)
{
    YRB_CHECK(m_pSelDataFile && m_pSelOffsets);
    // The positions come from an array in memory, so a range beyond the line must be stopped here:
    // there is no end of file that would catch it as in 2D.
    YRB_CHECK(Traces.m_Last <= m_szSelPoints);
    const unsigned uSamples = GetSamplesPerTrace();
    if (pTraces)
    {
        // Each point gets its own seek, as neighbouring points of a line parallel to X lie apart
        // in the file, with the records of the other lines between them.
        for (unsigned i = Traces.m_First; i < Traces.m_Last; ++i)
        {
            m_pSelDataFile->Seek(m_pSelOffsets[i], FSM_BEGIN);
            m_pSelDataFile->Read(pTraces + static_cast<size_t>(i - Traces.m_First) * uSamples,
                                 uSamples * sizeof(int16_t));
        }
        GetErrorText() = "";
    }
    if (pEM && HasEM())
    {
        YRB_CHECK(m_pSelEM_File && m_pSelEM_Offsets);
        for (unsigned i = Traces.m_First; i < Traces.m_Last; ++i)
        {
            m_pSelEM_File->Seek(m_pSelEM_Offsets[i], FSM_BEGIN);
            m_pSelEM_File->Read(pEM + (i - Traces.m_First) * EM_VALUES, CELL_EM_DATA_SIZE);
        }
        GetErrorText() = "";
    }
}

void TProject::Write2D_EM_Data(TFile& File, unsigned uTrace, const int16_t* pEM)
{
    // Room for snprintf's terminator, which the record does not keep.
    char Record[EM_RECORD_SIZE + 1];
    // A trace number has at most ten digits and a 16-bit value at most six characters with its
    // sign, so the text needs up to 10 + 4 * 7 = 38 characters and EM_TEXT_SIZE must not be
    // smaller. Blanks fill the rest, which keeps all records equally long, so that record i starts
    // at i * EM_RECORD_SIZE.
    const int iLength = snprintf(Record, sizeof Record, "%u\t%d\t%d\t%d\t%d", uTrace, pEM[0],
                                 pEM[1], pEM[2], pEM[3]);
    std::fill(Record + iLength, Record + EM_TEXT_SIZE, ' ');
    Record[EM_TEXT_SIZE] = '\r';
    Record[EM_TEXT_SIZE + 1] = '\n';
    File.Write(Record, EM_RECORD_SIZE).Flush();
}

// A marker line holds the trace, the zero sample at that moment and a fixed 1; LoadMarkerFile
// takes back only the trace. The marker joins the list after it has been written, so a write that
// throws leaves the list unchanged. There is no result of false: a failure leaves as an exception.
bool TProject::SetMarker(long lTrace)
{
    const int iZSample = m_Settings.GetZSample(m_Settings.m_pAntenna, m_Settings.m_Depth);
    WriteRecord(m_MarkerFile, YString::Formatted("%ld\t%d\t1\t\r\n", lTrace, iZSample));
    // Written by the user-interface thread, beside the saves of the traces.
    DiskWrittenBeside();
    m_Settings.m_Markers.Add(1) = lTrace;
    return true;
}

bool TProject::LoadMarkerFile(const YString& FileName)
{
    // The old markers go first, so a project without a marker file ends with none. A missing or
    // empty file counts as success. A line that has text but no number at its start becomes a
    // marker at trace 0.
    m_Settings.m_Markers.SetN(0, true);
    if (!FileExists(FileName))
        return true;
    return Succeeds(
        [&]
        {
            m_MarkerFile.Allocate(FileName, TFile::OPEN_READ_TEXT);
            if (m_MarkerFile.GetLength() == 0)
                return;
            YString Line;
            // The header line.
            m_MarkerFile.ReadString(Line, FRSM_WITHOUT_EOL);
            while (!m_MarkerFile.IsEndOfFile())
            {
                m_MarkerFile.ReadString(Line, FRSM_WITHOUT_EOL);
                if (Line.IsEmpty())
                    continue;
                long lTrace;
                ReadNumbers(Line, &lTrace, 1);
                m_Settings.m_Markers.Add(1) = lTrace;
            }
        });
}

void TProject::SetGPSPosition()
{
    // Without a position, or with an empty latitude, no line is written, so the file may have
    // fewer lines than there are traces. The number that starts each line, the count of traces
    // saved so far, ties it to the recording.
    if (!g_GPSHandler.GetGPSData(m_GPSData, false) || !m_GPSData.m_szLatitude[0])
        return;
    const TGPSHandler::TGPSData& Fix = m_GPSData;
    const YString Line = YString::Formatted(
        "%ld\t%s\t%s\t%s\t%c\t%s\t%c\t%s\t%c\t%s\r\n", static_cast<long>(m_szNTraces),
        static_cast<const char*>(m_Date), Fix.m_szTime, Fix.m_szLatitude, Fix.m_cLatHemisphere,
        Fix.m_szLongitude, Fix.m_cLonHemisphere, Fix.m_szAltitude, Fix.m_cAltitudeUnit,
        Fix.m_szHDOP);
    WriteRecord(m_GPSFile, Line);
    // On the thread that saves the traces, after each trace.
    m_HeadersRoom.Count(Line.GetLength());
}

// ---------------------------------------------------------------------------
// 3D lines

void TProject::LoadVertOffsetsMap(TUnbufferFile& File, unsigned* pMap, unsigned uDataSize)
{
    // The geometry is taken from the settings, so in a stored project the project header must have
    // been read before any map is loaded.
    LoadOffsetsMap(File, pMap, uDataSize, VertLines(GetGridGeometry()));
}

void TProject::LoadHorzOffsetsMap(TUnbufferFile& File, unsigned* pMap, unsigned uDataSize)
{
    LoadOffsetsMap(File, pMap, uDataSize, HorzLines(GetGridGeometry()));
}

void TProject::SelectVertProfile(unsigned uLine, unsigned uLength)
{
    // The length is the number of points already recorded on the line, or WHOLE_LINE for all of
    // them. It becomes the trace count, from which Save3DTraces decides which traces are new.
    const TGridGeometry Grid = GetGridGeometry();
    YRB_CHECK(uLine < Grid.m_szNV);
    SelectProfile(m_VertDataFile, m_pVertOffsets.Get(), m_VertEM_File, m_pVertEM_Offsets.Get(),
                  uLine, Grid.m_szNP, uLength);
}

void TProject::SelectHorzProfile(unsigned uLine, unsigned uLength)
{
    const TGridGeometry Grid = GetGridGeometry();
    YRB_CHECK(uLine < Grid.m_szNH);
    SelectProfile(m_HorzDataFile, m_pHorzOffsets.Get(), m_HorzEM_File, m_pHorzEM_Offsets.Get(),
                  uLine, Grid.m_szNQ, uLength);
}

// The maps are gone once the project is released.
void TProject::SelectProfile(TUnbufferFile& DataFile, unsigned* pMap, TUnbufferFile& EM_File,
                             unsigned* pEM_Map, unsigned uLine, unsigned uPoints, unsigned uLength)
{
    YRB_CHECK(pMap && (pEM_Map || !HasEM()));
    const size_t szRow = static_cast<size_t>(uLine) * uPoints;
    m_pSelDataFile = &DataFile;
    m_pSelOffsets = pMap + szRow;
    if (HasEM())
    {
        m_pSelEM_File = &EM_File;
        m_pSelEM_Offsets = pEM_Map + szRow;
    }
    m_szSelPoints = uPoints;
    m_szNTraces = uLength == WHOLE_LINE ? uPoints : uLength;
}

void TProject::DeselectProfile()
{
    // After this, saving or loading 3D traces is refused until another line has been selected,
    // while the maps and files stay open for it.
    ClearSelection();
    m_szNTraces = 0;
}

// ---------------------------------------------------------------------------
// Cross-section profiles

void TProject::ParseCSProfileName(const YString& ProfileName)
{
    // Open2DFiles passes m_Name itself, so the same string is input and output. A name of another
    // form leaves both the project name and the number as they were.
    SplitCSProfileName(ProfileName, m_Settings.m_Name, m_Settings.m_szCS_ProfileIndex);
}

void TProject::AddCSList(unsigned uIndex)
{
    // The name is made from the current profile number in the settings, not from the argument, so
    // the number must have been set before the call and the two must agree, as they do in
    // CreateCSProfile.
    ProfileMetaData& Profile = m_Settings.m_CS_Profiles.Add(1);
    Profile.m_Name = GetCSProfileName();
    Profile.m_szIndex = uIndex;
}

bool TProject::CreateCSProfile(bool bNew)
{
    // The files of the previous profile are closed and the count starts again at 0, with no
    // markers. A new profile takes the next number and joins the list; otherwise the current
    // profile is recorded again under its number, and its old files are removed first.
    Release();
    m_szNTraces = 0;
    m_Settings.m_Markers.SetN(0, true);
    if (bNew)
    {
        NewCSProfileIndex();
        const unsigned uIndex = m_Settings.m_szCS_ProfileIndex;
        const TSettings& S = m_Settings;
        const double dLineSpacing = S.m_dLineSpacings[S.m_Units][S.m_bSmallCS_LengthUnits];
        AddCSList(uIndex);
        // Profiles stand one line spacing apart, the first at 0: with a spacing of 0.5 profile 3
        // lies at (3 - 1) * 0.5 = 1.0, in the CS length unit.
        m_Settings.m_fDistToBase = static_cast<float>((uIndex - 1) * dLineSpacing);
    }
    else
    {
        for (const char* pszExtension : {".qv3", ".qvh", ".mrk", ".cor"})
            RemoveFile(GetCSProfileFileName(pszExtension), true);
    }
    return Succeeds(
        [&]
        {
            m_DataFile.Allocate(GetCSProfileFileName(".qv3"), TFile::OPEN_READ_WRITE_BINARY);
            OpenMarkerFile(GetCS_MarkerFileName());
            m_GPSFile.Allocate(GetCSProfileFileName(".cor"), TFile::OPEN_READ_WRITE_BINARY);
            KeepHeadersRoom();
        });
}

void TProject::RemoveCSProfile(const YString& Folder, const YString& ProfileName)
{
    // The entry leaves the list only after its files are gone, so a removal that throws keeps the
    // profile listed. A name that is not listed changes nothing. The project's list on the disk is
    // not rewritten here; UpdateHeaders or SaveHeaders must follow for that.
    TArray<ProfileMetaData>& Profiles = m_Settings.m_CS_Profiles;
    for (size_t i = 0; i < Profiles.GetN(); ++i)
    {
        if (Profiles[i].m_Name != ProfileName)
            continue;
        // The folder is joined straight to the profile name and must therefore end with a slash.
        const YString Stem = YString(PROJECT_FOLDER) + Folder + ProfileName;
        RemoveExistingFile(Stem + ".qv3");
        RemoveExistingFile(Stem + ".qvh");
        for (const char* pszExtension : {".add", ".mrk", ".cor"})
            RemoveFile(Stem + pszExtension, true);
        // The range leaves out its end, so exactly one entry goes. The method returns at once, as
        // the entries behind it have moved up and the loop would skip one.
        Profiles.DelNoFix(i, i + 1);
        Profiles.FixAllocation();
        return;
    }
}

// ---------------------------------------------------------------------------
// Header records

void TProject::THeaders::Add(const char* pszKey, const YString& Value, bool bRaw)
{
    // Lines are written in the order of these calls, and a key added twice is written twice.
    // GetValue then finds the first.
    TItem& Item = *m_Items.AddLast();
    Item.m_Key = pszKey;
    Item.m_Value = Value;
    Item.m_bRaw = bRaw;
}

YString TProject::THeaders::GetText() const
{
    // An ordinary item becomes "SAMPLES:512" and a raw one just its key, which is how the profile
    // names stand in the cross-section list without a colon.
    YString Text;
    for (TListConstIterator<TItem> Item = m_Items.GetFirst(); Item.IsValid(); Item = Item.GetNext())
    {
        Text += Item->m_Key;
        if (!Item->m_bRaw)
            Text += YString(":") + Item->m_Value;
        Text += "\r\n";
    }
    return Text;
}

void TProject::THeaders::Save(const char* pszPath) const
{
    // The whole text is built before the file is touched, so an error while building it leaves the
    // old header in place.
    const YString Text = GetText();
    ReplaceFile(pszPath, Text, Text.GetLength());
}

void TProject::THeaders::Load(const char* pszPath)
{
    m_Items.SetN(0);
    YString Text;
    TFile File(pszPath, TFile::OPEN_READ_BINARY);
    File.ReadToString(Text, true);
    Parse(Text, Text.GetLength());
}

void TProject::THeaders::Parse(const char* pText, size_t szLength)
{
    // "SOIL: $100" gives the key "SOIL" and the value "$100". Only the first colon divides, so a
    // value may contain more of them, and a line without one becomes a key with an empty value.
    // The last line needs no line feed. A blank line ending in CR LF still makes an item with an
    // empty key, which counts where lines are taken by their places.
    m_Items.SetN(0);
    const char* const pEnd = pText + szLength;
    for (const char* pLine = pText; pLine < pEnd;)
    {
        const void* pFeed = memchr(pLine, '\n', static_cast<size_t>(pEnd - pLine));
        const char* pLineEnd = pFeed ? static_cast<const char*>(pFeed) : pEnd;
        if (pLineEnd > pLine)
        {
            TItem& Item = *m_Items.AddLast();
            const void* pColon = memchr(pLine, ':', static_cast<size_t>(pLineEnd - pLine));
            const char* pKeyEnd = pColon ? static_cast<const char*>(pColon) : pLineEnd;
            Item.m_Key = TrimmedText(pLine, pKeyEnd);
            if (pColon)
                Item.m_Value = TrimmedText(pKeyEnd + 1, pLineEnd);
        }
        pLine = pLineEnd + 1;
    }
}

YString TProject::THeaders::GetValue(const char* pszKey, const char* pszDefault) const
{
    // The default stands in only for a missing key. A key that is there with an empty value
    // returns the empty text, which GetInt and GetReal then read as 0.
    const YString Key(pszKey);
    for (TListConstIterator<TItem> Item = m_Items.GetFirst(); Item.IsValid(); Item = Item.GetNext())
        if (Item->m_Key == Key)
            return Item->m_Value;
    return pszDefault;
}

int TProject::THeaders::GetInt(const char* pszKey, const char* pszDefault) const
{
    return ReadInt(GetValue(pszKey, pszDefault));
}

double TProject::THeaders::GetReal(const char* pszKey, const char* pszDefault) const
{
    return ReadReal(GetValue(pszKey, pszDefault));
}

YString TProject::THeaders::GetName(const char* pszKey, const char* pszDefault) const
{
    const YString Value = GetValue(pszKey, pszDefault);
    // Undoes what RecordText and MaterialText write: "Name=3" gives "Name". The last "=" is used,
    // so a name may contain the sign itself.
    return Value.Left(Value.FindRev('=', YRB_NPOS - 1));
}

// ---------------------------------------------------------------------------
// Header files

void TProject::SaveCommonHeaders(const YString& Path) const
{
    CommonHeaders().Save(Path);
}

TProject::THeaders TProject::CommonHeaders() const
{
    // Builds the lines without touching the disk, which lets KeepHeadersRoom measure them before
    // recording. The trace count and stop position show the moment of the call, so the header must
    // be saved again when recording ends.
    const TSettings& S = m_Settings;
    YRB_CHECK(S.m_pAntenna && S.m_pWheel && S.m_pMaterial);
    const TAntenna& A = *S.m_pAntenna;
    const TWheel& W = *S.m_pWheel;
    const TCfg& Cfg = GetLiveCfg();
    const TDepth d = S.m_Depth;
    const double dSysCal = S.m_dSysCal;
    const bool b3D = S.m_ProjectType == PT_3D;
    const bool bWheel = S.m_AcqMode == AM_WHEEL;
    const int iSigPos = S.GetMaterialSigPos(S.m_ProjectType, dSysCal);
    // Metres per trace, and per trace counted for the stop position.
    double dDistanceInterval = 0;
    // In 3D the two intervals differ. Traces arrive one distance step apart, but the count is of
    // points, which lie a point interval apart: 21 points at 0.1 m stop at 2.1 m even if a trace
    // came every 0.05 m. In time mode both stay 0.
    double dStopInterval = 0;
    if (b3D)
    {
        const double c = ToMetres(S, S.m_bSmall3D_LengthUnits);
        dDistanceInterval = S.m_dDistanceStep * c;
        dStopInterval = S.m_dPointInterval * c;
    }
    else if (bWheel)
        dDistanceInterval = dStopInterval = WheelInterval(S);

    THeaders H;
    H.Add("SAMPLES", UnsignedText(A.m_NSamples[d]));
    // With a calibration of 0.00001 and 100 steps this is 1 / 0.001 = 1000, and 512 samples then
    // make a TIMEWINDOW of 512. A calibration of 0 writes 0 instead of dividing by it.
    H.Add("FREQUENCY", Printed("%11.6f", dSysCal > 0 ? 1 / (dSysCal * A.m_FreqSteps[d]) : 0));
    H.Add("FREQUENCY STEPS", UnsignedText(A.m_FreqSteps[d]));
    // The raw position counts downwards from 65535: at a calibration of 0.00001 a raw position of
    // 60535 gives 5000 * 0.00001 * 1000 = 50.
    H.Add("SIGNAL POSITION", RealText((65535.0 - iSigPos) * dSysCal * 1000));
    H.Add("RAW SIGNAL POSITION", IntText(iSigPos));
    H.Add("DISTANCE FLAG", FlagText(bWheel));
    H.Add("TIME FLAG", FlagText(S.m_AcqMode == AM_TIME));
    H.Add("PROGRAM FLAG", "0");
    H.Add("EXTERNAL FLAG", "0");
    H.Add("TIME INTERVAL", Printed("%9.6f", b3D || bWheel ? 0 : S.m_dTimeInterval));
    H.Add("DISTANCE INTERVAL", Printed("%9.10f", dDistanceInterval));
    H.Add("OPERATOR", "");
    H.Add("CUSTOMER", "");
    H.Add("SITE", "");
    H.Add("ANTENNAS", RecordText(A, Cfg.m_Antennas));
    H.Add("ANTENNA ORIENTATION", "NOT VALID FIELD");
    H.Add("ANTENNA SEPARATION", Printed("%9.6f", A.m_dSeparation));
    // The wheel stands under the key COMMENT, and ReadWheel looks for it there; renaming the key
    // would cut stored projects off from their wheel.
    H.Add("COMMENT", RecordText(W, Cfg.m_Wheels));
    H.Add("TIMEWINDOW", Printed("%9.6f", static_cast<double>(A.m_FreqSteps[d]) * dSysCal *
                                             A.m_NSamples[d] * 1000));
    H.Add("STACKS", UnsignedText(StacksOf(S.m_szStacksPow)));
    H.Add("STACK EXPONENT", UnsignedText(S.m_szStacksPow));
    H.Add("STACKING TIME", "0.048000");
    H.Add("LAST TRACE", UnsignedText(m_szNTraces));
    H.Add("STOP POSITION", Printed("%9.6f", dStopInterval * m_szNTraces));
    H.Add("SYSTEM CALIBRATION", Printed("%12.10f", dSysCal));
    H.Add("START POSITION", "0.000000");
    // One of the three flags is 1 for the slopes 0, 1 and 2. ReadAntenna turns them back into the
    // number.
    H.Add("SHORT FLAG", FlagText(A.m_Slope[d] == 0));
    H.Add("INTERMEDIATE FLAG", FlagText(A.m_Slope[d] == 1));
    H.Add("LONG FLAG", FlagText(A.m_Slope[d] == 2));
    H.Add("PREPROCESSING", "0");
    H.Add("HIGH", "0");
    H.Add("LOW", "0");
    H.Add("FIXED INCREMENT", "0.300000");
    H.Add("FIXED MOVES UP", "0");
    H.Add("FIXED MOVES DOWN", "1");
    H.Add("FIXED POSITION", "0.000000");
    // The calibration is written without its sign, and the direction goes into the next key on its
    // own.
    H.Add("WHEEL CALIBRATION", Printed("%9.6f", std::fabs(W.m_dPulsesPerMeter)));
    // 0 for a wheel without pulses.
    H.Add("POSITIVE DIRECTION", IntText(Sign(W.m_dPulsesPerMeter)));
    H.Add("UNITS", g_Units_StringConv.Write(S.m_Units));
    H.Add("DEPTH UNITS", ToString(S.m_Units, S.m_bSmallDepthUnits));
    H.Add("LENGTH UNITS", ToString(S.m_Units, S.GetSmallLengthUnits(S.m_ProjectType)));
    H.Add("MATERIAL", MaterialText(*S.m_pMaterial, Cfg.m_Materials));
    return H;
}

void TProject::SaveAdditionalHeaders(const YString& Path) const
{
    AdditionalHeaders().Save(Path);
}

TProject::THeaders TProject::AdditionalHeaders() const
{
    // Holds what may change after recording, such as gains, filters and slices, so it can be saved
    // again without the common header. The filter values are those of the current depth range
    // only.
    const TSettings& S = m_Settings;
    YRB_CHECK(S.m_pAntenna);
    const TFiltersSettings& F = S.GetFiltersSettings(S.m_Depth);
    THeaders H;
    H.Add("ZERO LEVEL", IntText(S.GetZSample(S.m_pAntenna, S.m_Depth)));
    H.Add("CONTRAST", IntText(S.m_iContrastValue));
    H.Add("PALETTE", "0");
    H.Add("TIME GAIN", IntText(S.m_iTimeGainValue));
    H.Add("TG LINEAR", IntText(F.m_iTG_MaxLinCoef));
    H.Add("TG EXPONENT", IntText(F.m_iTG_MaxExpCoef));
    H.Add("TG START", IntText(F.m_iTG_StartPoint));
    H.Add("DEL MEAN", IntText(S.m_iDelmeanValue));
    H.Add("FIR HIGH", UnsignedText(F.m_szFIR_High));
    H.Add("FIR LOW", UnsignedText(F.m_szFIR_Low));
    H.Add("FIR ON", FlagText(F.m_bUseFIR));
    H.Add("MIGR ON", FlagText(S.m_bMigration));
    H.Add("AUTO FA ON", "0");
    // Metres per microsecond.
    H.Add("SOIL", Printed(" $%.0f", S.m_dVelocity * ToMetres(S, false)));
    H.Add("X-SLICE", UnsignedText(S.m_szXSlice));
    H.Add("Y-SLICE", UnsignedText(S.m_szYSlice));
    H.Add("Z-SLICE", UnsignedText(S.m_szZSlice));
    H.Add("RADIUS", RealText(S.m_dRadius));
    H.Add("NOT REAL DINT", Printed("%9.6f", S.m_dPointInterval));
    H.Add("THICKNESS", UnsignedText(S.m_szThickness));
    H.Add("THR LEVEL", IntText(S.m_ThresholdLevel));
    H.Add("INT ANGLE", IntText(S.m_IntAngle));
    H.Add("AGC ON", FlagText(S.m_bAGC_On));
    H.Add("AGC WINDOW", UnsignedText(S.m_szAGC_Window));
    H.Add("AGC SCALE", UnsignedText(S.m_szAGC_Scale));
    H.Add("HFIR ON", FlagText(S.m_bHFIR_On));
    H.Add("AUTO FIRST ARRIVAL", FlagText(S.m_bAutoFirstArrival));
    H.Add("NUM 3D DEPTH SLICES", UnsignedText(S.m_szNumDepthSlices));
    return H;
}

void TProject::SaveProjectHeaders() const
{
    // The grid is written twice, in metres and in points. ReadProjectHeaders rebuilds it from the
    // points and RESOLUTION(M); it does not read the sizes and spacing in metres. A 10 by 20 grid
    // with points every 1 and lines every 5 has X-SIZE 11, Y-SIZE 21 and PROFILE SPACING 5.
    const TSettings& S = m_Settings;
    const bool bSmall = S.m_bSmall3D_LengthUnits;
    const TSize<double>& GridSize = S.m_GridSizes[S.m_Units][bSmall];
    const double dLineSpacing = S.m_dLineSpacings[S.m_Units][bSmall];
    const double c = ToMetres(S, bSmall);
    const TGridGeometry Grid = GetGridGeometry();
    THeaders H;
    H.Add("PROJECT NAME", S.m_Name);
    H.Add("PROJECT TYPE", "2");
    H.Add("X-SIZE(M)", Printed("%7.5f", GridSize.width * c));
    H.Add("Y-SIZE(M)", Printed("%7.5f", GridSize.height * c));
    H.Add("RESOLUTION(M)", Printed("%6.7f", S.m_dPointInterval * c));
    H.Add("PROFILE SPACING(M)", Printed("%7.5f", dLineSpacing * c));
    H.Add("X-SIZE", UnsignedText(Grid.m_szNQ));
    H.Add("Y-SIZE", UnsignedText(Grid.m_szNP));
    H.Add("PROFILE SPACING", UnsignedText(Grid.m_szProfileStep));
    H.Add("TRIGG SOURCE", "1");
    H.Add("EXTERNAL MARGIN", "0");
    H.Save(GetProjectHeadersFileName());
}

// Distances are held in the CS length unit and written in metres. The unit's
// factor is a float; the products are formed wider, as the unit forms them.
void TProject::SaveZEHeaders(bool bRecompute)
{
    ZEHeaders(bRecompute).Save(GetZEHeadersFileName());
}

TProject::THeaders TProject::ZEHeaders(bool bRecompute)
{
    // With bRecompute the angle and distance of each profile are derived again from the direction,
    // the profile number and the line spacing, and stored in the profiles too. Without it the
    // stored values are written as they are and the project stays unchanged.
    TSettings& S = m_Settings;
    const long double g = static_cast<float>(ToMetres(S, S.m_bSmallCS_LengthUnits));
    const double dLineSpacing = S.m_dLineSpacings[S.m_Units][S.m_bSmallCS_LengthUnits];
    const bool bPositive = S.m_CS_Direction == 1;
    long double StopX = g * S.m_fDistToBase;
    if (bRecompute && !bPositive)
        StopX = -StopX;
    THeaders H;
    H.Add("VERSION", UnsignedText(S.m_CS_Version));
    H.Add("NUMBER_OF_BASELINES", "1");
    H.Add("BASELINE", "1");
    H.Add("START_X", Printed("%.3f", 0));
    H.Add("START_Y", "0.000");
    H.Add("STOP_X", Printed("%.3f", static_cast<double>(StopX)));
    H.Add("STOP_Y", "0.000");
    H.Add("NUMBER_OF_PROFILES", UnsignedText(static_cast<unsigned>(S.m_CS_Profiles.GetN())));
    for (size_t i = 0; i < S.m_CS_Profiles.GetN(); ++i)
    {
        ProfileMetaData& Profile = S.m_CS_Profiles[i];
        long double Distance = Profile.m_fDistToBase;
        if (bRecompute)
        {
            // The direction turns all profiles alike, and it also decides the sign of STOP_X
            // above, so both must be derived in the same pass.
            Profile.m_Angle = bPositive ? 270 : 90;
            const double dDistance = (static_cast<double>(Profile.m_szIndex) - 1) * dLineSpacing;
            Profile.m_fDistToBase = static_cast<float>(dDistance);
            // The text is made from the double, not from the float just stored, so that the
            // rounding of the float does not reach the file.
            Distance = dDistance;
        }
        // A raw item: ReadZEHeaders expects the name as a line of its own, followed by exactly
        // three more lines. A line added here must be counted in PROFILE_LINES.
        H.Add(Profile.m_Name, "", true);
        H.Add("X_LENGTH", "0");
        H.Add("X_ANGLE", YString::Formatted("%d", Profile.m_Angle));
        H.Add("X_DIST2BASE", Printed("%.4f", static_cast<double>(Distance * g)));
    }
    return H;
}

bool TProject::SaveHeaders(const YString& Folder, bool bAdditionalOnly)
{
    // A cross-section project has only its folder and list to write here; the headers of its
    // profiles come from UpdateHeaders. The other types write the common header first and stop if
    // that fails, then the additional one, and in 3D the project header. The additional header is
    // saved outside Succeeds, so its failure leaves as an exception.
    const TProjectType Type = m_Settings.m_ProjectType;
    const YString& Name = m_Settings.m_Name;
    if (Type == PT_ZEP && bAdditionalOnly)
        return true;
    if (Type == PT_ZEP)
        return Succeeds(
            [&]
            {
                CreateFolder(YString(PROJECT_FOLDER) + Name + "/", false);
                SaveZEHeaders(true);
            });
    if (!bAdditionalOnly && !Succeeds([&] { SaveCommonHeaders(GetCommonHeadersFileName()); }))
        return false;
    SaveAdditionalHeaders(Folder.IsEmpty() ? GetAdditionalHeadersFileName()
                                           : GetProjectFileName(Folder + Name, ".add"));
    if (Type != PT_3D)
        return true;
    if (!bAdditionalOnly)
        return Succeeds([&] { SaveProjectHeaders(); });
    // If a folder was given, the save above went there, and this one brings the project's own
    // additional header up to date as well. Without a folder it writes the same file once more.
    SaveAdditionalHeaders(GetAdditionalHeadersFileName());
    return true;
}

bool TrySaveHeaders(TProject& Project, const YString& Folder, bool bAdditionalOnly)
{
    // SaveHeaders reports some failures by false and others by an exception. This gives callers a
    // single form, with the error text left in place.
    try
    {
        return Project.SaveHeaders(Folder, bAdditionalOnly);
    }
    catch (const T_YRB_Exception&)
    {
        return false;
    }
}

// The profile's header is written even when the list was not: it counts
// the profile's traces. Each failure stays in the error text.
bool TProject::UpdateHeaders()
{
    // Other types have no list to keep and report success. For a cross-section profile the list is
    // recomputed and written first, then the profile's common header.
    if (m_Settings.m_ProjectType != PT_ZEP)
        return true;
    return Succeeds(
        [&]
        {
            bool bListed = true;
            try
            {
                SaveZEHeaders(true);
            }
            catch (const T_YRB_Exception&)
            {
                bListed = false;
            }
            SaveCommonHeaders(GetCommonHeadersFileName());
            if (!bListed)
                throw T_YRB_Exception();
        });
}

// ---------------------------------------------------------------------------
// Header loading

bool TProject::LoadHeaders()
{
    const auto Section = [&](const YString& FileName, void (TProject::*pRead)(const THeaders&))
    {
        return Succeeds(
            [&]
            {
                THeaders Headers;
                Headers.Load(FileName);
                (this->*pRead)(Headers);
            });
    };
    const TProjectType Type = m_Settings.m_ProjectType;
    // A cross-section profile opened as a 2D profile has no additional header
    // of its own yet.
    const bool bAdditional = Type == PT_3D || m_Settings.m_Folder.IsEmpty();
    // The order is part of the logic. The common header sets the units, the antenna and the
    // material. The additional header needs them for the zero level and the velocity, and the
    // project header needs the units for its limits. The first section that fails ends the chain,
    // and the later files are not read.
    return Section(GetCommonHeadersFileName(), &TProject::ReadCommonHeaders) &&
           (!bAdditional ||
            Section(GetAdditionalHeadersFileName(), &TProject::ReadAdditionalHeaders)) &&
           (Type != PT_3D || Section(GetProjectHeadersFileName(), &TProject::ReadProjectHeaders));
}

void TProject::ReadCommonHeaders(const THeaders& H)
{
    TSettings& S = m_Settings;
    const bool b3D = S.m_ProjectType == PT_3D;
    // Units come first, as the conversions and the material's velocity limits below are chosen by
    // them. A header without length units is taken as the small unit in 3D and the large one in
    // 2D.
    S.SetUnits(ReadFromString<TUnits>(H.GetValue("UNITS", "SI")));
    const TUnits Units = S.m_Units;
    S.m_bSmallDepthUnits = AreSmallUnits(H.GetValue("DEPTH UNITS", ToString(Units, true)), Units);
    bool& bSmallLength = b3D ? S.m_bSmall3D_LengthUnits : S.m_bSmall2D_LengthUnits;
    bSmallLength = AreSmallUnits(H.GetValue("LENGTH UNITS", ToString(Units, b3D)), Units);
    ReadAntenna(H);
    ReadWheel(H);
    ReadMaterial(H);
    const double dSysCal = H.GetReal("SYSTEM CALIBRATION", "0");
    // A missing calibration reads as 0 and is refused here, so a damaged header stops the opening
    // and does not reach the time and frequency calculations.
    Check(dSysCal > 0, "Sign(dCU_SysCal > 0)");
    S.m_dSysCal = dSysCal;
    if (b3D)
    {
        const double dStep = H.GetReal("DISTANCE INTERVAL", "0");
        Check(dStep > 0, "dPointInteval > 0.0f");
        // The header has metres, the settings hold the project's length unit; the unit flag was
        // read above and must be known by now.
        S.m_dDistanceStep = dStep * FromMetres(S, bSmallLength);
    }
    else
        Read2D_AcqMode(H);
    // A negative number turns into a very large unsigned one, -1 into 4294967295, and so fails the
    // limits like any other number that is too high.
    const unsigned uStacksPow = static_cast<unsigned>(H.GetInt("STACK EXPONENT", "0"));
    Check(HitsSegmentBounds(uStacksPow, STACKS_POW_LIMITS),
          "HitsSegmentBounds(szStacksPow, STACKS_POW_LIMITS)");
    S.m_szStacksPow = uStacksPow;
}

// The configuration's record of the name lends its values; the header's own
// replace them.
void TProject::ReadAntenna(const THeaders& H)
{
    const TCfg& Cfg = GetLiveCfg();
    const YString Name = H.GetName("ANTENNAS", "");
    const TAntenna* pListed = FindRecord(Cfg.m_Antennas, Name, Cfg.m_pDefaultAntenna);
    YRB_CHECK(pListed);
    m_Antenna = *pListed;
    m_Antenna.m_Name = Name;
    const double dSeparation = H.GetReal("ANTENNA SEPARATION", "0");
    Check(Sign(dSeparation) > 0, "Sign(dAntSep) > 0");
    m_Antenna.m_dSeparation = dSeparation;
    // The first flag set wins, in the order short, intermediate, long. With none set the slope
    // stays 0, the same as for short.
    unsigned uSlope = 0;
    if (H.GetInt("SHORT FLAG", "0") != 0)
        uSlope = 0;
    else if (H.GetInt("INTERMEDIATE FLAG", "0") != 0)
        uSlope = 1;
    else if (H.GetInt("LONG FLAG", "0") != 0)
        uSlope = 2;
    const unsigned uFreqSteps = static_cast<unsigned>(H.GetInt("FREQUENCY STEPS", "0"));
    Check(HitsSegmentBounds(uFreqSteps, FREQ_STEPS_LIMITS),
          "HitsSegmentBounds(szFreqSteps, SZSEGMENT(1, 0xFFFF))");
    const unsigned uSamples = static_cast<unsigned>(H.GetInt("SAMPLES", "0"));
    Check(HitsSegmentBounds(uSamples, NSAMPLES_LIMITS),
          "HitsSegmentBounds(szNSamples, NSAMPLES_LIMITS)");
    // A stored project has one set of values. Writing it to all depths means that whichever range
    // is chosen describes the recorded traces.
    for (unsigned d = 0; d < NUM_DEPTHS; ++d)
    {
        m_Antenna.m_Slope[d] = uSlope;
        m_Antenna.m_FreqSteps[d] = uFreqSteps;
        m_Antenna.m_NSamples[d] = uSamples;
    }
    // The settings now point into this project, so changes to the antenna leave the configuration
    // alone. A copy of these settings keeps pointing here and must not be used after the project
    // is gone.
    m_Settings.m_pAntenna = &m_Antenna;
    // A 3D project keeps its depth range.
    if (m_Settings.m_ProjectType != PT_3D)
        m_Settings.m_Depth = DepthOf(*pListed, uSlope, uFreqSteps, uSamples);
}

void TProject::ReadWheel(const THeaders& H)
{
    const TCfg& Cfg = GetLiveCfg();
    const YString Name = H.GetName("COMMENT", "");
    const TWheel* pListed = FindRecord(Cfg.m_Wheels, Name, Cfg.m_pDefaultWheel);
    YRB_CHECK(pListed);
    m_Wheel = *pListed;
    m_Wheel.m_Name = Name;
    // A header without the key reads as 0 and is refused, because WheelInterval divides by this
    // value.
    const double dPulsesPerMeter = H.GetReal("WHEEL CALIBRATION", "0");
    Check(Sign(dPulsesPerMeter) != 0, "Sign(dPulsesPerMeter)");
    m_Wheel.m_dPulsesPerMeter = dPulsesPerMeter;
    m_Settings.m_pWheel = &m_Wheel;
}

// The material is the configuration's record, name and all.
void TProject::ReadMaterial(const THeaders& H)
{
    const TCfg& Cfg = GetLiveCfg();
    YRB_CHECK(Cfg.m_pDefaultMaterial);
    const YString Name = H.GetName("MATERIAL", Cfg.m_pDefaultMaterial->m_Name);
    m_Material = *FindRecord(Cfg.m_Materials, Name, Cfg.m_pDefaultMaterial);
    m_Settings.m_pMaterial = &m_Material;
    // The velocity came from the caller's settings and may not suit this material. A cross-section
    // profile opened as a 2D project reads no additional header, so this is its only adjustment;
    // otherwise ReadVelocity sets the velocity again.
    ClampToSegmentBounds(m_Settings.m_dVelocity, m_Material.m_Velocities[m_Settings.m_Units]);
}

// With both flags set the project was recorded by the wheel.
void TProject::Read2D_AcqMode(const THeaders& H)
{
    TSettings& S = m_Settings;
    if (H.GetInt("DISTANCE FLAG", "0") != 0)
    {
        S.m_AcqMode = AM_WHEEL;
        const double dInterval = H.GetReal("DISTANCE INTERVAL", "0");
        Check(dInterval > 0, "dPointInteval > 0.0f");
        const bool bSmall = S.m_bSmall2D_LengthUnits;
        // The interval is stored under the units just read, converted from metres. Only this one
        // entry of the table changes; those for other units keep the caller's values.
        S.m_dPointIntervals[S.m_Units][bSmall] = dInterval * FromMetres(S, bSmall);
        return;
    }
    // With neither flag set there is no mode to fall back on and the header is refused. A time
    // interval outside its limits is refused too, not moved onto them.
    Check(H.GetInt("TIME FLAG", "0") != 0, "!\"Unsupported acquisition mode\"");
    S.m_AcqMode = AM_TIME;
    const double dTimeInterval = H.GetReal("TIME INTERVAL", "0");
    Check(HitsSegmentBounds(dTimeInterval, TIME_INTERVAL_LIMITS),
          "HitsSegmentBounds(dTimeInterval, TIME_INTERVAL_LIMITS)");
    S.m_dTimeInterval = dTimeInterval;
}

// A missing key leaves its value as it is: its default is the value's text.
// Values outside their limits are moved onto them.
void TProject::ReadAdditionalHeaders(const THeaders& H)
{
    TSettings& S = m_Settings;
    YRB_CHECK(S.m_pAntenna);
    const TAntenna& A = *S.m_pAntenna;
    const TDepth d = S.m_Depth;
    const int iLastSample = static_cast<int>(A.m_NSamples[d]) - 1;
    // The zero sample must be one of the trace's samples: with 512 samples a level of 600 becomes
    // 511 and a negative one 0.
    S.SetZSample(&A, d, std::max(0, std::min(H.GetInt("ZERO LEVEL", "0"), iLastSample)));
    S.m_iContrastValue = H.GetInt("CONTRAST", IntText(S.m_iContrastValue));
    ClampToSegmentBounds(S.m_iContrastValue, CONTRAST_LIMITS);
    // The EM contrast has no key of its own and starts out equal to the contrast, after that has
    // been limited.
    S.m_iEMContrastValue = S.m_iContrastValue;
    S.m_iTimeGainValue = H.GetInt("TIME GAIN", IntText(S.m_iTimeGainValue));
    ClampToSegmentBounds(S.m_iTimeGainValue, TIME_GAIN_LIMITS);
    TFiltersSettings& F = S.InternalGetFiltersSettings(d);
    F.m_iTG_MaxLinCoef = H.GetInt("TG LINEAR", IntText(F.m_iTG_MaxLinCoef));
    F.m_iTG_MaxExpCoef = H.GetInt("TG EXPONENT", IntText(F.m_iTG_MaxExpCoef));
    F.m_iTG_StartPoint = H.GetInt("TG START", IntText(F.m_iTG_StartPoint));
    S.m_iDelmeanValue = LimitedDelmean(H.GetInt("DEL MEAN", IntText(S.m_iDelmeanValue)));
    F.m_szFIR_High = static_cast<unsigned>(H.GetInt("FIR HIGH", UnsignedText(F.m_szFIR_High)));
    F.m_szFIR_Low = static_cast<unsigned>(H.GetInt("FIR LOW", UnsignedText(F.m_szFIR_Low)));
    // Called when the gains and both ends of the filter have been read, so the limits are applied
    // to the set as a whole and not to a mixture of old and new values.
    F.Limit();
    F.m_bUseFIR = H.GetInt("FIR ON", FlagText(F.m_bUseFIR)) != 0;
    S.m_bMigration = H.GetInt("MIGR ON", FlagText(S.m_bMigration)) != 0;
    S.m_szXSlice = static_cast<unsigned>(H.GetInt("X-SLICE", UnsignedText(S.m_szXSlice)));
    S.m_szYSlice = static_cast<unsigned>(H.GetInt("Y-SLICE", UnsignedText(S.m_szYSlice)));
    S.m_szZSlice = static_cast<unsigned>(H.GetInt("Z-SLICE", UnsignedText(S.m_szZSlice)));
    S.m_dRadius = H.GetReal("RADIUS", RealText(S.m_dRadius));
    // In the 3D length unit, as it is written.
    S.m_dPointInterval = H.GetReal("NOT REAL DINT", RealText(S.m_dPointInterval));
    // Odd, at most 101.
    const unsigned uThickness =
        static_cast<unsigned>(H.GetInt("THICKNESS", UnsignedText(S.m_szThickness)) | 1);
    // Setting the lowest bit makes the number odd: 8 becomes 9, while 200 becomes 201 and is cut
    // to 101. A negative number is very large once unsigned and ends at 101 as well.
    S.m_szThickness = std::min(uThickness, MAX_THICKNESS);
    S.m_ThresholdLevel = H.GetInt("THR LEVEL", IntText(S.m_ThresholdLevel));
    ClampToSegmentBounds(S.m_ThresholdLevel, THRESHOLD_LEVEL_LIMITS);
    S.m_IntAngle = H.GetInt("INT ANGLE", IntText(S.m_IntAngle));
    ClampToSegmentBounds(S.m_IntAngle, INT_ANGLE_LIMITS);
    S.m_bAGC_On = H.GetInt("AGC ON", FlagText(S.m_bAGC_On)) != 0;
    S.m_szAGC_Window =
        static_cast<unsigned>(H.GetInt("AGC WINDOW", UnsignedText(S.m_szAGC_Window)));
    S.m_szAGC_Scale = static_cast<unsigned>(H.GetInt("AGC SCALE", UnsignedText(S.m_szAGC_Scale)));
    S.m_bHFIR_On = H.GetInt("HFIR ON", FlagText(S.m_bHFIR_On)) != 0;
    S.m_szNumDepthSlices =
        static_cast<unsigned>(H.GetInt("NUM 3D DEPTH SLICES", UnsignedText(S.m_szNumDepthSlices)));
    S.m_bAutoFirstArrival = H.GetInt("AUTO FIRST ARRIVAL", FlagText(S.m_bAutoFirstArrival)) != 0;
    ReadVelocity(H);
}

// Written in metres per microsecond, after a "$".
void TProject::ReadVelocity(const THeaders& H)
{
    TSettings& S = m_Settings;
    // "$100" loses its first character and is read as 100. The result is rounded to a whole
    // number: at 3.28 units to the metre it becomes 328. A missing key gives 0, which the limits
    // below then lift to their lower end.
    YString Text = H.GetValue("SOIL", "$0");
    Text.Trim();
    const double dVelocity =
        std::trunc(ReadReal(Text.Mid(1, YRB_NPOS)) * FromMetres(S, false) + 0.5);
    const TMaterial* pDefault = GetLiveCfg().m_pDefaultMaterial;
    YRB_CHECK(pDefault);
    S.m_dVelocity = dVelocity;
    // Limited twice, and the order counts: the material of the project comes last, so the result
    // lies within its range even where the default material's range differs.
    ClampToSegmentBounds(S.m_dVelocity, pDefault->m_Velocities[S.m_Units]);
    ClampToSegmentBounds(S.m_dVelocity, m_Material.m_Velocities[S.m_Units]);
}

// The grid in whole point intervals: a point interval, a line spacing of
// whole points, and sides of whole line spacings, each within its limits.
void TProject::ReadProjectHeaders(const THeaders& H)
{
    TSettings& S = m_Settings;
    const TUnits Units = S.m_Units;
    const bool bSmall = S.m_bSmall3D_LengthUnits;
    const double dPointInterval = H.GetReal("RESOLUTION(M)", "0") * FromMetres(S, bSmall);
    Check(Sign(dPointInterval) > 0, "Sign(d3D_PointInterval) > 0");
    // Replaces the interval taken from the additional header a moment before; in 3D the resolution
    // of the project header is the one that counts.
    S.m_dPointInterval = dPointInterval;
    const long long llLineSpacing = H.GetInt("PROFILE SPACING", "0");
    Check(llLineSpacing > 0, "iIntLineSpacing > 0");
    // Points become intervals: sizes 11 and 21 give 10 and 20, both divisible by a spacing of 5.
    // The subtraction is made in long long, because the smallest int less one would overflow.
    const TSize<long long> IntGridSize(H.GetInt("X-SIZE", "1") - 1LL,
                                       H.GetInt("Y-SIZE", "1") - 1LL);
    Check(IntGridSize.width > 0 && IntGridSize.height > 0, "IntGridSize.IsPositive()");
    Check(IntGridSize.width % llLineSpacing == 0 && IntGridSize.height % llLineSpacing == 0,
          "!(IntGridSize.width % iIntLineSpacing) && !(IntGridSize.height % iIntLineSpacing)");
    // A damaged header must not make the maps of a grid beyond any recording.
    Check(IntGridSize.width + 1 <= MAX_3D_POINTS_ALONG_X,
          "IntGridSize.width + 1 <= MAX_3D_POINTS_ALONG_X");
    Check(IntGridSize.height + 1 <= MAX_3D_POINTS_ALONG_Y,
          "IntGridSize.height + 1 <= MAX_3D_POINTS_ALONG_Y");
    // The spacing is rebuilt from whole intervals instead of the rounded metres in the header, so
    // GetGridGeometry later arrives at the same number of points between lines.
    const double dLineSpacing = static_cast<double>(llLineSpacing) * dPointInterval;
    const TSegment<double>& SpacingLimits = g_LineSpacingLimits[Units][bSmall];
    Check(HitsSegmentBounds(dLineSpacing, SpacingLimits),
          "HitsSegmentBounds(dLineSpacing, "
          "g_LineSpacingLimits[m_Settings.GetUnits()][m_Settings.GetSmall3D_LengthUnits()])");
    S.m_dLineSpacings[Units][bSmall] = dLineSpacing;
    const TSize<double> GridSize(static_cast<double>(IntGridSize.width) * dPointInterval,
                                 static_cast<double>(IntGridSize.height) * dPointInterval);
    const TSegment<double>& SizeLimits = g_GridSizeLimits[Units][bSmall];
    Check(HitsSegmentBounds(GridSize.width, SizeLimits),
          "HitsSegmentBounds(GridSize.width, "
          "g_GridSizeLimits[m_Settings.GetUnits()][m_Settings.GetSmall3D_LengthUnits()])");
    Check(HitsSegmentBounds(GridSize.height, SizeLimits),
          "HitsSegmentBounds(GridSize.height, "
          "g_GridSizeLimits[m_Settings.GetUnits()][m_Settings.GetSmall3D_LengthUnits()])");
    S.m_GridSizes[Units][bSmall] =
        TSize<double>(::TSettings::AdjustedValue(GridSize.width, dLineSpacing, SizeLimits, Round),
                      ::TSettings::AdjustedValue(GridSize.height, dLineSpacing, SizeLimits, Round));
}

bool TProject::LoadZEHeaders()
{
    // Open reads no header of a cross-section project, so this call is a separate step after it.
    // It does not go through Succeeds: a file that cannot be read leaves as an exception, while
    // false means that the list ended too early.
    THeaders Headers;
    Headers.Load(GetZEHeadersFileName());
    return ReadZEHeaders(Headers);
}

// The profiles follow the count, four lines each, taken by their places:
// the name, the length, the angle and the distance. Distances are written
// in metres and held in the CS length unit.
bool TProject::ReadZEHeaders(const THeaders& H)
{
    TSettings& S = m_Settings;
    const double c = FromMetres(S, S.m_bSmallCS_LengthUnits);
    S.m_CS_Version = static_cast<unsigned>(H.GetInt("VERSION", "1"));
    S.m_fDistToBase = static_cast<float>(H.GetReal("STOP_X", "1.0") * c);
    const int iProfiles = H.GetInt("NUMBER_OF_PROFILES", "0");
    TListConstIterator<THeaders::TItem> Item = H.m_Items.GetFirst();
    if (Item.IsValid())
        Item = Item.GetNext();
    // The search looks for the key as part of the item's key. A file without a profile count is
    // accepted as a project with no profiles.
    while (Item.IsValid() && Item->m_Key.Find("NUMBER_OF_PROFILES") == YRB_NPOS)
        Item = Item.GetNext();
    if (!Item.IsValid())
        return true;
    for (int i = 0; i < iProfiles; ++i)
    {
        TListConstIterator<THeaders::TItem> Lines[PROFILE_LINES];
        // Each profile takes the next four items whatever their keys say. If the file ends inside
        // a group the method returns false, and the profiles completed before it stay in the list.
        for (TListConstIterator<THeaders::TItem>& Line : Lines)
        {
            Item = Item.GetNext();
            if (!Item.IsValid())
                return false;
            Line = Item;
        }
        // Profiles are added to those already held, so the method expects an empty list; reading
        // twice would list each profile twice.
        ProfileMetaData& Profile = S.m_CS_Profiles.Add(1);
        Profile.m_Name = Lines[0]->m_Key;
        YString ProjectName;
        if (!SplitCSProfileName(Profile.m_Name, ProjectName, Profile.m_szIndex))
            Profile.m_szIndex = 0;
        // The length, second of the four lines, is passed over. Angle and distance are taken from
        // the third and fourth.
        Profile.m_Angle = ReadInt(Lines[2]->m_Value);
        Profile.m_fDistToBase = static_cast<float>(ReadReal(Lines[3]->m_Value) * c);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Opening

bool TProject::Open(const YString& Name, const ::TSettings& Settings, TProjectType Type)
{
    return Open(Name, YString(), Settings, Type);
}

// The screen shows the error text of any failure, a failed allocation too.
bool TProject::Open(const YString& Name, const YString& Folder, const ::TSettings& Settings,
                    TProjectType Type)
{
    try
    {
        return SucceedsOrReleases(*this,
                                  [&]
                                  {
                                      Release();
                                      // Calibration, EM flag, point interval and distance step are
                                      // only placeholders here; the headers and the files found on
                                      // the disk supply the real ones.
                                      TSettings Opened(Settings, Name, Type, 0, false, 0, 0);
                                      Opened.m_Folder = Folder;
                                      m_Settings = Opened;
                                      ClearSelection();
                                      m_szNTraces = 0;
                                      LoadPalette(CURRENT_COLOR_MAP);
                                      // A cross-section project opens no files at this point. Its
                                      // list is read by LoadZEHeaders and its profiles are opened
                                      // one at a time.
                                      if (Type == PT_ZEP)
                                          return;
                                      if (!LoadHeaders())
                                          ThrowVerificationFailed("LoadHeaders()");
                                      if (Type == PT_2D)
                                          Open2DFiles();
                                      else
                                          Open3DFiles();
                                  });
    }
    catch (const T_YRB_MemoryException&)
    {
        // The project has already been released when the exception arrives here, so only the
        // message and the result are left to set.
        UpdateErrorText(NOT_ENOUGH_MEMORY);
        return false;
    }
}

void TProject::Open2DFiles()
{
    TSettings& S = m_Settings;
    const bool bProfile = !S.m_Folder.IsEmpty();
    // Splits the profile name into project name and number, which the file names below are built
    // from. The full profile name is put back at the end, so the caller finds the name it opened.
    if (bProfile)
        ParseCSProfileName(S.m_Name);
    m_DataFile.Allocate(bProfile ? GetCSProfileFileName(".qv3") : Get2D_TraceFileName(S.m_Name),
                        TFile::OPEN_READ);
    // The count comes from the file's length, not from LAST TRACE, so traces saved before a power
    // cut are found. The division drops an incomplete last trace: 10500 bytes at 1024 per trace
    // are 10 traces.
    const uint64_t uTraces = m_DataFile.GetLength() / (GetSamplesPerTrace() * sizeof(int16_t));
    // UINT_MAX is the count of a released project and must not come from a file.
    YRB_CHECK(uTraces < UINT_MAX);
    m_szNTraces = static_cast<unsigned>(uTraces);
    const YString EM_FileName = Get2D_EM_FileName(S.m_Name);
    S.m_bHasEM = FileExists(EM_FileName);
    // Any other length, too short or too long, means that records cannot be found by their number.
    // The rebuild switches EM off when it fails, which is why HasEM is asked again before the file
    // is opened.
    if (HasEM() && GetFileLength(EM_FileName) != uint64_t{m_szNTraces} * EM_RECORD_SIZE)
        Repair2D_EM_File();
    if (HasEM())
        m_EM_File.Allocate(EM_FileName, TFile::OPEN_READ_BINARY);
    LoadMarkerFile(bProfile ? GetCS_MarkerFileName() : Get2D_MarkerFileName(S.m_Name));
    if (bProfile)
        S.m_Name = GetCSProfileName();
}

// A recording cut off between a trace and its EM record, or a damaged file:
// each trace's record is rebuilt from its line, values a line lacks are 0.
// The old file is replaced only by a complete new one; when the rebuild
// fails, the project opens without EM and the old file stays.
void TProject::Repair2D_EM_File()
{
    const YString FileName = Get2D_EM_FileName(m_Settings.m_Name);
    const YString TempName = GetTemp2D_EM_FileName(m_Settings.m_Name);
    try
    {
        TFile Old(FileName, TFile::OPEN_READ_TEXT);
        TFile Repaired(TempName, TFile::OPEN_WRITE_BINARY);
        YString Line;
        // The trace number of each new record comes from the loop, not from the old line. Missing
        // lines give records of zeros and surplus lines are left out, so the new file always has
        // one record for each trace.
        for (unsigned uTrace = 0; uTrace < m_szNTraces; ++uTrace)
        {
            Line = "";
            if (!Old.IsEndOfFile())
                Old.ReadString(Line, FRSM_WITHOUT_EOL);
            // The trace number, then the values.
            long Numbers[1 + EM_VALUES];
            ReadNumbers(Line, Numbers, 1 + EM_VALUES);
            int16_t Values[EM_VALUES];
            for (unsigned v = 0; v < EM_VALUES; ++v)
                Values[v] = static_cast<int16_t>(Numbers[1 + v]);
            Write2D_EM_Data(Repaired, uTrace, Values);
        }
        // The new file must be on the disk before it takes the old one's name. Renamed earlier, a
        // power cut could leave the name on a file whose contents were never written.
        if (Repaired.Sync() != 0)
            ThrowErrorText(YString("Error writing file \"") + TempName + "\".");
        Repaired.Close();
        Repaired.Rename(FileName);
    }
    catch (const T_YRB_Exception&)
    {
        RemoveFile(TempName, true);
        m_Settings.m_bHasEM = false;
    }
    // A failed rebuild costs only the EM data, so its message must not look like a failure of the
    // opening.
    GetErrorText() = "";
}

// The maps of a stored grid come from its cell files.
void TProject::Open3DFiles()
{
    const YString& Name = m_Settings.m_Name;
    const unsigned uTraceSize = GetSamplesPerTrace() * sizeof(int16_t);
    m_VertDataFile.Allocate(GetVertTraceFileName(Name), TFile::OPEN_READ);
    m_HorzDataFile.Allocate(GetProjectFileName(Name, "_2.qv6"), TFile::OPEN_READ);
    const YString HorzEM_FileName = GetProjectFileName(Name, "_2.emm");
    // EM counts only when both directions have their file. This must be settled before the maps
    // are allocated, as AllocateOffsetMaps makes the EM maps only if HasEM says so.
    m_Settings.m_bHasEM = FileExists(GetVertEM_FileName(Name)) && FileExists(HorzEM_FileName);
    AllocateOffsetMaps();
    // Loading refuses records whose cells do not fit the grid or appear twice, so a file that
    // belongs to another grid stops the opening here and not later while lines are read.
    LoadVertOffsetsMap(m_VertDataFile, m_pVertOffsets.Get(), uTraceSize);
    LoadHorzOffsetsMap(m_HorzDataFile, m_pHorzOffsets.Get(), uTraceSize);
    if (!HasEM())
        return;
    m_VertEM_File.Allocate(GetVertEM_FileName(Name), TFile::OPEN_READ);
    m_HorzEM_File.Allocate(HorzEM_FileName, TFile::OPEN_READ);
    LoadVertOffsetsMap(m_VertEM_File, m_pVertEM_Offsets.Get(), CELL_EM_DATA_SIZE);
    LoadHorzOffsetsMap(m_HorzEM_File, m_pHorzEM_Offsets.Get(), CELL_EM_DATA_SIZE);
}
