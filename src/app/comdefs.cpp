/*
 * Holds the constant tables and fixed texts for units, value limits, knob steps and enumerations.
 * Quantity tables are indexed by unit system and then by the small-unit flag, so a value, its
 * limits, its decimals and its steps must be picked with the same pair of indexes. The conversion
 * factors are checked against each other during start-up. The text tables turn enumerators into
 * the words used in files and back, while the switch functions give unit names and file extensions
 * and fail on a value outside the enumeration.
 */
#include "app/comdefs.h"

#include "YRB_YTL/debug.h"
#include "YRB_YTL/exceptions.h"

#include <cstring>

namespace
{

// Failure-condition messages name a fixed place, whatever the layout of this file.
const char* const COMDEFS_SOURCE = "app/comdefs";
const int UNITS_TEXT_LINE = 212;
const int SCREENSHOT_EXT_LINE = 301;
const int UNITS_CONV_SAME_LINE = 96;
const int UNITS_CONV_PAIR_LINE = 101;

struct TFloatDivisorTable
{
    // All entries are zeroed first because a constexpr constructor has to initialise the whole
    // array. The loop starts at 1, as 1/0 is no constant expression; entry 4, for example, becomes
    // 0.25.
    constexpr TFloatDivisorTable() : m_Values()
    {
        m_Values[0] = 1.0f;
        for (int i = 1; i < 256; ++i)
            m_Values[i] = 1.0f / static_cast<float>(i);
    }

    float m_Values[256];
};

// Computed at compile time, so the table is ready even for initialisers that run before main.
constexpr TFloatDivisorTable gs_FloatDivisors;

// The table's factors must be each other's inverses; checked once before main.
struct TUnitsConvTester
{
    // A cell and its mirror must multiply to 1: metres to centimetres is 100 in [0][0][0][1], and
    // the way back is 0.01 in [0][1][0][0]. Whoever changes one cell must change the other. Two
    // wrong cells that are still inverses pass this check.
    TUnitsConvTester()
    {
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j)
            {
                YRB_VERIFY(!Compare(g_UnitsConv[i][j][i][j], 1.0), COMDEFS_SOURCE,
                           UNITS_CONV_SAME_LINE);
                for (int k = 0; k < 2; ++k)
                    for (int l = 0; l < 2; ++l)
                        YRB_VERIFY(!Compare(g_UnitsConv[i][j][k][l] * g_UnitsConv[k][l][i][j], 1.0),
                                   COMDEFS_SOURCE, UNITS_CONV_PAIR_LINE);
            }
    }
};

// This object is constructed before the line defining g_UnitsConv is reached, yet it reads valid
// factors: a table of plain literals is initialised before any constructor runs at start-up.
const TUnitsConvTester gs_UnitsConvTester;

} // namespace

const TEnumStringConv<TUnits> g_Units_StringConv =
    BuildStringConv<TUnits>({{UNITS_SI, "SI"}, {UNITS_IMP, "Imp"}});

// The m-to-in cell is the product 3.280839895013123 x 12, one unit in the
// last place below the double nearest to 1/0.0254.
const double g_UnitsConv[2][2][2][2] = {
    {{{1.0, 100.0}, {3.280839895013123, 39.370078740157474}},
     {{0.01, 1.0}, {0.03280839895013123, 0.39370078740157477}}},
    {{{0.3048, 30.48}, {1.0, 12.0}}, {{0.0254, 2.54}, {0.08333333333333333, 1.0}}}};

// Three decimals in metres and one in centimetres both resolve one millimetre.
const size_t g_DepthPrecision[2][2] = {{3, 1}, {2, 1}};
const size_t g_3D_CoordsPrecision[2][2] = {{3, 1}, {2, 1}};
// Small units have no decimals here, so 0.125 m can be shown in full but its 12.5 cm cannot.
const size_t g_3D_RadiusPrecision[2][2] = {{3, 0}, {2, 0}};
// Feet keep a third decimal, which the 0.015 minimum and the 0.005 fraction step of the point
// interval need.
const size_t g_PointIntervalPrecision[2][2] = {{3, 1}, {3, 1}};
const size_t g_3D_LengthsPrecision[2][2] = {{2, 0}, {2, 1}};
const size_t g_CS_LengthsPrecision[2][2] = {{2, 0}, {2, 1}};
const size_t g_WCLengthsPrecision[2][2] = {{2, 0}, {2, 1}};

// The metric rows are exact conversions of each other, but the imperial ones are rounded. A value
// converted at a limit may therefore fall outside: 40 in is about 3.33 ft, above the 3.3 allowed.
const TSegment<double> g_PointIntervalLimits[2][2] = {{{0.004, 1.0}, {0.4, 100.0}},
                                                      {{0.015, 3.3}, {0.2, 40.0}}};
// The foot minimum is 0.656, not 0.66.
const TSegment<double> g_GridSizeLimits[2][2] = {{{0.2, 10.0}, {20.0, 1000.0}},
                                                 {{0.656, 33.0}, {8.0, 400.0}}};
const TSegment<double> g_LineSpacingLimits[2][2] = {{{0.05, 10.0}, {5.0, 1000.0}},
                                                    {{0.15, 33.0}, {2.0, 400.0}}};
// Five times the metric maximum of the 3D grid; the centimetre maximum stays.
const TSegment<double> g_CSLineSpacingLimits[2][2] = {{{0.05, 50.0}, {5.0, 1000.0}},
                                                      {{0.15, 33.0}, {2.0, 400.0}}};
// The metre range ends at 50, the centimetre range at 1000, which is only 10 m.
const TSegment<double> g_WCLineLimits[2][2] = {{{0.05, 50.0}, {5.0, 1000.0}},
                                               {{0.15, 33.0}, {2.0, 400.0}}};

