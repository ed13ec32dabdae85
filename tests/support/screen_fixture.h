#ifndef TESTS_SUPPORT_SCREEN_FIXTURE_H
#define TESTS_SUPPORT_SCREEN_FIXTURE_H

// A screen on the running toolkit for each test, and the pixels of the
// display. Header-only: only the toolkit's tests link SDL.

#include "YRB_SDL/sdl_device_globals.h"
#include "YRB_SDL/sdl_draw.h"
#include "YRB_SDL/sdl_interface.h"
#include "YRB_YTL/basic_bitypes.h"
#include "YRB_YTL/debug.h"
#include "support/scripted_sink.h"
#include "support/surface_map.h"
#include "support/test_toolkit.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <utility>

// ---------------------------------------------------------------------------
// Pixels of the display. Colours are 0x00BBGGRR; a tolerance lets each
// component miss by that much, as the font engine's blending does even under
// a glyph's solid middle. The display unless another surface is given.

inline SDL_Surface* Display()
{
    return GetSDL_Screen();
}

inline TRect<int> WholeDisplay()
{
    return TRect<int>(0, 0, Display()->w, Display()->h);
}

inline size_t Area(const TRect<int>& Rect)
{
    return Rect.IsValid()
               ? static_cast<size_t>(Rect.GetWidth()) * static_cast<size_t>(Rect.GetHeight())
               : 0;
}

inline bool HasPixel(int x, int y, unsigned uColor, int iTolerance = 0,
                     const SDL_Surface* pSurface = Display())
{
    Uint8 Got[3];
    SDL_GetRGB(ReadRawPixel(pSurface, x, y), pSurface->format, &Got[0], &Got[1], &Got[2]);
    for (int i = 0; i < 3; ++i)
        if (std::abs(static_cast<int>(Got[i]) - static_cast<int>((uColor >> (8 * i)) & 0xFF)) >
            iTolerance)
            return false;
    return true;
}

// The number of pixels of the colour inside the region.
inline size_t CountPixels(const TRect<int>& Region, unsigned uColor, int iTolerance = 0)
{
    size_t szN = 0;
    for (int y = Region.top; y < Region.bottom; ++y)
        for (int x = Region.left; x < Region.right; ++x)
            szN += HasPixel(x, y, uColor, iTolerance);
    return szN;
}

// The number of pixels inside the region whose value is exactly the colour's
// in the display's format, for colours a palette display cannot show as they
// are.
inline size_t CountMappedPixels(const TRect<int>& Region, unsigned uColor)
{
    const Uint32 Pixel = MapSDL_Color(Display(), uColor);
    size_t szN = 0;
    for (int y = Region.top; y < Region.bottom; ++y)
        for (int x = Region.left; x < Region.right; ++x)
            szN += ReadRawPixel(Display(), x, y) == Pixel;
    return szN;
}

inline bool IsFilled(const TRect<int>& Rect, unsigned uColor)
{
    return CountPixels(Rect, uColor) == Area(Rect);
}

// The smallest rectangle holding every pixel of the colour inside the region;
// all zeros when there is none.
inline TRect<int> BoundsOf(unsigned uColor, const TRect<int>& Region, int iTolerance = 0,
                           const SDL_Surface* pSurface = Display())
{
    TRect<int> Bounds;
    bool bFound = false;
    for (int y = Region.top; y < Region.bottom; ++y)
        for (int x = Region.left; x < Region.right; ++x)
        {
            if (!HasPixel(x, y, uColor, iTolerance, pSurface))
                continue;
            if (!bFound)
                Bounds = TRect<int>(x, y, x + 1, y + 1);
            Bounds.left = std::min(Bounds.left, x);
            Bounds.top = std::min(Bounds.top, y);
            Bounds.right = std::max(Bounds.right, x + 1);
            Bounds.bottom = std::max(Bounds.bottom, y + 1);
            bFound = true;
        }
    return Bounds;
}

// ---------------------------------------------------------------------------
// The fixture

// The toolkit started on the dummy display at m_Resolution (320 x 240) and
// m_uBPP bits per pixel (32) unless the derived fixture sets others first,
// with the display settings the derived fixture set before calling SetUp,
// and one screen whose sink, of class TSink (a TScriptedSinkBase), runs the
// test's steps and then ends the screen. TearDown stops the toolkit and puts
// the settings back. TBase is set up first and torn down last.
template <class TSink = TScriptedSinkBase, class TBase = testing::Test>
class TScreenTest : public TBase
{
protected:
    void SetUp() override
    {
        TBase::SetUp();
        if (testing::Test::HasFatalFailure())
            return;
        m_Toolkit.Start(m_Resolution, m_uBPP);
        m_pScreen = std::make_unique<T_SDL_Interface>();
        m_pSink = std::make_unique<TSink>(*m_pScreen);
    }

    void TearDown() override
    {
        m_pSink.reset();
        m_pScreen.reset();
        m_Toolkit.Stop();
        TBase::TearDown();
    }

    // The control made from the description, added to the screen.
    template <class TControl> TControl* Add(const T_SDL_Control::TDefinition& Definition)
    {
        auto* pControl = static_cast<TControl*>(Definition.CreateControl());
        m_pScreen->AddControl(pControl);
        return pControl;
    }

    void Step(std::function<void()> Script) { m_pSink->m_Steps.push_back(std::move(Script)); }

    // The step runs on a display painted with the marker colour, so that it
    // shows exactly what the step repaints.
    void MarkedStep(unsigned uMarker, std::function<void()> Script)
    {
        Step(
            [uMarker, Script = std::move(Script)]
            {
                FillSDL_Image(Display(), uMarker, false);
                Script();
            });
    }

    // Runs the screen through the steps; answers its result.
    int Run() { return m_pScreen->Activate(*m_pSink, nullptr); }

    int Run(std::deque<std::function<void()>> Steps)
    {
        for (std::function<void()>& Script : Steps)
            Step(std::move(Script));
        return Run();
    }

    TSize<unsigned> m_Resolution{320, 240};
    unsigned m_uBPP = 32;
    TOuterBlockGuard m_Guard;
    TTestToolkit m_Toolkit;
    std::unique_ptr<T_SDL_Interface> m_pScreen;
    std::unique_ptr<TSink> m_pSink;
};

#endif
