#ifndef YRB_APP_PROJECT_DEVICE_GLOBALS_H
#define YRB_APP_PROJECT_DEVICE_GLOBALS_H

#include "YRB_SDL/sdl_image.h"
#include "YRB_SDL/sdl_resource_storage.h"
#include "YRB_YTL/basic_bitypes.h"
#include "YRB_YTL/basic_types.h"
#include "YRB_YTL/critical_section.h"
#include "YRB_YTL/event.h"
#include "YRB_YTL/globals.h"
#include "YRB_YTL/ystring.h"
#include "app/cfg.h"
#include "app/cu_link.h"
#include "app/data_buffer.h"
#include "app/settings.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// The screen buffer: one block of pixels in the display's format, used as a
// ring of columns by the measurement view and as a plain image elsewhere.
const unsigned SB_WIDTH = 1024;
const unsigned SB_HEIGHT = 512;

// Where the live copies of the configuration files lie, and the fallbacks.
extern const char* const USER_CONFIG_FOLDER;      // "/mnt/hda3/"
extern const char* const PREDEF_CONFIG_FOLDER;    // "/mnt/hda2/root/"
extern const char* const PROJECTS_FOLDER;         // "/mnt/hda1/"
extern const char* const CFG_FILE_NAME;           // "main.conf"
extern const char* const SETTINGS_FILE_NAME;      // "settings.conf"
extern const char* const FALLBACK_INTERFACE_FILE; // "interface.conf"

// Battery thresholds of the status thread, in volts: below the first the
// unit switches itself off, below the second it warns.
const double BATTERY_SWITCH_OFF_VOLTS = 9.0;
const double BATTERY_WARNING_VOLTS = 9.4;
// At most one warning in this many ms.
const unsigned BATTERY_WARNING_QUIET_MS = 30000;

enum TBatteryAction : int
{
    BATTERY_FINE,
    BATTERY_WARN,
    BATTERY_SWITCH_OFF
};

inline TBatteryAction BatteryActionFor(double dVolts)
{
    if (dVolts < BATTERY_SWITCH_OFF_VOLTS)
        return BATTERY_SWITCH_OFF;
    return dVolts < BATTERY_WARNING_VOLTS ? BATTERY_WARN : BATTERY_FINE;
}

// Whether a time of the 32-bit millisecond clock has reached a deadline of
// the same clock; right across the clock's wrap, as long as the two lie
// less than 2^31 ms apart.
inline bool IsTimeReached(uint32_t dwNow, uint32_t dwDeadline)
{
    return static_cast<int32_t>(dwNow - dwDeadline) >= 0;
}

// Everything of the instrument that lives for the whole run: the live
// device configuration, the live user settings, which point into it, the
// interface resources of the chosen language, the display trace ring, the
// link to the CU, the latest battery voltage, the status thread, a scratch
// surface for rulers and the screen buffer.
// Screens, controls and threads reach the live state through its one
// instance. It installs the language-text lookup of the configuration and
// settings, which reads its resource storage.
class TProjectDeviceGlobals : public TGlobals
{
public:
    TProjectDeviceGlobals();

    // Needs the display: the ruler surface and the screen buffer take its
    // format.
    void OnInitialize() override;
    // Ends with the CU switching the instrument off.
    void OnUninitialize() override;

    // "main.conf" and "settings.conf", each from the user copy, else the
    // predefined, else the factory one; then the language's interface file
    // and the CU link. Fails when no copy of "main.conf" loads, with that
    // load's error text, and when the link cannot be opened.
    void LoadConfigurations();
    // False when no copy loaded; the configuration then stays as it was.
    bool LoadCFGConfig();
    void LoadSettingsConfig();
    // The file, else "interface.conf", whose failure passes on, loaded beside
    // the resources in use and then put in their place; the resources that
    // were in use are retired, not freed, since screens built from them may
    // still be up and draw from them. A failure leaves the resources as they
    // were.
    void LoadInterfaceConfig(const YString& FileName);
    // Frees the resources that loads retired: only once every screen built
    // from them is gone.
    void FreeRetiredResources();
    // Loads a configuration file and puts it in place of the live one, the
    // live settings and the registered copies bound to its records; a file
    // that fails leaves all of them as they were.
    void ReloadCfg(const char* pszFileName);
    // The wheel at the position leaves the live configuration
    // (TCfg::RemoveWheel); the live settings and the registered copies that
    // named it take the configuration's default wheel before its record
    // goes.
    void RemoveWheel(unsigned uIndex);

