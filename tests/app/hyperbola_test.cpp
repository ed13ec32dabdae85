// The hyperbola overlay: its geometry from the settings, the sample and depth
// of its path model against the radar scene's, the velocity change, and the
// curve drawn on the dummy display.

#include "app/hyperbola.h"

#include "YRB_SDL/sdl_draw.h"
#include "app/project_device_globals.h"
#include "sim/scene/scene_model.h"

#include "support/screen_fixture.h"
#include "support/test_toolkit.h"
#include "support/trace_geometry.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace
{

const double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();
const double INFINITE = std::numeric_limits<double>::infinity();

// 512 samples of 32 x 4e-6 us with the ground at sample 20, an antenna of
// 0.17 m, traces 0.02 m apart (10 pulses of a wheel of 500 per metre),
// 100 m/us; the overlay rectangle 400 x 300 at (100, 80).
class HyperbolaTest : public TTraceGeometryTest
{
protected:
    static constexpr unsigned SAMPLES = 512;
    static constexpr int GROUND = 20;
    static constexpr double SYSCAL = 4e-6;

    void SetUp() override
    {
        TTraceGeometryTest::SetUp();
        SetSamples(SAMPLES, GROUND);
        SetGeometry(0.02, 500, 32, SYSCAL, 100, 0.17);
        m_dSavedSysCal = SetSysCal(SYSCAL);
    }

    void TearDown() override
    {
        SetSysCal(m_dSavedSysCal);
        TTraceGeometryTest::TearDown();
    }

    static double SetSysCal(double dValue)
    {
        double& dSysCal = g_ProjectDeviceGlobals.m_CU_Link.m_dSysCal;
        const double dWas = dSysCal;
        dSysCal = dValue;
        return dWas;
    }

    THyperbolaD Initiated() { return THyperbolaD(Settings(), m_Rect); }

    // The scene the unit records, with the same geometry.
    scene::TScene Scene(double dVelocity = 100) const
    {
        scene::TScene Scene;
        Scene.m_Timing.m_uSamples = SAMPLES;
        Scene.m_Timing.m_uFreqSteps = 32;
        Scene.m_Timing.m_dSysCal = SYSCAL;
        Scene.m_Timing.m_dGroundSample = GROUND;
        Scene.m_Timing.m_dSeparation = 0.17;
        Scene.m_dVelocity = dVelocity;
        return Scene;
    }

    TRect<int> m_Rect{100, 80, 500, 380};
    double m_dSavedSysCal = 0;
};

// ---------------------------------------------------------------------------
// Geometry and path model

TEST_F(HyperbolaTest, InitiateTakesTheRectangleAndTheAcquisitionGeometry)
{
    Settings().m_AcqMode = AM_TIME;
    const THyperbolaD H = Initiated();
    EXPECT_EQ(H.m_Left, 100);
    EXPECT_EQ(H.m_Top, 80);
    EXPECT_EQ(H.m_Width, 400);
    EXPECT_EQ(H.m_Height, 300);
    EXPECT_EQ(H.m_X, 200);
    EXPECT_EQ(H.m_Y, 150);
    EXPECT_EQ(H.m_szSamples, 512);
    EXPECT_EQ(H.m_ZSample, GROUND);
    EXPECT_EQ(H.m_szFreqSteps, 32);
    EXPECT_EQ(H.m_dSysCal, SYSCAL);
    EXPECT_EQ(H.m_Velocity, 100.0f);
    EXPECT_EQ(H.m_Separation, 0.17f);
    EXPECT_EQ(H.m_TraceSpacing, 0.02f);

    // An odd rectangle puts the apex on the lower half.
    m_Rect = TRect<int>(0, 0, 301, 201);
    EXPECT_EQ(Initiated().m_X, 150);
    EXPECT_EQ(Initiated().m_Y, 100);
    // No ground sample stored.
    SetSamples(SAMPLES, -1);
    EXPECT_EQ(Initiated().m_ZSample, -1);
}

// Traces lie a whole number of wheel pulses apart, at least one, whatever
// the unit of the point interval; the velocity is held per big unit.
TEST_F(HyperbolaTest, TraceSpacingOfWholePulsesAndVelocityInMetres)
{
    const struct
    {
        const char* m_pszWhat;
        TUnits m_Units;
        bool m_bSmall;
        double m_dInterval;
        double m_dPulsesPerMeter;
        double m_dVelocity;
        float m_fSpacing;
        float m_fVelocity;
    } Cases[] = {
        {"two whole pulses", UNITS_SI, false, 0.01, 250.3, 100, float(2 / 250.3), 100},
        {"a hair below ten pulses", UNITS_SI, false, 0.0099999, 1000, 100, 0.01f, 100},
        {"less than one pulse", UNITS_SI, false, 0.0001, 500, 100, 0.002f, 100},
        {"centimetres", UNITS_SI, true, 3, 1000, 80, 0.03f, 80},
        {"a reversed wheel", UNITS_SI, false, 0.02, -500, 100, 0.02f, 100},
        {"inches, feet per microsecond", UNITS_IMP, true, 0.4, 1000, 328.0839895013123, 0.01f, 100},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pszWhat);
        TProject::TSettings& S = Settings();
        S.m_Units = Case.m_Units;
        S.m_bSmall2D_LengthUnits = Case.m_bSmall;
        S.m_dPointIntervals[Case.m_Units][Case.m_bSmall] = Case.m_dInterval;
        S.m_dVelocity = Case.m_dVelocity;
        m_Wheel.m_dPulsesPerMeter = Case.m_dPulsesPerMeter;
        const THyperbolaD H = Initiated();
        EXPECT_FLOAT_EQ(H.m_TraceSpacing, Case.m_fSpacing);
        EXPECT_FLOAT_EQ(H.m_Velocity, Case.m_fVelocity);
    }
}

