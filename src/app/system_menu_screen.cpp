#include "app/system_menu_screen.h"

#include "YRB_SDL/list_control.h"
#include "YRB_SDL/sdl_control.h"
#include "YRB_YTL/date_time.h"
#include "YRB_YTL/debug.h"
#include "YRB_YTL/file.h"
#include "YRB_YTL/time_globals.h"
#include "app/cfg.h"
#include "app/comdefs.h"
#include "app/common.h"
#include "app/custom_controls.h"
#include "app/gps_settings_screen.h"
#include "app/helpers.h"
#include "app/linux_functions.h"
#include "app/main_loop.h"
#include "app/message_screens.h"
#include "app/project_tls_item.h"
#include "app/record_lists.h"
#include "app/remote_control_handler.h"
#include "app/resource_uses.h"
#include "app/stepped_editors.h"
#include "app/units_settings_screen.h"
#include "app/wheel_screen.h"

#include <cmath>
#include <cstdio>

namespace
{

// The date-time label follows the clock while no notice covers it.
const unsigned DT_TIMER = 1;
const unsigned DT_PERIOD_MS = 1000;

// The two pages, each ended by 0: what a page shows of the layout. The
// controls of neither page keep the layout's visibility.
const unsigned MENU_BUTTONS[2][24] = {
    {CONTROL_SM_LANGUAGE, CONTROL_SM_LANGUAGE_TEXT, CONTROL_SM_REMOTE_CONTROL,
     CONTROL_SM_REMOTE_CONTROL_TEXT, CONTROL_SM_BATTERY, CONTROL_SM_BATTERY_TEXT,
     CONTROL_SM_POWER_SAVE, CONTROL_SM_POWER_SAVE_TEXT, CONTROL_SM_KILL_SWITCH,
     CONTROL_SM_KILL_SWITCH_TEXT, CONTROL_SM_FILTERS_BUTTON, CONTROL_SM_FILTERS_BUTTON_TEXT,
     CONTROL_SM_AUTO_STACK, CONTROL_SM_AUTO_STACK_TEXT, CONTROL_SM_STACKS, CONTROL_SM_STACKS_TEXT,
     CONTROL_SM_SCREENSHOT_EXT, CONTROL_SM_SCREENSHOT_EXT_TEXT, 0},
    {CONTROL_SM_UNITS, CONTROL_SM_BACKLIGHT, CONTROL_SM_BACKLIGHT_TEXT, CONTROL_SM_WHEELS,
     CONTROL_SM_GPS, CONTROL_SM_COLORMAP, CONTROL_SM_COLORMAP_TEXT, CONTROL_SM_BEEPER,
     CONTROL_SM_BEEPER_TEXT, 0}};

const char* const NEXT_PAGE_TEXT = "Next Menu...";
const char* const PREVIOUS_PAGE_TEXT = "Go Back ...";

const struct
{
    unsigned m_uButton;
    unsigned m_uLabel;
} HIGHLIGHT_PAIRS[] = {
    {CONTROL_SM_DATE_TIME, CONTROL_SM_DATE_TIME_TEXT},
    {CONTROL_SM_LANGUAGE, CONTROL_SM_LANGUAGE_TEXT},
    {CONTROL_SM_REMOTE_CONTROL, CONTROL_SM_REMOTE_CONTROL_TEXT},
    {CONTROL_SM_BATTERY, CONTROL_SM_BATTERY_TEXT},
    {CONTROL_SM_POWER_SAVE, CONTROL_SM_POWER_SAVE_TEXT},
    {CONTROL_SM_KILL_SWITCH, CONTROL_SM_KILL_SWITCH_TEXT},
    {CONTROL_SM_MISSED_TRACES, CONTROL_SM_MISSED_TRACES_TEXT},
    {CONTROL_SM_SIGNAL_SEARCH, CONTROL_SM_SIGNAL_SEARCH_TEXT},
    {CONTROL_SM_AUTO_STACK, CONTROL_SM_AUTO_STACK_TEXT},
    {CONTROL_SM_STACKS, CONTROL_SM_STACKS_TEXT},
    {CONTROL_SM_FILTERS_BUTTON, CONTROL_SM_FILTERS_BUTTON_TEXT},
    {CONTROL_SM_SCREENSHOT_EXT, CONTROL_SM_SCREENSHOT_EXT_TEXT},
    {CONTROL_SM_BACKLIGHT, CONTROL_SM_BACKLIGHT_TEXT},
    {CONTROL_SM_COLORMAP, CONTROL_SM_COLORMAP_TEXT},
};

const TSegment<double> BATTERY_VOLTAGE_RANGE(10.0, 18.0);
const TFracSteps BATTERY_VOLTAGE_STEPS = {{1, 1}, {0, 0}};
const TSegment<unsigned> BACKLIGHT_RANGE(0, 100);
const TSteps<unsigned> BACKLIGHT_STEPS = {10, 10};
// Stacking by 2 to the powers 0 to 9.
const double STACKS[] = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512};
const TSteps<unsigned> STACKS_STEPS = {1, 1};
const int SCREENSHOT_FORMATS = 5;
const int SIGNAL_SEARCH_MODES = 2;

