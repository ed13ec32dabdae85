/*
 * Computes where the echo of a point reflector would show at each display column and draws that
 * curve over the radargram. Initiate copies the geometry out of the settings, so a later change
 * there has no effect until it runs again. DepthOf and SampleOf carry the model: one turns the
 * apex's row into a depth, the other turns path lengths back into samples, and both SetVelocity
 * and ComputeRows chain them. Draw then joins neighbouring rows with short line segments.
 */
#include "app/hyperbola.h"

#include "YRB_SDL/sdl_device_globals.h"
#include "YRB_SDL/sdl_draw.h"
#include "YRB_YTL/debug.h"
#include "app/comdefs.h"
#include "app/common.h"
#include "app/settings.h"

#include <sge.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace
{

// The white line runs this many rows below the black one, so the curve shows
// on dark and on light traces alike.
const int SHADOW_ROWS = 2;
// Segments end this many pixels before the rectangle's right edge.
const int RIGHT_MARGIN = 2;

bool IsFinitePositive(double dValue)
{
    return std::isfinite(dValue) && dValue > 0;
}

// Toward 0 already; saturated at int's ends, and not a number as the far end.
int Saturated(double dValue)
{
    // The limits are tested before the cast, since converting a double outside int's range is
    // undefined. NaN needs its own test because it compares false with everything.
    if (std::isnan(dValue) || dValue >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (dValue <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(dValue);
}

// SGE puts every line on the display by itself unless told not to; the
// overlay puts its rectangle there once instead.
class TSGE_UpdatesHeld
{
public:
    TSGE_UpdatesHeld() : m_bWasOn(sge_getUpdate() != 0) { sge_Update_OFF(); }
    ~TSGE_UpdatesHeld()
    {
        // Restores the state found, so a hold inside another one leaves the updates off.
        if (m_bWasOn)
            sge_Update_ON();
    }

    TSGE_UpdatesHeld(const TSGE_UpdatesHeld&) = delete;
    TSGE_UpdatesHeld& operator=(const TSGE_UpdatesHeld&) = delete;

private:
    bool m_bWasOn;
};

} // namespace

THyperbolaD::THyperbolaD(const TSettings& Settings, const TRect<int>& Rect)
{
    Initiate(Settings, Rect);
}

void THyperbolaD::Initiate(const TSettings& Settings, TRect<int> Rect)
{
    YRB_CHECK(Settings.m_pAntenna && Settings.m_pWheel);
    const TAntenna& Antenna = *Settings.m_pAntenna;
    const TDepth Depth = Settings.m_Depth;
    m_Left = Rect.left;
    m_Top = Rect.top;
    m_Width = Rect.GetWidth();
    m_Height = Rect.GetHeight();
    m_szSamples = static_cast<int>(Antenna.m_NSamples[Depth]);
    // Pulses per trace over pulses per metre: 10 pulses at 500 per metre give 0.02 m. The sign of
    // the wheel's calibration is dropped because only the distance counts.
    m_TraceSpacing = static_cast<float>(Settings.GetWheelPulsesPerTrace(PT_2D) /
                                        std::fabs(Settings.m_pWheel->m_dPulsesPerMeter));
    m_ZSample = Settings.GetZSample(&Antenna, Depth);
    m_Velocity = static_cast<float>(Settings.m_dVelocity *
                                    g_UnitsConv[Settings.m_Units][false][UNITS_SI][false]);
    m_Separation = static_cast<float>(Antenna.m_dSeparation);
    m_szFreqSteps = static_cast<int>(Antenna.m_FreqSteps[Depth]);
    m_dSysCal = GetCU_SysCal(PT_2D);
    m_X = m_Width / 2;
    m_Y = m_Height / 2;
}

void THyperbolaD::SetVelocity(double dVelocity, bool bKeepDepth)
{
    if (!bKeepDepth)
    {
        m_Velocity = static_cast<float>(dVelocity);
        return;
    }
    const double dRatio = RowRatio();
    // Must precede the assignment of m_Velocity: DepthOf reads that member, and the depth to keep
    // is the one at the old velocity.
    const double d = DepthOf(std::trunc(m_Y / dRatio));
    m_Velocity = static_cast<float>(dVelocity);
    // The apex's echo travels down to the depth and back up from it.
    const double h = 0.5 * m_Separation;
    // Inverse of DepthOf: depth 0.4 with separation 0.6 gives 2 * 0.5 - 0.6 = 0.4 m of excess
    // path.
    const double dExcess = 2 * std::sqrt(d * d + h * h) - m_Separation;
    const double dRow =
        std::trunc(SampleOf(std::max(dExcess, 0.0), dVelocity) * static_cast<float>(dRatio));
    // A velocity of 0 makes the row infinite or NaN; the apex then keeps its row, though the
    // velocity is already replaced.
    if (std::isfinite(dRow) && dRow > INT_MIN && dRow < INT_MAX)
        m_Y = static_cast<int>(dRow);
}

int THyperbolaD::e_samp(double dExcess, double dVelocity) const
{
    return Saturated(SampleOf(dExcess, dVelocity));
}

// Uses the current m_Velocity, while e_samp takes the velocity from its caller.
double THyperbolaD::e_depth(int iSample) const
{
    return DepthOf(iSample);
}

void THyperbolaD::Draw(int x, int y)
{
    m_X = x;
    m_Y = y;
    Draw();
}

void THyperbolaD::Draw()
{
    double Rows[2 * HALF_SPAN];
    if (!ComputeRows(Rows))
        return;
    SDL_Surface* pScreen = GetSDL_Screen();
    YRB_CHECK(pScreen);
    // Leaves room for the white line: in a rectangle 400 rows high the last black row is 397 and
    // its white one 399.
    const auto IsInside = [this](double dRow)
    { return std::isfinite(dRow) && dRow >= 0 && dRow < m_Height - SHADOW_ROWS; };
    {
        // This block ends before UpdateSDL_Rect, so the surface is unlocked again when the
        // rectangle goes to the display.
        const TSGE_UpdatesHeld NoUpdates;
        const T_SDL_SurfaceLocker Lock(pScreen);
        for (int i = 1; i < 2 * HALF_SPAN; ++i)
        {
            // Widened so that an apex far outside the rectangle cannot overflow the sum.
            const long long X = static_cast<long long>(m_X) + i - HALF_SPAN;
            if (X <= 0 || X >= m_Width - RIGHT_MARGIN || !IsInside(Rows[i - 1]) ||
                !IsInside(Rows[i]))
                continue;
            const Sint16 x0 = static_cast<Sint16>(m_Left + X);
            const Sint16 y0 = static_cast<Sint16>(m_Top + static_cast<int>(Rows[i - 1]));
            const Sint16 y1 = static_cast<Sint16>(m_Top + static_cast<int>(Rows[i]));
            sge_Line(pScreen, x0, y0, static_cast<Sint16>(x0 + 1), y1, 0, 0, 0);
            sge_Line(pScreen, x0, static_cast<Sint16>(y0 + SHADOW_ROWS),
                     static_cast<Sint16>(x0 + 1), static_cast<Sint16>(y1 + SHADOW_ROWS), 255, 255,
                     255);
        }
    }
    UpdateSDL_Rect(pScreen, TRect<int>(m_Left, m_Top, m_Left + m_Width, m_Top + m_Height), true);
}

double THyperbolaD::PathScale(double dVelocity) const
{
    return dVelocity * m_szFreqSteps * m_dSysCal;
}

double THyperbolaD::RowRatio() const
{
    return static_cast<double>(m_Height) / m_szSamples;
}

double THyperbolaD::SampleOf(double dExcess, double dVelocity) const
{
    if (dExcess < 0)
        return 0;
    // With 0.25 m per sample and ground sample 30, an excess of 0.9 m gives 33.6, hence sample 33.
    return std::trunc(dExcess / PathScale(dVelocity) + m_ZSample);
}

double THyperbolaD::DepthOf(double dSample) const
{
    // Above the ground c would be negative and could put a negative number under the root.
    if (dSample < m_ZSample)
        return 0;
    // Half the excess path.
    const double c = (dSample - m_ZSample) * m_szFreqSteps * m_dSysCal * m_Velocity * 0.5;
    // Solves sqrt(d * d + h * h) = c + h for d, h being half the separation: c = 0.2 and
    // separation 0.6 give 0.4.
    return std::sqrt(c * c + c * m_Separation);
}

bool THyperbolaD::ComputeRows(double* pRows) const
{
    if (!IsFinitePositive(m_Velocity) || !IsFinitePositive(m_TraceSpacing) ||
        !IsFinitePositive(PathScale(m_Velocity)))
        return false;
    const double dRatio = RowRatio();
    const double d = DepthOf(std::trunc(m_Y / dRatio));
    const double h = 0.5 * m_Separation;
    for (int i = -HALF_SPAN; i < HALF_SPAN; ++i)
    {
        // One display column stands for one trace, so column 30 at 0.02 m spacing lies 0.6 m from
        // the apex.
        const double A = i * static_cast<double>(m_TraceSpacing);
        // The two legs never fall short of the separation but by rounding,
        // which must not throw a point of the ground row up to sample 0.
        const double dExcess = std::max(std::sqrt((A + h) * (A + h) + d * d) +
                                            std::sqrt((A - h) * (A - h) + d * d) - m_Separation,
                                        0.0);
        pRows[i + HALF_SPAN] = std::trunc(SampleOf(dExcess, m_Velocity) * dRatio);
    }
    // Single rows may still be infinite or outside the rectangle; Draw tests each one.
    return true;
}
