// The migration screen on the simulated unit: the background slider's
// mapping, the refusal of the time mode, the temporary project's life, the
// values handed back only on exit, migration and overlay never on together,
// the material that follows the velocity, and the fit of a hyperbola that
// the simulated CU's radar placed for a known velocity.

#include "app/migration_screen.h"

#include "app/custom_controls.h"
#include "app/data_buffer.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"

#include "support/apex_energy.h"
#include "support/app_screen_fixture.h"
#include "support/cu_link_fixture.h"
#include "support/migration_bench.h"
#include "support/ytl_text.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace migration_bench;

bool IsOnDisk(const std::string& Path)
{
    return std::filesystem::exists(Path);
}

// The disk's entries whose names begin with the temporary project's.
std::vector<std::string> TemporaryFiles()
{
    std::vector<std::string> Names;
    for (const auto& Entry : std::filesystem::directory_iterator(DISK))
    {
        const std::string Name = Entry.path().filename().string();
        if (Name.rfind(TMigrationScreen::PROJECT_NAME, 0) == 0)
            Names.push_back(Name);
    }
    return Names;
}

// Keys that turn a knob edit of steps 10 and 1 by the delta; bReversed when a
// right turn lowers the value.
std::vector<SDLKey> TurnKeys(int iDelta, bool bReversed)
{
    const bool bRight = (iDelta > 0) != bReversed;
    std::vector<SDLKey> Keys(size_t(std::abs(iDelta) / 10), bRight ? SDLK_UP : SDLK_DOWN);
    Keys.insert(Keys.end(), size_t(std::abs(iDelta) % 10), bRight ? SDLK_RIGHT : SDLK_LEFT);
    return Keys;
}

// ---------------------------------------------------------------------------
// The screen under a script

// The migration screen, its ring readable.
class TTestMigrationScreen : public TScriptedMeasScreen<TMigrationScreen>
{
public:
    explicit TTestMigrationScreen(TSettings& Caller) : TScriptedMeasScreen(Caller) {}

    // The ring's traces 0 ... N - 1, their rows one after the other.
    std::vector<float> RingBlock(unsigned N) const
    {
        const unsigned R = m_ResampMap.GetNOut();
        std::vector<float> Block;
        for (unsigned t = 0; t < N; ++t)
        {
            const float* pSlot = g_ProjectDeviceGlobals.m_DataBuffer.GetSlot(t);
            Block.insert(Block.end(), pSlot, pSlot + R);
        }
        return Block;
    }
};

// ---------------------------------------------------------------------------
// The fixture

// The migration screen on its bench.
class MigrationScreen : public TMigrationBenchTest
{
protected:
    typedef TTestMigrationScreen::TStep TStep;

    void TearDown() override
    {
        m_pMigration.reset();
        TMigrationBenchTest::TearDown();
    }

    TTestMigrationScreen& Screen()
    {
        if (!m_pMigration)
            m_pMigration = std::make_unique<TTestMigrationScreen>(m_Caller);
        return *m_pMigration;
    }

    int Run(std::initializer_list<TStep> Steps)
    {
        for (const TStep& Step : Steps)
            Screen().m_Steps.push_back(Step);
        return Screen().Run();
    }

    TStep Click(unsigned uID)
    {
        return Do([this, uID] { Screen().OnClick(Screen().m_Interface[uID]); });
    }

    // A recording of uTraces traces at the wheel speed (pulses per second),
    // stopped and finished. The wheel turns only once the CU streams, so
    // that the first trace lies at the start of the profile.
    std::vector<TStep> Record(unsigned uTraces, unsigned uWheelSpeed = 2000)
    {
        return {Click(CONTROL_START_STOP),
                [this] { return Sim().Request("get streaming") == "1"; },
                Do([this, uTraces, uWheelSpeed] { WalkTraces(Sim(), uTraces, uWheelSpeed); }),
                [this, uTraces] { return Screen().TraceCount() >= uTraces; },
                Do([this] { Screen().OnClick(Screen().m_Interface[CONTROL_START_STOP]); }),
                [this] { return Screen().m_bFinished; }};
    }

