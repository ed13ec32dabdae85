// The measurement view on the unit's display with the shipped English
// resources: live traces scrolling in from the ring, checked by the display's
// pixels and by the area each step puts on the display; the loader's ranges;
// the columns each change renders; the cursor and the zero band; the scroll
// mode keyed through the toolkit's loop; the loader and the construction
// checks.

#include "app/custom_controls.h"

#include "YRB_SDL/sdl_common.h"
#include "YRB_SDL/sdl_draw.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"

#include "support/app_screen_fixture.h"
#include "support/control_node.h"
#include "support/held_keys.h"
#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

// A sample of trace t as the recording would leave it in the ring: a value
// in sixty-fourths that differs from trace to trace and from row to row.
float Sample(unsigned uTrace, unsigned uRow, unsigned uGeneration)
{
    return static_cast<float>(int((uTrace * 7 + uRow * 13 + uGeneration * 5) % 33) - 16) / 64;
}

// The grey the view shows for a sample with gain 1 and no background removal.
unsigned GreyOf(float fValue)
{
    return static_cast<unsigned>((std::clamp(fValue, -1.0f, 1.0f) + 1.0f) * 127.5f);
}

// The ranges the view asked for, and the traces it finds in the ring: the
// loader writes generation m_uGeneration of every trace it is asked for.
struct TLoaderLog
{
    struct TCall
    {
        unsigned m_uFirst;
        unsigned m_uLast;
        unsigned m_uRows;
        int m_iDirection;
    };

    static bool Load(TSegment<unsigned> Range, unsigned uRows, bool /*bWithEM*/, int iDirection,
                     void* pParam)
    {
        auto& Log = *static_cast<TLoaderLog*>(pParam);
        Log.m_Calls.push_back({Range.m_First, Range.m_Last, uRows, iDirection});
        for (unsigned t = Range.m_First; t < Range.m_Last; ++t)
            for (unsigned r = 0; r < uRows; ++r)
                g_ProjectDeviceGlobals.m_DataBuffer.GetSlot(t)[r] = Sample(t, r, Log.m_uGeneration);
        return Log.m_bSucceed;
    }

    std::vector<TCall> m_Calls;
    unsigned m_uGeneration = 0;
    bool m_bSucceed = true;
};

// The area UpdateSDL_Rect puts on the display, inside and outside a region.
struct TUpdateCount
{
    static void Count(const TRect<int>& Rect, void* pContext)
    {
        auto& Counter = *static_cast<TUpdateCount*>(pContext);
        TRect<int> Inside = Rect;
        Inside &= Counter.m_Region;
        const size_t szInside = Inside.IsValid() ? Area(Inside) : 0;
        Counter.m_szInside += szInside;
        Counter.m_szOutside += Area(Rect) - szInside;
    }

    TRect<int> m_Region;
    size_t m_szInside = 0;
    size_t m_szOutside = 0;
};

// The screen's answers to the view's push and click.
class TMeasViewSink : public TScriptedSinkBase
{
public:
    using TScriptedSinkBase::TScriptedSinkBase;

    bool OnPush(T_SDL_Control* pControl) override
    {
        m_Pushed.push_back(pControl);
        return m_bAcceptPush;
    }
    void OnClick(T_SDL_Control* pControl) override { m_Clicked.push_back(pControl); }

    std::vector<T_SDL_Control*> m_Pushed;
    std::vector<T_SDL_Control*> m_Clicked;
    bool m_bAcceptPush = true;
};

// A view on the 640 x 480 display: rectangle [0;0 - 640;300), so with the
// shipped scroll images the data area is 600 traces wide from x = 20.
class MeasViewTest : public THeldKeysTestBase<TAppScreenTest<TMeasViewSink>>
{
protected:
    void SetUp() override
    {
        THeldKeysTestBase<TAppScreenTest<TMeasViewSink>>::SetUp();
        if (HasFatalFailure())
            return;
        LoadInterfaceFile("interface.conf");
        g_ProjectDeviceGlobals.m_DataBuffer.ClearData();
    }

