#include "app/3d_project_screen.h"

#include "YRB_SDL/basic_controls.h"
#include "YRB_SDL/sdl_common.h"
#include "YRB_SDL/sdl_control.h"
#include "YRB_YTL/debug.h"
#include "YRB_YTL/termination.h"
#include "YRB_YTL/tokens.h"
#include "app/3d_evaluation_screen.h"
#include "app/3d_project_settings_screen.h"
#include "app/common.h"
#include "app/custom_controls.h"
#include "app/general_settings_screen.h"
#include "app/message_screens.h"
#include "app/project_device_globals.h"
#include "app/project_tls_item.h"
#include "app/remote_control_handler.h"
#include "app/resource_uses.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

// Places named in messages: part of the message text, not lines of this file.
static const char* const SOURCE_NAME = "3d_project_screen";
static const int POLLER_STOPPED_LINE = 1027;

namespace
{

// The handle's buttons are asked for every this many ms.
const unsigned HANDLE_POLL_MS = 50;
// The first idle pass that sees a stop waits this long for the thread.
const DWORD STOP_WAIT_MS = 100;
// A line is accepted with this share of its points recorded.
const unsigned MIN_LINE_PERCENT = 97;
const double FLOAT_TOLERANCE = 1e-8;

TMeasScreenTraits GridTraits()
{
    TMeasScreenTraits Traits;
    Traits.m_LengthType = PT_3D;
    Traits.m_bSetGPSPosition = false;
    Traits.m_uLostAtStartText = STRING_LINE_START_LOST;
    Traits.m_uMayBeLostAtStartText = STRING_LINE_START_MAY_BE_LOST;
    return Traits;
}

const YString& String(unsigned uID)
{
    return Resources().GetString(uID);
}

TSettings& Live()
{
    return g_ProjectDeviceGlobals.m_Settings;
}

T_CU_Link& Link()
{
    return g_ProjectDeviceGlobals.m_CU_Link;
}

// From metres to the 3D length unit of the settings.
double MetresTo3D(const TSettings& Settings)
{
    return g_UnitsConv[UNITS_SI][false][Settings.m_Units][Settings.m_bSmall3D_LengthUnits];
}

bool IsLineStage(TGridViewStage Stage)
{
    return Stage == GVS_PARALLEL_Y || Stage == GVS_PARALLEL_X;
}

} // namespace

// ---------------------------------------------------------------------------
// The grid's geometry

// A product that is whole on paper is not cut one pulse short by rounding.
TGridTraceSpacing GetGridTraceSpacing(const TSettings& Settings)
{
    YRB_CHECK(Settings.m_pAntenna && Settings.m_pWheel);
    const double dToUnit = MetresTo3D(Settings);
    const double dSpacing =
        Settings.m_dLineSpacings[Settings.m_Units][Settings.m_bSmall3D_LengthUnits];
    const double dPoints = Round(dSpacing / (Settings.m_pAntenna->m_dRecPointInterval * dToUnit));
    TGridTraceSpacing Spacing;
    Spacing.m_dPointInterval = dSpacing / std::max(1.0, dPoints);
    const double dPulsesPerMetre = std::fabs(Settings.m_pWheel->m_dPulsesPerMeter);
    const double dPulses =
        std::floor(dPulsesPerMetre * Spacing.m_dPointInterval / dToUnit + FLOAT_TOLERANCE);
    Spacing.m_uPulsesPerTrace = static_cast<unsigned>(dPulses);
    Spacing.m_dDistanceStep = dPulses > 0 ? dPulses / dPulsesPerMetre * dToUnit : 0;
    return Spacing;
}

unsigned Get3D_MeasInterval(const TProject::TSettings& Settings)
{
    YRB_CHECK(Settings.m_pWheel);
    const double dPulses = std::trunc(Settings.m_dDistanceStep / MetresTo3D(Settings) *
                                          std::fabs(Settings.m_pWheel->m_dPulsesPerMeter) +
                                      0.5);
    return dPulses >= 1 ? static_cast<unsigned>(dPulses) : GetMeasInterval(Settings, PT_3D);
}

bool IsLineLongEnough(unsigned uRecorded, unsigned uPoints)
{
    const double dNeeded = uPoints * (MIN_LINE_PERCENT / 100.0);
    return uRecorded > dNeeded || std::fabs(uRecorded - dNeeded) < FLOAT_TOLERANCE;
}

// ---------------------------------------------------------------------------
// Set-up

