// The 3D full-screen view from the English interface file on the bench, on
// a grid recorded over the radar scene and its volume: the view's layout
// (flush left, fitted, inside the screen buffer), the radius in whole small
// units, the circle switched off, the EM view's depth button, the depth
// view deferred while the knob turns (test clock, one step per idle pass),
// leaving with the values kept and stored, the screenshots (their numbers
// over every extension, the picture computed for the screenshot's size, the
// layout put back, a disk too full for the picture or without a free block
// for the headers too), and a layout whose depth rows do not fit the
// volume.

#include "app/3d_full_screen.h"

#include "YRB_SDL/sdl_transfer.h"
#include "app/3d_matrix.h"
#include "app/custom_controls.h"
#include "app/project.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"
#include "image/image.h"

#include "support/box_answers.h"
#include "support/box_looks.h"
#include "support/grid_recording.h"
#include "support/knob_screen.h"
#include "support/live_settings.h"
#include "support/test_clock.h"
#include "support/volume_screen.h"
#include "support/ytl_text.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{

using namespace volume_screen;

// The shipped interface file's delay of the top view (ms).
const QWORD TOP_VIEW_DELAY = 200;
const std::string HEADERS[] = {".qvh", ".add", ".qhd"};
const unsigned BUTTONS[] = {CONTROL_FS_CIRCLE,  CONTROL_3D_X_COORD, CONTROL_3D_Y_COORD,
                            CONTROL_3D_DEPTH,   CONTROL_FS_RADIUS,  CONTROL_3D_EM,
                            CONTROL_SCREENSHOT, CONTROL_CANCEL};

class TFullScreen : public TKnobScreen<T_3D_FullScreen>
{
public:
    using TKnobScreen<T_3D_FullScreen>::TKnobScreen;

    void MarkPicture() { FirstPixel(TopView()) = UNRENDERED; }
    bool Rendered() const { return FirstPixel(TopView()) != UNRENDERED; }

    std::string TextOf(unsigned uID) { return Text(m_Interface[uID]->GetText()); }
    bool Shows(unsigned uID) { return m_Interface[uID]->IsVisible(); }
    bool Enabled(unsigned uID) { return m_Interface[uID]->IsEnabled(); }
    unsigned Focused() const { return FocusedID(m_Interface); }

    using T_3D_FullScreen::TopView;
};

std::string FileBytes(const std::string& Path)
{
    std::ifstream File(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
}

// Every file a screenshot or the test's own names leave on the disk.
void RemovePictures()
{
    const std::set<std::string> Exts = {".png", ".bmp", ".tga", ".tif", ".jpg", ".txt"};
    std::vector<std::filesystem::path> Pictures;
    for (const auto& Entry : std::filesystem::directory_iterator(DISK))
        if (Exts.count(Entry.path().extension().string()))
            Pictures.push_back(Entry.path());
    for (const auto& Path : Pictures)
        std::filesystem::remove(Path);
}

} // namespace

class FullScreen : public TVolumeScreenTest
{
protected:
    TFullScreen& Screen()
    {
        auto pScreen = std::make_unique<TFullScreen>(*m_pProject, m_Volume);
        TFullScreen& Screen = *pScreen;
        m_pScreenOnVolume = std::move(pScreen);
        return Screen;
    }
};

// ---------------------------------------------------------------------------
// Layout

