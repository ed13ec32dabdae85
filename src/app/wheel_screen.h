#ifndef YRB_APP_WHEEL_SCREEN_H
#define YRB_APP_WHEEL_SCREEN_H

#include "YRB_SDL/sdl_interface.h"
#include "app/cfg.h"

#include <climits>

class TListSDL_Control;

// Why a calibrated wheel may not take its name: the resource string of the
// refusal (an empty name, or one another configured wheel has, letter case
// aside), 0 when it may. uIndex is the wheel's position in the list,
// UINT_MAX for a new wheel.
unsigned WheelNameRefusal(const TCfg& Cfg, const YString& Name, unsigned uIndex);

// Why the wheel at the row may not be calibrated again (bDelete false) or
// deleted: the resource string of the notice (no row chosen, a wheel that
// may not be changed, the last wheel of the configuration), 0 when it may.
// YRB_NPOS is no row.
unsigned WheelChangeRefusal(const TCfg& Cfg, size_t szRow, bool bDelete);

// The survey wheels of the live configuration: one row each (name, pulses
// per metre, direction), a new wheel calibrated and added, an editable
// wheel calibrated again or deleted. Every change is saved at once to the
// user copy of "main.conf". Result 1 when left.
class TWheelScreen : public T_SDL_InterfaceEventSink
{
public:
    TWheelScreen();

    void OnActivate() override;
    void OnClick(T_SDL_Control* pControl) override;

    void UpdateWheelList();
    // Calibrates the wheel at the position, or a new one for UINT_MAX, until
    // its name is taken or the calibration is cancelled; 0 then, or the
    // calibration screen's result when it ended otherwise.
    int EditWheel(unsigned uIndex);
    void DeleteWheel(unsigned uIndex);

    T_SDL_Interface m_Interface;
    TListSDL_Control* m_pList;

private:
    void Browse();
    void Recalibrate();
    void AskDelete();
    // The selected row when the change is allowed; else, after the notice,
    // UINT_MAX.
    unsigned ChangeableSelection(bool bDelete);
    // The working wheel into the live configuration, then the configuration
    // saved and read back.
    void StoreWheel(const TWheel& Wheel, unsigned uIndex);
    void SaveAndReload();
};

#endif