T_3D_ProjectScreen::T_3D_ProjectScreen() : TMeasuringScreen(GridTraits())
{
    m_Interface.Setup(Resources().GetInterfaceDef(SCREEN_3D_PROJECT));
    m_pMessage = dynamic_cast<TMessageSDL_Control*>(m_Interface[CONTROL_MEAS_MESSAGE]);
    YRB_CHECK("Message control expected" && m_pMessage);
    m_pGridView = dynamic_cast<TGridViewSDL_Control*>(m_Interface[CONTROL_GRID_VIEW]);
    YRB_CHECK("Grid view control expected" && m_pGridView);
    Live().m_AcqMode = AM_WHEEL;
}

// A quit request unwinds a recording screen: its line ends as a stop ends
// it, filled to its end when the stop would accept it. The hand grip goes
// back to the remote control however the screen ends: after a quit request
// main waits for a key, which the grip gives only while it is polled.
T_3D_ProjectScreen::~T_3D_ProjectScreen()
{
    EndLeftRecording([this] { return FinishLeftLine(); });
    StopHF_ButThread();
    ResumeRemoteControl();
}

bool T_3D_ProjectScreen::FinishLeftLine()
{
    const unsigned uRecorded = m_Project.m_szNTraces;
    if (uRecorded != 0 && IsLineLongEnough(uRecorded, m_szLinePoints) && !FillLine())
        return false;
    m_Project.SyncDataFile();
    return true;
}

void T_3D_ProjectScreen::OnActivate()
{
    if (!ChooseSettings() || !CreateNewProject(false))
        return;
    m_RawTrace.SetN(ProjectSamples(m_Project), true);
    m_bProjectError = m_bLinkError = false;
    SetGridAxes();
    m_pGridView->Resize();
    InitState();
    m_Interface.m_Timers.Add(nullptr, FREE_SPACE_TIMER_ID,
                             static_cast<unsigned>(Resources().GetValue(VALUE_STATUS_PERIOD)));
}

// A wheel too coarse for the antenna, or a line spacing shorter than one of
// its pulses, would place traces beyond their line's points: the general
// settings come again.
bool T_3D_ProjectScreen::ChooseSettings()
{
    for (;;)
    {
        const int iGeneral = RunGeneralSettings();
        if (iGeneral != 1)
        {
            m_Interface.Deactivate(LeftSettingsResult(iGeneral));
            return false;
        }
        if (IsWheelTooCoarseFor3D(Live()))
        {
            ShowWheelTooCoarse();
            continue;
        }
        m_ProjectName = TProject::GetUnequeProjectName(PT_3D);
        T_3D_ProjectSettingsScreen Grid(m_ProjectName);
        const int iGrid = Grid.m_Interface.Activate(Grid, &m_Interface);
        if (iGrid != 1)
        {
            m_Interface.Deactivate(LeftSettingsResult(iGrid));
            return false;
        }
        if (GetGridTraceSpacing(Live()).m_uPulsesPerTrace >= 1)
            return true;
        ShowWheelTooCoarse();
    }
}

void T_3D_ProjectScreen::ShowWheelTooCoarse()
{
    ShowMessage(String(STRING_ERROR_CAPTION), GetWheelTooCoarseText(Live().m_Units), &m_Interface,
                nullptr);
}

bool T_3D_ProjectScreen::CreateNewProject(bool bNewName)
{
    if (bNewName)
        m_ProjectName = TProject::GetUnequeProjectName(PT_3D);
    bool bEM = false;
    if (!Link().CheckEM_Presence(bEM))
    {
        ReportCU_LinkError();
        return false;
    }
    const TGridTraceSpacing Spacing = GetGridTraceSpacing(Live());
    const TProject::TSettings Settings(Live(), m_ProjectName, PT_3D, GetCU_SysCal(PT_3D), bEM,
                                       Spacing.m_dPointInterval, Spacing.m_dDistanceStep);
    if (m_Project.Create(Settings))
        return true;
    ReportProjectError();
    return false;
}

// The axes' ruler ranges reach one pixel beyond the grid, so that its last
// line falls on the grid area's last pixel.
void T_3D_ProjectScreen::SetGridAxes()
{
    const TProject::TSettings& S = m_Project.m_Settings;
    const bool bSmall = S.m_bSmall3D_LengthUnits;
    const TSize<double>& Size = S.m_GridSizes[S.m_Units][bSmall];
    const double dSpacing = S.m_dLineSpacings[S.m_Units][bSmall];
    const YString Unit = YString("[") + GetUnitDesc(S.m_Units, bSmall) + "]";
    m_pGridView->SetXAxis(TSegment<double>(0, Size.width), dSpacing, YString("X ") + Unit);
    m_pGridView->SetYAxis(TSegment<double>(0, Size.height), dSpacing, YString("Y ") + Unit);
}