// The grid's proportions in the largest area the rectangle gives (cut to
// the screen buffer), centred, its rulers (24 pixels, left and bottom)
// around it, then moved to the display's left edge; the borders frame it.
TEST_F(FullScreen, TheViewIsFittedAndStartsAtTheLeftEdge)
{
    Record();
    ASSERT_FALSE(HasFatalFailure());
    TFullScreen& S = Screen();
    S.Do(
        [&]
        {
            // As the definition lays it out: the recorded grid 1.0 x 0.8 m
            // in the data area [24;8 - 416;406) fills its width.
            EXPECT_EQ(RectText(TRect<int>(0, 50, 416, 387)), RectText(S.TopView().GetRect()));
            EXPECT_EQ(RectText(TRect<int>(-2, 50, 0, 387)),
                      RectText(S.m_Interface[CONTROL_3D_TOP_VIEW_BORDERS]->GetRect()));
            EXPECT_EQ(RectText(TRect<int>(-2, 387, 418, 389)),
                      RectText(S.m_Interface[CONTROL_3D_TOP_VIEW_BORDERS + 3]->GetRect()));
            const struct
            {
                double m_dWidth;
                double m_dHeight;
                TRect<int> m_Rect;
                TRect<int> m_View;
            } Cases[] = {
                // Wider than the area: its width, centred vertically.
                {2.0, 1.0, TRect<int>(24, 8, 446, 406), TRect<int>(0, 101, 446, 336)},
                // Narrower: its height, from the left edge all the same.
                {1.0, 2.0, TRect<int>(24, 8, 446, 406), TRect<int>(0, 8, 223, 430)},
                // A rectangle beyond the screen buffer (a larger display)
                // is cut to it: 1000 x 492 pixels.
                {1.0, 0.8, TRect<int>(24, 20, 1500, 700), TRect<int>(0, 20, 639, 536)},
            };
            TSize<double>& Grid = Settings().m_GridSizes[UNITS_SI][false];
            const TSize<double> Recorded = Grid;
            for (const auto& Case : Cases)
            {
                Grid = TSize<double>(Case.m_dWidth, Case.m_dHeight);
                S.SetTopView(Case.m_Rect);
                EXPECT_EQ(RectText(Case.m_View), RectText(S.TopView().GetRect()))
                    << Case.m_dWidth << " x " << Case.m_dHeight;
                const TRect<unsigned>& Area = S.TopView().m_DataRect;
                EXPECT_LE(Area.right, SB_WIDTH);
                EXPECT_LE(Area.bottom, SB_HEIGHT);
            }
            Grid = Recorded;
        });
    S.Click(CONTROL_CANCEL);
    EXPECT_EQ(1, S.Run());
}

// A volume of other depth slices than the layout's rows is a layout fault:
// the activation fails before anything is drawn.
TEST_F(FullScreen, DepthRowsThatDoNotFitTheVolumeAreALayoutFault)
{
    Record(SLICES - 50);
    ASSERT_FALSE(HasFatalFailure());
    SDL_FillRect(Display(), nullptr, 0);
    TFullScreen& S = Screen();
    EXPECT_EQ("Verification failed: \"Slices.GetHeight() == "
              "static_cast<int>(m_Matrix.m_szNDepthSlices)\".",
              ErrorTextOf([&] { S.m_Interface.Activate(S, nullptr); }));
    EXPECT_EQ(size_t(Display()->w) * Display()->h, CountPixels(WholeDisplay(), 0));
}

// ---------------------------------------------------------------------------
// The knob

// The radius starts at whole centimetres, at least one, moves by half ones
// and ends at half the grid's shorter side (0.8 m); the button shows the
// diameter in centimetres.
TEST_F(FullScreen, TheRadiusMovesInWholeSmallUnits)
{
    Record();
    ASSERT_FALSE(HasFatalFailure());
    const struct
    {
        double m_dRadius;
        std::vector<SDLKey> m_Turns;
        double m_dExpected;
        const char* m_pszText;
    } Cases[] = {
        {0.234, {}, 0.23, "\xD8 46 cm"},
        {0.004, {}, 0.01, "\xD8 2 cm"},
        {0.1, {SDLK_RIGHT}, 0.105, "\xD8 21 cm"},
        {0.39, {SDLK_RIGHT, SDLK_RIGHT, SDLK_RIGHT}, 0.4, "\xD8 80 cm"},
        {0.01, {SDLK_LEFT, SDLK_LEFT}, 0.005, "\xD8 1 cm"},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.m_dRadius);
        Settings().m_dRadius = Case.m_dRadius;
        TFullScreen& S = Screen();
        S.Edit(CONTROL_FS_RADIUS, Case.m_Turns);
        S.Do(
            [&]
            {
                EXPECT_NEAR(Case.m_dExpected, Settings().m_dRadius, 1e-9);
                EXPECT_EQ(Case.m_pszText, S.TextOf(CONTROL_FS_RADIUS));
                EXPECT_NEAR(Case.m_dExpected, S.TopView().m_dCircleRadius, 1e-9);
            });
        S.Click(CONTROL_CANCEL);
        EXPECT_EQ(1, S.Run());
    }
}

