// The 3D grid acquisition screen: the spacing of a grid's traces and the
// acceptance of a line as plain rules; on the simulated unit, against the CU
// simulator in wheel mode, the grid the settings give, the set-up's refusals
// and results, lines recorded into their rows (full, dropped, accepted,
// filled, refused), the lines led by the antenna handle's buttons, a whole
// grid to its hand-over, the exit, and the failures that end the screen.

#include "app/3d_project_screen.h"

#include "YRB_SDL/sdl_text.h"
#include "YRB_YTL/tokens.h"
#include "app/cfg.h"
#include "app/custom_controls.h"
#include "app/general_settings_screen.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"
#include "app/unbuffer_file.h"

#include "support/box_answers.h"
#include "support/lossy_cable.h"
#include "support/measuring_bench.h"
#include "support/settings_disk.h"
#include "support/small_disk.h"
#include "support/ytl_text.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

using namespace measuring_bench;

const unsigned short BUTTONS_CODE = 93;
const unsigned short BEEP_CODE = 20;
// The factory antenna records a point every 2.5 cm at 512 samples.
const unsigned SAMPLES = 512;
// A wheel of 1000 pulses a metre, as the simulator's radar counts them,
// gives 25 pulses a trace: one trace a point.
const unsigned PULSES_PER_TRACE = 25;

struct TGrid
{
    double dX;
    double dY;
    double dSpacing;
};

// Two lines of nine points in each direction.
const TGrid SMALL_GRID = {0.2, 0.2, 0.2};
// Two lines parallel to Y of 100 points, ten parallel to X of 12.
const TGrid LONG_GRID = {0.275, 2.475, 0.275};

// ---------------------------------------------------------------------------
// Plain rules

struct TSpacingCase
{
    const char* pszCase;
    TUnits Units;
    bool bSmall;
    double dSpacing;
    double dRecPointInterval;
    double dPulsesPerMetre;
    double dPointInterval;
    unsigned uPulses;
    double dDistanceStep;
};

TEST(GridTraceSpacing, PointsFallOnTheLinesAndATraceCoversNoMoreThanAPoint)
{
    const TSpacingCase Cases[] = {
        {"seven points a spacing", UNITS_SI, false, 0.2, 0.03, 1024, 0.2 / 7, 29, 29.0 / 1024},
        {"a recording interval beyond twice the spacing", UNITS_SI, false, 0.2, 0.5, 1024, 0.2, 204,
         204.0 / 1024},
        {"centimetres", UNITS_SI, true, 25, 0.025, 1024, 2.5, 25, 2500.0 / 1024},
        {"inches", UNITS_IMP, true, 12, 0.025, 1024, 1, 26, 26.0 / 1024 / 0.0254},
        {"a product whole on paper", UNITS_SI, false, 0.275, 0.025, 1000, 0.025, 25, 0.025},
        {"a wheel counting backwards", UNITS_SI, false, 0.275, 0.025, -1000, 0.025, 25, 0.025},
        {"a pulse longer than the point interval", UNITS_SI, false, 0.05, 0.11, 19, 0.05, 0, 0},
    };
    for (const TSpacingCase& Case : Cases)
    {
        SCOPED_TRACE(Case.pszCase);
        TAntenna Antenna;
        Antenna.m_dRecPointInterval = Case.dRecPointInterval;
        TWheel Wheel;
        Wheel.m_dPulsesPerMeter = Case.dPulsesPerMetre;
        TSettings Settings;
        Settings.m_Units = Case.Units;
        Settings.m_bSmall3D_LengthUnits = Case.bSmall;
        Settings.m_dLineSpacings[Case.Units][Case.bSmall] = Case.dSpacing;
        Settings.m_pAntenna = &Antenna;
        Settings.m_pWheel = &Wheel;
        const TGridTraceSpacing Spacing = GetGridTraceSpacing(Settings);
        EXPECT_NEAR(Case.dPointInterval, Spacing.m_dPointInterval, 1e-12);
        EXPECT_EQ(Case.uPulses, Spacing.m_uPulsesPerTrace);
        EXPECT_NEAR(Case.dDistanceStep, Spacing.m_dDistanceStep, 1e-9);
        if (Spacing.m_uPulsesPerTrace == 0)
            continue;
        // No point is skipped, and two traces always reach the next point.
        EXPECT_LE(Spacing.m_dDistanceStep, Spacing.m_dPointInterval + 1e-12);
        EXPECT_GE(Spacing.m_dDistanceStep, Spacing.m_dPointInterval / 2);

        TProject::TSettings Project(Settings, "3D_0001", PT_3D, SYSCAL, false,
                                    Spacing.m_dPointInterval, Spacing.m_dDistanceStep);
        EXPECT_EQ(Case.uPulses, Get3D_MeasInterval(Project)) << "the CU's pulses a trace";
    }
}

// A project whose distance step gives no whole pulse falls back to the 2D
// rule in its 3D length unit.
TEST(GridTraceSpacing, WithoutAWholePulseTheIntervalFollowsThePointIntervalSetting)
{
    TWheel Wheel;
    Wheel.m_dPulsesPerMeter = 1000;
    TSettings Settings;
    Settings.m_Units = UNITS_SI;
    Settings.m_bSmall3D_LengthUnits = true;
    Settings.m_AcqMode = AM_WHEEL;
    Settings.m_dPointIntervals[UNITS_SI][true] = 2;
    Settings.m_pWheel = &Wheel;
    const TProject::TSettings Project(Settings, "3D_0001", PT_3D, SYSCAL, false, 2.5, 0);
    EXPECT_EQ(20u, Get3D_MeasInterval(Project));
}

TEST(GridLines, AStoppedLineIsAcceptedWithNinetySevenPercentOfItsPoints)
{
    const struct
    {
        unsigned uRecorded;
        unsigned uPoints;
        bool bAccepted;
    } Cases[] = {{97, 100, true},  {96, 100, false}, {100, 100, true}, {21, 22, false},
                 {22, 22, true},   {33, 34, true},   {32, 34, false},  {1, 1, true},
                 {291, 300, true}, {290, 300, false}};
    for (const auto& Case : Cases)
        EXPECT_EQ(Case.bAccepted, IsLineLongEnough(Case.uRecorded, Case.uPoints))
            << Case.uRecorded << " of " << Case.uPoints;
}

// ---------------------------------------------------------------------------
// The screen under a script

// The general settings answer what the test gives them at once (and may
// change the live settings meanwhile); the grid settings run as they are, on
// keys the test pushed. While held, the screen's own idle work waits.
class THeldGridScreen : public T_3D_ProjectScreen
{
public:
    void OnIdle() override
    {
        if (!m_bHold)
            T_3D_ProjectScreen::OnIdle();
    }

    // The measuring thread fails with this text before it asks the CU for
    // anything; none fails with an empty one.
    void FillMeasSettings(T_CU_Link::TMeasSettings& Settings) const override
    {
        if (!m_ThreadFailure.empty())
            ThrowErrorText(m_ThreadFailure.c_str());
        T_3D_ProjectScreen::FillMeasSettings(Settings);
    }

    bool m_bHold = false;
    std::string m_ThreadFailure;
    unsigned m_nGeneralRuns = 0;
    // By the run's number, from 1.
    std::function<int(unsigned)> m_General = [](unsigned) { return 1; };

protected:
    int RunGeneralSettings() override { return m_General(++m_nGeneralRuns); }
};

using TGridScreen = TScriptedMeasScreen<THeldGridScreen>;
typedef TGridScreen::TStep TStep;

// The texts drawn on the display while it lives, one line each.
class TDrawnTexts
{
public:
    TDrawnTexts()
    {
        g_SDL_TextWatcher = [this](const T_SDL_DrawnText& Drawn)
        { m_Texts.push_back(Text(Drawn.m_Text)); };
    }
    ~TDrawnTexts() { g_SDL_TextWatcher = nullptr; }
    TDrawnTexts(const TDrawnTexts&) = delete;
    TDrawnTexts& operator=(const TDrawnTexts&) = delete;

