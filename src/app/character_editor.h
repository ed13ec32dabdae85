#ifndef YRB_APP_CHARACTER_EDITOR_H
#define YRB_APP_CHARACTER_EDITOR_H

// Editing a short text in place on the button that shows it, with the knob
// alone: a turn steps the character under the cursor through an alphabet, a
// push moves the cursor on, a turn with the push key held inserts (left) or
// deletes (right) a character, and a push on the last position ends the
// edit. The ticker marks the cursor, with the knob sign beside it.

#include "YRB_SDL/sdl_common.h"
#include "YRB_YTL/ystring.h"

#include <cstddef>

class T_SDL_Control;
class T_SDL_Image;
class TButtonSDL_Control;

class TStringEditor
{
public:
    // The control must be a button with a font, and the alphabet must not be
    // empty. A text that starts within the maximum length never exceeds it.
    // Leading and trailing blanks are dropped at the end; the edited text is
    // left in the button.
    void Run(T_SDL_Control* pControl, const char* pszChars, unsigned uMaxLength);
    // The handler of the edit's loop; answers 0.
    unsigned HandleEvent(T_YSDL_Event Event, unsigned uCode);
    // The alphabet's index of the character at the cursor; 0 for one not in
    // it.
    size_t GetFormatIndex() const;
    void DrawTicker() const;

private:
    void Show();
    void SetCharAtCursor();
    void End();

    TButtonSDL_Control* m_pLabel = nullptr;
    const T_SDL_Image* m_pTickerImage = nullptr;
    YString m_Text;
    // May equal the text's length: the position after the last character.
    size_t m_szCursor = 0;
    YString m_Chars;
    size_t m_szCharIndex = 0;
    size_t m_szMaxLength = 0;
    bool m_bRunning = false;
};

// Runs a TStringEditor on the control; the result stays in the control.
void EditString(T_SDL_Control* pControl, const char* pszChars, unsigned uMaxLength);

#endif
