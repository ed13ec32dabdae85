/*
 * Displays what the GPS handler holds. Activation starts a repeating timer and takes a first copy
 * of the fix; each tick then refreshes the copy and writes position, connection state and poll
 * time into the labels, until the cancel button deactivates the interface.
 */
#include "app/gps_settings_screen.h"

#include "app/project_device_globals.h"
#include "app/resource_uses.h"
#include "app/stepped_editors.h"

namespace
{

const unsigned SAMPLE_TIMER = 1;
const unsigned SAMPLE_PERIOD_MS = 500;
const char* const CONNECTED_TEXT = "Connected";
const char* const DISCONNECTED_TEXT = "Disconnected";

} // namespace

TGPSSettingsScreen::TGPSSettingsScreen()
{
    m_Interface.Setup(g_ProjectDeviceGlobals.m_Resources.GetInterfaceDef(SCREEN_GPS_STATUS));
    m_Interface.SetFocus(m_Interface.GetControl(CONTROL_CANCEL), false);
}

// A fix another reader has taken already counts as well: the copy is
// forced. The position and the time show from the first sample on.
void TGPSSettingsScreen::OnActivate()
{
    m_Interface.m_Timers.Add(nullptr, SAMPLE_TIMER, SAMPLE_PERIOD_MS);
    g_GPSHandler.GetGPSData(m_GPSData, true);
    UpdateGPSStatusLabel();
}

void TGPSSettingsScreen::OnClick(T_SDL_Control* pControl)
{
    if (pControl->GetID() == CONTROL_CANCEL)
        m_Interface.Deactivate(CONTROL_CANCEL);
}

void TGPSSettingsScreen::OnTimer(unsigned uID)
{
    if (uID != SAMPLE_TIMER)
        return;
    // Without force this copies only a fix that nobody has read yet. Otherwise m_GPSData stays as
    // it was, so the position shown next is the last one copied, or empty if there was none.
    g_GPSHandler.GetGPSData(m_GPSData, false);
    m_Interface.SetControlText(CONTROL_GPS_POSITION, m_GPSData.m_szPosition);
    UpdateGPSStatusLabel();
    WriteEditedDT(m_Interface[CONTROL_GPS_UPDATE_TIME], g_GPSHandler.GetUpdateTime());
}

void TGPSSettingsScreen::UpdateGPSStatusLabel()
{
    m_Interface.SetControlText(CONTROL_GPS_CONNECTION,
                               g_GPSHandler.IsDisconnected() ? DISCONNECTED_TEXT : CONNECTED_TEXT);
}
