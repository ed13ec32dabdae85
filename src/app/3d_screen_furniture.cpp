/*
 * Lays out and labels the parts the 3D screens share around their data views, and holds back slow
 * redraws while a value is being edited. A screen registers its redraws with AddUpdate and starts
 * an edit through RunEdit; the step callback sets deadlines with Defer, OnIdle runs what has come
 * due, and RunEdit runs the rest once the result is stored. The callback installed in the thread's
 * project item tells OnIdle whose edit is running. The functions outside that class keep no state
 * of their own and work on the interface, view or project passed in.
 */
#include "app/3d_screen_furniture.h"

#include "YRB_SDL/basic_controls.h"
#include "YRB_SDL/sdl_interface.h"
#include "YRB_YTL/debug.h"
#include "YRB_YTL/event.h"
#include "YRB_YTL/time_globals.h"
#include "app/2d_project_screen.h"
#include "app/common.h"
#include "app/custom_controls.h"
#include "app/filters.h"
#include "app/project.h"
#include "app/project_tls_item.h"
#include "app/resource_uses.h"

#include <cstdlib>
#include <utility>

namespace
{

const int BORDER = 2;
// The views' values shrink this much while the project migrates.
const float MIGRATION_GAIN = 0.6f;
// The EM button's flash: focus on, off, on, off, each this long.
const unsigned FLASH_STEP_MS = 50;
// One blink is a step on and a step off: 2 x 2 x 50 ms = 200 ms.
const unsigned FLASH_BLINKS = 2;

// The control of that ID (which must exist) as a button; null for another kind.
TButtonSDL_Control* ButtonOrNull(T_SDL_Interface& Interface, unsigned uID)
{
    return dynamic_cast<TButtonSDL_Control*>(Interface[uID]);
}

// Both coordinate buttons, each checked before either changes.
std::pair<TButtonSDL_Control*, TButtonSDL_Control*> CoordButtons(T_SDL_Interface& Interface)
{
    TButtonSDL_Control* pXButton = ButtonOrNull(Interface, CONTROL_3D_X_COORD);
    TButtonSDL_Control* pYButton = ButtonOrNull(Interface, CONTROL_3D_Y_COORD);
    // The literal is a non-null pointer, so the pointer alone decides; the text is there to be
    // read in the failed condition.
    YRB_CHECK("Button control expected" && pXButton);
    YRB_CHECK("Button control expected" && pYButton);
    return {pXButton, pYButton};
}

} // namespace

// Borders lie wholly outside the view. For a view of (10, 20, 110, 70) the left border is (8, 20,
// 10, 70), the top (8, 18, 112, 20), the right (110, 20, 112, 70) and the bottom (8, 70, 112, 72).
void PlaceBorders(T_SDL_Interface& Interface, unsigned uView, unsigned uLeft, unsigned uTop,
                  unsigned uRight, unsigned uBottom)
{
    const TRect<int> V = Interface[uView]->GetRect();
    Interface[uLeft]->SetRect(TRect<int>(V.left - BORDER, V.top, V.left, V.bottom));
    Interface[uTop]->SetRect(TRect<int>(V.left - BORDER, V.top - BORDER, V.right + BORDER, V.top));
    Interface[uRight]->SetRect(TRect<int>(V.right, V.top, V.right + BORDER, V.bottom));
    Interface[uBottom]->SetRect(
        TRect<int>(V.left - BORDER, V.bottom, V.right + BORDER, V.bottom + BORDER));
}

void UpdateCoordButtonImages(T_SDL_Interface& Interface, TGridViewStage Stage)
{
    // Keep the lookup ahead of the stage test, so that a control of the wrong kind shows up at any
    // stage.
    const auto [pXButton, pYButton] = CoordButtons(Interface);
    if (Stage != GVS_PARALLEL_Y && Stage != GVS_PARALLEL_X)
        return;
    SetButtonLook(*pXButton, Stage == GVS_PARALLEL_Y);
    SetButtonLook(*pYButton, Stage == GVS_PARALLEL_X);
}

void SetCoordButtonsPlain(T_SDL_Interface& Interface)
{
    const auto [pXButton, pYButton] = CoordButtons(Interface);
    SetButtonLook(*pXButton, false);
    SetButtonLook(*pYButton, false);
}

