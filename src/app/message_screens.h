#ifndef YRB_APP_MESSAGE_SCREENS_H
#define YRB_APP_MESSAGE_SCREENS_H

// The modal message boxes every screen asks and reports through. A box is a
// screen of its own, built from one of four screen definitions of the
// interface resources, run once and destroyed before the function returns.
// It answers the ID of the button pressed, N + 128 for a hidden key sequence
// of ID N, or a callback's result. The parent (may be null) is redrawn after.

#include "YRB_SDL/sdl_interface.h"
#include "YRB_YTL/ystring.h"

#include <climits>
#include <functional>

class TProject;

typedef int (*TMessageCallback)(void* pParam);

class TMessageScreen : public T_SDL_InterfaceEventSink
{
public:
    // The screen from the definition (UINT_MAX: the empty one) with the
    // caption and the text in its controls 63 and 64 and, without
    // notification, the focus on the control uFocusID (UINT_MAX: none).
    TMessageScreen(unsigned uInterfaceID, const char* pszCaption, const char* pszText,
                   unsigned uFocusID);

    void OnClick(T_SDL_Control* pControl) override;
    void OnPassword(unsigned uID) override;
    // The callback, if any, once per pass of the loop; its first result
    // other than 0 closes the box.
    void OnIdle() override;

    T_SDL_Interface m_Interface;
    TMessageCallback m_pCallback = nullptr;
    void* m_pCallbackParam = nullptr;
};

// One button (control 1, focused): normally 1.
int ShowMessage(const char* pszCaption, const char* pszText, T_SDL_Interface* pParent,
                const T_SDL_InterfacePassword* pPassword);
// Yes 3, no 4.
int ShowYesNoMessage(const char* pszCaption, const char* pszText, T_SDL_Interface* pParent,
                     unsigned uFocusID, const T_SDL_InterfacePassword* pPassword1,
                     const T_SDL_InterfacePassword* pPassword2);
// Yes 3, no 4, and 2 for the third button, which shows pszThirdText centred;
// that control must be a button.
int ShowYesNoCancelMessage(const char* pszCaption, const char* pszText, const char* pszThirdText,
                           T_SDL_Interface* pParent, unsigned uFocusID,
                           const T_SDL_InterfacePassword* pPassword);
// No buttons: the callback's first result other than 0. It runs on the
// user-interface thread, at least every 20 ms while no key comes.
int ShowCallbackMessage(const char* pszCaption, const char* pszText, T_SDL_Interface* pParent,
                        TMessageCallback pCallback, void* pCallbackParam,
                        const T_SDL_InterfacePassword* pPassword);

// Runs the action; a failure's error text is shown under the error caption
// and cleared, and answers false. The caller goes on as its screen sees fit:
// an exception leaving a screen would reach main, which powers the unit off.
bool RunShowingError(T_SDL_Interface* pParent, const std::function<void()>& Action);
// A failure to write or open the project's files (headers, traces, a
// picture) under the error caption: the resource string uText says what
// failed and what the operator may do, and the failure's own lines stand
// under it, each naming its file without the system's error code and
// broken at blanks to fit the box on the display. The whole text, codes
// included, is printed on standard output.
void ShowFileError(T_SDL_Interface* pParent, unsigned uText, const YString& Failure);
// The same for the failure the calling thread's error text holds, which is
// cleared.
void ShowFileError(T_SDL_Interface* pParent, unsigned uText);

// For a failure while a box is up, which no second box may cover: the
// calling thread's error text is appended to Kept, on lines of its own,
// and cleared; a line Kept holds already is not added again. Once the box
// has closed, ShowKeptError shows what Kept holds, if anything, as a
// failure to write the project's files (ShowFileError) and empties it.
void KeepErrorText(YString& Kept);
void ShowKeptError(T_SDL_Interface* pParent, YString& Kept);

// The project's headers saved (TrySaveHeaders); a failure of any of them is
// shown as a failure to write the project's files (ShowFileError) and
// answers false.
bool SaveHeadersShowingError(T_SDL_Interface* pParent, TProject& Project, const YString& Folder,
                             bool bAdditionalOnly);

// Saves the live settings to "/mnt/hda3/settings.conf". A failed save is shown
// under the error caption with the error text and answers false; the caller
// then goes on as after a successful save, since an exception leaving a
// screen would reach main, which powers the unit off.
bool SaveLiveSettings(T_SDL_Interface* pParent);

#endif