const int RESULT_LANGUAGE_CHANGED = 5;

TSettings& Live()
{
    return g_ProjectDeviceGlobals.m_Settings;
}

const YString& String(unsigned uID)
{
    return g_ProjectDeviceGlobals.m_Resources.GetString(uID);
}

QWORD CurrentLocalSeconds()
{
    unsigned uMilliseconds = 0;
    TDateTime Now;
    return Now.GetCurrentLocal(uMilliseconds);
}

TDateTime ShiftedTime(QWORD qwSeconds, int64_t qwOffset)
{
    TDateTime Time;
    Time = static_cast<QWORD>(static_cast<int64_t>(qwSeconds) + qwOffset);
    return Time;
}

// The battery editor's steps go to the live settings, so that the battery
// indicator measures against the voltage being turned.
void EditBatteryVoltageCallback(double dValue, void* /*pIndicator*/, void* /*pContext2*/)
{
    Live().m_dBatteryVoltage = dValue;
}

// The list filled with the records, the one selected, and a last row that
// chooses nothing, whose index it answers.
template <class T>
size_t FillChoiceList(T_SDL_Interface& Interface, unsigned uList, const TList<T>& Records,
                      const T* pSelected)
{
    TListSDL_Control* pList = dynamic_cast<TListSDL_Control*>(Interface[uList]);
    YRB_CHECK(pList);
    FillList(*pList, Records, pSelected);
    const size_t szCancel = pList->AddItem(false);
    pList->SetItem(szCancel, 0, String(STRING_LIST_CANCEL));
    return szCancel;
}

// The record of a chosen row when its name is not the current record's;
// null for the cancel row and for the current record.
template <class T>
const T* OtherRecord(const TList<T>& Records, size_t szRow, size_t szCancel, const T* pCurrent)
{
    if (szRow == szCancel)
        return nullptr;
    const T* pRecord = RecordAt(Records, szRow);
    return pRecord && pRecord->m_Name != pCurrent->m_Name ? pRecord : nullptr;
}

// The system clock to the minute, then the hardware clock from it.
void SetSystemClock(int64_t qwOffset)
{
    unsigned uMilliseconds = 0;
    TDateTime Now;
    Now.GetCurrentLocal(uMilliseconds);
    ShiftedTime(Now, qwOffset).SetAsCurrentLocal(uMilliseconds);
    WriteSystemTime();
}

void Flip(bool& bFlag)
{
    bFlag = !bFlag;
}

// 0 for 0.
unsigned LowestSetBit(unsigned uValue)
{
    unsigned uBit = 0;
    while (uValue && !(uValue & 1))
    {
        uValue >>= 1;
        ++uBit;
    }
    return uBit;
}

// The status thread held for the scope, acknowledged: it reads the
// resources, which a load exchanges.
class TStatusThreadPause
{
public:
    TStatusThreadPause() { g_ProjectDeviceGlobals.SuspendUpdateThread(true); }
    ~TStatusThreadPause() { g_ProjectDeviceGlobals.ResumeUpdateThread(false); }
    TStatusThreadPause(const TStatusThreadPause&) = delete;
    TStatusThreadPause& operator=(const TStatusThreadPause&) = delete;
};

// ---------------------------------------------------------------------------
// Maintenance

// The program's own texts, the same in every language.
const char* const FORMATTING_TEXT = "Formating project disk ...";
const char* const INFORMATION_CAPTION = "Information";
const char* const FORMATTED_TEXT = "Project data disk has been formated.\nSystem will now reboot";
const char* const FORMAT_ERROR_CAPTION = "Error";
const char* const FORMAT_FAILED_TEXT = "Unable to format project disk";
const char* const UPGRADE_ERROR_TEXT = "Upgrade error %d!";

// The upgrade's failures with a text of their own.
const struct
{
    int iResult;
    unsigned uText;
} UPGRADE_FAILURE_TEXTS[] = {
    {UPGRADE_NO_STICK, STRING_NO_USB_STICK},
    {UPGRADE_NOTHING_TO_DO_OR_UNPACK_FAILED, STRING_NO_SYSTEM_ON_STICK},
    {UPGRADE_IMAGE_NOT_MOUNTED, STRING_STICK_SYSTEM_DAMAGED},
};

YString UpgradeFailureText(int iResult)
{
    for (const auto& Failure : UPGRADE_FAILURE_TEXTS)
        if (Failure.iResult == iResult)
            return String(Failure.uText);
    return YString::Formatted(UPGRADE_ERROR_TEXT, iResult);
}

void ShowError(const char* pszText, T_SDL_Interface& Screen)
{
    ShowMessage(String(STRING_ERROR_CAPTION), pszText, &Screen, nullptr);
}

