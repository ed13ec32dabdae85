/*
 * Checks TImage against exact bytes, exact pixels and exact error texts. Small files are built by
 * hand or saved by the image, then read back through the temporary folder, so writers and readers
 * are tested both against the formats' layout and against each other. The later tests work on
 * pixels in memory: blitting, resizing, cropping and allocation, and then streaming through TFile.
 * Failures go through FailureText, which also clears the shared error text, so that one test can
 * compare several messages in a row.
 */
#include "image/image.h"

#include "YRB_YTL/debug.h"
#include "YRB_YTL/exceptions.h"
#include "YRB_YTL/file.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{

// Low byte first: 0x7C20 gives the bytes 20 7C.
std::string Le16(uint16_t Value)
{
    return {static_cast<char>(Value), static_cast<char>(Value >> 8)};
}

std::string Le32(uint32_t Value)
{
    return Le16(static_cast<uint16_t>(Value)) + Le16(static_cast<uint16_t>(Value >> 16));
}

// A BMP with the 40-byte information header and the given pixel block.
std::string BmpFile(uint32_t Width, uint32_t Height, uint16_t Bits, const std::string& Palette,
                    const std::string& Pixels)
{
    // A palette entry takes 4 bytes. Three entries give a count of 3 and move the pixel data to
    // offset 54 + 12 = 66; an empty palette gives 0 and offset 54.
    const uint32_t ColorsUsed = static_cast<uint32_t>(Palette.size() / 4);
    return "BM" + Le32(static_cast<uint32_t>(54 + Palette.size() + Pixels.size())) + Le32(0) +
           Le32(static_cast<uint32_t>(54 + Palette.size())) + Le32(40) + Le32(Width) +
           Le32(Height) + Le16(1) + Le16(Bits) + Le32(0) + Le32(0) + Le32(2048) + Le32(2048) +
           Le32(ColorsUsed) + Le32(0) + Palette + Pixels;
}

std::string TgaFile(uint8_t ImageType, uint16_t Width, uint16_t Height, uint8_t Depth,
                    uint8_t Descriptor, const std::string& Data)
{
    // The 18 header bytes come before Data. The low four bits of the descriptor count the alpha
    // bits per pixel, and with bit 5 clear the rows run from the bottom up, so Data has to start
    // with the bottom row.
    return std::string{0, 0, static_cast<char>(ImageType)} + Le16(0) + Le16(0) + '\0' + Le16(0) +
           Le16(0) + Le16(Width) + Le16(Height) + static_cast<char>(Depth) +
           static_cast<char>(Descriptor) + Data;
}

class ImageTest : public TTempFolderTest
{
protected:
    void TearDown() override
    {
        // Removes text left by a test that stopped before clearing it, ahead of the folder's own
        // teardown.
        GetErrorText() = "";
        TTempFolderTest::TearDown();
    }

    // Runs an operation that must fail; answers the error text and clears it.
    template <class TOperation> std::string FailureText(const TOperation& Operation)
    {
        EXPECT_THROW(Operation(), T_YRB_Exception);
        // The text is copied first, since the next line empties the place it came from. A missing
        // exception is reported, but the test goes on and returns whatever text there is.
        const std::string Text = static_cast<const char*>(GetErrorText());
        GetErrorText() = "";
        return Text;
    }

    // A picture whose pixels all differ, in every colour and in alpha.
    static void Paint(TImage& Image)
    {
        // Pixel (1, 1) becomes 0x10400C33. Alpha rises by 16 a column and starts over after 16
        // columns. Larger coordinates carry into the next channel, which does no harm because the
        // tests compare with the painted picture and not with fixed values.
        for (unsigned y = 0; y < Image.GetSize().height; ++y)
            for (unsigned x = 0; x < Image.GetSize().width; ++x)
                Image.SetPixel(TPoint<unsigned>(x, y), 0x10000000u * (x % 16) + 0x00400000u * y +
                                                           0x00000C00u * x + 0x33u * y);
    }

    // The path in double quotes, as the error messages show it.
    std::string Quoted(const char* pszName) const
    {
        return "\"" + std::string(static_cast<const char*>(Path(pszName))) + "\"";
    }
};

