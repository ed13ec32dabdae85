#ifndef YRB_APP_3D_EVALUATION_SCREEN_H
#define YRB_APP_3D_EVALUATION_SCREEN_H

// The evaluation of a recorded 3D grid: the top view, a depth slab over the
// whole grid (radar or EM channel), and the side view, a section along one
// grid line, with the buttons that move the section, the slab and the
// looks. The 3D grid acquisition opens it right after the last line (ask on
// exit, after acquisition), the file list for a stored grid (neither).
//
// Activation lays the views out for the grid, then brings the processed
// volume up to date inside the processing box: from its caches when they
// were made for a side view of this height, otherwise built from the raw
// lines, cached and synced. It then pulls the stored slice positions,
// threshold and depth slice into the volume and draws. A header that cannot
// be written (a full disk) is shown under the error caption and the screen
// goes on: the processing's failure once its box has closed, together with
// the activation's own.
//
// Results: 1 left (also when the volume could not be made), 5 the operator
// asks for the next grid (after an acquisition only), 6 the grid's data
// could not be read (shown). Everything runs on the user-interface thread.

#include "YRB_SDL/sdl_image.h"
#include "YRB_SDL/sdl_interface.h"
#include "YRB_YTL/ystring.h"
#include "app/3d_matrix.h"
#include "app/3d_screen_furniture.h"
#include "app/3d_top_views.h"

#include <cstddef>
#include <functional>
#include <initializer_list>

class TProject;

class T_3D_EvaluationScreen : public T_SDL_InterfaceEventSink
{
public:
    // After an acquisition: the operator asks for the next grid.
    static constexpr int RESULT_NEXT_GRID = 5;

    // Controls 139 and 140 must be data views.
    T_3D_EvaluationScreen(TProject& Project, bool bAskOnExit, bool bAfterAcquisition);

    T_3D_EvaluationScreen(const T_3D_EvaluationScreen&) = delete;
    T_3D_EvaluationScreen& operator=(const T_3D_EvaluationScreen&) = delete;

    void OnActivate() override;
    // A gauge button runs its knob edit (the views follow deferred); every
    // press goes on to OnClick.
    bool OnPush(T_SDL_Control* pControl) override;
    // Leave, menu, EM view, grid settings and full-screen view.
    void OnClick(T_SDL_Control* pControl) override;
    void OnIdle() override;

    // For the processing box: the screen is the parameter.
    static int StaticProcessingDataCallback(void* pThis);
    // The volume made, loaded or built and cached, the slice positions
    // within it: 1; 2 when it cannot be made (shown); 6 when a line cannot
    // be read.
    int ProcessingDataCallback();
    // The grid's data could not be read: said, then the screen ends with 6.
    void ReportProjectError();

    // Buttons, texts and marker lines from the project's values.
    void UpdateInterface();
    void UpdateContrastButton();
    void UpdateTimeGainButton();
    void UpdateDepthButtonText();
    void UpdateXCoordButtonText();
    void UpdateYCoordButtonText();
    void UpdateAngleButtonText();
    void UpdateApertureButtonText();
    void UpdateThresholdButtonText();
    // The side view's depth axis from the depth range of the depth map.
    void UpdateYRuler();

    TProject& m_Project;
    T_3D_Matrix m_Matrix;
    T_SDL_Interface m_Interface;
    T_SDL_Image m_XCoordImage;
    T_SDL_Image m_YCoordImage;
    T_SDL_Image m_DepthImage;
    T_SDL_Image m_ContrastImage;
    T_SDL_Image m_TimeGainImage;
    T_SDL_Image m_AngleImage;
    T_SDL_Image m_ApertureImage;
    T_SDL_Image m_ThresholdImage;
    // The views with their maps, direction, time gain and line colours.
    T_3D_TopViews m_Views;
    // The deferred recomputes of the views while a value turns on the knob;
    // the knob edits hand it their steps (EditValueCallback).
    T_3D_DeferredRedraw m_Redraw{[this](double dValue) { EditValueCallback(dValue); }};
    unsigned m_szPointsX = 0;
    unsigned m_szPointsY = 0;
    // Rows of the side view's picture: the volume's depth slices.
    unsigned m_szViewHeight = 0;
    bool m_bAskOnExit;
    bool m_bAfterAcquisition;
    // The EM values' centre and scale.
    float m_fEMDC = 0;
    float m_fEMGain = 0;
    // The lowest depth slice the depth button offers: the first below the
    // ground surface.
    unsigned m_szMinDepthSlice = 0;
    // The failure of the processing's header save, kept while the processing
    // box is up.
    YString m_HeadersError;

protected:
    // A step of the focused gauge button's edit: the value stored, its text
    // and marker lines at once, the views it changes deferred.
    void EditValueCallback(double dValue);

private:
    // One knob edit of Setting by Editor, the result truncated toward zero.
    template <class T> void EditValue(T& Setting, const std::function<double()>& Editor);
    // The coordinate button of the side view's direction takes over before
    // its edit: its look, the marker lines, the side view deferred.
    void EnterStage(TGridViewStage Stage);
    // An aperture cannot go with a negative threshold: it becomes 0, shown
    // at once.
    void ZeroNegativeThreshold();
    // After a step that changed the value (bChanged): the button's text
    // (pText, if any), the deferred views, the marker lines when bLines.
    void FollowStep(bool bChanged, void (T_3D_EvaluationScreen::*pText)(),
                    std::initializer_list<T_3D_TopViews::TUpdate> Deferred, bool bLines);
    // The threshold's text with AGC and HFIR, which follow it.
    void UpdateThresholdStepText();
    // The threshold editor's range for the current aperture.
    TSegment<double> ThresholdRange() const;
    void Leave();
    void RunMenu();
    void RunEvalSettings();
    void RunSliceImages();
    void RunFullScreen();
    void RunGridSettings();
    void SwitchEMView();
    // After another screen changed values or the volume: buttons and views.
    void Refresh();
    // The list shown over the screen, the operator's row, the focus back on
    // the button that opened it.
    size_t ChooseRow(unsigned uList, int iLine, unsigned uButton);
    // The grid's proportions inside the top view's place, centred; its axes.
    void PlaceTopView();
    void FillMenuList(unsigned uList, int iLine, unsigned uFirstString);
    void PrepareMaps();
    void PrepareMarkerLines();
    void PrepareSideView();
    // The stored values the volume and the editors can take; all headers
    // saved with them.
    void LimitThreshold();
    void LimitDepthSlice();
    // Without EM the full-screen button takes the EM button's place too.
    void WidenFullScreenButton();
    void PrepareGaugeButtons();
    void DrawViews();
    // After the build: the EM readings placed on their lines, their range.
    void PrepareEM();
    // The chosen row of the leave list after an acquisition: 1, 5, or 0 to
    // stay.
    int ChooseLeaving();
    void Finish(int iResult);
};

#endif
