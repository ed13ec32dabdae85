/*
 * Ties the start screen to three timers started together on activation. Their events set two flags
 * and update the controls, and the check after the switch closes the screen once both flags hold.
 * Activation clears the flags first, so a screen shown again starts over.
 */
#include "app/start_screen.h"

#include "YRB_SDL/sdl_control.h"
#include "YRB_YTL/time_globals.h"
#include "app/helpers.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"

namespace
{

const unsigned CONNECT_TIMER = 1;
const unsigned MIN_TIME_TIMER = 2;
const unsigned HINT_TIMER = 3;
const unsigned CONNECT_PERIOD_MS = 1000;
const unsigned MIN_TIME_MS = 2000;
const unsigned HINT_DELAY_MS = 10000;

} // namespace

TStartScreen::TStartScreen()
{
    m_Interface.Setup(g_ProjectDeviceGlobals.m_Resources.GetInterfaceDef(SCREEN_START));
}

void TStartScreen::OnActivate()
{
    m_Interface[CONTROL_VERSION]->SetText(GetVersionString(false));
    m_bConnected = false;
    m_bMinTimeElapsed = false;
    m_Interface.m_Timers.Add(nullptr, CONNECT_TIMER, CONNECT_PERIOD_MS);
    m_Interface.m_Timers.Add(nullptr, HINT_TIMER, HINT_DELAY_MS);
    m_Interface.m_Timers.Add(nullptr, MIN_TIME_TIMER, MIN_TIME_MS);
}

void TStartScreen::OnTimer(unsigned uID)
{
    switch (uID)
    {
    case CONNECT_TIMER:
        if (g_ProjectDeviceGlobals.m_CU_Link.zrConnect(
                g_ProjectDeviceGlobals.m_Settings.m_bKillswitchActive))
        {
            // Removed on success, so no later tick connects again while the minimum time runs out.
            m_Interface.m_Timers.Remove(nullptr, CONNECT_TIMER);
            m_Interface[CONTROL_VERSION]->SetText(GetVersionString(true));
            m_bConnected = true;
        }
        else
        {
            // The handshake may take seconds to fail: the next one waits a
            // whole period from now, not from when this one began.
            m_Interface.m_Timers.Reset(nullptr, CONNECT_TIMER, g_TimeGlobals.GetMSEC());
        }
        break;
    case MIN_TIME_TIMER:
        m_Interface.m_Timers.Remove(nullptr, MIN_TIME_TIMER);
        m_bMinTimeElapsed = true;
        break;
    case HINT_TIMER:
        m_Interface[CONTROL_NO_CU_HINT]->Show(true);
        break;
    default:
        break;
    }
    // Either event may come last: a connection after 1 second closes the screen at the 2 second
    // tick, one after 5 seconds closes it at once.
    if (m_bMinTimeElapsed && m_bConnected)
        m_Interface.Deactivate(1);
}
