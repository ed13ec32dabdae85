// The image viewer on the unit's display: a picture centred whatever its
// size, only what lies on the display brought to it, the push closing it,
// and a file that cannot be read reported without the viewer.

#include "app/view_image_screen.h"

#include "YRB_SDL/sdl_draw.h"
#include "app/project_device_globals.h"
#include "image/image.h"

#include "support/app_screen_fixture.h"
#include "support/drawn_lines.h"
#include "support/wheel_screens.h"
#include "support/ytl_text.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace
{

const uint32_t WHITE = 0x00FFFFFF;

class ImageViewer : public TAppScreenTest<>
{
protected:
    void SetUp() override
    {
        TAppScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ("", ErrorTextOf([] { LoadInterfaceFile("interface.conf"); }));
    }

    static void Observe(const TRect<int>& Rect, void* pContext)
    {
        static_cast<std::vector<TRect<int>>*>(pContext)->push_back(Rect);
    }
};

// A white picture of the width, ten rows high, centred on the 640 x 480
// display: an odd width leans right, a wider one loses its border columns,
// and only the part on the display is brought to it, once.
TEST_F(ImageViewer, APictureIsCentredAndCutToTheDisplay)
{
    const struct
    {
        unsigned uWidth;
        int iLeft;
        TRect<int> Updated;
    } Cases[] = {
        {639, 1, TRect<int>(1, 235, 640, 245)},
        {641, 0, TRect<int>(0, 235, 640, 245)},
        {1280, -320, TRect<int>(0, 235, 640, 245)},
        {640, 0, TRect<int>(0, 235, 640, 245)},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.uWidth);
        TImage Picture(TSize<unsigned>(Case.uWidth, 10));
        for (unsigned x = 0; x < Case.uWidth; ++x)
            for (unsigned y = 0; y < 10; ++y)
                Picture.SetPixel(TPoint<unsigned>(x, y), WHITE);
        const YString File = Path("picture.bmp");
        Picture.Save(File, 90);
        std::vector<TRect<int>> Updates;
        SetSDL_UpdateObserver(Observe, &Updates);
        TKnobScreen<TImageViewScreen> Viewer(File);
        Viewer.Until([&] { return !Viewer.m_bRedraw; });
        Viewer.Do(
            [&]
            {
                ASSERT_FALSE(Updates.empty());
                const TRect<int>& Last = Updates.back();
                EXPECT_EQ(Case.Updated.left, Last.left);
                EXPECT_EQ(Case.Updated.top, Last.top);
                EXPECT_EQ(Case.Updated.right, Last.right);
                EXPECT_EQ(Case.Updated.bottom, Last.bottom);
                EXPECT_TRUE(HasPixel(std::max(Case.iLeft, 0), 235, WHITE));
                EXPECT_TRUE(HasPixel(639, 244, WHITE));
                EXPECT_EQ(Case.iLeft > 0, !HasPixel(0, 240, WHITE));
                EXPECT_FALSE(HasPixel(320, 245, WHITE));
            });
        Viewer.Keys({SDLK_RETURN});
        Viewer.Until([] { return false; });
        EXPECT_EQ(1, Viewer.Run());
        SetSDL_UpdateObserver(nullptr, nullptr);
    }
}

// A file that is no picture: the error with its text, and no viewer.
TEST_F(ImageViewer, AFileThatIsNoPictureIsReported)
{
    std::ofstream(std::string(Path("bad.png"))) << "no picture";
    TDrawnLines Drawn;
    TImageViewScreen Viewer(Path("bad.png"));
    PushKeys({SDLK_RETURN});
    EXPECT_EQ(1, RunWatched([&] { return Viewer.m_Interface.Activate(Viewer, nullptr); }));
    EXPECT_FALSE(Viewer.m_bRedraw);
    EXPECT_TRUE(Drawn.Drew({"Error"})) << Drawn.Describe();
    EXPECT_EQ("", Text(GetErrorText()));
}

} // namespace
