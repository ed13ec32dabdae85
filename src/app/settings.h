#ifndef YRB_APP_SETTINGS_H
#define YRB_APP_SETTINGS_H

#include "YRB_YTL/array.h"
#include "YRB_YTL/basic_bitypes.h"
#include "YRB_YTL/tire.h"
#include "app/cfg.h"
#include "app/comdefs.h"

#include <atomic>

// Limits of the user settings. A settings file and a project's headers are
// read into them alike.
const TSegment<double> TIME_INTERVAL_LIMITS(0.01, 60);
// 2 to a power above 9 is more stacking than the CU takes.
const TSegment<unsigned> STACKS_POW_LIMITS(0, 9);
const TSegment<int> CONTRAST_LIMITS(0, 80);
const TSegment<int> TIME_GAIN_LIMITS(0, 255);

// The background window: 0 (off) stays, any other value is kept within 3 to 80.
int LimitedDelmean(int iValue);

// The filters of one antenna at one depth range. The limits are applied
// where a settings file or a project's headers are read.
struct TFiltersSettings
{
    TFiltersSettings() { Reset(); }
    void Reset();
    // Every value within its limits.
    void Limit();

    bool m_bUseFIR;
    unsigned m_szFIR_High; // 10 to 50
    unsigned m_szFIR_Low;  // 1 to 20
    int m_iTG_MaxLinCoef;  // 100 to 3000
    int m_iTG_MaxExpCoef;  // 1 to 1000
    int m_iTG_StartPoint;  // 0 to 1000
};

bool operator==(const TFiltersSettings& a, const TFiltersSettings& b);
bool operator!=(const TFiltersSettings& a, const TFiltersSettings& b);

// A field that another thread reads while the user-interface thread writes
// it, alone or with a whole settings object: each load and store is atomic
// on its own, with no order against other memory, and copying a settings
// object copies the value explicitly.
template <class T> class TRelaxedAtomic
{
public:
    TRelaxedAtomic(T Value = T()) : m_Value(Value) {}
    TRelaxedAtomic(const TRelaxedAtomic& Other) : m_Value(Other.Load()) {}
    TRelaxedAtomic& operator=(const TRelaxedAtomic& Other)
    {
        Store(Other.Load());
        return *this;
    }
    TRelaxedAtomic& operator=(T Value)
    {
        Store(Value);
        return *this;
    }
    operator T() const { return Load(); }

    T Load() const { return m_Value.load(std::memory_order_relaxed); }
    void Store(T Value) { m_Value.store(Value, std::memory_order_relaxed); }

private:
    std::atomic<T> m_Value;
};

// Converts a velocity between unit systems within a material's ranges: the
// ends of one range land exactly on the ends of the other, inner values on
// whole numbers.
void UpdateVelocity(double& dVelocity, const TMaterial& Material, TUnits From, TUnits To);

// What the operator chooses and the unit remembers between runs. A plain
// value: copies are deep. The record pointers do not own their records;
// loaded settings point into the live configuration, whose antenna list
// also orders the per-antenna filter and signal values. Every look-up of an
// antenna position or a material goes to the live configuration.
class TSettings
{
public:
    // Indexed by TDepth.
    struct TFiltersSettingsSet
    {
        TFiltersSettings& operator[](TDepth Depth) { return m_Depths[Depth]; }
        const TFiltersSettings& operator[](TDepth Depth) const { return m_Depths[Depth]; }

        TFiltersSettings m_Depths[NUM_DEPTHS];
    };

    struct TSignalParameters
    {
        // Per slope of the antenna's depth range; -1 while not measured,
        // otherwise 0 to 65535.
        int m_AirSigPos[NUM_SLOPES] = {-1, -1, -1, -1};
        // Ground-surface sample per TDepth.
        int m_ZSample[NUM_DEPTHS] = {25, 25, 25};
    };

    TSettings();

    // The defaults; with a configuration its default grids, else the built-in
    // ones. Record pointers null, per-antenna values and memories empty.
    void Reset(const TCfg* pCfg);

    // "settings.conf". Load resolves names against the configuration (the
    // live one without) and never fails on a bad file: it answers false and
    // holds the defaults with the configuration's default records. Save needs
    // all five records set.
    bool Load(const char* pszFileName);
    bool Load(const char* pszFileName, const TCfg& Cfg);
    void Save(const char* pszFileName) const;

    // The settings point into From and their per-antenna values follow From's
    // antenna list; afterwards the records are To's namesakes (letter case
    // aside, else To's defaults, as a load picks them), the per-antenna values
    // follow To's list by antenna name (vanished antennas dropped, new ones at
    // their defaults) and the velocity lies within the material's range. A
    // project's own settings, which point at the project's own records, are
    // never rebound.
    void Rebind(const TCfg& From, const TCfg& To);

    TUnits GetUnits() const { return m_Units; }
    bool GetSmallDepthUnits() const { return m_bSmallDepthUnits; }
    bool GetSmall2D_LengthUnits() const { return m_bSmall2D_LengthUnits; }
    bool GetSmall3D_LengthUnits() const { return m_bSmall3D_LengthUnits; }
    bool GetSmallCS_LengthUnits() const { return m_bSmallCS_LengthUnits; }
    // The small-unit flag of the lengths of a project type.
    bool GetSmallLengthUnits(TProjectType Type) const;
    // The wheel pulses between two traces of a profile of the type (2D or
    // cross-section): its point interval in metres times the current wheel's
    // pulses per metre, either sign, rounded down with a hair's tolerance and
    // at least 1. A whole number; a wheel without pulses gives 1.
    double GetWheelPulsesPerTrace(TProjectType Type) const;

