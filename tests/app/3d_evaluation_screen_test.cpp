// The 3D evaluation screen from the English interface file on the bench, on
// a grid recorded over the radar scene: the volume built and cached, loaded
// from its caches and built again for another side-view height; the stored
// values pulled into the volume on activation; the top view fitted to wide
// and high grids; a grid without EM; a grid the volume refuses, a line that
// cannot be read; and the leave button after an acquisition.

#include "app/3d_evaluation_screen.h"

#include "app/3d_matrix.h"
#include "app/custom_controls.h"
#include "app/project.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"

#include "support/box_answers.h"
#include "support/grid_recording.h"
#include "support/measuring_bench.h"
#include "support/observed_screen.h"
#include "support/watched_run.h"
#include "support/ytl_text.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

const char* const NAME = "3D_0001";
const std::string DISK = "/mnt/hda1/";
const std::string VERT_CACHE = DISK + NAME + "_1.precalc";
const std::string HORZ_CACHE = DISK + NAME + "_2.precalc";

class TEvaluationScreen : public TObservedScreen<T_3D_EvaluationScreen>
{
public:
    using TObservedScreen<T_3D_EvaluationScreen>::TObservedScreen;

    int Run()
    {
        m_Deadline = HangDeadline();
        return RunWatched([this] { return m_Interface.Activate(*this, nullptr); });
    }

    // The knob's keys, done once the loops have taken them.
    void Keys(std::vector<SDLKey> Keys)
    {
        auto pPushed = std::make_shared<bool>(false);
        Until(
            [Keys, pPushed]
            {
                if (!*pPushed)
                    PushKeys(Keys);
                *pPushed = true;
                return KeysHandled();
            });
    }

    std::string TextOf(unsigned uID) { return Text(m_Interface[uID]->GetText()); }
    TRect<int> RectOf(unsigned uID) { return m_Interface[uID]->GetRect(); }
};

TSettings& Live()
{
    return g_ProjectDeviceGlobals.m_Settings;
}

std::string String(unsigned uID)
{
    return Text(g_ProjectDeviceGlobals.m_Resources.GetString(uID));
}

} // namespace

class EvaluationScreen : public TProjectDiskScreenTest<TOnBenchTest>
{
protected:
    void SetUp() override
    {
        TProjectDiskScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        Live().m_bMigration = false;
    }

    void TearDown() override
    {
        m_pScreen3D.reset();
        m_pProject.reset();
        TProjectDiskScreenTest::TearDown();
    }

    void Record(const TProject::TSettings& Settings)
    {
        ASSERT_TRUE(m_Grid.Record(Settings)) << Text(GetErrorText());
        Reopen();
    }

    void Record() { Record(m_Grid.Settings(NAME)); }

    void Reopen()
    {
        m_pScreen3D.reset();
        m_pProject = std::make_unique<TProject>();
        ASSERT_TRUE(m_pProject->Open(NAME, Live(), PT_3D)) << Text(GetErrorText());
    }

    TEvaluationScreen& Screen(bool bAfterAcquisition = false)
    {
        m_pScreen3D =
            std::make_unique<TEvaluationScreen>(*m_pProject, bAfterAcquisition, bAfterAcquisition);
        return *m_pScreen3D;
    }

    // Activated and left at once.
    int Evaluate() { return Screen().Run(); }

    TProject::TSettings& Settings() { return m_pProject->m_Settings; }

    static TProject::THeaders StoredHeaders()
    {
        TProject::THeaders Headers;
        Headers.Load(TProject::GetAdditionalHeadersFileName(NAME));
        return Headers;
    }

    size_t Syncs() const
    {
        const std::vector<std::string> Lines = NewJournalLines();
        return static_cast<size_t>(std::count(Lines.begin(), Lines.end(), "sync"));
    }

    // Floats of both caches as the volume of this view height holds them.
    uintmax_t CacheBytes(unsigned uSlices) const
    {
        const TProject::TGridGeometry G = m_pProject->GetGridGeometry();
        const uintmax_t uCell = uSlices + (m_pProject->HasEM() ? TProject::EM_VALUES : 0);
        return (uintmax_t{G.m_szNV} * G.m_szNP + uintmax_t{G.m_szNH} * G.m_szNQ) * uCell * 4;
    }

    TGridRecording m_Grid;
    std::unique_ptr<TProject> m_pProject;
    std::unique_ptr<TEvaluationScreen> m_pScreen3D;
};

// ---------------------------------------------------------------------------
// The volume and its caches

