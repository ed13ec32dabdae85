#include "app/migration_filter.h"

#include "app/project.h"
#include "sim/scene/scene_model.h"

#include "support/apex_energy.h"
#include "support/filter_references.h"
#include "support/trace_geometry.h"
#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{

typedef std::vector<float> TBlock;

TBlock RandomBlock(unsigned N, unsigned n, unsigned uSeed)
{
    std::mt19937 Random(uSeed);
    std::uniform_real_distribution<float> Value(-1.0f, 1.0f);
    TBlock Block(size_t(N) * n);
    for (float& f : Block)
        f = Value(Random);
    return Block;
}

float Peak(const float* pTrace, unsigned uFirst, unsigned uLast)
{
    float fPeak = 0;
    for (unsigned s = uFirst; s < uLast; ++s)
        fPeak = std::max(fPeak, std::fabs(pTrace[s]));
    return fPeak;
}

class MigrationTest : public TTraceGeometryTest
{
protected:
    // Tables for blocks of N traces.
    void Prepare(unsigned N)
    {
        TMigrationFilter::PrepareMigrationCoefs(m_Project, N, m_Table, m_Aperture);
    }

    void Migrate(TBlock& Block, unsigned N)
    {
        TMigrationFilter::ApplyMigration(Block.data(), N, m_Project, m_Table.Get(),
                                         m_Aperture.Get());
    }

    void MigrateAndRemoveBackground(TBlock& Block, unsigned N)
    {
        TMigrationFilter::ApplyMigrationAndDelmean(Block.data(), N, m_Project, m_Table.Get(),
                                                   m_Aperture.Get());
    }

    TMigrationFilter::TTable m_Table;
    TMigrationFilter::TTable m_Aperture;
};

// ---------------------------------------------------------------------------
// Geometry

TEST_F(MigrationTest, TraceSpacing)
{
    const struct
    {
        const char* m_pszWhat;
        TProjectType m_Type;
        TUnits m_Units;
        bool m_bSmall;
        double m_dInterval;
        double m_dPulsesPerMeter;
        double m_dSpacing;
    } Cases[] = {
        {"two whole pulses", PT_2D, UNITS_SI, false, 0.01, 250.3, 2 / 250.3},
        {"a hair below ten pulses", PT_2D, UNITS_SI, false, 0.0099999, 1000, 0.01},
        {"less than one pulse", PT_2D, UNITS_SI, false, 0.0001, 1000, 0.001},
        {"centimetres", PT_2D, UNITS_SI, true, 2, 1000, 0.02},
        {"a reversed wheel", PT_2D, UNITS_SI, false, 0.02, -500, 0.02},
        {"cross-section, inches", PT_ZEP, UNITS_IMP, true, 0.4, 1000, 0.01},
        {"grid, centimetres, no wheel", PT_3D, UNITS_SI, true, 25, 0, 0.25},
        {"grid, feet", PT_3D, UNITS_IMP, false, 0.5, 1000, 0.1524},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pszWhat);
        TProject::TSettings& S = Settings();
        S.m_ProjectType = Case.m_Type;
        S.m_Units = Case.m_Units;
        S.m_bSmall2D_LengthUnits = S.m_bSmallCS_LengthUnits = S.m_bSmall3D_LengthUnits =
            Case.m_bSmall;
        S.m_dPointIntervals[Case.m_Units][Case.m_bSmall] = Case.m_dInterval;
        S.m_dPointInterval = Case.m_dInterval;
        m_Wheel.m_dPulsesPerMeter = Case.m_dPulsesPerMeter;
        EXPECT_NEAR(TMigrationGeometry::Of(m_Project).m_dTraceSpacing, Case.m_dSpacing, 1e-12);
    }
}

