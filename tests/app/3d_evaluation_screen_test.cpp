// The 3D evaluation screen from the English interface file on the bench, on
// a grid recorded over the radar scene: the volume built and cached, loaded
// from its caches and built again for another side-view height; the stored
// values pulled into the volume on activation; the top view fitted to wide
// and high grids; a grid without EM; a grid the volume refuses, a line that
// cannot be read, a disk without a free block for the headers; the knob
// edits of the gauge buttons (values, texts and marker lines at once, the
// views deferred on the test clock, the EM button's flash, big steps with
// the push key held, the threshold's range by the aperture); the leave
// button after an acquisition and with the question alone; the menu, the
// grid settings and the full-screen view with the screens they open.

#include "app/3d_evaluation_screen.h"

#include "app/3d_matrix.h"
#include "app/custom_controls.h"
#include "app/measuring_screen.h"
#include "app/project.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"

#include "support/box_answers.h"
#include "support/box_looks.h"
#include "support/grid_recording.h"
#include "support/held_keys.h"
#include "support/knob_screen.h"
#include "support/live_settings.h"
#include "support/measuring_bench.h"
#include "support/small_disk.h"
#include "support/test_clock.h"
#include "support/update_log.h"
#include "support/volume_screen.h"
#include "support/ytl_text.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

const char* const NAME = "3D_0001";
const std::string DISK = "/mnt/hda1/";
const std::string VERT_CACHE = DISK + NAME + "_1.precalc";
const std::string HORZ_CACHE = DISK + NAME + "_2.precalc";

// The shipped interface file's delay of the deferred views (ms), and less
// than the test clock moves between two steps.
const QWORD REDRAW_DELAY = 200;
const QWORD MARGIN = 50;

class TEvaluationScreen : public TKnobScreen<T_3D_EvaluationScreen>
{
public:
    using TKnobScreen<T_3D_EvaluationScreen>::TKnobScreen;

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
    unsigned Focused() const { return FocusedID(m_Interface); }
    // The top piece of the focus band round the control, drawn and erased
    // with each focus change: the button's own look stays.
    std::string BandTop(unsigned uID)
    {
        const TRect<int> Rect = RectOf(uID);
        const TRect<int> Band = m_Interface[uID]->GetFocusRect(m_Interface.m_ExtFocusSize);
        return RectText(TRect<int>(Band.left, Band.top, Band.right, Rect.top));
    }

    // The first pixel of each view's picture, which every rendering writes.
    void MarkPictures()
    {
        volume_screen::FirstPixel(*m_Views.m_pTopView) = volume_screen::UNRENDERED;
        volume_screen::FirstPixel(*m_Views.m_pSideView) = volume_screen::UNRENDERED;
    }
    bool TopRendered() const
    {
        return volume_screen::FirstPixel(*m_Views.m_pTopView) != volume_screen::UNRENDERED;
    }
    bool SideRendered() const
    {
        return volume_screen::FirstPixel(*m_Views.m_pSideView) != volume_screen::UNRENDERED;
    }

    // Every marker line of both views.
    std::vector<double> Lines() const
    {
        std::vector<double> Lines;
        for (const TDataViewSDL_Control* pView : {m_Views.m_pTopView, m_Views.m_pSideView})
            for (const TArray<double, true>* pLines : {&pView->m_VertLines, &pView->m_HorzLines})
                for (size_t i = 0; i < pLines->GetN(); ++i)
                    Lines.push_back((*pLines)[i]);
        return Lines;
    }
};

// Keys for a screen or box the evaluation opens, which runs a loop of its
// own where the test's steps stand still: pushed once its text is drawn,
// the first time after they were armed (Arm), or each time, counted
// (ArmEach).
class TKeysOnText
{
public:
    TKeysOnText()
    {
        g_SDL_TextWatcher = [this](const T_SDL_DrawnText& Drawn)
        {
            const std::string Line = Text(Drawn.m_Text);
            m_Texts += Line + " ";
            const auto Each = m_Each.find(Line);
            if (Each != m_Each.end())
            {
                ++m_Drawn[Line];
                PushKeys(Each->second);
            }
            const auto Found = m_Pending.find(Line);
            if (Found == m_Pending.end())
                return;
            PushKeys(Found->second);
            m_Pending.erase(Found);
        };
    }
    ~TKeysOnText() { g_SDL_TextWatcher = nullptr; }