// The first activation builds the volume, caches it (both files as long as
// the cells of the side view's height), stores that height and syncs; the
// next one loads it, even when the raw lines can no longer be read.
TEST_F(EvaluationScreen, TheVolumeIsBuiltOnceAndCachedForTheSideViewsHeight)
{
    Record();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(0, Evaluate());
    const unsigned uHeight = m_pScreen3D->m_szViewHeight;
    ASSERT_GT(uHeight, 0u);
    EXPECT_EQ(uHeight, m_pScreen3D->m_Matrix.m_szNDepthSlices);
    EXPECT_EQ(uHeight, Settings().m_szNumDepthSlices);
    EXPECT_EQ(int(uHeight), StoredHeaders().GetInt("NUM 3D DEPTH SLICES", "-1"));
    const uintmax_t uBytes = CacheBytes(uHeight);
    EXPECT_EQ(uBytes,
              std::filesystem::file_size(VERT_CACHE) + std::filesystem::file_size(HORZ_CACHE));
    EXPECT_EQ(1u, Syncs());

    // The lines cut short once open: only the caches can give the volume.
    Reopen();
    std::filesystem::resize_file(DISK + NAME + "_1.qv6", 10);
    EXPECT_EQ(0, Evaluate());
    EXPECT_EQ(1u, Syncs());
    EXPECT_EQ(uHeight, m_pScreen3D->m_Matrix.m_szNDepthSlices);
}

// Another height (another display) builds and caches anew.
TEST_F(EvaluationScreen, AnotherSideViewHeightBuildsAgain)
{
    Record();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(0, Evaluate());
    const unsigned uHeight = m_pScreen3D->m_szViewHeight;
    std::filesystem::resize_file(VERT_CACHE, 4);
    std::filesystem::resize_file(HORZ_CACHE, 4);
    Reopen();
    Settings().m_szNumDepthSlices = uHeight - 1;
    EXPECT_EQ(0, Evaluate());
    EXPECT_EQ(uHeight, Settings().m_szNumDepthSlices);
    EXPECT_EQ(CacheBytes(uHeight),
              std::filesystem::file_size(VERT_CACHE) + std::filesystem::file_size(HORZ_CACHE));
    EXPECT_EQ(2u, Syncs());
}

// ---------------------------------------------------------------------------
// Stored values

// Slice positions beyond the grid come to its last point and slice; the
// threshold into its range, and a negative one to 0 when an aperture is
// set; a depth slice above the ground surface to the first one below it,
// which without a ground surface (sample -1) is slice 0 and with the ground
// in the last sample the last slice. The volume comes from its caches, so
// the ground sample stays as the case sets it.
TEST_F(EvaluationScreen, StoredValuesArePulledIntoTheVolume)
{
    Record();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(0, Evaluate());
    const unsigned uHeight = m_pScreen3D->m_szViewHeight;
    const unsigned uSamples = m_pProject->GetSamplesPerTrace();
    const TProject::TGridGeometry G = m_pProject->GetGridGeometry();
    const struct
    {
        const char* m_pszWhat;
        unsigned m_uX, m_uY, m_uZ;
        int m_iThreshold;
        unsigned m_uThickness;
        int m_iZeroSample;
        unsigned m_uExpectedX, m_uExpectedY, m_uExpectedZ;
        int m_iExpectedThreshold;
        unsigned m_uMinSlice;
    } Cases[] = {
        {"beyond the grid", 999, 999, 9999, 0, 1, 20, G.m_szNQ - 1, G.m_szNP - 1, uHeight - 1, 0,
         uHeight * 20 / uSamples + 1},
        {"threshold too high", 1, 2, uHeight - 1, 200, 1, 20, 1, 2, uHeight - 1, 128,
         uHeight * 20 / uSamples + 1},
        {"threshold too low", 1, 2, uHeight - 1, -130, 1, 20, 1, 2, uHeight - 1, -128,
         uHeight * 20 / uSamples + 1},
        {"negative threshold with an aperture", 1, 2, uHeight - 1, -20, 3, 20, 1, 2, uHeight - 1, 0,
         uHeight * 20 / uSamples + 1},
        {"negative threshold without", 1, 2, uHeight - 1, -20, 1, 20, 1, 2, uHeight - 1, -20,
         uHeight * 20 / uSamples + 1},
        {"above the ground surface", 0, 0, 0, 0, 1, 20, 0, 0, uHeight * 20 / uSamples + 1, 0,
         uHeight * 20 / uSamples + 1},
        {"no ground surface", 0, 0, 0, 0, 1, -1, 0, 0, 0, 0, 0},
        {"ground in the last sample", 0, 0, 0, 0, 1, int(uSamples) - 1, 0, 0, uHeight - 1, 0,
         uHeight - 1},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pszWhat);
        Reopen();
        TProject::TSettings& S = Settings();
        S.m_szXSlice = Case.m_uX;
        S.m_szYSlice = Case.m_uY;
        S.m_szZSlice = Case.m_uZ;
        S.m_ThresholdLevel = Case.m_iThreshold;
        S.m_szThickness = Case.m_uThickness;
        S.SetZSample(S.m_pAntenna, S.m_Depth, Case.m_iZeroSample);
        EXPECT_EQ(0, Evaluate());
        EXPECT_EQ(Case.m_uExpectedX, S.m_szXSlice);
        EXPECT_EQ(Case.m_uExpectedY, S.m_szYSlice);
        EXPECT_EQ(Case.m_uExpectedZ, S.m_szZSlice);
        EXPECT_EQ(Case.m_iExpectedThreshold, S.m_ThresholdLevel);
        EXPECT_EQ(Case.m_uMinSlice, m_pScreen3D->m_szMinDepthSlice);
        EXPECT_EQ(S.m_ThresholdLevel != 0, S.m_bAGC_On);
        EXPECT_EQ(Case.m_iExpectedThreshold, StoredHeaders().GetInt("THR LEVEL", "999"));
    }
}

