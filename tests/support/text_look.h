#ifndef TESTS_SUPPORT_TEXT_LOOK_H
#define TESTS_SUPPORT_TEXT_LOOK_H

// The look of texts on a picture grabbed from the display: what a text
// leaves inside a region (its background, its contrast against it, the
// bounds of its ink), and whether it stands there clearly and uncut.

#include "YRB_YTL/basic_bitypes.h"
#include "image/image.h"

#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>

// Outdoor legibility: texts reach 7:1 against what lies under them.
const double MIN_TEXT_CONTRAST = 7.0;

// Pixels of a grabbed picture are 0x00RRGGBB.
inline uint32_t RGB(const TImage& Picture, int x, int y)
{
    return Picture.GetPixel(TPoint<unsigned>(static_cast<unsigned>(x), static_cast<unsigned>(y))) &
           0xFFFFFF;
}

// The relative luminance of a colour for people, from its sRGB channels.
inline double Luminance(uint32_t uColor)
{
    double dL = 0;
    const double Weights[3] = {0.0722, 0.7152, 0.2126}; // blue, green, red
    for (int i = 0; i < 3; ++i)
    {
        const double c = ((uColor >> (8 * i)) & 0xFF) / 255.0;
        dL += Weights[i] * (c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
    return dL;
}

inline double Contrast(uint32_t uA, uint32_t uB)
{
    const double dA = Luminance(uA) + 0.05;
    const double dB = Luminance(uB) + 0.05;
    return dA > dB ? dA / dB : dB / dA;
}

// What a text leaves inside a region: the region's own background (its most
// common colour), the contrast of the text's strongest pixel against it and
// the bounds of every pixel that differs from it.
struct TInk
{
    uint32_t m_uBackground = 0;
    double m_dContrast = 1;
    TRect<int> m_Bounds;
};

inline uint32_t MostCommonColor(const TImage& Picture, const TRect<int>& Region)
{
    std::map<uint32_t, size_t> Counts;
    for (int y = Region.top; y < Region.bottom; ++y)
        for (int x = Region.left; x < Region.right; ++x)
            ++Counts[RGB(Picture, x, y)];
    auto Most = Counts.begin();
    for (auto Iter = Counts.begin(); Iter != Counts.end(); ++Iter)
        if (Iter->second > Most->second)
            Most = Iter;
    return Most->first;
}

inline TInk InkOf(const TImage& Picture, const TRect<int>& Region)
{
    TInk Ink;
    Ink.m_uBackground = MostCommonColor(Picture, Region);
    bool bFound = false;
    for (int y = Region.top; y < Region.bottom; ++y)
        for (int x = Region.left; x < Region.right; ++x)
        {
            const uint32_t uColor = RGB(Picture, x, y);
            if (uColor == Ink.m_uBackground)
                continue;
            Ink.m_dContrast = std::max(Ink.m_dContrast, Contrast(uColor, Ink.m_uBackground));
            const TRect<int> Pixel(x, y, x + 1, y + 1);
            if (!bFound)
                Ink.m_Bounds = Pixel;
            Ink.m_Bounds.left = std::min(Ink.m_Bounds.left, x);
            Ink.m_Bounds.top = std::min(Ink.m_Bounds.top, y);
            Ink.m_Bounds.right = std::max(Ink.m_Bounds.right, x + 1);
            Ink.m_Bounds.bottom = std::max(Ink.m_Bounds.bottom, y + 1);
            bFound = true;
        }
    return Ink;
}

// A text shown in full: clearly against its background and clear of the
// region's sides, where a text too long for it would be cut.
inline void ExpectClearText(const TImage& Picture, const TRect<int>& Region, const char* pszWhat)
{
    SCOPED_TRACE(pszWhat);
    const TInk Ink = InkOf(Picture, Region);
    ASSERT_TRUE(Ink.m_Bounds.IsValid()) << "no text in " << RectText(Region);
    EXPECT_GE(Ink.m_dContrast, MIN_TEXT_CONTRAST);
    EXPECT_GT(Ink.m_Bounds.left, Region.left) << RectText(Ink.m_Bounds);
    EXPECT_LT(Ink.m_Bounds.right, Region.right) << RectText(Ink.m_Bounds);
}

#endif
