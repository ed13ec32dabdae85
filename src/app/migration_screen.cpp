/*
 * Records a 2D profile into a scratch project and, once the run has finished, lets the operator
 * view it migrated or with a hyperbola laid over it. Activation builds the project from the
 * caller's settings, and the exit button hands the display values back to them. m_bMigration is
 * mirrored in the project's settings, and switching either view on switches the other off. While
 * an overlay position is edited, EditFilterValue only stores the value and sets a deadline;
 * UpdateDelayMigration redraws once that has passed.
 */
#include "app/migration_screen.h"

#include "YRB_SDL/sdl_control.h"
#include "YRB_YTL/debug.h"
#include "YRB_YTL/time_globals.h"
#include "app/common.h"
#include "app/custom_controls.h"
#include "app/empty_button_processor.h"
#include "app/helpers.h"
#include "app/message_screens.h"
#include "app/project_device_globals.h"
#include "app/project_tls_item.h"
#include "app/resource_uses.h"
#include "app/stepped_editors.h"

#include <cmath>

// The project under this name lasts for one visit: it is removed on activation before being
// created anew, and again by the exit button.
const char* const TMigrationScreen::PROJECT_NAME = "projectNoSave";

namespace
{

// The migration screen records no EM, GPS or markers, prints nothing while
// it flushes and runs no "sync" after a run.
TMeasScreenTraits MigrationTraits()
{
    TMeasScreenTraits Traits;
    Traits.m_bSetGPSPosition = false;
    return Traits;
}

T2D_ScreenTraits MigrationScreenTraits()
{
    T2D_ScreenTraits Traits;
    Traits.m_bMarkerButton = false;
    Traits.m_bPrintSync = false;
    Traits.m_bSyncAtEnd = false;
    return Traits;
}

const TSteps<double> OVERLAY_STEPS = {10, 1};
// The overlay's column range lies this far left of the data area.
const int OVERLAY_X_SHIFT = 20;

} // namespace

TMigrationScreen::TMigrationScreen(TSettings& Settings)
    : T_2D_ProjectScreen(MigrationTraits(), MigrationScreenTraits()), m_CallerSettings(Settings)
{
    Init();
}

TMigrationScreen::~TMigrationScreen()
{
    // Stopped here because this class's members still exist in the destructor's body and are
    // destroyed right after it.
    StopMeasThread();
}

void TMigrationScreen::Init()
{
    m_Interface.Setup(Resources().GetInterfaceDef(SCREEN_MIGRATION));
    BindControls();
    // Both captions are read once, before an on/off text is attached. UpdateMigrationInterface
    // builds each label from them, so the suffixes do not pile up.
    m_MigrationText = m_Interface[CONTROL_MIGRATION]->GetText();
    m_HyperbolaText = m_Interface[CONTROL_OVERLAY_SWITCH]->GetText();
    m_LastTimeGainValue = -1;
}

bool TMigrationScreen::CreateProject(const TSettings& Settings)
{
    const TProject::TSettings ProjectSettings(Settings, PROJECT_NAME, PT_2D, GetCU_SysCal(PT_2D),
                                              false, 0, 0);
    if (m_Project.Create(ProjectSettings))
        return true;
    ReportProjectError();
    return false;
}

void TMigrationScreen::OnActivate()
{
    // Leftovers of an earlier visit go before a project of the same name is created.
    TProject::Remove(PROJECT_NAME);
    if (!CreateProject(m_CallerSettings))
        return;
    BindMaterials();
    PrepareSliders();
    // The acquisition mode is read from the project's settings, so this test has to follow
    // CreateProject. In time mode the screen ends with 6 before any overlay or view is set up.
    if (m_Project.m_Settings.m_AcqMode == AM_TIME)
    {
        ShowMessage(Resources().GetString(STRING_ERROR_CAPTION),
                    Resources().GetString(STRING_MIGRATION_TIME_MODE), &m_Interface, nullptr);
        m_Interface.Deactivate(6);
        return;
    }
    SetupOverlay();
    m_bMigration = false;
    m_Project.m_Settings.m_bMigration = false;
    m_bProjectError = m_bLinkError = m_bFinished = false;
    m_CurPos = 0;
    SetupView();
    m_FiltersDeadline = m_MigrationDeadline = NO_DEADLINE;
    UpdateInterface();
}

// The overlay starts hidden with its apex in the middle of the data area: an area of 600 by 400
// puts it at 300, 200, counted from the area's corner.
void TMigrationScreen::SetupOverlay()
{
    m_bHyperbola = false;
    const TRect<int> Data = m_pMeasView->GetDataRect();
    m_Hyperbola.Initiate(m_Project.m_Settings, Data);
    m_Hyperbola.SetVelocity(VelocityInMetres(), false);
    m_HyperbolaX = m_Hyperbola.m_X = Data.GetWidth() / 2;
    m_HyperbolaY = m_Hyperbola.m_Y = Data.GetHeight() / 2;
}

