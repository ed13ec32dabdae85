#ifndef YRB_APP_MIGRATION_SCREEN_H
#define YRB_APP_MIGRATION_SCREEN_H

// The screen that finds the ground's propagation velocity on live data. It
// records a 2D profile into the temporary project "projectNoSave" with the
// 2D screen's machinery and view, and, once a run has finished, offers two
// ways to judge a velocity on it: the hyperbola overlay, whose apex the
// operator moves onto a hyperbola of the data (buttons 141 and 142), and
// the migration of the shown traces. The velocity slider (165) changes the
// velocity for both; the overlay and the depth ruler follow when the knob
// rests, the migrated picture when the edit ends. Migration and overlay are
// never on together.
//
// Leaving with the exit button hands the velocity, the material, the
// migration switch and the three display values back to the settings the
// caller gave and deletes the temporary project; there is no cancel. An
// error closes the screen with 6, as does the time acquisition mode, which
// the screen refuses.

#include "YRB_SDL/sdl_image.h"
#include "YRB_YTL/ystring.h"
#include "app/2d_project_screen.h"
#include "app/hyperbola.h"

class TMigrationScreen : public T_2D_ProjectScreen
{
public:
    // The temporary project's name.
    static const char* const PROJECT_NAME;

    // Keeps the caller's settings (read at activation, written on exit) and
    // sets the screen up from its layout.
    explicit TMigrationScreen(TSettings& Settings);
    ~TMigrationScreen() override;

    void OnActivate() override;
    bool OnPush(T_SDL_Control* pControl) override;
    void OnClick(T_SDL_Control* pControl) override;

    // A fresh temporary project of the project's own settings, keeping the
    // display values; false after it reported the failure.
    bool NewProfile() override;
    // The display values, the material and the velocity of Source into the
    // caller's settings.
    void UpdateSettings(const TSettings& Source);
    // Switching migration on switches the overlay off.
    void SwitchMigration() override;
    void SwitchHyperbola();

    TSettings& m_CallerSettings;
    YString m_HyperbolaText;
    bool m_bHyperbola = false;
    // The overlay's apex, pixels from the top-left corner of the view's data
    // area.
    int m_HyperbolaX = 0;
    int m_HyperbolaY = 0;
    THyperbolaD m_Hyperbola;

protected:
    void UpdateInterface() override;
    void UpdateMigrationInterface() override;
    void UpdateDelayMigration() override;
    void EditFilterValue(double dValue) override;
    // The velocity slider keeps the overlay's hyperbola with it.
    bool EditSlider(T_SDL_Control* pControl) override;
    void DrawOverlay() override;

private:
    void Init();
    bool CreateProject(const TSettings& Settings);
    void SetupOverlay();
    // The project's velocity in metres per microsecond.
    double VelocityInMetres() const;
    void EditOverlay(T_SDL_Control* pControl);
    void EditVelocity(T_SDL_Control* pControl);
};

#endif
