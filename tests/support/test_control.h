#ifndef TESTS_SUPPORT_TEST_CONTROL_H
#define TESTS_SUPPORT_TEST_CONTROL_H

// The control of the toolkit's tests. Header-only: only the toolkit's tests
// link SDL.

#include "YRB_SDL/sdl_control.h"
#include "YRB_SDL/sdl_device_globals.h"
#include "YRB_SDL/sdl_draw.h"
#include "YRB_YTL/basic_bitypes.h"
#include "YRB_YTL/ystring.h"

#include <climits>
#include <vector>

// Set up by its description: it fills its rectangle with its colour (no
// colour draws nothing), asks for the extended-focus band when told to, and
// records its draws (true for a focus-only draw), knob codes and timers.
class TTestControl : public T_SDL_Control
{
public:
    class TDefinition : public T_SDL_Control::TDefinition
    {
    public:
        TDefinition* CreateCopy() const override { return new TDefinition(*this); }
        T_SDL_Control* CreateControl() const override { return new TTestControl(*this); }

        unsigned m_uColor = UINT_MAX; // 0x00BBGGRR
        bool m_bExtFocus = false;
        // Free for a test's loader, to keep what it was handed.
        YString m_Note;
    };

    explicit TTestControl(const TDefinition& Definition)
        : T_SDL_Control(Definition), m_uColor(Definition.m_uColor),
          m_bExtFocus(Definition.m_bExtFocus)
    {
    }

    bool OnNeedExtFocus() const override { return m_bExtFocus; }
    void OnDraw(bool bFocusOnly) const override
    {
        m_Draws.push_back(bFocusOnly);
        if (m_uColor != UINT_MAX)
            FillSDL_Image(GetSDL_Screen(), GetRect(), m_uColor, true);
    }
    void OnKNOB(unsigned uCode) override { m_Knobs.push_back(uCode); }
    void OnControlTimer(unsigned uID) override { m_Timers.push_back(uID); }

    unsigned m_uColor;
    bool m_bExtFocus;
    mutable std::vector<bool> m_Draws;
    std::vector<unsigned> m_Knobs;
    std::vector<unsigned> m_Timers;
};

inline TTestControl::TDefinition TestControlDefinition(unsigned uID, const TRect<int>& Rect,
                                                       unsigned uColor = UINT_MAX,
                                                       bool bExtFocus = false)
{
    TTestControl::TDefinition Definition;
    Definition.m_ID = uID;
    Definition.m_Rect = Rect;
    Definition.m_uColor = uColor;
    Definition.m_bExtFocus = bExtFocus;
    return Definition;
}

#endif
