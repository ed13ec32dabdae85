#ifndef YRB_APP_GENERAL_SETTINGS_SCREEN_H
#define YRB_APP_GENERAL_SETTINGS_SCREEN_H

#include "YRB_SDL/basic_controls.h"
#include "YRB_SDL/sdl_interface.h"
#include "app/comdefs.h"
#include "app/settings.h"
#include "app/trace_preview.h"

// Where the operator sets up an acquisition before a new project: antenna,
// depth range, material and velocity, acquisition mode, time or point
// interval, wheel, the air-signal search and, when enabled, the filters, with
// a live trace of what the CU delivers meanwhile. It edits a copy of the live
// settings. Results: 1 accepted (the live settings are the copy and are
// saved), 2 left without saving, 3 left after saving at the question, 6 the
// CU link was lost (here or in the calibration screen). A found air signal is
// stored and saved at once, whatever the result. The configured service
// sequence opens the system calibration screen.
// The refusal of the material screen for a 3D grid whose wheel gives fewer
// than two pulses per recording point, naming the wheel diameter in the
// small unit of the unit system.
YString GetWheelTooCoarseText(TUnits Units);
// Whether the settings' wheel gives fewer than two whole pulses per
// recording point of their antenna: too coarse for a 3D grid.
bool IsWheelTooCoarseFor3D(const TSettings& Settings);

// The 2D point interval the material screen (and the migration it opens)
// works with for a project type: the 2D entry for 2D, the CS entry for CS and
// the antenna's recording interval for 3D, in the 2D length unit.
double GetMaterialScreenPointInterval(const TSettings& Settings, TProjectType ProjectType);

class TGeneralSettingsScreen : public T_SDL_InterfaceEventSink
{
public:
    explicit TGeneralSettingsScreen(TProjectType ProjectType);

    void OnActivate() override;
    bool OnPush(T_SDL_Control* pControl) override;
    void OnClick(T_SDL_Control* pControl) override;
    void OnPassword(unsigned uID) override;
    void OnFocusChange(T_SDL_Control* pOld, T_SDL_Control* pNew) override;
    void OnIdle() override;

    void UpdateInterface();
    // The point-interval range and step of the wheel, in the small unit of
    // the unit system; a stored interval beyond them, or one that would show
    // otherwise than on them, is snapped and clamped to them.
    void UpdatePointIntervalLimits();
    void UpdateTraceSettings() { m_Preview.UpdateTraceSettings(); }
    void StopTraceThread() { m_Preview.StopTraceThread(); }
    void ReportCU_LinkError() { m_Preview.ReportCU_LinkError(); }

    TProjectType m_ProjectType;
    T_SDL_Interface m_Interface;
    T_SDL_LabelHighlightManager m_HighlightManager;
    TSettings m_Settings;
    TTracePreview m_Preview;
    TSegment<double> m_PointIntervalRange;
    double m_dPointIntervalStep = 0.1;
    // Accept or the material button was refused for want of an air signal:
    // a search then brings the focus back to accept.
    bool m_bAirSignalRequested = false;

private:
    T_SDL_Interface& SetUpInterface();
    void Accept();
    void Back();
    bool HasAirSignal() const;
    // False, after the notice, without an air signal.
    bool CheckAirSignal(bool bRemember);
    void ChooseFromList(unsigned uButton, unsigned uList);
    void SearchAirSignal();
    void StoreAirSignal(TSettings& Settings, int iPosition) const;
    void RunMaterialScreen();
    bool RefuseMaterialFor3D();
    void RunFiltersScreen();
    // The stored point interval of the project type's length unit.
    double& PointInterval();
    // From that unit to the small unit of the unit system.
    double PointIntervalFactor() const;
    // The decimals the interval is shown with in the small unit.
    unsigned PointIntervalDecimals() const;
    // The stored interval in the small unit, on whole steps within the range:
    // what the screen shows and where an edit starts.
    double ShownPointInterval();
    // Stores a value in the small unit unless the stored interval, within
    // the range, already shows as it does.
    void StorePointInterval(double dShown);
};

#endif