    bool Shown(const std::string& Line) const
    {
        return std::find(m_Texts.begin(), m_Texts.end(), Line) != m_Texts.end();
    }

private:
    std::vector<std::string> m_Texts;
};

std::string FirstLine(const YString& Text)
{
    const std::string Whole = ::Text(Text);
    return Whole.substr(0, Whole.find('\n'));
}

std::string ResourceText(unsigned uID)
{
    return Text(g_ProjectDeviceGlobals.m_Resources.GetString(uID));
}

// The first line of the lost link's report (string 66).
std::string LostLinkLine()
{
    return FirstLine(g_ProjectDeviceGlobals.m_Resources.GetString(STRING_CU_LINK_LOST));
}

// The measuring bench with the configuration disk for the grid settings'
// save, the live settings in metres, without the remote control, on the
// user wheel of 1000 pulses a metre.
class GridScreen : public TMeasuringBenchTest
{
protected:
    void SetUp() override
    {
        TMeasuringBenchTest::SetUp();
        if (HasFatalFailure())
            return;
        m_pConfigDisk = std::make_unique<TSettingsDisk>();
        TSettings& Live = Live_();
        Live.m_bRemoteControl = false;
        ASSERT_EQ(UNITS_SI, Live.m_Units);
        Live.m_bSmall3D_LengthUnits = false;
        ASSERT_EQ(REC_POINT_INTERVAL, Live.m_pAntenna->m_dRecPointInterval);
        Live.m_pWheel = &Wheel("User wheel");
        ASSERT_EQ(1000, Live.m_pWheel->m_dPulsesPerMeter);
        SetGrid(SMALL_GRID);
        Sim().Request("radar object 0.1 0.2");
        Sim().Request("wheel-speed 0");
    }

    void TearDown() override
    {
        m_pScreen_.reset();
        UnmountSmallDisk();
        m_pConfigDisk.reset();
        TMeasuringBenchTest::TearDown();
    }

    static constexpr double REC_POINT_INTERVAL = 0.025;

    static TSettings& Live_() { return g_ProjectDeviceGlobals.m_Settings; }

    static TWheel& Wheel(const char* pszName)
    {
        TList<TWheel>& Wheels = g_ProjectDeviceGlobals.m_Cfg.m_Wheels;
        for (TListIterator<TWheel> Iter = Wheels.GetFirst(); Iter.IsValid(); Iter = Iter.GetNext())
            if (Iter->m_Name == pszName)
                return *Iter;
        ADD_FAILURE() << pszName;
        return *Wheels.GetFirst();
    }

    // Every antenna records a point every dInterval metres.
    static void SetRecPointInterval(double dInterval)
    {
        TList<TAntenna>& Antennas = g_ProjectDeviceGlobals.m_Cfg.m_Antennas;
        for (TListIterator<TAntenna> Iter = Antennas.GetFirst(); Iter.IsValid();
             Iter = Iter.GetNext())
            Iter->m_dRecPointInterval = dInterval;
    }

    static void SetGrid(const TGrid& Grid)
    {
        Live_().m_GridSizes[UNITS_SI][false] = TSize<double>(Grid.dX, Grid.dY);
        Live_().m_dLineSpacings[UNITS_SI][false] = Grid.dSpacing;
    }

    TGridScreen& Screen()
    {
        if (!m_pScreen_)
            m_pScreen_ = std::make_unique<TGridScreen>();
        return *m_pScreen_;
    }

    // The grid settings as they open, left by a push on OK or Cancel: a
    // right turn moves the focus back, from the first side round to Cancel,
    // then to OK.
    static void AcceptGridSettings() { PushKeys({SDLK_RIGHT, SDLK_RIGHT, SDLK_RETURN}); }
    static void CancelGridSettings() { PushKeys({SDLK_RIGHT, SDLK_RETURN}); }

    int Run(const std::deque<TStep>& Steps)
    {
        Screen().m_Steps = Steps;
        return Screen().Run();
    }

    TStep Click(unsigned uID)
    {
        return Do([this, uID] { Screen().OnClick(Screen().m_Interface[uID]); });
    }

    // The script has run to its end: the screen ends with 0.
    TStep End()
    {
        return Do([this] { Screen().m_Interface.Deactivate(0); });
    }

    // A button of the hand grip changed, and held so until the CU has
    // answered a poll after the change.
    std::vector<TStep> Handle(const std::string& Line)
    {
        auto pPolls = std::make_shared<size_t>(0);
        return {Do(
                    [this, Line, pPolls]
                    {
                        *pPolls = CommandCount(BUTTONS_CODE);
                        Sim().Request("button " + Line);
                    }),
                [this, pPolls] { return CommandCount(BUTTONS_CODE) > *pPolls; }};
    }

    // Once the line's stream runs, the wheel turns on by whole traces until
    // the CU has sent uTraces of them, the first at the start.
    std::vector<TStep> Traces(unsigned uTraces)
    {
        return {[this] { return Sim().Request("get streaming") == "1"; },
                Do([this, uTraces] { TurnWheelFor(uTraces); })};
    }

    void TurnWheelFor(unsigned uTraces) { Sim().TurnWheel((uTraces - 1) * PULSES_PER_TRACE); }

    // The line's end has been dealt with: no measuring thread, the poller
    // started again.
    TStep LineEnded()
    {
        return [this] { return !Screen().HasMeasThread() && Screen().HasHF_ButThread(); };
    }

    // The current line and the first open one, "stage/line".
    std::string Current() const
    {
        return std::to_string(m_pScreen_->m_pGridView->m_Stage) + "/" +
               std::to_string(m_pScreen_->m_pGridView->m_szPath);
    }
    std::string FirstOpen() const
    {
        return std::to_string(m_pScreen_->m_FirstOpenStage) + "/" +
               std::to_string(m_pScreen_->m_szFirstOpenLine);
    }

    // A record of a cell file ("_1.qv6", "_1.emm" ...) at the data offset,
    // uValues 16-bit values.
    static std::vector<int16_t> Record(const char* pszFile, unsigned uOffset, unsigned uValues)
    {
        std::ifstream File(DISK + "3D_0001" + pszFile, std::ios::binary);
        File.seekg(uOffset);
        std::vector<int16_t> Values(uValues);
        File.read(reinterpret_cast<char*>(Values.data()),
                  static_cast<std::streamsize>(uValues * sizeof(int16_t)));
        EXPECT_TRUE(File.good()) << pszFile << " at " << uOffset;
        return Values;
    }

    // The traces of a row of lines parallel to Y.
    std::vector<std::vector<int16_t>> VertRow(unsigned uRow)
    {
        const TProject& Project = Screen().m_Project;
        const unsigned uPoints = Project.GetGridGeometry().m_szNP;
        std::vector<std::vector<int16_t>> Row;
        for (unsigned u = 0; u < uPoints; ++u)
            Row.push_back(
                Record("_1.qv6", Project.m_pVertOffsets.Get()[uRow * uPoints + u], SAMPLES));
        return Row;
    }

    static bool IsZero(const std::vector<int16_t>& Trace)
    {
        return std::all_of(Trace.begin(), Trace.end(), [](int16_t n) { return n == 0; });
    }

    size_t Beeps() { return CommandCount(BEEP_CODE); }

    // A project disk of 64 KB of its own over the bench's, until the test
    // ends or it is unmounted.
    void MountSmallDisk()
    {
        m_pSmallDisk = std::make_unique<TSmallDisk>("64k");
        ASSERT_TRUE(m_pSmallDisk->IsMounted());
    }

    void UnmountSmallDisk() { m_pSmallDisk.reset(); }

    std::unique_ptr<TSettingsDisk> m_pConfigDisk;
    std::unique_ptr<TGridScreen> m_pScreen_;
    std::unique_ptr<TSmallDisk> m_pSmallDisk;
};

} // namespace