    void Arm(const std::string& Line, std::vector<SDLKey> Keys)
    {
        m_Pending[Line] = std::move(Keys);
    }
    void ArmEach(const std::string& Line, std::vector<SDLKey> Keys)
    {
        m_Each[Line] = std::move(Keys);
    }

    std::map<std::string, std::vector<SDLKey>> m_Each;
    std::map<std::string, unsigned> m_Drawn;

    TKeysOnText(const TKeysOnText&) = delete;
    TKeysOnText& operator=(const TKeysOnText&) = delete;

    std::map<std::string, std::vector<SDLKey>> m_Pending;
    std::string m_Texts;
};

// A screen the evaluation opens: its button, the menu's row after the
// button's push, a text the screen draws (none: it draws nothing to wait
// for) and the keys that leave it.
struct TOpening
{
    unsigned m_uButton;
    std::vector<SDLKey> m_Row;
    std::string m_Drawn;
    std::vector<SDLKey> m_Leave;
};
const TOpening SLICE_IMAGES = {
    CONTROL_3D_MENU, {SDLK_LEFT, SDLK_RETURN}, "Save series", {SDLK_RIGHT, SDLK_RETURN}};
const TOpening FULL_SCREEN_VIEW = {
    CONTROL_3D_FULL_SCREEN, {}, "Circle: On", {SDLK_RIGHT, SDLK_RETURN}};

// In the evaluation settings: from OK back to the contrast, a step up, and
// forward to OK.
const std::vector<SDLKey> SETTINGS_CONTRAST_STEP = {SDLK_RIGHT,  SDLK_RETURN, SDLK_RIGHT,
                                                    SDLK_RETURN, SDLK_LEFT,   SDLK_RETURN};

// The next steps of the screen push the opening's button and choose its row;
// Keys leave the screen it opens once that is drawn. Focused runs in the
// step that gives the button the focus.
void Open(
    TEvaluationScreen& E, TKeysOnText& Keys, const TOpening& Opening,
    std::function<void()> Focused = [] {})
{
    if (!Opening.m_Drawn.empty())
        Keys.Arm(Opening.m_Drawn, Opening.m_Leave);
    E.Do(
        [&E, Opening, Focused]
        {
            E.m_Interface.SetFocus(E.m_Interface.GetControl(Opening.m_uButton), false);
            Focused();
        });
    E.Keys({SDLK_RETURN});
    if (!Opening.m_Row.empty())
        E.Keys(Opening.m_Row);
}

