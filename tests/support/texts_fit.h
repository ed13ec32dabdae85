#ifndef TESTS_SUPPORT_TEXTS_FIT_H
#define TESTS_SUPPORT_TEXTS_FIT_H

// The texts-fit check: the lines of text a screen draws on the display, as
// the toolkit tells them (g_SDL_TextWatcher), each inside its control and
// the display, uncut, clear of its button's pictures, and none running into
// another. For the application's screens on the unit's display.

#include "YRB_SDL/basic_controls.h"
#include "YRB_SDL/sdl_interface.h"
#include "YRB_SDL/sdl_text.h"
#include "YRB_YTL/basic_bitypes.h"
#include "app/custom_controls.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"

#include "support/screen_fixture.h"
#include "support/text_gaps.h"
#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

// The edge of a button's face that its text keeps clear of.
const int BUTTON_EDGE = 2;
// How far a text stays from that edge at a side it is not aligned to: a
// centred text nearer to both sides fills its button edge to edge.
const int FREE_SIDE_GAP = 10;

// The texts drawn on the display while it lives.
class TTextRecorder
{
public:
    TTextRecorder()
    {
        g_SDL_TextWatcher = [this](const T_SDL_DrawnText& Text)
        {
            if (Text.m_pSurface == Display())
                m_Texts.push_back(Text);
        };
    }
    ~TTextRecorder() { g_SDL_TextWatcher = nullptr; }
    TTextRecorder(const TTextRecorder&) = delete;
    TTextRecorder& operator=(const TTextRecorder&) = delete;

    // What was drawn since the last call.
    std::vector<T_SDL_DrawnText> Take()
    {
        std::vector<T_SDL_DrawnText> Texts;
        Texts.swap(m_Texts);
        return Texts;
    }

private:
    std::vector<T_SDL_DrawnText> m_Texts;
};

inline bool Inside(const TRect<int>& Inner, const TRect<int>& Outer)
{
    return Inner.left >= Outer.left && Inner.top >= Outer.top && Inner.right <= Outer.right &&
           Inner.bottom <= Outer.bottom;
}

