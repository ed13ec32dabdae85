#ifndef YRB_APP_WHEEL_CALIBRATION_SCREEN_H
#define YRB_APP_WHEEL_CALIBRATION_SCREEN_H

#include "YRB_SDL/basic_controls.h"
#include "YRB_SDL/sdl_interface.h"
#include "app/cfg.h"
#include "app/comdefs.h"

#include <cstdint>

// Calibrates a survey wheel against the CU's wheel counter: the operator
// names the wheel, sets a known distance (in the 2D length unit of the live
// settings), starts counting, pushes the wheel over the distance, stops and
// accepts. Accepting stores the name, the pulses per metre and the direction
// in the wheel the screen was built on and ends with 1; cancel ends with 2
// and leaves the wheel as it was. Accept and cancel wait while counting runs.
// The screen may be run again after it ended: name, distance and count stay.
// The configured service sequence switches the result to the raw count.
class T_WheelCalibrationScreen : public T_SDL_InterfaceEventSink
{
public:
    explicit T_WheelCalibrationScreen(TWheel& Wheel);

    void OnActivate() override;
    bool OnPush(T_SDL_Control* pControl) override;
    void OnClick(T_SDL_Control* pControl) override;
    void OnFocusChange(T_SDL_Control* pOld, T_SDL_Control* pNew) override;
    void OnPassword(unsigned uID) override;
    // One counter read per pass while counting.
    void OnIdle() override;

    void Start();
    void Stop();
    void UpdateInterface();
    // The result: pulses per metre or the signed count.
    void UpdateTickerMeter();
    void SaveWheelSettings();
    // The distance in metres as the pulses are reckoned with it, in single
    // precision.
    float DistanceMetres() const;
    // |count| / distance in metres; 0 without a distance.
    double PulsesPerMetre() const;

    T_SDL_Interface m_Interface;
    T_SDL_LabelHighlightManager m_HighlightManager;
    // The distance's unit, from the live settings when the screen was built.
    TUnits m_Units;
    bool m_bSmallUnits;
    double m_dDistance;
    bool m_bCounting = false;
    TWheel& m_Wheel;
    bool m_bShowPerMetre = true;
    int32_t m_nTicks = 0;

private:
    void Accept();
    void EditDistance();
    void SwitchDisplay();
    void EnableSettings(bool bEnable);
};

#endif