    // A step that presses and releases the key and waits until the loop has
    // taken both events, so that the next step sees the key's effect and runs
    // in the same loop.
    static TStep Turn(SDLKey Key)
    {
        auto pPushed = std::make_shared<bool>(false);
        return [Key, pPushed]
        {
            if (!*pPushed)
                PushKeys({Key});
            *pPushed = true;
            SDL_Event Events[4];
            return SDL_PeepEvents(Events, 4, SDL_PEEKEVENT, SDL_ALLEVENTS) == 0;
        };
    }

    // An edit of the control through its knob: the keys the function gives
    // when the edit starts, one per idle pass of the editor, each followed by
    // the check, then the push that ends it.
    TStep Edit(unsigned uID, std::function<std::vector<SDLKey>()> Keys,
               std::function<void()> Check = nullptr)
    {
        return [this, uID, Keys, Check]
        {
            std::deque<TStep>& Steps = Screen().m_Steps;
            Steps.push_front(Do([] { PushKey(SDLK_RETURN); }));
            const std::vector<SDLKey> Turns = Keys();
            for (auto Key = Turns.rbegin(); Key != Turns.rend(); ++Key)
            {
                if (Check)
                    Steps.push_front(Do(Check));
                Steps.push_front(Turn(*Key));
            }
            T_SDL_Control* pControl = Screen().m_Interface[uID];
            pControl->SetFocus();
            Screen().OnPush(pControl);
            return true;
        };
    }

    std::unique_ptr<TTestMigrationScreen> m_pMigration;
};

} // namespace

// ---------------------------------------------------------------------------
// The background slider

// 2 (the slider's low end) and 0 are off; the slider and the window add up
// to 83, the window kept within 3 to 80.
TEST(MigrationSliders, BackgroundSliderAndWindowAddUpTo83)
{
    const struct
    {
        int iSlider;
        int iDelmean;
    } FromSlider[] = {{2, 0}, {0, 0}, {3, 80}, {80, 3}, {50, 33}, {1, 80}, {90, 3}};
    for (const auto& Case : FromSlider)
        EXPECT_EQ(DelmeanFromSlider(Case.iSlider), Case.iDelmean) << Case.iSlider;
    const struct
    {
        int iDelmean;
        int iSlider;
    } FromWindow[] = {{0, 0}, {3, 80}, {80, 3}, {33, 50}, {1, 80}, {100, 3}};
    for (const auto& Case : FromWindow)
        EXPECT_EQ(SliderFromDelmean(Case.iDelmean), Case.iSlider) << Case.iDelmean;
    EXPECT_DOUBLE_EQ(ContrastGain(0), 0.3);
    EXPECT_NEAR(ContrastGain(20), 2.4187, 1e-4);
}

// ---------------------------------------------------------------------------
// The screen's run

// A caller in time mode gets the refusal and 6; nothing is recorded and
// nothing handed back.
TEST_F(MigrationScreen, TheTimeModeIsRefused)
{
    m_Caller.m_AcqMode = AM_TIME;
    const TSettings Before = m_Caller;
    PushKeys({SDLK_RETURN});
    EXPECT_EQ(6, Run({}));
    EXPECT_EQ("0", Sim().Request("get traces"));
    EXPECT_TRUE(m_Caller == Before);
    EXPECT_EQ(Before.m_iContrastValue, m_Caller.m_iContrastValue);
}

