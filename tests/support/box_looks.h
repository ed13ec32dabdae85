#ifndef TESTS_SUPPORT_BOX_LOOKS_H
#define TESTS_SUPPORT_BOX_LOOKS_H

// The one-button message boxes of a caption as the screens under test show
// them: each box's lines of text as drawn, from its caption to its button's,
// and the display grabbed once its button's text is drawn. It watches the
// texts beside the watcher set before it (a TBoxAnswers that answers the
// boxes, say), which it hands each text on to and puts back at its end, so
// it is made after that one and goes before it. Check runs the texts-fit and
// look checks on every box; ExpectFileErrorBox reads what a box says.

#include "YRB_SDL/sdl_interface.h"
#include "YRB_SDL/sdl_text.h"
#include "YRB_SDL/sdl_transfer.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"
#include "image/image.h"

#include "support/screen_fixture.h"
#include "support/text_look.h"
#include "support/texts_fit.h"
#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

class TBoxLooks
{
public:
    struct TBox
    {
        std::vector<T_SDL_DrawnText> m_Texts;
        // The lines of its message, top to bottom.
        std::vector<std::string> m_Lines;
        TImage m_Picture;
    };

    explicit TBoxLooks(std::string Caption)
        : m_Caption(std::move(Caption)), m_Previous(g_SDL_TextWatcher)
    {
        T_SDL_Interface Layout;
        Layout.Setup(g_ProjectDeviceGlobals.m_Resources.GetInterfaceDef(SCREEN_MESSAGE));
        m_Message = Layout[CONTROL_MESSAGE_TEXT]->GetRect();
        m_Button = Layout[CONTROL_OK]->GetRect();
        g_SDL_TextWatcher = [this](const T_SDL_DrawnText& Drawn)
        {
            Watch(Drawn);
            if (m_Previous)
                m_Previous(Drawn);
        };
    }
    ~TBoxLooks() { g_SDL_TextWatcher = m_Previous; }

    TBoxLooks(const TBoxLooks&) = delete;
    TBoxLooks& operator=(const TBoxLooks&) = delete;

    // Every box's texts inside the display, each uncut by the control it was
    // drawn in, none running into another; its message clear and uncut on
    // its picture.
    void Check() const
    {
        for (size_t szBox = 0; szBox < m_Boxes.size(); ++szBox)
        {
            SCOPED_TRACE("box " + std::to_string(szBox + 1) + " of " +
                         std::to_string(m_Boxes.size()));
            const TBox& Box = m_Boxes[szBox];
            CheckTextsInRoom(Box.m_Texts, WholeDisplay(), {}, "the display");
            CheckTextsApart(Box.m_Texts);
            if (Box.m_Picture.HasPixels())
                ExpectClearText(Box.m_Picture, m_Message, "message");
            else
                ADD_FAILURE() << "the box's button was not drawn";
        }
    }

    // A deque, since a picture cannot move.
    std::deque<TBox> m_Boxes;

private:
    void Watch(const T_SDL_DrawnText& Drawn)
    {
        if (Drawn.m_pSurface != Display())
            return;
        if (Text(Drawn.m_Text) == m_Caption)
        {
            m_Boxes.emplace_back();
            m_bOpen = true;
        }
        if (!m_bOpen)
            return;
        TBox& Box = m_Boxes.back();
        Box.m_Texts.push_back(Drawn);
        if (Overlap(Drawn.m_Rect, m_Message))
            Box.m_Lines.push_back(Text(Drawn.m_Text));
        if (Overlap(Drawn.m_Rect, m_Button))
        {
            GrabSDL_Surface(Display(), Box.m_Picture);
            m_bOpen = false;
        }
    }

    const std::string m_Caption;
    const std::function<void(const T_SDL_DrawnText&)> m_Previous;
    TRect<int> m_Message;
    TRect<int> m_Button;
    bool m_bOpen = false;
};

// The lines of the resource string uText, as a box draws them apart.
inline std::vector<std::string> ResourceLines(unsigned uText)
{
    std::vector<std::string> Lines;
    const std::string Said = Text(g_ProjectDeviceGlobals.m_Resources.GetString(uText));
    for (size_t szAt = 0;;)
    {
        const size_t szEnd = Said.find('\n', szAt);
        Lines.push_back(Said.substr(szAt, szEnd - szAt));
        if (szEnd == std::string::npos)
            return Lines;
        szAt = szEnd + 1;
    }
}

// The box tells a failure to write or open a file as the program tells it:
// the lines of the resource string uText first, then, on lines of their
// own, the failure, which holds File (the file's name as the failure says
// it) and not the system's error code.
inline void ExpectFileErrorBox(const TBoxLooks::TBox& Box, unsigned uText, const std::string& File)
{
    const std::vector<std::string> Expected = ResourceLines(uText);
    std::string All;
    for (const std::string& Line : Box.m_Lines)
        All += Line + "\n";
    ASSERT_LT(Expected.size(), Box.m_Lines.size()) << All;
    EXPECT_EQ(Expected,
              std::vector<std::string>(Box.m_Lines.begin(), Box.m_Lines.begin() + Expected.size()))
        << All;
    std::string Failure;
    for (size_t szLine = Expected.size(); szLine < Box.m_Lines.size(); ++szLine)
        Failure += Box.m_Lines[szLine] + "\n";
    EXPECT_NE(std::string::npos, Failure.find(File)) << All;
    EXPECT_EQ(std::string::npos, Failure.find("error code")) << All;
}

#endif