// ---------------------------------------------------------------------------
// Set-up

// The grid and its point interval come from the settings; the labels show
// them, the project is created under the first free name (nothing written
// yet), the screen waits in stage 1 for the start of the grid. The exit
// there asks nothing and leaves the disk empty.
TEST_F(GridScreen, TheGridComesFromTheSettings)
{
    const struct
    {
        const char* pszCase;
        double dRecPointInterval;
        double dPointInterval;
        unsigned uPointsAlongY;
        unsigned uPointsAlongX;
    } Cases[] = {{"seven points a spacing", 0.03, 0.2 / 7, 22, 36},
                 {"one point a spacing", 0.5, 0.2, 4, 6}};
    SetGrid({1.0, 0.6, 0.2});
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszCase);
        SetRecPointInterval(Case.dRecPointInterval);
        m_pScreen_.reset();
        Live_().m_AcqMode = AM_TIME;
        AcceptGridSettings();
        EXPECT_EQ(1,
                  Run({Do(
                           [&]
                           {
                               TGridScreen& S = Screen();
                               EXPECT_EQ(AM_WHEEL, Live_().m_AcqMode);
                               const TProject::TSettings& P = S.m_Project.m_Settings;
                               EXPECT_EQ(PT_3D, P.m_ProjectType);
                               EXPECT_EQ("3D_0001", Text(P.m_Name));
                               EXPECT_NEAR(Case.dPointInterval, P.m_dPointInterval, 1e-12);
                               const TProject::TGridGeometry Grid = S.m_Project.GetGridGeometry();
                               EXPECT_EQ(6u, Grid.m_szNV) << "lines parallel to Y";
                               EXPECT_EQ(4u, Grid.m_szNH) << "lines parallel to X";
                               EXPECT_EQ(Case.uPointsAlongY, Grid.m_szNP);
                               EXPECT_EQ(Case.uPointsAlongX, Grid.m_szNQ);
                               EXPECT_EQ("1.00 m", S.TextOf(CONTROL_GRID_WIDTH_VALUE));
                               EXPECT_EQ("0.60 m", S.TextOf(CONTROL_GRID_HEIGHT_VALUE));
                               EXPECT_EQ("0.20 m", S.TextOf(CONTROL_LINE_SPACING_VALUE));
                               EXPECT_EQ("3D_0001", S.TextOf(CONTROL_PROJECT_NAME));
                               EXPECT_EQ("User wheel", S.TextOf(CONTROL_WHEEL_LABEL));
                               EXPECT_EQ(ResourceText(STRING_START), S.TextOf(CONTROL_START_STOP));
                               EXPECT_EQ(GVS_NOT_STARTED, S.m_pGridView->m_Stage);
                               EXPECT_FALSE(S.IsEnabled(CONTROL_PREV_LINE));
                               EXPECT_FALSE(S.IsEnabled(CONTROL_NEXT_LINE));
                               EXPECT_TRUE(S.IsEnabled(CONTROL_MEAS_EXIT));
                               EXPECT_FALSE(S.HasHF_ButThread());
                               EXPECT_TRUE(std::filesystem::is_empty(DISK));
                               // Line 3 lies two spacings from the origin.
                               S.m_pGridView->SetState(GVS_PARALLEL_Y, 3, 0);
                               EXPECT_EQ(ResourceText(STRING_LINE_CAPTION) + " 0.4",
                                         Text(S.GetLineText()));
                               S.m_pGridView->SetState(GVS_NOT_STARTED, 0, 0);
                           }),
                       Click(CONTROL_MEAS_EXIT)}));
        EXPECT_EQ(1u, Screen().m_nGeneralRuns);
        EXPECT_TRUE(std::filesystem::is_empty(DISK));
    }
}

// A settings screen left with 2 ends the screen with 2, with 6 passes 6 on;
// no project is made.
TEST_F(GridScreen, ASettingsScreenLeftEndsTheSetUp)
{
    const struct
    {
        const char* pszCase;
        int iGeneral;
        bool bAcceptGrid;
        int iResult;
    } Cases[] = {{"general settings left", 2, true, 2},
                 {"general settings with a lost link", 6, true, 6},
                 {"grid settings cancelled", 1, false, 2}};
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszCase);
        m_pScreen_.reset();
        Screen().m_General = [&](unsigned) { return Case.iGeneral; };
        if (Case.iGeneral == 1)
            CancelGridSettings();
        EXPECT_EQ(Case.iResult, Run({}));
        EXPECT_EQ(UINT_MAX, Screen().m_Project.m_szNTraces) << "no project";
        EXPECT_TRUE(std::filesystem::is_empty(DISK));
    }
}

// A wheel too coarse for the antenna's recording points, and a line
// spacing shorter than one wheel pulse, would place traces off their line:
// each shows the refusal of the general settings and opens them again,
// before any project is made.
TEST_F(GridScreen, ATooCoarseWheelOrSpacingGoesBackToTheGeneralSettings)
{
    const struct
    {
        const char* pszCase;
        double dPulsesPerMetre;
        double dRecPointInterval;
        double dSpacing;
        // The grid settings run before the refusal.
        bool bGridSettings;
    } Cases[] = {{"a wheel of one pulse a recording point", 100, 0.015, 0.2, false},
                 {"a spacing shorter than a pulse", 19, 0.11, 0.05, true}};
    const std::string Refusal = FirstLine(GetWheelTooCoarseText(UNITS_SI));
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszCase);
        m_pScreen_.reset();
        Wheel("User wheel").m_dPulsesPerMeter = Case.dPulsesPerMetre;
        SetRecPointInterval(Case.dRecPointInterval);
        SetGrid({0.4, 0.4, Case.dSpacing});
        Screen().m_General = [](unsigned uRun) { return uRun == 1 ? 1 : 2; };
        if (Case.bGridSettings)
            AcceptGridSettings();
        PushKeys({SDLK_RETURN});
        TDrawnTexts Drawn;
        EXPECT_EQ(2, Run({}));
        EXPECT_TRUE(Drawn.Shown(Refusal)) << Refusal;
        EXPECT_EQ(2u, Screen().m_nGeneralRuns);
        EXPECT_EQ(Case.bGridSettings, Saved());
        EXPECT_EQ(UINT_MAX, Screen().m_Project.m_szNTraces) << "no project";
        EXPECT_TRUE(std::filesystem::is_empty(DISK));
        std::filesystem::remove_all(SAVED_SETTINGS);
    }
}

// ---------------------------------------------------------------------------
// Lines

// Traces beyond a line's points stop the line and are dropped: the line
// fills exactly its row, the next row stays as it was made, and the line is
// accepted without a copy. While it records, the flush timer runs and the
// start/stop button stops.
TEST_F(GridScreen, ALineFillsExactlyItsRow)
{
    AcceptGridSettings();
    std::deque<TStep> Steps = {Click(CONTROL_START_STOP), Click(CONTROL_START_STOP),
                               Do(
                                   [this]
                                   {
                                       TGridScreen& S = Screen();
                                       EXPECT_TRUE(S.HasMeasThread());
                                       EXPECT_FALSE(S.HasHF_ButThread());
                                       EXPECT_EQ(ResourceText(STRING_STOP),
                                                 S.TextOf(CONTROL_START_STOP));
                                       EXPECT_FALSE(S.IsEnabled(CONTROL_MEAS_EXIT));
                                       EXPECT_FALSE(S.IsEnabled(CONTROL_NEXT_LINE));
                                   })};
    Append(Steps, Traces(9 + 6));
    Steps.push_back(LineEnded());
    Steps.push_back(Do(
        [this]
        {
            TGridScreen& S = Screen();
            EXPECT_EQ(9u, S.TraceCount());
            EXPECT_EQ("2/2", FirstOpen());
            EXPECT_EQ("2/1", Current());
            EXPECT_EQ(S.m_pGridView->GetYRange().m_Last, S.m_pGridView->m_dPosition);
            EXPECT_TRUE(S.IsEnabled(CONTROL_NEXT_LINE));
            EXPECT_TRUE(S.m_Interface[CONTROL_NEXT_LINE]->IsFocused());
            EXPECT_EQ(ResourceText(STRING_START_LINE), S.TextOf(CONTROL_START_STOP));
            EXPECT_EQ(ResourceText(STRING_LINE_CAPTION) + " 0", Text(S.m_pGridView->m_Text));
            EXPECT_GE(std::stoul(Sim().Request("get traces")), 15u);
            const std::vector<std::vector<int16_t>> Line = VertRow(0);
            for (unsigned u = 0; u < Line.size(); ++u)
                EXPECT_FALSE(IsZero(Line[u])) << "point " << u;
            // Traces along the line differ: none is a copy of another.
            EXPECT_NE(Line[7], Line[8]);
            for (const std::vector<int16_t>& Point : VertRow(1))
                EXPECT_TRUE(IsZero(Point));
        }));
    // Yes, a right turn away from No, removes the project.
    Steps.push_back(Do(
        [this]
        {
            PushKeys({SDLK_RIGHT, SDLK_RETURN});
            Screen().OnClick(Screen().m_Interface[CONTROL_MEAS_EXIT]);
        }));
    EXPECT_EQ(1, Run(Steps));
    EXPECT_TRUE(std::filesystem::is_empty(DISK));
}

