#ifndef YRB_APP_PROJECT_H
#define YRB_APP_PROJECT_H

#include "YRB_YTL/array.h"
#include "YRB_YTL/basic_bitypes.h"
#include "YRB_YTL/file.h"
#include "YRB_YTL/list.h"
#include "YRB_YTL/ptr_holder.h"
#include "YRB_YTL/ystring.h"
#include "app/cfg.h"
#include "app/comdefs.h"
#include "app/disk_reserve.h"
#include "app/gps_handler.h"
#include "app/settings.h"
#include "app/unbuffer_file.h"

#include <climits>
#include <cstddef>
#include <cstdint>

// The project disk, where every project lies.
extern const char* const PROJECT_FOLDER;

// Removes a file of a project; one that is already gone counts as removed,
// any other failure throws with the deletion error.
void RemoveExistingFile(const YString& FileName);

// One open radar project: a 2D profile, a 3D grid or a cross-section project
// (ZEP) of profiles beside a base line. A measuring screen owns one for as
// long as it is open and reuses it for the next project; every operation but
// the recording of traces, markers and GPS lines runs on the user-interface
// thread.
//
// Its files are named after the project: the name (2D_0001, 3D_0002,
// ZEP_0003) is the stem of every file in PROJECT_FOLDER, and a cross-section
// project keeps its profiles in the folder of that name.
//
// Data operations answer true and clear the thread's error text, or answer
// false and leave their message there for the screen. Every record of the
// text files (EM, markers, GPS) reaches the system in one write, so a
// recording cut off at any moment leaves whole records, and the trace file
// holds every trace whose save returned.
class TProject
{
public:
    // One profile of a cross-section project.
    struct ProfileMetaData
    {
        YString m_Name;
        unsigned m_szIndex = 0;
        float m_fDistToBase = 0;
        // 90 or 270.
        int m_Angle = 0;
    };

    // The user settings frozen when the project was made, and the project's
    // own values.
    class TSettings : public ::TSettings
    {
    public:
        // The built-in user settings, without a configuration.
        TSettings() = default;
        // A 3D project keeps a background window other than off within 3 to 80.
        TSettings(const ::TSettings& Settings, const YString& Name, TProjectType Type,
                  double dSysCal, bool bHasEM, double dPointInterval, double dDistanceStep);

        YString m_Name;
        TProjectType m_ProjectType = PT_2D;
        // Below PROJECT_FOLDER, slashed; empty but for a cross-section profile
        // opened from its project's folder.
        YString m_Folder;
        double m_dSysCal = 0;
        bool m_bHasEM = false;
        // 3D, in the 3D length unit.
        double m_dPointInterval = 0;
        double m_dDistanceStep = 0;
        unsigned m_szNumDepthSlices = 32;
        unsigned m_szXSlice = 0;
        unsigned m_szYSlice = 0;
        unsigned m_szZSlice = 0;
        double m_dRadius = 1.0;
        int m_IntAngle = 0;
        unsigned m_szThickness = 1;
        int m_ThresholdLevel = 0;
        bool m_bAGC_On = false;
        unsigned m_szAGC_Window = 40;
        unsigned m_szAGC_Scale = 5000;
        bool m_bHFIR_On = false;
        // Cross-section projects.
        unsigned m_CS_Version = 0;
        float m_fDistToBase = 0;
        TArray<ProfileMetaData> m_CS_Profiles;
        unsigned m_szCS_ProfileIndex = 0;
        // 1: the profiles lie on the side of an angle of 270.
        int m_CS_Direction = 1;
        // Trace numbers with a marker, in the order set.
        TArray<long, true> m_Markers;
    };

    // The items of a header file: one line each, a key and a value joined by
    // ":", or a raw item's key alone; every line ends with CR LF. A list lives
    // only while one file is built or read.
    class THeaders
    {
    public:
        struct TItem
        {
            YString m_Key;
            YString m_Value;
            bool m_bRaw = false;
        };

