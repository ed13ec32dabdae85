/*
 * Turns picture files (BMP, TGA, JPEG, PNG, TIFF) into one 32-bit pixel layout, top row first,
 * with alpha in the highest byte, then red, green and blue, and writes them back; it also crops,
 * resizes, overlays and streams such images. Load picks the format by the name's extension, and
 * each LoadAs method runs its reader inside ReadGuarded, which empties the image on failure and
 * passes the exception on. The readers compare the size a header declares with the length of the
 * file before they allocate the image. Errors inside libjpeg and libpng jump back into small
 * functions that answer false, and their callers turn that into an exception. Operations that
 * build a new picture do so in a temporary, which TakeOver then moves into the object.
 */
#include "image/image.h"

#include "YRB_YTL/debug.h"
#include "YRB_YTL/file.h"
#include "YRB_YTL/file_names.h"
#include "image/tga.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

namespace
{

// Places named in messages: part of the message text, not lines of this file.
const char* const IMAGE_SOURCE = "image";
const int POINT_RANGE_LINE = 96;
const int NO_PIXELS_LINE = 131;
const int CROP_RECT_LINE = 158;
const int RESIZE_SIZE_LINE = 187;
const int BLIT_FIT_LINE = 236;
const int ALIGNMENT_LINE = 249;
const int BLIT_MODE_LINE = 281;
const int DATA_END_LINE = 330;
const int PALETTE_INDEX_LINE = 356;
const int BMP_SIGNATURE_LINE = 402;
const int BMP_COMPRESSION_LINE = 411;
const int BMP_DEPTH_LINE = 455;
const int BMP_SIZE_LINE = 431;
const int TGA_TYPE_LINE = 520;
const int TGA_COLOR_MAP_LINE = 522;
const int TGA_DEPTH_LINE = 524;
const int TGA_SIZE_LINE = 548;
const int TGA_PACKET_LINE = 575;
const int JPEG_SIZE_LINE = 636;
const int JPEG_COMPONENTS_LINE = 640;
const int PNG_SIGNATURE_LINE = 702;
const int PNG_CREATE_LINE = 706;
const int PNG_SIZE_LINE = 721;
const int TIFF_SIZE_LINE = 760;
const int WRITE_SIZE_LINE = 812;

// The prefix becomes a YString first because two plain C strings cannot be added. Prefix "File ",
// name a.png and suffix " not found." give: File "a.png" not found.
YString Quoted(const char* pszPrefix, const YString& Name, const char* pszSuffix)
{
    return YString(pszPrefix) + "\"" + Name + "\"" + pszSuffix;
}

// The noreturn mark lets a function such as Place end in this call without a return value after
// it.
[[noreturn]] void Fail(int iLine)
{
    ThrowFailureCondition(IMAGE_SOURCE, iLine);
}

// A library failure with the library's own words, when it gave any.
[[noreturn]] void ThrowLibraryFailure(const char* pszMessage)
{
    // An empty message means that the library left no words, so an exception without text goes out
    // instead of a blank error text.
    if (*pszMessage)
        ThrowErrorText(pszMessage);
    throw T_YRB_Exception();
}

// Built byte by byte, so it works at any address and on any host byte order: the bytes 34 12 (hex)
// give 0x1234.
uint16_t GetLE16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t GetLE32(const uint8_t* p)
{
    // Only the top byte needs the cast: as a plain int, a value of 0x80 or more shifted by 24
    // would run into the sign bit, while the other three parts fit.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void PutLE16(uint8_t* p, uint16_t Value)
{
    p[0] = static_cast<uint8_t>(Value);
    p[1] = static_cast<uint8_t>(Value >> 8);
}

// Low half first, so 54 is stored as the bytes 36 00 00 00 (hex).
void PutLE32(uint8_t* p, uint32_t Value)
{
    PutLE16(p, static_cast<uint16_t>(Value));
    PutLE16(p + 2, static_cast<uint16_t>(Value >> 16));
}

// Each argument must lie in 0 to 255. Nothing is masked here, so a larger value would spill into
// the channel above it. Alpha 0xFF, red 0x12, green 0x34 and blue 0x56 give 0xFF123456.
uint32_t MakePixel(uint32_t Alpha, uint32_t Red, uint32_t Green, uint32_t Blue)
{
    return Alpha << 24 | Red << 16 | Green << 8 | Blue;
}

uint32_t Red(uint32_t Pixel)
{
    return Pixel >> 16 & 0xFF;
}

uint32_t Green(uint32_t Pixel)
{
    return Pixel >> 8 & 0xFF;
}

uint32_t Blue(uint32_t Pixel)
{
    return Pixel & 0xFF;
}

uint32_t Alpha(uint32_t Pixel)
{
    // The shift leaves just eight bits of the unsigned word, so unlike the other channels this one
    // needs no mask.
    return Pixel >> 24;
}

// Five bits each of blue, green and red from the low bits up.
uint32_t Pixel555(uint16_t Word, uint32_t Alpha)
{
    // Shifting by 3 takes 0..31 to 0..248, so the brightest channel value is 248 and not 255. Word
    // 0x7C00 has red 31 and gives red 248. Bit 15 is ignored here; the caller decides the alpha.
    return MakePixel(Alpha, (Word >> 10 & 31) << 3, (Word >> 5 & 31) << 3, (Word & 31) << 3);
}

// Blue, green, red as three bytes.
uint32_t PixelBGR(const uint8_t* p)
{
    // The result is always opaque. Callers with 4-byte entries use it too, and their fourth byte
    // is then ignored.
    return MakePixel(0xFF, p[2], p[1], p[0]);
}

// The pixel bytes of a block read from a file; running past their end is a
// bad file, never a read outside the block.
class TByteReader
{
public:
    // Only pointers into the vector are kept, so it must outlive the reader and must not change
    // its size meanwhile.
    explicit TByteReader(const std::vector<uint8_t>& Bytes)
        : m_pNext(Bytes.data()), m_pEnd(Bytes.data() + Bytes.size())
    {
    }

    const uint8_t* Take(size_t szCount)
    {
        // Compares with the bytes that remain instead of advancing the pointer first, since a
        // pointer past the end of the block must not even be formed.
        if (static_cast<size_t>(m_pEnd - m_pNext) < szCount)
            Fail(DATA_END_LINE);
        const uint8_t* p = m_pNext;
        m_pNext += szCount;
        return p;
    }

private:
    const uint8_t* m_pNext;
    const uint8_t* m_pEnd;
};

// Colour table entries of 4 bytes: blue, green, red and one unused byte.
class TPalette
{
public:
    // The entries are not copied, so their memory must outlive the palette. The count is in
    // entries, not bytes; it may be 0 for a picture without a colour table, as long as nothing is
    // looked up.
    TPalette(const uint8_t* pEntries, size_t szCount) : m_pEntries(pEntries), m_szCount(szCount) {}

    uint32_t operator[](size_t szIndex) const
    {
        // Pixel data may name a colour the table lacks: with 16 entries, index 15 is the last good
        // one and 16 is a bad file.
        if (szIndex >= m_szCount)
            Fail(PALETTE_INDEX_LINE);
        return PixelBGR(m_pEntries + 4 * szIndex);
    }

private:
    const uint8_t* m_pEntries;
    size_t m_szCount;
};

// A stdio file for the libraries that take one; closed on every way out.
class TStdioFile
{
public:
    // A failed open leaves a null pointer instead of throwing, so callers test Get() before they
    // use the file.
    TStdioFile(const char* pszName, const char* pszMode) : m_pFile(fopen(pszName, pszMode)) {}
    ~TStdioFile()
    {
        if (m_pFile)
            fclose(m_pFile);
    }

    TStdioFile(const TStdioFile&) = delete;
    TStdioFile& operator=(const TStdioFile&) = delete;

    FILE* Get() const { return m_pFile; }
    // False when the final flush fails.
    bool Close()
    {
        // The member is cleared before fclose, because the stream is gone even when fclose reports
        // a failure and the destructor must not close it again. The file must be open when this is
        // called.
        FILE* pFile = m_pFile;
        m_pFile = nullptr;
        return fclose(pFile) == 0;
    }

private:
    FILE* m_pFile;
};

// Whether the file is long enough for the pixels its header declares, at
// the most pixels its format can pack into a byte: a short file must not
// make the reader allocate a huge picture.
bool CanHold(const YString& Name, uint64_t qwPixels, uint64_t qwPixelsPerByte)
{
    // With 512 pixels per byte, a file of 1000 bytes may declare at most 512000 pixels. The
    // product is made in 64 bits. This is an upper bound only; a file that passes can still turn
    // out too short while it is decoded.
    return qwPixels <= qwPixelsPerByte * GetFileLength(Name);
}

// ---------------------------------------------------------------------------
// BMP

struct TBmpInfo
{
    // The length of the info header as the file gives it. It can exceed the 40 bytes read here,
    // and ReadBMP uses it to find the colour table.
    uint32_t m_HeaderSize;
    uint32_t m_Width;
    // Read as unsigned, so the negative height of a top-down file becomes a huge one, which the
    // size check of ReadBMP turns down.
    uint32_t m_Height;
    uint16_t m_BitCount;
    // May be 0 in an uncompressed file; the row length is then worked out from width and depth.
    uint32_t m_ImageSize;
    // 0 stands for the full table of the depth, for example 256 entries at 8 bits.
    uint32_t m_ColorsUsed;
};

const size_t BMP_FILE_HEAD_SIZE = 14;
const size_t BMP_INFO_HEAD_SIZE = 40;

// Reads the fixed 54 bytes at the start of the file. Offsets into Info count from the info header,
// so the bit depth at 14 is byte 28 of the file, where SaveAsBMP puts it.
TBmpInfo ReadBmpHeaders(TFile& File)
{
    uint8_t FileHead[BMP_FILE_HEAD_SIZE];
    File.Read(FileHead, sizeof(FileHead));
    if (FileHead[0] != 'B' || FileHead[1] != 'M')
        Fail(BMP_SIGNATURE_LINE);
    uint8_t Info[BMP_INFO_HEAD_SIZE];
    File.Read(Info, sizeof(Info));
    // Zero is plain, uncompressed data. Run-length and bit-field files are refused because
    // BmpPixel addresses each pixel directly by its column.
    if (GetLE32(Info + 16) != 0)
        Fail(BMP_COMPRESSION_LINE);
    return TBmpInfo{GetLE32(Info),      GetLE32(Info + 4),  GetLE32(Info + 8),
                    GetLE16(Info + 14), GetLE32(Info + 20), GetLE32(Info + 32)};
}

bool IsBmpDepth(unsigned uiBits)
{
    return uiBits == 1 || uiBits == 4 || uiBits == 8 || uiBits == 16 || uiBits == 24 ||
           uiBits == 32;
}

uint32_t BmpPixel(const uint8_t* pRow, unsigned uiBits, const TPalette& Palette, size_t x)
{
    switch (uiBits)
    {
    case 1:
        // The leftmost pixel sits in the highest bit: x = 10 is in byte 1, shifted down by 7 - 2 =
        // 5.
        return Palette[pRow[x / 8] >> (7 - x % 8) & 1];
    case 4:
        // An even column is the high half of its byte, an odd one the low half.
        return Palette[pRow[x / 2] >> (x % 2 ? 0 : 4) & 0xF];
    case 8:
        return Palette[pRow[x]];
    case 16:
        return Pixel555(GetLE16(pRow + 2 * x), 0xFF);
    case 24:
        return PixelBGR(pRow + 3 * x);
    default:
        // Only 32 bits can arrive here, since IsBmpDepth has refused other depths. The fourth byte
        // is not taken as alpha.
        return PixelBGR(pRow + 4 * x);
    }
}

// Leaves the stored rows top-down in the image; the caller turns them over.
void ReadBMP(TImage& Image, const YString& Name)
{
    TFile File(Name, TFile::OPEN_READ_BINARY);
    const TBmpInfo Info = ReadBmpHeaders(File);
    if (!IsBmpDepth(Info.m_BitCount))
        Fail(BMP_DEPTH_LINE);
    if (Info.m_Width == 0 || Info.m_Height == 0)
        Fail(BMP_SIZE_LINE);
    // Rounded up to whole bytes: 10 pixels of 1 bit need (10 + 7) / 8 = 2 bytes. The depth is
    // widened first so that the product is made in 64 bits.
    const uint64_t RowBytes = (uint64_t{Info.m_BitCount} * Info.m_Width + 7) / 8;
    // The distance between rows comes from the header's image size when there is one, otherwise
    // from padding the row to a multiple of 4. Three pixels of 24 bits take 9 bytes and are stored
    // in 12. A stride shorter than the row is refused below.
    const uint64_t Stride =
        Info.m_ImageSize ? Info.m_ImageSize / Info.m_Height : (RowBytes + 3) & ~3ull;
    uint64_t PaletteCount = 0;
    // Only the depths 1, 4 and 8 carry a colour table that is used; the deeper ones keep a count
    // of 0, and their pixels are read straight after the header.
    if (Info.m_BitCount <= 15)
        PaletteCount = Info.m_ColorsUsed ? Info.m_ColorsUsed : 1u << Info.m_BitCount;

    // Skips whatever a longer info header holds beyond the bytes already read, so that the colour
    // table comes next and the pixels right after it.
    File.Seek(static_cast<off_t>(BMP_FILE_HEAD_SIZE + Info.m_HeaderSize), FSM_BEGIN);
    const uint64_t Available = File.GetLength() - static_cast<uint64_t>(File.Tell());
    // Both factors are below 2^33, so the sums cannot wrap.
    if (Stride < RowBytes || 4 * PaletteCount + Stride * Info.m_Height > Available)
        Fail(BMP_SIZE_LINE);
    std::vector<uint8_t> Colors(4 * PaletteCount), Pixels(Stride * Info.m_Height);
    File.Read(Colors.data(), Colors.size());
    File.Read(Pixels.data(), Pixels.size());

    Image.Allocate(TSize<unsigned>(Info.m_Width, Info.m_Height));
    const TPalette Palette(Colors.data(), PaletteCount);
    uint32_t* pPixel = Image.GetDataPtr();
    for (size_t y = 0; y < Info.m_Height; ++y)
    {
        // Rows are found by the stride, not by the pixels consumed, which steps over the padding
        // at their ends.
        const uint8_t* pRow = Pixels.data() + y * Stride;
        for (size_t x = 0; x < Info.m_Width; ++x)
            *pPixel++ = BmpPixel(pRow, Info.m_BitCount, Palette, x);
    }
}

// ---------------------------------------------------------------------------
// TGA

const uint8_t TGA_PLAIN = 2;
const uint8_t TGA_RUN_LENGTH = 10;

uint32_t TgaPixel(const uint8_t* p, size_t szBytes, bool bAlphaBits)
{
    switch (szBytes)
    {
    case 2:
    {
        const uint16_t Word = GetLE16(p);
        // A 16-bit pixel is opaque only if the descriptor declared alpha bits and its own top bit
        // is set; otherwise its alpha is 0.
        return Pixel555(Word, bAlphaBits && (Word & 0x8000) ? 0xFF : 0);
    }
    case 3:
        return PixelBGR(p);
    default:
        // Stored as blue, green, red, alpha, which read as a little-endian word is already the
        // pixel layout of the image.
        return GetLE32(p);
    }
}

// Packets run on across rows; one that would pass the last pixel is a bad file.
void DecodeTgaRunLength(TByteReader& Reader, size_t szBytes, bool bAlphaBits, uint32_t* pPixels,
                        size_t szCount)
{
    // Never exceeds szCount, because each run is checked before it is written; the subtraction in
    // that check therefore cannot wrap.
    size_t szDone = 0;
    while (szDone < szCount)
    {
        const uint8_t Head = *Reader.Take(1);
        // The low seven bits hold the length less one, and the top bit tells the kind. Head 0x83
        // is one stored pixel repeated 4 times; head 0x03 is followed by 4 separate pixels.
        const size_t szRun = (Head & 0x7Fu) + 1;
        if (szRun > szCount - szDone)
            Fail(TGA_PACKET_LINE);
        if (Head & 0x80)
            std::fill_n(pPixels + szDone, szRun,
                        TgaPixel(Reader.Take(szBytes), szBytes, bAlphaBits));
        else
            for (size_t i = 0; i < szRun; ++i)
                pPixels[szDone + i] = TgaPixel(Reader.Take(szBytes), szBytes, bAlphaBits);
        szDone += szRun;
    }
}

// The most pixels the data can describe: a run-length packet holds at most
// 128 pixels in one head byte and one pixel.
uint64_t MaxTgaPixels(uint8_t ImageType, size_t szDataSize, size_t szBytes)
{
    if (ImageType == TGA_PLAIN)
        return szDataSize / szBytes;
    // For 24-bit pixels the smallest packet has 4 bytes, so 400 bytes of data can describe at most
    // 100 * 128 = 12800 pixels.
    return szDataSize / (1 + szBytes) * 128;
}

// Leaves the stored rows top-down in the image; the caller turns them over.
void ReadTGA(TImage& Image, const YString& Name)
{
    TFile File(Name, TFile::OPEN_READ_BINARY);
    TGA_FILEHEAD Head;
    Head.Load(File);
    if (Head.m_ImageType != TGA_PLAIN && Head.m_ImageType != TGA_RUN_LENGTH)
        Fail(TGA_TYPE_LINE);
    if (Head.m_ColorMapType != 0)
        Fail(TGA_COLOR_MAP_LINE);
    if (Head.m_PixelDepth != 16 && Head.m_PixelDepth != 24 && Head.m_PixelDepth != 32)
        Fail(TGA_DEPTH_LINE);
    // Matters to 16-bit pixels alone; TgaPixel ignores it for the other depths.
    const bool bAlphaBits = (Head.m_Descriptor & 7) != 0;
    const size_t szBytes = Head.m_PixelDepth / 8;

    // Steps over the identification field. Files with a colour map were refused above, so the
    // pixel data follows directly.
    File.Seek(Head.m_IDLength, FSM_CURRENT);
    // Takes everything up to the end of the file, which may include data after the pixels. That is
    // why the size check below is a limit and not an equality.
    std::vector<uint8_t> Data(File.GetLength() - static_cast<size_t>(File.Tell()));
    File.Read(Data.data(), Data.size());

    // Widened before multiplying, since 65535 * 65535 does not fit an int.
    const size_t szCount = size_t{Head.m_Width} * Head.m_Height;
    if (szCount > MaxTgaPixels(Head.m_ImageType, Data.size(), szBytes))
        Fail(TGA_SIZE_LINE);
    Image.Allocate(TSize<unsigned>(Head.m_Width, Head.m_Height));
    TByteReader Reader(Data);
    uint32_t* pPixels = Image.GetDataPtr();
    if (Head.m_ImageType == TGA_RUN_LENGTH)
        DecodeTgaRunLength(Reader, szBytes, bAlphaBits, pPixels, szCount);
    else
        for (size_t i = 0; i < szCount; ++i)
            pPixels[i] = TgaPixel(Reader.Take(szBytes), szBytes, bAlphaBits);
}

// ---------------------------------------------------------------------------
// JPEG. The library reports errors by calling error_exit, which must not
// return; it jumps back into the function that started the library call.
// Those functions keep nothing with a destructor in their frame.

// Every 8 x 8 block of a picture takes at least a one-bit code in a scan.
const uint64_t JPEG_MAX_PIXELS_PER_BYTE = 64 * 8;

struct TJpegError
{
    // Must stay the first member: the library knows only this part, and JpegErrorExit casts its
    // address back to the whole structure.
    jpeg_error_mgr m_Manager;
    jmp_buf m_JumpBuffer;
    // Lives in the caller's object and not in the frame that is jumped over, so the text is still
    // there when the caller throws.
    char m_szMessage[JMSG_LENGTH_MAX];
};

void JpegErrorExit(j_common_ptr pInfo)
{
    TJpegError* pError = reinterpret_cast<TJpegError*>(pInfo->err);
    (*pInfo->err->format_message)(pInfo, pError->m_szMessage);
    // The jump ends in the setjmp of the function that made the library call, which sees the 1 as
    // true and answers false. The buffer must belong to a function that is still running.
    longjmp(pError->m_JumpBuffer, 1);
}

// The library only warns about data that ends early, at the file's end or
// at a marker, and pads the picture with grey; such a file is bad. Other
// messages are dropped.
void JpegEmitMessage(j_common_ptr pInfo, int iLevel)
{
    const int iCode = pInfo->err->msg_code;
    // Warnings have a negative level; trace messages start at 0 and are dropped with the other
    // warnings.
    if (iLevel < 0 && (iCode == JWRN_JPEG_EOF || iCode == JWRN_HIT_MARKER))
        JpegErrorExit(pInfo);
}

template <class TInfo> void InitJpegError(TInfo& Info, TJpegError& Error)
{
    // Zeroed so that the destroy call in the destructor finds no memory manager and does nothing
    // if creation never got that far.
    memset(&Info, 0, sizeof(Info));
    // Fills in the library's default handlers, so the two handlers of this file have to be set
    // after it.
    Info.err = jpeg_std_error(&Error.m_Manager);
    Error.m_Manager.error_exit = JpegErrorExit;
    Error.m_Manager.emit_message = JpegEmitMessage;
    Error.m_szMessage[0] = 0;
}

struct TJpegDecompressor
{
    // The library's create call is left to ReadJpegHeader because it can already report an error,
    // which needs a setjmp in place. The info points into m_Error of the same object, so the
    // object must stay where it is.
    TJpegDecompressor() { InitJpegError(m_Info, m_Error); }
    ~TJpegDecompressor() { jpeg_destroy_decompress(&m_Info); }

    jpeg_decompress_struct m_Info;
    TJpegError m_Error;
};

struct TJpegCompressor
{
    // As in the decompressor, the create call waits for WriteJpeg, where a setjmp stands ready for
    // its errors.
    TJpegCompressor() { InitJpegError(m_Info, m_Error); }
    ~TJpegCompressor() { jpeg_destroy_compress(&m_Info); }

    jpeg_compress_struct m_Info;
    TJpegError m_Error;
};

// The first of three steps, followed by StartJpegDecompress and ReadJpegRows. The library keeps
// the file pointer, so the file must stay open until the rows are read.
bool ReadJpegHeader(TJpegDecompressor& Decompressor, FILE* pFile)
{
    jpeg_decompress_struct& Info = Decompressor.m_Info;
    // Every function that calls the library sets the jump target anew, since the one set by an
    // earlier step died when that function returned.
    if (setjmp(Decompressor.m_Error.m_JumpBuffer))
        return false;
    jpeg_create_decompress(&Info);
    jpeg_stdio_src(&Info, pFile);
    // TRUE asks for a picture: a file holding nothing but tables is an error.
    return jpeg_read_header(&Info, TRUE) == JPEG_HEADER_OK;
}

// Allocates the library's buffers, for a progressive file the whole picture's.
bool StartJpegDecompress(TJpegDecompressor& Decompressor)
{
    if (setjmp(Decompressor.m_Error.m_JumpBuffer))
        return false;
    return jpeg_start_decompress(&Decompressor.m_Info);
}

// Takes 1 component (grey, copied to the three colours) or 3; ReadJPEG has refused other counts
// before the rows are read.
void JpegRowToPixels(const JSAMPLE* pRow, int iComponents, uint32_t* pPixel, size_t szWidth)
{
    for (size_t x = 0; x < szWidth; ++x, pRow += iComponents)
        pPixel[x] = iComponents == 1 ? MakePixel(0xFF, pRow[0], pRow[0], pRow[0])
                                     : MakePixel(0xFF, pRow[0], pRow[1], pRow[2]);
}

bool ReadJpegRows(TJpegDecompressor& Decompressor, uint32_t* pPixels)
{
    jpeg_decompress_struct& Info = Decompressor.m_Info;
    if (setjmp(Decompressor.m_Error.m_JumpBuffer))
        return false;
    // The row buffer comes from the library's own pool, which is freed with the picture, so a jump
    // out of this function cannot leak it as it could a vector.
    JSAMPARRAY pRow = (*Info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&Info), JPOOL_IMAGE,
                                                Info.output_width * Info.output_components, 1);
    while (Info.output_scanline < Info.output_height)
    {
        // Worked out before the read, because jpeg_read_scanlines advances output_scanline.
        uint32_t* pPixel = pPixels + size_t{Info.output_scanline} * Info.output_width;
        jpeg_read_scanlines(&Info, pRow, 1);
        JpegRowToPixels(pRow[0], Info.output_components, pPixel, Info.output_width);
    }
    return jpeg_finish_decompress(&Info);
}

void ReadJPEG(TImage& Image, const YString& Name)
{
    // Declared before the decompressor and so destroyed after it: the library never outlives the
    // file it reads from.
    TStdioFile File(Name, "rb");
    if (!File.Get())
        ThrowErrorText(Quoted("Error opening JPEG file ", Name, "."));
    TJpegDecompressor Decompressor;
    if (!ReadJpegHeader(Decompressor, File.Get()))
        ThrowLibraryFailure(Decompressor.m_Error.m_szMessage);
    const jpeg_decompress_struct& Info = Decompressor.m_Info;
    // Must come before StartJpegDecompress, which allocates by the declared size. A picture of 800
    // x 600 has 480000 pixels and needs at least 938 bytes of file.
    if (!CanHold(Name, uint64_t{Info.image_width} * Info.image_height, JPEG_MAX_PIXELS_PER_BYTE))
        Fail(JPEG_SIZE_LINE);
    if (!StartJpegDecompress(Decompressor))
        ThrowLibraryFailure(Decompressor.m_Error.m_szMessage);
    // Two components (grey and alpha) and four (CMYK) have no defined pixel here.
    if (Info.output_components != 1 && Info.output_components != 3)
        Fail(JPEG_COMPONENTS_LINE);
    // The output sizes are used, which the library sets when decompression starts; they also
    // govern the row arithmetic in ReadJpegRows.
    Image.Allocate(TSize<unsigned>(Info.output_width, Info.output_height));
    if (!ReadJpegRows(Decompressor, Image.GetDataPtr()))
        ThrowLibraryFailure(Decompressor.m_Error.m_szMessage);
}

// Alpha is dropped. Both the JPEG and the TIFF writer feed their rows through here, and pRow must
// have room for 3 * szWidth bytes.
void PixelsToRGB(const uint32_t* pPixel, size_t szWidth, uint8_t* pRow)
{
    for (size_t x = 0; x < szWidth; ++x, pRow += 3)
    {
        pRow[0] = static_cast<uint8_t>(Red(pPixel[x]));
        pRow[1] = static_cast<uint8_t>(Green(pPixel[x]));
        pRow[2] = static_cast<uint8_t>(Blue(pPixel[x]));
    }
}

// Needs a fresh compressor. False means that the library failed; SaveAsJPEG then reports its own
// text instead of the library's.
bool WriteJpeg(TJpegCompressor& Compressor, FILE* pFile, const uint32_t* pPixels,
               const TSize<unsigned>& Size, int iQuality)
{
    jpeg_compress_struct& Info = Compressor.m_Info;
    if (setjmp(Compressor.m_Error.m_JumpBuffer))
        return false;
    jpeg_create_compress(&Info);
    jpeg_stdio_dest(&Info, pFile);
    Info.image_width = Size.width;
    Info.image_height = Size.height;
    Info.input_components = 3;
    Info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, which must be set before, and they include a
    // quality, so the caller's quality has to come after.
    jpeg_set_defaults(&Info);
    jpeg_set_quality(&Info, iQuality, TRUE);
    jpeg_start_compress(&Info, TRUE);
    JSAMPARRAY pRow = (*Info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&Info), JPOOL_IMAGE,
                                                Size.width * 3, 1);
    for (size_t y = 0; y < Size.height; ++y)
    {
        // y is a size_t, so the row offset is worked out in that width and not in 32 bits.
        PixelsToRGB(pPixels + y * Size.width, Size.width, pRow[0]);
        jpeg_write_scanlines(&Info, pRow, 1);
    }
    // Writes out what the library still holds. Part of that may remain in the stdio buffer, which
    // is why SaveAsJPEG also checks the close.
    jpeg_finish_compress(&Info);
    return true;
}