// A line of 100 points on a wheel of 1026 pulses a metre, whose 25 pulses
// cover a little less than a point: stopped with 97 points recorded, it is
// accepted and the last point's trace and EM values fill the remaining
// points to the line's end, which here takes one copy more than the three
// points missing; stopped with 96, it is refused with the notice, which a
// handle button closes, and the line stays open with its records.
TEST_F(GridScreen, TheNinetySevenPercentRuleAndTheFill)
{
    SetGrid(LONG_GRID);
    Wheel("User wheel").m_dPulsesPerMeter = 1026;
    Sim().Request("radar pulses-per-metre 1026");
    Sim().Request("set em-sensor 1");
    Sim().Request("set em-values 5 -6 7 -8");
    AcceptGridSettings();
    // The traces that reach uRecords points, placed as the project places
    // them.
    auto TracesFor = [this](unsigned uRecords)
    {
        const TProject::TSettings& P = Screen().m_Project.m_Settings;
        double dDistance = 0;
        unsigned uCount = 0;
        unsigned uTraces = 0;
        while (uCount < uRecords)
        {
            if (std::trunc(dDistance / P.m_dPointInterval + 0.5) >= uCount)
                ++uCount;
            dDistance += P.m_dDistanceStep;
            ++uTraces;
        }
        return uTraces;
    };
    auto Measure = [&](unsigned uRecords)
    {
        auto pTraces = std::make_shared<unsigned>(0);
        std::vector<TStep> Steps = {
            Do([pTraces, uRecords, TracesFor] { *pTraces = TracesFor(uRecords); }),
            Click(CONTROL_START_STOP)};
        Steps.push_back([this] { return Sim().Request("get streaming") == "1"; });
        Steps.push_back(Do([this, pTraces] { TurnWheelFor(*pTraces); }));
        Steps.push_back([this, uRecords] { return Screen().TraceCount() == uRecords; });
        return Steps;
    };
    std::deque<TStep> Steps = {Click(CONTROL_START_STOP)};
    Append(Steps, Measure(96));
    // The stop, and the notice of the short line, closed by handle button 1.
    Steps.push_back(Do([this] { SetEvent(Screen().m_StopEvent); }));
    Steps.push_back([this] { return Screen().m_pMessage->IsVisible(); });
    Steps.push_back(Do(
        [this]
        {
            EXPECT_NE(std::string::npos, Screen().TextOf(CONTROL_MEAS_MESSAGE).find("97 %"))
                << Screen().TextOf(CONTROL_MEAS_MESSAGE);
            Sim().Request("button 1 click");
        }));
    Steps.push_back(LineEnded());
    std::vector<std::vector<int16_t>> Refused;
    Steps.push_back(Do(
        [&]
        {
            TGridScreen& S = Screen();
            EXPECT_FALSE(S.m_pMessage->IsVisible());
            EXPECT_EQ("2/1", FirstOpen());
            EXPECT_EQ(96u, S.TraceCount());
            EXPECT_FALSE(S.IsEnabled(CONTROL_NEXT_LINE));
            EXPECT_TRUE(S.m_Interface[CONTROL_START_STOP]->IsFocused());
            Refused = VertRow(0);
            EXPECT_FALSE(IsZero(Refused[95]));
            EXPECT_TRUE(IsZero(Refused[96]));
        }));
    Append(Steps, Measure(97));
    Steps.push_back(Click(CONTROL_START_STOP));
    Steps.push_back(LineEnded());
    Steps.push_back(Do(
        [this]
        {
            TGridScreen& S = Screen();
            EXPECT_EQ("2/2", FirstOpen());
            EXPECT_EQ(100u, S.TraceCount());
            const std::vector<std::vector<int16_t>> Line = VertRow(0);
            EXPECT_NE(Line[95], Line[96]);
            const unsigned* pEM = S.m_Project.m_pVertEM_Offsets.Get();
            const std::vector<int16_t> EM = {5, -6, 7, -8};
            for (unsigned u = 96; u < 100; ++u)
            {
                EXPECT_EQ(Line[96], Line[u]) << "point " << u;
                EXPECT_EQ(EM, Record("_1.emm", pEM[u], TProject::EM_VALUES)) << "point " << u;
            }
        }));
    Steps.push_back(End());
    EXPECT_EQ(0, Run(Steps));
}

// The data syncs while it lives: the file of each, and whether a line was
// recording then. Only the user-interface thread syncs.
class TSyncRecorder
{
public:
    struct TSync
    {
        std::string m_File;
        bool m_bRecording;
    };

    explicit TSyncRecorder(const T_3D_ProjectScreen& Screen)
    {
        ms_pScreen = &Screen;
        ms_Syncs.clear();
        g_pUnbufferFileSync = Record;
    }
    ~TSyncRecorder() { g_pUnbufferFileSync = fdatasync; }
    TSyncRecorder(const TSyncRecorder&) = delete;
    TSyncRecorder& operator=(const TSyncRecorder&) = delete;

    static bool Flushed(const std::string& File)
    {
        return std::any_of(ms_Syncs.begin(), ms_Syncs.end(),
                           [&File](const TSync& Sync)
                           { return Sync.m_File == File && Sync.m_bRecording; });
    }

private:
    static int Record(int iFile)
    {
        const std::filesystem::path File =
            std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(iFile));
        ms_Syncs.push_back({File.filename().string(), ms_pScreen->HasMeasThread()});
        return fdatasync(iFile);
    }

    static inline std::vector<TSync> ms_Syncs;
    static inline const T_3D_ProjectScreen* ms_pScreen = nullptr;
};

// While a line records, the flush timer puts its row's cell file on the
// disk; the timer ends with the line.
TEST_F(GridScreen, ARecordingLineIsFlushed)
{
    AcceptGridSettings();
    const TSyncRecorder Syncs(Screen());
    auto HasFlushTimer = [this]
    {
        const T_SDL_Timers& Timers = Screen().m_Interface.m_Timers;
        for (size_t i = 0; i < Timers.GetN(); ++i)
            if (Timers[i].m_uID == SYNC_GPR_DATA_TIMER_ID && !Timers[i].m_pControl)
                return true;
        return false;
    };
    std::deque<TStep> Steps = {Click(CONTROL_START_STOP), Click(CONTROL_START_STOP)};
    Append(Steps, Traces(4));
    Steps.push_back([] { return TSyncRecorder::Flushed("3D_0001_1.qv6"); });
    Steps.push_back(Do([this] { TurnWheelFor(9); }));
    Steps.push_back(LineEnded());
    Steps.push_back(Do([&] { EXPECT_FALSE(HasFlushTimer()); }));
    Steps.push_back(End());
    EXPECT_EQ(0, Run(Steps));
}

