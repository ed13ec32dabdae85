#include "app/filters.h"

#include "app/settings.h"

#include "support/filter_references.h"
#include "support/trace_geometry.h"
#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace
{

std::vector<float> RandomTrace(unsigned n, unsigned uSeed)
{
    std::mt19937 Random(uSeed);
    std::uniform_real_distribution<float> Value(-0.8f, 0.8f);
    std::vector<float> Trace(n);
    for (float& f : Trace)
        f = Value(Random);
    return Trace;
}

std::vector<float> Filtered(const std::vector<float>& In, bool bUseFIR, unsigned uHigh,
                            unsigned uLow)
{
    std::vector<float> Out(In.size(), 99.0f);
    DC_FIR_FilterTraceData(In.data(), Out.data(), unsigned(In.size()), bUseFIR, uHigh, uLow);
    return Out;
}

void ExpectNear(const std::vector<float>& Actual, const std::vector<double>& Expected,
                double dTolerance)
{
    ASSERT_EQ(Actual.size(), Expected.size());
    for (size_t i = 0; i < Actual.size(); ++i)
        EXPECT_NEAR(Actual[i], Expected[i], dTolerance) << "at " << i;
}

// ---------------------------------------------------------------------------
// DC removal

// 24 samples: samples 12 to 18 are the DC window, here all 0.5.
TEST(FiltersTest, DCRemovalClampsWithItsTolerance)
{
    const struct
    {
        float m_fIn;
        float m_fOut;
    } Cases[] = {
        {2.0f, 1.0f},
        {-0.7f, -1.0f},
        {-0.5f, -1.0f},
        {1.50005f, 1.50005f - 0.5f},
        {0.25f, -0.25f},
        {1.5f, 1.0f},
        {-0.49995f, -0.49995f - 0.5f},
    };
    std::vector<float> In(24, 0.5f);
    unsigned uAt = 0;
    for (const auto& Case : Cases)
        In[uAt++] = Case.m_fIn;
    EXPECT_EQ(DC_Level(In.data(), 24), 0.5);
    const std::vector<float> Out = Filtered(In, false, 25, 5);
    uAt = 0;
    for (const auto& Case : Cases)
        EXPECT_EQ(Out[uAt++], Case.m_fOut) << "in " << Case.m_fIn;
    for (unsigned s = 12; s < 19; ++s)
        EXPECT_EQ(Out[s], 0.0f);
}

TEST(FiltersTest, DCLevelWindow)
{
    std::vector<float> Ramp(40);
    for (unsigned s = 0; s < Ramp.size(); ++s)
        Ramp[s] = float(s);
    const struct
    {
        unsigned m_n;
        double m_dLevel;
    } Cases[] = {
        {11, 0},  // too short
        {12, 6},  // sample 6 alone
        {13, 6},  // odd: from the middle sample, without the last six
        {24, 15}, // samples 12 to 18
        {25, 15}, // samples 12 to 18
        {40, 27}, // samples 20 to 34
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(DC_Level(Ramp.data(), Case.m_n), Case.m_dLevel) << Case.m_n << " samples";
}

TEST(FiltersTest, ShortTracesAreLeftUnwritten)
{
    EXPECT_EQ(Filtered(std::vector<float>(11, 0.5f), false, 25, 5), std::vector<float>(11, 99.0f));
    EXPECT_EQ(Filtered(std::vector<float>(), true, 25, 5), std::vector<float>());
}

// ---------------------------------------------------------------------------
// Band filter

TEST(FiltersTest, BandFilterByHand)
{
    const struct
    {
        const char* m_pszWhat;
        std::vector<float> m_In;
        unsigned m_uHigh;
        unsigned m_uLow;
        std::vector<double> m_Out;
    } Cases[] = {
        // High-pass over 3: means 1.5, 2, ..., 6, 6.5 at the ends; low-pass
        // over 3 of {-0.5, 0, 0, 0, 0, 0, 0.5}.
        {"ramp", {1, 2, 3, 4, 5, 6, 7}, 2, 3, {-0.25, -1.0 / 6, 0, 0, 0, 1.0 / 6, 0.25}},
        // High-pass {0, 0, -1, 2, -1, 0, 0}, low-pass over 1 keeps it.
        {"impulse, high-pass only", {0, 0, 0, 3, 0, 0, 0}, 3, 1, {0, 0, -1, 2, -1, 0, 0}},
        {"impulse", {0, 0, 0, 3, 0, 0, 0}, 3, 2, {0, -1.0 / 3, 1.0 / 3, 0, 1.0 / 3, -1.0 / 3, 0}},
        // A window wider than the trace: means (x0..x2)/3, (x0..x3)/4,
        // (x1..x3)/3, (x2..x3)/2, as the stages run.
        {"wide window", {1, 2, 4, 8}, 4, 1, {1 - 7.0 / 3, 2 - 15.0 / 4, 4 - 14.0 / 3, 8 - 6.0}},
        // A half-width at the trace's length is cut to it.
        {"window beyond the trace",
         {1, 2, 4, 8},
         8,
         1,
         {1 - 15.0 / 4, 2 - 14.0 / 3, 4 - 6.0, 8 - 8.0}},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pszWhat);
        ExpectNear(Filtered(Case.m_In, true, Case.m_uHigh, Case.m_uLow), Case.m_Out, 1e-6);
    }
}

TEST(FiltersTest, BandFilterRemovesAConstant)
{
    const std::vector<float> Out = Filtered(std::vector<float>(512, 0.3f), true, 25, 5);
    for (float f : Out)
        EXPECT_NEAR(f, 0.0f, 1e-7);
}

// The running sums give the windowed means of the plain form, up to rounding,
// at every width the settings allow and at odd widths.
TEST(FiltersTest, BandFilterMatchesTheWindowedMeans)
{
    const std::vector<float> In = RandomTrace(512, 7);
    for (unsigned uHigh : {10u, 25u, 50u})
        for (unsigned uLow : {1u, 5u, 20u})
        {
            std::vector<float> Expected(In.size());
            reference::BandFilter(In.data(), Expected.data(), 512, uHigh, uLow);
            const std::vector<float> Out = Filtered(In, true, uHigh, uLow);
            for (unsigned s = 0; s < 512; ++s)
                ASSERT_NEAR(Out[s], Expected[s], 1e-6) << uHigh << "/" << uLow << " at " << s;
        }
}

// Threads filtering at once each get their own trace's result: the shared
// scratch trace is used by one at a time.
TEST(FiltersTest, BandFilterOnSeveralThreads)
{
    const unsigned THREADS = 4;
    std::vector<std::vector<float>> Inputs;
    std::vector<std::vector<float>> Expected;
    for (unsigned t = 0; t < THREADS; ++t)
    {
        Inputs.push_back(RandomTrace(2048, 100 + t));
        Expected.push_back(Filtered(Inputs.back(), true, 25, 5));
    }
    std::vector<char> Same(THREADS, true);
    std::vector<std::thread> Threads;
    for (unsigned t = 0; t < THREADS; ++t)
        Threads.emplace_back(
            [&, t]
            {
                for (int iRound = 0; iRound < 50; ++iRound)
                    if (Filtered(Inputs[t], true, 25, 5) != Expected[t])
                        Same[t] = false;
            });
    for (std::thread& Thread : Threads)
        Thread.join();
    for (unsigned t = 0; t < THREADS; ++t)
        EXPECT_TRUE(Same[t]) << "thread " << t;
}

// ---------------------------------------------------------------------------
// Resampling

TEST(FiltersTest, LinearMapRounding)
{
    TResampMap Map;
    Map.AllocateLinear(512, 256, true);
    ASSERT_EQ(Map.GetNOut(), 256u);
    EXPECT_EQ(Map.m_ValidRange.m_First, 0u);
    EXPECT_EQ(Map.m_ValidRange.m_Last, 256u);
    EXPECT_EQ(Map.m_ZeroIndex, 0);
    // The step 511 / 255 as a float is 2.0039215087890625.
    const struct
    {
        unsigned m_uOut;
        unsigned m_uIndex;
        float m_fFraction;
    } Cases[] = {
        {0, 0, 0.0f},
        {1, 2, 0.0039215087890625f},
        {2, 4, 0.007843017578125f},
        {128, 256, 0.501953125f},
        {254, 508, 0.996063232421875f},
        {255, 510, 1.0f},
    };
    for (const auto& Case : Cases)
    {
        EXPECT_EQ(Map.m_SrcIndices[Case.m_uOut], Case.m_uIndex) << "output " << Case.m_uOut;
        EXPECT_EQ(Map.m_Fractions[Case.m_uOut], Case.m_fFraction) << "output " << Case.m_uOut;
    }

    Map.AllocateLinear(300, 300, false);
    for (unsigned i = 0; i < 299; ++i)
    {
        ASSERT_EQ(Map.m_SrcIndices[i], i);
        ASSERT_EQ(Map.m_Fractions[i], 0.0f);
    }
    EXPECT_EQ(Map.m_SrcIndices[299], 298u);
    EXPECT_EQ(Map.m_Fractions[299], 1.0f);
}

// Fewer than two inputs or outputs have no step between them: refused, and
// the map stays as it was.
TEST(FiltersTest, LinearMapNeedsTwoInputsAndTwoOutputs)
{
    TResampMap Map;
    Map.AllocateLinear(5, 9, true);
    const struct
    {
        unsigned m_nIn;
        unsigned m_nOut;
    } Cases[] = {{5, 1}, {5, 0}, {1, 9}, {0, 9}, {1, 1}};
    for (const auto& Case : Cases)
    {
        EXPECT_EQ(ErrorTextOf([&] { Map.AllocateLinear(Case.m_nIn, Case.m_nOut, false); }),
                  "Verification failed: \"nIn >= 2 && nOut >= 2\".")
            << Case.m_nIn << " to " << Case.m_nOut;
        EXPECT_EQ(Map.GetNOut(), 9u);
        EXPECT_EQ(Map.m_SrcIndices[8], 3u);
    }
}

TEST(FiltersTest, ResampleData)
{
    const std::vector<float> In = {1, 2, 4, 8, 16};
    TResampMap Map;
    // Step 0.5: indices 0 0 1 1 2 2 3 3 3, fractions 0 .5 0 .5 0 .5 0 .5 1.
    Map.AllocateLinear(5, 9, true);
    std::vector<float> Out(9, 99.0f);
    Map.ResampleData(In.data(), Out.data());
    EXPECT_EQ(Out, std::vector<float>({1, 1.5f, 2, 3, 4, 6, 8, 12, 16}));
    // Outside the valid range the outputs are 0.
    Map.m_ValidRange = TSegment<unsigned>(2, 6);
    Map.ResampleData(In.data(), Out.data());
    EXPECT_EQ(Out, std::vector<float>({0, 0, 2, 3, 4, 6, 0, 0, 0}));

    // Each row as its formula gives it, on a trace of a view's sizes.
    const std::vector<float> Trace = RandomTrace(512, 3);
    for (unsigned nOut : {100u, 401u, 512u, 1000u})
    {
        Map.AllocateLinear(512, nOut, false);
        std::vector<float> Rows(nOut);
        std::vector<float> Expected(nOut);
        Map.ResampleData(Trace.data(), Rows.data());
        reference::Resample(Trace.data(), 512, Expected.data(), nOut);
        EXPECT_EQ(Rows, Expected) << nOut << " rows";
    }
}

TEST(FiltersTest, GetCoord)
{
    TResampMap Map;
    Map.AllocateLinear(5, 9, true);
    const struct
    {
        int m_iSample;
        int m_iOut;
    } Cases[] = {{-1, -1}, {0, 0}, {1, 2}, {2, 4}, {3, 6}, {4, 9}, {100, 9}};
    for (const auto& Case : Cases)
        EXPECT_EQ(Map.GetCoord(Case.m_iSample), Case.m_iOut) << "sample " << Case.m_iSample;
    // Before the first valid output's sample: -1.
    Map.m_ValidRange = TSegment<unsigned>(2, 9);
    EXPECT_EQ(Map.GetCoord(0), -1);
    EXPECT_EQ(Map.GetCoord(1), 2);
}

TEST(FiltersTest, DepthScaleAndRelease)
{
    TResampMap::TSettings Settings;
    Settings.m_szNSamples = 5;
    Settings.m_szNOutSamples = 9;
    Settings.m_iZeroSample = 2;
    TResampMap Map;
    Map.AllocateDepthScale(Settings, true);
    EXPECT_EQ(Map.GetNOut(), 9u);
    EXPECT_EQ(Map.m_ZeroIndex, 4);

    // A released map is empty: nothing to resample, nothing to look up.
    Map.Release();
    EXPECT_EQ(Map.GetNOut(), 0u);
    EXPECT_EQ(Map.m_Fractions.GetN(), 0u);
    EXPECT_FALSE(Map.m_ValidRange.IsValid());
    const float In[2] = {1, 2};
    float Out[1] = {99};
    Map.ResampleData(In, Out);
    EXPECT_EQ(Out[0], 99.0f);
    EXPECT_EQ(Map.GetCoord(0), 0);
}

// Depths of an antenna with 8 samples, separation 0.3 m, 10 frequency steps
// of 0.001 us, 100 m/us: a sample is 0.5 m of one-way path, and the depth of
// path c is sqrt(c (c + 0.3)).
class DepthRangeTest : public TTraceGeometryTest
{
protected:
    void SetUp() override
    {
        TTraceGeometryTest::SetUp();
        SetGeometry(0.01, 1000, 10, 0.001, 100, 0.3);
        m_Range.m_dSysCalTime = 0.001;
        m_Range.m_dSeparation = 0.3;
        m_Range.m_dVelocity = 100;
        m_Range.m_szNSamples = 8;
        m_Range.m_szNFreqSteps = 10;
    }

    static double Depth(double c)
    {
        return c < 0 ? -std::sqrt(c * (c - 0.3)) : std::sqrt(c * (c + 0.3));
    }

    TSegment<double> RangeFor(int iZ, unsigned uOut, bool bDepthMode)
    {
        SetSamples(8, iZ);
        m_Range.m_iZeroSample = iZ;
        m_Range.m_szNOutSamples = uOut;
        m_Range.m_bDepthMode = bDepthMode;
        m_Range.CalculateDepthRange(Settings(), PT_2D);
        return m_Range.m_DepthRange;
    }

    TResampMap::TSettings m_Range;
};

TEST_F(DepthRangeTest, SamplesZeroToTheEnd)
{
    const TSegment<double> Range = RangeFor(2, 4, false);
    EXPECT_NEAR(Range.m_First, Depth(-1.0), 1e-12);
    EXPECT_NEAR(Range.m_Last, Depth(3.0), 1e-12);
}

TEST_F(DepthRangeTest, DepthModeNarrowsToTheSamplesReached)
{
    const struct
    {
        const char* m_pszWhat;
        int m_iZ;
        unsigned m_uOut;
        // The samples the outputs reach, [first, last).
        int m_iFirst;
        int m_iLast;
    } Cases[] = {
        // Outputs at -1.14, -0.07, 1.00 and 2.07 m: the two above the ground
        // skipped, the others on samples 3 and 5.
        {"ground at 2", 2, 4, 3, 6},
        // Forty outputs from the ground down: samples 0 to 6, and the first
        // output on sample 7, the last, ends the loop.
        {"ground at 0", 0, 40, 0, 7},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pszWhat);
        const TSegment<double> Range = RangeFor(Case.m_iZ, Case.m_uOut, true);
        EXPECT_NEAR(Range.m_First, Depth(0.5 * (Case.m_iFirst - Case.m_iZ)), 1e-12);
        EXPECT_NEAR(Range.m_Last, Depth(0.5 * (Case.m_iLast - Case.m_iZ)), 1e-12);
    }
}

