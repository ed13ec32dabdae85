/*
 * Turns an X window dump held in memory into an opaque picture. The file reader loads all the
 * bytes and hands them to the decoder, which converts the header to host-order words and checks
 * them. The picture is allocated once the header has passed, so a refused dump leaves it as it
 * was. Pixels are then assembled in the dump's byte order and split into channels by the header's
 * masks.
 */
#include "sim/screenshot/frame_buffer.h"

#include "YRB_YTL/debug.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

// The header's words, in file order.
enum THeaderWord : int
{
    HW_HEADER_SIZE,
    HW_FILE_VERSION,
    HW_PIXMAP_FORMAT,
    HW_DEPTH,
    HW_WIDTH,
    HW_HEIGHT,
    HW_X_OFFSET,
    HW_BYTE_ORDER,
    HW_BITMAP_UNIT,
    HW_BITMAP_BIT_ORDER,
    HW_BITMAP_PAD,
    HW_BITS_PER_PIXEL,
    HW_BYTES_PER_LINE,
    HW_VISUAL_CLASS,
    HW_RED_MASK,
    HW_GREEN_MASK,
    HW_BLUE_MASK,
    HW_BITS_PER_RGB,
    HW_COLORMAP_ENTRIES,
    HW_N_COLORS,
    // Five unnamed words follow the last named one and count towards the smallest header.
    HW_WORDS = 25
};

const uint32_t DUMP_VERSION = 7;
const uint32_t Z_PIXMAP = 2;
const uint32_t MSB_FIRST = 1;
const uint32_t TRUE_COLOR = 4;
const uint32_t DIRECT_COLOR = 5;
const size_t COLOR_ENTRY_BYTES = 12;
const uint32_t OPAQUE = 0xFF000000u;

[[noreturn]] void Refuse(const std::string& Why)
{
    ThrowErrorText(("Not a frame buffer of a true-colour screen: " + Why + ".").c_str());
}

uint32_t BigEndianWord(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint32_t ReadPixel(const uint8_t* p, uint32_t uBytes, bool bMSB_First)
{
    // The bytes 12 34 (hex) give 0x1234 with the most significant byte first and 0x3412 otherwise.
    uint32_t uPixel = 0;
    for (uint32_t i = 0; i < uBytes; ++i)
        uPixel |= uint32_t(p[bMSB_First ? i : uBytes - 1 - i]) << (8 * (uBytes - 1 - i));
    return uPixel;
}

// One colour channel of a pixel, by its mask, scaled to 0 ... 255.
uint32_t Channel(uint32_t uPixel, uint32_t uMask)
{
    // The search needs a set bit to stop at, so the caller refuses empty masks beforehand.
    unsigned uShift = 0;
    while (!((uMask >> uShift) & 1))
        ++uShift;
    const uint32_t uMax = uMask >> uShift;
    // With mask 0xF800 the shift is 11 and the maximum 31, so a field of 16 gives 16 * 255 / 31 =
    // 131 and a full field of 31 gives 255.
    return ((uPixel & uMask) >> uShift) * 255 / uMax;
}

} // namespace

void ReadFrameBuffer(const uint8_t* pBytes, size_t szSize, TImage& Picture)
{
    if (szSize < HW_WORDS * 4)
        Refuse("the header is cut short");
    uint32_t Header[HW_WORDS];
    for (int i = 0; i < HW_WORDS; ++i)
        Header[i] = BigEndianWord(pBytes + 4 * i);
    if (Header[HW_FILE_VERSION] != DUMP_VERSION || Header[HW_PIXMAP_FORMAT] != Z_PIXMAP)
        Refuse("not a version 7 window dump of a whole pixmap");
    if (Header[HW_VISUAL_CLASS] != TRUE_COLOR && Header[HW_VISUAL_CLASS] != DIRECT_COLOR)
        Refuse("its colours go through a colour map");
    const uint32_t uBits = Header[HW_BITS_PER_PIXEL];
    if (uBits != 16 && uBits != 24 && uBits != 32)
        Refuse(std::to_string(uBits) + " bits per pixel");
    const uint32_t Masks[3] = {Header[HW_RED_MASK], Header[HW_GREEN_MASK], Header[HW_BLUE_MASK]};
    for (uint32_t uMask : Masks)
        if (!uMask)
            Refuse("a colour mask is empty");
    const uint64_t qwWidth = Header[HW_WIDTH], qwHeight = Header[HW_HEIGHT];
    const uint64_t qwLine = Header[HW_BYTES_PER_LINE];
    // Lines may carry padding: three 24-bit pixels take 9 bytes and may sit in a line of 12.
    if (!qwWidth || !qwHeight || qwLine < qwWidth * (uBits / 8))
        Refuse("the size does not add up");
    // The header's size comes from the dump, as a window name may follow the fixed words and count
    // as part of it. The colour entries lie between the header and the pixels.
    const uint64_t qwPixels =
        uint64_t(Header[HW_HEADER_SIZE]) + uint64_t(Header[HW_N_COLORS]) * COLOR_ENTRY_BYTES;
    if (qwPixels + qwLine * qwHeight > szSize)
        Refuse("the pixels are cut short");

    Picture.Allocate(TSize<unsigned>(unsigned(qwWidth), unsigned(qwHeight)));
    const bool bMSB_First = Header[HW_BYTE_ORDER] == MSB_FIRST;
    for (uint64_t y = 0; y < qwHeight; ++y)
    {
        const uint8_t* pRow = pBytes + qwPixels + y * qwLine;
        for (uint64_t x = 0; x < qwWidth; ++x)
        {
            const uint32_t uPixel = ReadPixel(pRow + x * (uBits / 8), uBits / 8, bMSB_First);
            Picture.SetPixel(TPoint<unsigned>(unsigned(x), unsigned(y)),
                             OPAQUE | Channel(uPixel, Masks[0]) << 16 |
                                 Channel(uPixel, Masks[1]) << 8 | Channel(uPixel, Masks[2]));
        }
    }
}

void ReadFrameBufferFile(const char* pszFileName, TImage& Picture)
{
    std::ifstream File(pszFileName, std::ios::binary);
    if (!File)
        ThrowErrorText(
            (std::string("Cannot read the frame buffer \"") + pszFileName + "\".").c_str());
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::vector<uint8_t> Bytes((std::istreambuf_iterator<char>(File)),
                                     std::istreambuf_iterator<char>());
    ReadFrameBuffer(Bytes.data(), Bytes.size(), Picture);
}
