/*
 * Makes damaged BMP, TGA, PNG, JPEG and TIFF files, loads them and checks the error text and the
 * state the image is left in. A table pairs each case with a function that gets a valid file,
 * saved by TImage itself, and either patches it or builds bad bytes from nothing. The bytes go to
 * the temporary folder, where ExpectLoadFails loads them and compares the text with the step's
 * message and the reader's. A second test sends stored fuzz inputs down the same path. The error
 * text outlives a load, so it is read and then cleared after each one.
 */
#include "image/image.h"

#include "YRB_YTL/debug.h"
#include "YRB_YTL/exceptions.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

namespace
{

// Low byte first, as BMP and TGA store numbers: 0x1234 gives the bytes 34 12.
std::string Le16(uint16_t Value)
{
    return {static_cast<char>(Value), static_cast<char>(Value >> 8)};
}

std::string Le32(uint32_t Value)
{
    return Le16(static_cast<uint16_t>(Value)) + Le16(static_cast<uint16_t>(Value >> 16));
}

// High byte first, the order PNG uses for its lengths, dimensions and checksums.
std::string Be32(uint32_t Value)
{
    return {static_cast<char>(Value >> 24), static_cast<char>(Value >> 16),
            static_cast<char>(Value >> 8), static_cast<char>(Value)};
}

// The 54 header bytes of a BMP; its data follows.
std::string BmpHead(uint32_t Width, uint32_t Height, uint16_t Bits, uint32_t ImageSize,
                    uint32_t ColorsUsed)
{
    // The file size field stays 0 and the data offset is fixed at 54 (14 + 40 bytes), so a palette
    // has to be passed as the first part of the data. A height of 0xFFFFFFFE is -2 when read as
    // signed, which is how a BMP marks rows stored top-down.
    return "BM" + Le32(0) + Le32(0) + Le32(54) + Le32(40) + Le32(Width) + Le32(Height) + Le16(1) +
           Le16(Bits) + Le32(0) + Le32(ImageSize) + Le32(2048) + Le32(2048) + Le32(ColorsUsed) +
           Le32(0);
}

std::string TgaHead(uint8_t IDLength, uint8_t ColorMapType, uint8_t ImageType, uint16_t Width,
                    uint16_t Height, uint8_t Depth)
{
    // Adds up to the 18 bytes of a TGA header. The zeros are appended as the character '\0',
    // because a string literal "\0" would append nothing.
    return std::string{static_cast<char>(IDLength), static_cast<char>(ColorMapType),
                       static_cast<char>(ImageType)} +
           Le16(0) + Le16(0) + '\0' + Le16(0) + Le16(0) + Le16(Width) + Le16(Height) +
           static_cast<char>(Depth) + '\0';
}

std::string Half(const std::string& File)
{
    return File.substr(0, File.size() / 2);
}

// The PNG with its header claiming 60000 x 60000 pixels, the checksum mended.
std::string HugePng(const std::string& File)
{
    std::string Patched = File;
    // A PNG starts with 8 signature bytes and the 4-byte length of IHDR, so the chunk's type is at
    // 12, width at 16 and height at 20. The five bytes from 24 (bit depth to interlace) are kept,
    // which makes Head 17 bytes long.
    const std::string Head = "IHDR" + Be32(60000) + Be32(60000) + File.substr(24, 5);
    Patched.replace(12, Head.size(), Head);
    // The checksum covers the chunk's type and data but not its length, exactly the bytes in Head.
    // With a wrong one the load could fail on the checksum and never get as far as the dimensions.
    const uLong Crc = crc32(0, reinterpret_cast<const Bytef*>(Head.data()), Head.size());
    Patched.replace(12 + Head.size(), 4, Be32(static_cast<uint32_t>(Crc)));
    return Patched;
}

// One row of the table. The maker is a plain function pointer, so its lambdas can't capture
// anything and work from the valid file alone.
struct TCorruptFile
{
    const char* m_pszCase;
    const char* m_pszExtension;
    // The file made from a valid picture of the format.
    std::string (*m_pMake)(const std::string& Valid);
    // The step's message, the file's path standing for "%s"; null where the
    // library words it.
    const char* m_pszStep;
};

// Put before a step given as a bare number: "431" stands for "Failure condition at: image , 431".
const char* const IMAGE_FAILURE = "Failure condition at: image , ";

// The numbers are chosen to break one rule each. A 4-pixel row of 24 bits needs 12 bytes, but an
// image size of 8 over 2 rows leaves 4. A palette of 0x40000000 entries of 4 bytes is 2^32 bytes,
// which wraps to 0 in 32 bits. TGA packet 0x82 repeats a pixel (0x82 & 0x7F) + 1 = 3 times in an
// image of 2, and packet 0x03 promises 4 pixels, 12 bytes, where 6 follow. Strings holding zero
// bytes are given their length, or they would end at the first one.
const TCorruptFile CORRUPT_FILES[] = {
    {"BMP cut inside its header", "bmp",
     [](const std::string&) { return std::string("BM\0\0", 4); },
     "Error reading from file \"%s\"."},
    {"BMP without signature", "bmp", [](const std::string& File) { return "XY" + File.substr(2); },
     "402"},
    {"BMP of huge dimensions", "bmp",
     [](const std::string&) { return BmpHead(0x7FFFFFFF, 0x7FFFFFFF, 24, 0, 0) + "xyz"; }, "431"},
    {"BMP stored top-down", "bmp",
     [](const std::string&) { return BmpHead(2, 0xFFFFFFFE, 24, 0, 0) + std::string(16, 'x'); },
     "431"},
    {"BMP of zero height", "bmp",
     [](const std::string&) { return BmpHead(2, 0, 24, 16, 0) + std::string(16, 'x'); }, "431"},
    {"BMP stride shorter than a row", "bmp",
     [](const std::string&) { return BmpHead(4, 2, 24, 8, 0) + std::string(24, 'x'); }, "431"},
    {"BMP pixel data ending early", "bmp",
     [](const std::string& File) { return File.substr(0, File.size() - 1); }, "431"},
    {"BMP palette larger than the file", "bmp",
     [](const std::string&) { return BmpHead(1, 1, 8, 0, 0x40000000) + std::string(8, 'x'); },
     "431"},
    {"BMP palette index past the palette", "bmp",
     [](const std::string&) { return BmpHead(1, 1, 8, 0, 2) + Le32(0) + Le32(0) + Le32(5); },
     "356"},
    {"BMP 4-bit index past a short palette", "bmp",
     [](const std::string&) { return BmpHead(2, 1, 4, 0, 1) + Le32(0) + Le32(0x01); }, "356"},
    {"BMP of 2 bits per pixel", "bmp",
     [](const std::string&) { return BmpHead(1, 1, 2, 0, 0) + Le32(0); }, "455"},
    {"BMP information header past the end", "bmp",
     [](const std::string& File)
     { return File.substr(0, 14) + Le32(0x7FFFFFF0) + File.substr(18); },
     "Attempt to seek beyond file \"%s\" boundaries."},
    {"TGA cut inside its header", "tga", [](const std::string& File) { return File.substr(0, 5); },
     "Error reading from file \"%s\"."},
    {"TGA of colour-mapped type", "tga",
     [](const std::string&) { return TgaHead(0, 0, 1, 1, 1, 24) + "xyz"; }, "520"},
    {"TGA with a colour map", "tga",
     [](const std::string&) { return TgaHead(0, 1, 2, 1, 1, 24) + "xyz"; }, "522"},
    {"TGA of 8 bits per pixel", "tga",
     [](const std::string&) { return TgaHead(0, 0, 2, 1, 1, 8) + "x"; }, "524"},
    {"TGA of huge dimensions", "tga",
     [](const std::string&) { return TgaHead(0, 0, 2, 65535, 65535, 32) + "xyzw"; }, "548"},
    {"TGA run-length of huge dimensions", "tga",
     [](const std::string&) { return TgaHead(0, 0, 10, 65535, 65535, 32) + "\xFFxyzw"; }, "548"},
    {"TGA pixel data ending early", "tga", [](const std::string& File) { return Half(File); },
     "548"},
    {"TGA image ID past the end", "tga",
     [](const std::string&) { return TgaHead(200, 0, 2, 1, 1, 24) + "xyz"; },
     "Attempt to seek beyond file \"%s\" boundaries."},
    {"TGA run-length packet past the image", "tga",
     [](const std::string&) { return TgaHead(0, 0, 10, 2, 1, 24) + "\x82xyz"; }, "575"},
    {"TGA run-length data ending early", "tga",
     [](const std::string&) { return TgaHead(0, 0, 10, 4, 1, 24) + "\x03xyzxyz"; }, "330"},
    {"PNG without signature", "png", [](const std::string& File) { return "x" + File.substr(1); },
     "702"},
    {"PNG cut in half", "png", [](const std::string& File) { return Half(File); }, nullptr},
    {"PNG of huge dimensions", "png", HugePng, "721"},
    {"PNG header with a bad checksum", "png",
     [](const std::string& File) { return File.substr(0, 16) + "\x7F" + File.substr(17); },
     nullptr},
    {"JPEG cut in half", "jpg", [](const std::string& File) { return Half(File); }, nullptr},
    {"JPEG cut after its header", "jpg",
     [](const std::string& File) { return File.substr(0, 200); }, nullptr},
    {"JPEG of other bytes", "jpg", [](const std::string&) { return std::string(64, 'x'); },
     nullptr},
    {"JPEG data ending early at its end marker", "jpg",
     [](const std::string& File) { return Half(File) + "\xFF\xD9"; }, nullptr},
    {"TIFF cut in half", "tiff", [](const std::string& File) { return Half(File); },
     "File \"%s\" not found."},
    {"TIFF of other bytes", "tiff", [](const std::string&) { return std::string(64, 'x'); },
     "File \"%s\" not found."},
};

// The wording differs between readers ("not valid" or "not a valid") and has to match to the
// letter. Both "tif" and "tiff" reach the last return.
const char* NotValidMessage(const std::string& Extension)
{
    if (Extension == "bmp")
        return " is not valid BMP file.";
    if (Extension == "tga")
        return " is not a valid TGA file.";
    if (Extension == "jpg")
        return " is not valid JPEG file.";
    if (Extension == "png")
        return " is not a valid PNG file.";
    return " is not a valid TIFF file.";
}

std::string Expand(const char* pszStep, const std::string& Path)
{
    std::string Text = pszStep;
    // A step made of digits alone is a number of the image code; other text is a message in which
    // the first "%s" gives way to the path.
    if (Text.find_first_not_of("0123456789") == std::string::npos)
        return IMAGE_FAILURE + Text;
    const size_t szAt = Text.find("%s");
    return szAt == std::string::npos ? Text : Text.replace(szAt, 2, Path);
}

class CorruptImageTest : public TTempFolderTest
{
protected:
    void TearDown() override
    {
        // Cleared here too, so that text left by a test that stopped early doesn't reach the next
        // one.
        GetErrorText() = "";
        TTempFolderTest::TearDown();
    }

