// The gauge pictures of the line-gauge buttons and of the slider, drawn at
// 8, 16 and 32 bits per pixel and checked pixel by pixel, and the buttons
// prepared to carry them.

#include "app/stepped_editors.h"

#include "YRB_SDL/basic_controls.h"
#include "YRB_SDL/sdl_device_globals.h"
#include "YRB_SDL/sdl_draw.h"
#include "YRB_SDL/sdl_image.h"
#include "app/project_device_globals.h"
#include "app/project_tls_item.h"

#include "support/gauge_resources.h"
#include "support/surface_map.h"
#include "support/temp_folder.h"
#include "support/test_toolkit.h"
#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Edit-value callback for the tests: pContext1 must point to a vector of double, which SetUp sets
// to the fixture's m_Reports. Each call appends, so the vector also shows how often and in which
// order values were reported.
void RecordValue(double dValue, void* pContext1, void* /*pContext2*/)
{
    static_cast<std::vector<double>*>(pContext1)->push_back(dValue);
}

// The expected picture of a gauge area {0, 0, w, h}: the outline in the line
// colour ('#') round the ground ('.'), and the lines added to it.
class TGaugePicture
{
public:
    // Needs a width of at least 2 and a height of at least 1: the inner run is iWidth - 2
    // characters long, and front() and back() must exist.
    TGaugePicture(int iWidth, int iHeight)
        : m_Rows(iHeight, '#' + std::string(iWidth - 2, '.') + '#')
    {
        m_Rows.front() = m_Rows.back() = std::string(iWidth, '#');
    }

    // Sets iLength pixels from (x, y), moving by (dx, dy) each time, so (20, 27) with step (-1,
    // -1) and length 10 ends at (11, 18). Nothing is clipped: the caller keeps the whole line
    // inside the picture. Returning the picture lets calls be chained.
    TGaugePicture& Line(int x, int y, int dx, int dy, int iLength)
    {
        for (int i = 0; i < iLength; ++i)
            m_Rows[y + i * dy][x + i * dx] = '#';
        return *this;
    }

    TGaugePicture& HLine(int x, int y, int iLength) { return Line(x, y, 1, 0, iLength); }
    TGaugePicture& VLine(int x, int y, int iLength) { return Line(x, y, 0, 1, iLength); }

    // Two on, two off from the first pixel, or ending on a whole dash.
    TGaugePicture& Dashed(int x, int y, int dx, int dy, int iLength, bool bFromEnd)
    {
        // The phase shifts the pattern so that the last pixel has remainder 1, the second of a
        // dash. For length 36 it is 6 % 4 = 2, and pixel 35 gives 37 % 4 = 1. For length 26 it is
        // 0, so such a line both starts and ends on a whole dash.
        const int iPhase = bFromEnd ? (6 - iLength % 4) % 4 : 0;
        for (int i = 0; i < iLength; ++i)
            if ((i + iPhase) % 4 < 2)
                m_Rows[y + i * dy][x + i * dx] = '#';
        return *this;
    }

    // Ends every row with a newline, as SurfaceMap does, so the two texts compare directly and a
    // mismatch prints as a picture.
    std::string Text() const
    {
        std::string Map;
        for (const std::string& Row : m_Rows)
            Map += Row + "\n";
        return Map;
    }

private:
    std::vector<std::string> m_Rows;
};

// '.' and '#' are the characters TGaugePicture draws with, which makes its text comparable to a
// surface's. 'k' stands for the colour key around a gauge, which TGaugePicture never produces.
const std::vector<TMapSymbol> GAUGE_LEGEND = {{'.', GAUGE_BG}, {'#', GAUGE_LINE}, {'k', GAUGE_KEY}};
const std::vector<TMapSymbol> SLIDER_LEGEND = {
    {'e', SLIDER_EMPTY}, {'f', SLIDER_FILLED}, {'r', SLIDER_FRAME}};

