#include "app/ruler.h"

#include "YRB_SDL/sdl_draw.h"
#include "YRB_SDL/sdl_text.h"
#include "YRB_SDL/sdl_transfer.h"
#include "YRB_SDL/sge_font.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"

#include <sge.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace
{

// ---------------------------------------------------------------------------
// Graduations

const unsigned COMPUTED_G = 0;
const double BEYOND = std::numeric_limits<double>::infinity();

// The first row whose bound the scale lies below applies.
struct TGraduationRow
{
    double m_dBelow;
    TRulerGraduation m_Graduation;
};

const TGraduationRow METRIC_ROWS[] = {
    {0.0004, {4, COMPUTED_G, 20}},      {0.001, {10, 5, 50}},
    {0.002, {20, COMPUTED_G, 100}},     {0.004, {40, COMPUTED_G, 200}},
    {0.008, {80, COMPUTED_G, 400}},     {0.01, {100, COMPUTED_G, 500}},
    {0.02, {200, COMPUTED_G, 1000}},    {0.04, {400, COMPUTED_G, 2000}},
    {0.1, {1000, COMPUTED_G, 5000}},    {0.2, {2000, COMPUTED_G, 10000}},
    {0.4, {4000, COMPUTED_G, 20000}},   {1, {10000, COMPUTED_G, 50000}},
    {2, {20000, COMPUTED_G, 100000}},   {4, {40000, COMPUTED_G, 200000}},
    {10, {100000, COMPUTED_G, 500000}}, {BEYOND, {300000, COMPUTED_G, 1000000}}};

// Above 0.02 units per pixel inches and feet share their rows.
#define YRB_RULER_IMPERIAL_COARSE_ROWS                                                             \
    {0.04, {400, 2, 2000}}, {0.08, {800, 4, 4000}}, {0.2, {2000, 8, 8000}},                        \
        {0.4, {4000, 2, 20000}}, {0.8, {8000, 4, 40000}}, {2, {20000, 10, 100000}},                \
        {4, {40000, 10, 200000}}, {10, {100000, 5, 500000}},                                       \
    {                                                                                              \
        BEYOND,                                                                                    \
        {                                                                                          \
            300000, 10, 1000000                                                                    \
        }                                                                                          \
    }

const TGraduationRow INCH_ROWS[] = {{0.001, {10, 5, 50}},    {0.002, {20, 10, 100}},
                                    {0.005, {40, 4, 200}},   {0.01, {100, 5, 500}},
                                    {0.02, {200, 10, 1000}}, YRB_RULER_IMPERIAL_COARSE_ROWS};

// A foot has twelve inches: its finest labels carry twelve divisions.
const TGraduationRow FOOT_ROWS[] = {{0.02, {200, 12, 1000}}, YRB_RULER_IMPERIAL_COARSE_ROWS};

template <size_t N> TRulerGraduation FindRow(const TGraduationRow (&Rows)[N], double dScale)
{
    size_t szRow = 0;
    while (szRow + 1 < N && !(dScale < Rows[szRow].m_dBelow))
        ++szRow;
    return Rows[szRow].m_Graduation;
}

// Ten divisions when the labels stand more than 50 pixels apart, unless the
// label spacing is five times a power of ten; five otherwise.
unsigned ComputedDivisions(unsigned uE, double dScale)
{
    if (uE / (dScale * 1000) <= 50)
        return 5;
    for (unsigned uFive = 50; uFive <= 500000; uFive *= 10)
        if (uE == uFive)
            return 5;
    return 10;
}

bool HasUnit(const char* pszUnits, const char* pszUnit)
{
    return pszUnits && std::strstr(pszUnits, pszUnit);
}

// ---------------------------------------------------------------------------
// The strip

// The ruler drawn lying down, m_iLength pixels long and m_iThickness thick,
// on the scratch image.
struct TStrip
{
    SDL_Surface* m_pImage;
    _sge_TTFont* m_pFont;
    int m_iLength;
    int m_iThickness;
    int m_iSign;
    unsigned m_uLineColor;
    unsigned m_uTextColor;
    int m_iTextBaseline;

    int BaseRow() const { return m_iSign > 0 ? m_iThickness - 4 : 3; }
    int TextBaseline() const { return m_iTextBaseline; }
    int TextWidth(const char* pszText) const
    {
        return static_cast<int>(GetSDL_TextSize(m_pFont, pszText).width);
    }
    void Text(const char* pszText, int x) const
    {
        DrawSDL_SingleLineText(m_pImage, m_pFont, pszText, TPoint<int>(x, TextBaseline()),
                               m_uTextColor);
    }
    void Tick(int x) const { DrawTick(m_pImage, m_iThickness, m_iSign, x, 1, m_uLineColor); }
};

// The texts keep a row clear of the ticks (rows t - 5 to t - 3 for a
// positive sign, 2 to 4 for a negative one) on the side away from the edge:
// their ink, not the font's much taller line, decides where the baseline
// goes, so that a label stands whole inside a strip as thin as a ruler is.
int TextBaseline(_sge_TTFont* pFont, int iThickness, int iSign, const char* pszUnits)
{
    TRect<int> Ink = GetSDL_TextInkRect(pFont, "0123456789", TPoint<int>(0, 0));
    if (pszUnits && *pszUnits)
    {
        const TRect<int> Units = GetSDL_TextInkRect(pFont, pszUnits, TPoint<int>(0, 0));
        if (Units.IsValid())
        {
            Ink.top = std::min(Ink.top, Units.top);
            Ink.bottom = std::max(Ink.bottom, Units.bottom);
        }
    }
    return iSign > 0 ? iThickness - 6 - Ink.bottom : 6 - Ink.top;
}

// Labels keep this far apart, and from the units text: a label that would
// come closer to the one drawn before it is left out, as one near the end
// of the strip would otherwise run into its neighbour ("0.00.5"), and the
// label area ends this far from the units text ("80X [cm]").
const int LABEL_GAP = 6;

bool KeepsClearOf(const TSegment<int>& Drawn, int iPlaced, int iWidth)
{
    return !Drawn.IsValid() || iPlaced + iWidth + LABEL_GAP <= Drawn.m_First ||
           Drawn.m_Last + LABEL_GAP <= iPlaced;
}

// Draws the ticks and labels from strip column 0 to m_iLength (backwards when
// bReversed) for values from dStart on, dScale units per pixel, labels inside
// [iAreaStart, iAreaEnd).
void DrawGraduation(const TStrip& Strip, double dStart, double dScale, bool bReversed, bool bLinear,
                    double dCoefA, int iAreaStart, int iAreaEnd, const char* pszUnits)
{
    const TRulerGraduation Graduation = GetRulerGraduation(dScale, pszUnits);
    const int64_t qwE = Graduation.m_uE;
    const int64_t qwDivision = qwE * 10 / Graduation.m_uG;
    auto Shown = [&](double dK) { return bLinear ? dK : std::sqrt(dCoefA * dK + dK * dK); };
    auto Remainder = [&](double dValue)
    { return static_cast<uint32_t>(static_cast<int64_t>(dValue * 1000)) % Graduation.m_uE; };

    uint32_t uPrevious = Remainder(Shown(dStart));
    const bool bExact = uPrevious == 0;
    bool bLabelBefore = false;
    bool bTickBefore = false;
    // The columns of the label drawn last, none yet.
    TSegment<int> Drawn(0, 0);
    for (int c = 0; c <= Strip.m_iLength; ++c)
    {
        const int d = bReversed ? Strip.m_iLength - c : c;
        const double dValue = Shown(std::max(0.0, dStart + c * dScale));
        const uint32_t uRemainder = Remainder(dValue);
        const bool bLabel =
            c == 0 ? bExact || uPrevious > uRemainder : uPrevious > uRemainder && !bLabelBefore;
        if (bLabel)
        {
            for (int x = d - 1; x <= d + 1; ++x)
                Strip.Tick(x);
            const YString Label = FormatRulerLabel(dValue, dScale);
            const int iWidth = Strip.TextWidth(Label);
            int iPlaced = 0;
            if (PlaceRulerLabel(d - iWidth / 2, iWidth, iAreaStart, iAreaEnd, iPlaced) &&
                KeepsClearOf(Drawn, iPlaced, iWidth))
            {
                Strip.Text(Label, iPlaced);
                Drawn = TSegment<int>(iPlaced, iPlaced + iWidth);
            }
        }
        else if (static_cast<int64_t>(dValue * 10000) % qwDivision < Graduation.m_uH)
        {
            if (!bTickBefore)
                Strip.Tick(d);
            bTickBefore = true;
        }
        else
            bTickBefore = false;
        bLabelBefore = bLabel;
        uPrevious = uRemainder;
    }
}

} // namespace

