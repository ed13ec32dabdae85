// The depth-slice image series from the English interface file on the
// bench, on a grid recorded over the radar scene and its volume: the count
// of pictures against the pictures a series writes, the series folders and
// their numbers, the pictures cut to the view with their depth, the start
// interval of each depth unit, the aperture kept to 11 and put back, its
// preview deferred on the test clock, a disk that holds two pictures, the
// buried object where the series' top views show it, and the series' view
// inside the screen buffer on the larger display.

#include "app/3d_slice_image_screen.h"

#include "YRB_YTL/structured_info.h"
#include "app/3d_matrix.h"
#include "app/3d_renderers.h"
#include "app/custom_controls.h"
#include "app/project.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"
#include "image/image.h"

#include "support/box_answers.h"
#include "support/box_looks.h"
#include "support/grid_recording.h"
#include "support/knob_screen.h"
#include "support/test_clock.h"
#include "support/volume_screen.h"
#include "support/ytl_text.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace volume_screen;

// The shipped interface file's delay of the aperture's preview (ms).
const QWORD PREVIEW_DELAY = 400;

class TSliceScreen : public TKnobScreen<T_3D_SliceImageScreen>
{
public:
    using TKnobScreen<T_3D_SliceImageScreen>::TKnobScreen;

    void MarkPicture() { FirstPixel(TopView()) = UNRENDERED; }
    bool Rendered() const { return FirstPixel(TopView()) != UNRENDERED; }
    std::string TextOf(unsigned uID) { return Text(m_Interface[uID]->GetText()); }

    // The depths in metres (the recording's depth unit) and a series.
    void Series(double dFrom, double dTo, double dInterval)
    {
        Do(
            [=]
            {
                m_dFromDepth = dFrom;
                m_dToDepth = dTo;
                m_dInterval = dInterval;
                UpdateInterface();
            });
        Click(CONTROL_SI_SAVE);
    }

    using T_3D_SliceImageScreen::TopView;
};

// The pictures of a series folder, by name.
std::vector<std::string> Pictures(const std::string& Folder)
{
    std::vector<std::string> Names;
    for (const auto& Entry : std::filesystem::directory_iterator(DISK + Folder))
        Names.push_back(Entry.path().filename().string());
    std::sort(Names.begin(), Names.end());
    return Names;
}

} // namespace

class SliceImages : public TVolumeScreenTest
{
protected:
    TSliceScreen& Screen()
    {
        auto pScreen = std::make_unique<TSliceScreen>(*m_pProject, m_Volume, 0.0);
        TSliceScreen& Screen = *pScreen;
        m_pScreenOnVolume = std::move(pScreen);
        return Screen;
    }

    // The view's control rectangle in the series' layout, on the display.
    static TRect<int> SeriesView(TSliceScreen& S)
    {
        S.PrepareScreenShot();
        TRect<int> View = S.TopView().GetRect();
        S.RestoreScreenShot();
        return View &= WholeDisplay();
    }
};

