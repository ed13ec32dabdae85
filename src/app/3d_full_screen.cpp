/*
 * Lets the knob change the project's slice and radius settings in place while one large top view
 * follows them. OnPush starts an edit for the pressed button; EditValueCallback takes each step,
 * picks the setting by the focused button and redraws only what depends on it. OnClick carries the
 * commands: leaving, screenshot, EM view and circle. The stage, the EM flag and the circle flag
 * live in m_Views and are shared by nearly all methods, so a flag must be changed before the
 * update methods that read it run. A screenshot rearranges the same controls for a moment and then
 * puts them back.
 */
#include "app/3d_full_screen.h"

#include "YRB_SDL/sdl_common.h"
#include "YRB_SDL/sdl_control.h"
#include "YRB_YTL/date_time.h"
#include "YRB_YTL/debug.h"
#include "YRB_YTL/string_conv.h"
#include "app/3d_matrix.h"
#include "app/common.h"
#include "app/custom_controls.h"
#include "app/empty_button_processor.h"
#include "app/helpers.h"
#include "app/measuring_screen.h"
#include "app/message_screens.h"
#include "app/project.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"
#include "app/stepped_editors.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace
{

// Screenshots go to the top of the project disk.
const char* const SCREENSHOT_FOLDER = "/mnt/hda1/";
const unsigned CIRCLE_COLOR = 0x0AFF0A;
// In grid points, not in lengths: with a point interval of 0.05 a step of 10 moves the cross-hair
// by 0.5.
const TSteps<double> COORD_STEPS{10, 1};
// In depth slices, the rows of the volume, so the depth behind one step depends on the grid.
const TSteps<double> DEPTH_STEPS{20, 1};
// A rounding to whole small units that keeps an exact half up.
const double ROUNDING_TOLERANCE = 1e-8;

// Hidden while a screenshot is taken, and the annotation shown then.
const unsigned ID_BUTTONS[] = {CONTROL_FS_CIRCLE, CONTROL_3D_X_COORD, CONTROL_3D_Y_COORD,
                               CONTROL_3D_EM,     CONTROL_SCREENSHOT, CONTROL_CANCEL,
                               CONTROL_FS_RADIUS, CONTROL_3D_DEPTH};
const unsigned SCREENSHOT_LABELS[] = {
    CONTROL_PROJECT_NAME, CONTROL_FS_TIME,    CONTROL_FS_CAPTION,   CONTROL_FS_DEPTH_LABEL,
    CONTROL_FS_X_CAPTION, CONTROL_FS_X_LABEL, CONTROL_FS_Y_CAPTION, CONTROL_FS_Y_LABEL};

const T_SDL_InterfaceDefinition& Definition()
{
    return Resources().GetInterfaceDef(SCREEN_3D_FULL_SCREEN);
}

// A position along X or Y of the grid point, in the 3D length unit.
YString CoordText(const TProject::TSettings& S, unsigned uPoint)
{
    // The star in the format reads an int from the variable arguments, hence the cast. Point 12 at
    // an interval of 0.25 with two decimals gives "3.00".
    return YString::Formatted(
        "%.*lf", static_cast<int>(g_3D_CoordsPrecision[S.m_Units][S.m_bSmall3D_LengthUnits]),
        uPoint * S.m_dPointInterval);
}

YString WithUnit(const YString& Value, const YString& Unit)
{
    return Value + " " + Unit;
}

} // namespace

T_3D_FullScreen::T_3D_FullScreen(TProject& Project, T_3D_Matrix& Matrix)
    : T_3D_TopViewScreen(VIEWS_FULL_SCREEN, SCREEN_3D_FULL_SCREEN, Project, Matrix),
      m_CircleColor(CIRCLE_COLOR), m_szScreenShotRight(ReadFromString<unsigned>(
                                       Definition().GetExtraValue("DataViewMaxRightAtScreenShot")))
{
    // The line colours belong to the inherited m_Views, so they are set here and not in the
    // initializer list.
    m_Views.m_PrimaryLineColor = ReadRGB(Definition().GetExtraValue("PrimaryLineColor"));
    m_Views.m_SecondaryLineColor = ReadRGB(Definition().GetExtraValue("SecondaryLineColor"));
}

