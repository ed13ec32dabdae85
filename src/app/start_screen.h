#ifndef YRB_APP_START_SCREEN_H
#define YRB_APP_START_SCREEN_H

#include "YRB_SDL/sdl_interface.h"

// Shown while the unit connects to the CU, after start-up and after every
// lost link: it tries the CU once a second until it answers, stays up at
// least two seconds and, after ten seconds without a CU, shows a hint. It
// can only be left by connecting, and then always closes with 1.
class TStartScreen : public T_SDL_InterfaceEventSink
{
public:
    TStartScreen();

    void OnActivate() override;
    void OnTimer(unsigned uID) override;

    T_SDL_Interface m_Interface;
    bool m_bConnected = false;
    bool m_bMinTimeElapsed = false;
};

#endif
