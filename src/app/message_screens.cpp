/*
 * Puts up the program's message boxes and turns failures into boxes the user can read. A box is a
 * TMessageScreen that lives for one call: it is built with its texts, given its hidden key
 * sequences or callback, then run over its parent, and the number that closed it is the call's
 * result. Clicks, key sequences and the idle callback all close it through Deactivate, so their
 * results share one range of numbers. The error helpers take the failure from the calling thread's
 * error text and clear it before their box runs, so one failure is not reported twice.
 */
#include "app/message_screens.h"

#include "YRB_SDL/basic_controls.h"
#include "YRB_SDL/sdl_text.h"
#include "YRB_SDL/sge_font.h"
#include "YRB_YTL/debug.h"
#include "YRB_YTL/exceptions.h"
#include "YRB_YTL/ystrings.h"
#include "app/project.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"

#include <cstdio>

namespace
{

// Places named in messages: part of the message text, not lines of this file.
const char* const MESSAGE_SCREENS_SOURCE = "message_screens";
const int THIRD_BUTTON_LINE = 101;

// Hidden key sequences close a box with their ID moved past the controls'.
const int PASSWORD_RESULT_BASE = 128;

// A null pPassword means the box has no hidden key sequence, so callers can pass their optional
// argument straight through. It must be added before Run, which returns only with the box's
// result.
void AddPassword(TMessageScreen& Screen, const T_SDL_InterfacePassword* pPassword)
{
    if (pPassword)
        Screen.m_Interface.AddPassword(*pPassword);
}

int Run(TMessageScreen& Screen, T_SDL_Interface* pParent)
{
    return Screen.m_Interface.Activate(Screen, pParent);
}

void ShowError(T_SDL_Interface* pParent, const char* pszText)
{
    ShowMessage(g_ProjectDeviceGlobals.m_Resources.GetString(STRING_ERROR_CAPTION), pszText,
                pParent, nullptr);
}

// The text of a box spans the display: a broken line keeps this far off
// either edge, clear of the frame a person reads it in.
const int FITTED_LINE_SIDE_ROOM = 10;

// Each of the failure's lines without its error code, broken at blanks to
// the width of the control's text in its font; a control without a font of
// its own takes them as they are.
YString FittedLines(const T_SDL_Control& Control, const YString& Failure)
{
    YString Lines;
    ForEachLine(Failure,
                [&Lines](const YString& Line)
                {
                    // The break goes in front of a line once there is text before it, so the
                    // result has no trailing break that would take up a row in the box.
                    if (!Lines.IsEmpty())
                        Lines += '\n';
                    Lines += WithoutErrorCode(Line);
                });
    const auto* pText = dynamic_cast<const TButtonSDL_Control*>(&Control);
    if (!pText || !pText->GetFont() || !pText->GetFont()->m_pFont)
        return Lines;
    // The room is taken off both sides: a control 320 pixels wide gets lines of at most 300.
    return WrapSDL_Text(pText->GetFont()->m_pFont, Lines,
                        Control.GetRect().GetWidth() - 2 * FITTED_LINE_SIDE_ROOM);
}

} // namespace

// uFocusID is the control focused at the start; UINT_MAX stands for no control and gives an empty
// iterator instead of a lookup.
TMessageScreen::TMessageScreen(unsigned uInterfaceID, const char* pszCaption, const char* pszText,
                               unsigned uFocusID)
{
    m_Interface.Setup(g_ProjectDeviceGlobals.m_Resources.GetInterfaceDef(uInterfaceID));
    m_Interface[CONTROL_MESSAGE_CAPTION]->SetText(pszCaption);
    m_Interface[CONTROL_MESSAGE_TEXT]->SetText(pszText);
    m_Interface.SetFocus(
        uFocusID == UINT_MAX ? T_SDL_ControlIterator() : m_Interface.GetControl(uFocusID), false);
}

// The ID of the clicked control is the box's result, which callers compare with the CONTROL_
// constants.
void TMessageScreen::OnClick(T_SDL_Control* pControl)
{
    m_Interface.Deactivate(static_cast<int>(pControl->GetID()));
}

// The offset keeps a key sequence apart from a button with the same number: sequence 3 returns
// 131, while a click on control 3 returns 3.
void TMessageScreen::OnPassword(unsigned uID)
{
    m_Interface.Deactivate(static_cast<int>(uID) + PASSWORD_RESULT_BASE);
}

// Polls the callback on each idle pass. Zero keeps the box open and any other value closes it and
// becomes its result, so a callback's values should not coincide with a control ID the caller
// tells apart. Boxes without a callback leave at once.
void TMessageScreen::OnIdle()
{
    if (!m_pCallback)
        return;
    const int iResult = m_pCallback(m_pCallbackParam);
    if (iResult)
        m_Interface.Deactivate(iResult);
}

int ShowMessage(const char* pszCaption, const char* pszText, T_SDL_Interface* pParent,
                const T_SDL_InterfacePassword* pPassword)
{
    TMessageScreen Screen(SCREEN_MESSAGE, pszCaption, pszText, CONTROL_OK);
    AddPassword(Screen, pPassword);
    return Run(Screen, pParent);
}

int ShowYesNoMessage(const char* pszCaption, const char* pszText, T_SDL_Interface* pParent,
                     unsigned uFocusID, const T_SDL_InterfacePassword* pPassword1,
                     const T_SDL_InterfacePassword* pPassword2)
{
    TMessageScreen Screen(SCREEN_YES_NO_MESSAGE, pszCaption, pszText, uFocusID);
    AddPassword(Screen, pPassword1);
    AddPassword(Screen, pPassword2);
    return Run(Screen, pParent);
}

