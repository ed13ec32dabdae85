// The furniture of the 3D screens: the border frame of a view, the looks of
// the coordinate and EM buttons, the EM button's flash, and the deferred
// redraw of a knob edit on the test clock, its steps fed one per pass of the
// edit's loop.

#include "app/3d_screen_furniture.h"

#include "YRB_SDL/basic_controls.h"
#include "YRB_SDL/sdl_draw.h"
#include "YRB_YTL/time_globals.h"
#include "app/empty_button_processor.h"
#include "app/project_device_globals.h"
#include "app/project_tls_item.h"
#include "app/resource_uses.h"
#include "image/image.h"

#include "support/app_screen_fixture.h"
#include "support/grid_settings.h"
#include "support/knob_edit_fixture.h"
#include "support/resource_fixture.h"
#include "support/test_clock.h"
#include "support/test_control.h"
#include "support/update_log.h"
#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{

// The colours (0x00BBGGRR) of the button looks: the plain set's normal,
// pushed and disabled pictures, then the active set's.
const unsigned LOOKS[6] = {0x800000, 0x008000, 0x000080, 0x808000, 0x008080, 0x800080};
const unsigned PLAIN = LOOKS[0];
const unsigned ACTIVE = LOOKS[3];
const unsigned FACE = 0x404040;
// The delays of the two views of the deferred redraw, ms.
const unsigned VALUE_SIDE_VIEW_DELAY = 4;
const unsigned TOP_VIEW_DELAY = 100;
const unsigned SIDE_VIEW_DELAY = 300;

// The resources the furniture looks up: the button looks (multi-images 2 to
// 7, each one plain picture) and the delays (values 4 and 21).
YString FurnitureResources(const YString& Folder)
{
    TResourceFixture Fixture;
    static const char* const Names[6] = {"PLAIN",  "PLAIN_PUSHED",  "PLAIN_DISABLED",
                                         "ACTIVE", "ACTIVE_PUSHED", "ACTIVE_DISABLED"};
    for (unsigned u = 0; u < 6; ++u)
    {
        const std::string Name = Names[u];
        Fixture.m_Defines += "#define MIMG_" + Name + " " + std::to_string(u + 2) + "\n";
        Fixture.m_MultiImages += "MIMG_" + Name + " = [STR_FOLDER]" + Name + ".bmp | single\n";
        TImage Picture(TSize<unsigned>(4, 4));
        // The image library's pixels are 0xAARRGGBB.
        const unsigned c = LOOKS[u];
        Picture.Fill(0xFF000000 | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF));
        Picture.SaveAsBMP(Folder + "/" + Name.c_str() + ".bmp");
    }
    Fixture.m_Defines += "#define V_SIDE_DELAY 4\n#define V_TOP_DELAY 21\n";
    Fixture.m_Values = "V_SIDE_DELAY = " + std::to_string(SIDE_VIEW_DELAY) +
                       "\nV_TOP_DELAY = " + std::to_string(TOP_VIEW_DELAY) + "\n";
    return Fixture.Write(Folder);
}

// A control that keeps, for every draw, whether it had the focus.
class TFocusWatch : public TTestControl
{
public:
    class TDefinition : public TTestControl::TDefinition
    {
    public:
        explicit TDefinition(const TTestControl::TDefinition& Base)
            : TTestControl::TDefinition(Base)
        {
        }
        TDefinition* CreateCopy() const override { return new TDefinition(*this); }
        T_SDL_Control* CreateControl() const override { return new TFocusWatch(*this); }
    };

    using TTestControl::TTestControl;

    void OnDraw(bool bFocusOnly) const override
    {
        m_Focus.push_back(IsFocused());
        TTestControl::OnDraw(bFocusOnly);
    }

    mutable std::vector<bool> m_Focus;
};

class TFurnitureSink : public TScriptedSinkBase
{
public:
    using TScriptedSinkBase::TScriptedSinkBase;

    void OnFocusChange(T_SDL_Control* /*pOld*/, T_SDL_Control* /*pNew*/) override
    {
        ++m_uFocusChanges;
    }

    unsigned m_uFocusChanges = 0;
};

class ScreenFurnitureTest : public TAppScreenTest<TFurnitureSink>
{
protected:
    void SetUp() override
    {
        TAppScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        g_ProjectDeviceGlobals.m_Resources.Load(FurnitureResources(Folder()));
    }