// A line stopped before its first trace: no notice, the line stays open.
TEST_F(GridScreen, ALineStoppedBeforeItsFirstTraceStaysOpenWithoutANotice)
{
    AcceptGridSettings();
    // The stream's first trace, due at its start, is not sent.
    Sim().Request("stream drop 1");
    EXPECT_EQ(0, Run({Click(CONTROL_START_STOP), Click(CONTROL_START_STOP),
                      [this] { return Sim().Request("get streaming") == "1"; },
                      Click(CONTROL_START_STOP), LineEnded(),
                      Do(
                          [this]
                          {
                              EXPECT_FALSE(Screen().m_pMessage->IsVisible());
                              EXPECT_EQ("2/1", FirstOpen());
                              EXPECT_EQ(0u, Screen().TraceCount());
                              EXPECT_EQ(ResourceText(STRING_START_LINE),
                                        Screen().TextOf(CONTROL_START_STOP));
                              EXPECT_TRUE(Screen().IsEnabled(CONTROL_START_STOP));
                          }),
                      End()}));
}

// Traces the CU's stream leaves out while their numbers pass: each point of
// a missing trace holds a zero trace, every later point the trace sent for
// it, nothing lands beyond the line's last point, and the line's end names
// the traces the line lost. The first line, recorded whole, holds the trace
// sent for each point: every line's stream starts at the same place.
TEST_F(GridScreen, TracesMissingFromALineLeaveTheLaterPointsInPlace)
{
    const unsigned POINTS = 9;
    const struct
    {
        const char* pszCase;
        // Traces sent before the loss, and traces lost.
        unsigned uBefore;
        unsigned uLost;
    } Cases[] = {{"within the line", 4, 2}, {"across the line's end", 6, 5}};
    AcceptGridSettings();
    const TBoxAnswers Answers(ResourceText(STRING_ERROR_CAPTION).c_str());
    std::vector<std::vector<int16_t>> Sent;
    std::deque<TStep> Steps = {Click(CONTROL_START_STOP), Click(CONTROL_START_STOP)};
    Append(Steps, Traces(POINTS));
    Steps.push_back(LineEnded());
    Steps.push_back(Do([&] { Sent = VertRow(0); }));
    Steps.push_back(Click(CONTROL_NEXT_LINE));
    for (const auto& Case : Cases)
    {
        Steps.push_back(Click(CONTROL_START_STOP));
        Append(Steps, Traces(Case.uBefore));
        Steps.push_back([this, &Case] { return Screen().TraceCount() == Case.uBefore; });
        // The wheel turns on past the line's end and one trace beyond the
        // loss: a line whose points moved back fills up too.
        Steps.push_back(Do(
            [this, &Case]
            {
                Sim().Request("stream drop " + std::to_string(Case.uLost));
                Sim().TurnWheel(long(POINTS + Case.uLost + 1 - Case.uBefore) * PULSES_PER_TRACE);
            }));
        Steps.push_back(LineEnded());
        Steps.push_back(Do(
            [&]
            {
                SCOPED_TRACE(Case.pszCase);
                EXPECT_EQ(POINTS, Screen().TraceCount());
                const std::vector<std::vector<int16_t>> Line = VertRow(1);
                for (unsigned u = 0; u < POINTS; ++u)
                {
                    if (u >= Case.uBefore && u < Case.uBefore + Case.uLost)
                        EXPECT_TRUE(IsZero(Line[u])) << "point " << u;
                    else
                        EXPECT_EQ(Sent[u], Line[u]) << "point " << u;
                }
                std::string Report = ResourceText(STRING_TRACES_LOST);
                const unsigned uLostOnLine = std::min(Case.uLost, POINTS - Case.uBefore);
                Report.replace(Report.find("[count]"), 7, std::to_string(uLostOnLine));
                EXPECT_NE(std::string::npos, Answers.m_Texts.find(Report)) << Answers.m_Texts;
            }));
    }
    Steps.push_back(End());
    EXPECT_EQ(0, Run(Steps));
    EXPECT_EQ(std::size(Cases), Answers.m_nBoxes);
}

// ---------------------------------------------------------------------------
// Line sequencing

// From the antenna handle: button 2 starts the current line; button 1 held
// moves on to the next complete line with a beep and stops at the first
// open one, where the poller keeps being started again while it is held.
TEST_F(GridScreen, TheHandleButtonsLeadThroughTheLines)
{
    AcceptGridSettings();
    std::deque<TStep> Steps = {Click(CONTROL_START_STOP)};
    // Held on the first line, which is open: nothing moves.
    Append(Steps, Handle("1 down"));
    Append(Steps, Handle("1 up"));
    Steps.push_back(Do([this] { EXPECT_EQ("2/1", Current()); }));
    Append(Steps, Handle("2 click"));
    Steps.push_back([this] { return Screen().HasMeasThread(); });
    Append(Steps, Traces(9));
    Steps.push_back(LineEnded());
    auto pBeeps = std::make_shared<size_t>(0);
    Steps.push_back(Do([this, pBeeps] { *pBeeps = Beeps(); }));
    // Held: to line 2, which is open, and no further.
    Append(Steps, Handle("1 down"));
    Steps.push_back([this] { return Current() == "2/2"; });
    Append(Steps, Handle("1 down"));
    Append(Steps, Handle("1 up"));
    Steps.push_back(Do(
        [this, pBeeps]
        {
            EXPECT_EQ("2/2", Current());
            EXPECT_EQ(*pBeeps + 1, Beeps());
            EXPECT_TRUE(Screen().HasHF_ButThread());
            EXPECT_EQ(0u, Screen().TraceCount()) << "an open line is selected empty";
            EXPECT_EQ(ResourceText(STRING_LINE_CAPTION) + " 0.2",
                      Text(Screen().m_pGridView->m_Text));
        }));
    // Measuring the complete first line again makes it the first open line.
    Steps.push_back(Click(CONTROL_PREV_LINE));
    Steps.push_back(Do(
        [this]
        {
            EXPECT_EQ("2/1", Current());
            EXPECT_EQ(9u, Screen().TraceCount()) << "a complete line is selected whole";
        }));
    Append(Steps, Handle("2 click"));
    Steps.push_back([this] { return Screen().HasMeasThread(); });
    Steps.push_back(Do([this] { EXPECT_EQ("2/1", FirstOpen()); }));
    Append(Steps, Traces(9));
    Steps.push_back(LineEnded());
    Steps.push_back(Do([this] { EXPECT_EQ("2/2", FirstOpen()); }));
    Steps.push_back(End());
    EXPECT_EQ(0, Run(Steps));
}

// Keys for the evaluation, which runs in a loop of its own over the grid
// screen, once it has drawn its buttons: from its first button back to the
// leave button, pushed, and the leave list's row chosen.
class TEvaluationLeaving
{
public:
    explicit TEvaluationLeaving(std::vector<SDLKey> Rows)
    {
        g_SDL_TextWatcher = [this, Rows](const T_SDL_DrawnText& Drawn)
        {
            // The English file's text of the evaluation's full-screen button.
            if (m_bKeyed || Text(Drawn.m_Text) != "Full screen")
                return;
            m_bKeyed = true;
            PushKeys({SDLK_RIGHT, SDLK_RETURN});
            PushKeys(Rows);
        };
    }
    ~TEvaluationLeaving() { g_SDL_TextWatcher = nullptr; }

    TEvaluationLeaving(const TEvaluationLeaving&) = delete;
    TEvaluationLeaving& operator=(const TEvaluationLeaving&) = delete;

    bool m_bKeyed = false;
};