// The predefined copies' partition, mounted for the scope. A mount that
// fails shows in the copies and loads, which then fail.
class TPreDefPartition
{
public:
    TPreDefPartition() { MountPreDefPartition(); }
    ~TPreDefPartition() { UmountPreDefPartition(); }
    TPreDefPartition(const TPreDefPartition&) = delete;
    TPreDefPartition& operator=(const TPreDefPartition&) = delete;
};

YString InFolder(const char* pszFolder, const char* pszFile)
{
    return YString(pszFolder) + pszFile;
}

// The file onto the user's copy from the predefined one, which a factory
// restore first takes from the program folder. A failure is logged.
bool CopyConfigFile(TSystemMenuScreen::TRestoreType Type, const char* pszFile)
{
    try
    {
        if (Type == TSystemMenuScreen::RT_FACTORY)
            TFile::Copy(InFolder(PROGRAM_FOLDER, pszFile), InFolder(PREDEF_CONFIG_FOLDER, pszFile));
        TFile::Copy(InFolder(PREDEF_CONFIG_FOLDER, pszFile), InFolder(USER_CONFIG_FOLDER, pszFile));
        return true;
    }
    catch (const T_YRB_Exception&)
    {
        ShowAndClearErrorText();
        return false;
    }
}

// The live configuration and settings from the user's copies; the settings
// are loaded whatever became of the configuration.
bool LoadUserCopies()
{
    bool bLoaded = true;
    try
    {
        g_ProjectDeviceGlobals.ReloadCfg(InFolder(USER_CONFIG_FOLDER, CFG_FILE_NAME));
    }
    catch (const T_YRB_Exception&)
    {
        ShowAndClearErrorText();
        printf("RestoreSettings: fail to load user def. main.conf.\n");
        bLoaded = false;
    }
    if (!Live().Load(InFolder(USER_CONFIG_FOLDER, SETTINGS_FILE_NAME)))
    {
        printf("RestoreSettings: fail to load user def. settings.conf.\n");
        bLoaded = false;
    }
    return bLoaded;
}

} // namespace

TSystemMenuScreen::TSystemMenuScreen(int64_t qwDT_Offset)
    : m_HighlightManager(m_Interface), m_qwDT_Offset(qwDT_Offset)
{
    m_Interface.Setup(g_ProjectDeviceGlobals.m_Resources.GetInterfaceDef(SCREEN_SYSTEM_MENU));
    m_pMessage = dynamic_cast<TMessageSDL_Control*>(m_Interface[CONTROL_SM_MESSAGE]);
    YRB_CHECK("Message control expected" && m_pMessage);
    for (const auto& Pair : HIGHLIGHT_PAIRS)
        m_HighlightManager.m_Items.Add(1) = {Pair.m_uButton, Pair.m_uLabel};
}

void TSystemMenuScreen::OnActivate()
{
    m_Settings = Live();
    m_szMenu = 0;
    UpdateMenu();
    const TCfg& Cfg = g_ProjectDeviceGlobals.m_Cfg;
    m_szLanguageCancelItem = FillChoiceList(m_Interface, CONTROL_SM_LANGUAGE_LIST, Cfg.m_Languages,
                                            m_Settings.m_pLanguage);
    m_szColormapCancelItem = FillChoiceList(m_Interface, CONTROL_SM_COLORMAP_LIST, Cfg.m_Colormaps,
                                            m_Settings.m_pColorMap);
    UpdateInterface();
    m_HighlightManager.Update();
    m_Interface.m_Timers.Add(nullptr, DT_TIMER, DT_PERIOD_MS);
}

// ---------------------------------------------------------------------------
// Pages and labels

bool TSystemMenuScreen::IsButtonInCurrentMenu(unsigned uID) const
{
    for (const unsigned* pID = MENU_BUTTONS[m_szMenu]; *pID; ++pID)
        if (*pID == uID)
            return true;
    return false;
}

void TSystemMenuScreen::UpdateMenu()
{
    T_SDL_RedrawLocker<T_SDL_Interface> Lock(m_Interface);
    for (const unsigned* pID = MENU_BUTTONS[m_szMenu]; *pID; ++pID)
        m_Interface[*pID]->Show(true);
    for (const unsigned* pID = MENU_BUTTONS[1 - m_szMenu]; *pID; ++pID)
        m_Interface[*pID]->Show(false);
    if (g_ProjectDeviceGlobals.m_Cfg.m_Languages.GetN() < 2)
        for (const unsigned uID : {CONTROL_SM_LANGUAGE, CONTROL_SM_LANGUAGE_TEXT})
            m_Interface[uID]->Show(false);
    if (m_Settings.m_bAutoStack)
        for (const unsigned uID : {CONTROL_SM_STACKS, CONTROL_SM_STACKS_TEXT})
            m_Interface[uID]->Show(false);
    m_Interface.SetControlText(CONTROL_SM_PAGE,
                               m_szMenu == 0 ? NEXT_PAGE_TEXT : PREVIOUS_PAGE_TEXT);
    m_Interface.Redraw(true);
}

