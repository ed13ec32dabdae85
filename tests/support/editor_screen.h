#ifndef TESTS_SUPPORT_EDITOR_SCREEN_H
#define TESTS_SUPPORT_EDITOR_SCREEN_H

// A screen for the application's controls and editors, on the running
// toolkit with the device globals started and a small resource set of the
// test's own loaded into their interface resources: the battery symbol and
// the stepped editors' pictures, each one plain block of its own colour,
// value 1 (the status period), the slider's default font name and a control
// ID, CTL_TEST (7). The test keyboard is installed, no key held.

#include "YRB_SDL/sdl_image.h"
#include "YRB_SDL/sdl_resource_storage.h"
#include "YRB_YTL/globals.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"
#include "image/image.h"

#include "support/held_keys.h"
#include "support/resource_fixture.h"
#include "support/screen_fixture.h"
#include "support/temp_folder.h"

#include <string>

// Colours 0x00BBGGRR of the pictures, as the display shows them.
const unsigned TICKER_COLOR = 0x00FFFF;
const unsigned KNOB_UP_COLOR = 0x00FF00;
const unsigned KNOB_HELD_COLOR = 0xFF00FF;
const unsigned KNOB_HELD_EQUAL_COLOR = 0xFFFF00;
const unsigned BATTERY_COLOR = 0xFFFFFF;

// Sizes of the pictures.
const TSize<int> TICKER_SIZE(8, 3);
const TSize<int> KNOB_SIZE(6, 6);
const TSize<int> BATTERY_SIZE(60, 48);

template <class TSink = TScriptedSinkBase>
class TEditorScreenTest : public TScreenTest<TSink, THeldKeysTestBase<TTempFolderTest>>
{
protected:
    void SetUp() override
    {
        TScreenTest<TSink, THeldKeysTestBase<TTempFolderTest>>::SetUp();
        if (testing::Test::HasFatalFailure())
            return;
        m_DeviceGlobals.Allocate(g_ProjectDeviceGlobals);
        TResourceFixture Fixture;
        Fixture.m_Defines +=
            "#define V_STATUS_PERIOD 1\n#define IDF_SLIDER 1\n#define CTL_TEST 7\n";
        Fixture.m_Values += "V_STATUS_PERIOD = " + std::to_string(m_uStatusPeriod) + "\n";
        Fixture.m_Fonts += "IDF_SLIDER = [STR_FOLDER]DejaVuSans.ttf | 10\n";
        AddPicture(Fixture, "IMG_BATTERY", IMAGE_BATTERY, BATTERY_SIZE, BATTERY_COLOR);
        AddPicture(Fixture, "IMG_TICKER", IMAGE_TICKER, TICKER_SIZE, TICKER_COLOR);
        AddPicture(Fixture, "IMG_KNOB", IMAGE_KNOB_UP, KNOB_SIZE, KNOB_UP_COLOR);
        AddPicture(Fixture, "IMG_KNOB_HELD", IMAGE_KNOB_HELD, KNOB_SIZE, KNOB_HELD_COLOR);
        AddPicture(Fixture, "IMG_KNOB_HELD_EVEN", IMAGE_KNOB_HELD_EQUAL_STEPS, KNOB_SIZE,
                   KNOB_HELD_EQUAL_COLOR);
        const YString File = Fixture.Write(this->Folder());
        m_Map.Parse(this->Path("resource_ids.h"));
        g_ProjectDeviceGlobals.m_Resources.Load(File);
    }

    // The screen goes before the resources it was made from.
    void TearDown() override
    {
        this->m_pSink.reset();
        this->m_pScreen.reset();
        m_DeviceGlobals.Release();
        TScreenTest<TSink, THeldKeysTestBase<TTempFolderTest>>::TearDown();
    }

    static const T_SDL_ResourceStorage& Resources() { return g_ProjectDeviceGlobals.m_Resources; }

    unsigned m_uStatusPeriod = 50;
    TGlobalsInitializer m_DeviceGlobals;
    T_SDL_ResourceID_Map m_Map;

private:
    // uColor is 0x00BBGGRR; the picture file takes 0xAARRGGBB.
    void AddPicture(TResourceFixture& Fixture, const char* pszName, unsigned uID,
                    const TSize<int>& Size, unsigned uColor) const
    {
        const std::string Name(pszName);
        TImage Picture(
            TSize<unsigned>(static_cast<unsigned>(Size.width), static_cast<unsigned>(Size.height)));
        Picture.Fill(0xFF000000 | (uColor & 0xFF) << 16 | (uColor & 0xFF00) |
                     (uColor >> 16 & 0xFF));
        Picture.SaveAsBMP(this->Path((Name + ".bmp").c_str()));
        Fixture.m_Defines += "#define " + Name + " " + std::to_string(uID) + "\n";
        Fixture.m_Images += Name + " = [STR_FOLDER]" + Name + ".bmp\n";
    }
};

#endif