// ---------------------------------------------------------------------------
// PNG. Errors come back by longjmp to png_jmpbuf, which the functions that
// call the library set; they keep nothing with a destructor in their frame.

const size_t PNG_SIGNATURE_SIZE = 8;
const size_t PNG_MESSAGE_SIZE = 256;
// Deflate expands at most 1032-fold, and a pixel takes at least one bit of
// the inflated data: a bound on the pixel bytes a file can really hold.
const uint64_t PNG_MAX_EXPANSION = 1032 * 8;

void PngError(png_structp pPng, png_const_charp pszMessage)
{
    // The pointer is the m_szMessage buffer handed over when the structure was created. Longer
    // texts are cut to fit, and the copy is made before the jump, while the library's text is
    // still valid.
    snprintf(static_cast<char*>(png_get_error_ptr(pPng)), PNG_MESSAGE_SIZE, "%s", pszMessage);
    png_longjmp(pPng, 1);
}

// Keeps libpng from printing its warnings to stderr, as it does without a handler.
void PngWarning(png_structp, png_const_charp) {}

class TPng
{
public:
    explicit TPng(bool bWrite) : m_bWrite(bWrite)
    {
        // libpng keeps the address of m_szMessage for later errors, so the object must not move;
        // copying is deleted for that reason too.
        m_pPng =
            bWrite
                ? png_create_write_struct(PNG_LIBPNG_VER_STRING, m_szMessage, PngError, PngWarning)
                : png_create_read_struct(PNG_LIBPNG_VER_STRING, m_szMessage, PngError, PngWarning);
        m_pInfo = m_pPng ? png_create_info_struct(m_pPng) : nullptr;
    }
    // Read and write structures have separate destroy functions, which is why the direction is
    // remembered. Both accept pointers that are still null after a failed creation.
    ~TPng()
    {
        if (m_bWrite)
            png_destroy_write_struct(&m_pPng, &m_pInfo);
        else
            png_destroy_read_struct(&m_pPng, &m_pInfo, nullptr);
    }