// The values the knob edits, as the tables name them.
using TValue = int(const TProject::TSettings&);
int Z(const TProject::TSettings& S)
{
    return int(S.m_szZSlice);
}
int Contrast(const TProject::TSettings& S)
{
    return S.m_iContrastValue;
}
int EMContrast(const TProject::TSettings& S)
{
    return S.m_iEMContrastValue;
}
int TimeGain(const TProject::TSettings& S)
{
    return S.m_iTimeGainValue;
}
int X(const TProject::TSettings& S)
{
    return int(S.m_szXSlice);
}
int Y(const TProject::TSettings& S)
{
    return int(S.m_szYSlice);
}
int Angle(const TProject::TSettings& S)
{
    return S.m_IntAngle;
}
int Thickness(const TProject::TSettings& S)
{
    return int(S.m_szThickness);
}
int Threshold(const TProject::TSettings& S)
{
    return S.m_ThresholdLevel;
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
        m_pSmallDisk.reset();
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
        return Screen(bAfterAcquisition, bAfterAcquisition);
    }

    TEvaluationScreen& Screen(bool bAskOnExit, bool bAfterAcquisition)
    {
        m_pScreen3D =
            std::make_unique<TEvaluationScreen>(*m_pProject, bAskOnExit, bAfterAcquisition);
        return *m_pScreen3D;
    }

    // Values the knob tests start from: within every range, a step away
    // from each end.
    void KnobStart()
    {
        TProject::TSettings& S = Settings();
        S.m_szXSlice = 4;
        S.m_szYSlice = 2;
        S.m_szZSlice = 100;
        S.m_iContrastValue = 30;
        S.m_iEMContrastValue = 30;
        S.m_iTimeGainValue = 50;
        S.m_IntAngle = 0;
        S.m_szThickness = 1;
        S.m_ThresholdLevel = 0;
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
    std::unique_ptr<TSmallDisk> m_pSmallDisk;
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

// On a disk without a free block no header can be written. Each failed
// save is shown once under the error caption, and the screens go on:
// opening shows the processing's failure (kept while its box was up)
// together with the activation's own in one box; the full-screen view and
// the slice images show theirs when they are left; accepted evaluation
// settings and the processing after them, which fail on the same header,
// show it in one box once the processing's box has closed; leaving shows
// one more and ends with 1. Each box says that the data could not be
// written and names the file once, on lines that fit the display; the
// whole text, with the system's error code, is printed. The volume, which
// no cache can hold, is used from memory.
TEST_F(EvaluationScreen, OnADiskWithoutAFreeBlockEachSaveIsShownAndTheScreensGoOn)
{
    m_pSmallDisk = std::make_unique<TSmallDisk>("4m");
    ASSERT_TRUE(m_pSmallDisk->IsMounted());
    Record();
    ASSERT_FALSE(HasFatalFailure());
    TSmallDisk::Fill();
    ASSERT_FALSE(HasFatalFailure());
    const std::string Error = String(STRING_ERROR_CAPTION);
    const std::string Header = DISK + NAME + ".add\".";
    // ENOSPC in the printed text.
    const std::string Full = "error code: 0x0000001C";
    const TOpening AcceptedSettings = {
        CONTROL_3D_MENU, {SDLK_RETURN}, "Background", SETTINGS_CONTRAST_STEP};
    const struct
    {
        const char* m_pszWhat;
        // The screen opened after the evaluation's own opening, if any.
        const TOpening* m_pOpening;
        // Boxes the other screen and what follows it show.
        unsigned m_nBoxes;
    } Cases[] = {
        {"opened and left", nullptr, 0},
        {"full screen", &FULL_SCREEN_VIEW, 1},
        {"slice images", &SLICE_IMAGES, 1},
        {"settings accepted", &AcceptedSettings, 1},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pszWhat);
        Reopen();
        KnobStart();
        TKeysOnText Keys;
        Keys.ArmEach(Error, {SDLK_RETURN});
        const TBoxLooks Looks(Error);
        TEvaluationScreen& E = Screen();
        E.Do(
            [&]
            {
                EXPECT_EQ(1u, Keys.m_Drawn[Error]);
                EXPECT_EQ(std::string::npos, Keys.m_Texts.find(Full)) << Keys.m_Texts;
                Keys.m_Texts.clear();
            });
        if (Case.m_pOpening)
            Open(E, Keys, *Case.m_pOpening);
        E.Do(
            [&]
            {
                EXPECT_TRUE(Keys.m_Pending.empty());
                EXPECT_EQ(1 + Case.m_nBoxes, Keys.m_Drawn[Error]);
                EXPECT_TRUE(E.m_Interface.IsRunning());
            });
        E.Click(CONTROL_MEAS_EXIT);
        int iResult = 0;
        testing::internal::CaptureStdout();
        EXPECT_EQ("", ErrorTextOf([&] { iResult = E.Run(); }));
        const std::string Printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(1, iResult);
        EXPECT_EQ(2 + Case.m_nBoxes, Keys.m_Drawn[Error]);
        ASSERT_EQ(2 + Case.m_nBoxes, Looks.m_Boxes.size());
        Looks.Check();
        for (const TBoxLooks::TBox& Box : Looks.m_Boxes)
        {
            ExpectFileErrorBox(Box, STRING_PROJECT_WRITE_FAILED, Header);
            std::string Lines;
            for (const std::string& Line : Box.m_Lines)
                Lines += Line + "\n";
            EXPECT_EQ(Lines.find(Header), Lines.rfind(Header)) << Lines;
        }
        EXPECT_NE(std::string::npos, Printed.find(DISK + NAME + ".add\" (" + Full)) << Printed;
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

// With the question alone (the flags are the caller's): No stays, Yes
// leaves with 1; the live settings keep their values, the additional header
// takes the project's.
TEST_F(EvaluationScreen, TheQuestionAloneAsksBeforeLeaving)
{
    Record();
    ASSERT_FALSE(HasFatalFailure());
    Live().m_iTimeGainValue = 3;
    Settings().m_iTimeGainValue = 99;
    TEvaluationScreen& E = Screen(true, false);
    TKeysOnText Answers;
    const std::string Question = String(STRING_3D_LEAVE_QUESTION);
    // The box opens on No.
    E.Do([&] { Answers.Arm(Question, {SDLK_RETURN}); });
    // To the leave button, pushed.
    E.Keys({SDLK_RIGHT, SDLK_RETURN});
    E.Do(
        [&]
        {
            EXPECT_TRUE(Answers.m_Pending.empty());
            EXPECT_TRUE(E.m_Interface.IsRunning());
            EXPECT_EQ(CONTROL_MEAS_EXIT, E.Focused());
            Answers.Arm(Question, {SDLK_RIGHT, SDLK_RETURN});
        });
    E.Keys({SDLK_RETURN});
    EXPECT_EQ(1, E.Run());
    EXPECT_EQ(3, Live().m_iTimeGainValue);
    EXPECT_EQ(99, StoredHeaders().GetInt("TIME GAIN", "-1"));
}

// ---------------------------------------------------------------------------
// The knob

// Each gauge button's edit: its value and text follow every step at once,
// the marker lines too where they show the value; the views the value
// changes are drawn once the knob has rested for the delay (the test clock
// moved by the test, one step per idle pass), the others not at all, and
// once more when the edit ends with a step still pending. In EM view the
// contrast is the EM contrast, the time gain leaves the top view alone, and
// the depth, aperture and threshold edits end with the EM button's focus
// blinking twice (its focus band drawn and erased twice). AGC and HFIR follow the
// threshold.
TEST_F(EvaluationScreen, KnobEditsFollowAtOnceAndDeferTheViews)
{
    Record();
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<SDLKey> R1 = {SDLK_RIGHT};
    const std::vector<SDLKey> L1 = {SDLK_LEFT};
    const std::vector<SDLKey> L3 = {SDLK_LEFT, SDLK_LEFT, SDLK_LEFT};
    const struct
    {
        unsigned m_uButton;
        bool m_bEMView;
        // Depth and angle grow on a left turn, the others on a right one.
        std::vector<SDLKey> m_Turns;
        TValue* m_Value;
        int m_iExpected;
        // Empty: the button shows no number, or one the steps need not
        // change (a depth); "changed": any other text than before.
        std::string m_Text;
        bool m_bLines, m_bTop, m_bSide;
        // Focus changes of the EM button when the edit ends: its band drawn
        // or erased.
        size_t m_szFlashes;
        // The value the other view keeps.
        TValue* m_Kept;
    } Cases[] = {
        {CONTROL_3D_DEPTH, false, L3, Z, 103, "changed", true, true, false, 0, nullptr},
        {CONTROL_CONTRAST, false, R1, Contrast, 32, "", false, true, true, 0, EMContrast},
        {CONTROL_TIME_GAIN, false, R1, TimeGain, 57, "", false, true, true, 0, nullptr},
        {CONTROL_3D_X_COORD, false, R1, X, 5, "0.250", true, false, true, 0, nullptr},
        {CONTROL_3D_Y_COORD, false, R1, Y, 3, "0.150", true, false, true, 0, nullptr},
        {CONTROL_3D_ANGLE, false, L1, Angle, 1, "+1", false, true, false, 0, nullptr},
        {CONTROL_3D_APERTURE, false, R1, Thickness, 3, "3", true, true, false, 0, nullptr},
        {CONTROL_3D_THRESHOLD, false, R1, Threshold, 1, "1", false, true, false, 0, nullptr},
        {CONTROL_3D_DEPTH, true, L3, Z, 103, "changed", true, true, false, 4, nullptr},
        {CONTROL_CONTRAST, true, R1, EMContrast, 32, "", false, true, true, 0, Contrast},
        {CONTROL_TIME_GAIN, true, R1, TimeGain, 57, "", false, false, true, 0, nullptr},
        {CONTROL_3D_ANGLE, true, L1, Angle, 1, "+1", false, true, false, 0, nullptr},
        {CONTROL_3D_APERTURE, true, R1, Thickness, 3, "3", true, true, false, 4, nullptr},
        {CONTROL_3D_THRESHOLD, true, R1, Threshold, 1, "1", false, true, false, 4, nullptr},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(testing::Message() << Case.m_uButton << (Case.m_bEMView ? " EM" : ""));
        Reopen();
        KnobStart();
        TEvaluationScreen& E = Screen();
        const TProject::TSettings& S = Settings();
        if (Case.m_bEMView)
            E.Click(CONTROL_3D_EM);
        std::vector<double> Lines;
        std::string Text;
        int iKept = 0;
        TUpdates Updates;
        E.Open(Case.m_uButton);
        E.Do(
            [&]
            {
                Lines = E.Lines();
                Text = E.TextOf(Case.m_uButton);
                if (Case.m_Kept)
                    iKept = Case.m_Kept(S);
                E.MarkPictures();
            });
        for (const SDLKey Turn : Case.m_Turns)
            E.Key(Turn);
        E.Do(
            [&]
            {
                EXPECT_EQ(Case.m_iExpected, Case.m_Value(S));
                if (Case.m_Text == "changed")
                {
                    EXPECT_NE(Text, E.TextOf(Case.m_uButton));
                }
                else if (!Case.m_Text.empty())
                {
                    EXPECT_EQ(Case.m_Text, E.TextOf(Case.m_uButton));
                }
                EXPECT_EQ(Case.m_bLines, Lines != E.Lines());
                EXPECT_EQ(S.m_ThresholdLevel != 0, S.m_bAGC_On);
                EXPECT_EQ(S.m_ThresholdLevel != 0, S.m_bHFIR_On);
                if (Case.m_Kept)
                {
                    EXPECT_EQ(iKept, Case.m_Kept(S));
                }
                EXPECT_FALSE(E.TopRendered());
                EXPECT_FALSE(E.SideRendered());
                TTestClock::Advance(REDRAW_DELAY - MARGIN);
            });
        E.Do(
            [&]
            {
                EXPECT_FALSE(E.TopRendered());
                EXPECT_FALSE(E.SideRendered());
                TTestClock::Advance(2 * MARGIN);
            });
        E.Do(
            [&]
            {
                EXPECT_EQ(Case.m_bTop, E.TopRendered());
                EXPECT_EQ(Case.m_bSide, E.SideRendered());
                E.MarkPictures();
            });
        // A step back, and the edit ended before the delay.
        E.Key(Case.m_Turns[0] == SDLK_LEFT ? SDLK_RIGHT : SDLK_LEFT);
        E.Do(
            [&]
            {
                EXPECT_FALSE(E.TopRendered());
                EXPECT_FALSE(E.SideRendered());
                SetSDL_UpdateObserver(TUpdates::Record, &Updates);
            });
        E.Close();
        E.Do(
            [&]
            {
                SetSDL_UpdateObserver(nullptr, nullptr);
                EXPECT_EQ(Case.m_bTop, E.TopRendered());
                EXPECT_EQ(Case.m_bSide, E.SideRendered());
                EXPECT_EQ(Case.m_szFlashes,
                          size_t(std::count(Updates.m_Rects.begin(), Updates.m_Rects.end(),
                                            E.BandTop(CONTROL_3D_EM))));
                EXPECT_EQ(Case.m_uButton, E.Focused());
            });
        TTestClock Clock;
        EXPECT_EQ(0, E.Run());
        SetSDL_UpdateObserver(nullptr, nullptr);
    }
}

// An edit that ends where it started changes nothing and draws nothing; so
// does the X button pushed while the side view already cuts along Y. The Y
// button turns the side view round at once: its button active, the marker
// lines in their new colours, the side view drawn once the delay has passed
// even without a step.
TEST_F(EvaluationScreen, TheCoordinateButtonsTurnTheSideViewRound)
{
    Record();
    ASSERT_FALSE(HasFatalFailure());
    KnobStart();
    TEvaluationScreen& E = Screen();
    std::vector<double> Lines;
    E.Do(
        [&]
        {
            Lines = E.Lines();
            E.MarkPictures();
        });
    E.Edit(CONTROL_3D_X_COORD, {});
    E.Edit(CONTROL_3D_DEPTH, {});
    E.Do(
        [&]
        {
            EXPECT_EQ(4u, Settings().m_szXSlice);
            EXPECT_EQ(Lines, E.Lines());
            EXPECT_FALSE(E.TopRendered());
            EXPECT_FALSE(E.SideRendered());
            EXPECT_EQ(GVS_PARALLEL_Y, E.m_Views.m_Stage);
        });
    E.Open(CONTROL_3D_Y_COORD);
    E.Do(
        [&]
        {
            EXPECT_EQ(GVS_PARALLEL_X, E.m_Views.m_Stage);
            EXPECT_EQ(E.m_Views.m_SecondaryLineColor, E.m_Views.m_pTopView->m_VertLineColors[0]);
            EXPECT_EQ(E.m_Views.m_PrimaryLineColor, E.m_Views.m_pTopView->m_HorzLineColors[0]);
            EXPECT_FALSE(E.SideRendered());
            TTestClock::Advance(REDRAW_DELAY + MARGIN);
        });
    E.Do(
        [&]
        {
            EXPECT_TRUE(E.SideRendered());
            EXPECT_FALSE(E.TopRendered());
            EXPECT_EQ(GVS_PARALLEL_X, E.m_Views.m_SideViewStage);
        });
    E.Close();
    TTestClock Clock;
    EXPECT_EQ(0, E.Run());
}

// The threshold's range reaches -128 without an aperture and starts at 0
// with one; pushing the aperture button turns a negative threshold into 0
// at once (text, AGC off, the top view drawn before any step), a threshold
// of 0 or more stays and nothing is drawn.
TEST_F(EvaluationScreen, TheApertureDecidesTheThresholdsRange)
{
    Record();
    ASSERT_FALSE(HasFatalFailure());
    KnobStart();
    Settings().m_ThresholdLevel = -126;
    TEvaluationScreen& E = Screen();
    const TProject::TSettings& S = Settings();
    E.Edit(CONTROL_3D_THRESHOLD, {SDLK_LEFT, SDLK_LEFT, SDLK_LEFT});
    E.Do(
        [&]
        {
            EXPECT_EQ(-128, S.m_ThresholdLevel);
            EXPECT_TRUE(S.m_bAGC_On);
            E.MarkPictures();
        });
    E.Open(CONTROL_3D_APERTURE);
    E.Do(
        [&]
        {
            EXPECT_EQ(0, S.m_ThresholdLevel);
            EXPECT_EQ("0", E.TextOf(CONTROL_3D_THRESHOLD));
            EXPECT_FALSE(S.m_bAGC_On);
            EXPECT_TRUE(E.TopRendered());
        });
    E.Key(SDLK_RIGHT);
    E.Close();
    E.Edit(CONTROL_3D_THRESHOLD, {SDLK_LEFT, SDLK_LEFT});
    E.Do([&] { EXPECT_EQ(0, S.m_ThresholdLevel); });
    E.Edit(CONTROL_3D_THRESHOLD, {SDLK_RIGHT});
    E.Do(
        [&]
        {
            EXPECT_EQ(3u, S.m_szThickness);
            EXPECT_EQ(1, S.m_ThresholdLevel);
            E.MarkPictures();
        });
    E.Open(CONTROL_3D_APERTURE);
    E.Do(
        [&]
        {
            EXPECT_EQ(1, S.m_ThresholdLevel);
            EXPECT_FALSE(E.TopRendered());
        });
    E.Close();
    TTestClock Clock;
    EXPECT_EQ(0, E.Run());
}

class EvaluationBigSteps : public THeldKeysTestBase<EvaluationScreen>
{
};

// With the push key held a turn takes the big step, up to the range's end.
TEST_F(EvaluationBigSteps, TurnsWithThePushKeyHeldTakeTheBigStep)
{
    Record();
    ASSERT_FALSE(HasFatalFailure());
    const struct
    {
        unsigned m_uButton;
        SDLKey m_Turn;
        TValue* m_Value;
        int m_iExpected;
    } Cases[] = {
        {CONTROL_3D_DEPTH, SDLK_LEFT, Z, 120},
        {CONTROL_CONTRAST, SDLK_RIGHT, Contrast, 40},
        {CONTROL_TIME_GAIN, SDLK_RIGHT, TimeGain, 70},
        {CONTROL_3D_X_COORD, SDLK_RIGHT, X, 14},
        {CONTROL_3D_Y_COORD, SDLK_RIGHT, Y, 12},
        {CONTROL_3D_ANGLE, SDLK_LEFT, Angle, 10},
        {CONTROL_3D_APERTURE, SDLK_RIGHT, Thickness, 11},
        {CONTROL_3D_THRESHOLD, SDLK_RIGHT, Threshold, 10},
        // From -120 without an aperture: the range's end.
        {CONTROL_3D_THRESHOLD, SDLK_LEFT, Threshold, -128},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.m_uButton);
        Reopen();
        KnobStart();
        if (Case.m_iExpected < 0)
            Settings().m_ThresholdLevel = -120;
        TEvaluationScreen& E = Screen();
        E.Open(Case.m_uButton);
        E.Do([] { g_HeldKeys.insert(SDLK_RETURN); });
        E.Key(Case.m_Turn);
        E.Do([] { g_HeldKeys.clear(); });
        E.Close();
        E.Do([&] { EXPECT_EQ(Case.m_iExpected, Case.m_Value(Settings())); });
        TTestClock Clock;
        EXPECT_EQ(0, E.Run());
    }
}

// ---------------------------------------------------------------------------
// Commands

// The menu's first row runs the evaluation settings on the side view's
// line. Cancelled, the screen goes on as it was; accepted with a change
// (the contrast a step up), the volume is built anew (one more "sync") and
// the screen goes on; either way X-SLICE and Y-SLICE are as before. A line
// the settings cannot read ends them and the evaluation with 6; a grid that
// cannot be built anew after them ends the evaluation with 6 too, said once.
TEST_F(EvaluationScreen, TheMenusSettingsRowRebuildsWhatWasAccepted)
{
    const std::string Error = String(STRING_ERROR_CAPTION);
    const std::vector<SDLKey> Cancel = {SDLK_LEFT, SDLK_RETURN};
    const std::vector<SDLKey> Accept = SETTINGS_CONTRAST_STEP;
    const struct
    {
        const char* m_pszWhat;
        const char* m_pszSpoiled;
        std::vector<SDLKey> m_Keys;
        int m_iResult;
        size_t m_szSyncs;
        int m_iContrast;
    } Cases[] = {
        {"cancelled", nullptr, Cancel, 0, 0, 30},
        {"accepted", nullptr, Accept, 0, 1, 32},
        {"the line cannot be read", "_1.qv6", {}, 6, 0, 30},
        {"the grid cannot be built", "_2.qv6", Accept, 6, 0, 32},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pszWhat);
        // The volume cached, so that the evaluation itself reads no line.
        Record();
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(0, Evaluate());
        const size_t szSyncs = Syncs();
        Reopen();
        KnobStart();
        if (Case.m_pszSpoiled)
            std::filesystem::resize_file(DISK + NAME + Case.m_pszSpoiled, 100);
        TEvaluationScreen& E = Screen();
        TKeysOnText Keys;
        Keys.Arm("Background", Case.m_Keys);
        Keys.Arm(Error, {SDLK_RETURN});
        E.Do([&] { E.m_Interface.SetFocus(E.m_Interface.GetControl(CONTROL_3D_MENU), false); });
        E.Keys({SDLK_RETURN});
        E.Keys({SDLK_RETURN});
        E.Do(
            [&]
            {
                EXPECT_EQ(CONTROL_3D_MENU, E.Focused());
                EXPECT_TRUE(E.m_Interface.IsRunning());
            });
        EXPECT_EQ(Case.m_iResult, E.Run());
        EXPECT_EQ(Case.m_iResult == 6, Keys.m_Pending.count(Error) == 0);
        EXPECT_EQ(Case.m_szSyncs, Syncs() - szSyncs);
        EXPECT_EQ(Case.m_iContrast, Settings().m_iContrastValue);
        EXPECT_EQ(4u, Settings().m_szXSlice);
        EXPECT_EQ(2u, Settings().m_szYSlice);
    }
}