// A leftover of the temporary project goes at activation; the display values
// stay in the screen until the exit hands them back, with the caller's own
// material, its velocity and migration off; the exit deletes the project.
TEST_F(MigrationScreen, TheValuesGoBackOnlyThroughTheExit)
{
    std::filesystem::create_directory(DISK + TMigrationScreen::PROJECT_NAME);
    std::filesystem::create_directory(DISK + TMigrationScreen::PROJECT_NAME + "/old");
    const TSettings Before = m_Caller;
    std::deque<TStep> Steps = {Do([] { EXPECT_FALSE(IsOnDisk(DISK + "projectNoSave/old")); })};
    Append(Steps, Record(20));
    Steps.push_back(Edit(CONTROL_CONTRAST,
                         [] {
                             return std::vector<SDLKey>{SDLK_RIGHT, SDLK_RIGHT};
                         }));
    Steps.push_back(Do(
        [this, Before]
        {
            EXPECT_EQ(Before.m_iContrastValue + 4, Screen().m_Project.m_Settings.m_iContrastValue);
            EXPECT_EQ(Before.m_iContrastValue, m_Caller.m_iContrastValue);
            EXPECT_FALSE(TemporaryFiles().empty());
        }));
    Steps.push_back(Click(CONTROL_MEAS_EXIT));
    Screen().m_Steps = Steps;
    EXPECT_EQ(1, Screen().Run());
    EXPECT_EQ(Before.m_iContrastValue + 4, m_Caller.m_iContrastValue);
    EXPECT_EQ(Before.m_iDelmeanValue, m_Caller.m_iDelmeanValue);
    EXPECT_EQ(Before.m_iTimeGainValue, m_Caller.m_iTimeGainValue);
    EXPECT_EQ(Before.m_pMaterial, m_Caller.m_pMaterial);
    EXPECT_EQ(VELOCITY, m_Caller.m_dVelocity);
    EXPECT_FALSE(m_Caller.m_bMigration);
    EXPECT_EQ(std::vector<std::string>(), TemporaryFiles());
}

// The next profile starts at once in a fresh temporary project that keeps
// the display values and the velocity.
TEST_F(MigrationScreen, ANewProfileKeepsTheDisplayValues)
{
    std::deque<TStep> Steps;
    Append(Steps, Record(40));
    Steps.push_back(Edit(CONTROL_CONTRAST, [] { return std::vector<SDLKey>{SDLK_RIGHT}; }));
    Steps.push_back(Click(CONTROL_OVERLAY_SWITCH));
    Steps.push_back(Edit(CONTROL_MIGRATION_VELOCITY, [] { return std::vector<SDLKey>{SDLK_UP}; }));
    Steps.push_back(Click(CONTROL_NEW_PROFILE));
    Steps.push_back(Do(
        [this]
        {
            EXPECT_FALSE(Screen().m_bFinished);
            EXPECT_TRUE(Screen().HasMeasThread());
            EXPECT_LT(Screen().TraceCount(), 40u);
        }));
    // The recording runs already: the rest of a recording's steps.
    std::vector<TStep> Rest = Record(20);
    Rest.erase(Rest.begin());
    Append(Steps, Rest);
    Steps.push_back(Do(
        [this]
        {
            const TProject::TSettings& S = Screen().m_Project.m_Settings;
            EXPECT_EQ(m_Caller.m_iContrastValue + 2, S.m_iContrastValue);
            EXPECT_EQ(VELOCITY + 10, S.m_dVelocity);
            // The overlay stays on through the next recording.
            EXPECT_TRUE(Screen().m_bHyperbola);
        }));
    Steps.push_back(Click(CONTROL_MEAS_EXIT));
    Screen().m_Steps = Steps;
    EXPECT_EQ(1, Screen().Run());
    EXPECT_EQ(VELOCITY + 10, m_Caller.m_dVelocity);
}

// An error closes the screen with 6 and leaves the temporary project on the
// disk for the next activation to delete.
TEST_F(MigrationScreen, AfterAnErrorTheTemporaryProjectStays)
{
    const TSettings Before = m_Caller;
    EXPECT_EQ(
        6, Run({Click(CONTROL_START_STOP), [this] { return Sim().Request("get streaming") == "1"; },
                Do([this] { Sim().Request("wheel-speed 2000"); }),
                [this] { return Screen().TraceCount() >= 10; },
                Do([this] { Sim().Request("mute on"); }),
                [this]
                {
                    if (!Screen().HasLinkError())
                        return false;
                    PushKeys({SDLK_RETURN});
                    return true;
                }}));
    Sim().Request("mute off");
    EXPECT_TRUE(IsOnDisk(DISK + "projectNoSave.qv3"));
    EXPECT_TRUE(m_Caller == Before);
}

