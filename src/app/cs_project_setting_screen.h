#ifndef YRB_APP_CS_PROJECT_SETTING_SCREEN_H
#define YRB_APP_CS_PROJECT_SETTING_SCREEN_H

#include "YRB_SDL/basic_controls.h"
#include "YRB_SDL/sdl_interface.h"
#include "YRB_YTL/ystring.h"

class TProject;

// The two values only a CS project has, set before its first profile: the
// spacing of the profiles along the base line and the side they leave it to.
// Both are changed in the project itself as they are edited, so a cancel
// (result 2) keeps what was changed; OK ends with 1. A view-only screen
// shows them and has OK alone.
class T_CS_ProjectSettingScreen : public T_SDL_InterfaceEventSink
{
public:
    T_CS_ProjectSettingScreen(TProject& Project, bool bViewOnly);

    void OnActivate() override;
    bool OnPush(T_SDL_Control* pControl) override;
    void OnClick(T_SDL_Control* pControl) override;
    void OnFocusChange(T_SDL_Control* pOld, T_SDL_Control* pNew) override;

    void Init();
    // The project's name and its line spacing with the unit.
    void UpdateInterface();
    // The text of the project's direction flag.
    void UpdateDirectionButton();

    T_SDL_Interface m_Interface;
    T_SDL_LabelHighlightManager m_LabelHighlightManager;
    const YString& m_ProjectName;
    TProject* m_pProject;
    bool m_bViewOnly;

private:
    // The project's line spacing, in its unit system's CS length unit.
    double& LineSpacing() const;
};

#endif