inline bool Overlap(const TRect<int>& a, const TRect<int>& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

inline std::string Describe(const T_SDL_DrawnText& Drawn)
{
    return "\"" + Text(Drawn.m_Text) + "\" at " + RectText(Drawn.m_Rect);
}

// What a control may fill with text: a button's face inside its edge, and
// clear of its sides, the more of a side its text is not aligned to.
inline TRect<int> TextRoom(const T_SDL_Control& Control)
{
    TRect<int> Room = Control.GetRect();
    const auto* pButton = dynamic_cast<const TButtonSDL_Control*>(&Control);
    if (pButton && pButton->HasFace())
    {
        const TAlignment Alignment = pButton->GetTextAlignment().width;
        Room.Shrink(BUTTON_EDGE);
        Room.left += Alignment == ALIGN_MIN ? TEXT_GAP : FREE_SIDE_GAP;
        Room.right -= Alignment == ALIGN_MAX ? TEXT_GAP : FREE_SIDE_GAP;
    }
    return Room;
}

// Where a button shows its text image and its extra image (a gauge), each
// grown by the gap a text keeps from them at its sides; none for a control
// that is no button.
inline std::vector<TRect<int>> PicturesBeside(const T_SDL_Control& Control)
{
    std::vector<TRect<int>> Pictures;
    const auto* pButton = dynamic_cast<const TButtonSDL_Control*>(&Control);
    if (!pButton)
        return Pictures;
    Pictures.push_back(pButton->GetTextImageRect());
    if (pButton->IsExtraImageButton())
    {
        const TPoint<int> At = pButton->GetExtraImageCoords();
        const SDL_Surface* pImage = pButton->GetNormalExtraImage()->m_pSurface;
        Pictures.emplace_back(At.x, At.y, At.x + pImage->w, At.y + pImage->h);
    }
    for (TRect<int>& Picture : Pictures)
        if (Picture.IsValid())
            Picture.Grow(TSize<int>(TEXT_GAP, 0));
    return Pictures;
}

// Whether the text is one of those a trace view draws for its lines and EM
// block, which stand where those are.
inline bool IsTraceLineOrEM_Text(const YString& Text)
{
    for (const unsigned uID : {STRING_TRACE_ZERO, STRING_GUIDE_1, STRING_GUIDE_2, STRING_TRACE_EM})
        if (Text == g_ProjectDeviceGlobals.m_Resources.GetString(uID))
            return true;
    const float EM = -1;
    return Text == FormatEM_Value(EM);
}

// The one text a trace view lays over its trace that names nothing there,
// its depth caption, covers no more of the trace's deepest rows than its
// lines' ink and a gap above each, down to the trace's foot: the EM block's
// caption when it is shown, else the last row the trace can take.
inline void CheckTraceCaption(const TTraceViewSDL_Control& View,
                              const std::vector<T_SDL_DrawnText>& Texts)
{
    const TRect<int> Rect = View.GetRect();
    int yFoot = Rect.bottom - (Rect.GetHeight() - static_cast<int>(View.GetRows())) / 2;
    int yTop = INT_MAX;
    int iInk = 0;
    for (const T_SDL_DrawnText& Text : Texts)
    {
        if (Text.m_Text == g_ProjectDeviceGlobals.m_Resources.GetString(STRING_TRACE_EM))
            yFoot = Text.m_Rect.top;
        if (Text.m_bTurned || IsTraceLineOrEM_Text(Text.m_Text))
            continue;
        yTop = std::min(yTop, Text.m_Rect.top);
        iInk += Text.m_Rect.GetHeight() + TEXT_GAP;
    }
    if (iInk == 0)
        return;
    EXPECT_LE(yFoot - yTop, iInk) << "the depth caption covers the trace from row " << yTop
                                  << " down to " << yFoot;
}

// Every line of text inside the room and the display, clear of the
// pictures, and not cut by the clip it was drawn with (a control draws its
// texts clipped to itself); Where names the room for a failure.
inline void CheckTextsInRoom(const std::vector<T_SDL_DrawnText>& Texts, const TRect<int>& Room,
                             const std::vector<TRect<int>>& Pictures, const std::string& Where)
{
    for (const T_SDL_DrawnText& Text : Texts)
    {
        for (const TRect<int>& Picture : Pictures)
            EXPECT_FALSE(Picture.IsValid() && Overlap(Text.m_Rect, Picture))
                << Describe(Text) << " comes closer than " << TEXT_GAP
                << " pixels to the picture within " << RectText(Picture);
        EXPECT_TRUE(Inside(Text.m_Rect, Room))
            << Describe(Text) << " leaves " << Where << " " << RectText(Room);
        EXPECT_TRUE(Inside(Text.m_Rect, WholeDisplay())) << Describe(Text) << " leaves the display";
        EXPECT_TRUE(Inside(Text.m_Rect, Text.m_Clip))
            << Describe(Text) << " is cut by " << RectText(Text.m_Clip);
    }
}

// No two of the texts come too close (the same text drawn twice in one
// place is one).
inline void CheckTextsApart(const std::vector<T_SDL_DrawnText>& All)
{
    for (size_t i = 0; i < All.size(); ++i)
        for (size_t j = i + 1; j < All.size(); ++j)
        {
            const bool bSame = All[i].m_Rect == All[j].m_Rect && All[i].m_Text == All[j].m_Text;
            EXPECT_TRUE(bSame || !TooClose(All[i], All[j]))
                << Describe(All[i]) << " runs into " << Describe(All[j]);
        }
}

// The control redrawn alone on the running screen: every line of text it
// draws lies inside the control and the display, clear of its button's
// pictures, and is not cut by the clip it was drawn with; a trace view's
// depth caption keeps to the trace's foot. Answers the texts.
inline std::vector<T_SDL_DrawnText> CheckControlTexts(const T_SDL_Control& Control)
{
    TTextRecorder Recorder;
    Control.Redraw(false);
    std::vector<T_SDL_DrawnText> Texts = Recorder.Take();
    CheckTextsInRoom(Texts, TextRoom(Control), PicturesBeside(Control),
                     "control " + std::to_string(Control.GetID()));
    if (const auto* pView = dynamic_cast<const TTraceViewSDL_Control*>(&Control))
        CheckTraceCaption(*pView, Texts);
    return Texts;
}

// Every shown control's texts fit it, and no two texts of the screen come
// too close.
inline void CheckTextsFit(T_SDL_Interface& Screen)
{
    std::vector<T_SDL_DrawnText> All;
    for (T_SDL_ControlIterator Iter = Screen.m_Controls.GetFirst(); Iter.IsValid();
         Iter = Iter.GetNext())
    {
        const T_SDL_Control& Control = *Iter->Get();
        if (!Control.IsVisible())
            continue;
        const std::vector<T_SDL_DrawnText> Texts = CheckControlTexts(Control);
        All.insert(All.end(), Texts.begin(), Texts.end());
    }
    CheckTextsApart(All);
}

#endif
