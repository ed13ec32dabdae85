#ifndef TESTS_SUPPORT_SETTINGS_SCREEN_FIXTURE_H
#define TESTS_SUPPORT_SETTINGS_SCREEN_FIXTURE_H

// The program's settings screens run in process by knob events, on the bench
// (yrb_test_folder ... ON_BENCH, linking yrb_app and yrb_sim).

#include "YRB_SDL/sdl_tls_item.h"
#include "app/project_device_globals.h"
#include "app/settings.h"

#include "support/app_screen_fixture.h"
#include "support/scripted_sink.h"
#include "support/settings_disk.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

// A screen of the program run by a script: each idle pass, of the screen's
// own loop or of a loop nested in it (an editor's, a notice's), takes the
// next step. A script that runs out before the screen has ended fails the
// test and ends the innermost loop, so a screen that waits for more never
// hangs the test.
template <class TScreen> class TScriptedScreen : public TScreen
{
public:
    using TScreen::TScreen;

    void OnIdle() override
    {
        TScreen::OnIdle();
        if (m_Steps.empty())
        {
            ADD_FAILURE() << "the screen did not end with its script";
            *T_SDL_TLS_Item::Get().m_pExitFlag = true;
            return;
        }
        std::function<void()> Step = std::move(m_Steps.front());
        m_Steps.pop_front();
        Step();
    }

    // The steps first, then a step that ends the screen with iEnd.
    int Run(std::deque<std::function<void()>> Steps, int iEnd)
    {
        m_Steps = std::move(Steps);
        m_Steps.push_back([this, iEnd] { this->m_Interface.Deactivate(iEnd); });
        return this->m_Interface.Activate(*this, nullptr);
    }

    std::deque<std::function<void()>> m_Steps;
};

// Knob events as steps, one each: SDLK_RETURN is a push (pressed, then
// released), the other keys are turns (left and right, with the push key
// held: down and up).
inline std::deque<std::function<void()>> Knob(std::initializer_list<SDLKey> Keys)
{
    std::deque<std::function<void()>> Steps;
    for (const SDLKey Key : Keys)
    {
        Steps.push_back(Down(Key));
        if (Key == SDLK_RETURN)
            Steps.push_back(Up(Key));
    }
    return Steps;
}

inline std::deque<std::function<void()>> Then(std::deque<std::function<void()>> First,
                                              const std::deque<std::function<void()>>& Second)
{
    First.insert(First.end(), Second.begin(), Second.end());
    return First;
}

// The English interface file, the factory configuration and settings live,
// and the configuration disk on "/mnt/hda3" without a "settings.conf", which
// the screens save to.
class TSettingsScreenTest : public TAppScreenTest<>
{
protected:
    void SetUp() override
    {
        TAppScreenTest<>::SetUp();
        if (HasFatalFailure())
            return;
        LoadInterfaceFile("interface.conf");
        const std::string DataFolder = YRB_DATA_FOLDER;
        g_ProjectDeviceGlobals.m_Cfg.Load((DataFolder + "main.conf").c_str());
        ASSERT_TRUE(g_ProjectDeviceGlobals.m_Settings.Load((DataFolder + "settings.conf").c_str()));
        m_pDisk = std::make_unique<TSettingsDisk>();
    }

    void TearDown() override
    {
        m_pDisk.reset();
        TAppScreenTest<>::TearDown();
    }

    std::unique_ptr<TSettingsDisk> m_pDisk;
};

#endif
