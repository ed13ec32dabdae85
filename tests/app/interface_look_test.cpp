// The look of every screen the unit has so far, from each interface file
// that comes with it, on the display as the shipped "sdlsettings.conf" sets it
// up: the message boxes with the file's own texts, the logo on its
// background, the start screen, the main menu and the settings screens. Each picture is saved as
// "interface_look_*.png" in the working folder (the build tree under CTest) for a person to look
// at; its pixels show that the focus band frames the focused button alone and that every text
// stands out clearly from what lies under it, uncut.

#include "app/3d_project_settings_screen.h"
#include "app/common.h"
#include "app/cs_project_setting_screen.h"
#include "app/helpers.h"
#include "app/material_type_screen.h"
#include "app/message_screens.h"
#include "app/system_calibration_screen.h"

#include "YRB_SDL/basic_controls.h"
#include "YRB_SDL/sdl_consts.h"
#include "YRB_SDL/sdl_image.h"
#include "YRB_SDL/sdl_transfer.h"
#include "YRB_YTL/critical_section.h"
#include "YRB_YTL/structured_info.h"
#include "YRB_YTL/tokens.h"
#include "app/2d_project_screen.h"
#include "app/common.h"
#include "app/cu_link.h"
#include "app/custom_controls.h"
#include "app/project.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"
#include "app/stepped_editors.h"
#include "image/image.h"

#include "support/app_screen_fixture.h"
#include "support/settings_screen_fixture.h"
#include "support/ytl_text.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Outdoor legibility: texts reach 7:1 against what lies under them, the
// focus band 3:1 against the screen's background.
const double MIN_TEXT_CONTRAST = 7.0;
const double MIN_BAND_CONTRAST = 3.0;
// The edge of a button's face that its text keeps clear of.
const int BUTTON_EDGE = 2;
// The message control's border.
const int NOTICE_BORDER = 8;
// The hidden sequence that closes a box, and the box's result for it.
const unsigned CLOSE_ID = 9;
const int CLOSE_RESULT = 9 + 128;

struct TLanguageFile
{
    const char* pszFile;
    const char* pszTag;
    const char* pszThirdButton; // the text the program gives the third button
};

const TLanguageFile LANGUAGE_FILES[] = {
    {"pre_interface.conf", "start", "Later"},
    {"interface.conf", "en", "Later"},
    {"interface_de.conf", "de", "Sp\xE4ter"},
};

// A message box as a screen shows it, and the button that has the focus.
struct TBox
{
    const char* pszName;
    unsigned uScreen;
    unsigned uCaption;
    unsigned uText;
    unsigned uFocus; // UINT_MAX: none
};

const TBox BOXES[] = {
    {"message", SCREEN_MESSAGE, STRING_ERROR_CAPTION, STRING_PROJECT_DISK_ERASED, CONTROL_OK},
    {"yes_no", SCREEN_YES_NO_MESSAGE, STRING_DISK_CHECK_CAPTION, STRING_CONFIG_DISK_ERASED,
     CONTROL_NO},
    {"yes_no_cancel", SCREEN_YES_NO_CANCEL_MESSAGE, STRING_DISK_CHECK_CAPTION,
     STRING_CONFIG_DISK_ERASED, CONTROL_CANCEL},
    {"callback", SCREEN_CALLBACK_MESSAGE, STRING_DISK_CHECK_CAPTION, STRING_DISK_CHECK, UINT_MAX},
};

// The screens the running unit shows beyond the boxes, in the language files
// only: each with the control that the program shows only at times shown.
struct TScreenLook
{
    const char* pszName;
    unsigned uScreen;
    unsigned uShown;
    unsigned uFocus; // UINT_MAX: none
};

const TScreenLook SCREENS[] = {
    {"start", SCREEN_START, CONTROL_NO_CU_HINT, UINT_MAX},
    {"main", SCREEN_MAIN, CONTROL_SYSTEM_CALIBRATION, CONTROL_NEW_2D},
};

// Grabs the display on its first pass and ends.
class TGrabbedMaterialScreen : public TMaterialTypeScreen
{
public:
    explicit TGrabbedMaterialScreen(const TSettings& Settings) : TMaterialTypeScreen(Settings, true)
    {
    }

    void OnIdle() override
    {
        GrabSDL_Surface(Display(), m_Picture);
        m_Interface.Deactivate(0);
    }

    TImage m_Picture;
};

// The calibration screen as it opens, grabbed on its first pass.
class TGrabbedCalibrationScreen : public TSystemCalibrationScreen
{
public:
    using TSystemCalibrationScreen::TSystemCalibrationScreen;

    void OnIdle() override
    {
        GrabSDL_Surface(Display(), m_Picture);
        m_Interface.Deactivate(0);
    }

    TImage m_Picture;
};

// Pixels of a grabbed picture are 0x00RRGGBB.
uint32_t RGB(const TImage& Picture, int x, int y)
{
    return Picture.GetPixel(TPoint<unsigned>(static_cast<unsigned>(x), static_cast<unsigned>(y))) &
           0xFFFFFF;
}

