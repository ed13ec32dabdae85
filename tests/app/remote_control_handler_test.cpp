// The hand-grip buttons as keys: the button logic from tables of reads, and
// the poller against the CU simulator's buttons.

#include "app/remote_control_handler.h"

#include "support/app_screen_fixture.h"
#include "support/cu_link_fixture.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace
{

// One read: "P" held, "L" latched, "-" neither, per button ("P-": button 1
// held, button 2 up).
struct TRead
{
    const char* m_pszButtons;
    TRemoteKey m_Key;
};

struct TButtonCase
{
    const char* m_pszCase;
    std::vector<TRead> m_Reads;
};

TEST(RemoteButtons, KeysFromSequencesOfReads)
{
    const TRemoteKey N = REMOTE_KEY_NONE, LEFT = REMOTE_KEY_LEFT, RIGHT = REMOTE_KEY_RIGHT,
                     RET = REMOTE_KEY_RETURN;
    const std::vector<TButtonCase> Cases = {
        {"button 1 pressed and released", {{"P-", N}, {"P-", N}, {"--", LEFT}, {"--", N}}},
        {"button 2 pressed and released", {{"-P", N}, {"--", RIGHT}, {"--", N}}},
        {"a press seen only as latched", {{"L-", LEFT}, {"-L", RIGHT}}},
        {"both held give Return once", {{"P-", N}, {"PP", RET}, {"PP", N}, {"--", N}, {"--", N}}},
        {"button 2 first", {{"-P", N}, {"PP", RET}, {"-P", N}, {"--", N}}},
        {"a latch holds the wait for release", {{"PP", RET}, {"L-", N}, {"--", N}, {"L-", LEFT}}},
        {"button 2 tapped while 1 is held", {{"P-", N}, {"PL", RIGHT}, {"P-", N}, {"--", LEFT}}},
        {"both released in one read: only Left", {{"LL", LEFT}, {"--", N}}},
        {"button 1 let go as button 2 comes", {{"P-", N}, {"-P", LEFT}, {"--", RIGHT}}},
    };
    for (const TButtonCase& Case : Cases)
    {
        TRemoteButtons Buttons;
        for (size_t szI = 0; szI < Case.m_Reads.size(); ++szI)
        {
            const char* psz = Case.m_Reads[szI].m_pszButtons;
            const bool Pressed[2] = {psz[0] == 'P', psz[1] == 'P'};
            const bool Latched[2] = {psz[0] == 'L', psz[1] == 'L'};
            const TRemoteKey Key = Buttons.WaitsForRelease(Pressed, Latched)
                                       ? REMOTE_KEY_NONE
                                       : Buttons.Step(Pressed, Latched);
            EXPECT_EQ(Key, Case.m_Reads[szI].m_Key) << Case.m_pszCase << ", read " << szI;
        }
    }
}

// ---------------------------------------------------------------------------

// The poller on the bench: the link open to the CU simulator, the display
// up for the events and the device globals started.
class RemoteControlTest : public TAppScreenTest<TScriptedSinkBase, TCuLinkOnBenchTest>
{
protected:
    void TearDown() override
    {
        g_RemoteControlHandler.Stop();
        TAppScreenTest::TearDown();
    }

    // The first szCount key events, as "down 276", "up 13".
    static std::vector<std::string> Keys(size_t szCount)
    {
        std::vector<std::string> Texts;
        Eventually(
            [&]
            {
                TakeKeys(Texts);
                return Texts.size() >= szCount;
            });
        return Texts;
    }

    // The key events of the poller's next two reads: the first may have
    // been on its way before the simulator's buttons changed.
    std::vector<std::string> KeysOfTheNextReads()
    {
        const size_t szReads = CommandCount(BUTTONS_COMMAND);
        EXPECT_TRUE(Eventually([&] { return CommandCount(BUTTONS_COMMAND) >= szReads + 2; }));
        std::vector<std::string> Texts;
        TakeKeys(Texts);
        return Texts;
    }

    static void TakeKeys(std::vector<std::string>& Texts)
    {
        SDL_Event Event;
        while (SDL_PollEvent(&Event))
            if (Event.type == SDL_KEYDOWN || Event.type == SDL_KEYUP)
                Texts.push_back((Event.type == SDL_KEYDOWN ? "down " : "up ") +
                                std::to_string(Event.key.keysym.sym));
    }

    static const unsigned short BUTTONS_COMMAND = 93;
};

TEST_F(RemoteControlTest, ButtonsArriveAsKeyEvents)
{
    EXPECT_TRUE(g_RemoteControlHandler.Start());
    EXPECT_FALSE(g_RemoteControlHandler.Start());
    // Its first read forgets the presses from before it started.
    ASSERT_TRUE(Eventually([this] { return !Frames().empty(); }));
    Sim().Request("button 1 click");
    EXPECT_EQ(Keys(1), std::vector<std::string>({"down 276"}));
    Sim().Request("button 2 click");
    EXPECT_EQ(Keys(1), std::vector<std::string>({"down 275"}));
    Sim().Request("button both down");
    EXPECT_EQ(Keys(2), std::vector<std::string>({"down 13", "up 13"}));
    Sim().Request("button both up");
    EXPECT_EQ(KeysOfTheNextReads(), std::vector<std::string>());
    EXPECT_TRUE(g_RemoteControlHandler.Stop());
    EXPECT_FALSE(g_RemoteControlHandler.Stop());
}

// After Return the poller waits for the buttons' release before it pauses;
// a CU that no longer answers ends that wait, so a pause never hangs.
TEST_F(RemoteControlTest, APauseIsAcknowledgedWhenTheCUIsLostWithButtonsHeld)
{
    g_RemoteControlHandler.Start();
    ASSERT_TRUE(Eventually([this] { return !Frames().empty(); }));
    Sim().Request("button both down");
    ASSERT_EQ(Keys(2), std::vector<std::string>({"down 13", "up 13"}));
    Sim().Request("mute on");
    // Returns once the failed reads end the wait (a hang ends the test).
    g_RemoteControlHandler.Pause();
    g_RemoteControlHandler.Resume();
    Sim().Request("mute off");
    Sim().Request("button both up");
    // Stop while paused lifts the pause first.
    g_RemoteControlHandler.Pause();
    EXPECT_TRUE(g_RemoteControlHandler.Stop());
}

} // namespace
