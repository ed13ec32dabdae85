// The 3D evaluation settings screen from the English interface file on the
// bench, on a grid recorded over the radar scene: accepting and cancelling
// with the caches and the stored headers, caches already gone or that
// cannot be deleted, the background slider's mapping, the material and the
// velocity, the line previewed, migration gathering the object's hyperbola,
// a line that cannot be read, and the two deferred side-view updates on the
// test clock, with the screen's idle passes taking one step each.

#include "app/3d_eval_setting_screen.h"

#include "YRB_SDL/sdl_text.h"
#include "YRB_YTL/file_names.h"
#include "app/2d_project_screen.h"
#include "app/3d_matrix.h"
#include "app/cfg.h"
#include "app/custom_controls.h"
#include "app/project.h"
#include "app/project_device_globals.h"
#include "app/project_tls_item.h"
#include "app/resource_uses.h"

#include "support/apex_energy.h"
#include "support/box_answers.h"
#include "support/grid_recording.h"
#include "support/knob_screen.h"
#include "support/live_settings.h"
#include "support/measuring_bench.h"
#include "support/test_clock.h"
#include "support/watched_run.h"
#include "support/ytl_text.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{

const char* const NAME = "3D_0001";
const std::string DISK = "/mnt/hda1/";
// The shipped interface file's delays: after gain and background steps,
// after velocity steps (ms).
const QWORD SIDE_VIEW_DELAY = 200;
const QWORD VELOCITY_DELAY = 400;
// Not a pixel value the palette gives: the renderer has not written there.
const uint32_t UNRENDERED = 0xA5A5A5A5;

const std::string VERT_CACHE = std::string(NAME) + "_1.precalc";
const std::string HORZ_CACHE = std::string(NAME) + "_2.precalc";

class TEvalSettingScreen : public TKnobScreen<T_3D_EvalSettingScreen>
{
public:
    using TKnobScreen<T_3D_EvalSettingScreen>::TKnobScreen;

    // The first pixel of the side view's picture in the screen buffer, which
    // every rendering writes.
    uint32_t& Picture() const
    {
        const TRect<unsigned>& Area = m_pSideView->m_DataRect;
        return GetScreenBuffer<uint32_t>()[size_t{Area.top} * SB_WIDTH + Area.left];
    }
    void MarkPicture() { Picture() = UNRENDERED; }
    bool Rendered() const { return Picture() != UNRENDERED; }

    std::vector<float> Resampled() const
    {
        const float* pData = m_ResampledData.GetDataPtr();
        return std::vector<float>(pData, pData + size_t{m_pProfile->m_Settings.m_szNTraces} *
                                                     m_DepthResamp.GetNOut());
    }

    std::string TextOf(unsigned uID) { return Text(m_Interface[uID]->GetText()); }
};

} // namespace

class EvalSettingScreen : public TProjectDiskScreenTest<TOnBenchTest>
{
protected:
    // Records the grid and opens it as the evaluation does, on the live
    // settings, the side view along Y through line 2 (X-SLICE 8), which
    // crosses the object, its caches beside it.
    void SetUp() override
    {
        TProjectDiskScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        Live().m_bMigration = false;
        ASSERT_TRUE(m_Grid.Record(NAME)) << Text(GetErrorText());
        Reopen();
    }

    // The screen and the project's files go before the disk.
    void TearDown() override
    {
        m_pScreen3D.reset();
        m_pProject.reset();
        TProjectDiskScreenTest::TearDown();
    }

    void Reopen()
    {
        m_pProject = std::make_unique<TProject>();
        ASSERT_TRUE(m_pProject->Open(NAME, Live(), PT_3D)) << Text(GetErrorText());
        TProject::TSettings& S = Settings();
        S.m_bMigration = false;
        S.m_szXSlice = 8;
        S.m_szYSlice = 8;
        S.m_szNumDepthSlices = 77;
        S.m_iDelmeanValue = 0;
        for (const std::string& Cache : {VERT_CACHE, HORZ_CACHE})
            std::ofstream(DISK + Cache) << "cells";
    }

