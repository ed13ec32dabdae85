/*
 * Clips and rasterises runs, slanted lines, circles, fills and frames into the pixels of an SDL
 * surface. Horizontal and vertical runs, solid or dashed, go through DrawRun, which cuts them to
 * the clip rectangle and then writes them with the pixel type of the surface's depth; circles are
 * built from such runs too. Slanted lines are stepped by TLineWalk and test each pixel against the
 * clip rectangle instead. Direct pixel access needs the surface lock, while display updates go
 * through UpdateSDL_Rect, which belongs after the lock is released and also reports to one
 * observer kept in a global.
 */
#include "YRB_SDL/sdl_draw.h"

#include "YRB_SDL/sdl_consts.h"
#include "YRB_SDL/sdl_device_globals.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

using namespace sdl_draw_detail;

namespace
{

const char* const LINE_DEPTH_ERROR = "Unsupported SDL surface color depth for line rendering.";

// Which pixels of a horizontal or vertical run are set: those whose phase is
// below the dash, the phase counting up to the period and wrapping to 0.
struct TDashPattern
{
    unsigned m_uDash;
    unsigned m_uPeriod;
    // Position within the period of the run's first pixel; kept below the period, which must not
    // be 0.
    unsigned m_uPhase;
};

// With a period of 1 the phase returns to 0 after each pixel and is always below the dash, so no
// pixel is left out.
const TDashPattern SOLID_PATTERN = {1, 1, 0};

TDashPattern MakeDashPattern(unsigned uLength, unsigned uDash, unsigned uGap, bool bAnchorAtEnd)
{
    const unsigned uPeriod = uDash + uGap;
    // Chosen so that the last pixel gets phase uDash - 1. For length 7, dash 3 and gap 2 the phase
    // is (5 + 3 - 2) % 5 = 1, and the pixels run through 1 2 3 4 0 1 2. Adding the period before
    // subtracting keeps the unsigned value from going below 0.
    const unsigned uPhase = bAnchorAtEnd ? (uPeriod + uDash - uLength % uPeriod) % uPeriod : 0;
    return TDashPattern{uDash, uPeriod, uPhase};
}

// Cuts the run to the clip rectangle; false when no pixel remains. A start
// moved forward takes the pattern along, so the dashes keep their places.
bool ClipRun(const TRect<int>& Clip, bool bVertical, IPOINT& Start, unsigned& uLength,
             TDashPattern& Pattern)
{
    // The fixed coordinate decides first: a row or column outside the clip rectangle loses the
    // whole run.
    const int iAcross = bVertical ? Start.x : Start.y;
    if (iAcross < (bVertical ? Clip.left : Clip.top) ||
        iAcross >= (bVertical ? Clip.right : Clip.bottom))
        return false;
    // A reference into Start, so that moving it below moves the caller's start point.
    int& iAlong = bVertical ? Start.y : Start.x;
    const int iFirst = bVertical ? Clip.top : Clip.left;
    const int iEnd = bVertical ? Clip.bottom : Clip.right;
    if (iAlong < iFirst)
    {
        // Subtracted in 64 bits because a start far on the negative side could overflow an int.
        const unsigned uSkipped = static_cast<unsigned>(static_cast<int64_t>(iFirst) - iAlong);
        if (uSkipped >= uLength)
            return false;
        uLength -= uSkipped;
        // Both terms are below the period, so the sum is reduced by one modulo. With period 5,
        // phase 3 and 4 skipped pixels, the new first pixel has phase 7 % 5 = 2, just as it had
        // before the cut.
        Pattern.m_uPhase = (Pattern.m_uPhase + uSkipped % Pattern.m_uPeriod) % Pattern.m_uPeriod;
        iAlong = iFirst;
    }
    if (iAlong >= iEnd)
        return false;
    // Compares the length with the room left rather than adding it to the start, which could
    // overflow for a very long run. The room is at least 1 here, so a result of 0 means the length
    // came in as 0.
    uLength = std::min(uLength, static_cast<unsigned>(iEnd - iAlong));
    return uLength != 0;
}

// Makes no bounds test of its own: start and length must already have been through ClipRun, and
// the surface must be locked if SDL requires it.
template <class T>
void WriteRun(SDL_Surface* pSurface, IPOINT Start, unsigned uLength, bool bVertical,
              TDashPattern Pattern, Uint32 Pixel)
{
    uint8_t* pByte = reinterpret_cast<uint8_t*>(GetPixelPtr<T>(pSurface, Start.x, Start.y));
    // The step is in bytes, hence the byte pointer: the pitch may include padding and need not be
    // a multiple of the pixel size times the width.
    const ptrdiff_t Step = bVertical ? pSurface->pitch : static_cast<ptrdiff_t>(sizeof(T));
    for (unsigned u = 0; u < uLength; ++u, pByte += Step)
    {
        // Pixels in a gap keep what the surface held before.
        if (Pattern.m_uPhase < Pattern.m_uDash)
            *reinterpret_cast<T*>(pByte) = static_cast<T>(Pixel);
        if (++Pattern.m_uPhase == Pattern.m_uPeriod)
            Pattern.m_uPhase = 0;
    }
}

// The depth matters only when some pixel survives the clipping.
void DrawRun(SDL_Surface* pSurface, IPOINT Start, unsigned uLength, bool bVertical,
             TDashPattern Pattern, Uint32 Pixel)
{
    // ClipRun changes the local copies of start, length and pattern, and the writer below relies
    // on those cut values.
    if (!ClipRun(GetSDL_ClipRect(pSurface), bVertical, Start, uLength, Pattern))
        return;
    // The lambda's argument carries only a type; its value is not used.
    SwitchOnPixelType(
        pSurface, LINE_DEPTH_ERROR,
        [&](auto PixelType)
        { WriteRun<decltype(PixelType)>(pSurface, Start, uLength, bVertical, Pattern, Pixel); });
}

// The lines without a minor axis: nothing for a single point, else a solid
// run from the smaller coordinate. False for every other line.
bool DrawAxisLine(SDL_Surface* pSurface, const TPoint<int>& From, const TPoint<int>& To,
                  unsigned uColor)
{
    if (From.y == To.y)
    {
        // Both ends count, hence the + 1: from x = 3 to x = 7 the run is 5 pixels long.
        if (From.x != To.x)
            DrawSDL_HLineNoLock(pSurface, IPOINT(std::min(From.x, To.x), From.y),
                                static_cast<unsigned>(std::abs(To.x - From.x)) + 1, uColor);
        // Also answers true for a single point, which keeps it away from the callers' general
        // path, where the antialiased line divides by the major distance.
        return true;
    }
    if (From.x != To.x)
        return false;
    DrawSDL_VLineNoLock(pSurface, IPOINT(From.x, std::min(From.y, To.y)),
                        static_cast<unsigned>(std::abs(To.y - From.y)) + 1, uColor);
    return true;
}

// Walks a line along its major axis (y when it is steeper than 45 degrees),
// the minor axis following one step whenever the error counter reaches the
// given span.
class TLineWalk
{
public:
    // The axis is settled first, and the initialisers after it depend on it. From (2, 3) to (5,
    // 10) the distances are 3 and 7, so y is major and runs from 3 to 10, x is minor and starts at
    // 2. At exactly 45 degrees x is the major axis.
    TLineWalk(const TPoint<int>& From, const TPoint<int>& To)
        : m_bYMajor(std::abs(To.x - From.x) < std::abs(To.y - From.y)),
          m_iMajor(m_bYMajor ? From.y : From.x), m_iMinor(m_bYMajor ? From.x : From.y),
          m_iMajorEnd(m_bYMajor ? To.y : To.x), m_iMajorStep(m_iMajorEnd < m_iMajor ? -1 : 1),
          m_iMinorStep((m_bYMajor ? To.x < From.x : To.y < From.y) ? -1 : 1),
          m_uMajorDiff(static_cast<unsigned>(std::abs(m_iMajorEnd - m_iMajor))),
          m_uMinorDiff(static_cast<unsigned>(std::abs(m_bYMajor ? To.x - From.x : To.y - From.y)))
    {
    }