// The cross-hair and the circle follow X and Y at once; the circle's switch
// takes both away and disables the buttons that move them, and brings them
// back. Leaving keeps the values and stores them.
TEST_F(FullScreen, TheCircleSwitchAndLeavingKeepTheValues)
{
    Record();
    ASSERT_FALSE(HasFatalFailure());
    TFullScreen& S = Screen();
    TDataViewSDL_Control* pView = nullptr;
    S.Do(
        [&]
        {
            pView = &S.TopView();
            EXPECT_EQ(CONTROL_FS_CIRCLE, S.Focused());
            EXPECT_EQ("Circle: On", S.TextOf(CONTROL_FS_CIRCLE));
            EXPECT_TRUE(pView->m_bCircleShown);
            EXPECT_NEAR(0.4, pView->m_dCircleX, 1e-9);
        });
    S.Edit(CONTROL_3D_X_COORD, {SDLK_RIGHT, SDLK_RIGHT});
    S.Edit(CONTROL_3D_Y_COORD, {SDLK_LEFT});
    S.Do(
        [&]
        {
            EXPECT_EQ(10u, Settings().m_szXSlice);
            EXPECT_EQ(7u, Settings().m_szYSlice);
            EXPECT_NEAR(0.5, pView->m_dCircleX, 1e-9);
            EXPECT_NEAR(0.35, pView->m_dCircleY, 1e-9);
            EXPECT_NEAR(0.5, pView->m_VertLines[0], 1e-9);
            EXPECT_NEAR(0.35, pView->m_HorzLines[0], 1e-9);
            EXPECT_EQ("X 0.500", S.TextOf(CONTROL_3D_X_COORD));
            EXPECT_EQ("Y 0.350", S.TextOf(CONTROL_3D_Y_COORD));
        });
    S.Click(CONTROL_FS_CIRCLE);
    S.Do(
        [&]
        {
            EXPECT_EQ("Circle: Off", S.TextOf(CONTROL_FS_CIRCLE));
            EXPECT_FALSE(pView->m_bCircleShown);
            EXPECT_LT(pView->m_VertLines[0], 0);
            EXPECT_LT(pView->m_HorzLines[0], 0);
            for (const unsigned uID : {CONTROL_3D_X_COORD, CONTROL_3D_Y_COORD, CONTROL_FS_RADIUS})
                EXPECT_FALSE(S.Enabled(uID)) << uID;
            EXPECT_TRUE(S.Enabled(CONTROL_3D_DEPTH));
        });
    S.Click(CONTROL_FS_CIRCLE);
    S.Do(
        [&]
        {
            EXPECT_TRUE(pView->m_bCircleShown);
            EXPECT_NEAR(0.5, pView->m_VertLines[0], 1e-9);
            for (const unsigned uID : {CONTROL_3D_X_COORD, CONTROL_3D_Y_COORD, CONTROL_FS_RADIUS})
                EXPECT_TRUE(S.Enabled(uID)) << uID;
        });
    S.Click(CONTROL_CANCEL);
    EXPECT_EQ(1, S.Run());
    const TProject::THeaders Headers = StoredHeaders();
    EXPECT_EQ(10, Headers.GetInt("X-SLICE", "-1"));
    EXPECT_EQ(7, Headers.GetInt("Y-SLICE", "-1"));
    EXPECT_EQ(60, Headers.GetInt("Z-SLICE", "-1"));
}