// The sample of an excess path and the depth of a sample are the radar
// scene's: e_samp truncates the scene's echo sample, e_depth finds the depth
// whose echo the scene puts exactly on the sample.
TEST_F(HyperbolaTest, SampleAndDepthFollowTheScenesPathModel)
{
    const THyperbolaD H = Initiated();
    const scene::TScene S = Scene();
    for (const double dDepth : {0.0, 0.05, 0.3, 1.0, 2.5})
    {
        const double dExcess = 2 * std::hypot(dDepth, 0.085) - 0.17;
        EXPECT_EQ(H.e_samp(dExcess, 100), int(S.EchoSample(0, dDepth) + 1e-9)) << dDepth;
    }
    for (const int iSample : {20, 21, 60, 255, 511})
    {
        const double dDepth = H.e_depth(iSample);
        EXPECT_NEAR(S.EchoSample(0, dDepth), iSample, 1e-3) << iSample;
    }
    // Above the ground, and an excess below 0.
    EXPECT_EQ(H.e_depth(GROUND - 1), 0.0);
    EXPECT_EQ(H.e_depth(INT_MIN), 0.0);
    EXPECT_EQ(H.e_samp(-0.001, 100), 0);
    // The velocity given, not the overlay's: half as fast, twice the samples.
    EXPECT_EQ(H.e_samp(0.1281, 50), GROUND + 20);
}

// No velocity or a broken one gives no sample as a number: it saturates.
TEST_F(HyperbolaTest, SamplesOutOfRangeSaturate)
{
    const THyperbolaD H = Initiated();
    EXPECT_EQ(H.e_samp(1, 0), INT_MAX);
    EXPECT_EQ(H.e_samp(0, 0), INT_MAX);
    EXPECT_EQ(H.e_samp(1, NOT_A_NUMBER), INT_MAX);
    EXPECT_EQ(H.e_samp(1e300, 100), INT_MAX);
    EXPECT_EQ(H.e_samp(1e300, -100), INT_MIN);
    EXPECT_TRUE(std::isfinite(H.e_depth(INT_MAX)));
}

// Without keeping the depth the apex keeps its row; with it the apex moves
// to the row of its depth at the new velocity.
TEST_F(HyperbolaTest, SetVelocityKeepsTheRowOrTheDepth)
{
    THyperbolaD H = Initiated();
    const double dRatio = 300.0 / SAMPLES;
    const double dDepth = H.e_depth(int(H.m_Y / dRatio));
    H.SetVelocity(120, false);
    EXPECT_EQ(H.m_Y, 150);
    EXPECT_EQ(H.m_Velocity, 120.0f);

    H = Initiated();
    H.SetVelocity(120, true);
    EXPECT_EQ(H.m_Velocity, 120.0f);
    // Faster ground: the same depth comes earlier.
    EXPECT_LT(H.m_Y, 150);
    const double dSampleDepth = 32 * SYSCAL * 120 / 2;
    EXPECT_NEAR(H.e_depth(int(H.m_Y / dRatio)), dDepth, 2 * dSampleDepth / dRatio);

    // A velocity that gives no row leaves the apex where it is.
    H = Initiated();
    H.SetVelocity(0, true);
    EXPECT_EQ(H.m_Y, 150);
}

