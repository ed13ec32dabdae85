/*
 * Checks the reader of X window dumps against dumps assembled in memory, so no display is needed.
 * Dump builds a small picture for a given pixel layout, writing its header through PutWord, and
 * the first test decodes several layouts and expects the same colours from each. The second test
 * damages one valid dump in a different way per case and compares the whole error text. The last
 * goes through the file-reading entry point with a path that does not exist.
 */
#include "sim/screenshot/frame_buffer.h"
#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// Xvfb's frame buffer file turned into the picture `make run` saves.

namespace
{

struct TDumpLayout
{
    uint32_t uBits;
    // Governs the pixel bytes alone; the header words are big-endian in either case.
    bool bMSB_First;
    // Red, green and blue in that order. Each must have a bit set, because Dump looks for the
    // lowest one to find the channel's shift.
    uint32_t Masks[3];
};

// Stores the most significant byte first, so 7 becomes 00 00 00 07. The vector must already reach
// to szAt + 3, since nothing is grown here.
void PutWord(std::vector<uint8_t>& Bytes, size_t szAt, uint32_t uWord)
{
    for (int i = 0; i < 4; ++i)
        Bytes[szAt + i] = static_cast<uint8_t>(uWord >> (24 - 8 * i));
}

// A 3 x 2 dump with a window name and two colour-map entries ahead of the
// pixels, lines padded by 4 bytes: red, green, blue, then white, black and
// a grey of 0x80 per channel (before scaling to the masks).
std::vector<uint8_t> Dump(const TDumpLayout& Layout)
{
    const uint32_t uWidth = 3, uHeight = 2, uBytes = Layout.uBits / 8;
    const uint32_t uLine = uWidth * uBytes + 4;
    const std::string Name = "Xvfb main window";
    const uint32_t uHeaderSize = 100 + static_cast<uint32_t>(Name.size()) + 1;
    const uint32_t uColors = 2;
    // The zero fill supplies the name's terminator, the colour-map entries and the line padding.
    // With 32-bit pixels the size is 117 + 24 + 2 * 16 = 173 bytes.
    std::vector<uint8_t> Bytes(uHeaderSize + uColors * 12 + uLine * uHeight, 0);
    // A word's index times 4 is its byte offset, which the refusal test uses to patch single
    // fields: 1 is the version, 5 the height, 11 the bits per pixel, 13 the visual class and 14 to
    // 16 the masks.
    const uint32_t Header[25] = {uHeaderSize,
                                 7,
                                 2,
                                 24,
                                 uWidth,
                                 uHeight,
                                 0,
                                 Layout.bMSB_First ? 1u : 0u,
                                 32,
                                 0,
                                 32,
                                 Layout.uBits,
                                 uLine,
                                 4,
                                 Layout.Masks[0],
                                 Layout.Masks[1],
                                 Layout.Masks[2],
                                 8,
                                 256,
                                 uColors,
                                 uWidth,
                                 uHeight,
                                 0,
                                 0,
                                 0};
    for (int i = 0; i < 25; ++i)
        PutWord(Bytes, 4 * static_cast<size_t>(i), Header[i]);
    std::copy(Name.begin(), Name.end(), Bytes.begin() + 100);
    const double Levels[6][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                                 {1, 1, 1}, {0, 0, 0}, {128.0 / 255, 128.0 / 255, 128.0 / 255}};
    for (uint32_t p = 0; p < uWidth * uHeight; ++p)
    {
        uint32_t uPixel = 0;
        for (int c = 0; c < 3; ++c)
        {
            uint32_t uShift = 0;
            while (!((Layout.Masks[c] >> uShift) & 1))
                ++uShift;
            const uint32_t uMax = Layout.Masks[c] >> uShift;
            // Adding 0.5 rounds to the nearest level: grey in a five-bit channel is 128 / 255 * 31
            // = 15.56, stored as 16.
            uPixel |= static_cast<uint32_t>(Levels[p][c] * uMax + 0.5) << uShift;
        }
        uint8_t* pAt =
            &Bytes[uHeaderSize + uColors * 12 + (p / uWidth) * uLine + (p % uWidth) * uBytes];
        for (uint32_t b = 0; b < uBytes; ++b)
        {
            // Red in the 16-bit layout is 0xF800, so MSB first writes F8 then 00.
            const uint32_t uByte = Layout.bMSB_First ? uBytes - 1 - b : b;
            pAt[b] = static_cast<uint8_t>(uPixel >> (8 * uByte));
        }
    }
    return Bytes;
}

uint32_t PixelAt(const TImage& Picture, unsigned x, unsigned y)
{
    return Picture.GetPixel(TPoint<unsigned>(x, y));
}

} // namespace