TRulerGraduation GetRulerGraduation(double dUnitsPerPixel, const char* pszUnits)
{
    if (HasUnit(pszUnits, "[in]"))
        return FindRow(INCH_ROWS, dUnitsPerPixel);
    if (HasUnit(pszUnits, "[ft]"))
        return FindRow(FOOT_ROWS, dUnitsPerPixel);
    TRulerGraduation Graduation = FindRow(METRIC_ROWS, dUnitsPerPixel);
    if (Graduation.m_uG == COMPUTED_G)
        Graduation.m_uG = ComputedDivisions(Graduation.m_uE, dUnitsPerPixel);
    return Graduation;
}

YString FormatRulerLabel(double dValue, double dUnitsPerPixel)
{
    if (dUnitsPerPixel < 0.001)
        return YString::Formatted("%4.2f", dValue);
    if (dUnitsPerPixel < 0.005)
        return YString::Formatted("%4.2f", std::trunc(dValue * 10) / 10);
    if (dUnitsPerPixel < 0.01)
        return YString::Formatted("%4.1f", dValue);
    int iValue = static_cast<int>(dValue);
    // At coarse scales a label lands a little past its round value.
    if (dUnitsPerPixel >= 1 && iValue % 100 <= 24)
        iValue -= iValue % 100;
    else if (dUnitsPerPixel >= 0.2 && dUnitsPerPixel < 1 && iValue % 10 <= 2)
        iValue -= iValue % 10;
    return YString::Formatted("%d", iValue);
}