// Every line by the screen's buttons, through stage 3 to the complete grid,
// which the start/stop button hands over to its evaluation: the volume is
// built from every row filled, and the evaluation's request for the next
// grid starts one in stage 1, the first grid's files kept.
TEST_F(GridScreen, AWholeGridGoesToItsEvaluation)
{
    AcceptGridSettings();
    std::deque<TStep> Steps = {
        Click(CONTROL_START_STOP),
        Do(
            [this]
            {
                for (const char* pszFile :
                     {"3D_0001.qvh", "3D_0001.qhd", "3D_0001_1.qv6", "3D_0001_2.qv6"})
                    EXPECT_TRUE(std::filesystem::exists(DISK + pszFile)) << pszFile;
                EXPECT_EQ("2/1", Current());
                EXPECT_FALSE(Screen().IsEnabled(CONTROL_PREV_LINE));
            })};
    for (const char* pszLine : {"2/1", "2/2", "3/1", "3/2"})
    {
        const std::string Line = pszLine;
        Steps.push_back(Do([this, Line] { EXPECT_EQ(Line, Current()); }));
        Steps.push_back(Click(CONTROL_START_STOP));
        Append(Steps, Traces(9));
        Steps.push_back(LineEnded());
        Steps.push_back(Click(CONTROL_NEXT_LINE));
    }
    Steps.push_back(Do(
        [this]
        {
            TGridScreen& S = Screen();
            EXPECT_EQ(GVS_DONE, S.m_FirstOpenStage);
            EXPECT_EQ(GVS_DONE, S.m_pGridView->m_Stage);
            EXPECT_EQ("", Text(S.m_pGridView->m_Text));
            EXPECT_EQ(ResourceText(STRING_EVALUATE), S.TextOf(CONTROL_START_STOP));
            EXPECT_FALSE(S.IsEnabled(CONTROL_PREV_LINE));
            EXPECT_FALSE(S.IsEnabled(CONTROL_NEXT_LINE));
            EXPECT_TRUE(S.IsEnabled(CONTROL_MEAS_EXIT));
            EXPECT_FALSE(S.HasHF_ButThread());
            EXPECT_TRUE(S.m_Interface[CONTROL_START_STOP]->IsFocused());
        }));
    Steps.push_back(Do(
        [this]
        {
            const TProject& Project = Screen().m_Project;
            const TProject::TGridGeometry Grid = Project.GetGridGeometry();
            for (unsigned u = 0; u < Grid.m_szNV * Grid.m_szNP; ++u)
                EXPECT_FALSE(IsZero(Record("_1.qv6", Project.m_pVertOffsets.Get()[u], SAMPLES)))
                    << u;
            for (unsigned u = 0; u < Grid.m_szNH * Grid.m_szNQ; ++u)
                EXPECT_FALSE(IsZero(Record("_2.qv6", Project.m_pHorzOffsets.Get()[u], SAMPLES)))
                    << u;
        }));
    const TEvaluationLeaving Leaving({SDLK_LEFT, SDLK_RETURN});
    Steps.push_back(Click(CONTROL_START_STOP));
    Steps.push_back(Do(
        [this, &Leaving]
        {
            EXPECT_TRUE(Leaving.m_bKeyed);
            TGridScreen& S = Screen();
            EXPECT_EQ("3D_0002", Text(S.m_Project.m_Settings.m_Name));
            EXPECT_EQ(GVS_NOT_STARTED, S.m_pGridView->m_Stage);
            for (const char* pszFile : {"3D_0001_1.qv6", "3D_0001_1.precalc", "3D_0001.add"})
                EXPECT_TRUE(std::filesystem::exists(DISK + pszFile)) << pszFile;
        }));
    Steps.push_back(End());
    EXPECT_EQ(0, Run(Steps));
}

// The evaluation's request for the next grid: a new project of the same
// settings and grid under the next name, in stage 1.
TEST_F(GridScreen, TheNextGridStartsInStageOne)
{
    AcceptGridSettings();
    std::deque<TStep> Steps = {Click(CONTROL_START_STOP), Click(CONTROL_START_STOP)};
    Append(Steps, Traces(9));
    Steps.push_back(LineEnded());
    Steps.push_back(Do(
        [this]
        {
            TGridScreen& S = Screen();
            S.StartNextGrid();
            EXPECT_FALSE(S.HasMeasThread());
            EXPECT_FALSE(S.HasHF_ButThread());
            EXPECT_EQ("3D_0002", Text(S.m_Project.m_Settings.m_Name));
            EXPECT_EQ("3D_0002", S.TextOf(CONTROL_PROJECT_NAME));
            EXPECT_EQ(GVS_NOT_STARTED, S.m_pGridView->m_Stage);
            EXPECT_EQ("2/1", FirstOpen());
            EXPECT_EQ(0.2, S.m_pGridView->GetXRange().m_Last);
            EXPECT_EQ(ResourceText(STRING_START), S.TextOf(CONTROL_START_STOP));
            EXPECT_TRUE(std::filesystem::exists(DISK + "3D_0001_1.qv6"));
        }));
    Steps.push_back(Click(CONTROL_START_STOP));
    Steps.push_back(Do([this] { EXPECT_TRUE(std::filesystem::exists(DISK + "3D_0002_1.qv6")); }));
    Steps.push_back(End());
    EXPECT_EQ(0, Run(Steps));
}

// The exit removes the project: at once before a line was accepted, after
// the question (No by default) once one was.
TEST_F(GridScreen, TheExitAsksOnceALineIsAccepted)
{
    AcceptGridSettings();
    std::deque<TStep> Steps = {Click(CONTROL_START_STOP), Click(CONTROL_START_STOP)};
    Append(Steps, Traces(9));
    Steps.push_back(LineEnded());
    Steps.push_back(Do(
        [this]
        {
            PushKeys({SDLK_RETURN});
            Screen().OnClick(Screen().m_Interface[CONTROL_MEAS_EXIT]);
            EXPECT_TRUE(std::filesystem::exists(DISK + "3D_0001_1.qv6")) << "No keeps it";
            EXPECT_TRUE(Screen().HasHF_ButThread());
        }));
    // Yes, a right turn away from No.
    Steps.push_back(Do(
        [this]
        {
            PushKeys({SDLK_RIGHT, SDLK_RETURN});
            Screen().OnClick(Screen().m_Interface[CONTROL_MEAS_EXIT]);
        }));
    EXPECT_EQ(1, Run(Steps));
    EXPECT_TRUE(std::filesystem::is_empty(DISK));

    m_pScreen_.reset();
    AcceptGridSettings();
    EXPECT_EQ(1, Run({Click(CONTROL_START_STOP), Click(CONTROL_MEAS_EXIT)}))
        << "no question before a line is accepted";
    EXPECT_TRUE(std::filesystem::is_empty(DISK));
}

// Measuring an accepted line again makes it the first open line, and a
// stop short of 97 % leaves it open: the grid still holds the lines
// accepted, so the exit asks, and No keeps them.
TEST_F(GridScreen, TheExitAsksWhileAnAcceptedLineIsOpenAgain)
{
    AcceptGridSettings();
    std::deque<TStep> Steps = {Click(CONTROL_START_STOP)};
    for (const unsigned uLine : {1u, 2u})
    {
        if (uLine == 2)
            Steps.push_back(Click(CONTROL_NEXT_LINE));
        Steps.push_back(Click(CONTROL_START_STOP));
        Append(Steps, Traces(9));
        Steps.push_back(LineEnded());
    }
    Steps.push_back(Click(CONTROL_PREV_LINE));
    Steps.push_back(Click(CONTROL_START_STOP));
    Append(Steps, Traces(4));
    Steps.push_back([this] { return Screen().TraceCount() == 4; });
    Steps.push_back(Do([this] { SetEvent(Screen().m_StopEvent); }));
    Steps.push_back([this] { return Screen().m_pMessage->IsVisible(); });
    Steps.push_back(Do([this] { Sim().Request("button 1 click"); }));
    Steps.push_back(LineEnded());
    Steps.push_back(Do([this] { ASSERT_EQ("2/1", FirstOpen()); }));
    Steps.push_back(Click(CONTROL_MEAS_EXIT));
    Steps.push_back(Do(
        [this]
        {
            for (const std::vector<int16_t>& Point : VertRow(1))
                EXPECT_FALSE(IsZero(Point)) << "the second line is kept";
        }));
    Steps.push_back(End());
    const TBoxAnswers Answers(ResourceText(STRING_QUESTION_CAPTION).c_str());
    EXPECT_EQ(0, Run(Steps));
    EXPECT_EQ(1u, Answers.m_nBoxes);
}

