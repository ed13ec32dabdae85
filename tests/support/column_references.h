#ifndef TESTS_SUPPORT_COLUMN_REFERENCES_H
#define TESTS_SUPPORT_COLUMN_REFERENCES_H

// The measurement view's radargram columns written as they read: every pixel
// sums its background window anew and maps its grey through SDL. The
// renderer tests check the unit against it and the benchmarks in bench/ time
// the unit against it; header only.

#include "app/comdefs.h"
#include "app/custom_controls.h"
#include "app/data_buffer.h"

#include <SDL.h>

#include <algorithm>
#include <cstddef>

namespace reference
{

inline bool IsEmptyTrace(const TDataBuffer& Ring, unsigned uTrace, unsigned uRows)
{
    if (uRows < 30)
        return false;
    const float* pSlot = Ring.GetSlot(uTrace);
    const unsigned q = (uRows - 30) / 4;
    for (unsigned uSample : {0u, 20u, q, 2 * q, 3 * q})
        if (pSlot[uSample] != 0.0f)
            return false;
    return true;
}

// The colour index of sample uRow of trace uTrace.
inline unsigned TraceColorIndex(const TDataBuffer& Ring, unsigned uTrace, unsigned uRow,
                                unsigned uTotal, unsigned uRows, unsigned uHalf, float fGain,
                                const float* pTimeGain)
{
    float fValue = Ring.GetSlot(uTrace)[uRow];
    if (uHalf != 0 && !IsEmptyTrace(Ring, uTrace, uRows))
    {
        const unsigned uFirst = uTrace > uHalf ? uTrace - uHalf : 0;
        const unsigned uEnd = std::min(uTotal, uTrace + uHalf + 1);
        float fSum = 0.0f;
        unsigned uFull = 0;
        for (unsigned u = uFirst; u < uEnd; ++u)
        {
            fSum += Ring.GetSlot(u)[uRow];
            uFull += !IsEmptyTrace(Ring, u, uRows);
        }
        if (uFull > 1)
            fValue -= fSum * g_FloatDivisors[uFull];
    }
    fValue = std::clamp(fValue * (fGain * pTimeGain[uRow]), -1.0f, 1.0f);
    return static_cast<unsigned>((fValue + 1.0f) * 127.5f);
}

// The columns of [uFirst, uLast) in a screen buffer of T.
template <class T>
void RenderTraces(T* pScreenBuffer, const TDataBuffer& Ring, unsigned uFirst, unsigned uLast,
                  unsigned uTotal, unsigned uRows, unsigned uHalf, float fGain,
                  const float* pTimeGain, const unsigned* pPalette, const SDL_PixelFormat* pFormat)
{
    for (unsigned uTrace = uFirst; uTrace < uLast; ++uTrace)
        for (unsigned uRow = 0; uRow < uRows; ++uRow)
        {
            const unsigned c =
                TraceColorIndex(Ring, uTrace, uRow, uTotal, uRows, uHalf, fGain, pTimeGain);
            const Uint32 Pixel = pPalette ? pPalette[c]
                                          : SDL_MapRGB(const_cast<SDL_PixelFormat*>(pFormat),
                                                       Uint8(c), Uint8(c), Uint8(c));
            pScreenBuffer[static_cast<size_t>(uRow) * SB_WIDTH + (uTrace & (SB_WIDTH - 1))] =
                static_cast<T>(Pixel);
        }
}

} // namespace reference

#endif