    // By the antenna's position in the live configuration. An empty filter
    // array is first sized to the antenna list, the read-only form too.
    const TFiltersSettings& GetFiltersSettings(unsigned uAntenna, TDepth Depth) const;
    TFiltersSettings& InternalGetFiltersSettings(unsigned uAntenna, TDepth Depth);
    // The same for the current antenna.
    const TFiltersSettings& GetFiltersSettings(TDepth Depth) const;
    TFiltersSettings& InternalGetFiltersSettings(TDepth Depth);

    // Remembered per exact name; Medium for a name never set.
    void SetDefaultAntennaDepth(const char* pszName, TDepth Depth);
    TDepth GetDefaultAntennaDepth(const char* pszName) const;
    // Stored under the exact name, kept within the range of the material of
    // that name (letter case aside, else the default material) in the current
    // units; a name never set gives the middle of that range.
    void SetDefaultMaterialVelocity(const char* pszName, double dVelocity);
    double GetDefaultMaterialVelocity(const char* pszName) const;

    // -1 while no signal position is known for any antenna.
    int GetZSample(const TAntenna* pAntenna, TDepth Depth) const;
    void SetZSample(const TAntenna* pAntenna, TDepth Depth, int iValue);
    int GetAirSigPos(const TAntenna* pAntenna, unsigned uSlope) const;
    // -1 and 0 as given, other negatives 0, above 65535 65535.
    void SetAirSigPos(const TAntenna* pAntenna, unsigned uSlope, int iValue);
    // The signal position sent to the CU for the current antenna and depth
    // range: -1 while unmeasured, 65535 for a sum outside 0 to 65535. The
    // arguments do not change the result.
    int GetMaterialSigPos(TProjectType Type, double dParameter) const;

    // Current antenna, depth range and velocity; sample intervals in
    // microseconds. The project type does not change the results.
    int GetSampleOfDepthMeter(TProjectType Type, double dSampleInterval, double dDepth) const;
    // Negative above the ground-surface sample.
    double GetDepthOfSampleMeters(TProjectType Type, double dSampleInterval, int iSample) const;
    // The depth below the ground-surface sample, in the depth unit; 0 when
    // that sample lies at or below the end of the trace.
    double GetRUnit(TProjectType Type, double dSampleInterval) const;
    double GetZSampKoef(TProjectType Type) const;

    // The value snapped to the step, within the limits moved inward to
    // whole steps.
    static double AdjustedValue(double dValue, double dStep, TSegment<double> Limits,
                                double (*pRound)(double));
    // Switches the unit system and converts the velocities with it.
    void SetUnits(TUnits Units);

    // The operator's choices only: the remote control, GPS and beeper options,
    // the colour map, the display filter values and what is remembered per
    // name or measured are left out.
    bool operator==(const TSettings& Settings) const;
    bool operator!=(const TSettings& Settings) const { return !(*this == Settings); }

    TUnits m_Units;
    bool m_bSmallDepthUnits;
    bool m_bSmall2D_LengthUnits;
    bool m_bSmall3D_LengthUnits;
    bool m_bSmallCS_LengthUnits;
    // The voltage of a full battery, 10 to 18 in whole volts.
    double m_dBatteryVoltage;
    // Display brightness in percent. It and the power saving are read by the
    // status thread, which dims the display after idle time.
    TRelaxedAtomic<unsigned char> m_BacklightingValue;
    bool m_bRemoteControl;
    TRelaxedAtomic<bool> m_bPowerSaveMode;
    bool m_bKillswitchActive;
    bool m_bMissedTracesMode;
    TSignalSearchMode m_SignalSearchMode;
    unsigned m_szStacksPow;
    bool m_bAutoStack;
    bool m_bShowFiltersButton;
    bool m_bShowSysCalButton;
    TScreenshotExt m_ScreenshotExt;
    // Kept and copied; nothing else reads them.
    TBaudRate m_GPSBaudrate;
    bool m_bGPSChkSum;
    // Beeper.
    bool m_bSummerOn;
    const TAntenna* m_pAntenna;
    const TWheel* m_pWheel;
    const TMaterial* m_pMaterial;
    const TLanguage* m_pLanguage;
    const TColormap* m_pColorMap;
    TDepth m_Depth;
    TAcqMode m_AcqMode;
    // In the current unit system, per microsecond.
    double m_dVelocity;
    // Seconds between traces in time mode.
    double m_dTimeInterval;
    // [TUnits][small].
    double m_dPointIntervals[2][2];
    TSize<double> m_GridSizes[2][2];
    double m_dLineSpacings[2][2];
    // Sized on first use.
    mutable TArray<TFiltersSettingsSet> m_FiltersSettings;
    // 0 (off) or 3 to 80.
    int m_iDelmeanValue;
    int m_iContrastValue;
    int m_iEMContrastValue;
    int m_iTimeGainValue;
    bool m_bMigration;
    // Kept in project headers, not in the settings file.
    bool m_bAutoFirstArrival;
    TTire<TDepth> m_AntennaDepths;
    // In the current unit system.
    TTire<double> m_MaterialVelocities;
    TArray<TSignalParameters> m_SignalParameters;
};

// The display values a screen hands back to the settings it was given: the
// background window, contrast, time gain, the migration switch and the
// material with the velocity, kept within that material's range of the
// target's unit system (a value within 1e-8 of an end stays as it is).
void TakeDisplayValues(TSettings& Target, const TSettings& Source);

// A velocity the operator chose, in the settings' unit system: the material
// becomes Own while the velocity lies within Own's range (ends included,
// within 1e-8), else Other; the velocity is kept within the chosen
// material's range.
void SetVelocityAndMaterial(TSettings& Settings, double dVelocity, const TMaterial& Own,
                            const TMaterial& Other);

// The live user settings, owned by the device globals: the operator's
// current choices, which projects copy when they are made.
const TSettings& GetLiveSettings();

#endif
