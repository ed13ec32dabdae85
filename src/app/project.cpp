#include "app/project.h"

#include "YRB_YTL/date_time.h"
#include "YRB_YTL/debug.h"
#include "YRB_YTL/exceptions.h"
#include "YRB_YTL/folders.h"
#include "app/common.h"
#include "app/directory.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <sys/stat.h>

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
const float COLOR_TOLERANCE = 1e-4f;
const float MAX_COMPONENT = 255;
// The position of a colour map that is not in the configuration's list.
const unsigned char NO_COLOR_MAP = 255;

// A name that stays inside the project disk's folder.
bool IsPlainName(const YString& Name)
{
    return !Name.IsEmpty() && Name.Find('/') == YRB_NPOS && Name.Find("..") == YRB_NPOS;
}

unsigned char CurrentColorMapIndex()
{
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
    const double dPoints = Round(dLength / dStep) + 1;
    YRB_CHECK(dPoints >= 1 && dPoints <= UINT_MAX);
    return static_cast<unsigned>(dPoints);
}

void AllocateOffsetMap(TPtrHolder<unsigned, cpp_array_deleter>& Map, size_t szEntries)
{
    Map.Set(nullptr);
    Map.Set(new unsigned[szEntries]);
    std::fill_n(Map.Get(), szEntries, UINT_MAX);
}

// A data operation: false, with the error text kept, when it threw
// T_YRB_Exception; the error text cleared when it went through.
template <class TOperation> bool Succeeds(TOperation Operation)
{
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
const unsigned CELL_FILE_HEADER_SIZE = 4;
// Bytes of a 3D EM record's data: the four values.
const unsigned CELL_EM_DATA_SIZE = TProject::EM_VALUES * sizeof(int16_t);

void WriteCellNumber(TUnbufferFile& File, unsigned uNumber)
{
    const unsigned char Bytes[CELL_NUMBER_SIZE] = {
        static_cast<unsigned char>(uNumber), static_cast<unsigned char>(uNumber >> 8),
        static_cast<unsigned char>(uNumber >> 16), static_cast<unsigned char>(uNumber >> 24)};
    File.Write(Bytes, sizeof Bytes);
}

unsigned ReadCellNumber(TUnbufferFile& File)
{
    unsigned char Bytes[CELL_NUMBER_SIZE];
    File.Read(Bytes, sizeof Bytes);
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
    unsigned m_szLines;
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
        const uint64_t uFileSize =
            CELL_FILE_HEADER_SIZE + GetEntries() * (uint64_t{CELL_NUMBER_SIZE} + uDataSize);
        YRB_CHECK(uFileSize < UINT_MAX);
        return uFileSize;
    }
};

TLineSet VertLines(const TProject::TGridGeometry& Grid)
{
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
        pMap[static_cast<size_t>(uLine) * Lines.m_szPoints + uPoint] =
            static_cast<unsigned>(uStart + CELL_NUMBER_SIZE);
    }
}

// A stored file's records into the map by their cell numbers. The header is
// not compared.
void LoadOffsetsMap(TUnbufferFile& File, unsigned* pMap, unsigned uDataSize, const TLineSet& Lines)
{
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
        if (Lines.m_bAlongX)
            YRB_CHECK(!(Coords.y % szProfileStep));
        else
            YRB_CHECK(!(Coords.x % szProfileStep));
        const unsigned uLine = (Lines.m_bAlongX ? Coords.y : Coords.x) / szProfileStep;
        const unsigned uPoint = Lines.m_bAlongX ? Coords.x : Coords.y;
        // A lattice wider than the lines reach has cells beyond the last line.
        YRB_CHECK(uLine < Lines.m_szLines);
        unsigned& szOffset = pMap[static_cast<size_t>(uLine) * Lines.m_szPoints + uPoint];
        YRB_CHECK(szOffset == UINT_MAX);
        szOffset = static_cast<unsigned>(File.Tell());
        File.Seek(uDataSize, FSM_CURRENT);
    }
}

// A file that is already gone counts as deleted.
void RemoveExistingFile(const YString& FileName)
{
    struct stat Status;
    if (lstat(FileName, &Status) == 0)
        RemoveFile(FileName, false);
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
                                      m_Settings.m_szXSlice = Grid.m_szNQ >> 1;
                                      m_Settings.m_szYSlice = Grid.m_szNP >> 1;
                                  }
                                  Remove(m_Settings.m_Name);
                                  TDateTime Now;
                                  unsigned uMilliseconds;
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
    m_pSelDataFile = nullptr;
    m_pSelEM_File = nullptr;
    m_pSelOffsets = nullptr;
    m_pSelEM_Offsets = nullptr;
    m_szSelPoints = 0;
}

void TProject::AllocateOffsetMaps()
{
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
    m_szNTraces = UINT_MAX;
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
    DeleteFolder(YString(PROJECT_FOLDER) + Name + "/", true, true);
    for (const char* pszExtension : PROJECT_FILE_EXTENSIONS)
        RemoveFile(GetProjectFileName(Name, pszExtension), true);
}

