#include "sim/scene/scene_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{

// 256 samples of 32 x 4e-6 us, the ground at sample 20, an antenna of 0.17 m,
// ground of 100 m/us: a sample is 0.0128 m of path.
scene::TScene MakeScene()
{
    scene::TScene Scene;
    Scene.m_Timing.m_uSamples = 256;
    Scene.m_Timing.m_uFreqSteps = 32;
    Scene.m_Timing.m_dSysCal = 4e-6;
    Scene.m_Timing.m_dGroundSample = 20;
    Scene.m_Timing.m_dSeparation = 0.17;
    Scene.m_dVelocity = 100;
    return Scene;
}

size_t PeakSample(const std::vector<float>& Trace)
{
    return size_t(std::max_element(Trace.begin(), Trace.end(),
                                   [](float a, float b) { return std::fabs(a) < std::fabs(b); }) -
                  Trace.begin());
}

// The excess of the bistatic path over the direct one: at depth 0.6, right
// above, 2 sqrt(0.085^2 + 0.6^2) - 0.17; 0.3 m aside,
// sqrt(0.215^2 + 0.6^2) + sqrt(0.385^2 + 0.6^2) - 0.17.
TEST(SceneModelTest, EchoesFollowTheBistaticPath)
{
    const scene::TScene Scene = MakeScene();
    EXPECT_DOUBLE_EQ(Scene.m_Timing.SampleTime(), 1.28e-4);
    EXPECT_DOUBLE_EQ(Scene.EchoSample(0, 0), 20);
    EXPECT_NEAR(Scene.EchoSample(0, 0.6), 101.40483187881945, 1e-9);
    EXPECT_NEAR(Scene.EchoSample(0.3, 0.6), 112.20756549723986, 1e-9);
    EXPECT_DOUBLE_EQ(Scene.EchoSample(-0.3, 0.6), Scene.EchoSample(0.3, 0.6));
    scene::TBuriedObject Object;
    Object.m_dDepth = 0.6;
    EXPECT_DOUBLE_EQ(Scene.ApexSample(Object), Scene.EchoSample(0, 0.6));
}

TEST(SceneModelTest, TracesShowTheHyperbolaAndTheGround)
{
    scene::TScene Scene = MakeScene();
    scene::TBuriedObject Object;
    Object.m_dPosition = 1.0;
    Object.m_dDepth = 0.6;
    Object.m_dAmplitude = 0.5;
    Scene.m_Objects.push_back(Object);
    std::vector<float> Trace = Scene.TraceAt(1.0);
    ASSERT_EQ(Trace.size(), 256u);
    EXPECT_EQ(PeakSample(Trace), 101u);
    EXPECT_NEAR(Trace[101],
                0.5 * (1 - 2 * std::pow(M_PI * 0.40483 / 8, 2)) *
                    std::exp(-std::pow(M_PI * 0.40483 / 8, 2)),
                1e-4);
    // Nothing far from the echo.
    EXPECT_EQ(Trace[20], 0.0f);
    EXPECT_EQ(Trace[200], 0.0f);
    // 0.3 m aside the echo comes later.
    EXPECT_EQ(PeakSample(Scene.TraceAt(1.3)), 112u);
    EXPECT_EQ(PeakSample(Scene.TraceAt(0.7)), 112u);

    Scene.m_dGroundAmplitude = -0.8;
    Trace = Scene.TraceAt(1.0);
    EXPECT_EQ(PeakSample(Trace), 20u);
    EXPECT_FLOAT_EQ(Trace[20], -0.8f);
}

// The direct wave comes at time zero with its full peak, nothing ahead of
// it, and rings down with the wavelet's period; time zero may lie between
// samples, and the echoes keep their distance from it.
TEST(SceneModelTest, AirWaveStartsAtTimeZero)
{
    scene::TScene Scene = MakeScene();
    Scene.m_dAirAmplitude = 0.5;
    Scene.m_Timing.m_dGroundSample = 30.25;
    const std::vector<float> Trace = Scene.TraceAt(0);
    for (unsigned s = 0; s <= 30; ++s)
        EXPECT_EQ(Trace[s], 0.0f) << s;
    for (unsigned s : {31u, 32u, 35u, 40u, 100u})
    {
        const double d = s - 30.25;
        EXPECT_NEAR(Trace[s], 0.5 * std::cos(2 * M_PI * d / 8) * std::exp(-d / 8), 1e-6) << s;
    }
    EXPECT_EQ(Trace[255], 0.0f) << "rung down";
    EXPECT_DOUBLE_EQ(Scene.EchoSample(0, 0), 30.25);
    EXPECT_NEAR(Scene.EchoSample(0, 0.6), 111.65483187881945, 1e-9);
}