// The count assumes the depths add up exactly; the series stops when the
// summed depth passes the end without tolerance: 0 + 0.1 + 0.1 + 0.1 lies
// above 0.3. Each series goes into the next folder, its pictures numbered
// from 001 in the live format, each the view alone with its depth written
// in; the folder's name shows afterwards, the slice is back.
TEST_F(SliceImages, EachSeriesWritesItsCountIntoTheNextFolder)
{
    Record();
    ASSERT_FALSE(HasFatalFailure());
    std::filesystem::create_directory(DISK + NAME + "_S001");
    std::filesystem::create_directory(DISK + NAME + "_S002");
    g_ProjectDeviceGlobals.m_Settings.m_ScreenshotExt = SE_PNG;
    const struct
    {
        double m_dFrom;
        double m_dTo;
        double m_dInterval;
        const char* m_pszCount;
        size_t m_szPictures;
    } Cases[] = {
        {0.1, 0.5, 0.1, "Pictures: 5", 5},
        {0.0, 0.3, 0.1, "Pictures: 4", 3},
        {0.2, 0.2, 0.1, "Pictures: 1", 1},
    };
    TSliceScreen& S = Screen();
    TRect<int> View;
    TBoxAnswers Texts("none");
    S.Do([&] { View = SeriesView(S); });
    unsigned uFolder = 3;
    for (const auto& Case : Cases)
    {
        S.Series(Case.m_dFrom, Case.m_dTo, Case.m_dInterval);
        const std::string Folder = std::string(NAME) + "_S00" + std::to_string(uFolder++);
        S.Do(
            [&, Folder]
            {
                SCOPED_TRACE(Folder);
                EXPECT_EQ(Case.m_pszCount, S.TextOf(CONTROL_SI_COUNT));
                EXPECT_EQ(Folder, S.TextOf(CONTROL_PROJECT_NAME));
                EXPECT_EQ(60u, Settings().m_szZSlice);
                EXPECT_EQ(CONTROL_CANCEL, FocusedID(S.m_Interface));
                const std::vector<std::string> Names = Pictures(Folder);
                ASSERT_EQ(Case.m_szPictures, Names.size());
                EXPECT_EQ(std::string(NAME) + "_001.png", Names.front());
                TImage Picture;
                Picture.Load((DISK + Folder + "/" + Names.back()).c_str());
                EXPECT_EQ(unsigned(View.GetWidth()), Picture.GetSize().width);
                EXPECT_EQ(unsigned(View.GetHeight()), Picture.GetSize().height);
            });
    }
    S.Click(CONTROL_CANCEL);
    EXPECT_EQ(1, S.Run());
    for (const char* pszDepth : {"Depth: 0.100 m", "Depth: 0.500 m", "Depth: 0.000 m"})
        EXPECT_NE(std::string::npos, Texts.m_Texts.find(pszDepth)) << pszDepth;
}

// The first interval is 5 cm in whole units of the depth unit, but never
// below the editor's smallest, 0.1 (metres and feet).
TEST_F(SliceImages, TheFirstIntervalIsFiveCentimetresOrTheSmallestStep)
{
    Record();
    ASSERT_FALSE(HasFatalFailure());
    const struct
    {
        TUnits m_Units;
        bool m_bSmall;
        double m_dInterval;
        const char* m_pszText;
    } Cases[] = {
        {UNITS_SI, false, 0.1, "0.100 m"},
        {UNITS_SI, true, 5, "5.0 cm"},
        {UNITS_IMP, false, 0.1, "0.10 ft"},
        {UNITS_IMP, true, 2, "2.0 in"},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pszText);
        Settings().m_Units = Case.m_Units;
        Settings().m_bSmallDepthUnits = Case.m_bSmall;
        TSliceScreen& S = Screen();
        S.Do(
            [&]
            {
                EXPECT_EQ(Case.m_dInterval, S.m_dInterval);
                EXPECT_EQ(Case.m_pszText, S.TextOf(CONTROL_SI_INTERVAL_VALUE));
            });
        S.Click(CONTROL_CANCEL);
        EXPECT_EQ(1, S.Run());
    }
}

// The project's aperture 25 shows as 11, the most here; an aperture edited
// here previews once the knob has rested for the delay and is not kept:
// the project has 25 again when the screen is left, in its header too.
TEST_F(SliceImages, TheApertureIsPreviewedAndPutBack)
{
    Record();
    ASSERT_FALSE(HasFatalFailure());
    Settings().m_szThickness = 25;
    TSliceScreen& S = Screen();
    S.Do([&] { EXPECT_EQ("11", S.TextOf(CONTROL_SI_APERTURE_VALUE)); });
    S.Open(CONTROL_3D_APERTURE);
    S.Do([&] { S.MarkPicture(); });
    S.Key(SDLK_LEFT);
    ExpectDrawnAfter(S, PREVIEW_DELAY, [&] { EXPECT_EQ(10u, Settings().m_szThickness); });
    S.Key(SDLK_LEFT);
    S.Close();
    S.Do(
        [&]
        {
            EXPECT_TRUE(S.Rendered());
            EXPECT_EQ(9u, Settings().m_szThickness);
        });
    S.Click(CONTROL_CANCEL);
    TTestClock Clock;
    EXPECT_EQ(1, S.Run());
    EXPECT_EQ(25u, Settings().m_szThickness);
    EXPECT_EQ(25, StoredHeaders().GetInt("THICKNESS", "-1"));
}

