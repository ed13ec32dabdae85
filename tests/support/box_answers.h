#ifndef TESTS_SUPPORT_BOX_ANSWERS_H
#define TESTS_SUPPORT_BOX_ANSWERS_H

// Answers each message box whose caption is drawn with its keys (by default
// the push key: its focused button) and keeps every text drawn meanwhile,
// for screens whose boxes run in loops the test's steps do not reach. Keys
// go only once the box is drawn, so the screen under it cannot take them.

#include "YRB_SDL/sdl_text.h"

#include "support/scripted_sink.h"
#include "support/ytl_text.h"

#include <SDL.h>

#include <string>
#include <utility>
#include <vector>

class TBoxAnswers
{
public:
    explicit TBoxAnswers(const char* pszCaption, std::vector<SDLKey> Keys = {SDLK_RETURN})
        : m_Caption(pszCaption), m_Keys(std::move(Keys))
    {
        g_SDL_TextWatcher = [this](const T_SDL_DrawnText& Drawn)
        {
            m_Texts += Text(Drawn.m_Text) + " ";
            if (Text(Drawn.m_Text) != m_Caption)
                return;
            ++m_nBoxes;
            PushKeys(m_Keys);
        };
    }
    ~TBoxAnswers() { g_SDL_TextWatcher = nullptr; }

    TBoxAnswers(const TBoxAnswers&) = delete;
    TBoxAnswers& operator=(const TBoxAnswers&) = delete;

    std::string m_Caption;
    std::vector<SDLKey> m_Keys;
    std::string m_Texts;
    unsigned m_nBoxes = 0;
};

#endif