    TPoint<int> GetPoint() const { return MakePoint(m_iMinor); }
    // The pixel one step further along the minor axis, toward the end point.
    TPoint<int> GetMinorNeighbour() const { return MakePoint(m_iMinor + m_iMinorStep); }
    // How far the line has moved toward the next minor step, in parts of the span given to Step.
    unsigned GetError() const { return m_uError; }
    unsigned GetMajorDiff() const { return m_uMajorDiff; }
    unsigned GetMinorDiff() const { return m_uMinorDiff; }

    // False at the end point.
    bool Step(unsigned uErrorStep, unsigned uSpan)
    {
        // Tested before moving, so a do-while loop around Step handles the end point once and then
        // stops.
        if (m_iMajor == m_iMajorEnd)
            return false;
        // The error step must not exceed the span. The counter is below the span on entry, so the
        // sum stays below twice the span and a single subtraction brings it back into range.
        m_uError += uErrorStep;
        if (m_uError >= uSpan)
        {
            m_uError -= uSpan;
            m_iMinor += m_iMinorStep;
        }
        m_iMajor += m_iMajorStep;
        return true;
    }

private:
    // Turns major and minor back into x and y.
    TPoint<int> MakePoint(int iMinor) const
    {
        return m_bYMajor ? TPoint<int>(iMinor, m_iMajor) : TPoint<int>(m_iMajor, iMinor);
    }