// In EM view the depth button only flashes the EM button: the depth stays.
// Without EM the EM button is not shown.
TEST_F(FullScreen, TheDepthButtonInEMViewOnlyFlashes)
{
    Record();
    ASSERT_FALSE(HasFatalFailure());
    TFullScreen& S = Screen();
    S.Do([&] { EXPECT_TRUE(S.Shows(CONTROL_3D_EM)); });
    S.Click(CONTROL_3D_EM);
    S.Do([&] { S.m_Interface.SetFocus(S.m_Interface.GetControl(CONTROL_3D_DEPTH), true); });
    S.Key(SDLK_RETURN);
    S.Key(SDLK_LEFT);
    S.Do(
        [&]
        {
            EXPECT_TRUE(S.m_Views.m_bEMView);
            EXPECT_FALSE(S.EditRuns());
            EXPECT_EQ(60u, Settings().m_szZSlice);
        });
    S.Click(CONTROL_CANCEL);
    EXPECT_EQ(1, S.Run());

    Settings().m_bHasEM = false;
    TFullScreen& Radar = Screen();
    Radar.Do([&] { EXPECT_FALSE(Radar.Shows(CONTROL_3D_EM)); });
    Radar.Click(CONTROL_3D_EM);
    Radar.Do([&] { EXPECT_FALSE(Radar.m_Views.m_bEMView); });
    Radar.Click(CONTROL_CANCEL);
    EXPECT_EQ(1, Radar.Run());
}

// The depth follows the knob at once on its button, the top view only once
// the knob has rested for the delay, and once more when the edit ends with
// a step still pending. The depth never goes above the first slice below
// the ground surface.
TEST_F(FullScreen, TheDepthViewWaitsForTheKnobToRest)
{
    Record();
    ASSERT_FALSE(HasFatalFailure());
    TFullScreen& S = Screen();
    std::string Text;
    S.Open(CONTROL_3D_DEPTH);
    S.Do(
        [&]
        {
            S.MarkPicture();
            Text = S.TextOf(CONTROL_3D_DEPTH);
        });
    // Depth grows on a left turn; three steps move the shown depth by more
    // than its last digit.
    for (int i = 0; i < 3; ++i)
        S.Key(SDLK_LEFT);
    ExpectDrawnAfter(S, TOP_VIEW_DELAY,
                     [&]
                     {
                         EXPECT_EQ(63u, Settings().m_szZSlice);
                         EXPECT_NE(Text, S.TextOf(CONTROL_3D_DEPTH));
                     });
    S.Key(SDLK_LEFT);
    S.Do([&] { EXPECT_FALSE(S.Rendered()); });
    S.Close();
    S.Do([&] { EXPECT_TRUE(S.Rendered()); });
    // Far up: held at the first slice below the ground surface.
    S.Edit(CONTROL_3D_DEPTH, std::vector<SDLKey>(4, SDLK_UP));
    S.Do(
        [&]
        {
            EXPECT_EQ(S.m_szMinDepthSlice, Settings().m_szZSlice);
            EXPECT_EQ(FirstDepthSliceBelowGround(
                          SLICES, Settings().GetZSample(Settings().m_pAntenna, Settings().m_Depth),
                          m_pProject->GetSamplesPerTrace()),
                      S.m_szMinDepthSlice);
        });
    S.Click(CONTROL_CANCEL);
    TTestClock Clock;
    EXPECT_EQ(1, S.Run());
}

// ---------------------------------------------------------------------------
// Screenshots