TEST(FrameBuffer, TrueColourDumpsOfEveryDepthAndByteOrderGiveTheSamePicture)
{
    const TDumpLayout Layouts[] = {
        {32, false, {0xFF0000, 0x00FF00, 0x0000FF}}, // Xvfb's 24-bit screen on this machine
        {32, true, {0xFF0000, 0x00FF00, 0x0000FF}},
        {24, false, {0x0000FF, 0x00FF00, 0xFF0000}},
        {16, true, {0xF800, 0x07E0, 0x001F}},
    };
    for (const TDumpLayout& Layout : Layouts)
    {
        SCOPED_TRACE(std::to_string(Layout.uBits) + " bits, MSB first " +
                     std::to_string(Layout.bMSB_First));
        const std::vector<uint8_t> Bytes = Dump(Layout);
        TImage Picture;
        ReadFrameBuffer(Bytes.data(), Bytes.size(), Picture);
        ASSERT_EQ(3u, Picture.GetSize().width);
        ASSERT_EQ(2u, Picture.GetSize().height);
        EXPECT_EQ(0xFFFF0000u, PixelAt(Picture, 0, 0));
        EXPECT_EQ(0xFF00FF00u, PixelAt(Picture, 1, 0));
        EXPECT_EQ(0xFF0000FFu, PixelAt(Picture, 2, 0));
        EXPECT_EQ(0xFFFFFFFFu, PixelAt(Picture, 0, 1));
        EXPECT_EQ(0xFF000000u, PixelAt(Picture, 1, 1));
        // Five or six bits of grey come back within a step of the original.
        EXPECT_NEAR(0x80, static_cast<int>(PixelAt(Picture, 2, 1) & 0xFF), 5);
    }
}

TEST(FrameBuffer, BrokenOrOtherFilesAreRefusedWithTheirReason)
{
    const TDumpLayout Plain = {32, false, {0xFF0000, 0x00FF00, 0x0000FF}};
    struct TCase
    {
        const char* pszName;
        std::vector<uint8_t> Bytes;
        const char* pszReason;
    };
    std::vector<uint8_t> Short = Dump(Plain);
    Short.resize(60);
    std::vector<uint8_t> Cut = Dump(Plain);
    // The lost byte belongs to the last line's padding, so a dump must hold its lines in full,
    // padding included.
    Cut.pop_back();
    std::vector<uint8_t> Mapped = Dump(Plain);
    PutWord(Mapped, 13 * 4, 3); // pseudo-colour
    std::vector<uint8_t> Version = Dump(Plain);
    PutWord(Version, 4, 6);
    std::vector<uint8_t> Eight = Dump(Plain);
    PutWord(Eight, 11 * 4, 8);
    std::vector<uint8_t> NoMask = Dump(Plain);
    // Patched in after Dump has run, whose search for a mask's lowest bit needs a mask that is not
    // empty.
    PutWord(NoMask, 15 * 4, 0);
    std::vector<uint8_t> Huge = Dump(Plain);
    // At 16 bytes a line this asks for 2^34 bytes, which is 0 when cut to 32 bits; the size check
    // must not wrap.
    PutWord(Huge, 5 * 4, 0x40000000);
    const TCase Cases[] = {
        {"header cut short", Short, "the header is cut short"},
        {"pixels cut short", Cut, "the pixels are cut short"},
        {"colour map", Mapped, "its colours go through a colour map"},
        {"old version", Version, "not a version 7 window dump of a whole pixmap"},
        {"8 bits", Eight, "8 bits per pixel"},
        {"no green", NoMask, "a colour mask is empty"},
        {"more lines than bytes", Huge, "the pixels are cut short"},
    };
    for (const TCase& Case : Cases)
    {
        SCOPED_TRACE(Case.pszName);
        TImage Picture;
        EXPECT_EQ(
            std::string("Not a frame buffer of a true-colour screen: ") + Case.pszReason + ".",
            ErrorTextOf([&] { ReadFrameBuffer(Case.Bytes.data(), Case.Bytes.size(), Picture); }));
    }
}

TEST(FrameBuffer, AMissingFileIsNamed)
{
    TImage Picture;
    EXPECT_EQ("Cannot read the frame buffer \"/nonexistent/Xvfb_screen0\".",
              ErrorTextOf([&] { ReadFrameBufferFile("/nonexistent/Xvfb_screen0", Picture); }));
}