void UpdateEM_ButtonImages(T_SDL_Interface& Interface, bool bEMView)
{
    TButtonSDL_Control* pButton = ButtonOrNull(Interface, CONTROL_3D_EM);
    YRB_CHECK("Button control expected" && pButton);
    SetButtonLook(*pButton, bEMView);
}

void FlashEM_Button(T_SDL_Interface& Interface, bool bEMView)
{
    if (!bEMView)
        return;
    T_SDL_Control* pButton = Interface[CONTROL_3D_EM];
    // Taken before the first blink, as the place the focus returns to at the end.
    const T_SDL_ControlIterator Focus = Interface.m_FocusedControl;
    for (unsigned u = 0; u < FLASH_BLINKS; ++u)
    {
        pButton->SetFocus();
        Sleep(FLASH_STEP_MS);
        pButton->RemoveFocus();
        // The last pause lets the final off phase be seen before the focus goes back.
        Sleep(FLASH_STEP_MS);
    }
    Interface.SetFocus(Focus, false);
}

// ---------------------------------------------------------------------------
// Deferred redraw

T_3D_DeferredRedraw::T_3D_DeferredRedraw(std::function<void(double)> EditValueCallback)
    : m_EditValueCallback(std::move(EditValueCallback))
{
}

// The number is the index in m_Updates and stays valid because entries are not removed. An update
// must not add another while it runs: growing the vector would invalidate the loops in RunEdit and
// OnIdle.
size_t T_3D_DeferredRedraw::AddUpdate(unsigned uDelayValueID, std::function<void()> Update)
{
    m_Updates.push_back({uDelayValueID, std::move(Update), NO_DEADLINE});
    return m_Updates.size() - 1;
}

void T_3D_DeferredRedraw::Defer(size_t szUpdate)
{
    // An unknown number throws std::out_of_range.
    TUpdate& Update = m_Updates.at(szUpdate);
    // A repeated call replaces the deadline. With a delay of 300 ms and steps at 0 and 200 ms, the
    // update is due at 500, not at 300.
    Update.m_qwDeadline = DeadlineAfter(Update.m_uDelayValueID);
}

void T_3D_DeferredRedraw::Cancel(size_t szUpdate)
{
    m_Updates.at(szUpdate).m_qwDeadline = NO_DEADLINE;
}

bool T_3D_DeferredRedraw::IsPending(size_t szUpdate) const
{
    return m_Updates.at(szUpdate).m_qwDeadline != NO_DEADLINE;
}

void T_3D_DeferredRedraw::RunEdit(const std::function<double()>& Edit,
                                  const std::function<void(double)>& Store)
{
    {
        // The inner block ends the callback's scope before the pending updates run, and Store
        // comes first so that they see the final value. If Edit or Store throws, the loop below is
        // skipped and the deadlines stay set.
        const TEditValueCallbackScope Callback(StaticEditValueCallback, this, nullptr);
        Store(Edit());
    }
    // The clock plays no part here. The deadline is tested as the loop reaches the entry, so an
    // update can still cancel a later one.
    for (TUpdate& Update : m_Updates)
        if (Update.m_qwDeadline != NO_DEADLINE)
            Run(Update);
}

void T_3D_DeferredRedraw::OnIdle()
{
    if (!IsOwnEditRunning())
        return;
    // Read once for the whole pass: an update that comes due while an earlier one runs waits for
    // the next pass.
    const uint64_t qwNow = g_TimeGlobals.GetMSEC();
    for (TUpdate& Update : m_Updates)
        if (Update.m_qwDeadline != NO_DEADLINE && qwNow >= Update.m_qwDeadline)
            Run(Update);
}

void T_3D_DeferredRedraw::StaticEditValueCallback(double dValue, void* pThis, void* /*pUnused*/)
{
    static_cast<T_3D_DeferredRedraw*>(pThis)->m_EditValueCallback(dValue);
}