// For a cross-section project every entry with the prefix counts: the
// folders and the profile files alike.
YString TProject::GetUnequeProjectName(TProjectType Type)
{
    const YString Prefix = g_ProjectType_StringConv.Write(Type) + "_";
    const char* pszExtension = Type == PT_2D ? ".qvh" : Type == PT_3D ? ".qhd" : "";
    return YString::Formatted("%s%04u", static_cast<const char*>(Prefix),
                              UniqueIndexFileName(PROJECT_FOLDER, Prefix, pszExtension));
}

void TProject::SyncDataFile()
{
    if (m_DataFile.IsOpen())
        m_DataFile.SyncData();
    if (HasEM())
        m_EM_File.Sync();
    m_MarkerFile.Sync();
    m_GPSFile.Sync();
}

TProject::TGridGeometry TProject::GetGridGeometry() const
{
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
    Grid.m_szProfileStep = PointsAlong(dLineSpacing, dPointInterval) - 1;
    // Lines closer than half a point interval would share their points.
    YRB_CHECK(Grid.m_szProfileStep > 0);
    return Grid;
}

// ---------------------------------------------------------------------------
// Palettes

bool TProject::LoadPalette(int iIndex)
{
    const unsigned char ucIndex =
        iIndex == CURRENT_COLOR_MAP ? CurrentColorMapIndex() : static_cast<unsigned char>(iIndex);
    const bool bRead =
        GetLiveCfg().ReadColorMapFile(ucIndex, m_Palette, static_cast<int>(PALETTE_SIZE));
    for (unsigned& uColor : m_Palette)
        uColor = MapDisplayColor(uColor);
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

YString TProject::GetCommonHeadersFileName() const
{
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
    YRB_CHECK(m_Settings.m_pAntenna);
    return m_Settings.m_pAntenna->m_NSamples[m_Settings.m_Depth];
}

bool TProject::InitDataFiles()
{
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
}

void TProject::Init3DDataFiles()
{
    const YString& Name = m_Settings.m_Name;
    const TGridGeometry Grid = GetGridGeometry();
    const unsigned uTraceSize = GetSamplesPerTrace() * sizeof(int16_t);
    CreateCellFile(m_VertDataFile, GetVertTraceFileName(Name), m_pVertOffsets.Get(), uTraceSize,
                   VertLines(Grid));
    CreateCellFile(m_HorzDataFile, GetProjectFileName(Name, "_2.qv6"), m_pHorzOffsets.Get(),
                   uTraceSize, HorzLines(Grid));
    if (!HasEM())
        return;
    CreateCellFile(m_VertEM_File, GetVertEM_FileName(Name), m_pVertEM_Offsets.Get(),
                   CELL_EM_DATA_SIZE, VertLines(Grid));
    CreateCellFile(m_HorzEM_File, GetProjectFileName(Name, "_2.emm"), m_pHorzEM_Offsets.Get(),
                   CELL_EM_DATA_SIZE, HorzLines(Grid));
}

void TProject::OpenMarkerFile(const YString& FileName)
{
    m_MarkerFile.Allocate(FileName, TFile::OPEN_READ_WRITE_BINARY);
    WriteRecord(m_MarkerFile, MARKER_FILE_HEADER);
}

void TProject::WriteRecord(TFile& File, const YString& Text)
{
    File.Write(Text, Text.GetLength()).Flush();
}

bool TProject::SaveTraces(const int16_t* pTraces, const int16_t* pEM, unsigned n)
{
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

// The traces in one write, so that the file holds every trace of a save that
// returned.
void TProject::Save2DTraces(const int16_t* pTraces, const int16_t* pEM, unsigned n)
{
    const size_t szTraceSize = GetSamplesPerTrace() * sizeof(int16_t);
    // A cross-section profile always writes at its end.
    if (m_bDataFileMoved || m_Settings.m_ProjectType == PT_ZEP)
    {
        m_DataFile.Seek(static_cast<int64_t>(m_szNTraces * szTraceSize), FSM_BEGIN);
        m_bDataFileMoved = false;
    }
    m_DataFile.Write(pTraces, n * szTraceSize);
    GetErrorText() = "";
    if (HasEM() && pEM && m_Settings.m_ProjectType == PT_2D)
    {
        m_EM_File.Seek(static_cast<off_t>(m_szNTraces) * EM_RECORD_SIZE, FSM_BEGIN);
        for (unsigned i = 0; i < n; ++i)
            Write2D_EM_Data(m_EM_File, m_szNTraces + i, pEM + i * EM_VALUES);
        GetErrorText() = "";
    }
    m_szNTraces += n;
}

void TProject::Save3DTraces(const int16_t* pTraces, const int16_t* pEM, unsigned n)
{
    YRB_CHECK(m_pSelDataFile && m_pSelOffsets);
    const unsigned uSamples = GetSamplesPerTrace();
    // Every point first: a trace off the line must not leave a part written.
    TArray<unsigned, true> Points(n);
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
    const double dPoint = std::trunc(dDistance / m_Settings.m_dPointInterval + 0.5);
    YRB_CHECK(dPoint >= 0 && dPoint < m_szSelPoints);
    return static_cast<unsigned>(dPoint);
}

bool TProject::LoadTraces(TSegment<unsigned> Traces, int16_t* pTraces, int16_t* pEM)
{
    // A reversed range would wrap the count into a read past the buffers.
    if (Traces.m_Last <= Traces.m_First)
        return true;
    return Succeeds(
        [&]
        {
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
    YRB_CHECK(Traces.m_Last <= m_szSelPoints);
    const unsigned uSamples = GetSamplesPerTrace();
    if (pTraces)
    {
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
    const int iLength = snprintf(Record, sizeof Record, "%u\t%d\t%d\t%d\t%d", uTrace, pEM[0],
                                 pEM[1], pEM[2], pEM[3]);
    std::fill(Record + iLength, Record + EM_TEXT_SIZE, ' ');
    Record[EM_TEXT_SIZE] = '\r';
    Record[EM_TEXT_SIZE + 1] = '\n';
    File.Write(Record, EM_RECORD_SIZE).Flush();
}

bool TProject::SetMarker(long lTrace)
{
    const int iZSample = m_Settings.GetZSample(m_Settings.m_pAntenna, m_Settings.m_Depth);
    WriteRecord(m_MarkerFile, YString::Formatted("%ld\t%d\t1\t\r\n", lTrace, iZSample));
    m_Settings.m_Markers.Add(1) = lTrace;
    return true;
}

bool TProject::LoadMarkerFile(const YString& FileName)
{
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
    if (!g_GPSHandler.GetGPSData(m_GPSData, false) || !m_GPSData.m_szLatitude[0])
        return;
    const TGPSHandler::TGPSData& Fix = m_GPSData;
    WriteRecord(m_GPSFile,
                YString::Formatted("%ld\t%s\t%s\t%s\t%c\t%s\t%c\t%s\t%c\t%s\r\n",
                                   static_cast<long>(m_szNTraces), static_cast<const char*>(m_Date),
                                   Fix.m_szTime, Fix.m_szLatitude, Fix.m_cLatHemisphere,
                                   Fix.m_szLongitude, Fix.m_cLonHemisphere, Fix.m_szAltitude,
                                   Fix.m_cAltitudeUnit, Fix.m_szHDOP));
}

// ---------------------------------------------------------------------------
// 3D lines

void TProject::LoadVertOffsetsMap(TUnbufferFile& File, unsigned* pMap, unsigned uDataSize)
{
    LoadOffsetsMap(File, pMap, uDataSize, VertLines(GetGridGeometry()));
}

void TProject::LoadHorzOffsetsMap(TUnbufferFile& File, unsigned* pMap, unsigned uDataSize)
{
    LoadOffsetsMap(File, pMap, uDataSize, HorzLines(GetGridGeometry()));
}

void TProject::SelectVertProfile(unsigned uLine, unsigned uLength)
{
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
    ClearSelection();
    m_szNTraces = 0;
}

// ---------------------------------------------------------------------------
// Cross-section profiles

void TProject::ParseCSProfileName(const YString& ProfileName)
{
    const YString Type = g_ProjectType_StringConv.Write(PT_ZEP);
    if (ProfileName.Find(Type) == YRB_NPOS)
        return;
    // The separator before "P" and the number.
    const size_t szSeparator = ProfileName.Find('_', Type.GetLength() + 1);
    if (szSeparator == YRB_NPOS || ProfileName[szSeparator + 1] != 'P')
        return;
    const char* pszNumber = static_cast<const char*>(ProfileName) + szSeparator + 2;
    if (!isdigit(static_cast<unsigned char>(*pszNumber)))
        return;
    m_Settings.m_Name = ProfileName.Left(szSeparator);
    m_Settings.m_szCS_ProfileIndex = static_cast<unsigned>(strtoul(pszNumber, nullptr, 10));
}

void TProject::AddCSList(unsigned uIndex)
{
    ProfileMetaData& Profile = m_Settings.m_CS_Profiles.Add(1);
    Profile.m_Name = GetCSProfileName();
    Profile.m_szIndex = uIndex;
}

bool TProject::CreateCSProfile(bool bNew)
{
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
        });
}

void TProject::RemoveCSProfile(const YString& Folder, const YString& ProfileName)
{
    TArray<ProfileMetaData>& Profiles = m_Settings.m_CS_Profiles;
    for (size_t i = 0; i < Profiles.GetN(); ++i)
    {
        if (Profiles[i].m_Name != ProfileName)
            continue;
        const YString Stem = YString(PROJECT_FOLDER) + Folder + ProfileName;
        RemoveExistingFile(Stem + ".qv3");
        RemoveExistingFile(Stem + ".qvh");
        for (const char* pszExtension : {".add", ".mrk", ".cor"})
            RemoveFile(Stem + pszExtension, true);
        Profiles.DelNoFix(i, i + 1);
        Profiles.FixAllocation();
        return;
    }
}
