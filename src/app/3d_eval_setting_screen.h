#ifndef YRB_APP_3D_EVAL_SETTING_SCREEN_H
#define YRB_APP_3D_EVAL_SETTING_SCREEN_H

// The processing values of a whole recorded 3D grid (display gain,
// background removal, velocity, migration), adjusted against a preview: the
// recorded line through the evaluation's current slice position, in the
// direction of its side view, drawn as a depth section with a depth and a
// position ruler.
//
// The screen edits the evaluation's project in place. Accepted with a change
// it deletes the grid's processed-volume caches, keeps the values, stores
// the project's additional headers and ends with 1, upon which the
// evaluation builds the volume anew and stores them again; a header the
// disk refused is kept for the evaluation (m_HeadersError), which shows it
// with its own, once. Otherwise it puts the values back and ends with 2. It
// ends with 6 when the line cannot be read. From activation on the
// project's material is the configuration's "User-defined" one (its own
// when the configuration has none), and "AGC ON" and "HFIR ON" follow "THR
// LEVEL".
//
// Reading and filtering the line, and migrating it, runs at activation,
// after a velocity step while migrating and after migration is switched;
// the other steps only redo the background removal, the depth resampling,
// the time gain and the picture, deferred while the knob turns.

#include "YRB_SDL/sdl_image.h"
#include "YRB_SDL/sdl_interface.h"
#include "YRB_YTL/array.h"
#include "YRB_YTL/basic_bitypes.h"
#include "YRB_YTL/ystring.h"
#include "app/3d_screen_furniture.h"
#include "app/comdefs.h"
#include "app/data_profile.h"
#include "app/filters.h"

#include <cstddef>
#include <memory>

class TDataViewSDL_Control;
struct TMaterial;
class TProject;

class T_3D_EvalSettingScreen : public T_SDL_InterfaceEventSink
{
public:
    // Stage: the evaluation's side-view direction, GVS_PARALLEL_Y or
    // GVS_PARALLEL_X. Control 140 must be a data view.
    T_3D_EvalSettingScreen(TProject& Project, TGridViewStage Stage);

    T_3D_EvalSettingScreen(const T_3D_EvalSettingScreen&) = delete;
    T_3D_EvalSettingScreen& operator=(const T_3D_EvalSettingScreen&) = delete;

    void OnActivate() override;
    bool OnPush(T_SDL_Control* pControl) override;
    void OnClick(T_SDL_Control* pControl) override;
    void OnIdle() override;

    // For the processing box: the screen is the parameter.
    static int StaticProcessingDataCallback(void* pThis);

    // The values the screen may change, as they were at construction.
    struct TBackup
    {
        unsigned m_szNumDepthSlices;
        double m_dVelocity;
        int m_iContrastValue;
        int m_iDelmeanValue;
        bool m_bMigration;
    };

    void BackupSettings();
    // The backed-up values, the velocity then within the project's material.
    void RestoreSettings();
    // Migration, velocity (exactly), background or contrast changed.
    bool ParameterModified() const;
    void UpdateAGC_AndHFIR();
    void UpdateTimeGainFilter();
    // The depth map and the depth ruler for the project's velocity.
    void UpdateYRuler();
    // Reads the line, filters each trace, rebuilds the depth map and
    // migrates when the project does; the profile then holds the result.
    bool LoadProfile();
    // Once, inside the processing box: the line of the slice position read;
    // 1, 2 after memory ran short (shown), 6 when it cannot be read.
    int ProcessingDataCallback();
    // The preview from the processed line: background removal, depth
    // resampling, time gain and the picture; the line is read again first
    // when a change asked for it.
    void UpdateSideView();
    void UpdateInterface();
    // A knob step of the focused slider.
    void EditValueCallback(double dValue);
    // The line could not be read: said, then the screen ends with 6.
    void ReportProjectError();

    TProject& m_Project;
    T_SDL_Interface m_Interface;
    TDataViewSDL_Control* m_pSideView = nullptr;
    YString m_MigrationButtonText;
    T_SDL_Image m_GainImage;
    T_SDL_Image m_FilterImage;
    T_SDL_Image m_VelocityImage;
    // The traces of the line onto the side view's columns; the samples of a
    // trace onto its rows.
    TResampMap m_TraceResamp;
    TResampMap m_DepthResamp;
    unsigned m_szPointsX = 0;
    unsigned m_szPointsY = 0;
    unsigned m_szViewHeight = 0;
    // The depths of the first and the last row, in the depth unit.
    TSegment<double> m_DepthRange;
    TGridViewStage m_Stage;
    // The side view after gain and background steps, and after velocity
    // steps, which also clears the former: served in that order.
    T_3D_DeferredRedraw m_Redraw{[this](double dValue) { EditValueCallback(dValue); }};
    size_t m_szVelocityUpdate;
    size_t m_szSideViewUpdate;
    TTimeGainFilter m_TimeGain;
    // Each trace of the line resampled onto the rows, one view height apart.
    TArray<float, true> m_ResampledData;
    // The line's traces, one run of samples each, as the processing goes.
    TArray<float, true> m_FilteredData;
    TBackup m_Backup{};
    bool m_bReloadProfile = false;
    // The failure of the header save of an accepted change, for the
    // evaluation to show.
    YString m_HeadersError;
    std::unique_ptr<TDataProfile> m_pProfile;

private:
    unsigned Traces() const;
    unsigned SamplesPerTrace() const;
    const TRect<unsigned>& DataArea() const;
    unsigned DataHeight() const;
    // Of the line that the evaluation's slice position lies on.
    unsigned LineIndex() const;
    const TSegment<double>& VelocityRange() const;
    double ClampedVelocity(double dVelocity) const;
    // The configuration's "User-defined" material, when it has one, with the
    // velocity within its range.
    void UseUserDefinedMaterial();
    void PrepareSliders();
    void EditVelocity(double dValue);
    void Accept();
    // Both caches, each tried; a cache already gone is no error, any other
    // failure is shown.
    void RemoveCaches();
};

#endif
