#include "app/main_loop.h"
#include "app/main_screen.h"
#include "app/prestart_screen.h"
#include "app/start_screen.h"

#include "YRB_SDL/sdl_consts.h"
#include "YRB_SDL/sdl_draw.h"
#include "YRB_SDL/sdl_transfer.h"
#include "YRB_YTL/termination.h"
#include "YRB_YTL/time_globals.h"
#include "app/cu_link.h"
#include "app/helpers.h"
#include "app/project_device_globals.h"
#include "app/remote_control_handler.h"
#include "app/resource_uses.h"
#include "image/image.h"

#include "support/app_screen_fixture.h"
#include "support/cu_simulator_test.h"
#include "support/resource_fixture.h"
#include "support/test_clock.h"
#include "support/ytl_text.h"

#include <climits>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

// The screens of the start-up and the main menu on the unit's 640 x 480
// display: the logo, the start screen against the CU simulator and the main
// menu.

namespace
{

const uint32_t LOGO_COLOR = 0xFFC08040;    // as the image holds it, 0xAARRGGBB
const unsigned LOGO_ON_DISPLAY = 0x4080C0; // as the display reads, 0x00BBGGRR

void RecordUpdate(const TRect<int>& Rect, void* pUpdates)
{
    static_cast<std::vector<TRect<int>>*>(pUpdates)->push_back(Rect);
}

// Every rectangle put on the display while the object lives.
class TUpdateRecorder
{
public:
    TUpdateRecorder() { m_pPrevious = SetSDL_UpdateObserver(RecordUpdate, &m_Updates); }
    ~TUpdateRecorder() { SetSDL_UpdateObserver(m_pPrevious, nullptr); }
    TUpdateRecorder(const TUpdateRecorder&) = delete;
    TUpdateRecorder& operator=(const TUpdateRecorder&) = delete;

    std::vector<TRect<int>> m_Updates;

private:
    TSDL_UpdateObserver m_pPrevious;
};

uint32_t PixelOf(const TImage& Picture, int x, int y)
{
    return Picture.GetPixel(TPoint<unsigned>(static_cast<unsigned>(x), static_cast<unsigned>(y)));
}

bool IsShown(T_SDL_Interface& Interface, unsigned uID)
{
    return Interface[uID]->IsVisible();
}

} // namespace

// ---------------------------------------------------------------------------
// The logo

class LogoScreen : public TAppScreenTest<>
{
protected:
    void SetUp() override
    {
        TAppScreenTest<>::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ("", ErrorTextOf([] { LoadInterfaceFile("pre_interface.conf"); }));
    }

    YString Logo(unsigned uWidth, unsigned uHeight)
    {
        TImage Picture(TSize<unsigned>(uWidth, uHeight));
        Picture.Fill(LOGO_COLOR);
        const YString File = Path("logo.bmp");
        Picture.SaveAsBMP(File);
        return File;
    }
};

TEST_F(LogoScreen, IsCentredByTwoHalvingsAndUpdatesOnlyItsPlaceOnTheDisplay)
{
    const struct
    {
        unsigned uWidth, uHeight;
        TRect<int> Drawn;   // where the image lies, before the display's edges cut it
        TRect<int> Updated; // the one update the logo makes
    } Cases[] = {
        {200, 100, {220, 190, 420, 290}, {220, 190, 420, 290}},
        {201, 101, {220, 190, 421, 291}, {220, 190, 421, 291}},
        {700, 500, {-30, -10, 670, 490}, {0, 0, 640, 480}},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(std::to_string(Case.uWidth) + " x " + std::to_string(Case.uHeight));
        TPreStartScreen Screen(Logo(Case.uWidth, Case.uHeight));
        FillSDL_Image(Display(), 0x00FF00, false);
        TUpdateRecorder Recorder;
        ASSERT_EQ(1, Screen.m_Interface.Activate(Screen, nullptr));
        ASSERT_FALSE(Recorder.m_Updates.empty());
        // The screen's own drawing first, then the logo's one rectangle.
        EXPECT_EQ(RectText(Case.Updated), RectText(Recorder.m_Updates.back()));
        EXPECT_EQ(RectText(Case.Updated), RectText(BoundsOf(LOGO_ON_DISPLAY, WholeDisplay())));
        EXPECT_EQ(Area(Case.Updated), CountPixels(WholeDisplay(), LOGO_ON_DISPLAY));
        if (Case.Drawn.left > 0)
        {
            EXPECT_TRUE(HasPixel(Case.Drawn.left - 1, Case.Drawn.top, 0));
        }
    }
}