TEST_F(ImageTest, TwoByTwoBmpIsSeventyBytesAndReadsBackOpaque)
{
    TImage Image(TSize<unsigned>(2, 2));
    Image.SetPixel(TPoint<unsigned>(0, 0), 0x00112233);
    Image.SetPixel(TPoint<unsigned>(1, 0), 0x80445566);
    Image.SetPixel(TPoint<unsigned>(0, 1), 0x12778899);
    Image.SetPixel(TPoint<unsigned>(1, 1), 0xFFAABBCC);
    Image.Save(Path("two.bmp"), 90);

    // A row of 2 pixels is 6 bytes, filled to a multiple of 4, so 8. Two rows make the image size
    // 16, and the 54 header bytes bring the file to 70.
    const std::string Header = "BM" + Le32(70) + Le16(0) + Le16(0) + Le32(54) + Le32(40) + Le32(2) +
                               Le32(2) + Le16(1) + Le16(24) + Le32(0) + Le32(16) + Le32(2048) +
                               Le32(2048) + Le32(0) + Le32(0);
    // The bottom row first, blue-green-red, each row filled to 8 bytes.
    const std::string Rows = std::string("\x99\x88\x77\xCC\xBB\xAA\0\0", 8) +
                             std::string("\x33\x22\x11\x66\x55\x44\0\0", 8);
    EXPECT_EQ(Header + Rows, ReadBytes("two.bmp"));

    TImage Back(Path("two.bmp"));
    ASSERT_TRUE(Back.IsAllocated());
    // The alphas set above (0x00, 0x80, 0x12 and 0xFF) aren't stored in 24 bits, so all four
    // pixels come back with 0xFF.
    EXPECT_EQ(0xFF112233u, Back.GetPixel(TPoint<unsigned>(0, 0)));
    EXPECT_EQ(0xFF445566u, Back.GetPixel(TPoint<unsigned>(1, 0)));
    EXPECT_EQ(0xFF778899u, Back.GetPixel(TPoint<unsigned>(0, 1)));
    EXPECT_EQ(0xFFAABBCCu, Back.GetPixel(TPoint<unsigned>(1, 1)));
}

TEST_F(ImageTest, TgaHeaderAndRowsStartAtTheBottomLeft)
{
    TImage Wide(TSize<unsigned>(3, 1));
    Wide.SetPixel(TPoint<unsigned>(0, 0), 0x01020304);
    Wide.SetPixel(TPoint<unsigned>(1, 0), 0x05060708);
    Wide.SetPixel(TPoint<unsigned>(2, 0), 0x090A0B0C);
    Wide.SaveAsTGA(Path("wide.tga"));
    // Type 2 is uncompressed true colour, and descriptor 8 announces 8 alpha bits. A pixel written
    // low byte first lies in the file as blue, green, red, alpha.
    EXPECT_EQ(TgaFile(2, 3, 1, 32, 8, Le32(0x01020304) + Le32(0x05060708) + Le32(0x090A0B0C)),
              ReadBytes("wide.tga"));

    TImage Tall(TSize<unsigned>(1, 2));
    Tall.SetPixel(TPoint<unsigned>(0, 0), 0x11111111);
    Tall.SetPixel(TPoint<unsigned>(0, 1), 0x22222222);
    Tall.SaveAsTGA(Path("tall.tga"));
    // Skips the 18 header bytes. The lower pixel, 0x22222222, comes first because rows are stored
    // from the bottom.
    EXPECT_EQ(Le32(0x22222222) + Le32(0x11111111), ReadBytes("tall.tga").substr(18));
}

// One file name to save and load. The extension picks the format, and the mixed case in the list
// shows that capitals don't matter.
struct TRoundTrip
{
    const char* m_pszName;
    bool m_bKeepsAlpha;
    // Largest difference allowed per colour component.
    int m_iTolerance;
};

// Joins the temporary folder and helpers of ImageTest with a parameter, so the one test body runs
// once for each file name.
class ImageRoundTripTest : public ImageTest, public testing::WithParamInterface<TRoundTrip>
{
};