    // Declared before the coordinates because members are initialised in declaration order and
    // their initialisers read it.
    bool m_bYMajor;
    int m_iMajor;
    int m_iMinor;
    int m_iMajorEnd;
    int m_iMajorStep;
    int m_iMinorStep;
    unsigned m_uMajorDiff;
    unsigned m_uMinorDiff;
    unsigned m_uError = 0;
};

struct TRGB
{
    int m_iRed;
    int m_iGreen;
    int m_iBlue;
};

TRGB SplitColor(unsigned uColor)
{
    // Red is the lowest byte: 0x00112233 gives red 0x33, green 0x22 and blue 0x11. The top byte is
    // dropped.
    return TRGB{static_cast<int>(uColor & 0xFF), static_cast<int>((uColor >> 8) & 0xFF),
                static_cast<int>((uColor >> 16) & 0xFF)};
}

// iWeight in 1/1024; the shift rounds toward minus infinity both ways.
Uint8 BlendComponent(Uint8 Old, int iTarget, int iWeight)
{
    // From 100 toward 200 at weight 512 this adds 51200 >> 10 = 50 and gives 150. Weight 0 keeps
    // the old value and 1024 gives the target exactly; in between the result lies between the two,
    // so the cast loses nothing. Weights outside 0 to 1024 would break that.
    return static_cast<Uint8>(Old + (((iTarget - Old) * iWeight) >> 10));
}

template <class T>
void BlendPixel(const SDL_PixelFormat* pFormat, T* pPixel, const TRGB& Target, int iWeight)
{
    Uint8 Red, Green, Blue;
    // The stored pixel is in the surface's own format, so it is unpacked to 8-bit components,
    // blended there and mapped back.
    SDL_GetRGB(*pPixel, pFormat, &Red, &Green, &Blue);
    *pPixel = static_cast<T>(SDL_MapRGB(pFormat, BlendComponent(Red, Target.m_iRed, iWeight),
                                        BlendComponent(Green, Target.m_iGreen, iWeight),
                                        BlendComponent(Blue, Target.m_iBlue, iWeight)));
}

template <class T>
void BlendPixelIfInside(SDL_Surface* pSurface, const TRect<int>& Clip, const TPoint<int>& Point,
                        const TRGB& Target, int iWeight)
{
    // Tested for each pixel, since the two pixels of an antialiased step can lie on different
    // sides of the clip edge.
    if (IsInside(Clip, Point.x, Point.y))
        BlendPixel(pSurface->format, GetPixelPtr<T>(pSurface, Point.x, Point.y), Target, iWeight);
}

template <class T>
void BlendRect(SDL_Surface* pSurface, const TRect<int>& Rect, const TRGB& Target, int iWeight)
{
    // The rectangle must already be cut to the surface; the loops write without a further test.
    for (int y = Rect.top; y < Rect.bottom; ++y)
    {
        T* pPixel = GetPixelPtr<T>(pSurface, Rect.left, y);
        for (int x = Rect.left; x < Rect.right; ++x, ++pPixel)
            BlendPixel(pSurface->format, pPixel, Target, iWeight);
    }
}

// The 2 x 2 block of SetPixel, its colour already mapped.
void PlotBlock(SDL_Surface* pSurface, int x, int y, Uint32 Pixel)
{
    // Each row is clipped on its own, so a block across the clip edge is cut, not dropped: with x
    // one left of the edge, only column x + 1 is drawn.
    DrawRun(pSurface, IPOINT(x, y - 1), 2, false, SOLID_PATTERN, Pixel);
    DrawRun(pSurface, IPOINT(x, y), 2, false, SOLID_PATTERN, Pixel);
}

// The midpoint circle's steps in the first octant, from the top point on;
// Visit(x, y) follows every step.
template <class TVisit> void WalkCircle(int iRadius, TVisit Visit)
{
    // Integer additions replace the circle equation: ddF_x stays 2x + 1 and ddF_y stays -2y, and
    // the sign of f tells whether y must drop. Radius 5 visits (1, 5), (2, 5), (3, 4) and (4, 3).
    // The last step may pass the diagonal, and the start (0, radius) is not visited, so callers
    // draw the axis points themselves.
    int f = 1 - iRadius;
    int ddF_x = 1;
    int ddF_y = -2 * iRadius;
    int x = 0;
    int y = iRadius;
    while (x < y)
    {
        if (f >= 0)
        {
            --y;
            ddF_y += 2;
            f += ddF_y;
        }
        ++x;
        ddF_x += 2;
        f += ddF_x;
        Visit(x, y);
    }
}

// The length must not be negative, since it is cast to unsigned; 0 draws nothing.
void DrawHRun(SDL_Surface* pSurface, int x, int y, int iLength, Uint32 Pixel)
{
    DrawRun(pSurface, IPOINT(x, y), static_cast<unsigned>(iLength), false, SOLID_PATTERN, Pixel);
}

void FillLimited(SDL_Surface* pSurface, TRect<int> Rect, const TRect<int>* pLimit, unsigned uColor,
                 bool bUpdate)
{
    // A null limit means no limit. The rectangle is a copy, so cutting it leaves the caller's box
    // alone; FillSDL_Image then cuts it to the clip rectangle as well.
    if (pLimit)
    {
        Rect &= *pLimit;
        if (!Rect.IsValid())
            return;
    }
    FillSDL_Image(pSurface, Rect, uColor, bUpdate);
}

void DrawEmbossedSDL_Rect(SDL_Surface* pSurface, const TRect<int>& Box, const TRect<int>* pLimit,
                          unsigned uColor, unsigned uTopLeftColor, unsigned uBottomRightColor,
                          bool bUpdate)
{
    // Inside and edges tile the box without overlap. For a box from (0, 0) to (10, 6) the inside
    // is (1, 1)-(9, 5), the top (0, 0)-(9, 1), the left (0, 1)-(1, 5), the right (9, 0)-(10, 5)
    // and the bottom (0, 5)-(10, 6).
    const int L = Box.left;
    const int T = Box.top;
    const int R = Box.right;
    const int B = Box.bottom;
    if (uColor != UINT_MAX)
        FillLimited(pSurface, TRect<int>(L + 1, T + 1, R - 1, B - 1), pLimit, uColor, bUpdate);
    FillLimited(pSurface, TRect<int>(L, T, R - 1, T + 1), pLimit, uTopLeftColor, bUpdate);
    FillLimited(pSurface, TRect<int>(L, T + 1, L + 1, B - 1), pLimit, uTopLeftColor, bUpdate);
    // The bottom-right edges own the top-right and bottom-left corner pixels.
    FillLimited(pSurface, TRect<int>(R - 1, T, R, B - 1), pLimit, uBottomRightColor, bUpdate);
    FillLimited(pSurface, TRect<int>(L, B - 1, R, B), pLimit, uBottomRightColor, bUpdate);
}

void DrawFrameLine(SDL_Surface* pSurface, IPOINT Start, unsigned uLength, bool bVertical,
                   unsigned uColor, bool bUpdate)
{
    {
        // The inner scope ends the lock before the update, because SDL_UpdateRect must not be
        // called while the screen is locked.
        T_SDL_SurfaceLocker Locker(pSurface);
        if (bVertical)
            DrawSDL_VLineNoLock(pSurface, Start, uLength, uColor);
        else
            DrawSDL_HLineNoLock(pSurface, Start, uLength, uColor);
    }
    const int iLength = static_cast<int>(uLength);
    // The run as a rectangle one pixel thick; UpdateSDL_Rect cuts it to the clip rectangle, so the
    // unclipped length does no harm.
    UpdateSDL_Rect(pSurface,
                   TRect<int>(Start.x, Start.y, Start.x + (bVertical ? 1 : iLength),
                              Start.y + (bVertical ? iLength : 1)),
                   bUpdate);
}

} // namespace

