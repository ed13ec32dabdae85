#include "app/cs_project_screen.h"

#include "YRB_SDL/basic_controls.h"
#include "YRB_SDL/sdl_control.h"
#include "YRB_YTL/debug.h"
#include "YRB_YTL/process.h"
#include "app/common.h"
#include "app/cs_project_setting_screen.h"
#include "app/custom_controls.h"
#include "app/data_buffer.h"
#include "app/message_screens.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"
#include "app/stepped_editors.h"

namespace
{

TMeasScreenTraits CS_Traits()
{
    TMeasScreenTraits Traits;
    Traits.m_LengthType = PT_ZEP;
    Traits.m_bHandGripStart = true;
    Traits.m_MarkerStyle = MARKER_STYLE_CS;
    return Traits;
}

} // namespace

T_CS_ProjectScreen::T_CS_ProjectScreen() : TMeasuringScreen(CS_Traits())
{
    Init();
}

// A quit request unwinds a recording screen: its profile ends as a stop
// ends it, with headers that count its traces.
T_CS_ProjectScreen::~T_CS_ProjectScreen()
{
    EndLeftRecording(
        [this]
        {
            if (!m_Project.UpdateHeaders())
                return false;
            RunSync();
            return true;
        });
}

void T_CS_ProjectScreen::Init()
{
    m_Interface.Setup(Resources().GetInterfaceDef(SCREEN_CS_PROJECT));
    m_pMeasView = dynamic_cast<TMeasViewSDL_Control*>(m_Interface[CONTROL_MEAS_VIEW]);
    YRB_CHECK("Measurement view SDL control expected" && m_pMeasView);
    m_LastTimeGainValue = -1;
    g_ProjectDeviceGlobals.m_Settings.m_AcqMode = AM_WHEEL;
}

// ---------------------------------------------------------------------------
// Set-up

void T_CS_ProjectScreen::OnActivate()
{
    if (!SetUpProject())
        return;
    PrepareFilterSliders();
    if (m_Project.m_Settings.m_AcqMode == AM_TIME)
    {
        // The screen closes once the set-up below has run.
        ShowMessage(Resources().GetString(STRING_ERROR_CAPTION),
                    Resources().GetString(STRING_WHEEL_MODE_REQUIRED), &m_Interface, nullptr);
        m_Interface.Deactivate(6);
    }
    m_bProjectError = m_bLinkError = m_bFinished = false;
    m_CurPos = 0;
    SetupView();
    m_FiltersDeadline = NO_DEADLINE;
    UpdateInterface();
    m_Interface.m_Timers.Add(nullptr, FREE_SPACE_TIMER_ID,
                             static_cast<unsigned>(Resources().GetValue(VALUE_STATUS_PERIOD)));
    m_Interface[CONTROL_MARKER]->Enable(false);
    // A repeat before the first profile would record a profile the project
    // does not list.
    m_Interface[CONTROL_CS_REPEAT_PROFILE]->Enable(false);
}

