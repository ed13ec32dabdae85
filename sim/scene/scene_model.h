#ifndef YRB_SIM_SCENE_SCENE_MODEL_H
#define YRB_SIM_SCENE_SCENE_MODEL_H

// The ground the simulated radar looks into: point objects buried at chosen
// places (X, Y) and depths below a flat ground surface, a ground reflection,
// the direct wave from transmitter to receiver and noise, and the trace they
// give at a place on the surface. A 2D profile runs along X at Y = 0; the
// lines of a 3D grid run along X or along Y. The CU simulator measures it
// and the tests check the unit's processing against it, so both compile this
// one source; it knows nothing of the CU link or of the unit's code.
//
// The path model is the unit's: a bistatic antenna whose transmitter and
// receiver lie half the separation either side of the trace position, in the
// direction the antenna moves, an echo delayed by the excess of its path over
// the direct one, time zero at the ground sample, one sample lasting
// frequency steps x the CU's calibration.

#include <cstdint>
#include <vector>

namespace scene
{

// The sample grid of one trace, as the antenna and the CU make it.
struct TRadarTiming
{
    // Microseconds per sample.
    double SampleTime() const { return m_uFreqSteps * m_dSysCal; }

    unsigned m_uSamples = 512;
    unsigned m_uFreqSteps = 32;
    // Microseconds per frequency step: the CU's calibration.
    double m_dSysCal = 4e-6;
    // Where the ground surface shows: time zero of every echo. It may lie
    // between samples, as the CU's window need not start on its sample grid.
    double m_dGroundSample = 20;
    // Transmitter to receiver, metres.
    double m_dSeparation = 0.17;
};

// A point reflector.
struct TBuriedObject
{
    // Metres along X: along the profile of a 2D survey.
    double m_dPosition = 0;
    // Metres along Y.
    double m_dY = 0;
    // Metres below the surface.
    double m_dDepth = 0;
    // The peak of its echo; 1 is full scale.
    double m_dAmplitude = 0.5;
};

// Where a trace is taken on the surface, metres, and which way the antenna
// moves there.
struct TSurfacePlace
{
    double m_dX = 0;
    double m_dY = 0;
    bool m_bAlongY = false;
};

struct TScene
{
    // The sample, with its fraction, at which the echo of a reflector at that
    // horizontal distance from the trace position and that depth arrives.
    double EchoSample(double dOffset, double dDepth) const;
    // The echo in the trace right above the object: the hyperbola's apex.
    double ApexSample(const TBuriedObject& Object) const;
    // The trace at a place on the surface: samples as the unit processes
    // them, 1 being full scale.
    std::vector<float> TraceAt(const TSurfacePlace& Place) const;
    // The same as the CU sends it: 16-bit samples, 32767 being full scale.
    std::vector<int16_t> RawTraceAt(const TSurfacePlace& Place) const;
    // At a position along a 2D profile (metres).
    std::vector<float> TraceAt(double dPosition) const;
    std::vector<int16_t> RawTraceAt(double dPosition) const;

    TRadarTiming m_Timing;
    // Metres per microsecond.
    double m_dVelocity = 100;
    std::vector<TBuriedObject> m_Objects;
    // The peak of the reflection at the ground sample; 0 for none.
    double m_dGroundAmplitude = 0;
    // The peak of the direct (air) wave; 0 for none. It reaches the receiver
    // at time zero with its full peak, at once, and rings down: a cosine of
    // the wavelet's period damped by e over each period.
    double m_dAirAmplitude = 0;
    // Samples per period of the wavelet, a Ricker pulse centred on the echo.
    double m_dWaveletPeriod = 8;
    // Largest noise value, uniform; the same place gives the same noise,
    // whichever way the antenna moves.
    double m_dNoise = 0;
    unsigned m_uNoiseSeed = 1;
};

// The distance between traces in wheel mode, where the CU sends one every
// whole number of wheel pulses.
double WheelTraceSpacing(unsigned uPulsesPerTrace, double dPulsesPerMeter);

} // namespace scene

#endif