    T_SDL_Control* AddControl(unsigned uID, const TRect<int>& Rect)
    {
        return Add<TTestControl>(TestControlDefinition(uID, Rect));
    }

    TButtonSDL_Control* AddButton(unsigned uID, const TRect<int>& Rect)
    {
        TButtonSDL_Control::TDefinition Definition;
        Definition.m_ID = uID;
        Definition.m_Rect = Rect;
        Definition.m_BG_Color = FACE;
        return Add<TButtonSDL_Control>(Definition);
    }

    // The colour in the middle of a control on the display.
    static bool Shows(const T_SDL_Control* pControl, unsigned uColor)
    {
        const TRect<int>& R = pControl->GetRect();
        return HasPixel((R.left + R.right) / 2, (R.top + R.bottom) / 2, uColor);
    }
};

// ---------------------------------------------------------------------------
// Borders

// Two pixels outside the view: the top and bottom borders over the corners,
// the sides the view's height; a view at the left edge puts its left border
// at negative columns.
TEST_F(ScreenFurnitureTest, BordersFrameTheView)
{
    const struct
    {
        TRect<int> m_View;
        std::vector<std::string> m_Borders;
    } Cases[] = {
        {TRect<int>(100, 50, 300, 150),
         {"[98;50 - 100;150)", "[98;48 - 302;50)", "[300;50 - 302;150)", "[98;150 - 302;152)"}},
        {TRect<int>(0, 20, 40, 60),
         {"[-2;20 - 0;60)", "[-2;18 - 42;20)", "[40;20 - 42;60)", "[-2;60 - 42;62)"}},
    };
    const unsigned B = CONTROL_3D_TOP_VIEW_BORDERS;
    for (const auto& Case : Cases)
    {
        m_pScreen->Clear();
        AddControl(CONTROL_3D_TOP_VIEW, Case.m_View);
        std::vector<T_SDL_Control*> Borders;
        for (unsigned u = 0; u < 4; ++u)
            Borders.push_back(AddControl(B + u, TRect<int>(0, 0, 1, 1)));
        PlaceBorders(*m_pScreen, CONTROL_3D_TOP_VIEW, B, B + 1, B + 2, B + 3);
        std::vector<std::string> Placed;
        for (const T_SDL_Control* pBorder : Borders)
            Placed.push_back(RectText(pBorder->GetRect()));
        EXPECT_EQ(Placed, Case.m_Borders);
    }
}

// Each border is looked up as it moves: those before a missing one have moved.
TEST_F(ScreenFurnitureTest, AMissingBorderStopsThePlacingThere)
{
    const unsigned B = CONTROL_3D_SIDE_VIEW_BORDERS;
    AddControl(CONTROL_3D_SIDE_VIEW, TRect<int>(10, 10, 20, 20));
    T_SDL_Control* pLeft = AddControl(B, TRect<int>(0, 0, 1, 1));
    T_SDL_Control* pRight = AddControl(B + 2, TRect<int>(0, 0, 1, 1));
    EXPECT_EQ(
        ErrorOf([&] { PlaceBorders(*m_pScreen, CONTROL_3D_SIDE_VIEW, B, B + 1, B + 2, B + 3); }),
        "Verification failed: \"\"SDL control not found.\" && Handle.IsValid()\".");
    EXPECT_EQ(RectText(pLeft->GetRect()), "[8;10 - 10;20)");
    EXPECT_EQ(RectText(pRight->GetRect()), "[0;0 - 1;1)");
}

// ---------------------------------------------------------------------------
// Button looks