// Nothing of a former grid may run on while the events are replaced.
void T_3D_ProjectScreen::InitState()
{
    StopMeasThread();
    StopHF_ButThread();
    m_StopEvent.Allocate(false, true);
    m_AbortEvent.Allocate(false, true);
    m_FinishedEvent.Allocate(false, true);
    TakeDataChanged();
    m_FirstOpenStage = GVS_PARALLEL_Y;
    m_szFirstOpenLine = 1;
    m_bLineAccepted = false;
    m_pGridView->SetState(GVS_NOT_STARTED, 0, 0);
    SelectProjectProfile();
    UpdateInterface();
}

void T_3D_ProjectScreen::StartNextGrid()
{
    InitState();
    if (CreateNewProject(true))
        UpdateInterface();
}

// ---------------------------------------------------------------------------
// Lines

unsigned T_3D_ProjectScreen::LinesOf(TGridViewStage Stage) const
{
    const TProject::TGridGeometry Grid = m_Project.GetGridGeometry();
    return Stage == GVS_PARALLEL_Y ? Grid.m_szNV : Grid.m_szNH;
}

unsigned T_3D_ProjectScreen::PointsOf(TGridViewStage Stage) const
{
    const TProject::TGridGeometry Grid = m_Project.GetGridGeometry();
    return Stage == GVS_PARALLEL_Y ? Grid.m_szNP : Grid.m_szNQ;
}

// A line parallel to Y is as long as the grid is high.
double T_3D_ProjectScreen::LengthOf(TGridViewStage Stage) const
{
    const TProject::TSettings& S = m_Project.m_Settings;
    const TSize<double>& Size = S.m_GridSizes[S.m_Units][S.m_bSmall3D_LengthUnits];
    return Stage == GVS_PARALLEL_Y ? Size.height : Size.width;
}

bool T_3D_ProjectScreen::IsLineComplete(TGridViewStage Stage, unsigned uLine) const
{
    return Stage < m_FirstOpenStage || (Stage == m_FirstOpenStage && uLine < m_szFirstOpenLine);
}

// The thread reads the row's points: only ever selected while none runs.
void T_3D_ProjectScreen::SelectProjectProfile()
{
    const TGridViewStage Stage = m_pGridView->m_Stage;
    const unsigned uLine = m_pGridView->m_szPath;
    if (!IsLineStage(Stage))
    {
        if (Stage == GVS_DONE)
            m_FirstOpenStage = GVS_DONE;
        m_Project.DeselectProfile();
        m_szLinePoints = 0;
        return;
    }
    const unsigned uLength = IsLineComplete(Stage, uLine) ? TProject::WHOLE_LINE : 0;
    if (Stage == GVS_PARALLEL_Y)
        m_Project.SelectVertProfile(uLine - 1, uLength);
    else
        m_Project.SelectHorzProfile(uLine - 1, uLength);
    m_szLinePoints = PointsOf(Stage);
}

void T_3D_ProjectScreen::UpdateLastProfileLength()
{
    const TGridViewStage Stage = m_pGridView->m_Stage;
    const double dRecorded = m_szLinePoints ? LengthOf(Stage) * m_Project.m_szNTraces /
                                                  static_cast<double>(m_szLinePoints)
                                            : 0;
    m_pGridView->SetState(Stage, m_pGridView->m_szPath, dRecorded);
}

YString T_3D_ProjectScreen::GetLineText() const
{
    const TProject::TSettings& S = m_Project.m_Settings;
    const double dSpacing = S.m_dLineSpacings[S.m_Units][S.m_bSmall3D_LengthUnits];
    return String(STRING_LINE_CAPTION) + " " +
           dSpacing * static_cast<double>(m_pGridView->m_szPath - 1);
}

void T_3D_ProjectScreen::MoveToLine(TGridViewStage Stage, unsigned uLine, double dPosition)
{
    {
        const T_SDL_RedrawLocker<T_SDL_Control> Lock(*m_pGridView);
        m_pGridView->SetState(Stage, uLine, dPosition);
        m_pGridView->SetMessage(GetLineText());
        SelectProjectProfile();
        UpdateLastProfileLength();
    }
    Link().Beep();
    StartHF_ButThread();
    UpdateButtons();
}