// The same conversion as in TMigrationGeometry::Of, so the overlay and the migration work from one
// velocity whatever units the project uses.
double TMigrationScreen::VelocityInMetres() const
{
    const TProject::TSettings& S = m_Project.m_Settings;
    return S.m_dVelocity * g_UnitsConv[S.m_Units][false][UNITS_SI][false];
}

// ---------------------------------------------------------------------------
// Edits

bool TMigrationScreen::OnPush(T_SDL_Control* pControl)
{
    const unsigned uID = pControl->GetID();
    if (uID != CONTROL_OVERLAY_X && uID != CONTROL_OVERLAY_Y)
        return T_2D_ProjectScreen::OnPush(pControl);
    EditOverlay(pControl);
    return true;
}

bool TMigrationScreen::EditSlider(T_SDL_Control* pControl)
{
    if (pControl->GetID() != CONTROL_MIGRATION_VELOCITY)
        return TMeasuringScreen::EditSlider(pControl);
    EditVelocity(pControl);
    return true;
}

// The ranges are the view's data area in display coordinates, while the apex
// counts from the area's corner; what falls outside the area is not drawn.
void TMigrationScreen::EditOverlay(T_SDL_Control* pControl)
{
    const TRect<int> Data = m_pMeasView->GetDataRect();
    const bool bX = pControl->GetID() == CONTROL_OVERLAY_X;
    // With a data area from 100 to 700 across, X runs from 80 to 680; Y takes the top and bottom
    // unshifted.
    const TSegment<double> Range =
        bX ? TSegment<double>(Data.left - OVERLAY_X_SHIFT, Data.right - OVERLAY_X_SHIFT)
           : TSegment<double>(Data.top, Data.bottom);
    // A reference to the member that EditFilterValue also writes during the preview; the editor's
    // result, cut to a whole number, is stored last and stands.
    int& iApex = bX ? m_HyperbolaX : m_HyperbolaY;
    m_MigrationDeadline = NO_DEADLINE;
    {
        const TEditValueCallbackScope Preview(StaticEditFilterValueCallback, this, nullptr);
        iApex = static_cast<int>(ProcessEmptyButton(pControl, iApex, Range, OVERLAY_STEPS, !bX));
    }
    // A deadline left by the last preview value is dropped, since the reload below already shows
    // the final position.
    m_MigrationDeadline = NO_DEADLINE;
    ReloadVisible();
}

void TMigrationScreen::EditVelocity(T_SDL_Control* pControl)
{
    const bool bWholeChanged = EditVelocitySlider(pControl);
    // Done even while the overlay is hidden, so that it has the current velocity when it is
    // switched on.
    m_Hyperbola.SetVelocity(VelocityInMetres(), false);
    if (bWholeChanged || m_bHyperbola)
        ReloadVisible();
}

// The value comes without its control, so the focused control decides what it means. Each new
// overlay position sets the deadline afresh, which lets a quick series of steps end in one redraw
// instead of one per step.
void TMigrationScreen::EditFilterValue(double dValue)
{
    switch (FocusedID())
    {
    case CONTROL_OVERLAY_X:
        m_HyperbolaX = static_cast<int>(dValue);
        m_MigrationDeadline = DeadlineAfter(VALUE_OVERLAY_DELAY);
        break;
    case CONTROL_OVERLAY_Y:
        m_HyperbolaY = static_cast<int>(dValue);
        m_MigrationDeadline = DeadlineAfter(VALUE_OVERLAY_DELAY);
        break;
    case CONTROL_MIGRATION_VELOCITY:
        T_2D_ProjectScreen::EditFilterValue(dValue);
        // After the base call, so that a velocity the base stores in the project's settings is the
        // one read here.
        m_Hyperbola.SetVelocity(VelocityInMetres(), false);
        break;
    default:
        T_2D_ProjectScreen::EditFilterValue(dValue);
        break;
    }
}

void TMigrationScreen::UpdateDelayMigration()
{
    if (!IsOwnEditorOpen() || m_MigrationDeadline == NO_DEADLINE ||
        g_TimeGlobals.GetMSEC() < m_MigrationDeadline)
        return;
    // Cleared before the work, so one deadline gives one redraw.
    m_MigrationDeadline = NO_DEADLINE;
    const unsigned uID = FocusedID();
    if (uID == CONTROL_OVERLAY_X || uID == CONTROL_OVERLAY_Y)
        ReloadVisible();
    else if (uID == CONTROL_MIGRATION_VELOCITY)
    {
        if (m_bHyperbola)
            ReloadVisible();
        UpdateMeasRuler(true);
    }
}

// ---------------------------------------------------------------------------
// Buttons