// The battery label shows the live voltage, in the form of the working
// copy's label.
void TSystemMenuScreen::UpdateInterface()
{
    UpdateDT_Label();
    T_SDL_Control* pBattery = m_Interface[CONTROL_SM_BATTERY_TEXT];
    WriteEditedFloat(pBattery, m_Settings.m_dBatteryVoltage, 0, String(STRING_VOLTS));
    m_Interface.SetControlText(CONTROL_SM_LANGUAGE_TEXT, m_Settings.m_pLanguage->m_Name);
    m_Interface.SetControlText(CONTROL_SM_REMOTE_CONTROL_TEXT,
                               GetOnOffString(m_Settings.m_bRemoteControl));
    UpdateButtonText(pBattery, YString("") + Live().m_dBatteryVoltage);
    m_Interface.SetControlText(CONTROL_SM_POWER_SAVE_TEXT,
                               GetOnOffString(m_Settings.m_bPowerSaveMode));
    m_Interface.SetControlText(CONTROL_SM_KILL_SWITCH_TEXT,
                               GetOnOffString(m_Settings.m_bKillswitchActive));
    m_Interface.SetControlText(CONTROL_SM_FILTERS_BUTTON_TEXT,
                               String(m_Settings.m_bShowFiltersButton
                                          ? STRING_FILTERS_BUTTON_SHOWN
                                          : STRING_FILTERS_BUTTON_HIDDEN));
    m_Interface.SetControlText(CONTROL_SM_MISSED_TRACES_TEXT,
                               GetOnOffString(m_Settings.m_bMissedTracesMode));
    m_Interface.SetControlText(CONTROL_SM_SIGNAL_SEARCH_TEXT,
                               GetSS_ModeDesc(m_Settings.m_SignalSearchMode));
    m_Interface.SetControlText(CONTROL_SM_AUTO_STACK_TEXT, GetOnOffString(m_Settings.m_bAutoStack));
    if (IsButtonInCurrentMenu(CONTROL_SM_STACKS))
        for (const unsigned uID : {CONTROL_SM_STACKS, CONTROL_SM_STACKS_TEXT})
            m_Interface[uID]->Show(!m_Settings.m_bAutoStack);
    m_Interface.SetControlText(CONTROL_SM_STACKS_TEXT,
                               YString::Formatted("%u", 1u << m_Settings.m_szStacksPow));
    m_Interface.SetControlText(CONTROL_SM_SCREENSHOT_EXT_TEXT,
                               YString(GetScreenshotFileExt(m_Settings.m_ScreenshotExt)).ToUpper());
    m_Interface.SetControlText(
        CONTROL_SM_BACKLIGHT_TEXT,
        YString::Formatted("%u ", static_cast<unsigned>(Live().m_BacklightingValue)) +
            String(STRING_PERCENT));
    m_Interface.SetControlText(CONTROL_SM_COLORMAP_TEXT, m_Settings.m_pColorMap->m_Name);
    m_Interface.SetControlText(CONTROL_SM_BEEPER_TEXT, GetOnOffString(m_Settings.m_bSummerOn));
}

void TSystemMenuScreen::UpdateDT_Label()
{
    WriteEditedDT(m_Interface[CONTROL_SM_DATE_TIME_TEXT],
                  ShiftedTime(CurrentLocalSeconds(), m_qwDT_Offset));
}

void TSystemMenuScreen::OnTimer(unsigned uID)
{
    if (uID == DT_TIMER && !m_pMessage->IsVisible())
        UpdateDT_Label();
}

void TSystemMenuScreen::OnFocusChange(T_SDL_Control*, T_SDL_Control*)
{
    m_HighlightManager.Update();
}

// ---------------------------------------------------------------------------
// Values edited and switched on the push

bool TSystemMenuScreen::OnPush(T_SDL_Control* pControl)
{
    const unsigned uID = pControl->GetID();
    if (!Edit(uID))
        Toggle(uID);
    return true;
}

bool TSystemMenuScreen::Edit(unsigned uID)
{
    switch (uID)
    {
    case CONTROL_SM_DATE_TIME:
        EditDateTime();
        break;
    case CONTROL_SM_BATTERY:
        EditBatteryVoltage();
        break;
    case CONTROL_SM_BACKLIGHT:
        EditBacklight();
        break;
    case CONTROL_SM_STACKS:
        EditStacks();
        break;
    default:
        return false;
    }
    UpdateInterface();
    return true;
}

