// The battery indicator: its loader, the two level bands drawn from the
// device globals' voltages against the setting of the full battery, and its
// redraw timer.

#include "app/custom_controls.h"

#include "YRB_SDL/sdl_device_globals.h"
#include "YRB_YTL/critical_section.h"
#include "YRB_YTL/structured_info.h"
#include "YRB_YTL/time_globals.h"

#include "support/editor_screen.h"
#include "support/hang_limit.h"
#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace
{

using TBatteryDef = TBatterySDL_Control::TDefinition;

// The drawing tests put one indicator on the base fixture's screen and write voltages to
// g_ProjectDeviceGlobals. That object is shared by the whole program, so each test that expects a
// band length sets the full-battery voltage first instead of relying on what an earlier test left.
class BatteryTest : public TEditorScreenTest<>
{
protected:
    std::string Load(const std::string& Keys, std::unique_ptr<T_SDL_Control::TDefinition>& pResult)
    {
        WriteBytes("node.conf", "Battery\n{\n" + Keys + "}\n");
        TStructuredInfo Info;
        Info.Load(Path("node.conf"));
        const TInfoNodeConstIterator Node = Info.GetRootNode().GetFirstChild();
        return ErrorTextOf(
            [&]
            {
                // When the loader fails, reset is not reached, so pResult keeps the definition it
                // held before the call.
                pResult.reset(g_SDL_DeviceGlobals.GetControlLoader("Battery")(
                    Node, Resources(), m_Map, m_Tokens, m_Tokens, m_Tokens));
            });
    }

    // The indicator at (10;10), or of the given width.
    TBatterySDL_Control* AddBattery(int iWidth = BATTERY_SIZE.width)
    {
        TBatteryDef Definition;
        Definition.m_pImage = Resources().GetImage(IMAGE_BATTERY);
        Definition.m_Rect = TRect<int>(10, 10, 10 + iWidth, 10 + BATTERY_SIZE.height);
        Definition.m_bEnabled = false;
        // The grey background keeps the screen itself out of the count of black pixels, which
        // stand for the bands.
        m_pScreen->SetBG_Color(0x404040);
        return Add<TBatterySDL_Control>(Definition);
    }

    // The black pixels of each band's row through its middle.
    static std::pair<size_t, size_t> BandLengths(const TBatterySDL_Control& Battery)
    {
        const TRect<int>& Rect = Battery.GetRect();
        // For the control at (10;10), 48 pixels high, iMid is (10 + 58) / 2 = 34. Row1 is then y =
        // (10 + 11 + 34) / 2 = 27, inside the upper band [21;34), and Row2 is y = (34 + 58 - 13) /
        // 2 = 39, inside the lower band [34;45).
        const int iMid = (Rect.top + Rect.bottom) / 2;
        const TRect<int> Row1(Rect.left, (Rect.top + 11 + iMid) / 2, Rect.right,
                              (Rect.top + 11 + iMid) / 2 + 1);
        const TRect<int> Row2(Rect.left, (iMid + Rect.bottom - 13) / 2, Rect.right,
                              (iMid + Rect.bottom - 13) / 2 + 1);
        return {CountPixels(Row1, 0x000000), CountPixels(Row2, 0x000000)};
    }

    static void SetVoltages(double dFirst, double dSecond)
    {
        // Both readings change under one lock, so a reader holding the same lock cannot see one
        // new and one old value.
        TCriticalSectionLocker Locker(g_ProjectDeviceGlobals.m_BatteryLock);
        g_ProjectDeviceGlobals.m_dBatteryVoltages[0] = dFirst;
        g_ProjectDeviceGlobals.m_dBatteryVoltages[1] = dSecond;
    }

    // Stays empty; it serves for all three token lists the loader takes.
    TTokens m_Tokens;
};

TEST_F(BatteryTest, LoaderSizesTheControlToItsPictureAndNeverEnablesIt)
{
    std::unique_ptr<T_SDL_Control::TDefinition> pDefinition;
    ASSERT_EQ(Load("ID = CTL_TEST\nCoords = (5;6)\nEnabled = true\n", pDefinition), "");
    auto* pBattery = dynamic_cast<TBatteryDef*>(pDefinition.get());
    ASSERT_NE(pBattery, nullptr);
    EXPECT_EQ(pBattery->m_ID, 7u);
    // The picture's size, 60 x 48, added to the corner (5;6) gives (65;54).
    EXPECT_EQ(RectText(pBattery->m_Rect), "[5;6 - 65;54)");
    EXPECT_FALSE(pBattery->m_bEnabled);
    EXPECT_EQ(pBattery->m_pImage, Resources().GetImage(IMAGE_BATTERY));
    std::unique_ptr<T_SDL_Control::TDefinition> pCopy(pBattery->CreateCopy());
    EXPECT_EQ(static_cast<TBatteryDef&>(*pCopy).m_pImage, pBattery->m_pImage);
    EXPECT_EQ(Load("ID = CTL_TEST\n", pDefinition), "Parameter \"Coords\" not found.");
}

// Full = 11 V: 10 V fills half of each band, readings outside [9;11] are
// clamped first; a 60-pixel control fills at most 51 pixels per band.
TEST_F(BatteryTest, BandsFollowTheVoltagesBetweenEmptyAndFull)
{
    g_ProjectDeviceGlobals.m_Settings.m_dBatteryVoltage = 11;
    TBatterySDL_Control* pBattery = AddBattery();
    // Lengths are cut, not rounded: 10.5 V gives (10.5 - 9) / (11 - 9) * 51 = 38.25, so 38 pixels,
    // and 9.5 V gives 12.75, so 12. The 1e-9 cases lie just outside the range and must look like
    // its ends. Unequal pairs show that each band follows its own reading.
    const struct
    {
        double m_dFirst;
        double m_dSecond;
        size_t m_szFirst;
        size_t m_szSecond;
    } Cases[] = {
        {10, 10, 25, 25},        {8, 12.5, 0, 51},         {11, 9, 51, 0},
        {9 - 1e-9, 10.5, 0, 38}, {9.5, 11 + 1e-9, 12, 51},
    };
    Run({[&]
         {
             for (const auto& Case : Cases)
             {
                 SetVoltages(Case.m_dFirst, Case.m_dSecond);
                 pBattery->Redraw(false);
                 const std::pair<size_t, size_t> Lengths = BandLengths(*pBattery);
                 EXPECT_EQ(Lengths.first, Case.m_szFirst) << Case.m_dFirst;
                 EXPECT_EQ(Lengths.second, Case.m_szSecond) << Case.m_dSecond;
             }
         }});
}

TEST_F(BatteryTest, BandsStartFiveInAndKeepToTheirRows)
{
    g_ProjectDeviceGlobals.m_Settings.m_dBatteryVoltage = 11;
    TBatterySDL_Control* pBattery = AddBattery();
    Run({[&]
         {
             SetVoltages(11, 11);
             pBattery->Redraw(false);
             // [15;21 - 66;34) and [15;34 - 66;45) on the control at (10;10).
             EXPECT_EQ(RectText(BoundsOf(0x000000, WholeDisplay())), "[15;21 - 66;45)");
             // 13 rows of the upper band and 11 of the lower, 51 pixels each; the bounds alone
             // would not reveal a hole.
             EXPECT_EQ(CountPixels(WholeDisplay(), 0x000000), 51u * 24u);
         }});
}

// The status period is value 1; each period redraws with the latest reading.
TEST_F(BatteryTest, TheTimerRedrawsWithTheLatestReading)
{
    g_ProjectDeviceGlobals.m_Settings.m_dBatteryVoltage = 11;
    TBatterySDL_Control* pBattery = AddBattery();
    ASSERT_EQ(m_pScreen->m_Timers.GetN(), 1u);
    EXPECT_EQ(m_pScreen->m_Timers[0].m_pControl, pBattery);
    EXPECT_EQ(m_pScreen->m_Timers[0].m_uID, TBatterySDL_Control::UPDATE_TIMER);
    EXPECT_EQ(m_pScreen->m_Timers[0].m_uPeriod, m_uStatusPeriod);
    SetVoltages(9, 9);
    const uint64_t qwStart = g_TimeGlobals.GetMSEC();
    bool bSeen = false;
    Step([&] { g_ProjectDeviceGlobals.SetBatteryVoltage(11); });
    // Waits for a timer pass without redrawing itself.
    std::function<void()> Wait = [&]
    {
        bSeen = BandLengths(*pBattery).first == 51;
        if (!bSeen && g_TimeGlobals.GetMSEC() - qwStart < HANG_LIMIT_MS)
            Step(Wait);
    };
    Step(Wait);
    Run();
    EXPECT_TRUE(bSeen);
}

TEST_F(BatteryTest, AttachingNeedsTheStatusPeriod)
{
    // With the resources cleared there is no value 1 to read, so adding the control fails at the
    // index check.
    g_ProjectDeviceGlobals.m_Resources.Clear();
    TBatteryDef Definition;
    EXPECT_EQ(ErrorOf([&] { Add<TBatterySDL_Control>(Definition); }),
              "Verification failed: \"szID < m_Values.GetN()\".");
}

} // namespace
