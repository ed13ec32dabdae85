/*
 * Runs the screen that records a 2D profile or shows a stored one, with filters, migration,
 * markers and screenshots. OnActivate prepares project and view, clicks start and stop the
 * measuring thread, and OnIdle follows the run until FinishRun writes the headers. Traces for the
 * view go through LoaderCallback and LoadRun, which read, filter, optionally migrate and resample
 * them into the shared ring buffer. The buttons offered depend on m_bFinished, m_bViewOnly and the
 * thread's state. The thread sees the view through a copy, so changes of the view's size or offset
 * are followed by UpdateViewCopy.
 */
#include "app/2d_project_screen.h"

#include "YRB_SDL/basic_controls.h"
#include "YRB_SDL/sdl_consts.h"
#include "YRB_SDL/sdl_control.h"
#include "YRB_SDL/sdl_device_globals.h"
#include "YRB_SDL/sdl_draw.h"
#include "YRB_SDL/sdl_text.h"
#include "YRB_SDL/sdl_transfer.h"
#include "YRB_YTL/date_time.h"
#include "YRB_YTL/debug.h"
#include "YRB_YTL/process.h"
#include "YRB_YTL/time_globals.h"
#include "app/common.h"
#include "app/custom_controls.h"
#include "app/data_buffer.h"
#include "app/helpers.h"
#include "app/message_screens.h"
#include "app/migration_filter.h"
#include "app/project_device_globals.h"
#include "app/project_tls_item.h"
#include "app/resource_uses.h"
#include "app/stepped_editors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace
{

// Screenshots go to the top of the project disk.
const char* const SCREENSHOT_FOLDER = "/mnt/hda1/";
// The time stamp stands this far above the view's bottom edge.
const int TIME_STAMP_MARGIN = 4;

TDataBuffer& Ring()
{
    return g_ProjectDeviceGlobals.m_DataBuffer;
}

// The wait notice over the view while migrated traces load; it goes on
// every way out of the load.
class TOverlaidNotice
{
public:
    // A null control makes the object idle, as for a load without migration.
    explicit TOverlaidNotice(TMessageSDL_Control* pMessage) : m_pMessage(pMessage) {}
    ~TOverlaidNotice() { Hide(); }

    // A copy would hide the same control a second time.
    TOverlaidNotice(const TOverlaidNotice&) = delete;
    TOverlaidNotice& operator=(const TOverlaidNotice&) = delete;

    void Hide()
    {
        if (m_pMessage)
            m_pMessage->HideOverlaid();
        // With the pointer cleared, the destructor does nothing after an early Hide.
        m_pMessage = nullptr;
    }

private:
    TMessageSDL_Control* m_pMessage;
};

} // namespace

// Leaves the profile name empty, which makes OnActivate start a new profile.
T_2D_ProjectScreen::T_2D_ProjectScreen()
    : TMeasuringScreen(TMeasScreenTraits()), m_ScreenTraits(T2D_ScreenTraits())
{
    Init();
}

T_2D_ProjectScreen::T_2D_ProjectScreen(YString Name, YString Folder)
    : TMeasuringScreen(TMeasScreenTraits()), m_ScreenTraits(T2D_ScreenTraits())
{
    Init();
    m_ProfileName = Name;
    m_ProfileFolder = Folder;
    // An empty name gives a recording screen, just as the default constructor does.
    m_bViewOnly = !m_ProfileName.IsEmpty();
}

// Does not call Init, so the interface, the migration caption and the control pointers are not set
// up when it returns.
T_2D_ProjectScreen::T_2D_ProjectScreen(const TMeasScreenTraits& Traits,
                                       const T2D_ScreenTraits& ScreenTraits)
    : TMeasuringScreen(Traits), m_ScreenTraits(ScreenTraits)
{
}

void T_2D_ProjectScreen::Init()
{
    m_Interface.Setup(Resources().GetInterfaceDef(SCREEN_2D_PROJECT));
    // The bare caption is kept because UpdateMigrationInterface builds the button's text from it
    // plus on or off; taking the shown text instead would pile up the endings.
    m_MigrationText = m_Interface[CONTROL_MIGRATION]->GetText();
    BindControls();
}

// A quit request unwinds a recording screen: its profile ends as a stop
// ends it, with headers that count its traces.
T_2D_ProjectScreen::~T_2D_ProjectScreen()
{
    EndLeftRecording([this] { return FinishLeftRun(); });
}

bool T_2D_ProjectScreen::FinishLeftRun()
{
    if (!TrySaveHeaders(m_Project, "", false))
        return false;
    if (m_ScreenTraits.m_bSyncAtEnd)
        RunShellCommand("sync");
    return true;
}