// ---------------------------------------------------------------------------

T_SDL_SurfaceLocker::T_SDL_SurfaceLocker(SDL_Surface* pSurface) : m_pSurface(nullptr)
{
    if (!SDL_MUSTLOCK(pSurface))
        return;
    if (SDL_LockSurface(pSurface) < 0)
        ThrowErrorText("Error locking SDL surface.");
    // Recorded only once the lock is held, so the destructor unlocks just what was locked here.
    // The surface must outlive the locker.
    m_pSurface = pSurface;
}

T_SDL_SurfaceLocker::~T_SDL_SurfaceLocker()
{
    if (m_pSurface)
        SDL_UnlockSurface(m_pSurface);
}

SDL_Rect ToSDL_Rect(const TRect<int>& Rect)
{
    SDL_Rect Result;
    // The casts keep only 16 bits, so a width of 65536 would become 0. FillSDL_Image therefore
    // cuts its rectangle to the clip rectangle before coming here.
    Result.x = static_cast<Sint16>(Rect.left);
    Result.y = static_cast<Sint16>(Rect.top);
    Result.w = static_cast<Uint16>(Rect.GetWidth());
    Result.h = static_cast<Uint16>(Rect.GetHeight());
    return Result;
}

TRect<int> GetSDL_ClipRect(SDL_Surface* pSurface)
{
    SDL_Rect Clip;
    SDL_GetClipRect(pSurface, &Clip);
    // The 16-bit fields are promoted to int before the addition, so right and bottom cannot wrap.
    return TRect<int>(Clip.x, Clip.y, Clip.x + Clip.w, Clip.y + Clip.h);
}

