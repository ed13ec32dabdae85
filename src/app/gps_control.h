#ifndef YRB_APP_GPS_CONTROL_H
#define YRB_APP_GPS_CONTROL_H

// The GPS status control: a small picture on the measuring screens telling
// whether the receiver delivers data and whether it has a position fix.
// Screens place it as a node "GPS"; it polls the GPS handler on a timer.

#include "YRB_SDL/sdl_control.h"
#include "YRB_SDL/sdl_resource_storage.h"
#include "YRB_YTL/critical_section.h"
#include "YRB_YTL/tokens.h"

class T_SDL_Image;

// The pictures belong to the interface resources, never to the control.
struct TGpsSDL_ControlOwnDefinition
{
    // The one drawn now; none in a definition.
    const T_SDL_Image* m_pCurrentImage = nullptr;
    // GPS status 0: no data from the receiver (image 89).
    const T_SDL_Image* m_pNoDataImage = nullptr;
    // Status 1: data without a position (image 88).
    const T_SDL_Image* m_pNoFixImage = nullptr;
    // Status 3: a valid fix (image 87), which gives the control its size.
    const T_SDL_Image* m_pFixImage = nullptr;
};

// Where the control reads the GPS status: g_GPSHandler, unless a test puts
// a reader of its own in; the program never does.
typedef int (*TGPSStatusReader)();
extern TGPSStatusReader g_pGPSStatusReader;

class TGpsSDL_Control : public T_SDL_Control, private TGpsSDL_ControlOwnDefinition
{
public:
    class TDefinition : public T_SDL_Control::TDefinition, public TGpsSDL_ControlOwnDefinition
    {
    public:
        TDefinition* CreateCopy() const override { return new TDefinition(*this); }
        T_SDL_Control* CreateControl() const override { return new TGpsSDL_Control(*this); }
    };

    static constexpr unsigned UPDATE_TIMER = 1;

    // Picks the picture of the current status at once.
    explicit TGpsSDL_Control(const TDefinition& Definition);

    // The picture of the status; any status but 0, 1 and 3 keeps the one
    // shown.
    void UpdateImage();
    // The timer's period is value 1 of the interface resources.
    void OnAttach() override;
    // Every period redraws, whether the status changed or not.
    void OnControlTimer(unsigned uID) override;
    void OnDraw(bool bFocusOnly) const override;

    const T_SDL_Image* GetCurrentImage() const { return m_pCurrentImage; }

private:
    // Choosing the picture and drawing it never overlap.
    mutable TCriticalSection m_Lock{true};
};

// "ID", "Visible" and "Coords" (required): the top-left corner; the size is
// image 87's. Never enabled.
T_SDL_Control::TDefinition*
GpsSDL_ControlLoader(TInfoNodeConstIterator Node, const T_SDL_ResourceStorage& Storage,
                     const T_SDL_ResourceID_Map& ID_Map, const TTokens& ValueTokens,
                     const TTokens& ColorTokens, const TTokens& StringTokens);

#endif