    TEvalSettingScreen& Screen(TGridViewStage Stage = GVS_PARALLEL_Y)
    {
        m_pScreen3D = std::make_unique<TEvalSettingScreen>(*m_pProject, Stage);
        return *m_pScreen3D;
    }

    TProject::TSettings& Settings() { return m_pProject->m_Settings; }

    // The values of the project's additional header on the disk.
    static TProject::THeaders StoredHeaders()
    {
        TProject::THeaders Headers;
        Headers.Load(TProject::GetAdditionalHeadersFileName(NAME));
        return Headers;
    }

    static bool OnDisk(const std::string& Name) { return std::filesystem::exists(DISK + Name); }

    static std::string DiskBytes(const std::string& Name)
    {
        std::ifstream File(DISK + Name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
    }

    TGridRecording m_Grid;
    std::unique_ptr<TProject> m_pProject;
    std::unique_ptr<TEvalSettingScreen> m_pScreen3D;
};

// ---------------------------------------------------------------------------
// Accepting and cancelling

// A change (compared exactly, the number of depth slices aside) accepted
// deletes both caches, forces the next evaluation to build the volume (no
// view is 0 slices high) and stores the additional header; otherwise the
// values go back, the caches and the header stay.
TEST_F(EvalSettingScreen, AcceptingAChangeDeletesTheCachesAndStoresTheHeader)
{
    const struct
    {
        const char* m_pszWhat;
        std::function<void(TEvalSettingScreen&)> m_Steps;
        int m_iResult;
        bool m_bMigration;
        unsigned m_uSlices;
    } Cases[] = {
        {"nothing changed, OK", [](TEvalSettingScreen& S) { S.Click(CONTROL_OK); }, 2, false, 77},
        {"migration switched, OK",
         [](TEvalSettingScreen& S)
         {
             S.Click(CONTROL_MIGRATION);
             S.Click(CONTROL_OK);
         },
         1, true, 0},
        {"migration switched twice, OK",
         [](TEvalSettingScreen& S)
         {
             S.Click(CONTROL_MIGRATION);
             S.Click(CONTROL_MIGRATION);
             S.Click(CONTROL_OK);
         },
         2, false, 77},
        {"velocity a step up and back, OK",
         [](TEvalSettingScreen& S)
         {
             S.Edit(CONTROL_MIGRATION_VELOCITY, {SDLK_RIGHT});
             S.Edit(CONTROL_MIGRATION_VELOCITY, {SDLK_LEFT});
             S.Click(CONTROL_OK);
         },
         2, false, 77},
        {"migration switched, Cancel",
         [](TEvalSettingScreen& S)
         {
             S.Click(CONTROL_MIGRATION);
             S.Click(CONTROL_CANCEL);
         },
         2, false, 77},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pszWhat);
        Reopen();
        const std::string Stored = DiskBytes(std::string(NAME) + ".add");
        TEvalSettingScreen& S = Screen();
        Case.m_Steps(S);
        EXPECT_EQ(Case.m_iResult, S.Run());
        EXPECT_EQ(Case.m_bMigration, Settings().m_bMigration);
        EXPECT_EQ(150, Settings().m_dVelocity);
        EXPECT_EQ(Case.m_uSlices, Settings().m_szNumDepthSlices);
        const bool bChanged = Case.m_iResult == 1;
        EXPECT_EQ(!bChanged, OnDisk(VERT_CACHE));
        EXPECT_EQ(!bChanged, OnDisk(HORZ_CACHE));
        if (!bChanged)
        {
            EXPECT_EQ(Stored, DiskBytes(std::string(NAME) + ".add"));
            continue;
        }
        const TProject::THeaders Headers = StoredHeaders();
        EXPECT_EQ(1, Headers.GetInt("MIGR ON", "-1"));
        EXPECT_EQ(0, Headers.GetInt("NUM 3D DEPTH SLICES", "-1"));
    }
}