// The index counts over every screenshot extension of names that contain
// the project's name and "_" (so another project's name that contains it
// counts too); the format is the live settings'.
TEST_F(FullScreen, ScreenshotNamesTakeTheNextIndexOverAllExtensions)
{
    Record();
    ASSERT_FALSE(HasFatalFailure());
    const struct
    {
        std::vector<std::string> m_Present;
        TScreenshotExt m_Ext;
        std::string m_Written;
    } Cases[] = {
        {{}, SE_PNG, "3D_0001_001.png"},
        {{"3D_0001_009.jpg", "3D_0001_010.bmp"}, SE_TGA, "3D_0001_011.tga"},
        {{"x3D_0001_005.png"}, SE_JPEG, "3D_0001_006.jpg"},
        {{"3D_0001_007.txt", "3D_0002_012.png"}, SE_BMP, "3D_0001_001.bmp"},
    };
    TFullScreen& S = Screen();
    S.Do(
        [&]
        {
            for (const auto& Case : Cases)
            {
                for (const std::string& Name : Case.m_Present)
                    std::ofstream(DISK + Name) << "x";
                Live().m_ScreenshotExt = Case.m_Ext;
                EXPECT_TRUE(S.SaveImage(DISK.c_str(), NAME));
                EXPECT_TRUE(std::filesystem::exists(DISK + Case.m_Written)) << Case.m_Written;
                RemovePictures();
            }
        });
    S.Click(CONTROL_CANCEL);
    EXPECT_EQ(1, S.Run());
}

// The screenshot widens the view to the definition's right edge (632): the
// grid then fills the height, and the picture in the file is the one
// computed for that size, with the annotation beside it and no buttons.
// Afterwards the layout is as before and the focus on the screenshot button.
TEST_F(FullScreen, AScreenshotHoldsThePictureComputedForItsSize)
{
    Record();
    ASSERT_FALSE(HasFatalFailure());
    Live().m_ScreenshotExt = SE_PNG;
    TFullScreen& S = Screen();
    TRect<int> Before;
    S.Do([&] { Before = S.TopView().GetRect(); });
    S.Click(CONTROL_SCREENSHOT);
    TImage Saved;
    TImage Computed;
    TRect<unsigned> Area;
    S.Do(
        [&]
        {
            EXPECT_EQ(RectText(Before), RectText(S.TopView().GetRect()));
            EXPECT_EQ(CONTROL_SCREENSHOT, S.Focused());
            for (const unsigned uID : BUTTONS)
                EXPECT_TRUE(S.Shows(uID)) << uID;
            for (const unsigned uID : {CONTROL_PROJECT_NAME, CONTROL_FS_TIME, CONTROL_FS_X_LABEL})
                EXPECT_FALSE(S.Shows(uID)) << uID;
            EXPECT_EQ(NAME, S.TextOf(CONTROL_PROJECT_NAME));
            EXPECT_EQ("0.400 m", S.TextOf(CONTROL_FS_X_LABEL));
            ASSERT_EQ("", ErrorTextOf([&] { Saved.Load((DISK + NAME + "_001.png").c_str()); }));
            // The same view computed for the screenshot's layout, with its
            // circle and cross-hair, the buttons out of its way.
            for (const unsigned uID : BUTTONS)
                S.m_Interface[uID]->Show(false);
            S.SetTopView(TRect<int>(24, 8, 632, 406));
            S.m_Views.UpdateTopView();
            S.UpdateTopViewCircle();
            S.m_Views.UpdateLines();
            Area = S.TopView().m_DataRect;
            GrabSDL_Surface(Display(), Computed);
            for (const unsigned uID : BUTTONS)
                S.m_Interface[uID]->Show(true);
            S.SetTopView(S.m_TopViewRect);
            S.m_Views.UpdateTopView();
        });
    S.Click(CONTROL_CANCEL);
    EXPECT_EQ(1, S.Run());
    // The grid fills the height: 398 rows, 497 columns.
    EXPECT_EQ(398u, Area.bottom - Area.top);
    EXPECT_EQ(497u, Area.right - Area.left);
    ASSERT_TRUE(Saved.HasPixels());
    size_t nDiffer = 0;
    for (unsigned y = Area.top; y < Area.bottom; ++y)
        for (unsigned x = Area.left; x < Area.right; ++x)
            nDiffer +=
                Saved.GetPixel(TPoint<unsigned>(x, y)) != Computed.GetPixel(TPoint<unsigned>(x, y));
    EXPECT_EQ(0u, nDiffer);
}

