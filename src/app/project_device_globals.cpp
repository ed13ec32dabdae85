#include "app/project_device_globals.h"

#include "YRB_SDL/sdl_common.h"
#include "YRB_SDL/sdl_device_globals.h"
#include "YRB_SDL/sdl_draw.h"
#include "YRB_YTL/debug.h"
#include "YRB_YTL/file.h"
#include "YRB_YTL/folders.h"
#include "YRB_YTL/termination.h"
#include "YRB_YTL/time_globals.h"
#include "app/common.h"
#include "app/custom_controls.h"
#include "app/filesystem_globals.h"
#include "app/gps_handler.h"
#include "app/linux_functions.h"
#include "app/project_tls_item.h"
#include "app/resource_uses.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <new>
#include <unistd.h>

// Places named in messages: part of the message text, not lines of this file.
static const char* const SOURCE_NAME = "project_device_globals";
static const int STATUS_TERMINATED_LINE = 288;

const char* const USER_CONFIG_FOLDER = "/mnt/hda3/";
const char* const PREDEF_CONFIG_FOLDER = "/mnt/hda2/root/";
const char* const PROJECTS_FOLDER = "/mnt/hda1/";
const char* const CFG_FILE_NAME = "main.conf";
const char* const SETTINGS_FILE_NAME = "settings.conf";
const char* const FALLBACK_INTERFACE_FILE = "interface.conf";

TProjectDeviceGlobals g_ProjectDeviceGlobals;

namespace
{

const unsigned RULER_IMAGE_HEIGHT = 32;
// After the power-off command, before the link closes.
const unsigned SHUTDOWN_WAIT_MS = 100;
const unsigned char BACKLIGHT_OFF = 0;
const unsigned WARNING_BEEP_GAP_MS = 400;
const unsigned SWITCH_OFF_BEEPS = 3;
const unsigned SWITCH_OFF_BEEP_GAP_MS = 500;
const unsigned SUSPEND_POLL_MS = 40;

const YString& GetResourceString(unsigned uID)
{
    return g_ProjectDeviceGlobals.m_Resources.GetString(uID);
}

YString InFolder(const char* pszFolder, const char* pszName)
{
    return YString(pszFolder) + pszName;
}

// The file copied into each folder under its own name.
void CopyConfigFile(const YString& From, const char* pszName,
                    std::initializer_list<const char*> Folders)
{
    for (const char* pszFolder : Folders)
        TFile::Copy(From, InFolder(pszFolder, pszName));
}

// The lower 32 bits of the module clock, which the status thread's
// deadlines use.
uint32_t StatusClock()
{
    return static_cast<uint32_t>(g_TimeGlobals.GetMSEC());
}

} // namespace

// ---------------------------------------------------------------------------
// What the rest of the system reads of the live state

const TCfg& GetLiveCfg()
{
    return g_ProjectDeviceGlobals.m_Cfg;
}

const TSettings& GetLiveSettings()
{
    return g_ProjectDeviceGlobals.m_Settings;
}

double GetCU_SysCal(TProjectType)
{
    T_CU_Link& Link = g_ProjectDeviceGlobals.m_CU_Link;
    TCriticalSectionLocker Locker(Link.m_StateLock);
    return Link.m_dSysCal;
}

unsigned MapDisplayColor(unsigned uColor)
{
    YRB_CHECK(GetSDL_Screen());
    return MapSDL_Color(GetSDL_Screen(), uColor);
}

unsigned ReadDisplayColor(unsigned uPixel)
{
    YRB_CHECK(GetSDL_Screen());
    Uint8 Red, Green, Blue;
    SDL_GetRGB(uPixel, GetSDL_Screen()->format, &Red, &Green, &Blue);
    return static_cast<unsigned>(Red | (Green << 8) | (Blue << 16));
}

// ---------------------------------------------------------------------------
// Module start and end

TProjectDeviceGlobals::TProjectDeviceGlobals() : TGlobals("Project device globals")
{
    SetStringLookup(GetResourceString);
}

// The loaders come before any interface file is read: its screens name the
// application's controls.
void TProjectDeviceGlobals::OnInitialize()
{
    if (TProjectTLS_Item::ms_szIndex == YRB_NPOS)
        TProjectTLS_Item::ms_szIndex = g_TLS_Storage.ReserveItemType(TProjectTLS_Item::Creator);
    CreateFolder(PROJECTS_FOLDER, false);
    RegisterApplicationControlLoaders();
    YRB_CHECK(GetSDL_Screen());
    m_TempRulerImage.Create(
        TSize<unsigned>(static_cast<unsigned>(GetSDL_Screen()->w), RULER_IMAGE_HEIGHT));
    m_pScreenBuffer = new (
        std::nothrow) unsigned char[GetSDL_Screen()->format->BytesPerPixel * SB_WIDTH * SB_HEIGHT];
    if (!m_pScreenBuffer)
        throw T_YRB_MemoryException();
    m_StatusTerminateEvent.Allocate(false, true);
    m_DataBuffer.Allocate();
}