// The third button's wording comes from the caller, but its result stays CONTROL_CANCEL, whatever
// the text says.
int ShowYesNoCancelMessage(const char* pszCaption, const char* pszText, const char* pszThirdText,
                           T_SDL_Interface* pParent, unsigned uFocusID,
                           const T_SDL_InterfacePassword* pPassword)
{
    TMessageScreen Screen(SCREEN_YES_NO_CANCEL_MESSAGE, pszCaption, pszText, uFocusID);
    TButtonSDL_Control* pButton =
        dynamic_cast<TButtonSDL_Control*>(Screen.m_Interface[CONTROL_CANCEL]);
    // The cast gives null when the control is missing or is no button, so the check has to come
    // before the first use of pButton.
    YRB_CHECK_AT(pButton, MESSAGE_SCREENS_SOURCE, THIRD_BUTTON_LINE);
    static_cast<TTextContainer*>(pButton)->SetText(pszThirdText);
    // Only the horizontal alignment changes; the vertical one is read back from the button and
    // kept.
    pButton->SetTextAlignment(TSize<TAlignment>(ALIGN_MID, pButton->GetTextAlignment().height));
    AddPassword(Screen, pPassword);
    return Run(Screen, pParent);
}

int ShowCallbackMessage(const char* pszCaption, const char* pszText, T_SDL_Interface* pParent,
                        TMessageCallback pCallback, void* pCallbackParam,
                        const T_SDL_InterfacePassword* pPassword)
{
    TMessageScreen Screen(SCREEN_CALLBACK_MESSAGE, pszCaption, pszText, UINT_MAX);
    AddPassword(Screen, pPassword);
    // Set before Run, because the idle handler reads both while the box is up.
    Screen.m_pCallback = pCallback;
    Screen.m_pCallbackParam = pCallbackParam;
    return Run(Screen, pParent);
}

// Returns true when Action ran through, false once its failure was shown. Only T_YRB_Exception is
// caught; other exceptions pass to the caller. The box runs after the handler, so an exception
// thrown while it is up is not swallowed here.
bool RunShowingError(T_SDL_Interface* pParent, const std::function<void()>& Action)
{
    try
    {
        Action();
        return true;
    }
    catch (const T_YRB_Exception&)
    {
    }
    // A copy, since GetErrorText gives access to the text itself, which the next line empties.
    const YString Text = GetErrorText();
    GetErrorText() = "";
    ShowError(pParent, Text);
    return false;
}

// A write tried again fails as before: its line is kept once.
void KeepErrorText(YString& Kept)
{
    YString& Text = GetErrorText();
    if (Text.IsEmpty())
        return;
    // Moves the thread's text into Kept line by line: with A and B kept and B and C arriving, Kept
    // ends up with A, B and C once each, and the thread's text is empty.
    YStrings Lines;
    Lines.SplitString(Kept, "\n", 0, true);
    Lines.SplitString(Text, "\n", 0, false);
    Lines.KillDupes();
    Kept = Lines.GenerateString("\n", false);
    Text = "";
}

// The failure goes out twice: in full, error codes included, through ShowErrorText, and in the box
// without the codes and broken to its width. An empty Failure leaves just the text of uText.
void ShowFileError(T_SDL_Interface* pParent, unsigned uText, const YString& Failure)
{
    const T_SDL_ResourceStorage& Resources = g_ProjectDeviceGlobals.m_Resources;
    const YString Text = Resources.GetString(uText);
    ShowErrorText(Failure.IsEmpty() ? Text : Text + "\n" + Failure);
    // Flushed before the box, which may stay up for long or be left by an exception.
    fflush(stdout);
    // Built with an empty text because the fitting needs the width and font of the control, which
    // exist only once the interface is set up.
    TMessageScreen Screen(SCREEN_MESSAGE, Resources.GetString(STRING_ERROR_CAPTION), "",
                          CONTROL_OK);
    T_SDL_Control* pText = Screen.m_Interface[CONTROL_MESSAGE_TEXT];
    pText->SetText(Failure.IsEmpty() ? Text : Text + "\n" + FittedLines(*pText, Failure));
    Run(Screen, pParent);
}

// Takes the failure out of the calling thread's error text, so it must be called on the thread
// where the failure happened.
void ShowFileError(T_SDL_Interface* pParent, unsigned uText)
{
    YString Failure;
    KeepErrorText(Failure);
    ShowFileError(pParent, uText, Failure);
}

void ShowKeptError(T_SDL_Interface* pParent, YString& Kept)
{
    if (Kept.IsEmpty())
        return;
    // Kept is emptied before the box runs, so a call made while the box is up, or after an
    // exception left it, finds nothing to show again.
    const YString Failure = Kept;
    Kept = "";
    ShowFileError(pParent, STRING_PROJECT_WRITE_FAILED, Failure);
}

// False means the save failed and the user has already been told, so the caller need not report it
// again.
bool SaveHeadersShowingError(T_SDL_Interface* pParent, TProject& Project, const YString& Folder,
                             bool bAdditionalOnly)
{
    if (TrySaveHeaders(Project, Folder, bAdditionalOnly))
        return true;
    ShowFileError(pParent, STRING_PROJECT_WRITE_FAILED);
    return false;
}

bool SaveLiveSettings(T_SDL_Interface* pParent)
{
    return RunShowingError(pParent,
                           [] {
                               g_ProjectDeviceGlobals.m_Settings.Save(YString(USER_CONFIG_FOLDER) +
                                                                      SETTINGS_FILE_NAME);
                           });
}