    void TearDown() override
    {
        SetSDL_UpdateObserver(nullptr, nullptr);
        THeldKeysTestBase<TAppScreenTest<TMeasViewSink>>::TearDown();
    }

    static TMeasViewSDL_Control::TDefinition Definition(const TRect<int>& Rect)
    {
        TMeasViewSDL_Control::TDefinition Result;
        Result.m_Rect = Rect;
        Result.m_bEnabled = true;
        const T_SDL_ResourceStorage& Resources = g_ProjectDeviceGlobals.m_Resources;
        Result.m_pNoDataImage = Resources.GetImage(IMAGE_MEAS_VIEW_NO_DATA);
        Result.m_pLeftScrollImage = Resources.GetImage(IMAGE_MEAS_VIEW_SCROLL_LEFT);
        Result.m_pRightScrollImage = Resources.GetImage(IMAGE_MEAS_VIEW_SCROLL_RIGHT);
        return Result;
    }

    TMeasViewSDL_Control* AddView()
    {
        m_pView = Add<TMeasViewSDL_Control>(Definition(TRect<int>(0, 0, 640, 300)));
        m_pView->m_pLoaderCallback = TLoaderLog::Load;
        m_pView->m_pLoaderParam = &m_Log;
        m_pView->m_ZeroRow = -1;
        m_pScreen->SetFocus(m_pScreen->FindControl(UINT_MAX), false);
        return m_pView;
    }

    // Whether the display shows trace t of generation uGeneration in its
    // column: every trace row, sampled every seventh row.
    bool ShowsTrace(unsigned uTrace, unsigned uGeneration) const
    {
        const TRect<int> Data = m_pView->GetDataRect();
        const int x = Data.left + static_cast<int>(uTrace - m_pView->m_szDataOffset);
        SDL_Surface* pDisplay = Display();
        for (unsigned r = 0; r < m_pView->GetTraceRows(); r += 7)
        {
            const unsigned c = GreyOf(Sample(uTrace, r, uGeneration));
            if (ReadRawPixel(pDisplay, x, Data.top + static_cast<int>(r)) !=
                SDL_MapRGB(pDisplay->format, Uint8(c), Uint8(c), Uint8(c)))
                return false;
        }
        return true;
    }

    // Fills the screen buffer with a mark no grey has, so that a later look
    // tells which columns were rendered since.
    static void MarkScreenBuffer()
    {
        const size_t szBytes =
            static_cast<size_t>(SB_WIDTH) * SB_HEIGHT * Display()->format->BytesPerPixel;
        std::memset(g_ProjectDeviceGlobals.m_pScreenBuffer, 0xA5, szBytes);
    }

    // The traces of [uFirst, uLast) (at most a buffer wide) whose column was
    // rendered since the mark: the first, one past the last, and how many.
    static std::vector<unsigned> RenderedTraces(unsigned uFirst, unsigned uLast)
    {
        const auto* pRow =
            reinterpret_cast<const uint32_t*>(g_ProjectDeviceGlobals.m_pScreenBuffer);
        std::vector<unsigned> Rendered;
        for (unsigned t = uFirst; t < uLast; ++t)
            if (pRow[t & (SB_WIDTH - 1)] != 0xA5A5A5A5u)
                Rendered.push_back(t);
        if (Rendered.empty())
            return {};
        return {Rendered.front(), Rendered.back() + 1, static_cast<unsigned>(Rendered.size())};
    }

    TLoaderLog m_Log;
    TMeasViewSDL_Control* m_pView = nullptr;
};

// ---------------------------------------------------------------------------
// Live traces at 8, 16 and 32 bits per pixel

