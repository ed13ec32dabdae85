/*
 * Starts the SDL toolkit through a TGlobalsInitializer on g_SDL_Globals and checks what it leaves
 * in SDL, in g_SDL_DeviceGlobals and in the thread's T_SDL_TLS_Item, then what remains after
 * shut-down, after a second start and after a failed one. The display settings in g_SDL_Consts
 * have to be written before the initializer is constructed. The later cases work on
 * m_RegisteredTimers, a list of plain pointers to timer sets that outlives a single test body, so
 * they empty it themselves.
 */
#include "YRB_SDL/sdl_common.h"
#include "YRB_SDL/sdl_consts.h"
#include "YRB_SDL/sdl_device_globals.h"
#include "YRB_SDL/sdl_globals.h"
#include "YRB_SDL/sdl_tls_item.h"
#include "YRB_YTL/common_globals.h"
#include "YRB_YTL/debug.h"
#include "YRB_YTL/globals.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

// Each case runs in a process of its own under CTest: SDL is started and, as
// in the program, never shut down.

namespace
{

// Compares raw bytes, not colours, so the result doesn't depend on the pixel format. Rows are
// stepped by pitch but only w * BytesPerPixel bytes of each are read, because the padding behind a
// row need not be cleared.
bool IsScreenAllZero(SDL_Surface* pScreen)
{
    SDL_LockSurface(pScreen);
    const Uint8* pPixels = static_cast<const Uint8*>(pScreen->pixels);
    const size_t szRowBytes = static_cast<size_t>(pScreen->w) * pScreen->format->BytesPerPixel;
    bool bZero = true;
    for (int iRow = 0; iRow < pScreen->h && bZero; ++iRow)
        for (size_t szByte = 0; szByte < szRowBytes && bZero; ++szByte)
            bZero = pPixels[static_cast<size_t>(iRow) * pScreen->pitch + szByte] == 0;
    SDL_UnlockSurface(pScreen);
    return bZero;
}

class ToolkitStartUp : public testing::Test
{
protected:
    // Puts the default settings back, since the cases change the global g_SDL_Consts.
    void TearDown() override { g_SDL_Consts = T_SDL_Consts(); }

    TOuterBlockGuard m_Guard;
};

TEST_F(ToolkitStartUp, OpensTheDisplayFromTheSettings)
{
    // Set before the initializer below, which opens the display at this size.
    g_SDL_Consts.m_Resolution = TSize<unsigned>(320, 200);
    g_SDL_Consts.m_uBPP = 32;
    {
        TGlobalsInitializer Toolkit(g_SDL_Globals);
        SDL_Surface* pScreen = g_SDL_DeviceGlobals.m_pScreen;
        ASSERT_NE(pScreen, nullptr);
        EXPECT_EQ(pScreen, SDL_GetVideoSurface());
        EXPECT_EQ(pScreen->w, 320);
        EXPECT_EQ(pScreen->h, 200);
        EXPECT_TRUE(g_SDL_DeviceGlobals.m_bSDL_Initialized);
        EXPECT_TRUE(g_SDL_DeviceGlobals.m_bSGE_TTF_Initialized);
        EXPECT_TRUE(IsScreenAllZero(pScreen));
        int iDelay = -1, iInterval = -1;
        SDL_GetKeyRepeat(&iDelay, &iInterval);
        // SDL reports a delay of 0 when key repeat is off. Both variables start at -1, so a 0 must
        // have come from SDL.
        EXPECT_EQ(iDelay, 0);
        EXPECT_EQ(iInterval, 0);
        EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
        // An assertion, so that Get() below is not reached without a slot.
        ASSERT_NE(T_SDL_TLS_Item::ms_szIndex, YRB_NPOS);
        const T_SDL_TLS_Item& Item = T_SDL_TLS_Item::Get();
        EXPECT_EQ(Item.m_pExitFlag, nullptr);
        EXPECT_EQ(Item.m_pSelectItemCallback, nullptr);
        EXPECT_EQ(Item.m_pSelectItemCallbackParam, nullptr);
        // Scribble on the screen for the next start-up to clear.
        SDL_FillRect(pScreen, nullptr, 0xFFFFFFFF);
        // Confirms that the fill took effect; otherwise the zero check after the restart would
        // prove nothing.
        EXPECT_FALSE(IsScreenAllZero(pScreen));
    }
    // Shut-down forgets the screen but leaves SDL and the font engine running.
    EXPECT_EQ(g_SDL_DeviceGlobals.m_pScreen, nullptr);
    EXPECT_FALSE(g_SDL_DeviceGlobals.m_bSDL_Initialized);
    EXPECT_TRUE(g_SDL_DeviceGlobals.m_bSGE_TTF_Initialized);
    EXPECT_EQ(T_SDL_TLS_Item::ms_szIndex, YRB_NPOS);
    // Asks SDL itself: the video subsystem still runs although m_bSDL_Initialized is already
    // false.
    EXPECT_NE(SDL_WasInit(SDL_INIT_VIDEO), 0u);

    // A second start has to cope with video that is already running, and must clear the white left
    // above.
    TGlobalsInitializer Again(g_SDL_Globals);
    ASSERT_NE(g_SDL_DeviceGlobals.m_pScreen, nullptr);
    EXPECT_TRUE(IsScreenAllZero(g_SDL_DeviceGlobals.m_pScreen));
}

TEST_F(ToolkitStartUp, ModuleNamesAndOrder)
{
    EXPECT_STREQ(g_SDL_Globals.GetName(), "SDL globals");
    EXPECT_STREQ(g_SDL_DeviceGlobals.GetName(), "SDL globals");
    TGlobalsInitializer Toolkit(g_SDL_Globals);
    // The foundation modules come first, so the clock runs once SDL is up.
    EXPECT_EQ(g_CommonGlobals.GetRefCount(), 2u);
    EXPECT_EQ(g_SDL_DeviceGlobals.GetRefCount(), 1u);
    g_TimeGlobals.GetMSEC();
}

// A process of its own: SDL must not have been started before.
TEST(ToolkitStartUpDeathTest, FailingSDLIsReported)
{
    // The block runs in a child process, so the changed environment and the failed start don't
    // touch this one. Exit code 0 is reached only through the catch; a start that succeeds ends in
    // exit(1).
    EXPECT_EXIT(
        {
            TOuterBlockGuard Guard;
            setenv("SDL_VIDEODRIVER", "no_such_driver", 1);
            try
            {
                TGlobalsInitializer Toolkit(g_SDL_Globals);
            }
            catch (const T_YRB_Exception&)
            {
                // Each comparison prints 1 when it holds, so the "1|1" at the end of the pattern
                // means that neither a screen nor a TLS slot survived the failure.
                fprintf(stderr, "%s|%d|%d", static_cast<const char*>(GetErrorText()),
                        g_SDL_DeviceGlobals.m_pScreen == nullptr,
                        T_SDL_TLS_Item::ms_szIndex == YRB_NPOS);
                exit(0);
            }
            exit(1);
        },
        testing::ExitedWithCode(0),
        "Error initializing SDL\\.\n\"SDL globals\" failed to initialize\\.[^|]*\\|1\\|1");
}

// ---------------------------------------------------------------------------
// The registry of timer sets

class TimerRegistry : public ToolkitStartUp
{
protected:
    void SetUp() override { m_Toolkit.Allocate(g_SDL_Globals); }
    void TearDown() override
    {
        // The list points at m_A, m_B and m_C, which die with the fixture, so it is emptied first.
        // The toolkit is released before the base class resets the settings.
        g_SDL_DeviceGlobals.m_RegisteredTimers.SetN(0, true);
        m_Toolkit.Release();
        ToolkitStartUp::TearDown();
    }