    TPng(const TPng&) = delete;
    TPng& operator=(const TPng&) = delete;

    // The info structure is only created when the main one exists, so testing this one pointer
    // covers both.
    bool IsValid() const { return m_pInfo != nullptr; }

    char m_szMessage[PNG_MESSAGE_SIZE] = {};
    bool m_bWrite;
    png_structp m_pPng;
    png_infop m_pInfo;
};

// 16-bit samples become 8-bit and packed samples one byte each; grey of
// fewer bits is stretched to the full range rather than left nearly black.
bool StartPngRead(TPng& Png, FILE* pFile)
{
    // Set again in each function that calls libpng, because a jump target is dead once its
    // function has returned.
    if (setjmp(png_jmpbuf(Png.m_pPng)))
        return false;
    png_init_io(Png.m_pPng, pFile);
    // CheckPngSignature has already consumed these bytes; without this call libpng would look for
    // the signature in the data behind them.
    png_set_sig_bytes(Png.m_pPng, PNG_SIGNATURE_SIZE);
    png_read_info(Png.m_pPng, Png.m_pInfo);
    png_set_strip_16(Png.m_pPng);
    png_set_packing(Png.m_pPng);
    // Only grey is stretched, so 1-bit values become 0 and 255. Palette pixels must keep their
    // small numbers, since those are indexes into the colour table.
    if (png_get_color_type(Png.m_pPng, Png.m_pInfo) == PNG_COLOR_TYPE_GRAY)
        png_set_expand_gray_1_2_4_to_8(Png.m_pPng);
    // Makes png_read_image run through all the passes of an interlaced file, so the rows come out
    // complete.
    png_set_interlace_handling(Png.m_pPng);
    // Must follow the requests above: it updates the info to the converted layout, from which
    // ReadPNG takes the row size and PngRowsToPixels the channel count.
    png_read_update_info(Png.m_pPng, Png.m_pInfo);
    return true;
}

