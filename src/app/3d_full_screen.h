#ifndef YRB_APP_3D_FULL_SCREEN_H
#define YRB_APP_3D_FULL_SCREEN_H

// The current depth slice of the evaluation's volume as one large top view,
// from the display's left edge: a cross-hair at "X-SLICE" and "Y-SLICE"
// with a circle of "RADIUS" around it, to size and place an object in the
// slice. The knob moves the cross-hair, the depth slice and the radius; the
// circle (with the cross-hair) and, for a project with EM, the EM view
// switch on and off; a screenshot of the view with its annotation goes to
// the project disk.
//
// The screen edits the project's "X-SLICE", "Y-SLICE", "Z-SLICE" and
// "RADIUS" in place, so the evaluation goes on with them, and stores the
// additional header when it is left (result 1).

#include "YRB_SDL/sdl_image.h"
#include "app/3d_top_view_screen.h"

class T_3D_FullScreen : public T_3D_TopViewScreen
{
public:
    T_3D_FullScreen(TProject& Project, T_3D_Matrix& Matrix);

    void OnActivate() override;
    bool OnPush(T_SDL_Control* pControl) override;
    void OnClick(T_SDL_Control* pControl) override;

    // Fitted into Rect, flush with the display's left edge, framed by its
    // borders, one marker line each way.
    void SetTopView(const TRect<int>& Rect) override;

    // The screenshot's layout: the view widened up to the definition's
    // right edge, the buttons hidden, the annotation shown.
    void PrepareScreenShot();
    void RestoreScreenShot();

    void UpdateInterface();
    void UpdateCircleButton();
    void UpdateTopViewCircle();
    void UpdateXCoordButtonText();
    void UpdateYCoordButtonText();
    void UpdateDepthButtonText();
    void UpdateRadiusButtonText();

    T_SDL_Image m_XCoordImage;
    T_SDL_Image m_YCoordImage;
    T_SDL_Image m_DepthImage;
    unsigned m_CircleColor;
    // Right edge of the top view's data area in a screenshot.
    unsigned m_szScreenShotRight;
    // The first depth slice below the ground surface: the depth button's
    // lowest.
    unsigned m_szMinDepthSlice = 0;

protected:
    void EditValueCallback(double dValue) override;

private:
    // The depth of "Z-SLICE" in the project's depth unit.
    double SliceDepth() const;
    // Small units (cm or in) in one of the project's 3D length unit.
    double SmallUnitsPerUnit() const;
    void EditRadius(T_SDL_Control* pButton);
    void SwitchCircle();
    void SwitchEMView();
    void TakeScreenShot();
    void ShowAnnotation();
};

#endif