// The button of the side view's direction active, the other plain; the
// pushed and disabled pictures follow their set.
TEST_F(ScreenFurnitureTest, TheDirectionAndEMButtonsShowTheirSet)
{
    TButtonSDL_Control* pX = AddButton(CONTROL_3D_X_COORD, TRect<int>(10, 10, 60, 40));
    TButtonSDL_Control* pY = AddButton(CONTROL_3D_Y_COORD, TRect<int>(70, 10, 120, 40));
    TButtonSDL_Control* pEM = AddButton(CONTROL_3D_EM, TRect<int>(130, 10, 180, 40));
    const auto ExpectLooks = [&](unsigned uX, unsigned uY, unsigned uEM, const char* pszWhen)
    {
        EXPECT_TRUE(Shows(pX, uX)) << pszWhen;
        EXPECT_TRUE(Shows(pY, uY)) << pszWhen;
        EXPECT_TRUE(Shows(pEM, uEM)) << pszWhen;
    };
    Step(
        [&]
        {
            ExpectLooks(FACE, FACE, FACE, "before");
            for (const TGridViewStage Stage : {GVS_NOT_STARTED, GVS_DONE})
            {
                UpdateCoordButtonImages(*m_pScreen, Stage);
                ExpectLooks(FACE, FACE, FACE, "another stage changes nothing");
            }
            UpdateCoordButtonImages(*m_pScreen, GVS_PARALLEL_Y);
            UpdateEM_ButtonImages(*m_pScreen, true);
            ExpectLooks(ACTIVE, PLAIN, ACTIVE, "sections along Y, EM view");
            UpdateCoordButtonImages(*m_pScreen, GVS_PARALLEL_X);
            UpdateEM_ButtonImages(*m_pScreen, false);
            ExpectLooks(PLAIN, ACTIVE, PLAIN, "sections along X, radar view");
            pY->Enable(false);
            pX->Push(true);
            ExpectLooks(LOOKS[1], LOOKS[5], PLAIN, "X pushed, Y disabled");
            pX->Push(false);
            SetCoordButtonsPlain(*m_pScreen);
            ExpectLooks(PLAIN, LOOKS[2], PLAIN, "both plain");
        });
    Run();
}

// Both coordinate buttons are checked before either changes.
TEST_F(ScreenFurnitureTest, ButtonLooksNeedButtons)
{
    AddControl(CONTROL_3D_X_COORD, TRect<int>(10, 10, 60, 40));
    AddButton(CONTROL_3D_EM, TRect<int>(130, 10, 180, 40));
    const std::string NOT_FOUND =
        "Verification failed: \"\"SDL control not found.\" && Handle.IsValid()\".";
    EXPECT_EQ(ErrorOf([&] { UpdateCoordButtonImages(*m_pScreen, GVS_PARALLEL_Y); }), NOT_FOUND);
    AddButton(CONTROL_3D_Y_COORD, TRect<int>(70, 10, 120, 40));
    for (const auto& Update :
         {std::function<void()>([&] { UpdateCoordButtonImages(*m_pScreen, GVS_PARALLEL_X); }),
          std::function<void()>([&] { SetCoordButtonsPlain(*m_pScreen); })})
        EXPECT_EQ(ErrorOf(Update),
                  "Verification failed: \"\"Button control expected\" && pXButton\".");
    m_pScreen->Clear();
    AddControl(CONTROL_3D_EM, TRect<int>(130, 10, 180, 40));
    EXPECT_EQ(ErrorOf([&] { UpdateEM_ButtonImages(*m_pScreen, true); }),
              "Verification failed: \"\"Button control expected\" && pButton\".");
    m_pScreen->Clear();
    EXPECT_EQ(ErrorOf([&] { UpdateEM_ButtonImages(*m_pScreen, false); }), NOT_FOUND);
}

// ---------------------------------------------------------------------------
// The EM button's flash

// In EM view the focus blinks twice on the EM button, 200 ms on the clock,
// and goes back to the control that had it, with no focus change reported;
// in radar view nothing is drawn at all, even without an EM button.
TEST_F(ScreenFurnitureTest, TheEMButtonFlashesOnlyInEMView)
{
    auto* pEM = Add<TFocusWatch>(
        TFocusWatch::TDefinition(TestControlDefinition(CONTROL_3D_EM, TRect<int>(10, 10, 60, 40))));
    auto* pOther = Add<TFocusWatch>(
        TFocusWatch::TDefinition(TestControlDefinition(7, TRect<int>(70, 10, 120, 40))));
    TUpdates Updates;
    Step(
        [&]
        {
            m_pScreen->SetFocus(m_pScreen->GetControl(7), false);
            pEM->m_Focus.clear();
            pOther->m_Focus.clear();
            TTestClock Clock;
            SetSDL_UpdateObserver(TUpdates::Record, &Updates);
            FlashEM_Button(*m_pScreen, false);
            EXPECT_TRUE(Updates.m_Rects.empty());
            EXPECT_TRUE(pEM->m_Focus.empty());
            const uint64_t qwStart = g_TimeGlobals.GetMSEC();
            FlashEM_Button(*m_pScreen, true);
            EXPECT_GE(g_TimeGlobals.GetMSEC() - qwStart, 200u);
            SetSDL_UpdateObserver(nullptr, nullptr);
            EXPECT_EQ(pEM->m_Focus, (std::vector<bool>{true, false, true, false}));
            EXPECT_EQ(pOther->m_Focus, (std::vector<bool>{false, true}));
            EXPECT_EQ(m_pScreen->m_FocusedControl->Get(), pOther);
            EXPECT_EQ(m_pSink->m_uFocusChanges, 0u);
            m_pScreen->RemoveControl(m_pScreen->GetControl(CONTROL_3D_EM));
            FlashEM_Button(*m_pScreen, false);
            EXPECT_EQ(ErrorOf([&] { FlashEM_Button(*m_pScreen, true); }),
                      "Verification failed: \"\"SDL control not found.\" && "
                      "Handle.IsValid()\".");
        });
    Run();
}