TEST_P(ImageRoundTripTest, SavedPictureLoadsBack)
{
    const TRoundTrip& Case = GetParam();
    TImage Image(TSize<unsigned>(24, 16));
    Paint(Image);
    // A tolerance above 0 marks a lossy format. The painted pattern changes sharply from pixel to
    // pixel and would stray further than the few steps allowed, so a flat colour replaces it.
    if (Case.m_iTolerance > 0)
        Image.Fill(0x7F3C8AD2); // lossy coding keeps a flat colour close
    Image.Save(Path(Case.m_pszName), 100);

    TImage Back;
    Back.Load(Path(Case.m_pszName));
    ASSERT_TRUE(Back.IsAllocated());
    ASSERT_EQ(24u, Back.GetSize().width);
    ASSERT_EQ(16u, Back.GetSize().height);
    for (unsigned y = 0; y < 16; ++y)
        for (unsigned x = 0; x < 24; ++x)
        {
            const uint32_t Saved = Image.GetPixel(TPoint<unsigned>(x, y));
            const uint32_t Read = Back.GetPixel(TPoint<unsigned>(x, y));
            // A format that drops alpha has to load as opaque, whatever alpha was saved.
            EXPECT_EQ(Case.m_bKeepsAlpha ? Saved >> 24 : 0xFFu, Read >> 24) << x << "," << y;
            // Shifts 0, 8 and 16 compare blue, green and red. Alpha is left out because it has to
            // match exactly, even for the lossy formats.
            for (int iShift = 0; iShift < 24; iShift += 8)
                EXPECT_LE(std::abs(int(Saved >> iShift & 0xFF) - int(Read >> iShift & 0xFF)),
                          Case.m_iTolerance)
                    << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(
    EveryFormat, ImageRoundTripTest,
    testing::Values(TRoundTrip{"pic.bmp", false, 0}, TRoundTrip{"pic.tga", true, 0},
                    TRoundTrip{"pic.png", true, 0}, TRoundTrip{"pic.TIFF", false, 0},
                    TRoundTrip{"pic.tif", false, 0}, TRoundTrip{"pic.Jpeg", false, 3},
                    TRoundTrip{"pic.JPG", false, 3}),
    [](const testing::TestParamInfo<TRoundTrip>& Info)
    {
        // Test names may not hold a dot, so "pic.bmp" becomes "pic_bmp". A name without a dot
        // would make replace throw, as find then returns npos.
        std::string Name = Info.param.m_pszName;
        return Name.replace(Name.find('.'), 1, "_");
    });

TEST_F(ImageTest, ExtensionChoosesTheFormat)
{
    TImage Image(TSize<unsigned>(4, 4));
    Image.FillWhite();
    Image.Save(Path("x.JPG"), 90);
    // FF D8 is the marker that opens a JPEG file, so the capital extension did choose the JPEG
    // writer.
    EXPECT_EQ("\xFF\xD8", ReadBytes("x.JPG").substr(0, 2));

    EXPECT_EQ("Unsupported image file extension on saving.",
              FailureText([&] { Image.Save(Path("x.gif"), 90); }));
    // The extension is refused before a file is created, so a failed save leaves nothing behind.
    EXPECT_FALSE(Exists("x.gif"));

    WriteBytes("y.gif", "GIF89a");
    // Allocated on purpose: the check after the failed load then proves that the old picture was
    // released.
    TImage Loaded(TSize<unsigned>(1, 1));
    EXPECT_EQ("Unknown image file type " + Quoted("y.gif") + ".",
              FailureText([&] { Loaded.Load(Path("y.gif")); }));
    EXPECT_FALSE(Loaded.IsAllocated());

    // The missing file is reported before the extension is looked at.
    EXPECT_EQ("Image file " + Quoted("none.gif") + " not found.",
              FailureText([&] { Loaded.Load(Path("none.gif")); }));
}

TEST_F(ImageTest, ReaderFailureChainsTheStepAndTheReadersMessage)
{
    // One 24-bit pixel is 3 bytes, and the fourth fills the row to a multiple of 4.
    std::string Bmp = BmpFile(1, 1, 24, "", std::string("\1\2\3\0", 4));
    // The field lies 16 bytes into the information header, which starts at 14. The file is
    // otherwise valid, so this alone makes the load fail.
    Bmp[30] = 1; // compression
    WriteBytes("rle.bmp", Bmp);
    TImage Image(TSize<unsigned>(2, 2));
    // The failing step's message comes first, then the reader's, with a newline between them.
    EXPECT_EQ("Failure condition at: image , 411\n" + Quoted("rle.bmp") + " is not valid BMP file.",
              FailureText([&] { Image.Load(Path("rle.bmp")); }));
    EXPECT_FALSE(Image.IsAllocated());

    // Calling the format's reader directly passes by the check for a missing file in Load, so the
    // text comes from the reader itself.
    EXPECT_EQ("File " + Quoted("none.png") + " not found.\n" + Quoted("none.png") +
                  " is not a valid PNG file.",
              FailureText([&] { Image.LoadAsPNG(Path("none.png")); }));
    EXPECT_EQ("Error opening JPEG file " + Quoted("none.jpg") + ".\n" + Quoted("none.jpg") +
                  " is not valid JPEG file.",
              FailureText([&] { Image.LoadAsJPEG(Path("none.jpg")); }));
}

struct TDecodeCase
{
    const char* m_pszCase;
    // The bytes of the file, not its name.
    std::string m_File;
    const char* m_pszExtension;
    // The picture read, row by row from the top.
    std::vector<uint32_t> m_Pixels;
    // The height isn't stored: it follows from the number of pixels divided by this width.
    unsigned m_uiWidth;
};

TEST_F(ImageTest, HandMadeFilesDecode)
{
    // Written low byte first, an entry lies in the file as blue, green, red and a spare zero byte.
    const std::string Palette = Le32(0x00102030) + Le32(0x00405060) + Le32(0x00708090);
    // Five-bit colours are shifted up by 3, with the low bits left at 0: 31 becomes 0xF8, and 1
    // becomes 0x08. Byte 0x21 holds the 4-bit indexes 2 and 1, and 0xA0 starts with the bits 1, 0,
    // 1. In the last case packet 0x82 repeats its pixel 3 times, filling the bottom row and the
    // left of the top one, and packet 0 adds one plain pixel at the top right. Strings with zero
    // bytes carry an explicit length, or they would be cut short.
    const TDecodeCase Cases[] = {
        {"16-bit BMP ignores bit 15",
         BmpFile(1, 1, 16, "", Le16(0x7FFF) + Le16(0)),
         "bmp",
         {0xFFF8F8F8},
         1},
        {"16-bit BMP channels",
         BmpFile(1, 1, 16, "", Le16(0x7C00 | 0x0020) + Le16(0)),
         "bmp",
         {0xFFF80800},
         1},
        {"32-bit BMP drops the fourth byte",
         BmpFile(1, 1, 32, "", Le32(0x00010203)),
         "bmp",
         {0xFF010203},
         1},
        {"8-bit BMP, bottom row stored first",
         BmpFile(1, 2, 8, Palette, std::string("\2\0\0\0\1\0\0\0", 8)),
         "bmp",
         {0xFF405060, 0xFF708090},
         1},
        {"4-bit BMP, high half first",
         BmpFile(3, 1, 4, Palette, std::string("\x21\x00\0\0", 4)),
         "bmp",
         {0xFF708090, 0xFF405060, 0xFF102030},
         3},
        {"1-bit BMP, high bit first",
         BmpFile(3, 1, 1, Palette.substr(0, 8), std::string("\xA0\0\0\0", 4)),
         "bmp",
         {0xFF405060, 0xFF102030, 0xFF405060},
         3},
        {"16-bit TGA with alpha bits",
         TgaFile(2, 1, 1, 16, 1, Le16(0xFFFF)),
         "tga",
         {0xFFF8F8F8},
         1},
        {"16-bit TGA without alpha bits",
         TgaFile(2, 1, 1, 16, 0, Le16(0xFFFF)),
         "tga",
         {0x00F8F8F8},
         1},
        {"16-bit TGA, alpha bits but bit 15 clear",
         TgaFile(2, 1, 1, 16, 1, Le16(0x7FFF)),
         "tga",
         {0x00F8F8F8},
         1},
        {"24-bit TGA is opaque", TgaFile(2, 1, 1, 24, 0, "\x01\x02\x03"), "tga", {0xFF030201}, 1},
        {"run-length packet repeats one pixel",
         TgaFile(10, 3, 1, 32, 8, "\x82" + Le32(0x12345678)),
         "tga",
         {0x12345678, 0x12345678, 0x12345678},
         3},
        {"run-length packets cross rows",
         TgaFile(10, 2, 2, 32, 8, "\x82" + Le32(0x11111111) + '\0' + Le32(0x22222222)),
         "tga",
         {0x11111111, 0x22222222, 0x11111111, 0x11111111},
         2},
    };
    for (const TDecodeCase& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pszCase);
        const std::string Name = std::string("case.") + Case.m_pszExtension;
        WriteBytes(Name.c_str(), Case.m_File);
        TImage Image;
        // Prints the error text on failure, as the exception alone wouldn't tell which step went
        // wrong.
        ASSERT_NO_THROW(Image.Load(Path(Name.c_str()))) << GetErrorText();
        ASSERT_EQ(Case.m_uiWidth, Image.GetSize().width);
        // Has to stop the test on a mismatch, since the loop below indexes the image by the
        // expected count.
        ASSERT_EQ(Case.m_Pixels.size(), Image.GetPixelCount());
        for (size_t i = 0; i < Case.m_Pixels.size(); ++i)
            EXPECT_EQ(Case.m_Pixels[i], Image.GetDataPtr()[i]) << i;
    }
}

// Marks where a blit of a 2 x 2 source lands in a cleared 10 x 10 image.
std::string BlitMarks(const TPoint<unsigned>& Position, TAlignment Horizontal, TAlignment Vertical)
{
    TImage Image(TSize<unsigned>(10, 10)), Source(TSize<unsigned>(2, 2));
    Image.Clear();
    // The colour only has to differ from 0, the value that counts as untouched below.
    Source.Fill(0xFF000001);
    Image.BitBlit(Source, Position, BBM_COPY, TSize<TAlignment>(Horizontal, Vertical));
    std::string Marks;
    // Pixels are stored row by row from the top, so i = 12 is "2,1 " and the marks come out in
    // reading order.
    for (size_t i = 0; i < Image.GetPixelCount(); ++i)
        if (Image.GetDataPtr()[i])
            Marks += std::to_string(i % 10) + "," + std::to_string(i / 10) + " ";
    return Marks;
}

TEST_F(ImageTest, BitBlitPlacesByAlignment)
{
    EXPECT_EQ("1,1 2,1 1,2 2,2 ", BlitMarks(TPoint<unsigned>(1, 1), ALIGN_MIN, ALIGN_MIN));
    // With ALIGN_MAX the position is the distance from the far edge: 10 - 2 - 1 = 7.
    EXPECT_EQ("7,7 8,7 7,8 8,8 ", BlitMarks(TPoint<unsigned>(1, 1), ALIGN_MAX, ALIGN_MAX));
    // With ALIGN_MID the source is centred at (10 - 2) / 2 = 4 and the position has no effect, as
    // the next line shows with 9, 9.
    EXPECT_EQ("4,4 5,4 4,5 5,5 ", BlitMarks(TPoint<unsigned>(1, 1), ALIGN_MID, ALIGN_MID));
    EXPECT_EQ("4,4 5,4 4,5 5,5 ", BlitMarks(TPoint<unsigned>(9, 9), ALIGN_MID, ALIGN_MID));
    // Each axis follows its own alignment: x is 10 - 2 - 0 = 8, while y is centred and ignores the
    // 7.
    EXPECT_EQ("8,4 9,4 8,5 9,5 ", BlitMarks(TPoint<unsigned>(0, 7), ALIGN_MAX, ALIGN_MID));

    TImage Image(TSize<unsigned>(10, 10)), Source(TSize<unsigned>(2, 2));
    // The source would end at column 9 + 2 = 11 in an image 10 wide. A blit that doesn't fit is
    // refused, not clipped.
    EXPECT_EQ("Failure condition at: image , 236",
              FailureText(
                  [&]
                  {
                      Image.BitBlit(Source, TPoint<unsigned>(9, 0), BBM_COPY,
                                    TSize<TAlignment>(ALIGN_MIN, ALIGN_MIN));
                  }));
    // The source fits here, so it is the mode, not the placement, that fails.
    EXPECT_EQ("Failure condition at: image , 281",
              FailureText(
                  [&]
                  {
                      Image.BitBlit(Source, TPoint<unsigned>(0, 0), static_cast<TBitBlitMode>(5),
                                    TSize<TAlignment>(ALIGN_MIN, ALIGN_MIN));
                  }));
}

// Blits one pixel onto another and returns the result, so that a mode can be checked as a plain
// function of two colours.
uint32_t BlitOne(uint32_t Dest, uint32_t Source, TBitBlitMode Mode)
{
    TImage Image(TSize<unsigned>(1, 1)), From(TSize<unsigned>(1, 1));
    Image.Fill(Dest);
    From.Fill(Source);
    Image.BitBlit(From, TPoint<unsigned>(0, 0), Mode, TSize<TAlignment>(ALIGN_MIN, ALIGN_MIN));
    return Image.GetPixel(TPoint<unsigned>(0, 0));
}

TEST_F(ImageTest, BitBlitModesCombinePixels)
{
    // A plain copy takes the source's alpha too, even when it is 0.
    EXPECT_EQ(0x00ABCDEFu, BlitOne(0x80112233, 0x00ABCDEF, BBM_COPY));
    // The two ends of blending: alpha 0 leaves the target as it was, its own alpha included, and
    // alpha 255 replaces it entirely.
    EXPECT_EQ(0x80112233u, BlitOne(0x80112233, 0x00ABCDEF, BBM_BLEND));
    EXPECT_EQ(0xFFABCDEFu, BlitOne(0x80112233, 0xFFABCDEF, BBM_BLEND));
    // a = 128/255: colours floor(a * 255) = 128, alpha floor(255 - 127a) = 191.
    EXPECT_EQ(0xBF808080u, BlitOne(0xFF000000, 0x80FFFFFF, BBM_BLEND));
    // Opaque means exactly 0xFF: a source alpha of 0xFE copies nothing.
    EXPECT_EQ(0x80112233u, BlitOne(0x80112233, 0xFEABCDEF, BBM_COPY_SOURCE_OPAQUE));
    EXPECT_EQ(0xFFABCDEFu, BlitOne(0x80112233, 0xFFABCDEF, BBM_COPY_SOURCE_OPAQUE));
    // Here the target's alpha decides, and the source's isn't looked at: a target of 0x80 stays,
    // and one of 0xFF is overwritten even by a transparent pixel.
    EXPECT_EQ(0x80112233u, BlitOne(0x80112233, 0x00ABCDEF, BBM_COPY_TARGET_OPAQUE));
    EXPECT_EQ(0x00ABCDEFu, BlitOne(0xFF112233, 0x00ABCDEF, BBM_COPY_TARGET_OPAQUE));
}

TEST_F(ImageTest, ResizeKeepsAspectAndMapsToNearestPixels)
{
    // Each pixel holds its own coordinates, y in the second byte and x in the lowest, so a pixel
    // of the result tells which source pixel it came from.
    TImage Source(TSize<unsigned>(100, 50));
    for (unsigned y = 0; y < 50; ++y)
        for (unsigned x = 0; x < 100; ++x)
            Source.SetPixel(TPoint<unsigned>(x, y), y << 8 | x);

    TImage Image;
    // Keeping the aspect, a width of 11 gives a height of 11 * 50 / 100 = 5.5, cut to 5.
    Image.CreateResized(Source, TSize<unsigned>(11, 11), false, true);
    ASSERT_EQ(11u, Image.GetSize().width);
    ASSERT_EQ(5u, Image.GetSize().height);
    // r = 9.9: x 10 -> 99, y 4 -> floor(39.6 + 0.5) = 40.
    EXPECT_EQ(40u << 8 | 99u, Image.GetPixel(TPoint<unsigned>(10, 4)));
    // 1 * 9.9 + 0.5 is 10.4, which gives 10 on both axes.
    EXPECT_EQ(10u << 8 | 10u, Image.GetPixel(TPoint<unsigned>(1, 1)));

    Image.CreateResized(Source, TSize<unsigned>(11, 11), false, false);
    ASSERT_EQ(11u, Image.GetSize().height);
    // Without the aspect each axis has its own ratio, 99 / 10 and 49 / 10, so the last target
    // pixel meets the last source pixel.
    EXPECT_EQ(49u << 8 | 99u, Image.GetPixel(TPoint<unsigned>(10, 10)));

    // A target of one pixel takes source pixel 0 instead of dividing by zero.
    for (bool bKeepAspect : {false, true})
    {
        Image.CreateResized(Source, TSize<unsigned>(1, 1), false, bKeepAspect);
        ASSERT_EQ(1u, Image.GetPixelCount());
        EXPECT_EQ(0u, Image.GetPixel(TPoint<unsigned>(0, 0)));
        Image.CreateResized(Source, TSize<unsigned>(1, 7), false, bKeepAspect);
        EXPECT_EQ(0u, Image.GetPixel(TPoint<unsigned>(0, 0)));
    }

    // Into itself.
    Source.CreateResized(Source, TSize<unsigned>(3, 2), false, false);
    // Source and target are one object, so the old pixels have to last until the new ones are
    // made. The last pixel of 3 x 2 still comes from the old corner (99, 49).
    EXPECT_EQ(49u << 8 | 99u, Source.GetPixel(TPoint<unsigned>(2, 1)));
}

TEST_F(ImageTest, CropCopiesTheRectangleOrFailsReleased)
{
    TImage Source(TSize<unsigned>(6, 4));
    Paint(Source);
    TImage Image;
    // Left, top, right, bottom, with the right and bottom edges left out: 5 - 2 = 3 wide and 4 - 1
    // = 3 high. The last pixel copied is therefore (4, 3).
    Image.CreateCropped(Source, TRect<unsigned>(2, 1, 5, 4));
    ASSERT_EQ(3u, Image.GetSize().width);
    ASSERT_EQ(3u, Image.GetSize().height);
    EXPECT_EQ(Source.GetPixel(TPoint<unsigned>(2, 1)), Image.GetPixel(TPoint<unsigned>(0, 0)));
    EXPECT_EQ(Source.GetPixel(TPoint<unsigned>(4, 3)), Image.GetPixel(TPoint<unsigned>(2, 2)));

    // A right edge of 7 passes the source's width of 6. The target still holds the 3 x 3 crop from
    // above, and the failure releases it.
    EXPECT_EQ("Failure condition at: image , 158",
              FailureText([&] { Image.CreateCropped(Source, TRect<unsigned>(2, 1, 7, 4)); }));
    EXPECT_FALSE(Image.IsAllocated());

    // Read beforehand, because cropping the image into itself replaces the pixels it would be
    // compared with.
    const uint32_t Corner = Source.GetPixel(TPoint<unsigned>(5, 3));
    Source.CreateCropped(Source, TRect<unsigned>(5, 3, 6, 4));
    EXPECT_EQ(Corner, Source.GetPixel(TPoint<unsigned>(0, 0)));
}

TEST_F(ImageTest, AllocateKeepsPixelsOfTheSameSizeAndPointsAreChecked)
{
    TImage Image(TSize<unsigned>(3, 2));
    Image.Fill(0x12345678);
    // Asking for the size it already has keeps the pixels; the fill has to be there still.
    Image.Allocate(TSize<unsigned>(3, 2));
    EXPECT_EQ(0x12345678u, *Image.GetDataPtr(TPoint<unsigned>(2, 1)));
    // The offset is y * width + x, here 1 * 3 + 2 = 5.
    EXPECT_EQ(Image.GetDataPtr() + 5, Image.GetDataPtr(TPoint<unsigned>(2, 1)));
    // Column 3 is the first one outside. Unchecked, it would silently land on the start of the
    // next row.
    EXPECT_EQ("Failure condition at: image , 96",
              FailureText([&] { Image.GetDataPtr(TPoint<unsigned>(3, 0)); }));

    // Drops the pixels but keeps the size, so a size alone doesn't mean there is a picture. The
    // two saves below have to fail in this state.
    Image.Release(false);
    EXPECT_FALSE(Image.HasPixels());
    EXPECT_EQ(3u, Image.GetSize().width);
    EXPECT_EQ("Failure condition at: image , 131",
              FailureText([&] { Image.SaveAsBMP(Path("empty.bmp")); }));
    EXPECT_EQ("Error saving PNG file " + Quoted("empty.png") + ".",
              FailureText([&] { Image.SaveAsPNG(Path("empty.png")); }));
}

TEST_F(ImageTest, StreamCarriesSizeAndPixels)
{
    TImage Image(TSize<unsigned>(2, 1));
    Image.SetPixel(TPoint<unsigned>(0, 0), 0x01020304);
    Image.SetPixel(TPoint<unsigned>(1, 0), 0xA0B0C0D0);
    {
        // The block ends the writer's life before the file is read back, and the explicit Close
        // puts the bytes on disk.
        TFile File(Path("image.bin"), TFile::OPEN_WRITE_BINARY);
        File << Image;
        File.Close();
    }
    // Width, height and then the pixels, each as 4 bytes low byte first: 16 bytes in all, with no
    // signature or version ahead of them.
    EXPECT_EQ(Le32(2) + Le32(1) + Le32(0x01020304) + Le32(0xA0B0C0D0), ReadBytes("image.bin"));

    // Starts empty, so the size has to come from the stream itself.
    TImage Back;
    TFile File(Path("image.bin"), TFile::OPEN_READ_BINARY);
    File >> Back;
    ASSERT_EQ(2u, Back.GetPixelCount());
    EXPECT_EQ(0xA0B0C0D0u, Back.GetPixel(TPoint<unsigned>(1, 0)));
}

} // namespace