// The entered time starts running when the editor closes; an unchanged
// entry keeps an earlier change.
void TSystemMenuScreen::EditDateTime()
{
    const T_SDL_TimerSuspender Suspender(m_Interface, DT_TIMER);
    const TDateTime Shown = ShiftedTime(CurrentLocalSeconds(), m_qwDT_Offset);
    const TDateTime Edited = EditDT(m_Interface[CONTROL_SM_DATE_TIME_TEXT], Shown);
    if (static_cast<QWORD>(Edited) != static_cast<QWORD>(Shown))
        m_qwDT_Offset = static_cast<int64_t>(static_cast<QWORD>(Edited)) -
                        static_cast<int64_t>(CurrentLocalSeconds());
}

void TSystemMenuScreen::EditBatteryVoltage()
{
    T_SDL_Control* pIndicator = m_Interface[CONTROL_SM_BATTERY_INDICATOR];
    const TEditValueCallbackScope Callback(EditBatteryVoltageCallback, pIndicator, nullptr);
    Live().m_dBatteryVoltage =
        EditFloatValue(m_Interface[CONTROL_SM_BATTERY_TEXT], Live().m_dBatteryVoltage, 0,
                       BATTERY_VOLTAGE_RANGE, BATTERY_VOLTAGE_STEPS, String(STRING_VOLTS));
}

// Each step reaches the live settings at once and the CU once the knob has
// rested for a while, so that turning through the values sends only the
// last one.
void TSystemMenuScreen::EditBacklight()
{
    const TEditValueCallbackScope Callback(StaticEditValueCallback, this, nullptr);
    Live().m_BacklightingValue = static_cast<unsigned char>(
        EditIntegerValue(m_Interface[CONTROL_SM_BACKLIGHT_TEXT], Live().m_BacklightingValue,
                         BACKLIGHT_RANGE, BACKLIGHT_STEPS, String(STRING_PERCENT)));
    if (m_qwBacklightTime != NO_DEADLINE)
        UpdateBacklight();
}

void TSystemMenuScreen::StaticEditValueCallback(double dValue, void* pScreen, void* /*pContext2*/)
{
    static_cast<TSystemMenuScreen*>(pScreen)->EditValueCallback(dValue);
}

// The editor reports its start and its end as well: a value that is live
// with nothing pending is on the display already.
void TSystemMenuScreen::EditValueCallback(double dValue)
{
    const T_SDL_ControlIterator Focus = m_Interface.m_FocusedControl;
    if (!Focus.IsValid() || (*Focus)->GetID() != CONTROL_SM_BACKLIGHT)
        return;
    const unsigned char ucValue = static_cast<unsigned char>(std::floor(dValue));
    if (ucValue == Live().m_BacklightingValue && m_qwBacklightTime == NO_DEADLINE)
        return;
    m_qwBacklightTime = DeadlineAfter(VALUE_BACKLIGHT_DELAY);
    Live().m_BacklightingValue = ucValue;
    UpdateInterface();
}

void TSystemMenuScreen::OnIdle()
{
    const TProjectTLS_Item& Item = TProjectTLS_Item::Get();
    if (Item.m_pEditValueCallback != StaticEditValueCallback || Item.m_pEditValueContext1 != this)
        return;
    if (m_qwBacklightTime != NO_DEADLINE && g_TimeGlobals.GetMSEC() >= m_qwBacklightTime)
        UpdateBacklight();
}

void TSystemMenuScreen::UpdateBacklight()
{
    g_ProjectDeviceGlobals.m_CU_Link.SetBacklighterLevel(
        GetBacklightLevel(Live().m_BacklightingValue));
    m_qwBacklightTime = NO_DEADLINE;
}

void TSystemMenuScreen::EditStacks()
{
    const double dStacks = EditFixedSetFloatValue(
        m_Interface[CONTROL_SM_STACKS_TEXT], STACKS[m_Settings.m_szStacksPow], 0, STACKS_STEPS,
        STACKS, sizeof STACKS / sizeof STACKS[0], nullptr);
    m_Settings.m_szStacksPow = LowestSetBit(static_cast<unsigned>(dStacks));
}

void TSystemMenuScreen::Toggle(unsigned uID)
{
    TSettings& S = m_Settings;
    switch (uID)
    {
    case CONTROL_SM_POWER_SAVE:
        S.m_bPowerSaveMode = !S.m_bPowerSaveMode;
        break;
    case CONTROL_SM_KILL_SWITCH:
        Flip(S.m_bKillswitchActive);
        break;
    case CONTROL_SM_MISSED_TRACES:
        Flip(S.m_bMissedTracesMode);
        break;
    case CONTROL_SM_AUTO_STACK:
        Flip(S.m_bAutoStack);
        break;
    case CONTROL_SM_FILTERS_BUTTON:
        Flip(S.m_bShowFiltersButton);
        break;
    case CONTROL_SM_SIGNAL_SEARCH:
        S.m_SignalSearchMode =
            static_cast<TSignalSearchMode>((S.m_SignalSearchMode + 1) % SIGNAL_SEARCH_MODES);
        break;
    case CONTROL_SM_SCREENSHOT_EXT:
        S.m_ScreenshotExt =
            static_cast<TScreenshotExt>((S.m_ScreenshotExt + 1) % SCREENSHOT_FORMATS);
        break;
    case CONTROL_SM_REMOTE_CONTROL:
        SwitchRemoteControl();
        return;
    default:
        return;
    }
    UpdateInterface();
}