using TRender = void (*)(SDL_Surface*, double, const TSegment<double>&);

// The toolkit at the parameter's bits per pixel, the device globals with the
// gauge resources, and every report of the thread's edit-value callback.
class GaugeButtonTest : public TTempFolderTest, public testing::WithParamInterface<unsigned>
{
protected:
    // The order matters: Load writes into the temporary folder and fills the device globals, so
    // both must be set up first. The callback goes in last, with m_Reports as its context.
    void SetUp() override
    {
        TTempFolderTest::SetUp();
        m_Toolkit.Start(TSize<unsigned>(64, 48), GetParam());
        m_DeviceGlobals.Allocate(g_ProjectDeviceGlobals);
        Load(TGaugeResources());
        TProjectTLS_Item& Item = TProjectTLS_Item::Get();
        Item.m_pEditValueCallback = RecordValue;
        Item.m_pEditValueContext1 = &m_Reports;
    }

    // Undoes SetUp in reverse. The callback and its context are cleared first, because the item
    // outlives this fixture and would otherwise keep a pointer to a destroyed m_Reports.
    void TearDown() override
    {
        TProjectTLS_Item& Item = TProjectTLS_Item::Get();
        Item.m_pEditValueCallback = nullptr;
        Item.m_pEditValueContext1 = nullptr;
        m_DeviceGlobals.Release();
        m_Toolkit.Stop();
        TTempFolderTest::TearDown();
    }

    // Writes the resource files to the temporary folder and loads them into the device globals. A
    // test that needs other values calls it again after SetUp, and must do so before it takes its
    // picture with Copy.
    void Load(const TGaugeResources& Resources)
    {
        g_ProjectDeviceGlobals.m_Resources.Load(Resources.Write(Folder()));
    }

    // Dereferences the looked-up image without a check, so uImage must name a picture that the
    // loaded resources contain.
    static T_SDL_Image Copy(unsigned uImage)
    {
        return *g_ProjectDeviceGlobals.m_Resources.GetImage(uImage);
    }

    // The 40 x 30 gauge drawn for the value.
    static std::string Drawn(TRender Render, double dValue, const TSegment<double>& Range)
    {
        // Each call starts from the resource picture again, so a test can compare two drawings
        // without the first one's marker showing in the second.
        T_SDL_Image Image = Copy(73);
        Render(Image.m_pSurface, dValue, Range);
        return SurfaceMap(Image.m_pSurface, GAUGE_LEGEND);
    }

    // The caller owns the control. The downcast is unchecked and relies on the definition being
    // the button's own.
    static std::unique_ptr<TButtonSDL_Control> NewButton()
    {
        TButtonSDL_Control::TDefinition Definition;
        Definition.m_Rect = TRect<int>(0, 0, 60, 40);
        return std::unique_ptr<TButtonSDL_Control>(
            static_cast<TButtonSDL_Control*>(Definition.CreateControl()));
    }

    TTestToolkit m_Toolkit;
    TGlobalsInitializer m_DeviceGlobals;
    std::vector<double> m_Reports;
};

// Runs every TEST_P below once for each depth; SetUp passes the number to the toolkit as its bits
// per pixel.
INSTANTIATE_TEST_SUITE_P(BitsPerPixel, GaugeButtonTest, testing::Values(8u, 16u, 32u));

const TSegment<double> TEN(0, 10);