// The relative luminance of a colour for people, from its sRGB channels.
double Luminance(uint32_t uColor)
{
    double dL = 0;
    const double Weights[3] = {0.0722, 0.7152, 0.2126}; // blue, green, red
    for (int i = 0; i < 3; ++i)
    {
        const double c = ((uColor >> (8 * i)) & 0xFF) / 255.0;
        dL += Weights[i] * (c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
    return dL;
}

double Contrast(uint32_t uA, uint32_t uB)
{
    const double dA = Luminance(uA) + 0.05;
    const double dB = Luminance(uB) + 0.05;
    return dA > dB ? dA / dB : dB / dA;
}

// What a text leaves inside a region: the region's own background (its most
// common colour), the contrast of the text's strongest pixel against it and
// the bounds of every pixel that differs from it.
struct TInk
{
    uint32_t m_uBackground = 0;
    double m_dContrast = 1;
    TRect<int> m_Bounds;
};

uint32_t MostCommonColor(const TImage& Picture, const TRect<int>& Region)
{
    std::map<uint32_t, size_t> Counts;
    for (int y = Region.top; y < Region.bottom; ++y)
        for (int x = Region.left; x < Region.right; ++x)
            ++Counts[RGB(Picture, x, y)];
    auto Most = Counts.begin();
    for (auto Iter = Counts.begin(); Iter != Counts.end(); ++Iter)
        if (Iter->second > Most->second)
            Most = Iter;
    return Most->first;
}

TInk InkOf(const TImage& Picture, const TRect<int>& Region)
{
    TInk Ink;
    Ink.m_uBackground = MostCommonColor(Picture, Region);
    bool bFound = false;
    for (int y = Region.top; y < Region.bottom; ++y)
        for (int x = Region.left; x < Region.right; ++x)
        {
            const uint32_t uColor = RGB(Picture, x, y);
            if (uColor == Ink.m_uBackground)
                continue;
            Ink.m_dContrast = std::max(Ink.m_dContrast, Contrast(uColor, Ink.m_uBackground));
            const TRect<int> Pixel(x, y, x + 1, y + 1);
            if (!bFound)
                Ink.m_Bounds = Pixel;
            Ink.m_Bounds.left = std::min(Ink.m_Bounds.left, x);
            Ink.m_Bounds.top = std::min(Ink.m_Bounds.top, y);
            Ink.m_Bounds.right = std::max(Ink.m_Bounds.right, x + 1);
            Ink.m_Bounds.bottom = std::max(Ink.m_Bounds.bottom, y + 1);
            bFound = true;
        }
    return Ink;
}

// A text shown in full: clearly against its background and clear of the
// region's sides, where a text too long for it would be cut.
void ExpectClearText(const TImage& Picture, const TRect<int>& Region, const char* pszWhat)
{
    SCOPED_TRACE(pszWhat);
    const TInk Ink = InkOf(Picture, Region);
    ASSERT_TRUE(Ink.m_Bounds.IsValid()) << "no text in " << RectText(Region);
    EXPECT_GE(Ink.m_dContrast, MIN_TEXT_CONTRAST);
    EXPECT_GT(Ink.m_Bounds.left, Region.left) << RectText(Ink.m_Bounds);
    EXPECT_LT(Ink.m_Bounds.right, Region.right) << RectText(Ink.m_Bounds);
}

// Centred across the display, as a text of the whole width stands.
void ExpectCentred(const TImage& Picture, const TRect<int>& Region)
{
    const TRect<int> Bounds = InkOf(Picture, Region).m_Bounds;
    const int iWidth = static_cast<int>(Picture.GetSize().width);
    EXPECT_LE(std::abs(Bounds.left + Bounds.right - iWidth), 4) << RectText(Bounds);
}

std::string PictureName(const char* pszTag, const char* pszScreen, const TImage& Picture)
{
    return std::string("interface_look_") + pszTag + "_" + pszScreen + "_" +
           std::to_string(Picture.GetSize().width) + "x" +
           std::to_string(Picture.GetSize().height) + ".png";
}

// The unit's display from the shipped display settings.
class InterfaceLook : public TAppScreenTest<>
{
protected:
    void SetUp() override
    {
        TStructuredInfo Settings;
        ASSERT_EQ("", ErrorTextOf(
                          [&]
                          {
                              Settings.Load(
                                  (std::string(YRB_DATA_FOLDER) + "sdlsettings.conf").c_str());
                              g_SDL_Consts.Load(
                                  TStructuredInfo::GetNode(Settings.GetRootNode(), "SDL_Settings"));
                          }));
        m_Resolution = g_SDL_Consts.m_Resolution;
        m_uBPP = g_SDL_Consts.m_uBPP;
        SetResolution();
        TAppScreenTest<>::SetUp();
    }

    // A fixture that shows the screens at another display size sets it here.
    virtual void SetResolution() {}

    static const char* String(unsigned uID)
    {
        return g_ProjectDeviceGlobals.m_Resources.GetString(uID);
    }

    // The box, run above no parent and closed by a hidden key sequence, which
    // leaves its look as it is: the display keeps its picture.
    void ShowBox(const TBox& Box, const char* pszThirdButton, TImage& Picture)
    {
        const T_SDL_InterfacePassword Close =
            Password(CLOSE_ID, {SDL_KNOB_PUSHED_LEFT, SDL_KNOB_PUSHED_LEFT});
        Step(
            [&]
            {
                const char* pszCaption = String(Box.uCaption);
                const char* pszText = String(Box.uText);
                PushKeys({SDLK_DOWN, SDLK_DOWN});
                int iResult = 0;
                if (Box.uScreen == SCREEN_MESSAGE)
                    iResult = ShowMessage(pszCaption, pszText, nullptr, &Close);
                else if (Box.uScreen == SCREEN_YES_NO_MESSAGE)
                    iResult =
                        ShowYesNoMessage(pszCaption, pszText, nullptr, Box.uFocus, &Close, nullptr);
                else if (Box.uScreen == SCREEN_YES_NO_CANCEL_MESSAGE)
                    iResult = ShowYesNoCancelMessage(pszCaption, pszText, pszThirdButton, nullptr,
                                                     Box.uFocus, &Close);
                else
                    iResult = ShowCallbackMessage(
                        pszCaption, pszText, nullptr, [](void*) { return 0; }, nullptr, &Close);
                EXPECT_EQ(iResult, CLOSE_RESULT);
                GrabSDL_Surface(Display(), Picture);
            });
        Run();
    }

    static void CheckBox(const TBox& Box, const TImage& Picture)
    {
        T_SDL_Interface Layout;
        Layout.Setup(g_ProjectDeviceGlobals.m_Resources.GetInterfaceDef(Box.uScreen));
        const TRect<int> Caption = Layout[CONTROL_MESSAGE_CAPTION]->GetRect();
        const TRect<int> Text = Layout[CONTROL_MESSAGE_TEXT]->GetRect();
        ExpectClearText(Picture, Caption, "caption");
        ExpectClearText(Picture, Text, "text");
        ExpectCentred(Picture, Caption);
        ExpectCentred(Picture, Text);
        for (const unsigned uButton : {CONTROL_OK, CONTROL_CANCEL, CONTROL_YES, CONTROL_NO})
            if (Layout.FindControl(uButton).IsValid())
            {
                TRect<int> Face = Layout[uButton]->GetRect();
                ExpectClearText(Picture, Face.Shrink(BUTTON_EDGE), "button");
            }
        const uint32_t uScreenBG = InkOf(Picture, Caption).m_uBackground;
        CheckFocusBand(Picture, uScreenBG,
                       Box.uFocus == UINT_MAX ? TRect<int>() : Layout[Box.uFocus]->GetRect());
    }

    // The band around the focused button (an empty rectangle for none), in a
    // colour nothing else on the display has.
    static void CheckFocusBand(const TImage& Picture, uint32_t uScreenBG, const TRect<int>& Button)
    {
        const TSize<unsigned>& Size = g_SDL_Consts.m_DefaultInterfaceExtFocusSize;
        const uint32_t uSet = g_SDL_Consts.m_uDefaultInterfaceExtFocusColor;
        // The display's own form of the set colour, 0x00BBGGRR.
        Uint8 Channels[3];
        SDL_GetRGB(SDL_MapRGB(Display()->format, uSet & 0xFF, (uSet >> 8) & 0xFF, uSet >> 16),
                   Display()->format, &Channels[0], &Channels[1], &Channels[2]);
        const uint32_t uBand =
            uint32_t{Channels[0]} << 16 | uint32_t{Channels[1]} << 8 | Channels[2];
        size_t szBandPixels = 0;
        for (unsigned y = 0; y < Picture.GetSize().height; ++y)
            for (unsigned x = 0; x < Picture.GetSize().width; ++x)
                szBandPixels += RGB(Picture, static_cast<int>(x), static_cast<int>(y)) == uBand;
        if (!Button.IsValid())
        {
            EXPECT_EQ(szBandPixels, 0u);
            return;
        }
        TRect<int> Band = Button;
        Band.Grow(TSize<int>(static_cast<int>(Size.width), static_cast<int>(Size.height)));
        EXPECT_EQ(szBandPixels, Area(Band) - Area(Button));
        for (const TPoint<int>& Corner :
             {TPoint<int>(Band.left, Band.top), TPoint<int>(Band.right - 1, Band.bottom - 1)})
            EXPECT_EQ(RGB(Picture, Corner.x, Corner.y), uBand);
        EXPECT_GE(Contrast(uBand, uScreenBG), MIN_BAND_CONTRAST);
    }

    // A screen of the file as the unit shows it while running: each text
    // clear and uncut, the full-width ones centred, the band around the
    // focused button alone.
    void CheckScreen(const TScreenLook& Look, const char* pszTag)
    {
        m_pScreen->Setup(g_ProjectDeviceGlobals.m_Resources.GetInterfaceDef(Look.uScreen));
        (*m_pScreen)[Look.uShown]->Show(true);
        m_pScreen->SetControlText(CONTROL_VERSION, GetVersionString(true));
        TImage Picture;
        Step([&] { GrabSDL_Surface(Display(), Picture); });
        Run();
        ASSERT_TRUE(Picture.HasPixels());
        Picture.SaveAsPNG(PictureName(pszTag, Look.pszName, Picture).c_str());
        const int iWidth = static_cast<int>(Picture.GetSize().width);
        for (T_SDL_ControlIterator Iter = m_pScreen->m_Controls.GetFirst(); Iter.IsValid();
             Iter = Iter.GetNext())
        {
            const TRect<int> Rect = (*Iter)->GetRect();
            if (Rect.GetWidth() == iWidth)
            {
                ExpectClearText(Picture, Rect, "label");
                ExpectCentred(Picture, Rect);
            }
            else
            {
                ExpectClearText(Picture, TRect<int>(Rect).Shrink(BUTTON_EDGE), "button");
            }
        }
        CheckFocusBand(Picture, RGB(Picture, 0, 0),
                       Look.uFocus == UINT_MAX ? TRect<int>()
                                               : (*m_pScreen)[Look.uFocus]->GetRect());
    }

    void CheckEveryScreen()
    {
        for (const TLanguageFile& File : LANGUAGE_FILES)
        {
            if (File.pszFile == std::string("pre_interface.conf"))
                continue;
            SCOPED_TRACE(File.pszFile);
            ASSERT_EQ("", ErrorTextOf([&] { LoadInterfaceFile(File.pszFile); }));
            for (const TScreenLook& Look : SCREENS)
            {
                SCOPED_TRACE(Look.pszName);
                CheckScreen(Look, File.pszTag);
            }
        }
    }

    // Every control shown with its text clear and uncut, the full-width ones
    // centred, and the band around the focused control alone.
    static void CheckShownControls(T_SDL_Interface& Interface, const TImage& Picture)
    {
        const int iWidth = static_cast<int>(Picture.GetSize().width);
        for (T_SDL_ControlIterator Iter = Interface.m_Controls.GetFirst(); Iter.IsValid();
             Iter = Iter.GetNext())
        {
            if (!(*Iter)->IsVisible())
                continue;
            const TRect<int> Rect = (*Iter)->GetRect();
            if (Rect.GetWidth() == iWidth)
            {
                ExpectClearText(Picture, Rect, "label");
                ExpectCentred(Picture, Rect);
            }
            else
            {
                ExpectClearText(Picture, TRect<int>(Rect).Shrink(BUTTON_EDGE), "control");
            }
        }
        CheckFocusBand(Picture, RGB(Picture, 0, 0), (*Interface.m_FocusedControl)->GetRect());
    }

    // A screen of the program as it opens, run once and grabbed.
    template <class TScreen> static void Grab(TScreen& Screen, TImage& Picture)
    {
        Screen.Run({[&] { GrabSDL_Surface(Display(), Picture); }}, 0);
        ASSERT_TRUE(Picture.HasPixels());
    }

    // The CS and 3D grid settings as they open for a new project, the label of
    // the focused value highlighted, and the 3D grid's notice of the longest
    // limit text.
    void CheckSettingsScreens()
    {
        const std::string DataFolder = YRB_DATA_FOLDER;
        g_ProjectDeviceGlobals.m_Cfg.Load((DataFolder + "main.conf").c_str());
        ASSERT_TRUE(g_ProjectDeviceGlobals.m_Settings.Load((DataFolder + "settings.conf").c_str()));
        for (const TLanguageFile& File : LANGUAGE_FILES)
        {
            if (File.pszFile == std::string("pre_interface.conf"))
                continue;
            SCOPED_TRACE(File.pszFile);
            ASSERT_EQ("", ErrorTextOf([&] { LoadInterfaceFile(File.pszFile); }));
            TProject Project;
            Project.m_Settings = TProject::TSettings(g_ProjectDeviceGlobals.m_Settings, "ZEP_0001",
                                                     PT_ZEP, 1.5, false, 0, 0);
            TScriptedScreen<T_CS_ProjectSettingScreen> CS(Project, false);
            TImage Picture;
            Grab(CS, Picture);
            Picture.SaveAsPNG(PictureName(File.pszTag, "cs_settings", Picture).c_str());
            CheckShownControls(CS.m_Interface, Picture);

            TScriptedScreen<T_3D_ProjectSettingsScreen> Grid("3D_0001");
            Grab(Grid, Picture);
            Picture.SaveAsPNG(PictureName(File.pszTag, "3d_settings", Picture).c_str());
            CheckShownControls(Grid.m_Interface, Picture);

            TTokens Tokens;
            Tokens.Add("[MaxDistance]", "1000.0");
            Tokens.Add("[Unit]", GetLongUnitDesc(UNITS_SI, true));
            T_SDL_Control* pNotice = Grid.m_Interface[CONTROL_GRID_MESSAGE];
            pNotice->SetText(Tokens.Process(String(STRING_GRID_TOO_LONG)));
            Grid.Run({[&]
                      {
                          pNotice->ShowOverlaid(false);
                          GrabSDL_Surface(Display(), Picture);
                          pNotice->HideOverlaid();
                      }},
                     0);
            Picture.SaveAsPNG(PictureName(File.pszTag, "3d_settings_notice", Picture).c_str());
            const TRect<int> Notice = pNotice->GetRect();
            EXPECT_EQ(RectText(TRect<int>(Notice) &= WholeDisplay()), RectText(Notice));
            // Inside its border, which its definition makes 8 pixels wide.
            ExpectClearText(Picture, TRect<int>(Notice).Shrink(NOTICE_BORDER + 1), "notice");
        }
    }

    // The labels every measuring screen fills, with their longest texts.
    static void SetLongMeasLabelTexts(T_SDL_Interface& Screen)
    {
        TMaterial Material;
        Material.m_Name = "User-defined";
        Screen[CONTROL_ANTENNA_LABEL]->SetText(
            YString("2000 MHz, ") + GetDepthValueDesc(DEPTH_MEDIUM, 12.5, UNITS_IMP, false));
        Screen[CONTROL_MATERIAL_LABEL]->SetText(Material.GetDesc(299.5, UNITS_IMP));
        Screen[CONTROL_ACQ_MODE_LABEL]->SetText(
            GetAcqModeDesc(AM_WHEEL) + " Standard wheel: 0.033 " + GetUnitDesc(UNITS_IMP, false));
        Screen[CONTROL_FREE_SPACE_LABEL]->SetText("100%");
        Screen[CONTROL_START_STOP]->SetText(String(STRING_START));
    }

    // A measuring screen while it waits for the first run, its labels with
    // long texts of the language (SetTexts): each text clear and inside its
    // control, a slider's caption clear of its bar, the band around
    // start/stop alone.
    struct TMeasScreenLook
    {
        const char* pszName;
        unsigned uScreen;
        std::function<void(T_SDL_Interface&)> SetTexts;
        std::vector<unsigned> Labels;
        std::vector<unsigned> Buttons;
        std::vector<unsigned> Sliders;
    };

    void CheckMeasuringScreen(const TMeasScreenLook& Look, const char* pszTag)
    {
        m_pScreen->Setup(g_ProjectDeviceGlobals.m_Resources.GetInterfaceDef(Look.uScreen));
        T_SDL_Interface& Screen = *m_pScreen;
        SetLongMeasLabelTexts(Screen);
        Look.SetTexts(Screen);
        std::vector<T_SDL_Image> Images(Look.Sliders.size());
        TImage Picture;
        Step(
            [&]
            {
                for (size_t i = 0; i < Images.size(); ++i)
                    PrepareSliderButton(Screen[Look.Sliders[i]], Images[i], 40,
                                        TSegment<double>(0, 80));
                GrabSDL_Surface(Display(), Picture);
            });
        Run();
        ASSERT_TRUE(Picture.HasPixels());
        Picture.SaveAsPNG(PictureName(pszTag, Look.pszName, Picture).c_str());
        for (const unsigned uLabel : Look.Labels)
        {
            // A label's text may start at its left edge; its right edge cuts.
            TRect<int> Rect = Screen[uLabel]->GetRect();
            --Rect.left;
            ExpectClearText(Picture, Rect, "label");
        }
        for (const unsigned uButton : Look.Buttons)
            ExpectClearText(Picture, TRect<int>(Screen[uButton]->GetRect()).Shrink(BUTTON_EDGE),
                            "button");
        for (const unsigned uSlider : Look.Sliders)
        {
            const TRect<int> Face = TRect<int>(Screen[uSlider]->GetRect()).Shrink(BUTTON_EDGE);
            const int xBar =
                dynamic_cast<TButtonSDL_Control*>(Screen[uSlider])->GetExtraImageCoords().x;
            ExpectClearText(Picture, TRect<int>(Face.left, Face.top, xBar, Face.bottom),
                            "slider caption");
        }
        CheckFocusBand(Picture, RGB(Picture, 0, Picture.GetSize().height - 1),
                       Screen[CONTROL_START_STOP]->GetRect());
    }

    void CheckMigrationScreen(const char* pszTag)
    {
        const TMeasScreenLook Look = {
            "migration",
            SCREEN_MIGRATION,
            [](T_SDL_Interface& Screen)
            {
                Screen[CONTROL_MIGRATION]->SetText(Screen[CONTROL_MIGRATION]->GetText() +
                                                   GetOnOffString(false));
                Screen[CONTROL_OVERLAY_SWITCH]->SetText(Screen[CONTROL_OVERLAY_SWITCH]->GetText() +
                                                        GetOnOffString(false));
            },
            {CONTROL_ANTENNA_LABEL, CONTROL_MATERIAL_LABEL, CONTROL_ACQ_MODE_LABEL,
             CONTROL_FREE_SPACE_LABEL},
            {CONTROL_START_STOP, CONTROL_OVERLAY_SWITCH, CONTROL_OVERLAY_X, CONTROL_OVERLAY_Y,
             CONTROL_MEAS_EXIT, CONTROL_MIGRATION},
            {CONTROL_DELMEAN, CONTROL_CONTRAST, CONTROL_TIME_GAIN, CONTROL_MIGRATION_VELOCITY}};
        CheckMeasuringScreen(Look, pszTag);
    }

    // The CS project screen with the longest project name, distance and
    // direction it shows, its repeat and marker buttons enabled as while a
    // profile records (a disabled button's text may fade).
    void CheckCS_ProjectScreen(const char* pszTag)
    {
        const TMeasScreenLook Look = {
            "cs_project",
            SCREEN_CS_PROJECT,
            [](T_SDL_Interface& Screen)
            {
                Screen[CONTROL_PROJECT_NAME]->SetText("ZEP_9999");
                Screen[CONTROL_CS_DISTANCE_VALUE]->SetText(YString("3280.84 ") +
                                                           GetUnitDesc(UNITS_IMP, false));
                const YString& Clear = String(STRING_CS_DIRECTION_CLEAR);
                const YString& Set = String(STRING_CS_DIRECTION_SET);
                Screen[CONTROL_CS_DIRECTION_VALUE]->SetText(
                    Clear.GetLength() > Set.GetLength() ? Clear : Set);
                Screen[CONTROL_CS_REPEAT_PROFILE]->Enable(true);
                Screen[CONTROL_MARKER]->Enable(true);
            },
            {CONTROL_ANTENNA_LABEL, CONTROL_MATERIAL_LABEL, CONTROL_ACQ_MODE_LABEL,
             CONTROL_FREE_SPACE_LABEL, CONTROL_PROJECT_NAME, CONTROL_CS_DISTANCE_VALUE,
             CONTROL_CS_DIRECTION_VALUE},
            {CONTROL_START_STOP, CONTROL_CS_REPEAT_PROFILE, CONTROL_MARKER, CONTROL_MEAS_EXIT},
            {CONTROL_DELMEAN, CONTROL_CONTRAST, CONTROL_TIME_GAIN}};
        CheckMeasuringScreen(Look, pszTag);
    }

    // The 2D profile screen with its project's name, and the migration and
    // velocity controls of the wheel mode.
    void Check2D_ProfileScreen(const char* pszTag)
    {
        const TMeasScreenLook Look = {
            "2d_profile",
            SCREEN_2D_PROJECT,
            [](T_SDL_Interface& Screen)
            {
                Screen[CONTROL_PROJECT_NAME]->SetText("2D_0001");
                Screen[CONTROL_MIGRATION]->SetText(Screen[CONTROL_MIGRATION]->GetText() +
                                                   GetOnOffString(false));
            },
            {CONTROL_ANTENNA_LABEL, CONTROL_MATERIAL_LABEL, CONTROL_ACQ_MODE_LABEL,
             CONTROL_FREE_SPACE_LABEL, CONTROL_PROJECT_NAME},
            {CONTROL_START_STOP, CONTROL_MARKER, CONTROL_SCREENSHOT, CONTROL_MEAS_EXIT,
             CONTROL_MIGRATION},
            {CONTROL_DELMEAN, CONTROL_CONTRAST, CONTROL_TIME_GAIN, CONTROL_MIGRATION_VELOCITY}};
        CheckMeasuringScreen(Look, pszTag);
    }

    // Check in each language of the unit.
    void CheckEveryLanguage(const std::function<void(const char*)>& Check)
    {
        for (const TLanguageFile& File : LANGUAGE_FILES)
        {
            if (File.pszFile == std::string("pre_interface.conf"))
                continue;
            SCOPED_TRACE(File.pszFile);
            ASSERT_EQ("", ErrorTextOf([&] { LoadInterfaceFile(File.pszFile); }));
            Check(File.pszTag);
        }
    }

    void CheckEveryMigrationScreen()
    {
        CheckEveryLanguage([this](const char* pszTag) { CheckMigrationScreen(pszTag); });
    }

    void CheckEveryCS_ProjectScreen()
    {
        CheckEveryLanguage([this](const char* pszTag) { CheckCS_ProjectScreen(pszTag); });
    }

    void CheckEvery2D_ProfileScreen()
    {
        CheckEveryLanguage([this](const char* pszTag) { Check2D_ProfileScreen(pszTag); });
    }

    // The filter settings screen with the longest values it shows, the band
    // filter's controls shown: every text clear and uncut, the band around
    // the first button. The trace view is the live trace's and holds none.
    void CheckFiltersSettingsScreen()
    {
        for (const TLanguageFile& File : LANGUAGE_FILES)
        {
            if (File.pszFile == std::string("pre_interface.conf"))
                continue;
            SCOPED_TRACE(File.pszFile);
            ASSERT_EQ("", ErrorTextOf([&] { LoadInterfaceFile(File.pszFile); }));
            m_pSink.reset();
            m_pScreen = std::make_unique<T_SDL_Interface>();
            m_pSink = std::make_unique<TScriptedSinkBase>(*m_pScreen);
            m_pScreen->Setup(
                g_ProjectDeviceGlobals.m_Resources.GetInterfaceDef(SCREEN_FILTERS_SETTINGS));
            T_SDL_Interface& Screen = *m_pScreen;
            Screen.SetControlText(CONTROL_ANTENNA_TEXT, "500 MHz, Medium (100.0 cm)");
            Screen.SetControlText(CONTROL_USE_FIR_VALUE, GetOnOffString(false));
            const char* pszUnits = String(STRING_FIR_UNITS);
            WriteEditedInteger(Screen[CONTROL_FIR_HIGH_VALUE], 50, pszUnits);
            WriteEditedInteger(Screen[CONTROL_FIR_LOW_VALUE], 20, pszUnits);
            for (const unsigned uID :
                 {CONTROL_TG_LIN_VALUE, CONTROL_TG_EXP_VALUE, CONTROL_TG_START_VALUE})
                WriteEditedInteger(Screen[uID], 3000, nullptr);
            WriteEditedInteger(Screen[CONTROL_TG_GAIN_VALUE], 255, nullptr);
            TImage Picture;
            Step([&] { GrabSDL_Surface(Display(), Picture); });
            Run();
            ASSERT_TRUE(Picture.HasPixels());
            Picture.SaveAsPNG(PictureName(File.pszTag, "filters", Picture).c_str());
            for (T_SDL_ControlIterator Iter = Screen.m_Controls.GetFirst(); Iter.IsValid();
                 Iter = Iter.GetNext())
                if ((*Iter)->GetID() != CONTROL_TRACE_VIEW)
                    ExpectClearText(Picture, TRect<int>((*Iter)->GetRect()).Shrink(BUTTON_EDGE),
                                    "control");
            CheckFocusBand(Picture, RGB(Picture, 0, 0), Screen[CONTROL_USE_FIR]->GetRect());
        }
    }

    // The general settings screen of a 2D profile in wheel mode with long
    // values, the filters button shown: every text clear and uncut, the band
    // around OK. The lists open only while choosing, the trace view is the
    // live trace's and holds none.
    void CheckGeneralSettingsScreen()
    {
        for (const TLanguageFile& File : LANGUAGE_FILES)
        {
            if (File.pszFile == std::string("pre_interface.conf"))
                continue;
            SCOPED_TRACE(File.pszFile);
            ASSERT_EQ("", ErrorTextOf([&] { LoadInterfaceFile(File.pszFile); }));
            m_pSink.reset();
            m_pScreen = std::make_unique<T_SDL_Interface>();
            m_pSink = std::make_unique<TScriptedSinkBase>(*m_pScreen);
            m_pScreen->Setup(
                g_ProjectDeviceGlobals.m_Resources.GetInterfaceDef(SCREEN_GENERAL_SETTINGS));
            T_SDL_Interface& Screen = *m_pScreen;
            for (const unsigned uID :
                 {CONTROL_GS_TIME_INTERVAL, CONTROL_GS_TIME_INTERVAL_VALUE, CONTROL_NO_AIR_SIGNAL})
                Screen[uID]->Show(false);
            Screen.SetControlText(CONTROL_GS_PROJECT_TYPE_TEXT, GetProjectTypeDesc(PT_ZEP));
            Screen.SetControlText(CONTROL_ANTENNA_TEXT, "2000 MHz");
            Screen.SetControlText(CONTROL_CAL_DEPTH_TEXT,
                                  GetDepthValueDesc(DEPTH_MEDIUM, 123.4, UNITS_SI, true));
            Screen.SetControlText(CONTROL_GS_MATERIAL_TEXT, "User-defined (0.984 ft/us)");
            Screen.SetControlText(CONTROL_GS_ACQ_MODE_TEXT, GetAcqModeDesc(AM_WHEEL));
            WriteEditedFloat(Screen[CONTROL_GS_POINT_INTERVAL_VALUE], 100.0, 1,
                             GetUnitDesc(UNITS_SI, true));
            Screen.SetControlText(CONTROL_GS_WHEEL_TEXT, "Standard wheel");
            TImage Picture;
            Step([&] { GrabSDL_Surface(Display(), Picture); });
            Run();
            ASSERT_TRUE(Picture.HasPixels());
            Picture.SaveAsPNG(PictureName(File.pszTag, "general", Picture).c_str());
            for (T_SDL_ControlIterator Iter = Screen.m_Controls.GetFirst(); Iter.IsValid();
                 Iter = Iter.GetNext())
                if ((*Iter)->IsVisible() && (*Iter)->GetID() != CONTROL_TRACE_VIEW)
                    ExpectClearText(Picture, TRect<int>((*Iter)->GetRect()).Shrink(BUTTON_EDGE),
                                    "control");
            CheckFocusBand(Picture, RGB(Picture, 0, 0), Screen[CONTROL_OK]->GetRect());
        }
    }

    // The material type screen as it opens on the shipped configuration: a
    // button for each of its materials, the current one focused, and the
    // slider's header.
    void CheckMaterialTypeScreen()
    {
        const std::string DataFolder = YRB_DATA_FOLDER;
        for (const TLanguageFile& File : LANGUAGE_FILES)
        {
            if (File.pszFile == std::string("pre_interface.conf"))
                continue;
            SCOPED_TRACE(File.pszFile);
            ASSERT_EQ("", ErrorTextOf([&] { LoadInterfaceFile(File.pszFile); }));
            g_ProjectDeviceGlobals.m_Cfg.Load((DataFolder + "main.conf").c_str());
            ASSERT_TRUE(
                g_ProjectDeviceGlobals.m_Settings.Load((DataFolder + "settings.conf").c_str()));
            TGrabbedMaterialScreen Screen(g_ProjectDeviceGlobals.m_Settings);
            EXPECT_EQ(0, Screen.m_Interface.Activate(Screen, nullptr));
            const TImage& Picture = Screen.m_Picture;
            ASSERT_TRUE(Picture.HasPixels());
            Picture.SaveAsPNG(PictureName(File.pszTag, "material", Picture).c_str());
            for (T_SDL_ControlIterator Iter = Screen.m_Interface.m_Controls.GetFirst();
                 Iter.IsValid(); Iter = Iter.GetNext())
                if ((*Iter)->GetID() != CONTROL_VELOCITY_SLIDER)
                    ExpectClearText(Picture, TRect<int>((*Iter)->GetRect()).Shrink(BUTTON_EDGE),
                                    "control");
            ExpectClearText(
                Picture, TRect<int>(Screen.m_pVelocitySlider->GetHeadersRect()).Shrink(BUTTON_EDGE),
                "slider");
            CheckFocusBand(Picture, RGB(Picture, 0, 0),
                           (*Screen.m_Interface.m_FocusedControl)->GetRect());
        }
    }

    // The system calibration as it opens on the shipped configuration with a
    // calibrated CU and no air signal known, the antenna at one frequency
    // step, which gives the longest frequency: the values beside their
    // buttons, the notice in place of the live trace, the band around the
    // first button.
    void CheckSystemCalibrationScreen()
    {
        const std::string DataFolder = YRB_DATA_FOLDER;
        {
            T_CU_Link& Link = g_ProjectDeviceGlobals.m_CU_Link;
            TCriticalSectionLocker Locker(Link.m_StateLock);
            Link.m_dSysCal = 4e-6;
        }
        for (const TLanguageFile& File : LANGUAGE_FILES)
        {
            if (File.pszFile == std::string("pre_interface.conf"))
                continue;
            SCOPED_TRACE(File.pszFile);
            ASSERT_EQ("", ErrorTextOf([&] { LoadInterfaceFile(File.pszFile); }));
            g_ProjectDeviceGlobals.m_Cfg.Load((DataFolder + "main.conf").c_str());
            ASSERT_TRUE(
                g_ProjectDeviceGlobals.m_Settings.Load((DataFolder + "settings.conf").c_str()));
            const TSettings& Live = g_ProjectDeviceGlobals.m_Settings;
            const_cast<TAntenna*>(Live.m_pAntenna)->m_FreqSteps[Live.m_Depth] = 1;
            TGrabbedCalibrationScreen Screen(Live);
            EXPECT_EQ(0, Screen.m_Interface.Activate(Screen, nullptr));
            const TImage& Picture = Screen.m_Picture;
            ASSERT_TRUE(Picture.HasPixels());
            Picture.SaveAsPNG(PictureName(File.pszTag, "calibration", Picture).c_str());
            EXPECT_TRUE(Screen.m_Interface[CONTROL_NO_AIR_SIGNAL]->IsVisible());
            for (T_SDL_ControlIterator Iter = Screen.m_Interface.m_Controls.GetFirst();
                 Iter.IsValid(); Iter = Iter.GetNext())
                if ((*Iter)->IsVisible() && (*Iter)->GetID() != CONTROL_TRACE_VIEW)
                    ExpectClearText(Picture, TRect<int>((*Iter)->GetRect()).Shrink(BUTTON_EDGE),
                                    "control");
            CheckFocusBand(Picture, RGB(Picture, 0, 0),
                           Screen.m_Interface[CONTROL_CAL_STACKS]->GetRect());
        }
    }

    void CheckEveryBox()
    {
        for (const TLanguageFile& File : LANGUAGE_FILES)
        {
            SCOPED_TRACE(File.pszFile);
            ASSERT_EQ("", ErrorTextOf([&] { LoadInterfaceFile(File.pszFile); }));
            for (const TBox& Box : BOXES)
            {
                SCOPED_TRACE(Box.pszName);
                TImage Picture;
                ShowBox(Box, File.pszThirdButton, Picture);
                ASSERT_TRUE(Picture.HasPixels());
                Picture.SaveAsPNG(PictureName(File.pszTag, Box.pszName, Picture).c_str());
                CheckBox(Box, Picture);
            }
        }
    }
};

// What a picture changes of another inside a region: the bounds of the
// changed pixels and the contrast of the strongest one against the region's
// background in the other picture.
TInk ChangesOf(const TImage& Picture, const TImage& Before, const TRect<int>& Region)
{
    TInk Ink;
    Ink.m_uBackground = MostCommonColor(Before, Region);
    for (int y = Region.top; y < Region.bottom; ++y)
        for (int x = Region.left; x < Region.right; ++x)
        {
            const uint32_t uColor = RGB(Picture, x, y);
            if (uColor == RGB(Before, x, y))
                continue;
            Ink.m_dContrast = std::max(Ink.m_dContrast, Contrast(uColor, Ink.m_uBackground));
            if (!Ink.m_Bounds.IsValid())
                Ink.m_Bounds = TRect<int>(x, y, x + 1, y + 1);
            Ink.m_Bounds.left = std::min(Ink.m_Bounds.left, x);
            Ink.m_Bounds.right = std::max(Ink.m_Bounds.right, x + 1);
            Ink.m_Bounds.bottom = y + 1;
        }
    return Ink;
}

// A value edited on the focused button of a message box: the ticker and the
// knob sign stand on the button's bottom edge, inside it, stand out of its
// face, keep the band's colour to the band alone, and leave the value's
// text clear.
TEST_F(InterfaceLook, AValueEditorMarksItsDigitsOnTheButton)
{
    for (const TLanguageFile& File : LANGUAGE_FILES)
    {
        // The start-up file has no editors.
        if (std::string(File.pszFile) == "pre_interface.conf")
            continue;
        SCOPED_TRACE(File.pszFile);
        ASSERT_EQ("", ErrorTextOf([&] { LoadInterfaceFile(File.pszFile); }));
        m_pScreen->Setup(g_ProjectDeviceGlobals.m_Resources.GetInterfaceDef(SCREEN_MESSAGE));
        TImage Editing, After;
        TRect<int> Face;
        // The first step runs the edit; the second, inside it, takes the
        // picture and pushes, which ends it.
        Step(
            [&]
            {
                T_SDL_Control* pButton = (*m_pScreen)[CONTROL_OK];
                Face = pButton->GetRect();
                EditFloatValue(pButton, 12.5, 1, {0, 100}, {{10, 1}, {0, 0}}, "m");
                GrabSDL_Surface(Display(), After);
            });
        Step(
            [&]
            {
                GrabSDL_Surface(Display(), Editing);
                PushKeys({SDLK_RETURN});
            });
        Run();
        ASSERT_TRUE(Editing.HasPixels() && After.HasPixels());
        Editing.SaveAsPNG(PictureName(File.pszTag, "value_editor", Editing).c_str());
        ExpectClearText(Editing, TRect<int>(Face).Shrink(BUTTON_EDGE), "value");
        const TInk Marks = ChangesOf(Editing, After, WholeDisplay());
        EXPECT_EQ(RectText(TRect<int>(Marks.m_Bounds) &= Face), RectText(Marks.m_Bounds));
        EXPECT_EQ(Marks.m_Bounds.bottom, Face.bottom);
        EXPECT_GE(Marks.m_dContrast, MIN_BAND_CONTRAST);
        CheckFocusBand(Editing, RGB(Editing, 0, 0), Face);
    }
}

// The same screens on the larger display the unit can be set to.
class InterfaceLookLarge : public InterfaceLook
{
protected:
    void SetResolution() override { m_Resolution = TSize<unsigned>(800, 600); }
};

TEST_F(InterfaceLook, MessageBoxesFrameTheFocusedButtonAndShowTheirTextsClearly)
{
    CheckEveryBox();
}

TEST_F(InterfaceLookLarge, MessageBoxesKeepTheirLookOnTheLargerDisplay)
{
    CheckEveryBox();
}

TEST_F(InterfaceLook, TheStartScreenAndTheMainMenuShowTheirTextsClearly)
{
    CheckEveryScreen();
}

TEST_F(InterfaceLookLarge, TheStartScreenAndTheMainMenuKeepTheirLookOnTheLargerDisplay)
{
    CheckEveryScreen();
}

TEST_F(InterfaceLook, TheSettingsScreensShowTheirValuesClearly)
{
    CheckSettingsScreens();
}

TEST_F(InterfaceLookLarge, TheSettingsScreensKeepTheirLookOnTheLargerDisplay)
{
    CheckSettingsScreens();
}

TEST_F(InterfaceLook, TheMigrationScreenShowsItsTextsClearly)
{
    CheckEveryMigrationScreen();
}

TEST_F(InterfaceLookLarge, TheMigrationScreenKeepsItsLookOnTheLargerDisplay)
{
    CheckEveryMigrationScreen();
}

TEST_F(InterfaceLook, The2D_ProfileScreenShowsItsTextsClearly)
{
    CheckEvery2D_ProfileScreen();
}

TEST_F(InterfaceLookLarge, The2D_ProfileScreenKeepsItsLookOnTheLargerDisplay)
{
    CheckEvery2D_ProfileScreen();
}

TEST_F(InterfaceLook, TheCS_ProjectScreenShowsItsTextsClearly)
{
    CheckEveryCS_ProjectScreen();
}

TEST_F(InterfaceLookLarge, TheCS_ProjectScreenKeepsItsLookOnTheLargerDisplay)
{
    CheckEveryCS_ProjectScreen();
}

TEST_F(InterfaceLook, TheFilterSettingsScreenShowsItsTextsClearly)
{
    CheckFiltersSettingsScreen();
}

TEST_F(InterfaceLookLarge, TheFilterSettingsScreenKeepsItsLookOnTheLargerDisplay)
{
    CheckFiltersSettingsScreen();
}

TEST_F(InterfaceLook, TheGeneralSettingsScreenShowsItsTextsClearly)
{
    CheckGeneralSettingsScreen();
}

TEST_F(InterfaceLookLarge, TheGeneralSettingsScreenKeepsItsLookOnTheLargerDisplay)
{
    CheckGeneralSettingsScreen();
}

// The logo as start-up shows it: centred on the logo screen's background.
TEST_F(InterfaceLook, TheMaterialTypeScreenShowsItsTextsClearly)
{
    CheckMaterialTypeScreen();
}

TEST_F(InterfaceLookLarge, TheMaterialTypeScreenKeepsItsLookOnTheLargerDisplay)
{
    CheckMaterialTypeScreen();
}

TEST_F(InterfaceLook, TheSystemCalibrationScreenShowsItsTextsClearly)
{
    CheckSystemCalibrationScreen();
}

TEST_F(InterfaceLookLarge, TheSystemCalibrationScreenKeepsItsLookOnTheLargerDisplay)
{
    CheckSystemCalibrationScreen();
}

TEST_F(InterfaceLook, TheLogoFitsTheDisplayAndStandsOutOfItsBackground)
{
    for (const TLanguageFile& File : LANGUAGE_FILES)
    {
        SCOPED_TRACE(File.pszFile);
        ASSERT_EQ("", ErrorTextOf([&] { LoadInterfaceFile(File.pszFile); }));
        m_pScreen->Setup(g_ProjectDeviceGlobals.m_Resources.GetInterfaceDef(SCREEN_LOGO));
        TImage Picture;
        TRect<int> Place;
        Step(
            [&]
            {
                T_SDL_Image Logo((std::string(YRB_DATA_FOLDER) + "images/logo.bmp").c_str());
                SDL_Rect Target{static_cast<Sint16>((Display()->w - Logo.m_pSurface->w) / 2),
                                static_cast<Sint16>((Display()->h - Logo.m_pSurface->h) / 2), 0, 0};
                Place = TRect<int>(Target.x, Target.y, Target.x + Logo.m_pSurface->w,
                                   Target.y + Logo.m_pSurface->h);
                SDL_BlitSurface(Logo.m_pSurface, nullptr, Display(), &Target);
                GrabSDL_Surface(Display(), Picture);
            });
        Run();
        ASSERT_TRUE(Picture.HasPixels());
        Picture.SaveAsPNG(PictureName(File.pszTag, "logo", Picture).c_str());
        EXPECT_GT(Place.left, 0);
        EXPECT_GT(Place.top, 0);
        const TInk Ink = InkOf(Picture, Place);
        EXPECT_EQ(Ink.m_uBackground, RGB(Picture, 0, 0));
        EXPECT_GE(Ink.m_dContrast, MIN_TEXT_CONTRAST);
    }
}

// Gauge buttons as the measuring and 3D screens show them, from each language
// file (the start-up shows none): a slider half filled and a threshold gauge
// on button faces. Their marks stand out of their ground, they keep inside
// their buttons, and none of their colours is the focus band's.
TEST_F(InterfaceLook, GaugeButtonsShowTheirValuesClearly)
{
    const double MIN_MARK_CONTRAST = 3.0;
    const TRect<int> SliderRect(40, 40, 240, 80);
    const TRect<int> GaugeRect(40, 100, 155, 140);
    for (const TLanguageFile& File : LANGUAGE_FILES)
    {
        if (std::string(File.pszTag) == "start")
            continue;
        SCOPED_TRACE(File.pszFile);
        m_pSink.reset();
        m_pScreen = std::make_unique<T_SDL_Interface>();
        m_pSink = std::make_unique<TScriptedSinkBase>(*m_pScreen);
        ASSERT_EQ("", ErrorTextOf([&] { LoadInterfaceFile(File.pszFile); }));
        TButtonSDL_Control::TDefinition Face;
        Face.m_pNormalImage =
            g_ProjectDeviceGlobals.m_Resources.GetMultiImage(MULTI_IMAGE_BUTTON_NORMAL);
        Face.m_ID = 1;
        Face.m_Rect = SliderRect;
        TButtonSDL_Control* pSlider = Add<TButtonSDL_Control>(Face);
        Face.m_ID = 2;
        Face.m_Rect = GaugeRect;
        TButtonSDL_Control* pGauge = Add<TButtonSDL_Control>(Face);
        T_SDL_Image SliderImage, GaugeImage;
        TImage Picture;
        Step(
            [&]
            {
                PrepareSliderButton(pSlider, SliderImage, 40, TSegment<double>(0, 80));
                PrepareThresholdButton(pGauge, GaugeImage, 64, TSegment<double>(-128, 128));
                GrabSDL_Surface(Display(), Picture);
            });
        ASSERT_EQ("", ErrorTextOf([&] { Run(); }));
        ASSERT_TRUE(Picture.HasPixels());
        Picture.SaveAsPNG(PictureName(File.pszTag, "gauges", Picture).c_str());

        const TPoint<int> Bar = pSlider->GetExtraImageCoords();
        const TSize<int> BarSize(SliderImage.m_pSurface->w, SliderImage.m_pSurface->h);
        const int yMiddle = Bar.y + BarSize.height / 2;
        EXPECT_GE(Contrast(RGB(Picture, Bar.x + 1, yMiddle),
                           RGB(Picture, Bar.x + BarSize.width - 2, yMiddle)),
                  MIN_MARK_CONTRAST);
        const TPoint<int> Gauge = pGauge->GetExtraImageCoords();
        const TRect<int> Area = GetStepButtonImageDimensions(GaugeImage.m_pSurface);
        // The outline against the ground just inside it, above the level line.
        EXPECT_GE(Contrast(RGB(Picture, Gauge.x + Area.left, Gauge.y + Area.top),
                           RGB(Picture, Gauge.x + Area.left + 2, Gauge.y + Area.top + 2)),
                  MIN_MARK_CONTRAST);

        const TRect<int> Pictures[] = {
            TRect<int>(Bar.x, Bar.y, Bar.x + BarSize.width, Bar.y + BarSize.height),
            TRect<int>(Gauge.x, Gauge.y, Gauge.x + GaugeImage.m_pSurface->w,
                       Gauge.y + GaugeImage.m_pSurface->h)};
        const TRect<int> Buttons[] = {SliderRect, GaugeRect};
        const uint32_t uBand = g_SDL_Consts.m_uDefaultInterfaceExtFocusColor;
        // The display's own form of the band colour, as the picture holds it.
        Uint8 Channels[3];
        SDL_GetRGB(SDL_MapRGB(Display()->format, uBand & 0xFF, (uBand >> 8) & 0xFF, uBand >> 16),
                   Display()->format, &Channels[0], &Channels[1], &Channels[2]);
        const uint32_t uBandRGB =
            uint32_t{Channels[0]} << 16 | uint32_t{Channels[1]} << 8 | Channels[2];
        for (size_t szI = 0; szI < 2; ++szI)
        {
            const TRect<int>& Shown = Pictures[szI];
            EXPECT_TRUE(Shown.left >= Buttons[szI].left && Shown.right <= Buttons[szI].right &&
                        Shown.top >= Buttons[szI].top && Shown.bottom <= Buttons[szI].bottom)
                << RectText(Shown);
            for (int y = Shown.top; y < Shown.bottom; ++y)
                for (int x = Shown.left; x < Shown.right; ++x)
                    EXPECT_NE(RGB(Picture, x, y), uBandRGB) << x << ", " << y;
        }
    }
}

} // namespace