bool FinishPngRead(TPng& Png, png_bytepp pRows)
{
    if (setjmp(png_jmpbuf(Png.m_pPng)))
        return false;
    png_read_image(Png.m_pPng, pRows);
    // Reads on to the end of the file's chunks, so damage behind the pixels is noticed as well;
    // what they hold is discarded.
    png_read_end(Png.m_pPng, nullptr);
    return true;
}

void CheckPngSignature(FILE* pFile)
{
    png_byte Signature[PNG_SIGNATURE_SIZE];
    // A file shorter than the signature counts as a wrong one. On success the file stands just
    // behind the signature, where StartPngRead expects it.
    if (fread(Signature, 1, PNG_SIGNATURE_SIZE, pFile) != PNG_SIGNATURE_SIZE ||
        png_sig_cmp(Signature, 0, PNG_SIGNATURE_SIZE) != 0)
        Fail(PNG_SIGNATURE_LINE);
}

// Expects 8-bit samples, as StartPngRead arranges. One channel is a palette index or grey, two are
// grey and alpha, three are colour, and four are colour and alpha.
uint32_t PngPixel(const png_byte* p, int iChannels, const TPalette* pPalette)
{
    switch (iChannels)
    {
    case 1:
        return pPalette ? (*pPalette)[p[0]] : MakePixel(0xFF, p[0], p[0], p[0]);
    case 2:
        return MakePixel(p[1], p[0], p[0], p[0]);
    case 3:
        return MakePixel(0xFF, p[0], p[1], p[2]);
    default:
        return MakePixel(p[3], p[0], p[1], p[2]);
    }
}