bool T_CS_ProjectScreen::SetUpProject()
{
    const int iGeneral = RunGeneralSettings();
    if (iGeneral != 1)
    {
        m_Interface.Deactivate(LeftSettingsResult(iGeneral));
        return false;
    }
    const TProject::TSettings Settings(g_ProjectDeviceGlobals.m_Settings,
                                       TProject::GetUnequeProjectName(PT_ZEP), PT_ZEP,
                                       GetCU_SysCal(PT_ZEP), false, 0, 0);
    if (!m_Project.Create(Settings))
    {
        ReportProjectError();
        return false;
    }
    T_CS_ProjectSettingScreen CS_Settings(m_Project, false);
    const int iCS = CS_Settings.m_Interface.Activate(CS_Settings, &m_Interface);
    if (iCS != 1)
    {
        m_Interface.Deactivate(LeftSettingsResult(iCS));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Buttons and profiles

void T_CS_ProjectScreen::OnClick(T_SDL_Control* pControl)
{
    if (!TakesClicks())
        return;
    switch (pControl->GetID())
    {
    case CONTROL_MEAS_EXIT:
        Exit();
        break;
    case CONTROL_START_STOP:
        if (HasMeasThread())
            Stop();
        else
            StartProfile();
        break;
    case CONTROL_CS_REPEAT_PROFILE:
        if (m_Project.m_Settings.m_szCS_ProfileIndex == 0)
            break;
        m_bContinueProfile = false;
        OnClick(m_Interface[CONTROL_START_STOP]);
        m_Interface[CONTROL_START_STOP]->SetFocus();
        break;
    case CONTROL_MARKER:
        SetMarkerAtCurrentPosition();
        break;
    default:
        break;
    }
}

// The project's folder and header come with the first start.
void T_CS_ProjectScreen::StartProfile()
{
    const bool bFirst = !m_bDataRecorded;
    const bool bNew = m_bContinueProfile;
    m_bContinueProfile = true;
    if (bFirst && (!m_Project.SaveHeaders("", false) || !m_Project.InitDataFiles()))
    {
        FailStart(true, false);
        return;
    }
    g_ProjectDeviceGlobals.m_DataBuffer.m_Window = TSegment<unsigned>(0, 0);
    const bool bCreated = m_Project.CreateCSProfile(bNew);
    // The profile is listed with its header from its start, as a 2D
    // profile's header is written at its start: a crash or a power cut
    // while it records leaves a profile that opens with its traces.
    if (!bCreated || !m_Project.UpdateHeaders())
    {
        FailStart(bFirst, bCreated || !bNew);
        return;
    }
    m_bDataRecorded = true;
    RunSync();
    Start();
}

// The file list would neither show nor delete what a failed start left:
// nothing of the project after the first start, nothing of the profile
// after a later one. A failed removal joins the start's failure under the
// report.
void T_CS_ProjectScreen::FailStart(bool bFirst, bool bListed)
{
    if (bFirst)
        RemoveProject();
    else
        RemoveProfile(bListed);
    ReportProjectError();
}

// A ".zep" that may list the profile (it was recorded before, or its
// header failed after the ".zep") is written again without it.
void T_CS_ProjectScreen::RemoveProfile(bool bListed)
{
    YString Reason;
    KeepErrorText(Reason);
    const YString Folder = m_Project.m_Settings.m_Name + "/";
    const YString Profile = m_Project.GetCSProfileName();
    m_Project.Release();
    try
    {
        m_Project.RemoveCSProfile(Folder, Profile);
        if (bListed)
            m_Project.SaveZEHeaders(true);
    }
    catch (const T_YRB_Exception&)
    {
        KeepErrorText(Reason);
    }
    GetErrorText() = Reason;
}

void T_CS_ProjectScreen::Start()
{
    m_Interface[CONTROL_MEAS_EXIT]->Enable(false);
    m_Interface[CONTROL_CS_REPEAT_PROFILE]->Enable(false);
    m_pMeasView->SetTotalData(0, true);
    m_pMeasView->Redraw(false);
    StartMeasThread();
    m_Interface.m_Timers.Add(nullptr, SYNC_GPR_DATA_TIMER_ID, SYNC_GPR_DATA_PERIOD_MS);
    UpdateInterface();
    m_Interface[CONTROL_MARKER]->Enable(true);
}

void T_CS_ProjectScreen::Stop()
{
    m_Interface.m_Timers.Remove(nullptr, SYNC_GPR_DATA_TIMER_ID);
    m_Interface[CONTROL_MARKER]->Enable(false);
    RequestStop();
    UpdateInterface();
}

void T_CS_ProjectScreen::OnIdle()
{
    UpdateDelayedMeasViewFilters(false);
    if (FollowRun(m_FiltersDeadline == NO_DEADLINE) == RF_FINISHED)
        FinishProfile();
}

void T_CS_ProjectScreen::FinishProfile()
{
    if (!m_Project.UpdateHeaders())
    {
        ReportProjectError();
        return;
    }
    RunSync();
    UpdateStartStopButton();
    m_Interface[CONTROL_MEAS_EXIT]->Enable(true);
    m_Interface[CONTROL_CS_REPEAT_PROFILE]->Enable(true);
    ShowFinishedRun();
    m_bFinished = false;
    ReportLostTraces();
}

// The project's list and the profile's header, each failure named once.
void T_CS_ProjectScreen::SaveHeadersIfOpen()
{
    StopMeasThread();
    if (!UpdateInterruptedProfile())
        ShowFileError(&m_Interface, STRING_PROJECT_WRITE_FAILED);
}

void T_CS_ProjectScreen::SaveRunHeaders()
{
    UpdateInterruptedProfile();
}

// The thread has been stopped. A failure stays in the error text. The
// report that follows waits for the profile's own files only: the shell's
// "sync" of every disk, which the end of a profile runs, kept a lost CU's
// box from the crew for as long as the disks took.
bool T_CS_ProjectScreen::UpdateInterruptedProfile()
{
    if (m_Project.m_Settings.m_szCS_ProfileIndex == 0)
        return true;
    const bool bUpdated = m_Project.UpdateHeaders();
    m_Project.SyncDataFile();
    return bUpdated;
}

void T_CS_ProjectScreen::RunSync()
{
    RunShellCommand("sync");
}

void T_CS_ProjectScreen::OnTimer(unsigned uID)
{
    if (uID == FREE_SPACE_TIMER_ID)
        UpdateMemoryLabel();
    else if (uID == SYNC_GPR_DATA_TIMER_ID)
        m_Project.SyncDataFile();
}

void T_CS_ProjectScreen::Exit()
{
    // The additional headers, which a CS project does not have.
    m_Project.SaveHeaders("", true);
    g_ProjectDeviceGlobals.UpdateSettings(m_Project.m_Settings, false);
    m_Interface.Deactivate(1);
}

// ---------------------------------------------------------------------------
// What the screen shows

void T_CS_ProjectScreen::UpdateInterface()
{
    UpdateDistanceLabel();
    UpdateLabels();
    UpdateStartStopButton();
    m_Interface[CONTROL_PROJECT_NAME]->SetText(m_Project.m_Settings.m_Name);
}

void T_CS_ProjectScreen::UpdateDistanceLabel()
{
    const TSettings& Live = g_ProjectDeviceGlobals.m_Settings;
    const TUnits Units = Live.GetUnits();
    const bool bSmall = Live.GetSmallCS_LengthUnits();
    WriteEditedFloat(
        m_Interface[CONTROL_CS_DISTANCE_VALUE], static_cast<float>(m_Project.GetDistToBaseStart()),
        static_cast<unsigned>(g_CS_LengthsPrecision[Units][bSmall]), GetUnitDesc(Units, bSmall));
    m_Interface[CONTROL_CS_DIRECTION_VALUE]->SetText(Resources().GetString(
        m_Project.m_Settings.m_CS_Direction ? STRING_CS_DIRECTION_SET : STRING_CS_DIRECTION_CLEAR));
}

void T_CS_ProjectScreen::UpdateStartStopButton()
{
    TButtonSDL_Control& Button = *StartStopButton(m_Interface);
    T_SDL_RedrawLocker<T_SDL_Control> Lock(Button);
    const bool bRecording = HasMeasThread();
    SetStartStopLook(Button,
                     !bRecording         ? STRING_START
                     : IsStopRequested() ? STRING_STOPPING
                                         : STRING_STOP,
                     bRecording ? IMAGE_STOP_NORMAL : IMAGE_START_NORMAL);
    Button.Enable(!bRecording || !IsStopRequested());
    if (m_bFinished || (bRecording && !IsStopRequested()))
        Button.SetFocus();
}
