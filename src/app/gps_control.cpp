/*
 * Shows the GPS state as one of three pictures. The loader fills a definition with the pictures
 * and the rectangle, and the control copies it. From then on a timer asks the status reader for
 * the state, picks the picture and redraws. Choosing and drawing share the current picture under
 * the control's lock.
 */
#include "app/gps_control.h"

#include "YRB_SDL/control_node_reader.h"
#include "YRB_SDL/sdl_device_globals.h"
#include "YRB_SDL/sdl_image.h"
#include "YRB_SDL/sdl_interface.h"
#include "app/gps_handler.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"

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
    // The definition brings no current picture, so one is chosen here, before the first timer
    // tick.
    UpdateImage();
}

void TGpsSDL_Control::UpdateImage()
{
    // The reader runs with this lock held, and the default one takes the handler's lock inside it;
    // taking the two in the opposite order elsewhere could deadlock.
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
    // UpdateImage has released the lock by now; OnDraw takes it for itself.
    Redraw(false);
}

void TGpsSDL_Control::OnDraw(bool bFocusOnly) const
{
    if (bFocusOnly)
        return;
    TCriticalSectionLocker Locker(m_Lock);
    DrawSDL_ControlImage(*this, m_pCurrentImage);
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
    // The size comes from the fix picture's surface, so that picture must be there: a corner of
    // (10, 20) and a 32 by 16 picture give (10, 20, 42, 36).
    pDefinition->m_Rect = ImageRectAt(Corner, *pDefinition->m_pFixImage);
    return pDefinition.release();
}
