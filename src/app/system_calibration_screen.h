#ifndef YRB_APP_SYSTEM_CALIBRATION_SCREEN_H
#define YRB_APP_SYSTEM_CALIBRATION_SCREEN_H

#include "YRB_SDL/basic_controls.h"
#include "YRB_SDL/sdl_interface.h"
#include "app/comdefs.h"
#include "app/settings.h"
#include "app/trace_preview.h"

// The CU's system calibration: on a live trace the operator places markers A
// and B, says how many metres the span between them stands for, and OK sends
// SysCal = 2 x distance / ((B - A) x 300 x frequency steps) to the CU, stores
// the frequency steps and sample count in the current antenna and the stack
// settings in the live settings, and saves them. Results: 1 calibrated, 2 left
// without saving, 3 saved through the question, 6 the CU failed (or refused
// the value). It compares with, copies into and saves the live settings,
// whatever copy it was built on.
class TSystemCalibrationScreen : public T_SDL_InterfaceEventSink
{
public:
    explicit TSystemCalibrationScreen(const TSettings& Settings);

    void OnActivate() override;
    bool OnPush(T_SDL_Control* pControl) override;
    void OnClick(T_SDL_Control* pControl) override;
    void OnFocusChange(T_SDL_Control* pOld, T_SDL_Control* pNew) override;
    void OnIdle() override;

    void UpdateInterface();
    // The edited frequency steps and sample count into the antenna of the
    // live configuration, the stack settings into m_Settings.
    void UpdateSettings();
    void EditValueCallback(double dValue);
    static void StaticEditValueCallback(double dValue, void* pThis, void*);
    void ReportCU_LinkError() { m_Preview.ReportCU_LinkError(); }
    // 2 x distance / ((B - A) x 300 x frequency steps).
    void ComputeSysCal();

    TProjectType m_ProjectType = PT_2D;
    T_SDL_Interface m_Interface;
    T_SDL_LabelHighlightManager m_HighlightManager;
    TSettings m_Settings;
    TTracePreview m_Preview;
    double m_dSysCal = 0;
    // Metres, whatever the unit system.
    double m_dDistance = 0.5;
    int m_nSavedSignalPos = -1;

private:
    T_SDL_Interface& SetUpInterface();
    void Edit(unsigned uButton);
    void Accept();
    void SearchAirSignal();
    void Back();
    // Pauses the live trace while the screen uses the CU itself.
    void PauseTrace();
    void ResumeTrace();
    void StoreAirSignal(int iPosition);
    unsigned FocusedID() const;
    T_CU_Link::TTraceSettings& Trace() { return m_Preview.m_TraceSettings; }
};

#endif