// ---------------------------------------------------------------------------
// Activation and layout

void T_3D_FullScreen::OnActivate()
{
    // Must come first: the ranges below use the point counts and the view height, which this class
    // does not set itself.
    ActivateViews();
    TProject::TSettings& S = m_Project.m_Settings;
    // The stage that goes with the X button in OnPush. Each activation starts with it and with the
    // radar picture, whatever was shown before.
    m_Views.m_Stage = GVS_PARALLEL_Y;
    m_Views.m_bEMView = false;
    if (!m_Project.HasEM())
        m_Interface[CONTROL_3D_EM]->Show(false);
    // The settings are indices, so the last valid one is the count less one: 200 points give 0 to
    // 199. Subtracting 1.0 does this in floating point, where an unsigned count of 0 would not
    // wrap around.
    PrepareXCoordButton(m_Interface[CONTROL_3D_X_COORD], m_XCoordImage, S.m_szXSlice,
                        TSegment<double>(0, m_szPointsX - 1.0));
    PrepareYCoordButton(m_Interface[CONTROL_3D_Y_COORD], m_YCoordImage, S.m_szYSlice,
                        TSegment<double>(0, m_szPointsY - 1.0));
    PrepareDepthButton(m_Interface[CONTROL_3D_DEPTH], m_DepthImage, S.m_szZSlice,
                       TSegment<double>(0, m_szViewHeight - 1.0));
    // Kept for OnPush, where it is the lower end of the depth edit.
    m_szMinDepthSlice = static_cast<unsigned>(FirstDepthSliceBelowGround(
        m_szViewHeight, S.GetZSample(S.m_pAntenna, S.m_Depth), m_Project.GetSamplesPerTrace()));
    // Set before UpdateInterface, which enables the coordinate and radius buttons by this flag.
    m_Views.m_bCircle = true;
    TopView().ShowCircle();
    T_SDL_Control* pRadius = m_Interface[CONTROL_FS_RADIUS];
    // The small unit, whatever length unit the project uses, because UpdateRadiusButtonText always
    // converts the diameter to small units.
    pRadius->SetText(WithUnit(pRadius->GetText(), GetUnitDesc(S.m_Units, true)));
    m_Views.UpdateTimeGainFilter();
    UpdateInterface();
    m_Views.UpdateTopView();
    UpdateTopViewCircle();
    m_Views.UpdateLines();
    m_Interface.SetFocus(m_Interface.GetControl(CONTROL_FS_CIRCLE), false);
}

void T_3D_FullScreen::SetTopView(const TRect<int>& Rect)
{
    PlaceTopView(Rect, true);
    const unsigned B = CONTROL_3D_TOP_VIEW_BORDERS;
    // The borders are four controls with consecutive IDs, so the resource numbering must keep them
    // together. They are placed after the view because they frame its new position.
    PlaceBorders(m_Interface, CONTROL_3D_TOP_VIEW, B, B + 1, B + 2, B + 3);
    SetUpTopView(1);
    if (!m_Project.HasEM())
        return;
    // Both directions are needed only for EM readings; without EM the method has already returned.
    m_Views.m_EMXResamp.AllocateLinear(m_Project, TEmResampMap::EM_MODE_X);
    m_Views.m_EMYResamp.AllocateLinear(m_Project, TEmResampMap::EM_MODE_Y);
}

// ---------------------------------------------------------------------------
// The knob