// The slice images and the full-screen view come back to a screen drawn
// anew; the grid settings (view only) and the menu's last row change
// nothing and draw nothing. The focus is back on the button pushed.
TEST_F(EvaluationScreen, TheOtherScreensComeBackToTheEvaluation)
{
    Record();
    ASSERT_FALSE(HasFatalFailure());
    const struct
    {
        const char* m_pszWhat;
        TOpening m_Opening;
        bool m_bDrawn;
    } Cases[] = {
        {"slice images", SLICE_IMAGES, true},
        {"menu, cancelled", {CONTROL_3D_MENU, {SDLK_LEFT, SDLK_LEFT, SDLK_RETURN}, "", {}}, false},
        {"full screen", FULL_SCREEN_VIEW, true},
        {"grid settings", {CONTROL_3D_GRID_SETTINGS, {}, "3D grid settings", {SDLK_RETURN}}, false},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pszWhat);
        Reopen();
        KnobStart();
        TEvaluationScreen& E = Screen();
        TKeysOnText Keys;
        Open(E, Keys, Case.m_Opening, [&E] { E.MarkPictures(); });
        E.Do(
            [&]
            {
                EXPECT_TRUE(Keys.m_Pending.empty());
                EXPECT_EQ(Case.m_bDrawn, E.TopRendered());
                EXPECT_EQ(Case.m_bDrawn, E.SideRendered());
                EXPECT_EQ(Case.m_Opening.m_uButton, E.Focused());
                EXPECT_EQ(100u, Settings().m_szZSlice);
            });
        EXPECT_EQ(0, E.Run());
    }
}