// A stored profile shown is left as it is.
void T_2D_ProjectScreen::SaveRunHeaders()
{
    if (m_bViewOnly)
        return;
    TrySaveHeaders(m_Project, "", false);
    if (m_ScreenTraits.m_bSyncAtEnd)
        RunShellCommand("sync");
}

void T_2D_ProjectScreen::BindControls()
{
    // A control of another type gives a null pointer, which the check catches during setup and not
    // at the first use.
    m_pMeasView = dynamic_cast<TMeasViewSDL_Control*>(m_Interface[CONTROL_MEAS_VIEW]);
    YRB_CHECK(m_pMeasView);
    m_pMessage = dynamic_cast<TMessageSDL_Control*>(m_Interface[CONTROL_MEAS_MESSAGE]);
    YRB_CHECK(m_pMessage);
}

void T_2D_ProjectScreen::BindMaterials()
{
    m_pMaterial = m_Project.m_Settings.m_pMaterial;
    YRB_CHECK(m_pMaterial);
    // This material's velocities set the limits of the velocity slider, whichever material the
    // project has selected.
    m_pUserMaterial = FindRecord(GetLiveCfg().m_Materials, USER_DEFINED_MATERIAL, m_pMaterial);
}

// Needs BindMaterials to have run, as it sets m_pUserMaterial. The range is the one for the
// project's units.
const TSegment<double>& T_2D_ProjectScreen::VelocityRange() const
{
    return m_pUserMaterial->m_Velocities[m_Project.m_Settings.m_Units];
}

void T_2D_ProjectScreen::UpdateMaterialAndVelocity(double dVelocity)
{
    SetVelocityAndMaterial(m_Project.m_Settings, dVelocity, *m_pMaterial, *m_pUserMaterial);
    UpdateMaterialLabel();
}

void T_2D_ProjectScreen::UpdateNameLabel()
{
    m_Interface[CONTROL_PROJECT_NAME]->SetText(m_Project.m_Settings.m_Name);
}

void T_2D_ProjectScreen::UpdateMeasRuler(bool bRebuildMap)
{
    if (bRebuildMap)
        BuildResampMap();
    UpdateDepthRuler();
    UpdateAntennaLabel();
}

void T_2D_ProjectScreen::VelocityEditEnded()
{
    // An edit that ends on the velocity in m_dMapVelocity costs no rebuild of the map.
    if (m_Project.m_Settings.m_dVelocity != m_dMapVelocity)
        UpdateMeasRuler(true);
}

// Brings the traces from Range.m_First up to, but not including, Range.m_Last into the ring. Gives
// false as soon as one run cannot be loaded, leaving later runs unread.
bool T_2D_ProjectScreen::LoaderCallback(TSegment<unsigned> Range, unsigned /*uRows*/, bool bWithEM,
                                        int iDirection)
{
    TCriticalSectionLocker Locker(m_Lock);
    UpdateViewCopy();
    if (!m_bMigration)
    {
        // A false answer ends the load as a success, with nothing read.
        if (!WidenLoadRange(Range, iDirection))
            return true;
    }
    else
        ShowMigrationNotice();
    // Created once the notice is up, so a failed LoadRun takes it down on its way out too.
    TOverlaidNotice Notice(m_bMigration ? m_pMessage : nullptr);
    TSegment<unsigned> Runs[2];
    // A scroll without migration takes the first form. Migration, or the direction 0 that
    // ReloadVisible passes, asks for complete cover. Either way at most two runs are left to load.
    const unsigned nRuns = !m_bMigration && iDirection != 0
                               ? Ring().EnsureRangeIsCovered(Range, Runs)
                               : Ring().EnsureRangeIsCoveredComplete(Range, Runs);
    for (unsigned i = 0; i < nRuns; ++i)
        if (!LoadRun(Runs[i], bWithEM))
            return false;
    // The view redraws under the notice; the markers follow with its next redraw.
    m_bShowMarkers = false;
    // Hidden here and not by the destructor, because DrawOverlay must find m_bShowMarkers false
    // during the redraw this causes.
    Notice.Hide();
    m_bShowMarkers = true;
    // Knob events queued during the load are dropped, or they would be acted on after it.
    ClearKnobEventQueue();
    return true;
}