// Also after a start that failed half-way: every step takes back only what
// is there.
void TProjectDeviceGlobals::OnUninitialize()
{
    InternalStopUpdateStatusThread();
    m_StatusTerminateEvent.Release();
    delete[] m_pScreenBuffer;
    m_pScreenBuffer = nullptr;
    m_TempRulerImage.Release();
    m_CU_Link.SetBacklighterLevel(BACKLIGHT_DARK);
    m_CU_Link.InitiateShutdown();
    Sleep(SHUTDOWN_WAIT_MS);
    m_CU_Link.Release();
    m_DataBuffer.Release();
    // Nothing of the module draws any more; the next start may find the
    // display at another depth than the one the multi-images were made for.
    m_Resources.Release();
    FreeRetiredResources();
    UnregisterApplicationControlLoaders();
    if (TProjectTLS_Item::ms_szIndex != YRB_NPOS)
        g_TLS_Storage.FreeItemType(TProjectTLS_Item::ms_szIndex);
}

// ---------------------------------------------------------------------------
// Loading the configuration

void TProjectDeviceGlobals::LoadConfigurations()
{
    MountPreDefPartition();
    try
    {
        LoadCFGConfig();
        LoadSettingsConfig();
    }
    catch (...)
    {
        UmountPreDefPartition();
        throw;
    }
    UmountPreDefPartition();
    LoadInterfaceConfig(m_Settings.m_pLanguage->m_FileName);
    m_CU_Link.m_bBeepEnabled = m_Settings.m_bSummerOn;
    m_CU_Link.Allocate(m_Cfg.m_NetworkDeviceName);
}

// The records that were live go only when Loaded does, after every settings
// object has left them.
void TProjectDeviceGlobals::ReloadCfg(const char* pszFileName)
{
    TCfg Loaded;
    Loaded.Load(pszFileName);
    ReplaceCfg(Loaded);
}

// On a copy, so that the removed record outlives the rebinding, which reads
// its name.
void TProjectDeviceGlobals::RemoveWheel(unsigned uIndex)
{
    TCfg Updated(m_Cfg);
    Updated.RemoveWheel(uIndex);
    ReplaceCfg(Updated);
}

void TProjectDeviceGlobals::ReplaceCfg(TCfg& Cfg)
{
    m_Settings.Rebind(m_Cfg, Cfg);
    for (TSettings* pCopy : m_SettingsCopies)
        pCopy->Rebind(m_Cfg, Cfg);
    m_Cfg.Swap(Cfg);
}

namespace
{

// One level of the configuration's chain: its copy loaded, then copied
// over the levels above it. False when either failed; a load's failure
// text is kept in LoadError.
bool LoadCfgLevel(TProjectDeviceGlobals& Globals, const YString& File,
                  std::initializer_list<const char*> CopyTo, bool& bLoaded, YString& LoadError)
{
    bool bThisLoaded = false;
    try
    {
        Globals.ReloadCfg(File);
        bThisLoaded = bLoaded = true;
        CopyConfigFile(File, CFG_FILE_NAME, CopyTo);
        return true;
    }
    catch (const T_YRB_Exception&)
    {
        if (!bThisLoaded)
            LoadError = GetErrorText();
        ShowAndClearErrorText();
        return false;
    }
}

// The user's copy that failed to load is about to be replaced by a fallback:
// kept beside it, the wheels calibrated in it can still be recovered.
void KeepRefusedUserCfg(const YString& LoadError)
{
    const YString File = InFolder(USER_CONFIG_FOLDER, CFG_FILE_NAME);
    if (!FileExists(File))
        return;
    const YString Kept = File + ".refused";
    try
    {
        TFile::Copy(File, Kept);
        printf("The refused \"%s\" was kept as \"%s\": %s\n", static_cast<const char*>(File),
               static_cast<const char*>(Kept), static_cast<const char*>(LoadError));
    }
    catch (const T_YRB_Exception&)
    {
        ShowAndClearErrorText();
    }
}

} // namespace

