#ifndef YRB_APP_MATERIAL_TYPE_SCREEN_H
#define YRB_APP_MATERIAL_TYPE_SCREEN_H

#include "YRB_SDL/sdl_interface.h"
#include "YRB_YTL/basic_bitypes.h"
#include "YRB_YTL/ystring.h"
#include "app/settings.h"

#include <climits>

class TSliderSDL_Control;

// The soil material and its velocity: one button per configured material,
// made from the layout's base button and shifted by an offset each, and one
// slider on which the pushed material's velocity is set. Works on its own
// copy of the settings; the caller reads m_Settings back after result 1.
// Results: 1 OK, 2 back or restore, 6 the migration screen lost the CU.
class TMaterialTypeScreen : public T_SDL_InterfaceEventSink
{
public:
    TMaterialTypeScreen(const TSettings& Settings, bool bKeepInitial);

    void OnActivate() override;
    bool OnPush(T_SDL_Control* pControl) override;
    void OnClick(T_SDL_Control* pControl) override;
    void OnFocusChange(T_SDL_Control* pOld, T_SDL_Control* pNew) override;

    static int GetIndexFromID(unsigned szID);
    int GetIndexFromFocus() const;
    // UINT_MAX: the focused material. Each false when no material has the focus.
    bool ReadVelocitySlider(unsigned szIndex);
    bool RestoreVelocity(unsigned szIndex);
    bool UpdateVelocitySlider(unsigned szIndex);
    void UpdateMaterialButtons();

    T_SDL_Interface m_Interface;
    TRect<int> m_SliderRect;
    TSize<int> m_MaterialButtonOffset;
    TSegment<YString> m_HumidRangeComments;
    TSegment<YString> m_NeutralRangeComments;
    TSegment<YString> m_FixedRangeComments;
    TSliderSDL_Control* m_pVelocitySlider = nullptr;
    bool m_bKeepInitial;
    const TMaterial* m_pInitialMaterial = nullptr;
    double m_dInitialVelocity = 0;
    double m_dPushVelocity = 0;
    unsigned m_szSelectedID = UINT_MAX;
    unsigned m_szPendingID = UINT_MAX;
    TSettings m_Settings;

private:
    void SetUpInterface();
    void Choose(T_SDL_Control* pButton);
    void Accept();
    void Migrate();
    void Restore();
    unsigned CurrentMaterialID() const;
    // The velocity the slider shows for the material, within its range.
    double OfferedVelocity(const TMaterial& Material) const;
    void EnableChoice(bool bEnabled);
    bool StoreVelocity(unsigned szIndex, double dVelocity);
};

#endif