bool T_3D_FullScreen::OnPush(T_SDL_Control* pControl)
{
    TProject::TSettings& S = m_Project.m_Settings;
    const auto Edit = [this](unsigned& uSetting, const std::function<double()>& Editor)
    {
        // The value comes back as a double and is cut toward zero to a whole index. The editors
        // passed in capture locals of OnPush by reference, so they must not be kept beyond this
        // call.
        m_Redraw.RunEdit(Editor,
                         [&uSetting](double dValue) { uSetting = static_cast<unsigned>(dValue); });
    };
    const auto Stage = [this](TGridViewStage Stage)
    {
        // The buttons are reset only when the direction really changes; pressing the same button
        // again goes straight to its edit.
        if (m_Views.m_Stage == Stage)
            return;
        m_Views.m_Stage = Stage;
        SetCoordButtonsPlain(m_Interface);
    };
    switch (pControl->GetID())
    {
    case CONTROL_3D_X_COORD:
        Stage(GVS_PARALLEL_Y);
        Edit(S.m_szXSlice,
             [&]
             {
                 return ProcessXCoordButton(pControl, S.m_szXSlice,
                                            TSegment<double>(0, m_szPointsX - 1.0), COORD_STEPS);
             });
        break;
    case CONTROL_3D_Y_COORD:
        // The pairing is crosswise: the Y position belongs to the section parallel to X, and the X
        // position to the one parallel to Y.
        Stage(GVS_PARALLEL_X);
        Edit(S.m_szYSlice,
             [&]
             {
                 return ProcessYCoordButton(pControl, S.m_szYSlice,
                                            TSegment<double>(0, m_szPointsY - 1.0), COORD_STEPS);
             });
        break;
    case CONTROL_3D_DEPTH:
        // In the EM view the press leaves the depth slice as it is and points to the EM button
        // instead.
        if (m_Project.HasEM() && m_Views.m_bEMView)
            FlashEM_Button(m_Interface, true);
        else
            Edit(S.m_szZSlice,
                 [&]
                 {
                     return ProcessDepthButton(
                         pControl, S.m_szZSlice,
                         TSegment<double>(m_szMinDepthSlice, m_szViewHeight - 1.0), DEPTH_STEPS);
                 });
        break;
    case CONTROL_FS_RADIUS:
        EditRadius(pControl);
        break;
    default:
        break;
    }
    // Returned for the buttons without an edit too; the work of those is in OnClick.
    return true;
}

// The radius starts at a whole number of small units, at least one, and
// moves by half ones, so the diameter shown moves by whole ones; the circle
// stays within the grid's shorter side.
void T_3D_FullScreen::EditRadius(T_SDL_Control* pButton)
{
    TProject::TSettings& S = m_Project.m_Settings;
    // f counts small units in one length unit and s is the reverse. For metres and centimetres f
    // is 100 and s is 0.01; if the project already uses the small unit, both are 1.
    const double f = SmallUnitsPerUnit();
    const double s = g_UnitsConv[S.m_Units][true][S.m_Units][S.m_bSmall3D_LengthUnits];
    // With f = 100 a radius of 0.254 becomes floor(25.4 + 0.5) / 100 = 0.25, shown as a diameter
    // of 50. The tolerance keeps a stored 25.4999999999 rounding up to 26, and the maximum keeps a
    // tiny or zero radius at one small unit.
    S.m_dRadius = std::max(std::floor(f * S.m_dRadius + 0.5 + ROUNDING_TOLERANCE) / f, 1 / f);
    // The editor reports its start value, which now equals the setting:
    // without this the circle would keep the radius it had before.
    UpdateTopViewCircle();
    m_Views.UpdateLines();
    UpdateRadiusButtonText();
    const TSize<double>& Grid = S.m_GridSizes[S.m_Units][S.m_bSmall3D_LengthUnits];
    // Half the shorter side is the largest radius: a grid of 10 by 6 allows up to 3. The lower
    // end, half a small unit, is a diameter of 1.
    const TSegment<double> Range(s / 2, std::min(Grid.width, Grid.height) / 2);
    m_Redraw.RunEdit(
        [&] {
            // The second step is half a small unit, so with s = 0.01 a radius of 0.25 goes to
            // 0.255 and the diameter shown from 50 to 51.
            return ProcessEmptyButton(pButton, S.m_dRadius, Range, {s, s / 2}, false);
        },
        [&S](double dValue) { S.m_dRadius = dValue; });
}