// The palette entries as this file's own colour-table layout (blue, green,
// red, unused), so that one bounds-checked lookup serves BMP and PNG.
std::vector<uint8_t> PngPaletteEntries(const TPng& Png)
{
    png_colorp pColors = nullptr;
    // Stays 0 if the file has no palette. The table is then empty, and the first lookup fails as a
    // bad file instead of reading through a null pointer.
    int iCount = 0;
    png_get_PLTE(Png.m_pPng, Png.m_pInfo, &pColors, &iCount);
    std::vector<uint8_t> Entries(4 * static_cast<size_t>(iCount));
    for (int i = 0; i < iCount; ++i)
    {
        Entries[4 * i] = pColors[i].blue;
        Entries[4 * i + 1] = pColors[i].green;
        Entries[4 * i + 2] = pColors[i].red;
    }
    return Entries;
}

void PngRowsToPixels(const TPng& Png, const std::vector<png_byte>& Bytes, size_t szRowBytes,
                     TImage& Image)
{
    const int iChannels = png_get_channels(Png.m_pPng, Png.m_pInfo);
    const bool bPalette = png_get_color_type(Png.m_pPng, Png.m_pInfo) == PNG_COLOR_TYPE_PALETTE;
    // Declared before the palette that points into it, and kept alive until the rows are
    // converted.
    const std::vector<uint8_t> Entries = bPalette ? PngPaletteEntries(Png) : std::vector<uint8_t>();
    const TPalette Palette(Entries.data(), Entries.size() / 4);
    const TSize<unsigned>& Size = Image.GetSize();
    uint32_t* pPixel = Image.GetDataPtr();
    for (size_t y = 0; y < Size.height; ++y)
        for (size_t x = 0; x < Size.width; ++x)
            *pPixel++ = PngPixel(&Bytes[y * szRowBytes + x * iChannels], iChannels,
                                 bPalette ? &Palette : nullptr);
}

void ReadPNG(TImage& Image, const YString& Name)
{
    TStdioFile File(Name, "rb");
    if (!File.Get())
        ThrowErrorText(Quoted("File ", Name, " not found."));
    CheckPngSignature(File.Get());
    TPng Png(false);
    if (!Png.IsValid())
        Fail(PNG_CREATE_LINE);
    if (!StartPngRead(Png, File.Get()))
        ThrowLibraryFailure(Png.m_szMessage);

    // libpng refuses a header with a zero extent, so the buffers built from these numbers below
    // are not empty.
    const png_uint_32 Width = png_get_image_width(Png.m_pPng, Png.m_pInfo);
    const png_uint_32 Height = png_get_image_height(Png.m_pPng, Png.m_pInfo);
    const size_t szRowBytes = png_get_rowbytes(Png.m_pPng, Png.m_pInfo);
    // Checked before the buffers are allocated: a file of 1000 bytes passes with at most 8256000
    // bytes of rows.
    if (uint64_t{Height} * szRowBytes > PNG_MAX_EXPANSION * GetFileLength(Name))
        Fail(PNG_SIZE_LINE);
    std::vector<png_byte> Bytes(Height * szRowBytes);
    // The row pointers lead into Bytes, which must not change its size until the reading is
    // finished.
    std::vector<png_bytep> Rows(Height);
    for (size_t y = 0; y < Height; ++y)
        Rows[y] = &Bytes[y * szRowBytes];
    if (!FinishPngRead(Png, Rows.data()))
        ThrowLibraryFailure(Png.m_szMessage);
    Image.Allocate(TSize<unsigned>(Width, Height));
    PngRowsToPixels(Png, Bytes, szRowBytes, Image);
}