// ---------------------------------------------------------------------------
// Drawing

const unsigned BLACK = 0x000000;
const unsigned WHITE = 0xFFFFFF;
const unsigned GROUND_COLOUR = 0x808080;

class HyperbolaDrawTest : public HyperbolaTest
{
protected:
    void SetUp() override
    {
        HyperbolaTest::SetUp();
        m_Toolkit.Start(TSize<unsigned>(640, 480), 32);
        FillSDL_Image(Display(), GROUND_COLOUR, false);
    }

    void TearDown() override
    {
        m_Toolkit.Stop();
        HyperbolaTest::TearDown();
    }

    // The topmost black pixel's row in the column, relative to the
    // rectangle's top; -1 when the column has none.
    int BlackRow(const THyperbolaD& H, int iColumn) const
    {
        const int x = H.m_Left + iColumn;
        for (int y = 0; y < Display()->h; ++y)
            if (HasPixel(x, y, BLACK))
                return y - H.m_Top;
        return -1;
    }

    // The row the scene's echo gives the offset from the apex, as the overlay
    // truncates it.
    int ModelRow(const THyperbolaD& H, int iOffset, double dVelocity) const
    {
        const double dRatio = double(H.m_Height) / SAMPLES;
        const double dDepth = H.e_depth(int(H.m_Y / dRatio));
        const double dSample = Scene(dVelocity).EchoSample(iOffset * 0.02, dDepth);
        return int(std::floor(dSample + 1e-9) * dRatio);
    }

    size_t Untouched() const { return CountPixels(WholeDisplay(), GROUND_COLOUR); }

    TOuterBlockGuard m_Guard;
    TTestToolkit m_Toolkit;
};

// The curve follows the scene's hyperbola, black with white two rows below,
// the point of offset i in column m_X + i + 1.
TEST_F(HyperbolaDrawTest, TheCurveIsTheScenesHyperbola)
{
    THyperbolaD H = Initiated();
    // Shallow enough for the whole curve to stay above the bottom.
    H.Draw(200, 60);
    for (int i = -100; i <= 100; i += 5)
    {
        const int iColumn = H.m_X + i + 1;
        const int iRow = BlackRow(H, iColumn);
        EXPECT_NEAR(iRow, ModelRow(H, i, 100), 1) << "offset " << i;
        // The flanks' lines overlap; around the apex the pair stands apart.
        if (std::abs(i) <= 20)
        {
            EXPECT_TRUE(HasPixel(H.m_Left + iColumn, H.m_Top + iRow + 2, WHITE)) << "offset " << i;
        }
    }
    // Nothing beyond the curve's 300 columns, nothing outside the rectangle.
    EXPECT_EQ(BlackRow(H, H.m_X - 150), -1);
    EXPECT_NE(BlackRow(H, H.m_X + 150), -1);
    EXPECT_EQ(BlackRow(H, H.m_X + 151), -1);
    const TRect<int> Rect = m_Rect;
    EXPECT_EQ(Untouched() + CountPixels(Rect, BLACK) + CountPixels(Rect, WHITE),
              Area(WholeDisplay()));
}

// A faster ground flattens the curve around the apex, which stays on its row.
TEST_F(HyperbolaDrawTest, KeepingTheRowAFasterVelocityFlattensTheCurve)
{
    THyperbolaD H = Initiated();
    H.Draw(150, 200);
    const int iApex = BlackRow(H, 151);
    const int iSlow = BlackRow(H, 151 + 100);
    FillSDL_Image(Display(), GROUND_COLOUR, false);
    H.SetVelocity(140, false);
    H.Draw();
    EXPECT_EQ(BlackRow(H, 151), iApex);
    EXPECT_EQ(H.m_X, 150);
    EXPECT_EQ(H.m_Y, 200);
    const int iFast = BlackRow(H, 151 + 100);
    EXPECT_LT(iFast, iSlow);
    EXPECT_GT(iFast, iApex);
    EXPECT_NEAR(iFast, ModelRow(H, 100, 140), 1);
}