void T_3D_ProjectScreen::FinishGrid()
{
    {
        const T_SDL_RedrawLocker<T_SDL_Control> Lock(*m_pGridView);
        m_pGridView->SetState(GVS_DONE, 0, 0);
        m_pGridView->SetMessage("");
        SelectProjectProfile();
    }
    Link().Beep();
    UpdateButtons();
}

// Next stops at the first open line: it must be measured first.
void T_3D_ProjectScreen::GoToNextLine()
{
    StopHF_ButThread();
    const TGridViewStage Stage = m_pGridView->m_Stage;
    const unsigned uLine = m_pGridView->m_szPath;
    if (Stage == GVS_NOT_STARTED)
        MoveToLine(GVS_PARALLEL_Y, 1, 0);
    else if (IsLineStage(Stage))
    {
        if (!IsLineComplete(Stage, uLine))
        {
            StartHF_ButThread();
            return;
        }
        if (uLine < LinesOf(Stage))
            MoveToLine(Stage, uLine + 1, 0);
        else if (Stage == GVS_PARALLEL_Y)
            MoveToLine(GVS_PARALLEL_X, 1, 0);
        else
            FinishGrid();
    }
    FocusFirstUsable({CONTROL_NEXT_LINE, CONTROL_START_STOP});
}

void T_3D_ProjectScreen::GoToPrevLine()
{
    StopHF_ButThread();
    const TGridViewStage Stage = m_pGridView->m_Stage;
    const unsigned uLine = m_pGridView->m_szPath;
    if (!IsLineStage(Stage))
        return;
    if (Stage == GVS_PARALLEL_Y && uLine == 1)
    {
        StartHF_ButThread();
        return;
    }
    if (Stage == GVS_PARALLEL_Y)
        MoveToLine(Stage, uLine - 1, 0);
    else if (uLine == 1)
        MoveToLine(GVS_PARALLEL_Y, LinesOf(GVS_PARALLEL_Y), LengthOf(GVS_PARALLEL_Y));
    else
        MoveToLine(Stage, uLine - 1, LengthOf(Stage));
    FocusFirstUsable({CONTROL_PREV_LINE, CONTROL_NEXT_LINE, CONTROL_START_STOP});
}

void T_3D_ProjectScreen::FocusFirstUsable(std::initializer_list<unsigned> Buttons)
{
    for (const unsigned uID : Buttons)
    {
        T_SDL_Control* pButton = m_Interface[uID];
        if (pButton->IsVisible() && pButton->IsEnabled())
        {
            pButton->SetFocus();
            return;
        }
    }
}

// The flush timer runs while the line records.
void T_3D_ProjectScreen::StartProfile(bool bMeasFlag)
{
    StopHF_ButThread();
    m_FirstOpenStage = m_pGridView->m_Stage;
    m_szFirstOpenLine = m_pGridView->m_szPath;
    {
        const T_SDL_RedrawLocker<T_SDL_Control> Lock(*m_pGridView);
        m_pGridView->SetState(m_FirstOpenStage, m_szFirstOpenLine, 0);
        m_pGridView->SetMessage("");
    }
    SelectProjectProfile();
    StartMeasThread(bMeasFlag);
    m_Interface.m_Timers.Add(nullptr, SYNC_GPR_DATA_TIMER_ID, SYNC_GPR_DATA_PERIOD_MS);
    UpdateButtons();
    m_Interface[CONTROL_START_STOP]->SetFocus();
}

void T_3D_ProjectScreen::FinishLine()
{
    m_Interface.m_Timers.Remove(nullptr, SYNC_GPR_DATA_TIMER_ID);
    {
        TCriticalSectionLocker Locker(m_Lock);
        m_Losses = LineLosses(m_Losses);
    }
    ReportLostTraces();
    if (m_Project.m_szNTraces == 0)
    {
        StartHF_ButThread();
        UpdateButtons();
        return;
    }
    unsigned uFocus = CONTROL_START_STOP;
    if (IsLineLongEnough(m_Project.m_szNTraces, m_szLinePoints))
    {
        if (!FillLine())
        {
            ReportProjectError();
            return;
        }
        m_Project.SyncDataFile();
        m_bLineAccepted = true;
        AdvanceFirstOpenLine();
        uFocus = CONTROL_NEXT_LINE;
    }
    else if (!RefuseShortLine())
        return;
    {
        const T_SDL_RedrawLocker<T_SDL_Control> Lock(*m_pGridView);
        UpdateLastProfileLength();
        m_pGridView->SetMessage(GetLineText());
    }
    StartHF_ButThread();
    UpdateButtons();
    m_Interface[uFocus]->SetFocus();
}

