#include "app/gps_control.h"

#include "YRB_SDL/control_node_reader.h"
#include "YRB_SDL/sdl_device_globals.h"
#include "YRB_SDL/sdl_draw.h"
#include "YRB_SDL/sdl_image.h"
#include "YRB_SDL/sdl_interface.h"
#include "app/gps_handler.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"

#include <algorithm>
#include <memory>

namespace
{

int ReadHandlerStatus()
{
    return g_GPSHandler.GetGPSStatus();
}

TRect<int> ImageRectAt(const TPoint<int>& TopLeft, const T_SDL_Image& Image)
{
    return TRect<int>(TopLeft.x, TopLeft.y, TopLeft.x + Image.m_pSurface->w,
                      TopLeft.y + Image.m_pSurface->h);
}

} // namespace

TGPSStatusReader g_pGPSStatusReader = ReadHandlerStatus;

TGpsSDL_Control::TGpsSDL_Control(const TDefinition& Definition)
    : T_SDL_Control(Definition), TGpsSDL_ControlOwnDefinition(Definition)
{
    UpdateImage();
}

void TGpsSDL_Control::UpdateImage()
{
    TCriticalSectionLocker Locker(m_Lock);
    switch (g_pGPSStatusReader())
    {
    case TGPSHandler::STATUS_NO_DATA:
        m_pCurrentImage = m_pNoDataImage;
        break;
    case TGPSHandler::STATUS_NO_COORDINATES:
        m_pCurrentImage = m_pNoFixImage;
        break;
    case TGPSHandler::STATUS_FIX:
        m_pCurrentImage = m_pFixImage;
        break;
    default:
        break;
    }
}

void TGpsSDL_Control::OnAttach()
{
    AddTimer(UPDATE_TIMER, static_cast<unsigned>(
                               g_ProjectDeviceGlobals.m_Resources.GetValue(VALUE_STATUS_PERIOD)));
}

void TGpsSDL_Control::OnControlTimer(unsigned uID)
{
    if (uID != UPDATE_TIMER)
        return;
    UpdateImage();
    Redraw(false);
}

// A keyed picture lets the background through, so the background goes under
// all of it; an opaque one only needs the strips it leaves uncovered.
void TGpsSDL_Control::OnDraw(bool bFocusOnly) const
{
    if (bFocusOnly)
        return;
    const T_SDL_Interface& Screen = *GetInterface();
    const TRect<int>& Rect = GetRect();
    TCriticalSectionLocker Locker(m_Lock);
    if (!m_pCurrentImage)
    {
        Screen.DrawBG(Rect);
        return;
    }
    SDL_Surface* pImage = m_pCurrentImage->m_pSurface;
    if (m_pCurrentImage->m_uiColorKey != UINT_MAX)
        Screen.DrawBG(Rect);
    else
    {
        TRect<int> Uncovered[4];
        const size_t szN =
            SubtractRect(Rect, ImageRectAt(TPoint<int>(Rect.left, Rect.top), *m_pCurrentImage),
                         Uncovered);
        for (size_t szI = 0; szI < szN; ++szI)
            Screen.DrawBG(Uncovered[szI]);
    }
    SDL_Rect Source = ToSDL_Rect(TRect<int>(0, 0, std::min(Rect.GetWidth(), pImage->w),
                                            std::min(Rect.GetHeight(), pImage->h)));
    SDL_Rect Target = ToSDL_Rect(TRect<int>(Rect.left, Rect.top, Rect.left, Rect.top));
    SDL_BlitSurface(pImage, &Source, GetSDL_Screen(), &Target);
    TRect<int> Shown = Rect;
    Shown &= GetSDL_ClipRect(GetSDL_Screen());
    UpdateSDL_Rect(GetSDL_Screen(), Shown, true);
}

T_SDL_Control::TDefinition*
GpsSDL_ControlLoader(TInfoNodeConstIterator Node, const T_SDL_ResourceStorage& Storage,
                     const T_SDL_ResourceID_Map& ID_Map, const TTokens& ValueTokens,
                     const TTokens& ColorTokens, const TTokens& StringTokens)
{
    const TControlNodeReader Reader(Node, Storage, ID_Map, ValueTokens, ColorTokens, StringTokens);
    std::unique_ptr<TGpsSDL_Control::TDefinition> pDefinition(new TGpsSDL_Control::TDefinition);
    Reader.ReadCommon(*pDefinition, false);
    const TPoint<int> Corner = Reader.Value<TPoint<int>>("Coords");
    pDefinition->m_pNoDataImage = Storage.GetImage(IMAGE_GPS_NO_DATA);
    pDefinition->m_pNoFixImage = Storage.GetImage(IMAGE_GPS_NO_FIX);
    pDefinition->m_pFixImage = Storage.GetImage(IMAGE_GPS_FIX);
    pDefinition->m_Rect = ImageRectAt(Corner, *pDefinition->m_pFixImage);
    return pDefinition.release();
}