TEST_F(MigrationTest, SampleDepthAndHalfSeparation)
{
    SetSamples(512, 25);
    SetGeometry(0.02, 500, 32, 4e-6, 100, 0.17);
    TMigrationGeometry G = TMigrationGeometry::Of(m_Project);
    EXPECT_EQ(G.m_szNSamples, 512u);
    EXPECT_EQ(G.m_szZSample, 25u);
    EXPECT_EQ(G.m_dVelocity, 100);
    EXPECT_EQ(G.m_fSampleDepth, 0.32f);
    EXPECT_EQ(G.m_fHalfSeparation, 4.25f);
    EXPECT_TRUE(G.IsUsable());

    // Feet per microsecond, and no ground sample known.
    SetSamples(512, -1);
    Settings().m_Units = UNITS_IMP;
    Settings().m_dPointIntervals[UNITS_IMP][false] = 0.02 / 0.3048;
    Settings().m_dVelocity = 100 / 0.3048;
    G = TMigrationGeometry::Of(m_Project);
    EXPECT_EQ(G.m_szZSample, 0u);
    EXPECT_NEAR(G.m_dVelocity, 100, 1e-12);
    EXPECT_EQ(G.m_fSampleDepth, 0.32f);

    // A wheel without pulses or a standing wave leaves nothing to migrate.
    m_Wheel.m_dPulsesPerMeter = 0;
    EXPECT_FALSE(TMigrationGeometry::Of(m_Project).IsUsable());
    m_Wheel.m_dPulsesPerMeter = 500;
    Settings().m_dVelocity = 0;
    EXPECT_FALSE(TMigrationGeometry::Of(m_Project).IsUsable());
}

// Only 2D, 3D and cross-section projects have a trace spacing; the tables are
// allocated before that is found out.
TEST_F(MigrationTest, AnImpossibleProjectTypeFails)
{
    SetSamples(8, 2);
    Settings().m_ProjectType = static_cast<TProjectType>(7);
    EXPECT_EQ(ErrorOf([&] { Prepare(3); }), "Failure condition at: settings , 217");
    EXPECT_NE(m_Table.Get(), nullptr);
    EXPECT_NE(m_Aperture.Get(), nullptr);
}

// ---------------------------------------------------------------------------
// Tables

// 8 samples, ground at 2, 3 traces; one sample is half a trace spacing deep
// (m = 0.5, so k = 1 and c = 9): aperture trunc(sqrt(9 - d^2 / 4)), travel
// time trunc(sqrt(4 o^2 + d^2) + 2) for a monostatic antenna.
TEST_F(MigrationTest, TablesByHand)
{
    SetSamples(8, 2);
    SetGeometry(0.01, 1000, 1, 1e-4, 100, 0);
    Prepare(3);
    const int* pTable = m_Table.Get();
    const int* pAperture = m_Aperture.Get();
    const int Apertures[6] = {3, 2, 2, 2, 2, 1};
    // By offset, rows 2 to 7; beyond the trace's end the time is the end, 8.
    const int Times[3][6] = {{2, 3, 4, 5, 6, 7}, {4, 4, 4, 5, 6, 7}, {6, 6, 6, 7, 7, 8}};
    for (unsigned s = 2; s < 8; ++s)
    {
        EXPECT_EQ(pAperture[s], Apertures[s - 2]) << "sample " << s;
        for (unsigned o = 0; o < 3; ++o)
            EXPECT_EQ(pTable[s * 3 + o], Times[o][s - 2]) << "sample " << s << ", offset " << o;
    }

    // Transmitter and receiver a trace spacing either side: the apex's echo
    // comes later than its sample.
    SetGeometry(0.01, 1000, 1, 1e-4, 100, 0.02);
    Prepare(3);
    EXPECT_EQ(m_Table.Get()[2 * 3], 4);
}

// ---------------------------------------------------------------------------
// Summation

// Travel times beyond the trace's end and more than 119 samples from the apex
// occur; the sums are those of the summation as it reads, to the bit.
TEST_F(MigrationTest, SumsAlongTheHyperbolas)
{
    const unsigned N = 48;
    const unsigned n = 200;
    SetSamples(n, 5);
    // m = 0.1: the aperture reaches 19 traces, the farthest times 190 samples.
    SetGeometry(0.01, 1000, 1, 2e-5, 100, 0.017);
    Settings().m_bMigration = true;
    Prepare(N);
    const TBlock Data = RandomBlock(N, n, 11);
    TBlock Expected(Data.size(), 0.0f);
    reference::MigrationSum(Data.data(), N, n, 5, m_Table.Get(), m_Aperture.Get(), Expected.data());
    TBlock Block = Data;
    Migrate(Block, N);
    EXPECT_EQ(Block, Expected);
    EXPECT_EQ(TMigrationFilter::m_m, Peak(Data.data(), 5, n));
    EXPECT_EQ(TMigrationFilter::m_m2, Peak(Expected.data(), 5, n));
}

