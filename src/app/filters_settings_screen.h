#ifndef YRB_APP_FILTERS_SETTINGS_SCREEN_H
#define YRB_APP_FILTERS_SETTINGS_SCREEN_H

#include "YRB_SDL/basic_controls.h"
#include "YRB_SDL/sdl_interface.h"
#include "app/comdefs.h"
#include "app/settings.h"
#include "app/trace_preview.h"

// The trace filters of the current antenna and depth range (the band
// filter and the time gain) and the overall time gain, each step of each
// edit shown at once on a live trace. It edits a copy of the settings it is
// given and hands it back only through m_Settings: 1 accepted, 2 cancelled,
// 6 the CU link was lost (a running edit ends first). It asks nothing and
// saves nothing.
class TFiltersSettingsScreen : public T_SDL_InterfaceEventSink
{
public:
    TFiltersSettingsScreen(const TSettings& Settings, TProjectType ProjectType);

    void OnActivate() override;
    bool OnPush(T_SDL_Control* pControl) override;
    void OnClick(T_SDL_Control* pControl) override;
    void OnFocusChange(T_SDL_Control* pOldControl, T_SDL_Control* pNewControl) override;
    void OnIdle() override;

    void UpdateInterface();
    void UpdateTraceSettings() { m_Preview.UpdateTraceSettings(); }
    // Each step of an edit, with the value so far.
    void EditFilterValueCallback(double dValue);
    static void StaticEditFilterValueCallback(double dValue, void* pThis, void*);

    TSettings m_Settings;
    TProjectType m_ProjectType;
    T_SDL_Interface m_Interface;
    T_SDL_LabelHighlightManager m_HighlightManager;
    TTracePreview m_Preview;
    // The trace view's row of the gain's start point.
    int m_TG_StartRow = -1;

private:
    T_SDL_Interface& SetUpInterface();
    // The value a button edits, and storing it.
    unsigned GetValue(unsigned uButton) const;
    void SetValue(unsigned uButton, unsigned uValue);
    void EditValue(unsigned uButton);
    void SetStartMarker(int iRow);
    unsigned FocusedID() const;
    TFiltersSettings& Filters()
    {
        return m_Settings.InternalGetFiltersSettings(m_Settings.m_Depth);
    }
    const TFiltersSettings& Filters() const
    {
        return m_Settings.GetFiltersSettings(m_Settings.m_Depth);
    }
};

#endif