Uint32 MapSDL_Color(const SDL_Surface* pSurface, unsigned uColor)
{
    const TRGB Color = SplitColor(uColor);
    // On a palettised surface SDL answers the index of the closest palette colour, so the result
    // can differ from the colour asked for.
    return SDL_MapRGB(pSurface->format, static_cast<Uint8>(Color.m_iRed),
                      static_cast<Uint8>(Color.m_iGreen), static_cast<Uint8>(Color.m_iBlue));
}

namespace
{

// One observer and its context for the whole program, always replaced together.
TSDL_UpdateObserver g_pUpdateObserver = nullptr;
void* g_pUpdateObserverContext = nullptr;

} // namespace

TSDL_UpdateObserver SetSDL_UpdateObserver(TSDL_UpdateObserver pObserver, void* pContext)
{
    const TSDL_UpdateObserver pPrevious = g_pUpdateObserver;
    g_pUpdateObserver = pObserver;
    g_pUpdateObserverContext = pContext;
    // Only the function is answered, not its context: whoever restores the previous observer must
    // supply that context again.
    return pPrevious;
}

void UpdateSDL_Rect(SDL_Surface* pSurface, const TRect<int>& Rect, bool bUpdate)
{
    // Off-screen surfaces leave here, so drawing functions can pass their update flag on without
    // knowing which surface they draw to.
    if (!bUpdate || pSurface != GetSDL_Screen())
        return;
    TRect<int> Changed = Rect;
    Changed &= GetSDL_ClipRect(pSurface);
    // An empty rectangle must not reach SDL, which takes 0 x 0 as the whole screen.
    if (!Changed.IsValid())
        return;
    SDL_UpdateRect(pSurface, Changed.left, Changed.top, static_cast<Uint32>(Changed.GetWidth()),
                   static_cast<Uint32>(Changed.GetHeight()));
    // Called after the display has been updated, and not at all for a rectangle that was cut away
    // completely.
    if (g_pUpdateObserver)
        g_pUpdateObserver(Changed, g_pUpdateObserverContext);
}

void DrawSDL_HLineNoLock(SDL_Surface* pSurface, IPOINT Start, unsigned uLength, unsigned uColor)
{
    DrawRun(pSurface, Start, uLength, false, SOLID_PATTERN, MapSDL_Color(pSurface, uColor));
}

void DrawSDL_VLineNoLock(SDL_Surface* pSurface, IPOINT Start, unsigned uLength, unsigned uColor)
{
    DrawRun(pSurface, Start, uLength, true, SOLID_PATTERN, MapSDL_Color(pSurface, uColor));
}