TEST_F(LogoScreen, AnImageThatCannotBeReadReachesTheCaller)
{
    TPreStartScreen Screen(Path("missing.bmp"));
    EXPECT_NE("", ErrorOf([&] { Screen.m_Interface.Activate(Screen, nullptr); }));
}

// ---------------------------------------------------------------------------
// The start screen against the CU simulator, on the test's clock: its timers
// and GetMSEC run on it, while each handshake's answer polls take real time.

namespace
{

// The start screen as it runs, with what the test sees after each timer.
class TObservedStartScreen : public TStartScreen
{
public:
    void OnTimer(unsigned uID) override
    {
        const QWORD qwBefore = Now();
        if (m_VersionBefore.empty())
            m_VersionBefore = Text(m_Interface[CONTROL_VERSION]->GetText());
        TStartScreen::OnTimer(uID);
        if (uID == 1)
            m_Attempts.push_back({qwBefore, Now()});
        if (m_qwHint == ULLONG_MAX && IsShown(m_Interface, CONTROL_NO_CU_HINT))
            m_qwHint = Now();
        if (m_bConnected && m_qwConnected == ULLONG_MAX)
        {
            m_qwConnected = Now();
            m_VersionAtConnection = Text(m_Interface[CONTROL_VERSION]->GetText());
        }
        if (m_AfterTimer)
            m_AfterTimer(*this);
    }

    QWORD Now() const { return g_TimeGlobals.GetMSEC() - m_qwStart; }

    struct TAttempt
    {
        QWORD qwStart, qwEnd;
    };

    QWORD m_qwStart = g_TimeGlobals.GetMSEC();
    std::vector<TAttempt> m_Attempts;
    QWORD m_qwHint = ULLONG_MAX;
    QWORD m_qwConnected = ULLONG_MAX;
    std::string m_VersionBefore;
    std::string m_VersionAtConnection;
    std::function<void(TObservedStartScreen&)> m_AfterTimer;
};

const QWORD NEVER = ULLONG_MAX;

} // namespace

class StartScreen : public TAppScreenTest<TScriptedSinkBase, TCuSimulatorTest>
{
protected:
    void SetUp() override
    {
        TAppScreenTest<TScriptedSinkBase, TCuSimulatorTest>::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ("", ErrorTextOf([] { LoadInterfaceFile("interface.conf"); }));
        ASSERT_EQ("", ErrorTextOf([] { g_ProjectDeviceGlobals.m_CU_Link.Allocate("eth0"); }));
        Sim().Request("set id 0x12AB 0 0 0 0");
    }

    void TearDown() override
    {
        g_ProjectDeviceGlobals.m_CU_Link.Release();
        TAppScreenTest<TScriptedSinkBase, TCuSimulatorTest>::TearDown();
    }

    // Runs the screen on the test's clock; answers its result.
    int Run(TObservedStartScreen& Screen)
    {
        TTestClock Clock;
        Screen.m_qwStart = g_TimeGlobals.GetMSEC();
        const int iResult = Screen.m_Interface.Activate(Screen, nullptr);
        m_qwClosed = Screen.Now();
        return iResult;
    }

    // Each attempt starts a full period after the one before returned.
    static void ExpectAttemptsASecondApart(const TObservedStartScreen& Screen)
    {
        for (size_t i = 1; i < Screen.m_Attempts.size(); ++i)
        {
            EXPECT_GE(Screen.m_Attempts[i].qwStart, Screen.m_Attempts[i - 1].qwEnd + 1000) << i;
            EXPECT_LE(Screen.m_Attempts[i].qwStart, Screen.m_Attempts[i - 1].qwEnd + 1100) << i;
        }
    }

    QWORD m_qwClosed = 0;
};

TEST_F(StartScreen, ACU_ThatAnswersAtOnceStillLeavesTheScreenUpForTwoSeconds)
{
    TObservedStartScreen Screen;
    EXPECT_EQ(1, Run(Screen));
    ASSERT_EQ(1u, Screen.m_Attempts.size());
    EXPECT_GE(Screen.m_Attempts[0].qwStart, 1000u);
    EXPECT_LT(Screen.m_Attempts[0].qwStart, 1100u);
    EXPECT_GE(m_qwClosed, 2000u);
    EXPECT_LT(m_qwClosed, 2100u);
    EXPECT_EQ(NEVER, Screen.m_qwHint);
    EXPECT_EQ(Text(GetVersionString(false)), Screen.m_VersionBefore);
    EXPECT_EQ(Text(GetVersionString(false)) + " (000012AB)", Screen.m_VersionAtConnection);
}

