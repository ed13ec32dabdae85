/*
 * Loads one picture when the screen is activated and paints it on the next idle pass, with
 * m_bRedraw carrying the success of the load from OnActivate to OnIdle.
 */
#include "app/view_image_screen.h"

#include "app/message_screens.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"

TImageViewScreen::TImageViewScreen(const YString& FileName) : m_FileName(FileName)
{
    m_Interface.Setup(g_ProjectDeviceGlobals.m_Resources.GetInterfaceDef(SCREEN_IMAGE_VIEW));
}

// A broken file must not reach main, which would power the unit off.
void TImageViewScreen::OnActivate()
{
    m_bRedraw = RunShowingError(nullptr, [this] { m_Image.Load(m_FileName); });
    if (!m_bRedraw)
        m_Interface.Deactivate(1);
}

void TImageViewScreen::OnClick(T_SDL_Control*)
{
    m_Interface.Deactivate(1);
}

void TImageViewScreen::OnIdle()
{
    if (!m_bRedraw)
        return;
    // Cleared first, so later idle passes return above.
    m_bRedraw = false;
    DrawCentredOnDisplay(m_Image);
}