bool WritePng(TPng& Png, FILE* pFile, const TSize<unsigned>& Size, png_bytepp pRows)
{
    if (setjmp(png_jmpbuf(Png.m_pPng)))
        return false;
    png_init_io(Png.m_pPng, pFile);
    // Always written as 8 bits per channel with alpha, the layout PixelsToRGBA prepares.
    png_set_IHDR(Png.m_pPng, Png.m_pInfo, Size.width, Size.height, 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // libpng keeps only the pointer. The rows stay the caller's and must last until png_write_png
    // returns, which writes header, rows and end in one call.
    png_set_rows(Png.m_pPng, Png.m_pInfo, pRows);
    png_write_png(Png.m_pPng, Png.m_pInfo, PNG_TRANSFORM_IDENTITY, nullptr);
    return true;
}

// Red, green, blue, alpha per pixel.
std::vector<png_byte> PixelsToRGBA(const uint32_t* pPixels, size_t szCount)
{
    // Copied channel by channel, because the bytes of a pixel word in memory do not stand in the
    // order PNG wants.
    std::vector<png_byte> Bytes(4 * szCount);
    for (size_t i = 0; i < szCount; ++i)
    {
        Bytes[4 * i] = static_cast<png_byte>(Red(pPixels[i]));
        Bytes[4 * i + 1] = static_cast<png_byte>(Green(pPixels[i]));
        Bytes[4 * i + 2] = static_cast<png_byte>(Blue(pPixels[i]));
        Bytes[4 * i + 3] = static_cast<png_byte>(Alpha(pPixels[i]));
    }
    return Bytes;
}

// ---------------------------------------------------------------------------
// TIFF

// LZW, the most expanding of the codings of ordinary pictures, brings at
// most 4096 bytes per code of more than a byte, of eight one-bit pixels each.
const uint64_t TIFF_MAX_PIXELS_PER_BYTE = 4096 * 8;

class TTiff
{
public:
    TTiff(const char* pszName, const char* pszMode) : m_pTiff(TIFFOpen(pszName, pszMode)) {}
    ~TTiff() { Close(); }

    TTiff(const TTiff&) = delete;
    TTiff& operator=(const TTiff&) = delete;

    TIFF* Get() const { return m_pTiff; }
    // May be called more than once: the pointer is cleared, so the destructor does nothing after
    // SaveAsTIFF has closed the file itself.
    void Close()
    {
        if (m_pTiff)
            TIFFClose(m_pTiff);
        m_pTiff = nullptr;
    }

private:
    TIFF* m_pTiff;
};

// Leaves the rows bottom-up and red in the low byte, as the library delivers them.
void ReadTIFF(TImage& Image, const YString& Name)
{
    TTiff Tiff(Name, "r");
    if (!Tiff.Get())
        ThrowErrorText(Quoted("File ", Name, " not found."));
    // A missing tag leaves its variable untouched, so the zeros make the check below refuse such a
    // file.
    uint32_t Width = 0, Height = 0;
    // The value is passed through variable arguments, where the compiler checks no types: the
    // variable has to be exactly 32 bits wide.
    TIFFGetField(Tiff.Get(), TIFFTAG_IMAGEWIDTH, &Width);
    TIFFGetField(Tiff.Get(), TIFFTAG_IMAGELENGTH, &Height);
    if (Width == 0 || Height == 0 ||
        !CanHold(Name, uint64_t{Width} * Height, TIFF_MAX_PIXELS_PER_BYTE))
        Fail(TIFF_SIZE_LINE);
    Image.Allocate(TSize<unsigned>(Width, Height));
    // Stopping on errors: a strip that ends early is a bad file, not a grey band.
    if (!TIFFReadRGBAImage(Tiff.Get(), Width, Height, Image.GetDataPtr(), 1))
        ThrowLibraryFailure("");
}

// Stops at the first tag or row the library refuses. Alpha is not stored, since the file gets
// three samples per pixel.
bool WriteTiff(TIFF* pTiff, const uint32_t* pPixels, const TSize<unsigned>& Size)
{
    if (!TIFFSetField(pTiff, TIFFTAG_IMAGEWIDTH, Size.width) ||
        !TIFFSetField(pTiff, TIFFTAG_IMAGELENGTH, Size.height) ||
        !TIFFSetField(pTiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) ||
        !TIFFSetField(pTiff, TIFFTAG_SAMPLESPERPIXEL, 3) ||
        !TIFFSetField(pTiff, TIFFTAG_BITSPERSAMPLE, 8) ||
        !TIFFSetField(pTiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) ||
        !TIFFSetField(pTiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) ||
        !TIFFSetField(pTiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE))
        return false;
    // One row serves for the whole picture; PixelsToRGB overwrites it completely each time.
    std::vector<uint8_t> Row(3 * size_t{Size.width});
    for (uint32_t y = 0; y < Size.height; ++y)
    {
        PixelsToRGB(pPixels + size_t{y} * Size.width, Size.width, Row.data());
        if (TIFFWriteScanline(pTiff, Row.data(), y, 0) != 1)
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------

enum TImageFileType
{
    IFT_UNKNOWN,
    IFT_BMP,
    IFT_JPEG,
    IFT_TGA,
    IFT_TIFF,
    IFT_PNG
};

TImageFileType FileTypeOf(const YString& Name)
{
    static const struct
    {
        const char* m_pszExtension;
        TImageFileType m_Type;
    } Types[] = {{"bmp", IFT_BMP},  {"jpg", IFT_JPEG},  {"jpeg", IFT_JPEG}, {"tga", IFT_TGA},
                 {"tif", IFT_TIFF}, {"tiff", IFT_TIFF}, {"png", IFT_PNG}};
    // In small letters to match the table, so "Photo.JPG" counts as JPEG. The content is not
    // looked at here; a misnamed file is turned down by the reader that gets it.
    const YString Extension = GetFileExtension(Name).GetLower();
    for (const auto& Type : Types)
        if (Extension == Type.m_pszExtension)
            return Type.m_Type;
    return IFT_UNKNOWN;
}

// Where the source starts on one axis of the destination.
unsigned Place(TAlignment Alignment, unsigned uiPosition, unsigned uiDest, unsigned uiSource)
{
    // The caller has checked that position plus source fits the destination, so the differences
    // cannot wrap. With destination 100, source 30 and position 10, the source starts at 10 for
    // ALIGN_MIN, at 60 for ALIGN_MAX and at 35 for ALIGN_MID, which ignores the position.
    switch (Alignment)
    {
    case ALIGN_MIN:
        return uiPosition;
    case ALIGN_MAX:
        return uiDest - uiSource - uiPosition;
    case ALIGN_MID:
        return (uiDest - uiSource) / 2;
    }
    // Reached only by a value outside the enumeration.
    Fail(ALIGNMENT_LINE);
}

// The source's alpha weighs both pixels: at 0 the destination stays as it is, and at 255 the
// source replaces it. The two parts of a colour are rounded down separately, so mixing 100 with
// 100 at alpha 128 gives 49 + 50 = 99.
uint32_t Blend(uint32_t Dest, uint32_t Source)
{
    const double a = Alpha(Source) / 255.0;
    const auto Mix = [a](uint32_t d, uint32_t s)
    { return static_cast<uint32_t>(std::min(255.0, std::floor((1 - a) * d) + std::floor(a * s))); };
    // Alpha is weighed like a colour but rounded once: source alpha 128 over an opaque pixel gives
    // 191, so an opaque target does not stay opaque.
    const auto MixAlpha = static_cast<uint32_t>(
        std::min(255.0, std::floor((1 - a) * Alpha(Dest) + a * Alpha(Source))));
    return MakePixel(MixAlpha, Mix(Red(Dest), Red(Source)), Mix(Green(Dest), Green(Source)),
                     Mix(Blue(Dest), Blue(Source)));
}

void BlitRow(const uint32_t* pSource, uint32_t* pDest, size_t szWidth, TBitBlitMode Mode)
{
    for (size_t x = 0; x < szWidth; ++x)
    {
        switch (Mode)
        {
        case BBM_COPY:
            pDest[x] = pSource[x];
            break;
        case BBM_BLEND:
            pDest[x] = Blend(pDest[x], pSource[x]);
            break;
        case BBM_COPY_SOURCE_OPAQUE:
            // Pixels that are even slightly transparent are skipped, not blended.
            if (Alpha(pSource[x]) == 0xFF)
                pDest[x] = pSource[x];
            break;
        case BBM_COPY_TARGET_OPAQUE:
            // The destination's alpha is tested before the write and acts as a mask; the copied
            // pixel brings its own alpha, which then masks later calls.
            if (Alpha(pDest[x]) == 0xFF)
                pDest[x] = pSource[x];
            break;
        }
    }
}

// The scale from target to source positions; a target of one pixel maps to
// source pixel 0.
double Step(unsigned uiSource, unsigned uiTarget)
{
    // Maps the first pixel to the first and the last to the last: 101 source pixels on 51 target
    // pixels give a step of 100 / 50 = 2. Without the special case, a target of one pixel would
    // divide by zero.
    return uiTarget > 1 ? (uiSource - 1.0) / (uiTarget - 1.0) : 0.0;
}

unsigned FittedExtent(unsigned uiSource, double dRatio)
{
    // Counts the target pixels whose source position still lies inside: 51 source pixels at a step
    // of 2 give 50 / 2 + 1 = 26. A step of 0 leaves a single pixel.
    return dRatio > 0 ? static_cast<unsigned>(std::floor((uiSource - 1.0) / dRatio)) + 1 : 1;
}

// Shrinks Size on one axis so that the source's proportions fit inside;
// answers the common step.
double FitAspect(const TSize<unsigned>& Source, TSize<unsigned>& Size)
{
    // Compares the proportions by cross-multiplying, which avoids a division by zero for extents
    // of 1. A source of 101 x 51 asked to fit 51 x 51 gives 5000 > 2500, so the width decides: the
    // step is 2 and the height shrinks to 26.
    if ((Source.width - 1.0) * (Size.height - 1.0) > (Source.height - 1.0) * (Size.width - 1.0))
    {
        const double dRatio = Step(Source.width, Size.width);
        Size.height = FittedExtent(Source.height, dRatio);
        return dRatio;
    }
    const double dRatio = Step(Source.height, Size.height);
    Size.width = FittedExtent(Source.width, dRatio);
    return dRatio;
}

size_t Nearest(size_t szTarget, double dStep, unsigned uiSource)
{
    // Rounds to the closest source pixel, so step 2.5 takes target 1 to pixel 3. The limit keeps
    // rounding at the far edge from passing the last pixel.
    return std::min<size_t>(static_cast<size_t>(std::floor(szTarget * dStep + 0.5)), uiSource - 1);
}

} // namespace

// ---------------------------------------------------------------------------

TImage::TImage(const TSize<unsigned>& Size) : TImage()
{
    // The delegated constructor has already finished, so the destructor still runs if this throws.
    Allocate(Size);
}

TImage::TImage(const YString& Name) : TImage()
{
    Load(Name);
}

void TImage::Allocate(const TSize<unsigned>& Size)
{
    // The same size keeps the block together with its old pixels; callers that need a blank image
    // must clear it themselves.
    if (m_bAllocated && m_Size.width == Size.width && m_Size.height == Size.height)
        return;
    Release(false);
    m_Size = Size;
    try
    {
        m_Data.Allocate(TSize<size_t>(Size.width, Size.height));
    }
    catch (...)
    {
        // Forced, because m_bAllocated is still false here and a plain Release would return
        // without touching m_Data.
        Release(true);
        throw;
    }
    m_bAllocated = true;
}

// m_Size keeps its last value, so a size alone does not tell that there are pixels. bForce is for
// states where m_Data may hold something although the flag is not set, as after a failed
// allocation.
void TImage::Release(bool bForce)
{
    if (!m_bAllocated && !bForce)
        return;
    m_bAllocated = false;
    m_Data.Release(true);
}

size_t TImage::GetPixelCount() const
{
    // Answers 0 without pixels, whatever the size says, so the fill methods then write nothing.
    // The product is made in size_t.
    return HasPixels() ? size_t{m_Size.width} * m_Size.height : 0;
}

void TImage::CheckHasPixels() const
{
    if (!HasPixels())
        Fail(NO_PIXELS_LINE);
}

void TImage::CheckPoint(const TPoint<unsigned>& Point) const
{
    // The size can outlast the pixels, so their presence is tested as well as the range.
    if (!HasPixels() || Point.x >= m_Size.width || Point.y >= m_Size.height)
        Fail(POINT_RANGE_LINE);
}

uint32_t* TImage::GetDataPtr(const TPoint<unsigned>& Point)
{
    CheckPoint(Point);
    return m_Data.m_pData + PixelIndex(Point);
}

const uint32_t* TImage::GetDataPtr(const TPoint<unsigned>& Point) const
{
    CheckPoint(Point);
    return m_Data.m_pData + PixelIndex(Point);
}

void TImage::Clear()
{
    // Every channel becomes 0, alpha included: transparent black.
    std::fill_n(m_Data.m_pData, GetPixelCount(), 0u);
}

void TImage::FillWhite()
{
    std::fill_n(m_Data.m_pData, GetPixelCount(), 0xFFFFFFFFu);
}

void TImage::Fill(uint32_t Pixel)
{
    std::fill_n(m_Data.m_pData, GetPixelCount(), Pixel);
}

void TImage::TakeOver(TImage& Other)
{
    // The own block must go first. The swaps then leave Other with this released state, so its
    // destructor does not free the block that has moved here.
    Release(true);
    std::swap(m_bAllocated, Other.m_bAllocated);
    std::swap(m_Size, Other.m_Size);
    std::swap(m_Data.m_bAllocated, Other.m_Data.m_bAllocated);
    std::swap(m_Data.m_pData, Other.m_Data.m_pData);
    std::swap(m_Data.m_Size, Other.m_Data.m_Size);
}

// Copies row by row into a temporary, so Source may be this very image. On any failure this image
// ends up empty, even when the fault lies in the arguments.
void TImage::CreateCropped(const TImage& Source, const TRect<unsigned>& Rect)
{
    try
    {
        Source.CheckHasPixels();
        // Right and bottom are exclusive: left 2 and right 5 take the columns 2, 3 and 4, and
        // right may equal the source's width.
        if (Rect.left > Rect.right || Rect.top > Rect.bottom || Rect.right > Source.m_Size.width ||
            Rect.bottom > Source.m_Size.height)
            Fail(CROP_RECT_LINE);
        TImage Result(TSize<unsigned>(Rect.GetWidth(), Rect.GetHeight()));
        for (unsigned y = Rect.top; y < Rect.bottom; ++y)
            std::copy_n(Source.m_Data.m_pData + Source.PixelIndex(TPoint<unsigned>(Rect.left, y)),
                        Rect.GetWidth(),
                        Result.m_Data.m_pData + size_t{y - Rect.top} * Rect.GetWidth());
        TakeOver(Result);
    }
    catch (...)
    {
        Release(true);
        throw;
    }
}

void TImage::CreateResized(const TImage& Source, const TSize<unsigned>& Size, bool,
                           bool bKeepAspect)
{
    // Picks the nearest source pixel without mixing neighbours, and builds the result apart, so
    // the source may be the image itself.
    try
    {
        Source.CheckHasPixels();
        if (Size.width == 0 || Size.height == 0)
            Fail(RESIZE_SIZE_LINE);
        TSize<unsigned> Target = Size;
        double dStepX = Step(Source.m_Size.width, Size.width);
        double dStepY = Step(Source.m_Size.height, Size.height);
        // One step for both axes keeps the proportions. Target may come out smaller than the
        // requested size on one axis; the rest is not padded.
        if (bKeepAspect)
            dStepX = dStepY = FitAspect(Source.m_Size, Target);
        TImage Result(Target);
        uint32_t* pPixel = Result.m_Data.m_pData;
        for (size_t y = 0; y < Target.height; ++y)
        {
            // The source row is fixed once per target row, so the inner loop only chooses columns.
            const uint32_t* pRow = Source.m_Data.m_pData +
                                   Nearest(y, dStepY, Source.m_Size.height) * Source.m_Size.width;
            for (size_t x = 0; x < Target.width; ++x)
                *pPixel++ = pRow[Nearest(x, dStepX, Source.m_Size.width)];
        }
        TakeOver(Result);
    }
    catch (...)
    {
        Release(true);
        throw;
    }
}

TImage& TImage::BitBlit(const TImage& Source, const TPoint<unsigned>& Position, TBitBlitMode Mode,
                        const TSize<TAlignment>& Alignment)
{
    CheckHasPixels();
    Source.CheckHasPixels();
    // Checked up front, since the switch in BlitRow would pass over an unknown mode and silently
    // draw nothing.
    if (Mode < BBM_COPY || Mode > BBM_COPY_TARGET_OPAQUE)
        Fail(BLIT_MODE_LINE);
    // A centred axis ignores its position, so it must not count in the fit check either.
    const unsigned uiX = Alignment.width == ALIGN_MID ? 0 : Position.x;
    const unsigned uiY = Alignment.height == ALIGN_MID ? 0 : Position.y;
    const TSize<unsigned>& SourceSize = Source.m_Size;
    // The source has to fit completely; nothing is clipped. The sums are made in 64 bits so that a
    // position near the top of the unsigned range cannot wrap to a small number and pass. Place
    // relies on this check.
    if (uint64_t{uiX} + SourceSize.width > m_Size.width ||
        uint64_t{uiY} + SourceSize.height > m_Size.height)
        Fail(BLIT_FIT_LINE);
    const unsigned uiLeft = Place(Alignment.width, uiX, m_Size.width, SourceSize.width);
    const unsigned uiTop = Place(Alignment.height, uiY, m_Size.height, SourceSize.height);
    for (unsigned y = 0; y < SourceSize.height; ++y)
        BlitRow(Source.m_Data.m_pData + Source.PixelIndex(TPoint<unsigned>(0, y)),
                m_Data.m_pData + PixelIndex(TPoint<unsigned>(uiLeft, uiTop + y)), SourceSize.width,
                Mode);
    return *this;
}

// ---------------------------------------------------------------------------

void TImage::Load(const YString& Name)
{
    Release(false);
    try
    {
        // Tested first so that a missing file is reported as missing and not as an invalid
        // picture.
        if (!FileExists(Name))
            ThrowErrorText(Quoted("Image file ", Name, " not found."));
        switch (FileTypeOf(Name))
        {
        case IFT_BMP:
            return LoadAsBMP(Name);
        case IFT_JPEG:
            return LoadAsJPEG(Name);
        case IFT_TGA:
            return LoadAsTGA(Name);
        case IFT_TIFF:
            return LoadAsTIFF(Name);
        case IFT_PNG:
            return LoadAsPNG(Name);
        case IFT_UNKNOWN:
            break;
        }
        // Only an unknown extension gets here, since each known one returns from the switch.
        ThrowErrorText(Quoted("Unknown image file type ", Name, "."));
    }
    catch (...)
    {
        Release(true);
        throw;
    }
}

void TImage::Save(const YString& Name, int iQuality) const
{
    // The extension alone chooses the format, and iQuality has an effect only for JPEG.
    switch (FileTypeOf(Name))
    {
    case IFT_BMP:
        return SaveAsBMP(Name);
    case IFT_JPEG:
        return SaveAsJPEG(Name, iQuality);
    case IFT_TGA:
        return SaveAsTGA(Name);
    case IFT_TIFF:
        return SaveAsTIFF(Name);
    case IFT_PNG:
        return SaveAsPNG(Name);
    case IFT_UNKNOWN:
        break;
    }
    ThrowErrorText("Unsupported image file extension on saving.");
}

template <class TReader>
void TImage::ReadGuarded(const YString& Name, const char* pszNotValid, const TReader& Read)
{
    Release(false);
    try
    {
        Read();
    }
    catch (...)
    {
        // Empties the image even if the reader failed halfway through the pixels, so no partly
        // filled picture is left behind. The same exception then goes on to the caller.
        Release(true);
        UpdateErrorText(Quoted("", Name, pszNotValid));
        throw;
    }
}

void TImage::LoadAsBMP(const YString& Name)
{
    ReadGuarded(Name, " is not valid BMP file.",
                [&]
                {
                    ReadBMP(*this, Name);
                    // The file stores its bottom row first, while the image keeps the top row
                    // first.
                    m_Data.FlipHorizontal();
                });
}

void TImage::LoadAsTGA(const YString& Name)
{
    ReadGuarded(Name, " is not a valid TGA file.",
                [&]
                {
                    ReadTGA(*this, Name);
                    m_Data.FlipHorizontal();
                });
}

void TImage::LoadAsJPEG(const YString& Name)
{
    ReadGuarded(Name, " is not valid JPEG file.", [&] { ReadJPEG(*this, Name); });
}

void TImage::LoadAsPNG(const YString& Name)
{
    ReadGuarded(Name, " is not a valid PNG file.", [&] { ReadPNG(*this, Name); });
}

void TImage::LoadAsTIFF(const YString& Name)
{
    ReadGuarded(Name, " is not a valid TIFF file.",
                [&]
                {
                    ReadTIFF(*this, Name);
                    m_Data.FlipHorizontal();
                    uint32_t* pPixel = m_Data.m_pData;
                    // The library puts red in the low byte, where Blue() looks, so the exchanged
                    // accessors swap the two channels: 0xFF000010 becomes 0xFF100000. Alpha and
                    // green stay in place.
                    for (size_t i = 0; i < GetPixelCount(); ++i)
                        pPixel[i] = MakePixel(Alpha(pPixel[i]), Blue(pPixel[i]), Green(pPixel[i]),
                                              Red(pPixel[i]));
                });
}

// ---------------------------------------------------------------------------

void TImage::SaveAsBMP(const YString& Name) const
{
    CheckHasPixels();
    // Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and are stored in 16.
    const uint64_t Stride = (3 * uint64_t{m_Size.width} + 3) & ~3ull;
    const uint64_t FileSize = BMP_FILE_HEAD_SIZE + BMP_INFO_HEAD_SIZE + Stride * m_Size.height;
    // The size fields have 32 bits.
    if (FileSize > UINT32_MAX)
        Fail(WRITE_SIZE_LINE);
    // The vector starts as zeros, which serves the row padding and the header fields not set
    // below, among them the compression field that ReadBmpHeaders wants to be 0.
    std::vector<uint8_t> Block(FileSize);
    uint8_t* p = Block.data();
    p[0] = 'B';
    p[1] = 'M';
    PutLE32(p + 2, static_cast<uint32_t>(FileSize));
    // Where the pixels begin: right behind the two headers at byte 54, as 24-bit pixels need no
    // colour table.
    PutLE32(p + 10, BMP_FILE_HEAD_SIZE + BMP_INFO_HEAD_SIZE);
    PutLE32(p + 14, BMP_INFO_HEAD_SIZE);
    PutLE32(p + 18, m_Size.width);
    PutLE32(p + 22, m_Size.height);
    PutLE16(p + 26, 1);
    PutLE16(p + 28, 24);
    PutLE32(p + 34, static_cast<uint32_t>(Stride * m_Size.height));
    PutLE32(p + 38, 2048);
    PutLE32(p + 42, 2048);
    for (size_t y = 0; y < m_Size.height; ++y)
    {
        uint8_t* pRow = p + BMP_FILE_HEAD_SIZE + BMP_INFO_HEAD_SIZE + y * Stride;
        // Row 0 of the file is the image's last row, the reverse of the turn made on loading.
        const uint32_t* pPixel = m_Data.m_pData + (m_Size.height - 1 - y) * size_t{m_Size.width};
        for (size_t x = 0; x < m_Size.width; ++x, pRow += 3)
        {
            pRow[0] = static_cast<uint8_t>(Blue(pPixel[x]));
            pRow[1] = static_cast<uint8_t>(Green(pPixel[x]));
            pRow[2] = static_cast<uint8_t>(Red(pPixel[x]));
        }
    }
    // Opened only when the whole block is ready, so a failure before this point leaves an existing
    // file as it was.
    TFile File(Name, TFile::OPEN_WRITE_BINARY);
    File.Write(Block.data(), Block.size());
    File.Close();
}

void TImage::SaveAsTGA(const YString& Name) const
{
    CheckHasPixels();
    // The header has 16 bits for each extent.
    if (m_Size.width > UINT16_MAX || m_Size.height > UINT16_MAX)
        Fail(WRITE_SIZE_LINE);
    TGA_FILEHEAD Head;
    Head.m_ImageType = TGA_PLAIN;
    Head.m_Width = static_cast<uint16_t>(m_Size.width);
    Head.m_Height = static_cast<uint16_t>(m_Size.height);
    Head.m_PixelDepth = 32;
    // Eight alpha bits, origin at the lower left.
    Head.m_Descriptor = 8;
    TFile File(Name, TFile::OPEN_WRITE_BINARY);
    Head.Save(File);
    // Writes the bottom row first. Testing before the decrement lets the unsigned counter run from
    // height - 1 down to 0 and stop there without wrapping.
    for (size_t y = m_Size.height; y-- > 0;)
        File.Write(m_Data.m_pData + y * m_Size.width, 4 * size_t{m_Size.width});
    File.Close();
}

void TImage::SaveAsJPEG(const YString& Name, int iQuality) const
{
    TStdioFile File(Name, "wb");
    if (!File.Get())
        ThrowErrorText(Quoted("Error creating JPEG file ", Name, "."));
    // Stays false for an image without pixels, which is then reported like any other failed save.
    bool bSaved = false;
    if (HasPixels())
    {
        // The inner scope destroys the compressor before the file is closed.
        TJpegCompressor Compressor;
        bSaved = WriteJpeg(Compressor, File.Get(), m_Data.m_pData, m_Size, iQuality);
    }
    // Close comes first in the condition so that it runs whether or not the writing succeeded; it
    // also catches errors that show up only when the buffer is flushed.
    if (!File.Close() || !bSaved)
        ThrowErrorText(Quoted("Error saving JPEG file ", Name, "."));
}

void TImage::SaveAsPNG(const YString& Name) const
{
    TStdioFile File(Name, "wb");
    if (!File.Get())
        ThrowErrorText(Quoted("Error creating file ", Name, "."));
    bool bSaved = false;
    TPng Png(true);
    if (Png.IsValid() && HasPixels())
    {
        // Not const because libpng takes pointers to writable rows. The block must live until
        // WritePng returns, as Rows leads into it.
        std::vector<png_byte> Bytes = PixelsToRGBA(m_Data.m_pData, GetPixelCount());
        std::vector<png_bytep> Rows(m_Size.height);
        for (size_t y = 0; y < m_Size.height; ++y)
            Rows[y] = &Bytes[4 * y * m_Size.width];
        bSaved = WritePng(Png, File.Get(), m_Size, Rows.data());
    }
    if (!File.Close() || !bSaved)
        ThrowErrorText(Quoted("Error saving PNG file ", Name, "."));
}

void TImage::SaveAsTIFF(const YString& Name) const
{
    TTiff Tiff(Name, "w");
    if (!Tiff.Get())
        ThrowErrorText(Quoted("Error creating file ", Name, "."));
    const bool bSaved = HasPixels() && WriteTiff(Tiff.Get(), m_Data.m_pData, m_Size);
    // Closed before the result is judged, so the library finishes the file and lets go of it even
    // when an exception follows.
    Tiff.Close();
    if (!bSaved)
        ThrowErrorText(Quoted("Error saving TIFF file ", Name, "."));
}

// ---------------------------------------------------------------------------

TStream& operator>>(TStream& Stream, TImage& Image)
{
    // Width and height come first, four little-endian bytes each, in the order operator<< writes
    // them; the two operators have to be changed together.
    uint8_t Head[8];
    Stream.StreamRead(Head, sizeof(Head));
    Image.Allocate(TSize<unsigned>(GetLE32(Head), GetLE32(Head + 4)));
    // The pixels follow as plain 32-bit words without padding, straight into the block just
    // allocated for them.
    Stream.StreamRead(Image.GetDataPtr(), 4 * Image.GetPixelCount());
    return Stream;
}

TStream& operator<<(TStream& Stream, const TImage& Image)
{
    const TSize<unsigned>& Size = Image.GetSize();
    // A size without its pixels must not be written, as the reader would then wait for pixels that
    // never come. An image with a zero extent passes and consists of its 8-byte head alone.
    if (!Image.HasPixels() && Size.width && Size.height)
        Fail(NO_PIXELS_LINE);
    uint8_t Head[8];
    PutLE32(Head, Size.width);
    PutLE32(Head + 4, Size.height);
    Stream.StreamWrite(Head, sizeof(Head));
    Stream.StreamWrite(Image.GetDataPtr(), 4 * Image.GetPixelCount());
    return Stream;
}