void DrawSDL_DashedHLineNoLock(SDL_Surface* pSurface, IPOINT Start, unsigned uLength,
                               unsigned uDash, unsigned uGap, unsigned uColor, bool bAnchorAtEnd)
{
    // The pattern is made from the full length, before DrawRun clips; from a cut length, dashes
    // anchored at the end would shift with the clip rectangle.
    DrawRun(pSurface, Start, uLength, false, MakeDashPattern(uLength, uDash, uGap, bAnchorAtEnd),
            MapSDL_Color(pSurface, uColor));
}

void DrawSDL_DashedVLineNoLock(SDL_Surface* pSurface, IPOINT Start, unsigned uLength,
                               unsigned uDash, unsigned uGap, unsigned uColor, bool bAnchorAtEnd)
{
    DrawRun(pSurface, Start, uLength, true, MakeDashPattern(uLength, uDash, uGap, bAnchorAtEnd),
            MapSDL_Color(pSurface, uColor));
}

template <class T>
void DrawSDL_LineNoLockBPP(SDL_Surface* pSurface, const TPoint<int>& From, const TPoint<int>& To,
                           unsigned uColor)
{
    // Level and upright lines are finished as runs; what follows can rely on both distances being
    // at least 1.
    if (DrawAxisLine(pSurface, From, To, uColor))
        return;
    const TRect<int> Clip = GetSDL_ClipRect(pSurface);
    const T Pixel = static_cast<T>(MapSDL_Color(pSurface, uColor));
    TLineWalk Line(From, To);
    // Pixel counts along both axes, so that the minor steps spread evenly.
    const unsigned N = Line.GetMajorDiff() + 1;
    const unsigned M = Line.GetMinorDiff() + 1;
    do
    {
        // The walk covers the whole line even where it is clipped, because the minor steps depend
        // on the error counted from the start point.
        const TPoint<int> Point = Line.GetPoint();
        if (IsInside(Clip, Point.x, Point.y))
            *GetPixelPtr<T>(pSurface, Point.x, Point.y) = Pixel;
    } while (Line.Step(M, N));
}

template <class T>
void DrawSDL_AA_LineNoLockBPP(SDL_Surface* pSurface, const TPoint<int>& From, const TPoint<int>& To,
                              unsigned uColor)
{
    if (DrawAxisLine(pSurface, From, To, uColor))
        return;
    const TRect<int> Clip = GetSDL_ClipRect(pSurface);
    const TRGB Target = SplitColor(uColor);
    TLineWalk Line(From, To);
    // At least 1, as DrawAxisLine has taken the lines without a major distance, so the division
    // below is sound.
    const unsigned D = Line.GetMajorDiff();
    do
    {
        // The error is below D, so G runs from 0 to 1023. The product is formed in 64 bits because
        // it could overflow 32 bits on very long lines. For 7 along and 3 across, the first step
        // gives 3 * 1024 / 7 = 438.
        const int G = static_cast<int>(uint64_t(Line.GetError()) * 1024 / D);
        // The two weights add up to 1024: in that example this pixel gets 586 and its neighbour
        // 438. At both end points the error is 0, so the end pixel takes the full colour and the
        // neighbour none.
        BlendPixelIfInside<T>(pSurface, Clip, Line.GetPoint(), Target, 1024 - G);
        BlendPixelIfInside<T>(pSurface, Clip, Line.GetMinorNeighbour(), Target, G);
    } while (Line.Step(Line.GetMinorDiff(), D));
}

// The header only declares these templates, so the three pixel types of SwitchOnPixelType are
// instantiated here for use in other source files.
template void DrawSDL_LineNoLockBPP<uint8_t>(SDL_Surface*, const TPoint<int>&, const TPoint<int>&,
                                             unsigned);
template void DrawSDL_LineNoLockBPP<uint16_t>(SDL_Surface*, const TPoint<int>&, const TPoint<int>&,
                                              unsigned);
template void DrawSDL_LineNoLockBPP<uint32_t>(SDL_Surface*, const TPoint<int>&, const TPoint<int>&,
                                              unsigned);
template void DrawSDL_AA_LineNoLockBPP<uint8_t>(SDL_Surface*, const TPoint<int>&,
                                                const TPoint<int>&, unsigned);
template void DrawSDL_AA_LineNoLockBPP<uint16_t>(SDL_Surface*, const TPoint<int>&,
                                                 const TPoint<int>&, unsigned);
template void DrawSDL_AA_LineNoLockBPP<uint32_t>(SDL_Surface*, const TPoint<int>&,
                                                 const TPoint<int>&, unsigned);