// The control sizes itself to its text (centred on the display), so the
// text goes first and the box is then centred on the view.
void T_2D_ProjectScreen::ShowMigrationNotice()
{
    m_pMessage->SetText(Resources().GetString(STRING_MIGRATION_WAIT));
    const TRect<int> View = m_pMeasView->GetRect();
    const TRect<int> Box = m_pMessage->GetRect();
    // A view from 0 to 600 and a box 200 wide give 300 - 100 = 200 as the left edge.
    const int iLeft = (View.left + View.right) / 2 - Box.GetWidth() / 2;
    const int iTop = (View.top + View.bottom) / 2 - Box.GetHeight() / 2;
    m_pMessage->SetRect(TRect<int>(iLeft, iTop, iLeft + Box.GetWidth(), iTop + Box.GetHeight()));
    m_pMessage->ShowOverlaid(false);
}

// Works in two passes because migration takes the run's traces together: the first reads and
// filters them into Traces, the second resamples them into the ring. A failed read returns before
// the second pass, so no slot of the run is written.
bool T_2D_ProjectScreen::LoadRun(const TSegment<unsigned>& Run, bool bWithEM)
{
    const unsigned n = ProjectSamples(m_Project);
    const unsigned uCount = Run.m_Last - Run.m_First;
    std::vector<float> Traces(size_t(uCount) * n);
    std::vector<float> EM(size_t(uCount) * TProject::EM_VALUES);
    int16_t TraceEM[TProject::EM_VALUES] = {};
    for (unsigned t = Run.m_First; t < Run.m_Last; ++t)
    {
        if (!LoadTraceFloats(t, bWithEM ? TraceEM : nullptr))
            return false;
        // The index counts from the start of the run: trace 105 of a run from 100 is 5, and with
        // 512 samples its data begin at 2560.
        const size_t i = t - Run.m_First;
        FilterTrace(m_Project, m_RawTrace.GetDataPtr(), &Traces[i * n]);
        // With bWithEM false the loop never runs, and the zeros in EM are not used.
        for (unsigned k = 0; bWithEM && k < TProject::EM_VALUES; ++k)
            EM[i * TProject::EM_VALUES + k] = static_cast<float>(TraceEM[k]) * SAMPLE_TO_FLOAT;
    }
    // Done before resampling, while the traces still have all their samples.
    if (m_bMigration)
        TMigrationFilter::ApplyMigrationOnly(Traces.data(), uCount, m_Project);
    for (unsigned t = Run.m_First; t < Run.m_Last; ++t)
    {
        const size_t i = t - Run.m_First;
        float* pSlot = Ring().GetSlot(t);
        m_ResampMap.ResampleData(&Traces[i * n], pSlot);
        // The EM values share the trace's slot; without EM that part of the slot keeps what it
        // held.
        if (bWithEM)
            std::copy_n(&EM[i * TProject::EM_VALUES], TProject::EM_VALUES,
                        pSlot + TDataBuffer::EM_OFFSET);
    }
    return true;
}

// Loads the visible traces plus a margin on both sides, cut to the data there is. With a margin of
// 50, offset 30, width 400 and 1000 traces, the end is 430 and the range 0 to 480.
void T_2D_ProjectScreen::ReloadVisible()
{
    TMeasViewSDL_Control& View = *m_pMeasView;
    if (!View.HasData())
        return;
    const unsigned uOffset = View.m_szDataOffset;
    // Added in 64 bits, so an offset near the top of unsigned does not wrap to a small end.
    const uint64_t End = std::min<uint64_t>(View.m_szTotalData, uint64_t(uOffset) + GetDataWidth());
    if (End <= uOffset)
        return;
    const unsigned uMargin = TMeasViewSDL_Control::LOAD_MARGIN;
    const TSegment<unsigned> Range(
        uOffset > uMargin ? uOffset - uMargin : 0,
        static_cast<unsigned>(std::min<uint64_t>(View.m_szTotalData, End + uMargin)));
    LoaderCallback(Range, GetDataRows(), View.m_bShowEM, 0);
    View.UpdateSB(TSegment<unsigned>(uOffset, uOffset + GetDataWidth()));
    if (View.CanDraw())
        View.DrawData();
}

// Reads the traces of the ring's present window again without moving it, stopping at the first
// that fails.
void T_2D_ProjectScreen::ReloadDatabuffer()
{
    const TSegment<unsigned> Window = Ring().m_Window;
    for (unsigned t = Window.m_First; t < Window.m_Last; ++t)
        if (!LoadTraceIntoRing(t, m_Project.HasEM()))
            return;
}

