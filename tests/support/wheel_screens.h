#ifndef TESTS_SUPPORT_WHEEL_SCREENS_H
#define TESTS_SUPPORT_WHEEL_SCREENS_H

// The survey-wheel screens (the wheel list and the wheel calibration it
// opens) on the bench against the CU simulator, whose wheel counter the
// calibration reads: the knob's keys that work the calibration screen, and
// the configuration disk the list saves to.

#include "app/cfg.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"
#include "app/settings.h"

#include "support/bench_test.h"
#include "support/key_driver.h"
#include "support/observed_screen.h"
#include "support/scripted_sink.h"
#include "support/watched_run.h"
#include "support/ytl_text.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

inline const std::string SAVED_CFG = "/mnt/hda3/main.conf";

// The CU commands of the calibration: the last of those that prepare the
// counter (each run and each start send them), and the counter read.
const unsigned short WHEEL_MODE_CODE = 22;
const unsigned short WHEEL_POSITION_CODE = 58;

// The characters a wheel name is made of, in the order a right turn steps
// through them.
inline const std::string WHEEL_NAME_CHARS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_ ";

// The keys that type the name into the calibration's empty name label: the
// push on the focused name button opens the editor on the first character;
// each further character starts as a copy of the one before it.
inline std::vector<SDLKey> NameKeys(const std::string& Name)
{
    std::vector<SDLKey> Keys = {SDLK_RETURN};
    size_t szIndex = 0;
    for (size_t i = 0; i < Name.size(); ++i)
    {
        if (i)
            Keys.insert(Keys.end(), {SDLK_RETURN, SDLK_RIGHT});
        const size_t szTarget = WHEEL_NAME_CHARS.find(Name[i]);
        for (; szIndex != szTarget; szIndex = (szIndex + 1) % WHEEL_NAME_CHARS.size())
            Keys.push_back(SDLK_RIGHT);
    }
    // To the position after the name, where a push ends the edit.
    Keys.insert(Keys.end(), {SDLK_RETURN, SDLK_RETURN});
    return Keys;
}

// The turns from one control of the calibration screen to another, along
// the focus order of its layout with every control shown.
inline std::vector<SDLKey> CalibrationTurns(unsigned uFrom, unsigned uTo)
{
    const T_SDL_InterfaceDefinition& Layout =
        g_ProjectDeviceGlobals.m_Resources.GetInterfaceDef(SCREEN_WHEEL_CALIBRATION);
    const size_t szFrom = TurnsToFocus(Layout, uFrom).size();
    std::vector<SDLKey> Turns = TurnsToFocus(Layout, uTo);
    Turns.erase(Turns.begin(), Turns.begin() + static_cast<long>(szFrom));
    return Turns;
}

// A screen run by the test's steps (TObservedScreen) with the knob: a step
// pushes keys, and the next one waits until the loops have taken them.
template <class TScreen> class TKnobScreen : public TObservedScreen<TScreen>
{
public:
    template <class... TArgs>
    explicit TKnobScreen(TArgs&... Args) : TObservedScreen<TScreen>(Args...)
    {
    }

    int Run()
    {
        return RunWatched([this] { return this->m_Interface.Activate(*this, nullptr); });
    }

    void Keys(std::vector<SDLKey> Keys)
    {
        this->Do([Keys] { PushKeys(Keys); });
        this->Until(KeysTaken);
    }

    // The focus on the control, then its push and whatever keys the boxes
    // it opens are to take.
    void Press(unsigned uID, std::vector<SDLKey> After = {})
    {
        this->Do([this, uID]
                 { this->m_Interface.SetFocus(this->m_Interface.GetControl(uID), true); });
        After.insert(After.begin(), SDLK_RETURN);
        Keys(After);
    }

    static bool KeysTaken()
    {
        SDL_Event Events[4];
        return SDL_PeepEvents(Events, 4, SDL_PEEKEVENT, SDL_ALLEVENTS) == 0;
    }

    // The events no loop took, dropped.
    static int DropKeys()
    {
        int nLeft = 0;
        SDL_Event Event;
        while (SDL_PeepEvents(&Event, 1, SDL_GETEVENT, SDL_ALLEVENTS) == 1)
            ++nLeft;
        return nLeft;
    }

    std::string TextOf(unsigned uID) { return Text(this->m_Interface[uID]->GetText()); }
};

inline std::vector<SDLKey> AndPush(std::vector<SDLKey> Keys)
{
    Keys.push_back(SDLK_RETURN);
    return Keys;
}

// The configuration disk on "/mnt/hda3" without a "main.conf" while it is
// mounted.
class TConfigDisk
{
public:
    TConfigDisk() { std::filesystem::remove_all(SAVED_CFG); }
    ~TConfigDisk() { std::filesystem::remove_all(SAVED_CFG); }
    TConfigDisk(const TConfigDisk&) = delete;
    TConfigDisk& operator=(const TConfigDisk&) = delete;

private:
    TMountedDisk m_Disk{"/dev/hdc3", "/mnt/hda3"};
};

#endif