// A table may hold times outside the trace: only 0 <= t < n, within 119
// samples of the apex, is summed; the divisor counts the whole aperture.
TEST_F(MigrationTest, TimesOutsideTheTraceAddNothing)
{
    const unsigned n = 128;
    SetSamples(n, 0);
    SetGeometry(0.01, 1000, 1, 2e-5, 100, 0);
    Settings().m_bMigration = true;
    std::vector<int> Table(n * 2);
    for (unsigned s = 0; s < n; ++s)
    {
        Table[s * 2] = int(s);
        Table[s * 2 + 1] = int(s);
    }
    const int OddTimes[5] = {-1, int(n), 2 + 119, 3 + 120, 0};
    for (unsigned s = 0; s < 5; ++s)
        Table[s * 2 + 1] = OddTimes[s];
    const std::vector<int> Aperture(n, 1);
    TBlock Block(n * 2);
    for (unsigned s = 0; s < n; ++s)
    {
        Block[s] = 1;
        Block[n + s] = float(s + 1) / 128;
    }
    TMigrationFilter::ApplyMigration(Block.data(), 2, m_Project, Table.data(), Aperture.data());
    const float Expected[6] = {
        0.5f, 0.5f, (1 + 122.0f / 128) / 2, 0.5f, (1 + 1.0f / 128) / 2, (1 + 6.0f / 128) / 2};
    for (unsigned s = 0; s < 6; ++s)
        EXPECT_EQ(Block[s], Expected[s]) << "sample " << s;
}

// The input peak is that of the first trace with data, the migrated peak that
// of trace 0.
TEST_F(MigrationTest, PeaksOfTheFirstTraceWithData)
{
    const unsigned N = 6;
    const unsigned n = 200;
    SetSamples(n, 5);
    SetGeometry(0.01, 1000, 1, 2e-5, 100, 0.017);
    Settings().m_bMigration = true;
    Prepare(N);
    TBlock Block = RandomBlock(N, n, 5);
    std::fill(Block.begin(), Block.begin() + 3 * n, 0.0f);
    const TBlock Data = Block;
    TBlock Expected(Data.size(), 0.0f);
    reference::MigrationSum(Data.data(), N, n, 5, m_Table.Get(), m_Aperture.Get(), Expected.data());
    Migrate(Block, N);
    EXPECT_EQ(TMigrationFilter::m_m, Peak(Data.data() + 3 * n, 5, n));
    const float fTrace0 = Peak(Expected.data(), 5, n);
    EXPECT_EQ(TMigrationFilter::m_m2, fTrace0 == 0 ? 1.0f : fTrace0);
}

// A trace is empty when its samples 0, Z + 1, Z + q, Z + 2q and Z + 3q are
// 0 (q a quarter of the samples below ground); a probe beyond the trace
// counts as 0 and reads nothing of the next trace.
TEST_F(MigrationTest, EmptyTraceProbes)
{
    const unsigned n = 8;
    SetSamples(n, 7);
    SetGeometry(0.01, 1000, 1, 2e-5, 100, 0);
    Settings().m_bMigration = true;
    Prepare(2);
    TBlock Block(2 * n, 0.0f);
    Block[n] = 5;
    Block[n + 7] = 0.25f;
    Migrate(Block, 2);
    EXPECT_EQ(TMigrationFilter::m_m, 0.25f);
}

// Traces whose probes all find 0 give an input peak of 0: whatever they hold
// elsewhere, the block comes back as zeros.
TEST_F(MigrationTest, AllTracesEmptyGivesZeros)
{
    const unsigned N = 10;
    const unsigned n = 200;
    SetSamples(n, 5);
    SetGeometry(0.01, 1000, 1, 2e-5, 100, 0.017);
    Settings().m_bMigration = true;
    Prepare(N);
    TBlock Block(N * n, 0.0f);
    for (unsigned i = 0; i < N; ++i)
        Block[i * n + 20] = 0.5f;
    MigrateAndRemoveBackground(Block, N);
    EXPECT_EQ(Block, TBlock(N * n, 0.0f));
}

