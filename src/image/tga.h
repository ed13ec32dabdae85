#ifndef IMAGE_TGA_H
#define IMAGE_TGA_H

#include <cstdint>

class TStream;

// The 18-byte header that opens every TGA file. It is moved field by field,
// little-endian, so the layout of the structure in memory does not matter.
struct TGA_FILEHEAD
{
    // Length of the image ID that follows the header.
    uint8_t m_IDLength = 0;
    // 0: no colour map.
    uint8_t m_ColorMapType = 0;
    // 2: uncompressed true colour, 10: run-length-encoded true colour.
    uint8_t m_ImageType = 0;
    uint16_t m_ColorMapFirst = 0;
    uint16_t m_ColorMapLength = 0;
    uint8_t m_ColorMapEntrySize = 0;
    uint16_t m_XOrigin = 0;
    uint16_t m_YOrigin = 0;
    uint16_t m_Width = 0;
    uint16_t m_Height = 0;
    uint8_t m_PixelDepth = 0;
    // Low three bits: alpha bits per pixel; the bits above give the origin corner.
    uint8_t m_Descriptor = 0;

    void Load(TStream& Stream);
    void Save(TStream& Stream) const;
};

#endif