// The CU skips no trace on a grid line (its missed-traces mode is off):
// every point filled with a zero trace was lost on the way, also where the
// link saw no loss. What the link lost once the line was full, of the
// traces the CU sends until it hears the stop, is none of the line's; a
// line not full lost those after its last trace up to its last point, and
// may have lost more only where the count did not reach that point.
T_CU_Link::TLosses T_3D_ProjectScreen::LineLosses(const T_CU_Link::TLosses& Link) const
{
    T_CU_Link::TLosses Line;
    Line.m_ulTraces = m_uZeroPoints;
    Line.m_bBeforeFirst = Link.m_bBeforeFirst;
    Line.m_bMayBeforeFirst = Link.m_bMayBeforeFirst;
    const unsigned uRecorded = m_Project.m_szNTraces;
    if (uRecorded < m_szLinePoints)
    {
        const unsigned long ulLeft = m_szLinePoints - uRecorded;
        Line.m_ulAfterLast = std::min<unsigned long>(Link.m_ulAfterLast, ulLeft);
        Line.m_ulTraces += Line.m_ulAfterLast;
        Line.m_bAfterLastUncounted = Link.m_bAfterLastUncounted && Link.m_ulAfterLast < ulLeft;
    }
    return Line;
}

// The copies continue from the distance the line reached, so they land on
// the points after the last one recorded. One wheel pulse covers at least
// half a point interval once the settings passed their checks, so the
// bound on the copies always reaches the line's last point, and no copy
// goes beyond it.
bool T_3D_ProjectScreen::FillLine()
{
    const unsigned uRecorded = m_Project.m_szNTraces;
    if (uRecorded >= m_szLinePoints)
        return true;
    int16_t* pTrace = reinterpret_cast<int16_t*>(m_RawTrace.GetDataPtr());
    int16_t EM[TProject::EM_VALUES] = {};
    int16_t* pEM = m_Project.HasEM() ? EM : nullptr;
    if (!m_Project.LoadTraces(TSegment<unsigned>(uRecorded - 1, uRecorded), pTrace, pEM))
        return false;
    const unsigned uMaxCopies = 2 * (m_szLinePoints - uRecorded) + 1;
    for (unsigned u = 0; u < uMaxCopies && m_Project.m_szNTraces < m_szLinePoints; ++u)
        if (!m_Project.SaveTraces(pTrace, pEM, 1))
            return false;
    return true;
}

// Closing the notice with a handle button must not count as a request of
// the poller, which starts again next: it waits until the buttons are up.
bool T_3D_ProjectScreen::RefuseShortLine()
{
    TTokens Tokens;
    Tokens.Add("[perc]", YString() + static_cast<double>(MIN_LINE_PERCENT));
    m_pMessage->ShowMessage(Tokens.Process(String(STRING_LINE_TOO_SHORT)), true, true, true,
                            TMessageSDL_Control::INFINITE_TIME_OUT, false);
    for (;;)
    {
        bool Held[2] = {false, false};
        if (!Link().GetHF_ButtonsState(Held, nullptr))
        {
            ReportCU_LinkError();
            return false;
        }
        if (!Held[0] && !Held[1])
            return true;
        SleepRealTime(HANDLE_POLL_MS);
    }
}

void T_3D_ProjectScreen::AdvanceFirstOpenLine()
{
    const TGridViewStage Stage = m_pGridView->m_Stage;
    const unsigned uLine = m_pGridView->m_szPath;
    if (uLine < LinesOf(Stage))
        m_szFirstOpenLine = uLine + 1;
    else if (Stage == GVS_PARALLEL_Y)
    {
        m_FirstOpenStage = GVS_PARALLEL_X;
        m_szFirstOpenLine = 1;
    }
    else
        m_FirstOpenStage = GVS_DONE;
}

// ---------------------------------------------------------------------------
// What the screen shows