// Without any copy the program cannot go on: it would run on an empty
// configuration without a language.
bool TProjectDeviceGlobals::LoadCFGConfig()
{
    bool bLoaded = false;
    YString LoadError;
    if (LoadCfgLevel(*this, InFolder(USER_CONFIG_FOLDER, CFG_FILE_NAME), {}, bLoaded, LoadError))
        return true;
    printf("fail to load user def. config file\n");
    KeepRefusedUserCfg(LoadError);
    // A predefined copy that loaded stays live even when it could not be
    // copied to the user partition (the next start tries again): the factory
    // level would be copied over it, and an upgrade may have installed it.
    if (LoadCfgLevel(*this, InFolder(PREDEF_CONFIG_FOLDER, CFG_FILE_NAME), {USER_CONFIG_FOLDER},
                     bLoaded, LoadError) ||
        bLoaded)
        return true;
    printf("fail to load predef.config file\n");
    if (LoadCfgLevel(*this, CFG_FILE_NAME, {PREDEF_CONFIG_FOLDER, USER_CONFIG_FOLDER}, bLoaded,
                     LoadError))
        return true;
    printf("fail to load factory config file\n");
    if (!bLoaded)
        ThrowErrorText(LoadError);
    return false;
}

namespace
{

// One level of the settings' chain. A copy that fails is shown and
// forgotten: the settings just loaded stay.
bool LoadSettingsLevel(TSettings& Settings, const YString& File,
                       std::initializer_list<const char*> CopyTo)
{
    if (!Settings.Load(File))
        return false;
    try
    {
        CopyConfigFile(File, SETTINGS_FILE_NAME, CopyTo);
    }
    catch (const T_YRB_Exception&)
    {
        ShowAndClearErrorText();
    }
    return true;
}

} // namespace

// Without any copy the settings keep their defaults.
void TProjectDeviceGlobals::LoadSettingsConfig()
{
    if (LoadSettingsLevel(m_Settings, InFolder(USER_CONFIG_FOLDER, SETTINGS_FILE_NAME), {}))
        return;
    if (LoadSettingsLevel(m_Settings, InFolder(PREDEF_CONFIG_FOLDER, SETTINGS_FILE_NAME),
                          {USER_CONFIG_FOLDER}))
        return;
    LoadSettingsLevel(m_Settings, SETTINGS_FILE_NAME, {PREDEF_CONFIG_FOLDER, USER_CONFIG_FOLDER});
}

// The loaded resources join the retired ones before the exchange, which
// cannot fail, so that no exception can free the resources that were in use.
void TProjectDeviceGlobals::LoadInterfaceConfig(const YString& FileName)
{
    std::unique_ptr<T_SDL_ResourceStorage> pLoaded(new T_SDL_ResourceStorage);
    try
    {
        pLoaded->Load(FileName);
    }
    catch (const T_YRB_Exception&)
    {
        pLoaded->Load(FALLBACK_INTERFACE_FILE);
    }
    GetErrorText() = "";
    m_RetiredResources.push_back(std::move(pLoaded));
    m_Resources.Swap(*m_RetiredResources.back());
}

void TProjectDeviceGlobals::FreeRetiredResources()
{
    m_RetiredResources.clear();
}

// ---------------------------------------------------------------------------
// Settings copies of running screens

TSettingsCopyScope::TSettingsCopyScope(TSettings& Copy) : m_Copy(Copy)
{
    g_ProjectDeviceGlobals.m_SettingsCopies.push_back(&m_Copy);
}

TSettingsCopyScope::~TSettingsCopyScope()
{
    std::vector<TSettings*>& Copies = g_ProjectDeviceGlobals.m_SettingsCopies;
    Copies.erase(std::find(Copies.rbegin(), Copies.rend(), &m_Copy).base() - 1);
}

// ---------------------------------------------------------------------------
// Live settings and the scratch surface

void TProjectDeviceGlobals::UpdateSettings(const TSettings& Source, bool bSkip)
{
    if (bSkip)
        return;
    TakeDisplayValues(m_Settings, Source);
    m_Settings.m_dLineSpacings[m_Settings.GetUnits()][m_Settings.GetSmallCS_LengthUnits()] =
        Source.m_dLineSpacings[Source.GetUnits()][Source.GetSmallCS_LengthUnits()];
}

SDL_Surface*& TProjectDeviceGlobals::GetTempRulerImage(const TSize<unsigned>& Size)
{
    const SDL_Surface* pSurface = m_TempRulerImage.m_pSurface;
    if (!pSurface || static_cast<unsigned>(pSurface->w) < Size.width ||
        static_cast<unsigned>(pSurface->h) < Size.height)
        m_TempRulerImage.Create(Size);
    return m_TempRulerImage.m_pSurface;
}

void TProjectDeviceGlobals::SetBatteryVoltage(double dVolts)
{
    TCriticalSectionLocker Locker(m_BatteryLock);
    m_dBatteryVoltages[0] = m_dBatteryVoltages[1] = dVolts;
}

