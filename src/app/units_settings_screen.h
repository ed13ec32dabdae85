#ifndef YRB_APP_UNITS_SETTINGS_SCREEN_H
#define YRB_APP_UNITS_SETTINGS_SCREEN_H

#include "YRB_SDL/basic_controls.h"
#include "YRB_SDL/sdl_interface.h"
#include "app/settings.h"

// The unit system (SI or imperial) and, for depths and for the lengths of
// 2D, 3D and CS projects, whether each shows in the large or the small unit
// of that system. It edits m_Settings, which the caller fills before the run
// and takes back after result 1; result 2 leaves without a change. Nothing
// is saved here.
class TUnitsSettingsScreen : public T_SDL_InterfaceEventSink
{
public:
    TUnitsSettingsScreen();

    void OnActivate() override;
    bool OnPush(T_SDL_Control* pControl) override;
    void OnClick(T_SDL_Control* pControl) override;
    void OnFocusChange(T_SDL_Control* pOld, T_SDL_Control* pNew) override;

    // The five labels, from m_Settings.
    void UpdateInterface();

    T_SDL_Interface m_Interface;
    T_SDL_LabelHighlightManager m_HighlightManager;
    TSettings m_Settings;
};

#endif
