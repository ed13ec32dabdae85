#ifndef YRB_APP_2D_PROJECT_SCREEN_H
#define YRB_APP_2D_PROJECT_SCREEN_H

// The 2D profile screen on the measuring screens' core.
//
// T_2D_ProjectScreen adds the 2D screen's run control (Start, Stop, OnIdle,
// OnTimer, the start/stop button), the loader callback with migration, the
// velocity slider and the migration controls, and is the 2D profile screen
// itself: its layout, labels, screenshots and stored-profile mode. The
// migration screen derives from it with a layout and activation of its own
// and switches off what it does not do through T2D_ScreenTraits.

#include "YRB_SDL/sdl_image.h"
#include "YRB_YTL/basic_bitypes.h"
#include "YRB_YTL/ystring.h"
#include "YRB_YTL/ystrings.h"
#include "app/measuring_screen.h"

#include <cstdint>

class TMessageSDL_Control;
class T_SDL_Control;

// What the migration screen leaves out of the 2D screen's run control.
struct T2D_ScreenTraits
{
    // Start and Stop enable and disable the marker button.
    bool m_bMarkerButton = true;
    // The flush timer prints its line.
    bool m_bPrintSync = true;
    // A finished run ends with the shell command "sync".
    bool m_bSyncAtEnd = true;
};

// The 2D profile screen: it records new profiles one after the other, or
// shows a stored one, with the run control and view pipeline the migration
// screen shares. Built with the traits, it is only that shared part, which
// needs controls 2, 73, 102, 108, 164, 165, 198 and (with the marker button)
// 223; the deriving screen sets up its own layout and activation.
//
// The display values (background, contrast, time gain, migration, velocity
// and material) live in the project's settings while the screen is open and
// go back to the live settings on the exit and with each new profile, never
// from a stored profile.
class T_2D_ProjectScreen : public TMeasuringScreen
{
public:
    // A screen that records a new profile.
    T_2D_ProjectScreen();
    // A screen that shows the stored profile Name in Folder (empty: the top
    // of the project disk); an empty name records a new profile.
    T_2D_ProjectScreen(YString Name, YString Folder);
    T_2D_ProjectScreen(const TMeasScreenTraits& Traits, const T2D_ScreenTraits& ScreenTraits);
    // Ends a run that records as its stop does (EndLeftRecording).
    ~T_2D_ProjectScreen() override;

    void OnActivate() override;
    void OnClick(T_SDL_Control* pControl) override;

    // The project closed with its headers and display values kept, and the
    // next one of the live settings created with the same EM channel; false
    // after it reported the failure.
    virtual bool NewProfile();
    // The display as a picture file "<Folder><Name>_<n>.<ext>", n the next
    // free three-digit index over all screenshot extensions, ext the live
    // setting's; false when it could not be written.
    bool SaveImage(const YString& Folder, const YString& Name);

    // Controls 102 and 108 of m_Interface into m_pMessage and m_pMeasView;
    // call after m_Interface was set up.
    void BindControls();

    void Start();
    void Stop();
    void OnIdle() override;
    void OnTimer(unsigned uID) override;

    // The loader callback of the view with migration, and the visible reload
    // around what the view shows.
    bool LoaderCallback(TSegment<unsigned> Range, unsigned uRows, bool bWithEM,
                        int iDirection) override;
    void ReloadVisible();
    // The ring's traces processed anew without migration.
    void ReloadDatabuffer();
    virtual void UpdateDelayMigration();
    // Depth scale and depth ruler for the project's velocity.
    void UpdateMeasRuler(bool bRebuildMap);
    // A velocity edit ended: the depth scale follows when the velocity
    // changed since the map was built.
    void VelocityEditEnded();
    virtual void UpdateMigrationInterface();
    void UpdateStartStopButton();

    // m_pMaterial and m_pUserMaterial for the open project.
    void BindMaterials();
    // A velocity the operator chose (settings' unit system): the project
    // keeps its material while the velocity lies within its range and takes
    // the user-defined one otherwise; the velocity is kept within the chosen
    // material's range. The material label follows.
    void UpdateMaterialAndVelocity(double dVelocity);
    // Control 72: the project's name.
    void UpdateNameLabel();

    // The pictures of the display-filter sliders and of the velocity slider.
    void PrepareSliders();
    // The velocity slider (165) edited with a live preview, the velocity then
    // kept within the project's material; true when its whole part changed.
    bool EditVelocitySlider(T_SDL_Control* pControl);
    // The velocity slider's range: the user-defined material's.
    const TSegment<double>& VelocityRange() const;

    T2D_ScreenTraits m_ScreenTraits;
    TMessageSDL_Control* m_pMessage = nullptr;
    YString m_MigrationText;
    bool m_bViewOnly = false;
    uint64_t m_MigrationDeadline = NO_DEADLINE;
    bool m_bMigration = false;
    bool m_bShowMarkers = true;
    bool m_bDataRecorded = false;
    // The project's material when the screen opened it, and the
    // configuration's "User-defined" one, whose range the velocity slider
    // spans; without such a material the project's own stands in for it.
    const TMaterial* m_pMaterial = nullptr;
    const TMaterial* m_pUserMaterial = nullptr;
    T_SDL_Image m_VelocityImage;
    // The stored profile shown and its folder; empty while recording.
    YString m_ProfileName;
    YString m_ProfileFolder;
    // Every extension a screenshot may have, for the next free index.
    YStrings m_ScreenshotExts;

protected:
    // Labels, start/stop button, migration controls and project name.
    virtual void UpdateInterface();
    void DrawOverlay() override;
    // The live preview of the focused slider.
    void EditFilterValue(double dValue) override;
    // The velocity slider besides the display-filter ones.
    bool EditSlider(T_SDL_Control* pControl) override;
    // The run controls the migration screen shares: start/stop, the
    // migration switch and the new profile, recorded at once; false for any
    // other control.
    bool ClickRunControl(unsigned uID);
    virtual void SwitchMigration();
    // The end of a run: headers, buttons, the whole profile in the view.
    void FinishRun();
    // The end of a run the screen is left with: headers and "sync"; false
    // when a header failed.
    bool FinishLeftRun();
    // A failed run's profile keeps headers that count its traces.
    void SaveRunHeaders() override;
    bool LoadRun(const TSegment<unsigned>& Run, bool bWithEM);
    void ShowMigrationNotice();

private:
    void Init();
    // The profile's headers and data files at its start; false once the
    // screen is closing.
    bool CreateProfileFiles();
    // A new profile: the general settings, the EM check and the project;
    // false once the screen is closing.
    bool StartNewProfile();
    bool CreateNextProject(bool bEM);
    bool OpenStoredProfile();
    // A stored profile in the view; false once the screen is closing.
    bool ShowStoredProfile();
    void Leave();
    void ShowMigrationControls(bool bShow);
    void TakeScreenshot();
    // The view across the display's width; the offset is moved back where
    // the profile's end would leave the wider view part empty.
    void WidenView();
    void RestoreView(const TRect<int>& Rect, unsigned uOffset);
    // The current local time burnt into the display under the view; the
    // rectangle it covers.
    TRect<int> DrawTimeStamp();
};

#endif