// The overlay and migration switch each other off: the velocity slider with
// either, the overlay's apex buttons with the overlay only; the caller gets
// migration on only when it was on at the exit.
TEST_F(MigrationScreen, MigrationAndOverlayAreNeverOnTogether)
{
    const auto State = [this](bool bMigration, bool bOverlay)
    {
        TTestMigrationScreen& S = Screen();
        EXPECT_EQ(bMigration, S.m_bMigration);
        EXPECT_EQ(bMigration, S.m_Project.m_Settings.m_bMigration);
        EXPECT_EQ(bMigration, S.m_pMeasView->m_bWholeRedraw);
        EXPECT_EQ(bOverlay, S.m_bHyperbola);
        EXPECT_EQ(bOverlay, S.IsEnabled(CONTROL_OVERLAY_X));
        EXPECT_EQ(bOverlay, S.IsEnabled(CONTROL_OVERLAY_Y));
        EXPECT_EQ(bMigration || bOverlay, S.IsEnabled(CONTROL_MIGRATION_VELOCITY));
        EXPECT_EQ(std::string("Migration ") + (bMigration ? "On" : "Off"),
                  S.TextOf(CONTROL_MIGRATION));
        EXPECT_EQ(std::string("Hyperbola ") + (bOverlay ? "On" : "Off"),
                  S.TextOf(CONTROL_OVERLAY_SWITCH));
    };
    std::deque<TStep> Steps = {Do(
        [this]
        {
            // Nothing to fit before a run has finished.
            EXPECT_FALSE(Screen().IsEnabled(CONTROL_MIGRATION));
            EXPECT_FALSE(Screen().IsEnabled(CONTROL_OVERLAY_SWITCH));
        })};
    Append(Steps, Record(30));
    Append(Steps,
           std::vector<TStep>{Do([State] { State(false, false); }), Click(CONTROL_OVERLAY_SWITCH),
                              Do([State] { State(false, true); }), Click(CONTROL_MIGRATION),
                              Do([State] { State(true, false); }), Click(CONTROL_OVERLAY_SWITCH),
                              Do([State] { State(false, true); }), Click(CONTROL_MIGRATION),
                              Do([State] { State(true, false); }), Click(CONTROL_MEAS_EXIT)});
    Screen().m_Steps = Steps;
    EXPECT_EQ(1, Screen().Run());
    EXPECT_TRUE(m_Caller.m_bMigration);
}