// Polled from OnIdle: rebuilds the map once the velocity has rested in the open editor until the
// deadline, so turning the knob does not rebuild at each step.
void T_2D_ProjectScreen::UpdateDelayMigration()
{
    if (!IsOwnEditorOpen() || m_MigrationDeadline == NO_DEADLINE ||
        g_TimeGlobals.GetMSEC() < m_MigrationDeadline)
        return;
    if (FocusedID() != CONTROL_MIGRATION_VELOCITY)
        return;
    UpdateMeasRuler(true);
    m_MigrationDeadline = NO_DEADLINE;
}

void T_2D_ProjectScreen::UpdateMigrationInterface()
{
    T_SDL_Control* pSwitch = m_Interface[CONTROL_MIGRATION];
    T_SDL_Control* pVelocity = m_Interface[CONTROL_MIGRATION_VELOCITY];
    // Migration can be switched only on a finished profile, and its velocity edited only while it
    // is on.
    pSwitch->Enable(m_bFinished);
    pVelocity->Enable(m_bFinished && m_bMigration);
    // Starting from an empty YString selects operator+(double), which writes the number as text.
    UpdateButtonText(pVelocity, YString("") + m_Project.m_Settings.m_dVelocity);
    pSwitch->SetText(m_MigrationText + GetOnOffString(m_bMigration));
}

void T_2D_ProjectScreen::UpdateStartStopButton()
{
    TButtonSDL_Control& Button = *StartStopButton(m_Interface);
    T_SDL_RedrawLocker<T_SDL_Control> Lock(Button);
    T_SDL_Control* pNew = m_Interface[CONTROL_NEW_PROFILE];
    T_SDL_Control* pExit = m_Interface[CONTROL_MEAS_EXIT];
    // The finished state is tested first because a stored profile is finished without ever having
    // a thread; the next branch would offer it a start.
    if (m_bFinished)
    {
        Button.Show(false);
        pExit->Enable(true);
        if (m_bViewOnly)
        {
            pNew->Show(false);
            pExit->SetFocus();
            return;
        }
        pNew->Show(true);
        pNew->SetFocus();
        UpdateMigrationInterface();
    }
    else if (!m_hMeasThread)
    {
        SetStartStopLook(Button, STRING_START, IMAGE_START_NORMAL);
        Button.Enable(true);
        pNew->Show(false);
    }
    else if (!IsStopRequested())
    {
        Button.Show(true);
        SetStartStopLook(Button, STRING_STOP, IMAGE_STOP_NORMAL);
        Button.Enable(true);
        Button.SetFocus();
    }
    else
    {
        // Disabled while the thread winds down, so a stop is not asked for twice.
        SetStartStopLook(Button, STRING_STOPPING, IMAGE_STOP_NORMAL);
        Button.Enable(false);
    }
}

// Only NewProfile makes a fresh profile: one that holds traces (or none
// at all) is never started again, which would empty its files.
void T_2D_ProjectScreen::Start()
{
    if (m_Project.m_szNTraces != 0 || !CreateProfileFiles())
        return;
    // Makes Leave save the headers.
    m_bDataRecorded = true;
    // The sync timer replaces the free-space timer during a recording; Stop changes them back.
    m_Interface.m_Timers.Remove(nullptr, FREE_SPACE_TIMER_ID);
    m_Interface[CONTROL_MEAS_EXIT]->Enable(false);
    // A recording is shown without migration, and the switch stays disabled until the run has
    // finished.
    m_bMigration = false;
    m_Project.m_Settings.m_bMigration = false;
    // The view is emptied before the thread starts, so the new run's traces do not join older
    // ones.
    m_pMeasView->SetTotalData(0, true);
    m_pMeasView->Redraw(false);
    StartMeasThread();
    m_Interface.m_Timers.Add(nullptr, SYNC_GPR_DATA_TIMER_ID, SYNC_GPR_DATA_PERIOD_MS);
    // Has to follow StartMeasThread, since the button's look depends on m_hMeasThread.
    UpdateInterface();
    if (m_ScreenTraits.m_bMarkerButton)
        m_Interface[CONTROL_MARKER]->Enable(true);
}

// A header that cannot be written is said; the recording goes on, and its
// traces tell whether the disk takes them. Data files that cannot be
// created end the screen with the project error, which names the header's
// failure as well, and nothing of the profile stays on the disk: the file
// list would neither show nor delete what is left.
bool T_2D_ProjectScreen::CreateProfileFiles()
{
    YString Refused;
    // The error text is kept at once, before InitDataFiles can put another in its place.
    if (!TrySaveHeaders(m_Project, "", false))
        KeepErrorText(Refused);
    if (m_Project.InitDataFiles())
    {
        ShowKeptError(&m_Interface, Refused);
        return true;
    }
    // The header's failure above the data file's.
    KeepErrorText(Refused);
    // The joined text becomes the thread's error text again, so the project error names both
    // failures.
    GetErrorText() = Refused;
    RemoveProject();
    ReportProjectError();
    return false;
}