    // The display values of a screen's settings copy back into the live
    // settings; nothing when bSkip.
    void UpdateSettings(const TSettings& Source, bool bSkip);
    // The scratch surface at least that large; re-created at exactly that
    // size when it is smaller either way.
    SDL_Surface*& GetTempRulerImage(const TSize<unsigned>& Size);
    void SetMainWindowTitle(bool) {}

    // The status thread (battery, GPS refresh, backlight dimming). Starting
    // a running one and stopping a stopped one do nothing.
    void InternalStartUpdateStatusThread();
    void InternalStopUpdateStatusThread();
    // With bWait, returns once the thread has acknowledged.
    void SuspendUpdateThread(bool bWait);
    void ResumeUpdateThread(bool bWait);

    // The latest battery voltage, written and read under m_BatteryLock.
    void SetBatteryVoltage(double dVolts);
    double GetBatteryVoltage();

    TCriticalSection m_BatteryLock{true};
    double m_dBatteryVoltages[2] = {10.0, 10.0};
    TCfg m_Cfg;
    TSettings m_Settings;
    T_SDL_ResourceStorage m_Resources;
    std::vector<std::unique_ptr<T_SDL_ResourceStorage>> m_RetiredResources;
    TDataBuffer m_DataBuffer;
    T_CU_Link m_CU_Link;
    TEvent m_StatusTerminateEvent;
    void* m_StatusThread = nullptr;
    // The status thread's passes, suspended or not: what it did not do in a
    // few more passes it does not do at all.
    std::atomic<unsigned> m_uStatusPasses{0};
    T_SDL_Image m_TempRulerImage;
    // SB_WIDTH x SB_HEIGHT pixels, row after row.
    unsigned char* m_pScreenBuffer = nullptr;
    TCriticalSection m_StatusLock{true};
    bool m_bSuspendRequest = false;
    bool m_bSuspended = false;
    // Settings copies of the screens that run, which point into the live
    // configuration as the live settings do (TSettingsCopyScope). The
    // user-interface thread alone uses them.
    std::vector<TSettings*> m_SettingsCopies;

private:
    class TStatusPass;

    // Puts Cfg in place of the live configuration once the live settings
    // and the registered copies are bound to its records; Cfg holds the
    // records that were live afterwards.
    void ReplaceCfg(TCfg& Cfg);

    static void* StaticUpdateStatusThreadProc(void* pThis);
    void UpdateStatusThreadProc();
    void WaitForSuspended(bool bSuspended);
};

extern TProjectDeviceGlobals g_ProjectDeviceGlobals;

// The resources of the interface in use.
inline const T_SDL_ResourceStorage& Resources()
{
    return g_ProjectDeviceGlobals.m_Resources;
}

// Registers a screen's settings copy with the device globals for the life
// of the scope, so that a configuration put in place meanwhile (a reload, a
// removed wheel) rebinds it with the live settings instead of leaving it
// pointing at records that are gone.
class TSettingsCopyScope
{
public:
    explicit TSettingsCopyScope(TSettings& Copy);
    ~TSettingsCopyScope();

    TSettingsCopyScope(const TSettingsCopyScope&) = delete;
    TSettingsCopyScope& operator=(const TSettingsCopyScope&) = delete;

private:
    TSettings& m_Copy;
};

#endif