void T_3D_FullScreen::EditValueCallback(double dValue)
{
    TProject::TSettings& S = m_Project.m_Settings;
    const unsigned uFocused = FocusedID(m_Interface);
    switch (uFocused)
    {
    case CONTROL_3D_X_COORD:
    case CONTROL_3D_Y_COORD:
    {
        const bool bX = uFocused == CONTROL_3D_X_COORD;
        // Both settings have the same type, so the choice yields the setting itself and the value
        // is stored in the project, not in a copy. An unchanged value ends the step without a
        // redraw.
        if (!StoreEditedValue(bX ? S.m_szXSlice : S.m_szYSlice, dValue))
            return;
        UpdateTopViewCircle();
        if (bX)
            UpdateXCoordButtonText();
        else
            UpdateYCoordButtonText();
        // The position only moves the circle and the lines over the picture, so no recompute of
        // the top view is asked for here.
        m_Views.UpdateLines();
        break;
    }
    case CONTROL_3D_DEPTH:
        if (!StoreEditedValue(S.m_szZSlice, dValue))
            return;
        UpdateDepthButtonText();
        // A new slice needs a new picture. That is deferred so that the knob can go on turning,
        // while text and lines follow at once.
        m_Views.Defer(T_3D_TopViews::UPDATE_TOP_VIEW);
        m_Views.UpdateLines();
        break;
    case CONTROL_FS_RADIUS:
        if (!StoreEditedValue(S.m_dRadius, dValue))
            return;
        UpdateTopViewCircle();
        m_Views.UpdateLines();
        UpdateRadiusButtonText();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Commands

void T_3D_FullScreen::OnClick(T_SDL_Control* pControl)
{
    switch (pControl->GetID())
    {
    case CONTROL_CANCEL:
    {
        const T_SDL_RedrawLocker<T_SDL_Interface> Lock(m_Interface);
        // Saved before Deactivate, while the interface is still up to show an error. The outcome
        // is not looked at: the screen ends with 1 either way, and the settings stay changed in
        // the project.
        SaveHeadersShowingError(&m_Interface, m_Project, "", true);
        m_Interface.Deactivate(1);
        break;
    }
    case CONTROL_SCREENSHOT:
        TakeScreenShot();
        break;
    case CONTROL_3D_EM:
        if (m_Project.HasEM())
            SwitchEMView();
        break;
    case CONTROL_FS_CIRCLE:
        SwitchCircle();
        break;
    default:
        break;
    }
}

void T_3D_FullScreen::SwitchEMView()
{
    m_Views.m_bEMView = !m_Views.m_bEMView;
    {
        // Keeps the control from redrawing between the two updates, so the new picture and its
        // lines appear together.
        const T_SDL_RedrawLocker<T_SDL_Control> Lock(TopView());
        m_Views.UpdateTopView();
        m_Views.UpdateLines();
    }
    UpdateEM_ButtonImages(m_Interface, m_Views.m_bEMView);
}

// Off, the picture is computed anew so that nothing of the circle stays.
void T_3D_FullScreen::SwitchCircle()
{
    m_Views.m_bCircle = !m_Views.m_bCircle;
    if (m_Views.m_bCircle)
    {
        UpdateTopViewCircle();
        m_Views.UpdateLines();
    }
    else
    {
        m_Views.UpdateLines();
        m_Views.UpdateTopView();
    }
    // The circle flag also decides the on or off text and which buttons are enabled, so these are
    // refreshed after the switch.
    UpdateInterface();
}

void T_3D_FullScreen::TakeScreenShot()
{
    PrepareScreenShot();
    // The layout is restored after a failed save as well, once the error has been reported.
    if (!SaveImage(SCREENSHOT_FOLDER, m_Project.m_Settings.m_Name))
        ReportScreenshotError();
    RestoreScreenShot();
}

// ---------------------------------------------------------------------------
// What the screen shows

void T_3D_FullScreen::UpdateTopViewCircle()
{
    const TProject::TSettings& S = m_Project.m_Settings;
    // The slices are indices while the circle is placed in lengths: slice 40 at an interval of
    // 0.05 puts the centre at 2.0. The radius is already in that unit.
    if (m_Views.m_bCircle)
        TopView().SetCircle(S.m_szXSlice * S.m_dPointInterval, S.m_szYSlice * S.m_dPointInterval,
                            S.m_dRadius, m_CircleColor);
    else
        TopView().HideCircle();
}

void T_3D_FullScreen::UpdateInterface()
{
    // Held to the end of the method, because the look, the text and the enabled state of these two
    // buttons all change below.
    const T_SDL_RedrawLocker<T_SDL_Control> LockX(*m_Interface[CONTROL_3D_X_COORD]);
    const T_SDL_RedrawLocker<T_SDL_Control> LockY(*m_Interface[CONTROL_3D_Y_COORD]);
    SetCoordButtonsPlain(m_Interface);
    UpdateEM_ButtonImages(m_Interface, m_Views.m_bEMView);
    UpdateXCoordButtonText();
    UpdateYCoordButtonText();
    UpdateDepthButtonText();
    UpdateRadiusButtonText();
    UpdateCircleButton();
    m_Interface[CONTROL_3D_EM]->Show(m_Project.HasEM());
    // Without the circle there is no cross-hair to place or size, so only the depth stays
    // editable.
    for (const unsigned uID : {CONTROL_3D_X_COORD, CONTROL_3D_Y_COORD, CONTROL_FS_RADIUS})
        m_Interface[uID]->Enable(m_Views.m_bCircle);
}

// The text up to the separator and the character after it, then on or off.
void T_3D_FullScreen::UpdateCircleButton()
{
    T_SDL_Control* pButton = m_Interface[CONTROL_FS_CIRCLE];
    const YString Text = pButton->GetText();
    const size_t szFound = Text.Find(':');
    // The not-found value is mapped by hand, since narrowing a size_t has to give exactly the
    // value that the check below compares with.
    const unsigned pos = szFound == YRB_NPOS ? UINT_MAX : static_cast<unsigned>(szFound);
    YRB_CHECK("Expected separator not found ':'" && pos != UINT_MAX);
    // For "Circle: off" the colon is at 6, so the first 8 characters, "Circle: ", are kept. The
    // separator survives, and the next call finds it again.
    pButton->SetText(Text.Left(pos + 2) + GetOnOffString(m_Views.m_bCircle));
}

void T_3D_FullScreen::UpdateXCoordButtonText()
{
    UpdateButtonText(m_Interface[CONTROL_3D_X_COORD],
                     CoordText(m_Project.m_Settings, m_Project.m_Settings.m_szXSlice));
}

void T_3D_FullScreen::UpdateYCoordButtonText()
{
    UpdateButtonText(m_Interface[CONTROL_3D_Y_COORD],
                     CoordText(m_Project.m_Settings, m_Project.m_Settings.m_szYSlice));
}

void T_3D_FullScreen::UpdateDepthButtonText()
{
    const TProject::TSettings& S = m_Project.m_Settings;
    UpdateButtonText(
        m_Interface[CONTROL_3D_DEPTH],
        YString::Formatted("%.*lf",
                           static_cast<int>(g_DepthPrecision[S.m_Units][S.GetSmallDepthUnits()]),
                           SliceDepth()));
}

// The circle's diameter in small units.
void T_3D_FullScreen::UpdateRadiusButtonText()
{
    const TProject::TSettings& S = m_Project.m_Settings;
    UpdateButtonText(m_Interface[CONTROL_FS_RADIUS],
                     YString::Formatted("%.*lf",
                                        static_cast<int>(g_3D_RadiusPrecision[S.m_Units][true]),
                                        2 * S.m_dRadius * SmallUnitsPerUnit()));
}

// The sample of the slice's row, in whole samples as the depth map counts.
double T_3D_FullScreen::SliceDepth() const
{
    const TProject::TSettings& S = m_Project.m_Settings;
    // At least 1, so that a depth map without rows does not lead to a division by zero.
    const unsigned uOutputs = std::max(1u, m_Views.m_DepthResamp.GetNOut());
    // Multiplied before dividing, and the remainder dropped: 512 samples, slice 100 and 300 rows
    // give 51200 / 300 = 170. Dividing first would lose far more, as 512 / 300 is 1.
    const unsigned uSample = m_Project.GetSamplesPerTrace() * S.m_szZSlice / uOutputs;
    // The depth comes in metres and is converted to the project's depth unit, the same one whose
    // precision UpdateDepthButtonText uses.
    return S.GetDepthOfSampleMeters(PT_3D, S.m_dSysCal, static_cast<int>(uSample)) *
           g_UnitsConv[UNITS_SI][false][S.m_Units][S.GetSmallDepthUnits()];
}

double T_3D_FullScreen::SmallUnitsPerUnit() const
{
    const TProject::TSettings& S = m_Project.m_Settings;
    return g_UnitsConv[S.m_Units][S.m_bSmall3D_LengthUnits][S.m_Units][true];
}

// ---------------------------------------------------------------------------
// Screenshots

void T_3D_FullScreen::PrepareScreenShot()
{
    for (const unsigned uID : ID_BUTTONS)
        m_Interface[uID]->Show(false);
    // Only the right edge changes. m_TopViewRect itself is left alone, since RestoreScreenShot
    // goes back to it.
    MoveTopView(TRect<int>(m_TopViewRect.left, m_TopViewRect.top,
                           static_cast<int>(m_szScreenShotRight), m_TopViewRect.bottom));
    // Circle and lines are set again because the view has just changed its size.
    if (m_Views.m_bCircle)
        UpdateTopViewCircle();
    m_Views.UpdateLines();
    ShowAnnotation();
    for (const unsigned uID : SCREENSHOT_LABELS)
        m_Interface[uID]->Show(true);
    // Last, so that the whole new layout is drawn before TakeScreenShot saves the image.
    m_Interface.Redraw(true);
}

void T_3D_FullScreen::ShowAnnotation()
{
    const TProject::TSettings& S = m_Project.m_Settings;
    TDateTime Now;
    unsigned uMilliseconds;
    Now.GetCurrentLocal(uMilliseconds);
    // The precision pads with zeros, so five past nine in the morning reads "09:05:00" and the
    // texts keep one length.
    m_Interface.SetControlText(CONTROL_FS_TIME,
                               YString::Formatted("%.4u-%.2u-%.2u %.2u:%.2u:%.2u", Now.GetYear(),
                                                  Now.GetMonth(), Now.GetDay(), Now.GetHour(),
                                                  Now.GetMinute(), Now.GetSecond()));
    m_Interface.SetControlText(CONTROL_PROJECT_NAME, S.m_Name);
    const YString Unit = GetUnitDesc(S.m_Units, S.m_bSmall3D_LengthUnits);
    m_Interface.SetControlText(CONTROL_FS_X_LABEL, WithUnit(CoordText(S, S.m_szXSlice), Unit));
    m_Interface.SetControlText(CONTROL_FS_Y_LABEL, WithUnit(CoordText(S, S.m_szYSlice), Unit));
    m_Interface.SetControlText(CONTROL_FS_DEPTH_LABEL, FormatDepth(SliceDepth()));
}

// The circle's switch clicked twice over: circle, lines and buttons as the
// circle's state wants them.
void T_3D_FullScreen::RestoreScreenShot()
{
    for (const unsigned uID : SCREENSHOT_LABELS)
        m_Interface[uID]->Show(false);
    for (const unsigned uID : ID_BUTTONS)
        m_Interface[uID]->Show(true);
    // The loop above shows every button, including the EM button, which a project without EM must
    // not offer.
    if (!m_Project.HasEM())
        m_Interface[CONTROL_3D_EM]->Show(false);
    MoveTopView(m_TopViewRect);
    // The click below flips the flag back, so it ends as it was: on becomes off here and on again
    // in SwitchCircle, which refreshes the view for that state on the way.
    m_Views.m_bCircle = !m_Views.m_bCircle;
    OnClick(m_Interface[CONTROL_FS_CIRCLE]);
    m_Interface.Redraw(true);
    // The focused button was among those hidden, so the focus is given back explicitly.
    m_Interface.SetFocus(m_Interface.GetControl(CONTROL_SCREENSHOT), false);
}