double TProjectDeviceGlobals::GetBatteryVoltage()
{
    TCriticalSectionLocker Locker(m_BatteryLock);
    return m_dBatteryVoltages[0];
}

// ---------------------------------------------------------------------------
// The status thread
//
// It never waits for the link's command lock, which a measurement holds for
// its whole run: it only tries it. Holding it, no measurement can start, so
// the measuring flag it reads then stays true to the pass's beep, switch-off
// or backlight command. When the link is busy these wait for a later pass,
// and the GPS refresh goes on; a display it darkened is lit by the start of
// a measurement instead, which could hold the link for a whole recording.

class TProjectDeviceGlobals::TStatusPass
{
public:
    explicit TStatusPass(TProjectDeviceGlobals& Globals)
        : m_Globals(Globals), m_Link(Globals.m_CU_Link), m_qwQuietUntil(g_TimeGlobals.GetMSEC())
    {
        const uint32_t dwNow = StatusClock();
        m_dwNextBattery = m_dwNextGPS = m_dwNextPowerSave = dwNow;
        m_dwDimDeadline = dwNow + Timing(VALUE_DIM_IDLE_TIME);
    }

    void Run()
    {
        const uint32_t dwNow = StatusClock();
        if (IsTimeReached(dwNow, m_dwNextBattery))
        {
            CheckBattery();
            m_dwNextBattery = StatusClock() + Timing(VALUE_STATUS_PERIOD);
        }
        if (IsTimeReached(dwNow, m_dwNextGPS))
        {
            m_dwNextGPS = StatusClock() + Timing(VALUE_GPS_PERIOD);
            g_GPSHandler.Update();
        }
        if (m_bDimmed)
            CheckKeyWhileDimmed(dwNow);
        else if (IsTimeReached(dwNow, m_dwNextPowerSave))
        {
            CheckIdle(dwNow);
            m_dwNextPowerSave = StatusClock() + Timing(VALUE_POWER_SAVE_PERIOD);
        }
    }

    unsigned Timing(unsigned uID) const
    {
        return static_cast<unsigned>(m_Globals.m_Resources.GetValue(uID));
    }

private:
    // Called with the command lock held.
    bool IsMeasuring()
    {
        TCriticalSectionLocker Locker(m_Link.m_StateLock);
        return m_Link.m_bMeasuring;
    }

    void CheckBattery()
    {
        double dVolts = 0;
        if (!m_Link.GetBatteryState(dVolts))
            return;
        m_Globals.SetBatteryVoltage(dVolts);
        const TBatteryAction Action = BatteryActionFor(dVolts);
        if (Action == BATTERY_FINE)
            return;
        TCriticalSectionTryLocker Command(m_Link.m_CommandLock);
        if (!Command.IsHeld() || IsMeasuring())
            return;
        if (Action == BATTERY_SWITCH_OFF)
            SwitchOff();
        if (g_TimeGlobals.GetMSEC() < m_qwQuietUntil)
            return;
        m_Link.Beep();
        Sleep(WARNING_BEEP_GAP_MS);
        m_Link.Beep();
        m_qwQuietUntil = g_TimeGlobals.GetMSEC() + BATTERY_WARNING_QUIET_MS;
    }

    // With the command lock held, which it keeps: no other command reaches
    // the CU any more. Nothing is saved and no module is released; the
    // other threads still run, so no static object may be destroyed either.
    [[noreturn]] void SwitchOff()
    {
        LeaveDisksClean();
        for (unsigned u = 0; u < SWITCH_OFF_BEEPS; ++u)
        {
            m_Link.Beep();
            Sleep(SWITCH_OFF_BEEP_GAP_MS);
        }
        m_Link.SetBacklighterLevel(BACKLIGHT_OFF);
        m_Link.InitiateShutdown();
        m_Link.Release();
        fflush(stdout);
        _exit(0);
    }

    // A measurement that started meanwhile has lit the display itself.
    void CheckKeyWhileDimmed(uint32_t dwNow)
    {
        if (m_Link.IsBacklightDimmed() && !LightOnKey())
            return;
        m_bDimmed = m_bKeyPending = false;
        m_dwDimDeadline = dwNow + Timing(VALUE_DIM_IDLE_TIME);
        m_dwNextPowerSave = dwNow;
    }