        // Appends, whatever keys are listed already.
        void Add(const char* pszKey, const YString& Value, bool bRaw = false);
        // The file's text.
        YString GetText() const;
        // Replaces the file as a whole: a power cut leaves the old file or the
        // new one. Failures throw.
        void Save(const char* pszPath) const;
        // The file's items; a missing file fails with its file error.
        void Load(const char* pszPath);
        // The items of a text: lines split at each LF (empty ones give no
        // item), the key before the first ":" and the value after it, both
        // without surrounding white space; a line without ":" is a key alone.
        void Parse(const char* pText, size_t szLength);

        // The value of the first item with exactly that key, else the default
        // text. Numbers are read as far as they go, a text without one as 0;
        // integers as the unit's 32-bit strtol reads them, beyond the range
        // saturated. A name is the text before its last "=".
        YString GetValue(const char* pszKey, const char* pszDefault) const;
        int GetInt(const char* pszKey, const char* pszDefault) const;
        double GetReal(const char* pszKey, const char* pszDefault) const;
        YString GetName(const char* pszKey, const char* pszDefault) const;

        TList<TItem> m_Items;
    };

    // The lattice of a 3D grid: NV lines of NP points parallel to Y (the
    // "_1" files), NH lines of NQ points parallel to X (the "_2" files), and
    // the point intervals between neighbouring lines.
    struct TGridGeometry
    {
        unsigned m_szNV;
        unsigned m_szNP;
        unsigned m_szNH;
        unsigned m_szNQ;
        unsigned m_szProfileStep;
    };

    static const unsigned PALETTE_SIZE = 256;
    static const unsigned THRESHOLD_BAND_SIZE = 35;
    // For LoadPalette: the colour map of the live user settings.
    static const int CURRENT_COLOR_MAP = -1;
    // EM values per trace.
    static const unsigned EM_VALUES = 4;
    // Bytes of one trace's text record in a 2D ".em" file.
    static const unsigned EM_RECORD_SIZE = 48;
    // For the selection of a 3D line: every point of it.
    static const unsigned WHOLE_LINE = UINT_MAX;
    // The most points a stored grid's lines may have: the 3D views hold an
    // image of 512 points along Y and twice 4096 along X.
    static const unsigned MAX_3D_POINTS_ALONG_Y = 512;
    static const unsigned MAX_3D_POINTS_ALONG_X = 4096;

    TProject() = default;
    ~TProject();

    TProject(const TProject&) = delete;
    TProject& operator=(const TProject&) = delete;

    // Starts a new project: the settings copied, the files of a former
    // project of that name removed, the date stamped, the 3D maps sized. No
    // file is opened. False, with the error text, when a step failed; the
    // project is released then.
    bool Create(const TSettings& Settings);
    // Opens a stored project for reading: the settings are the user settings
    // with the values of the project's headers, the project's own antenna,
    // wheel and material records and its files. A 2D project with a folder is
    // a cross-section profile opened from its project's folder; a
    // cross-section project opens no file and reads no header (see
    // LoadZEHeaders). A 2D EM file whose length does not fit the traces is
    // rebuilt; when that fails the project opens without EM. False, with the
    // error text, when a header, a file or the memory failed; the project is
    // released then and the disk as it was.
    bool Open(const YString& Name, const YString& Folder, const ::TSettings& Settings,
              TProjectType Type);
    bool Open(const YString& Name, const ::TSettings& Settings, TProjectType Type);
    // Closes every file, frees the maps and clears the 3D selection, which
    // pointed into them.
    void Release();
    // Deletes every file a project of that name can have; a name that is
    // empty or leads out of the project disk's folder deletes nothing. Never
    // fails.
    static void Remove(const YString& Name);
    // The type's text, "_" and one above the highest number the project disk
    // ever shows for that type ("2D_0008").
    static YString GetUnequeProjectName(TProjectType Type);

    // Flushes what was written to the data (2D trace file or 3D cell files),
    // EM, marker and GPS files onto the disk; results are not checked.
    void SyncDataFile();
    // The palette of the colour map at the position in the configuration, or
    // of the live settings' one, in the display's pixel format, with the
    // threshold band and the plain two-colour threshold palette. False when
    // the map's file could not be read; the grey ramp stands in then.
    bool LoadPalette(int iIndex);
    // The threshold palette for the threshold level: the band of the
    // palette's ends, moved up or down with the level.
    void UpdateThreasholdPalette();
    bool HasEM() const { return m_Settings.m_bHasEM; }