// An apex at or above the ground row stands for depth 0: the curve lies flat
// on the ground row between transmitter and receiver.
TEST_F(HyperbolaDrawTest, AnApexAboveTheGroundLiesFlatOnTheGroundRow)
{
    SetGeometry(0.02, 500, 32, SYSCAL, 100, 0.5);
    THyperbolaD H = Initiated();
    H.Draw(200, 3);
    const int iGroundRow = int(GROUND * 300.0 / SAMPLES);
    // |A| <= 0.25 m: offsets -12 ... 12.
    for (int i = -12; i <= 12; ++i)
        EXPECT_EQ(BlackRow(H, 200 + i + 1), iGroundRow) << "offset " << i;
    EXPECT_GT(BlackRow(H, 200 + 40), iGroundRow);
}

// Segments that would leave the rectangle are skipped, the rest drawn; with
// no ground sample the rows above the rectangle are never drawn.
TEST_F(HyperbolaDrawTest, SegmentsOutsideTheRectangleAreSkipped)
{
    const struct
    {
        const char* m_pszWhat;
        TRect<int> m_Rect;
        int m_iGround;
        int m_X, m_Y;
    } Cases[] = {
        {"narrow rectangle", TRect<int>(200, 100, 300, 400), GROUND, 50, 100},
        {"apex at the right edge", TRect<int>(100, 80, 500, 380), GROUND, 399, 150},
        {"apex at the left edge", TRect<int>(100, 80, 500, 380), GROUND, 0, 150},
        {"apex below the bottom", TRect<int>(100, 80, 500, 380), GROUND, 200, 400},
        {"no ground sample", TRect<int>(100, 80, 500, 380), -1, 200, 0},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pszWhat);
        FillSDL_Image(Display(), GROUND_COLOUR, false);
        SetSamples(SAMPLES, Case.m_iGround);
        m_Rect = Case.m_Rect;
        THyperbolaD H = Initiated();
        H.Draw(Case.m_X, Case.m_Y);
        const TRect<int> Inner(m_Rect.left + 1, m_Rect.top, m_Rect.right - 1, m_Rect.bottom);
        const size_t szDrawn = CountPixels(Inner, BLACK) + CountPixels(Inner, WHITE);
        EXPECT_EQ(Untouched() + szDrawn, Area(WholeDisplay()));
    }
}

// A velocity, trace spacing or path scale that is not finite and positive
// draws nothing and throws nothing.
TEST_F(HyperbolaDrawTest, ABrokenGeometryDrawsNothing)
{
    const struct
    {
        const char* m_pszWhat;
        double m_dVelocity;
        double m_dPulsesPerMeter;
        double m_dSysCal;
    } Cases[] = {
        {"no velocity", 0, 500, SYSCAL},
        {"negative velocity", -100, 500, SYSCAL},
        {"velocity not a number", NOT_A_NUMBER, 500, SYSCAL},
        {"infinite velocity", INFINITE, 500, SYSCAL},
        {"a wheel without pulses", 100, 0, SYSCAL},
        {"no calibration", 100, 500, 0},
        {"calibration not a number", 100, 500, NOT_A_NUMBER},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pszWhat);
        m_Wheel.m_dPulsesPerMeter = Case.m_dPulsesPerMeter;
        SetSysCal(Case.m_dSysCal);
        THyperbolaD H = Initiated();
        H.SetVelocity(Case.m_dVelocity, false);
        EXPECT_NO_THROW(H.Draw());
        EXPECT_EQ(Untouched(), Area(WholeDisplay()));
    }
    // No samples or no height: the rows are not numbers.
    SetSysCal(SYSCAL);
    m_Wheel.m_dPulsesPerMeter = 500;
    SetSamples(0, GROUND);
    EXPECT_NO_THROW(Initiated().Draw());
    m_Rect.bottom = m_Rect.top;
    SetSamples(SAMPLES, GROUND);
    EXPECT_NO_THROW(Initiated().Draw());
    EXPECT_EQ(Untouched(), Area(WholeDisplay()));
}

} // namespace