// No output reaches a sample: the range of samples 1 and 0.
TEST_F(DepthRangeTest, NoOutputReachedGivesSamplesOneAndZero)
{
    const TSegment<double> Range = RangeFor(8, 4, true);
    EXPECT_NEAR(Range.m_First, Depth(0.5 * (1 - 8)), 1e-12);
    EXPECT_NEAR(Range.m_Last, Depth(0.5 * (0 - 8)), 1e-12);
}

// ---------------------------------------------------------------------------
// Time gain

// A map of 8 rows onto 8 samples: row i shows sample i, the last sample 7.
class TimeGainTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Map.AllocateLinear(8, 8, true);
        m_Gains.SetN(10, true);
        std::fill(m_Gains.GetDataPtr(), m_Gains.GetDataPtr() + 10, 7.0f);
    }

    std::vector<float> Gains() const
    {
        return std::vector<float>(m_Gains.GetDataPtr(), m_Gains.GetDataPtr() + m_Gains.GetN());
    }

    TResampMap m_Map;
    TTimeGainFilter m_Gains;
};

TEST_F(TimeGainTest, GainsByHand)
{
    // K = 0.5 x 2 = 1: linear rate 255 / 255 = 1, exponential rate 51 / 255 =
    // 0.2; start at sample 2.
    m_Gains.Generate(m_Map, 0.5, 255, 51, 2, 2);
    const std::vector<double> Expected = {1, 1, 1, 1.2214028 + 1, 1.4918247 + 2, 1.8221188 + 3,
                                          2.2255409 + 4, 2.7182818 + 5,
                                          // Beyond the map's rows: untouched.
                                          7, 7};
    ExpectNear(Gains(), Expected, 2e-6);
}