// A disk with room for two BMP pictures of the view: the third fails, the
// failure is shown once, naming the picture on lines that fit the display,
// and printed whole; the two stay; the slice, the aperture and the layout
// are as before.
TEST_F(SliceImages, AFullDiskStopsTheSeriesAndKeepsItsPictures)
{
    SmallDisk();
    ASSERT_FALSE(HasFatalFailure());
    Record();
    ASSERT_FALSE(HasFatalFailure());
    g_ProjectDeviceGlobals.m_Settings.m_ScreenshotExt = SE_BMP;
    TSliceScreen& S = Screen();
    const std::string Error =
        Text(g_ProjectDeviceGlobals.m_Resources.GetString(STRING_ERROR_CAPTION));
    TBoxAnswers Answers(Error.c_str());
    const TBoxLooks Looks(Error);
    TRect<int> Normal;
    S.Do(
        [&]
        {
            Normal = S.TopView().GetRect();
            const TRect<int> View = SeriesView(S);
            // A BMP picture of 24 bits, rows padded to 4 bytes, on pages of
            // 4 KB; some room to spare, less than a third picture.
            const uint64_t qwRow = (3 * uint64_t(View.GetWidth()) + 3) & ~3ull;
            const uint64_t qwPicture = 54 + qwRow * View.GetHeight();
            const uint64_t qwPages = (qwPicture + 4095) / 4096 * 4096;
            TSmallDisk::LeaveFree(2 * qwPages + qwPicture / 2);
        });
    S.Series(0.1, 0.5, 0.1);
    S.Do(
        [&]
        {
            EXPECT_EQ(1u, Answers.m_nBoxes);
            EXPECT_EQ((std::vector<std::string>{"3D_0001_001.bmp", "3D_0001_002.bmp"}),
                      Pictures(std::string(NAME) + "_S001"));
            EXPECT_EQ(60u, Settings().m_szZSlice);
            EXPECT_EQ(1u, Settings().m_szThickness);
            EXPECT_EQ(RectText(Normal), RectText(S.TopView().GetRect()));
            EXPECT_TRUE(S.m_Interface[CONTROL_SI_SAVE]->IsVisible());
        });
    S.Click(CONTROL_CANCEL);
    testing::internal::CaptureStdout();
    EXPECT_EQ(1, S.Run());
    const std::string Printed = testing::internal::GetCapturedStdout();
    ASSERT_EQ(1u, Looks.m_Boxes.size());
    Looks.Check();
    const std::string Picture = "/" + std::string(NAME) + "_S001/" + NAME + "_003.bmp";
    ExpectFileErrorBox(Looks.m_Boxes[0], STRING_3D_SCREENSHOT_FAILED, Picture + "\".");
    EXPECT_NE(std::string::npos, Printed.find(Picture + "\".")) << Printed;
}