// ---------------------------------------------------------------------------
// Failures

// The CU stops answering while the poller waits between lines: the screen
// reports the lost link (string 66) and ends with 6, the project kept.
TEST_F(GridScreen, ALostLinkBetweenLinesEndsTheScreen)
{
    AcceptGridSettings();
    EXPECT_EQ(6, Run({Click(CONTROL_START_STOP),
                      Do(
                          [this]
                          {
                              Screen().m_bHold = true;
                              Sim().Request("mute on");
                          }),
                      [this] { return Screen().HasLinkError(); },
                      Do(
                          [this]
                          {
                              PushKeys({SDLK_RETURN});
                              Screen().m_bHold = false;
                          })}));
    Sim().Request("mute off");
    EXPECT_FALSE(Screen().HasHF_ButThread());
    EXPECT_TRUE(std::filesystem::exists(DISK + "3D_0001_1.qv6"));
}

// The CU lost between lines while the knob's push is held: the press ends
// without a click, and the screen's own loop reports the lost link (string
// 66) and ends with 6.
TEST_F(GridScreen, ALostLinkWhileThePushIsHeldEndsTheScreen)
{
    AcceptGridSettings();
    const TBoxAnswers Answers(ResourceText(STRING_ERROR_CAPTION).c_str());
    EXPECT_EQ(6, Run({Click(CONTROL_START_STOP), Do([] { PushKey(SDLK_RETURN); }),
                      [this] { return Screen().m_Interface.IsNestedLoopOpen(); },
                      Do([this] { Sim().Request("mute on"); }),
                      // Only the end of the screen ends the script.
                      [] { return false; }}));
    Sim().Request("mute off");
    EXPECT_EQ(1u, Answers.m_nBoxes);
    EXPECT_NE(std::string::npos, Answers.m_Texts.find(LostLinkLine())) << Answers.m_Texts;
    EXPECT_FALSE(Screen().HasHF_ButThread());
    EXPECT_EQ("2/1", FirstOpen()) << "no line was started";
}

// A CU lost while a line records comes back streaming: it never heard the
// stop that ended the line. The next grid's hand grip starts its line all
// the same: the stream no run follows is stopped before the buttons are
// read, where its button words took every press first.
TEST_F(GridScreen, AStreamALostCuRunsOnIsStoppedAndTheGripStartsTheNextLine)
{
    AcceptGridSettings();
    const TBoxAnswers Answers(ResourceText(STRING_ERROR_CAPTION).c_str());
    EXPECT_EQ(6, Run({Click(CONTROL_START_STOP), Click(CONTROL_START_STOP),
                      [this] { return Sim().Request("get streaming") == "1"; },
                      Do([this] { Sim().Request("mute on"); }),
                      // Only the end of the screen ends the script.
                      [] { return false; }}));
    EXPECT_NE(std::string::npos, Answers.m_Texts.find(LostLinkLine())) << Answers.m_Texts;
    Sim().Request("mute off");
    ASSERT_EQ("1", Sim().Request("get streaming")) << "the CU heard a stop";
    m_pScreen_.reset();
    EmptyDisk();
    AcceptGridSettings();
    std::deque<TStep> Steps = {Click(CONTROL_START_STOP),
                               [this] { return Sim().Request("get streaming") == "0"; }};
    Append(Steps, Handle("2 click"));
    Steps.push_back([this] { return Screen().HasMeasThread(); });
    Append(Steps, Traces(9));
    Steps.push_back(LineEnded());
    Steps.push_back(End());
    EXPECT_EQ(0, Run(Steps));
    EXPECT_EQ(9u, Screen().TraceCount());
}

// An exception that ends the measuring thread is reported with its own text,
// not as a lost link, and ends the screen with 6.
TEST_F(GridScreen, AnExceptionOnTheMeasuringThreadIsReportedWithItsText)
{
    AcceptGridSettings();
    const TBoxAnswers Answers(ResourceText(STRING_ERROR_CAPTION).c_str());
    EXPECT_EQ(6, Run({Click(CONTROL_START_STOP),
                      Do([this] { Screen().m_ThreadFailure = "The settings broke."; }),
                      Click(CONTROL_START_STOP), [] { return false; }}));
    EXPECT_EQ(1u, Answers.m_nBoxes);
    EXPECT_NE(std::string::npos, Answers.m_Texts.find("The settings broke.")) << Answers.m_Texts;
    EXPECT_EQ(std::string::npos, Answers.m_Texts.find(LostLinkLine())) << Answers.m_Texts;
    EXPECT_FALSE(Screen().HasMeasThread());
}

// The start of the grid writes the headers and the cell files; when either
// fails the screen reports the project error (string 67) with the file that
// failed under it and ends with 6, and nothing of the grid stays on the
// disk: the file list shows a grid only with both its cell files, so it
// could not delete the rest.
TEST_F(GridScreen, AFailedStartOfTheGridEndsTheScreen)
{
    const struct
    {
        const char* pszCase;
        // A folder where this header goes; else (none) a disk of its own,
        // too small for the cell files or filled up.
        const char* pszHeaderBlocked;
        bool bNoFreeBlock;
        const char* pszFailed;
    } Cases[] = {{"the headers", "3D_0001.qvh", false, "3D_0001.qvh"},
                 {"the additional header", "3D_0001.add", false, "3D_0001.add"},
                 {"the cell files", nullptr, false, "3D_0001_1.qv6"},
                 {"a disk with no free block", nullptr, true, "3D_0001.qvh"}};
    SetGrid(LONG_GRID);
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszCase);
        m_pScreen_.reset();
        if (!Case.pszHeaderBlocked)
            MountSmallDisk();
        if (Case.bNoFreeBlock)
            TSmallDisk::Fill();
        ASSERT_FALSE(HasFatalFailure());
        AcceptGridSettings();
        const TBoxAnswers Answers(ResourceText(STRING_ERROR_CAPTION).c_str());
        EXPECT_EQ(6,
                  Run({Do(
                           [&]
                           {
                               if (Case.pszHeaderBlocked)
                                   std::filesystem::create_directory(DISK + Case.pszHeaderBlocked);
                           }),
                       Click(CONTROL_START_STOP)}));
        EXPECT_EQ(1u, Answers.m_nBoxes);
        EXPECT_NE(std::string::npos, Answers.m_Texts.find(DISK + Case.pszFailed))
            << Answers.m_Texts;
        EXPECT_EQ(GVS_NOT_STARTED, Screen().m_pGridView->m_Stage);
        EXPECT_FALSE(Screen().HasHF_ButThread());
        if (Case.pszHeaderBlocked)
            std::filesystem::remove(DISK + Case.pszHeaderBlocked);
        for (const auto& Entry : std::filesystem::directory_iterator(DISK))
            EXPECT_EQ(std::string::npos, Entry.path().filename().string().find("3D_"))
                << Entry.path();
        UnmountSmallDisk();
    }
}

