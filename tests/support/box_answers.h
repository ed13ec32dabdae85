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

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

class TBoxAnswers
{
public:
    explicit TBoxAnswers(const char* pszCaption, std::vector<SDLKey> Keys = {SDLK_RETURN})
        : TBoxAnswers(std::vector<std::string>{pszCaption}, std::move(Keys))
    {
    }
    // Every box whose caption is one of these.
    explicit TBoxAnswers(std::vector<std::string> Captions,
                         std::vector<SDLKey> Keys = {SDLK_RETURN})
        : m_Captions(std::move(Captions)), m_Keys(std::move(Keys))
    {
        g_SDL_TextWatcher = [this](const T_SDL_DrawnText& Drawn)
        {
            m_Texts += Text(Drawn.m_Text) + " ";
            if (std::find(m_Captions.begin(), m_Captions.end(), Text(Drawn.m_Text)) ==
                m_Captions.end())
                return;
            ++m_nBoxes;
            PushKeys(m_Keys);
        };
    }
    ~TBoxAnswers() { g_SDL_TextWatcher = nullptr; }

    TBoxAnswers(const TBoxAnswers&) = delete;
    TBoxAnswers& operator=(const TBoxAnswers&) = delete;

    std::vector<std::string> m_Captions;
    std::vector<SDLKey> m_Keys;
    std::string m_Texts;
    unsigned m_nBoxes = 0;
};

#endif