bool PlaceRulerLabel(int x, int iWidth, int iAreaStart, int iAreaEnd, int& iPlaced)
{
    iPlaced = x < iAreaStart + 2 ? iAreaStart + 2 : std::min(x, iAreaEnd - iWidth - 2);
    return std::abs(x - iPlaced) < iWidth;
}

void DrawTick(SDL_Surface* pImage, int iThickness, int iSign, int x, int iHalf, unsigned uColor)
{
    if (iSign == 0)
        return;
    const int iCentre = iSign > 0 ? iThickness - 4 : 3;
    T_SDL_SurfaceLocker Locker(pImage);
    DrawSDL_VLineNoLock(pImage, IPOINT(x, iCentre - iHalf), static_cast<unsigned>(2 * iHalf + 1),
                        uColor);
}

void DrawRuler(SDL_Surface* pTarget, const TPoint<int>& Origin, const TSize<unsigned>& Size,
               const TSize<int>& Direction, const TSegment<double>& Range, const char* pszUnits,
               unsigned uBackground, unsigned uLineColor, unsigned uTextColor, bool bLinear,
               double dCoefA, double dSpan)
{
    const T_SGE_Font* pFont = g_ProjectDeviceGlobals.m_Resources.GetFont(FONT_RULER);
    const bool bVertical = Direction.width == 0;
    const unsigned uLength = bVertical ? Size.height : Size.width;
    const unsigned uThickness = bVertical ? Size.width : Size.height;
    if (uLength == 0 || uThickness == 0)
        return;
    SDL_Surface* pImage =
        g_ProjectDeviceGlobals.GetTempRulerImage(TSize<unsigned>(uLength, uThickness));
    T_SDL_TextRelay Texts(pImage);
    const TStrip Strip{pImage,
                       pFont->m_pFont,
                       static_cast<int>(uLength),
                       static_cast<int>(uThickness),
                       Direction.width + Direction.height,
                       uLineColor,
                       uTextColor,
                       TextBaseline(pFont->m_pFont, static_cast<int>(uThickness),
                                    Direction.width + Direction.height, pszUnits)};
    FillSDL_Image(pImage, TRect<int>(0, 0, Strip.m_iLength, Strip.m_iThickness), uBackground,
                  false);
    {
        T_SDL_SurfaceLocker Locker(pImage);
        DrawSDL_HLineNoLock(pImage, IPOINT(0, Strip.BaseRow()), uLength, uLineColor);
    }

    const double dFirst = Range.m_First;
    const double dLast = Range.m_Last;
    int iAreaStart = 0;
    int iAreaEnd = Strip.m_iLength;
    if (pszUnits && *pszUnits)
    {
        const int iWidth = Strip.TextWidth(pszUnits);
        // The units text stands 2 pixels off its end, as the labels keep 2
        // pixels inside their area.
        if (bVertical ? dFirst < dLast : dFirst >= dLast)
        {
            Strip.Text(pszUnits, 2);
            iAreaStart = iWidth + LABEL_GAP;
        }
        else
        {
            Strip.Text(pszUnits, Strip.m_iLength - iWidth - 2);
            iAreaEnd = Strip.m_iLength - iWidth - LABEL_GAP;
        }
    }

    double dScale = (bLinear ? std::fabs(dLast - dFirst) : dSpan) / uLength;
    if (dScale == 0)
        dScale = 0.01;
    // Vertical rulers are turned counter-clockwise: their first value must
    // lie at the strip's right end.
    const bool bReversed = bVertical ? dFirst <= dLast : dFirst > dLast;
    DrawGraduation(Strip, std::min(dFirst, dLast), dScale, bReversed, bLinear, dCoefA, iAreaStart,
                   iAreaEnd, pszUnits);

    const TRect<int> Strip_Rect(0, 0, Strip.m_iLength, Strip.m_iThickness);
    const TRect<int> Target(Origin.x, Origin.y, Origin.x + static_cast<int>(Size.width),
                            Origin.y + static_cast<int>(Size.height));
    if (bVertical)
        RotateSDL_Image(pImage, Strip_Rect, pTarget, Origin, false);
    else if (pTarget != pImage)
        StretchBlitSDL_Image(pImage, Strip_Rect, pTarget, Target, false);
    Texts.Relay(Strip_Rect, pTarget, Origin, bVertical);
    UpdateSDL_Rect(pTarget, Target, true);
}
