#ifndef IMAGE_IMAGE_H
#define IMAGE_IMAGE_H

#include "YRB_YTL/basic_bitypes.h"
#include "YRB_YTL/string_conv.h"
#include "YRB_YTL/vmatrix.h"
#include "YRB_YTL/ystring.h"

#include <cstdint>

class TStream;

// How BitBlit combines a source pixel s with the destination pixel d.
enum TBitBlitMode
{
    BBM_COPY = 1,               // d = s
    BBM_BLEND = 2,              // s over d by the alpha of s
    BBM_COPY_SOURCE_OPAQUE = 3, // d = s where s is opaque
    BBM_COPY_TARGET_OPAQUE = 4  // d = s where d is opaque
};

// A picture of 32-bit pixels 0xAARRGGBB (blue in the low byte; alpha 0xFF is
// opaque), row 0 at the top, rows without gaps. Failures add a message to the
// thread's error text and throw T_YRB_Exception; a failed allocation passes
// the memory exception on.
class TImage
{
public:
    TImage() : m_bAllocated(false) {}
    explicit TImage(const TSize<unsigned>& Size);
    explicit TImage(const YString& Name);

    TImage(const TImage&) = delete;
    TImage& operator=(const TImage&) = delete;

    // Keeps the pixels when the image already has pixels of this size; fresh
    // pixels have no defined value.
    void Allocate(const TSize<unsigned>& Size);
    // Frees the pixels; the size stays.
    void Release(bool bForce);

    bool IsAllocated() const { return m_bAllocated; }
    const TSize<unsigned>& GetSize() const { return m_Size; }
    // Storage for every pixel of the size; a released image keeps its size
    // but has none, and so has an image of zero width or height.
    bool HasPixels() const { return m_Data.m_pData != nullptr; }
    // Width x height when the image has pixels, else 0.
    size_t GetPixelCount() const;

    uint32_t* GetDataPtr() { return m_Data.m_pData; }
    const uint32_t* GetDataPtr() const { return m_Data.m_pData; }
    // Range-checked.
    uint32_t* GetDataPtr(const TPoint<unsigned>& Point);
    const uint32_t* GetDataPtr(const TPoint<unsigned>& Point) const;
    // Not range-checked.
    uint32_t GetPixel(const TPoint<unsigned>& Point) const
    {
        return m_Data.m_pData[PixelIndex(Point)];
    }
    void SetPixel(const TPoint<unsigned>& Point, uint32_t Pixel)
    {
        m_Data.m_pData[PixelIndex(Point)] = Pixel;
    }

    // Transparent black.
    void Clear();
    // Opaque white.
    void FillWhite();
    void Fill(uint32_t Pixel);

    // Right and bottom are exclusive. The source may be this image itself.
    void CreateCropped(const TImage& Source, const TRect<unsigned>& Rect);
    // Nearest neighbour. With bKeepAspect the result fits inside Size with the
    // source's proportions. bSmooth has no effect. The source may be this image.
    void CreateResized(const TImage& Source, const TSize<unsigned>& Size, bool bSmooth,
                       bool bKeepAspect);
    // Position counts from the edge the alignment names; "mid" centres and
    // ignores the position on that axis.
    TImage& BitBlit(const TImage& Source, const TPoint<unsigned>& Position, TBitBlitMode Mode,
                    const TSize<TAlignment>& Alignment);

    // By the file extension: "bmp", "jpg"/"jpeg", "tga", "tif"/"tiff", "png",
    // in any letter case. A failed load leaves the image released.
    void Load(const YString& Name);
    // iQuality (0 to 100) is used by JPEG only.
    void Save(const YString& Name, int iQuality) const;

    void LoadAsBMP(const YString& Name);
    void LoadAsTGA(const YString& Name);
    void LoadAsJPEG(const YString& Name);
    void LoadAsPNG(const YString& Name);
    void LoadAsTIFF(const YString& Name);

    void SaveAsBMP(const YString& Name) const;
    void SaveAsTGA(const YString& Name) const;
    void SaveAsJPEG(const YString& Name, int iQuality) const;
    void SaveAsPNG(const YString& Name) const;
    void SaveAsTIFF(const YString& Name) const;

private:
    size_t PixelIndex(const TPoint<unsigned>& Point) const
    {
        return static_cast<size_t>(Point.y) * m_Size.width + Point.x;
    }
    void CheckHasPixels() const;
    void CheckPoint(const TPoint<unsigned>& Point) const;
    // Replaces this image by Other, which is left released.
    void TakeOver(TImage& Other);
    // Runs a reader on a released image; on failure the image is released
    // again and the reader's "not valid" message follows the step's own.
    template <class TReader>
    void ReadGuarded(const YString& Name, const char* pszNotValid, const TReader& Read);

    bool m_bAllocated;
    TValueMatrix<uint32_t, true> m_Data;
    TSize<unsigned> m_Size;
};

// Width and height as 4 bytes each, little-endian, then the pixels as they
// lie in memory.
TStream& operator>>(TStream& Stream, TImage& Image);
TStream& operator<<(TStream& Stream, const TImage& Image);

#endif