void TMigrationScreen::OnClick(T_SDL_Control* pControl)
{
    if (!TakesClicks())
        return;
    const unsigned uID = pControl->GetID();
    if (ClickRunControl(uID))
        return;
    switch (uID)
    {
    // The display values are taken from the settings held in memory, which are read here after the
    // project's removal by name.
    case CONTROL_MEAS_EXIT:
        TProject::Remove(PROJECT_NAME);
        UpdateSettings(m_Project.m_Settings);
        m_Interface.Deactivate(1);
        break;
    case CONTROL_OVERLAY_SWITCH:
        SwitchHyperbola();
        break;
    default:
        break;
    }
}

void TMigrationScreen::SwitchMigration()
{
    m_bMigration = !m_bMigration;
    m_Project.m_Settings.m_bMigration = m_pMeasView->m_bWholeRedraw = m_bMigration;
    // TMigrationFilter overwrites the block it is given, so plain traces cannot be won back from
    // migrated ones; the data buffer is loaded again instead.
    if (!m_bMigration)
        ReloadDatabuffer();
    else if (m_bHyperbola)
    {
        // The overlay goes with a redraw of the plain traces first.
        m_bHyperbola = false;
        // Lowered for this one reload only, and raised again before UpdateMigrationInterface reads
        // it for the label and the velocity control.
        m_bMigration = false;
        ReloadVisible();
        m_bMigration = true;
    }
    UpdateMigrationInterface();
    ReloadVisible();
}

// Switching the overlay on ends a migration that is on; switching it off does not bring the
// migration back.
void TMigrationScreen::SwitchHyperbola()
{
    m_bHyperbola = !m_bHyperbola;
    if (m_bHyperbola && m_bMigration)
    {
        ReloadDatabuffer();
        m_bMigration = false;
        m_Project.m_Settings.m_bMigration = m_pMeasView->m_bWholeRedraw = false;
    }
    UpdateMigrationInterface();
    ReloadVisible();
}

bool TMigrationScreen::NewProfile()
{
    // A full copy, taken before Release, because both the new project and the filter values below
    // come from it. If creation fails, the old project is already released and the run state stays
    // as it was.
    const TProject::TSettings Kept = m_Project.m_Settings;
    m_Project.Release();
    if (!CreateProject(Kept))
        return false;
    TProject::TSettings& S = m_Project.m_Settings;
    S.m_iDelmeanValue = Kept.m_iDelmeanValue;
    S.m_iContrastValue = Kept.m_iContrastValue;
    S.m_iTimeGainValue = Kept.m_iTimeGainValue;
    m_bFinished = false;
    m_CurPos = 0;
    m_RawTrace.SetN(m_Project.GetSamplesPerTrace(), true);
    // An empty window: no trace of the previous profile counts as loaded.
    g_ProjectDeviceGlobals.m_DataBuffer.m_Window = TSegment<unsigned>(0, 0);
    // Follows the restored time gain value and the new trace length set above.
    UpdateTimeGainFilter();
    m_FiltersDeadline = NO_DEADLINE;
    UpdateInterface();
    return true;
}

void TMigrationScreen::UpdateSettings(const TSettings& Source)
{
    // Also the way back for changes made on this screen: the caller's settings take the display
    // values from the source.
    TakeDisplayValues(m_CallerSettings, Source);
}

// ---------------------------------------------------------------------------
// What the screen shows

void TMigrationScreen::UpdateInterface()
{
    UpdateLabels();
    UpdateStartStopButton();
    UpdateMigrationInterface();
}

// Both switches need a finished run, and the velocity also needs one of the two views on: after a
// run with both off it stays disabled. The position controls follow the overlay alone. Call this
// after changing any of these flags, as the controls do not follow by themselves.
void TMigrationScreen::UpdateMigrationInterface()
{
    T_SDL_Control* pMigration = m_Interface[CONTROL_MIGRATION];
    T_SDL_Control* pOverlay = m_Interface[CONTROL_OVERLAY_SWITCH];
    T_SDL_Control* pVelocity = m_Interface[CONTROL_MIGRATION_VELOCITY];
    pMigration->Enable(m_bFinished);
    pMigration->SetText(m_MigrationText + GetOnOffString(m_bMigration));
    pOverlay->Enable(m_bFinished);
    pOverlay->SetText(m_HyperbolaText + GetOnOffString(m_bHyperbola));
    pVelocity->Enable(m_bFinished && (m_bMigration || m_bHyperbola));
    UpdateButtonText(pVelocity, YString("") + m_Project.m_Settings.m_dVelocity);
    m_Interface[CONTROL_OVERLAY_X]->Enable(m_bHyperbola);
    m_Interface[CONTROL_OVERLAY_Y]->Enable(m_bHyperbola);
}

void TMigrationScreen::DrawOverlay()
{
    // The position comes from the edited members, so a reload during an edit shows the value just
    // chosen.
    if (m_bHyperbola)
        m_Hyperbola.Draw(m_HyperbolaX, m_HyperbolaY);
}
