#ifndef TESTS_SUPPORT_GAUGE_RESOURCES_H
#define TESTS_SUPPORT_GAUGE_RESOURCES_H

// Interface resources for the gauge buttons, written into a test's folder:
// the base resource set of resource_fixture.h with the values, colours and
// pictures the gauges, the slider and the graphic button processor look up.
// Header-only: it writes its pictures with the image library.

#include "image/image.h"
#include "support/resource_fixture.h"

#include <cstdint>
#include <cstdio>
#include <string>

// Colours 0x00BBGGRR, each a plain colour of its own, so that they stay
// apart on an 8-bit display too.
const unsigned GAUGE_BG = 0x000000;
const unsigned GAUGE_LINE = 0xFFFFFF;
const unsigned GAUGE_KEY = 0xFF00FF;
const unsigned GAUGE_GROUND = 0x808080; // the base picture inside its key
const unsigned SLIDER_EMPTY = 0xFF0000;
const unsigned SLIDER_FILLED = 0x00FF00;
const unsigned SLIDER_FRAME = 0x0000FF;
const unsigned KNOB_UP = 0x00FFFF;
const unsigned KNOB_HELD = 0xFFFF00;
const unsigned KNOB_SAME_STEP = 0x800080;

// Images beside the ones the program looks up, for the tests of the gauge
// area: the gauge inside a two-pixel key border (44 x 34), and a picture all
// in the key (8 x 6).
const unsigned IMAGE_FRAMED_GAUGE = 74;
const unsigned IMAGE_ALL_KEY = 75;

// The gauge base picture is 40 x 30 without key pixels, so its gauge area is
// {0, 0, 40, 30}; with m_bKeyBorder it is the framed gauge (44 x 34). The slider is 100 x 6: rows 0
// and 5 in the frame colour, rows 1 to 4 the bar, empty but for a filled pixel at (30, 3) and a
// frame pixel at (50, 2). The small slider is 50 x 4, rows 1 and 2 the bar. The knob pictures are
// m_uKnobWidth x 6.
struct TGaugeResources
{
    double m_dSliderMargin = 10;
    double m_dGridSpacing = 5;
    double m_dMinAngle = 2;
    double m_dMinAperture = 2;
    unsigned m_uKnobWidth = 10;
    bool m_bKeyBorder = false;

    // Answers the resource file's full path.
    YString Write(const YString& Folder) const
    {
        const std::string Dir = std::string(Folder, Folder.GetLength()) + "/";
        TResourceFixture Fixture;
        Fixture.m_Defines = "#define V_MARGIN 6\n#define V_SPACING 7\n#define V_MIN_ANGLE 8\n"
                            "#define V_MIN_APERTURE 9\n#define COL_EMPTY 38\n"
                            "#define COL_FILLED 39\n#define COL_GAUGE_BG 40\n"
                            "#define COL_GAUGE_LINE 41\n#define IMG_SLIDER 53\n"
                            "#define IMG_KNOB 55\n#define IMG_KNOB_HELD 56\n"
                            "#define IMG_KNOB_SAME 57\n#define IMG_GAUGE 73\n"
                            "#define IMG_FRAMED 74\n#define IMG_ALL_KEY 75\n"
                            "#define IMG_SMALL_SLIDER 83\n";
        Fixture.m_Values = "V_MARGIN = " + Number(m_dSliderMargin) +
                           "\nV_SPACING = " + Number(m_dGridSpacing) +
                           "\nV_MIN_ANGLE = " + Number(m_dMinAngle) +
                           "\nV_MIN_APERTURE = " + Number(m_dMinAperture) + "\n";
        Fixture.m_Colors =
            "COL_EMPTY = " + Rgb(SLIDER_EMPTY) + "\nCOL_FILLED = " + Rgb(SLIDER_FILLED) +
            "\nCOL_GAUGE_BG = " + Rgb(GAUGE_BG) + "\nCOL_GAUGE_LINE = " + Rgb(GAUGE_LINE) + "\n";
        const std::string Key = " | " + Rgb(GAUGE_KEY);
        Fixture.m_Images = "IMG_SLIDER = [STR_FOLDER]slider.bmp\n"
                           "IMG_KNOB = [STR_FOLDER]knob.bmp\n"
                           "IMG_KNOB_HELD = [STR_FOLDER]knob_held.bmp\n"
                           "IMG_KNOB_SAME = [STR_FOLDER]knob_same.bmp\n"
                           "IMG_GAUGE = [STR_FOLDER]gauge.bmp" +
                           Key + "\n" + "IMG_FRAMED = [STR_FOLDER]framed.bmp" + Key + "\n" +
                           "IMG_ALL_KEY = [STR_FOLDER]all_key.bmp" + Key + "\n" +
                           "IMG_SMALL_SLIDER = [STR_FOLDER]small_slider.bmp\n";
        const YString File = Fixture.Write(Folder);
        if (m_bKeyBorder)
            WriteFramed(Dir + "gauge.bmp", 44, 34, 2);
        else
            WriteFramed(Dir + "gauge.bmp", 40, 30, 0);
        WriteFramed(Dir + "framed.bmp", 44, 34, 2);
        WriteFramed(Dir + "all_key.bmp", 8, 6, 3);
        WriteSlider(Dir + "slider.bmp", 100, 6, true);
        WriteSlider(Dir + "small_slider.bmp", 50, 4, false);
        WritePlain(Dir + "knob.bmp", m_uKnobWidth, KNOB_UP);
        WritePlain(Dir + "knob_held.bmp", m_uKnobWidth, KNOB_HELD);
        WritePlain(Dir + "knob_same.bmp", m_uKnobWidth, KNOB_SAME_STEP);
        return File;
    }

private:
    static std::string Number(double dValue)
    {
        char szText[32];
        std::snprintf(szText, sizeof szText, "%g", dValue);
        return szText;
    }

