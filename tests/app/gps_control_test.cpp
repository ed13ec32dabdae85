// The GPS status control: its loader and the picture it picks for each
// status of the GPS handler.

#include "app/gps_control.h"

#include "YRB_SDL/sdl_device_globals.h"
#include "YRB_SDL/sdl_image.h"
#include "YRB_YTL/structured_info.h"
#include "app/project_device_globals.h"
#include "image/image.h"

#include "support/resource_fixture.h"
#include "support/temp_folder.h"
#include "support/test_toolkit.h"
#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

// The status the next read reports. It is a global because the reader that SetUp puts in place is
// a free function and cannot reach the fixture.
int g_iStatus = 0;

int ReadTestStatus()
{
    return g_iStatus;
}

// The toolkit and the device globals started, and resources with the three
// GPS pictures (fix 8 x 6, no fix 6 x 4, no data 8 x 6) and a period.
class GpsControlTest : public TTempFolderTest
{
protected:
    void SetUp() override
    {
        TTempFolderTest::SetUp();
        m_Toolkit.Start(TSize<unsigned>(64, 48), 32);
        m_DeviceGlobals.Allocate(g_ProjectDeviceGlobals);
        g_pGPSStatusReader = ReadTestStatus;
        g_iStatus = 0;
    }

    // Undoes SetUp in reverse order, the base class last. The reader is a global that outlives the
    // test, so without the first line ReadTestStatus would stay in place for whatever runs next.
    void TearDown() override
    {
        g_pGPSStatusReader = m_pSavedReader;
        m_DeviceGlobals.Release();
        m_Toolkit.Stop();
        TTempFolderTest::TearDown();
    }

    // The colour is the same for each picture; the tests tell them apart by size and by the
    // address the resources return.
    void WritePicture(const char* pszName, unsigned uWidth, unsigned uHeight) const
    {
        TImage Picture(TSize<unsigned>(uWidth, uHeight));
        Picture.Fill(0xFF00FF00);
        Picture.SaveAsBMP(Path(pszName));
    }

    // With or without the pictures.
    void WriteResources(bool bPictures)
    {
        TResourceFixture Fixture;
        Fixture.m_Defines += "#define V_PERIOD 1\n";
        Fixture.m_Values += "V_PERIOD = 50\n";
        if (bPictures)
        {
            WritePicture("fix.bmp", 8, 6);
            WritePicture("nofix.bmp", 6, 4);
            WritePicture("nodata.bmp", 8, 6);
            // These ids tie the names to the numbers 87 to 89 that the tests pass to Image().
            // Without pictures both the ids and the image entries are left out.
            Fixture.m_Defines +=
                "#define IMG_FIX 87\n#define IMG_NO_FIX 88\n#define IMG_NO_DATA 89\n";
            Fixture.m_Images += "IMG_FIX = [STR_FOLDER]fix.bmp | 0 255 0\n"
                                "IMG_NO_FIX = [STR_FOLDER]nofix.bmp\n"
                                "IMG_NO_DATA = [STR_FOLDER]nodata.bmp\n";
        }
        // The additions above have to be in the fixture before it is written; the name returned
        // here is what the resources load below.
        const YString File = Fixture.Write(Folder());
        m_Map.Parse(Path("resource_ids.h"));
        g_ProjectDeviceGlobals.m_Resources.Load(File);
    }

    // Wraps the keys in a GPS node, parses it from a file and runs the loader registered as "GPS"
    // on it. Keys must end with a line end so that the closing brace gets its own line. The result
    // is the error text, empty on success. If the loader throws, reset() is not reached and
    // pResult keeps what it held.
    std::string Load(const std::string& Keys, std::unique_ptr<T_SDL_Control::TDefinition>& pResult)
    {
        WriteBytes("node.conf", "GPS\n{\n" + Keys + "}\n");
        TStructuredInfo Info;
        Info.Load(Path("node.conf"));
        const TInfoNodeConstIterator Node = Info.GetRootNode().GetFirstChild();
        return ErrorTextOf(
            [&]
            {
                pResult.reset(g_SDL_DeviceGlobals.GetControlLoader("GPS")(
                    Node, g_ProjectDeviceGlobals.m_Resources, m_Map, m_Tokens, m_Tokens,
                    m_Tokens));
            });
    }