// The buttons show the stored values: the angle with its sign.
TEST_F(EvaluationScreen, TheButtonsShowTheStoredValues)
{
    Record();
    ASSERT_FALSE(HasFatalFailure());
    const struct
    {
        int m_iAngle;
        const char* m_pszText;
    } Cases[] = {{0, "0"}, {7, "+7"}, {-12, "-12"}};
    for (const auto& Case : Cases)
    {
        Reopen();
        TProject::TSettings& S = Settings();
        S.m_IntAngle = Case.m_iAngle;
        S.m_szXSlice = 4;
        S.m_szThickness = 5;
        S.m_ThresholdLevel = 17;
        TEvaluationScreen& E = Screen();
        E.Do(
            [&]
            {
                EXPECT_EQ(Case.m_pszText, E.TextOf(CONTROL_3D_ANGLE));
                EXPECT_EQ("0.200", E.TextOf(CONTROL_3D_X_COORD));
                EXPECT_EQ("5", E.TextOf(CONTROL_3D_APERTURE));
                EXPECT_EQ("17", E.TextOf(CONTROL_3D_THRESHOLD));
            });
        EXPECT_EQ(0, E.Run());
    }
}

// ---------------------------------------------------------------------------
// Layout

// The top view keeps the grid's proportions: a wide grid fills the place's
// width and stands in the middle of its height, a high one the other way;
// the borders frame the view where it went.
TEST_F(EvaluationScreen, TheTopViewTakesTheGridsProportions)
{
    const T_SDL_InterfaceDefinition& Layout =
        g_ProjectDeviceGlobals.m_Resources.GetInterfaceDef(SCREEN_3D_EVALUATION);
    TRect<int> Place;
    for (auto Iter = Layout.m_ControlDefinitions.GetFirst(); Iter.IsValid(); Iter = Iter.GetNext())
        if ((*Iter)->m_ID == CONTROL_3D_TOP_VIEW)
            Place = (*Iter)->m_Rect;
    const struct
    {
        double m_dWidth, m_dHeight;
        bool m_bWide;
    } Cases[] = {{2.0, 0.4, true}, {0.4, 1.6, false}};
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.m_bWide ? "wide" : "high");
        m_Grid.m_Grid.m_dWidth = Case.m_dWidth;
        m_Grid.m_Grid.m_dHeight = Case.m_dHeight;
        Record();
        ASSERT_FALSE(HasFatalFailure());
        TEvaluationScreen& E = Screen();
        E.Do(
            [&]
            {
                const TRect<int> View = E.RectOf(CONTROL_3D_TOP_VIEW);
                const TRect<unsigned>& Data = E.m_Views.m_pTopView->m_DataRect;
                const double dRatio = double(Data.right - Data.left) / (Data.bottom - Data.top);
                EXPECT_NEAR(Case.m_dWidth / Case.m_dHeight, dRatio, 0.05 * dRatio);
                if (Case.m_bWide)
                {
                    EXPECT_EQ(Place.left, View.left);
                    EXPECT_EQ(Place.right, View.right);
                    EXPECT_NEAR(View.top - Place.top, Place.bottom - View.bottom, 1);
                }
                else
                {
                    EXPECT_EQ(Place.top, View.top);
                    EXPECT_EQ(Place.bottom, View.bottom);
                    EXPECT_NEAR(View.left - Place.left, Place.right - View.right, 1);
                }
                EXPECT_EQ(View.left, E.RectOf(CONTROL_3D_TOP_VIEW_BORDERS).right);
                EXPECT_EQ(View.bottom, E.RectOf(CONTROL_3D_TOP_VIEW_BORDERS + 3).top);
            });
        EXPECT_EQ(0, E.Run());
    }
}