    // The load fails with the step's message (null: the library's own
    // words) and the reader's, and leaves the image released.
    void ExpectLoadFails(const std::string& Name, const std::string& Extension,
                         const char* pszStep)
    {
        const std::string FilePath = static_cast<const char*>(Path(Name.c_str()));
        // Starts with a 3 x 3 picture, so the checks after the load show that the failure dropped
        // the old pixels and not merely that none were made.
        TImage Image(TSize<unsigned>(3, 3));
        EXPECT_THROW(Image.Load(Path(Name.c_str())), T_YRB_Exception);
        EXPECT_FALSE(Image.IsAllocated());
        EXPECT_FALSE(Image.HasPixels());

        // Copied before the clearing below, which has to happen for each case: many cases run in
        // one test, with no TearDown between them.
        const std::string Text = static_cast<const char*>(GetErrorText());
        GetErrorText() = "";
        const std::string NotValid = "\"" + FilePath + "\"" + NotValidMessage(Extension);
        if (pszStep)
            EXPECT_EQ(Expand(pszStep, FilePath) + "\n" + NotValid, Text);
        else
        {
            // The library's own words come first.
            ASSERT_GT(Text.size(), NotValid.size() + 1);
            // Compares the end of the text alone. The check above ensures that something stands
            // before it and keeps this subtraction from wrapping below zero.
            EXPECT_EQ("\n" + NotValid, Text.substr(Text.size() - NotValid.size() - 1));
        }
    }