// The series' top views over the buried object (0.4, 0.4, 0.3 m deep), the
// plain slices without gain: from half a wavelet above its depth down to it
// the strongest value lies within a line spacing of it; more than a wavelet
// above it nothing reaches half that peak. Below the apex the hyperbola of
// the unmigrated grid spreads its flanks over the lines, so it is left out.
TEST_F(SliceImages, TheSeriesShowsTheObjectAtItsDepth)
{
    Record();
    ASSERT_FALSE(HasFatalFailure());
    const TGridRecording::TGrid& Grid = m_Grid.m_Grid;
    const scene::TRadarTiming& Timing = m_Grid.m_Scene.m_Timing;
    // The wavelet's length in metres of depth (two way, at the velocity).
    const double dWavelet = m_Grid.m_Scene.m_dWaveletPeriod * Timing.m_uFreqSteps *
                            Timing.m_dSysCal * m_Grid.m_Scene.m_dVelocity / 2;
    const double dDepth = TGridRecording::OBJECT_DEPTH;
    // The plain slices: no gain growing with depth, no threshold, no AGC.
    Settings().m_iTimeGainValue = 0;
    Settings().m_ThresholdLevel = 0;
    Settings().m_bAGC_On = false;
    TSliceScreen& S = Screen();
    S.Do(
        [&]
        {
            const TProject::TSettings& PS = Settings();
            const unsigned P = m_Volume.m_szVertProfileLength;
            const unsigned Q = m_Volume.m_szHorzProfileLength;
            const unsigned uFirst = static_cast<unsigned>(FirstDepthSliceBelowGround(
                SLICES, PS.GetZSample(PS.m_pAntenna, PS.m_Depth), m_pProject->GetSamplesPerTrace()));
            float fPeak = 0;
            std::vector<std::pair<double, float>> Far;
            const double STEP = 0.01;
            for (double d = 0.05; d <= 0.75; d += STEP)
            {
                SCOPED_TRACE(d);
                // The series truncates a depth to the slice above it: the
                // window's upper edge keeps one step of the loop, more than a
                // slice, inside half a wavelet.
                const bool bNear = d <= dDepth + 1e-9 && dDepth - d <= dWavelet / 2 - STEP;
                const bool bAway = dDepth - d > dWavelet;
                if (!bNear && !bAway)
                    continue;
                Settings().m_szZSlice = S.SliceOfDepth(d, uFirst, SLICES - 1);
                S.m_Views.UpdateGPRTopView();
                const float* pImage = GetTopViewImage();
                float fMax = 0;
                unsigned xBest = 0;
                unsigned yBest = 0;
                for (unsigned x = 0; x < Q; ++x)
                    for (unsigned y = 0; y < P; ++y)
                    {
                        const float f = std::fabs(pImage[size_t{x} * TOP_VIEW_ROW + (P - 1 - y)]);
                        if (f > fMax)
                        {
                            fMax = f;
                            xBest = x;
                            yBest = y;
                        }
                    }
                if (bAway)
                {
                    Far.emplace_back(d, fMax);
                    continue;
                }
                fPeak = std::max(fPeak, fMax);
                EXPECT_NEAR(xBest * Grid.m_dPointInterval, TGridRecording::OBJECT_X,
                            Grid.m_dLineSpacing);
                EXPECT_NEAR(yBest * Grid.m_dPointInterval, TGridRecording::OBJECT_Y,
                            Grid.m_dLineSpacing);
            }
            ASSERT_GT(fPeak, 0);
            for (const auto& [d, fMax] : Far)
                EXPECT_LT(fMax, fPeak / 2) << "at " << d << " m";
            Settings().m_szZSlice = 60;
        });
    S.Click(CONTROL_CANCEL);
    EXPECT_EQ(1, S.Run());
}

// On the larger display the series' view still lies inside the screen
// buffer (1024 x 512), which it is cut to.
class SliceImagesLarge : public SliceImages
{
protected:
    SliceImagesLarge() { m_Resolution = TSize<unsigned>(800, 600); }
};

TEST_F(SliceImagesLarge, TheSeriesViewStaysInsideTheScreenBuffer)
{
    Record();
    ASSERT_FALSE(HasFatalFailure());
    TSliceScreen& S = Screen();
    S.Do(
        [&]
        {
            S.PrepareScreenShot();
            const TRect<unsigned> Area = S.TopView().m_DataRect;
            EXPECT_LE(Area.right, SB_WIDTH);
            EXPECT_EQ(SB_HEIGHT, Area.bottom);
            EXPECT_EQ(20u, Area.top);
            S.RestoreScreenShot();
        });
    S.Click(CONTROL_CANCEL);
    EXPECT_EQ(1, S.Run());
}