// Each small fraction step equals one unit in the last decimal of the matching g_DepthPrecision
// cell, such as 0.001 for three decimals. A finer step would not show at that precision.
const TFracSteps g_DepthIntervalSteps[2][2] = {{{{1, 1}, {0.02, 0.001}}, {{10, 1}, {0.1, 0.1}}},
                                               {{{1, 1}, {0.1, 0.01}}, {{10, 1}, {0.1, 0.1}}}};
// Differs from the depth intervals only in the small foot fraction step.
const TFracSteps g_PointIntervalSteps[2][2] = {{{{1, 1}, {0.02, 0.001}}, {{10, 1}, {0.1, 0.1}}},
                                               {{{1, 1}, {0.1, 0.005}}, {{10, 1}, {0.1, 0.1}}}};
// Centimetres have fraction steps of 0, 0 and are edited as whole numbers, in line with the 0
// decimals of g_3D_LengthsPrecision.
const TFracSteps g_GridSizeSteps[2][2] = {{{{10, 1}, {0.1, 0.01}}, {{100, 1}, {0, 0}}},
                                          {{{10, 1}, {0.1, 0.01}}, {{100, 1}, {0.1, 0.1}}}};
// In centimetres a turn with the push key held moves by 20, so 100 becomes 120 or 80.
const TFracSteps g_LineSpacingSteps[2][2] = {{{{1, 1}, {0.1, 0.01}}, {{20, 1}, {0, 0}}},
                                             {{{10, 1}, {0.1, 0.01}}, {{10, 1}, {0.1, 0.1}}}};
const TFracSteps g_WCLineSpacingSteps[2][2] = {{{{1, 1}, {0.1, 0.01}}, {{20, 1}, {0, 0}}},
                                               {{{10, 1}, {0.1, 0.01}}, {{10, 1}, {0.1, 0.1}}}};

// Binding to the array itself keeps its extent in the type, so the size here, in the table and in
// the header must agree.
const float (&g_FloatDivisors)[256] = gs_FloatDivisors.m_Values;

const char* ToString(TUnits Units, bool bSmall)
{
    switch (Units)
    {
    case UNITS_SI:
        return bSmall ? "cm" : "m";
    case UNITS_IMP:
        return bSmall ? "in" : "ft";
    }
    // Reached only by a value that is neither enumerator, for instance one cast from an integer.
    ThrowFailureCondition(COMDEFS_SOURCE, UNITS_TEXT_LINE);
}

bool AreSmallUnits(const char* pszText, TUnits Units)
{
    const bool bSmallSI = strcmp(pszText, "cm") == 0;
    if (strcmp(pszText, "m") == 0 || bSmallSI)
    {
        // The literal is never null, so the outcome depends on Units alone: "cm" with UNITS_IMP
        // fails.
        YRB_CHECK("Invalid units specification" && Units == UNITS_SI);
        return bSmallSI;
    }
    const bool bSmallImp = strcmp(pszText, "in") == 0;
    if (strcmp(pszText, "ft") == 0 || bSmallImp)
    {
        YRB_CHECK("Invalid units specification" && Units == UNITS_IMP);
        return bSmallImp;
    }
    // Negating a literal gives false, so any text other than the four units fails here, "CM"
    // included.
    YRB_CHECK(!"Invalid units specification.");
    return false;
}

// These words are stored in files, so changing one would stop it matching what existing files
// hold.
const TEnumStringConv<TProjectType> g_ProjectType_StringConv =
    BuildStringConv<TProjectType>({{PT_2D, "2D"}, {PT_3D, "3D"}, {PT_ZEP, "ZEP"}});
const TEnumStringConv<TAcqMode> g_AcqMode_StringConv =
    BuildStringConv<TAcqMode>({{AM_TIME, "Time"}, {AM_WHEEL, "Wheel"}});
const TEnumStringConv<TDepth> g_Depth_StringConv = BuildStringConv<TDepth>(
    {{DEPTH_SHALLOW, "Shallow"}, {DEPTH_MEDIUM, "Medium"}, {DEPTH_DEEP, "Deep"}});
const TEnumStringConv<TSignalSearchMode> g_SignalSearchMode_StringConv =
    BuildStringConv<TSignalSearchMode>({{SSM_MAX, "MAX"}, {SSM_THRESHOLD, "Threshold"}});
const TEnumStringConv<TBaudRate> g_BaudRate_StringConv =
    BuildStringConv<TBaudRate>({{BR_2400, "2400"},
                                {BR_4800, "4800"},
                                {BR_9600, "9600"},
                                {BR_19200, "19200"},
                                {BR_38400, "38400"},
                                {BR_57600, "57600"},
                                {BR_115200, "115200"}});
const TEnumStringConv<TScreenshotExt> g_ScreenshotExt_StringConv = BuildStringConv<TScreenshotExt>(
    {{SE_PNG, "PNG"}, {SE_BMP, "BMP"}, {SE_TGA, "TGA"}, {SE_TIFF, "TIFF"}, {SE_JPEG, "JPEG"}});

YString GetBaudRateDesc(TBaudRate Rate)
{
    // The description is the very text that files store, so the two cannot drift apart.
    return g_BaudRate_StringConv.Write(Rate);
}

const char* GetScreenshotFileExt(TScreenshotExt Ext)
{
    switch (Ext)
    {
    case SE_PNG:
        return "png";
    case SE_BMP:
        return "bmp";
    case SE_TGA:
        return "tga";
    case SE_TIFF:
        return "tif";
    case SE_JPEG:
        return "jpg";
    }
    ThrowFailureCondition(COMDEFS_SOURCE, SCREENSHOT_EXT_LINE);
}