class MeasViewDepth : public MeasViewTest, public testing::WithParamInterface<unsigned>
{
protected:
    MeasViewDepth() { m_uBPP = GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(BitsPerPixel, MeasViewDepth, testing::Values(8u, 16u, 32u));

// Traces arrive a few at a time, as the recording screen hands them over;
// each frame renders and puts on the display only the new traces' columns
// and the scroll bar.
TEST_P(MeasViewDepth, LiveTracesScrollInColumnByColumn)
{
    AddView();
    TUpdateCount Count;
    Step([&] { ASSERT_TRUE(m_pView->SetTotalData(0, true)); });
    unsigned uTotal = 0;
    for (const unsigned uNew : {5u, 1u, 12u})
        Step(
            [&, uNew]
            {
                Count = TUpdateCount{m_pView->GetDataRect()};
                SetSDL_UpdateObserver(TUpdateCount::Count, &Count);
                ASSERT_TRUE(m_pView->SetTotalData(uTotal + uNew, true));
                SetSDL_UpdateObserver(nullptr, nullptr);
                const TRect<int> Data = m_pView->GetDataRect();
                EXPECT_EQ(Count.m_szInside, uNew * static_cast<size_t>(Data.GetHeight()))
                    << uNew << " traces after " << uTotal;
                const TRect<int> Strip(0, Data.bottom, 640, 300);
                EXPECT_LE(Count.m_szOutside, Area(Strip)) << "only the scroll bar besides";
                for (unsigned t = 0; t < uTotal + uNew; ++t)
                    EXPECT_TRUE(ShowsTrace(t, 0)) << "trace " << t;
                EXPECT_TRUE(IsFilled(
                    TRect<int>(Data.left + int(uTotal + uNew), Data.top, Data.right, Data.bottom),
                    0x000000))
                    << "the rest of the area is empty";
                uTotal += uNew;
            });
    Run();
    ASSERT_FALSE(m_Log.m_Calls.empty());
    EXPECT_EQ(m_Log.m_Calls.back().m_uFirst, 0u);
    EXPECT_EQ(m_Log.m_Calls.back().m_uLast, 18u);
    EXPECT_EQ(m_Log.m_Calls.back().m_uRows, m_pView->GetTraceRows());
}

// The cursor's two columns (white, then black) over the traces and the EM
// strip, and the two rows of the zero band over the traces only.
TEST_P(MeasViewDepth, CursorAndZeroBandOverTheTraces)
{
    AddView();
    m_pView->m_bShowEM = true;
    m_pView->m_ZeroRow = 40;
    Step(
        [&]
        {
            ASSERT_TRUE(m_pView->SetTotalData(300, false));
            m_pView->SetCurPos(10);
            const TRect<int> Data = m_pView->GetDataRect();
            const TRect<int> First(Data.left + 10, Data.top, Data.left + 11, Data.bottom);
            const TRect<int> Second(Data.left + 11, Data.top, Data.left + 12, Data.bottom);
            EXPECT_EQ(CountMappedPixels(First, 0xFFFFFF), Area(First)) << "over the EM strip too";
            EXPECT_EQ(CountMappedPixels(Second, 0x000000), Area(Second));
            const TRect<int> Band(Data.left, Data.top + 39, Data.right, Data.top + 41);
            EXPECT_EQ(CountMappedPixels(Band, 0x4000FF), Area(Band) - 4) << "but the cursor";
            EXPECT_TRUE(ShowsTrace(12, 0)) << "the traces between the band and the cursor";
            EXPECT_EQ(
                CountMappedPixels(TRect<int>(Data.left, Data.top + 38, Data.right, Data.top + 39),
                                  0x4000FF),
                0u);
            EXPECT_EQ(
                CountMappedPixels(TRect<int>(Data.left, Data.top + 41, Data.right, Data.top + 42),
                                  0x4000FF),
                0u);

            m_pView->SetCurPos(TMeasViewSDL_Control::NONE);
            EXPECT_EQ(
                CountPixels(TRect<int>(Data.left + 10, Data.top, Data.left + 12, Data.top + 30),
                            0xFFFFFF),
                0u)
                << "the old cursor's columns show the traces again";
        });
    Run();
}

// ---------------------------------------------------------------------------
// What each change renders and loads (32 bits per pixel)

TEST_F(MeasViewTest, NewTracesRenderTheirBackgroundNeighbours)
{
    AddView();
    m_pView->m_szBG_HalfWindow = 25;
    m_pView->SetTotalData(4990, false);
    m_pView->SetDataOffset(4500);
    const struct
    {
        bool m_bNew;
        unsigned m_uHalf;
        std::vector<unsigned> m_Rendered;
    } Cases[] = {
        {true, 25, {4965, 5000, 35}},
        {false, 25, {4990, 5000, 10}},
        {true, 0, {4990, 5000, 10}},
    };
    for (const auto& Case : Cases)
    {
        m_pView->m_szBG_HalfWindow = Case.m_uHalf;
        m_pView->SetTotalData(4990, false);
        MarkScreenBuffer();
        m_Log.m_Calls.clear();
        ASSERT_TRUE(m_pView->SetTotalData(5000, Case.m_bNew));
        EXPECT_EQ(RenderedTraces(4500, 5100), Case.m_Rendered)
            << Case.m_bNew << " with a half window of " << Case.m_uHalf;
        ASSERT_EQ(m_Log.m_Calls.size(), 1u);
        EXPECT_EQ(m_Log.m_Calls[0].m_uFirst, 4460u);
        EXPECT_EQ(m_Log.m_Calls[0].m_uLast, 5000u);
        EXPECT_EQ(m_Log.m_Calls[0].m_iDirection, 0);
    }
}

TEST_F(MeasViewTest, ShrinkingRendersTheNewEndAndEmptiesTheRest)
{
    AddView();
    m_pView->m_szBG_HalfWindow = 10;
    Step(
        [&]
        {
            ASSERT_TRUE(m_pView->SetTotalData(300, false));
            MarkScreenBuffer();
            m_Log.m_Calls.clear();
            ASSERT_TRUE(m_pView->SetTotalData(200, false));
            EXPECT_TRUE(m_Log.m_Calls.empty()) << "no load";
            EXPECT_EQ(RenderedTraces(0, 600), (std::vector<unsigned>{190, 200, 10}));
            const TRect<int> Data = m_pView->GetDataRect();
            EXPECT_TRUE(
                IsFilled(TRect<int>(Data.left + 200, Data.top, Data.left + 300, Data.bottom), 0));
        });
    Run();
}

TEST_F(MeasViewTest, ScrollingRendersOnlyTheNewlyVisibleTraces)
{
    AddView();
    const struct
    {
        bool m_bWhole;
        unsigned m_uFrom;
        unsigned m_uTo;
        std::vector<unsigned> m_Rendered;
        int m_iDirection;
    } Cases[] = {
        {false, 0, 100, {600, 700, 100}, 1},
        {false, 700, 600, {600, 700, 100}, -1},
        {false, 0, 2000, {2000, 2600, 600}, 1},
        {true, 0, 100, {100, 700, 600}, 1},
    };
    m_pView->SetTotalData(5000, false);
    for (const auto& Case : Cases)
    {
        m_pView->m_bWholeRedraw = Case.m_bWhole;
        m_pView->SetDataOffset(Case.m_uFrom);
        MarkScreenBuffer();
        m_Log.m_Calls.clear();
        ASSERT_TRUE(m_pView->SetDataOffset(Case.m_uTo));
        EXPECT_EQ(RenderedTraces(Case.m_uTo, Case.m_uTo + 600), Case.m_Rendered)
            << Case.m_uFrom << " to " << Case.m_uTo;
        ASSERT_EQ(m_Log.m_Calls.size(), 1u);
        EXPECT_EQ(m_Log.m_Calls[0].m_uFirst, Case.m_uTo - std::min(Case.m_uTo, 40u));
        EXPECT_EQ(m_Log.m_Calls[0].m_uLast, Case.m_uTo + 640);
        EXPECT_EQ(m_Log.m_Calls[0].m_iDirection, Case.m_iDirection);
    }
}

// A failed load leaves the new count, but the old offset, whose traces the
// columns still show, and draws nothing.
TEST_F(MeasViewTest, FailedLoadsReturnFalse)
{
    AddView();
    m_Log.m_bSucceed = false;
    EXPECT_FALSE(m_pView->SetTotalData(100, false));
    EXPECT_EQ(m_pView->m_szTotalData, 100u);
    EXPECT_FALSE(m_pView->SetDataOffset(50));
    EXPECT_EQ(m_pView->m_szDataOffset, 0u);
    EXPECT_FALSE(m_pView->RestoreBuffers());
    m_pView->Clear();
    EXPECT_FALSE(m_pView->HasData());
    EXPECT_TRUE(m_pView->RestoreBuffers()) << "nothing to restore";
}

// The ruling of the renderers: a wider window than they can divide by.
TEST_F(MeasViewTest, RefusesAHalfWindowAbove127)
{
    AddView();
    m_pView->m_szBG_HalfWindow = 128;
    EXPECT_EQ(ErrorTextOf([&] { m_pView->SetTotalData(10, false); }),
              "Verification failed: \"m_szBG_HalfWindow <= MAX_BG_HALF_WINDOW\".");
    m_pView->m_szBG_HalfWindow = 127;
    EXPECT_EQ(ErrorTextOf([&] { m_pView->SetTotalData(20, false); }), "");
}

TEST_F(MeasViewTest, NoDataShowsThePicture)
{
    AddView();
    Step(
        [&]
        {
            const TRect<int> Data = m_pView->GetDataRect();
            const SDL_Surface* pPicture =
                g_ProjectDeviceGlobals.m_Resources.GetImage(IMAGE_MEAS_VIEW_NO_DATA)->m_pSurface;
            EXPECT_TRUE(IsFilled(
                TRect<int>(Data.left + pPicture->w, Data.top, Data.right, Data.bottom), 0xFFFFFF));
            // The picture lies on the fill, white itself where it draws no mark.
            const TRect<int> Place(Data.left, Data.top, Data.left + pPicture->w,
                                   Data.top + pPicture->h);
            EXPECT_LT(CountPixels(Place, 0xFFFFFF), Area(Place));
            PushKey(SDLK_RETURN);
        });
    Step([&] { PushKey(SDLK_RIGHT); });
    Run();
    EXPECT_TRUE(m_pSink->m_Pushed.empty()) << "no scroll mode without data";
    EXPECT_TRUE(m_Log.m_Calls.empty());
}

// ---------------------------------------------------------------------------
// Scroll mode

// 5000 traces and 600 columns: the range is 4400, the fast step
// max(100, ceil(4400 / 16)) = 275.
TEST_F(MeasViewTest, ScrollModeStepsAndStops)
{
    AddView();
    m_pView->SetTotalData(5000, false);
    m_pView->SetDataOffset(4000);
    EXPECT_EQ(m_pView->GetScrollRange(), 4400u);
    EXPECT_EQ(m_pView->GetFastScrollStep(), 275u);
    auto Expect = [&](unsigned uOffset) { EXPECT_EQ(m_pView->m_szDataOffset, uOffset); };
    // The press that enters the mode is still held: the first turn is fast.
    Step(
        [&]
        {
            g_HeldKeys = {SDLK_RETURN};
            PushKey(SDLK_RETURN);
        });
    Step([&] { PushKey(SDLK_RIGHT); });
    Step(
        [&]
        {
            Expect(4275);
            EXPECT_TRUE(m_pView->m_bScrollLoop);
            g_HeldKeys.clear();
            PushKey(SDLK_RETURN, SDL_KEYUP);
        });
    Step([&] { PushKey(SDLK_RIGHT); });
    Step(
        [&]
        {
            Expect(4375);
            PushKey(SDLK_RIGHT);
        });
    Step(
        [&]
        {
            Expect(4400);
            PushKey(SDLK_RIGHT);
        });
    Step(
        [&]
        {
            Expect(4400);
            PushKey(SDLK_LEFT);
        });
    Step(
        [&]
        {
            Expect(4300);
            EXPECT_TRUE(m_pSink->m_Clicked.empty()) << "still in the mode";
            PushKey(SDLK_RETURN);
        });
    Step([&] { PushKey(SDLK_LEFT); });
    Step(
        [&]
        {
            Expect(4300);
            PushKey(SDLK_RETURN, SDL_KEYUP);
        });
    Step([&] { EXPECT_FALSE(m_pView->m_bScrollLoop); });
    Run();
    EXPECT_EQ(m_pSink->m_Pushed, std::vector<T_SDL_Control*>{m_pView});
    EXPECT_EQ(m_pSink->m_Clicked, std::vector<T_SDL_Control*>{m_pView});
}

TEST_F(MeasViewTest, ScrollModeStopsAtTheStart)
{
    AddView();
    m_pView->SetTotalData(5000, false);
    m_pView->SetDataOffset(150);
    Step([&] { PushKey(SDLK_RETURN); });
    Step([&] { PushKey(SDLK_RETURN, SDL_KEYUP); });
    Step([&] { PushKey(SDLK_LEFT); });
    Step([&] { PushKey(SDLK_LEFT); });
    Step(
        [&]
        {
            EXPECT_EQ(m_pView->m_szDataOffset, 0u);
            PushKey(SDLK_LEFT);
        });
    Step([&] { PushKey(SDLK_RETURN); });
    Step([&] { PushKey(SDLK_RETURN, SDL_KEYUP); });
    Step([&] { EXPECT_FALSE(m_pView->m_bScrollLoop); });
    Run();
    EXPECT_EQ(m_pView->m_szDataOffset, 0u);
}

// Traces that cannot be loaded end the scroll mode where it stood.
TEST_F(MeasViewTest, AFailedLoadEndsTheScrollMode)
{
    AddView();
    m_pView->SetTotalData(5000, false);
    m_pView->SetDataOffset(300);
    Step([&] { PushKey(SDLK_RETURN); });
    Step([&] { PushKey(SDLK_RETURN, SDL_KEYUP); });
    Step(
        [&]
        {
            m_Log.m_bSucceed = false;
            PushKey(SDLK_RIGHT);
        });
    Step(
        [&]
        {
            EXPECT_FALSE(m_pView->m_bScrollLoop);
            EXPECT_EQ(m_pView->m_szDataOffset, 300u);
            m_pView->m_bScrollLoop = false;
        });
    Run();
    EXPECT_EQ(m_pSink->m_Clicked, std::vector<T_SDL_Control*>{m_pView});
}

// A screen that keeps the push to itself gets no click and no scroll mode.
TEST_F(MeasViewTest, RefusedPushEntersNoScrollMode)
{
    AddView();
    m_pSink->m_bAcceptPush = false;
    m_pView->SetTotalData(5000, false);
    Step([&] { PushKeys({SDLK_RETURN}); });
    Step([&] { PushKey(SDLK_RIGHT); });
    Run();
    EXPECT_EQ(m_pSink->m_Pushed.size(), 1u);
    EXPECT_TRUE(m_pSink->m_Clicked.empty());
    EXPECT_EQ(m_pView->m_szDataOffset, 0u);
}

// ---------------------------------------------------------------------------
// Geometry, construction and the loader

TEST_F(MeasViewTest, TransPositionScalesToTheDataArea)
{
    AddView();
    m_pView->m_dXOrigin = 10.0;
    m_pView->m_dXStep = 0.5;
    m_pView->m_YRange = TSegment<double>(1.0, 3.0);
    m_pView->SetTotalData(1000, false);
    m_pView->SetDataOffset(100);
    TPoint<int> Pixel;
    m_pView->GetTransPosition(TPoint<double>(70.0, 2.0), Pixel);
    EXPECT_EQ(Pixel.x, 20);
    EXPECT_EQ(Pixel.y, int(m_pView->GetDataHeight() / 2));
}

TEST_F(MeasViewTest, ConstructionChecksTheDataArea)
{
    const int iStrip =
        g_ProjectDeviceGlobals.m_Resources.GetImage(IMAGE_MEAS_VIEW_SCROLL_LEFT)->m_pSurface->h + 2;
    const struct
    {
        TRect<int> m_Rect;
        unsigned m_uEM_Height;
        const char* m_pszError;
    } Cases[] = {
        {TRect<int>(0, 0, 1065, 120 + iStrip), 64,
         "(ISIZE)GetDataRect() <= ISIZE(SB_WIDTH, SB_HEIGHT)"},
        {TRect<int>(0, 0, 640, 533 + iStrip), 64,
         "(ISIZE)GetDataRect() <= ISIZE(SB_WIDTH, SB_HEIGHT)"},
        {TRect<int>(0, 0, 640, 84 + iStrip), 64, "m_szEM_Height < GetDataHeight()"},
        {TRect<int>(0, 0, 1064, 532 + iStrip), 64, nullptr},
        {TRect<int>(0, 0, 640, 85 + iStrip), 64, nullptr},
    };
    for (const auto& Case : Cases)
    {
        TMeasViewSDL_Control::TDefinition Definition = MeasViewTest::Definition(Case.m_Rect);
        Definition.m_szEM_Height = Case.m_uEM_Height;
        std::unique_ptr<T_SDL_Control> pControl;
        const std::string Error = ErrorTextOf([&] { pControl.reset(Definition.CreateControl()); });
        EXPECT_EQ(Error, Case.m_pszError
                             ? std::string("Verification failed: \"") + Case.m_pszError + "\"."
                             : "")
            << RectText(Case.m_Rect);
    }
}

TEST_F(MeasViewTest, LoaderReadsTheNode)
{
    const struct
    {
        const char* m_pszKeys;
        const char* m_pszError;
    } Cases[] = {
        {"Rect = [0;0 - 640;300)\n", ""},
        {"Rect = [0;0 - 640;300)\nRulerSize = 24\nEnabled = true\nVisible = false\n", ""},
        {"RulerSize = 24\n", "Parameter \"Rect\" not found."},
        {"Rect = [10;0 - 0;300)\n", "Verification failed: \"pDefinition->m_Rect.IsFlatValid()\"."},
    };
    for (const auto& Case : Cases)
    {
        T_SDL_ResourceID_Map Map;
        std::unique_ptr<T_SDL_Control::TDefinition> pDefinition;
        EXPECT_EQ(
            LoadControlNode(Text(Path("node.conf")), "MeasView", Case.m_pszKeys, Map, pDefinition),
            Case.m_pszError)
            << Case.m_pszKeys;
        if (!pDefinition)
            continue;
        auto& Definition = dynamic_cast<TMeasViewSDL_Control::TDefinition&>(*pDefinition);
        const bool bSecond = std::string(Case.m_pszKeys).find("RulerSize") != std::string::npos;
        EXPECT_EQ(Definition.m_szRulerSize, bSecond ? 24u : 20u);
        EXPECT_EQ(Definition.m_bEnabled, bSecond);
        EXPECT_EQ(Definition.m_bVisible, !bSecond);
        EXPECT_EQ(Definition.m_pNoDataImage,
                  g_ProjectDeviceGlobals.m_Resources.GetImage(IMAGE_MEAS_VIEW_NO_DATA));
        // Two screens made from one definition share nothing they free.
        std::unique_ptr<T_SDL_Control::TDefinition> pCopy(Definition.CreateCopy());
        std::unique_ptr<T_SDL_Control> pFirst(Definition.CreateControl());
        std::unique_ptr<T_SDL_Control> pSecond(pCopy->CreateControl());
        EXPECT_EQ(RectText(pSecond->GetRect()), "[0;0 - 640;300)");
    }
}

} // namespace