bool T_3D_DeferredRedraw::IsOwnEditRunning() const
{
    // The function is the same for all objects of this class, so the context has to match too;
    // otherwise another screen's edit would pass for this one's.
    const TProjectTLS_Item& Item = TProjectTLS_Item::Get();
    return Item.m_pEditValueCallback == StaticEditValueCallback &&
           Item.m_pEditValueContext1 == this;
}

// The deadline goes first, so that an update that fails is not run again
// and again.
void T_3D_DeferredRedraw::Run(TUpdate& Update)
{
    // Clearing first also lets an update defer itself again: the new deadline survives the run.
    Update.m_qwDeadline = NO_DEADLINE;
    Update.m_Run();
}

// For a double argument this overload wins over the template, replacing its exact comparison with
// a tolerant one. A value within the tolerance is dropped and the old one kept.
bool StoreEditedValue(double& Setting, double dValue)
{
    if (Compare(Setting, dValue) == 0)
        return false;
    Setting = dValue;
    return true;
}

unsigned FocusedID(const T_SDL_Interface& Interface)
{
    const T_SDL_ControlIterator Focus = Interface.m_FocusedControl;
    return Focus.IsValid() ? (*Focus)->GetID() : UINT_MAX;
}

// ---------------------------------------------------------------------------
// Views and their values

void PlaceDataArea(TDataViewSDL_Control& View)
{
    const TRect<int> Inner = View.GetInnerRect();
    // Tested before the casts, since a negative coordinate would wrap to a huge unsigned value.
    YRB_CHECK(Inner.left >= 0 && Inner.top >= 0);
    View.m_DataRect =
        TRect<unsigned>(static_cast<unsigned>(Inner.left), static_cast<unsigned>(Inner.top),
                        static_cast<unsigned>(Inner.right), static_cast<unsigned>(Inner.bottom));
    DrawDataAndLines(View);
}

void DrawDataAndLines(const TDataViewSDL_Control& View)
{
    if (!View.CanDraw())
        return;
    // The picture goes first; drawn after the marker lines, it would cover them.
    View.DrawData(View.GetInnerRect());
    View.DrawLines();
}

void SetSideViewDepthAxis(TDataViewSDL_Control& View, const TProject& Project,
                          const TSegment<double>& DepthRange)
{
    const TProject::TSettings& S = Project.m_Settings;
    YRB_CHECK(S.m_pAntenna);
    const bool bSmall = S.GetSmallDepthUnits();
    // The same factor as in InDepthUnits, so the separation is in the unit of the depth range.
    const double dSeparation =
        S.m_pAntenna->m_dSeparation * g_UnitsConv[UNITS_SI][false][S.m_Units][bSmall];
    View.SetVertRange(DepthRange, false, YString("[") + GetUnitDesc(S.m_Units, bSmall) + "]", false,
                      dSeparation, S.GetRUnit(PT_3D, S.m_dSysCal), S.GetZSampKoef(PT_3D));
}

void SetSideViewPositionAxis(TDataViewSDL_Control& View, const TProject& Project,
                             TGridViewStage Stage)
{
    const TProject::TSettings& S = Project.m_Settings;
    const bool bSmall = S.m_bSmall3D_LengthUnits;
    const TSize<double>& Grid = S.m_GridSizes[S.m_Units][bSmall];
    // Lines parallel to Y run along the grid's height; any other stage is treated as X.
    const bool bAlongY = Stage == GVS_PARALLEL_Y;
    View.SetHorzRange(TSegment<double>(0, bAlongY ? Grid.height : Grid.width), false,
                      YString(bAlongY ? "Y [" : "X [") + GetUnitDesc(S.m_Units, bSmall) + "]");
}

