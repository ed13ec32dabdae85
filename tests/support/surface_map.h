#ifndef TESTS_SUPPORT_SURFACE_MAP_H
#define TESTS_SUPPORT_SURFACE_MAP_H

// Test surfaces and their pixels as ASCII maps. Header-only: only the toolkit's
// tests link SDL.

#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

struct TSurfaceDeleter
{
    void operator()(SDL_Surface* pSurface) const { SDL_FreeSurface(pSurface); }
};
using TSurfacePtr = std::unique_ptr<SDL_Surface, TSurfaceDeleter>;

// One symbol of a map and its colour 0x00BBGGRR.
struct TMapSymbol
{
    char m_cSymbol;
    unsigned m_uColor;
};

namespace surface_map_detail
{

inline Uint32 MapColor(const SDL_Surface* pSurface, unsigned uColor)
{
    return SDL_MapRGB(pSurface->format, uColor & 0xFF, (uColor >> 8) & 0xFF, (uColor >> 16) & 0xFF);
}

} // namespace surface_map_detail

// A zeroed (black) software surface of 8, 16 (565), 24 or 32 bits. The 8-bit
// palette is a grey ramp (index = grey level) with pure red, green, blue,
// yellow, cyan and magenta at indices 1 to 6, so that those colours and every
// grey map exactly.
inline TSurfacePtr CreateTestSurface(int iBPP, int iWidth, int iHeight)
{
    Uint32 RMask = 0, GMask = 0, BMask = 0;
    if (iBPP == 16)
    {
        RMask = 0xF800;
        GMask = 0x07E0;
        BMask = 0x001F;
    }
    else if (iBPP > 16)
    {
        RMask = 0xFF0000;
        GMask = 0x00FF00;
        BMask = 0x0000FF;
    }
    TSurfacePtr Surface(
        SDL_CreateRGBSurface(SDL_SWSURFACE, iWidth, iHeight, iBPP, RMask, GMask, BMask, 0));
    if (Surface && iBPP == 8)
    {
        SDL_Color Colors[256];
        for (int i = 0; i < 256; ++i)
            Colors[i] = SDL_Color{Uint8(i), Uint8(i), Uint8(i), 0};
        const SDL_Color Pure[] = {{255, 0, 0, 0},   {0, 255, 0, 0},   {0, 0, 255, 0},
                                  {255, 255, 0, 0}, {0, 255, 255, 0}, {255, 0, 255, 0}};
        std::memcpy(Colors + 1, Pure, sizeof(Pure));
        SDL_SetColors(Surface.get(), Colors, 0, 256);
    }
    return Surface;
}

inline Uint32 ReadRawPixel(const SDL_Surface* pSurface, int x, int y)
{
    const uint8_t* pByte = static_cast<const uint8_t*>(pSurface->pixels) + y * pSurface->pitch +
                           x * pSurface->format->BytesPerPixel;
    Uint32 Pixel = 0;
    std::memcpy(&Pixel, pByte, pSurface->format->BytesPerPixel); // little-endian host
    return Pixel;
}

// The region's pixels, one line per row, each ending in "\n". A pixel shows
// the first symbol whose colour maps to its value, else '?'.
inline std::string SurfaceMap(const SDL_Surface* pSurface, const std::vector<TMapSymbol>& Legend,
                              SDL_Rect Region)
{
    std::string Map;
    for (int y = Region.y; y < Region.y + Region.h; ++y)
    {
        for (int x = Region.x; x < Region.x + Region.w; ++x)
        {
            char cSymbol = '?';
            for (const TMapSymbol& Symbol : Legend)
                if (surface_map_detail::MapColor(pSurface, Symbol.m_uColor) ==
                    ReadRawPixel(pSurface, x, y))
                {
                    cSymbol = Symbol.m_cSymbol;
                    break;
                }
            Map += cSymbol;
        }
        Map += '\n';
    }
    return Map;
}

inline std::string SurfaceMap(const SDL_Surface* pSurface, const std::vector<TMapSymbol>& Legend)
{
    return SurfaceMap(pSurface, Legend, SDL_Rect{0, 0, Uint16(pSurface->w), Uint16(pSurface->h)});
}

// Paints a map (rows separated by "\n") from the top-left corner, clip ignored.
inline void PaintMap(SDL_Surface* pSurface, const std::vector<TMapSymbol>& Legend,
                     const std::string& Map)
{
    int x = 0;
    int y = 0;
    for (char cSymbol : Map)
    {
        if (cSymbol == '\n')
        {
            x = 0;
            ++y;
            continue;
        }
        for (const TMapSymbol& Symbol : Legend)
            if (Symbol.m_cSymbol == cSymbol)
            {
                uint8_t* pByte = static_cast<uint8_t*>(pSurface->pixels) + y * pSurface->pitch +
                                 x * pSurface->format->BytesPerPixel;
                const Uint32 Pixel = surface_map_detail::MapColor(pSurface, Symbol.m_uColor);
                std::memcpy(pByte, &Pixel, pSurface->format->BytesPerPixel);
            }
        ++x;
    }
}

#endif