// The EM button switches the top view between radar and EM, drawn once,
// with the button's look and the contrast button following.
TEST_F(EvaluationScreen, TheEMButtonSwitchesTheTopView)
{
    Record();
    ASSERT_FALSE(HasFatalFailure());
    TEvaluationScreen& E = Screen();
    TUpdates Updates;
    for (const bool bEM : {true, false})
    {
        E.Do(
            [&]
            {
                E.MarkPictures();
                Updates.m_Rects.clear();
                SetSDL_UpdateObserver(TUpdates::Record, &Updates);
            });
        E.Click(CONTROL_3D_EM);
        E.Do(
            [&, bEM]
            {
                SetSDL_UpdateObserver(nullptr, nullptr);
                EXPECT_EQ(bEM, E.m_Views.m_bEMView);
                EXPECT_TRUE(E.TopRendered());
                EXPECT_FALSE(E.SideRendered());
                const TRect<unsigned>& Area = E.m_Views.m_pTopView->m_DataRect;
                EXPECT_EQ(1, std::count(Updates.m_Rects.begin(), Updates.m_Rects.end(),
                                        RectText(TRect<int>(int(Area.left), int(Area.top),
                                                            int(Area.right), int(Area.bottom)))));
            });
    }
    EXPECT_EQ(0, E.Run());
}
