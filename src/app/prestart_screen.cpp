#include "app/prestart_screen.h"

#include "YRB_SDL/sdl_consts.h"
#include "YRB_SDL/sdl_device_globals.h"
#include "YRB_SDL/sdl_draw.h"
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
    SDL_Surface* pImage = m_Image.m_pSurface;
    if (pImage && pImage->w > 0 && pImage->h > 0)
    {
        // Each half rounds down on its own: an odd size leans right and down.
        const TSize<unsigned>& Resolution = g_SDL_Consts.m_Resolution;
        const int x = static_cast<int>(Resolution.width / 2) - pImage->w / 2;
        const int y = static_cast<int>(Resolution.height / 2) - pImage->h / 2;
        SDL_Rect Target{static_cast<Sint16>(x), static_cast<Sint16>(y), 0, 0};
        SDL_UpperBlit(pImage, nullptr, GetSDL_Screen(), &Target);
        UpdateSDL_Rect(GetSDL_Screen(), TRect<int>(x, y, x + pImage->w, y + pImage->h), true);
    }
    m_Interface.Deactivate(1);
}