// Only asks the thread to end. The run is over when OnIdle gets RF_FINISHED and calls FinishRun;
// until then the button says that it is stopping.
void T_2D_ProjectScreen::Stop()
{
    m_Interface.m_Timers.Remove(nullptr, SYNC_GPR_DATA_TIMER_ID);
    if (m_ScreenTraits.m_bMarkerButton)
        m_Interface[CONTROL_MARKER]->Enable(false);
    RequestStop();
    const double dPeriod = Resources().GetValue(VALUE_STATUS_PERIOD);
    m_Interface.m_Timers.Add(nullptr, FREE_SPACE_TIMER_ID, static_cast<unsigned>(dPeriod));
    UpdateInterface();
}

void T_2D_ProjectScreen::OnIdle()
{
    UpdateDelayedMeasViewFilters(false);
    UpdateDelayMigration();
    // The argument is true while no filter edit waits for its deadline.
    if (FollowRun(m_FiltersDeadline == NO_DEADLINE) == RF_FINISHED)
        FinishRun();
}

void T_2D_ProjectScreen::FinishRun()
{
    // Without headers the run is not shown as finished: the error is reported and the steps below
    // are left out.
    if (!TrySaveHeaders(m_Project, "", false))
    {
        ReportProjectError();
        return;
    }
    UpdateStartStopButton();
    ShowFinishedRun();
    if (m_ScreenTraits.m_bSyncAtEnd)
        RunShellCommand("sync");
    // Comes after the save and the sync, so the report does not hold them up.
    ReportLostTraces();
}

void T_2D_ProjectScreen::OnTimer(unsigned uID)
{
    if (uID == FREE_SPACE_TIMER_ID)
        UpdateMemoryLabel();
    else if (uID == SYNC_GPR_DATA_TIMER_ID)
    {
        if (m_ScreenTraits.m_bPrintSync)
        {
            printf("T_2D_ProjectScreen::OnTimer():SYNC_GPR_DATA_TIMER_ID\n");
            // A redirected stdout is usually block-buffered, and the line would otherwise appear
            // late.
            fflush(stdout);
        }
        m_Project.SyncDataFile();
    }
}

void T_2D_ProjectScreen::DrawOverlay()
{
    // LoaderCallback clears the flag for the redraw that removes its notice, which then leaves the
    // markers out.
    if (m_bShowMarkers)
        TMeasuringScreen::DrawOverlay();
}

void T_2D_ProjectScreen::OnActivate()
{
    m_ScreenshotExts = ScreenshotExtensions();
    // Comes first because materials, sliders and view all read the settings of the project made or
    // opened here.
    const bool bOpened = m_ProfileName.IsEmpty() ? StartNewProfile() : OpenStoredProfile();
    if (!bOpened)
        return;
    BindMaterials();
    PrepareSliders();
    // Each activation starts without migration, even when the stored settings had it on.
    m_bMigration = false;
    m_Project.m_Settings.m_bMigration = false;
    // Migration needs the distance between traces, which acquisition by time does not give.
    if (m_Project.m_Settings.m_AcqMode == AM_TIME)
        ShowMigrationControls(false);
    if (m_bViewOnly)
        m_Interface[CONTROL_MARKER]->Show(false);
    m_bProjectError = m_bLinkError = m_bFinished = false;
    m_CurPos = 0;
    SetupView();
    m_FiltersDeadline = m_MigrationDeadline = NO_DEADLINE;
    m_Interface.m_Timers.Add(nullptr, FREE_SPACE_TIMER_ID,
                             static_cast<unsigned>(Resources().GetValue(VALUE_STATUS_PERIOD)));
    // Must follow the reset above, which would undo the m_bFinished that ShowStoredProfile sets.
    // It also needs the view from SetupView.
    if (m_bViewOnly && !ShowStoredProfile())
        return;
    m_Interface[CONTROL_MARKER]->Enable(false);
    UpdateInterface();
}

