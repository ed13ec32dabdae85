#ifndef YRB_APP_MAIN_SCREEN_H
#define YRB_APP_MAIN_SCREEN_H

#include "YRB_SDL/sdl_interface.h"

// The main menu: the project kinds, the files, the system calibration and
// switching off, whose question opens the system menu when the configured
// hidden sequence is keyed. It closes with 1 when switching off was
// confirmed, with 5 after the system menu, and with 6 when a screen opened
// from it lost the CU; main then shuts the unit down or reconnects. The hand-grip remote control starts on its first idle
// pass, once per run, when the settings ask for it.
class TMainScreen : public T_SDL_InterfaceEventSink
{
public:
    TMainScreen();

    void OnActivate() override;
    void OnClick(T_SDL_Control* pControl) override;
    void OnIdle() override;

    // Offers the system calibration only on a CU that has none.
    void UpdateConfigButton();

    T_SDL_Interface m_Interface;
    bool m_bFirstIdle = false;

private:
    void AskSwitchOff();
    void RunSystemMenu();
    void RunSystemCalibration();
    // A new project of the screen's kind, or the file list, over the menu; a
    // screen that reported an error (6) closes the menu too, any other result
    // leaves it.
    template <class TProjectScreen> void RunProjectScreen();
};

// Whether the CU's system-calibration value is the one the link puts in
// place of a missing calibration.
bool IsUncalibratedSysCal(double dValue);

#endif