// Velocities beyond the caller's material switch the material to the
// user-defined one and back; the label follows. Without a user-defined
// material the slider keeps to the caller's.
TEST_F(MigrationScreen, TheMaterialFollowsTheVelocity)
{
    const TMaterial* pOwn = m_Caller.m_pMaterial;
    const auto Label = [this] { return Screen().TextOf(CONTROL_MATERIAL_LABEL); };
    std::deque<TStep> Steps;
    Append(Steps, Record(20));
    Steps.push_back(Click(CONTROL_OVERLAY_SWITCH));
    Steps.push_back(Edit(
        CONTROL_MIGRATION_VELOCITY,
        [] {
            return std::vector<SDLKey>{SDLK_UP, SDLK_UP, SDLK_UP, SDLK_DOWN};
        },
        [this, pOwn, Label]
        {
            const TProject::TSettings& S = Screen().m_Project.m_Settings;
            const bool bOwn = S.m_dVelocity <= 173;
            EXPECT_EQ(bOwn, S.m_pMaterial == pOwn) << S.m_dVelocity;
            EXPECT_NE(std::string::npos, Label().find(bOwn ? "Dry sand" : "User-defined"))
                << Label();
        }));
    // The depth scale and the overlay follow the velocity the edit ended with.
    Steps.push_back(Do(
        [this]
        {
            const TTestMigrationScreen& S = Screen();
            EXPECT_EQ(170, S.m_Project.m_Settings.m_dVelocity);
            EXPECT_EQ(170, S.m_dMapVelocity);
            EXPECT_EQ(170.0f, S.m_Hyperbola.m_Velocity);
        }));
    Steps.push_back(Click(CONTROL_MEAS_EXIT));
    Screen().m_Steps = Steps;
    EXPECT_EQ(1, Screen().Run());
    EXPECT_EQ(pOwn, m_Caller.m_pMaterial);
    EXPECT_EQ(170, m_Caller.m_dVelocity);

    // No user-defined material: the slider ends at the caller's material.
    for (TListIterator<TMaterial> Iter = g_ProjectDeviceGlobals.m_Cfg.m_Materials.GetFirst();
         Iter.IsValid(); Iter = Iter.GetNext())
        if (Iter->m_Name == "User-defined")
            Iter->m_Name = "Custom";
    m_pMigration.reset();
    m_Caller.m_dVelocity = VELOCITY;
    Steps.clear();
    Append(Steps, Record(20));
    Steps.push_back(Click(CONTROL_OVERLAY_SWITCH));
    Steps.push_back(Edit(CONTROL_MIGRATION_VELOCITY,
                         [] {
                             return std::vector<SDLKey>{SDLK_UP, SDLK_UP, SDLK_UP};
                         }));
    Steps.push_back(Click(CONTROL_MEAS_EXIT));
    Screen().m_Steps = Steps;
    EXPECT_EQ(1, Screen().Run());
    EXPECT_EQ(pOwn, m_Caller.m_pMaterial);
    EXPECT_EQ(173, m_Caller.m_dVelocity);
}