// The hand grip follows the switch at once, saved or not.
void TSystemMenuScreen::SwitchRemoteControl()
{
    Flip(m_Settings.m_bRemoteControl);
    UpdateInterface();
    if (m_Settings.m_bRemoteControl)
        g_RemoteControlHandler.Start();
    else
        g_RemoteControlHandler.Stop();
}

// ---------------------------------------------------------------------------
// Clicks: the screens and lists the menu opens, saving and leaving

void TSystemMenuScreen::OnClick(T_SDL_Control* pControl)
{
    switch (pControl->GetID())
    {
    case CONTROL_OK:
        SaveSettings();
        m_Interface.Deactivate(1);
        break;
    case CONTROL_CANCEL:
        Leave();
        break;
    case CONTROL_SM_WHEELS:
        RunWheelScreen();
        break;
    case CONTROL_SM_GPS:
        RunGPSScreen();
        break;
    case CONTROL_SM_UNITS:
        RunUnitsScreen();
        break;
    case CONTROL_SM_LANGUAGE:
        ChooseLanguage();
        break;
    case CONTROL_SM_PAGE:
        m_szMenu = 1 - m_szMenu;
        UpdateMenu();
        break;
    case CONTROL_SM_COLORMAP:
        ChooseColormap();
        break;
    case CONTROL_SM_BEEPER:
        Flip(m_Settings.m_bSummerOn);
        break;
    case CONTROL_SM_FORMAT_DISK:
        FormatProjectDisk();
        break;
    case CONTROL_SM_UPGRADE:
        UpgradeSystem();
        break;
    case CONTROL_SM_RESTORE_PREDEFINED:
        RestoreFromCopy(RT_PREDEFINED);
        break;
    case CONTROL_SM_RESTORE_FACTORY:
        printf("System menu: restore factory settings: OnClick\n");
        RestoreFromCopy(RT_FACTORY);
        break;
    default:
        break;
    }
    UpdateInterface();
}

void TSystemMenuScreen::RunUnitsScreen()
{
    TUnitsSettingsScreen Screen;
    Screen.m_Settings = m_Settings;
    if (Screen.m_Interface.Activate(Screen, &m_Interface) == 1)
        m_Settings = Screen.m_Settings;
}

// The wheel list may delete the wheel in use, which moves the settings that
// used it to the configuration's default: the check goes by the name the
// working copy had before.
void TSystemMenuScreen::RunWheelScreen()
{
    const YString WheelName = m_Settings.m_pWheel->m_Name;
    {
        TWheelScreen Screen;
        Screen.m_Interface.Activate(Screen, &m_Interface);
    }
    CheckWheel(WheelName);
}

// A configuration keeps at least one wheel.
void TSystemMenuScreen::CheckWheel(const YString& WheelName)
{
    const TList<TWheel>& Wheels = g_ProjectDeviceGlobals.m_Cfg.m_Wheels;
    if (FindRecord<TWheel>(Wheels, WheelName, nullptr))
        return;
    m_Settings.m_pWheel = Live().m_pWheel = &*Wheels.GetFirst();
    SaveLiveSettings(&m_Interface);
}

// It only shows the receiver's state and always ends with back.
void TSystemMenuScreen::RunGPSScreen()
{
    TGPSSettingsScreen Screen;
    Screen.m_Interface.Activate(Screen, &m_Interface);
}

size_t TSystemMenuScreen::ChooseFromList(unsigned uButton, unsigned uList)
{
    TListSDL_Control* pList = dynamic_cast<TListSDL_Control*>(m_Interface[uList]);
    YRB_CHECK(pList);
    pList->ShowOverlaid(true);
    pList->EnterSelectMode();
    pList->HideOverlaid();
    m_Interface.SetFocus(m_Interface.GetControl(uButton), false);
    return pList->GetSelectedItem();
}

void TSystemMenuScreen::ChooseLanguage()
{
    m_pMessage->ShowMessage(String(STRING_CHOOSE_LANGUAGE), true, false, false,
                            TMessageSDL_Control::INFINITE_TIME_OUT, true);
    const size_t szRow = ChooseFromList(CONTROL_SM_LANGUAGE, CONTROL_SM_LANGUAGE_LIST);
    if (const TLanguage* pLanguage = OtherRecord(g_ProjectDeviceGlobals.m_Cfg.m_Languages, szRow,
                                                 m_szLanguageCancelItem, m_Settings.m_pLanguage))
        SwitchLanguage(*pLanguage);
}

// Everything pending is saved with the language.
void TSystemMenuScreen::SwitchLanguage(const TLanguage& Language)
{
    m_Settings.m_pLanguage = &Language;
    LoadLanguage(Language);
    SaveSettings();
    m_Interface.Deactivate(RESULT_LANGUAGE_CHANGED);
}