// Markers stay within columns 2 to 37 and rows 2 to 27, one pixel clear of the outline. Value 5 of
// 0 to 10 is halfway: 19.5 across is expected on column 20, and 14.5 down on row 14. Value -3 is
// held at the start, column 2. Aperture 51 gives two dashed lines, on rows 9 and 20; at aperture 1
// they fall together on row 15.
TEST_P(GaugeButtonTest, WorkedCasesOfTheLineGauges)
{
    const struct
    {
        const char* pszName;
        TRender Render;
        double dValue;
        TSegment<double> Range;
        // Held by value: the chained calls return a reference to a temporary, which is gone once
        // the table is initialised.
        TGaugePicture Expected;
    } Cases[] = {
        {"x", TXCoordButtonProcessorTraits::RenderImage, 5, TEN,
         TGaugePicture(40, 30).Dashed(20, 2, 0, 1, 26, true)},
        {"y", TYCoordButtonProcessorTraits::RenderImage, 5, TEN,
         TGaugePicture(40, 30).Dashed(2, 14, 1, 0, 36, false)},
        {"depth", TDepthButtonProcessorTraits::RenderImage, 5, TEN,
         TGaugePicture(40, 30).HLine(2, 2, 36).VLine(2, 3, 25).VLine(37, 3, 25).Dashed(4, 16, 1, 0,
                                                                                       32, false)},
        {"threshold", TThresholdButtonProcessorTraits::RenderImage, 64, TSegment<double>(-128, 128),
         TGaugePicture(40, 30)
             .HLine(2, 27, 36)
             .HLine(11, 15, 20)
             .VLine(20, 15, 13)
             .Line(20, 27, -1, -1, 10)
             .Line(20, 27, 1, -1, 10)},
        // The ruling's picture of a negative threshold: the arrow turned up.
        {"negative threshold", TThresholdButtonProcessorTraits::RenderImage, -64,
         TSegment<double>(-128, 128),
         TGaugePicture(40, 30)
             .HLine(2, 27, 36)
             .HLine(11, 15, 20)
             .VLine(20, 15, 13)
             .Line(20, 15, -1, 1, 10)
             .Line(20, 15, 1, 1, 10)},
        {"aperture", TApertureButtonProcessorTraits::RenderImage, 51, TSegment<double>(1, 101),
         TGaugePicture(40, 30).Dashed(2, 9, 1, 0, 36, false).Dashed(2, 20, 1, 0, 36, false)},
        {"aperture of 1", TApertureButtonProcessorTraits::RenderImage, 1, TSegment<double>(1, 101),
         TGaugePicture(40, 30).Dashed(2, 15, 1, 0, 36, false)},
        {"x below the range", TXCoordButtonProcessorTraits::RenderImage, -3, TEN,
         TGaugePicture(40, 30).Dashed(2, 2, 0, 1, 26, true)},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszName);
        std::string Map;
        // An empty text means that nothing was thrown. ASSERT leaves the test at the first
        // failure, so an unfilled Map is never compared.
        ASSERT_EQ("", ErrorTextOf([&] { Map = Drawn(Case.Render, Case.dValue, Case.Range); }));
        EXPECT_EQ(Case.Expected.Text(), Map);
    }
}

TEST_P(GaugeButtonTest, AngleGridTurnsByAtLeastTheSmallestAngle)
{
    TGaugePicture Grid(40, 30);
    // At angle 0 the grid lines lie on the multiples of 5 inside the gauge, cut to the same inner
    // area as the other markers.
    for (const int iRow : {5, 10, 15, 20, 25})
        Grid.HLine(2, iRow, 36);
    for (const int iColumn : {5, 10, 15, 20, 25, 30, 35})
        Grid.VLine(iColumn, 2, 26);
    const TRender Angle = TAngleButtonProcessorTraits::RenderImage;
    const TSegment<double> Range(-90, 90);
    EXPECT_EQ(Grid.Text(), Drawn(Angle, 0, Range));
    const std::string Small = Drawn(Angle, 0.5, Range);
    // 0.5 and 2 give one picture, so small angles are raised to a common smallest turn of at least
    // 2. Only an exact 0 leaves the grid upright.
    EXPECT_EQ(Drawn(Angle, 2, Range), Small);
    EXPECT_NE(Grid.Text(), Small);
    // The smallest turn keeps the sign: -0.5 is raised like -2, and the next check makes sure that
    // it does not look like +0.5.
    EXPECT_EQ(Drawn(Angle, -2, Range), Drawn(Angle, -0.5, Range));
    EXPECT_NE(Small, Drawn(Angle, -0.5, Range));
}