    // Copies the list to a vector so that one comparison covers both content and order.
    std::vector<T_SDL_Timers*> Registered() const
    {
        const auto& Timers = g_SDL_DeviceGlobals.m_RegisteredTimers;
        return std::vector<T_SDL_Timers*>(Timers.GetDataPtr(), Timers.GetDataPtr() + Timers.GetN());
    }

    TGlobalsInitializer m_Toolkit;
    T_SDL_Timers m_A, m_B, m_C;
};

TEST_F(TimerRegistry, RegisteringAndUnregistering)
{
    g_SDL_DeviceGlobals.RegisterTimers(&m_A);
    g_SDL_DeviceGlobals.RegisterTimers(&m_B);
    // Registering a set twice makes two entries; duplicates are not merged.
    g_SDL_DeviceGlobals.RegisterTimers(&m_A);
    EXPECT_EQ(Registered(), (std::vector<T_SDL_Timers*>{&m_A, &m_B, &m_A}));
    // The search runs from the end.
    g_SDL_DeviceGlobals.UnregisterTimers(&m_A);
    EXPECT_EQ(Registered(), (std::vector<T_SDL_Timers*>{&m_A, &m_B}));
    // m_C was never registered, so nothing is removed. The same holds for the second removal of
    // m_B below.
    g_SDL_DeviceGlobals.UnregisterTimers(&m_C);
    EXPECT_EQ(Registered(), (std::vector<T_SDL_Timers*>{&m_A, &m_B}));
    g_SDL_DeviceGlobals.UnregisterTimers(&m_B);
    g_SDL_DeviceGlobals.UnregisterTimers(&m_B);
    EXPECT_EQ(Registered(), (std::vector<T_SDL_Timers*>{&m_A}));
    g_SDL_DeviceGlobals.UnregisterTimers(&m_A);
    EXPECT_TRUE(Registered().empty());
}

TEST_F(TimerRegistry, ResetAllReachesEveryRegisteredSet)
{
    for (T_SDL_Timers* pTimers : {&m_A, &m_B, &m_C})
    {
        // Two timers in each set, to show that a reset goes beyond the first one.
        pTimers->Add(nullptr, 1, 100);
        pTimers->Add(nullptr, 2, 100);
    }
    g_SDL_DeviceGlobals.RegisterTimers(&m_A);
    g_SDL_DeviceGlobals.RegisterTimers(&m_B);
    // m_C stays unregistered, so its time must survive the reset.
    const uint64_t qwOld = m_C[0].m_qwLastTime;
    g_SDL_DeviceGlobals.ResetAllTimers(123456);
    for (T_SDL_Timers* pTimers : {&m_A, &m_B})
        for (size_t szI = 0; szI < 2; ++szI)
            EXPECT_EQ((*pTimers)[szI].m_qwLastTime, 123456u);
    EXPECT_EQ(m_C[0].m_qwLastTime, qwOld);
}

TEST(TimerRegistryAtRest, UnregisteringDoesNothingWhileTheToolkitIsDown)
{
    // With a count of 0 registering still appends, but unregistering leaves the entry in place,
    // hence the size of 1 below.
    ASSERT_EQ(g_SDL_DeviceGlobals.GetRefCount(), 0u);
    T_SDL_Timers Timers;
    g_SDL_DeviceGlobals.RegisterTimers(&Timers);
    g_SDL_DeviceGlobals.UnregisterTimers(&Timers);
    EXPECT_EQ(g_SDL_DeviceGlobals.m_RegisteredTimers.GetN(), 1u);
    // Drops the leftover pointer before the local Timers goes out of scope.
    g_SDL_DeviceGlobals.m_RegisteredTimers.SetN(0, true);
}

} // namespace
