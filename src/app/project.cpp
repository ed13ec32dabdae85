#include "app/project.h"

#include "YRB_YTL/date_time.h"
#include "YRB_YTL/debug.h"
#include "YRB_YTL/exceptions.h"
#include "YRB_YTL/folders.h"
#include "app/common.h"
#include "app/directory.h"

#include <algorithm>
#include <cmath>
#include <iterator>

const char* const PROJECT_FOLDER = "/mnt/hda1/";

namespace
{

// Every file a project of a name can have, in the order they are removed.
const char* const PROJECT_FILE_EXTENSIONS[] = {
    ".qvh",       ".add",       ".mrk",   ".cor",   ".qhd",   ".qv3",
    ".em",        ".em.tmp",    "_1.qv6", "_1.emm", "_2.qv6", "_2.emm",
    "_1.precalc", "_2.precalc", "_3.qv6", "_3.emm", "_4.qv6", "_4.emm"};

const int MIN_3D_DELMEAN = 3;
const int MAX_3D_DELMEAN = 80;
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

} // namespace

// ---------------------------------------------------------------------------
// Settings

TProject::TSettings::TSettings(const ::TSettings& Settings, const YString& Name, TProjectType Type,
                               double dSysCal, bool bHasEM, double dPointInterval,
                               double dDistanceStep)
    : ::TSettings(Settings), m_Name(Name), m_ProjectType(Type), m_dSysCal(dSysCal),
      m_bHasEM(bHasEM), m_dPointInterval(dPointInterval), m_dDistanceStep(dDistanceStep)
{
    if (Type == PT_3D && m_iDelmeanValue != 0)
        m_iDelmeanValue = std::clamp(m_iDelmeanValue, MIN_3D_DELMEAN, MAX_3D_DELMEAN);
}

// ---------------------------------------------------------------------------
// Life cycle

TProject::~TProject()
{
    Release();
}

bool TProject::Create(const TSettings& Settings)
{
    try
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
            m_Settings.m_CS_Version = m_Settings.m_AcqMode == AM_WHEEL ? 1 : 2;
        return true;
    }
    catch (const T_YRB_Exception&)
    {
        Release();
        return false;
    }
    catch (...)
    {
        Release();
        throw;
    }
}

void TProject::ClearSelection()
{
    m_pSelDataFile = nullptr;
    m_pSelEM_File = nullptr;
    m_pSelOffsets = nullptr;
    m_pSelEM_Offsets = nullptr;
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
