#ifndef YRB_APP_SYSTEM_MENU_SCREEN_H
#define YRB_APP_SYSTEM_MENU_SCREEN_H

#include "YRB_SDL/basic_controls.h"
#include "YRB_SDL/sdl_interface.h"
#include "YRB_YTL/ystring.h"
#include "app/2d_project_screen.h"
#include "app/project_device_globals.h"
#include "app/settings.h"

#include <cstddef>
#include <cstdint>

class TMessageSDL_Control;
struct TLanguage;

// The unit's own options on two pages: language, remote control, the full
// battery voltage, power saving, the kill switch, the filters button,
// stacking, the screenshot format, units, the backlight, the survey wheels,
// the GPS status, the colour map, the beeper, the missed-traces and
// signal-search modes and the date and time, beside the maintenance buttons.
// It edits a working copy of the live settings, registered with the device
// globals while the screen lives, and hands it back only when saved; the
// full battery voltage and the backlight are edited in the live settings,
// step by step, so that the battery indicator and the display follow the
// edit. The system clock changes only when the menu is saved. Results: 1
// saved, 2 left without saving, 3 saved at the leave question, 5 saved
// after a language was chosen, or restored with the settings in another
// language (the caller opens a new menu, handing it m_qwDT_Offset).
// Formatting the project disk and installing a new system restart the unit
// from inside the menu.
class TSystemMenuScreen : public T_SDL_InterfaceEventSink
{
public:
    // qwDT_Offset: a date and time entered in a menu before, not yet set.
    explicit TSystemMenuScreen(int64_t qwDT_Offset = 0);

    void OnActivate() override;
    bool OnPush(T_SDL_Control* pControl) override;
    void OnClick(T_SDL_Control* pControl) override;
    void OnTimer(unsigned uID) override;
    void OnFocusChange(T_SDL_Control* pOld, T_SDL_Control* pNew) override;
    // Sends the backlight once the knob has rested on a value.
    void OnIdle() override;

    // Shows the current page's controls and hides the other page's.
    void UpdateMenu();
    // Every label from the settings.
    void UpdateInterface();
    void UpdateDT_Label();
    bool IsButtonInCurrentMenu(unsigned uID) const;
    // The live backlight value to the CU; nothing is due afterwards.
    void UpdateBacklight();
    // A step of the backlight editor.
    void EditValueCallback(double dValue);
    static void StaticEditValueCallback(double dValue, void* pScreen, void* pContext2);
    // The date and time, when changed, to the system and the hardware
    // clock; then the working copy, but for the two values edited live,
    // becomes the live settings and is saved.
    void SaveSettings();

    // Where RestoreSettings takes "main.conf" and "settings.conf" from.
    enum TRestoreType
    {
        RT_PREDEFINED = 1,
        // The program folder's, by way of the predefined copies.
        RT_FACTORY = 2
    };
    // "main.conf", then "settings.conf", onto the user's copies; with
    // bReload the live configuration and settings are then loaded from them.
    // A copy that fails ends the copying, and nothing is loaded. True when
    // every copy and load worked. A "main.conf" that does not load leaves
    // the live configuration as it was; a "settings.conf" that does not, the
    // live settings at their defaults.
    bool RestoreSettings(TRestoreType Type, bool bReload);
    // Whether the predefined "main.conf" and "settings.conf" both load. They
    // are loaded into a configuration and settings of their own: nothing
    // live changes.
    bool TestConfFiles();
    // Both files from the predefined and the user's copies, as far as they
    // are there.
    void RemoveSettingsFiles();

    // The page shown, 0 or 1.
    unsigned m_szMenu = 0;
    T_SDL_Interface m_Interface;
    T_SDL_LabelHighlightManager m_HighlightManager;
    TSettings m_Settings;
    TMessageSDL_Control* m_pMessage = nullptr;
    // The entered date and time less the system clock at the entry, in
    // seconds; 0 while the date and time were not changed.
    int64_t m_qwDT_Offset = 0;
    // When the last backlight value is due at the CU (GetMSEC).
    uint64_t m_qwBacklightTime = NO_DEADLINE;
    // The lists' extra last row, which chooses nothing.
    size_t m_szLanguageCancelItem = 0;
    size_t m_szColormapCancelItem = 0;

private:
    // Whether the control was one of the edited values.
    bool Edit(unsigned uID);
    void Toggle(unsigned uID);
    void EditDateTime();
    void EditBatteryVoltage();
    void EditBacklight();
    void EditStacks();
    void SwitchRemoteControl();
    void RunUnitsScreen();
    void RunWheelScreen();
    void RunGPSScreen();
    // The wheel of the name chosen before the wheel list ran, or when it is
    // gone, the first wheel, for the working copy and the live settings,
    // which are saved at once.
    void CheckWheel(const YString& WheelName);
    // The list shown over the screen for a choice: the chosen row, which is
    // the cancel row when nothing was chosen.
    size_t ChooseFromList(unsigned uButton, unsigned uList);
    void ChooseLanguage();
    void SwitchLanguage(const TLanguage& Language);
    // The interface resources of the language, the notice up meanwhile.
    void LoadLanguage(const TLanguage& Language);
    void ChooseColormap();
    void Leave();

    void FormatProjectDisk();
    void UpgradeSystem();
    // The live configuration and settings onto partition 3 given up by the
    // upgrade; a failure is shown.
    void WriteBackConfigurations();
    void AnswerUpgrade(int iResult);
    // The settings an upgrade stick put in place of the predefined ones,
    // when they load; the factory settings otherwise.
    void TakeStickSettings();
    void RestoreFromCopy(TRestoreType Type);
    // The working copy from the live settings again, pending edits dropped.
    void TakeLiveSettings();
    // The notice over the screen until the menu closes.
    void ShowNotice(const char* pszText, bool bFocus);
    // The display dark, then the restart, from which the unit does not come
    // back.
    void Restart();

    TSettingsCopyScope m_SettingsScope{m_Settings};
};

#endif