// Each way out closes the screen and ends the activation there: nothing is
// asked of the CU or created for a screen that is closing.
bool T_2D_ProjectScreen::StartNewProfile()
{
    const int iSettings = RunGeneralSettings();
    // Only the result 1 goes on to a new profile; others are turned into the screen's own result.
    if (iSettings != 1)
    {
        m_Interface.Deactivate(LeftSettingsResult(iSettings));
        return false;
    }
    bool bEM = false;
    // Asked before the project is created, because the answer is part of its settings.
    if (!g_ProjectDeviceGlobals.m_CU_Link.CheckEM_Presence(bEM))
    {
        ReportCU_LinkError();
        return false;
    }
    if (!CreateNextProject(bEM))
        return false;
    m_Interface[CONTROL_SCREENSHOT]->Enable(false);
    return true;
}

bool T_2D_ProjectScreen::CreateNextProject(bool bEM)
{
    const TProject::TSettings Settings(GetLiveSettings(), TProject::GetUnequeProjectName(PT_2D),
                                       PT_2D, GetCU_SysCal(PT_2D), bEM, 0, 0);
    if (m_Project.Create(Settings))
        return true;
    ReportProjectError();
    return false;
}

bool T_2D_ProjectScreen::OpenStoredProfile()
{
    if (m_Project.Open(m_ProfileName, m_ProfileFolder, GetLiveSettings(), PT_2D))
        return true;
    ReportFileError(STRING_PROFILE_OPEN_FAILED);
    return false;
}

bool T_2D_ProjectScreen::ShowStoredProfile()
{
    m_bViewOnly = true;
    // Set before the button update, which then takes its finished branch: no start button and no
    // new profile.
    m_bFinished = true;
    UpdateStartStopButton();
    TMeasViewSDL_Control& View = *m_pMeasView;
    const unsigned uTotal = m_Project.m_szNTraces;
    if (!View.SetTotalData(uTotal, true))
    {
        ShowMessage(Resources().GetString(STRING_ERROR_CAPTION),
                    Resources().GetString(STRING_PROFILE_NOT_SHOWN), &m_Interface, nullptr);
        m_Interface.Deactivate(6);
        return false;
    }
    UpdateViewCopy();
    // The view is enabled here only when there is something to scroll: 300 traces in a view 500
    // wide show all at once.
    if (uTotal > GetDataWidth())
    {
        View.Enable(true);
        View.SetFocus();
    }
    return true;
}

void T_2D_ProjectScreen::PrepareSliders()
{
    PrepareFilterSliders();
    PrepareSliderButton(m_Interface[CONTROL_MIGRATION_VELOCITY], m_VelocityImage,
                        m_Project.m_Settings.m_dVelocity, VelocityRange());
}

void T_2D_ProjectScreen::UpdateInterface()
{
    UpdateLabels();
    UpdateStartStopButton();
    UpdateMigrationInterface();
    UpdateNameLabel();
}

void T_2D_ProjectScreen::ShowMigrationControls(bool bShow)
{
    m_Interface[CONTROL_MIGRATION]->Show(bShow);
    m_Interface[CONTROL_MIGRATION_VELOCITY]->Show(bShow);
}

bool T_2D_ProjectScreen::EditSlider(T_SDL_Control* pControl)
{
    if (pControl->GetID() != CONTROL_MIGRATION_VELOCITY)
        return TMeasuringScreen::EditSlider(pControl);
    if (EditVelocitySlider(pControl))
        ReloadVisible();
    return true;
}

bool T_2D_ProjectScreen::EditVelocitySlider(T_SDL_Control* pControl)
{
    TProject::TSettings& S = m_Project.m_Settings;
    const double dBefore = S.m_dVelocity;
    // Drops a rebuild still pending from an earlier edit.
    m_MigrationDeadline = NO_DEADLINE;
    double dVelocity;
    {
        // The preview callback is in place only while the slider is edited; the inner block
        // removes it before the final value is worked out.
        const TEditValueCallbackScope Preview(StaticEditFilterValueCallback, this, nullptr);
        dVelocity =
            ProcessSliderButton(pControl, S.m_dVelocity, VelocityRange(), TO_D(VELOCITY_STEPS));
    }
    // The preview may have set the deadline again. VelocityEditEnded below rebuilds at once if
    // needed, so a delayed rebuild would only repeat it.
    m_MigrationDeadline = NO_DEADLINE;
    // The slider spans the user-defined material's range, but the result is held to that of the
    // material now in the settings: with 90 to 110 there, 150 becomes 110.
    S.m_dVelocity =
        ClampToSegmentBounds(make_temp(dVelocity), S.m_pMaterial->m_Velocities[S.m_Units]);
    UpdateMaterialLabel();
    UpdateMigrationInterface();
    VelocityEditEnded();
    // Only a new whole part asks for a reload: 100.2 to 100.8 does not, 100.8 to 101.1 does.
    return std::trunc(S.m_dVelocity) != std::trunc(dBefore);
}