// The rulings: a depth counts from 0 whatever the range's start; an empty
// range draws the bare gauge; no gauge area, nothing at all. The value is
// reported every time.
TEST_P(GaugeButtonTest, DepthFromZeroAndEmptyRangesWithoutMarker)
{
    // Measured from the range's start, depth 5 of 2 to 10 would lie at 3 / 8 of the way; measured
    // from 0 it lies at 5 / 10 for both ranges.
    EXPECT_EQ(Drawn(TDepthButtonProcessorTraits::RenderImage, 5, TEN),
              Drawn(TDepthButtonProcessorTraits::RenderImage, 5, TSegment<double>(2, 10)));

    const std::string Bare = TGaugePicture(40, 30).Text();
    const struct
    {
        TRender Render;
        TSegment<double> Range;
        // The value 3 held to the range: 5 for the range 5 to 5, and 0 for -10 to 0. The latter
        // has a length, yet threshold and aperture treat it as empty because it ends at 0.
        double dReport;
    } Empty[] = {
        {TXCoordButtonProcessorTraits::RenderImage, TSegment<double>(5, 5), 5},
        {TYCoordButtonProcessorTraits::RenderImage, TSegment<double>(5, 5), 5},
        {TDepthButtonProcessorTraits::RenderImage, TSegment<double>(5, 5), 5},
        {TAngleButtonProcessorTraits::RenderImage, TSegment<double>(5, 5), 5},
        {TThresholdButtonProcessorTraits::RenderImage, TSegment<double>(-10, 0), 0},
        {TApertureButtonProcessorTraits::RenderImage, TSegment<double>(-10, 0), 0},
    };
    for (const auto& Case : Empty)
    {
        m_Reports.clear();
        std::string Map;
        ASSERT_EQ("", ErrorTextOf([&] { Map = Drawn(Case.Render, 3, Case.Range); }));
        EXPECT_EQ(Bare, Map);
        EXPECT_EQ(std::vector<double>{Case.dReport}, m_Reports);
    }

    // A picture of nothing but key colour has no gauge area. Its pixels must stay as they are,
    // while 20 is still held to the range and reported as 10.
    T_SDL_Image AllKey = Copy(IMAGE_ALL_KEY);
    const std::string Before = SurfaceMap(AllKey.m_pSurface, GAUGE_LEGEND);
    m_Reports.clear();
    ASSERT_EQ("",
              ErrorTextOf(
                  [&] { TXCoordButtonProcessorTraits::RenderImage(AllKey.m_pSurface, 20, TEN); }));
    EXPECT_EQ(Before, SurfaceMap(AllKey.m_pSurface, GAUGE_LEGEND));
    EXPECT_EQ(std::vector<double>{10}, m_Reports);
}

TEST_P(GaugeButtonTest, RepeatedDrawingsKeepTheGaugeAreaAndTheKeyBorder)
{
    T_SDL_Image Image = Copy(IMAGE_FRAMED_GAUGE);
    const TRect<int> Area(2, 2, 42, 32);
    // The area is found from the key pixels: a 40 x 30 gauge behind a border of 2. The same check
    // after the drawings fails if any of them, or a blit, changed the border.
    EXPECT_EQ(RectText(Area), RectText(GetStepButtonImageDimensions(Image.m_pSurface)));
    const TRender Renders[] = {
        TXCoordButtonProcessorTraits::RenderImage, TDepthButtonProcessorTraits::RenderImage,
        TAngleButtonProcessorTraits::RenderImage, TXCoordButtonProcessorTraits::RenderImage};
    // Blits run-length encode a keyed picture; drawing into it afterwards
    // must find its key pixels as they were.
    for (const TRender Render : Renders)
    {
        Render(Image.m_pSurface, 7, TEN);
        SDL_BlitSurface(Image.m_pSurface, nullptr, GetSDL_Screen(), nullptr);
    }
    EXPECT_EQ(RectText(Area), RectText(GetStepButtonImageDimensions(Image.m_pSurface)));
    std::string Map;
    {
        // A run-length encoded surface must be locked before its pixels are read directly, since
        // locking restores the plain pixel layout. The inner block unlocks it again as soon as the
        // text is taken.
        const T_SDL_SurfaceLocker Locker(Image.m_pSurface);
        Map = SurfaceMap(Image.m_pSurface, GAUGE_LEGEND);
    }
    // A row is 44 characters and a newline, so the first 90 characters are the two border rows,
    // and the third row starts at 90 with its two border pixels.
    EXPECT_EQ(std::string(44, 'k') + "\n" + std::string(44, 'k') + "\n", Map.substr(0, 90));
    EXPECT_EQ(Map.substr(90, 2), "kk");
}

