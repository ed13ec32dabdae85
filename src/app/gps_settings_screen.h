#ifndef YRB_APP_GPS_SETTINGS_SCREEN_H
#define YRB_APP_GPS_SETTINGS_SCREEN_H

#include "YRB_SDL/sdl_interface.h"
#include "app/gps_handler.h"

// The state of the GPS receiver as the status thread keeps it: the position
// of the latest valid fix, whether the receiver's port works, and when the
// receiver was last polled, sampled every half second. It changes nothing;
// its exit button ends it with 2.
class TGPSSettingsScreen : public T_SDL_InterfaceEventSink
{
public:
    TGPSSettingsScreen();

    void OnActivate() override;
    void OnClick(T_SDL_Control* pControl) override;
    void OnTimer(unsigned uID) override;

    void UpdateGPSStatusLabel();

    T_SDL_Interface m_Interface;
    // The last valid fix copied; a fix that turns invalid leaves it.
    TGPSHandler::TGPSData m_GPSData = {};
};

#endif