TEST_F(StartScreen, WithoutACU_ItKeepsTryingEverySecondAndShowsTheHintAtTenSeconds)
{
    Sim().Request("mute on");
    TObservedStartScreen Screen;
    Screen.m_AfterTimer = [](TObservedStartScreen& S)
    {
        if (S.Now() >= 12000)
            S.m_Interface.Deactivate(0);
    };
    EXPECT_EQ(0, Run(Screen));
    EXPECT_GE(Screen.m_qwHint, 10000u);
    EXPECT_LT(Screen.m_qwHint, 11000u);
    EXPECT_EQ(NEVER, Screen.m_qwConnected);
    EXPECT_GE(Screen.m_Attempts.size(), 5u);
    ExpectAttemptsASecondApart(Screen);
}

TEST_F(StartScreen, ACU_ThatAnswersAfterFifteenSecondsClosesTheScreenRightAfterTheAttempt)
{
    Sim().Request("mute on");
    TObservedStartScreen Screen;
    bool bMuted = true;
    bool bHintStayed = true;
    Screen.m_AfterTimer = [&](TObservedStartScreen& S)
    {
        if (S.m_qwHint != NEVER && !IsShown(S.m_Interface, CONTROL_NO_CU_HINT))
            bHintStayed = false;
        if (bMuted && S.Now() >= 15000)
        {
            Sim().Request("mute off");
            bMuted = false;
        }
    };
    EXPECT_EQ(1, Run(Screen));
    EXPECT_GE(Screen.m_qwHint, 10000u);
    EXPECT_LT(Screen.m_qwHint, 11000u);
    EXPECT_TRUE(bHintStayed);
    EXPECT_GE(Screen.m_qwConnected, 15000u);
    EXPECT_LE(m_qwClosed - Screen.m_Attempts.back().qwEnd, 20u);
    ExpectAttemptsASecondApart(Screen);
}

// ---------------------------------------------------------------------------
// The main menu against the CU simulator

namespace
{

// The main menu, ended by the test on its first idle pass once the step has
// looked at it.
class TObservedMainScreen : public TMainScreen
{
public:
    void OnIdle() override
    {
        TMainScreen::OnIdle();
        if (m_Step)
            m_Step(*this);
        m_Interface.Deactivate(0);
    }

    std::function<void(TObservedMainScreen&)> m_Step;
};

} // namespace

class MainScreen : public StartScreen
{
protected:
    void TearDown() override
    {
        g_RemoteControlHandler.Stop();
        StartScreen::TearDown();
    }

    void Connect(const char* pszCalibration)
    {
        Sim().Request(std::string("set calibration ") + pszCalibration);
        ASSERT_TRUE(g_ProjectDeviceGlobals.m_CU_Link.zrConnect(false));
    }

    size_t ButtonPolls() { return CommandCount(93); }
};

TEST_F(MainScreen, ShowsTheMenuWithTheVersionAndOffersCalibrationOnlyOnAnUncalibratedCU)
{
    const struct
    {
        const char* pszCalibration;
        bool bOffered;
    } Cases[] = {{"0", true}, {"0.5", false}};
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszCalibration);
        Connect(Case.pszCalibration);
        g_ProjectDeviceGlobals.m_Settings.m_bRemoteControl = false;
        TObservedMainScreen Screen;
        TImage Picture;
        Screen.m_Step = [&](TObservedMainScreen&) { GrabSDL_Surface(Display(), Picture); };
        EXPECT_EQ(0, Screen.m_Interface.Activate(Screen, nullptr));
        ASSERT_TRUE(Picture.HasPixels());
        EXPECT_EQ(Case.bOffered, IsShown(Screen.m_Interface, CONTROL_SYSTEM_CALIBRATION));
        EXPECT_EQ(Text(GetVersionString(true)),
                  Text(Screen.m_Interface[CONTROL_VERSION]->GetText()));
        // A hidden button leaves the screen's background; a shown one its face.
        const TRect<int> Calibration = Screen.m_Interface[CONTROL_SYSTEM_CALIBRATION]->GetRect();
        const uint32_t uBackground = PixelOf(Picture, 2, 2);
        size_t szBackground = 0;
        for (int y = Calibration.top; y < Calibration.bottom; ++y)
            for (int x = Calibration.left; x < Calibration.right; ++x)
                szBackground += PixelOf(Picture, x, y) == uBackground;
        EXPECT_EQ(!Case.bOffered, szBackground == Area(Calibration));
        // The first button has the focus band around it.
        const TRect<int> First = Screen.m_Interface[CONTROL_NEW_2D]->GetRect();
        EXPECT_TRUE(
            HasPixel(First.left - 3, First.top - 3, g_SDL_Consts.m_uDefaultInterfaceExtFocusColor));
    }
}

