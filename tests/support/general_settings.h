#ifndef TESTS_SUPPORT_GENERAL_SETTINGS_H
#define TESTS_SUPPORT_GENERAL_SETTINGS_H

// The general settings screen as the screens that open it meet it. Its
// initial focus is OK, so one push accepts, but only once the live settings
// know an air signal for their antenna and slope: without one OK shows a
// notice and moves the focus to the air-signal search. Back is one left turn
// from OK.

#include "app/cfg.h"
#include "app/settings.h"

#include "support/scripted_sink.h"

#include <SDL.h>

#include <deque>
#include <functional>

// What a successful air-signal search stores, for the settings' antenna at
// their depth range; the simulated CU's air pulse lies near this position.
inline void GiveAirSignal(TSettings& Settings, int iPosition = 56535)
{
    const TAntenna* pAntenna = Settings.m_pAntenna;
    Settings.SetAirSigPos(pAntenna, pAntenna->m_Slope[Settings.m_Depth], iPosition);
    Settings.SetZSample(pAntenna, Settings.m_Depth, 25);
}

// The knob on the screen just opened, pushed events: accept (result 1 with
// an air signal) and back (result 2 while nothing changed).
inline void PushAcceptGeneralSettings()
{
    PushKeys({SDLK_RETURN});
}

inline void PushLeaveGeneralSettings()
{
    PushKeys({SDLK_LEFT, SDLK_RETURN});
}

// The same as script steps, one key event per idle pass.
inline std::deque<std::function<void()>> AcceptGeneralSettingsSteps()
{
    return {Down(SDLK_RETURN), Up(SDLK_RETURN)};
}

inline std::deque<std::function<void()>> LeaveGeneralSettingsSteps()
{
    return {Down(SDLK_LEFT), Down(SDLK_RETURN), Up(SDLK_RETURN)};
}

#endif