    // Whether a key lit the display. A key seen while dimmed stays pending
    // until the level could be sent. A brightness changed meanwhile was sent
    // by whoever changed it.
    bool LightOnKey()
    {
        m_bKeyPending = m_bKeyPending || HasReceivedSDLEvent();
        if (!m_bKeyPending)
            return false;
        const unsigned char ucLevel = GetBacklightLevel(m_Globals.m_Settings.m_BacklightingValue);
        if (ucLevel == m_ucSavedLevel)
        {
            TCriticalSectionTryLocker Command(m_Link.m_CommandLock);
            if (!Command.IsHeld())
                return false;
            m_Link.SetBacklighterLevel(ucLevel);
        }
        m_Link.SetBacklightDimmed(false);
        return true;
    }

    // A busy link counts as a measurement.
    void CheckIdle(uint32_t dwNow)
    {
        if (!m_Globals.m_Settings.m_bPowerSaveMode)
            return;
        const bool bKey = HasReceivedSDLEvent();
        TCriticalSectionTryLocker Command(m_Link.m_CommandLock);
        if (bKey || !Command.IsHeld() || IsMeasuring())
            m_dwDimDeadline = dwNow + Timing(VALUE_DIM_IDLE_TIME);
        else if (IsTimeReached(dwNow, m_dwDimDeadline))
        {
            m_ucSavedLevel = GetBacklightLevel(m_Globals.m_Settings.m_BacklightingValue);
            m_Link.SetBacklighterLevel(BACKLIGHT_DARK);
            m_Link.SetBacklightDimmed(true);
            m_bDimmed = true;
        }
    }

    TProjectDeviceGlobals& m_Globals;
    T_CU_Link& m_Link;
    uint32_t m_dwNextBattery;
    uint32_t m_dwNextGPS;
    uint32_t m_dwNextPowerSave;
    uint32_t m_dwDimDeadline;
    QWORD m_qwQuietUntil;
    bool m_bDimmed = false;
    bool m_bKeyPending = false;
    unsigned char m_ucSavedLevel = 0;
};

void TProjectDeviceGlobals::InternalStartUpdateStatusThread()
{
    if (m_StatusThread)
        return;
    ResetEvent(m_StatusTerminateEvent);
    m_StatusThread = StartThread(StaticUpdateStatusThreadProc, this);
}

void TProjectDeviceGlobals::InternalStopUpdateStatusThread()
{
    if (!m_StatusThread)
        return;
    SetEvent(m_StatusTerminateEvent);
    WaitForSingleObject(m_StatusThread, INFINITE);
    delete static_cast<TSyncObject*>(m_StatusThread);
    m_StatusThread = nullptr;
}

void TProjectDeviceGlobals::SuspendUpdateThread(bool bWait)
{
    {
        TCriticalSectionLocker Locker(m_StatusLock);
        m_bSuspendRequest = true;
    }
    if (bWait)
        WaitForSuspended(true);
}

void TProjectDeviceGlobals::ResumeUpdateThread(bool bWait)
{
    {
        TCriticalSectionLocker Locker(m_StatusLock);
        m_bSuspendRequest = false;
    }
    if (bWait)
        WaitForSuspended(false);
}

// Only a running thread can acknowledge.
void TProjectDeviceGlobals::WaitForSuspended(bool bSuspended)
{
    while (m_StatusThread)
    {
        Sleep(SUSPEND_POLL_MS);
        TCriticalSectionLocker Locker(m_StatusLock);
        if (m_bSuspended == bSuspended)
            return;
    }
}

void* TProjectDeviceGlobals::StaticUpdateStatusThreadProc(void* pThis)
{
    static_cast<TProjectDeviceGlobals*>(pThis)->UpdateStatusThreadProc();
    return nullptr;
}

void TProjectDeviceGlobals::UpdateStatusThreadProc()
{
    {
        TCriticalSectionLocker Locker(m_StatusLock);
        m_bSuspendRequest = m_bSuspended = false;
    }
    TOuterBlockGuard Guard;
    try
    {
        TTerminateEventScope TerminateEvent(m_StatusTerminateEvent);
        TStatusPass Pass(*this);
        for (;;)
        {
            bool bSuspended;
            {
                TCriticalSectionLocker Locker(m_StatusLock);
                bSuspended = m_bSuspended = m_bSuspendRequest;
            }
            // Suspended, it reads no resource: they may be being exchanged.
            const unsigned uTick = bSuspended ? SUSPEND_POLL_MS : Pass.Timing(VALUE_STATUS_TICK);
            if (IsTerminated(m_StatusTerminateEvent, uTick))
                throw TTerminationException(SOURCE_NAME, STATUS_TERMINATED_LINE);
            if (!bSuspended)
                Pass.Run();
            ++m_uStatusPasses;
        }
    }
    catch (...)
    {
        HandleOuterBlockException();
    }
}