    // 3D only: the lattice of the project's grid. A line spacing or a point
    // interval that is not positive fails as a verification error.
    TGridGeometry GetGridGeometry() const;

    // File names: PROJECT_FOLDER, the stem and the extension.
    static YString GetProjectFileName(const YString& Name, const char* pszExtension);
    static YString Get2D_TraceFileName(const YString& Name);
    static YString Get2D_EM_FileName(const YString& Name);
    static YString GetTemp2D_EM_FileName(const YString& Name);
    static YString Get2D_MarkerFileName(const YString& Name);
    static YString Get2D_GPSFileName(const YString& Name);
    static YString GetCommonHeadersFileName(const YString& Name);
    static YString GetAdditionalHeadersFileName(const YString& Name);
    static YString GetVertTraceFileName(const YString& Name);
    static YString GetVertEM_FileName(const YString& Name);
    // Of this project: the 3D project header ".qhd", the cross-section
    // header ".zep" in the project's folder.
    YString GetProjectHeadersFileName() const;
    YString GetZEHeadersFileName() const;
    // Of this project; for a cross-section project those of its current
    // profile.
    YString GetCommonHeadersFileName() const;
    YString GetAdditionalHeadersFileName() const;
    YString GetCS_MarkerFileName() const;
    // The current profile's name: the project's name, "_P" and its number
    // with at least two digits (ZEP_0003_P01).
    YString GetCSProfileName() const;
    // A file of the current profile in the cross-section project's folder.
    YString GetCSProfileFileName(const char* pszExtension) const;

    // -----------------------------------------------------------------------
    // Header files

    // Writes the headers a project of its type has: 2D ".qvh" and ".add", 3D
    // also ".qhd", a cross-section project its folder and ".zep". With
    // bAdditionalOnly only the ".add" of a 2D or 3D project, into the folder
    // (below PROJECT_FOLDER, slashed) when one is given. False, with the
    // error text, when ".qvh", ".qhd" or ".zep" failed; a failed ".add"
    // throws.
    bool SaveHeaders(const YString& Folder, bool bAdditionalOnly);
    // Cross-section projects: ".zep" and the current profile's ".qvh", each
    // tried. False, with the error text of each that failed; other projects
    // write nothing.
    bool UpdateHeaders();
    void SaveCommonHeaders(const YString& Path) const;
    void SaveAdditionalHeaders(const YString& Path) const;
    // Recomputed, each profile's angle and distance follow the direction and
    // the line spacing first.
    void SaveZEHeaders(bool bRecompute);
    // The items those write.
    THeaders CommonHeaders() const;
    THeaders AdditionalHeaders() const;
    THeaders ZEHeaders(bool bRecompute);

    // The headers of a stored 2D or 3D project into its settings and its own
    // records. False, with the error text, at the first file or value that
    // fails; what was read before stays.
    bool LoadHeaders();
    // Appends the profiles of ".zep" to the list. False when the file ends
    // inside a profile's lines, whose profile is not listed; a missing file
    // throws.
    bool LoadZEHeaders();
    // The sections of LoadHeaders and LoadZEHeaders on items already read: a
    // value that fails its check throws with the error text. A grid with more
    // points than the 3D views hold is refused.
    void ReadCommonHeaders(const THeaders& Headers);
    void ReadAdditionalHeaders(const THeaders& Headers);
    void ReadProjectHeaders(const THeaders& Headers);
    bool ReadZEHeaders(const THeaders& Headers);

    // -----------------------------------------------------------------------
    // Recording and reading traces. A trace is samples-per-trace signed 16-bit
    // samples; EM values come four per trace.