// A BMP screenshot (some 900 KB) on a project disk with 256 KB free, and on
// one without a free block: the failure is shown, naming the picture, every
// header of the project is written again (the same bytes, a new time) where
// the disk takes them, and where it does not their failure is shown too,
// once, as when the view is left; each box fits the display and the whole
// text is printed; the layout is back with the focus on the screenshot
// button, and the view leaves with 1.
TEST_F(FullScreen, AScreenshotTheDiskCannotHoldIsReported)
{
    SmallDisk();
    ASSERT_FALSE(HasFatalFailure());
    Record();
    ASSERT_FALSE(HasFatalFailure());
    Live().m_ScreenshotExt = SE_BMP;
    const struct
    {
        const char* m_pszWhat;
        uint64_t m_qwFree;
        bool m_bHeadersWritten;
    } Cases[] = {{"256 KB free", 256 * 1024, true}, {"no free block", 0, false}};
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pszWhat);
        ASSERT_TRUE(m_pProject->SaveHeaders("", false));
        std::map<std::string, std::string> Bytes;
        const auto Old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
        for (const std::string& Ext : HEADERS)
        {
            const std::string Path = DISK + NAME + Ext;
            Bytes[Ext] = FileBytes(Path);
            std::filesystem::last_write_time(Path, Old);
        }
        TSmallDisk::LeaveFree(Case.m_qwFree);
        ASSERT_FALSE(HasFatalFailure());
        TFullScreen& S = Screen();
        TRect<int> Before;
        S.Do([&] { Before = S.TopView().GetRect(); });
        const std::string Error =
            Text(g_ProjectDeviceGlobals.m_Resources.GetString(STRING_ERROR_CAPTION));
        TBoxAnswers Answers(Error.c_str());
        const TBoxLooks Looks(Error);
        const unsigned nHeaderBoxes = Case.m_bHeadersWritten ? 0 : 1;
        S.Click(CONTROL_SCREENSHOT);
        S.Do(
            [&]
            {
                EXPECT_EQ(1 + nHeaderBoxes, Answers.m_nBoxes);
                for (const std::string& Ext : HEADERS)
                {
                    const std::string Path = DISK + NAME + Ext;
                    EXPECT_EQ(Case.m_bHeadersWritten, std::filesystem::last_write_time(Path) > Old)
                        << Ext;
                    EXPECT_EQ(Bytes[Ext], FileBytes(Path)) << Ext;
                }
                EXPECT_EQ(RectText(Before), RectText(S.TopView().GetRect()));
                EXPECT_EQ(CONTROL_SCREENSHOT, S.Focused());
                for (const unsigned uID : BUTTONS)
                    EXPECT_TRUE(S.Shows(uID)) << uID;
                EXPECT_FALSE(S.Shows(CONTROL_FS_TIME));
            });
        S.Click(CONTROL_CANCEL);
        int iResult = 0;
        testing::internal::CaptureStdout();
        EXPECT_EQ("", ErrorTextOf([&] { iResult = S.Run(); }));
        const std::string Printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(1, iResult);
        EXPECT_EQ(1 + 2 * nHeaderBoxes, Answers.m_nBoxes);
        ASSERT_EQ(1 + 2 * nHeaderBoxes, Looks.m_Boxes.size());
        Looks.Check();
        const std::string Picture = DISK + NAME + "_001.bmp";
        ExpectFileErrorBox(Looks.m_Boxes[0], STRING_3D_SCREENSHOT_FAILED, Picture + "\".");
        for (size_t szBox = 1; szBox < Looks.m_Boxes.size(); ++szBox)
            ExpectFileErrorBox(Looks.m_Boxes[szBox], STRING_PROJECT_WRITE_FAILED,
                               DISK + NAME + ".");
        EXPECT_NE(std::string::npos, Printed.find("Error writing file \"" + Picture + "\"."))
            << Printed;
        // ENOSPC in the printed text.
        EXPECT_EQ(!Case.m_bHeadersWritten,
                  Printed.find(".qvh\" (error code: 0x0000001C") != std::string::npos)
            << Printed;
        EXPECT_FALSE(std::filesystem::exists(Picture));
    }
}
