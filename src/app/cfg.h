#ifndef YRB_APP_CFG_H
#define YRB_APP_CFG_H

#include "YRB_YTL/array.h"
#include "YRB_YTL/basic_bitypes.h"
#include "YRB_YTL/list.h"
#include "YRB_YTL/ystring.h"
#include "app/comdefs.h"

#include <strings.h>

// Antenna limits the CU accepts per depth range.
const unsigned NUM_SLOPES = 4;
const TSegment<unsigned> NSAMPLES_LIMITS(32, 2048);

// The smallest separation and wheel count in magnitude the configuration
// takes: recording headers write them with six decimals, and a smaller one
// would be written as 0 and refused when the recording is opened again.
const double MIN_RECORDED_MAGNITUDE = 0.000001;

struct TAntenna
{
    YString m_Name;
    double m_dFrequency = 0;
    bool m_bShielded = false;
    // Transmitter to receiver, metres.
    double m_dSeparation = 0;
    double m_dEMSeparation = 0;
    // Per TDepth.
    unsigned m_Slope[NUM_DEPTHS] = {};
    unsigned m_NSamples[NUM_DEPTHS] = {};
    unsigned m_FreqSteps[NUM_DEPTHS] = {};
    // Recommended point interval, metres.
    double m_dRecPointInterval = 0;
};

struct TWheel
{
    YString m_Name;
    double m_dPulsesPerMeter = 0;
    bool m_bHasDirection = false;
    bool m_bIsReverse = false;
    // Only editable wheels may be edited or deleted on the unit.
    bool m_bEditable = false;
};

struct TMaterial
{
    // The material's label in the current language, with the velocity as
    // given and the big unit of the system.
    YString GetDesc(double dVelocity, TUnits Units) const;

    YString m_Name;
    // Propagation velocity per unit system: metres per microsecond as read,
    // feet per microsecond derived from it.
    TSegment<double> m_Velocities[2];
    // A range that is not flat, unless the file says NoHumidity.
    bool m_bHumidity = false;
};

struct TLanguage
{
    YString m_Name;
    // The language's interface resource file.
    YString m_FileName;
};

struct TColormap
{
    YString m_Name;
    // The palette file in the program folder.
    YString m_FileName;
};

// Hidden knob sequences that open service screens from the screens they
// guard. Each is a fixed number of knob codes; the codes are never written to
// an error text, a log or the display.
enum TServiceSequence : int
{
    SERVICE_SEQUENCE_SYSTEM_CALIBRATION,
    SERVICE_SEQUENCE_WHEEL_CALIBRATION,
    SERVICE_SEQUENCE_SYSTEM_MENU,
    // Taken by the file list, where it opens nothing.
    SERVICE_SEQUENCE_FILE_LIST,
    NUM_SERVICE_SEQUENCES
};

typedef TArray<unsigned, true> TKnobCodes;

// The built-in sequence, the one the factory file holds.
TKnobCodes GetDefaultServiceSequence(TServiceSequence Sequence);

// What the instrument can be used with, as "main.conf" describes it. After a
// successful load every list has records with names unique without regard to
// letter case, and every default points into its list; records never move
// until the next load.
class TCfg
{
public:
    TCfg();
    // The copy's defaults point into its own lists, at the same positions.
    TCfg(const TCfg& Cfg);
    TCfg& operator=(const TCfg& Cfg);

    // Exchanges the whole configuration with another; the records keep their
    // addresses, so what pointed into Cfg points into this one afterwards.
    void Swap(TCfg& Cfg);

    // Either the whole file is taken or, on failure, nothing changes.
    void Load(const char* pszFileName);
    // Antennas and wheels are written without their default mark: after a
    // reload the first of each is the default.
    void Save(const char* pszFileName) const;

    // False, and nothing added, when a wheel of that name (letter case
    // aside) is listed; the default stays.
    bool AddWheel(const TWheel& Wheel);
    // The wheel at the position leaves the list; when it was the default, the
    // first wheel left is. A configuration keeps at least one wheel: removing
    // the last one is a verification failure, and nothing changes.
    void RemoveWheel(unsigned uIndex);
    // The palette of the colour map at the position; the grey ramp (answering
    // false) when there is none there or its file does not open. A short file
    // leaves the rest black.
    bool ReadColorMapFile(unsigned char ucIndex, unsigned* pBuffer, int iCount) const;

    YString m_NetworkDeviceName;
    TList<TAntenna> m_Antennas;
    TList<TWheel> m_Wheels;
    TList<TMaterial> m_Materials;
    TList<TLanguage> m_Languages;
    TList<TColormap> m_Colormaps;
    TAntenna* m_pDefaultAntenna;
    TWheel* m_pDefaultWheel;
    TMaterial* m_pDefaultMaterial;
    TLanguage* m_pDefaultLanguage;
    TColormap* m_pDefaultColormap;
    // Width along X, height along Y; [TUnits][small].
    TSize<double> m_DefaultGridSizes[2][2];
    double m_dDefaultLineSpacings[2][2];
    // From the optional node "ServiceSequences"; a sequence that is missing
    // or not as long as it must be, or holds anything but knob codes, is the
    // built-in one.
    TKnobCodes m_ServiceSequences[NUM_SERVICE_SEQUENCES];
};

// The record of that name, letter case aside; the given default when none is.
template <class T> const T* FindRecord(const TList<T>& List, const char* pszName, const T* pDefault)
{
    for (TListConstIterator<T> Iter = List.GetFirst(); Iter.IsValid(); Iter = Iter.GetNext())
    {
        if (strcasecmp(Iter->m_Name, pszName) == 0)
            return &*Iter;
    }
    return pDefault;
}

// The position of the record itself in the list, whatever its name; false
// when the list does not hold it.
template <class T> bool PositionOf(const TList<T>& List, const T* pRecord, unsigned& uPosition)
{
    uPosition = 0;
    for (TListConstIterator<T> Iter = List.GetFirst(); Iter.IsValid(); Iter = Iter.GetNext())
    {
        if (&*Iter == pRecord)
            return true;
        ++uPosition;
    }
    return false;
}

// The live configuration, owned by the device globals: the one the live
// user settings point into and whose antenna list their per-antenna values
// follow.
const TCfg& GetLiveCfg();

// Where the program and its palette files lie.
extern const char* const PROGRAM_FOLDER;

#endif
