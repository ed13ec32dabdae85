/*
 * Saves a series of top-view pictures, one per depth between two chosen depths, and edits the
 * values that define it. Activation lays out the views and takes the depth limits from them, and
 * knob edits then change the members while a step callback keeps the picture count and the preview
 * current. Saving hides the controls, enlarges the view, and for each depth sets the slice in the
 * project's settings, renders, writes the depth on the display and grabs it. The slice and the
 * aperture live in settings shared with the evaluation, so both are remembered and put back.
 */
#include "app/3d_slice_image_screen.h"

#include "YRB_SDL/sdl_consts.h"
#include "YRB_SDL/sdl_device_globals.h"
#include "YRB_SDL/sdl_draw.h"
#include "YRB_SDL/sdl_text.h"
#include "YRB_YTL/debug.h"
#include "YRB_YTL/folders.h"
#include "app/3d_matrix.h"
#include "app/common.h"
#include "app/custom_controls.h"
#include "app/directory.h"
#include "app/measuring_screen.h"
#include "app/message_screens.h"
#include "app/project.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"
#include "app/stepped_editors.h"

#include <algorithm>
#include <cmath>

namespace
{

// Series go to the top of the project disk.
const char* const SERIES_FOLDER = "/mnt/hda1/";
// The series' view keeps this far from the display's edges.
const int SERIES_MARGIN = 20;
// Limits the knob's range and also the aperture taken over on activation, so the editor starts
// inside its range.
const unsigned MAX_APERTURE = 11;
const TSteps<unsigned> APERTURE_STEPS{1, 1};
// The pictures' numbers count on this tolerance; the series itself compares
// its depths without it.
const double COUNT_TOLERANCE = 1e-8;

// Hidden while a series is saved, the view included.
const unsigned ID_BUTTONS[] = {CONTROL_SI_TITLE,
                               CONTROL_3D_TOP_VIEW,
                               CONTROL_SI_PREVIEW_CAPTION,
                               CONTROL_SI_FROM,
                               CONTROL_SI_FROM_VALUE,
                               CONTROL_SI_TO,
                               CONTROL_SI_TO_VALUE,
                               CONTROL_SI_INTERVAL,
                               CONTROL_SI_INTERVAL_VALUE,
                               CONTROL_3D_APERTURE,
                               CONTROL_SI_APERTURE_VALUE,
                               CONTROL_SI_HINT,
                               CONTROL_SI_COUNT,
                               CONTROL_SI_FOLDER_CAPTION,
                               CONTROL_PROJECT_NAME,
                               CONTROL_SI_SAVE,
                               CONTROL_CANCEL};

} // namespace

// Besides limiting the knob, this is the smallest divisor of the picture count and the bound below
// which SaveSeries does nothing. It is a number in the current depth unit, so its length changes
// with the unit.
const double T_3D_SliceImageScreen::MIN_INTERVAL = 0.1;

T_3D_SliceImageScreen::T_3D_SliceImageScreen(TProject& Project, T_3D_Matrix& Matrix,
                                             double /*dUnused*/)
    : T_3D_TopViewScreen(VIEWS_SLICE_IMAGES, SCREEN_3D_SLICE_IMAGES, Project, Matrix),
      m_LabelHighlight(m_Interface)
{
    // Pairs the button that takes the focus with the label that shows its value.
    m_LabelHighlight.m_Items.Add(1) = {CONTROL_SI_FROM, CONTROL_SI_FROM_VALUE};
    m_LabelHighlight.m_Items.Add(1) = {CONTROL_SI_TO, CONTROL_SI_TO_VALUE};
    m_LabelHighlight.m_Items.Add(1) = {CONTROL_SI_INTERVAL, CONTROL_SI_INTERVAL_VALUE};
}

// ---------------------------------------------------------------------------
// Activation and layout