// A cache another step already deleted is no error; one that cannot be
// deleted (a folder with a file in it) is shown under the error caption,
// and the values are kept all the same, the volume to be built anew.
TEST_F(EvalSettingScreen, CachesGoneOrStuckDoNotLoseTheChange)
{
    const struct
    {
        const char* m_pszWhat;
        std::function<void()> m_Prepare;
        unsigned m_nBoxes;
    } Cases[] = {
        {"both gone",
         []
         {
             std::filesystem::remove(DISK + VERT_CACHE);
             std::filesystem::remove(DISK + HORZ_CACHE);
         },
         0},
        {"the first stuck",
         []
         {
             std::filesystem::remove(DISK + VERT_CACHE);
             std::filesystem::create_directory(DISK + VERT_CACHE);
             std::ofstream(DISK + VERT_CACHE + "/cell") << "x";
         },
         1},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pszWhat);
        Reopen();
        Case.m_Prepare();
        TEvalSettingScreen& S = Screen();
        S.Edit(CONTROL_CONTRAST, {SDLK_RIGHT});
        const TBoxAnswers Answers(String(STRING_ERROR_CAPTION).c_str());
        S.Click(CONTROL_OK);
        EXPECT_EQ(1, S.Run());
        EXPECT_EQ(Case.m_nBoxes, Answers.m_nBoxes);
        EXPECT_EQ(Case.m_nBoxes != 0, Answers.m_Texts.find("Error deleting file \"" + DISK +
                                                           VERT_CACHE) != std::string::npos)
            << Answers.m_Texts;
        EXPECT_FALSE(OnDisk(HORZ_CACHE));
        const TProject::THeaders Headers = StoredHeaders();
        EXPECT_EQ(Settings().m_iContrastValue, Headers.GetInt("CONTRAST", "-1"));
        EXPECT_EQ(0, Headers.GetInt("NUM 3D DEPTH SLICES", "-1"));
        std::filesystem::remove_all(DISK + VERT_CACHE);
    }
}

// ---------------------------------------------------------------------------
// The sliders

// The background slider shows 83 minus the window, an off filter at its
// bottom 2: the edit of an off filter starts there (a step up gives 4, the
// window 79) and one that ends there switches the filter off; a window of
// 50 starts at 33.
TEST_F(EvalSettingScreen, TheBackgroundSliderMapsOntoTheWindow)
{
    const struct
    {
        int m_iStart;
        std::vector<SDLKey> m_Turns;
        int m_uEnd;
    } Cases[] = {
        {0, {}, 0},
        {0, {SDLK_RIGHT}, 83 - 4},
        {50, {SDLK_RIGHT}, 83 - 35},
        {50, {SDLK_LEFT}, 83 - 31},
        {3, {SDLK_LEFT}, 83 - 78},
        {80, {SDLK_LEFT}, 0},
        {80, {SDLK_LEFT, SDLK_RIGHT}, 83 - 4},
    };
    TEvalSettingScreen& S = Screen();
    for (const auto& Case : Cases)
    {
        S.Do([this, &Case] { Settings().m_iDelmeanValue = Case.m_iStart; });
        S.Edit(CONTROL_DELMEAN, Case.m_Turns);
        S.Do([this, &Case]
             { EXPECT_EQ(Case.m_uEnd, Settings().m_iDelmeanValue) << Case.m_iStart; });
    }
    S.Click(CONTROL_CANCEL);
    EXPECT_EQ(2, S.Run());
}

