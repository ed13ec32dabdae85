#ifndef TESTS_SUPPORT_LIVE_SETTINGS_H
#define TESTS_SUPPORT_LIVE_SETTINGS_H

// The device globals' configuration and user settings, which screens,
// projects and the link read as the live ones, and the texts of the
// resources they hold.

#include "app/project_device_globals.h"

#include "support/ytl_text.h"

#include <string>

// The shipped "main.conf" and "settings.conf" in the device globals: the
// error text of a failed load, else empty.
inline std::string LoadShippedSettings()
{
    const std::string Data = YRB_DATA_FOLDER;
    const std::string Error =
        ErrorTextOf([&] { g_ProjectDeviceGlobals.m_Cfg.Load((Data + "main.conf").c_str()); });
    if (!Error.empty())
        return Error;
    return g_ProjectDeviceGlobals.m_Settings.Load((Data + "settings.conf").c_str())
               ? ""
               : "the shipped settings do not load";
}

// Both as the program has them before it loads either, and the link's copy
// of the user's beeping as the link starts with it, so that what a test
// loaded or changed does not reach the next test of the same process.
inline void ResetLiveSettings()
{
    g_ProjectDeviceGlobals.m_Settings = TSettings();
    g_ProjectDeviceGlobals.m_Cfg = TCfg();
    g_ProjectDeviceGlobals.m_CU_Link.m_bBeepEnabled = true;
}

inline TSettings& Live()
{
    return g_ProjectDeviceGlobals.m_Settings;
}

// A text of the resources loaded, as the screens draw it.
inline std::string String(unsigned uID)
{
    return Text(g_ProjectDeviceGlobals.m_Resources.GetString(uID));
}

#endif
