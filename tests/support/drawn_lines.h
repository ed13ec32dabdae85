#ifndef TESTS_SUPPORT_DRAWN_LINES_H
#define TESTS_SUPPORT_DRAWN_LINES_H

// What message boxes and notices showed on the display, for screens whose
// boxes come and go inside a command the steps cannot look into.

#include "YRB_SDL/sdl_text.h"

#include "support/screen_fixture.h"
#include "support/ytl_text.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

// The lines of text drawn on the display while it lives: what the boxes and
// notices that came and went showed.
class TDrawnLines
{
public:
    TDrawnLines()
    {
        g_SDL_TextWatcher = [this](const T_SDL_DrawnText& Drawn)
        {
            if (Drawn.m_pSurface == Display())
                m_Lines.push_back(Text(Drawn.m_Text));
        };
    }
    ~TDrawnLines() { g_SDL_TextWatcher = nullptr; }
    TDrawnLines(const TDrawnLines&) = delete;
    TDrawnLines& operator=(const TDrawnLines&) = delete;

    // Whether the lines were drawn in their order since the last Clear.
    bool Drew(const std::vector<std::string>& Lines) const
    {
        auto At = m_Lines.begin();
        for (const std::string& Line : Lines)
        {
            At = std::find(At, m_Lines.end(), Line);
            if (At == m_Lines.end())
                return false;
            ++At;
        }
        return true;
    }

    std::string Describe() const
    {
        std::string Description = "drawn:";
        for (const std::string& Line : m_Lines)
            Description += " \"" + Line + "\"";
        return Description;
    }

    void Clear() { m_Lines.clear(); }

private:
    std::vector<std::string> m_Lines;
};

// The lines of the texts one after the other, as a box shows its caption
// and its text; an empty text shows none.
inline std::vector<std::string> Lines(std::initializer_list<std::string> Texts)
{
    std::vector<std::string> Result;
    for (const std::string& Text : Texts)
        for (size_t szStart = 0; szStart < Text.size();)
        {
            const size_t szEnd = std::min(Text.find('\n', szStart), Text.size());
            Result.push_back(Text.substr(szStart, szEnd - szStart));
            szStart = szEnd + 1;
        }
    return Result;
}

#endif