// Activation points the project at the configuration's "User-defined"
// material itself and clamps the velocity into its range, which then counts
// as a change; cancelling restores the velocity clamped. Without such a
// material the project keeps its own.
TEST_F(EvalSettingScreen, TheVelocityKeepsToTheUserDefinedMaterial)
{
    const TMaterial* pUserDefined =
        FindRecord<TMaterial>(g_ProjectDeviceGlobals.m_Cfg.m_Materials, "User-defined", nullptr);
    ASSERT_NE(nullptr, pUserDefined);
    const double dHighest = pUserDefined->m_Velocities[UNITS_SI].m_Last;
    for (const unsigned uEnd : {CONTROL_OK, CONTROL_CANCEL})
    {
        Reopen();
        Settings().m_dVelocity = dHighest + 50;
        TEvalSettingScreen& S = Screen();
        S.Do([&S, dHighest]
             { EXPECT_EQ(Text(YString("v ") + dHighest), S.TextOf(CONTROL_MIGRATION_VELOCITY)); });
        S.Click(uEnd);
        EXPECT_EQ(uEnd == CONTROL_OK ? 1 : 2, S.Run());
        EXPECT_EQ(pUserDefined, Settings().m_pMaterial);
        EXPECT_EQ(dHighest, Settings().m_dVelocity);
        EXPECT_TRUE(Settings().m_bAGC_On == (Settings().m_ThresholdLevel != 0));
    }
    for (TListIterator<TMaterial> Iter = g_ProjectDeviceGlobals.m_Cfg.m_Materials.GetFirst();
         Iter.IsValid(); Iter = Iter.GetNext())
        if (Iter->m_Name == "User-defined")
            Iter->m_Name = "Custom";
    Reopen();
    const TMaterial* pOwn = Settings().m_pMaterial;
    const double dOwn = pOwn->m_Velocities[UNITS_SI].m_First + 10;
    Settings().m_dVelocity = dOwn;
    TEvalSettingScreen& S = Screen();
    S.Click(CONTROL_CANCEL);
    EXPECT_EQ(2, S.Run());
    EXPECT_EQ(pOwn, Settings().m_pMaterial);
    EXPECT_EQ(dOwn, Settings().m_dVelocity);
}

// ---------------------------------------------------------------------------
// The line previewed

// The slice position's line, the line spacing counted in whole point
// intervals rounded: a reopened grid has its point interval with 7 decimals
// (0.0666667 for 1 / 15) and its line spacing as 15 of them, which divided
// by the point interval falls just short of 15 and truncated would count
// 14. A slice position beyond the grid previews the last line.
TEST_F(EvalSettingScreen, TheSlicePositionsLineIsPreviewed)
{
    m_Grid.m_Grid = {2.0, 1.0, 1.0, 1.0 / 15};
    ASSERT_TRUE(m_Grid.Record(NAME)) << Text(GetErrorText());
    const struct
    {
        TGridViewStage m_Stage;
        unsigned m_uSlice;
        unsigned m_uLine;
        unsigned m_uTraces;
    } Cases[] = {
        {GVS_PARALLEL_Y, 22, 1, 16},
        {GVS_PARALLEL_X, 7, 0, 31},
        {GVS_PARALLEL_X, 99, 1, 31},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.m_uSlice);
        Reopen();
        (Case.m_Stage == GVS_PARALLEL_Y ? Settings().m_szXSlice : Settings().m_szYSlice) =
            Case.m_uSlice;
        TEvalSettingScreen& S = Screen(Case.m_Stage);
        S.Click(CONTROL_CANCEL);
        EXPECT_EQ(2, S.Run());
        const TDataProfile::TSettings& Line = S.m_pProfile->m_Settings;
        EXPECT_EQ(Case.m_Stage, Line.m_Stage);
        EXPECT_EQ(Case.m_uLine, Line.m_szIndex);
        EXPECT_EQ(Case.m_uTraces, Line.m_szNTraces);
        EXPECT_EQ(Case.m_Stage == GVS_PARALLEL_Y ? "Y [m]" : "X [m]",
                  Text(S.m_pSideView->m_HorzUnits));
    }
}

