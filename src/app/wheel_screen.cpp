/*
 * Shows the wheels of the live configuration and adds, recalibrates and deletes them. The two
 * refusal functions check a request and answer with the string ID of a message, or 0 when it may
 * go ahead. A row in the list control is also the wheel's position in m_Wheels, so the rows have
 * to be rebuilt after a change to the wheels. Added and recalibrated wheels are saved and the
 * configuration is then reloaded, while a deletion is saved without a reload. UINT_MAX as an index
 * means that no existing wheel is concerned.
 */
#include "app/wheel_screen.h"

#include "YRB_SDL/list_control.h"
#include "YRB_YTL/debug.h"
#include "YRB_YTL/exceptions.h"
#include "app/custom_controls.h"
#include "app/message_screens.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"
#include "app/wheel_calibration_screen.h"

#include <strings.h>

namespace
{

enum TWheelColumn : size_t
{
    COLUMN_NAME,
    COLUMN_PULSES,
    COLUMN_DIRECTION
};

const char* const RELOAD_FAILED_TEXT = "Unable to load user def. main.conf";

const YString& String(unsigned uID)
{
    return g_ProjectDeviceGlobals.m_Resources.GetString(uID);
}

TCfg& LiveCfg()
{
    return g_ProjectDeviceGlobals.m_Cfg;
}

YString UserCfgFile()
{
    return YString(USER_CONFIG_FOLDER) + CFG_FILE_NAME;
}

// A failure caught here is shown, and its text goes with it.
void ShowFailure(const char* pszText, T_SDL_Interface& Parent)
{
    ShowMessage(String(STRING_ERROR_CAPTION), pszText, &Parent, nullptr);
    GetErrorText() = "";
}

} // namespace

// Compares the name with the other wheels without regard to case, so "Wheel-A" and "WHEEL-A"
// clash. The wheel at uIndex is passed over, which lets a recalibrated wheel keep its own name;
// UINT_MAX matches no position, so a new wheel is compared with all of them.
unsigned WheelNameRefusal(const TCfg& Cfg, const YString& Name, unsigned uIndex)
{
    if (Name.IsEmpty())
        return STRING_WHEEL_NAME_EMPTY;
    unsigned uPosition = 0;
    for (TListConstIterator<TWheel> W = Cfg.m_Wheels.GetFirst(); W.IsValid();
         W = W.GetNext(), ++uPosition)
        if (uPosition != uIndex && strcasecmp(W->m_Name, Name) == 0)
            return STRING_WHEEL_NAME_TAKEN;
    return 0;
}

// The configuration keeps a wheel: the last one is refused before the
// question.
unsigned WheelChangeRefusal(const TCfg& Cfg, size_t szRow, bool bDelete)
{
    // Must come first, because the row is used as an index just below.
    if (szRow == YRB_NPOS)
        return STRING_NO_WHEEL_SELECTED;
    if (!Cfg.m_Wheels.GetIndexed(szRow)->m_bEditable)
        return STRING_WHEEL_NOT_EDITABLE;
    // Recalibrating the only wheel is still allowed, since bDelete is false then.
    if (bDelete && Cfg.m_Wheels.GetN() == 1)
        return STRING_LAST_WHEEL;
    return 0;
}

TWheelScreen::TWheelScreen()
{
    m_Interface.Setup(g_ProjectDeviceGlobals.m_Resources.GetInterfaceDef(SCREEN_WHEELS));
    m_pList = dynamic_cast<TListSDL_Control*>(m_Interface[CONTROL_WHEEL_LIST]);
    YRB_CHECK(m_pList);
}

void TWheelScreen::OnActivate()
{
    UpdateWheelList();
}

void TWheelScreen::OnClick(T_SDL_Control* pControl)
{
    switch (pControl->GetID())
    {
    case CONTROL_CANCEL:
        // The cancel button ends the screen with CONTROL_OK: changes are applied as they are made,
        // so leaving has nothing to discard.
        m_Interface.Deactivate(CONTROL_OK);
        break;
    case CONTROL_WHEEL_BROWSE:
        Browse();
        break;
    case CONTROL_WHEEL_NEW:
        // 0 covers both a stored wheel and a cancelled calibration, and this screen stays open.
        // Another value is a result that EditWheel did not handle itself, and it ends this screen
        // as well.
        if (const int iResult = EditWheel(UINT_MAX))
            m_Interface.Deactivate(iResult);
        break;
    case CONTROL_WHEEL_RECALIBRATE:
        Recalibrate();
        break;
    case CONTROL_WHEEL_DELETE:
        AskDelete();
        break;
    default:
        break;
    }
}

void TWheelScreen::UpdateWheelList()
{
    // Emptied and filled again in the order of m_Wheels, which keeps row numbers and wheel
    // positions equal.
    m_pList->Clear();
    for (TListConstIterator<TWheel> W = LiveCfg().m_Wheels.GetFirst(); W.IsValid(); W = W.GetNext())
    {
        const size_t szRow = m_pList->AddItem(false);
        m_pList->SetItem(szRow, COLUMN_NAME, W->m_Name);
        m_pList->SetItem(szRow, COLUMN_PULSES, YString::Formatted("%.2f", W->m_dPulsesPerMeter));
        m_pList->SetItem(szRow, COLUMN_DIRECTION, W->m_bIsReverse ? "-" : "+");
    }
    m_pList->Redraw(false);
}