// A curve shorter than the map gets its own rows and nothing beyond them.
TEST_F(TimeGainTest, ACurveShorterThanTheMap)
{
    TTimeGainFilter Short;
    Short.SetN(4, true);
    Short.Generate(m_Map, 0.5, 255, 51, 2, 2);
    EXPECT_NEAR(Short[3], 1.2214028 + 1, 2e-6);
}

TEST_F(TimeGainTest, OffGivesOneEverywhere)
{
    m_Gains.Generate(m_Map, 0.5, 255, 51, 2, 0);
    EXPECT_EQ(Gains(), std::vector<float>(10, 1.0f));
}

TEST_F(TimeGainTest, StartAboveTheFirstSample)
{
    m_Gains.Generate(m_Map, 0.5, 255, 51, -3, 2);
    EXPECT_NEAR(m_Gains[0], std::exp(0.6) + 3, 2e-6);
}

TEST_F(TimeGainTest, OutsideTheValidRangeGainIsOne)
{
    m_Map.m_ValidRange = TSegment<unsigned>(4, 6);
    m_Gains.Generate(m_Map, 0.5, 255, 51, 2, 2);
    ExpectNear(Gains(), {1, 1, 1, 1, 1.4918247 + 2, 1.8221188 + 3, 1, 1, 7, 7}, 2e-6);
}

