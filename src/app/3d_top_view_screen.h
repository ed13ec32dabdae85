#ifndef YRB_APP_3D_TOP_VIEW_SCREEN_H
#define YRB_APP_3D_TOP_VIEW_SCREEN_H

// What the two 3D screens that show one large top view of the evaluation's
// volume share: the full-screen view and the depth-slice image series. Both
// take the evaluation's project and volume by reference, lay out their top
// view (control 139) from the same fitting, take the number of depth slices
// from the data area of the hidden control 140, serve one deferred top-view
// update on the knob, and save pictures of the display to the project disk
// as the 2D profile screen saves its screenshots.
//
// Control 140's data area must be exactly as high as the volume has depth
// slices: the views map the depth slices onto its rows. Another height is a
// fault of the layout, a verification error before anything is drawn.

#include "YRB_SDL/sdl_interface.h"
#include "YRB_YTL/basic_bitypes.h"
#include "YRB_YTL/ystring.h"
#include "YRB_YTL/ystrings.h"
#include "app/3d_screen_furniture.h"
#include "app/3d_top_views.h"

class T_3D_Matrix;
class TDataViewSDL_Control;
class TProject;

class T_3D_TopViewScreen : public T_SDL_InterfaceEventSink
{
public:
    T_3D_TopViewScreen(const T_3D_TopViewScreen&) = delete;
    T_3D_TopViewScreen& operator=(const T_3D_TopViewScreen&) = delete;

    void OnIdle() override;

    // Places and sets up the top view inside Rect, a data area.
    virtual void SetTopView(const TRect<int>& Rect) = 0;

    // The display, or the top view's control rectangle alone, as the next
    // picture "<Folder><Name>_<n>.<ext>" (SaveScreenImage); false when it
    // could not be written.
    bool SaveImage(const YString& Folder, const YString& Name, bool bCropToView = false);
    // After a failed save: the failure the error text holds shown as a
    // picture that could not be written (ShowFileError), every header of
    // the open project written again (a full disk may have cut one that was
    // written meanwhile), the screen redrawn whole.
    void ReportScreenshotError();

    TProject& m_Project;
    T_3D_Matrix& m_Matrix;
    T_SDL_Interface m_Interface;
    // The screen's step handler comes from the deriving screen
    // (EditValueCallback); the views' deferred top view is served here.
    T_3D_DeferredRedraw m_Redraw;
    T_3D_TopViews m_Views;
    unsigned m_szPointsX = 0;
    unsigned m_szPointsY = 0;
    // Data-area height of control 140: the number of depth slices.
    unsigned m_szViewHeight = 0;
    // The top view's data area as the definition lays it out.
    TRect<int> m_TopViewRect;
    YStrings m_ScreenShotExts;

protected:
    // Screen uScreen of the resources; controls 139 and 140 must be data
    // views, and 140 is hidden from here on.
    T_3D_TopViewScreen(T_3D_ViewsKind Kind, unsigned uScreen, TProject& Project,
                       T_3D_Matrix& Matrix);

    virtual void EditValueCallback(double dValue) = 0;

    // What both screens do first on activation: the extensions, the grid's
    // points, control 140's height checked against the volume, the top view
    // laid out (SetTopView), the depth map of the slices.
    void ActivateViews();

    // The fitting shared by both layouts: Rect (a data area) cut to the
    // screen buffer, the largest area of the grid's proportions inside it,
    // centred, and the view's rulers around it; with bFlushLeft the view
    // then moves to the display's left edge.
    void PlaceTopView(const TRect<int>& Rect, bool bFlushLeft);
    // The axes in the grid's 3D length unit (Y upwards), uLines marker lines
    // each way placed out of sight, the data area and the maps of the grid
    // onto it.
    void SetUpTopView(unsigned uLines);
    // SetTopView, and the picture rendered anew when the data area moved or
    // changed its size: the screen buffer holds it where the area lies.
    void MoveTopView(const TRect<int>& Rect);

    TDataViewSDL_Control& TopView() const { return *m_Views.m_pTopView; }
    // The project's depth unit: the text and the decimals of a depth.
    YString FormatDepth(double dDepth) const;
};

#endif