// ---------------------------------------------------------------------------
// Without migration

// Off, or asked for on a geometry without steps: the block comes back as it
// was, but for the samples above the ground, which become 0.
TEST_F(MigrationTest, WithoutMigrationOnlyTheSamplesAboveTheGroundChange)
{
    const struct
    {
        const char* m_pszWhat;
        bool m_bMigration;
        double m_dPulsesPerMeter;
        double m_dVelocity;
    } Cases[] = {
        {"off", false, 1000, 100},
        {"a wheel without pulses", true, 0, 100},
        {"no velocity", true, 1000, 0},
    };
    const unsigned N = 12;
    const unsigned n = 64;
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pszWhat);
        SetSamples(n, 4);
        SetGeometry(0.01, Case.m_dPulsesPerMeter, 1, 2e-5, Case.m_dVelocity, 0.017);
        Settings().m_bMigration = Case.m_bMigration;
        Prepare(N);
        const TBlock Data = RandomBlock(N, n, 2);
        TBlock Block = Data;
        MigrateAndRemoveBackground(Block, N);
        for (unsigned i = 0; i < N; ++i)
            for (unsigned s = 0; s < n; ++s)
                ASSERT_EQ(Block[i * n + s], s < 4 ? 0.0f : Data[i * n + s])
                    << "trace " << i << ", sample " << s;
    }
}

// The background of trace i is the mean of the W traces before it, or of the
// first W while there are not that many; running sums from more than three
// traces, whole sums below.
TEST_F(MigrationTest, BackgroundWindows)
{
    const unsigned N = 20;
    const unsigned n = 16;
    const unsigned Z = 2;
    SetSamples(n, Z);
    for (int W : {10, 3, 1, 25})
    {
        SCOPED_TRACE(W);
        Settings().m_iDelmeanValue = W;
        const TBlock Data = RandomBlock(N, n, unsigned(W));
        TBlock Block = Data;
        MigrateAndRemoveBackground(Block, N);
        for (unsigned i = 0; i < N; ++i)
        {
            // Trace 5 with W = 10: traces 0 to 9; trace 15: traces 5 to 14.
            const unsigned uFirst = int(i) < W ? 0 : i - W;
            const unsigned uEnd = int(i) < W ? std::min(unsigned(W), N) : i;
            for (unsigned s = Z; s < n; ++s)
            {
                double dSum = 0;
                for (unsigned j = uFirst; j < uEnd; ++j)
                    dSum += Data[j * n + s];
                ASSERT_NEAR(Block[i * n + s], Data[i * n + s] - dSum / (uEnd - uFirst), 1e-5)
                    << "trace " << i << ", sample " << s;
            }
        }
    }
}

// The two steps alone give what the combined operation gives; the background
// step scales by the peaks the migration left.
TEST_F(MigrationTest, SeparateStepsMatchTheCombinedOne)
{
    const unsigned N = 30;
    const unsigned n = 200;
    SetSamples(n, 5);
    SetGeometry(0.01, 1000, 1, 2e-5, 100, 0.017);
    Settings().m_bMigration = true;
    Settings().m_iDelmeanValue = 5;
    Prepare(N);
    const TBlock Data = RandomBlock(N, n, 9);
    TBlock Combined = Data;
    MigrateAndRemoveBackground(Combined, N);
    TBlock Separate = Data;
    Migrate(Separate, N);
    TMigrationFilter::ApplyDelmean(Separate.data(), N, m_Project);
    EXPECT_EQ(Separate, Combined);

    TMigrationFilter::m_m2 = 0;
    TMigrationFilter::ApplyDelmean(Separate.data(), N, m_Project);
    EXPECT_EQ(Separate, TBlock(N * n, 0.0f));
}