// The exponential part stops at e^10 while the linear part keeps growing;
// a gain below 1 is raised to 1.
TEST_F(TimeGainTest, CapAndFloor)
{
    TResampMap Map;
    Map.AllocateLinear(16, 16, true);
    TTimeGainFilter Gains;
    Gains.SetN(16, true);
    // Exponential rate 1, linear rate 100 / 255.
    Gains.Generate(Map, 1, 100, 255, 0, 1);
    const double A = 100.0 / 255;
    EXPECT_NEAR(Gains[9], std::exp(9.0) + 9 * A, 1e-2);
    EXPECT_NEAR(Gains[10], std::exp(10.0) + 10 * A, 1e-2);
    EXPECT_NEAR(Gains[12], std::exp(10.0) + 12 * A, 1e-2);
    EXPECT_NEAR(Gains[14] - Gains[12], 2 * A, 1e-2);

    // A negative linear rate would pull the gain below 1.
    Gains.Generate(Map, 1, -2550, 0, 0, 1);
    EXPECT_EQ(Gains[0], 1.0f);
    EXPECT_EQ(Gains[5], 1.0f);
}

// ---------------------------------------------------------------------------
// Blocks

TEST(FiltersTest, BackgroundRemovalByHand)
{
    const std::vector<float> Block = {1, 2, 3, 4, 5, 6, 7, 8};
    const struct
    {
        unsigned m_uWindow;
        std::vector<double> m_Out;
    } Cases[] = {
        // Half-width 0: no trace summed, nothing subtracted.
        {0, {1, 2, 3, 4, 5, 6, 7, 8}},
        {1, {1, 2, 3, 4, 5, 6, 7, 8}},
        // Half-width 1: the trace before and the trace itself, the former
        // already corrected.
        {2, {0, 0, 1.5, 2, 1.75, 2, 2.625, 3}},
        {3, {0, 0, 1.5, 2, 1.75, 2, 2.625, 3}},
        // The window is at most the block: half-width 2.
        {100, {-1, -1, 2.0 / 3, 1, 5 - 35.0 / 12, 2.5, 3.75, 8 - 11.5 / 3}},
    };
    for (const auto& Case : Cases)
    {
        std::vector<float> Data = Block;
        BKGRRemoval(Data.data(), 4, 2, Case.m_uWindow);
        SCOPED_TRACE(Case.m_uWindow);
        ExpectNear(Data, Case.m_Out, 1e-6);
    }
}