void T_3D_ProjectScreen::UpdateButtons()
{
    TButtonSDL_Control& Button = *StartStopButton(m_Interface);
    const TGridViewStage Stage = m_pGridView->m_Stage;
    const bool bMeasuring = HasMeasThread();
    {
        const T_SDL_RedrawLocker<T_SDL_Control> Lock(Button);
        if (bMeasuring)
            SetStartStopLook(Button, IsStopRequested() ? STRING_STOPPING : STRING_STOP,
                             IMAGE_STOP_NORMAL);
        else if (Stage == GVS_NOT_STARTED)
            SetStartStopLook(Button, STRING_START, IMAGE_START_NORMAL);
        else if (Stage == GVS_DONE)
            SetStartStopLook(Button, STRING_EVALUATE, IMAGE_EVALUATE_NORMAL);
        else
            SetStartStopLook(Button, STRING_START_LINE, IMAGE_START_NORMAL);
        Button.Enable(!bMeasuring || !IsStopRequested());
        Button.Redraw(false);
    }
    const bool bOnLine = IsLineStage(Stage) && !bMeasuring;
    const unsigned uLine = m_pGridView->m_szPath;
    m_Interface[CONTROL_PREV_LINE]->Enable(bOnLine && !(Stage == GVS_PARALLEL_Y && uLine == 1));
    m_Interface[CONTROL_NEXT_LINE]->Enable(bOnLine && IsLineComplete(Stage, uLine));
    m_Interface[CONTROL_MEAS_EXIT]->Enable(!bMeasuring);
    if (Stage == GVS_DONE)
        g_RemoteControlHandler.Resume();
}

void T_3D_ProjectScreen::UpdateInterface()
{
    const TProject::TSettings& S = m_Project.m_Settings;
    const bool bSmall = S.m_bSmall3D_LengthUnits;
    const int iDecimals = static_cast<int>(g_3D_LengthsPrecision[S.m_Units][bSmall]);
    const char* pszUnit = GetUnitDesc(S.m_Units, bSmall);
    const TSize<double>& Size = S.m_GridSizes[S.m_Units][bSmall];
    const struct
    {
        unsigned uLabel;
        double dLength;
    } Lengths[] = {{CONTROL_GRID_WIDTH_VALUE, Size.width},
                   {CONTROL_GRID_HEIGHT_VALUE, Size.height},
                   {CONTROL_LINE_SPACING_VALUE, S.m_dLineSpacings[S.m_Units][bSmall]}};
    for (const auto& Length : Lengths)
        m_Interface[Length.uLabel]->SetText(
            YString::Formatted("%.*lf %s", iDecimals, Length.dLength, pszUnit));
    m_Interface[CONTROL_PROJECT_NAME]->SetText(S.m_Name);
    UpdateMemoryLabel();
    UpdateMaterialLabel();
    UpdateAntennaLabel();
    UpdateWheelLabel();
    UpdateButtons();
}

void T_3D_ProjectScreen::UpdateWheelLabel()
{
    YRB_CHECK(m_Project.m_Settings.m_pWheel);
    m_Interface[CONTROL_WHEEL_LABEL]->SetText(m_Project.m_Settings.m_pWheel->m_Name);
}

bool T_3D_ProjectScreen::ShowNewTraces(bool /*bRedrawNew*/)
{
    UpdateLastProfileLength();
    return true;
}

void T_3D_ProjectScreen::SaveHeadersIfOpen()
{
    StopMeasThread();
    StopHF_ButThread();
}

// ---------------------------------------------------------------------------
// Events

void T_3D_ProjectScreen::OnTimer(unsigned uID)
{
    if (uID == FREE_SPACE_TIMER_ID)
        UpdateMemoryLabel();
    else if (uID == SYNC_GPR_DATA_TIMER_ID)
        m_Project.SyncDataFile();
}

// An error flag is followed with neither thread running too: one that a
// press's own loop found was left for this screen's loop to report.
void T_3D_ProjectScreen::OnIdle()
{
    if (m_pMessage->IsVisible())
        return;
    if (HasHF_ButThread() && !FollowButtons())
        return;
    if (HasMeasThread())
        NoteStop();
    if (FollowRun(false) == RF_FINISHED)
        FinishLine();
}

// The poller takes m_Lock to raise a request: it is stopped only with the
// lock free.
bool T_3D_ProjectScreen::FollowButtons()
{
    bool bError = false;
    bool bStart = false;
    bool bNext = false;
    {
        TCriticalSectionLocker Locker(m_Lock);
        bError = m_bProjectError || m_bLinkError;
        bStart = m_bStartProfileRequested;
        bNext = m_bNextLineRequested;
    }
    if (!bError && !bStart && !bNext)
        return true;
    StopHF_ButThread();
    if (bError)
    {
        TCriticalSectionLocker Locker(m_Lock);
        HandleRunError(Locker);
        return false;
    }
    if (bStart)
        StartProfile(false);
    else
        GoToNextLine();
    return true;
}

void T_3D_ProjectScreen::NoteStop()
{
    if (m_bStopSeen || !IsStopRequested())
        return;
    m_bStopSeen = true;
    if (WaitForSingleObject(m_FinishedEvent, STOP_WAIT_MS) != WAIT_OBJECT_0)
        UpdateButtons();
}