// 5 cm in the depth unit, in whole units: 5 cm, 2 in. In metres and feet
// that is none, and a series would never get deeper: the editor's smallest
// interval instead.
void T_3D_SliceImageScreen::OnActivate()
{
    // Has to come first: it computes the depth range read below and the depth map from which the
    // time gain takes its length.
    ActivateViews();
    TProject::TSettings& S = m_Project.m_Settings;
    m_DepthRange = m_Views.m_DepthRange;
    m_dFromDepth = m_DepthRange.m_First;
    m_dToDepth = m_DepthRange.m_Last;
    const double dFiveCm = 5 * g_UnitsConv[UNITS_SI][true][S.m_Units][S.GetSmallDepthUnits()];
    // Adding 0.5 before the floor rounds to the nearest whole unit: 5 cm are 1.97 in, 2.47 after
    // the addition, so 2. In metres 0.05 becomes 0.55 and then 0, and MIN_INTERVAL wins.
    m_dInterval = std::max(std::floor(dFiveCm + 0.5), MIN_INTERVAL);
    m_SliceFolder = "<none>";
    // Remembered before the limit is applied, so that leaving brings back a larger value too: 15
    // on entry is 11 on this screen and 15 again after CONTROL_CANCEL.
    m_szEntryAperture = S.m_szThickness;
    S.m_szThickness = std::min(S.m_szThickness, MAX_APERTURE);
    UpdateInterface();
    // The gains go before the picture, because rendering the top view checks that the current
    // slice has an entry in the gain curve.
    m_Views.UpdateTimeGainFilter();
    m_Views.UpdateTopView();
    m_LabelHighlight.Update();
}

void T_3D_SliceImageScreen::OnFocusChange(T_SDL_Control* /*pOld*/, T_SDL_Control* /*pNew*/)
{
    m_LabelHighlight.Update();
}

void T_3D_SliceImageScreen::SetTopView(const TRect<int>& Rect)
{
    // The rectangle has to be set before the axes and maps are made, since the maps take their
    // sizes from the data area that results from it.
    PlaceTopView(Rect, false);
    SetUpTopView(0);
}

// ---------------------------------------------------------------------------
// The knob

bool T_3D_SliceImageScreen::OnPush(T_SDL_Control* pControl)
{
    TProject::TSettings& S = m_Project.m_Settings;
    switch (pControl->GetID())
    {
    case CONTROL_SI_FROM:
        // Each depth is the other's limit, so the two can meet but not cross. Equal depths are a
        // valid series of one picture.
        EditDepth(m_Interface[CONTROL_SI_FROM_VALUE], m_dFromDepth,
                  TSegment<double>(m_DepthRange.m_First, m_dToDepth));
        break;
    case CONTROL_SI_TO:
        EditDepth(m_Interface[CONTROL_SI_TO_VALUE], m_dToDepth,
                  TSegment<double>(m_dFromDepth, m_DepthRange.m_Last));
        break;
    case CONTROL_SI_INTERVAL:
        EditDepth(m_Interface[CONTROL_SI_INTERVAL_VALUE], m_dInterval,
                  TSegment<double>(MIN_INTERVAL, m_DepthRange.m_Last));
        break;
    case CONTROL_3D_APERTURE:
        // The first function runs the editor and the second stores its result, which arrives as a
        // double for this whole number too. While the knob turns, the steps come through
        // EditValueCallback instead.
        m_Redraw.RunEdit(
            [&]
            {
                return EditIntegerValue(m_Interface[CONTROL_SI_APERTURE_VALUE], S.m_szThickness,
                                        TSegment<unsigned>(1, MAX_APERTURE), APERTURE_STEPS,
                                        nullptr);
            },
            [&S](double dValue) { S.m_szThickness = static_cast<unsigned>(dValue); });
        break;
    default:
        break;
    }
    return true;
}

