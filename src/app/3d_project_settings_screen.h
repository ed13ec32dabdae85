#ifndef YRB_APP_3D_PROJECT_SETTINGS_SCREEN_H
#define YRB_APP_3D_PROJECT_SETTINGS_SCREEN_H

#include "YRB_SDL/basic_controls.h"
#include "YRB_SDL/sdl_interface.h"
#include "YRB_YTL/ystring.h"
#include "app/settings.h"

class TMessageSDL_Control;
class TProject;

// The size of a 3D grid's rectangle and the spacing of its lines, in the
// settings' 3D length unit, the sides always whole multiples of the spacing.
// For a new project the screen edits a copy of the live settings; OK hands
// the copy back to the live settings and saves them, unless the grid is too
// long for the antenna's recording points, and ends with 1; Cancel ends with
// 2 and changes nothing. For a recorded project it shows the project's grid
// as stored and has OK alone, which changes nothing.
class T_3D_ProjectSettingsScreen : public T_SDL_InterfaceEventSink
{
public:
    // A new project of that name.
    explicit T_3D_ProjectSettingsScreen(const char* pszName);
    // The grid of a recorded project.
    explicit T_3D_ProjectSettingsScreen(const TProject& Project);

    void OnActivate() override;
    bool OnPush(T_SDL_Control* pControl) override;
    void OnClick(T_SDL_Control* pControl) override;
    void OnFocusChange(T_SDL_Control* pOld, T_SDL_Control* pNew) override;

    // The screen from its definition, with the value labels paired with
    // their buttons. Control 102 must be a message control.
    void Init();
    // Both sides snapped to the line spacing.
    void UpdateGridValues();
    void UpdateInterface();
    // Whether the longer side stays below 281 of the antenna's recording
    // points; if not, the screen says so in its message control.
    bool CheckLimitation();

    T_SDL_Interface m_Interface;
    T_SDL_LabelHighlightManager m_LabelHighlightManager;
    TSettings m_Settings;
    YString m_ProjectName;
    const TProject* m_pProject = nullptr;

private:
    TUnits Units() const { return m_Settings.m_Units; }
    bool Small() const { return m_Settings.m_bSmall3D_LengthUnits; }
    unsigned Decimals() const;
    const char* UnitText() const;
    TSize<double>& GridSize() { return m_Settings.m_GridSizes[Units()][Small()]; }
    double& LineSpacing() { return m_Settings.m_dLineSpacings[Units()][Small()]; }
    // The nearest whole multiple of the line spacing within the side limits.
    double Snapped(double dSide) const;
    void EditSide(unsigned uLabel, double& dSide);
    void EditLineSpacing();
    void SetDefaultGrid();
    void Accept();

    TMessageSDL_Control* m_pMessage = nullptr;
};

#endif