void DrawSDL_LineNoLock(SDL_Surface* pSurface, const TPoint<int>& From, const TPoint<int>& To,
                        unsigned uColor)
{
    // The depth is checked before any clipping, so an unsupported one is an error even for a line
    // wholly outside the clip rectangle, unlike in DrawRun.
    SwitchOnPixelType(pSurface, "Unsupported color depth for line rendering.",
                      [&](auto Pixel)
                      { DrawSDL_LineNoLockBPP<decltype(Pixel)>(pSurface, From, To, uColor); });
}

void DrawSDL_AA_LineNoLock(SDL_Surface* pSurface, const TPoint<int>& From, const TPoint<int>& To,
                           unsigned uColor)
{
    SwitchOnPixelType(pSurface, "Unsupported color depth for antialiased line rendering.",
                      [&](auto Pixel)
                      { DrawSDL_AA_LineNoLockBPP<decltype(Pixel)>(pSurface, From, To, uColor); });
}

void SetPixel(SDL_Surface* pSurface, int x, int y, unsigned uColor)
{
    PlotBlock(pSurface, x, y, MapSDL_Color(pSurface, uColor));
}

void DrawSDL_CircleNoLock(SDL_Surface* pSurface, IPOINT Center, int iRadius, unsigned uColor)
{
    const Uint32 Pixel = MapSDL_Color(pSurface, uColor & 0xFFFFFF);
    const int xc = Center.x;
    const int yc = Center.y;
    // The four axis points, which WalkCircle does not visit. With radius 0 they fall on one spot
    // and leave a single block.
    PlotBlock(pSurface, xc, yc + iRadius, Pixel);
    PlotBlock(pSurface, xc, yc - iRadius, Pixel);
    PlotBlock(pSurface, xc + iRadius, yc, Pixel);
    PlotBlock(pSurface, xc - iRadius, yc, Pixel);
    if (iRadius <= 0)
        return;
    WalkCircle(iRadius,
               [&](int x, int y)
               {
                   // Each step of the octant is mirrored into all eight, by swapping x and y and
                   // by changing signs.
                   PlotBlock(pSurface, xc + x, yc + y, Pixel);
                   PlotBlock(pSurface, xc - x, yc + y, Pixel);
                   PlotBlock(pSurface, xc + x, yc - y, Pixel);
                   PlotBlock(pSurface, xc - x, yc - y, Pixel);
                   PlotBlock(pSurface, xc + y, yc + x, Pixel);
                   PlotBlock(pSurface, xc - y, yc + x, Pixel);
                   PlotBlock(pSurface, xc + y, yc - x, Pixel);
                   PlotBlock(pSurface, xc - y, yc - x, Pixel);
               });
}

void DrawSDL_FillCircleNoLock(SDL_Surface* pSurface, IPOINT Center, int iRadius, unsigned uColor)
{
    // A negative radius would turn into lines of huge unsigned length.
    if (iRadius <= 0)
        return;
    const Uint32 Pixel = MapSDL_Color(pSurface, uColor);
    const int xc = Center.x;
    const int yc = Center.y;
    // Runs here cover 2 * radius pixels and stop one short of the far side. Radius 1 has the
    // single step (1, 0), whose runs miss the row above the centre, so that pixel comes from this
    // column alone.
    DrawRun(pSurface, IPOINT(xc, yc - iRadius), static_cast<unsigned>(2 * iRadius), true,
            SOLID_PATTERN, Pixel);
    DrawHRun(pSurface, xc - iRadius, yc, 2 * iRadius, Pixel);
    WalkCircle(iRadius,
               [&](int x, int y)
               {
                   // The first pair of rows fills toward the top and bottom, the second pair
                   // around the centre. Rows may be filled more than once while y stays the same,
                   // which does no harm with an opaque colour.
                   DrawHRun(pSurface, xc - x, yc + y, 2 * x, Pixel);
                   DrawHRun(pSurface, xc - x, yc - y, 2 * x, Pixel);
                   DrawHRun(pSurface, xc - y, yc + x, 2 * y, Pixel);
                   DrawHRun(pSurface, xc - y, yc - x, 2 * y, Pixel);
               });
}

void FillSDL_Image(SDL_Surface* pSurface, unsigned uColor, bool bUpdate)
{
    // With a null rectangle SDL fills the clip rectangle, so that is also what gets updated.
    SDL_FillRect(pSurface, nullptr, MapSDL_Color(pSurface, uColor));
    UpdateSDL_Rect(pSurface, GetSDL_ClipRect(pSurface), bUpdate);
}