// A write that fails while an accepted line is filled: the project error
// (string 67) ends the screen with 6, and the line is not accepted.
TEST_F(GridScreen, AFailedFillEndsTheScreenWithTheLineOpen)
{
    SetGrid(LONG_GRID);
    AcceptGridSettings();
    rlimit Saved = {};
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &Saved));
    void (*pSavedSignal)(int) = std::signal(SIGXFSZ, SIG_IGN);
    std::deque<TStep> Steps = {Click(CONTROL_START_STOP), Click(CONTROL_START_STOP)};
    Append(Steps, Traces(97));
    Steps.push_back([this] { return Screen().TraceCount() == 97; });
    // The cell file ends with the last recorded point and may not grow: the
    // last point reads back, the first copy cannot be written.
    Steps.push_back(Do(
        [this, &Saved]
        {
            TGridScreen& S = Screen();
            S.m_bHold = true;
            const uint64_t uEnd = S.m_Project.m_pSelOffsets[96] + SAMPLES * sizeof(int16_t);
            std::filesystem::resize_file(DISK + "3D_0001_1.qv6", uEnd);
            const rlimit Limit = {uEnd, Saved.rlim_max};
            ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &Limit));
            SetEvent(S.m_StopEvent);
        }));
    Steps.push_back([this] { return WaitForSingleObject(Screen().m_FinishedEvent, 0) == 0; });
    Steps.push_back(Do(
        [this]
        {
            PushKeys({SDLK_RETURN});
            Screen().m_bHold = false;
        }));
    EXPECT_EQ(6, Run(Steps));
    setrlimit(RLIMIT_FSIZE, &Saved);
    std::signal(SIGXFSZ, pSavedSignal);
    EXPECT_EQ("2/1", FirstOpen());
    EXPECT_FALSE(Screen().HasHF_ButThread());
}

// Over each loss on the cable, a grid line keeps every point in its place:
// each point holds the trace the CU sent for it, or a zero trace where the
// link lost it, and the line's end reports those zero traces as lost. The
// cable loses frames while the CU sends the line's first traces, and none
// of the rest, which take the line to its end. A loss of the line's first
// packet moves every point, which the line's end says; one at the stop
// takes only traces the CU sent once the line was full, which the line
// does not report.
TEST_F(GridScreen, TracesLostOnTheCableLeaveEveryPointInItsPlace)
{
    const unsigned POINTS = 100;
    const unsigned LOSSY_TRACES = 60;
    const unsigned CLEAN_TRACES = POINTS - LOSSY_TRACES + 40;
    SetGrid(LONG_GRID);
    for (const TCableLoss& Loss : CableLosses())
    {
        SCOPED_TRACE(Loss.m_pszName);
        m_pScreen_.reset();
        EmptyDisk();
        TLossyCable Cable(Sim(), Loss);
        ASSERT_TRUE(Cable.IsReady());
        ReopenLink();
        AcceptGridSettings();
        const TBoxAnswers Answers(ResourceText(STRING_ERROR_CAPTION).c_str());
        std::deque<TStep> Steps = {Click(CONTROL_START_STOP), Do([&] { Cable.StartLosing(); }),
                                   Click(CONTROL_START_STOP)};
        Append(Steps, Traces(LOSSY_TRACES));
        Steps.push_back(
            [&] {
                return std::stoul(Sim().Request("get traces")) >= LOSSY_TRACES &&
                       Cable.HasLostOrWaits();
            });
        Steps.push_back(Do(
            [&]
            {
                Cable.StopLosing();
                Sim().TurnWheel(CLEAN_TRACES * PULSES_PER_TRACE);
            }));
        // The line as it ended; checked once the printed report is taken.
        std::vector<std::vector<int16_t>> Line;
        unsigned uPoints = 0;
        Steps.push_back(LineEnded());
        Steps.push_back(Do(
            [&]
            {
                Line = VertRow(0);
                uPoints = Screen().TraceCount();
            }));
        Steps.push_back(End());
        testing::internal::CaptureStdout();
        const int iResult = Run(Steps);
        const std::string Printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(0, iResult) << Printed;
        EXPECT_EQ(POINTS, uPoints);
        if (Cable.StrikesAtStop())
        {
            EXPECT_TRUE(Cable.HasLost()) << "the stop lost nothing";
        }
        const T_CU_Link::TLosses Expected = ExpectedLosses(
            Loss, Line, std::stoul(Sim().Request("get traces")), PULSES_PER_TRACE, false, false);
        if (Cable.Loses() && Loss.m_Where == TCableLoss::AMID)
        {
            EXPECT_GT(Expected.m_ulTraces, 0u) << "the line lost nothing";
        }
        ExpectLossesReported(Expected, Answers, Printed, STRING_LINE_START_LOST,
                             STRING_LINE_START_MAY_BE_LOST);
    }
    m_pScreen_.reset();
    ReopenLink();
}

// Traces the CU sends once the line is full, until it hears the stop, are
// none of the line's: the link loses some of them on the cable, and the
// line's end reports nothing. The CU holds the stop while the wheel walks
// on past the line's end and the cable loses every other data packet.
TEST_F(GridScreen, TracesLostOnceTheLineIsFullAreNotTheLines)
{
    const unsigned POINTS = 100;
    const unsigned SURPLUS = 40;
    SetGrid(LONG_GRID);
    AcceptGridSettings();
    Sim().Request("next 13 hold");
    IgnoreStopRepeats(Sim());
    const TBoxAnswers Answers(ResourceText(STRING_ERROR_CAPTION).c_str());
    std::deque<TStep> Steps = {Click(CONTROL_START_STOP), Click(CONTROL_START_STOP)};
    Append(Steps, Traces(POINTS));
    Steps.push_back([this] { return CommandCount(13) > 0; });
    Steps.push_back(Do(
        [this]
        {
            Sim().Request("lose packet every 2");
            Sim().TurnWheel(SURPLUS * PULSES_PER_TRACE);
        }));
    Steps.push_back([this] { return std::stoul(Sim().Request("get traces")) >= POINTS + SURPLUS; });
    unsigned long ulLinkLost = 0;
    Steps.push_back(Do(
        [this]
        {
            Sim().Request("lose off");
            Sim().Request("release 13");
        }));
    unsigned uPoints = 0;
    Steps.push_back(LineEnded());
    Steps.push_back(Do(
        [&]
        {
            ulLinkLost = Link().GetLostTraces();
            uPoints = Screen().TraceCount();
        }));
    Steps.push_back(End());
    testing::internal::CaptureStdout();
    const int iResult = Run(Steps);
    const std::string Printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(0, iResult) << Printed;
    EXPECT_GT(ulLinkLost, 0u) << "the link lost none of the traces past the line's end";
    EXPECT_EQ(POINTS, uPoints);
    ExpectLostTracesReported(0, Answers, Printed);
}

// A line stopped before it is full lost, of the traces lost after its last
// one, only those up to its last point: the cable loses every data packet
// while the wheel walks on past the line's end, and the stream's position
// after them counts them all.
TEST_F(GridScreen, ALineStoppedShortLosesOnlyTheTracesUpToItsLastPoint)
{
    const unsigned POINTS = 100;
    const unsigned RECORDED = 98;
    const unsigned LOST = 10;
    SetGrid(LONG_GRID);
    AcceptGridSettings();
    const TBoxAnswers Answers(ResourceText(STRING_ERROR_CAPTION).c_str());
    std::deque<TStep> Steps = {Click(CONTROL_START_STOP), Click(CONTROL_START_STOP)};
    Append(Steps, Traces(RECORDED));
    Steps.push_back([this] { return Screen().TraceCount() >= RECORDED; });
    Steps.push_back(Do(
        [this]
        {
            Sim().Request("lose data-frame every 1");
            Sim().TurnWheel(LOST * PULSES_PER_TRACE);
        }));
    Steps.push_back([this] { return std::stoul(Sim().Request("get traces")) >= RECORDED + LOST; });
    Steps.push_back(Do([this] { Sim().Request("lose off"); }));
    Steps.push_back(Click(CONTROL_START_STOP));
    unsigned long ulLinkLost = 0;
    Steps.push_back(LineEnded());
    Steps.push_back(Do([&] { ulLinkLost = Link().GetLostTraces(); }));
    Steps.push_back(End());
    testing::internal::CaptureStdout();
    const int iResult = Run(Steps);
    const std::string Printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(0, iResult) << Printed;
    EXPECT_EQ(LOST, ulLinkLost);
    ExpectLostTracesReported(POINTS - RECORDED, Answers, Printed);
}
