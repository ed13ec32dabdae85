#ifndef YRB_APP_COMMON_H
#define YRB_APP_COMMON_H

#include "YRB_YTL/ystring.h"
#include "app/comdefs.h"

// The nearest whole number, halves rounded up, with the system's tolerance:
// floor(x + 0.5 + 1e-8).
double Round(double dValue);

// Value texts of the configuration files. Reals: "%.8lf" without trailing
// zeros and a trailing point (150, 0.035). Unsigned numbers: decimal, the
// eight largest written "-8" ... "-1", as the readers take them back.
YString RealText(double dValue);
YString BoolText(bool bValue);
YString IntText(int iValue);
YString UnsignedText(unsigned uValue);

// ---------------------------------------------------------------------------
// Texts of the current language, by number. The configuration and the
// settings show language texts but include no toolkit header: the owner of
// the interface resources installs the lookup, and everything here reads
// through it.

using TStringLookup = const YString& (*)(unsigned uID);

void SetStringLookup(TStringLookup pLookup);
// Fails as a verification error while no lookup is installed; a number the
// language lacks fails in the lookup.
const YString& GetLanguageString(unsigned uID);

// ---------------------------------------------------------------------------
// Colours (0x00BBGGRR) as pixel values of the display and back, for the plain
// classes that build pixel tables but include no toolkit header. They need
// the display up; without it they fail as a verification error.

unsigned MapDisplayColor(unsigned uColor);
unsigned ReadDisplayColor(unsigned uPixel);

// ---------------------------------------------------------------------------
// Values outside their enumeration fail with the failure-condition error.
const YString& GetUnitDesc(TUnits Units, bool bSmall);
const YString& GetLongUnitDesc(TUnits Units, bool bSmall);
// Lower case, for use inside sentences.
const YString& GetLongUnitDescLC(TUnits Units, bool bSmall);
const YString& GetUnitsDesc(TUnits Units);

const YString& GetProjectTypeDesc(TProjectType Type);
const YString& GetShortProjectTypeDesc(TProjectType Type);
const YString& GetAcqModeDesc(TAcqMode Mode);
const YString& GetDepthDesc(TDepth Depth);
const YString& GetSS_ModeDesc(TSignalSearchMode Mode);

// The depth range's name followed by " (" value " " unit ")": the value as
// given, nothing converted, with the decimals of the named unit.
YString GetDepthValueDesc(TDepth Depth, double dValue, TUnits Units, bool bSmall);

// The system calibration last read from or written to the CU, the same for
// every project kind. Any thread may ask; the device globals' CU link
// answers.
double GetCU_SysCal(TProjectType Type);

#endif
