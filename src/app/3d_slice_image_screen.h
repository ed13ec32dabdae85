#ifndef YRB_APP_3D_SLICE_IMAGE_SCREEN_H
#define YRB_APP_3D_SLICE_IMAGE_SCREEN_H

// A series of radar top views of the evaluation's volume, one picture per
// depth from a start to an end depth at a fixed interval, saved into a new
// folder "<name>_S<nnn>" of the project disk, each picture the view alone
// with its depth written into its top edge. The knob sets the depths, the
// interval and the aperture ("THICKNESS", previewed on the view, at most 11
// here); the number of pictures follows at once.
//
// The screen writes "Z-SLICE" while a series runs and "THICKNESS" while the
// aperture is edited; both are back as they were when the screen ends
// (result 1), so the evaluation finds the project as it left it.

#include "YRB_SDL/basic_controls.h"
#include "app/3d_top_view_screen.h"

class T_3D_SliceImageScreen : public T_3D_TopViewScreen
{
public:
    // The third value is the evaluation's and not used.
    T_3D_SliceImageScreen(TProject& Project, T_3D_Matrix& Matrix, double dUnused);

    void OnActivate() override;
    bool OnPush(T_SDL_Control* pControl) override;
    void OnClick(T_SDL_Control* pControl) override;
    void OnFocusChange(T_SDL_Control* pOld, T_SDL_Control* pNew) override;

    // Fitted into Rect and centred in it, without marker lines.
    void SetTopView(const TRect<int>& Rect) override;

    // The series' layout: the view alone, as large as the display allows.
    void PrepareScreenShot();
    void RestoreScreenShot();
    // Creates "<Folder><Name>_S<n>/", n the next free number of the
    // project's series (an existing folder is taken as it is, a failure
    // shows at the first picture); answers its path.
    YString CreateSliceFolder(const YString& Folder, const YString& Name);
    // The depth in the view's top edge on the display, for the picture.
    void SetRulerTextDepth(double dDepth);
    void UpdateNSlicesLabel();
    void UpdateInterface();
    // The depth slice a series shows for a depth (depth unit): the slice of
    // its sample, kept inside [uFirst, uLast].
    unsigned SliceOfDepth(double dDepth, unsigned uFirst, unsigned uLast) const;

    // The smallest interval the editor gives, in the depth unit.
    static const double MIN_INTERVAL;

    T_SDL_LabelHighlightManager m_LabelHighlight;
    // The depths of the first and the last depth slice, in the depth unit.
    TSegment<double> m_DepthRange{1.0, 0.0};
    double m_dFromDepth = 0;
    double m_dToDepth = 0;
    double m_dInterval = 0;
    // The last series' folder.
    YString m_SliceFolder;
    unsigned m_szEntryAperture = 0;

protected:
    void EditValueCallback(double dValue) override;

private:
    void SaveSeries();
    void EditDepth(T_SDL_Control* pLabel, double& dValue, const TSegment<double>& Range);
};

#endif