// ---------------------------------------------------------------------------
// Deferred redraw

// A screen's part in it: one edited value and two views, the top view
// deferred by resource value 21, the side view by value 4, served in that
// order.
struct TDeferredViews
{
    TDeferredViews()
        : m_Redraw(
              [this](double dValue)
              {
                  if (!StoreEditedValue(m_iValue, dValue))
                      return;
                  m_Redraw.Defer(m_uTopView);
                  m_Redraw.Defer(m_uSideView);
              }),
          m_uTopView(m_Redraw.AddUpdate(VALUE_3D_REDRAW_DELAY,
                                        [this] { m_Recomputed.push_back("top view"); })),
          m_uSideView(m_Redraw.AddUpdate(VALUE_SIDE_VIEW_DELAY,
                                         [this] { m_Recomputed.push_back("side view"); }))
    {
    }

    int m_iValue = 5;
    std::vector<std::string> m_Recomputed;
    T_3D_DeferredRedraw m_Redraw;
    size_t m_uTopView;
    size_t m_uSideView;
};

class DeferredRedrawTest : public TKnobEditTest
{
protected:
    void SetUp() override
    {
        TKnobEditTest::SetUp();
        if (HasFatalFailure())
            return;
        g_ProjectDeviceGlobals.m_Resources.Load(FurnitureResources(Folder()));
        AddButton();
    }

    // One pass of the edit's loop: the screen's idle handler, then the step.
    std::function<void()> Pass(std::function<void()> Step = [] {})
    {
        return [this, Step]
        {
            m_Views.m_Redraw.OnIdle();
            Step();
        };
    }

    // The edit from the views' value within [0, 10], one by one.
    void Edit(std::deque<std::function<void()>> Script)
    {
        RunEdit(
            [this]
            {
                m_Views.m_Redraw.RunEdit(
                    [this] {
                        return ProcessEmptyButton(m_pButton, m_Views.m_iValue, {0, 10},
                                                  TSteps<double>{1, 1}, false);
                    },
                    [this](double dValue) { m_Views.m_iValue = static_cast<int>(dValue); });
            },
            std::move(Script));
    }

    std::function<void()> Expect(std::vector<std::string> Recomputed)
    {
        return [this, Recomputed] { EXPECT_EQ(m_Views.m_Recomputed, Recomputed); };
    }

    static std::function<void()> Then(std::function<void()> First, std::function<void()> Second)
    {
        return [First, Second]
        {
            First();
            Second();
        };
    }

    static std::function<void()> Advance(QWORD qwMS)
    {
        return [qwMS] { TTestClock::Advance(qwMS); };
    }

    TDeferredViews m_Views;
};

using TRecomputed = std::vector<std::string>;

// Steps within a delay recompute nothing; a passed deadline recomputes its
// view once; the end of the edit recomputes each view still pending once,
// in the screen's order; the callback installed before is back.
TEST_F(DeferredRedrawTest, StepsWaitForTheDelayAndTheEndRunsWhatIsPending)
{
    TProjectTLS_Item& Item = TProjectTLS_Item::Get();
    int iContext2 = 0;
    Item.m_pEditValueContext2 = &iContext2;
    const TProjectTLS_Item::TEditValueCallback pBefore = Item.m_pEditValueCallback;
    void* const pContext1 = Item.m_pEditValueContext1;
    TTestClock Clock;
    Edit({Pass(TurnRight()), Pass(Then(Advance(TOP_VIEW_DELAY / 2), TurnRight())),
          Pass(Then(Expect({}), Advance(TOP_VIEW_DELAY))),
          Pass(Then(Expect({"top view"}), Advance(TOP_VIEW_DELAY))),
          Pass(Then(Expect({"top view"}), Advance(TOP_VIEW_DELAY))),
          Pass(Then(Expect({"top view", "side view"}), TurnRight())),
          Pass(Then(Expect({"top view", "side view"}), PressPush()))});
    EXPECT_EQ(m_Views.m_Recomputed,
              (TRecomputed{"top view", "side view", "top view", "side view"}));
    EXPECT_EQ(m_Views.m_iValue, 8);
    EXPECT_EQ(Item.m_pEditValueCallback, pBefore);
    EXPECT_EQ(Item.m_pEditValueContext1, pContext1);
    EXPECT_EQ(Item.m_pEditValueContext2, &iContext2);
    Item.m_pEditValueContext2 = nullptr;
}