// Whatever the depth unit, the steps are those of the small units.
void T_3D_SliceImageScreen::EditDepth(T_SDL_Control* pLabel, double& dValue,
                                      const TSegment<double>& Range)
{
    const TProject::TSettings& S = m_Project.m_Settings;
    const bool bSmall = S.GetSmallDepthUnits();
    // dValue refers to one of the screen's depth members, the same one EditValueCallback writes on
    // every step, so the final result replaces the last step's value in place.
    m_Redraw.RunEdit(
        [&]
        {
            return EditFloatValue(
                pLabel, dValue, static_cast<unsigned>(g_DepthPrecision[S.m_Units][bSmall]), Range,
                g_DepthIntervalSteps[S.m_Units][true], GetUnitDesc(S.m_Units, bSmall));
        },
        [&dValue](double dResult) { dValue = dResult; });
}

// The number of pictures follows every step; the aperture's preview waits.
void T_3D_SliceImageScreen::EditValueCallback(double dValue)
{
    // The callback gets a bare number, so the focused button tells which value is being edited. A
    // new editor on this screen needs its case here as well as in OnPush.
    switch (FocusedID(m_Interface))
    {
    case CONTROL_SI_INTERVAL:
        m_dInterval = dValue;
        UpdateNSlicesLabel();
        break;
    case CONTROL_SI_FROM:
        m_dFromDepth = dValue;
        UpdateNSlicesLabel();
        break;
    case CONTROL_SI_TO:
        m_dToDepth = dValue;
        UpdateNSlicesLabel();
        break;
    case CONTROL_3D_APERTURE:
        // Rendering at every step would hold up the knob, so the picture is asked for through
        // Defer and drawn later from OnIdle.
        if (StoreEditedValue(m_Project.m_Settings.m_szThickness, dValue))
            m_Views.Defer(T_3D_TopViews::UPDATE_TOP_VIEW);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// What the screen shows

// As many pictures as the depths give when they add up exactly; the series
// may end one earlier (SaveSeries).
void T_3D_SliceImageScreen::UpdateNSlicesLabel()
{
    // The inner limit prevents a division by zero, the outer one keeps the conversion to unsigned
    // away from negative numbers. From 0 to 0.3 at 0.1 the quotient is 2.9999999999999996; the
    // tolerance lifts it over 3, and the label shows 4 rather than 3.
    const double dSteps =
        std::max(0.0, (m_dToDepth - m_dFromDepth) / std::max(m_dInterval, MIN_INTERVAL));
    const unsigned uCount = static_cast<unsigned>(std::floor(dSteps + COUNT_TOLERANCE)) + 1;
    UpdateButtonText(m_Interface[CONTROL_SI_COUNT], YString::Formatted("%u", uCount));
}

void T_3D_SliceImageScreen::UpdateInterface()
{
    // Rewrites the labels from the members, on activation and again after a series, when the new
    // folder's name has to appear.
    m_Interface.SetControlText(CONTROL_SI_FROM_VALUE, FormatDepth(m_dFromDepth));
    m_Interface.SetControlText(CONTROL_SI_TO_VALUE, FormatDepth(m_dToDepth));
    m_Interface.SetControlText(CONTROL_SI_INTERVAL_VALUE, FormatDepth(m_dInterval));
    UpdateNSlicesLabel();
    m_Interface.SetControlText(CONTROL_PROJECT_NAME, m_SliceFolder);
    m_Interface.SetControlText(CONTROL_SI_APERTURE_VALUE,
                               YString::Formatted("%u", m_Project.m_Settings.m_szThickness));
}

// ---------------------------------------------------------------------------
// Commands

void T_3D_SliceImageScreen::OnClick(T_SDL_Control* pControl)
{
    switch (pControl->GetID())
    {
    case CONTROL_CANCEL:
    {
        const T_SDL_RedrawLocker<T_SDL_Interface> Lock(m_Interface);
        // The aperture goes back before the headers are saved, so that they are written from the
        // project with the evaluation's own value.
        m_Project.m_Settings.m_szThickness = m_szEntryAperture;
        SaveHeadersShowingError(&m_Interface, m_Project, "", true);
        m_Interface.Deactivate(1);
        break;
    }
    case CONTROL_SI_SAVE:
        SaveSeries();
        break;
    default:
        break;
    }
}

// One picture per depth from the start depth on, as long as the depth does
// not pass the end depth (compared without tolerance). Each shows the slice
// of its depth, kept below the ground surface and inside the volume, and
// carries the depth it was taken for. An interval below the editor's
// smallest would never end: no series then.
void T_3D_SliceImageScreen::SaveSeries()
{
    // The tolerance lets an interval pass that rounding has left a hair under 0.1.
    if (m_dInterval < MIN_INTERVAL - COUNT_TOLERANCE)
        return;
    TProject::TSettings& S = m_Project.m_Settings;
    const unsigned N = m_Matrix.m_szNDepthSlices;
    // The shallowest slice a picture may show. SliceOfDepth raises smaller results to it, so
    // depths at or above the ground all give this slice.
    const unsigned uFirst = static_cast<unsigned>(FirstDepthSliceBelowGround(
        N, S.GetZSample(S.m_pAntenna, S.m_Depth), m_Project.GetSamplesPerTrace()));
    // The layout is made once for the whole series; inside the loop just the slice, the picture
    // and the depth text change.
    PrepareScreenShot();
    const YString Folder = CreateSliceFolder(SERIES_FOLDER, S.m_Name);
    // The loop overwrites the evaluation's slice, so it is kept here for the end of the series.
    const unsigned uSlice = S.m_szZSlice;
    double d = m_dFromDepth;
    // The test stands at the end, so there is at least one picture even when both depths are
    // equal. From 0 to 10 at 5 the pictures are for 0, 5 and 10; the next depth, 15, ends the
    // loop.
    do
    {
        S.m_szZSlice = SliceOfDepth(d, uFirst, N - 1);
        // The order matters: rendering draws over the view, so the text has to follow it, and both
        // must be on the display before SaveImage grabs it.
        m_Views.UpdateTopView();
        SetRulerTextDepth(d);
        // Advanced after the text has used the depth, so the loop's test looks at the next
        // picture. Repeated addition gathers rounding errors: three steps of 0.1 give
        // 0.30000000000000004, which is already past an end depth of 0.3.
        d += m_dInterval;
        if (!SaveImage(Folder, S.m_Name, true))
        {
            // A failed picture ends the series, but the code after the loop still runs and
            // restores slice and layout.
            ReportScreenshotError();
            break;
        }
    } while (m_dToDepth >= d);
    // Has to precede RestoreScreenShot, which renders the top view from this setting.
    S.m_szZSlice = uSlice;
    RestoreScreenShot();
    UpdateInterface();
    // The focus is set after the buttons are visible again, since the series had hidden them.
    m_Interface.SetFocus(m_Interface.GetControl(CONTROL_CANCEL), false);
}

// Goes from the depth unit to metres, from metres to a sample, and from the sample to the slice at
// the same fraction of the trace. With 256 slices and 512 samples per trace, sample 100 gives 256
// * 100 / 512 = slice 50.
unsigned T_3D_SliceImageScreen::SliceOfDepth(double dDepth, unsigned uFirst, unsigned uLast) const
{
    const TProject::TSettings& S = m_Project.m_Settings;
    const double dMetres = dDepth * g_UnitsConv[S.m_Units][S.GetSmallDepthUnits()][UNITS_SI][false];
    const int iSample = S.GetSampleOfDepthMeter(PT_3D, S.m_dSysCal, dMetres);
    const double dSlice = static_cast<double>(m_Matrix.m_szNDepthSlices) *
                          (static_cast<double>(iSample) / m_Project.GetSamplesPerTrace());
    // Compared as a double, before the conversion, because a negative value must not be converted
    // to unsigned. Fractions are cut off, so a depth belongs to the slice it falls into.
    if (dSlice < uFirst)
        return uFirst;
    return dSlice > uLast ? uLast : static_cast<unsigned>(dSlice);
}

YString T_3D_SliceImageScreen::CreateSliceFolder(const YString& Folder, const YString& Name)
{
    // For a project "A" and number 7 the folder is "A_S007". The bare name is kept for the label,
    // while the path returned ends in a slash because SaveImage puts the file name directly behind
    // it.
    const unsigned uNumber = UniqueIndexFileName(Folder, Name + "_S");
    m_SliceFolder = YString::Formatted("%s_S%03u", static_cast<const char*>(Name), uNumber);
    const YString Path = Folder + m_SliceFolder + "/";
    CreateFolder(Path, true);
    return Path;
}

// Centred over the view, never left of it, a line below its top edge; on
// the display, where the picture is grabbed.
void T_3D_SliceImageScreen::SetRulerTextDepth(double dDepth)
{
    const YString Text = Resources().GetString(STRING_SLICE_DEPTH) + ": " + FormatDepth(dDepth);
    _sge_TTFont* pFont = Resources().GetFont(FONT_SLICE_DEPTH)->m_pFont;
    // Measured at the origin, so Ink.left and Ink.top are the distances from the text position to
    // the first inked pixel. Subtracting them when drawing puts the ink exactly into the box: with
    // Ink.left 2 and x0 350 the text starts at 348.
    const TRect<int> Ink = GetSDL_TextRect(pFont, Text, TPoint<int>(0, 0));
    const TRect<int> View = TopView().GetRect();
    const int x0 = std::max(View.left, (View.left + View.right - Ink.GetWidth()) / 2);
    const int y0 = View.top + 1;
    const TRect<int> Box(x0, y0, x0 + Ink.GetWidth(), y0 + Ink.GetHeight());
    SDL_Surface* pScreen = GetSDL_Screen();
    // Set before the fill, so that background and text are both confined to the box.
    const T_SDL_Clipper Clip(pScreen, Box);
    FillSDL_Image(pScreen, Box, Resources().GetColor(COLOR_SLICE_DEPTH_BG), true);
    T_SDL_SurfaceLocker Lock(pScreen);
    DrawSDL_SingleLineText(pScreen, pFont, Text, TPoint<int>(x0 - Ink.left, y0 - Ink.top),
                           Resources().GetColor(COLOR_SLICE_DEPTH_TEXT));
}

// ---------------------------------------------------------------------------
// The series' layout

void T_3D_SliceImageScreen::PrepareScreenShot()
{
    // The view is in this list too, so it stays hidden while it gets its new place.
    for (const unsigned uID : ID_BUTTONS)
        m_Interface[uID]->Show(false);
    // Redrawn with the controls hidden, so that their old picture does not remain around the
    // enlarged view.
    m_Interface.Redraw(true);
    const TSize<unsigned>& Display = g_SDL_Consts.m_Resolution;
    // This rectangle is for the data area; PlaceTopView adds the rulers outside it. A display of
    // 800 x 600 gives (20, 20) to (780, 580).
    SetTopView(TRect<int>(SERIES_MARGIN, SERIES_MARGIN,
                          static_cast<int>(Display.width) - SERIES_MARGIN,
                          static_cast<int>(Display.height) - SERIES_MARGIN));
    TopView().Show(true);
}

void T_3D_SliceImageScreen::RestoreScreenShot()
{
    for (const unsigned uID : ID_BUTTONS)
        m_Interface[uID]->Show(true);
    // Uses the data area recorded by ActivateViews, so the screen must have been activated. The
    // maps change size with it, which is why the picture is rendered again below.
    SetTopView(m_TopViewRect);
    m_Interface.Redraw(true);
    m_Views.UpdateTopView();
}
