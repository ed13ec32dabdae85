#ifndef YRB_APP_COMDEFS_H
#define YRB_APP_COMDEFS_H

#include "YRB_YTL/basic_bitypes.h"
#include "YRB_YTL/string_conv.h"
#include "YRB_YTL/ystring.h"

#include <cstddef>
#include <initializer_list>
#include <utility>

// An enumeration's text table from its rows, for the tables built before main.
template <class T>
TEnumStringConv<T> BuildStringConv(std::initializer_list<std::pair<T, const char*>> Rows)
{
    TArray<TEnumStringConvItem<T>, false> Items(Rows.size());
    size_t szI = 0;
    for (const std::pair<T, const char*>& Row : Rows)
        Items[szI++].Set(Row.first, Row.second);
    return TEnumStringConv<T>(Items);
}

// ---------------------------------------------------------------------------
// Knob steps of an edited value: a plain turn moves by m_Small, a turn with
// the push key held by m_Big.

template <class T> struct TSteps
{
    T m_Big;
    T m_Small;
};

// "big,small": exactly two parts.
template <class T> bool FromString(YString Text, TSteps<T>& Steps)
{
    YString Big, Small;
    return string_conv_detail::SplitInTwo(Text, ",", Big, Small) && Small.Find(',') == YRB_NPOS &&
           FromString(Big, Steps.m_Big) && FromString(Small, Steps.m_Small);
}

// A two-stage edit: the integer part moves by whole steps, then the fraction
// part by its own. Fraction steps of 0, 0 leave the value without a fraction
// to edit.
struct TFracSteps
{
    TSteps<unsigned> m_Int;
    TSteps<double> m_Frac;
};

// ---------------------------------------------------------------------------
// Unit systems. Every length is held in the big or the small unit of one
// system: m/cm or ft/in. The tables below are indexed [system][small], the
// cells in memory order m, cm, ft, in.

enum TUnits : int
{
    UNITS_SI = 0,
    UNITS_IMP = 1
};

// "SI", "Imp".
extern const TEnumStringConv<TUnits> g_Units_StringConv;

inline bool FromString(YString Text, TUnits& Units)
{
    return g_Units_StringConv.Read(Text, Units);
}

// [from system][from small][to system][to small]: the value in the "to" unit
// is the value in the "from" unit times the cell.
extern const double g_UnitsConv[2][2][2][2];

// Decimals with which a quantity is shown and edited.
extern const size_t g_DepthPrecision[2][2];
extern const size_t g_3D_CoordsPrecision[2][2];
extern const size_t g_3D_RadiusPrecision[2][2];
extern const size_t g_PointIntervalPrecision[2][2];
extern const size_t g_3D_LengthsPrecision[2][2];
extern const size_t g_CS_LengthsPrecision[2][2];
extern const size_t g_WCLengthsPrecision[2][2];

// Smallest and largest allowed value, both in the cell's unit.
extern const TSegment<double> g_PointIntervalLimits[2][2];
extern const TSegment<double> g_GridSizeLimits[2][2];
extern const TSegment<double> g_LineSpacingLimits[2][2];
extern const TSegment<double> g_CSLineSpacingLimits[2][2];
extern const TSegment<double> g_WCLineLimits[2][2];

extern const TFracSteps g_DepthIntervalSteps[2][2];
extern const TFracSteps g_PointIntervalSteps[2][2];
extern const TFracSteps g_GridSizeSteps[2][2];
extern const TFracSteps g_LineSpacingSteps[2][2];
extern const TFracSteps g_WCLineSpacingSteps[2][2];

// Entry 0 is 1, entry i is 1/i as a float: the renderers multiply a running
// sum of n values by entry n instead of dividing by n.
extern const float (&g_FloatDivisors)[256];

// A 16-bit trace sample or EM value times this is the float the processing
// works on: +-1 is full scale.
const float SAMPLE_SCALE = 1.0f / 32767.0f;

// "m", "cm", "ft" or "in": fixed texts for key and node names and project
// headers, never the language's.
const char* ToString(TUnits Units, bool bSmall);
// The unit text read back as the small-unit flag of the given system; exact,
// whole-text comparison.
bool AreSmallUnits(const char* pszText, TUnits Units);

// ---------------------------------------------------------------------------
// Enumerations written as fixed texts in files and file names.

enum TProjectType : int
{
    PT_2D = 0,
    PT_3D = 1,
    PT_ZEP = 2
};

enum TAcqMode : int
{
    AM_TIME = 0,
    AM_WHEEL = 1
};

enum TDepth : int
{
    DEPTH_SHALLOW = 0,
    DEPTH_MEDIUM = 1,
    DEPTH_DEEP = 2
};

const unsigned NUM_DEPTHS = 3;

// How far a 3D grid survey has come; lines of the first direction run
// parallel to Y (the "_1" cell files), those of the second parallel to X.
enum TGridViewStage : int
{
    GVS_NOT_STARTED = 1,
    GVS_PARALLEL_Y = 2,
    GVS_PARALLEL_X = 3,
    GVS_DONE = 4
};

enum TSignalSearchMode : int
{
    SSM_MAX = 0,
    SSM_THRESHOLD = 1
};

enum TBaudRate : int
{
    BR_2400 = 0,
    BR_4800 = 1,
    BR_9600 = 2,
    BR_19200 = 3,
    BR_38400 = 4,
    BR_57600 = 5,
    BR_115200 = 6
};

enum TScreenshotExt : int
{
    SE_PNG = 0,
    SE_BMP = 1,
    SE_TGA = 2,
    SE_TIFF = 3,
    SE_JPEG = 4
};

extern const TEnumStringConv<TProjectType> g_ProjectType_StringConv;
extern const TEnumStringConv<TAcqMode> g_AcqMode_StringConv;
extern const TEnumStringConv<TDepth> g_Depth_StringConv;
extern const TEnumStringConv<TSignalSearchMode> g_SignalSearchMode_StringConv;
extern const TEnumStringConv<TBaudRate> g_BaudRate_StringConv;
extern const TEnumStringConv<TScreenshotExt> g_ScreenshotExt_StringConv;

inline bool FromString(YString Text, TProjectType& Value)
{
    return g_ProjectType_StringConv.Read(Text, Value);
}

inline bool FromString(YString Text, TAcqMode& Value)
{
    return g_AcqMode_StringConv.Read(Text, Value);
}

inline bool FromString(YString Text, TDepth& Value)
{
    return g_Depth_StringConv.Read(Text, Value);
}

inline bool FromString(YString Text, TSignalSearchMode& Value)
{
    return g_SignalSearchMode_StringConv.Read(Text, Value);
}

inline bool FromString(YString Text, TBaudRate& Value)
{
    return g_BaudRate_StringConv.Read(Text, Value);
}

inline bool FromString(YString Text, TScreenshotExt& Value)
{
    return g_ScreenshotExt_StringConv.Read(Text, Value);
}

// "2400" ... "115200".
YString GetBaudRateDesc(TBaudRate Rate);
// The extension without its dot, which differs from the table's text for
// TIFF ("tif") and JPEG ("jpg").
const char* GetScreenshotFileExt(TScreenshotExt Ext);

#endif