TEST_P(GaugeButtonTest, GridSpacingBelowOnePixelIsRefused)
{
    TGaugeResources Resources;
    Resources.m_dGridSpacing = 0.5;
    Load(Resources);
    T_SDL_Image Image = Copy(73);
    // The expected text carries the position of the check within stepped_editors, so code moved
    // there changes this string. The same holds for the other "failed at" texts in these tests.
    EXPECT_EQ(
        "Verification \"dGridSpacing >= 1\" failed at: stepped_editors , 231",
        ErrorTextOf([&] { TAngleButtonProcessorTraits::RenderImage(Image.m_pSurface, 10, TEN); }));
    // The spacing is checked before the value is reported, so a refused drawing reports nothing.
    EXPECT_TRUE(m_Reports.empty());
}

TEST_P(GaugeButtonTest, PreparedGaugeButtonShowsTheGaugeInEveryState)
{
    std::unique_ptr<TButtonSDL_Control> pButton = NewButton();
    T_SDL_Image Image;
    ASSERT_EQ("", ErrorTextOf([&] { PrepareXCoordButton(pButton.get(), Image, 12, TEN); }));
    // The button holds a pointer to the caller's own picture, so a later drawing into Image
    // changes what the button shows.
    EXPECT_EQ(pButton->GetNormalExtraImage(), &Image);
    // Value 12 is held to 10, the last inner column, 2 + 35 = 37, and the held value is what gets
    // reported.
    EXPECT_EQ(TGaugePicture(40, 30).Dashed(37, 2, 0, 1, 26, true).Text(),
              SurfaceMap(Image.m_pSurface, GAUGE_LEGEND));
    EXPECT_EQ(std::vector<double>{10}, m_Reports);
    EXPECT_EQ(ALIGN_MAX, pButton->GetTextImageAlignment().width);
    EXPECT_EQ(ALIGN_MIN, pButton->GetTextImageAlignment().height);
    EXPECT_EQ(6, pButton->GetTextImageOffset().width);
    EXPECT_EQ(6, pButton->GetTextImageOffset().height);
    EXPECT_EQ(ALIGN_MIN, pButton->GetExtraImageAlignment().width);
    EXPECT_EQ(ALIGN_MID, pButton->GetExtraImageAlignment().height);
    EXPECT_EQ(4, pButton->GetExtraImageOffset().width);
    EXPECT_EQ(0, pButton->GetExtraImageOffset().height);
}