// The caller opens a new menu, built from the new resources. This menu and
// the screens beneath it go on drawing from the resources they were built
// from, which the load retires rather than frees.
void TSystemMenuScreen::LoadLanguage(const TLanguage& Language)
{
    ShowNotice(String(STRING_PLEASE_WAIT), false);
    const TStatusThreadPause Pause;
    g_ProjectDeviceGlobals.LoadInterfaceConfig(Language.m_FileName);
}

// Takes effect only when the menu is saved.
void TSystemMenuScreen::ChooseColormap()
{
    const size_t szRow = ChooseFromList(CONTROL_SM_COLORMAP, CONTROL_SM_COLORMAP_LIST);
    if (const TColormap* pColormap = OtherRecord(g_ProjectDeviceGlobals.m_Cfg.m_Colormaps, szRow,
                                                 m_szColormapCancelItem, m_Settings.m_pColorMap))
        m_Settings.m_pColorMap = pColormap;
}

// A failed write of "settings.conf" is shown and the live settings keep
// what was copied into them. A new menu the caller opens has no date and
// time pending.
void TSystemMenuScreen::SaveSettings()
{
    if (m_qwDT_Offset != 0)
        SetSystemClock(m_qwDT_Offset);
    m_qwDT_Offset = 0;
    TSettings& Settings = Live();
    const bool bWasJPEG = Settings.m_ScreenshotExt == SE_JPEG;
    TSettings Saved = m_Settings;
    Saved.m_dBatteryVoltage = Settings.m_dBatteryVoltage;
    Saved.m_BacklightingValue = Settings.m_BacklightingValue;
    Settings = Saved;
    SaveLiveSettings(&m_Interface);
    if (!bWasJPEG && Settings.m_ScreenshotExt == SE_JPEG)
        m_pMessage->ShowMessage(String(STRING_JPEG_NOTE), true, false, false,
                                TMessageSDL_Control::INFINITE_TIME_OUT, true);
    g_ProjectDeviceGlobals.m_CU_Link.m_bBeepEnabled = Settings.m_bSummerOn;
}