// Noise is bounded, and the same for the same position, so that a test can
// measure a trace twice.
TEST(SceneModelTest, NoiseIsRepeatable)
{
    scene::TScene Scene = MakeScene();
    Scene.m_dNoise = 0.01;
    const std::vector<float> Trace = Scene.TraceAt(0.5);
    EXPECT_EQ(Scene.TraceAt(0.5), Trace);
    EXPECT_NE(Scene.TraceAt(0.52), Trace);
    float fLargest = 0;
    for (float f : Trace)
        fLargest = std::max(fLargest, std::fabs(f));
    EXPECT_LE(fLargest, 0.01f);
    EXPECT_GT(fLargest, 0.005f);
    Scene.m_uNoiseSeed = 2;
    EXPECT_NE(Scene.TraceAt(0.5), Trace);
}

// The lines of a grid run along X or along Y over the surface. An object
// beside the line is met at its slant distance; along the line the bistatic
// path is a profile's, whichever way the antenna moves.
TEST(SceneModelTest, ObjectsAtPlacesOnTheSurface)
{
    scene::TScene Scene = MakeScene();
    scene::TBuriedObject Object;
    Object.m_dPosition = 1.0;
    Object.m_dY = 2.0;
    Object.m_dDepth = 0.5;
    Scene.m_Objects.push_back(Object);
    scene::TScene Profile = MakeScene();
    Object.m_dY = 0;
    Profile.m_Objects.push_back(Object);
    EXPECT_EQ(Scene.TraceAt({1.0, 2.0, false}), Profile.TraceAt(1.0));
    EXPECT_EQ(Scene.TraceAt({1.0, 2.0, true}), Profile.TraceAt(1.0));
    EXPECT_EQ(Scene.TraceAt({1.25, 2.0, false}), Profile.TraceAt(1.25));
    EXPECT_EQ(Scene.TraceAt({1.0, 1.75, true}), Profile.TraceAt(1.25));
    // 0.25 m across the line: an object right below it at the slant depth.
    scene::TScene Slant = MakeScene();
    Object.m_dDepth = std::hypot(0.25, 0.5);
    Slant.m_Objects.push_back(Object);
    EXPECT_EQ(Scene.TraceAt({1.0, 1.75, false}), Slant.TraceAt(1.0));
    EXPECT_EQ(Scene.TraceAt({1.25, 2.0, true}), Slant.TraceAt(1.0));
    EXPECT_NE(Scene.TraceAt({1.0, 1.75, false}), Scene.TraceAt({1.0, 1.75, true}));
    EXPECT_EQ(Scene.RawTraceAt({1.0, 2.0, true}), Profile.RawTraceAt(1.0));

    // Noise belongs to the place: the same whichever way the antenna moves.
    scene::TScene Noise = MakeScene();
    Noise.m_dNoise = 0.01;
    EXPECT_EQ(Noise.TraceAt({0.5, 0.75, false}), Noise.TraceAt({0.5, 0.75, true}));
    EXPECT_NE(Noise.TraceAt({0.5, 0.75, false}), Noise.TraceAt({0.5, 0.5, false}));
}

TEST(SceneModelTest, RawSamplesAsTheCUSendsThem)
{
    scene::TScene Scene = MakeScene();
    Scene.m_dGroundAmplitude = 0.5;
    std::vector<int16_t> Raw = Scene.RawTraceAt(0);
    EXPECT_EQ(Raw[20], 16384);
    EXPECT_EQ(Raw[0], 0);
    // Full scale is the limit.
    Scene.m_dGroundAmplitude = -3;
    Raw = Scene.RawTraceAt(0);
    EXPECT_EQ(Raw[20], -32767);
}

TEST(SceneModelTest, WheelTraceSpacing)
{
    EXPECT_DOUBLE_EQ(scene::WheelTraceSpacing(10, 500), 0.02);
    EXPECT_DOUBLE_EQ(scene::WheelTraceSpacing(2, -250.3), 2 / 250.3);
}

} // namespace
