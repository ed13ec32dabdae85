#include "app/main_screen.h"

#include "YRB_SDL/sdl_control.h"
#include "app/2d_project_screen.h"
#include "app/3d_project_screen.h"
#include "app/common.h"
#include "app/cs_project_screen.h"
#include "app/files_screen.h"
#include "app/helpers.h"
#include "app/message_screens.h"
#include "app/project_device_globals.h"
#include "app/remote_control_handler.h"
#include "app/resource_uses.h"
#include "app/system_calibration_screen.h"
#include "app/system_menu_screen.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <unistd.h>

namespace
{

// The ID of the system menu's hidden sequence, and what the question
// answers when it was keyed.
const unsigned SYSTEM_MENU_SEQUENCE_ID = 1;
const int SEQUENCE_RESULT_BASE = 128;
// The system menu's result when it wants to be built anew.
const int SYSTEM_MENU_AGAIN = 5;

// What the CU link caches, and writes to the CU, when the handshake finds no
// calibration there.
const double UNCALIBRATED_SYS_CAL = 0.1;
const double SYS_CAL_TOLERANCE = 1e-8;

} // namespace

bool IsUncalibratedSysCal(double dValue)
{
    return std::fabs(dValue - UNCALIBRATED_SYS_CAL) < SYS_CAL_TOLERANCE;
}

TMainScreen::TMainScreen()
{
    m_Interface.Setup(g_ProjectDeviceGlobals.m_Resources.GetInterfaceDef(SCREEN_MAIN));
}

void TMainScreen::OnActivate()
{
    m_Interface[CONTROL_VERSION]->SetText(GetVersionString(true));
    m_bFirstIdle = true;
    UpdateConfigButton();
}

void TMainScreen::OnIdle()
{
    if (!m_bFirstIdle)
        return;
    m_bFirstIdle = false;
    if (g_ProjectDeviceGlobals.m_Settings.m_bRemoteControl)
        g_RemoteControlHandler.Start();
}

// A hidden button leaves the screen without a focus: the knob would move
// nothing until turned, and no band would show where it stands. The band goes
// to the first button still shown instead.
void TMainScreen::UpdateConfigButton()
{
    T_SDL_Control* pButton = m_Interface[CONTROL_SYSTEM_CALIBRATION];
    const bool bWasFocused = pButton->IsFocused();
    pButton->Show(IsUncalibratedSysCal(GetCU_SysCal(PT_2D)));
    if (bWasFocused && !pButton->IsVisible())
        m_Interface.SetFocus(m_Interface.GetNextFocus(T_SDL_ControlIterator()), false);
}

void TMainScreen::OnClick(T_SDL_Control* pControl)
{
    T_SDL_RedrawLocker<T_SDL_Interface> Lock(m_Interface);
    switch (pControl->GetID())
    {
    case CONTROL_SWITCH_OFF:
        AskSwitchOff();
        break;
    case CONTROL_SYSTEM_CALIBRATION:
        RunSystemCalibration();
        break;
    case CONTROL_NEW_2D:
        RunProjectScreen<T_2D_ProjectScreen>();
        break;
    case CONTROL_NEW_3D:
        RunProjectScreen<T_3D_ProjectScreen>();
        break;
    case CONTROL_NEW_CS:
        RunProjectScreen<T_CS_ProjectScreen>();
        break;
    case CONTROL_FILES:
        RunProjectScreen<TFilesScreen>();
        break;
    case CONTROL_EXIT:
        // As the low-battery switch-off: no saving, no orderly shut-down.
        fflush(stdout);
        _exit(0);
    default:
        break;
    }
}

// The configured hidden sequence, keyed while the question is up, opens the
// system menu instead.
void TMainScreen::AskSwitchOff()
{
    const YString& Question =
        g_ProjectDeviceGlobals.m_Resources.GetString(STRING_SWITCH_OFF_QUESTION);
    T_SDL_InterfacePassword Sequence;
    Sequence.m_ID = SYSTEM_MENU_SEQUENCE_ID;
    Sequence.m_Codes =
        g_ProjectDeviceGlobals.m_Cfg.m_ServiceSequences[SERVICE_SEQUENCE_SYSTEM_MENU];
    const int iResult =
        ShowYesNoMessage("", Question, &m_Interface, CONTROL_NO, &Sequence, nullptr);
    if (iResult == CONTROL_YES)
        m_Interface.Deactivate(1);
    else if (iResult == SEQUENCE_RESULT_BASE + static_cast<int>(SYSTEM_MENU_SEQUENCE_ID))
        RunSystemMenu();
}

// A menu that changed the language asks for a new one, built from the new
// texts, which keeps a date and time entered and not yet set. Either way
// the start screen then connects again and builds a new main menu.
void TMainScreen::RunSystemMenu()
{
    int iResult = SYSTEM_MENU_AGAIN;
    int64_t qwDT_Offset = 0;
    while (iResult == SYSTEM_MENU_AGAIN)
    {
        TSystemMenuScreen Menu(qwDT_Offset);
        iResult = Menu.m_Interface.Activate(Menu, &m_Interface);
        qwDT_Offset = Menu.m_qwDT_Offset;
    }
    m_Interface.Deactivate(iResult == 6 ? 6 : 5);
}

// The screen has stored and saved what it accepted; the live settings take
// its copy once more, as a whole.
void TMainScreen::RunSystemCalibration()
{
    TSettings& Live = g_ProjectDeviceGlobals.m_Settings;
    {
        TSystemCalibrationScreen Screen(Live);
        const int iResult = Screen.m_Interface.Activate(Screen, &m_Interface);
        if (iResult == 1)
            Live = Screen.m_Settings;
        else if (iResult == 6)
            m_Interface.Deactivate(6);
    }
    UpdateConfigButton();
}

// A 3D grid is evaluated inside its acquisition screen, which ends with the
// evaluation's result: 6 unwinds to the start screen as after any error.
template <class TProjectScreen> void TMainScreen::RunProjectScreen()
{
    TProjectScreen Screen;
    if (Screen.m_Interface.Activate(Screen, &m_Interface) == 6)
        m_Interface.Deactivate(6);
}