// The two values edited live go back to what they were when the menu
// opened: the battery voltage; the backlight stays as the display shows it.
void TSystemMenuScreen::Leave()
{
    printf("System menu:OnClick: cancel\n");
    if (m_qwDT_Offset == 0 && m_Settings == Live())
    {
        printf("System menu:OnClick: cancel, settings == gsettings\n");
        Live().m_dBatteryVoltage = m_Settings.m_dBatteryVoltage;
        m_Interface.Deactivate(CONTROL_CANCEL);
        return;
    }
    T_SDL_RedrawLocker<T_SDL_Interface> Lock(m_Interface);
    switch (ShowYesNoCancelMessage(String(STRING_QUESTION_CAPTION), String(STRING_SM_SAVE_QUESTION),
                                   String(STRING_CAL_SAVE_CANCEL), &m_Interface, CONTROL_NO,
                                   nullptr))
    {
    case CONTROL_YES:
        SaveSettings();
        m_Interface.Deactivate(CONTROL_YES);
        break;
    case CONTROL_NO:
        Live().m_dBatteryVoltage = m_Settings.m_dBatteryVoltage;
        m_Interface.Deactivate(CONTROL_CANCEL);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Maintenance: the project disk, the upgrade, the settings' copies

// A yes formats the project disk; the unit then restarts.
void TSystemMenuScreen::FormatProjectDisk()
{
    if (ShowYesNoMessage(String(STRING_QUESTION_CAPTION), String(STRING_FORMAT_QUESTION),
                         &m_Interface, CONTROL_NO, nullptr, nullptr) != CONTROL_YES)
        return;
    ShowNotice(FORMATTING_TEXT, true);
    const bool bFormatted = zr_linux_mkfs_project_partition();
    m_pMessage->HideOverlaid();
    m_Interface.SetFocus(m_Interface.GetControl(CONTROL_SM_FORMAT_DISK), false);
    if (!bFormatted)
    {
        ShowMessage(FORMAT_ERROR_CAPTION, FORMAT_FAILED_TEXT, &m_Interface, nullptr);
        return;
    }
    ShowMessage(INFORMATION_CAPTION, FORMATTED_TEXT, &m_Interface, nullptr);
    Restart();
}

// The upgrade shows its progress on the notice and may itself ask whether
// a system that is not newer is to be installed.
void TSystemMenuScreen::UpgradeSystem()
{
    const int iResult = g_pSystemUpgrade(m_pMessage, &m_Interface);
    m_pMessage->HideOverlaid();
    if (UpgradeGaveUpConfigPartition(iResult))
        WriteBackConfigurations();
    AnswerUpgrade(iResult);
    m_Interface.SetFocus(m_Interface.GetControl(CONTROL_SM_UPGRADE), false);
}

// Until the next orderly shut-down writes them, a power cut would leave the
// next start without the user's configuration and settings: the shut-down's
// own save writes them now.
void TSystemMenuScreen::WriteBackConfigurations()
{
    YString CfgError;
    RunShowingError(&m_Interface,
                    [&CfgError] { CfgError = SaveConfigurations(USER_CONFIG_FOLDER); });
    if (!CfgError.IsEmpty())
        ShowError(CfgError, m_Interface);
}

// After a new system the configuration files of the old one go, so that
// the unit starts on the factory files of the new one.
void TSystemMenuScreen::AnswerUpgrade(int iResult)
{
    switch (iResult)
    {
    case UPGRADE_INSTALLED:
        g_ProjectDeviceGlobals.m_CU_Link.Beep();
        RemoveSettingsFiles();
        ShowMessage("", String(STRING_UPGRADE_DONE), &m_Interface, nullptr);
        ShowNotice(String(STRING_RESTARTING), true);
        Restart();
        break;
    case UPGRADE_DECLINED:
        break;
    case UPGRADE_CONFIG_ONLY:
        TakeStickSettings();
        break;
    default:
        ShowError(UpgradeFailureText(iResult), m_Interface);
        break;
    }
}

// A restore that fails after the stick's settings were found good says so
// rather than that they were taken.
void TSystemMenuScreen::TakeStickSettings()
{
    bool bRestored = false;
    if (TestConfFiles())
    {
        bRestored = RestoreSettings(RT_PREDEFINED, true);
        if (bRestored)
            ShowMessage("", String(STRING_STICK_SETTINGS_TAKEN), &m_Interface, nullptr);
    }
    else
    {
        ShowError(String(STRING_STICK_SETTINGS_DAMAGED), m_Interface);
        bRestored = RestoreSettings(RT_FACTORY, true);
    }
    if (!bRestored)
        ShowError(String(STRING_RESTORE_FAILED), m_Interface);
    TakeLiveSettings();
}

// The date and time the menu holds stay. Restored settings of another
// language are shown in it at once, as a language chosen in the list is;
// they are on the disk already.
void TSystemMenuScreen::RestoreFromCopy(TRestoreType Type)
{
    const YString Shown = Live().m_pLanguage->m_FileName;
    if (RestoreSettings(Type, true))
        ShowMessage("", String(STRING_SETTINGS_RESTORED), &m_Interface, nullptr);
    else
        ShowError(String(STRING_RESTORE_FAILED), m_Interface);
    TakeLiveSettings();
    if (Live().m_pLanguage->m_FileName == Shown)
        return;
    LoadLanguage(*Live().m_pLanguage);
    m_Interface.Deactivate(RESULT_LANGUAGE_CHANGED);
}

void TSystemMenuScreen::TakeLiveSettings()
{
    m_Settings = Live();
}

void TSystemMenuScreen::ShowNotice(const char* pszText, bool bFocus)
{
    m_pMessage->SetText(pszText);
    m_pMessage->ShowOverlaid(bFocus);
}

void TSystemMenuScreen::Restart()
{
    g_ProjectDeviceGlobals.m_CU_Link.SetBacklighterLevel(BACKLIGHT_DARK);
    zr_reboot();
}

bool TSystemMenuScreen::RestoreSettings(TRestoreType Type, bool bReload)
{
    const TPreDefPartition Partition;
    for (const char* pszFile : {CFG_FILE_NAME, SETTINGS_FILE_NAME})
        if (!CopyConfigFile(Type, pszFile))
            return false;
    return !bReload || LoadUserCopies();
}

bool TSystemMenuScreen::TestConfFiles()
{
    const TPreDefPartition Partition;
    TCfg Cfg;
    try
    {
        Cfg.Load(InFolder(PREDEF_CONFIG_FOLDER, CFG_FILE_NAME));
    }
    catch (const T_YRB_Exception&)
    {
        ShowAndClearErrorText();
        printf("SystemMenuScreen::OnClick: fail to load pre def. main.conf.\n");
        return false;
    }
    TSettings Settings;
    if (!Settings.Load(InFolder(PREDEF_CONFIG_FOLDER, SETTINGS_FILE_NAME), Cfg))
    {
        printf("SystemMenuScreen::OnClick: fail to load pre def. settings.conf.\n");
        return false;
    }
    return true;
}

void TSystemMenuScreen::RemoveSettingsFiles()
{
    const TPreDefPartition Partition;
    const YString Files[] = {InFolder(PREDEF_CONFIG_FOLDER, CFG_FILE_NAME),
                             InFolder(PREDEF_CONFIG_FOLDER, SETTINGS_FILE_NAME),
                             InFolder(USER_CONFIG_FOLDER, SETTINGS_FILE_NAME),
                             InFolder(USER_CONFIG_FOLDER, CFG_FILE_NAME)};
    for (const YString& File : Files)
        RemoveFile(File, true);
}