    // Of the project's antenna at its depth range.
    unsigned GetSamplesPerTrace() const;
    // Starts a recording. 2D: the trace, EM, marker and GPS files, empty but
    // for the marker file's header line. 3D: the four cell files at their
    // final size, every record tagged with its cell and zero, and the offset
    // maps filled. A cross-section project starts each profile with
    // CreateCSProfile instead. A failure releases the project.
    bool InitDataFiles();
    // Appends n traces with their EM values (none: null); a cross-section
    // profile records no EM. A 2D or cross-section profile keeps the room
    // of the disk that the headers of its end need (KeepHeadersRoom): a save
    // that would take it fails as on a full disk, naming the trace file and
    // the system's ENOSPC. A 2D save after a load goes back to the end of
    // the recording first. 3D: each trace goes to the point of the selected
    // line that the distance walked has reached, replacing what lay there;
    // the count grows by one for each trace that reaches beyond the points
    // counted so far. A trace whose point lies off the line fails the whole
    // call before anything is written. A failure leaves the count.
    bool SaveTraces(const int16_t* pTraces, const int16_t* pEM, unsigned n);
    // Traces [first, last) into the buffers, either of which may be null; 3D:
    // points of the selected line, which the range must not pass. An empty
    // range reads nothing. EM values come only where they are recorded.
    bool LoadTraces(TSegment<unsigned> Traces, int16_t* pTraces, int16_t* pEM);
    // One EM record at the file's position: "%u\t%d\t%d\t%d\t%d" of the
    // trace number and its values, blanks, CR LF; EM_RECORD_SIZE bytes.
    static void Write2D_EM_Data(TFile& File, unsigned uTrace, const int16_t* pEM);
    // Appends a marker line (trace, ground-surface sample, 1) and the trace
    // to the marker list. A write failure throws.
    bool SetMarker(long lTrace);
    // The marker list from a marker file, which stays open for reading; no
    // file, no markers.
    bool LoadMarkerFile(const YString& FileName);
    // Appends a coordinate line when the receiver has a fix not yet written.
    // A write failure throws.
    void SetGPSPosition();
    // Something written to the project disk while a profile records, other
    // than its traces and coordinate lines (a screenshot, a marker line of
    // the user-interface thread): the next save of its traces asks the disk
    // afresh for the headers' room. From any thread.
    void DiskWrittenBeside() { m_HeadersRoom.Forget(); }

    // -----------------------------------------------------------------------
    // 3D lines

    // Rebuild a map from a stored cell file with records of that data size.
    // A cell off the lines, or met twice, fails as a verification error.
    void LoadVertOffsetsMap(TUnbufferFile& File, unsigned* pMap, unsigned uDataSize);
    void LoadHorzOffsetsMap(TUnbufferFile& File, unsigned* pMap, unsigned uDataSize);
    // Selects a line for saving and loading, counting uLength traces on it
    // (WHOLE_LINE: all its points). A line beyond the grid fails as a
    // verification error.
    void SelectVertProfile(unsigned uLine, unsigned uLength);
    void SelectHorzProfile(unsigned uLine, unsigned uLength);
    void DeselectProfile();
    // Before a line is walked from its start.
    void Start3DProfileMeasure() { m_dProfileDistance = 0.0; }

    // -----------------------------------------------------------------------
    // Cross-section profiles

    // A profile's name into the project's name and the profile number; a
    // text that is no profile name of a cross-section project changes nothing.
    void ParseCSProfileName(const YString& ProfileName);
    void NewCSProfileIndex() { ++m_Settings.m_szCS_ProfileIndex; }
    // A list entry for the current profile under that number.
    void AddCSList(unsigned uIndex);
    double GetDistToBaseStart() const { return m_Settings.m_fDistToBase; }
    // Starts recording a new profile, one line spacing further from the base
    // line, or the current one afresh (its ".add" stays). Files opened before
    // a failure stay open until the next release.
    bool CreateCSProfile(bool bNew);
    // Deletes the listed profile's files in the folder (slashed, below
    // PROJECT_FOLDER) and its list entry. A trace or header file that exists
    // and cannot be deleted throws, and the entry stays.
    void RemoveCSProfile(const YString& Folder, const YString& ProfileName);

