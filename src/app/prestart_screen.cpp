/*
 * Shows one picture: activation loads it, the first idle pass draws it centred and closes the
 * interface, and a flag makes later idle passes do nothing.
 */
#include "app/prestart_screen.h"

#include "app/project_device_globals.h"
#include "app/resource_uses.h"

TPreStartScreen::TPreStartScreen(const YString& ImageFileName) : m_ImageFileName(ImageFileName)
{
    m_Interface.Setup(g_ProjectDeviceGlobals.m_Resources.GetInterfaceDef(SCREEN_LOGO));
}

void TPreStartScreen::OnActivate()
{
    m_Image.Load(m_ImageFileName);
    m_bFirstIdle = true;
}

void TPreStartScreen::OnIdle()
{
    if (!m_bFirstIdle)
        return;
    m_bFirstIdle = false;
    DrawCentredOnDisplay(m_Image);
    m_Interface.Deactivate(1);
}