// An edit that never changes the value sets no deadline: nothing is
// recomputed, during it or after.
TEST_F(DeferredRedrawTest, AnEditThatChangesNothingRecomputesNothing)
{
    m_Views.m_iValue = 10;
    TTestClock Clock;
    Edit({Pass(TurnRight()), Pass(Advance(SIDE_VIEW_DELAY * 2)), Pass(PressPush())});
    EXPECT_EQ(m_Views.m_Recomputed, TRecomputed{});
    EXPECT_EQ(m_Views.m_iValue, 10);
}

// Deadlines are served only while one of the screen's own edits runs.
TEST_F(DeferredRedrawTest, OnlyItsOwnEditsAreServed)
{
    TTestClock Clock;
    m_Views.m_Redraw.Defer(m_Views.m_uTopView);
    TTestClock::Advance(TOP_VIEW_DELAY * 2);
    m_Views.m_Redraw.OnIdle();
    TDeferredViews Other;
    {
        const TEditValueCallbackScope OtherEdit(T_3D_DeferredRedraw::StaticEditValueCallback,
                                                &Other.m_Redraw, nullptr);
        m_Views.m_Redraw.OnIdle();
    }
    EXPECT_EQ(m_Views.m_Recomputed, TRecomputed{});
    EXPECT_TRUE(m_Views.m_Redraw.IsPending(m_Views.m_uTopView));
    m_Views.m_Redraw.Cancel(m_Views.m_uTopView);
    EXPECT_FALSE(m_Views.m_Redraw.IsPending(m_Views.m_uTopView));
}

TEST_F(DeferredRedrawTest, TheDelayMustBeAResourceValue)
{
    g_ProjectDeviceGlobals.m_Resources.Load(TResourceFixture().Write(Folder()));
    EXPECT_EQ(ErrorOf([&] { m_Views.m_Redraw.Defer(m_Views.m_uTopView); }),
              "Verification failed: \"szID < m_Values.GetN()\".");
    EXPECT_FALSE(m_Views.m_Redraw.IsPending(m_Views.m_uTopView));
}

// Integers truncated toward zero, reals equal within 1e-8.
TEST(StoreEditedValueTest, StoresOnlyAChange)
{
    int iValue = 3;
    EXPECT_FALSE(StoreEditedValue(iValue, 3.9));
    EXPECT_TRUE(StoreEditedValue(iValue, -2.7));
    EXPECT_EQ(iValue, -2);
    unsigned uValue = 7;
    EXPECT_FALSE(StoreEditedValue(uValue, 7.99));
    double dValue = 1.5;
    EXPECT_FALSE(StoreEditedValue(dValue, 1.5 + 5e-9));
    EXPECT_EQ(dValue, 1.5);
    EXPECT_TRUE(StoreEditedValue(dValue, 1.5 + 2e-8));
    EXPECT_EQ(dValue, 1.5 + 2e-8);
}

// The views' factor: the contrast's gain in single precision, 0.6 of it
// while migrating; contrast 0 gives 0.3.
TEST(ViewGainTest, MigrationTakesSixTenths)
{
    const struct
    {
        int m_iContrast;
        bool m_bMigration;
        float m_fGain;
    } Cases[] = {
        {0, false, 0.3f},
        {0, true, 0.6f * 0.3f},
        {40, false, static_cast<float>(0.3 * std::pow(1.11, 40))},
        {40, true, 0.6f * static_cast<float>(0.3 * std::pow(1.11, 40))},
    };
    for (const auto& Case : Cases)
    {
        TGridSettings Grid(1, 1, 0.5, 0.1);
        Grid.m_Project.m_Settings.m_iContrastValue = Case.m_iContrast;
        Grid.m_Project.m_Settings.m_bMigration = Case.m_bMigration;
        EXPECT_EQ(Case.m_fGain, ViewGain(Grid.m_Project)) << Case.m_iContrast;
    }
}

} // namespace