void T_2D_ProjectScreen::EditFilterValue(double dValue)
{
    // The focused control tells which slider the value belongs to.
    if (FocusedID() != CONTROL_MIGRATION_VELOCITY)
    {
        TMeasuringScreen::EditFilterValue(dValue);
        return;
    }
    UpdateMaterialAndVelocity(dValue);
    UpdateButtonText(m_Interface[CONTROL_MIGRATION_VELOCITY], YString("") + dValue);
    // Each change moves the deadline on, so the rebuild waits for a pause in the editing.
    m_MigrationDeadline = DeadlineAfter(VALUE_PREVIEW_DELAY);
}

void T_2D_ProjectScreen::OnClick(T_SDL_Control* pControl)
{
    if (!TakesClicks())
        return;
    const unsigned uID = pControl->GetID();
    // A screen opened for a new profile offers no screenshot before its
    // first start.
    if (uID == CONTROL_START_STOP)
        m_Interface[CONTROL_SCREENSHOT]->Enable(true);
    // True means the click has been dealt with there.
    if (ClickRunControl(uID))
        return;
    switch (uID)
    {
    case CONTROL_MEAS_EXIT:
        Leave();
        break;
    case CONTROL_SCREENSHOT:
        TakeScreenshot();
        break;
    case CONTROL_MARKER:
        SetMarkerAtCurrentPosition();
        break;
    default:
        break;
    }
}

bool T_2D_ProjectScreen::ClickRunControl(unsigned uID)
{
    switch (uID)
    {
    case CONTROL_START_STOP:
        // One button does both: a thread in being decides that the click means stop.
        if (HasMeasThread())
            Stop();
        else
            Start();
        return true;
    case CONTROL_MIGRATION:
        SwitchMigration();
        return true;
    case CONTROL_NEW_PROFILE:
        // A project that could not be made was reported: nothing to start.
        if (NewProfile())
        {
            m_bFinished = false;
            Start();
        }
        return true;
    default:
        return false;
    }
}

void T_2D_ProjectScreen::Leave()
{
    g_ProjectDeviceGlobals.UpdateSettings(m_Project.m_Settings, !m_ProfileName.IsEmpty());
    // Headers are written only if this screen recorded something, so a profile merely viewed is
    // not rewritten.
    if (m_bDataRecorded)
        SaveHeadersShowingError(&m_Interface, m_Project, m_ProfileFolder, true);
    RunShellCommand("sync");
    // Comes last, so an error in saving is still shown over the active interface.
    m_Interface.Deactivate(1);
}

void T_2D_ProjectScreen::SwitchMigration()
{
    m_bMigration = !m_bMigration;
    m_Project.m_Settings.m_bMigration = m_pMeasView->m_bWholeRedraw = m_bMigration;
    // The ring still holds migrated traces, also outside the visible part. The whole window is
    // read again, or scrolling would bring them back.
    if (!m_bMigration)
        ReloadDatabuffer();
    UpdateMigrationInterface();
    ReloadVisible();
}

bool T_2D_ProjectScreen::NewProfile()
{
    // The headers must be saved before Release gives up the old project.
    SaveHeadersShowingError(&m_Interface, m_Project, "", true);
    g_ProjectDeviceGlobals.UpdateSettings(m_Project.m_Settings, !m_ProfileName.IsEmpty());
    // Read before Release and passed on, so the CU is not asked again.
    const bool bEM = m_Project.HasEM();
    m_Project.Release();
    if (!CreateNextProject(bEM))
        return false;
    m_bFinished = false;
    m_CurPos = 0;
    // The new project may have another number of samples per trace.
    m_RawTrace.SetN(ProjectSamples(m_Project), true);
    // An empty window keeps the old profile's traces from passing for the new one's, whose numbers
    // start at 0 again.
    Ring().m_Window = TSegment<unsigned>(0, 0);
    UpdateTimeGainFilter();
    m_FiltersDeadline = NO_DEADLINE;
    UpdateInterface();
    return true;
}