void T_3D_ProjectScreen::OnClick(T_SDL_Control* pControl)
{
    if (!TakesClicks())
        return;
    switch (pControl->GetID())
    {
    case CONTROL_MEAS_EXIT:
        Leave();
        break;
    case CONTROL_START_STOP:
        ClickStartStop();
        break;
    case CONTROL_PREV_LINE:
        GoToPrevLine();
        break;
    case CONTROL_NEXT_LINE:
        GoToNextLine();
        break;
    default:
        break;
    }
}

void T_3D_ProjectScreen::ClickStartStop()
{
    if (HasMeasThread())
    {
        SetEvent(m_StopEvent);
        OnIdle();
        return;
    }
    switch (m_pGridView->m_Stage)
    {
    case GVS_NOT_STARTED:
        StartGrid();
        break;
    case GVS_DONE:
        StopHF_ButThread();
        ResumeRemoteControl();
        HandOverToEvaluation();
        break;
    default:
        StartProfile(false);
        break;
    }
}

// The handle's buttons are this screen's from now on. A start that fails
// leaves nothing of the grid: the file list shows a grid only with both its
// cell files, so it could delete no part of one without them.
void T_3D_ProjectScreen::StartGrid()
{
    if (Live().m_bRemoteControl)
        g_RemoteControlHandler.Pause();
    if (!TrySaveHeaders(m_Project, "", false) || !m_Project.InitDataFiles())
    {
        RemoveProject();
        ReportProjectError();
        return;
    }
    GoToNextLine();
}

// The evaluation runs over this screen, which it does not redraw on its
// way out: the next grid starts here, any other end of the evaluation ends
// the acquisition with it.
void T_3D_ProjectScreen::HandOverToEvaluation()
{
    const T_SDL_RedrawLocker<T_SDL_Interface> Lock(m_Interface);
    int iResult;
    {
        T_3D_EvaluationScreen Evaluation(m_Project, true, true);
        iResult = Evaluation.m_Interface.Activate(Evaluation, nullptr);
    }
    if (iResult == T_3D_EvaluationScreen::RESULT_NEXT_GRID)
        StartNextGrid();
    else
        m_Interface.Deactivate(iResult);
}

// A grid with a line recorded is not thrown away without a question, also
// while an accepted line measured again keeps the first open line at the
// start.
void T_3D_ProjectScreen::Leave()
{
    const T_SDL_RedrawLocker<T_SDL_Interface> Lock(m_Interface);
    const bool bRecorded =
        m_bLineAccepted || m_FirstOpenStage > GVS_PARALLEL_Y || m_szFirstOpenLine > 1;
    if (bRecorded && ShowYesNoMessage(String(STRING_QUESTION_CAPTION), String(STRING_LEAVE_GRID),
                                      &m_Interface, CONTROL_NO, nullptr, nullptr) != CONTROL_YES)
        return;
    RemoveProject();
    m_Interface.Deactivate(1);
}

void T_3D_ProjectScreen::ResumeRemoteControl()
{
    if (Live().m_bRemoteControl)
        g_RemoteControlHandler.Resume();
}

// ---------------------------------------------------------------------------
// The measuring thread

void T_3D_ProjectScreen::StartMeasThread(bool bMeasFlag)
{
    StopMeasThread();
    m_bMeasFlag = bMeasFlag;
    m_bStopSeen = false;
    m_uZeroPoints = 0;
    m_Project.Start3DProfileMeasure();
    TMeasuringScreen::StartMeasThread();
}

// Every 3D project is measured by the wheel; traces are placed by the
// distance walked, so no missed trace is filled in, and the beeps follow
// the live setting alone.
void T_3D_ProjectScreen::FillMeasSettings(T_CU_Link::TMeasSettings& Settings) const
{
    TMeasuringScreen::FillMeasSettings(Settings);
    Settings.m_szInterval = Get3D_MeasInterval(m_Project.m_Settings);
    Settings.m_bMissedTraces = false;
    Settings.m_bNoButtonWait = m_bMeasFlag;
    const bool bBeep = Live().m_bSummerOn;
    Settings.m_bStartBeep = bBeep;
    Settings.m_bStopBeep = bBeep;
}

