#ifndef TESTS_SUPPORT_BOX_ANSWERS_H
#define TESTS_SUPPORT_BOX_ANSWERS_H

// Message boxes a screen opens in its own handlers, answered through the
// toolkit's text watcher.

#include "YRB_SDL/sdl_text.h"

#include "support/scripted_sink.h"
#include "support/ytl_text.h"

#include <string>

// Answers each message box whose caption is drawn with its button and keeps
// every text drawn meanwhile.
class TBoxAnswers
{
public:
    explicit TBoxAnswers(const char* pszCaption) : m_Caption(pszCaption)
    {
        g_SDL_TextWatcher = [this](const T_SDL_DrawnText& Drawn)
        {
            m_Texts += Text(Drawn.m_Text) + " ";
            if (Text(Drawn.m_Text) != m_Caption)
                return;
            ++m_nBoxes;
            PushKeys({SDLK_RETURN});
        };
    }
    ~TBoxAnswers() { g_SDL_TextWatcher = nullptr; }

    TBoxAnswers(const TBoxAnswers&) = delete;
    TBoxAnswers& operator=(const TBoxAnswers&) = delete;

    std::string m_Caption;
    std::string m_Texts;
    unsigned m_nBoxes = 0;
};

#endif
