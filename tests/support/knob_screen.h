#ifndef TESTS_SUPPORT_KNOB_SCREEN_H
#define TESTS_SUPPORT_KNOB_SCREEN_H

// A 3D screen of the program (one with a T_3D_DeferredRedraw) run by the
// test's steps (TObservedScreen): clicks, keys pressed and released once the
// loops have taken them, and whole knob edits of a button, each step taken
// on one idle pass of whatever loop runs.

#include "app/3d_screen_furniture.h"
#include "app/project_tls_item.h"

#include "support/hang_limit.h"
#include "support/observed_screen.h"
#include "support/scripted_sink.h"
#include "support/test_clock.h"
#include "support/watched_run.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

template <class TScreen> class TKnobScreen : public TObservedScreen<TScreen>
{
public:
    using TObservedScreen<TScreen>::TObservedScreen;

    int Run()
    {
        this->m_Deadline = HangDeadline();
        return RunWatched([this] { return this->m_Interface.Activate(*this, nullptr); });
    }

    void Click(unsigned uID)
    {
        this->Do([this, uID] { this->OnClick(this->m_Interface[uID]); });
    }

    // A press and release of the key, done once the loops have taken both.
    void Key(SDLKey Key)
    {
        auto pPushed = std::make_shared<bool>(false);
        this->Until(
            [Key, pPushed]
            {
                if (!*pPushed)
                    PushKeys({Key});
                *pPushed = true;
                return KeysHandled();
            });
    }

    // A knob edit of the button: the focus on it, a push, the turns, a push.
    void Edit(unsigned uID, const std::vector<SDLKey>& Turns)
    {
        Open(uID);
        for (const SDLKey Turn : Turns)
            Key(Turn);
        Close();
    }

    void Open(unsigned uID)
    {
        this->Do([this, uID] { this->m_Interface.SetFocus(this->m_Interface.GetControl(uID), true); });
        Key(SDLK_RETURN);
    }

    void Close()
    {
        Key(SDLK_RETURN);
        this->Until([this] { return !EditRuns(); });
    }

    bool EditRuns() const
    {
        return TProjectTLS_Item::Get().m_pEditValueCallback ==
               T_3D_DeferredRedraw::StaticEditValueCallback;
    }
};

// Steps of a screen whose view is deferred by qwDelay ms after the knob
// step just taken (on a TTestClock the run holds), its picture marked
// before: Check and not drawn at once, nor a margin before the delay, drawn
// once it has passed, then marked again. The screen's MarkPicture and
// Rendered tell a drawing.
template <class TScreen>
void ExpectDrawnAfter(TScreen& S, QWORD qwDelay, std::function<void()> Check)
{
    // The test clock moves less than this between two steps (one idle pass).
    const QWORD MARGIN = 50;
    S.Do(
        [&S, qwDelay, Check]
        {
            Check();
            EXPECT_FALSE(S.Rendered());
            TTestClock::Advance(qwDelay - MARGIN);
        });
    S.Do(
        [&S]
        {
            EXPECT_FALSE(S.Rendered());
            TTestClock::Advance(2 * MARGIN);
        });
    S.Do(
        [&S]
        {
            EXPECT_TRUE(S.Rendered());
            S.MarkPicture();
        });
}

#endif