void FillSDL_Image(SDL_Surface* pSurface, TRect<int> Rect, unsigned uColor, bool bUpdate)
{
    const TRect<int> Clip = GetSDL_ClipRect(pSurface);
    if (!Rect.IsValid() || !Clip.IsValid())
        return;
    Rect &= Clip;
    if (!Rect.IsValid())
        return;
    // A separate copy, because SDL may write the rectangle it really filled back into it; the
    // update uses Rect.
    SDL_Rect Fill = ToSDL_Rect(Rect);
    SDL_FillRect(pSurface, &Fill, MapSDL_Color(pSurface, uColor));
    UpdateSDL_Rect(pSurface, Rect, bUpdate);
}

void BlendFillSDL_Image(SDL_Surface* pSurface, TRect<int> Rect, unsigned uColor, double dWeight,
                        bool bUpdate)
{
    if (Compare(dWeight, 0.0) == 0)
        return;
    if (Compare(dWeight, 1.0) == 0)
    {
        // A full weight needs no reading of old pixels, so it leaves before the lock is taken.
        FillSDL_Image(pSurface, Rect, uColor, bUpdate);
        return;
    }
    Rect &= GetSDL_ClipRect(pSurface);
    if (!Rect.IsValid())
        return;
    {
        // The scope ends the lock before UpdateSDL_Rect runs.
        T_SDL_SurfaceLocker Locker(pSurface);
        // Rounds to the nearest 1/1024: a weight of 0.3 gives 307.2, hence 307. The tiny addition
        // lifts values that floating point left just below a half.
        const int iWeight = static_cast<int>(std::floor(dWeight * 1024 + 0.5 + 1e-8));
        const TRGB Target = SplitColor(uColor);
        SwitchOnPixelType(pSurface, "Unsupported color depth for blended SDL image fill.",
                          [&](auto Pixel)
                          { BlendRect<decltype(Pixel)>(pSurface, Rect, Target, iWeight); });
    }
    UpdateSDL_Rect(pSurface, Rect, bUpdate);
}

void DrawRaisedSDL_Rect(SDL_Surface* pSurface, const TRect<int>& Box, const TRect<int>* pLimit,
                        unsigned uColor, bool bUpdate)
{
    DrawEmbossedSDL_Rect(pSurface, Box, pLimit, uColor, g_SDL_Consts.m_uHeaderBG_LightColor,
                         g_SDL_Consts.m_uHeaderBG_DarkColor, bUpdate);
}

void DrawSunkenSDL_Rect(SDL_Surface* pSurface, const TRect<int>& Box, const TRect<int>* pLimit,
                        unsigned uColor, bool bUpdate)
{
    // The same box as a raised one with the two edge colours exchanged.
    DrawEmbossedSDL_Rect(pSurface, Box, pLimit, uColor, g_SDL_Consts.m_uHeaderBG_DarkColor,
                         g_SDL_Consts.m_uHeaderBG_LightColor, bUpdate);
}

void FrameSDL_Image(SDL_Surface* pSurface, const TRect<int>& Rect, unsigned uColor, bool bUpdate)
{
    if (!Rect.IsValid())
        return;
    const unsigned uWidth = static_cast<unsigned>(Rect.GetWidth());
    // Each line locks, draws and updates by itself, so the display receives thin strips and not
    // the whole rectangle. The caller should not hold the lock when asking for an update.
    DrawFrameLine(pSurface, IPOINT(Rect.left, Rect.top), uWidth, false, uColor, bUpdate);
    DrawFrameLine(pSurface, IPOINT(Rect.left, Rect.bottom - 1), uWidth, false, uColor, bUpdate);
    // Up to a height of 2 the two rows already cover the rectangle.
    if (Rect.GetHeight() <= 2)
        return;
    // The sides leave out the rows already drawn: a 10 x 6 rectangle gets two rows of 10 pixels
    // and two sides of 4.
    const unsigned uSide = static_cast<unsigned>(Rect.GetHeight() - 2);
    DrawFrameLine(pSurface, IPOINT(Rect.left, Rect.top + 1), uSide, true, uColor, bUpdate);
    DrawFrameLine(pSurface, IPOINT(Rect.right - 1, Rect.top + 1), uSide, true, uColor, bUpdate);
}