    TSettings m_Settings;
    bool m_bDataFileMoved = false;
    // ".qv3" of a 2D project or a cross-section profile.
    TUnbufferFile m_DataFile;
    TFile m_EM_File;
    TFile m_MarkerFile;
    TFile m_GPSFile;
    // "_1.qv6" (lines parallel to Y) and "_2.qv6" (parallel to X).
    TUnbufferFile m_VertDataFile;
    TUnbufferFile m_HorzDataFile;
    // File positions of each record's data by [line][point], NV x NP and
    // NH x NQ entries.
    TPtrHolder<unsigned, cpp_array_deleter> m_pVertOffsets;
    TPtrHolder<unsigned, cpp_array_deleter> m_pHorzOffsets;
    // "_1.emm" and "_2.emm" with their maps.
    TUnbufferFile m_VertEM_File;
    TUnbufferFile m_HorzEM_File;
    TPtrHolder<unsigned, cpp_array_deleter> m_pVertEM_Offsets;
    TPtrHolder<unsigned, cpp_array_deleter> m_pHorzEM_Offsets;
    // The selected 3D line: its files and its row of each map; not owned.
    TUnbufferFile* m_pSelDataFile = nullptr;
    TUnbufferFile* m_pSelEM_File = nullptr;
    unsigned* m_pSelOffsets = nullptr;
    unsigned* m_pSelEM_Offsets = nullptr;
    // Traces of the profile, or of the selected 3D line; UINT_MAX while
    // released.
    unsigned m_szNTraces = UINT_MAX;
    // The project's own records, as its headers give them.
    TAntenna m_Antenna;
    TWheel m_Wheel;
    TMaterial m_Material;
    // Creation date, "YYYY-MM-DD".
    YString m_Date;
    // The last fix written to the coordinate file.
    TGPSHandler::TGPSData m_GPSData = {};
    double m_dProfileDistance = 0;
    // Pixel values of the display.
    unsigned m_Palette[PALETTE_SIZE] = {};
    unsigned m_ThresholdPalette[PALETTE_SIZE] = {};
    unsigned m_ThresholdBand[THRESHOLD_BAND_SIZE] = {};

private:
    void ClearSelection();
    // The trace file and the cell files that are open.
    void SyncTraceFiles();
    void AllocateOffsetMaps();
    void BuildThresholdBand();
    void Init2DDataFiles();
    void Init3DDataFiles();
    // The room the headers of a 2D or cross-section profile's end need, for
    // the profile that starts; the traces leave it free.
    void KeepHeadersRoom();
    void Save2DTraces(const int16_t* pTraces, const int16_t* pEM, unsigned n);
    void Save3DTraces(const int16_t* pTraces, const int16_t* pEM, unsigned n);
    void Load2DTraces(TSegment<unsigned> Traces, int16_t* pTraces, int16_t* pEM);
    void Load3DTraces(TSegment<unsigned> Traces, int16_t* pTraces, int16_t* pEM);
    // The point of the selected line a trace at that distance lands on.
    unsigned GetPointAt(double dDistance) const;
    void SelectProfile(TUnbufferFile& DataFile, unsigned* pMap, TUnbufferFile& EM_File,
                       unsigned* pEM_Map, unsigned uLine, unsigned uPoints, unsigned uLength);
    void OpenMarkerFile(const YString& FileName);
    void Open2DFiles();
    void Open3DFiles();
    void Repair2D_EM_File();
    void SaveProjectHeaders() const;
    void ReadAntenna(const THeaders& Headers);
    void ReadWheel(const THeaders& Headers);
    void ReadMaterial(const THeaders& Headers);
    void ReadVelocity(const THeaders& Headers);
    void Read2D_AcqMode(const THeaders& Headers);
    // Writes the text in one piece; failures throw.
    static void WriteRecord(TFile& File, const YString& Text);

    // Points of the selected line; 0 without one.
    unsigned m_szSelPoints = 0;
    // The bytes of the disk the recording's traces leave for its headers.
    TDiskReserve m_HeadersRoom;
};

// SaveHeaders for a caller that reports every failure alike: the ".add"
// failure, which SaveHeaders throws, answers false too, with the error text.
bool TrySaveHeaders(TProject& Project, const YString& Folder, bool bAdditionalOnly);

#endif