// The radar buries an object for the caller's velocity. The overlay, moved
// onto the hyperbola's apex with buttons 141 and 142 and stepped through the
// velocities with the slider, scores the recorded samples along its curve
// best within 2 % of that velocity; migration with the best one concentrates
// the hyperbola's energy at its apex.
TEST_F(MigrationScreen, TheOverlayFitsTheVelocityOfABuriedObject)
{
    const unsigned APEX_TRACE = 150;
    const unsigned TRACES = 320;
    const int APEX_ROW = 60;
    // Traces either side of the apex that the score sums.
    const int REACH = 100;
    std::vector<std::vector<int16_t>> Raw;
    std::vector<std::pair<double, double>> Scores;
    std::vector<float> Unmigrated;
    unsigned uApexSample = 0;

    // The sample of the apex row, and an object whose echo lies right on it.
    std::deque<TStep> Steps = {Do(
        [&]
        {
            const THyperbolaD& H = Screen().m_Hyperbola;
            uApexSample = unsigned(APEX_ROW / (double(H.m_Height) / H.m_szSamples));
            const double dDepth = H.e_depth(int(uApexSample));
            const double dPosition = APEX_TRACE * 10 / PULSES_PER_METRE;
            Sim().Request("radar object " + std::to_string(dPosition) + " " +
                          std::to_string(dDepth) + " 0.5");
        })};
    Append(Steps, Record(TRACES, 3000));
    Steps.push_back(Do(
        [&]
        {
            TProject& P = Screen().m_Project;
            for (unsigned t = 0; t < P.m_szNTraces; ++t)
            {
                std::vector<int16_t> Trace(SAMPLES);
                ASSERT_TRUE(P.LoadTraces(TSegment<unsigned>(t, t + 1), Trace.data(), nullptr));
                Raw.push_back(Trace);
            }
            Unmigrated = Screen().RingBlock(P.m_szNTraces);
            EXPECT_EQ(0u, Screen().m_pMeasView->m_szDataOffset);
        }));
    Steps.push_back(Click(CONTROL_OVERLAY_SWITCH));
    // The apex's point lies one column right of m_HyperbolaX.
    Steps.push_back(Edit(CONTROL_OVERLAY_X, [&]
                         { return TurnKeys(int(APEX_TRACE) - 1 - Screen().m_HyperbolaX, false); }));
    Steps.push_back(
        Edit(CONTROL_OVERLAY_Y, [&] { return TurnKeys(APEX_ROW - Screen().m_HyperbolaY, true); }));
    Steps.push_back(Do(
        [&]
        {
            EXPECT_EQ(int(APEX_TRACE) - 1, Screen().m_HyperbolaX);
            EXPECT_EQ(APEX_ROW, Screen().m_HyperbolaY);
            // Drawn there.
            EXPECT_EQ(Screen().m_HyperbolaX, Screen().m_Hyperbola.m_X);
            EXPECT_EQ(Screen().m_HyperbolaY, Screen().m_Hyperbola.m_Y);
        }));
    // Down to 20 below the velocity, then up to 20 above, scoring each step.
    const auto Score = [&]
    {
        const THyperbolaD& H = Screen().m_Hyperbola;
        const double d = H.e_depth(int(uApexSample));
        const double h = 0.5 * H.m_Separation;
        double dScore = 0;
        for (int i = -REACH; i <= REACH; ++i)
        {
            const double A = i * double(H.m_TraceSpacing);
            const double dExcess = std::sqrt((A + h) * (A + h) + d * d) +
                                   std::sqrt((A - h) * (A - h) + d * d) - H.m_Separation;
            const int s = H.e_samp(dExcess, H.m_Velocity);
            if (s >= 0 && s < int(SAMPLES))
                dScore += Raw[size_t(int(APEX_TRACE) + i)][size_t(s)];
        }
        Scores.emplace_back(H.m_Velocity, dScore);
    };
    Steps.push_back(Edit(
        CONTROL_MIGRATION_VELOCITY,
        []
        {
            std::vector<SDLKey> Keys = {SDLK_DOWN, SDLK_DOWN};
            Keys.insert(Keys.end(), 40, SDLK_RIGHT);
            return Keys;
        },
        Score));
    // Back to the best velocity, then migration.
    Steps.push_back(Edit(CONTROL_MIGRATION_VELOCITY,
                         [&]
                         {
                             auto Best = Scores.begin();
                             for (auto It = Scores.begin(); It != Scores.end(); ++It)
                                 if (It->second > Best->second)
                                     Best = It;
                             return TurnKeys(int(Best->first - VELOCITY - 20), false);
                         }));
    Steps.push_back(Click(CONTROL_MIGRATION));
    std::vector<float> Migrated;
    Steps.push_back(Do([&] { Migrated = Screen().RingBlock(unsigned(Raw.size())); }));
    Steps.push_back(Click(CONTROL_MEAS_EXIT));
    Screen().m_Steps = Steps;
    EXPECT_EQ(1, Screen().Run());

    ASSERT_EQ(Scores.size(), 42u);
    auto Best = Scores.begin();
    for (auto It = Scores.begin(); It != Scores.end(); ++It)
        if (It->second > Best->second)
            Best = It;
    std::string Table;
    for (const auto& Entry : Scores)
        Table += std::to_string(int(Entry.first)) + ":" + std::to_string(int(Entry.second)) + " ";
    EXPECT_NEAR(Best->first, VELOCITY, 0.02 * VELOCITY) << Table;
    EXPECT_EQ(Best->first, m_Caller.m_dVelocity);
    EXPECT_TRUE(m_Caller.m_bMigration);

    const unsigned R = unsigned(Unmigrated.size() / Raw.size());
    const unsigned uGroundRow = unsigned(GROUND_SAMPLE * R / SAMPLES) + 1;
    const double dBefore = ApexEnergyShare(Unmigrated.data(), unsigned(Raw.size()), R, uGroundRow,
                                           APEX_TRACE, unsigned(APEX_ROW), 3, 3);
    const double dAfter = ApexEnergyShare(Migrated.data(), unsigned(Raw.size()), R, uGroundRow,
                                          APEX_TRACE, unsigned(APEX_ROW), 3, 3);
    EXPECT_GT(dAfter, 2 * dBefore) << dBefore << " " << dAfter;
    RecordProperty("VelocityScores", Table);
    RecordProperty("ApexShares", std::to_string(dBefore) + " " + std::to_string(dAfter));
}