// Each ruler in its own unit: positions in the grid's 3D length unit
// (centimetres), depths in the depth unit (metres).
TEST_F(EvalSettingScreen, TheRulersTakeTheirOwnUnits)
{
    TProject::TSettings& P = Settings();
    P.m_bSmallDepthUnits = false;
    P.m_bSmall3D_LengthUnits = true;
    P.m_GridSizes[UNITS_SI][true] = TSize<double>(100, 80);
    P.m_dLineSpacings[UNITS_SI][true] = 20;
    P.m_dPointInterval = 5;
    TEvalSettingScreen& S = Screen();
    S.Click(CONTROL_CANCEL);
    EXPECT_EQ(2, S.Run());
    const TDataViewSDL_Control& View = *S.m_pSideView;
    EXPECT_EQ("Y [cm]", Text(View.m_HorzUnits));
    EXPECT_EQ(80, View.m_HorzRange.m_Last);
    EXPECT_EQ("[m]", Text(View.m_VertUnits));
    EXPECT_EQ(S.m_DepthRange.m_Last, View.m_VertRange.m_Last);
    EXPECT_GT(View.m_VertRange.m_Last, TGridRecording::OBJECT_DEPTH);
    EXPECT_LT(View.m_VertRange.m_Last, 10);
    EXPECT_FALSE(View.m_bLinearVertRuler);
    EXPECT_DOUBLE_EQ(m_Grid.m_Antenna.m_dSeparation, View.m_dRulerParam);
}

// Through the object, migration gathers its hyperbola towards the apex: the
// share of the energy below the ground near the apex (3 traces and 5 rows)
// grows when migration is switched on.
TEST_F(EvalSettingScreen, MigrationGathersTheObjectAtItsApex)
{
    TEvalSettingScreen& S = Screen();
    std::vector<float> Off;
    std::vector<float> On;
    S.Do([&] { Off = S.Resampled(); });
    S.Click(CONTROL_MIGRATION);
    S.Do([&] { On = S.Resampled(); });
    S.Click(CONTROL_CANCEL);
    EXPECT_EQ(2, S.Run());
    const TProject::TSettings& P = Settings();
    const TResampMap& Rows = S.m_DepthResamp;
    const unsigned uTraces = m_Grid.Points(GVS_PARALLEL_Y);
    ASSERT_EQ(size_t{uTraces} * Rows.GetNOut(), Off.size());
    const int iApexSample =
        P.GetSampleOfDepthMeter(PT_3D, P.m_dSysCal, TGridRecording::OBJECT_DEPTH);
    const unsigned uApexRow = static_cast<unsigned>(Rows.GetCoord(iApexSample));
    const unsigned uGroundRow =
        static_cast<unsigned>(Rows.GetCoord(TGridRecording::GROUND_SAMPLE + 1));
    const unsigned uApexTrace =
        static_cast<unsigned>(TGridRecording::OBJECT_Y / m_Grid.m_Grid.m_dPointInterval + 0.5);
    const double dOff = ApexEnergyShare(Off.data(), uTraces, Rows.GetNOut(), uGroundRow, uApexTrace,
                                        uApexRow, 3, 5);
    const double dOn =
        ApexEnergyShare(On.data(), uTraces, Rows.GetNOut(), uGroundRow, uApexTrace, uApexRow, 3, 5);
    EXPECT_GT(dOn, dOff);
    RecordProperty("ApexShares", std::to_string(dOff) + " " + std::to_string(dOn));
}

// A line that cannot be read is said (without a parent) and ends the screen
// with 6, the values as they were.
TEST_F(EvalSettingScreen, ALineThatCannotBeReadEndsTheScreen)
{
    std::filesystem::resize_file(DISK + NAME + "_1.qv6", 0);
    const TBoxAnswers Answers(String(STRING_ERROR_CAPTION).c_str());
    TEvalSettingScreen& S = Screen();
    EXPECT_EQ(6, S.Run());
    EXPECT_EQ(1u, Answers.m_nBoxes);
    EXPECT_NE(std::string::npos, Answers.m_Texts.find(String(STRING_3D_READ_FAILED)))
        << Answers.m_Texts;
    EXPECT_EQ(77u, Settings().m_szNumDepthSlices);
}