    std::string ValidFile(const std::string& Extension)
    {
        TImage Picture(TSize<unsigned>(40, 30));
        // Multiplying by a large odd number scatters the values (pixel 1 is 0x9E3779B1), so the
        // compressing formats find little to shorten and a cut file still has data to lose.
        for (size_t i = 0; i < Picture.GetPixelCount(); ++i)
            Picture.GetDataPtr()[i] = static_cast<uint32_t>(i * 2654435761u);
        const std::string Name = "valid." + Extension;
        Picture.Save(Path(Name.c_str()), 90);
        return ReadBytes(Name.c_str());
    }
};

// Each file fails with its step's message and the reader's own, leaves the
// image released and reads or writes nothing outside its buffers (the
// sanitizers watch the rest).
TEST_F(CorruptImageTest, EveryCorruptFileFailsCleanly)
{
    for (const TCorruptFile& Case : CORRUPT_FILES)
    {
        SCOPED_TRACE(Case.m_pszCase);
        const std::string Name = std::string("bad.") + Case.m_pszExtension;
        // The valid file is saved anew for each case, even where the maker ignores it. Cases of
        // one format overwrite the same "bad" file.
        WriteBytes(Name.c_str(), Case.m_pMake(ValidFile(Case.m_pszExtension)));
        ExpectLoadFails(Name, Case.m_pszExtension, Case.m_pszStep);
    }
}

// The image fuzz target's inputs that found faults (the first byte picks
// the format): each fails on the size its header declares, before the
// picture is allocated.
TEST_F(CorruptImageTest, FuzzInputsFailOnTheirDeclaredSize)
{
    // The order matters: the input's first byte modulo 5 is the index.
    const char* const EXTENSIONS[] = {"bmp", "tga", "jpg", "png", "tif"};
    const struct
    {
        const char* m_pszInput;
        const char* m_pszStep;
    } Inputs[] = {
        {"jpeg_65289x255_ending_at_its_end_marker", "636"},
        {"tiff_25000x25000_in_123_bytes", "760"},
    };
    for (const auto& Input : Inputs)
    {
        SCOPED_TRACE(Input.m_pszInput);
        // The folder and the name are joined as they are, so the macro has to end with a
        // separator. Binary mode keeps line-end bytes unchanged.
        std::ifstream File(std::string(YRB_IMAGE_FUZZ_INPUTS) + Input.m_pszInput, std::ios::binary);
        // The extra parentheses keep this from being parsed as a function declaration.
        const std::string Bytes((std::istreambuf_iterator<char>(File)),
                                std::istreambuf_iterator<char>());
        // A file that can't be opened gives no bytes either, and Bytes[0] below needs one.
        ASSERT_FALSE(Bytes.empty());
        // Without the cast a byte above 127 could be negative and give a negative index; 0xFF is
        // 255 here and picks index 0.
        const std::string Extension = EXTENSIONS[static_cast<unsigned char>(Bytes[0]) % 5];
        const std::string Name = "input." + Extension;
        // The first byte has done its work as the selector and isn't part of the picture file.
        WriteBytes(Name.c_str(), Bytes.substr(1));
        ExpectLoadFails(Name, Extension, Input.m_pszStep);
    }
}

} // namespace