// Starts from the rectangle the view has at the call, so the layout's rectangle must be in place
// first: a second call would fit the picture inside the result of the first.
void FitViewToGrid(TDataViewSDL_Control& View, const TProject& Project)
{
    const TProject::TSettings& S = Project.m_Settings;
    const TSize<double>& Grid = S.m_GridSizes[S.m_Units][S.m_bSmall3D_LengthUnits];
    const TRect<int> Outer = View.GetRect();
    const TRect<int> Inner = View.GetInnerRect();
    const double W = Inner.right - Inner.left;
    const double H = Inner.bottom - Inner.top;
    double w = W;
    double h = H;
    // Compares the proportions by cross-multiplying, which needs no division. An inner area of 400
    // x 300 and a grid of 50 x 20 give 15000 >= 8000, so the full width stays, h = 20 x 400 / 50 =
    // 160, and 70 pixels are left free above and below. A grid of zero width and height gets h =
    // 0.
    if (Grid.width * H >= Grid.height * W)
        h = Grid.width == 0 ? 0 : Grid.height * W / Grid.width;
    else
        w = Grid.height == 0 ? 0 : Grid.width * H / Grid.height;
    const double dLeft = Inner.left + (W - w) / 2;
    const double dTop = Inner.top + (H - h) / 2;
    const TRect<int> Fitted(static_cast<int>(dLeft), static_cast<int>(dTop),
                            static_cast<int>(dLeft + w), static_cast<int>(dTop + h));
    // Adds back the ruler margins measured before the change, so that the inner area, not the
    // outer one, takes the fitted proportions.
    View.SetRect(TRect<int>(Fitted.left - (Inner.left - Outer.left),
                            Fitted.top - (Inner.top - Outer.top),
                            Fitted.right + (Outer.right - Inner.right),
                            Fitted.bottom + (Outer.bottom - Inner.bottom)));
}

void SetTopViewAxes(TDataViewSDL_Control& View, const TProject& Project)
{
    const TProject::TSettings& S = Project.m_Settings;
    const bool bSmall = S.m_bSmall3D_LengthUnits;
    const TSize<double>& Grid = S.m_GridSizes[S.m_Units][bSmall];
    // Already holds the closing bracket; the axis labels supply the opening one.
    const YString Unit = GetUnitDesc(S.m_Units, bSmall) + "]";
    View.SetHorzRange(TSegment<double>(0, Grid.width), false, YString("X [") + Unit);
    View.SetVertRange(TSegment<double>(0, Grid.height), true, YString("Y [") + Unit, true, 0, 0, 0);
}

YString Format3D_Coordinate(const TProject::TSettings& Settings, double dPosition)
{
    // The * in the format takes its precision as an int, hence the cast.
    const int iDecimals =
        static_cast<int>(g_3D_CoordsPrecision[Settings.m_Units][Settings.m_bSmall3D_LengthUnits]);
    return YString::Formatted("%.*lf", iDecimals, dPosition);
}

YString FormatSignedAngle(int iAngle)
{
    // The sign is chosen separately because "%+d" would print zero as "+0"; std::abs keeps a minus
    // from appearing twice.
    return YString::Formatted("%s%d", iAngle < 0 ? "-" : iAngle > 0 ? "+" : "", std::abs(iAngle));
}

TSegment<double> InDepthUnits(const TProject& Project, const TSegment<double>& Metres)
{
    const TProject::TSettings& S = Project.m_Settings;
    const double dFactor = g_UnitsConv[UNITS_SI][false][S.m_Units][S.GetSmallDepthUnits()];
    return TSegment<double>(Metres.m_First * dFactor, Metres.m_Last * dFactor);
}

void GenerateTimeGain(TTimeGainFilter& Gain, const TResampMap& DepthMap, const TProject& Project)
{
    const TProject::TSettings& S = Project.m_Settings;
    YRB_CHECK(S.m_pAntenna);
    const TFiltersSettings& Filters = S.GetFiltersSettings(S.m_Depth);
    // The frequency step and the filter settings are both picked by m_Depth, and the step is
    // scaled by the calibration that SetSideViewDepthAxis also uses.
    Gain.Generate(DepthMap, S.m_pAntenna->m_FreqSteps[S.m_Depth] * S.m_dSysCal,
                  Filters.m_iTG_MaxLinCoef, Filters.m_iTG_MaxExpCoef, Filters.m_iTG_StartPoint,
                  S.m_iTimeGainValue);
}

float ViewGain(const TProject& Project)
{
    const TProject::TSettings& S = Project.m_Settings;
    // At contrast 0 the gain is 0.3, or 0.3 x 0.6 = 0.18 while migrating.
    return (S.m_bMigration ? MIGRATION_GAIN : 1.0f) *
           static_cast<float>(ContrastGain(S.m_iContrastValue));
}
