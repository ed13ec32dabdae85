#ifndef YRB_APP_HYPERBOLA_H
#define YRB_APP_HYPERBOLA_H

// The diffraction hyperbola laid over the radargram while the operator fits
// the ground's velocity: the echo of a point reflector under a bistatic
// antenna (transmitter and receiver half the separation either side of the
// trace position, the profile running through both). Its apex is put on a
// hyperbola of the data and the velocity changed until the flanks match.
//
// The path model is the one of the recorded data: an echo arrives at the
// ground-surface sample plus its path's excess over the direct path divided
// by the path one sample stands for (velocity x frequency steps x the CU's
// calibration); traces lie a whole number of wheel pulses apart.

#include "YRB_YTL/basic_bitypes.h"

class TSettings;

class THyperbolaD
{
public:
    // Columns either side of the apex the curve is computed for.
    static const int HALF_SPAN = 150;

    // Unset: Initiate gives it its geometry.
    THyperbolaD() = default;
    THyperbolaD(const TSettings& Settings, const TRect<int>& Rect);

    // The overlay rectangle (display pixels, right and bottom exclusive) and
    // the acquisition geometry of the settings (antenna, depth range, wheel,
    // point interval, ground sample, velocity) and of the CU's calibration;
    // the apex in the middle of the rectangle. The acquisition mode is not
    // consulted: traces are taken as wheel traces.
    void Initiate(const TSettings& Settings, TRect<int> Rect);
    // Metres per microsecond. Without bKeepDepth the apex keeps its row and so
    // stands for another depth; with it the apex moves to the row of its
    // depth at the new velocity.
    void SetVelocity(double dVelocity, bool bKeepDepth);

    // The sample at which an echo whose path exceeds the direct one by dExcess
    // metres arrives at that velocity; 0 for a negative excess. A sample
    // beyond int's range saturates, and one that is not a number (no
    // velocity) gives INT_MAX.
    int e_samp(double dExcess, double dVelocity) const;
    // The depth in metres of a reflector straight below the antenna centre
    // whose echo arrives at that sample; 0 above the ground-surface sample.
    double e_depth(int iSample) const;

    // Draws the curve into the display surface: a black line with a white
    // one 2 rows below it, over the columns m_X - 149 ... m_X + 150 of the
    // rectangle. Segments that would leave the rectangle, or whose rows are
    // not numbers, are skipped; with a velocity, trace spacing or path scale
    // that is not finite and positive nothing is drawn. The rectangle is put
    // on the display. A surface that cannot be locked fails with an error
    // text.
    void Draw();
    // The same with the apex at (x, y) of the rectangle, which it keeps.
    void Draw(int x, int y);

    // The apex, pixels from the rectangle's top-left corner.
    int m_X = 0;
    int m_Y = 0;
    // The rectangle.
    int m_Left = 0;
    int m_Top = 0;
    int m_Width = 0;
    int m_Height = 0;
    int m_szSamples = 0;
    // Metres.
    float m_TraceSpacing = 0;
    // -1 when none is stored.
    int m_ZSample = 0;
    // Metres per microsecond.
    float m_Velocity = 0;
    // Transmitter to receiver, metres.
    float m_Separation = 0;
    int m_szFreqSteps = 0;
    // Microseconds per sample and frequency step.
    double m_dSysCal = 0;

private:
    // Metres of excess path per sample at that velocity.
    double PathScale(double dVelocity) const;
    // Display rows per sample.
    double RowRatio() const;
    // e_samp and e_depth in double precision, samples truncated toward 0.
    double SampleOf(double dExcess, double dVelocity) const;
    double DepthOf(double dSample) const;
    // The curve's row at each offset -HALF_SPAN ... HALF_SPAN - 1 from the
    // apex's column, not rounded to an integer yet; false when nothing can be
    // drawn.
    bool ComputeRows(double* pRows) const;
};

#endif