    static std::string Rgb(unsigned uColor)
    {
        return std::to_string(uColor & 0xFF) + " " + std::to_string((uColor >> 8) & 0xFF) + " " +
               std::to_string((uColor >> 16) & 0xFF);
    }

    // 0x00BBGGRR as the image library's 0xAARRGGBB.
    static uint32_t Pixel(unsigned uColor)
    {
        return 0xFF000000 | (uColor & 0xFF) << 16 | (uColor & 0xFF00) | (uColor >> 16 & 0xFF);
    }

    // Ground inside a key border of the given width.
    static void WriteFramed(const std::string& Path, unsigned uWidth, unsigned uHeight,
                            unsigned uBorder)
    {
        TImage Image(TSize<unsigned>(uWidth, uHeight));
        for (unsigned y = 0; y < uHeight; ++y)
            for (unsigned x = 0; x < uWidth; ++x)
            {
                const bool bKey =
                    x < uBorder || y < uBorder || x + uBorder >= uWidth || y + uBorder >= uHeight;
                Image.SetPixel(TPoint<unsigned>(x, y), Pixel(bKey ? GAUGE_KEY : GAUGE_GROUND));
            }
        Image.SaveAsBMP(Path.c_str());
    }

    static void WriteSlider(const std::string& Path, unsigned uWidth, unsigned uHeight, bool bMarks)
    {
        TImage Image(TSize<unsigned>(uWidth, uHeight));
        for (unsigned y = 0; y < uHeight; ++y)
            for (unsigned x = 0; x < uWidth; ++x)
            {
                const bool bFrame = y == 0 || y + 1 == uHeight;
                Image.SetPixel(TPoint<unsigned>(x, y), Pixel(bFrame ? SLIDER_FRAME : SLIDER_EMPTY));
            }
        if (bMarks)
        {
            Image.SetPixel(TPoint<unsigned>(30, 3), Pixel(SLIDER_FILLED));
            Image.SetPixel(TPoint<unsigned>(50, 2), Pixel(SLIDER_FRAME));
        }
        Image.SaveAsBMP(Path.c_str());
    }

    static void WritePlain(const std::string& Path, unsigned uWidth, unsigned uColor)
    {
        TImage Image(TSize<unsigned>(uWidth, 6));
        Image.Fill(Pixel(uColor));
        Image.SaveAsBMP(Path.c_str());
    }
};

#endif
