/*
 * Turns numbers into configuration text and enumeration values into texts of the current language.
 * Each description getter keeps a small table of string numbers, picks one by its argument through
 * TextByValue or UnitText, and reads the text through a single lookup pointer shared by the whole
 * program. That pointer starts null, so SetStringLookup has to run before the first getter. A
 * value outside its table raises the failure condition under the line constant of the getter that
 * was asked.
 */
#include "app/common.h"

#include "YRB_YTL/debug.h"

#include <climits>
#include <cmath>
#include <cstddef>

namespace
{

// Failure-condition messages name a fixed place, whatever the layout of this file.
const char* const COMMON_SOURCE = "app/common";
const int UNIT_DESC_LINE = 48;
const int LONG_UNIT_DESC_LINE = 61;
const int LONG_UNIT_DESC_LC_LINE = 74;
const int UNITS_DESC_LINE = 87;
const int PROJECT_TYPE_DESC_LINE = 104;
const int SHORT_PROJECT_TYPE_DESC_LINE = 121;
const int ACQ_MODE_DESC_LINE = 136;
const int DEPTH_DESC_LINE = 153;
const int SS_MODE_DESC_LINE = 168;

TStringLookup gs_pStringLookup = nullptr;

// The string of the value's row; a value without a row is an impossible case.
template <size_t N> const YString& TextByValue(int iValue, const unsigned (&IDs)[N], int iLine)
{
    // N is deduced from the getter's own table, so the bound follows when a row is added or
    // removed.
    if (iValue < 0 || static_cast<size_t>(iValue) >= N)
        ThrowFailureCondition(COMMON_SOURCE, iLine);
    return GetLanguageString(IDs[iValue]);
}

// Rows m, cm, ft, in.
const YString& UnitText(TUnits Units, bool bSmall, const unsigned (&IDs)[4], int iLine)
{
    if (Units != UNITS_SI && Units != UNITS_IMP)
        ThrowFailureCondition(COMMON_SOURCE, iLine);
    // The index relies on UNITS_SI being 0 and UNITS_IMP being 1: imperial with bSmall gives 1 * 2
    // + 1 = 3, the inch row.
    return GetLanguageString(IDs[Units * 2 + (bSmall ? 1 : 0)]);
}

} // namespace

double Round(double dValue)
{
    // 2.5 becomes floor(3.00000001) = 3 and -2.5 becomes floor(-1.99999999) = -2. The 1e-8 also
    // lifts a half that fell slightly short in arithmetic, such as 2.499999995, to 3.
    return std::floor(dValue + 0.5 + 1e-8);
}

YString RealText(double dValue)
{
    YString Text;
    Text = dValue;
    return Text;
}

YString BoolText(bool bValue)
{
    YString Text;
    Text = bValue;
    return Text;
}

YString IntText(int iValue)
{
    return YString() + iValue;
}

YString UnsignedText(unsigned uValue)
{
    // UINT_MAX gives -0 - 1 = -1 and UINT_MAX - 7 gives -7 - 1 = -8, while UINT_MAX - 8 stays
    // decimal. Subtracting before the cast keeps the int between 0 and 7.
    if (uValue > UINT_MAX - 8)
        return IntText(-static_cast<int>(UINT_MAX - uValue) - 1);
    return YString() + uValue;
}

void SetStringLookup(TStringLookup pLookup)
{
    gs_pStringLookup = pLookup;
}

const YString& GetLanguageString(unsigned uID)
{
    YRB_CHECK(gs_pStringLookup != nullptr);
    return gs_pStringLookup(uID);
}

const YString& GetUnitDesc(TUnits Units, bool bSmall)
{
    static const unsigned IDs[4] = {10, 12, 14, 16};
    return UnitText(Units, bSmall, IDs, UNIT_DESC_LINE);
}

const YString& GetLongUnitDesc(TUnits Units, bool bSmall)
{
    static const unsigned IDs[4] = {11, 13, 15, 17};
    return UnitText(Units, bSmall, IDs, LONG_UNIT_DESC_LINE);
}

const YString& GetLongUnitDescLC(TUnits Units, bool bSmall)
{
    static const unsigned IDs[4] = {59, 60, 61, 62};
    return UnitText(Units, bSmall, IDs, LONG_UNIT_DESC_LC_LINE);
}

const YString& GetUnitsDesc(TUnits Units)
{
    static const unsigned IDs[2] = {23, 24};
    return TextByValue(Units, IDs, UNITS_DESC_LINE);
}

const YString& GetProjectTypeDesc(TProjectType Type)
{
    static const unsigned IDs[3] = {34, 35, 36};
    return TextByValue(Type, IDs, PROJECT_TYPE_DESC_LINE);
}

const YString& GetShortProjectTypeDesc(TProjectType Type)
{
    static const unsigned IDs[3] = {90, 91, 92};
    return TextByValue(Type, IDs, SHORT_PROJECT_TYPE_DESC_LINE);
}

const YString& GetAcqModeDesc(TAcqMode Mode)
{
    static const unsigned IDs[2] = {32, 33};
    return TextByValue(Mode, IDs, ACQ_MODE_DESC_LINE);
}

const YString& GetDepthDesc(TDepth Depth)
{
    static const unsigned IDs[3] = {29, 30, 31};
    return TextByValue(Depth, IDs, DEPTH_DESC_LINE);
}

const YString& GetSS_ModeDesc(TSignalSearchMode Mode)
{
    static const unsigned IDs[2] = {42, 43};
    return TextByValue(Mode, IDs, SS_MODE_DESC_LINE);
}

YString GetDepthValueDesc(TDepth Depth, double dValue, TUnits Units, bool bSmall)
{
    // Fetched first because it rejects an unknown unit system before Units indexes
    // g_DepthPrecision below.
    const YString& UnitDesc = GetUnitDesc(Units, bSmall);
    return GetDepthDesc(Depth) +
           YString::Formatted(" (%.*lf %s)", static_cast<int>(g_DepthPrecision[Units][bSmall]),
                              dValue, static_cast<const char*>(UnitDesc));
}