TEST_P(GaugeButtonTest, PreparingAControlThatIsNoButtonChangesNothing)
{
    TProgressBarSDL_Control::TDefinition Definition;
    std::unique_ptr<T_SDL_Control> pBar(Definition.CreateControl());
    // The lambdas give the three functions one common signature. They need no capture because TEN
    // is at namespace scope.
    const std::function<void(T_SDL_Control*, T_SDL_Image&)> Prepares[] = {
        [](T_SDL_Control* pControl, T_SDL_Image& Image)
        { PrepareDepthButton(pControl, Image, 1, TEN); },
        [](T_SDL_Control* pControl, T_SDL_Image& Image)
        { PrepareAngleButton(pControl, Image, 1, TEN); },
        [](T_SDL_Control* pControl, T_SDL_Image& Image)
        { PrepareSliderButton(pControl, Image, 1, TEN); },
    };
    for (const auto& Prepare : Prepares)
    {
        T_SDL_Image Image;
        EXPECT_EQ("Verification \"\"Button control expected\" && pButton\" failed at: "
                  "stepped_editors , 88",
                  ErrorTextOf([&] { Prepare(pBar.get(), Image); }));
        // The control's type is checked before anything is drawn: the caller's image stays without
        // a surface, and no value is reported.
        EXPECT_EQ(nullptr, Image.m_pSurface);
    }
    EXPECT_TRUE(m_Reports.empty());
}

TEST_P(GaugeButtonTest, SurfacesOfOtherDepthsAreRefused)
{
    // 24 bits per pixel is none of the depths drawn. Both kinds of picture refuse it with a text
    // of their own, before reporting the value.
    TSurfacePtr Surface = CreateTestSurface(24, 8, 6);
    EXPECT_EQ(
        "Unsupported color depth for coord image rendering.",
        ErrorTextOf([&] { TYCoordButtonProcessorTraits::RenderImage(Surface.get(), 1, TEN); }));
    EXPECT_EQ(
        "Unsupported color depth for slider button image rendering.",
        ErrorTextOf([&] { TSliderButtonProcessorTraits::RenderImage(Surface.get(), 1, TEN); }));
    EXPECT_TRUE(m_Reports.empty());
}

// ---------------------------------------------------------------------------
// The slider

// Row 2 of the 100-pixel slider: filled left of the split, empty from it on,
// the frame pixel at column 50 kept.
std::string SliderRow(int iSplit)
{
    std::string Row;
    // The frame test comes first, so column 50 stays 'r' on either side of the split. With a split
    // of 55, columns 0 to 49 and 51 to 54 are filled.
    for (int x = 0; x < 100; ++x)
        Row += x == 50 ? 'r' : x < iSplit ? 'f' : 'e';
    return Row + "\n";
}

std::string SliderRowOf(const T_SDL_Image& Image, int y)
{
    // Sint16 is the type of SDL_Rect's y here; without the cast the braces would narrow an int,
    // which is an error.
    return SurfaceMap(Image.m_pSurface, SLIDER_LEGEND, SDL_Rect{0, Sint16(y), 100, 1});
}

TEST_P(GaugeButtonTest, SliderSplitsTheBarAndReportsTheValueAsPassed)
{
    const TSegment<double> Range(0, 80);
    const struct
    {
        double dValue;
        TSegment<double> Range;
        // With a margin of 10 on 100 columns, 40 of 80 gives 10 + 90 x 40 / 80 = 55, and 1 gives
        // 11.125, cut to 11. At or below the start the split is 0, not the margin, and an empty
        // range gives 0 too.
        int iSplit;
    } Cases[] = {{0, Range, 0},
                 {40, Range, 55},
                 {1, Range, 11},
                 {80, Range, 100},
                 {95, Range, 100},
                 {-5, Range, 0},
                 {5, TSegment<double>(5, 5), 0}};
    // One picture serves all cases, so each drawing must also turn filled pixels back to empty:
    // the bar is full after 95 and has to be cleared for -5.
    T_SDL_Image Image = Copy(53);
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.dValue);
        m_Reports.clear();
        ASSERT_EQ("", ErrorTextOf(
                          [&] {
                              TSliderButtonProcessorTraits::RenderImage(Image.m_pSurface,
                                                                        Case.dValue, Case.Range);
                          }));
        EXPECT_EQ(SliderRow(Case.iSplit), SliderRowOf(Image, 2));
        EXPECT_EQ(std::string(100, 'r') + "\n", SliderRowOf(Image, 0));
        EXPECT_EQ(std::string(100, 'r') + "\n", SliderRowOf(Image, 5));
        // Unlike the line gauges, the slider reports the value without holding it to the range: 95
        // and -5 arrive unchanged.
        EXPECT_EQ(std::vector<double>{Case.dValue}, m_Reports);
    }
}