// The picture holds the radargram across the whole display and the time
// stamp; the screen looks as before afterwards. A recording may go on
// meanwhile: the thread follows the view through its copy.
void T_2D_ProjectScreen::TakeScreenshot()
{
    // Pending filter edits are applied now and not at their deadline, so the picture shows them.
    UpdateDelayedMeasViewFilters(true);
    // The widened view runs to the display's right edge, so these controls are hidden first.
    ShowMigrationControls(false);
    // Taken before WidenView, which changes the rectangle and may move the offset.
    const TRect<int> Rect = m_pMeasView->GetRect();
    const unsigned uOffset = m_pMeasView->m_szDataOffset;
    WidenView();
    const TRect<int> Stamp = DrawTimeStamp();
    const bool bSaved = SaveImage(SCREENSHOT_FOLDER, m_Project.m_Settings.m_Name);
    m_Project.DiskWrittenBeside();
    {
        // Clipping to the stamp limits the redraw to the place where the stamp is wiped out. The
        // block ends the clip before RestoreView redraws everything.
        const T_SDL_Clipper Clip(GetSDL_Screen(), Stamp);
        m_Interface.Redraw(true);
    }
    if (!bSaved)
        ReportScreenshotError();
    RestoreView(Rect, uOffset);
    // Only profiles taken by the wheel get the controls back.
    if (m_Project.m_Settings.m_AcqMode == AM_WHEEL)
        ShowMigrationControls(true);
    UpdateInterface();
    RunShellCommand("sync");
}

void T_2D_ProjectScreen::WidenView()
{
    TMeasViewSDL_Control& View = *m_pMeasView;
    TRect<int> Wide = View.GetRect();
    Wide.right = static_cast<int>(g_SDL_Consts.m_Resolution.width);
    View.SetRect(Wide);
    UpdateViewCopy();
    ReloadVisible();
    const unsigned uOffset = View.m_szDataOffset;
    const unsigned uWidth = GetDataWidth();
    // Moves the offset back when the wider view would run past the last trace. With 1000 traces,
    // offset 700 and width 500, 300 are shown and 200 are missing, so the offset becomes 500. If
    // the offset is smaller than the missing count, it becomes 0.
    if (View.HasData() && uOffset > 0 && View.m_szTotalData - uOffset < uWidth)
    {
        const unsigned uShown = View.m_szTotalData - uOffset;
        View.SetDataOffset(uOffset > uWidth - uShown ? uOffset - (uWidth - uShown) : 0);
        UpdateViewCopy();
    }
}

void T_2D_ProjectScreen::RestoreView(const TRect<int>& Rect, unsigned uOffset)
{
    TMeasViewSDL_Control& View = *m_pMeasView;
    View.SetRect(Rect);
    // Paints the controls that the widened radargram covered.
    m_Interface.Redraw(true);
    // Undoes the shift WidenView may have made.
    View.SetDataOffset(uOffset);
    View.Redraw(false);
    UpdateViewCopy();
    ReloadVisible();
}

TRect<int> T_2D_ProjectScreen::DrawTimeStamp()
{
    TDateTime Now;
    unsigned uMilliseconds;
    Now.GetCurrentLocal(uMilliseconds);
    // The precision pads with zeros, so month 3 is written as 03.
    const YString Text =
        YString::Formatted("%.4u-%.2u-%.2u  %.2u:%.2u:%.2u", Now.GetYear(), Now.GetMonth(),
                           Now.GetDay(), Now.GetHour(), Now.GetMinute(), Now.GetSecond());
    _sge_TTFont* pFont = Resources().GetFont(FONT_TIME_STAMP)->m_pFont;
    const unsigned uColor = Resources().GetColor(COLOR_TIME_STAMP);
    // Measured at the origin, so Box.left and Box.top tell how far the text's rectangle lies from
    // the drawing point. They are subtracted when drawing: with Box.left 2 and x 100 the text is
    // drawn at 98 and its rectangle starts at 100.
    const TRect<int> Box = GetSDL_TextRect(pFont, Text, TPoint<int>(0, 0));
    const TRect<int> View = m_pMeasView->GetRect();
    const int x = (View.left + View.right - Box.GetWidth()) / 2;
    const int y = View.bottom - Box.GetHeight() - TIME_STAMP_MARGIN;
    const TRect<int> Stamp(x, y, x + Box.GetWidth(), y + Box.GetHeight());
    SDL_Surface* pScreen = GetSDL_Screen();
    const T_SDL_Clipper Clip(pScreen, Stamp);
    T_SDL_SurfaceLocker Lock(pScreen);
    DrawSDL_SingleLineText(pScreen, pFont, Text, TPoint<int>(x - Box.left, y - Box.top), uColor);
    // The caller needs the rectangle to wipe out the stamp after saving.
    return Stamp;
}

bool T_2D_ProjectScreen::SaveImage(const YString& Folder, const YString& Name)
{
    // The extensions were fetched in OnActivate, which must have run before.
    return SaveScreenImage(Folder, Name, m_ScreenshotExts);
}