// The positions the CU reports take no part: a trace's place is the
// distance walked.
bool T_3D_ProjectScreen::MeasCallback(T_CU_Link::TMeasElemEnum& Enum, long lInterval)
{
    bool bPending = false;
    for (; Enum.m_Kind > T_CU_Link::MEK_ERROR; ++Enum)
    {
        if (Enum.m_Kind == T_CU_Link::MEK_TRACE || Enum.m_Kind == T_CU_Link::MEK_EM)
        {
            if (!StoreTraceElement(Enum, lInterval, bPending))
                return false;
        }
        else if (Enum.m_Kind == T_CU_Link::MEK_BATTERY)
            g_ProjectDeviceGlobals.SetBatteryVoltage(Enum.m_dVoltage);
    }
    if (bPending)
        return false;
    TCriticalSectionLocker Locker(m_Lock);
    if (m_Project.m_szNTraces >= m_szLinePoints)
        SetEvent(m_StopEvent);
    return true;
}

// The CU numbers a line's traces by the pulses counted: a gap in the
// numbers is traces lost on the way, each filled with a zero trace that
// advances the distance as the lost one would have, so that every later
// trace keeps its point. Neither a zero trace nor a trace goes beyond the
// line's last point: traces that come after the line is full, until the CU
// has stopped, are dropped.
bool T_3D_ProjectScreen::ProcessTrace(long lTrace, long lInterval, int16_t* pSamples,
                                      const int16_t* pEM)
{
    TCriticalSectionLocker Locker(m_Lock);
    if (m_Project.m_szNTraces >= m_szLinePoints)
        return true;
    unsigned uMissing = 0;
    if (m_Project.m_szNTraces != 0 &&
        !FillMissedTraces(lTrace, lInterval, m_szLinePoints, uMissing))
        return false;
    m_uZeroPoints += uMissing;
    m_LastTraceNumber = lTrace;
    RaiseDataChanged();
    if (m_Project.m_szNTraces >= m_szLinePoints)
        return true;
    const bool bEM = m_Project.HasEM();
    if (!m_Project.SaveTraces(pSamples, bEM ? pEM : nullptr, 1))
    {
        SetProjectError();
        return false;
    }
    if (bEM)
        std::copy(pEM, pEM + TProject::EM_VALUES, m_LastEM);
    return true;
}

// ---------------------------------------------------------------------------
// The handle-button poller

void T_3D_ProjectScreen::StartHF_ButThread()
{
    StopHF_ButThread();
    m_bStartProfileRequested = false;
    m_bNextLineRequested = false;
    ResetEvent(m_AbortEvent);
    m_hHF_ButThread = StartThread(StaticHF_ButThreadProc, this);
}

void T_3D_ProjectScreen::StopHF_ButThread()
{
    AbortAndJoin(m_hHF_ButThread);
}

void* T_3D_ProjectScreen::StaticHF_ButThreadProc(void* pScreen)
{
    static_cast<T_3D_ProjectScreen*>(pScreen)->HF_ButThreadProc();
    return nullptr;
}

void T_3D_ProjectScreen::HF_ButThreadProc()
{
    TOuterBlockGuard Guard;
    try
    {
        const TTerminateEventScope Termination(m_AbortEvent);
        PollHandleButtons();
    }
    catch (...)
    {
        HandleOuterBlockException();
    }
}

// Button 1 held asks for the next line at every poll; a press of button 2
// since the last poll (the second of the latched pair) for the start of the
// line.
void T_3D_ProjectScreen::PollHandleButtons()
{
    if (!Link().GetHF_ButtonsState(nullptr, nullptr))
    {
        RaiseLinkError();
        return;
    }
    for (;;)
    {
        if (IsTerminated(m_AbortEvent, HANDLE_POLL_MS))
            throw TTerminationException(SOURCE_NAME, POLLER_STOPPED_LINE);
        bool Held[2] = {false, false};
        bool Latched[2] = {false, false};
        if (!Link().GetHF_ButtonsState(Held, Latched))
        {
            RaiseLinkError();
            return;
        }
        if (Held[0])
            RaiseRequest(m_bNextLineRequested);
        if (Latched[1])
            RaiseRequest(m_bStartProfileRequested);
    }
}

// A handle button counts as the operator's activity for the backlight.
void T_3D_ProjectScreen::RaiseRequest(bool& bRequest)
{
    {
        TCriticalSectionLocker Locker(m_Lock);
        bRequest = true;
    }
    SDL_Event Event = {};
    Event.type = SDL_KEYDOWN;
    SetSDLEvent(Event);
}

void T_3D_ProjectScreen::RaiseLinkError()
{
    TCriticalSectionLocker Locker(m_Lock);
    m_bLinkError = true;
}