// Without EM the EM button goes and the full-screen button takes its place
// too; the EM maps stay empty.
TEST_F(EvaluationScreen, WithoutEM_TheFullScreenButtonTakesBothPlaces)
{
    TProject::TSettings S = m_Grid.Settings(NAME);
    S.m_bHasEM = false;
    Record(S);
    ASSERT_FALSE(HasFatalFailure());
    TEvaluationScreen& E = Screen();
    const TRect<int> EM = E.RectOf(CONTROL_3D_EM);
    const TRect<int> FullScreen = E.RectOf(CONTROL_3D_FULL_SCREEN);
    E.Do(
        [&]
        {
            EXPECT_FALSE(E.m_Interface[CONTROL_3D_EM]->IsVisible());
            EXPECT_EQ(TRect<int>(EM.left, EM.top, FullScreen.right, FullScreen.bottom),
                      E.RectOf(CONTROL_3D_FULL_SCREEN));
            EXPECT_EQ(0u, E.m_Views.m_EMXResamp.m_szNItems);
        });
    EXPECT_EQ(0, E.Run());
}

// ---------------------------------------------------------------------------
// Failures

// A grid the volume refuses (a line spacing wider than the grid leaves one
// line) says why under the error caption once and ends with 1; a line file
// cut short says the grid's data cannot be read and ends with 6. Neither
// stores a cache.
TEST_F(EvaluationScreen, AGridThatCannotBeProcessedEndsTheScreen)
{
    const struct
    {
        const char* m_pszWhat;
        std::function<void(TProject::TSettings&)> m_Spoil;
        int m_iResult;
        std::string m_Text;
    } Cases[] = {
        {"one line",
         [](TProject::TSettings& S) { S.m_dLineSpacings[S.m_Units][S.m_bSmall3D_LengthUnits] = 5; },
         1, "lines"},
        {"lines cut short",
         [](TProject::TSettings&) { std::filesystem::resize_file(DISK + NAME + "_2.qv6", 100); }, 6,
         String(STRING_3D_READ_FAILED)},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pszWhat);
        Record();
        ASSERT_FALSE(HasFatalFailure());
        Case.m_Spoil(Settings());
        const TBoxAnswers Answers(String(STRING_ERROR_CAPTION).c_str());
        EXPECT_EQ(Case.m_iResult, Evaluate());
        EXPECT_EQ(1u, Answers.m_nBoxes);
        EXPECT_NE(std::string::npos, Answers.m_Texts.find(Case.m_Text)) << Answers.m_Texts;
        EXPECT_FALSE(std::filesystem::exists(VERT_CACHE));
    }
}

// ---------------------------------------------------------------------------
// Leaving

// After an acquisition the leave button offers its list: done (1), the next
// grid (5), or staying, which leaves the list on its last row; leaving
// stores the additional header and hands the processing values on to the
// live settings. From the file list it leaves at once and the live settings
// keep theirs.
TEST_F(EvaluationScreen, TheLeaveButtonAfterAnAcquisitionOffersItsList)
{
    Record();
    ASSERT_FALSE(HasFatalFailure());
    const struct
    {
        bool m_bAfterAcquisition;
        // From the staying row.
        std::vector<SDLKey> m_Rows;
        int m_iResult;
    } Cases[] = {
        {true, {SDLK_RIGHT, SDLK_RIGHT, SDLK_RETURN}, 1},
        {true, {SDLK_RIGHT, SDLK_RETURN}, T_3D_EvaluationScreen::RESULT_NEXT_GRID},
        {false, {}, 1},
    };
    for (const auto& Case : Cases)
    {
        Reopen();
        Live().m_iTimeGainValue = 3;
        Settings().m_iTimeGainValue = 99;
        // As a grid just measured has it: the configuration's record.
        Settings().m_pMaterial = Live().m_pMaterial;
        TEvaluationScreen& E = Screen(Case.m_bAfterAcquisition);
        // From the first button back to the leave button, and pushed.
        E.Keys({SDLK_RIGHT, SDLK_RETURN});
        if (Case.m_bAfterAcquisition)
        {
            E.Keys({SDLK_LEFT, SDLK_LEFT, SDLK_RETURN});
            E.Do([&] { EXPECT_TRUE(E.m_Interface.IsRunning()); });
            E.Keys({SDLK_RETURN});
            E.Keys(Case.m_Rows);
        }
        EXPECT_EQ(Case.m_iResult, E.Run());
        EXPECT_EQ(Case.m_bAfterAcquisition ? 99 : 3, Live().m_iTimeGainValue);
        EXPECT_EQ(99, StoredHeaders().GetInt("TIME GAIN", "-1"));
    }
}