// The ruling: a margin wider than the picture lights the whole bar for any
// value above the start, and none at the start.
TEST_P(GaugeButtonTest, SliderMarginBeyondTheWidthStaysInsideTheBar)
{
    TGaugeResources Resources;
    Resources.m_dSliderMargin = 150;
    Load(Resources);
    T_SDL_Image Image = Copy(53);
    // By the same formula the split would be 150 - 50 / 80, about 149, which is past the picture
    // and must be cut to 100.
    TSliderButtonProcessorTraits::RenderImage(Image.m_pSurface, 1, TSegment<double>(0, 80));
    EXPECT_EQ(SliderRow(100), SliderRowOf(Image, 2));
    TSliderButtonProcessorTraits::RenderImage(Image.m_pSurface, 0, TSegment<double>(0, 80));
    EXPECT_EQ(SliderRow(0), SliderRowOf(Image, 2));
}

TEST_P(GaugeButtonTest, PreparedSliderButtonsAndTheirUpdate)
{
    std::unique_ptr<TButtonSDL_Control> pButton = NewButton();
    T_SDL_Image Image;
    ASSERT_EQ(
        "",
        ErrorTextOf(
            [&] { PrepareSmallSliderButton(pButton.get(), Image, 40, TSegment<double>(0, 80)); }));
    EXPECT_EQ(pButton->GetNormalExtraImage(), &Image);
    // 50 columns, margin 10: 10 + 40 x 40 / 80.
    EXPECT_EQ(std::string(30, 'f') + std::string(20, 'e') + "\n",
              SurfaceMap(Image.m_pSurface, SLIDER_LEGEND, SDL_Rect{0, 1, 50, 1}));
    EXPECT_EQ(ALIGN_MIN, pButton->GetTextImageAlignment().width);
    EXPECT_EQ(ALIGN_MIN, pButton->GetTextImageAlignment().height);
    EXPECT_EQ(ALIGN_MAX, pButton->GetExtraImageAlignment().width);
    EXPECT_EQ(ALIGN_MIN, pButton->GetExtraImageAlignment().height);
    EXPECT_EQ(13, pButton->GetExtraImageOffset().width);
    EXPECT_EQ(7, pButton->GetExtraImageOffset().height);
    EXPECT_EQ(ALIGN_MIN, pButton->GetTextAlignment().width);
    EXPECT_EQ(ALIGN_MID, pButton->GetTextAlignment().height);
    EXPECT_EQ(8, pButton->GetTextOffset().width);
    EXPECT_EQ(0, pButton->GetTextOffset().height);

    // No image is passed: the update redraws the picture that the button already points to, which
    // is why the result is read from Image.
    ASSERT_EQ("",
              ErrorTextOf([&] { UpdateSliderButton(pButton.get(), 80, TSegment<double>(0, 80)); }));
    EXPECT_EQ(std::string(50, 'f') + "\n",
              SurfaceMap(Image.m_pSurface, SLIDER_LEGEND, SDL_Rect{0, 2, 50, 1}));
    // One report from preparing the button and one from updating it, in that order.
    EXPECT_EQ((std::vector<double>{40, 80}), m_Reports);

    // A button that was never prepared has no extra image to redraw, so the update is refused.
    std::unique_ptr<TButtonSDL_Control> pBare = NewButton();
    EXPECT_EQ("Verification \"pButton->IsExtraImageButton()\" failed at: stepped_editors , 517",
              ErrorTextOf([&] { UpdateSliderButton(pBare.get(), 1, TSegment<double>(0, 80)); }));
}

} // namespace