TEST(FiltersTest, FirstArrivalLandsOnSample35)
{
    const unsigned n = 40;
    const struct
    {
        const char* m_pszWhat;
        std::vector<std::pair<unsigned, float>> m_Samples;
        // How far the trace moves towards its end.
        int m_iShift;
    } Cases[] = {
        {"late", {{38, 1.0f}, {39, -0.2f}}, -3},
        {"early", {{30, -1.0f}, {31, 0.3f}}, 5},
        {"on time", {{35, 1.0f}}, 0},
        {"at sample 0", {{0, 1.0f}, {4, 0.75f}}, 35},
        // Half the peak exactly does not count.
        {"half the peak", {{10, 0.5f}, {20, -1.0f}, {21, 0.6f}}, 15},
        {"all zero", {}, 0},
    };
    std::vector<float> Block;
    for (const auto& Case : Cases)
    {
        std::vector<float> Trace(n, 0.0f);
        for (const auto& Sample : Case.m_Samples)
            Trace[Sample.first] = Sample.second;
        Block.insert(Block.end(), Trace.begin(), Trace.end());
    }
    ApplyAutoFirstArrival(Block.data(), unsigned(std::size(Cases)), n);
    for (size_t c = 0; c < std::size(Cases); ++c)
    {
        SCOPED_TRACE(Cases[c].m_pszWhat);
        std::vector<float> Expected(n, 0.0f);
        for (const auto& Sample : Cases[c].m_Samples)
        {
            const int iAt = int(Sample.first) + Cases[c].m_iShift;
            if (iAt >= 0 && iAt < int(n))
                Expected[iAt] = Sample.second;
        }
        EXPECT_EQ(std::vector<float>(Block.begin() + c * n, Block.begin() + (c + 1) * n), Expected);
    }
}

} // namespace
