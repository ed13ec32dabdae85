/*
 * Moves the TGA header between its structure and a stream. Load and Save pass each member to a
 * LoadField or SaveField overload chosen by the member's type, so its declared width decides how
 * many bytes it takes in the file.
 */
#include "image/tga.h"

#include "YRB_YTL/file.h"

namespace
{

void LoadField(TStream& Stream, uint8_t& Value)
{
    Stream.StreamRead(&Value, 1);
}

void LoadField(TStream& Stream, uint16_t& Value)
{
    uint8_t Bytes[2];
    Stream.StreamRead(Bytes, sizeof(Bytes));
    // Low byte first: the bytes 0x80, 0x02 give 0x80 | 0x200 = 640.
    Value = static_cast<uint16_t>(Bytes[0] | Bytes[1] << 8);
}

void SaveField(TStream& Stream, uint8_t Value)
{
    Stream.StreamWrite(&Value, 1);
}

void SaveField(TStream& Stream, uint16_t Value)
{
    // The casts cut 640 into 0x80, then 0x02.
    const uint8_t Bytes[2] = {static_cast<uint8_t>(Value), static_cast<uint8_t>(Value >> 8)};
    Stream.StreamWrite(Bytes, sizeof(Bytes));
}

} // namespace

void TGA_FILEHEAD::Load(TStream& Stream)
{
    // Position alone identifies a field in the stream, so this order must match the one in Save.
    LoadField(Stream, m_IDLength);
    LoadField(Stream, m_ColorMapType);
    LoadField(Stream, m_ImageType);
    LoadField(Stream, m_ColorMapFirst);
    LoadField(Stream, m_ColorMapLength);
    LoadField(Stream, m_ColorMapEntrySize);
    LoadField(Stream, m_XOrigin);
    LoadField(Stream, m_YOrigin);
    LoadField(Stream, m_Width);
    LoadField(Stream, m_Height);
    LoadField(Stream, m_PixelDepth);
    LoadField(Stream, m_Descriptor);
}

void TGA_FILEHEAD::Save(TStream& Stream) const
{
    SaveField(Stream, m_IDLength);
    SaveField(Stream, m_ColorMapType);
    SaveField(Stream, m_ImageType);
    SaveField(Stream, m_ColorMapFirst);
    SaveField(Stream, m_ColorMapLength);
    SaveField(Stream, m_ColorMapEntrySize);
    SaveField(Stream, m_XOrigin);
    SaveField(Stream, m_YOrigin);
    SaveField(Stream, m_Width);
    SaveField(Stream, m_Height);
    SaveField(Stream, m_PixelDepth);
    SaveField(Stream, m_Descriptor);
}