// ---------------------------------------------------------------------------
// Deferred side view

// A knob step does not render the side view: gain and background steps
// defer it by resource value 21, velocity steps by value 4, while the depth
// ruler follows a velocity at once. A deadline passed during the edit
// renders once; the edit's end renders only what is still pending, so an
// edit ended early renders at once. A velocity update takes a pending gain
// update with it, and while migrating it reads and migrates the line anew.
TEST_F(EvalSettingScreen, KnobStepsDeferTheSideView)
{
    const struct
    {
        const char* m_pszWhat;
        unsigned m_uID;
        QWORD m_qwDelay;
        bool m_bMigration;
    } Cases[] = {
        {"gain", CONTROL_CONTRAST, SIDE_VIEW_DELAY, false},
        {"background", CONTROL_DELMEAN, SIDE_VIEW_DELAY, false},
        {"velocity", CONTROL_MIGRATION_VELOCITY, VELOCITY_DELAY, false},
        {"velocity while migrating", CONTROL_MIGRATION_VELOCITY, VELOCITY_DELAY, true},
    };
    // Reads of the test clock between two steps stay well below this.
    const QWORD MARGIN = 50;
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pszWhat);
        Reopen();
        Settings().m_bMigration = Case.m_bMigration;
        const bool bVelocity = Case.m_uID == CONTROL_MIGRATION_VELOCITY;
        TEvalSettingScreen& S = Screen();
        TSegment<double> Depths;
        std::vector<float> Line;
        const auto Step = [&S](std::function<void()> Check) { S.Do(std::move(Check)); };
        S.Open(Case.m_uID);
        Step(
            [&]
            {
                S.MarkPicture();
                Depths = S.m_DepthRange;
                Line.assign(S.m_pProfile->m_pData, S.m_pProfile->m_pData + 128);
            });
        S.Key(SDLK_RIGHT);
        Step(
            [&]
            {
                EXPECT_FALSE(S.Rendered());
                EXPECT_EQ(bVelocity, Depths.m_Last != S.m_DepthRange.m_Last);
                EXPECT_EQ(Case.m_bMigration, S.m_bReloadProfile);
                TTestClock::Advance(Case.m_qwDelay - MARGIN);
            });
        Step(
            [&]
            {
                EXPECT_FALSE(S.Rendered());
                if (bVelocity)
                    S.m_Redraw.Defer(S.m_szSideViewUpdate);
                TTestClock::Advance(2 * MARGIN);
            });
        Step(
            [&]
            {
                EXPECT_TRUE(S.Rendered());
                EXPECT_FALSE(S.m_Redraw.IsPending(S.m_szSideViewUpdate));
                EXPECT_FALSE(S.m_Redraw.IsPending(S.m_szVelocityUpdate));
                EXPECT_FALSE(S.m_bReloadProfile);
                EXPECT_EQ(Case.m_bMigration,
                          !std::equal(Line.begin(), Line.end(), S.m_pProfile->m_pData));
                S.MarkPicture();
            });
        Step([&] { EXPECT_FALSE(S.Rendered()); });
        S.Close();
        Step([&] { EXPECT_FALSE(S.Rendered()); });
        // Ended before the deadline.
        S.Open(Case.m_uID);
        Step([&] { S.MarkPicture(); });
        S.Key(SDLK_RIGHT);
        Step([&] { EXPECT_FALSE(S.Rendered()); });
        S.Close();
        Step([&] { EXPECT_TRUE(S.Rendered()); });
        S.Click(CONTROL_OK);
        TTestClock Clock;
        EXPECT_EQ(1, S.Run());
    }
}
