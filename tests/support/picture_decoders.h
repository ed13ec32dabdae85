#ifndef TESTS_SUPPORT_PICTURE_DECODERS_H
#define TESTS_SUPPORT_PICTURE_DECODERS_H

// Picture files read back through the format libraries themselves (libpng,
// libjpeg, libtiff), not through the program's image library, so that a file
// the program writes is shown to be one that other readers take. For test
// programs that link the image library (which brings the three libraries).

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Rows top first, three bytes per pixel (red, green, blue); empty with the
// reason when the file could not be decoded.
struct TDecodedPicture
{
    unsigned m_uWidth = 0;
    unsigned m_uHeight = 0;
    std::vector<uint8_t> m_RGB;
    std::string m_Error;

    bool IsValid() const { return m_Error.empty() && !m_RGB.empty(); }
    // 0xRRGGBB of a pixel.
    uint32_t At(unsigned x, unsigned y) const
    {
        const uint8_t* p = &m_RGB[(size_t(y) * m_uWidth + x) * 3];
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
};

inline TDecodedPicture DecodePNG(const std::string& Path)
{
    TDecodedPicture Picture;
    png_image Image{};
    Image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&Image, Path.c_str()))
    {
        Picture.m_Error = Image.message;
        return Picture;
    }
    Image.format = PNG_FORMAT_RGB;
    Picture.m_uWidth = Image.width;
    Picture.m_uHeight = Image.height;
    Picture.m_RGB.resize(PNG_IMAGE_SIZE(Image));
    if (!png_image_finish_read(&Image, nullptr, Picture.m_RGB.data(), 0, nullptr))
    {
        Picture.m_Error = Image.message;
        Picture.m_RGB.clear();
    }
    png_image_free(&Image);
    return Picture;
}

namespace picture_decoders_detail
{

struct TJpegError
{
    jpeg_error_mgr m_Manager;
    jmp_buf m_Jump;
    char m_szText[JMSG_LENGTH_MAX];
};

inline void JpegFailed(j_common_ptr pInfo)
{
    TJpegError* pError = reinterpret_cast<TJpegError*>(pInfo->err);
    pInfo->err->format_message(pInfo, pError->m_szText);
    longjmp(pError->m_Jump, 1);
}

// Apart from DecodeJPEG, so that no object with a destructor lives in the
// frame that setjmp returns to.
inline bool ReadJpeg(FILE* pFile, TDecodedPicture& Picture, TJpegError& Error)
{
    jpeg_decompress_struct Info;
    Info.err = jpeg_std_error(&Error.m_Manager);
    Error.m_Manager.error_exit = JpegFailed;
    if (setjmp(Error.m_Jump))
    {
        jpeg_destroy_decompress(&Info);
        return false;
    }
    jpeg_create_decompress(&Info);
    jpeg_stdio_src(&Info, pFile);
    jpeg_read_header(&Info, TRUE);
    Info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&Info);
    Picture.m_uWidth = Info.output_width;
    Picture.m_uHeight = Info.output_height;
    Picture.m_RGB.resize(size_t(Info.output_width) * Info.output_height * 3);
    while (Info.output_scanline < Info.output_height)
    {
        JSAMPROW Row = &Picture.m_RGB[size_t(Info.output_scanline) * Info.output_width * 3];
        jpeg_read_scanlines(&Info, &Row, 1);
    }
    jpeg_finish_decompress(&Info);
    jpeg_destroy_decompress(&Info);
    return true;
}

} // namespace picture_decoders_detail

inline TDecodedPicture DecodeJPEG(const std::string& Path)
{
    TDecodedPicture Picture;
    FILE* pFile = fopen(Path.c_str(), "rb");
    if (!pFile)
    {
        Picture.m_Error = "cannot open " + Path;
        return Picture;
    }
    picture_decoders_detail::TJpegError Error{};
    if (!picture_decoders_detail::ReadJpeg(pFile, Picture, Error))
    {
        Picture.m_Error = Error.m_szText;
        Picture.m_RGB.clear();
    }
    fclose(pFile);
    return Picture;
}

inline TDecodedPicture DecodeTIFF(const std::string& Path)
{
    TDecodedPicture Picture;
    TIFF* pTiff = TIFFOpen(Path.c_str(), "r");
    if (!pTiff)
    {
        Picture.m_Error = "cannot open " + Path;
        return Picture;
    }
    uint32_t uWidth = 0, uHeight = 0;
    TIFFGetField(pTiff, TIFFTAG_IMAGEWIDTH, &uWidth);
    TIFFGetField(pTiff, TIFFTAG_IMAGELENGTH, &uHeight);
    std::vector<uint32_t> Pixels(size_t(uWidth) * uHeight);
    if (!TIFFReadRGBAImageOriented(pTiff, uWidth, uHeight, Pixels.data(), ORIENTATION_TOPLEFT, 0))
        Picture.m_Error = "cannot decode " + Path;
    else
    {
        Picture.m_uWidth = uWidth;
        Picture.m_uHeight = uHeight;
        for (const uint32_t uPixel : Pixels)
            Picture.m_RGB.insert(
                Picture.m_RGB.end(),
                {uint8_t(TIFFGetR(uPixel)), uint8_t(TIFFGetG(uPixel)), uint8_t(TIFFGetB(uPixel))});
    }
    TIFFClose(pTiff);
    return Picture;
}

#endif