// Each part alone is the combined operation with the other part's setting
// off, and leaves both settings as they were.
TEST_F(MigrationTest, EachPartAloneSwitchesTheOtherOffForTheCall)
{
    const unsigned N = 30;
    const unsigned n = 200;
    SetSamples(n, 5);
    SetGeometry(0.01, 1000, 1, 2e-5, 100, 0.017);
    Settings().m_bMigration = true;
    Settings().m_iDelmeanValue = 5;
    Prepare(N);
    const TBlock Data = RandomBlock(N, n, 9);
    TBlock Alone = Data;
    TMigrationFilter::ApplyMigrationOnly(Alone.data(), N, m_Project);
    Settings().m_iDelmeanValue = 0;
    TBlock Combined = Data;
    MigrateAndRemoveBackground(Combined, N);
    EXPECT_EQ(Alone, Combined);

    Settings().m_iDelmeanValue = 5;
    Alone = Data;
    TMigrationFilter::ApplyDelmeanOnly(Alone.data(), N, m_Project);
    EXPECT_TRUE(Settings().m_bMigration);
    EXPECT_EQ(5, Settings().m_iDelmeanValue);
    Settings().m_bMigration = false;
    Combined = Data;
    MigrateAndRemoveBackground(Combined, N);
    EXPECT_EQ(Alone, Combined);
}

// ---------------------------------------------------------------------------
// A buried object

// 96 traces 0.02 m apart (10 pulses of a wheel of 500 per metre), 256 samples
// of 32 x 4e-6 us with the ground at sample 20, an antenna of 0.17 m, and an
// object 0.6 m deep under trace 48 in ground of 100 m/us.
class BuriedObjectTest : public MigrationTest
{
protected:
    static constexpr unsigned N = 96;
    static constexpr unsigned n = 256;
    static constexpr unsigned APEX_TRACE = 48;

    void SetUp() override
    {
        MigrationTest::SetUp();
        m_Scene.m_Timing.m_uSamples = n;
        m_Scene.m_Timing.m_uFreqSteps = 32;
        m_Scene.m_Timing.m_dSysCal = 4e-6;
        m_Scene.m_Timing.m_dGroundSample = 20;
        m_Scene.m_Timing.m_dSeparation = 0.17;
        m_Scene.m_dVelocity = 100;
        const double dSpacing = scene::WheelTraceSpacing(10, 500);
        scene::TBuriedObject Object;
        Object.m_dPosition = APEX_TRACE * dSpacing;
        Object.m_dDepth = 0.6;
        m_Scene.m_Objects.push_back(Object);
        m_uApexSample = unsigned(std::lround(m_Scene.ApexSample(Object)));
        for (unsigned i = 0; i < N; ++i)
        {
            const std::vector<float> Trace = m_Scene.TraceAt(i * dSpacing);
            m_Block.insert(m_Block.end(), Trace.begin(), Trace.end());
        }
        SetSamples(n, 20);
        SetGeometry(0.02, 500, 32, 4e-6, 100, 0.17);
        Settings().m_bMigration = true;
    }

    // The share of the block's energy below the ground that lies within 3
    // traces and 5 samples of the apex.
    double ApexShare(const TBlock& Block) const
    {
        return ApexEnergyShare(Block.data(), N, n, 20, APEX_TRACE, m_uApexSample, 3, 5);
    }

    // Migrated as if the ground had that velocity.
    TBlock MigratedAt(double dVelocity)
    {
        Settings().m_dVelocity = dVelocity;
        Prepare(N);
        TBlock Block = m_Block;
        MigrateAndRemoveBackground(Block, N);
        return Block;
    }

    scene::TScene m_Scene;
    unsigned m_uApexSample = 0;
    TBlock m_Block;
};

TEST_F(BuriedObjectTest, MigrationCollapsesTheHyperbolaOntoItsApex)
{
    const double dBefore = ApexShare(m_Block);
    const double dSlow = ApexShare(MigratedAt(80));
    const double dRight = ApexShare(MigratedAt(100));
    const double dFast = ApexShare(MigratedAt(120));
    const std::string Shares = "apex share before " + std::to_string(dBefore) + ", at 0.8 v " +
                               std::to_string(dSlow) + ", at v " + std::to_string(dRight) +
                               ", at 1.2 v " + std::to_string(dFast);
    EXPECT_GT(dRight, dBefore) << Shares;
    EXPECT_GT(dRight, dSlow) << Shares;
    EXPECT_GT(dRight, dFast) << Shares;
    RecordProperty("ApexShares", Shares);
}

} // namespace