TEST_F(MainScreen, StartsTheRemoteControlOnlyWhenTheSettingsAskForIt)
{
    Connect("0.5");
    for (const bool bRemoteControl : {false, true})
    {
        SCOPED_TRACE(bRemoteControl);
        g_ProjectDeviceGlobals.m_Settings.m_bRemoteControl = bRemoteControl;
        Sim().Request("clear-journal");
        TObservedMainScreen Screen;
        // Only the remote control's thread polls: without one (Stop() below
        // tells) no poll can come, and there is nothing to wait for.
        Screen.m_Step = [&](TObservedMainScreen&)
        {
            if (bRemoteControl)
                Eventually([&] { return ButtonPolls() > 0; });
        };
        EXPECT_EQ(0, Screen.m_Interface.Activate(Screen, nullptr));
        EXPECT_EQ(bRemoteControl, ButtonPolls() > 0);
        EXPECT_EQ(bRemoteControl, g_RemoteControlHandler.Stop());
    }
}

// The display's quit event leaves the main menu by an exception: the key
// press is waited for, and then the hand grip and the status thread are
// stopped before the exception goes on to the modules' release.
TEST_F(MainScreen, AnExceptionOutOfTheMainMenuWaitsForAKeyThenStopsBothThreads)
{
    Connect("0.5");
    g_ProjectDeviceGlobals.m_Settings.m_bRemoteControl = false;
    ASSERT_TRUE(g_RemoteControlHandler.Start());
    g_ProjectDeviceGlobals.InternalStartUpdateStatusThread();
    ASSERT_NE(nullptr, g_ProjectDeviceGlobals.m_StatusThread);
    SDL_Event Quit = {};
    Quit.type = SDL_QUIT;
    SDL_PushEvent(&Quit);
    PushKeys({SDLK_LEFT});
    EXPECT_THROW(RunMainScreen(), TTerminationException);
    EXPECT_FALSE(g_RemoteControlHandler.Stop());
    EXPECT_EQ(nullptr, g_ProjectDeviceGlobals.m_StatusThread);
}

// Control 232, which no shipped layout shows, ends the process at once.
class MainScreenExit : public TAppScreenTest<>
{
};

TEST_F(MainScreenExit, Control232EndsTheProcessWithStatusZeroAndSavesNothing)
{
    TResourceFixture Fixture;
    Fixture.m_Defines = "#define SCR_2 2\n#define CTL_98 98\n#define CTL_184 184\n"
                        "#define CTL_232 232\n";
    const std::string Button = "TextFont = FONT_MAIN\nRect = [0;30 - 60;50)\n}\n";
    Fixture.m_InterfaceDefs = "SCR_2\n{\nLabel\n{\nID = CTL_98\nFont = FONT_MAIN\n"
                              "Rect = [0;0 - 60;20)\n}\nButton\n{\nID = CTL_184\n" +
                              Button + "Button\n{\nID = CTL_232\n" + Button + "}\n";
    const YString File = Fixture.Write(Folder());
    ASSERT_EQ("", ErrorTextOf([&] { g_ProjectDeviceGlobals.m_Resources.Load(File); }));
    TMountedDisk UserDisk("/dev/hdc3", "/mnt/hda3");
    TMainScreen Screen;
    EXPECT_EXIT(Screen.OnClick(Screen.m_Interface[CONTROL_EXIT]), testing::ExitedWithCode(0), "");
    // The exit leaves the folder of the child's own run of the test, with
    // its resources, to this one's end.
    EXPECT_EQ(1u, ChildFolders().size()) << "the child made its test folder elsewhere";
    struct stat Status;
    EXPECT_NE(0, stat("/mnt/hda3/main.conf", &Status));
    EXPECT_NE(0, stat("/mnt/hda3/settings.conf", &Status));
}