    const T_SDL_Image* Image(unsigned uID) const
    {
        return g_ProjectDeviceGlobals.m_Resources.GetImage(uID);
    }

    TTestToolkit m_Toolkit;
    TGlobalsInitializer m_DeviceGlobals;
    TGPSStatusReader m_pSavedReader = g_pGPSStatusReader;
    T_SDL_ResourceID_Map m_Map;
    TTokens m_Tokens;
};

TEST_F(GpsControlTest, LoaderSizesTheControlToTheFixPicture)
{
    WriteResources(true);
    std::unique_ptr<T_SDL_Control::TDefinition> pDefinition;
    ASSERT_EQ(Load("Coords = (10;20)\nVisible = false\n", pDefinition), "");
    auto* pGps = dynamic_cast<TGpsSDL_Control::TDefinition*>(pDefinition.get());
    ASSERT_NE(pGps, nullptr);
    // The corner (10;20) plus the 8 x 6 of the fix picture gives (18;26); the 6 x 4 picture would
    // have given (16;24).
    EXPECT_EQ(RectText(pGps->m_Rect), "[10;20 - 18;26)");
    EXPECT_FALSE(pGps->m_bVisible);
    EXPECT_FALSE(pGps->m_bEnabled);
    EXPECT_EQ(pGps->m_pFixImage, Image(87));
    EXPECT_EQ(pGps->m_pNoFixImage, Image(88));
    EXPECT_EQ(pGps->m_pNoDataImage, Image(89));
    EXPECT_EQ(pGps->m_pCurrentImage, nullptr);
    std::unique_ptr<T_SDL_Control::TDefinition> pCopy(pGps->CreateCopy());
    EXPECT_EQ(RectText(pCopy->m_Rect), "[10;20 - 18;26)");

    EXPECT_EQ(Load("Visible = true\n", pDefinition), "Parameter \"Coords\" not found.");
}

TEST_F(GpsControlTest, LoaderNeedsThePictures)
{
    WriteResources(false);
    std::unique_ptr<T_SDL_Control::TDefinition> pDefinition;
    EXPECT_EQ(Load("Coords = (0;0)\n", pDefinition),
              "Verification failed: \"szID < m_Images.GetN() && m_Images[szID]\".");
}

// Status 0, 1 and 3 pick their pictures; any other keeps the one shown.
TEST_F(GpsControlTest, PicksThePictureOfTheStatus)
{
    WriteResources(true);
    std::unique_ptr<T_SDL_Control::TDefinition> pDefinition;
    ASSERT_EQ(Load("Coords = (0;0)\n", pDefinition), "");
    // Set before the control is made, so that the check below sees the pick of the creation
    // itself, with no UpdateImage() call.
    g_iStatus = 3;
    std::unique_ptr<T_SDL_Control> pControl(pDefinition->CreateControl());
    auto& Gps = dynamic_cast<TGpsSDL_Control&>(*pControl);
    EXPECT_EQ(Gps.GetCurrentImage(), Image(87)) << "picked when made";
    // The order matters, as a status without a picture is checked against the one before it: 0
    // shows 89 and 2 keeps it, 1 shows 88 and both 7 and -1 keep it, 3 shows 87 and 2 keeps that
    // too.
    const struct
    {
        int m_iStatus;
        unsigned m_uImage;
    } Steps[] = {{0, 89}, {2, 89}, {1, 88}, {7, 88}, {-1, 88}, {3, 87}, {2, 87}};
    for (const auto& Step : Steps)
    {
        g_iStatus = Step.m_iStatus;
        Gps.UpdateImage();
        EXPECT_EQ(Gps.GetCurrentImage(), Image(Step.m_uImage)) << Step.m_iStatus;
    }
}

} // namespace