// The list takes the focus only while a row is chosen.
void TWheelScreen::Browse()
{
    // Enabled before it is given the focus, and disabled again once the selection is over.
    m_pList->Enable(true);
    m_Interface.SetFocus(m_Interface.GetControl(CONTROL_WHEEL_LIST), false);
    m_pList->EnterSelectMode();
    m_pList->Enable(false);
    m_Interface.SetFocus(m_Interface.GetControl(CONTROL_WHEEL_BROWSE), false);
}

// A notice of its own, without a caption, changes nothing.
unsigned TWheelScreen::ChangeableSelection(bool bDelete)
{
    const size_t szRow = m_pList->GetSelectedItem();
    if (const unsigned uRefusal = WheelChangeRefusal(LiveCfg(), szRow, bDelete))
    {
        ShowMessage("", String(uRefusal), &m_Interface, nullptr);
        return UINT_MAX;
    }
    // WheelChangeRefusal has already turned away YRB_NPOS, so what is cast here is the number of a
    // real row.
    return static_cast<unsigned>(szRow);
}

void TWheelScreen::Recalibrate()
{
    const unsigned uIndex = ChangeableSelection(false);
    if (uIndex == UINT_MAX)
        return;
    if (const int iResult = EditWheel(uIndex))
        m_Interface.Deactivate(iResult);
}

void TWheelScreen::AskDelete()
{
    const unsigned uIndex = ChangeableSelection(true);
    if (uIndex == UINT_MAX)
        return;
    // Any answer other than yes leaves the wheel alone.
    if (ShowYesNoMessage(String(STRING_QUESTION_CAPTION), String(STRING_DELETE_WHEEL_QUESTION),
                         &m_Interface, CONTROL_NO, nullptr, nullptr) != CONTROL_YES)
        return;
    DeleteWheel(uIndex);
    UpdateWheelList();
}

// The calibration screen keeps what was entered when a name is refused and
// it runs again.
int TWheelScreen::EditWheel(unsigned uIndex)
{
    TWheel Wheel;
    // A new wheel is made editable, or WheelChangeRefusal would later refuse to recalibrate or
    // delete it. For an existing wheel the copy below replaces this value.
    Wheel.m_bEditable = true;
    if (uIndex != UINT_MAX)
        Wheel = *LiveCfg().m_Wheels.GetIndexed(uIndex);
    // The screen works on the local copy, so the live configuration is unchanged until StoreWheel.
    // It is built outside the loop so that one object serves all the attempts.
    T_WheelCalibrationScreen Screen(Wheel);
    for (;;)
    {
        const int iResult = Screen.m_Interface.Activate(Screen, &m_Interface);
        if (iResult == CONTROL_CANCEL)
            return 0;
        if (iResult != CONTROL_OK)
            return iResult;
        // The name is checked after the calibration has been accepted, and a refusal leads back to
        // the same screen.
        const unsigned uRefusal = WheelNameRefusal(LiveCfg(), Wheel.m_Name, uIndex);
        if (!uRefusal)
            break;
        ShowMessage(String(STRING_ERROR_CAPTION), String(uRefusal), &m_Interface, nullptr);
    }
    StoreWheel(Wheel, uIndex);
    // Comes after StoreWheel, whose reload may have changed the live list, so the rows show what
    // is now in force.
    UpdateWheelList();
    return 0;
}

void TWheelScreen::StoreWheel(const TWheel& Wheel, unsigned uIndex)
{
    if (uIndex == UINT_MAX)
        LiveCfg().AddWheel(Wheel);
    else
        *LiveCfg().m_Wheels.GetIndexed(uIndex) = Wheel;
    SaveAndReload();
}

// A failed save is undone by the reload, which reads the file as it was. A
// failed reload leaves the live configuration as it stood before it.
void TWheelScreen::SaveAndReload()
{
    // One path serves both steps, so the reload reads the very file that was just written.
    const YString File = UserCfgFile();
    try
    {
        LiveCfg().Save(File);
    }
    catch (const T_YRB_Exception&)
    {
        ShowFailure(String(STRING_CFG_SAVE_FAILED), m_Interface);
    }
    try
    {
        g_ProjectDeviceGlobals.ReloadCfg(File);
    }
    catch (const T_YRB_Exception&)
    {
        ShowFailure(RELOAD_FAILED_TEXT, m_Interface);
    }
}

// The wheel stays deleted in the live configuration though the file keeps
// it.
void TWheelScreen::DeleteWheel(unsigned uIndex)
{
    // Removed before saving, because Save writes the live configuration and would otherwise write
    // the wheel out again.
    g_ProjectDeviceGlobals.RemoveWheel(uIndex);
    try
    {
        LiveCfg().Save(UserCfgFile());
    }
    catch (const T_YRB_Exception&)
    {
        TMessageSDL_Control* pMessage =
            dynamic_cast<TMessageSDL_Control*>(m_Interface[CONTROL_WHEEL_MESSAGE]);
        YRB_CHECK(pMessage);
        // Shown in the screen's own message control and without a time limit, unlike the message
        // box that ShowFailure opens.
        pMessage->ShowMessage(String(STRING_ERROR_CAPTION) + "\n" + String(STRING_CFG_SAVE_FAILED),
                              true, false, false, TMessageSDL_Control::INFINITE_TIME_OUT, true);
        // Failures add to this text, so without clearing it the message of a later one would still
        // carry this one.
        GetErrorText() = "";
    }
}
